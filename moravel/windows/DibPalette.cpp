/*
 * Builds a GDI palette by copying a DIB's colour table into a temporary LOGPALETTE; without a
 * table the object stays without a handle.
 */
#include "framework/Framework.h"

#include "moravel/windows/DibPalette.h"

#include "moravel/windows/DibBitmap.h"

#include <vector>

CDibPalette::CDibPalette(const CDibBitmap& dib)
{
    const int count = dib.NumColors();
    const RGBQUAD* table = dib.GetColorTable();
    if (count <= 0 || !table)
        return;
    // LOGPALETTE already contains one entry, so the buffer has room for one more than count.
    std::vector<BYTE> storage(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * static_cast<size_t>(count));
    LOGPALETTE* palette = reinterpret_cast<LOGPALETTE*>(storage.data());
    palette->palVersion = 0x300;
    palette->palNumEntries = static_cast<WORD>(count);
    for (int i = 0; i < count; ++i) {
        // RGBQUAD stores blue first and PALETTEENTRY red first, hence the copy field by field.
        palette->palPalEntry[i].peRed = table[i].rgbRed;
        palette->palPalEntry[i].peGreen = table[i].rgbGreen;
        palette->palPalEntry[i].peBlue = table[i].rgbBlue;
        palette->palPalEntry[i].peFlags = 0;
    }
    CreatePalette(palette);
}
