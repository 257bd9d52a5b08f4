// Instant recordings of a channel window: the folder and file names, the
// archive's frame-rate records, the ten-minute stop, AVI files a player
// reads, stops while three threads write, and the window's context menu
// and caption against the recorder simulator.
#include "framework/Framework.h"

#include "moravel/media/ArchiveFile.h"
#include "peers/RecorderSim.h"
#include "quillon/ChannelViewDlg.h"
#include "quillon/InstantRecording.h"
#include "quillon/LiveSettings.h"
#include "quillon/PollContent.h"
#include "quillon/RecordDrives.h"
#include "resources/quillon/QuillonRes.h"
#include "support/DialogAnswerer.h"
#include "support/Gtest.h"
#include "support/NoRoomForFiles.h"
#include "support/WindowCapture.h"
#include "tests/moravel/media/MediaTestSupport.h"
#include "tools/sample_archive/SampleMedia.h"

#include <atomic>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr DWORD kGuardMs = 20000;  // a bound for a hang, not a speed check
// The recorder takes the time as an argument, so the tests jump ten minutes ahead by adding 600 to
// this value and do not wait. It must stay fixed: two recordings started with it are expected to
// ask for the same file name.
constexpr time_t kStart = 1781690707;  // a moment of the test clock

// The size of a file by its Win32 path.
uint64_t FileBytes(const std::string& path)
{
    // A path that cannot be read counts as 0 bytes, so a caller that adds a margin to the result
    // then gets a limit of just that margin.
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    if (!::GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data))
        return 0;
    // The high half is widened before the shift, because a DWORD holds 32 bits and shifting it by
    // 32 is undefined.
    return (uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// Encoded once, on first use, and constant afterwards. The initialisation of a local static is
// thread-safe, so the writer threads below can share the list without a lock.
const std::vector<SamplePicture>& Pictures()
{
    static const std::vector<SamplePicture> pictures = EncodeSamplePictures(352, 240, 30, 15, 1);
    return pictures;
}

// Picture n of a stream of channel 2 at 30 a second, as the client hands it.
VideoBlock Frame(int n, bool tagged = true)
{
    // The stream repeats the encoded pictures from the start when n passes their number, so a test
    // can ask for thousands of frames. n must not be negative.
    const SamplePicture& p = Pictures()[static_cast<size_t>(n) % Pictures().size()];
    VideoPayloadSpec spec;
    spec.channel = 2;
    spec.keyFrame = p.keyFrame;
    spec.ntsc = true;
    spec.tagged = tagged;
    // The time follows from n: picture 45 is stamped 1700000001 s and 15 * 33 = 495 ms. The
    // largest part is 29 * 33 = 957 ms, so it stays below a second and the times rise with n. The
    // block below gets the same stamp as its payload.
    spec.pictureTime = 1700000000 + n / 30;
    spec.pictureMs = (n % 30) * 33;
    VideoBlock f = MakeVideoBlock(spec, 1700000000 + n / 30, (n % 30) * 33, p.bitstream);
    f->ntsc = 1;
    return f;
}

// Drives CInstantRecording directly, with no window or stream. Each test has its own scratch
// folder and a zeroed recorder record, and changes only the place or the type it is about.
class InstantRecordingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.ok());
        ASSERT_FALSE(Pictures().empty());
        std::memset(&record, 0, sizeof record);
        // A slash and a colon cannot stand in a Windows folder name. The tests expect each to
        // become a dash, as in "A-B-C_CH2".
        std::strcpy(record.name, "A/B:C");
        record.timeZone = 9;
        record.dstFlag = 1;
        // Each entry holds its own position, so a table stored out of order or shifted shows when
        // it is read back: entry 5 must be 0x1205.
        for (int i = 0; i < kEventCodeCount; ++i)
            record.contentTable[i] = 0x1200u + static_cast<uint32_t>(i);
        place.folder = folder.Win();
    }
    // Lists a subfolder of the scratch folder through the Unix side and cuts the output at the
    // line ends. A last line without a line end is still taken, and an empty listing gives an
    // empty vector.
    std::vector<std::string> FilesIn(const std::string& sub)
    {
        std::vector<std::string> names;
        const std::string listing = CScratchFolder::Run("ls -1 '" + folder.Unix(sub) + "'");
        size_t start = 0;
        while (start < listing.size()) {
            const size_t end = listing.find('\n', start);
            names.push_back(listing.substr(start, end - start));
            start = end == std::string::npos ? listing.size() : end + 1;
        }
        return names;
    }
    // A path without a backslash comes back whole, because npos + 1 wraps to 0.
    static std::string NameOf(const std::string& path) { return path.substr(path.find_last_of('\\') + 1); }

    CScratchFolder folder;
    tagDVrInfo record;
    tagRecordPlace place;
};

TEST_F(InstantRecordingTest, ARecordingGoesToTheRecordersChannelFolderAndStartsAtAKeyFrame)
{
    CInstantRecording rec;
    // The frame rate is 25 and the two numbers after it are the stream's time in seconds and
    // milliseconds, which the archive's first frame-rate record carries. The last argument is the
    // recorder's own clock, from which the ten minutes are counted.
    ASSERT_EQ(rec.Start(&record, 2, 25, 1700000000, 0, true, place, kStart), CInstantRecording::kStarted);
    EXPECT_TRUE(rec.IsRecording());
    // rfind with position 0 can match only at the start, so this asks whether the path begins with
    // the channel folder.
    EXPECT_EQ(rec.Path().rfind(folder.Win("A-B-C_CH2") + "\\", 0), 0u) << rec.Path();
    // The pictures before the first key frame are not written.
    int first = 1;
    // Looks for a picture that is not a key frame, so that the recording is handed at least one it
    // has to skip. The search relies on the samples holding such a picture.
    while (Pictures()[static_cast<size_t>(first)].keyFrame)
        ++first;
    for (int n = first; n < first + 40; ++n)
        rec.WriteVideo(*Frame(n));
    EXPECT_GT(rec.m_nVideoSkipped, 0);
    const std::string path = rec.Path();
    rec.Stop();
    EXPECT_FALSE(rec.IsRecording());
    rec.WriteVideo(*Frame(0));  // nothing once stopped

    CArchiveFile r;
    const size_t slash = path.find_last_of('\\');
    // Open takes the folder and the file name apart, so the path is cut at its last backslash. The
    // tests below do the same.
    ASSERT_EQ(r.Open(path.substr(0, slash).c_str(), path.substr(slash + 1).c_str(), 1, 0, 0), 0);
    // The index has one entry for each written picture. The skipped ones at the start and the one
    // handed over after Stop must not appear in it.
    EXPECT_EQ(r.Header().indexCount, static_cast<uint64_t>(rec.m_nVideoWritten));
    EXPECT_GT(rec.m_nVideoWritten, 0);
    EXPECT_EQ(r.Header().timeZoneIndex, 9);
    EXPECT_EQ(r.Header().dstFlag, 1);
    ASSERT_EQ(r.ContentWords().size(), static_cast<size_t>(kEventCodeCount));
    EXPECT_EQ(r.ContentWords()[5], 0x1205u);
    tagARCHIVEINDEX entry;
    ASSERT_TRUE(r.FindFirstVideo(entry));
    // A decoder can begin only at a key frame, so the first picture in the file has to be one.
    EXPECT_EQ(entry.keyFrame, 1);
}

TEST_F(InstantRecordingTest, TwoRecordingsInOneSecondKeepBothFiles)
{
    // Type 0 makes a .dv4 archive and type 1 an .avi file. Both rounds use channel 3 and the same
    // second, so the files of the first round are still in the folder during the second and differ
    // by extension.
    for (int type : {0, 1}) {
        place.type = type;
        const char* extension = type ? ".avi" : ".dv4";
        CInstantRecording one, two;
        ASSERT_EQ(one.Start(&record, 3, 25, 0, 0, true, place, kStart), CInstantRecording::kStarted);
        for (int n = 0; n < 20; ++n)
            one.WriteVideo(*Frame(n));
        // The second recording starts while the first is still open, with the same recorder,
        // channel and clock. Only a changed name can keep it from writing over the first.
        ASSERT_EQ(two.Start(&record, 3, 25, 0, 0, true, place, kStart), CInstantRecording::kStarted);
        for (int n = 0; n < 20; ++n)
            two.WriteVideo(*Frame(n));
        const std::string first = NameOf(one.Path()), second = NameOf(two.Path());
        one.Stop();
        two.Stop();
        // The date, the underscore and the time make 15 characters and the extension 4, so 19 in
        // all. The second file keeps those 15 and puts "_1" before its extension.
        EXPECT_EQ(first.size(), 15u + 4u) << first;  // YYYYMMDD_HHMMSS.ext
        EXPECT_EQ(second, first.substr(0, 15) + "_1" + extension);
        std::vector<std::string> files = FilesIn("A-B-C_CH3");
        if (type == 1) {
            // Each AVI file has its own caption file.
            for (const std::string& name : {first, second}) {
                // Cuts the four characters of ".avi" and keeps the rest, so the "_1" of the second
                // recording is in its caption file's name too and the two caption files do not
                // collide.
                const std::string caption = name.substr(0, name.size() - 4) + ".smi";
                EXPECT_NE(std::find(files.begin(), files.end(), caption), files.end()) << caption;
                std::vector<uint8_t> bytes;
                const std::string text = CScratchFolder::Run("cat '" + folder.Unix("A-B-C_CH3/" + caption) + "'");
                EXPECT_NE(text.find("<SAMI>"), std::string::npos) << caption;
            }
        }
        EXPECT_NE(std::find(files.begin(), files.end(), first), files.end());
        EXPECT_NE(std::find(files.begin(), files.end(), second), files.end());
    }
}

TEST_F(InstantRecordingTest, TheArchiveNotesEachChangeOfTheFrameRate)
{
    CInstantRecording rec;
    // The 40 milliseconds are there to be found again in the first log record, which must carry
    // the time given here and not that of the first picture.
    ASSERT_EQ(rec.Start(&record, 2, 25, 1700000000, 40, true, place, kStart), CInstantRecording::kStarted);
    for (int n = 0; n < 30; ++n)
        rec.WriteVideo(*Frame(n));
    rec.RecordFrameRate(2, 25, 1700000020, 0);  // the same rate: nothing
    const std::string path = rec.Path();
    {
        // A second recorder counts the records of an unchanged rate on its own, because the file
        // of the first is still being written. It gets a folder of its own, so the shared start
        // time cannot change either name.
        CInstantRecording steady;
        CScratchFolder other;
        tagRecordPlace there = place;
        there.folder = other.Win();
        ASSERT_EQ(steady.Start(&record, 2, 25, 1700000000, 40, true, there, kStart), CInstantRecording::kStarted);
        steady.RecordFrameRate(2, 25, 1700000020, 0);
        const std::string steadyPath = steady.Path();
        steady.Stop();
        CArchiveFile r;
        const size_t slash = steadyPath.find_last_of('\\');
        ASSERT_EQ(r.Open(steadyPath.substr(0, slash).c_str(), steadyPath.substr(slash + 1).c_str(), 1, 0, 0), 0);
        EXPECT_EQ(r.LogRecordCount(), 1) << "a steady 25 frames a second: one record";
    }
    // The rate falls from 25 to 12, which adds one record with this time.
    rec.RecordFrameRate(2, 12, 1700000040, 500);
    // Log blocks of the recorder's log stream pass the filter except the
    // codes the live program writes itself.
    std::vector<uint8_t> log;
    // Two records differ in their code: 0x1200 is let through and 0x4500 is held back. Both travel
    // in one block, so the filter has to work on single records and not on whole blocks.
    PutLogRecord(log, 1700000041, 0, 2, 1, 0x1200);
    PutLogRecord(log, 1700000042, 0, 2, 1, 0x4500);
    EtcBlock block = MakeEtcBlock(FRAME_LOG, 0, 1700000041, 0, log);
    EXPECT_EQ(rec.AddFrames(FRAME_LOG, block.get(), 1), 16u);
    rec.Stop();

    CArchiveFile r;
    const size_t slash = path.find_last_of('\\');
    ASSERT_EQ(r.Open(path.substr(0, slash).c_str(), path.substr(slash + 1).c_str(), 1, 0, 0), 0);
    // The three are the rate at the start, the change to 12 and the log record 0x1200. The
    // repeated rate of 25 and the record 0x4500 have left nothing.
    ASSERT_EQ(r.LogRecordCount(), 3);
    tagLOGRECORD first, second, third;
    // The slot is set anew before each read, so the test does not depend on what a read leaves in
    // it.
    int64_t slot = 0;
    ASSERT_TRUE(r.ReadLogRecord(slot, first));
    slot = 1;
    ASSERT_TRUE(r.ReadLogRecord(slot, second));
    slot = 2;
    ASSERT_TRUE(r.ReadLogRecord(slot, third));
    EXPECT_EQ(first.eventCode, 0x5900u);
    EXPECT_EQ(first.seconds, 1700000000u);
    EXPECT_EQ(first.millis, 40);
    EXPECT_EQ(second.eventCode, 0x4C00u);
    EXPECT_EQ(second.category, 3);
    // The channel is compared by its low byte alone.
    EXPECT_EQ(second.channel & 0xFF, 2);
    EXPECT_EQ(third.eventCode, 0x1200u);
}

TEST_F(InstantRecordingTest, TenMinutesEndTheRecording)
{
    CInstantRecording rec;
    ASSERT_EQ(rec.Start(&record, 1, 25, 0, 0, true, place, kStart), CInstantRecording::kStarted);
    EXPECT_EQ(rec.Caption(kStart), "") << "nothing before the first second";
    // 75 seconds are one minute and 15 seconds. The caption counts from the clock value given to
    // Start, not from the times of the pictures.
    EXPECT_EQ(rec.Caption(kStart + 75), "REC 01:15");
    EXPECT_EQ(rec.Caption(kStart + 599), "REC 09:59");
    EXPECT_TRUE(rec.IsRecording());
    // Asking for the caption is what ends the recording here: at 600 seconds the call stops it and
    // returns "REC END" once. A later call finds nothing to show.
    EXPECT_EQ(rec.Caption(kStart + 600), "REC END");
    EXPECT_FALSE(rec.IsRecording());
    EXPECT_EQ(rec.Caption(kStart + 601), "");
    // The file was finished: it opens for reading.
    const std::string path = rec.Path();
    CArchiveFile r;
    const size_t slash = path.find_last_of('\\');
    EXPECT_EQ(r.Open(path.substr(0, slash).c_str(), path.substr(slash + 1).c_str(), 1, 0, 0), 0);
}

// Stopped by the clock before a picture showed it: the next picture reads
// "REC END" once.
TEST_F(InstantRecordingTest, TheClockEndsARecordingAtTenMinutesAndTheNextPictureSaysSo)
{
    CInstantRecording rec;
    ASSERT_EQ(rec.Start(&record, 1, 25, 0, 0, true, place, kStart), CInstantRecording::kStarted);
    // StopAtLimit returns true just for the call that ends the recording: 599 seconds are too
    // early, 600 are enough, and at 601 nothing is left to stop. It leaves "REC END" waiting for
    // the next call of Caption.
    EXPECT_FALSE(rec.StopAtLimit(kStart + 599));
    EXPECT_TRUE(rec.IsRecording());
    EXPECT_TRUE(rec.StopAtLimit(kStart + 600));
    EXPECT_FALSE(rec.IsRecording());
    EXPECT_FALSE(rec.StopAtLimit(kStart + 601));
    EXPECT_EQ(rec.Caption(kStart + 602), "REC END");
    EXPECT_EQ(rec.Caption(kStart + 602), "");
}

TEST_F(InstantRecordingTest, AnAviRecordingIsReadByAPlayer)
{
    place.type = 1;
    CInstantRecording rec;
    ASSERT_EQ(rec.Start(&record, 2, 30, 0, 0, true, place, kStart), CInstantRecording::kStarted);
    for (int n = 0; n < 30; ++n)
        rec.WriteVideo(*Frame(n));
    // Audio and log blocks go only into archive recordings.
    EtcBlock audio = MakeEtcBlock(FRAME_AUDIO, 0, 1700000000, 0, std::vector<uint8_t>(256, 0x11));
    // The recording is still running at this point, so the 0 means that the block was refused for
    // its kind and not because of a stop.
    EXPECT_EQ(rec.AddFrames(FRAME_AUDIO, audio.get(), 1), 0u);
    const std::string path = rec.Path();
    rec.Stop();
    // ffprobe and ffmpeg run on the Unix side and need the Unix form of the path. The file is
    // probed after Stop, when it is complete.
    const std::string unix = folder.Unix("A-B-C_CH2/" + NameOf(path));
    // Starts at a value that fails the check, so a command that never reports a status is not
    // taken for a success.
    int status = -1;
    const std::string streams = CScratchFolder::Run(
        "ffprobe -v error -select_streams v:0 -show_entries stream=codec_name,width,height,nb_frames "
        "-of default=noprint_wrappers=1 '" + unix + "'",
        &status);
    EXPECT_EQ(status, 0) << streams;
    EXPECT_NE(streams.find("codec_name=mpeg4"), std::string::npos) << streams;
    EXPECT_NE(streams.find("width=352"), std::string::npos) << streams;
    EXPECT_NE(streams.find("height=240"), std::string::npos) << streams;
    EXPECT_NE(streams.find("nb_frames=30"), std::string::npos) << streams;
    // The live sound goes only into archive recordings: the AVI declares no
    // sound stream, which would hold none.
    const std::string format = CScratchFolder::Run(
        "ffprobe -v error -show_entries format=nb_streams -of default=noprint_wrappers=1 '" + unix + "'", &status);
    EXPECT_NE(format.find("nb_streams=1"), std::string::npos) << format;
    // Every picture decodes.
    const std::string decoded = CScratchFolder::Run("ffmpeg -nostdin -v error -i '" + unix + "' -f null - 2>&1", &status);
    EXPECT_EQ(status, 0);
    // ffmpeg's error output is joined to the captured text and limited to errors, so an empty
    // string means that the decoder had no complaint about the file.
    EXPECT_EQ(decoded, "");
}

// The disk fills while a channel is recorded: the recording stops at once
// (it does not go on as if writing), the file ends at its last whole frame
// as a valid archive, the window is told, and the caption says so until
// the failure is acknowledged.
TEST_F(InstantRecordingTest, ADiskThatFillsStopsTheRecordingAndKeepsAValidArchive)
{
    CInstantRecording rec;
    // Counts the calls of the handler. Many writes are tried after the disk is full, yet the
    // failure must be told just once.
    int told = 0;
    rec.SetWriteFailedHandler([&] { ++told; });
    ASSERT_EQ(rec.Start(&record, 2, 30, 1700000000, 0, true, place, kStart), CInstantRecording::kStarted);
    const std::string path = rec.Path();
    for (int n = 0; n < 30; ++n)
        rec.WriteVideo(*Frame(n));
    const long before = rec.m_nVideoWritten;
    ASSERT_GT(before, 0);
    {
        // Room for some ten kilobytes more.
        CNoRoomForFiles full(FileBytes(path) + 10000);
        ASSERT_TRUE(full.ok());
        // The numbers go on from 30, so the times keep rising. The 300 further pictures are an
        // upper bound, and the loop ends as soon as a failed write has stopped the recording.
        for (int n = 30; n < 330 && rec.IsRecording(); ++n)
            rec.WriteVideo(*Frame(n));
        EtcBlock audio = MakeEtcBlock(FRAME_AUDIO, 0, 1700000003, 0, std::vector<uint8_t>(256, 0x11));
        EXPECT_EQ(rec.AddFrames(FRAME_AUDIO, audio.get(), 1), 0u);
    }
    EXPECT_FALSE(rec.IsRecording());
    EXPECT_EQ(told, 1);
    EXPECT_TRUE(rec.WriteFailed());
    const long written = rec.m_nVideoWritten;
    rec.WriteVideo(*Frame(330));
    EXPECT_EQ(rec.m_nVideoWritten, written) << "nothing once stopped";
    // A failed write shows another caption than the time limit does, and it stays until it is
    // acknowledged. After that the caption is empty, not "REC END".
    EXPECT_EQ(rec.Caption(kStart + 20), "REC FAIL");
    rec.AcknowledgeWriteFailure();
    EXPECT_EQ(rec.Caption(kStart + 21), "");

    CArchiveFile r;
    const size_t slash = path.find_last_of('\\');
    ASSERT_EQ(r.Open(path.substr(0, slash).c_str(), path.substr(slash + 1).c_str(), 1, 0, 0), 0);
    EXPECT_GE(r.Header().indexCount, static_cast<uint64_t>(before));
    // The counter is ahead of the file: it includes pictures that were handed to the writer but
    // did not reach the disk whole. The index must leave those out, and still hold at least what
    // was written before the disk filled.
    EXPECT_LT(r.Header().indexCount, static_cast<uint64_t>(written));
    tagARCHIVEINDEX entry;
    ASSERT_TRUE(r.FindFirstVideo(entry));
    EXPECT_EQ(entry.keyFrame, 1);
    // Comparing the whole listing, not just looking for the name, makes any leftover file fail the
    // test.
    EXPECT_EQ(FilesIn("A-B-C_CH2"), std::vector<std::string>{NameOf(path)}) << "no temporary file is left";
}

TEST_F(InstantRecordingTest, ADiskThatFillsStopsAnAviRecordingAndKeepsAPlayableFile)
{
    place.type = 1;
    CInstantRecording rec;
    int told = 0;
    rec.SetWriteFailedHandler([&] { ++told; });
    ASSERT_EQ(rec.Start(&record, 2, 30, 0, 0, true, place, kStart), CInstantRecording::kStarted);
    const std::string path = rec.Path();
    {
        // The AVI writer collects a megabyte before it writes: the disk is
        // found full when it does.
        CNoRoomForFiles full(300 * 1024);
        ASSERT_TRUE(full.ok());
        // The limit of 300 KB is less than the writer's buffer, so nothing fails until the buffer
        // is first written out. That takes many more pictures than in the archive test, hence the
        // bound of 3000.
        for (int n = 0; n < 3000 && rec.IsRecording(); ++n)
            rec.WriteVideo(*Frame(n));
    }
    EXPECT_FALSE(rec.IsRecording());
    EXPECT_EQ(told, 1);
    EXPECT_EQ(rec.Caption(kStart + 20), "REC FAIL");
    const std::string unix = folder.Unix("A-B-C_CH2/" + NameOf(path));
    int status = -1;
    const std::string probe = CScratchFolder::Run("ffprobe -v error -count_packets -select_streams v:0 -show_entries "
                                                  "stream=nb_read_packets -of default=noprint_wrappers=1 '" + unix + "'",
                                                  &status);
    EXPECT_EQ(status, 0) << probe;
    EXPECT_NE(probe.find("nb_read_packets="), std::string::npos) << probe;
    // The packets are counted by reading the file, so a header that promises pictures is not
    // enough. The line end in the pattern makes 0 the whole number.
    EXPECT_EQ(probe.find("nb_read_packets=0\n"), std::string::npos) << probe;
    const std::string decoded = CScratchFolder::Run("ffmpeg -nostdin -v error -i '" + unix + "' -f null - 2>&1", &status);
    // Only the exit status counts for this file, while the undisturbed recording above must also
    // decode without a message.
    EXPECT_EQ(status, 0) << decoded;
}

TEST_F(InstantRecordingTest, AFolderThatCannotBeMadeIsReported)
{
    CInstantRecording rec;
    // The name is already taken by a plain file, so no folder can be made there or below it.
    place.folder = folder.Win("file-not-folder");
    CScratchFolder::Run("touch '" + folder.Unix("file-not-folder") + "'");
    EXPECT_EQ(rec.Start(&record, 1, 25, 0, 0, true, place, kStart), CInstantRecording::kFolderFailed);
    EXPECT_FALSE(rec.IsRecording());
    place.folder.clear();
    EXPECT_EQ(rec.Start(&record, 1, 25, 0, 0, true, place, kStart), CInstantRecording::kFolderFailed);
    // The folder is still empty from the check above, so this also shows that a null recorder is
    // reported ahead of a bad folder.
    EXPECT_EQ(rec.Start(nullptr, 1, 25, 0, 0, true, folder.Win().empty() ? place : place, kStart),
              CInstantRecording::kNoRecorder);
}

// One of the writers: video frames, or audio or log blocks, until stopped.
struct tagWriter {
    // The recorder and the flag belong to the test and must outlive the thread. The thread alone
    // changes the count of writes, and the test reads it after the thread has ended.
    CInstantRecording* rec;
    std::atomic<bool>* stop;
    uint32_t kind;
    long writes = 0;
};

DWORD WINAPI WriteUntilStopped(LPVOID p)
{
    auto* w = static_cast<tagWriter*>(p);
    std::vector<uint8_t> log;
    PutLogRecord(log, 1700000000, 0, 1, 1, 0x1200);
    // The blocks are made once, before the loop, so that the thread spends its time in the
    // recorder and meets starts and stops as often as possible.
    EtcBlock audio = MakeEtcBlock(FRAME_AUDIO, 0, 1700000000, 0, std::vector<uint8_t>(256, 0x22));
    EtcBlock block = MakeEtcBlock(FRAME_LOG, 0, 1700000000, 0, log);
    // A round counts whether or not a recording is running, so the count shows that the thread
    // kept calling, not that something was stored.
    for (int n = 0; !*w->stop; ++n, ++w->writes) {
        if (w->kind == FRAME_VIDEO)
            w->rec->WriteVideo(*Frame(n));
        else
            w->rec->AddFrames(static_cast<int>(w->kind), w->kind == FRAME_AUDIO ? audio.get() : block.get(), 1);
    }
    return 0;
}

// Video from the window's stream, audio and log blocks from the recorder's
// other streams, each on a thread of its own, while the user-interface
// thread starts and stops recordings: no writer is closed under a write.
TEST_F(InstantRecordingTest, StartsAndStopsWhileThreeThreadsWrite)
{
    for (int type : {0, 1}) {
        place.type = type;
        CInstantRecording rec;
        std::atomic<bool> stop{false};
        tagWriter writers[3] = {{&rec, &stop, FRAME_VIDEO}, {&rec, &stop, FRAME_AUDIO}, {&rec, &stop, FRAME_LOG}};
        HANDLE threads[3];
        for (int i = 0; i < 3; ++i)
            threads[i] = CreateThread(nullptr, 0, WriteUntilStopped, &writers[i], 0, nullptr);
        int started = 0;
        for (int round = 0; round < 20; ++round) {
            // The 20 rounds go through channels 1 to 4 in turn, five each, and each has a second
            // of its own: round 6 records channel 3 at kStart + 6.
            started += rec.Start(&record, 1 + round % 4, 25, 0, 0, true, place, kStart + round) ==
                       CInstantRecording::kStarted;
            // Gives the writers a moment inside each recording, so that Stop arrives while they
            // are writing.
            Sleep(5);
            rec.Stop();
        }
        stop = true;
        // The threads use the recorder, the flag and the writers, which are locals of this loop,
        // so they must have ended before the round does. The wait asks for all three.
        EXPECT_EQ(WaitForMultipleObjects(3, threads, TRUE, kGuardMs), WAIT_OBJECT_0);
        for (HANDLE t : threads)
            CloseHandle(t);
        EXPECT_EQ(started, 20) << type;
        for (const tagWriter& w : writers)
            EXPECT_GT(w.writes, 0) << type << " " << w.kind;
        // Every file was finished and opens.
        for (int channel = 1; channel <= 4; ++channel) {
            const std::string sub = "A-B-C_CH" + std::to_string(channel);
            for (const std::string& name : FilesIn(sub)) {
                // Only archives are opened. They are made in the first round, before any AVI file
                // is in these folders.
                if (type == 0) {
                    CArchiveFile r;
                    EXPECT_EQ(r.Open(folder.Win(sub).c_str(), name.c_str(), 1, 0, 0), 0) << name;
                }
            }
        }
    }
}

// The channel window: its context menu starts and stops a recording of
// the simulator's live stream; the caption shows while it records.
class ChannelRecording : public ::testing::Test {
public:
    // The recorder's payload of picture n of channel 2 at 30 a second.
    static std::vector<uint8_t> LivePayload(int n)
    {
        const SamplePicture& p = Pictures()[static_cast<size_t>(n) % Pictures().size()];
        VideoPayloadSpec spec;
        spec.channel = 2;
        spec.keyFrame = p.keyFrame;
        spec.ntsc = true;
        spec.pictureTime = LiveStamp(kLiveStart, n, 30).seconds;
        spec.pictureMs = LivePictureIndex(n);  // a recorder's picture index
        return MakeVideoPayload(spec, p.bitstream);
    }

protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.ok());
        // The settings are global, so each test begins with the defaults, and TearDown puts them
        // back for the tests that follow.
        g_LiveSettings = tagLiveSettings();
        // The recording folder on the drive that holds the scratch folder.
        const int count = EnumerateRecordDrives(nullptr);
        // The setting holds a position in the list of drives and not a letter, so the list is
        // filled first and then searched for Z.
        int index = -1;
        for (int i = 0; i < count; ++i)
            if (g_RecordDriveLetters[i] == 'Z')
                index = i;
        if (index < 0)
            GTEST_SKIP() << "no fixed drive Z: in this prefix";
        g_LiveSettings.recordDriver = index;
        // The drive is stored apart from the folder, so the two characters "Z:" are cut off.
        std::snprintf(g_LiveSettings.recordFolder, sizeof g_LiveSettings.recordFolder, "%s",
                      folder.Win().substr(2).c_str());
        ASSERT_TRUE(sim.Start());
        sim.Script().content = {{0x0C02, {}}, {0x0E02, {}}};
        sim.Script().liveVideo = [](uint8_t, int n) { return LivePayload(n); };
        LPCSTR cls = AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_ARROW));
        ASSERT_TRUE(view.CreateEx(0, cls, "view", WS_POPUP | WS_VISIBLE, 20, 20, 400, 300, nullptr, nullptr));
        window.reset(new CChannelViewDlg(0, &view));
        ASSERT_TRUE(window->CreateWindowIn(&view));
        // The window is as large as a sample picture, so the place of the caption can be given in
        // picture coordinates.
        window->MoveWindow(0, 0, 352, 240);
        window->ShowWindow(SW_SHOW);
        std::memset(&record, 0, sizeof record);
        std::strcpy(record.name, "Lobby");
        std::strcpy(record.address, "127.0.0.1");
        // The port is known only once the simulator runs, so this comes after its start.
        record.livePort = sim.Port();
        std::strcpy(record.liveLogin.user, "viewer");
        // The record only points to the content items. They are a member of the fixture so that
        // they live as long as the window that uses them.
        items[0] = {0x0E02, kContentVideo, 1, 2, 0, nullptr};
        record.contentItems = items;
        record.contentCount = 1;
        window->m_nRow = 0;
        window->m_nChannel = 2;
        // The window finds its recorder and its time through these two functions, so a test moves
        // the recording's time by storing into clock.
        window->m_recordOf = [this](int) { return &record; };
        window->m_recordClock = [this] { return clock.load(); };
    }
    void TearDown() override
    {
        // TearDown also runs when SetUp was skipped or failed halfway, so neither window can be
        // taken for granted. The stream is disconnected first, while the window, the record and
        // the simulator all still exist.
        if (window && window->m_hWnd) {
            window->Disconnect(true);
            window->DestroyWindow();
        }
        window.reset();
        if (view.m_hWnd)
            view.DestroyWindow();
        sim.Stop();
        g_LiveSettings = tagLiveSettings();
    }
    // The context menu's entry as it would show now; chooses it.
    std::string ChooseFromMenu()
    {
        HMENU popup = window->PrepareContextMenu();
        if (!popup)
            return "no menu";
        char text[64] = {};
        ::GetMenuStringA(popup, 0, text, sizeof text, MF_BYPOSITION);
        const UINT id = ::GetMenuItemID(popup, 0);
        // SendMessage returns after the command has been handled. The text was read before that,
        // because the command changes what the entry would say.
        window->SendMessage(WM_COMMAND, id, 0);
        // An unexpected command adds words to the text, so a test that compares the text also
        // checks the command behind it.
        return std::string(text) + (id == ID_CHANNEL_RECORD || id == ID_CHANNEL_NONE ? "" : " (another command)");
    }

    CScratchFolder folder;
    CRecorderSim sim;
    CWnd view;
    std::unique_ptr<CChannelViewDlg> window;
    tagDVrInfo record;
    tagContentItem items[1];
    std::atomic<time_t> clock{kStart};
};

TEST_F(ChannelRecording, TheContextMenuStartsAndStopsARecordingOfTheStream)
{
    EXPECT_EQ(ChooseFromMenu(), "No picture") << "no recording without a picture";
    EXPECT_FALSE(window->Recording().IsRecording());
    window->Connect(&record);
    // PumpUntil keeps the window's messages running while it waits. A few drawn pictures show that
    // the stream is up, which the menu needs before it offers a recording.
    ASSERT_TRUE(PumpUntil([&] { return window->m_nPictures > 5; }, kGuardMs));
    EXPECT_EQ(ChooseFromMenu(), "REC Start");
    ASSERT_TRUE(PumpUntil([&] { return window->Recording().IsRecording(); }, kGuardMs));
    const std::string path = window->Recording().Path();
    EXPECT_EQ(path.rfind(folder.Win("Lobby_CH2") + "\\", 0), 0u) << path;
    // 65 seconds after the start, the caption should read one minute and five seconds.
    clock = kStart + 65;
    ASSERT_TRUE(PumpUntil([&] { return window->Recording().m_nVideoWritten > 30; }, kGuardMs));
    // "REC 01:05" in red at the top right of the picture.
    CWindowCapture shot;
    EXPECT_TRUE(PumpUntil([&] {
        // Looks at the last 70 columns and rows 5 to 20 for more than ten reddish pixels. The
        // capture is repeated until they appear, because the caption comes with a later picture
        // than the one on show.
        return shot.Capture(window->m_hWnd) && shot.CountColor(CRect(352 - 70, 5, 352, 20), RGB(255, 0, 0), 40) > 10;
    })) << shot.SaveForFailure("recording_caption");
    EXPECT_EQ(ChooseFromMenu(), "REC Stop");
    ASSERT_TRUE(PumpUntil([&] { return !window->Recording().IsRecording(); }, kGuardMs));
    CArchiveFile r;
    const size_t slash = path.find_last_of('\\');
    ASSERT_EQ(r.Open(path.substr(0, slash).c_str(), path.substr(slash + 1).c_str(), 1, 0, 0), 0);
    // The counter had passed 30 before the stop, so the finished file must hold more than 30
    // pictures as well.
    EXPECT_GT(r.Header().indexCount, 30u);
    tagARCHIVEINDEX entry;
    ASSERT_TRUE(r.FindFirstVideo(entry));
    EXPECT_EQ(entry.keyFrame, 1);
    EXPECT_EQ(StreamKeyChannel(entry.streamKey), 2);
    EXPECT_GE(r.LogRecordCount(), 1) << "the first frame-rate record";
}

TEST_F(ChannelRecording, TenMinutesLaterThePictureReadsRecEndAndTheRecordingStops)
{
    window->Connect(&record);
    ASSERT_TRUE(PumpUntil([&] { return window->m_nPictures > 5; }, kGuardMs));
    window->OnRecord();
    // Checked without pumping messages, so the recording has to be running by the time OnRecord
    // returns.
    ASSERT_TRUE(window->Recording().IsRecording());
    clock = kStart + 600;
    ASSERT_TRUE(PumpUntil([&] { return !window->Recording().IsRecording(); }, kGuardMs));
    window->Disconnect(true);  // the stopped recording stays stopped
    EXPECT_FALSE(window->Recording().IsRecording());
}

// The ten minutes run by the clock, not by the drawing: a window whose
// pictures are not drawn, because another window is zoomed, still ends
// its recording on time.
TEST_F(ChannelRecording, TenMinutesEndARecordingWhileItsPicturesAreNotDrawn)
{
    window->Connect(&record);
    ASSERT_TRUE(PumpUntil([&] { return window->m_nPictures > 5; }, kGuardMs));
    window->OnRecord();
    ASSERT_TRUE(window->Recording().IsRecording());
    window->SetDisplaySuspended(true);
    // Two more decodes: the picture that was being drawn when the display
    // was suspended is done with.
    const int decoded = window->Stream()->m_nDecoded;
    ASSERT_TRUE(PumpUntil([&] { return window->Stream()->m_nDecoded >= decoded + 2; }, kGuardMs));
    // Taken after the two decodes, so a picture that was already under way is not counted as drawn
    // during the suspension.
    const int drawn = window->m_nPictures;
    clock = kStart + 600;
    ASSERT_TRUE(PumpUntil([&] { return !window->Recording().IsRecording(); }, kGuardMs));
    EXPECT_EQ(window->m_nPictures, drawn) << "a picture was drawn meanwhile";
    const std::string path = window->Recording().Path();
    CArchiveFile r;
    const size_t slash = path.find_last_of('\\');
    EXPECT_EQ(r.Open(path.substr(0, slash).c_str(), path.substr(slash + 1).c_str(), 1, 0, 0), 0) << "not finished";
}

// Frames that fail their integrity tag show "Corrupted", which carries no
// recording caption: the ten minutes end the recording all the same.
TEST_F(ChannelRecording, TenMinutesEndARecordingOfFramesThatFailTheirTag)
{
    sim.Script().liveVideo = [](uint8_t, int n) {
        std::vector<uint8_t> payload = LivePayload(n);
        // The exclusive or with a value other than 0 changes the byte whatever it was, so no
        // picture passes by chance. The script is replaced before Connect, so no good picture
        // comes first.
        payload[0] ^= 0x5A;  // a damaged tag
        return payload;
    };
    window->Connect(&record);
    // Waits for the count of damaged frames, because the count of drawn pictures stays at 0 in
    // this test.
    ASSERT_TRUE(PumpUntil([&] { return window->Stream()->m_nCorrupted > 5; }, kGuardMs));
    window->OnRecord();
    ASSERT_TRUE(window->Recording().IsRecording());
    clock = kStart + 600;
    ASSERT_TRUE(PumpUntil([&] { return !window->Recording().IsRecording(); }, kGuardMs));
    EXPECT_EQ(window->m_nPictures, 0);
}

TEST_F(ChannelRecording, DisconnectingStopsTheRecording)
{
    window->Connect(&record);
    ASSERT_TRUE(PumpUntil([&] { return window->m_nPictures > 5; }, kGuardMs));
    window->OnRecord();
    ASSERT_TRUE(window->Recording().IsRecording());
    window->Disconnect(true);
    // Disconnect has to stop the recording before it returns: no messages are pumped between the
    // two.
    EXPECT_FALSE(window->Recording().IsRecording());
}

// The disk fills while the window records: the recording stops, the
// operator is told in a box, the caption reads "REC FAIL" while he reads
// it, and the menu offers "REC Start" again.
TEST_F(ChannelRecording, ADiskThatFillsStopsTheRecordingAndSaysSo)
{
    window->Connect(&record);
    ASSERT_TRUE(PumpUntil([&] { return window->m_nPictures > 5; }, kGuardMs));
    window->OnRecord();
    ASSERT_TRUE(window->Recording().IsRecording());
    // Some pictures must be in the file before the disk fills, or there would be no archive worth
    // checking at the end.
    ASSERT_TRUE(PumpUntil([&] { return window->Recording().m_nVideoWritten > 10; }, kGuardMs));
    const std::string path = window->Recording().Path();
    // The answerer writes into these two through references, so they are declared before it and
    // outlive it.
    std::vector<SeenBox> boxes;
    std::string captionWhileTold;
    CDialogAnswerer answerer([&](HWND w) {
        // "#32770" is the window class of Windows dialog boxes. Other windows are left alone by
        // returning false.
        if (ClassOf(w) != "#32770")
            return false;
        boxes.push_back(CDialogAnswerer::ReadBox(w));
        // Read before the button is pressed, because the caption clears once the box is closed.
        captionWhileTold = window->Recording().Caption(clock.load());
        CDialogAnswerer::Press(w, IDOK);
        return true;
    });
    {
        CNoRoomForFiles full(FileBytes(path) + 20000);
        ASSERT_TRUE(full.ok());
        ASSERT_TRUE(PumpUntil([&] { return !window->Recording().IsRecording(); }, kGuardMs));
    }
    // The recording stops before the box is answered, so the two are waited for one after the
    // other. The limit on files is lifted by then.
    ASSERT_TRUE(PumpUntil([&] { return answerer.Answered() == 1; }, kGuardMs));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find("could not be written"), std::string::npos) << boxes[0].text;
    EXPECT_EQ(captionWhileTold, "REC FAIL");
    EXPECT_TRUE(PumpUntil([&] { return window->Recording().Caption(clock.load()).empty(); }, kGuardMs));
    EXPECT_EQ(ChooseFromMenu(), "REC Start");
    // Choosing "REC Start" has really begun a new recording, and it is ended here. The archive
    // opened below is the first one, whose path was kept.
    window->Recording().Stop();
    CArchiveFile r;
    const size_t slash = path.find_last_of('\\');
    ASSERT_EQ(r.Open(path.substr(0, slash).c_str(), path.substr(slash + 1).c_str(), 1, 0, 0), 0);
    EXPECT_GT(r.Header().indexCount, 0u);
}

TEST_F(ChannelRecording, AFolderThatCannotBeMadeSaysSo)
{
    CScratchFolder::Run("touch '" + folder.Unix("Lobby_CH2") + "'");  // a file where the folder goes
    window->Connect(&record);
    ASSERT_TRUE(PumpUntil([&] { return window->m_nPictures > 5; }, kGuardMs));
    std::vector<SeenBox> boxes;
    // The answerer has to be in place before OnRecord, because the box holds up that call until
    // someone presses OK.
    CDialogAnswerer answerer([&](HWND w) {
        if (ClassOf(w) != "#32770")
            return false;
        boxes.push_back(CDialogAnswerer::ReadBox(w));
        CDialogAnswerer::Press(w, IDOK);
        return true;
    });
    window->OnRecord();
    // Counted without pumping, so the box must have been shown and answered within OnRecord.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Failed to create instant recording folder.");
    EXPECT_FALSE(window->Recording().IsRecording());
}

}  // namespace
