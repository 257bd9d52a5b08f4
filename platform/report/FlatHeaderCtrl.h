// CFlatHeaderCtrl: the report control's column header. It is painted flat
// like CXHeaderCtrl, in the system's button colours, and can show a tool tip
// with an item's text while the pointer rests on the item (a header text is
// often wider than its column).
#pragma once

#include "framework/Framework.h"

#include "platform/header/XHeaderCtrl.h"

class CFlatHeaderCtrl : public CXHeaderCtrl {
    DECLARE_DYNAMIC(CFlatHeaderCtrl)
public:
    CFlatHeaderCtrl();
    ~CFlatHeaderCtrl() override;

    // Switches the item tips on or off; FALSE when the header has no
    // window or the tips cannot be made.
    BOOL EnableItemTips(BOOL bEnable = TRUE);
    BOOL HasItemTips() const { return m_tips.GetSafeHwnd() != nullptr; }
    CToolTipCtrl* GetItemTips() { return HasItemTips() ? &m_tips : nullptr; }
    // One tool per item, over the item, with its text. Kept up to date as
    // items come, go, change or are resized.
    void UpdateItemTips();

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

    CToolTipCtrl m_tips;
};
