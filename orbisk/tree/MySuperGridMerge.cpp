// The site tree kept in step with the recorders out there: discovery
// answers merged into the user list and the local-area root, recorders
// that stop answering marked or removed, recorders added by the operator,
// registration-server and group-ID nodes with the recorders a server
// reports, channel nodes, searches for the owner dialog, and the hand-over
// of a double-clicked recorder.
#include "framework/Framework.h"

#include "orbisk/tree/MySuperGrid.h"

#include "orbisk/NlxProtocol.h"
#include "orbisk/OrbiskResources.h"
#include "protocol/DeviceUtil.h"
#include "resources/orbisk/OrbiskRes.h"

#include <ws2tcpip.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Copies a fixed field from an answer when it differs; true when it did.
bool TakeField(void* field, const void* from, size_t size)
{
    // The result feeds the change flags in ModifyNodeOfTreeCtrl: equal bytes count as no change,
    // so an answer that repeats what is known causes no write of the record.
    if (std::memcmp(field, from, size) == 0)
        return false;
    std::memcpy(field, from, size);
    return true;
}

CString MacText(const uint8_t mac[6])
{
    // Six two-digit pairs, five separators and the terminating zero make 18 characters.
    char text[18];
    FormatMac(mac, text);
    return CString(text);
}

// The numeric address of a registration-server result: the UDP client
// fills it; an FTP result carries only its text.
uint32_t ResultAddress(const NLX_NODE* result)
{
    return result->address ? result->address : ParseDottedNumbers(FieldText(result->addressText, sizeof result->addressText));
}

// The binary MAC wins when it is present, and the text form is parsed otherwise. The output is
// cleared before the parse so that it holds defined bytes whatever the text contains.
void ResultMac(const NLX_NODE* result, uint8_t mac[6])
{
    if (!MacIsZero(result->mac)) {
        std::memcpy(mac, result->mac, 6);
        return;
    }
    std::memset(mac, 0, 6);
    ParseMacText(result->macText, sizeof result->macText, mac);
}

// A recorder's port taken from an answer that may carry none: 80 then.
uint32_t PortOrDefault(uint32_t port)
{
    // Zero stands for "no port given", so a stored recorder port taken through here cannot be
    // zero.
    return port ? port : kDefaultSettingsPort;
}

bool IsFolder(const CTreeItem* node)
{
    // Registration-server and group nodes are inserted with this flag set as well, so they count
    // as folders. Channel nodes do not: a search that wants recorders alone must also look at
    // channelNo.
    return node->data->folder != 0;
}

}  // namespace

// ---- Identity ----

bool CMySuperGrid::PreOrderLess(CTreeItem* a, CTreeItem* b) const
{
    // The paths from the roots, as child positions, compare in row order.
    auto path = [this](CTreeItem* node) {
        // Positions are gathered from the node upwards and then reversed. The third child of the
        // second child of root 0 pushes 2, 1, 0 and becomes {0, 1, 2}.
        std::vector<int> steps;
        for (; node->parent; node = node->parent) {
            const auto& siblings = node->parent->children;
            steps.push_back(int(std::find(siblings.begin(), siblings.end(), node) - siblings.begin()));
        }
        steps.push_back(GetRootIndex(node));
        std::reverse(steps.begin(), steps.end());
        return steps;
    };
    // Vectors compare element by element, and a prefix is less than its extension. So {0, 1} comes
    // before {0, 1, 2}, a parent before its children, and {0, 1, 2} before {0, 2}.
    return path(a) < path(b);
}

template <typename Pred>
CTreeItem* CMySuperGrid::FirstUnder(CTreeItem* root, const std::vector<CTreeItem*>& candidates, Pred pred)
{
    // The index hands out candidates in no promised row order, so the topmost match is found by
    // keeping the least one under PreOrderLess. With several matches the result is therefore the
    // one a walk from the top would meet first.
    CTreeItem* first = nullptr;
    for (CTreeItem* node : candidates) {
        // The cheap tests come before the walk up the tree and the predicate. A null root matches
        // nothing, which lets callers pass a root that was not created.
        if (node == first || !root || IsFolder(node) || !IsDescendant(root, node) || !pred(node))
            continue;
        if (!first || PreOrderLess(node, first))
            first = node;
    }
    return first;
}

// A node matches by address and port or by MAC, and which of the two counts depends on the list.
// The index narrows the nodes down, then the predicate decides on their current fields, since a
// node found through its address may still have to match by MAC.
CTreeItem* CMySuperGrid::FindByRuleA(CTreeItem* root, uint32_t ip, uint32_t port, const uint8_t mac[6],
                                     bool answerIdentified, bool lanForm)
{
    if (!root)
        return nullptr;
    std::vector<CTreeItem*> candidates = recorderIndex.ByAddress(ip, port);
    // An answer without a MAC matches no node by its MAC: every channel
    // node has a MAC of zeros.
    if (!MacIsZero(mac)) {
        std::vector<CTreeItem*> byMac = recorderIndex.ByMac(mac);
        candidates.insert(candidates.end(), byMac.begin(), byMac.end());
    }
    return FirstUnder(root, candidates, [&](CTreeItem* node) {
        const CItemInfo* d = node->data;
        const bool byAddress = lanForm ? !answerIdentified : (FieldEmpty(d->serial) || MacIsZero(d->mac));
        if (byAddress && d->ip == ip && d->port3 == port)
            return true;
        return !MacIsZero(mac) && std::memcmp(d->mac, mac, 6) == 0;
    });
}

CTreeItem* CMySuperGrid::SearchMacOfMyTreeCtrl(RES_DISCOVER_IVREL* answer)
{
    // The identified flag has no effect when lanForm is false; the node's own serial and MAC
    // decide there.
    return FindByRuleA(userRoot, answer->address, answer->settingsPort, answer->mac, true, false);
}

CTreeItem* CMySuperGrid::SearchMacOfDoxTreeCtrl(RES_DISCOVER_IVREL* answer)
{
    return FindByRuleA(regServerRoot, answer->address, answer->settingsPort, answer->mac, true, false);
}

CTreeItem* CMySuperGrid::SearchMacOfNotTreeCtrl(RES_DISCOVER_IVREL* answer)
{
    // Both serial and MAC are required. With either missing, the address and port may match a
    // local-area node too.
    const bool identified = !FieldEmpty(answer->serial) && !MacIsZero(answer->mac);
    return FindByRuleA(lanRoot, answer->address, answer->settingsPort, answer->mac, identified, true);
}

CTreeItem* CMySuperGrid::SearchMacOfMyTreeCtrl(CTreeItem* other)
{
    if (!other)
        return nullptr;
    const CItemInfo* d = other->data;
    // The other node's fields stand in for an answer. HowToInsertDoxItem uses this to find the
    // user-list twin of a recorder reported by a registration server.
    return FindByRuleA(userRoot, d->ip, d->port3, d->mac, true, false);
}

// A linear walk for conditions that the index has no lookup for here, such as the address without
// a port or the phone field. Channel nodes are passed to the predicate too, because they are not
// folders.
CItemInfo* CMySuperGrid::FindUserRecorder(const std::function<bool(const CItemInfo*)>& pred)
{
    if (!userRoot)
        return nullptr;
    std::vector<CTreeItem*> nodes;
    CollectSubtree(userRoot, nodes);
    for (CTreeItem* node : nodes) {
        if (!IsFolder(node) && pred(node->data))
            return node->data;
    }
    return nullptr;
}

CItemInfo* CMySuperGrid::SearchItemOfMac(unsigned char* mac)
{
    CTreeItem* node = FirstUnder(userRoot, recorderIndex.ByMac(mac),
                                 [mac](CTreeItem* n) { return std::memcmp(n->data->mac, mac, 6) == 0; });
    return node ? node->data : nullptr;
}

CItemInfo* CMySuperGrid::SearchItemOfIp(int ip, int port)
{
    CTreeItem* node = FirstUnder(userRoot, recorderIndex.ByAddress(uint32_t(ip), uint32_t(port)), [=](CTreeItem* n) {
        return n->data->ip == uint32_t(ip) && n->data->port3 == uint32_t(port);
    });
    return node ? node->data : nullptr;
}

CItemInfo* CMySuperGrid::SearchItemOfSerialNum(unsigned char* serial)
{
    const char* text = reinterpret_cast<const char*>(serial);
    const size_t size = sizeof(CItemInfo::serial);
    CTreeItem* node = FirstUnder(userRoot, recorderIndex.BySerial(text, size),
                                 [=](CTreeItem* n) { return FieldsEqual(n->data->serial, text, size); });
    return node ? node->data : nullptr;
}

CItemInfo* CMySuperGrid::SearchItemOfDoxServer(unsigned char* text)
{
    const char* wanted = reinterpret_cast<const char*>(text);
    return FindUserRecorder(
        [wanted](const CItemInfo* d) { return FieldsEqual(d->phone, wanted, sizeof d->phone); });
}

CTreeItem* CMySuperGrid::CheckSameItem(RES_DISCOVER_IVREL* answer, CItemInfo* entered)
{
    if (!userRoot)
        return nullptr;
    std::vector<CTreeItem*> nodes;
    CollectSubtree(userRoot, nodes);
    for (CTreeItem* node : nodes) {
        if (IsFolder(node))
            continue;
        const CItemInfo* d = node->data;
        bool same;
        // The rule is chosen anew for each node. The MAC decides if the answer has a serial and
        // the node has a MAC. Failing that, a dial-out entry is compared by its phone field, since
        // its address may change. What is left is compared by address and port. Without entered
        // data the middle rule drops out.
        if (!FieldEmpty(answer->serial) && !MacIsZero(d->mac))
            same = std::memcmp(d->mac, answer->mac, 6) == 0;
        else if (entered && entered->dialOut)
            same = d->dialOut && std::memcmp(d->phone, entered->phone, sizeof d->phone) == 0;
        else
            same = d->ip == answer->address && d->port3 == answer->settingsPort;
        if (same)
            return node;
    }
    return nullptr;
}

// The result tells the caller why it got a node or none: 2 means no recorder has the address, 1
// means the operator declined, and 0 means go on with the returned node. The question is put only
// when treeKind is 2; other trees go straight to 0.
CTreeItem* CMySuperGrid::CheckSameIp(unsigned ip, int* result)
{
    CItemInfo* found = FindUserRecorder([ip](const CItemInfo* d) { return d->ip == ip; });
    if (!found) {
        *result = 2;
        return nullptr;
    }
    if (treeKind == 2 &&
        TreeMessageBox(IDS_RECORDER_EXISTS, OrbiskString(IDS_RECORDER_EXISTS), MB_YESNO | MB_ICONERROR) != IDYES) {
        *result = 1;
        return nullptr;
    }
    *result = 0;
    // FindUserRecorder yields the data, not the node, so a second walk looks up the node that owns
    // it.
    std::vector<CTreeItem*> nodes;
    CollectSubtree(userRoot, nodes);
    for (CTreeItem* node : nodes) {
        if (node->data == found)
            return node;
    }
    return nullptr;
}

// ---- Discovery answers ----

void CMySuperGrid::ResDiscoverProc(RES_DISCOVER_IVREL* answer)
{
    if (!answer)
        return;
    treeChanged = 1;
    // The user list is searched before the local-area root. A recorder known there is handled
    // there, and the function returns even when the answer is refused, so it does not also turn up
    // as a local-area node.
    CTreeItem* node = SearchMacOfMyTreeCtrl(answer);
    if (!node) {
        if (CTreeItem* lan = SearchMacOfNotTreeCtrl(answer))
            ModifyNodeOfTreeCtrl(lan, answer, false, false);
        else
            InsertIvrelNodeOfListCtrl(lanRoot, answer);
        return;
    }
    // A dial-out recorder is left alone here: its address comes from the registration server
    // through ModifyCamIp or ModifyDoxNodeOfMyTreeCtrl, and a discovery answer must not replace
    // it.
    if (node->data->dialOut || !AnswerMayMove(node, answer))
        return;
    ModifyNodeOfTreeCtrl(node, answer, true, false);
    // The recorder that was being waited for has answered. The wait and the click and drag state
    // are dropped, and the current node is set again from the selected row.
    if (lastCamPending && lastCamItem && MacText(answer->mac) == lastCamMac) {
        lastCamPending = 0;
        lastCamItem = nullptr;
        firstClick = 0;
        dragStarted = 0;
        if (CTreeItem* selected = GetTreeItemOfRow(GetSelectedRow()))
            currentNode = anchorNode = selected;
    }
}

void CMySuperGrid::ModifyNodeOfTreeCtrl(CTreeItem* node, RES_DISCOVER_IVREL* answer, bool inUserList, bool redraw)
{
    if (!node || !answer)
        return;
    CItemInfo* d = node->data;
    // The hardware version and the description are not stored: a change
    // of them alone leaves the file as it is.
    bool differs = false;
    // The copy happens inside the call, and |= evaluates its right side even when the flag is
    // already true. With a short-circuit || the first changed field would stop the later ones from
    // being copied.
    differs |= TakeField(d->model, answer->model, sizeof d->model);
    TakeField(d->hwVersion, answer->hwVersion, sizeof d->hwVersion);
    differs |= TakeField(d->swVersion, answer->swVersion, sizeof d->swVersion);
    differs |= TakeField(d->serial, answer->serial, sizeof d->serial);
    TakeField(d->description, answer->description, sizeof d->description);
    differs |= TakeField(d->mac, answer->mac, sizeof d->mac);
    if (d->ip != answer->address) {
        d->ip = answer->address;
        differs = true;
    }
    const CString dotted = DottedAddress(answer->address);
    // A dial-out recorder keeps the address text it has, though its numeric address has just been
    // updated. The test must run before the local-area branch below clears dialOut.
    if (!(d->dialOut && !FieldEmpty(d->address)))
        SetField(d->address, sizeof d->address, dotted);
    SetField(d->macText, sizeof d->macText, MacText(answer->mac));
    // ApplyAnswerPort stores the port as well as reporting a change, so it has to be called
    // whatever the flag already holds.
    differs |= ApplyAnswerPort(d, answer->settingsPort);
    d->answered = 1;
    // In the user list the node keeps the name it was given, and its image is reset only for login
    // slot 1. A local-area node has no name of its own: its caption follows the address, and the
    // dial-out fields are cleared.
    if (inUserList) {
        if (loginSlot == 1)
            d->image = kImageUnconfirmed;
        d->fromFile = 1;
    } else {
        d->image = kImageOutsideList;
        d->fromFile = 0;
        d->dialOut = 0;
        d->itemText = dotted;
        std::memset(d->phone, 0, sizeof d->phone);
        std::memset(d->dialInText, 0, sizeof d->dialInText);
    }
    d->SetSubItemText(0, FieldText(answer->serial, sizeof answer->serial));
    d->SetSubItemText(1, FieldText(d->address, sizeof d->address));
    d->SetSubItemText(2, FieldText(d->macText, sizeof d->macText));
    // The index finds nodes by address, port, MAC and serial, so it is refreshed after the last of
    // these has changed. Without this, later answers would be looked up under the old values and
    // the recorder could be inserted a second time.
    recorderIndex.Update(node);
    if (redraw) {
        SetRedraw(TRUE);
        Invalidate();
        UpdateWindow();
    }
    // Only the user list is stored. The records of a burst of answers are
    // written together once the burst has been handled.
    if (differs && inUserList)
        QueueRecordUpdate(node);
}

CTreeItem* CMySuperGrid::InsertIvrelNodeOfListCtrl(CTreeItem* parent, RES_DISCOVER_IVREL* answer)
{
    if (!parent || !answer)
        return nullptr;
    auto* item = new CItemInfo;
    const CString dotted = DottedAddress(answer->address);
    item->SetItemText(dotted);
    item->folder = 0;
    std::memcpy(item->model, answer->model, sizeof item->model);
    std::memcpy(item->hwVersion, answer->hwVersion, sizeof item->hwVersion);
    std::memcpy(item->swVersion, answer->swVersion, sizeof item->swVersion);
    std::memcpy(item->serial, answer->serial, sizeof item->serial);
    item->ip = answer->address;
    std::memcpy(item->mac, answer->mac, sizeof item->mac);
    std::memcpy(item->description, answer->description, sizeof item->description);
    SetField(item->address, sizeof item->address, dotted);
    SetField(item->macText, sizeof item->macText, MacText(answer->mac));
    // All three ports start from the one port the answer carries. An answer with port 0 gives 80
    // in each.
    item->port1 = item->port2 = item->port3 = PortOrDefault(answer->settingsPort);
    item->image = kImageOutsideList;
    item->answered = 1;
    item->fromFile = 0;
    item->dialOut = 0;
    item->treeKind = DWORD(treeKind);
    // Ownership of the item passes on here; InsertToNotRoot deletes it if it cannot be placed, so
    // it must not be used after a null result.
    return InsertToNotRoot(parent, item);
}

// Takes over the item in every case: it ends up in the tree or is deleted. Painting is switched
// off and stays off on return, so whoever ends the batch of inserts has to switch it on again.
CTreeItem* CMySuperGrid::InsertToNotRoot(CTreeItem* parent, CItemInfo* item)
{
    if (!parent) {
        delete item;
        return nullptr;
    }
    SetRedraw(FALSE);
    // Channel nodes, which have a nonzero channelNo, are added without a visible row even under an
    // open recorder.
    bool showRow = !parent->collapsed && item->channelNo == 0;
    // A one-time flag: the first insert through here gets no row, whatever the state of its
    // parent.
    if (firstInsert) {
        showRow = false;
        firstInsert = 0;
    }
    CTreeItem* node = InsertItem(parent, item, showRow);
    if (!node)
        delete item;
    return node;
}

void CMySuperGrid::ResetCamOfRoots()
{
    // Each clearing of the marks starts a round of answers.
    ++discoveryRound;
    // Clears the answered marks in both lists. The order is this call, then the incoming answers,
    // then ConfirmCamOfRoots, which takes a mark still clear as silence.
    ResetCamRoot(userRoot);
    ResetCamRoot(lanRoot);
}

namespace {

bool LoginStored(const tagSiteLogin& login)
{
    // A user name without a password, or the reverse, does not count as a stored login.
    return !FieldEmpty(login.user) && login.password[0] != 0;
}

}  // namespace

// True as soon as one complete login exists, in the single entry or in either table. AnswerMayMove
// uses it to decide how strict to be about a new address.
bool CMySuperGrid::HasStoredLogins(const CItemInfo* d)
{
    if (LoginStored(d->login0))
        return true;
    for (int i = 0; i < kLoginTableSize; ++i) {
        if (LoginStored(d->logins1[i]) || LoginStored(d->logins2[i]))
            return true;
    }
    return false;
}

void CMySuperGrid::OwnAddressAnswered(CTreeItem* node)
{
    // One more than the current round is stored so that the entry covers this round and the next.
    // Noted in round 5 it is 6: AnswerMayMove finds 6 >= 5 and 6 >= 6 and holds the recorder in
    // place, but in round 7 the entry has lapsed.
    if (node && node->data)
        ownAddressRound[node->data] = discoveryRound + 1;
}

bool CMySuperGrid::AnswerMayMove(CTreeItem* node, const RES_DISCOVER_IVREL* answer)
{
    CItemInfo* d = node->data;
    // An answer from the stored address moves nothing, so it is accepted at once and renews the
    // hold on that address.
    if (answer->address == d->ip) {
        OwnAddressAnswered(node);
        return true;
    }
    // A recorder with two addresses answers the broadcast from one and the
    // probe of its own address from the other: while its own address
    // still answers (this round or the last), it stays there.
    auto own = ownAddressRound.find(d);
    // A node whose address is still 0 has no place to keep, so this hold does not apply to it; the
    // stored-login rule below still does.
    if (d->ip != 0 && own != ownAddressRound.end() && own->second >= discoveryRound)
        return false;
    // The next login sends a stored password's digest to the new address:
    // only an answer sent from the address it names itself moves it.
    if (HasStoredLogins(d) && !answer->fromNamedAddress)
        return false;
    // The address just accepted now counts as the recorder's own, and the caller stores it next.
    // An answer from the former address in this round or the next is then refused, which keeps the
    // entry from switching back and forth.
    OwnAddressAnswered(node);
    return true;
}

void CMySuperGrid::ResetCamRoot(CTreeItem* root)
{
    std::vector<CTreeItem*> nodes;
    CollectSubtree(root, nodes);
    for (CTreeItem* node : nodes) {
        if (!IsFolder(node))
            node->data->answered = 0;
    }
}

void CMySuperGrid::ConfirmCamOfRoots()
{
    // Silence has different results in the two lists: a user-list recorder stays and at most
    // changes its image, while a local-area node is removed.
    ConfirmCamMyRoot(userRoot);
    ConfirmCamNotRoot(lanRoot);
}

void CMySuperGrid::ConfirmCamMyRoot(CTreeItem* root)
{
    std::vector<CTreeItem*> nodes;
    CollectSubtree(root, nodes);
    for (CTreeItem* node : nodes) {
        const CItemInfo* d = node->data;
        // Channel nodes share the subtree and are passed over, because the image of a channel
        // shows whether it is on. Recorders change only while login slot 1 is in use.
        if (!IsFolder(node) && d->channelNo == 0 && !d->answered && loginSlot == 1)
            node->data->image = kImageUnconfirmed;
    }
}

void CMySuperGrid::ConfirmCamNotRoot(CTreeItem* root)
{
    if (!root)
        return;
    // The silent nodes are collected first because DeleteNode changes the children being walked;
    // deleting inside that loop would invalidate its iterator.
    std::vector<CTreeItem*> silent;
    for (CTreeItem* node : root->children) {
        if (!node->data->answered)
            silent.push_back(node);
    }
    for (CTreeItem* node : silent) {
        // The row is looked up anew for each node, as every deletion can shift the rows below it.
        // OnDeleteItem may refuse, and the node then stays.
        const int row = GetRowOfItem(node);
        if (OnDeleteItem(node, row))
            DeleteNode(node, row, false);
    }
}

void CMySuperGrid::DeleteCamNotRoot(unsigned char* mac)
{
    if (!lanRoot || !mac)
        return;
    for (CTreeItem* node : lanRoot->children) {
        if (std::memcmp(node->data->mac, mac, 6) == 0) {
            // The loop must end here: the deletion has changed the vector it runs over. At most
            // one node is removed per call.
            DeleteNode(node, GetRowOfItem(node), false);
            return;
        }
    }
}

void CMySuperGrid::DeleteCamNotRoot(unsigned ip, int port)
{
    if (!lanRoot)
        return;
    // Looks at the direct children of the local-area root only. Address and port must both match,
    // since several recorders can share one address behind different ports.
    for (CTreeItem* node : lanRoot->children) {
        if (node->data->ip == ip && node->data->port3 == unsigned(port)) {
            DeleteNode(node, GetRowOfItem(node), false);
            return;
        }
    }
}

void CMySuperGrid::SendIpMsgOfMyIvrel()
{
    if (noLanRoot || !userRoot || !siteOwner)
        return;
    std::vector<CTreeItem*> nodes;
    CollectSubtree(userRoot, nodes);
    for (CTreeItem* node : nodes) {
        const CItemInfo* d = node->data;
        // A channel node, or a recorder known only by name, has no address
        // to probe: nothing goes to 0.0.0.0.
        if (IsFolder(node) || d->channelNo != 0 || d->ip == 0)
            continue;
        // An answer from this address renews the hold that AnswerMayMove keeps on it, so the
        // probes have a part in keeping a recorder with two addresses at the stored one.
        siteOwner->ReqUniQuestMsg(DottedAddress(d->ip));
    }
}

// ---- Adding recorders ----

CItemInfo* CMySuperGrid::InsertDVR(RES_DISCOVER_IVREL* answer, CItemInfo* entered)
{
    if (!answer || !userRoot)
        return nullptr;
    int row = GetSelectedRow();
    if (row < 0)
        row = 0;
    CTreeItem* parent = GetTreeItemOfRow(row);
    // New recorders go into the selected folder, or into the user root if something else is
    // selected. Row and parent must change together, because the insert below finds the parent
    // again from the row; the user root is taken to be at row 0.
    if (!parent || !IsFolder(parent)) {
        parent = userRoot;
        row = 0;
    }
    // A recorder already in the list is updated in place instead of being added twice. The null
    // result therefore does not mean that nothing changed.
    if (CTreeItem* same = CheckSameItem(answer, entered)) {
        ModifyNodeOfTreeCtrl(same, answer, true, true);
        if (treeKind == 2)
            TreeMessageBox(IDS_RECORDER_EXISTS, OrbiskString(IDS_RECORDER_EXISTS), MB_OK | MB_ICONWARNING);
        return nullptr;
    }
    CString name = entered ? entered->itemText : CString();
    if (name.IsEmpty()) {
        const CString dotted = DottedAddress(answer->address);
        name = dotted;
        for (int n = 2; !NameFreeAmongChildren(parent, name); ++n)
            name.Format("%s(%d)", dotted.GetString(), n);
    }
    CTreeItem* node = HowToInsertItemsAfterTheGridHasBeenInitialized(row, name, answer);
    SetRedraw(TRUE);
    if (!node)
        return nullptr;
    // The recorder now belongs to the user list, so its local-area node goes. This comes before
    // the row is looked up for the selection, because the deletion can shift rows.
    DeleteCamNotRoot(answer->address, int(answer->settingsPort));
    SelectRow(GetRowOfItem(node));
    CItemInfo* d = node->data;
    d->folder = 0;
    // The insert left this mark at 1. Cleared, the recorder counts as silent until its next
    // answer.
    d->answered = 0;
    d->check = 0;
    d->regGroup = 0;
    d->regServer = 0;
    d->expanded = 0;
    d->fromFile = 1;
    Invalidate();
    return d;
}

CTreeItem* CMySuperGrid::HowToInsertItemsAfterTheGridHasBeenInitialized(int row, const CString& name,
                                                                        RES_DISCOVER_IVREL* answer)
{
    CTreeItem* parent = GetTreeItemOfRow(row);
    if (!parent || !answer)
        return nullptr;
    SetRedraw(FALSE);
    auto* item = new CItemInfo;
    item->SetItemText(name);
    if (loginSlot == 1)
        item->image = kImageUnconfirmed;
    item->folder = 0;
    std::memcpy(item->model, answer->model, sizeof item->model);
    std::memcpy(item->hwVersion, answer->hwVersion, sizeof item->hwVersion);
    std::memcpy(item->swVersion, answer->swVersion, sizeof item->swVersion);
    std::memcpy(item->serial, answer->serial, sizeof item->serial);
    item->ip = answer->address;
    std::memcpy(item->mac, answer->mac, sizeof item->mac);
    std::memcpy(item->description, answer->description, sizeof item->description);
    SetField(item->address, sizeof item->address, DottedAddress(answer->address));
    item->port1 = item->port2 = item->port3 = PortOrDefault(answer->settingsPort);
    item->answered = 1;
    item->fromFile = 1;
    item->dialOut = 0;
    CTreeItem* node = InsertItem(parent, item, !parent->collapsed);
    if (!node) {
        delete item;
        return nullptr;
    }
    currentNode = anchorNode = node;
    // The two roots are left out: only folders below them get the expanded flag and mark set here.
    if (parent != userRoot && parent != lanRoot) {
        parent->data->expanded = 1;
        SetExpandedMark(parent->data, true);
    }
    // Under a collapsed parent the node was inserted without a row. Expanding the parent gives it
    // one, which InsertDVR needs to select it.
    if (parent->collapsed)
        ExpandItem(parent, GetRowOfItem(parent));
    ConsistLlistAndUpdateFile();
    return node;
}

// ---- Registration servers ----

void CMySuperGrid::GetHostByName(const CString& name, CString& out)
{
    if (name.IsEmpty())
        return;
    WSADATA started;
    // Winsock must be started before getaddrinfo can work.
    AfxSocketInit(&started);
    addrinfo hints = {};
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    if (::getaddrinfo(name, nullptr, &hints, &found) != 0 || !found)
        return;
    // The last IPv4 address in the list is the one used. The pointer leads into the list, so the
    // text has to be made before the list is freed.
    const sockaddr_in* last = nullptr;
    for (addrinfo* p = found; p; p = p->ai_next) {
        if (p->ai_family == AF_INET && p->ai_addr)
            last = reinterpret_cast<const sockaddr_in*>(p->ai_addr);
    }
    // Socket addresses are in network byte order, while DottedAddress and the stored ip fields use
    // host order: hence the ntohl.
    if (last)
        out = DottedAddress(ntohl(last->sin_addr.s_addr));
    ::freeaddrinfo(found);
}

CTreeItem* CMySuperGrid::HowToInsertDoxFolder(int row, const CString& name)
{
    CTreeItem* parent = GetTreeItemOfRow(row);
    if (!parent)
        return nullptr;
    auto* item = new CItemInfo;
    item->SetItemText(name);
    item->folder = 1;
    item->image = kImageFolderClosed;
    item->expanded = 0;
    item->dialOut = 0;
    // This pair of flags tells the node kinds apart: regServer marks a server, regGroup a group ID
    // below it, and recorders have neither.
    item->regServer = 1;
    item->regGroup = 0;
    CString resolved;
    GetHostByName(name, resolved);
    // For a server node the phone field holds the resolved address. It stays empty if the name
    // could not be resolved; the node is inserted all the same.
    SetField(item->phone, sizeof item->phone, resolved);
    CTreeItem* node = InsertItem(parent, item, !parent->collapsed);
    if (!node) {
        delete item;
        return nullptr;
    }
    SelectRow(GetRowOfItem(node));
    currentNode = anchorNode = node;
    Invalidate();
    UpdateWindow();
    ConsistLlistAndUpdateFile();
    return node;
}

CTreeItem* CMySuperGrid::HowToInsertDoxIdFolder(int row, const CString& server, const CString& groupId)
{
    CTreeItem* parent = GetTreeItemOfRow(row);
    if (!parent)
        return nullptr;
    auto* item = new CItemInfo;
    item->SetItemText(groupId);
    item->folder = 1;
    item->image = kImageFolderClosed;
    item->expanded = 0;
    item->dialOut = 0;
    item->regServer = 0;
    item->regGroup = 1;
    // The phone field holds the server and dialInText the group ID. SearchDoxParent compares both
    // exactly with what a result names, so the server must be written here in the form the results
    // use.
    SetField(item->phone, sizeof item->phone, server);
    std::memset(item->dialInText, 0, sizeof item->dialInText);
    // At most 16 characters are copied, and an ID of that length gets no terminator from strncpy.
    // Readers therefore go through FieldText with a size.
    std::strncpy(item->dialInText, groupId, 16);
    CTreeItem* node = InsertItem(parent, item, !parent->collapsed);
    if (!node) {
        delete item;
        return nullptr;
    }
    parent->data->expanded = 1;
    SetExpandedMark(parent->data, true);
    newGroupNode = node;
    SelectRow(GetRowOfItem(node));
    currentNode = anchorNode = node;
    Invalidate();
    UpdateWindow();
    ConsistLlistAndUpdateFile();
    return node;
}

void CMySuperGrid::SendDoxMsg()
{
    if (!regServerRoot)
        return;
    std::vector<CTreeItem*> nodes;
    CollectSubtree(regServerRoot, nodes);
    for (CTreeItem* node : nodes) {
        if (!node->data->regGroup)
            continue;
        // Clears a search left over from ReqFindMsg, so that RetDoxMsg files the coming results in
        // the tree instead of treating them as search hits.
        findPending = 0;
        if (siteOwner)
            siteOwner->ReqListMsg(FieldText(node->data->phone, sizeof node->data->phone),
                                  FieldText(node->data->dialInText, 16));
    }
}

CTreeItem* CMySuperGrid::SearchDoxParent(NLX_NODE* result)
{
    if (!regServerRoot)
        return nullptr;
    const CString server = FieldText(result->serverAddress, sizeof result->serverAddress);
    const CString group = FieldText(result->identifier, sizeof result->identifier);
    std::vector<CTreeItem*> nodes;
    CollectSubtree(regServerRoot, nodes);
    for (CTreeItem* node : nodes) {
        const CItemInfo* d = node->data;
        // Server and group must both match: the same group ID may exist on two servers.
        if (d->regGroup && FieldText(d->phone, sizeof d->phone) == server &&
            FieldText(d->dialInText, sizeof d->dialInText) == group)
            return node;
    }
    return nullptr;
}

CTreeItem* CMySuperGrid::ExistDoxItem(NLX_NODE* result, CTreeItem* group)
{
    const CString mac = FieldText(result->macText, sizeof result->macText);
    for (CTreeItem* child : group->children) {
        // The MAC text identifies a recorder within its group. Case is ignored, so a server that
        // changes between upper and lower case does not produce a second node.
        if (FieldText(child->data->macText, sizeof child->data->macText).CompareNoCase(mac) == 0)
            return child;
    }
    return nullptr;
}

void CMySuperGrid::RetDoxMsg(NLX_NODE* result)
{
    if (!result)
        return;
    // Outside a search the result is filed under its group, and the user-list entry with the same
    // MAC is updated too; a result for an unknown group is dropped. During a search the tree is
    // left alone. Both ways then go on to probe the reported address.
    if (!findPending) {
        CTreeItem* group = SearchDoxParent(result);
        if (!group)
            return;
        if (CTreeItem* known = ExistDoxItem(result, group))
            ModifyDox(result, known);
        else
            HowToInsertDoxItem(result, group);
        ModifyCamIp(result);
    }
    const CString address = FieldText(result->addressText, sizeof result->addressText);
    if (siteOwner) {
        // The address is announced as awaited before the probe is sent, so that the answer cannot
        // arrive ahead of the note.
        siteOwner->AwaitDoxAnswer(address);
        siteOwner->ReqUniQuestMsg(address);
    }
}

namespace {

CString ResultName(const NLX_NODE* result)
{
    const CString name = FieldText(result->name, sizeof result->name);
    const CString mac = FieldText(result->macText, sizeof result->macText);
    // The MAC text keeps names apart when two recorders report the same one: "Gate" becomes
    // "Gate-" and the MAC. A result without a name shows the MAC text alone.
    return name.IsEmpty() ? mac : name + "-" + mac;
}

}  // namespace

CTreeItem* CMySuperGrid::HowToInsertDoxItem(NLX_NODE* result, CTreeItem* group)
{
    if (!group)
        return nullptr;
    SetRedraw(FALSE);
    auto* item = new CItemInfo;
    item->SetItemText(ResultName(result));
    item->image = kImageOutsideList;
    item->folder = 0;
    item->dialOut = 1;
    item->regServer = 0;
    item->regGroup = 0;
    // The recorder inherits server and group ID from its group node, so a later search or dial-out
    // has them at hand without going through the parent.
    std::memcpy(item->phone, group->data->phone, sizeof item->phone);
    std::memcpy(item->dialInText, group->data->dialInText, sizeof item->dialInText);
    SetField(item->address, sizeof item->address, FieldText(result->addressText, sizeof result->addressText));
    SetField(item->macText, sizeof item->macText, FieldText(result->macText, sizeof result->macText));
    item->ip = ResultAddress(result);
    SetField(item->model, sizeof item->model, FieldText(result->model, sizeof result->model));
    SetField(item->serial, sizeof item->serial, FieldText(result->serial, sizeof result->serial));
    ParseMacText(result->macText, sizeof result->macText, item->mac);
    item->port1 = item->port2 = item->port3 = kDefaultSettingsPort;
    item->answered = 1;
    item->fromFile = 0;
    // In quiet mode the node is added without a row, and the group's image and expanded flag are
    // left untouched below.
    const bool showRow = !serverResultsQuiet && !group->collapsed;
    CTreeItem* node = InsertItem(group, item, showRow);
    if (!node) {
        delete item;
        return nullptr;
    }
    if (!serverResultsQuiet) {
        // A row of -1 means the new node is not visible. The folder image and flag follow what the
        // grid shows, not what was asked for.
        const bool shown = GetRowOfItem(node) >= 0;
        group->data->image = shown ? kImageFolderOpen : kImageFolderClosed;
        group->data->expanded = shown ? 1 : 0;
    }
    // The same recorder may also stand in the user list. That entry takes over the reported data
    // and its record is stored, while the node under the group remains.
    if (CTreeItem* same = SearchMacOfMyTreeCtrl(node)) {
        ModifyDoxNodeOfMyTreeCtrl(node, same);
        UpdateRecordOfNode(same);
    }
    return node;
}

void CMySuperGrid::ModifyDox(NLX_NODE* result, CTreeItem* node)
{
    CItemInfo* d = node->data;
    // A name already shown is kept; only an empty one is filled from the result.
    if (d->itemText.IsEmpty())
        d->itemText = ResultName(result);
    d->SetSubItemText(0, FieldText(result->serial, sizeof result->serial));
    d->SetSubItemText(1, FieldText(result->addressText, sizeof result->addressText));
    d->SetSubItemText(2, FieldText(result->macText, sizeof result->macText));
    SetField(d->model, sizeof d->model, FieldText(result->model, sizeof result->model));
    SetField(d->serial, sizeof d->serial, FieldText(result->serial, sizeof result->serial));
    SetField(d->address, sizeof d->address, FieldText(result->addressText, sizeof result->addressText));
    SetField(d->macText, sizeof d->macText, FieldText(result->macText, sizeof result->macText));
    d->ip = ResultAddress(result);
    ResultMac(result, d->mac);
    SetField(d->description, sizeof d->description, FieldText(result->name, sizeof result->name));
    // A result carries no port: the node's ports stay.
    recorderIndex.Update(node);
}

void CMySuperGrid::ModifyDoxNodeOfMyTreeCtrl(CTreeItem* source, CTreeItem* target)
{
    const CItemInfo* s = source->data;
    CItemInfo* t = target->data;
    // From here on ResDiscoverProc leaves this user-list node alone, because it skips dial-out
    // recorders.
    t->dialOut = 1;
    t->regServer = 0;
    t->regGroup = 0;
    std::memcpy(t->phone, s->phone, sizeof t->phone);
    std::memcpy(t->dialInText, s->dialInText, sizeof t->dialInText);
    std::memcpy(t->address, s->address, sizeof t->address);
    std::memcpy(t->macText, s->macText, sizeof t->macText);
    t->ip = s->ip;
    std::memcpy(t->mac, s->mac, sizeof t->mac);
    std::memcpy(t->description, s->description, sizeof t->description);
    // Only missing ports are filled in. The source has just the default 80 from the insert, and a
    // port such as 8080 set in the user list must not be lost to it.
    if (t->port1 == 0)
        t->port1 = s->port1;
    if (t->port2 == 0)
        t->port2 = s->port2;
    if (t->port3 == 0)
        t->port3 = s->port3;
    std::memset(t->hwVersion, 0, sizeof t->hwVersion);
    recorderIndex.Update(target);
}

void CMySuperGrid::ModifyCamIp(NLX_NODE* result)
{
    uint8_t mac[6];
    ResultMac(result, mac);
    // The MAC alone identifies the recorder here, since the address is the very thing that may
    // have changed.
    CTreeItem* node = FirstUnder(userRoot, recorderIndex.ByMac(mac),
                                 [&mac](CTreeItem* n) { return std::memcmp(n->data->mac, mac, 6) == 0; });
    if (!node)
        return;
    CItemInfo* d = node->data;
    d->ip = ResultAddress(result);
    SetField(d->address, sizeof d->address, FieldText(result->addressText, sizeof result->addressText));
    SetField(d->phone, sizeof d->phone, FieldText(result->serverAddress, sizeof result->serverAddress));
    std::memset(d->dialInText, 0, 16);
    std::strncpy(d->dialInText, FieldText(result->identifier, sizeof result->identifier), 16);
    recorderIndex.Update(node);
    d->SetIp(treeKind);
}

void CMySuperGrid::SetDoxItem(RES_DISCOVER_IVREL* answer)
{
    if (!answer)
        return;
    treeChanged = 1;
    // A recorder can stand both in the user list and under a registration-server group. The two
    // searches are independent, so each copy is brought up to date.
    if (CTreeItem* node = SearchMacOfMyTreeCtrl(answer)) {
        ModifyDoxNodeOfTreeCtrl(answer, node);
        node->data->SetIp(treeKind);
    }
    if (CTreeItem* node = SearchMacOfDoxTreeCtrl(answer))
        ModifyDoxNodeOfTreeCtrl(answer, node);
}

void CMySuperGrid::ModifyDoxNodeOfTreeCtrl(RES_DISCOVER_IVREL* answer, CTreeItem* node)
{
    CItemInfo* d = node->data;
    d->answered = 1;
    // The image is reset for every login slot except 2, whereas ModifyNodeOfTreeCtrl resets it
    // only for slot 1.
    if (loginSlot != 2)
        d->image = kImageUnconfirmed;
    std::memcpy(d->model, answer->model, sizeof d->model);
    std::memcpy(d->hwVersion, answer->hwVersion, sizeof d->hwVersion);
    std::memcpy(d->swVersion, answer->swVersion, sizeof d->swVersion);
    std::memcpy(d->serial, answer->serial, sizeof d->serial);
    d->ip = answer->address;
    SetField(d->address, sizeof d->address, DottedAddress(answer->address));
    std::memcpy(d->mac, answer->mac, sizeof d->mac);
    std::memcpy(d->description, answer->description, sizeof d->description);
    SetField(d->macText, sizeof d->macText, MacText(answer->mac));
    // The returned change flag is not needed: this path overwrites the fields without comparing
    // and queues no record update.
    ApplyAnswerPort(d, answer->settingsPort);
    recorderIndex.Update(node);
}

void CMySuperGrid::DeleteDox()
{
    if (!regServerRoot)
        return;
    std::vector<CTreeItem*> nodes;
    CollectSubtree(regServerRoot, nodes);
    for (CTreeItem* node : nodes) {
        if (node->data->regGroup)
            DeleteDoxItem(node);
    }
}

void CMySuperGrid::DeleteDoxItem(CTreeItem* group)
{
    if (!group)
        return;
    // Works on a copy because DeleteNode takes the child out of the group's own vector. The group
    // node itself stays.
    std::vector<CTreeItem*> children = group->children;
    for (CTreeItem* child : children) {
        // Children of a collapsed group have no row, which -1 tells the delete calls.
        const int row = group->collapsed ? -1 : GetRowOfItem(child);
        if (OnDeleteItem(child, row))
            DeleteNode(child, row, false);
    }
}

// ---- Channels ----

CTreeItem* CMySuperGrid::InsertChNodeOfListCtrl(CTreeItem* recorder, CItemInfo* recorderData, int channel,
                                                const char* name)
{
    (void)recorderData;
    auto* item = new CItemInfo;
    if (name && *name) {
        item->SetItemText(name);
    } else {
        CString text;
        // Channel 7 without a name is shown as "CH07".
        text.Format("CH%02d", channel);
        item->SetItemText(text);
    }
    item->folder = 0;
    // Channel numbers have to start at 1: a channelNo of 0 marks a recorder, which would then be
    // given a row, probed and marked as silent.
    item->channelNo = DWORD(channel);
    item->treeKind = DWORD(treeKind);
    item->image = kImageChannelOff;
    item->answered = 1;
    item->fromFile = 0;
    item->dialOut = 0;
    // The new node belongs to the tree from here, or is deleted if it cannot be placed.
    return InsertToNotRoot(recorder, item);
}

bool CMySuperGrid::CheckOnChannel(CTreeItem* recorder)
{
    if (!recorder)
        return false;
    for (CTreeItem* child : recorder->children) {
        if (child->data->image == kImageChannelOn)
            return true;
    }
    return false;
}

// ---- The owner dialog ----

void CMySuperGrid::IsDblclk(CItemInfo* item)
{
    if (siteOwner)
        siteOwner->GetConnectCamAndCloseDlg(item);
}

void CMySuperGrid::ReqFindMsg(CItemInfo* item)
{
    if (!item)
        return;
    // Set before the request goes out, so that the results reach RetDoxMsg as search hits. The
    // flag stays set until SendDoxMsg clears it.
    findPending = 1;
    // An entry of the user list has its text made from the binary MAC; other entries send the text
    // they were given.
    const CString mac = item->fromFile ? MacText(item->mac) : FieldText(item->macText, sizeof item->macText);
    const CString phone = FieldText(item->phone, sizeof item->phone);
    const CString group = FieldText(item->dialInText, sizeof item->dialInText);
    const CString serial = FieldText(item->serial, sizeof item->serial);
    if (siteOwner)
        siteOwner->ReqFindMsg(phone, group, serial, mac);
}
