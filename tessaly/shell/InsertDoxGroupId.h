// shell::CInsertDoxGroupId: a group name under a registration server of the
// device list; OK is enabled while a name is entered. The site explorer has
// a dialog of this name on its own template.
#pragma once

#include "framework/Framework.h"

namespace shell {

class CInsertDoxGroupId : public CDialog {
public:
    explicit CInsertDoxGroupId(CWnd* pParent = nullptr);
    ~CInsertDoxGroupId() override;

    CString m_strGroupId;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    DECLARE_MESSAGE_MAP()
    afx_msg void OnChangeGroupId();
};

}  // namespace shell
