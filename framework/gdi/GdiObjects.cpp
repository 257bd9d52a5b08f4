// The typed GDI objects: temporary wrappers, and what needs a DC or the
// resource handle.
#include "framework/Framework.h"

// Gives each typed GDI class its runtime class data and a FromHandle that maps a null handle to a
// null pointer and other handles to a temporary wrapper. The creation calls end in Attach, so they
// need an empty object and return FALSE when GDI yields no handle.
IMPLEMENT_DYNAMIC(CPen, CGdiObject)
IMPLEMENT_DYNAMIC(CBrush, CGdiObject)
IMPLEMENT_DYNAMIC(CFont, CGdiObject)
IMPLEMENT_DYNAMIC(CBitmap, CGdiObject)
IMPLEMENT_DYNAMIC(CRgn, CGdiObject)
IMPLEMENT_DYNAMIC(CPalette, CGdiObject)

CPen* PASCAL CPen::FromHandle(HPEN hPen)
{
    return hPen ? AfxTempObject<CPen>(static_cast<HGDIOBJ>(hPen)) : nullptr;
}

CBrush* PASCAL CBrush::FromHandle(HBRUSH hBrush)
{
    return hBrush ? AfxTempObject<CBrush>(static_cast<HGDIOBJ>(hBrush)) : nullptr;
}

CFont* PASCAL CFont::FromHandle(HFONT hFont)
{
    return hFont ? AfxTempObject<CFont>(static_cast<HGDIOBJ>(hFont)) : nullptr;
}

CBitmap* PASCAL CBitmap::FromHandle(HBITMAP hBitmap)
{
    return hBitmap ? AfxTempObject<CBitmap>(static_cast<HGDIOBJ>(hBitmap)) : nullptr;
}

CRgn* PASCAL CRgn::FromHandle(HRGN hRgn)
{
    return hRgn ? AfxTempObject<CRgn>(static_cast<HGDIOBJ>(hRgn)) : nullptr;
}

CPalette* PASCAL CPalette::FromHandle(HPALETTE hPalette)
{
    return hPalette ? AfxTempObject<CPalette>(static_cast<HGDIOBJ>(hPalette)) : nullptr;
}

BOOL CBrush::CreatePatternBrush(CBitmap* pBitmap)
{
    return Attach(::CreatePatternBrush(static_cast<HBITMAP>(pBitmap->GetSafeHandle())));
}

BOOL CFont::CreatePointFontIndirect(const LOGFONTA* lpLogFont, CDC* pDC)
{
    // Resolution and mapping are read from the attribute DC; without pDC the screen DC is borrowed
    // and has to be released below.
    HDC hDC = pDC ? pDC->m_hAttribDC : ::GetDC(nullptr);
    LOGFONTA font = *lpLogFont;
    // lfHeight holds tenths of a point: convert to logical units.
    POINT point = {0, ::MulDiv(::GetDeviceCaps(hDC, LOGPIXELSY), font.lfHeight, 720)};
    ::DPtoLP(hDC, &point, 1);
    // DPtoLP maps positions, not lengths, so the origin is mapped too and subtracted to cancel any
    // shift of the DC's origin.
    POINT origin = {0, 0};
    ::DPtoLP(hDC, &origin, 1);
    // Negative asks GDI for character height, not cell height. At 96 dpi, 120 tenths give 96 * 120
    // / 720 = 16 pixels, so -16 in MM_TEXT; abs covers mapping modes whose y axis points up.
    font.lfHeight = -abs(point.y - origin.y);
    if (!pDC)
        ::ReleaseDC(nullptr, hDC);
    return CreateFontIndirect(&font);
}

BOOL CFont::CreatePointFont(int nPointSize, LPCSTR lpszFaceName, CDC* pDC)
{
    LOGFONTA font = {};
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfHeight = nPointSize;
    // Cuts a longer face name to 31 characters plus the terminator.
    lstrcpynA(font.lfFaceName, lpszFaceName, LF_FACESIZE);
    return CreatePointFontIndirect(&font, pDC);
}

BOOL CBitmap::LoadBitmap(UINT nIDResource)
{
    return LoadBitmap(MAKEINTRESOURCEA(nIDResource));
}

BOOL CBitmap::LoadBitmap(LPCSTR lpszResourceName)
{
    // The name alone does not tell which module holds the bitmap, so it is looked up by name and
    // type.
    HINSTANCE module = AfxFindResourceHandle(lpszResourceName, reinterpret_cast<LPCSTR>(RT_BITMAP));
    return Attach(::LoadBitmapA(module, lpszResourceName));
}

BOOL CBitmap::LoadOEMBitmap(UINT nIDBitmap)
{
    // A null module selects the system's predefined bitmaps.
    return Attach(::LoadBitmapA(nullptr, MAKEINTRESOURCEA(nIDBitmap)));
}

BOOL CBitmap::CreateCompatibleBitmap(CDC* pDC, int nWidth, int nHeight)
{
    // The format follows what is selected in pDC: a new memory DC holds a monochrome bitmap and so
    // yields a monochrome one.
    return Attach(::CreateCompatibleBitmap(pDC->m_hDC, nWidth, nHeight));
}

CSize CBitmap::GetBitmapDimension() const
{
    // Stays 0 by 0 unless dimensions were assigned to the bitmap; they are not its pixel size.
    SIZE size = {0, 0};
    ::GetBitmapDimensionEx(static_cast<HBITMAP>(m_hObject), &size);
    return size;
}
