/*
 * Maps five stored bytes to five drop-down lists, each byte being the index of the item selected.
 * SetMonitor unpacks the bytes into m_kept and shows them; GetMonitor collects the selections,
 * compares them with m_kept and adopts them when they differ.
 */
#include "framework/Framework.h"

#include "tessaly/pages/system/PanelMonitor.h"

#include <cstring>

namespace {
// The order is the byte order of the record: the entry at 0 belongs to byte 0, so swapping two
// entries would swap what their lists store.
const UINT kListIds[CPanelMonitor::kBytes] = {IDC_MONITOR_SEQ_DWELL, IDC_MONITOR_MOTION, IDC_MONITOR_ALARM,
                                              IDC_MONITOR_DWELL, IDC_MONITOR_EXIT_PLAYBACK};
}  // namespace

CPanelMonitor::CPanelMonitor() : CSettingsPanel(IDD) {}

BOOL CPanelMonitor::OnInitDialog()
{
    CSettingsPanel::OnInitDialog();
    for (int i = 0; i < kBytes; ++i)
        m_lists[i].SubclassDlgItem(kListIds[i], this);
    // Labels and lists in pixels; a list's height takes its drop-down too.
    const struct {
        UINT id;
        int x, y, w, h;
    } places[] = {
        {IDC_MONITOR_SEQ_DWELL_LABEL, 9, 3, 165, 13},  {IDC_MONITOR_SEQ_DWELL, 186, 0, 90, 21 + 200},
        {IDC_MONITOR_DISPLAY_GROUP, 0, 28, 291, 106},  {IDC_MONITOR_MOTION_LABEL, 9, 49, 165, 13},
        {IDC_MONITOR_MOTION, 186, 46, 90, 21 + 60},    {IDC_MONITOR_ALARM_LABEL, 9, 76, 165, 13},
        {IDC_MONITOR_ALARM, 186, 73, 90, 21 + 60},     {IDC_MONITOR_DWELL_LABEL, 9, 104, 165, 13},
        {IDC_MONITOR_DWELL, 186, 101, 90, 21 + 140},   {IDC_MONITOR_EXIT_LABEL, 9, 146, 165, 13},
        {IDC_MONITOR_EXIT_PLAYBACK, 186, 143, 90, 21 + 60},
    };
    for (const auto& p : places)
        if (CWnd* w = GetDlgItem(p.id))
            w->MoveWindow(p.x, p.y, p.w, p.h);
    return TRUE;
}

void CPanelMonitor::SetMonitor(uint32_t first, uint32_t second)
{
    // The lowest byte comes first: a first of 0x04030201 gives bytes 1, 2, 3 and 4.
    for (int i = 0; i < 4; ++i)
        m_kept[i] = static_cast<uint8_t>(first >> (8 * i));
    m_kept[4] = static_cast<uint8_t>(second);
    for (int i = 0; i < kBytes; ++i)
        if (m_lists[i].m_hWnd)
            m_lists[i].SetCurSel(m_kept[i]);
}

bool CPanelMonitor::GetMonitor(uint8_t out[kBytes])
{
    uint8_t now[kBytes];
    // Starting from the kept bytes means that a list without a window or a selection leaves its
    // byte as it was.
    std::memcpy(now, m_kept, sizeof(now));
    for (int i = 0; i < kBytes; ++i) {
        const int sel = m_lists[i].m_hWnd ? m_lists[i].GetCurSel() : CB_ERR;
        if (sel != CB_ERR)
            now[i] = static_cast<uint8_t>(sel);
    }
    const bool changed = std::memcmp(now, m_kept, sizeof(now)) != 0;
    // After this a second call reports no change until another choice is made.
    if (changed)
        std::memcpy(m_kept, now, sizeof(now));
    if (out)
        std::memcpy(out, now, sizeof(now));
    return changed;
}

BOOL CPanelMonitor::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == CBN_SELCHANGE)
        for (UINT id : kListIds)
            if (LOWORD(wParam) == id)
                Modified();
    return CSettingsPanel::OnCommand(wParam, lParam);
}
