/*
 * Runs one camera window of the live view: it starts the stream of a recorder's channel, shows its
 * pictures with captions and event icons, and can record them. The stream hands frames to
 * ShowPicture, ShowCorrupted and CountFrame, and its states to PostStatus, which OnStatus later
 * handles on the window's thread by retrying or by showing the text and telling the view. Drawing
 * goes through a DirectDraw renderer if there is one, otherwise through a GDI back buffer. The
 * last picture, its header and the status text are kept for repainting, and m_hDrawMutex guards
 * them where the window and decode threads meet.
 */
#include "framework/Framework.h"
#include "framework/data/Language.h"

#include "quillon/ChannelViewDlg.h"

#include "moravel/windows/DDrawRenderer.h"
#include "moravel/windows/DateTimeText.h"
#include "moravel/windows/ProcessTexts.h"
#include "moravel/windows/SystemHelpers.h"
#include "quillon/LiveSettings.h"
#include "resources/quillon/QuillonRes.h"
#include "tessaly/shell/RasDial.h"

#include <cstring>

namespace {

constexpr UINT_PTR kRateTimer = 291;
constexpr UINT_PTR kNoPictureTimer = 292;
// A recording's ten minutes are checked by the clock: a window whose
// pictures are not drawn (another window zoomed, frames that fail their
// tag or do not decode, a stream fallen silent) still ends it.
constexpr UINT_PTR kRecordLimitTimer = 293;
constexpr UINT kRecordLimitCheckMs = 1000;
// Frames are counted over this period before the rate is worked out again, so a new connection
// keeps its starting rate of 30 for the first 20 seconds.
constexpr UINT kRatePeriodMs = 20000;
// How long a new connection may go without its first frame before it is treated as closed: four
// minutes by dial-up, eight otherwise.
constexpr UINT kNoPictureDialUpMs = 240000;
constexpr UINT kNoPictureEthernetMs = 480000;
constexpr int kMaxRetries = 5;
// The renderer's surface always has this width; its height follows the picture, 288 or 240 rows
// for example.
constexpr int kPictureWidth = 352;
constexpr UINT kDragCursor = 151;  // a picture being dragged

// Within the class this name is hidden by the method StatusText(), so the methods reach these
// texts through the constants below and Text().
struct StatusText {
    UINT id;
    const char* text;  // when the string table lacks it
};
const StatusText kAuthFailed = {61018, "User name or password is incorrect."};
const StatusText kConnectFailed = {61019, "Connection failed."};
const StatusText kClosed = {61020, "Connection closed."};
const StatusText kNetworkError = {61021, "Network error!"};
const StatusText kCorrupted = {61022, "Corrupted"};
// The trailing " %d" is never filled in: OnStatus cuts the last three characters, so a translated
// text has to end the same way.
const StatusText kVideoLoss = {61030, "Video Loss Cam. %d"};
const StatusText kDisabled = {61016, "Disabled channel."};
const StatusText kNoPermission = {61017, "You have no permission."};
const StatusText kAlreadyConnected = {61015, "You are already connected."};
const StatusText kLoading = {61055, "Loading ..."};
const StatusText kRecordStart = {61119, "REC Start"};
const StatusText kRecordStop = {61120, "REC Stop"};
const StatusText kRecordFolderFailed = {IDS_RECORD_FOLDER_FAILED, "Failed to create instant recording folder."};
const StatusText kRecordFileFailed = {IDS_RECORD_FILE_FAILED, "Failed to create instant recording file."};
const StatusText kRecordWriteFailed = {IDS_RECORD_WRITE_FAILED,
                                       "The instant recording stopped: its file could not be written (the disk may "
                                       "be full). What was recorded until then is kept."};
const COLORREF kRecordCaptionColour = RGB(255, 0, 0);
// Icons: motion (image 294, mask 296) and input alarm (293, 295).
constexpr UINT kIconImages[2] = {294, 293};
constexpr UINT kIconMasks[2] = {296, 295};
constexpr int kIconWidth = 42;
constexpr int kIconHeight = 32;
// The icon's width of 42 plus a gap of 5.
constexpr int kIconStep = 47;
// Kinds are compared with the second lowest byte of a content table entry, see DrawEventIcons.
constexpr uint32_t kMotionKind = 0x12;
constexpr uint32_t kAlarmKind = 0x10;

// Looks up the module that holds the resource first, so the bitmap may come from a resource DLL.
// The caller owns the handle; the destructor deletes it.
HBITMAP LoadIconBitmap(UINT id)
{
    return ::LoadBitmapA(AfxFindResourceHandle(MAKEINTRESOURCEA(id), RT_BITMAP), MAKEINTRESOURCEA(id));
}

// An empty string in the table counts as missing, so a half-translated table still gives a
// readable message.
CString Text(const StatusText& s)
{
    CString text;
    if (!text.LoadString(s.id) || text.IsEmpty())
        text = s.text;
    return text;
}

}  // namespace

BEGIN_MESSAGE_MAP(CChannelViewDlg, CDialog)
    ON_MESSAGE(WM_CHANNEL_STATUS, OnStatus)
    ON_MESSAGE(WM_CHANNEL_CURRENT, OnCurrent)
    ON_MESSAGE(WM_RECORD_FAILED, OnRecordFailed)
    ON_WM_PAINT()
    ON_WM_SIZE()
    ON_WM_TIMER()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_ERASEBKGND()
    ON_WM_SETCURSOR()
    ON_WM_CONTEXTMENU()
    ON_COMMAND(ID_CHANNEL_RECORD, OnRecord)
END_MESSAGE_MAP()

CChannelViewDlg::CChannelViewDlg(int number, CWnd* view) : m_nNumber(number), m_pView(view) {}

CChannelViewDlg::~CChannelViewDlg()
{
    // The stream goes first: it was given this window and draws with the fonts, icons and renderer
    // released below.
    m_pStream.reset();
    m_recording.Stop();
    if (m_hMenu)
        DestroyMenu(m_hMenu);
    for (int i = 0; i < 2; ++i) {
        if (m_iconImage[i])
            DeleteObject(m_iconImage[i]);
        if (m_iconMask[i])
            DeleteObject(m_iconMask[i]);
    }
    m_pRenderer.reset();
    if (m_hDrawMutex)
        CloseHandle(m_hDrawMutex);
    if (m_captionFont)
        DeleteObject(m_captionFont);
    if (m_corruptedFont)
        DeleteObject(m_corruptedFont);
}

BOOL CChannelViewDlg::CreateWindowIn(CWnd* view)
{
    return Create(IDD_CHANNEL_VIEW, view);
}

BOOL CChannelViewDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Made before anything draws, since Redraw waits on it. OnSize tests the handle because
    // WM_SIZE can arrive before this point.
    m_hDrawMutex = CreateMutexA(nullptr, FALSE, nullptr);
    HWND self = m_hWnd;
    // The handler only posts, whichever thread the write failed on, so the message box opens later
    // on the window's own thread in OnRecordFailed. It captures the handle by value and not the
    // object.
    m_recording.SetWriteFailedHandler([self] { ::PostMessageA(self, WM_RECORD_FAILED, 0, 0); });
    m_hMenu = AfxLoadMenu(MAKEINTRESOURCEA(IDR_CHANNEL_MENU));
    // Each window its own icons: its decode thread selects them into its
    // own memory DC, which a shared bitmap would not allow.
    for (int i = 0; i < 2; ++i) {
        m_iconImage[i] = LoadIconBitmap(kIconImages[i]);
        m_iconMask[i] = LoadIconBitmap(kIconMasks[i]);
    }
    m_captionFont = CreateFontA(-12, 6, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, OUT_STRING_PRECIS,
                                CLIP_STROKE_PRECIS, DRAFT_QUALITY, VARIABLE_PITCH | FF_SWISS, "Arial");
    m_corruptedFont = CreateFontA(-32, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, OUT_STRING_PRECIS,
                                  CLIP_STROKE_PRECIS, DRAFT_QUALITY, VARIABLE_PITCH | FF_SWISS, "Arial");
    // A screen size source set earlier is kept. One must be in place before CreateRenderer, which
    // calls it.
    if (!m_screenSize)
        m_screenSize = [this](int& width, int& height) { m_screen.Get(width, height); };
    if (g_LiveSettings.displayMode) {
        // Starts with 288 rows; ShowPicture makes the renderer again when the first picture has
        // another height.
        if (!CreateRenderer(288)) {
            m_pRenderer.reset();  // clearing and painting go through GDI
            CString text;
            if (!text.LoadString(61014) || text.IsEmpty())
                text = "Direct Draw initialization failed.";
            ::MessageBoxA(m_hWnd, text, g_strProgramTitle, MB_ICONWARNING);
        }
    }
    Redraw();
    return TRUE;
}

void CChannelViewDlg::PostNcDestroy()
{
    // The stream ends before the back buffer it draws into is freed.
    m_pStream.reset();
    if (m_backDC) {
        // GDI does not delete a bitmap that is still selected into a DC, so the DC's original one
        // goes back first.
        SelectObject(m_backDC, m_backOld);
        DeleteObject(m_backBitmap);
        DeleteDC(m_backDC);
        m_backDC = nullptr;
    }
    CDialog::PostNcDestroy();
}

// Returns a copy made under the mutex, because the decode thread may empty the text in
// ShowPicture.
CString CChannelViewDlg::StatusText()
{
    WaitForSingleObject(m_hDrawMutex, INFINITE);
    CString text = m_strStatus;
    ReleaseMutex(m_hDrawMutex);
    return text;
}

// The channel part carries its own leading space: recorder "Gate" and an unnamed channel 3 give
// "Gate CH3", or " CH3" when the recorder's name is switched off.
CString CChannelViewDlg::NameCaption() const
{
    CString caption;
    if (g_LiveSettings.captionName)
        caption = m_strRecorderName;
    if (g_LiveSettings.captionChannel) {
        CString channel;
        if (!m_strChannelName.IsEmpty())
            channel.Format(" %s", static_cast<LPCSTR>(m_strChannelName));
        else
            channel.Format(" CH%d", m_nChannel);
        caption += channel;
    }
    return caption;
}

// Starts the channel's stream from the recorder's record. A null record only shows the failure
// text and leaves any running connection alone. The stream object is made once and reused by later
// connections.
void CChannelViewDlg::Connect(const tagDVrInfo* record)
{
    if (!record) {
        m_bStatusShown = true;
        m_strStatus = Text(kConnectFailed);
        Redraw();
        return;
    }
    if (!m_pStream)
        m_pStream.reset(new CVideoNetCtrl(this, g_LiveSettings.colorDepth));
    if (m_bConnected)
        Disconnect(true);
    // The name may fill its field without a terminating zero, so its length is bounded by the
    // field's size.
    m_strRecorderName = CString(record->name, static_cast<int>(strnlen(record->name, sizeof(record->name))));
    m_strChannelName.Empty();
    // Channels count from 1 and the table holds 16 names of 24 bytes each. A channel outside that
    // range, such as 255 for none, is left unnamed.
    if (record->channelNames && m_nChannel >= 1 && m_nChannel <= 16) {
        const char* name = static_cast<const char(*)[24]>(record->channelNames)[m_nChannel - 1];
        m_strChannelName = CString(name, static_cast<int>(strnlen(name, 24)));
    }
    // Built like NameCaption but regardless of the caption settings, because PaintStatus always
    // shows it with the status text.
    m_strSecondLine = m_strRecorderName;
    CString channel;
    if (!m_strChannelName.IsEmpty())
        channel.Format(" %s", static_cast<LPCSTR>(m_strChannelName));
    else
        channel.Format(" CH%d", m_nChannel);
    m_strSecondLine += channel;
    // Any nonzero connection type counts as dial-up. It picks the wait for the first frame here
    // and limits the retries in OnStatus.
    m_bDialUp = record->connection != 0;
    // Copied so that DrawEventIcons can read the table on every picture without going back to the
    // record.
    std::memcpy(m_contentTable, record->contentTable, sizeof m_contentTable);
    if (m_pStream->Start(record, m_nChannel)) {
        m_bConnected = true;
        m_strStatus = Text(kLoading);
        // The frame count is already zero from the last Disconnect, so clock and count start
        // together.
        m_dRateClock = GetClockSeconds();
        SetTimer(kRateTimer, kRatePeriodMs, nullptr);
        SetTimer(kNoPictureTimer, m_bDialUp ? kNoPictureDialUpMs : kNoPictureEthernetMs, nullptr);
    } else {
        m_bStatusShown = true;
        m_strStatus = Text(kConnectFailed);
    }
    Redraw();
}

// Does nothing unless connected, so it can be called twice. With clearStatus false a status that
// is being shown stays on the screen; otherwise the text is emptied and the window turns black.
void CChannelViewDlg::Disconnect(bool clearStatus)
{
    if (!m_bConnected)
        return;
    m_bPictureShown = false;
    // Cleared before the stream is stopped, so that pictures and posted states that still arrive
    // are dropped by ShowPicture and OnStatus.
    m_bConnected = false;
    if (m_pStream)
        m_pStream->Stop();
    // The recording ends with the connection. A retry goes through here too and does not start it
    // again.
    m_recording.Stop();
    m_nFrames = 0;
    m_bFrameArrived = false;
    if (m_hWnd) {
        KillTimer(kRateTimer);
        KillTimer(kNoPictureTimer);
        KillTimer(kRecordLimitTimer);
    }
    // Taken only after Stop has returned, so this thread does not hold the mutex while the stream
    // winds down.
    WaitForSingleObject(m_hDrawMutex, INFINITE);
    m_lastPicture.clear();
    m_lastHeader = {};
    // OnRecord passes this rate to a recording started before the first measurement.
    m_fRate = 30.0f;
    if (clearStatus)
        m_bStatusShown = false;
    if (!m_bStatusShown)
        m_strStatus.Empty();
    ReleaseMutex(m_hDrawMutex);
    Redraw();
}

// The result is the reverse of what one may expect: TRUE means that no connection came about,
// FALSE that it is running again or that there was none to renew. OnStatus stores it directly as
// "show the status".
BOOL CChannelViewDlg::Reconnect()
{
    if (!m_bConnected)
        return FALSE;
    Disconnect(true);
    if (m_nRow < 0 || m_nChannel == 255)
        return TRUE;
    // The record is looked up afresh by row. A missing one becomes null, which Connect turns into
    // the failure text.
    Connect(m_recordOf ? m_recordOf(m_nRow) : nullptr);
    return m_bConnected ? FALSE : TRUE;
}

void CChannelViewDlg::SetDisplaySuspended(bool on)
{
    // A request made while disconnected is dropped; it is not kept for the next Connect.
    if (m_bConnected && m_pStream)
        m_pStream->SetDisplaySuspended(on);
}

// Posts instead of sending, so the stream's thread goes on at once and OnStatus runs on the
// window's thread.
void CChannelViewDlg::PostStatus(WPARAM status, LPARAM value)
{
    PostMessage(WM_CHANNEL_STATUS, status, value);
}

void CChannelViewDlg::CountFrame()
{
    ++m_nFrames;
    // Stays set until Disconnect; it tells the no-picture timer that the connection has delivered
    // something.
    m_bFrameArrived = true;
}

void CChannelViewDlg::SetLastHeader(const tagVIDEOFRAME& header)
{
    // Source and target are different structures that begin with the same header, so just those
    // leading bytes are copied. Their layouts have to stay in step.
    std::memcpy(&m_lastHeader, &header, kVideoFrameHeaderSize);
}

void CChannelViewDlg::OnServiceAccepted()
{
    m_strStatus = Text(kLoading);
    // The retry count starts over once the recorder accepts, which is why the limit applies to
    // failures in a row.
    m_nRetries = 0;
    Redraw();
}

// Here m_bStatusShown decides the course: true shows the text and tells the view, false asks for a
// retry. States from the recorder set it to true, local network errors to false.
LRESULT CChannelViewDlg::OnStatus(WPARAM status, LPARAM)
{
    // States posted before a Disconnect can still be in the queue; they must not start a new
    // connection.
    if (!m_bConnected)
        return 0;
    m_bStatusShown = true;
    switch (status) {
    case ST_AUTH_FAILED:
        m_strStatus = Text(kAuthFailed);
        break;
    case ST_CONNECT_REFUSED:
        m_strStatus = Text(kConnectFailed);
        break;
    case ST_VIDEO_LOSS: {
        CString loss = Text(kVideoLoss);
        // "Video Loss Cam. %d" has 18 characters, and the first 15 leave "Video Loss Cam."; a text
        // of three characters or fewer is used whole.
        m_strStatus = loss.GetLength() > 3 ? loss.Left(loss.GetLength() - 3) : loss;
        break;
    }
    case ST_CH_DISABLED:
        m_strStatus = Text(kDisabled);
        break;
    case ST_NO_PERMISSION:
        m_strStatus = Text(kNoPermission);
        break;
    case ST_ALREADY_CONNECTED:
        m_strStatus = Text(kAlreadyConnected);
        break;
    case NET_ERR_CONNECT:
        m_bStatusShown = false;
        // Connect and send errors are passed on as NET_ERR_CLOSED, so the view sees one code for
        // all local failures. Their own text is set just for the first one in a row.
        status = NET_ERR_CLOSED;
        if (m_nRetries == 0)
            m_strStatus = Text(kConnectFailed);
        break;
    case NET_ERR_CLOSED:
        m_bStatusShown = false;
        m_strStatus = Text(kClosed);
        break;
    case NET_ERR_SEND:
        m_bStatusShown = false;
        status = NET_ERR_CLOSED;
        if (m_nRetries == 0)
            m_strStatus = Text(kNetworkError);
        break;
    default:
        break;
    }
    // Local errors are retried five times in a row, unless a dial-up
    // recorder's line is up.
    const bool lineUp = m_bDialUp && (m_nRow < 0 || CRasDial::IsConnected());
    // With errors following each other and each reconnect starting, the count goes from 0 to 5 and
    // the sixth error is shown and reported to the view.
    if (!m_bStatusShown && m_nRetries < kMaxRetries && !lineUp) {
        ++m_nRetries;
        // A started stream gives FALSE, so the window keeps "Loading ..." and the view hears
        // nothing. If the stream cannot start, the failure is shown at once without using up the
        // remaining retries.
        m_bStatusShown = Reconnect() ? true : false;
    } else {
        m_nRetries = 0;
        m_bStatusShown = true;
    }
    if (!m_bStatusShown)
        return 0;
    Redraw();
    // Video loss is shown but not reported to the view, as the connection goes on. The text stays
    // until ShowPicture empties it with the next picture.
    if (status == ST_VIDEO_LOSS) {
        m_bStatusShown = false;
        return 0;
    }
    m_pView->PostMessage(WM_CHANNEL_STATUS, status, m_nNumber);
    return 0;
}

// Keeps a memory DC of the client area's size and makes it anew when the size changes. The new
// bitmap has no picture yet, so callers fill the whole area after this.
void CChannelViewDlg::EnsureBackBuffer()
{
    CRect client;
    GetClientRect(&client);
    if (m_backDC && m_backWidth == client.Width() && m_backHeight == client.Height())
        return;
    if (m_backDC) {
        SelectObject(m_backDC, m_backOld);
        DeleteObject(m_backBitmap);
        DeleteDC(m_backDC);
    }
    HDC screen = ::GetDC(m_hWnd);
    m_backDC = CreateCompatibleDC(screen);
    // A client area can be empty, so the bitmap is at least 1 by 1. The true size is stored below,
    // which keeps the comparison above working for an empty area as well.
    const int width = std::max(1, client.Width()), height = std::max(1, client.Height());
    m_backBitmap = nullptr;
    if (::GetDeviceCaps(screen, BITSPIXEL) == 32) {
        // A DIB section of the display's layout: the event icons go into
        // its pixels.
        void* bits = nullptr;
        m_backBitmap = CreatePictureSection(screen, width, height, &bits);
    }
    // Used for other colour depths and when the section could not be made; drawing then relies on
    // GDI alone.
    if (!m_backBitmap)
        m_backBitmap = CreateCompatibleBitmap(screen, width, height);
    ::ReleaseDC(m_hWnd, screen);
    m_backOld = SelectObject(m_backDC, m_backBitmap);
    SetBkMode(m_backDC, TRANSPARENT);
    m_backWidth = client.Width();
    m_backHeight = client.Height();
}

// Draws the text in black one pixel to each of the four sides and then in its colour on top, which
// keeps it readable on any picture. Font and background mode are put back; the DC's text colour
// stays changed.
void CChannelViewDlg::DrawOutlinedText(HDC dc, LPCSTR text, COLORREF color, int x, int y, HFONT font)
{
    HGDIOBJ old = SelectObject(dc, font);
    const int mode = SetBkMode(dc, TRANSPARENT);
    const int len = static_cast<int>(std::strlen(text));
    SetTextColor(dc, RGB(0, 0, 0));
    TextOutA(dc, x - 1, y, text, len);
    TextOutA(dc, x + 1, y, text, len);
    TextOutA(dc, x, y - 1, text, len);
    TextOutA(dc, x, y + 1, text, len);
    SetTextColor(dc, color);
    TextOutA(dc, x, y, text, len);
    SetBkMode(dc, mode);
    SelectObject(dc, old);
}

void CChannelViewDlg::DrawOverlays(HDC dc, int width, int height)
{
    const tagMPEG4FRAME& h = m_lastHeader;
    // A key frame of 12345 bytes with the ntsc flag and a nonzero kind reads "R 12.3k [N/M]".
    if (g_bLiveDiagnostics) {
        char line[64];
        std::snprintf(line, sizeof(line), "%c %-4.1fk [%c/%c]", h.keyFrame ? 'R' : 'D', h.length * 0.001,
                      h.ntsc ? 'N' : 'P', h.kind ? 'M' : 'W');
        DrawOutlinedText(dc, line, RGB(255, 255, 180), width - 82, height - 20, m_captionFont);
    }
    if (g_LiveSettings.captionName || g_LiveSettings.captionChannel)
        DrawOutlinedText(dc, NameCaption(), RGB(255, 255, 255), 5, 5, m_captionFont);
    if (g_LiveSettings.captionEvent)
        DrawEventIcons(dc, height);
    if (g_LiveSettings.captionTime) {
        char time[kDateTextSize];
        FormatTimeText(time, h.picWord0, static_cast<int16_t>(h.picHigh16), h.picByte1);
        DrawOutlinedText(dc, time, RGB(255, 255, 255), 5, height - 20, m_captionFont);
    }
    // Drawn on the decode thread: ten minutes after the start this picture
    // stops the recording and reads "REC END".
    const std::string recording = m_recording.Caption(m_recordClock());
    if (!recording.empty())
        DrawOutlinedText(dc, recording.c_str(), kRecordCaptionColour, width - 70, 5, m_captionFont);
}

void CChannelViewDlg::DrawPictureGdi()
{
    // The picture is put together in the back buffer and copied to the window in one go, so no
    // half-drawn state is seen.
    EnsureBackBuffer();
    if (m_lastPicture.empty()) {
        PatBlt(m_backDC, 0, 0, m_backWidth, m_backHeight, BLACKNESS);
    } else {
        // Near the picture's own width the fast mode is good enough: a window 360 wide differs by
        // 8 and uses COLORONCOLOR, one 400 wide differs by 48 and uses HALFTONE.
        const int mode = std::abs(m_backWidth - kPictureWidth) < 10 ? COLORONCOLOR : HALFTONE;
        SetStretchBltMode(m_backDC, mode);
        BITMAPINFO info = {};
        info.bmiHeader = m_lastInfo;
        // Whole pixels go by our own copy; a halftone shrink stays GDI's.
        tagDcPixels pixels;
        if (m_stretch.Prepare(m_lastInfo, m_backWidth, m_backHeight, mode) && GetDcPixels(m_backDC, pixels) &&
            pixels.width == m_backWidth && pixels.height == m_backHeight)
            m_stretch.Stretch(m_lastPicture.data(), pixels);
        else
            StretchDIBits(m_backDC, 0, 0, m_backWidth, m_backHeight, 0, 0, m_lastInfo.biWidth, m_lastInfo.biHeight,
                          m_lastPicture.data(), &info, DIB_RGB_COLORS, SRCCOPY);
        // Drawn after the scaling, so the text keeps its size in any window. The renderer path
        // draws it onto the 352 wide surface instead.
        DrawOverlays(m_backDC, m_backWidth, m_backHeight);
    }
    HDC dc = ::GetDC(m_hWnd);
    BitBlt(dc, 0, 0, m_backWidth, m_backHeight, m_backDC, 0, 0, SRCCOPY);
    ::ReleaseDC(m_hWnd, dc);
}

// Takes over a decoded picture, then draws it. The mutex is not taken in here, although the fields
// written are those that the painting methods read under it.
void CChannelViewDlg::ShowPicture(const uint8_t* bits, const BITMAPINFOHEADER& info, const tagVIDEOFRAME& header)
{
    if (!m_bConnected || !m_hWnd)
        return;
    // An empty status is what makes OnPaint show the picture instead of the text.
    m_strStatus.Empty();
    std::memcpy(&m_lastHeader, &header, kVideoFrameHeaderSize);
    m_lastInfo = info;
    // Rows are taken as unpadded and the height as positive: 352 pixels of 24 bits make 1056 bytes
    // a row and 304128 bytes for 288 rows.
    const size_t stride = static_cast<size_t>(info.biWidth) * info.biBitCount / 8;
    const size_t bytes = stride * info.biHeight;
    // An own copy, since repaints need the picture after this call has returned.
    m_lastPicture.assign(bits, bits + bytes);
    // The first and last two rows carry the decoder's edge noise.
    if (info.biHeight > 4) {
        std::memset(m_lastPicture.data(), 0, stride * 2);
        std::memset(m_lastPicture.data() + bytes - stride * 2, 0, stride * 2);
    }
    m_bPictureShown = true;
    ++m_nPictures;
    if (!m_pRenderer) {
        DrawPictureGdi();
        return;
    }
    const int height = static_cast<int>(info.biHeight);
    // Another picture size, or a display that changed its size since the
    // renderer was made: the renderer is made again.
    int screenWidth = 0, screenHeight = 0;
    m_screenSize(screenWidth, screenHeight);
    if (height != m_nRendererHeight || screenWidth != m_nScreenWidth || screenHeight != m_nScreenHeight) {
        // If the renderer cannot be made for the new size, this picture goes to the window through
        // GDI.
        if (!CreateRenderer(height)) {
            DrawPictureGdi();
            return;
        }
    }
    BITMAPINFO dib = {};
    dib.bmiHeader = m_lastInfo;
    // The captions go onto the surface in the picture's own drawing call:
    // each surface context costs a copy of the surface under Wine.
    bool captioned = false;
    m_pRenderer->DrawImage(kPictureWidth, height, kPictureWidth, height, m_lastPicture.data(), m_lastPicture.size(),
                           &dib, DIB_RGB_COLORS, SRCCOPY, FALSE, [&](HDC surface) {
                               DrawOverlays(surface, kPictureWidth, height);
                               captioned = true;
                           });
    // The drawing call did not run the callback, so the captions get a surface context of their
    // own. Either way they must be on the surface before Present.
    if (!captioned)
        if (HDC surface = m_pRenderer->GetSurfaceDC()) {
            DrawOverlays(surface, kPictureWidth, height);
            m_pRenderer->ReleaseSurfaceDC(surface);
        }
    m_pRenderer->Present();
}

// Shows a black window with the frame's time and a red notice. It goes through GDI even when there
// is a renderer, and leaves the last good picture in place, so a later repaint brings that one
// back.
void CChannelViewDlg::ShowCorrupted(const tagVIDEOFRAME& header)
{
    if (!m_hWnd)
        return;
    std::memcpy(&m_lastHeader, &header, kVideoFrameHeaderSize);
    EnsureBackBuffer();
    PatBlt(m_backDC, 0, 0, m_backWidth, m_backHeight, BLACKNESS);
    if (g_LiveSettings.captionName || g_LiveSettings.captionChannel)
        DrawOutlinedText(m_backDC, NameCaption(), RGB(255, 255, 255), 5, 5, m_captionFont);
    char time[kDateTextSize];
    FormatTimeText(time, header.picWord0, static_cast<int16_t>(header.picHigh16), header.picByte1);
    DrawOutlinedText(m_backDC, time, RGB(255, 255, 255), 5, m_backHeight - 20, m_captionFont);
    DrawOutlinedText(m_backDC, Text(kCorrupted), RGB(255, 0, 0), m_backWidth / 2 - 75, m_backHeight / 2 - 15,
                     m_corruptedFont);
    HDC dc = ::GetDC(m_hWnd);
    BitBlt(dc, 0, 0, m_backWidth, m_backHeight, m_backDC, 0, 0, SRCCOPY);
    ::ReleaseDC(m_hWnd, dc);
}

// Blacks out the window at once; a status text follows through OnPaint. The kept picture is not
// touched.
void CChannelViewDlg::Redraw()
{
    if (!m_hWnd)
        return;
    WaitForSingleObject(m_hDrawMutex, INFINITE);
    if (m_pRenderer) {
        m_pRenderer->FillColor(RGB(0, 0, 0));
        m_pRenderer->Present();
    } else {
        EnsureBackBuffer();
        PatBlt(m_backDC, 0, 0, m_backWidth, m_backHeight, BLACKNESS);
        HDC dc = ::GetDC(m_hWnd);
        BitBlt(dc, 0, 0, m_backWidth, m_backHeight, m_backDC, 0, 0, SRCCOPY);
        ::ReleaseDC(m_hWnd, dc);
    }
    const bool status = !m_strStatus.IsEmpty();
    // Released before Invalidate; the text itself is painted later, when OnPaint takes the mutex
    // again.
    ReleaseMutex(m_hDrawMutex);
    if (status)
        Invalidate(FALSE);
}

void CChannelViewDlg::Repaint()
{
    if (!m_hWnd)
        return;
    WaitForSingleObject(m_hDrawMutex, INFINITE);
    if (m_pRenderer) {
        // The window may have moved or changed its size, so the target area is read again before
        // the surface is shown.
        m_pRenderer->UpdateDestRect();
        m_pRenderer->Present();
    } else {
        DrawPictureGdi();
    }
    const bool status = !m_strStatus.IsEmpty();
    ReleaseMutex(m_hDrawMutex);
    if (status)
        Invalidate(FALSE);
}

// Covers the whole client area, the status below the recorder and channel name. OnPaint calls it
// with the mutex held.
void CChannelViewDlg::PaintStatus(CDC& dc)
{
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, RGB(0, 0, 0));
    HGDIOBJ old = SelectObject(dc.m_hDC, m_captionFont);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(RGB(200, 200, 220));
    dc.TextOut(5, 20, m_strStatus);
    dc.TextOut(5, 5, m_strSecondLine);
    SelectObject(dc.m_hDC, old);
}

void CChannelViewDlg::OnPaint()
{
    // Needed even where the drawing uses another DC: it validates the window, and without it
    // Windows would keep sending WM_PAINT.
    CPaintDC dc(this);
    WaitForSingleObject(m_hDrawMutex, INFINITE);
    // A status text takes precedence over any picture, with or without a renderer.
    if (!m_strStatus.IsEmpty()) {
        PaintStatus(dc);
    } else if (m_pRenderer) {
        m_pRenderer->Present();
    } else {
        DrawPictureGdi();
    }
    ReleaseMutex(m_hDrawMutex);
}

BOOL CChannelViewDlg::OnEraseBkgnd(CDC*)
{
    // Every way of painting covers the whole client area, so erasing first would just flicker.
    return TRUE;
}

void CChannelViewDlg::OnSize(UINT type, int cx, int cy)
{
    CDialog::OnSize(type, cx, cy);
    // A minimised window has no area to paint.
    if (cx > 0 && cy > 0 && m_hDrawMutex)
        Repaint();
}

LRESULT CChannelViewDlg::OnCurrent(WPARAM, LPARAM)
{
    if (m_pRenderer && m_bPictureShown)
        Repaint();
    else
        Invalidate(FALSE);
    return 0;
}

void CChannelViewDlg::OnTimer(UINT_PTR id)
{
    if (id == kRateTimer) {
        const double now = GetClockSeconds();
        const double seconds = now - m_dRateClock;
        // Guards the division when the clock has not moved or has gone back.
        if (seconds > 0) {
            // The added half rounds the later casts to int: 297 frames in 20 seconds give 15.35,
            // which is recorded as 15.
            const float rate = static_cast<float>(m_nFrames / seconds + 0.5);
            if (rate != m_fRate) {
                m_fRate = rate;
                // An archive recording notes the new rate at the last
                // picture's delivery time.
                WaitForSingleObject(m_hDrawMutex, INFINITE);
                const uint32_t lastSeconds = m_lastHeader.seconds;
                const uint16_t lastMs = static_cast<uint16_t>(m_lastHeader.milliseconds);
                // The time is copied out first, so the mutex is free again while the recording is
                // written to.
                ReleaseMutex(m_hDrawMutex);
                m_recording.RecordFrameRate(m_nChannel, static_cast<int>(rate), lastSeconds, lastMs);
            }
        }
        m_dRateClock = now;
        m_nFrames = 0;
    } else if (id == kRecordLimitTimer) {
        // The recording may have ended by another way since the last check; the timer then just
        // removes itself.
        if (!m_recording.IsRecording() || m_recording.StopAtLimit(m_recordClock()))
            KillTimer(kRecordLimitTimer);
    } else if (id == kNoPictureTimer) {
        // Fires once per connection and watches the first frame alone. Without one it posts a
        // closed state, so OnStatus retries as for a lost connection.
        KillTimer(kNoPictureTimer);
        if (!m_bFrameArrived)
            PostMessage(WM_CHANNEL_STATUS, NET_ERR_CLOSED, 0);
    } else {
        CDialog::OnTimer(id);
    }
}

void CChannelViewDlg::RecreateDisplay()
{
    // Held while the renderer is replaced, since painting uses it under the same mutex.
    WaitForSingleObject(m_hDrawMutex, INFINITE);
    if (g_LiveSettings.displayMode) {
        // The last header picks 240 or 288 rows. With no picture yet it is zeroed and gives 288. A
        // failure falls back to GDI.
        if (!CreateRenderer(m_lastHeader.ntsc ? 240 : 288))
            m_pRenderer.reset();
    } else {
        m_pRenderer.reset();
    }
    ReleaseMutex(m_hDrawMutex);
    Redraw();
}

// Notes the height and the screen size that ShowPicture compares later. On failure the renderer
// object still exists, and the caller decides whether to drop it.
bool CChannelViewDlg::CreateRenderer(int height)
{
    if (!m_pRenderer)
        m_pRenderer.reset(new CDDrawRenderer);
    m_nRendererHeight = height;
    m_screenSize(m_nScreenWidth, m_nScreenHeight);
    ++m_nRendererCreations;
    return m_pRenderer->Create(m_hWnd, kPictureWidth, height) == S_OK;
}

void CChannelViewDlg::OnLButtonDown(UINT, CPoint)
{
    // Marks this window as the one where the button went down. The mouse is not captured, so the
    // release goes to the window under the pointer.
    m_bDragMark = true;
    m_pView->SendMessage(WM_VIEW_SELECT, static_cast<WPARAM>(m_nNumber));
    UpdateCursor();
}

void CChannelViewDlg::OnLButtonUp(UINT, CPoint)
{
    // A release without a press here means that the drag began elsewhere and this window is its
    // target.
    if (!m_bDragMark)
        m_pView->SendMessage(WM_VIEW_DROP, static_cast<WPARAM>(m_nNumber));
    m_bDragMark = false;
    UpdateCursor();
}

void CChannelViewDlg::UpdateCursor()
{
    // Loaded at the first use and shared by all channel windows; if the resource is missing, the
    // arrow is shown.
    static HCURSOR drag = [] {
        HINSTANCE module = AfxFindResourceHandle(MAKEINTRESOURCEA(kDragCursor), RT_GROUP_CURSOR);
        return ::LoadCursorA(module, MAKEINTRESOURCEA(kDragCursor));
    }();
    ::SetCursor(m_bDragMark && drag ? drag : ::LoadCursor(nullptr, IDC_ARROW));
}

BOOL CChannelViewDlg::OnSetCursor(CWnd*, UINT, UINT)
{
    UpdateCursor();
    // TRUE ends the handling; otherwise the default processing would set its own cursor again.
    return TRUE;
}

void CChannelViewDlg::OnLButtonDblClk(UINT, CPoint)
{
    m_bDragMark = false;
    if (m_bPictureShown)
        m_pView->SendMessage(WM_VIEW_ZOOM, static_cast<WPARAM>(m_nNumber));
}

void CChannelViewDlg::ShowFailure()
{
    m_bStatusShown = true;
    m_strStatus = Text(kConnectFailed);
    Redraw();
}

// Each bit of the header's gopNumber stands for the content table entry of the same index. With
// bit 3 set and entry 3 holding 0x1205, the second byte is 0x12 and the motion icon shows.
void CChannelViewDlg::DrawEventIcons(HDC dc, int height)
{
    bool shown[2] = {false, false};  // motion, input alarm
    const uint32_t bits = m_lastHeader.gopNumber;
    // Bit 31 is not looked at, and the table's length limits the index as well.
    for (int i = 0; i < 31 && i < kEventCodeCount; ++i) {
        if (!(bits & (1u << i)))
            continue;
        const uint32_t kind = (m_contentTable[i] >> 8) & 0xFF;
        if (kind == kMotionKind)
            shown[0] = true;
        else if (kind == kAlarmKind)
            shown[1] = true;
    }
    if (!shown[0] && !shown[1])
        return;
    // Transparent: the mask clears the icon's shape, the image fills it.
    const auto blit = [this](HDC target, HDC memory, int i, int x, int y) {
        HGDIOBJ old = ::SelectObject(memory, m_iconMask[i]);
        ::BitBlt(target, x, y, kIconWidth, kIconHeight, memory, 0, 0, SRCAND);
        ::SelectObject(memory, m_iconImage[i]);
        ::BitBlt(target, x, y, kIconWidth, kIconHeight, memory, 0, 0, SRCPAINT);
        ::SelectObject(memory, old);
    };
    tagDcPixels pixels;
    const bool direct = GetDcPixels(dc, pixels);
    HDC memory = nullptr;
    int x = 5;
    for (int i = 0; i < 2; ++i) {
        if (!shown[i] || !m_iconImage[i] || !m_iconMask[i])
            continue;
        const auto record = [&](HDC picture) {
            HDC icons = ::CreateCompatibleDC(picture);
            blit(picture, icons, i, 0, 0);
            ::DeleteDC(icons);
        };
        // Blitting a monochrome bitmap uses the target's text and background colours, so the stamp
        // is prepared for both. GDI may hold back earlier drawing, hence the flush before the
        // pixels are written directly.
        if (direct && m_iconStamps[i].Prepare(kIconWidth, kIconHeight, ::GetTextColor(dc), ::GetBkColor(dc), record)) {
            ::GdiFlush();
            m_iconStamps[i].Stamp(pixels, x, height - 56);
        } else {
            // Made when first needed and shared by both icons.
            if (!memory)
                memory = ::CreateCompatibleDC(dc);
            blit(dc, memory, i, x, height - 56);
        }
        // Only a drawn icon moves the position: both stand at 5 and 52, while an alarm alone
        // stands at 5.
        x += kIconStep;
    }
    if (memory)
        ::DeleteDC(memory);
}

void CChannelViewDlg::RecordFrame(const tagVIDEOFRAME& frame)
{
    m_recording.WriteVideo(frame);
}

bool CChannelViewDlg::AppendRecordedBlock(const tagETCFRAME& block)
{
    return m_recording.AddFrames(static_cast<int>(block.kind), &block, 1) != 0;
}

void CChannelViewDlg::ShowRecordFailure(UINT id)
{
    // Any id other than the folder and write failures gives the text for a file that could not be
    // created.
    const CString text = Text(id == IDS_RECORD_FOLDER_FAILED  ? kRecordFolderFailed
                              : id == IDS_RECORD_WRITE_FAILED ? kRecordWriteFailed
                                                              : kRecordFileFailed);
    ::MessageBoxA(m_hWnd, text, g_strProgramTitle, MB_ICONEXCLAMATION);
}

LRESULT CChannelViewDlg::OnRecordFailed(WPARAM, LPARAM)
{
    // The caption reads "REC FAIL" until the operator has read why.
    ShowRecordFailure(IDS_RECORD_WRITE_FAILED);
    m_recording.AcknowledgeWriteFailure();
    return 0;
}

// The same command starts and stops. Starting needs the recorder's record and takes its time and
// video format from the last picture's header.
void CChannelViewDlg::OnRecord()
{
    if (m_recording.IsRecording()) {
        m_recording.Stop();
        KillTimer(kRecordLimitTimer);
        return;
    }
    const tagDVrInfo* record = m_recordOf ? m_recordOf(m_nRow) : nullptr;
    if (!record)
        return;
    WaitForSingleObject(m_hDrawMutex, INFINITE);
    const uint32_t lastSeconds = m_lastHeader.seconds;
    const uint16_t lastMs = static_cast<uint16_t>(m_lastHeader.milliseconds);
    const bool ntsc = m_lastHeader.ntsc != 0;
    // Released before Start, so drawing does not wait while the recording is set up.
    ReleaseMutex(m_hDrawMutex);
    tagRecordPlace place;
    place.folder = RecordBaseFolder();
    place.type = g_LiveSettings.recordType ? 1 : 0;
    const int result = m_recording.Start(record, m_nChannel, static_cast<int>(m_fRate), lastSeconds, lastMs, ntsc,
                                         place, m_recordClock());
    // The limit timer runs only if the recording is still going after Start has returned.
    if (result == CInstantRecording::kStarted && m_recording.IsRecording())
        SetTimer(kRecordLimitTimer, kRecordLimitCheckMs, nullptr);
    if (result == CInstantRecording::kFolderFailed)
        ShowRecordFailure(IDS_RECORD_FOLDER_FAILED);
    else if (result == CInstantRecording::kFileFailed)
        ShowRecordFailure(IDS_RECORD_FILE_FAILED);
}

HMENU CChannelViewDlg::PrepareContextMenu()
{
    if (!m_hMenu)
        return nullptr;
    const bool picture = m_bConnected && m_bPictureShown;
    // The first submenu is for a window with a picture, the second for one without.
    HMENU popup = ::GetSubMenu(m_hMenu, picture ? 0 : 1);
    // Set each time the menu opens, because a recording can also end by its limit or with the
    // connection.
    if (popup && picture)
        ::ModifyMenuA(popup, ID_CHANNEL_RECORD, MF_BYCOMMAND | MF_STRING, ID_CHANNEL_RECORD,
                      Text(m_recording.IsRecording() ? kRecordStop : kRecordStart));
    return popup;
}

void CChannelViewDlg::OnContextMenu(CWnd*, CPoint point)
{
    HMENU popup = PrepareContextMenu();
    if (!popup)
        return;
    if (point.x == -1 && point.y == -1) {
        // From the keyboard: at the window's corner.
        point = CPoint(0, 0);
        ClientToScreen(&point);
    }
    ::TrackPopupMenu(popup, TPM_RIGHTBUTTON, point.x, point.y, 0, m_hWnd, nullptr);
}
