// The archive player's frame: a captionless pop-up holding the main view.
#pragma once

#include "framework/Framework.h"

#include "brimlet/PlayerWnd.h"

class CMainFrame : public CWnd {
public:
    static constexpr int kMinWidth = 396;
    static constexpr int kMinHeight = 366;

    BOOL CreateFrame(LPCSTR title);
    CPlayerWnd* View() { return &m_view; }

protected:
    afx_msg int OnCreate(LPCREATESTRUCT create);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnMove(int x, int y);
    afx_msg void OnSizing(UINT side, LPRECT rect);
    afx_msg void OnGetMinMaxInfo(MINMAXINFO* info);
    afx_msg void OnSetFocus(CWnd* old);
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void PostNcDestroy() override;

    CPlayerWnd m_view;

    DECLARE_MESSAGE_MAP()
};
