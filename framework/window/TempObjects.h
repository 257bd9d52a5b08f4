// Temporary wrapper objects: FromHandle on a handle that no object owns
// hands out a wrapper that lives until the thread's message loop is idle
// (and no window procedure is running on it), like a borrowed reference.
// Wrappers are per thread. A modal loop opens a level of its own: what is
// made inside it is freed when that loop is idle, while the wrappers that
// the handler which opened the loop may still hold stay alive.
#pragma once

#include "framework/Win32.h"

struct AfxTempKind {
    void (*destroy)(void* object);  // releases the handle and deletes the wrapper
};

void* AfxFindTempObject(const AfxTempKind* kind, void* handle);
void AfxAddTempObject(const AfxTempKind* kind, void* handle, void* object);

// Deletes every wrapper of this thread, of every level; safe to call at any
// time outside the handlers that received them.
void AfxDeleteTempObjects();

// Deletes the innermost level's wrappers when no window procedure runs
// inside that level's loop; what the loops call when their queue is idle.
void AfxReleaseTempObjectsWhenIdle();

// A modal loop's level, from entering the loop to leaving it. Wrappers left
// at the end pass to the level outside.
void AfxEnterTempObjectLevel();
void AfxLeaveTempObjectLevel();

// How many wrappers this thread holds, every level counted.
int AfxTempObjectCount();

// A wrapper of class T for the handle, made with T's Attach and released
// with its Detach.
template <class T, class H>
T* AfxTempObject(H handle)
{
    static const AfxTempKind kind = {[](void* object) {
        T* wrapper = static_cast<T*>(object);
        wrapper->Detach();
        delete wrapper;
    }};
    void* key = reinterpret_cast<void*>(handle);
    if (void* found = AfxFindTempObject(&kind, key))
        return static_cast<T*>(found);
    T* wrapper = new T;
    wrapper->Attach(handle);
    AfxAddTempObject(&kind, key, wrapper);
    return wrapper;
}
