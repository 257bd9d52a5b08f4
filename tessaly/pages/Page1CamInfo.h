// CPage1CamInfo: the "Information" settings page. Its controls and requests are the
// page's own; here it is built on its template and linked to the view.
#pragma once

#include "tessaly/pages/SettingsPage.h"

#include "resources/tessaly/TessalyRes.h"

struct tagDeviceSummary;
class CPage1CamInfo : public CSettingsPage {
    DECLARE_DYNAMIC(CPage1CamInfo)
public:
    enum { IDD = IDD_PAGE_INFORMATION };

    CPage1CamInfo();
    ~CPage1CamInfo() override;

    void SetConfigView(CConfigView* view) { m_pConfigView = view; }

    // The view's device summary (owned by the view).
    const tagDeviceSummary* m_pSummary = nullptr;
};
