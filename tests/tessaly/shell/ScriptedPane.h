// A left pane for the configuration program's tests: stands where the
// device-family pane stands (CMainFrame::s_pLeftPaneClass), records what
// the view asks of it, hands the view the device tree's notices, and owns
// a real discovery socket pointed at a test responder.
#pragma once

#include "framework/Framework.h"

#include "tessaly/shell/CamSelPane.h"
#include "tessaly/shell/DvrSelectInfo.h"
#include "tessaly/shell/MsgSocket.h"

#include <set>
#include <string>
#include <vector>

class CConfigView;

class CScriptedPane : public CView, public CCamSelPane, public CDiscoveryListener {
    DECLARE_DYNCREATE(CScriptedPane)
public:
    CScriptedPane();
    ~CScriptedPane() override;

    // The pane of the running frame (the last one made).
    static CScriptedPane* Current();

    // Points the socket at a responder: its port and where broadcasts go.
    void UseResponder(uint16_t port, const char* broadcastAddress);
    // Leaves the pane without a socket (a probe cannot go out).
    void DropSocket() { m_bSocket = false; }
    // Addresses IsIpInUse answers true for.
    std::set<uint32_t> addressesInUse;

    // The device tree's notice WM_USER+100 ... +106 to the view, the record
    // lent for the call.
    LRESULT Notify(UINT message, WPARAM flag, const DVR_SELECT_INFO* record);

    // Every call the view made, in order, as "Name(args)".
    std::vector<std::string> calls;
    bool Called(const std::string& prefix) const;

    // CCamSelPane
    CMsgSocket* GetMsgSocket() override { return m_bSocket ? &m_socket : nullptr; }
    bool IsIpInUse(uint32_t address) override;
    void WatchAddress(CConfigView* view, uint32_t address) override;
    void ExpectNewAddress(uint32_t address, bool broadcast) override;
    void RefreshDiscovery() override;
    void SavePassword(int slot, const char* password, bool save) override;
    void SetSelectedPorts(int playbackPort, int livePort, int settingsPort) override;
    void SetSelectedConnected(bool connected) override;
    void SetSelectedName(const char name[32]) override;
    void SetLastCam(int slot, const char serial[24], const uint8_t mac[6]) override;
    void ClearLastCamPending() override;
    void OnCopyDataSite(const tagDVrSiteInfo& oldInfo, const tagDVrSiteInfo& newInfo) override;

    // CDiscoveryListener
    void ResDiscoverProc(const RES_DISCOVER_IVREL* answer) override;
    void StoreChangedAddress(const uint8_t*, uint32_t, uint32_t) override {}

    std::vector<tagDVrSiteInfo> siteNotices;  // old, new, old, new, ...

protected:
    void OnDraw(CDC*) override {}
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    DECLARE_MESSAGE_MAP()

    CMsgSocket m_socket;
    bool m_bSocket = false;
    CConfigView* m_pWatchView = nullptr;
    uint32_t m_nWatch = 0;
};
