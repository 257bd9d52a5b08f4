// CCamSelView: the configuration program's left pane, the device-family
// pane. This is its frame-facing part: a view that owns the discovery
// socket, passes answers from a watched address to the configuration
// view, and answers the view's calls for the selected device (which act
// once the device lists are in the pane).
#pragma once

#include "framework/Framework.h"

#include "tessaly/shell/CamSelPane.h"
#include "tessaly/shell/MsgSocket.h"

class CCamSelView : public CView, public CCamSelPane, public CDiscoveryListener {
    DECLARE_DYNCREATE(CCamSelView)
public:
    CCamSelView();
    ~CCamSelView() override;

    // CCamSelPane
    CMsgSocket* GetMsgSocket() override { return m_bSocketReady ? &m_msgSocket : nullptr; }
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
    void StoreChangedAddress() override;

protected:
    void OnDraw(CDC* pDC) override;
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    DECLARE_MESSAGE_MAP()

    CMsgSocket m_msgSocket;
    bool m_bSocketReady = false;
    CConfigView* m_pWatchView = nullptr;
    uint32_t m_nWatchAddress = 0;
    uint32_t m_nAwaitedAddress = 0;
};
