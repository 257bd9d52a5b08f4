// The memo typed for a saved or printed still picture: up to five short
// lines for a printout, one line of at most 50 characters for a saved
// picture. The playback program shows it from its own template; the
// archive player gives its template, edit and texts.
#pragma once

#include "framework/Framework.h"

#include "moravel/media/MemoRule.h"

class CMemoDlg : public CDialog {
public:
    enum { IDD = 146 };
    static constexpr UINT kEditId = 1054;
    static constexpr UINT kSaveTitleId = 61115;   // "Save Image"
    static constexpr UINT kPrintTitleId = 61116;  // "Print Image"
    static constexpr int kMaxMemo = 335;

    explicit CMemoDlg(UINT templateId = IDD, UINT editId = kEditId);

    bool m_bSaveMode = false;  // set before the dialog opens
    CString m_strMemo;         // the edit's text after OK

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    // The dialog's texts; by default the title from the string table.
    virtual void SetTexts();
    afx_msg void OnChangeMemo(UINT id);

    UINT m_nEditId;
    CEdit m_edit;
    CMemoRule m_rule;
    bool m_bRestoring = false;

    DECLARE_MESSAGE_MAP()
};
