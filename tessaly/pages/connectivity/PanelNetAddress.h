// CPanelNetAddress: the "Network" tab of the Connectivity page: the
// recorder's address block (address, mask, gateway, name servers), DHCP,
// Ethernet or xDSL, and its bandwidth settings. The block's broadcast
// address is worked out from address and mask; its registration fields go
// back as read.
#pragma once

#include "tessaly/pages/connectivity/ConnectivityPanel.h"
#include "tessaly/pages/controls/ThemeIPAddressCtrl.h"

#include "protocol/CfgProtocol.h"

class CCamSelPane;

class CPanelNetAddress : public CConnectivityPanel {
public:
    enum { IDD = IDD_PANEL_NET_ADDRESS };
    static constexpr int kDnsCount = 3;

    CPanelNetAddress();
    ~CPanelNetAddress() override;

    // Keeps the three values and shows them.
    void SetNetAddr(tagNetAddrParm parm, bool xdsl, bool dhcp);
    // -1 when a check fails (its message shown, out untouched); else 0 with
    // the values from the controls, which are kept.
    int GetNetAddr(tagNetAddrParm* out, bool* xdsl, bool* dhcp);

    // Octets in dotted order.
    static void CalcBroadcast(const uint8_t address[4], const uint8_t mask[4], uint8_t out[4]);
    static bool IsSameSubnet(const uint8_t address[4], const uint8_t gateway[4], const uint8_t mask[4]);

    // The device list that knows the addresses of the other connected
    // devices (none: no address counts as taken).
    void SetDeviceList(CCamSelPane* pane) { m_pDeviceList = pane; }

    int m_nType = 0;        // 0 Ethernet, 1 xDSL
    int m_nDhcp = 0;        // 0 off, 1 on
    int m_nAutoDetect = 0;  // 0 off, 1 on
    int m_nBandwidth = 1;   // Mbps, 1 to 100

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

private:
    void OnBandwidthChange();
    // The control's address; false unless all four fields are filled.
    bool AddressOf(CThemeIPAddressCtrl& control, uint32_t* out) const;

    CComboBox m_type;
    CComboBox m_dhcp;
    CComboBox m_autoDetect;
    CThemeIPAddressCtrl m_ip;
    CThemeIPAddressCtrl m_mask;
    CThemeIPAddressCtrl m_gateway;
    CThemeIPAddressCtrl m_dns[kDnsCount];
    tagNetAddrParm m_held{};
    bool m_bXdsl = false;
    bool m_bDhcp = false;
    bool m_bInitialised = false;
    CCamSelPane* m_pDeviceList = nullptr;
};
