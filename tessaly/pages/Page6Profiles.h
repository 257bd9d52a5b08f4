// CPage6Profiles: the "Profiles" settings page. Its controls and requests are the
// page's own; here it is built on its template and linked to the view.
#pragma once

#include "tessaly/pages/SettingsPage.h"

#include "resources/tessaly/TessalyRes.h"

class CPage6Profiles : public CSettingsPage {
    DECLARE_DYNAMIC(CPage6Profiles)
public:
    enum { IDD = IDD_PAGE_PROFILES };

    CPage6Profiles();
    ~CPage6Profiles() override;

    void SetConfigView(CConfigView* view) { m_pConfigView = view; }
    // Called by the view just before it deletes the page.
    void PreDestroy() {}
};
