// One of the multi-channel view's sixteen picture windows: it connects one
// recorder channel through its own video stream, draws the pictures with
// their captions through GDI or DirectDraw, shows status texts while it has
// no picture, retries a lost connection and reports failures to the view.
#pragma once

#include "framework/Framework.h"

#include "moravel/windows/PixelStamp.h"
#include "moravel/windows/SampledStretch.h"
#include "moravel/windows/ScreenSize.h"
#include "quillon/InstantRecording.h"
#include "quillon/VideoNetCtrl.h"

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class CDDrawRenderer;

// Messages between the channel windows and the view.
constexpr UINT WM_CHANNEL_STATUS = WM_USER + 8;     // wParam status, lParam value / window
constexpr UINT WM_CHANNEL_CURRENT = WM_USER + 401;  // wParam 1 current, 0 not
constexpr UINT WM_VIEW_ZOOM = WM_USER + 402;        // wParam window
constexpr UINT WM_VIEW_SELECT = WM_USER + 403;      // wParam window
constexpr UINT WM_VIEW_DROP = WM_USER + 404;        // wParam target window
constexpr UINT WM_RECORD_FAILED = WM_APP + 404;     // the recording stopped on a write error

constexpr UINT IDD_CHANNEL_VIEW = 132;

class CChannelViewDlg : public CDialog, public IVideoOwner {
public:
    CChannelViewDlg(int number, CWnd* view);
    ~CChannelViewDlg() override;

    BOOL CreateWindowIn(CWnd* view);
    // Starts the stream of the record's recorder on m_nChannel (row and
    // channel set by the view).
    void Connect(const tagDVrInfo* record);
    void Disconnect(bool clearStatus);
    BOOL Reconnect();
    void SetDisplaySuspended(bool on);
    // Draws again in the drawing mode now set ("DisplayMode"): the
    // DirectDraw renderer is made or dropped.
    void RecreateDisplay();
    bool HasRenderer() const { return m_pRenderer != nullptr; }
    void Redraw();
    void Repaint();
    // "Connection failed." on a closed window (the view's connection
    // failure).
    void ShowFailure();

    bool IsConnected() const { return m_bConnected; }
    bool IsPictureShown() const { return m_bPictureShown; }
    CString StatusText();

    // IVideoOwner.
    bool HasOwnerWindow() override { return m_hWnd != nullptr; }
    void PostStatus(WPARAM status, LPARAM value) override;
    void CountFrame() override;
    HANDLE DrawingMutex() override { return m_hDrawMutex; }
    void SetLastHeader(const tagVIDEOFRAME& header) override;
    void ShowPicture(const uint8_t* bits, const BITMAPINFOHEADER& info, const tagVIDEOFRAME& header) override;
    void ShowCorrupted(const tagVIDEOFRAME& header) override;
    void OnServiceAccepted() override;
    void RecordFrame(const tagVIDEOFRAME& frame) override;

    // Instant recording (the context menu's "REC Start" / "REC Stop").
    void OnRecord();
    // The popup the context menu shows now: the recording entry while a
    // picture is shown ("REC Start" / "REC Stop"), else the empty one.
    HMENU PrepareContextMenu();
    CInstantRecording& Recording() { return m_recording; }
    // An audio or log block of the window's recorder: appended to an
    // archive recording (an AVI recording takes none). Any thread.
    bool AppendRecordedBlock(const tagETCFRAME& block);
    // The clock of recordings (tests set their own).
    std::function<time_t()> m_recordClock = [] { return std::time(nullptr); };

    int m_nNumber;             // place in the view, 0..15
    int m_nRow = -1;           // row of the recorder table, -1 none
    uint8_t m_nChannel = 255;  // 1-based, 255 none
    uint8_t* m_pGroupByte = nullptr;
    // The record of a table row, for reconnects (the view's table owns it).
    std::function<const tagDVrInfo*(int row)> m_recordOf;
    bool m_bDragMark = false;
    CVideoNetCtrl* Stream() { return m_pStream.get(); }
    // Pictures drawn since connect (tests, benchmark).
    std::atomic<int> m_nPictures{0};
    // DirectDraw renderers made for this window (tests).
    int m_nRendererCreations = 0;
    // The screen's size as the drawing sees it (kept, renewed twice a
    // second); tests put another in.
    std::function<void(int& width, int& height)> m_screenSize;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    void PostNcDestroy() override;

    void EnsureBackBuffer();
    void DrawPictureGdi();
    void DrawOverlays(HDC dc, int width, int height);
    // The motion and input-alarm icons of the last frame's event bits.
    void DrawEventIcons(HDC dc, int height);
    void DrawOutlinedText(HDC dc, LPCSTR text, COLORREF color, int x, int y, HFONT font);
    void PaintStatus(CDC& dc);
    CString NameCaption() const;

    // A recording that cannot start says why (tests answer it).
    virtual void ShowRecordFailure(UINT id);
    afx_msg void OnContextMenu(CWnd* window, CPoint point);
    afx_msg LRESULT OnStatus(WPARAM status, LPARAM value);
    afx_msg LRESULT OnCurrent(WPARAM on, LPARAM);
    afx_msg LRESULT OnRecordFailed(WPARAM, LPARAM);
    afx_msg void OnPaint();
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
    // The drag cursor (151) while this window's picture is dragged, else
    // the arrow.
    void UpdateCursor();
    // Makes the DirectDraw renderer for pictures of this height; false
    // when it cannot be made.
    bool CreateRenderer(int height);
    DECLARE_MESSAGE_MAP()

    CWnd* m_pView;
    std::unique_ptr<CVideoNetCtrl> m_pStream;
    bool m_bConnected = false;
    bool m_bPictureShown = false;
    bool m_bStatusShown = false;
    CString m_strStatus;
    CString m_strSecondLine;
    CString m_strRecorderName;
    CString m_strChannelName;  // empty: " CH%d"
    bool m_bDialUp = false;
    int m_nRetries = 0;
    std::atomic<int> m_nFrames{0};
    std::atomic<bool> m_bFrameArrived{false};
    float m_fRate = 5.0f;
    double m_dRateClock = 0;
    tagMPEG4FRAME m_lastHeader = {};  // the last frame's header (same fields, no data)
    HANDLE m_hDrawMutex = nullptr;
    // The last picture, for repaints.
    std::vector<uint8_t> m_lastPicture;
    BITMAPINFOHEADER m_lastInfo = {};
    // GDI back buffer of the client size.
    HDC m_backDC = nullptr;
    HBITMAP m_backBitmap = nullptr;
    HGDIOBJ m_backOld = nullptr;
    int m_backWidth = 0;
    int m_backHeight = 0;
    HFONT m_captionFont = nullptr;    // made once per window
    HFONT m_corruptedFont = nullptr;
    std::unique_ptr<CDDrawRenderer> m_pRenderer;
    HMENU m_hMenu = nullptr;
    // The recorder's content table (copied at Connect) names the kind of
    // each event bit; icons of motion and input alarm, images and masks.
    uint32_t m_contentTable[kEventCodeCount] = {};
    HBITMAP m_iconImage[2] = {};
    HBITMAP m_iconMask[2] = {};
    CPixelStamp m_iconStamps[2];  // the icons over their masks, put into the picture's pixels
    CSampledStretch m_stretch;    // the picture into the back buffer
    CInstantRecording m_recording;
    int m_nRendererHeight = 0;
    CScreenSize m_screen;
    int m_nScreenWidth = 0;  // the screen's size when the renderer was made
    int m_nScreenHeight = 0;
};
