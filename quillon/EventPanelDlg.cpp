/*
 * Lists recorder events and text inputs in two views, one shown at a time, and passes a chosen
 * entry on to the picture view, the relay panel and playback. New records arrive by window message
 * and are owned here from then on: events go into m_history, texts into the chain from
 * m_pTextHead, and unusable ones are freed. Filter changes clear the rows and replay the kept
 * records through AddEvent and AddText, which must not store or free them again. Event rows carry
 * a sequence number, text rows the record's pointer, so a text's row must go before its record.
 */
#include "framework/Framework.h"

#include "quillon/EventPanelDlg.h"

#include "moravel/windows/DstConfig.h"
#include "quillon/LiveMainWnd.h"
#include "quillon/LiveSettings.h"
#include "quillon/LogNetCtrl.h"
#include "quillon/MultiViewDlg.h"
#include "quillon/PollContent.h"
#include "quillon/RelayPanelDlg.h"
#include "quillon/TextNetCtrl.h"

#include <cstdio>
#include <cstring>

CString g_strAll;

namespace {

constexpr UINT_PTR kBlinkTimer = 300;
constexpr UINT kBlinkMs = 300;
constexpr UINT kAllString = 61003;
constexpr UINT kTimeString = 61007;
constexpr UINT kDescriptionString = 61008;
constexpr UINT kKeepVisibleString = 61009;
constexpr UINT kDvrNameString = 61013;
constexpr UINT kOpenPlaybackString = 61102;
constexpr UINT kFilterFailedString = 61110;
constexpr UINT kPinUp = 272, kPinDown = 273, kPinBlink = 274;
constexpr UINT kPlaybackUp = 275, kPlaybackDown = 276;
constexpr int kDefaultLineHeight = 56;
const char* const kKindFilters[] = {"All", "Motion", "Input Alarm", "Error", "Status", "Text"};

// A missing or empty string resource gives the English fallback, so captions are not left blank.
CString LoadText(UINT id, const char* fallback)
{
    CString text;
    if (!text.LoadString(id) || text.IsEmpty())
        text = fallback;
    return text;
}

// Cuts to 31 characters and always ends the text; a null name becomes an empty one.
void CopyName(char (&out)[32], const char* text)
{
    std::snprintf(out, sizeof out, "%s", text ? text : "");
}

}  // namespace

BEGIN_MESSAGE_MAP(CEventPanelDlg, CLivePanelDlg)
    ON_WM_SIZE()
    ON_WM_TIMER()
    ON_MESSAGE(WM_LIVE_EVENT, OnLiveEvent)
    ON_MESSAGE(WM_LIVE_TEXT, OnLiveText)
    ON_MESSAGE(WM_LIVE_RELAYSTATE, OnRelayState)
    ON_MESSAGE(WM_LIVE_RELAYSWITCH, OnRelaySwitch)
    ON_MESSAGE(WM_NET_ERROR, OnStreamError)
    ON_MESSAGE(WM_LIVE_LOGENDED, OnLogEnded)
    ON_MESSAGE(WM_LIVE_TEXTENDED, OnTextEnded)
    ON_MESSAGE(WM_LIVE_EVENTREFRESH, OnEventRefresh)
    ON_MESSAGE(WM_LIVE_TEXTREFRESH, OnTextRefresh)
    ON_CBN_SELCHANGE(IDC_EVENT_DVR, OnRecorderFilter)
    ON_CBN_SELCHANGE(IDC_EVENT_FILTER, OnKindFilter)
    ON_BN_CLICKED(IDC_EVENT_PIN, OnPin)
    ON_BN_CLICKED(IDC_EVENT_PLAYBACK, OnPlayback)
    ON_NOTIFY(NM_CLICK, IDC_EVENT_LIST, OnListClick)
    ON_NOTIFY(NM_DBLCLK, IDC_EVENT_LIST, OnListDblClick)
    ON_NOTIFY(RVN_DRAWPREVIEW, IDC_EVENT_TEXTVIEW, OnTextPreview)
    ON_NOTIFY(RVN_CLICK, IDC_EVENT_TEXTVIEW, OnTextClick)
    ON_NOTIFY(RVN_DBLCLICK, IDC_EVENT_TEXTVIEW, OnTextDblClick)
END_MESSAGE_MAP()

CEventPanelDlg::CEventPanelDlg() = default;

CEventPanelDlg::~CEventPanelDlg()
{
    m_history.RemoveAll();
    // The next pointer is read before the delete, since it lies in the record being freed.
    while (m_pTextHead) {
        tagTEXTITEM* next = m_pTextHead->next;
        delete m_pTextHead;
        m_pTextHead = next;
    }
    m_pTextTail = nullptr;
}

BOOL CEventPanelDlg::OnInitDialog()
{
    CLivePanelDlg::OnInitDialog();
    ReadDstConfig(g_LiveSettings.installDir);
    // Loaded before the filter is set below: the filter means all recorders exactly when its text
    // equals this string.
    g_strAll = LoadText(kAllString, "All");

    m_textView.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | 0x25, CRect(0, 0, 10, 10), this, IDC_EVENT_TEXTVIEW);
    m_list.SubclassDlgItem(IDC_EVENT_LIST, this);
    m_list.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    m_list.InsertColumn(0, LoadText(kTimeString, "Time"), LVCFMT_LEFT, 102);
    m_list.InsertColumn(1, LoadText(kDvrNameString, "DVR Name"), LVCFMT_LEFT, 102);
    m_list.InsertColumn(2, LoadText(kDescriptionString, "Description"), LVCFMT_LEFT, 200);

    m_dvrCombo.SubclassDlgItem(IDC_EVENT_DVR, this);
    m_filterCombo.SubclassDlgItem(IDC_EVENT_FILTER, this);
    m_dvrCombo.InsertString(0, g_strAll);
    m_dvrCombo.SetCurSel(0);
    for (const char* kind : kKindFilters)
        m_filterCombo.AddString(kind);
    m_filterCombo.SetCurSel(0);
    CopyName(m_szRecorderFilter, g_strAll);
    m_nKindFilter = 0;

    m_pin.SubclassDlgItem(IDC_EVENT_PIN, this);
    m_pin.LoadBitmaps(kPinUp);
    m_pin.SizeToContent();
    m_playback.SubclassDlgItem(IDC_EVENT_PLAYBACK, this);
    m_playback.LoadBitmaps(kPlaybackUp, kPlaybackDown);
    m_playback.SizeToContent();
    m_bPinned = m_bBlinking = m_bBlinkPhase = false;
    if (m_tips.Create(this)) {
        m_tips.AddTool(&m_playback, LoadText(kOpenPlaybackString, "Open Moravel"));
        m_tips.AddTool(&m_pin, LoadText(kKeepVisibleString, "Keep Visible"));
        m_tips.Activate(TRUE);
    }

    m_textView.SetColor(0, RGB(192, 216, 192));
    m_textView.SetColor(1, ::GetSysColor(COLOR_GRAYTEXT));
    m_textView.SetColor(2, RGB(192, 192, 208));
    m_textView.SetColor(3, RGB(0, 64, 128));
    CString heading;
    heading.Format("%-40s", static_cast<LPCSTR>(LoadText(kTimeString, "Time")));
    heading += " | " + LoadText(kDescriptionString, "Description");
    m_textView.DefineColumn(0, heading, 440);
    m_textView.ActivateColumn(0, 0);
    m_textView.EnableHeaderTips();
    // The panel starts with the event list, so the text view is disabled and hidden until the text
    // filter is chosen.
    m_textView.EnableWindow(FALSE);
    m_textView.ShowWindow(SW_HIDE);

    // Set once the controls exist. Size messages that come earlier pass through OnSize without a
    // layout, and the call below makes up for them.
    m_bInitialised = true;
    CRect client;
    GetClientRect(&client);
    LayoutControls(client.Width(), client.Height());
    return TRUE;
}

void CEventPanelDlg::OnSize(UINT type, int cx, int cy)
{
    CLivePanelDlg::OnSize(type, cx, cy);
    if (m_bInitialised)
        LayoutControls(cx, cy);
}

void CEventPanelDlg::LayoutControls(int w, int h)
{
    auto place = [this](UINT id, int x, int y, int cx, int cy) {
        // A control missing from the template is passed over.
        if (CWnd* control = GetDlgItem(id))
            control->MoveWindow(x, y, cx, cy);
    };
    place(IDC_EVENT_PIN, 4, 3, 30, 20);
    place(1039, 36, 4, 34, 20);
    // The height of a combo box includes its drop-down list, hence 300 here and 180 for the
    // filter.
    place(IDC_EVENT_DVR, 76, 3, 118, 300);
    place(1041, 210, 4, 54, 20);
    place(IDC_EVENT_FILTER, 266, 3, 115, 180);
    place(IDC_EVENT_PLAYBACK, w - 40, 0, 32, 28);
    if (m_textView.m_hWnd)
        m_textView.MoveWindow(2, 28, w - 2, h - 28);
    place(IDC_EVENT_LIST, 2, 30, w - 4, h - 30);
}

CRecorderTable* CEventPanelDlg::Table() const
{
    // Null while there is no main panel or no view, so callers test it at each use; the table
    // belongs to the view and is not kept here.
    return g_pMainPanel && g_pMainPanel->View() ? &g_pMainPanel->View()->Table() : nullptr;
}

CString CEventPanelDlg::RecorderName(int row) const
{
    const tagDVrInfo* record = Table() ? Table()->GetRecord(row) : nullptr;
    if (!record)
        return CString();
    // One byte longer than the field and zeroed, because a record name may fill its array without
    // a terminator. A row with no record gives an empty name.
    char name[sizeof record->name + 1] = {};
    std::memcpy(name, record->name, sizeof record->name);
    return CString(name);
}

bool CEventPanelDlg::IsFilteredOut(const char* name) const
{
    // Compares whole names, with case; the text of g_strAll lets every recorder through.
    return g_strAll != m_szRecorderFilter && std::strcmp(m_szRecorderFilter, name) != 0;
}

void CEventPanelDlg::StartLogStream(int row)
{
    CRecorderTable* table = Table();
    tagDVrInfo* record = table ? table->GetRecord(row) : nullptr;
    if (!record || !m_hWnd)
        return;
    // A recorder that already has a log stream keeps it, so repeated calls do not open a second
    // one. The record gets the pointer only after Connect succeeds; a failed stream is deleted at
    // once.
    if (!record->logStream) {
        auto* stream = new CLogNetCtrl(this);
        if (stream->Connect(record, row))
            record->logStream = stream;
        else
            delete stream;
    }
    // The name is listed even when the stream did not connect, and only once.
    const CString name = RecorderName(row);
    if (FindExactEntry(m_dvrCombo, name) == CB_ERR)
        m_dvrCombo.AddString(name);
}

void CEventPanelDlg::RemoveRecorderEvents(int row)
{
    if (!m_hWnd)
        return;
    // Posted, so the records are removed after this method returns. RefreshViews posts its
    // messages later still, so the lists are rebuilt after the removal.
    PostMessage(WM_LIVE_LOGENDED, row);
    PostMessage(WM_LIVE_TEXTENDED, row);
    const int entry = FindExactEntry(m_dvrCombo, RecorderName(row));
    // Entry 0 stands for all recorders and must stay.
    if (entry == CB_ERR || entry == 0)
        return;
    const bool selected = m_dvrCombo.GetCurSel() == entry;
    m_dvrCombo.DeleteString(entry);
    // Deleting the selected entry leaves the combo box without a selection, so both it and the
    // filter text go back to all recorders.
    if (selected) {
        m_dvrCombo.SetCurSel(0);
        CopyName(m_szRecorderFilter, g_strAll);
    }
    RefreshViews();
}

void CEventPanelDlg::RenameEntries(const char* oldName, const char* newName)
{
    if (!m_hWnd)
        return;
    const int entry = FindExactEntry(m_dvrCombo, oldName);
    if (entry != CB_ERR && entry != 0) {
        // Read before the delete, which clears the selection. The new name goes in at the same
        // position, and the filter text follows it; otherwise the filter would still look for the
        // old name and hide the recorder's events.
        const bool selected = m_dvrCombo.GetCurSel() == entry;
        m_dvrCombo.DeleteString(entry);
        m_dvrCombo.InsertString(entry, newName);
        if (selected) {
            m_dvrCombo.SetCurSel(entry);
            CopyName(m_szRecorderFilter, newName);
        }
    }
    // The rows name their recorders: a recorder that is not in the list
    // (text input without a log) is listed under its new name as well.
    RefreshViews();
}

void CEventPanelDlg::RefreshViews()
{
    PostMessage(WM_LIVE_EVENTREFRESH);
    PostMessage(WM_LIVE_TEXTREFRESH);
}

LRESULT CEventPanelDlg::OnLiveEvent(WPARAM replay, LPARAM lParam)
{
    // A wParam of 0 marks a new record, whose ownership passes to AddEvent.
    AddEvent(reinterpret_cast<tagEVENTITEM*>(lParam), replay == 0);
    return 0;
}

void CEventPanelDlg::AddEvent(tagEVENTITEM* record, bool isNew)
{
    if (!record)
        return;
    // Frees a new record on the early exits. A replayed one still belongs to m_history and must
    // not be deleted here.
    auto drop = [&] {
        if (isNew)
            delete record;
    };
    CRecorderTable* table = Table();
    if (!m_hWnd || !g_pMainPanel || !g_pMainPanel->m_hWnd || !table) {
        drop();
        return;
    }
    tagDVrInfo* recorder = table->GetRecord(record->recorder);
    const CString name = RecorderName(record->recorder);
    int recorderKey = -1;
    bool hidden = false;
    if (g_strAll != m_szRecorderFilter) {
        // The key limits which removed records Add reports: those of other recorders have no row
        // under this filter. It stays -1 when all recorders are shown.
        recorderKey = table->FindRecorderByName(m_szRecorderFilter);
        hidden = name != m_szRecorderFilter;
    }
    char time[64];
    // An event whose time cannot be formatted is dropped before it gets a sequence number or
    // enters the history; an unknown code below ends the same way.
    if (!FormatEventTime(record->time, recorder ? recorder->timeZone : 0, recorder && recorder->dstFlag, false, time,
                         sizeof time)) {
        drop();
        return;
    }
    const int kindRow = EventKindRow(record->code);
    if (kindRow < 0) {
        drop();
        return;
    }
    // The code holds the kind above its low byte and the number within it: 0x1403 is kind 0x14,
    // number 3.
    const uint32_t kind = record->code >> 8;
    const int number = static_cast<int>(record->code & 0xFF);
    const CString format = AfxLoadFormat(kContentDescriptions[kindRow].stringId);
    CString description;
    description.Format(format, number);
    if (record->text[0]) {
        char text[sizeof record->text] = {};
        std::memcpy(text, record->text, sizeof text - 1);
        description += "/";
        description += text;
    }

    if (isNew) {
        // Runs from 0 to 0x7FFFFFFE and then starts again, so the number stays positive as a row's
        // lParam.
        m_nSequence = (m_nSequence + 1) % 0x7FFFFFFF;
        record->sequence = m_nSequence;
        // Set once on arrival; a replay finds the category in the kept record.
        if (kind == 0x30 || kind == 0x300 || kind == 0x302)
            record->category = 2;
        // Rows of the records that leave the history go with them: the rows
        // are found by their records' numbers, so rows a kind filter hid
        // never take another record's row with them.
        std::vector<uint32_t> removed;
        m_history.Add(record, recorderKey, -1, m_now(), &removed);
        for (uint32_t sequence : removed) {
            LVFINDINFOA find = {};
            find.flags = LVFI_PARAM;
            find.lParam = static_cast<LPARAM>(sequence);
            // A record hidden by the kind filter has no row, so a failed search is normal and
            // leaves m_nRowCount alone. The count is the insert position of the next row and has
            // to match the list.
            const int row = m_list.FindItem(&find);
            if (row >= 0 && m_list.DeleteItem(row))
                --m_nRowCount;
        }
    }

    // A hidden event has already entered the history, so a later change of filter can bring it up.
    if (!hidden && PassesKindFilter(m_nKindFilter, *record)) {
        const int row = m_list.InsertItem(LVIF_TEXT | LVIF_PARAM, m_nRowCount, time, 0, 0, 0,
                                          static_cast<LPARAM>(record->sequence));
        if (row >= 0) {
            ++m_nRowCount;
            m_list.SetItemText(row, 1, name);
            m_list.SetItemText(row, 2, description);
            // Unpinned, the list scrolls to the new row; pinned, it keeps its place and the pin
            // blinks to tell of the arrival.
            if (!m_bPinned)
                m_list.EnsureVisible(row, FALSE);
            else
                StartBlinking();
        }
    }

    // A relay event moves the recorder's relay state; relay 0 names none.
    if (isNew && recorder && (kind == 0x14 || kind == 0x15) && number >= 1 && number <= 32) {
        // Number 1 is bit 0 and number 32 bit 31; number 3 gives 0x4. The limit of 32 keeps the
        // shift within the word. Replays stay out of this, since an old event would overwrite a
        // newer relay state.
        const uint32_t bit = 1u << (number - 1);
        if (kind == 0x14)
            recorder->relayState |= bit;
        else
            recorder->relayState &= ~bit;
        if (CRelayPanelDlg* relays = g_pMainPanel->RelayPanel())
            if (relays->m_hWnd)
                relays->SendMessage(WM_LIVE_RELAYSHOW, 0, reinterpret_cast<LPARAM>(recorder));
    }
}

void CEventPanelDlg::StartBlinking()
{
    // One timer serves any number of arrivals until the pin is released.
    if (m_bBlinking)
        return;
    m_bBlinking = true;
    SetTimer(kBlinkTimer, kBlinkMs, nullptr);
}

void CEventPanelDlg::OnTimer(UINT_PTR id)
{
    if (id != kBlinkTimer) {
        CLivePanelDlg::OnTimer(id);
        return;
    }
    // Alternates the blink and the pinned picture at each tick; OnPin ends it.
    m_bBlinkPhase = !m_bBlinkPhase;
    m_pin.LoadBitmaps(m_bBlinkPhase ? kPinBlink : kPinDown);
    m_pin.RedrawWindow();
}

void CEventPanelDlg::OnPin()
{
    if (m_bPinned) {
        // Releasing the pin also ends the blinking and puts the plain picture back, so the next
        // arrival while pinned can start the timer anew.
        m_bPinned = false;
        m_bBlinking = false;
        KillTimer(kBlinkTimer);
        m_pin.LoadBitmaps(kPinUp);
    } else {
        m_bPinned = true;
        m_pin.LoadBitmaps(kPinDown);
    }
    m_pin.RedrawWindow();
}

LRESULT CEventPanelDlg::OnEventRefresh(WPARAM, LPARAM)
{
    m_list.DeleteAllItems();
    // The selection and the last channel shown are forgotten with the rows, so the next
    // double-click counts as a change even on the same channel.
    m_nLastShownRow = -1;
    m_nLastShownChannel = 255;
    m_nSelectedChannel = 255;
    m_pSelectedRecorder = nullptr;
    m_nRowCount = 0;
    // Oldest first, because AddEvent appends at the bottom. The history hands out a copy of its
    // pointers and keeps the records.
    for (tagEVENTITEM* record : m_history.OldestFirst())
        AddEvent(record, false);
    return 0;
}

void CEventPanelDlg::OnRecorderFilter()
{
    const int entry = m_dvrCombo.GetCurSel();
    if (entry < 0)
        return;
    CString text;
    m_dvrCombo.GetLBText(entry, text);
    if (text.IsEmpty()) {
        AfxMessageBox(LoadText(kFilterFailedString, "DVR name selection failed."), MB_ICONWARNING);
        return;
    }
    CopyName(m_szRecorderFilter, text);
    RefreshViews();
}

void CEventPanelDlg::OnKindFilter()
{
    const int filter = m_filterCombo.GetCurSel();
    if (filter < 0)
        return;
    m_nKindFilter = filter;
    // The text view needs no refresh: AddText gives it rows even while it is hidden. The event
    // list is rebuilt on the way back, since events hidden by the filter got no row.
    if (filter == kTextFilter) {
        ShowTextView();
        return;
    }
    ShowEventList();
    RefreshViews();
}

void CEventPanelDlg::ShowEventList()
{
    m_bTextView = false;
    m_textView.EnableWindow(FALSE);
    m_textView.ShowWindow(SW_HIDE);
    m_list.EnableWindow(TRUE);
    m_list.ShowWindow(SW_SHOW);
}

void CEventPanelDlg::ShowTextView()
{
    if (m_bTextView)
        return;
    m_bTextView = true;
    m_list.EnableWindow(FALSE);
    m_list.ShowWindow(SW_HIDE);
    m_textView.EnableWindow(TRUE);
    m_textView.ShowWindow(SW_SHOW);
    CRecorderTable* table = Table();
    // Text streams open on the first showing, for recorders with the text flag and no stream yet.
    // One that fails to connect is deleted and tried again the next time the view is brought up.
    // Going back to the events does not close the streams.
    for (int row = 0; table && row < table->GetCapacity(); ++row) {
        tagDVrInfo* record = table->GetRecord(row);
        if (!record || !record->textFlag || record->textStream)
            continue;
        auto* stream = new CTextNetCtrl(this);
        if (stream->Connect(record, row))
            record->textStream = stream;
        else
            delete stream;
    }
}

int CEventPanelDlg::PreviewHeight(int lines)
{
    if (lines <= 0)
        return 0;
    // Stands in when the view gives no device context or no font metrics.
    int lineHeight = kDefaultLineHeight;
    if (CDC* dc = m_textView.GetDC()) {
        CFont* font = m_textView.GetFont();
        CFont* old = font ? dc->SelectObject(font) : nullptr;
        TEXTMETRICA metrics;
        if (dc->GetTextMetrics(&metrics))
            lineHeight = metrics.tmHeight + metrics.tmExternalLeading;
        if (old)
            dc->SelectObject(old);
        m_textView.ReleaseDC(dc);
    }
    // At most three lines show: with a line height of 16, two lines take 37 and seven take 53.
    return 5 + lineHeight * (lines < 3 ? lines : 3);
}

int CEventPanelDlg::TextCount() const
{
    int n = 0;
    for (const tagTEXTITEM* t = m_pTextHead; t; t = t->next)
        ++n;
    return n;
}

LRESULT CEventPanelDlg::OnLiveText(WPARAM replay, LPARAM lParam)
{
    AddText(reinterpret_cast<tagTEXTITEM*>(lParam), replay != 0);
    return 0;
}

void CEventPanelDlg::AddText(tagTEXTITEM* record, bool replay)
{
    if (!record)
        return;
    CRecorderTable* table = Table();
    // A new text without a recorder, window or table is freed. A replayed one is in the chain
    // already, so it is neither freed nor linked again.
    if (!replay && (record->recorder == -1 || !m_hWnd || !g_pMainPanel || !g_pMainPanel->m_hWnd || !table)) {
        delete record;
        return;
    }
    const CString name = RecorderName(record->recorder);
    if (!IsFilteredOut(name) && m_textView.m_hWnd) {
        const tagDVrInfo* recorder = table ? table->GetRecord(record->recorder) : nullptr;
        // Zeroed because the result of FormatEventTime is not tested: a text with a bad time still
        // gets a row, unlike an event.
        char time[64] = {};
        FormatEventTime(record->time, recorder ? recorder->timeZone : 0, recorder && recorder->dstFlag, true, time,
                        sizeof time);
        CString row;
        row.Format("%-24s   %-32s   ", time, static_cast<LPCSTR>(name));
        // Channel 255 means none and gets no channel text.
        if (record->channel != 255) {
            CString channel;
            channel.Format("CH[%d] ", record->channel);
            row += channel;
        }
        row += "Text input";
        const int height = record->text[0] ? PreviewHeight(record->lines) : 0;
        // The row keeps the record's pointer for preview and clicks. A new record that gets no row
        // is freed before it can enter the chain.
        const int at = m_textView.InsertItem(m_textView.GetItemCount(), row, height, reinterpret_cast<LPARAM>(record));
        if (at < 0) {
            if (!replay)
                delete record;
            return;
        }
        if (!m_bPinned)
            m_textView.EnsureVisible(at);
        else
            StartBlinking();
    }
    // From here on the record joins the chain, whether or not the filter shows it.
    if (replay)
        return;
    record->stamp = m_now();
    record->next = nullptr;
    if (m_pTextTail)
        m_pTextTail->next = record;
    else
        m_pTextHead = record;
    m_pTextTail = record;
    // Expiry works from the head, the oldest text, and stops at the new record at the latest. The
    // last test keeps the subtraction from wrapping while the clock is below 600.
    while (m_pTextHead != record && m_pTextHead->stamp < record->stamp - CEventHistoryList::kKeepSeconds &&
           record->stamp >= CEventHistoryList::kKeepSeconds)
        RemoveOldestText();
    // At most a thousand texts, shown or not.
    while (TextCount() > kMaxTextRows)
        RemoveOldestText();
}

void CEventPanelDlg::DeleteTextRow(const tagTEXTITEM* record)
{
    // The text may have no row under the current filter; then nothing is removed.
    for (int row = 0; row < m_textView.GetItemCount(); ++row)
        if (m_textView.GetItemData(row) == reinterpret_cast<LPARAM>(record)) {
            m_textView.DeleteItem(row);
            return;
        }
}

void CEventPanelDlg::RemoveOldestText()
{
    tagTEXTITEM* oldest = m_pTextHead;
    if (!oldest)
        return;
    // The row goes first, as its pointer would dangle once the record is deleted.
    DeleteTextRow(oldest);
    m_pTextHead = oldest->next;
    // An emptied chain must clear the tail too, or the next text would be linked to a freed
    // record.
    if (!m_pTextHead)
        m_pTextTail = nullptr;
    delete oldest;
}

LRESULT CEventPanelDlg::OnTextRefresh(WPARAM, LPARAM)
{
    if (!m_textView.m_hWnd || !m_textView.DeleteAllItems())
        return 0;
    // Replayed at once, not posted: a posted replay could reach a text that
    // its recorder's removal deleted meanwhile.
    for (tagTEXTITEM* t = m_pTextHead; t; t = t->next)
        AddText(t, true);
    return 0;
}

LRESULT CEventPanelDlg::OnLogEnded(WPARAM row, LPARAM)
{
    m_history.RemoveRecorder(static_cast<int>(row));
    // Rebuilt at once, so no row is left with the number of a deleted record.
    OnEventRefresh(0, 0);
    return 0;
}

LRESULT CEventPanelDlg::OnTextEnded(WPARAM row, LPARAM)
{
    // Rows are cleared before any record is freed, because they hold pointers to them; those that
    // remain are listed again at the end.
    m_textView.DeleteAllItems();
    // The walk holds the address of the link that leads to the current record, so removing the
    // head needs no special case. The tail is set anew to the last record kept, or null when none
    // is.
    tagTEXTITEM** link = &m_pTextHead;
    m_pTextTail = nullptr;
    while (*link) {
        tagTEXTITEM* t = *link;
        if (t->recorder == static_cast<int>(row)) {
            *link = t->next;
            delete t;
        } else {
            m_pTextTail = t;
            link = &t->next;
        }
    }
    OnTextRefresh(0, 0);
    return 0;
}

LRESULT CEventPanelDlg::OnStreamError(WPARAM stream, LPARAM row)
{
    // The end of a stream is passed to the view by a posted message; other stream codes are
    // ignored.
    CMultiViewDlg* view = g_pMainPanel ? g_pMainPanel->View() : nullptr;
    if (!view || !view->m_hWnd)
        return 0;
    if (stream == kLogStreamEnded)
        view->PostMessage(WM_LIVE_LOGENDED, static_cast<WPARAM>(row));
    else if (stream == kTextStreamEnded)
        view->PostMessage(WM_LIVE_TEXTENDED, static_cast<WPARAM>(row));
    return 0;
}

LRESULT CEventPanelDlg::OnRelayState(WPARAM row, LPARAM bits)
{
    CRecorderTable* table = Table();
    tagDVrInfo* record = table ? table->GetRecord(static_cast<int>(row)) : nullptr;
    if (!record)
        return 0;
    record->relayState = static_cast<uint32_t>(bits);
    if (CRelayPanelDlg* relays = g_pMainPanel->RelayPanel())
        if (relays->m_hWnd)
            relays->SendMessage(WM_LIVE_RELAYSHOW, 0, reinterpret_cast<LPARAM>(record));
    return 0;
}

LRESULT CEventPanelDlg::OnRelaySwitch(WPARAM bit, LPARAM row)
{
    CRecorderTable* table = Table();
    tagDVrInfo* record = table ? table->GetRecord(static_cast<int>(row)) : nullptr;
    if (!record || !record->logStream || bit > 15)
        return 0;
    const uint32_t relay = 1u << bit;
    // The request depends on the state known now: a relay whose bit is set is sent in the upper
    // half of the word, a clear one in the lower. Bit 2 gives 0x40000 or 0x4. This is why bits
    // above 15 are refused.
    const uint32_t word = (record->relayState & relay) ? relay << 16 : relay;
    static_cast<CLogNetCtrl*>(record->logStream)->RelayService(word);
    return 0;
}

void CEventPanelDlg::SelectEntry(int row, uint8_t channel, double time)
{
    CRecorderTable* table = Table();
    tagDVrInfo* record = table ? table->GetRecord(row) : nullptr;
    if (row < 0 || !record)
        return;
    // Shared with code outside the panel and set by a single click; the fraction of the second is
    // cut off.
    g_nEventTime = static_cast<uint32_t>(time);
    m_pSelectedRecorder = record;
    if (CRelayPanelDlg* relays = g_pMainPanel->RelayPanel())
        if (relays->m_hWnd)
            relays->SendMessage(WM_LIVE_RELAYSELECT, 0, reinterpret_cast<LPARAM>(record));
    m_nSelectedChannel = channel;
}

void CEventPanelDlg::OnListClick(NMHDR* nm, LRESULT* result)
{
    *result = 0;
    const int row = reinterpret_cast<NMITEMACTIVATE*>(nm)->iItem;
    if (row < 0)
        return;
    // The record may have left the history since the row was made, so a null result is passed
    // over.
    const tagEVENTITEM* record = m_history.FindBySequence(static_cast<uint32_t>(m_list.GetItemData(row)));
    if (record)
        SelectEntry(record->recorder, record->channel, record->time);
}

void CEventPanelDlg::ShowEntryChannel(int row, uint8_t channel, WPARAM changedMode)
{
    CMultiViewDlg* view = g_pMainPanel ? g_pMainPanel->View() : nullptr;
    if (row < 0 || !view || !view->m_hWnd)
        return;
    auto* event = new tagEVENTITEM();
    event->recorder = row;
    event->channel = channel;
    WPARAM mode = 0;
    // Mode 0 tells the view that the same recorder and channel were chosen again. Otherwise it
    // gets the caller's mode, 1 from the event list and 2 from the text view.
    if (row != m_nLastShownRow || channel != m_nLastShownChannel) {
        mode = changedMode;
        m_nLastShownRow = row;
        m_nLastShownChannel = channel;
    }
    // Sent, not posted, so in the other modes the record can be deleted right after the call.
    view->SendMessage(WM_LIVE_SHOWEVENT, mode, reinterpret_cast<LPARAM>(event));
    // With 2 the view frees the record.
    if (mode != 2)
        delete event;
}

void CEventPanelDlg::OnListDblClick(NMHDR* nm, LRESULT* result)
{
    *result = 0;
    const int row = reinterpret_cast<NMITEMACTIVATE*>(nm)->iItem;
    if (row < 0)
        return;
    const tagEVENTITEM* record = m_history.FindBySequence(static_cast<uint32_t>(m_list.GetItemData(row)));
    if (record)
        ShowEntryChannel(record->recorder, record->channel, 1);
}

void CEventPanelDlg::OnPlayback()
{
    // After a refresh of the events this passes channel 255 and a null recorder until an entry is
    // clicked again.
    if (g_pMainPanel && g_pMainPanel->m_hWnd)
        g_pMainPanel->SendMessage(WM_OPEN_PLAYBACK, m_nSelectedChannel, reinterpret_cast<LPARAM>(m_pSelectedRecorder));
}

void CEventPanelDlg::OnTextPreview(NMHDR* nm, LRESULT* result)
{
    *result = 0;
    auto* draw = reinterpret_cast<NMRVDRAWPREVIEW*>(nm);
    const auto* record = reinterpret_cast<const tagTEXTITEM*>(draw->lParam);
    // Previews are drawn only while the text view is the one shown.
    if (!m_bTextView || !record || !draw->hDC)
        return;
    CRect rect(draw->rect);
    rect.left += 40;
    rect.top += 2;
    rect.bottom -= 2;
    ::SetTextColor(draw->hDC, ::GetSysColor(draw->bSelected && draw->bFocus ? COLOR_HIGHLIGHTTEXT : COLOR_HIGHLIGHT));
    ::SetBkMode(draw->hDC, TRANSPARENT);
    ::DrawTextA(draw->hDC, record->text, -1, &rect,
                DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX | DT_END_ELLIPSIS);
}

void CEventPanelDlg::OnTextClick(NMHDR* nm, LRESULT* result)
{
    *result = 0;
    auto* item = reinterpret_cast<NMRVITEM*>(nm);
    const auto* record = reinterpret_cast<const tagTEXTITEM*>(item->lParam);
    if (item->iItem >= 0 && record)
        SelectEntry(record->recorder, record->channel, record->time);
}

void CEventPanelDlg::OnTextDblClick(NMHDR* nm, LRESULT* result)
{
    *result = 0;
    auto* item = reinterpret_cast<NMRVITEM*>(nm);
    const auto* record = reinterpret_cast<const tagTEXTITEM*>(item->lParam);
    // Mode 2 hands the event record over to the view, unlike a double-click in the event list.
    if (item->iItem >= 0 && record)
        ShowEntryChannel(record->recorder, record->channel, 2);
}
