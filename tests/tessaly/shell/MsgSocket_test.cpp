/*
 * Exercises CMsgSocket over real UDP on the loopback interface, against a scripted responder that
 * plays the recorder. A test scripts the datagrams that answer a request code, sends the request
 * through the socket, and pumps until the pane double has collected the discovery answers. What
 * the socket sent is read back from the responder byte for byte, and what it accepted shows in the
 * pane and in the counter of refused passwords. Replies that leave no trace are proved dropped by
 * a discovery answer sent after them.
 */
#include "framework/Framework.h"

#include "support/Gtest.h"
#include "support/WindowCapture.h"
#include "tessaly/shell/MsgSocket.h"
#include "protocol/DeviceUtil.h"
#include "protocol/Md4.h"
#include "tests/peers/DiscoveryAnswer.h"
#include "tests/peers/DiscoveryResponder.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

const char kRecorder[] = "127.0.0.1";
// kRecorder as the number the pane receives, first octet in the top byte: 127 becomes 0x7F.
constexpr uint32_t kRecorderValue = 0x7F000001;

typedef std::vector<uint8_t> Bytes;

class CPaneDouble : public CDiscoveryListener {
public:
    void ResDiscoverProc(const RES_DISCOVER_IVREL* answer) override { answers.push_back(*answer); }
    void StoreChangedAddress(const uint8_t mac[6], uint32_t newAddress, uint32_t sender) override
    {
        ++changed;
        std::memcpy(changedMac, mac, 6);
        changedTo = newAddress;
        changedFrom = sender;
    }
    std::vector<RES_DISCOVER_IVREL> answers;
    int changed = 0;
    uint8_t changedMac[6] = {};
    uint32_t changedTo = 0;
    uint32_t changedFrom = 0;
};

class CTestMsgSocket : public CMsgSocket {
public:
    bool dialUp = false;
    int passwordIncorrect = 0;

protected:
    bool IsDialUpConnected() override { return dialUp; }
    void ReportPasswordIncorrect() override { ++passwordIncorrect; }
};

Bytes Answer(uint16_t code, const char* serial = "SN0001", uint16_t status = 0)
{
    tagDiscoveryAnswerSpec s;
    s.code = code;
    s.serial = serial;
    s.status = status;
    return BuildDiscoveryAnswer(s);
}

class MsgSocketTest : public ::testing::Test {
protected:
    // The responder has to run before its port can be handed to the socket, which itself binds to
    // port 0 so that the system picks a free one. The device kind is a global and is reset here
    // and in TearDown.
    void SetUp() override
    {
        ASSERT_TRUE(AfxSocketInit());
        ASSERT_TRUE(responder.Start());
        ASSERT_TRUE(socket.Create(0, SOCK_DGRAM));
        socket.Init(&pane);
        socket.SetDestination(kRecorder);
        socket.SetDiscoveryPort(responder.Port());
        g_CfgDeviceKind = 0;
    }
    void TearDown() override
    {
        socket.Close();
        responder.Stop();
        g_CfgDeviceKind = 0;
    }
    // Returns once n answers are there, counted over the whole test. It does not notice a surplus,
    // so tests that need an exact number check the size afterwards.
    bool WaitForAnswers(size_t n)
    {
        return PumpUntil([&] { return pane.answers.size() >= n; });
    }

    CDiscoveryResponder responder{kRecorder};
    CPaneDouble pane;
    // Declared after the pane it is given a pointer to, so it is destroyed first.
    CTestMsgSocket socket;
};

TEST_F(MsgSocketTest, BroadcastBringsBothLayoutsWithTheSendersAddress)
{
    responder.Script(REQ_DISCOVERY, {Answer(0x1101, "SHORT"), Answer(0x1111, "LONG")});
    EXPECT_EQ(1, socket.ReqDiscoveryMsg());
    ASSERT_TRUE(WaitForAnswers(2));
    ASSERT_EQ(2u, pane.answers.size());
    for (const RES_DISCOVER_IVREL& a : pane.answers) {
        EXPECT_EQ(kRecorderValue, a.address) << "the sender, not the body's 10.0.0.99";
        EXPECT_STREQ("TELVA", a.model);
        EXPECT_STREQ("Front door", a.description);
    }
    EXPECT_STREQ("SHORT", pane.answers[0].serial);
    EXPECT_EQ(0u, pane.answers[0].settingsPort);
    EXPECT_STREQ("LONG", pane.answers[1].serial);
    EXPECT_EQ(9000u, pane.answers[1].settingsPort);
}

TEST_F(MsgSocketTest, RequestCarriesTheRecorderFlagsForTheSessionKind)
{
    const struct {
        uint32_t kind;
        uint8_t flags;
    } cases[] = {{0, 0}, {kRecorderDeviceKind, 22}};
    size_t seen = 0;
    for (const auto& c : cases) {
        g_CfgDeviceKind = c.kind;
        CString address(kRecorder);
        ASSERT_TRUE(socket.ReqUniQuestMsg(address));
        // The responder keeps the requests of earlier passes, so the second pass waits for two;
        // back() is then the request just sent.
        ASSERT_TRUE(responder.WaitForRequests(++seen));
        // Code 0x0101, a 16-bit field with the flags in its low byte, a 32-bit length of 4 with
        // the highest byte first, then the four body bytes.
        const Bytes expected = {0x01, 0x01, 0x00, c.flags, 0x00, 0x00, 0x00, 0x04, 0x58, 0x52, 0x4F, 0x47};
        EXPECT_EQ(expected, responder.Requests().back());
    }
}

TEST_F(MsgSocketTest, DialUpLineKeepsTheBroadcastHomeButNotTheProbe)
{
    responder.Script(REQ_DISCOVERY, {Answer(0x1101)});
    socket.dialUp = true;
    EXPECT_EQ(0, socket.ReqDiscoveryMsg());
    CString address(kRecorder);
    EXPECT_TRUE(socket.ReqUniQuestMsg(address));
    ASSERT_TRUE(WaitForAnswers(1));
    EXPECT_EQ(1u, responder.Requests().size()) << "only the probe went out";
}

TEST_F(MsgSocketTest, DropsOtherPortsCutBodiesAndOtherCodes)
{
    UINT port = 0;
    CString local;
    ASSERT_TRUE(socket.GetSockName(local, port));
    Bytes cut = Answer(0x1111, "CUT");
    cut.resize(cut.size() - 1);
    Bytes shortLength = Answer(0x1101, "SHORT LENGTH");
    shortLength[7] = 100;  // announces less than the layout's body
    ASSERT_TRUE(responder.SendTo(Answer(0x1101, "OTHER PORT"), static_cast<uint16_t>(port), true));
    ASSERT_TRUE(responder.SendTo(cut, static_cast<uint16_t>(port)));
    ASSERT_TRUE(responder.SendTo(shortLength, static_cast<uint16_t>(port)));
    ASSERT_TRUE(responder.SendTo(CWireBuilder::Message(0x1104, 0, Bytes(152, 'x')), static_cast<uint16_t>(port)));
    ASSERT_TRUE(responder.SendTo(Bytes{0x11}, static_cast<uint16_t>(port)));
    // The one valid datagram goes last: once it has arrived, the five before it have been handled,
    // and a count of 1 shows that none of them got through.
    ASSERT_TRUE(responder.SendTo(Answer(0x1101, "LAST"), static_cast<uint16_t>(port)));
    ASSERT_TRUE(WaitForAnswers(1));
    ASSERT_EQ(1u, pane.answers.size());
    EXPECT_STREQ("LAST", pane.answers[0].serial);
    EXPECT_EQ(0, pane.changed);
}

TEST_F(MsgSocketTest, AddressChangeByMacAndItsReplies)
{
    // Status 0 reports the change, ERR_PASSWORD reports only the refusal, and ERR_INTERNAL reports
    // neither.
    const struct {
        uint16_t status;
        int changed;
        int refused;
    } cases[] = {{0, 1, 0}, {ERR_PASSWORD, 0, 1}, {ERR_INTERNAL, 0, 0}};
    const char password[16] = {'s', 'e', 'c', 'r', 'e', 't'};
    const char mac[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
    size_t seen = 0;
    for (const auto& c : cases) {
        // A new socket and pane for each pass start the counters at zero and carry no pending
        // change over from the pass before.
        CTestMsgSocket s;
        CPaneDouble p;
        ASSERT_TRUE(s.Create(0, SOCK_DGRAM));
        s.Init(&p);
        s.SetDestination(kRecorder);
        s.SetDiscoveryPort(responder.Port());
        // The reply, then a discovery answer that shows it has been handled.
        responder.Script(REQ_CHANGE_IP, {CWireBuilder::Message(0x1102, c.status, {}), Answer(0x1101)});
        EXPECT_EQ(1, s.ReqChngIPAddrMsg(password, mac, 0xC0A8010A));
        ASSERT_TRUE(PumpUntil([&] { return !p.answers.empty(); })) << std::hex << c.status;
        EXPECT_EQ(c.changed, p.changed) << std::hex << c.status;
        EXPECT_EQ(c.refused, s.passwordIncorrect) << std::hex << c.status;
        if (c.changed) {
            // The scripted reply has an empty body, so the MAC and the new address can only come
            // from what the socket kept of its request.
            EXPECT_EQ(0, std::memcmp(p.changedMac, mac, 6)) << "the recorder asked";
            EXPECT_EQ(0xC0A8010Au, p.changedTo);
            EXPECT_EQ(kRecorderValue, p.changedFrom);
        }

        ASSERT_TRUE(responder.WaitForRequests(++seen));
        uint8_t userDigest[16], passwordDigest[16];
        DigestField(CFG_FIXED_USER, userDigest);
        DigestField("secret", passwordDigest);
        CWireBuilder expected;
        // The length 42 is the body's 16 + 16 + 4 + 6 bytes: two digests, the new address and the
        // MAC.
        expected.U16(0x0102).U16(0).U32(42).Bytes(userDigest, 16).Bytes(passwordDigest, 16).U32(0xC0A8010A).Bytes(mac, 6);
        EXPECT_EQ(expected.bytes(), responder.Requests().back());
    }
}

TEST_F(MsgSocketTest, AnAddressChangeReplyNobodyAskedForChangesNothing)
{
    // An "address changed" reply with status 0, as any host on the LAN
    // can send it to the program's port: before any change was asked,
    // after the reply of one already came, and a refused one.
    const std::vector<uint8_t> done = CWireBuilder::Message(0x1102, 0, {});
    const std::vector<uint8_t> refused = CWireBuilder::Message(0x1102, ERR_PASSWORD, {});
    responder.Script(REQ_DISCOVERY, {Answer(0x1101)});
    CString bound;
    UINT localPort = 0;
    ASSERT_TRUE(socket.GetSockName(bound, localPort));
    ASSERT_TRUE(responder.SendTo(done, uint16_t(localPort)));
    ASSERT_TRUE(responder.SendTo(refused, uint16_t(localPort)));
    EXPECT_EQ(1, socket.ReqDiscoveryMsg());
    ASSERT_TRUE(WaitForAnswers(1));  // the discovery answer comes after both
    EXPECT_EQ(0, pane.changed);
    EXPECT_EQ(0, socket.passwordIncorrect);

    const char password[16] = {'s'};
    const char mac[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
    // The first reply uses up the pending change, so the second finds none and is dropped like
    // those above.
    responder.Script(REQ_CHANGE_IP, {done, done, Answer(0x1101)});
    EXPECT_EQ(1, socket.ReqChngIPAddrMsg(password, mac, 0xC0A8010A));
    // One answer is left from the first half, so the second one marks the end of this exchange.
    ASSERT_TRUE(WaitForAnswers(2));
    EXPECT_EQ(1, pane.changed) << "one change asked, one reply taken";
}

TEST_F(MsgSocketTest, ClosedSocketIsMadeAgainForTheNextPass)
{
    responder.Script(REQ_DISCOVERY, {Answer(0x1111)});
    socket.Close();  // as a failed send leaves it
    // Sending has to open a new socket first, while the listener, destination and port set in
    // SetUp still apply.
    EXPECT_EQ(1, socket.ReqDiscoveryMsg());
    ASSERT_TRUE(WaitForAnswers(1));
    EXPECT_EQ(9000u, pane.answers[0].settingsPort);
}

}  // namespace
