// CInsertDoxGroupId: asks for a group ID under a registration server.
#pragma once

#include "framework/Framework.h"

class CInsertDoxGroupId : public CDialog {
public:
    explicit CInsertDoxGroupId(CWnd* pParent = nullptr);
    ~CInsertDoxGroupId() override;

    INT_PTR DoModal() override;
    BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr) override;

    CString m_strGroupId;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    afx_msg void OnChangeEditGroupId();

    DECLARE_MESSAGE_MAP()
};
