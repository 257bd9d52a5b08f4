/*
 * Follows pan-tilt-zoom steering from the mouse or a bar to the requests that reach the simulated
 * recorder. ReadyViewer starts a viewer on a channel and waits until its steering connection is
 * logged in and a drawn frame has allowed steering. Tests then send mouse or bar messages, pump
 * until the expected requests have been counted, and decode them with Moves. Requests travel over
 * a socket, so they may be read only after that wait. The last test checks that a viewer built
 * without steering edits cells instead.
 */
#include "framework/Framework.h"

#include "ViewerFixture.h"

#include "solvik/shared/PtzWire.h"
#include "vistrel/PtzBarDlg.h"

namespace {

struct tagMove {
    int connection;
    uint16_t command, channel, action;
    uint8_t x, y;
};

// Lists the steering requests in the order the simulator keeps them: presses, the repeats 0xE012
// and the releases 0xE013. Channel and action are sent high byte first, followed by one byte each
// for x and y.
std::vector<tagMove> Moves(CRecorderSim& sim)
{
    std::vector<tagMove> moves;
    for (const tagSimRequest& r : sim.Requests()) {
        const uint16_t c = r.header.command;
        // The size check keeps the six byte reads below inside the body.
        if ((c == REQ_PTZ_PRESS || c == 0xE012 || c == 0xE013) && r.body.size() >= 6)
            moves.push_back({r.connection, c, static_cast<uint16_t>((r.body[0] << 8) | r.body[1]),
                             static_cast<uint16_t>((r.body[2] << 8) | r.body[3]), r.body[4], r.body[5]});
    }
    return moves;
}

// Pan-tilt-zoom capability bits of a frame.
constexpr uint32_t kPtzBits = (1u << 22) | (1u << 23);

}  // namespace

class ViewerPtzTest : public ViewerTest {
protected:
    // A viewer with pan-tilt-zoom on `channel`, its connection acknowledged
    // and a frame that allows steering drawn.
    CTarqinViewer* ReadyViewer(int channel, int x = 10)
    {
        const tagQuarterStreams& streams = QuarterStreams(240);
        // The script has to be in place before StartOn, because the simulator answers the new
        // connection from it.
        m_sim.Script().framesPerService = 1;
        m_sim.Script().videoPayloads = {Payload(streams.key, true, false, channel, kPtzBits)};
        CTarqinViewer* viewer = MakeViewer(true, true, 352, 240, x, 10);
        // The simulator's count covers all viewers of a test, so a second viewer must wait for a
        // login beyond those already seen.
        const int logins = m_sim.CountRequests(REQ_PTZ_LOGIN);
        EXPECT_TRUE(StartOn(viewer, channel));
        // All three are needed: a press sent before the connection is ready or before a frame
        // allows steering could not be expected to arrive.
        EXPECT_TRUE(Pump([&] {
            return viewer->IsPtzReady() && viewer->IsPtzAllowed() && m_sim.CountRequests(REQ_PTZ_LOGIN) > logins;
        }));
        return viewer;
    }
};

// The recorder's first frame may be drawn (on the client's thread) before
// the window takes the service's acknowledgement and opens the steering
// connection: the frame's allowance holds all the same.
TEST_F(ViewerPtzTest, AFrameDrawnBeforeTheServiceIsAcknowledgedAllowsSteering)
{
    const tagQuarterStreams& streams = QuarterStreams(240);
    m_sim.Script().framesPerService = 1;
    m_sim.Script().videoPayloads = {Payload(streams.key, true, false, 4, kPtzBits)};
    CTarqinViewer* viewer = MakeViewer(true, true, 352, 240, 10, 10);
    ASSERT_TRUE(StartOn(viewer, 4));
    ASSERT_TRUE(Pump([&] { return m_sim.CountRequests(REQ_ADD_SERVICE) == 1; }));
    // No message is handled while the frame comes.
    const DWORD start = GetTickCount();
    // Sleeping instead of pumping keeps this thread from handling window messages while the
    // client's thread draws. The unsigned subtraction stays right when the tick count wraps.
    while (!viewer->HasPicture() && GetTickCount() - start < 15000)
        Sleep(10);
    ASSERT_TRUE(viewer->HasPicture());
    // Pumping resumes here, so the window can now take the acknowledgement and open the steering
    // connection.
    EXPECT_TRUE(Pump([&] { return viewer->IsPtzReady() && m_sim.CountRequests(REQ_PTZ_LOGIN) == 1; }));
    EXPECT_TRUE(viewer->IsPtzAllowed());
}

TEST_F(ViewerPtzTest, CentrePressAndReleaseSteerTheCamera)
{
    CTarqinViewer* viewer = ReadyViewer(4);
    ASSERT_TRUE(viewer->IsPtzReady());
    ASSERT_NE(viewer->GetZoomBar(), nullptr);
    // The held button follows the pointer's moves: the real pointer is put
    // on the pressed point, so that a move the display reports meanwhile
    // (a window appearing under it) keeps the press's speeds.
    POINT pressed = {176, 120};
    ::ClientToScreen(viewer->GetSafeHwnd(), &pressed);
    ::SetCursorPos(pressed.x, pressed.y);
    viewer->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(176, 120));
    ASSERT_TRUE(Pump([&] { return m_sim.CountRequests(REQ_PTZ_PRESS) == 1; }));
    // Held: repeated every 300 ms with the speeds of the point.
    ASSERT_TRUE(Pump([&] { return m_sim.CountRequests(0xE012) >= 1; }));
    viewer->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(176, 120));
    ASSERT_TRUE(Pump([&] { return m_sim.CountRequests(0xE013) == 1; }));
    const std::vector<tagMove> moves = Moves(m_sim);
    // Press, at least one repeat and release. An assertion, because moves[1] is read below.
    ASSERT_GE(moves.size(), 3u);
    EXPECT_EQ(moves.front().command, REQ_PTZ_PRESS);
    EXPECT_EQ(moves.front().channel, 4);
    // 176 of 352 is 63.5 of 127 and rounds to 64. The vertical speed is turned round, 127 - 64 =
    // 63, so it grows toward the top.
    EXPECT_EQ(moves.front().x, 64);
    EXPECT_EQ(moves.front().y, 63);
    EXPECT_EQ(moves[1].command, 0xE012);
    EXPECT_EQ(moves[1].x, 64);
    EXPECT_EQ(moves.back().command, 0xE013);
    EXPECT_EQ(moves.back().x, 64);
    // The release carries 64 on both axes, not the 63 that the press had for y.
    EXPECT_EQ(moves.back().y, 64);
    // The release ends the steering until a frame allows it again.
    EXPECT_FALSE(viewer->IsPtzAllowed());
    // The cells were not edited by the press.
    for (bool cell : viewer->m_mdArea)
        EXPECT_FALSE(cell);
}

TEST_F(ViewerPtzTest, BarPositionsBecomeSpeeds)
{
    CTarqinViewer* viewer = ReadyViewer(1);
    struct {
        int position, speed;
    } cases[] = {{63, 64}, {0, 127}, {127, 0}};
    for (const auto& c : cases) {
        // The simulator's counter runs on through the loop, so each case waits for one more than
        // it found.
        const int before = m_sim.CountRequests(REQ_PTZ_PRESS);
        // The high word of wParam names the bar, which arrives as the action, and the low word is
        // the command to send; lParam holds the position.
        viewer->SendMessage(WM_PTZ_BAR_MOVE, CPtzBarDlg::kZoomBar * 65536 + 0xE011, c.position);
        ASSERT_TRUE(Pump([&] { return m_sim.CountRequests(REQ_PTZ_PRESS) == before + 1; }));
        const tagMove move = Moves(m_sim).back();
        EXPECT_EQ(move.action, CPtzBarDlg::kZoomBar);
        EXPECT_EQ(move.x, c.speed) << c.position;
        EXPECT_EQ(move.y, 0);
    }
}

TEST_F(ViewerPtzTest, BarPressReportsToItsViewer)
{
    CTarqinViewer* viewer = ReadyViewer(2);
    CPtzBarDlg* focus = viewer->GetFocusBar();
    ASSERT_NE(focus, nullptr);
    EXPECT_EQ(focus->GetCaption(), 0);
    EXPECT_EQ(viewer->GetZoomBar()->GetCaption(), 1);
    // Shown by a move into the right-hand strip, placed at the edge.
    viewer->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(352 - 20, 100));
    ASSERT_TRUE(focus->IsWindowVisible());
    CRect viewerRect, barRect;
    viewer->GetWindowRect(&viewerRect);
    focus->GetWindowRect(&barRect);
    // The bar is 20 pixels wide and starts 30 from the right edge, so a 10-pixel gap remains
    // beside it, as above and below.
    EXPECT_EQ(barRect.left, viewerRect.right - 30);
    EXPECT_EQ(barRect.top, viewerRect.top + 10);
    EXPECT_EQ(barRect.Width(), 20);
    EXPECT_EQ(barRect.Height(), viewerRect.Height() - 20);
    CRect client;
    focus->GetClientRect(&client);
    focus->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, client.Height() / 2));
    focus->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(10, client.Height() / 2));
    ASSERT_TRUE(Pump([&] { return m_sim.CountRequests(0xE013) == 1; }));
    const std::vector<tagMove> moves = Moves(m_sim);
    // A repeat may come between press and release, so two is the least and only the first and last
    // moves are checked.
    ASSERT_GE(moves.size(), 2u);
    EXPECT_EQ(moves.front().command, REQ_PTZ_PRESS);
    EXPECT_EQ(moves.front().action, CPtzBarDlg::kFocusBar);
    EXPECT_EQ(moves.front().channel, 2);
    EXPECT_NEAR(moves.back().x, 64, 1);
}

TEST_F(ViewerPtzTest, BarsHideWhenThePointerLeavesTheEdges)
{
    CTarqinViewer* viewer = ReadyViewer(1);
    // The pointer well away from the picture's edge strips.
    ::SetCursorPos(40 + 600, 40 + 400);
    // Only the message says the pointer is in the left strip. The real one is at (600, 400) in the
    // host, outside the viewer, which ends at (362, 250), so the bars appear and then have reason
    // to hide.
    viewer->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(20, 100));
    ASSERT_TRUE(viewer->GetZoomBar()->IsWindowVisible());
    EXPECT_TRUE(Pump([&] {
        return viewer->AreBarsHidden() && !viewer->GetZoomBar()->IsWindowVisible() &&
               !viewer->GetFocusBar()->IsWindowVisible();
    }, 5000));
}

TEST_F(ViewerPtzTest, TwoViewersSteerTheirOwnChannels)
{
    CTarqinViewer* first = ReadyViewer(2, 10);
    // The first viewer ends at x = 362, so the two do not overlap. This call also replaces the
    // scripted payload, which the first viewer has already received.
    CTarqinViewer* second = ReadyViewer(3, 380);
    // Opposite corners give the two viewers clearly different speeds, so a press sent on the wrong
    // connection would be noticed.
    first->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(0, 0));
    first->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(0, 0));
    second->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(351, 239));
    second->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(351, 239));
    ASSERT_TRUE(Pump([&] { return m_sim.CountRequests(REQ_PTZ_PRESS) == 2 && m_sim.CountRequests(0xE013) == 2; }));
    int logins[2] = {};
    for (const tagSimRequest& r : m_sim.Requests())
        if (r.header.command == REQ_PTZ_LOGIN && r.body.size() >= 33)
            logins[r.body[32] == 3] = r.connection;
    // Zero means that no login was found for the channel.
    ASSERT_NE(logins[0], 0);
    ASSERT_NE(logins[1], 0);
    for (const tagMove& move : Moves(m_sim)) {
        // Repeats and releases are passed over, since a release does not carry the speeds of the
        // point.
        if (move.command != REQ_PTZ_PRESS)
            continue;
        // Each press went out on its own viewer's connection with its channel.
        EXPECT_EQ(move.connection, logins[move.channel == 3]) << move.channel;
        if (move.channel == 2) {
            EXPECT_EQ(move.x, 0);
            EXPECT_EQ(move.y, 127);
        } else {
            EXPECT_EQ(move.channel, 3);
            EXPECT_EQ(move.x, PtzSpeed(351, 352));
            // 239 of 240 gives 126, so the bottom row sends 127 - 126 = 1, not 0.
            EXPECT_EQ(move.y, 127 - PtzSpeed(239, 240));
        }
    }
}

TEST_F(ViewerTest, WithoutPanTiltZoomTheMouseEditsCells)
{
    const tagQuarterStreams& streams = QuarterStreams(240);
    m_sim.Script().framesPerService = 1;
    // The frame does offer steering, so it is the viewer's own setting that must keep the login
    // from being sent.
    m_sim.Script().videoPayloads = {Payload(streams.key, true, false, 1, kPtzBits)};
    CTarqinViewer* viewer = MakeViewer(false, true);
    ASSERT_TRUE(StartOn(viewer));
    ASSERT_TRUE(Pump([&] { return viewer->HasPicture() && m_sim.CountRequests(REQ_ADD_SERVICE) == 1; }));
    // The condition is never true, so this pumps for the full 300 ms and gives an unwanted login
    // time to show up before the count is checked.
    Pump([] { return false; }, 300);
    EXPECT_EQ(m_sim.CountRequests(REQ_PTZ_LOGIN), 0);
    EXPECT_EQ(viewer->GetZoomBar(), nullptr);
    EXPECT_EQ(viewer->GetFocusBar(), nullptr);
    viewer->ShowMDArea(true);
    viewer->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(176, 120));
    viewer->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(176, 120));
    // 176 / 44 = 4 and 120 / 30 = 4, so the same centre point that steers a camera elsewhere
    // toggles index 36 here.
    EXPECT_TRUE(viewer->m_mdArea[4 * 8 + 4]);
    EXPECT_EQ(m_sim.CountRequests(REQ_PTZ_PRESS), 0);
}
