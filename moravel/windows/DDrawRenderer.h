// CDDrawRenderer: puts decoded pictures on the screen through DirectDraw in
// windowed mode. It owns one off-screen surface of the picture's size; the
// caller draws the picture (and captions, through the surface's device
// context) onto it, and Present stretches it into the window's client
// rectangle on the primary surface, clipped to the window. Calls are
// serialised by the owner; the renderer holds no lock.
#pragma once

#include "framework/Framework.h"

#include <ddraw.h>

#include <functional>

// Where renderers get their DirectDraw object: DirectDrawCreate, unless
// another source was set (the tests' source puts faults in); null sets
// DirectDrawCreate back.
using DirectDrawSource = HRESULT (*)(IDirectDraw** out);
void SetDirectDrawSource(DirectDrawSource source);

class CDDrawRenderer {
public:
    CDDrawRenderer();
    virtual ~CDDrawRenderer();
    CDDrawRenderer(const CDDrawRenderer&) = delete;
    CDDrawRenderer& operator=(const CDDrawRenderer&) = delete;

    // Primary surface, off-screen surface of width x height (video memory,
    // else system memory) and a clipper bound to the window. S_OK or
    // E_FAIL; a failed renderer is unusable until the next Create.
    HRESULT Create(HWND hWnd, int width, int height);
    // Draws the DIB onto the off-screen surface at (0, 0), stretching the
    // source rectangle (0, 0, srcWidth, srcHeight) to dstWidth x dstHeight;
    // with the cross-hair flag a dotted cross through the middle follows,
    // then `overlay` draws on the same context (captions): one surface
    // context a picture, which under Wine costs as much as a decode.
    // `bitsSize` is the byte count behind `bits`: a header that describes
    // more pixel data than that, or a source rectangle outside the picture,
    // is refused with E_INVALIDARG before anything is drawn. E_POINTER
    // without an off-screen surface.
    HRESULT DrawImage(int dstWidth, int dstHeight, int srcWidth, int srcHeight, const void* bits, size_t bitsSize,
                      const BITMAPINFO* info, UINT colorUsage, DWORD rop, BOOL crossHair = FALSE,
                      const std::function<void(HDC)>& overlay = {});
    // The same for the source rectangle (srcX, srcY, srcWidth, srcHeight),
    // its origin at the picture's lower left for a bottom-up DIB as
    // StretchDIBits counts it; a rectangle outside the picture is refused.
    HRESULT DrawImageRegion(int dstWidth, int dstHeight, int srcX, int srcY, int srcWidth, int srcHeight,
                            const void* bits, size_t bitsSize, const BITMAPINFO* info, UINT colorUsage, DWORD rop,
                            BOOL crossHair = FALSE, const std::function<void(HDC)>& overlay = {});
    // Fills the whole off-screen surface with the colour, converted to the
    // surface's pixel format (black is 0 in every format).
    HRESULT FillColor(COLORREF color);
    // Stretches the off-screen surface into the destination rectangle. On
    // a lost surface both are restored and the error returned: that
    // picture is not shown, the next one is.
    HRESULT Present();
    // Destination = the window's client rectangle in screen coordinates
    // (the whole screen when not windowed). Callers call it on every move
    // and size change.
    int UpdateDestRect();
    virtual void Release();

    // For drawing captions with GDI: a context on the off-screen surface,
    // given back with ReleaseSurfaceDC. Null without a surface.
    HDC GetSurfaceDC();
    void ReleaseSurfaceDC(HDC hdc);
    IDirectDrawSurface* GetOffscreenSurface() const { return m_pOffscreen; }
    BOOL IsInSystemMemory() const { return m_bSystemMemory; }
    const RECT& GetDestRect() const { return m_rcDest; }
    int Width() const { return m_nWidth; }
    int Height() const { return m_nHeight; }

private:
    bool m_bDrawThroughDC = true;
    IDirectDraw* m_pDirectDraw = nullptr;
    IDirectDrawSurface* m_pPrimary = nullptr;
    IDirectDrawSurface* m_pOffscreen = nullptr;
    HWND m_hWnd = nullptr;
    bool m_bWindowed = false;
    RECT m_rcDest = {};
    BOOL m_bSystemMemory = FALSE;
    int m_nWidth = 0;
    int m_nHeight = 0;
};

// Lives for one drawing call on a surface: holds a reference to it, its
// description and the renderer's draw-through-context mode.
class CDDrawSurfaceDC {
public:
    CDDrawSurfaceDC(IDirectDrawSurface* surface, bool drawThroughDC);
    ~CDDrawSurfaceDC();
    CDDrawSurfaceDC(const CDDrawSurfaceDC&) = delete;
    CDDrawSurfaceDC& operator=(const CDDrawSurfaceDC&) = delete;

    // Restores the surface and reads its description again; E_NOTIMPL for
    // a surface whose format is given only by a FourCC code.
    HRESULT Prepare();
    HRESULT GetDC(HDC* phdc);
    HRESULT ReleaseDC(HDC hdc);
    const DDSURFACEDESC& Description() const { return m_desc; }

private:
    IDirectDrawSurface* m_pSurface;
    DDSURFACEDESC m_desc;
    bool m_bDrawThroughDC;
};
