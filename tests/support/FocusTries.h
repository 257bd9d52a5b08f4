// Tries of a test step that needs the keyboard focus. An in-place editor
// ends when it loses the focus, and on the shared display a window of
// another test program can take the activation (and the focus with it) at
// any moment. A try during which this program lost the activation is made
// again, at most five times in all:
//     for (CFocusTries tries(frame, frame.deactivations); tries.Next();) {
//         ...one try, from a fresh start...
//     }
// The window counts its WM_ACTIVATEAPP messages that say the program was
// deactivated.
#pragma once

#include "framework/Framework.h"

#include "support/WindowCapture.h"

class CFocusTries {
public:
    CFocusTries(CWnd& window, const int& deactivations) : m_window(window), m_deactivations(deactivations) {}

    // True when a first or a further try is to be made; the window is
    // made the foreground window first.
    bool Next()
    {
        if (m_tries > 0 && (m_deactivations == m_mark || m_tries >= kMostTries))
            return false;
        ++m_tries;
        m_window.SetForegroundWindow();
        PumpThroughFilters([this] { return ::GetForegroundWindow() == m_window.m_hWnd; }, 2000);
        m_mark = m_deactivations;
        return true;
    }
    int Tries() const { return m_tries; }

private:
    static constexpr int kMostTries = 5;
    CWnd& m_window;
    const int& m_deactivations;
    int m_tries = 0;
    int m_mark = 0;
};
