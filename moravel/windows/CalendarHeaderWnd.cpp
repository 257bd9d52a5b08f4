/*
 * Draws a strip of five flat buttons and turns mouse input into Navigate calls on the calendar
 * that owns it. OnSize computes the rectangles that painting, hit testing and tooltips share, so a
 * part can be hit only after the first size message. A press on an enabled part is remembered in
 * pressPart and moves the calendar on release; an arrow held down also moves it on each timer
 * tick. The calendar answers through UpdateButtons, which decides from the range's months which
 * arrows stay enabled.
 */
#include "framework/Framework.h"

#include "moravel/windows/CalendarHeaderWnd.h"

#include "moravel/windows/CalendarWnd.h"
#include "resources/moravel/MoravelRes.h"

namespace {
constexpr int kImageWidth = 10;
constexpr int kImagePartWidth = 18;
// Counted in ticks at 300 ms, so the fast rate starts after about 3.3 seconds of holding.
constexpr int kRepeatsBeforeFast = 11;
}  // namespace

BEGIN_MESSAGE_MAP(CCalendarHeaderWnd, CWnd)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
    ON_WM_TIMER()
END_MESSAGE_MAP()

BOOL CCalendarHeaderWnd::Create(CCalendarWnd* owner)
{
    calendar = owner;
    LPCSTR cls = AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_ARROW), nullptr);
    return CreateEx(0, cls, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 1, kBarHeight), owner, 1);
}

int CCalendarHeaderWnd::OnCreate(LPCREATESTRUCT create)
{
    if (CWnd::OnCreate(create) == -1)
        return -1;
    todayText.LoadString(IDS_CAL_TODAY);
    if (todayText.IsEmpty())
        todayText = "Today";
    // Cuts the bitmap into images 10 pixels wide, with magenta as the transparent colour.
    images.Create(IDB_CALENDAR_ARROWS, kImageWidth, 0, RGB(255, 0, 255));
    tooltip.Create(this);
    tooltip.SetMaxTipWidth(32767);
    tooltip.SetDelayTime(TTDT_INITIAL, 500);
    tooltip.SetDelayTime(TTDT_RESHOW, 500);
    tooltip.SetDelayTime(TTDT_AUTOPOP, 32767);
    // The zero keeps the Today part without a tooltip, since its text already names it.
    const UINT tips[kParts] = {IDS_CAL_PREV_YEAR, IDS_CAL_PREV_MONTH, 0, IDS_CAL_NEXT_MONTH, IDS_CAL_NEXT_YEAR};
    for (int i = 0; i < kParts; ++i)
        if (tips[i]) {
            CString tip;
            tip.LoadString(tips[i]);
            // The 1 by 1 rectangle is a placeholder that OnSize replaces. Tool ids are part + 1
            // because MFC wants a nonzero id for a tool with a rectangle.
            tooltip.AddTool(this, tip, CRect(0, 0, 1, 1), static_cast<UINT_PTR>(i + 1));
        }
    tooltip.Activate(TRUE);
    return 0;
}

void CCalendarHeaderWnd::OnSize(UINT nType, int w, int h)
{
    CWnd::OnSize(nType, w, h);
    // Rows 0 and 1 belong to the separator line, so the parts are centred in what is left. With h
    // = 18 the top is 2 + (18 - 2 - 16) / 2 = 2.
    const int top = 2 + (h - 2 - partHeight) / 2;
    parts[0] = CRect(10, top, 10 + kImagePartWidth, top + partHeight);
    parts[1] = CRect(parts[0].right + 1, top, parts[0].right + 1 + kImagePartWidth, top + partHeight);
    parts[4] = CRect(w - 10 - kImagePartWidth, top, w - 10, top + partHeight);
    parts[3] = CRect(parts[4].left - 1 - kImagePartWidth, top, parts[4].left - 1, top + partHeight);
    // Today takes the space between the arrows, so it has to come after parts 1 and 3. At w = 200
    // the arrows cover 10..28, 29..47, 153..171 and 172..190, which leaves 48..152.
    parts[2] = CRect(parts[1].right + 1, top, parts[3].left - 1, top + partHeight);
    if (tooltip.m_hWnd)
        for (int i : {0, 1, 3, 4})
            tooltip.SetToolRect(this, static_cast<UINT_PTR>(i + 1), &parts[i]);
}

BOOL CCalendarHeaderWnd::PreTranslateMessage(MSG* pMsg)
{
    // The tooltip control sees the mouse only through these relayed messages; without them no tip
    // would appear.
    if (tooltip.m_hWnd && pMsg->message >= WM_MOUSEFIRST && pMsg->message <= WM_MOUSELAST)
        tooltip.RelayEvent(pMsg);
    return CWnd::PreTranslateMessage(pMsg);
}

void CCalendarHeaderWnd::SetRangeMonths(int fy, int fm, int ly, int lm)
{
    firstYear = fy, firstMonth = fm, lastYear = ly, lastMonth = lm;
}

void CCalendarHeaderWnd::EnablePart(int part, bool on)
{
    if (part < 0 || part >= kParts)
        return;
    enabled[part] = on;
    if (m_hWnd)
        InvalidateRect(&parts[part], FALSE);
}

// A year arrow needs only an earlier or later year in the range, not the same month there. With a
// range from December 2019 and a date in May 2020, Prev. Year is enabled and Navigate stops at the
// range's start. Part 2, Today, is left alone; EnablePart sets it.
void CCalendarHeaderWnd::UpdateButtons(const tagLocalFields& d)
{
    enabled[0] = firstYear < d.year;
    enabled[1] = firstYear < d.year || (firstYear == d.year && firstMonth < d.month);
    enabled[4] = d.year < lastYear;
    enabled[3] = d.year < lastYear || (d.year == lastYear && d.month < lastMonth);
    if (m_hWnd)
        Invalidate(FALSE);
}

int CCalendarHeaderWnd::PartAt(CPoint p) const
{
    for (int i = 0; i < kParts; ++i)
        if (parts[i].PtInRect(p))
            return i;
    return -1;
}

void CCalendarHeaderWnd::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    CBrush back;
    back.CreateSolidBrush(backColor);
    dc.FillRect(&client, &back);
    CFont font;
    font.CreateFont(-12, 6, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                    DEFAULT_QUALITY, DEFAULT_PITCH, "Arial");
    CFont* old = dc.SelectObject(&font);
    dc.SetBkMode(TRANSPARENT);
    for (int i = 0; i < kParts; ++i) {
        const CRect& r = parts[i];
        const bool pressed = pressPart == i;
        // A pressed part looks pushed in only while the pointer is over it; dragged off, it is
        // drawn raised again.
        const bool down = pressed && mouseOverPress;
        if (i == CCalendarWnd::kToday) {
            CRect t = r;
            if (down)
                t.OffsetRect(1, 1);
            dc.SetTextColor(enabled[i] ? textColor : ::GetSysColor(COLOR_GRAYTEXT));
            dc.DrawText(todayText, &t, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        } else {
            // The strip holds three groups of five images: normal, pressed, disabled. Part 3 uses
            // image 3, 8 or 13.
            const int image = i + (!enabled[i] ? 10 : down ? 5 : 0);
            CPoint at(r.left + (r.Width() - kImageWidth) / 2, r.top + (r.Height() - 9) / 2);
            if (down)
                at.Offset(1, 1);
            images.Draw(&dc, image, at, ILD_TRANSPARENT);
        }
        if (!enabled[i])
            continue;
        if (down)
            dc.Draw3dRect(&r, shadowColor, highlightColor);
        else if (pressed || (hoverPart == i && pressPart < 0))
            dc.Draw3dRect(&r, highlightColor, shadowColor);
    }
    // The font must leave the device context before its destructor deletes it.
    dc.SelectObject(old);
    // A dark line above a light one gives an engraved separator along the top edge.
    CPen dark(PS_SOLID, 1, shadowColor), light(PS_SOLID, 1, highlightColor);
    CPen* oldPen = dc.SelectObject(&dark);
    dc.MoveTo(10, 0);
    dc.LineTo(client.right - 10, 0);
    dc.SelectObject(&light);
    dc.MoveTo(10, 1);
    dc.LineTo(client.right - 10, 1);
    dc.SelectObject(oldPen);
}

void CCalendarHeaderWnd::StartRepeat(UINT period)
{
    repeatPeriod = period;
    // Setting a timer under an id that is already running replaces it, so the switch to the fast
    // period needs no KillTimer.
    SetTimer(kRepeatTimer, period, nullptr);
}

void CCalendarHeaderWnd::OnLButtonDown(UINT, CPoint point)
{
    const int part = PartAt(point);
    if (part < 0 || !enabled[part])
        return;
    pressPart = part;
    mouseOverPress = true;
    // Capture brings the button release here even when the pointer has left the bar.
    SetCapture();
    if (part != CCalendarWnd::kToday) {
        repeatFirst = true;
        repeatCount = 0;
        StartRepeat(300);
    }
    InvalidateRect(&parts[part], FALSE);
}

void CCalendarHeaderWnd::OnMouseMove(UINT, CPoint point)
{
    const int part = PartAt(point);
    // During a press only the pressed part changes its look, so hover tracking rests until the
    // release.
    if (pressPart >= 0) {
        const bool over = part == pressPart;
        if (over != mouseOverPress) {
            mouseOverPress = over;
            InvalidateRect(&parts[pressPart], FALSE);
        }
        return;
    }
    if (part != hoverPart) {
        if (hoverPart >= 0)
            InvalidateRect(&parts[hoverPart], FALSE);
        hoverPart = part;
        if (part >= 0)
            InvalidateRect(&parts[part], FALSE);
    }
    // Hovering also takes the capture, because otherwise no move message would tell that the
    // pointer left the window and the raised frame would stay.
    if (part >= 0 && ::GetCapture() != m_hWnd)
        SetCapture();
    else if (part < 0 && ::GetCapture() == m_hWnd)
        ::ReleaseCapture();
}

void CCalendarHeaderWnd::OnLButtonUp(UINT, CPoint point)
{
    KillTimer(kRepeatTimer);
    repeatPeriod = 0;
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    // The press state is cleared before Navigate, so that a repaint it causes does not show the
    // button as still held.
    const int pressed = pressPart;
    pressPart = -1;
    mouseOverPress = false;
    if (pressed >= 0) {
        InvalidateRect(&parts[pressed], FALSE);
        if (PartAt(point) == pressed && enabled[pressed] && calendar)
            calendar->Navigate(pressed);
    }
}

void CCalendarHeaderWnd::OnTimer(UINT_PTR id)
{
    if (id != kRepeatTimer) {
        CWnd::OnTimer(id);
        return;
    }
    // With the pointer off the part the timer keeps running, but such ticks neither move the
    // calendar nor count towards the fast rate.
    if (pressPart < 0 || !mouseOverPress)
        return;
    if (calendar)
        calendar->Navigate(pressPart);
    ++repeatCount;
    if (repeatFirst && repeatCount >= kRepeatsBeforeFast) {
        repeatFirst = false;
        StartRepeat(100);
    }
}
