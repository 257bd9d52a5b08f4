/*
 * Runs the configuration client against recorders on loopback and checks the requests sent, the
 * replies decoded and the error left in the session's globals. BeginSession fills the globals from
 * which the client takes address, port, password and time-out, so a fixture starts its peer first
 * to learn the port. The first fixture scripts one reply per request code and looks at the
 * requests the peer recorded; the later one uses a recorder that keeps settings and reads back
 * what was set. An error stays pending until it is cleared, so a test that goes on after a failure
 * resets the flag itself.
 */
#include "framework/Framework.h"
#include "support/Gtest.h"
#include "tessaly/shell/CfgNetCtrl.h"
#include "tessaly/shell/CfgSession.h"
#include "tessaly/shell/ExchangeWait.h"
#include "tessaly/shell/HostName.h"
#include "protocol/DeviceUtil.h"
#include "tests/peers/CfgPeer.h"
#include "tests/peers/CfgRecorder.h"
#include "tests/peers/WireBuilder.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

namespace {

const char kPassword[] = "1234";

// The client with a short time-out for the exchanges that must end by it,
// and a look at its socket.
class CTestCfgNetCtrl : public CCfgNetCtrl {
public:
    DWORD shortTimeOut = 0;
    // An exchange works out its time-out anew, so a value stored beforehand would be lost.
    // Replacing it here, after the base has set the session's time, makes it last; zero leaves the
    // base's time in place.
    void SetTimeOut() override
    {
        CCfgNetCtrl::SetTimeOut();
        if (shortTimeOut)
            m_dwTimeOut = shortTimeOut;
    }
    SOCKET Socket() const { return m_hSocket; }
};

struct ReplyDeleter {
    // Decoding may hang buffers on the reply, such as a list of entries, so these are released
    // before the record that points to them.
    void operator()(tagCfgReply* r) const
    {
        FreeCfgReply(*r);
        delete r;
    }
};
typedef std::unique_ptr<tagCfgReply, ReplyDeleter> ReplyPtr;
// The empty parentheses zero the record, so its pointers are null and the deleter can run on a
// reply that was never filled.
ReplyPtr NewReply() { return ReplyPtr(new tagCfgReply()); }

// The length counts a header of 32 bytes and the body after it: 32 for a bare request, 44 for one
// with three ports of four bytes. The password is copied from the session at this moment, so a
// test that changes it must do so before building the request.
std::unique_ptr<tagCfgRequest> NewRequest(uint16_t code, uint32_t length)
{
    std::unique_ptr<tagCfgRequest> req(new tagCfgRequest());
    req->code = code;
    req->length = length;
    std::strncpy(req->user, CFG_FIXED_USER, sizeof(req->user));
    std::strncpy(req->password, g_SessionPassword, sizeof(req->password));
    return req;
}

tagCfgPeerReply Body(const std::vector<uint8_t>& body, uint16_t status = 0)
{
    tagCfgPeerReply r;
    r.status = status;
    r.body = body;
    return r;
}

// A recorder's session on loopback at the port given, as a login leaves it.
void BeginSession(uint16_t port)
{
    // Clearing the record also sets dialOut to 0, so a session starts with the network time-out of
    // 180 s until a test says otherwise.
    std::memset(&g_SessionDevice, 0, sizeof(g_SessionDevice));
    g_SessionDevice.ip = 0x7F000001;
    g_SessionDevice.port3 = port;
    g_SessionDevice.listNo = kRecorderDeviceKind;
    g_SessionPassword = kPassword;
    g_CfgDeviceKind = kRecorderDeviceKind;
    // These globals outlive a test, and an error left by an earlier one would be taken for an
    // error of the next.
    g_CfgErrorPending = false;
    g_CfgErrorCode = 0;
}

class CfgNetCtrlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(peer.Start());
        BeginSession(peer.Port());
        // A device information reply writes this global, so it is reset before and after each
        // test.
        DeviceProtocolVersion = 0;
    }
    void TearDown() override
    {
        peer.Stop();
        g_CfgDeviceKind = 0;
        DeviceProtocolVersion = 0;
    }

    // The account the peer checks digests against. It has the password BeginSession puts in the
    // session, so the digests match until a test changes that password.
    CCfgPeer peer{kDefaultCfgFixedUser, kPassword};
};

TEST_F(CfgNetCtrlTest, DeviceInfoIsOneExchangeOnOneConnection)
{
    CWireBuilder body;
    body.U32(7).Text("QY7700", 16).Text("HW 1.0", 32).Text("SW 2.1.3", 32).Text("SN123", 24).U32(0xC0A80005);
    // The last word, 0x0016, is the protocol version and ends up as 22 in DeviceProtocolVersion.
    body.Bytes("\x00\x11\x22\x33\x44\x55", 6).U16(0).Text("Front door", 32).U16(0x0016);
    peer.Script(REQ_GET_DEVICE_INFO, Body(body.bytes()));

    CCfgNetCtrl ctrl;
    ReplyPtr reply = NewReply();
    ASSERT_TRUE(ctrl.ReqDeviceInfo(reply.get()));
    EXPECT_EQ(reply->code, 0x1104);
    EXPECT_STREQ(reply->parm.deviceInfo.model, "QY7700");
    EXPECT_STREQ(reply->parm.deviceInfo.name, "Front door");
    EXPECT_EQ(reply->parm.deviceInfo.address, 0xC0A80005u);
    EXPECT_EQ(DeviceProtocolVersion, 22);
    EXPECT_FALSE(g_CfgErrorPending);

    const auto requests = peer.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].code, REQ_GET_DEVICE_INFO);
    EXPECT_EQ(requests[0].flags, kRecorderRequestFlags);
    EXPECT_EQ(requests[0].length, 32u);
    EXPECT_TRUE(requests[0].digestsMatch);
    EXPECT_TRUE(requests[0].body.empty());
    EXPECT_EQ(peer.Connections(), 1);

    // The same client opens a new connection for its second exchange, which takes the count from 1
    // to 2.
    ASSERT_TRUE(ctrl.ReqDhcp(reply.get()));
    EXPECT_EQ(peer.Connections(), 2);
}

TEST_F(CfgNetCtrlTest, TypedRequestsSendTheirCodes)
{
    // Each row ties a method to the request code it must send. The calls run in this order, so row
    // i is also compared with request i in the peer's record.
    struct {
        bool (CCfgNetCtrl::*call)(tagCfgReply*);
        uint16_t code;
    } const cases[] = {
        {&CCfgNetCtrl::ReqDeviceInfo, REQ_GET_DEVICE_INFO},     {&CCfgNetCtrl::ReqFactoryDefault, REQ_FACTORY_DEFAULT},
        {&CCfgNetCtrl::ReqNetAddr, REQ_GET_NET_ADDR},           {&CCfgNetCtrl::ReqXdsl, REQ_GET_XDSL},
        {&CCfgNetCtrl::ReqDhcp, REQ_GET_DHCP},                  {&CCfgNetCtrl::ReqUsers, REQ_GET_USERS},
        {&CCfgNetCtrl::ReqCameraList, REQ_GET_CAMERA_LIST},     {&CCfgNetCtrl::ReqHddInfo, REQ_GET_HDD_INFO},
        {&CCfgNetCtrl::ReqIpFilter, REQ_GET_IP_FILTER},         {&CCfgNetCtrl::ReqServicePorts, REQ_GET_SERVICE_PORTS},
        {&CCfgNetCtrl::ReqFirewall, REQ_GET_FIREWALL},          {&CCfgNetCtrl::ReqTimeOffset, REQ_GET_TIME_OFFSET},
        {&CCfgNetCtrl::ReqDst, REQ_GET_DST},                    {&CCfgNetCtrl::ReqStreamServer, REQ_GET_STREAM_SERVER},
    };
    CCfgNetCtrl ctrl;
    for (const auto& c : cases) {
        ReplyPtr reply = NewReply();
        // Nothing is scripted here, so the peer's own standard answer has to decode for each of
        // these codes.
        EXPECT_TRUE((ctrl.*c.call)(reply.get())) << std::hex << c.code;
        EXPECT_EQ(reply->code, c.code + kCfgReplyOffset);
    }
    const auto requests = peer.Requests();
    ASSERT_EQ(requests.size(), sizeof(cases) / sizeof(cases[0]));
    for (size_t i = 0; i < requests.size(); ++i) {
        EXPECT_EQ(requests[i].code, cases[i].code);
        EXPECT_EQ(requests[i].length, 32u);
        EXPECT_TRUE(requests[i].digestsMatch) << std::hex << cases[i].code;
    }
    EXPECT_FALSE(g_CfgErrorPending);
}

TEST_F(CfgNetCtrlTest, TimeOutsFollowTheDialOutFlag)
{
    struct {
        uint8_t dialOut;
        DWORD ms;
    } const cases[] = {{0, 180000}, {1, 300000}};
    for (const auto& c : cases) {
        g_SessionDevice.dialOut = c.dialOut;
        CTestCfgNetCtrl ctrl;
        // Comes before Connect, so that the time is known when the socket is opened. The options
        // are read back in milliseconds: dialOut 1 means 300 s and shows as 300000 for both
        // directions.
        ctrl.SetTimeOut();
        ASSERT_TRUE(ctrl.Connect("127.0.0.1", peer.Port()));
        DWORD sendTimeOut = 0, recvTimeOut = 0;
        int size = sizeof(DWORD);
        ASSERT_EQ(getsockopt(ctrl.Socket(), SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<char*>(&sendTimeOut), &size), 0);
        // getsockopt writes a length back through this variable, so it is set again before the
        // second call.
        size = sizeof(DWORD);
        ASSERT_EQ(getsockopt(ctrl.Socket(), SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<char*>(&recvTimeOut), &size), 0);
        EXPECT_EQ(sendTimeOut, c.ms);
        EXPECT_EQ(recvTimeOut, c.ms);
        ctrl.CloseSocket();
        EXPECT_EQ(ctrl.Socket(), INVALID_SOCKET);
        ctrl.CloseSocket();  // nothing left to close
        EXPECT_EQ(ctrl.Socket(), INVALID_SOCKET);
    }
}

// Every exchange takes its time-out from the session as it is then: a
// login over a dial-out line waits 300 s, one over the network 180 s.
TEST_F(CfgNetCtrlTest, EachExchangeSetsItsTimeOutFromTheSession)
{
    peer.Script(REQ_GET_DHCP, Body({1}));
    CCfgNetCtrl ctrl;
    // One client goes from 300 to 180 and back to 300 seconds, so a time-out kept from the
    // exchange before would fail in the second or third row.
    const struct {
        uint8_t dialOut;
        DWORD seconds;
    } cases[] = {{1, 300}, {0, 180}, {1, 300}};
    for (const auto& c : cases) {
        g_SessionDevice.dialOut = c.dialOut;
        ReplyPtr reply = NewReply();
        ASSERT_TRUE(ctrl.ReqDhcp(reply.get()));
        EXPECT_EQ(ctrl.GetTimeOut(), c.seconds) << "dial-out " << int(c.dialOut);
    }
    g_SessionDevice.dialOut = 0;
}

// A long time-out holds for the next exchange only.
TEST_F(CfgNetCtrlTest, ALongTimeOutHoldsForTheNextExchangeOnly)
{
    peer.Script(REQ_GET_DHCP, Body({1}));
    g_SessionDevice.dialOut = 0;
    CCfgNetCtrl ctrl;
    // An exchange normally takes its time from the session, as the test above shows. The long time
    // must survive that step once, giving 600 for the first exchange and 180 for the second.
    ctrl.SetLongTimeOut();
    EXPECT_EQ(ctrl.GetTimeOut(), 600u);
    ReplyPtr reply = NewReply();
    ASSERT_TRUE(ctrl.ReqDhcp(reply.get()));
    EXPECT_EQ(ctrl.GetTimeOut(), 600u) << "the exchange after it waited 600 s";
    ASSERT_TRUE(ctrl.ReqDhcp(reply.get()));
    EXPECT_EQ(ctrl.GetTimeOut(), 180u) << "and the next one the session's time";
}

TEST_F(CfgNetCtrlTest, RefusalOfTheSessionEndIsNotReported)
{
    tagCfgPeerReply refused;
    refused.status = ERR_PASSWORD;
    peer.Script(REQ_CONFIG_END, refused);
    peer.Script(REQ_CONFIG_START, refused);
    peer.Script(REQ_GET_DHCP, refused);

    CCfgNetCtrl ctrl;
    ReplyPtr reply = NewReply();
    // For these two codes a refusal reaches the caller only by the return value and the reply's
    // status. The pending flag stays clear.
    for (uint16_t code : {REQ_CONFIG_END, REQ_CONFIG_START}) {
        auto req = NewRequest(code, 32);
        EXPECT_FALSE(ctrl.ReqMsg(req.get(), reply.get()));
        EXPECT_EQ(reply->status, ERR_PASSWORD);
        EXPECT_FALSE(g_CfgErrorPending);
    }

    // The same status on an ordinary request is reported, so the exception depends on the
    // request's code and not on the error.
    auto req = NewRequest(REQ_GET_DHCP, 32);
    EXPECT_FALSE(ctrl.ReqMsg(req.get(), reply.get()));
    EXPECT_TRUE(g_CfgErrorPending);
    EXPECT_EQ(g_CfgErrorCode, ERR_PASSWORD);
}

TEST_F(CfgNetCtrlTest, PeerRefusesAWrongPassword)
{
    // The peer still works with the old password, so the digests differ and it refuses by itself,
    // without a script.
    g_SessionPassword = "4321";
    CCfgNetCtrl ctrl;
    ReplyPtr reply = NewReply();
    EXPECT_FALSE(ctrl.ReqHddInfo(reply.get()));
    EXPECT_TRUE(g_CfgErrorPending);
    EXPECT_EQ(g_CfgErrorCode, ERR_PASSWORD);
    ASSERT_EQ(peer.Requests().size(), 1u);
    EXPECT_FALSE(peer.Requests()[0].digestsMatch);
}

TEST_F(CfgNetCtrlTest, ReplyInPiecesIsAssembled)
{
    // A receive may return fewer bytes than were asked for, so the client has to go on reading
    // until header and body are complete. Taking one piece for the whole would spoil the two port
    // numbers.
    tagCfgPeerReply split = Body(CWireBuilder().U32(9000).U32(9001).bytes());
    split.chunks = {3, 5, 2, 1};  // the header cut twice, then the body
    peer.Script(REQ_GET_SERVICE_PORTS, split);
    CCfgNetCtrl ctrl;
    ReplyPtr reply = NewReply();
    ASSERT_TRUE(ctrl.ReqServicePorts(reply.get()));
    EXPECT_EQ(reply->parm.words.first, 9000u);
    EXPECT_EQ(reply->parm.words.second, 9001u);
}

TEST_F(CfgNetCtrlTest, OnlyTheLow16BitsOfTheLengthCount)
{
    tagCfgPeerReply r = Body(CWireBuilder().U32(1).U32(8001).bytes());
    // The low 16 bits are 8, the size of the two words sent. Read in full the length would be
    // 65544, far more than the peer sends, yet the reply keeps the value as it came.
    r.length = 0x00010008;
    peer.Script(REQ_GET_FIREWALL, r);
    CCfgNetCtrl ctrl;
    ReplyPtr reply = NewReply();
    ASSERT_TRUE(ctrl.ReqFirewall(reply.get()));
    EXPECT_EQ(reply->length, 0x00010008u);
    EXPECT_EQ(reply->parm.words.first, 1u);
    EXPECT_EQ(reply->parm.words.second, 8001u);
}

TEST_F(CfgNetCtrlTest, UnansweredRequestEndsInNetworkError)
{
    tagCfgPeerReply silent;
    silent.silent = true;
    peer.Script(REQ_GET_DST, silent);
    CTestCfgNetCtrl ctrl;
    // Without it the silent peer would hold this test for the session's 180 seconds.
    ctrl.shortTimeOut = 1;
    ReplyPtr reply = NewReply();
    EXPECT_FALSE(ctrl.ReqDst(reply.get()));
    EXPECT_TRUE(g_CfgErrorPending);
    EXPECT_EQ(g_CfgErrorCode, ERR_NETWORK);
    EXPECT_EQ(ctrl.Socket(), INVALID_SOCKET);
}

TEST_F(CfgNetCtrlTest, UnknownCodeSendsNothingAndEndsInNetworkError)
{
    CTestCfgNetCtrl ctrl;
    ctrl.shortTimeOut = 1;
    auto req = NewRequest(0x0999, 32);
    ReplyPtr reply = NewReply();
    EXPECT_FALSE(ctrl.ReqMsg(req.get(), reply.get()));
    EXPECT_EQ(g_CfgErrorCode, ERR_NETWORK);
    // The client connects before it turns out that this code gives nothing to send, so the peer
    // counts a connection but no request.
    EXPECT_EQ(peer.Connections(), 1);
    EXPECT_TRUE(peer.Requests().empty());
}

TEST_F(CfgNetCtrlTest, PeerClosingBeforeTheReplyIsConnectionClosed)
{
    tagCfgPeerReply close;
    close.close = true;
    peer.Script(REQ_GET_NET_ADDR, close);
    CCfgNetCtrl ctrl;
    ReplyPtr reply = NewReply();
    EXPECT_FALSE(ctrl.ReqNetAddr(reply.get()));
    // A connection closed by the peer has its own error code; silence and a failed connect both
    // give ERR_NETWORK.
    EXPECT_EQ(g_CfgErrorCode, ERR_CLOSED);
}

TEST_F(CfgNetCtrlTest, ConnectFailureIsNetworkError)
{
    peer.Stop();  // nothing listens on the port any more
    CCfgNetCtrl ctrl;
    ReplyPtr reply = NewReply();
    EXPECT_FALSE(ctrl.ReqUsers(reply.get()));
    EXPECT_EQ(g_CfgErrorCode, ERR_NETWORK);
}

TEST_F(CfgNetCtrlTest, ReplyLargerThanTheBufferIsRefused)
{
    CWireBuilder big;
    // A two-byte length and 2990 bytes make a body of 2992, too much for the 2048 bytes of ReqParm
    // and well within the 20480 of ReqMsg.
    big.U16(2990).Fill(0x5A, 2990);
    peer.Script(REQ_GENERIC, Body(big.bytes()));
    // The request holds only a pointer to these bytes, so they must stay in place until both
    // exchanges have sent them.
    static const uint8_t ask[] = {1, 2};

    CCfgNetCtrl ctrl;
    auto req = NewRequest(REQ_GENERIC, 40);
    // Three numbers of 16 bits go before the data, so the body has 6 + 2 bytes and the length is
    // 32 + 8 = 40.
    req->parm.generic = {3, 5, 2, ask};
    EXPECT_FALSE(ctrl.ReqParm(req.get()));  // 2048 bytes
    EXPECT_EQ(g_CfgErrorCode, ERR_CLOSED);

    // The flag would otherwise still be set from the refused reply, and the check after the second
    // exchange would say nothing about that exchange.
    g_CfgErrorPending = false;
    req = NewRequest(REQ_GENERIC, 40);
    req->parm.generic = {3, 5, 2, ask};
    ReplyPtr reply = NewReply();
    ASSERT_TRUE(ctrl.ReqMsg(req.get(), reply.get()));  // 20480 bytes
    ASSERT_EQ(reply->parm.generic.length, 2990);
    EXPECT_EQ(reply->parm.generic.body[2989], 0x5A);
    EXPECT_FALSE(g_CfgErrorPending);

    const auto requests = peer.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].body, (std::vector<uint8_t>{0, 3, 0, 5, 0, 2, 1, 2}));
}

TEST_F(CfgNetCtrlTest, StreamServerListFillsItsOwnBuffer)
{
    // An entry takes 128 + 112 = 240 bytes, between a count of 4 bytes and 8 closing bytes. Twelve
    // entries make 4 + 2880 + 8 = 2892 bytes and fit into 3072; thirteen make 3132 and are too
    // many even before the header is added.
    auto list = [](uint32_t n) {
        CWireBuilder b;
        b.U32(n);
        for (uint32_t i = 0; i < n; ++i)
            b.Text("rtsp://server/" + std::to_string(i), 128).Fill(0, 112);
        b.U32(0).U32(0);
        return b.bytes();
    };
    peer.Script(REQ_GET_STREAM_SERVER, Body(list(12)));
    CCfgNetCtrl ctrl;
    ReplyPtr reply = NewReply();
    ASSERT_TRUE(ctrl.ReqStreamServer(reply.get()));
    ASSERT_EQ(reply->parm.streamServer.count, 12u);
    EXPECT_STREQ(reply->parm.streamServer.entries[11].text, "rtsp://server/11");
    // Releases the first list before the same reply is used for another. ReplyDeleter calls
    // FreeCfgReply on this reply once more at the end.
    FreeCfgReply(*reply);

    peer.Script(REQ_GET_STREAM_SERVER, Body(list(13)));  // 3140 bytes: more than 3072
    EXPECT_FALSE(ctrl.ReqStreamServer(reply.get()));
    EXPECT_EQ(g_CfgErrorCode, ERR_CLOSED);
}

TEST_F(CfgNetCtrlTest, ParmRequestIsAnsweredOverItsOwnRecord)
{
    peer.Script(REQ_GET_PORTS, Body(CWireBuilder().U32(8000).U32(8001).U32(8002).bytes()));
    auto req = NewRequest(REQ_GET_PORTS, 32);
    CCfgNetCtrl ctrl;
    ASSERT_TRUE(ctrl.ReqParm2(req.get()));
    tagCfgReply seen;
    // The request's memory now holds a reply. Copying it into a real tagCfgReply avoids reading it
    // through a pointer of the wrong type, and needs a request record at least as large as a
    // reply.
    std::memcpy(&seen, req.get(), sizeof(seen));
    EXPECT_EQ(seen.code, 0x130C);
    EXPECT_EQ(seen.status, 0);
    EXPECT_EQ(seen.parm.ports.monitorPort, 8000u);
    EXPECT_EQ(seen.parm.ports.thirdPort, 8002u);
}

TEST_F(CfgNetCtrlTest, SetRequestBodyReachesTheRecorder)
{
    auto req = NewRequest(REQ_SET_PORTS, 44);
    req->parm.ports = {8000, 8001, 8002};
    CCfgNetCtrl ctrl;
    ReplyPtr reply = NewReply();
    ASSERT_TRUE(ctrl.ReqMsg(req.get(), reply.get()));
    const auto requests = peer.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].body, CWireBuilder().U32(8000).U32(8001).U32(8002).bytes());
}

TEST_F(CfgNetCtrlTest, ReplyWithListsBeyondItsBodyIsNetworkError)
{
    // The count promises five entries, but only 32 bytes follow. The client has to compare the two
    // before it hands out a list, and the entries pointer must stay null for the caller and for
    // the deleter.
    peer.Script(REQ_GET_LOG, Body(CWireBuilder().U32(5).Fill(0, 32).bytes()));
    auto req = NewRequest(REQ_GET_LOG, 32);
    CCfgNetCtrl ctrl;
    ReplyPtr reply = NewReply();
    EXPECT_FALSE(ctrl.ReqMsg(req.get(), reply.get()));
    EXPECT_EQ(g_CfgErrorCode, ERR_NETWORK);
    EXPECT_EQ(reply->parm.log.entries, nullptr);
}

TEST_F(CfgNetCtrlTest, QueuedRepliesGoBeforeTheStandingScript)
{
    peer.Script(REQ_GET_DHCP, Body(CWireBuilder().U32(1).bytes()));
    // A queued reply serves one request and the script those after it, so the error status comes
    // first and the word 1 second.
    peer.Queue(REQ_GET_DHCP, Body(CWireBuilder().U32(0).bytes(), ERR_CONSOLE_SETUP));
    CCfgNetCtrl ctrl;
    ReplyPtr reply = NewReply();
    EXPECT_FALSE(ctrl.ReqDhcp(reply.get()));
    EXPECT_EQ(g_CfgErrorCode, ERR_CONSOLE_SETUP);
    g_CfgErrorPending = false;
    ASSERT_TRUE(ctrl.ReqDhcp(reply.get()));
    EXPECT_EQ(reply->parm.word, 1u);
    EXPECT_FALSE(g_CfgErrorPending);
}

// A reply with another reply code than the request's is not read in the
// layout of the code it names (the caller would take the recorder's bytes
// for its counts and pointers): it fails as a closed connection would.
TEST_F(CfgNetCtrlTest, ReplyToAnotherRequestIsAProtocolErrorAndNothingOfItIsRead)
{
    // Each body is laid out for the code the reply names, not for the one requested. A client that
    // chose the layout by the reply's code would therefore find something to decode, with values
    // such as 0x41414141 ending up as data the caller relies on.
    struct {
        const char* name;
        uint16_t request;
        uint16_t replyCode;
        std::vector<uint8_t> body;
    } const cases[] = {
        {"time-zone list answered as the time offset", REQ_GET_TIME_ZONE_LIST, 0x1108,
         CWireBuilder().U32(5).U32(0).bytes()},
        {"time-zone list answered as the zone", REQ_GET_TIME_ZONE_LIST, 0x1110,
         CWireBuilder().U32(5).U32(0x41414141).U32(0x41414141).U32(0).U32(0).bytes()},
        {"ports answered as a log", REQ_GET_PORTS, 0x1E07, CWireBuilder().U32(1).Fill(1, 16).bytes()},
        {"device information answered as the zone flags", REQ_GET_DEVICE_INFO, 0x1112,
         CWireBuilder().U32(2).Fill(1, 2).bytes()},
    };
    for (const auto& c : cases) {
        tagCfgPeerReply other = Body(c.body);
        other.code = c.replyCode;
        peer.Script(c.request, other);
        g_CfgErrorPending = false;
        g_CfgErrorCode = 0;
        CCfgNetCtrl ctrl;
        ReplyPtr reply = NewReply();
        auto req = NewRequest(c.request, 32);
        EXPECT_FALSE(ctrl.ReqMsg(req.get(), reply.get())) << c.name;
        EXPECT_TRUE(g_CfgErrorPending) << c.name;
        EXPECT_EQ(g_CfgErrorCode, ERR_CLOSED) << c.name;
        // The code shows that the header was taken in, and the zeroed parm below that reading
        // stopped there.
        EXPECT_EQ(reply->code, c.replyCode) << c.name;
        const std::vector<uint8_t> cleared(sizeof(reply->parm), 0);
        EXPECT_EQ(0, std::memcmp(&reply->parm, cleared.data(), cleared.size())) << c.name << ": nothing read";
    }
}

// A recorder that takes no connection: the connect gives up after ten
// seconds, however long the exchange's time-out is (it waited for the
// system's own limit, minutes, before).
TEST_F(CfgNetCtrlTest, ConnectionThatIsNotTakenIsGivenUpAfterTheConnectTime)
{
    peer.HoldConnections(true);
    CCfgNetCtrl ctrl;
    ReplyPtr reply = NewReply();
    const DWORD start = GetTickCount();
    EXPECT_FALSE(ctrl.ReqDhcp(reply.get()));
    const DWORD took = GetTickCount() - start;
    EXPECT_EQ(g_CfgErrorCode, ERR_NETWORK);
    EXPECT_EQ(ctrl.GetTimeOut(), 180u) << "the exchange's own time-out is longer";
    // Four times the connect limit, to leave room for a slow machine, and still far below the 180
    // seconds the exchange itself may wait.
    EXPECT_LT(took, 40000u) << "a bound for a connect that never gives up";
    std::printf("the connect gave up after %lu ms\n", static_cast<unsigned long>(took));
    peer.HoldConnections(false);
}

// The wait for a silent recorder runs the thread's messages: a window of
// this thread answers another thread at once, and a timer's Cancel ends the
// exchange (nothing more is sent until the cancel has been seen).
class WaitProbe {
public:
    explicit WaitProbe(HWND target) : m_target(target)
    {
        // The event has to exist before the thread starts, because Run waits on it at once.
        m_hStop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        m_hThread = CreateThread(nullptr, 0, Run, this, 0, nullptr);
    }
    ~WaitProbe()
    {
        SetEvent(m_hStop);
        // The thread uses this object and the event, so it must have ended before the handles are
        // closed. Meanwhile the creating thread answers no messages, and a send to its window ends
        // only by the limit of 200 ms. Without that limit the two threads could wait for each
        // other for ever.
        WaitForSingleObject(m_hThread, INFINITE);
        CloseHandle(m_hThread);
        CloseHandle(m_hStop);
    }
    LONG answered = 0;
    LONG unanswered = 0;

private:
    static DWORD WINAPI Run(LPVOID self)
    {
        auto* probe = static_cast<WaitProbe*>(self);
        // The wait is also the pause between two messages: 50 ms when nothing happens, and an
        // immediate end once the event is set.
        while (WaitForSingleObject(probe->m_hStop, 50) == WAIT_TIMEOUT) {
            DWORD_PTR result = 0;
            // WM_NULL asks nothing of the window, but the send returns in time only if the
            // window's thread is taking in messages. Each success therefore shows that the thread
            // was not blocked.
            if (SendMessageTimeoutA(probe->m_target, WM_NULL, 0, 0, SMTO_NORMAL, 200, &result))
                InterlockedIncrement(&probe->answered);
            else
                InterlockedIncrement(&probe->unanswered);
        }
        return 0;
    }
    HWND m_target;
    HANDLE m_hStop = nullptr;
    HANDLE m_hThread = nullptr;
};

VOID CALLBACK CancelTheWait(HWND, UINT, UINT_PTR id, DWORD)
{
    // A timer set without a window gets its id from the system, so the id to stop is the one
    // passed in. Stopping it first makes the cancel happen once.
    KillTimer(nullptr, id);
    CExchangeWait::CancelAll();
}

TEST_F(CfgNetCtrlTest, WaitForASilentRecorderKeepsTheThreadAnsweringAndCancelEndsIt)
{
    HWND window = CreateWindowExA(0, "STATIC", "probe", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    peer.SetSilent(true);
    CCfgNetCtrl ctrl;
    ReplyPtr reply = NewReply();
    DWORD took = 0;
    LONG answered = 0, unanswered = 0;
    {
        WaitProbe probe(window);
        // The callback runs only when this thread dispatches messages, so the exchange can be
        // cancelled only if its own wait does that.
        SetTimer(nullptr, 0, 1500, CancelTheWait);
        const DWORD start = GetTickCount();
        EXPECT_FALSE(ctrl.ReqDhcp(reply.get()));
        took = GetTickCount() - start;
        EXPECT_FALSE(CExchangeWait::IsWaiting());
        // Copied while the probe still runs: its destructor blocks this thread, and a send caught
        // by that could time out and count as unanswered.
        answered = probe.answered;
        unanswered = probe.unanswered;
    }
    EXPECT_TRUE(g_CfgErrorPending);
    EXPECT_EQ(g_CfgErrorCode, ERR_CANCELLED);
    EXPECT_LT(took, 30000u) << "cancelled, not timed out";
    // In 1.5 seconds, with a pause of 50 ms between sends, about 30 answers are possible, so more
    // than five is a loose bound that a slow machine can meet.
    EXPECT_GT(answered, 5) << "the window answered while the exchange waited";
    EXPECT_EQ(unanswered, 0) << "no message waited 200 ms for an answer";
    EXPECT_EQ(peer.Requests().size(), 1u);

    // Until the view has seen the cancel, nothing more goes out.
    peer.SetSilent(false);
    const int connections = peer.Connections();
    // The cancel is still pending, so the exchange fails before it connects and the number of
    // connections stays the same.
    EXPECT_FALSE(ctrl.ReqDhcp(reply.get()));
    EXPECT_EQ(peer.Connections(), connections);
    // Clearing the flag is what marks the cancel as seen; the exchange after it goes out again.
    g_CfgErrorPending = false;
    EXPECT_TRUE(ctrl.ReqDhcp(reply.get()));
    DestroyWindow(window);
}

TEST(OleDate, FrameworkDateConvertsThroughLocalMktime)
{
    std::tm t = {};
    // tm_year counts from 1900 and tm_mon from 0, so 105, 0 and 1 mean 1 January 2005. The -1
    // leaves the question of summer time to mktime, and comparing with mktime instead of a fixed
    // number lets the test hold in any time zone.
    t.tm_year = 105;
    t.tm_mon = 0;
    t.tm_mday = 1;
    t.tm_isdst = -1;
    EXPECT_EQ(OleDateToTime(COleDateTime(2005, 1, 1, 0, 0, 0)), std::mktime(&t));
    COleDateTime invalid;
    invalid.SetStatus(COleDateTime::invalid);
    // The same value mktime returns for a time it cannot represent.
    EXPECT_EQ(OleDateToTime(invalid), time_t(-1));
}

TEST(HostName, ResolvesNamesButNotAddresses)
{
    char out[kHostNameSize];
    EXPECT_EQ(ResolveHostName("192.168.0.5", out), 0);
    EXPECT_STREQ(out, "192.168.0.5");
    // The first part of the address goes into the highest byte: 192 is 0xC0, and the closing 5 is
    // the lowest byte.
    EXPECT_EQ(ParseDottedAddress("192.168.0.5"), 0xC0A80005u);

    EXPECT_EQ(ResolveHostName("localhost", out), 0);
    EXPECT_STREQ(out, "127.0.0.1");
    EXPECT_EQ(ParseDottedAddress("localhost"), 0x7F000001u);

    // A failed lookup returns -1 and leaves the name itself in the buffer. ParseDottedAddress
    // turns the same failure into 0, so its callers cannot tell it from an all-zero address.
    EXPECT_EQ(ResolveHostName("nosuchhostxyz", out), -1);
    EXPECT_STREQ(out, "nosuchhostxyz");
    EXPECT_EQ(ParseDottedAddress("nosuchhostxyz"), 0u);
}

}  // namespace

namespace {

// The settings recorder of the hand runs (tools/cfg_sim) behind the
// client: what a page sets is what the next reading gives.
class CfgRecorderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(recorder.Start());
        BeginSession(recorder.Port());
    }
    void TearDown() override
    {
        recorder.Stop();
        g_CfgDeviceKind = 0;
        g_CfgErrorPending = false;
    }
    // One exchange; the reply's status, or -1 when none came.
    int Exchange(tagCfgRequest& req, tagCfgReply& reply)
    {
        CCfgNetCtrl ctrl;
        const bool ok = ctrl.ReqMsg(&req, &reply);
        // Refusals are expected results here, so the flag is cleared to keep one step's error out
        // of the next exchange.
        g_CfgErrorPending = false;
        // A refusal makes ReqMsg return false, but the reply then carries a code, so its status is
        // returned. Only a failure with the code still 0 gives -1.
        return ok || reply.code ? reply.status : -1;
    }

    // The test library makes a new fixture object for each test, so each one talks to a recorder
    // of its own.
    CCfgRecorder recorder{kPassword};
};

TEST_F(CfgRecorderTest, WhatIsSetIsReadBack)
{
    std::unique_ptr<tagCfgRequest> set = NewRequest(REQ_SET_DISK_MODE, 34);
    set->parm.bytes[0] = 0;
    set->parm.bytes[1] = 7;
    ReplyPtr reply = NewReply();
    ASSERT_EQ(Exchange(*set, *reply), 0);
    std::unique_ptr<tagCfgRequest> get = NewRequest(REQ_GET_DISK_MODE, 32);
    ASSERT_EQ(Exchange(*get, *reply), 0);
    EXPECT_EQ(reply->parm.bytes[0], 0);
    EXPECT_EQ(reply->parm.bytes[1], 7);

    // The language: only the chosen index changes, the names stay.
    set = NewRequest(REQ_SET_LANGUAGE, 36);
    // The request carries just the index, four bytes after the header, so the names read below
    // come from the recorder.
    set->parm.word = 2;
    ASSERT_EQ(Exchange(*set, *reply), 0);
    get = NewRequest(REQ_GET_LANGUAGE, 32);
    ASSERT_EQ(Exchange(*get, *reply), 0);
    EXPECT_EQ(reply->parm.language.language, 2u);
    ASSERT_EQ(reply->parm.language.count, 4);
    EXPECT_STREQ(reply->parm.language.names[1], "Deutsch");
}

TEST_F(CfgRecorderTest, ACamerasSettingChangesThatCameraOnly)
{
    std::unique_ptr<tagCfgRequest> set = NewRequest(REQ_SET_CAMERA, 32 + 43);
    set->parm.camera.index = 2;
    set->parm.camera.camera.flags = 0x8000;
    std::strcpy(set->parm.camera.camera.title, "Loading bay");
    ReplyPtr reply = NewReply();
    ASSERT_EQ(Exchange(*set, *reply), 0);
    // All cameras are read, because a recorder that ignored the index and changed each of them
    // would pass a check of camera 2 alone. The others must still have their starting flags,
    // 0xC000.
    for (int camera = 0; camera < CCfgRecorder::kCameras; ++camera) {
        std::unique_ptr<tagCfgRequest> get = NewRequest(REQ_GET_CAMERA, 33);
        get->parm.byte = static_cast<uint8_t>(camera);
        ASSERT_EQ(Exchange(*get, *reply), 0);
        if (camera == 2) {
            EXPECT_STREQ(reply->parm.camera.title, "Loading bay");
            EXPECT_EQ(reply->parm.camera.flags, 0x8000);
        } else {
            EXPECT_STRNE(reply->parm.camera.title, "Loading bay") << camera;
            EXPECT_EQ(reply->parm.camera.flags, 0xC000) << camera;
        }
    }
}

TEST_F(CfgRecorderTest, GenericSettingsAreHeldPerChannel)
{
    // The first byte is the channel, 1, and the 16 after it are what a reading of that channel
    // must return. With the three numbers in front the body has 6 + 17 = 23 bytes.
    const uint8_t write[17] = {1, 0x30, 0x00, 0, 9, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3};
    std::unique_ptr<tagCfgRequest> set = NewRequest(REQ_GENERIC, 32 + 6 + sizeof(write));
    set->parm.generic = {4, 6, sizeof(write), write};
    ReplyPtr reply = NewReply();
    ASSERT_EQ(Exchange(*set, *reply), 0);
    for (uint8_t channel : {uint8_t(0), uint8_t(1)}) {
        std::unique_ptr<tagCfgRequest> get = NewRequest(REQ_GENERIC, 32 + 7);
        get->parm.generic = {4, 5, 1, &channel};
        ASSERT_EQ(Exchange(*get, *reply), 0);
        ASSERT_EQ(reply->parm.generic.length, 16) << int(channel);
        // Copied out first, because FreeCfgReply releases the buffer that body points to.
        const std::vector<uint8_t> body(reply->parm.generic.body, reply->parm.generic.body + 16);
        FreeCfgReply(*reply);
        if (channel == 1)
            EXPECT_EQ(body, std::vector<uint8_t>(write + 1, write + 17));
        else
            EXPECT_EQ(body[3], 5) << "channel 0 keeps its gain";
    }
}

TEST_F(CfgRecorderTest, ANewAdministratorPasswordIsTheAccountsFromThen)
{
    std::unique_ptr<tagCfgRequest> get = NewRequest(REQ_GET_USER_TABLE, 32);
    ReplyPtr reply = NewReply();
    ASSERT_EQ(Exchange(*get, *reply), 0);
    // Starting from the table just read sends the other fields back as they were, so only the one
    // replaced below changes.
    tagUserTableParm table = reply->parm.userTable;
    char field[16] = "9876";
    // Works on all 16 bytes, which the initialiser has filled up with zeros. The result may
    // contain zero bytes anywhere, so it is copied by size and not as a string.
    ScrambleField16(field);
    std::memcpy(table.fields[1], field, sizeof(field));
    std::unique_ptr<tagCfgRequest> set = NewRequest(REQ_SET_USER_TABLE, 32 + sizeof(table));
    set->parm.userTable = table;
    ASSERT_EQ(Exchange(*set, *reply), 0);

    // NewRequest takes the session's password at each call, so this request still carries the old
    // one and is refused, and the one after the assignment is accepted.
    EXPECT_EQ(Exchange(*NewRequest(REQ_GET_BEEPER, 32), *reply), ERR_PASSWORD);
    g_SessionPassword = "9876";
    EXPECT_EQ(Exchange(*NewRequest(REQ_GET_BEEPER, 32), *reply), 0);
    EXPECT_EQ(reply->parm.word, 1u);
}

TEST_F(CfgRecorderTest, TheClockKeepsRunningAndAZoneChangeKeepsIt)
{
    ReplyPtr reply = NewReply();
    ASSERT_EQ(Exchange(*NewRequest(REQ_GET_TIME_ZONE, 32), *reply), 0);
    const uint32_t now = static_cast<uint32_t>(time(nullptr));
    // Both times are unsigned, so the smaller is taken from the larger; the other way round, a
    // difference of -1 would wrap to a huge number. Two seconds allow for the clock moving on
    // during the exchange.
    EXPECT_LE(reply->parm.timeZone.time > now ? reply->parm.timeZone.time - now : now - reply->parm.timeZone.time, 2u);
    EXPECT_EQ(reply->parm.timeZone.index, 26u);

    std::unique_ptr<tagCfgRequest> set = NewRequest(REQ_SET_TIME_ZONE, 48);
    // The offset of -18000 seconds travels as an unsigned word and is turned back into a signed
    // number for the check below.
    set->parm.timeZone = {0, 12, static_cast<uint32_t>(-5 * 3600), 1, 0};
    ASSERT_EQ(Exchange(*set, *reply), 0);
    ASSERT_EQ(Exchange(*NewRequest(REQ_GET_TIME_ZONE, 32), *reply), 0);
    EXPECT_EQ(reply->parm.timeZone.index, 12u);
    EXPECT_EQ(static_cast<int32_t>(reply->parm.timeZone.offset), -5 * 3600);
    EXPECT_GE(reply->parm.timeZone.time, now) << "time 0 leaves the clock alone";
}

}  // namespace
