// CSkinLabel: a static text control that paints a skin bitmap as its
// background (one for active, one for inactive) and one line of text over
// it, shortened with "..." when the owner asks for that.
#pragma once

#include "framework/Framework.h"

#include <string>

class CSkinLabel : public CStatic {
public:
    // With room for the terminating zero: at most 399 characters are kept.
    static constexpr int kTextSize = 400;
    static constexpr COLORREF kTextColor = RGB(6, 16, 15);
    static constexpr int kInset = 5;

    CSkinLabel();

    void SetBitmaps(int activeBitmap, int inactiveBitmap);
    // Chooses the background and repaints at once with the stored text.
    void SetActive(int active);
    // Repaints at once with the text.
    void SetText(const CString& text);

    // The last text painted (as given, before any shortening).
    const char* GetText() const { return m_szText; }
    // The line as it was last painted: the text, or its shortened form.
    const std::string& GetShownText() const { return m_strShown; }
    // The label's font (Arial, 11 pixels), made into `font`.
    static BOOL MakeLabelFont(CFont& font);
    int IsActive() const { return m_nActive; }

    // Shorten a text that does not fit, ending it in "...".
    bool m_bEllipsis = false;

protected:
    void PaintLabel(CDC* pDC, const char* text);

    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnPaint();
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    DECLARE_MESSAGE_MAP()

    int m_nActiveBitmap = 0;
    int m_nInactiveBitmap = 0;
    char m_szText[kTextSize] = {};
    int m_nActive = 0;
    std::string m_strShown;
};
