// CSkinTabCtrl: the dark tab control of the settings sheet and of the tab
// strips inside the settings pages. It paints every item itself (dark
// items with light text, the selected one light with black text, icons
// from the control's image list) and keeps the standard notifications:
// the parent still sees TCN_SELCHANGING and TCN_SELCHANGE, and a
// selection made by program (TCM_SETCURSEL) tells the parent as a click
// would. A single-row strip whose items do not fit gets its scroller
// painted by CSpinCtrl.
#pragma once

#include "framework/Framework.h"
#include "tessaly/pages/controls/SpinCtrl.h"

class CSkinTabCtrl : public CTabCtrl {
    DECLARE_DYNAMIC(CSkinTabCtrl)
public:
    static constexpr COLORREF kDarkColor = RGB(15, 56, 164);
    static constexpr COLORREF kLightColor = RGB(205, 216, 244);
    static constexpr COLORREF kItemTextColor = RGB(203, 240, 255);
    static constexpr COLORREF kSelectedTextColor = RGB(0, 0, 0);
    // DrawItemBorder flags.
    enum { kBorderDarkRight = 1, kBorderSelected = 2 };

    CSkinTabCtrl();
    ~CSkinTabCtrl() override;

    // The scroller, when the strip has one (else no window).
    CSpinCtrl& GetScroller() { return m_scroller; }
    const CRect& GetScrollerRect() const { return m_rcScroller; }
    const CRect& GetDisplayRect() const { return m_rcDisplay; }
    int GetSelectedItem() const { return m_nSelected; }

    using CTabCtrl::DrawItem;

protected:
    void PreSubclassWindow() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    // One item, in the item font and the item's colours.
    virtual void DrawItem(CDC* pDC, int nItem, CRect rect, bool selected);
    // The outline of one item (flags: kBorderDarkRight, kBorderSelected).
    virtual void DrawItemBorder(CDC* pDC, CRect rect, UINT flags);

    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnSetFocus(CWnd* pOldWnd);
    afx_msg void OnKillFocus(CWnd* pNewWnd);
    afx_msg BOOL OnSelChanging(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg BOOL OnSelChange(NMHDR* pNMHDR, LRESULT* pResult);
    DECLARE_MESSAGE_MAP()

private:
    void Prepare();
    void ComputeDisplayRect();
    // The leftmost item of the row next to the display area.
    int LeftmostItemOfDisplayRow() const;
    bool HasScroller() const { return !m_rcScroller.IsRectEmpty(); }
    void RestoreVisible();

    int m_nSelected = -1;
    CRect m_rcDisplay;
    CRect m_rcScroller;
    CSpinCtrl m_scroller;
    CPen m_penHighlight;
    CPen m_penDarkShadow;
    CPen m_penShadow;
    CPen m_penDark;
    CFont m_font;
    bool m_bFocus = false;
    bool m_bPreparedOnSelect = false;
    // Set while a selection change hid the strip; the message during which
    // it was hidden restores it when the owner refused the change.
    bool m_bHiddenForChange = false;
    int m_nDepth = 0;
};
