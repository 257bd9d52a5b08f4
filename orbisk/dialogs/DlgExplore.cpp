/*
 * Runs a child window around a single site-tree grid: it sizes the grid, loads the tree, sends
 * discovery requests, redraws on timers and carries out the host's operations on recorders and
 * channels. The constructor makes the grid object; OnInitDialog gives it a window, fills it
 * through ExecuteTree and starts the first refresh through JobTree. Grid notices are forwarded to
 * the owner window, and a move or delete first rebuilds the user-recorder list. That list points
 * at items of the tree, so ResetMyDVR has to run again when recorders come or go.
 */
#include "framework/Framework.h"

#include "orbisk/dialogs/DlgExplore.h"

#include "orbisk/ExploreMessages.h"
#include "resources/orbisk/OrbiskRes.h"

#include <cstring>
#include <vector>

namespace {

// Steady redraw period in ms; the shorter one below applies after a refresh until kSettleTimer
// fires.
constexpr UINT kRedrawPeriod = 1000;
constexpr UINT kRedrawAfterRefresh = 200;
constexpr UINT kSettlePeriod = 5000;
// Stride of the name table given to SetChannel: the name of channel 3 (i = 2) starts at byte 48.
constexpr size_t kChannelNameField = 24;

}  // namespace

BEGIN_MESSAGE_MAP(CDlgExplore, CSiteExplorerDlg)
    ON_WM_TIMER()
    ON_MESSAGE(WM_TREE_ITEM_CLICK, OnGridNotice)
    ON_MESSAGE(WM_INSERT_DVR, OnGridNotice)
    ON_MESSAGE(WM_EDIT_ITEM, OnGridNotice)
    ON_MESSAGE(WM_RENAME_DVR, OnGridNotice)
    ON_MESSAGE(WM_BEGIN_DRAG, OnGridNotice)
    ON_MESSAGE(WM_DROP_ITEM, OnGridNotice)
    ON_MESSAGE(WM_DIALUP, OnGridNotice)
    ON_MESSAGE(WM_ITEM_LOGIN, OnGridNotice)
    ON_MESSAGE(WM_MOVE_ITEM, OnGridListChanged)
    ON_MESSAGE(WM_DELETE_ITEM, OnGridListChanged)
END_MESSAGE_MAP()

CDlgExplore::CDlgExplore(CWnd* pOwner, bool bNoLanRoot) : CSiteExplorerDlg(IDD_EXPLORE, pOwner, bNoLanRoot)
{
    COrbiskScope scope;
    OpenRegistry();
    m_nTreeKind = m_nLastTree;
    CreateTree();
    m_nLoginSlot = 2;
}

CDlgExplore::~CDlgExplore()
{
    // The grid object must outlive the window: destroying the dialog also destroys the grid's
    // child window, which is still attached to the object deleted last.
    FreeMyDVR();
    EndQueryThread();
    if (GetSafeHwnd())
        DestroyWindow();
    delete m_pGrid;
    m_pGrid = nullptr;
}

void CDlgExplore::PostNcDestroy()
{
    // The host owns the object and deletes it.
}

void CDlgExplore::CreateTree()
{
    m_pGrid = new CMySuperGrid;
    m_pGrid->noLanRoot = m_bNoLanRoot;
}

void CDlgExplore::DoDataExchange(CDataExchange* pDX)
{
    CSiteExplorerDlg::DoDataExchange(pDX);
}

BOOL CDlgExplore::OnInitDialog()
{
    CSiteExplorerDlg::OnInitDialog();
    // The grid is made as the window's first child; a login slot the host
    // set before Create takes effect here.
    m_pGrid->SetSiteTreeOwner(this);
    m_pGrid->SetPrompts(&m_prompts);
    m_pGrid->Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(0, 0, 0, 0), this, kGridId);
    m_pGrid->ResetFileIfNoFileIs(2);
    m_pGrid->InitializeGrid();
    m_pGrid->SetExtendedStyle(0);
    m_pGrid->ModifyStyleEx(0, WS_EX_CLIENTEDGE, SWP_FRAMECHANGED);
    m_pGrid->loginSlot = m_nLoginSlot;
    m_nTreeKind = 0;
    m_strBackupPath.Empty();
    m_strBackupTitle.Empty();
    m_pSelItem = nullptr;
    m_bBackupFile = 0;
    m_bConnectAndClose = 0;
    m_bWaitDoxAnswer = 0;

    // Kind 2 is the one GridOfKind answers with the grid. As it is set here already, JobTree(2)
    // below finds the kind unchanged and only refreshes.
    m_nLastTree = m_nTreeKind = 2;
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);
    OpenTree();
    ExecuteTree();
    JobTree(2);
    return TRUE;
}

void CDlgExplore::OpenTree()
{
    if (!m_pGrid || !m_pGrid->GetSafeHwnd())
        return;
    // A borderless window of 300 by 200 gives (0, 0, 300, 200); top becomes 2, so the grid lands
    // at (0, 2) with a size of 300 by 196 and a column width of 296.
    CRect rc;
    GetWindowRect(&rc);
    ScreenToClient(&rc);
    rc.top += 2;
    m_pGrid->MoveWindow(rc.left, rc.top, rc.right - 2 * rc.left, rc.bottom - 2 * rc.top);
    m_pGrid->UpdateColumn(rc.Width() - 4);
}

// Fills the grid once, at start. The sockets are set up first because discovery and the
// registration-server queries follow at the end, when the tree they report into has been built.
void CDlgExplore::ExecuteTree()
{
    UdpSocket();
    DoxSocket();
    m_pGrid->ReadTreeFileAndConsistLlist();
    m_pGrid->CreateTreeCtrl();
    m_pGrid->DeleteLlist();
    m_pGrid->OpenLastCam(m_nLoginSlot);
    m_pGrid->RedrawTree();
    m_pGrid->ownerIsExplore = 1;
    SendUdpMsg();
    m_pGrid->SendDoxMsg();
    m_bWaitDoxAnswer = 0;
}

void CDlgExplore::SendUdpMsg()
{
    m_pGrid->ResetCamOfRoots();
    StartTimer400();
    SendBroadcast();
    StartRediscoverTimer();
}

void CDlgExplore::StartRediscoverTimer()
{
    // The test is needed because Windows raises a period of 0 to its minimum, which would flood
    // the network with broadcasts instead of turning rediscovery off.
    if (m_nRediscoverPeriod)
        SetTimer(kRediscoverTimer, m_nRediscoverPeriod, nullptr);
}

void CDlgExplore::JobTree(int kind)
{
    ExeColumnclick(kind);
    SetLastTree();
    if (m_pGrid->userRoot)
        m_pGrid->ExpandItem(m_pGrid->userRoot, 0);
}

// Lays the grid out again only if the kind changes, but refreshes in both cases.
void CDlgExplore::ExeColumnclick(int kind)
{
    if (kind != m_nTreeKind) {
        m_nTreeKind = kind;
        OpenTree();
    }
    InitAndRefresh();
}

// Starts a fresh discovery round and redraws every 200 ms, so that answers show quickly; after 5 s
// kSettleTimer returns to 1000 ms. The rediscovery timer is stopped and restarted around Refresh,
// so the next periodic round comes a full period later.
void CDlgExplore::InitAndRefresh()
{
    m_pGrid->SetBar();
    m_pGrid->DeleteDox();
    m_pGrid->findPending = 0;
    // Setting a timer id that is already running replaces it, so a second refresh starts the 5 s
    // anew.
    SetTimer(kSettleTimer, kSettlePeriod, nullptr);
    KillTimer(kRedrawTimer);
    m_nRedrawTimer = SetTimer(kRedrawTimer, kRedrawAfterRefresh, nullptr);
    KillTimer(kRediscoverTimer);
    Refresh();
    StartRediscoverTimer();
}

void CDlgExplore::OnTimer(UINT_PTR nIDEvent)
{
    switch (nIDEvent) {
    case kStartTimer:
        if (OnStartTimer())
            m_nRedrawTimer = SetTimer(kRedrawTimer, kRedrawPeriod, nullptr);
        break;
    case kRedrawTimer:
        m_pGrid->RedrawTree();
        break;
    case kSettleTimer:
        // Windows timers repeat until killed, so this one stops itself after its first tick.
        KillTimer(kSettleTimer);
        KillTimer(kRedrawTimer);
        m_nRedrawTimer = SetTimer(kRedrawTimer, kRedrawPeriod, nullptr);
        break;
    case kRediscoverTimer:
        // The finished round is confirmed before its state is reset; only then are new answers
        // asked for.
        m_pGrid->ConfirmCamOfRoots();
        m_pGrid->ResetCamOfRoots();
        SendBroadcast();
        break;
    case kAddTimer:
        OnAddTimer();
        break;
    default:
        break;
    }
    CSiteExplorerDlg::OnTimer(nIDEvent);
}

// ---- Notices of the grid, passed on ----

LRESULT CDlgExplore::OnGridNotice(WPARAM wParam, LPARAM lParam)
{
    // One handler serves several messages and its parameters don't carry the message number, so it
    // is taken from MFC's current message. SendMessage waits, which lets the owner's result go
    // back to the sender.
    const MSG* msg = AfxGetCurrentMessage();
    if (m_pOwner && m_pOwner->GetSafeHwnd() && msg)
        return m_pOwner->SendMessage(msg->message, wParam, lParam);
    return 0;
}

LRESULT CDlgExplore::OnGridListChanged(WPARAM wParam, LPARAM lParam)
{
    // Rebuilt before the owner is told, so that a walk from m_pMyDvrHead inside its handler sees
    // the changed tree.
    ResetMyDVR();
    return OnGridNotice(wParam, lParam);
}

void CDlgExplore::SiteFileReloaded(const std::vector<CItemInfo*>& added)
{
    ResetMyDVR();
    if (!m_pOwner || !m_pOwner->GetSafeHwnd())
        return;
    for (CItemInfo* item : added)
        m_pOwner->SendMessage(WM_DVR_ADDED, 1, reinterpret_cast<LPARAM>(item));
}

// Hands the owner the tree's own item, not the answer record; an answer without a matching node is
// dropped.
void CDlgExplore::NotifyMerged(RES_DISCOVER_IVREL* answer)
{
    CTreeItem* node = m_pGrid->SearchMacOfMyTreeCtrl(answer);
    if (node && node->data && m_pOwner && m_pOwner->GetSafeHwnd())
        m_pOwner->SendMessage(WM_RES_DISCOVER, 0, reinterpret_cast<LPARAM>(node->data));
}

// ---- The host's operations ----

void CDlgExplore::SetCntMyDVR(int n) { m_pGrid->maxUserRecorders = n; }
void CDlgExplore::SetPopupMenu(bool allowed) { m_pGrid->editAllowed = allowed ? 1 : 0; }
void CDlgExplore::SetEnableMenu(bool enabled) { m_pGrid->menuEnabled = enabled ? 1 : 0; }

void CDlgExplore::MoveWindow2(int x, int y, int cx, int cy)
{
    MoveWindow(x, y, cx, cy, TRUE);
    OpenTree();
}

// Deletes the entries but not their items. Entry pointers the host kept are invalid afterwards.
void CDlgExplore::FreeMyDVR()
{
    while (m_pMyDvrHead) {
        tagMyDvrNode* next = m_pMyDvrHead->pNext;
        delete m_pMyDvrHead;
        m_pMyDvrHead = next;
    }
    m_pMyDvrTail = nullptr;
}

void CDlgExplore::ResetMyDVR()
{
    FreeMyDVR();
    if (m_pGrid && m_pGrid->userRoot)
        GetMyDVR(m_pGrid->userRoot);
}

// Appends the recorders below a node, depth first in tree order: a folder holding A, followed by
// B, gives A, B. Items with a channelNo other than 0 are skipped. It doesn't empty the list, so
// ResetMyDVR frees it first.
void CDlgExplore::GetMyDVR(CTreeItem* from)
{
    if (!from)
        return;
    for (CTreeItem* child : from->children) {
        CItemInfo* item = child->data;
        if (!item)
            continue;
        if (item->folder) {
            GetMyDVR(child);
        } else if (item->channelNo == 0) {
            auto* entry = new tagMyDvrNode{item, m_pMyDvrTail, nullptr};
            if (m_pMyDvrTail)
                m_pMyDvrTail->pNext = entry;
            else
                m_pMyDvrHead = entry;
            m_pMyDvrTail = entry;
        }
    }
}

int CDlgExplore::GetMyItemCount()
{
    return m_pGrid && m_pGrid->userRoot ? m_pGrid->CountRecorders(m_pGrid->userRoot) : 0;
}

CTreeItem* CDlgExplore::RecorderNode(CItemInfo* dvr)
{
    return NodeOfItem(m_pGrid, FindItem(dvr));
}

// A node has a row only while the folders above it are open. The parents are collected upwards and
// expanded from the top down: for root > A > B > node the order is root, A, B.
void CDlgExplore::ShowNode(CTreeItem* node)
{
    std::vector<CTreeItem*> above;
    for (CTreeItem* p = node->parent; p; p = p->parent)
        above.push_back(p);
    for (auto it = above.rbegin(); it != above.rend(); ++it) {
        const int row = m_pGrid->GetRowOfItem(*it);
        if (row >= 0 && m_pGrid->IsCollapsed(*it))
            m_pGrid->ExpandItem(*it, row);
    }
}

void CDlgExplore::SetDVRStatus(CItemInfo* dvr, int status)
{
    CItemInfo* item = FindItem(dvr);
    if (!item)
        return;
    // Statuses 1 and 11 give images 3 and 13; others are shifted by 3, so 0 gives 3 and 2 gives 5.
    item->image = status == 1 || status == 11 ? status + 2 : status + 3;
    Invalidate(TRUE);
    UpdateWindow();
}

void CDlgExplore::SetChStatus(CItemInfo* dvr, int ch, bool on)
{
    if (CTreeItem* node = RecorderNode(dvr))
        m_pGrid->SetChannelImages(node, ch, on);
}

void CDlgExplore::SetChannel(CItemInfo* dvr, unsigned long* mask, int count, const void* names)
{
    CTreeItem* node = RecorderNode(dvr);
    if (!node || !mask)
        return;
    m_pGrid->DeleteChildNodes(node);
    const char* nameTable = static_cast<const char*>(names);
    for (int i = 0; i < count; ++i) {
        // The mask has 32 channels per word, so it needs count / 32 words, rounded up. For i = 35
        // this tests bit 3 of mask[1], and the node gets channel number 36.
        if (!(mask[i / 32] >> (i % 32) & 1))
            continue;
        char name[kChannelNameField] = {};
        if (nameTable)
            std::memcpy(name, nameTable + i * kChannelNameField, kChannelNameField - 1);  // at most 23 characters
        m_pGrid->InsertChNodeOfListCtrl(node, node->data, i + 1, name);
    }
}

void CDlgExplore::SetSelectedDVR(CItemInfo* dvr, int ch)
{
    if (CTreeItem* node = RecorderNode(dvr))
        m_pGrid->SelectChannelNode(node, ch);
}

bool CDlgExplore::ModifyDVR(CItemInfo* old, CItemInfo* edited, bool withLogins)
{
    return ModifyRecorder(old, edited, withLogins);
}

void CDlgExplore::DeleteItem(CItemInfo* item)
{
    if (!item)
        return;
    CTreeItem* node = nullptr;
    if (item->folder) {
        // A folder is taken from the grid's current node, so it must be the current one when the
        // host calls this.
        node = m_pGrid->currentNode;
    } else {
        node = RecorderNode(item);
        // The recorder asked for is the one deleted, whatever row the
        // operator selected since.
        if (node)
            ShowNode(node);
    }
    if (!node)
        return;
    const int row = m_pGrid->GetRowOfItem(node);
    if (row < 0)
        return;
    // The row is selected first because OnDelete gets no node, just whether a folder is meant. The
    // notify flag is raised for this one call.
    m_pGrid->SelectRow(row);
    m_pGrid->notifyDelete = 1;
    m_pGrid->OnDelete(item->folder != 0);
    m_pGrid->notifyDelete = 0;
}
