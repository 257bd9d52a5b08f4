/*
 * Checks CArchiveFile from end to end: each test writes into a scratch folder of its own, ends the
 * archive with Close(), Abort() or a forced write error, and then looks at the files left behind
 * or at what a second CArchiveFile reads from them. The helpers at the top make frame contents
 * that can be worked out again, so stored bytes are compared with a known source. A writer has to
 * end its file before a reader opens it, because the index and the log are gathered apart from the
 * frame data until then. The search tests also watch the read counters, and the damage tests
 * change a good file one place at a time.
 */
#include "framework/Framework.h"

#include "support/Gtest.h"

#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstddef>
#include <fstream>
#include <iterator>
#include <string>

#include "moravel/media/ArchiveFile.h"
#include "moravel/media/FrameTag.h"
#include "protocol/Md4.h"
#include "support/ByteFields.h"
#include "support/NoRoomForFiles.h"
#include "tests/moravel/media/MediaTestSupport.h"

namespace {

// Byte i is i * 7 + seed cut to 8 bits, so Picture(3, 1) is 1, 8, 15. Because 7 is odd the bytes
// go through 256 different values before they repeat, and seeds less than 256 apart differ at
// every position. A frame mixed up with another, or read a few bytes off, therefore shows in a
// comparison.
std::vector<uint8_t> Picture(size_t size, int seed)
{
    std::vector<uint8_t> p(size);
    for (size_t i = 0; i < size; ++i)
        p[i] = static_cast<uint8_t>(i * 7 + seed);
    return p;
}

// Sets the fields these tests vary and leaves the others at the defaults of VideoPayloadSpec. The
// carried flag goes into the payload and is separate from the kind handed to AddFrames(), so a
// test that wants a carried key frame sets both.
VideoPayloadSpec Video(int channel, bool key, int gop, bool carried = false)
{
    VideoPayloadSpec s;
    s.channel = channel;
    s.keyFrame = key;
    s.gop = gop;
    s.carried = carried;
    return s;
}

// A file that cannot be opened gives an empty vector and no error, so a caller has to check the
// size before it uses the bytes.
std::vector<uint8_t> ReadWhole(const std::string& unixPath)
{
    std::ifstream in(unixPath, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Truncating matters because one path is written again and again with contents of different
// lengths: without it a short file could keep the tail of a longer one. The stream closes on
// return, so the bytes are written out before the caller opens the file.
void WriteWhole(const std::string& unixPath, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(unixPath, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// GoogleTest builds a new fixture object for each test, so file names can repeat between tests
// without meeting. The ASSERT in SetUp() keeps a test body from running without a folder. Win()
// gives the form of path CArchiveFile takes, Unix() the form the standard streams take.
class ArchiveFileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder.ok()); }
    CScratchFolder folder;
};

TEST_F(ArchiveFileTest, WritesAndReadsBackEveryKindOfFrame)
{
    CArchiveFile w;
    // The third argument is the mode, 0 to write and 1 to read. The last two, 21 and 1, are
    // expected back as timeZoneIndex and dstFlag in the header.
    ASSERT_EQ(w.Open(folder.Win().c_str(), "a.dv4", 0, 21, 1), 0);
    w.SetPassword("pw");
    const uint32_t content[32] = {0x0C01, 0x0C02, 0x1200, 0x1001};
    w.SetContentTable(content, 32);
    w.SetNfsTime(4242);

    std::vector<uint8_t> log;
    PutLogRecord(log, 100, 5, 2, 1, 0x1200);
    PutLogRecord(log, 101, 6, 3, 2, 0x1001);
    EtcBlock logBlock = MakeEtcBlock(FRAME_LOG, 0, 100, 0, log);
    EXPECT_EQ(w.AddFrames(FRAME_LOG, logBlock.get(), 1), 32u);  // the log stream comes first

    VideoBlock v1 = MakeVideoBlock(Video(1, true, 3), 100, 250, Picture(1000, 1));
    VideoBlock v2 = MakeVideoBlock(Video(2, false, 4), 100, 500, Picture(77, 2));
    EtcBlock audio = MakeEtcBlock(FRAME_AUDIO, 1, 100, 600000, Picture(64, 3));
    EtcBlock text = MakeEtcBlock(FRAME_TEXT, 1, 101, 7, {'H', 'I'});
    VideoBlock v3 = MakeVideoBlock(Video(1, false, 3), 102, 0, Picture(500, 4));
    // For video, audio and text the result is the payload length plus 40. For the log it is the
    // record bytes alone, which is why the two records above gave 2 * 16 = 32.
    EXPECT_EQ(w.AddFrames(FRAME_VIDEO, v1.get(), 1), v1->length + 40);
    EXPECT_EQ(w.AddFrames(FRAME_VIDEO, v2.get(), 1), v2->length + 40);
    EXPECT_EQ(w.AddFrames(FRAME_AUDIO, audio.get(), 1), 64u + 40);
    EXPECT_EQ(w.AddFrames(FRAME_TEXT, text.get(), 1), 2u + 40);
    EXPECT_EQ(w.AddFrames(FRAME_VIDEO, v3.get(), 1), v3->length + 40);
    EXPECT_EQ(folder.Files().size(), 3u);  // the archive and its two temporary files
    EXPECT_EQ(w.Close(), 0);
    EXPECT_EQ(folder.Files(), std::vector<std::string>{"a.dv4"});

    CArchiveFile r;
    ASSERT_EQ(r.Open(folder.Win().c_str(), "a.dv4", 1, 0, 0), 0);
    const tagARCHIVEHEADER& h = r.Header();
    EXPECT_EQ(h.magic, kArchiveMagic);
    EXPECT_EQ(h.timeZoneIndex, 21);
    EXPECT_EQ(h.dstFlag, 1);
    // Three video frames, one audio block and one text block. Log records get no index entry; they
    // are counted by LogRecordCount() below.
    EXPECT_EQ(h.indexCount, 5u);
    EXPECT_EQ(h.firstVideoTime, 100u);
    EXPECT_EQ(h.lastVideoTime, 102u);
    EXPECT_EQ(h.nfsTime, 4242u);
    EXPECT_EQ(h.totalSize, r.FileSize());
    uint8_t digest[16];
    ArchivePasswordDigest("pw", digest);
    EXPECT_EQ(0, memcmp(h.passwordDigest, digest, 16));
    // The keys stand in the order in which the streams first appeared: the log, video of channels
    // 1 and 2, audio, text. The second frame of channel 1 adds no key, so six calls leave five
    // keys.
    EXPECT_EQ(r.StreamKeys(), (std::vector<uint16_t>{0x1C00, 0x0C01, 0x0C02, 0x0401, 0x0801}));
    EXPECT_EQ(r.VideoStreamCount(), 2u);
    ASSERT_EQ(r.ContentWords().size(), 32u);
    EXPECT_EQ(r.ContentWords()[2], 0x1200u);
    EXPECT_EQ(r.LogRecordCount(), 2);

    tagARCHIVEINDEX e[8];
    // Goes in as the room in the array and comes back as the number of entries read, here 8 in and
    // 5 out.
    int64_t count = 8;
    ASSERT_TRUE(r.ReadIndex(0, count, e));
    ASSERT_EQ(count, 5);
    EXPECT_EQ(e[0].streamKey, 0x0C01);
    EXPECT_EQ(e[0].keyFrame, 1);
    EXPECT_EQ(e[0].gop, 3);
    // A video block carries milliseconds and the index holds microseconds: 250 * 1000 = 250000.
    EXPECT_EQ(e[0].micros, 250000u);
    EXPECT_EQ(e[0].headerWord, 0x11223344u);
    EXPECT_EQ(e[0].attrA, 0x5A);
    EXPECT_EQ(e[0].attrB, 0xA5);
    EXPECT_EQ(e[1].keyFrame, 0);
    EXPECT_EQ(e[1].gop, 4);
    EXPECT_EQ(e[2].micros, 600000u);  // audio keeps its second time word
    EXPECT_EQ(e[2].attrB, 0);
    EXPECT_EQ(e[2].headerWord, 0u);
    EXPECT_EQ(e[3].micros, 7u);
    // Entries 2 and 3 are the audio and text blocks. The null pointers at those places in vids
    // send the loop to etc[i - 2], which gives etc[0] and etc[1].
    const tagETCFRAME* etc[] = {audio.get(), text.get()};
    const tagVIDEOFRAME* vids[] = {v1.get(), v2.get(), nullptr, nullptr, v3.get()};
    std::vector<uint8_t> buffer(kMaxVideoData);
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(r.ReadFrameData(e[i], buffer.data(), static_cast<uint32_t>(buffer.size()))) << i;
        const uint8_t* expected = vids[i] ? vids[i]->data : etc[i - 2]->data;
        EXPECT_EQ(0, memcmp(buffer.data(), expected, e[i].size)) << i;
    }
    // The buffer still holds the last frame the loop read, entry 4, so this check has to come
    // straight after the loop. The length passed is the payload size less 8.
    EXPECT_EQ(CheckFrameTag(0, buffer.data(), static_cast<int>(e[4].size) - 8), 0);

    tagLOGRECORD rec;
    // Slots count from 0, so this is the second of the two records. It has to be a variable
    // because ReadLogRecord() can move it to another slot.
    int64_t slot = 1;
    ASSERT_TRUE(r.ReadLogRecord(slot, rec));
    EXPECT_EQ(rec.seconds, 101u);
    EXPECT_EQ(rec.eventCode, 0x1001u);
    EXPECT_EQ(rec.channel, 2);
}

TEST_F(ArchiveFileTest, OpeningForWritingKeepsTheCurrentDirectory)
{
    char before[MAX_PATH], after[MAX_PATH];
    GetCurrentDirectoryA(sizeof(before), before);
    CArchiveFile w;
    ASSERT_EQ(w.Open(folder.Win().c_str(), "cwd.dv4", 0, 0, 0), 0);
    GetCurrentDirectoryA(sizeof(after), after);
    EXPECT_STREQ(before, after);
    // rfind() with position 0 can match at the very start alone, so a result of 0 means that the
    // temporary file's path begins with the archive's own path and the suffix.
    EXPECT_EQ(w.IndexTempPath().rfind(folder.Win("cwd.dv4-bf03_"), 0), 0u) << w.IndexTempPath();
    EXPECT_NE(w.IndexTempPath(), w.LogTempPath());
    EXPECT_EQ(w.Close(), 0);
}

TEST_F(ArchiveFileTest, SearchesByTimeInBothDirections)
{
    CArchiveFile w;
    ASSERT_EQ(w.Open(folder.Win().c_str(), "s.dv4", 0, 0, 0), 0);
    // The index gets four entries in the order of the calls: video at 9, audio at 9.5, video at
    // 10, and video half a second later within second 10.
    VideoBlock v9 = MakeVideoBlock(Video(1, true, 0), 9, 0, Picture(40, 1));
    EtcBlock a9 = MakeEtcBlock(FRAME_AUDIO, 1, 9, 500000, Picture(20, 1));
    VideoBlock v10 = MakeVideoBlock(Video(1, false, 0), 10, 0, Picture(40, 2));
    VideoBlock v10b = MakeVideoBlock(Video(1, false, 0), 10, 500, Picture(40, 3));
    w.AddFrames(FRAME_VIDEO, v9.get(), 1);
    w.AddFrames(FRAME_AUDIO, a9.get(), 1);
    w.AddFrames(FRAME_VIDEO, v10.get(), 1);
    w.AddFrames(FRAME_VIDEO, v10b.get(), 1);
    ASSERT_EQ(w.Close(), 0);

    CArchiveFile r;
    ASSERT_EQ(r.Open(folder.Win().c_str(), "s.dv4", 1, 0, 0), 0);
    int64_t index = -9;
    // Searching forward for 10 is expected to give entry 1, the audio block stored just before the
    // first picture of second 10. Searching backward gives entry 3, the last picture of that
    // second.
    ASSERT_TRUE(r.FindFrame(10, index, true));
    EXPECT_EQ(index, 1);
    ASSERT_TRUE(r.FindFrame(10, index, false));
    EXPECT_EQ(index, 3);
    // The last picture is at 10 and the first at 9, so nothing lies at or after 11 or at or before
    // 8, and both searches report failure.
    EXPECT_FALSE(r.FindFrame(11, index, true));
    EXPECT_FALSE(r.FindFrame(8, index, false));
}

TEST_F(ArchiveFileTest, CarriedKeyFramesAreSteppedOver)
{
    // A split part starts with the last key frame of a channel, carried.
    CArchiveFile w;
    const std::string part = MakeSplitPartName("backup.dv4", 1);
    ASSERT_EQ(part, "backup(1).dv4");
    ASSERT_EQ(w.Open(folder.Win().c_str(), part.c_str(), 0, 0, 0), 0);
    VideoBlock carried = MakeVideoBlock(Video(1, true, 5, true), 50, 0, Picture(30, 1));
    VideoBlock next = MakeVideoBlock(Video(1, false, 5), 60, 0, Picture(30, 2));
    w.AddFrames(KIND_CARRIED_KEY, carried.get(), 1);
    w.AddFrames(FRAME_VIDEO, next.get(), 1);
    ASSERT_EQ(w.Close(), 0);
    CArchiveFile r;
    ASSERT_EQ(r.Open(folder.Win().c_str(), part.c_str(), 1, 0, 0), 0);
    // The carried frame is stamped 50 and stored first, yet the first video time is 60: once a
    // frame that is not carried follows, that one sets the time.
    EXPECT_EQ(r.Header().firstVideoTime, 60u);
    tagARCHIVEINDEX e[2];
    int64_t n = 2;
    ASSERT_TRUE(r.ReadIndex(0, n, e));
    // The kind handed to AddFrames() can be read back from the stream key of the entry.
    EXPECT_EQ(StreamKeyKind(e[0].streamKey), KIND_CARRIED_KEY);
    EXPECT_TRUE(r.IsCarriedKeyFrame(e[0]));
    EXPECT_FALSE(r.IsCarriedKeyFrame(e[1]));
    int64_t index;
    ASSERT_TRUE(r.FindFrame(60, index, true));
    EXPECT_EQ(index, 1);

    // A file whose only video is carried keeps its stored times.
    CArchiveFile only;
    ASSERT_EQ(only.Open(folder.Win().c_str(), "only.dv4", 0, 0, 0), 0);
    // The same block goes into a second archive, now without an ordinary frame after it, so the
    // first time stays 0 while the last time still takes the 50 of the carried frame.
    only.AddFrames(KIND_CARRIED_KEY, carried.get(), 1);
    ASSERT_EQ(only.Close(), 0);
    CArchiveFile ro;
    ASSERT_EQ(ro.Open(folder.Win().c_str(), "only.dv4", 1, 0, 0), 0);
    EXPECT_EQ(ro.Header().firstVideoTime, 0u);  // never set: the frame was carried
    EXPECT_EQ(ro.Header().lastVideoTime, 50u);
}

// A split part of 16 channels at 30 frames a second: the carried key frames
// of the part before, then seconds 1000..1059 (1020 without any frame, a
// sound block now and then beside the pictures).
void WriteBusyPart(const std::string& folder, const char* name)
{
    // An ASSERT in here leaves this helper but not the test that called it. The caller therefore
    // checks the header times before it relies on the contents.
    CArchiveFile w;
    ASSERT_EQ(w.Open(folder.c_str(), name, 0, 0, 0), 0);
    // These take entries 0 to 15, one for each channel, and are stamped 999.9 seconds, just before
    // the first second that has ordinary pictures.
    for (int ch = 1; ch <= 16; ++ch) {
        VideoBlock carried = MakeVideoBlock(Video(ch, true, 0, true), 999, 900, Picture(20, ch));
        ASSERT_NE(w.AddFrames(KIND_CARRIED_KEY, carried.get(), 1), 0u);
    }
    for (uint32_t s = 1000; s < 1060; ++s) {
        if (s == 1020)
            continue;
        // Each second starts with a key frame on every channel. The frames are 33 ms apart, so the
        // last is at 29 * 33 = 957 ms and the times stay inside their second.
        for (int n = 0; n < 30; ++n) {
            for (int ch = 1; ch <= 16; ++ch) {
                const std::vector<uint8_t> payload = MakeVideoPayload(Video(ch, n == 0, n), Picture(12, n));
                tagMPEG4FRAME f = {};
                f.kind = KIND_VIDEO;
                f.channel = static_cast<uint8_t>(ch);
                f.length = static_cast<uint32_t>(payload.size());
                f.seconds = s;
                f.milliseconds = static_cast<uint32_t>(n * 33);
                ASSERT_NE(w.AddVideoFrame(f, payload.data()), 0);
            }
            // Holds for n = 0, 10 and 20, so each second gets three audio blocks among its 480
            // pictures. Their microseconds, n * 33000, match the milliseconds of the pictures
            // beside them.
            if (n % 10 == 0) {
                EtcBlock audio = MakeEtcBlock(FRAME_AUDIO, 1, s, n * 33000, Picture(64, n));
                ASSERT_NE(w.AddFrames(FRAME_AUDIO, audio.get(), 1), 0u);
            }
        }
    }
    ASSERT_EQ(w.Close(), 0);
}

TEST_F(ArchiveFileTest, SeekReadsABoundedRunOfTheIndexAndNoFrameData)
{
    WriteBusyPart(folder.Win(), "busy.dv4");
    CArchiveFile r;
    ASSERT_EQ(r.Open(folder.Win().c_str(), "busy.dv4", 1, 0, 0), 0);
    ASSERT_EQ(r.Header().firstVideoTime, 1000u);
    ASSERT_EQ(r.Header().lastVideoTime, 1059u);

    // The answer the search gives over the index read whole, each carried
    // mark read from the frame data.
    const int64_t count = r.Header().indexCount;
    std::vector<tagARCHIVEINDEX> all(static_cast<size_t>(count));
    int64_t n = count;
    ASSERT_TRUE(r.ReadIndex(0, n, all.data()));
    ASSERT_EQ(n, count);
    // The same search routine run over entries held in memory. It gives the expected index without
    // working out by hand where a second begins among some 28,500 entries.
    ArchiveIndexAccess whole;
    whole.count = count;
    whole.firstVideoTime = r.Header().firstVideoTime;
    whole.lastVideoTime = r.Header().lastVideoTime;
    whole.readEntry = [&](int64_t i, tagARCHIVEINDEX& e) {
        e = all[static_cast<size_t>(i)];
        return true;
    };
    // This goes through r, so it adds to the counters of the reader under test.
    whole.isCarried = [&](const tagARCHIVEINDEX& e) { return r.IsCarriedKeyFrame(e); };

    struct Case {
        uint32_t time;
        bool found;
        bool frameReadsAllowed;  // the part's first second holds the carried frames' neighbours
    };
    const Case cases[] = {
        {1030, true, false},  // an exact second in the middle
        {1001, true, false},  // next to the first second
        {1020, true, false},  // a second without pictures: the seconds around it
        {1059, true, false},  // the last second
        {1000, true, true},   // the first second, after the carried frames
        {999, false, false},  // before the first shown picture
        {1060, false, false}, // after the last
        {1045, true, false},
    };
    for (const Case& c : cases) {
        for (bool atOrAfter : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.time << (atOrAfter ? " at or after" : " at or before"));
            // No index can be -2, so an answer that was never filled in cannot pass for a real
            // one.
            int64_t expected = -2;
            ASSERT_EQ(SearchFrameByTime(whole, c.time, atOrAfter, expected), c.found);
            // Taken after the reference search, whose carried checks read through the same reader.
            // Taken earlier, those reads would be counted against FindFrame().
            const tagARCHIVEREADSTATS before = r.ReadStats();
            int64_t index = -2;
            ASSERT_EQ(r.FindFrame(c.time, index, atOrAfter), c.found);
            const tagARCHIVEREADSTATS after = r.ReadStats();
            // When the search fails only its result is checked, not what it leaves in index.
            if (c.found)
                EXPECT_EQ(index, expected);
            // A few runs of entries, whatever the frame rate: 480 pictures a
            // second here, read one by one they were hundreds of reads.
            EXPECT_LE(after.indexReads - before.indexReads, 10);
            if (!c.frameReadsAllowed)
                EXPECT_EQ(after.frameReads - before.frameReads, 0);
        }
    }
    // The first second's answer steps over the carried frames.
    int64_t index = -1;
    ASSERT_TRUE(r.FindFrame(1000, index, true));
    // The 16 carried frames hold entries 0 to 15, so the first ordinary picture is entry 16.
    EXPECT_EQ(index, 16);
}

TEST_F(ArchiveFileTest, FramesReadInOrderOutOfOrderAndAgainAreTheirOwnBytes)
{
    // Enough frames of varied sizes that an in-order read crosses many
    // read-ahead blocks, frames straddling their edges.
    CArchiveFile w;
    ASSERT_EQ(w.Open(folder.Win().c_str(), "order.dv4", 0, 0, 0), 0);
    std::vector<std::vector<uint8_t>> payloads;
    for (int i = 0; i < 400; ++i) {
        // Every 37th picture, starting with the first, has 120000 bytes. The others lie between
        // 100 and 9099: i = 1 gives 100 + 7919 = 8019, and i = 2 gives 100 + 15838 % 9000 = 6938.
        // Neighbours of such uneven sizes do not settle into a regular pattern of offsets.
        const size_t size = i % 37 == 0 ? 120000 : 100 + (i * 7919) % 9000;
        payloads.push_back(MakeVideoPayload(Video(1 + i % 4, i % 30 == 0, i % 30), Picture(size, i)));
        tagMPEG4FRAME f = {};
        f.kind = KIND_VIDEO;
        f.channel = static_cast<uint8_t>(1 + i % 4);
        f.length = static_cast<uint32_t>(payloads.back().size());
        f.seconds = 500 + static_cast<uint32_t>(i / 30);
        ASSERT_NE(w.AddVideoFrame(f, payloads.back().data()), 0);
    }
    ASSERT_EQ(w.Close(), 0);

    CArchiveFile r;
    ASSERT_EQ(r.Open(folder.Win().c_str(), "order.dv4", 1, 0, 0), 0);
    std::vector<tagARCHIVEINDEX> entries(payloads.size());
    int64_t n = static_cast<int64_t>(entries.size());
    ASSERT_TRUE(r.ReadIndex(0, n, entries.data()));
    ASSERT_EQ(n, static_cast<int64_t>(payloads.size()));
    std::vector<uint8_t> buffer(kMaxVideoData);
    // A failed ASSERT ends this lambda and not the test, so the loops below go on to the other
    // frames; the trace names the frame that failed.
    auto check = [&](size_t i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(r.ReadFrameData(entries[i], buffer.data(), static_cast<uint32_t>(buffer.size())));
        EXPECT_TRUE(std::equal(payloads[i].begin(), payloads[i].end(), buffer.begin()));
    };
    for (size_t i = 0; i < payloads.size(); ++i)
        check(i);
    // Testing before the decrement visits 399 down to 0 without the unsigned index wrapping below
    // zero.
    for (size_t i = payloads.size(); i-- > 0;)
        check(i);
    // Mixes steps forward with jumps far away: after frame 3 comes 3 * 131 % 400 = 393, then frame
    // 6, then 386. Bytes kept from one place must not be handed out for another.
    for (size_t i = 0; i < payloads.size(); i += 3) {
        check(i);
        check((i * 131) % payloads.size());
    }
    // A frame that does not fit the caller's buffer is refused, also when
    // the bytes were read ahead.
    check(0);
    EXPECT_FALSE(r.ReadFrameData(entries[1], buffer.data(), entries[1].size - 1));
}

TEST_F(ArchiveFileTest, LogAreaSkipsLeadingEmptySlotsAndSearches)
{
    CArchiveFile w;
    ASSERT_EQ(w.Open(folder.Win().c_str(), "l.dv4", 0, 0, 0), 0);
    VideoBlock first = MakeVideoBlock(Video(1, true, 0), 100, 0, Picture(10, 1));
    VideoBlock last = MakeVideoBlock(Video(1, true, 1), 200, 0, Picture(10, 2));
    w.AddFrames(FRAME_VIDEO, first.get(), 1);
    std::vector<uint8_t> log(32, 0xFF);  // two leading empty slots
    for (uint32_t t : {110u, 120u, 120u, 130u})
        PutLogRecord(log, t, 0, 1, 1, 0x1200);
    log.insert(log.end(), 32, 0xFF);     // padding after the block
    PutLogRecord(log, 150, 0, 1, 1, 0x1200);
    EtcBlock block = MakeEtcBlock(FRAME_LOG, 0, 110, 0, log);
    w.AddFrames(FRAME_LOG, block.get(), 1);
    w.AddFrames(FRAME_VIDEO, last.get(), 1);
    ASSERT_EQ(w.Close(), 0);

    CArchiveFile r;
    ASSERT_EQ(r.Open(folder.Win().c_str(), "l.dv4", 1, 0, 0), 0);
    // Nine slots went in and the two leading empty ones are dropped. Slot 0 is the record at 110,
    // slots 1 and 2 are at 120, slot 3 is at 130, slots 4 and 5 are empty and slot 6 is at 150.
    ASSERT_EQ(r.LogRecordCount(), 7);
    tagLOGRECORD rec;
    int64_t slot = 5;  // an empty slot: steps back to the record before it
    ASSERT_TRUE(r.ReadLogRecord(slot, rec));
    EXPECT_EQ(slot, 3);
    EXPECT_EQ(rec.seconds, 130u);
    // One past the last slot is refused and does not step back the way an empty slot does.
    slot = 7;
    EXPECT_FALSE(r.ReadLogRecord(slot, rec));

    uint8_t slots[16 * 10];
    // Goes in as the number of records wanted and comes back as the number delivered, which can be
    // larger; the last argument is the limit that the array sets.
    int count = 4;
    ASSERT_TRUE(r.ReadLogRecords(0, slots, count, 10));
    EXPECT_EQ(count, 6);  // the run and the two empty slots after it
    count = 4;
    ASSERT_TRUE(r.ReadLogRecords(0, slots, count, 5));
    EXPECT_EQ(count, 5);  // never beyond the caller's room
    count = 4;
    // The first argument is an offset in bytes, so 7 * 16 is the end of the log area, where there
    // is nothing to read.
    EXPECT_FALSE(r.ReadLogRecords(7 * 16, slots, count, 10));

    uint64_t offset = 0;
    // Two records share the time 120. With false the answer is the first of them, slot 1 at byte
    // 16; with true it is the last, slot 2 at byte 32.
    ASSERT_TRUE(r.FindLogOffset(120, offset, false));
    EXPECT_EQ(offset, 16u);
    ASSERT_TRUE(r.FindLogOffset(120, offset, true));
    EXPECT_EQ(offset, 32u);
    ASSERT_TRUE(r.FindLogOffset(90, offset, false));
    EXPECT_EQ(offset, 0u);
    // For a time after the last record the answer is the end of the area, byte 112, and not the
    // record at 150, which starts at byte 96. Used as an offset to read from, it gives nothing.
    ASSERT_TRUE(r.FindLogOffset(250, offset, true));
    EXPECT_EQ(offset, 7u * 16);
}

TEST_F(ArchiveFileTest, LogFilterKeepsOtherRecordsInOrder)
{
    CArchiveFile w;
    ASSERT_EQ(w.Open(folder.Win().c_str(), "f.dv4", 0, 0, 0), 0);
    // Has to be set before the records are added, since they are filtered on their way into the
    // file.
    w.m_bLogFilter = true;
    std::vector<uint8_t> filtered;
    PutLogRecord(filtered, 1, 0, 1, 1, 0x4001);
    PutLogRecord(filtered, 2, 0, 1, 1, 0x5FFF);
    EtcBlock all = MakeEtcBlock(FRAME_LOG, 0, 1, 0, filtered);
    // Both codes are filtered, so nothing is written. A result of 0 from a log block is therefore
    // no sign of a write error while the filter is on.
    EXPECT_EQ(w.AddFrames(FRAME_LOG, all.get(), 1), 0u);
    std::vector<uint8_t> mixed;
    PutLogRecord(mixed, 3, 0, 1, 1, 0x1200);
    PutLogRecord(mixed, 4, 0, 1, 1, 0x4100);
    PutLogRecord(mixed, 5, 0, 1, 1, 0x6000);
    EtcBlock some = MakeEtcBlock(FRAME_LOG, 0, 3, 0, mixed);
    // Two of three records stay, 2 * 16 bytes. 0x4100 is dropped from the middle, while 0x6000,
    // just above the filtered 0x5FFF, is kept.
    EXPECT_EQ(w.AddFrames(FRAME_LOG, some.get(), 1), 32u);
    ASSERT_EQ(w.Close(), 0);
    CArchiveFile r;
    ASSERT_EQ(r.Open(folder.Win().c_str(), "f.dv4", 1, 0, 0), 0);
    ASSERT_EQ(r.LogRecordCount(), 2);
    tagLOGRECORD rec;
    int64_t slot = 1;
    ASSERT_TRUE(r.ReadLogRecord(slot, rec));
    EXPECT_EQ(rec.seconds, 5u);
    // The log area ends where the stream keys begin, so its 32 bytes show that no gap was left for
    // the dropped records.
    EXPECT_EQ(r.Header().logOffset, r.Header().streamKeyOffset - 32);
}

// A disk that fills while an archive is written (a file-size limit makes
// the writes fail the way a full disk or a quota does): the file ends at its
// last whole record as a finished archive, with no temporary file beside it,
// and takes nothing more.
TEST_F(ArchiveFileTest, AWriteErrorEndsTheFileAtItsLastWholeRecord)
{
    CArchiveFile w;
    ASSERT_EQ(w.Open(folder.Win().c_str(), "e.dv4", 0, 0, 0), 0);
    VideoBlock v = MakeVideoBlock(Video(1, true, 0), 10, 0, Picture(3000, 1));
    VideoBlock later = MakeVideoBlock(Video(1, false, 0), 11, 0, Picture(3000, 2));
    ASSERT_GT(w.AddFrames(FRAME_VIDEO, v.get(), 1), 0u);
    std::vector<uint8_t> log;
    PutLogRecord(log, 10, 5, 2, 1, 0x1200);
    EtcBlock logBlock = MakeEtcBlock(FRAME_LOG, 0, 10, 0, log);
    ASSERT_EQ(w.AddFrames(FRAME_LOG, logBlock.get(), 1), 16u);
    uint32_t written = 0;
    {
        // 4096 bytes hold the header and the first picture of 3000 bytes but not a second one. The
        // limit lasts as long as this object, so the archive has to be finished while it is still
        // in force.
        CNoRoomForFiles full(4096);
        ASSERT_TRUE(full.ok());
        written = w.AddFrames(FRAME_VIDEO, later.get(), 1);
    }
    EXPECT_EQ(written, 0u);
    // Close() has not been called yet, so the failing AddFrames() ended the file itself.
    EXPECT_FALSE(w.IsOpen());
    EXPECT_TRUE(w.HasFailed());
    // There is room again by now, but the file is already finished and must not grow.
    EXPECT_EQ(w.AddFrames(FRAME_VIDEO, v.get(), 1), 0u);
    EXPECT_EQ(w.Close(), -1) << "the file does not hold all it was given";
    EXPECT_EQ(folder.Files(), std::vector<std::string>{"e.dv4"});

    CArchiveFile r;
    ASSERT_EQ(r.Open(folder.Win().c_str(), "e.dv4", 1, 0, 0), 0);
    int64_t count = 4;
    tagARCHIVEINDEX entries[4];
    ASSERT_TRUE(r.ReadIndex(0, count, entries));
    ASSERT_EQ(count, 1);
    EXPECT_EQ(entries[0].size, v->length);
    std::vector<uint8_t> payload(entries[0].size);
    ASSERT_TRUE(r.ReadFrameData(entries[0], payload.data(), static_cast<uint32_t>(payload.size())));
    EXPECT_TRUE(std::equal(payload.begin(), payload.end(), v->data));
    // The log record was accepted before the error, so it has to survive together with the first
    // frame.
    EXPECT_EQ(r.LogRecordCount(), 1);
    EXPECT_EQ(r.Header().firstVideoTime, 10u);
    EXPECT_EQ(r.Header().lastVideoTime, 10u);
    EXPECT_EQ(r.Header().totalSize, r.FileSize());

    // The next file starts afresh.
    ASSERT_EQ(w.Open(folder.Win().c_str(), "f.dv4", 0, 0, 0), 0);
    EXPECT_FALSE(w.HasFailed());
    EXPECT_GT(w.AddFrames(FRAME_VIDEO, v.get(), 1), 0u);
    EXPECT_EQ(w.Close(), 0);
}

// When the index and the log need more room than the full disk has, the
// newest records give way to them: the file still ends whole.
TEST_F(ArchiveFileTest, OnAFullDiskTheNewestRecordsGiveWayToTheIndex)
{
    CArchiveFile w;
    ASSERT_EQ(w.Open(folder.Win().c_str(), "g.dv4", 0, 0, 0), 0);
    std::vector<VideoBlock> frames;
    for (int i = 0; i < 6; ++i)
        frames.push_back(MakeVideoBlock(Video(1, i == 0, 0), 20 + static_cast<uint32_t>(i), 0, Picture(1000, i)));
    // Room for the header and three payloads and a little more: the fourth
    // payload fails, and the three do not leave room for their index.
    const uint64_t room = kArchiveHeaderSize + 3 * 1000 + 100;
    // Counts the calls that reported success. The fourth frame fails and ends the file, and the
    // last two are refused, so 3 is expected of 6.
    int accepted = 0;
    {
        CNoRoomForFiles full(room);
        ASSERT_TRUE(full.ok());
        for (const VideoBlock& f : frames)
            accepted += w.AddFrames(FRAME_VIDEO, f.get(), 1) > 0 ? 1 : 0;
    }
    EXPECT_EQ(accepted, 3);
    EXPECT_TRUE(w.HasFailed());
    EXPECT_EQ(folder.Files(), std::vector<std::string>{"g.dv4"});
    CArchiveFile r;
    ASSERT_EQ(r.Open(folder.Win().c_str(), "g.dv4", 1, 0, 0), 0);
    EXPECT_LE(r.FileSize(), room);
    // One fewer than were accepted: the third frame was given up to make room. A good result from
    // AddFrames() is thus no promise that the frame is still there after a later write error. The
    // last time moves back with it, to 20 + 1 = 21.
    EXPECT_EQ(r.Header().indexCount, 2u);
    EXPECT_EQ(r.Header().lastVideoTime, 21u);
    int64_t index = 0;
    EXPECT_TRUE(r.FindFrame(21, index, true));
    EXPECT_EQ(index, 1);
}

TEST_F(ArchiveFileTest, AbortDeletesAllThreeFiles)
{
    CArchiveFile w;
    ASSERT_EQ(w.Open(folder.Win().c_str(), "x.dv4", 0, 0, 0), 0);
    VideoBlock v = MakeVideoBlock(Video(1, true, 0), 10, 0, Picture(30, 1));
    w.AddFrames(FRAME_VIDEO, v.get(), 1);
    // Unlike Close(), this leaves no archive behind: the file itself goes along with its two
    // temporary files.
    EXPECT_EQ(w.Abort(), 0);
    EXPECT_TRUE(folder.Files().empty());
    EXPECT_EQ(w.AddFrames(FRAME_VIDEO, v.get(), 1), 0u);
    CArchiveFile never;
    // Closing an object that never opened a file counts as success.
    EXPECT_EQ(never.Close(), 0);
}

TEST_F(ArchiveFileTest, RefusesMissingIncompatibleAndDamagedFiles)
{
    CArchiveFile w;
    ASSERT_EQ(w.Open(folder.Win().c_str(), "good.dv4", 0, 0, 0), 0);
    VideoBlock v = MakeVideoBlock(Video(1, true, 0), 10, 0, Picture(300, 1));
    w.AddFrames(FRAME_VIDEO, v.get(), 1);
    std::vector<uint8_t> log;
    PutLogRecord(log, 10, 0, 1, 1, 0x1200);
    EtcBlock block = MakeEtcBlock(FRAME_LOG, 0, 10, 0, log);
    w.AddFrames(FRAME_LOG, block.get(), 1);
    ASSERT_EQ(w.Close(), 0);
    const std::vector<uint8_t> good = ReadWhole(folder.Unix("good.dv4"));
    ASSERT_GT(good.size(), 500u);
    tagARCHIVEHEADER h;
    // The decoded header gives the section offsets from which the damaged copies below are built.
    ASSERT_TRUE(DecodeArchiveHeader(good.data(), good.size(), h));

    struct Case {
        std::string what;
        std::vector<uint8_t> bytes;
        int expected;
    };
    const uint64_t size = good.size();
    // Each entry that names a header field is the good file with that one field changed, so a
    // refusal can be traced to a single check. The values sit at the edges: one byte past the end,
    // one record too many, or UINT64_MAX, where adding the size of even one index entry would wrap
    // round to a small number and seem to fit.
    std::vector<Case> cases = {
        {"empty", {}, ARCHIVE_ERR_OPEN},
        {"version 2", WithLEField(good, offsetof(tagARCHIVEHEADER, version), uint16_t(2)), ARCHIVE_ERR_VERSION},
        {"reserved word set", WithLEField(good, offsetof(tagARCHIVEHEADER, reserved6), uint16_t(1)),
         ARCHIVE_ERR_VERSION},
        {"data inside the header", WithLEField(good, offsetof(tagARCHIVEHEADER, dataOffset), uint64_t(207)),
         ARCHIVE_ERR_OPEN},
        {"data past the end", WithLEField(good, offsetof(tagARCHIVEHEADER, dataOffset), size + 1), ARCHIVE_ERR_OPEN},
        {"index past the end", WithLEField(good, offsetof(tagARCHIVEHEADER, indexOffset), size + 1),
         ARCHIVE_ERR_OPEN},
        {"index offset at the top", WithLEField(good, offsetof(tagARCHIVEHEADER, indexOffset), UINT64_MAX),
         ARCHIVE_ERR_OPEN},
        {"one index entry too many",
         WithLEField(good, offsetof(tagARCHIVEHEADER, indexCount),
                   uint32_t((size - h.indexOffset) / kArchiveIndexSize + 1)),
         ARCHIVE_ERR_OPEN},
        {"huge index count", WithLEField(good, offsetof(tagARCHIVEHEADER, indexCount), uint32_t(0x7FFFFFFF)),
         ARCHIVE_ERR_OPEN},
        {"log of part of a record", WithLEField(good, offsetof(tagARCHIVEHEADER, logSize), h.logSize + 1),
         ARCHIVE_ERR_OPEN},
        {"log past the end",
         WithLEField(good, offsetof(tagARCHIVEHEADER, logSize), uint32_t(size - h.logOffset + kLogRecordSize)),
         ARCHIVE_ERR_OPEN},
        {"log offset beyond", WithLEField(good, offsetof(tagARCHIVEHEADER, logOffset), uint64_t(0xFFFFFFFFFF)),
         ARCHIVE_ERR_OPEN},
        {"huge key count", WithLEField(good, offsetof(tagARCHIVEHEADER, streamKeyCount), uint32_t(0xFFFFFFFF)),
         ARCHIVE_ERR_OPEN},
        {"keys past the end", WithLEField(good, offsetof(tagARCHIVEHEADER, streamKeyOffset), size + 1),
         ARCHIVE_ERR_OPEN},
        {"huge content count", WithLEField(good, offsetof(tagARCHIVEHEADER, contentCount), uint32_t(0xFFFFFFFF)),
         ARCHIVE_ERR_OPEN},
        {"content past the end", WithLEField(good, offsetof(tagARCHIVEHEADER, contentOffset), size + 1),
         ARCHIVE_ERR_OPEN},
    };
    // The file cut one byte short of the end of every section, and at the
    // start of each one after the header: each cut loses a section's last
    // byte or all of it.
    ASSERT_GT(h.indexCount, 0u);
    ASSERT_GT(h.logSize, 0u);
    ASSERT_GT(h.streamKeyCount, 0u);
    const uint64_t ends[] = {kArchiveHeaderSize, h.indexOffset, h.logOffset, h.streamKeyOffset, h.contentOffset,
                             size};
    for (size_t i = 1; i < std::size(ends); ++i)
        ASSERT_LE(ends[i - 1], ends[i]) << "sections out of order at " << i;
    // The content table is the last section and reaches exactly to the end of the file, so the
    // file size can stand as the final section end in the list.
    ASSERT_EQ(h.contentOffset + h.contentCount * 4, size);
    for (uint64_t end : ends) {
        cases.push_back({"cut at " + std::to_string(end - 1), CutBytes(good, end - 1), ARCHIVE_ERR_OPEN});
        // Leaves out the file size, because a cut there would remove nothing and give the good
        // file.
        if (end > kArchiveHeaderSize && end < size)
            cases.push_back({"cut at " + std::to_string(end), CutBytes(good, end), ARCHIVE_ERR_OPEN});
    }
    for (const Case& c : cases) {
        WriteWhole(folder.Unix("bad.dv4"), c.bytes);
        CArchiveFile r;
        EXPECT_EQ(r.Open(folder.Win().c_str(), "bad.dv4", 1, 0, 0), c.expected) << c.what;
    }
    WriteWhole(folder.Unix("bad.dv4"), good);
    CArchiveFile whole;
    // The good bytes take the same way through WriteWhole() and the same name, which shows that
    // the refusals above come from the damage and not from how the files were made.
    EXPECT_EQ(whole.Open(folder.Win().c_str(), "bad.dv4", 1, 0, 0), 0) << "the good file itself";
    CArchiveFile missing;
    EXPECT_EQ(missing.Open(folder.Win().c_str(), "none.dv4", 1, 0, 0), ARCHIVE_ERR_OPEN);

    // An index entry whose size or offset points past the data area, or
    // past the caller's buffer, is refused without reading.
    std::vector<uint8_t> bad = good;
    uint8_t* entry = bad.data() + h.indexOffset;
    // Index entries are stored in the byte order the header names, with 1 for big-endian. The
    // entry must be decoded and written back with the same flag, or fields other than the size
    // would change too.
    const bool bigEndian = h.byteOrder == 1;
    tagARCHIVEINDEX first;
    ASSERT_TRUE(DecodeArchiveIndex(entry, kArchiveIndexSize, bigEndian, first));
    // 1 MiB is far more than this small file holds, yet less than the 2 MiB buffer below, so a
    // buffer that is too small cannot be the reason for the refusal.
    first.size = 1 << 20;
    EncodeArchiveIndex(first, bigEndian, entry);
    WriteWhole(folder.Unix("bad.dv4"), bad);
    CArchiveFile r;
    // Opening succeeds because the header is still in order; a bad entry is found when its frame
    // is read.
    ASSERT_EQ(r.Open(folder.Win().c_str(), "bad.dv4", 1, 0, 0), 0);
    tagARCHIVEINDEX e;
    int64_t one = 1;
    ASSERT_TRUE(r.ReadIndex(0, one, &e));
    std::vector<uint8_t> buffer(2 * 1024 * 1024);
    EXPECT_FALSE(r.ReadFrameData(e, buffer.data(), static_cast<uint32_t>(buffer.size())));
    CArchiveFile g;
    ASSERT_EQ(g.Open(folder.Win().c_str(), "good.dv4", 1, 0, 0), 0);
    ASSERT_TRUE(g.ReadIndex(0, one, &e));
    // One byte too little is refused, while a buffer of exactly the frame's size is enough.
    EXPECT_FALSE(g.ReadFrameData(e, buffer.data(), e.size - 1));
    EXPECT_TRUE(g.ReadFrameData(e, buffer.data(), e.size));
    int64_t past = 1;
    // The file has one entry, so 1 is the first position past the end.
    EXPECT_FALSE(g.ReadIndex(1, past, &e));
    EXPECT_FALSE(g.ReadIndex(-1, past, &e));
}

// The live program's frame-rate records: a record only when a channel's
// rate changes, written past the log filter, read back as any log record.
TEST_F(ArchiveFileTest, FrameRateRecordsAreWrittenWhenTheRateChanges)
{
    CArchiveFile w;
    ASSERT_EQ(w.Open(folder.Win().c_str(), "r.dv4", 0, 0, 0), 0);
    // The codes of frame-rate records fall in the range this filter drops, so with it on the test
    // shows that they are written all the same.
    w.m_bLogFilter = true;
    VideoBlock v = MakeVideoBlock(Video(2, true, 0), 100, 0, Picture(100, 1));
    w.AddFrames(FRAME_VIDEO, v.get(), 1);
    w.RecordFrameRate(2, 25, 100, 40);
    w.RecordFrameRate(2, 25, 120, 0);  // unchanged: nothing
    w.RecordFrameRate(2, 12, 140, 500);
    // Channel 2 already has the rate 12. A single remembered rate for the whole file would leave
    // this record out.
    w.RecordFrameRate(3, 12, 140, 600);  // another channel keeps its own rate
    // This call reports the bytes written, 16 for one record, where RecordFrameRate() is used
    // without a result.
    EXPECT_EQ(w.AppendFrameRateRecord(2, 31, 150, 0), 16u);
    ASSERT_EQ(w.Close(), 0);
    EXPECT_EQ(w.AppendFrameRateRecord(2, 5, 160, 0), 0u) << "nothing once the file is closed";

    CArchiveFile r;
    ASSERT_EQ(r.Open(folder.Win().c_str(), "r.dv4", 1, 0, 0), 0);
    ASSERT_EQ(r.LogRecordCount(), 4);
    const struct {
        uint32_t seconds;
        uint16_t millis;
        uint16_t channel;
        uint32_t code;
    } expected[] = {{100, 40, 2, 0x5900}, {140, 500, 2, 0x4C00}, {140, 600, 3, 0x4C00}, {150, 0, 2, 0x5F00}};
    for (int64_t i = 0; i < 4; ++i) {
        tagLOGRECORD rec;
        int64_t slot = i;
        ASSERT_TRUE(r.ReadLogRecord(slot, rec)) << i;
        EXPECT_EQ(rec.seconds, expected[i].seconds) << i;
        EXPECT_EQ(rec.millis, expected[i].millis) << i;
        EXPECT_EQ(rec.category, 3) << i;
        EXPECT_EQ(rec.channel & 0xFF, expected[i].channel) << i;
        // The code is 0x4000 with the rate in the bits above the low byte: 25 is 0x19 and gives
        // 0x5900, 12 is 0x0C and gives 0x4C00, 31 is 0x1F and gives 0x5F00.
        EXPECT_EQ(rec.eventCode, expected[i].code) << i;
        EXPECT_EQ(rec.extraLength, 0) << i;
    }
    // The log stream is listed with the video.
    const std::vector<uint16_t>& keys = r.StreamKeys();
    EXPECT_NE(std::find(keys.begin(), keys.end(), MakeStreamKey(KIND_LOG, 0, 0)), keys.end());
}

// A new file starts without the rates of the one before.
TEST_F(ArchiveFileTest, ANewFileWritesTheFirstRateAgain)
{
    CArchiveFile w;
    ASSERT_EQ(w.Open(folder.Win().c_str(), "a.dv4", 0, 0, 0), 0);
    w.RecordFrameRate(1, 25, 10, 0);
    ASSERT_EQ(w.Close(), 0);
    ASSERT_EQ(w.Open(folder.Win().c_str(), "b.dv4", 0, 0, 0), 0);
    // The rate is the same as in the file before. If the writer still remembered it, nothing would
    // be written here and the count below would be 0.
    w.RecordFrameRate(1, 25, 20, 0);
    ASSERT_EQ(w.Close(), 0);
    CArchiveFile r;
    ASSERT_EQ(r.Open(folder.Win().c_str(), "b.dv4", 1, 0, 0), 0);
    EXPECT_EQ(r.LogRecordCount(), 1);
}

}  // namespace
