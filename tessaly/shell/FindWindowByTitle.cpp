#include "framework/Framework.h"

#include "tessaly/shell/FindWindowByTitle.h"

#include <cstring>

namespace {

struct tagTitleSearch {
    const char* title;
    HWND found;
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
    if (::WideCharToMultiByte(CP_ACP, 0, wide, -1, text, sizeof text, nullptr, nullptr) <= 0)
        return TRUE;
    if (std::strcmp(text, search->title) != 0)
        return TRUE;
    search->found = window;
    return FALSE;
}

}  // namespace

HWND FindWindowByTitle(const char* title)
{
    if (!title || !*title)
        return nullptr;
    tagTitleSearch search = {title, nullptr};
    ::EnumWindows(FindWindowProc, reinterpret_cast<LPARAM>(&search));
    return search.found;
}
