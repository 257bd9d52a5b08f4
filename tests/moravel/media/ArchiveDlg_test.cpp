// The archive export on its own thread against the recorder simulator on
// loopback: a DV4 archive read back with the archive class, an AVI file
// probed by ffprobe, split parts, a range without data, a file system that
// takes nothing more, and a recorder that falls silent.
#include "framework/Framework.h"

#include "moravel/media/ArchiveDlg.h"
#include "moravel/media/ArchiveFile.h"
#include "moravel/media/JobTestSupport.h"
#include "moravel/media/MediaTestSupport.h"
#include "support/NoRoomForFiles.h"
#include "tools/sample_archive/SampleArchive.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

class ExportTest : public JobTest {
protected:
    void SetUp() override
    {
        JobTest::SetUp();
        ASSERT_TRUE(folder.ok());
    }
    HWND Open() { return JobTest::Open<CArchiveDlg>(CHDDManageCtrl::kExport); }
    // Opens the dialog and waits for the estimate of the range (the answer
    // that tells it the range has data): a simulator with a long script
    // answers slowly.
    HWND OpenWithData()
    {
        HWND dialog = Open();
        EXPECT_TRUE(PumpUntil([&] {
            char size[128] = {};
            ::GetDlgItemTextA(dialog, CArchiveDlg::kSizeText, size, sizeof(size));
            return std::strncmp(size, "Size : 0M", 9) != 0 && std::strncmp(size, "Size : 0K", 9) != 0;
        }));
        return dialog;
    }
    // Chooses the format and the file, then presses Start.
    void Export(HWND dialog, const std::string& name, bool avi = false, int splitMB = -1)
    {
        if (avi)
            ::SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(CArchiveDlg::kAviRadio, BN_CLICKED),
                           reinterpret_cast<LPARAM>(::GetDlgItem(dialog, CArchiveDlg::kAviRadio)));
        if (splitMB >= 0)
            ::SetDlgItemInt(dialog, CArchiveDlg::kSplitEdit, static_cast<UINT>(splitMB), FALSE);
        ::SetDlgItemTextA(dialog, CArchiveDlg::kFileName, folder.Win(name).c_str());
        PressStart(dialog);
    }
    // Frames of channel 1 (and 2): a key frame every fifth, each second.
    std::vector<std::vector<uint8_t>> Video(int channel, int count, size_t bytes = 300)
    {
        std::vector<std::vector<uint8_t>> messages;
        for (int i = 0; i < count; ++i)
            messages.push_back(
                CRecorderSim::VideoPayloadMessage(static_cast<uint8_t>(channel), {JobPayload(channel, i, i % 5 == 0, bytes)},
                                                  kJobStart + static_cast<uint32_t>(i)));
        return messages;
    }

    // `count` frames of channel 1 spread over the first 100 s of the range,
    // a key frame every 30th, each with `bytes` picture bytes.
    std::vector<std::vector<uint8_t>> Flood(int count, size_t bytes)
    {
        std::vector<std::vector<uint8_t>> messages;
        for (int i = 0; i < count; ++i)
            messages.push_back(CRecorderSim::VideoPayloadMessage(
                1, {JobPayload(1, i, i % 30 == 0, bytes)}, kJobStart + static_cast<uint32_t>(i * 100 / count)));
        return messages;
    }
    // The files of the folder that are not archives (temporary files).
    std::vector<std::string> Leftovers()
    {
        std::vector<std::string> out;
        for (const std::string& f : folder.Files())
            if (f.size() < 4 || (f.compare(f.size() - 4, 4, ".dv4") != 0 && f.compare(f.size() - 4, 4, ".avi") != 0 &&
                                 f.compare(f.size() - 4, 4, ".smi") != 0))
                out.push_back(f);
        return out;
    }
    // The number of video entries of a finished archive (with the key
    // frames a split part starts with, when `carried`), -1 when it does
    // not open.
    int64_t VideoEntries(const std::string& name, bool carried = false)
    {
        CArchiveFile archive;
        if (archive.Open(folder.Win().c_str(), name.c_str(), 1, 0, 0) != 0)
            return -1;
        int64_t frames = 0;
        std::vector<tagARCHIVEINDEX> entries(256);
        for (int64_t first = 0; first < archive.Header().indexCount; first += 256) {
            int64_t n = 256;
            if (!archive.ReadIndex(first, n, entries.data()))
                return -1;
            for (int64_t i = 0; i < n; ++i) {
                const int kind = StreamKeyKind(entries[static_cast<size_t>(i)].streamKey);
                frames += carried ? IsVideoKind(kind) : kind == KIND_VIDEO;
            }
        }
        return frames;
    }
    static double Percent(const std::string& text) { return std::atof(text.c_str()); }

    CScratchFolder folder;
};

// The payload bytes of the flood's frames, and the block the client
// allocates for each: header, tag, prefix, sub-header and picture.
constexpr size_t kFloodBytes = 100011;
constexpr size_t kFloodBlock = kVideoFrameHeaderSize + 28 + kFloodBytes;

// The most of the flood's blocks on the heap while a thread that takes
// none of them waits: first until a bounded queue's worth has come (the
// flood reaches the job, however loaded the machine), then for `ms` more,
// in which an unbounded hand-over would let the rest pile up. It stops
// looking once far more than a bounded queue holds have come.
int WaitingFlood(DWORD ms)
{
    const int full = static_cast<int>(kJobFramesInFlight);
    int most = 0;
    const DWORD reach = ::GetTickCount();
    while (most < full && ::GetTickCount() - reach < 60000) {
        most = std::max(most, ProcessHeapBlocksOf(kFloodBlock));
        ::Sleep(20);
    }
    const DWORD start = ::GetTickCount();
    while (::GetTickCount() - start < ms && most <= 4 * full) {
        most = std::max(most, ProcessHeapBlocksOf(kFloodBlock));
        ::Sleep(20);
    }
    return most;
}

// The count of the flood's blocks on the heap can be taken: one block of
// that size allocated as the client allocates it is seen.
bool FloodBlocksCanBeCounted()
{
    const int before = ProcessHeapBlocksOf(kFloodBlock);
    void* probe = ProcessBlockHeap().alloc(kFloodBlock);
    const bool seen = ProcessHeapBlocksOf(kFloodBlock) == before + 1;
    ProcessBlockHeap().release(probe);
    return seen;
}


std::vector<uint8_t> LogBlock()
{
    std::vector<uint8_t> block;
    CRecorderSim::LogRecord(block, kJobStart + 2, 0, 1, 0x1200);
    CRecorderSim::LogRecord(block, kJobStart + 4, 500, 1, 0x1001);
    return block;
}

TEST_F(ExportTest, ADv4ArchiveHoldsTheFramesSoundTextAndEachLogBlockOnce)
{
    tagSimScript& s = sim.Script();
    s.unpacedPlay = Video(1, 10);
    s.unpacedPlay.push_back(CRecorderSim::EtcFrameMessage(FRAME_AUDIO, 1, 1, kJobStart + 3, 256));
    s.unpacedPlay.push_back(CRecorderSim::TextFrameMessage(1, kJobStart + 5, 0, {'P', 'A', 'I', 'D'}));
    // The log block the search answers, and the same block again.
    s.logBlocks = {LogBlock()};
    s.unpacedPlay.push_back(CRecorderSim::LogBlockMessage(LogBlock(), true));
    HWND dialog = Open();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(ProgressText(dialog), "0%");
    Export(dialog, "gate");
    const std::vector<tagJobBox> boxes = WaitBoxes(1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Archive completed successfuly.");
    EXPECT_EQ(boxes[0].progress, "100.0%");
    EXPECT_TRUE(PumpUntil([&] { return ProgressText(dialog) == "0.0%"; }));

    CArchiveFile archive;
    ASSERT_EQ(archive.Open(folder.Win().c_str(), "gate.dv4", 1, 0, 0), 0);
    int64_t count = 64;
    tagARCHIVEINDEX entries[64];
    ASSERT_TRUE(archive.ReadIndex(0, count, entries));
    int video = 0, audio = 0, text = 0;
    for (int64_t i = 0; i < count; ++i) {
        const int kind = StreamKeyKind(entries[i].streamKey);
        video += kind == KIND_VIDEO;
        audio += kind == FRAME_AUDIO;
        text += kind == FRAME_TEXT;
    }
    EXPECT_EQ(video, 10);
    EXPECT_EQ(audio, 1);
    EXPECT_EQ(text, 1);
    EXPECT_EQ(archive.LogRecordCount(), 2) << "the block delivered twice is written once";
}

TEST_F(ExportTest, AnAviOfChannelTwoHoldsItsPicturesAndPlays)
{
    source.channelFlags[1] = 1;
    sim.Script().unpacedPlay = Video(2, 10);
    HWND dialog = Open();
    ASSERT_NE(dialog, nullptr);
    // AVI keeps one channel: clicking channel 2 checks it alone.
    ::SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(CArchiveDlg::kAviRadio, BN_CLICKED), 0);
    ::SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(CJobDlg::kFirstChannelBox + 1, BN_CLICKED), 0);
    EXPECT_EQ(::IsDlgButtonChecked(dialog, CJobDlg::kFirstChannelBox), BST_UNCHECKED);
    EXPECT_EQ(::IsDlgButtonChecked(dialog, CJobDlg::kFirstChannelBox + 1), BST_CHECKED);
    EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(dialog, CArchiveDlg::kSplitEdit)));
    Export(dialog, "lane.avi");
    const std::vector<tagJobBox> boxes = WaitBoxes(1);
    EXPECT_EQ(boxes[0].text, "Archive completed successfuly.");
    int status = -1;
    const std::string probe = CScratchFolder::Run("ffprobe -v error -count_packets -select_streams v:0 -show_entries "
                                                  "stream=codec_tag_string,width,height,nb_read_packets -of "
                                                  "default=noprint_wrappers=1 '" + folder.Unix("lane.avi") + "'",
                                                  &status);
    EXPECT_EQ(status, 0) << probe;
    EXPECT_NE(probe.find("width=352"), std::string::npos) << probe;
    EXPECT_NE(probe.find("height=240"), std::string::npos) << probe;
    // Ten pictures a second apart at 30 frames a second, the gaps filled.
    EXPECT_NE(probe.find("nb_read_packets=271"), std::string::npos) << probe;
    EXPECT_NE(::GetFileAttributesA(folder.Win("lane.smi").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(ExportTest, OneMegabytePartsStartWithTheCarriedKeyFrames)
{
    sim.Script().unpacedPlay = Video(1, 40, 60000);  // about 2.4 MB
    HWND dialog = Open();
    ASSERT_NE(dialog, nullptr);
    Export(dialog, "split", false, 1);
    const std::vector<tagJobBox> boxes = WaitBoxes(1);
    EXPECT_EQ(boxes[0].text, "Archive completed successfuly.");
    for (const char* part : {"split(1).dv4", "split(2).dv4"}) {
        SCOPED_TRACE(part);
        CArchiveFile archive;
        ASSERT_EQ(archive.Open(folder.Win().c_str(), part, 1, 0, 0), 0);
        int64_t count = 4;
        tagARCHIVEINDEX entries[4];
        ASSERT_TRUE(archive.ReadIndex(0, count, entries));
        ASSERT_GE(count, 1);
        EXPECT_TRUE(archive.IsCarriedKeyFrame(entries[0]));
    }
    CArchiveFile first;
    EXPECT_EQ(first.Open(folder.Win().c_str(), "split.dv4", 1, 0, 0), 0);
}

TEST_F(ExportTest, TheOperatorsChoicesAreCheckedBeforeAnExportStarts)
{
    sim.Script().unpacedPlay = Video(1, 3);
    HWND dialog = Open();
    ASSERT_NE(dialog, nullptr);
    HWND start = ::GetDlgItem(dialog, CJobDlg::kStartId);
    // A name that begins with "." leaves Start disabled; a real one enables it.
    ::SetDlgItemTextA(dialog, CArchiveDlg::kFileName, ".dv4");
    EXPECT_FALSE(::IsWindowEnabled(start));
    ::SetDlgItemTextA(dialog, CArchiveDlg::kFileName, folder.Win("x").c_str());
    EXPECT_TRUE(::IsWindowEnabled(start));
    // The estimate of one channel of the range (4096 thousand bytes for four
    // channels) and the free space of the named drive.
    char size[128] = {};
    ::GetDlgItemTextA(dialog, CArchiveDlg::kSizeText, size, sizeof(size));
    EXPECT_EQ(std::string(size).substr(0, 16), "Size : 1.00MB\t [") << size;
    EXPECT_NE(std::string(size).find("Z:\\ Free Space : "), std::string::npos) << size;
    EXPECT_EQ(std::string(size).find(" 0.00  GB"), std::string::npos) << size;
    // AVI hides the split size; DV4 shows it again with the size it had.
    ::SetDlgItemInt(dialog, CArchiveDlg::kSplitEdit, 42, FALSE);
    ::SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(CArchiveDlg::kAviRadio, BN_CLICKED), 0);
    EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(dialog, CArchiveDlg::kSplitEdit)));
    ::SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(CArchiveDlg::kDv4Radio, BN_CLICKED), 0);
    EXPECT_TRUE(::IsWindowVisible(::GetDlgItem(dialog, CArchiveDlg::kSplitEdit)));
    EXPECT_EQ(::GetDlgItemInt(dialog, CArchiveDlg::kSplitEdit, nullptr, FALSE), 42u);
    // DV4 keeps at least one channel.
    ::SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(CJobDlg::kFirstChannelBox, BN_CLICKED), 0);
    EXPECT_EQ(::IsDlgButtonChecked(dialog, CJobDlg::kFirstChannelBox), BST_CHECKED);
    // Password and verification differ (the fields are hidden in the template).
    ::SetDlgItemTextA(dialog, CArchiveDlg::kPassword, "one");
    PressStart(dialog);
    std::vector<tagJobBox> boxes = WaitBoxes(1);
    EXPECT_EQ(boxes.back().text, "Please enter password.");
    ::SetDlgItemTextA(dialog, CArchiveDlg::kPassword, "");
    // A file that exists: the question, answered No, starts nothing.
    HANDLE here = ::CreateFileA(folder.Win("here.dv4").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(here, INVALID_HANDLE_VALUE);
    ::CloseHandle(here);
    watch.answer = IDNO;
    Export(dialog, "here.dv4");
    boxes = WaitBoxes(2);
    EXPECT_NE(boxes.back().text.find("here.dv4 already exists."), std::string::npos) << boxes.back().text;
    // A name that cannot be made.
    Export(dialog, "no such folder\\y");
    boxes = WaitBoxes(3);
    EXPECT_EQ(boxes.back().text, "Invalid File Name.");
    EXPECT_EQ(sim.CountRequests(REQ_PB_PLAYCTRL), 0);
}

TEST_F(ExportTest, ARangeWithoutDataIsRefused)
{
    sim.Script().regionSize[0] = 0;
    HWND dialog = Open();
    ASSERT_NE(dialog, nullptr);
    Export(dialog, "none");
    const std::vector<tagJobBox> boxes = WaitBoxes(1);
    EXPECT_EQ(boxes[0].text, "Recorded data does not exist. ");
    EXPECT_EQ(sim.CountRequests(REQ_PB_PLAYCTRL), 0);
}

TEST_F(ExportTest, AFileSystemThatTakesNothingMoreEndsNotCompleted)
{
    // Three frames come, then the disk fills, then the rest and the end.
    sim.Script().unpacedPlay = Video(1, 3);
    sim.Script().unpacedEnd = false;
    HWND dialog = Open();
    ASSERT_NE(dialog, nullptr);
    Export(dialog, "full");
    ASSERT_TRUE(PumpUntil([&] { return ProgressText(dialog) == "2.0%"; })) << ProgressText(dialog);
    {
        CNoRoomForFiles full;
        ASSERT_TRUE(full.ok());
        for (const auto& message : Video(1, 6))
            ASSERT_TRUE(sim.SendRaw(message));
        ASSERT_TRUE(sim.SendRaw(CRecorderSim::Reply(REQ_PB_PLAYCTRL, ST_NO_DATA)));
        const std::vector<tagJobBox> boxes = WaitBoxes(1);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, "Archive is not yet completed.");
    }
}

// The operator stops a long export split in parts: the stop is answered
// while the frames still come, every part written is a finished archive
// (the last one too), the export says it is not complete, and the button
// reads "Start" again as soon as it has ended.
TEST_F(ExportTest, StoppingAnExportKeepsEveryPartWholeAndTheButtonReadsStart)
{
    sim.Script().unpacedPlay = Flood(4000, 3000);  // some 12 MB
    HWND dialog = OpenWithData();
    ASSERT_NE(dialog, nullptr);
    Export(dialog, "stop", false, 1);
    ASSERT_TRUE(PumpUntil([&] { return Percent(ProgressText(dialog)) >= 5; })) << ProgressText(dialog);
    PressStart(dialog);  // "Stop", answered Yes
    const std::vector<tagJobBox> boxes = WaitBoxes(2);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "Do you want to stop archive?");
    EXPECT_EQ(boxes[1].text, "Archive is not yet completed.");
    EXPECT_EQ(boxes[1].button, "Start");
    EXPECT_LT(Percent(boxes[1].progress), 100) << "the stop came after the whole range";
    EXPECT_TRUE(Leftovers().empty()) << Leftovers().front();
    int64_t frames = VideoEntries("stop.dv4");
    EXPECT_GT(frames, 0);
    for (int part = 1; part < 100; ++part) {
        const std::string name = "stop(" + std::to_string(part) + ").dv4";
        if (::GetFileAttributesA(folder.Win(name).c_str()) == INVALID_FILE_ATTRIBUTES)
            break;
        // A part the stop came to just after it was begun holds only the
        // key frames it starts with: still a finished archive that plays.
        EXPECT_GT(VideoEntries(name, true), 0) << name;
        frames += VideoEntries(name);
    }
    EXPECT_LT(frames, 4000 + 100);
}

// A job thread slower than its connection (each message it takes costs it
// 5 ms): the operator's Stop is answered at once, not once every frame
// the recorder has sent is handled, and the export ends there.
TEST_F(ExportTest, OnASlowJobThreadStopIsAnsweredWhileTheFramesStillCome)
{
    sim.Script().unpacedPlay = Flood(3000, 3000);
    HWND dialog = OpenWithData();
    ASSERT_NE(dialog, nullptr);
    DWORD thread = 0;
    {
        std::lock_guard<std::mutex> hold(link->lock);
        thread = link->threadId;
    }
    CSlowMessages slow(thread, 5);
    ASSERT_TRUE(slow.ok());
    Export(dialog, "slow");
    // Some way in, when the recorder has sent much more than was handled.
    ASSERT_TRUE(PumpUntil([&] { return Percent(ProgressText(dialog)) >= 5; })) << ProgressText(dialog);
    PressStart(dialog);  // "Stop", answered Yes
    // Answered behind every frame, the export would have ended complete.
    const std::vector<tagJobBox> boxes = WaitBoxes(2);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "Do you want to stop archive?");
    EXPECT_EQ(boxes[1].text, "Archive is not yet completed.");
    EXPECT_LT(Percent(boxes[1].progress), 100);
}

// The close box on the same slow job thread: the question comes while the
// frames still pour in, and the window goes with a finished file.
TEST_F(ExportTest, OnASlowJobThreadTheCloseBoxIsAnsweredWhileTheFramesStillCome)
{
    sim.Script().unpacedPlay = Flood(3000, 3000);
    HWND dialog = OpenWithData();
    ASSERT_NE(dialog, nullptr);
    DWORD thread = 0;
    {
        std::lock_guard<std::mutex> hold(link->lock);
        thread = link->threadId;
    }
    CSlowMessages slow(thread, 5);
    ASSERT_TRUE(slow.ok());
    Export(dialog, "closed");
    ASSERT_TRUE(PumpUntil([&] { return Percent(ProgressText(dialog)) >= 5; })) << ProgressText(dialog);
    ::PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);  // answered Yes
    // Answered behind every frame, the export would have ended complete.
    const std::vector<tagJobBox> boxes = WaitBoxes(2);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "Do you want to stop archive?");
    EXPECT_EQ(boxes[1].text, "Archive is not yet completed.");
    EXPECT_LT(Percent(boxes[1].progress), 100);
    EXPECT_TRUE(PumpUntil([&] { return !::IsWindow(dialog); }));
    const int64_t frames = VideoEntries("closed.dv4");
    EXPECT_GT(frames, 0);
    EXPECT_LT(frames, 3000);
    EXPECT_TRUE(Leftovers().empty());
}

// A dialog that cannot keep up holds the recorder back: while the job's
// thread is busy (a box is open), the frames that wait for it stay few.
TEST_F(ExportTest, TheFramesInFlightStayBoundedWhileTheDialogIsBusy)
{
    ASSERT_TRUE(FloodBlocksCanBeCounted());
    sim.Script().unpacedPlay = Flood(400, kFloodBytes);  // some 40 MB
    int waiting = -1;
    watch.answer = IDNO;
    watch.onBox = [&](const std::string& text) {
        if (text != "Do you want to stop archive?")
            return;
        // The thread takes nothing meanwhile: the most frames that come to
        // wait for it, once the queue has filled and three seconds on.
        waiting = WaitingFlood(3000);
    };
    HWND dialog = OpenWithData();
    ASSERT_NE(dialog, nullptr);
    Export(dialog, "busy");
    PressStart(dialog);  // "Stop" at once, answered No after the wait
    const std::vector<tagJobBox> boxes = WaitBoxes(2, 60000);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].text, "Archive completed successfuly.");
    EXPECT_GE(waiting, static_cast<int>(kJobFramesInFlight)) << "the flood never reached the busy dialog";
    EXPECT_LE(waiting, static_cast<int>(kJobFramesInFlight) + 8) << "frames that came to wait for the busy dialog";
    EXPECT_EQ(VideoEntries("busy.dv4"), 400);
}

// The job ends (the operator logs out: the tool bar ends its thread) while
// frames pour in: every block the client delivered is freed.
TEST_F(ExportTest, NoFrameBlockIsLostWhenTheJobEndsMidExport)
{
    ASSERT_TRUE(FloodBlocksCanBeCounted());
    sim.Script().unpacedPlay = Flood(400, kFloodBytes);
    sim.Script().unpacedEnd = false;
    ASSERT_EQ(ProcessHeapBlocksOf(kFloodBlock), 0);
    watch.answer = IDNO;
    watch.onBox = [&](const std::string& text) {
        if (text != "Do you want to stop archive?")
            return;
        // The end of the thread, as the tool bar asks for it, while the
        // frames keep coming.
        ::PostThreadMessageA(::GetCurrentThreadId(), WM_QUIT, 0, 0);
        WaitingFlood(3000);
    };
    HWND dialog = OpenWithData();
    ASSERT_NE(dialog, nullptr);
    Export(dialog, "gone");
    PressStart(dialog);
    ASSERT_TRUE(PumpUntil([&] { return Ended(); }, 120000));  // the box waits for the flood first
    sim.Stop();
    EXPECT_EQ(ProcessHeapBlocksOf(kFloodBlock), 0);
    EXPECT_GE(VideoEntries("gone.dv4"), 0) << "the file closed with the window is finished";
    EXPECT_TRUE(Leftovers().empty());
}

// The connection is lost in the middle of an export: the file is finished
// before the operator is told, not once he has read the message.
TEST_F(ExportTest, ALostConnectionFinishesTheFileBeforeTheMessage)
{
    sim.Script().unpacedPlay = Video(1, 10);
    sim.Script().unpacedEnd = false;
    sim.Script().closeAfterReplyTo = REQ_PB_PLAYCTRL;
    int64_t framesAtMessage = -2;
    std::vector<std::string> leftoversAtMessage;
    watch.onBox = [&](const std::string& text) {
        if (text != "Connection closed.")
            return;
        framesAtMessage = VideoEntries("lost.dv4");
        leftoversAtMessage = Leftovers();
    };
    HWND dialog = Open();
    ASSERT_NE(dialog, nullptr);
    Export(dialog, "lost");
    const std::vector<tagJobBox> boxes = WaitBoxes(2);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "Connection closed.");
    EXPECT_EQ(boxes[0].button, "Start");
    EXPECT_EQ(boxes[1].text, "Archive is not yet completed.");
    EXPECT_EQ(framesAtMessage, 10);
    EXPECT_TRUE(leftoversAtMessage.empty());
}

// The disk fills in the middle of an export: the export stops there at
// once (it does not wait for the recorder), says it is not complete, and
// the archive ends at its last whole frame.
TEST_F(ExportTest, ADiskThatFillsStopsTheExportAndKeepsAValidArchive)
{
    sim.Script().unpacedPlay = Video(1, 60, 3000);
    sim.Script().unpacedEnd = false;  // without the stop, only the silence watch would end it
    HWND dialog = Open();
    ASSERT_NE(dialog, nullptr);
    std::vector<tagJobBox> boxes;
    {
        CNoRoomForFiles full(64 * 1024);
        ASSERT_TRUE(full.ok());
        Export(dialog, "fills");
        boxes = WaitBoxes(1);
    }
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Archive is not yet completed.");
    EXPECT_EQ(boxes[0].button, "Start");
    // 64 KB hold the header and 21 frames with their index entries.
    const int64_t frames = VideoEntries("fills.dv4");
    EXPECT_GT(frames, 10);
    EXPECT_LE(frames, 21);
    EXPECT_TRUE(Leftovers().empty());
}

TEST_F(ExportTest, ADiskThatFillsStopsAnAviExportAndKeepsAPlayableFile)
{
    // The AVI writer collects a megabyte before it writes: pictures large
    // enough that the disk fills while the recorder still sends.
    sim.Script().unpacedPlay = Video(1, 60, 30000);
    sim.Script().unpacedEnd = false;
    HWND dialog = Open();
    ASSERT_NE(dialog, nullptr);
    std::vector<tagJobBox> boxes;
    {
        CNoRoomForFiles full(256 * 1024);
        ASSERT_TRUE(full.ok());
        Export(dialog, "fills.avi", true);
        boxes = WaitBoxes(1);
    }
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Archive is not yet completed.");
    int status = -1;
    const std::string probe = CScratchFolder::Run("ffprobe -v error -count_packets -select_streams v:0 -show_entries "
                                                  "stream=nb_read_packets -of default=noprint_wrappers=1 '" +
                                                      folder.Unix("fills.avi") + "'",
                                                  &status);
    EXPECT_EQ(status, 0) << probe;
    EXPECT_NE(probe.find("nb_read_packets="), std::string::npos) << probe;
    EXPECT_EQ(probe.find("nb_read_packets=0"), std::string::npos) << probe;
}

TEST_F(ExportTest, ASilentRecorderEndsNotCompletedAndKeepsWhatCame)
{
    sim.Script().unpacedPlay = Video(1, 3);
    sim.Script().unpacedEnd = false;
    watch.firstWaitMs = 300;
    watch.secondWaitMs = 600;
    HWND dialog = Open();
    ASSERT_NE(dialog, nullptr);
    Export(dialog, "quiet");
    const std::vector<tagJobBox> boxes = WaitBoxes(1);
    EXPECT_EQ(boxes[0].text, "Archive is not yet completed.");
    CArchiveFile archive;
    ASSERT_EQ(archive.Open(folder.Win().c_str(), "quiet.dv4", 1, 0, 0), 0);
    int64_t count = 8;
    tagARCHIVEINDEX entries[8];
    ASSERT_TRUE(archive.ReadIndex(0, count, entries));
    EXPECT_EQ(count, 3);
}

// The open archive file, exported through a local archive server of the
// dialog's own: every video frame of the chosen channel comes over.
TEST_F(ExportTest, AnArchiveFileIsExportedThroughItsOwnLocalServer)
{
    SampleArchiveSpec spec;
    spec.seconds = 20;
    spec.channels = 2;
    ASSERT_EQ(WriteSampleArchive(folder.Win().c_str(), "sample.dv4", spec), 0);
    int64_t sourceFrames = 0;
    {
        CArchiveFile r;
        ASSERT_EQ(r.Open(folder.Win().c_str(), "sample.dv4", 1, 0, 0), 0);
        std::vector<tagARCHIVEINDEX> e(4096);
        int64_t n = 4096;
        ASSERT_TRUE(r.ReadIndex(0, n, e.data()));
        for (int64_t i = 0; i < n; ++i)
            sourceFrames += StreamKeyKind(e[i].streamKey) == KIND_VIDEO && StreamKeyChannel(e[i].streamKey) == 1;
        source.status.firstTime = r.Header().firstVideoTime;
        source.status.lastTime = r.Header().lastVideoTime;
    }
    ASSERT_GT(sourceFrames, 0);
    source.login.archive = 1;
    source.login.serve = 1;
    std::memset(source.login.password, 0, sizeof(source.login.password));  // the sample has none
    std::strncpy(source.login.archivePath, folder.Win("sample.dv4").c_str(), sizeof(source.login.archivePath) - 1);
    source.from = static_cast<int32_t>(source.status.firstTime);
    source.to = static_cast<int32_t>(source.status.lastTime);
    HWND dialog = Open();
    ASSERT_NE(dialog, nullptr);
    Export(dialog, "copy");
    const std::vector<tagJobBox> boxes = WaitBoxes(1);
    EXPECT_EQ(boxes[0].text, "Archive completed successfuly.");
    CArchiveFile copy;
    ASSERT_EQ(copy.Open(folder.Win().c_str(), "copy.dv4", 1, 0, 0), 0);
    std::vector<tagARCHIVEINDEX> e(4096);
    int64_t n = 4096;
    ASSERT_TRUE(copy.ReadIndex(0, n, e.data()));
    int64_t frames = 0;
    for (int64_t i = 0; i < n; ++i)
        frames += StreamKeyKind(e[i].streamKey) == KIND_VIDEO;
    EXPECT_EQ(frames, sourceFrames) << "every frame of the last second too";
    EXPECT_EQ(sim.CountRequests(REQ_PB_PLAYCTRL), 0) << "the recorder is not asked";
}

TEST(ExportSize, TheEstimateReadsInItsUnit)
{
    EXPECT_EQ(std::string(static_cast<LPCSTR>(ExportSizeText(512, 'B'))), "512KB");
    EXPECT_EQ(std::string(static_cast<LPCSTR>(ExportSizeText(2048, 'B'))), "2.00MB");
    EXPECT_EQ(std::string(static_cast<LPCSTR>(ExportSizeText(2097152, 'B'))), "2.00GB");
}

}  // namespace
