// CWnd's default message handlers. Most do what Windows would have done;
// those of owner-drawn items, colours and scroll bars first offer the
// message to the control that sent it (reflection).
#include "framework/Framework.h"

// Each handler ends in Default() unless something else has answered the message first. Default()
// gets no arguments, so changing a by-value parameter in a handler does not change what it
// processes. The one-line handlers have no entry in this map and run when a derived class maps
// them or calls them from its own. Of the mapped ones, OnNcDestroy cuts the tie between object and
// window, OnSetCursor holds the wait cursor, and the rest try ReflectLastMsg where there is a
// control to ask.
BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
    ON_WM_NCDESTROY()
    ON_WM_DRAWITEM()
    ON_WM_MEASUREITEM()
    ON_WM_DELETEITEM()
    ON_WM_COMPAREITEM()
    ON_WM_CTLCOLOR()
    ON_WM_HSCROLL()
    ON_WM_VSCROLL()
    ON_WM_SETCURSOR()
END_MESSAGE_MAP()

int CWnd::OnCreate(LPCREATESTRUCT) { return static_cast<int>(Default()); }
void CWnd::OnDestroy() { Default(); }
void CWnd::OnClose() { Default(); }
void CWnd::OnShowWindow(BOOL, UINT) { Default(); }
void CWnd::OnEnable(BOOL) { Default(); }
void CWnd::OnActivate(UINT, CWnd*, BOOL) { Default(); }
BOOL CWnd::OnNcActivate(BOOL) { return static_cast<BOOL>(Default()); }
void CWnd::OnActivateApp(BOOL, DWORD) { Default(); }
int CWnd::OnMouseActivate(CWnd*, UINT, UINT) { return static_cast<int>(Default()); }
void CWnd::OnSysCommand(UINT, LPARAM) { Default(); }
BOOL CWnd::OnCopyData(CWnd*, COPYDATASTRUCT*) { return static_cast<BOOL>(Default()); }
void CWnd::OnDropFiles(HDROP) { Default(); }
void CWnd::OnCancelMode() { Default(); }
UINT CWnd::OnGetDlgCode() { return static_cast<UINT>(Default()); }
// The icon handle fills the whole result, so it is reinterpreted, not narrowed like the int and
// BOOL results.
HCURSOR CWnd::OnQueryDragIcon() { return reinterpret_cast<HCURSOR>(Default()); }
void CWnd::OnSysColorChange() { Default(); }
void CWnd::OnPaint() { Default(); }
// A nonzero result tells Windows that the background has been erased.
BOOL CWnd::OnEraseBkgnd(CDC*) { return static_cast<BOOL>(Default()); }
void CWnd::OnNcPaint() { Default(); }
void CWnd::OnSetFont(CFont*) { Default(); }
void CWnd::OnSize(UINT, int, int) { Default(); }
void CWnd::OnMove(int, int) { Default(); }
void CWnd::OnSizing(UINT, LPRECT) { Default(); }
void CWnd::OnGetMinMaxInfo(MINMAXINFO*) { Default(); }
void CWnd::OnWindowPosChanging(WINDOWPOS*) { Default(); }
void CWnd::OnWindowPosChanged(WINDOWPOS*) { Default(); }
void CWnd::OnNcCalcSize(BOOL, NCCALCSIZE_PARAMS*) { Default(); }
void CWnd::OnTimer(UINT_PTR) { Default(); }
void CWnd::OnMouseMove(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnLButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnRButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnMButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnMButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnMButtonDblClk(UINT, CPoint) { Default(); }
BOOL CWnd::OnMouseWheel(UINT, short, CPoint) { return static_cast<BOOL>(Default()); }
void CWnd::OnMouseLeave() { Default(); }
void CWnd::OnCaptureChanged(CWnd*) { Default(); }
void CWnd::OnContextMenu(CWnd*, CPoint) { Default(); }
LRESULT CWnd::OnNcHitTest(CPoint) { return Default(); }
void CWnd::OnNcMouseMove(UINT, CPoint) { Default(); }
void CWnd::OnNcLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnNcLButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnNcLButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnNcRButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnNcRButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnKeyUp(UINT, UINT, UINT) { Default(); }
void CWnd::OnSysKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnSysKeyUp(UINT, UINT, UINT) { Default(); }
void CWnd::OnChar(UINT, UINT, UINT) { Default(); }
void CWnd::OnSysChar(UINT, UINT, UINT) { Default(); }
void CWnd::OnSetFocus(CWnd*) { Default(); }
void CWnd::OnKillFocus(CWnd*) { Default(); }
void CWnd::OnInitMenuPopup(CMenu*, UINT, BOOL) { Default(); }

// WM_NCDESTROY is the last message a window gets, so the clean-up happens here and its order
// matters: thread pointers, Default(), window procedure, handle, then PostNcDestroy().
void CWnd::OnNcDestroy()
{
    // A thread ends with its main window.
    CWinThread* thread = AfxGetThread();
    // PostQuitMessage acts on the calling thread, which is the one whose main window is going.
    if (thread && thread->m_pMainWnd == this) {
        thread->m_pMainWnd = nullptr;
        ::PostQuitMessage(0);
    }
    // When the application object is the current thread, the block above has done the work. This
    // covers an application main window destroyed on another thread: its pointer is cleared, but
    // no quit message is posted.
    CWinApp* app = AfxGetApp();
    if (app && app != thread && app->m_pMainWnd == this)
        app->m_pMainWnd = nullptr;
    // Runs while m_hWnd and m_pfnSuper are still set; both are given up below.
    Default();
    // Give the window its first procedure back before letting go.
    if (m_pfnSuper && m_hWnd)
        ::SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
    m_pfnSuper = nullptr;
    // Must follow SetWindowLongPtrA, which still needs the handle.
    Detach();
    // Stays last: an override may delete the object, so no member may be touched after it.
    PostNcDestroy();
}

BOOL CWnd::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message)
{
    (void)pWnd;
    (void)message;
    // Only the client area keeps the wait cursor; over borders and captions Default() still picks
    // the sizing arrows and the like.
    if (nHitTest == HTCLIENT && AfxWaitCursorCount() > 0) {
        RestoreWaitCursor();
        // TRUE stops further processing, which could set another cursor.
        return TRUE;
    }
    return static_cast<BOOL>(Default());
}

void CWnd::OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDrawItemStruct)
{
    // For a menu, hwndItem holds a menu handle and not a window, so there is no control to reflect
    // to.
    if (lpDrawItemStruct->CtlType != ODT_MENU &&
        ReflectLastMsg(lpDrawItemStruct->hwndItem, WM_DRAWITEM, static_cast<WPARAM>(nIDCtl),
                       reinterpret_cast<LPARAM>(lpDrawItemStruct)))
        return;
    Default();
}

void CWnd::OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT lpMeasureItemStruct)
{
    if (lpMeasureItemStruct->CtlType != ODT_MENU) {
        // MEASUREITEMSTRUCT carries no window handle, unlike the other item structures, so the
        // control is looked up by its id.
        HWND control = ::GetDlgItem(m_hWnd, static_cast<int>(lpMeasureItemStruct->CtlID));
        if (control && ReflectLastMsg(control, WM_MEASUREITEM, static_cast<WPARAM>(nIDCtl),
                                      reinterpret_cast<LPARAM>(lpMeasureItemStruct)))
            return;
    }
    Default();
}

void CWnd::OnDeleteItem(int nIDCtl, LPDELETEITEMSTRUCT lpDeleteItemStruct)
{
    if (ReflectLastMsg(lpDeleteItemStruct->hwndItem, WM_DELETEITEM, static_cast<WPARAM>(nIDCtl),
                       reinterpret_cast<LPARAM>(lpDeleteItemStruct)))
        return;
    Default();
}

int CWnd::OnCompareItem(int nIDCtl, LPCOMPAREITEMSTRUCT lpCompareItemStruct)
{
    // Receives the control's sort order. 0 is a valid answer (equal items), so ReflectLastMsg's
    // return value, not this one, tells whether the control replied.
    LRESULT result = 0;
    if (ReflectLastMsg(lpCompareItemStruct->hwndItem, WM_COMPAREITEM, static_cast<WPARAM>(nIDCtl),
                       reinterpret_cast<LPARAM>(lpCompareItemStruct), &result))
        return static_cast<int>(result);
    return static_cast<int>(Default());
}

HBRUSH CWnd::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    LRESULT brush = 0;
    // The WM_CTLCOLOR messages are numbered in the order of the CTLCOLOR codes, so adding the code
    // restores the original message: CTLCOLOR_STATIC is 6, and 0x0132 + 6 = 0x0138,
    // WM_CTLCOLORSTATIC.
    if (pWnd && ReflectLastMsg(pWnd->m_hWnd, WM_CTLCOLORMSGBOX + nCtlColor,
                               reinterpret_cast<WPARAM>(pDC->GetSafeHdc()), reinterpret_cast<LPARAM>(pWnd->m_hWnd),
                               &brush))
        return reinterpret_cast<HBRUSH>(brush);
    return reinterpret_cast<HBRUSH>(Default());
}

void CWnd::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar)
{
    // A null pScrollBar means the window's own scroll bar, which has no control to ask. MAKEWPARAM
    // keeps 16 bits of the position: 70000 arrives as 4464.
    if (pScrollBar && ReflectLastMsg(pScrollBar->GetSafeHwnd(), WM_HSCROLL, MAKEWPARAM(nSBCode, nPos),
                                     reinterpret_cast<LPARAM>(pScrollBar->GetSafeHwnd())))
        return;
    Default();
}

void CWnd::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar)
{
    // Works as in OnHScroll, with the same 16-bit limit on the position.
    if (pScrollBar && ReflectLastMsg(pScrollBar->GetSafeHwnd(), WM_VSCROLL, MAKEWPARAM(nSBCode, nPos),
                                     reinterpret_cast<LPARAM>(pScrollBar->GetSafeHwnd())))
        return;
    Default();
}
