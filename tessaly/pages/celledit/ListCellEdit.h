// CListCellEdit: an edit box laid over one cell of a report list. It takes
// the focus; when it loses it, it reports the result to the list's parent
// as the list itself reports the end of a label edit (LVN_ENDLABELEDIT,
// text null when cancelled with Escape), destroys its window and deletes
// itself. The list creates it on the heap and keeps no pointer it does not
// drop when told (ICellEditHost).
#pragma once

#include "framework/Framework.h"

class CListCellEdit : public CEdit {
    DECLARE_DYNAMIC(CListCellEdit)
public:
    // The configuration program's lists take 16 characters; the site tree
    // takes 24.
    static constexpr int kDefaultLimit = 16;

    CListCellEdit(int row, int column, const CString& initial, int limit = kDefaultLimit);
    ~CListCellEdit() override;

    BOOL PreTranslateMessage(MSG* pMsg) override;

    int GetRow() const { return row; }
    int GetColumn() const { return column; }
    int GetLimit() const { return limit; }
    bool IsCancelled() const { return cancelled != 0; }

protected:
    void PostNcDestroy() override;

    DECLARE_MESSAGE_MAP()
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnKillFocus(CWnd* pNewWnd);
    afx_msg void OnNcDestroy();
    afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);

private:
    // Widens the editor to hold text plus a margin, up to the list's edge.
    void GrowToFit(const CString& text);

    int row;
    int column;
    CString initialText;
    BYTE cancelled;
    int limit;
    BYTE ended;  // the result was reported
};
