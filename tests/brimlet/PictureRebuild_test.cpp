/*
 * Checks that a picture group decoded again gives the same pixels as a fresh decoder fed with the
 * same payloads. Encoded sample pictures go first straight into RedecodePictures and
 * EnlargeForPrint, then frame by frame into a CVideoDlg, whose capture and print buffers are
 * compared. The last tests send the display its print and save messages, and compare the resulting
 * bitmap file or spooled page with those pixels. Because these messages block while dialogs are
 * open, a timer callback answers the dialogs through the shared g_driver, which must be set for
 * the whole run.
 */
#include "framework/Framework.h"

#include "support/Gtest.h"

#include "brimlet/PBNetCtrl.h"
#include "moravel/windows/PictureRebuild.h"
#include "brimlet/PlayerTexts.h"
#include "brimlet/VideoDlg.h"
#include "brimlet/XvidDecoder.h"
#include "moravel/windows/EventCodes.h"
#include "moravel/windows/ImageResampler.h"
#include "moravel/windows/TimeZone.h"
#include "resources/brimlet/BrimletRes.h"
#include "support/TestPrinter.h"
#include "tests/moravel/media/MediaTestSupport.h"
#include "tools/sample_archive/SampleMedia.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

// Recorder payloads (tag, sub-header, MPEG-4 picture) of one picture group.
std::vector<std::vector<uint8_t>> GroupPayloads(int height, int count, bool tagged, int channel = 1)
{
    std::vector<std::vector<uint8_t>> payloads;
    for (const SamplePicture& p : EncodeSamplePictures(352, height, count, 100, 3)) {
        VideoPayloadSpec spec;
        spec.tagged = tagged;
        spec.channel = channel;
        spec.keyFrame = p.keyFrame;
        spec.ntsc = height == 240;
        // Every payload carries the same time; the times that tell frames apart are set later, in
        // Deliver.
        spec.pictureTime = 1700000000;
        payloads.push_back(MakeVideoPayload(spec, p.bitstream));
    }
    return payloads;
}

// What a decoder of its own makes of the given payloads, in order.
std::vector<uint8_t> DirectDecode(const std::vector<std::vector<uint8_t>>& payloads, const std::vector<int>& order,
                                  int height, int bits, bool tagged)
{
    std::vector<uint8_t> out(static_cast<size_t>(352) * height * bits / 8, 0);
    // A new decoder for each call keeps pictures of an earlier call from influencing this one.
    CXvidDecoder decoder;
    EXPECT_TRUE(decoder.Create(352, height));
    // The picture starts after a 20-byte sub-header, or at 28 when the 8-byte tag comes before it.
    const int offset = tagged ? 28 : 20;
    // Each picture overwrites the same buffer, so the last one in the order remains. Leaving an
    // index out shows what the later pictures look like without it.
    for (int i : order) {
        const auto& p = payloads[static_cast<size_t>(i)];
        EXPECT_TRUE(decoder.Decode(p.data() + offset, static_cast<int>(p.size()) - offset, out.data(), bits));
    }
    return out;
}

// The entries point into the payloads and own nothing, so the payloads must outlive them and must
// not be changed in size meanwhile.
std::vector<tagRebuildEntry> Entries(const std::vector<std::vector<uint8_t>>& payloads, bool tagged)
{
    std::vector<tagRebuildEntry> entries;
    for (const auto& p : payloads) {
        tagRebuildEntry e;
        e.state = -1;
        e.tagged = tagged;
        e.data = p.data();
        e.length = p.size();
        entries.push_back(e);
    }
    return entries;
}

TEST(PictureRebuild, DecodesTheGroupUpToTheCurrentPicture)
{
    for (bool tagged : {true, false}) {
        SCOPED_TRACE(tagged);
        auto payloads = GroupPayloads(240, 5, tagged);
        ASSERT_EQ(payloads.size(), 5u);
        auto entries = Entries(payloads, tagged);
        // The reference buffer starts at zero and this one at 0x55, so the two match only if the
        // whole picture area is written.
        std::vector<uint8_t> capture(kCaptureBytes, 0x55);
        EXPECT_EQ(RedecodePictures(entries, 240, 24, capture.data(), capture.size()), 5);
        auto expected = DirectDecode(payloads, {0, 1, 2, 3, 4}, 240, 24, tagged);
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), capture.begin()));
    }
}

TEST(PictureRebuild, SkipsFramesThatFailedTheirCheckOrHoldNoPicture)
{
    auto payloads = GroupPayloads(240, 4, true);
    ASSERT_EQ(payloads.size(), 4u);
    auto entries = Entries(payloads, true);
    entries[2].state = 1;  // failed its integrity check
    // Entries whose data does not reach past the sub-header.
    tagRebuildEntry shortEntry = entries[1];
    // 28 bytes is exactly tag plus sub-header, which leaves no picture bytes.
    shortEntry.length = 28;
    tagRebuildEntry emptyEntry = entries[1];
    emptyEntry.data = nullptr;
    // The order becomes 0, 1, failed 2, short, empty, 3. A good picture after the bad entries
    // shows that they are passed over and do not end the run, hence a result of 3.
    entries.insert(entries.begin() + 3, {shortEntry, emptyEntry});

    std::vector<uint8_t> capture(kCaptureBytes, 0);
    EXPECT_EQ(RedecodePictures(entries, 240, 24, capture.data(), capture.size()), 3);
    auto expected = DirectDecode(payloads, {0, 1, 3}, 240, 24, true);
    auto withAll = DirectDecode(payloads, {0, 1, 2, 3}, 240, 24, true);
    ASSERT_NE(expected, withAll);  // the skipped frame makes a difference
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), capture.begin()));
}

TEST(PictureRebuild, NoEntriesLeaveTheBufferAsItWas)
{
    std::vector<uint8_t> capture(kCaptureBytes, 0);
    // Nothing to decode gives 0, which callers can tell from the -1 of a refused call.
    EXPECT_EQ(RedecodePictures({}, 288, 32, capture.data(), capture.size()), 0);
    EXPECT_EQ(std::count(capture.begin(), capture.end(), 0), static_cast<long>(capture.size()));
}

TEST(PictureRebuild, RefusesABufferTooSmallOrAnUnknownDepth)
{
    auto payloads = GroupPayloads(288, 1, true);
    auto entries = Entries(payloads, true);
    std::vector<uint8_t> capture(kCaptureBytes, 0);
    // A 32-bit picture of 288 rows needs 352 * 288 * 4 = 405504 bytes; one byte less is refused.
    EXPECT_EQ(RedecodePictures(entries, 288, 32, capture.data(), 352 * 288 * 4 - 1), -1);
    EXPECT_EQ(RedecodePictures(entries, 288, 16, capture.data(), capture.size()), -1);
    EXPECT_EQ(RedecodePictures(entries, 0, 24, capture.data(), capture.size()), -1);
    // The refusals must come before any output, so the buffer is still all zero after the three
    // calls.
    EXPECT_EQ(std::count(capture.begin(), capture.end(), 0), static_cast<long>(capture.size()));
}

TEST(PictureRebuild, PrintPictureIsTheDecodedPictureEnlargedFourTimes)
{
    for (int height : {240, 288}) {
        SCOPED_TRACE(height);
        auto payloads = GroupPayloads(height, 3, true);
        ASSERT_EQ(payloads.size(), 3u);
        // Held as 32-bit words because EnlargeForPrint reads pixels, while RedecodePictures takes
        // the same memory as bytes.
        std::vector<uint32_t> capture(kCaptureBytes / 4, 0);
        ASSERT_EQ(RedecodePictures(Entries(payloads, true), height, 32, reinterpret_cast<uint8_t*>(capture.data()),
                                   kCaptureBytes),
                  3);
        // 32-bit rows hold the colours of the 24-bit ones, row for row (the
        // decoder's two colour conversions may round differently).
        auto rgb = DirectDecode(payloads, {0, 1, 2}, height, 24, true);
        // Counts the colour bytes that differ by more than 2. The shift by 8 * c picks byte c of
        // the 32-bit pixel to set against byte c of the 24-bit one; the fourth byte is ignored.
        int apart = 0;
        for (size_t i = 0; i < static_cast<size_t>(352 * height); ++i)
            for (int c = 0; c < 3; ++c)
                apart += std::abs(static_cast<int>((capture[i] >> (8 * c)) & 0xFF) - rgb[i * 3 + c]) > 2;
        EXPECT_EQ(apart, 0);
        std::vector<uint32_t> print(kPrintBytes / 4, 0);
        ASSERT_TRUE(EnlargeForPrint(capture.data(), height, print.data(), print.size()));
        // Four times each way: 352 becomes 1408, and 240 rows become 960.
        std::vector<uint32_t> expected(static_cast<size_t>(1408) * height * 4, 0);
        CImageResampler::Scale(capture.data(), 352, height, expected.data(), 1408, height * 4);
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), print.begin()));
        // One pixel less than the enlarged picture needs is refused.
        EXPECT_FALSE(EnlargeForPrint(capture.data(), height, print.data(), expected.size() - 1));
    }
}

}  // namespace

// The video display's own rebuild, from the frames it was handed as the
// playback thread hands them.
namespace {

// A parent for the display that is shown without being activated, so running the tests does not
// take the focus from other windows.
class CHostWnd : public CWnd {
public:
    BOOL Make()
    {
        LPCSTR cls = AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_ARROW), nullptr);
        if (!CreateEx(WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW, cls, "still test", WS_POPUP, 900, 600, 360, 300, nullptr,
                      nullptr))
            return FALSE;
        ShowWindow(SW_SHOWNOACTIVATE);
        return TRUE;
    }
};

class VideoStill : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_host.Make());
        ASSERT_TRUE(m_video.Create(&m_host));
        m_video.m_bDirectDraw = false;
        // This must agree with m_channel, which Deliver writes into each frame; the snapshot test
        // moves both to 3.
        m_video.m_nSelectedChannel = 1;
    }
    void TearDown() override
    {
        // The display goes before its parent. The handles are checked because the test framework
        // calls TearDown even when SetUp stopped halfway.
        if (m_video.m_hWnd)
            m_video.DestroyWindow();
        if (m_host.m_hWnd)
            m_host.DestroyWindow();
    }
    // Hands payload n to the display as frame n of a group (groups told
    // apart by their times).
    void Deliver(const std::vector<uint8_t>& payload, int n, bool ntsc)
    {
        // Without a base time of the test's own, the two formats start 1000 seconds apart, so a
        // 240-row group and a 288-row group shown one after the other do not share times. Frame n
        // lies n seconds after the base.
        const uint32_t base = m_baseTime ? m_baseTime : ntsc ? 1700000000u : 1700001000u;
        const uint32_t time = base + static_cast<uint32_t>(n);
        auto frame = std::make_unique<tagVIDEOFRAME>();
        std::memset(frame.get(), 0, kVideoFrameHeaderSize);
        frame->kind = 3;
        frame->channel = m_channel;
        frame->gopNumber = m_events;
        frame->length = static_cast<uint32_t>(payload.size());
        // Fixed at 1, so the payloads handed in have to be built with their tag.
        frame->tagged = 1;
        frame->seconds = time;
        frame->picWord0 = time;
        frame->picLow16 = static_cast<uint32_t>(n);
        frame->ntsc = ntsc ? 1 : 0;
        frame->keyFrame = n == 0 ? 1 : 0;
        // The payload must fit into the frame's data array; nothing here checks its length.
        std::memcpy(frame->data, payload.data(), payload.size());
        // The frame is freed on return, so a later rebuild cannot rely on this pointer.
        m_video.OnVideoFrame(frame.get());
    }
    // Meaningful after RedecodeForCapture(false), which leaves 24-bit rows in the buffer.
    std::vector<uint8_t> Capture24(int height) const
    {
        const auto* p = reinterpret_cast<const uint8_t*>(m_video.m_captureBuffer.data());
        return std::vector<uint8_t>(p, p + static_cast<size_t>(352) * height * 3);
    }
    void ExpectHeader(int width, int height, int bits)
    {
        EXPECT_EQ(m_video.m_captureHeader.biWidth, width);
        EXPECT_EQ(m_video.m_captureHeader.biHeight, height);
        EXPECT_EQ(m_video.m_captureHeader.biBitCount, bits);
        // No row padding enters the size: 352 * 3 = 1056 is already a multiple of 4. The printed
        // picture takes 1408 * 1152 * 4 = 6488064 bytes at 288 rows.
        EXPECT_EQ(m_video.m_captureHeader.biSizeImage, static_cast<DWORD>(width * height * bits / 8));
    }

    CHostWnd m_host;
    CVideoDlg m_video;
    uint8_t m_channel = 1;
    // Zero leaves the choice of the base time to Deliver.
    uint32_t m_baseTime = 0;
    uint32_t m_events = 0;
};

TEST_F(VideoStill, PrintPictureIsTheGroupDecodedAgainAndEnlargedFourTimes)
{
    for (int height : {240, 288}) {
        SCOPED_TRACE(height);
        auto payloads = GroupPayloads(height, 5, true);
        ASSERT_EQ(payloads.size(), 5u);
        for (int n = 0; n < 5; ++n)
            Deliver(payloads[static_cast<size_t>(n)], n, height == 240);

        // True asks for the enlarged 32-bit picture and false for the plain 24-bit one. Both calls
        // rewrite the same header, so each is checked before the next.
        m_video.RedecodeForCapture(true);
        ExpectHeader(1408, height * 4, 32);
        auto decoded = DirectDecode(payloads, {0, 1, 2, 3, 4}, height, 32, true);
        std::vector<uint32_t> expected(static_cast<size_t>(1408) * height * 4);
        CImageResampler::Scale(reinterpret_cast<const uint32_t*>(decoded.data()), 352, height, expected.data(), 1408,
                               height * 4);
        // The buffer may be larger than the picture; the check keeps the comparison within it.
        ASSERT_GE(m_video.m_printBuffer.size(), expected.size());
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), m_video.m_printBuffer.begin()));

        m_video.RedecodeForCapture(false);
        ExpectHeader(352, height, 24);
        EXPECT_EQ(Capture24(height), DirectDecode(payloads, {0, 1, 2, 3, 4}, height, 24, true));
    }
}

TEST_F(VideoStill, AStepBackRebuildsThePictureOnScreen)
{
    auto payloads = GroupPayloads(240, 5, true);
    ASSERT_EQ(payloads.size(), 5u);
    for (int n = 0; n < 5; ++n)
        Deliver(payloads[static_cast<size_t>(n)], n, true);
    Deliver(payloads[2], 2, true);  // shown again from the cache
    m_video.RedecodeForCapture(false);
    auto third = DirectDecode(payloads, {0, 1, 2}, 240, 24, true);
    // Makes sure that the third and fifth pictures differ, or the test would also pass if the
    // rebuild ran to the end of the group.
    ASSERT_NE(third, DirectDecode(payloads, {0, 1, 2, 3, 4}, 240, 24, true));
    EXPECT_EQ(Capture24(240), third);
}

TEST_F(VideoStill, FramesThatFailedTheirCheckOrAreTooShortAreLeftOut)
{
    auto payloads = GroupPayloads(240, 4, true);
    ASSERT_EQ(payloads.size(), 4u);
    std::vector<uint8_t> damaged = payloads[2];
    damaged[damaged.size() / 2] ^= 0x5A;  // the integrity tag no longer matches
    // 25 bytes do not even cover the 28 of tag and sub-header.
    std::vector<uint8_t> tooShort(payloads[1].begin(), payloads[1].begin() + 25);
    Deliver(payloads[0], 0, true);
    Deliver(payloads[1], 1, true);
    Deliver(damaged, 2, true);
    Deliver(tooShort, 3, true);
    // The fourth payload is delivered as frame 4, since the short one took number 3. Five frames
    // go in and three are decoded.
    Deliver(payloads[3], 4, true);
    m_video.RedecodeForCapture(false);
    EXPECT_EQ(Capture24(240), DirectDecode(payloads, {0, 1, 3}, 240, 24, true));
}

TEST_F(VideoStill, WithoutPicturesThePrintoutIsBlack)
{
    m_video.RedecodeForCapture(true);
    // With no frame to tell the format, the page has the size of a 240-row picture: 240 * 4 = 960.
    ExpectHeader(1408, 960, 32);
    ASSERT_GE(m_video.m_printBuffer.size(), static_cast<size_t>(1408 * 960));
    EXPECT_EQ(std::count(m_video.m_printBuffer.begin(), m_video.m_printBuffer.begin() + 1408 * 960, 0u), 1408 * 960);
}

}  // namespace

// Printing as the operator starts it: the memo, then the system's print
// dialog. No printer is installed here; whatever the system shows instead
// is cancelled, and the handler must come back cleanly.
namespace {

// Holds both the answers for the dialogs and what was seen of them. printOk and fileName are used
// up when their dialog is answered, so a test can tell from an emptied fileName that the save
// dialog came.
struct tagPrintDriver {
    bool memoSeen = false;
    std::string memo = "for the file";
    bool printOk = false;             // the print dialog is answered with OK
    std::string fileName;             // typed into a save dialog
    std::string offeredName;          // what the save dialog offered
    std::vector<std::string> others;  // captions of the other dialogs cancelled
    std::vector<std::string> boxTexts;  // texts of the message boxes among them
    HWND answeredSave = nullptr;        // the save dialog once answered (it stays up under its prompt)
};
// A timer callback has no parameter for data of the caller, so the current driver is reached
// through this pointer.
tagPrintDriver* g_driver = nullptr;

constexpr int kFileNameCombo = 0x47c;
constexpr int kFileNameEdit = 0x480;
constexpr int kPrinterCombo = 0x473;

// Runs for each top-level window of the thread and returns TRUE so that the enumeration goes on.
// The order of the tests matters: known dialogs are answered first, and whatever is left is
// recorded and cancelled.
BOOL CALLBACK DriveDialog(HWND window, LPARAM)
{
    char cls[32] = {};
    GetClassNameA(window, cls, sizeof(cls));
    // "#32770" is the window class of the system's dialogs and message boxes.
    if (!IsWindowVisible(window) || std::strcmp(cls, "#32770") != 0)
        return TRUE;
    // Its file name has been used up by now, so without this check the save dialog would fall
    // through to the cancelling at the end while its prompt is still open.
    if (window == g_driver->answeredSave)
        return TRUE;
    char caption[128] = {};
    GetWindowTextA(window, caption, sizeof(caption));
    if (HWND edit = GetDlgItem(window, IDC_MEMO_EDIT)) {
        // The timer may find the memo again before it has closed; the flag keeps the text from
        // being typed twice.
        if (!g_driver->memoSeen) {
            g_driver->memoSeen = true;
            // The characters are sent, so they are all in the edit box before the posted OK is
            // handled. The cast to unsigned char keeps codes above 127 from being sign-extended.
            for (char c : g_driver->memo)
                SendMessageA(edit, WM_CHAR, static_cast<WPARAM>(static_cast<unsigned char>(c)), 1);
            PostMessageA(window, WM_COMMAND, IDOK, 0);
        }
        return TRUE;
    }
    // The file name field may be a combo box or a plain edit box, so both are tried.
    HWND name = GetDlgItem(window, kFileNameCombo);
    if (!name)
        name = GetDlgItem(window, kFileNameEdit);
    if (name && !g_driver->fileName.empty()) {
        char offered[MAX_PATH] = {};
        GetWindowTextA(name, offered, sizeof(offered));
        g_driver->offeredName = offered;
        SetWindowTextA(name, g_driver->fileName.c_str());
        g_driver->fileName.clear();
        g_driver->answeredSave = window;
        PostMessageA(window, WM_COMMAND, IDOK, 0);
        return TRUE;
    }
    if (g_driver->printOk && GetDlgItem(window, kPrinterCombo)) {
        g_driver->printOk = false;
        PostMessageA(window, WM_COMMAND, IDOK, 0);
        return TRUE;
    }
    if (GetDlgItem(window, IDYES)) {  // "create the file?"
        PostMessageA(window, WM_COMMAND, IDYES, 0);
        return TRUE;
    }
    // A dialog that stays up for several timer ticks is recorded once, because its caption equals
    // the last one noted.
    if (g_driver->others.empty() || g_driver->others.back() != caption) {
        g_driver->others.push_back(caption);
        // 0xFFFF is the identifier of the text control in a system message box.
        if (HWND text = GetDlgItem(window, 0xFFFF)) {
            char box[1024] = {};
            GetWindowTextA(text, box, sizeof(box));
            g_driver->boxTexts.push_back(box);
        }
    }
    PostMessageA(window, WM_COMMAND, IDCANCEL, 0);
    return TRUE;
}

void CALLBACK DrivePrinting(HWND, UINT, UINT_PTR, DWORD)
{
    // The dialogs run in the thread that sent the message, so its own windows are all that need
    // searching.
    if (g_driver)
        EnumThreadWindows(GetCurrentThreadId(), DriveDialog, 0);
}

// Sends `message` to the display while the driver answers its dialogs.
void RunDriven(CVideoDlg& video, UINT message, tagPrintDriver& driver)
{
    // The driver is set before the timer starts and cleared after it is killed. SendMessage
    // returns only when the handler is done; until then the message loops of the dialogs deliver
    // the timer ticks. A timer without a window is known by the number SetTimer returns, which
    // KillTimer needs.
    g_driver = &driver;
    UINT_PTR timer = SetTimer(nullptr, 0, 30, DrivePrinting);
    video.SendMessage(message, 0, 0);
    KillTimer(nullptr, timer);
    g_driver = nullptr;
}

TEST_F(VideoStill, PrintingWithoutAPrinterEndsCleanly)
{
    auto payloads = GroupPayloads(288, 2, true);
    ASSERT_EQ(payloads.size(), 2u);
    Deliver(payloads[0], 0, false);
    Deliver(payloads[1], 1, false);
    tagPrintDriver driver;
    RunDriven(m_video, WM_PRINT_IMAGE, driver);
    EXPECT_TRUE(driver.memoSeen);
    // The picture was rebuilt for the page before the print dialog came.
    ExpectHeader(1408, 1152, 32);
    // Printed and not compared, because which dialogs appear without a printer depends on the
    // system.
    for (const auto& caption : driver.others)
        std::printf("cancelled: %s\n", caption.c_str());
}

// The operator's snapshot: memo, save dialog with the frame's name, a
// bitmap file that an independent reader takes.
TEST_F(VideoStill, SnapshotIsSavedUnderTheChosenNameWithBmpAppended)
{
    CScratchFolder folder;
    ASSERT_TRUE(folder.ok());
    const int zone = 40;
    // The archive range and the display depth are global, so their old values are kept and put
    // back at the end for the tests that follow.
    const brimlet::tagArchiveRange savedRange = brimlet::g_ArchiveRange.Get();
    brimlet::tagArchiveRange range = savedRange;
    range.record.timeZone = zone;
    range.record.dstFlag = 0;
    brimlet::g_ArchiveRange.Set(range);
    const uint32_t codes[kEventCodes] = {0x1203, 0x1000};
    brimlet::g_EventCodes.Set(codes, kEventCodes);
    // The second frame, the one on screen, is 2005-06-07 08:09:10 in the
    // archive's zone.
    m_baseTime = static_cast<uint32_t>(1118131750 - GetZoneBias(zone) - 1);
    m_channel = 3;
    m_events = 0x3;
    m_video.m_nSelectedChannel = 3;
    auto payloads = GroupPayloads(240, 2, true, 3);
    ASSERT_EQ(payloads.size(), 2u);
    Deliver(payloads[0], 0, true);
    Deliver(payloads[1], 1, true);

    // On a 24-bit display the picture on screen (decoded as 32-bit rows) is
    // copied without its fourth byte; on others it is decoded again as
    // 24-bit rows.
    const std::vector<uint8_t> decoded24 = DirectDecode(payloads, {0, 1}, 240, 24, true);
    const std::vector<uint8_t> onScreen = DirectDecode(payloads, {0, 1}, 240, 32, true);
    // Keeps three of every four bytes, which turns 337920 bytes into 253440.
    std::vector<uint8_t> onScreen24;
    for (size_t i = 0; i < onScreen.size(); i += 4)
        onScreen24.insert(onScreen24.end(), onScreen.begin() + i, onScreen.begin() + i + 3);
    const int savedDepth = g_nDisplayDepth;
    // A name with another extension gets .bmp added, while .BMP in capitals is taken as it is.
    // Each case also covers one of the two display depths.
    const struct {
        const char* typed;
        const char* written;
        int depth;
    } cases[] = {
        {"shot.jpg", "shot.jpg.bmp", 32},
        {"SHOT2.BMP", "SHOT2.BMP", 24},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        g_nDisplayDepth = c.depth;
        tagPrintDriver driver;
        driver.memo = "gate 4";
        driver.fileName = folder.Win(c.typed);
        RunDriven(m_video, WM_SAVE_IMAGE, driver);
        EXPECT_TRUE(driver.memoSeen);
        // Channel 3, then month and day, then the time of day. Frame 1 lies one second after the
        // base time, which was set one second early for that reason.
        EXPECT_EQ(driver.offeredName, "CH3_0607_080910");
        EXPECT_TRUE(driver.others.empty()) << driver.others.front();
        int status = -1;
        std::string out = CScratchFolder::Run("identify -format '%m %w %h' '" + folder.Unix(c.written) + "'", &status);
        EXPECT_EQ(status, 0) << out;
        // 240 picture rows and a memo band of 20 make 260.
        EXPECT_EQ(out, "BMP3 352 260");
        // The picture on top, the white memo band with its black border
        // below, black memo text in it.
        std::string band = CScratchFolder::Run("convert '" + folder.Unix(c.written) +
                                               "' -crop 352x19+0+241 -format '%[fx:minima.intensity] %[fx:maxima.intensity]' info:");
        // The crop starts at row 241, below the border row 240. A minimum of 0 is the black text
        // and a maximum of 1 the white ground.
        EXPECT_EQ(band, "0 1");
        std::string corner = CScratchFolder::Run("convert '" + folder.Unix(c.written) +
                                                 "' -format '%[pixel:p{0,250}] %[pixel:p{340,256}]' info:");
        EXPECT_EQ(corner, "srgb(0,0,0) srgb(255,255,255)");
        // Rows of the picture away from the captions, as decoded here.
        std::ifstream in(folder.Unix(c.written), std::ios::binary);
        std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // 54 bytes of headers, then 260 rows of 352 * 3 = 1056 bytes, which need no padding.
        ASSERT_EQ(file.size(), 54u + 1056u * 260u);
        for (int y : {60, 120, 200}) {
            // Rows are stored from the bottom up in the file and in the decoded picture. Row 60
            // from the top is file row 199 but picture row 179; the 20 between them are the memo
            // band.
            const uint8_t* row = &file[54 + static_cast<size_t>(259 - y) * 1056];
            const std::vector<uint8_t>& shown = c.depth == 24 ? onScreen24 : decoded24;
            const uint8_t* expected = &shown[static_cast<size_t>(239 - y) * 352 * 3];
            EXPECT_TRUE(std::equal(expected, expected + 352 * 3, row)) << "row " << y;
        }
    }
    g_nDisplayDepth = savedDepth;
    // Two saves leave exactly two files, so no shot.jpg was left beside shot.jpg.bmp.
    EXPECT_EQ(folder.Files().size(), 2u);
    brimlet::g_EventCodes.Clear();
    brimlet::g_ArchiveRange.Set(savedRange);
}

// A snapshot that cannot be written (another program holds the file) is
// not lost in silence: the operator is told, with the path.
TEST_F(VideoStill, ASnapshotThatCannotBeWrittenSaysFileOpenFailedWithThePath)
{
    CScratchFolder folder;
    ASSERT_TRUE(folder.ok());
    auto payloads = GroupPayloads(240, 1, true);
    ASSERT_EQ(payloads.size(), 1u);
    Deliver(payloads[0], 0, true);
    const std::string path = folder.Win("held.bmp");
    // Share mode 0 makes other attempts to open the file fail while this handle is open.
    // CREATE_ALWAYS leaves the file empty, which the length check at the end relies on.
    HANDLE held = ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    tagPrintDriver driver;
    driver.fileName = path;
    RunDriven(m_video, WM_SAVE_IMAGE, driver);
    ::CloseHandle(held);
    EXPECT_TRUE(driver.memoSeen);
    EXPECT_TRUE(driver.fileName.empty()) << "the save dialog was answered";
    ASSERT_EQ(driver.boxTexts.size(), 1u);
    EXPECT_EQ(driver.boxTexts[0], "File Open Failed.\n" + path);
    ASSERT_EQ(driver.others.size(), 1u);
    EXPECT_EQ(driver.others[0], std::string(static_cast<LPCSTR>(g_strProgramTitle)));
    // Opened at its end, so the position is the file's length. This comes after the handle is
    // closed, as the share mode would stop this open too.
    std::ifstream in(folder.Unix("held.bmp"), std::ios::binary | std::ios::ate);
    EXPECT_EQ(static_cast<long>(in.tellg()), 0L) << "nothing was written";
}

// Printing on a printer: the memo, the print dialog answered with OK, one
// page spooled whose picture box holds the rebuilt picture.
TEST_F(VideoStill, PrintingOnAPrinterSpoolsOnePageWithThePicture)
{
    CScratchFolder folder;
    ASSERT_TRUE(folder.ok());
    const std::string ps = folder.Unix("job.ps");
    const std::string png = folder.Unix("job.png");
    auto payloads = GroupPayloads(288, 3, true);
    ASSERT_EQ(payloads.size(), 3u);
    for (int n = 0; n < 3; ++n)
        Deliver(payloads[static_cast<size_t>(n)], n, false);
    {
        // The printer exists for this block only; the job file is read after it is gone.
        CTestPrinter printer(ps);
        ASSERT_TRUE(printer.ok());
        tagPrintDriver driver;
        // The carriage return is typed as Enter and puts "van" on a second memo line.
        driver.memo = "gate 4\rvan";
        driver.printOk = true;
        RunDriven(m_video, WM_PRINT_IMAGE, driver);
        EXPECT_TRUE(driver.memoSeen);
        EXPECT_TRUE(driver.others.empty()) << driver.others.front();
    }
    ExpectHeader(1408, 1152, 32);
    std::string job = CScratchFolder::Run("cat '" + ps + "'");
    EXPECT_NE(job.find("%%Title: Brimlet Image Print"), std::string::npos);
    int status = -1;
    // The page is drawn at 72 dots per inch, the same resolution that is given to PaperPixel
    // below; the two have to change together.
    std::string out = CScratchFolder::Run(
        "gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=png16m -r72 -sOutputFile='" + png + "' '" + ps + "'", &status);
    ASSERT_EQ(status, 0) << out;
    // Mean colour of a part of the box on paper against the same part of
    // the print buffer (1408 x 1152 stretched into 1408 x 960 units).
    const struct {
        int x1, y1, x2, y2;
    } areas[] = {{300, -300, 500, -500}, {900, -700, 1300, -1000}};
    for (const auto& a : areas) {
        POINT p1 = PaperPixel(a.x1, a.y1, 72), p2 = PaperPixel(a.x2, a.y2, 72);
        std::string mean = CScratchFolder::Run(
            "convert '" + png + "' -crop " + std::to_string(p2.x - p1.x) + "x" + std::to_string(p2.y - p1.y) + "+" +
            std::to_string(p1.x) + "+" + std::to_string(p1.y) +
            " +repage -format '%[fx:255*mean.r] %[fx:255*mean.g] %[fx:255*mean.b]' info:");
        double paper[3] = {-1, -1, -1};
        std::sscanf(mean.c_str(), "%lf %lf %lf", &paper[0], &paper[1], &paper[2]);
        double sum[3] = {0, 0, 0};
        int count = 0;
        // The picture box starts at x = 71 and y = -120, with y falling down the page. Columns map
        // one to one, so 300 becomes 229. Rows are stretched by 1152 / 960 = 1.2, so -300 becomes
        // (-120 + 300) * 1.2 = 216.
        const int col1 = a.x1 - 71, col2 = a.x2 - 71;
        const int top1 = static_cast<int>((-120 - a.y1) * 1.2), top2 = static_cast<int>((-120 - a.y2) * 1.2);
        for (int top = top1; top < top2; ++top)
            for (int col = col1; col < col2; ++col) {
                // The print buffer has its bottom row first, so row 216 from the top is row 935.
                // Red lies in bits 16 to 23, blue in the lowest byte.
                const uint32_t px = m_video.m_printBuffer[static_cast<size_t>(1151 - top) * 1408 + col];
                sum[0] += (px >> 16) & 0xFF;
                sum[1] += (px >> 8) & 0xFF;
                sum[2] += px & 0xFF;
                ++count;
            }
        // Means over an area are compared, with room for 8 of 255 steps, because the picture is
        // scaled again on its way to paper and single pixels need not match.
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(paper[c], sum[c] / count, 8.0) << a.x1 << "," << a.y1 << " channel " << c;
    }
}

}  // namespace
