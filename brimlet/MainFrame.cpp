#include "framework/Framework.h"

#include "brimlet/MainFrame.h"

#include "brimlet/VideoDlg.h"
#include "resources/brimlet/BrimletRes.h"

BEGIN_MESSAGE_MAP(CMainFrame, CWnd)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_MOVE()
    ON_WM_SIZING()
    ON_WM_GETMINMAXINFO()
    ON_WM_SETFOCUS()
END_MESSAGE_MAP()

BOOL CMainFrame::CreateFrame(LPCSTR title)
{
    LPCSTR cls = AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_ARROW));
    return CreateEx(0, cls, title, WS_POPUP | WS_VISIBLE | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX,
                    CW_USEDEFAULT, CW_USEDEFAULT, kMinWidth, kMinHeight, nullptr, nullptr);
}

int CMainFrame::OnCreate(LPCREATESTRUCT create)
{
    if (CWnd::OnCreate(create) == -1)
        return -1;
    if (!m_view.CreateView(this))
        return -1;
    HICON icon = ::LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDI_BRIMLET));
    if (icon) {
        SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
        SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
    }
    return 0;
}

void CMainFrame::OnSize(UINT, int cx, int cy)
{
    if (m_view.m_hWnd)
        m_view.MoveWindow(0, 0, cx, cy, TRUE);
    HRGN region = CreateRectRgn(2, 2, cx + 2, cy + 2);
    ::SetWindowRgn(m_hWnd, region, TRUE);
}

void CMainFrame::OnMove(int, int)
{
    if (m_view.Video())
        m_view.Video()->Refresh();
}

void CMainFrame::OnSizing(UINT, LPRECT rect)
{
    if (rect->right - rect->left <= kMinWidth - 1)
        rect->right = rect->left + kMinWidth;
    if (rect->bottom - rect->top <= kMinHeight - 1)
        rect->bottom = rect->top + kMinHeight;
}

void CMainFrame::OnGetMinMaxInfo(MINMAXINFO* info)
{
    info->ptMinTrackSize.x = kMinWidth;
    info->ptMinTrackSize.y = kMinHeight;
}

void CMainFrame::OnSetFocus(CWnd*)
{
    if (m_view.m_hWnd)
        m_view.SetFocus();
}

BOOL CMainFrame::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // Commands go to the view first.
    if (m_view.m_hWnd && m_view.SendMessage(WM_COMMAND, wParam, lParam))
        return TRUE;
    return CWnd::OnCommand(wParam, lParam);
}

void CMainFrame::PostNcDestroy()
{
}
