// What the main panel's own panels share: a modeless child dialog on the
// panel colour, which Enter and Esc never close.
#pragma once

#include "framework/Framework.h"

class CLivePanelDlg : public CDialog {
public:
    // The entry whose text is exactly `text` (case counts, unlike the
    // combo box's own search), or CB_ERR.
    static int FindExactEntry(const CComboBox& combo, LPCSTR text);

protected:
    void OnOK() override {}
    void OnCancel() override {}
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT kind);
    DECLARE_MESSAGE_MAP()
};
