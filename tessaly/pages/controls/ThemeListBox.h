// CThemeListBox: a list box on the light theme background.
#pragma once

#include "framework/Framework.h"

class CThemeListBox : public CListBox {
    DECLARE_DYNAMIC(CThemeListBox)
public:
    static constexpr COLORREF kLightColor = RGB(205, 216, 244);

    CThemeListBox();
    ~CThemeListBox() override;

protected:
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    DECLARE_MESSAGE_MAP()
};
