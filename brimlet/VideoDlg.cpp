/*
 * Shows the video of one channel: it checks, decodes and caches the frames of a picture group and
 * draws them through DirectDraw, or through GDI when DirectDraw is off or has no renderer.
 * OnVideoFrame takes a frame, LookupCache answers it from pictures already decoded or brings the
 * decoder up to it, and DisplayFrame decodes what remains and hands it to DrawPicture.
 * SetFrameBatch can fill the cache with undecoded data beforehand. The lock m_lock is recursive
 * because these methods nest; it guards the cache, renderer and back buffer between arriving
 * frames and window messages.
 */
#include "framework/Framework.h"

#include "brimlet/VideoDlg.h"

#include "brimlet/PBNetCtrl.h"
#include "brimlet/PlayerTexts.h"
#include "moravel/media/FrameTag.h"
#include "moravel/windows/DateTimeText.h"
#include "moravel/windows/EventCodes.h"
#include "resources/brimlet/BrimletRes.h"
#include "solvik/DVrNetClient.h"

#include <cstring>

namespace {
// The cache starts with 32 entries and grows by 8 when a group outruns it: the frame for slot 32
// makes it 40 entries long.
constexpr size_t kInitialCache = 32;
constexpr size_t kCacheStep = 8;
// Sized for the PAL height, the taller of the two, so that any entry can hold a picture of either
// norm.
constexpr int kPictureBytes = CVideoDlg::kWidth * CVideoDlg::kPalHeight * CVideoDlg::kPictureBytesPerPixel;
constexpr int kIconWidth = 42;
constexpr int kIconHeight = 32;
constexpr int kIconStep = 47;
// The order matters: DrawEventIcons finds the mask of icon k at index k + 2.
constexpr UINT kEventBitmapIds[4] = {262, 263, 264, 265};  // motion, alarm, motion mask, alarm mask

// A positive height marks the rows as bottom-up. The size field may stay zero for BI_RGB, and
// 32-bit pixels need no colour table.
BITMAPINFO PictureInfo(int height)
{
    // Pictures are decoded as 32-bit rows, the format of the screen and of
    // the surfaces: drawing them copies, where 24-bit rows had to be
    // converted on every picture (and xvidcore's own 24-bit output costs
    // about a second decode). Other display depths are converted by the
    // system or the renderer.
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = CVideoDlg::kWidth;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = CVideoDlg::kPictureBytesPerPixel * 8;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}
}  // namespace

// Both frame types share these field names, so one template serves them. Some values go under
// another name here: gopNumber becomes the events, picWord0 the picture time, and picHigh16 the
// zone in minutes, taken as signed 16 bits so that 0xFFC4 gives -60.
template <typename Frame>
static tagFrameHeader HeaderOfFrame(const Frame& f)
{
    tagFrameHeader h;
    h.channel = f.channel;
    h.length = f.length;
    h.tagged = f.tagged;
    h.events = f.gopNumber;
    h.seconds = f.seconds;
    h.milliseconds = f.milliseconds;
    h.pictureTime = f.picWord0;
    h.sequence = static_cast<uint16_t>(f.picLow16);
    h.stream = f.picBits;
    h.ntsc = f.ntsc;
    h.keyFrame = f.keyFrame;
    h.noDisplay = f.bit5;
    h.dst = static_cast<uint8_t>(f.picByte1);
    h.zoneMinutes = static_cast<int16_t>(f.picHigh16);
    return h;
}

tagFrameHeader HeaderOf(const tagVIDEOFRAME& frame) { return HeaderOfFrame(frame); }
tagFrameHeader HeaderOf(const tagMPEG4FRAME& frame) { return HeaderOfFrame(frame); }

BEGIN_MESSAGE_MAP(CVideoDlg, CDialog)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_SIZE()
    ON_WM_MOVE()
    ON_MESSAGE(WM_SAVE_IMAGE, OnSaveImage)
    ON_MESSAGE(WM_PRINT_IMAGE, OnPrintImage)
END_MESSAGE_MAP()

CVideoDlg::CVideoDlg() = default;

// After OnDestroy the renderer and back buffer are already gone and both calls do nothing. The
// event bitmaps are kept until here, past the life of the window.
CVideoDlg::~CVideoDlg()
{
    DeleteRenderer();
    ReleaseBackBuffer();
    for (HBITMAP& bitmap : m_eventBitmaps) {
        if (bitmap)
            DeleteObject(bitmap);
        bitmap = nullptr;
    }
}

BOOL CVideoDlg::Create(CWnd* owner)
{
    m_pOwner = owner;
    return CDialog::Create(IDD_VIDEO, owner);
}

int CVideoDlg::OnCreate(LPCREATESTRUCT create)
{
    if (CDialog::OnCreate(create) == -1)
        return -1;
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    m_screen.Renew();
    m_screen.Get(m_nScreenWidth, m_nScreenHeight);
    // A missing renderer does not stop the window from being created; it only switches drawing to
    // GDI.
    if (FAILED(CreateRenderer(m_hWnd))) {
        m_bDirectDraw = false;
    } else {
        m_pRenderer->FillColor(RGB(0, 0, 0));
        m_pRenderer->Present();
    }
    return 0;
}

BOOL CVideoDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    ResetState();
    m_nScreenWidth = GetSystemMetrics(SM_CXSCREEN);
    m_nScreenHeight = GetSystemMetrics(SM_CYSCREEN);
    m_ntscDecoder.Create(kWidth, kNtscHeight);
    m_palDecoder.Create(kWidth, kPalHeight);
    // The reset clears entries left from an earlier window before the cache is brought to its
    // starting size.
    ResetCache();
    GrowCache(kInitialCache);
    for (int i = 0; i < 4; ++i)
        if (!m_eventBitmaps[i])
            m_eventBitmaps[i] = ::LoadBitmapA(AfxGetResourceHandle(), MAKEINTRESOURCEA(kEventBitmapIds[i]));
    return TRUE;
}

void CVideoDlg::OnDestroy()
{
    {
        // These go while m_hWnd is still a window, because the window's context has to be released
        // to it. The lock keeps a frame from being drawn halfway through, and is dropped before
        // the base class runs.
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        DeleteRenderer();
        ReleaseBackBuffer();
        if (m_captionFont) {
            DeleteObject(m_captionFont);
            m_captionFont = nullptr;
        }
    }
    CDialog::OnDestroy();
}

HRESULT CVideoDlg::CreateRenderer(HWND hWnd)
{
    return FAILED(InitRenderer(hWnd)) ? E_FAIL : S_OK;
}

// The old renderer goes first, so after a failure m_pRenderer is null and callers can test that
// alone. The surface height follows m_nRendererNtsc, which must therefore be set before the call.
HRESULT CVideoDlg::InitRenderer(HWND hWnd)
{
    DeleteRenderer();
    m_nRenderWidth = kWidth;
    m_nRenderHeight = m_nRendererNtsc ? kNtscHeight : kPalHeight;
    auto* renderer = new CDDrawRenderer;
    HRESULT hr = renderer->Create(hWnd, m_nRenderWidth, m_nRenderHeight);
    if (FAILED(hr)) {
        // A renderer whose creation failed is unusable; the next attempt
        // starts from a new one.
        delete renderer;
        return hr;
    }
    m_pRenderer = renderer;
    return S_OK;
}

void CVideoDlg::DeleteRenderer()
{
    delete m_pRenderer;
    m_pRenderer = nullptr;
}

// Forgets the picture and the text but leaves the cache alone. The selected channel returns to 0,
// so OnVideoFrame then drops frames of other channels until a new one is set.
void CVideoDlg::ResetState()
{
    m_bPictureUp = false;
    m_nSelectedChannel = 0;
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    m_strText.Empty();
    m_nCurrentHeight = kNtscHeight;
    m_current = tagFrameHeader();
    m_current.length = 0;
    m_bPictureShown = false;
}

// Empties the entries without shrinking the cache. The zero picture time marks an entry as
// unfilled, which ends the search in FindInCache, and m_nCurrent = -1 makes slot 0 the next one
// expected. The current picture pointer is cleared because the buffer it pointed to has been
// blanked.
void CVideoDlg::ResetCache()
{
    for (auto& e : m_cache) {
        e.state = 0;
        std::fill(e.picture.begin(), e.picture.end(), 0);
        e.data.clear();
        e.data.shrink_to_fit();
        e.header = tagFrameHeader();
        e.header.pictureTime = 0;
    }
    m_nCurrent = -1;
    m_nShown = -1;
    m_pCurrentPicture = nullptr;
}

void CVideoDlg::GrowCache(size_t count)
{
    while (m_cache.size() < count) {
        CacheEntry e;
        e.picture.assign(kPictureBytes, 0);
        e.header.pictureTime = 0;
        m_cache.push_back(std::move(e));
    }
}

// Returns the slot holding this frame, or -1. The whole cache belongs to one stream and channel,
// so entry 0 is compared for all. Time and sequence must both match, which tells apart pictures of
// the same second.
int CVideoDlg::FindInCache(const tagFrameHeader& h)
{
    if (m_cache.empty() || m_cache[0].header.stream != h.stream || m_cache[0].header.channel != h.channel)
        return -1;
    for (size_t i = 0; i < m_cache.size(); ++i) {
        const auto& e = m_cache[i].header;
        if (e.pictureTime == 0)
            break;
        if (e.pictureTime == h.pictureTime && e.sequence == h.sequence)
            return static_cast<int>(i);
    }
    return -1;
}

// Returns 0 when the frame was answered from the cache, and 1 when the caller still has to decode
// it. An unknown frame, or the one directly after the last decoded, needs no preparation.
int CVideoDlg::LookupCache(const tagFrameHeader& h)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    int i = FindInCache(h);
    if (i == -1 || i == m_nCurrent + 1)
        return 1;
    // Stepping back lands here: the slot was already handled, so the stored result is shown again
    // without touching the decoder or m_nCurrent. State 1 is a frame that failed its tag check, -1
    // a decoded picture, and 0 one with no result to show.
    if (i <= m_nCurrent && m_cache[i].state != 0) {
        CacheEntry& e = m_cache[i];
        if (h.length == 0) {
            ShowVideoLoss();
        } else if (e.state == 1) {
            ShowCorrupted(h);
        } else {
            int height = e.header.ntsc ? kNtscHeight : kPalHeight;
            m_pCurrentPicture = e.picture.data();
            m_nCurrentHeight = height;
            m_current = h;
            DrawPicture(e.picture.data(), height, h);
        }
        m_nShown = i;
        return 0;
    }
    // A jump forward: the frames in between are decoded without being shown, since each picture
    // builds on the ones before it. With m_nCurrent at 2 and the wanted slot at 6, slots 3, 4 and
    // 5 are replayed and the caller then decodes 6.
    if (i > m_nCurrent + 1) {
        for (int k = m_nCurrent + 1; k < i; ++k) {
            CacheEntry& e = m_cache[k];
            if (e.data.empty())
                continue;
            // A copy, so the bytes being decoded do not depend on what DisplayFrame does to the
            // cache entries.
            std::vector<uint8_t> data = e.data;
            DisplayFrame(e.header, data.data(), true);
        }
    }
    return 1;
}

void CVideoDlg::OnVideoFrame(const tagVIDEOFRAME* frame)
{
    if (!frame || !m_hWnd || !m_pOwner)
        return;
    tagFrameHeader h = HeaderOf(*frame);
    // Frames of a channel the operator has left may still arrive; they are dropped before they can
    // disturb the cache.
    if (h.channel != m_nSelectedChannel.load())
        return;
    if (h.length > kMaxVideoData)
        return;
    if (LookupCache(h) == 0)
        return;
    // The position goes out as a posted message, so this side does not wait for the owner window.
    // It carries milliseconds in the first parameter and seconds in the second; a frame answered
    // from the cache posts none.
    if (DisplayFrame(h, frame->data, false) && !h.noDisplay)
        m_pOwner->PostMessage(WM_PLAYER_POSITION, h.milliseconds, static_cast<LPARAM>(h.seconds));
}

// Decodes one frame into the next cache slot and, unless it is a replay or marked as not for
// display, draws it. Returns 0 only when the frame is refused at the start; a corrupted or
// undecodable frame still gives 1, because the returns inside the guarded call leave just that
// call.
int CVideoDlg::DisplayFrame(const tagFrameHeader& frame, const uint8_t* data, bool replay)
{
    if (!m_pOwner || !m_hWnd)
        return 0;
    tagFrameHeader h = frame;
    // A key frame decides which stream is followed; other frames of a different stream are
    // refused, as they build on pictures this decoder has not seen.
    if (h.keyFrame)
        m_nStream = h.stream;
    if (h.stream != m_nStream)
        return 0;
    // Channels count from 1 here, and the tag check below takes the number less one, so 0 must not
    // get through.
    if (h.channel == 0)
        h.channel = 1;
    if (!replay && h.length == 0) {
        ShowVideoLoss();
        return 1;
    }
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    // A fault inside the decoder or the drawing loses this frame only.
    AfxGuardedCall([&] {
        // A key frame starts a new group at slot 0 and overwrites the old group from there; other
        // frames take the next slot.
        if (h.keyFrame)
            m_nCurrent = 0;
        else
            ++m_nCurrent;
        if (m_nCurrent >= static_cast<int>(m_cache.size()))
            GrowCache(m_cache.size() + kCacheStep);
        if (!replay && !h.noDisplay)
            m_nShown = m_nCurrent;
        // Taken only after the cache has grown, since growing can move the entries. The state
        // stays 0 until there is a result, so a failed decode is never drawn from the cache.
        CacheEntry& e = m_cache[m_nCurrent];
        e.state = 0;
        // Data shorter than its own sub-header cannot hold a picture.
        int offset = PictureOffset(h.length, h.tagged != 0);
        if (offset < 0) {
            // Nor may an older frame's data left in the entry stand in for it.
            if (!replay) {
                e.data.clear();
                e.header = h;
            }
            return;
        }
        if (h.tagged && CheckFrameTag(h.channel - 1, data, static_cast<int>(h.length) - kFrameTagSize) != 0) {
            e.state = 1;
            // The entry keeps this frame's data, not an older frame's: a
            // replay reads as many bytes as the header counts.
            if (!replay)
                e.data.assign(data, data + h.length);
            e.header = h;
            if (!replay)
                ShowCorrupted(h);
            return;
        }
        if (!replay) {
            e.data.assign(data, data + h.length);
            e.header = h;
        }
        int height = h.ntsc ? kNtscHeight : kPalHeight;
        // Each norm has its own decoder, created for its own picture height.
        CXvidDecoder& decoder = h.ntsc ? m_ntscDecoder : m_palDecoder;
        if (!decoder.Decode(data + offset, static_cast<int>(h.length) - offset, e.picture.data(),
                            kPictureBytesPerPixel * 8))
            return;
        // From here the entry can be shown again without decoding. A picture not meant for display
        // is decoded all the same, because later ones may depend on it.
        e.state = -1;
        m_pCurrentPicture = e.picture.data();
        m_nCurrentHeight = height;
        if (!replay && !h.noDisplay) {
            m_current = h;
            DrawPicture(e.picture.data(), height, h);
        }
    });
    return 1;
}

// Loads a run of frames into the cache undecoded, so that LookupCache can replay up to any of
// them. The run ends at an entry without data or of another channel, so the batch must contain
// such an entry. The batch is released here and the caller must not use it afterwards.
void CVideoDlg::SetFrameBatch(tagMPEG4FRAME* batch)
{
    if (!batch)
        return;
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    ResetCache();
    size_t count = 0;
    while (batch[count].data && batch[count].channel == m_nSelectedChannel.load())
        ++count;
    GrowCache(count);
    for (size_t i = 0; i < count; ++i) {
        m_cache[i].header = HeaderOf(batch[i]);
        // An oversized frame leaves its header but no data, and the replay passes over an entry
        // without data.
        if (batch[i].length <= kMaxVideoData)
            m_cache[i].data.assign(batch[i].data, batch[i].data + batch[i].length);
    }
    ReleaseFrameBatch(batch);
}

// The bitmap can be deleted only once the original one is selected back into the context. Clearing
// the handles makes a second call harmless.
void CVideoDlg::ReleaseBackBuffer()
{
    if (m_windowDC) {
        ::ReleaseDC(m_hWnd, m_windowDC);
        m_windowDC = nullptr;
    }
    if (!m_backDC)
        return;
    SelectObject(m_backDC, m_backOld);
    DeleteObject(m_backBitmap);
    DeleteDC(m_backDC);
    m_backDC = nullptr;
    m_backBitmap = nullptr;
    m_backWidth = m_backHeight = 0;
}

// Makes the back buffer match the client area and does nothing when it already does. A new buffer
// starts black, or with the current picture if the caller asks for a repaint.
void CVideoDlg::EnsureBackBuffer(bool repaint)
{
    CRect client;
    GetClientRect(&client);
    if (m_backDC && m_backWidth == client.Width() && m_backHeight == client.Height())
        return;
    ReleaseBackBuffer();
    // The window's context is kept with the back buffer (both go with a
    // size change or the window): a context a picture cost a third of
    // the picture's copy to the window.
    m_windowDC = ::GetDC(m_hWnd);
    m_backDC = CreateCompatibleDC(m_windowDC);
    // GDI needs at least one pixel each way, but the true client size is what gets stored, so an
    // empty window is not rebuilt on each call.
    m_backBitmap = CreateCompatibleBitmap(m_windowDC, std::max(1, client.Width()), std::max(1, client.Height()));
    m_backOld = SelectObject(m_backDC, m_backBitmap);
    SetBkMode(m_backDC, TRANSPARENT);
    SetStretchBltMode(m_backDC, HALFTONE);
    // Stored before the repaint below: DrawPictureGdi calls this method again, and the matching
    // size makes that inner call return at once.
    m_backWidth = client.Width();
    m_backHeight = client.Height();
    // A paused picture is drawn again at the new size as well.
    if (repaint && m_bPictureShown && m_pCurrentPicture && m_current.length > 0)
        DrawPictureGdi(m_pCurrentPicture, m_nCurrentHeight, m_current);
    else
        PatBlt(m_backDC, 0, 0, m_backWidth, m_backHeight, BLACKNESS);
}

void CVideoDlg::PresentBackBuffer()
{
    if (!m_backDC || !m_windowDC)
        return;
    BitBlt(m_windowDC, 0, 0, m_backWidth, m_backHeight, m_backDC, 0, 0, SRCCOPY);
}

void CVideoDlg::DrawPicture(const uint8_t* picture, int height, const tagFrameHeader& h)
{
    // A new picture ends any video loss text; otherwise OnPaint would keep painting the text over
    // it.
    m_strText.Empty();
    if (m_bDirectDraw && DrawPictureDirectDraw(picture, height, h)) {
        m_bShownDirectDraw = true;
    } else {
        if (m_bDirectDraw) {
            // No renderer could be made: this picture goes through GDI, and
            // the window's paint tells the operator and leaves DirectDraw.
            Invalidate(FALSE);
        }
        DrawPictureGdi(picture, height, h);
        m_bShownDirectDraw = false;
    }
    m_bPictureShown = true;
    m_bPictureUp = true;
}

bool CVideoDlg::DrawPictureDirectDraw(const uint8_t* picture, int height, const tagFrameHeader& h)
{
    int screenWidth = 0, screenHeight = 0;
    m_screen.Get(screenWidth, screenHeight);
    // The surface has the height of one norm and belongs to one screen size, so a change of either
    // needs a new renderer. A missing one is tried again with each picture.
    if (!m_pRenderer || h.ntsc != m_nRendererNtsc) {
        m_nRendererNtsc = h.ntsc;
        InitRenderer(m_hWnd);
        m_nScreenWidth = screenWidth;
        m_nScreenHeight = screenHeight;
    } else if (screenWidth != m_nScreenWidth || screenHeight != m_nScreenHeight) {
        InitRenderer(m_hWnd);
        m_nScreenWidth = screenWidth;
        m_nScreenHeight = screenHeight;
    }
    if (!m_pRenderer)
        return false;
    BITMAPINFO info = PictureInfo(height);
    // The captions go on in the picture's own surface context.
    m_pRenderer->DrawImage(m_nRenderWidth, m_nRenderHeight, kWidth, height, picture,
                           static_cast<size_t>(kWidth) * height * kPictureBytesPerPixel, &info, DIB_RGB_COLORS,
                           SRCCOPY, FALSE, [&](HDC surface) {
                               CDC dc;
                               dc.Attach(surface);
                               DrawTimeCaption(dc, h, m_nRenderHeight);
                               dc.Detach();
                               DrawEventIcons(surface, h.events, m_nRenderHeight);
                           });
    m_pRenderer->Present();
    return true;
}

void CVideoDlg::DrawPictureGdi(const uint8_t* picture, int height, const tagFrameHeader& h)
{
    EnsureBackBuffer(false);
    BITMAPINFO info = PictureInfo(height);
    // The plain, faster stretch is used when m_nRendererNtsc is 0 or the window is within 10
    // pixels of the picture's width; otherwise HALFTONE smooths the scaling.
    int mode = (m_nRendererNtsc == 0 || std::abs(m_backWidth - kWidth) <= 10) ? COLORONCOLOR : HALFTONE;
    SetStretchBltMode(m_backDC, mode);
    StretchDIBits(m_backDC, 0, 0, m_backWidth, m_backHeight, 0, 0, kWidth, height, picture, &info, DIB_RGB_COLORS,
                  SRCCOPY);
    CDC dc;
    dc.Attach(m_backDC);
    DrawTimeCaption(dc, h, m_backHeight);
    dc.Detach();
    DrawEventIcons(m_backDC, h.events, m_backHeight);
    PresentBackBuffer();
}

// Draws the text in black one pixel to the left, right, above and below, then in its colour on
// top, which keeps it readable on any picture. The background must be transparent, or each pass
// would wipe out the one before. The font is made once and kept until OnDestroy.
void CVideoDlg::DrawOutlinedText(CDC& dc, LPCSTR text, COLORREF color, int x, int y)
{
    if (!m_captionFont)
        m_captionFont = CreateFontA(-12, 6, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial");
    HGDIOBJ old = SelectObject(dc.m_hDC, m_captionFont);
    int oldMode = SetBkMode(dc.m_hDC, TRANSPARENT);
    int len = static_cast<int>(std::strlen(text));
    SetTextColor(dc.m_hDC, RGB(0, 0, 0));
    TextOutA(dc.m_hDC, x - 1, y, text, len);
    TextOutA(dc.m_hDC, x + 1, y, text, len);
    TextOutA(dc.m_hDC, x, y - 1, text, len);
    TextOutA(dc.m_hDC, x, y + 1, text, len);
    SetTextColor(dc.m_hDC, color);
    TextOutA(dc.m_hDC, x, y, text, len);
    SetBkMode(dc.m_hDC, oldMode);
    SelectObject(dc.m_hDC, old);
}

void CVideoDlg::DrawTimeCaption(CDC& dc, const tagFrameHeader& h, int height)
{
    m_strTimeText = FormatCaptionTime(static_cast<int32_t>(h.pictureTime), h.zoneMinutes, h.dst, '/').c_str();
    DrawOutlinedText(dc, m_strTimeText, RGB(255, 255, 255), 5, height - 20);
}

void CVideoDlg::DrawEventIcons(HDC dc, uint32_t events, int height)
{
    if (events == 0)
        return;
    uint32_t codes[brimlet::kContentTableWords];
    tagEventIcons icons = SelectEventIcons(brimlet::g_EventCodes.CopyTo(codes), events);
    HDC memory = CreateCompatibleDC(dc);
    if (!memory)
        return;
    int x = 5;
    // The icons sit just above the time caption: at a height of 240 they cover rows 184 to 215 and
    // the caption starts at 220. A lone alarm icon takes the first place at x = 5; after a motion
    // icon it moves to 52.
    const int y = height - 56;
    // Motion first, then the input alarm; each mask clears the picture
    // where the icon goes (white in the mask), then the icon is ORed in.
    const bool selected[2] = {icons.motion, icons.alarm};
    for (int which = 0; which < 2; ++which) {
        if (!selected[which])
            continue;
        HBITMAP icon = m_eventBitmaps[which];
        HBITMAP mask = m_eventBitmaps[which + 2];
        if (icon && mask) {
            HGDIOBJ old = SelectObject(memory, mask);
            // Inverting, ORing the mask and inverting back leaves the picture ANDed with the
            // inverted mask. A picture byte F0 under mask FF goes 0F, FF, 00; under mask 00 it
            // goes 0F, 0F, F0 and is kept.
            BitBlt(dc, x, y, kIconWidth, kIconHeight, nullptr, 0, 0, DSTINVERT);
            BitBlt(dc, x, y, kIconWidth, kIconHeight, memory, 0, 0, SRCPAINT);
            BitBlt(dc, x, y, kIconWidth, kIconHeight, nullptr, 0, 0, DSTINVERT);
            SelectObject(memory, icon);
            BitBlt(dc, x, y, kIconWidth, kIconHeight, memory, 0, 0, SRCPAINT);
            SelectObject(memory, old);
        }
        x += kIconStep;
    }
    DeleteDC(memory);
}

// Draws through GDI in both modes. The shown flag is cleared at the end, so a resize or a mode
// switch does not bring back the previous picture in place of the notice.
void CVideoDlg::ShowCorrupted(const tagFrameHeader& h)
{
    EnsureBackBuffer(false);
    PatBlt(m_backDC, 0, 0, m_backWidth, m_backHeight, BLACKNESS);
    CDC dc;
    dc.Attach(m_backDC);
    CString time = FormatCaptionTime(static_cast<int32_t>(h.pictureTime), h.zoneMinutes, h.dst, '.').c_str();
    DrawOutlinedText(dc, time, RGB(255, 255, 255), 5, m_backHeight - 20);
    HFONT font = CreateFontA(-32, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial");
    HGDIOBJ old = SelectObject(m_backDC, font);
    int cx = m_backWidth / 2, cy = m_backHeight / 2;
    const char* text = "Corrupted";
    SetTextColor(m_backDC, RGB(0, 0, 0));
    TextOutA(m_backDC, cx - 76, cy - 15, text, 9);
    TextOutA(m_backDC, cx - 74, cy - 15, text, 9);
    TextOutA(m_backDC, cx - 75, cy - 16, text, 9);
    TextOutA(m_backDC, cx - 75, cy - 14, text, 9);
    SetTextColor(m_backDC, RGB(255, 0, 0));
    TextOutA(m_backDC, cx - 75, cy - 15, text, 9);
    SelectObject(m_backDC, old);
    DeleteObject(font);
    dc.Detach();
    PresentBackBuffer();
    m_bPictureShown = false;
}

void CVideoDlg::ShowVideoLoss()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    ClearPicture(false);
    m_strText = LoadPlayerText(5);
    // The text is painted by the window's paint, which comes now rather
    // than at the next exposure.
    if (m_hWnd)
        Invalidate(FALSE);
}

// Blacks out the window in the mode in use. With reset it also drops the text, the channel and the
// current header; ShowVideoLoss passes false to keep them.
void CVideoDlg::ClearPicture(bool reset)
{
    if (reset)
        ResetState();
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (m_hWnd) {
        if (m_bDirectDraw && m_pRenderer) {
            m_pRenderer->FillColor(RGB(0, 0, 0));
            m_pRenderer->Present();
        } else {
            EnsureBackBuffer(false);
            PatBlt(m_backDC, 0, 0, m_backWidth, m_backHeight, BLACKNESS);
            PresentBackBuffer();
        }
    }
    m_bPictureShown = false;
    m_bPictureUp = false;
}

// Presents the last surface again at the window's new place. Callers hold the lock, since drawing
// a picture may replace the renderer.
void CVideoDlg::FollowWindow()
{
    if (m_pRenderer) {
        m_pRenderer->UpdateDestRect();
        m_pRenderer->Present();
    }
}

void CVideoDlg::Refresh()
{
    if (!m_hWnd)
        return;
    std::unique_lock<std::recursive_mutex> hold(m_lock);
    bool directDraw = m_bDirectDraw;
    // A picture drawn in the other mode (the operator switched) is drawn
    // again in this one, so switching keeps the picture.
    if (m_bPictureShown && m_strText.IsEmpty() && m_bShownDirectDraw != directDraw && m_pCurrentPicture &&
        m_current.length > 0) {
        if (directDraw) {
            // Not a new picture: the play state the panel keeps in the
            // picture-up flag stays as it is.
            bool up = m_bPictureUp;
            DrawPicture(m_pCurrentPicture, m_nCurrentHeight, m_current);
            m_bPictureUp = up;
        } else {
            // Called directly rather than through DrawPicture, which would try DirectDraw first
            // and set the picture-up flag; the mode flag is therefore set by hand.
            DrawPictureGdi(m_pCurrentPicture, m_nCurrentHeight, m_current);
            m_bShownDirectDraw = false;
        }
    }
    if (directDraw && m_pRenderer) {
        FollowWindow();
        return;
    }
    hold.unlock();
    Invalidate(FALSE);
}

// Claims the background is erased, which avoids a flash before OnPaint covers the client area.
BOOL CVideoDlg::OnEraseBkgnd(CDC*)
{
    return TRUE;
}

void CVideoDlg::PaintText(HDC dc, const CString& text)
{
    CRect client;
    GetClientRect(&client);
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(BLACK_BRUSH));
    Rectangle(dc, client.left, client.top, client.right, client.bottom);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    HFONT font = CreateFontA(18, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial");
    HGDIOBJ old = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(200, 200, 220));
    TextOutA(dc, 5, 5, text, text.GetLength());
    SelectObject(dc, old);
    DeleteObject(font);
}

void CVideoDlg::OnPaint()
{
    CPaintDC paint(this);
    CString text;
    {
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        // The text is copied under the lock and painted without it, so frames are not held up.
        // While there is text, it replaces the picture.
        text = m_strText;
    }
    if (!text.IsEmpty()) {
        PaintText(paint.m_hDC, text);
        return;
    }
    bool failed = false;
    {
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        if (m_bDirectDraw) {
            if (!m_pRenderer) {
                if (FAILED(CreateRenderer(m_hWnd))) {
                    m_bDirectDraw = false;
                    failed = true;
                } else {
                    // A new surface holds no picture yet, so it is shown black until the next one
                    // is drawn.
                    m_pRenderer->FillColor(RGB(0, 0, 0));
                    m_bPictureShown = false;
                }
            }
            if (m_pRenderer && !failed)
                m_pRenderer->Present();
        }
        if (!m_bDirectDraw && !failed) {
            EnsureBackBuffer(true);
            BitBlt(paint.m_hDC, 0, 0, m_backWidth, m_backHeight, m_backDC, 0, 0, SRCCOPY);
        }
    }
    if (failed) {
        // The warning box runs its own message loop: the lock is not held
        // meanwhile, so the playback side keeps drawing (through GDI now).
        PlayerMessageBox(m_hWnd, LoadPlayerText(1));
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        EnsureBackBuffer(true);
        BitBlt(paint.m_hDC, 0, 0, m_backWidth, m_backHeight, m_backDC, 0, 0, SRCCOPY);
    }
}

// The renderer only needs its target moved. In GDI mode the paint rebuilds the back buffer at the
// new size and redraws the picture.
void CVideoDlg::OnSize(UINT, int, int)
{
    if (m_bDirectDraw) {
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        FollowWindow();
    } else {
        Invalidate(FALSE);
    }
}

void CVideoDlg::OnMove(int, int)
{
    // Moving inside the main view (its layout keeps the size) moves the
    // picture's place on the screen as well.
    if (m_bDirectDraw) {
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        FollowWindow();
    }
}
