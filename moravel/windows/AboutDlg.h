// The viewer programs' About box (dialog 100): the program's title, its
// version and a line on what the program does. Each program names itself
// and the item that carries the version line in its own template.
#pragma once

#include "framework/Framework.h"

class CAboutDlg : public CDialog {
public:
    enum { IDD = 100 };
    static constexpr const char* kVersion = "1.0.0.1";

    explicit CAboutDlg(CWnd* parent = nullptr, const char* program = "Moravel", UINT versionItem = 1093)
        : CDialog(IDD, parent), m_program(program), m_versionItem(versionItem)
    {
    }

protected:
    BOOL OnInitDialog() override;

    const char* m_program;
    UINT m_versionItem;
};
