/*
 * Decides which modules are searched for a resource, and loads strings and menus through that
 * search. Two process-wide handles are combined with the calling thread's scope in
 * AfxResourceSearchOrder, on which the other lookups rest. Nothing is cached, so a changed handle
 * or scope takes effect at the next lookup.
 */
#include "framework/Framework.h"
#include "framework/data/Language.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

namespace {

// Process-wide, as module handles are: set at start, read from every thread.
std::atomic<HINSTANCE> g_instance{nullptr};
std::atomic<HINSTANCE> g_resources{nullptr};

}  // namespace

HINSTANCE AfxGetInstanceHandle()
{
    HINSTANCE instance = g_instance.load();
    // Until an instance is set, the module of the running executable stands in, so the search
    // order has a last entry to fall back on.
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
    // Entry 0 is filled because the instance handle is a candidate in every search; the entries
    // past the returned count stay uninitialized.
    return modules[0];
}

void AfxSetResourceHandle(HINSTANCE resources)
{
    g_resources = resources;
}

int AfxResourceSearchOrder(HINSTANCE modules[kMaxResourceModules])
{
    // The order of this list is the search priority.
    HINSTANCE candidates[kMaxResourceModules] = {AfxGetResourceScope(), g_resources.load(), AfxGetInstanceHandle()};
    int count = 0;
    for (HINSTANCE candidate : candidates) {
        if (!candidate)
            continue;
        // A module may fill two roles. With scope P, resource handle L and program P the result is
        // P, L and a count of 2, so P is not searched twice.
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
        if (AfxFindResource(modules[i], lpszName, lpszType))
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
        // A length of 0 covers both a missing and an empty entry, so an empty string in an earlier
        // module does not hide a text in a later one.
        const int length = AfxLoadStringFrom(modules[i], nID, lpszBuffer, nBufferMax);
        if (length > 0)
            return length;
    }
    return 0;
}

int AfxLoadStringFrom(HINSTANCE module, UINT nID, LPSTR lpszBuffer, int nBufferMax)
{
    if (!lpszBuffer || nBufferMax <= 0)
        return 0;
    lpszBuffer[0] = 0;
    LPCWSTR text = nullptr;
    int chars = 0;
    if (!AfxFindStringInLanguage(module, nID, AfxGetUiLanguage(), &text, &chars))
        return 0;
    // Measure first, then convert into a string of that size: WideCharToMultiByte fails on a
    // buffer that is too small instead of cutting the text. The length is passed explicitly, so no
    // zero is counted or written.
    std::string whole(static_cast<size_t>(::WideCharToMultiByte(CP_ACP, 0, text, chars, nullptr, 0, nullptr, nullptr)),
                      '\0');
    if (!whole.empty())
        ::WideCharToMultiByte(CP_ACP, 0, text, chars, &whole[0], static_cast<int>(whole.size()), nullptr, nullptr);
    // Cut to fit with its zero.
    const int length = static_cast<int>(std::min(whole.size(), static_cast<size_t>(nBufferMax - 1)));
    std::memcpy(lpszBuffer, whole.data(), static_cast<size_t>(length));
    lpszBuffer[length] = 0;
    return length;
}

HMENU AfxLoadMenu(LPCSTR lpszMenuName)
{
    const LPCSTR type = reinterpret_cast<LPCSTR>(RT_MENU);
    HINSTANCE module = AfxFindResourceHandle(lpszMenuName, type);
    // The search returned only the module, so the entry is looked up in it again; when no module
    // has the menu, this yields null and so does the function.
    HRSRC found = AfxFindResource(module, lpszMenuName, type);
    HGLOBAL loaded = found ? ::LoadResource(module, found) : nullptr;
    const void* menu = loaded ? ::LockResource(loaded) : nullptr;
    // The menu is built from the template found above; the caller owns the new handle.
    return menu ? ::LoadMenuIndirectA(menu) : nullptr;
}
