/*
 * Finds out what a drawing does to the bits beneath it, so that it can be repeated without GDI.
 * Record runs the drawing over a black, a white and a patterned section, and keeps the first two
 * results when they predict the third. Prepare puts a memory of the last outcome in front of
 * Record, so that a known result costs a comparison. GetDcPixels works out where the target's top
 * row lies and which way its rows run, and Stamp hands that description on together with the two
 * recordings.
 */
#include "framework/Framework.h"

#include "moravel/windows/PixelStamp.h"

#include "moravel/windows/PanePixels.h"

#include <cstring>

namespace {

// A top-down 32-bit DIB section filled with one byte value, selected into
// its own memory context for the life of the object.
class CRecordingPicture {
public:
    CRecordingPicture(int width, int height, uint8_t fill, COLORREF text, COLORREF back)
    {
        m_dc = ::CreateCompatibleDC(nullptr);
        m_bitmap = CreatePictureSection(m_dc, width, height, reinterpret_cast<void**>(&m_bits));
        // A failure here leaves m_old null, which is what IsReady reports; the destructor still
        // releases whichever of the context and the bitmap was made.
        if (!m_dc || !m_bitmap || !m_bits)
            return;
        m_old = ::SelectObject(m_dc, m_bitmap);
        m_size = static_cast<size_t>(width) * height;
        std::memset(m_bits, fill, m_size * 4);
        ::SetTextColor(m_dc, text);
        ::SetBkColor(m_dc, back);
    }
    ~CRecordingPicture()
    {
        // GDI does not delete a bitmap that is still selected into a context, so the old one goes
        // back first.
        if (m_old)
            ::SelectObject(m_dc, m_old);
        if (m_bitmap)
            ::DeleteObject(m_bitmap);
        if (m_dc)
            ::DeleteDC(m_dc);
    }
    CRecordingPicture(const CRecordingPicture&) = delete;
    CRecordingPicture& operator=(const CRecordingPicture&) = delete;

    bool IsReady() const { return m_old != nullptr; }
    HDC Dc() const { return m_dc; }
    uint32_t* Bits() const { return m_bits; }
    size_t Size() const { return m_size; }

private:
    HDC m_dc = nullptr;
    HBITMAP m_bitmap = nullptr;
    HGDIOBJ m_old = nullptr;
    uint32_t* m_bits = nullptr;
    size_t m_size = 0;
};

}  // namespace

HBITMAP CreatePictureSection(HDC hdc, int width, int height, void** bits)
{
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // The negative height asks for top-down rows, so `bits` points at the top left pixel. The
    // caller owns the bitmap, and the memory at `bits` goes when it is deleted.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return ::CreateDIBSection(hdc, &info, DIB_RGB_COLORS, bits, nullptr, 0);
}

bool GetDcPixels(HDC hdc, tagDcPixels& pixels)
{
    pixels = tagDcPixels();
    HGDIOBJ bitmap = hdc ? ::GetCurrentObject(hdc, OBJ_BITMAP) : nullptr;
    DIBSECTION dib = {};
    // For a bitmap that is no DIB section GetObject fills in a plain BITMAP and returns that
    // smaller size, so the comparison turns it away.
    if (!bitmap || ::GetObjectA(bitmap, sizeof(dib), &dib) != sizeof(dib) || !dib.dsBm.bmBits)
        return false;
    if (dib.dsBm.bmBitsPixel != 32 || dib.dsBm.bmWidth <= 0 || dib.dsBm.bmHeight <= 0 ||
        (dib.dsBmih.biCompression != BI_RGB && dib.dsBmih.biCompression != BI_BITFIELDS))
        return false;
    // What GDI still holds back for this context lands in the bits first.
    ::GdiFlush();
    const ptrdiff_t rowBytes = dib.dsBm.bmWidthBytes;
    uint8_t* first = static_cast<uint8_t*>(dib.dsBm.bmBits);
    uint8_t* last = first + rowBytes * (dib.dsBm.bmHeight - 1);
    pixels.width = dib.dsBm.bmWidth;
    pixels.height = dib.dsBm.bmHeight;
    pixels.top = first;
    pixels.stride = rowBytes;
    // A single row is top and bottom at once, so there is nothing to probe.
    if (first == last)
        return true;
    // Which row is the top: the description does not say (Wine gives a
    // top-down section a positive height), so the top left pixel is set to
    // a value neither end row holds and looked for, then put back.
    uint32_t atFirst, atLast;
    std::memcpy(&atFirst, first, 4);
    std::memcpy(&atLast, last, 4);
    // A colour whose pixel differs from both, whatever the byte order.
    COLORREF probe = RGB(1, 2, 3);
    for (uint32_t v : {atFirst & 0x00FFFFFF, atLast & 0x00FFFFFF})
        if (v == probe || v == RGB(GetBValue(probe), GetGValue(probe), GetRValue(probe)))
            probe = RGB(4, 5, 6);
    // The probe proves something only if logical (0, 0) is the corner pixel; a shifted origin
    // would put it elsewhere.
    POINT device = {0, 0};
    ::LPtoDP(hdc, &device, 1);
    if (device.x != 0 || device.y != 0 || !::SetPixelV(hdc, 0, 0, probe))
        return false;
    ::GdiFlush();
    uint32_t nowFirst, nowLast;
    std::memcpy(&nowFirst, first, 4);
    std::memcpy(&nowLast, last, 4);
    // Both corners are restored before the outcome is judged, so the failing path leaves the
    // picture as it was too.
    std::memcpy(first, &atFirst, 4);
    std::memcpy(last, &atLast, 4);
    const bool topDown = nowFirst != atFirst;
    if (topDown == (nowLast != atLast))
        return false;  // clipped away, or not where a section keeps its rows
    if (!topDown) {
        pixels.top = last;
        pixels.stride = -rowBytes;
    }
    return true;
}

void CPixelStamp::Clear()
{
    m_bRefused = false;
    m_onBlack.clear();
    m_onWhite.clear();
    m_nWidth = m_nHeight = 0;
}

bool CPixelStamp::Record(int width, int height, COLORREF text, COLORREF back, const std::function<void(HDC)>& draw)
{
    Clear();
    if (width <= 0 || height <= 0 || !draw)
        return false;
    CRecordingPicture black(width, height, 0x00, text, back);
    CRecordingPicture white(width, height, 0xFF, text, back);
    CRecordingPicture check(width, height, 0x00, text, back);
    if (!black.IsReady() || !white.IsReady() || !check.IsReady())
        return false;
    // The check picture: every pixel a different mix of bits.
    uint32_t* below = check.Bits();
    // The drawing overwrites the check picture, so its pattern is kept here for the comparison.
    std::vector<uint32_t> before(check.Size());
    for (size_t i = 0; i < check.Size(); ++i)
        below[i] = before[i] = static_cast<uint32_t>(i * 0x9E3779B1u) ^ 0x5AA5C33Cu;
    // The drawing runs three times and must come out the same each time, or the comparison below
    // fails.
    draw(black.Dc());
    draw(white.Dc());
    draw(check.Dc());
    ::GdiFlush();
    const uint32_t* b = black.Bits();
    const uint32_t* w = white.Bits();
    // A bitwise drawing turns a 0 bit into the bit found on black and a 1 bit into the bit found
    // on white. An opaque pixel has b equal to w and predicts b; an untouched one has 0 and
    // 0xFFFFFF and predicts the pattern. An even blend with 0x80 gives 0x40 and 0xBF: over 0x3C
    // that predicts 0x7C, but the blend leaves 0x5E, so it is refused. The unused top byte is left
    // out.
    for (size_t i = 0; i < check.Size(); ++i)
        if (((b[i] ^ (before[i] & (b[i] ^ w[i]))) & 0x00FFFFFF) != (below[i] & 0x00FFFFFF))
            return false;
    m_onBlack.assign(b, b + black.Size());
    m_onWhite.assign(w, w + white.Size());
    m_nWidth = width;
    m_nHeight = height;
    m_text = text;
    m_back = back;
    return true;
}

bool CPixelStamp::Prepare(int width, int height, COLORREF text, COLORREF back,
                          const std::function<void(HDC)>& draw)
{
    // A refusal is remembered by colours alone, so another size does not bring a new attempt; a
    // changed colour or Clear does. A recording must also match in size.
    if (text == m_text && back == m_back && (m_bRefused || (IsRecorded() && width == m_nWidth && height == m_nHeight)))
        return !m_bRefused;
    const bool recorded = Record(width, height, text, back, draw);
    // Record stores the colours only on success and its Clear resets the refusal, so both are set
    // here afterwards.
    m_text = text;
    m_back = back;
    m_bRefused = !recorded;
    return recorded;
}

void CPixelStamp::Stamp(const tagDcPixels& pixels, int x, int y) const
{
    if (!IsRecorded() || !pixels.top)
        return;
    StampPixels(pixels.top, pixels.width, pixels.height, pixels.stride, x, y, m_onBlack.data(), m_onWhite.data(),
                m_nWidth, m_nHeight);
}
