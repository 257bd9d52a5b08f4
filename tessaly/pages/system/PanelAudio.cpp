/*
 * Edits a working copy of the audio record one period at a time, because the grid can hold the
 * four channels of a single period only. SetAudio stores the record and ShowPeriod fills the cells
 * from it; TakePeriod writes the cells back into the period that m_nShownPeriod names. A change of
 * tab runs TakePeriod and then ShowPeriod, and GetAudio takes the shown period before copying out.
 * Until a period has been shown, m_nShownPeriod is -1 and nothing is taken from the grid.
 */
#include "framework/Framework.h"

#include "tessaly/pages/system/PanelAudio.h"

#include "resources/tessaly/SchedulePagesRes.h"
#include "tessaly/pages/SettingsGrid.h"

#include <cstdlib>
#include <cstring>

namespace {
// The four recording profiles' names are the periods' captions.
const UINT kPeriodCaptions[kAudioPeriods] = {IDS_PROFILE_WEEKDAY_DAY, IDS_PROFILE_WEEKDAY_NIGHT, IDS_PROFILE_WEEKEND_DAY,
                                             IDS_PROFILE_WEEKEND_NIGHT};
// A text's position is the gain itself: TakePeriod stores the index of the matching text, so "7"
// must stay at index 7.
const char* const kGains[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
constexpr int kGainChoices = sizeof(kGains) / sizeof(kGains[0]);
}  // namespace

CPanelAudio::CPanelAudio() : CSettingsPanel(IDD) {}

CPanelAudio::~CPanelAudio() = default;

BOOL CPanelAudio::OnInitDialog()
{
    CSettingsPanel::OnInitDialog();
    if (m_periods.SubclassDlgItem(IDC_AUDIO_PERIODS, this))
        m_periods.MoveWindow(0, 0, 470, 167);
    InsertTabs();
    SetupGrid();
    // Selecting a tab from code sends no TCN_SELCHANGE, so the channel values are not filled in
    // here; that happens when SetAudio calls ShowPeriod.
    if (m_periods.m_hWnd)
        m_periods.SetCurSel(0);
    return TRUE;
}

void CPanelAudio::InsertTabs()
{
    if (!m_periods.m_hWnd)
        return;
    for (int p = 0; p < kAudioPeriods; ++p) {
        CString name, caption;
        name.LoadString(kPeriodCaptions[p]);
        caption.Format(" %s ", static_cast<LPCSTR>(name));
        m_periods.InsertItem(p, caption);
    }
}

bool CPanelAudio::SetupGrid()
{
    SetSettingsGridLook(m_grid, TRUE, FALSE);
    m_grid.SetEditFlags(false, false);  // no scroll bars
    // Four columns of 110 and five rows of 20 take 440 by 100, which this place of 441 by 101 is
    // cut to; with the scroll bars off, a wider column or another row needs a larger place.
    const CRect place(14, 36, 14 + 441, 36 + 101);
    if (!m_grid.Create(place, this, kGridId, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP))
        return false;
    // The settings grids' check images: 0 an empty box, 1 a checked one.
    if (m_images.Create(IDB_GRID_CHECKS, 16, 2, RGB(255, 0, 0)))
        m_grid.SetImageList(&m_images);
    // The heading row comes on top of the channel rows, which is why channel c is found in row c +
    // 1 throughout.
    if (!SetSettingsGridSize(m_grid, 1 + kAudioChannels, 4))
        return false;
    const UINT headings[4] = {IDS_AUDIO_CHANNEL, IDS_AUDIO_MONITORING, IDS_AUDIO_RECORDING, IDS_AUDIO_GAIN};
    for (int col = 0; col < 4; ++col) {
        CString heading;
        heading.LoadString(headings[col]);
        m_grid.SetItemText(0, col, heading);
        m_grid.SetColumnWidth(col, 110);
    }
    for (int row = 0; row <= kAudioChannels; ++row) {
        m_grid.SetRowHeight(row, 20);
        for (int col = 0; col < 4; ++col)
            m_grid.SetItemFormat(row, col, kSettingsCellFormat);
        if (row == 0)
            continue;
        CString number;
        number.Format("%d", row);
        m_grid.SetItemText(row, kColChannel, number);
        m_grid.SetItemImage(row, kColMonitoring, 0);
        m_grid.SetItemImage(row, kColRecording, 0);
    }
    m_grid.SetColumnOptions(kColGain, const_cast<const char**>(kGains), kGainChoices);
    m_grid.MoveWindow(&place);
    m_grid.ShowWindow(SW_SHOW);
    m_grid.ResetScrollBars();
    return true;
}

void CPanelAudio::SetAudio(int channels, const tagAudioParm* parm)
{
    // The count is held within 0 to kAudioChannels, so that GetAudio's copy never runs past the
    // record: -1 becomes 0 and 9 becomes 4.
    m_nChannels = channels < 0 ? 0 : channels > kAudioChannels ? kAudioChannels : channels;
    if (parm)
        m_audio = *parm;
    // The cells still show the old record here. Should ShowPeriod return early, the -1 keeps a
    // later TakePeriod from writing those old cells into the new record.
    m_nShownPeriod = -1;
    ShowPeriod();
}

void CPanelAudio::GetAudio(int* channels, tagAudioParm* out)
{
    TakePeriod();
    if (channels)
        *channels = m_nChannels;
    // Entries of channels beyond the count are left untouched in out, and a count of 0 copies
    // nothing.
    if (out)
        std::memcpy(out, &m_audio, static_cast<size_t>(m_nChannels) * sizeof(m_audio.entries[0]));
}

void CPanelAudio::ShowPeriod()
{
    // Without the tab control the first period is used; with no tab selected, GetCurSel gives -1
    // and the grid stays as it is.
    const int period = m_periods.m_hWnd ? m_periods.GetCurSel() : 0;
    if (period < 0 || period >= kAudioPeriods || !m_grid.m_hWnd)
        return;
    m_nShownPeriod = period;
    for (int c = 0; c < kAudioChannels; ++c) {
        const tagAudioEntry& e = m_audio.entries[c][period];
        m_grid.SetItemImage(c + 1, kColMonitoring, (e.flags & kAudioMonitoring) ? 1 : 0);
        m_grid.SetItemImage(c + 1, kColRecording, (e.flags & kAudioRecording) ? 1 : 0);
        CString gain;
        gain.Format("%d", e.gain);
        m_grid.SetItemText(c + 1, kColGain, gain);
    }
    m_grid.Invalidate();
}

void CPanelAudio::TakePeriod()
{
    if (m_nShownPeriod < 0 || !m_grid.m_hWnd)
        return;
    // An open cell edit ends (storing its text) when the focus leaves it.
    const HWND focus = ::GetFocus();
    if (m_periods.m_hWnd && focus && (focus == m_grid.m_hWnd || ::IsChild(m_grid.m_hWnd, focus)))
        m_periods.SetFocus();
    for (int c = 0; c < kAudioChannels; ++c) {
        tagAudioEntry& e = m_audio.entries[c][m_nShownPeriod];
        // The cells stand for bits 12 and 13 only: every other bit read
        // stays as the recorder sent it.
        uint16_t flags = static_cast<uint16_t>(e.flags & ~(kAudioMonitoring | kAudioRecording));
        if (m_grid.GetItemImage(c + 1, kColMonitoring) == 1)
            flags |= kAudioMonitoring;
        if (m_grid.GetItemImage(c + 1, kColRecording) == 1)
            flags |= kAudioRecording;
        e.flags = flags;
        // Only a gain the column offers is taken; any other text (a gain
        // read from the recorder beyond them, shown as its number, or one
        // pasted in) leaves the gain as it was.
        const CString gain = m_grid.GetItemText(c + 1, kColGain);
        for (int g = 0; g < kGainChoices; ++g)
            if (gain == kGains[g])
                e.gain = static_cast<uint8_t>(g);
    }
}

BOOL CPanelAudio::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header && m_periods.m_hWnd && header->hwndFrom == m_periods.m_hWnd &&
        header->code == static_cast<UINT>(TCN_SELCHANGE)) {
        // The tab control has already moved to the new period when this arrives, so the cells must
        // be saved under m_nShownPeriod first. In the other order the old period's edits would be
        // overwritten unsaved.
        TakePeriod();
        ShowPeriod();
        return CSettingsPanel::OnNotify(wParam, lParam, pResult);
    }
    if (header && m_grid.m_hWnd && header->hwndFrom == m_grid.m_hWnd &&
        header->code == static_cast<UINT>(GN_BEGINEDIT)) {
        const auto* cell = reinterpret_cast<const tagGridNotify*>(lParam);
        LRESULT answer = 0;
        if (cell->row > 0 && (cell->col == kColMonitoring || cell->col == kColRecording)) {
            // A check cell toggles on its own; no editor opens.
            const int image = m_grid.GetItemImage(cell->row, cell->col);
            // Taking the image from 1 swaps the empty and the checked box; a cell with another
            // image keeps it.
            if (image == 0 || image == 1)
                m_grid.SetItemImage(cell->row, cell->col, 1 - image);
            m_grid.RedrawCell(cell->row, cell->col);
            answer = 1;
            Modified();
        } else if (cell->row > 0 && cell->col == kColGain) {
            // The gain counts as modified as soon as its editor opens, even if the text ends up
            // the same. The answer stays 0, so the editor is allowed to open.
            Modified();
        }
        if (pResult)
            *pResult = answer;
        return TRUE;
    }
    return CSettingsPanel::OnNotify(wParam, lParam, pResult);
}
