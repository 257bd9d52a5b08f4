// The playback program's video area (dialog 131, a child of the main
// window): four video panes in a 2 x 2 grid or one of them over the whole
// area, the selected pane's outline, and the road of every video frame and
// frame batch from the network thread to the pane of its channel. It also
// blanks panes whose picture no longer belongs to the play time and keeps
// the buffers and icons the panes share.
//
// The channel list, the layout and the zoom change on the user-interface
// thread under the container's lock; the frame thread's DispatchFrame,
// DispatchFrameBatch and ClearIdlePanes take the same lock, so a new
// channel list or a logout never meets a frame half-way.
#pragma once

#include "framework/Framework.h"

#include "moravel/windows/PlaybackPanelDlg.h"
#include "moravel/windows/VideoPaneDlg.h"
#include "moravel/windows/VideoPanesHost.h"

#include <cstdint>

constexpr int kPaneCount = 4;
constexpr size_t kPaneBufferBytes = 640000;
constexpr size_t kPrintBufferBytes = 6488064;  // 1408 x 1152 x 4
constexpr UINT_PTR WAIT_TIMER = 1500;
constexpr UINT kWaitPeriod = 1500;
constexpr UINT WM_PANES_START_WAIT = WM_APP + 0x131;  // the wait timer set on the window's thread
constexpr uint32_t kDefaultSlack = 7;
constexpr int kChannelNameSize = 24;

class CVideoPanesDlg : public CPlaybackPanelDlg {
public:
    enum { IDD = 131 };

    // Without a host the area stands alone: a main window is taken to be
    // up, with no network thread, and the zoom flags and the Mini Viewer
    // are the ones given here.
    explicit CVideoPanesDlg(IVideoPanesHost* host = nullptr);
    ~CVideoPanesDlg() override;

    void SetHost(IVideoPanesHost* host) { m_pHost = host; }
    void SetMiniViewer(CMiniViewerWnd* mini) { m_pMiniViewer = mini; }
    void SetMaximized(bool on) { m_bMaximized = on; }
    // A pane's zoom flag (its Mini Viewer rectangle is a zoom).
    void SetPaneZoom(int pane, bool zoom)
    {
        if (pane >= 0 && pane < kPaneCount)
            m_paneZoom[pane] = zoom;
    }

    void SetChannels(int n, const uint8_t* channels);
    void ResetPanes();
    void SetLayout(int n);
    void Reposition();
    void RefreshPanes();
    void SetZoom(int index);
    void SelectPane(int index);
    bool DispatchFrame(const tagVIDEOFRAME* frame);
    // Takes the batch over: a pane of its channel keeps its blocks, the
    // rest is released with it.
    void DispatchFrameBatch(FrameBatchPtr batch);
    void ClearIdlePanes(int32_t t, int extra);
    void ShowLoading(int32_t t, bool loading);
    void MarkIdlePanes(int32_t t, bool loading);
    void StartWaitTimer(int32_t t);
    void StopWaitTimer();
    // The recorder's 16 names of 24 characters, or null; kept, not copied.
    void SetChannelNames(const char* names) { m_pChannelNames = names; }
    // The name shown for a channel (1..16), or "" for none.
    CString ChannelName(int channel) const;

    // Still pictures of the selected pane, while it is not playing: the
    // picture group decoded again into the still buffer (for print: 32 bits,
    // enlarged four times into the print buffer), the event caption, and
    // the picture saved as a bitmap file or printed on one page.
    void CaptureImages(const tagPaneFrameHeader& frame, bool forPrint);
    static constexpr size_t kEventCaptionSize = 64;
    static void EventCaption(char* out, uint32_t eventBits);  // out: kEventCaptionSize bytes
    void SaveImage();
    void PrintImage();

    IVideoPanesHost* Host() { return m_pHost ? m_pHost : &m_defaultHost; }
    CVideoPaneDlg* Pane(int i) const { return i >= 0 && i < kPaneCount ? m_pPanes[i] : nullptr; }
    void Lock() { ::EnterCriticalSection(&m_csPanes); }
    void Unlock() { ::LeaveCriticalSection(&m_csPanes); }

    int m_nLayout = -1;
    int m_nZoomed = -1;
    int m_nSelected = -1;
    const char* m_pChannelNames = nullptr;
    int m_nChannelCount = 0;
    uint8_t m_Channels[kPaneCount] = {};
    CVideoPaneDlg* m_pPanes[kPaneCount] = {};
    int m_nAreaWidth = 0;
    int m_nCellWidth = 0;
    int m_nAreaHeight = 0;
    int m_nCellHeight = 0;
    uint8_t* m_pStill = nullptr;
    uint8_t* m_pPrint = nullptr;
    uint8_t* m_pConvert = nullptr;
    uint8_t* m_pRegion = nullptr;
    uint8_t* m_pScaled = nullptr;
    BITMAPINFOHEADER m_StillHeader = {};
    HBITMAP m_hMotionIcon = nullptr, m_hMotionMask = nullptr;
    HBITMAP m_hAlarmIcon = nullptr, m_hAlarmMask = nullptr;
    HBITMAP m_hClockIcon = nullptr, m_hClockMask = nullptr;
    bool m_bWaitArmed = false;
    int32_t m_nWaitTime = 0;
    volatile uint32_t slack = kDefaultSlack;
    RECT m_rcSelection = {};
    bool m_bMaximized = false;
    bool m_paneZoom[kPaneCount] = {};
    CMiniViewerWnd* m_pMiniViewer = nullptr;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}

    // What the operator is asked, one place each (tests answer them).
    virtual bool AskMemo(bool saveMode, CString& memo);
    virtual bool AskSavePath(const CString& proposed, CString& path);
    // The chosen printer's device context (the caller deletes it), or null.
    virtual HDC AskPrinter();
    virtual void ShowMessage(UINT textId);

    afx_msg LRESULT OnZoomPaneMsg(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnSelectPaneMsg(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnStartWaitMsg(WPARAM, LPARAM);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);

    DECLARE_MESSAGE_MAP()

private:
    // The selected pane when a still picture may be taken of it.
    CVideoPaneDlg* StillPane();
    // The pane's last frame header; its picture in the still buffer.
    tagPaneFrameHeader TakeStill(CVideoPaneDlg* pane, bool forPrint);
    CString StillChannelName(const tagPaneFrameHeader& frame) const;
    void ComputeCells();
    void ArrangePanes(int n);
    void ShowPanes(int n, int command);
    void PlaceZoomedPane();
    void DrawGrid(CDC& dc);
    void DrawSelection(CDC& dc);
    void RedrawSelection();
    // Blanks a pane whose picture is too far from the play time.
    void BlankPane(CVideoPaneDlg* pane, const CString& status);
    void BlankMiniViewerOf(int index);

    // The host of an area that has none.
    class CDefaultHost : public IVideoPanesHost {
    public:
        explicit CDefaultHost(CVideoPanesDlg& panes) : m_panes(panes) {}
        bool PaneZoomFlag(int pane) override { return pane >= 0 && pane < kPaneCount && m_panes.m_paneZoom[pane]; }
        CMiniViewerWnd* MiniViewer() override { return m_panes.m_pMiniViewer; }

    private:
        CVideoPanesDlg& m_panes;
    };

    IVideoPanesHost* m_pHost;
    CDefaultHost m_defaultHost{*this};
    CRITICAL_SECTION m_csPanes;
};
