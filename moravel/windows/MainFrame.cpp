/*
 * Wraps a program's content window in a frame and passes on what happens to it. PreCreateWindow
 * sets class, style and size before the window exists, OnCreateClient has the content make its own
 * window, and OnCreate adds icon and position. From then on moves, focus and commands go to the
 * content, but only while its window exists, because such messages also arrive during creation and
 * teardown. EndViewerProgram takes it all down again.
 */
#include "framework/Framework.h"

#include "moravel/windows/MainFrame.h"

#include "moravel/windows/SiteInfo.h"

BEGIN_MESSAGE_MAP(CMainFrame, CFrameWnd)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_MOVE()
    ON_WM_SIZING()
    ON_WM_GETMINMAXINFO()
    ON_WM_SETFOCUS()
    ON_WM_COPYDATA()
END_MESSAGE_MAP()

CMainFrame::CMainFrame(std::unique_ptr<CFrameContent> content, const FrameLook& look)
    : m_content(std::move(content)), m_look(look)
{
}

BOOL CMainFrame::CreateFrame(LPCSTR title)
{
    return Create(nullptr, title, WS_OVERLAPPEDWINDOW, rectDefault);
}

namespace {

// The suite's frame class (kSuiteFrameClass), registered once; null when
// it could not be.
LPCSTR SuiteFrameClass()
{
    HINSTANCE instance = AfxGetInstanceHandle();
    WNDCLASSA wc = {};
    if (::GetClassInfoA(instance, kSuiteFrameClass, &wc))
        return kSuiteFrameClass;
    wc.lpfnWndProc = ::DefWindowProcA;
    wc.hInstance = instance;
    wc.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = kSuiteFrameClass;
    // A class that turns out to be registered already counts as success, since only its name is
    // needed.
    if (!::RegisterClassA(&wc) && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        return nullptr;
    return kSuiteFrameClass;
}

}  // namespace

BOOL CMainFrame::PreCreateWindow(CREATESTRUCTA& cs)
{
    if (!CFrameWnd::PreCreateWindow(cs))
        return FALSE;
    // The content window covers the whole client area: the frame paints
    // nothing. The suite's own class tells the other programs it is one of
    // theirs (the site-change notice goes to no other).
    LPCSTR suiteClass = SuiteFrameClass();
    cs.lpszClass = suiteClass ? suiteClass : AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_ARROW));
    // Set after the base class has run, so that the look wins over the overlapped style from
    // CreateFrame and the framework's own choices.
    cs.style = static_cast<LONG>(m_look.style);
    if (!m_look.clientEdge)
        cs.dwExStyle &= ~WS_EX_CLIENTEDGE;
    cs.cx = m_look.width;
    cs.cy = m_look.height;
    return TRUE;
}

BOOL CMainFrame::OnCreateClient(LPCREATESTRUCT, CCreateContext*)
{
    return m_content->CreateContent(this);
}

int CMainFrame::OnCreate(LPCREATESTRUCT create)
{
    if (CFrameWnd::OnCreate(create) == -1)
        return -1;
    LPCSTR name = MAKEINTRESOURCEA(m_look.icon);
    // The handle is looked up first because the icon may be in another module than the program
    // itself.
    HICON icon = ::LoadIconA(AfxFindResourceHandle(name, reinterpret_cast<LPCSTR>(RT_GROUP_ICON)), name);
    if (icon) {
        SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
        SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
    }
    if (m_look.centre)
        CenterWindow();
    return 0;
}

// Left empty because the framework's version deletes the object here, and EndViewerProgram deletes
// the frame after DestroyWindow returns.
void CMainFrame::PostNcDestroy()
{
}

// A client area of 800 by 600 gets the region (2,2)-(802,602), or (0,0)-(804,604) in full screen.
// The system owns the region once SetWindowRgn has taken it, so it is not deleted here.
void CMainFrame::OnSize(UINT nType, int cx, int cy)
{
    CFrameWnd::OnSize(nType, cx, cy);
    // The window is its client area without the 2-pixel edge, square
    // corners; in full screen the whole window.
    HRGN region = m_content->IsFullScreen() ? CreateRectRgn(0, 0, cx + 4, cy + 4) : CreateRectRgn(2, 2, cx + 2, cy + 2);
    ::SetWindowRgn(m_hWnd, region, TRUE);
}

void CMainFrame::OnMove(int, int)
{
    Default();
    if (m_content->ContentWnd() && m_content->ContentWnd()->m_hWnd)
        m_content->OnFrameMoved();
}

void CMainFrame::OnSizing(UINT side, LPRECT rect)
{
    if (m_look.minWidth <= 0) {
        Default();
        return;
    }
    (void)side;
    // The left and top edges stay and the right and bottom ones give way, whichever edge is
    // dragged: with a minimum of 400, a width of 399 becomes 400.
    if (rect->right - rect->left <= m_look.minWidth - 1)
        rect->right = rect->left + m_look.minWidth;
    if (rect->bottom - rect->top <= m_look.minHeight - 1)
        rect->bottom = rect->top + m_look.minHeight;
}

void CMainFrame::OnGetMinMaxInfo(MINMAXINFO* info)
{
    if (m_look.minWidth <= 0) {
        Default();
        return;
    }
    info->ptMinTrackSize.x = m_look.minWidth;
    info->ptMinTrackSize.y = m_look.minHeight;
}

void CMainFrame::OnSetFocus(CWnd* oldWnd)
{
    CWnd* content = m_content->ContentWnd();
    if (m_look.focusToContent && content && content->m_hWnd)
        content->SetFocus();
    else
        CFrameWnd::OnSetFocus(oldWnd);
}

BOOL CMainFrame::OnCopyData(CWnd* sender, COPYDATASTRUCT* data)
{
    // A message without a payload is not passed on to the content, but still gets the default
    // handling.
    if (data && data->lpData)
        m_content->OnFrameCopyData(sender, data);
    return static_cast<BOOL>(Default());
}

BOOL CMainFrame::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    CWnd* content = m_content->ContentWnd();
    // Until the content window exists, commands go straight to the frame.
    if (content && content->m_hWnd && content->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    return CFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void EndViewerProgram(CMainFrame*& frame, HMODULE& languageModule)
{
    if (frame) {
        // The window goes before the object, so that the messages of its destruction still find
        // the frame and its content alive.
        if (frame->m_hWnd)
            frame->DestroyWindow();
        delete frame;
        frame = nullptr;
    }
    if (languageModule) {
        // The resource handle must leave the language module before the module is unloaded, or
        // later lookups would search freed memory.
        AfxSetResourceHandle(AfxGetInstanceHandle());
        FreeLibrary(languageModule);
        languageModule = nullptr;
    }
}
