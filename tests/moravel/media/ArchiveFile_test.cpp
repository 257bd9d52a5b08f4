#include "framework/Framework.h"

#include "support/Gtest.h"

#include <signal.h>
#include <sys/resource.h>

#include <fstream>

#include "moravel/media/ArchiveFile.h"
#include "moravel/media/FrameTag.h"
#include "protocol/Md4.h"
#include "tests/moravel/media/MediaTestSupport.h"

namespace {

std::vector<uint8_t> Picture(size_t size, int seed)
{
    std::vector<uint8_t> p(size);
    for (size_t i = 0; i < size; ++i)
        p[i] = static_cast<uint8_t>(i * 7 + seed);
    return p;
}

VideoPayloadSpec Video(int channel, bool key, int gop, bool carried = false)
{
    VideoPayloadSpec s;
    s.channel = channel;
    s.keyFrame = key;
    s.gop = gop;
    s.carried = carried;
    return s;
}

std::vector<uint8_t> ReadWhole(const std::string& unixPath)
{
    std::ifstream in(unixPath, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteWhole(const std::string& unixPath, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(unixPath, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class ArchiveFileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder.ok()); }
    CScratchFolder folder;
};

TEST_F(ArchiveFileTest, WritesAndReadsBackEveryKindOfFrame)
{
    CArchiveFile w;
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
    EXPECT_EQ(h.indexCount, 5u);
    EXPECT_EQ(h.firstVideoTime, 100u);
    EXPECT_EQ(h.lastVideoTime, 102u);
    EXPECT_EQ(h.nfsTime, 4242u);
    EXPECT_EQ(h.totalSize, r.FileSize());
    uint8_t digest[16];
    ArchivePasswordDigest("pw", digest);
    EXPECT_EQ(0, memcmp(h.passwordDigest, digest, 16));
    EXPECT_EQ(r.StreamKeys(), (std::vector<uint16_t>{0x1C00, 0x0C01, 0x0C02, 0x0401, 0x0801}));
    EXPECT_EQ(r.VideoStreamCount(), 2u);
    ASSERT_EQ(r.ContentWords().size(), 32u);
    EXPECT_EQ(r.ContentWords()[2], 0x1200u);
    EXPECT_EQ(r.LogRecordCount(), 2);

    tagARCHIVEINDEX e[8];
    int64_t count = 8;
    ASSERT_TRUE(r.ReadIndex(0, count, e));
    ASSERT_EQ(count, 5);
    EXPECT_EQ(e[0].streamKey, 0x0C01);
    EXPECT_EQ(e[0].keyFrame, 1);
    EXPECT_EQ(e[0].gop, 3);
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
    const tagETCFRAME* etc[] = {audio.get(), text.get()};
    const tagVIDEOFRAME* vids[] = {v1.get(), v2.get(), nullptr, nullptr, v3.get()};
    std::vector<uint8_t> buffer(kMaxVideoData);
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(r.ReadFrameData(e[i], buffer.data(), static_cast<uint32_t>(buffer.size()))) << i;
        const uint8_t* expected = vids[i] ? vids[i]->data : etc[i - 2]->data;
        EXPECT_EQ(0, memcmp(buffer.data(), expected, e[i].size)) << i;
    }
    EXPECT_EQ(CheckFrameTag(0, buffer.data(), static_cast<int>(e[4].size) - 8), 0);

    tagLOGRECORD rec;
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
    EXPECT_EQ(w.IndexTempPath().rfind(folder.Win("cwd.dv4-bf03_"), 0), 0u) << w.IndexTempPath();
    EXPECT_NE(w.IndexTempPath(), w.LogTempPath());
    EXPECT_EQ(w.Close(), 0);
}

TEST_F(ArchiveFileTest, SearchesByTimeInBothDirections)
{
    CArchiveFile w;
    ASSERT_EQ(w.Open(folder.Win().c_str(), "s.dv4", 0, 0, 0), 0);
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
    ASSERT_TRUE(r.FindFrame(10, index, true));
    EXPECT_EQ(index, 1);
    ASSERT_TRUE(r.FindFrame(10, index, false));
    EXPECT_EQ(index, 3);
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
    EXPECT_EQ(r.Header().firstVideoTime, 60u);
    tagARCHIVEINDEX e[2];
    int64_t n = 2;
    ASSERT_TRUE(r.ReadIndex(0, n, e));
    EXPECT_EQ(StreamKeyKind(e[0].streamKey), KIND_CARRIED_KEY);
    EXPECT_TRUE(r.IsCarriedKeyFrame(e[0]));
    EXPECT_FALSE(r.IsCarriedKeyFrame(e[1]));
    int64_t index;
    ASSERT_TRUE(r.FindFrame(60, index, true));
    EXPECT_EQ(index, 1);

    // A file whose only video is carried keeps its stored times.
    CArchiveFile only;
    ASSERT_EQ(only.Open(folder.Win().c_str(), "only.dv4", 0, 0, 0), 0);
    only.AddFrames(KIND_CARRIED_KEY, carried.get(), 1);
    ASSERT_EQ(only.Close(), 0);
    CArchiveFile ro;
    ASSERT_EQ(ro.Open(folder.Win().c_str(), "only.dv4", 1, 0, 0), 0);
    EXPECT_EQ(ro.Header().firstVideoTime, 0u);  // never set: the frame was carried
    EXPECT_EQ(ro.Header().lastVideoTime, 50u);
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
    ASSERT_EQ(r.LogRecordCount(), 7);
    tagLOGRECORD rec;
    int64_t slot = 5;  // an empty slot: steps back to the record before it
    ASSERT_TRUE(r.ReadLogRecord(slot, rec));
    EXPECT_EQ(slot, 3);
    EXPECT_EQ(rec.seconds, 130u);
    slot = 7;
    EXPECT_FALSE(r.ReadLogRecord(slot, rec));

    uint8_t slots[16 * 10];
    int count = 4;
    ASSERT_TRUE(r.ReadLogRecords(0, slots, count, 10));
    EXPECT_EQ(count, 6);  // the run and the two empty slots after it
    count = 4;
    ASSERT_TRUE(r.ReadLogRecords(0, slots, count, 5));
    EXPECT_EQ(count, 5);  // never beyond the caller's room
    count = 4;
    EXPECT_FALSE(r.ReadLogRecords(7 * 16, slots, count, 10));

    uint64_t offset = 0;
    ASSERT_TRUE(r.FindLogOffset(120, offset, false));
    EXPECT_EQ(offset, 16u);
    ASSERT_TRUE(r.FindLogOffset(120, offset, true));
    EXPECT_EQ(offset, 32u);
    ASSERT_TRUE(r.FindLogOffset(90, offset, false));
    EXPECT_EQ(offset, 0u);
    ASSERT_TRUE(r.FindLogOffset(250, offset, true));
    EXPECT_EQ(offset, 7u * 16);
}

TEST_F(ArchiveFileTest, LogFilterKeepsOtherRecordsInOrder)
{
    CArchiveFile w;
    ASSERT_EQ(w.Open(folder.Win().c_str(), "f.dv4", 0, 0, 0), 0);
    w.m_bLogFilter = true;
    std::vector<uint8_t> filtered;
    PutLogRecord(filtered, 1, 0, 1, 1, 0x4001);
    PutLogRecord(filtered, 2, 0, 1, 1, 0x5FFF);
    EtcBlock all = MakeEtcBlock(FRAME_LOG, 0, 1, 0, filtered);
    EXPECT_EQ(w.AddFrames(FRAME_LOG, all.get(), 1), 0u);
    std::vector<uint8_t> mixed;
    PutLogRecord(mixed, 3, 0, 1, 1, 0x1200);
    PutLogRecord(mixed, 4, 0, 1, 1, 0x4100);
    PutLogRecord(mixed, 5, 0, 1, 1, 0x6000);
    EtcBlock some = MakeEtcBlock(FRAME_LOG, 0, 3, 0, mixed);
    EXPECT_EQ(w.AddFrames(FRAME_LOG, some.get(), 1), 32u);
    ASSERT_EQ(w.Close(), 0);
    CArchiveFile r;
    ASSERT_EQ(r.Open(folder.Win().c_str(), "f.dv4", 1, 0, 0), 0);
    ASSERT_EQ(r.LogRecordCount(), 2);
    tagLOGRECORD rec;
    int64_t slot = 1;
    ASSERT_TRUE(r.ReadLogRecord(slot, rec));
    EXPECT_EQ(rec.seconds, 5u);
    EXPECT_EQ(r.Header().logOffset, r.Header().streamKeyOffset - 32);
}

TEST_F(ArchiveFileTest, WriteErrorLeavesNoFileBehind)
{
    CArchiveFile w;
    ASSERT_EQ(w.Open(folder.Win().c_str(), "e.dv4", 0, 0, 0), 0);
    VideoBlock v = MakeVideoBlock(Video(1, true, 0), 10, 0, Picture(3000, 1));
    ASSERT_GT(w.AddFrames(FRAME_VIDEO, v.get(), 1), 0u);
    // A file-size limit makes the next payload write fail the way a full
    // disk or a quota does.
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = saved;
    limited.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const uint32_t written = w.AddFrames(FRAME_VIDEO, v.get(), 1);
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_EQ(written, 0u);
    EXPECT_FALSE(w.IsOpen());
    EXPECT_EQ(w.AddFrames(FRAME_VIDEO, v.get(), 1), 0u);
    EXPECT_TRUE(folder.Files().empty());
}

TEST_F(ArchiveFileTest, AbortDeletesAllThreeFiles)
{
    CArchiveFile w;
    ASSERT_EQ(w.Open(folder.Win().c_str(), "x.dv4", 0, 0, 0), 0);
    VideoBlock v = MakeVideoBlock(Video(1, true, 0), 10, 0, Picture(30, 1));
    w.AddFrames(FRAME_VIDEO, v.get(), 1);
    EXPECT_EQ(w.Abort(), 0);
    EXPECT_TRUE(folder.Files().empty());
    EXPECT_EQ(w.AddFrames(FRAME_VIDEO, v.get(), 1), 0u);
    CArchiveFile never;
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
    ASSERT_TRUE(DecodeArchiveHeader(good.data(), good.size(), h));

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int expected;
    };
    auto patched = [&good](size_t at, std::vector<uint8_t> with) {
        std::vector<uint8_t> b = good;
        std::copy(with.begin(), with.end(), b.begin() + static_cast<long>(at));
        return b;
    };
    const std::vector<Case> cases = {
        {"empty", {}, ARCHIVE_ERR_OPEN},
        {"header cut", std::vector<uint8_t>(good.begin(), good.begin() + 100), ARCHIVE_ERR_OPEN},
        {"content cut", std::vector<uint8_t>(good.begin(), good.end() - 1), ARCHIVE_ERR_OPEN},
        {"version 2", patched(4, {2, 0}), ARCHIVE_ERR_VERSION},
        {"offset 6 set", patched(6, {1, 0}), ARCHIVE_ERR_VERSION},
        {"huge index count", patched(100, {0xFF, 0xFF, 0xFF, 0x7F}), ARCHIVE_ERR_OPEN},
        {"huge key count", patched(96, {0xFF, 0xFF, 0xFF, 0xFF}), ARCHIVE_ERR_OPEN},
        {"log offset beyond", patched(80, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0}), ARCHIVE_ERR_OPEN},
    };
    for (const Case& c : cases) {
        WriteWhole(folder.Unix("bad.dv4"), c.bytes);
        CArchiveFile r;
        EXPECT_EQ(r.Open(folder.Win().c_str(), "bad.dv4", 1, 0, 0), c.expected) << c.what;
    }
    CArchiveFile missing;
    EXPECT_EQ(missing.Open(folder.Win().c_str(), "none.dv4", 1, 0, 0), ARCHIVE_ERR_OPEN);

    // An index entry whose size or offset points past the data area, or
    // past the caller's buffer, is refused without reading.
    std::vector<uint8_t> bad = good;
    const size_t entry = static_cast<size_t>(h.indexOffset);
    bad[entry + 20] = 0x00;
    bad[entry + 21] = 0x10;  // size 1 MB
    WriteWhole(folder.Unix("bad.dv4"), bad);
    CArchiveFile r;
    ASSERT_EQ(r.Open(folder.Win().c_str(), "bad.dv4", 1, 0, 0), 0);
    tagARCHIVEINDEX e;
    int64_t one = 1;
    ASSERT_TRUE(r.ReadIndex(0, one, &e));
    std::vector<uint8_t> buffer(2 * 1024 * 1024);
    EXPECT_FALSE(r.ReadFrameData(e, buffer.data(), static_cast<uint32_t>(buffer.size())));
    CArchiveFile g;
    ASSERT_EQ(g.Open(folder.Win().c_str(), "good.dv4", 1, 0, 0), 0);
    ASSERT_TRUE(g.ReadIndex(0, one, &e));
    EXPECT_FALSE(g.ReadFrameData(e, buffer.data(), e.size - 1));
    EXPECT_TRUE(g.ReadFrameData(e, buffer.data(), e.size));
    int64_t past = 1;
    EXPECT_FALSE(g.ReadIndex(1, past, &e));
    EXPECT_FALSE(g.ReadIndex(-1, past, &e));
}

}  // namespace
