// The lists of strings, untyped pointers and objects.
#pragma once

#include "framework/data/List.h"
#include "framework/data/String.h"

class CStringList : public CList<CString, const CString&> {
public:
    using CList::CList;
};

class CPtrList : public CList<void*, void*> {
public:
    using CList::CList;
};

class CObList : public CList<CObject*, CObject*> {
public:
    using CList::CList;
};
