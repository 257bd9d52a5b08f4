// CPage16Event: the "Event Setup" settings page. Its controls and requests are the
// page's own; here it is built on its template and linked to the view.
#pragma once

#include "tessaly/pages/SettingsPage.h"

#include "resources/tessaly/TessalyRes.h"

class CPage16Event : public CSettingsPage {
    DECLARE_DYNAMIC(CPage16Event)
public:
    enum { IDD = IDD_PAGE_EVENT };

    CPage16Event();
    ~CPage16Event() override;

    void SetConfigView(CConfigView* view) { m_pConfigView = view; }
};
