/*
 * Starts, runs and ends a program around one application object, which registers itself in g_app
 * when constructed and so must exist before AfxWinMain runs. AfxWinMain fills in its fields, makes
 * it the current thread, and then calls InitApplication, InitInstance and Run in that order. The
 * object owns the document templates and the printer handles, and passes file commands to the
 * templates. Settings and the recent-file list go through the profile functions, which use the
 * registry once SetRegistryKey has been called and an INI file before that.
 */
#include "framework/Framework.h"

#include <cstdlib>

IMPLEMENT_DYNAMIC(CWinApp, CWinThread)

BEGIN_MESSAGE_MAP(CWinApp, CWinThread)
    ON_COMMAND(ID_APP_EXIT, OnAppExit)
END_MESSAGE_MAP()

void AfxSetCurrentThread(CWinThread* thread);

namespace {

CWinApp* g_app = nullptr;

}  // namespace

CWinApp* AfxGetApp()
{
    return g_app;
}

CWnd* AfxGetMainWnd()
{
    // The current thread's own main window comes first; the application's serves threads that have
    // none.
    CWinThread* thread = AfxGetThread();
    if (thread && thread->GetMainWnd())
        return thread->GetMainWnd();
    return g_app ? g_app->GetMainWnd() : nullptr;
}

LPCSTR AfxGetAppName()
{
    return g_app && g_app->m_pszAppName ? g_app->m_pszAppName : "";
}

CWinApp::CWinApp(LPCSTR lpszAppName)
{
    if (lpszAppName) {
        m_appName = lpszAppName;
        // This pointer is taken from m_appName, so the two must be changed together.
        m_pszAppName = m_appName;
    }
    m_bAutoDelete = FALSE;  // a global object
    g_app = this;
}

CWinApp::~CWinApp()
{
    // Templates handed to AddDocTemplate belong to the application and are deleted here, so a
    // caller must not delete them too.
    while (!m_templateList.IsEmpty())
        delete static_cast<CDocTemplate*>(m_templateList.RemoveHead());
    if (m_hDevMode)
        ::GlobalFree(m_hDevMode);
    if (m_hDevNames)
        ::GlobalFree(m_hDevNames);
    // A later application object may have taken the place; it is left registered.
    if (g_app == this)
        g_app = nullptr;
    // The main thread's handle is a pseudo handle: nothing to close.
    m_hThread = nullptr;
}

BOOL CWinApp::InitApplication()
{
    return TRUE;
}

BOOL CWinApp::InitInstance()
{
    return TRUE;
}

int CWinApp::ExitInstance()
{
    SaveStdProfileSettings();
    // For WM_QUIT, wParam is the code given to PostQuitMessage, and it becomes the program's exit
    // code.
    return static_cast<int>(m_msgCur.wParam);
}

int CWinApp::Run()
{
    if (!m_pMainWnd) {
        // Nothing would ever end the loop.
        ::PostQuitMessage(0);
    }
    return CWinThread::Run();
}

BOOL CWinApp::OnIdle(LONG lCount)
{
    return CWinThread::OnIdle(lCount);
}

void CWinApp::OnAppExit()
{
    // Sending WM_CLOSE instead of destroying the window lets its own close handling run, which may
    // also refuse.
    if (m_pMainWnd)
        m_pMainWnd->SendMessage(WM_CLOSE);
}

void CWinApp::AddDocTemplate(CDocTemplate* pTemplate)
{
    if (!pTemplate)
        return;
    // The template is loaded before it joins the list, where the open and save loops can reach it.
    pTemplate->LoadTemplate();
    m_templateList.AddTail(pTemplate);
}

CDocTemplate* CWinApp::GetNextDocTemplate(POSITION& rPosition) const
{
    // GetNext also moves rPosition on and makes it null after the last template, which is why the
    // loops over templates have no step of their own.
    return static_cast<CDocTemplate*>(m_templateList.GetNext(rPosition));
}

CDocument* CWinApp::OpenDocumentFile(LPCSTR lpszFileName)
{
    if (m_templateList.IsEmpty() || !lpszFileName)
        return nullptr;
    // Only the first template is asked, whatever the file's extension.
    return static_cast<CDocTemplate*>(m_templateList.GetHead())->OpenDocumentFile(lpszFileName);
}

BOOL CWinApp::SaveAllModified()
{
    for (POSITION pos = GetFirstDocTemplatePosition(); pos;) {
        // The first template to answer FALSE ends the loop, and those after it are not asked.
        if (!GetNextDocTemplate(pos)->SaveAllModified())
            return FALSE;
    }
    return TRUE;
}

void CWinApp::CloseAllDocuments(BOOL bEndSession)
{
    for (POSITION pos = GetFirstDocTemplatePosition(); pos;)
        GetNextDocTemplate(pos)->CloseAllDocuments(bEndSession);
}

// The map above has no entry for ID_FILE_NEW; ProcessShellCommand calls this directly when no
// handler takes the command.
void CWinApp::OnFileNew()
{
    // A program with several kinds of document would ask which; these have
    // one.
    if (m_templateList.IsEmpty())
        return;
    static_cast<CDocTemplate*>(m_templateList.GetHead())->OpenDocumentFile(nullptr);
}

void CWinApp::OnFileOpen()
{
    CString filter;
    for (POSITION pos = GetFirstDocTemplatePosition(); pos;) {
        CDocTemplate* docTemplate = GetNextDocTemplate(pos);
        CString name;
        CString extension;
        // The filter is made of name and pattern pairs, each part ended by a bar. The name "Text"
        // with the extension ".txt" adds "Text|*.txt|". A template lacking either string adds
        // nothing, and the closing double bar ends the whole list.
        if (docTemplate->GetDocString(name, CDocTemplate::filterName) &&
            docTemplate->GetDocString(extension, CDocTemplate::filterExt))
            filter += name + "|*" + extension + "|";
    }
    filter += "All Files (*.*)|*.*||";
    CFileDialog dialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, filter);
    if (dialog.DoModal() != IDOK)
        return;
    OpenDocumentFile(dialog.GetPathName());
}

void CWinApp::OnFilePrintSetup()
{
    // The printer chosen here stays the program's for its next print.
    CPrintDialog dialog(TRUE);
    // Only the choice of printer is wanted, so no device context is asked for.
    dialog.m_pd.Flags &= ~PD_RETURNDC;
    dialog.m_pd.hDevMode = m_hDevMode;
    dialog.m_pd.hDevNames = m_hDevNames;
    dialog.DoModal();
    // Read back after Cancel too, because the dialog may have replaced the blocks it was lent.
    // Clearing its fields afterwards leaves the application as the only owner.
    m_hDevMode = dialog.m_pd.hDevMode;
    m_hDevNames = dialog.m_pd.hDevNames;
    dialog.m_pd.hDevMode = nullptr;
    dialog.m_pd.hDevNames = nullptr;
    if (dialog.m_pd.hDC) {
        ::DeleteDC(dialog.m_pd.hDC);
        dialog.m_pd.hDC = nullptr;
    }
}

BOOL CWinApp::GetPrinterDeviceDefaults(PRINTDLGA* pPrintDlg)
{
    // The system's default printer is fetched only while none is remembered, and is then kept for
    // later calls.
    if (!m_hDevNames) {
        CPrintDialog defaults(FALSE);
        defaults.m_pd.Flags &= ~PD_RETURNDC;
        if (!defaults.GetDefaults())
            return FALSE;
        m_hDevMode = defaults.m_pd.hDevMode;
        m_hDevNames = defaults.m_pd.hDevNames;
        defaults.m_pd.hDevMode = nullptr;
        defaults.m_pd.hDevNames = nullptr;
    }
    // The caller borrows these handles; they remain the application's, whose destructor frees
    // them.
    pPrintDlg->hDevMode = m_hDevMode;
    pPrintDlg->hDevNames = m_hDevNames;
    return TRUE;
}

INT_PTR CWinApp::DoPrintDialog(CPrintDialog* pPD)
{
    // The dialog works on the program's printer and may replace it.
    if (pPD->m_pd.hDevMode)
        ::GlobalFree(pPD->m_pd.hDevMode);
    if (pPD->m_pd.hDevNames)
        ::GlobalFree(pPD->m_pd.hDevNames);
    pPD->m_pd.hDevMode = m_hDevMode;
    pPD->m_pd.hDevNames = m_hDevNames;
    INT_PTR result = pPD->DoModal();
    // The dialog may have freed or replaced the blocks, so the old handle values cannot be relied
    // on after DoModal, whatever the result.
    m_hDevMode = pPD->m_pd.hDevMode;
    m_hDevNames = pPD->m_pd.hDevNames;
    // The dialog keeps copies for the print run.
    pPD->m_pd.hDevMode = AfxCopyGlobalMemory(m_hDevMode);
    // With blocks of its own, the dialog can release them without touching the application's.
    pPD->m_pd.hDevNames = AfxCopyGlobalMemory(m_hDevNames);
    return result;
}

void CWinApp::ParseCommandLine(CCommandLineInfo& rCmdInfo)
{
    int count = 0;
    LPWSTR* arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (!arguments)
        return;
    // The first is the program itself.
    for (int i = 1; i < count; ++i) {
        // The length of -1 makes the count include the final zero: "abc" gives 4, and 3 is passed
        // to ReleaseBuffer. An empty argument gives 1 and a failed conversion 0; both leave the
        // string empty.
        const int bytes = ::WideCharToMultiByte(CP_ACP, 0, arguments[i], -1, nullptr, 0, nullptr, nullptr);
        CString argument;
        if (bytes > 1) {
            ::WideCharToMultiByte(CP_ACP, 0, arguments[i], -1, argument.GetBuffer(bytes), bytes, nullptr, nullptr);
            argument.ReleaseBuffer(bytes - 1);
        }
        // The leading sign is dropped and reported as the flag, so "/p" arrives as "p" with TRUE.
        // The last argument is marked as such; with count 3 that is index 2.
        const BOOL flag = !argument.IsEmpty() && (argument[0] == '-' || argument[0] == '/');
        LPCSTR text = argument;
        rCmdInfo.ParseParam(flag ? text + 1 : text, flag, i == count - 1);
    }
    ::LocalFree(arguments);
}

BOOL CWinApp::ProcessShellCommand(CCommandLineInfo& rCmdInfo)
{
    switch (rCmdInfo.m_nShellCommand) {
    case CCommandLineInfo::FileNew: {
        // Through the map, so that a program's own handler of ID_FILE_NEW
        // runs; the standard one otherwise.
        BOOL handled;
        {
            // The route lives only in this block, so it has ended before the standard handler
            // runs.
            CCmdRoute route;
            handled = OnCmdMsg(ID_FILE_NEW, CN_COMMAND, nullptr, nullptr);
        }
        if (!handled)
            OnFileNew();
        // The result tells whether a main window exists, not whether a document was made.
        return m_pMainWnd != nullptr;
    }
    case CCommandLineInfo::FileOpen:
        return OpenDocumentFile(rCmdInfo.m_strFileName) != nullptr;
    case CCommandLineInfo::FilePrint:
    case CCommandLineInfo::FilePrintTo:
        // Print and end: the document is opened and its print command sent.
        if (OpenDocumentFile(rCmdInfo.m_strFileName) && m_pMainWnd) {
            // SendMessage returns only after the command has been handled, so the pointer to the
            // caller's object is set just for that time.
            m_pCmdInfo = &rCmdInfo;  // the view prints without asking
            m_pMainWnd->SendMessage(WM_COMMAND, ID_FILE_PRINT);
            m_pCmdInfo = nullptr;
        }
        // FALSE even when printing succeeded, the same answer as for a failed open.
        return FALSE;
    case CCommandLineInfo::FileNothing:
        return TRUE;
    case CCommandLineInfo::FileDDE:        // no DDE server here
    case CCommandLineInfo::AppUnregister:  // nothing is registered
    default:
        return FALSE;
    }
}

void CWinApp::LoadStdProfileSettings(UINT nMaxMRU)
{
    m_nMaxMRU = nMaxMRU;
    m_recentFiles.RemoveAll();
    for (UINT i = 1; i <= nMaxMRU; ++i) {
        CString entry;
        entry.Format("File%u", i);
        CString path = GetProfileString("Recent File List", entry);
        // Empty slots are skipped, so if only File1 and File3 are stored they become the first and
        // second entries.
        if (!path.IsEmpty())
            m_recentFiles.Add(path);
    }
}

void CWinApp::SaveStdProfileSettings()
{
    // A limit of zero means that no list is kept, and stored entries are left untouched.
    if (m_nMaxMRU == 0)
        return;
    for (UINT i = 1; i <= m_nMaxMRU; ++i) {
        CString entry;
        entry.Format("File%u", i);
        const INT_PTR index = static_cast<INT_PTR>(i) - 1;
        // Slots beyond the list are written as null, which deletes them. With a limit of 4 and two
        // files, File3 and File4 are removed, so that older paths do not return at the next load.
        if (index < m_recentFiles.GetSize())
            WriteProfileString("Recent File List", entry, m_recentFiles.GetAt(index));
        else
            WriteProfileString("Recent File List", entry, nullptr);
    }
}

void CWinApp::AddToRecentFileList(LPCSTR lpszPathName)
{
    if (m_nMaxMRU == 0 || !lpszPathName || !*lpszPathName)
        return;
    for (INT_PTR i = 0; i < m_recentFiles.GetSize(); ++i) {
        // Case is ignored, as Windows file names normally do. Removing the old entry before
        // inserting moves the path to the front: with A, B, C and a limit of 3, adding B gives B,
        // A, C, while adding D gives D, A, B.
        if (m_recentFiles.GetAt(i).CompareNoCase(lpszPathName) == 0) {
            m_recentFiles.RemoveAt(i);
            break;
        }
    }
    m_recentFiles.InsertAt(0, CString(lpszPathName));
    if (m_recentFiles.GetSize() > static_cast<INT_PTR>(m_nMaxMRU))
        m_recentFiles.SetSize(static_cast<INT_PTR>(m_nMaxMRU));
}

int CWinApp::DoMessageBox(LPCSTR lpszPrompt, UINT nType, UINT nIDPrompt)
{
    (void)nIDPrompt;
    HWND owner = ::GetActiveWindow();
    if (!owner && AfxGetMainWnd())
        owner = AfxGetMainWnd()->GetSafeHwnd();
    // The owner must be a top-level window, because the message box disables its owner while it is
    // shown.
    if (owner)
        owner = ::GetAncestor(owner, GA_ROOT);
    // An icon is chosen only if the caller gave none: a question mark for yes/no boxes, an
    // exclamation mark for OK and OK/Cancel, and none for other button sets.
    if ((nType & MB_ICONMASK) == 0) {
        switch (nType & MB_TYPEMASK) {
        case MB_OK:
        case MB_OKCANCEL:
            nType |= MB_ICONEXCLAMATION;
            break;
        case MB_YESNO:
        case MB_YESNOCANCEL:
            nType |= MB_ICONQUESTION;
            break;
        default:
            break;
        }
    }
    return ::MessageBoxA(owner, lpszPrompt, AfxGetAppName(), nType);
}

HICON CWinApp::LoadIcon(UINT nIDResource) const
{
    return LoadIcon(MAKEINTRESOURCEA(nIDResource));
}

HICON CWinApp::LoadIcon(LPCSTR lpszResourceName) const
{
    // An icon's name belongs to its group resource; RT_ICON holds the single images, so the search
    // uses the group type.
    HINSTANCE module = AfxFindResourceHandle(lpszResourceName, reinterpret_cast<LPCSTR>(RT_GROUP_ICON));
    return ::LoadIconA(module, lpszResourceName);
}

HICON CWinApp::LoadStandardIcon(LPCSTR lpszIconName) const
{
    // A null module selects the system's predefined icons.
    return ::LoadIconA(nullptr, lpszIconName);
}

HCURSOR CWinApp::LoadCursor(UINT nIDResource) const
{
    return LoadCursor(MAKEINTRESOURCEA(nIDResource));
}

HCURSOR CWinApp::LoadCursor(LPCSTR lpszResourceName) const
{
    HINSTANCE module = AfxFindResourceHandle(lpszResourceName, reinterpret_cast<LPCSTR>(RT_GROUP_CURSOR));
    return ::LoadCursorA(module, lpszResourceName);
}

HCURSOR CWinApp::LoadStandardCursor(LPCSTR lpszCursorName) const
{
    return ::LoadCursorA(nullptr, lpszCursorName);
}

HCURSOR CWinApp::LoadOEMCursor(UINT nIDCursor) const
{
    return ::LoadCursorA(nullptr, MAKEINTRESOURCEA(nIDCursor));
}

void CWinApp::SetRegistryKey(LPCSTR lpszRegistryKey)
{
    // From here on the profile functions use the registry, so this belongs before
    // LoadStdProfileSettings. The application's name is taken as it stands now; a later change
    // does not move the settings.
    m_registryKey = lpszRegistryKey;
    m_pszRegistryKey = m_registryKey;
    m_profileName = m_pszAppName ? m_pszAppName : "";
    m_pszProfileName = m_profileName;
}

void CWinApp::SetRegistryKey(UINT nIDRegistryKey)
{
    CString key;
    key.LoadString(nIDRegistryKey);
    SetRegistryKey(key);
}

HKEY CWinApp::GetAppRegistryKey()
{
    if (!m_pszRegistryKey || !m_pszProfileName)
        return nullptr;
    CString path;
    // For the key "MyCompany" and the program "Editor" this gives Software\MyCompany\Editor under
    // the current user. The key is created if absent, even for a read, and the caller must close
    // it.
    path.Format("Software\\%s\\%s", m_pszRegistryKey, m_pszProfileName);
    HKEY key = nullptr;
    if (::RegCreateKeyExA(HKEY_CURRENT_USER, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE, nullptr,
                          &key, nullptr) != ERROR_SUCCESS)
        return nullptr;
    return key;
}

HKEY CWinApp::GetSectionKey(LPCSTR lpszSection)
{
    HKEY app = GetAppRegistryKey();
    if (!app)
        return nullptr;
    HKEY section = nullptr;
    // The section key stays valid after its parent is closed, so the caller has just this one to
    // close.
    LONG status = ::RegCreateKeyExA(app, lpszSection, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE,
                                    nullptr, &section, nullptr);
    ::RegCloseKey(app);
    return status == ERROR_SUCCESS ? section : nullptr;
}

namespace {

// The profile file: a bare name lives in the Windows folder, as the
// system's profile functions expect.
LPCSTR ProfileFile(CWinApp* app, CString& storage)
{
    if (app->m_pszProfileName)
        return app->m_pszProfileName;
    // The result may point into storage, which must outlive its use; callers therefore declare the
    // string beside the call. The name "Editor" gives "Editor.INI".
    storage = app->m_pszAppName ? app->m_pszAppName : "framework";
    storage += ".INI";
    return storage;
}

}  // namespace

UINT CWinApp::GetProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nDefault)
{
    if (m_pszRegistryKey) {
        HKEY section = GetSectionKey(lpszSection);
        if (!section)
            return static_cast<UINT>(nDefault);
        DWORD value = 0;
        DWORD type = 0;
        DWORD size = sizeof(value);
        LONG status = ::RegQueryValueExA(section, lpszEntry, nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size);
        ::RegCloseKey(section);
        // A missing value, or one that is not a REG_DWORD, gives the default. Negative numbers
        // keep their bits: -1 comes back as 0xFFFFFFFF and is -1 again when cast to int.
        return status == ERROR_SUCCESS && type == REG_DWORD ? value : static_cast<UINT>(nDefault);
    }
    CString file;
    return ::GetPrivateProfileIntA(lpszSection, lpszEntry, nDefault, ProfileFile(this, file));
}

BOOL CWinApp::WriteProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nValue)
{
    if (m_pszRegistryKey) {
        HKEY section = GetSectionKey(lpszSection);
        if (!section)
            return FALSE;
        DWORD value = static_cast<DWORD>(nValue);
        LONG status = ::RegSetValueExA(section, lpszEntry, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                                       sizeof(value));
        ::RegCloseKey(section);
        return status == ERROR_SUCCESS;
    }
    CString text;
    text.Format("%d", nValue);
    CString file;
    return ::WritePrivateProfileStringA(lpszSection, lpszEntry, text, ProfileFile(this, file));
}

CString CWinApp::GetProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszDefault)
{
    CString fallback = lpszDefault ? lpszDefault : "";
    if (m_pszRegistryKey) {
        HKEY section = GetSectionKey(lpszSection);
        if (!section)
            return fallback;
        DWORD type = 0;
        DWORD size = 0;
        CString value = fallback;
        // The first query asks only for type and size, so that the buffer can be sized before the
        // text is read.
        if (::RegQueryValueExA(section, lpszEntry, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
            type == REG_SZ) {
            LPSTR buffer = value.GetBufferSetLength(static_cast<int>(size));
            if (::RegQueryValueExA(section, lpszEntry, nullptr, &type, reinterpret_cast<LPBYTE>(buffer), &size) ==
                ERROR_SUCCESS) {
                // A registry string may be stored without its final zero, so one is added before
                // the length is measured. "abc" has size 4 with the zero and 3 without; both end
                // up with length 3.
                buffer[size] = 0;
                value.ReleaseBuffer();
            } else {
                value.ReleaseBuffer(0);
                value = fallback;
            }
        }
        ::RegCloseKey(section);
        return value;
    }
    CString file;
    char buffer[4096];
    ::GetPrivateProfileStringA(lpszSection, lpszEntry, fallback, buffer, sizeof(buffer), ProfileFile(this, file));
    // Text from the file is cut at 4095 characters, the buffer less its final zero.
    return buffer;
}

BOOL CWinApp::WriteProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszValue)
{
    if (m_pszRegistryKey) {
        // A null entry name deletes the whole section. RegDeleteKey refuses a key that still has
        // subkeys.
        if (!lpszEntry) {
            HKEY app = GetAppRegistryKey();
            if (!app)
                return FALSE;
            LONG status = ::RegDeleteKeyA(app, lpszSection);
            ::RegCloseKey(app);
            return status == ERROR_SUCCESS;
        }
        HKEY section = GetSectionKey(lpszSection);
        if (!section)
            return FALSE;
        // A null value deletes the entry, and deleting one that does not exist returns FALSE. The
        // added 1 stores the final zero with the text.
        LONG status = lpszValue ? ::RegSetValueExA(section, lpszEntry, 0, REG_SZ,
                                                   reinterpret_cast<const BYTE*>(lpszValue),
                                                   static_cast<DWORD>(lstrlenA(lpszValue) + 1))
                                : ::RegDeleteValueA(section, lpszEntry);
        ::RegCloseKey(section);
        return status == ERROR_SUCCESS;
    }
    CString file;
    // For the file, the system call itself treats null as above: a null entry deletes the section,
    // a null value the entry.
    return ::WritePrivateProfileStringA(lpszSection, lpszEntry, lpszValue, ProfileFile(this, file));
}

int AfxWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow)
{
    CWinApp* app = AfxGetApp();
    if (!app)
        return -1;
    AfxSetInstanceHandle(hInstance);
    app->m_hInstance = hInstance;
    app->m_hPrevInstance = hPrevInstance;
    app->m_lpCmdLine = lpCmdLine;
    app->m_nCmdShow = nCmdShow;
    app->m_nThreadID = ::GetCurrentThreadId();
    // Set before the init calls, so that code they run already finds the application as the
    // current thread.
    AfxSetCurrentThread(app);

    INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_WIN95_CLASSES | ICC_DATE_CLASSES | ICC_INTERNET_CLASSES |
                                                           ICC_USEREX_CLASSES | ICC_STANDARD_CLASSES};
    ::InitCommonControlsEx(&controls);

    int exitCode = 0;
    try {
        // If InitApplication fails, InitInstance is not called. Either failure destroys a window
        // made so far and still goes through ExitInstance.
        if (!app->InitApplication() || !app->InitInstance()) {
            if (app->m_pMainWnd && app->m_pMainWnd->m_hWnd)
                app->m_pMainWnd->DestroyWindow();
            exitCode = app->ExitInstance();
        } else {
            exitCode = app->Run();
        }
    } catch (...) {
        ::OutputDebugStringA("framework: exception escaped the application\n");
        exitCode = -1;
    }
    // Reached after exceptions as well, since the handler above stops them all.
    AfxDeleteTempObjects();
    AfxSetCurrentThread(nullptr);
    return exitCode;
}

int AfxMessageBox(LPCSTR lpszText, UINT nType, UINT nIDHelp)
{
    CWinApp* app = AfxGetApp();
    if (app)
        return app->DoMessageBox(lpszText, nType, nIDHelp);
    return ::MessageBoxA(::GetActiveWindow(), lpszText, "", nType);
}

int AfxMessageBox(UINT nIDPrompt, UINT nType, UINT nIDHelp)
{
    CString text;
    text.LoadString(nIDPrompt);
    CWinApp* app = AfxGetApp();
    // The value -1 for nIDHelp is replaced by the prompt's own number.
    if (app)
        return app->DoMessageBox(text, nType, nIDHelp == static_cast<UINT>(-1) ? nIDPrompt : nIDHelp);
    return ::MessageBoxA(::GetActiveWindow(), text, "", nType);
}

CWaitCursor::CWaitCursor()
{
    // The count is shared by the process, so a throwaway target will do; its end does not undo the
    // Begin, and the destructor can use another one.
    CCmdTarget().BeginWaitCursor();
}

CWaitCursor::~CWaitCursor()
{
    CCmdTarget().EndWaitCursor();
}

void CWaitCursor::Restore()
{
    CCmdTarget().RestoreWaitCursor();
}
