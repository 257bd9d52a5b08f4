#include "framework/Framework.h"

#include "brimlet/PlayerApp.h"

#include "brimlet/PlayerTexts.h"
#include "brimlet/PlayerWnd.h"
#include "resources/brimlet/BrimletRes.h"

#include <cstring>

CPlayerApp theApp;

CPlayerApp::CPlayerApp() : CWinApp("Brimlet") {}

// The first argument that is not a switch names the archive.
static CString FirstFileArgument(LPCSTR line)
{
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    CString found;
    for (int i = 1; argv && i < argc; ++i) {
        if (argv[i][0] == L'-' || argv[i][0] == L'/')
            continue;
        char path[1200] = {};
        WideCharToMultiByte(CP_ACP, 0, argv[i], -1, path, sizeof(path) - 1, nullptr, nullptr);
        found = path;
        break;
    }
    if (argv)
        LocalFree(argv);
    (void)line;
    return found;
}

BOOL CPlayerApp::InitInstance()
{
    if (!AfxSocketInit()) {
        char text[256] = {};
        LoadStringA(AfxGetResourceHandle(), IDS_SOCKETS_FAILED, text, sizeof(text));
        ::MessageBoxA(nullptr, text, "Brimlet", MB_OK);
        return FALSE;
    }
    DEVMODEA mode = {};
    mode.dmSize = sizeof(mode);
    if (EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode))
        g_nDisplayDepth = static_cast<int>(mode.dmBitsPerPel);
    SetRegistryKey("Local AppWizard-Generated Applications");
    g_nLanguageOffset = ChooseLanguageOffset(GetUserDefaultLangID());
    char title[128] = {};
    if (LoadStringA(AfxGetResourceHandle(), IDS_PROGRAM_TITLE, title, sizeof(title)) > 0)
        g_strProgramTitle = title;
    m_pFrame = new CMainFrame;
    m_pMainWnd = m_pFrame;
    if (!m_pFrame->CreateFrame(g_strProgramTitle))
        return FALSE;
    g_strPendingPath = FirstFileArgument(m_lpCmdLine);
    m_pFrame->ShowWindow(SW_SHOWNORMAL);
    m_pFrame->UpdateWindow();
    return TRUE;
}

int CPlayerApp::ExitInstance()
{
    if (m_pFrame) {
        if (m_pFrame->m_hWnd)
            m_pFrame->DestroyWindow();
        delete m_pFrame;
        m_pFrame = nullptr;
        m_pMainWnd = nullptr;
    }
    return CWinApp::ExitInstance();
}
