/*
 * Shows recorders with their channels as a tree and lets clicks check the channels of a camera
 * group. A press stores the item under the mouse; the click notification then hands it to
 * ClickItem, which changes the channel checks, adjusts the running total m_nChecked and derives
 * the recorder's own check from its channels. The checks themselves live in the items' state
 * images, so the total has to follow each change to them. m_hMarked holds the dial-up recorder
 * chosen by a click, so that choosing another asks first.
 */
#include "framework/Framework.h"

#include "quillon/GroupCheckTree.h"

#include "quillon/RecorderTable.h"

#include <cstring>

namespace {

constexpr UINT kOneDialupString = 61130;   // only one recorder by dial-in
constexpr UINT kTooManyString = 61116;     // up to %d cameras in a group
constexpr UINT kIconUnchecked = 153, kIconPartly = 154, kIconChecked = 155;

// Compares no more than the shorter field, so text that fills its field without a terminator is
// not read past the end. With fields of 32 and 20 bytes, texts that agree in their first 20
// characters count as equal.
bool SameText(const char* a, size_t aSize, const char* b, size_t bSize)
{
    const size_t n = aSize < bSize ? aSize : bSize;
    return std::strncmp(a, b, n) == 0;
}

}  // namespace

BEGIN_MESSAGE_MAP(CGroupCheckTree, CTreeCtrl)
    ON_WM_LBUTTONDOWN()
    ON_WM_RBUTTONDOWN()
    ON_NOTIFY_REFLECT(NM_CLICK, OnClick)
END_MESSAGE_MAP()

CGroupCheckTree::CGroupCheckTree(const tagGroupRecord* editing, CWnd* dialog) : m_pEditing(editing), m_pDialog(dialog)
{
}

CGroupCheckTree::~CGroupCheckTree() = default;

BOOL CGroupCheckTree::CreateTree(CWnd* parent, UINT id, CRecorderTable* table)
{
    CRect window;
    parent->GetWindowRect(&window);
    const CRect place(10, 38, 10 + window.Width() - 30, 38 + window.Height() - 90);
    if (!Create(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT |
                    TVS_SHOWSELALWAYS,
                place, parent, id))
        return FALSE;
    SendMessage(TVM_SETITEMHEIGHT, 16);
    if (m_images.Create(16, 16, ILC_COLOR24 | ILC_MASK, 4, 0)) {
        m_images.Add(::LoadIcon(AfxGetResourceHandle(), MAKEINTRESOURCE(kIconUnchecked)));  // 0: never shown
        // The position in the list is the state number that SetCheckState stores, so the order of
        // these icons has to match the check states.
        for (UINT icon : {kIconUnchecked, kIconPartly, kIconChecked})
            m_images.Add(::LoadIcon(AfxGetResourceHandle(), MAKEINTRESOURCE(icon)));
        SetImageList(&m_images, TVSIL_STATE);
    }
    Build(table);
    return TRUE;
}

// The item data set here ties the tree to the records: a recorder item holds its index in
// m_recorders, a channel item its number from 1. m_recorders keeps pointers, not copies, so the
// records must stay valid while the tree uses them. A null table gives an empty tree.
void CGroupCheckTree::Build(CRecorderTable* table)
{
    m_recorders.clear();
    m_nChecked = 0;
    for (int row = 0; table && row < table->GetCapacity(); ++row) {
        const tagDVrInfo* record = table->GetRecord(row);
        if (!record || (!record->name[0] && !record->serial[0]))
            continue;
        char name[sizeof record->name + 1] = {};
        std::memcpy(name, record->name, sizeof record->name);
        HTREEITEM recorder = InsertItem(name);
        SetItemData(recorder, m_recorders.size());
        SetCheckState(recorder, kUnchecked);
        m_recorders.push_back(record);
        const tagGroupMember* member = nullptr;
        for (int e = 0; m_pEditing && e < m_pEditing->nEntryCount && e < kMaxGroupMembers && !member; ++e) {
            const tagGroupMember& m = m_pEditing->Entries[e];
            // An empty name or serial is not compared; otherwise it would match a member whose
            // field is empty too.
            if ((record->name[0] && SameText(record->name, sizeof record->name, m.szName, sizeof m.szName)) ||
                (record->serial[0] && SameText(record->serial, sizeof record->serial, m.szSerial, sizeof m.szSerial)))
                member = &m;
        }
        const int channels = record->channelCount ? record->channelCount : kGroupChannels;
        for (int c = 1; c <= channels && c <= kGroupChannels; ++c) {
            CString text;
            text.Format("CH%d", c);
            HTREEITEM channel = InsertItem(text, recorder);
            SetItemData(channel, static_cast<DWORD_PTR>(c));
            // CH1 reads Windows[0]. Stored channels beyond kMaxChannels stay unchecked, which
            // keeps the total within the limit.
            const bool checked = member && member->Windows[c - 1] != 0 && m_nChecked < kMaxChannels;
            SetCheckState(channel, checked ? kChecked : kUnchecked);
            m_nChecked += checked ? 1 : 0;
        }
        UpdateRecorderState(recorder);
    }
    if (HTREEITEM first = GetRootItem())
        SelectItem(first);
}

int CGroupCheckTree::GetCheckState(HTREEITEM item) const
{
    // The state image number sits in bits 12 to 15: state 2 is stored as 0x2000, and the shift
    // gives 2 back.
    return static_cast<int>(GetItemState(item, TVIS_STATEIMAGEMASK) >> 12);
}

void CGroupCheckTree::SetCheckState(HTREEITEM item, int state)
{
    SetItemState(item, INDEXTOSTATEIMAGEMASK(state), TVIS_STATEIMAGEMASK);
}

HTREEITEM CGroupCheckTree::RecorderItem(int n) const
{
    HTREEITEM item = GetRootItem();
    for (int i = 0; item && i < n; ++i)
        item = GetNextSiblingItem(item);
    return item;
}

HTREEITEM CGroupCheckTree::ChannelItem(HTREEITEM recorder, int channel) const
{
    for (HTREEITEM item = recorder ? GetChildItem(recorder) : nullptr; item; item = GetNextSiblingItem(item))
        if (static_cast<int>(GetItemData(item)) == channel)
            return item;
    return nullptr;
}

const tagDVrInfo* CGroupCheckTree::RecordOf(HTREEITEM recorderItem) const
{
    const size_t n = recorderItem ? GetItemData(recorderItem) : m_recorders.size();
    return n < m_recorders.size() ? m_recorders[n] : nullptr;
}

int CGroupCheckTree::Ask(UINT text, UINT type)
{
    if (m_ask)
        return m_ask(text, type);
    CString message;
    message.LoadString(text);
    if (text == kTooManyString) {
        const CString format = AfxCheckedFormat(message, "Camera can be added up to %d in a group.");
        message.Format(format, kMaxChannels);
    }
    return AfxMessageBox(message, type);
}

// With countChannels, each checked channel also comes off m_nChecked; without it the total stays
// as it was.
void CGroupCheckTree::UncheckRecorder(HTREEITEM recorder, bool countChannels)
{
    for (HTREEITEM c = GetChildItem(recorder); c; c = GetNextSiblingItem(c)) {
        if (GetCheckState(c) == kChecked && countChannels)
            --m_nChecked;
        SetCheckState(c, kUnchecked);
    }
    SetCheckState(recorder, kUnchecked);
}

// Has to run after a recorder's channels change. Three of four checked gives partly, four of four
// gives checked; a dial-up recorder shows partly even when its only channel is checked.
void CGroupCheckTree::UpdateRecorderState(HTREEITEM recorder)
{
    int checked = 0, all = 0;
    for (HTREEITEM c = GetChildItem(recorder); c; c = GetNextSiblingItem(c)) {
        ++all;
        checked += GetCheckState(c) == kChecked ? 1 : 0;
    }
    const bool dialup = IsDialup(RecordOf(recorder));
    SetCheckState(recorder, checked == 0 ? kUnchecked : (checked == all && !dialup) ? kChecked : kPartlyChecked);
}

void CGroupCheckTree::ClickItem(HTREEITEM item)
{
    if (!item)
        return;
    const int state = GetCheckState(item);
    if (IsRecorderItem(item)) {
        const tagDVrInfo* record = RecordOf(item);
        if (state != kUnchecked) {
            UncheckRecorder(item, true);
            if (item == m_hMarked)
                m_hMarked = nullptr;
            return;
        }
        const bool dialup = IsDialup(record);
        if (dialup && m_hMarked && m_hMarked != item) {
            if (Ask(kOneDialupString, MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
                return;
            // The marked recorder holds one channel.
            UncheckRecorder(m_hMarked, true);
            m_hMarked = nullptr;
        }
        if (m_nChecked >= kMaxChannels) {
            Ask(kTooManyString, MB_OK | MB_ICONWARNING);
            return;
        }
        if (dialup)
            m_hMarked = item;
        // Channels are taken in order until the limit. With two places left, a network recorder of
        // four channels gets CH1 and CH2 and shows as partly checked; a dial-up recorder stops
        // after its first.
        for (HTREEITEM c = GetChildItem(item); c && m_nChecked < kMaxChannels; c = GetNextSiblingItem(c)) {
            SetCheckState(c, kChecked);
            ++m_nChecked;
            if (dialup)
                break;
        }
        UpdateRecorderState(item);
        return;
    }

    HTREEITEM recorder = GetParentItem(item);
    const tagDVrInfo* record = RecordOf(recorder);
    const bool dialup = IsDialup(record);
    if (state == kChecked) {
        SetCheckState(item, kUnchecked);
        --m_nChecked;
        UpdateRecorderState(recorder);
        // The mark goes with the last channel; left in place, it would make the next dial-up
        // choice ask about a recorder that holds nothing.
        if (recorder == m_hMarked && GetCheckState(recorder) == kUnchecked)
            m_hMarked = nullptr;
        return;
    }
    // With a mark set, a dial-up choice skips the limit: the marked recorder's channel comes off
    // before the new one is counted, so a full total does not grow.
    if (!dialup || !m_hMarked) {
        if (m_nChecked >= kMaxChannels) {
            Ask(kTooManyString, MB_OK | MB_ICONWARNING);
            return;
        }
    } else if (m_hMarked != recorder) {
        if (Ask(kOneDialupString, MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
            return;
        // The marked recorder's one channel moves here.
        UncheckRecorder(m_hMarked, true);
    }
    if (dialup) {
        // A dial-up recorder keeps only this channel checked. An edited
        // group's dial-up recorder is not marked yet and may hold several
        // channels (it may have been reached by network when they were
        // chosen): each one unchecked here is counted off.
        for (HTREEITEM c = GetChildItem(recorder); c; c = GetNextSiblingItem(c)) {
            if (GetCheckState(c) == kChecked)
                --m_nChecked;
            SetCheckState(c, kUnchecked);
        }
        m_hMarked = recorder;
    }
    SetCheckState(item, kChecked);
    ++m_nChecked;
    UpdateRecorderState(recorder);
}

HTREEITEM CGroupCheckTree::ItemAt(CPoint point) const
{
    UINT flags = 0;
    HTREEITEM item = HitTest(point, &flags);
    // HitTest also returns an item for its expand button and indent; filtering the flags keeps
    // such presses from changing a check.
    return (flags & (TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON)) ? item : nullptr;
}

void CGroupCheckTree::OnLButtonDown(UINT flags, CPoint point)
{
    // Must come before the base call: the tree control sends NM_CLICK from within its own
    // button-down handling, and OnClick reads m_hPressed.
    m_hPressed = ItemAt(point);
    CTreeCtrl::OnLButtonDown(flags, point);
}

void CGroupCheckTree::OnRButtonDown(UINT, CPoint point)
{
    m_hPressed = ItemAt(point);
    if (m_hPressed)
        SelectItem(m_hPressed);
}

void CGroupCheckTree::OnClick(NMHDR*, LRESULT* result)
{
    *result = 0;
    ClickItem(m_hPressed);
}
