// CPage2SystemVelkoDvr: the "System Settings" settings page. Its controls and requests are the
// page's own; here it is built on its template and linked to the view.
#pragma once

#include "tessaly/pages/SettingsPage.h"

#include "resources/tessaly/TessalyRes.h"

class CPage1CamInfo;
class CPage2SystemVelkoDvr : public CSettingsPage {
    DECLARE_DYNAMIC(CPage2SystemVelkoDvr)
public:
    enum { IDD = IDD_PAGE_SYSTEM };

    CPage2SystemVelkoDvr();
    ~CPage2SystemVelkoDvr() override;

    void SetConfigView(CConfigView* view) { m_pConfigView = view; }

    // The Information page, set by the view after the pages are built.
    CPage1CamInfo* m_pPageInfo = nullptr;
};
