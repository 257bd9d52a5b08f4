/*
 * Lets the user pick a recorder from one of three site-tree grids, or a backup file, and hands the
 * choice to the caller. OnInitDialog creates and loads all the grids, yet discovery and refreshes
 * work on the one ShownGrid returns for the current kind. OnOK fixes the choice in m_pSelItem or,
 * for a file, relies on m_bBackupFile; the caller then fetches it with GetSelectedCam. Timers
 * drive the redraws and the periodic rediscovery as long as the dialog is open.
 */
#include "framework/Framework.h"

#include "orbisk/dialogs/Sel2Dlg.h"

#include "orbisk/ExploreMessages.h"
#include "orbisk/tree/DVrNodeInfo.h"
#include "resources/orbisk/OrbiskRes.h"

#include <cstring>

namespace {

constexpr UINT kRedrawPeriod = 1000;
constexpr UINT kRedrawAfterRefresh = 200;
constexpr UINT kSettlePeriod = 5000;
constexpr int kButtonHeight = 18;
// Button captions, indexed by tree kind.
const char* const kKindTexts[CSel2Dlg::kKinds] = {"TOSK58", "Y731", "DVR"};

}  // namespace

BEGIN_MESSAGE_MAP(CSel2Dlg, CSiteExplorerDlg)
    ON_BN_CLICKED(IDC_OPEN_BACKUP, OnBtnOpenBackupFile)
    ON_BN_CLICKED(IDC_TREE_KIND0, OnBtnTree)
    ON_BN_CLICKED(IDC_TREE_KIND1, OnBtnTree2)
    ON_BN_CLICKED(IDC_TREE_KIND2, OnBtnTree3)
    ON_WM_TIMER()
    ON_WM_SIZE()
    ON_WM_PAINT()
    ON_WM_CLOSE()
    ON_MESSAGE(WM_INSERT_DVR, OnGridNotice)
    ON_MESSAGE(WM_EDIT_ITEM, OnGridNotice)
    ON_MESSAGE(WM_DIALUP, OnGridNotice)
    ON_MESSAGE(WM_ITEM_LOGIN, OnGridLogin)
    ON_MESSAGE(WM_TREE_ITEM_CLICK, OnGridClick)
END_MESSAGE_MAP()

CSel2Dlg::CSel2Dlg(CWnd* pOwner, bool bNoLanRoot) : CSiteExplorerDlg(IDD_SEL2, pOwner, bNoLanRoot)
{
    COrbiskScope scope;
    m_Font.CreateFont(16, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                      CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "Tahoma");
    OpenRegistry();
    m_nTreeKind = m_nLastTree;
    CreateTree();
    m_nLoginSlot = 1;
    m_strBackupExt.Empty();
}

CSel2Dlg::~CSel2Dlg()
{
    // The window goes before the grid objects, because destroying it also destroys the grids'
    // child windows, which are still attached to those objects.
    EndQueryThread();
    if (GetSafeHwnd())
        DestroyWindow();
    for (CMySuperGrid*& grid : m_pGrids) {
        delete grid;
        grid = nullptr;
    }
}

void CSel2Dlg::CreateTree()
{
    for (int k = 0; k < kKinds; ++k) {
        m_pGrids[k] = new CMySuperGrid;
        m_pGrids[k]->noLanRoot = m_bNoLanRoot;
    }
}

void CSel2Dlg::DoDataExchange(CDataExchange* pDX)
{
    CSiteExplorerDlg::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_TREE_FRAME, m_Frame);
}

BOOL CSel2Dlg::OnInitDialog()
{
    CSiteExplorerDlg::OnInitDialog();
    for (int k = 0; k < kKinds; ++k) {
        CMySuperGrid* grid = m_pGrids[k];
        grid->SetSiteTreeOwner(this);
        grid->SetPrompts(&m_prompts);
        // The grids share one control id, so they are reached through m_pGrids and not through
        // GetDlgItem. Their size comes later from OpenTree.
        grid->Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(0, 0, 0, 0), this, kGridId);
        // Only kind 2 has a site file of its own; the path of the other
        // kinds is the installation folder, where no file may be made.
        if (k == 2)
            grid->ResetFileIfNoFileIs(k);
        else
            grid->SetSiteTreeKind(k);
        grid->treeKind = k;
        grid->InitializeGrid();
        grid->SetExtendedStyle(0);
        grid->ModifyStyleEx(0, WS_EX_CLIENTEDGE, SWP_FRAMECHANGED);
        m_btnKind[k].Create(kKindTexts[k], WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(0, 0, 0, 0), this,
                            IDC_TREE_KIND0 + k);
        m_btnKind[k].SetFont(&m_Font);
    }
    m_nTreeKind = 0;
    m_strBackupPath.Empty();
    m_pSelItem = nullptr;
    m_bBackupFile = 0;
    m_bConnectAndClose = 0;
    m_bWaitDoxAnswer = 0;

    // The kind is already 2 when OnBtnTree3 runs below, so that call refreshes without a second
    // layout.
    m_nLastTree = m_nTreeKind = 2;
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);
    OpenTree();
    if (m_nLoginSlot == 2) {
        if (CWnd* open = GetDlgItem(IDC_OPEN_BACKUP))
            open->ShowWindow(SW_HIDE);
    }
    ExecuteTree();
    OnBtnTree3();
    // Kinds 0 and 1 are loaded too, but with their buttons hidden the user can't switch to them.
    m_btnKind[0].ShowWindow(SW_HIDE);
    m_btnKind[1].ShowWindow(SW_HIDE);
    return TRUE;
}

void CSel2Dlg::OpenTree()
{
    // OnSize also comes here, possibly before the frame control is attached or the grids have
    // windows. Grid 2 is created last, so its window stands for all three.
    if (!m_Frame.GetSafeHwnd() || !m_pGrids[2] || !m_pGrids[2]->GetSafeHwnd())
        return;
    CRect f;
    m_Frame.GetWindowRect(&f);
    ScreenToClient(&f);
    for (int k = 0; k < kKinds; ++k) {
        CMySuperGrid* grid = m_pGrids[k];
        if (k == m_nTreeKind) {
            // For a frame from (10, 20) to (310, 420) the button goes to (11, 22) with 299 by 18,
            // and the grid below it to (10, 38) with 301 by 382; the column is 296 wide.
            m_btnKind[k].MoveWindow(f.left + 1, f.top + 2, f.right - 2 * f.left + 9, kButtonHeight);
            grid->MoveWindow(f.left, f.top + kButtonHeight, f.right - 2 * f.left + 11, f.bottom - f.top - kButtonHeight);
            grid->UpdateColumn(f.Width() - 4);
            m_btnKind[k].ShowWindow(SW_SHOW);
            grid->ShowWindow(SW_SHOW);
        } else {
            // The button of a kind that isn't shown is shrunk to one pixel outside the client
            // area.
            m_btnKind[k].MoveWindow(-1, -1, 1, 1);
            grid->UpdateColumn(f.Width() - 4);
            grid->ShowWindow(SW_HIDE);
        }
    }
}

// Loads the trees of all kinds, then starts discovery for the shown one. The sockets are set up
// before anything is sent.
void CSel2Dlg::ExecuteTree()
{
    UdpSocket();
    DoxSocket();
    for (CMySuperGrid* grid : m_pGrids) {
        grid->ReadTreeFileAndConsistLlist();
        grid->CreateTreeCtrl();
        grid->DeleteLlist();
        grid->OpenLastCam(m_nLoginSlot);
        grid->RedrawTree();
        grid->loginSlot = m_nLoginSlot;
    }
    SendUdpMsg();
    m_bWaitDoxAnswer = 0;
}

void CSel2Dlg::SendUdpMsg()
{
    CMySuperGrid* grid = ShownGrid();
    grid->ResetCamOfRoots();
    StartTimer400();
    // Datagrams can get lost, so the first round is sent three times.
    for (int i = 0; i < 3; ++i) {
        SendBroadcast();
        grid->SendIpMsgOfMyIvrel();
    }
    SetTimer(kRediscoverTimer, kRediscoverPeriod, nullptr);
}

void CSel2Dlg::JobTree(int kind)
{
    ExeColumnclick(kind);
    SetLastTree();
}

void CSel2Dlg::ExeColumnclick(int kind)
{
    if (kind != m_nTreeKind) {
        m_nTreeKind = kind;
        OpenTree();
    }
    InitAndRefresh();
}

// Redraws every 200 ms for 5 s after a refresh, until kSettleTimer restores the 1000 ms period.
// Rediscovery is paused around Refresh, so its next round comes a full period later.
void CSel2Dlg::InitAndRefresh()
{
    CMySuperGrid* grid = ShownGrid();
    grid->SetBar();
    grid->DeleteDox();
    grid->findPending = 0;
    SetTimer(kSettleTimer, kSettlePeriod, nullptr);
    KillTimer(kRedrawTimer);
    SetTimer(kRedrawTimer, kRedrawAfterRefresh, nullptr);
    KillTimer(kRediscoverTimer);
    Refresh();
    grid->SendDoxMsg();
    SetTimer(kRediscoverTimer, kRediscoverPeriod, nullptr);
}

// One discovery round without touching the timers, which is why ModifyDVR and AddWaitEnded can
// call it directly. The query thread is ended before the state of the roots changes.
void CSel2Dlg::Refresh()
{
    EndQueryThread();
    CMySuperGrid* grid = ShownGrid();
    if (!grid)
        return;
    grid->ConfirmCamOfRoots();
    grid->ResetCamOfRoots();
    SendBroadcast();
    grid->SendIpMsgOfMyIvrel();
}

void CSel2Dlg::DeleteMem()
{
    for (CMySuperGrid* grid : m_pGrids) {
        if (grid)
            grid->DeleteMem();
    }
}

void CSel2Dlg::OnBtnTree() { JobTree(0); }
void CSel2Dlg::OnBtnTree2() { JobTree(1); }
void CSel2Dlg::OnBtnTree3() { JobTree(2); }

void CSel2Dlg::OnTimer(UINT_PTR nIDEvent)
{
    CMySuperGrid* grid = ShownGrid();
    switch (nIDEvent) {
    case kStartTimer:
        if (OnStartTimer())
            SetTimer(kRedrawTimer, kRedrawPeriod, nullptr);
        break;
    case kRedrawTimer:
        grid->RedrawTree();
        break;
    case kSettleTimer:
        KillTimer(kSettleTimer);
        KillTimer(kRedrawTimer);
        SetTimer(kRedrawTimer, kRedrawPeriod, nullptr);
        break;
    case kRediscoverTimer:
        // The same round as in Refresh, except that a running query thread is left alone.
        grid->ConfirmCamOfRoots();
        grid->ResetCamOfRoots();
        SendBroadcast();
        grid->SendIpMsgOfMyIvrel();
        break;
    case kAddTimer:
        OnAddTimer();
        break;
    default:
        break;
    }
    CSiteExplorerDlg::OnTimer(nIDEvent);
}

void CSel2Dlg::OnSize(UINT nType, int cx, int cy)
{
    CSiteExplorerDlg::OnSize(nType, cx, cy);
    OpenTree();
}

void CSel2Dlg::OnPaint()
{
    if (IsIconic()) {
        CPaintDC dc(this);
        SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);
        const int cx = ::GetSystemMetrics(SM_CXICON);
        const int cy = ::GetSystemMetrics(SM_CYICON);
        CRect rect;
        GetClientRect(&rect);
        // Centres the icon, rounding up: a 37-pixel width and a 32-pixel icon give (37 - 32 + 1) /
        // 2 = 3.
        dc.DrawIcon((rect.Width() - cx + 1) / 2, (rect.Height() - cy + 1) / 2, m_hIcon);
        return;
    }
    CSiteExplorerDlg::OnPaint();
}

// ---- The choice ----

void CSel2Dlg::OnOK()
{
    // The file path is already stored, so no tree item is needed.
    if (m_bBackupFile) {
        EndDialog(IDOK);
        return;
    }
    KillTimer(kRediscoverTimer);
    CMySuperGrid* grid = ShownGrid();
    // With this flag the item was chosen beforehand and m_pSelItem is used as it is; otherwise the
    // current node is taken, and a missing node or a folder keeps the dialog open with a message.
    if (m_bConnectAndClose) {
        m_bConnectAndClose = 0;
        CallGetAddress();
        if (m_pSelItem && m_pSelItem->fromFile)
            grid->SetLastCam(m_nLoginSlot, m_pSelItem);
        if (m_pSelItem)
            m_pSelItem->treeKind = static_cast<DWORD>(m_nTreeKind);
    } else {
        CTreeItem* node = grid->currentNode;
        if (!node || !node->data) {
            ExploreMessageBox(IDS_CHOOSE_RECORDER, OrbiskString(IDS_CHOOSE_RECORDER), MB_OK);
            return;
        }
        m_pSelItem = node->data;
        m_pSelItem->treeKind = static_cast<DWORD>(m_nTreeKind);
        CallGetAddress();
        if (m_pSelItem->folder) {
            ExploreMessageBox(IDS_CHOOSE_RECORDER, OrbiskString(IDS_CHOOSE_RECORDER), MB_OK);
            return;
        }
        // Only an item that came from the site file is remembered as the last one for this login
        // slot.
        if (m_pSelItem->fromFile)
            grid->SetLastCam(m_nLoginSlot, m_pSelItem);
    }
    EndDialog(IDOK);
}

void CSel2Dlg::OnCancel()
{
    KillTimer(kRediscoverTimer);
    EndDialog(IDCANCEL);
}

void CSel2Dlg::OnClose() { OnCancel(); }

void CSel2Dlg::GetConnectCamAndCloseDlg(CItemInfo* item)
{
    // The base part comes first because OnOK reads m_pSelItem and m_bConnectAndClose.
    CSiteExplorerDlg::GetConnectCamAndCloseDlg(item);
    OnOK();
}

// Fills the caller's item from the backup file, from the item OnOK chose or, failing both, from
// the current node, checked as in OnOK but without a message. If there is no node, or it is a
// folder, out is left unchanged, so the caller should pass it initialised.
void CSel2Dlg::GetSelectedCam(CItemInfo* out)
{
    if (!out)
        return;
    if (m_bBackupFile) {
        out->handoverKind = 2;
        out->backupPath = m_strBackupPath;
        out->backupTitle = m_strBackupTitle;
        return;
    }
    if (!m_pSelItem) {
        CMySuperGrid* grid = ShownGrid();
        CTreeItem* node = grid ? grid->currentNode : nullptr;
        if (!node || !node->data)
            return;
        CItemInfo* item = node->data;
        item->treeKind = static_cast<DWORD>(m_nTreeKind);
        m_pSelItem = item;
        CallGetAddress();
        if (item->folder) {
            m_pSelItem = nullptr;
            return;
        }
        if (item->fromFile)
            grid->SetLastCam(m_nLoginSlot, item);
    }
    CopySelection(m_pSelItem, out);
}

// The three outputs are written only if the user confirms the file.
bool CSel2Dlg::AskBackupFile(CString& path, CString& title, CString& ext)
{
    CFileDialog dlg(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_ENABLESIZING, "Backup Files (*.dv4)|*.dv4||",
                    this);
    if (dlg.DoModal() != IDOK)
        return false;
    path = dlg.GetPathName();
    title = dlg.GetFileTitle();
    ext = dlg.GetFileExt();
    return true;
}

void CSel2Dlg::OnBtnOpenBackupFile()
{
    m_strBackupPath.Empty();
    m_strBackupTitle.Empty();
    m_strBackupExt.Empty();
    CString path, title, ext;
    if (!AskBackupFile(path, title, ext))
        return;
    // The filter limits the list but not what can be typed, so the extension is checked here;
    // lower case lets "DV4" pass.
    ext.MakeLower();
    if (ext != "dv4") {
        ExploreMessageBox(IDS_BACKUP_FORMAT, OrbiskString(IDS_BACKUP_FORMAT), MB_OK | MB_ICONWARNING);
        return;
    }
    // Must be set before OnOK, which otherwise looks for a tree item.
    m_bBackupFile = 1;
    m_strBackupExt = ext;
    m_strBackupTitle = title;
    m_strBackupPath = path;
    OnOK();
}

// ---- Edits ----

void CSel2Dlg::ModifyDVR(CItemInfo* old, CItemInfo* edited, bool withLogins)
{
    if (!ModifyRecorder(old, edited, withLogins))
        return;
    // The wait cursor covers the refresh that follows a successful edit; a refused edit returns
    // before it.
    BeginWait();
    Refresh();
    EndWait();
}

// Captures the mouse and shows the wait cursor. A nested call returns early, since it would
// otherwise save the wait cursor as the one to restore.
void CSel2Dlg::BeginWait()
{
    if (m_bWaiting)
        return;
    m_bWaiting = true;
    if (GetSafeHwnd())
        SetCapture();
    m_hOldCursor = ::SetCursor(::LoadCursorA(nullptr, IDC_WAIT));
}

void CSel2Dlg::EndWait()
{
    if (!m_bWaiting)
        return;
    m_bWaiting = false;
    ::SetCursor(m_hOldCursor);
    // Released only if this window still holds the capture; another window may have taken it
    // meanwhile.
    if (GetSafeHwnd() && ::GetCapture() == GetSafeHwnd())
        ::ReleaseCapture();
}

void CSel2Dlg::BeforeAddWait() { BeginWait(); }

// Ends the wait begun in BeforeAddWait, after the refresh, so that the cursor covers that too.
void CSel2Dlg::AddWaitEnded()
{
    Refresh();
    EndWait();
}

// ---- Models and results ----

int CSel2Dlg::FilterModel(unsigned char* model)
{
    if (IsItModule(model) || IsItR7TUN(model))
        return -1;
    if (IsItY731(model))
        return 1;
    if (IsItUlmo(model))
        return 2;
    return 0;
}

void CSel2Dlg::RetDoxMsg(NLX_NODE* node)
{
    if (!node)
        return;
    // One byte longer than the field and zeroed, so the model text is terminated even if it fills
    // the field.
    unsigned char model[sizeof node->model + 1] = {};
    std::memcpy(model, node->model, sizeof node->model);
    const int kind = FilterModel(model);
    if (CMySuperGrid* grid = GridOfKind(kind))
        grid->RetDoxMsg(node);
}

// ---- Notices of the grid ----

LRESULT CSel2Dlg::OnGridNotice(WPARAM wParam, LPARAM lParam)
{
    const MSG* msg = AfxGetCurrentMessage();
    if (m_pOwner && m_pOwner->GetSafeHwnd() && msg)
        return m_pOwner->SendMessage(msg->message, wParam, lParam);
    return 0;
}

// A login notice counts as the choice and isn't forwarded to the owner.
LRESULT CSel2Dlg::OnGridLogin(WPARAM, LPARAM)
{
    OnOK();
    return 0;
}

LRESULT CSel2Dlg::OnGridClick(WPARAM wParam, LPARAM lParam)
{
    const auto* record = reinterpret_cast<const tagDVrNodeInfo*>(wParam);
    // Accepts the dialog for a recorder (channelNo 0) when lParam is 1; clicks on channels do
    // nothing here.
    if (record && record->channelNo == 0 && lParam == 1)
        OnOK();
    return 0;
}
