// CPanelLanguage: the "Language" tab of the System Settings page: the
// recorder's language, chosen from the names the recorder sends (or the
// template's eight when it sends none).
#pragma once

#include "tessaly/pages/SettingsPanel.h"

#include "protocol/CfgProtocol.h"
#include "resources/tessaly/TessalyRes.h"

class CPanelLanguage : public CSettingsPanel {
public:
    enum { IDD = IDD_PANEL_LANGUAGE };
    CPanelLanguage();

    // Keeps the record; its names (when it has any) replace the list; the
    // current index is selected.
    void SetLanguage(tagLanguageParm language);
    // The kept record with the chosen index; true when that differs from
    // the kept one, which it then replaces. With nothing chosen the index
    // read goes back.
    bool GetLanguage(tagLanguageParm* out);

    CComboBox& List() { return m_list; }

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    CComboBox m_list;
    tagLanguageParm m_kept{};
};
