// The video display's still pictures: a snapshot written as a bitmap file,
// and a printout of one page, each with a memo.
#include "framework/Framework.h"

#include "brimlet/VideoDlg.h"

#include "brimlet/PlayerMemoDlg.h"
#include "brimlet/PBNetCtrl.h"
#include "moravel/windows/PictureRebuild.h"
#include "brimlet/PlayerTexts.h"
#include "moravel/windows/PrintPage.h"
#include "moravel/windows/Snapshot.h"
#include "moravel/windows/EventCodes.h"

#include <cstring>

namespace {

BITMAPINFOHEADER CaptureHeader(int width, int height, int bitsPerPixel)
{
    // Zeroing the structure leaves the resolution and palette fields at 0.
    BITMAPINFOHEADER header = {};
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = static_cast<WORD>(bitsPerPixel);
    header.biCompression = BI_RGB;
    // Rows are counted without padding, which holds only while a row's bytes are a multiple of
    // four. A 24-bit row of 352 pixels is 1056 bytes, so 240 lines give 253440.
    header.biSizeImage = static_cast<DWORD>(width * height * (bitsPerPixel / 8));
    return header;
}

}  // namespace

const CVideoDlg::CacheEntry* CVideoDlg::ShownEntry() const
{
    if (m_nShown < 0 || m_nShown >= static_cast<int>(m_cache.size()))
        return nullptr;
    // The pointer leads into m_cache, so it is good only while the caller holds the lock and the
    // cache is not resized.
    return &m_cache[m_nShown];
}

CString CVideoDlg::TimeText()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    return m_strTimeText;
}

// Touches no member of the dialog, so it takes no lock and callers need not hold one.
CString CVideoDlg::FormatEventText(uint32_t eventMask)
{
    uint32_t codes[brimlet::kContentTableWords];
    std::string text = FormatEventCaption(eventMask, brimlet::g_EventCodes.CopyTo(codes), LoadPlayerText(29),
                                          LoadPlayerText(30));
    return CString(text.c_str());
}

// Hands the cached pictures from place 0 up to the shown one to RedecodePictures, since a
// predicted picture needs those before it: with m_nShown at 5, six entries go in. Neither of the
// dialog's own decoders is passed along. With nothing shown the list is empty and the height comes
// from m_current.
void CVideoDlg::RedecodeForCapture(bool forPrint)
{
    // The lock is recursive because the save and print handlers call this while already holding
    // it.
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (m_captureBuffer.size() * sizeof(uint32_t) < kCaptureBytes)
        m_captureBuffer.assign(kCaptureBytes / sizeof(uint32_t), 0);
    const CacheEntry* shown = ShownEntry();
    const tagFrameHeader& frame = shown ? shown->header : m_current;
    const int height = frame.ntsc ? kNtscHeight : kPalHeight;
    const int bits = forPrint ? 32 : 24;
    std::vector<tagRebuildEntry> entries;
    for (int i = 0; i <= m_nShown && i < static_cast<int>(m_cache.size()); ++i) {
        const CacheEntry& e = m_cache[i];
        tagRebuildEntry r;
        r.state = e.state;
        r.tagged = e.header.tagged != 0;
        // Only the address of the cached data is taken, so the lock must stay held until
        // RedecodePictures has returned.
        r.data = e.data.data();
        r.length = e.data.size();
        entries.push_back(r);
    }
    auto* capture = reinterpret_cast<uint8_t*>(m_captureBuffer.data());
    RedecodePictures(entries, height, bits, capture, kCaptureBytes);
    m_captureHeader = CaptureHeader(kWidth, height, bits);
    if (!forPrint)
        return;
    if (m_printBuffer.size() * sizeof(uint32_t) < kPrintBytes)
        m_printBuffer.assign(kPrintBytes / sizeof(uint32_t), 0);
    // The last argument counts 32-bit elements, whereas kPrintBytes counts bytes.
    EnlargeForPrint(m_captureBuffer.data(), height, m_printBuffer.data(), m_printBuffer.size());
    // From here the header describes m_printBuffer and no longer the capture buffer: a 240-line
    // picture becomes 960 lines.
    m_captureHeader = CaptureHeader(kPrintWidth, height * kPrintScale, 32);
}

// Takes the picture and a copy of its frame header before the dialogs open, because frames may
// keep arriving while the user types. The file name and event text are then built from that copy.
// Cancelling either dialog writes nothing.
LRESULT CVideoDlg::OnSaveImage(WPARAM, LPARAM)
{
    if (!m_hWnd)
        return 0;
    tagFrameHeader frame;
    {
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        // Clearing the whole buffer keeps remains of an earlier capture out of areas that decoding
        // does not fill.
        m_captureBuffer.assign(kCaptureBytes / sizeof(uint32_t), 0);
        const CacheEntry* shown = ShownEntry();
        frame = shown ? shown->header : m_current;
        const int height = frame.ntsc ? kNtscHeight : kPalHeight;
        const size_t pixels = static_cast<size_t>(kWidth) * height;
        // A 24-bit display shows the picture as the file keeps it (the
        // decoded picture's colours without its fourth byte); others decode
        // the picture group again.
        if (g_nDisplayDepth == 24 && shown && shown->state == -1 &&
            shown->picture.size() >= pixels * kPictureBytesPerPixel) {
            // The size test above guarantees four bytes for each pixel, 337920 for 240 lines, so
            // the copy cannot read past the cached picture.
            const uint8_t* from = shown->picture.data();
            auto* to = reinterpret_cast<uint8_t*>(m_captureBuffer.data());
            // Row order is the same on both sides and neither has row padding, so one run covers
            // the picture: pixel 10 moves from byte 40 to byte 30.
            for (size_t i = 0; i < pixels; ++i, from += kPictureBytesPerPixel, to += 3)
                std::memcpy(to, from, 3);
            m_captureHeader = CaptureHeader(kWidth, height, 24);
        } else {
            RedecodeForCapture(false);
        }
    }
    // The lock is released before this point; holding it during a modal dialog would block any
    // thread waiting for it.
    CPlayerMemoDlg memo;
    memo.m_bSaveMode = true;
    if (memo.DoModal() != IDOK)
        return 0;
    // Widened to 64 bits before the bias is added, so the sum cannot wrap at the 32-bit limit.
    int64_t local = static_cast<int64_t>(frame.seconds) + brimlet::GetDvrTimeBias(frame.seconds);
    CString name = SnapshotFileName(frame.channel, local);
    CFileDialog dialog(FALSE, "*.bmp", name,
                       OFN_OVERWRITEPROMPT | OFN_CREATEPROMPT | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_ENABLESIZING,
                       "Windows Bitmap File (*.bmp)|*.bmp||", m_pOwner);
    if (dialog.DoModal() != IDOK)
        return 0;
    CString path = dialog.GetPathName();
    CString ending = path.Right(3);
    // Upper case is used for the comparison only: "a.bmp" and "a.BMP" stay as they are, while
    // "a.jpg" becomes "a.jpg.bmp".
    ending.MakeUpper();
    if (ending != "BMP")
        path += ".bmp";
    CString timeText = TimeText();
    CString eventText = frame.events ? FormatEventText(frame.events) : CString();
    tagSnapshot shot;
    shot.picture = reinterpret_cast<const uint8_t*>(m_captureBuffer.data());
    // The size comes from the header that the capture above filled in, so it fits whichever of the
    // two ways produced the picture.
    shot.width = m_captureHeader.biWidth;
    shot.height = m_captureHeader.biHeight;
    shot.channel = m_nSelectedChannel.load();
    shot.timeText = timeText;
    shot.eventText = eventText;
    shot.memo = memo.m_strMemo;
    // A picture that could not be written is not lost in silence.
    if (!WriteSnapshot(path, shot)) {
        CString text;
        text.Format("%s\n%s", static_cast<LPCSTR>(LoadPlayerText(19)), static_cast<LPCSTR>(path));
        PlayerMessageBox(m_hWnd, text);
    }
    return 0;
}

// Asks for the memo first and captures afterwards, so the page shows the picture on screen when
// the memo is confirmed, not when printing was requested.
LRESULT CVideoDlg::OnPrintImage(WPARAM, LPARAM)
{
    if (!m_hWnd)
        return 0;
    CPlayerMemoDlg memo;
    memo.m_bSaveMode = false;
    if (memo.DoModal() != IDOK)
        return 0;
    tagFrameHeader frame;
    {
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        m_captureBuffer.assign(kCaptureBytes / sizeof(uint32_t), 0);
        const CacheEntry* shown = ShownEntry();
        frame = shown ? shown->header : m_current;
        // Called under the same lock as the header copy, so the picture and the channel and events
        // printed with it belong to one frame.
        RedecodeForCapture(true);
    }
    CPrintDialog dialog(FALSE, PD_ALLPAGES | PD_USEDEVMODECOPIES | PD_NOPAGENUMS | PD_HIDEPRINTTOFILE | PD_NOSELECTION,
                        this);
    if (dialog.DoModal() != IDOK)
        return 0;
    HDC printerDC = dialog.GetPrinterDC();
    if (!printerDC)
        return 0;
    SYSTEMTIME now;
    GetLocalTime(&now);
    tagPrintPage page;
    page.picture = m_printBuffer.data();
    // RedecodeForCapture(true) left this header describing the enlarged 32-bit picture, which
    // matches m_printBuffer.
    page.header = m_captureHeader;
    page.channel = frame.channel;
    page.timeText = TimeText();
    page.eventText = frame.events ? FormatEventText(frame.events) : CString();
    page.memo = memo.m_strMemo;
    page.month = now.wMonth;
    page.day = now.wDay;
    page.year = now.wYear % 1000;
    page.dateLabel = LoadPlayerText(10);
    page.channelLabel = LoadPlayerText(11);
    page.recordingLabel = LoadPlayerText(12);
    page.eventLabel = LoadPlayerText(13);
    page.memoLabel = LoadPlayerText(14);
    CDC printer;
    printer.Attach(printerDC);
    PrintPicturePage(&printer, page);
    // Detaching first keeps the CDC destructor from deleting the handle as well, so the printer
    // context is deleted exactly once.
    printer.Detach();
    ::DeleteDC(printerDC);
    return 0;
}
