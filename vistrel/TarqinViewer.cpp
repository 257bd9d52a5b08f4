/*
 * Shows live recorder video in a child window, with a grid of cells to mark and optional
 * pan-tilt-zoom control by mouse. Start logs in; the login acknowledgement triggers the video
 * request and the service acknowledgement opens the pan-tilt-zoom connection. Each frame is
 * decoded into one shared picture buffer, drawn on a back buffer and copied to the window, and
 * then the next one is requested. m_lock guards the picture, back buffer and grid, while
 * m_clientLock guards the client pointer. The client is deleted with neither lock held, and before
 * anything its frames draw on.
 */
#include "framework/Framework.h"

#include "vistrel/TarqinViewer.h"

#include "moravel/media/FrameTag.h"
#include "resources/vistrel/VistrelRes.h"
#include "solvik/PTZCtrl.h"
#include "vistrel/PtzBarDlg.h"
#include "vistrel/VistrelResources.h"

#include <algorithm>
#include <cstring>

namespace {

// Holds a framework critical section for a scope.
class CLockScope {
public:
    // The destructor unlocks on each way out of the scope, early returns included. Copying is
    // disabled because a copy would unlock a second time.
    explicit CLockScope(CCriticalSection& lock) : m_lock(lock) { m_lock.Lock(); }
    ~CLockScope() { m_lock.Unlock(); }
    CLockScope(const CLockScope&) = delete;
    CLockScope& operator=(const CLockScope&) = delete;

private:
    CCriticalSection& m_lock;
};

constexpr COLORREF kGridGrey = RGB(178, 178, 178);
constexpr COLORREF kCellRed = RGB(255, 0, 0);
constexpr COLORREF kCrossGrey = RGB(180, 180, 180);
constexpr int kMpeg4Width = 352;
constexpr int kMaxCredential = 16;
constexpr uint16_t kAckLogin = 0x2116;
constexpr uint16_t kAckService = 0x2113;
constexpr uint16_t kPtzPress = 0xE011;
constexpr uint16_t kPtzRepeat = 0xE012;
constexpr uint16_t kPtzRelease = 0xE013;
// Distances in pixels from the left or right edge between which the pointer brings up the bars.
constexpr int kStripNear = 10;
constexpr int kStripFar = 30;
// "ＭＳ Ｐゴシック" in the Japanese code page.
constexpr char kJapaneseFace[] = "\x82\x6c\x82\x72 \x82\x6f\x83\x53\x83\x56\x83\x62\x83\x4e";

bool IsJapaneseSystem()
{
    // "Japanese" and its terminator fill exactly the 9 bytes offered. The tenth byte stays zero,
    // so the comparison always finds an end.
    char language[10] = {};
    ::GetLocaleInfoA(LOCALE_SYSTEM_DEFAULT, LOCALE_SENGLANGUAGE, language, 9);
    return std::strcmp(language, "Japanese") == 0;
}

}  // namespace

BEGIN_MESSAGE_MAP(CTarqinViewer, CWnd)
    ON_WM_CREATE()
    ON_WM_PAINT()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_MOUSEMOVE()
    ON_WM_TIMER()
    ON_MESSAGE(WM_DVR_FRAME, OnReceivedFrame)
    ON_MESSAGE(WM_NET_ERROR, OnError)
    ON_MESSAGE(WM_NET_ACK, OnAck)
    ON_MESSAGE(WM_PTZ_BAR_MOVE, OnFZMove)
    ON_MESSAGE(WM_PTZ_ACK, OnPtzAck)
    ON_MESSAGE(WM_PTZ_ERROR, OnPtzError)
END_MESSAGE_MAP()

CTarqinViewer::CTarqinViewer(bool withPtz, bool streamFlag) : m_bWithPtz(withPtz), m_bStream(streamFlag)
{
    m_bJapanese = IsJapaneseSystem() ? 1 : 0;
    m_szFace = m_bJapanese ? kJapaneseFace : "MS Shell Dlg";
    m_outHeader.biSize = sizeof(BITMAPINFOHEADER);
    m_outHeader.biWidth = kBackWidth;
    // A positive height means the rows are stored bottom first. Size and height are replaced by
    // those of each decoded picture.
    m_outHeader.biHeight = kBackHeight;
    m_outHeader.biPlanes = 1;
    m_outHeader.biBitCount = 24;
    m_outHeader.biCompression = BI_RGB;
    // One zeroed buffer serves both kinds of picture for the viewer's whole life. DisplayImage
    // checks for a failed allocation.
    m_pPicture = static_cast<uint8_t*>(::HeapAlloc(::GetProcessHeap(), HEAP_ZERO_MEMORY, kPictureBufferSize));
    m_hWavelet = decompress601_open();
    InitXVID();
}

CTarqinViewer::~CTarqinViewer()
{
    // First the worker: nothing may draw while the rest goes.
    DeleteLiveClient();
    // Destroying the window here, while the object is still a CTarqinViewer, lets PostNcDestroy of
    // this class run and remove the bars and the pan-tilt-zoom connection. In the base destructor
    // that override would no longer be reached.
    if (m_hWnd)
        DestroyWindow();
    {
        CLockScope lock(m_lock);
        // The original bitmap goes back first, because a bitmap cannot be deleted while it is
        // selected into a device context.
        if (m_hBackDC) {
            ::SelectObject(m_hBackDC, m_hOldBitmap);
            ::DeleteDC(m_hBackDC);
            m_hBackDC = nullptr;
        }
        if (m_hBackBitmap)
            ::DeleteObject(m_hBackBitmap);
        m_hBackBitmap = nullptr;
        decompress601_close(m_hWavelet);
        m_hWavelet = nullptr;
        if (m_pPicture)
            ::HeapFree(::GetProcessHeap(), 0, m_pPicture);
        m_pPicture = nullptr;
    }
    m_decoderNtsc.Destroy();
    m_decoderPal.Destroy();
    ::SecureZeroMemory(m_ptzTarget.password, sizeof m_ptzTarget.password);
    ::SecureZeroMemory(m_ptzTarget.user, sizeof m_ptzTarget.user);
}

// Each decoder is created for one fixed picture size, so there is one for 240 lines and one for
// 288. DecodeMpeg4 chooses between them for each frame.
void CTarqinViewer::InitXVID()
{
    m_decoderNtsc.Create(kMpeg4Width, 240);
    m_decoderPal.Create(kMpeg4Width, 288);
}

// The window starts with zero width and height, so nothing is visible until the caller sizes it.
BOOL CTarqinViewer::Init(HWND parent)
{
    CVistrelScope scope;
    LPCSTR windowClass = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursor(nullptr, IDC_ARROW),
                                             reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1), nullptr);
    return CreateEx(0, windowClass, "XViewer", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, parent, nullptr, nullptr);
}

int CTarqinViewer::OnCreate(LPCREATESTRUCT create)
{
    if (CWnd::OnCreate(create) == -1)
        return -1;
    // The bars exist only for a viewer made with pan-tilt-zoom, which is why other methods test
    // both pointers before using them.
    if (m_bWithPtz) {
        m_pZoomBar = new CPtzBarDlg(this, CPtzBarDlg::kZoomBar);
        m_pZoomBar->SetCaption(1);
        m_pZoomBar->CreateBar(GetParent());
        m_pFocusBar = new CPtzBarDlg(this, CPtzBarDlg::kFocusBar);
        m_pFocusBar->CreateBar(this);
        m_pFocusBar->SetCaption(0);
    }
    HDC windowDC = ::GetDC(m_hWnd);
    {
        CLockScope lock(m_lock);
        m_hBackDC = ::CreateCompatibleDC(windowDC);
        // Made from the window's device context, not the memory one: a new memory context holds a
        // monochrome bitmap, and a bitmap compatible with it would have no colour.
        m_hBackBitmap = ::CreateCompatibleBitmap(windowDC, kBackWidth, kBackHeight);
        // The previous bitmap is kept for the destructor. Windows asks for the brush origin to be
        // set again after HALFTONE stretching is chosen, hence the pair of calls below.
        m_hOldBitmap = ::SelectObject(m_hBackDC, m_hBackBitmap);
        ::SetStretchBltMode(m_hBackDC, HALFTONE);
        ::SetBrushOrgEx(m_hBackDC, 0, 0, nullptr);
        FillBackBufferBlack(kBackWidth, kBackHeight);
        ::BitBlt(windowDC, 0, 0, kBackWidth, kBackHeight, m_hBackDC, 0, 0, SRCCOPY);
    }
    ::ReleaseDC(m_hWnd, windowDC);
    return 0;
}

// Refuses missing, empty or over-long credentials before it changes anything, so a running stream
// survives a bad call. True means only that Login succeeded; video is requested later, from OnAck.
bool CTarqinViewer::Start(const char* host, unsigned short port, const char* user, const char* password, int channel,
                          int slowLink)
{
    if (!user || !password || !*user || !*password || std::strlen(user) > kMaxCredential ||
        std::strlen(password) > kMaxCredential)
        return false;
    m_bKeySeen = false;
    m_ptzTarget.host = host ? host : "";
    m_ptzTarget.port = port;
    ::SecureZeroMemory(m_ptzTarget.user, sizeof m_ptzTarget.user);
    ::SecureZeroMemory(m_ptzTarget.password, sizeof m_ptzTarget.password);
    std::strncpy(m_ptzTarget.user, user, kMaxCredential);
    std::strncpy(m_ptzTarget.password, password, kMaxCredential);
    m_ptzTarget.channel = channel;
    m_nChannel = channel;

    // This copy of the credentials lives on the stack and is wiped as soon as Login returns, so
    // nothing may keep a pointer to it.
    UserInfoParm credentials = {};
    std::strncpy(credentials.user, user, sizeof credentials.user);
    std::memcpy(credentials.password, password, std::strlen(password));

    // The old client goes before the new one is made, so two workers never feed this viewer at
    // once.
    DeleteLiveClient();
    tagMsgHandlerInfo owner = {};
    owner.toThread = 0;
    owner.target = reinterpret_cast<DWORD_PTR>(m_hWnd);
    owner.callback = &CTarqinViewer::FrameCallback;
    // FrameCallback casts this value back to the viewer, so the viewer must outlive the client.
    owner.user = reinterpret_cast<DWORD_PTR>(this);
    auto* client = new CDVrOnNetCtrl(owner);
    {
        // The pointer is published before Login, so an acknowledgement or frame that comes early
        // still finds its client. The lock is not held during Login itself.
        CLockScope lock(m_clientLock);
        m_pLiveClient = client;
    }
    const bool started = client->Login(&credentials, host ? host : "", port, slowLink) != FALSE;
    ::SecureZeroMemory(&credentials, sizeof credentials);
    return started;
}

// Takes the pointer and clears it in one locked step, so a client is handed to one caller only and
// cannot be deleted twice. Later callers get null.
CDVrOnNetCtrl* CTarqinViewer::DetachLiveClient()
{
    CLockScope lock(m_clientLock);
    CDVrOnNetCtrl* client = m_pLiveClient;
    m_pLiveClient = nullptr;
    return client;
}

void CTarqinViewer::DeleteLiveClient()
{
    // Outside every lock of the viewer: the destructor waits for the worker,
    // which may be waiting for one of them.
    CDVrOnNetCtrl* client = DetachLiveClient();
    // With the pointer already cleared, a frame still being handled on the worker asks for no
    // further one, and the wait in the destructor can end.
    if (client) {
        client->Logout();
        delete client;
    }
}

// The client goes first; otherwise a late frame could draw over the black window. Clearing
// m_bPicture makes later repaints stay black too. The window itself remains, and Start may be
// called again.
bool CTarqinViewer::Stop()
{
    DeleteLiveClient();
    if (m_bWithPtz)
        PtzClose();
    if (m_hWnd && ::IsWindow(m_hWnd)) {
        CLockScope lock(m_lock);
        FillBackBufferBlack(kBackWidth, kBackHeight);
        HDC dc = ::GetDC(m_hWnd);
        if (dc) {
            ::BitBlt(dc, 0, 0, kBackWidth, kBackHeight, m_hBackDC, 0, 0, SRCCOPY);
            ::ReleaseDC(m_hWnd, dc);
        }
        m_outHeader.biSizeImage = 0;
        m_bPicture = false;
    }
    return true;
}

bool CTarqinViewer::HasPicture()
{
    CLockScope lock(m_lock);
    return m_bPicture;
}

LRESULT CTarqinViewer::OnAck(WPARAM command, LPARAM)
{
    if (command == kAckLogin)
        ReqVideoFrame();
    else if (command == kAckService)
        OpenPtz();
    return 0;
}

LRESULT CTarqinViewer::OnError(WPARAM, LPARAM)
{
    // The owner sees only that the frames stop.
    return 0;
}

void CTarqinViewer::ReqVideoFrame()
{
    // Held through AddService, so the client cannot be detached and deleted in the middle of the
    // request.
    CLockScope lock(m_clientLock);
    if (!m_pLiveClient)
        return;
    auto* parm = new tagReqVideoParm{{2, 2, 1, 0}, 0x08000000, 0x08000000};
    auto* item = new tagReqServiceItem;
    // The low byte is the channel and the high byte depends on the stream flag: channel 3 gives
    // 0x0D03 with the flag and 0x0203 without.
    item->content = static_cast<uint16_t>((m_nChannel & 0xFF) | (m_bStream ? 0x0D00 : 0x0200));
    item->parmLength = sizeof(tagReqVideoParm);
    item->parm = parm;
    auto* request = new tagReqServiceParm{FRAME_VIDEO, 1, item};
    m_pLiveClient->AddService(request);  // the client copies the records
    delete request;
    delete item;
    delete parm;
}

// The client calls this on its own thread, so the drawing it leads to runs beside the window's
// thread and relies on m_lock.
void CALLBACK CTarqinViewer::FrameCallback(DWORD_PTR user, DWORD code, void* data)
{
    reinterpret_cast<CTarqinViewer*>(user)->OnReceivedFrame(code, reinterpret_cast<LPARAM>(data));
    ::Sleep(1);
}

// Owns the block and releases it whether or not it could be shown. The next frame is requested
// only after this one is finished, so display speed paces the stream. A null block still asks for
// the next frame. DisplayImage has let go of m_lock by the time m_clientLock is taken, so the two
// are not nested.
LRESULT CTarqinViewer::OnReceivedFrame(WPARAM, LPARAM frame)
{
    void* block = reinterpret_cast<void*>(frame);
    DisplayImage(block);
    if (block)
        ReleaseFrameBlock(block);
    CLockScope lock(m_clientLock);
    if (m_pLiveClient)
        m_pLiveClient->ReqNextFrame();
    return 0;
}

// Returns false for a frame to be skipped without drawing. A frame whose tag does not match
// returns true with `corrupt` set, so that the caller paints the message instead of a picture.
bool CTarqinViewer::DecodeMpeg4(const tagVIDEOFRAME& frame, bool& corrupt)
{
    const bool tagged = frame.tagged != 0;
    const size_t header = tagged ? kTaggedHeaderSize : kUntaggedHeaderSize;
    // A frame shorter than its own header holds no picture.
    if (frame.length < header)
        return false;
    // A predicted picture needs the ones before it, so frames are dropped until the first key
    // frame. Start clears the flag for each new connection.
    if (!m_bKeySeen) {
        if (!frame.keyFrame)
            return false;
        m_bKeySeen = true;
    }
    const int height = frame.ntsc ? 240 : 288;
    // The channel is 1-based in the frame and 0-based in the tag check, so channel 1 is checked as
    // 0. The length passed leaves out the tag itself.
    if (tagged &&
        CheckFrameTag(static_cast<int>(frame.channel) - 1, frame.data, static_cast<int>(frame.length) - kFrameTagSize) !=
            0) {
        corrupt = true;
        return true;
    }
    CXvidDecoder& decoder = frame.ntsc ? m_decoderNtsc : m_decoderPal;
    if (!decoder.Decode(frame.data + header, static_cast<int>(frame.length - header), m_pPicture))
        return false;
    m_outHeader.biWidth = kMpeg4Width;
    m_outHeader.biHeight = height;
    // A row takes 352 x 3 = 1056 bytes, already a multiple of 4, so it needs no padding. 240 lines
    // give 253440 bytes.
    m_outHeader.biSizeImage = static_cast<DWORD>(kMpeg4Width * height * 3);
    // MPEG-4 pictures start at the front of the buffer and wavelet ones at kWaveletOffset. Redraw
    // uses this offset to find the latest picture.
    m_nPictureOffset = 0;
    return true;
}

// Picks the picture size from the frame's size code, decodes, and updates the shared header only
// on success. Unlike the MPEG-4 path it passes the frame data whole, without skipping a header.
bool CTarqinViewer::DecodeWavelet(const tagVIDEOFRAME& frame)
{
    switch (frame.sizeCode) {
    case 0:
    case 1:
    case 2:
        m_nWaveletWidth = 360;
        m_nWaveletHeight = 243;
        break;
    case 3:
        m_nWaveletWidth = 720;
        m_nWaveletHeight = 243;
        break;
    case 4:
        m_nWaveletWidth = 720;
        m_nWaveletHeight = 486;
        break;
    default:
        break;  // the previous size stays
    }
    m_waveletIn = {};
    m_waveletIn.biSizeImage = frame.length;
    tagOrdalisBitmapHeader out = {};
    out.biSize = sizeof out;
    out.biWidth = m_nWaveletWidth;
    out.biHeight = m_nWaveletHeight;
    out.biPlanes = 1;
    out.biBitCount = 24;
    // Bitmap rows are rounded up to a multiple of 4 bytes. A 360 pixel row is 1080 bytes and needs
    // no padding, so 243 lines take 262440 bytes.
    out.biSizeImage = static_cast<uint32_t>(((m_nWaveletWidth * 3 + 3) & ~3) * m_nWaveletHeight);
    const tagDecompress601Request request = {1, 0, 0, &m_waveletIn, frame.data, &out, m_pPicture + kWaveletOffset};
    if (decompress601_ex(m_hWavelet, &request) != 0)
        return false;
    m_outHeader.biWidth = out.biWidth;
    m_outHeader.biHeight = out.biHeight;
    m_outHeader.biSizeImage = out.biSizeImage;
    m_nPictureOffset = kWaveletOffset;
    return true;
}

// An empty frame counts as success with nothing drawn. A frame that is skipped or fails to decode,
// or a guarded call that does not complete, gives false and the window is not updated.
bool CTarqinViewer::DisplayImage(void* block)
{
    auto* frame = static_cast<tagVIDEOFRAME*>(block);
    if (!frame || frame->length == 0)
        return true;
    // Held from decoding to the final copy, because the window's thread uses the same buffer and
    // header in Redraw. ShowMDArea takes it again on this thread, so the lock must allow re-entry.
    CLockScope lock(m_lock);
    if (!m_hBackDC || !m_pPicture)
        return false;
    bool result = false;
    const bool completed = AfxGuardedCall([&] {
        bool corrupt = false;
        const bool decoded = frame->kind == FRAME_VIDEO ? DecodeMpeg4(*frame, corrupt) : DecodeWavelet(*frame);
        // Leaves only the guarded call; `result` is still false.
        if (!decoded)
            return;
        if (corrupt) {
            PrintCurruptMsg();
        } else {
            m_bPicture = true;
            uint8_t* picture = m_pPicture + m_nPictureOffset;
            // Turned in place, so a later Redraw from the same buffer shows it turned as well.
            if (frame->mode2)
                Rotate180(picture, m_outHeader.biWidth, m_outHeader.biHeight,
                          static_cast<size_t>((m_outHeader.biWidth * 3 + 3) & ~3));
            // With bit5 set the new picture is not drawn here and the permission stays as it was,
            // but the back buffer is still presented with its earlier content and the grid.
            if (!frame->bit5) {
                // Permission to steer comes with each drawn frame and needs both bits. OnLButtonUp
                // withdraws it after a move, until another frame grants it.
                m_bPtzAllowed = frame->bit22 && frame->bit23;
                const CSize client = ClientSize();
                BITMAPINFO info = {};
                info.bmiHeader = m_outHeader;
                ::StretchDIBits(m_hBackDC, 0, 0, client.cx, client.cy, 0, 0, m_outHeader.biWidth,
                                m_outHeader.biHeight, picture, &info, DIB_RGB_COLORS, SRCCOPY);
                POINT cursor;
                // The cross appears only while the pointer is over the picture and the connection
                // is ready. It covers the middle half each way: in a 400 x 300 client area the
                // horizontal line runs from x = 100 to 300 at y = 150.
                if (m_bPtzReady && ::GetCursorPos(&cursor) && ::ScreenToClient(m_hWnd, &cursor) && cursor.x >= 0 &&
                    cursor.y >= 0 && cursor.x < client.cx && cursor.y < client.cy) {
                    const int w = client.cx, h = client.cy;
                    HPEN pen = ::CreatePen(PS_DOT, 1, kCrossGrey);
                    HGDIOBJ old = ::SelectObject(m_hBackDC, pen);
                    ::MoveToEx(m_hBackDC, w / 4, h / 2, nullptr);
                    ::LineTo(m_hBackDC, w - w / 4, h / 2);
                    ::MoveToEx(m_hBackDC, w / 2, h / 4, nullptr);
                    ::LineTo(m_hBackDC, w / 2, h - h / 4);
                    ::SelectObject(m_hBackDC, old);
                    ::DeleteObject(pen);
                }
            }
        }
        // The grid goes on top of the picture before the copy, so the window does not show the
        // steps in between.
        ShowMDArea();
        PresentBackBuffer();
        result = true;
    });
    return completed && result;
}

// Draws the text in black one pixel off in four directions and then in red in the middle, which
// gives it an outline. The caller holds m_lock and presents the result. m_bPicture is not touched,
// so a later Redraw goes back to the picture buffer if there was a picture.
void CTarqinViewer::PrintCurruptMsg()
{
    const CSize client = ClientSize();
    FillBackBufferBlack(client.cx, client.cy);
    const std::wstring text = VistrelString(IDS_CORRUPTED_FRAME);
    HFONT font = ::CreateFontA(-24, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_STRING_PRECIS,
                               CLIP_STROKE_PRECIS, DRAFT_QUALITY, VARIABLE_PITCH | FF_SWISS, m_szFace);
    HGDIOBJ oldFont = ::SelectObject(m_hBackDC, font);
    const int oldMode = ::SetBkMode(m_hBackDC, TRANSPARENT);
    // Fixed offsets place the text near the centre without measuring it: a 400 x 300 client area
    // puts it at 125, 135.
    const int x = client.cx / 2 - 75;
    const int y = client.cy / 2 - 15;
    const int n = static_cast<int>(text.size());
    ::SetTextColor(m_hBackDC, RGB(0, 0, 0));
    ::TextOutW(m_hBackDC, x - 1, y, text.c_str(), n);
    ::TextOutW(m_hBackDC, x + 1, y, text.c_str(), n);
    ::TextOutW(m_hBackDC, x, y - 1, text.c_str(), n);
    ::TextOutW(m_hBackDC, x, y + 1, text.c_str(), n);
    ::SetTextColor(m_hBackDC, kCellRed);
    ::TextOutW(m_hBackDC, x, y, text.c_str(), n);
    ::SetBkMode(m_hBackDC, oldMode);
    ::SelectObject(m_hBackDC, oldFont);
    ::DeleteObject(font);
}

// Gives 0 x 0 when there is no window.
CSize CTarqinViewer::ClientSize()
{
    RECT rc = {};
    if (m_hWnd)
        ::GetClientRect(m_hWnd, &rc);
    return CSize(rc.right - rc.left, rc.bottom - rc.top);
}

void CTarqinViewer::FillBackBufferBlack(int width, int height)
{
    if (!m_hBackDC)
        return;
    RECT rc = {0, 0, width, height};
    ::FillRect(m_hBackDC, &rc, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
}

void CTarqinViewer::PresentBackBuffer()
{
    if (!m_hWnd || !m_hBackDC)
        return;
    const CSize client = ClientSize();
    HDC dc = ::GetDC(m_hWnd);
    if (!dc)
        return;
    ::BitBlt(dc, 0, 0, client.cx, client.cy, m_hBackDC, 0, 0, SRCCOPY);
    ::ReleaseDC(m_hWnd, dc);
}

// Rebuilds the back buffer from the last decoded picture, or in black when there is none, so a
// repaint does not wait for the next frame.
void CTarqinViewer::Redraw()
{
    if (!m_hWnd)
        return;
    {
        CLockScope lock(m_lock);
        if (!m_hBackDC)
            return;
        if (m_bPicture) {
            const CSize client = ClientSize();
            BITMAPINFO info = {};
            info.bmiHeader = m_outHeader;
            ::StretchDIBits(m_hBackDC, 0, 0, client.cx, client.cy, 0, 0, m_outHeader.biWidth, m_outHeader.biHeight,
                            m_pPicture + m_nPictureOffset, &info, DIB_RGB_COLORS, SRCCOPY);
        } else {
            FillBackBufferBlack(kBackWidth, kBackHeight);
        }
        ShowMDArea();
        PresentBackBuffer();
    }
    // Done after the lock is released, because moving the bars sends messages to other windows.
    if (m_bPtzReady)
        AdjustPtzBar();
}

void CTarqinViewer::OnPaint()
{
    // Not drawn on, yet needed: its construction and destruction validate the update region,
    // without which Windows would keep sending paint messages.
    CPaintDC dc(this);
    Redraw();
}

// ---- the cell grid ---------------------------------------------------------

void CTarqinViewer::ShowMDArea(bool show)
{
    // Nothing is painted here; the change shows with the next frame or Redraw. Clearing the
    // corners forgets an earlier drag.
    CLockScope lock(m_lock);
    m_bGridShown = show;
    m_nDragStartX = m_nDragStartY = m_nDragEndX = m_nDragEndY = 0;
}

void CTarqinViewer::SetMDAreaValue(const bool cells[kMdCells])
{
    {
        CLockScope lock(m_lock);
        // The size comes from the member, because `cells` is only a pointer here. The caller must
        // supply kMdCells flags.
        std::memcpy(m_mdArea, cells, sizeof m_mdArea);
    }
    char line[64];
    std::snprintf(line, sizeof line, "SetMDArea %d, \n", cells[0] ? 1 : 0);
    ::OutputDebugStringA(line);
    Redraw();
}

void CTarqinViewer::SetMdBlockSize(bool custom, int columns, int rows, int cellWidth, int cellHeight)
{
    CLockScope lock(m_lock);
    m_bCustomGeometry = custom;
    m_nColumns = columns;
    m_nRows = rows;
    m_nCellWidth = cellWidth;
    m_nCellHeight = cellHeight;
}

// Without custom geometry a cell is an eighth of the client area each way, whatever the column and
// row counts: 352 x 240 gives cells of 44 x 30. Any remainder of the division is left uncovered at
// the right and bottom.
tagCellGeometry CTarqinViewer::CellGrid()
{
    tagCellGeometry grid;
    grid.columns = m_nColumns;
    grid.rows = m_nRows;
    if (m_bCustomGeometry) {
        grid.cellWidth = m_nCellWidth;
        grid.cellHeight = m_nCellHeight;
    } else {
        const CSize client = ClientSize();
        grid.cellWidth = client.cx / 8;
        grid.cellHeight = client.cy / 8;
    }
    return grid;
}

// Draws the cells row by row, hatching the marked ones. Unmarked cells use the null brush, and the
// background mode is transparent, so the picture shows through. The caller holds m_lock.
void CTarqinViewer::DrawGrid(HDC dc, bool crossHatch, bool withDrag)
{
    const tagCellGeometry grid = CellGrid();
    const int w = grid.cellWidth, h = grid.cellHeight;
    const int oldMode = ::SetBkMode(dc, TRANSPARENT);
    HPEN pen = ::CreatePen(PS_SOLID, 1, kGridGrey);
    HBRUSH hatch = ::CreateHatchBrush(crossHatch ? HS_DIAGCROSS : HS_BDIAGONAL, kCellRed);
    HGDIOBJ oldPen = ::SelectObject(dc, pen);
    HGDIOBJ oldBrush = ::SelectObject(dc, ::GetStockObject(NULL_BRUSH));
    for (int r = 0; r < grid.rows; ++r)
        for (int c = 0; c < grid.columns; ++c) {
            // Cells are numbered along the rows: row 2, column 3 of an 8-column grid is 19. The
            // break leaves only the inner loop, but later rows start at higher numbers and stop at
            // once.
            const long index = static_cast<long>(r) * grid.columns + c;
            if (index >= kMdCells)
                break;
            const int left = c * w, top = r * h;
            if (m_mdArea[index]) {
                ::SelectObject(dc, hatch);
                ::Rectangle(dc, left, top, left + w, top + h);
                ::SelectObject(dc, ::GetStockObject(NULL_BRUSH));
            } else {
                ::Rectangle(dc, left, top, left + w, top + h);
            }
        }
    if (withDrag && m_bDragging) {
        tagDragCells drag;
        // The last column and row are inclusive, hence the + 1 in the frame: columns 2 to 4 at 44
        // pixels span x = 88 to 220.
        if (DragCells(grid, m_nDragStartX, m_nDragStartY, m_nDragEndX, m_nDragEndY, drag)) {
            HPEN red = ::CreatePen(PS_SOLID, 1, kCellRed);
            ::SelectObject(dc, red);
            ::Rectangle(dc, w * drag.firstColumn, h * drag.firstRow, w * (drag.lastColumn + 1), h * (drag.lastRow + 1));
            ::SelectObject(dc, pen);
            ::DeleteObject(red);
        }
    }
    ::SelectObject(dc, oldBrush);
    ::SelectObject(dc, oldPen);
    ::DeleteObject(hatch);
    ::DeleteObject(pen);
    ::SetBkMode(dc, oldMode);
}

// Draws on the back buffer, with crossed hatching and the drag frame. DisplayImage and Redraw call
// it with m_lock already held.
void CTarqinViewer::ShowMDArea()
{
    CLockScope lock(m_lock);
    if (m_bGridShown && m_hBackDC)
        DrawGrid(m_hBackDC, true, true);
}

// Draws for a caller's device context with single hatching and no drag frame, even while the grid
// is switched off in the window.
void CTarqinViewer::ShowMDArea(CDC* dc)
{
    if (!dc || !dc->GetSafeHdc())
        return;
    CLockScope lock(m_lock);
    DrawGrid(dc->GetSafeHdc(), false, false);
}

// The mouse has two uses: once the pan-tilt-zoom connection is ready it steers and the grid gets
// no clicks; before that it marks cells. A press without permission takes the capture but sends
// nothing.
void CTarqinViewer::OnLButtonDown(UINT flags, CPoint point)
{
    if (m_bPtzReady) {
        SetCapture();
        TrackSpeeds(point);
        if (m_bPtzAllowed) {
            SendMove(kPtzPress, m_nXSpeed, m_nYSpeed);
            SetTimer(kMoveTimer, kPtzTimerMs, nullptr);
            m_bMoving = true;
        }
        return;
    }
    // Copied under the lock, so that the redraw or the default handling runs after it is released.
    bool shown;
    {
        CLockScope lock(m_lock);
        shown = m_bGridShown;
        if (shown) {
            m_nDragStartX = m_nDragEndX = point.x;
            m_nDragStartY = m_nDragEndY = point.y;
            m_bDragging = true;
        }
    }
    if (shown)
        Redraw();
    else
        CWnd::OnLButtonDown(flags, point);
}

void CTarqinViewer::OnMouseMove(UINT flags, CPoint point)
{
    if (m_bPtzReady) {
        // A move only updates the speeds; the timer sends them.
        if (m_bMoving)
            TrackSpeeds(point);
        if (InEdgeStrip(point)) {
            // The bars are placed before they are shown, and shown without activation so the focus
            // stays where it is.
            AdjustPtzBar();
            m_bBarsHidden = false;
            if (m_pZoomBar)
                m_pZoomBar->ShowWindow(SW_SHOWNOACTIVATE);
            if (m_pFocusBar)
                m_pFocusBar->ShowWindow(SW_SHOWNOACTIVATE);
        }
        return;
    }
    {
        CLockScope lock(m_lock);
        // The drag takes no capture, so a release outside the window goes unseen. The first move
        // without exactly the left button down ends the drag instead.
        if (flags == MK_LBUTTON) {
            if (m_bDragging) {
                m_nDragEndX = point.x;
                // Stops 5 pixels above the lower edge: in a client area 240 high the drag ends at
                // y = 235, still in the last row of 30-pixel cells.
                m_nDragEndY = std::min<int>(point.y, ClientSize().cy - 5);
            }
        } else {
            m_bDragging = false;
            m_nDragStartX = m_nDragStartY = m_nDragEndX = m_nDragEndY = 0;
        }
    }
    Redraw();
}

void CTarqinViewer::OnLButtonUp(UINT flags, CPoint point)
{
    if (m_bPtzReady) {
        ::ReleaseCapture();
        KillTimer(kMoveTimer);
        if (m_bPtzAllowed && m_bMoving) {
            // 64 is about the middle of the 0 to 127 scale, so the release carries no direction.
            SendMove(kPtzRelease, 64, 64);
            m_bPtzAllowed = false;
        }
        m_bMoving = false;
        return;
    }
    (void)flags;
    {
        CLockScope lock(m_lock);
        if (m_bGridShown) {
            const tagCellGeometry grid = CellGrid();
            if (m_bDragging) {
                tagDragCells drag;
                if (DragCells(grid, m_nDragStartX, m_nDragStartY, m_nDragEndX, m_nDragEndY, drag))
                    ToggleCells(m_mdArea, grid, drag);
            } else {
                // Only a cell under the point: a release left or right of the
                // grid, or below its last row, toggles nothing.
                const int index = CellIndexAt(grid, point.x, point.y);
                if (index >= 0)
                    m_mdArea[index] = !m_mdArea[index];
            }
        }
        m_bDragging = false;
        m_nDragStartX = m_nDragStartY = m_nDragEndX = m_nDragEndY = 0;
    }
    Redraw();
}

// ---- pan, tilt and zoom ----------------------------------------------------

void CTarqinViewer::GotoPreset(unsigned short preset)
{
    if (m_pPtz)
        m_pPtz->goto_preset(preset);
}

// Runs on the service acknowledgement and leaves a ready connection alone. Until OnPtzAck reports
// the new one ready, the mouse goes on working the grid.
void CTarqinViewer::OpenPtz()
{
    if (!m_bWithPtz || m_bPtzReady)
        return;
    // The service's first frame may have been drawn (on the client's
    // thread) before its acknowledgement reached this window: what that
    // frame allows stays, only an earlier connection goes.
    const bool allowed = m_bPtzAllowed;
    PtzClose();
    m_bPtzAllowed = allowed;
    m_pPtz = new CPTZCtrl;
    m_pPtz->SetMsgHandler(m_hWnd);
    SetTimer(kBarTimer, kPtzTimerMs, nullptr);
    m_pPtz->open_ptz(m_ptzTarget.channel, m_ptzTarget.user, m_ptzTarget.password, m_ptzTarget.host.c_str(),
                     m_ptzTarget.port);
    m_bPtzReady = false;
}

// Closes the connection, then destroys its window, then deletes the object that handles that
// window's messages. Repeated calls find a null pointer and only reset the flags. PostNcDestroy
// calls it when the window is already gone, hence the test before the timers are stopped.
void CTarqinViewer::PtzClose()
{
    if (m_pPtz) {
        m_pPtz->close_ptz();
        m_pPtz->DestroyWindow();
        delete m_pPtz;
        m_pPtz = nullptr;
    }
    m_bPtzReady = false;
    m_bPtzAllowed = false;
    if (m_hWnd && ::IsWindow(m_hWnd)) {
        KillTimer(kBarTimer);
        KillTimer(kMoveTimer);
    }
}

void CTarqinViewer::SendMove(uint16_t command, int xSpeed, int ySpeed)
{
    if (!m_pPtz)
        return;
    req_eptz_act_move_t move = {};
    move.command = command;
    move.status = 0;
    move.length = 4;
    move.action = 0;
    move.xSpeed = static_cast<uint8_t>(xSpeed);
    move.ySpeed = static_cast<uint8_t>(ySpeed);
    m_pPtz->move(&move);
}

void CTarqinViewer::TrackSpeeds(CPoint point)
{
    const CSize client = ClientSize();
    m_nXSpeed = PtzSpeed(point.x, client.cx);
    // Window coordinates grow downwards, so the vertical scale is reversed: a PtzSpeed of 30
    // becomes 97.
    m_nYSpeed = 127 - PtzSpeed(point.y, client.cy);
}

// Only x counts, with both ends included: at a width of 400 the strips are 10 to 30 and 370 to
// 390, where AdjustPtzBar puts the bars.
bool CTarqinViewer::InEdgeStrip(CPoint point)
{
    const int width = ClientSize().cx;
    return (point.x >= kStripNear && point.x <= kStripFar) ||
           (point.x >= width - kStripFar && point.x <= width - kStripNear);
}

// Splits what the bar packed: 0x2E011 becomes command 0xE011 with action 2, the bar's id. The
// position is reversed, so 100 is sent as 27.
LRESULT CTarqinViewer::OnFZMove(WPARAM barCommand, LPARAM position)
{
    if (!m_pPtz)
        return 0;
    req_eptz_act_move_t move = {};
    move.command = static_cast<uint16_t>(barCommand & 0xFFFF);
    move.status = 0;
    move.length = 4;
    move.action = static_cast<uint16_t>(barCommand >> 16);
    move.xSpeed = static_cast<uint8_t>(127 - static_cast<int>(position & 0xFFFF));
    move.ySpeed = static_cast<uint8_t>((position >> 16) & 0xFF);
    m_pPtz->move(&move);
    return 0;
}

LRESULT CTarqinViewer::OnPtzAck(WPARAM, LPARAM)
{
    m_bPtzReady = true;
    return 0;
}

LRESULT CTarqinViewer::OnPtzError(WPARAM, LPARAM)
{
    m_bPtzReady = false;
    m_bPtzAllowed = false;
    // With the ready flag cleared, OnLButtonUp takes the grid branch and would no longer release
    // the capture, so it is given up here.
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    return 0;
}

void CTarqinViewer::OnTimer(UINT_PTR id)
{
    if (id == kMoveTimer) {
        // Repeats the latest speeds while the button is held, even when the pointer rests. Losing
        // the permission or the connection silences it.
        if (m_bPtzAllowed && m_bMoving && m_bPtzReady)
            SendMove(kPtzRepeat, m_nXSpeed, m_nYSpeed);
        return;
    }
    // The pointer is polled because no move messages reach this window once it has left. A pressed
    // bar stays visible, so a drag that strays from the strip is not cut off.
    if (id == kBarTimer) {
        POINT cursor;
        ::GetCursorPos(&cursor);
        ::ScreenToClient(m_hWnd, &cursor);
        if (InEdgeStrip(CPoint(cursor))) {
            m_bBarsHidden = false;
        } else if (!(m_pZoomBar && m_pZoomBar->IsPressed()) && !(m_pFocusBar && m_pFocusBar->IsPressed())) {
            m_bBarsHidden = true;
            if (m_pZoomBar)
                m_pZoomBar->ShowWindow(SW_HIDE);
            if (m_pFocusBar)
                m_pFocusBar->ShowWindow(SW_HIDE);
        }
        return;
    }
    CWnd::OnTimer(id);
}

// Works in screen coordinates, as the bars are popups. For a window 400 x 300 at the origin they
// are 20 wide and 280 high, at x = 10 and x = 370, with a margin of 10 above and below.
void CTarqinViewer::AdjustPtzBar()
{
    if (!m_hWnd)
        return;
    RECT rc;
    ::GetWindowRect(m_hWnd, &rc);
    const int height = rc.bottom - rc.top - 20;
    if (m_pFocusBar && m_pFocusBar->m_hWnd) {
        m_pFocusBar->SetWindowPos(nullptr, rc.right - 30, rc.top + 10, 20, height, SWP_NOZORDER | SWP_NOACTIVATE);
        m_pFocusBar->Invalidate();
    }
    if (m_pZoomBar && m_pZoomBar->m_hWnd) {
        m_pZoomBar->SetWindowPos(nullptr, rc.left + 10, rc.top + 10, 20, height, SWP_NOZORDER | SWP_NOACTIVATE);
        m_pZoomBar->Invalidate();
    }
}

// Cleans up here so that it happens whether the viewer's destructor or the parent destroyed the
// window. Each bar loses its own window before its object is deleted.
void CTarqinViewer::PostNcDestroy()
{
    for (CPtzBarDlg** bar : {&m_pZoomBar, &m_pFocusBar}) {
        if (*bar) {
            if ((*bar)->m_hWnd)
                (*bar)->DestroyWindow();
            delete *bar;
            *bar = nullptr;
        }
    }
    if (m_bWithPtz)
        PtzClose();
    CWnd::PostNcDestroy();
}
