// CSpinCtrl: an up-down control that paints its two arrow buttons itself,
// shows the arrow that cannot move any further as disabled and refuses a
// position change that would not move. The skin tab control subclasses its
// tab control's own scroller into one. With the wrap style the system
// paints it and every change goes through.
#pragma once

#include "framework/Framework.h"

class CSpinCtrl : public CSpinButtonCtrl {
    DECLARE_DYNAMIC(CSpinCtrl)
public:
    // End states: which limit the position stands at.
    enum { kEndNone = 0, kEndUpper = 1, kEndLower = 2, kEndBoth = 3 };
    // Alignment towards the buddy.
    enum { kAlignNone = 0, kAlignRight = 1, kAlignLeft = 2 };

    CSpinCtrl();
    ~CSpinCtrl() override;

    // Reads the styles, the range and the position again.
    virtual void InitState();

    bool IsCustomPaint() const { return m_bCustomPaint; }
    bool IsReversed() const { return m_bReversed; }
    bool IsVertical() const { return m_bVertical; }
    int GetEndState() const { return m_nEndState; }
    int GetAlignment() const { return m_nAlign; }
    int GetCurrentPos() const { return m_nPos; }
    int GetLower() const { return m_nLower; }
    int GetUpper() const { return m_nUpper; }

protected:
    void PreSubclassWindow() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnDestroy();
    afx_msg BOOL OnDeltaPos(NMHDR* pNMHDR, LRESULT* pResult);
    DECLARE_MESSAGE_MAP()

private:
    // The half that increases the position: top or right for a normal
    // range, bottom or left for a reversed one.
    bool IncreasingHalfIsFirst() const;
    void DrawPressed(CDC* pDC, CRect rect, UINT arrow);

    bool m_bCustomPaint = true;
    bool m_bReversed = true;
    bool m_bPressPaint = false;
    bool m_bVertical = true;
    CRect m_rcPressed;
    CRect m_rcClient;
    int m_nPos = 0;
    int m_nLower = 0;
    int m_nUpper = 0;
    int m_nEndState = kEndNone;
    int m_nAlign = kAlignNone;
    HWND m_hBuddy = nullptr;

    CPen m_penDarkShadow;
    CPen m_penShadow;
    CPen m_penHighlight;
    CPen m_penLight;
    CPen m_penFace;
};
