#include "framework/Framework.h"

IMPLEMENT_DYNAMIC(CPropertyPage, CDialog)

void AfxHookWindowCreate(CWnd* pWnd);
BOOL AfxUnhookWindowCreate();

// The page whose window the system is about to make on this thread: the
// creation hook is set for it from the page's creation callback until the
// page's dialog procedure first runs, or until the sheet's message that
// made the page returns (AfxPropPageEndCreation), whichever comes first.
namespace {
thread_local CPropertyPage* t_pageInCreation = nullptr;
}

void AfxPropPageEndCreation()
{
    if (!t_pageInCreation)
        return;
    t_pageInCreation = nullptr;
    AfxUnhookWindowCreate();
}

CPropertyPage::CPropertyPage() = default;

CPropertyPage::CPropertyPage(UINT nIDTemplate, UINT nIDCaption)
{
    Construct(nIDTemplate, nIDCaption);
}

CPropertyPage::CPropertyPage(LPCSTR lpszTemplateName, UINT nIDCaption)
{
    m_lpszTemplateName = lpszTemplateName;
    if (nIDCaption)
        m_strCaption.LoadString(nIDCaption);
}

void CPropertyPage::Construct(UINT nIDTemplate, UINT nIDCaption)
{
    m_lpszTemplateName = MAKEINTRESOURCEA(nIDTemplate);
    m_nIDHelp = nIDTemplate;
    if (nIDCaption)
        m_strCaption.LoadString(nIDCaption);
}

CPropertyPage::~CPropertyPage()
{
    if (t_pageInCreation == this)
        AfxPropPageEndCreation();
}

BOOL CPropertyPage::PreparePage()
{
    HINSTANCE module = nullptr;
    HGLOBAL resource = m_lpszTemplateName ? LoadTemplate(m_lpszTemplateName, &module) : nullptr;
    if (!resource)
        return FALSE;
    m_psp = {};
    m_psp.dwSize = sizeof(m_psp);
    // The template is handed over already found, so that it comes from the
    // module the framework's lookup chose.
    m_psp.dwFlags = PSP_DLGINDIRECT | PSP_USECALLBACK;
    m_psp.hInstance = module;
    m_psp.pResource = static_cast<LPCDLGTEMPLATEA>(::LockResource(resource));
    m_psp.pfnDlgProc = &AfxPropPageDlgProc;
    m_psp.lParam = reinterpret_cast<LPARAM>(this);
    m_psp.pfnCallback = &AfxPropPageCallback;
    if (!m_strCaption.IsEmpty()) {
        m_psp.dwFlags |= PSP_USETITLE;
        m_psp.pszTitle = m_strCaption;
    }
    return m_psp.pResource != nullptr;
}

UINT CALLBACK AfxPropPageCallback(HWND, UINT message, LPPROPSHEETPAGEA pPage)
{
    // PSPCB_RELEASE may come after the page object is gone: only the
    // creation reads it.
    if (message == PSPCB_CREATE && pPage) {
        AfxPropPageEndCreation();
        t_pageInCreation = reinterpret_cast<CPropertyPage*>(pPage->lParam);
        AfxHookWindowCreate(t_pageInCreation);
    }
    return TRUE;
}

INT_PTR CALLBACK AfxPropPageDlgProc(HWND hWnd, UINT message, WPARAM, LPARAM lParam)
{
    if (t_pageInCreation && CWnd::FromHandlePermanent(hWnd) == t_pageInCreation)
        AfxPropPageEndCreation();
    if (message != WM_INITDIALOG)
        return FALSE;
    auto* sheetPage = reinterpret_cast<const PROPSHEETPAGEA*>(lParam);
    auto* page = sheetPage ? reinterpret_cast<CPropertyPage*>(sheetPage->lParam) : nullptr;
    if (!page)
        return TRUE;
    // Should the hook have missed the window, the page takes it now.
    if (CWnd::FromHandlePermanent(hWnd) != page && !page->m_hWnd)
        page->SubclassWindow(hWnd);
    try {
        page->ExecuteDlgInit(page->m_lpszTemplateName);
        return page->OnInitDialog();
    } catch (CException* e) {
        e->Delete();
    } catch (...) {
    }
    ::OutputDebugStringA("framework: exception escaped a page's OnInitDialog\n");
    return TRUE;
}

void CPropertyPage::SetModified(BOOL bChanged)
{
    if (!m_hWnd)
        return;
    ::SendMessageA(::GetParent(m_hWnd), bChanged ? PSM_CHANGED : PSM_UNCHANGED, reinterpret_cast<WPARAM>(m_hWnd), 0);
}

void CPropertyPage::CancelToClose()
{
    if (m_hWnd)
        ::SendMessageA(::GetParent(m_hWnd), PSM_CANCELTOCLOSE, 0, 0);
}

LRESULT CPropertyPage::QuerySiblings(WPARAM wParam, LPARAM lParam)
{
    if (!m_hWnd)
        return 0;
    return ::SendMessageA(::GetParent(m_hWnd), PSM_QUERYSIBLINGS, wParam, lParam);
}

BOOL CPropertyPage::OnSetActive()
{
    // The first activation follows OnInitDialog, which filled the controls.
    if (m_bFirstSetActive) {
        m_bFirstSetActive = FALSE;
        return TRUE;
    }
    UpdateData(FALSE);
    return TRUE;
}

BOOL CPropertyPage::OnKillActive()
{
    return UpdateData(TRUE);
}

BOOL CPropertyPage::OnApply()
{
    OnOK();
    return TRUE;
}

void CPropertyPage::OnReset()
{
    OnCancel();
}

BOOL CPropertyPage::OnQueryCancel()
{
    return TRUE;
}

void CPropertyPage::OnOK()
{
}

void CPropertyPage::OnCancel()
{
}

BOOL CPropertyPage::PreTranslateMessage(MSG* pMsg)
{
    // The sheet handles the keys of its pages (Tab, Ctrl+Tab, Enter, Esc).
    return CWnd::PreTranslateMessage(pMsg);
}

BOOL CPropertyPage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    if (!header || header->hwndFrom != ::GetParent(m_hWnd) || header->code > PSN_FIRST ||
        header->code < PSN_LAST)
        return CDialog::OnNotify(wParam, lParam, pResult);
    LRESULT result = 0;
    switch (header->code) {
    case PSN_SETACTIVE:
        result = OnSetActive() ? 0 : -1;
        break;
    case PSN_KILLACTIVE:
        result = OnKillActive() ? FALSE : TRUE;
        break;
    case PSN_APPLY:
        result = OnApply() ? PSNRET_NOERROR : PSNRET_INVALID_NOCHANGEPAGE;
        break;
    case PSN_RESET:
        OnReset();
        break;
    case PSN_QUERYCANCEL:
        result = OnQueryCancel() ? FALSE : TRUE;
        break;
    default:
        return CDialog::OnNotify(wParam, lParam, pResult);
    }
    // The sheet reads the answer as a dialog's message result.
    ::SetWindowLongPtrA(m_hWnd, DWLP_MSGRESULT, result);
    if (pResult)
        *pResult = result;
    return TRUE;
}
