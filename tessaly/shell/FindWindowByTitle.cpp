/*
 * Looks up a top-level window by exact title, optionally only among the suite's own frames. Both
 * functions fill a tagTitleSearch on the stack and pass it through EnumWindows to FindWindowProc,
 * which writes the first match back.
 */
#include "framework/Framework.h"

#include "tessaly/shell/FindWindowByTitle.h"

#include "moravel/windows/SiteInfo.h"
#include "orbisk/SiteFileNotice.h"

#include <cstring>

namespace {

struct tagTitleSearch {
    const char* title;
    HWND found;
    bool suiteOnly;
};

BOOL CALLBACK FindWindowProc(HWND window, LPARAM lParam)
{
    auto* search = reinterpret_cast<tagTitleSearch*>(lParam);
    // The title as the system keeps it: GetWindowText would ask a window of
    // this process on another thread, and a hung one would hang the search.
    WCHAR wide[260] = {};
    if (::InternalGetWindowText(window, wide, 260) <= 0)
        return TRUE;
    char text[260] = {};
    // Brought to the ANSI code page so that it compares with the narrow title byte for byte; -1
    // converts the ending zero too.
    if (::WideCharToMultiByte(CP_ACP, 0, wide, -1, text, sizeof text, nullptr, nullptr) <= 0)
        return TRUE;
    if (std::strcmp(text, search->title) != 0)
        return TRUE;
    if (search->suiteOnly) {
        char name[64] = {};
        if (::GetClassNameA(window, name, sizeof name) <= 0 || std::strcmp(name, kSuiteFrameClass) != 0 ||
            !IsWindowOfThisUsersSession(window))
            return TRUE;
    }
    search->found = window;
    // FALSE stops the enumeration at the first match; TRUE above means go on to the next window.
    return FALSE;
}

}  // namespace

HWND FindWindowByTitle(const char* title)
{
    if (!title || !*title)
        return nullptr;
    tagTitleSearch search = {title, nullptr, false};
    ::EnumWindows(FindWindowProc, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND FindSuiteWindowByTitle(const char* title)
{
    if (!title || !*title)
        return nullptr;
    tagTitleSearch search = {title, nullptr, true};
    ::EnumWindows(FindWindowProc, reinterpret_cast<LPARAM>(&search));
    return search.found;
}
