// The application of the frame, document and view tests: AfxWinMain runs
// it as a program's, its InitInstance makes the document through its
// template as the command line asks, runs the test's body on the live
// windows and then lets the message loop close the program.
#pragma once

#include "framework/Framework.h"

#include "support/Gtest.h"
#include "support/WindowCapture.h"

#include <cstring>
#include <functional>

// Holds a key (shift, control) down for this thread while it lives, as an
// accelerator reads it: a posted key then arrives with the modifier.
class KeyHeld {
public:
    explicit KeyHeld(int virtualKey)
    {
        ::GetKeyboardState(m_saved);
        BYTE keys[256];
        std::memcpy(keys, m_saved, sizeof(keys));
        keys[virtualKey] |= 0x80;
        ::SetKeyboardState(keys);
    }
    ~KeyHeld() { ::SetKeyboardState(m_saved); }
    KeyHeld(const KeyHeld&) = delete;
    KeyHeld& operator=(const KeyHeld&) = delete;

private:
    BYTE m_saved[256];
};

class CDocViewTestApp : public CWinApp {
public:
    typedef std::function<void(CDocViewTestApp&)> Body;

    CDocViewTestApp(CDocTemplate* pTemplate, Body body)
        : CWinApp("DocViewTest"), m_pTemplate(pTemplate), m_body(std::move(body))
    {
    }

    CCommandLineInfo commandLine;  // a new document unless a test says otherwise
    BOOL processed = FALSE;        // what ProcessShellCommand answered

    // Runs the application as WinMain would; the exit code.
    int RunProgram()
    {
        return AfxWinMain(::GetModuleHandleA(nullptr), nullptr, const_cast<LPSTR>(""), SW_SHOWNORMAL);
    }

    // Pumps the loop as the program's own would (accelerators included)
    // until the condition holds.
    bool PumpUntil(const std::function<bool()>& condition) { return ::PumpUntil(condition, 10000, this); }

    BOOL InitInstance() override
    {
        AddDocTemplate(m_pTemplate);
        processed = ProcessShellCommand(commandLine);
        if (!processed)
            return FALSE;
        if (m_body)
            m_body(*this);
        // The loop ends when the main window has closed.
        if (m_pMainWnd)
            m_pMainWnd->PostMessage(WM_CLOSE);
        return TRUE;
    }

private:
    CDocTemplate* m_pTemplate;
    Body m_body;
};
