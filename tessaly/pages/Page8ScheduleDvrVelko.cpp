/*
 * Holds one schedule record per camera, each with a zone of bytes per recording profile, and edits
 * one profile at a time through a tab. ShowProfile fills the controls from the records and notes
 * the shared values in m_shown; TakeProfile puts back only shared values that differ from it. Both
 * a tab change and WriteSettings call TakeProfile first, because edits live only in the controls
 * until then. The bytes are indexes into fixed lists, so the order of the rate texts, quality
 * names and time lists is part of what the recorder is sent.
 */
#include "framework/Framework.h"

#include "tessaly/pages/Page8ScheduleDvrVelko.h"

#include "tessaly/pages/SettingsGrid.h"
#include "tessaly/shell/CfgSession.h"

#include <cstdio>
#include <cstring>

IMPLEMENT_DYNAMIC(CPage8ScheduleDvrVelko, CSettingsPage)

const char* const CPage8ScheduleDvrVelko::kRateTexts[kRates] = {"0",   "0.75", "1",  "1.5", "2",  "3", "4",
                                                                 "6",   "7.5",  "12.5", "15", "25", "30"};

namespace {

// Tested in a camera's flags: when set, the camera gets the PAL rates, otherwise the NTSC ones.
constexpr uint16_t kPalBit = 0x4000;
// Grid positions; row 0 and column 0 hold the captions.
enum { kRowNormal = 1, kRowAlarm = 2, kColumnRate = 1, kColumnQuality = 2 };

// What an operator may choose per video standard.
const char* const kNtscChoices[] = {"0", "1", "2", "4", "7.5", "15", "30"};
// Each choice here and in kNtscChoices must be spelled exactly as in kRateTexts, because RateIndex
// finds the byte by comparing texts: "12.5" becomes 9. A text missing there could be chosen but
// would never be stored.
const char* const kPalChoices[] = {"0", "0.75", "1.5", "3", "6", "12.5", "25"};
// The length of both choice lists, which SetRateChoices walks with one loop.
constexpr int kChoices = 7;

// The position is the stored quality byte, so reordering would change the meaning of records
// already on the recorder.
const UINT kQualityIds[CPage8ScheduleDvrVelko::kQualities] = {IDS_QUALITY_LOW, IDS_QUALITY_STANDARD, IDS_QUALITY_MEDIUM,
                                                               IDS_QUALITY_HIGH, IDS_QUALITY_SUPERIOR};

CString Number(unsigned value)
{
    CString text;
    text.Format("%u", value);
    return text;
}

}  // namespace

CPage8ScheduleDvrVelko::CPage8ScheduleDvrVelko() : CSettingsPage(IDD)
{
    // Loaded once, since the grid's options, QualityText and QualityIndex must all use the same
    // texts.
    for (int i = 0; i < kQualities; ++i)
        m_qualityNames[i].LoadString(kQualityIds[i]);
    // A failed read leaves Apply as it was.
    m_bDisableApplyAfterFailedRead = false;
}

CPage8ScheduleDvrVelko::~CPage8ScheduleDvrVelko() = default;

void CPage8ScheduleDvrVelko::SetConfigView(CConfigView* view, const void* extra)
{
    m_pConfigView = view;
    // A non-null extra must point to at least 16 readable bytes; with null, m_extra keeps what it
    // had.
    if (extra)
        std::memcpy(m_extra, extra, sizeof(m_extra));
}

// ---------------------------------------------------------------------------
// Building

BOOL CPage8ScheduleDvrVelko::OnInitDialog()
{
    CFilling filling(this);
    CSettingsPage::OnInitDialog();
    m_tabs.SubclassDlgItem(IDC_REC_TABS, this);
    // Relies on the four mode lists having consecutive control ids, in camera order.
    for (int n = 0; n < kCameras; ++n)
        m_modes[n].SubclassDlgItem(IDC_REC_MODE_FIRST + static_cast<UINT>(n), this);
    m_event.SubclassDlgItem(IDC_REC_EVENT_TIME, this);
    m_preEvent.SubclassDlgItem(IDC_REC_PRE_EVENT_TIME, this);
    const struct {
        UINT id;
        int x, y, w, h;
    } places[] = {
        {IDC_REC_TABS, 20, 21, 500, 245},
        {IDC_REC_GRID_GROUP, 32, 57, 470, 96},
        {IDC_REC_MODE_GROUP, 32, 164, 470, 85},
        {IDC_REC_CAMERA_LABEL_FIRST, 45, 190, 65, 13},
        {IDC_REC_MODE_FIRST, 114, 187, 145, 21 + 80},
        {IDC_REC_CAMERA_LABEL_FIRST + 1, 45, 219, 65, 13},
        {IDC_REC_MODE_FIRST + 1, 114, 216, 145, 21 + 80},
        {IDC_REC_CAMERA_LABEL_FIRST + 2, 271, 190, 65, 13},
        {IDC_REC_MODE_FIRST + 2, 339, 187, 145, 21 + 80},
        {IDC_REC_CAMERA_LABEL_FIRST + 3, 271, 219, 65, 13},
        {IDC_REC_MODE_FIRST + 3, 339, 216, 145, 21 + 80},
        {IDC_REC_EVENT_LABEL, 195, 280, 215, 13},
        {IDC_REC_EVENT_TIME, 417, 277, 95, 21 + 200},
        {IDC_REC_PRE_EVENT_LABEL, 195, 306, 215, 13},
        {IDC_REC_PRE_EVENT_TIME, 417, 303, 95, 21 + 200},
    };
    // A drop-down list's height includes its opened part, hence 21 + 80 and 21 + 200 in the table.
    for (const auto& p : places)
        if (CWnd* w = GetDlgItem(p.id))
            w->MoveWindow(p.x, p.y, p.w, p.h);
    InsertTabs();
    SetupGrid();
    // Selecting a tab from code sends no TCN_SELCHANGE, so OnTabChange does not run and the shown
    // profile is set by hand below.
    if (m_tabs.m_hWnd)
        m_tabs.SetCurSel(0);
    m_nShownProfile = 0;
    // The times in seconds: "Off", "Follows" and 1 to 20, 25 to 60 by 5,
    // 70 to 120 by 10 for an event; "Off", 1 to 20, 25 and 30 before one.
    CString off, follows;
    off.LoadString(IDS_OFF);
    follows.LoadString(IDS_EVENT_FOLLOWS);
    // A list position is the byte stored in the record, so the order of the additions matters and
    // the lists must not sort. For an event, 1 second is at 2, 25 seconds at 22 and 70 seconds at
    // 30, which makes 36 items.
    m_event.ResetContent();
    m_event.AddString(off);
    m_preEvent.AddString(off);
    m_event.AddString(follows);
    for (unsigned s = 1; s <= 20; ++s)
        m_event.AddString(Number(s));
    for (unsigned s = 25; s <= 60; s += 5)
        m_event.AddString(Number(s));
    for (unsigned s = 70; s <= 120; s += 10)
        m_event.AddString(Number(s));
    for (unsigned s = 1; s <= 20; ++s)
        m_preEvent.AddString(Number(s));
    // These land at positions 21 and 22, after "Off" and 1 to 20, and complete the 23 items.
    m_preEvent.AddString(Number(25));
    m_preEvent.AddString(Number(30));
    return TRUE;
}

void CPage8ScheduleDvrVelko::InsertTabs()
{
    if (!m_tabs.m_hWnd)
        return;
    const UINT captions[kProfiles] = {IDS_PROFILE_WEEKDAY_DAY, IDS_PROFILE_WEEKDAY_NIGHT, IDS_PROFILE_WEEKEND_DAY,
                                      IDS_PROFILE_WEEKEND_NIGHT};
    // The tab's position is also the profile's index in a record's zones, so the captions must
    // stay in the order of the zones.
    for (int i = 0; i < kProfiles; ++i) {
        CString caption;
        caption.LoadString(captions[i]);
        m_tabs.InsertItem(i, caption);
    }
}

bool CPage8ScheduleDvrVelko::SetupGrid()
{
    SetSettingsGridLook(m_grid, TRUE, FALSE);
    m_grid.SetEditFlags(false, false);
    // When this fails, m_grid has no window; ShowProfile and TakeProfile test for that and still
    // handle the other controls.
    if (!m_grid.Create(CRect(46, 81, 46 + 440, 81 + 56), this, kGridId, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP))
        return false;
    m_images.Create(IDB_GRID_CHECKS, 16, 2, RGB(255, 0, 0));
    m_grid.SetImageList(&m_images);
    if (!SetSettingsGridSize(m_grid, 3, 3))
        return false;
    CString text;
    text.LoadString(IDS_REC_NORMAL);
    m_grid.SetItemText(kRowNormal, 0, text);
    text.LoadString(IDS_REC_INPUT_ALARM);
    m_grid.SetItemText(kRowAlarm, 0, text);
    text.LoadString(IDS_REC_IPS);
    m_grid.SetItemText(0, kColumnRate, text);
    text.LoadString(IDS_REC_QUALITY);
    m_grid.SetItemText(0, kColumnQuality, text);
    // The widths add up to 437 of the grid's 440, and three rows of 18 make 54, which fits its
    // height of 56 with the border.
    const int widths[] = {135, 151, 151};
    for (int c = 0; c < 3; ++c)
        m_grid.SetColumnWidth(c, widths[c]);
    for (int r = 0; r < 3; ++r) {
        m_grid.SetRowHeight(r, 18);
        for (int c = 0; c < 3; ++c)
            m_grid.SetItemFormat(r, c, kSettingsCellFormat);
    }
    const char* qualities[kQualities];
    for (int i = 0; i < kQualities; ++i)
        qualities[i] = m_qualityNames[i];
    // The quality list is the same for both rows, so it is set once. The rate list depends on the
    // row and is set by SetRateChoices each time an edit begins.
    m_grid.SetColumnOptions(kColumnQuality, qualities, kQualities);
    m_grid.MoveWindow(46, 81, 440, 56);
    m_grid.ResetScrollBars();
    return true;
}

// ---------------------------------------------------------------------------
// Requests

bool CPage8ScheduleDvrVelko::ReadSettings()
{
    // Both loops must finish before anything is shown; if a request fails, the controls keep their
    // earlier values.
    const bool ok = ReadVideoStandards() && ReadSchedules();
    if (ok)
        ShowProfile();
    return ok;
}

bool CPage8ScheduleDvrVelko::ReadVideoStandards()
{
    // One request per camera, counted from 0. The first failure ends the loop, so later cameras
    // keep the standard noted before.
    for (int n = 0; n < kCameras; ++n) {
        if (!GetIndexed(REQ_GET_CAMERA, static_cast<uint8_t>(n)))
            return false;
        m_ntsc[n] = (m_pReply->parm.camera.flags & kPalBit) ? 0 : 1;
    }
    return true;
}

bool CPage8ScheduleDvrVelko::ReadSchedules()
{
    for (int n = 0; n < kCameras; ++n) {
        if (!GetIndexed(REQ_GET_REC_SCHEDULE, static_cast<uint8_t>(n)))
            return false;
        // Copied before the next turn, since the next camera's reply comes through the same
        // m_pReply.
        m_schedules[n] = m_pReply->parm.recSchedule;
    }
    return true;
}

bool CPage8ScheduleDvrVelko::WriteSettings()
{
    // The profile on screen may hold edits that are in no record yet. Without this call they would
    // not be sent; edits on other tabs were taken when the tab changed.
    TakeProfile();
    return WriteSchedules();
}

bool CPage8ScheduleDvrVelko::WriteSchedules()
{
    // All four records are sent, changed or not. A failure at the third camera leaves the first
    // two already written and the fourth not sent; nothing is rolled back.
    for (int n = 0; n < kCameras; ++n) {
        tagSetRecScheduleParm& set = Request(REQ_SET_REC_SCHEDULE, sizeof(tagSetRecScheduleParm)).parm.recSchedule;
        set.index = static_cast<uint8_t>(n);
        set.schedule = m_schedules[n];
        if (!Send())
            return false;
        // Noted per camera, after its own request succeeded. Names count from 1 while the
        // request's index counts from 0.
        NoteApplied(CameraName(n + 1));
    }
    return true;
}

// ---------------------------------------------------------------------------
// Showing and taking

CString CPage8ScheduleDvrVelko::RateText(uint8_t index) const
{
    // An index beyond the list shows as its number.
    return index < kRates ? CString(kRateTexts[index]) : Number(index);
}

CString CPage8ScheduleDvrVelko::QualityText(uint8_t index) const
{
    // An index past the five names shows as its number, so 7 appears as "7".
    return index < kQualities ? m_qualityNames[index] : Number(index);
}

int CPage8ScheduleDvrVelko::RateIndex(const char* text)
{
    // The match is exact: "7.5" gives 8, but "7.50" or a text with a space gives -1.
    for (int i = 0; i < kRates; ++i)
        if (std::strcmp(text, kRateTexts[i]) == 0)
            return i;
    return -1;
}

int CPage8ScheduleDvrVelko::QualityIndex(const char* text) const
{
    // Compares with the names as loaded from the resources, case included; the first match counts.
    for (int i = 0; i < kQualities; ++i)
        if (m_qualityNames[i] == text)
            return i;
    return -1;
}

void CPage8ScheduleDvrVelko::ShowProfile()
{
    CFilling filling(this);
    // With no tab selected GetCurSel gives -1, and the first profile is used so that the zone
    // index stays in range.
    const int sel = m_tabs.m_hWnd ? m_tabs.GetCurSel() : 0;
    const int p = sel >= 0 && sel < kProfiles ? sel : 0;
    // The shared controls can show just one value, so they show the first camera's even where the
    // others differ.
    const uint8_t* first = m_schedules[0].zones[p];
    m_shown.normalRate = RateText(first[kNormalRate]);
    m_shown.normalQuality = QualityText(first[kNormalQuality]);
    m_shown.alarmRate = RateText(first[kAlarmRate]);
    m_shown.alarmQuality = QualityText(first[kAlarmQuality]);
    if (m_grid.m_hWnd && m_grid.GetRowCount() == 3) {
        m_grid.SetItemText(kRowNormal, kColumnRate, m_shown.normalRate);
        m_grid.SetItemText(kRowNormal, kColumnQuality, m_shown.normalQuality);
        m_grid.SetItemText(kRowAlarm, kColumnRate, m_shown.alarmRate);
        m_grid.SetItemText(kRowAlarm, kColumnQuality, m_shown.alarmQuality);
        m_grid.Invalidate();
    }
    // An index beyond a list leaves it without a selection.
    for (int n = 0; n < kCameras; ++n) {
        // Unlike the shared values, the mode is read from each camera's own record.
        const uint8_t mode = m_schedules[n].zones[p][kMode];
        if (m_modes[n].m_hWnd)
            m_modes[n].SetCurSel(mode < m_modes[n].GetCount() ? mode : -1);
    }
    if (m_event.m_hWnd)
        m_event.SetCurSel(first[kEvent] < m_event.GetCount() ? first[kEvent] : -1);
    if (m_preEvent.m_hWnd)
        m_preEvent.SetCurSel(first[kPreEvent] < m_preEvent.GetCount() ? first[kPreEvent] : -1);
    // Noted from the lists, not from the bytes. A stored 40 is beyond the 36 event items, so the
    // list has no selection, CB_ERR is noted, and TakeProfile leaves the 40 in place.
    m_shown.event = m_event.m_hWnd ? m_event.GetCurSel() : CB_ERR;
    m_shown.preEvent = m_preEvent.m_hWnd ? m_preEvent.GetCurSel() : CB_ERR;
}

void CPage8ScheduleDvrVelko::TakeProfile()
{
    // The focus leaving the grid ends an edit in place.
    if (m_applyBtn.m_hWnd && m_applyBtn.IsWindowEnabled())
        m_applyBtn.SetFocus();
    else if (m_hWnd && m_grid.m_hWnd && ::GetFocus() && ::IsChild(m_grid.m_hWnd, ::GetFocus()))
        SetFocus();
    // The profile the controls were filled for, not the tab selected now: during a tab change the
    // tab control already reports the new one, and the edits would land in the wrong zone.
    const int p = m_nShownProfile;
    // The grid and the two time lists show camera 1's values for all four
    // cameras; a value goes into every camera's record only when the
    // operator changed it, so cameras set apart keep their own.
    // A text that is none of the choices (pasted into a cell) changes
    // nothing: the recorder is never sent a value the page does not offer.
    auto shared = [&](int byte, int value) {
        if (value < 0)
            return;
        for (int n = 0; n < kCameras; ++n)
            m_schedules[n].zones[p][byte] = static_cast<uint8_t>(value);
    };
    if (m_grid.m_hWnd && m_grid.GetRowCount() == 3) {
        const CString normalRate = m_grid.GetItemText(kRowNormal, kColumnRate);
        const CString normalQuality = m_grid.GetItemText(kRowNormal, kColumnQuality);
        const CString alarmRate = m_grid.GetItemText(kRowAlarm, kColumnRate);
        const CString alarmQuality = m_grid.GetItemText(kRowAlarm, kColumnQuality);
        // The texts are compared before any lookup. An unlisted rate 13 shows as "13", matches the
        // noted text and is kept. If the operator picks "30" instead, index 12 goes into all four
        // cameras' records.
        if (normalRate != m_shown.normalRate)
            shared(kNormalRate, RateIndex(normalRate));
        if (normalQuality != m_shown.normalQuality)
            shared(kNormalQuality, QualityIndex(normalQuality));
        if (alarmRate != m_shown.alarmRate)
            shared(kAlarmRate, RateIndex(alarmRate));
        if (alarmQuality != m_shown.alarmQuality)
            shared(kAlarmQuality, QualityIndex(alarmQuality));
    }
    // Here the list position is itself the byte. No selection means there is nothing to store, and
    // an unchanged one leaves the other cameras' differing times alone.
    const int event = m_event.m_hWnd ? m_event.GetCurSel() : CB_ERR;
    if (event != CB_ERR && event != m_shown.event)
        shared(kEvent, event);
    const int preEvent = m_preEvent.m_hWnd ? m_preEvent.GetCurSel() : CB_ERR;
    if (preEvent != CB_ERR && preEvent != m_shown.preEvent)
        shared(kPreEvent, preEvent);
    // A mode list without a selection keeps the camera's mode.
    for (int n = 0; n < kCameras; ++n) {
        // No noted value is needed, as each list belongs to one camera: storing an unchanged
        // selection writes the same byte again.
        const int mode = m_modes[n].m_hWnd ? m_modes[n].GetCurSel() : CB_ERR;
        if (mode != CB_ERR)
            m_schedules[n].zones[p][kMode] = static_cast<uint8_t>(mode);
    }
}

void CPage8ScheduleDvrVelko::SetRateChoices(int row, int column)
{
    // Row 1 follows camera 1's video standard, row 2 camera 2's.
    const int camera = row >= 1 && row <= kCameras ? row - 1 : 0;
    const char* const* choices = m_ntsc[camera] ? kNtscChoices : kPalChoices;
    const char* items[kChoices];
    int count = 0;
    // The alarm row starts at the second choice, so it offers six rates and no "0"; the normal row
    // offers all seven.
    for (int i = row == kRowAlarm ? 1 : 0; i < kChoices; ++i)
        items[count++] = choices[i];
    m_grid.SetColumnOptions(column, items, count);
}

void CPage8ScheduleDvrVelko::OnTabChange()
{
    // The order matters: the old profile's edits are taken while m_nShownProfile still names it,
    // then the index moves on, and only then are the controls refilled.
    TakeProfile();
    const int sel = m_tabs.GetCurSel();
    m_nShownProfile = sel >= 0 && sel < kProfiles ? sel : 0;
    ShowProfile();
}

LRESULT CPage8ScheduleDvrVelko::OnGridBeginEdit(int row, int column)
{
    if (column > 0) {
        // Of the columns that can be edited, 1 is the rate and 2 the quality, so an odd column
        // needs its choices set for this row before the list opens.
        if (column % 2 == 1)
            SetRateChoices(row, column);
        // Apply is enabled as soon as an edit begins, even if the value ends up the same.
        EnableApply(true);
    }
    return 0;
}

BOOL CPage8ScheduleDvrVelko::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    // The id and the window handle must both match, so a notice from another control with the same
    // id is not mistaken for a tab change.
    if (header && header->idFrom == IDC_REC_TABS && header->code == static_cast<UINT>(TCN_SELCHANGE) &&
        m_tabs.m_hWnd && header->hwndFrom == m_tabs.m_hWnd) {
        OnTabChange();
        if (pResult)
            *pResult = 0;
        return TRUE;
    }
    if (header && header->idFrom == kGridId && m_grid.m_hWnd && header->hwndFrom == m_grid.m_hWnd &&
        (header->code == GN_BEGINEDIT || header->code == GN_ENDEDIT)) {
        // A dialog procedure hands a notice's result back through DWLP_MSGRESULT, so it is stored
        // there as well as in pResult. The end of an edit is answered with 0 and stores nothing;
        // TakeProfile reads the cells later.
        LRESULT result = 0;
        // An edit that begins while the page is filling its own controls is not the operator's, so
        // it must not enable Apply.
        if (header->code == GN_BEGINEDIT && !IsFilling()) {
            auto* notify = reinterpret_cast<tagGridNotify*>(lParam);
            result = OnGridBeginEdit(notify->row, notify->col);
        }
        ::SetWindowLongPtrA(m_hWnd, DWLP_MSGRESULT, result);
        if (pResult)
            *pResult = result;
        return TRUE;
    }
    return CSettingsPage::OnNotify(wParam, lParam, pResult);
}
