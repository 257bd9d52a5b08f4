/*
 * Adds a tab control and a set of child panels to the settings page cycle. Captions come from
 * InsertTabs and panels from AddPanel; the two are matched only by position, so tabbed panels must
 * be added in caption order. A selection notice from the tab control leads through OnNotify to
 * ShowPanel and then OnTabChange. Edits in a panel arrive as a message in WindowProc and set the
 * page's modified flag.
 */
#include "framework/Framework.h"

#include "tessaly/pages/TabbedSettingsPage.h"

IMPLEMENT_DYNAMIC(CTabbedSettingsPage, CSettingsPage)

CTabbedSettingsPage::CTabbedSettingsPage(UINT nIDTemplate) : CSettingsPage(nIDTemplate) {}

CTabbedSettingsPage::~CTabbedSettingsPage() = default;

BOOL CTabbedSettingsPage::OnInitDialog()
{
    CSettingsPage::OnInitDialog();
    if (m_tabs.SubclassDlgItem(IDC_PAGE_TABS, this))
        m_tabs.MoveWindow(kTabLeft, kTabTop, kTabWidth, kTabHeight);
    return TRUE;
}

// The base leaves the button enabled on false, and HasPendingChanges would then still report a
// change.
void CTabbedSettingsPage::SetModifiedFlag(bool modified)
{
    CSettingsPage::SetModifiedFlag(modified);
    if (!modified)
        EnableApply(false);
}

void CTabbedSettingsPage::InsertTabs(const UINT* captionIds, int count)
{
    if (!m_tabs.m_hWnd)
        return;
    for (int i = 0; i < count; ++i) {
        CString caption;
        caption.LoadString(captionIds[i]);
        m_tabs.InsertItem(i, caption);
    }
}

// False means no window was made and nothing was recorded. An untabbed panel stays hidden and out
// of m_tabPanels, so it takes no tab index and ShowPanel does not touch it.
bool CTabbedSettingsPage::AddPanel(CSettingsPanel* panel, bool tabbed)
{
    if (!panel || !panel->CreatePanel(this))
        return false;
    if (!tabbed) {
        panel->ShowWindow(SW_HIDE);
        return true;
    }
    panel->MoveWindow(kPanelLeft, kPanelTop, kPanelWidth, kPanelHeight);
    // Only the first tabbed panel starts visible, matching tab 0.
    panel->ShowWindow(m_tabPanels.empty() ? SW_SHOW : SW_HIDE);
    // Above the tab control, which shares their place.
    ::SetWindowPos(panel->m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    m_tabPanels.push_back(panel);
    return true;
}

CSettingsPanel* CTabbedSettingsPage::GetPanel(int tab) const
{
    return tab >= 0 && tab < GetPanelCount() ? m_tabPanels[static_cast<size_t>(tab)] : nullptr;
}

// IsWindowVisible also looks at the parents, so the result is -1 while the page itself is hidden.
int CTabbedSettingsPage::GetShownPanel() const
{
    for (int i = 0; i < GetPanelCount(); ++i)
        if (m_tabPanels[static_cast<size_t>(i)]->m_hWnd && m_tabPanels[static_cast<size_t>(i)]->IsWindowVisible())
            return i;
    return -1;
}

// An index outside the panels, such as -1, leaves them all hidden.
void CTabbedSettingsPage::ShowPanel(int tab)
{
    for (CSettingsPanel* panel : m_tabPanels)
        if (panel->m_hWnd)
            panel->ShowWindow(SW_HIDE);
    if (CSettingsPanel* panel = GetPanel(tab))
        if (panel->m_hWnd)
            panel->ShowWindow(SW_SHOW);
}

void CTabbedSettingsPage::SelectTab(int tab)
{
    // The skin tab control tells its parent of a selection set this way.
    if (m_tabs.m_hWnd)
        m_tabs.SetCurSel(tab);
}

BOOL CTabbedSettingsPage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    // Identifier and window handle must both match, so notices from other controls reach the base
    // class.
    if (header && header->idFrom == IDC_PAGE_TABS && header->code == static_cast<UINT>(TCN_SELCHANGE) &&
        m_tabs.m_hWnd && header->hwndFrom == m_tabs.m_hWnd) {
        const int tab = m_tabs.GetCurSel();
        ShowPanel(tab);
        OnTabChange(tab);
        if (pResult)
            *pResult = 0;
        return TRUE;
    }
    return CSettingsPage::OnNotify(wParam, lParam, pResult);
}

// Both messages are handled before the framework's dispatch, and the sender gets 0 once the work
// is done.
LRESULT CTabbedSettingsPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PANEL_MODIFIED) {
        SetModifiedFlag(true);
        return 0;
    }
    if (message == WM_PAGE_READ_ALL) {
        ReadAll();
        return 0;
    }
    return CSettingsPage::WindowProc(message, wParam, lParam);
}
