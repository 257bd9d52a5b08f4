// The memo typed for a saved or printed still picture.
#pragma once

#include "framework/Framework.h"

class CMemoDlg : public CDialog {
public:
    static constexpr int kMaxMemo = 335;

    CMemoDlg();
    bool m_bSaveMode = false;
    CString m_strMemo;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
};
