// CPage1CamInfo: the "Information" settings page, the sheet's first tab and
// the page active at login. Its initialisation settles the ports through
// which every later request of the login goes; each activation reads the
// device's identity, clock and enabled cameras into the view's device
// summary and shows them in its list. A recorder's page is read-only; for a
// device of another family the description can be edited in place and is
// sent as the device's name by Apply.
#pragma once

#include "tessaly/pages/SettingsPage.h"

#include "resources/tessaly/TessalyRes.h"

#include <cstdint>

struct tagDeviceSummary;
namespace pages {
class CInfoListCtrl;
}

class CPage1CamInfo : public CSettingsPage {
    DECLARE_DYNAMIC(CPage1CamInfo)
public:
    enum { IDD = IDD_PAGE_INFORMATION };
    static constexpr int kMaxCameras = 16;  // enabled flags of the summary
    static constexpr int kMaxRules = 78;    // daylight-saving rules kept

    CPage1CamInfo();
    ~CPage1CamInfo() override;

    void SetConfigView(CConfigView* view) { m_pConfigView = view; }

    // Sends the pending name (REQ_SET_DVR_NAME); false when nothing was
    // pending or the request failed (the name stays pending then).
    bool Apply() override;
    // The in-place editor's new description.
    void OnNameEdited(const char* text);

    pages::CInfoListCtrl* GetList() const { return m_pList; }
    int GetCameraCount() const { return m_nCameraCount; }
    const CString& GetPendingName() const { return m_strPendingName; }

    // The view's device summary (owned by the view).
    tagDeviceSummary* m_pSummary = nullptr;

    // The time row's text for a clock; "Time Error!" when it cannot be shown.
    static CString FormatDeviceTime(int32_t deviceTime, int32_t gmtOffset, bool dst, bool invalid);

protected:
    BOOL OnInitDialog() override;
    bool ReadSettings() override;
    void OnLeaving() override;

    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()

    void SettlePorts();
    bool ReadClockRecorderWay(int kind);
    bool ReadClockOtherWay(int kind);
    bool ReadCameras();
    bool ReadChannels();
    void FillRows(bool recorderWay);

    pages::CInfoListCtrl* m_pList = nullptr;
    CImageList m_rowImages;
    CString m_strPendingName;
    int m_nCameraCount = 0;
    // Daylight-saving shifts (seconds) of the rules read at this activation.
    int32_t m_ruleShift[kMaxRules] = {};
    int m_nRules = 0;
    // The clock read cannot be shown (a zone or rule index out of bounds).
    bool m_bTimeInvalid = false;
};
