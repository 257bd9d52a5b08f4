// CListCellCombo: a drop-down list of fixed choices laid over one cell of a
// report list. When it loses the focus with a choice selected it reports
// the choice to the list's parent as the end of a label edit (text null
// when cancelled with Escape, lParam the choice's item data); then it
// closes and deletes itself. Closing it without a choice reports nothing.
#pragma once

#include "framework/Framework.h"

class CListCellCombo : public CComboBox {
    DECLARE_DYNAMIC(CListCellCombo)
public:
    // The choices are copied: the caller's list may go away.
    CListCellCombo(int row, int column, CStringList* choices);
    ~CListCellCombo() override;

    BOOL PreTranslateMessage(MSG* pMsg) override;

    int GetRow() const { return row; }
    int GetColumn() const { return column; }
    bool IsCancelled() const { return cancelled != 0; }

protected:
    void PostNcDestroy() override;

    DECLARE_MESSAGE_MAP()
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnKillFocus(CWnd* pNewWnd);
    afx_msg void OnNcDestroy();
    afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnCloseUp();
    afx_msg void OnSize(UINT nType, int cx, int cy);

private:
    int row;
    int column;
    CStringList choices;
    BYTE cancelled;
    BYTE ended;  // the result was reported
};
