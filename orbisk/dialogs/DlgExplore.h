// CDlgExplore: the site-tree panel that the live monitoring program embeds
// as a borderless child (template 103). It shows the operator's recorders
// from the site file, finds recorders by discovery, asks the registration
// servers listed in the tree, passes the tree's notices on to its owner,
// and gives the host the operations on recorders and channels.
//
// The host sets m_nRediscoverPeriod and m_nLoginSlot after construction and
// before Create(IDD_EXPLORE, owner); after ResetMyDVR it walks the list
// from m_pMyDvrHead along pNext.
#pragma once

#include "framework/Framework.h"

#include "orbisk/dialogs/SiteExplorerDlg.h"

// One entry of the user-recorder list. The list owns its entries, not the
// items (the grid's).
struct tagMyDvrNode {
    CItemInfo* pItem;
    tagMyDvrNode* pPrev;
    tagMyDvrNode* pNext;
};

class CDlgExplore : public CSiteExplorerDlg {
public:
    CDlgExplore(CWnd* pOwner, bool bNoLanRoot);
    ~CDlgExplore() override;

    void SetCntMyDVR(int n);
    void SetPopupMenu(bool allowed);
    void SetEnableMenu(bool enabled);
    void MoveWindow2(int x, int y, int cx, int cy);
    void ResetMyDVR();
    int GetMyItemCount();
    void SetDVRStatus(CItemInfo* dvr, int status);
    void SetChStatus(CItemInfo* dvr, int ch, bool on);
    void SetChannel(CItemInfo* dvr, unsigned long* mask, int count, const void* names);
    void SetSelectedDVR(CItemInfo* dvr, int ch);
    bool ModifyDVR(CItemInfo* old, CItemInfo* edited, bool withLogins);
    void DeleteItem(CItemInfo* item);

    void CreateTree();
    void OpenTree();
    void ExecuteTree();
    void JobTree(int kind);
    void ExeColumnclick(int kind);
    void InitAndRefresh();
    void SendUdpMsg();
    void GetMyDVR(CTreeItem* from);

    CMySuperGrid* Grid() const { return m_pGrid; }

    // ---- Public members of the host ----
    UINT m_nRediscoverPeriod = 0;  // ms; 0: no periodic rediscovery
    tagMyDvrNode* m_pMyDvrTail = nullptr;
    tagMyDvrNode* m_pMyDvrHead = nullptr;

protected:
    CMySuperGrid* GridOfKind(int kind) const override { return kind == 2 ? m_pGrid : nullptr; }
    DWORD IdentityPort(const CItemInfo* item) const override { return item->port1; }
    bool HandsOverFolderFields() const override { return true; }
    UINT AddWait() const override { return 3000; }
    void AfterAddDVRToTree(CItemInfo*) override { ResetMyDVR(); }
    void NotifyMerged(RES_DISCOVER_IVREL* answer) override;
    // Recorders another program added to the site file reach the host as
    // the panel's own adds do (WM_DVR_ADDED), after the list is rebuilt.
    void SiteFileReloaded(const std::vector<CItemInfo*>& added) override;

    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    void PostNcDestroy() override;

    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg LRESULT OnGridNotice(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnGridListChanged(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

    void FreeMyDVR();
    void StartRediscoverTimer();
    CTreeItem* RecorderNode(CItemInfo* dvr);
    // Opens the folders above a node so that it has a row.
    void ShowNode(CTreeItem* node);

    CMySuperGrid* m_pGrid = nullptr;
    UINT_PTR m_nRedrawTimer = 0;
};
