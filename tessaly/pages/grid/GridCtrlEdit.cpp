// CGridCtrl: opening the in-place editors and storing what they end with.
#include "framework/Framework.h"

#include "tessaly/pages/grid/GridCellCombo.h"
#include "tessaly/pages/grid/GridCellEdit.h"
#include "tessaly/pages/grid/GridCtrl.h"

namespace {

// Keys that end an edit and go on editing in the cell they move to.
BOOL ContinuesEditing(UINT key)
{
    switch (key) {
    case VK_TAB:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_END:
    case VK_HOME:
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
        return TRUE;
    default:
        return FALSE;
    }
}

}  // namespace

void CGridCtrl::OnEditCell(int nRow, int nCol, UINT nChar)
{
    EnsureVisible(nRow, nCol);
    if (!IsValid(nRow, nCol) || !IsCellEditable(nRow, nCol) || !IsCellVisible(nRow, nCol))
        return;
    CRect rect;
    if (!GetCellRect(nRow, nCol, &rect))
        return;
    if (SendMessageToParent(nRow, nCol, GN_BEGINEDIT))
        return;
    // The receiver may have changed the grid.
    if (!::IsWindow(m_hWnd) || !IsValid(nRow, nCol) || !GetCellRect(nRow, nCol, &rect))
        return;

    const CString text = GetItemText(nRow, nCol);
    const UINT format = GetItemFormat(nRow, nCol);
    DWORD style = ES_LEFT;
    if (format & DT_RIGHT)
        style = ES_RIGHT;
    else if (format & DT_CENTER)
        style = ES_CENTER;

    // Read after the begin notice, so that a panel may give a column other
    // choices for this row in its handler.
    CStringArray choices;
    if (!GetColumnOptions(nCol, choices)) {
        CreateInPlaceEditControl(rect, style, IDC_GRID_EDITOR, nRow, nCol, text, nChar);
        return;
    }

    int selected = -1;
    if (!text.IsEmpty())
        for (int i = 0; i < choices.GetSize(); ++i)
            if (::lstrcmpiA(choices[i], text) == 0) {
                selected = i;
                break;
            }
    if (selected < 0) {
        // Text that is no choice is offered first; the column keeps its own.
        choices.InsertAt(0, text);
        selected = 0;
    }
    const CString choice = choices[selected];
    CreateInPlaceList(rect, CBS_DROPDOWNLIST, IDC_GRID_EDITOR, nRow, nCol, &choices, choice, nChar);
}

void CGridCtrl::CreateInPlaceEditControl(CRect& rect, DWORD dwStyle, UINT nID, int nRow, int nCol, LPCSTR szText,
                                         UINT nChar)
{
    auto* edit = new CGridCellEdit(this, rect, dwStyle, nID, nRow, nCol, szText, nChar, IsPasswordColumn(nCol));
    if (!edit->m_hWnd)
        delete edit;  // never made: nothing opens
}

void CGridCtrl::CreateInPlaceList(CRect& rect, DWORD dwStyle, UINT nID, int nRow, int nCol, CStringArray* pChoices,
                                  LPCSTR szSelected, UINT nChar)
{
    auto* list = new CGridCellCombo(this, rect, dwStyle, nID, nRow, nCol, *pChoices, szSelected, nChar);
    if (!list->m_hWnd)
        delete list;
}

void CGridCtrl::OnEndInPlaceEdit(NMHDR* pNMHDR, LRESULT* pResult)
{
    *pResult = 0;
    if (!::IsWindow(m_hWnd))
        return;
    const auto* end = reinterpret_cast<const tagCellEditEnd*>(pNMHDR);
    const int row = end->item.row;
    const int col = end->item.col;
    const UINT key = static_cast<UINT>(end->item.lParam);

    OnEndEditCell(row, col, end->item.text);
    InvalidateCellRect(tagCellRef(row, col));
    SendMessageToParent(row, col, GN_ENDEDIT);

    if (ContinuesEditing(key) && ::IsWindow(m_hWnd)) {
        OnKeyDown(key, 0, 0);
        OnEditCell(m_idCurrentCell.row, m_idCurrentCell.col, key);
    }
}

void CGridCtrl::OnEndEditCell(int nRow, int nCol, CString str)
{
    if (str == GetItemText(nRow, nCol))
        return;
    SetModified(TRUE, nRow, nCol);
    SetItemText(nRow, nCol, str);
}
