/*
 * Shows the groups as a tree of groups, recorders and channels, and turns mouse actions into
 * messages to the owner window. Refresh rebuilds the items from the shared group list, one root
 * item per group in list order, so a root item's position is its list index plus 1. Whether a
 * group is shown is kept in its item's state image, which ClickItem reads and changes. A left
 * press stores the item it hit and the click notification that follows acts on it; a right press
 * opens the menu, whose commands come back through OnCommandRange.
 */
#include "framework/Framework.h"

#include "quillon/GroupTree.h"

#include <cstring>

namespace {

constexpr UINT kGroupMenu = 125;
constexpr UINT kIconRecorder = 152, kIconShown = 157, kIconHidden = 158;

// Stops at the first zero or at the field's size, so a name that fills its whole array without a
// terminator is read correctly.
CString FieldText(const char* field, size_t size)
{
    CString text;
    for (size_t i = 0; i < size && field[i]; ++i)
        text += field[i];
    return text;
}

}  // namespace

// The range entry relies on the three command ids being consecutive, with ID_GROUP_ADD lowest and
// ID_GROUP_DELETE highest.
BEGIN_MESSAGE_MAP(CGroupTree, CTreeCtrl)
    ON_WM_LBUTTONDOWN()
    ON_WM_RBUTTONDOWN()
    ON_NOTIFY_REFLECT(NM_CLICK, OnClick)
    ON_COMMAND_RANGE(ID_GROUP_ADD, ID_GROUP_DELETE, OnCommandRange)
END_MESSAGE_MAP()

CGroupTree::CGroupTree(CGroupList* groups, CWnd* owner) : m_pGroups(groups), m_pOwner(owner) {}

CGroupTree::~CGroupTree() = default;

BOOL CGroupTree::CreateTree(CWnd* parent)
{
    if (!CreateEx(WS_EX_CLIENTEDGE, WC_TREEVIEWA, nullptr,
                  WS_CHILD | WS_BORDER | TVS_SHOWSELALWAYS | TVS_LINESATROOT | TVS_HASLINES | TVS_HASBUTTONS,
                  CRect(774, 137, 774 + 233, 137 + 553), parent, IDC_GROUP_TREE_WND))
        return FALSE;
    SetBkColor(RGB(255, 255, 255));
    SendMessage(TVM_SETITEMHEIGHT, 16);
    if (m_images.Create(16, 16, ILC_COLOR24 | ILC_MASK, 5, 0)) {
        // State image 0 means "no image" to a tree control, so slot 0 is only a filler. Slots 1, 2
        // and 4 must match kGroupHidden, kGroupShown and kRecorder.
        const UINT icons[] = {kIconHidden, kIconHidden, kIconShown, kIconRecorder, kIconRecorder};
        for (UINT icon : icons)
            m_images.Add(::LoadIcon(AfxGetResourceHandle(), MAKEINTRESOURCE(icon)));
        // The control does not own its state image list, so the list has to live as long as the
        // window does.
        SetImageList(&m_images, TVSIL_STATE);
    }
    m_menu.LoadMenu(kGroupMenu);
    Refresh();
    return TRUE;
}

void CGroupTree::SetStateImage(HTREEITEM item, int image)
{
    SetItemState(item, INDEXTOSTATEIMAGEMASK(image), TVIS_STATEIMAGEMASK);
}

int CGroupTree::GetItemStateImage(HTREEITEM item) const
{
    // The state image index sits in bits 12 to 15 of the item state: kGroupShown (2) is stored as
    // 0x2000 and read back as 2.
    return static_cast<int>(GetItemState(item, TVIS_STATEIMAGEMASK) >> 12);
}

// Takes a 0-based index; past the last group the walk runs out and the result is null.
HTREEITEM CGroupTree::GroupItem(int index) const
{
    HTREEITEM item = GetRootItem();
    for (int i = 0; item && i < index; ++i)
        item = GetNextSiblingItem(item);
    return item;
}

// Only root items are compared, so a recorder or channel item, or null, gives 0.
int CGroupTree::PositionOf(HTREEITEM groupItem) const
{
    int position = 1;
    for (HTREEITEM item = GetRootItem(); item; item = GetNextSiblingItem(item), ++position)
        if (item == groupItem)
            return position;
    return 0;
}

int CGroupTree::SelectedGroup() const
{
    HTREEITEM item = GetSelectedItem();
    return item && !GetParentItem(item) ? PositionOf(item) : 0;
}

// Sent rather than posted, because ClickItem needs the owner's answer; without an owner window the
// answer is 0.
LRESULT CGroupTree::Tell(WPARAM w, LPARAM l)
{
    return m_pOwner && m_pOwner->m_hWnd ? m_pOwner->SendMessage(WM_GROUP_SELECT, w, l) : 0;
}

void CGroupTree::Refresh()
{
    DeleteAllItems();
    // The remembered handle belongs to an item that has just been deleted.
    m_hPressed = nullptr;
    for (int g = 0; m_pGroups && g < m_pGroups->GetCount(); ++g) {
        const tagGroupRecord& group = m_pGroups->Group(g);
        HTREEITEM groupItem = InsertItem(FieldText(group.szName, sizeof group.szName));
        SetStateImage(groupItem, kGroupHidden);
        for (int e = 0; e < group.nEntryCount && e < kMaxGroupMembers; ++e) {
            const tagGroupMember& member = group.Entries[e];
            // An unnamed recorder entry gets no item. A group always gets one, even unnamed, since
            // positions must stay in step with the list.
            if (!member.szName[0])
                continue;
            HTREEITEM recorder = InsertItem(FieldText(member.szName, sizeof member.szName), groupItem);
            SetStateImage(recorder, kRecorder);
            for (int c = 1; c <= kGroupChannels; ++c)
                if (member.Windows[c - 1]) {
                    // Windows is indexed from 0 and channels from 1: a nonzero Windows[4] gives
                    // "CH5".
                    CString text;
                    text.Format("CH%d", c);
                    InsertItem(text, recorder);
                }
        }
        Expand(groupItem, TVE_EXPAND);
    }
    if (HTREEITEM first = GetRootItem()) {
        SelectItem(first);
        Tell(0, 0);
    }
}

void CGroupTree::SelectGroupItem(int index, bool shown)
{
    HTREEITEM item = GroupItem(index);
    if (!item)
        return;
    SelectItem(item);
    if (m_pOwner && m_pOwner->m_hWnd)
        m_pOwner->PostMessage(WM_GROUP_SELECT, static_cast<WPARAM>(index), 0);
    SetStateImage(item, shown ? kGroupShown : kGroupHidden);
    m_nClicked = index + 1;
}

// Keeps at most one group shown by clicks. With group 1 shown, a click on group 3 sends (0, 1),
// then (1, 3); a second click on group 3 sends (0, 3). A recorder or channel item only sends (-1,
// -1).
void CGroupTree::ClickItem(HTREEITEM item)
{
    if (!item || (m_sequenceRunning && m_sequenceRunning()))
        return;
    if (GetParentItem(item)) {
        Tell(static_cast<WPARAM>(-1), -1);
        return;
    }
    const int position = PositionOf(item);
    m_nClicked = position;
    if (GetItemStateImage(item) == kGroupShown) {
        Tell(0, position);
        SetStateImage(item, kGroupHidden);
        return;
    }
    for (HTREEITEM other = GetRootItem(); other; other = GetNextSiblingItem(other))
        if (other != item && GetItemStateImage(other) == kGroupShown) {
            Tell(0, PositionOf(other));
            SetStateImage(other, kGroupHidden);
        }
    // The owner may refuse by answering 0; the group then stays marked hidden.
    if (Tell(1, position))
        SetStateImage(item, kGroupShown);
}

// Expand buttons and the blank space beside a label do not count as the item, so expanding a group
// does not show it.
HTREEITEM CGroupTree::ItemAt(CPoint point) const
{
    UINT flags = 0;
    HTREEITEM item = HitTest(point, &flags);
    return (flags & (TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON)) ? item : nullptr;
}

void CGroupTree::OnLButtonDown(UINT flags, CPoint point)
{
    // Stored before the base class runs, since the tree control can send NM_CLICK from within its
    // own button-down handling.
    m_hPressed = ItemAt(point);
    CTreeCtrl::OnLButtonDown(flags, point);
}

void CGroupTree::OnClick(NMHDR*, LRESULT* result)
{
    *result = 0;
    ClickItem(m_hPressed);
}

bool CGroupTree::IsCommandEnabled(UINT id, bool onGroup) const
{
    if (m_sequenceRunning && m_sequenceRunning())
        return false;
    if (id == ID_GROUP_ADD)
        return !onGroup && (!m_pGroups || m_pGroups->GetCount() < kMaxGroups);
    return onGroup;
}

void CGroupTree::OnRButtonDown(UINT, CPoint point)
{
    UINT flags = 0;
    HTREEITEM hit = HitTest(point, &flags);
    HTREEITEM item = (flags & (TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON)) ? hit : nullptr;
    m_hPressed = item;
    if (item)
        SelectItem(item);
    int sub = -1;
    if (item && !GetParentItem(item) && ItemHasChildren(item)) {
        // Submenu 1 is for a group with recorder items, submenu 0 for empty space. A press beside
        // a label has a hit but no item, and opens nothing.
        sub = 1;
    } else if (!hit) {
        SelectItem(nullptr);
        sub = 0;
    }
    if (sub < 0 || !m_menu.GetSafeHmenu())
        return;
    CMenu* popup = m_menu.GetSubMenu(sub);
    if (!popup)
        return;
    for (UINT id : {ID_GROUP_ADD, ID_GROUP_EDIT, ID_GROUP_DELETE})
        popup->EnableMenuItem(id, MF_BYCOMMAND | (IsCommandEnabled(id, sub == 1) ? MF_ENABLED : MF_GRAYED));
    CPoint screen = point;
    ClientToScreen(&screen);
    popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, this);
    Tell(1, -1);
}

void CGroupTree::OnCommandRange(UINT id)
{
    // Tested again because the sequence may have started while the menu was open.
    if (!IsCommandEnabled(id, id != ID_GROUP_ADD))
        return;
    if (m_pOwner && m_pOwner->m_hWnd)
        m_pOwner->SendMessage(WM_GROUP_COMMAND, id - ID_GROUP_ADD);
}
