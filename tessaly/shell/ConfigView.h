// CConfigView: the configuration program's right pane. With no session it
// shows the selected recorder's identity (CInfoListCtrl) and the login
// panel; a login checks the password with the recorder and puts the
// settings sheet of nine pages in the panel's place. It also changes a
// recorder's address through its MAC, and shows every failed settings
// request of a session (the status timer), which ends that session.
//
// What the settings pages call: OnOkBtn, OnCancelBtn, SetDvrName,
// SetDvrPorts, ExpectNewAddress, GetDeviceLevel, PauseStatusTimer and
// ResumeStatusTimer. What the left pane calls: the selection notices
// (OnSelectDevice ... OnDeviceRefreshed), Login, LoginIfReady,
// StartAddressChange, OnAddressChanged, CloseDialOut, EndAddressWait.
#pragma once

#include "framework/Framework.h"

#include "protocol/DiscoveryRecords.h"
#include "tessaly/pages/controls/SkinButton.h"
#include "tessaly/pages/controls/ThemeIPAddressCtrl.h"
#include "tessaly/shell/CfgNetCtrl.h"
#include "tessaly/shell/DvrSelectInfo.h"
#include "tessaly/shell/InfoListCtrl.h"

#include <cstdint>

class CCamSelPane;
class CIpChangeDlg;
class CPropertyConfig;
class CPage1CamInfo;
class CPage2SystemVelkoDvr;
class CPage3NetworkVelkoDvr;
class CPage5ChannelDVR;
class CPage6Profiles;
class CPage8ScheduleDvrVelko;
class CPage9SecurityVelko;
class CPage10HddDvrVelko;
class CPage16Event;

// The selection notices from the device tree (lParam a DVR_SELECT_INFO*
// lent for the call, wParam a flag).
constexpr UINT WM_DEVICE_NONE = WM_USER + 100;
constexpr UINT WM_DEVICE_SELECTED = WM_USER + 101;
constexpr UINT WM_DEVICE_REFRESHED = WM_USER + 102;
constexpr UINT WM_DEVICE_ADDRESS_REACHED = WM_USER + 104;
constexpr UINT WM_DEVICE_UPDATED = WM_USER + 105;
constexpr UINT WM_DEVICE_SELECTED_IN_LIST = WM_USER + 106;

// The device summary the Information page shows: 592 bytes, owned by the
// view.
#pragma pack(push, 1)
struct tagDeviceSummary {
    char model[16];
    char hwVersion[32];
    char swVersion[32];
    char serial[24];
    uint32_t ip;
    uint8_t mac[6];
    char name[32];
    uint8_t dialOut;  // the device is addressed by its address text
    char address[128];
    int32_t deviceTime;  // seconds since 1970, GMT (the Information page)
    int32_t gmtOffset;   // seconds east of GMT
    uint8_t dst;         // daylight saving in effect
    uint8_t cameraEnabled[16];  // cameras of a recorder; the first five are
                                // the channels of the other families
    uint8_t rest[592 - 300];
};
#pragma pack(pop)
static_assert(sizeof(tagDeviceSummary) == 592, "device summary");
static_assert(offsetof(tagDeviceSummary, rest) == 300, "device summary fields");

class CConfigView : public CView {
    DECLARE_DYNCREATE(CConfigView)
public:
    static constexpr UINT_PTR kStatusTimer = 1030;
    static constexpr UINT kStatusPeriod = 1000;
    static constexpr UINT_PTR kAddressTimeoutTimer = 10;
    static constexpr UINT_PTR kProbeTimer = 12;
    static constexpr UINT_PTR kRequeryTimer = 14;
    static constexpr UINT kProbeMs = 3000;
    static constexpr UINT kRequeryMs = 2000;
    static constexpr UINT kAddressTimeoutMs = 10000;
    static constexpr int kInfoListHeight = 170;
    static constexpr int kPasswordLimit = 14;
    // The login panel's fields (and the address control beside them).
    static constexpr int kLoginFieldWidth = 190;
    static constexpr int kLoginFieldHeight = 25;
    static constexpr int kPageWidth = 540;
    static constexpr int kTabRowHeight = 20;

    CConfigView();
    ~CConfigView() override;

    // Closing the frame ends the process with exit code -1 once the view's
    // window is gone. Tests that host the view in their own process, and
    // the Exit button (whose quit ends with 0), turn it off.
    static bool s_bEndProcessOnDestroy;

    // The left pane; null until the frame has both panes.
    CCamSelPane* GetPane() const;
    // Starts the system's "arp -d <old address>" detached, by its full path
    // in the system folder (never found on the search path), the address
    // written from the number; false when it cannot start. Used by the
    // address change of the login panel and of the Connectivity page.
    static bool RunArpDelete(uint32_t oldAddress);
    // The program started instead of the system's arp (tests); empty or
    // null: the system's own.
    static void SetArpProgram(const char* path);

    // Selection notices.
    void OnSelectDevice(const DVR_SELECT_INFO* record, bool clear);
    void OnClearSelection();
    void OnDeviceAddressReached(const DVR_SELECT_INFO* record);
    void OnDeviceUpdated(const DVR_SELECT_INFO* record, bool setAddress);
    void OnDeviceRefreshed(const DVR_SELECT_INFO* record);

    // The session.
    void Login();
    // Login only while the login panel is shown (a double click in the tree).
    void LoginIfReady();
    void SendConfigStart();
    void SendConfigEnd();
    int DialOut();
    void CloseDialOut(bool refreshList, const char* entry);
    void UpdateTitle();

    // What the settings pages call.
    void OnOkBtn();
    void OnCancelBtn();
    void SetDvrName(const char name[32]);
    void SetDvrPorts(int playbackPort, int livePort, int settingsPort);
    void ExpectNewAddress(uint32_t newAddress);
    int GetDeviceLevel() const { return m_nDeviceLevel; }
    int GetPreviousDeviceLevel() const { return m_nPrevDeviceLevel; }
    void PauseStatusTimer();
    void ResumeStatusTimer();

    // The address change.
    void StartAddressChange(uint32_t newAddress, const CString& password);
    void OnAddressChanged(const RES_DISCOVER_IVREL* answer);
    // The pane found the recorder again at its new address.
    void EndAddressWait() { m_bAwaitingRediscovery = false; }

    // The outcome of the last address change (its string number), 0 before one.
    UINT GetLastAddressChangeResult() const { return m_nLastAddressResult; }

    // State the tests and the pane read.
    bool IsLoginPanelShown() const { return m_bLoginPanel; }
    bool ArePagesBuilt() const { return m_bPagesBuilt; }
    bool IsAwaitingRediscovery() const { return m_bAwaitingRediscovery; }
    bool IsAddressChangeRunning() const { return m_pIpChangeDlg != nullptr; }
    uint32_t GetSessionAddress() const { return m_nSessionAddress; }
    // The address the last address change asked for.
    uint32_t GetNewAddress() const { return m_nNewAddress; }
    CPropertyConfig* GetSheet() const { return m_pSheet; }
    const tagDeviceSummary* GetDeviceSummary() const { return m_pSummary; }
    shell::CInfoListCtrl& GetInfoList() { return m_infoList; }

    // The text the status display shows for a settings status during a
    // session or not; empty for none.
    static CString StatusText(uint16_t status, bool sessionOpen);

protected:
    void OnInitialUpdate() override;
    void OnDraw(CDC* pDC) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

    // The sheet and its pages.
    void CreatePages();
    void SetViewOnPages();
    void AddPages();
    void LinkPages();
    void ShowSheet();
    void FitActivePage();
    void DestroyPages();

    void ShowLoginPanel(bool show);
    void LayoutLoginPanel();
    void FocusPasswordWhileLoginShown();
    void EnableLoginPanel(bool enable);
    void FillSummary(const DVR_SELECT_INFO& record);
    void FinishAddressChange(UINT textId);
    void OnStatusTimer();
    // The login's one message when the recorder was not reached or refused.
    void ReportLoginFailure();

    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnDestroy();
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    afx_msg void OnLoginBtn();
    afx_msg void OnExitBtn();
    afx_msg void OnChangeAddress();
    afx_msg void OnSavePassword();
    afx_msg void OnAddressFieldChanged(NMHDR* pNotifyStruct, LRESULT* result);
    afx_msg LRESULT OnDeviceNotice(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

    shell::CInfoListCtrl m_infoList;
    CStatic m_userLabel;
    CStatic m_passwordLabel;
    CStatic m_portLabel;
    CEdit m_userEdit;
    CEdit m_passwordEdit;
    CEdit m_portEdit;
    CThemeIPAddressCtrl m_addressCtrl;
    CSkinButton m_changeAddressBtn;
    CSkinButton m_savePasswordBtn;
    CSkinButton m_loginBtn;
    CSkinButton m_exitBtn;
    CCfgNetCtrl m_cfgNet;

    CPropertyConfig* m_pSheet = nullptr;
    CPage1CamInfo* m_pPageInfo = nullptr;
    CPage2SystemVelkoDvr* m_pPageSystem = nullptr;
    CPage3NetworkVelkoDvr* m_pPageNetwork = nullptr;
    CPage5ChannelDVR* m_pPageCamera = nullptr;
    CPage6Profiles* m_pPageProfiles = nullptr;
    CPage8ScheduleDvrVelko* m_pPageRecording = nullptr;
    CPage9SecurityVelko* m_pPageSecurity = nullptr;
    CPage10HddDvrVelko* m_pPageDisk = nullptr;
    CPage16Event* m_pPageEvent = nullptr;

    bool m_bLoginPanel = true;
    bool m_bPagesBuilt = false;
    bool m_bSelectionArrived = false;
    bool m_bSavePassword = false;
    bool m_bAwaitingRediscovery = false;
    bool m_bFirstLogin = true;
    uint32_t m_nSessionAddress = 0;
    tagDeviceSummary* m_pSummary = nullptr;
    int m_nDeviceLevel = 0;
    int m_nPrevDeviceLevel = 0;
    CString m_strStatus;

    // The address change.
    CIpChangeDlg* m_pIpChangeDlg = nullptr;
    uint32_t m_nNewAddress = 0;
    CString m_strNewAddress;
    CString m_strOldAddress;
    uint32_t m_nOldAddress = 0;
    CString m_strChangePassword;
    bool m_bProbePending = false;
    UINT m_nLastAddressResult = 0;
};
