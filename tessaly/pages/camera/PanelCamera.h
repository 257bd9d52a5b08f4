// CPanelCamera: the Camera page's panel for a local camera: video
// standard (shown), colour mode, 75-ohm termination and video-loss
// detection (its pan-tilt-zoom fields stay hidden). It edits the page's
// current record in place and tells the page of every change.
#pragma once

#include "framework/Framework.h"

#include "tessaly/pages/camera/CameraPanel.h"

#include "protocol/CfgProtocol.h"
#include "resources/tessaly/TessalyRes.h"

class CPage5ChannelDVR;

constexpr UINT IDC_CAM_STANDARD = 1404;
constexpr UINT IDC_CAM_COLOR = 1399;
constexpr UINT IDC_CAM_TERMINATION = 1567;
constexpr UINT IDC_CAM_VIDEO_LOSS = 1765;
constexpr UINT IDC_CAM_PTZ_PORT = 1391;
constexpr UINT IDC_CAM_PTZ_ADDRESS = 1192;
constexpr UINT IDC_CAM_IDLE_TIME = 1581;
constexpr UINT IDC_CAM_IDLE_SPIN = 1473;
constexpr UINT IDC_CAM_PTZ_HOME = 1586;

class CPanelCamera : public CCameraPanel {
public:
    enum { IDD = IDD_PANEL_CAMERA };

    explicit CPanelCamera(CPage5ChannelDVR* page);
    ~CPanelCamera() override;

    // Attaches the record and shows it.
    void Load(tagCameraSetParm* record);
    // Rebuilds the port list from the page's serial-port count.
    void RefillPorts(int portCount);

    tagCameraSetParm* GetRecord() const { return m_pRecord; }

    CSpinButtonCtrl m_idleSpin;
    CComboBox m_portList;
    CComboBox m_colorList;
    int m_bTermination = 0;
    int m_bPtzHome = 0;
    int m_nIdleTime = 5;
    int m_bVideoLoss = 0;
    UINT m_nPtzAddress = 0;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    bool UsesEditColours(CWnd* control) const override;

    afx_msg void OnColorChange();
    afx_msg void OnPortChange();
    afx_msg void OnAddressChange();
    afx_msg void OnIdleChange();
    afx_msg void OnIdleSpin(NMHDR* notify, LRESULT* result);
    afx_msg void OnTermination();
    afx_msg void OnPtzHome();
    afx_msg void OnVideoLoss();
    DECLARE_MESSAGE_MAP()

private:
    void SetBit(uint16_t bit, bool on);

    tagCameraSetParm* m_pRecord = nullptr;
    bool m_bLoading = false;
};
