/*
 * Starts the playback program and ends it again. InitInstance loads language and settings, starts
 * the sockets and reads the command line, then either hands its request to a copy that is already
 * running or creates the main frame. The results are left in globals, and the order matters
 * because later steps read what earlier ones stored. PreTranslateMessage watches for the key pair
 * that toggles the diagnostics flag.
 */
#include "framework/Framework.h"
#include "framework/data/Language.h"

#include "moravel/windows/PlaybackApp.h"

#include "moravel/windows/DateTimeText.h"
#include "moravel/windows/DstConfig.h"
#include "moravel/windows/FormatSettings.h"
#include "moravel/windows/FrameTagSetting.h"
#include "moravel/windows/MainFrame.h"
#include "moravel/windows/PlaybackMainWnd.h"
#include "moravel/windows/ProcessTexts.h"
#include "tessaly/shell/RasDial.h"
#include "moravel/windows/SiteChange.h"

#include <algorithm>
#include <cstring>
#include <memory>

int g_nDisplayMode = 0;
char g_szInstallDir[129] = {};
int g_bChinese = 0;
int g_nColorDepth = 0;
bool g_bDiagnostics = false;
bool g_bAutoLogin = false;
bool g_bOpenArchive = false;
char g_szLaunchText[kLaunchTextMax + 1] = {};

// Popup, visible, system menu, minimise box; 996 x 752 with the sunken
// 2-pixel edge kept, so the client area is 992 x 748.
const FrameLook kPlaybackFrameLook = {0x900A0000, 996, 752, true, 0, 0, 128, true, true};

namespace {

const UINT kTitleString = 57344;
const UINT kSocketsFailedString = 120;

// Gives the fallback when the value is missing, is no DWORD or has another size.
int ReadNumber(HKEY key, LPCSTR name, int fallback)
{
    DWORD type = 0, value = 0, size = sizeof(value);
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
        type != REG_DWORD || size != sizeof(value))
        return fallback;
    return static_cast<int>(value);
}

}  // namespace

CPlaybackApp::CPlaybackApp() : CWinApp("Moravel") {}

void CPlaybackApp::ReadSettings()
{
    // These two come before the suite's key is opened, so they run even when that key is missing.
    ReadDateTimeFormats();
    // Before any frame is checked: the recorders' tag constant.
    ReadFrameTagSetting();
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSuiteRegistryKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return;
    g_nDisplayMode = ReadNumber(key, "DisplayMode", 0);
    char folder[128] = {};
    DWORD type = 0, size = sizeof(folder);
    if (RegQueryValueExA(key, "InstallDir", nullptr, &type, reinterpret_cast<BYTE*>(folder), &size) ==
            ERROR_SUCCESS &&
        (type == REG_SZ || type == REG_EXPAND_SZ)) {
        std::memset(g_szInstallDir, 0, sizeof(g_szInstallDir));
        // A registry string may come without its terminator. At most 128 bytes are copied into 129
        // zeroed ones, so the result is terminated in any case. A longer value fails the query and
        // leaves the directory as it was.
        std::memcpy(g_szInstallDir, folder, strnlen(folder, sizeof(folder)));
    }
    RegCloseKey(key);
}

void CPlaybackApp::ApplyCommandLine(const char* commandLine)
{
    const PlaybackStart start = ParsePlaybackCommandLine(commandLine);
    std::memset(g_szLaunchText, 0, sizeof(g_szLaunchText));
    // Cut to kLaunchTextMax; the buffer has one byte more and was zeroed, so the text stays
    // terminated.
    std::memcpy(g_szLaunchText, start.text.data(), std::min(start.text.size(), kLaunchTextMax));
    g_bAutoLogin = start.kind == PlaybackStartKind::kAuto;
    g_bOpenArchive = start.kind == PlaybackStartKind::kArchive;
}

BOOL CPlaybackApp::StartSockets()
{
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0)
        return FALSE;
    if (!AfxSocketInit()) {
        AfxMessageBox(kSocketsFailedString);
        return FALSE;
    }
    return TRUE;
}

BOOL CPlaybackApp::InitInstance()
{
    // The language module's strings and dialogs replace the program's own
    // when it is in the user's language.
    m_hLanguage = AfxLoadLanguageModule("Pelgrum.dll");
    // Set before the title and other strings are loaded, so that they come from the language
    // module; without one the program's own resources stay in use.
    if (m_hLanguage)
        AfxSetResourceHandle(m_hLanguage);
    INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    LoadStdProfileSettings(4);
    // The dial-up line's state texts under this program's numbers.
    CRasDial::SetTexts(kViewerDialTexts);

    char language[10] = {};
    GetLocaleInfoA(LOCALE_SYSTEM_DEFAULT, LOCALE_SENGLANGUAGE, language, sizeof(language));
    g_bChinese = std::strcmp(language, "Chinese") == 0 ? 1 : 0;
    SetupTimeFormats(g_bChinese);
    ReadSettings();
    // Needs the install directory that ReadSettings has just filled in.
    ReadDstConfig(g_szInstallDir);
    if (!StartSockets())
        return FALSE;
    Enable3dControls();

    DEVMODEA mode = {};
    mode.dmSize = sizeof(mode);
    if (EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode))
        g_nColorDepth = static_cast<int>(mode.dmBitsPerPel);

    // Has to precede the search for a running copy, because g_bOpenArchive decides what is handed
    // over.
    ApplyCommandLine(GetCommandLineA());

    CString title;
    if (!title.LoadString(kTitleString) || title.IsEmpty())
        title = "Moravel";
    g_strProgramTitle = title;
    // The window title is how copies find each other, so the frame below must be created with the
    // same one.
    if (HWND running = FindTopWindow(title)) {
        // Another copy runs: it takes the request and this one ends. A
        // launch text is not passed on.
        char buffer[kCommandBufferSize];
        PlaybackStart start;
        // Only an archive request is filled in; other starts, automatic login included, go over as
        // a default PlaybackStart.
        if (g_bOpenArchive) {
            start.kind = PlaybackStartKind::kArchive;
            start.text = g_szLaunchText;
        }
        BuildHandOverCommand(start, buffer);
        // The buffer is on the stack and WM_COPYDATA lends it just for the call, so the message is
        // sent, which waits, and not posted.
        COPYDATASTRUCT data = {COPYDATA_COMMAND, sizeof(buffer), buffer};
        ::SendMessageA(running, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
        return FALSE;
    }

    m_pFrame = new CMainFrame(std::make_unique<CPlaybackMainWnd>(), kPlaybackFrameLook);
    m_pMainWnd = m_pFrame;
    if (!m_pFrame->CreateFrame(title))
        return FALSE;
    m_pFrame->ShowWindow(SW_SHOW);
    m_pFrame->UpdateWindow();
    return TRUE;
}

void CPlaybackApp::TrackDiagnosticsKey(const MSG& msg, bool& altDown)
{
    // Alt going down arrives as WM_SYSKEYDOWN, and its release clears the flag. A '1' while it is
    // set toggles the diagnostics and clears it as well, so the repeats and the release of that
    // '1' do not toggle again.
    if (msg.wParam == VK_MENU) {
        altDown = msg.message == WM_SYSKEYDOWN;
    } else if (altDown && msg.wParam == '1') {
        altDown = false;
        g_bDiagnostics = !g_bDiagnostics;
    }
}

BOOL CPlaybackApp::PreTranslateMessage(MSG* msg)
{
    TrackDiagnosticsKey(*msg, m_bAltDown);
    return CWinApp::PreTranslateMessage(msg);
}

int CPlaybackApp::ExitInstance()
{
    EndViewerProgram(m_pFrame, m_hLanguage);
    // Cleared once the frame has been handed to EndViewerProgram, so that the base class does not
    // go on using it. WSACleanup pairs with the WSAStartup in StartSockets.
    m_pMainWnd = nullptr;
    WSACleanup();
    return CWinApp::ExitInstance();
}
