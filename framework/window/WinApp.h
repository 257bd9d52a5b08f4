// CWinApp: the application object, run on the main thread. A program
// defines one global object of a class derived from it; the framework's
// WinMain finds it, runs InitInstance and then the message loop.
#pragma once

#include "framework/Win32.h"
#include "framework/data/String.h"
#include "framework/data/Arrays.h"
#include "framework/data/Lists.h"
#include "framework/window/StandardIds.h"
#include "framework/window/WinThread.h"

class CCommandLineInfo;
class CDocTemplate;
class CDocument;
class CPrintDialog;

class CWinApp : public CWinThread {
    DECLARE_DYNAMIC(CWinApp)
public:
    explicit CWinApp(LPCSTR lpszAppName = nullptr);
    ~CWinApp() override;

    LPCSTR m_pszAppName = nullptr;
    HINSTANCE m_hInstance = nullptr;
    HINSTANCE m_hPrevInstance = nullptr;
    LPSTR m_lpCmdLine = nullptr;
    int m_nCmdShow = SW_SHOWNORMAL;
    LPCSTR m_pszExeName = nullptr;
    LPCSTR m_pszRegistryKey = nullptr;
    LPCSTR m_pszProfileName = nullptr;

    virtual BOOL InitApplication();
    BOOL InitInstance() override;
    int ExitInstance() override;
    int Run() override;
    BOOL OnIdle(LONG lCount) override;
    // Shows a message box for AfxMessageBox.
    virtual int DoMessageBox(LPCSTR lpszPrompt, UINT nType, UINT nIDPrompt);

    // Icons and cursors from the resource handle, or the system's.
    HICON LoadIcon(UINT nIDResource) const;
    HICON LoadIcon(LPCSTR lpszResourceName) const;
    HICON LoadStandardIcon(LPCSTR lpszIconName) const;
    HCURSOR LoadCursor(UINT nIDResource) const;
    HCURSOR LoadCursor(LPCSTR lpszResourceName) const;
    HCURSOR LoadStandardCursor(LPCSTR lpszCursorName) const;
    HCURSOR LoadOEMCursor(UINT nIDCursor) const;

    // Settings: with a registry key, under
    // HKEY_CURRENT_USER\Software\<key>\<application>\<section>; without,
    // in the profile (.ini) file named by m_pszProfileName.
    void SetRegistryKey(LPCSTR lpszRegistryKey);
    void SetRegistryKey(UINT nIDRegistryKey);
    UINT GetProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nDefault);
    BOOL WriteProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nValue);
    CString GetProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszDefault = nullptr);
    BOOL WriteProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszValue);
    // The caller closes the key.
    HKEY GetAppRegistryKey();
    HKEY GetSectionKey(LPCSTR lpszSection);

    // Kept for programs written for older systems: controls are 3-D anyway.
    BOOL Enable3dControls() { return TRUE; }
    BOOL Enable3dControlsStatic() { return TRUE; }

    // Documents. The application owns the templates it is given.
    void AddDocTemplate(CDocTemplate* pTemplate);
    POSITION GetFirstDocTemplatePosition() const { return m_templateList.GetHeadPosition(); }
    CDocTemplate* GetNextDocTemplate(POSITION& rPosition) const;
    // Opens the file through the first template; null when it failed.
    virtual CDocument* OpenDocumentFile(LPCSTR lpszFileName);
    // FALSE when the user kept a changed document open.
    virtual BOOL SaveAllModified();
    void CloseAllDocuments(BOOL bEndSession);

    // The command line as the system splits it, one argument at a time.
    void ParseCommandLine(CCommandLineInfo& rCmdInfo);
    // Does what the command line asked (a new document, a file opened);
    // FALSE when the program should not go on.
    BOOL ProcessShellCommand(CCommandLineInfo& rCmdInfo);

    // The recent-file list (at most nMaxMRU entries) from the settings;
    // written back when the application ends.
    void LoadStdProfileSettings(UINT nMaxMRU = 4);
    virtual void AddToRecentFileList(LPCSTR lpszPathName);
    int GetRecentFileCount() const { return static_cast<int>(m_recentFiles.GetSize()); }
    CString GetRecentFile(int nIndex) const { return m_recentFiles.GetAt(nIndex); }

    // The print dialog on the program's printer (the one chosen in print
    // setup, else the system's default); the printer chosen there stays
    // the program's.
    virtual INT_PTR DoPrintDialog(CPrintDialog* pPD);
    // The program's printer in pPrintDlg's hDevMode and hDevNames (still the
    // program's: not to be freed); FALSE when there is no printer at all.
    BOOL GetPrinterDeviceDefaults(PRINTDLGA* pPrintDlg);

    // The command line being carried out by ProcessShellCommand, else null
    // (a print from the command line prints without asking).
    CCommandLineInfo* m_pCmdInfo = nullptr;

protected:
    DECLARE_MESSAGE_MAP()
    afx_msg void OnAppExit();
    // The standard handlers of the file commands: a program maps them.
    afx_msg void OnFileNew();
    afx_msg void OnFileOpen();
    afx_msg void OnFilePrintSetup();

    void SaveStdProfileSettings();

    CPtrList m_templateList;
    CStringArray m_recentFiles;
    UINT m_nMaxMRU = 0;  // 0: no list kept
    HGLOBAL m_hDevMode = nullptr;   // the printer chosen in print setup
    HGLOBAL m_hDevNames = nullptr;

private:
    CString m_appName;
    CString m_registryKey;
    CString m_profileName;
};

CWinApp* AfxGetApp();
// The calling thread's main window, else the application's.
CWnd* AfxGetMainWnd();
LPCSTR AfxGetAppName();

// Runs the application object: what WinMain does.
int AfxWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow);

// A message box owned by the active window, with the application's name as
// its caption and an icon chosen by the buttons when none is given.
int AfxMessageBox(LPCSTR lpszText, UINT nType = MB_OK, UINT nIDHelp = 0);
// The same with a text from the string table of the resource handle.
int AfxMessageBox(UINT nIDPrompt, UINT nType = MB_OK, UINT nIDHelp = static_cast<UINT>(-1));
