// The range tip of the media range panel: a small pop-up beside the cursor
// with the times under the scroll thumb, sized to its text; it hides
// itself once 1.5 s pass without a paint.
#pragma once

#include "framework/Framework.h"

class CTipDlg : public CDialog {
public:
    static constexpr UINT_PTR kHideTimer = 4369;
    static constexpr DWORD kHideAfterMs = 1500;

    CTipDlg();
    ~CTipDlg() override;

    BOOL Create(CWnd* parent);

    CString text;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    void PostNcDestroy() override;
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnTimer(UINT_PTR id);

    DECLARE_MESSAGE_MAP()
};

// The millisecond clock at the tip's last paint.
extern DWORD lastTipPaint;
