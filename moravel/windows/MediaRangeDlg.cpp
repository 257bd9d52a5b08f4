/*
 * Keeps a scroll bar, a ruler and an event timeline on the same stretch of recorded time, span
 * seconds long, with a play cursor. Play times, jumps and resets come in as posted messages, so
 * they are handled on the dialog's own thread; a change of view ends in a posted range change that
 * redraws the timeline. View bounds and cursor live in the timeline under its viewLock, because
 * the network thread uses them too. After a seek, a filter a few seconds wide holds back play
 * times until one arrives near the target.
 */
#include "framework/Framework.h"

#include "moravel/windows/MediaRangeDlg.h"

#include "moravel/media/DvrTime.h"
#include "moravel/media/PBNetCtrl.h"
#include "moravel/windows/DibBitmap.h"
#include "moravel/windows/PlaybackMainWnd.h"
#include "moravel/windows/TimeSpanDlg.h"
#include "moravel/windows/TipDlg.h"
#include "resources/moravel/MoravelRes.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {
// UpdateMediaRange from the network thread: its values are posted.
constexpr UINT WM_MEDIARANGE_UPDATE = WM_APP + 0x118;
}  // namespace

BEGIN_MESSAGE_MAP(CMediaRangeDlg, CDialog)
    ON_WM_SIZE()
    ON_WM_ERASEBKGND()
    ON_WM_HSCROLL()
    ON_MESSAGE(WM_PB_PLAYTIME, OnPlayTime)
    ON_MESSAGE(WM_PB_JUMPTO, OnJumpTo)
    ON_MESSAGE(WM_PB_RANGERESET, OnReset)
    ON_MESSAGE(WM_PB_RANGECHANGED, OnRangeChanged)
    ON_MESSAGE(WM_MEDIARANGE_UPDATE, OnUpdateMessage)
END_MESSAGE_MAP()

CMediaRangeDlg::CMediaRangeDlg() : CDialog(IDD_MEDIA_RANGE) {}

CMediaRangeDlg::~CMediaRangeDlg()
{
    // Done here, while the members are still whole, because destroying the window sends messages
    // to this object.
    if (m_hWnd)
        DestroyWindow();
}

BOOL CMediaRangeDlg::Create(CWnd* parent)
{
    return CDialog::Create(IDD_MEDIA_RANGE, parent);
}

BOOL CMediaRangeDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    ruler.SubclassDlgItem(IDC_MR_RULER, this);
    scrollBar.SubclassDlgItem(IDC_MR_SCROLL, this);
    rangeLabel.SubclassDlgItem(IDC_MR_LABEL, this);
    timeline.SubclassDlgItem(IDC_MR_TIMELINE, this);
    timeline.owner = this;
    tip = new CTipDlg;
    tip->Create(this);
    tip->ShowWindow(SW_HIDE);
    filterArmed = false;
    filterLow = filterHigh = 0;
    span = kDefaultSpan;
    scrollBar.SetScrollRange(0, 0);
    // Labels 1 to 4 stand until SetChannels brings the real channels.
    channelCount = 4;
    for (int k = 0; k < 4; ++k)
        channels[k] = static_cast<uint8_t>(k + 1);
    // WM_SIZE can arrive before the controls are attached; OnSize waits for this flag, so the
    // first layout is made by hand below.
    initialised = true;
    CRect client;
    GetClientRect(&client);
    Layout(client.Width(), client.Height());
    return TRUE;
}

// The timeline hangs from the top with a fixed height, while scroll bar and ruler hang from the
// bottom, one directly above the other. Only the widths follow the dialog.
void CMediaRangeDlg::Layout(int w, int h)
{
    rangeLabel.MoveWindow(9, h - 20, w - 83, 18);
    rangeLabel.ShowWindow(SW_HIDE);
    scrollBar.MoveWindow(0, h - 42, w, 12);
    timeline.MoveWindow(15, 0, w - 15, 92);
    ruler.MoveWindow(15, h - 30, w - 30, 30);
}

void CMediaRangeDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    if (initialised)
        Layout(cx, cy);
}

BOOL CMediaRangeDlg::OnEraseBkgnd(CDC* pDC)
{
    CRect client;
    GetClientRect(&client);
    CDibBitmap skin;
    if (skin.LoadResource(IDB_PANEL_STRIP) && skin.Width() > 0) {
        const int w = skin.Width();
        int x = 0;
        // Whole strips run from the left and one more is set flush right, overlapping the last: a
        // strip of 100 in a width of 250 is drawn at 0, 100 and 150.
        for (; x + w <= client.Width(); x += w)
            skin.Draw(pDC, x, -1);
        skin.Draw(pDC, client.Width() - w, -1);
        skin.Draw(pDC, 0, skin.Height() + 9);
        skin.Draw(pDC, client.Width() - w, skin.Height() + 9);
    }
    CFont font;
    font.CreateFont(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                    DEFAULT_QUALITY, DEFAULT_PITCH, "Arial");
    CFont* old = pDC->SelectObject(&font);
    pDC->SetBkMode(TRANSPARENT);
    pDC->TextOut(4, 2, "H", 1);
    pDC->TextOut(3, 16, "M", 1);
    for (int row = 0; row < channelCount && row < 4; ++row) {
        char label[8];
        std::snprintf(label, sizeof(label), "%2d", channels[row]);
        pDC->TextOut(2, 32 + 15 * row, label, static_cast<int>(std::strlen(label)));
    }
    pDC->TextOut(4, client.Height() - 28, "H", 1);
    pDC->TextOut(4, client.Height() - 15, "D", 1);
    // The font must be out of the device context before its object is destroyed at the end of the
    // method.
    pDC->SelectObject(old);
    return TRUE;
}

void CMediaRangeDlg::SetRange(int32_t min, int32_t max)
{
    SCROLLINFO info = {};
    info.fMask = SIF_RANGE | SIF_PAGE;
    info.nMin = min;
    info.nMax = max;
    // With the page equal to the span, the bar stops where the last full window begins: a range of
    // 0..99 with a page of 10 scrolls no further than 90.
    info.nPage = span;
    scrollBar.SetScrollInfo(&info, TRUE);
}

void CMediaRangeDlg::SetPage(uint32_t seconds)
{
    span = seconds;
    int min = 0, max = 0;
    scrollBar.GetScrollRange(&min, &max);
    SCROLLINFO info = {};
    info.fMask = SIF_PAGE;
    // The page may not exceed the range, and the difference is taken in 64 bits so that it cannot
    // overflow. A range of 0..0 gives a page of 1, while span keeps the requested length.
    info.nPage = std::min<uint32_t>(span, static_cast<uint32_t>(static_cast<int64_t>(max) - min + 1));
    scrollBar.SetScrollInfo(&info, TRUE);
}

void CMediaRangeDlg::UpdateMediaRange(int32_t time, bool toEnd)
{
    if (!m_hWnd)
        return;
    // From another thread only the two arguments travel by message; the recorded range is read
    // when the message is handled, so it is the one valid then.
    if (::GetWindowThreadProcessId(m_hWnd, nullptr) != ::GetCurrentThreadId()) {
        PostMessage(WM_MEDIARANGE_UPDATE, toEnd ? 1 : 0, time);
        return;
    }
    const int32_t earliest = static_cast<int32_t>(g_DvrStatus.firstTime);
    int32_t latest = static_cast<int32_t>(g_DvrStatus.lastTime);
    // A recording shorter than the window is stretched to fill it: first time 1000, last 1100 and
    // span 3600 give a range of 1000..4599, exactly one page.
    if (static_cast<uint32_t>(latest - earliest) < span)
        latest = earliest + static_cast<int32_t>(span) - 1;
    SetRange(earliest, latest);
    ruler.rangeStart = earliest;
    ruler.rangeEnd = latest;
    ruler.Invalidate(FALSE);
    if (toEnd) {
        scrollBar.SetScrollPos(scrollBar.GetScrollLimit());
        std::lock_guard<std::recursive_mutex> hold(timeline.viewLock);
        timeline.viewStart = latest - static_cast<int32_t>(span);
        timeline.viewEnd = latest;
        timeline.cursor = time;
    } else {
        // During a drag the thumb goes back to the drag position, so that growing recordings do
        // not pull it away from the user.
        scrollBar.SetScrollPos(dragging ? dragPos : time);
    }
}

LRESULT CMediaRangeDlg::OnUpdateMessage(WPARAM toEnd, LPARAM time)
{
    UpdateMediaRange(static_cast<int32_t>(time), toEnd != 0);
    return 0;
}

int32_t CMediaRangeDlg::SetSpan(uint32_t seconds)
{
    const int32_t earliest = static_cast<int32_t>(g_DvrStatus.firstTime);
    const int32_t latest = static_cast<int32_t>(g_DvrStatus.lastTime);
    int32_t start = earliest;
    {
        std::lock_guard<std::recursive_mutex> hold(timeline.viewLock);
        if (static_cast<int64_t>(latest) - earliest > seconds && timeline.viewEnd > timeline.viewStart) {
            // The cursor keeps its relative place in the window. With a view of 1000..1100 and the
            // cursor at 1025, the fraction is 0.25, so a new span of 40 starts at 1015. A
            // recording that fits in the new span starts at its first time instead.
            const double fraction =
                static_cast<double>(timeline.cursor - timeline.viewStart) / (timeline.viewEnd - timeline.viewStart);
            start = std::max(earliest, static_cast<int32_t>(timeline.cursor - fraction * seconds));
        }
    }
    // The span must change first, because UpdateMediaRange sizes range and page by it.
    SetPage(seconds);
    UpdateMediaRange(start, false);
    {
        std::lock_guard<std::recursive_mutex> hold(timeline.viewLock);
        timeline.viewStart = start;
        timeline.viewEnd = start + static_cast<int32_t>(seconds);
    }
    PostRangeChanged(false);
    return start;
}

void CMediaRangeDlg::SetChannels(int count, const uint8_t* list)
{
    // At most four channels are shown, and list must hold as many entries as are kept.
    channelCount = std::max(0, std::min(count, 4));
    for (int k = 0; k < channelCount; ++k)
        channels[k] = list[k];
    timeline.SetChannels(channelCount, channels);
    Invalidate(TRUE);
}

// The caller holds viewLock. The filter reaches two seconds to each side but not past the view: in
// a view of 1000..1100, time 1001 gives 1000..1003. A time outside the view leaves the filter off,
// so every play time gets through.
void CMediaRangeDlg::ArmFilter(int32_t time)
{
    filterArmed = false;
    if (time >= timeline.viewStart && time <= timeline.viewEnd) {
        filterLow = std::max(time - 2, timeline.viewStart);
        filterHigh = std::min(time + 2, timeline.viewEnd);
        filterArmed = true;
    }
}

void CMediaRangeDlg::MarkPlayTime(int32_t time)
{
    std::lock_guard<std::recursive_mutex> hold(timeline.viewLock);
    ArmFilter(time);
}

void CMediaRangeDlg::ClearFilterArmed()
{
    std::lock_guard<std::recursive_mutex> hold(timeline.viewLock);
    filterArmed = false;
}

// On the network thread: the cells are read under the lock the redraw
// takes to free and remake them.
void CMediaRangeDlg::FindRecordedTime(int direction)
{
    std::lock_guard<std::recursive_mutex> hold(timeline.viewLock);
    const int width = timeline.width;
    const std::vector<CEventTimeline::tagCell>& cells = timeline.cells;
    auto recorded = [&](int column) {
        for (int k = 0; k < CEventTimeline::kRows; ++k)
            if (cells[column].level[k])
                return true;
        return false;
    };
    // Direction 1 searches forwards and 17 backwards; with any other value, or nothing drawn yet,
    // the filter is just switched off.
    if (cells.empty() || width <= 0 || span == 0 || (direction != 1 && direction != 17)) {
        filterArmed = false;
        return;
    }
    // There may be fewer cells than the width suggests, so the index is bound by both.
    const int last = std::min(width, static_cast<int>(cells.size()) - 1);
    // Seconds into the view become a column: 1800 of 3600 seconds over a width of 900 is column
    // 450. Clamping covers a cursor outside the view.
    int x = static_cast<int>(static_cast<double>(timeline.cursor - timeline.viewStart) / span * width);
    x = std::max(0, std::min(x, last));
    if (recorded(x)) {
        ArmFilter(timeline.cursor);
        return;
    }
    const int step = direction == 17 ? -1 : 1;
    for (int c = x; c >= 0 && c <= last; c += step)
        if (recorded(c)) {
            // The way back from column to time: column 675 of 900 with a span of 3600 lies 2700
            // seconds after the view's start.
            ArmFilter(timeline.viewStart + static_cast<int32_t>(static_cast<double>(c) / width * span));
            return;
        }
    filterArmed = false;
}

void CMediaRangeDlg::PostPlayTime(int32_t time, int tolerance)
{
    if (m_hWnd)
        PostMessage(WM_PB_PLAYTIME, static_cast<WPARAM>(tolerance & 0xFFFF), time);
}

void CMediaRangeDlg::PostJumpTo(int32_t time)
{
    if (m_hWnd)
        PostMessage(WM_PB_JUMPTO, 0, time);
}

void CMediaRangeDlg::PostReset()
{
    if (m_hWnd)
        PostMessage(WM_PB_RANGERESET, 0, 0);
}

void CMediaRangeDlg::PostRangeChanged(bool logUpdate)
{
    // The span goes along in the message, so the redraw uses the length that held when it was
    // posted.
    if (m_hWnd)
        PostMessage(WM_PB_RANGECHANGED, logUpdate ? 1 : 0, static_cast<LPARAM>(span));
}

void CMediaRangeDlg::ShowTip(int32_t pos)
{
    char from[kDvrTimeTextSize], to[kDvrTimeTextSize];
    FormatDvrTime(from, pos);
    SCROLLINFO info = {};
    scrollBar.GetScrollInfo(&info, SIF_PAGE);
    // The end of the tip's range comes from the bar's page, which SetPage may have cut below span.
    FormatDvrTime(to, static_cast<int64_t>(pos) + info.nPage);
    tipText.Format("%s ~ %s", from, to);
    if (!tip || !tip->m_hWnd)
        return;
    tip->text = tipText;
    CPoint cursorPos;
    ::GetCursorPos(&cursorPos);
    CRect bar;
    scrollBar.GetWindowRect(&bar);
    tip->SetWindowPos(nullptr, cursorPos.x, bar.top - 15, 1, 1, SWP_NOZORDER | SWP_NOACTIVATE);
    // Shown without being activated, so that the scroll bar keeps the input during a drag.
    tip->ShowWindow(SW_SHOWNA);
    tip->Invalidate(FALSE);
    tip->UpdateWindow();
}

// While the user scrolls, only the thumb and the tip move; the view and the playback follow once,
// at SB_ENDSCROLL, through OnScrollEnd.
void CMediaRangeDlg::OnHScroll(UINT code, UINT, CScrollBar* bar)
{
    if (!bar || bar->m_hWnd != scrollBar.m_hWnd) {
        CDialog::OnHScroll(code, 0, bar);
        return;
    }
    SCROLLINFO info = {};
    scrollBar.GetScrollInfo(&info, SIF_ALL);
    const int page = static_cast<int>(span);
    switch (code) {
    case SB_LINELEFT:
    case SB_PAGELEFT:
        dragging = true;
        dragPos = info.nPos;
        scrollBar.SetScrollPos(info.nPos - page);
        break;
    case SB_LINERIGHT:
    case SB_PAGERIGHT:
        dragging = true;
        dragPos = info.nPos;
        scrollBar.SetScrollPos(info.nPos + page);
        break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
        dragging = true;
        // The position is taken from the scroll info because the message itself carries only 16
        // bits, too few for times in seconds.
        dragPos = info.nTrackPos;
        scrollBar.SetScrollPos(info.nTrackPos);
        break;
    case SB_LEFT:
    case SB_RIGHT:
        break;
    case SB_ENDSCROLL:
        dragging = false;
        OnScrollEnd(scrollBar.GetScrollPos());
        break;
    default:
        break;
    }
    ShowTip(scrollBar.GetScrollPos());
    CDialog::OnHScroll(code, 0, bar);
}

void CMediaRangeDlg::OnScrollEnd(int32_t pos)
{
    int32_t cursor;
    {
        std::lock_guard<std::recursive_mutex> hold(timeline.viewLock);
        // A scroll that ends where it began changes nothing, so no seek is made.
        if (pos <= 0 || pos == timeline.viewStart)
            return;
        cursor = timeline.cursor;
        // A cursor left outside the new window moves as far as the window did: when the view goes
        // from 1000 to 5000, a cursor at 1200 lands on 5200, but never past the last recorded
        // time.
        if (cursor < pos || cursor > pos + static_cast<int32_t>(span))
            cursor = std::min<int32_t>(cursor + pos - timeline.viewStart, static_cast<int32_t>(g_DvrStatus.lastTime));
        timeline.viewStart = pos;
        timeline.viewEnd = pos + static_cast<int32_t>(span);
        timeline.cursor = cursor;
        ArmFilter(cursor);
    }
    // Called after the lock is released, so that the main window's work does not hold up a thread
    // waiting for the view.
    if (g_pMainWnd)
        g_pMainWnd->ShowWindowAt(pos, span, cursor);
    PostRangeChanged(false);
}

// Turns the page for running playback: the view moves, the time display follows, and the log for
// the new window is requested.
void CMediaRangeDlg::MoveView(int32_t start, int32_t t)
{
    {
        std::lock_guard<std::recursive_mutex> hold(timeline.viewLock);
        timeline.cursor = t;
        timeline.viewStart = start;
        timeline.viewEnd = start + static_cast<int32_t>(span);
    }
    PostRangeChanged(false);
    if (g_pMainWnd) {
        if (g_pMainWnd->m_pTimeSpan)
            g_pMainWnd->m_pTimeSpan->ShowRange(start, start + static_cast<int32_t>(span));
        if (g_pMainWnd->m_pNetCtrl)
            g_pMainWnd->m_pNetCtrl->RequestLog(start, span);
    }
}

LRESULT CMediaRangeDlg::OnPlayTime(WPARAM tolerance, LPARAM time)
{
    const int32_t t0 = static_cast<int32_t>(time);
    int32_t t = t0;
    const uint32_t w = static_cast<uint32_t>(tolerance & 0xFFFF);
    int32_t start, end;
    {
        std::lock_guard<std::recursive_mutex> hold(timeline.viewLock);
        start = timeline.viewStart;
        end = timeline.viewEnd;
        if (!m_hWnd || start > end || t <= 0)
            return 0;
        if (filterArmed) {
            // The first time near the target switches the filter off and is handled; others are
            // dropped, so that late ones from the old position do not drag the view back. With a
            // filter of 998..1002 and a tolerance of 3, times from 995 to 1005 pass.
            if (static_cast<uint32_t>(filterLow) - w <= static_cast<uint32_t>(t) &&
                static_cast<uint32_t>(t) <= static_cast<uint32_t>(filterHigh) + w)
                filterArmed = false;
            else
                return 0;
        }
    }
    int min = 0, max = 0;
    scrollBar.GetScrollRange(&min, &max);
    const int32_t spanSeconds = static_cast<int32_t>(span);
    int32_t newStart;
    if (t < start) {
        // The view already begins at the first recording, so only the cursor can follow.
        if (start <= static_cast<int32_t>(g_DvrStatus.firstTime)) {
            timeline.SetPlayTime(t);
            return 0;
        }
        if (t < min) {
            t = min;
            newStart = min;
        } else {
            // The view steps back by whole spans until it begins at or before the time: from 10000
            // with a span of 3600, time 5000 leads over 6400 to 2800.
            newStart = start - spanSeconds;
            while (newStart > t)
                newStart -= spanSeconds;
        }
    } else if (t > end) {
        if (end >= static_cast<int32_t>(g_DvrStatus.lastTime)) {
            timeline.SetPlayTime(t);
            return 0;
        }
        if (t > max) {
            t = max;
            newStart = max;
        } else {
            // Forwards, the next window begins where the last one ended: from an end of 13600 with
            // a span of 3600, time 20000 leads to 17200..20800.
            newStart = end;
            while (newStart + spanSeconds < t)
                newStart += spanSeconds;
        }
    } else {
        timeline.SetPlayTime(t);
        return 0;
    }
    scrollBar.SetScrollPos(newStart);
    MoveView(newStart, t);
    return 0;
}

LRESULT CMediaRangeDlg::OnJumpTo(WPARAM, LPARAM time)
{
    int32_t t = static_cast<int32_t>(time);
    // No valid time means the current cursor, which repeats the seek at the present place.
    if (t <= 0)
        t = timeline.cursor;
    const int32_t earliest = static_cast<int32_t>(g_DvrStatus.firstTime);
    const int32_t latest = static_cast<int32_t>(g_DvrStatus.lastTime);
    const int32_t spanSeconds = static_cast<int32_t>(span);
    // The whole recording fits in the window, so the view stays and only the cursor and the
    // playback jump.
    if (static_cast<int64_t>(latest) - earliest <= span) {
        PostPlayTime(t, 0);
        if (g_pMainWnd && g_pMainWnd->m_pNetCtrl)
            g_pMainWnd->m_pNetCtrl->JumpTo(t);
        return 0;
    }
    const int32_t h = spanSeconds / 2;
    // The target is centred unless that would run past either end. For recordings from 1000 to
    // 20000 and a span of 3600, time 10000 starts the view at 8200, time 2000 at 1000 and time
    // 19000 at 16400.
    int32_t start = t - h;
    if (start < earliest)
        start = earliest;
    else if (t + h > latest)
        start = latest - spanSeconds;
    scrollBar.SetScrollPos(start);
    {
        std::lock_guard<std::recursive_mutex> hold(timeline.viewLock);
        timeline.viewStart = start;
        timeline.viewEnd = start + spanSeconds;
        timeline.cursor = t;
        // Armed in the same locked step as the move, so no play time is judged against the new
        // view without the filter.
        ArmFilter(t);
    }
    PostRangeChanged(false);
    if (g_pMainWnd)
        g_pMainWnd->ShowWindowAt(start, span, t);
    return 0;
}

LRESULT CMediaRangeDlg::OnReset(WPARAM, LPARAM)
{
    {
        std::lock_guard<std::recursive_mutex> hold(timeline.viewLock);
        // A filter left armed would hold back the first play times after the reset.
        filterArmed = false;
        filterLow = filterHigh = 0;
    }
    span = kDefaultSpan;
    scrollBar.SetScrollRange(0, 0);
    timeline.Reset();
    ruler.Reset();
    return 0;
}

LRESULT CMediaRangeDlg::OnRangeChanged(WPARAM logUpdate, LPARAM spanSeconds)
{
    timeline.Redraw(logUpdate != 0, static_cast<uint32_t>(spanSeconds));
    return 0;
}
