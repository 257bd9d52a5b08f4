/*
 * Decodes one channel's video and shows it in a pane, through a DirectDraw renderer or, when the
 * host's display mode is 0, through a GDI back buffer. DecodeFrame puts each accepted frame into
 * the group list m_pGop, decodes it there and hands the picture to ShowPicture, which adds zoom
 * and captions. StoreGop fills the same list with compressed frames in advance, and ShowFromGop
 * shows pictures already decoded or catches up on skipped ones. The list, the current picture and
 * the drawing objects are shared under one critical section, which the methods enter again when
 * they call each other.
 */
#include "framework/Framework.h"

#include "moravel/windows/VideoPaneDlg.h"

#include "moravel/media/DvrTime.h"
#include "moravel/media/FrameTag.h"
#include "moravel/media/PBNetCtrl.h"
#include "moravel/windows/DDrawRenderer.h"
#include "moravel/windows/DateTimeText.h"
#include "moravel/windows/EventCodeTable.h"
#include "moravel/windows/ImageResampler.h"
#include "moravel/windows/MiniViewerWnd.h"
#include "moravel/windows/PanePixels.h"
#include "moravel/windows/TimeZone.h"
#include "moravel/windows/VideoPanesDlg.h"
#include "moravel/windows/VideoPanesHost.h"
#include "resources/moravel/VideoPanesRes.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const COLORREF kWhite = RGB(255, 255, 255);
const COLORREF kDiagnosticColour = RGB(255, 255, 180);
const COLORREF kStatusColour = RGB(200, 200, 220);
const COLORREF kCorruptedColour = RGB(255, 0, 0);
constexpr int kIconWidth = 42;
constexpr int kIconHeight = 32;
// The icon's 42 pixels and a gap of 5.
constexpr int kIconStep = 47;
constexpr int kClockWidth = 21;
constexpr int kClockHeight = 20;

// The captions' font: bold Arial, 12 pixels high and 6 wide.
HFONT MakeFont(int height, int width)
{
    return ::CreateFontA(height, width, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                         CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, VARIABLE_PITCH | FF_SWISS, "Arial");
}

int DisplayBits()
{
    HDC screen = ::GetDC(nullptr);
    const int bits = ::GetDeviceCaps(screen, BITSPIXEL);
    ::ReleaseDC(nullptr, screen);
    // The decoder writes 32, 16 (RGB555) or 24 bits; other depths get 24.
    return bits == 32 || bits == 16 ? bits : 24;
}

// Draws an icon through its mask from the memory context mem: the icon's
// black stays transparent.
void DrawMasked(HDC hdc, HDC mem, int x, int y, int w, int h, HBITMAP icon, HBITMAP mask)
{
    if (!icon || !mask || !mem)
        return;
    // Inverting, ORing the mask and inverting back turns the target black where the mask is white
    // and leaves it alone where the mask is black. ORing the icon then puts its colours on the
    // blackened pixels.
    HGDIOBJ old = ::SelectObject(mem, mask);
    ::BitBlt(hdc, x, y, w, h, nullptr, 0, 0, DSTINVERT);
    ::BitBlt(hdc, x, y, w, h, mem, 0, 0, SRCPAINT);
    ::BitBlt(hdc, x, y, w, h, nullptr, 0, 0, DSTINVERT);
    ::SelectObject(mem, icon);
    ::BitBlt(hdc, x, y, w, h, mem, 0, 0, SRCPAINT);
    ::SelectObject(mem, old);
}

// Holds the pane's lock for a scope.
class CPaneLock {
public:
    // A thread that already owns a critical section may enter it again; DecodeFrame relies on this
    // when it calls ShowPicture while holding the lock.
    explicit CPaneLock(CRITICAL_SECTION& cs) : m_cs(cs) { ::EnterCriticalSection(&m_cs); }
    ~CPaneLock() { ::LeaveCriticalSection(&m_cs); }
    CPaneLock(const CPaneLock&) = delete;
    CPaneLock& operator=(const CPaneLock&) = delete;

private:
    CRITICAL_SECTION& m_cs;
};

}  // namespace

BEGIN_MESSAGE_MAP(CVideoPaneDlg, CDialog)
    ON_WM_PAINT()
    ON_WM_SIZE()
    ON_WM_ERASEBKGND()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONDBLCLK()
    ON_MESSAGE(PANE_SELECT, OnSelect)
    ON_MESSAGE(PANE_REDRAW, OnRedraw)
END_MESSAGE_MAP()

CVideoPaneDlg::CVideoPaneDlg(int index, CVideoPanesDlg* container)
    : CDialog(IDD_VIDEO_PANE, container), m_nIndex(index), m_pContainer(container)
{
    m_nScreenWidth = ::GetSystemMetrics(SM_CXSCREEN);
    m_nScreenHeight = ::GetSystemMetrics(SM_CYSCREEN);
    ::InitializeCriticalSection(&m_csLock);
    // A zero length in m_LastHeader also keeps EnsureBackBuffer from redrawing before a first
    // picture has come.
    std::memset(&m_LastHeader, 0, sizeof(m_LastHeader));
    std::memset(&m_bih, 0, sizeof(m_bih));
    const int bits = DisplayBits();
    m_bih.biSize = sizeof(BITMAPINFOHEADER);
    m_bih.biWidth = kPaneSurfaceWidth;
    m_bih.biHeight = kNtscHeight;
    m_bih.biPlanes = 1;
    m_bih.biBitCount = static_cast<WORD>(bits);
    m_bih.biCompression = BI_RGB;
    m_bih.biSizeImage = bits / 8 * kNtscHeight * kPaneSurfaceWidth;
    // The whole thumbnail, in the thumbnail units that ZoomOffset scales to picture pixels.
    m_rcZoom = {0, 0, kThumbWidth, kThumbHeight};
    CreateDecoders();
}

CVideoPaneDlg::~CVideoPaneDlg()
{
    delete m_pRenderer;
    // The context's first bitmap goes back in before anything is deleted, since GDI does not
    // delete a bitmap that is still selected.
    if (m_hBackDC) {
        ::SelectObject(m_hBackDC, m_hOldBitmap);
        ::DeleteDC(m_hBackDC);
    }
    if (m_hBackBitmap)
        ::DeleteObject(m_hBackBitmap);
    if (m_hIconDC)
        ::DeleteDC(m_hIconDC);
    if (m_hCaptionFont)
        ::DeleteObject(m_hCaptionFont);
    m_Decoder[0].Destroy();
    m_Decoder[1].Destroy();
    // The picture buffers are freed through the list's entries, so this has to run before the list
    // itself is deleted.
    ResetGop(true);
    delete[] m_pGop;
    ::DeleteCriticalSection(&m_csLock);
}

// Decoder 0 serves NTSC and decoder 1 PAL; DecodePicture picks by the same numbers. Each keeps its
// own picture height and reference pictures.
void CVideoPaneDlg::CreateDecoders()
{
    m_Decoder[0].Create(kPaneSurfaceWidth, kNtscHeight);
    m_Decoder[1].Create(kPaneSurfaceWidth, kPalHeight);
}

IVideoPanesHost* CVideoPaneDlg::Host() const
{
    return m_pContainer ? m_pContainer->Host() : nullptr;
}

// Without a host the answer is false, so the pane then takes the renderer's path.
bool CVideoPaneDlg::IsGdiMode() const
{
    IVideoPanesHost* host = Host();
    return host && host->DisplayMode() == 0;
}

BOOL CVideoPaneDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_bSelected = false;
    m_bShown = false;
    m_strStatus.Empty();
    if (m_pContainer) {
        // Scratch buffers borrowed from the container; the pane's destructor leaves them alone.
        m_pConvert = m_pContainer->m_pConvert;
        m_pRegion = m_pContainer->m_pRegion;
        m_pScaled = m_pContainer->m_pScaled;
    }
    CPaneLock hold(m_csLock);
    // The list outlives the window: if the dialog is created a second time, the existing entries
    // are used again.
    if (!m_pGop) {
        m_pGop = new tagGopEntry[kGopStartEntries];
        for (int i = 0; i < kGopStartEntries; ++i)
            m_pGop[i].picture = static_cast<uint8_t*>(std::calloc(1, kPanePictureBytes));
        m_nCapacity = kGopStartEntries;
    }
    m_pCurPicture = m_pGop[0].picture;
    if (!IsGdiMode()) {
        // A failure is reported but does not stop the dialog. m_pRenderer stays null, and
        // ShowPicture tries again with each picture.
        if (FAILED(CreateRenderer(m_hWnd))) {
            CString text, title;
            text.LoadString(IDS_DIRECTDRAW_FAILED);
            title.LoadString(IDS_PANES_PROGRAM_TITLE);
            ::MessageBoxA(m_hWnd, text, title, MB_OK | MB_ICONWARNING);
        } else {
            m_pRenderer->FillColor(RGB(0, 0, 0));
            m_pRenderer->Present();
        }
    }
    return TRUE;
}

// Callers set m_nRendererNtsc first, because the surface height follows from it: 0 gives the PAL
// height, other values the NTSC height. On failure m_pRenderer is null, which the drawing code
// tests for.
HRESULT CVideoPaneDlg::CreateRenderer(HWND hWnd)
{
    delete m_pRenderer;
    m_pRenderer = new CDDrawRenderer();
    m_nSurfaceHeight = m_nRendererNtsc == 0 ? kPalHeight : kNtscHeight;
    const HRESULT hr = m_pRenderer->Create(hWnd, m_nSurfaceWidth, m_nSurfaceHeight);
    if (FAILED(hr)) {
        delete m_pRenderer;
        m_pRenderer = nullptr;
    }
    return hr;
}

// Adds kGopGrowth entries, or returns false and leaves the list as it was when that would pass
// kMaxGopEntries.
bool CVideoPaneDlg::GrowGop()
{
    if (m_nCapacity + kGopGrowth > kMaxGopEntries)
        return false;
    tagGopEntry* grown = new tagGopEntry[m_nCapacity + kGopGrowth];
    // Only pointers change hands here. The picture buffers stay where they are, so m_pCurPicture
    // still points at its picture.
    for (int i = 0; i < m_nCapacity; ++i)
        grown[i] = std::move(m_pGop[i]);
    for (int i = m_nCapacity; i < m_nCapacity + kGopGrowth; ++i)
        grown[i].picture = static_cast<uint8_t*>(std::calloc(1, kPanePictureBytes));
    delete[] m_pGop;
    m_pGop = grown;
    m_nCapacity += kGopGrowth;
    return true;
}

// Passing false blanks the picture buffers and keeps them for the next group; passing true
// releases them, as the destructor needs.
void CVideoPaneDlg::ResetGop(bool freePictures)
{
    for (int i = 0; i < m_nCapacity && m_pGop; ++i) {
        tagGopEntry& e = m_pGop[i];
        e.state = kGopNotDecoded;
        e.data.reset();
        std::memset(&e.header, 0, sizeof(e.header));
        if (freePictures) {
            std::free(e.picture);
            e.picture = nullptr;
        } else if (e.picture) {
            std::memset(e.picture, 0, kPanePictureBytes);
        }
    }
    // -1 says that no entry has been decoded, which makes entry 0 the next one in order.
    m_nLastIndex = -1;
}

bool CVideoPaneDlg::DecodePicture(const tagPaneFrameHeader& h, const uint8_t* data, uint8_t* out)
{
    // DecodeFrame has checked that the length exceeds this sub-header, so the decoder is given at
    // least one byte.
    const uint32_t head = h.tagged ? kTaggedSubHeaderSize : kSubHeaderSize;
    // m_bih describes the last decoded picture. ShowPicture, the mini viewer and later redraws
    // receive it together with that picture, so its height has to change with the standard.
    m_bih.biHeight = h.ntsc ? kNtscHeight : kPalHeight;
    m_bih.biSizeImage = m_bih.biBitCount / 8 * m_bih.biHeight * kPaneSurfaceWidth;
    ::InterlockedIncrement(&m_nDecodeCalls);
    CXvidDecoder& decoder = m_Decoder[h.ntsc ? 0 : 1];
    return decoder.Decode(data + head, static_cast<int>(h.length - head), out, m_bih.biBitCount);
}

// Returns 0 when the frame is refused before it reaches the list, and 1 afterwards, even if its
// tag is wrong or decoding fails. With catchUp set nothing is shown; the frame only brings the
// decoder's state forward.
int CVideoPaneDlg::DecodeFrame(const tagPaneFrameHeader& hIn, const uint8_t* data, bool catchUp)
{
    IVideoPanesHost* host = Host();
    if (!m_hWnd || !host || !host->IsMainWindowUp())
        return 0;
    tagPaneFrameHeader h = hIn;
    // A key frame sets the group number and other frames must carry the same one. After a key
    // frame with 7, a frame with 8 is dropped, and so are its followers until the next key frame.
    if (h.keyFrame)
        m_nGopNumber = h.picBits;
    if (static_cast<int>(h.picBits) != m_nGopNumber)
        return 0;
    // Channel 0 counts as channel 1, which keeps the zero-based number for the tag check from
    // becoming -1.
    if (h.channel == 0)
        h.channel = 1;
    // Data shorter than its sub-header holds no picture: video loss, and
    // nothing of it is read.
    const uint32_t head = h.tagged ? kTaggedSubHeaderSize : kSubHeaderSize;
    if (h.length <= head || !data) {
        if (!catchUp)
            ShowStatus(kStatusVideoLoss);
        return 0;
    }

    CPaneLock hold(m_csLock);
    if (h.keyFrame) {
        // A key frame starts again at entry 0 and overwrites the old group in place; another frame
        // takes the entry after the last, so 4 is followed by 5.
        m_nLastIndex = 0;
    } else if (m_nLastIndex + 1 >= m_nCapacity && !GrowGop()) {
        return 1;  // a group longer than the list may hold: the frame is lost
    } else {
        ++m_nLastIndex;
    }
    if (m_nLastIndex < 0)
        m_nLastIndex = 0;
    tagGopEntry& e = m_pGop[m_nLastIndex];
    try {
        if (h.tagged && CheckFrameTag(h.channel - 1, data, static_cast<int>(h.length - 8)) != 0) {
            // The tag is checked before decoding, so a wrong frame never reaches the decoder. The
            // state stays in the entry and lets ShowFromGop repeat the notice.
            e.state = kGopTagWrong;
            if (!catchUp)
                ShowCorrupted(h);
            return 1;
        }
        // The entry counts as not decoded until the decoder succeeds, so an early return or an
        // exception leaves it marked that way.
        e.state = kGopNotDecoded;
        // During catch-up the data belongs to the list entry itself; replacing e.data would free
        // the bytes that are about to be decoded.
        if (!catchUp) {
            FrameBlockPtr<uint8_t> copy = CopyFrameData(data, h.length);
            if (!copy)
                return 1;
            e.data = std::move(copy);
            e.header = h;
        }
        m_pCurPicture = e.picture;
        if (!DecodePicture(h, data, e.picture))
            return 1;
        e.state = kGopDecoded;
        // Frames with bit5 set are decoded, since later ones may refer to them, but they are not
        // shown. Time and header are remembered for shown frames only and serve redraws and the
        // mini viewer.
        if (!catchUp && !h.bit5) {
            m_nLastTime = static_cast<int>(h.seconds);
            m_LastHeader = h;
            ShowPicture(m_pCurPicture, &m_bih, h, true);
            if (m_bSelected && m_bShown)
                UpdateMiniViewer();
        }
    } catch (...) {
        // The frame is lost; the pane goes on with the next one.
    }
    return 1;
}

// Entry 0 stands for the whole list: if its group or channel differs, the frame cannot be in it.
// Within the group a frame is recognised by picWord0 and picLow16 together.
int CVideoPaneDlg::FindInGop(const tagPaneFrameHeader& h)
{
    if (!m_pGop || m_nCapacity <= 0 || m_pGop[0].header.picBits != h.picBits ||
        m_pGop[0].header.channel != h.channel)
        return -1;
    for (int i = 0; i < m_nCapacity; ++i) {
        const tagPaneFrameHeader& e = m_pGop[i].header;
        // ResetGop zeroes the headers, so the first zero picWord0 marks the end of the filled
        // entries.
        if (e.picWord0 == 0)
            break;
        if (e.picWord0 == h.picWord0 && e.picLow16 == h.picLow16)
            return i;
    }
    return -1;
}

// Returns 0 when the list has served the frame and 1 when it still has to be decoded. With entry 3
// decoded last, a decoded frame at entry 2 is shown from the list; entry 4 is simply next in order
// and gives 1; for entry 7, entries 4 to 6 are decoded first and the result is 1 again.
int CVideoPaneDlg::ShowFromGop(const tagPaneFrameHeader& h)
{
    int i;
    int last;
    {
        CPaneLock hold(m_csLock);
        i = FindInGop(h);
        last = m_nLastIndex;
        if (i == -1 || i == last + 1 || (i <= last && m_pGop[i].state == kGopNotDecoded))
            return 1;
        if (i <= last) {
            if (static_cast<int32_t>(h.length) <= 0)
                ShowStatus(kStatusVideoLoss);
            else if (m_pGop[i].state == kGopTagWrong)
                ShowCorrupted(h);
            else
                ShowPicture(m_pGop[i].picture, &m_bih, h, true);
            return 0;
        }
    }
    // Frames the recorder skipped on a jump forward inside the group are
    // decoded silently first, so the decoder's references are complete.
    for (int k = last + 1; k < i; ++k) {
        tagPaneFrameHeader eh;
        uint8_t* data;
        {
            CPaneLock hold(m_csLock);
            if (k >= m_nCapacity)
                break;
            eh = m_pGop[k].header;
            data = m_pGop[k].data.get();
        }
        if (data)
            DecodeFrame(eh, data, true);
    }
    return 1;
}

// Takes over a batch that ends with an entry without data. The leading entries of this pane's
// channel move into the list, replacing the old group.
void CVideoPaneDlg::StoreGop(FrameBatchPtr batch)
{
    if (!batch)
        return;
    CPaneLock hold(m_csLock);
    ResetGop(false);
    tagMPEG4FRAME* entries = batch.get();
    int count = 0;
    while (entries[count].channel == m_nChannel && entries[count].data)
        ++count;
    // Grows until everything fits or GrowGop refuses; in that case only the first m_nCapacity
    // frames are taken.
    while (m_nCapacity < count && GrowGop()) {
    }
    const int taken = std::min(count, m_nCapacity);
    for (int i = 0; i < taken; ++i) {
        // A batch entry begins with the same bytes as the pane's header, so the header is copied
        // as a block.
        std::memcpy(&m_pGop[i].header, &entries[i], sizeof(tagPaneFrameHeader));
        // The list owns the frame data from here on, so the batch must no longer list it, or it
        // would be freed twice.
        m_pGop[i].data.reset(entries[i].data);
    }
    // What the list could not take, and what follows the pane's entries,
    // moves to the front with the terminator: the batch's release frees it
    // with the list.
    int end = taken;
    while (entries[end].data)
        ++end;
    // With five entries of which three were taken, end is 5 and three elements move: the two left
    // over and the terminator.
    std::memmove(entries, entries + taken, sizeof(tagMPEG4FRAME) * static_cast<size_t>(end - taken + 1));
}

// Blackens the two first and two last rows in the caller's buffer, which makes a repeated call
// harmless. The height may be negative, as it is in a header for a top-down picture.
void CVideoPaneDlg::BlankEdgeRows(uint8_t* picture, const BITMAPINFOHEADER& header)
{
    const int height = header.biHeight < 0 ? -header.biHeight : header.biHeight;
    const size_t row = static_cast<size_t>(header.biWidth) * (header.biBitCount / 8);
    // Below four rows the two bands would overlap or leave the buffer.
    if (!picture || height < 4)
        return;
    std::memset(picture, 0, 2 * row);
    std::memset(picture + (height - 2) * row, 0, 2 * row);
}

// Scales r in place from thumbnail units to picture pixels and returns the byte offset of the
// region. In NTSC both axes double; in PAL the vertical factor is 2.4 and the fraction is dropped,
// so a bottom of 101 becomes 242.
int CVideoPaneDlg::ZoomOffset(RECT& r, int bytesPerPixel, bool ntsc)
{
    r.left *= 2;
    r.right *= 2;
    const int height = ntsc ? kNtscHeight : kPalHeight;
    if (ntsc) {
        r.top *= 2;
        r.bottom *= 2;
    } else {
        r.top = static_cast<int>(r.top * 2.4);
        r.bottom = static_cast<int>(r.bottom * 2.4);
    }
    // The rows are stored bottom up, so the region's lowest row comes first, height minus bottom
    // rows into the buffer.
    return ((height - r.bottom) * kPaneSurfaceWidth + r.left) * bytesPerPixel;
}

// A rectangle is given only for the selected pane with zoom switched on; otherwise r is left
// untouched. The mini viewer's rectangle for this pane takes precedence over the stored one.
bool CVideoPaneDlg::ZoomRectangle(RECT& r) const
{
    if (!m_bZoomActive || !m_bSelected)
        return false;
    r = m_rcZoom;
    if (IVideoPanesHost* host = Host())
        if (CMiniViewerWnd* mini = host->MiniViewer())
            r = mini->m_rects[m_nIndex];
    return true;
}

// Converts the picture to 32 bits, cuts out the region, enlarges it to a full picture and converts
// that back to the display's depth. The result is not the caller's to free and has to be drawn
// before the shared scratch buffers are used again. Null means an empty region or missing buffers.
uint8_t* CVideoPaneDlg::ScaleZoomRegion(uint8_t* picture, const BITMAPINFOHEADER& header, const RECT& r, int)
{
    const int height = header.biHeight;
    const int bits = header.biBitCount;
    const int w = r.right - r.left;
    const int h = r.bottom - r.top;
    if (!m_pConvert || !m_pRegion || !m_pScaled || w <= 0 || h <= 0)
        return nullptr;
    const uint8_t* wide = ConvertPixels(m_pConvert, kPaneBufferLimit, picture, kPaneSurfaceWidth, height, bits, 32);
    // The offset is worked out anew with 4 bytes per pixel, because the converted picture may be
    // deeper than the original.
    const int offset32 = ((height - r.bottom) * kPaneSurfaceWidth + r.left) * 4;
    CopyRegion(m_pRegion, wide + offset32, w, h, 32);
    CImageResampler::Scale(reinterpret_cast<const uint32_t*>(m_pRegion), w, h,
                           reinterpret_cast<uint32_t*>(m_pScaled), kPaneSurfaceWidth, height);
    return const_cast<uint8_t*>(
        ConvertPixels(m_pConvert, kPaneBufferLimit, m_pScaled, kPaneSurfaceWidth, height, 32, bits));
}

BOOL CVideoPaneDlg::ShowPicture(uint8_t* picture, BITMAPINFOHEADER* header, const tagPaneFrameHeader& h,
                                bool stretchZoom)
{
    if (!m_hWnd || !picture)
        return FALSE;
    CPaneLock hold(m_csLock);
    // While a status text is set OnPaint shows it instead of the picture, so a new picture has to
    // clear it.
    m_strStatus.Empty();
    BlankEdgeRows(picture, *header);
    if (IsGdiMode()) {
        GdiShowPicture(picture, header, h);
        m_bShown = true;
        return TRUE;
    }
    // The surface height depends on the standard, so a change between NTSC and PAL needs a new
    // renderer, as does a missing one.
    if (m_nRendererNtsc != static_cast<int>(h.ntsc) || !m_pRenderer) {
        m_nRendererNtsc = static_cast<int>(h.ntsc);
        CreateRenderer(m_hWnd);
    } else {
        const int w = ::GetSystemMetrics(SM_CXSCREEN);
        const int hgt = ::GetSystemMetrics(SM_CYSCREEN);
        // A change of the screen's size replaces the renderer too, and the new size is kept for
        // the next comparison.
        if (w != m_nScreenWidth || hgt != m_nScreenHeight) {
            CreateRenderer(m_hWnd);
            m_nScreenWidth = w;
            m_nScreenHeight = hgt;
        }
    }
    if (!m_pRenderer)
        return TRUE;

    const int height = header->biHeight;
    const size_t size = static_cast<size_t>(header->biBitCount / 8) * kPaneSurfaceWidth * height;
    const BITMAPINFO* info = reinterpret_cast<const BITMAPINFO*>(header);
    // The captions go onto the surface in the picture's own drawing call:
    // each surface context costs a copy of the surface under Wine.
    bool captioned = false;
    const auto captions = [&](HDC surface) {
        m_hSurfaceDC = surface;
        DrawCaptions(surface, m_nSurfaceWidth, m_nSurfaceHeight, h);
        m_hSurfaceDC = nullptr;
        captioned = true;
    };
    RECT r;
    if (ZoomRectangle(r)) {
        m_rcZoom = r;
        // After this call m_rcZoom holds picture pixels, and the sizes below are taken from it.
        const int offset = ZoomOffset(m_rcZoom, header->biBitCount / 8, h.ntsc != 0);
        const int w = m_rcZoom.right - m_rcZoom.left;
        const int zh = m_rcZoom.bottom - m_rcZoom.top;
        const bool whole = w >= kPaneSurfaceWidth && zh >= height;
        if (stretchZoom && !whole) {
            // The surface's stretch enlarges the region during play.
            m_pRenderer->DrawImageRegion(m_nSurfaceWidth, m_nSurfaceHeight, m_rcZoom.left, height - m_rcZoom.bottom,
                                         w, zh, picture, size, info, DIB_RGB_COLORS, SRCCOPY, FALSE, captions);
        } else if (!whole && w < kPaneSurfaceWidth && zh < height) {
            // Reached when stretchZoom is false, as in OnRedraw while paused: the slower resampler
            // yields a full-size picture, which is then drawn like an unzoomed one.
            uint8_t* scaled = ScaleZoomRegion(picture, *header, m_rcZoom, offset);
            if (scaled)
                m_pRenderer->DrawImage(m_nSurfaceWidth, m_nSurfaceHeight, kPaneSurfaceWidth, height, scaled, size,
                                       info, DIB_RGB_COLORS, SRCCOPY, FALSE, captions);
        } else if (!whole) {
            // The region spans the full width or height but not both, so the surface's own stretch
            // is used even when paused.
            m_pRenderer->DrawImageRegion(m_nSurfaceWidth, m_nSurfaceHeight, m_rcZoom.left, height - m_rcZoom.bottom,
                                         w, zh, picture, size, info, DIB_RGB_COLORS, SRCCOPY, FALSE, captions);
        } else {
            m_pRenderer->DrawImage(m_nSurfaceWidth, m_nSurfaceHeight, kPaneSurfaceWidth, height, picture, size, info,
                                   DIB_RGB_COLORS, SRCCOPY, FALSE, captions);
        }
    } else {
        m_pRenderer->DrawImage(m_nSurfaceWidth, m_nSurfaceHeight, kPaneSurfaceWidth, height, picture, size, info,
                               DIB_RGB_COLORS, SRCCOPY, FALSE, captions);
    }
    // The callback has not run, so the captions still have to be drawn through a context fetched
    // here. If it has run, m_hSurfaceDC is null again and the next block is skipped.
    if (!captioned)
        m_hSurfaceDC = m_pRenderer->GetSurfaceDC();
    if (m_hSurfaceDC) {
        DrawCaptions(m_hSurfaceDC, m_nSurfaceWidth, m_nSurfaceHeight, h);
        // DirectDraw cannot blit from a surface while its context is out, so it is given back
        // before Present.
        m_pRenderer->ReleaseSurfaceDC(m_hSurfaceDC);
        m_hSurfaceDC = nullptr;
    }
    m_pRenderer->Present();
    m_bShown = true;
    return TRUE;
}

void CVideoPaneDlg::GdiShowPicture(uint8_t* picture, BITMAPINFOHEADER* header, const tagPaneFrameHeader& h)
{
    CRect client;
    GetClientRect(&client);
    // No redraw is asked for, because it would lead through ShowPicture back into this method.
    EnsureBackBuffer(false);
    if (!m_hBackDC)
        return;
    const int height = header->biHeight;
    const BITMAPINFO* info = reinterpret_cast<const BITMAPINFO*>(header);
    const uint8_t* bits = picture;
    int srcX = 0, srcY = 0, srcW = kPaneSurfaceWidth, srcH = height;
    bool copied = false;
    RECT r;
    if (ZoomRectangle(r)) {
        ::SetStretchBltMode(m_hBackDC, HALFTONE);
        m_rcZoom = r;
        const int offset = ZoomOffset(m_rcZoom, header->biBitCount / 8, h.ntsc != 0);
        const int w = m_rcZoom.right - m_rcZoom.left;
        const int zh = m_rcZoom.bottom - m_rcZoom.top;
        if (w < kPaneSurfaceWidth && zh < height) {
            // On success the source is already a full-size picture, so the source rectangle stays
            // whole. On null the unzoomed picture is drawn instead.
            if (const uint8_t* scaled = ScaleZoomRegion(picture, *header, m_rcZoom, offset))
                bits = scaled;
        } else if (w < kPaneSurfaceWidth || zh < height) {
            srcX = m_rcZoom.left;
            // For a bottom-up picture StretchDIBits counts source rows from the bottom.
            srcY = height - m_rcZoom.bottom;
            srcW = w;
            srcH = zh;
        }
    } else {
        ::SetStretchBltMode(m_hBackDC, COLORONCOLOR);
        tagDcPixels pixels;
        // The direct stretch needs access to the buffer's pixels and a buffer of exactly the
        // client size; if either is lacking, StretchDIBits does the work.
        if (m_stretch.Prepare(*header, client.Width(), client.Height()) && GetDcPixels(m_hBackDC, pixels) &&
            pixels.width == client.Width() && pixels.height == client.Height()) {
            // Whole pixels as GDI would take them, without its pixel-by-pixel stretch.
            m_stretch.Stretch(bits, pixels);
            copied = true;
        }
    }
    if (!copied)
        ::StretchDIBits(m_hBackDC, 0, 0, client.Width(), client.Height(), srcX, srcY, srcW, srcH, bits, info,
                        DIB_RGB_COLORS, SRCCOPY);
    // Captions are drawn in the back buffer and the window gets one finished copy, so the picture
    // never appears without them.
    DrawCaptions(m_hBackDC, client.Width(), client.Height(), h);
    HDC window = ::GetDC(m_hWnd);
    ::BitBlt(window, 0, 0, client.Width(), client.Height(), m_hBackDC, 0, 0, SRCCOPY);
    ::ReleaseDC(m_hWnd, window);
}

// Keeps the back buffer while the client size is unchanged and otherwise builds a new one. With
// redraw set the last picture is drawn into it again; in other cases it starts black.
void CVideoPaneDlg::EnsureBackBuffer(bool redraw)
{
    CRect client;
    GetClientRect(&client);
    if (m_hBackDC && m_nBackWidth == client.Width() && m_nBackHeight == client.Height())
        return;
    if (m_hBackDC) {
        ::SelectObject(m_hBackDC, m_hOldBitmap);
        ::DeleteDC(m_hBackDC);
        m_hBackDC = nullptr;
    }
    if (m_hBackBitmap) {
        ::DeleteObject(m_hBackBitmap);
        m_hBackBitmap = nullptr;
    }
    HDC window = ::GetDC(m_hWnd);
    m_hBackDC = ::CreateCompatibleDC(window);
    // A minimised window has an empty client area, yet the bitmap needs at least one pixel.
    const int width = std::max<int>(1, client.Width());
    const int height = std::max<int>(1, client.Height());
    if (m_bih.biBitCount == 32) {
        // On a 32-bit display the back buffer is a DIB section of the
        // display's own layout, so that the icons go into its pixels.
        void* bits = nullptr;
        m_hBackBitmap = CreatePictureSection(window, width, height, &bits);
    }
    if (!m_hBackBitmap)
        m_hBackBitmap = ::CreateCompatibleBitmap(window, width, height);
    ::ReleaseDC(m_hWnd, window);
    m_hOldBitmap = ::SelectObject(m_hBackDC, m_hBackBitmap);
    // The true client size is stored, not the raised one, so that the comparison at the top holds.
    // It must be set before the redraw below, whose own call to this method then returns at once.
    m_nBackWidth = client.Width();
    m_nBackHeight = client.Height();
    ::SetBkMode(m_hBackDC, TRANSPARENT);
    ::SetStretchBltMode(m_hBackDC, HALFTONE);
    if (redraw && m_bShown && m_pCurPicture && m_bih.biSizeImage && m_LastHeader.length > 0)
        ShowPicture(m_pCurPicture, &m_bih, m_LastHeader, true);
    else
        ::PatBlt(m_hBackDC, 0, 0, client.Width(), client.Height(), BLACKNESS);
}

// Four black copies, each shifted by one pixel, form an outline that keeps the text readable on a
// bright picture; the coloured copy goes on top.
void CVideoPaneDlg::DrawOutlinedText(const char* text, HDC hdc, COLORREF colour, int x, int y)
{
    const int n = static_cast<int>(std::strlen(text));
    ::SetBkMode(hdc, TRANSPARENT);
    ::SetTextColor(hdc, RGB(0, 0, 0));
    ::TextOutA(hdc, x - 1, y, text, n);
    ::TextOutA(hdc, x + 1, y, text, n);
    ::TextOutA(hdc, x, y - 1, text, n);
    ::TextOutA(hdc, x, y + 1, text, n);
    ::SetTextColor(hdc, colour);
    ::TextOutA(hdc, x, y, text, n);
}

CString CVideoPaneDlg::ChannelCaption(const tagPaneFrameHeader& h) const
{
    CString name = m_pContainer ? m_pContainer->ChannelName(m_nChannel) : CString();
    if (name.IsEmpty())
        name.Format("CH%d", h.channel);
    return name;
}

CString CVideoPaneDlg::DiagnosticText(const tagPaneFrameHeader& h)
{
    CString text;
    // A key frame of 12345 bytes in NTSC with a nonzero kind reads "R 12.3k [N/M]".
    text.Format("%c %-4.1fk [%c/%c]", h.keyFrame ? 'R' : 'D', h.length / 1000.0, h.ntsc ? 'N' : 'P',
                h.kind != 0 ? 'M' : 'W');
    return text;
}

// Differences of up to 60 seconds give no text. 3700 seconds are 61 whole minutes and read " +
// 01:01"; -90000 seconds are 1500 minutes, more than a day, and read " > - 24:00".
bool CVideoPaneDlg::ClockOffsetText(int64_t d, CString& text)
{
    const int64_t magnitude = d < 0 ? -d : d;
    if (magnitude <= 60)
        return false;
    const char sign = d >= 0 ? '+' : '-';
    const int64_t m = magnitude / 60;
    if (m <= 1440)
        text.Format(" %c %02d:%02d", sign, static_cast<int>(m / 60), static_cast<int>(m % 60));
    else
        text.Format(" > %c 24:00", sign);
    return true;
}

void CVideoPaneDlg::DrawEventMarks(HDC hdc, int height, uint32_t eventBits)
{
    uint32_t table[kEventCodeTableWords];
    const uint32_t* codes = g_pContentCodes->CopyTo(table);
    if (!codes || !m_pContainer)
        return;
    bool motion = false, alarm = false;
    for (int i = 0; i < 31; ++i) {
        if (!(eventBits & (1u << i)))
            continue;
        // Bit i of the event bits selects word i of the table, and the part above the low byte
        // decides: 0x1203 would count as motion, 0x1003 as alarm.
        if (codes[i] >> 8 == 0x12)
            motion = true;
        else if (codes[i] >> 8 == 0x10)
            alarm = true;
    }
    int x = 5;
    const int y = height - 56;
    if (motion) {
        DrawIcon(hdc, m_motionStamp, x, y, kIconWidth, kIconHeight, m_pContainer->m_hMotionIcon,
                 m_pContainer->m_hMotionMask);
        // The alarm icon moves right only beside a motion icon: it stands at 52 then, and at 5
        // when alone.
        x += kIconStep;
    }
    if (alarm)
        DrawIcon(hdc, m_alarmStamp, x, y, kIconWidth, kIconHeight, m_pContainer->m_hAlarmIcon,
                 m_pContainer->m_hAlarmMask);
}

void CVideoPaneDlg::DrawClock(HDC hdc, int height, const tagPaneFrameHeader& h, const char* timeText)
{
    // The frame's own clock: picWord0 plus a signed number of minutes, plus an hour if picByte1 is
    // set. The 16-bit cast restores the sign, so a picHigh16 of -60 takes an hour away.
    const int64_t a = static_cast<int64_t>(h.picWord0) + static_cast<int16_t>(h.picHigh16) * 60 +
                      (h.picByte1 ? 3600 : 0);
    const int zone = DvrZoneIndex(g_DvrStatus);
    // The same moment by the zone and daylight saving settings in g_DvrStatus; the text appears
    // when the two differ by more than a minute.
    const int64_t b = static_cast<int64_t>(h.seconds) + GetZoneBias(zone) +
                      (DvrDstFlag(g_DvrStatus) ? GetDstOffset(h.seconds, zone) : 0);
    CString text;
    if (!ClockOffsetText(b - a, text))
        return;
    SIZE size = {};
    ::GetTextExtentPoint32A(hdc, timeText, static_cast<int>(std::strlen(timeText)), &size);
    // Rounded down to tens so that small changes in the text's width do not move the icon: widths
    // 120 and 129 both give 140.
    const int x = (size.cx + 20) / 10 * 10;
    if (m_pContainer)
        DrawIcon(hdc, m_clockStamp, x, height - 22, kClockWidth, kClockHeight, m_pContainer->m_hClockIcon,
                 m_pContainer->m_hClockMask);
    DrawOutlinedText(text, hdc, kWhite, x + 22, height - 20);
}

void CVideoPaneDlg::DrawIcon(HDC hdc, CPixelStamp& stamp, int x, int y, int w, int h, HBITMAP icon, HBITMAP mask)
{
    if (!icon || !mask)
        return;
    tagDcPixels pixels;
    // With direct access to the pixels the icon is drawn once into the stamp, at its own origin,
    // and then copied from there. The text and background colours go along because GDI uses them
    // when it copies a monochrome bitmap to a colour context.
    if (GetDcPixels(hdc, pixels) &&
        stamp.Prepare(w, h, ::GetTextColor(hdc), ::GetBkColor(hdc),
                      [&](HDC picture) { DrawMasked(picture, IconDC(), 0, 0, w, h, icon, mask); })) {
        stamp.Stamp(pixels, x, y);
        return;
    }
    DrawMasked(hdc, IconDC(), x, y, w, h, icon, mask);
}

HDC CVideoPaneDlg::IconDC()
{
    // One memory context for the pane's life: making one for every icon of
    // every picture cost more than drawing it.
    if (!m_hIconDC)
        m_hIconDC = ::CreateCompatibleDC(nullptr);
    return m_hIconDC;
}

// Draws all overlays of a picture, on the renderer's surface as well as in the back buffer; width
// and height are those of the target, not of the picture. The font is made on first use and kept
// until the destructor.
void CVideoPaneDlg::DrawCaptions(HDC hdc, int width, int height, const tagPaneFrameHeader& h)
{
    if (!m_hCaptionFont)
        m_hCaptionFont = MakeFont(12, 6);
    HGDIOBJ old = ::SelectObject(hdc, m_hCaptionFont);
    DrawOutlinedText(ChannelCaption(h), hdc, kWhite, 5, 5);
    // The event bits are read from the header's gopNumber field.
    DrawEventMarks(hdc, height, h.gopNumber);
    IVideoPanesHost* host = Host();
    if (host && host->Diagnostics())
        DrawOutlinedText(DiagnosticText(h), hdc, kDiagnosticColour, width - 100, height - 20);
    char timeText[kDateTextSize] = {};
    FormatTimeText(timeText, h.picWord0, static_cast<int16_t>(h.picHigh16), h.picByte1);
    DrawOutlinedText(timeText, hdc, kWhite, 5, height - 20);
    // Gets the time text as well, because its measured width decides where the clock icon goes.
    DrawClock(hdc, height, h, timeText);
    ::SelectObject(hdc, old);
}

// Puts a black pane with caption, time and notice straight into the window by GDI, in renderer
// mode too. m_bShown, m_LastHeader and the current picture keep their values.
void CVideoPaneDlg::ShowCorrupted(const tagPaneFrameHeader& h)
{
    if (!m_hWnd)
        return;
    CPaneLock hold(m_csLock);
    ::InterlockedIncrement(&m_nCorruptedShown);
    EnsureBackBuffer(false);
    if (!m_hBackDC)
        return;
    CRect client;
    GetClientRect(&client);
    ::PatBlt(m_hBackDC, 0, 0, client.Width(), client.Height(), BLACKNESS);
    HFONT font = MakeFont(12, 6);
    HGDIOBJ old = ::SelectObject(m_hBackDC, font);
    DrawOutlinedText(ChannelCaption(h), m_hBackDC, kWhite, 5, 5);
    char timeText[kDateTextSize] = {};
    FormatTimeText(timeText, h.picWord0, static_cast<int16_t>(h.picHigh16), h.picByte1);
    DrawOutlinedText(timeText, m_hBackDC, kWhite, 5, client.Height() - 20);
    HFONT big = MakeFont(32, 0);
    ::SelectObject(m_hBackDC, big);
    CString corrupted;
    corrupted.LoadString(IDS_CORRUPTED);
    // Fixed distances from the centre; the text is not measured.
    DrawOutlinedText(corrupted, m_hBackDC, kCorruptedColour, client.Width() / 2 - 75, client.Height() / 2 - 15);
    ::SelectObject(m_hBackDC, old);
    ::DeleteObject(font);
    ::DeleteObject(big);
    HDC window = ::GetDC(m_hWnd);
    ::BitBlt(window, 0, 0, client.Width(), client.Height(), m_hBackDC, 0, 0, SRCCOPY);
    ::ReleaseDC(m_hWnd, window);
}

void CVideoPaneDlg::FillBlack()
{
    if (m_pRenderer && !IsGdiMode()) {
        m_pRenderer->FillColor(RGB(0, 0, 0));
        m_pRenderer->Present();
        return;
    }
    EnsureBackBuffer(false);
    if (!m_hBackDC)
        return;
    ::PatBlt(m_hBackDC, 0, 0, m_nBackWidth, m_nBackHeight, BLACKNESS);
    HDC window = ::GetDC(m_hWnd);
    ::BitBlt(window, 0, 0, m_nBackWidth, m_nBackHeight, m_hBackDC, 0, 0, SRCCOPY);
    ::ReleaseDC(m_hWnd, window);
}

// With m_bShown false a repaint or redraw does not bring the old picture back. m_strStatus is left
// alone, which ShowStatus relies on.
void CVideoPaneDlg::ClearPicture()
{
    CPaneLock hold(m_csLock);
    if (m_hWnd)
        FillBlack();
    m_bShown = false;
    m_rcZoom = {0, 0, kThumbWidth, kThumbHeight};
    m_nLastTime = 0;
    m_nMiniTime = 0;
}

void CVideoPaneDlg::ShowStatus(uint16_t code)
{
    if (code == kStatusVideoLoss) {
        CString text;
        text.LoadString(IDS_VIDEO_LOSS);
        // "Video Loss Cam. %d" without its number.
        m_strStatus = text.GetLength() > 3 ? text.Left(text.GetLength() - 3) : text;
    }
    // The text is set before this, and the Invalidate that follows makes OnPaint draw it on the
    // cleared pane. A code other than video loss leaves the text as it was.
    ClearPicture();
    if (m_hWnd)
        Invalidate(FALSE);
}

void CVideoPaneDlg::PaintStatus(CDC& dc)
{
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, RGB(0, 0, 0));
    HFONT font = MakeFont(12, 6);
    HGDIOBJ old = ::SelectObject(dc.GetSafeHdc(), font);
    ::SetBkMode(dc.GetSafeHdc(), TRANSPARENT);
    ::SetTextColor(dc.GetSafeHdc(), kStatusColour);
    ::TextOutA(dc.GetSafeHdc(), 5, 5, m_strStatus, m_strStatus.GetLength());
    ::SelectObject(dc.GetSafeHdc(), old);
    ::DeleteObject(font);
}

void CVideoPaneDlg::OnPaint()
{
    // Created before any return: it validates the update region, and without that Windows would go
    // on sending WM_PAINT.
    CPaintDC dc(this);
    CPaneLock hold(m_csLock);
    if (!m_strStatus.IsEmpty()) {
        PaintStatus(dc);
        return;
    }
    if (!IsGdiMode() && m_pRenderer) {
        m_pRenderer->Present();
        return;
    }
    // After a change of size this also draws the last picture again at the new size before the
    // copy.
    EnsureBackBuffer(true);
    if (m_hBackDC)
        ::BitBlt(dc.GetSafeHdc(), 0, 0, m_nBackWidth, m_nBackHeight, m_hBackDC, 0, 0, SRCCOPY);
}

void CVideoPaneDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    if (!IsGdiMode()) {
        CPaneLock hold(m_csLock);
        if (m_pRenderer) {
            // The renderer's target rectangle has to follow the window before the surface is
            // presented again.
            m_pRenderer->UpdateDestRect();
            m_pRenderer->Present();
        }
    } else {
        // The repaint finds a back buffer of the wrong size and rebuilds it.
        Invalidate(FALSE);
    }
}

BOOL CVideoPaneDlg::OnEraseBkgnd(CDC*)
{
    // Claiming the background as erased avoids a flash before OnPaint covers the whole pane.
    return TRUE;
}

void CVideoPaneDlg::OnLButtonDown(UINT, CPoint)
{
    // The pane does not select itself; it reports its index to the container.
    if (m_pContainer && m_pContainer->GetSafeHwnd())
        m_pContainer->SendMessage(PANE_CLICK, static_cast<WPARAM>(m_nIndex));
}

void CVideoPaneDlg::OnLButtonDblClk(UINT, CPoint)
{
    if (m_pContainer && m_pContainer->GetSafeHwnd())
        m_pContainer->SendMessage(PANE_ZOOM, static_cast<WPARAM>(m_nIndex));
}

LRESULT CVideoPaneDlg::OnSelect(WPARAM wParam, LPARAM)
{
    CPaneLock hold(m_csLock);
    // Recorded before the checks, so the selection holds even if the host is not ready yet.
    m_bSelected = wParam != 0;
    IVideoPanesHost* host = Host();
    if (!host || !host->IsMainWindowUp() || !host->HasNetThread())
        return 0;
    if (m_bSelected) {
        // Zero makes the next shown picture differ in time, so that it reaches the mini viewer at
        // once.
        m_nMiniTime = 0;
        m_bZoomActive = host->PaneZoomFlag(m_nIndex);
    } else {
        m_bZoomActive = false;
    }
    // While playback is stopped no new frame would show the change, so the mini viewer and the
    // pane are refreshed from the current picture.
    if (!host->IsPlaying()) {
        if (m_bSelected && m_bShown)
            if (CMiniViewerWnd* mini = host->MiniViewer())
                mini->ShowPicture(m_nChannel, m_pCurPicture, &m_bih);
        // Posted rather than called, so the redraw runs after this handler has returned and
        // released the lock.
        PostMessage(PANE_REDRAW, static_cast<WPARAM>(m_nIndex));
    }
    return 0;
}

LRESULT CVideoPaneDlg::OnRedraw(WPARAM wParam, LPARAM)
{
    if (static_cast<int>(wParam) != m_nIndex || !m_hWnd)
        return 0;
    CPaneLock hold(m_csLock);
    IVideoPanesHost* host = Host();
    // Only for a stopped pane with a picture on show; during play the next frame redraws it
    // anyway. The false argument selects the resampled zoom.
    if (m_bSelected && m_bShown && host && host->HasNetThread() && !host->IsPlaying())
        ShowPicture(m_pCurPicture, &m_bih, m_LastHeader, false);
    return 0;
}

void CVideoPaneDlg::UpdateMiniViewer()
{
    IVideoPanesHost* host = Host();
    if (!host)
        return;
    // During play the mini viewer gets key frames and the first picture of each new second: of
    // shown frames at seconds 100, 100 and 101 the second is skipped unless it is a key frame.
    if (host->IsPlaying() && !m_LastHeader.keyFrame && m_nLastTime == m_nMiniTime)
        return;
    m_nMiniTime = m_nLastTime;
    if (CMiniViewerWnd* mini = host->MiniViewer())
        mini->ShowPicture(m_nChannel, m_pCurPicture, &m_bih);
}
