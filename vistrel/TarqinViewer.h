// CTarqinViewer: a child window that shows one recorder channel live. It
// logs in through the live client, asks for the channel's video, decodes
// every frame (MPEG-4 through xvidcore, wavelet pictures through the
// decoder stand-in) and paints it scaled to its client area. Over the
// picture it draws the motion-detection cell grid, which the operator
// edits with the mouse; a viewer built with pan-tilt-zoom steers the
// camera from the picture and shows zoom and focus bars at its edges.
//
// Threads: frames are decoded and drawn on the live client's worker
// thread; creation, painting, the mouse, timers and every call from the
// owner run on the window's thread. One lock guards the picture, the back
// buffer and the cells; it is never held while the live client is deleted,
// since its destructor waits for the worker.
#pragma once

#include "framework/Framework.h"

#include "brimlet/XvidDecoder.h"
#include "platform/ordalis/Ordalis.h"
#include "solvik/DVrOnNetCtrl.h"
#include "vistrel/ViewerGeometry.h"

#include <atomic>
#include <string>

class CPTZCtrl;
class CPtzBarDlg;

class CTarqinViewer : public CWnd {
public:
    CTarqinViewer(bool withPtz = false, bool streamFlag = false);
    ~CTarqinViewer() override;

    // Creates the visible child window "XViewer" at 0,0, 0 x 0 under the
    // parent; the caller moves it into place.
    BOOL Init(HWND parent);
    // Starts the live picture of one channel (1-based). False, with no
    // connection attempt, when the user or password is missing or longer
    // than 16 characters, or when the connect cannot start.
    bool Start(const char* host, unsigned short port, const char* user, const char* password, int channel,
               int slowLink);
    // Ends it and paints the window black. Always true.
    bool Stop();
    // Repaints the window from the last picture.
    void Redraw();

    // The motion-detection cell grid.
    void ShowMDArea(bool show);
    void SetMDAreaValue(const bool cells[kMdCells]);
    void SetMdBlockSize(bool custom, int columns, int rows, int cellWidth, int cellHeight);
    // Draws the grid and the drag rectangle into the back buffer.
    void ShowMDArea();
    // Draws the grid, without the drag rectangle, into a device context.
    void ShowMDArea(CDC* dc);

    void GotoPreset(unsigned short preset);

    // WM_DVR_FRAME, and the frame callback on the worker thread: displays
    // one frame block, frees it and asks for the next.
    LRESULT OnReceivedFrame(WPARAM kind, LPARAM frame);
    LRESULT OnAck(WPARAM command, LPARAM);
    LRESULT OnError(WPARAM code, LPARAM);
    LRESULT OnFZMove(WPARAM barCommand, LPARAM position);
    LRESULT OnPtzAck(WPARAM command, LPARAM);
    LRESULT OnPtzError(WPARAM code, LPARAM);

    // The cells, row by row (index = row x column count + column); the
    // motion-area dialog reads them after OK.
    bool m_mdArea[kMdCells] = {};

    // What the window shows, for its owner and for tests.
    bool HasPicture();
    bool IsPtzReady() const { return m_bPtzReady; }
    bool IsPtzAllowed() const { return m_bPtzAllowed; }
    bool AreBarsHidden() const { return m_bBarsHidden; }
    CPtzBarDlg* GetZoomBar() const { return m_pZoomBar; }
    CPtzBarDlg* GetFocusBar() const { return m_pFocusBar; }
    CPTZCtrl* GetPtzClient() const { return m_pPtz; }
    int GetChannel() const { return m_nChannel; }
    int GetXSpeed() const { return m_nXSpeed; }
    int GetYSpeed() const { return m_nYSpeed; }

    static constexpr UINT_PTR kBarTimer = 293;
    static constexpr UINT_PTR kMoveTimer = 294;
    static constexpr UINT kPtzTimerMs = 300;
    static constexpr int kBackWidth = 360;
    static constexpr int kBackHeight = 243;
    static constexpr size_t kPictureBufferSize = 720 * 600 * 3 + 40;
    static constexpr size_t kWaveletOffset = 48;

protected:
    afx_msg int OnCreate(LPCREATESTRUCT create);
    afx_msg void OnPaint();
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnTimer(UINT_PTR id);
    void PostNcDestroy() override;
    DECLARE_MESSAGE_MAP()

private:
    static void CALLBACK FrameCallback(DWORD_PTR user, DWORD code, void* data);
    bool DisplayImage(void* frame);
    bool DecodeMpeg4(const tagVIDEOFRAME& frame, bool& corrupt);
    bool DecodeWavelet(const tagVIDEOFRAME& frame);
    void ReqVideoFrame();
    void InitXVID();
    void PrintCurruptMsg();
    void PtzClose();
    void AdjustPtzBar();
    void OpenPtz();
    void SendMove(uint16_t command, int xSpeed, int ySpeed);
    void TrackSpeeds(CPoint point);
    bool InEdgeStrip(CPoint point);
    // The live client taken out of the viewer, for deleting outside every
    // lock.
    CDVrOnNetCtrl* DetachLiveClient();
    void DeleteLiveClient();
    // Copies the back buffer's client-size part to the window; the lock is
    // held.
    void PresentBackBuffer();
    void FillBackBufferBlack(int width, int height);
    // Client size as the last window-thread look saw it, also for the worker.
    CSize ClientSize();
    tagCellGeometry CellGrid();
    void DrawGrid(HDC dc, bool crossHatch, bool withDrag);

    // Set at construction.
    int m_bJapanese = 0;
    const char* m_szFace = nullptr;
    bool m_bWithPtz;
    bool m_bStream;

    CXvidDecoder m_decoderNtsc;
    CXvidDecoder m_decoderPal;
    std::atomic<bool> m_bKeySeen{false};

    // The cell grid, under m_lock.
    int m_nColumns = 8;
    int m_nRows = 8;
    int m_nCellHeight = 0;
    int m_nCellWidth = 0;
    bool m_bCustomGeometry = false;
    bool m_bGridShown = false;
    int m_nDragStartX = 0, m_nDragStartY = 0, m_nDragEndX = 0, m_nDragEndY = 0;
    bool m_bDragging = false;

    // The picture, under m_lock.
    CCriticalSection m_lock;
    HDC m_hBackDC = nullptr;
    HBITMAP m_hBackBitmap = nullptr;
    HGDIOBJ m_hOldBitmap = nullptr;
    uint8_t* m_pPicture = nullptr;
    tagOrdalisBitmapHeader m_waveletIn = {};
    BITMAPINFOHEADER m_outHeader = {};
    bool m_bPicture = false;      // a picture is in the buffer (the image size alone is not kept by the wavelet path)
    size_t m_nPictureOffset = 0;  // where it starts in the buffer
    int m_nWaveletWidth = 360;
    int m_nWaveletHeight = 243;
    ORDALIS_HANDLE m_hWavelet = nullptr;

    // The live client: replaced and deleted on the window's thread, used by
    // the worker for the next-frame request under m_clientLock.
    CCriticalSection m_clientLock;
    CDVrOnNetCtrl* m_pLiveClient = nullptr;
    int m_nChannel = 0;

    // This viewer's pan-tilt-zoom target, copied by every Start; the
    // password is wiped when the viewer goes.
    struct tagPtzTarget {
        std::string host;
        unsigned short port = 0;
        char user[17] = {};
        char password[17] = {};
        int channel = 0;
    } m_ptzTarget;

    // Pan-tilt-zoom.
    std::atomic<bool> m_bPtzReady{false};
    bool m_bBarsHidden = false;
    std::atomic<bool> m_bPtzAllowed{false};
    bool m_bMoving = false;
    int m_nXSpeed = 0;
    int m_nYSpeed = 0;
    CPTZCtrl* m_pPtz = nullptr;
    CPtzBarDlg* m_pFocusBar = nullptr;
    CPtzBarDlg* m_pZoomBar = nullptr;
};
