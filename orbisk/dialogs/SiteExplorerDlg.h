// CSiteExplorerDlg: what the site-tree panel (CDlgExplore) and the site
// picker (CSel2Dlg) share: the discovery socket and its cycles, the
// registration-server socket and query thread, the pending adds of
// AddDVR, the edit of a recorder (ModifyDVR), the hand-over of the
// selection as a CItemInfo, and the grid's owner calls. What differs
// between the two is gathered under "The form" below: the grid shown, the
// login slots, the fields of the hand-over, how pending adds end.
#pragma once

#include "framework/Framework.h"

#include "orbisk/ItemInfo.h"
#include "orbisk/MsgSocket.h"
#include "orbisk/NLXUdpSocket.h"
#include "orbisk/NlxProtocol.h"
#include "orbisk/dialogs/OrbiskDialog.h"
#include "orbisk/dialogs/SiteTreePrompts.h"
#include "orbisk/tree/MySuperGrid.h"
#include "protocol/DiscoveryRecords.h"

class CThreadNLX;

class CSiteExplorerDlg : public COrbiskDialog, public ISiteTreeOwner {
public:
    static constexpr int kPendingSlots = 5;
    static constexpr UINT_PTR kAddTimer = 1;
    static constexpr UINT_PTR kRediscoverTimer = 2;
    static constexpr UINT_PTR kRedrawTimer = 100;
    static constexpr UINT_PTR kSettleTimer = 200;
    static constexpr UINT_PTR kStartTimer = 400;
    static constexpr UINT kStartPeriod = 300;
    static constexpr int kStartBroadcasts = 4;  // on the ticks of timer 400
    static constexpr UINT kGridId = 4097;

    CSiteExplorerDlg(UINT templateId, CWnd* pOwner, bool bNoLanRoot);
    ~CSiteExplorerDlg() override;

    // ---- Hand-over and edits ----
    void GetSelectedCam(CItemInfo* out);
    // The recorder at item's address (a unicast probe); it is added when it
    // answers or when its wait ends. WM_DVR_ADDED tells the owner.
    void AddDVR(CItemInfo* item);
    // The tree's node for a recorder, or null.
    CItemInfo* FindItem(CItemInfo* item);
    virtual void Refresh();

    // ---- Forwarded to the grid ----
    bool GetCam(char* text, CItemInfo* out);
    bool GetLastCam(int slot, CItemInfo* out);
    void SetLastCam(int slot, CItemInfo* item);
    bool GetLastUser(int slot, CString& user);
    void SetLastUser(int, const CString&) {}
    virtual void DeleteMem();

    // ---- Blocking port query and addresses ----
    void GetPort(CItemInfo* item, unsigned char* user, unsigned char* password);
    bool GetAddress(unsigned char*, unsigned char*, unsigned char*, unsigned char*, unsigned char*) { return false; }
    void CallGetAddress();

    // ---- The grid's owner ----
    void GetConnectCamAndCloseDlg(CItemInfo* item) override;
    bool ReqListMsg(const CString& server, const CString& groupId) override;
    bool ReqFindMsg(const char* server, const char* identifier, const char* serial, const char* macText) override;
    bool ReqUniQuestMsg(const CString& address) override;
    void AwaitDoxAnswer(const CString& address) override;
    virtual void RetDoxMsg(NLX_NODE* node);

    // ---- Discovery answers and pending adds ----
    virtual void ResDiscoverProc(RES_DISCOVER_IVREL* answer);
    void ResUniQuestMsg(RES_DISCOVER_IVREL* answer, int slot);
    void AddDVRToTree(RES_DISCOVER_IVREL* answer, int slot);
    void AddDvrNoRes();
    int FindEmptyNewItemBuf();
    int FindNewItemIndx(unsigned char* mac, int ip, int port);

    // ---- Model families ----
    virtual int FilterModel(unsigned char* model);
    static bool IsItUlmo(unsigned char* model);
    static bool IsItModule(unsigned char* model);
    static bool IsItR7TUN(unsigned char* model);
    static bool IsItY731(unsigned char* model);
    int GetNLXFtpModelNo() const { return m_nTreeKind == 2 ? kNlxModelRecorderTree : kNlxModelOtherTree; }

    // ---- Registry ----
    void OpenRegistry();
    void SetLastTree();

    // Where the discovery requests go: the recorders' port 8404 and the
    // broadcast address unless a test points them at its responders. Set
    // before Create.
    void SetDiscoveryTarget(const char* broadcastAddress, uint16_t port);
    // The registration servers' UDP port, for tests.
    void SetRegServerUdpPort(uint16_t port) { m_nRegServerUdpPort = port; }
    // The registration servers' FTP port, for tests.
    void SetRegServerFtpPort(uint16_t port) { m_nRegServerFtpPort = port; }

    // ---- Public members a host sets or reads ----
    int m_nLoginSlot;
    CItemInfo* m_pSelItem = nullptr;
    BYTE m_bConnectAndClose = 0;
    BYTE m_bBackupFile = 0;
    CString m_strBackupPath;
    CString m_strBackupTitle;

    CMySuperGrid* ShownGrid() const { return GridOfKind(m_nTreeKind); }
    CThreadNLX* QueryThread() const { return m_pThreadNLX; }
    CMsgSocket& DiscoverySocket() { return m_MsgSocket; }
    // The broadcasts this dialog sent so far.
    int BroadcastsSent() const { return m_nBroadcastsSent; }

protected:
    // ---- The form ----
    virtual CMySuperGrid* GridOfKind(int kind) const = 0;
    // The login slot the other program uses (the panel's own is 2, the
    // picker's 1), and the table of a slot.
    int OtherLoginSlot() const { return m_nLoginSlot == 1 ? 2 : 1; }
    static tagSiteLogin* LoginTable(CItemInfo* item, int slot);
    // Whether the identity of a recorder (besides its address) is its live
    // port (the panel) or its playback port (the picker).
    virtual DWORD IdentityPort(const CItemInfo* item) const = 0;
    // Folder and channel number (the panel) or the saved flags (the
    // picker) go with the hand-over.
    virtual bool HandsOverFolderFields() const = 0;
    // How long a pending add waits for its recorder's answer.
    virtual UINT AddWait() const = 0;
    virtual void AfterAddDVRToTree(CItemInfo*) {}
    // The add waits now (the picker holds the mouse with the wait cursor).
    virtual void BeforeAddWait() {}
    // No add waits any more.
    virtual void AddWaitEnded() {}
    virtual void NotifyMerged(RES_DISCOVER_IVREL*) {}
    // A message box: the text of a string of the library's table (its id
    // given), or a fixed text (id 0).
    virtual int ExploreMessageBox(UINT stringId, const CString& text, UINT type);

    // ---- Shared steps ----
    bool ModifyRecorder(CItemInfo* old, CItemInfo* edited, bool withLogins);
    void CopySelection(CItemInfo* from, CItemInfo* out);
    void UdpSocket();
    void DoxSocket();
    void SendBroadcast();
    void StartTimer400();
    bool OnStartTimer();
    void EndQueryThread();
    void FreeSlot(int slot);
    bool SlotInUse(int slot) const;
    void ArmAddTimer();
    void OnAddTimer();
    CTreeItem* NodeOfItem(CMySuperGrid* grid, CItemInfo* item) const;

    afx_msg LRESULT OnResDiscover(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnRetNlxMsg(WPARAM wParam, LPARAM lParam);
    afx_msg HCURSOR OnQueryDragIcon();
    DECLARE_MESSAGE_MAP()

    CThreadNLX* m_pThreadNLX = nullptr;
    // Registration-server results posted by the query thread, not yet taken.
    volatile LONG m_nNlxPostsInFlight = 0;
    CItemInfo m_NewItemBuf[kPendingSlots];
    DWORD m_dwSlotDeadline[kPendingSlots] = {};
    CWnd* m_pOwner;
    int m_nLastTree = 0;
    int m_nTreeKind = 0;
    BYTE m_bNoLanRoot;
    BYTE m_bWaitDoxAnswer = 0;
    CString m_strWaitDoxAddr;
    UINT_PTR m_nAddTimer = 0;
    CNLXUdpSocket m_DoxSocket;
    CMsgSocket m_MsgSocket;
    CSiteTreePrompts m_prompts;
    HICON m_hIcon = nullptr;
    int m_nBroadcastCount = 0;  // of timer 400, this dialog's own
    int m_nBroadcastsSent = 0;
    CString m_strBroadcastAddr;
    uint16_t m_nDiscoveryPort = 0;
    uint16_t m_nRegServerUdpPort = 0;
    uint16_t m_nRegServerFtpPort = 0;
};
