// CNewGroupDlg: asks for the name of a new folder; the caller sets the
// window title through m_strCaption before DoModal.
#pragma once

#include "framework/Framework.h"
#include "orbisk/dialogs/OrbiskDialog.h"

class CNewGroupDlg : public COrbiskDialog {
public:
    explicit CNewGroupDlg(CWnd* pParent = nullptr);
    ~CNewGroupDlg() override;

    CString m_strCaption;
    CString m_strName;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    afx_msg void OnChangeEditName();

    DECLARE_MESSAGE_MAP()
};
