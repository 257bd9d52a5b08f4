// What the grid tells its owner (WM_NOTIFY with a tagGridNotify) and what
// its in-place editors tell the grid (WM_NOTIFY from IDC_GRID_EDITOR with a
// tagCellEditEnd). The codes are those of the list view's item and label
// notices, so a handler written for a list reads the same.
#pragma once

#include "framework/Framework.h"
#include "tessaly/pages/grid/CellAttrs.h"

// The focus is about to leave a cell (the old focus cell; answer ignored).
constexpr UINT GN_FOCUSCHANGING = LVN_ITEMCHANGING;
// A cell has become the focus cell.
constexpr UINT GN_FOCUSCHANGED = LVN_ITEMCHANGED;
// An editor is about to open (nonzero keeps it shut), cells were selected
// (the selection-start cell), or Delete, cut or paste is about to change
// a cell.
constexpr UINT GN_BEGINEDIT = LVN_BEGINLABELEDIT;
// An edit was stored, or Delete, cut or paste changed a cell.
constexpr UINT GN_ENDEDIT = LVN_ENDLABELEDIT;

static_assert(static_cast<int>(GN_FOCUSCHANGING) == -100, "notice codes are the list view's");
static_assert(static_cast<int>(GN_FOCUSCHANGED) == -101, "notice codes are the list view's");
static_assert(static_cast<int>(GN_BEGINEDIT) == -105, "notice codes are the list view's");
static_assert(static_cast<int>(GN_ENDEDIT) == -106, "notice codes are the list view's");

// The control id of both in-place editors.
constexpr UINT IDC_GRID_EDITOR = 8;

struct tagGridNotify {
    NMHDR hdr;
    int row;
    int col;
};

// An editor's end: the cell (row, column), mask CA_TEXT | CA_PARAM, the
// editor's text and, as the user value, the key that ended the edit (0 when
// the focus went elsewhere).
struct tagCellEditEnd {
    NMHDR hdr;
    tagCellAttrs item;
};

// Sends the editor's end to its owner, or its parent (the grid) when it has
// none: the cell, the editor's text and the key that ended the edit; then
// has the editor close itself (posted WM_CLOSE).
void SendCellEditEnd(CWnd* pEditor, int nRow, int nCol, UINT nExitKey);
