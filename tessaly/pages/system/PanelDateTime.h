// CPanelDateTime: the "Time" tab of the System Settings page: the
// recorder's date and time (shown, not edited), its time zone from the
// program's zone table with the daylight-saving adjustment, and the formats
// in which the recorder shows dates and times.
#pragma once

#include "tessaly/pages/SettingsPanel.h"
#include "tessaly/pages/controls/ThemeDateTimeCtrl.h"

#include "protocol/CfgProtocol.h"
#include "resources/tessaly/TessalyRes.h"

#include <cstdint>

class CTabbedSettingsPage;

class CPanelDateTime : public CSettingsPanel {
public:
    enum { IDD = IDD_PANEL_DATE_TIME };
    // Runs once after a read that found the recorder's clock not set.
    enum { kTimeErrorTimer = 100, kTimeErrorDelay = 500 };
    explicit CPanelDateTime(CTabbedSettingsPage* page);

    // The zone values read (all five); the date-edited flag is cleared.
    void SetTimeZone(const tagTimeZoneParm& values);
    // Shows the values read: zone, check box, clock, picker format.
    void RefreshTimeZone();
    // The operator's zone, check box and (when edited) date and time; true
    // when they differ from the values read. Value 4 stays 0.
    bool GetTimeZone(tagTimeZoneParm* out);
    // The recorder took them: the date and time edited are no longer to
    // be sent (a change not taken stays for the next Apply).
    void TimeZoneSent() { m_bDateEdited = false; }
    // The date and time block read; the two format lists show its byte 0.
    void SetDateTime(tagDateTimeParm parm);
    // The block with the formats chosen, only when a format was changed.
    bool GetDateTime(tagDateTimeParm* out);
    // The recorder took the formats.
    void DateTimeSent() { m_bFormatChanged = false; }
    // Calendar and picker at the recorder's local time of `clock`.
    void ShowTime(int64_t clock);
    // The zone offset and the check box from the selected zone; without a
    // selection the operator is asked to set one.
    void SyncZoneSelection();

    bool HasZoneSelected() const;
    int32_t ZoneOffset() const { return m_nZoneOffset; }
    CComboBox& ZoneList() { return m_zoneList; }
    CComboBox& DateFormatList() { return m_dateFormatList; }
    CComboBox& TimeFormatList() { return m_timeFormatList; }
    CMonthCalCtrl& Calendar() { return m_calendar; }
    CThemeDateTimeCtrl& Picker() { return m_picker; }
    // The picker's display format as last set.
    const char* PickerFormat() const { return m_pszPickerFormat; }

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void SetPickerFormat(int timeFormat);
    void OnZoneChosen();
    void OnCalendarChange();
    void ShowCheckBox(bool show);

    CTabbedSettingsPage* m_pPage;
    CComboBox m_zoneList;
    CComboBox m_dateFormatList;
    CComboBox m_timeFormatList;
    CMonthCalCtrl m_calendar;
    CThemeDateTimeCtrl m_picker;
    CButton m_autoAdjust;

    tagTimeZoneParm m_read{};
    int32_t m_nZoneOffset = 0;
    bool m_bDstInEffect = false;
    bool m_bAutoAdjust = false;  // remembered for zones with daylight saving
    int64_t m_nClock = 0;
    tagDateTimeParm m_dateTime{};
    int m_nDateFormat = 0;
    int m_nTimeFormat = 0;
    bool m_bFormatChanged = false;
    bool m_bDateEdited = false;
    const char* m_pszPickerFormat = "";
    int m_nFilling = 0;
};
