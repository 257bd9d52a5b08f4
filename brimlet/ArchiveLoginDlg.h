// The password of a protected archive, asked before the login.
#pragma once

#include "framework/Framework.h"

class CArchiveLoginDlg : public CDialog {
public:
    CArchiveLoginDlg();
    CString m_strPassword;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
};
