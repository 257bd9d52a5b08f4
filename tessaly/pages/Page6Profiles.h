// CPage6Profiles: the "Profiles" settings page: when the recorder uses each
// of its four recording profiles (the weekday range and the day-time range
// of its schedule, kept in its date and time block), the profile in force,
// and thirty exception days, each a start, a duration and a profile.
#pragma once

#include "tessaly/pages/SettingsPage.h"
#include "tessaly/pages/controls/SkinButton.h"
#include "tessaly/pages/controls/ThemeDateTimeCtrl.h"
#include "tessaly/pages/grid/GridCtrl.h"

#include "protocol/CfgProtocol.h"
#include "resources/tessaly/SchedulePagesRes.h"
#include "resources/tessaly/TessalyRes.h"

class CPage6Profiles : public CSettingsPage {
    DECLARE_DYNAMIC(CPage6Profiles)
public:
    enum { IDD = IDD_PAGE_PROFILES };
    enum { kEntries = 32, kShownEntries = 30, kGridRows = 31, kGridColumns = 4 };
    enum { kMinDuration = 15, kMaxDuration = 1440 };
    // The year the pickers work in: a leap year, so 29 February can be chosen.
    static constexpr WORD kPickerYear = 2004;
    static constexpr UINT kGridId = 305;

    CPage6Profiles();
    ~CPage6Profiles() override;

    void SetConfigView(CConfigView* view) { m_pConfigView = view; }
    // Called by the view just before it deletes the page.
    void PreDestroy() {}

    bool ReadDateTime();
    bool ReadProfiles();
    bool WriteProfiles();
    bool WriteDateTime();
    void ShowSettings();
    void ShowExceptionRow(int index, const tagProfileEntry& entry);
    void ShowSelectedException();
    void TakeException(tagProfileEntry* out);
    void OnModify();
    bool OnApplyButton() { return Apply(); }
    bool SetupGrid();

    const tagDateTimeParm& DateTime() const { return m_dateTime; }
    const tagProfileParm& Profiles() const { return m_profiles; }
    int SelectedEntry() const { return m_nSelected; }
    CGridCtrl& Grid() { return m_grid; }

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    bool ReadSettings() override;
    bool WriteSettings() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

private:
    CString ProfileName(int index) const;

    tagDateTimeParm m_dateTime{};
    tagProfileParm m_profiles{};
    int m_nSelected = -1;
    // Data exchange: list 1775, the duration's hours and minutes.
    int m_nProfile = 0;
    int m_nHours = 0;
    int m_nMinutes = 0;
    // The day-time range as the pickers were given it: a picker the
    // operator did not change sends its bytes back as read.
    WORD m_shownStart = 0xFFFF;
    WORD m_shownEnd = 0xFFFF;
    CSkinButton m_modifyBtn;
    CThemeDateTimeCtrl m_startTime;
    CThemeDateTimeCtrl m_endTime;
    CThemeDateTimeCtrl m_exceptionStart;
    CComboBox m_firstDay;
    CComboBox m_lastDay;
    CComboBox m_current;
    CComboBox m_profile;
    CSpinButtonCtrl m_hoursSpin;
    CSpinButtonCtrl m_minutesSpin;
    CGridCtrl m_grid;
};
