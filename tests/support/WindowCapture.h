// Screen checks for GUI tests: a window's client area captured into a
// 32-bit bitmap, read pixel by pixel, saved as a BMP file (into the test's
// build folder) when a check fails; and a message pump that runs until a
// condition holds, with a generous upper bound, so that no test waits for
// a fixed time alone.
#pragma once

#include "framework/Framework.h"

#include <functional>
#include <string>
#include <vector>

class CWinThread;

class CWindowCapture {
public:
    // Copies what the window shows in its client area. FALSE when the
    // window has no client area or the copy failed.
    BOOL Capture(HWND hWnd);
    // Copies a rectangle of the screen as the display shows it (what has
    // reached the X server, not what a window holds in its own surface).
    BOOL CaptureScreen(const RECT& screenRect);

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    // The pixel as a COLORREF (RGB); black outside the picture.
    COLORREF Pixel(int x, int y) const;
    // How many pixels of the rectangle (clipped to the picture) lie within
    // `tolerance` of the colour on each channel.
    int CountColor(const RECT& rect, COLORREF color, int tolerance = 0) const;
    // TRUE when every pixel of the rectangle has the colour.
    BOOL AllColor(const RECT& rect, COLORREF color, int tolerance = 0) const;
    // Writes a 32-bit bottom-up BMP file.
    BOOL SaveBmp(const char* path) const;
    // Saves the picture as "<name>.bmp" in the working folder (the test's
    // build folder) and returns the file's name, for a failure message.
    std::string SaveForFailure(const char* name) const;

private:
    BOOL CopyFrom(HDC source, int x, int y, int width, int height);

    int m_width = 0;
    int m_height = 0;
    std::vector<DWORD> m_pixels;  // top-down, 0x00RRGGBB
};

// Dispatches this thread's messages until the condition holds or the upper
// bound (in milliseconds) runs out; returns the condition's last value.
// With a framework thread, each message first goes to its
// PreTranslateMessage, as its own loop would do.
bool PumpUntil(const std::function<bool()>& condition, DWORD maxMilliseconds = 10000,
               CWinThread* thread = nullptr);
// The same for a test without a framework thread: each message first goes
// to the PreTranslateMessage of its window and the window's parents, as a
// framework loop would do (so an in-place editor's or a dialog's key
// filter runs).
bool PumpThroughFilters(const std::function<bool()>& condition, DWORD maxMilliseconds = 10000);
