// CCamSelView: the configuration program's left pane, the device-family
// pane. It holds five device lists (one per device family; only list 4,
// the recorders, is laid out and shown), a family button above them and
// the Add, Delete, Edit and Refresh buttons below; it owns the discovery
// socket and the timers of the discovery passes and repaints. Every notice
// of a list arrives here and goes on to the configuration view, every
// discovery answer of the recorder family goes to the recorder list, and
// the view reaches the session's node through the pane's operations.
#pragma once

#include "framework/Framework.h"

#include "tessaly/pages/controls/SkinButton.h"
#include "tessaly/shell/CamSelPane.h"
#include "tessaly/shell/MsgSocket.h"
#include "tessaly/shell/MySuperGrid.h"

struct NLX_NODE;

// Start-up counters of the pane: the fast repaint ticks after start-up
// (never reset), and whether the first refresh of list 0, 3 or 4 is still
// to come.
extern int g_DiscoveryTicks;
extern bool g_FirstRefresh;

class CCamSelView : public CView, public CCamSelPane, public CDiscoveryListener, public IDeviceListPane {
    DECLARE_DYNCREATE(CCamSelView)
public:
    static constexpr int kFamilyCount = 5;
    static constexpr int kRecorderList = 4;
    // Timers of the pane.
    static constexpr UINT_PTR kDiscoveryTimer = 2;        // a discovery pass every 30 s
    static constexpr UINT_PTR kRepaintTimer = 100;        // the current list's repaint
    static constexpr UINT_PTR kRefreshEndTimer = 200;     // 5 s after a refresh
    static constexpr UINT_PTR kStartupEndTimer = 300;     // 3 s after start-up
    static constexpr UINT_PTR kStartupRepaintTimer = 400; // 300 ms, four ticks
    static constexpr UINT_PTR kSecondRefreshTimer = 401;  // one second after start-up
    static constexpr UINT kDiscoveryPeriodMs = 30000;

    CCamSelView();
    ~CCamSelView() override;

    // CCamSelPane
    CMsgSocket* GetMsgSocket() override { return m_bSocketReady ? &discoverySocket : nullptr; }
    bool IsIpInUse(uint32_t address) override;
    void WatchAddress(CConfigView* view, uint32_t address) override;
    void ExpectNewAddress(uint32_t address, bool mark) override;
    void RefreshDiscovery() override;
    void SavePassword(int slot, const char* password, bool save) override;
    void SetSelectedPorts(int first, int second, int third) override;
    void SetSelectedConnected(bool connected) override;
    void SetSelectedName(const char name[32]) override;
    void SetLastCam(int slot, const char serial[24], const uint8_t mac[6]) override;
    void ClearLastCamPending() override;
    void OnCopyDataSite(const tagDVrSiteInfo& oldInfo, const tagDVrSiteInfo& newInfo) override;

    // CDiscoveryListener
    void ResDiscoverProc(const RES_DISCOVER_IVREL* answer) override;
    void StoreChangedAddress(const uint8_t mac[6], uint32_t newAddress, uint32_t sender) override;

    // IDeviceListPane
    void Login() override;
    void LoginIfReady() override;
    void EndAddressWait() override;
    bool ReqUniQuestMsg(const CString& address) override;
    void AwaitDoxAnswer(const CString& address) override;
    bool IsSessionOpen() override;
    void DialOut() override;
    void HangUp() override;

    // A registration server's recorder. This program asks no registration
    // server, so such a record (which could only come unasked) is dropped.
    void AddNLXNode(NLX_NODE* node);
    bool ReqListMsg(const CString& server, const CString& id);
    bool ReqFindMsg(const char* server, const char* groupId, const char* serial, const char* macText);

    // The family of a model text (lower-cased in place): 1 to 4, 0 none.
    static int GetModelFamily(char* model);
    static bool IsItModule(char* model);
    static bool IsItR7TUN(char* model);
    static bool IsItY731(char* model);
    static bool IsItRecorder(char* model);

    void OnFamilyButton(int index);
    void SelectList(int index);
    void RefreshList();
    void LayoutPane();

    shell::CMySuperGrid& List(int index) { return lists[index]; }
    shell::CMySuperGrid& CurrentList() { return lists[currentList]; }
    int CurrentListIndex() const { return currentList; }
    CButton& CommandButton(int index) { return *commandButtons[index]; }
    CButton& FamilyButton(int index) { return familyButtons[index]; }


protected:
    void OnInitialUpdate() override;
    void OnDraw(CDC* pDC) override;
    // Whether any dial-up line is up; no discovery pass runs then.
    virtual bool IsDialUpConnected();
    // One discovery pass's work after the dial-up test.
    void DiscoveryPassSteps();
    CConfigView* View() const;

    DECLARE_MESSAGE_MAP()
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnFamily(UINT id);
    afx_msg void OnAddButton();
    afx_msg void OnDeleteButton();
    afx_msg void OnRefreshButton();
    afx_msg void OnEditButton();
    afx_msg LRESULT OnListClear(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnListSelect(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnListRefreshed(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnListAddressReached(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnListUpdated(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnListLastLogin(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnChangeAddressMsg(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnDialOutDeleted(WPARAM wParam, LPARAM lParam);

    CFont font;
    int initialList = 0;
    int currentList = 0;
    UINT_PTR timerIds[6] = {};
    CSkinButton familyButtons[kFamilyCount];
    bool nlxProbePending = false;
    CConfigView* addressWaitView = nullptr;
    CString nlxProbeAddress;
    uint32_t addressWaitIp = 0;
    CMsgSocket discoverySocket;
    bool m_bSocketReady = false;
    shell::CMySuperGrid lists[kFamilyCount];
    CSkinButton addButton;
    CSkinButton deleteButton;
    CSkinButton refreshButton;
    CSkinButton editButton;
    CSkinButton* commandButtons[4] = {&addButton, &deleteButton, &editButton, &refreshButton};
    bool m_bInstallDirRefused = false;
};
