#include "framework/Framework.h"

#include <atomic>

namespace {

// Process-wide, as module handles are: set at start, read from every thread.
std::atomic<HINSTANCE> g_instance{nullptr};
std::atomic<HINSTANCE> g_resources{nullptr};

// A string table is stored in blocks of 16 strings.
LPCSTR StringBlockName(UINT nID)
{
    return MAKEINTRESOURCEA((nID >> 4) + 1);
}

}  // namespace

HINSTANCE AfxGetInstanceHandle()
{
    HINSTANCE instance = g_instance.load();
    return instance ? instance : GetModuleHandleA(nullptr);
}

void AfxSetInstanceHandle(HINSTANCE instance)
{
    g_instance = instance;
}

HINSTANCE AfxGetResourceHandle()
{
    HINSTANCE modules[kMaxResourceModules];
    AfxResourceSearchOrder(modules);
    return modules[0];
}

void AfxSetResourceHandle(HINSTANCE resources)
{
    g_resources = resources;
}

int AfxResourceSearchOrder(HINSTANCE modules[kMaxResourceModules])
{
    HINSTANCE candidates[kMaxResourceModules] = {AfxGetResourceScope(), g_resources.load(), AfxGetInstanceHandle()};
    int count = 0;
    for (HINSTANCE candidate : candidates) {
        if (!candidate)
            continue;
        bool seen = false;
        for (int i = 0; i < count; ++i)
            seen = seen || modules[i] == candidate;
        if (!seen)
            modules[count++] = candidate;
    }
    return count;
}

HINSTANCE AfxFindResourceHandle(LPCSTR lpszName, LPCSTR lpszType)
{
    HINSTANCE modules[kMaxResourceModules];
    const int count = AfxResourceSearchOrder(modules);
    for (int i = 0; i < count; ++i) {
        if (::FindResourceA(modules[i], lpszName, lpszType))
            return modules[i];
    }
    return modules[0];
}

int AfxLoadString(UINT nID, LPSTR lpszBuffer, int nBufferMax)
{
    if (!lpszBuffer || nBufferMax <= 0)
        return 0;
    lpszBuffer[0] = 0;
    HINSTANCE modules[kMaxResourceModules];
    const int count = AfxResourceSearchOrder(modules);
    for (int i = 0; i < count; ++i) {
        // A block holds sixteen strings: the block alone does not say that
        // this one is there.
        if (!::FindResourceA(modules[i], StringBlockName(nID), reinterpret_cast<LPCSTR>(RT_STRING)))
            continue;
        const int length = ::LoadStringA(modules[i], nID, lpszBuffer, nBufferMax);
        if (length > 0)
            return length;
    }
    lpszBuffer[0] = 0;
    return 0;
}
