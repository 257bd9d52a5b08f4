/*
 * Shows the beeper value as a list choice whose index is the value itself, and keeps the last
 * value in m_kept to tell whether the choice changed.
 */
#include "framework/Framework.h"

#include "tessaly/pages/system/PanelBeeper.h"

CPanelBeeper::CPanelBeeper() : CSettingsPanel(IDD) {}

BOOL CPanelBeeper::OnInitDialog()
{
    CSettingsPanel::OnInitDialog();
    m_list.SubclassDlgItem(IDC_BEEPER_LIST, this);
    // A translated label longer than twenty characters takes more room.
    int labelWidth = 100, listLeft = 110;
    if (CWnd* label = GetDlgItem(IDC_BEEPER_LABEL)) {
        CString text;
        label->GetWindowText(text);
        if (text.GetLength() > 20) {
            labelWidth = 170;
            listLeft = 180;
        }
        label->MoveWindow(0, 7, labelWidth, 13);
    }
    // A combo box's height includes its drop-down list: 21 for the closed box and 60 for the list.
    m_list.MoveWindow(listLeft, 2, 87, 21 + 60);
    return TRUE;
}

void CPanelBeeper::SetBeeper(uint32_t value)
{
    m_kept = value;
    if (m_list.m_hWnd)
        m_list.SetCurSel(static_cast<int>(value));
}

bool CPanelBeeper::GetBeeper(uint32_t* out)
{
    uint32_t now = m_kept;
    const int sel = m_list.m_hWnd ? m_list.GetCurSel() : CB_ERR;
    if (sel != CB_ERR)
        now = static_cast<uint32_t>(sel);
    // The comparison must precede the assignment below. Since m_kept then takes the new value, a
    // second call without another choice returns false.
    const bool changed = now != m_kept;
    m_kept = now;
    if (out)
        *out = now;
    return changed;
}

BOOL CPanelBeeper::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == CBN_SELCHANGE && LOWORD(wParam) == IDC_BEEPER_LIST)
        Modified();
    return CSettingsPanel::OnCommand(wParam, lParam);
}
