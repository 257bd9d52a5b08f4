// One recorder channel of the playback program (dialog 132): checks each
// frame's integrity tag, decodes the MPEG-4 picture, keeps the pictures of
// the current group of pictures so that stepping and backward play show
// them again without decoding, and draws the picture with its captions
// through DirectDraw or GDI. The selected pane may show only the Mini
// Viewer's rectangle of its picture, enlarged, and feeds the Mini Viewer.
//
// DecodeFrame, ShowFromGop and StoreGop run on the thread that delivers
// frames; painting, selection and redraws on the user-interface thread.
// The pane's lock serialises all of them.
#pragma once

#include "framework/Framework.h"

#include "brimlet/XvidDecoder.h"
#include "moravel/windows/PixelStamp.h"
#include "moravel/windows/SampledStretch.h"
#include "solvik/FrameBlock.h"

#include <cstdint>

class CDDrawRenderer;
class CVideoPanesDlg;
class IVideoPanesHost;

constexpr UINT PANE_REDRAW = WM_USER + 314;  // wParam the pane's index
constexpr UINT PANE_SELECT = WM_USER + 401;  // wParam 1 selected, 0 not
constexpr UINT PANE_ZOOM = WM_USER + 402;    // to the container, wParam the pane's index
constexpr UINT PANE_CLICK = WM_USER + 403;   // to the container, wParam the pane's index

// A video frame's header as the client delivers it, without the data.
struct tagPaneFrameHeader {
    SOLVIK_VIDEO_HEADER_FIELDS
};
static_assert(sizeof(tagPaneFrameHeader) == kVideoFrameHeaderSize, "the video header's 84 bytes");

constexpr int kPaneSurfaceWidth = 352;
constexpr int kNtscHeight = 240;
constexpr int kPalHeight = 288;
// A decoded picture: 352 x 290 pixels of at most 4 bytes.
constexpr size_t kPanePictureBytes = 352 * 290 * 4;
constexpr int kThumbWidth = 176;
constexpr int kThumbHeight = 120;
// The picture sub-header before the MPEG-4 bitstream, and with the tag.
constexpr uint32_t kSubHeaderSize = 20;
constexpr uint32_t kTaggedSubHeaderSize = 28;
// The GOP list starts with 32 entries, grows by 8 and stops at 128 (52 MB
// of pictures): a longer group than any recorder makes is not kept.
constexpr int kGopStartEntries = 32;
constexpr int kGopGrowth = 8;
constexpr int kMaxGopEntries = 128;

constexpr uint16_t kStatusVideoLoss = 0xF304;

enum GopState { kGopTagWrong = 1, kGopNotDecoded = 0, kGopDecoded = -1 };

struct tagGopEntry {
    int state = kGopNotDecoded;
    tagPaneFrameHeader header = {};
    FrameBlockPtr<uint8_t> data;  // the frame's data: a client's block, or a copy in one
    uint8_t* picture = nullptr;   // kPanePictureBytes, made with the entry and kept
};

class CVideoPaneDlg : public CDialog {
public:
    CVideoPaneDlg(int index, CVideoPanesDlg* container);
    ~CVideoPaneDlg() override;

    // The pictures go through GDI (the "DisplayMode" setting 0), not DirectDraw.
    bool IsGdiMode() const;

    // 1 when the frame was taken (decoded, shown, or lost inside), 0 when
    // it was dropped before the lock.
    int DecodeFrame(const tagPaneFrameHeader& h, const uint8_t* data, bool catchUp);
    // 0 when the frame was shown from the GOP list, 1 when it is to be
    // decoded.
    int ShowFromGop(const tagPaneFrameHeader& h);
    // Takes a batch's entries of this pane's channel; frees the array.
    void StoreGop(FrameBatchPtr batch);
    BOOL ShowPicture(uint8_t* picture, BITMAPINFOHEADER* header, const tagPaneFrameHeader& h, bool stretchZoom);
    void ClearPicture();
    void ShowStatus(uint16_t code);
    void ShowCorrupted(const tagPaneFrameHeader& h);
    int FindInGop(const tagPaneFrameHeader& h);
    void ResetGop(bool freePictures);

    // The offset of the zoom rectangle's lowest row in a bottom-up picture;
    // the rectangle becomes picture coordinates.
    static int ZoomOffset(RECT& r, int bytesPerPixel, bool ntsc);
    // Clock mark text of a picture-to-record time difference in seconds;
    // false (no mark) within a minute.
    static bool ClockOffsetText(int64_t d, CString& text);
    // The Alt+1 line: "R 12.3k [N/M]".
    static CString DiagnosticText(const tagPaneFrameHeader& h);
    static void BlankEdgeRows(uint8_t* picture, const BITMAPINFOHEADER& header);

    int m_nScreenHeight = 0;
    int m_nScreenWidth = 0;
    int m_nSurfaceWidth = kPaneSurfaceWidth;
    int m_nSurfaceHeight = kNtscHeight;
    bool m_bSelected = false;
    CString m_strStatus;
    uint8_t* m_pCurPicture = nullptr;
    uint8_t* m_pConvert = nullptr;
    uint8_t* m_pRegion = nullptr;
    uint8_t* m_pScaled = nullptr;
    CRITICAL_SECTION m_csLock;
    CXvidDecoder m_Decoder[2];  // 240 and 288 lines
    int m_nLastTime = 0;
    tagPaneFrameHeader m_LastHeader;
    BITMAPINFOHEADER m_bih;
    int m_nIndex;
    uint8_t m_nChannel = 255;
    bool m_bShown = false;
    CVideoPanesDlg* m_pContainer;
    int m_nRendererNtsc = -1;
    HDC m_hSurfaceDC = nullptr;
    CDDrawRenderer* m_pRenderer = nullptr;
    HDC m_hBackDC = nullptr;
    HBITMAP m_hBackBitmap = nullptr;
    HFONT m_hCaptionFont = nullptr;  // made at the first caption, kept for every picture
    HDC m_hIconDC = nullptr;         // the event and clock icons are drawn from it
    // The icons as they come out of their masked blits, put into the
    // picture's pixels without GDI where the context allows it.
    CPixelStamp m_motionStamp;
    CPixelStamp m_alarmStamp;
    CPixelStamp m_clockStamp;
    CSampledStretch m_stretch;  // the unzoomed picture into the back buffer
    HGDIOBJ m_hOldBitmap = nullptr;
    int m_nBackWidth = 0;
    int m_nBackHeight = 0;
    bool m_bZoomActive = false;
    RECT m_rcZoom;
    int m_nMiniTime = 0;
    int m_nGopNumber = -1;
    int m_nLastIndex = -1;
    int m_nCapacity = 0;
    tagGopEntry* m_pGop = nullptr;

    // What the tests count: pictures decoded, "Corrupted" screens shown.
    volatile LONG m_nDecodeCalls = 0;
    volatile LONG m_nCorruptedShown = 0;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}

    afx_msg void OnPaint();
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
    afx_msg LRESULT OnSelect(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnRedraw(WPARAM wParam, LPARAM lParam);

    DECLARE_MESSAGE_MAP()

private:
    IVideoPanesHost* Host() const;
    HDC IconDC();
    void CreateDecoders();
    bool DecodePicture(const tagPaneFrameHeader& h, const uint8_t* data, uint8_t* out);
    bool GrowGop();
    HRESULT CreateRenderer(HWND hWnd);
    void EnsureBackBuffer(bool redraw);
    void GdiShowPicture(uint8_t* picture, BITMAPINFOHEADER* header, const tagPaneFrameHeader& h);
    // The zoom rectangle's region enlarged to the whole picture through the
    // resampler, in the display's pixels in the conversion buffer.
    uint8_t* ScaleZoomRegion(uint8_t* picture, const BITMAPINFOHEADER& header, const RECT& r, int offset);
    void DrawCaptions(HDC hdc, int width, int height, const tagPaneFrameHeader& h);
    void DrawEventMarks(HDC hdc, int height, uint32_t eventBits);
    void DrawClock(HDC hdc, int height, const tagPaneFrameHeader& h, const char* timeText);
    void DrawOutlinedText(const char* text, HDC hdc, COLORREF colour, int x, int y);
    void DrawIcon(HDC hdc, CPixelStamp& stamp, int x, int y, int w, int h, HBITMAP icon, HBITMAP mask);
    CString ChannelCaption(const tagPaneFrameHeader& h) const;
    void PaintStatus(CDC& dc);
    void UpdateMiniViewer();
    void FillBlack();
    bool ZoomRectangle(RECT& r) const;
};
