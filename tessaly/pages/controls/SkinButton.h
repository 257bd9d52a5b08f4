// CSkinButton: the flat blue push button of the configuration program's
// login panel, device lists and settings pages. The window is an ordinary
// owner-drawn push button (BS_OWNERDRAW), made by Create or subclassed
// from a template; it paints itself and sends BN_CLICKED like any button.
// A second click soon after the first is a click too: an owner-drawn
// button would otherwise take it as a double click, send BN_DOUBLECLICKED
// and never press, and the operator's click would do nothing.
#pragma once

#include "framework/Framework.h"

class CSkinButton : public CButton {
    DECLARE_DYNAMIC(CSkinButton)
public:
    static constexpr COLORREF kFaceColor = RGB(70, 114, 203);
    static constexpr COLORREF kHighlightColor = RGB(112, 144, 245);
    static constexpr COLORREF kOuterLightColor = RGB(254, 255, 255);
    static constexpr COLORREF kInnerLightColor = RGB(191, 207, 241);
    static constexpr COLORREF kDarkColor = RGB(33, 58, 114);  // outer and inner dark edges
    static constexpr COLORREF kDisabledShadowColor = RGB(50, 50, 50);
    static constexpr int kDefaultFontHeight = 8;
    static constexpr int kMaxCaption = 511;

    CSkinButton();
    ~CSkinButton() override;

    // The caption's font height; repaints (with erasing) when the window
    // exists.
    void SetFontHeight(int height);
    int GetFontHeight() const { return m_nFontHeight; }

    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;

    COLORREF m_crText = RGB(0, 0, 0);
    COLORREF m_crFace = kFaceColor;
    COLORREF m_crHighlight = kHighlightColor;
    COLORREF m_crOuterLight = kOuterLightColor;
    COLORREF m_crInnerLight = kInnerLightColor;
    COLORREF m_crOuterDark = kDarkColor;
    COLORREF m_crInnerDark = kDarkColor;

protected:
    afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    // The raised frame: two nested one-pixel frames, light top-left.
    void DrawRaisedFrame(CDC* pDC, CRect rect);
    void DrawCaption(CDC* pDC, const CRect& rect, const char* text, int weight, COLORREF colour);

    int m_nFontHeight = kDefaultFontHeight;
};
