// The playback program's About box: its title, version and a line on what
// the program does.
#pragma once

#include "framework/Framework.h"

class CAboutDlg : public CDialog {
public:
    enum { IDD = 100 };
    static constexpr const char* kVersion = "1.0.0.1";

    explicit CAboutDlg(CWnd* parent = nullptr) : CDialog(IDD, parent) {}

protected:
    BOOL OnInitDialog() override;
};
