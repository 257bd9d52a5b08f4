// CPanelTimeSync: the "Time synchronization" tab of the System Settings
// page: whether the recorder's network time service is on, its mode
// (client or master) and the time server a client asks; Synchronize tells
// the recorder to set its clock now.
#pragma once

#include "tessaly/pages/SettingsPanel.h"
#include "tessaly/pages/controls/SkinButton.h"
#include "tessaly/pages/controls/ThemeIPAddressCtrl.h"

#include "protocol/CfgProtocol.h"
#include "resources/tessaly/TessalyRes.h"

class CPanelTimeSync : public CSettingsPanel {
public:
    enum { IDD = IDD_PANEL_TIME_SYNC };
    static constexpr int kServerChars = 63;

    CPanelTimeSync();
    ~CPanelTimeSync() override;

    // Keeps the record and shows it.
    void SetTimeSync(tagTimeSyncParm timeSync);
    // The record from the controls; true when it differs from the kept
    // one, which it then replaces.
    bool GetTimeSync(tagTimeSyncParm* out);

    void ShowTimeSync();
    // The server edit only for a client.
    void EnableServer();
    afx_msg void OnSynchronize();

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

private:
    tagTimeSyncParm m_kept{};
    CComboBox m_mode;
    CComboBox m_location;
    CSkinButton m_syncBtn;
    CThemeIPAddressCtrl m_address;
    int m_nFilling = 0;
};
