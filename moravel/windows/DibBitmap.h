// CDibBitmap: one device-independent bitmap held in memory as a packed
// DIB (header, colour table, pixel rows) and drawn with StretchDIBits. The
// skins of the viewer programs load a bitmap resource by number, draw it
// once or tile it, and discard it; since the resource comes from the
// current resource module, a language library can replace it.
#pragma once

#include "framework/Framework.h"

#include <memory>
#include <vector>

class CDibPalette;

class CDibBitmap {
public:
    CDibBitmap();
    virtual ~CDibBitmap();
    CDibBitmap(const CDibBitmap&) = delete;
    CDibBitmap& operator=(const CDibBitmap&) = delete;

    // Loads bitmap `id` of the current resource module. FALSE when there
    // is none or it could not be converted; nothing is shown.
    BOOL LoadResource(UINT id);
    // Takes a copy of the bitmap's pixels as seen through the context:
    // 1, 4 and 8 bits per pixel keep their depth and colour table, deeper
    // bitmaps become 24 bits per pixel.
    BOOL FromBitmap(CDC* pDC, CBitmap* pBitmap);

    // The whole DIB stretched to the rectangle; an empty DIB draws nothing.
    virtual void StretchDraw(CDC* pDC, int x, int y, int width, int height);
    // At the DIB's own size.
    virtual void Draw(CDC* pDC, int x, int y);

    BOOL IsEmpty() const { return m_pInfo == nullptr; }
    int Width() const;
    int Height() const;
    int NumColors() const;
    BITMAPINFO* GetInfo() const { return m_pInfo; }
    RGBQUAD* GetColorTable() const;
    BYTE* GetBits() const { return m_pBits; }
    CDibPalette* GetPalette() const { return m_pPalette; }

private:
    void Free();

    BITMAPINFO* m_pInfo = nullptr;
    BYTE* m_pBits = nullptr;
    CDibPalette* m_pPalette = nullptr;
    std::vector<BYTE> m_info;  // storage behind m_pInfo
    std::vector<BYTE> m_bits;  // storage behind m_pBits
};
