// The program's About box: its name, icon and version.
#pragma once

#include "framework/Framework.h"

class CAboutDlg : public CDialog {
public:
    explicit CAboutDlg(CWnd* parent = nullptr);
};
