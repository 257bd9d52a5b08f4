// CGridCellEdit: the grid's in-place edit box. Opened exactly over a cell,
// it takes the keyboard focus; when it loses the focus, however that
// happens, it tells the grid (or its owner) the text and the key that ended
// the edit (tagCellEditEnd), closes and deletes itself.
#pragma once

#include "framework/Framework.h"
#include "tessaly/pages/grid/GridNotify.h"

class CGridCellEdit : public CEdit {
    DECLARE_DYNAMIC(CGridCellEdit)
public:
    // Made on the heap by the grid; the caret is placed by firstChar
    // (VK_LBUTTON, Enter: after the text; Backspace: the last character
    // goes; Tab, blank, paging and arrow codes: the whole text selected;
    // another character: it replaces the text). A password edit shows "*"
    // for every character through the edit's own password character.
    CGridCellEdit(CWnd* pParent, CRect& rect, DWORD dwStyle, UINT nID, int nRow, int nCol, CString sInitText,
                  UINT nFirstChar, BOOL bPassword = FALSE);
    ~CGridCellEdit() override = default;

    int GetRow() const { return m_nRow; }
    int GetColumn() const { return m_nCol; }
    UINT GetExitKey() const { return m_nLastChar; }

    // Ends the edit as a key would: the focus goes back to the grid.
    void EndEdit(UINT nKey);

protected:
    void PostNcDestroy() override;

    DECLARE_MESSAGE_MAP()
    afx_msg void OnKillFocus(CWnd* pNewWnd);
    afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg UINT OnGetDlgCode();
    afx_msg void OnSysChar(UINT nChar, UINT nRepCnt, UINT nFlags);

    // Widens the box for a text that no longer fits, up to the grid's
    // right edge.
    void FitText();

    BOOL m_bPassword;
    int m_nRow;
    int m_nCol;
    CString m_sInitText;
    UINT m_nLastChar = 0;
    BOOL m_bExitOnArrows;
    CRect m_Rect;
    BOOL m_bEnded = FALSE;  // the end notice went out
};
