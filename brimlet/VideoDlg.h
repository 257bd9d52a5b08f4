// The picture of the archive playback program: decodes the frames of the
// selected channel as the playback thread delivers them, keeps the pictures
// of the current picture group for backward steps, and draws them with the
// time caption and event icons through DirectDraw, or on a GDI back buffer
// stretched over the dialog when DirectDraw is off or unavailable.
#pragma once

#include "framework/Framework.h"

#include "brimlet/XvidDecoder.h"
#include "moravel/windows/DDrawRenderer.h"
#include "moravel/windows/ScreenSize.h"
#include "solvik/FrameBlock.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

constexpr UINT WM_PLAYER_POSITION = WM_USER + 41;
constexpr UINT WM_SAVE_IMAGE = WM_USER + 44;
constexpr UINT WM_PRINT_IMAGE = WM_USER + 45;

// The frame header without its data, as the cache keeps it.
struct tagFrameHeader {
    uint8_t channel = 0;
    uint32_t length = 0;
    uint32_t tagged = 0;
    uint32_t events = 0;
    uint32_t seconds = 0;
    uint32_t milliseconds = 0;
    uint32_t pictureTime = 0;
    uint16_t sequence = 0;
    uint8_t stream = 0;
    uint32_t ntsc = 1;
    uint32_t keyFrame = 0;
    uint32_t noDisplay = 0;  // decoded for the picture group, not shown
    uint8_t dst = 0;
    int16_t zoneMinutes = 0;
};
tagFrameHeader HeaderOf(const tagVIDEOFRAME& frame);
tagFrameHeader HeaderOf(const tagMPEG4FRAME& frame);

class CVideoDlg : public CDialog {
public:
    static constexpr int kWidth = 352;
    // Decoded pictures are 32-bit BGRA rows, bottom-up.
    static constexpr int kPictureBytesPerPixel = 4;
    static constexpr int kNtscHeight = 240;
    static constexpr int kPalHeight = 288;

    CVideoDlg();
    ~CVideoDlg() override;

    BOOL Create(CWnd* owner);

    // From the delivering thread.
    void OnVideoFrame(const tagVIDEOFRAME* frame);
    void SetFrameBatch(tagMPEG4FRAME* batch);

    // From the window thread.
    void ClearPicture(bool reset);
    // Shows the picture again in the mode now chosen: presents the
    // renderer's surface (following the window's place on the screen) or
    // repaints from the back buffer; a picture drawn in the other mode is
    // drawn again in this one.
    void Refresh();

    // Still pictures: the current picture rebuilt from the picture group
    // into the capture buffer (24 bits, or 32 bits and enlarged four times
    // into the print buffer for printing), under the lock.
    void RedecodeForCapture(bool forPrint);
    // "Motion , Input Alarm 1,3" of the archive's event codes.
    CString FormatEventText(uint32_t eventMask);
    CString TimeText();

    std::vector<uint32_t> m_captureBuffer;  // 640000 bytes
    std::vector<uint32_t> m_printBuffer;    // 1408 x 1152 x 4 bytes
    BITMAPINFOHEADER m_captureHeader = {};

    std::atomic<bool> m_bDirectDraw{true};
    std::atomic<bool> m_bPictureUp{false};
    std::atomic<uint8_t> m_nSelectedChannel{0};

protected:
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    afx_msg int OnCreate(LPCREATESTRUCT create);
    afx_msg void OnDestroy();
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnMove(int x, int y);
    afx_msg LRESULT OnSaveImage(WPARAM, LPARAM);
    afx_msg LRESULT OnPrintImage(WPARAM, LPARAM);

    struct CacheEntry {
        int state = 0;  // 0 empty, 1 corrupted, -1 decoded
        tagFrameHeader header;
        std::vector<uint8_t> data;
        std::vector<uint8_t> picture;
    };
    // The cache entry of the picture on screen (under the lock); null when
    // the cache holds none.
    const CacheEntry* ShownEntry() const;
    void ResetState();
    void ResetCache();
    void GrowCache(size_t count);
    int FindInCache(const tagFrameHeader& h);
    int LookupCache(const tagFrameHeader& h);
    int DisplayFrame(const tagFrameHeader& h, const uint8_t* data, bool replay);
    void DrawPicture(const uint8_t* picture, int height, const tagFrameHeader& h);
    bool DrawPictureDirectDraw(const uint8_t* picture, int height, const tagFrameHeader& h);
    void DrawPictureGdi(const uint8_t* picture, int height, const tagFrameHeader& h);
    void ShowCorrupted(const tagFrameHeader& h);
    void ShowVideoLoss();
    void EnsureBackBuffer(bool repaint);
    void ReleaseBackBuffer();
    void DrawTimeCaption(CDC& dc, const tagFrameHeader& h, int height);
    void DrawEventIcons(HDC dc, uint32_t events, int height);
    void DrawOutlinedText(CDC& dc, LPCSTR text, COLORREF color, int x, int y);
    void PresentBackBuffer();
    void PaintText(HDC dc, const CString& text);
    void FollowWindow();

    // The renderer for the picture window: 352 x 240 for NTSC, 288 else.
    HRESULT CreateRenderer(HWND hWnd);
    HRESULT InitRenderer(HWND hWnd);
    void DeleteRenderer();

    CWnd* m_pOwner = nullptr;
    std::recursive_mutex m_lock;
    CXvidDecoder m_ntscDecoder;
    CXvidDecoder m_palDecoder;
    std::vector<CacheEntry> m_cache;
    // The cache place of the picture the decoder decoded last, and of the
    // picture on screen: a step back shows a kept picture without moving
    // the decoder, whose next picture is the one after m_nCurrent.
    int m_nCurrent = -1;
    int m_nShown = -1;
    int m_nStream = -1;
    const uint8_t* m_pCurrentPicture = nullptr;
    int m_nCurrentHeight = kNtscHeight;
    tagFrameHeader m_current;
    CString m_strTimeText;
    CString m_strText;  // shown instead of the picture
    // The mode the shown picture was drawn in (DirectDraw or not); false
    // while nothing but black, "Corrupted" or a text is shown.
    bool m_bPictureShown = false;
    bool m_bShownDirectDraw = false;
    CDDrawRenderer* m_pRenderer = nullptr;
    int m_nRenderWidth = kWidth;
    int m_nRenderHeight = kPalHeight;
    uint32_t m_nRendererNtsc = 0;
    int m_nScreenWidth = 0;
    int m_nScreenHeight = 0;
    CScreenSize m_screen;
    HFONT m_captionFont = nullptr;  // made with the first caption
    HBITMAP m_eventBitmaps[4] = {};  // motion, alarm, their masks
    HDC m_windowDC = nullptr;  // the window's context, kept with the back buffer
    HDC m_backDC = nullptr;
    HBITMAP m_backBitmap = nullptr;
    HGDIOBJ m_backOld = nullptr;
    int m_backWidth = 0;
    int m_backHeight = 0;

    DECLARE_MESSAGE_MAP()
};
