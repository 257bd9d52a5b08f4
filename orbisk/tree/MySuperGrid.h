// CMySuperGrid: the site tree of the site-explorer dialogs. On the tree
// grid (CSuperGridCtrl) it builds the tree's content and meaning: the
// roots, the operator's folders and recorders with their channels, the
// recorders found on the local network and through registration servers,
// the images, the context menu; it reads the site file into the tree,
// rewrites the file after every change (the file half, CSiteFileTree), and
// reopens the last recorder used. It merges discovery answers and
// registration-server results into the tree and hands a double-clicked
// recorder to its owner dialog.
//
// The owner dialog is reached through ISiteTreeOwner, the small dialogs of
// the context menu through ISiteTreePrompts.
//
// The configuration program's form differs in the rules that CSuperGridCtrl
// gathers under "The form" and in ApplyAnswerPort below.
#pragma once

#include "framework/Framework.h"

#include "orbisk/SiteFileMerge.h"
#include "orbisk/SiteFileNotice.h"
#include "orbisk/SiteFileTree.h"
#include "orbisk/SiteStorage.h"
#include "orbisk/tree/RecorderIndex.h"
#include "orbisk/tree/SiteTreeOwner.h"
#include "orbisk/tree/SuperGridCtrl.h"
#include "protocol/DiscoveryRecords.h"

#include <unordered_map>

struct NLX_NODE;

class CMySuperGrid : public CSuperGridCtrl, public CSiteFileTree, public ISiteFileWatcher {
    DECLARE_DYNAMIC(CMySuperGrid)
public:
    // Node images of the roots (strip of bitmap 108).
    static constexpr int kImageLanRoot = 6;
    static constexpr int kImageServerRoot = 7;
    static constexpr int kImageUserRoot = 8;
    static constexpr int kComboId = 4661;
    static constexpr int kFirstColumnWidth = 370;

    CMySuperGrid();
    ~CMySuperGrid() override;

    void SetSiteTreeOwner(ISiteTreeOwner* treeOwner) { siteOwner = treeOwner; }
    void SetPrompts(ISiteTreePrompts* treePrompts) { prompts = treePrompts; }

    // ---- Creation and layout ----
    // Stores the tree kind (base and file half), checks and upgrades its
    // site file and makes an empty one when there is none.
    bool ResetFileIfNoFileIs(int kind);
    void InitializeGrid();
    void SetFirstColumn(int width);
    void UpdateColumn(int width);
    void RedrawTree();
    void SetBar(CTreeItem* node);
    void SetBar();
    void DeleteMem();
    void DeleteRootMem(CTreeItem* root);

    // ---- The site file ----
    void CreateTreeCtrl();
    CTreeItem* SearchPrntNoOfMyTreeCtrl(int number, CTreeItem* root);
    CTreeItem* InsertNodeToListCtrl(CTreeItem* parent, tagLinkedListNode* record);
    CTreeItem* InsertDoxNodeToListCtrl(CTreeItem* parent, tagLinkedDoxListNode* record);
    // The tree's user list (and registration-server list) as the whole
    // site file, joined with what other programs wrote to it since this
    // tree last read or wrote it (SyncSiteFile). False when it could not be
    // written: the operator is told once, and the change stays to be
    // written at the next check of the file.
    bool ConsistLlistAndUpdateFile();
    void ConsistLlist(CTreeItem* parent, CTreeItem* node, int parentNo);
    void AllocLlist(CTreeItem* node, int parentNo);
    void ConsistDoxLlist(CTreeItem* parent, CTreeItem* node, int parentNo);
    void AllocDoxLlist(CTreeItem* node, int parentNo);
    // The recorder's own record rewritten in its place when the tree knows
    // where it is, else the whole file.
    bool UpdateRecordOfNode(CTreeItem* node);
    // A merged answer changed a stored field of this recorder: its record
    // is written when the messages waiting now have been handled (a burst
    // of answers writes once), or at FlushPendingRecords.
    void QueueRecordUpdate(CTreeItem* node);
    void FlushPendingRecords();

    // ---- Sharing the file with the other programs ----
    // Under the file's lock: the tree's changes since it last read or
    // wrote the file are applied to the file as it is now, the result is
    // written when it differs from the file (or, with save, when the tree
    // changed), and the tree takes what the others changed. False when the
    // file could not be read or written.
    bool SyncSiteFile(bool save);
    // The check of the periodic redraw, or of another program's notice
    // (force): when the file changed, the tree takes the change; a change
    // of the tree that could not be written is written now. Waits while
    // the operator is in the middle of something (a dialog, a drag, a
    // name edit).
    void CheckSiteFile(bool force = false);
    void SiteFileAnnounced() override { CheckSiteFile(true); }
    // Whether this tree's kind names a site file (kinds without one name
    // none, or name the installation folder).
    bool HasSiteFile();
    // A change of the tree that the file has not got yet.
    bool SaveStillPending() const { return savePending; }

    void OpenLastCam(int slot);
    // Selects the recorder of the last login under node; a form may
    // tell its owner about it.
    virtual bool OpenFolderOfCam(CTreeItem* node);
    CTreeItem* SearchTreeItem(const CString& text);
    void HowToInsertFolder(int row, const CString& name);
    void OnDelete(bool folderQuestion);

    // The pop-up the context menu shows for a node, its items grayed as
    // the node allows; null when the node gets none. *loaded receives the
    // menu to destroy after use.
    virtual HMENU MakeContextMenu(CTreeItem* node, HMENU* loaded);

    // ---- Merging discovery answers ----
    void ResDiscoverProc(RES_DISCOVER_IVREL* answer);
    void ModifyNodeOfTreeCtrl(CTreeItem* node, RES_DISCOVER_IVREL* answer, bool inUserList, bool redraw);
    CTreeItem* InsertIvrelNodeOfListCtrl(CTreeItem* parent, RES_DISCOVER_IVREL* answer);
    CTreeItem* InsertToNotRoot(CTreeItem* parent, CItemInfo* item);
    void ResetCamOfRoots();
    void ResetCamRoot(CTreeItem* root);
    void ConfirmCamOfRoots();
    void ConfirmCamMyRoot(CTreeItem* root);
    void ConfirmCamNotRoot(CTreeItem* root);
    void SendIpMsgOfMyIvrel();

    // ---- Adding and finding recorders ----
    CItemInfo* InsertDVR(RES_DISCOVER_IVREL* answer, CItemInfo* entered);
    CTreeItem* HowToInsertItemsAfterTheGridHasBeenInitialized(int row, const CString& name,
                                                              RES_DISCOVER_IVREL* answer);
    CTreeItem* CheckSameItem(RES_DISCOVER_IVREL* answer, CItemInfo* entered);
    CTreeItem* CheckSameIp(unsigned ip, int* result);
    CTreeItem* SearchMacOfMyTreeCtrl(RES_DISCOVER_IVREL* answer);
    CTreeItem* SearchMacOfDoxTreeCtrl(RES_DISCOVER_IVREL* answer);
    CTreeItem* SearchMacOfNotTreeCtrl(RES_DISCOVER_IVREL* answer);
    CTreeItem* SearchMacOfMyTreeCtrl(CTreeItem* node);
    CItemInfo* SearchItemOfMac(unsigned char* mac);
    CItemInfo* SearchItemOfIp(int ip, int port);
    CItemInfo* SearchItemOfSerialNum(unsigned char* serial);
    CItemInfo* SearchItemOfDoxServer(unsigned char* text);
    // A node's identity fields were changed from outside the tree: the
    // index takes them.
    void RecorderChanged(CItemInfo* item);
    // Whether an answer may be merged into a recorder of the user list:
    // one from the recorder's own address always; one from another
    // address moves it there only while its own address has not answered
    // in this round or the last, and, for a recorder with stored logins,
    // only when the answer came from the address it names.
    bool AnswerMayMove(CTreeItem* node, const RES_DISCOVER_IVREL* answer);
    // The recorder was reached at its own address now.
    void OwnAddressAnswered(CTreeItem* node);
    static bool HasStoredLogins(const CItemInfo* d);

    // ---- Registration servers ----
    CTreeItem* HowToInsertDoxFolder(int row, const CString& name);
    CTreeItem* HowToInsertDoxIdFolder(int row, const CString& server, const CString& groupId);
    void SendDoxMsg();
    void RetDoxMsg(NLX_NODE* result);
    void ModifyDox(NLX_NODE* result, CTreeItem* node);
    CTreeItem* HowToInsertDoxItem(NLX_NODE* result, CTreeItem* group);
    CTreeItem* ExistDoxItem(NLX_NODE* result, CTreeItem* group);
    CTreeItem* SearchDoxParent(NLX_NODE* result);
    void ModifyDoxNodeOfMyTreeCtrl(CTreeItem* source, CTreeItem* target);
    void ModifyCamIp(NLX_NODE* result);
    void SetDoxItem(RES_DISCOVER_IVREL* answer);
    void ModifyDoxNodeOfTreeCtrl(RES_DISCOVER_IVREL* answer, CTreeItem* node);
    void DeleteDox();
    void DeleteDoxItem(CTreeItem* group);
    // Resolves a host name to the dotted form of its last IPv4 address;
    // out unchanged when it does not resolve. Blocks for the lookup.
    void GetHostByName(const CString& name, CString& out);

    // ---- Channels ----
    CTreeItem* InsertChNodeOfListCtrl(CTreeItem* recorder, CItemInfo* recorderData, int channel, const char* name);
    bool CheckOnChannel(CTreeItem* recorder);

    // ---- Members that nothing in the suite calls ----
    CTreeItem* Search(const CString& text, const CStringList* columnTexts = nullptr);
    CTreeItem* SearchEx(CTreeItem* start, const CString& text);
    void SortData();
    void _DeleteAll();
    void DynamicUpdateSomeItems(int row);
    void SetNewImage(int row);
    bool SelectIpChange(RES_DISCOVER_IVREL* answer);
    void SetDoxCam() {}
    void OpenDoxServer() {}

    // ---- Virtual operations of the base ----
    void DeleteCamNotRoot(unsigned char* mac) override;
    void DeleteCamNotRoot(unsigned ip, int port) override;
    void IsDblclk(CItemInfo* item) override;
    void ReqFindMsg(CItemInfo* item) override;
    CItemInfo* CopyData(CItemInfo* item) override;
    int GetIcon(CTreeItem* node) override;
    COLORREF GetCellRGB() override;
    void OnUpdateListViewItem(CTreeItem* node, LVITEMA* item) override;
    void OnControlLButtonDown(UINT flags, CPoint point, LVHITTESTINFO& hit) override;
    CImageList* CreateDragImageEx(int row) override;
    bool OnItemExpanding(CTreeItem* node, int row) override;
    bool OnItemExpanded(CTreeItem* node, int row) override;
    bool OnCollapsing(CTreeItem* node) override;
    bool OnItemCollapsed(CTreeItem* node) override;
    bool OnDeleteItem(CTreeItem* node, int row) override;
    bool OnVkReturn() override;
    bool OnItemLButtonDown(LVHITTESTINFO& hit) override;
    bool NameClashOnInsert(CTreeItem* parent, CItemInfo* data) override;

    // The drop-down list of a cell with control kind 1.
    CComboBox* ShowList(int row, int column, CStringList* choices);
    int CalcHorzExtent(CWnd* wnd, CStringList* choices);

    // ---- The form (see CSuperGridCtrl) ----
    // Whether recorders another program removed from the file are reported
    // to the owner as the delete command reports them (WM_DELETE_ITEM).
    virtual bool ReportsRemovedRecorders() const { return true; }
    // A save failed: the operator is told, once until a save succeeds.
    virtual void SiteFileSaveFailed();
    // The tree kind that keeps the program's site file (the site
    // explorer's recorder tree, 2); a tree of that kind without a path has
    // no installation folder to keep it in.
    virtual int SiteFileKind() const { return 2; }
    // An answer's port against the node's: true when the ports changed.
    // Here an answer without a port (0) says nothing about ports; one with
    // a port that differs from port 3 gives all three ports.
    virtual bool ApplyAnswerPort(CItemInfo* data, uint32_t port);

    // ---- State ----
    CString lastCamMac;
    CImageList images;
    BYTE ownerIsExplore;
    BYTE noLanRoot;
    BYTE menuEnabled;
    BYTE editAllowed;
    BYTE serverResultsQuiet;
    BYTE findPending;
    BYTE lastCamPending;
    CItemInfo* lastCamItem;
    CTreeItem* newGroupNode;
    BYTE firstInsert;  // the next InsertToNotRoot shows no row
    BYTE loadingFile;       // the site file is being placed: no name checks

protected:
    void SiteFileMessage(const CString& text) override;
    void ForgetSubtree(CTreeItem* node) override;
    void NodeCopied(CTreeItem* source, CTreeItem* copy) override;
    void NodeAdded(CTreeItem* node) override;
    void NodeChanged(CTreeItem* node) override;

    // The first node under root, in pre-order, among candidates that pred
    // accepts.
    template <typename Pred>
    CTreeItem* FirstUnder(CTreeItem* root, const std::vector<CTreeItem*>& candidates, Pred pred);
    CTreeItem* FindByRuleA(CTreeItem* root, uint32_t ip, uint32_t port, const uint8_t mac[6], bool serialKnown,
                           bool lanForm);
    CItemInfo* FindUserRecorder(const std::function<bool(const CItemInfo*)>& pred);
    // Whether a lies before b in the order of the rows (pre-order).
    bool PreOrderLess(CTreeItem* a, CTreeItem* b) const;
    CTreeItem* SelectedNode();
    void FillListNode(CTreeItem* node, int number, int parentNo, FILE_NODE& out);
    // The stored fields between a record and an item. A record's fields in
    // an item that exists change nothing else of it (its images, marks and
    // channels stay); a new item also gets the marks of one read from the
    // file.
    static void RecordOfItem(const CItemInfo* d, FILE_NODE& n);
    void ApplyStoredFields(CItemInfo* item, const FILE_NODE& r);
    void FillItemFromRecord(CItemInfo* item, const FILE_NODE& r);
    // A record as the tree would hold it after writing and reading it: what
    // the comparisons of the merge take.
    FILE_NODE NormalizedRecord(const FILE_NODE& r);
    SiteList NormalizedList(const std::vector<FILE_NODE>& records);
    // The user list of the tree, in pre-order without channel nodes; nodes
    // gets the node of each entry.
    SiteList TreeSiteList(std::vector<CTreeItem*>& nodes);
    // The tree as the whole file over `current` (the file as read under the
    // lock): the base then is what was written.
    bool WriteTreeOver(const std::vector<uint8_t>& current);
    // The tree made the merge: nodes are kept, moved, changed, added and
    // removed, and the rows shown again; merged gets the node of each
    // merged entry.
    void ReconcileTree(const SiteMerge& merge, const std::vector<CTreeItem*>& oursNodes,
                       std::vector<CTreeItem*>& merged);
    void MoveNodeUnder(CTreeItem* node, CTreeItem* parent);
    int ShowSubtreeRows(CTreeItem* node, int row);
    // The base: the file as this tree last read or wrote it, and where each
    // node is in it.
    void SetSiteBase(const std::vector<uint8_t>& bytes, const std::vector<FILE_NODE>& records,
                     const std::vector<CTreeItem*>& nodes);
    bool SiteFileBusy();
    // Numbers node, its later siblings and their sub-trees into a list.
    void NumberSiblings(CTreeItem* parent, CTreeItem* node, int parentNo,
                        void (CMySuperGrid::*alloc)(CTreeItem*, int));

    DECLARE_MESSAGE_MAP()
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg LRESULT OnConsistLlistAndUpdateFile(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnFlushPendingRecords(WPARAM wParam, LPARAM lParam);
    afx_msg void OnDestroy();
    afx_msg void OnContextMenu(CWnd* pWnd, CPoint point);
    afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnPopupInsert();
    afx_msg void OnPopupDelete();
    afx_msg void OnPopupDeleteIvrel();
    afx_msg void OnPopupInsertIvrel();
    afx_msg void OnPopupRenameIvrel();
    afx_msg void OnDialUp();
    afx_msg void OnPopupLogin();
    afx_msg void OnPopupInsertDox();
    afx_msg void OnPopupDeleteDox();
    afx_msg void OnPopupInsertDoxGroupId();
    afx_msg void OnPopupDeleteDoxGroupId();

    ISiteTreeOwner* siteOwner;
    ISiteTreePrompts* prompts;
    CRecorderIndex recorderIndex;
    // Where each recorder's record lies in the site file as last read or
    // written: its position and node number.
    struct tagRecordPlace {
        int32_t index;
        uint32_t nodeNo;
    };
    std::unordered_map<const CItemInfo*, tagRecordPlace> recordPlaces;
    // Recorders whose records wait to be written, and whether the message
    // that writes them is on its way.
    std::vector<CTreeItem*> pendingRecords;
    bool flushPosted;
    // While the lists are built: the tree node of each list node.
    std::unordered_map<const tagLinkedListNode*, CTreeItem*> listNodes;
    // The site file as this tree last read or wrote it: its bytes, its
    // records in the tree's form, the entry of each node, its stamp.
    bool haveSiteBase = false;
    std::string siteBasePath;
    std::vector<uint8_t> siteBaseBytes;
    SiteList siteBase;
    std::unordered_map<const CItemInfo*, int> baseIndex;
    tagSiteStamp siteStamp;
    // A change the file has not got; whether the operator was told.
    bool savePending = false;
    bool saveFailureTold = false;
    // Another program's notice came while the tree could not take it.
    bool reloadWanted = false;
    bool inSiteSync = false;
    // Rounds of discovery answers, and the round in which each recorder's
    // own address last answered (plus one; absent: never).
    unsigned discoveryRound = 0;
    std::unordered_map<const CItemInfo*, unsigned> ownAddressRound;
};
