/*
 * Draws a two-part bar from the date and first weekday its owner stores in it. SetDate only
 * records the date and asks for a repaint; OnSize works out the seven weekday cells, and OnPaint
 * reads both. The cells therefore depend on the last size message, while the bands are measured
 * afresh at each paint.
 */
#include "framework/Framework.h"

#include "moravel/windows/CalendarDayWnd.h"

#include "moravel/windows/CalendarWnd.h"
#include "moravel/windows/PlaybackApp.h"

BEGIN_MESSAGE_MAP(CCalendarDayWnd, CWnd)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_SIZE()
END_MESSAGE_MAP()

BOOL CCalendarDayWnd::Create(CWnd* parent, int firstDay)
{
    firstDayOfWeek = firstDay;
    LPCSTR cls = AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_ARROW), nullptr);
    return CreateEx(0, cls, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 1, 1), parent, 2);
}

void CCalendarDayWnd::SetDate(const tagLocalFields& d)
{
    date = d;
    // A date set before Create is just stored, and the first paint shows it.
    if (m_hWnd)
        Invalidate(FALSE);
}

CString CCalendarDayWnd::TitleText() const
{
    CString text;
    // Months count from 1: month 1 reads index 0, month 12 index 11.
    const char* month = g_CalendarMonthNames[(date.month - 1) % 12];
    if (g_bChinese)
        text.Format("%04d\xC4\xEA %s", date.year, month);
    else
        text.Format("%s %04d", month, date.year);
    return text;
}

void CCalendarDayWnd::OnSize(UINT nType, int w, int h)
{
    CWnd::OnSize(nType, w, h);
    // The pixels left over by the division are split between the sides: w = 200 gives 28-pixel
    // columns starting at 2 and ending at 198.
    const int cw = w / 7, x0 = (w % 7) / 2;
    for (int i = 0; i < 7; ++i)
        weekdayRects[i] = CRect(x0 + i * cw, h / 2 + 1, x0 + (i + 1) * cw, h - 1);
}

void CCalendarDayWnd::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    const int w = client.Width(), h = client.Height();
    CRect upper(0, 0, w, h / 2);
    CBrush top, bottom;
    top.CreateSolidBrush(RGB(69, 107, 212));
    bottom.CreateSolidBrush(RGB(109, 147, 252));
    dc.FillRect(&upper, &top);
    dc.Draw3dRect(&upper, ::GetSysColor(COLOR_BTNHIGHLIGHT), ::GetSysColor(COLOR_3DDKSHADOW));
    CRect lower(0, h / 2 + 1, w, h);
    dc.FillRect(&lower, &bottom);
    CFont font;
    font.CreateFont(-12, 6, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                    DEFAULT_QUALITY, DEFAULT_PITCH, "Arial");
    CFont* old = dc.SelectObject(&font);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(RGB(255, 255, 255));
    const CString title = TitleText();
    dc.DrawText(title, &upper, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    dc.SetTextColor(RGB(225, 225, 225));
    // With firstDayOfWeek 1 the cells show names 1 to 6, then 0.
    for (int i = 0; i < 7; ++i)
        dc.DrawText(g_CalendarDayNames[(firstDayOfWeek + i) % 7], -1, &weekdayRects[i],
                    DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    dc.SelectObject(old);
}
