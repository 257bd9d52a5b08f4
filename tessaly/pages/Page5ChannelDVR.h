// CPage5ChannelDVR: the "Camera" settings page. Its controls and requests are the
// page's own; here it is built on its template and linked to the view.
#pragma once

#include "tessaly/pages/SettingsPage.h"

#include "resources/tessaly/TessalyRes.h"

class CPage5ChannelDVR : public CSettingsPage {
    DECLARE_DYNAMIC(CPage5ChannelDVR)
public:
    enum { IDD = IDD_PAGE_CAMERA };

    CPage5ChannelDVR();
    ~CPage5ChannelDVR() override;

    // Stores the view and keeps a copy of the session password.
    void SetConfigView(CConfigView* view);

    char m_szPassword[16] = {};  // the session password, for the camera preview's login
};
