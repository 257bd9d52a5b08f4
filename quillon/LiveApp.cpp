/*
 * Starts and ends the live program and turns a few keys into program-wide actions. Start-up keeps
 * a fixed order: the language module first, so that later strings and dialogs come from it, then
 * the settings, then the search for a running copy, and only after that the sockets and the frame
 * with its main panel. Key messages pass through a static tracker whose only memory is the Alt
 * state, and each message still goes on to the framework afterwards.
 */
#include "framework/Framework.h"
#include "framework/data/Language.h"

#include "quillon/LiveApp.h"

#include "moravel/windows/DateTimeText.h"
#include "moravel/windows/MainFrame.h"
#include "moravel/windows/ProcessTexts.h"
#include "moravel/windows/SiteChange.h"
#include "moravel/windows/SiteInfo.h"
#include "quillon/LiveMainWnd.h"
#include "quillon/LiveSettings.h"
#include "tessaly/shell/RasDial.h"

#include <cstring>
#include <memory>

// Popup, visible, system menu, minimise and maximise boxes; 992 x 744 with
// the 2-pixel sunken edge kept, which the window region cuts away.
const FrameLook kLiveFrameLook = {0x900B0000, 992, 744, true, 0, 0, 128, true, true};

namespace {

const UINT kTitleString = 57344;
const UINT kSocketsFailedString = 120;

}  // namespace

CLiveApp::CLiveApp() : CWinApp("Quillon") {}

BOOL CLiveApp::InitInstance()
{
    // The language module's strings and dialogs replace the program's own
    // when it is in the user's language.
    m_hLanguage = AfxLoadLanguageModule("Lindquar.dll");
    if (m_hLanguage)
        AfxSetResourceHandle(m_hLanguage);
    INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    LoadStdProfileSettings(4);

    char language[10] = {};
    GetLocaleInfoA(LOCALE_SYSTEM_DEFAULT, LOCALE_SENGLANGUAGE, language, sizeof(language));
    // Only the exact name "Chinese" gives 1; its seven letters and the zero fit the ten bytes
    // above.
    g_LiveSettings.chinese = std::strcmp(language, "Chinese") == 0 ? 1 : 0;
    SetupTimeFormats(g_LiveSettings.chinese);
    ReadLiveSettings(g_LiveSettings);
    // The dial-up progress texts under the viewers' string numbers.
    CRasDial::SetTexts(kViewerDialTexts);

    // Loaded before the search below, which finds a running copy by this title.
    CString title;
    if (!title.LoadString(kTitleString) || title.IsEmpty())
        title = "Quillon";
    g_strProgramTitle = title;
    if (HWND running = FindTopWindow(title)) {
        // Another copy runs: it comes to the front and this one ends.
        COPYDATASTRUCT data = {COPYDATA_COMMAND, kOpenMonitorSize, const_cast<char*>(kOpenMonitorText)};
        ::SendMessageA(running, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
        // FALSE keeps the framework from running the message loop; no frame exists yet at this
        // point.
        return FALSE;
    }

    if (!AfxSocketInit()) {
        AfxMessageBox(kSocketsFailedString, MB_OK);
        return FALSE;
    }
    Enable3dControls();

    DEVMODEA mode = {};
    mode.dmSize = sizeof(mode);
    // When the query fails, colorDepth keeps the value it had.
    if (EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode))
        g_LiveSettings.colorDepth = static_cast<int>(mode.dmBitsPerPel);

    m_pFrame = new CMainFrame(std::make_unique<CLiveMainWnd>(), kLiveFrameLook);
    m_pMainWnd = m_pFrame;
    if (!m_pFrame->CreateFrame(title))
        return FALSE;
    m_pFrame->ShowWindow(SW_SHOW);
    m_pFrame->UpdateWindow();
    // Drawing and messages keep up with the decode and network threads.
    ::SetThreadPriority(::GetCurrentThread(), THREAD_PRIORITY_HIGHEST);
    m_bAltDown = false;
    return TRUE;
}

CLiveApp::KeyAction CLiveApp::TrackLiveKeys(const MSG& msg, bool& altDown, bool fullScreen)
{
    if (msg.message < WM_KEYFIRST || msg.message > WM_KEYLAST)
        return KeyAction::kNone;
    // Handled before the two combinations, so that Alt itself only changes the state. Its release
    // arrives as WM_SYSKEYUP or WM_KEYUP, and either one clears altDown.
    if (msg.wParam == VK_MENU) {
        altDown = msg.message == WM_SYSKEYDOWN;
        return KeyAction::kNone;
    }
    if (altDown && msg.wParam == VK_RETURN) {
        // Cleared so that the key's repeats and its release, which pass the same range check, do
        // not ask a second time.
        altDown = false;
        return KeyAction::kFullscreen;
    }
    if (altDown && msg.wParam == '1') {
        altDown = false;
        return KeyAction::kDiagnostics;
    }
    if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE && fullScreen)
        return KeyAction::kFullscreen;
    return KeyAction::kNone;
}

BOOL CLiveApp::PreTranslateMessage(MSG* msg)
{
    switch (TrackLiveKeys(*msg, m_bAltDown, g_LiveSettings.fullScreen)) {
    case KeyAction::kFullscreen:
        if (g_pMainPanel && g_pMainPanel->m_hWnd)
            g_pMainPanel->Fullscreen();
        break;
    case KeyAction::kDiagnostics:
        g_bLiveDiagnostics = !g_bLiveDiagnostics;
        break;
    case KeyAction::kNone:
        break;
    }
    return CWinApp::PreTranslateMessage(msg);
}

int CLiveApp::ExitInstance()
{
    EndViewerProgram(m_pFrame, m_hLanguage);
    m_pMainWnd = nullptr;
    return CWinApp::ExitInstance();
}
