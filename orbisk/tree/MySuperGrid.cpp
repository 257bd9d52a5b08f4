// The site tree's structure: roots, folders, the site file read into the
// tree and the tree written back, the context menu and the last recorder.
// The merging of answers and results is in MySuperGridMerge.cpp.
#include "framework/Framework.h"

#include "orbisk/tree/MySuperGrid.h"

#include "orbisk/ExploreMessages.h"
#include "orbisk/OrbiskResources.h"
#include "resources/orbisk/OrbiskRes.h"
#include "tessaly/pages/celledit/ListCellCombo.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <unordered_map>

IMPLEMENT_DYNAMIC(CMySuperGrid, CSuperGridCtrl)

namespace {

// The grid's own message that writes the records a burst of answers changed.
constexpr UINT WM_FLUSH_SITE_RECORDS = WM_APP + 1;
// Up to this many changed records are rewritten in place; more, and the
// whole file is written once.
constexpr size_t kMostPatches = 8;

}  // namespace

// WM_UPDATE_TREE_FILE saves at once and gives its sender the outcome. WM_FLUSH_SITE_RECORDS is
// posted by QueueRecordUpdate instead, so a burst of changes handled before the message loop gets
// to it is written together.
BEGIN_MESSAGE_MAP(CMySuperGrid, CSuperGridCtrl)
    ON_WM_CREATE()
    ON_MESSAGE(WM_UPDATE_TREE_FILE, OnConsistLlistAndUpdateFile)
    ON_MESSAGE(WM_FLUSH_SITE_RECORDS, OnFlushPendingRecords)
    ON_WM_DESTROY()
    ON_WM_CONTEXTMENU()
    ON_COMMAND(ID_POPUP_INSERT, OnPopupInsert)
    ON_COMMAND(ID_POPUP_DELETE, OnPopupDelete)
    ON_COMMAND(ID_POPUP_DELETE_IVREL, OnPopupDeleteIvrel)
    ON_COMMAND(ID_POPUP_INSERT_IVREL, OnPopupInsertIvrel)
    ON_COMMAND(ID_POPUP_RENAME_IVREL, OnPopupRenameIvrel)
    ON_COMMAND(ID_POPUP_DIALUP, OnDialUp)
    ON_COMMAND(ID_POPUP_LOGIN, OnPopupLogin)
    ON_COMMAND(ID_POPUP_INSERT_DOX, OnPopupInsertDox)
    ON_COMMAND(ID_POPUP_DELETE_DOX, OnPopupDeleteDox)
    ON_COMMAND(ID_POPUP_INSERT_DOX_GROUP, OnPopupInsertDoxGroupId)
    ON_COMMAND(ID_POPUP_DELETE_DOX_GROUP, OnPopupDeleteDoxGroupId)
END_MESSAGE_MAP()

namespace {

constexpr COLORREF kNodeMask = RGB(0, 0, 0);
constexpr COLORREF kCellMask = RGB(0, 255, 255);

}  // namespace

// No owner and no prompts are attached yet, so the commands that use siteOwner or prompts test
// them for null first.
CMySuperGrid::CMySuperGrid()
    : ownerIsExplore(0), noLanRoot(0), menuEnabled(1), editAllowed(1), serverResultsQuiet(0), findPending(0),
      lastCamPending(1), lastCamItem(nullptr), newGroupNode(nullptr), firstInsert(0), loadingFile(0),
      siteOwner(nullptr), prompts(nullptr), flushPosted(false)
{
}

// The window is destroyed here rather than left to a base destructor: while this body runs the
// message map is still this class's, so OnDestroy is reached and the queued records it writes
// still exist.
CMySuperGrid::~CMySuperGrid()
{
    StopWatchingSiteFile(this);
    if (m_hWnd && ::IsWindow(m_hWnd))
        DestroyWindow();
}

// Returning -1 makes the creation of the window fail. Both image lists must load: the node images
// are attached to a member, while the cell images are copied into cellImages and their loaded list
// is released.
int CMySuperGrid::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CSuperGridCtrl::OnCreate(lpCreateStruct) == -1)
        return -1;
    HIMAGELIST nodes = OrbiskLoadImageList(IDB_TREE_NODES, 16, kNodeMask);
    if (!nodes || !images.Attach(nodes))
        return -1;
    SetImageList(&images, LVSIL_SMALL);
    ::ImageList_GetIconSize(images.m_hImageList, &imageWidth, &imageHeight);
    HIMAGELIST cells = OrbiskLoadImageList(IDB_TREE_CELLS, 16, kCellMask);
    if (!cells)
        return -1;
    // The cell images are the base's own list, image by image.
    const bool made = cellImages.Create(16, 16, ILC_COLOR24 | ILC_MASK, 4, 1) != FALSE;
    // ImageList_GetIcon makes a new icon on each pass and Add copies it, so the icon has to be
    // destroyed here or each image would leak a handle.
    for (int i = 0; made && i < ::ImageList_GetImageCount(cells); ++i) {
        HICON icon = ::ImageList_GetIcon(cells, i, ILD_NORMAL);
        cellImages.Add(icon);
        ::DestroyIcon(icon);
    }
    ::ImageList_Destroy(cells);
    // Tested only after the loaded list is destroyed, so that a failed Create releases it too.
    if (!made)
        return -1;
    lastCamPending = 1;
    lastCamItem = nullptr;
    findPending = 0;
    return 0;
}

void CMySuperGrid::SiteFileMessage(const CString& text)
{
    TreeMessageBox(0, text, MB_OK);
}

// ---- Creation and layout ----

bool CMySuperGrid::ResetFileIfNoFileIs(int kind)
{
    // InitializeGrid picks the root captions by treeKind and MakeContextMenu its sub-menu, so the
    // kind has to be set before either runs.
    treeKind = kind;
    return CSiteFileTree::ResetFileIfNoFileIs(kind);
}

// Makes the roots, so it has to run before CreateTreeCtrl, which does nothing without a user root.
// The user root is made in each case, the LAN root unless noLanRoot is set, and the
// registration-server root only beside a LAN root in a tree of three roots.
void CMySuperGrid::InitializeGrid()
{
    InsertColumn(0, "", LVCFMT_LEFT, kFirstColumnWidth);
    auto makeRoot = [this](UINT textId, int image, bool numbered) {
        auto* data = new CItemInfo;
        if (treeKind == 2 || textId == IDS_SERVER_ROOT)
            data->SetItemText(OrbiskString(textId));
        data->image = image;
        data->folder = 1;
        // Number 0 makes a root the parent of the records whose parentNo is 0. Written nodes are
        // numbered from 1, so none of them takes the root's number.
        if (numbered)
            data->nodeNo = 0;
        return InsertRootItem(data);
    };
    userRoot = makeRoot(IDS_USER_ROOT, kImageUserRoot, true);
    if (!noLanRoot) {
        lanRoot = makeRoot(IDS_LAN_ROOT, kImageLanRoot, false);
        if (HasThreeRoots())
            regServerRoot = makeRoot(IDS_SERVER_ROOT, kImageServerRoot, true);
    }
    SetDoxListInTree(regServerRoot != nullptr);
    SelectRow(0);
    treeChanged = 1;
    serverResultsQuiet = 1;
    firstInsert = 1;
}

void CMySuperGrid::SetFirstColumn(int width)
{
    SetColumnWidth(0, width);
}

void CMySuperGrid::UpdateColumn(int width)
{
    SetColumnWidth(0, width);
    Invalidate();
}

void CMySuperGrid::RedrawTree()
{
    // The redraw ticks are also when the tree looks whether another
    // program changed the site file.
    CheckSiteFile();
    // A tick without a change repaints nothing. With one, SetRedraw(TRUE) comes first because
    // Invalidate and UpdateWindow show nothing while painting is switched off.
    if (treeChanged) {
        SetRedraw(TRUE);
        Invalidate();
        UpdateWindow();
    }
    treeChanged = 0;
}

void CMySuperGrid::SetBar(CTreeItem* node)
{
    SelectRow(GetRowOfItem(node));
}

// Moves the bar from a recorder or channel below the registration-server root up to that root.
// Folders there, and nodes below the other roots, keep the selection.
void CMySuperGrid::SetBar()
{
    if (currentNode && regServerRoot && !currentNode->data->folder &&
        GetRootOfItem(currentNode) == regServerRoot) {
        SelectRow(GetRowOfItem(regServerRoot));
        currentNode = regServerRoot;
    }
}

void CMySuperGrid::DeleteMem()
{
    DeleteRootMem(userRoot);
    DeleteRootMem(lanRoot);
    if (HasThreeRoots())
        DeleteRootMem(regServerRoot);
}

// A null root is passed over, so DeleteMem can hand in a LAN root that InitializeGrid did not
// make.
void CMySuperGrid::DeleteRootMem(CTreeItem* root)
{
    if (root)
        DeleteNode(root, GetRowOfItem(root), false);
}

CMySuperGrid::CTreeItem* CMySuperGrid::SelectedNode()
{
    return GetTreeItemOfRow(GetSelectedRow());
}

// ---- The index and the record places ----

void CMySuperGrid::NodeAdded(CTreeItem* node)
{
    recorderIndex.Update(node);
}

void CMySuperGrid::NodeChanged(CTreeItem* node)
{
    recorderIndex.Update(node);
}

// Has to run while the nodes and their items still exist, since it walks the sub-tree and uses the
// item pointers as keys. An entry left behind would be a dangling pointer, and a later item
// allocated at the same address would inherit the old record place and base.
void CMySuperGrid::ForgetSubtree(CTreeItem* node)
{
    CSuperGridCtrl::ForgetSubtree(node);
    std::vector<CTreeItem*> nodes;
    CollectSubtree(node, nodes);
    for (CTreeItem* gone : nodes) {
        recorderIndex.Remove(gone);
        recordPlaces.erase(gone->data);
        baseIndex.erase(gone->data);
        ownAddressRound.erase(gone->data);
        if (gone->data == lastCamItem)
            lastCamItem = nullptr;
        if (gone == newGroupNode)
            newGroupNode = nullptr;
        // A flush may already be posted, and it would follow this pointer after the node is freed.
        pendingRecords.erase(std::remove(pendingRecords.begin(), pendingRecords.end(), gone),
                             pendingRecords.end());
    }
}

// Items are compared by address, not by recorder identity: a copy made by CopyData matches no
// node, and then nothing is updated.
void CMySuperGrid::RecorderChanged(CItemInfo* item)
{
    // The owner hands the item; the node holding it is found by a walk.
    for (CTreeItem* root : roots) {
        std::vector<CTreeItem*> nodes;
        CollectSubtree(root, nodes);
        for (CTreeItem* node : nodes) {
            if (node->data == item) {
                recorderIndex.Update(node);
                return;
            }
        }
    }
}

// ---- Reading the site file into the tree ----

CMySuperGrid::CTreeItem* CMySuperGrid::SearchPrntNoOfMyTreeCtrl(int number, CTreeItem* root)
{
    if (!root)
        return nullptr;
    if (int(root->data->nodeNo) == number)
        return root;
    // The root was tested above, so the loop skips it. When several nodes carry the number, the
    // first one in the order of CollectSubtree wins.
    std::vector<CTreeItem*> nodes;
    CollectSubtree(root, nodes);
    for (CTreeItem* node : nodes) {
        if (node != root && int(node->data->nodeNo) == number)
            return node;
    }
    return nullptr;
}

// Places the records of nodeList below the user root, takes what was read as the base for later
// saves, then places the records of doxList below the registration-server root. Both lists must
// hold parents before their children, because a parent is looked up among the nodes already
// placed.
void CMySuperGrid::CreateTreeCtrl()
{
    if (!userRoot)
        return;
    // Node numbers as placed, so that each record finds its parent at once;
    // the first node of a number is the one a search in pre-order finds
    // first, since parents are placed before their children.
    std::unordered_map<uint32_t, CTreeItem*> placed;
    // emplace keeps the first entry of a number. If two records are both numbered 7, later records
    // with parentNo 7 go below the first of them.
    placed.emplace(userRoot->data->nodeNo, userRoot);
    recordPlaces.clear();
    std::vector<FILE_NODE> records;
    std::vector<CTreeItem*> nodes;
    for (tagLinkedListNode* record = nodeList.head; record; record = record->next) {
        auto found = placed.find(record->node.parentNo);
        // A record whose parent was not placed goes under the user root,
        // so that it is shown and the next write keeps it.
        CTreeItem* parent = found != placed.end() ? found->second : userRoot;
        CTreeItem* node = InsertNodeToListCtrl(parent, record);
        records.push_back(record->node);
        // A null node is stored as well, so that records and nodes stay parallel: entry i of one
        // belongs to entry i of the other when SetSiteBase takes them.
        nodes.push_back(node);
        if (!node)
            continue;
        placed.emplace(record->node.nodeNo, node);
        // Only recorders with a position in the file get a place. UpdateRecordOfNode needs that
        // place to rewrite a single record; folders are saved with the whole file.
        if (!record->node.folder && record->fileIndex >= 0)
            recordPlaces[node->data] = {record->fileIndex, record->node.nodeNo};
    }
    // What was read is what the tree's later changes are measured against.
    if (!readBytes.empty()) {
        SetSiteBase(readBytes, records, nodes);
        readBytes.clear();
    }
    for (FILE_NODE& r : records)
        ::SecureZeroMemory(&r, sizeof r);
    if (!HasThreeRoots() || !regServerRoot)
        return;
    // A map of its own is needed because the user root and the server root both have number 0, and
    // one shared map could lead parentNo 0 to only one of them.
    std::unordered_map<uint32_t, CTreeItem*> servers;
    servers.emplace(regServerRoot->data->nodeNo, regServerRoot);
    for (tagLinkedDoxListNode* record = doxList.head; record; record = record->next) {
        auto found = servers.find(record->node.parentNo);
        CTreeItem* parent = found != servers.end() ? found->second : regServerRoot;
        if (CTreeItem* node = InsertDoxNodeToListCtrl(parent, record))
            servers.emplace(record->node.nodeNo, node);
    }
}

CMySuperGrid::CTreeItem* CMySuperGrid::InsertNodeToListCtrl(CTreeItem* parent, tagLinkedListNode* record)
{
    auto* item = new CItemInfo;
    FillItemFromRecord(item, record->node);
    // What the file holds is placed as it is: names the operator could not
    // give twice may still meet here (another program wrote them), and
    // none of them may be lost.
    loadingFile = 1;
    CTreeItem* node = InsertItem(parent, item, false);
    loadingFile = 0;
    // InsertItem takes the item over only when it returns a node; a refused item still belongs to
    // this method.
    if (!node)
        delete item;
    return node;
}

// Turns a server or group record into a folder node. AllocDoxLlist is its counterpart and must
// pack the same fields in the same way.
CMySuperGrid::CTreeItem* CMySuperGrid::InsertDoxNodeToListCtrl(CTreeItem* parent, tagLinkedDoxListNode* record)
{
    const FILE_DOX_NODE& r = record->node;
    auto* item = new CItemInfo;
    CString name = FieldText(r.name, sizeof r.name);
    item->SetItemText(name);
    SetField(item->recordName, sizeof item->recordName, name);
    item->folder = 1;
    item->image = kImageFolderClosed;
    item->nodeNo = r.nodeNo;
    item->treeKind = DWORD(treeKind);
    item->dialOut = r.dialOut;
    item->regServer = r.regServer;
    item->regGroup = r.regGroup;
    // dialInText carries the group ID followed directly by the reserved bytes. AllocDoxLlist
    // splits it at the same offset, so the reserved bytes come back to the file as they were read.
    std::memcpy(item->dialInText, r.groupId, sizeof r.groupId);
    std::memcpy(item->dialInText + sizeof r.groupId, r.reserved, sizeof r.reserved);
    CString resolved;
    // phone takes the address as GetHostByName gives it. OnPopupInsertDoxGroupId passes that text
    // on as the server, and AllocDoxLlist writes it as the record's address.
    GetHostByName(FieldText(r.address, sizeof r.address), resolved);
    SetField(item->phone, sizeof item->phone, resolved);
    loadingFile = 1;
    CTreeItem* node = InsertItem(parent, item, false);
    loadingFile = 0;
    if (!node)
        delete item;
    return node;
}

// The name check applies to inserts made while running, not to records being loaded. loadingFile
// is up only around the InsertItem call of the two loading methods, so the next insert is checked
// again.
bool CMySuperGrid::NameClashOnInsert(CTreeItem* parent, CItemInfo* data)
{
    if (loadingFile)
        return false;
    return CSuperGridCtrl::NameClashOnInsert(parent, data);
}

// ---- Writing the tree back ----

void CMySuperGrid::FillListNode(CTreeItem* node, int number, int parentNo, FILE_NODE& n)
{
    RecordOfItem(node->data, n);
    // Set after RecordOfItem, so the numbers come from the caller, whatever the item's own record
    // says.
    n.nodeNo = uint32_t(number);
    n.parentNo = uint32_t(parentNo);
}

// Records the node under the current nodeCounter, so NumberSiblings has to raise the counter
// before each call. listNodes remembers which node an entry came from; when AppendLlist returns
// null, no link is made.
void CMySuperGrid::AllocLlist(CTreeItem* node, int parentNo)
{
    FILE_NODE n;
    FillListNode(node, nodeCounter, parentNo, n);
    if (tagLinkedListNode* added = AppendLlist(n, node->data->channelNo))
        listNodes[added] = node;
    ::SecureZeroMemory(&n, sizeof n);
}

// Gives numbers in pre-order and hands each node to alloc with its parent's number. With A holding
// B, and C after A, starting from a counter of 0: A gets 1, B gets 2 with parent 1, and C gets 3
// with the same parent as A.
void CMySuperGrid::NumberSiblings(CTreeItem* parent, CTreeItem* node, int parentNo,
                                  void (CMySuperGrid::*alloc)(CTreeItem*, int))
{
    if (!parent || !node)
        return;
    // The node and its later siblings, each followed by its own sub-tree:
    // the numbers are the pre-order positions from 1.
    auto at = std::find(parent->children.begin(), parent->children.end(), node);
    for (; at != parent->children.end(); ++at) {
        ++nodeCounter;
        // Kept in a local because the recursion below raises nodeCounter, while all the children
        // need this node's own number as their parent.
        const int number = nodeCounter;
        (this->*alloc)(*at, parentNo);
        if (!(*at)->children.empty())
            NumberSiblings(*at, (*at)->children.front(), number, alloc);
    }
}

void CMySuperGrid::ConsistLlist(CTreeItem* parent, CTreeItem* node, int parentNo)
{
    NumberSiblings(parent, node, parentNo, &CMySuperGrid::AllocLlist);
}

void CMySuperGrid::AllocDoxLlist(CTreeItem* node, int parentNo)
{
    const CItemInfo* d = node->data;
    FILE_DOX_NODE n;
    std::memset(&n, 0, sizeof n);
    n.nodeNo = uint32_t(nodeCounter);
    n.parentNo = uint32_t(parentNo);
    SetField(n.name, sizeof n.name, d->itemText);
    n.dialOut = d->dialOut;
    n.regServer = d->regServer;
    n.regGroup = d->regGroup;
    // These copies take whole fields by the size of the record's side, so phone must be at least
    // as large as address, and dialInText as large as groupId and reserved together.
    std::memcpy(n.address, d->phone, sizeof n.address);
    std::memcpy(n.groupId, d->dialInText, sizeof n.groupId);
    std::memcpy(n.reserved, d->dialInText + sizeof n.groupId, sizeof n.reserved);
    AppendDoxLlist(n);
}

void CMySuperGrid::ConsistDoxLlist(CTreeItem* parent, CTreeItem* node, int parentNo)
{
    NumberSiblings(parent, node, parentNo, &CMySuperGrid::AllocDoxLlist);
}

// Saves the whole tree and returns true only when the file has it. False means either that this
// kind of tree keeps no file or that the save failed; only the failure sets savePending.
bool CMySuperGrid::ConsistLlistAndUpdateFile()
{
    // The whole file holds every change waiting to be written.
    pendingRecords.clear();
    if (!HasSiteFile()) {
        // Nothing is written into whatever folder the program runs in; the
        // operator hears once why the list is not kept.
        static bool told = false;
        if (treeKind == SiteFileKind() && SitePath().empty() && !told) {
            told = true;
            NotifySiteFile(SiteFileNotice::kNoInstallFolder, std::string());
        }
        return false;  // this kind of tree keeps no file
    }
    if (SyncSiteFile(true)) {
        savePending = false;
        saveFailureTold = false;
        return true;
    }
    // The tree still holds the unsaved changes. While this is set, UpdateRecordOfNode does not
    // patch single records but comes back here, so the next save carries all that was missed.
    savePending = true;
    SiteFileSaveFailed();
    return false;
}

LRESULT CMySuperGrid::OnConsistLlistAndUpdateFile(WPARAM, LPARAM)
{
    // 1 when the file has the tree's change, 0 when the save failed.
    return ConsistLlistAndUpdateFile() ? 1 : 0;
}

// Collects changed nodes, each once, and posts one flush for the burst: the first change posts,
// the following ones find flushPosted set and only join the list. Without a window, or when
// PostMessage fails, the records are written at once.
void CMySuperGrid::QueueRecordUpdate(CTreeItem* node)
{
    if (std::find(pendingRecords.begin(), pendingRecords.end(), node) == pendingRecords.end())
        pendingRecords.push_back(node);
    if (!flushPosted && m_hWnd && PostMessage(WM_FLUSH_SITE_RECORDS))
        flushPosted = true;
    else if (!flushPosted)
        FlushPendingRecords();
}

void CMySuperGrid::FlushPendingRecords()
{
    if (pendingRecords.empty())
        return;
    // With kMostPatches at 8, eight changed recorders are patched one by one and nine cause one
    // whole write, which also empties the list.
    if (pendingRecords.size() > kMostPatches) {
        ConsistLlistAndUpdateFile();
        return;
    }
    std::vector<CTreeItem*> nodes;
    // Swapped out before the loop because UpdateRecordOfNode can fall back to the whole write,
    // which clears pendingRecords; looping over the member itself would then use invalid
    // iterators.
    nodes.swap(pendingRecords);
    for (CTreeItem* node : nodes)
        UpdateRecordOfNode(node);
}

LRESULT CMySuperGrid::OnFlushPendingRecords(WPARAM, LPARAM)
{
    // Cleared before the flush, so that a change queued while it runs posts a message of its own.
    flushPosted = false;
    FlushPendingRecords();
    return 0;
}

// A flush still in the queue never reaches a destroyed window, so the waiting records are written
// here, before the base class handles the destruction.
void CMySuperGrid::OnDestroy()
{
    FlushPendingRecords();
    StopWatchingSiteFile(this);
    CSuperGridCtrl::OnDestroy();
}

// Rewrites one record in place when it can, else saves the whole tree. The short way needs a
// recorder below the user root with a known place and base, and no earlier save still owed. A
// folder, a new recorder or a refused patch takes the long way.
bool CMySuperGrid::UpdateRecordOfNode(CTreeItem* node)
{
    if (node && !node->data->folder && GetRootOfItem(node) == userRoot && haveSiteBase && !savePending) {
        auto place = recordPlaces.find(node->data);
        auto base = baseIndex.find(node->data);
        if (place != recordPlaces.end() && base != baseIndex.end()) {
            FILE_NODE clear;
            FillListNode(node, int(place->second.nodeNo), 0, clear);
            // Only into the file as this tree last saw it: after another
            // program's write the whole file is joined instead.
            std::vector<uint8_t> written;
            const SitePatch done = PatchRecordAt(size_t(place->second.index), place->second.nodeNo, clear,
                                                 &siteBaseBytes, &written);
            if (done == SitePatch::kPatched) {
                // The base has to follow each patch. With the old bytes left in siteBaseBytes, the
                // next patch would find a file that differs from them and turn to the whole write,
                // although only this tree had changed it.
                siteBaseBytes.swap(written);
                if (base->second >= 0 && base->second < int(siteBase.size()))
                    siteBase[base->second].record = NormalizedRecord(clear);
                siteStamp = SiteStorage().Stamp(SitePath());
            }
            ::SecureZeroMemory(&clear, sizeof clear);
            if (done == SitePatch::kPatched)
                return true;
        }
    }
    return ConsistLlistAndUpdateFile();
}

// ---- Virtual operations ----

CItemInfo* CMySuperGrid::CopyData(CItemInfo* item)
{
    // A null item gives null. Otherwise the result is a new object that the caller has to pass on
    // or delete.
    if (!item)
        return nullptr;
    auto* copy = new CItemInfo;
    copy->CopyObjects(item);
    return copy;
}

int CMySuperGrid::GetIcon(CTreeItem* node)
{
    if (!node)
        return 0;
    // An image set on the item wins; -1 means it has none of its own. Then a folder with children
    // shows whether it is open, and the remaining nodes are told apart by lying below the user
    // root or not.
    if (node->data->image != -1)
        return node->data->image;
    if (node->data->folder && HasChildren(node))
        return node->collapsed ? kImageFolderClosed : kImageFolderOpen;
    return GetRootOfItem(node) == userRoot ? kImageInList : kImageOutsideList;
}

COLORREF CMySuperGrid::GetCellRGB()
{
    return RGB(20, 30, 112);
}

void CMySuperGrid::OnUpdateListViewItem(CTreeItem* node, LVITEMA* item)
{
    CSuperGridCtrl::OnUpdateListViewItem(node, item);
}

void CMySuperGrid::OnControlLButtonDown(UINT flags, CPoint point, LVHITTESTINFO& hit)
{
    (void)flags;
    (void)point;
    CTreeItem* node = GetTreeItemOfRow(hit.iItem);
    CItemInfo::CONTROLTYPE kind = CItemInfo::none;
    // Column 0 is the tree text, so list column n is sub-item n - 1: a click in column 3 asks for
    // sub-item 2. Only cells of the combobox type open a list.
    if (!node || hit.iSubItem < 1 || !node->data->GetControlType(hit.iSubItem - 1, kind) ||
        kind != CItemInfo::combobox)
        return;
    CStringList* choices = nullptr;
    if (node->data->GetListData(hit.iSubItem - 1, choices))
        ShowList(hit.iItem, hit.iSubItem, choices);
}

// Until dragStarted is set the result is null, so no drag image is built.
CImageList* CMySuperGrid::CreateDragImageEx(int row)
{
    return dragStarted ? CSuperGridCtrl::CreateDragImageEx(row) : nullptr;
}

bool CMySuperGrid::OnItemExpanding(CTreeItem*, int)
{
    return true;
}

bool CMySuperGrid::OnItemExpanded(CTreeItem* node, int)
{
    // Roots do not record their open state; nodes below them keep it in the item and in its
    // expanded mark.
    if (!IsRoot(node)) {
        node->data->expanded = 1;
        SetExpandedMark(node->data, true);
    }
    return true;
}

bool CMySuperGrid::OnCollapsing(CTreeItem*)
{
    return true;
}

bool CMySuperGrid::OnItemCollapsed(CTreeItem* node)
{
    if (!IsRoot(node)) {
        node->data->expanded = 0;
        ClearExpandedMarks(node);
    }
    return true;
}

// OnDelete removes a node only when this returns true, which it does for each node here.
bool CMySuperGrid::OnDeleteItem(CTreeItem*, int)
{
    return true;
}

// The keyboard's way to the list that OnControlLButtonDown opens by mouse, for the focused column
// of the selected row. False means that the cell has no list to open.
bool CMySuperGrid::OnVkReturn()
{
    const int row = GetSelectedRow();
    CTreeItem* node = GetTreeItemOfRow(row);
    CItemInfo::CONTROLTYPE kind = CItemInfo::none;
    CStringList* choices = nullptr;
    if (!node || focusColumn < 1 || !node->data->GetControlType(focusColumn - 1, kind) ||
        kind != CItemInfo::combobox || !node->data->GetListData(focusColumn - 1, choices))
        return false;
    ShowList(row, focusColumn, choices);
    return true;
}

bool CMySuperGrid::OnItemLButtonDown(LVHITTESTINFO&)
{
    return true;
}

// Returns true only when the ports were changed. The answer is compared with port3 alone: with
// 8000, 8001 and 8002 stored, an answer of 8002 leaves all three, while 9000 sets all three to
// 9000.
bool CMySuperGrid::ApplyAnswerPort(CItemInfo* data, uint32_t port)
{
    // An answer without a port (a 0x1101 answer) tells nothing about the
    // recorder's ports: the three the operator has stay as they are.
    if (port == 0 || port == data->port3)
        return false;
    data->port1 = data->port2 = data->port3 = port;
    return true;
}

// ---- The cell drop-down list ----

CComboBox* CMySuperGrid::ShowList(int row, int column, CStringList* choices)
{
    if (!EnsureVisible(row, TRUE))
        return nullptr;
    CRect cell;
    if (!GetSubItemRect(row, column, LVIR_BOUNDS, cell))
        return nullptr;
    CRect client;
    GetClientRect(&client);
    if (cell.left < 0 || cell.left > client.right) {
        // The list cannot scroll past its last column: where the cell
        // ends up is read back rather than assumed to be the left edge.
        Scroll(CSize(cell.left, 0));
        if (!GetSubItemRect(row, column, LVIR_BOUNDS, cell))
            return nullptr;
    }
    // The width comes from the column and is cut at the client edge, so that the list does not
    // reach out of the visible part of the grid.
    cell.right = cell.left + GetColumnWidth(column);
    if (cell.right > client.right)
        cell.right = client.right;
    // The height given to a drop-down combo box includes its opened list. A cell from 40 to 57 is
    // 17 high, so the bottom moves by 170 to 227, which leaves ten rows' height for the choices.
    cell.bottom += 10 * cell.Height();
    auto* combo = new CListCellCombo(row, column, choices);
    if (!combo->Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | CBS_DROPDOWNLIST | CBS_DISABLENOSCROLL,
                       cell, this, kComboId))
        return nullptr;
    combo->ModifyStyleEx(0, WS_EX_CLIENTEDGE);
    combo->SendMessage(CB_SETHORIZONTALEXTENT, WPARAM(CalcHorzExtent(combo, choices)));
    combo->ShowDropDown(TRUE);
    // Searches from the start and selects the first choice that begins with the cell's text,
    // ignoring case. When none does, the selection stays as it was.
    combo->SelectString(-1, GetItemText(row, column));
    return combo;
}

int CMySuperGrid::CalcHorzExtent(CWnd* wnd, CStringList* choices)
{
    if (!wnd || !wnd->m_hWnd || !choices)
        return 0;
    CClientDC dc(wnd);
    CFont* font = wnd->GetFont();
    // A fresh device context has the system font, so the control's own font must be selected for
    // the widths to fit. A null font means that the control uses the system font too. The old font
    // goes back before the context is released.
    CFont* old = font ? dc.SelectObject(font) : nullptr;
    int widest = 0;
    for (POSITION pos = choices->GetHeadPosition(); pos;) {
        CSize size = dc.GetTextExtent(choices->GetNext(pos));
        if (size.cx > widest)
            widest = size.cx;
    }
    if (old)
        dc.SelectObject(old);
    // Six pixels are added to the widest text: 120 gives 126, and an empty list gives 6.
    return widest + 6;
}

// ---- Context menu and commands ----

HMENU CMySuperGrid::MakeContextMenu(CTreeItem* node, HMENU* loaded)
{
    *loaded = nullptr;
    // The result is the sub-menu to show, and *loaded is the menu that contains it. The caller
    // destroys *loaded, which takes the sub-menu along, and must do so even when the result is
    // null.
    if (!node)
        return nullptr;
    CTreeItem* root = GetRootOfItem(node);
    auto gray = [](HMENU menu, std::initializer_list<UINT> ids) {
        for (UINT id : ids)
            ::EnableMenuItem(menu, id, MF_BYCOMMAND | MF_GRAYED);
    };
    // Tested before the root, so a channel gets the same menu whichever root it lies below.
    if (node->data->channelNo != 0) {
        *loaded = OrbiskLoadMenu(IDR_TREE_MENU);
        return *loaded ? ::GetSubMenu(*loaded, 2) : nullptr;
    }
    if (root && root == regServerRoot) {
        const CItemInfo* d = node->data;
        *loaded = OrbiskLoadMenu(IDR_DOX_MENU);
        HMENU menu = *loaded ? ::GetSubMenu(*loaded, 0) : nullptr;
        if (!menu)
            return nullptr;
        // Each level leaves only its own commands: the root can add a server, a server can be
        // deleted or given a group, and a group can be deleted. Without editAllowed these are
        // grayed too.
        if (node == regServerRoot) {
            gray(menu, {ID_POPUP_DELETE_DOX, ID_POPUP_INSERT_DOX_GROUP, ID_POPUP_DELETE_DOX_GROUP});
            if (!editAllowed)
                gray(menu, {ID_POPUP_INSERT_DOX});
        } else if (d->regServer && !d->regGroup && !d->dialOut) {
            gray(menu, {ID_POPUP_INSERT_DOX, ID_POPUP_DELETE_DOX_GROUP});
            if (!editAllowed)
                gray(menu, {ID_POPUP_DELETE_DOX, ID_POPUP_INSERT_DOX_GROUP});
        } else if (d->regGroup && !d->dialOut) {
            gray(menu, {ID_POPUP_INSERT_DOX, ID_POPUP_DELETE_DOX, ID_POPUP_INSERT_DOX_GROUP});
            if (!editAllowed)
                gray(menu, {ID_POPUP_DELETE_DOX_GROUP});
        } else {
            ::DestroyMenu(*loaded);
            *loaded = nullptr;
            // Other nodes below this root have no menu. It is destroyed here, and *loaded is null
            // again so that the caller does not destroy it a second time.
            return nullptr;
        }
        return menu;
    }
    if (!root || root != userRoot)
        return nullptr;
    *loaded = OrbiskLoadMenu(IDR_TREE_MENU);
    HMENU menu = *loaded ? ::GetSubMenu(*loaded, treeKind == 2 ? 1 : 0) : nullptr;
    if (!menu)
        return nullptr;
    if (treeKind == 2) {
        CString edit = OrbiskString(IDS_EDIT_RECORDER);
        ::ModifyMenuA(menu, ID_POPUP_RENAME_IVREL, MF_BYCOMMAND | MF_STRING, ID_POPUP_RENAME_IVREL, edit);
    }
    // A root allows a new folder or recorder, a folder can also be deleted, and a recorder can be
    // deleted, edited or logged in to. Without editAllowed all the changes are grayed, which
    // leaves the login.
    if (node == userRoot) {
        gray(menu, {ID_POPUP_DELETE, ID_POPUP_DELETE_IVREL, ID_POPUP_RENAME_IVREL, ID_POPUP_LOGIN});
        if (!editAllowed)
            gray(menu, {ID_POPUP_INSERT, ID_POPUP_INSERT_IVREL});
    } else if (node->data->folder) {
        gray(menu, {ID_POPUP_DELETE_IVREL, ID_POPUP_RENAME_IVREL, ID_POPUP_LOGIN});
        if (!editAllowed)
            gray(menu, {ID_POPUP_DELETE, ID_POPUP_INSERT, ID_POPUP_INSERT_IVREL});
    } else {
        gray(menu, {ID_POPUP_INSERT, ID_POPUP_DELETE, ID_POPUP_INSERT_IVREL});
        if (node->data->dialOut)
            ::EnableMenuItem(menu, ID_POPUP_DIALUP, MF_BYCOMMAND | MF_ENABLED);
        if (CheckOnChannel(node))
            gray(menu, {ID_POPUP_LOGIN});
        if (!editAllowed)
            gray(menu, {ID_POPUP_DELETE_IVREL, ID_POPUP_RENAME_IVREL});
    }
    return menu;
}

void CMySuperGrid::OnContextMenu(CWnd* pWnd, CPoint point)
{
    (void)pWnd;
    if (!menuEnabled)
        return;
    const int row = GetSelectedRow();
    CTreeItem* node = GetTreeItemOfRow(row);
    if (!node || (lanRoot && GetRootOfItem(node) == lanRoot))
        return;
    currentNode = anchorNode = node;
    HMENU loaded = nullptr;
    HMENU menu = MakeContextMenu(node, &loaded);
    if (menu) {
        // A position of -1, -1 means that the menu was asked for by keyboard. It then opens at the
        // selected row's label, converted because TrackPopupMenu takes screen coordinates.
        if (point.x == -1 && point.y == -1) {
            CRect rect;
            GetItemRect(row, &rect, LVIR_LABEL);
            point = rect.TopLeft();
            ClientToScreen(&point);
        }
        ::TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_RIGHTBUTTON, point.x, point.y, 0, m_hWnd, nullptr);
    }
    if (loaded)
        ::DestroyMenu(loaded);
}

void CMySuperGrid::OnPopupInsert()
{
    CString name;
    if (!prompts || !prompts->AskFolderName(OrbiskString(IDS_NEW_FOLDER), name))
        return;
    HowToInsertFolder(GetSelectedRow(), name);
}

void CMySuperGrid::OnPopupDelete()
{
    // Up for the length of OnDelete and down again whatever the operator answered. The server and
    // group commands below call OnDelete without it.
    notifyDelete = 1;
    OnDelete(true);
    notifyDelete = 0;
}

void CMySuperGrid::OnPopupDeleteIvrel()
{
    notifyDelete = 1;
    OnDelete(false);
    notifyDelete = 0;
}

void CMySuperGrid::OnPopupInsertIvrel()
{
    // Insert and edit go to the parent window, while dial-up and login go to owner. SendMessage
    // returns only when the receiver has finished.
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_INSERT_DVR, 0, 0);
}

void CMySuperGrid::OnPopupRenameIvrel()
{
    CTreeItem* node = SelectedNode();
    CWnd* parent = GetParent();
    if (!node || !parent)
        return;
    // The receiver owns and deletes the copy.
    parent->SendMessage(WM_EDIT_ITEM, 0, reinterpret_cast<LPARAM>(CopyData(node->data)));
}

void CMySuperGrid::OnDialUp()
{
    if (owner)
        owner->SendMessage(WM_DIALUP, 0, 0);
}

void CMySuperGrid::OnPopupLogin()
{
    if (owner)
        owner->SendMessage(WM_ITEM_LOGIN, 0, 0);
}

void CMySuperGrid::OnPopupInsertDox()
{
    CString server;
    // Read before the modal prompt, so the server is added at the row for which the command was
    // given.
    const int row = GetSelectedRow();
    if (!prompts || !prompts->AskServer(server) || row < 0)
        return;
    HowToInsertDoxFolder(row, server);
}

void CMySuperGrid::OnPopupDeleteDox()
{
    OnDelete(true);
}

void CMySuperGrid::OnPopupInsertDoxGroupId()
{
    CString groupId;
    const int row = GetSelectedRow();
    CTreeItem* server = GetTreeItemOfRow(row);
    if (!prompts || !server || !prompts->AskGroupId(groupId))
        return;
    serverResultsQuiet = 0;
    findPending = 0;
    const CString serverText = FieldText(server->data->phone, sizeof server->data->phone);
    // The group's folder is inserted before the list is requested, so that it already stands in
    // the tree when results arrive. Without a siteOwner the folder is added and nothing is
    // requested.
    HowToInsertDoxIdFolder(row, serverText, groupId);
    if (siteOwner)
        siteOwner->ReqListMsg(serverText, groupId);
}

void CMySuperGrid::OnPopupDeleteDoxGroupId()
{
    OnDelete(true);
}

void CMySuperGrid::HowToInsertFolder(int row, const CString& name)
{
    CTreeItem* parent = GetTreeItemOfRow(row);
    if (!parent)
        return;
    SetRedraw(FALSE);
    auto* item = new CItemInfo;
    item->SetItemText(name);
    item->folder = 1;
    item->image = kImageFolderClosed;
    item->expanded = 0;
    item->dialOut = 0;
    CTreeItem* node = InsertItem(parent, item, !parent->collapsed);
    // A refused insert, such as a name clash, leaves the item here to be deleted. Painting must be
    // switched on again on this way out too, or the grid would stay frozen.
    if (!node) {
        delete item;
        SetRedraw(TRUE);
        return;
    }
    if (!IsRoot(parent)) {
        parent->data->expanded = 1;
        SetExpandedMark(parent->data, true);
    }
    SetRedraw(TRUE);
    Invalidate();
    UpdateWindow();
    ConsistLlistAndUpdateFile();
}

void CMySuperGrid::OnDelete(bool folderQuestion)
{
    CString question;
    UINT questionId = 0;
    if (folderQuestion) {
        questionId = IDS_ASK_DELETE_FOLDER;
        question = OrbiskString(questionId);
    } else if (treeKind == 2) {
        questionId = IDS_ASK_DELETE_RECORDER;
        question = OrbiskString(questionId);
    }
    if (TreeMessageBox(questionId, question, MB_YESNO | MB_ICONERROR) != IDYES)
        return;
    int row = GetSelectedRow();
    if (row < 0)
        return;
    CTreeItem* node = GetTreeItemOfRow(row);
    // A channel cannot be deleted alone, so the row climbs to its recorder: with the recorder at
    // row 4 and channel 3 selected at row 7, rows 6 and 5 are passed and row 4 is deleted.
    while (node && node->data->channelNo != 0 && row != 0)
        node = GetTreeItemOfRow(--row);
    if (!node)
        return;
    if (!node->parent) {
        TreeMessageBox(IDS_DELETE_FOLDER_OR_RECORDER_ONLY, OrbiskString(IDS_DELETE_FOLDER_OR_RECORDER_ONLY), MB_OK);
        return;
    }
    CTreeItem* parent = node->parent;
    // Checked before DeleteNode, while the node still counts: a size of 1 means that the parent is
    // about to lose its last child, and with it its expanded mark.
    if (!IsRoot(parent) && parent->children.size() == 1)
        SetExpandedMark(parent->data, false);
    if (OnDeleteItem(node, row)) {
        DeleteNode(node, row, true);
        // Sent, not posted, so the file is written before this method goes on.
        SendMessage(WM_UPDATE_TREE_FILE);
    }
    SetRedraw(TRUE);
    Invalidate();
    UpdateWindow();
}

// ---- The last recorder ----

void CMySuperGrid::OpenLastCam(int slot)
{
    CAM_SERIAL_MAC_INFO* last = GetLastCam(slot);
    if (last && userRoot) {
        char text[18];
        FormatMac(last->mac, text);
        lastCamMac = text;
        // The user root is opened first because the search selects the recorder by its row, and
        // nodes in a closed branch have none. When nothing is found the root is closed again and
        // row 0 selected.
        ExpandItem(userRoot, GetRowOfItem(userRoot));
        if (!OpenFolderOfCam(userRoot)) {
            if (OnCollapsing(userRoot)) {
                CollapseItem(userRoot);
                OnItemCollapsed(userRoot);
            }
            lastCamItem = nullptr;
            currentNode = anchorNode = GetTreeItemOfRow(0);
            SelectRow(0);
        }
    }
    RenumberRows();
    SetRedraw(TRUE);
    Invalidate();
    UpdateWindow();
}

bool CMySuperGrid::OpenFolderOfCam(CTreeItem* node)
{
    if (!node)
        return false;
    // Searches depth first, opening each folder before it looks inside. With folders A and B and
    // the recorder in B, A is opened, searched and closed again, then B is opened and stays open.
    // True ends the search at each level, so the whole path remains visible.
    for (CTreeItem* child : node->children) {
        CItemInfo* d = child->data;
        if (!d->folder && d->channelNo == 0) {
            char text[18];
            FormatMac(d->mac, text);
            if (lastCamMac == text) {
                SelectRow(GetRowOfItem(child));
                EnsureVisible(GetRowOfItem(child), FALSE);
                if (loginSlot == 1)
                    d->image = kImageUnconfirmed;
                // The recorder counts as not answered until a new answer comes, whatever was noted
                // before.
                d->answered = 0;
                currentNode = anchorNode = child;
                lastCamItem = d;
                firstClick = 0;
                return true;
            }
        } else if (d->folder && HasChildren(child)) {
            d->image = kImageFolderOpen;
            ExpandItem(child, GetRowOfItem(child));
            if (OpenFolderOfCam(child))
                return true;
            d->image = kImageFolderClosed;
            if (OnCollapsing(child)) {
                CollapseItem(child);
                OnItemCollapsed(child);
            }
        }
    }
    return false;
}

CMySuperGrid::CTreeItem* CMySuperGrid::SearchTreeItem(const CString& text)
{
    // The match is exact and case-sensitive. Roots are searched in their order, so of several
    // nodes with the same text only the first is found.
    if (GetItemCount() == 0)
        return nullptr;
    for (CTreeItem* root : roots) {
        std::vector<CTreeItem*> nodes;
        CollectSubtree(root, nodes);
        for (CTreeItem* node : nodes) {
            if (node->data->itemText == text)
                return node;
        }
    }
    return nullptr;
}

// ---- Members that nothing in the suite calls ----

CMySuperGrid::CTreeItem* CMySuperGrid::Search(const CString& text, const CStringList* columnTexts)
{
    for (CTreeItem* root : roots) {
        std::vector<CTreeItem*> nodes;
        CollectSubtree(root, nodes);
        for (CTreeItem* node : nodes) {
            if (node->data->itemText != text)
                continue;
            // The item's text must match exactly, while each wanted column text only has to occur
            // in some cell, ignoring case. One cell may satisfy several wanted texts, and a null
            // or empty list leaves the decision to the item's text.
            bool all = true;
            for (POSITION pos = columnTexts ? columnTexts->GetHeadPosition() : nullptr; pos && all;) {
                CString wanted = columnTexts->GetNext(pos);
                wanted.MakeLower();
                bool found = false;
                for (int i = 0; i < node->data->GetItemCount() && !found; ++i) {
                    CString cell = node->data->GetSubItem(i);
                    cell.MakeLower();
                    found = cell.Find(wanted) >= 0;
                }
                all = found;
            }
            if (all)
                return node;
        }
    }
    return nullptr;
}

// Tests start itself, then each child's branch in order, so a match deep in the first child comes
// before one in the second child.
CMySuperGrid::CTreeItem* CMySuperGrid::SearchEx(CTreeItem* start, const CString& text)
{
    if (!start)
        return nullptr;
    if (start->data->itemText == text)
        return start;
    for (CTreeItem* child : start->children) {
        if (CTreeItem* found = SearchEx(child, text))
            return found;
    }
    return nullptr;
}

void CMySuperGrid::SortData()
{
    CTreeItem* node = SelectedNode();
    if (!node)
        return;
    int answer = TreeMessageBox(0, "Sort roots and all children(Yes)\nor just sort the rootitems(No)",
                                MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer == IDCANCEL)
        return;
    // Yes sorts the whole sub-tree, No only the direct children of the selected node.
    SortChildren(node, answer == IDYES);
    // Closing and opening the node again builds its rows in the new order. A collapsed node shows
    // no child rows, so it needs none of this.
    if (!node->collapsed && OnCollapsing(node)) {
        CollapseItem(node);
        ExpandItem(node, GetRowOfItem(node));
    }
    Invalidate();
}

void CMySuperGrid::_DeleteAll()
{
    DeleteAllItems();
    for (CTreeItem* root : roots) {
        // The index and the tables keyed by item pointers must let go before the items are
        // deleted.
        ForgetSubtree(root);
        delete root->data;
        delete root;
    }
    roots.clear();
    // The named roots are gone, so these pointers must not outlive them. The sample root made
    // below is assigned to none of them.
    userRoot = lanRoot = regServerRoot = nullptr;
    auto* data = new CItemInfo;
    data->SetItemText("New data");
    CTreeItem* root = InsertRootItem(data);
    CHeaderCtrl* header = GetHeaderCtrl();
    const int columns = header ? header->GetItemCount() : 1;
    for (int i = 0; i < 3; ++i) {
        auto* item = new CItemInfo;
        CString text;
        text.Format("Item %d", i);
        item->SetItemText(text);
        // Starts at 1 because column 0 shows the item's own text: with three columns each item
        // gets two cells, and without a header none.
        for (int c = 1; c < columns; ++c) {
            CString cell;
            cell.Format("subItem %d of %s", c, text.GetString());
            item->AddSubItemText(cell);
        }
        if (!InsertItem(root, item, true))
            delete item;
    }
}

void CMySuperGrid::DynamicUpdateSomeItems(int row)
{
    CTreeItem* node = GetTreeItemOfRow(row);
    if (!node)
        return;
    static const char* const kTexts[] = {"Dynamic", "updates", "are", "not always", "fun"};
    node->data->SetItemText(kTexts[0]);
    // Text i belongs in list column i, which is sub-item i - 1; the five texts fill the tree
    // column and sub-items 0 to 3.
    for (int i = 1; i < 5; ++i)
        node->data->SetSubItemText(i - 1, kTexts[i]);
    node->data->SetSubItemImage(0, 1);
    // The list's texts are refreshed from the item before the row is redrawn, so that the redraw
    // shows the new ones.
    RefreshRowTexts(node);
    RedrawRow(row);
}

void CMySuperGrid::SetNewImage(int row)
{
    CTreeItem* node = GetTreeItemOfRow(row);
    if (!node)
        return;
    node->data->SetSubItemImage(0, 2);
    RedrawRow(row);
}

bool CMySuperGrid::SelectIpChange(RES_DISCOVER_IVREL*)
{
    // Nothing in the library marks an address change as pending.
    return false;
}
