// CPage3NetworkVelkoDvr: the "Connectivity" settings page. Its controls and requests are the
// page's own; here it is built on its template and linked to the view.
#pragma once

#include "tessaly/pages/SettingsPage.h"

#include "resources/tessaly/TessalyRes.h"

class CPage2SystemVelkoDvr;
class CPage3NetworkVelkoDvr : public CSettingsPage {
    DECLARE_DYNAMIC(CPage3NetworkVelkoDvr)
public:
    enum { IDD = IDD_PAGE_NETWORK };

    CPage3NetworkVelkoDvr();
    ~CPage3NetworkVelkoDvr() override;

    void SetConfigView(CConfigView* view) { m_pConfigView = view; }

    // The System Settings page, set by the view after the pages are built.
    CPage2SystemVelkoDvr* m_pPageSystem = nullptr;
};
