/*
 * Shows the live program's display settings and puts a change into force as soon as a control is
 * used, with no separate apply step. The constructor copies the captions and the drawing mode from
 * g_LiveSettings into the members; OnInitDialog puts these on the controls and fills two lists
 * with the present time in the available formats. The caption handlers write the live flags and
 * bring boxes and members in line with them, while the list handlers go through
 * SetDateTimeFormats.
 */
#include "framework/Framework.h"

#include "quillon/DisplayOptionsDlg.h"

#include "moravel/windows/DateTimeText.h"
#include "moravel/windows/LocalTime.h"
#include "quillon/LiveSettings.h"
#include "quillon/OptionsDlg.h"

#include <ctime>

namespace {

constexpr size_t kSampleSize = 81;  // at most 80 characters

// Gives the address of the live flag, so callers change the setting itself through it; an id
// outside the four caption boxes gives null.
bool* CaptionFlag(UINT id)
{
    switch (id) {
    case IDC_OPT_CAPTION_NAME: return &g_LiveSettings.captionName;
    case IDC_OPT_CAPTION_CHANNEL: return &g_LiveSettings.captionChannel;
    case IDC_OPT_CAPTION_TIME: return &g_LiveSettings.captionTime;
    case IDC_OPT_CAPTION_EVENT: return &g_LiveSettings.captionEvent;
    default: return nullptr;
    }
}

}  // namespace

BEGIN_MESSAGE_MAP(CDisplayOptionsDlg, CDialog)
    ON_COMMAND_RANGE(IDC_OPT_CAPTION_NAME, IDC_OPT_CAPTION_EVENT, OnCaptionCheck)
    ON_BN_CLICKED(IDC_OPT_SELECT_ALL, OnSelectAll)
    ON_BN_CLICKED(IDC_OPT_UNSELECT_ALL, OnUnselectAll)
    ON_BN_CLICKED(IDC_OPT_DIRECTX, OnDirectX)
    ON_LBN_SELCHANGE(IDC_OPT_DATE_FORMATS, OnDateFormat)
    ON_LBN_SELCHANGE(IDC_OPT_TIME_FORMATS, OnTimeFormat)
END_MESSAGE_MAP()

CDisplayOptionsDlg::CDisplayOptionsDlg(CWnd* parent) : CDialog(IDD, parent)
{
    m_bName = g_LiveSettings.captionName;
    m_bChannel = g_LiveSettings.captionChannel;
    m_bTime = g_LiveSettings.captionTime;
    m_bEvent = g_LiveSettings.captionEvent;
    m_bDirectX = g_LiveSettings.displayMode != 0;
}

BOOL CDisplayOptionsDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CheckDlgButton(IDC_OPT_CAPTION_NAME, m_bName);
    CheckDlgButton(IDC_OPT_CAPTION_CHANNEL, m_bChannel);
    CheckDlgButton(IDC_OPT_CAPTION_TIME, m_bTime);
    CheckDlgButton(IDC_OPT_CAPTION_EVENT, m_bEvent);
    CheckDlgButton(IDC_OPT_DIRECTX, m_bDirectX);
    // The sample is now, in this computer's local time.
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    // The offset is added to the UTC seconds, so the UTC formatter below prints the local clock.
    // The hour comes from the same number: 1000000000 leaves 6400 seconds in its day, and 6400 /
    // 3600 gives hour 1.
    const int64_t local = now + GetLocalUtcOffset(now);
    const int hour = static_cast<int>((local % 86400) / 3600);
    CListBox* dates = static_cast<CListBox*>(GetDlgItem(IDC_OPT_DATE_FORMATS));
    CListBox* times = static_cast<CListBox*>(GetDlgItem(IDC_OPT_TIME_FORMATS));
    if (dates) {
        for (int i = 0; i < kDateFormatCount; ++i) {
            // An empty entry gets no line. The handlers use a line's position as the format
            // number, so the two agree while empty entries come after the filled ones.
            if (!DateFormatEntry(i)[0])
                continue;
            char sample[kSampleSize] = {};
            FormatUtc(sample, sizeof sample, DateFormatEntry(i), local);
            dates->AddString(sample);
        }
        dates->SetCurSel(CurrentDateFormat());
        dates->SetTopIndex(std::max(0, CurrentDateFormat()));
    }
    if (times) {
        for (int i = 0; i < kTimeFormatCount; ++i) {
            char sample[kSampleSize] = {};
            FormatUtc(sample, sizeof sample, TimeFormatEntry(i), local);
            // Format 5 has the half-day text before the time and format 4 after it; the other
            // formats stand as FormatUtc made them.
            CString line;
            if (i == 5)
                line.Format("%s %s", HalfDayTextAt(hour), sample);
            else if (i == 4)
                line.Format("%s %s", sample, HalfDayTextAt(hour));
            else
                line = sample;
            times->AddString(line);
        }
        times->SetCurSel(CurrentTimeFormat());
        times->SetTopIndex(std::max(0, CurrentTimeFormat()));
    }
    return TRUE;
}

void CDisplayOptionsDlg::OnCaptionCheck(UINT id)
{
    bool* flag = CaptionFlag(id);
    if (!flag)
        return;
    *flag = !*flag;
    CheckDlgButton(id, *flag ? BST_CHECKED : BST_UNCHECKED);
    m_bName = g_LiveSettings.captionName;
    m_bChannel = g_LiveSettings.captionChannel;
    m_bTime = g_LiveSettings.captionTime;
    m_bEvent = g_LiveSettings.captionEvent;
}

void CDisplayOptionsDlg::SetCaptions(bool on)
{
    // The loop relies on the four caption ids being consecutive, 1055 to 1058, and on CaptionFlag
    // knowing each of them, as its result is written through directly.
    for (UINT id = IDC_OPT_CAPTION_NAME; id <= IDC_OPT_CAPTION_EVENT; ++id) {
        *CaptionFlag(id) = on;
        CheckDlgButton(id, on ? BST_CHECKED : BST_UNCHECKED);
    }
    m_bName = m_bChannel = m_bTime = m_bEvent = on;
}

void CDisplayOptionsDlg::OnSelectAll()
{
    SetCaptions(true);
}

void CDisplayOptionsDlg::OnUnselectAll()
{
    SetCaptions(false);
}

void CDisplayOptionsDlg::OnDirectX()
{
    m_bDirectX = !m_bDirectX;
    CheckDlgButton(IDC_OPT_DIRECTX, m_bDirectX ? BST_CHECKED : BST_UNCHECKED);
    // Stored before ApplyDisplayMode, which takes no argument and so has to find the new mode in
    // the settings.
    g_LiveSettings.displayMode = m_bDirectX ? 1 : 0;
    ApplyDisplayMode();
}

void CDisplayOptionsDlg::OnDateFormat()
{
    // The time format now in use is passed along unchanged, so a click here moves the date format
    // alone. Without a selection GetCurSel is negative and nothing changes.
    CListBox* dates = static_cast<CListBox*>(GetDlgItem(IDC_OPT_DATE_FORMATS));
    if (dates && dates->GetCurSel() >= 0)
        SetDateTimeFormats(dates->GetCurSel(), CurrentTimeFormat());
}

void CDisplayOptionsDlg::OnTimeFormat()
{
    CListBox* times = static_cast<CListBox*>(GetDlgItem(IDC_OPT_TIME_FORMATS));
    if (times && times->GetCurSel() >= 0)
        SetDateTimeFormats(CurrentDateFormat(), times->GetCurSel());
}
