/*
 * Finds another process's player windows by their handles and judges from the screen which picture
 * is up. The finders go from the frame through its view to the video dialog and the panel.
 * ShownPicture then copies the dialog's pixels off the screen and compares them, point by point,
 * with pictures that DecodedPictures encodes and decodes in this process. No state is kept between
 * calls, so a result holds only for the moment it was taken.
 */
#include "framework/Framework.h"

#include "tests/brimlet/ProgramWindows.h"

#include "brimlet/XvidDecoder.h"
#include "resources/brimlet/BrimletRes.h"
#include "tools/sample_archive/SampleMedia.h"

#include <cstdlib>
#include <cstring>

// Time is counted in sleeps, not by the clock, so a slow condition stretches the wait past the
// bound. A bound of 40 tests twice in the loop and once more after the last sleep; a bound of 0
// still tests once.
bool WaitFor(const std::function<bool()>& done, DWORD bound)
{
    for (DWORD waited = 0; waited < bound; waited += 20) {
        if (done())
            return true;
        Sleep(20);
    }
    return done();
}

std::string WindowText(HWND w)
{
    char text[512] = {};
    GetWindowTextA(w, text, sizeof(text));
    return text;
}

std::string ClassName(HWND w)
{
    char cls[64] = {};
    GetClassNameA(w, cls, sizeof(cls));
    return cls;
}

HWND View(HWND frame)
{
    return frame ? GetDlgItem(frame, 0xE900) : nullptr;
}

// The class #32770 fits any dialog, so a child that holds the play button is passed over here:
// FindPanel takes that one.
HWND FindVideo(HWND frame)
{
    HWND view = View(frame);
    for (HWND c = view ? GetWindow(view, GW_CHILD) : nullptr; c; c = GetWindow(c, GW_HWNDNEXT))
        if (ClassName(c) == "#32770" && !GetDlgItem(c, IDC_PLAY))
            return c;
    return nullptr;
}

HWND FindPanel(HWND frame)
{
    HWND view = View(frame);
    for (HWND c = view ? GetWindow(view, GW_CHILD) : nullptr; c; c = GetWindow(c, GW_HWNDNEXT))
        if (GetDlgItem(c, IDC_PLAY))
            return c;
    return nullptr;
}

bool Enabled(HWND panel, int id)
{
    return IsWindowEnabled(GetDlgItem(panel, id)) != FALSE;
}

std::vector<DWORD> CaptureScreen(HWND w, int& width, int& height)
{
    RECT r;
    GetClientRect(w, &r);
    POINT origin = {0, 0};
    ClientToScreen(w, &origin);
    width = r.right;
    height = r.bottom;
    std::vector<DWORD> pixels(static_cast<size_t>(width > 0 ? width : 0) * (height > 0 ? height : 0));
    if (pixels.empty())
        return pixels;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    // A negative height makes the rows top-down, so row y of the copy is row y of the client area.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, dib);
    BitBlt(memory, 0, 0, width, height, screen, origin.x, origin.y, SRCCOPY);
    // GDI may batch the blit; it has to be finished before the bits are read directly.
    GdiFlush();
    std::memcpy(pixels.data(), bits, pixels.size() * 4);
    SelectObject(memory, old);
    DeleteObject(dib);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return pixels;
}

std::vector<std::vector<uint8_t>> DecodedPictures(int channel, int first, int last, int keyInterval)
{
    std::vector<std::vector<uint8_t>> out;
    // Encoding starts at picture 0 even when `first` is later, so that each picture is predicted
    // from the same ones before it as in the full sequence.
    std::vector<SamplePicture> pictures = EncodeSamplePictures(kWidth, kHeight, last + 1, keyInterval, channel);
    CXvidDecoder decoder;
    if (static_cast<int>(pictures.size()) != last + 1 || !pictures[first].keyFrame || !decoder.Create(kWidth, kHeight))
        return out;
    for (int n = first; n <= last; ++n) {
        std::vector<uint8_t> picture(kWidth * kHeight * 3);
        if (!decoder.Decode(pictures[n].bitstream.data(), static_cast<int>(pictures[n].bitstream.size()),
                            picture.data()))
            return {};
        out.push_back(std::move(picture));
    }
    return out;
}

int MatchingPoints(const std::vector<DWORD>& shown, int width, int height, const std::vector<uint8_t>& reference,
                   int& total)
{
    int matching = 0;
    total = 0;
    // A wrong size leaves `total` at 0, which ShownPicture has to reject, since 0 of 0 would pass
    // as a full match.
    if (width != kWidth || height != kHeight || reference.size() != kWidth * kHeight * 3)
        return 0;
    // Rows 10 to 181 and columns 10 to 332: 10 by 15, or 150 points.
    for (int y = 10; y < 200; y += 19)
        for (int x = 10; x < 340; x += 23) {
            ++total;
            DWORD p = shown[static_cast<size_t>(y) * width + x];
            // The reference is bottom-up BGR: screen row 10 is its row 229, and q[2] is red.
            const uint8_t* q = &reference[(static_cast<size_t>(kHeight - 1 - y) * kWidth + x) * 3];
            int dr = std::abs(static_cast<int>((p >> 16) & 0xFF) - q[2]);
            int dg = std::abs(static_cast<int>((p >> 8) & 0xFF) - q[1]);
            int db = std::abs(static_cast<int>(p & 0xFF) - q[0]);
            matching += dr <= 2 && dg <= 2 && db <= 2 ? 1 : 0;
        }
    return matching;
}

int ShownPicture(HWND video, const std::vector<std::vector<uint8_t>>& references)
{
    int width = 0, height = 0;
    std::vector<DWORD> shown = CaptureScreen(video, width, height);
    for (size_t i = 0; i < references.size(); ++i) {
        int total = 0;
        if (MatchingPoints(shown, width, height, references[i], total) == total && total > 0)
            return static_cast<int>(i);
    }
    return -1;
}

std::string ControlText(HWND parent, int id)
{
    return WindowText(GetDlgItem(parent, id));
}
