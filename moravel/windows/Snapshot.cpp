/*
 * Builds the name for a snapshot and writes a picture with its captions as a 24-bit BMP file.
 * WriteSnapshot draws the picture and texts into a memory bitmap 20 rows taller than the picture,
 * copies the pixels behind hand-written headers and stores everything with one write. The extra
 * rows hold the memo strip.
 */
#include "framework/Framework.h"

#include "moravel/windows/Snapshot.h"

#include "protocol/ByteWriter.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

// The bitmap file header (14 bytes) and information header (40 bytes).
constexpr uint32_t kBitmapHeadersSize = 54;

// Four black copies shifted diagonally form the outline, and the white copy must come last to lie
// on top. The caller sets a transparent background, or each copy would blot out the one before.
// The text colour is left white.
void OutlinedText(HDC dc, const char* text, int x, int y)
{
    int len = static_cast<int>(std::strlen(text));
    SetTextColor(dc, RGB(0, 0, 0));
    TextOutA(dc, x - 1, y - 1, text, len);
    TextOutA(dc, x + 1, y - 1, text, len);
    TextOutA(dc, x - 1, y + 1, text, len);
    TextOutA(dc, x + 1, y + 1, text, len);
    SetTextColor(dc, RGB(255, 255, 255));
    TextOutA(dc, x, y, text, len);
}

}  // namespace

CString SnapshotFileName(int channel, int64_t localSeconds)
{
    time_t v = static_cast<time_t>(localSeconds < 0 ? 0 : localSeconds);
    struct tm t;
    // The seconds are already local time, so they are split as UTC to avoid applying a time zone
    // twice. Channel 3 at 90061 gives CH3_0102_010101; negative times count as 0.
    gmtime_r(&v, &t);
    CString name;
    name.Format("CH%d_%02d%02d_%02d%02d%02d", channel, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    return name;
}

bool WriteSnapshot(const char* path, const tagSnapshot& shot)
{
    if (!path || !shot.picture || shot.width <= 0 || shot.height <= 0)
        return false;
    const int w = shot.width;
    const int h = shot.height;
    const int total = h + 20;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    // A positive height means bottom-up rows, the order a BMP file uses, so the pixels can later
    // be copied unchanged.
    info.bmiHeader.biHeight = total;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ReleaseDC(nullptr, screen);
    if (!bitmap) {
        DeleteDC(dc);
        return false;
    }
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    BITMAPINFO pictureInfo = info;
    // The picture is described by the same header apart from its height, so it must hold bottom-up
    // 24-bit rows padded to 4 bytes.
    pictureInfo.bmiHeader.biHeight = h;
    SetDIBitsToDevice(dc, 0, 0, w, h, 0, 0, 0, h, shot.picture, &pictureInfo, DIB_RGB_COLORS);
    HFONT font = CreateFontA(15, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial");
    HGDIOBJ oldFont = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    char channel[32];
    std::snprintf(channel, sizeof(channel), "Channel %d", shot.channel);
    OutlinedText(dc, shot.title ? shot.title : channel, 6, 6);
    OutlinedText(dc, shot.timeText ? shot.timeText : "", 6, 18);
    if (shot.eventText && *shot.eventText)
        OutlinedText(dc, shot.eventText, 6, h - 19);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(WHITE_BRUSH));
    // Drawn after the captions, so the strip covers any that reach below a very short picture.
    Rectangle(dc, 0, h, w, h + 50);
    if (shot.memo && *shot.memo) {
        // OutlinedText left the colour white, which would not show on the white strip.
        SetTextColor(dc, RGB(0, 0, 0));
        TextOutA(dc, 6, h + 3, shot.memo, static_cast<int>(std::strlen(shot.memo)));
    }
    // GDI may batch drawing calls; they must be finished before the bitmap's memory is read
    // directly.
    GdiFlush();
    // Rows are padded to 4 bytes: a width of 5 gives 15 bytes, rounded up to 16.
    const uint32_t row = (static_cast<uint32_t>(w) * 3 + 3) & ~3u;
    const uint32_t pixelBytes = row * static_cast<uint32_t>(total);
    std::vector<uint8_t> file(kBitmapHeadersSize + pixelBytes, 0);
    CByteWriter image(file.data(), file.size());
    // File header, then the information header; what is not written is 0.
    image.PutBytes("BM", 2);
    image.PutLE32(static_cast<uint32_t>(file.size()));
    image.PutZeros(4);                           // reserved
    image.PutLE32(kBitmapHeadersSize);           // offset of the pixels
    image.PutLE32(40);                           // information header size
    image.PutLE32(static_cast<uint32_t>(w));
    image.PutLE32(static_cast<uint32_t>(total));
    image.PutLE16(1);                            // planes
    image.PutLE16(24);                           // bits per pixel
    // Skips the last 24 header bytes, which stay zero; a zero compression field means
    // uncompressed.
    image.Seek(kBitmapHeadersSize);
    image.PutBytes(bits, pixelBytes);
    // The old objects go back first, because GDI does not delete a bitmap that is still selected.
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldFont);
    SelectObject(dc, oldBitmap);
    DeleteObject(pen);
    DeleteObject(font);
    DeleteObject(bitmap);
    DeleteDC(dc);

    HANDLE out = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    BOOL ok = WriteFile(out, file.data(), static_cast<DWORD>(file.size()), &written, nullptr);
    BOOL closed = CloseHandle(out);
    // A short write or a failed close also counts as failure.
    return ok && closed && written == file.size();
}
