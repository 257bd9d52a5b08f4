// CVideoPanesDlg: the video area of the playback program, the four video
// panes in a 2 x 2 grid or one of them over the whole area, and the road of
// every video frame to the pane of its channel.
// For now the area without panes: it keeps what it is told and frees the
// frames it is given.
#pragma once

#include "framework/Framework.h"

#include "moravel/windows/PlaybackPanelDlg.h"
#include "moravel/media/PlaybackThread.h"
#include "solvik/FrameBlock.h"

#include <cstdint>
#include <cstring>

// To a pane: redraw its picture (wParam the pane, lParam 1).
constexpr UINT PANE_REDRAW = WM_USER + 314;

class CVideoPanesDlg : public CPlaybackPanelDlg {
public:
    enum { IDD = 131 };
    CVideoPanesDlg() : CPlaybackPanelDlg(IDD) {}

    void SetChannels(int count, const uint8_t* channels)
    {
        m_nChannelCount = count < 0 ? 0 : (count > 4 ? 4 : count);
        std::memset(m_channels, 0, sizeof(m_channels));
        if (channels)
            std::memcpy(m_channels, channels, static_cast<size_t>(m_nChannelCount));
    }
    void ResetPanes()
    {
        m_nChannelCount = 0;
        std::memset(m_channels, 0, sizeof(m_channels));
        m_nZoomed = -1;
    }
    void SetLayout(int n) { m_nLayout = n; }
    void SetMaximized(bool on) { m_bMaximized = on; }
    void Reposition() {}
    void RefreshPanes() {}
    void SetZoom(int index) { m_nZoomed = index == 255 ? -1 : index; }
    // The connected recorder's 16 channel names of 24 bytes, or null.
    void SetChannelNames(const char* names) { m_pChannelNames = names; }
    // A pane's zoom flag (the Mini Viewer's rectangle is set); the pane
    // redraws its picture.
    void SetPaneZoom(int pane, bool zoom)
    {
        if (pane >= 0 && pane < 4)
            m_paneZoom[pane] = zoom;
    }

    // The network thread's frames.
    bool DispatchFrame(const tagVIDEOFRAME* frame) { (void)frame; return false; }
    void DispatchFrameBatch(tagMPEG4FRAME* batch) { ReleaseFrame(19, batch); }
    void ClearIdlePanes(int32_t t, int extra) { (void)t; (void)extra; }
    void MarkIdlePanes(int32_t t, bool loading) { (void)t; (void)loading; }
    void ShowLoading(int32_t t, bool loading) { (void)t; (void)loading; }
    void StartWaitTimer(int32_t t) { (void)t; }
    void StopWaitTimer() {}
    int slack = 7;

    int m_nLayout = -1;
    int m_nZoomed = -1;
    int m_nChannelCount = 0;
    uint8_t m_channels[4] = {};
    bool m_bMaximized = false;
    bool m_paneZoom[4] = {};
    const char* m_pChannelNames = nullptr;
};
