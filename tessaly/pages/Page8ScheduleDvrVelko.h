// CPage8ScheduleDvrVelko: the "Recording" settings page: per recording
// profile (one tab each) the normal and input-alarm recording rate and
// quality, the event and pre-event recording times, shared by the four
// cameras, and each camera's recording mode. Each camera's settings travel
// in a request pair of their own.
#pragma once

#include "tessaly/pages/SettingsPage.h"
#include "tessaly/pages/controls/SkinTabCtrl.h"
#include "tessaly/pages/grid/GridCtrl.h"

#include "protocol/CfgProtocol.h"
#include "resources/tessaly/SchedulePagesRes.h"
#include "resources/tessaly/TessalyRes.h"

#include <cstdint>

class CPage8ScheduleDvrVelko : public CSettingsPage {
    DECLARE_DYNAMIC(CPage8ScheduleDvrVelko)
public:
    enum { IDD = IDD_PAGE_RECORDING };
    enum { kCameras = 4, kProfiles = 4, kRates = 13, kQualities = 5, kModes = 3 };
    enum { kEventTimes = 36, kPreEventTimes = 23 };
    // A profile record's bytes.
    enum { kNormalRate = 0, kAlarmRate = 2, kNormalQuality = 3, kAlarmQuality = 5, kMode = 6, kPreEvent = 7, kEvent = 8 };
    static constexpr UINT kGridId = 305;

    CPage8ScheduleDvrVelko();
    ~CPage8ScheduleDvrVelko() override;

    // Stores the view and copies 16 bytes of extra (which nothing reads).
    void SetConfigView(CConfigView* view, const void* extra);
    uint8_t m_extra[16] = {};

    bool ReadVideoStandards();
    bool ReadSchedules();
    bool WriteSchedules();
    // The controls from the records of the profile of the selected tab.
    void ShowProfile();
    // The controls into the records of the profile shown.
    void TakeProfile();
    void SetRateChoices(int row, int column);
    // The index of a choice's text; -1 for a text that is none of them.
    static int RateIndex(const char* text);
    int QualityIndex(const char* text) const;
    bool OnApplyButton() { return Apply(); }

    const tagRecScheduleParm& Schedule(int camera) const { return m_schedules[camera]; }
    bool IsNtsc(int camera) const { return m_ntsc[camera] != 0; }
    int ShownProfile() const { return m_nShownProfile; }
    CGridCtrl& Grid() { return m_grid; }
    CSkinTabCtrl& Tabs() { return m_tabs; }
    CComboBox& ModeList(int camera) { return m_modes[camera]; }
    CComboBox& EventList() { return m_event; }
    CComboBox& PreEventList() { return m_preEvent; }

    // The rate texts, index 0 to 12.
    static const char* const kRateTexts[kRates];

protected:
    BOOL OnInitDialog() override;
    bool ReadSettings() override;
    bool WriteSettings() override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    void InsertTabs();
    bool SetupGrid();
    void OnTabChange();
    LRESULT OnGridBeginEdit(int row, int column);

private:
    // A shared value as ShowProfile put it in its control: the operator
    // changed it when the control now holds something else.
    struct tagShown {
        CString normalRate, normalQuality, alarmRate, alarmQuality;
        int event = CB_ERR, preEvent = CB_ERR;
    };
    CString RateText(uint8_t index) const;
    CString QualityText(uint8_t index) const;

    tagRecScheduleParm m_schedules[kCameras] = {};
    uint8_t m_ntsc[kCameras] = {};
    int m_nShownProfile = 0;
    tagShown m_shown;
    CSkinTabCtrl m_tabs;
    CGridCtrl m_grid;
    CImageList m_images;
    CString m_qualityNames[kQualities];
    CComboBox m_modes[kCameras];
    CComboBox m_event;
    CComboBox m_preEvent;
};
