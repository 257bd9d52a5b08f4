// CPage3NetworkVelkoDvr: the "Connectivity" settings page: six panels on the
// page's own tab control (network address, xDSL, ports, serial port, dial-in,
// e-mail notification) and the dial-up panel, which has no tab. The page
// keeps every request and the order of its read and write chains; the
// panels show, check and collect the values.
#pragma once

#include "tessaly/pages/TabbedSettingsPage.h"
#include "tessaly/pages/connectivity/PanelComPort.h"
#include "tessaly/pages/connectivity/PanelDialIn.h"
#include "tessaly/pages/connectivity/PanelDialUp.h"
#include "tessaly/pages/connectivity/PanelNetAddress.h"
#include "tessaly/pages/connectivity/PanelNotify.h"
#include "tessaly/pages/connectivity/PanelPorts.h"
#include "tessaly/pages/connectivity/PanelXdsl.h"
#include "tessaly/pages/connectivity/SerialRecords.h"

#include "resources/tessaly/TessalyRes.h"

#include <memory>
#include <string>
#include <vector>

class CPage2SystemVelkoDvr;

class CPage3NetworkVelkoDvr : public CTabbedSettingsPage {
    DECLARE_DYNAMIC(CPage3NetworkVelkoDvr)
public:
    enum { IDD = IDD_PAGE_NETWORK };
    enum { kTabCount = 6 };
    enum { kTabNetwork = 0, kTabXdsl = 1, kTabPorts = 2, kTabComPort = 3, kTabDialIn = 4, kTabNotify = 5 };
    // The settings port when the single-port mode is off.
    static constexpr uint32_t kStandardSettingsPort = 80;
    // How long the recorder is given to move to its new ports.
    static constexpr DWORD kPortChangePauseMs = 2000;

    CPage3NetworkVelkoDvr();
    ~CPage3NetworkVelkoDvr() override;

    void SetConfigView(CConfigView* view) { m_pConfigView = view; }

    // The System Settings page, set by the view after the pages are built.
    CPage2SystemVelkoDvr* m_pPageSystem = nullptr;

    CPanelNetAddress& PanelNetAddress() const;
    CPanelXdsl& PanelXdsl() const;
    CPanelPorts& PanelPorts() const;
    CPanelComPort& PanelComPort() const;
    CPanelDialIn& PanelDialIn() const;
    CPanelNotify& PanelNotify() const;
    // The panel without a tab (it only carries the dial-up settings).
    CPanelDialUp& PanelDialUp() const { return *m_pDialUp; }

    // The serial device names of one kind (0 to 2) from the last read.
    const std::vector<std::string>& SerialDeviceNames(int kind) const { return m_serialNames[kind]; }

    // Runs the write chain; true when every step succeeded (the page's
    // flag is then cleared). A step that failed leaves the flag as it was.
    bool OnApplyButton();
    bool Apply() override { return OnApplyButton(); }

    // The read steps, in the chain's order, and the write steps; each
    // false ends its chain.
    bool ReadSerialDevices();
    bool ReadNetwork();
    bool ReadPorts();
    bool ReadSerialPort();
    bool ReadInitialCommand();
    bool ReadDial();
    bool ReadNotify();
    bool ReadNotifyName();
    bool WriteDial();
    bool WriteSerialPort();
    bool WriteInitialCommand();
    bool WriteNetwork();
    bool WritePorts();
    bool WriteNotify();
    bool WriteNotifyName();

protected:
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    void InsertTabs();
    void OnTabChange(int tab) override;
    void ReadAll() override;
    bool ReadSettings() override;
    bool WriteSettings() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    bool ReadChain();
    // A generic exchange: class, sub-code and body; the reply body (a
    // block of the codec's) stays in m_pReply until FreeCfgReply.
    bool SendGeneric(uint16_t classCode, uint16_t subCode, const uint8_t* body, uint16_t length);

    std::unique_ptr<CSettingsPanel> m_panels[kTabCount];
    std::unique_ptr<CPanelDialUp> m_pDialUp;
    std::vector<std::string> m_serialNames[kSerialKinds];
};
