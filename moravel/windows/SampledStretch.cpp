/*
 * Learns where GDI's stretch puts pixels as two tables, a source column for each destination
 * column and a source row for each destination row, and later copies pictures through them.
 * Prepare fills the tables from a stretched picture of coordinates and tests them on that picture
 * and then on noise. Stretch only reads them, so it draws nothing until a Prepare has succeeded,
 * and then only at the prepared size.
 */
#include "framework/Framework.h"

#include "moravel/windows/SampledStretch.h"

#include "moravel/windows/PanePixels.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr int kMaxSide = 4096;  // coordinates of 12 bits in a probe pixel

}  // namespace

bool CSampledStretch::Prepare(const BITMAPINFOHEADER& source, int dstWidth, int dstHeight, int stretchMode)
{
    // A refusal is remembered like a success, since the key is stored before the checks below. The
    // height is compared with its sign, so the same picture in the other row order gets a new map.
    if (m_nMode == stretchMode && m_nDstWidth == dstWidth && m_nDstHeight == dstHeight && m_source.biWidth == source.biWidth &&
        m_source.biHeight == source.biHeight && m_source.biBitCount == source.biBitCount &&
        m_source.biCompression == source.biCompression)
        return m_bReady;
    m_source = source;
    m_nMode = stretchMode;
    m_nDstWidth = dstWidth;
    m_nDstHeight = dstHeight;
    m_bReady = false;
    m_cols.clear();
    m_rows.clear();
    const int srcWidth = source.biWidth;
    const int srcHeight = source.biHeight < 0 ? -source.biHeight : source.biHeight;
    // Sides stop at 4095, so each index fits in 12 bits and a probe pixel stays below 1 << 24: row
    // 2, column 5 gives 2 * 4096 + 5 = 8197.
    if (source.biBitCount != 32 || source.biCompression != BI_RGB || srcWidth <= 0 || srcHeight <= 0 ||
        srcWidth >= kMaxSide || srcHeight >= kMaxSide || dstWidth <= 0 || dstHeight <= 0)
        return false;

    // Each probe pixel holds its column and its row in memory order.
    std::vector<uint32_t> probe(static_cast<size_t>(srcWidth) * srcHeight);
    for (int row = 0; row < srcHeight; ++row)
        for (int col = 0; col < srcWidth; ++col)
            probe[static_cast<size_t>(row) * srcWidth + col] = static_cast<uint32_t>(row) << 12 | col;
    BITMAPINFO info = {};
    info.bmiHeader = source;
    info.bmiHeader.biSizeImage = 0;
    HDC dc = ::CreateCompatibleDC(nullptr);
    void* out = nullptr;
    HBITMAP section = dc ? CreatePictureSection(dc, dstWidth, dstHeight, &out) : nullptr;
    bool whole = false;
    if (section && out) {
        HGDIOBJ old = ::SelectObject(dc, section);
        ::SetStretchBltMode(dc, stretchMode);
        const int lines = ::StretchDIBits(dc, 0, 0, dstWidth, dstHeight, 0, 0, srcWidth, srcHeight, probe.data(),
                                          &info, DIB_RGB_COLORS, SRCCOPY);
        ::GdiFlush();
        // The section's memory may be read only after GdiFlush, because GDI can hold drawing back
        // in a batch.
        const uint32_t* got = static_cast<const uint32_t*>(out);
        whole = lines > 0;
        m_cols.assign(dstWidth, 0);
        m_rows.assign(dstHeight, 0);
        for (int x = 0; x < dstWidth && whole; ++x)
            m_cols[x] = static_cast<int>(got[x] & 0xFFF);
        for (int y = 0; y < dstHeight && whole; ++y)
            m_rows[y] = static_cast<int>(got[static_cast<size_t>(y) * dstWidth] >> 12 & 0xFFF);
        // Every pixel must be the one its column and row name: a stretch
        // that mixes pixels, or moves them otherwise, is left to GDI.
        for (int y = 0; y < dstHeight && whole; ++y)
            for (int x = 0; x < dstWidth && whole; ++x) {
                const uint32_t v = got[static_cast<size_t>(y) * dstWidth + x] & 0x00FFFFFF;
                // The range test keeps the index into probe below, and the later copy, inside the
                // source picture.
                whole = v == (static_cast<uint32_t>(m_rows[y]) << 12 | static_cast<uint32_t>(m_cols[x])) &&
                        m_cols[x] < srcWidth && m_rows[y] < srcHeight;
            }
        // A blend of neighbours can look like whole pixels on a ramp of
        // coordinates: the map must also give a picture of noise exactly.
        if (whole) {
            // A xorshift generator needs a seed other than zero, or it would give only zeros.
            uint32_t seed = 0x2545F491u;
            for (uint32_t& p : probe) {
                seed ^= seed << 13;
                seed ^= seed >> 17;
                seed ^= seed << 5;
                p = seed & 0x00FFFFFF;
            }
            whole = ::StretchDIBits(dc, 0, 0, dstWidth, dstHeight, 0, 0, srcWidth, srcHeight, probe.data(), &info,
                                    DIB_RGB_COLORS, SRCCOPY) > 0;
            ::GdiFlush();
            for (int y = 0; y < dstHeight && whole; ++y)
                for (int x = 0; x < dstWidth && whole; ++x)
                    whole = (got[static_cast<size_t>(y) * dstWidth + x] & 0x00FFFFFF) ==
                            probe[static_cast<size_t>(m_rows[y]) * srcWidth + m_cols[x]];
        }
        ::SelectObject(dc, old);
    }
    if (section)
        ::DeleteObject(section);
    if (dc)
        ::DeleteDC(dc);
    m_bReady = whole;
    return m_bReady;
}

void CSampledStretch::Stretch(const void* bits, const tagDcPixels& pixels) const
{
    if (!m_bReady || !bits || !pixels.top || pixels.width != m_nDstWidth || pixels.height != m_nDstHeight)
        return;
    // Rows of 32-bit pixels need no padding, so the source stride is width * 4. m_rows counts rows
    // in memory order, so the sign of the height no longer matters here.
    CopySampled(pixels.top, pixels.stride, m_nDstWidth, m_nDstHeight, static_cast<const uint8_t*>(bits),
                static_cast<ptrdiff_t>(m_source.biWidth) * 4, m_cols.data(), m_rows.data());
}
