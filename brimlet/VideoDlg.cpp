#include "framework/Framework.h"

#include "brimlet/VideoDlg.h"

#include "brimlet/PBNetCtrl.h"
#include "brimlet/PlayerTexts.h"
#include "moravel/media/FrameTag.h"
#include "resources/brimlet/BrimletRes.h"
#include "solvik/DVrNetClient.h"

#include <cstring>
#include <ctime>

namespace {
constexpr size_t kInitialCache = 32;
constexpr size_t kCacheStep = 8;
constexpr int kSubHeader = 20;
constexpr int kTagBytes = 8;
constexpr int kPictureBytes = CVideoDlg::kWidth * CVideoDlg::kPalHeight * 3;
}  // namespace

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
    h.dst = static_cast<uint8_t>(f.picByte1);
    h.zoneMinutes = static_cast<int16_t>(f.picHigh16);
    return h;
}

tagFrameHeader HeaderOf(const tagVIDEOFRAME& frame) { return HeaderOfFrame(frame); }
tagFrameHeader HeaderOf(const tagMPEG4FRAME& frame) { return HeaderOfFrame(frame); }

int PictureOffset(uint32_t length, bool tagged)
{
    int offset = kSubHeader + (tagged ? kTagBytes : 0);
    return length > static_cast<uint32_t>(offset) ? offset : -1;
}

CString FormatCaptionTime(uint32_t pictureTime, int16_t zoneMinutes, uint8_t dst, bool dotted)
{
    long long t = static_cast<long long>(static_cast<int32_t>(pictureTime)) + zoneMinutes * 60LL + (dst ? 3600 : 0);
    if (static_cast<int32_t>(pictureTime) < 0 || t < 0)
        return CString("Time Error");
    time_t v = static_cast<time_t>(t);
    struct tm parts;
    gmtime_r(&v, &parts);
    char text[80];
    std::strftime(text, sizeof(text), dotted ? "%Y.%m.%d %H:%M:%S" : "%Y/%m/%d %H:%M:%S", &parts);
    CString out(text);
    if (dst)
        out += " DST";
    return out;
}

BEGIN_MESSAGE_MAP(CVideoDlg, CDialog)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_SIZE()
    ON_MESSAGE(WM_SAVE_IMAGE, OnSaveImage)
    ON_MESSAGE(WM_PRINT_IMAGE, OnPrintImage)
END_MESSAGE_MAP()

CVideoDlg::CVideoDlg() = default;

CVideoDlg::~CVideoDlg()
{
    if (m_backDC) {
        SelectObject(m_backDC, m_backOld);
        DeleteObject(m_backBitmap);
        DeleteDC(m_backDC);
    }
}

BOOL CVideoDlg::Create(CWnd* owner)
{
    m_pOwner = owner;
    return CDialog::Create(IDD_VIDEO, owner);
}

BOOL CVideoDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    ResetState();
    m_ntscDecoder.Create(kWidth, kNtscHeight);
    m_palDecoder.Create(kWidth, kPalHeight);
    ResetCache();
    GrowCache(kInitialCache);
    return TRUE;
}

void CVideoDlg::ResetState()
{
    m_bPictureUp = false;
    m_nSelectedChannel = 0;
    m_strText.Empty();
    m_nCurrentHeight = kNtscHeight;
    m_current = tagFrameHeader();
    m_current.length = 0;
}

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

int CVideoDlg::LookupCache(const tagFrameHeader& h)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    int i = FindInCache(h);
    if (i == -1 || i == m_nCurrent + 1)
        return 1;
    if (i <= m_nCurrent && m_cache[i].state != 0) {
        CacheEntry& e = m_cache[i];
        if (h.length == 0)
            ShowVideoLoss();
        else if (e.state == 1)
            ShowCorrupted(h);
        else
            DrawPicture(e.picture.data(), e.header.ntsc ? kNtscHeight : kPalHeight, h);
        m_nCurrent = i;
        return 0;
    }
    if (i > m_nCurrent + 1) {
        for (int k = m_nCurrent + 1; k < i; ++k) {
            CacheEntry& e = m_cache[k];
            if (e.data.empty())
                continue;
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
    if (h.channel != m_nSelectedChannel.load())
        return;
    if (h.length > kMaxVideoData)
        return;
    if (LookupCache(h) == 0)
        return;
    if (DisplayFrame(h, frame->data, false))
        m_pOwner->PostMessage(WM_PLAYER_POSITION, h.milliseconds, static_cast<LPARAM>(h.seconds));
}

int CVideoDlg::DisplayFrame(const tagFrameHeader& frame, const uint8_t* data, bool replay)
{
    if (!m_pOwner || !m_hWnd)
        return 0;
    tagFrameHeader h = frame;
    if (h.keyFrame)
        m_nStream = h.stream;
    if (h.stream != m_nStream)
        return 0;
    if (h.channel == 0)
        h.channel = 1;
    if (!replay && h.length == 0) {
        ShowVideoLoss();
        return 1;
    }
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    try {
        if (h.keyFrame)
            m_nCurrent = 0;
        else
            ++m_nCurrent;
        if (m_nCurrent >= static_cast<int>(m_cache.size()))
            GrowCache(m_cache.size() + kCacheStep);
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
            return 1;
        }
        if (h.tagged && CheckFrameTag(h.channel - 1, data, static_cast<int>(h.length) - kTagBytes) != 0) {
            e.state = 1;
            e.header = h;
            if (!replay)
                ShowCorrupted(h);
            return 1;
        }
        if (!replay) {
            e.data.assign(data, data + h.length);
            e.header = h;
        }
        int height = h.ntsc ? kNtscHeight : kPalHeight;
        CXvidDecoder& decoder = h.ntsc ? m_ntscDecoder : m_palDecoder;
        if (!decoder.Decode(data + offset, static_cast<int>(h.length) - offset, e.picture.data()))
            return 1;
        e.state = -1;
        m_pCurrentPicture = e.picture.data();
        m_nCurrentHeight = height;
        if (!replay) {
            m_current = h;
            DrawPicture(e.picture.data(), height, h);
        }
    } catch (...) {
        // A fault inside the decoder or the drawing loses this frame only.
    }
    return 1;
}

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
        if (batch[i].length <= kMaxVideoData)
            m_cache[i].data.assign(batch[i].data, batch[i].data + batch[i].length);
    }
    FreeMpeg4List(batch, ProcessBlockHeap());
}

void CVideoDlg::EnsureBackBuffer(bool repaint)
{
    CRect client;
    GetClientRect(&client);
    if (m_backDC && m_backWidth == client.Width() && m_backHeight == client.Height())
        return;
    if (m_backDC) {
        SelectObject(m_backDC, m_backOld);
        DeleteObject(m_backBitmap);
        DeleteDC(m_backDC);
        m_backDC = nullptr;
    }
    HDC screen = ::GetDC(m_hWnd);
    m_backDC = CreateCompatibleDC(screen);
    m_backBitmap = CreateCompatibleBitmap(screen, std::max(1, client.Width()), std::max(1, client.Height()));
    ::ReleaseDC(m_hWnd, screen);
    m_backOld = SelectObject(m_backDC, m_backBitmap);
    SetBkMode(m_backDC, TRANSPARENT);
    SetStretchBltMode(m_backDC, HALFTONE);
    m_backWidth = client.Width();
    m_backHeight = client.Height();
    if (repaint && m_bPictureUp && m_pCurrentPicture && m_current.length > 0)
        DrawPicture(m_pCurrentPicture, m_nCurrentHeight, m_current);
    else
        PatBlt(m_backDC, 0, 0, m_backWidth, m_backHeight, BLACKNESS);
}

void CVideoDlg::PresentBackBuffer()
{
    if (!m_backDC)
        return;
    HDC dc = ::GetDC(m_hWnd);
    BitBlt(dc, 0, 0, m_backWidth, m_backHeight, m_backDC, 0, 0, SRCCOPY);
    ::ReleaseDC(m_hWnd, dc);
}

void CVideoDlg::DrawPicture(const uint8_t* picture, int height, const tagFrameHeader& h)
{
    m_strText.Empty();
    EnsureBackBuffer(false);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = kWidth;
    // The picture is always decoded as 24-bit rows, whatever the display
    // depth: the header says so and the system converts.
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    int mode = std::abs(m_backWidth - kWidth) <= 10 ? COLORONCOLOR : HALFTONE;
    SetStretchBltMode(m_backDC, mode);
    StretchDIBits(m_backDC, 0, 0, m_backWidth, m_backHeight, 0, 0, kWidth, height, picture, &info, DIB_RGB_COLORS,
                  SRCCOPY);
    CDC dc;
    dc.Attach(m_backDC);
    DrawTimeCaption(dc, h, m_backHeight);
    dc.Detach();
    PresentBackBuffer();
    m_bPictureUp = true;
}

void CVideoDlg::DrawOutlinedText(CDC& dc, LPCSTR text, COLORREF color, int x, int y)
{
    HFONT font = CreateFontA(-12, 6, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial");
    HGDIOBJ old = SelectObject(dc.m_hDC, font);
    SetBkMode(dc.m_hDC, TRANSPARENT);
    int len = static_cast<int>(std::strlen(text));
    SetTextColor(dc.m_hDC, RGB(0, 0, 0));
    TextOutA(dc.m_hDC, x - 1, y, text, len);
    TextOutA(dc.m_hDC, x + 1, y, text, len);
    TextOutA(dc.m_hDC, x, y - 1, text, len);
    TextOutA(dc.m_hDC, x, y + 1, text, len);
    SetTextColor(dc.m_hDC, color);
    TextOutA(dc.m_hDC, x, y, text, len);
    SelectObject(dc.m_hDC, old);
    DeleteObject(font);
}

void CVideoDlg::DrawTimeCaption(CDC& dc, const tagFrameHeader& h, int height)
{
    m_strTimeText = FormatCaptionTime(h.pictureTime, h.zoneMinutes, h.dst, false);
    DrawOutlinedText(dc, m_strTimeText, RGB(255, 255, 255), 5, height - 20);
}

void CVideoDlg::ShowCorrupted(const tagFrameHeader& h)
{
    EnsureBackBuffer(false);
    PatBlt(m_backDC, 0, 0, m_backWidth, m_backHeight, BLACKNESS);
    CDC dc;
    dc.Attach(m_backDC);
    CString time = FormatCaptionTime(h.pictureTime, h.zoneMinutes, h.dst, true);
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
}

void CVideoDlg::ShowVideoLoss()
{
    m_strText = LoadPlayerText(5);
    ClearPicture(false);
}

void CVideoDlg::ClearPicture(bool reset)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (reset)
        ResetState();
    if (m_hWnd) {
        EnsureBackBuffer(false);
        PatBlt(m_backDC, 0, 0, m_backWidth, m_backHeight, BLACKNESS);
        PresentBackBuffer();
    }
    m_bPictureUp = false;
}

void CVideoDlg::Refresh()
{
    if (m_hWnd)
        Invalidate(FALSE);
}

BOOL CVideoDlg::OnEraseBkgnd(CDC*)
{
    return TRUE;
}

void CVideoDlg::OnPaint()
{
    CPaintDC paint(this);
    if (!m_strText.IsEmpty()) {
        CRect client;
        GetClientRect(&client);
        FillRect(paint.m_hDC, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        HFONT font = CreateFontA(18, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial");
        HGDIOBJ old = SelectObject(paint.m_hDC, font);
        SetBkMode(paint.m_hDC, TRANSPARENT);
        SetTextColor(paint.m_hDC, RGB(200, 200, 220));
        TextOutA(paint.m_hDC, 5, 5, m_strText, m_strText.GetLength());
        SelectObject(paint.m_hDC, old);
        DeleteObject(font);
        return;
    }
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    EnsureBackBuffer(true);
    BitBlt(paint.m_hDC, 0, 0, m_backWidth, m_backHeight, m_backDC, 0, 0, SRCCOPY);
}

void CVideoDlg::OnSize(UINT, int, int)
{
    Invalidate(FALSE);
}
