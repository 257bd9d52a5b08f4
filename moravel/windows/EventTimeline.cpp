/*
 * Turns the event log into a per-column picture of recording and alarms, and lets the operator
 * drag a mark over it to jump there. Redraw runs the whole chain: it draws the scale, empties the
 * cells, has ScanLog fill the recorded levels and the alarm state at the view's start, then has
 * EventPass colour the columns from both. That order matters, since DrawStrip paints only where a
 * level is already set. The result is kept in pictureDC, and DrawPlayMark copies it to markDC with
 * the mark on top, so moving the mark needs no new log scan.
 */
#include "framework/Framework.h"

#include "moravel/windows/EventTimeline.h"

#include "moravel/media/DvrTime.h"
#include "moravel/media/PBNetCtrl.h"
#include "moravel/windows/MediaRangeDlg.h"
#include "moravel/windows/PlaybackMainWnd.h"
#include "moravel/windows/TimeRuler.h"

#include <algorithm>
#include <cmath>

namespace {

// Means "not decided yet" in the log scan. It has to differ from 0 and 1, the settled alarm and
// stop states, and from the levels, which start at 0.
constexpr int kOpen = -1;

std::string Text(const char* format, int64_t t)
{
    char out[kDvrTimeTextSize];
    FormatDvrTimeIn(out, format, t);
    return out;
}

// The scale's labels, in the recorder's local time.
std::string MinuteText(int64_t t) { return Text("%M", t); }
std::string HourMinuteText(int64_t t) { return Text("%H:%M", t); }
std::string DayText(int64_t t) { return Text("%d.%a", t); }

// Rounds up to a multiple of step and keeps an exact multiple: for 7201 and 600, q is 12, 12 * 600
// is below 7201, so the result is 7800.
int64_t CeilTo(int64_t v, int64_t step)
{
    int64_t q = v / step;
    if (q * step < v)
        ++q;
    return q * step;
}

bool RecordingClass(uint32_t cls) { return cls >= 0x40 && cls <= 0x5F; }
// 0x45 is level 5 and 0x40 is level 0, which MarkRecorded ignores; 0x5F is a special case and
// counts as level 1.
int LevelOfClass(uint32_t cls) { return cls == 0x5F ? 1 : static_cast<int>(cls - 0x40); }

}  // namespace

// DrawColumn indexes this array at run time, which needs a definition outside the class before
// C++17.
constexpr COLORREF CEventTimeline::kColours[3];

// Classes outside the table come back in one static buffer that the next such call overwrites, so
// the text has to be used at once, as Trace does.
const char* EventName(uint32_t code)
{
    static char buffer[32];
    const uint32_t cls = code >> 8;
    static const struct {
        uint32_t cls;
        const char* name;
    } kNames[] = {
        {0x10, "InputAlarm On  : "}, {0x11, "InputAlarm Off : "}, {0x12, "MD On          : "},
        {0x13, "MD Off         : "}, {0x14, "Relay On       : "}, {0x15, "Relay Off      : "},
        {0x16, "NetEvent On    : "}, {0x17, "NetEvent Off   : "}, {0x20, "Prealarm Start : "},
        {0x21, "Alarm Continue : "}, {0x22, "Postalarm Stop : "}, {0x23, "InputAlarm Cont: "},
        {0x24, "MD Continue    : "},
    };
    for (const auto& n : kNames)
        if (n.cls == cls)
            return n.name;
    std::snprintf(buffer, sizeof(buffer), "Frame Rate %d  : ", static_cast<int>(cls) - 64);
    return buffer;
}

BEGIN_MESSAGE_MAP(CEventTimeline, CStatic)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_SIZE()
    ON_WM_DESTROY()
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

CEventTimeline::CEventTimeline() = default;

CEventTimeline::~CEventTimeline()
{
    FreePictures();
}

// Squeezes a level into 0..7: 1 stays 1, 2 to 4 give 2, 5 gives 3, and from 25 up the result is 7.
// A positive level must not give 0, because 0 in a cell means not recorded.
uint8_t CEventTimeline::LevelByte(int value)
{
    if (value <= 0)
        return 0;
    if (value == 1)
        return 1;
    return static_cast<uint8_t>(std::min(7, value / 5 + 2));
}

// With span 3600 and width 600, a time 1800 s into the view is in column 300. The result can be
// width itself, which is why cells holds width + 1 entries.
int CEventTimeline::ColumnOf(double t) const
{
    if (span == 0)
        return 0;
    const double c = (t - viewStart) / span * width;
    if (c <= 0)
        return 0;
    return c >= width ? width : static_cast<int>(c);
}

// Gives -1 for a channel that has no row, so callers test the result before using it as an index.
int CEventTimeline::RowOf(uint8_t channel) const
{
    for (int k = 0; k < channelCount && k < kRows; ++k)
        if (channels[k] == channel)
            return k;
    return -1;
}

std::vector<CEventTimeline::tagScaleTick> CEventTimeline::ScaleTicks(int width, int32_t viewStart, uint32_t span)
{
    std::vector<tagScaleTick> ticks;
    const int64_t minutes = span / 60;
    // A view of no span, or of less than a minute, has an empty scale.
    if (width <= 0 || minutes <= 0)
        return ticks;
    // Only whole minutes count: 3659 s over 600 pixels still gives 10 pixels per minute. The 1
    // added in xOf moves ticks past the left frame line.
    const double pixelsPerMinute = static_cast<double>(width) / minutes;
    auto xOf = [&](int64_t t) { return static_cast<int>((t - viewStart) * pixelsPerMinute / 60 + 1); };
    const int64_t end = static_cast<int64_t>(viewStart) + span;
    if (span <= 43200) {
        // The step grows with the view to keep the ticks apart: 3600 s has 30 steps of 120 s, and
        // 43200 s has 36 steps of 1200 s.
        int64_t step = 60;
        if (span >= 3600)
            step = 120;
        if (span >= 10800)
            step = 300;
        if (span >= 21600)
            step = 600;
        if (span >= 43200)
            step = 1200;
        const int64_t steps = span / step;
        if (steps <= 0)
            return ticks;
        const int p = static_cast<int>(width / steps);
        // n is the number of steps from one label to the next: at least 50 pixels, and a divisor
        // of 60. Width 600 and span 3600 give p = 20, so n stops at 3, or 60 pixels. As p is at
        // least 1 in the loop, it ends at 60 at the latest.
        int n = 1;
        if (width > 100 && p > 0)
            while (n * p < 50 || 60 % n)
                ++n;
        // Until an hour tick or a label has appeared, a label shows hours and minutes, so a view
        // that begins in mid-hour can still be read; later labels between the hours show minutes
        // only.
        bool hourSeen = false, labelSeen = false;
        for (int64_t t = CeilTo(static_cast<int64_t>(viewStart) + 1, step); t <= end; t += step) {
            tagScaleTick tick = {t, xOf(t), 0, {}, 0, false};
            if (t % 3600 == 0) {
                tick.length = 14;
                tick.label = HourMinuteText(t);
                tick.labelY = 4;
                hourSeen = true;
            } else if (t % (step * n) != 0) {
                tick.length = 8;
            } else if (!hourSeen && !labelSeen) {
                tick.length = 12;
                tick.label = HourMinuteText(t);
                tick.labelY = 6;
                tick.clampLeft = true;
            } else {
                tick.length = 10;
                tick.label = MinuteText(t);
                tick.labelY = 8;
                tick.clampLeft = true;
            }
            if (t % (step * n) == 0 && t % 3600 != 0)
                labelSeen = true;
            ticks.push_back(tick);
        }
    } else if (span <= 86400) {
        for (int64_t t = CeilTo(static_cast<int64_t>(viewStart) + 1, 1800); t < end; t += 1800) {
            tagScaleTick tick = {t, xOf(t), t % 3600 == 0 ? 14 : 8, {}, 4, true};
            if (t % 10800 == 0)
                tick.label = HourMinuteText(t);
            ticks.push_back(tick);
        }
    } else {
        const int64_t first = CeilTo(static_cast<int64_t>(viewStart) + 1, 10800);
        const int64_t bias = GetDvrTimeBias(first);
        for (int64_t t = first; t < end; t += 10800) {
            const int64_t local = t + bias;
            tagScaleTick tick = {t, xOf(t), 8, {}, 4, true};
            if (local % 43200 == 0) {
                tick.length = 14;
                tick.label = local % 86400 == 0 ? DayText(t) : HourMinuteText(t);
            }
            ticks.push_back(tick);
        }
    }
    return ticks;
}

void CEventTimeline::DrawScale(CDC* pDC, int clientWidth)
{
    CRect rect(0, 0, clientWidth, kScaleHeight);
    TileSkinStrip(pDC, clientWidth, 0);
    CBrush frame;
    frame.CreateSolidBrush(kFrameColour);
    pDC->FrameRect(&rect, &frame);
    CRgn clip;
    clip.CreateRectRgn(rect.left - 1, rect.top - 1, rect.right + 1, rect.bottom + 1);
    pDC->SelectClipRgn(&clip);
    CFont font;
    font.CreateFont(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                    DEFAULT_QUALITY, DEFAULT_PITCH, "MS Shell Dlg");
    CFont* oldFont = pDC->SelectObject(&font);
    CPen black(PS_SOLID, 1, RGB(0, 0, 0));
    CPen* oldPen = pDC->SelectObject(&black);
    pDC->SetBkMode(TRANSPARENT);
    pDC->SetTextColor(RGB(0, 0, 0));
    for (const tagScaleTick& t : ScaleTicks(width, viewStart, span)) {
        // Ticks on or beyond the side frame lines are left out.
        if (t.x < 1 || t.x > clientWidth - 2)
            continue;
        pDC->MoveTo(t.x, kScaleHeight);
        pDC->LineTo(t.x, kScaleHeight - t.length);
        if (t.label.empty())
            continue;
        const CSize size = pDC->GetTextExtent(t.label.c_str(), static_cast<int>(t.label.size()));
        int x = t.x - size.cx / 2;
        // A label 30 pixels wide on a tick at x = 10 would start at -5, so it is moved to 2.
        if (t.clampLeft && x <= 0)
            x = 2;
        pDC->TextOut(x, t.labelY, t.label.c_str(), static_cast<int>(t.label.size()));
    }
    // The pen and font are locals, so the DC must let go of them before they are destroyed. The
    // clip has to go too, or it would cut off the channel area that Redraw later copies below the
    // scale.
    pDC->SelectObject(oldPen);
    pDC->SelectObject(oldFont);
    pDC->SelectClipRgn(nullptr);
}

void CEventTimeline::Trace(const tagEVENTITEM& item)
{
    if (!trace.IsOpen())
        return;
    char when[kDvrTimeTextSize];
    const int64_t seconds = static_cast<int64_t>(item.time);
    // The fraction of the time becomes milliseconds: 100.25 is written as second 100 and 250 ms.
    const int ms = static_cast<int>((item.time - seconds) * 1000);
    FormatDvrTime(when, seconds);
    trace.Printf("%sCH(%d) CODE(0x%04x) TIME(%s.%d)H(0x%04x.0x%02x)\n", EventName(item.code), item.channel, item.code,
                 when, ms, static_cast<unsigned>(seconds), static_cast<unsigned>(ms));
}

// Fills only cells that are still 0, so when two stretches meet in one column the one marked first
// keeps it. Level 0 leaves the cells alone.
void CEventTimeline::MarkRecorded(double from, double to, int row, int level)
{
    if (row < 0 || row >= kRows || cells.empty())
        return;
    const uint8_t byte = LevelByte(level);
    if (!byte)
        return;
    const int first = ColumnOf(std::max<double>(from, viewStart));
    const int last = ColumnOf(std::min<double>(to, viewEnd));
    for (int c = first; c <= last && c <= width; ++c)
        if (!cells[c].level[row])
            cells[c].level[row] = byte;
}

// Column 0 lies at x = 1, inside the frame. LineTo leaves out its end point, so row 0 covers y 4
// to 14, within its dotted box. Does nothing when area is null, that is, outside a redraw.
void CEventTimeline::DrawColumn(int column, int row, int colourIndex)
{
    if (!area || colourIndex < 0 || colourIndex > 2)
        return;
    CPen pen(PS_SOLID, 1, kColours[colourIndex]);
    CPen* old = area->SelectObject(&pen);
    area->MoveTo(column + 1, 4 + 15 * row);
    area->LineTo(column + 1, 15 + 15 * row);
    area->SelectObject(old);
}

// Colours the recorded columns of one stretch, starting with index 0. In an alarm stretch the
// index changes at each mark in the row: with kind 1 at column 40 and kind 2 at column 70, columns
// before 40 are blue, 41 to 69 red and those after 70 amber.
void CEventTimeline::DrawStrip(double from, double to, int row, int alarm)
{
    if (cells.empty())
        return;
    const double nfs = g_DvrStatus.nfsTime;
    if (alarm == 0) {
        // Without an alarm nothing before nfsTime is drawn, and a stretch that crosses it is cut
        // to begin there. Alarm stretches are not cut this way.
        if (to <= nfs)
            return;
        if (from < nfs)
            from = nfs;
    }
    from = std::max<double>(from, viewStart);
    to = std::min<double>(std::min<double>(to, viewEnd), g_DvrStatus.lastTime);
    if (to < from)
        return;
    const int first = ColumnOf(from), last = std::min(ColumnOf(to), width);
    int index = 0;
    for (int c = first; c <= last; ++c) {
        tagCell& cell = cells[c];
        if (alarm == 1 && cell.event[row] != 0 && cell.event[row] != index)
            index = cell.event[row];
        for (int r = 0; r < channelCount && r < kRows; ++r) {
            // An input alarm colours each shown row that has recording in this column; the other
            // indexes touch only the strip's own row.
            if (index != 1 && r != row)
                continue;
            // Index 0 leaves event at 0, so a later strip may still recolour the column; a cell
            // holding 1 or 2 is kept.
            if (cell.level[r] && !cell.event[r]) {
                cell.event[r] = static_cast<uint8_t>(index);
                DrawColumn(c, r, index);
            }
        }
    }
}

// The mark is stored and drawn even where no level is set, and DrawStrip later takes its colour
// from it. The row is not checked here, so it must come from a successful RowOf.
void CEventTimeline::DrawEventMark(double time, int row, int kind)
{
    if (time < g_DvrStatus.firstTime || time > g_DvrStatus.lastTime || cells.empty())
        return;
    if (kind != 1 && kind != 2)
        return;
    if (time < viewStart || time > viewEnd)
        return;
    const int c = ColumnOf(time);
    cells[c].event[row] = static_cast<uint8_t>(kind);
    DrawColumn(c, row, kind);
}

// Replays the log to find what each row recorded; true when the view
// begins inside a recording stop. alarm gets each row's alarm state at the
// view's start (kOpen: undecided).
bool CEventTimeline::ScanLog(CEventList::Position first, int alarm[kRows])
{
    // Stays open when this method returns: EventPass goes on writing to it and Redraw closes it.
    trace.Open(true);
    int level[kRows], noted[kRows];  // noted: 0 none, 1 on, 2 off
    for (int k = 0; k < kRows; ++k)
        level[k] = alarm[k] = kOpen, noted[k] = 0;
    int stop = kOpen;
    const int rows = std::min(channelCount, kRows);
    auto allFixed = [&] {
        for (int k = 0; k < rows; ++k)
            if (level[k] == kOpen || alarm[k] == kOpen)
                return false;
        return true;
    };
    // Walks back from the view, newest item first, so the first answer found for a row is the one
    // in force at the view's start. It ends early once each shown row has both a level and an
    // alarm state.
    CEventList::Position p = first;
    while (p != g_pEventList->Begin() && !allFixed()) {
        --p;
        const tagEVENTITEM& item = **p;
        Trace(item);
        const uint32_t cls = EventClass(item);
        if (cls == 0x100 || cls == 0x101) {
            if (stop == kOpen)
                stop = cls == 0x101;
            // An alarm from before a 0x100 or 0x101 item does not carry over it, so rows still
            // undecided are settled as no alarm.
            for (int k = 0; k < kRows; ++k)
                if (alarm[k] == kOpen)
                    alarm[k] = 0;
        }
        const int k = RowOf(item.channel);
        if (k < 0)
            continue;
        if (RecordingClass(cls)) {
            if (level[k] == kOpen) {
                level[k] = LevelOfClass(cls);
                // In this backward walk an off already noted is later in time than this item, so
                // it wins; the level is still kept for when recording resumes.
                if (noted[k] != 2)
                    noted[k] = 1;
            }
        } else if (cls == 0x30 || cls == 0x33) {
            if (noted[k] != 1)
                noted[k] = 2;
            if (alarm[k] == kOpen)
                alarm[k] = 0;
        } else if (cls == 0x32) {
            if (noted[k] != 2)
                noted[k] = 1;
        }
        if (alarm[k] == kOpen) {
            if (cls == 0x20) {
                alarm[k] = 1;
            } else if (cls == 0x22) {
                alarm[k] = 0;
            } else if (cls == 0x10 || cls == 0x23) {
                alarm[k] = 1;
                // Seeds the first column, so that a strip starting at the left edge takes the
                // colour of an alarm that began before the view.
                cells[0].event[k] = 1;
            } else if (cls == 0x12 || cls == 0x24) {
                alarm[k] = 1;
                cells[0].event[k] = 2;
            }
        }
    }
    bool off[kRows];
    double stripStart[kRows];
    for (int k = 0; k < kRows; ++k) {
        if (level[k] == kOpen)
            level[k] = 0;
        off[k] = noted[k] == 2;
        stripStart[k] = viewStart;
    }
    trace.Puts("============================= PREV =========================");
    bool inStop = stop == 1;
    // Now forward through the view: a recording item closes the stretch since stripStart with the
    // level in force until then, and opens a new one at its own time.
    for (p = first; p != g_pEventList->End() && static_cast<int64_t>((*p)->time) <= viewEnd; ++p) {
        const tagEVENTITEM& item = **p;
        Trace(item);
        const uint32_t cls = EventClass(item);
        const double t = item.time;
        if (cls == 0x100 && inStop) {
            for (int k = 0; k < rows; ++k) {
                MarkRecorded(stripStart[k], t, k, level[k]);
                stripStart[k] = t;
            }
            inStop = false;
        } else if (cls == 0x101) {
            for (int k = 0; k < rows; ++k) {
                MarkRecorded(stripStart[k], t, k, level[k]);
                stripStart[k] = t;
                level[k] = 0;
            }
            inStop = true;
        }
        const int k = RowOf(item.channel);
        if (k < 0)
            continue;
        if (RecordingClass(cls)) {
            MarkRecorded(stripStart[k], t, k, off[k] ? 0 : level[k]);
            off[k] = false;
            level[k] = LevelOfClass(cls);
            stripStart[k] = t;
        } else if (cls == 0x30 || cls == 0x33) {
            MarkRecorded(stripStart[k], t, k, level[k]);
            stripStart[k] = t;
            // Kept apart from level, so that a later 0x32 can resume at the old level without a
            // new recording item.
            off[k] = true;
        } else if (cls == 0x32 && off[k]) {
            stripStart[k] = t;
            off[k] = false;
        }
    }
    // No item closes the last stretch of a row, so it is run to the end of the view here.
    for (int k = 0; k < rows; ++k)
        MarkRecorded(stripStart[k], viewEnd, k, off[k] ? 0 : level[k]);
    // If neither 0x100 nor 0x101 was found before the view, stop is still kOpen and counts as no
    // stop.
    return stop == 1;
}

void CEventTimeline::EventPass(CEventList::Position first, bool stopPeriod, int alarm[kRows])
{
    const int rows = std::min(channelCount, kRows);
    double stripStart[kRows];
    for (int k = 0; k < kRows; ++k)
        stripStart[k] = viewStart;
    // The second argument settles an undecided row from the item at hand: a 0x20 implies that no
    // alarm ran before it, a 0x22 that one did.
    auto state = [&](int k, int undecided) { return alarm[k] == kOpen ? undecided : alarm[k]; };
    for (CEventList::Position p = first; p != g_pEventList->End(); ++p) {
        const tagEVENTITEM& item = **p;
        // Ending at the first item past the view relies on the list being in time order.
        if (item.time < viewStart || item.time > viewEnd)
            break;
        Trace(item);
        const uint32_t cls = EventClass(item);
        const double t = item.time;
        const int k = RowOf(item.channel);
        if (cls >= 0x10 && cls < 0x60 && !stopPeriod && k >= 0) {
            switch (cls) {
            case 0x10:
            case 0x23:
                // No strip is closed here. The mark waits in its cell, and the strip that later
                // covers it changes colour at that column.
                DrawEventMark(t, k, 1);
                alarm[k] = 1;
                break;
            case 0x12:
            case 0x24:
                DrawEventMark(t, k, 2);
                alarm[k] = 1;
                break;
            case 0x20:
                DrawStrip(stripStart[k], t, k, state(k, 0));
                stripStart[k] = t;
                alarm[k] = 1;
                break;
            case 0x22:
                DrawStrip(stripStart[k], t, k, state(k, 1));
                stripStart[k] = t;
                alarm[k] = 0;
                break;
            case 0x30:
                DrawStrip(stripStart[k], t, k, state(k, 0));
                stripStart[k] = t;
                alarm[k] = 0;
                break;
            default:
                break;
            }
        } else if (cls == 0x100 && stopPeriod) {
            for (int r = 0; r < rows; ++r) {
                stripStart[r] = t;
                if (alarm[r] == kOpen)
                    alarm[r] = 0;
            }
            stopPeriod = false;
        } else if (cls == 0x101) {
            // A 0x101 ends the strips of all shown rows at once; nothing more is coloured until a
            // 0x100 restarts them at its time.
            for (int r = 0; r < rows; ++r) {
                DrawStrip(stripStart[r], t, r, state(r, 0));
                stripStart[r] = t;
                alarm[r] = 0;
            }
            stopPeriod = true;
        }
    }
    if (!stopPeriod)
        for (int r = 0; r < rows; ++r)
            DrawStrip(stripStart[r], viewEnd, r, state(r, 0));
}

void CEventTimeline::Redraw(bool, uint32_t newSpan)
{
    if (!m_hWnd)
        return;
    // Reset calls this with the lock already held, so the mutex has to be recursive.
    std::lock_guard<std::recursive_mutex> hold(viewLock);
    span = newSpan;
    MakePictures();
    CRect client;
    GetClientRect(&client);
    DrawScale(&pictureDC, client.Width());

    const int areaHeight = client.Height() - 25;
    CClientDC screen(this);
    CDC areaDC;
    areaDC.CreateCompatibleDC(&screen);
    CBitmap areaBitmap;
    areaBitmap.CreateCompatibleBitmap(&screen, client.Width(), std::max(areaHeight, 1));
    CBitmap* oldArea = areaDC.SelectObject(&areaBitmap);
    TileSkinStrip(&areaDC, client.Width(), -31);

    width = client.Width() - 2;
    cells.assign(width > 0 ? width + 1 : 0, tagCell{});
    // Points at a local DC, so it is set back to null before this method returns.
    area = &areaDC;
    if (span > 0 && width > 0 && channelCount > 0) {
        if (g_pEventList && g_pEventList->GetCount() > 0) {
            CEventList::Position first = g_pEventList->FindFrom(viewStart);
            // No item at or after the view's start: nothing recorded is known.
            if (first != g_pEventList->End() && (*first)->time >= viewStart) {
                int alarm[kRows];
                const bool stop = ScanLog(first, alarm);
                EventPass(first, stop, alarm);
                // Closed only after both passes, as each of them writes the items it visits.
                trace.Close();
            }
        } else {
            // With an empty log the recorder's whole time range counts as recorded in each shown
            // row: level 3 becomes byte 2, drawn in the plain colour.
            for (int k = 0; k < std::min(channelCount, kRows); ++k) {
                MarkRecorded(g_DvrStatus.firstTime, g_DvrStatus.lastTime, k, 3);
                DrawStrip(g_DvrStatus.firstTime, g_DvrStatus.lastTime, k, 0);
            }
        }
    }
    area = nullptr;

    CPen dotted(PS_DOT, 1, kFrameColour);
    CPen* oldPen = areaDC.SelectObject(&dotted);
    areaDC.SelectStockObject(NULL_BRUSH);
    for (int k = 0; k < kRows; ++k)
        areaDC.Rectangle(0, 3 + 15 * k, client.Width(), 16 + 15 * k);
    areaDC.SelectObject(oldPen);
    CBrush frame;
    frame.CreateSolidBrush(kFrameColour);
    CRect areaRect(0, 0, client.Width(), areaHeight);
    areaDC.FrameRect(&areaRect, &frame);

    pictureDC.BitBlt(0, kScaleHeight, client.Width(), areaHeight, &areaDC, 0, 0, SRCCOPY);
    // A bitmap cannot be deleted while a DC holds it, and areaBitmap is destroyed before areaDC.
    areaDC.SelectObject(oldArea);
    if (cursor != 0)
        SetPlayTime(cursor);
    else
        screen.BitBlt(0, 0, client.Width(), client.Height(), &pictureDC, 0, 0, SRCCOPY);
}

// Ignored during a drag, so that playback does not pull the mark from the operator's hand. Times
// of 0 or less are refused, as a cursor of 0 means no mark.
void CEventTimeline::SetPlayTime(int32_t time)
{
    if (dragging || !m_hWnd || time <= 0)
        return;
    // The outer max wins when the view is empty: with viewStart 1 and viewEnd 0, a time of 500
    // becomes 1.
    time = std::max(viewStart, std::min(viewEnd, time));
    cursor = time;
    if (g_pMainWnd && g_pMainWnd->m_pNetCtrl)
        g_pMainWnd->m_pNetCtrl->SetPlayPosition(time);
    DrawPlayMark(ColumnOf(time));
}

// Builds the marked picture in markDC and shows it in one copy, which avoids flicker and leaves
// pictureDC without a mark for the next position.
void CEventTimeline::DrawPlayMark(int x)
{
    if (!m_hWnd)
        return;
    MakePictures();
    CRect client;
    GetClientRect(&client);
    x = std::max<int>(client.left + 1, std::min<int>(x, client.right - 2));
    markDC.BitBlt(0, 0, client.Width(), client.Height(), &pictureDC, 0, 0, SRCCOPY);
    CPen pen(PS_SOLID, 1, kPlayMarkColour);
    CPen* old = markDC.SelectObject(&pen);
    markDC.MoveTo(x, 0);
    markDC.LineTo(x, client.bottom);
    markDC.SelectObject(old);
    CClientDC screen(this);
    screen.BitBlt(0, 0, client.Width(), client.Height(), &markDC, 0, 0, SRCCOPY);
}

// Does not redraw by itself but posts the current span to the parent. Counts are cut to 0..4, and
// list must hold that many entries.
void CEventTimeline::SetChannels(int count, const uint8_t* list)
{
    count = std::max(0, std::min(count, kRows));
    channelCount = count;
    for (int k = 0; k < count; ++k)
        channels[k] = list[k];
    if (CWnd* parent = GetParent())
        parent->PostMessage(WM_PB_RANGECHANGED, 0, static_cast<LPARAM>(span));
}

// An end before the start makes the view empty. The cursor and span are cleared before Redraw so
// that it shows a bare chart; width is cleared after it, because Redraw sets width again.
void CEventTimeline::Reset()
{
    std::lock_guard<std::recursive_mutex> hold(viewLock);
    viewStart = 1;
    viewEnd = 0;
    cursor = 0;
    span = 0;
    dragging = false;
    channelCount = kRows;
    for (int k = 0; k < kRows; ++k)
        channels[k] = static_cast<uint8_t>(k + 1);
    Redraw(false, 0);
    width = 0;
    cells.clear();
}

COLORREF CEventTimeline::PictureAt(int x, int y)
{
    return pictureDC.GetSafeHdc() ? ::GetPixel(pictureDC.m_hDC, x, y) : CLR_INVALID;
}

// Keeps existing pictures whatever their size, so OnSize has to free them first. The bitmaps are
// made from the screen DC, since a new memory DC would give monochrome ones.
void CEventTimeline::MakePictures()
{
    if (pictureDC.GetSafeHdc())
        return;
    CRect client;
    GetClientRect(&client);
    CClientDC screen(this);
    pictureDC.CreateCompatibleDC(&screen);
    pictureBitmap.CreateCompatibleBitmap(&screen, client.Width(), client.Height() + 2);
    oldPicture = pictureDC.SelectObject(&pictureBitmap);
    markDC.CreateCompatibleDC(&screen);
    markBitmap.CreateCompatibleBitmap(&screen, client.Width(), client.Height() + 2);
    oldMark = markDC.SelectObject(&markBitmap);
}

// The old bitmaps go back in first, as a selected bitmap cannot be deleted. Calling it again is
// harmless, which OnDestroy followed by the destructor relies on.
void CEventTimeline::FreePictures()
{
    if (pictureDC.GetSafeHdc()) {
        pictureDC.SelectObject(oldPicture);
        pictureDC.DeleteDC();
    }
    if (markDC.GetSafeHdc()) {
        markDC.SelectObject(oldMark);
        markDC.DeleteDC();
    }
    pictureBitmap.DeleteObject();
    markBitmap.DeleteObject();
}

void CEventTimeline::OnPaint()
{
    CPaintDC dc(this);
    MakePictures();
    CRect client;
    GetClientRect(&client);
    dc.BitBlt(0, 0, client.Width(), client.Height(), &pictureDC, 0, 0, SRCCOPY);
    if (cursor != 0 && !dragging)
        DrawPlayMark(ColumnOf(cursor));
}

BOOL CEventTimeline::OnEraseBkgnd(CDC*)
{
    // OnPaint covers the whole client area, so erasing first would only flicker.
    return TRUE;
}

void CEventTimeline::OnSize(UINT nType, int cx, int cy)
{
    CStatic::OnSize(nType, cx, cy);
    FreePictures();
    if (cx > 0 && cy > 0)
        Redraw(false, span);
}

void CEventTimeline::OnDestroy()
{
    if (dragging && ::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    FreePictures();
    CStatic::OnDestroy();
}

void CEventTimeline::OnLButtonDown(UINT, CPoint)
{
    if (dragging)
        return;
    dragging = true;
    // With the capture, the release arrives even when the mouse has left the window.
    SetCapture();
}

void CEventTimeline::OnMouseMove(UINT, CPoint point)
{
    if (dragging)
        DrawPlayMark(point.x);
}

void CEventTimeline::OnLButtonUp(UINT, CPoint point)
{
    if (!dragging)
        return;
    dragging = false;
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    CRect client;
    GetClientRect(&client);
    const int x = std::max<int>(client.left + 1, std::min<int>(point.x, client.right - 2));
    if (width <= 0)
        return;
    // The reverse of ColumnOf: with width 600 and span 3600, x = 150 is 900 s after viewStart. The
    // width test above guards the division.
    const int32_t time = viewStart + static_cast<int32_t>(static_cast<double>(x) / width * span);
    cursor = time;
    // There is nothing to play past the recorder's last time, so no jump is sent.
    if (static_cast<int64_t>(time) > g_DvrStatus.lastTime)
        return;
    DrawPlayMark(x);
    CPBNetCtrl* net = g_pMainWnd ? g_pMainWnd->m_pNetCtrl : nullptr;
    if (net) {
        if (owner)
            owner->MarkPlayTime(time);
        net->JumpTo(time);
    }
}
