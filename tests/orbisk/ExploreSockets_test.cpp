/*
 * Runs the recorder-finding sockets against scripted peers on the loopback address. Discovery
 * answers and registration nodes reach a hidden window as messages, so those tests pump messages
 * until the copies kept by that window satisfy a condition. The port query blocks until it has a
 * result, so its tests look at the reply buffer, the item's ports and two report counters instead.
 * A peer has to be started before the code under test can be given its port, and the sockets held
 * by the fixtures are closed before their peer stops and the window is destroyed.
 */
#include "framework/Framework.h"

#include "orbisk/ItemInfo.h"
#include "orbisk/MsgSocket.h"
#include "orbisk/NLXUdpSocket.h"
#include "orbisk/PortQuerySocket.h"
#include "orbisk/ThreadNLX.h"
#include "support/Gtest.h"
#include "support/WindowCapture.h"
#include "protocol/DeviceUtil.h"
#include "protocol/Md4.h"
#include "tests/peers/CfgPeer.h"
#include "tests/peers/DiscoveryAnswer.h"
#include "tests/peers/DiscoveryResponder.h"
#include "tests/peers/NlxUdpServer.h"

#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

typedef std::vector<uint8_t> Bytes;

// The site-explorer dialog's part: copies discovery answers, takes nodes.
class CDialogDouble : public CWnd {
public:
    // Kept in order of arrival; the tests index them by the order in which the peer sent them.
    std::vector<RES_DISCOVER_IVREL> answers;
    std::vector<NLX_NODE> nodes;

protected:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        if (msg == WM_RES_DISCOVER) {
            // The structure is copied while the message is being handled and is not freed here,
            // unlike the node below.
            answers.push_back(*reinterpret_cast<const RES_DISCOVER_IVREL*>(wParam));
            return 0;
        }
        if (msg == WM_RET_NLX_MSG) {
            NLX_NODE* node = reinterpret_cast<NLX_NODE*>(wParam);
            nodes.push_back(*node);
            // The node comes as a malloc block that the receiver owns, so it is copied first and
            // then released; without this each listed recorder would leak one block.
            std::free(node);
            return 0;
        }
        return CWnd::WindowProc(msg, wParam, lParam);
    }
};

class SocketTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // MFC sockets need this before the first Create, so it comes ahead of what the derived
        // fixtures set up.
        ASSERT_TRUE(AfxSocketInit());
        // A popup of no size and without WS_VISIBLE stays off the screen; it exists to give the
        // sockets a window handle to notify.
        ASSERT_TRUE(dialog.CreateEx(0, AfxRegisterWndClass(0), "explore", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr));
    }
    void TearDown() override
    {
        // A test may have destroyed the window itself, as the one about an answer without a window
        // does.
        if (dialog.GetSafeHwnd())
            dialog.DestroyWindow();
    }
    CDialogDouble dialog;
};

// ---------------------------------------------------------------------------
// Discovery

Bytes Answer(uint16_t code, const char* serial)
{
    // Just the code and the serial vary between tests. The settings port 9000 expected from the
    // 0x1111 form is not set here, so it comes from the spec or its builder.
    tagDiscoveryAnswerSpec s;
    s.code = code;
    s.serial = serial;
    return BuildDiscoveryAnswer(s);
}

class ExploreMsgSocketTest : public SocketTest {
protected:
    void SetUp() override
    {
        SocketTest::SetUp();
        ASSERT_TRUE(responder.Start());
        // Port 0 lets the system pick a free port, so test runs do not collide; a test that needs
        // the number asks GetSockName.
        ASSERT_TRUE(socket.Create(0, SOCK_DGRAM));
        socket.Init(&dialog);
        socket.SetDestination("127.0.0.1");
        socket.SetDiscoveryPort(responder.Port());
    }
    void TearDown() override
    {
        // Closed first, so no late answer is taken in while the responder and then the window go
        // away.
        socket.Close();
        responder.Stop();
        SocketTest::TearDown();
    }
    CDiscoveryResponder responder;
    CMsgSocket socket;
};

TEST_F(ExploreMsgSocketTest, AnswersReachTheDialogAndTheRequestKeepsFlagsZero)
{
    // One request gets two answers: the 0x1101 form must leave settingsPort at 0, the 0x1111 form
    // carries one.
    responder.Script(REQ_DISCOVERY, {Answer(0x1101, "SHORT"), Answer(0x1111, "LONG")});
    const uint32_t savedKind = g_CfgDeviceKind;
    g_CfgDeviceKind = kRecorderDeviceKind;  // the configuration program's rule does not apply here
    EXPECT_EQ(1, socket.ReqDiscoveryMsg());
    // Put back before the first ASSERT, which would leave the function and let the changed global
    // reach later tests.
    g_CfgDeviceKind = savedKind;
    ASSERT_TRUE(PumpUntil([&] { return dialog.answers.size() >= 2; }));
    // The sender's address is held as a number with the first octet on top: 127 is 0x7F and the
    // final 1 is the lowest byte.
    EXPECT_EQ(0x7F000001u, dialog.answers[0].address);
    EXPECT_EQ(0u, dialog.answers[0].settingsPort);
    EXPECT_STREQ("LONG", dialog.answers[1].serial);
    EXPECT_EQ(9000u, dialog.answers[1].settingsPort);
    // Twelve bytes: a two-byte code, two bytes of flags that must be zero, a four-byte length of 4
    // with its most significant byte first, and the four body bytes which that length counts.
    const Bytes request = {0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x58, 0x52, 0x4F, 0x47};
    ASSERT_EQ(1u, responder.Requests().size());
    EXPECT_EQ(request, responder.Requests()[0]);
}

TEST_F(ExploreMsgSocketTest, IgnoresAddressChangeRepliesAndCutAnswers)
{
    UINT port = 0;
    CString local;
    // The socket was bound to port 0 and sends nothing in this test, so its real port has to be
    // read back before the responder can address it.
    ASSERT_TRUE(socket.GetSockName(local, port));
    Bytes cut = Answer(0x1101, "CUT");
    // Cuts the answer to 100 bytes, so its code is a right one but its layout is incomplete.
    cut.resize(100);
    ASSERT_TRUE(responder.SendTo(CWireBuilder::Message(0x1102, ERR_PASSWORD, {}), static_cast<uint16_t>(port)));
    ASSERT_TRUE(responder.SendTo(cut, static_cast<uint16_t>(port)));
    ASSERT_TRUE(responder.SendTo(CWireBuilder::Message(0x1A01, 0, CWireBuilder().U32(1).U32(2).bytes()),
                                 static_cast<uint16_t>(port)));
    // The good answer goes last as a marker: once it has reached the dialog, the three datagrams
    // sent before it have had their turn, and a count of one shows that they were dropped.
    ASSERT_TRUE(responder.SendTo(Answer(0x1101, "LAST"), static_cast<uint16_t>(port)));
    ASSERT_TRUE(PumpUntil([&] { return !dialog.answers.empty(); }));
    ASSERT_EQ(1u, dialog.answers.size());
    EXPECT_STREQ("LAST", dialog.answers[0].serial);
}

TEST_F(ExploreMsgSocketTest, AddressChangeGoesOutWithDigestsAddressAndMac)
{
    char password[16] = {'1', '2', '3', '4'};
    char mac[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
    EXPECT_EQ(1, socket.ReqChngIPAddrMsg(password, mac, 0xC0A8010A));
    ASSERT_TRUE(responder.WaitForRequests(1));
    uint8_t userDigest[16], passwordDigest[16];
    DigestField(CFG_FIXED_USER, userDigest);
    DigestField("1234", passwordDigest);
    CWireBuilder expected;
    // The length 42 is the sum of what follows: two digests of 16 bytes, an address of 4 and a MAC
    // of 6. A change to one of these fields must change the length too.
    expected.U16(0x0102).U16(0).U32(42).Bytes(userDigest, 16).Bytes(passwordDigest, 16).U32(0xC0A8010A).Bytes(mac, 6);
    EXPECT_EQ(expected.bytes(), responder.Requests()[0]);
}

TEST_F(ExploreMsgSocketTest, AnswerWithoutTheDialogsWindowGoesNowhere)
{
    responder.Script(REQ_DISCOVERY, {Answer(0x1101, "GONE")});
    // The socket still holds the dialog pointer from Init, but the window behind it is gone before
    // the request goes out.
    dialog.DestroyWindow();
    CString address("127.0.0.1");
    EXPECT_TRUE(socket.ReqUniQuestMsg(address));
    // Shows that the request did reach the responder, so the empty list below is not simply the
    // result of nothing having been asked.
    ASSERT_TRUE(responder.WaitForRequests(1));
    // The answer's notice is handled (or the wait ends) without a window.
    PumpUntil([] { return false; }, 300);
    EXPECT_TRUE(dialog.answers.empty());
}

// ---------------------------------------------------------------------------
// Port query

const char kUser[16] = "admin";
// The same pair that the peer of PortQueryTest is built with, which is what lets digestsMatch come
// out true.
const char kPassword[16] = "1234";

// Replaces both report hooks with counters and does not call the base class, so a test can tell
// which kind of failure was reported and how often.
class CTestPortQuerySocket : public CPortQuerySocket {
public:
    int closedReports = 0;
    int errorReports = 0;

protected:
    void ReportClosed() override { ++closedReports; }
    void ReportSocketError() override { ++errorReports; }
};

// A length other than -1 lets the reply announce a size its body does not have, as in the case
// that claims 2000 over a body of 8 bytes.
tagCfgPeerReply Reply(const Bytes& body, int64_t length = -1)
{
    tagCfgPeerReply r;
    r.body = body;
    r.length = length;
    return r;
}

// Both queries are answered with two 32-bit words. For the firewall query they are the single-port
// switch and the port, for the service-port query the live and the playback port.
tagCfgPeerReply Words(uint32_t first, uint32_t second)
{
    tagCfgPeerReply r;
    r.body = CWireBuilder().U32(first).U32(second).bytes();
    return r;
}

class PortQueryTest : public SocketTest {
protected:
    void SetUp() override
    {
        SocketTest::SetUp();
        ASSERT_TRUE(peer.Start());
        item.reset(new CItemInfo());
        std::strncpy(item->address, "127.0.0.1", sizeof(item->address));
        // 1 and 2 are marks, unlike any port in the replies, so a port that was not overwritten
        // shows up.
        item->port1 = 1;
        item->port2 = 2;
        // The queries connect to port3, so this one must be the peer's real port.
        item->port3 = peer.Port();
    }
    void TearDown() override
    {
        peer.Stop();
        SocketTest::TearDown();
    }
    CCfgPeer peer{"admin", "1234"};
    std::unique_ptr<CItemInfo> item;
};

TEST_F(PortQueryTest, SinglePortModeGivesEveryPortTheOne)
{
    // The first word 1 switches single-port mode on, so 9000 goes to all three ports, port3
    // included, and no second query follows: the peer must have seen one request.
    peer.Script(REQ_GET_FIREWALL, Words(1, 9000));
    ASSERT_TRUE(QueryItemPorts(*item, kUser, kPassword));
    EXPECT_EQ(9000u, item->port1);
    EXPECT_EQ(9000u, item->port2);
    EXPECT_EQ(9000u, item->port3);
    const auto requests = peer.Requests();
    ASSERT_EQ(1u, requests.size());
    EXPECT_EQ(REQ_GET_FIREWALL, requests[0].code);
    EXPECT_TRUE(requests[0].digestsMatch);
    // Two digests of 16 bytes, for user and password, and nothing else.
    EXPECT_EQ(32u, requests[0].length);
}

TEST_F(PortQueryTest, OtherwiseTheServicePortsSetLiveAndPlayback)
{
    // With a first word of 0 the 9000 must be ignored and the service ports asked for: 7000
    // becomes port1, 7001 becomes port2, and port3 stays as it was.
    peer.Script(REQ_GET_FIREWALL, Words(0, 9000));
    tagCfgPeerReply ports = Words(7000, 7001);
    // TCP keeps no message borders, so the reader has to join the parts rather than count on one
    // receive per reply.
    ports.chunks = {3, 7, 2};  // the reply comes in pieces
    peer.Script(REQ_GET_SERVICE_PORTS, ports);
    const uint16_t settingsPort = peer.Port();
    ASSERT_TRUE(QueryItemPorts(*item, kUser, kPassword));
    EXPECT_EQ(7000u, item->port1);
    EXPECT_EQ(7001u, item->port2);
    EXPECT_EQ(settingsPort, item->port3);
    const auto requests = peer.Requests();
    ASSERT_EQ(2u, requests.size());
    EXPECT_EQ(REQ_GET_FIREWALL, requests[0].code);
    EXPECT_EQ(REQ_GET_SERVICE_PORTS, requests[1].code);
}

TEST_F(PortQueryTest, RefusedPasswordAndCutOrOversizedRepliesFail)
{
    // Each row must fail, but just the refused password sets a status. The short body sends 4 of
    // the 8 bytes, and the last row announces 2000 bytes.
    struct {
        const char* name;
        tagCfgPeerReply reply;
        const char* password;
        uint16_t status;
    } cases[] = {
        {"password refused", Words(7000, 7001), "wrong", ERR_PASSWORD},
        {"body shorter than the layout", Reply(CWireBuilder().U32(7000).bytes()), "1234", 0},
        {"length beyond the buffer", Reply(Bytes(8, 0), 2000), "1234", 0},
    };
    for (auto& c : cases) {
        peer.Script(REQ_GET_SERVICE_PORTS, c.reply);
        char password[16] = {};
        std::strncpy(password, c.password, sizeof(password));
        // The parentheses matter: they start the reply at zero, which the checks below rely on.
        std::unique_ptr<tagCfgReply> reply(new tagCfgReply());
        CTestPortQuerySocket query;
        EXPECT_FALSE(query.QueryServicePorts(reply.get(), peer.Port(), "127.0.0.1", kUser, password)) << c.name;
        EXPECT_EQ(c.status, reply->status) << c.name;
        // A failed query hands on nothing, not even the 7000 that the short body did contain.
        EXPECT_EQ(0u, reply->parm.words.first) << c.name;
    }
}

TEST_F(PortQueryTest, SilentRecorderEndsTheQueryWithAnError)
{
    tagCfgPeerReply silent;
    silent.silent = true;
    peer.Script(REQ_GET_SERVICE_PORTS, silent);
    std::unique_ptr<tagCfgReply> reply(new tagCfgReply());
    CTestPortQuerySocket query;
    // Ends by the pumped-message limits; without them this would wait for good.
    EXPECT_FALSE(query.QueryServicePorts(reply.get(), peer.Port(), "127.0.0.1", kUser, kPassword));
    // Running out of time counts as a socket error and not as a connection closed by the peer.
    EXPECT_EQ(1, query.errorReports);
    EXPECT_EQ(0, query.closedReports);
}

// The blocking call is cut 3 s after the first message it pumped: a timer
// on the dialog gives it messages to pump while the recorder stays silent.
TEST_F(PortQueryTest, QueryToASilentRecorderEndsAfterAboutThreeSeconds)
{
    tagCfgPeerReply silent;
    silent.silent = true;
    peer.Script(REQ_GET_SERVICE_PORTS, silent);
    std::unique_ptr<tagCfgReply> reply(new tagCfgReply());
    CTestPortQuerySocket query;
    // A message every 100 ms. The time limit counts from the first pumped message, so without the
    // timer a quiet queue would make the measured time mean nothing.
    const UINT_PTR timer = ::SetTimer(dialog.GetSafeHwnd(), 77, 100, nullptr);
    ASSERT_NE(timer, 0u);
    const DWORD start = GetTickCount();
    EXPECT_FALSE(query.QueryServicePorts(reply.get(), peer.Port(), "127.0.0.1", kUser, kPassword));
    // Unsigned subtraction gives the right span even if the tick counter wraps to zero during the
    // query.
    const DWORD took = GetTickCount() - start;
    ::KillTimer(dialog.GetSafeHwnd(), timer);
    std::printf("the silent port query ended after %lu ms\n", static_cast<unsigned long>(took));
    // A little under 3000, because GetTickCount moves in steps of several milliseconds and can
    // make the span look shorter.
    EXPECT_GE(took, 2900u);
    EXPECT_LT(took, 10000u);  // about 3 s, and room for a loaded machine
    EXPECT_EQ(1, query.errorReports);
}

// A firewall query answered with the service-port reply {1, 9000} must
// not put a recorder into single-port mode, nor the other way round.
TEST_F(PortQueryTest, ReplyToTheOtherQueryIsReportedAsAClosedConnection)
{
    // Read as a firewall reply, these words would mean single-port mode on port 9000, so the code
    // in the reply is all that tells the two apart.
    tagCfgPeerReply servicePorts = Words(1, 9000);
    // A reply carries the request's code plus a fixed offset; here it is the offset code of the
    // other query.
    servicePorts.code = REQ_GET_SERVICE_PORTS + kCfgReplyOffset;
    peer.Script(REQ_GET_FIREWALL, servicePorts);
    tagCfgPeerReply firewall = Words(7000, 7001);
    firewall.code = REQ_GET_FIREWALL + kCfgReplyOffset;
    peer.Script(REQ_GET_SERVICE_PORTS, firewall);
    for (bool askFirewall : {true, false}) {
        std::unique_ptr<tagCfgReply> reply(new tagCfgReply());
        CTestPortQuerySocket query;
        const bool ok = askFirewall
                            ? query.QueryFirewall(reply.get(), peer.Port(), "127.0.0.1", kUser, kPassword)
                            : query.QueryServicePorts(reply.get(), peer.Port(), "127.0.0.1", kUser, kPassword);
        EXPECT_FALSE(ok) << askFirewall;
        // The wrong code is reported through the closed-connection hook, once, and both words stay
        // zero.
        EXPECT_EQ(1, query.closedReports) << askFirewall;
        EXPECT_EQ(0u, reply->parm.words.first) << askFirewall;
        EXPECT_EQ(0u, reply->parm.words.second) << askFirewall;
    }
}

TEST_F(PortQueryTest, ClosedConnectionIsReported)
{
    tagCfgPeerReply close;
    close.close = true;
    peer.Script(REQ_GET_FIREWALL, close);
    std::unique_ptr<tagCfgReply> reply(new tagCfgReply());
    CTestPortQuerySocket query;
    EXPECT_FALSE(query.QueryFirewall(reply.get(), peer.Port(), "127.0.0.1", kUser, kPassword));
    // The close may be noticed in either way, so the sum is checked: one report, not none and not
    // two.
    EXPECT_EQ(1, query.closedReports + query.errorReports);
}

TEST(FormatDottedAddressTest, MostSignificantOctetFirst)
{
    // 0x0A is the top byte and gives the leading 10; 0x03 is the lowest and gives the last 3.
    EXPECT_STREQ("10.1.2.3", FormatDottedAddress(0x0A010203));
    EXPECT_STREQ("0.0.0.0", FormatDottedAddress(0));
}

// ---------------------------------------------------------------------------
// Registration server over UDP

class NLXUdpSocketTest : public SocketTest {
protected:
    // Not part of SetUp because the server needs the test's own options. It may run again within
    // one test once the socket is closed and the server stopped.
    void Begin(const tagNlxUdpOptions& options)
    {
        ASSERT_TRUE(server.Start(options));
        ASSERT_TRUE(socket.Create(0, SOCK_DGRAM));
        socket.Init(&dialog);
        socket.SetServerPort(server.Port());
    }
    void TearDown() override
    {
        // After the table test both have already been closed and stopped, so these calls have to
        // stand being repeated.
        socket.Close();
        server.Stop();
        SocketTest::TearDown();
    }
    bool WaitForNodes(size_t n)
    {
        // Returns as soon as n nodes are there, so it does not notice extra ones; the tests
        // compare the exact count afterwards.
        return PumpUntil([&] { return dialog.nodes.size() >= n; });
    }
    CNlxUdpServer server;
    CNLXUdpSocket socket;
};

TEST_F(NLXUdpSocketTest, FetchesTheTotalInBatchesOfAHundred)
{
    tagNlxUdpOptions options;
    // 250 records need three requests, starting at 0, 100 and 200.
    options.total = 250;
    Begin(options);
    ASSERT_TRUE(socket.ReqListMsg("127.0.0.1", "GRP-9"));
    ASSERT_TRUE(WaitForNodes(250));
    EXPECT_EQ(250u, dialog.nodes.size());
    for (size_t i = 0; i < dialog.nodes.size(); ++i) {
        char name[32];
        std::snprintf(name, sizeof(name), "DVR-%03zu", i);
        ASSERT_STREQ(name, dialog.nodes[i].name);
    }
    // Index 249 is 0xF9, which is why f9 ends the MAC and the address, and why word1 is 1249.
    const NLX_NODE& last = dialog.nodes[249];
    EXPECT_STREQ("127.0.0.1", last.serverAddress) << "the datagram's sender";
    EXPECT_STREQ("GRP-9", last.identifier);
    EXPECT_STREQ("MORRIX", last.model);
    EXPECT_STREQ("00:1a:2b:00:00:f9", last.macText) << "small letters in the UDP form";
    const uint8_t mac[6] = {0x00, 0x1A, 0x2B, 0x00, 0x00, 0xF9};
    EXPECT_EQ(0, std::memcmp(mac, last.mac, 6));
    EXPECT_STREQ("10.2.0.249", last.addressText);
    EXPECT_EQ(0x0A0200F9u, last.address);
    EXPECT_EQ(1249u, last.word1);

    const std::vector<tagNlxUdpRequest> requests = server.Requests();
    ASSERT_EQ(3u, requests.size());
    const uint32_t starts[] = {0, 100, 200};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(starts[i], requests[i].start);
        // The count stays at 100 even for the last batch, where 50 records are left.
        EXPECT_EQ(100u, requests[i].count);
        EXPECT_EQ(0x05010000u, requests[i].modelWord);
        EXPECT_EQ(32, requests[i].kind);
        EXPECT_EQ(1u, requests[i].fieldBits);
        EXPECT_EQ(592u, requests[i].bodyLength);
        // 40 bytes more than the body length, which leaves out what precedes the body: 592 + 40 =
        // 632.
        EXPECT_EQ(632u, requests[i].size);
        EXPECT_EQ("GRP-9", requests[i].identifier);
    }
    EXPECT_EQ(0u, socket.ListStartIndex()) << "a finished list starts over";
}

TEST_F(NLXUdpSocketTest, ListsAssembleRecordsAndEndAsAnnounced)
{
    // The last row announces 150 records but gets an empty answer to its second request, so the
    // list must end at 100 nodes instead of asking on. Exactly 100 records need no second request.
    struct {
        const char* name;
        tagNlxUdpOptions options;
        size_t nodes;
        size_t requests;
    } cases[] = {
        {"exactly one batch", {100, -1, 0, false}, 100, 1},
        {"records split over datagrams", {7, -1, 250, false}, 7, 1},
        {"heads of another list dropped", {5, -1, 0, true}, 5, 1},
        {"total 0", {0, -1, 0, false}, 0, 1},
        {"empty answer before the total", {150, 100, 0, false}, 100, 2},
    };
    for (auto& c : cases) {
        // The dialog outlives the rows, so the nodes of the previous list have to go first.
        dialog.nodes.clear();
        Begin(c.options);
        ASSERT_TRUE(socket.ReqListMsg("127.0.0.1", "G")) << c.name;
        // Waited for first, because the start index is also 0 before a list has moved on and the
        // check below could pass too early. With total 0 the wait for nodes is met at once as
        // well.
        ASSERT_TRUE(PumpUntil([&] { return server.Requests().size() >= c.requests; })) << c.name;
        ASSERT_TRUE(PumpUntil([&] { return dialog.nodes.size() >= c.nodes; })) << c.name;
        EXPECT_TRUE(PumpUntil([&] { return socket.ListStartIndex() == 0; }))
            << c.name << ": the list is over, no further batch is due";
        EXPECT_EQ(c.nodes, dialog.nodes.size()) << c.name;
        for (size_t i = 0; i < dialog.nodes.size(); ++i) {
            char name[32];
            std::snprintf(name, sizeof(name), "DVR-%03zu", i);
            EXPECT_STREQ(name, dialog.nodes[i].name) << c.name;
        }
        EXPECT_EQ(c.requests, server.Requests().size()) << c.name;
        socket.Close();
        server.Stop();
    }
}

// A record lost on the way leaves the list waiting; asking again starts a
// list of its own, from the first record, and reads the head as a head.
TEST_F(NLXUdpSocketTest, ALostDatagramDoesNotSpoilTheNextRequest)
{
    tagNlxUdpOptions options;
    options.total = 150;
    // Record 42 is left out of the first list, so 99 of its 100 records arrive. The second list is
    // expected in full.
    options.dropRecord = 42;
    Begin(options);
    ASSERT_TRUE(socket.ReqListMsg("127.0.0.1", "GRP-4"));
    ASSERT_TRUE(WaitForNodes(99));
    ASSERT_EQ(1u, server.Requests().size()) << "the batch is not complete: no next request";
    // Asked while the first list is still waiting for its missing record; what was counted for
    // that list must not carry over.
    ASSERT_TRUE(socket.ReqListMsg("127.0.0.1", "GRP-4"));
    ASSERT_TRUE(WaitForNodes(99 + 150));
    ASSERT_TRUE(PumpUntil([&] { return server.Requests().size() >= 3 && socket.ListStartIndex() == 0; }));
    EXPECT_EQ(99u + 150u, dialog.nodes.size());
    for (size_t i = 0; i < 150; ++i) {
        char name[32];
        std::snprintf(name, sizeof(name), "DVR-%03zu", i);
        // The first 99 entries belong to the abandoned list, so the second one begins at index 99.
        ASSERT_STREQ(name, dialog.nodes[99 + i].name) << "node " << i << " of the second list";
        ASSERT_STREQ("GRP-4", dialog.nodes[99 + i].identifier);
    }
    const std::vector<tagNlxUdpRequest> requests = server.Requests();
    ASSERT_EQ(3u, requests.size());
    EXPECT_EQ(0u, requests[0].start);
    EXPECT_EQ(0u, requests[1].start) << "a new request starts at the first record";
    EXPECT_EQ(100u, requests[2].start);
}

// Only the server asked answers: datagrams from another sender, even a
// well-formed head and records, are dropped. (Wine sends the stranger's
// datagrams from 127.0.0.1 whatever address it binds, so here they differ
// from the server's by their port.)
TEST_F(NLXUdpSocketTest, DatagramsFromAnotherSenderAreIgnored)
{
    tagNlxUdpOptions options;
    options.total = 5;
    // The stranger's datagrams come before the server's, when taking a wrong head would do the
    // most harm to the list.
    options.strangerFirst = true;
    Begin(options);
    ASSERT_TRUE(socket.ReqListMsg("127.0.0.1", "GRP-5"));
    ASSERT_TRUE(WaitForNodes(5));
    ASSERT_TRUE(PumpUntil([&] { return socket.ListStartIndex() == 0; }));
    // Compared exactly, since the wait above would also be content with nodes from the stranger.
    ASSERT_EQ(5u, dialog.nodes.size());
    for (size_t i = 0; i < dialog.nodes.size(); ++i) {
        char name[32];
        std::snprintf(name, sizeof(name), "DVR-%03zu", i);
        EXPECT_STREQ(name, dialog.nodes[i].name);
        EXPECT_STREQ("127.0.0.1", dialog.nodes[i].serverAddress);
    }
}

}  // namespace
