/*
 * Carries a view from window creation to self-deletion, and between them its painting, activation,
 * command routing and print runs. Creation joins the view to the document in the create context,
 * and destruction takes it out again. Screen and printer output meet in OnDraw, both after
 * OnPrepareDC, so one drawing method can serve the two. OnFilePrint drives a print run:
 * preparation leaves a printer DC in the print dialog's data, the run takes that DC over, and
 * begin, pages and end follow in that order.
 */
#include "framework/Framework.h"

IMPLEMENT_DYNAMIC(CView, CWnd)

BEGIN_MESSAGE_MAP(CView, CWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_PAINT()
    ON_WM_MOUSEACTIVATE()
    ON_MESSAGE(WM_INITIALUPDATE, OnInitialUpdateMessage)
    ON_COMMAND_EX_RANGE(ID_NEXT_PANE, ID_PREV_PANE, OnNextPaneCmd)
    ON_UPDATE_COMMAND_UI_RANGE(ID_NEXT_PANE, ID_PREV_PANE, OnUpdateNextPaneMenu)
END_MESSAGE_MAP()

CView::CView() = default;

// The derived part of the object is gone by now, so a virtual call that RemoveView makes on this
// view reaches CView's version, not the subclass's.
CView::~CView()
{
    if (m_pDocument)
        m_pDocument->RemoveView(this);
}

void CView::PostNcDestroy()
{
    // Views must come from new: one on the stack or held as a member would be freed wrongly here.
    // Nothing may touch the object afterwards.
    delete this;
}

BOOL CView::PreCreateWindow(CREATESTRUCTA& cs)
{
    // A class name set by the caller or a subclass is kept. The + 1 is how Windows takes a system
    // colour as a class brush, as index 0 would otherwise read as no brush.
    if (!cs.lpszClass)
        cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, ::LoadCursorA(nullptr, IDC_ARROW),
                                           reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1));
    // A border is drawn as a sunken edge.
    if (cs.style & WS_BORDER) {
        cs.style &= ~WS_BORDER;
        cs.dwExStyle |= WS_EX_CLIENTEDGE;
    }
    cs.style |= WS_CLIPSIBLINGS;
    return TRUE;
}

int CView::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CWnd::OnCreate(lpCreateStruct) == -1)
        return -1;
    // The pointer is cast as it comes, so whoever creates a view must pass a CCreateContext or
    // null as the creation parameter.
    auto* context = static_cast<CCreateContext*>(lpCreateStruct->lpCreateParams);
    if (context && context->m_pCurrentDoc)
        context->m_pCurrentDoc->AddView(this);
    return 0;
}

void CView::OnDestroy()
{
    // The frame has to drop the view while it still exists; otherwise its active view would point
    // at an object that PostNcDestroy deletes.
    CFrameWnd* frame = GetParentFrame();
    if (frame && frame->GetActiveView() == this)
        frame->SetActiveView(nullptr, FALSE);
    CWnd::OnDestroy();
}

void CView::OnPaint()
{
    CPaintDC dc(this);
    OnPrepareDC(&dc);
    OnDraw(&dc);
}

void CView::OnDraw(CDC*)
{
}

void CView::OnPrepareDC(CDC*, CPrintInfo* pInfo)
{
    // With an unknown page count, page 1 passes and page 2 ends the run. A view that finds its
    // last page while printing overrides this and sets m_bContinuePrinting itself.
    if (pInfo && pInfo->GetMaxPage() == AFX_PRINT_PAGES_UNKNOWN && pInfo->m_nCurPage > 1)
        pInfo->m_bContinuePrinting = FALSE;
}

BOOL CView::OnPreparePrinting(CPrintInfo* pInfo)
{
    return DoPreparePrinting(pInfo);
}

namespace {

constexpr const char* kNoPrinter = "No printer could be used. Install a printer, or choose another one.";

}  // namespace

BOOL CView::DoPreparePrinting(CPrintInfo* pInfo)
{
    CWinApp* app = AfxGetApp();
    CPrintDialog* dialog = pInfo->m_pPD;
    if (dialog->m_pd.hDC) {
        ::DeleteDC(dialog->m_pd.hDC);
        // Cleared so that the check at the end sees only a DC made by this call.
        dialog->m_pd.hDC = nullptr;
    }
    if (pInfo->m_bDirect) {
        const CCommandLineInfo* command = app ? app->m_pCmdInfo : nullptr;
        if (command && command->m_nShellCommand == CCommandLineInfo::FilePrintTo) {
            dialog->m_pd.hDC = ::CreateDCA(command->m_strDriverName, command->m_strPrinterName,
                                           command->m_strPortName, nullptr);
        } else {
            PRINTDLGA printer = {};
            printer.lStructSize = sizeof(printer);
            if (app ? app->GetPrinterDeviceDefaults(&printer) : FALSE) {
                // The program keeps its printer: the dialog works on copies.
                dialog->m_pd.hDevMode = AfxCopyGlobalMemory(printer.hDevMode);
                dialog->m_pd.hDevNames = AfxCopyGlobalMemory(printer.hDevNames);
                dialog->CreatePrinterDC();
            }
        }
    } else {
        dialog->m_pParentWnd = this;
        // Anything but IDOK ends the run. The extended error is zero after a plain cancel, so only
        // a missing default printer brings up the message.
        if ((app ? app->DoPrintDialog(dialog) : dialog->DoModal()) != IDOK) {
            if (::CommDlgExtendedError() == PDERR_NODEFAULTPRN)
                AfxMessageBox(kNoPrinter, MB_OK | MB_ICONEXCLAMATION);
            return FALSE;  // cancelled
        }
    }
    // Catches the paths that made no DC: CreateDCA failed, there were no printer defaults, or
    // CreatePrinterDC gave none.
    if (!dialog->m_pd.hDC) {
        AfxMessageBox(kNoPrinter, MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    return TRUE;
}

void CView::OnBeginPrinting(CDC*, CPrintInfo*)
{
}

void CView::OnPrint(CDC* pDC, CPrintInfo*)
{
    OnDraw(pDC);
}

void CView::OnEndPrinting(CDC*, CPrintInfo*)
{
}

void CView::OnFilePrint()
{
    CPrintInfo info;
    if (CWinApp* app = AfxGetApp()) {
        const CCommandLineInfo* command = app->m_pCmdInfo;
        info.m_bDirect = command && (command->m_nShellCommand == CCommandLineInfo::FilePrint ||
                                     command->m_nShellCommand == CCommandLineInfo::FilePrintTo);
    }
    // An override may return TRUE without calling DoPreparePrinting, so the DC is tested as well.
    if (!OnPreparePrinting(&info) || !info.m_pPD->m_pd.hDC)
        return;
    CDC dc;
    dc.Attach(info.m_pPD->m_pd.hDC);
    info.m_pPD->m_pd.hDC = nullptr;  // the run's now

    // The job is named after the document, else after the frame.
    CString title;
    if (m_pDocument)
        title = m_pDocument->GetTitle();
    if (title.IsEmpty())
        if (CFrameWnd* frame = GetParentFrame())
            frame->GetWindowText(title);
    DOCINFOA job = {};
    job.cbSize = sizeof(job);
    job.lpszDocName = title;
    // OnBeginPrinting has not run yet, so this way out skips OnEndPrinting too.
    if (dc.StartDoc(&job) <= 0) {
        AfxMessageBox("The document could not be printed.", MB_OK | MB_ICONEXCLAMATION);
        dc.DeleteDC();
        return;
    }
    OnBeginPrinting(&dc, &info);
    BOOL failed = FALSE;
    // Read after OnBeginPrinting, which may still set the page range. Later changes to the last
    // page do not alter the loop.
    const UINT lastPage = info.GetToPage();
    for (info.m_nCurPage = info.GetFromPage(); info.m_nCurPage <= lastPage; ++info.m_nCurPage) {
        // Asked before StartPage, so a run that stops here leaves no blank page behind.
        OnPrepareDC(&dc, &info);
        if (!info.m_bContinuePrinting)
            break;
        // The whole printable page in device pixels, turned into the units of the mapping that
        // OnPrepareDC has just set; hence the order, and the reset for each page.
        info.m_rectDraw.SetRect(0, 0, dc.GetDeviceCaps(HORZRES), dc.GetDeviceCaps(VERTRES));
        dc.DPtoLP(&info.m_rectDraw);
        if (dc.StartPage() <= 0) {
            failed = TRUE;
            break;
        }
        OnPrint(&dc, &info);
        if (dc.EndPage() <= 0) {
            failed = TRUE;
            break;
        }
    }
    // Stopping through m_bContinuePrinting is no failure: the pages sent so far are still printed.
    if (failed) {
        dc.AbortDoc();
        AfxMessageBox("The document could not be printed.", MB_OK | MB_ICONEXCLAMATION);
    } else {
        dc.EndDoc();
    }
    // Runs after a failure too, to pair with OnBeginPrinting, and while the DC still exists, so
    // selected objects can be put back.
    OnEndPrinting(&dc, &info);
    dc.DeleteDC();
}

void CView::OnInitialUpdate()
{
    OnUpdate(nullptr, 0, nullptr);
}

void CView::OnUpdate(CView* pSender, LPARAM, CObject*)
{
    // The sender is taken to show its own change already. OnInitialUpdate passes null, which
    // repaints the view.
    if (pSender != this)
        Invalidate(TRUE);
}

LRESULT CView::OnInitialUpdateMessage(WPARAM, LPARAM)
{
    OnInitialUpdate();
    return 0;
}

void CView::OnActivateView(BOOL bActivate, CView* pActivateView, CView*)
{
    if (!bActivate || pActivateView != this || !m_hWnd)
        return;
    // Take the focus only while the frame is the active window: a view of
    // a frame in the background must not pull it to the front.
    HWND top = ::GetAncestor(m_hWnd, GA_ROOT);
    if (top && top == ::GetActiveWindow() && ::GetFocus() != m_hWnd && !::IsChild(m_hWnd, ::GetFocus()))
        SetFocus();
}

int CView::OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message)
{
    int result = CWnd::OnMouseActivate(pDesktopWnd, nHitTest, message);
    if (result == MA_NOACTIVATE || result == MA_NOACTIVATEANDEAT)
        return result;
    CFrameWnd* frame = GetParentFrame();
    if (frame && frame->GetActiveView() != this)
        frame->SetActiveView(this);
    return result;
}

BOOL CView::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    if (!CCmdRoute::Enter(this))
        return FALSE;
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    return m_pDocument && m_pDocument->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

CSplitterWnd* PASCAL CView::GetParentSplitter(const CWnd* pWnd, BOOL bAnyState)
{
    if (!pWnd || !pWnd->m_hWnd)
        return nullptr;
    // Only the direct parent counts, and only through its permanent wrapper, since the cast needs
    // the real CSplitterWnd object.
    CWnd* parent = CWnd::FromHandlePermanent(::GetParent(pWnd->m_hWnd));
    auto* splitter = parent ? DYNAMIC_DOWNCAST(CSplitterWnd, parent) : nullptr;
    if (!splitter)
        return nullptr;
    if (!bAnyState) {
        // Only a splitter that is showing: not one inside a minimised frame.
        for (HWND hWnd = splitter->m_hWnd; hWnd; hWnd = ::GetParent(hWnd)) {
            if (::IsIconic(hWnd))
                return nullptr;
        }
    }
    return splitter;
}

BOOL CView::OnNextPaneCmd(UINT nID)
{
    CSplitterWnd* splitter = GetParentSplitter(this, FALSE);
    // FALSE lets the command travel on to other handlers.
    if (!splitter)
        return FALSE;
    splitter->ActivateNext(nID == ID_PREV_PANE);
    return TRUE;
}

void CView::OnUpdateNextPaneMenu(CCmdUI* pCmdUI)
{
    CSplitterWnd* splitter = GetParentSplitter(this, FALSE);
    pCmdUI->Enable(splitter && splitter->CanActivateNext(pCmdUI->m_nID == ID_PREV_PANE));
}
