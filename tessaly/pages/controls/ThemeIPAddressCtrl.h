// CThemeIPAddressCtrl: the four-field address control on the light theme
// background: it paints its own background and the three dots, and its
// field edits draw on the same colour. Input and notices stay the
// system control's.
#pragma once

#include "framework/Framework.h"

class CThemeIPAddressCtrl : public CIPAddressCtrl {
    DECLARE_DYNAMIC(CThemeIPAddressCtrl)
public:
    static constexpr COLORREF kLightColor = RGB(205, 216, 244);
    static constexpr COLORREF kDarkColor = RGB(15, 56, 164);

    CThemeIPAddressCtrl();
    ~CThemeIPAddressCtrl() override;

protected:
    afx_msg void OnPaint();
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    DECLARE_MESSAGE_MAP()

    CBrush m_lightBrush;
    CBrush m_darkBrush;
};
