#include "framework/Framework.h"

#include "support/Gtest.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "moravel/media/ArchiveFile.h"
#include "moravel/media/ArchiveServer.h"
#include "moravel/media/FrameTag.h"
#include "protocol/WireFormat.h"
#include "solvik/DVrProtocol.h"
#include "solvik/FrameBlock.h"
#include "peers/PlaybackWireClient.h"
#include "support/FrameCollector.h"
#include "tests/moravel/media/MediaTestSupport.h"
#include "tools/sample_archive/SampleArchive.h"

namespace {

constexpr uint32_t kStart = 1700000000;

class ArchiveServerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        WSADATA wsa;
        WSAStartup(MAKEWORD(2, 2), &wsa);
        s_folder = new CScratchFolder;
        SampleArchiveSpec spec;
        spec.startTime = kStart;
        spec.seconds = 25;
        spec.channels = 2;
        spec.password = "pw";
        spec.timeZoneIndex = 21;
        spec.dstFlag = 1;
        s_written = WriteSampleArchive(s_folder->Win().c_str(), "sample.dv4", spec);
    }
    static void TearDownTestSuite()
    {
        delete s_folder;
        WSACleanup();
    }
    void SetUp() override
    {
        ASSERT_EQ(s_written, 0);
        bool needsPassword = false;
        port = server.Start(s_folder->Win("sample.dv4").c_str(), needsPassword);
        ASSERT_GT(port, 0);
        EXPECT_TRUE(needsPassword);
    }

    // Logs in and returns the client.
    std::unique_ptr<CPlaybackWireClient> Connect()
    {
        auto client = std::make_unique<CPlaybackWireClient>(port);
        EXPECT_TRUE(client->connected);
        client->Login("pw");
        tagWireReply m;
        EXPECT_TRUE(client->Read(m));
        EXPECT_EQ(m.command, 0x4101);
        EXPECT_EQ(m.status, 0);
        return client;
    }

    // Reads frame messages until the end of data (or a deadline), decoding
    // them with the recorder client's codec.
    void CollectUntilEnd(CPlaybackWireClient& client, CFrameCollector& frames, int& positionReports, bool& ended)
    {
        ended = false;
        tagWireReply m;
        while (client.Read(m)) {
            if (m.command == REQ_FRAME) {
                ASSERT_TRUE(DecodeFrameMessage(FrameClient::Playback, m.status, m.body.data(), m.body.size(),
                                               CrtBlockHeap(), frames));
            } else if (m.command == 0x4110 && m.status == ST_POSITION) {
                ++positionReports;
            } else if (m.command == 0x4110 && m.status == ST_NO_DATA) {
                ended = true;
                return;
            }
        }
    }

    static CScratchFolder* s_folder;
    static int s_written;
    CArchiveServer server;
    int port = -1;
};

CScratchFolder* ArchiveServerTest::s_folder = nullptr;
int ArchiveServerTest::s_written = -1;

TEST_F(ArchiveServerTest, AnswersLoginVersionStatusContentsAndLog)
{
    CPlaybackWireClient client(port);
    ASSERT_TRUE(client.connected);
    client.Simple(REQ_PB_VERSION);  // before login: dropped without reply
    client.Login("wrong");
    tagWireReply m;
    ASSERT_TRUE(client.Read(m));
    EXPECT_EQ(m.command, 0x4101);
    EXPECT_EQ(m.status, ST_AUTH_FAILED);
    EXPECT_TRUE(m.body.empty());
    client.Login("pw");  // the connection stays open for another try
    ASSERT_TRUE(client.Read(m));
    ASSERT_EQ(m.status, 0);
    uint16_t zone = 0, dst = 0;
    ASSERT_TRUE(DecodeLoginReply(m.body.data(), m.body.size(), zone, dst));
    EXPECT_EQ(zone, 21);
    EXPECT_EQ(dst, 1);

    client.Simple(REQ_PB_VERSION);
    ASSERT_TRUE(client.Read(m));
    ASSERT_EQ(m.command, 0x4105);
    tagPBVersion* version = DecodePBVersion(m.body.data(), m.body.size(), CrtBlockHeap());
    ASSERT_NE(version, nullptr);
    EXPECT_STREQ(version->text1, "1.0.0");
    EXPECT_STREQ(version->text2, "3.0.0");
    CrtBlockHeap().release(version);

    CArchiveFile file;
    ASSERT_EQ(file.Open(s_folder->Win().c_str(), "sample.dv4", 1, 0, 0), 0);
    client.Simple(REQ_PB_HDDSTATUS);
    ASSERT_TRUE(client.Read(m));
    ASSERT_EQ(m.command, 0x410C);
    tagPBHddStatus* disk = DecodeHddStatus(m.body.data(), m.body.size(), CrtBlockHeap());
    ASSERT_NE(disk, nullptr);
    EXPECT_EQ(disk->diskSize, file.FileSize() / 1000);
    EXPECT_EQ(disk->firstTime, kStart);
    EXPECT_EQ(disk->lastTime, kStart + 24);
    EXPECT_EQ(disk->recordCount, file.Header().indexCount);
    EXPECT_EQ(disk->timeZone, 21);
    CrtBlockHeap().release(disk);

    client.Simple(REQ_PB_CONTENTS);
    ASSERT_TRUE(client.Read(m));
    ASSERT_EQ(m.command, 0x410D);
    tagPBContentList* contents = DecodeContentList(m.body.data(), m.body.size(), CrtBlockHeap());
    ASSERT_NE(contents, nullptr);
    EXPECT_EQ(contents->firstWord, 2);  // video streams
    ASSERT_EQ(contents->count, file.StreamKeys().size());
    EXPECT_EQ(contents->items[0].word, 0x0C01);
    EXPECT_EQ(contents->items[1].word, 0x0C02);
    EXPECT_EQ(contents->events[1], 0x0C02u);
    FreeContentList(contents, CrtBlockHeap());

    client.Range(REQ_PB_LOG, kStart, kStart + 24);
    ASSERT_TRUE(client.Read(m));
    ASSERT_EQ(m.command, 0x410E);
    ASSERT_EQ(m.status, 0);
    ASSERT_TRUE(client.ReadUntil(REQ_FRAME, m));
    CFrameCollector log;
    ASSERT_TRUE(DecodeFrameMessage(FrameClient::Playback, m.status, m.body.data(), m.body.size(), CrtBlockHeap(), log));
    ASSERT_EQ(log.frames.size(), 1u);
    ASSERT_EQ(log.frames[0].first, FRAME_LOG);
    const tagETCFRAME* block = static_cast<const tagETCFRAME*>(log.frames[0].second);
    EXPECT_EQ(block->infoByte2, 1u);         // the last block of the answer
    EXPECT_EQ(block->length, 9u * 16);       // three blocks of two records and an empty slot
    tagLOGRECORD record;
    ASSERT_TRUE(DecodeLogRecord(block->data + 16 * 3, 16, record));
    EXPECT_EQ(record.seconds, kStart + 10);
    EXPECT_EQ(record.eventCode, 0x1200u);

    client.Range(REQ_PB_REGIONSIZE, kStart, kStart + 24);
    ASSERT_TRUE(client.Read(m));
    ASSERT_EQ(m.command, 0x4111);
    uint32_t kilobytes = 0, entries = 0;
    ASSERT_TRUE(DecodeTwoWords(m.body.data(), m.body.size(), kilobytes, entries));
    EXPECT_GT(kilobytes, 100u);
    EXPECT_GT(entries, 500u);
}

TEST_F(ArchiveServerTest, PlaysForwardToTheEndWithIntactFrames)
{
    auto client = Connect();
    client->Play(1, 0, kStart, {1, 2}, true);
    tagWireReply m;
    ASSERT_TRUE(client->ReadUntil(0x4110, m));
    EXPECT_EQ(m.status, 0);
    ASSERT_EQ(m.body.size(), 8u);
    EXPECT_EQ(m.U32At(0), kStart);
    CFrameCollector frames;
    int reports = 0;
    bool ended = false;
    CollectUntilEnd(*client, frames, reports, ended);
    EXPECT_TRUE(ended);
    EXPECT_GT(reports, 5);
    int video[3] = {}, audio = 0, text = 0;
    double last[3] = {};
    bool keyFirst[3] = {};
    for (auto& f : frames.frames) {
        if (f.first == FRAME_VIDEO) {
            const tagVIDEOFRAME* v = static_cast<const tagVIDEOFRAME*>(f.second);
            ASSERT_TRUE(v->channel == 1 || v->channel == 2);
            if (video[v->channel]++ == 0)
                keyFirst[v->channel] = v->keyFrame != 0;
            const double t = v->seconds + v->milliseconds / 1000.0;
            EXPECT_GE(t, last[v->channel]);
            last[v->channel] = t;
            ASSERT_TRUE(v->tagged);
            EXPECT_EQ(CheckFrameTag(v->channel - 1, v->data, static_cast<int>(v->length) - 8), 0);
        } else if (f.first == FRAME_AUDIO) {
            ++audio;
        } else if (f.first == FRAME_TEXT) {
            ++text;
        }
    }
    EXPECT_EQ(video[1], 250);
    EXPECT_EQ(video[2], 250);
    EXPECT_TRUE(keyFirst[1]);
    EXPECT_TRUE(keyFirst[2]);
    EXPECT_GT(audio, 190);
    EXPECT_EQ(text, 5);
}

TEST_F(ArchiveServerTest, SeeksStepsAndPlaysBackward)
{
    auto client = Connect();
    // Show the picture at 12.5 s: not a key frame, so its GOP comes first.
    client->Play(64, 1, kStart + 12, {1, 0xFF, 0xFF, 0xFF}, false);
    tagWireReply m;
    ASSERT_TRUE(client->ReadUntil(0x4110, m));
    EXPECT_EQ(m.status, 0);
    ASSERT_TRUE(client->ReadUntil(REQ_FRAME, m));
    CFrameCollector shown;
    ASSERT_TRUE(DecodeFrameMessage(FrameClient::Playback, m.status, m.body.data(), m.body.size(), CrtBlockHeap(), shown));
    ASSERT_EQ(shown.frames.size(), 1u);
    const tagVIDEOFRAME* first = static_cast<const tagVIDEOFRAME*>(shown.frames[0].second);
    EXPECT_EQ(first->channel, 1);
    EXPECT_EQ(first->seconds, kStart + 12);
    EXPECT_TRUE(first->keyFrame);  // the frames at a whole second are key frames

    // Step forward: the next picture of channel 1, which needs its key frame,
    // which was just sent, so only the frame comes.
    client->Play(2, 1, 0xFFFFFFFF, {1, 0xFF, 0xFF, 0xFF}, false);
    ASSERT_TRUE(client->ReadUntil(0x4110, m));
    EXPECT_EQ(m.status, 0);
    EXPECT_EQ(m.U32At(0), kStart + 12);  // position -1: the current play time
    ASSERT_TRUE(client->ReadUntil(REQ_FRAME, m));
    CFrameCollector step;
    ASSERT_TRUE(DecodeFrameMessage(FrameClient::Playback, m.status, m.body.data(), m.body.size(), CrtBlockHeap(), step));
    ASSERT_EQ(step.frames.size(), 1u);
    ASSERT_EQ(step.frames[0].first, FRAME_VIDEO);
    const tagVIDEOFRAME* next = static_cast<const tagVIDEOFRAME*>(step.frames[0].second);
    EXPECT_EQ(next->seconds, kStart + 12);
    EXPECT_EQ(next->milliseconds, 100u);

    // Play backward from 3 s at full speed to the start of the file.
    client->Play(17, 0, kStart + 3, {2, 0xFF, 0xFF, 0xFF}, false);
    ASSERT_TRUE(client->ReadUntil(0x4110, m));
    EXPECT_EQ(m.status, 0);
    CFrameCollector back;
    int reports = 0;
    bool ended = false;
    CollectUntilEnd(*client, back, reports, ended);
    EXPECT_TRUE(ended);
    double previous = 1e12;
    int frames = 0, batches = 0;
    for (auto& f : back.frames) {
        if (f.first == FRAME_GOP) {
            ++batches;
            continue;
        }
        if (f.first != FRAME_VIDEO)
            continue;
        const tagVIDEOFRAME* v = static_cast<const tagVIDEOFRAME*>(f.second);
        EXPECT_EQ(v->channel, 2);
        const double t = v->seconds + v->milliseconds / 1000.0;
        EXPECT_LE(t, previous);
        previous = t;
        ++frames;
    }
    EXPECT_EQ(frames, 40);  // 0.0 to 3.9 s of channel 2
    EXPECT_GE(batches, 3);  // each GOP played backward comes as a batch first
    EXPECT_EQ(previous, kStart + 0.0);
}

// A paused jump over two channels between key frames
// shows each channel its picture; the server used to stop after the first
// one it showed, and the other pane went blank.
TEST_F(ArchiveServerTest, APausedJumpShowsEveryPlayedChannelItsPicture)
{
    auto client = Connect();
    client->Play(64, 1, kStart + 12, {1, 2, 0xFF, 0xFF}, false);
    tagWireReply m;
    ASSERT_TRUE(client->ReadUntil(0x4110, m));
    EXPECT_EQ(m.status, 0);
    CFrameCollector sent;
    std::set<int> shown;
    while (shown.size() < 2 && client->Read(m)) {
        if (m.command != REQ_FRAME)
            continue;
        const size_t before = sent.frames.size();
        ASSERT_TRUE(DecodeFrameMessage(FrameClient::Playback, m.status, m.body.data(), m.body.size(), CrtBlockHeap(),
                                       sent));
        for (size_t i = before; i < sent.frames.size(); ++i) {
            if (sent.frames[i].first != FRAME_VIDEO)
                continue;
            const auto* v = static_cast<const tagVIDEOFRAME*>(sent.frames[i].second);
            EXPECT_EQ(v->seconds, kStart + 12);
            if (!v->bit5)
                shown.insert(v->channel);
        }
    }
    EXPECT_EQ(shown, (std::set<int>{1, 2}));
}

TEST_F(ArchiveServerTest, RefusesPositionsOutsideTheFile)
{
    auto client = Connect();
    client->Play(1, 1, kStart + 100, {1}, false);
    tagWireReply m;
    ASSERT_TRUE(client->ReadUntil(0x4110, m));
    EXPECT_EQ(m.status, ST_NO_DATA);
    client->Range(REQ_PB_REGIONSIZE, kStart + 100, kStart + 200);
    ASSERT_TRUE(client->ReadUntil(0x4111, m));
    EXPECT_EQ(m.status, ST_NO_DATA);
}

TEST_F(ArchiveServerTest, ServesOneClientOnly)
{
    auto client = Connect();
    CPlaybackWireClient second(port);
    EXPECT_FALSE(second.connected);  // the port is closed once a client is served
    client->Simple(REQ_PB_VERSION);
    tagWireReply m;
    ASSERT_TRUE(client->Read(m));
    EXPECT_EQ(m.command, 0x4105);
}

TEST_F(ArchiveServerTest, OversizedMessageEndsTheConnection)
{
    auto client = Connect();
    uint8_t header[kNetMsgHeaderSize];
    int at = 0;
    PutU16(header, at, 0x4005);
    PutU16(header, at, 0);
    PutU32(header, at, 9000);  // a body larger than the server's buffer
    client->SendRaw(header, sizeof(header));
    EXPECT_TRUE(client->Closed());
}

// The most memory the process has held so far, in kB (the system's count).
long PeakResidentKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, 6, "VmHWM:") == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

// A damaged archive whose index gives a picture of its group a size of
// nearly 4 GB: the size is checked against the largest picture and the
// file before anything is allocated for it, the group cannot be sent, and
// the server goes on answering.
TEST(ArchiveServer, ASizeReadFromTheIndexIsBoundedBeforeItIsAllocated)
{
    WSADATA wsa;
    WSAStartup(MAKEWORD(2, 2), &wsa);
    CScratchFolder folder;
    SampleArchiveSpec spec;
    spec.startTime = kStart;
    spec.seconds = 6;
    spec.channels = 1;
    spec.keyInterval = 30;  // entries 0..29: the first group, 10 pictures a second
    spec.audio = spec.text = spec.log = false;
    ASSERT_EQ(WriteSampleArchive(folder.Win().c_str(), "damaged.dv4", spec), 0);
    uint64_t indexOffset = 0;
    {
        CArchiveFile r;
        ASSERT_EQ(r.Open(folder.Win().c_str(), "damaged.dv4", 1, 0, 0), 0);
        ASSERT_EQ(r.Header().byteOrder, 1);
        indexOffset = r.Header().indexOffset;
    }
    std::ifstream in(folder.Unix("damaged.dv4"), std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    const size_t size = static_cast<size_t>(indexOffset) + 5 * 40 + 20;  // entry 5's payload size
    ASSERT_LT(size + 4, bytes.size());
    bytes[size] = 0xF0;
    bytes[size + 1] = bytes[size + 2] = bytes[size + 3] = 0;
    std::ofstream(folder.Unix("damaged.dv4"), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));

    CArchiveServer server;
    bool needsPassword = true;
    const int port = server.Start(folder.Win("damaged.dv4").c_str(), needsPassword);
    ASSERT_GT(port, 0);
    CPlaybackWireClient client(port);
    ASSERT_TRUE(client.connected);
    client.Login(nullptr);
    tagWireReply m;
    ASSERT_TRUE(client.Read(m));
    ASSERT_EQ(m.status, 0);
    const long peakBefore = PeakResidentKb();
    ASSERT_GT(peakBefore, 0);
    // The picture at 2 s is not a key frame: its group (entry 5 in it)
    // would come first.
    client.Play(64, 1, kStart + 2, {1, 0xFF, 0xFF, 0xFF}, false);
    ASSERT_TRUE(client.ReadUntil(0x4110, m));
    EXPECT_EQ(m.status, 0);
    client.Simple(REQ_PB_VERSION);
    std::vector<uint16_t> seen;
    ASSERT_TRUE(client.ReadUntil(0x4105, m, &seen)) << "the server answers on";
    EXPECT_LT(PeakResidentKb(), peakBefore + 256 * 1024) << "kB resident at the most";
    server.Stop();
    WSACleanup();
}

TEST(ArchiveServer, StopsPromptlyWithoutAClientAndReportsOpenErrors)
{
    CScratchFolder folder;
    SampleArchiveSpec spec;
    spec.seconds = 2;
    spec.channels = 1;
    ASSERT_EQ(WriteSampleArchive(folder.Win().c_str(), "s.dv4", spec), 0);
    CArchiveServer server;
    bool needsPassword = true;
    ASSERT_GT(server.Start(folder.Win("s.dv4").c_str(), needsPassword), 0);
    EXPECT_FALSE(needsPassword);
    server.Stop();  // returns: the accept wait is sliced

    CArchiveServer missing;
    EXPECT_EQ(missing.Start(folder.Win("none.dv4").c_str(), needsPassword), -1);
    EXPECT_EQ(missing.LastOpenError(), ARCHIVE_ERR_OPEN);
}

}  // namespace

namespace {

struct CallbackLog {
    std::mutex lock;
    int video = 0;
    int batches = 0;
    int other = 0;
};

void CountAndFree(void* owner, uint16_t kind, void* block)
{
    CallbackLog* log = static_cast<CallbackLog*>(owner);
    {
        std::lock_guard<std::mutex> guard(log->lock);
        if (kind == FRAME_VIDEO)
            ++log->video;
        else if (kind == FRAME_GOP)
            ++log->batches;
        else
            ++log->other;
    }
    if (kind == FRAME_GOP) {
        tagMPEG4FRAME* list = static_cast<tagMPEG4FRAME*>(block);
        for (tagMPEG4FRAME* e = list; e->data; ++e)
            HeapFree(GetProcessHeap(), 0, e->data);
    }
    HeapFree(GetProcessHeap(), 0, block);
}

TEST(ArchiveServer, HandsFramesToTheCallbackAndAcceptsEmptyPassword)
{
    WSADATA wsa;
    WSAStartup(MAKEWORD(2, 2), &wsa);
    CScratchFolder folder;
    SampleArchiveSpec spec;
    spec.startTime = kStart;
    spec.seconds = 3;
    spec.channels = 1;
    ASSERT_EQ(WriteSampleArchive(folder.Win().c_str(), "cb.dv4", spec), 0);
    CArchiveServer server;
    CallbackLog log;
    server.m_pOwner = &log;
    server.m_pfnFrameCallback = CountAndFree;
    server.m_bBulk = true;
    bool needsPassword = true;
    const int port = server.Start(folder.Win("cb.dv4").c_str(), needsPassword);
    ASSERT_GT(port, 0);
    EXPECT_FALSE(needsPassword);
    {
        CPlaybackWireClient client(port);
        ASSERT_TRUE(client.connected);
        client.Login("");  // the digest of an empty password opens a file without one
        tagWireReply m;
        ASSERT_TRUE(client.Read(m));
        ASSERT_EQ(m.status, 0);
        client.Play(1, 0, kStart + 1, {1}, true);
        ASSERT_TRUE(client.ReadUntil(0x4110, m));
        EXPECT_EQ(m.status, 0);
        // Frames go to the callback; the end of data still comes by socket.
        do {
            ASSERT_TRUE(client.Read(m));
            EXPECT_NE(m.command, REQ_FRAME);
        } while (!(m.command == 0x4110 && m.status == ST_NO_DATA));
    }
    server.Stop();
    EXPECT_EQ(log.video, 20);   // 1.0 s to 2.9 s at 10 frames a second
    EXPECT_EQ(log.batches, 0);  // play started at a key frame
    EXPECT_GT(log.other, 10);   // sound and text
    WSACleanup();
}

// A group of pictures longer than the batch list: whatever the client is
// shown, every picture from the key frame up to it reaches the client in
// order first, those not to be shown carried.
class LongGroupTest : public ::testing::Test {
protected:
    static constexpr int kGroup = 120;  // pictures from one key frame, 10 a second

    void SetUp() override
    {
        WSADATA wsa;
        WSAStartup(MAKEWORD(2, 2), &wsa);
        SampleArchiveSpec spec;
        spec.startTime = kStart;
        spec.seconds = 15;
        spec.channels = 1;
        spec.keyInterval = kGroup;
        spec.audio = spec.text = spec.log = false;
        ASSERT_EQ(WriteSampleArchive(folder.Win().c_str(), "long.dv4", spec), 0);
        bool needsPassword = true;
        const int port = server.Start(folder.Win("long.dv4").c_str(), needsPassword);
        ASSERT_GT(port, 0);
        client = std::make_unique<CPlaybackWireClient>(port);
        ASSERT_TRUE(client->connected);
        client->Login(nullptr);
        tagWireReply m;
        ASSERT_TRUE(client->Read(m));
        ASSERT_EQ(m.status, 0);
    }
    void TearDown() override
    {
        client.reset();
        server.Stop();
        WSACleanup();
    }

    static int PictureOf(uint32_t seconds, uint32_t milliseconds)
    {
        return static_cast<int>(seconds - kStart) * 10 + static_cast<int>(milliseconds / 100);
    }

    // Sends a play request and reads what the client is given up to the
    // first picture it is to show. `decoded` gets the pictures in the order
    // a client decodes them: the pictures of a batch are kept and decoded
    // when a frame of the batch arrives, up to that frame; a frame not kept
    // is decoded as it comes (and kept). `othersCarried` tells whether every
    // frame before the shown one came carried.
    void Request(uint32_t command, uint32_t position, std::vector<int>& decoded, int& shownPicture,
                 bool& othersCarried)
    {
        decoded.clear();
        shownPicture = -1;
        othersCarried = true;
        client->Play(command, 1, position, {1, 0xFF, 0xFF, 0xFF}, false);
        tagWireReply m;
        ASSERT_TRUE(client->ReadUntil(0x4110, m));
        ASSERT_EQ(m.status, 0);
        while (shownPicture < 0) {
            ASSERT_TRUE(client->ReadUntil(REQ_FRAME, m));
            CFrameCollector frames;
            ASSERT_TRUE(DecodeFrameMessage(FrameClient::Playback, m.status, m.body.data(), m.body.size(), CrtBlockHeap(),
                                           frames));
            for (auto& f : frames.frames) {
                if (f.first == FRAME_GOP) {
                    m_kept.clear();
                    for (auto* e = static_cast<const tagMPEG4FRAME*>(f.second); e->data; ++e)
                        m_kept.push_back(PictureOf(e->seconds, e->milliseconds));
                    m_decodedUpTo = -1;
                } else if (f.first == FRAME_VIDEO) {
                    auto* v = static_cast<const tagVIDEOFRAME*>(f.second);
                    const int n = PictureOf(v->seconds, v->milliseconds);
                    const auto at = std::find(m_kept.begin(), m_kept.end(), n);
                    if (at == m_kept.end()) {
                        m_kept.push_back(n);
                        decoded.push_back(n);
                        m_decodedUpTo = static_cast<int>(m_kept.size()) - 1;
                    } else {
                        const int i = static_cast<int>(at - m_kept.begin());
                        for (int k = m_decodedUpTo + 1; k <= i; ++k)
                            decoded.push_back(m_kept[k]);
                        m_decodedUpTo = std::max(m_decodedUpTo, i);
                    }
                    if (v->bit5)
                        continue;
                    shownPicture = n;
                }
            }
        }
    }

    static std::vector<int> Pictures(int first, int last)
    {
        std::vector<int> out;
        for (int n = first; n <= last; ++n)
            out.push_back(n);
        return out;
    }

    CScratchFolder folder;
    CArchiveServer server;
    std::unique_ptr<CPlaybackWireClient> client;
    std::vector<int> m_kept;  // the client's cached pictures
    int m_decodedUpTo = -1;
};

TEST_F(LongGroupTest, ALocateDeepInTheGroupSendsEveryPictureFromItsKeyFrame)
{
    std::vector<int> decoded;
    int shown = -1;
    bool carried = false;
    Request(64, kStart + 9, decoded, shown, carried);
    EXPECT_EQ(shown, 90);
    EXPECT_EQ(decoded, Pictures(0, 90));
    EXPECT_TRUE(carried);
    // Within the batch list's reach: the batch, then the picture.
    Request(64, kStart + 13, decoded, shown, carried);
    EXPECT_EQ(shown, 130);
    EXPECT_EQ(decoded, Pictures(120, 130));
}

TEST_F(LongGroupTest, AStepBackIntoTheLongGroupSendsEveryPictureUpToTheStep)
{
    std::vector<int> decoded;
    int shown = -1;
    bool carried = false;
    Request(64, kStart + 12, decoded, shown, carried);  // the key frame of the second group
    EXPECT_EQ(shown, 120);
    EXPECT_EQ(decoded, Pictures(120, 120));
    Request(18, 0xFFFFFFFF, decoded, shown, carried);  // one back: the last picture of the first group
    EXPECT_EQ(shown, 119);
    EXPECT_EQ(decoded, Pictures(0, 119));
    EXPECT_TRUE(carried);
    // The chain is whole: the next step back is shown from what the client keeps.
    Request(18, 0xFFFFFFFF, decoded, shown, carried);
    EXPECT_EQ(shown, 118);
    EXPECT_TRUE(decoded.empty());
}

TEST(ArchiveServer, CloseFramesOfOneChannelArriveCarriedInTwoChannelPlay)
{
    WSADATA wsa;
    WSAStartup(MAKEWORD(2, 2), &wsa);
    CScratchFolder folder;
    {
        // Channel 1 every 30 ms, channel 2 every 100 ms, for 1.5 s.
        CArchiveFile w;
        ASSERT_EQ(w.Open(folder.Win().c_str(), "two.dv4", 0, 0, 0), 0);
        std::vector<uint8_t> picture(64, 0x42);
        for (uint32_t ms = 0; ms <= 1500; ms += 10) {
            for (int ch : {1, 2}) {
                if ((ch == 1 && ms % 30) || (ch == 2 && ms % 100))
                    continue;
                VideoPayloadSpec spec;
                spec.channel = ch;
                spec.keyFrame = ms == 0;
                VideoBlock v = MakeVideoBlock(spec, kStart + ms / 1000, ms % 1000, picture);
                ASSERT_GT(w.AddFrames(FRAME_VIDEO, v.get(), 1), 0u);
            }
        }
        ASSERT_EQ(w.Close(), 0);
    }
    CArchiveServer server;
    bool needsPassword = true;
    const int port = server.Start(folder.Win("two.dv4").c_str(), needsPassword);
    ASSERT_GT(port, 0);
    {
        CPlaybackWireClient client(port);
        client.Login(nullptr);
        tagWireReply m;
        ASSERT_TRUE(client.Read(m));
        ASSERT_EQ(m.status, 0);
        client.Play(1, 1, kStart, {1, 2}, false);
        ASSERT_TRUE(client.ReadUntil(0x4110, m));
        CFrameCollector frames;
        bool ended = false;
        while (!ended && client.Read(m)) {
            if (m.command == REQ_FRAME) {
                ASSERT_TRUE(DecodeFrameMessage(FrameClient::Playback, 0, m.body.data(), m.body.size(), CrtBlockHeap(), frames));
            }
            ended = m.command == 0x4110 && m.status == ST_NO_DATA;
        }
        ASSERT_TRUE(ended);
        // Whatever pacing dropped, a channel-1 frame arrives carried exactly
        // when it follows the last shown one by less than 50 ms.
        double lastShown = -1;
        int carried = 0, channel2 = 0;
        for (auto& f : frames.frames) {
            if (f.first != FRAME_VIDEO)
                continue;
            const tagVIDEOFRAME* v = static_cast<const tagVIDEOFRAME*>(f.second);
            if (v->channel == 2) {
                ++channel2;
                EXPECT_EQ(v->bit5, 0u);
                continue;
            }
            const double t = (v->seconds - kStart) + v->milliseconds / 1000.0;
            if (v->bit5) {
                ++carried;
                EXPECT_LT(t - lastShown, 0.05) << t;
            } else {
                EXPECT_GE(t - lastShown, 0.05 - 1e-9) << t;
                lastShown = t;
            }
        }
        EXPECT_GT(carried, 5);
        EXPECT_GT(channel2, 5);
    }
    server.Stop();
    WSACleanup();
}

}  // namespace
