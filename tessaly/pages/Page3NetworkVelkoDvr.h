// CPage3NetworkVelkoDvr: the "Connectivity" settings page: six panels on the
// page's own tab control (network address, xDSL, ports, serial port, dial-in,
// e-mail notification) and the dial-up panel, which has no tab.
#pragma once

#include "tessaly/pages/TabbedSettingsPage.h"

#include "resources/tessaly/TessalyRes.h"

#include <memory>

class CPage2SystemVelkoDvr;
class CPage3NetworkVelkoDvr : public CTabbedSettingsPage {
    DECLARE_DYNAMIC(CPage3NetworkVelkoDvr)
public:
    enum { IDD = IDD_PAGE_NETWORK };
    enum { kTabCount = 6 };

    CPage3NetworkVelkoDvr();
    ~CPage3NetworkVelkoDvr() override;

    void SetConfigView(CConfigView* view) { m_pConfigView = view; }

    // The System Settings page, set by the view after the pages are built.
    CPage2SystemVelkoDvr* m_pPageSystem = nullptr;

    // The panel without a tab (it only carries the dial-up settings).
    CSettingsPanel& PanelDialUp() const { return *m_pDialUp; }

protected:
    BOOL OnInitDialog() override;
    void InsertTabs();

private:
    std::unique_ptr<CSettingsPanel> m_panels[kTabCount];
    std::unique_ptr<CSettingsPanel> m_pDialUp;
};
