// CCameraPanel: what the Camera page's two panels share beyond a settings
// panel: the page's own colours and its change notice for the current camera.
#pragma once

#include "framework/Framework.h"

#include "tessaly/pages/SettingsPanel.h"

class CPage5ChannelDVR;

class CCameraPanel : public CSettingsPanel {
public:
    CCameraPanel(UINT templateId, CPage5ChannelDVR* page);
    ~CCameraPanel() override;

protected:
    // The current camera changed.
    void Modified();
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    DECLARE_MESSAGE_MAP()

    CPage5ChannelDVR* m_pPage;
};
