// CInsertDoxGroupId: asks for a group ID under a registration server.
#pragma once

#include "framework/Framework.h"
#include "orbisk/dialogs/OrbiskDialog.h"

class CInsertDoxGroupId : public COrbiskDialog {
public:
    explicit CInsertDoxGroupId(CWnd* pParent = nullptr);
    ~CInsertDoxGroupId() override;

    CString m_strGroupId;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    afx_msg void OnChangeEditGroupId();

    DECLARE_MESSAGE_MAP()
};
