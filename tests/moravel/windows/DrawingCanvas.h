// A 32-bit picture in memory with a device context on it: the drawing
// tests draw into it and read the pixels back.
#pragma once

#include "framework/Framework.h"

// The bitmap stays selected in the device context for the canvas's whole life, so whatever a test
// draws lands in the memory behind m_bits.
class CDrawingCanvas {
public:
    CDrawingCanvas(int width, int height, COLORREF background)
        : m_width(width), m_height(height)
    {
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;  // top-down
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        HDC screen = ::GetDC(nullptr);
        m_bitmap = ::CreateDIBSection(screen, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&m_bits), nullptr, 0);
        m_dc.Attach(::CreateCompatibleDC(screen));
        ::ReleaseDC(nullptr, screen);
        m_old = ::SelectObject(m_dc.GetSafeHdc(), m_bitmap);
        m_dc.FillSolidRect(0, 0, width, height, background);
    }
    // The old bitmap goes back first, because a bitmap still selected in a device context can't be
    // deleted.
    ~CDrawingCanvas()
    {
        ::SelectObject(m_dc.GetSafeHdc(), m_old);
        ::DeleteDC(m_dc.Detach());
        ::DeleteObject(m_bitmap);
    }
    CDrawingCanvas(const CDrawingCanvas&) = delete;
    CDrawingCanvas& operator=(const CDrawingCanvas&) = delete;

    CDC* DC() { return &m_dc; }
    // GDI may batch drawing calls, so they are flushed before the memory is read directly. A point
    // outside the picture gives CLR_INVALID.
    COLORREF Pixel(int x, int y) const
    {
        ::GdiFlush();
        if (x < 0 || y < 0 || x >= m_width || y >= m_height)
            return CLR_INVALID;
        // Rows of 32-bit pixels have no padding. A stored pixel is 0x00RRGGBB but a COLORREF is
        // 0x00BBGGRR: 0x00FF8000 comes back as RGB(255, 128, 0).
        DWORD value = m_bits[y * m_width + x];
        return RGB((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
    }

private:
    int m_width;
    int m_height;
    HBITMAP m_bitmap = nullptr;
    HGDIOBJ m_old = nullptr;
    DWORD* m_bits = nullptr;
    CDC m_dc;
};
