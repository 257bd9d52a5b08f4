// The playback program's application object: settings, the single running
// copy, the command line and the main frame.
#pragma once

#include "framework/Framework.h"

#include "moravel/windows/PlaybackCommand.h"

class CMainFrame;

// Process-wide values read at start-up.
extern int g_nDisplayMode;        // "DisplayMode": 0 draws the panes through GDI
extern char g_szInstallDir[129];  // "InstallDir", at most 128 characters
extern int g_bChinese;            // the system's default language is Chinese
extern int g_nColorDepth;         // bits per pixel of the display
extern bool g_bDiagnostics;       // toggled by Alt+1
extern bool g_bAutoLogin;         // a launch text was received
extern bool g_bOpenArchive;       // an archive file was named
extern char g_szLaunchText[kLaunchTextMax + 1];  // the launch text or archive path

// The frame's look in the playback program.
extern const struct FrameLook kPlaybackFrameLook;

class CPlaybackApp : public CWinApp {
public:
    CPlaybackApp();
    BOOL InitInstance() override;
    int ExitInstance() override;
    BOOL PreTranslateMessage(MSG* msg) override;

    // Reads the registry values of the suite's key; missing ones keep
    // their defaults.
    static void ReadSettings();
    // Takes the command line apart into the flags and the launch buffer.
    static void ApplyCommandLine(const char* commandLine);
    // Alt+1 toggles g_bDiagnostics: a message whose wParam is the Alt key
    // sets altDown when it is WM_SYSKEYDOWN and clears it otherwise; while
    // it is set, a message with wParam '1' clears it and toggles the flag.
    static void TrackDiagnosticsKey(const MSG& msg, bool& altDown);

    CMainFrame* Frame() { return m_pFrame; }

protected:
    // Windows Sockets through the framework.
    virtual BOOL StartSockets();

    CMainFrame* m_pFrame = nullptr;
    HMODULE m_hLanguage = nullptr;
    bool m_bAltDown = false;
};
