// Tries of a test step that needs the keyboard focus. An in-place editor
// ends when it loses the focus, and on the shared display a window of
// another test program can take the activation (and the focus with it) at
// any moment. A try during which this program lost the activation is made
// again, at most five times in all:
//     for (CFocusTries tries(frame, frame.deactivations); tries.Next();) {
//         ...one try, from a fresh start...
//     }
// The window counts its WM_ACTIVATEAPP messages that say the program was
// deactivated; where the window is the program's own and counts nothing,
// a CDeactivationWatch of the test's thread counts them.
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

// Counts the WM_ACTIVATEAPP messages that tell this thread's windows the
// program lost the activation, while it lives (one at a time per process).
class CDeactivationWatch {
public:
    CDeactivationWatch()
    {
        s_pCount = &deactivations;
        m_hook = ::SetWindowsHookExA(WH_CALLWNDPROC, Hook, nullptr, ::GetCurrentThreadId());
    }
    ~CDeactivationWatch()
    {
        if (m_hook)
            ::UnhookWindowsHookEx(m_hook);
        s_pCount = nullptr;
    }
    CDeactivationWatch(const CDeactivationWatch&) = delete;
    CDeactivationWatch& operator=(const CDeactivationWatch&) = delete;
    bool IsWatching() const { return m_hook != nullptr; }

    int deactivations = 0;

private:
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam)
    {
        const auto* sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
        if (code == HC_ACTION && s_pCount && sent->message == WM_ACTIVATEAPP && !sent->wParam)
            ++*s_pCount;
        return ::CallNextHookEx(nullptr, code, wParam, lParam);
    }

    HHOOK m_hook = nullptr;
    static inline int* s_pCount = nullptr;
};
