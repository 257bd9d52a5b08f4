// CPanelTextDevice: the "Text" tab of the System Settings page: the
// recorder's text input device (recording and showing its text, the camera
// it goes with, and how the recorder cuts the incoming data into lines).
#pragma once

#include "tessaly/pages/SettingsPanel.h"

#include "resources/tessaly/TessalyRes.h"
#include "tessaly/pages/system/SystemRecords.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class CPanelTextDevice : public CSettingsPanel {
public:
    enum { IDD = IDD_PANEL_TEXT_DEVICE };
    CPanelTextDevice();

    void SetCameraCount(int cameras);
    void SetTextDevice(tagTextDeviceParm parm);
    // The record from the controls; true when it differs from the kept
    // copy. Only a change the page accepts becomes the kept copy
    // (`KeepTextDevice`), so a refused one is checked again next time.
    bool GetTextDevice(tagTextDeviceParm* out);
    void KeepTextDevice(const tagTextDeviceParm& parm) { m_kept = parm; }
    void EnableHeaders();

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

private:
    void EnableDevice(bool manual);
    tagTextDeviceParm m_kept{};
    int m_nFilling = 0;
};
