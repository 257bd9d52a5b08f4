// CFileDialog: the common open and save-as dialogs. Filters are written
// "Text (*.txt)|*.txt|All files (*.*)|*.*||".
#pragma once

#include "framework/dialog/Dialog.h"

class CFileDialog : public CDialog {
    DECLARE_DYNAMIC(CFileDialog)
public:
    explicit CFileDialog(BOOL bOpenFileDialog, LPCSTR lpszDefExt = nullptr, LPCSTR lpszFileName = nullptr,
                         DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCSTR lpszFilter = nullptr,
                         CWnd* pParentWnd = nullptr);

    // IDOK or IDCANCEL.
    INT_PTR DoModal() override;

    CString GetPathName() const { return m_szFileName; }
    CString GetFileName() const;
    CString GetFileExt() const;
    CString GetFileTitle() const;
    CString GetFolderPath() const;
    BOOL GetReadOnlyPref() const { return (m_ofn.Flags & OFN_READONLY) != 0; }

    OPENFILENAMEA m_ofn = {};

protected:
    BOOL m_bOpenFileDialog;
    char m_szFileName[MAX_PATH * 4] = {};
    char m_szFileTitle[MAX_PATH] = {};
    CString m_filter;  // with zeros for the separators
    CString m_defExt;
};
