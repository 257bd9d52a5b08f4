/*
 * Brings the program up in an order its steps rely on: the instance file first, then the language
 * module, sockets and settings, and only then the frame, which the shell command makes through the
 * document template. A second start hands over to the running window and leaves with FALSE before
 * it makes a window of its own. Once the frame stands, its title goes both to the window and to
 * the instance file.
 */
#include "framework/Framework.h"
#include "framework/data/Language.h"

#include "tessaly/shell/ConfigApp.h"

#include "moravel/windows/FrameTagSetting.h"
#include "resources/tessaly/TessalyRes.h"
#include "tessaly/shell/AboutDlg.h"
#include "tessaly/shell/CfgSession.h"
#include "tessaly/shell/ConfigDoc.h"
#include "tessaly/shell/ConfigPid.h"
#include "tessaly/shell/ConfigView.h"
#include "tessaly/shell/MainFrame.h"
#include "tessaly/shell/RasDial.h"
#include "tessaly/shell/SiteFilePaths.h"
#include "tessaly/shell/TimeZoneTables.h"

BEGIN_MESSAGE_MAP(CConfigApp, CWinApp)
    ON_COMMAND(ID_APP_ABOUT, OnAppAbout)
    ON_COMMAND(ID_FILE_NEW, CWinApp::OnFileNew)
    ON_COMMAND(ID_FILE_OPEN, CWinApp::OnFileOpen)
    ON_COMMAND(ID_FILE_PRINT_SETUP, CWinApp::OnFilePrintSetup)
END_MESSAGE_MAP()

CConfigApp::CConfigApp() : CWinApp("Tessaly") {}

void CConfigApp::ReadSettings()
{
    ReadFrameTagSetting();
}

BOOL CConfigApp::InitInstance()
{
    // The program's own title goes into the file: the language module is
    // not loaded yet.
    char title[256] = {};
    if (AfxLoadStringFrom(AfxGetInstanceHandle(), AFX_IDS_APP_TITLE, title, sizeof(title)) <= 0)
        lstrcpynA(title, "Tessaly", sizeof(title));
    if (!AcquireConfigPid(title)) {
        // Held by a running instance: raise it and end without a word.
        HandOverToRunningInstance();
        return FALSE;
    }

    g_CfgErrorPending = false;
    g_CfgErrorCode = 0;

    // Loaded ahead of the first message box and the frame, so that their texts can come from it;
    // without it the program's own resources stay in use.
    m_hLanguage = AfxLoadLanguageModule("Kordim.dll");
    if (m_hLanguage) {
        AfxSetResourceHandle(m_hLanguage);
        ::OutputDebugStringA("language DLL Load Success\n");
    } else {
        ::OutputDebugStringA("language DLL Load Fail\n");
    }

    if (!AfxSocketInit()) {
        AfxMessageBox(IDS_SOCKETS_FAILED, MB_OK);
        return FALSE;
    }
    CRasDial::SetTexts(kConfigDialTexts);
    ReadSettings();

    Enable3dControls();
    // The key must be set before LoadStdProfileSettings, which reads the list of four recent files
    // from under it.
    SetRegistryKey("Local AppWizard-Generated Applications");
    LoadStdProfileSettings(4);

    AddDocTemplate(new CSingleDocTemplate(IDR_MAINFRAME, RUNTIME_CLASS(CConfigDoc), RUNTIME_CLASS(CMainFrame),
                                          RUNTIME_CLASS(CConfigView)));

    CCommandLineInfo commandLine;
    ParseCommandLine(commandLine);
    // With no arguments this runs the File New command, which makes document, frame and panes, so
    // the template has to be registered by then.
    if (!ProcessShellCommand(commandLine))
        return FALSE;
    if (!m_pMainWnd)
        return FALSE;

    m_pMainWnd->ShowWindow(SW_SHOW);
    CString programTitle;
    programTitle.LoadString(IDS_PROGRAM_TITLE);
    m_pMainWnd->SetWindowText(programTitle);
    m_pMainWnd->UpdateWindow();
    // The file names the window's title from the first moment.
    WriteConfigPid(programTitle);

    // The tables come from the program itself, never the language module.
    LoadTimeZoneTables(AfxGetInstanceHandle());

    for (int family = 0; family < kDeviceListCount; ++family)
        ConfigTreeFileUpgrade(family);
    return TRUE;
}

void CConfigApp::OnAppAbout()
{
    CAboutDlg dialog;
    dialog.DoModal();
}
