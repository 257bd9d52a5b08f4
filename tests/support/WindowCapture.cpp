/*
 * Copies pixels from a window or the screen into memory for colour checks and BMP output, and
 * pumps messages until a condition holds. Both capture functions work out a size and leave the
 * transfer to CopyFrom, which fills the pixel array that the reading and saving functions share. A
 * capture therefore has to succeed before colours or files mean anything. The two pumps differ in
 * who filters a message first and in how often they test the condition.
 */
#include "framework/Framework.h"

#include "support/WindowCapture.h"

#include <cstdio>
#include <cstdlib>

BOOL CWindowCapture::Capture(HWND hWnd)
{
    RECT client = {};
    if (!::GetClientRect(hWnd, &client) || client.right <= 0 || client.bottom <= 0)
        return FALSE;
    HDC windowDC = ::GetDC(hWnd);
    const BOOL copied = CopyFrom(windowDC, 0, 0, client.right, client.bottom);
    ::ReleaseDC(hWnd, windowDC);
    return copied;
}

BOOL CWindowCapture::CaptureScreen(const RECT& screenRect)
{
    const int width = screenRect.right - screenRect.left, height = screenRect.bottom - screenRect.top;
    if (width <= 0 || height <= 0)
        return FALSE;
    HDC screenDC = ::GetDC(nullptr);
    const BOOL copied = CopyFrom(screenDC, screenRect.left, screenRect.top, width, height);
    ::ReleaseDC(nullptr, screenDC);
    return copied;
}

BOOL CWindowCapture::CopyFrom(HDC source, int x, int y, int width, int height)
{
    m_width = width;
    m_height = height;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = m_width;
    info.bmiHeader.biHeight = -m_height;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = ::CreateDIBSection(source, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC memoryDC = ::CreateCompatibleDC(source);
    HGDIOBJ old = ::SelectObject(memoryDC, bitmap);
    // GDI may batch the blit, so the flush after it has to come before the bitmap's memory is read
    // directly.
    BOOL copied = ::BitBlt(memoryDC, 0, 0, m_width, m_height, source, x, y, SRCCOPY);
    ::GdiFlush();
    if (copied) {
        // Rows of 32-bit pixels need no padding, so the picture is one unbroken run of width times
        // height values.
        const DWORD* pixels = static_cast<const DWORD*>(bits);
        m_pixels.assign(pixels, pixels + static_cast<size_t>(m_width) * static_cast<size_t>(m_height));
    }
    ::SelectObject(memoryDC, old);
    ::DeleteDC(memoryDC);
    ::DeleteObject(bitmap);
    return copied;
}

COLORREF CWindowCapture::Pixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height || m_pixels.empty())
        return RGB(0, 0, 0);
    // Rows lie top-down: in a picture 100 wide, x 5 and y 2 give index 205.
    DWORD value = m_pixels[static_cast<size_t>(y) * static_cast<size_t>(m_width) + static_cast<size_t>(x)];
    // The bitmap keeps red in the high byte and COLORREF keeps it in the low one, so 0x000F38A4
    // becomes RGB(15, 56, 164).
    return RGB((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
}

int CWindowCapture::CountColor(const RECT& rect, COLORREF color, int tolerance) const
{
    int count = 0;
    // Clipping happens in the loop bounds: a rectangle from -5 to 3 visits columns 0, 1 and 2.
    for (int y = rect.top < 0 ? 0 : rect.top; y < rect.bottom && y < m_height; ++y) {
        for (int x = rect.left < 0 ? 0 : rect.left; x < rect.right && x < m_width; ++x) {
            COLORREF pixel = Pixel(x, y);
            if (abs(GetRValue(pixel) - GetRValue(color)) <= tolerance &&
                abs(GetGValue(pixel) - GetGValue(color)) <= tolerance &&
                abs(GetBValue(pixel) - GetBValue(color)) <= tolerance)
                ++count;
        }
    }
    return count;
}

BOOL CWindowCapture::AllColor(const RECT& rect, COLORREF color, int tolerance) const
{
    RECT clipped = {rect.left < 0 ? 0 : rect.left, rect.top < 0 ? 0 : rect.top,
                    rect.right > m_width ? m_width : rect.right, rect.bottom > m_height ? m_height : rect.bottom};
    // A rectangle wholly outside gives no match: if both extents are negative their product is
    // positive, but CountColor visits nothing and returns 0.
    int area = (clipped.right - clipped.left) * (clipped.bottom - clipped.top);
    return area > 0 && CountColor(clipped, color, tolerance) == area;
}

BOOL CWindowCapture::SaveBmp(const char* path) const
{
    if (m_pixels.empty())
        return FALSE;
    BITMAPFILEHEADER file = {};
    BITMAPINFOHEADER header = {};
    DWORD imageSize = static_cast<DWORD>(m_pixels.size() * sizeof(DWORD));
    file.bfType = 0x4D42;  // "BM"
    file.bfOffBits = sizeof(file) + sizeof(header);
    file.bfSize = file.bfOffBits + imageSize;
    header.biSize = sizeof(header);
    header.biWidth = m_width;
    header.biHeight = m_height;  // bottom-up
    header.biPlanes = 1;
    header.biBitCount = 32;
    header.biCompression = BI_RGB;
    header.biSizeImage = imageSize;
    FILE* out = fopen(path, "wb");
    if (!out)
        return FALSE;
    bool ok = fwrite(&file, sizeof(file), 1, out) == 1 && fwrite(&header, sizeof(header), 1, out) == 1;
    // A positive biHeight means the last row comes first in the file, so the top-down rows are
    // written in reverse.
    for (int y = m_height - 1; ok && y >= 0; --y)
        ok = fwrite(&m_pixels[static_cast<size_t>(y) * static_cast<size_t>(m_width)], sizeof(DWORD),
                    static_cast<size_t>(m_width), out) == static_cast<size_t>(m_width);
    // fclose stands first so that the file is closed even after a failed write.
    return fclose(out) == 0 && ok;
}

std::string CWindowCapture::SaveForFailure(const char* name) const
{
    std::string path = std::string(name) + ".bmp";
    if (!SaveBmp(path.c_str()))
        return "(capture not saved)";
    return path;
}

bool PumpUntil(const std::function<bool()>& condition, DWORD maxMilliseconds, CWinThread* thread)
{
    DWORD start = ::GetTickCount();
    for (;;) {
        MSG msg;
        while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (!thread || !thread->PreTranslateMessage(&msg)) {
                ::TranslateMessage(&msg);
                ::DispatchMessageA(&msg);
            }
            // Testing after each message stops the pump at once and leaves later messages queued.
            if (condition())
                return true;
        }
        if (condition())
            return true;
        // The unsigned difference stays right when the tick count wraps. Time is checked only once
        // the queue is empty, and the short wait below lets conditions that no message announces
        // be tested again.
        if (::GetTickCount() - start > maxMilliseconds)
            return false;
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
}

bool PumpThroughFilters(const std::function<bool()>& condition, DWORD maxMilliseconds)
{
    DWORD start = ::GetTickCount();
    for (;;) {
        MSG msg;
        while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (!CWinThread::WalkPreTranslateTree(nullptr, &msg)) {
                ::TranslateMessage(&msg);
                ::DispatchMessageA(&msg);
            }
        }
        // Here the condition is tested only after the whole queue has been drained.
        if (condition())
            return true;
        if (::GetTickCount() - start > maxMilliseconds)
            return false;
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}
