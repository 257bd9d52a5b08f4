// An owner-drawn month calendar that picks the day to search: only days of
// its range can be chosen. A title bar shows the month and the weekdays, a
// button bar at the bottom moves by months and years (repeating while
// held). Every choice is sent to the owner as WM_CALENDAR_DATE.
#pragma once

#include "framework/Framework.h"

#include "moravel/windows/CalendarDayWnd.h"
#include "moravel/windows/CalendarHeaderWnd.h"
#include "moravel/windows/LocalTime.h"

#include <cstdint>

// To the owner, sent: lParam the chosen date and time as seconds since 1970
// made from its local calendar fields.
constexpr UINT WM_CALENDAR_DATE = WM_USER + 600;

// The weekday and month names of string 61056 and 61241, cut at commas.
extern char g_CalendarDayNames[7][16];
extern char g_CalendarMonthNames[12][16];

// Comparable value of local calendar fields.
int64_t CalendarKey(const tagLocalFields& f);

class CCalendarWnd : public CWnd {
    DECLARE_DYNAMIC(CCalendarWnd)
public:
    enum Part { kPrevYear, kPrevMonth, kToday, kNextMonth, kNextYear };

    CCalendarWnd();
    ~CCalendarWnd() override;

    BOOL Create(DWORD style, int x, int y, CWnd* parent);
    void SetRange(const tagLocalFields& min, const tagLocalFields& max);
    bool SetDate(const tagLocalFields& date);
    void Navigate(int part);
    static int DaysInMonth(int month, int year);
    // 0 Sunday .. 6 Saturday from the locale's first day (0 Monday .. 6 Sunday).
    static int FirstDayFromLocale(int localeValue) { return (localeValue + 1) % 7; }

    bool InRange(const tagLocalFields& d) const;
    const tagLocalFields& Date() const { return date; }
    int FirstDayOfWeek() const { return firstDayOfWeek; }
    CRect DayRect(int day) const { return day >= 1 && day <= 31 ? dayRects[day] : CRect(); }
    int HitTest(CPoint p) const;
    CCalendarHeaderWnd& ButtonBar() { return buttonBar; }
    CCalendarDayWnd& TitleBar() { return titleBar; }
    int Beeps() const { return beeps; }
    static tagLocalFields Today();

    COLORREF backColor, highlightColor, shadowColor, textColor, selBackColor, selTextColor;
    int requestWidth = 0, requestHeight = 0;

protected:
    afx_msg int OnCreate(LPCREATESTRUCT create);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnKillFocus(CWnd* pNewWnd);

    void LayoutDays();
    void RepaintDay(int day);
    void Notify(const tagLocalFields& d);
    void SelectShown();

    CCalendarHeaderWnd buttonBar;
    CCalendarDayWnd titleBar;
    HWND notifyTarget = nullptr;
    tagLocalFields date;
    int titleHeight = 0;
    CRect dayRects[32];
    int hoverDay = 0, pressDay = 0;
    int daysInMonth = 31;
    int firstDayOfWeek = 0;
    tagLocalFields rangeMin = {1899, 12, 30, 0, 0, 0};
    tagLocalFields rangeMax = {1899, 12, 30, 23, 59, 59};
    CRect dayArea;
    int beeps = 0;

    DECLARE_MESSAGE_MAP()
};
