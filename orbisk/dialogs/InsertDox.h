// CInsertDox: asks for the address of a registration server ("Add NLX").
// OK is enabled exactly while the server text is not empty; the ID and
// password fields are hidden and never enable it.
#pragma once

#include "framework/Framework.h"
#include "orbisk/dialogs/OrbiskDialog.h"

class CInsertDox : public COrbiskDialog {
public:
    explicit CInsertDox(CWnd* pParent = nullptr);
    ~CInsertDox() override;

    CString m_strId;
    CString m_strPasswd;
    CString m_strServer;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    afx_msg void OnChangeEditRegServer();
    afx_msg void OnChangeEditId();
    afx_msg void OnChangeEditPasswd();

    DECLARE_MESSAGE_MAP()

private:
    void ReadFieldsAndEnableOk();
};
