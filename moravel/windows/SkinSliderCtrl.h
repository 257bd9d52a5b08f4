// CSkinSliderCtrl: the platform's track bar with its thumb and channel
// painted in the program's colours through custom draw: a face colour with
// two lighter and two darker shades for the thumb, a channel colour, a
// selection colour, fixed edge colours and grip lines. A click on the
// channel band moves the thumb straight to the clicked place.
#pragma once

#include "framework/Framework.h"

class CSkinSliderCtrl : public CSliderCtrl {
public:
    static constexpr COLORREF kDefaultFace = RGB(0xEA, 0xED, 0xE2);
    static constexpr COLORREF kDefaultChannel = RGB(0x12, 0x3E, 0xAB);
    static constexpr COLORREF kDefaultSelection = RGB(0x12, 0x3E, 0xAB);
    static constexpr COLORREF kEdgeColor = RGB(0x12, 0x3E, 0xAB);
    static constexpr COLORREF kBottomEdgeColor = RGB(0xA2, 0xB0, 0xFB);

    CSkinSliderCtrl();
    ~CSkinSliderCtrl() override;

    // Waits for the next paint.
    void SetChannelColor(COLORREF color);
    // Repaints at once.
    void SetFaceColor(COLORREF color);
    // Repaints at once, then disables and enables the control again.
    void SetSelectionColor(COLORREF color);

    COLORREF GetFaceColor() const { return faceColor; }
    COLORREF GetLight1() const { return light1; }
    COLORREF GetLight2() const { return light2; }
    COLORREF GetDark1() const { return dark1; }
    COLORREF GetDark2() const { return dark2; }
    // The channel as last painted (left + 2, right - 3 of its item).
    const CRect& GetPaintedChannel() const { return channelRect; }
    // The position a press at x stands for on the painted channel.
    int PositionFromX(int x) const;

protected:
    void UpdateShades();
    void DrawThumb(CDC* pDC, CRect rc, BOOL pressed);
    void DrawGrip(CDC* pDC, const CRect& rc);
    void DrawChannel(CDC* pDC, CRect rc);

    afx_msg void OnCustomDraw(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    DECLARE_MESSAGE_MAP()

    CPen facePen;
    CPen light1Pen, light2Pen;
    CPen dark1Pen, dark2Pen;
    CPen edgePen, topEdgePen, bottomEdgePen;
    COLORREF selectionColor = kDefaultSelection;
    COLORREF channelColor = kDefaultChannel;
    COLORREF faceColor = kDefaultFace;
    COLORREF light1 = 0, light2 = 0, dark1 = 0, dark2 = 0;
    COLORREF edgeColor = kEdgeColor;
    COLORREF topEdgeColor = kEdgeColor;
    COLORREF bottomEdgeColor = kBottomEdgeColor;
    CRect channelRect;
};
