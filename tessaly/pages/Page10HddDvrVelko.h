// CPage10HddDvrVelko: the "Disk Manager" settings page. Its controls and requests are the
// page's own; here it is built on its template and linked to the view.
#pragma once

#include "tessaly/pages/SettingsPage.h"

#include "resources/tessaly/TessalyRes.h"

class CPage10HddDvrVelko : public CSettingsPage {
    DECLARE_DYNAMIC(CPage10HddDvrVelko)
public:
    enum { IDD = IDD_PAGE_DISK };

    CPage10HddDvrVelko();
    ~CPage10HddDvrVelko() override;

    void SetConfigView(CConfigView* view) { m_pConfigView = view; }
};
