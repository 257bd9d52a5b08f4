// CPanelMonitor: the "Monitor Setup" tab of the System Settings page: five
// lists whose indexes are the recorder's monitor bytes (sequence dwell time,
// switching to cameras with motion or an input alarm, their dwell time, and
// leaving playback on an event).
#pragma once

#include "tessaly/pages/SettingsPanel.h"

#include "resources/tessaly/TessalyRes.h"

#include <cstdint>

class CPanelMonitor : public CSettingsPanel {
public:
    enum { IDD = IDD_PANEL_MONITOR };
    enum { kBytes = 5 };
    CPanelMonitor();

    // Bytes 0 to 3 from first (byte 0 in the low eight bits), byte 4 from
    // the low byte of second; kept and shown.
    void SetMonitor(uint32_t first, uint32_t second);
    // The five choices; true when they differ from the kept ones, which
    // they then replace. A list with nothing chosen gives its byte read.
    bool GetMonitor(uint8_t out[kBytes]);

    CComboBox& List(int byte) { return m_lists[byte]; }

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    CComboBox m_lists[kBytes];
    uint8_t m_kept[kBytes] = {};
};
