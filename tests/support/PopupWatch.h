// How long a pop-up (a menu, a dialog) takes to show its face on the
// screen while the window thread is inside the pop-up's modal loop: a
// thread of its own waits for a new visible top-level window of the
// pop-up's class in this process, reads the window's rectangle from the
// screen until most of it has the face colour, and then closes it (Esc
// for a menu, Cancel for a dialog). Times count from the watch's start,
// which the test takes just before it opens the pop-up.
#pragma once

#include "framework/Framework.h"

#include <set>
#include <string>

struct tagPopupFace {
    bool shown = false;   // the window appeared
    bool faced = false;   // its face reached the screen
    double shownMs = -1;  // from the start until it appeared
    double facedMs = -1;  // from the start until its face was on the screen
};

class CPopupWatch {
public:
    // "#32768" for a menu, "#32770" for a dialog; `face` the colour most of
    // it shows once painted. Gives up (and closes what it found) after
    // limitMs.
    CPopupWatch(const char* windowClass, COLORREF face, DWORD limitMs);
    ~CPopupWatch();
    CPopupWatch(const CPopupWatch&) = delete;
    CPopupWatch& operator=(const CPopupWatch&) = delete;

    // Waits for the watch to end.
    tagPopupFace Result();

private:
    static DWORD WINAPI Run(void* self);
    void Watch();

    std::string m_class;
    COLORREF m_face;
    DWORD m_limitMs;
    std::set<HWND> m_before;
    LARGE_INTEGER m_start = {};
    HANDLE m_thread = nullptr;
    tagPopupFace m_result;
};
