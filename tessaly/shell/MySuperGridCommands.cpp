// The device list's context menu and its commands: folders, adding,
// editing (with the site-change notice to the other programs), deleting,
// the address change and the dial-out line.
#include "framework/Framework.h"
#include "framework/data/Language.h"

#include "tessaly/shell/MySuperGrid.h"

#include "orbisk/SiteFileTree.h"
#include "protocol/DeviceUtil.h"
#include "resources/tessaly/TessalyRes.h"
#include "tessaly/shell/AddDvrDlg.h"
#include "tessaly/shell/ConfigView.h"
#include "tessaly/shell/InsertDox.h"
#include "tessaly/shell/InsertDoxGroupId.h"
#include "tessaly/shell/IpAddressDlg.h"
#include "tessaly/shell/NewGroupDlg.h"

#include <cstring>

namespace shell {

namespace {

// A null node counts as no folder, so a false answer does not by itself mean a recorder. Callers
// have to rule out null first.
bool IsFolder(const CTreeItem* node)
{
    return node && node->data->folder != 0;
}

CString LoadText(UINT id)
{
    CString text;
    text.LoadString(id);
    return text;
}

}  // namespace

// ---- The menu ----

HMENU CMySuperGrid::MakeContextMenu(CTreeItem* node, HMENU* loaded)
{
    *loaded = nullptr;
    // A menu is given only for nodes under the user root. For others the function returns null
    // with loaded still null, so the caller has nothing to show and nothing to free.
    CTreeItem* root = GetRootOfItem(node);
    if (!root || root != userRoot)
        return nullptr;  // the registration-server menu needs a root this program never makes
    const UINT menuId = g_LastFamily == kRecorderFamily ? IDR_DVR_MENU : IDR_CAMERA_MENU;
    *loaded = AfxLoadMenu(MAKEINTRESOURCEA(menuId));
    if (!*loaded)
        return nullptr;
    // The popup is a submenu of the loaded menu and is destroyed with it. The loaded handle
    // therefore goes back to the caller, who must keep it alive while the popup is shown and
    // destroy it afterwards.
    HMENU menu = ::GetSubMenu(*loaded, 0);
    auto gray = [menu](UINT id) { ::EnableMenuItem(menu, id, MF_BYCOMMAND | MF_GRAYED); };
    // Commands that cannot apply to the node are grayed, not removed. The root cannot be deleted
    // or edited, a folder has no recorder to delete or edit, and a recorder takes no children, so
    // both add commands and the folder deletion are off.
    if (node == userRoot) {
        gray(IDM_DELETE_FOLDER);
        gray(IDM_DELETE_DVR);
        gray(IDM_EDIT_DVR);
    } else if (IsFolder(node)) {
        gray(IDM_DELETE_DVR);
        gray(IDM_EDIT_DVR);
    } else {
        gray(IDM_ADD_FOLDER);
        gray(IDM_DELETE_FOLDER);
        gray(IDM_ADD_DVR);
    }
    return menu;
}

// ---- Folders ----

bool CMySuperGrid::AskFolderName(CString& name)
{
    // On cancel the caller's name is left as it was.
    CNewGroupDlg dialog;
    if (dialog.DoModal() != IDOK)
        return false;
    name = dialog.m_strName;
    return true;
}

void CMySuperGrid::OnPopupInsert()
{
    const int row = GetSelectedRow();
    if (row < 0)
        return;
    CString name;
    if (!AskFolderName(name))
        return;
    HowToInsertFolder(row, name);
}

void CMySuperGrid::HowToInsertFolder(int row, const CString& name)
{
    CTreeItem* parent = GetTreeItemOfRow(row);
    if (!parent)
        return;
    auto* item = new CItemInfo;
    item->SetItemText(name);
    item->folder = 1;
    item->image = kImageFolderClosed;
    item->treeKind = DWORD(treeKind);
    // The item belongs to InsertItem from here on, whether it is accepted or refused. Deleting it
    // after a refusal would free it twice.
    if (!InsertItem(parent, item, !parent->collapsed))
        return;  // the name check refused it (and freed it)
    // A root keeps its own image. Only an ordinary folder changes to the open picture and gets the
    // expanded mark when it receives a child.
    if (!IsRoot(parent)) {
        parent->data->image = kImageFolderOpen;
        SetExpandedMark(parent->data, true);
    }
    SetRedraw(TRUE);
    Invalidate();
    UpdateWindow();
    ConsistLlistAndUpdateFile();
}

// ---- Delete ----

void CMySuperGrid::OnPopupDelete()
{
    OnDelete();
}

// Asks, tidies the parent, tells the owner about a dial-out recorder, removes the node and then
// has the site file rewritten. With no node under the selection only the redraw at the end runs.
void CMySuperGrid::OnDelete()
{
    const int row = GetSelectedRow();
    CTreeItem* node = GetTreeItemOfRow(row);
    if (node && (node == userRoot || node == lanRoot))
        return;
    if (node) {
        const UINT question = IsFolder(node) ? IDS_DELETE_FOLDER_QUESTION : IDS_DELETE_DVR_QUESTION;
        if (TreeMessageBox(question, LoadText(question), MB_YESNO | MB_ICONERROR) != IDYES)
            return;
        CTreeItem* parent = node->parent;
        // The node is still among the children here, so a count of 1 means the folder is about to
        // become empty. It then gets the closed picture and loses its expanded mark.
        if (parent && !IsRoot(parent) && parent->children.size() == 1) {
            parent->data->image = kImageFolderClosed;
            SetExpandedMark(parent->data, false);
        }
        if (OnDeleteItem(node, row)) {
            if (!IsFolder(node) && node->data->dialOut && owner) {
                // The telephone field may be full and carry no terminator. The buffer is one byte
                // longer and zeroed, so the text always ends. It can live on the stack because
                // SendMessage returns only after the owner has handled it.
                char phone[sizeof node->data->phone + 1] = {};
                std::memcpy(phone, node->data->phone, sizeof node->data->phone);
                owner->SendMessage(WM_DEVICE_DIALOUT_DELETED, reinterpret_cast<WPARAM>(phone), 0);
            }
            // The telephone text had to be taken before this call, and node must not be used after
            // it. The file message follows so that the file is written from the tree without the
            // node.
            DeleteNode(node, row, true);
            SendMessage(WM_DEVICE_LIST_FILE);
        }
    }
    resetFirstColumn = 1;
    SetRedraw(TRUE);
    Invalidate();
    UpdateWindow();
}

// ---- Add ----

INT_PTR CMySuperGrid::RunAddDialog(CAddDvrDlg& dialog)
{
    return dialog.DoModal();
}

// Looks through the whole user tree, not just the target folder, for a recorder that is already
// listed. Folders are skipped. Returns the first match, or null when there is none or no user root
// exists.
CTreeItem* CMySuperGrid::CheckSameItem(const RES_DISCOVER_IVREL* result, const CString& phone)
{
    if (!userRoot)
        return nullptr;
    std::vector<CTreeItem*> nodes;
    CollectSubtree(userRoot, nodes);
    for (CTreeItem* node : nodes) {
        if (IsFolder(node))
            continue;
        const CItemInfo* d = node->data;
        bool same = false;
        // The tests are exclusive and the first that applies decides. When the result has a serial
        // and the node a MAC, only the MACs count: a node at the same address and port with
        // another MAC is a different recorder. Otherwise a network recorder matches by address and
        // port3, and a dial-out one by telephone text. A network node never matches a dial-out
        // result in these last two tests, nor the other way round.
        if (!FieldEmpty(result->serial) && !MacIsZero(d->mac))
            same = std::memcmp(d->mac, result->mac, 6) == 0;
        else if (!d->dialOut && phone.IsEmpty())
            same = d->ip == result->address && d->port3 == result->settingsPort;
        else if (d->dialOut && !phone.IsEmpty())
            same = CString(d->phone, int(FieldLength(d->phone, sizeof d->phone))) == phone;
        if (same)
            return node;
    }
    return nullptr;
}

// The comparison is case sensitive and covers folders as well as recorders. With Gate and Gate(2)
// among the children, n goes from 2 to 3 and Gate(3) is returned. Passing the edited node as self
// lets it keep its own name, and a null parent has no names to clash with.
CString CMySuperGrid::MakeUniqueName(CTreeItem* parent, CTreeItem* self, const CString& name)
{
    auto taken = [&](const CString& text) {
        if (!parent)
            return false;
        for (CTreeItem* child : parent->children) {
            if (child != self && child->data->itemText == text)
                return true;
        }
        return false;
    };
    CString candidate = name.Left(49);
    for (int n = 2; taken(candidate); ++n) {
        CString numbered;
        numbered.Format("%s(%d)", static_cast<const char*>(name), n);
        candidate = numbered.Left(49);
    }
    return candidate;
}

// Fills what network and dial-out recorders have in common. The ports and the dialOut flag are
// left to the two callers, which must set them before InsertRecorder. The caller owns the item
// until then.
CItemInfo* CMySuperGrid::NewRecorderItem(const CString& name, const RES_DISCOVER_IVREL* result)
{
    auto* item = new CItemInfo;
    item->SetItemText(name);
    item->image = kImageRecorder;
    item->folder = 0;
    std::memcpy(item->model, result->model, sizeof item->model);
    item->ip = result->address;
    SetField(item->address, sizeof item->address, DottedAddress(result->address));
    item->answered = 1;
    item->fromFile = 1;
    item->treeKind = DWORD(treeKind);
    return item;
}

// Takes over the item in every case: it is deleted here when the row has no node, and InsertItem
// frees it when it refuses it. A null return therefore means the item is gone.
CTreeItem* CMySuperGrid::InsertRecorder(int row, CItemInfo* item)
{
    CTreeItem* parent = GetTreeItemOfRow(row);
    if (!parent) {
        delete item;
        return nullptr;
    }
    // Drawing is off while rows move. Each return after this line has to switch it on again, or
    // the list would stay frozen.
    SetRedraw(FALSE);
    CTreeItem* node = InsertItem(parent, item, !parent->collapsed);
    if (!node) {
        SetRedraw(TRUE);
        return nullptr;
    }
    currentNode = anchorNode = node;
    if (!IsRoot(parent)) {
        SetExpandedMark(parent->data, true);
        parent->data->image = kImageFolderOpen;
    }
    // A collapsed parent is opened so that the new node gets a visible row; the add command looks
    // up that row afterwards to select it.
    if (parent->collapsed)
        ExpandItem(parent, GetRowOfItem(parent));
    SetRedraw(TRUE);
    ConsistLlistAndUpdateFile();
    return node;
}

CTreeItem* CMySuperGrid::HowToInsertItemsAfterTheGridHasBeenInitialized(int row, const CString& name,
                                                                        const RES_DISCOVER_IVREL* result)
{
    // The row is tested before the item is allocated, so a bad row leaves nothing to free.
    if (!GetTreeItemOfRow(row))
        return nullptr;
    CItemInfo* item = NewRecorderItem(name, result);
    std::memcpy(item->hwVersion, result->hwVersion, sizeof item->hwVersion);
    std::memcpy(item->swVersion, result->swVersion, sizeof item->swVersion);
    std::memcpy(item->serial, result->serial, sizeof item->serial);
    std::memcpy(item->mac, result->mac, sizeof item->mac);
    std::memcpy(item->description, result->description, sizeof item->description);
    // A port in the result is used for all three: 9000 gives port1, port2 and port3 the value
    // 9000. Only a result with port 0 gets defaults, which for tree kind 2 are three different
    // ports and for other kinds one common port.
    if (result->settingsPort) {
        item->port1 = item->port2 = item->port3 = result->settingsPort;
    } else if (treeKind == 2) {
        item->port3 = 8405;
        item->port2 = 554;
        item->port1 = 80;
    } else {
        item->port1 = item->port2 = item->port3 = kDefaultSettingsPort;
    }
    item->dialOut = 0;
    return InsertRecorder(row, item);
}

// Unlike the network form, this does not copy serial, MAC, versions or description from the
// result. The node is told apart by its telephone text, and its default ports outside tree kind 2
// are three separate ones.
CTreeItem* CMySuperGrid::InsertDialOutItem(int row, const CString& name, const RES_DISCOVER_IVREL* result,
                                           const CString& phone)
{
    if (!GetTreeItemOfRow(row))
        return nullptr;
    CItemInfo* item = NewRecorderItem(name, result);
    SetField(item->phone, sizeof item->phone, phone);
    item->dialOut = 1;
    if (result->settingsPort) {
        item->port1 = item->port2 = item->port3 = result->settingsPort;
    } else if (treeKind == 2) {
        item->port3 = 8405;
        item->port2 = 554;
        item->port1 = 80;
    } else {
        item->port3 = 8405;
        item->port2 = 8105;
        item->port1 = 8001;
    }
    return InsertRecorder(row, item);
}

void CMySuperGrid::OnPopupInsertIvrel()
{
    CAddDvrDlg dialog;
    if (RunAddDialog(dialog) != IDOK)
        return;
    CTreeItem* target = GetTreeItemOfRow(GetSelectedRow());
    if (!target)
        return;
    // With a recorder selected, the new one goes beside it, into the same parent.
    if (!IsFolder(target))
        target = target->parent;
    const int row = GetRowOfItem(target);
    if (!target || row < 0)
        return;
    // The telephone is passed on only for a dial-out connection. An empty text is what makes
    // CheckSameItem compare by address and port.
    const CString phone = dialog.connection == 1 ? dialog.phone : CString();
    if (CheckSameItem(&dialog.result, phone)) {
        TreeMessageBox(IDS_DVR_EXISTS, LoadText(IDS_DVR_EXISTS), MB_OK);
        return;
    }
    const CString name = MakeUniqueName(target, nullptr, dialog.name);
    CTreeItem* node = dialog.connection == 1 ? InsertDialOutItem(row, name, &dialog.result, dialog.phone)
                                             : HowToInsertItemsAfterTheGridHasBeenInitialized(row, name, &dialog.result);
    if (!node)
        return;
    // A result without a serial carries no identity yet, so the recorder is asked directly at its
    // address; the answer can supply it later.
    if (FieldEmpty(dialog.result.serial))
        if (IDeviceListPane* pane = Pane())
            pane->ReqUniQuestMsg(DottedAddress(dialog.result.address));
    // InsertRecorder has already written the file with the dotted form of the address. The text
    // typed in the dialog replaces it here, which is why the file is written a second time.
    SetField(node->data->address, sizeof node->data->address, dialog.address.Left(127));
    NodeChanged(node);
    ConsistLlistAndUpdateFile();
    SelectRow(GetRowOfItem(node));
    SendIpMsgOfMyIvrel();
    SendSelection(node->data);
}

// ---- Edit ----

void CMySuperGrid::OnPopupRenameIvrel()
{
    CTreeItem* node = GetTreeItemOfRow(GetSelectedRow());
    if (!node || IsFolder(node) || !node->parent || GetRowOfItem(node->parent) < 0)
        return;
    CItemInfo* d = node->data;
    CAddDvrDlg dialog;
    dialog.editMode = d->ip;
    dialog.name = d->itemText;
    dialog.address = FieldText(d->address, sizeof d->address);
    dialog.port = d->port3;
    if (d->dialOut) {
        dialog.connection = 1;
        dialog.phone = FieldText(d->phone, sizeof d->phone);
    }
    // The result starts with the recorder's present identity. What the dialog leaves alone then
    // goes back into the node unchanged, and the duplicate search below has a MAC to work with.
    std::memcpy(dialog.result.model, d->model, sizeof dialog.result.model);
    std::memcpy(dialog.result.hwVersion, d->hwVersion, sizeof dialog.result.hwVersion);
    std::memcpy(dialog.result.swVersion, d->swVersion, sizeof dialog.result.swVersion);
    std::memcpy(dialog.result.serial, d->serial, sizeof dialog.result.serial);
    dialog.result.address = d->ip;
    std::memcpy(dialog.result.mac, d->mac, sizeof dialog.result.mac);
    std::memcpy(dialog.result.description, d->description, sizeof dialog.result.description);
    dialog.result.settingsPort = d->port3;
    // The old state must be taken before the node is touched, since the notice carries both old
    // and new. It is wiped on each way out from here, and a new return would have to do the same.
    tagDVrSiteInfo before;
    FillSiteInfo(node, before);
    if (RunAddDialog(dialog) != IDOK) {
        ::SecureZeroMemory(&before, sizeof before);
        return;
    }
    CTreeItem* other = SearchMacOfMyTreeCtrl(&dialog.result);
    // Finding the edited node itself is normal when the MAC has not changed. Only another node is
    // a duplicate, and then nothing has been altered yet.
    if (other && other != node) {
        TreeMessageBox(IDS_DVR_EXISTS, LoadText(IDS_DVR_EXISTS), MB_OK);
        ::SecureZeroMemory(&before, sizeof before);
        return;
    }
    // The node is passed as self, so an unchanged name does not come back with a number.
    d->itemText = MakeUniqueName(node->parent, node, dialog.name);
    d->dialOut = dialog.connection == 1 ? 1 : 0;
    SetField(d->phone, sizeof d->phone, dialog.phone);
    ModifyNodeOfTreeCtrl(node, &dialog.result, true, true);
    // A dial-out recorder keeps the address the operator typed.
    if (d->dialOut)
        SetField(d->address, sizeof d->address, dialog.address.Left(127));
    NodeChanged(node);
    const bool saved = ConsistLlistAndUpdateFile();
    SendSelection(d);
    // The other programs read the change from the site file: a change the
    // file did not get is not announced (the operator has been told).
    if (saved) {
        tagDVrSiteInfo after;
        FillSiteInfo(node, after);
        SendSiteChange(&before, &after);
        ::SecureZeroMemory(&after, sizeof after);
    }
    ::SecureZeroMemory(&before, sizeof before);
}

// ---- Registration servers (the menu offers them only in a tree with a
// registration-server root, which this program's lists never have) ----

void CMySuperGrid::OnPopupInsertDox()
{
    CInsertDox dialog;
    if (dialog.DoModal() != IDOK)
        return;
    const int row = GetSelectedRow();
    CTreeItem* node = GetTreeItemOfRow(row);
    if (!node)
        return;
    for (CTreeItem* child : node->children) {
        // A registration-server node keeps its server text in the phone field, the one that holds
        // the telephone number of a dial-out recorder.
        if (CString(child->data->phone, int(FieldLength(child->data->phone, sizeof child->data->phone))) ==
            dialog.m_strServer) {
            TreeMessageBox(IDS_SERVER_EXISTS, LoadText(IDS_SERVER_EXISTS), MB_OK);
            return;
        }
    }
    HowToInsertDoxFolder(row, dialog.m_strServer);
}

void CMySuperGrid::OnPopupInsertDoxGroupId()
{
    CInsertDoxGroupId dialog;
    if (dialog.DoModal() != IDOK)
        return;
    const int row = GetSelectedRow();
    CTreeItem* server = GetTreeItemOfRow(row);
    if (!server)
        return;
    for (CTreeItem* child : server->children) {
        // A group node is recognised by the text in dialInText, and only groups of the same server
        // are compared.
        if (CString(child->data->dialInText, int(FieldLength(child->data->dialInText, sizeof child->data->dialInText))) ==
            dialog.m_strGroupId) {
            TreeMessageBox(IDS_GROUP_EXISTS, LoadText(IDS_GROUP_EXISTS), MB_OK);
            return;
        }
    }
    serverResultsQuiet = 0;
    findPending = 0;
    const CString address = FieldText(server->data->phone, sizeof server->data->phone);
    HowToInsertDoxIdFolder(row, address, dialog.m_strGroupId);
    // This program asks no registration server for the group's recorders.
}

// ---- The address change ----

bool CMySuperGrid::AskNewAddress(const CString& address, CString& password, uint32_t& newAddress)
{
    // The password goes in as the prefilled text and comes out as entered. On cancel neither it
    // nor newAddress is changed.
    CIpAddressDlg dialog;
    dialog.SetTexts(address, password);
    if (dialog.DoModal() != IDOK)
        return false;
    newAddress = dialog.newAddress;
    password = dialog.passwordText;
    return true;
}

void CMySuperGrid::OnPopupChangeAddress()
{
    CTreeItem* node = GetTreeItemOfRow(GetSelectedRow());
    if (!node || IsFolder(node))
        return;
    // The record goes to the owner before the dialog opens, so the later address message, which
    // names no recorder, refers to this one.
    SendSelection(node->data);
    CString password;
    // A password is offered only when slot 0 has a user. The field may use all 16 bytes without a
    // terminator, so its length is measured within that limit.
    if (!FieldEmpty(node->data->login0.user))
        password = CString(node->data->login0.password, int(FieldLength(node->data->login0.password, 16)));
    uint32_t newAddress = 0;
    if (!AskNewAddress(FieldText(node->data->address, sizeof node->data->address), password, newAddress))
        return;
    // The owner gets a pointer into the local password string, valid only during this call. It
    // must copy the text if it needs it longer.
    if (owner)
        owner->SendMessage(WM_DEVICE_NEW_ADDRESS, WPARAM(newAddress), reinterpret_cast<LPARAM>(password.GetString()));
}

// ---- The dial-out line ----

IDeviceListPane* CMySuperGrid::DialPane()
{
    // Returns null when there is no pane, no selected node or an open session; only the last case
    // shows a message. Otherwise the record is sent before the pane is returned, so the view knows
    // the device when the dial or hang-up command reaches it.
    IDeviceListPane* pane = Pane();
    if (!pane || !GetTreeItemOfRow(GetSelectedRow()))
        return nullptr;
    if (pane->IsSessionOpen()) {
        TreeMessageBox(IDS_LOGOUT_BEFORE_DIAL, LoadText(IDS_LOGOUT_BEFORE_DIAL), MB_OK);
        return nullptr;
    }
    SendDialSelection(GetTreeItemOfRow(GetSelectedRow()));
    return pane;
}

void CMySuperGrid::OnDialUp()
{
    if (IDeviceListPane* pane = DialPane()) {
        pane->DialOut();
        SendIpMsgOfMyIvrel();
    }
}

void CMySuperGrid::OnHangUp()
{
    if (IDeviceListPane* pane = DialPane())
        pane->HangUp();
}

void CMySuperGrid::SendDialSelection(CTreeItem* node)
{
    DVR_SELECT_INFO record;
    const int image = node->data->image;
    // The image tells whether the node is a recorder, connected or not. Other nodes must not go
    // through FillSelection.
    if (!IsFolder(node) && (image == kImageConnected || image == kImageRecorder)) {
        FillSelection(node, record, false);
    } else {
        // The record is an uninitialised local, so it is cleared first; the owner would otherwise
        // read leftover stack contents in the fields not set here.
        std::memset(&record, 0, sizeof record);
        SetField(record.name, sizeof record.name, node->data->itemText);
        record.listNo = uint32_t(treeKind);
    }
    currentNode = node;
    // The owner has the record only for the duration of this call. It may hold a login password,
    // so it is wiped as soon as the call returns.
    SendRecord(WM_DEVICE_SELECTED, record, 0);
    ::SecureZeroMemory(&record, sizeof record);
}

}  // namespace shell
