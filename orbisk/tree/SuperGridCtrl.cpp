// The tree grid's nodes and rows: building, expanding, collapsing, sorting,
// walking and removing nodes, and the recorder operations of the dialogs.
// Drawing is in SuperGridCtrlDraw.cpp, the operator's input in
// SuperGridCtrlInput.cpp.
#include "framework/Framework.h"

#include "orbisk/tree/SuperGridCtrl.h"

#include "orbisk/ExploreMessages.h"
#include "orbisk/OrbiskResources.h"
#include "resources/orbisk/OrbiskRes.h"
#include "tessaly/pages/celledit/ListCellEdit.h"

#include <algorithm>
#include <functional>

IMPLEMENT_DYNAMIC(CSuperGridCtrl, CListCtrl)

BEGIN_MESSAGE_MAP(CSuperGridCtrl, CListCtrl)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_MOUSEMOVE()
    ON_WM_TIMER()
    ON_WM_RBUTTONDOWN()
    ON_WM_HSCROLL()
    ON_WM_VSCROLL()
    ON_NOTIFY_REFLECT(NM_DBLCLK, OnDblClick)
    ON_NOTIFY_REFLECT(LVN_BEGINDRAG, OnBeginDrag)
    ON_NOTIFY_REFLECT(LVN_KEYDOWN, OnKeyDownNotify)
    ON_NOTIFY_REFLECT(LVN_BEGINLABELEDITA, OnBeginLabelEdit)
    ON_NOTIFY_REFLECT(LVN_ENDLABELEDITA, OnEndLabelEdit)
    ON_WM_MEASUREITEM_REFLECT()
    ON_COMMAND(kRenameCommand, OnRenameCommand)
END_MESSAGE_MAP()

CSuperGridCtrl::CSuperGridCtrl()
    : notifyDelete(0), loginSlot(0), maxUserRecorders(0), treeKind(0), treeChanged(0), owner(nullptr),
      anchorNode(nullptr), currentNode(nullptr), lanRoot(nullptr), userRoot(nullptr), regServerRoot(nullptr),
      imageWidth(0), imageHeight(0), focusColumn(0), dragRow(-1), dropRow(-1), dragging(0), smallImages(nullptr),
      editFromTimer(0), skipNextBeginDrag(0), editing(0), editRow(-1), editTimerArmed(0), doubleClicked(0),
      pendingHit(), pendingX(0), pendingY(0), pendingFlags(0), editTimerId(0), editEnded(0), dragStarted(0),
      firstClick(1), nameEditor(nullptr)
{
}

CSuperGridCtrl::~CSuperGridCtrl()
{
    // The window (and an open editor with it) goes first, while this object
    // can still hear the editor say it is gone.
    if (m_hWnd && ::IsWindow(m_hWnd))
        DestroyWindow();
    for (CTreeItem* root : roots) {
        delete root->data;
        delete root;
    }
    roots.clear();
}

BOOL CSuperGridCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    COrbiskScope scope;
    return CListCtrl::Create(dwStyle, rect, pParentWnd, nID);
}

BOOL CSuperGridCtrl::PreCreateWindow(CREATESTRUCTA& cs)
{
    cs.style |= kGridStyles;
    return CListCtrl::PreCreateWindow(cs);
}

int CSuperGridCtrl::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CListCtrl::OnCreate(lpCreateStruct) == -1)
        return -1;
    owner = GetParent();
    const tagTreeColours colours = TreeColours();
    linePen.CreatePen(PS_SOLID, 1, colours.line);
    boxPen.CreatePen(PS_SOLID, 1, colours.box);
    signPen.CreatePen(PS_SOLID, 1, colours.sign);
    boxBrush.CreateSolidBrush(colours.boxFill);
    editFromTimer = 0;
    skipNextBeginDrag = 0;
    editing = 0;
    editTimerArmed = 0;
    doubleClicked = 0;
    editEnded = 0;
    dragStarted = 0;
    firstClick = 1;
    dragRow = -1;
    dropRow = -1;
    dragging = 0;
    return 0;
}

void CSuperGridCtrl::OnDestroy()
{
    KillTimer(kDragTimer);
    KillTimer(kNameEditTimer);
    if (dragging) {
        CImageList::DragLeave(this);
        CImageList::EndDrag();
        dragging = 0;
    }
    CListCtrl::OnDestroy();
}

// ---- Rows ----

void CSuperGridCtrl::SetColumnTexts(CTreeItem* node, int row)
{
    CHeaderCtrl* header = GetHeaderCtrl();
    int columns = header ? header->GetItemCount() : 1;
    // Column 0 is the item text, which InsertRowOf and RefreshRowTexts set; column n shows
    // sub-item n - 1, so column 1 takes GetSubItem(0).
    for (int column = 1; column < columns; ++column)
        SetItemText(row, column, node->data->GetSubItem(column - 1));
}

// Adds one row for a node and ties the two together by the row's lParam, which GetTreeItemOfRow
// reads back. Only the list control changes here; linking the node into the tree and renumbering
// the rows is left to the caller.
void CSuperGridCtrl::InsertRowOf(CTreeItem* node, int row)
{
    LVITEMA item = {};
    item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_INDENT;
    item.iItem = row;
    CString text = node->data->GetItemText();
    item.pszText = text.GetBuffer(0);
    item.lParam = reinterpret_cast<LPARAM>(node);
    item.iIndent = node->indent;
    int at = CListCtrl::InsertItem(&item);
    text.ReleaseBuffer();
    if (at < 0)
        return;
    if (node->data->GetCheck())
        SetItemState(at, INDEXTOSTATEIMAGEMASK(2), LVIS_STATEIMAGEMASK);
    SetColumnTexts(node, at);
}

CSuperGridCtrl::CTreeItem* CSuperGridCtrl::InsertRootItem(CItemInfo* data)
{
    if (!data)
        data = new CItemInfo;
    auto* node = new CTreeItem;
    node->data = data;
    node->indent = 1;
    InsertRowOf(node, GetItemCount());
    roots.push_back(node);
    RenumberRows();
    NodeAdded(node);
    return node;
}

namespace {

// Looks at the ancestors only: a collapsed node is itself shown as long as nothing above it is
// collapsed.
bool IsShown(const CTreeItem* node)
{
    for (const CTreeItem* p = node->parent; p; p = p->parent) {
        if (p->collapsed)
            return false;
    }
    return true;
}

bool NodeLess(const CTreeItem* a, const CTreeItem* b)
{
    return SiblingLess(a->data->folder != 0, a->data->itemText.GetString(), b->data->folder != 0,
                       b->data->itemText.GetString());
}

}  // namespace

// Links new data below a parent and returns its node, or null when there is no parent or the name
// is refused. On null, data passed in stays the caller's to free; otherwise the node owns it. With
// `update` false, or below a parent whose children are not on show, no row is added and the parent
// is left collapsed until ExpandItem opens it.
CSuperGridCtrl::CTreeItem* CSuperGridCtrl::InsertItem(CTreeItem* parent, CItemInfo* data, bool update)
{
    treeChanged = 1;
    if (!parent)
        return nullptr;
    bool ownData = data == nullptr;
    if (ownData)
        data = new CItemInfo;
    // This may also rewrite the item's name, so it has to come before the search for the sorted
    // place.
    if (NameClashOnInsert(parent, data)) {
        if (ownData)
            delete data;
        return nullptr;
    }
    auto* node = new CTreeItem;
    node->data = data;
    node->indent = parent->indent + 1;
    node->parent = parent;
    // Keeping the children sorted as they come is the order a full sort
    // after the append gives, without sorting everything again each time.
    if (SortsChildrenOf(parent)) {
        auto at = std::upper_bound(parent->children.begin(), parent->children.end(), node, NodeLess);
        parent->children.insert(at, node);
    } else {
        parent->children.push_back(node);
    }
    // Only the parent's children changed: their own sub-trees are as
    // sorted as they were, and sorting them again on every insertion makes
    // loading a large tree quadratic.
    SortChildren(parent, false);
    const bool parentShowsChildren = IsShown(parent) && !parent->collapsed;
    if (!update || !parentShowsChildren) {
        // A parent whose children are on show would lose the match of rows
        // and nodes if only its mark changed: its rows go with it.
        if (parentShowsChildren && parent->children.size() > 1) {
            int parentRow = GetRowOfItem(parent);
            if (parentRow >= 0) {
                HideChildren(parent, true, parentRow + 1);
                RenumberRows();
            }
        }
        parent->collapsed = 1;
        NodeAdded(node);
        return node;
    }
    // The node is already linked, so the walk in GetRowOfItem gives the row it should take,
    // although the list control does not have it yet.
    int row = GetRowOfItem(node);
    if (row >= 0) {
        InsertRowOf(node, row);
        RenumberRows();
    }
    NodeAdded(node);
    return node;
}

// Puts a node's children into NodeLess order if SortsChildrenOf allows it; equal names keep their
// order, and children already in order are only checked. With `recursive` set the walk also goes
// below nodes whose own children are not sorted. Rows are not moved, so rows on show must be
// brought into line by the caller.
void CSuperGridCtrl::SortChildren(CTreeItem* node, bool recursive)
{
    if (!node)
        return;
    if (SortsChildrenOf(node) && node->children.size() > 1 &&
        !std::is_sorted(node->children.begin(), node->children.end(), NodeLess))
        std::stable_sort(node->children.begin(), node->children.end(), NodeLess);
    if (recursive) {
        for (CTreeItem* child : node->children)
            SortChildren(child, true);
    }
}

void CSuperGridCtrl::DeleteNode(CTreeItem* node, int row, bool select)
{
    if (!node)
        return;
    SetRedraw(FALSE);
    if (row >= 0) {
        // Once the node's own row is gone, its first child has moved up to `row`, so the children
        // are hidden from there and not from row + 1.
        CListCtrl::DeleteItem(row);
        HideChildren(node, true, row);
    }
    if (node->parent)
        RemoveNode(node);
    else
        DeleteRootNode(node);
    RenumberRows();
    if (row >= 1 && select) {
        int count = GetItemCount();
        // The row that moved up is selected, or the last one if the deleted row was at the end:
        // with 5 rows and row 4 deleted, 4 remain and row 3 is taken.
        int selectRow = row < count ? row : count - 1;
        if (selectRow >= 0) {
            SelectRow(selectRow);
            currentNode = anchorNode = GetTreeItemOfRow(selectRow);
        }
    }
    SetRedraw(TRUE);
    Invalidate();
    UpdateWindow();
}

// Opens a collapsed node at `row` and returns the last row it added. A node that has no children,
// is already open or is not on show (row -1) is left alone, and `row` comes back unchanged.
int CSuperGridCtrl::ExpandItem(CTreeItem* node, int row)
{
    if (!node || node->children.empty() || !node->collapsed || row < 0)
        return row;
    LVITEMA indent = {};
    indent.mask = LVIF_INDENT;
    indent.iItem = row;
    indent.iIndent = node->indent;
    SetItem(&indent);
    node->collapsed = 0;
    int last = row;
    // One repaint for all the rows, not one per row and cell.
    SetRedraw(FALSE);
    // Only the direct children get rows, so they must be collapsed themselves; HideChildren sees
    // to that by marking the open sub-tree when a node is closed. With the node at row 2 and three
    // children, they get rows 3 to 5 and 5 is returned.
    for (size_t k = 0; k < node->children.size(); ++k) {
        last = row + 1 + int(k);
        InsertRowOf(node->children[k], last);
    }
    SetRedraw(TRUE);
    RenumberRows();
    return last;
}

void CSuperGridCtrl::CollapseItem(CTreeItem* node)
{
    if (!HasChildren(node))
        return;
    int row = GetRowOfItem(node);
    SetRedraw(FALSE);
    if (row >= 0)
        HideChildren(node, true, row + 1);
    else
        node->collapsed = 1;
    RenumberRows();
    SetRedraw(TRUE);
}

// Deletes the rows of a node's children, the first of which is at firstRow, and of what is open
// below them. With `mark` set the nodes also become collapsed; without it they keep their open
// state, which ReconcileTree needs to show them again.
void CSuperGridCtrl::HideChildren(CTreeItem* node, bool mark, int firstRow)
{
    if (!HasChildren(node) || node->collapsed)
        return;
    node->collapsed = mark ? 1 : 0;
    for (CTreeItem* child : node->children) {
        // A child's own sub-tree goes before the child, so the next sibling moves up to firstRow.
        // With A at row 3, its child at 4 and B at 5, rows 4 and 3 are deleted, and B is then at
        // 3.
        HideChildren(child, mark, firstRow + 1);
        CListCtrl::DeleteItem(firstRow);
    }
}

void CSuperGridCtrl::RestoreExpanded(CTreeItem* node)
{
    if (!node)
        return;
    for (CTreeItem* child : node->children) {
        if (!child->data->folder)
            continue;
        // ExpandItem comes before the recursion: until this folder is open its children have no
        // row, and GetRowOfItem would give -1, with which ExpandItem does nothing.
        if (child->data->expanded) {
            ExpandItem(child, GetRowOfItem(child));
            child->data->image = kImageFolderOpen;
            RestoreExpanded(child);
        } else {
            child->data->image = kImageFolderClosed;
        }
    }
}

void CSuperGridCtrl::ClearExpandedMarks(CTreeItem* node)
{
    if (!node)
        return;
    if (node->data && node->data->folder)
        SetExpandedMark(node->data, false);
    for (CTreeItem* child : node->children)
        ClearExpandedMarks(child);
}

void CSuperGridCtrl::SetExpandedMark(CItemInfo* data, bool on)
{
    if (!data || !data->folder)
        return;
    data->expanded = on ? 1 : 0;
    data->image = on ? kImageFolderOpen : kImageFolderClosed;
}

// ---- Walking ----

CSuperGridCtrl::CTreeItem* CSuperGridCtrl::GetNextTreeItem(CTreeItem* root, CTreeItem* from, bool shownOnly)
{
    // Steps through the sub-tree of `root` in display order: first child, else next sibling, else
    // the next sibling of the nearest ancestor below `root` that has one. At the end it returns
    // `from` itself, not null, so a loop has to stop when the node no longer changes.
    if (!root || !from)
        return from;
    if (!from->children.empty() && !(shownOnly && from->collapsed))
        return from->children.front();
    for (CTreeItem* node = from; node && node != root; node = node->parent) {
        CTreeItem* parent = node->parent;
        if (!parent)
            break;
        auto at = std::find(parent->children.begin(), parent->children.end(), node);
        if (at != parent->children.end() && ++at != parent->children.end())
            return *at;
    }
    return from;
}

void CSuperGridCtrl::CollectSubtree(CTreeItem* node, std::vector<CTreeItem*>& out) const
{
    if (!node)
        return;
    out.push_back(node);
    for (CTreeItem* child : node->children)
        CollectSubtree(child, out);
}

// Counts rows by walking the open nodes from the top and not by the stored row numbers, so it is
// right even before RenumberRows has run; the cost grows with the nodes on show. With one open
// root holding A and B, the root is 0, A 1 and B 2. A node below a collapsed one gives -1.
int CSuperGridCtrl::GetRowOfItem(CTreeItem* node)
{
    if (!node || !IsShown(node))
        return -1;
    int row = 0;
    int found = -1;
    std::function<bool(CTreeItem*)> walk = [&](CTreeItem* n) {
        if (n == node) {
            found = row;
            return true;
        }
        ++row;
        if (!n->collapsed) {
            for (CTreeItem* child : n->children) {
                if (walk(child))
                    return true;
            }
        }
        return false;
    };
    for (CTreeItem* root : roots) {
        if (walk(root))
            break;
    }
    return found;
}

// Gives the nodes on show their row numbers in display order. Hidden nodes keep an old number, so
// `row` means something only for a shown node.
void CSuperGridCtrl::RenumberRows()
{
    int row = 0;
    std::function<void(CTreeItem*)> walk = [&](CTreeItem* n) {
        n->row = row++;
        if (!n->collapsed) {
            for (CTreeItem* child : n->children)
                walk(child);
        }
    };
    for (CTreeItem* root : roots)
        walk(root);
}

CSuperGridCtrl::CTreeItem* CSuperGridCtrl::GetRootOfItem(CTreeItem* node) const
{
    if (!node)
        return nullptr;
    while (node->parent)
        node = node->parent;
    return IsRoot(node) ? node : nullptr;
}

bool CSuperGridCtrl::IsRoot(CTreeItem* node) const
{
    return node && std::find(roots.begin(), roots.end(), node) != roots.end();
}

int CSuperGridCtrl::GetRootIndex(CTreeItem* node) const
{
    auto at = std::find(roots.begin(), roots.end(), node);
    return at == roots.end() ? -1 : int(at - roots.begin());
}

// A node counts as its own descendant, which ForgetSubtree and the test before a move in
// ReconcileTree rely on; a null node is below nothing.
bool CSuperGridCtrl::IsDescendant(CTreeItem* root, CTreeItem* node) const
{
    for (CTreeItem* p = node; p; p = p->parent) {
        if (p == root)
            return true;
    }
    return false;
}

// Deletes a node that hangs below a root, with its sub-tree, but leaves the rows of the list
// control to the caller. Roots and nodes outside the tree are ignored; roots go through
// DeleteRootNode.
void CSuperGridCtrl::RemoveNode(CTreeItem* node)
{
    if (!node || !node->parent || !GetRootOfItem(node))
        return;
    // The owner is told while the node still exists, and gets a copy that lives on this stack
    // frame. SendMessage returns once the owner has handled it, so the owner must take what it
    // wants to keep before then.
    if (notifyDelete && !node->data->folder && node->data->channelNo == 0) {
        CItemInfo copy;
        copy.CopyObjects(node->data);
        if (owner)
            owner->SendMessage(WM_DELETE_ITEM, 0, reinterpret_cast<LPARAM>(&copy));
    }
    for (CTreeItem* child : node->children)
        NotifyDeletedRecorders(child);
    ForgetSubtree(node);
    auto& siblings = node->parent->children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), node), siblings.end());
    delete node->data;
    delete node;
}

// Unlike RemoveNode, this sends no WM_DELETE_ITEM for the recorders below the root. The named root
// pointers are cleared, since code such as NameClashOnInsert compares against them.
void CSuperGridCtrl::DeleteRootNode(CTreeItem* node)
{
    auto at = std::find(roots.begin(), roots.end(), node);
    if (at == roots.end())
        return;
    ForgetSubtree(node);
    roots.erase(at);
    if (node == userRoot)
        userRoot = nullptr;
    if (node == lanRoot)
        lanRoot = nullptr;
    if (node == regServerRoot)
        regServerRoot = nullptr;
    delete node->data;
    delete node;
}

void CSuperGridCtrl::ForgetSubtree(CTreeItem* node)
{
    // Nothing may keep pointing into nodes that are about to go.
    if (IsDescendant(node, currentNode))
        currentNode = nullptr;
    if (IsDescendant(node, anchorNode))
        anchorNode = nullptr;
}

void CSuperGridCtrl::NodeAdded(CTreeItem*)
{
}

void CSuperGridCtrl::NodeCopied(CTreeItem*, CTreeItem*)
{
}

// ReconcileTree calls this after it put stored fields into a node already in the tree, so that a
// derived tree can refresh what it worked out from the old ones.
void CSuperGridCtrl::NodeChanged(CTreeItem*)
{
}

void CSuperGridCtrl::SetItemInfo(CTreeItem* node, CItemInfo* data, bool update)
{
    if (!node)
        return;
    node->data = data;
    if (update)
        RefreshRowTexts(node);
}

POSITION CSuperGridCtrl::GetFirstChildPos(CTreeItem* node) const
{
    // A POSITION here is a child's index plus one, so that null can mean the end: for three
    // children the values are 1, 2, 3 and then null. It goes stale when children are added,
    // removed or sorted. The roots are walked in the same way.
    return HasChildren(node) ? reinterpret_cast<POSITION>(INT_PTR(1)) : nullptr;
}

CSuperGridCtrl::CTreeItem* CSuperGridCtrl::GetNextChild(CTreeItem* node, POSITION& pos) const
{
    size_t index = size_t(reinterpret_cast<INT_PTR>(pos)) - 1;
    if (!node || !pos || index >= node->children.size()) {
        pos = nullptr;
        return nullptr;
    }
    pos = index + 1 < node->children.size() ? reinterpret_cast<POSITION>(INT_PTR(index + 2)) : nullptr;
    return node->children[index];
}

POSITION CSuperGridCtrl::GetRootHeadPosition() const
{
    return roots.empty() ? nullptr : reinterpret_cast<POSITION>(INT_PTR(1));
}

CSuperGridCtrl::CTreeItem* CSuperGridCtrl::GetNextRoot(POSITION& pos) const
{
    size_t index = size_t(reinterpret_cast<INT_PTR>(pos)) - 1;
    if (!pos || index >= roots.size()) {
        pos = nullptr;
        return nullptr;
    }
    pos = index + 1 < roots.size() ? reinterpret_cast<POSITION>(INT_PTR(index + 2)) : nullptr;
    return roots[index];
}

CSuperGridCtrl::CTreeItem* CSuperGridCtrl::GetTreeItemOfRow(int row) const
{
    if (row < 0 || row >= GetItemCount())
        return nullptr;
    return reinterpret_cast<CTreeItem*>(GetItemData(row));
}

int CSuperGridCtrl::GetSelectedRow() const
{
    return GetNextItem(-1, LVNI_SELECTED);
}

void CSuperGridCtrl::SelectRow(int row)
{
    if (row < 0)
        return;
    SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    SetSelectionMark(row);
}

// A hidden node needs no refresh, as InsertRowOf reads its texts when its row comes back.
void CSuperGridCtrl::RefreshRowTexts(CTreeItem* node)
{
    if (!node || !IsShown(node))
        return;
    int row = GetRowOfItem(node);
    if (row < 0)
        return;
    SetRedraw(FALSE);
    SetItemText(row, 0, node->data->GetItemText());
    SetColumnTexts(node, row);
    SetRedraw(TRUE);
}

void CSuperGridCtrl::RedrawRow(int row)
{
    if (row < 0)
        return;
    CRect rect;
    if (!GetItemRect(row, &rect, LVIR_BOUNDS))
        return;
    InvalidateRect(&rect);
    UpdateWindow();
}

// `column` is a place in the display order, not a column index: GetColumnOrderArray gives the
// column at each place. A column cut off on either side is scrolled towards the left edge. With
// 300 pixels before it, a width of 100, no scrolling yet and a client width of 350, 300 + 100 is
// more than 350, so the list scrolls by 300.
void CSuperGridCtrl::MakeColumnVisible(int column)
{
    CHeaderCtrl* header = GetHeaderCtrl();
    int count = header ? header->GetItemCount() : 0;
    if (column < 0 || column >= count)
        return;
    std::vector<int> order(size_t(count), 0);
    GetColumnOrderArray(order.data(), count);
    int offset = 0;
    for (int i = 0; i < column; ++i)
        offset += GetColumnWidth(order[size_t(i)]);
    int width = GetColumnWidth(order[size_t(column)]);
    CRect client;
    GetClientRect(&client);
    int left = offset - GetScrollPos(SB_HORZ);
    if (left < 0 || left + width > client.right) {
        Scroll(CSize(left, 0));
        Invalidate();
    }
}

// Gives the display place of a column. With the order 2, 0, 1, column 0 is at place 1. Without
// header columns only column 0 has a place.
int CSuperGridCtrl::IndexToOrder(int column)
{
    CHeaderCtrl* header = GetHeaderCtrl();
    int count = header ? header->GetItemCount() : 0;
    if (count <= 0)
        return column == 0 ? 0 : -1;
    std::vector<int> order(size_t(count), 0);
    GetColumnOrderArray(order.data(), count);
    for (int i = 0; i < count; ++i) {
        if (order[size_t(i)] == column)
            return i;
    }
    return -1;
}

// ---- Recorder operations ----

namespace {

bool IsRecorder(const CTreeItem* node)
{
    return !node->data->folder && node->data->channelNo == 0;
}

}  // namespace

// Counts the recorders in a sub-tree, the node itself included unless it is a root. Channel nodes
// are passed over with whatever is below them.
int CSuperGridCtrl::CountRecorders(CTreeItem* node)
{
    if (!node)
        return 0;
    int count = IsRecorder(node) && !IsRoot(node) ? 1 : 0;
    for (CTreeItem* child : node->children) {
        if (child->data->channelNo != 0)
            continue;
        count += CountRecorders(child);
    }
    return count;
}

void CSuperGridCtrl::DeleteChildNodes(CTreeItem* recorder)
{
    if (!recorder)
        return;
    // Each child goes with its own sub-tree.
    std::vector<CTreeItem*> children = recorder->children;
    // The loop runs over a copy, since DeleteNode takes each child out of recorder->children. The
    // row is looked up afresh each time because earlier deletions moved the rest up.
    for (CTreeItem* child : children)
        DeleteNode(child, GetRowOfItem(child), true);
}

void CSuperGridCtrl::SetChannelImages(CTreeItem* recorder, int channel, bool on)
{
    std::vector<CTreeItem*> nodes;
    CollectSubtree(recorder, nodes);
    for (CTreeItem* node : nodes) {
        if (node != recorder && int(node->data->channelNo) == channel)
            node->data->image = on ? kImageChannelOn : kImageChannelOff;
    }
    SetRedraw(TRUE);
    Invalidate();
    UpdateWindow();
}

// Channel -1 selects the recorder itself. Otherwise the channel's node is selected if it is on
// show; with no shown match currentNode ends up null.
void CSuperGridCtrl::SelectChannelNode(CTreeItem* recorder, int channel)
{
    if (!recorder)
        return;
    if (channel == -1) {
        int row = GetRowOfItem(recorder);
        SelectRow(row);
        currentNode = row >= 0 ? recorder : nullptr;
        return;
    }
    std::vector<CTreeItem*> nodes;
    CollectSubtree(recorder, nodes);
    currentNode = nullptr;
    for (CTreeItem* node : nodes) {
        if (node == recorder || int(node->data->channelNo) != channel)
            continue;
        int row = GetRowOfItem(node);
        if (row < 0)
            continue;
        SelectRow(row);
        currentNode = node;
    }
}

bool CSuperGridCtrl::SiblingNameExists(CTreeItem* node, const CString& text)
{
    if (!node || !node->parent)
        return false;
    for (CTreeItem* sibling : node->parent->children) {
        if (sibling != node && sibling->data->itemText == text)
            return true;
    }
    return false;
}

bool CSuperGridCtrl::NameFreeAmongChildren(CTreeItem* node, const CString& text)
{
    if (!node)
        return true;
    for (CTreeItem* child : node->children) {
        if (child->data->itemText == text)
            return false;
    }
    return true;
}

// Reports the recorders of a sub-tree, children before the node, each as a temporary copy as in
// RemoveNode. It sends nothing unless notifyDelete is set and there is an owner.
void CSuperGridCtrl::NotifyDeletedRecorders(CTreeItem* node)
{
    if (!node)
        return;
    for (CTreeItem* child : node->children)
        NotifyDeletedRecorders(child);
    if (notifyDelete && !node->data->folder && node->data->channelNo == 0 && owner) {
        CItemInfo copy;
        copy.CopyObjects(node->data);
        owner->SendMessage(WM_DELETE_ITEM, 0, reinterpret_cast<LPARAM>(&copy));
    }
}

// ---- Virtual operations: the base behaviour ----

void CSuperGridCtrl::DeleteCamNotRoot(unsigned char*) {}
void CSuperGridCtrl::DeleteCamNotRoot(unsigned, int) {}
void CSuperGridCtrl::IsDblclk(CItemInfo*) {}
void CSuperGridCtrl::ReqFindMsg(CItemInfo*) {}
CItemInfo* CSuperGridCtrl::CopyData(CItemInfo*) { return nullptr; }
int CSuperGridCtrl::GetIcon(CTreeItem*) { return 0; }
COLORREF CSuperGridCtrl::GetCellRGB() { return 0x00CB9169; }
bool CSuperGridCtrl::OnItemExpanding(CTreeItem*, int) { return true; }
bool CSuperGridCtrl::OnItemExpanded(CTreeItem*, int) { return true; }
bool CSuperGridCtrl::OnCollapsing(CTreeItem*) { return true; }
bool CSuperGridCtrl::OnItemCollapsed(CTreeItem*) { return true; }
bool CSuperGridCtrl::OnDeleteItem(CTreeItem*, int) { return true; }
bool CSuperGridCtrl::OnVkReturn() { return false; }
bool CSuperGridCtrl::OnItemLButtonDown(LVHITTESTINFO&) { return true; }

void CSuperGridCtrl::OnUpdateListViewItem(CTreeItem* node, LVITEMA* item)
{
    if (!node || !item || !item->pszText)
        return;
    if (item->iSubItem == 0)
        node->data->itemText = item->pszText;
    else
        node->data->SetSubItemText(item->iSubItem - 1, item->pszText);
    SetItemText(item->iItem, item->iSubItem, item->pszText);
}

// ---- The form ----

bool CSuperGridCtrl::HasThreeRoots() const
{
    return treeKind >= 0 && treeKind <= 2;
}

int CSuperGridCtrl::NameEditLimit() const
{
    return 24;
}

UINT CSuperGridCtrl::NameEditDelay() const
{
    return 300;
}

CSuperGridCtrl::tagTreeColours CSuperGridCtrl::TreeColours() const
{
    return {RGB(192, 192, 192), RGB(198, 198, 198), RGB(0, 0, 0), RGB(255, 255, 255)};
}

void CSuperGridCtrl::RowColours(bool selected, COLORREF& background, COLORREF& text) const
{
    background = ::GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
    text = ::GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
}

UINT CSuperGridCtrl::UpdateFileMessage() const
{
    return WM_UPDATE_TREE_FILE;
}

// Only a folder's children are sorted; the channel nodes below a recorder keep the order they were
// added in.
bool CSuperGridCtrl::SortsChildrenOf(CTreeItem* node) const
{
    return node && node->data && node->data->folder;
}

// Checks, and may change, the name of an item about to be inserted. In the user list a name used
// by a sibling is refused, with a message unless the item is a channel. Elsewhere nothing is
// refused: a repeated name gets a number instead.
bool CSuperGridCtrl::NameClashOnInsert(CTreeItem* parent, CItemInfo* data)
{
    CTreeItem* root = GetRootOfItem(parent);
    const bool userList = root == userRoot && root;
    // Below a root other than the user list's and the registration server's, an item is named
    // after its address.
    if (root != userRoot && root != regServerRoot)
        data->itemText = data->address;
    if (userList) {
        for (CTreeItem* child : parent->children) {
            if (child->data->itemText == data->itemText) {
                if (data->channelNo == 0)
                    TreeMessageBox(IDS_NAME_IN_USE, OrbiskString(IDS_NAME_IN_USE), MB_OK | MB_ICONWARNING);
                return true;
            }
        }
        return false;
    }
    int same = 0;
    for (CTreeItem* child : parent->children) {
        if (data->itemText == child->data->address)
            ++same;
    }
    // A second item with the same address is named with the address followed by (2), a third with
    // (3), because the siblings' addresses compared above carry no number.
    if (same > 0)
        data->itemText.Format("%s(%d)", data->address, same + 1);
    return false;
}

bool CSuperGridCtrl::NameClashOnRename(CTreeItem* node, const CString& text)
{
    if (!SiblingNameExists(node, text))
        return false;
    TreeMessageBox(IDS_NAME_IN_USE, OrbiskString(IDS_NAME_IN_USE), MB_OK | MB_ICONWARNING);
    return true;
}

void CSuperGridCtrl::OnListKey(UINT)
{
}

int CSuperGridCtrl::TreeMessageBox(UINT stringId, const CString& text, UINT type)
{
    (void)stringId;
    return MessageBox(text, nullptr, type);
}
