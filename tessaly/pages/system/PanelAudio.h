// CPanelAudio: the "Audio" tab of the System Settings page: for each of the
// recorder's four audio channels and each of four day periods whether its
// sound is monitored and recorded, and its gain. The periods are the
// panel's own tabs; a grid shows the four channels of the selected one.
#pragma once

#include "tessaly/pages/SettingsPanel.h"
#include "tessaly/pages/controls/SkinTabCtrl.h"
#include "tessaly/pages/grid/GridCtrl.h"
#include "tessaly/pages/system/SystemRecords.h"

#include "resources/tessaly/TessalyRes.h"

class CPanelAudio : public CSettingsPanel {
public:
    enum { IDD = IDD_PANEL_AUDIO };
    enum { kGridId = 305, kColChannel = 0, kColMonitoring = 1, kColRecording = 2, kColGain = 3 };
    CPanelAudio();
    ~CPanelAudio() override;

    // Keeps the channel count and the record and shows the selected period.
    void SetAudio(int channels, const tagAudioParm* parm);
    // Takes the period shown from the grid, then gives the count and the
    // first count x 24 bytes of the record.
    void GetAudio(int* channels, tagAudioParm* out);

    CGridCtrl& Grid() { return m_grid; }
    CSkinTabCtrl& Periods() { return m_periods; }
    int ShownPeriod() const { return m_nShownPeriod; }

protected:
    BOOL OnInitDialog() override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

    void InsertTabs();
    bool SetupGrid();
    // The grid from the record, for the selected period.
    void ShowPeriod();
    // The record from the grid, for the period shown.
    void TakePeriod();

private:
    CSkinTabCtrl m_periods;
    CGridCtrl m_grid;
    CImageList m_images;
    int m_nChannels = 0;
    tagAudioParm m_audio{};
    int m_nShownPeriod = -1;
};
