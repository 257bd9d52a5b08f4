// The site tree and the site file shared with the other programs: every
// write takes the file as it is now under the file's lock and joins the
// tree's changes to it; the tree takes what the others changed, when it
// writes and whenever the file changed.
#include "framework/Framework.h"

#include "orbisk/tree/MySuperGrid.h"

#include "orbisk/SiteStorage.h"
#include "protocol/ByteReader.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

namespace {

constexpr const char* kSaveFailedText =
    "The list of recorders could not be saved to the site file.\n"
    "The change is kept here and is saved as soon as the file can be written.";

bool IsChannelNode(const CTreeItem* node)
{
    return node->data && node->data->channelNo != 0;
}

}  // namespace

// ---- Records and items ----

void CMySuperGrid::RecordOfItem(const CItemInfo* d, FILE_NODE& n)
{
    // Zeroed first, so that a folder's recorder fields and nodeNo, which is not set here, come out
    // as zeros and not as whatever the record held before.
    std::memset(&n, 0, sizeof n);
    SetField(n.name, sizeof n.name, d->itemText);
    n.folder = d->folder;
    n.dialOut = d->dialOut;
    std::memcpy(n.phone, d->phone, sizeof n.phone);
    std::memcpy(n.dialIn, d->dialInText, sizeof n.dialIn);
    std::memcpy(n.item.address, d->address, sizeof n.item.address);
    if (!d->folder) {
        std::memcpy(n.item.model, d->model, sizeof n.item.model);
        std::memcpy(n.item.swVersion, d->swVersion, sizeof n.item.swVersion);
        std::memcpy(n.item.serial, d->serial, sizeof n.item.serial);
        n.item.ip = d->ip;
        std::memcpy(n.item.mac, d->mac, sizeof n.item.mac);
        std::memcpy(n.item.passwordSaved, d->passwordSaved, sizeof n.item.passwordSaved);
        n.item.login0 = d->login0;
        std::memcpy(n.item.logins1, d->logins1, sizeof n.item.logins1);
        std::memcpy(n.item.logins2, d->logins2, sizeof n.item.logins2);
        n.item.port1 = d->port1;
        n.item.port2 = d->port2;
        n.item.port3 = d->port3;
    }
}

void CMySuperGrid::ApplyStoredFields(CItemInfo* item, const FILE_NODE& r)
{
    item->SetItemText(FieldText(r.name, sizeof r.name));
    item->dialOut = r.dialOut;
    // Phone and dial-in texts belong to dial-out records only; for any other record they are
    // blanked, so that an item already in the tree does not keep old ones.
    if (r.dialOut) {
        std::memcpy(item->phone, r.phone, sizeof item->phone);
        std::memcpy(item->dialInText, r.dialIn, sizeof r.dialIn);
        char macText[18];
        FormatMac(r.item.mac, macText);
        SetField(item->macText, sizeof item->macText, macText);
    } else {
        std::memset(item->phone, 0, sizeof item->phone);
        std::memset(item->dialInText, 0, sizeof r.dialIn);
    }
    std::memcpy(item->address, r.item.address, sizeof item->address);
    if (r.folder)
        return;
    std::memcpy(item->model, r.item.model, sizeof item->model);
    std::memcpy(item->swVersion, r.item.swVersion, sizeof item->swVersion);
    std::memcpy(item->serial, r.item.serial, sizeof item->serial);
    item->ip = r.item.ip;
    // A recorder stored without an address shows its IP in dotted form instead. The item then
    // differs from the raw record, which is why records from the file go through NormalizedRecord
    // before they are compared with the tree's.
    if (FieldEmpty(r.item.address))
        SetField(item->address, sizeof item->address, DottedAddress(r.item.ip));
    std::memcpy(item->passwordSaved, r.item.passwordSaved, sizeof item->passwordSaved);
    std::memcpy(item->mac, r.item.mac, sizeof item->mac);
    item->login0 = r.item.login0;
    std::memcpy(item->logins1, r.item.logins1, sizeof item->logins1);
    std::memcpy(item->logins2, r.item.logins2, sizeof item->logins2);
    item->port1 = r.item.port1;
    item->port2 = r.item.port2;
    item->port3 = r.item.port3;
}

void CMySuperGrid::FillItemFromRecord(CItemInfo* item, const FILE_NODE& r)
{
    item->nodeNo = r.nodeNo;
    item->treeKind = DWORD(treeKind);
    item->folder = r.folder;
    ApplyStoredFields(item, r);
    if (r.folder) {
        item->expanded = 0;
        item->image = kImageFolderClosed;
    } else {
        item->fromFile = 1;
        item->answered = 0;
        if (loginSlot == 1)
            item->image = kImageUnconfirmed;
    }
}

// Sends a record through an item and back, so that it takes the form RecordOfItem gives the same
// entry in the tree. A recorder with an empty address comes out with its dotted IP there; without
// this step such an entry would look changed in the merge. The node number does not survive, as
// neither direction carries it.
FILE_NODE CMySuperGrid::NormalizedRecord(const FILE_NODE& r)
{
    CItemInfo item;
    item.folder = r.folder;
    ApplyStoredFields(&item, StoredForm(r));
    FILE_NODE out;
    RecordOfItem(&item, out);
    ::SecureZeroMemory(&item.login0, sizeof item.login0);
    ::SecureZeroMemory(item.logins1, sizeof item.logins1);
    ::SecureZeroMemory(item.logins2, sizeof item.logins2);
    return out;
}

SiteList CMySuperGrid::NormalizedList(const std::vector<FILE_NODE>& records)
{
    SiteList list = SiteListFromRecords(records);
    for (SiteEntry& e : list)
        e.record = NormalizedRecord(e.record);
    return list;
}

// Lists the folders and recorders below the user root in pre-order, with nodes[i] the tree node of
// entry i. A parent is listed before its children. A folder A holding R1, followed by R2, gives A
// at 0 with parent -1, R1 at 1 with parent 0 and R2 at 2 with parent -1. An entry unknown to the
// base gets base -1.
SiteList CMySuperGrid::TreeSiteList(std::vector<CTreeItem*>& nodes)
{
    SiteList list;
    nodes.clear();
    if (!userRoot)
        return list;
    std::function<void(CTreeItem*, int)> walk = [&](CTreeItem* parent, int parentEntry) {
        for (CTreeItem* child : parent->children) {
            if (IsChannelNode(child))
                continue;
            SiteEntry e;
            RecordOfItem(child->data, e.record);
            e.parent = parentEntry;
            auto known = baseIndex.find(child->data);
            e.base = known != baseIndex.end() ? known->second : -1;
            list.push_back(e);
            nodes.push_back(child);
            walk(child, int(list.size() - 1));
        }
    };
    walk(userRoot, -1);
    return list;
}

// ---- The base ----

void CMySuperGrid::SetSiteBase(const std::vector<uint8_t>& bytes, const std::vector<FILE_NODE>& records,
                               const std::vector<CTreeItem*>& nodes)
{
    // From here on the tree counts as joined with these bytes: the next sync compares the file
    // with siteBaseBytes and merges against siteBase. nodes runs parallel to records; a null node
    // leaves its entry without an item.
    siteBasePath = SitePath();
    siteBaseBytes = bytes;
    siteBase = NormalizedList(records);
    baseIndex.clear();
    for (size_t i = 0; i < nodes.size() && i < siteBase.size(); ++i) {
        if (nodes[i])
            baseIndex[nodes[i]->data] = int(i);
    }
    haveSiteBase = true;
    // Taken after the write, so that CheckSiteFile does not mistake this program's own change for
    // another's.
    siteStamp = SiteStorage().Stamp(SitePath());
    WatchSiteFile(this);
}

// A copy below the user root inherits the base entry of its source. When a node is moved by
// copying it and deleting the old one, the moved entry still leads back to the one in the file.
void CMySuperGrid::NodeCopied(CTreeItem* source, CTreeItem* copy)
{
    auto known = baseIndex.find(source->data);
    if (known != baseIndex.end() && GetRootOfItem(copy) == userRoot)
        baseIndex[copy->data] = known->second;
}

bool CMySuperGrid::HasSiteFile()
{
    const std::string path = SitePath();
    return !path.empty() && !SiteStorage().IsFolder(path);
}

// ---- Writing and joining ----

bool CMySuperGrid::WriteTreeOver(const std::vector<uint8_t>& current)
{
    // SyncSiteFile calls this under the file's lock, with `current` still equal to the base, so
    // the tree can go over it without a merge. The lists are rebuilt from nothing, as leftovers
    // would go into the file.
    DeleteLlist();
    listNodes.clear();
    nodeCounter = 0;
    listEmpty = true;
    if (userRoot && !userRoot->children.empty())
        ConsistLlist(userRoot, userRoot->children.front(), 0);
    const bool serverList = HasThreeRoots() && regServerRoot;
    if (serverList) {
        nodeCounter = 0;
        if (!regServerRoot->children.empty())
            ConsistDoxLlist(regServerRoot, regServerRoot->children.front(), 0);
    }
    SetDoxListInTree(serverList);
    const std::string path = SitePath();
    std::vector<uint8_t> out;
    bool written = BuildFileFromLists(current, out) && SiteStorage().ReplaceFile(path, SiteTempPath(path), out);
    std::vector<FILE_NODE> records;
    std::vector<CTreeItem*> nodes;
    recordPlaces.clear();
    for (tagLinkedListNode* p = nodeList.head; p; p = p->next) {
        if (p->channelNo)
            continue;
        auto node = listNodes.find(p);
        CTreeItem* treeNode = node != listNodes.end() ? node->second : nullptr;
        if (written && treeNode && !p->node.folder && p->fileIndex >= 0)
            recordPlaces[treeNode->data] = {p->fileIndex, p->node.nodeNo};
        records.push_back(p->node);
        nodes.push_back(treeNode);
    }
    // The list holds passwords in clear: it goes at once.
    for (tagLinkedListNode* p = nodeList.head; p; p = p->next)
        ::SecureZeroMemory(&p->node, sizeof p->node);
    DeleteLlist();
    listNodes.clear();
    // After a failed write the base keeps its old state, so the next sync starts again from what
    // the tree last had in common with the file.
    if (written) {
        SiteFileWritten(path);
        SetSiteBase(out, records, nodes);
    }
    for (FILE_NODE& r : records)
        ::SecureZeroMemory(&r, sizeof r);
    return written;
}

// Brings tree and file together under the file's lock and returns whether that worked. If the
// file's bytes are still those of the base, the tree is written over them when `save` is set.
// Otherwise base, tree and file are merged, the tree is changed to the merge, and the file is
// written if the merge differs from it, even when `save` is false.
bool CMySuperGrid::SyncSiteFile(bool save)
{
    if (!userRoot || !HasSiteFile())
        return false;
    if (inSiteSync) {
        // A save asked for while the tree takes another's change: the next
        // check of the file writes it.
        savePending = savePending || save;
        return true;
    }
    const std::string path = SitePath();
    // A tree that read another file (the installation folder changed)
    // knows nothing of this one: what it holds is joined, nothing deleted.
    if (haveSiteBase && path != siteBasePath)
        haveSiteBase = false;
    CSiteFileLock lock(path);
    if (!lock.Held())
        return false;
    std::vector<uint8_t> bytes;
    if (SiteStorage().ReadFile(path, bytes) != CSiteStorage::kRead)
        return false;
    tagSiteFileHeader header;
    CByteReader headerReader(bytes.data(), bytes.size());
    if (!DecodeSiteHeader(headerReader, header) || header.version != kSiteVersion)
        return false;  // another program's format: never written over
    siteStamp = SiteStorage().Stamp(path);

    if (haveSiteBase && bytes == siteBaseBytes) {
        // Nobody else wrote since: the tree is the file.
        return !save || WriteTreeOver(bytes);
    }

    // Changing the tree can send messages and run hooks that ask for a save. With the flag set,
    // such a call returns at once from the check above and leaves a note in savePending, instead
    // of starting a second merge on half-changed nodes.
    inSiteSync = true;
    bool ok = false;
    if (ReadListsFromBytes(bytes)) {
        std::vector<FILE_NODE> theirRecords;
        for (tagLinkedListNode* p = nodeList.head; p; p = p->next)
            theirRecords.push_back(p->node);
        DeleteLlist();
        const SiteList theirs = NormalizedList(theirRecords);
        std::vector<CTreeItem*> oursNodes;
        const SiteList ours = TreeSiteList(oursNodes);
        // Without a base the merge gets an empty one, in which no entry can count as deleted by
        // either side.
        const SiteMerge merge = MergeSiteLists(haveSiteBase ? siteBase : SiteList(), ours, theirs);
        std::vector<CTreeItem*> mergedNodes;
        // The tree is changed before the file is written. mergedNodes comes back parallel to
        // merge.merged, with null where the tree did not take a node.
        ReconcileTree(merge, oursNodes, mergedNodes);
        std::vector<FILE_NODE> records = NumberedRecords(merge.merged);
        std::vector<uint8_t> out = bytes;
        ok = true;
        if (merge.differsFromTheirs) {
            // The merged list is written as the tree's lists are.
            DeleteLlist();
            for (const FILE_NODE& r : records)
                AppendLlist(r);
            const bool serverList = HasThreeRoots() && regServerRoot;
            if (serverList) {
                nodeCounter = 0;
                if (!regServerRoot->children.empty())
                    ConsistDoxLlist(regServerRoot, regServerRoot->children.front(), 0);
            }
            SetDoxListInTree(serverList);
            ok = BuildFileFromLists(bytes, out) && SiteStorage().ReplaceFile(path, SiteTempPath(path), out);
            for (tagLinkedListNode* p = nodeList.head; p; p = p->next)
                ::SecureZeroMemory(&p->node, sizeof p->node);
            DeleteLlist();
            if (ok)
                SiteFileWritten(path);
        }
        if (ok) {
            SetSiteBase(out, records, mergedNodes);
            recordPlaces.clear();
            if (merge.differsFromTheirs) {
                for (size_t k = 0; k < records.size(); ++k) {
                    // The list was built from these records in this order, so k serves as the
                    // index in the file.
                    if (mergedNodes[k] && !records[k].folder)
                        recordPlaces[mergedNodes[k]->data] = {int32_t(k), records[k].nodeNo};
                }
            }
        }
        for (FILE_NODE& r : records)
            ::SecureZeroMemory(&r, sizeof r);
        for (FILE_NODE& r : theirRecords)
            ::SecureZeroMemory(&r, sizeof r);
    }
    inSiteSync = false;
    return ok;
}

void CMySuperGrid::CheckSiteFile(bool force)
{
    // Only the file this tree read is looked at.
    if (!haveSiteBase || !HasSiteFile() || SitePath() != siteBasePath)
        return;
    // A busy tree must not be changed now. A forced reload is remembered in reloadWanted; an
    // ordinary one needs no note, as siteStamp stays old and the next check sees the difference
    // again.
    if (SiteFileBusy()) {
        reloadWanted = reloadWanted || force;
        return;
    }
    const tagSiteStamp now = SiteStorage().Stamp(SitePath());
    if (!force && !reloadWanted && !savePending && now == siteStamp)
        return;
    reloadWanted = false;
    // savePending is cleared only after the sync succeeded, so a failed save is tried again at the
    // next check. Success also lets SiteFileSaveFailed speak again.
    const bool saving = savePending;
    if (SyncSiteFile(saving) && saving) {
        savePending = false;
        saveFailureTold = false;
    }
}

// ReconcileTree may delete nodes and shift rows that an open editor, a drag or a captured mouse
// still relies on, so CheckSiteFile waits until these are over.
bool CMySuperGrid::SiteFileBusy()
{
    if (inSiteSync || editing || dragging || GetNameEditor() || (m_hWnd && ::GetCapture() == m_hWnd))
        return true;
    // A modal dialog or message box of this program is up: a command may
    // hold nodes of the tree while it waits for the operator.
    if (m_hWnd) {
        HWND top = ::GetAncestor(m_hWnd, GA_ROOT);
        if (top && !::IsWindowEnabled(top))
            return true;
    }
    return false;
}

// Tells the operator once per run of failures. The flag is set before the box opens, because
// messages are handled while it is up and a further failed save could come back here.
void CMySuperGrid::SiteFileSaveFailed()
{
    if (saveFailureTold)
        return;
    saveFailureTold = true;
    TreeMessageBox(0, kSaveFailedText, MB_OK | MB_ICONWARNING);
}

// ---- The tree made the merge ----

void CMySuperGrid::MoveNodeUnder(CTreeItem* node, CTreeItem* parent)
{
    // The node goes to the end of its new parent's children; ReconcileTree sorts afterwards. Rows
    // are not touched, so this must run while none are shown below the root. Indents are redone
    // for the whole sub-tree: under a parent of indent 2 the node gets 3 and its children 4.
    auto& siblings = node->parent->children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), node), siblings.end());
    parent->children.push_back(node);
    node->parent = parent;
    std::function<void(CTreeItem*)> indent = [&](CTreeItem* n) {
        n->indent = n->parent->indent + 1;
        for (CTreeItem* child : n->children)
            indent(child);
    };
    indent(node);
}

// Inserts the rows below a node that is at `row` and returns the last row used. With the node at
// row 2, an open child A with one child of its own, and a second child B, A gets row 3, its child
// 4 and B 5, and 5 is returned.
int CMySuperGrid::ShowSubtreeRows(CTreeItem* node, int row)
{
    for (CTreeItem* child : node->children) {
        InsertRowOf(child, ++row);
        child->row = row;
        if (!child->collapsed && !child->children.empty())
            row = ShowSubtreeRows(child, row);
    }
    return row;
}

// Changes the tree into the merged list but keeps the nodes it already has, so that open folders
// and pointers to kept items survive. If only fields changed, the rows just get new texts. A
// changed name, parent or set of nodes takes the long way: hide the rows, add, move, remove, sort
// and show the rows again.
void CMySuperGrid::ReconcileTree(const SiteMerge& merge, const std::vector<CTreeItem*>& oursNodes,
                                 std::vector<CTreeItem*>& merged)
{
    const size_t n = merge.merged.size();
    merged.assign(n, nullptr);
    std::unordered_set<CTreeItem*> kept;
    for (size_t k = 0; k < n; ++k) {
        const int o = merge.ours[k];
        if (o >= 0 && o < int(oursNodes.size())) {
            merged[k] = oursNodes[o];
            kept.insert(oursNodes[o]);
        }
    }
    bool structural = false;
    for (CTreeItem* node : oursNodes)
        structural = structural || !kept.count(node);
    for (size_t k = 0; k < n && !structural; ++k) {
        if (!merged[k]) {
            structural = true;
            break;
        }
        const int p = merge.merged[k].parent;
        CTreeItem* want = p < 0 ? userRoot : merged[p];
        structural = merged[k]->parent != want;
    }

    // Fields another program changed; a new name also moves the row.
    std::vector<CTreeItem*> changed;
    for (size_t k = 0; k < n; ++k) {
        CTreeItem* node = merged[k];
        if (!node)
            continue;
        FILE_NODE now;
        RecordOfItem(node->data, now);
        if (!SameRecordContent(now, merge.merged[k].record)) {
            const CString oldName = node->data->itemText;
            ApplyStoredFields(node->data, merge.merged[k].record);
            NodeChanged(node);
            changed.push_back(node);
            structural = structural || node->data->itemText != oldName;
        }
        ::SecureZeroMemory(&now, sizeof now);
    }
    std::vector<CItemInfo*> added;
    int removed = 0;
    if (!structural) {
        for (CTreeItem* node : changed)
            RefreshRowTexts(node);
    } else {
        SetRedraw(FALSE);
        CTreeItem* selected = GetTreeItemOfRow(GetSelectedRow());
        const int rootRow = GetRowOfItem(userRoot);
        const bool shown = rootRow >= 0 && !userRoot->collapsed;
        // The rows go, but with `mark` false the nodes keep their collapsed flags, so
        // ShowSubtreeRows can bring back the same open folders.
        if (shown)
            HideChildren(userRoot, false, rootRow + 1);
        // No row is shown below the root while the nodes change.
        const BYTE rootCollapsed = userRoot->collapsed;
        // With the root collapsed, IsShown is false for the nodes below it, so InsertItem leaves
        // the list control alone.
        userRoot->collapsed = 1;
        std::unordered_set<CTreeItem*> hadChildren;
        for (CTreeItem* node : merged) {
            if (node && !node->children.empty())
                hadChildren.insert(node);
        }

        // What another program added.
        for (size_t k = 0; k < n; ++k) {
            if (merged[k])
                continue;
            // This relies on parents coming before their children in the list: an added folder is
            // then already in merged[p]. If the tree refused it, its children are skipped as well.
            const int p = merge.merged[k].parent;
            CTreeItem* parent = p < 0 ? userRoot : merged[p];
            if (!parent)
                continue;
            auto* item = new CItemInfo;
            FillItemFromRecord(item, merge.merged[k].record);
            // InsertItem without update marks the parent collapsed; the state the operator left it
            // in is put back afterwards.
            const BYTE parentCollapsed = parent->collapsed;
            loadingFile = 1;
            CTreeItem* node = InsertItem(parent, item, false);
            loadingFile = 0;
            parent->collapsed = parentCollapsed;
            if (!node) {
                delete item;
                continue;
            }
            node->collapsed = 1;
            hadChildren.insert(node);
            merged[k] = node;
            if (!item->folder)
                added.push_back(item);
        }
        // What another program moved.
        for (size_t k = 0; k < n; ++k) {
            CTreeItem* node = merged[k];
            const int p = merge.merged[k].parent;
            CTreeItem* want = p < 0 ? userRoot : merged[p];
            // A node is not moved below itself, which would close the sub-tree into a ring. The
            // moves run after the additions, since the new parent may be a folder just added, and
            // before the removals, since the old parent may be about to go.
            if (node && want && node->parent != want && !IsDescendant(node, want))
                MoveNodeUnder(node, want);
        }
        // What another program removed: the topmost node of each removed
        // sub-tree goes with all below it (what stays was moved out).
        std::unordered_set<CTreeItem*> gone;
        for (CTreeItem* node : oursNodes) {
            if (!kept.count(node))
                gone.insert(node);
        }
        std::vector<CTreeItem*> tops;
        for (CTreeItem* node : oursNodes) {
            if (!gone.count(node))
                continue;
            bool under = false;
            // Removing a node takes along what is below it, so a removed node with a removed
            // ancestor must not be removed again on its own.
            for (CTreeItem* p = node->parent; p && !under; p = p->parent)
                under = gone.count(p) != 0;
            if (!under)
                tops.push_back(node);
        }
        for (CTreeItem* node : tops) {
            if (!node->data->folder)
                ++removed;
            notifyDelete = ReportsRemovedRecorders() ? 1 : 0;
            RemoveNode(node);
            notifyDelete = 0;
        }
        if (selected && gone.count(selected))
            selected = nullptr;
        // A folder that was empty and got children shows them only when the
        // operator had it open.
        for (CTreeItem* node : merged) {
            if (node && !hadChildren.count(node) && !node->children.empty())
                node->collapsed = node->data->expanded ? 0 : 1;
        }
        SortChildren(userRoot, true);
        // The root's flag comes back before the rows do, as RenumberRows and GetRowOfItem go only
        // below open nodes.
        userRoot->collapsed = rootCollapsed;
        if (shown)
            ShowSubtreeRows(userRoot, rootRow);
        RenumberRows();
        int selectRow = selected ? GetRowOfItem(selected) : -1;
        if (selectRow < 0 && rootRow >= 0) {
            selectRow = rootRow;
            selected = userRoot;
        }
        if (selectRow >= 0) {
            SelectRow(selectRow);
            EnsureVisible(selectRow, FALSE);
        }
        if (!currentNode)
            currentNode = selected;
        if (!anchorNode)
            anchorNode = selected;
        SetRedraw(TRUE);
    }
    treeChanged = 1;
    Invalidate();
    if (siteOwner && (!added.empty() || removed > 0))
        siteOwner->SiteFileReloaded(added);
}
