// The live program's application object: its settings, the single running
// copy, the main frame with the main panel, and the program's keys.
#pragma once

#include "framework/Framework.h"

class CMainFrame;

// The frame's look in the live program.
extern const struct FrameLook kLiveFrameLook;

class CLiveApp : public CWinApp {
public:
    CLiveApp();
    BOOL InitInstance() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    int ExitInstance() override;

    // What a key message asks of the program.
    enum class KeyAction { kNone, kFullscreen, kDiagnostics };
    // The Alt+Enter, Alt+1 and Esc keys: a key message whose wParam is the
    // Alt key sets altDown when it is WM_SYSKEYDOWN and clears it
    // otherwise; while it is set, Enter and '1' clear it and ask for full
    // screen or the diagnostics; Esc pressed in full screen leaves it.
    // Only keyboard messages count: a timer or command whose number is 13
    // is not a key.
    static KeyAction TrackLiveKeys(const MSG& msg, bool& altDown, bool fullScreen);

    CMainFrame* Frame() { return m_pFrame; }

protected:
    CMainFrame* m_pFrame = nullptr;
    HMODULE m_hLanguage = nullptr;
    bool m_bAltDown = false;
};
