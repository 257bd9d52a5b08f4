// CPage5ChannelDVR: the "Camera" settings page. It lists the recorder's
// local and then network cameras, shows the selected one live in a
// preview, and edits its title, on/off switch and either its picture
// settings (local camera, with CPanelCamera) or its source (network
// camera, with CPanelIpCamera). Settings are read per camera when it is
// first selected, kept in a cache and written for every changed camera by
// Apply.
#pragma once

#include "tessaly/pages/SettingsPage.h"

#include "protocol/CfgProtocol.h"
#include "resources/tessaly/TessalyRes.h"

#include <vector>

class CTarqinViewer;
class CPanelCamera;
class CPanelIpCamera;

constexpr UINT IDC_CAMERA_LIST = 1401;
constexpr UINT IDC_CAMERA_ON = 1403;
constexpr UINT IDC_CAMERA_TITLE = 1414;
constexpr UINT IDC_CAMERA_TITLE_TEXT = 1823;
constexpr UINT IDC_CAMERA_BRIGHTNESS = 1334;
constexpr UINT IDC_CAMERA_CONTRAST = 1412;
constexpr UINT IDC_CAMERA_GAIN = 1423;
constexpr UINT IDC_CAMERA_AUTO_GAIN = 1568;

class CPage5ChannelDVR : public CSettingsPage {
    DECLARE_DYNAMIC(CPage5ChannelDVR)
public:
    enum { IDD = IDD_PAGE_CAMERA };
    static constexpr int kTitleLimit = 16;

    // One camera as the page keeps it between activations.
    struct tagCameraEntry {
        bool loaded = false;
        bool modified = false;
        int index = 0;  // local cameras first, then network cameras
        bool local = true;
        tagCameraSetParm camera = {};
        tagIpCameraSetParm ipCamera = {};
    };

    CPage5ChannelDVR();
    ~CPage5ChannelDVR() override;

    // The panels' notice: the current camera changed.
    void MarkCameraModified();
    // The panels take the page's colours.
    HBRUSH PanelCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) { return OnCtlColor(pDC, pWnd, nCtlColor); }

    // Writes every changed camera; a camera that fails stays changed and
    // Apply stays enabled. True when all were written.
    bool Apply() override;
    // Shows 61686 (network-camera setup off); a test replaces it.
    virtual void ShowSetupOffMessage();
    // Starts the preview for the current camera; a test may watch it.
    virtual void StartPreview(int channel);

    bool IsApplyEnabled() const { return HasPendingChanges(); }
    bool IsNetworkLayout() const { return m_bNetworkLayout; }
    bool IsPreviewRunning() const { return m_bPreviewRunning; }
    const std::vector<tagCameraEntry>& Cache() const { return m_cache; }
    tagCameraEntry* Current() { return m_nCurrent >= 0 && m_nCurrent < static_cast<int>(m_cache.size()) ? &m_cache[m_nCurrent] : nullptr; }
    int GetSerialPortCount() const { return m_nSerialPorts; }
    CTarqinViewer* GetPreview() const { return m_pPreview; }
    CPanelCamera* GetLocalPanel() const { return m_pPanelCamera; }
    CPanelIpCamera* GetNetworkPanel() const { return m_pPanelIpCamera; }

    CListBox m_cameraList;
    CString m_strTitle;
    int m_bOn = 0;
    CSliderCtrl m_brightness;
    CSliderCtrl m_contrast;
    CSliderCtrl m_gain;
    CComboBox m_autoGainList;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    BOOL OnKillActive() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    bool ReadSettings() override;
    bool UsesEditColours(CWnd* control) const override;

    afx_msg void OnCameraChange();
    afx_msg void OnOnOff();
    afx_msg void OnTrackDraw(NMHDR* notify, LRESULT* result);
    afx_msg void OnHScroll(UINT code, UINT position, CScrollBar* bar);
    afx_msg void OnAutoGainChange();
    afx_msg void OnTitleChange();
    afx_msg LRESULT OnCancelMsg(WPARAM, LPARAM);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    void LocalLayout();
    void NetworkLayout();
    bool ReadCamera(tagCameraEntry& entry);
    bool ReadSerialPorts();
    void ShowCurrent();
    void CollectCurrent();
    void CheckTrackBar(CSliderCtrl& bar, uint8_t value);
    uint16_t& FirstWord(tagCameraEntry& entry) { return entry.local ? entry.camera.flags : entry.ipCamera.flags; }
    char* TitleField(tagCameraEntry& entry) { return entry.local ? entry.camera.title : entry.ipCamera.title; }

    CTarqinViewer* m_pPreview = nullptr;
    CPanelCamera* m_pPanelCamera = nullptr;
    CPanelIpCamera* m_pPanelIpCamera = nullptr;
    int m_nLocal = 0;
    int m_nNetwork = 0;
    int m_nSetupFlag = 0;
    int m_nSerialPorts = 0;
    bool m_bPreviewRunning = false;
    bool m_bNetworkLayout = false;
    std::vector<tagCameraEntry> m_cache;
    int m_nCurrent = -1;  // position of the current entry in the cache
};
