// DirectDraw with faults put in, for the display's error paths: a source
// for the renderer (SetDirectDrawSource) that refuses DirectDraw, or hands
// out the system's DirectDraw wrapped so that it refuses video memory or
// reports its surfaces lost. Everything else goes to the system's objects.
#pragma once

#include "framework/Framework.h"

#include <ddraw.h>

#include <mutex>
#include <set>
#include <vector>

#include "moravel/windows/DDrawRenderer.h"

// Shared by reference between the test and the wrappers. The switches are read at each call, so a
// test can change them while a renderer is running; the records grow until the test clears them.
struct tagDDrawFaults {
    bool refuseDirectDraw = false;    // DirectDrawCreate fails
    bool refuseVideoMemory = false;   // a surface in video memory cannot be made
    bool refuseSystemMemory = false;  // nor one in system memory
    // One countdown for all surfaces together. With 2, the next two Blt calls fail without drawing
    // and the third goes through.
    int loseNextBlts = 0;             // that many Blt calls report a lost surface
    // What happened.
    std::vector<DWORD> surfaceCaps;   // the caps of every surface asked for
    int restores = 0;                 // Restore calls on any surface
};

// Stands in for one system surface and holds one reference to it. It counts its own references and
// deletes itself at the last Release, so it must be made with new.
class CFaultySurface : public IDirectDrawSurface {
public:
    // Takes over the caller's reference to inner without adding one. Entering itself in Live is
    // what lets Inner recognise it later.
    CFaultySurface(IDirectDrawSurface* inner, tagDDrawFaults& faults) : m_pInner(inner), m_faults(faults)
    {
        std::lock_guard<std::mutex> hold(Lock());
        Live().insert(this);
    }
    // The system's surface behind one of ours; any other as it is.
    static IDirectDrawSurface* Inner(IDirectDrawSurface* surface)
    {
        std::lock_guard<std::mutex> hold(Lock());
        // The cast pointer is only compared with the set's entries; a member is read only after a
        // match. So the system's own surfaces, and null for a fill without a source, come back
        // unchanged.
        auto it = Live().find(static_cast<CFaultySurface*>(surface));
        return it == Live().end() ? surface : (*it)->m_pInner;
    }

    // The answer is the system's interface, not a wrapper: calls made through it bypass the
    // faults, and its references are counted on the inner surface.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override
    {
        return m_pInner->QueryInterface(riid, out);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_nRefs; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // Kept in a local because the object may be gone by the time the count is returned.
        ULONG left = --m_nRefs;
        if (left == 0) {
            {
                // Leaves the set before it is deleted, so Inner cannot find a dead wrapper. The
                // inner block frees the lock before the system's surface is released.
                std::lock_guard<std::mutex> hold(Lock());
                Live().erase(this);
            }
            m_pInner->Release();
            delete this;
        }
        return left;
    }
    HRESULT STDMETHODCALLTYPE AddAttachedSurface(IDirectDrawSurface* s) override
    {
        // A surface passed as an argument is unwrapped first, here and in the calls below: the
        // system's code expects its own objects and could not work with a wrapper.
        return m_pInner->AddAttachedSurface(Inner(s));
    }
    HRESULT STDMETHODCALLTYPE AddOverlayDirtyRect(LPRECT r) override { return m_pInner->AddOverlayDirtyRect(r); }
    HRESULT STDMETHODCALLTYPE Blt(RECT* dst, IDirectDrawSurface* src, RECT* srcRect, DWORD flags, DDBLTFX* fx) override
    {
        // Reports the loss without touching the real surface, so the caller's recovery runs while
        // Restore still has a sound surface to work on.
        if (m_faults.loseNextBlts > 0) {
            --m_faults.loseNextBlts;
            return DDERR_SURFACELOST;
        }
        return m_pInner->Blt(dst, Inner(src), srcRect, flags, fx);
    }
    HRESULT STDMETHODCALLTYPE BltBatch(DDBLTBATCH* b, DWORD n, DWORD f) override { return m_pInner->BltBatch(b, n, f); }
    HRESULT STDMETHODCALLTYPE BltFast(DWORD x, DWORD y, IDirectDrawSurface* s, RECT* r, DWORD f) override
    {
        return m_pInner->BltFast(x, y, Inner(s), r, f);
    }
    HRESULT STDMETHODCALLTYPE DeleteAttachedSurface(DWORD f, IDirectDrawSurface* s) override
    {
        return m_pInner->DeleteAttachedSurface(f, Inner(s));
    }
    HRESULT STDMETHODCALLTYPE EnumAttachedSurfaces(void* c, LPDDENUMSURFACESCALLBACK cb) override
    {
        return m_pInner->EnumAttachedSurfaces(c, cb);
    }
    HRESULT STDMETHODCALLTYPE EnumOverlayZOrders(DWORD f, void* c, LPDDENUMSURFACESCALLBACK cb) override
    {
        return m_pInner->EnumOverlayZOrders(f, c, cb);
    }
    HRESULT STDMETHODCALLTYPE Flip(IDirectDrawSurface* s, DWORD f) override { return m_pInner->Flip(Inner(s), f); }
    HRESULT STDMETHODCALLTYPE GetAttachedSurface(DDSCAPS* c, IDirectDrawSurface** s) override
    {
        // Hands out the system's surface unwrapped. It can still be passed back in, since Inner
        // lets it through as it is.
        return m_pInner->GetAttachedSurface(c, s);
    }
    HRESULT STDMETHODCALLTYPE GetBltStatus(DWORD f) override { return m_pInner->GetBltStatus(f); }
    HRESULT STDMETHODCALLTYPE GetCaps(DDSCAPS* c) override { return m_pInner->GetCaps(c); }
    HRESULT STDMETHODCALLTYPE GetClipper(IDirectDrawClipper** c) override { return m_pInner->GetClipper(c); }
    HRESULT STDMETHODCALLTYPE GetColorKey(DWORD f, DDCOLORKEY* k) override { return m_pInner->GetColorKey(f, k); }
    HRESULT STDMETHODCALLTYPE GetDC(HDC* dc) override { return m_pInner->GetDC(dc); }
    HRESULT STDMETHODCALLTYPE GetFlipStatus(DWORD f) override { return m_pInner->GetFlipStatus(f); }
    HRESULT STDMETHODCALLTYPE GetOverlayPosition(LPLONG x, LPLONG y) override
    {
        return m_pInner->GetOverlayPosition(x, y);
    }
    HRESULT STDMETHODCALLTYPE GetPalette(IDirectDrawPalette** p) override { return m_pInner->GetPalette(p); }
    HRESULT STDMETHODCALLTYPE GetPixelFormat(DDPIXELFORMAT* f) override { return m_pInner->GetPixelFormat(f); }
    HRESULT STDMETHODCALLTYPE GetSurfaceDesc(DDSURFACEDESC* d) override { return m_pInner->GetSurfaceDesc(d); }
    HRESULT STDMETHODCALLTYPE Initialize(IDirectDraw* dd, DDSURFACEDESC* d) override
    {
        return m_pInner->Initialize(dd, d);
    }
    // Gives the true state, which an injected loss does not change; a caller learns of that loss
    // from the result of Blt.
    HRESULT STDMETHODCALLTYPE IsLost() override { return m_pInner->IsLost(); }
    HRESULT STDMETHODCALLTYPE Lock(RECT* r, DDSURFACEDESC* d, DWORD f, HANDLE e) override
    {
        return m_pInner->Lock(r, d, f, e);
    }
    HRESULT STDMETHODCALLTYPE ReleaseDC(HDC dc) override { return m_pInner->ReleaseDC(dc); }
    HRESULT STDMETHODCALLTYPE Restore() override
    {
        // Counted before the call, so a Restore that fails counts too.
        ++m_faults.restores;
        return m_pInner->Restore();
    }
    HRESULT STDMETHODCALLTYPE SetClipper(IDirectDrawClipper* c) override { return m_pInner->SetClipper(c); }
    HRESULT STDMETHODCALLTYPE SetColorKey(DWORD f, DDCOLORKEY* k) override { return m_pInner->SetColorKey(f, k); }
    HRESULT STDMETHODCALLTYPE SetOverlayPosition(LONG x, LONG y) override
    {
        return m_pInner->SetOverlayPosition(x, y);
    }
    HRESULT STDMETHODCALLTYPE SetPalette(IDirectDrawPalette* p) override { return m_pInner->SetPalette(p); }
    HRESULT STDMETHODCALLTYPE Unlock(void* d) override { return m_pInner->Unlock(d); }
    HRESULT STDMETHODCALLTYPE UpdateOverlay(RECT* sr, IDirectDrawSurface* s, RECT* dr, DWORD f, DDOVERLAYFX* fx) override
    {
        return m_pInner->UpdateOverlay(sr, Inner(s), dr, f, fx);
    }
    HRESULT STDMETHODCALLTYPE UpdateOverlayDisplay(DWORD f) override { return m_pInner->UpdateOverlayDisplay(f); }
    HRESULT STDMETHODCALLTYPE UpdateOverlayZOrder(DWORD f, IDirectDrawSurface* s) override
    {
        return m_pInner->UpdateOverlayZOrder(f, Inner(s));
    }

private:
    // Shares its name with the surface's Lock; the call without arguments picks this one. It
    // guards Live alone, not the faults.
    static std::mutex& Lock()
    {
        static std::mutex lock;
        return lock;
    }
    // Created at first use and shared by all surfaces, whichever DirectDraw object made them.
    static std::set<CFaultySurface*>& Live()
    {
        static std::set<CFaultySurface*> live;
        return live;
    }

    IDirectDrawSurface* m_pInner;
    // A reference, so the faults must outlive every surface and DirectDraw object made with them.
    tagDDrawFaults& m_faults;
    ULONG m_nRefs = 1;
};

// Wraps one system DirectDraw with the same counting as the surfaces. Its main work is in
// CreateSurface, which refuses or wraps; the other calls on the device pass straight through, with
// surface arguments unwrapped.
class CFaultyDirectDraw : public IDirectDraw {
public:
    CFaultyDirectDraw(IDirectDraw* inner, tagDDrawFaults& faults) : m_pInner(inner), m_faults(faults) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override
    {
        return m_pInner->QueryInterface(riid, out);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_nRefs; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        ULONG left = --m_nRefs;
        if (left == 0) {
            m_pInner->Release();
            delete this;
        }
        return left;
    }
    HRESULT STDMETHODCALLTYPE Compact() override { return m_pInner->Compact(); }
    HRESULT STDMETHODCALLTYPE CreateClipper(DWORD f, IDirectDrawClipper** c, IUnknown* o) override
    {
        return m_pInner->CreateClipper(f, c, o);
    }
    HRESULT STDMETHODCALLTYPE CreatePalette(DWORD f, PALETTEENTRY* t, IDirectDrawPalette** p, IUnknown* o) override
    {
        return m_pInner->CreatePalette(f, t, p, o);
    }
    HRESULT STDMETHODCALLTYPE CreateSurface(DDSURFACEDESC* desc, IDirectDrawSurface** surface, IUnknown* o) override
    {
        // The caps field means something only when DDSD_CAPS is set; otherwise, or without a
        // description, 0 is recorded.
        const DWORD caps = desc && (desc->dwFlags & DDSD_CAPS) ? desc->ddsCaps.dwCaps : 0;
        // Noted before any refusal, so a fallback shows as two entries: first the video memory
        // request, then the system memory one.
        m_faults.surfaceCaps.push_back(caps);
        // Judges only what the caller asked for by name. A request with neither memory bit, such
        // as a primary surface with just that cap, passes even when both switches are on.
        if ((m_faults.refuseVideoMemory && (caps & DDSCAPS_VIDEOMEMORY)) ||
            (m_faults.refuseSystemMemory && (caps & DDSCAPS_SYSTEMMEMORY))) {
            // Leaves no stale pointer behind a failed call that the caller might release.
            if (surface)
                *surface = nullptr;
            return DDERR_OUTOFVIDEOMEMORY;
        }
        // The real surface goes into a local first, so on success the caller sees only the
        // wrapper. If the system fails, its own error is passed on and nothing is wrapped.
        IDirectDrawSurface* inner = nullptr;
        HRESULT hr = m_pInner->CreateSurface(desc, &inner, o);
        if (FAILED(hr) || !inner)
            return hr;
        *surface = new CFaultySurface(inner, m_faults);
        return hr;
    }
    HRESULT STDMETHODCALLTYPE DuplicateSurface(IDirectDrawSurface* s, IDirectDrawSurface** d) override
    {
        // The source is unwrapped, but the copy is handed out as the system's surface, so its Blt
        // calls meet no faults.
        return m_pInner->DuplicateSurface(CFaultySurface::Inner(s), d);
    }
    HRESULT STDMETHODCALLTYPE EnumDisplayModes(DWORD f, DDSURFACEDESC* d, void* c, LPDDENUMMODESCALLBACK cb) override
    {
        return m_pInner->EnumDisplayModes(f, d, c, cb);
    }
    HRESULT STDMETHODCALLTYPE EnumSurfaces(DWORD f, DDSURFACEDESC* d, void* c, LPDDENUMSURFACESCALLBACK cb) override
    {
        return m_pInner->EnumSurfaces(f, d, c, cb);
    }
    HRESULT STDMETHODCALLTYPE FlipToGDISurface() override { return m_pInner->FlipToGDISurface(); }
    HRESULT STDMETHODCALLTYPE GetCaps(DDCAPS* d, DDCAPS* h) override { return m_pInner->GetCaps(d, h); }
    HRESULT STDMETHODCALLTYPE GetDisplayMode(DDSURFACEDESC* d) override { return m_pInner->GetDisplayMode(d); }
    HRESULT STDMETHODCALLTYPE GetFourCCCodes(LPDWORD n, LPDWORD c) override { return m_pInner->GetFourCCCodes(n, c); }
    HRESULT STDMETHODCALLTYPE GetGDISurface(IDirectDrawSurface** s) override { return m_pInner->GetGDISurface(s); }
    HRESULT STDMETHODCALLTYPE GetMonitorFrequency(LPDWORD f) override { return m_pInner->GetMonitorFrequency(f); }
    HRESULT STDMETHODCALLTYPE GetScanLine(LPDWORD l) override { return m_pInner->GetScanLine(l); }
    HRESULT STDMETHODCALLTYPE GetVerticalBlankStatus(BOOL* b) override { return m_pInner->GetVerticalBlankStatus(b); }
    HRESULT STDMETHODCALLTYPE Initialize(GUID* g) override { return m_pInner->Initialize(g); }
    HRESULT STDMETHODCALLTYPE RestoreDisplayMode() override { return m_pInner->RestoreDisplayMode(); }
    HRESULT STDMETHODCALLTYPE SetCooperativeLevel(HWND w, DWORD f) override { return m_pInner->SetCooperativeLevel(w, f); }
    HRESULT STDMETHODCALLTYPE SetDisplayMode(DWORD w, DWORD h, DWORD b) override
    {
        return m_pInner->SetDisplayMode(w, h, b);
    }
    HRESULT STDMETHODCALLTYPE WaitForVerticalBlank(DWORD f, HANDLE e) override
    {
        return m_pInner->WaitForVerticalBlank(f, e);
    }

private:
    IDirectDraw* m_pInner;
    tagDDrawFaults& m_faults;
    ULONG m_nRefs = 1;
};

// While it lives, every renderer gets its DirectDraw through these faults.
class CDDrawFaultScope {
public:
    CDDrawFaultScope()
    {
        // Set before the source is installed, so Create finds the faults from its first call on.
        // There is one pointer for the whole program, so only one scope can be in force at a time.
        s_pFaults = &faults;
        SetDirectDrawSource(Create);
    }
    ~CDDrawFaultScope()
    {
        // Undone in reverse: the source is taken away before the pointer is cleared. Renderers
        // should have released their objects by then, because those refer to the faults member
        // that dies with this scope.
        SetDirectDrawSource(nullptr);
        s_pFaults = nullptr;
    }
    // A copy would clear the shared pointer and the source when it ended, while the first scope
    // was still in use.
    CDDrawFaultScope(const CDDrawFaultScope&) = delete;
    CDDrawFaultScope& operator=(const CDDrawFaultScope&) = delete;

    tagDDrawFaults faults;

private:
    // Static because the source is a plain function with no object to go with it; it reaches the
    // faults through s_pFaults.
    static HRESULT Create(IDirectDraw** out)
    {
        *out = nullptr;
        // Fails before the system is asked, so the refusal works the same on a machine with
        // working DirectDraw.
        if (!s_pFaults || s_pFaults->refuseDirectDraw)
            return DDERR_NODIRECTDRAWHW;
        IDirectDraw* inner = nullptr;
        HRESULT hr = ::DirectDrawCreate(nullptr, &inner, nullptr);
        // A success without an object becomes E_FAIL, so a caller that gets S_OK also gets a
        // usable pointer.
        if (FAILED(hr) || !inner)
            return FAILED(hr) ? hr : E_FAIL;
        *out = new CFaultyDirectDraw(inner, *s_pFaults);
        return S_OK;
    }
    // Inline, so the header can be included in several source files and they all share one
    // pointer.
    static inline tagDDrawFaults* s_pFaults = nullptr;
};
