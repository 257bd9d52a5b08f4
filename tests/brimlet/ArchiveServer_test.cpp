/*
 * Runs a CArchiveServer on sample archives and talks to it over a socket with CPlaybackWireClient.
 * Suite set-up writes one archive with video and one without; each wire test starts its own
 * server, logs in on the port that Start returned, waits for reply 0x4101 and then sends requests.
 * Expected status values are read from the same file through CArchiveFile, so the wire is compared
 * with the archive itself. The last test takes frames through the owner callback, which gathers
 * them in a tagDelivered.
 */
#include "framework/Framework.h"

#include "support/Gtest.h"

#include "brimlet/ArchiveServer.h"
#include "brimlet/PBProtocol.h"
#include "moravel/media/ArchiveFile.h"
#include "solvik/DVrProtocol.h"
#include "solvik/FrameBlock.h"
#include "peers/PlaybackWireClient.h"
#include "tests/moravel/media/MediaTestSupport.h"
#include "tools/sample_archive/SampleArchive.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

constexpr uint32_t kStart = 1700000000;
constexpr int kWaitMs = 20000;  // a deadline for a broken server, not a speed check

// What reached the frame callback.
struct tagDelivered {
    // Guards blocks and thread, which the callback writes on a thread other than the test's.
    std::mutex lock;
    std::vector<std::pair<DWORD, void*>> blocks;
    // Counts every call, those with a null block included. It is atomic so that the test can poll
    // it without the lock.
    std::atomic<int> count{0};
    DWORD thread = 0;

    // The collector owns the blocks it was handed, all from the process heap. A FRAME_GOP block is
    // an array of tagMPEG4FRAME ended by an entry with null data; each entry's data is an
    // allocation of its own and must go before the array that points to it.
    ~tagDelivered()
    {
        for (auto& b : blocks) {
            if (b.first == FRAME_GOP) {
                auto* list = static_cast<tagMPEG4FRAME*>(b.second);
                for (tagMPEG4FRAME* e = list; e->data; ++e)
                    HeapFree(GetProcessHeap(), 0, e->data);
            }
            HeapFree(GetProcessHeap(), 0, b.second);
        }
    }
};

// Matches the server's frame callback; owner is the pointer set in m_pOwner. The block is stored
// without a copy, so it must stay valid until tagDelivered frees it.
void Collect(void* owner, uint16_t kind, void* block)
{
    auto* d = static_cast<tagDelivered*>(owner);
    std::lock_guard<std::mutex> hold(d->lock);
    d->thread = GetCurrentThreadId();
    if (block)
        d->blocks.emplace_back(kind, block);
    ++d->count;
}

class BrimletServerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        WSADATA wsa;
        WSAStartup(MAKEWORD(2, 2), &wsa);
        s_folder = new CScratchFolder;
        SampleArchiveSpec spec;
        spec.startTime = kStart;
        spec.seconds = 6;
        spec.channels = 2;
        spec.timeZoneIndex = 41;
        spec.dstFlag = 1;
        s_video = WriteSampleArchive(s_folder->Win().c_str(), "front.dv4", spec);
        // The rest of the spec is reused, so both archives share start time, length and zone.
        spec.channels = 0;  // sound, text and log only
        s_noVideo = WriteSampleArchive(s_folder->Win().c_str(), "novideo.dv4", spec);
    }
    static void TearDownTestSuite()
    {
        delete s_folder;
        WSACleanup();
    }

    // Reads the index entry of the first or last video frame straight from the sample, as the
    // value the server's reply must match.
    static tagARCHIVEINDEX Entry(const char* name, bool first)
    {
        CArchiveFile archive;
        tagARCHIVEINDEX e = {};
        EXPECT_EQ(archive.Open(s_folder->Win().c_str(), name, 1, 0, 0), 0);
        EXPECT_TRUE(first ? archive.FindFirstVideo(e) : archive.FindLastVideo(e));
        return e;
    }

    static CScratchFolder* s_folder;
    static int s_video;
    static int s_noVideo;
};

CScratchFolder* BrimletServerTest::s_folder = nullptr;
// Starts at -1 so that a test's check for 0 fails unless the sample was really written.
int BrimletServerTest::s_video = -1;
int BrimletServerTest::s_noVideo = -1;

TEST_F(BrimletServerTest, DiskStatusCarriesFirstAndLastVideoWithMicroseconds)
{
    ASSERT_EQ(s_video, 0);
    brimlet::CArchiveServer server;
    // Set to the opposite of the expected answer, so the check below proves that Start wrote it.
    bool needsPassword = true;
    const int port = server.Start(s_folder->Win("front.dv4").c_str(), needsPassword);
    ASSERT_GT(port, 0);
    EXPECT_FALSE(needsPassword);
    EXPECT_STREQ(server.ArchiveName(), "front");

    CPlaybackWireClient client(port);
    ASSERT_TRUE(client.connected);
    client.Login("");
    tagWireReply m;
    ASSERT_TRUE(client.ReadUntil(0x4101, m));
    ASSERT_EQ(m.status, 0);
    client.Simple(REQ_PB_HDDSTATUS);
    ASSERT_TRUE(client.ReadUntil(0x410C, m));
    EXPECT_EQ(m.status, 0);
    // Eight 32-bit fields at offsets 0 to 28 and two 16-bit ones at 32 and 34 make 36 bytes.
    ASSERT_EQ(m.body.size(), 36u);
    const tagARCHIVEINDEX first = Entry("front.dv4", true), last = Entry("front.dv4", false);
    CArchiveFile archive;
    ASSERT_EQ(archive.Open(s_folder->Win().c_str(), "front.dv4", 1, 0, 0), 0);
    // The size travels in thousands of bytes, rounded down: a file of 1234567 bytes gives 1234.
    EXPECT_EQ(m.U32At(0), static_cast<uint32_t>(archive.FileSize() / 1000));
    EXPECT_EQ(m.U32At(4), 0u);
    EXPECT_EQ(m.U32At(8), first.seconds);
    EXPECT_EQ(m.U32At(12), first.micros);
    EXPECT_EQ(m.U32At(16), last.seconds);
    EXPECT_EQ(m.U32At(20), last.micros);
    // If it were zero, the comparison above would also pass for a server that drops microseconds.
    EXPECT_NE(m.U32At(20), 0u) << "the sample's last frame is not on a whole second";
    // A zero nfsTime in the header means the first video frame's second is expected instead.
    const uint32_t start = archive.Header().nfsTime ? archive.Header().nfsTime : first.seconds;
    EXPECT_EQ(m.U32At(24), start);
    EXPECT_EQ(m.U32At(28), archive.Header().indexCount);
    // Zone 41 and daylight flag 1 come from the sample's spec.
    EXPECT_EQ(m.U16At(32), 41);
    EXPECT_EQ(m.U16At(34), 1);
    server.Stop();
}

TEST_F(BrimletServerTest, ArchiveWithoutVideoGivesItsTimesAndZeroMicroseconds)
{
    ASSERT_EQ(s_noVideo, 0);
    brimlet::CArchiveServer server;
    bool needsPassword = false;
    const int port = server.Start(s_folder->Win("novideo.dv4").c_str(), needsPassword);
    ASSERT_GT(port, 0);
    CPlaybackWireClient client(port);
    client.Login("");
    tagWireReply m;
    ASSERT_TRUE(client.ReadUntil(0x4101, m));
    client.Simple(REQ_PB_HDDSTATUS);
    ASSERT_TRUE(client.ReadUntil(0x410C, m));
    ASSERT_EQ(m.body.size(), 36u);
    CArchiveFile archive;
    ASSERT_EQ(archive.Open(s_folder->Win().c_str(), "novideo.dv4", 1, 0, 0), 0);
    // With no video entry in the index, the times come from the header, which has whole seconds
    // only.
    EXPECT_EQ(m.U32At(8), archive.Header().firstVideoTime);
    EXPECT_EQ(m.U32At(12), 0u);
    EXPECT_EQ(m.U32At(16), archive.Header().lastVideoTime);
    EXPECT_EQ(m.U32At(20), 0u);
    server.Stop();
}

TEST_F(BrimletServerTest, ArchiveNameIsTheLastComponentLessItsExtension)
{
    char name[brimlet::kArchiveNameSize];
    // A name without an extension gives an empty string, and a dot in a folder name does not count
    // as one: "c:\x.y\rear" yields "", not "rear".
    struct Case {
        const char* path;
        const char* name;
    } cases[] = {
        {"Z:\\a\\b\\front.dv4", "front"}, {"front.dv4", "front"}, {"c:\\x.y\\rear", ""}, {"c:\\dir\\ab.dv4", "ab"},
    };
    for (const Case& c : cases) {
        brimlet::ArchiveNameFromPath(c.path, name);
        EXPECT_STREQ(name, c.name) << c.path;
    }
    brimlet::CArchiveServer server;
    bool needsPassword = false;
    EXPECT_EQ(server.Start(s_folder->Win("missing.dv4").c_str(), needsPassword), -1);
    EXPECT_STREQ(server.ArchiveName(), "") << "kept only on success";
}

TEST_F(BrimletServerTest, CallbackModeHandsFramesToTheOwnerAndRepliesStillTravel)
{
    ASSERT_EQ(s_video, 0);
    // Declared before the server so that it is destroyed after it: the server holds a pointer to
    // it.
    tagDelivered delivered;
    brimlet::CArchiveServer server;
    // Owner and callback are set before Start, so they are in place before any client can ask for
    // frames.
    server.m_pOwner = &delivered;
    server.m_pfnFrameCallback = Collect;
    bool needsPassword = false;
    const int port = server.Start(s_folder->Win("front.dv4").c_str(), needsPassword);
    ASSERT_GT(port, 0);
    CPlaybackWireClient client(port);
    client.Login("");
    tagWireReply m;
    ASSERT_TRUE(client.ReadUntil(0x4101, m));
    client.Play(1, 0, kStart, {1, 2, 255, 255}, true);  // forward, unpaced, with sound
    std::vector<uint16_t> seen;
    ASSERT_TRUE(client.ReadUntil(0x4110, m, &seen));
    // Polls up to 2000 times, 10 ms apart, and leaves as soon as 20 calls have come.
    for (int i = 0; i < kWaitMs / 10 && delivered.count < 20; ++i)
        Sleep(10);
    // A request sent after frames have flowed: its reply shows that the connection still answers,
    // and the commands gathered in seen on the way to it must include no REQ_FRAME.
    client.Simple(REQ_PB_VERSION);
    ASSERT_TRUE(client.ReadUntil(0x4105, m, &seen));
    for (uint16_t command : seen)
        EXPECT_NE(command, REQ_FRAME) << "no frame message travels in callback mode";
    server.Stop();

    std::lock_guard<std::mutex> hold(delivered.lock);
    ASSERT_GE(delivered.blocks.size(), 20u);
    EXPECT_NE(delivered.thread, GetCurrentThreadId());
    int video = 0, audio = 0;
    for (auto& b : delivered.blocks) {
        // Video may come as single frames or as a group, so either kind counts. Only the single
        // ones are inspected below, since a group block has another layout.
        if (b.first == FRAME_VIDEO || b.first == FRAME_GOP)
            ++video;
        if (b.first == FRAME_AUDIO) {
            ++audio;
            const auto* frame = static_cast<const tagETCFRAME*>(b.second);
            EXPECT_EQ(frame->kind, FRAME_AUDIO);
            EXPECT_GT(frame->length, 4u);
        }
        if (b.first == FRAME_VIDEO) {
            const auto* frame = static_cast<const tagVIDEOFRAME*>(b.second);
            EXPECT_TRUE(frame->channel == 1 || frame->channel == 2);
            EXPECT_GE(frame->seconds, kStart);
            EXPECT_GT(frame->length, 0u);
        }
    }
    EXPECT_GT(video, 0);
    EXPECT_GT(audio, 0);
}

}  // namespace
