// shell::CMySuperGrid: a device list of the configuration program's left
// pane. It is the site explorer's site tree (::CMySuperGrid) in this
// program's form: one root "List of DVRs", no channel nodes, images of its
// own, a 16-character name editor, and instead of the site explorer's
// owner messages the records of the selected recorder (DVR_SELECT_INFO)
// sent to the pane, which hands them to the configuration view. It merges
// discovery answers with the two waits of this program (a recorder being
// re-addressed, the recorder of the last login), finds the node of the
// settings session, runs the context menu's commands, and sends and
// applies the site-change notices between the programs.
//
// Only list 4 (the recorders) has a site file; the other lists' paths name
// no file, so they never read or write one.
#pragma once

#include "framework/Framework.h"

#include "moravel/windows/SiteInfo.h"
#include "orbisk/tree/MySuperGrid.h"
#include "tessaly/shell/DvrSelectInfo.h"

#include <cstdint>

class CAddDvrDlg;

// Messages of a device list to its owner, the pane (SendMessage; a record
// is lent for the call). WM_USER+100..+106 carry the numbers of the view's
// selection notices (ConfigView.h); these are the list's own.
constexpr UINT WM_DEVICE_LIST_FILE = WM_USER + 103;        // to itself: rewrite the site file
constexpr UINT WM_DEVICE_NEW_ADDRESS = WM_USER + 109;      // wParam address, lParam password text
constexpr UINT WM_DEVICE_DIALOUT_DELETED = WM_USER + 116;  // wParam telephone text

// The family button last pressed (4: the recorders); the lists choose
// their menu by it.
extern int g_LastFamily;

// What a device list needs of the pane beyond its messages.
class IDeviceListPane {
public:
    // Enter on a recorder: log in. A double click: log in while the login
    // panel waits for a device.
    virtual void Login() = 0;
    virtual void LoginIfReady() = 0;
    // The recorder under address change answered at its new address.
    virtual void EndAddressWait() = 0;
    // A unicast discovery request through the pane's socket.
    virtual bool ReqUniQuestMsg(const CString& address) = 0;
    // A registration-server result's probe: its answer is awaited.
    virtual void AwaitDoxAnswer(const CString& address) = 0;
    // Whether the configuration view has a settings session open.
    virtual bool IsSessionOpen() = 0;
    // The dial-out commands of the menu: the view dials the session device,
    // or hangs up.
    virtual void DialOut() = 0;
    virtual void HangUp() = 0;

protected:
    ~IDeviceListPane() = default;
};

namespace shell {

class CMySuperGrid : public ::CMySuperGrid {
public:
    // Node images of this program (bitmap 148).
    static constexpr int kImageConnected = 2;
    static constexpr int kImageRecorder = 3;
    static constexpr int kImageLanRootCfg = 4;
    static constexpr int kImageServerRootCfg = 6;
    static constexpr int kImageListRoot = 7;
    static constexpr int kColumnWidth = 225;
    // The list number of the recorders, the one list with a site file.
    static constexpr int kRecorderFamily = 4;

    CMySuperGrid();
    ~CMySuperGrid() override;

    // ---- Creation and the file ----
    void ResetFileIfNoFileIs(int familyIndex);
    void InitializeGrid();
    void UpdateColumn(int width);
    // The tree from the lists read; every recorder read starts as one not
    // connected (image 3).
    void CreateTreeCtrl();
    // The node's IPv4 address / three ports written into its record in
    // place (the first recorder record that matches it); nothing when
    // there is none.
    bool WriteNodeAddress(CItemInfo* item);
    bool WriteNodePorts(CItemInfo* item);

    // ---- Discovery ----
    void ResDiscoverProc(RES_DISCOVER_IVREL* answer);
    bool SelectIpChange(RES_DISCOVER_IVREL* answer);
    void ConfirmCamOfRoots();
    void SendIpMsgOfMyIvrel();
    void ReqServerLookup(CItemInfo* item);

    // ---- The session node and what the pane asks of it ----
    CTreeItem* FindSessionNode();
    void SetSessionAddress(uint32_t address);
    // The reply of an address change: the recorder with this MAC under the
    // user root takes newAddress (and its record is rewritten) when the
    // reply came from its address or from the new one; nothing else.
    // Returns whether it did.
    bool SetChangedAddress(const uint8_t mac[6], uint32_t newAddress, uint32_t sender);
    bool IsIpInUse(uint32_t address);
    void SavePassword(int slot, const char password[16], bool save);
    bool SetLastCam(int slot, const CAM_SERIAL_MAC_INFO* identity);
    CTreeItem* SetSelectedName(const char name[32]);
    void SetSelectedPorts(int first, int second, int third);
    void SetSelectedConnected(bool connected);

    // ---- Records to the pane ----
    // Fills a record as the selection carries it: the password of slot 0
    // when it has a user (SendSelection), or as a click builds it.
    void FillSelection(CTreeItem* node, DVR_SELECT_INFO& record, bool clickForm);
    void SendSelection(CItemInfo* item);
    void SendNodeSelection(CItemInfo* item) { SendSelection(item); }
    void NotifySelection();
    void SendAddressReached(CTreeItem* node, const RES_DISCOVER_IVREL* answer);
    void SendAutoLogin(CTreeItem* node, const RES_DISCOVER_IVREL* answer);

    // ---- Site-change notices ----
    static void FillSiteInfo(CTreeItem* node, tagDVrSiteInfo& info);
    static void SendSiteChange(const tagDVrSiteInfo* oldInfo, const tagDVrSiteInfo* newInfo);
    void ApplySiteChange(const tagDVrSiteInfo* oldInfo, const tagDVrSiteInfo* newInfo);

    // ---- Commands ----
    void OnDelete();
    CTreeItem* HowToInsertItemsAfterTheGridHasBeenInitialized(int row, const CString& name,
                                                              const RES_DISCOVER_IVREL* result);
    CTreeItem* InsertDialOutItem(int row, const CString& name, const RES_DISCOVER_IVREL* result,
                                 const CString& phone);
    CTreeItem* CheckSameItem(const RES_DISCOVER_IVREL* result, const CString& phone);
    // name, then name(2), name(3), ... : the first that no child of parent
    // other than self carries.
    CString MakeUniqueName(CTreeItem* parent, CTreeItem* self, const CString& name);
    HMENU MakeContextMenu(CTreeItem* node, HMENU* loaded) override;
    afx_msg void OnPopupInsert();
    afx_msg void OnPopupDelete();
    afx_msg void OnPopupInsertIvrel();
    afx_msg void OnPopupRenameIvrel();
    afx_msg void OnPopupChangeAddress();
    afx_msg void OnDialUp();
    afx_msg void OnHangUp();

    // The password of a login slot from the node's site-file record: slot
    // 0 whatever user it holds, slots 1 and 2 by user.
    bool GetPasswd(CItemInfo* item, int slot, const CString& user, CString& out);
    // Stores or removes a login of slot 0 (the fixed user only), 1 or 2 in
    // the item and in its record.
    void SetPasswd(CItemInfo* item, int slot, const CString& user, const BYTE* password, bool save);

    // ---- State the pane sets ----
    bool lanRootWanted;
    bool serverRootWanted;
    bool refreshWindow;
    bool addressWait;
    uint32_t awaitedAddress;
    int firstColumnBaseWidth;
    int firstColumnWidth;
    BYTE resetFirstColumn;

    // ---- The form ----
    // This program's device lists report no removed recorders.
    bool ReportsRemovedRecorders() const override { return false; }
    int SiteFileKind() const override { return kRecorderFamily; }
    bool HasThreeRoots() const override;
    int NameEditLimit() const override;
    UINT NameEditDelay() const override;
    tagTreeColours TreeColours() const override;
    void RowColours(bool selected, COLORREF& background, COLORREF& text) const override;
    UINT UpdateFileMessage() const override;
    bool NameClashOnInsert(CTreeItem* parent, CItemInfo* data) override;
    bool NameClashOnRename(CTreeItem* node, const CString& text) override;
    void NotifyClick(CTreeItem* node, bool onImage) override;
    void NotifyBeginDrag(CTreeItem* node) override;
    void NotifyDropStart() override;
    void NotifyMoved(CTreeItem* moved, CTreeItem* sourceRoot, CTreeItem* targetRoot) override;
    void NotifyRenamed(CTreeItem* node) override;
    bool SortsChildrenOf(CTreeItem* node) const override;
    void OnListKey(UINT key) override;
    int TreeMessageBox(UINT stringId, const CString& text, UINT type) override;
    void FitFirstColumn(CDC* pDC, CTreeItem* node, const CRect& rowRect) override;
    COLORREF DropBlendColour() const override;
    void IsDblclk(CItemInfo* item) override;
    void ReqFindMsg(CItemInfo* item) override;
    int GetIcon(CTreeItem* node) override;
    COLORREF GetCellRGB() override;
    // Every click that reaches the expand-box test sets column 0 back to
    // its base width at the next drawing.
    bool OnItemLButtonDown(LVHITTESTINFO& hit) override;

    // Enter: log in when the selected row is a recorder.
    void IsDblclk();
    // A double click on a recorder, with its record.
    void ReqFindMsg(DVR_SELECT_INFO* record);

protected:
    IDeviceListPane* Pane() const;
    // Sends a record to the owner, the focus taken first when asked.
    void SendRecord(UINT message, const DVR_SELECT_INFO& record, LPARAM lParam);
    // Runs the add-recorder dialog; IDOK or IDCANCEL.
    virtual INT_PTR RunAddDialog(CAddDvrDlg& dialog);
    // Asks for a folder name; false when cancelled.
    virtual bool AskFolderName(CString& name);
    // Asks for the new address of a recorder and the password for the
    // change, prefilled with its address text and a kept password.
    virtual bool AskNewAddress(const CString& address, CString& password, uint32_t& newAddress);
    void HowToInsertFolder(int row, const CString& name);
    bool OpenFolderOfCam(CTreeItem* node) override;
    // The identity fields of a record from a discovery answer.
    static void TakeAnswerIdentity(DVR_SELECT_INFO& record, const RES_DISCOVER_IVREL* answer);
    // The pane, when no settings session keeps the dial-out commands off.
    IDeviceListPane* DialPane();
    // The record of the dial-out commands: a recorder's as the selection
    // builds it, of any other node only its name and the list number.
    void SendDialSelection(CTreeItem* node);
    CItemInfo* NewRecorderItem(const CString& name, const RES_DISCOVER_IVREL* result);
    CTreeItem* InsertRecorder(int row, CItemInfo* item);

    DECLARE_MESSAGE_MAP()
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg LRESULT OnUpdateDeviceFile(WPARAM wParam, LPARAM lParam);
    afx_msg void OnPopupInsertDox();
    afx_msg void OnPopupInsertDoxGroupId();
};

}  // namespace shell
