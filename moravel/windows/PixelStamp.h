// CPixelStamp: a small drawing made only of bitwise raster operations (an
// icon blitted over its mask) recorded once through GDI, then put into
// 32-bit pictures by our own code. Under Wine every bitmap selected into a
// context and every blit of a video window's icon costs more than the
// decoding of the picture it lands on; the stamp gives the same pixels for
// the price of a loop over the icon.
//
// The drawing is recorded over a black and a white picture, and checked
// over a third one: a drawing whose pixels depend on what lies below in
// any other way than bit by bit (smoothed text, a blend) is not taken, and
// the caller draws through GDI as before.
#pragma once

#include "framework/Framework.h"

#include <cstdint>
#include <functional>
#include <vector>

// A device context's pixels, when a 32-bit DIB section is selected into
// it: `top` is the first byte of the top row, rows `stride` bytes apart
// (negative for a bottom-up section).
struct tagDcPixels {
    uint8_t* top = nullptr;
    ptrdiff_t stride = 0;
    int width = 0;
    int height = 0;
};

// A top-down 32-bit DIB section of width x height (null on failure).
HBITMAP CreatePictureSection(HDC hdc, int width, int height, void** bits);

// The 32-bit DIB section under hdc, pending drawing flushed; false when the
// context holds another kind of bitmap (then draw through GDI).
bool GetDcPixels(HDC hdc, tagDcPixels& pixels);

class CPixelStamp {
public:
    // Records draw(hdc), which draws within (0, 0, width, height) of a
    // context whose text and background colours are `text` and `back` (a
    // monochrome source blitted into colour takes them). True when the
    // drawing is bitwise and now recorded; false leaves the stamp empty.
    bool Record(int width, int height, COLORREF text, COLORREF back, const std::function<void(HDC)>& draw);
    bool IsRecorded() const { return !m_onBlack.empty(); }
    // Records the drawing for a context of these colours unless that was
    // done, or refused, already; true when the stamp can be put.
    bool Prepare(int width, int height, COLORREF text, COLORREF back, const std::function<void(HDC)>& draw);
    void Clear();
    // Puts the drawing with its top left corner at (x, y), clipped to the
    // pixels.
    void Stamp(const tagDcPixels& pixels, int x, int y) const;

private:
    std::vector<uint32_t> m_onBlack;
    std::vector<uint32_t> m_onWhite;
    int m_nWidth = 0;
    int m_nHeight = 0;
    COLORREF m_text = 0;
    COLORREF m_back = 0;
    bool m_bRefused = false;  // for m_text and m_back
};
