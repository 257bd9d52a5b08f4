// CPanelBeeper: the "Beeper" tab of the System Settings page: the alarm
// beeper, off (0) or on (1).
#pragma once

#include "tessaly/pages/SettingsPanel.h"

#include "resources/tessaly/TessalyRes.h"

#include <cstdint>

class CPanelBeeper : public CSettingsPanel {
public:
    enum { IDD = IDD_PANEL_BEEPER };
    CPanelBeeper();

    void SetBeeper(uint32_t value);
    // The choice; true when it differs from the kept value, which it then
    // replaces. With nothing chosen the value read goes back.
    bool GetBeeper(uint32_t* out);

    CComboBox& List() { return m_list; }

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    CComboBox m_list;
    uint32_t m_kept = 0;
};
