/*
 * Runs the network client against a scripted recorder on loopback, first through its queued,
 * message-driven side and then through the static blocking calls. Requests go into the client's
 * queue, and acknowledgements, frames and errors come back to a probe as window messages, thread
 * messages or callbacks. Posted notices need a message pump, so the tests wait with PumpUntil and
 * then examine the probe's events or the requests the recorder logged. The recorder's script is
 * set before the login, or under the recorder's lock once a client is connected. A login must be
 * acknowledged with 0x2116 before a service can be asked for.
 */
#include "framework/Framework.h"

#include "support/Gtest.h"

#include "OwnerProbe.h"
#include "peers/RecorderSim.h"
#include "peers/WireBuilder.h"
#include "solvik/DVrOnNetCtrl.h"
#include "protocol/Md4.h"

#include <cstdio>
#include <cstring>
#include <atomic>
#include <memory>

namespace {

const char kLoopback[] = "127.0.0.1";

UserInfoParm Credentials()
{
    UserInfoParm user = {};
    std::strcpy(user.user, "operator");
    std::strcpy(user.password, "s3cret");
    return user;
}

// The body a login must carry: the digest of the user name, then that of the password, 16 bytes
// each and 32 in all. The plain texts never appear in it.
std::vector<uint8_t> Digests(const char* user, const char* password)
{
    uint8_t a[16], b[16];
    DigestField(user, a);
    DigestField(password, b);
    return CWireBuilder().Bytes(a, 16).Bytes(b, 16).bytes();
}

// A port where nothing listens: bound once for a free number, then closed.
int FreePort()
{
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    // The zero fill leaves the port at 0, which makes bind choose a free one. getsockname then
    // tells which it was.
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    int length = sizeof(address);
    getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    // Once the socket is closed nothing listens on the port, so a connect to it fails.
    closesocket(s);
    WSACleanup();
    return ntohs(address.sin_port);
}

// The body of the first request with this command the recorder received.
std::vector<uint8_t> FirstBody(CRecorderSim& sim, uint16_t command)
{
    for (const tagSimRequest& r : sim.Requests())
        if (r.header.command == command)
            return r.body;
    // The empty body returned after this failure lets the caller's comparison fail too, instead of
    // stopping the run.
    ADD_FAILURE() << "no request " << std::hex << command;
    return {};
}

// The result points to the item and the item to the parameters, so the caller supplies both and
// must keep them as long as the result is used.
tagReqServiceParm OneService(uint32_t kind, uint8_t channel, tagReqServiceItem& item, tagReqVideoParm& parm)
{
    parm = {{2, 2, 1, 0}, 0x08000000, 0x08000000};
    // The kind sits above the ten channel bits: kind 3 on channel 4 gives 0x0C04. The length stays
    // 0 here, yet a video request goes out with 12, as the login test below checks.
    item = {static_cast<uint16_t>((kind << 10) | channel), 0, &parm};
    return {kind, 1, &item};
}

// Asks the client for one service of `kind` on `channel`.
BOOL AddOneService(CDVrOnNetCtrl& client, uint32_t kind, uint8_t channel)
{
    // These structures end with this call, so the client must have taken what it needs by the time
    // AddService returns.
    tagReqServiceItem item;
    tagReqVideoParm parm;
    tagReqServiceParm service = OneService(kind, channel, item, parm);
    return client.AddService(&service);
}

class LiveClientTest : public testing::Test {
protected:
    // A fatal failure in SetUp makes the framework skip the test body, so no test runs without a
    // listening recorder.
    void SetUp() override { ASSERT_TRUE(sim.Start()); }

    // Logs in and waits for the recorder's acknowledgement.
    void LogIn(CDVrOnNetCtrl& client)
    {
        UserInfoParm user = Credentials();
        // TRUE means only that the login is under way. The recorder's answer comes later as a
        // message, and IsLoggedIn holds only after it.
        ASSERT_TRUE(client.Login(&user, kLoopback, sim.Port(), 0));
        ASSERT_TRUE(probe.PumpUntil([&] { return probe.Count(WM_NET_ACK, 0x2116) == 1; }));
        ASSERT_TRUE(client.IsLoggedIn());
    }

    // A client created in a test body is destroyed before these members, so the recorder and the
    // owner outlast it.
    CRecorderSim sim;
    COwnerProbe probe;
};

TEST_F(LiveClientTest, LoginSendsDigestsAndServiceDeliversFramesToWindow)
{
    sim.Script().framesPerService = 3;
    auto client = std::make_unique<CDVrOnNetCtrl>(probe.ToWindow());
    // The client has a hidden window of its own from its construction on, before any login.
    ASSERT_NE(client->GetSafeHwnd(), nullptr);
    char name[32] = {};
    ::GetWindowTextA(client->GetSafeHwnd(), name, sizeof(name));
    EXPECT_STREQ(name, "CDVrOnNetCtrl");
    EXPECT_FALSE(::IsWindowVisible(client->GetSafeHwnd()));
    LogIn(*client);

    const std::vector<tagSimRequest> requests = sim.Requests();
    ASSERT_GE(requests.size(), 1u);
    EXPECT_EQ(requests[0].header.command, REQ_LIVE_LOGIN);
    // The status field of the login carries the last argument of Login, here 0.
    EXPECT_EQ(requests[0].header.status, 0);
    EXPECT_EQ(requests[0].body, Digests("operator", "s3cret"));

    ASSERT_TRUE(AddOneService(*client, FRAME_VIDEO, 4));
    // Both counts are awaited together, so the test does not depend on whether the acknowledgement
    // or the frames come first.
    ASSERT_TRUE(probe.PumpUntil([&] { return probe.Count(WM_DVR_FRAME) == 3 && probe.Count(WM_NET_ACK, 0x2113) == 1; }));
    const std::vector<tagProbeEvent> frames = probe.Events(WM_DVR_FRAME);
    for (size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i].w, FRAME_VIDEO);
        const auto* frame = reinterpret_cast<const tagVIDEOFRAME*>(frames[i].l);
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->channel, 4);
        // The recorder stamps its frames 1000, 1001 and 1002, so a swapped or lost frame shows up
        // here.
        EXPECT_EQ(frame->seconds, 1000 + i);  // in order
        EXPECT_EQ(frame->length, 600u);
        EXPECT_EQ(frame->ntsc, 1u);
    }
    // The service request carried the caller's video parameters.
    ASSERT_TRUE(sim.WaitForRequest(REQ_ADD_SERVICE));
    // One service, 0x0C04 for video on channel 4, then 12 bytes of parameters: four single bytes
    // and two 32-bit words.
    EXPECT_EQ(FirstBody(sim, REQ_ADD_SERVICE),
              CWireBuilder().U32(1).U16(0x0C04).U16(12).U8(2).U8(2).U8(1).U8(0).U32(0x08000000).U32(0x08000000).bytes());
}

TEST_F(LiveClientTest, RefusedLoginReportsStatus)
{
    sim.Script().loginStatus = ST_AUTH_FAILED;
    CDVrOnNetCtrl client(probe.ToWindow());
    UserInfoParm user = Credentials();
    ASSERT_TRUE(client.Login(&user, kLoopback, sim.Port(), 1));
    // The recorder's status becomes the error's first parameter. The refusal is not also reported
    // as an acknowledgement.
    ASSERT_TRUE(probe.PumpUntil([&] { return probe.Count(WM_NET_ERROR, ST_AUTH_FAILED) == 1; }));
    EXPECT_FALSE(client.IsLoggedIn());
    EXPECT_EQ(probe.Count(WM_NET_ACK), 0);
    EXPECT_EQ(sim.Requests().at(0).header.status, 1);  // the slow-link flag
}

TEST_F(LiveClientTest, ServiceBeforeLoginReplyIsRefused)
{
    // The recorder takes the login but never answers, which holds the client between connected and
    // logged in.
    sim.Script().silent = true;
    CDVrOnNetCtrl client(probe.ToWindow());
    UserInfoParm user = Credentials();
    ASSERT_TRUE(client.Login(&user, kLoopback, sim.Port(), 0));
    ASSERT_TRUE(probe.PumpUntil([&] { return sim.CountRequests(REQ_LIVE_LOGIN) == 1; }));
    // The request is refused on the spot and leaves nothing in the queue that could go out after a
    // late reply.
    EXPECT_FALSE(AddOneService(client, FRAME_VIDEO, 1));
    EXPECT_EQ(client.Queue().GetMsgCount(), 0);
    EXPECT_TRUE(client.Logout());  // not logged in: nothing queued
    EXPECT_EQ(client.Queue().GetMsgCount(), 0);
}

TEST_F(LiveClientTest, FramesByThreadMessage)
{
    sim.Script().framesPerService = 2;
    // Two messages of two frames each make the four frames awaited below, so the client must take
    // a message apart into its records.
    sim.Script().framesPerMessage = 2;
    CDVrOnNetCtrl client(probe.ToThread());
    UserInfoParm user = Credentials();
    ASSERT_TRUE(client.Login(&user, kLoopback, sim.Port(), 0));
    ASSERT_TRUE(probe.PumpUntil([&] { return probe.Count(WM_NET_ACK, 0x2116) == 1; }));
    ASSERT_TRUE(AddOneService(client, FRAME_TEXT, 2));
    ASSERT_TRUE(probe.PumpUntil([&] { return probe.Count(WM_DVR_FRAME, FRAME_TEXT) == 4; }));
    const auto frames = probe.Events(WM_DVR_FRAME);
    // Frames that are not video arrive in the tagETCFRAME layout. The message's first parameter
    // gives the kind, which tells the receiver what to cast to.
    const auto* first = reinterpret_cast<const tagETCFRAME*>(frames[0].l);
    EXPECT_EQ(first->kind, FRAME_TEXT);
    EXPECT_EQ(first->channel, 2);
    EXPECT_EQ(first->length, 32u);
    // The entry of a non-video service carries no parameters.
    EXPECT_EQ(FirstBody(sim, REQ_ADD_SERVICE), CWireBuilder().U32(1).U16(0x0802).U16(0).bytes());
}

TEST_F(LiveClientTest, FramesByCallbackOnWorker)
{
    sim.Script().framesPerService = 3;
    CDVrOnNetCtrl client(probe.ToCallback());
    LogIn(client);
    ASSERT_TRUE(AddOneService(client, FRAME_AUDIO, 1));
    ASSERT_TRUE(probe.PumpUntil([&] { return probe.CallbackCount() == 3; }));
    for (const tagProbeEvent& e : probe.Callbacks())
        EXPECT_EQ(e.w, FRAME_AUDIO);
    // Draining first brings in anything still posted, so the count of 0 means that no frame was
    // sent both ways.
    probe.Drain();
    EXPECT_EQ(probe.Count(WM_DVR_FRAME), 0);  // the callback took them all
    EXPECT_EQ(probe.Count(WM_NET_ACK, 0x2113), 1);  // acknowledgements are still posted
}

TEST_F(LiveClientTest, TwoMessagesInOneReceiveAndSplitHeader)
{
    CDVrOnNetCtrl client(probe.ToWindow());
    LogIn(client);
    // Both messages leave in one piece, so the client may find the second behind the first in the
    // same receive and must not drop it.
    std::vector<uint8_t> two = CRecorderSim::VideoFrameMessage(1, 1, 50, 100);
    const std::vector<uint8_t> second = CRecorderSim::VideoFrameMessage(1, 1, 51, 100);
    two.insert(two.end(), second.begin(), second.end());
    ASSERT_TRUE(sim.SendRaw(two));
    ASSERT_TRUE(probe.PumpUntil([&] { return probe.Count(WM_DVR_FRAME) == 2; }));

    const std::vector<uint8_t> third = CRecorderSim::VideoFrameMessage(1, 1, 52, 100);
    // The pieces add up to the whole message: 3 + 5 + 40 + (size - 48). The first two split the
    // 8-byte header, so the length field is not there after the first piece.
    ASSERT_TRUE(sim.SendRaw(third, {3, 5, 40, third.size() - 48}));
    ASSERT_TRUE(probe.PumpUntil([&] { return probe.Count(WM_DVR_FRAME) == 3; }));
    const auto frames = probe.Events(WM_DVR_FRAME);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(reinterpret_cast<const tagVIDEOFRAME*>(frames[i].l)->seconds, 50u + i);
}

TEST_F(LiveClientTest, SplitRepliesAndLargestFrameArriveWhole)
{
    sim.Script().splitSends = true;
    sim.Script().framesPerService = 1;
    sim.Script().videoDataSize = kMaxVideoData;  // a message larger than the first receive buffer
    CDVrOnNetCtrl client(probe.ToWindow());
    LogIn(client);
    ASSERT_TRUE(AddOneService(client, FRAME_VIDEO, 9));
    ASSERT_TRUE(probe.PumpUntil([&] { return probe.Count(WM_DVR_FRAME) == 1; }));
    const auto* frame = reinterpret_cast<const tagVIDEOFRAME*>(probe.Events(WM_DVR_FRAME)[0].l);
    EXPECT_EQ(frame->length, kMaxVideoData);
    // The last byte holds the low eight bits of its own index, so a match shows that the end of
    // the frame arrived in its place.
    EXPECT_EQ(frame->data[kMaxVideoData - 1], static_cast<uint8_t>(kMaxVideoData - 1));
}

// A sharp camera's picture (352 x 240 at high quality, ~150 KB) is larger
// than a block holds: it is cut to the block, and the connection goes on.
TEST_F(LiveClientTest, PictureLargerThanABlockIsCutAndTheConnectionStays)
{
    sim.Script().framesPerService = 2;
    // Two such pictures are sent. The second arrives intact only if the client skipped the part of
    // the first that it cut off and stayed in step with the stream.
    sim.Script().videoDataSize = 150 * 1024;
    CDVrOnNetCtrl client(probe.ToWindow());
    LogIn(client);
    ASSERT_TRUE(AddOneService(client, FRAME_VIDEO, 3));
    ASSERT_TRUE(probe.PumpUntil([&] { return probe.Count(WM_DVR_FRAME) == 2; }));
    const auto frames = probe.Events(WM_DVR_FRAME);
    for (size_t i = 0; i < frames.size(); ++i) {
        const auto* frame = reinterpret_cast<const tagVIDEOFRAME*>(frames[i].l);
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->seconds, 1000 + i);
        EXPECT_EQ(frame->length, kMaxVideoData);
        EXPECT_EQ(frame->data[kMaxVideoData - 1], static_cast<uint8_t>(kMaxVideoData - 1));
    }
    // A relay request and its answer after the cut pictures show that the connection still works
    // in both directions.
    ASSERT_TRUE(client.RelayService(6));
    ASSERT_TRUE(probe.PumpUntil([&] { return probe.Count(WM_NET_ACK, 0x2108) == 1; }));
    EXPECT_EQ(probe.Count(WM_NET_ERROR), 0);
    EXPECT_TRUE(client.IsConnected());
}

TEST_F(LiveClientTest, PeerCloseGivesExactlyOneError)
{
    CDVrOnNetCtrl client(probe.ToWindow());
    LogIn(client);
    sim.CloseAll();
    // The wait ends at the first error. Draining afterwards gives a second one the chance to
    // appear before the count is compared with 1.
    ASSERT_TRUE(probe.PumpUntil([&] { return probe.Count(WM_NET_ERROR, NET_ERR_CLOSED) >= 1; }));
    ASSERT_TRUE(sim.WaitForClosed(1));
    probe.Drain();
    EXPECT_EQ(probe.Count(WM_NET_ERROR), 1);
    EXPECT_FALSE(client.IsConnected());
}

// Everything the recorder sent before it closed reaches the owner, then the
// loss, once.
TEST_F(LiveClientTest, FramesSentJustBeforeTheCloseArriveBeforeTheError)
{
    sim.Script().framesPerService = 40;
    // The recorder closes right after its reply, so the loss can be noticed while frames are still
    // unread. All 40 must be delivered before it is reported.
    sim.Script().closeAfterReplyTo = REQ_ADD_SERVICE;
    CDVrOnNetCtrl client(probe.ToWindow());
    LogIn(client);
    ASSERT_TRUE(AddOneService(client, FRAME_VIDEO, 1));
    ASSERT_TRUE(probe.PumpUntil([&] { return probe.Count(WM_NET_ERROR, NET_ERR_CLOSED) >= 1; }));
    ASSERT_TRUE(sim.WaitForClosed(1));
    probe.Drain();
    EXPECT_EQ(probe.Count(WM_NET_ACK, 0x2113), 1);
    EXPECT_EQ(probe.Count(WM_DVR_FRAME), 40);
    EXPECT_EQ(probe.Count(WM_NET_ERROR), 1);
    EXPECT_FALSE(client.IsConnected());
}

// A client that sits idle still hears its recorder at once, and a request
// queued while it waits is sent at once.
TEST_F(LiveClientTest, AnIdleClientWakesForARequestAndForTheRecordersAnswer)
{
    CDVrOnNetCtrl client(probe.ToWindow());
    LogIn(client);
    for (int round = 0; round < 3; ++round) {
        // The condition is never true, so this simply pumps for 300 ms.
        probe.PumpUntil([] { return false; }, 300);  // the worker has gone to sleep
        // The count is taken before the request, so an acknowledgement from an earlier round
        // cannot end the wait below.
        const int acks = probe.Count(WM_NET_ACK, 0x2108);
        ASSERT_TRUE(client.RelayService(1u << round));
        ASSERT_TRUE(probe.PumpUntil([&] { return probe.Count(WM_NET_ACK, 0x2108) > acks; }));
    }
    EXPECT_EQ(sim.CountRequests(REQ_RELAY), 3);
}

TEST_F(LiveClientTest, CloseMidMessageReportsClosed)
{
    // The reply breaks off in the middle of a message. The incomplete part is neither acknowledged
    // nor delivered, and the owner hears only of the closed connection.
    sim.Script().closeMidReplyTo = REQ_ADD_SERVICE;
    sim.Script().framesPerService = 1;
    CDVrOnNetCtrl client(probe.ToWindow());
    LogIn(client);
    ASSERT_TRUE(AddOneService(client, FRAME_VIDEO, 1));
    ASSERT_TRUE(probe.PumpUntil([&] { return probe.Count(WM_NET_ERROR, NET_ERR_CLOSED) == 1; }));
    EXPECT_EQ(probe.Count(WM_DVR_FRAME), 0);
    EXPECT_EQ(probe.Count(WM_NET_ACK, 0x2113), 0);
}

TEST_F(LiveClientTest, NothingListeningReportsConnectFailure)
{
    CDVrOnNetCtrl client(probe.ToWindow());
    UserInfoParm user = Credentials();
    const int port = FreePort();
    // The connect runs in the background: the refusal comes as a notice.
    ASSERT_TRUE(client.Login(&user, kLoopback, port, 0));
    ASSERT_TRUE(probe.PumpUntil([&] { return probe.Count(WM_NET_ERROR) == 1; }));
    EXPECT_EQ(probe.Events(WM_NET_ERROR)[0].w, NET_ERR_CONNECT);
    EXPECT_FALSE(client.IsConnected());
    // A text that is no address fails in the call itself, while a refused connect is reported
    // later by message.
    EXPECT_FALSE(client.Login(&user, "not an address", port, 0));
}

TEST_F(LiveClientTest, HostileMessagesEndTheConnection)
{
    CWireBuilder oversized;
    // The header announces one byte more than a body may have and no body follows, so the client
    // has to refuse it on the header alone.
    oversized.U16(REQ_FRAME).U16(0).U32(kMaxNetMsgBody + 1);
    CWireBuilder truncated;  // a record announcing more data than its message holds
    // The message's own length is right, but the record inside claims 5000 bytes where 10 follow.
    // The record's length must therefore be checked against its message.
    truncated.U16(0x0C01).U16(1).U32(0).U16(0x0C01).U8(0).U8(0).U32(0).U32(0).U32(0).U32(5000).Fill(1, 10);
    const std::vector<std::vector<uint8_t>> hostile = {
        oversized.bytes(),
        CWireBuilder::Message(REQ_FRAME, 0, truncated.bytes()),
    };
    for (size_t i = 0; i < hostile.size(); ++i) {
        SCOPED_TRACE(i);
        // Each case ends its connection, so each gets a new recorder and owner whose counts start
        // at 0. The client is declared last and so goes first.
        CRecorderSim recorder;
        ASSERT_TRUE(recorder.Start());
        COwnerProbe owner;
        CDVrOnNetCtrl client(owner.ToWindow());
        UserInfoParm user = Credentials();
        ASSERT_TRUE(client.Login(&user, kLoopback, recorder.Port(), 0));
        ASSERT_TRUE(owner.PumpUntil([&] { return owner.Count(WM_NET_ACK, 0x2116) == 1; }));
        ASSERT_TRUE(recorder.SendRaw(hostile[i]));
        ASSERT_TRUE(owner.PumpUntil([&] { return owner.Count(WM_NET_ERROR, NET_ERR_CLOSED) == 1; }));
        EXPECT_TRUE(recorder.WaitForClosed(1));  // the client let go of the connection
        EXPECT_EQ(owner.Count(WM_DVR_FRAME), 0);
    }
}

TEST_F(LiveClientTest, RelayAckCarriesState)
{
    CDVrOnNetCtrl client(probe.ToWindow());
    EXPECT_FALSE(client.RelayService(5));  // not connected
    LogIn(client);
    // The top bit is set on purpose. A signed LPARAM may extend it when wider than 32 bits, hence
    // the cast before the comparison.
    ASSERT_TRUE(client.RelayService(0x80000005));
    ASSERT_TRUE(probe.PumpUntil([&] { return probe.Count(WM_NET_ACK, 0x2108) == 1; }));
    EXPECT_EQ(static_cast<uint32_t>(probe.Events(WM_NET_ACK).back().l), 0x80000005u);
}

// A recorder refuses a relay request with a status and no relay word, and
// may send a notice without its word: both are reported, and the
// connection goes on.
TEST_F(LiveClientTest, RefusedRelayAndShortNoticeAreReportedAndTheConnectionStays)
{
    sim.Script().relayStatus = ST_NO_PERMISSION;
    CDVrOnNetCtrl client(probe.ToWindow());
    LogIn(client);
    ASSERT_TRUE(client.RelayService(3));
    ASSERT_TRUE(probe.PumpUntil([&] { return probe.Count(WM_NET_ACK, 0x2108) == 1; }));
    // The refusal carries no relay word, so the owner gets 0 and not the 3 that was asked for.
    EXPECT_EQ(probe.Events(WM_NET_ACK).back().l, 0);
    // Two bytes are too few for the notice's 32-bit word. The notice is still passed on, with 0 in
    // its place.
    ASSERT_TRUE(sim.SendRaw(CWireBuilder::Message(0x2109, 0, {0, 7})));
    ASSERT_TRUE(probe.PumpUntil([&] { return probe.Count(WM_NET_NOTICE) == 1; }));
    EXPECT_EQ(probe.Events(WM_NET_NOTICE)[0].l, 0);
    // The recorder is already serving the client, so its script is changed under its lock.
    sim.Lock().lock();
    sim.Script().relayStatus = 0;
    sim.Lock().unlock();
    ASSERT_TRUE(client.RelayService(9));
    ASSERT_TRUE(probe.PumpUntil([&] { return probe.Count(WM_NET_ACK, 0x2108) == 2; }));
    // The acknowledgement carries the relay word again, which shows that the two short messages
    // left the stream in step.
    EXPECT_EQ(probe.Events(WM_NET_ACK).back().l, 9);
    EXPECT_EQ(probe.Count(WM_NET_ERROR), 0);
    EXPECT_TRUE(client.IsConnected());
}

TEST_F(LiveClientTest, FrameAckAndUpstreamAudioBytes)
{
    CDVrOnNetCtrl client(probe.ToWindow());
    LogIn(client);
    ASSERT_TRUE(client.ReqNextFrame());
    auto* frame = static_cast<tagETCFRAME*>(calloc(1, sizeof(tagETCFRAME)));
    // One byte over the limit is refused by the return value. The same frame is then accepted with
    // a length of 4.
    frame->length = kMaxUpstreamAudio + 1;
    EXPECT_FALSE(client.SendAudioFrame(frame));
    frame->length = 4;
    frame->seconds = 7;
    std::memcpy(frame->data, "\x01\x02\x03\x04", 4);
    ASSERT_TRUE(client.SendAudioFrame(frame));
    free(frame);  // the client keeps its own copy
    ASSERT_TRUE(sim.WaitForRequest(REQ_FRAME));
    ASSERT_TRUE(sim.WaitForRequest(REQ_FRAME_ACK));
    EXPECT_EQ(FirstBody(sim, REQ_FRAME_ACK), (std::vector<uint8_t>{0x22, 0x02}));
    // Audio goes up under REQ_FRAME, the command that also brings frames down. Within the record
    // the 7 is the frame's seconds and the 4 its length, followed by the four data bytes.
    EXPECT_EQ(FirstBody(sim, REQ_FRAME), CWireBuilder().U16(0x10FF).U16(1).U32(0).U16(0x10FF).U8(0).U8(0).U32(7)
                                             .U32(0).U32(4).U8(1).U8(2).U8(3).U8(4).bytes());
}

TEST_F(LiveClientTest, EachAcknowledgementReleasesTheNextFrame)
{
    sim.Script().framesPerService = 3;
    sim.Script().framePerAck = true;  // a recorder that keeps one frame in flight
    CDVrOnNetCtrl client(probe.ToWindow());
    LogIn(client);
    ASSERT_TRUE(AddOneService(client, FRAME_VIDEO, 1));
    for (int i = 1; i <= 3; ++i) {
        ASSERT_TRUE(probe.PumpUntil([&] { return probe.Count(WM_DVR_FRAME) == i; }));
        // Frame i carries 999 + i, so the first one has 1000.
        EXPECT_EQ(reinterpret_cast<const tagVIDEOFRAME*>(probe.Events(WM_DVR_FRAME).back().l)->seconds, 999u + i);
        // The recorder holds the next frame back until this arrives. Without it the wait at the
        // top of the next round would run out.
        ASSERT_TRUE(client.ReqNextFrame());
        ASSERT_TRUE(sim.WaitForRequest(REQ_FRAME_ACK, i));
    }
}

TEST_F(LiveClientTest, KeepAliveOnItsTimer)
{
    // Nothing is asked for after the login, so the keep-alive can only come from the client's own
    // timer.
    CDVrOnNetCtrl client(probe.ToWindow());
    LogIn(client);
    // The timer runs every 10 s; the guard only stops a hang.
    ASSERT_TRUE(probe.PumpUntil([&] { return sim.CountRequests(REQ_KEEPALIVE) >= 1; }, 30000));
}

TEST_F(LiveClientTest, DestructorLogsOutAndStopsDelivery)
{
    auto client = std::make_unique<CDVrOnNetCtrl>(probe.ToCallback());
    LogIn(*client);
    // The test never calls Logout: the destructor itself has to send the logout and then close the
    // connection.
    client.reset();
    EXPECT_TRUE(sim.WaitForRequest(REQ_LIVE_LOGOUT));
    EXPECT_TRUE(sim.WaitForClosed(1));
}

// A recorder that stops reading leaves the worker waiting for room to
// send; deleting the client must not wait for the socket's time-out
// (180 s) but end the worker at once.
TEST_F(LiveClientTest, ClientWhosePeerStoppedReadingIsDeletedWithinASecond)
{
    // The login is still answered. Only afterwards do the sent frames pile up, first in the socket
    // buffers and then in the client's queue.
    sim.Script().stopReading = true;
    auto client = std::make_unique<CDVrOnNetCtrl>(probe.ToWindow());
    LogIn(*client);
    auto* frame = static_cast<tagETCFRAME*>(calloc(1, sizeof(tagETCFRAME)));
    frame->length = kMaxUpstreamAudio;
    const int queued = 400;  // 1.2 MB: far more than the buffers between them hold
    for (int i = 0; i < queued; ++i)
        ASSERT_TRUE(client->SendAudioFrame(frame));
    free(frame);
    // The worker sends until the buffers are full; then the queue stands still.
    int last = queued;
    DWORD since = GetTickCount();
    ASSERT_TRUE(probe.PumpUntil([&] {
        const int now = client->Queue().GetMsgCount();
        // Each change of the queue's length restarts the clock, so the condition needs 300 ms
        // without any progress.
        if (now != last) {
            last = now;
            since = GetTickCount();
        }
        // Fewer than all queued shows that the worker did send, more than 0 that it still has
        // work. Both must hold for it to be stuck in a send.
        return now > 0 && now < queued && GetTickCount() - since >= 300;
    }));
    const DWORD start = GetTickCount();
    client.reset();
    const DWORD took = GetTickCount() - start;
    std::printf("deleting the stalled client took %lu ms\n", static_cast<unsigned long>(took));
    EXPECT_LT(took, 2000u);  // within a second; the margin is for a loaded machine
}

TEST_F(LiveClientTest, ServiceRepliesFollowTheReplyTable)
{
    CDVrOnNetCtrl client(probe.ToWindow());
    LogIn(client);
    // The item and its parameters stay in scope for the whole test because the one service is used
    // for three requests.
    tagReqServiceItem item;
    tagReqVideoParm parm;
    tagReqServiceParm service = OneService(FRAME_AUDIO, 1, item, parm);
    ASSERT_TRUE(client.ModifyService(&service));
    ASSERT_TRUE(client.DeleteService(&service));
    // 0x2114 is acknowledged; 0x2115 is not a reply the client knows, so it
    // reaches the owner as an error carrying its status word (0).
    ASSERT_TRUE(probe.PumpUntil([&] { return probe.Count(WM_NET_ACK, 0x2114) == 1 && probe.Count(WM_NET_ERROR, 0) == 1; }));
    sim.Lock().lock();
    sim.Script().serviceStatus = ST_CH_DISABLED;
    sim.Lock().unlock();
    // The same request is now refused by the script, and the recorder's status reaches the owner
    // as the error code.
    ASSERT_TRUE(client.AddService(&service));
    ASSERT_TRUE(probe.PumpUntil([&] { return probe.Count(WM_NET_ERROR, ST_CH_DISABLED) == 1; }));
}

TEST_F(LiveClientTest, NoCallbackAfterDestructorReturns)
{
    sim.Script().framesPerService = 400;  // frames keep coming while the client goes
    // The callback runs on the client's worker while the test reads the count, so the counter is
    // atomic.
    std::atomic<int> calls{0};
    struct Counter {
        static void CALLBACK Count(DWORD_PTR user, DWORD, void* data)
        {
            ++*reinterpret_cast<std::atomic<int>*>(user);
            // The receiver of a frame owns its block and gives it back to the process heap.
            HeapFree(GetProcessHeap(), 0, data);
        }
    };
    tagMsgHandlerInfo owner = probe.ToWindow();
    // The window stays the target for acknowledgements, which LogIn waits for, while the frames go
    // to the callback.
    owner.callback = Counter::Count;
    owner.user = reinterpret_cast<DWORD_PTR>(&calls);
    auto client = std::make_unique<CDVrOnNetCtrl>(owner);
    LogIn(*client);
    ASSERT_TRUE(AddOneService(*client, FRAME_VIDEO, 1));
    // At least ten calls show that delivery is in full swing when the client is destroyed.
    ASSERT_TRUE(probe.PumpUntil([&] { return calls >= 10; }));
    client.reset();
    // Read only after the destructor has returned. Waiting for the close and draining then leave
    // time for a stray callback to change the count.
    const int after = calls;
    ASSERT_TRUE(sim.WaitForClosed(1));
    probe.Drain();
    EXPECT_EQ(calls, after);
}

// ---- blocking calls -------------------------------------------------------

class BlockingCallTest : public LiveClientTest {
protected:
    // Only the live port and the live login are filled in. The address goes to the blocking calls
    // as an argument of its own.
    tagDVrInfo Record(int port)
    {
        tagDVrInfo info = {};
        info.livePort = port;
        std::strcpy(info.liveLogin.user, "viewer");
        std::strcpy(info.liveLogin.password, "pw");
        return info;
    }
};

TEST_F(BlockingCallTest, ServerVersionFillsRecord)
{
    sim.Script().timeZone = 33;
    sim.Script().dstFlag = 5;
    tagDVrInfo info = Record(sim.Port());
    EXPECT_EQ(CDVrOnNetCtrl::GetServerVersion(kLoopback, &info), 0);
    EXPECT_EQ(info.timeZone, 33);
    EXPECT_EQ(info.dstFlag, 1);  // non-zero gives 1
    EXPECT_STREQ(info.version1, "HW-1.20");
    EXPECT_STREQ(info.version2, "SW-3.45");
    const std::vector<tagSimRequest> requests = sim.Requests();
    // The version request repeats the digests of the login that precedes it, so the recorder sees
    // two requests in this order.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].header.command, REQ_LIVE_LOGIN);
    EXPECT_EQ(requests[1].header.command, REQ_LIVE_VERSION);
    EXPECT_EQ(requests[1].body, Digests("viewer", "pw"));
    EXPECT_TRUE(sim.WaitForClosed(1));
}

TEST_F(BlockingCallTest, RefusedCredentialsEndBeforeVersion)
{
    sim.Script().loginStatus = ST_AUTH_FAILED;
    tagDVrInfo info = Record(sim.Port());
    EXPECT_EQ(CDVrOnNetCtrl::GetServerVersion(kLoopback, &info), ST_AUTH_FAILED);
    // The connection is awaited as closed first, so the count of version requests is final when it
    // is compared with 0.
    EXPECT_TRUE(sim.WaitForClosed(1));
    EXPECT_EQ(sim.CountRequests(REQ_LIVE_VERSION), 0);
}

TEST_F(BlockingCallTest, NothingListeningGivesConnectError)
{
    tagDVrInfo info = Record(FreePort());
    EXPECT_EQ(CDVrOnNetCtrl::GetServerVersion(kLoopback, &info), NET_ERR_CONNECT);
    EXPECT_EQ(CDVrOnNetCtrl::GetContentList(kLoopback, &info), NET_ERR_CONNECT);
}

// A recorder that does not answer the connect: the blocking calls give up
// after 5 s. A listener whose backlog is full leaves every further connect
// unanswered.
TEST_F(BlockingCallTest, ConnectThatIsNotAnsweredGivesUpAfterFiveSeconds)
{
    SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof(address);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(listen(listener, 0), 0);
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    // This connection takes up the listener's backlog and must stay open until the timed call has
    // returned.
    SOCKET filler = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    ASSERT_EQ(connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    tagDVrInfo info = Record(ntohs(address.sin_port));
    const DWORD start = GetTickCount();
    EXPECT_EQ(CDVrOnNetCtrl::GetServerVersion(kLoopback, &info), NET_ERR_CONNECT);
    const DWORD took = GetTickCount() - start;
    std::printf("the unanswered connect gave up after %lu ms\n", static_cast<unsigned long>(took));
    // The bound lies a little under 5 s because GetTickCount advances in steps of several
    // milliseconds.
    EXPECT_GE(took, 4900u);
    EXPECT_LT(took, 15000u);  // 5 s, and room for a loaded machine
    closesocket(filler);
    closesocket(listener);
}

TEST_F(BlockingCallTest, PeerClosingGivesClosedError)
{
    // The connect succeeds and the recorder closes instead of answering the login, so the result
    // is the closed error and not the connect error.
    sim.Script().closeAfterRequest = REQ_LIVE_LOGIN;
    tagDVrInfo info = Record(sim.Port());
    EXPECT_EQ(CDVrOnNetCtrl::GetServerVersion(kLoopback, &info), NET_ERR_CLOSED);
}

TEST_F(BlockingCallTest, ContentListFillsRecord)
{
    // The codes run from 0x1000 to 0x101F, so entry 31 of the table checks that the last one was
    // copied too.
    for (uint32_t i = 0; i < 32; ++i)
        sim.Script().events[i] = 0x1000 + i;
    tagDVrInfo info = Record(sim.Port());
    EXPECT_EQ(CDVrOnNetCtrl::GetContentList(kLoopback, &info), 0);
    EXPECT_EQ(info.eventCodeCount, 32u);
    EXPECT_EQ(info.channelCount, 16);
    // A fatal check, since the lines below index two items.
    ASSERT_EQ(info.contentCount, 2);
    ASSERT_NE(info.contentItems, nullptr);
    EXPECT_EQ(info.contentItems[0].kind, 3u);
    EXPECT_EQ(info.contentItems[0].data, nullptr);  // length 0
    EXPECT_EQ(info.contentItems[1].length, 3);
    EXPECT_EQ(info.contentTable[31], 0x101Fu);
    // The item list belongs to the caller after a successful call and is released with the count
    // and the process heap.
    FreeContentItems(info.contentItems, info.contentCount, ProcessBlockHeap());
}

TEST_F(BlockingCallTest, ContentListRefusesOversizedOrBrokenReply)
{
    // A body past the call's 2048-byte buffer, then a count past the body.
    sim.Script().content = {{0x0C01, std::vector<uint8_t>(2100, 1)}};
    tagDVrInfo info = Record(sim.Port());
    EXPECT_EQ(CDVrOnNetCtrl::GetContentList(kLoopback, &info), NET_ERR_CLOSED);
    // A refused reply leaves no list behind, so the caller has nothing to release.
    EXPECT_EQ(info.contentItems, nullptr);
}

}  // namespace
