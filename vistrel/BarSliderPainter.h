// CBarSliderPainter: paints the groove and thumb of a pan-tilt-zoom side
// bar in slider colours. Its window is never created; the bar uses the
// object only as a painter. The shades come from the skinned slider's
// colour helpers.
#pragma once

#include "framework/Framework.h"

class CBarSliderPainter : public CSliderCtrl {
public:
    CBarSliderPainter();
    ~CBarSliderPainter() override;

    void SetFaceColor(COLORREF color);
    void SetChannelColor(COLORREF color);

    COLORREF GetFaceColor() const { return m_crFace; }
    COLORREF GetChannelColor() const { return m_crChannel; }
    COLORREF GetLight1() const { return m_crLight1; }
    COLORREF GetLight2() const { return m_crLight2; }
    COLORREF GetDark1() const { return m_crDark1; }
    COLORREF GetDark2() const { return m_crDark2; }
    COLORREF GetMiddle() const { return m_crMiddle; }

    // The groove in the rectangle, with "+" at its top and "-" at its bottom.
    void DrawChannel(HDC dc, const RECT& rect);
    // The thumb in the rectangle with its caption.
    void DrawThumb(HDC dc, const RECT& rect, const char* caption);

private:
    void UpdateShades();
    void ReleasePens();

    COLORREF m_crFace;
    COLORREF m_crChannel;
    COLORREF m_crLight1 = 0, m_crLight2 = 0, m_crDark1 = 0, m_crDark2 = 0;
    COLORREF m_crMiddle = 0;
    HPEN m_hLight1 = nullptr, m_hLight2 = nullptr, m_hDark1 = nullptr, m_hDark2 = nullptr, m_hMiddle = nullptr;
};
