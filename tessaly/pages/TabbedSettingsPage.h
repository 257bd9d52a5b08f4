// CTabbedSettingsPage: a settings page whose controls sit on panels, one per
// tab of the page's own skin tab control (1699). The page places the tab
// control, creates the panels at one place and size, shows one at a time as
// the tab selection changes, and sets its modified flag when a panel says
// the operator changed something. The page keeps every request; the panels
// only show, check and collect values.
#pragma once

#include "tessaly/pages/SettingsPage.h"
#include "tessaly/pages/SettingsPanel.h"
#include "tessaly/pages/controls/SkinTabCtrl.h"

#include <vector>

constexpr UINT IDC_PAGE_TABS = 1699;
// A page's request to read everything again (after a factory reset).
constexpr UINT WM_PAGE_READ_ALL = WM_USER + 200;

class CTabbedSettingsPage : public CSettingsPage {
    DECLARE_DYNAMIC(CTabbedSettingsPage)
public:
    explicit CTabbedSettingsPage(UINT nIDTemplate);
    ~CTabbedSettingsPage() override;

    // Where the tab control and the tabbed panels sit, in page pixels.
    static constexpr int kTabLeft = 14, kTabTop = 14, kTabWidth = 510, kTabHeight = 460;
    static constexpr int kPanelLeft = 28, kPanelTop = 46, kPanelWidth = 488, kPanelHeight = 400;

    // True sets the flag and enables Apply; false clears the flag and
    // disables Apply. Apply is repainted either way.
    void SetModifiedFlag(bool modified);
    bool GetModifiedFlag() const { return HasPendingChanges(); }

    CSkinTabCtrl& GetTabs() { return m_tabs; }
    int GetPanelCount() const { return static_cast<int>(m_tabPanels.size()); }
    CSettingsPanel* GetPanel(int tab) const;
    // The tabbed panel now shown, or -1.
    int GetShownPanel() const;
    // Selects a tab as the operator would (the page hears the change).
    void SelectTab(int tab);
    // A panel's message box, with the view's status check paused.
    int PanelMessageBox(UINT textId, UINT type) { return PageMessageBox(textId, type); }
    int PanelMessageBox(LPCSTR text, UINT type) { return PageMessageBox(text, type); }

protected:
    // Tabs with their captions (string ids), in order.
    void InsertTabs(const UINT* captionIds, int count);
    // Creates a panel as a child of the page. A tabbed panel joins the tab
    // table, is placed at the panels' place and hidden unless it is the
    // first; an untabbed one keeps its template place and stays hidden.
    bool AddPanel(CSettingsPanel* panel, bool tabbed = true);
    // Hides every tabbed panel, then shows the one of `tab`.
    void ShowPanel(int tab);
    // The tab selection changed (after the panel was shown).
    virtual void OnTabChange(int tab) { (void)tab; }
    // WM_USER + 200.
    virtual void ReadAll() {}

    BOOL OnInitDialog() override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    CSkinTabCtrl m_tabs;
    std::vector<CSettingsPanel*> m_tabPanels;
};
