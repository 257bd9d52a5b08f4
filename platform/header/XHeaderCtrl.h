// CXHeaderCtrl: a list's column header painted flat: one face colour, the
// item texts, a thin line between items and a darker one below, and no
// raised or sunken edge. It only paints; the system header underneath keeps
// its hit testing, divider dragging and the notices it sends to the list.
//
// A list attaches it to its header once its window exists:
//     m_header.SubclassWindow(GetHeaderCtrl()->GetSafeHwnd());
#pragma once

#include "framework/Framework.h"

class CXHeaderCtrl : public CHeaderCtrl {
    DECLARE_DYNAMIC(CXHeaderCtrl)
public:
    // The configuration program's skin: caption face, its light and dark
    // edges, and the black captions of its buttons.
    static constexpr COLORREF kFaceColor = RGB(70, 114, 203);
    static constexpr COLORREF kTextColor = RGB(0, 0, 0);
    static constexpr COLORREF kDividerColor = RGB(191, 207, 241);
    static constexpr COLORREF kBottomLineColor = RGB(33, 58, 114);
    // Room between an item's edges and its text.
    static constexpr int kTextMargin = 6;
    // Longest item text painted; a longer one is cut.
    static constexpr int kMaxItemText = 511;

    CXHeaderCtrl();
    ~CXHeaderCtrl() override;

    // Repaints when the window exists.
    void SetColors(COLORREF face, COLORREF text, COLORREF divider, COLORREF bottomLine);
    COLORREF GetFaceColor() const { return m_faceColor; }
    COLORREF GetTextColor() const { return m_textColor; }
    COLORREF GetDividerColor() const { return m_dividerColor; }
    COLORREF GetBottomLineColor() const { return m_bottomLineColor; }

protected:
    // The whole header into pDC: face, items, bottom line.
    void PaintFlat(CDC* pDC);
    // One item, its rectangle in client coordinates.
    virtual void DrawFlatItem(CDC* pDC, int nItem, const CRect& rect);

    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg LRESULT OnPrintClient(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

    COLORREF m_faceColor = kFaceColor;
    COLORREF m_textColor = kTextColor;
    COLORREF m_dividerColor = kDividerColor;
    COLORREF m_bottomLineColor = kBottomLineColor;
};
