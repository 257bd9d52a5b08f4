// CPage8ScheduleDvrVelko: the "Recording" settings page. Its controls and requests are the
// page's own; here it is built on its template and linked to the view.
#pragma once

#include "tessaly/pages/SettingsPage.h"

#include "resources/tessaly/TessalyRes.h"

#include <cstdint>
class CPage8ScheduleDvrVelko : public CSettingsPage {
    DECLARE_DYNAMIC(CPage8ScheduleDvrVelko)
public:
    enum { IDD = IDD_PAGE_RECORDING };

    CPage8ScheduleDvrVelko();
    ~CPage8ScheduleDvrVelko() override;

    // Stores the view and copies 16 bytes of extra (which nothing reads).
    void SetConfigView(CConfigView* view, const void* extra);

    uint8_t m_extra[16] = {};
};
