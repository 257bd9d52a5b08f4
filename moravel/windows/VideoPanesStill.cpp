// The video area's still pictures: the selected pane's picture saved as a
// bitmap file with its captions and a memo, or printed on one page with
// the recorder, channel, time, events, memo and the text input recorded
// with it.
#include "framework/Framework.h"

#include "moravel/windows/VideoPanesDlg.h"

#include "moravel/media/DvrTime.h"
#include "moravel/media/MemoDlg.h"
#include "moravel/media/PBNetCtrl.h"
#include "moravel/windows/DateTimeText.h"
#include "moravel/windows/EventCodes.h"
#include "moravel/windows/PictureRebuild.h"
#include "moravel/windows/PrintPage.h"
#include "moravel/windows/ProcessTexts.h"
#include "moravel/windows/Snapshot.h"
#include "resources/moravel/StillRes.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

constexpr UINT kFileOpenFailed = 61214;  // "File Open Failed."
constexpr UINT kTextLabel = 61132;       // "Text"

CString LoadText(UINT id)
{
    CString text;
    text.LoadString(id);
    return text;
}

// The ntsc flag in the frame header alone picks the height. The still header, the 24-bit copy and
// the snapshot all take it from here, so they agree on how many lines the buffer holds.
int PictureHeight(const tagPaneFrameHeader& frame)
{
    return frame.ntsc ? kNtscHeight : kPalHeight;
}

// Holds a pane's lock for a scope.
class CStillLock {
public:
    // A critical section may be entered again by the thread that owns it. TakeStill relies on
    // this: it holds the pane's lock while CaptureImages takes it a second time.
    explicit CStillLock(CRITICAL_SECTION& cs) : m_cs(cs) { ::EnterCriticalSection(&m_cs); }
    ~CStillLock() { ::LeaveCriticalSection(&m_cs); }
    CStillLock(const CStillLock&) = delete;
    CStillLock& operator=(const CStillLock&) = delete;

private:
    CRITICAL_SECTION& m_cs;
};

}  // namespace

// Null when no pane is selected (m_nSelected is -1 and Pane refuses it), when its window does not
// exist, during playback, or when the pane shows no picture. The lock covers only the test and is
// free again on return, so callers take the frame itself through TakeStill.
CVideoPaneDlg* CVideoPanesDlg::StillPane()
{
    CVideoPaneDlg* pane = Pane(m_nSelected);
    if (!pane || !pane->m_hWnd || Host()->IsPlaying())
        return nullptr;
    CStillLock hold(pane->m_csLock);
    return pane->m_bShown && pane->m_LastHeader.length > 0 ? pane : nullptr;
}

// An unnamed channel falls back to its number: channel 3 without a name reads "CH3".
CString CVideoPanesDlg::StillChannelName(const tagPaneFrameHeader& frame) const
{
    CString name = ChannelName(frame.channel);
    if (name.IsEmpty())
        name.Format("CH%d", frame.channel);
    return name;
}

// Always decodes from the selected pane, whatever pane the header came from, so the two must
// belong together. On return m_StillHeader describes m_pStill, or m_pPrint when a printout was
// enlarged.
void CVideoPanesDlg::CaptureImages(const tagPaneFrameHeader& frame, bool forPrint)
{
    CVideoPaneDlg* pane = Pane(m_nSelected);
    if (!pane || !m_pStill)
        return;
    const int height = PictureHeight(frame);
    // EnlargeForPrint reads whole 32-bit pixels, so a printout is decoded at that depth; a saved
    // file takes three bytes a pixel.
    const int bits = forPrint ? 32 : 24;
    {
        // The frame thread may store a group while stepping: the list is
        // read under the pane's lock, and entries too short to hold a
        // picture behind their sub-header are skipped by the rebuild.
        CStillLock hold(pane->m_csLock);
        std::vector<tagRebuildEntry> entries;
        // m_nLastIndex is inclusive, so a negative one gives an empty list. The capacity and the
        // null test keep the walk inside the allocated group.
        for (int i = 0; i <= pane->m_nLastIndex && i < pane->m_nCapacity && pane->m_pGop; ++i) {
            const tagGopEntry& e = pane->m_pGop[i];
            tagRebuildEntry r;
            r.state = e.state;
            r.tagged = e.header.tagged != 0;
            // The pointer is only borrowed from the group. The decoding therefore has to finish
            // inside this scope, before the frame thread can replace the data.
            r.data = e.data.get();
            r.length = e.data ? e.header.length : 0;
            entries.push_back(r);
        }
        RedecodePictures(entries, height, bits, m_pStill, kPaneBufferBytes);
    }
    m_StillHeader.biSize = sizeof(BITMAPINFOHEADER);
    m_StillHeader.biWidth = kPaneSurfaceWidth;
    m_StillHeader.biHeight = height;
    m_StillHeader.biPlanes = 1;
    m_StillHeader.biCompression = BI_RGB;
    m_StillHeader.biBitCount = static_cast<WORD>(bits);
    m_StillHeader.biSizeImage = static_cast<DWORD>(kPaneSurfaceWidth * height * bits / 8);
    // For a saved picture the header is complete here. Without a print buffer it likewise keeps
    // describing the picture in m_pStill.
    if (!forPrint || !m_pPrint)
        return;
    // The capacity is counted in pixels, not bytes: 6488064 / 4 = 1622016, which is 1408 x 1152.
    EnlargeForPrint(reinterpret_cast<const uint32_t*>(m_pStill), height, reinterpret_cast<uint32_t*>(m_pPrint),
                    kPrintBufferBytes / 4);
    m_StillHeader.biWidth = kPrintWidth;
    m_StillHeader.biHeight = height * kPrintScale;
    m_StillHeader.biSizeImage = static_cast<DWORD>(kPrintWidth * height * kPrintScale * 4);
}

// Text beyond 63 characters is cut, and the result always ends in a terminator. A null out is
// ignored.
void CVideoPanesDlg::EventCaption(char* out, uint32_t eventBits)
{
    if (!out)
        return;
    uint32_t codes[kEventCodeTableWords];
    const std::string text = FormatEventCaption(eventBits, g_pContentCodes->CopyTo(codes), LoadText(IDS_MOTION),
                                                LoadText(IDS_INPUT_ALARM));
    std::snprintf(out, kEventCaptionSize, "%s", text.c_str());
}

// Holds the lock from reading the header to the end of the copy or decoding, so header, depth and
// picture belong to the same frame. The caller must have checked m_pStill, and pane must be the
// selected one because CaptureImages looks it up again.
tagPaneFrameHeader CVideoPanesDlg::TakeStill(CVideoPaneDlg* pane, bool forPrint)
{
    CStillLock hold(pane->m_csLock);
    const tagPaneFrameHeader frame = pane->m_LastHeader;
    // Clears the previous still, so none of it shows where the new picture fills less than the
    // buffer.
    std::memset(m_pStill, 0, kPaneBufferBytes);
    m_StillHeader = pane->m_bih;
    // A picture kept as 24 bits is the saved file's picture as it stands;
    // other depths, and every printout, decode the group again.
    if (!forPrint && pane->m_bih.biBitCount == 24 && pane->m_pCurPicture) {
        std::memcpy(m_pStill, pane->m_pCurPicture, static_cast<size_t>(kPaneSurfaceWidth) * PictureHeight(frame) * 3);
        // The header was copied from the pane as a whole; its height has to match the lines just
        // copied.
        m_StillHeader.biHeight = PictureHeight(frame);
    } else {
        CaptureImages(frame, forPrint);
    }
    return frame;
}

// The picture is taken before the two dialogs open, so the file shows what was on screen when the
// command was given. Cancelling either dialog writes nothing.
void CVideoPanesDlg::SaveImage()
{
    CVideoPaneDlg* pane = StillPane();
    if (!pane || !m_pStill)
        return;
    const tagPaneFrameHeader frame = TakeStill(pane, false);
    CString memo;
    if (!AskMemo(true, memo))
        return;
    // Widened to 64 bits before the bias is added, so the sum cannot overflow a 32-bit time.
    const int64_t local = static_cast<int64_t>(frame.seconds) + GetDvrTimeBias(frame.seconds);
    CString path;
    if (!AskSavePath(SnapshotFileName(frame.channel, local), path))
        return;
    // Compared in upper case: "gate.bmp" and "gate.BMP" stay as they are, while "gate.jpg" becomes
    // "gate.jpg.bmp".
    CString ending = path.Right(3);
    ending.MakeUpper();
    if (ending != "BMP")
        path += ".bmp";

    CString title;
    title.Format("%s  %s", static_cast<LPCSTR>(g_strDvrDisplayName), static_cast<LPCSTR>(StillChannelName(frame)));
    char timeText[kDateTextSize];
    FormatTimeText(timeText, frame.picWord0, static_cast<int16_t>(frame.picHigh16), frame.picByte1);
    // The event bits arrive in gopNumber; when it is zero the caption stays an empty string.
    char events[kEventCaptionSize] = {};
    if (frame.gopNumber)
        EventCaption(events, frame.gopNumber);
    tagSnapshot shot;
    shot.picture = m_pStill;
    shot.width = kPaneSurfaceWidth;
    shot.height = PictureHeight(frame);
    shot.channel = frame.channel;
    shot.title = title;
    shot.timeText = timeText;
    shot.eventText = events;
    shot.memo = memo;
    // A file that cannot be made is said, not passed over in silence.
    if (!WriteSnapshot(path, shot))
        ShowMessage(kFileOpenFailed);
}

// Unlike SaveImage, this asks for the memo first and takes the picture afterwards, but still
// before the printer is chosen.
void CVideoPanesDlg::PrintImage()
{
    CVideoPaneDlg* pane = StillPane();
    if (!pane || !m_pStill || !m_pPrint)
        return;
    CString memo;
    if (!AskMemo(false, memo))
        return;
    const tagPaneFrameHeader frame = TakeStill(pane, true);
    HDC printer = AskPrinter();
    if (!printer)
        return;
    // Milliseconds become the fraction of a second, so 250 adds 0.25, and FindText can look for
    // the text nearest to the exact picture.
    const double t = frame.seconds + frame.milliseconds / 1000.0;
    std::unique_ptr<char[]> text = Host()->FindText(t, frame.channel);

    char recorded[kDateTextSize];
    FormatTimeText(recorded, frame.picWord0, static_cast<int16_t>(frame.picHigh16), frame.picByte1);
    char today[kDateTextSize];
    FormatDateText(today, static_cast<int64_t>(std::time(nullptr)), 0, 0);
    char events[kEventCaptionSize] = {};
    EventCaption(events, frame.gopNumber);

    tagPrintPage page;
    // Picture and header go together: CaptureImages left m_StillHeader with the enlarged width and
    // height of m_pPrint.
    page.picture = m_pPrint;
    page.header = m_StillHeader;
    page.channel = frame.channel;
    page.userLine.Format("%s%s", static_cast<LPCSTR>(LoadText(IDS_PRINT_USER)), static_cast<LPCSTR>(g_strUserName));
    page.dateLine.Format("%s%s", static_cast<LPCSTR>(LoadText(IDS_PRINT_DATE)), today);
    page.dvrLabel = LoadText(IDS_DVR_NAME);
    page.dvrName = g_strDvrDisplayName;
    page.channelLabel = LoadText(IDS_PRINT_CHANNEL);
    page.channelText = StillChannelName(frame);
    page.recordingLabel = LoadText(IDS_PRINT_RECORDED);
    page.timeText = recorded;
    page.eventLabel = LoadText(IDS_PRINT_EVENT);
    page.eventText = events;
    page.memoLabel = LoadText(IDS_PRINT_MEMO);
    page.memo = memo;
    if (text) {
        page.textLabel = LoadText(kTextLabel);
        page.text = text.get();
    }
    CDC dc;
    dc.Attach(printer);
    PrintPicturePage(&dc, page, "Moravel Image Print");
    // Detached first, because the CDC destructor would delete the context as well and it would be
    // deleted twice.
    dc.Detach();
    ::DeleteDC(printer);
}

// The memo is left untouched when the dialog is cancelled.
bool CVideoPanesDlg::AskMemo(bool saveMode, CString& memo)
{
    CMemoDlg dialog;
    dialog.m_bSaveMode = saveMode;
    if (dialog.DoModal() != IDOK)
        return false;
    memo = dialog.m_strMemo;
    return true;
}

bool CVideoPanesDlg::AskSavePath(const CString& proposed, CString& path)
{
    CFileDialog dialog(FALSE, "*.bmp", proposed,
                       OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_NOCHANGEDIR | OFN_EXTENSIONDIFFERENT |
                           OFN_CREATEPROMPT | OFN_ENABLESIZING,
                       "Windows Bitmap File (*.bmp)|*.bmp||", Host()->MainWindow());
    if (dialog.DoModal() != IDOK)
        return false;
    path = dialog.GetPathName();
    return true;
}

// The page range and selection choices are disabled because the job is a single page. Ownership of
// the context passes to PrintImage.
HDC CVideoPanesDlg::AskPrinter()
{
    CPrintDialog dialog(FALSE,
                        PD_ALLPAGES | PD_NOPAGENUMS | PD_NOSELECTION | PD_HIDEPRINTTOFILE |
                            PD_USEDEVMODECOPIESANDCOLLATE,
                        nullptr);
    if (dialog.DoModal() != IDOK)
        return nullptr;
    return dialog.GetPrinterDC();
}

void CVideoPanesDlg::ShowMessage(UINT textId)
{
    AfxMessageBox(textId, MB_OK | MB_ICONWARNING);
}
