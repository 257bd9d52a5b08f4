/*
 * Moves the recorder's time zone, clock and display formats between their records and the
 * controls. SetTimeZone keeps the record and RefreshTimeZone derives the zone offset from it,
 * which ShowTime needs before it can turn the clock into a local date and time. While m_nFilling
 * is above zero, OnCommand and OnNotify ignore the controls' messages, so that filling them does
 * not count as an edit. GetTimeZone builds a new record from the controls and compares it with the
 * one read, whereas GetDateTime relies on a flag raised by the format lists.
 */
#include "framework/Framework.h"

#include "tessaly/pages/system/PanelDateTime.h"

#include "protocol/DeviceUtil.h"
#include "tessaly/pages/TabbedSettingsPage.h"
#include "tessaly/shell/TimeZoneTables.h"

#include <cstring>

namespace {
const char kFormat24[] = "HH:mm:ss";
const char kFormatAmPm[] = "tt hh:mm:ss";

// The zone table's row for an index read or chosen, or null outside it.
const TIME_ZONE_RECORD* ZoneRow(int64_t index)
{
    // The wide signed parameter keeps a large unsigned index positive: 0xFFFFFFFF arrives as
    // 4294967295 and is refused by the upper bound instead of turning into -1.
    return index >= 0 && index < kTimeZoneCount ? &g_TimeZones[index] : nullptr;
}

// A zone row's name as shown in the list (the field is cut at its flag).
CString ZoneName(const TIME_ZONE_RECORD& zone)
{
    // The buffer has one byte more than is copied, and that byte stays zero, so a name that fills
    // its whole part of the field still ends.
    char name[sizeof(zone.name) - sizeof(uint32_t) + 1] = {};
    std::memcpy(name, zone.name, sizeof(name) - 1);
    return CString(name);
}
}  // namespace

CPanelDateTime::CPanelDateTime(CTabbedSettingsPage* page) : CSettingsPanel(IDD), m_pPage(page)
{
    // The template's calendar and picker need their window classes.
    INITCOMMONCONTROLSEX classes = {sizeof(classes), ICC_DATE_CLASSES};
    ::InitCommonControlsEx(&classes);
}

BOOL CPanelDateTime::OnInitDialog()
{
    CSettingsPanel::OnInitDialog();
    m_zoneList.SubclassDlgItem(IDC_TIME_ZONE, this);
    m_dateFormatList.SubclassDlgItem(IDC_TIME_DATE_FORMAT, this);
    m_timeFormatList.SubclassDlgItem(IDC_TIME_TIME_FORMAT, this);
    m_calendar.SubclassDlgItem(IDC_TIME_CALENDAR, this);
    m_picker.SubclassDlgItem(IDC_TIME_PICKER, this);
    m_autoAdjust.SubclassDlgItem(IDC_TIME_AUTO_ADJUST, this);
    // For the three combo boxes the height is a sum: the closed box plus the list that drops down,
    // as in 20 + 300 for the zones.
    const struct {
        UINT id;
        int x, y, w, h;
    } places[] = {
        {IDC_TIME_DATE_GROUP, 0, 0, 453, 193},        {IDC_TIME_CALENDAR, 128, 13, 200, 146},
        {IDC_TIME_PICKER, 153, 161, 150, 24},         {IDC_TIME_ZONE_GROUP, 2, 198, 452, 70},
        {IDC_TIME_ZONE, 14, 218, 429, 20 + 300},      {IDC_TIME_AUTO_ADJUST, 17, 242, 435, 21},
        {IDC_TIME_FORMAT_GROUP, 2, 272, 452, 56},     {IDC_TIME_DATE_FORMAT_LABEL, 14, 296, 80, 13},
        {IDC_TIME_DATE_FORMAT, 98, 292, 120, 20 + 80}, {IDC_TIME_TIME_FORMAT_LABEL, 240, 296, 80, 13},
        {IDC_TIME_TIME_FORMAT, 323, 292, 120, 20 + 60},
    };
    for (const auto& p : places)
        if (CWnd* w = GetDlgItem(p.id))
            w->MoveWindow(p.x, p.y, p.w, p.h);
    // The recorder's clock is shown, never edited here.
    if (m_calendar.m_hWnd) {
        m_calendar.SetMaxSelCount(1);
        m_calendar.EnableWindow(FALSE);
    }
    if (m_picker.m_hWnd)
        m_picker.EnableWindow(FALSE);
    SetPickerFormat(0);
    ++m_nFilling;
    // A list position is used directly as an index into g_TimeZones elsewhere, so the names must
    // stand in table order; sorting the list would pair names with the wrong offsets.
    for (int i = 0; i < kTimeZoneCount && m_zoneList.m_hWnd; ++i)
        m_zoneList.AddString(ZoneName(g_TimeZones[i]));
    --m_nFilling;
    return TRUE;
}

bool CPanelDateTime::HasZoneSelected() const
{
    return m_zoneList.m_hWnd && m_zoneList.GetCurSel() != CB_ERR;
}

void CPanelDateTime::SetPickerFormat(int timeFormat)
{
    const char* format = timeFormat == 0 ? kFormat24 : timeFormat == 1 ? kFormatAmPm : nullptr;
    if (!format)
        return;  // another index leaves the format as it is
    m_pszPickerFormat = format;
    if (m_picker.m_hWnd)
        m_picker.SetFormat(format);
}

void CPanelDateTime::ShowCheckBox(bool show)
{
    if (m_autoAdjust.m_hWnd)
        m_autoAdjust.ShowWindow(show ? SW_SHOW : SW_HIDE);
}

void CPanelDateTime::SetTimeZone(const tagTimeZoneParm& values)
{
    m_read = values;
    m_bDateEdited = false;
    RefreshTimeZone();
}

void CPanelDateTime::RefreshTimeZone()
{
    // This is a counter and not a flag because ShowTime raises and lowers it again inside this
    // stretch.
    ++m_nFilling;
    // An index from 74 on lies outside the table: nothing of the table is
    // used for it, the recorder's own offset stands and no zone is chosen.
    const TIME_ZONE_RECORD* row = ZoneRow(m_read.index);
    m_nZoneOffset = row ? row->offset : static_cast<int32_t>(m_read.offset);
    if (m_zoneList.m_hWnd)
        m_zoneList.SetCurSel(row ? static_cast<int>(m_read.index) : -1);
    m_bAutoAdjust = m_read.autoAdjust != 0;
    m_bDstInEffect = m_read.dstInEffect != 0;
    if (m_autoAdjust.m_hWnd)
        m_autoAdjust.SetCheck(m_bAutoAdjust ? BST_CHECKED : BST_UNCHECKED);
    // Read as signed, a time from 0x80000000 on is negative and is treated as a clock that is not
    // set: 0xFFFFFFFF gives -1. Such a clock is not shown; the timer leads to the message in
    // WindowProc instead.
    m_nClock = static_cast<int32_t>(m_read.time);
    if (m_nClock < 0) {
        if (m_hWnd)
            SetTimer(kTimeErrorTimer, kTimeErrorDelay, nullptr);
    } else {
        ShowTime(m_nClock);
    }
    --m_nFilling;
    // This runs after the filling has ended because it may open a message box. It also settles the
    // check box set above, hiding it for a zone without a daylight saving rule.
    SyncZoneSelection();
    SetPickerFormat(m_nTimeFormat);
}

void CPanelDateTime::ShowTime(int64_t clock)
{
    // Offsets are in seconds. A clock of 1700000000 with an offset of -18000 gives 1699982000,
    // which is day 19675 and 62000 seconds, or 17:13:20 on 14 November 2023; daylight saving would
    // make it 18:13:20.
    const int64_t t = clock + m_nZoneOffset + (m_bDstInEffect ? 3600 : 0);
    int64_t days = t / 86400;
    int64_t seconds = t % 86400;
    // Division rounds toward zero, so a time before 1970 leaves a negative remainder. For -3600
    // the day goes from 0 to -1 and the seconds become 82800, which is 23:00 on the day before.
    if (seconds < 0) {
        seconds += 86400;
        --days;
    }
    int year = 0, month = 0, day = 0;
    CivilFromDays(days, year, month, day);
    if (year == 1970)
        return;  // the calendar and the picker keep what they show
    SYSTEMTIME st{};
    st.wYear = static_cast<WORD>(year);
    st.wMonth = static_cast<WORD>(month);
    st.wDay = static_cast<WORD>(day);
    st.wHour = static_cast<WORD>(seconds / 3600);
    st.wMinute = static_cast<WORD>(seconds / 60 % 60);
    st.wSecond = static_cast<WORD>(seconds % 60);
    // Adding 11, which is 4 for Thursday plus a full week, keeps the sum positive for days before
    // 1970: day -1 gives 10 % 7 = 3, a Wednesday.
    st.wDayOfWeek = static_cast<WORD>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
    ++m_nFilling;
    if (m_calendar.m_hWnd) {
        // A calendar accepts only one of these two calls: SetSelRange needs the multiple selection
        // style, and SetCurSel fails with it. Making both works for either style.
        SYSTEMTIME range[2] = {st, st};
        m_calendar.SetSelRange(range);
        m_calendar.SetCurSel(&st);
        m_calendar.Invalidate();
    }
    if (m_picker.m_hWnd) {
        m_picker.SetTime(&st);
        m_picker.Invalidate();
    }
    --m_nFilling;
}

void CPanelDateTime::SyncZoneSelection()
{
    if (!HasZoneSelected()) {
        if (m_pPage)
            m_pPage->PanelMessageBox(IDS_ZONE_NOT_SET, MB_OK | MB_ICONINFORMATION);
        return;
    }
    // The check above rules out CB_ERR, so the selection can index the table.
    const TIME_ZONE_RECORD& row = g_TimeZones[m_zoneList.GetCurSel()];
    m_nZoneOffset = row.offset;
    if (ZoneRuleIndex(row) != 0) {
        m_autoAdjust.SetCheck(m_bAutoAdjust ? BST_CHECKED : BST_UNCHECKED);
        ShowCheckBox(true);
    } else {
        m_autoAdjust.SetCheck(BST_UNCHECKED);
        ShowCheckBox(false);
    }
}

bool CPanelDateTime::GetTimeZone(tagTimeZoneParm* out)
{
    tagTimeZoneParm now{};
    // A time of 0 stands for a date that was not edited. The comparison below then leaves the time
    // out, since it would otherwise always differ from the clock that was read.
    if (m_bDateEdited && m_picker.m_hWnd) {
        // The picker's date and time as the recorder's wall clock.
        SYSTEMTIME st{};
        m_picker.GetTime(&st);
        now.time = static_cast<uint32_t>(TimeFromUtcFields(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond));
    }
    const int sel = m_zoneList.m_hWnd ? m_zoneList.GetCurSel() : CB_ERR;
    // With no zone chosen the index goes out as 0xFFFFFFFF, together with the offset currently in
    // use.
    now.index = static_cast<uint32_t>(sel == CB_ERR ? -1 : sel);
    now.offset = sel == CB_ERR ? static_cast<uint32_t>(m_nZoneOffset) : static_cast<uint32_t>(g_TimeZones[sel].offset);
    const bool checked = m_autoAdjust.m_hWnd && m_autoAdjust.GetCheck() == BST_CHECKED;
    if (checked)
        m_bAutoAdjust = true;
    now.autoAdjust = checked ? 1 : 0;
    if (out)
        *out = now;
    bool changed;
    if (now.time != 0)
        changed = std::memcmp(&now, &m_read, sizeof(now)) != 0;
    else
        changed = now.index != m_read.index || now.offset != m_read.offset || now.autoAdjust != m_read.autoAdjust;
    if (!changed) {
        m_read = now;
        return false;
    }
    // m_read is not replaced on this path, so until SetTimeZone is called again the next call
    // still compares with the values read.
    return true;
}

void CPanelDateTime::SetDateTime(tagDateTimeParm parm)
{
    m_dateTime = parm;
    m_bFormatChanged = false;
    // The high four bits hold the date format and the low four the time format: 0x21 selects date
    // format 2 and time format 1.
    m_nDateFormat = parm.format >> 4;
    m_nTimeFormat = parm.format & 0x0F;
    if (m_dateFormatList.m_hWnd)
        m_dateFormatList.SetCurSel(m_nDateFormat);
    if (m_timeFormatList.m_hWnd)
        m_timeFormatList.SetCurSel(m_nTimeFormat);
    SetPickerFormat(m_nTimeFormat);
}

bool CPanelDateTime::GetDateTime(tagDateTimeParm* out)
{
    // Only a choice made in one of the format lists raises the flag, and choosing the earlier
    // format again does not lower it. Without such a choice out is left untouched; SetDateTime
    // clears the flag.
    if (!m_bFormatChanged)
        return false;
    m_dateTime.format = static_cast<uint8_t>(((m_nDateFormat & 0x0F) << 4) | (m_nTimeFormat & 0x0F));
    if (out)
        *out = m_dateTime;
    return true;
}

void CPanelDateTime::OnZoneChosen()
{
    SyncZoneSelection();
    const int sel = m_zoneList.GetCurSel();
    if (sel != CB_ERR && ZoneRuleIndex(g_TimeZones[sel]) != 0) {
        // Choosing a zone with a daylight saving rule by hand ticks the box, whatever
        // m_bAutoAdjust says. SyncZoneSelection has just set it from that member, so this must
        // come after it.
        m_autoAdjust.SetCheck(BST_CHECKED);
        ShowCheckBox(true);
    }
}

void CPanelDateTime::OnCalendarChange()
{
    SYSTEMTIME range[2] = {};
    if (!m_calendar.m_hWnd || !m_calendar.GetSelRange(range))
        return;
    const time_t day = OleDateToTime(COleDateTime(range[0]));
    // A day that cannot be converted puts the clock last read back on the controls.
    if (day == -1) {
        ShowTime(m_nClock);
        return;
    }
    SYSTEMTIME shown{};
    m_picker.GetTime(&shown);
    const time_t picker = OleDateToTime(COleDateTime(shown));
    const int64_t apart = static_cast<int64_t>(picker) - static_cast<int64_t>(day);
    // Less than an hour apart, the two already agree and nothing is marked as edited. Otherwise
    // the picker moves to the calendar's day and keeps its own time: 3 May 14:30:00 with 5 May
    // selected becomes 5 May 14:30:00.
    if (apart >= 3600 || apart <= -3600) {
        SYSTEMTIME to = range[0];
        to.wHour = shown.wHour;
        to.wMinute = shown.wMinute;
        to.wSecond = shown.wSecond;
        ++m_nFilling;
        m_picker.SetTime(&to);
        m_picker.Invalidate();
        --m_nFilling;
        // The raised counter made OnNotify ignore any message from the picker, so the edit has to
        // be recorded here.
        m_bDateEdited = true;
    }
}

BOOL CPanelDateTime::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    if (m_nFilling == 0) {
        if (code == CBN_SELCHANGE && id == IDC_TIME_ZONE) {
            OnZoneChosen();
            Modified();
        } else if (code == BN_CLICKED && id == IDC_TIME_AUTO_ADJUST) {
            Modified();
        } else if (code == CBN_SELCHANGE && (id == IDC_TIME_DATE_FORMAT || id == IDC_TIME_TIME_FORMAT)) {
            m_bFormatChanged = true;
            if (id == IDC_TIME_DATE_FORMAT) {
                m_nDateFormat = m_dateFormatList.GetCurSel();
            } else {
                m_nTimeFormat = m_timeFormatList.GetCurSel();
                SetPickerFormat(m_nTimeFormat);
            }
            Modified();
        }
    }
    // The base class receives the command in every case, also while the controls are being filled.
    return CSettingsPanel::OnCommand(wParam, lParam);
}

BOOL CPanelDateTime::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header && m_nFilling == 0) {
        if (header->idFrom == IDC_TIME_PICKER && header->code == static_cast<UINT>(DTN_DATETIMECHANGE)) {
            m_bDateEdited = true;
            m_calendar.Invalidate();
            m_picker.Invalidate();
            Modified();
        } else if (header->idFrom == IDC_TIME_CALENDAR && header->code == static_cast<UINT>(MCN_SELCHANGE)) {
            OnCalendarChange();
            Modified();
        }
    }
    return CSettingsPanel::OnNotify(wParam, lParam, pResult);
}

LRESULT CPanelDateTime::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_TIMER && wParam == kTimeErrorTimer) {
        // The timer would repeat, and a message box runs its own message loop, so it must be
        // stopped before the box opens or further boxes could pile up.
        KillTimer(kTimeErrorTimer);
        if (m_pPage)
            m_pPage->PanelMessageBox(IDS_TIME_NOT_SET, MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }
    return CSettingsPanel::WindowProc(message, wParam, lParam);
}
