// The archive player's frame: a captionless pop-up whose only pane is the
// main view. Commands go to the view before the frame.
#pragma once

#include "framework/Framework.h"

#include "brimlet/PlayerWnd.h"

class CMainFrame : public CFrameWnd {
public:
    static constexpr int kMinWidth = 396;
    static constexpr int kMinHeight = 366;

    // The frame as an overlapped window with the title at the default
    // position; PreCreateWindow makes it the skinned pop-up.
    BOOL CreateFrame(LPCSTR title);
    CPlayerWnd* View() { return &m_view; }

    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

protected:
    BOOL PreCreateWindow(CREATESTRUCTA& cs) override;
    BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext) override;
    // The application deletes its frame.
    void PostNcDestroy() override;

    afx_msg int OnCreate(LPCREATESTRUCT create);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnMove(int x, int y);
    afx_msg void OnSizing(UINT side, LPRECT rect);
    afx_msg void OnGetMinMaxInfo(MINMAXINFO* info);

    CPlayerWnd m_view;

    DECLARE_MESSAGE_MAP()
};
