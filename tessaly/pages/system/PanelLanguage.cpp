/*
 * Fills a drop-down list with the recorder's language names and reads the chosen index back.
 * SetLanguage keeps the record in m_kept; GetLanguage replaces only its index and adopts the
 * result when it differs, so a second call without a new choice returns false.
 */
#include "framework/Framework.h"

#include "tessaly/pages/system/PanelLanguage.h"

#include <cstring>

CPanelLanguage::CPanelLanguage() : CSettingsPanel(IDD) {}

BOOL CPanelLanguage::OnInitDialog()
{
    CSettingsPanel::OnInitDialog();
    m_list.SubclassDlgItem(IDC_LANGUAGE_LIST, this);
    if (CWnd* label = GetDlgItem(IDC_LANGUAGE_LABEL))
        label->MoveWindow(3, 5, 48, 13);
    m_list.MoveWindow(86, 0, 150, 21 + 200);
    return TRUE;
}

void CPanelLanguage::SetLanguage(tagLanguageParm language)
{
    m_kept = language;
    if (!m_list.m_hWnd)
        return;
    // Without names the list keeps its items and only the selection moves.
    if (language.count > 0) {
        m_list.ResetContent();
        const int n = language.count < kMaxLanguages ? language.count : kMaxLanguages;
        for (int i = 0; i < n; ++i) {
            // One byte longer than the field, so a name that fills it still ends in zero.
            char name[sizeof(language.names[0]) + 1] = {};
            std::memcpy(name, language.names[i], sizeof(language.names[i]));
            m_list.AddString(name);
        }
    }
    m_list.SetCurSel(static_cast<int>(language.language));
}

bool CPanelLanguage::GetLanguage(tagLanguageParm* out)
{
    tagLanguageParm now = m_kept;
    const int sel = m_list.m_hWnd ? m_list.GetCurSel() : CB_ERR;
    if (sel != CB_ERR)
        now.language = static_cast<uint32_t>(sel);
    const bool changed = now.language != m_kept.language;
    if (changed)
        m_kept = now;
    if (out)
        *out = now;
    return changed;
}

BOOL CPanelLanguage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == CBN_SELCHANGE && LOWORD(wParam) == IDC_LANGUAGE_LIST)
        Modified();
    return CSettingsPanel::OnCommand(wParam, lParam);
}
