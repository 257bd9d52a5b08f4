// CPanelMisc: the "Miscellaneous" tab of the System Settings page: the
// recorder's firmware version, and the reset of all its settings to the
// factory values, after which the page reads every tab again.
#pragma once

#include "tessaly/pages/SettingsPanel.h"
#include "tessaly/pages/controls/SkinButton.h"
#include "tessaly/shell/CfgNetCtrl.h"

#include "resources/tessaly/TessalyRes.h"

class CTabbedSettingsPage;

class CPanelMisc : public CSettingsPanel {
public:
    enum { IDD = IDD_PANEL_MISC };
    explicit CPanelMisc(CTabbedSettingsPage* page);
    ~CPanelMisc() override;

    afx_msg void OnFactoryDefaults();

protected:
    BOOL OnInitDialog() override;
    DECLARE_MESSAGE_MAP()

private:
    CTabbedSettingsPage* m_pPage;
    CSkinButton m_factoryBtn;
    CCfgNetCtrl m_cfgNet;
};
