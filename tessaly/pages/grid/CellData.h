// CCellData: one cell of the grid, owned by the grid. Its colours may be
// CLR_DEFAULT, which draws the cell in the grid's own colours.
#pragma once

#include "framework/Framework.h"

// Cell state bits.
constexpr UINT CELL_FOCUSED = 0x01;
constexpr UINT CELL_SELECTED = 0x02;
constexpr UINT CELL_DROPHILITED = 0x04;
constexpr UINT CELL_READONLY = 0x08;  // not editable even when the grid is
constexpr UINT CELL_MODIFIED = 0x20;  // changed by the operator

class CCellData : public CObject {
    DECLARE_DYNAMIC(CCellData)
public:
    CCellData() = default;
    ~CCellData() override = default;

    UINT state = 0;
    UINT format = 0;          // DrawText flags of the text
    CString text;
    int image = -1;           // index into the grid's image list; -1 none
    COLORREF bkColour = CLR_DEFAULT;
    COLORREF fgColour = CLR_DEFAULT;
    LOGFONT font = {};
    LPARAM lParam = 0;        // the owner's
};
