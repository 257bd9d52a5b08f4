// The password of a protected archive, asked before the login to the local
// archive server. The viewer programs each have the form on a template of
// their own, with the password edit 1074 and a hidden "Save Password" box
// 1079 that nothing reads.
#pragma once

#include "framework/Framework.h"

class CArchiveLoginDlg : public CDialog {
public:
    static constexpr UINT kPasswordEdit = 1074;
    static constexpr UINT kSavePasswordBox = 1079;

    // maxChars: the most the password edit takes (the login record holds 16).
    CArchiveLoginDlg(UINT templateId, int maxChars, CWnd* parent = nullptr);
    CString m_strPassword;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;

    int m_nMaxChars;
};
