/*
 * Runs the playback client against a simulated recorder on the loopback address and checks both
 * directions: the request bytes the recorder received and the events the client gave its owner. A
 * test scripts the recorder, creates the client with a probe as owner, logs in, issues requests
 * and pumps messages until the expected events are counted. The script is set before login so that
 * it already governs the first reply. Answers arrive asynchronously, so a check made without
 * pumping first would run too early.
 */
#include "framework/Framework.h"

#include "support/Gtest.h"

#include "OwnerProbe.h"
#include "peers/RecorderSim.h"
#include "peers/WireBuilder.h"
#include "solvik/DVrPBNetCtrl.h"
#include "protocol/Md4.h"

#include <cstring>
#include <memory>

namespace {

const char kLoopback[] = "127.0.0.1";

// Picks the earliest recorded request with this command. A missing request marks the test as
// failed besides returning an empty body, so a comparison with an empty body cannot pass just
// because nothing was sent.
std::vector<uint8_t> FirstBody(CRecorderSim& sim, uint16_t command)
{
    for (const tagSimRequest& r : sim.Requests())
        if (r.header.command == command)
            return r.body;
    ADD_FAILURE() << "no request " << std::hex << command;
    return {};
}

// Clients are locals of the test bodies, so they are destroyed before the probe and the recorder
// they refer to.
class PlaybackClientTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(sim.Start()); }

    // Waits for exactly one login event, which suits only the first login seen by this probe; a
    // test that logs in again has to wait for a count of 2. A failing ASSERT in here returns from
    // this helper, not from the calling test.
    void LogIn(CDVrPBNetCtrl& client)
    {
        UserInfoParm user = {};
        std::strcpy(user.user, "admin");
        std::strcpy(user.password, "1234");
        ASSERT_TRUE(client.Login(&user, kLoopback, sim.Port(), 0));
        // The return value of Login does not tell the outcome. The session counts as open only
        // once the reply has been handled, which is why IsLoggedIn is checked after this wait.
        ASSERT_TRUE(probe.PumpUntil([&] { return probe.Count(WM_PB_LOGIN) == 1; }));
        ASSERT_TRUE(client.IsLoggedIn());
    }

    CRecorderSim sim;
    COwnerProbe probe;
};

TEST_F(PlaybackClientTest, LoginReportsTimeZoneAndSendsDigests)
{
    // Both values come back in the login event: 40 as the first parameter and the flag 1 as the
    // second.
    sim.Script().timeZone = 40;
    sim.Script().dstFlag = 1;
    CDVrPBNetCtrl client(probe.ToThread());
    char name[32] = {};
    ::GetWindowTextA(client.GetSafeHwnd(), name, sizeof(name));
    EXPECT_STREQ(name, "CDVrPBNetCtrl");
    LogIn(client);
    const tagProbeEvent login = probe.Events(WM_PB_LOGIN)[0];
    EXPECT_EQ(login.w, 40u);
    EXPECT_EQ(login.l, 1);
    uint8_t user[16], password[16];
    DigestField("admin", user);
    DigestField("1234", password);
    // The login body is the two 16-byte digests back to back, user first, 32 bytes with no lengths
    // or separators.
    EXPECT_EQ(FirstBody(sim, REQ_PB_LOGIN), CWireBuilder().Bytes(user, 16).Bytes(password, 16).bytes());
}

TEST_F(PlaybackClientTest, RefusedLoginReportsStatusAndMinusOne)
{
    sim.Script().loginStatus = ST_AUTH_FAILED;
    CDVrPBNetCtrl client(probe.ToWindow());
    UserInfoParm user = {};
    // Login succeeds even though the recorder will refuse: it reports only that the attempt is
    // under way, and the refusal follows as an event.
    ASSERT_TRUE(client.Login(&user, kLoopback, sim.Port(), 0));
    ASSERT_TRUE(probe.PumpUntil([&] { return probe.Count(WM_PB_LOGIN) == 1; }));
    // A refusal uses the same message as a success. The first parameter then holds the status
    // instead of the time zone, and -1 in the second tells the two apart.
    EXPECT_EQ(probe.Events(WM_PB_LOGIN)[0].w, ST_AUTH_FAILED);
    EXPECT_EQ(probe.Events(WM_PB_LOGIN)[0].l, -1);
    EXPECT_FALSE(client.IsLoggedIn());
}

TEST_F(PlaybackClientTest, RequestsBeforeLoginReplyQueueNothing)
{
    // A recorder that never answers holds the client between connected and logged in, the state
    // this test needs.
    sim.Script().silent = true;
    CDVrPBNetCtrl client(probe.ToWindow());
    UserInfoParm user = {};
    client.ReqVersion();  // not even connected
    ASSERT_TRUE(client.Login(&user, kLoopback, sim.Port(), 0));
    // Waiting until the recorder has the login request makes sure that this request no longer
    // counts in the queue checked at the end.
    ASSERT_TRUE(probe.PumpUntil([&] { return sim.CountRequests(REQ_PB_LOGIN) == 1; }));
    client.ReqVersion();
    client.ReqHddStatus();
    client.ReqContentList();
    client.ReqLog(1, 2);
    tagPBCtrlParm play = {};
    client.PBPlayCtrl(&play);
    // Zero shows that the early requests were dropped, not kept for sending after the login.
    EXPECT_EQ(client.Queue().GetMsgCount(), 0);
}

TEST_F(PlaybackClientTest, QueriesYieldTheirRecords)
{
    CDVrPBNetCtrl client(probe.ToWindow());
    LogIn(client);
    client.ReqVersion();
    client.ReqHddStatus();
    client.ReqContentList();
    client.ReqRegionSize(100, 200);
    // One wait covers all four answers, so the test does not depend on the order in which they
    // arrive.
    ASSERT_TRUE(probe.PumpUntil([&] {
        return probe.Count(WM_PB_VERSION) && probe.Count(WM_PB_HDDSTATUS) && probe.Count(WM_PB_CONTENTS) &&
               probe.Count(WM_PB_REGIONSIZE);
    }));
    // The second parameter of these events is a pointer to the decoded record, so its type has to
    // match the message it came with.
    const auto* version = reinterpret_cast<const tagPBVersion*>(probe.Events(WM_PB_VERSION)[0].l);
    EXPECT_STREQ(version->text1, "HW-1.20");
    EXPECT_STREQ(version->text2, "SW-3.45");
    const auto* hdd = reinterpret_cast<const tagPBHddStatus*>(probe.Events(WM_PB_HDDSTATUS)[0].l);
    EXPECT_EQ(hdd->diskSize, 1000000u);
    EXPECT_EQ(hdd->firstTime, 0x60000000u);
    EXPECT_EQ(hdd->firstTimeUs, 0u);
    EXPECT_EQ(hdd->lastTime, 0x60010000u);
    EXPECT_EQ(hdd->recordCount, 1234u);
    EXPECT_EQ(hdd->timeZone, 9);
    const auto* contents = reinterpret_cast<const tagPBContentList*>(probe.Events(WM_PB_CONTENTS)[0].l);
    // An ASSERT, because the items are indexed next and a shorter list would be read past its end.
    ASSERT_EQ(contents->count, 2);
    // An item without data has a null pointer, so callers must test it before reading.
    EXPECT_EQ(contents->items[0].data, nullptr);
    ASSERT_NE(contents->items[1].data, nullptr);
    EXPECT_EQ(contents->items[1].data[2], 3);
    // The region size fits into the two message parameters, so no record is involved and neither
    // value may be cast to a pointer.
    const tagProbeEvent region = probe.Events(WM_PB_REGIONSIZE)[0];
    EXPECT_EQ(region.w, 17u);
    EXPECT_EQ(region.l, 4096);
    // Exact request bytes as the recorder saw them.
    EXPECT_TRUE(FirstBody(sim, REQ_PB_VERSION).empty());
    EXPECT_TRUE(FirstBody(sim, REQ_PB_HDDSTATUS).empty());
    EXPECT_EQ(FirstBody(sim, REQ_PB_REGIONSIZE), CWireBuilder().U32(100).U32(200).bytes());
}

TEST_F(PlaybackClientTest, LogSearchDeliversRecordsThenNoData)
{
    sim.Script().logFrames = 3;
    CDVrPBNetCtrl client(probe.ToCallback());
    LogIn(client);
    // Negative times are not refused: -5 goes out as its bit pattern 0xFFFFFFFB.
    client.ReqLog(-5, 0x7FFFFFFF);
    // The end of a search is reported through the error message with ST_NO_DATA, so an owner must
    // not treat that event as a failure.
    ASSERT_TRUE(probe.PumpUntil([&] { return probe.Count(WM_NET_ERROR, ST_NO_DATA) == 1; }));
    EXPECT_EQ(probe.Events(WM_NET_ERROR)[0].l, 0x410E);
    EXPECT_EQ(FirstBody(sim, REQ_PB_LOG), CWireBuilder().U32(0xFFFFFFFB).U32(0x7FFFFFFF).bytes());
    const auto frames = probe.Callbacks();  // delivered before the end of the search
    // With a callback as owner the log frames go there, while the closing ST_NO_DATA still comes
    // as a message.
    ASSERT_EQ(frames.size(), 3u);
    for (size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i].w, FRAME_LOG);
        const auto* log = reinterpret_cast<const tagETCFRAME*>(frames[i].l);
        EXPECT_EQ(log->length, 64u);
        EXPECT_EQ(log->infoByte2, i == 2 ? 1u : 0u);  // the last block of the answer
    }
}

TEST_F(PlaybackClientTest, PlayControlBytesPositionAndBatch)
{
    sim.Script().playBatch = 3;
    CDVrPBNetCtrl client(probe.ToCallback());
    LogIn(client);
    uint8_t channels[5] = {3, 1, 2, 4, 5};
    // Six words come first, then the channel count and the channel array. The fifth word, 0x150,
    // returns below as the position and as the time of the first picture.
    tagPBCtrlParm play = {1, 2, 0x100, 0x200, 0x150, 0x40000000, 5, channels};
    client.PBPlayCtrl(&play);
    channels[0] = 9;  // the queued copy is the client's own
    // The position comes as a message and the pictures through the callback, so both are awaited;
    // waiting for one would say nothing about the other.
    ASSERT_TRUE(probe.PumpUntil([&] { return probe.Count(WM_PB_POSITION) == 1 && probe.CallbackCount() == 1; }));
    // Five channels are padded with 0xFF to a multiple of four, and the count word carries the
    // padded number, 8 rather than 5.
    EXPECT_EQ(FirstBody(sim, REQ_PB_PLAYCTRL), CWireBuilder()
                                                   .U32(1).U32(2).U32(0x100).U32(0x200).U32(0x150).U32(0x40000000)
                                                   .U32(8).U8(3).U8(1).U8(2).U8(4).U8(5).U8(0xFF).U8(0xFF).U8(0xFF)
                                                   .bytes());
    const tagProbeEvent position = probe.Events(WM_PB_POSITION)[0];
    EXPECT_EQ(position.w, 1u);
    EXPECT_EQ(position.l, 0x150);
    const tagProbeEvent batch = probe.Callbacks()[0];
    EXPECT_EQ(batch.w, FRAME_GOP);
    // The callback gets one pointer to an array of frames, and no count with it.
    const auto* list = reinterpret_cast<const tagMPEG4FRAME*>(batch.l);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(list[i].channel, 3);
        EXPECT_NE(list[i].data, nullptr);
        EXPECT_EQ(list[i].seconds, 0x150u + i);
    }
    // The array is closed by a zeroed entry after the three pictures. A null data pointer is the
    // end mark a reader has to look for.
    EXPECT_EQ(list[3].channel, 0);
    EXPECT_EQ(list[3].data, nullptr);

    // 93 channels pad to 96 and would need 8 + 28 + 96 = 132 bytes. The limit is 128, which 92
    // channels just reach, so this request is refused and nothing is queued.
    std::vector<uint8_t> many(93, 1);
    tagPBCtrlParm tooMany = {0, 0, 0, 0, 0, 0, 93, many.data()};
    client.PBPlayCtrl(&tooMany);
    EXPECT_EQ(client.Queue().GetMsgCount(), 0);
}

TEST_F(PlaybackClientTest, BatchLargerThanOneFrameArrivesWhole)
{
    sim.Script().playBatch = 4;
    sim.Script().videoDataSize = 100000;  // one message of about 400 KB
    CDVrPBNetCtrl client(probe.ToWindow());
    LogIn(client);
    uint8_t channel = 2;
    tagPBCtrlParm play = {1, 1, 0, 0, 500, 0, 1, &channel};
    client.PBPlayCtrl(&play);
    // The owner gets a single event for the whole batch however many reads the socket needed, so a
    // count of exactly 1 also rules out partial deliveries.
    ASSERT_TRUE(probe.PumpUntil([&] { return probe.Count(WM_DVR_FRAME, FRAME_GOP) == 1; }));
    const auto* list = reinterpret_cast<const tagMPEG4FRAME*>(probe.Events(WM_DVR_FRAME)[0].l);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(list[i].length, 100000u);
        EXPECT_EQ(list[i].seconds, 500u + i);
    }
    // Entry 4 is the terminator behind the four pictures, so the list has one entry more than the
    // batch has records.
    EXPECT_EQ(list[4].data, nullptr);
    EXPECT_EQ(probe.Count(WM_NET_ERROR), 0);
}

// A step into a group of sixty sharp pictures comes as one batch of
// about 7.6 MB; the largest batch the archive server sends, 64 pictures of
// a block's capacity, is still taken, and one byte more ends the connection.
TEST_F(PlaybackClientTest, LargeBatchesArriveWholeUpToTheLargestMessage)
{
    struct Case {
        const char* name;
        int records;
        size_t dataSize;
    };
    const Case cases[] = {{"sixty pictures of 126 KB", 60, 126 * 1024}, {"the largest batch", 64, kMaxVideoData}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh recorder, probe and client per case let the event counts start at zero, so the
        // waits for a count of 1 hold in both rounds.
        CRecorderSim recorder;
        ASSERT_TRUE(recorder.Start());
        recorder.Script().playBatch = c.records;
        recorder.Script().videoDataSize = c.dataSize;
        COwnerProbe owner;
        CDVrPBNetCtrl client(owner.ToWindow());
        UserInfoParm user = {};
        ASSERT_TRUE(client.Login(&user, kLoopback, recorder.Port(), 0));
        ASSERT_TRUE(owner.PumpUntil([&] { return owner.Count(WM_PB_LOGIN) == 1; }));
        uint8_t channel = 2;
        tagPBCtrlParm play = {2, 1, 0, 0, 700, 0, 1, &channel};
        client.PBPlayCtrl(&play);
        ASSERT_TRUE(owner.PumpUntil([&] { return owner.Count(WM_DVR_FRAME, FRAME_GOP) == 1; }, 60000));
        const auto* list = reinterpret_cast<const tagMPEG4FRAME*>(owner.Events(WM_DVR_FRAME)[0].l);
        for (int i = 0; i < c.records; ++i) {
            // An ASSERT, since the last byte is read through this pointer below, and a null here
            // would mean that the list ended too early.
            ASSERT_NE(list[i].data, nullptr) << i;
            EXPECT_EQ(list[i].length, c.dataSize) << i;
            EXPECT_EQ(list[i].seconds, 700u + i) << i;
            // Checks the last byte of the picture, which a truncated copy would miss. For 126 KB
            // the last index is 129023, whose low byte is 0xFF.
            EXPECT_EQ(list[i].data[c.dataSize - 1], static_cast<uint8_t>(c.dataSize - 1)) << i;
        }
        EXPECT_EQ(list[c.records].data, nullptr);
        // Handles what is still waiting, so that an error following the batch would be counted by
        // the next check.
        owner.Drain();
        EXPECT_EQ(owner.Count(WM_NET_ERROR), 0);
        EXPECT_TRUE(client.IsConnected());
    }
    // Ties the constants together: a full batch of full pictures must be exactly one header plus
    // the largest body allowed. Changing one limit without the others fails here.
    const std::vector<uint8_t> largest =
        CRecorderSim::VideoFrameMessage(1, static_cast<int>(kMaxBatchRecords), 0, kMaxVideoData, false, 0, true);
    EXPECT_EQ(largest.size(), kNetMsgHeaderSize + size_t(kMaxNetMsgBody));

    CDVrPBNetCtrl client(probe.ToWindow());
    LogIn(client);
    // Only a header is sent, announcing a body one byte over the limit. The client has to give up
    // on the announced length alone, without waiting for the body.
    ASSERT_TRUE(sim.SendRaw(CWireBuilder().U16(REQ_FRAME).U16(0).U32(kMaxNetMsgBody + 1).bytes()));
    ASSERT_TRUE(probe.PumpUntil([&] { return probe.Count(WM_NET_ERROR, NET_ERR_CLOSED) == 1; }));
    EXPECT_TRUE(sim.WaitForClosed(1));
}

// A batch whose first record is an empty one of channel 0 arrives whole:
// the list ends at its terminator, not at that record.
TEST_F(PlaybackClientTest, BatchWithAnEmptyRecordOfChannelZeroArrivesWhole)
{
    CDVrPBNetCtrl client(probe.ToWindow());
    LogIn(client);
    // The frame kind sits from bit 10 upward and the channel in the low bits, so for channel 0
    // only the kind is left in the word.
    const uint16_t group = FRAME_VIDEO << 10;  // channel 0
    CWireBuilder body;
    body.U16(group).U16(3).U32(1);
    for (uint32_t i = 0; i < 3; ++i) {
        // The first record has length 0 and the other two have 4 bytes, so the batch opens with a
        // record that is easily mistaken for the end.
        const uint32_t length = i ? 4 : 0;
        body.U16(group).U8(0).U8(0).U32(0).U32(10 + i).U32(0).U32(length).Fill(0xEE, length);
    }
    ASSERT_TRUE(sim.SendRaw(CWireBuilder::Message(REQ_FRAME, 0, body.bytes())));
    ASSERT_TRUE(probe.PumpUntil([&] { return probe.Count(WM_DVR_FRAME, FRAME_GOP) == 1; }));
    const auto* list = reinterpret_cast<const tagMPEG4FRAME*>(probe.Events(WM_DVR_FRAME)[0].l);
    size_t entries = 0;
    // Walks the list as an owner would. The empty record therefore needs a non-null data pointer,
    // or the count would stop at 0 instead of 3.
    while (list[entries].data)
        ++entries;
    ASSERT_EQ(entries, 3u);
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(list[i].seconds, 10 + i);
        EXPECT_EQ(list[i].length, i ? 4u : 0u);
        EXPECT_EQ(list[i].channel, 0);
    }
    EXPECT_EQ(probe.Count(WM_NET_ERROR), 0);
}

TEST_F(PlaybackClientTest, DeleteRangeAndSlowLink)
{
    CDVrPBNetCtrl client(probe.ToWindow());
    UserInfoParm user = {};
    // The last argument marks a slow link. It travels in the status field of the login header,
    // which requests otherwise leave at zero.
    ASSERT_TRUE(client.Login(&user, kLoopback, sim.Port(), 1));
    ASSERT_TRUE(probe.PumpUntil([&] { return probe.Count(WM_PB_LOGIN) == 1; }));
    EXPECT_EQ(sim.Requests().at(0).header.status, 1);  // the slow-link flag
    client.DelFilesTime(10, 20);
    // A deletion yields no record, only an acknowledgement whose first parameter is 0x4108.
    ASSERT_TRUE(probe.PumpUntil([&] { return probe.Count(WM_NET_ACK, 0x4108) == 1; }));
    EXPECT_EQ(FirstBody(sim, REQ_PB_DELETE), CWireBuilder().U32(10).U32(20).bytes());
}

TEST_F(PlaybackClientTest, KeepAliveTickQueuesPlaybackKeepAlive)
{
    CDVrPBNetCtrl client(probe.ToWindow());
    LogIn(client);
    // A tick of the 10 s timer, delivered at once.
    ::SendMessageA(client.GetSafeHwnd(), WM_TIMER, kKeepAliveTimer, 0);
    // The timer handler has finished when SendMessageA returns, but the request still has to reach
    // the recorder, hence the wait before its body is read.
    ASSERT_TRUE(sim.WaitForRequest(REQ_PB_KEEPALIVE));
    EXPECT_TRUE(FirstBody(sim, REQ_PB_KEEPALIVE).empty());
    EXPECT_EQ(sim.CountRequests(REQ_KEEPALIVE), 0);  // not the live one
}

TEST_F(PlaybackClientTest, FrameStatusGoesToCallbackAndWindow)
{
    CDVrPBNetCtrl client(probe.ToCallback());
    LogIn(client);
    // A frame message with no records and a status instead. There is no list to hand over, so the
    // owner sees the status as first parameter and 0 as second.
    ASSERT_TRUE(sim.SendRaw(CRecorderSim::VideoFrameMessage(1, 0, 0, 0, false, ST_VIDEO_LOSS)));
    // Unlike pictures, which are awaited on the callback alone, a status is expected in both
    // places.
    ASSERT_TRUE(probe.PumpUntil([&] { return probe.Count(WM_DVR_FRAME, ST_VIDEO_LOSS) == 1 && probe.CallbackCount() == 1; }));
    EXPECT_EQ(probe.Callbacks()[0].w, ST_VIDEO_LOSS);
    EXPECT_EQ(probe.Callbacks()[0].l, 0);
}

TEST_F(PlaybackClientTest, SecondLoginAfterCloseStartsNewWorker)
{
    CDVrPBNetCtrl client(probe.ToWindow());
    LogIn(client);
    sim.CloseAll();
    // The second login may start only after the client has reported the loss of the first
    // connection.
    ASSERT_TRUE(probe.PumpUntil([&] { return probe.Count(WM_NET_ERROR, NET_ERR_CLOSED) == 1; }));
    UserInfoParm user = {};
    ASSERT_TRUE(client.Login(&user, kLoopback, sim.Port(), 0));
    // The probe still holds the event of the first login, so the second one brings the count to 2.
    ASSERT_TRUE(probe.PumpUntil([&] { return probe.Count(WM_PB_LOGIN) == 2; }));
    // A login event alone would not show that requests flow again; an answered query on the new
    // connection does.
    client.ReqVersion();
    ASSERT_TRUE(probe.PumpUntil([&] { return probe.Count(WM_PB_VERSION) == 1; }));
    EXPECT_EQ(sim.Connections(), 2);
}

TEST_F(PlaybackClientTest, LateAnswersStillArrive)
{
    sim.Script().replyDelayMs = 300;
    CDVrPBNetCtrl client(probe.ToWindow());
    LogIn(client);
    // The answer comes 300 ms after the request and must still arrive as an ordinary content list.
    client.ReqContentList();
    ASSERT_TRUE(probe.PumpUntil([&] { return probe.Count(WM_PB_CONTENTS) == 1; }));
    EXPECT_EQ(probe.Events(WM_PB_CONTENTS)[0].w, 0u);
}

TEST_F(PlaybackClientTest, BrokenContentListEndsConnection)
{
    // The bytes sent below hold a first word of 16, a count of 0x01F4 = 500 and a single item. 500
    // items need at least 2000 bytes, so the list cannot be decoded; the client then ends the
    // connection instead of skipping the message.
    CDVrPBNetCtrl client(probe.ToWindow());
    LogIn(client);
    // Count 500 items in a body of 8 bytes.
    ASSERT_TRUE(sim.SendRaw(CWireBuilder::Message(0x410D, 0, {0, 16, 0x01, 0xF4, 0x0C, 0x01, 0, 0})));
    ASSERT_TRUE(probe.PumpUntil([&] { return probe.Count(WM_NET_ERROR, NET_ERR_CLOSED) == 1; }));
    EXPECT_EQ(probe.Count(WM_PB_CONTENTS), 0);
    EXPECT_TRUE(sim.WaitForClosed(1));
}

}  // namespace
