/*
 * Starts and ends the program. InitInstance brings up sockets, display depth, settings, language
 * and title before it creates the main frame, and leaves the archive named on the command line in
 * g_strPendingPath. ExitInstance takes the frame down again.
 */
#include "framework/Framework.h"
#include "framework/data/Language.h"

#include "brimlet/PlayerApp.h"

#include "brimlet/PlayerTexts.h"
#include "brimlet/PlayerWnd.h"
#include "moravel/windows/FrameTagSetting.h"
#include "resources/brimlet/BrimletRes.h"

#include <cstring>
#include <vector>

CPlayerApp::CPlayerApp() : CWinApp("Brimlet") {}

CString FirstFileArgument(LPCSTR commandLine)
{
    // The system's splitting (quotes, backslashes before quotes) needs a
    // program name in front.
    CString line = CString("x ") + (commandLine ? commandLine : "");
    int chars = MultiByteToWideChar(CP_ACP, 0, line, -1, nullptr, 0);
    if (chars <= 0)
        return CString();
    std::vector<WCHAR> wide(static_cast<size_t>(chars));
    MultiByteToWideChar(CP_ACP, 0, line, -1, wide.data(), chars);
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(wide.data(), &argc);
    CString found;
    // Starts at 1 to pass over the "x" put in front. A line of /s "C:\my files\a.arc" b gives
    // C:\my files\a.arc; later arguments are ignored.
    for (int i = 1; argv && i < argc; ++i) {
        if (argv[i][0] == L'-' || argv[i][0] == L'/')
            continue;
        int bytes = WideCharToMultiByte(CP_ACP, 0, argv[i], -1, nullptr, 0, nullptr, nullptr);
        // The count includes the final zero, so 1 means an empty argument, which ends the search
        // with an empty result.
        if (bytes > 1) {
            char* out = found.GetBuffer(bytes);
            WideCharToMultiByte(CP_ACP, 0, argv[i], -1, out, bytes, nullptr, nullptr);
            found.ReleaseBuffer(bytes - 1);
        }
        break;
    }
    // CommandLineToArgvW returns the pointers and texts as one block, so a single LocalFree
    // releases them.
    if (argv)
        LocalFree(argv);
    return found;
}

BOOL CPlayerApp::StartSockets()
{
    return AfxSocketInit();
}

BOOL CPlayerApp::InitInstance()
{
    if (!StartSockets()) {
        // Before the title is loaded: the box is captioned with the same
        // text, from the table every language holds.
        char text[256] = {};
        char title[128] = {};
        AfxLoadString(IDS_SOCKETS_FAILED, text, sizeof(text));
        if (AfxLoadString(IDS_PROGRAM_TITLE, title, sizeof(title)) <= 0)
            std::strcpy(title, "Brimlet");
        ::MessageBoxA(nullptr, text, title, MB_OK);
        return FALSE;
    }
    DEVMODEA mode = {};
    mode.dmSize = sizeof(mode);
    // If the query fails, g_nDisplayDepth keeps the value it had.
    if (EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode))
        g_nDisplayDepth = static_cast<int>(mode.dmBitsPerPel);
    SetRegistryKey("Local AppWizard-Generated Applications");
    // Before any frame is checked: the recorders' tag constant.
    ReadFrameTagSetting();
    g_nLanguageOffset = ChooseLanguageOffset(AfxGetUiLanguage());
    char title[128] = {};
    if (AfxLoadString(IDS_PROGRAM_TITLE, title, sizeof(title)) > 0)
        g_strProgramTitle = title;
    m_pFrame = NewPlayerFrame();
    m_pMainWnd = m_pFrame;
    if (!m_pFrame->CreateFrame(g_strProgramTitle))
        return FALSE;
    // Stored before the frame is shown, so the path is in place when the window starts handling
    // messages.
    g_strPendingPath = FirstFileArgument(m_lpCmdLine);
    m_pFrame->ShowWindow(SW_SHOWNORMAL);
    m_pFrame->UpdateWindow();
    return TRUE;
}

int CPlayerApp::ExitInstance()
{
    if (m_pFrame) {
        // The window may already be gone, for instance after the user closed it; the frame object
        // is deleted either way.
        if (m_pFrame->m_hWnd)
            m_pFrame->DestroyWindow();
        delete m_pFrame;
        m_pFrame = nullptr;
        m_pMainWnd = nullptr;
    }
    return CWinApp::ExitInstance();
}
