// Temporary wrapper objects: FromHandle on a handle that no object owns
// hands out a wrapper that lives until the thread's message loop is idle
// (and no window procedure is running on the thread), like a borrowed
// reference. Wrappers are per thread.
#pragma once

#include "framework/Win32.h"

struct AfxTempKind {
    void (*destroy)(void* object);  // releases the handle and deletes the wrapper
};

void* AfxFindTempObject(const AfxTempKind* kind, void* handle);
void AfxAddTempObject(const AfxTempKind* kind, void* handle, void* object);

// Deletes this thread's wrappers; safe to call at any time outside the
// handlers that received them.
void AfxDeleteTempObjects();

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
