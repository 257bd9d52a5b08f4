// CDibPalette: a logical palette made from a DIB's colour table.
#pragma once

#include "framework/Framework.h"

class CDibBitmap;

class CDibPalette : public CPalette {
public:
    // One entry per colour-table entry of the DIB (red, green, blue, no
    // flags). The palette is empty when the DIB has no table.
    explicit CDibPalette(const CDibBitmap& dib);
};
