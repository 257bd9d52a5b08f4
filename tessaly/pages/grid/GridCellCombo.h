// CGridCellCombo: the grid's in-place drop-down list, for a column with
// choices. It covers the cell with its selection field and drops a list
// as wide as its widest choice; when it loses the focus it tells the grid
// (or its owner) the chosen text and the key that ended the edit
// (tagCellEditEnd), closes and deletes itself.
#pragma once

#include "framework/Framework.h"
#include "tessaly/pages/grid/GridNotify.h"

class CGridCellCombo : public CComboBox {
    DECLARE_DYNAMIC(CGridCellCombo)
public:
    // Rows of the dropped list the box makes room for.
    static constexpr int kDropDownRows = 4;

    // Made on the heap by the grid. sInitText is selected (the first choice
    // that begins with it); firstChar is not used, a drop-down list having
    // no edit part.
    CGridCellCombo(CWnd* pParent, CRect& rect, DWORD dwStyle, UINT nID, int nRow, int nCol,
                   CStringArray& choices, CString sInitText, UINT nFirstChar);
    ~CGridCellCombo() override = default;

    int GetRow() const { return m_nRow; }
    int GetColumn() const { return m_nCol; }
    UINT GetExitKey() const { return m_nLastChar; }

protected:
    void PostNcDestroy() override;

    DECLARE_MESSAGE_MAP()
    afx_msg void OnKillFocus(CWnd* pNewWnd);
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg UINT OnGetDlgCode();

    void EndEdit(UINT nKey);
    // The first item that is exactly the text, or CB_ERR.
    int FindItem(const CString& text) const;

    int m_nNumLines = kDropDownRows;
    CString m_sInitText;
    int m_nRow;
    int m_nCol;
    UINT m_nLastChar = 0;
    BOOL m_bExitOnArrows = FALSE;
    BOOL m_bIgnoreNextEnter = TRUE;  // the release of the key that opened it
    CWnd* m_pGrid;
    BOOL m_bEnded = FALSE;  // the end notice went out
};
