// CPage9SecurityVelko: the "Security" settings page. Its controls and requests are the
// page's own; here it is built on its template and linked to the view.
#pragma once

#include "tessaly/pages/SettingsPage.h"

#include "resources/tessaly/TessalyRes.h"

class CPage9SecurityVelko : public CSettingsPage {
    DECLARE_DYNAMIC(CPage9SecurityVelko)
public:
    enum { IDD = IDD_PAGE_SECURITY };

    CPage9SecurityVelko();
    ~CPage9SecurityVelko() override;

    void SetConfigView(CConfigView* view) { m_pConfigView = view; }
};
