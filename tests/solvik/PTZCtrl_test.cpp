/*
 * Runs the PTZ client against a simulated recorder on the loopback address and checks both sides:
 * the requests the simulator received and the messages the client posted to the probe's window.
 * The fixture starts the simulator and sets that window before a test opens a connection. Replies
 * arrive asynchronously, so a test pumps messages until the expected ones are counted and then
 * compares bodies, records and connection state.
 */
#include "framework/Framework.h"

#include "support/Gtest.h"

#include "OwnerProbe.h"
#include "peers/RecorderSim.h"
#include "peers/WireBuilder.h"
#include "solvik/PTZCtrl.h"
#include "protocol/Md4.h"

namespace {

const char kLoopback[] = "127.0.0.1";

class PtzClientTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sim.Start());
        ptz.SetMsgHandler(probe.Window());
    }

    // Pumps until the login is answered either way, by the 0x2110 acknowledgement or by an error,
    // so the refused login test can use it too.
    void Open(int channel = 5)
    {
        ASSERT_EQ(ptz.open_ptz(channel, "ptzuser", "ptzpass", kLoopback, sim.Port()), 1);
        ASSERT_TRUE(probe.PumpUntil([&] { return probe.Count(WM_PTZ_ACK, 0x2110) + probe.Count(WM_PTZ_ERROR) >= 1; }));
    }

    // Later matches overwrite earlier ones. An empty result means an empty body or no such
    // request, so wait for the request before expecting an empty body.
    std::vector<uint8_t> LastBody(uint16_t command)
    {
        std::vector<uint8_t> body;
        for (const tagSimRequest& r : sim.Requests())
            if (r.header.command == command)
                body = r.body;
        return body;
    }

    // Destruction runs in reverse order: the client goes first, while the window it posts to still
    // exists.
    CRecorderSim sim;
    COwnerProbe probe;
    CPTZCtrl ptz;
};

TEST_F(PtzClientTest, LoginThenMovePresetAndInfo)
{
    char name[32] = {};
    ::GetWindowTextA(ptz.GetSafeHwnd(), name, sizeof(name));
    EXPECT_STREQ(name, "QN7PtzCtrl");
    Open(5);
    ASSERT_EQ(probe.Count(WM_PTZ_ACK, 0x2110), 1);
    uint8_t user[16], password[16];
    DigestField("ptzuser", user);
    DigestField("ptzpass", password);
    EXPECT_EQ(LastBody(REQ_PTZ_LOGIN), CWireBuilder().Bytes(user, 16).Bytes(password, 16).U8(5).bytes());

    req_eptz_act_move_t move = {REQ_PTZ_PRESS, 0, 0, 0, 3, 10, 20};
    EXPECT_EQ(ptz.move(&move), 14);
    EXPECT_EQ(move.channel, 5);  // stamped by the client
    ptz.goto_preset(7);
    // The second argument goes on the wire first: (1, 2) on channel 5 gives the words 5, 2, 1.
    ptz.auc_control(1, 2);
    EXPECT_EQ(ptz.ptz_info(0x0102), 0);
    // An acknowledgement carries the request code plus 0x100: 0xE011 is answered by 0xE111.
    ASSERT_TRUE(probe.PumpUntil([&] {
        return probe.Count(WM_PTZ_ACK, 0xE111) && probe.Count(WM_PTZ_ACK, 0xE114) && probe.Count(WM_PTZ_ACK, 0xE190) &&
               probe.Count(WM_PTZ_INFO);
    }));
    EXPECT_EQ(LastBody(REQ_PTZ_PRESS), (std::vector<uint8_t>{0x00, 0x05, 0x00, 0x03, 0x0A, 0x14}));
    EXPECT_EQ(LastBody(REQ_PTZ_PRESET), (std::vector<uint8_t>{0, 5, 0, 0, 0, 7}));
    EXPECT_EQ(LastBody(REQ_PTZ_AUX), (std::vector<uint8_t>{0, 5, 0, 2, 0, 1}));
    EXPECT_EQ(LastBody(REQ_PTZ_INFO), (std::vector<uint8_t>{1, 2}));
    const tagProbeEvent info = probe.Events(WM_PTZ_INFO)[0];
    EXPECT_EQ(info.w, 0x21E0u);
    const auto* record = reinterpret_cast<const tagPtzInfo*>(info.l);
    ASSERT_EQ(record->count1, 2);
    EXPECT_STREQ(record->entries1[1].name, "Preset 2");
    ASSERT_EQ(record->count2, 1);
    EXPECT_EQ(record->entries2[0].extra, 30u);

    EXPECT_EQ(ptz.close_ptz(), 1);
    ASSERT_TRUE(sim.WaitForRequest(REQ_PTZ_LOGOUT));
    EXPECT_TRUE(LastBody(REQ_PTZ_LOGOUT).empty());
}

TEST_F(PtzClientTest, RefusedLoginClosesConnection)
{
    sim.Script().ptzLoginStatus = ST_AUTH_FAILED;
    Open();
    EXPECT_EQ(probe.Count(WM_PTZ_ERROR, ST_AUTH_FAILED), 1);
    EXPECT_FALSE(ptz.IsConnected());
    EXPECT_TRUE(sim.WaitForClosed(1));
}

TEST_F(PtzClientTest, RefusedCommandKeepsConnection)
{
    sim.Script().ptzCommandStatus = ST_NO_PERMISSION;
    Open();
    ptz.goto_preset(1);
    ASSERT_TRUE(probe.PumpUntil([&] { return probe.Count(WM_PTZ_ERROR, ST_NO_PERMISSION) == 1; }));
    EXPECT_TRUE(ptz.IsConnected());
}

TEST_F(PtzClientTest, CloseWithoutConnectionSendsNothing)
{
    EXPECT_EQ(ptz.close_ptz(), 1);
    // Without a connection the result is 1, where a request that was sent gives 0.
    EXPECT_EQ(ptz.ptz_info(1), 1);
    EXPECT_EQ(sim.Connections(), 0);
}

TEST_F(PtzClientTest, EveryMessageOfAReceiveIsRead)
{
    Open();
    std::vector<uint8_t> two = CRecorderSim::Reply(REQ_PTZ_PRESS, 0);
    const std::vector<uint8_t> second = CRecorderSim::Reply(REQ_PTZ_RELEASE, ST_CH_DISABLED);
    two.insert(two.end(), second.begin(), second.end());
    ASSERT_TRUE(sim.SendRaw(two));
    ASSERT_TRUE(probe.PumpUntil([&] { return probe.Count(WM_PTZ_ACK, 0xE111) == 1 && probe.Count(WM_PTZ_ERROR, ST_CH_DISABLED) == 1; }));
    // A message split across receives is read once it is whole.
    const std::vector<uint8_t> info = CRecorderSim::Reply(REQ_PTZ_INFO, 0, CWireBuilder().U8(1).Text("x", 24).U8(4).U8(0).bytes());
    // 3 and 5 add up to the 8-byte header and the rest is the 27-byte body, so the header itself
    // arrives in parts.
    ASSERT_TRUE(sim.SendRaw(info, {3, 5, info.size() - 8}));
    ASSERT_TRUE(probe.PumpUntil([&] { return probe.Count(WM_PTZ_INFO) == 1; }));
    EXPECT_EQ(reinterpret_cast<const tagPtzInfo*>(probe.Events(WM_PTZ_INFO)[0].l)->entries1[0].value, 4);
}

TEST_F(PtzClientTest, PeerCloseReportsClosedAndStopsTimer)
{
    Open();
    sim.CloseAll();
    ASSERT_TRUE(probe.PumpUntil([&] { return probe.Count(WM_PTZ_ERROR, NET_ERR_CLOSED) == 1; }));
    EXPECT_FALSE(ptz.IsConnected());
    // KillTimer does not take back a WM_TIMER already queued, so a tick can follow the close. The
    // count is taken before it to show that nothing is sent.
    const int before = static_cast<int>(sim.Requests().size());
    ::SendMessageA(ptz.GetSafeHwnd(), WM_TIMER, kKeepAliveTimer, 0);  // a late tick
    probe.Drain();
    EXPECT_EQ(static_cast<int>(sim.Requests().size()), before);
}

TEST_F(PtzClientTest, OversizedReplyClosesConnection)
{
    Open();
    // Just the header is sent, so the client has to refuse on the announced length, one above the
    // limit, without waiting for a body.
    ASSERT_TRUE(sim.SendRaw(CWireBuilder().U16(0x21E0).U16(0).U32(kMaxPtzMsgBody + 1).bytes()));
    ASSERT_TRUE(probe.PumpUntil([&] { return probe.Count(WM_PTZ_ERROR, NET_ERR_CLOSED) == 1; }));
    EXPECT_TRUE(sim.WaitForClosed(1));
}

TEST_F(PtzClientTest, NothingListeningReportsConnectFailure)
{
    // Starting and stopping a simulator yields a port number on which nothing listens any more.
    CRecorderSim gone;
    ASSERT_TRUE(gone.Start());
    const int port = gone.Port();
    gone.Stop();
    // The connect runs in the background: the refusal comes as a notice.
    ASSERT_EQ(ptz.open_ptz(1, "u", "p", kLoopback, port), 1);
    ASSERT_TRUE(probe.PumpUntil([&] { return probe.Count(WM_PTZ_ERROR) == 1; }));
    EXPECT_EQ(probe.Events(WM_PTZ_ERROR)[0].w, NET_ERR_CONNECT);
    EXPECT_FALSE(ptz.IsConnected());
}

}  // namespace
