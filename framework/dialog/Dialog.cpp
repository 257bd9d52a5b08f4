/*
 * Makes dialog windows from templates and runs them modeless or in a modal loop of its own. Every
 * creation ends in CreateFromTemplate, where a hook ties the new window to its object before
 * AfxDlgProc looks that object up. DoModal also creates a modeless system dialog, disables the
 * owner and pumps messages in RunModalLoop until EndDialog clears m_bInModalLoop. Control values
 * move through UpdateData, which turns a CUserException thrown during the exchange into FALSE.
 */
#include "framework/Framework.h"
#include "framework/data/Language.h"

IMPLEMENT_DYNAMIC(CDialog, CWnd)
IMPLEMENT_DYNAMIC(CUserException, CException)

void AfxThrowUserException()
{
    // Thrown by pointer, so whoever catches it must call Delete, as UpdateData does.
    throw new CUserException;
}

void AfxHookWindowCreate(CWnd* pWnd);
BOOL AfxUnhookWindowCreate();

// IsDialogMessage turns Esc into IDCANCEL and Enter into the default button's command, so keys and
// buttons reach OnOK and OnCancel the same way.
BEGIN_MESSAGE_MAP(CDialog, CWnd)
    ON_COMMAND(IDOK, OnOkCommand)
    ON_COMMAND(IDCANCEL, OnCancelCommand)
END_MESSAGE_MAP()

CDialog::CDialog() = default;

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : m_lpszTemplateName(MAKEINTRESOURCEA(nIDTemplate)), m_pParentWnd(pParentWnd)
{
    m_nIDHelp = nIDTemplate;
}

// Only the pointer is kept: the string must live until DoModal and AfxDlgProc have read it.
CDialog::CDialog(LPCSTR lpszTemplateName, CWnd* pParentWnd)
    : m_lpszTemplateName(lpszTemplateName), m_pParentWnd(pParentWnd)
{
}

CDialog::~CDialog() = default;

// FALSE leaves a message to the dialog's default handling. For WM_INITDIALOG, TRUE lets the system
// set the initial focus, while FALSE says OnInitDialog has set it.
INT_PTR CALLBACK AfxDlgProc(HWND hWnd, UINT message, WPARAM, LPARAM)
{
    if (message != WM_INITDIALOG)
        return FALSE;
    auto* dialog = dynamic_cast<CDialog*>(CWnd::FromHandlePermanent(hWnd));
    if (!dialog)
        return TRUE;
    // An exception must not unwind through the system code that called this procedure.
    try {
        // List and combo items come first, because OnInitDialog may select among them. A dialog
        // without a template name has no such data to look up.
        if (dialog->m_lpszTemplateName)
            dialog->ExecuteDlgInit(dialog->m_lpszTemplateName);
        return dialog->OnInitDialog();
    } catch (...) {
        ::OutputDebugStringA("framework: exception escaped OnInitDialog\n");
        return TRUE;
    }
}

// *module is written only on success. The window must be created with that same module.
HGLOBAL CDialog::LoadTemplate(LPCSTR lpszTemplateName, HINSTANCE* module) const
{
    HINSTANCE candidate = AfxFindResourceHandle(lpszTemplateName, reinterpret_cast<LPCSTR>(RT_DIALOG));
    HRSRC found = AfxFindResource(candidate, lpszTemplateName, reinterpret_cast<LPCSTR>(RT_DIALOG));
    if (!found)
        return nullptr;
    *module = candidate;
    return ::LoadResource(candidate, found);
}

BOOL CDialog::CreateFromTemplate(LPCDLGTEMPLATEA lpDialogTemplate, HWND hWndParent, HINSTANCE module)
{
    // The hook must cover just this one call; left set, it could take the next window made on the
    // thread.
    AfxHookWindowCreate(this);
    HWND hWnd = ::CreateDialogIndirectParamA(module, lpDialogTemplate, hWndParent, &AfxDlgProc, 0);
    AfxUnhookWindowCreate();
    return hWnd != nullptr;
}

BOOL CDialog::Create(LPCSTR lpszTemplateName, CWnd* pParentWnd)
{
    m_lpszTemplateName = lpszTemplateName;
    // A null parent keeps the one given to the constructor.
    if (pParentWnd)
        m_pParentWnd = pParentWnd;
    HINSTANCE module = nullptr;
    HGLOBAL resource = LoadTemplate(lpszTemplateName, &module);
    if (!resource)
        return FALSE;
    // Set before creation, since OnInitDialog runs inside it and may call EndDialog, which chooses
    // its route by this flag.
    m_bModal = FALSE;
    HWND parent = m_pParentWnd ? m_pParentWnd->GetSafeHwnd() : nullptr;
    return CreateFromTemplate(static_cast<LPCDLGTEMPLATEA>(::LockResource(resource)), parent, module);
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd)
{
    m_nIDHelp = nIDTemplate;
    return Create(MAKEINTRESOURCEA(nIDTemplate), pParentWnd);
}

BOOL CDialog::CreateIndirect(LPCDLGTEMPLATEA lpDialogTemplate, CWnd* pParentWnd)
{
    if (pParentWnd)
        m_pParentWnd = pParentWnd;
    m_bModal = FALSE;
    return CreateFromTemplate(lpDialogTemplate, m_pParentWnd->GetSafeHwnd(), AfxGetInstanceHandle());
}

INT_PTR CDialog::DoModal()
{
    HINSTANCE module = nullptr;
    HGLOBAL resource = m_lpszTemplateName ? LoadTemplate(m_lpszTemplateName, &module) : nullptr;
    // Nothing has been disabled or changed yet, so returning here needs no undoing.
    if (!resource)
        return -1;
    // The owner is the top-level window of the given parent, else of the
    // application's main window; it is disabled while the dialog runs.
    HWND owner = m_pParentWnd ? m_pParentWnd->GetSafeHwnd() : nullptr;
    if (!owner && AfxGetMainWnd())
        owner = AfxGetMainWnd()->GetSafeHwnd();
    if (owner)
        owner = ::GetAncestor(owner, GA_ROOT);
    // Stays FALSE when the owner was already disabled, for example by an outer modal dialog, so
    // that this dialog does not enable it too early.
    BOOL enableOwner = FALSE;
    if (owner && ::IsWindowEnabled(owner)) {
        ::EnableWindow(owner, FALSE);
        enableOwner = TRUE;
    }
    // These three are set before creation: an EndDialog called from OnInitDialog would otherwise
    // have its result and cleared flag overwritten.
    m_bModal = TRUE;
    m_bInModalLoop = TRUE;
    m_nModalResult = -1;
    if (CreateFromTemplate(static_cast<LPCDLGTEMPLATEA>(::LockResource(resource)), owner, module)) {
        // If OnInitDialog already ended the dialog, it is neither shown nor run, and its result is
        // returned.
        if (m_bInModalLoop) {
            ::ShowWindow(m_hWnd, SW_SHOWNORMAL);
            RunModalLoop();
        }
        if (m_hWnd)
            ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                           SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
    }
    // The owner is enabled before the dialog is destroyed; with a disabled owner the system would
    // activate some other window.
    if (enableOwner)
        ::EnableWindow(owner, TRUE);
    if (owner && m_hWnd && ::GetActiveWindow() == m_hWnd)
        ::SetActiveWindow(owner);
    if (m_hWnd)
        DestroyWindow();
    m_bModal = FALSE;
    return m_nModalResult;
}

BOOL CDialog::RunModalLoop()
{
    CWinThread* thread = AfxGetThread();
    // Wrappers made while the dialog runs are the loop's: freed when it is
    // idle, while those the caller holds stay.
    AfxEnterTempObjectLevel();
    BOOL idle = TRUE;
    LONG idleCount = 0;
    MSG msg;
    while (m_bInModalLoop && m_hWnd) {
        // The thread's idle step, as its own loop would run it, whenever
        // the queue is empty.
        while (idle && m_bInModalLoop && m_hWnd && !::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
            BOOL more = FALSE;
            try {
                // A nonzero answer from the dialog or from the thread's OnIdle asks for another
                // idle round with a higher count; otherwise the loop goes on to wait in
                // GetMessage.
                more = SendMessage(WM_KICKIDLE, MSGF_DIALOGBOX, idleCount) != 0;
                if (thread)
                    more = thread->OnIdle(idleCount) || more;
                else
                    AfxReleaseTempObjectsWhenIdle();
            } catch (...) {
                ::OutputDebugStringA("framework: exception escaped the idle step\n");
            }
            ++idleCount;
            if (!more)
                idle = FALSE;
        }
        // An idle handler may have ended or destroyed the dialog; waiting for a message now could
        // block with nothing left to run.
        if (!m_bInModalLoop || !m_hWnd)
            break;
        if (!::GetMessageA(&msg, nullptr, 0, 0)) {
            // The application is quitting: end the dialog and pass the
            // quit on to the loop outside.
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            m_bInModalLoop = FALSE;
            m_nModalResult = -1;
            break;
        }
        BOOL taken = FALSE;
        try {
            taken = thread ? thread->PreTranslateMessage(&msg) : CWinThread::WalkPreTranslateTree(nullptr, &msg);
        } catch (...) {
            ::OutputDebugStringA("framework: exception escaped PreTranslateMessage\n");
            // A message whose translation threw counts as handled and is not dispatched.
            taken = TRUE;
        }
        if (!taken) {
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
        // A message that counts as activity restarts the idle rounds from zero. Without a thread
        // object that is everything but WM_PAINT.
        if (thread ? thread->IsIdleMessage(&msg) : msg.message != WM_PAINT) {
            idle = TRUE;
            idleCount = 0;
        }
    }
    AfxLeaveTempObjectLevel();
    return m_nModalResult;
}

void CDialog::EndDialog(int nResult)
{
    // The window stays alive here: DoModal destroys it once the loop has seen the flag, so
    // handlers still running keep a valid m_hWnd.
    if (m_bModal) {
        m_nModalResult = nResult;
        m_bInModalLoop = FALSE;
        // Wake the loop should it be waiting.
        ::PostMessageA(m_hWnd, WM_NULL, 0, 0);
    } else if (m_hWnd) {
        ::EndDialog(m_hWnd, nResult);
    }
}

BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK()
{
    // A refused value leaves the dialog open.
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    // No exchange takes place, so the members keep their values.
    EndDialog(IDCANCEL);
}

void CDialog::DoDataExchange(CDataExchange*)
{
}

BOOL CDialog::UpdateData(BOOL bSaveAndValidate)
{
    CDataExchange exchange(this, bSaveAndValidate);
    try {
        DoDataExchange(&exchange);
        return TRUE;
    } catch (CUserException* failure) {
        // The exchange stopped at the refusal: members handled before it already hold new values,
        // later ones are unchanged. Other exception types pass on to the caller.
        failure->Delete();
        return FALSE;
    }
}

BOOL CDialog::PreTranslateMessage(MSG* pMsg)
{
    // Only keys meant for the dialog or its children go to IsDialogMessage, and its answer is
    // final; other messages take the base route.
    if (pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST && m_hWnd &&
        (pMsg->hwnd == m_hWnd || ::IsChild(m_hWnd, pMsg->hwnd)))
        return ::IsDialogMessageA(m_hWnd, pMsg);
    return CWnd::PreTranslateMessage(pMsg);
}

void CDialog::SetDefID(UINT nID)
{
    SendMessage(DM_SETDEFID, nID);
}

DWORD CDialog::GetDefID() const
{
    // The low word is the id and the high word is DC_HASDEFID when there is a default button: IDOK
    // (1) gives 0x534B0001. The result is 0 when there is none.
    return static_cast<DWORD>(SendMessage(DM_GETDEFID));
}

void CDialog::MapDialogRect(LPRECT lpRect) const
{
    ::MapDialogRect(m_hWnd, lpRect);
}
