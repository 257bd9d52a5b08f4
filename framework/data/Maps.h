// The maps keyed by strings, pointers and words.
#pragma once

#include "framework/data/Map.h"
#include "framework/data/String.h"

// Keys are held as CString but passed as LPCSTR, so the text overload of HashKey serves them.
class CMapStringToPtr : public CMap<CString, LPCSTR, void*, void*> {};
// The map deletes its entries, not the objects they point to; those remain the caller's concern.
class CMapStringToOb : public CMap<CString, LPCSTR, CObject*, CObject*> {};
class CMapStringToString : public CMap<CString, LPCSTR, CString, LPCSTR> {};
class CMapPtrToPtr : public CMap<void*, void*, void*, void*> {};
class CMapPtrToWord : public CMap<void*, void*, WORD, WORD> {};
class CMapWordToPtr : public CMap<WORD, WORD, void*, void*> {};
class CMapWordToOb : public CMap<WORD, WORD, CObject*, CObject*> {};
