/*
 * Collects recorder log records in a time-ordered event list and shows those that pass a time
 * window, a channel set and a filter. LoadLogBlock posts each record as a heap item and ends an
 * answer with a rebuild message; OnItem inserts the items and OnRebuild makes the rows, both on
 * the panel's thread. The window bounds are shared between threads under windowLock. SetChannels
 * and OnFilterChanged request a rebuild themselves, but SetWindow only stores its bounds, so its
 * caller has to follow it with PostRebuild.
 */
#include "framework/Framework.h"

#include "moravel/windows/EventLogDlg.h"

#include "moravel/media/DvrTime.h"
#include "moravel/media/PBNetCtrl.h"
#include "moravel/windows/DateTimeText.h"
#include "moravel/windows/MediaRangeDlg.h"
#include "moravel/windows/PlaybackMainWnd.h"
#include "moravel/windows/TraceFile.h"
#include "resources/moravel/MoravelRes.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// Numbers the blocks in the trace; it advances only while the trace file can be opened.
int g_nLogTraceBlocks = 0;

namespace {

const COLORREF kPanelColour = RGB(0x4F, 0x75, 0xDE);
const char kTraceName[] = "recv_log.txt";

struct tagEventText {
    uint32_t cls;
    UINT id;
    const char* text;
};
// Describe searches this table by event class and puts the low byte of the code in place of %d. An
// event whose class is not listed gets no row.
const tagEventText kEventTexts[] = {
    {0x10, IDS_EV_INPUT_ALARM, "Input Alarm %d"},   {0x12, IDS_EV_MOTION, "Motion Cam. %d"},
    {0x14, IDS_EV_RELAY_ON, "Relay %d On"},         {0x15, IDS_EV_RELAY_OFF, "Relay %d Off"},
    {0x30, IDS_EV_VIDEO_LOSS, "Video Loss Cam. %d"}, {0x60, IDS_EV_TEXT, "Text Input"},
    {0x100, IDS_EV_REC_START, "Recording Start"},   {0x101, IDS_EV_REC_STOP, "Recording Stop"},
};

}  // namespace

BEGIN_MESSAGE_MAP(CEventLogDlg, CDialog)
    ON_WM_SIZE()
    ON_WM_CTLCOLOR()
    ON_WM_ERASEBKGND()
    ON_WM_CONTEXTMENU()
    ON_CBN_SELCHANGE(IDC_EL_FILTER, OnFilterChanged)
    ON_NOTIFY(NM_DBLCLK, IDC_EL_LIST, OnRowDoubleClick)
    ON_MESSAGE(WM_EVLOG_ITEM, OnItem)
    ON_MESSAGE(WM_EVLOG_CLEAR, OnClear)
    ON_MESSAGE(WM_EVLOG_REBUILD, OnRebuild)
    ON_MESSAGE(WM_NET_ERROR, OnIgnored)
END_MESSAGE_MAP()

CEventLogDlg::CEventLogDlg() : CDialog(IDD_EVENT_LOG) {}

CEventLogDlg::~CEventLogDlg()
{
    if (g_pEventList == &events)
        g_pEventList = nullptr;
    // The list control shows rows owned by this object, so the window goes before they are freed.
    if (m_hWnd)
        DestroyWindow();
    events.RemoveAll();
    FreeRows();
}

BOOL CEventLogDlg::Create(CWnd* parent)
{
    return CDialog::Create(IDD_EVENT_LOG, parent);
}

BOOL CEventLogDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    background.CreateSolidBrush(kPanelColour);
    list.SubclassDlgItem(IDC_EL_LIST, this);
    filterCombo.SubclassDlgItem(IDC_EL_FILTER, this);
    filterLabel.SubclassDlgItem(IDC_EL_LABEL, this);
    CString time, description;
    time.LoadString(IDS_EL_TIME);
    description.LoadString(IDS_EL_DESCRIPTION);
    list.InsertColumn(0, time, LVCFMT_LEFT, 54);
    list.InsertColumn(1, description, LVCFMT_LEFT, 167);
    list.SetExtendedStyle(list.GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    // The order matters: the selected index is stored directly as the filter value.
    for (const char* f : {"All", "Motion", "Input Alarm", "Text"})
        filterCombo.AddString(f);
    filterCombo.SetCurSel(0);
    g_pEventList = &events;
    // The trace starts empty with the panel.
    CTraceFile(kTraceName).Open(true);
    // WM_SIZE can arrive before the controls are subclassed. OnSize does no layout until this is
    // set, so the first one is done here.
    initialised = true;
    CRect client;
    GetClientRect(&client);
    Layout(client.Width(), client.Height());
    return TRUE;
}

void CEventLogDlg::Layout(int w, int h)
{
    list.MoveWindow(2, 26, w - 4, h - 28);
    filterLabel.MoveWindow(2, 3, 80, 20);
    // The height of a drop-down combo box includes its opened list.
    filterCombo.MoveWindow(83, 2, w - 85, 500);
}

void CEventLogDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    if (initialised)
        Layout(cx, cy);
}

HBRUSH CEventLogDlg::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    // The returned brush must outlive this call, so it is a member and not a local.
    if (nCtlColor == CTLCOLOR_STATIC || nCtlColor == CTLCOLOR_DLG) {
        pDC->SetTextColor(RGB(255, 255, 255));
        pDC->SetBkColor(kPanelColour);
        return static_cast<HBRUSH>(background.GetSafeHandle());
    }
    return CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
}

BOOL CEventLogDlg::OnEraseBkgnd(CDC* pDC)
{
    CRect client;
    GetClientRect(&client);
    ::FillRect(pDC->m_hDC, &client, static_cast<HBRUSH>(background.GetSafeHandle()));
    return TRUE;
}

// Takes ownership of the block. Returns true, with first and last set, only for the block that
// ends an answer; otherwise both are left untouched.
bool CEventLogDlg::LoadLogBlock(tagETCFRAME* block, int32_t& first, int32_t& last)
{
    if (!block)
        return false;
    // Releases the block on every way out, the early returns included.
    std::unique_ptr<tagETCFRAME, void (*)(tagETCFRAME*)> owned(block, [](tagETCFRAME* b) {
        ReleaseFrameBlock(b);
    });
    const size_t size = std::min<size_t>(block->length, kMaxEtcData);
    if (!m_hWnd || size == 0)
        return false;
    CTraceFile traceFile(kTraceName);
    // Without a trace file the pointer is null and the records are still posted.
    CTraceFile* trace = traceFile.Open(false) ? &traceFile : nullptr;
    if (trace)
        trace->Printf("< RECV LOG BLOCK Count(%d) Size(%d) >\n", g_nLogTraceBlocks++, static_cast<int>(size));
    const bool whole = ForEachLogRecord(block->data, size, [&](const tagLOGRECORD& r) {
        auto* item = new tagEVENTITEM;
        // Zeroing also empties the item's text, which Describe tests before appending it.
        std::memset(item, 0, sizeof(*item));
        // 10 seconds and 250 milliseconds become 10.25.
        item->time = r.seconds + r.millis * 0.001;
        item->code = r.eventCode;
        // Text events, such as code 0x6001, get category 4 whatever the record says.
        item->category = (r.eventCode >> 8) == 0x60 ? 4 : r.category;
        item->channel = static_cast<uint8_t>(r.channel & 0xFF);
        if (trace) {
            char when[kDvrTimeTextSize];
            FormatDvrTime(when, r.seconds);
            trace->Printf("Time tm %d ms %d %s Code H(%x) Channel H(%x) Category H(%x) Cnt(%d)\n",
                          static_cast<int>(r.seconds), r.millis, when, r.eventCode, item->channel, item->category,
                          g_nLogTraceBlocks);
        }
        // The list's ends after this answer include what is still on its way.
        if (!answerSeen || item->time < answerFirst)
            answerFirst = item->time;
        if (!answerSeen || item->time > answerLast)
            answerLast = item->time;
        answerSeen = true;
        // Once posted, the item belongs to the message and OnItem takes it over; if posting fails
        // it has to be deleted here.
        if (!PostMessage(WM_EVLOG_ITEM, 0, reinterpret_cast<LPARAM>(item)))
            delete item;
    });
    if (!whole && trace)
        trace->Puts("\n @@@ Break Log @@@\n");
    // Zero leaves the answer open: answerFirst, answerLast and answerSeen carry over to the next
    // block.
    if (block->infoByte2 == 0) {
        if (trace)
            trace->Printf("< LOG Block End Count %d >\n\n", g_nLogTraceBlocks);
        return false;
    }
    // Posted after the items, so the rebuild is handled once they have been through OnItem.
    PostRebuild();
    if (trace) {
        trace->Printf("\n< LAST Log Block End Count %d >\n", 0);
        trace->Printf("< LOG Block End Count %d >\n\n", g_nLogTraceBlocks);
        trace->Flush();
    }
    // The reported range joins the list with this answer, as some posted items may not be inserted
    // yet. A list from 100 to 200 and an answer from 150 to 260.5 give 100 to 260, the fraction
    // being dropped.
    double listFirst = 0, listLast = 0;
    const bool listed = events.FirstLast(listFirst, listLast);
    if (listed || answerSeen) {
        double a = listed ? listFirst : answerFirst, b = listed ? listLast : answerLast;
        if (answerSeen) {
            a = std::min(a, answerFirst);
            b = std::max(b, answerLast);
        }
        loadedFirst = static_cast<int32_t>(a);
        loadedLast = static_cast<int32_t>(b);
    } else {
        loadedFirst = loadedLast = 0;
    }
    // The next answer starts its own range.
    answerSeen = false;
    if (trace) {
        if (listed || loadedFirst) {
            char from[kDvrTimeTextSize], to[kDvrTimeTextSize];
            FormatDvrTime(from, loadedFirst);
            FormatDvrTime(to, loadedLast);
            trace->Printf("< LogRange from %s to %s >\n", from, to);
        }
    }
    first = loadedFirst;
    last = loadedLast;
    return true;
}

void CEventLogDlg::SetWindow(int32_t from, int32_t to)
{
    std::lock_guard<std::mutex> hold(windowLock);
    windowFrom = from;
    windowTo = to;
}

void CEventLogDlg::PostClear()
{
    if (m_hWnd)
        PostMessage(WM_EVLOG_CLEAR, 0, 0);
}

void CEventLogDlg::PostRebuild()
{
    if (m_hWnd)
        PostMessage(WM_EVLOG_REBUILD, 0, 0);
}

void CEventLogDlg::SetChannels(int count, const uint8_t* list)
{
    // At most four channels are kept; a negative count gives none, and then only items on channel
    // 255 are shown.
    channelCount = std::max(0, std::min(count, 4));
    for (int k = 0; k < channelCount; ++k)
        channels[k] = list[k];
    PostRebuild();
}

// Works on the list and the controls directly instead of posting, unlike PostClear and
// PostRebuild.
void CEventLogDlg::Reset()
{
    channelCount = 4;
    // Channels are numbered from 1, so the default set is 1 to 4.
    for (int k = 0; k < 4; ++k)
        channels[k] = static_cast<uint8_t>(k + 1);
    loadedFirst = loadedLast = 0;
    SetWindow(0, 0);
    rowCount = 0;
    sequence = 0;
    filter = kAll;
    if (filterCombo.m_hWnd)
        filterCombo.SetCurSel(0);
    events.RemoveAll();
    // The control is told that it has no rows before FreeRows deletes them.
    list.SetRowCount(0);
    if (list.m_hWnd)
        list.DeleteAllItems();
    FreeRows();
}

void CEventLogDlg::FreeRows()
{
    rows.clear();
}

LRESULT CEventLogDlg::OnItem(WPARAM, LPARAM value)
{
    std::unique_ptr<tagEVENTITEM> item(reinterpret_cast<tagEVENTITEM*>(value));
    if (!item)
        return 0;
    // Runs from 0 to 4999 and then starts again; the first item after a reset gets 1.
    sequence = (sequence + 1) % 5000;
    item->sequence = static_cast<uint32_t>(sequence);
    // Ownership passes to the list only when Insert accepts the item; otherwise the unique_ptr
    // deletes it.
    if (events.Insert(item.get()))
        item.release();
    return 0;
}

LRESULT CEventLogDlg::OnClear(WPARAM, LPARAM)
{
    if (g_pMainWnd && g_pMainWnd->m_pNetCtrl)
        g_pMainWnd->m_pNetCtrl->ClearLoadedLog();
    // The rows on screen are copies and stay until the next rebuild.
    events.RemoveAll();
    return 0;
}

// With the built-in text, code 0x1203 of class 0x12 gives "Motion Cam. 3". Returns false, leaving
// out untouched, for a class that is not in the table.
bool CEventLogDlg::Describe(const tagEVENTITEM& item, char* out, size_t size)
{
    const uint32_t cls = EventClass(item);
    for (const tagEventText& t : kEventTexts) {
        if (t.cls != cls)
            continue;
        const CString format = AfxLoadFormat(t.id, t.text);
        std::snprintf(out, size, format, static_cast<int>(item.code & 0xFF));
        if (item.text[0]) {
            const size_t n = std::strlen(out);
            // Appends within the space left, so a long text is cut and still terminated.
            std::snprintf(out + n, size - n, "/%s", item.text);
        }
        return true;
    }
    return false;
}

// Rebuilds all rows in one pass: items before the window are counted, those inside are filtered
// into rows, and then the list is trimmed at both ends. The pass stops at the first item beyond
// the window, so it relies on the events being in ascending time order.
LRESULT CEventLogDlg::OnRebuild(WPARAM, LPARAM)
{
    if (!m_hWnd)
        return 0;
    FreeRows();
    rowCount = 0;
    list.SetRowCount(0);
    int32_t from, to;
    {
        std::lock_guard<std::mutex> hold(windowLock);
        // The window is clipped to what the recorder holds: 1000 to 5000 on a disk with 2000 to
        // 4000 becomes 2000 to 4000.
        from = std::max<int64_t>(windowFrom, g_DvrStatus.firstTime);
        to = static_cast<int32_t>(std::min<int64_t>(windowTo, g_DvrStatus.lastTime));
    }
    int before = 0, visited = 0;
    CEventList::Position p = events.Begin();
    for (; p != events.End() && static_cast<int64_t>((*p)->time) < from; ++p)
        ++before;
    // Times are compared in whole seconds, so an item at 100.9 is still inside a window that ends
    // at 100.
    for (; p != events.End() && static_cast<int64_t>((*p)->time) <= to; ++p) {
        const tagEVENTITEM& item = **p;
        // Counts hidden items too; otherwise the trimming below would take them for items after
        // the window.
        ++visited;
        // Channel 255 is shown whatever channels are selected.
        bool shown = item.channel == 255;
        for (int k = 0; k < channelCount && !shown; ++k)
            shown = channels[k] == item.channel;
        if (!shown)
            continue;
        char description[256];
        if (!Describe(item, description, sizeof(description)))
            continue;
        const uint32_t cls = EventClass(item);
        if ((filter == kMotion && cls != 0x12) || (filter == kInputAlarm && cls != 0x10) ||
            (filter == kText && cls != 0x60))
            continue;
        // The row copies what it needs, so trimming the events below does not affect it.
        auto row = std::make_unique<tagLOGROW>();
        std::memset(row.get(), 0, sizeof(*row));
        const int32_t seconds = static_cast<int32_t>(item.time);
        // The bias is added only for the displayed text; row->time keeps the unshifted seconds
        // that a double click plays from.
        FormatUtc(row->timeText, sizeof(row->timeText), "%H:%M:%S", static_cast<int64_t>(seconds) + GetDvrTimeBias(seconds));
        // The last byte stays 0 from the memset, so a cut description is still terminated.
        std::strncpy(row->description, description, sizeof(row->description) - 1);
        row->time = seconds;
        row->channel = item.channel;
        rows.push_back(std::move(row));
        ++rowCount;
    }
    if (rowCount > 0) {
        // The table only borrows pointers; the rows themselves live in the member until the next
        // rebuild or reset.
        std::vector<const tagLOGROW*> table;
        table.reserve(rows.size());
        for (const auto& r : rows)
            table.push_back(r.get());
        if (!list.SetRows(table.data(), rowCount)) {
            CString caption;
            caption.LoadString(IDS_PROGRAM_TITLE);
            MessageBox("Running out of memory...", caption, MB_OK | MB_ICONWARNING);
        }
    } else {
        list.SetItemCount(0);
    }
    // Keep at most kKeepOutside items on each side of the window; the
    // network thread loads them again when the window comes back.
    const int total = events.GetCount();
    CPBNetCtrl* net = g_pMainWnd ? g_pMainWnd->m_pNetCtrl : nullptr;
    if (before > kKeepOutside) {
        // Removes the oldest items beyond the allowance: with 50 too many, the first 50 go. The
        // earliest time left is then reported as the new start of the loaded range.
        events.RemoveHead(before - kKeepOutside);
        double first = 0, last = 0;
        if (net && events.FirstLast(first, last))
            net->RaiseLoadedFrom(static_cast<int32_t>(first));
    }
    // The total was read before the head was trimmed, so the full count before the window is
    // subtracted: 1000 items with 200 before and 300 inside leave 500 after.
    const int after = total - visited - before;
    if (after > kKeepOutside) {
        events.RemoveTail(after - kKeepOutside);
        double first = 0, last = 0;
        if (net && events.FirstLast(first, last))
            net->LowerLoadedTo(static_cast<int32_t>(last));
    }
    list.Invalidate(FALSE);
    return 0;
}

void CEventLogDlg::OnFilterChanged()
{
    const int selected = filterCombo.GetCurSel();
    // GetCurSel returns -1 without a selection, which falls back to showing everything.
    filter = selected >= kAll && selected <= kText ? selected : kAll;
    PostRebuild();
}

void CEventLogDlg::OnRowDoubleClick(NMHDR* header, LRESULT* result)
{
    if (result)
        *result = 0;
    const auto* activate = reinterpret_cast<NMITEMACTIVATE*>(header);
    // A double click beside the rows has item index -1; the handler ends below when there is no
    // row.
    const tagLOGROW* row = list.GetRow(activate->iItem);
    if (!row || !g_pMainWnd)
        return;
    // The timeline and the network control are each optional, so one is still served when the
    // other is absent.
    if (g_pMainWnd->m_pMediaRange)
        g_pMainWnd->m_pMediaRange->Timeline().SetPlayTime(row->time);
    if (g_pMainWnd->m_pNetCtrl)
        g_pMainWnd->m_pNetCtrl->PlayChannelAt(row->time, row->channel);
}
