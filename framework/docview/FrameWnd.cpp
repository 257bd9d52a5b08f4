#include "framework/Framework.h"
#include "framework/data/Language.h"

IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_CLOSE()
    ON_WM_SIZE()
    ON_WM_SETFOCUS()
    ON_WM_ERASEBKGND()
    ON_WM_INITMENUPOPUP()
    ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
END_MESSAGE_MAP()

const CRect CFrameWnd::rectDefault(CW_USEDEFAULT, CW_USEDEFAULT, 0, 0);

CFrameWnd::CFrameWnd() = default;

CFrameWnd::~CFrameWnd() = default;

void CFrameWnd::PostNcDestroy()
{
    delete this;
}

BOOL CFrameWnd::PreCreateWindow(CREATESTRUCTA& cs)
{
    if (!cs.lpszClass)
        cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursorA(nullptr, IDC_ARROW),
                                           reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1));
    if (cs.style & FWS_ADDTOTITLE)
        cs.style |= FWS_PREFIXTITLE;
    // The client area sits in a sunken edge, as the panes expect.
    cs.dwExStyle |= WS_EX_CLIENTEDGE;
    return TRUE;
}

BOOL CFrameWnd::Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                       CWnd* pParentWnd, LPCSTR lpszMenuName, DWORD dwExStyle, CCreateContext* pContext)
{
    HMENU menu = nullptr;
    if (lpszMenuName)
        menu = AfxLoadMenu(lpszMenuName);
    m_strTitle = lpszWindowName ? lpszWindowName : "";
    if (!CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, rect.left, rect.top, rect.right - rect.left,
                  rect.bottom - rect.top, pParentWnd->GetSafeHwnd(), menu, pContext)) {
        // The object may be gone (a frame deletes itself): touch nothing.
        if (menu)
            ::DestroyMenu(menu);
        return FALSE;
    }
    // A PreCreateWindow that dropped the menu leaves it to us.
    if (menu && ::GetMenu(m_hWnd) != menu)
        ::DestroyMenu(menu);
    return TRUE;
}

BOOL CFrameWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext)
{
    m_nIDHelp = nIDResource;
    LPCSTR name = MAKEINTRESOURCEA(nIDResource);
    CString full;
    full.LoadString(nIDResource);
    CString title;
    AfxExtractSubString(title, full, 0, '\n');
    // The frame's icon, when there is one, through a class of its own.
    LPCSTR className = nullptr;
    HINSTANCE iconModule = AfxFindResourceHandle(name, reinterpret_cast<LPCSTR>(RT_GROUP_ICON));
    if (HICON icon = ::LoadIconA(iconModule, name))
        className = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursorA(nullptr, IDC_ARROW),
                                        reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1), icon);
    HINSTANCE menuModule = AfxFindResourceHandle(name, reinterpret_cast<LPCSTR>(RT_MENU));
    LPCSTR menuName = ::FindResourceA(menuModule, name, reinterpret_cast<LPCSTR>(RT_MENU)) ? name : nullptr;
    // The accelerators are loaded before the window: the object may be gone
    // after a refused creation.
    HINSTANCE accelModule = AfxFindResourceHandle(name, reinterpret_cast<LPCSTR>(RT_ACCELERATOR));
    HACCEL accel = ::LoadAcceleratorsA(accelModule, name);
    if (accel)
        m_hAccelTable = accel;
    if (!Create(className, title, dwDefaultStyle, rectDefault, pParentWnd, menuName, 0, pContext))
        return FALSE;
    return TRUE;
}

BOOL CFrameWnd::LoadAccelTable(LPCSTR lpszResourceName)
{
    if (m_hAccelTable)
        return FALSE;  // one table for the life of the frame
    HINSTANCE module = AfxFindResourceHandle(lpszResourceName, reinterpret_cast<LPCSTR>(RT_ACCELERATOR));
    m_hAccelTable = ::LoadAcceleratorsA(module, lpszResourceName);
    return m_hAccelTable != nullptr;
}

int CFrameWnd::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CWnd::OnCreate(lpCreateStruct) == -1)
        return -1;
    auto* context = static_cast<CCreateContext*>(lpCreateStruct->lpCreateParams);
    if (!OnCreateClient(lpCreateStruct, context))
        return -1;
    RecalcLayout();
    return 0;
}

BOOL CFrameWnd::OnCreateClient(LPCREATESTRUCT, CCreateContext* pContext)
{
    if (pContext && pContext->m_pNewViewClass)
        return CreateView(pContext, AFX_IDW_PANE_FIRST) != nullptr;
    return TRUE;
}

CWnd* CFrameWnd::CreateView(CCreateContext* pContext, UINT nID)
{
    if (!pContext || !pContext->m_pNewViewClass)
        return nullptr;
    CObject* object = pContext->m_pNewViewClass->CreateObject();
    auto* view = object ? DYNAMIC_DOWNCAST(CWnd, object) : nullptr;
    if (!view) {
        delete object;
        return nullptr;
    }
    // A view that fails deletes itself with its window.
    if (!view->Create(nullptr, nullptr, AFX_WS_DEFAULT_VIEW, CRect(0, 0, 0, 0), this, nID, pContext))
        return nullptr;
    return view;
}

void CFrameWnd::OnDestroy()
{
    // The active view is going with its window. (A table loaded from the
    // resources is the system's to free.)
    m_pViewActive = nullptr;
    m_hAccelTable = nullptr;
    CWnd::OnDestroy();
}

void CFrameWnd::OnClose()
{
    CDocument* document = GetActiveDocument();
    if (document && !document->CanCloseFrame(this))
        return;
    CWinApp* app = AfxGetApp();
    if (app && app->m_pMainWnd == this) {
        // The main window closes every document; closing them may destroy
        // this frame already.
        if (!app->SaveAllModified())
            return;
        app->CloseAllDocuments(FALSE);
        if (!app->m_pMainWnd)
            return;
    }
    if (document && ::IsWindow(m_hWnd))
        document->PreCloseFrame(this);
    if (::IsWindow(m_hWnd))
        DestroyWindow();
}

void CFrameWnd::OnSize(UINT nType, int cx, int cy)
{
    CWnd::OnSize(nType, cx, cy);
    if (nType != SIZE_MINIMIZED)
        RecalcLayout();
}

void CFrameWnd::OnSetFocus(CWnd* pOldWnd)
{
    // The focus belongs to the active view (else the pane).
    CWnd* target = m_pViewActive;
    if (!target)
        target = GetDescendantWindow(AFX_IDW_PANE_FIRST, TRUE);
    if (target && target->m_hWnd)
        target->SetFocus();
    else
        CWnd::OnSetFocus(pOldWnd);
}

BOOL CFrameWnd::OnEraseBkgnd(CDC* pDC)
{
    // The pane covers the client area: erasing under it only flickers.
    if (CWnd* pane = GetDescendantWindow(AFX_IDW_PANE_FIRST, TRUE)) {
        if (pane->IsWindowVisible())
            return TRUE;
    }
    return CWnd::OnEraseBkgnd(pDC);
}

void CFrameWnd::RecalcLayout(BOOL)
{
    if (!m_hWnd)
        return;
    HWND pane = ::GetDlgItem(m_hWnd, AFX_IDW_PANE_FIRST);
    if (!pane)
        return;
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    ::SetWindowPos(pane, nullptr, client.left, client.top, client.right - client.left, client.bottom - client.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
}

void CFrameWnd::SetActiveView(CView* pViewNew, BOOL bNotify)
{
    CView* old = m_pViewActive;
    if (pViewNew == old)
        return;
    // No view is active while the two are told.
    m_pViewActive = nullptr;
    if (bNotify && old)
        old->OnActivateView(FALSE, pViewNew, old);
    m_pViewActive = pViewNew;
    if (bNotify && pViewNew)
        pViewNew->OnActivateView(TRUE, pViewNew, old);
}

CDocument* CFrameWnd::GetActiveDocument()
{
    return m_pViewActive ? m_pViewActive->GetDocument() : nullptr;
}

void CFrameWnd::ActivateFrame(int nCmdShow)
{
    if (nCmdShow == -1) {
        if (!IsWindowVisible())
            nCmdShow = SW_SHOWNORMAL;
        else if (IsIconic())
            nCmdShow = SW_RESTORE;
    }
    if (nCmdShow != -1)
        ShowWindow(nCmdShow);
    if (!(GetStyle() & WS_CHILD)) {
        HWND popup = ::GetLastActivePopup(m_hWnd);
        ::BringWindowToTop(popup && ::IsWindowVisible(popup) ? popup : m_hWnd);
    }
}

namespace {

// The frame's first pane as a view: the view numbered AFX_IDW_PANE_FIRST,
// the frame's own child or a splitter's first pane.
CView* FirstPaneView(HWND parent)
{
    for (HWND child = ::GetTopWindow(parent); child; child = ::GetNextWindow(child, GW_HWNDNEXT)) {
        if (static_cast<UINT>(::GetDlgCtrlID(child)) != AFX_IDW_PANE_FIRST)
            continue;
        CWnd* wnd = CWnd::FromHandlePermanent(child);
        if (wnd && wnd->IsKindOf(RUNTIME_CLASS(CView)))
            return static_cast<CView*>(wnd);
        if (CView* view = FirstPaneView(child))
            return view;
    }
    return nullptr;
}

}  // namespace

void CFrameWnd::InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible)
{
    (void)pDoc;
    CView* view = m_pViewActive;
    if (!view) {
        view = FirstPaneView(m_hWnd);
        if (view)
            SetActiveView(view, FALSE);
    }
    if (bMakeVisible) {
        SendMessageToDescendants(WM_INITIALUPDATE, 0, 0, TRUE, TRUE);
        // The main window shows as the program was asked to start, once.
        int nCmdShow = -1;
        CWinApp* app = AfxGetApp();
        if (app && app->m_pMainWnd == this) {
            nCmdShow = app->m_nCmdShow;
            app->m_nCmdShow = -1;
        }
        ActivateFrame(nCmdShow);
        if (view)
            view->OnActivateView(TRUE, view, view);
    }
    OnUpdateFrameTitle(TRUE);
}

void CFrameWnd::OnUpdateFrameTitle(BOOL bAddToTitle)
{
    // Without FWS_ADDTOTITLE the title is the program's alone.
    if (!m_hWnd || !(GetStyle() & FWS_ADDTOTITLE))
        return;
    CString title = m_strTitle;
    CDocument* document = GetActiveDocument();
    if (bAddToTitle && document && !document->GetTitle().IsEmpty()) {
        if (GetStyle() & FWS_PREFIXTITLE)
            title = document->GetTitle() + (m_strTitle.IsEmpty() ? CString() : " - " + m_strTitle);
        else
            title = (m_strTitle.IsEmpty() ? CString() : m_strTitle + " - ") + document->GetTitle();
    }
    CString current;
    GetWindowText(current);
    if (current != title)
        SetWindowText(title);
}

LRESULT CFrameWnd::OnIdleUpdateCmdUI(WPARAM, LPARAM)
{
    OnUpdateFrameTitle(TRUE);
    return 0;
}

void CFrameWnd::OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu)
{
    CWnd::OnInitMenuPopup(pPopupMenu, nIndex, bSysMenu);
    if (bSysMenu || !pPopupMenu)
        return;
    const UINT count = pPopupMenu->GetMenuItemCount();
    for (UINT index = 0; index < count; ++index) {
        const UINT id = pPopupMenu->GetMenuItemID(static_cast<int>(index));
        if (id == 0 || id == static_cast<UINT>(-1))
            continue;  // a separator or a submenu
        CCmdUI state;
        state.m_nID = id;
        state.m_nIndex = index;
        state.m_nIndexMax = count;
        state.m_pMenu = pPopupMenu;
        // The system's commands are the system's to enable.
        state.DoUpdate(this, m_bAutoMenuEnable && id < 0xF000);
    }
}

BOOL CFrameWnd::PreTranslateMessage(MSG* pMsg)
{
    if (CWnd::PreTranslateMessage(pMsg))
        return TRUE;
    if (m_hAccelTable && pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST)
        return ::TranslateAcceleratorA(m_hWnd, m_hAccelTable, pMsg) != 0;
    return FALSE;
}

BOOL CFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    if (!CCmdRoute::Enter(this))
        return FALSE;
    // The active view first (it passes on to its document), then the
    // frame's own map, then the application.
    if (m_pViewActive && m_pViewActive->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    CWinApp* app = AfxGetApp();
    return app && app->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}
