/*
 * Draws pictures with GDI onto a DirectDraw off-screen surface and blits that surface to the
 * window's area of the screen. Create builds the DirectDraw object, both surfaces and the clipper.
 * For each picture a drawing call takes a context on the off-screen surface and gives it back,
 * then Present stretches the result to the stored destination rectangle, which UpdateDestRect has
 * to refresh when the window moves. A short-lived helper object holds a surface reference and its
 * description during each drawing call.
 */
#include "framework/Framework.h"

#include "moravel/windows/DDrawRenderer.h"

#include "moravel/windows/SkinMetrics.h"

#include <atomic>

namespace {

// Atomic, so one thread may set the source while another creates a renderer.
std::atomic<DirectDrawSource> g_directDrawSource{nullptr};

HRESULT CreateDirectDraw(IDirectDraw** out)
{
    *out = nullptr;
    if (DirectDrawSource source = g_directDrawSource.load())
        return source(out);
    return ::DirectDrawCreate(nullptr, out, nullptr);
}

// The pixel value of a colour in an RGB surface format: each component
// scaled into its mask.
DWORD PixelValue(COLORREF color, const DDPIXELFORMAT& format)
{
    // Finds the mask's lowest set bit, then scales 0..255 to the mask's own range, rounding to
    // nearest. With a red mask of 0xF800 the shift is 11 and top is 31: component 128 gives (3968
    // + 127) / 255 = 16, placed as 0x8000, and 255 gives 31, the full mask.
    auto place = [](DWORD component, DWORD mask) -> DWORD {
        // Without this an empty mask would keep the search below from ever finding a set bit.
        if (!mask)
            return 0;
        int shift = 0;
        while (!(mask & (1u << shift)))
            ++shift;
        DWORD top = mask >> shift;
        return ((component * top + 127) / 255) << shift & mask;
    };
    return place(GetRValue(color), format.dwRBitMask) | place(GetGValue(color), format.dwGBitMask) |
           place(GetBValue(color), format.dwBBitMask);
}

}  // namespace

void SetDirectDrawSource(DirectDrawSource source)
{
    g_directDrawSource = source;
}

// Takes its own reference and reads the description at once, so FillColor can use the pixel format
// without calling Prepare.
CDDrawSurfaceDC::CDDrawSurfaceDC(IDirectDrawSurface* surface, bool drawThroughDC)
    : m_pSurface(surface), m_desc(), m_bDrawThroughDC(drawThroughDC)
{
    m_desc.dwSize = sizeof(m_desc);
    if (m_pSurface) {
        m_pSurface->AddRef();
        m_pSurface->GetSurfaceDesc(&m_desc);
    }
}

CDDrawSurfaceDC::~CDDrawSurfaceDC()
{
    if (m_pSurface)
        m_pSurface->Release();
}

HRESULT CDDrawSurfaceDC::Prepare()
{
    if (!m_pSurface)
        return E_POINTER;
    HRESULT hr = m_pSurface->Restore();
    if (FAILED(hr))
        return hr;
    // Cleared so that nothing of the earlier description stays. DirectDraw checks dwSize and
    // refuses a structure that doesn't carry it.
    m_desc = DDSURFACEDESC();
    m_desc.dwSize = sizeof(m_desc);
    hr = m_pSurface->GetSurfaceDesc(&m_desc);
    if (FAILED(hr))
        return hr;
    if (m_desc.ddpfPixelFormat.dwFlags & DDPF_FOURCC)
        return E_NOTIMPL;
    return S_OK;
}

HRESULT CDDrawSurfaceDC::GetDC(HDC* phdc)
{
    if (!m_pSurface || !m_bDrawThroughDC)
        return E_POINTER;
    return m_pSurface->GetDC(phdc);
}

HRESULT CDDrawSurfaceDC::ReleaseDC(HDC hdc)
{
    return m_pSurface ? m_pSurface->ReleaseDC(hdc) : E_POINTER;
}

CDDrawRenderer::CDDrawRenderer() = default;

CDDrawRenderer::~CDDrawRenderer()
{
    // In a destructor the call runs this class's Release, even if a derived class overrides it.
    Release();
}

// Gives the surfaces back before the DirectDraw object that made them. Each pointer is nulled
// after its release, so a repeated call does nothing more; Create and the destructor both rely on
// that.
void CDDrawRenderer::Release()
{
    if (m_pOffscreen) {
        m_pOffscreen->Release();
        m_pOffscreen = nullptr;
    }
    if (m_pPrimary) {
        m_pPrimary->Release();
        m_pPrimary = nullptr;
    }
    if (m_pDirectDraw) {
        m_pDirectDraw->SetCooperativeLevel(m_hWnd, DDSCL_NORMAL);
        m_pDirectDraw->Release();
        m_pDirectDraw = nullptr;
    }
    m_bWindowed = false;
    m_bSystemMemory = FALSE;
    m_nWidth = 0;
    m_nHeight = 0;
}

HRESULT CDDrawRenderer::Create(HWND hWnd, int width, int height)
{
    // Drops the previous surfaces first, so Create can be called again for a new picture size. If
    // a later step fails, what was made so far stays in the members until the next Release.
    Release();
    if (!hWnd || width <= 0 || height <= 0)
        return E_FAIL;
    if (FAILED(CreateDirectDraw(&m_pDirectDraw)) || !m_pDirectDraw)
        return E_FAIL;
    if (FAILED(m_pDirectDraw->SetCooperativeLevel(hWnd, DDSCL_NORMAL)))
        return E_FAIL;

    DDSURFACEDESC desc = {};
    desc.dwSize = sizeof(desc);
    // Only the capabilities are given, because the primary surface is the display itself and takes
    // its size from it.
    desc.dwFlags = DDSD_CAPS;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    if (FAILED(m_pDirectDraw->CreateSurface(&desc, &m_pPrimary, nullptr)))
        return E_FAIL;

    // Starts from an empty description so that nothing of the primary surface's request carries
    // over.
    desc = DDSURFACEDESC();
    desc.dwSize = sizeof(desc);
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    desc.dwWidth = static_cast<DWORD>(width);
    desc.dwHeight = static_cast<DWORD>(height);
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE | DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM;
    // Local video memory is tried first. When it is refused, the same size is requested in system
    // memory, and m_bSystemMemory records which one was obtained.
    if (FAILED(m_pDirectDraw->CreateSurface(&desc, &m_pOffscreen, nullptr))) {
        m_pOffscreen = nullptr;
        desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE | DDSCAPS_SYSTEMMEMORY;
        if (FAILED(m_pDirectDraw->CreateSurface(&desc, &m_pOffscreen, nullptr))) {
            m_pOffscreen = nullptr;
            return E_FAIL;
        }
        m_bSystemMemory = TRUE;
    }

    IDirectDrawClipper* clipper = nullptr;
    if (FAILED(m_pDirectDraw->CreateClipper(0, &clipper, nullptr)) || !clipper)
        return E_FAIL;
    // Tied to the window, the clipper limits blits on the primary surface to the window's visible
    // area; without it Present would paint over windows lying in front.
    HRESULT hr = clipper->SetHWnd(0, hWnd);
    if (SUCCEEDED(hr))
        hr = m_pPrimary->SetClipper(clipper);
    clipper->Release();  // the primary surface keeps its own reference
    if (FAILED(hr))
        return E_FAIL;

    // Set only after every step has succeeded. UpdateDestRect reads the window and the windowed
    // flag, so it has to come after both.
    m_hWnd = hWnd;
    m_bWindowed = true;
    m_nWidth = width;
    m_nHeight = height;
    UpdateDestRect();
    return S_OK;
}

HRESULT CDDrawRenderer::DrawImage(int dstWidth, int dstHeight, int srcWidth, int srcHeight, const void* bits,
                                  size_t bitsSize, const BITMAPINFO* info, UINT colorUsage, DWORD rop,
                                  BOOL crossHair, const std::function<void(HDC)>& overlay)
{
    return DrawImageRegion(dstWidth, dstHeight, 0, 0, srcWidth, srcHeight, bits, bitsSize, info, colorUsage, rop,
                           crossHair, overlay);
}

HRESULT CDDrawRenderer::DrawImageRegion(int dstWidth, int dstHeight, int srcX, int srcY, int srcWidth,
                                        int srcHeight, const void* bits, size_t bitsSize, const BITMAPINFO* info,
                                        UINT colorUsage, DWORD rop, BOOL crossHair,
                                        const std::function<void(HDC)>& overlay)
{
    if (!m_pOffscreen)
        return E_POINTER;
    // A smaller header would not contain all the fields read below.
    if (!bits || !info || info->bmiHeader.biSize < sizeof(BITMAPINFOHEADER))
        return E_INVALIDARG;
    const BITMAPINFOHEADER& header = info->bmiHeader;
    if (header.biCompression != BI_RGB && header.biCompression != BI_BITFIELDS)
        return E_INVALIDARG;
    if (!DibLayout::FitsBuffer(header.biWidth, header.biHeight, header.biBitCount, bitsSize))
        return E_INVALIDARG;
    // A negative height marks a top-down DIB: -288 means 288 rows.
    const int pictureHeight = header.biHeight < 0 ? -header.biHeight : header.biHeight;
    // The limits are subtracted rather than added, so a huge offset plus a huge size can't
    // overflow and pass. In a picture 704 wide, srcX 352 allows a srcWidth of at most 352.
    if (srcX < 0 || srcY < 0 || srcWidth <= 0 || srcHeight <= 0 || srcWidth > header.biWidth - srcX ||
        srcHeight > pictureHeight - srcY || dstWidth <= 0 || dstHeight <= 0)
        return E_INVALIDARG;

    CDDrawSurfaceDC surface(m_pOffscreen, m_bDrawThroughDC);
    // Restores a lost surface before a context is requested from it.
    HRESULT hr = surface.Prepare();
    if (FAILED(hr))
        return hr;
    HDC hdc = nullptr;
    hr = surface.GetDC(&hdc);
    if (FAILED(hr) || !hdc)
        return E_FAIL;
    // With no lines copied the cross and the overlay are skipped and the result is E_FAIL, but the
    // context is still given back.
    int lines = ::StretchDIBits(hdc, 0, 0, dstWidth, dstHeight, srcX, srcY, srcWidth, srcHeight, bits, info, colorUsage,
                                rop);
    if (crossHair && lines > 0) {
        // GDI draws dotted pens only at a width of 1.
        HPEN pen = ::CreatePen(PS_DOT, 1, RGB(255, 255, 255));
        HGDIOBJ oldPen = ::SelectObject(hdc, pen);
        // Lets the picture show between the dots instead of the context's background colour.
        int oldMode = ::SetBkMode(hdc, TRANSPARENT);
        ::MoveToEx(hdc, dstWidth / 2, 0, nullptr);
        ::LineTo(hdc, dstWidth / 2, dstHeight);
        ::MoveToEx(hdc, 0, dstHeight / 2, nullptr);
        ::LineTo(hdc, dstWidth, dstHeight / 2);
        ::SetBkMode(hdc, oldMode);
        ::SelectObject(hdc, oldPen);
        ::DeleteObject(pen);
    }
    if (overlay && lines > 0)
        overlay(hdc);
    // The surface stays locked while its context is out, so it has to be given back before Present
    // can blit from it.
    surface.ReleaseDC(hdc);
    return lines > 0 ? S_OK : E_FAIL;
}

HRESULT CDDrawRenderer::FillColor(COLORREF color)
{
    if (!m_pOffscreen)
        return E_POINTER;
    CDDrawSurfaceDC surface(m_pOffscreen, m_bDrawThroughDC);
    const DDPIXELFORMAT& format = surface.Description().ddpfPixelFormat;
    // Palette surfaces carry the RGB flag too, hence the second test. A colour fill takes a raw
    // pixel value, which the masks can supply only when pixels hold colour components and not
    // palette indexes.
    if ((format.dwFlags & DDPF_RGB) && !(format.dwFlags & DDPF_PALETTEINDEXED8)) {
        DDBLTFX fx = {};
        fx.dwSize = sizeof(fx);
        fx.dwFillColor = PixelValue(color, format);
        return m_pOffscreen->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
    }
    // A palette display: the nearest palette entry, through GDI.
    HDC hdc = nullptr;
    HRESULT hr = surface.GetDC(&hdc);
    if (FAILED(hr) || !hdc)
        return FAILED(hr) ? hr : E_FAIL;
    HBRUSH brush = ::CreateSolidBrush(color);
    RECT all = {0, 0, m_nWidth, m_nHeight};
    ::FillRect(hdc, &all, brush);
    ::DeleteObject(brush);
    return surface.ReleaseDC(hdc);
}

HRESULT CDDrawRenderer::Present()
{
    if (!m_pPrimary || !m_pOffscreen)
        return E_POINTER;
    HRESULT hr;
    do {
        // The null source rectangle means the whole off-screen surface.
        hr = m_pPrimary->Blt(&m_rcDest, m_pOffscreen, nullptr, DDBLT_WAIT, nullptr);
    } while (hr == DDERR_WASSTILLDRAWING);
    // Restoring brings back the surfaces' memory but not their contents, so a second blit here
    // would show no valid picture. The caller has to draw again.
    if (hr == DDERR_SURFACELOST) {
        m_pPrimary->Restore();
        m_pOffscreen->Restore();
    }
    return hr;
}

int CDDrawRenderer::UpdateDestRect()
{
    if (m_bWindowed && m_hWnd) {
        ::GetClientRect(m_hWnd, &m_rcDest);
        // The client rectangle starts at (0, 0), but the primary surface is addressed in screen
        // coordinates. A 704 x 576 client area whose corner is at (100, 50) on the screen becomes
        // {100, 50, 804, 626}.
        POINT corners[2] = {{m_rcDest.left, m_rcDest.top}, {m_rcDest.right, m_rcDest.bottom}};
        ::ClientToScreen(m_hWnd, &corners[0]);
        ::ClientToScreen(m_hWnd, &corners[1]);
        m_rcDest = {corners[0].x, corners[0].y, corners[1].x, corners[1].y};
    } else {
        m_rcDest = {0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
    }
    return 0;
}

// The returned context keeps the surface locked, so the caller must hand it to ReleaseSurfaceDC
// before the next drawing call or Present.
HDC CDDrawRenderer::GetSurfaceDC()
{
    HDC hdc = nullptr;
    if (!m_pOffscreen || FAILED(m_pOffscreen->GetDC(&hdc)))
        return nullptr;
    return hdc;
}

void CDDrawRenderer::ReleaseSurfaceDC(HDC hdc)
{
    if (m_pOffscreen && hdc)
        m_pOffscreen->ReleaseDC(hdc);
}
