// shell::CNewGroupDlg: the name of a new folder of the device list. OK is
// enabled while a name is entered. The site explorer has a dialog of this
// name on its own template; this is the configuration program's.
#pragma once

#include "framework/Framework.h"

namespace shell {

class CNewGroupDlg : public CDialog {
public:
    explicit CNewGroupDlg(CWnd* pParent = nullptr);
    ~CNewGroupDlg() override;

    CString m_strName;

    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    DECLARE_MESSAGE_MAP()
    afx_msg void OnChangeName();
    afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
};

}  // namespace shell
