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
    char text[260] = {};
    if (::GetWindowTextA(window, text, sizeof text) <= 0)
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
