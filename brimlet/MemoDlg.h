// The memo typed for a saved or printed still picture: a few short lines
// for a printout, one line of at most 50 characters for a saved picture.
#pragma once

#include "framework/Framework.h"

#include "brimlet/MemoRule.h"

class CMemoDlg : public CDialog {
public:
    static constexpr int kMaxMemo = 335;

    CMemoDlg();

    bool m_bSaveMode = false;  // set before the dialog opens
    CString m_strMemo;         // the edit's text after OK

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    afx_msg void OnChangeMemo();

    CEdit m_edit;
    CMemoRule m_rule;
    bool m_bRestoring = false;

    DECLARE_MESSAGE_MAP()
};
