// CSampledStretch: GDI's whole-pixel stretch (COLORONCOLOR) of a 32-bit
// picture into a 32-bit DIB section, done by our own copy. Wine stretches
// a video pane's picture (352 x 240 into a client a few pixels smaller) one
// pixel at a time, at the cost of a decode; which source pixel lands where
// is asked of GDI once per size, by stretching a picture whose pixels hold
// their own coordinates, and the copy then takes runs of whole rows.
#pragma once

#include "framework/Framework.h"

#include "moravel/windows/PixelStamp.h"

#include <vector>

class CSampledStretch {
public:
    // Asks GDI where StretchDIBits in the stretch mode puts the pixels of a
    // picture described by `source` (32 bits, its row order as given) on
    // dstWidth x dstHeight, unless that was asked (or refused) for these
    // sizes and mode already. True when the stretch only takes whole pixels
    // and can be copied (a mode that blends, as HALFTONE does, is refused).
    bool Prepare(const BITMAPINFOHEADER& source, int dstWidth, int dstHeight, int stretchMode = COLORONCOLOR);
    // The picture's bits stretched onto the whole of `pixels` (of the
    // prepared size), as StretchDIBits would have put them.
    void Stretch(const void* bits, const tagDcPixels& pixels) const;

private:
    std::vector<int> m_cols;
    std::vector<int> m_rows;  // source rows in memory order
    BITMAPINFOHEADER m_source = {};
    int m_nDstWidth = 0;
    int m_nDstHeight = 0;
    int m_nMode = 0;
    bool m_bReady = false;
};
