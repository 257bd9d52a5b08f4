/*
 * Moves a point in time between the recorder's clock and the search controls. Incoming range and
 * time changes are posted as a private message and applied in OnPanelCall, on the window's own
 * thread, against the g_DvrStatus limits of that moment. Recorder time becomes a wall-clock
 * reading through DvrWallClock, and its fields go into the calendar and picker. A chosen day or
 * "Go" takes the way back through DvrTimeOfWallClock before it is compared with the recorded
 * range.
 */
#include "framework/Framework.h"

#include "moravel/windows/TimeSearchDlg.h"

#include "moravel/media/DvrTime.h"
#include "moravel/windows/LocalTime.h"
#include "moravel/windows/MediaRangeDlg.h"
#include "moravel/windows/PlaybackMainWnd.h"
#include "protocol/DeviceUtil.h"
#include "resources/moravel/MoravelRes.h"

#include <algorithm>

int pcStandardOffset = 0;

namespace {
constexpr UINT WM_TIMESEARCH_CALL = WM_APP + 0x117;
// Travels in WPARAM; LPARAM carries a value for kCallSearchTime alone.
enum PanelCall : WPARAM { kCallRangeFirst, kCallRangeKeep, kCallSearchTime };

// Takes and returns recorder time, not a wall-clock reading. With a range of 1000..5000, 6000
// gives 5000 and 200 gives 1000. If lastTime lies before firstTime, the outer max makes firstTime
// win.
int64_t Clamp(int64_t t)
{
    return std::max<int64_t>(g_DvrStatus.firstTime, std::min<int64_t>(t, g_DvrStatus.lastTime));
}

tagLocalFields UtcFieldsOf(int64_t w)
{
    // Division truncates toward zero, so a negative remainder needs one day less. For w = -1 this
    // gives day -1 and second 86399, which is 23:59:59 on the day before the epoch.
    const int64_t days = w / 86400 - (w % 86400 < 0 ? 1 : 0);
    const int64_t second = w - days * 86400;
    tagLocalFields f = {};
    CivilFromDays(days, f.year, f.month, f.day);
    f.hour = static_cast<int>(second / 3600);
    f.minute = static_cast<int>(second / 60 % 60);
    f.second = static_cast<int>(second % 60);
    return f;
}

int64_t WallClockOfFields(const tagLocalFields& f)
{
    return TimeFromUtcFields(f.year, f.month, f.day, f.hour, f.minute, f.second);
}

}  // namespace

BEGIN_MESSAGE_MAP(CTimeSearchDlg, CDialog)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_CTLCOLOR()
    ON_MESSAGE(WM_CALENDAR_DATE, OnDateSelected)
    ON_BN_CLICKED(IDC_TSR_GO, OnGo)
    ON_MESSAGE(WM_TIMESEARCH_CALL, OnPanelCall)
END_MESSAGE_MAP()

CTimeSearchDlg::CTimeSearchDlg() : CDialog(IDD_TIME_SEARCH) {}

CTimeSearchDlg::~CTimeSearchDlg()
{
    // The window goes while the members still exist, so messages sent during its destruction find
    // a complete object.
    if (m_hWnd)
        DestroyWindow();
}

BOOL CTimeSearchDlg::Create(CWnd* parent)
{
    return CDialog::Create(IDD_TIME_SEARCH, parent);
}

// "Go" and a chosen day used to convert the picker's value each its own
// way, a chosen day an hour wrong on the recorder's change days: both now
// go through the time line's conversion.
int64_t CTimeSearchDlg::ToPcValue(int64_t t)
{
    // A recorder reading of 10:00 becomes the PC time whose local fields read 10:00, so the result
    // is for display and is not the same instant.
    return TimeOfLocalFields(UtcFieldsOf(DvrWallClock(t)));
}

int64_t CTimeSearchDlg::ToRecorderTime(int64_t p)
{
    return DvrTimeOfWallClock(WallClockOfFields(LocalFieldsOf(p)));
}

int CTimeSearchDlg::OnCreate(LPCREATESTRUCT create)
{
    if (CDialog::OnCreate(create) == -1)
        return -1;
    TIME_ZONE_INFORMATION zone = {};
    ::GetTimeZoneInformation(&zone);
    // Bias is the minutes to add to local time to reach UTC, hence the sign change: a PC one hour
    // east of UTC reports -60 and gets 3600.
    pcStandardOffset = -static_cast<int>(zone.Bias) * 60;
    calendar.backColor = kPanelColour;
    calendar.textColor = RGB(255, 255, 255);
    calendar.selBackColor = RGB(109, 147, 252);
    calendar.selTextColor = RGB(0, 0, 0);
    calendar.requestWidth = 241;
    calendar.requestHeight = 138;
    calendar.Create(WS_VISIBLE, 3, 1, this);
    return 0;
}

BOOL CTimeSearchDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    backBrush.CreateSolidBrush(kPanelColour);
    timePicker.SubclassDlgItem(IDC_TSR_TIME, this);
    // Just the time of day is displayed, but the control still holds a full date, which
    // OnDateSelected and OnGo rely on.
    timePicker.SendMessage(DTM_SETFORMATA, 0, reinterpret_cast<LPARAM>("' 'HH':'mm':'ss"));
    goButton.SubclassDlgItem(IDC_TSR_GO, this);
    goButton.LoadBitmaps(IDB_TSR_GO, IDB_TSR_GO_DOWN, 0, IDB_TSR_GO);
    goButton.SizeToContent();
    // WM_SIZE can arrive before the controls are subclassed. OnSize ignores those calls, so the
    // first layout is done here with the same offsets as there.
    initialised = true;
    CRect client;
    GetClientRect(&client);
    timePicker.MoveWindow(3, client.bottom - 22, client.Width() - 110, 20);
    goButton.MoveWindow(client.Width() - 69, client.bottom - 21, 68, 22);
    return TRUE;
}

void CTimeSearchDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    if (!initialised)
        return;
    timePicker.MoveWindow(3, cy - 22, cx - 110, 20);
    goButton.MoveWindow(cx - 69, cy - 21, 68, 22);
}

HBRUSH CTimeSearchDlg::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    if (nCtlColor == CTLCOLOR_DLG) {
        pDC->SetBkColor(kPanelColour);
        pDC->SetTextColor(RGB(0, 0, 0));
        // The returned brush stays owned by the member, which keeps it alive while Windows paints
        // with it.
        return static_cast<HBRUSH>(backBrush.GetSafeHandle());
    }
    HBRUSH brush = CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
    pDC->SetBkMode(TRANSPARENT);
    return brush;
}

int64_t CTimeSearchDlg::PickerValue()
{
    SYSTEMTIME st = {};
    timePicker.GetTime(&st);
    return TimeOfLocalFields({st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond});
}

int64_t CTimeSearchDlg::PickerWallClock()
{
    SYSTEMTIME st = {};
    timePicker.GetTime(&st);
    return WallClockOfFields({st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond});
}

void CTimeSearchDlg::SetPickerWallClock(int64_t w)
{
    const tagLocalFields f = UtcFieldsOf(w);
    SYSTEMTIME st = {};
    st.wYear = static_cast<WORD>(f.year);
    st.wMonth = static_cast<WORD>(f.month);
    st.wDay = static_cast<WORD>(f.day);
    st.wHour = static_cast<WORD>(f.hour);
    st.wMinute = static_cast<WORD>(f.minute);
    st.wSecond = static_cast<WORD>(f.second);
    timePicker.SetTime(&st);
}

void CTimeSearchDlg::SetPickerValue(int64_t p)
{
    const tagLocalFields f = LocalFieldsOf(p);
    SYSTEMTIME st = {};
    st.wYear = static_cast<WORD>(f.year);
    st.wMonth = static_cast<WORD>(f.month);
    st.wDay = static_cast<WORD>(f.day);
    st.wHour = static_cast<WORD>(f.hour);
    st.wMinute = static_cast<WORD>(f.minute);
    st.wSecond = static_cast<WORD>(f.second);
    timePicker.SetTime(&st);
}

void CTimeSearchDlg::SetMediaRange(bool keep)
{
    // The range itself is not sent: the handler reads it from g_DvrStatus later. Without a window
    // the call is dropped.
    if (m_hWnd)
        PostMessage(WM_TIMESEARCH_CALL, keep ? kCallRangeKeep : kCallRangeFirst, 0);
}

void CTimeSearchDlg::SetSearchTime(int32_t t)
{
    if (m_hWnd)
        PostMessage(WM_TIMESEARCH_CALL, kCallSearchTime, t);
}

void CTimeSearchDlg::ApplyMediaRange(bool keep)
{
    const int64_t first = DvrWallClock(g_DvrStatus.firstTime);
    const int64_t last = DvrWallClock(g_DvrStatus.lastTime);
    calendar.SetRange(UtcFieldsOf(first), UtcFieldsOf(last));
    // With keep set, the operator's chosen day and time stay as they are and just the calendar's
    // limits change.
    if (!keep) {
        calendar.SetDate(UtcFieldsOf(last));
        SetPickerWallClock(last);
    }
}

void CTimeSearchDlg::ApplySearchTime(int32_t t)
{
    SetPickerWallClock(DvrWallClock(Clamp(t)));
}

LRESULT CTimeSearchDlg::OnPanelCall(WPARAM call, LPARAM value)
{
    switch (call) {
    case kCallRangeFirst:
    case kCallRangeKeep:
        ApplyMediaRange(call == kCallRangeKeep);
        break;
    case kCallSearchTime:
        ApplySearchTime(static_cast<int32_t>(value));
        break;
    default:
        break;
    }
    return 0;
}

LRESULT CTimeSearchDlg::OnDateSelected(WPARAM, LPARAM value)
{
    // Zero and negative values leave the picker unchanged.
    if (static_cast<int64_t>(value) <= 0)
        return 0;
    const tagLocalFields day = LocalFieldsOf(static_cast<int64_t>(value));
    // The new day keeps the picker's time of day. With 14:30 in the picker, a chosen 5th gives the
    // 5th at 14:30, or the recording's end if that comes earlier.
    const tagLocalFields time = UtcFieldsOf(PickerWallClock());
    const int64_t w = WallClockOfFields({day.year, day.month, day.day, time.hour, time.minute, time.second});
    // The limits are recorder times, so the reading is converted, clamped and converted back.
    SetPickerWallClock(DvrWallClock(Clamp(DvrTimeOfWallClock(w))));
    return 0;
}

void CTimeSearchDlg::OnGo()
{
    const int64_t t = DvrTimeOfWallClock(PickerWallClock());
    // A time out of range is refused with a message rather than clamped. Both limits themselves
    // are accepted.
    if (t < g_DvrStatus.firstTime || t > g_DvrStatus.lastTime) {
        CString text, caption;
        text.LoadString(IDS_TIME_OUT_OF_RANGE);
        caption.LoadString(IDS_PROGRAM_TITLE);
        MessageBox(text, caption, MB_OK | MB_ICONWARNING);
        return;
    }
    if (g_pMainWnd && g_pMainWnd->m_pMediaRange)
        g_pMainWnd->m_pMediaRange->PostJumpTo(static_cast<int32_t>(t));
}
