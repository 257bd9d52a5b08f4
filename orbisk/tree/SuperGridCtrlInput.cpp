// The tree grid and the operator: clicks and double clicks on rows and
// expand boxes, the right button, the arrow keys, renaming a node in place
// with the name editor, and moving nodes by drag and drop.
#include "framework/Framework.h"

#include "orbisk/tree/SuperGridCtrl.h"

#include "orbisk/ExploreMessages.h"
#include "orbisk/SiteFileTree.h"
#include "tessaly/pages/celledit/ListCellEdit.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

bool IsChannel(const CTreeItem* node)
{
    return node && node->data && node->data->channelNo != 0;
}

bool IsFolder(const CTreeItem* node)
{
    return node && node->data && node->data->folder != 0;
}

// Builds the key by which MergeServerRecorder recognises a recorder it already has. A dial-out
// item carries its MAC as text, the others as bytes, so both are brought to lower-case text before
// they are compared.
CString LowerMacText(const CItemInfo* data)
{
    CString key;
    if (data->dialOut) {
        key = FieldText(data->macText, sizeof data->macText);
    } else {
        char text[18];
        FormatMac(data->mac, text);
        key = text;
    }
    key.MakeLower();
    return key;
}

// A record lent to the owner for one call: zero-filled when made, and
// zeroed again before it is freed, so that the password it may carry
// never lingers in freed memory.
struct CLentNodeInfo {
    CLentNodeInfo() : info(new tagDVrNodeInfo) { std::memset(info, 0, sizeof *info); }
    ~CLentNodeInfo()
    {
        ::SecureZeroMemory(info, sizeof *info);
        delete info;
    }
    CLentNodeInfo(const CLentNodeInfo&) = delete;
    CLentNodeInfo& operator=(const CLentNodeInfo&) = delete;
    tagDVrNodeInfo* info;
};

}  // namespace

// ---- Keys ----

BOOL CSuperGridCtrl::PreTranslateMessage(MSG* pMsg)
{
    // Keys count only while the list itself has the focus; in the name editor, a child window, the
    // arrows still move the caret.
    if (pMsg->message == WM_KEYDOWN && ::GetFocus() == m_hWnd) {
        CHeaderCtrl* header = GetHeaderCtrl();
        const int last = (header ? header->GetItemCount() : 1) - 1;
        switch (pMsg->wParam) {
        case VK_LEFT:
        case VK_RIGHT: {
            // The focus cell moves by display position, from 0 to last. At either end the key is
            // swallowed and nothing changes; there is no wrapping round.
            int next = focusColumn + (pMsg->wParam == VK_LEFT ? -1 : 1);
            if (next < 0 || next > last)
                return TRUE;
            focusColumn = next;
            MakeColumnVisible(focusColumn);
            RedrawRow(GetSelectedRow());
            return TRUE;
        }
        case VK_UP:
        case VK_DOWN:
            return TRUE;
        default:
            break;
        }
    }
    return CListCtrl::PreTranslateMessage(pMsg);
}

void CSuperGridCtrl::OnKeyDownNotify(NMHDR* pNMHDR, LRESULT* pResult)
{
    OnListKey(reinterpret_cast<NMLVKEYDOWN*>(pNMHDR)->wVKey);
    *pResult = 0;
}

// ---- Clicks ----

bool CSuperGridCtrl::HitsImage(int row, int x)
{
    CTreeItem* node = GetTreeItemOfRow(row);
    CRect rowRect;
    if (!node || !GetItemRect(row, &rowRect, LVIR_BOUNDS))
        return false;
    // Only x is tested, since the row has already fixed y. For a row at 0, indent 1 and images 16
    // wide, x from 16 to 31 hits.
    const int left = rowRect.left + node->indent * imageWidth;
    return x >= left && x < left + imageWidth;
}

// Opens or closes a node and returns true only if it really changed. The hook called before each
// change may refuse it, and then the node stays as it was. Afterwards both the item's expanded
// flag and its mark follow the new state; expanded tells the caller which way it went. Callers
// switch redrawing off around this call.
bool CSuperGridCtrl::ToggleNode(CTreeItem* node, int row, bool& expanded)
{
    expanded = false;
    if (!HasChildren(node))
        return false;
    if (node->collapsed) {
        if (!OnItemExpanding(node, row))
            return false;
        ExpandItem(node, row);
        OnItemExpanded(node, row);
        node->data->expanded = 1;
        SetExpandedMark(node->data, true);
        expanded = true;
        return true;
    }
    if (!OnCollapsing(node))
        return false;
    CollapseItem(node);
    OnItemCollapsed(node);
    node->data->expanded = 0;
    SetExpandedMark(node->data, false);
    ClearExpandedMarks(node);
    return true;
}

// Returns true when the click is still free for the caller, false when it toggled a node and is
// used up. hit is filled again either way, and true also comes back for a click beside the rows,
// so callers must check hit.iItem before using it.
bool CSuperGridCtrl::ClickExpandBox(int x, int y, LVHITTESTINFO& hit)
{
    std::memset(&hit, 0, sizeof hit);
    hit.pt.x = x;
    hit.pt.y = y;
    SubItemHitTest(&hit);
    if (hit.iItem < 0)
        return true;
    CTreeItem* node = GetTreeItemOfRow(hit.iItem);
    if (!node)
        return true;
    if ((GetExtendedStyle() & LVS_EX_CHECKBOXES) && (hit.flags & LVHT_ONITEMSTATEICON)) {
        node->data->check = node->data->check ? 0 : 1;
        SetItemState(hit.iItem, INDEXTOSTATEIMAGEMASK(node->data->check ? 2 : 1), LVIS_STATEIMAGEMASK);
    }
    CRect rowRect;
    if (!HasChildren(node) || !GetItemRect(hit.iItem, &rowRect, LVIR_BOUNDS))
        return true;
    CExpandBox box = ExpandBoxAt(node->indent, imageWidth, imageHeight, rowRect.left, rowRect.top, rowRect.bottom);
    if (!box.Contains(x, y))
        return true;
    SetRedraw(FALSE);
    bool expanded = false;
    bool changed = ToggleNode(node, hit.iItem, expanded);
    SetRedraw(TRUE);
    if (changed) {
        RedrawRow(hit.iItem);
        // After opening, the list scrolls down by the number of direct children: row 5 with 4
        // children brings row 9 into view.
        int show = expanded ? hit.iItem + int(node->children.size()) : hit.iItem;
        EnsureVisible(show, FALSE);
        Invalidate();
    }
    return !changed;
}

// A first click on a node selects it and moves anchorNode there; a second click on the same node
// can arm the timer that opens the name editor. Each press first clears what the previous one left
// behind: the double-click, drag and edit-ended flags and a timer still running.
void CSuperGridCtrl::OnLButtonDown(UINT nFlags, CPoint point)
{
    if (::GetFocus() != m_hWnd)
        SetFocus();
    doubleClicked = 0;
    dragging = 0;
    editEnded = 0;
    if (editTimerArmed) {
        KillTimer(kNameEditTimer);
        editTimerArmed = 0;
    }
    LVHITTESTINFO hit = {};
    hit.pt = point;
    SubItemHitTest(&hit);
    // The order matters: OnItemLButtonDown may refuse the click, ClickExpandBox may use it up and
    // refills hit, and only then is hit.iItem the row to work on.
    if (OnItemLButtonDown(hit) && ClickExpandBox(point.x, point.y, hit) && hit.iItem >= 0) {
        const int row = hit.iItem;
        focusColumn = IndexToOrder(hit.iSubItem);
        if (focusColumn < 0)
            focusColumn = 0;
        MakeColumnVisible(focusColumn);
        // Not reached when the expand box took the click. The list can report the start of a drag
        // from inside this call, so dragStarted is tested only afterwards.
        CListCtrl::OnLButtonDown(nFlags, point);
        // Before the first click the top row counts as already clicked, so a single click on it
        // takes the branch for repeated clicks.
        if (firstClick) {
            anchorNode = GetTreeItemOfRow(0);
            firstClick = 0;
        }
        currentNode = GetTreeItemOfRow(row);
        CTreeItem* node = currentNode;
        if (node) {
            const bool onImage = HitsImage(row, point.x);
            CTreeItem* root = GetRootOfItem(node);
            if (anchorNode == currentNode) {
                bool arm;
                // The user root itself cannot be renamed by clicking, though nodes below it can;
                // under the LAN root nothing can. With three roots the registration-server tree,
                // channels and clicks on the image are left out as well.
                if (HasThreeRoots())
                    arm = node != userRoot && root != lanRoot && root != regServerRoot && !onImage &&
                          !dragStarted && !doubleClicked && !IsChannel(node);
                else
                    arm = node != userRoot && root != lanRoot && !dragStarted && !doubleClicked;
                if (arm) {
                    // The timer message carries no position, so the click is kept for OnTimer,
                    // which passes it on; StartNameEdit takes its row from pendingHit.
                    pendingFlags = nFlags;
                    pendingX = point.x;
                    pendingY = point.y;
                    pendingHit = hit;
                    editTimerArmed = 1;
                    editTimerId = SetTimer(kNameEditTimer, NameEditDelay());
                }
            } else if (node->data->dialOut && !IsFolder(node)) {
                anchorNode = currentNode;
                ReqFindMsg(node->data);
            }
            NotifyClick(node, onImage);
        }
        anchorNode = currentNode;
        RedrawRow(row);
    }
    SetRedraw(TRUE);
    Invalidate();
    UpdateWindow();
}

// Tells the owner by WM_TREE_ITEM_CLICK what was clicked. Folders send no record, only 2 or 3 as
// the last parameter, and folders with another image send nothing. Channels send a record and 0;
// recorders under the user root send a record and 1 for a click on the image, else 0.
void CSuperGridCtrl::NotifyClick(CTreeItem* node, bool onImage)
{
    if (!node || !owner)
        return;
    CItemInfo* data = node->data;
    if (data->folder) {
        if (data->image == kImageFolderClosed)
            owner->SendMessage(WM_TREE_ITEM_CLICK, 0, 2);
        else if (data->image == kImageUserRootFolder)
            owner->SendMessage(WM_TREE_ITEM_CLICK, 0, 3);
        return;
    }
    if (treeKind != 2)
        return;
    if (IsChannel(node)) {
        // The image itself holds the channel's switch state. A channel showing the off image
        // becomes on, and the record says switchedOn = 1; the next click turns it back.
        const bool on = data->image == kImageChannelOff;
        data->image = on ? kImageChannelOn : kImageChannelOff;
        // SendMessage returns only after the owner has handled the record, which is then wiped and
        // freed; the owner must copy whatever it wants to keep.
        CLentNodeInfo record;
        FillClickRecord(*record.info, node, on);
        owner->SendMessage(WM_TREE_ITEM_CLICK, reinterpret_cast<WPARAM>(record.info), 0);
        return;
    }
    if (GetRootOfItem(node) != userRoot)
        return;
    CLentNodeInfo record;
    FillClickRecord(*record.info, node, false);
    owner->SendMessage(WM_TREE_ITEM_CLICK, reinterpret_cast<WPARAM>(record.info), onImage ? 1 : 0);
}

// A channel has its own name and number, but is reached through its recorder, so serial, address,
// MAC, phone and port come from the parent's data. For a recorder all of it comes from the node
// itself.
void CSuperGridCtrl::FillClickRecord(tagDVrNodeInfo& info, CTreeItem* node, bool switchedOn)
{
    std::memset(&info, 0, sizeof info);
    const bool channel = IsChannel(node);
    CItemInfo* recorder = channel && node->parent ? node->parent->data : node->data;
    SetField(info.label, sizeof info.label, node->data->itemText);
    SetField(info.serial, sizeof info.serial, recorder->serial);
    if (channel) {
        SetField(info.address, sizeof info.address, recorder->address);
    } else {
        info.ip = recorder->ip;
        // The top byte comes first: 0x01020304 gives the parts 1, 2, 3 and 4. The longest text, 15
        // characters, fits with its terminator.
        char dotted[20];
        std::snprintf(dotted, sizeof dotted, "%d.%d.%d.%d", int(recorder->ip >> 24), int((recorder->ip >> 16) & 0xFF),
                      int((recorder->ip >> 8) & 0xFF), int(recorder->ip & 0xFF));
        SetField(info.address, sizeof info.address, dotted);
    }
    std::memcpy(info.mac, recorder->mac, sizeof info.mac);
    char phone[sizeof recorder->phone + 1] = {};
    std::memcpy(phone, recorder->phone, sizeof recorder->phone);
    SetField(info.extraText, sizeof info.extraText, phone);
    info.flag = recorder->dialOut;
    info.playPort = recorder->port3;
    info.livePort = recorder->port3;
    info.channelNo = channel ? node->data->channelNo : 0;
    info.switchedOn = channel && switchedOn ? 1 : 0;
}

// Copies most fields whole and then forces a zero into the last byte of the texts other than the
// password, so a full field loses its last character rather than its end. The lengths are those of
// the record, so the item's fields must be at least as long. flag, extraText and the two ports
// have other sources here than in FillClickRecord.
void CSuperGridCtrl::FillDragRecord(tagDVrNodeInfo& info, CTreeItem* node)
{
    std::memset(&info, 0, sizeof info);
    const CItemInfo* data = node->data;
    SetField(info.label, sizeof info.label, data->itemText);
    std::memcpy(info.model, data->model, sizeof info.model);
    std::memcpy(info.hwVersion, data->hwVersion, sizeof info.hwVersion);
    std::memcpy(info.swVersion, data->swVersion, sizeof info.swVersion);
    std::memcpy(info.serial, data->serial, sizeof info.serial);
    info.model[sizeof info.model - 1] = 0;
    info.hwVersion[sizeof info.hwVersion - 1] = 0;
    info.swVersion[sizeof info.swVersion - 1] = 0;
    info.serial[sizeof info.serial - 1] = 0;
    info.ip = data->ip;
    std::memcpy(info.address, data->address, sizeof info.address);
    info.address[sizeof info.address - 1] = 0;
    std::memcpy(info.mac, data->mac, sizeof info.mac);
    std::memcpy(info.extraText, data->description, sizeof info.extraText);
    info.extraText[sizeof info.extraText - 1] = 0;
    if (!FieldEmpty(data->login0.user)) {
        // A 16-character password fills its field: no terminator.
        std::memcpy(info.password, data->login0.password, sizeof info.password);
        info.hasPassword = 1;
    }
    info.flag = data->fromFile;
    info.playPort = data->port2;
    info.livePort = data->port1;
}

void CSuperGridCtrl::OnDblClick(NMHDR* pNMHDR, LRESULT* pResult)
{
    *pResult = 0;
    if (::GetFocus() != m_hWnd)
        SetFocus();
    doubleClicked = 1;
    const auto* activate = reinterpret_cast<NMITEMACTIVATE*>(pNMHDR);
    LVHITTESTINFO hit = {};
    hit.pt = activate->ptAction;
    SubItemHitTest(&hit);
    if (!OnItemLButtonDown(hit) || !ClickExpandBox(activate->ptAction.x, activate->ptAction.y, hit) || hit.iItem < 0)
        return;
    const int row = GetSelectedRow();
    CTreeItem* node = GetTreeItemOfRow(row);
    if (!node)
        return;
    if (IsFolder(node)) {
        if (!HasChildren(node))
            return;
        bool expanded = false;
        SetRedraw(FALSE);
        bool changed = ToggleNode(node, row, expanded);
        SetRedraw(TRUE);
        if (changed) {
            RedrawRow(row);
            EnsureVisible(expanded ? row + int(node->children.size()) : 0, FALSE);
            Invalidate();
        }
        return;
    }
    IsDblclk(node->data);
}

// A right click moves the focus cell and currentNode but leaves anchorNode alone, so it does not
// count as the first click towards a rename. Only a channel's position is kept for the rename
// command.
void CSuperGridCtrl::OnRButtonDown(UINT nFlags, CPoint point)
{
    LVHITTESTINFO hit = {};
    if (!ClickExpandBox(point.x, point.y, hit) || hit.iItem < 0)
        return;
    focusColumn = IndexToOrder(hit.iSubItem);
    if (focusColumn < 0)
        focusColumn = 0;
    MakeColumnVisible(focusColumn);
    CListCtrl::OnRButtonDown(nFlags, point);
    currentNode = GetTreeItemOfRow(hit.iItem);
    if (IsChannel(currentNode)) {
        pendingFlags = nFlags;
        pendingX = point.x;
        pendingY = point.y;
        pendingHit = hit;
    }
}

void CSuperGridCtrl::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar)
{
    if (::GetFocus() != m_hWnd)
        SetFocus();
    CListCtrl::OnHScroll(nSBCode, nPos, pScrollBar);
}

void CSuperGridCtrl::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar)
{
    if (::GetFocus() != m_hWnd)
        SetFocus();
    CListCtrl::OnVScroll(nSBCode, nPos, pScrollBar);
}

// ---- Name editing ----

void CSuperGridCtrl::OnRenameCommand()
{
    // Goes through the same timer as a second click, so the editor opens on the row saved last in
    // pendingHit.
    editTimerArmed = 1;
    editTimerId = SetTimer(kNameEditTimer, NameEditDelay());
}

void CSuperGridCtrl::OnControlLButtonDown(UINT flags, CPoint point, LVHITTESTINFO& hit)
{
    (void)flags;
    (void)point;
    if (hit.iSubItem == 0 && !dragStarted)
        StartNameEdit();
    dragStarted = 0;
}

void CSuperGridCtrl::StartNameEdit()
{
    const int row = pendingHit.iItem;
    CTreeItem* node = GetTreeItemOfRow(row);
    CRect rowRect;
    if (!node || !GetItemRect(row, &rowRect, LVIR_BOUNDS))
        return;
    if (nameEditor && ::IsWindow(nameEditor->m_hWnd))
        return;  // one editor at a time on a grid
    CRect label = LabelRect(rowRect, node->indent);
    auto* editor = new CListCellEdit(row, 0, GetItemText(row, 0), NameEditLimit());
    nameEditor = editor;
    if (!editor->Create(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, label, this, kNameEditorId)) {
        // A window that could not be made went through its last message
        // already and deleted itself.
        nameEditor = nullptr;
        return;
    }
    editing = 1;
    editRow = row;
}

void CSuperGridCtrl::OnCellEditKey()
{
    // Once this has run, the edit no longer counts as opened by the timer, so OnEndLabelEdit does
    // not make the next drag start be skipped.
    editFromTimer = 0;
}

void CSuperGridCtrl::OnCellEditorGone(CWnd* editor)
{
    if (editor == nameEditor)
        nameEditor = nullptr;
}

void CSuperGridCtrl::OnBeginLabelEdit(NMHDR* pNMHDR, LRESULT* pResult)
{
    (void)pNMHDR;
    *pResult = 0;
    const int row = GetSelectedRow();
    CTreeItem* node = GetTreeItemOfRow(row);
    CRect rowRect;
    if (!node || !GetItemRect(row, &rowRect, LVIR_BOUNDS))
        return;
    CRect label = LabelRect(rowRect, node->indent);
    CClientDC dc(this);
    dc.FillSolidRect(&label, RGB(255, 255, 255));
    dc.DrawFocusRect(&label);
}

// A null text means the edit was given up, and only the update message is sent. A name clash
// restores the selection and returns before the new name is stored. Otherwise the item is updated,
// the siblings are sorted, the rows are rebuilt and the owner is told.
void CSuperGridCtrl::OnEndLabelEdit(NMHDR* pNMHDR, LRESULT* pResult)
{
    *pResult = 0;
    const auto* info = reinterpret_cast<NMLVDISPINFOA*>(pNMHDR);
    // Makes OnBeginDrag ignore a drag reported right after the edit, until the next press clears
    // the flag.
    editEnded = 1;
    editing = 0;
    if (editFromTimer)
        skipNextBeginDrag = 1;
    const int row = info->item.iItem;
    CTreeItem* node = GetTreeItemOfRow(row);
    if (info->item.pszText && node) {
        const CString text = info->item.pszText;
        if (NameClashOnRename(node, text)) {
            SelectRow(GetRowOfItem(node));
            RenumberRows();
            Invalidate();
            SetFocus();
            return;
        }
        LVITEMA item = info->item;
        OnUpdateListViewItem(node, &item);
        skipNextBeginDrag = 0;
        CTreeItem* parent = node->parent;
        if (parent) {
            // After sorting, the parent is closed and opened again so that its rows come back in
            // the new order. The renamed node may have moved, which is why its row is looked up
            // afresh below.
            SortChildren(parent, true);
            if (OnCollapsing(parent)) {
                CollapseItem(parent);
                OnItemCollapsed(parent);
            }
            ExpandItem(parent, GetRowOfItem(parent));
            RestoreExpanded(parent);
            const bool parentIsRoot =
                parent == userRoot || parent == lanRoot || (HasThreeRoots() && parent == regServerRoot);
            if (!parentIsRoot) {
                parent->data->expanded = 1;
                SetExpandedMark(parent->data, true);
                ExpandItem(node, GetRowOfItem(node));
            }
        }
        SelectRow(GetRowOfItem(node));
        RenumberRows();
        Invalidate();
        UpdateWindow();
        NotifyRenamed(node);
    }
    SendMessage(UpdateFileMessage());
}

void CSuperGridCtrl::NotifyRenamed(CTreeItem* node)
{
    if (!owner)
        return;
    // A local copy, valid only during the SendMessage. For a channel the recorder's identity and
    // connection fields replace its own, while the name and channel number stay the channel's.
    CItemInfo copy;
    copy.CopyObjects(node->data);
    if (IsChannel(node) && node->parent) {
        const CItemInfo* recorder = node->parent->data;
        std::memcpy(copy.serial, recorder->serial, sizeof copy.serial);
        std::memcpy(copy.mac, recorder->mac, sizeof copy.mac);
        std::memcpy(copy.address, recorder->address, sizeof copy.address);
        copy.port3 = recorder->port3;
        copy.dialOut = recorder->dialOut;
        std::memcpy(copy.phone, recorder->phone, sizeof copy.phone);
    }
    owner->SendMessage(WM_RENAME_DVR, reinterpret_cast<WPARAM>(&copy), 0);
}

// ---- Timers ----

void CSuperGridCtrl::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == kNameEditTimer) {
        KillTimer(kNameEditTimer);
        editTimerArmed = 0;
        if (doubleClicked || dragging)
            return;
        editFromTimer = 1;
        // Always the base's editor, whatever a derived class does with a
        // click on a cell.
        CSuperGridCtrl::OnControlLButtonDown(pendingFlags, CPoint(pendingX, pendingY), pendingHit);
        doubleClicked = 0;
        return;
    }
    if (nIDEvent == kDragTimer) {
        OnDragTimer();
        return;
    }
    CListCtrl::OnTimer(nIDEvent);
}

// ---- Drag and drop ----

CImageList* CSuperGridCtrl::CreateDragImageEx(int row)
{
    // Draws the node's image and label into a bitmap and wraps it in a new image list, which
    // belongs to the caller; null means there is nothing to free.
    CTreeItem* node = GetTreeItemOfRow(row);
    CRect rowRect;
    if (!node || !GetItemRect(row, &rowRect, LVIR_BOUNDS))
        return nullptr;
    const int width = GetColumnWidth(0);
    const int height = rowRect.Height();
    if (width <= 0 || height <= 0)
        return nullptr;
    CClientDC screen(this);
    HDC memory = ::CreateCompatibleDC(screen.m_hDC);
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen.m_hDC, width, height);
    if (!memory || !bitmap) {
        if (bitmap)
            ::DeleteObject(bitmap);
        if (memory)
            ::DeleteDC(memory);
        return nullptr;
    }
    HGDIOBJ oldBitmap = ::SelectObject(memory, bitmap);
    RECT all = {0, 0, width, height};
    HBRUSH window = ::CreateSolidBrush(::GetSysColor(COLOR_WINDOW));
    ::FillRect(memory, &all, window);
    ::DeleteObject(window);
    LVITEMA item = {};
    item.mask = LVIF_IMAGE;
    item.iItem = row;
    GetItem(&item);
    HIMAGELIST images = reinterpret_cast<HIMAGELIST>(SendMessage(LVM_GETIMAGELIST, LVSIL_SMALL));
    if (images)
        ::ImageList_Draw(images, item.iImage, memory, 0, 0, ILD_TRANSPARENT);
    HGDIOBJ oldFont = nullptr;
    if (CFont* font = GetFont())
        oldFont = ::SelectObject(memory, font->m_hObject);
    ::SetBkMode(memory, TRANSPARENT);
    ::SetTextColor(memory, ::GetSysColor(COLOR_WINDOWTEXT));
    CString text = node->data->GetItemText();
    ::TextOutA(memory, imageWidth + 4, 0, text, text.GetLength());
    // The old font and bitmap go back before the context is deleted. ImageList_AddMasked below
    // also needs a bitmap that is selected in no device context.
    if (oldFont)
        ::SelectObject(memory, oldFont);
    ::SelectObject(memory, oldBitmap);
    ::DeleteDC(memory);

    auto* list = new CImageList;
    if (!list->Create(width, height, ILC_COLOR24 | ILC_MASK, 1, 1)) {
        delete list;
        ::DeleteObject(bitmap);
        return nullptr;
    }
    ::ImageList_AddMasked(list->m_hImageList, bitmap, RGB(255, 255, 255));
    ::DeleteObject(bitmap);
    return list;
}

// dragStarted is set even when no drag follows, because OnLButtonDown and OnControlLButtonDown
// read it to hold back the name editor. A real drag needs a row, no edit just ended and no channel
// selected.
void CSuperGridCtrl::OnBeginDrag(NMHDR* pNMHDR, LRESULT* pResult)
{
    *pResult = 0;
    if (skipNextBeginDrag) {
        skipNextBeginDrag = 0;
        dragStarted = 1;
        return;
    }
    dragStarted = 1;
    if (editEnded) {
        editEnded = 0;
        return;
    }
    const int selected = GetSelectedRow();
    if (selected >= 0) {
        currentNode = anchorNode = GetTreeItemOfRow(selected);
        if (IsChannel(currentNode))
            return;
    }
    const auto* notice = reinterpret_cast<NMLISTVIEW*>(pNMHDR);
    if (notice->iItem < 0)
        return;
    dragRow = notice->iItem;
    if (std::unique_ptr<CImageList> image{CreateDragImageEx(dragRow)}) {
        image->BeginDrag(0, CPoint(0, 0));
        CImageList::DragEnter(this, notice->ptAction);
        // With the capture the grid sees the button come up outside its window. DragEndsNow and
        // OnDragTimer take a lost capture as the end of the drag.
        SetCapture();
        dragging = 1;
    }
    if (CTreeItem* node = GetTreeItemOfRow(dragRow))
        NotifyBeginDrag(node);
}

void CSuperGridCtrl::NotifyBeginDrag(CTreeItem* node)
{
    if (!owner)
        return;
    CLentNodeInfo record;
    FillDragRecord(*record.info, node);
    owner->SendMessage(WM_BEGIN_DRAG, reinterpret_cast<WPARAM>(record.info), 0);
}

void CSuperGridCtrl::ClearDropHighlights(int keep)
{
    for (int row = GetNextItem(-1, LVNI_DROPHILITED); row >= 0; row = GetNextItem(row, LVNI_DROPHILITED)) {
        if (row != keep)
            SetItemState(row, 0, LVIS_DROPHILITED);
    }
}

// Leaves dragRow alone but resets dropRow, so a caller that still needs the target must copy it
// first, as DropDraggedNode does. No node is moved here.
void CSuperGridCtrl::EndDrag()
{
    if (dropRow >= 0)
        SetItemState(dropRow, 0, LVIS_DROPHILITED);
    ClearDropHighlights(-1);
    CImageList::DragLeave(this);
    CImageList::EndDrag();
    if (GetCapture() == this)
        ReleaseCapture();
    KillTimer(kDragTimer);
    dragging = 0;
    dropRow = -1;
    Invalidate();
}

bool CSuperGridCtrl::DragEndsNow(UINT nFlags) const
{
    // The left button alone, or with another one, lets the drag go on; right or middle alone ends
    // it. A negative key state means Escape is down now.
    const UINT buttons = nFlags & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON);
    return ::GetCapture() != m_hWnd || buttons == MK_RBUTTON || buttons == MK_MBUTTON ||
           ::GetAsyncKeyState(VK_ESCAPE) < 0;
}

void CSuperGridCtrl::OnMouseMove(UINT nFlags, CPoint point)
{
    if (dragging) {
        // Each move during a drag stops the timer, and the code below starts it again if needed,
        // so it fires only after the pointer has rested.
        KillTimer(kDragTimer);
        if (DragEndsNow(nFlags)) {
            // Ended without a drop: nothing moves when the button comes up.
            EndDrag();
        } else {
            CImageList::DragMove(point);
            dropRow = HitTest(point);
            ClearDropHighlights(dropRow);
            CTreeItem* node = GetTreeItemOfRow(dropRow);
            if (node) {
                const bool recorder = !IsFolder(node) && node != userRoot && node != regServerRoot;
                if (IsChannel(node) || recorder) {
                    // Over a recorder or a channel the drop goes to the folder
                    // that holds it; never into the registration-server root.
                    CTreeItem* folder = IsChannel(node) && node->parent ? node->parent->parent : node->parent;
                    dropRow = folder && GetRootOfItem(folder) != regServerRoot ? GetRowOfItem(folder) : -1;
                    ClearDropHighlights(-1);
                } else {
                    // The drag image is hidden while the row repaints, or moving it later would
                    // put back stale pixels. UpdateWindow forces the paint before it is shown
                    // again.
                    CImageList::DragShowNolock(FALSE);
                    SetItemState(dropRow, LVIS_DROPHILITED, LVIS_DROPHILITED);
                    UpdateWindow();
                    CImageList::DragShowNolock(TRUE);
                    CRect client;
                    GetClientRect(&client);
                    const bool nearEdge = point.y < client.top + imageHeight || point.y > client.bottom - imageHeight;
                    if (nearEdge || (node->collapsed && HasChildren(node)))
                        SetTimer(kDragTimer, kDragTimerMs);
                }
            }
        }
    }
    CListCtrl::OnMouseMove(nFlags, point);
}

CPoint CSuperGridCtrl::DragCursor()
{
    POINT cursor;
    ::GetCursorPos(&cursor);
    ScreenToClient(&cursor);
    return CPoint(cursor);
}

void CSuperGridCtrl::OnDragTimer()
{
    if (GetCapture() != this) {
        EndDrag();
        return;
    }
    // Started again at once, because the return after a scroll leaves it running for the next
    // line. The path that goes on to the end stops it there.
    SetTimer(kDragTimer, kDragTimerMs);
    const CPoint cursor = DragCursor();
    CRect client;
    GetClientRect(&client);
    const int top = GetTopIndex();
    if (cursor.y < client.top + imageHeight || cursor.y > client.bottom - imageHeight) {
        CImageList::DragShowNolock(FALSE);
        SendMessage(WM_VSCROLL, cursor.y < client.top + imageHeight ? SB_LINEUP : SB_LINEDOWN);
        CImageList::DragShowNolock(TRUE);
        // An unchanged top row means the list did not scroll, as at either end of it; the node
        // under the pointer is then looked at as usual.
        if (GetTopIndex() != top) {
            CImageList::DragMove(cursor);
            return;
        }
    }
    CImageList::DragMove(cursor);
    const int row = HitTest(cursor);
    CTreeItem* node = GetTreeItemOfRow(row);
    if (node && node->collapsed && HasChildren(node) && dragRow >= 0) {
        // Opening a node above the dragged one moves it down, so the dragged node is kept by
        // pointer and its row found again: row 10 becomes 13 after 3 rows open above it.
        CTreeItem* dragged = GetTreeItemOfRow(dragRow);
        CImageList::DragShowNolock(FALSE);
        SetRedraw(FALSE);
        int last = row;
        if (OnItemExpanding(node, row)) {
            last = ExpandItem(node, row);
            OnItemExpanded(node, row);
        }
        if (dragged)
            dragRow = GetRowOfItem(dragged);
        SetRedraw(TRUE);
        EnsureVisible(last, FALSE);
        Invalidate();
        UpdateWindow();
        CImageList::DragShowNolock(TRUE);
    }
    KillTimer(kDragTimer);
}

void CSuperGridCtrl::OnLButtonUp(UINT nFlags, CPoint point)
{
    if (dragging == 1) {
        DropDraggedNode();
        return;
    }
    CListCtrl::OnLButtonUp(nFlags, point);
}

TreeRootKind CSuperGridCtrl::RootKind(CTreeItem* root) const
{
    // One of these root pointers may be null, and the test keeps a null root from matching it.
    if (root && root == userRoot)
        return TreeRootKind::kUser;
    if (root && root == lanRoot)
        return TreeRootKind::kLan;
    if (root && root == regServerRoot)
        return TreeRootKind::kRegServer;
    return TreeRootKind::kOther;
}

void CSuperGridCtrl::NotifyDropStart()
{
    if (owner)
        owner->SendMessage(WM_DROP_ITEM, 0, 0);
}

// A move is made by copying the subtree under the new parent and then removing the source, so a
// failed copy leaves the source in place. The refusals come before redrawing is switched off; from
// there on every way out must switch it on again.
void CSuperGridCtrl::DropDraggedNode()
{
    NotifyDropStart();
    dragStarted = 0;
    // Taken now because EndDrag sets dropRow to -1.
    const int target = dropRow;
    EndDrag();
    if (target == -1 || target == dragRow)
        return;
    CTreeItem* source = GetTreeItemOfRow(dragRow);
    CTreeItem* dropOn = GetTreeItemOfRow(target);
    if (!source || !dropOn)
        return;
    CTreeItem* sourceRoot = GetRootOfItem(source);
    CTreeItem* targetRoot = GetRootOfItem(dropOn);
    if (IsRoot(source))
        return;
    // maxUserRecorders 0 means no limit. With a limit of 16, the 16 recorders already there refuse
    // one more; a move within the user tree is not checked.
    if (treeKind == 2 && sourceRoot != userRoot && targetRoot == userRoot && maxUserRecorders != 0 &&
        CountRecorders(userRoot) >= maxUserRecorders) {
        TreeMessageBox(0, "Over limite", MB_OK);
        return;
    }
    if (source->parent == dropOn)
        return;
    // The target must be a folder: a recorder stands for its parent, a channel for the parent of
    // its recorder.
    if (!IsFolder(dropOn)) {
        dropOn = IsChannel(dropOn) && dropOn->parent ? dropOn->parent->parent : dropOn->parent;
        if (!dropOn || source->parent == dropOn)
            return;
    }
    if (!DropAllowed(HasThreeRoots(), IsFolder(source), RootKind(sourceRoot), RootKind(targetRoot)))
        return;
    const bool serverToUser = sourceRoot == regServerRoot && targetRoot == userRoot && regServerRoot;
    if (serverToUser && !IsFolder(source))
        DeleteCamNotRoot(source->data->mac);

    // The checks below may give the source another name for the copy; it
    // gets its own back whatever happens.
    const CString keptText = source->data->itemText;
    // A dial-out recorder that crosses roots may already be in the target tree. Then the entry
    // there takes over its data, the source stays where it is and no copy is made.
    if (source->data->dialOut && sourceRoot != targetRoot) {
        if (MergeServerRecorder(targetRoot, source->data)) {
            source->data->itemText = keptText;
            RenumberRows();
            SetRedraw(TRUE);
            Invalidate();
            UpdateWindow();
            SendMessage(UpdateFileMessage());
            return;
        }
        source->data->itemText = keptText;
    } else if (!source->data->dialOut) {
        if (NameClashOnInsert(dropOn, source->data)) {
            source->data->itemText = keptText;
            return;
        }
    }
    // Copying a folder into itself would add to the children being walked, and removing the source
    // would take the copy with it.
    if (IsDescendant(source, dropOn)) {
        source->data->itemText = keptText;
        return;
    }

    CWaitCursor wait;
    SetRedraw(FALSE);
    // Runs before the copy so that a name it changes goes into the copy; the source then gets its
    // own name back, which matters when it stays.
    PrepareMove(source, dropOn);
    CTreeItem* moved = CopySubtree(dropOn, source);
    source->data->itemText = keptText;
    if (!moved) {
        SetRedraw(TRUE);
        Invalidate();
        return;
    }
    SelectRow(GetRowOfItem(moved));
    currentNode = anchorNode = moved;
    dragRow = -1;
    if (!IsFolder(moved)) {
        if (targetRoot == userRoot) {
            moved->data->fromFile = 1;
        } else {
            moved->data->fromFile = 0;
            moved->data->dialOut = 0;
        }
    }
    if (!(HasThreeRoots() && serverToUser)) {
        // The source leaves; in the excepted case a registration server's
        // recorder stays there and the user list gets a copy.
        const int sourceRow = GetRowOfItem(source);
        // The source may have no row, as when a folder above it is closed; then only its node is
        // removed. Rows go before nodes, since each row holds a pointer to its node.
        if (sourceRow >= 0) {
            CListCtrl::DeleteItem(sourceRow);
            HideChildren(source, true, sourceRow);
        }
        RemoveNode(source);
        RenumberRows();
        currentNode = anchorNode = moved;
    }
    NotifyMoved(moved, sourceRoot, targetRoot);
    RenumberRows();
    SetRedraw(TRUE);
    Invalidate();
    UpdateWindow();
    SendMessage(UpdateFileMessage());
}

// Acts only when the node crosses the border of the user tree: the owner gets 1 for in and 0 for
// out. It is handed the tree's own item, not a copy as in NotifyRenamed.
void CSuperGridCtrl::NotifyMoved(CTreeItem* moved, CTreeItem* sourceRoot, CTreeItem* targetRoot)
{
    CItemInfo* data = moved->data;
    if (sourceRoot != userRoot && targetRoot == userRoot) {
        data->image = loginSlot == 2 ? kImageInList : kImageUnconfirmed;
        if (data->dialOut && ParseMacText(data->macText, sizeof data->macText, data->mac) > 0)
            NodeChanged(moved);
        if (owner)
            owner->SendMessage(WM_MOVE_ITEM, 1, reinterpret_cast<LPARAM>(data));
    } else if (sourceRoot == userRoot && targetRoot != userRoot) {
        if (loginSlot == 2)
            data->image = data->answered ? kImageOutsideList : kImageUnconfirmed;
        if (owner)
            owner->SendMessage(WM_MOVE_ITEM, 0, reinterpret_cast<LPARAM>(data));
    }
}

void CSuperGridCtrl::PrepareMove(CTreeItem* source, CTreeItem* target)
{
    if (IsFolder(source)) {
        ClearExpandedMarks(source);
    } else if (GetRootOfItem(target) == lanRoot && lanRoot && GetRootOfItem(target) != userRoot &&
               FieldEmpty(source->data->address)) {
        source->data->itemText = DottedAddress(source->data->ip);
    }
    if (!IsRoot(target)) {
        target->data->image = kImageFolderOpen;
        target->data->expanded = 1;
    }
    CTreeItem* oldParent = source->parent;
    // The source is still among the children here, so a count of 1 means the old parent will be
    // empty after the move. This is why the step comes before the removal.
    if (oldParent && !IsRoot(oldParent) && oldParent->children.size() == 1)
        SetExpandedMark(oldParent->data, false);
}

// Once InsertItem succeeds the copied data is left to the tree; on failure it is deleted here.
// Children come along only under the user root; elsewhere just the node itself is copied.
CSuperGridCtrl::CTreeItem* CSuperGridCtrl::CopySubtree(CTreeItem* target, CTreeItem* source)
{
    if (!target)
        return nullptr;
    CItemInfo* copy = CopyData(source->data);
    if (!copy)
        return nullptr;
    CTreeItem* node = InsertItem(target, copy, !target->collapsed);
    if (!node) {
        delete copy;
        return nullptr;
    }
    NodeCopied(source, node);
    if (GetRootOfItem(target) == userRoot && (HasChildren(source) || IsFolder(source))) {
        CopyChildren(node, source);
        const int row = GetRowOfItem(node);
        if (!source->collapsed && HasChildren(source) && row >= 0)
            ExpandItem(node, row);
    }
    return node;
}

// Goes down recursively. A child that cannot be copied or inserted is passed over together with
// everything below it.
void CSuperGridCtrl::CopyChildren(CTreeItem* newParent, CTreeItem* source)
{
    for (CTreeItem* child : source->children) {
        CItemInfo* copy = CopyData(child->data);
        if (!copy)
            continue;
        CTreeItem* node = InsertItem(newParent, copy, false);
        if (!node) {
            delete copy;
            continue;
        }
        NodeCopied(child, node);
        CopyChildren(node, child);
    }
}

// Looks for a recorder with the same MAC below root and, on the first match, refreshes it in
// place: it becomes dial-out and takes the phone, versions, addresses and ports, but keeps its own
// name, login and position. False means no match, and DropDraggedNode goes on to copy.
bool CSuperGridCtrl::MergeServerRecorder(CTreeItem* root, CItemInfo* data)
{
    if (!root)
        return false;
    CString wanted = FieldText(data->macText, sizeof data->macText);
    wanted.MakeLower();
    std::vector<CTreeItem*> nodes;
    CollectSubtree(root, nodes);
    for (CTreeItem* node : nodes) {
        if (IsFolder(node) || LowerMacText(node->data) != wanted)
            continue;
        CTreeItem* parent = node->parent;
        // Opened so that the match has a row that can be selected.
        if (parent && parent->collapsed) {
            const int parentRow = GetRowOfItem(parent);
            if (parentRow >= 0)
                ExpandItem(parent, parentRow);
        }
        CItemInfo* target = node->data;
        if (loginSlot != 2)
            target->image = kImageUnconfirmed;
        target->dialOut = 1;
        std::memcpy(target->phone, data->phone, sizeof target->phone);
        std::memcpy(target->dialInText, data->dialInText, sizeof target->dialInText);
        std::memcpy(target->model, data->model, sizeof target->model);
        std::memcpy(target->hwVersion, data->hwVersion, sizeof target->hwVersion);
        std::memcpy(target->swVersion, data->swVersion, sizeof target->swVersion);
        std::memcpy(target->serial, data->serial, sizeof target->serial);
        std::memcpy(target->address, data->address, sizeof target->address);
        std::memcpy(target->macText, data->macText, sizeof target->macText);
        target->ip = data->ip;
        target->port3 = data->port3;
        target->port2 = data->port2;
        target->port1 = data->port1;
        NodeChanged(node);
        SelectRow(GetRowOfItem(node));
        currentNode = anchorNode = node;
        return true;
    }
    return false;
}
