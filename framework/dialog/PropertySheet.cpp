/*
 * Wraps the system's property sheet as a window object that holds a list of pages and shows them
 * modelessly. Pages and the start page can be set before the window exists; Create then turns each
 * page into a system handle and calls PropertySheetA. During that call the thread's
 * t_sheetInCreation lets the callback find the sheet and put its styles into the template.
 * Afterwards most operations are PSM_ messages to the window. WindowProc counts nested messages so
 * that the creation hook of a page is dropped when the outermost one ends.
 */
#include "framework/Framework.h"

IMPLEMENT_DYNAMIC(CPropertySheet, CWnd)

void AfxHookWindowCreate(CWnd* pWnd);
BOOL AfxUnhookWindowCreate();
void AfxPropPageEndCreation();

namespace {

// The sheet whose window is being made on this thread: the system asks it,
// through the sheet callback, for the window styles.
thread_local CPropertySheet* t_sheetInCreation = nullptr;
// How deep this thread is in messages to sheets: a page is made inside one.
thread_local int t_sheetMessageDepth = 0;

// The buttons of the system's sheet, which a modeless sheet hides.
constexpr int kApplyButton = 0x3021;
constexpr int kTabControl = 0x3020;
constexpr int kStandardButtons[] = {IDOK, IDCANCEL, kApplyButton, IDHELP};

// Both forms of dialog template: the style words sit at different places.
struct TemplateStyles {
    // Both point into the template itself, so writing through them changes the window about to be
    // made.
    DWORD* style;
    DWORD* exStyle;
};

TemplateStyles StylesOf(void* dialogTemplate)
{
    auto* words = static_cast<WORD*>(dialogTemplate);
    // An extended template starts with the words 1 and 0xFFFF; a plain one starts directly with
    // its style.
    if (words[0] == 1 && words[1] == 0xFFFF) {
        // DLGTEMPLATEEX: version, signature, help id, extended style, style.
        auto* fields = reinterpret_cast<DWORD*>(words + 2);
        // Counted from byte 4, the help id is field 0, the extended style field 1 (byte 8) and the
        // style field 2 (byte 12).
        return {fields + 2, fields + 1};
    }
    auto* plain = static_cast<DLGTEMPLATE*>(dialogTemplate);
    return {&plain->style, &plain->dwExtendedStyle};
}

}  // namespace

int CALLBACK AfxPropSheetCallback(HWND, UINT message, LPARAM lParam)
{
    // The callback is given no pointer to the sheet object, hence the thread's variable.
    // PSCB_PRECREATE comes before the window exists, with lParam pointing to the template.
    CPropertySheet* sheet = t_sheetInCreation;
    if (message != PSCB_PRECREATE || !sheet || !lParam)
        return 0;
    TemplateStyles styles = StylesOf(reinterpret_cast<void*>(lParam));
    // The font bits say what the template holds; they stay as they are.
    constexpr DWORD kFontBits = DS_SETFONT | DS_FIXEDSYS;
    *styles.style = (*styles.style & kFontBits) | sheet->m_dwCreateStyle;
    *styles.exStyle = sheet->m_dwCreateExStyle;
    return 0;
}

CPropertySheet::CPropertySheet()
{
    CommonConstruct(nullptr, 0);
}

CPropertySheet::CPropertySheet(UINT nIDCaption, CWnd* pParentWnd, UINT iSelectPage)
{
    m_strCaption.LoadString(nIDCaption);
    CommonConstruct(pParentWnd, iSelectPage);
}

CPropertySheet::CPropertySheet(LPCSTR pszCaption, CWnd* pParentWnd, UINT iSelectPage)
{
    m_strCaption = pszCaption ? pszCaption : "";
    CommonConstruct(pParentWnd, iSelectPage);
}

// Shared by the constructors. No window is made here, and the start page is checked against the
// page count only in Create.
void CPropertySheet::CommonConstruct(CWnd* pParentWnd, UINT iSelectPage)
{
    m_psh.dwSize = sizeof(m_psh);
    m_psh.dwFlags = PSH_PROPSHEETPAGE;
    m_psh.nStartPage = iSelectPage;
    m_pParentWnd = pParentWnd;
}

CPropertySheet::~CPropertySheet()
{
    // Keeps the callback from reaching a destroyed sheet.
    if (t_sheetInCreation == this)
        t_sheetInCreation = nullptr;
}

// The sheet stores the pointer without owning it, so the page must outlive its use here. Without a
// window the page is only recorded, and Create makes its handle.
void CPropertySheet::AddPage(CPropertyPage* pPage)
{
    if (!pPage)
        return;
    // Added first, so that code run by PSM_ADDPAGE already finds the page in the list; a failure
    // below takes it out again.
    m_pages.push_back(pPage);
    if (!m_hWnd)
        return;
    HPROPSHEETPAGE handle = pPage->PreparePage() ? ::CreatePropertySheetPageA(&pPage->m_psp) : nullptr;
    if (!handle || !SendMessage(PSM_ADDPAGE, 0, reinterpret_cast<LPARAM>(handle))) {
        // A handle the sheet did not accept still belongs to the caller. After a successful
        // PSM_ADDPAGE the sheet owns it.
        if (handle)
            ::DestroyPropertySheetPage(handle);
        m_pages.pop_back();
    }
}

int CPropertySheet::GetPageCount() const
{
    return static_cast<int>(m_pages.size());
}

CPropertyPage* CPropertySheet::GetPage(int nPage) const
{
    if (nPage < 0 || nPage >= GetPageCount())
        return nullptr;
    return m_pages[static_cast<size_t>(nPage)];
}

int CPropertySheet::GetPageIndex(CPropertyPage* pPage) const
{
    // A page added twice gives its first index; an unknown or null page gives -1.
    for (size_t i = 0; i < m_pages.size(); ++i) {
        if (m_pages[i] == pPage)
            return static_cast<int>(i);
    }
    return -1;
}

int CPropertySheet::GetActiveIndex() const
{
    if (!m_hWnd)
        return static_cast<int>(m_psh.nStartPage);
    // The page is found by its window rather than by the tab's position. The tab selection is the
    // fallback when no page in the list has that window.
    HWND current = reinterpret_cast<HWND>(SendMessage(PSM_GETCURRENTPAGEHWND));
    for (size_t i = 0; current && i < m_pages.size(); ++i) {
        if (m_pages[i]->m_hWnd == current)
            return static_cast<int>(i);
    }
    CTabCtrl* tabs = GetTabControl();
    return tabs ? tabs->GetCurSel() : -1;
}

CPropertyPage* CPropertySheet::GetActivePage() const
{
    // An index of -1 becomes null in GetPage.
    return GetPage(GetActiveIndex());
}

BOOL CPropertySheet::SetActivePage(int nPage)
{
    if (nPage < 0 || nPage >= GetPageCount())
        return FALSE;
    // Without a window the choice is only remembered, and Create starts with that page.
    if (!m_hWnd) {
        m_psh.nStartPage = static_cast<UINT>(nPage);
        return TRUE;
    }
    return static_cast<BOOL>(SendMessage(PSM_SETCURSEL, static_cast<WPARAM>(nPage), 0));
}

BOOL CPropertySheet::SetActivePage(CPropertyPage* pPage)
{
    // A page not in the list gives -1, which the other overload refuses.
    return SetActivePage(GetPageIndex(pPage));
}

CTabCtrl* CPropertySheet::GetTabControl() const
{
    if (!m_hWnd)
        return nullptr;
    HWND tabs = reinterpret_cast<HWND>(SendMessage(PSM_GETTABCONTROL));
    if (!tabs)
        return nullptr;
    // A skinning class that subclassed the tab control is handed out as
    // itself.
    if (CWnd* own = CWnd::FromHandlePermanent(tabs))
        return static_cast<CTabCtrl*>(own);
    return static_cast<CTabCtrl*>(CWnd::FromHandle(tabs));
}

void CPropertySheet::EnableStackedTabs(BOOL bStacked)
{
    // Read in OnInitDialog only, so it has to be called before Create to have an effect.
    m_bStacked = bStacked;
}

void CPropertySheet::SetTitle(LPCSTR lpszText, UINT nStyle)
{
    m_strCaption = lpszText ? lpszText : "";
    // Only the PSH_PROPTITLE bit is taken from nStyle; the other header flags stay.
    m_psh.dwFlags = (m_psh.dwFlags & ~PSH_PROPTITLE) | (nStyle & PSH_PROPTITLE);
    if (m_hWnd)
        SendMessage(PSM_SETTITLEA, nStyle, reinterpret_cast<LPARAM>(static_cast<LPCSTR>(m_strCaption)));
}

BOOL CPropertySheet::Create(CWnd* pParentWnd, DWORD dwStyle, DWORD dwExStyle)
{
    // One sheet at a time per thread may be in creation, because the callback knows it only
    // through t_sheetInCreation.
    if (m_hWnd || t_sheetInCreation)
        return FALSE;
    if (pParentWnd)
        m_pParentWnd = pParentWnd;
    // -1 stands for the default styles of a visible popup with a caption and a system menu.
    if (dwStyle == static_cast<DWORD>(-1))
        dwStyle = DS_MODALFRAME | DS_3DLOOK | DS_CONTEXTHELP | WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU;
    // A child window cannot be created without an existing parent window.
    if ((dwStyle & WS_CHILD) && !m_pParentWnd->GetSafeHwnd())
        return FALSE;

    std::vector<HPROPSHEETPAGE> handles;
    // All handles are made before the sheet is. If the third of four pages fails, the two made so
    // far are destroyed and m_psh is still unchanged.
    for (CPropertyPage* page : m_pages) {
        HPROPSHEETPAGE handle = page->PreparePage() ? ::CreatePropertySheetPageA(&page->m_psp) : nullptr;
        if (!handle) {
            for (HPROPSHEETPAGE made : handles)
                ::DestroyPropertySheetPage(made);
            return FALSE;
        }
        handles.push_back(handle);
    }

    m_psh.dwSize = sizeof(m_psh);
    // PSH_PROPSHEETPAGE must go: ppsp and phpage share a union, and with the flag set the system
    // would read the handles as page structures.
    m_psh.dwFlags = (m_psh.dwFlags & ~(PSH_PROPSHEETPAGE | PSH_WIZARD)) | PSH_MODELESS | PSH_USECALLBACK;
    m_psh.hwndParent = m_pParentWnd->GetSafeHwnd();
    m_psh.hInstance = AfxGetResourceHandle();
    // Taken only now, since an earlier SetTitle may have replaced the string's buffer.
    m_psh.pszCaption = m_strCaption;
    m_psh.nPages = static_cast<UINT>(handles.size());
    m_psh.phpage = handles.empty() ? nullptr : handles.data();
    // A start page of 5 in a sheet of 3 pages becomes 0.
    if (m_psh.nStartPage >= m_psh.nPages)
        m_psh.nStartPage = 0;
    m_psh.pfnCallback = &AfxPropSheetCallback;
    // The callback reads the styles and OnInitDialog reads m_bModeless, both while PropertySheetA
    // is still running, so they are set before it.
    m_dwCreateStyle = dwStyle;
    m_dwCreateExStyle = dwExStyle;
    m_bModeless = TRUE;

    t_sheetInCreation = this;
    AfxHookWindowCreate(this);
    HWND hWnd = reinterpret_cast<HWND>(::PropertySheetA(&m_psh));
    AfxUnhookWindowCreate();
    t_sheetInCreation = nullptr;
    // The array belongs to the local vector, so the pointer must not outlive this call.
    m_psh.phpage = nullptr;
    // PropertySheetA reports failure as -1, which a test for null alone would take for a window.
    if (!hWnd || hWnd == reinterpret_cast<HWND>(-1))
        return FALSE;
    // TRUE only if the hook also attached the window to this object.
    return m_hWnd == hWnd;
}

LRESULT CPropertySheet::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Handlers can send the sheet further messages. A PSM_SETCURSEL sent from one raises the depth
    // to 2; its return to 1 leaves the page's hook alone, and only the return to 0 ends it.
    ++t_sheetMessageDepth;
    LRESULT result = message == WM_INITDIALOG ? OnInitDialog() : CWnd::WindowProc(message, wParam, lParam);
    // A page made while this message ran has its window by now.
    if (--t_sheetMessageDepth == 0)
        AfxPropPageEndCreation();
    return result;
}

BOOL CPropertySheet::OnInitDialog()
{
    // The tab style is set before Default lets the system's sheet do its own initialisation.
    // TCS_SINGLELINE is 0, so in the other branch removing TCS_MULTILINE is what makes one row.
    if (HWND tabs = ::GetDlgItem(m_hWnd, kTabControl)) {
        if (m_bStacked)
            CWnd::ModifyStyle(tabs, 0, TCS_MULTILINE, 0);
        else
            CWnd::ModifyStyle(tabs, TCS_MULTILINE, TCS_SINGLELINE, 0);
    }
    BOOL result = static_cast<BOOL>(Default());
    // Hiding alone would leave the buttons open to Enter and Esc, so they are disabled as well. An
    // id the sheet does not have is skipped.
    if (m_bModeless) {
        // The pages of a modeless sheet carry their own buttons.
        for (int id : kStandardButtons) {
            if (HWND button = ::GetDlgItem(m_hWnd, id)) {
                ::ShowWindow(button, SW_HIDE);
                ::EnableWindow(button, FALSE);
            }
        }
    }
    return result;
}

BOOL CPropertySheet::PreTranslateMessage(MSG* pMsg)
{
    // The sheet gets the first try at keys for itself and its children, including Ctrl+Tab between
    // pages. Keys it does not use continue to the base class, unlike in CDialog, where the answer
    // of IsDialogMessage is final.
    if (pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST && m_hWnd &&
        (pMsg->hwnd == m_hWnd || ::IsChild(m_hWnd, pMsg->hwnd)) &&
        SendMessage(PSM_ISDIALOGMESSAGE, 0, reinterpret_cast<LPARAM>(pMsg)))
        return TRUE;
    return CWnd::PreTranslateMessage(pMsg);
}
