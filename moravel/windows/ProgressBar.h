// CProgressBar: a progress control that paints itself: the filled part in
// the bar colour, the rest in the background colour, and a centred text
// (the percentage unless a fixed text is set) drawn in the opposite colour
// on each part, so that it stays readable where the bar passes under it.
// Used by subclassing a dialog's progress control.
#pragma once

#include "framework/Framework.h"

class CProgressBar : public CProgressCtrl {
public:
    CProgressBar();

    // Stores the range; the next SetPos or paint shows it.
    void SetRange(int lower, int upper);
    // Returns the previous position (-1 without a window); redraws at once
    // when the filled width changes.
    int SetPos(int position);
    int GetPos() const { return m_nPos; }
    void GetRange(int& lower, int& upper) const { lower = m_nLower; upper = m_nUpper; }
    void SetBarColor(COLORREF color) { m_crBar = color; }
    void SetBkColor(COLORREF color) { m_crBackground = color; }
    // Text colour over the unfilled part.
    void SetTextColor(COLORREF color) { m_crTextOnBackground = color; }
    // Text colour over the filled part.
    void SetTextBarColor(COLORREF color) { m_crTextOnBar = color; }
    void SetShowText(BOOL show);

    // The text a paint would show: the fixed text, else "%d%%".
    CString GetDisplayText() const;

protected:
    afx_msg LRESULT OnSetText(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnGetText(WPARAM wParam, LPARAM lParam);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()

    int m_nPos = 0;
    int m_nUpper = 100;
    int m_nLower = 0;
    CString m_strText;
    BOOL m_bShowText = TRUE;
    int m_nBarWidth = -1;
    COLORREF m_crBar;
    COLORREF m_crBackground;
    COLORREF m_crTextOnBackground;
    COLORREF m_crTextOnBar;
};
