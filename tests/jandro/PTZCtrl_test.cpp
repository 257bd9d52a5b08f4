/*
 * Drives the camera's CPTZCtrl against a simulated camera and checks both directions: the bytes of
 * its requests, and the messages it posts for the replies. Open logs in on channel 4 and pumps the
 * owner window until the login is acknowledged; after that, commands can go out. The simulated
 * camera records requests, which Body picks out by command and position, while CCamOwner counts
 * the posted messages. Replies carry the request's command plus 0x100, so 0x2018 is answered by
 * 0x2118.
 */
#include "framework/Framework.h"

#include "support/Gtest.h"

#include "CamOwner.h"
#include "jandro/PTZCtrl.h"
#include "peers/CameraPeer.h"
#include "peers/WireBuilder.h"
#include "protocol/Md4.h"

#include <cstring>
#include <memory>
#include <vector>

using namespace jandro;

namespace {

// The text is padded with zeros to 16 bytes, or cut there, and the whole field is digested, so the
// padding is part of the result.
std::vector<uint8_t> FieldDigest(const char* text)
{
    uint8_t field[16] = {};
    std::memcpy(field, text, std::min<size_t>(16, std::strlen(text)));
    uint8_t digest[16];
    MD4Digest(field, sizeof(field), digest);
    return std::vector<uint8_t>(digest, digest + 16);
}

class CamPtzTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(peer.Start());
        ptz.reset(new CPTZCtrl);
        ASSERT_TRUE(ptz->m_hWnd);
        ptz->SetMsgHandler(owner.Window());
    }
    void TearDown() override
    {
        // The client goes first, while its owner window and the camera still exist.
        ptz.reset();
        peer.Stop();
    }
    void Open()
    {
        ASSERT_EQ(ptz->open_ptz(4, "ptzuser", "ptzpass", "127.0.0.1", peer.Port()), 1);
        ASSERT_TRUE(owner.PumpUntil([&] { return owner.Count(WM_PTZ_ACK, 0x2110) == 1; }));
    }
    // The body of the n-th request with this command.
    std::vector<uint8_t> Body(uint16_t command, int n)
    {
        // Stays empty if there is no such request, so a test that expects an empty body should
        // wait for the request first.
        std::vector<uint8_t> body;
        int seen = 0;
        for (const tagCameraRequest& r : peer.Requests())
            if (r.header.command == command && seen++ == n)
                body = r.body;
        return body;
    }

    CCameraPeer peer;
    CCamOwner owner;
    std::unique_ptr<CPTZCtrl> ptz;
};

TEST_F(CamPtzTest, LoginCarriesDigestsAndChannel)
{
    Open();
    CWireBuilder expected;
    // Two digests of 16 bytes and the channel make a body of 33 bytes.
    expected.Bytes(FieldDigest("ptzuser")).Bytes(FieldDigest("ptzpass")).U8(4);
    EXPECT_EQ(Body(0x2010, 0), expected.bytes());
    EXPECT_TRUE(ptz->IsConnected());
}

TEST_F(CamPtzTest, PresetsAndAuxiliaryOutputs)
{
    Open();
    ptz->goto_preset(9);
    ptz->set_preset(10);
    ptz->clear_preset(11);
    ptz->aux_control(3, 5);  // any nonzero is on
    ptz->aux_control(3, 0);
    // Waiting for the last request of each command ensures that the earlier ones can be compared
    // too.
    ASSERT_TRUE(peer.WaitForRequest(0x2019, 2));
    ASSERT_TRUE(peer.WaitForRequest(0x2018, 3));
    struct Case {
        uint16_t command;
        int n;
        std::vector<uint8_t> body;
    };
    // Bytes 0 and 1 hold the channel, high byte first. For presets, byte 3 is 0 to go, 1 to set
    // and 2 to clear; for outputs it is 1 for on and 0 for off. The number follows in two bytes,
    // so preset 10 ends in 0, 10.
    const Case cases[] = {{0x2018, 0, {0, 4, 0, 0, 0, 9}},
                          {0x2018, 1, {0, 4, 0, 1, 0, 10}},
                          {0x2018, 2, {0, 4, 0, 2, 0, 11}},
                          {0x2019, 0, {0, 4, 1, 1, 0, 3}},
                          {0x2019, 1, {0, 4, 1, 0, 0, 3}}};
    for (const Case& c : cases)
        EXPECT_EQ(Body(c.command, c.n), c.body) << std::hex << c.command << " #" << c.n;
    ASSERT_TRUE(owner.PumpUntil([&] { return owner.Count(WM_PTZ_ACK, 0x2118) == 3 && owner.Count(WM_PTZ_ACK, 0x2119) == 2; }));
}

TEST_F(CamPtzTest, MoveStampsTheChannel)
{
    Open();
    // Channel 99 is overwritten in the caller's record with the 4 given at login, and 0x0203 goes
    // out as 2, 3.
    req_eptz_act_move_t move = {0x2012, 0, 0, 99, 0x0203, 4, 5};
    ASSERT_EQ(ptz->move(&move), 1);
    EXPECT_EQ(move.channel, 4);
    ASSERT_TRUE(peer.WaitForRequest(0x2012));
    EXPECT_EQ(Body(0x2012, 0), (std::vector<uint8_t>{0, 4, 2, 3, 4, 5}));
    ASSERT_EQ(ptz->close_ptz(), 1);
    ASSERT_TRUE(peer.WaitForRequest(0x2011));
    EXPECT_TRUE(Body(0x2011, 0).empty());
}

TEST_F(CamPtzTest, IgnoredReplyPostsNothing)
{
    peer.Script().ptzIgnoredReplyAfterLogin = true;
    Open();
    ptz->goto_preset(1);
    ASSERT_TRUE(owner.PumpUntil([&] { return owner.Count(WM_PTZ_ACK, 0x2118) == 1; }));
    // Messages still waiting are handled before counting, so one posted by mistake would be seen.
    owner.Drain();
    // One for the login and one for the preset.
    EXPECT_EQ(owner.Count(WM_PTZ_ACK), 2);
    EXPECT_EQ(owner.Count(WM_PTZ_ACK, 0xE890), 0);
    EXPECT_EQ(owner.Count(WM_PTZ_ERROR), 0);
}

TEST_F(CamPtzTest, RefusedLoginClosesAndReports)
{
    peer.Script().ptzLoginStatus = 0xF301;
    ASSERT_EQ(ptz->open_ptz(1, "u", "p", "127.0.0.1", peer.Port()), 1);
    ASSERT_TRUE(owner.PumpUntil([&] { return owner.Count(WM_PTZ_ERROR, 0xF301) == 1; }));
    EXPECT_FALSE(ptz->IsConnected());
    EXPECT_TRUE(peer.WaitForClosed(1));
}

TEST_F(CamPtzTest, RefusedCommandKeepsTheConnection)
{
    // Compare 0xF301 in the login test above, which ends the connection.
    peer.Script().ptzCommandStatus = 0xF307;  // not on the close list
    Open();
    ptz->aux_control(1, 1);
    ASSERT_TRUE(owner.PumpUntil([&] { return owner.Count(WM_PTZ_ERROR, 0xF307) == 1; }));
    EXPECT_TRUE(ptz->IsConnected());
}

TEST_F(CamPtzTest, CameraCloseReportsClosed)
{
    Open();
    // The camera ends the connection without a reply, which reaches the owner as 0xF402.
    peer.CloseAll();
    ASSERT_TRUE(owner.PumpUntil([&] { return owner.Count(WM_PTZ_ERROR, 0xF402) == 1; }));
    EXPECT_FALSE(ptz->IsConnected());
}

// Replies reach the client in receives of up to 128 bytes: a header cut
// between two receives and a body longer than one receive are read once
// whole, and a body is never read as replies of its own.
TEST_F(CamPtzTest, RepliesCutAcrossReceivesAreAssembled)
{
    Open();
    std::vector<uint8_t> lure;  // 25 headers of refusals that close the connection
    for (int i = 0; i < 25; ++i) {
        const std::vector<uint8_t> header = CWireBuilder().U16(0x2118).U16(0xF301).U32(0).bytes();
        lure.insert(lure.end(), header.begin(), header.end());
    }
    // 208 bytes with its header; the two plain replies add 8 each, 224 in all.
    std::vector<uint8_t> stream = CCameraPeer::Reply(0x2018, 0, lure);
    const std::vector<uint8_t> plain = CCameraPeer::Reply(0x2019, 0);
    for (int i = 0; i < 2; ++i)
        stream.insert(stream.end(), plain.begin(), plain.end());
    // The first header cut 3 + 5, its 200-byte body over two receives and
    // into the next header, the last header cut in its middle.
    ASSERT_TRUE(peer.SendRaw(stream, {3, 5, 120, 84, 8, 4}));
    ASSERT_TRUE(owner.PumpUntil([&] { return owner.Count(WM_PTZ_ACK, 0x2119) == 2; }));
    owner.Drain();
    EXPECT_EQ(owner.Count(WM_PTZ_ACK, 0x2118), 1);
    EXPECT_EQ(owner.Count(WM_PTZ_ACK), 4);  // with the login's
    EXPECT_EQ(owner.Count(WM_PTZ_ERROR), 0);
    EXPECT_TRUE(ptz->IsConnected());
}

}  // namespace
