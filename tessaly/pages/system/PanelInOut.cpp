/*
 * Shows a recorder's input and output modes in two grids of one heading row and one value row
 * each, and the relay dwell time in a drop-down list. OnInitDialog settles the column count and
 * the two mode texts on which the grids, ShowModes and TakeModes rely. SetInOut stores the record
 * in m_kept and puts it on screen; GetInOut turns the cell texts and the list selection back into
 * a record and compares it with m_kept. OnCommand and OnNotify only report that the operator
 * touched something, so that comparison decides whether anything really changed.
 */
#include "framework/Framework.h"

#include "tessaly/pages/system/PanelInOut.h"

#include "resources/tessaly/SchedulePagesRes.h"
#include "tessaly/pages/SettingsGrid.h"
#include "tessaly/shell/CfgSession.h"

#include <cstdlib>
#include <cstring>

namespace {
constexpr int kMaxGridWidth = 470;
}  // namespace

CPanelInOut::CPanelInOut() : CSettingsPanel(IDD) {}

BOOL CPanelInOut::OnInitDialog()
{
    CSettingsPanel::OnInitDialog();
    // A model index below 2 gives 4 columns, 2 and up give 16. The count has to be set before the
    // grids are built, as every loop over the columns runs to it.
    m_nColumns = g_SessionModelIndex < 2 ? 4 : 16;
    const struct {
        UINT id;
        int x, y, w, h;
    } places[] = {
        {IDC_INOUT_INPUT_GROUP, 3, 0, 432, 81},
        {IDC_INOUT_OUTPUT_GROUP, 3, 85, 432, 106},
        {IDC_INOUT_DWELL_LABEL, 230, 164, 100, 13},
        {IDC_INOUT_DWELL, 333, 159, 89, 20 + 200},
    };
    for (const auto& p : places)
        if (CWnd* w = GetDlgItem(p.id))
            w->MoveWindow(p.x, p.y, p.w, p.h);
    // These texts are both what the cells show and what TakeModes compares against, so they must
    // be set before the grids are filled.
    m_strOpen = "N.O.";
    m_strClosed = "N.C.";
    SetupInputGrid();
    SetupOutputGrid();
    // The dwell times: "Off", "Follows", 1 to 20, then 25 to 60 by fives.
    if (m_dwell.SubclassDlgItem(IDC_INOUT_DWELL, this)) {
        // The selection index is itself the dwell byte: 0 is "Off", 1 is "Follows", 1 to 20 are
        // indexes 2 to 21, and 25 to 60 are 22 to 29. Changing the items or their order would
        // change what a stored byte means.
        m_dwell.ResetContent();
        CString text;
        text.LoadString(IDS_OFF);
        m_dwell.AddString(text);
        text.LoadString(IDS_EVENT_FOLLOWS);
        m_dwell.AddString(text);
        for (int seconds = 1; seconds <= 20; ++seconds) {
            text.Format("%d", seconds);
            m_dwell.AddString(text);
        }
        for (int seconds = 25; seconds <= 60; seconds += 5) {
            text.Format("%d", seconds);
            m_dwell.AddString(text);
        }
    }
    return TRUE;
}

bool CPanelInOut::SetupInputGrid()
{
    return SetupGrid(m_inputs, 25);
}

bool CPanelInOut::SetupOutputGrid()
{
    return SetupGrid(m_outputs, 110);
}

bool CPanelInOut::SetupGrid(CGridCtrl& grid, int top)
{
    // As the audio grid, with the grid's own scrolling.
    SetSettingsGridLook(grid, TRUE, FALSE);
    // Created at a provisional size, since the final one depends on the cell sizes measured below.
    if (!grid.Create(CRect(20, top, 20 + 100, top + 40), this, kGridId, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP))
        return false;
    if (!SetSettingsGridSize(grid, 2, m_nColumns))
        return false;
    grid.SetFixedColumnCount(0);
    const char* options[2] = {m_strOpen, m_strClosed};
    for (int c = 0; c < m_nColumns; ++c) {
        CString number;
        number.Format("%d", c + 1);
        grid.SetItemText(0, c, number);
        grid.SetItemFormat(0, c, kSettingsCellFormat);
        grid.SetItemText(1, c, m_strOpen);
        grid.SetItemFormat(1, c, kSettingsCellFormat);
        grid.SetColumnOptions(c, options, 2);
    }
    grid.AutoSize();
    for (int r = 0; r < 2; ++r)
        grid.SetRowHeight(r, 18);
    if (m_nColumns == 4) {
        for (int c = 0; c < m_nColumns; ++c)
            grid.SetColumnWidth(c, 100);
    } else {
        grid.AutoSizeColumns();
    }
    // The window is sized from the sum of the cells. Four columns of 100 come to 400, or 402 with
    // the 2 added, which is within the limit; a wider sum is cut to 470 and the grid scrolls
    // sideways.
    int width = 0, height = 0;
    for (int c = 0; c < m_nColumns; ++c)
        width += grid.GetColumnWidth(c);
    for (int r = 0; r < 2; ++r)
        height += grid.GetRowHeight(r);
    if (width + 2 > kMaxGridWidth) {
        width = kMaxGridWidth;
        height += 16;  // room for the scroll bar
    }
    grid.MoveWindow(20, top, width + 2, height + 2);
    // Bars left from the first, smaller window would keep the client too
    // small for cells that fit: the grid decides afresh at its real size.
    grid.ShowScrollBar(SB_BOTH, FALSE);
    grid.ResetScrollBars();
    return true;
}

// Turns a mode 0 into 1 in the caller's array as well as on screen. SetInOut passes m_kept, so the
// 1 becomes the baseline and GetInOut does not count it as a change.
void CPanelInOut::ShowModes(CGridCtrl& grid, uint8_t* modes)
{
    for (int c = 0; c < m_nColumns; ++c) {
        if (modes[c] == 0)
            modes[c] = kModeOpen;
        // A mode the two texts do not cover shows its number.
        CString text;
        if (modes[c] == kModeOpen)
            text = m_strOpen;
        else if (modes[c] == kModeClosed)
            text = m_strClosed;
        else
            text.Format("%d", modes[c]);
        if (grid.m_hWnd)
            grid.SetItemText(1, c, text);
    }
    if (grid.m_hWnd)
        grid.Invalidate();
}

void CPanelInOut::SetInOut(tagInOutParm parm)
{
    m_kept = parm;
    ShowModes(m_inputs, m_kept.inputs);
    ShowModes(m_outputs, m_kept.outputs);
    // An index past the end of the list leaves nothing selected, and GetInOut then returns the
    // byte read.
    if (m_dwell.m_hWnd)
        m_dwell.SetCurSel(m_kept.dwell);
}

// Reads the modes back from the cell texts, for the columns shown only. A mode 3 is shown as "3",
// matches neither text and is taken from kept, which must therefore be the array last shown in
// this grid.
void CPanelInOut::TakeModes(CGridCtrl& grid, const uint8_t* kept, uint8_t* out) const
{
    for (int c = 0; c < m_nColumns; ++c) {
        const CString text = grid.m_hWnd ? grid.GetItemText(1, c) : CString();
        if (text == m_strOpen)
            out[c] = kModeOpen;
        else if (text == m_strClosed)
            out[c] = kModeClosed;
        else
            out[c] = kept[c];  // a mode shown by its number goes back as read
    }
}

bool CPanelInOut::GetInOut(tagInOutParm* out)
{
    tagInOutParm now{};
    TakeModes(m_inputs, m_kept.inputs, now.inputs);
    TakeModes(m_outputs, m_kept.outputs, now.outputs);
    const int sel = m_dwell.m_hWnd ? m_dwell.GetCurSel() : CB_ERR;
    now.dwell = sel == CB_ERR ? m_kept.dwell : static_cast<uint8_t>(sel);
    if (out)
        *out = now;
    const size_t n = static_cast<size_t>(m_nColumns);
    return std::memcmp(now.inputs, m_kept.inputs, n) != 0 || std::memcmp(now.outputs, m_kept.outputs, n) != 0 ||
           now.dwell != m_kept.dwell;
}

BOOL CPanelInOut::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == CBN_SELCHANGE && LOWORD(wParam) == IDC_INOUT_DWELL)
        Modified();
    return CSettingsPanel::OnCommand(wParam, lParam);
}

BOOL CPanelInOut::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    // Both grids are created with the id kGridId, so the sender is told by its window handle.
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header && header->code == static_cast<UINT>(GN_BEGINEDIT) &&
        ((m_inputs.m_hWnd && header->hwndFrom == m_inputs.m_hWnd) ||
         (m_outputs.m_hWnd && header->hwndFrom == m_outputs.m_hWnd))) {
        const auto* cell = reinterpret_cast<const tagGridNotify*>(lParam);
        // Row 0 holds the column numbers, so only row 1 counts. Opening the list is reported even
        // if the same mode is chosen again; GetInOut then finds no difference.
        if (cell->row == 1)
            Modified();  // the choice list opens
        if (pResult)
            *pResult = 0;
        return TRUE;
    }
    return CSettingsPanel::OnNotify(wParam, lParam, pResult);
}
