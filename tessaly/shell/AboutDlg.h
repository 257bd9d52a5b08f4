// CAboutDlg: the configuration program's About box.
#pragma once

#include "framework/Framework.h"

class CAboutDlg : public CDialog {
public:
    CAboutDlg();
    ~CAboutDlg() override;

    static CString VersionText();

protected:
    BOOL OnInitDialog() override;
};
