// CPanelIpCamera: the Camera page's panel for a network camera: its type,
// address, channel, port, user name, password and (from protocol revision
// 22) maximum bandwidth. It edits the page's current record in place and
// tells the page of every change.
#pragma once

#include "framework/Framework.h"

#include "tessaly/pages/camera/CameraPanel.h"

#include "protocol/CfgProtocol.h"
#include "resources/tessaly/TessalyRes.h"

class CPage5ChannelDVR;

constexpr UINT IDC_IPCAM_TYPE = 1406;
constexpr UINT IDC_IPCAM_USER = 1078;
constexpr UINT IDC_IPCAM_PASSWORD = 1026;
constexpr UINT IDC_IPCAM_ADDRESS = 1408;
constexpr UINT IDC_IPCAM_CHANNEL = 1410;
constexpr UINT IDC_IPCAM_PORT = 1413;
constexpr UINT IDC_IPCAM_TOKEN = 1415;
constexpr UINT IDC_IPCAM_BANDWIDTH = 1412;

class CPanelIpCamera : public CCameraPanel {
public:
    enum { IDD = IDD_PANEL_IP_CAMERA };
    // What the record's fields hold, terminator included.
    static constexpr int kMaxUser = 31;
    static constexpr int kMaxPassword = 31;
    static constexpr int kMaxAddress = 96;
    static constexpr int kMaxToken = 4;

    explicit CPanelIpCamera(CPage5ChannelDVR* page);
    ~CPanelIpCamera() override;

    void Load(tagIpCameraSetParm* record);

    tagIpCameraSetParm* GetRecord() const { return m_pRecord; }

    CComboBox m_bandwidthList;
    CComboBox m_channelList;
    CComboBox m_typeList;
    CString m_strAddress;
    int m_nPort = 0;
    CString m_strUser;
    CString m_strPassword;
    CString m_strToken;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    afx_msg void OnTypeChange();
    afx_msg void OnChannelChange();
    afx_msg void OnBandwidthChange();
    afx_msg void OnTextChange();
    DECLARE_MESSAGE_MAP()

private:
    void FillChannels(int count, int keep);

    tagIpCameraSetParm* m_pRecord = nullptr;
    bool m_bLoading = false;
};
