/*
 * Keeps page copies of two recorder blocks, m_dateTime and m_profiles, and moves values between
 * them, the controls and the recorder. ReadSettings fills both copies and shows them only when
 * both requests succeed. The grid's focused row picks the exception that fills the controls below
 * it, and the Modify button puts those controls back into the copy; the recorder gets nothing
 * until WriteSettings runs. The weekday lists and day-time pickers are read only then, in
 * WriteDateTime, which compares the pickers with m_shownStart and m_shownEnd to tell a changed
 * time from one merely shown.
 */
#include "framework/Framework.h"

#include "tessaly/pages/Page6Profiles.h"

#include "tessaly/pages/SettingsGrid.h"
#include "tessaly/shell/CfgSession.h"

#include <cstring>

IMPLEMENT_DYNAMIC(CPage6Profiles, CSettingsPage)

namespace {

constexpr int kLastWeekday = 6;  // 0 Monday to 6 Sunday
// Positions in m_dateTime.value. ShowSettings and WriteDateTime both go through these names, so
// the bytes shown are the bytes written.
enum { kFirstDay = 0, kLastDay = 1, kStartHour = 2, kStartMinute = 3, kEndHour = 4, kEndMinute = 5 };

// The picker's time packed for comparison, or 0xFFFF when it holds none.
WORD PackedTime(const SYSTEMTIME& t) { return static_cast<WORD>(t.wHour * 60 + t.wMinute); }

// Gregorian rule: 2004 is a leap year, 1900 is not, 2000 is.
bool IsLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// Whether month and day name a day of the pickers' year.
bool IsCalendarDay(int month, int day)
{
    // February stands at 29 here and is cut to 28 only for a common year. With the picker year
    // 2004, 29 February passes, while 30 February and 31 April do not.
    static const int kDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month must be checked before it indexes kDays, since the recorder's bytes can hold 0 or
    // more than 12.
    if (month < 1 || month > 12 || day < 1)
        return false;
    return day <= (month == 2 && !IsLeap(CPage6Profiles::kPickerYear) ? 28 : kDays[month - 1]);
}

SYSTEMTIME PickerTime(int month, int day, int hour, int minute)
{
    // Zeroed first, so seconds and milliseconds are 0. The caller has to pass a real date and
    // time, because a date-time picker refuses an invalid SYSTEMTIME and keeps its old value.
    SYSTEMTIME t{};
    t.wYear = CPage6Profiles::kPickerYear;
    t.wMonth = static_cast<WORD>(month);
    t.wDay = static_cast<WORD>(day);
    t.wHour = static_cast<WORD>(hour);
    t.wMinute = static_cast<WORD>(minute);
    return t;
}

}  // namespace

CPage6Profiles::CPage6Profiles() : CSettingsPage(IDD)
{
    // Apply is disabled after every read, whatever it gave.
    m_bDisableApplyAfterFailedRead = true;
}

CPage6Profiles::~CPage6Profiles() = default;

void CPage6Profiles::DoDataExchange(CDataExchange* pDX)
{
    // Each DDV call must directly follow the DDX call of its own field, as MFC puts the focus on
    // the last control exchanged when a check fails. The limits are per field, so 24 hours with 59
    // minutes passes here; OnModify checks the sum.
    CSettingsPage::DoDataExchange(pDX);
    DDX_CBIndex(pDX, IDC_PROF_PROFILE, m_nProfile);
    DDX_Text(pDX, IDC_PROF_HOURS, m_nHours);
    DDV_MinMaxInt(pDX, m_nHours, 0, 24);
    DDX_Text(pDX, IDC_PROF_MINUTES, m_nMinutes);
    DDV_MinMaxInt(pDX, m_nMinutes, 0, 59);
}

BOOL CPage6Profiles::OnInitDialog()
{
    CFilling filling(this);
    CSettingsPage::OnInitDialog();
    // The subclassing needs the dialog's child windows, so it follows the base call, and it
    // precedes all use of these members below.
    m_modifyBtn.SubclassDlgItem(IDC_PROF_MODIFY, this);
    m_startTime.SubclassDlgItem(IDC_PROF_DAYTIME_START, this);
    m_endTime.SubclassDlgItem(IDC_PROF_DAYTIME_END, this);
    m_exceptionStart.SubclassDlgItem(IDC_PROF_START, this);
    m_firstDay.SubclassDlgItem(IDC_PROF_WEEKDAY_FIRST, this);
    m_lastDay.SubclassDlgItem(IDC_PROF_WEEKDAY_LAST, this);
    m_current.SubclassDlgItem(IDC_PROF_CURRENT_LIST, this);
    m_profile.SubclassDlgItem(IDC_PROF_PROFILE, this);
    m_hoursSpin.SubclassDlgItem(IDC_PROF_HOURS_SPIN, this);
    m_minutesSpin.SubclassDlgItem(IDC_PROF_MINUTES_SPIN, this);
    const struct {
        UINT id;
        int x, y, w, h;
    } places[] = {
        {IDC_PROF_SCHEDULE_GROUP, 14, 11, 515, 117},
        {IDC_PROF_WEEKDAY_LABEL, 30, 37, 130, 13},
        {IDC_PROF_WEEKDAY_FIRST, 168, 34, 100, 21 + 140},
        {IDC_PROF_WEEKDAY_LAST, 290, 34, 100, 21 + 140},
        {IDC_PROF_DAYTIME_LABEL, 30, 66, 130, 13},
        {IDC_PROF_DAYTIME_START, 168, 63, 100, 22},
        {IDC_PROF_DAYTIME_END, 290, 63, 100, 22},
        {IDC_PROF_DAYTIME_HINT, 398, 66, 125, 13},
        {IDC_PROF_CURRENT_LABEL, 30, 99, 130, 13},
        {IDC_PROF_CURRENT_LIST, 168, 96, 224, 21 + 80},
        {IDC_PROF_CURRENT, 168, 99, 224, 16},
        {IDC_PROF_EXCEPTION_GROUP, 14, 137, 515, 345},
        {IDC_PROF_START_LABEL, 30, 389, 130, 13},
        {IDC_PROF_START, 168, 386, 180, 22},
        {IDC_PROF_PROFILE_LABEL, 30, 418, 130, 13},
        {IDC_PROF_PROFILE, 168, 415, 180, 21 + 100},
        {IDC_PROF_MODIFY, 373, 411, 140, 25},
        {IDC_PROF_DURATION_LABEL, 30, 445, 130, 13},
        {IDC_PROF_HOURS, 168, 442, 60, 20},
        {IDC_PROF_COLON, 236, 445, 8, 13},
        {IDC_PROF_MINUTES, 248, 442, 60, 20},
        {IDC_PROF_MINUTES_LABEL, 330, 445, 40, 13},
    };
    // For the drop-down lists the height covers the closed box plus the opened list, hence sums
    // such as 21 + 140. A control missing from the template is skipped.
    for (const auto& p : places)
        if (CWnd* w = GetDlgItem(p.id))
            w->MoveWindow(p.x, p.y, p.w, p.h);
    // The list stays hidden but is still used: ShowSettings takes the name of the profile in force
    // from it and puts that text in IDC_PROF_CURRENT, which lies in the same place.
    if (CWnd* w = GetDlgItem(IDC_PROF_CURRENT_LIST))
        w->ShowWindow(SW_HIDE);
    if (CWnd* w = GetDlgItem(IDC_PROF_DAYTIME_HINT))
        w->ShowWindow(SW_HIDE);
    m_exceptionStart.SetFormat("MM-dd H:mm");
    m_nProfile = 0;
    // The up-down controls beside their edits; minutes move by 15.
    m_hoursSpin.SetBuddy(GetDlgItem(IDC_PROF_HOURS));
    m_hoursSpin.SetRange(0, 24);
    m_minutesSpin.SetBuddy(GetDlgItem(IDC_PROF_MINUTES));
    // With steps of 15 from 0 the arrows give 0, 15, 30 and 45. A typed value may still be
    // anything from 0 to 59.
    m_minutesSpin.SetRange(0, 45);
    UDACCEL step = {0, 15};
    m_minutesSpin.SendMessage(UDM_SETACCEL, 1, reinterpret_cast<LPARAM>(&step));
    CRect edit;
    // Puts each up-down control against the right edge of its edit. GetWindowRect gives screen
    // coordinates and MoveWindow wants the page's, so they are converted between. The minutes edit
    // ends at 248 + 60 = 308, which is where its arrows begin.
    for (UINT id : {IDC_PROF_HOURS, IDC_PROF_MINUTES}) {
        CWnd* w = GetDlgItem(id);
        CSpinButtonCtrl& spin = id == IDC_PROF_HOURS ? m_hoursSpin : m_minutesSpin;
        if (w && spin.m_hWnd) {
            w->GetWindowRect(&edit);
            ScreenToClient(&edit);
            spin.MoveWindow(edit.right, edit.top, 16, edit.Height());
        }
    }
    UpdateData(FALSE);
    SetupGrid();
    // No row is selected yet (m_nSelected is -1), so this puts the controls at 1 January 00:00, no
    // duration and the first profile.
    ShowSelectedException();
    return TRUE;
}

bool CPage6Profiles::SetupGrid()
{
    // On failure the page goes on without a usable grid. The methods that touch the grid later
    // therefore test its window, and ShowExceptionRow also tests the row count.
    SetSettingsGridLook(m_grid, FALSE, TRUE);
    m_grid.SetEditFlags(false, true);
    if (!m_grid.Create(CRect(24, 160, 24 + 495, 160 + 218), this, kGridId, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP))
        return false;
    // Row 0 holds the captions and rows 1 to 30 the exceptions, so 31 rows in all.
    if (!SetSettingsGridSize(m_grid, kGridRows, kGridColumns))
        return false;
    const UINT captions[kGridColumns] = {IDS_PROF_NUMBER, IDS_PROF_START, IDS_PROF_DURATION, IDS_PROF_PROFILE};
    const int widths[kGridColumns] = {30, 201, 60, 201};
    for (int c = 0; c < kGridColumns; ++c) {
        CString text;
        text.LoadString(captions[c]);
        m_grid.SetItemText(0, c, text);
        m_grid.SetColumnWidth(c, widths[c]);
    }
    for (int r = 0; r < kGridRows; ++r) {
        m_grid.SetRowHeight(r, 18);
        for (int c = 0; c < kGridColumns; ++c)
            m_grid.SetItemFormat(r, c, kSettingsCellFormat);
    }
    m_grid.MoveWindow(24, 160, 495, 218);
    m_grid.ResetScrollBars();
    return true;
}

// ---------------------------------------------------------------------------
// Requests

bool CPage6Profiles::ReadSettings()
{
    // The second request is not sent when the first fails, and the controls then keep what they
    // showed.
    const bool ok = ReadDateTime() && ReadProfiles();
    if (ok)
        ShowSettings();
    return ok;
}

bool CPage6Profiles::ReadDateTime()
{
    if (!Get(REQ_GET_DATE_TIME))
        return false;
    // A reply of 27 bytes leaves the profile in force at 0.
    m_dateTime = m_pReply->parm.dateTime;
    return true;
}

bool CPage6Profiles::ReadProfiles()
{
    if (!Get(REQ_GET_PROFILES))
        return false;
    // Copied out at once, because each request's reply is reached through the same m_pReply.
    m_profiles = m_pReply->parm.profiles;
    return true;
}

bool CPage6Profiles::WriteSettings()
{
    // Stops at the first failure, so the date and time block is sent only after the profiles have
    // gone through.
    if (!WriteProfiles() || !WriteDateTime())
        return false;
    // Its failure is reported by the client; the writes went through.
    if (ReadDateTime())
        ShowSettings();
    return true;
}

bool CPage6Profiles::WriteProfiles()
{
    // The whole block goes out, not just the changed exceptions. Whatever it holds beyond the 30
    // shown entries returns as it was read.
    Request(REQ_SET_PROFILES, 224).parm.profiles = m_profiles;
    return Send();
}

bool CPage6Profiles::WriteDateTime()
{
    // The edits go straight into the page's copy, so they remain there even when the request
    // fails.
    uint8_t* bytes = m_dateTime.value;
    // A list or picker the operator did not set sends its bytes as read.
    const int first = m_firstDay.m_hWnd ? m_firstDay.GetCurSel() : CB_ERR;
    const int last = m_lastDay.m_hWnd ? m_lastDay.GetCurSel() : CB_ERR;
    if (first != CB_ERR)
        bytes[kFirstDay] = static_cast<uint8_t>(first);
    if (last != CB_ERR)
        bytes[kLastDay] = static_cast<uint8_t>(last);
    SYSTEMTIME t{};
    // GetTime overwrites t, which is why one variable serves both pickers. The comparison is in
    // whole minutes: 8:30 packs to 510, and a picker still at 510 leaves both start bytes alone.
    if (m_startTime.m_hWnd && m_startTime.GetTime(&t) == GDT_VALID && PackedTime(t) != m_shownStart) {
        bytes[kStartHour] = static_cast<uint8_t>(t.wHour);
        bytes[kStartMinute] = static_cast<uint8_t>(t.wMinute);
    }
    if (m_endTime.m_hWnd && m_endTime.GetTime(&t) == GDT_VALID && PackedTime(t) != m_shownEnd) {
        bytes[kEndHour] = static_cast<uint8_t>(t.wHour);
        bytes[kEndMinute] = static_cast<uint8_t>(t.wMinute);
    }
    // Bytes 0 and 7 to 26 go back as read; the profile in force is not sent.
    Request(REQ_SET_DATE_TIME, 27).parm.dateTime = m_dateTime;
    return Send();
}

// ---------------------------------------------------------------------------
// Showing

CString CPage6Profiles::ProfileName(int index) const
{
    CString text;
    // An index the list does not hold shows as its number.
    if (m_profile.m_hWnd && index >= 0 && index < m_profile.GetCount())
        m_profile.GetLBText(index, text);
    else
        text.Format("%d", index);
    return text;
}

void CPage6Profiles::ShowSettings()
{
    CFilling filling(this);
    const uint8_t* bytes = m_dateTime.value;
    // A byte above 6 clears the selection. WriteDateTime then finds CB_ERR and sends the odd byte
    // back untouched.
    m_firstDay.SetCurSel(bytes[kFirstDay] <= kLastWeekday ? bytes[kFirstDay] : -1);
    m_lastDay.SetCurSel(bytes[kLastDay] <= kLastWeekday ? bytes[kLastDay] : -1);
    // A packed time is at most 23 * 60 + 59 = 1439, so 0xFFFF can never equal one and serves as
    // "nothing shown".
    m_shownStart = m_shownEnd = 0xFFFF;
    // Hours or minutes out of range leave the picker at the time it already had, as they cannot
    // form a valid SYSTEMTIME.
    if (bytes[kStartHour] < 24 && bytes[kStartMinute] < 60) {
        const SYSTEMTIME t = PickerTime(1, 1, bytes[kStartHour], bytes[kStartMinute]);
        m_startTime.SetTime(&t);
    }
    if (bytes[kEndHour] < 24 && bytes[kEndMinute] < 60) {
        const SYSTEMTIME t = PickerTime(1, 1, bytes[kEndHour], bytes[kEndMinute]);
        m_endTime.SetTime(&t);
    }
    SYSTEMTIME t{};
    // Read back from the pickers rather than taken from the bytes. If the recorder sent hour 25,
    // the picker keeps some other time, that time is noted as shown, and the 25 is not overwritten
    // unless the operator picks a new one.
    if (m_startTime.GetTime(&t) == GDT_VALID)
        m_shownStart = PackedTime(t);
    if (m_endTime.GetTime(&t) == GDT_VALID)
        m_shownEnd = PackedTime(t);
    const uint8_t current = m_dateTime.currentProfile;
    m_current.SetCurSel(current < m_current.GetCount() ? current : -1);
    CString name;
    // A profile number beyond the list is shown as the plain number.
    if (current < m_current.GetCount())
        m_current.GetLBText(current, name);
    else
        name.Format("%u", current);
    SetDlgItemText(IDC_PROF_CURRENT, name);
    for (int i = 0; i < kShownEntries; ++i)
        ShowExceptionRow(i, m_profiles.entries[i]);
    // One repaint after all rows are set. ShowExceptionRow changes only cell texts, so its callers
    // do the redrawing.
    if (m_grid.m_hWnd)
        m_grid.Invalidate();
}

void CPage6Profiles::ShowExceptionRow(int index, const tagProfileEntry& entry)
{
    if (!m_grid.m_hWnd || m_grid.GetRowCount() != kGridRows || index < 0 || index >= kShownEntries)
        return;
    // Entries count from 0, but grid row 0 is the caption row, so entry 0 is shown in row 1 as
    // number 1.
    const int row = index + 1;
    CString text;
    text.Format("%d", row);
    m_grid.SetItemText(row, 0, text);
    text.Format("%02d-%02d %02d:%02d", entry.month, entry.day, entry.hour, entry.minute);
    m_grid.SetItemText(row, 1, text);
    // The duration is kept in minutes: 95 shows as 01:35 and 1440 as 24:00.
    text.Format("%02d:%02d", entry.duration / 60, entry.duration % 60);
    m_grid.SetItemText(row, 2, text);
    m_grid.SetItemText(row, 3, ProfileName(entry.profile));
}

void CPage6Profiles::ShowSelectedException()
{
    CFilling filling(this);
    SYSTEMTIME start = PickerTime(1, 1, 0, 0);
    if (m_nSelected < 0 || m_nSelected >= kShownEntries) {
        m_nHours = 0;
        m_nMinutes = 0;
        m_nProfile = 0;
    } else {
        const tagProfileEntry& e = m_profiles.entries[m_nSelected];
        // A start outside the calendar shows as 1 January, 00:00.
        if (IsCalendarDay(e.month, e.day) && e.hour < 24 && e.minute < 60)
            start = PickerTime(e.month, e.day, e.hour, e.minute);
        m_nHours = e.duration / 60;
        m_nMinutes = e.duration % 60;
        // A profile the list does not hold becomes -1, which leaves the list without a selection;
        // TakeException then keeps the entry's own profile.
        m_nProfile = e.profile < m_profile.GetCount() ? e.profile : -1;
    }
    if (m_exceptionStart.m_hWnd)
        m_exceptionStart.SetTime(&start);
    // Moves the three members just set into their controls; before the page has a window there is
    // nothing to update.
    if (m_hWnd)
        UpdateData(FALSE);
}

void CPage6Profiles::TakeException(tagProfileEntry* out)
{
    // Works from m_nHours, m_nMinutes and m_nProfile, so the caller must have taken them from the
    // controls first. The picker's year is dropped, since an entry holds only month, day and time.
    SYSTEMTIME t{};
    if (m_exceptionStart.m_hWnd && m_exceptionStart.GetTime(&t) == GDT_VALID) {
        out->month = static_cast<uint8_t>(t.wMonth);
        out->day = static_cast<uint8_t>(t.wDay);
        out->hour = static_cast<uint8_t>(t.wHour);
        out->minute = static_cast<uint8_t>(t.wMinute);
    }
    out->duration = static_cast<uint16_t>(m_nHours * 60 + m_nMinutes);
    if (m_nProfile >= 0)
        out->profile = static_cast<uint8_t>(m_nProfile);
}

void CPage6Profiles::OnModify()
{
    // Must come first, as the range check and TakeException both use the members it refreshes.
    if (!TakeControlValues())
        return;
    const int duration = m_nHours * 60 + m_nMinutes;
    // The limits apply to the total: 24 hours 0 minutes is 1440 and passes, 24 hours 15 minutes is
    // 1455 and is refused, as is anything under 15 minutes.
    if (duration < kMinDuration || duration > kMaxDuration) {
        PageMessageBox(IDS_PROF_DURATION_RANGE, MB_OK);
        return;
    }
    // The target is the row focused now. The caption row, or no exception row at all, ends the
    // method without a change.
    const tagCellRef focus = m_grid.m_hWnd ? m_grid.GetFocusCell() : tagCellRef();
    if (focus.row < 1 || focus.row > kShownEntries)
        return;
    m_nSelected = focus.row - 1;
    TakeException(&m_profiles.entries[m_nSelected]);
    ShowExceptionRow(m_nSelected, m_profiles.entries[m_nSelected]);
    m_grid.RedrawRow(focus.row);
    // So far only m_profiles has changed, so Apply is enabled to let the operator send it.
    EnableApply(true);
}

// ---------------------------------------------------------------------------
// Notices

BOOL CPage6Profiles::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    // Handled fully here and not passed on; OnModify itself decides whether Apply becomes
    // available.
    if (id == IDC_PROF_MODIFY && code == BN_CLICKED) {
        OnModify();
        return TRUE;
    }
    // Typing a duration alone changes nothing on the recorder.
    if (code == EN_CHANGE && (id == IDC_PROF_HOURS || id == IDC_PROF_MINUTES))
        return CPropertyPage::OnCommand(wParam, lParam);
    return CSettingsPage::OnCommand(wParam, lParam);
}

BOOL CPage6Profiles::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    // Both the id and the window handle must match. Every notice of the grid ends in this branch
    // and does not reach the base class.
    if (header && header->idFrom == kGridId && m_grid.m_hWnd && header->hwndFrom == m_grid.m_hWnd) {
        if (header->code == GN_FOCUSCHANGED) {
            auto* notify = reinterpret_cast<tagGridNotify*>(lParam);
            if (notify->row > 0 && notify->row <= kShownEntries) {
                // Refills the controls from the copy, so values typed for the previous row but not
                // taken with Modify are dropped.
                m_nSelected = notify->row - 1;
                ShowSelectedException();
            }
        }
        if (pResult)
            *pResult = 0;
        return TRUE;
    }
    // The duration's up-down controls move the edits only.
    if (header && header->code == static_cast<UINT>(UDN_DELTAPOS) &&
        (header->idFrom == IDC_PROF_HOURS_SPIN || header->idFrom == IDC_PROF_MINUTES_SPIN))
        return CPropertyPage::OnNotify(wParam, lParam, pResult);
    return CSettingsPage::OnNotify(wParam, lParam, pResult);
}
