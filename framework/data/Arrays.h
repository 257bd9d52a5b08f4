// The arrays of strings, pointers, objects and numbers.
#pragma once

#include "framework/data/Array.h"
#include "framework/data/String.h"

// Strings go by const reference, which spares a copy for the argument; the other element types are
// small enough to pass by value.
class CStringArray : public CArray<CString, const CString&> {};
class CPtrArray : public CArray<void*, void*> {};
class CObArray : public CArray<CObject*, CObject*> {};
class CDWordArray : public CArray<DWORD, DWORD> {};
class CUIntArray : public CArray<UINT, UINT> {};
class CWordArray : public CArray<WORD, WORD> {};
class CByteArray : public CArray<BYTE, BYTE> {};
