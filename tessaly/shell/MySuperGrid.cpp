// The configuration program's device list: its form of the site tree, its
// roots and file, the discovery merge with this program's waits, the
// session node, the records it sends the pane and the site-change notices.
// The context menu's commands are in MySuperGridCommands.cpp.
#include "framework/Framework.h"

#include "tessaly/shell/MySuperGrid.h"

#include "orbisk/SiteFile.h"
#include "orbisk/SiteStorage.h"
#include "protocol/DeviceUtil.h"
#include "resources/tessaly/TessalyRes.h"
#include "tessaly/shell/CfgSession.h"
#include "tessaly/shell/ConfigView.h"
#include "tessaly/shell/FindWindowByTitle.h"
#include "tessaly/shell/SiteFilePaths.h"

#include <cstdio>
#include <cstring>

int g_LastFamily = 0;

namespace shell {

// The second argument is the global class of the same name, the site tree this one derives from;
// messages not listed here go on to its map. Four delete commands share OnPopupDelete.
BEGIN_MESSAGE_MAP(CMySuperGrid, ::CMySuperGrid)
    ON_WM_CREATE()
    ON_MESSAGE(WM_DEVICE_LIST_FILE, OnUpdateDeviceFile)
    ON_COMMAND(IDM_ADD_FOLDER, OnPopupInsert)
    ON_COMMAND(IDM_DELETE_FOLDER, OnPopupDelete)
    ON_COMMAND(IDM_DELETE_DVR, OnPopupDelete)
    ON_COMMAND(IDM_ADD_DVR, OnPopupInsertIvrel)
    ON_COMMAND(IDM_EDIT_DVR, OnPopupRenameIvrel)
    ON_COMMAND(IDM_ADD_NLX, OnPopupInsertDox)
    ON_COMMAND(IDM_DELETE_NLX, OnPopupDelete)
    ON_COMMAND(IDM_ADD_GROUP, OnPopupInsertDoxGroupId)
    ON_COMMAND(IDM_DELETE_GROUP, OnPopupDelete)
    ON_COMMAND(IDM_CHANGE_ADDRESS, OnPopupChangeAddress)
    ON_COMMAND(IDM_DIAL_OUT, OnDialUp)
    ON_COMMAND(IDM_HANG_UP, OnHangUp)
END_MESSAGE_MAP()

namespace {

constexpr COLORREF kRowColour = RGB(205, 216, 244);
// Black pixels of the node bitmap become the transparent part of each image.
constexpr COLORREF kNodeMask = RGB(0, 0, 0);
// A label keeps this much room to column 0's right edge.
constexpr int kLabelSlack = 10;
constexpr int kLabelOffset = 2;
// The longest a receiver of a site-change notice may take.
constexpr UINT kSiteChangeTimeoutMs = 2000;

// The last recorder's MAC is kept as text in lastCamMac, so binary MACs pass through here before
// they are compared with it.
CString MacText(const uint8_t mac[6])
{
    char text[18];
    FormatMac(mac, text);
    return CString(text);
}

template <size_t N>
void CopyText(char (&to)[N], const char* from)
{
    // N is deduced from the array, so a call cannot state a wrong field size. A null source is
    // stored as an empty string.
    SetField(to, N, from ? from : "");
}

bool IsFolder(const CTreeItem* node)
{
    return node && node->data->folder != 0;
}

// A node's site-file record: serials, else MACs, else the address text
// with port 3.
SiteRecordKey KeyOf(const CItemInfo* item)
{
    SiteRecordKey key;
    key.serial = item->serial;
    key.mac = item->mac;
    key.address = item->address;
    key.port3 = item->port3;
    // Recorders that share one address text are told apart by port 3. WriteNodePorts has to switch
    // this off, since there the item already holds the new port.
    key.addressNeedsPort3 = true;
    return key;
}

}  // namespace

// awaitedAddress has no meaning until addressWait is set. resetFirstColumn starts at 1, so the
// first FitFirstColumn looks for a base width; a base width of 0 means none has been given yet.
CMySuperGrid::CMySuperGrid()
    : lanRootWanted(true), serverRootWanted(true), refreshWindow(false), addressWait(false), awaitedAddress(0),
      firstColumnBaseWidth(0), firstColumnWidth(0), resetFirstColumn(1)
{
    menuEnabled = 1;
}

CMySuperGrid::~CMySuperGrid() = default;

IDeviceListPane* CMySuperGrid::Pane() const
{
    // The cast gives null both when there is no owner and when the owner does not implement the
    // pane interface, so each caller tests the result before using it.
    return dynamic_cast<IDeviceListPane*>(owner);
}

int CMySuperGrid::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    // The tree grid's own creation; the site explorer's images are not
    // this program's.
    if (CSuperGridCtrl::OnCreate(lpCreateStruct) == -1)
        return -1;
    // The bitmap may be in a resource library instead of the executable, so the module that holds
    // it is looked up first.
    HINSTANCE module = AfxFindResourceHandle(MAKEINTRESOURCEA(IDB_DEVICE_NODES), reinterpret_cast<LPCSTR>(RT_BITMAP));
    HIMAGELIST nodes = module ? ::ImageList_LoadImageA(module, MAKEINTRESOURCEA(IDB_DEVICE_NODES), 16, 1, kNodeMask,
                                                        IMAGE_BITMAP, LR_CREATEDIBSECTION)
                              : nullptr;
    // Once attached, the image list belongs to the images member. Returning -1 from OnCreate makes
    // Windows destroy the window, so the grid does not come up without its node images.
    if (!nodes || !images.Attach(nodes))
        return -1;
    // The icon size read back after this is the unit in which FitFirstColumn measures a node's
    // indent.
    SetImageList(&images, LVSIL_SMALL);
    ::ImageList_GetIconSize(images.m_hImageList, &imageWidth, &imageHeight);
    // The list has one column: no cell ever shows an image.
    if (!cellImages.Create(16, 16, ILC_COLOR24 | ILC_MASK, 1, 1))
        return -1;
    lastCamItem = nullptr;
    // The mark is set from the start, but ResDiscoverProc acts on it only once OpenFolderOfCam has
    // stored an item in lastCamItem.
    lastCamPending = 1;
    findPending = 0;
    return 0;
}

// ---- Creation and the file ----

void CMySuperGrid::ResetFileIfNoFileIs(int familyIndex)
{
    // For any other family nothing is touched: tree kind, path and file stay as they are.
    if (familyIndex != kRecorderFamily)
        return;
    // The kind and the path are put in place before the site-file call, which is handed only the
    // family index.
    treeKind = familyIndex;
    SetSiteTreeKind(familyIndex);
    SetSiteFilePath(familyIndex, g_SiteFilePaths[familyIndex]);
    CSiteFile::ResetFileIfNoFileIs(familyIndex);
}

void CMySuperGrid::InitializeGrid()
{
    InsertColumn(0, " ", LVCFMT_LEFT, kColumnWidth);
    // Each root's record copies treeKind at this moment, so the kind has to be set before the grid
    // is initialised; a later change does not reach these roots by itself.
    auto makeRoot = [this](UINT textId, int image) {
        auto* data = new CItemInfo;
        CString text;
        text.LoadString(textId);
        data->SetItemText(text);
        data->image = image;
        data->folder = 1;
        data->nodeNo = 0;
        data->treeKind = DWORD(treeKind);
        return InsertRootItem(data);
    };
    userRoot = makeRoot(IDS_DVR_LIST_ROOT, kImageListRoot);
    currentNode = userRoot;
    noLanRoot = lanRootWanted ? 0 : 1;
    if (lanRootWanted)
        lanRoot = makeRoot(IDS_LAN_DVR_ROOT, kImageLanRootCfg);
    if (serverRootWanted)
        regServerRoot = makeRoot(IDS_NLX_ROOT, kImageServerRootCfg);
    // The flag follows whether the server root was really made, so a tree without that root also
    // reports no such list.
    SetDoxListInTree(regServerRoot != nullptr);
    SelectRow(0);
    treeChanged = 1;
    serverResultsQuiet = 1;
    firstInsert = 1;
}

void CMySuperGrid::UpdateColumn(int width)
{
    // The width is applied now and also kept as the base. The flag makes the next FitFirstColumn
    // start again from that base, so a column that had grown for a long label can become narrow
    // again.
    firstColumnBaseWidth = width;
    resetFirstColumn = 1;
    SetColumnWidth(0, width);
    Invalidate();
}

// Searches depth first for the recorder whose MAC text equals lastCamMac. A folder with children
// is expanded before it is searched, so that a recorder found inside is on show and can be
// selected by row. The first hit returns true through all levels and leaves its path open; a
// folder that did not hold it is closed again before the next child is tried.
bool CMySuperGrid::OpenFolderOfCam(CTreeItem* node)
{
    for (CTreeItem* child : node->children) {
        CItemInfo* d = child->data;
        if (d->folder) {
            if (!HasChildren(child))
                continue;
            d->image = kImageFolderOpen;
            ExpandItem(child, GetRowOfItem(child));
            if (OpenFolderOfCam(child))
                return true;
            d->image = kImageFolderClosed;
            if (OnCollapsing(child)) {
                CollapseItem(child);
                OnItemCollapsed(child);
            }
            continue;
        }
        if (MacText(d->mac) != lastCamMac)
            continue;
        const int row = GetRowOfItem(child);
        SelectRow(row);
        EnsureVisible(row, FALSE);
        d->image = kImageRecorder;
        // The recorder counts as unanswered again until discovery hears from it, whatever state it
        // had before.
        d->answered = 0;
        firstClick = 0;
        DVR_SELECT_INFO record = {};
        CopyText(record.name, d->itemText);
        std::memcpy(record.serial, d->serial, sizeof record.serial);
        record.ip = d->ip;
        std::memcpy(record.mac, d->mac, sizeof record.mac);
        CString password;
        // The password comes from the site file, not from the item. When none is stored, both the
        // password and its flag stay zero from the initialisation above.
        if (GetPasswd(d, 0, CFG_FIXED_USER, password)) {
            CopyText(record.savedPassword, password);
            record.savedPasswordFlag = 1;
        }
        record.port2 = d->port2;
        record.port1 = d->port1;
        record.port3 = d->port3;
        record.fromFile = d->fromFile;
        record.dialOut = d->dialOut;
        if (d->dialOut) {
            std::memcpy(record.phone, d->phone, sizeof record.phone);
            std::memcpy(record.dialIn, d->dialInText, sizeof record.dialIn);
            std::memcpy(record.address, d->address, sizeof record.address);
            // A recorder from the file gets its text from the binary MAC. For another one the text
            // field is copied with a bounded length, because a full field may have no terminator.
            CopyText(record.macText, d->fromFile ? MacText(d->mac) : CString(d->macText, int(FieldLength(d->macText, sizeof d->macText))));
        }
        record.listNo = uint32_t(treeKind);
        SendRecord(WM_DEVICE_SELECTED_IN_LIST, record, 0);
        ::SecureZeroMemory(record.savedPassword, sizeof record.savedPassword);
        d->treeKind = DWORD(treeKind);
        currentNode = anchorNode = child;
        // Remembering the item is what arms the automatic login: ResDiscoverProc sends it when
        // this recorder answers and is still the selected one.
        lastCamItem = d;
        return true;
    }
    return false;
}

void CMySuperGrid::CreateTreeCtrl()
{
    ::CMySuperGrid::CreateTreeCtrl();
    // The base has built the tree by now. Recorders under the user root are put back to the plain
    // image, while folders keep the image they were given.
    if (!userRoot)
        return;
    std::vector<CTreeItem*> nodes;
    CollectSubtree(userRoot, nodes);
    for (CTreeItem* node : nodes) {
        if (!IsFolder(node))
            node->data->image = kImageRecorder;
    }
}

LRESULT CMySuperGrid::OnUpdateDeviceFile(WPARAM, LPARAM)
{
    return ConsistLlistAndUpdateFile() ? 1 : 0;
}

bool CMySuperGrid::WriteNodeAddress(CItemInfo* item)
{
    if (!item || treeKind != kRecorderFamily)
        return false;
    // The key is made of serial, MAC, address text and port 3, not of the numeric address. Callers
    // can therefore store the new address in the item first, and the file record is still found.
    const SiteRecordKey key = KeyOf(item);
    const uint32_t ip = item->ip;
    return PatchSiteRecord(treeKind, key, [ip](FILE_NODE& record) { record.item.ip = ip; }) == SitePatch::kPatched;
}

bool CMySuperGrid::WriteNodePorts(CItemInfo* item)
{
    // Only the recorder family is written; for other kinds the ports change in memory alone and
    // the caller gets false.
    if (!item || treeKind != kRecorderFamily)
        return false;
    SiteRecordKey key = KeyOf(item);
    // The ports are what changes: the record still holds the old port 3.
    key.addressNeedsPort3 = false;
    const uint32_t p1 = item->port1, p2 = item->port2, p3 = item->port3;
    return PatchSiteRecord(treeKind, key, [=](FILE_NODE& record) {
               record.item.port1 = p1;
               record.item.port2 = p2;
               record.item.port3 = p3;
           }) == SitePatch::kPatched;
}

// ---- Discovery ----

bool CMySuperGrid::SelectIpChange(RES_DISCOVER_IVREL* answer)
{
    // The wait ends once. The first matching answer clears the flag, so a repeat from the same
    // address returns false and is not reported to the pane a second time.
    if (!addressWait || answer->address != awaitedAddress)
        return false;
    addressWait = false;
    return true;
}

// Merges one discovery answer into the tree and tells the pane what follows from it. The node is
// updated first, because the later steps fill their records from it. Then an address wait may end,
// then the last recorder may be logged in, and finally the pane is refreshed if the answering
// recorder is the current one. One answer can lead to more than one of these messages.
void CMySuperGrid::ResDiscoverProc(RES_DISCOVER_IVREL* answer)
{
    if (!answer)
        return;
    treeChanged = 1;
    CTreeItem* node = SearchMacOfMyTreeCtrl(answer);
    if (!node) {
        // A device that is not in the list ends the list's own wait only.
        SelectIpChange(answer);
        return;
    }
    // A dial-out recorder is left as it is: its answer neither changes the node nor ends an
    // address wait.
    if (node->data->dialOut)
        return;
    // The address the configuration view moved the recorder to is taken;
    // any other address only by the rules of the merge.
    const bool awaited = addressWait && answer->address == awaitedAddress;
    // A refusal returns before anything in the node has changed, and a wait for another address
    // goes on.
    if (!awaited && !AnswerMayMove(node, answer))
        return;
    ModifyNodeOfTreeCtrl(node, answer, true, false);
    // Reaching the awaited address ends the wait on both sides: the flag here and the pane's own
    // wait.
    if (SelectIpChange(answer)) {
        SetBar(node);
        SendAddressReached(node, answer);
        if (IDeviceListPane* pane = Pane())
            pane->EndAddressWait();
    }
    // This branch runs once for each item OpenFolderOfCam remembers. Both marks are cleared before
    // the login is sent, so a second answer from the same recorder cannot start another login.
    if (lastCamPending && lastCamItem && MacText(answer->mac) == lastCamMac) {
        lastCamPending = 0;
        lastCamItem = nullptr;
        firstClick = 0;
        // The selection may have moved since the list was opened. currentNode is brought in line
        // with the selected row, and the login goes out only if that row is the recorder that has
        // just answered.
        if (CTreeItem* selected = GetTreeItemOfRow(GetSelectedRow()))
            currentNode = anchorNode = selected;
        dragStarted = 0;
        if (node == currentNode)
            SendAutoLogin(node, answer);
    }
    // The record joins the answer's identity and address with the node's name and ports. It
    // carries no password, so it needs no clearing afterwards.
    if (node == currentNode) {
        DVR_SELECT_INFO record = {};
        const CItemInfo* d = node->data;
        CopyText(record.name, d->itemText);
        TakeAnswerIdentity(record, answer);
        record.port2 = d->port2;
        record.port1 = d->port1;
        record.port3 = d->port3;
        record.fromFile = d->fromFile;
        std::memcpy(record.address, d->address, sizeof record.address);
        record.dialOut = d->dialOut;
        record.listNo = uint32_t(treeKind);
        SendRecord(WM_DEVICE_SELECTED, record, 0);
    }
}

void CMySuperGrid::ConfirmCamOfRoots()
{
    if (!userRoot)
        return;
    std::vector<CTreeItem*> nodes;
    CollectSubtree(userRoot, nodes);
    for (CTreeItem* node : nodes) {
        // A recorder whose serial differs from the session's goes back to the plain image. One
        // with the same serial keeps the image it has, so this never marks a recorder as
        // connected.
        if (!IsFolder(node) && !FieldsEqual(node->data->serial, g_SessionDevice.serial, sizeof node->data->serial))
            node->data->image = kImageRecorder;
    }
    ConfirmCamNotRoot(lanRoot);
}

void CMySuperGrid::SendIpMsgOfMyIvrel()
{
    IDeviceListPane* pane = Pane();
    if (!userRoot || !pane)
        return;
    std::vector<CTreeItem*> nodes;
    CollectSubtree(userRoot, nodes);
    for (CTreeItem* node : nodes) {
        CItemInfo* d = node->data;
        if (IsFolder(node))
            continue;
        if (!d->dialOut) {
            // A recorder without an address has nothing to be asked at.
            if (d->ip)
                pane->ReqUniQuestMsg(DottedAddress(d->ip));
        } else if (!refreshWindow) {
            // A dial-out recorder is asked at its address text instead of the numeric address, and
            // not at all while refreshWindow is set. The lookup call only leaves its mark; the
            // question itself goes out below.
            ReqServerLookup(d);
            const CString address = FieldText(d->address, sizeof d->address);
            if (!address.IsEmpty())
                pane->ReqUniQuestMsg(address);
        }
    }
}

void CMySuperGrid::ReqServerLookup(CItemInfo*)
{
    // This program asks no registration server: the request is refused at
    // once, and only the mark stays.
    findPending = 1;
}

// ---- The session node ----

CTreeItem* CMySuperGrid::FindSessionNode()
{
    if (!userRoot)
        return nullptr;
    const DVR_SELECT_INFO& s = g_SessionDevice;
    std::vector<CTreeItem*> nodes;
    CollectSubtree(userRoot, nodes);
    for (CTreeItem* node : nodes) {
        if (IsFolder(node))
            continue;
        const CItemInfo* d = node->data;
        // A node that has both serial and MAC is matched by MAC alone. If either is lacking, two
        // recorders without dial-out match by address and port 3, and two dial-out recorders by
        // phone number. A node with a MAC but no serial thus goes by address even if the MACs
        // agree, and a mixed pair does not match here.
        if (FieldEmpty(d->serial) || MacIsZero(d->mac)) {
            if (!d->dialOut && !s.dialOut && d->ip == s.ip && d->port3 == s.port3)
                return node;
            if (d->dialOut && s.dialOut && FieldsEqual(d->phone, s.phone, sizeof d->phone))
                return node;
        } else if (std::memcmp(d->mac, s.mac, 6) == 0) {
            return node;
        }
    }
    return nullptr;
}

void CMySuperGrid::SetSessionAddress(uint32_t address)
{
    if (!currentNode || IsFolder(currentNode))
        return;
    currentNode->data->ip = address;
    NodeChanged(currentNode);
    // Only recorders under the user root are written to the file; one under the LAN root changes
    // in memory only.
    if (GetRootOfItem(currentNode) == userRoot)
        WriteNodeAddress(currentNode->data);
}

bool CMySuperGrid::SetChangedAddress(const uint8_t mac[6], uint32_t newAddress, uint32_t sender)
{
    // A zero MAC is refused at the start, because nodes whose MAC is not known also hold zeros and
    // the first of them would match.
    if (!userRoot || !mac || MacIsZero(mac) || newAddress == 0)
        return false;
    std::vector<CTreeItem*> nodes;
    CollectSubtree(userRoot, nodes);
    for (CTreeItem* node : nodes) {
        CItemInfo* d = node->data;
        if (IsFolder(node) || std::memcmp(d->mac, mac, sizeof d->mac) != 0)
            continue;
        // The recorder may reply before or after it switches, so the sender has to be its old or
        // its new address. With the old one ending in 5 and the new one in 9, a reply from 7
        // changes nothing.
        if (sender != d->ip && sender != newAddress)
            return false;
        d->ip = newAddress;
        NodeChanged(node);
        OwnAddressAnswered(node);
        WriteNodeAddress(d);
        return true;
    }
    return false;
}

bool CMySuperGrid::IsIpInUse(uint32_t address)
{
    for (CTreeItem* root : {userRoot, lanRoot}) {
        if (!root)
            continue;
        std::vector<CTreeItem*> nodes;
        CollectSubtree(root, nodes);
        for (CTreeItem* node : nodes) {
            const CItemInfo* d = node->data;
            // Only a recorder that has answered and shows the connected image counts. One that is
            // merely listed with this address does not make it in use.
            if (!d->folder && d->answered && d->image == kImageConnected && d->ip == address)
                return true;
        }
    }
    return false;
}

void CMySuperGrid::SavePassword(int slot, const char password[16], bool save)
{
    CTreeItem* node = FindSessionNode();
    if (!node)
        return;
    // SetPasswd writes the file only when the item's own kind is the recorder family, so the kind
    // is brought up to date before the call.
    node->data->treeKind = DWORD(treeKind);
    BYTE field[16] = {};
    if (password)
        std::memcpy(field, password, FieldLength(password, sizeof field));
    // The field is always 16 bytes with zeros after the password: "abc" is passed as three letters
    // and thirteen zeros. A password that fills all 16 has no terminator.
    SetPasswd(node->data, slot, CFG_FIXED_USER, field, save);
    ::SecureZeroMemory(field, sizeof field);
}

bool CMySuperGrid::SetLastCam(int slot, const CAM_SERIAL_MAC_INFO* identity)
{
    if (!identity || treeKind != kRecorderFamily)
        return false;
    // The file search takes a pointer it may write through, so it gets a copy; the slot is then
    // stored with the caller's own serial and MAC.
    CAM_SERIAL_MAC_INFO cam = *identity;
    const int number = CSiteFile::ReadTreeFileAndFindNoOfMacAndSerial(&cam);
    // A negative number means the recorder is not in the file, and the stored slot is left alone.
    if (number < 0)
        return false;
    return SetLastCamSlot(slot, number, identity->serial, identity->mac);
}

CTreeItem* CMySuperGrid::SetSelectedName(const char name[32])
{
    CTreeItem* node = FindSessionNode();
    // The whole field is copied without looking for a terminator, so name must hold at least as
    // many bytes as description. With a null name the node is still returned, unchanged.
    if (node && name)
        std::memcpy(node->data->description, name, sizeof node->data->description);
    return node;
}

void CMySuperGrid::SetSelectedPorts(int first, int second, int third)
{
    // The node is looked up before the ports change, because one without serial or MAC is matched
    // by its port 3.
    CTreeItem* node = FindSessionNode();
    if (!node)
        return;
    // The arguments do not follow the member numbers: the first goes to port2 and the second to
    // port1. A call with 10, 20, 30 gives port2 10, port1 20 and port3 30.
    node->data->port2 = DWORD(first);
    node->data->port1 = DWORD(second);
    node->data->port3 = DWORD(third);
    NodeChanged(node);
    WriteNodePorts(node->data);
}

void CMySuperGrid::SetSelectedConnected(bool connected)
{
    CTreeItem* node = FindSessionNode();
    if (!node)
        return;
    // The image is state as well as picture: IsIpInUse looks for kImageConnected, and
    // FillSelection sends model and versions for any image other than kImageRecorder.
    node->data->image = connected ? kImageConnected : kImageRecorder;
    // A session that starts has just reached the recorder at its address.
    if (connected)
        OwnAddressAnswered(node);
    Invalidate();
}

// ---- Records to the pane ----

void CMySuperGrid::SendRecord(UINT message, const DVR_SELECT_INFO& record, LPARAM lParam)
{
    if (!owner || !::IsWindow(owner->m_hWnd))
        return;
    // A heap block, lent for the call and cleared before it goes: it may
    // carry a password.
    auto* lent = new DVR_SELECT_INFO(record);
    // SendMessage returns only after the pane has handled the message, so the block can be freed
    // right after it. The pane has to copy whatever it wants to keep.
    owner->SendMessage(message, reinterpret_cast<WPARAM>(lent), lParam);
    ::SecureZeroMemory(lent, sizeof *lent);
    delete lent;
}

// Builds the full record for a node. The click form reads the saved password from the site file
// through GetPasswd; the other form takes login0 from memory. Either way the record may hold a
// password, so callers clear it after sending.
void CMySuperGrid::FillSelection(CTreeItem* node, DVR_SELECT_INFO& record, bool clickForm)
{
    std::memset(&record, 0, sizeof record);
    const CItemInfo* d = node->data;
    CopyText(record.name, d->itemText);
    // For a recorder that has not answered and shows the plain image, model, versions and
    // description stay zero, so old values are not passed on as current.
    if (d->answered || d->image != kImageRecorder) {
        std::memcpy(record.model, d->model, sizeof record.model);
        std::memcpy(record.hwVersion, d->hwVersion, sizeof record.hwVersion);
        std::memcpy(record.swVersion, d->swVersion, sizeof record.swVersion);
        std::memcpy(record.description, d->description, sizeof record.description);
    }
    std::memcpy(record.serial, d->serial, sizeof record.serial);
    record.ip = d->ip;
    std::memcpy(record.mac, d->mac, sizeof record.mac);
    if (clickForm) {
        CString password;
        if (GetPasswd(node->data, 0, CFG_FIXED_USER, password)) {
            CopyText(record.savedPassword, password);
            record.savedPasswordFlag = 1;
        }
    } else if (!FieldEmpty(d->login0.user)) {
        // The field is copied whole, because a password that uses its full length has no
        // terminator.
        std::memcpy(record.savedPassword, d->login0.password, sizeof record.savedPassword);
        record.savedPasswordFlag = 1;
    }
    record.port2 = d->port2;
    record.port1 = d->port1;
    record.port3 = d->port3;
    record.fromFile = d->fromFile;
    record.dialOut = d->dialOut;
    if (d->dialOut) {
        std::memcpy(record.phone, d->phone, sizeof record.phone);
        std::memcpy(record.dialIn, d->dialInText, sizeof record.dialIn);
        // The MAC text as stored is used only for a click on a dial-out recorder that is not from
        // the file; otherwise it is made from the binary MAC.
        if (clickForm && !d->fromFile)
            std::memcpy(record.macText, d->macText, sizeof record.macText);
        else
            CopyText(record.macText, MacText(d->mac));
    }
    std::memcpy(record.address, d->address, sizeof record.address);
    record.listNo = uint32_t(treeKind);
}

void CMySuperGrid::SendSelection(CItemInfo* item)
{
    if (!item || !userRoot)
        return;
    std::vector<CTreeItem*> nodes;
    CollectSubtree(userRoot, nodes);
    // FillSelection needs the node, so the item is looked up by pointer in the user list. An item
    // under another root is not found, and nothing is sent.
    for (CTreeItem* node : nodes) {
        if (node->data != item)
            continue;
        DVR_SELECT_INFO record;
        FillSelection(node, record, false);
        SendRecord(WM_DEVICE_SELECTED, record, 0);
        ::SecureZeroMemory(&record, sizeof record);
        return;
    }
}

void CMySuperGrid::NotifySelection()
{
    if (currentNode && !IsFolder(currentNode)) {
        SendSelection(currentNode->data);
        return;
    }
    // This message carries the tree node itself, or null when there is no current node. Unlike a
    // record it is not a lent copy, so the receiver must not free it.
    if (owner)
        owner->SendMessage(WM_DEVICE_NONE, reinterpret_cast<WPARAM>(currentNode), 0);
}

void CMySuperGrid::TakeAnswerIdentity(DVR_SELECT_INFO& record, const RES_DISCOVER_IVREL* answer)
{
    // Overwrites only what the answer states; name, ports and login stay those of the node. It has
    // to run after FillSelection, which begins by clearing the record.
    std::memcpy(record.model, answer->model, sizeof record.model);
    std::memcpy(record.hwVersion, answer->hwVersion, sizeof record.hwVersion);
    std::memcpy(record.swVersion, answer->swVersion, sizeof record.swVersion);
    std::memcpy(record.serial, answer->serial, sizeof record.serial);
    record.ip = answer->address;
    std::memcpy(record.mac, answer->mac, sizeof record.mac);
    std::memcpy(record.description, answer->description, sizeof record.description);
}

void CMySuperGrid::SendAddressReached(CTreeItem* node, const RES_DISCOVER_IVREL* answer)
{
    DVR_SELECT_INFO record;
    FillSelection(node, record, false);
    TakeAnswerIdentity(record, answer);
    // A port of 0 in the answer means it named none, so the default settings port is put in.
    record.port3 = answer->settingsPort ? answer->settingsPort : kDefaultSettingsPort;
    SetFocus();
    SendRecord(WM_DEVICE_ADDRESS_REACHED, record, 0);
    ::SecureZeroMemory(&record, sizeof record);
}

void CMySuperGrid::SendAutoLogin(CTreeItem* node, const RES_DISCOVER_IVREL* answer)
{
    DVR_SELECT_INFO record;
    // The click form is used because the login needs the password saved in the file.
    FillSelection(node, record, true);
    TakeAnswerIdentity(record, answer);
    record.fromFile = 1;
    SetFocus();
    // The value 1 marks the automatic login; the other records sent from this class carry 0.
    SendRecord(WM_DEVICE_UPDATED, record, 1);
    ::SecureZeroMemory(&record, sizeof record);
}

// ---- Logins kept in the site file ----

namespace {

tagSiteLogin* LoginTable(CItemInfo* item, int slot)
{
    // Slot 1 is logins1 and anything else falls to logins2, so a caller has to deal with slot 0,
    // the single login0, before it comes here.
    return slot == 1 ? item->logins1 : item->logins2;
}

tagSiteLogin* RecordTable(FILE_NODE& record, int slot)
{
    return slot == 1 ? record.item.logins1 : record.item.logins2;
}

// Applies a login change to a table of ten entries.
void ChangeTable(tagSiteLogin* table, const CString& user, const BYTE* password, bool save, bool keepEntry)
{
    // Used entries stand together at the front, and the first empty user name ends the table.
    // After a search without a hit, i is therefore the first free entry, or the table size when it
    // is full.
    int i = 0;
    for (; i < kLoginTableSize && !FieldEmpty(table[i].user); ++i) {
        if (CString(table[i].user, int(FieldLength(table[i].user, 16))) != user)
            continue;
        if (save) {
            std::memcpy(table[i].password, password, 16);
        } else if (keepEntry) {
            std::memset(table[i].password, 0, 16);
        } else {
            // Removing an entry moves the later ones down, so no gap hides them from a search.
            // With A, B, C in entries 0 to 2, removing B puts C in entry 1 and the empty entry 3
            // in entry 2; the last entry has no successor and is zeroed.
            for (int j = i; j + 1 < kLoginTableSize; ++j)
                table[j] = table[j + 1];
            std::memset(&table[kLoginTableSize - 1], 0, sizeof table[0]);
        }
        return;
    }
    // Forgetting a user who is not in the table changes nothing.
    if (!save)
        return;
    // A new user takes the first free entry, or the first entry when all
    // ten are in use.
    const int at = i < kLoginTableSize ? i : 0;
    // With three users stored i is 3 and the new one goes there; with ten i is 10, so entry 0 is
    // overwritten. Clearing first removes what the old name or password left behind.
    std::memset(&table[at], 0, sizeof table[at]);
    SetField(table[at].user, sizeof table[at].user, user);
    std::memcpy(table[at].password, password, 16);
}

}  // namespace

bool CMySuperGrid::GetPasswd(CItemInfo* item, int slot, const CString& user, CString& out)
{
    // Only an item marked as coming from the file and of the recorder kind is looked up, so
    // callers set treeKind first. On any failure out keeps its earlier value.
    if (!item || slot < 0 || slot > 2 || !item->fromFile || item->treeKind != kRecorderFamily)
        return false;
    FILE_NODE record;
    // A successful read is reported with the same value as a successful patch.
    if (ReadSiteRecord(int(item->treeKind), KeyOf(item), record) != SitePatch::kPatched)
        return false;
    // The file keeps logins masked. From here until it is cleared below, the local record holds
    // them in plain form, so a new exit in between has to clear it too.
    UnmaskRecordLogins(record);
    bool found = false;
    // Slot 0 holds a single login, and the user argument is not looked at for it.
    if (slot == 0) {
        if (!FieldEmpty(record.item.login0.user)) {
            out = CString(record.item.login0.password, int(FieldLength(record.item.login0.password, 16)));
            found = true;
        }
    } else {
        tagSiteLogin* table = RecordTable(record, slot);
        for (int i = 0; i < kLoginTableSize && !FieldEmpty(table[i].user) && !found; ++i) {
            if (CString(table[i].user, int(FieldLength(table[i].user, 16))) == user) {
                out = CString(table[i].password, int(FieldLength(table[i].password, 16)));
                found = true;
            }
        }
    }
    ::SecureZeroMemory(&record, sizeof record);
    return found;
}

void CMySuperGrid::SetPasswd(CItemInfo* item, int slot, const CString& user, const BYTE* password, bool save)
{
    if (!item || !item->fromFile || slot < 0 || slot > 2)
        return;
    BYTE field[16] = {};
    if (password)
        std::memcpy(field, password, 16);
    if (slot == 0) {
        // Slot 0 accepts the fixed user only; another name returns before the item or the file is
        // touched.
        if (user != CFG_FIXED_USER)
            return;
        // Clearing first means that a call without save leaves an empty login, and the patch below
        // writes that emptiness to the file as well.
        std::memset(&item->login0, 0, sizeof item->login0);
        if (save) {
            SetField(item->login0.user, sizeof item->login0.user, user);
            std::memcpy(item->login0.password, field, 16);
        }
    } else {
        // In the recorder family a forgotten login keeps its user name with a zeroed password; for
        // other kinds the whole entry is removed.
        ChangeTable(LoginTable(item, slot), user, field, save, item->treeKind == kRecorderFamily);
    }
    item->passwordSaved[slot] = save ? 1 : 0;
    if (item->treeKind == kRecorderFamily) {
        // The file record gets the same change as the item, so that both agree after a restart of
        // the list. For other kinds only the item changes.
        const tagSiteLogin login0 = item->login0;
        PatchSiteRecord(int(item->treeKind), KeyOf(item), [&](FILE_NODE& record) {
            record.item.passwordSaved[slot] = save ? 1 : 0;
            if (slot == 0) {
                record.item.login0 = login0;
                // Only a login with a user name is masked; an emptied one is stored as plain
                // zeros. The mask takes the MAC from the file record, not from the item.
                if (!FieldEmpty(record.item.login0.user))
                    MaskPassword(record.item.login0.password, record.item.mac);
            } else {
                // ChangeTable writes plain passwords, so the stored logins are unmasked, changed
                // and masked again within one patch. Without the first step the final masking
                // would be applied twice to the untouched entries.
                UnmaskRecordLogins(record);
                ChangeTable(RecordTable(record, slot), user, field, save, true);
                MaskLogins(record.item);
            }
        });
    }
    ::SecureZeroMemory(field, sizeof field);
}

// ---- Site-change notices ----

void CMySuperGrid::FillSiteInfo(CTreeItem* node, tagDVrSiteInfo& info)
{
    std::memset(&info, 0, sizeof info);
    const CItemInfo* d = node->data;
    info.nOrigin = kSiteOriginConfig;
    SetField(info.szName, sizeof info.szName, d->itemText);
    std::memcpy(info.szPhone, d->phone, sizeof info.szPhone);
    std::memcpy(info.szAddress, d->address, sizeof info.szAddress);
    info.nIpAddress = d->ip;
    info.nPort3 = d->port3;
    info.nPort1 = d->port1;
    info.nPort2 = d->port2;
    std::memcpy(info.szSerial, d->serial, sizeof info.szSerial);
    std::memcpy(info.Mac, d->mac, sizeof info.Mac);
    std::memcpy(info.szConfigUser, d->login0.user, 16);
    std::memcpy(info.szConfigPassword, d->login0.password, 16);
    // Only the first entry of each table goes into the info: logins2 fills the live fields and
    // logins1 the playback fields. The saved flags below follow the same pairing, with index 2 for
    // live and 1 for playback.
    std::memcpy(info.szLiveUser, d->logins2[0].user, 16);
    std::memcpy(info.szLivePassword, d->logins2[0].password, 16);
    std::memcpy(info.szPlaybackUser, d->logins1[0].user, 16);
    std::memcpy(info.szPlaybackPassword, d->logins1[0].password, 16);
    info.bConfigPasswordSaved = d->passwordSaved[0];
    info.bPlaybackPasswordSaved = d->passwordSaved[1];
    info.bLivePasswordSaved = d->passwordSaved[2];
    info.bDialOut = d->dialOut ? 1 : 0;
}

void CMySuperGrid::SendSiteChange(const tagDVrSiteInfo* oldInfo, const tagDVrSiteInfo* newInfo)
{
    // The receivers read the logins from the site file this program has
    // just written: no user name and no password leaves it in a notice.
    tagDVrSiteInfo before = *oldInfo, after = *newInfo;
    // The clearing is done on copies, so the caller's two infos keep their logins.
    for (tagDVrSiteInfo* info : {&before, &after}) {
        std::memset(info->szConfigUser, 0, sizeof info->szConfigUser);
        std::memset(info->szConfigPassword, 0, sizeof info->szConfigPassword);
        std::memset(info->szLiveUser, 0, sizeof info->szLiveUser);
        std::memset(info->szLivePassword, 0, sizeof info->szLivePassword);
        std::memset(info->szPlaybackUser, 0, sizeof info->szPlaybackUser);
        std::memset(info->szPlaybackPassword, 0, sizeof info->szPlaybackPassword);
        info->bConfigPasswordSaved = info->bPlaybackPasswordSaved = info->bLivePasswordSaved = 0;
    }
    uint8_t buffer[kSiteChangeSize];
    EncodeSiteChange(before, after, buffer);
    COPYDATASTRUCT data = {};
    data.dwData = COPYDATA_SITE_CHANGE;
    data.cbData = DWORD(sizeof buffer);
    data.lpData = buffer;
    // The receivers are told one after the other, each with its own time limit, so two slow ones
    // can hold the caller for about four seconds. One that is not running is skipped.
    for (const char* title : {"Quillon", "Moravel"}) {
        // Only the suite's own programs of this user's session: a window
        // that merely takes a title hears nothing.
        HWND receiver = FindSuiteWindowByTitle(title);
        if (!receiver)
            continue;
        // A receiver that hangs must not hang this program.
        DWORD_PTR result = 0;
        ::SendMessageTimeoutA(receiver, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data),
                              SMTO_ABORTIFHUNG | SMTO_NORMAL, kSiteChangeTimeoutMs, &result);
    }
    ::SecureZeroMemory(buffer, sizeof buffer);
}

void CMySuperGrid::ApplySiteChange(const tagDVrSiteInfo* oldInfo, const tagDVrSiteInfo* newInfo)
{
    if (!oldInfo || !newInfo)
        return;
    // The old values are put in the form of a discovery answer, so the node is found by the same
    // search as for real answers. The new values would not do, as the address may be what changed.
    RES_DISCOVER_IVREL key = {};
    key.address = oldInfo->nIpAddress;
    key.settingsPort = oldInfo->nPort3;
    std::memcpy(key.serial, oldInfo->szSerial, sizeof key.serial);
    std::memcpy(key.mac, oldInfo->Mac, sizeof key.mac);
    CTreeItem* node = SearchMacOfMyTreeCtrl(&key);
    if (!node)
        return;
    CItemInfo* d = node->data;
    d->itemText = CString(newInfo->szName, int(FieldLength(newInfo->szName, sizeof newInfo->szName)));
    std::memcpy(d->phone, newInfo->szPhone, sizeof d->phone);
    std::memcpy(d->address, newInfo->szAddress, sizeof d->address);
    d->ip = newInfo->nIpAddress;
    d->port3 = newInfo->nPort3;
    d->port1 = newInfo->nPort1;
    d->port2 = newInfo->nPort2;
    // The logins come from the site file the sender wrote before it told:
    // a notice carries none (and one that does is not taken from).
    FILE_NODE record;
    // The read comes after the new address text and port 3 are in the item, because KeyOf builds
    // the key from them and the file already holds the new values. If no record can be read, the
    // item keeps its present logins.
    if (treeKind == kRecorderFamily && ReadSiteRecord(treeKind, KeyOf(d), record) == SitePatch::kPatched) {
        UnmaskRecordLogins(record);
        std::memcpy(d->passwordSaved, record.item.passwordSaved, sizeof d->passwordSaved);
        d->login0 = record.item.login0;
        std::memcpy(d->logins1, record.item.logins1, sizeof d->logins1);
        std::memcpy(d->logins2, record.item.logins2, sizeof d->logins2);
        ::SecureZeroMemory(&record, sizeof record);
    }
    d->dialOut = newInfo->bDialOut != 0 ? 1 : 0;
    NodeChanged(node);
    // The pane is told only when the changed node is the session's recorder; other nodes are just
    // redrawn.
    if (node == FindSessionNode())
        SendSelection(d);
}

// ---- The form ----

bool CMySuperGrid::HasThreeRoots() const
{
    return treeKind == 0 || treeKind == 3 || treeKind == 4;
}

int CMySuperGrid::NameEditLimit() const
{
    return 16;
}

UINT CMySuperGrid::NameEditDelay() const
{
    return 500;
}

CSuperGridCtrl::tagTreeColours CMySuperGrid::TreeColours() const
{
    return {RGB(0, 0, 0), RGB(0, 0, 0), RGB(0, 0, 0), RGB(0, 255, 255)};
}

void CMySuperGrid::RowColours(bool, COLORREF& background, COLORREF& text) const
{
    background = kRowColour;
    text = RGB(0, 0, 0);
}

UINT CMySuperGrid::UpdateFileMessage() const
{
    return WM_DEVICE_LIST_FILE;
}

bool CMySuperGrid::NameClashOnInsert(CTreeItem* parent, CItemInfo* data)
{
    // While the file is loading no name is checked, so duplicates stored in it are taken without a
    // message box for each.
    if (loadingFile || !parent)
        return false;
    for (CTreeItem* child : parent->children) {
        // Only children of the same parent are compared, so the same name may stand in two
        // folders. The comparison is exact: "Gate" and "gate" do not clash.
        if (child->data != data && child->data->itemText == data->itemText) {
            CString text;
            text.LoadString(IDS_NAME_USED);
            TreeMessageBox(IDS_NAME_USED, text, MB_OK | MB_ICONWARNING);
            return true;
        }
    }
    return false;
}

bool CMySuperGrid::NameClashOnRename(CTreeItem* node, const CString& text)
{
    CTreeItem* parent = node ? node->parent : nullptr;
    if (!parent)
        return false;
    for (CTreeItem* child : parent->children) {
        // The node itself is left out, so confirming a name without changing it is not a clash.
        if (child != node && child->data->itemText == text) {
            CString message;
            message.LoadString(IDS_NAME_USED);
            TreeMessageBox(IDS_NAME_USED, message, MB_OK | MB_ICONWARNING);
            return true;
        }
    }
    return false;
}

void CMySuperGrid::NotifyClick(CTreeItem* node, bool)
{
    if (!node || !owner)
        return;
    if (IsFolder(node)) {
        owner->SendMessage(WM_DEVICE_NONE, reinterpret_cast<WPARAM>(node), 0);
        return;
    }
    // The click form reads the password through GetPasswd, which refuses an item of another kind;
    // setting the kind afterwards would lose the saved password from the record.
    node->data->treeKind = DWORD(treeKind);
    DVR_SELECT_INFO record;
    FillSelection(node, record, true);
    SendRecord(WM_DEVICE_SELECTED, record, 0);
    ::SecureZeroMemory(&record, sizeof record);
}

void CMySuperGrid::NotifyBeginDrag(CTreeItem*) {}
void CMySuperGrid::NotifyDropStart() {}
void CMySuperGrid::NotifyRenamed(CTreeItem*) {}

void CMySuperGrid::NotifyMoved(CTreeItem* moved, CTreeItem*, CTreeItem* targetRoot)
{
    CItemInfo* d = moved->data;
    // A recorder that has not answered is sent with just serial, address and MAC, and its other
    // fields stay as they were before the move.
    if (!d->answered && d->image == kImageRecorder) {
        DVR_SELECT_INFO record = {};
        std::memcpy(record.serial, d->serial, sizeof record.serial);
        record.ip = d->ip;
        std::memcpy(record.mac, d->mac, sizeof record.mac);
        SendRecord(WM_DEVICE_REFRESHED, record, 0);
        return;
    }
    if (d->folder) {
        if (owner)
            owner->SendMessage(WM_DEVICE_NONE, reinterpret_cast<WPARAM>(moved), 0);
        return;
    }
    if (targetRoot == userRoot) {
        // This mark is what allows GetPasswd and SetPasswd to work for the recorder.
        d->fromFile = 1;
    } else {
        // Outside the user root the recorder no longer counts as one from the file. Its dial-out
        // mark and configuration login are dropped with that; the two login tables are not touched
        // here.
        d->fromFile = 0;
        d->dialOut = 0;
        std::memset(&d->login0, 0, sizeof d->login0);
    }
    SendSelection(d);
}

bool CMySuperGrid::SortsChildrenOf(CTreeItem* node) const
{
    return node != nullptr;
}

void CMySuperGrid::OnListKey(UINT key)
{
    if (key == VK_RETURN)
        IsDblclk();
}

int CMySuperGrid::TreeMessageBox(UINT, const CString& text, UINT type)
{
    return AfxMessageBox(text, type);
}

void CMySuperGrid::FitFirstColumn(CDC* pDC, CTreeItem* node, const CRect& rowRect)
{
    // A reset is used up by the first row drawn after it. Without a base width the column simply
    // keeps the width it has.
    if (resetFirstColumn) {
        resetFirstColumn = 0;
        if (firstColumnBaseWidth > 0) {
            SetColumnWidth(0, firstColumnBaseWidth);
            firstColumnWidth = firstColumnBaseWidth;
        }
    }
    // The label starts after the indent steps and the node's own image. With left 0, indent 2 and
    // images 16 wide it starts at 3 * 16 + 2 = 50, and a text of 100 then needs 50 + 100 + 10 =
    // 160.
    const int labelLeft = rowRect.left + (node->indent + 1) * imageWidth + kLabelOffset;
    const int wanted = pDC->GetTextExtent(node->data->itemText).cx + labelLeft + kLabelSlack;
    // Between resets the column only grows, so the widest label drawn so far decides its width.
    if (wanted > firstColumnWidth) {
        firstColumnWidth = wanted;
        SetColumnWidth(0, wanted);
    }
}

COLORREF CMySuperGrid::DropBlendColour() const
{
    return CLR_NONE;
}

void CMySuperGrid::IsDblclk(CItemInfo* item)
{
    // The base's double click on a recorder.
    CTreeItem* node = GetTreeItemOfRow(GetSelectedRow());
    // The item has to be the one on the selected row; a double click that no longer agrees with
    // the selection is ignored.
    if (!item || !node || node->data != item)
        return;
    DVR_SELECT_INFO record;
    FillSelection(node, record, true);
    // The pointer's type picks the overload that asks the pane to log in; the overload for an item
    // does nothing in this program.
    ReqFindMsg(&record);
    ::SecureZeroMemory(&record, sizeof record);
}

void CMySuperGrid::ReqFindMsg(CItemInfo*)
{
    // A click on a dial-out recorder asks a registration server only in a
    // tree that has a registration-server root; this program's has none.
}

void CMySuperGrid::IsDblclk()
{
    CTreeItem* node = GetTreeItemOfRow(GetSelectedRow());
    // Folders are passed over, so the return key on one starts no login.
    if (node && !IsFolder(node))
        if (IDeviceListPane* pane = Pane())
            pane->Login();
}

void CMySuperGrid::ReqFindMsg(DVR_SELECT_INFO*)
{
    if (IDeviceListPane* pane = Pane())
        pane->LoginIfReady();
}

int CMySuperGrid::GetIcon(CTreeItem* node)
{
    if (!node)
        return 0;
    // An image of -1 means the node has none of its own. Then a node with children gets the open
    // or closed folder, and one without children the connected image.
    if (node->data->image != -1)
        return node->data->image;
    if (HasChildren(node))
        return node->collapsed ? kImageFolderClosed : kImageFolderOpen;
    return kImageConnected;
}

COLORREF CMySuperGrid::GetCellRGB()
{
    return RGB(254, 255, 255);
}

bool CMySuperGrid::OnItemLButtonDown(LVHITTESTINFO& hit)
{
    // Set before the base handles the click, so a repaint it causes already measures the column
    // afresh; opening or closing a folder changes which labels are on show.
    resetFirstColumn = 1;
    return ::CMySuperGrid::OnItemLButtonDown(hit);
}

}  // namespace shell
