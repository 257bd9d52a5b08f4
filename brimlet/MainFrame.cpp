/*
 * Hosts the main view in a borderless window and keeps the two in step. During creation the window
 * style is replaced, the view is made as the client and the icon is set; afterwards the frame
 * trims its visible region on each resize, refreshes the video on each move and holds a minimum
 * size. Commands are offered to the view before the frame.
 */
#include "framework/Framework.h"

#include "brimlet/MainFrame.h"

#include "brimlet/VideoDlg.h"
#include "resources/brimlet/BrimletRes.h"

BEGIN_MESSAGE_MAP(CMainFrame, CFrameWnd)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_MOVE()
    ON_WM_SIZING()
    ON_WM_GETMINMAXINFO()
END_MESSAGE_MAP()

BOOL CMainFrame::CreateFrame(LPCSTR title)
{
    return Create(nullptr, title, WS_OVERLAPPEDWINDOW, rectDefault);
}

BOOL CMainFrame::PreCreateWindow(CREATESTRUCTA& cs)
{
    if (!CFrameWnd::PreCreateWindow(cs))
        return FALSE;
    cs.lpszClass = AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_ARROW));
    // This replaces the overlapped style given by CreateFrame, so no caption or sizing border is
    // left.
    cs.style = WS_POPUP | WS_VISIBLE | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
    // The whole window is the view's: no sunken edge round the client area.
    cs.dwExStyle &= ~WS_EX_CLIENTEDGE;
    cs.cx = kMinWidth;
    cs.cy = kMinHeight;
    return TRUE;
}

BOOL CMainFrame::OnCreateClient(LPCREATESTRUCT, CCreateContext*)
{
    return m_view.CreateView(this);
}

int CMainFrame::OnCreate(LPCREATESTRUCT create)
{
    // The base call also creates the view, through OnCreateClient; -1 stops the creation of the
    // window.
    if (CFrameWnd::OnCreate(create) == -1)
        return -1;
    LPCSTR name = MAKEINTRESOURCEA(IDI_BRIMLET);
    HICON icon = ::LoadIconA(AfxFindResourceHandle(name, reinterpret_cast<LPCSTR>(RT_GROUP_ICON)), name);
    if (icon) {
        SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
        SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
    }
    return 0;
}

// Empty on purpose: the base version would delete the frame, which its owner deletes too.
void CMainFrame::PostNcDestroy()
{
}

void CMainFrame::OnSize(UINT nType, int cx, int cy)
{
    CFrameWnd::OnSize(nType, cx, cy);
    // Region coordinates start at the window's corner. A client size of 396 by 366 gives the
    // rectangle from 2,2 to 398,368. Once set, the region belongs to the system and must not be
    // deleted here.
    HRGN region = CreateRectRgn(2, 2, cx + 2, cy + 2);
    ::SetWindowRgn(m_hWnd, region, TRUE);
}

void CMainFrame::OnMove(int, int)
{
    // The frame can move before the view has a video window.
    if (m_view.Video())
        m_view.Video()->Refresh();
}

void CMainFrame::OnSizing(UINT, LPRECT rect)
{
    // A width of 395 or less is widened to 396 by moving the right edge; the height is treated
    // alike at the bottom.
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

BOOL CMainFrame::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    // The main view gets every command first, then the frame's routing.
    if (m_view.m_hWnd && m_view.OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    return CFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}
