// CPage16Event: the "Event Setup" settings page. For each of the
// recorder's first four cameras it edits whether the alarm input is on,
// the motion sensitivity (or off) and the custom motion area, drawn on the
// camera's live picture in the motion-area dialog. It reads the event
// table on activation and writes all four records from Apply.
#pragma once

#include "tessaly/pages/SettingsPage.h"

#include "protocol/CfgProtocol.h"
#include "resources/tessaly/TessalyRes.h"
#include "tessaly/pages/camera/CameraRules.h"
#include "tessaly/pages/controls/ThemeListBox.h"

class CMotionAreaDlg;

constexpr UINT IDC_EVENT_CAMERA_LIST = 1401;
constexpr UINT IDC_EVENT_INPUT_ON = 1767;
constexpr UINT IDC_EVENT_SENSITIVITY = 1507;
constexpr UINT IDC_EVENT_CUSTOM_AREA = 1353;

class CPage16Event : public CSettingsPage {
    DECLARE_DYNAMIC(CPage16Event)
public:
    enum { IDD = IDD_PAGE_EVENT };

    CPage16Event();
    ~CPage16Event() override;

    // Runs the motion-area dialog; a test replaces it to answer the dialog.
    virtual INT_PTR RunMotionDialog(CMotionAreaDlg& dialog);

    const tagEventSetParm& EventRecord(int n) const { return m_events[n]; }
    int GetCurrentCamera() const { return m_nCurrent; }
    bool IsApplyEnabled() const { return HasPendingChanges(); }

    CThemeListBox m_cameraList;
    CSkinButton m_customAreaBtn;
    int m_bInputAlarm = 0;
    int m_nSensitivity = 0;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    bool ReadSettings() override;
    bool WriteSettings() override;

    afx_msg void OnCustomArea();
    afx_msg void OnCameraChange();
    afx_msg void OnInputAlarm();
    DECLARE_MESSAGE_MAP()

private:
    void ShowCamera(int n);
    void CollectCamera(int n);
    void UpdateAreaCaption();

    int m_nCurrent = 0;
    int m_nLocalCameras = 0;
    tagEventSetParm m_events[kEventRecords] = {};
};
