// The Instant Recording page of the Options dialog (template 143): the
// drive (the fixed drives with free space, listed once the page shows), the
// folder on it and the file format, each changed at once.
#pragma once

#include "framework/Framework.h"

constexpr UINT IDC_OPT_DRIVES = 1066;
constexpr UINT IDC_OPT_FOLDER = 1067;
constexpr UINT IDC_OPT_FOLDER_HINT = 1068;
constexpr UINT IDC_OPT_DV4 = 1069;
constexpr UINT IDC_OPT_AVI = 1070;

class CRecordOptionsDlg : public CDialog {
public:
    enum { IDD = 143 };
    explicit CRecordOptionsDlg(CWnd* parent = nullptr);

    int m_nDv4 = 0;   // 0 selected, -1 not
    int m_nAvi = -1;
    CString m_strFolder;
    int m_nDrives = -1;  // -1 until the list is filled
    CComboBox m_drives;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnDriveChange();
    afx_msg void OnDv4();
    afx_msg void OnAvi();
    afx_msg void OnFolderChange();
    DECLARE_MESSAGE_MAP()

    HCURSOR m_hOldCursor = nullptr;
    bool m_bSettingFolder = false;
};
