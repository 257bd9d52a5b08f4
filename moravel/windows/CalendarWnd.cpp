/*
 * Shows one month as a grid of days and keeps the selected date within an optional range. The
 * date, daysInMonth and the day rectangles belong together: SetDate changes the date, then
 * recomputes the other two, then updates the title and button bars. Clicks go through HitTest and
 * stay within the month shown, while the button bar calls Navigate, which may change the month.
 * Both report to the parent window through Notify; SetDate on its own does not. SetRange only
 * stores the limits and may enable Today, so a SetDate after it is what brings the arrows up to
 * date.
 */
#include "framework/Framework.h"

#include "moravel/windows/CalendarWnd.h"

#include "resources/moravel/MoravelRes.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

// Filled anew by each CCalendarWnd constructor and shared by all calendars of the process.
char g_CalendarDayNames[7][16];
char g_CalendarMonthNames[12][16];

namespace {

// Cuts a comma-separated list into slots of 16 bytes.
template <size_t N>
void CutNames(UINT id, const char* fallback, char (&names)[N][16])
{
    // A failed string load falls back to the English list.
    CString text;
    if (!text.LoadString(id))
        text = fallback;
    const char* p = text;
    for (size_t i = 0; i < N; ++i) {
        std::memset(names[i], 0, 16);
        const char* comma = std::strchr(p, ',');
        const size_t n = comma ? static_cast<size_t>(comma - p) : std::strlen(p);
        // At most 15 bytes are copied into a zeroed slot, so a longer name is cut and still ends
        // in a zero.
        std::memcpy(names[i], p, std::min<size_t>(n, 15));
        // At the end of the list p stays on the terminating zero, which leaves the remaining names
        // empty when the list is too short.
        p = comma ? comma + 1 : p + n;
    }
}

// Weekday of a date, 1 = Sunday .. 7 = Saturday.
int WeekdayOf(int year, int month, int day)
{
    static const int offsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    // January and February count with the year before, so that a leap day falls at the end of the
    // counted year. For 1 January 2024 y is 2023, and 2023 + 505 - 20 + 5 + 0 + 1 = 2514, which is
    // 1 modulo 7 and gives 2, Monday.
    int y = year - (month < 3 ? 1 : 0);
    return (y + y / 4 - y / 100 + y / 400 + offsets[month - 1] + day) % 7 + 1;
}

bool ValidDate(const tagLocalFields& d)
{
    // The month is tested before DaysInMonth uses it. The year is not limited.
    return d.month >= 1 && d.month <= 12 && d.day >= 1 && d.day <= CCalendarWnd::DaysInMonth(d.month, d.year) &&
           d.hour >= 0 && d.hour < 24 && d.minute >= 0 && d.minute < 60 && d.second >= 0 && d.second < 60;
}

// 30 December 1899 is the zero of OLE dates and stands here for a limit that is not set.
bool IsZeroDay(const tagLocalFields& d)
{
    return d.year == 1899 && d.month == 12 && d.day == 30;
}

void Draw3d(CDC* dc, const CRect& r, COLORREF topLeft, COLORREF bottomRight)
{
    dc->Draw3dRect(&r, topLeft, bottomRight);
}

}  // namespace

int64_t CalendarKey(const tagLocalFields& f)
{
    // Months get 16 places and days 32, so keys order and compare dates but their differences are
    // not durations. From 31 January to 1 February 2024 the day part goes from 1036351 to 1036353.
    // The cast keeps the product out of 32-bit arithmetic.
    return ((static_cast<int64_t>(f.year) * 16 + f.month) * 32 + f.day) * 86400 + f.hour * 3600 + f.minute * 60 + f.second;
}

IMPLEMENT_DYNAMIC(CCalendarWnd, CWnd)

BEGIN_MESSAGE_MAP(CCalendarWnd, CWnd)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
    ON_WM_KEYDOWN()
    ON_WM_KILLFOCUS()
END_MESSAGE_MAP()

CCalendarWnd::CCalendarWnd()
    : backColor(::GetSysColor(COLOR_WINDOW)), highlightColor(::GetSysColor(COLOR_BTNHIGHLIGHT)),
      shadowColor(::GetSysColor(COLOR_3DDKSHADOW)), textColor(::GetSysColor(COLOR_WINDOWTEXT)),
      selBackColor(::GetSysColor(COLOR_BTNFACE)), selTextColor(::GetSysColor(COLOR_BTNTEXT)), date(Today())
{
    CutNames(IDS_CAL_DAYS, "Sun.,Mon.,Tue.,Wed.,Thu.,Fri.,Sat.,", g_CalendarDayNames);
    CutNames(IDS_CAL_MONTHS, "January,February,March,April,May,June,July,August,September,October,November,December,",
             g_CalendarMonthNames);
    char value[8] = {};
    // The locale gives a digit with 0 for Monday, so "6" becomes 0, Sunday. If the query fails,
    // the week starts on Sunday.
    if (::GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_IFIRSTDAYOFWEEK, value, sizeof(value)) > 0)
        firstDayOfWeek = FirstDayFromLocale(value[0] - '0');
    daysInMonth = DaysInMonth(date.month, date.year);
}

CCalendarWnd::~CCalendarWnd() = default;

tagLocalFields CCalendarWnd::Today()
{
    return LocalFieldsOf(static_cast<int64_t>(std::time(nullptr)));
}

int CCalendarWnd::DaysInMonth(int month, int year)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2)
        return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0 ? 29 : 28;
    // An impossible month gives 31 instead of reading outside the table.
    return month >= 1 && month <= 12 ? days[month - 1] : 31;
}

// An invalid date is never in range. Each limit is tested only when set, and both limits
// themselves count as inside.
bool CCalendarWnd::InRange(const tagLocalFields& d) const
{
    if (!ValidDate(d))
        return false;
    const int64_t k = CalendarKey(d);
    if (!IsZeroDay(rangeMin) && k < CalendarKey(rangeMin))
        return false;
    if (!IsZeroDay(rangeMax) && k > CalendarKey(rangeMax))
        return false;
    return true;
}

BOOL CCalendarWnd::Create(DWORD style, int x, int y, CWnd* parent)
{
    static LPCSTR cls = nullptr;
    // The window class is registered once and its name reused by every calendar. It has no
    // background brush, as OnPaint fills the whole client area.
    if (!cls)
        cls = AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_ARROW), nullptr);
    notifyTarget = parent ? parent->m_hWnd : nullptr;
    // The 10 by 10 size is provisional; OnCreate sets the real one once the font is measured.
    return CreateEx(0, cls, "", style | WS_CHILD, CRect(x, y, x + 10, y + 10), parent, 0);
}

int CCalendarWnd::OnCreate(LPCREATESTRUCT create)
{
    if (CWnd::OnCreate(create) == -1)
        return -1;
    // The bar receives copies, so the calendar's colours have to be set before Create to reach it
    // here.
    buttonBar.backColor = backColor;
    buttonBar.highlightColor = highlightColor;
    buttonBar.shadowColor = shadowColor;
    buttonBar.textColor = textColor;
    buttonBar.Create(this);
    titleBar.Create(this, firstDayOfWeek);
    HFONT font = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
    HDC dc = ::GetDC(m_hWnd);
    HGDIOBJ old = ::SelectObject(dc, font);
    TEXTMETRICA tm = {};
    ::GetTextMetricsA(dc, &tm);
    ::SelectObject(dc, old);
    ::ReleaseDC(m_hWnd, dc);
    // A day row is one and a half text heights and the title one and a half rows. A text height of
    // 13 gives rows of 19, a title of 28 and a window height of 28 + 7 * 19 + 18 = 179.
    const int a = 3 * tm.tmHeight / 2;
    titleHeight = static_cast<int>(a * 1.5);
    // A size set by the caller before Create wins over the computed one.
    if (requestHeight == 0)
        requestHeight = titleHeight + 7 * a + 18;
    if (requestWidth == 0)
        requestWidth = 16 * tm.tmMaxCharWidth;
    // The resize sends WM_SIZE at once, and OnSize places both bars and the grid. Both bars and
    // titleHeight must therefore be ready by now.
    SetWindowPos(nullptr, 0, 0, requestWidth, requestHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    daysInMonth = DaysInMonth(date.month, date.year);
    titleBar.SetDate(date);
    buttonBar.UpdateButtons(date);
    return 0;
}

void CCalendarWnd::OnSize(UINT nType, int w, int h)
{
    CWnd::OnSize(nType, w, h);
    if (buttonBar.m_hWnd)
        buttonBar.MoveWindow(2, h - 20, w - 4, CCalendarHeaderWnd::kBarHeight);
    if (titleBar.m_hWnd)
        titleBar.MoveWindow(2, 2, w - 4, titleHeight);
    // Half of what is left over after division by seven goes to each side. At w = 200 the
    // remainder is 4 and m is 2, so the grid runs from 5 to 196.
    const int m = (w % 7) / 2;
    dayArea = CRect(m + 3, titleHeight + 5, w - 2 * m, h - 23);
    LayoutDays();
}

void CCalendarWnd::LayoutDays()
{
    // Six rows are enough for every month: 31 days starting in the last column need exactly six.
    const int cw = dayArea.Width() / 7, ch = dayArea.Height() / 6;
    int row = 0;
    // Days the month lacks get empty rectangles, or those of a longer month shown before would
    // remain.
    for (int d = 1; d <= 31; ++d)
        dayRects[d].SetRectEmpty();
    for (int d = 1; d <= daysInMonth; ++d) {
        // Columns run from 1 to 7. With Monday as first day (1), a Sunday gives 1 - 1 = 0 and
        // moves to column 7, while a Monday gives 1.
        int c = WeekdayOf(date.year, date.month, d) - firstDayOfWeek;
        if (c <= 0)
            c += 7;
        dayRects[d] = CRect(dayArea.left + (c - 1) * cw, dayArea.top + row * ch, dayArea.left + c * cw,
                            dayArea.top + (row + 1) * ch);
        if (c == 7)
            ++row;
    }
}

// Returns 0 both for a point outside the days and for a day outside the range, so callers need no
// range test of their own.
int CCalendarWnd::HitTest(CPoint p) const
{
    for (int d = 1; d <= daysInMonth; ++d) {
        if (!dayRects[d].PtInRect(p))
            continue;
        tagLocalFields day = date;
        day.day = d;
        day.hour = day.minute = day.second = 0;
        tagLocalFields end = day;
        end.hour = 23, end.minute = 59, end.second = 59;
        // The selected time of day must not matter, so a day counts when either its first or its
        // last second is in range.
        return InRange(day) || InRange(end) ? d : 0;
    }
    return 0;
}

void CCalendarWnd::SetRange(const tagLocalFields& min, const tagLocalFields& max)
{
    // The limits are widened to whole days, which makes every time on the first and last day
    // valid.
    rangeMin = {min.year, min.month, min.day, 0, 0, 0};
    rangeMax = {max.year, max.month, max.day, 23, 59, 59};
    buttonBar.SetRangeMonths(min.year, min.month, max.year, max.month);
    if (InRange(Today()))
        buttonBar.EnablePart(kToday, true);
    if (m_hWnd)
        Invalidate(FALSE);
}

// A date that is invalid or out of range changes nothing and returns false.
bool CCalendarWnd::SetDate(const tagLocalFields& d)
{
    if (!InRange(d))
        return false;
    date = d;
    daysInMonth = DaysInMonth(date.month, date.year);
    LayoutDays();
    titleBar.SetDate(date);
    buttonBar.UpdateButtons(date);
    if (m_hWnd)
        Invalidate(FALSE);
    return true;
}

void CCalendarWnd::Notify(const tagLocalFields& d)
{
    // SendMessage returns only after the owner has handled the date.
    if (notifyTarget)
        ::SendMessageA(notifyTarget, WM_CALENDAR_DATE, 0, static_cast<LPARAM>(TimeOfLocalFields(d)));
}

// Moves the selection by one step for a Part value, keeping its hour and minute even for Today.
// Other values are ignored.
void CCalendarWnd::Navigate(int part)
{
    tagLocalFields d = date;
    bool forward = true;
    switch (part) {
    case kPrevYear:
        --d.year;
        forward = false;
        break;
    case kPrevMonth:
        if (--d.month < 1)
            d.month = 12, --d.year;
        forward = false;
        break;
    case kToday: {
        const tagLocalFields today = Today();
        d.year = today.year, d.month = today.month, d.day = today.day;
        break;
    }
    case kNextMonth:
        if (++d.month > 12)
            d.month = 1, ++d.year;
        break;
    case kNextYear:
        ++d.year;
        break;
    default:
        return;
    }
    // The day is cut to the new month's length: one month back from 31 March 2024 gives 29
    // February.
    d.day = std::min(d.day, DaysInMonth(d.month, d.year));
    d.second = 0;
    // A step past a limit lands on the limit. With a range ending on 10 May, Next Month from 20
    // April gives 10 May at 23:59:59. Today is not pulled in; SetDate refuses it when it lies
    // outside the range.
    if (part != kToday) {
        if (forward && !IsZeroDay(rangeMax) && CalendarKey(d) > CalendarKey(rangeMax))
            d = rangeMax;
        if (!forward && !IsZeroDay(rangeMin) && CalendarKey(d) < CalendarKey(rangeMin))
            d = rangeMin;
    }
    // A step that leads nowhere beeps, and SetDate is not called when the date would stay the
    // same.
    if (CalendarKey(d) == CalendarKey(date) || !SetDate(d)) {
        ++beeps;
        ::MessageBeep(static_cast<UINT>(-1));
    }
    Notify(d);
}

void CCalendarWnd::RepaintDay(int day)
{
    // Day 0 means no day and is ignored here, so the mouse handlers can pass it without a test.
    if (day >= 1 && day <= 31 && m_hWnd)
        InvalidateRect(&dayRects[day], FALSE);
}

BOOL CCalendarWnd::OnEraseBkgnd(CDC*)
{
    return TRUE;
}

void CCalendarWnd::OnPaint()
{
    CPaintDC paint(this);
    CRect client;
    GetClientRect(&client);
    CDC memory;
    CBitmap picture;
    CDC* dc = &paint;
    CBitmap* old = nullptr;
    // The month is composed in memory and copied in one go to avoid flicker. If the bitmap cannot
    // be made, dc stays on the window and drawing goes straight there.
    if (memory.CreateCompatibleDC(&paint) && picture.CreateCompatibleBitmap(&paint, client.Width(), client.Height())) {
        old = memory.SelectObject(&picture);
        dc = &memory;
    }
    CBrush back;
    back.CreateSolidBrush(backColor);
    dc->FillRect(&client, &back);
    Draw3d(dc, client, shadowColor, highlightColor);
    CRect inner = client;
    inner.DeflateRect(1, 1);
    Draw3d(dc, inner, ::GetSysColor(COLOR_BTNSHADOW), ::GetSysColor(COLOR_3DLIGHT));
    CFont* oldFont = dc->SelectObject(CFont::FromHandle(static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT))));
    dc->SetBkMode(TRANSPARENT);
    const tagLocalFields today = Today();
    for (int d = 1; d <= daysInMonth; ++d) {
        CRect r = dayRects[d];
        tagLocalFields day = date;
        day.day = d;
        const bool selected = d == date.day;
        const bool isToday = today.year == date.year && today.month == date.month && today.day == d;
        COLORREF text = textColor;
        // The selection takes precedence over today's colours when both fall on the same day.
        if (selected) {
            CBrush b;
            b.CreateSolidBrush(selBackColor);
            dc->FillRect(&r, &b);
            text = selTextColor;
        } else if (isToday) {
            CBrush b;
            b.CreateSolidBrush(::GetSysColor(COLOR_INFOBK));
            dc->FillRect(&r, &b);
            text = ::GetSysColor(COLOR_INFOTEXT);
        }
        tagLocalFields start = day, end = day;
        start.hour = start.minute = start.second = 0;
        end.hour = 23, end.minute = 59, end.second = 59;
        if (!selected && !InRange(start) && !InRange(end))
            text = ::GetSysColor(COLOR_GRAYTEXT);
        dc->SetTextColor(text);
        char number[4];
        std::snprintf(number, sizeof(number), "%d", d);
        dc->DrawText(number, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        // A pressed day looks sunken with the pointer on it and raised with the pointer away.
        // Hover frames appear only while no day is pressed; the selected day and today are
        // otherwise sunken.
        if (pressDay == d)
            Draw3d(dc, r, hoverDay == d ? shadowColor : highlightColor, hoverDay == d ? highlightColor : shadowColor);
        else if (hoverDay == d && pressDay == 0)
            Draw3d(dc, r, highlightColor, shadowColor);
        else if (selected || isToday)
            Draw3d(dc, r, shadowColor, highlightColor);
    }
    dc->SelectObject(oldFont);
    if (dc == &memory) {
        paint.BitBlt(0, 0, client.Width(), client.Height(), &memory, 0, 0, SRCCOPY);
        // The picture must be deselected first, as GDI does not delete a bitmap that is still in a
        // device context.
        memory.SelectObject(old);
    }
}

void CCalendarWnd::OnLButtonDown(UINT, CPoint point)
{
    CRect client;
    GetClientRect(&client);
    // While the window holds the capture, clicks outside it arrive here too; they only give the
    // capture up.
    if (!client.PtInRect(point)) {
        ::ReleaseCapture();
        return;
    }
    pressDay = hoverDay = HitTest(point);
    RepaintDay(pressDay);
}

void CCalendarWnd::OnMouseMove(UINT, CPoint point)
{
    const int day = HitTest(point);
    if (day != hoverDay) {
        const int old = hoverDay;
        hoverDay = day;
        // While a day is pressed, only entering or leaving that day changes the picture, so other
        // days are not repainted.
        if (pressDay == 0 || old == pressDay)
            RepaintDay(old);
        if (pressDay == 0 || day == pressDay)
            RepaintDay(day);
    }
    // Capture is taken on hovering over a day, so that leaving the window is noticed. It is kept
    // during a press even when the pointer is over no day.
    if (day && ::GetCapture() != m_hWnd)
        SetCapture();
    else if (!day && pressDay == 0 && ::GetCapture() == m_hWnd)
        ::ReleaseCapture();
}

void CCalendarWnd::OnLButtonUp(UINT, CPoint point)
{
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    const int day = HitTest(point);
    // Press and release must hit the same day. Choosing the day already selected notifies the
    // owner again.
    if (day != 0 && day == pressDay) {
        tagLocalFields chosen = date;
        chosen.day = day;
        chosen.second = 0;
        Notify(chosen);
        if (CalendarKey(chosen) != CalendarKey(date)) {
            // The month stays the same here, so the layout is kept and only the old and new days
            // are repainted.
            const int old = date.day;
            date = chosen;
            titleBar.SetDate(date);
            buttonBar.UpdateButtons(date);
            RepaintDay(old);
            RepaintDay(day);
        }
    }
    // The states are saved before they are cleared, because the days losing their frames still
    // have to be repainted.
    const int pressed = pressDay, hovered = hoverDay;
    pressDay = hoverDay = 0;
    RepaintDay(pressed);
    RepaintDay(hovered);
}

void CCalendarWnd::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    if (nChar == VK_ESCAPE)
        ::ReleaseCapture();
    CWnd::OnKeyDown(nChar, nRepCnt, nFlags);
}

void CCalendarWnd::OnKillFocus(CWnd* pNewWnd)
{
    CWnd::OnKillFocus(pNewWnd);
    ::ReleaseCapture();
    // Losing the focus abandons a press without choosing a day.
    const int pressed = pressDay, hovered = hoverDay;
    hoverDay = pressDay = 0;
    RepaintDay(pressed);
    RepaintDay(hovered);
}
