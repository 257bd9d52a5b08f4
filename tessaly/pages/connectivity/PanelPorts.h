// CPanelPorts: the "HTTP Port" tab of the Connectivity page: the port of
// the recorder's single-port mode. The recorder's other service ports and
// the mode's switch sit in hidden controls and go back with it.
#pragma once

#include "tessaly/pages/connectivity/ConnectivityPanel.h"

class CPanelPorts : public CConnectivityPanel {
public:
    enum { IDD = IDD_PANEL_PORTS };

    CPanelPorts();
    ~CPanelPorts() override;

    // ports: playback, monitor, third service port.
    void SetPorts(const uint32_t ports[3], bool firewallOn, uint32_t firewallPort);
    // -1: a check failed (the framework's message shown); 1: nothing
    // changed; 0: changed, the values out and kept.
    int GetPorts(uint32_t out[3], bool* firewallOn, uint32_t* firewallPort);

    int m_nPlaybackPort = 0;
    int m_nMonitorPort = 0;
    int m_nThirdPort = 0;
    int m_nPortNumber = 0;
    int m_nEnable = 0;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    uint32_t m_held[3] = {};
    bool m_bHeldOn = false;
    uint32_t m_nHeldPort = 0;
};
