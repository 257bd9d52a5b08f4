// tagCellAttrs: the attributes of one cell in one record, for reading a cell
// whole (CGridCtrl::GetItem) and for the editors' end notice. The mask says
// which attributes the record means.
#pragma once

#include "framework/Framework.h"

constexpr UINT CA_TEXT = 0x01;
constexpr UINT CA_IMAGE = 0x02;
constexpr UINT CA_PARAM = 0x04;    // the user value
constexpr UINT CA_STATE = 0x08;
constexpr UINT CA_BKCOLOR = 0x10;
constexpr UINT CA_FGCOLOR = 0x20;
constexpr UINT CA_FORMAT = 0x40;
constexpr UINT CA_FONT = 0x80;

struct tagCellAttrs {
    int row = -1;
    int col = -1;
    UINT mask = 0;
    UINT state = 0;
    UINT format = 0;
    CString text;
    int image = -1;
    COLORREF bkColour = CLR_DEFAULT;
    COLORREF fgColour = CLR_DEFAULT;
    LPARAM lParam = 0;
    LOGFONT font = {};
};
