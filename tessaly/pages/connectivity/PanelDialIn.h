// CPanelDialIn: the "PSTN Dial-In" tab of the Connectivity page: the
// addresses the recorder and the calling PC take on a dial-in link, the
// default pair or a pair of the operator's.
#pragma once

#include "tessaly/pages/connectivity/ConnectivityPanel.h"
#include "tessaly/pages/controls/ThemeIPAddressCtrl.h"

class CPanelDialIn : public CConnectivityPanel {
public:
    enum { IDD = IDD_PANEL_DIAL_IN };
    static constexpr uint32_t kDefaultRecorder = 0x0A000009;  // 10.0.0.9
    static constexpr uint32_t kDefaultClient = 0x0A00000A;    // 10.0.0.10

    CPanelDialIn();
    ~CPanelDialIn() override;

    void SetDialIn(uint32_t mode, uint32_t recorderAddress, uint32_t clientAddress);
    void UpdateAddressMode();
    // The record from the controls (the default pair in default mode);
    // kept; true when it differs from the record held before.
    bool GetDialIn(uint32_t* mode, uint32_t* recorderAddress, uint32_t* clientAddress);

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

private:
    CComboBox m_mode;
    CThemeIPAddressCtrl m_recorder;
    CThemeIPAddressCtrl m_client;
    int m_nMode = 0;  // the Configuration index in force
    uint32_t m_nCustomRecorder = 0;
    uint32_t m_nCustomClient = 0;
    uint32_t m_held[3] = {};  // mode, recorder, client
};
