/*
 * Paints a groove and a thumb into a device context supplied by the caller, from one face colour,
 * one channel colour and five derived shades. The constructor and both colour setters go through
 * UpdateShades, which recomputes the shades and replaces the five cached pens, so the drawing
 * methods find the pens ready. Fill brushes, outline pens and fonts live for one draw call only.
 * Each draw puts back the objects it found in the device context before it deletes its own.
 */
#include "framework/Framework.h"

#include "vistrel/BarSliderPainter.h"

#include "moravel/windows/SkinMetrics.h"

#include <cstring>

namespace {

constexpr COLORREF kGrooveOutline = RGB(40, 40, 40);
constexpr COLORREF kThumbOutline = RGB(20, 10, 90);

// Averages each channel by itself, so no carry runs from one colour into the next. Halves round
// down: 40 and 41 give 40.
COLORREF Between(COLORREF a, COLORREF b)
{
    return RGB((GetRValue(a) + GetRValue(b)) / 2, (GetGValue(a) + GetGValue(b)) / 2,
               (GetBValue(a) + GetBValue(b)) / 2);
}

// The negative height asks for 11 units of character height, not cell height. The caller owns the
// font and deletes it once it is out of the device context.
HFONT BarFont(int weight)
{
    return ::CreateFontA(-11, 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                         CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "MS Shell Dlg");
}

}  // namespace

CBarSliderPainter::CBarSliderPainter()
    : m_crFace(::GetSysColor(COLOR_BTNFACE)), m_crChannel(RGB(255, 255, 255))
{
    UpdateShades();
}

CBarSliderPainter::~CBarSliderPainter()
{
    ReleasePens();
}

// Nulling each handle after deletion lets this run again, as it does on every shade update and in
// the destructor.
void CBarSliderPainter::ReleasePens()
{
    for (HPEN* pen : {&m_hLight1, &m_hLight2, &m_hDark1, &m_hDark2, &m_hMiddle}) {
        if (*pen)
            ::DeleteObject(*pen);
        *pen = nullptr;
    }
}

// The order matters: the second light and dark shades are derived from the first ones, and the old
// pens must be released before their handles are overwritten, or they would leak.
void CBarSliderPainter::UpdateShades()
{
    m_crLight1 = SliderMetrics::Lighten(m_crFace);
    m_crLight2 = SliderMetrics::Lighten(m_crLight1);
    m_crDark1 = SliderMetrics::Darken(m_crFace);
    m_crDark2 = SliderMetrics::Darken(m_crDark1);
    m_crMiddle = Between(m_crFace, ::GetSysColor(COLOR_BTNSHADOW));
    ReleasePens();
    m_hLight1 = ::CreatePen(PS_SOLID, 1, m_crLight1);
    m_hLight2 = ::CreatePen(PS_SOLID, 1, m_crLight2);
    m_hDark1 = ::CreatePen(PS_SOLID, 1, m_crDark1);
    m_hDark2 = ::CreatePen(PS_SOLID, 1, m_crDark2);
    m_hMiddle = ::CreatePen(PS_SOLID, 1, m_crMiddle);
}

void CBarSliderPainter::SetFaceColor(COLORREF color)
{
    m_crFace = color;
    UpdateShades();
}

void CBarSliderPainter::SetChannelColor(COLORREF color)
{
    m_crChannel = color;
    UpdateShades();
}

void CBarSliderPainter::DrawChannel(HDC dc, const RECT& rect)
{
    const RECT r = {rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1};
    HBRUSH fill = ::CreateSolidBrush(m_crChannel);
    HPEN outline = ::CreatePen(PS_SOLID, 1, kGrooveOutline);
    HGDIOBJ oldBrush = ::SelectObject(dc, fill);
    // Keeps the caller's pen. The later switch to the middle pen ignores its return value because
    // the outline pen is already held here.
    HGDIOBJ oldPen = ::SelectObject(dc, outline);
    ::RoundRect(dc, r.left, r.top, r.right, r.bottom, 2, 2);
    ::SelectObject(dc, m_hMiddle);
    ::MoveToEx(dc, r.left + 1, r.bottom - 2, nullptr);
    ::LineTo(dc, r.right - 1, r.bottom - 2);
    const int middle = (r.top + r.bottom) / 2;
    ::MoveToEx(dc, r.left + 1, middle, nullptr);
    ::LineTo(dc, r.right - 1, middle);
    HFONT font = BarFont(FW_BOLD);
    HGDIOBJ oldFont = ::SelectObject(dc, font);
    // The signs use fixed x positions, so the groove is expected near the left edge of the device
    // context.
    const int oldMode = ::SetBkMode(dc, TRANSPARENT);
    ::TextOutA(dc, 6, 1, "+", 1);
    ::TextOutA(dc, 7, r.bottom - 15, "-", 1);
    ::SetBkMode(dc, oldMode);
    ::SelectObject(dc, oldFont);
    ::DeleteObject(font);
    ::SelectObject(dc, oldPen);
    ::SelectObject(dc, oldBrush);
    ::DeleteObject(outline);
    ::DeleteObject(fill);
}

// Light lines on the left and top and dark lines on the right and bottom make the thumb look
// raised. LineTo leaves out its end point, so the corner pixels are set last.
void CBarSliderPainter::DrawThumb(HDC dc, const RECT& rect, const char* caption)
{
    HBRUSH face = ::CreateSolidBrush(m_crFace);
    HPEN outline = ::CreatePen(PS_SOLID, 1, kThumbOutline);
    HGDIOBJ oldBrush = ::SelectObject(dc, face);
    HGDIOBJ oldPen = ::SelectObject(dc, outline);
    ::RoundRect(dc, rect.left, rect.top, rect.right, rect.bottom, 2, 2);
    // A 3-D frame one pixel inside, and its corner pixels.
    const int l = rect.left + 1, t = rect.top + 1, r = rect.right - 2, b = rect.bottom - 2;
    ::SelectObject(dc, m_hLight1);
    ::MoveToEx(dc, l, b, nullptr);
    ::LineTo(dc, l, t);
    ::LineTo(dc, r, t);
    ::SelectObject(dc, m_hDark1);
    ::MoveToEx(dc, r, t + 1, nullptr);
    ::LineTo(dc, r, b);
    ::LineTo(dc, l, b);
    ::SetPixelV(dc, l, t, m_crLight2);
    ::SetPixelV(dc, r, t, m_crFace);
    ::SetPixelV(dc, l, b, m_crFace);
    ::SetPixelV(dc, r, b, m_crDark2);
    HFONT font = BarFont(FW_NORMAL);
    HGDIOBJ oldFont = ::SelectObject(dc, font);
    const int oldMode = ::SetBkMode(dc, TRANSPARENT);
    // A null caption leaves the thumb blank, as strlen may not be given null.
    if (caption)
        ::TextOutA(dc, 6, rect.top + 2, caption, static_cast<int>(std::strlen(caption)));
    ::SetBkMode(dc, oldMode);
    ::SelectObject(dc, oldFont);
    ::DeleteObject(font);
    ::SelectObject(dc, oldPen);
    ::SelectObject(dc, oldBrush);
    ::DeleteObject(outline);
    ::DeleteObject(face);
}
