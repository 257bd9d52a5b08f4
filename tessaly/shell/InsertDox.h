// shell::CInsertDox: a registration server's address, identifier and
// password for the device list; OK is enabled while a server is entered.
// The site explorer has a dialog of this name on its own template.
#pragma once

#include "framework/Framework.h"

namespace shell {

class CInsertDox : public CDialog {
public:
    explicit CInsertDox(CWnd* pParent = nullptr);
    ~CInsertDox() override;

    CString m_strId;
    CString m_strPasswd;
    CString m_strServer;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    DECLARE_MESSAGE_MAP()
    afx_msg void OnChangeText();
};

}  // namespace shell
