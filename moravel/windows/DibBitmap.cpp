/*
 * Holds one bitmap as a header buffer with colour table and a pixel buffer, and draws it through
 * GDI. LoadResource turns a resource into a GDI bitmap and passes it to FromBitmap, which drops
 * the old content, fills both buffers and, at 8 bits or less, builds a palette from the new colour
 * table. m_pInfo and m_pBits point into the two vectors, so they are set after the vectors are
 * sized and reset together with them. Draw goes through StretchDraw.
 */
#include "framework/Framework.h"

#include "moravel/windows/DibBitmap.h"

#include "moravel/windows/DibPalette.h"
#include "moravel/windows/SkinMetrics.h"

CDibBitmap::CDibBitmap() = default;

CDibBitmap::~CDibBitmap()
{
    Free();
}

void CDibBitmap::Free()
{
    delete m_pPalette;
    m_pPalette = nullptr;
    m_pInfo = nullptr;
    m_pBits = nullptr;
    m_info.clear();
    m_bits.clear();
}

BOOL CDibBitmap::LoadResource(UINT id)
{
    HINSTANCE module = AfxFindResourceHandle(MAKEINTRESOURCEA(id), reinterpret_cast<LPCSTR>(RT_BITMAP));
    // LR_CREATEDIBSECTION keeps the resource's own colour depth instead of converting it to the
    // screen's, so FromBitmap sees the real depth.
    HANDLE loaded = ::LoadImageA(module, MAKEINTRESOURCEA(id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION);
    if (!loaded)
        return FALSE;
    CBitmap bitmap;
    // From here the CBitmap owns the handle and deletes it on return.
    bitmap.Attach(loaded);
    HWND desktop = ::GetDesktopWindow();
    HDC screen = ::GetDC(desktop);
    CDC dc;
    dc.Attach(screen);
    BOOL done = FromBitmap(&dc, &bitmap);
    // The context came from GetDC and must go back through ReleaseDC; still attached, it would be
    // deleted by the CDC destructor.
    dc.Detach();
    ::ReleaseDC(desktop, screen);
    return done;
}

BOOL CDibBitmap::FromBitmap(CDC* pDC, CBitmap* pBitmap)
{
    BITMAP object = {};
    if (!pDC || !pBitmap || !pBitmap->GetSafeHandle() || !pBitmap->GetBitmap(&object))
        return FALSE;
    // The arguments are checked before this, so a bad one leaves the old content in place; a later
    // failure leaves the DIB empty.
    Free();
    const int width = object.bmWidth;
    const int height = object.bmHeight;
    const int depth = object.bmBitsPixel <= 8 ? object.bmBitsPixel : 24;
    const size_t imageBytes = DibLayout::ImageBytes(width, height, depth);
    if (imageBytes == 0) {
        ::OutputDebugStringA("could not allocate data storage\n");
        return FALSE;
    }
    // 4 bits give 16 entries and 8 bits give 256, which is 1024 bytes of RGBQUAD after the header;
    // 24 bits need no table.
    const int entries = depth <= 8 ? (1 << depth) : 0;
    m_bits.assign(imageBytes, 0);
    m_info.assign(DibLayout::kHeaderSize + sizeof(RGBQUAD) * static_cast<size_t>(entries), 0);
    m_pInfo = reinterpret_cast<BITMAPINFO*>(m_info.data());
    m_pBits = m_bits.data();
    BITMAPINFOHEADER& header = m_pInfo->bmiHeader;
    header.biSize = DibLayout::kHeaderSize;
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = static_cast<WORD>(depth);
    header.biCompression = BI_RGB;
    header.biSizeImage = static_cast<DWORD>(imageBytes);
    int lines = ::GetDIBits(pDC->GetSafeHdc(), static_cast<HBITMAP>(pBitmap->GetSafeHandle()), 0,
                            static_cast<UINT>(height), m_pBits, m_pInfo, DIB_RGB_COLORS);
    if (lines < height) {
        ::OutputDebugStringA("call to GetDIBits did not return full number of requested scan lines\n");
        Free();
        return FALSE;
    }
    // GetDIBits may rewrite the header; what is kept is what was asked for.
    header.biSize = DibLayout::kHeaderSize;
    header.biBitCount = static_cast<WORD>(depth);
    header.biCompression = BI_RGB;
    header.biSizeImage = static_cast<DWORD>(imageBytes);
    // Zero stands for the full table of the depth. It is set before the palette is built, because
    // CDibPalette asks NumColors for its entry count.
    header.biClrUsed = 0;
    header.biClrImportant = 0;
    if (depth <= 8)
        m_pPalette = new CDibPalette(*this);
    return TRUE;
}

void CDibBitmap::StretchDraw(CDC* pDC, int x, int y, int width, int height)
{
    if (!pDC)
        return;
    CPalette* oldPalette = nullptr;
    // The palette object can exist without a GDI handle, when its constructor found no colour
    // table.
    if (m_pPalette && m_pPalette->GetSafeHandle()) {
        oldPalette = pDC->SelectPalette(m_pPalette, FALSE);
        pDC->RealizePalette();
        // COLORONCOLOR drops surplus rows and columns rather than combining pixels, which suits
        // palette colours.
        pDC->SetStretchBltMode(COLORONCOLOR);
    }
    if (!IsEmpty()) {
        pDC->StretchDIBits(x, y, width, height, 0, 0, Width(), Height(), m_pBits, m_pInfo, DIB_RGB_COLORS,
                           SRCCOPY);
    }
    // The context belongs to the caller, so its former palette is put back.
    if (oldPalette)
        pDC->SelectPalette(oldPalette, FALSE);
}

void CDibBitmap::Draw(CDC* pDC, int x, int y)
{
    StretchDraw(pDC, x, y, Width(), Height());
}

int CDibBitmap::Width() const
{
    return m_pInfo ? m_pInfo->bmiHeader.biWidth : 0;
}

int CDibBitmap::Height() const
{
    return m_pInfo ? m_pInfo->bmiHeader.biHeight : 0;
}

int CDibBitmap::NumColors() const
{
    if (!m_pInfo)
        return 0;
    return DibLayout::ColorEntries(m_pInfo->bmiHeader.biBitCount, m_pInfo->bmiHeader.biClrUsed);
}

RGBQUAD* CDibBitmap::GetColorTable() const
{
    return m_pInfo ? m_pInfo->bmiColors : nullptr;
}
