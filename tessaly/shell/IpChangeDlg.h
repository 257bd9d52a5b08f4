// CIpChangeDlg: the borderless note shown while a recorder's address is
// changed; Finish shows the outcome for a second and ends it.
#pragma once

#include "framework/Framework.h"

class CIpChangeDlg : public CDialog {
public:
    static constexpr int kWidth = 530;
    static constexpr int kHeight = 38;
    static constexpr DWORD kFinishShowMs = 1000;

    explicit CIpChangeDlg(CWnd* parent = nullptr);
    ~CIpChangeDlg() override;

    // Makes the window (owned by the main window), centred on the main
    // window at 530 x 38, and shows it.
    BOOL CreateNote();
    void SetText(const CString& text);
    // Shows the text, keeps it on the screen for a second (repainting),
    // then ends the note as OK (hidden); the caller destroys it.
    void Finish(const CString& text);

    CString text;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    DECLARE_MESSAGE_MAP()
};
