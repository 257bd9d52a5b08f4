// CThemeDateTimeCtrl: a date or time picker on the light theme background.
#pragma once

#include "framework/Framework.h"

class CThemeDateTimeCtrl : public CDateTimeCtrl {
    DECLARE_DYNAMIC(CThemeDateTimeCtrl)
public:
    static constexpr COLORREF kLightColor = RGB(205, 216, 244);
    static constexpr COLORREF kButtonColor = RGB(70, 114, 203);

    CThemeDateTimeCtrl();
    ~CThemeDateTimeCtrl() override;

protected:
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    DECLARE_MESSAGE_MAP()

    CBrush m_buttonBrush;
};
