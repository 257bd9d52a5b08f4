/*
 * Drives a viewer window against a simulated recorder and judges it by the requests the recorder
 * receives and the colours the window shows. Tests of streamed frames fill the simulator's script
 * before StartOn; Pump then runs the message loop until the expected acknowledgements or picture
 * arrive, and Grab copies the window for the colour checks. A frame is acknowledged whether it is
 * drawn or dropped, so the acknowledgement count tells when a black window may be judged. The
 * wavelet test makes no connection and hands its frames to the window as messages.
 */
#include "framework/Framework.h"

#include "ViewerFixture.h"

#include "brimlet/XvidDecoder.h"
#include "platform/ordalis/OrdalisFormat.h"
#include "protocol/ByteReader.h"

namespace {

constexpr COLORREF kBlack = RGB(0, 0, 0);

// The low bit of q chooses left or right and the next bit top or bottom. For q = 3 in 352 x 240
// the centre is (264, 180) and the square runs from (258, 174) to (270, 186), well away from the
// borders where quarters blend.
RECT QuarterCentre(int q, int w, int h)
{
    const int cx = (q % 2 ? 3 : 1) * w / 4, cy = (q / 2 ? 3 : 1) * h / 4;
    return RECT{cx - 6, cy - 6, cx + 6, cy + 6};
}

bool AllBlack(const CWindowCapture& capture)
{
    return capture.AllColor(RECT{0, 0, capture.Width(), capture.Height()}, kBlack);
}

}  // namespace

TEST_F(ViewerTest, RefusesCredentialsLongerThanSixteen)
{
    CTarqinViewer* viewer = MakeViewer();
    EXPECT_FALSE(viewer->Start("127.0.0.1", static_cast<unsigned short>(m_sim.Port()), "admin",
                               "12345678901234567", 1, 0));
    // An empty password is refused as well, not just one of seventeen characters.
    EXPECT_FALSE(viewer->Start("127.0.0.1", static_cast<unsigned short>(m_sim.Port()), "admin", "", 1, 0));
    EXPECT_FALSE(viewer->Start("127.0.0.1", static_cast<unsigned short>(m_sim.Port()), "12345678901234567", "pw", 1,
                               0));
    // A sixteen-character password is one the recorder may have.
    ASSERT_TRUE(StartOn(viewer, 1, "1234567890123456"));
    // Waiting for the login makes sure the accepted start has connected before the connections are
    // counted.
    EXPECT_TRUE(Pump([&] { return m_sim.CountRequests(REQ_LIVE_LOGIN) == 1; }));
    // The refused starts opened no connection of their own.
    EXPECT_EQ(m_sim.Connections(), 1);
}

TEST_F(ViewerTest, AsksForTheChannelsVideoOnceLoggedIn)
{
    for (bool stream : {true, false}) {
        CTarqinViewer* viewer = MakeViewer(false, stream);
        // The simulator's count runs on across both passes, so each pass waits for one more than
        // it found.
        const int before = m_sim.CountRequests(REQ_ADD_SERVICE);
        ASSERT_TRUE(StartOn(viewer, 5));
        ASSERT_TRUE(Pump([&] { return m_sim.CountRequests(REQ_ADD_SERVICE) == before + 1; }));
        const std::vector<tagSimRequest> requests = m_sim.Requests();
        const tagSimRequest* service = nullptr;
        // No break on a match: the last request wins, which in the second pass is the one just
        // sent. The pointer stays good because requests is a local copy.
        for (const tagSimRequest& r : requests)
            if (r.header.command == REQ_ADD_SERVICE)
                service = &r;
        ASSERT_NE(service, nullptr);
        CByteReader reader(service->body.data(), service->body.size());
        uint32_t count = 0;
        uint16_t content = 0, extra = 0;
        uint8_t bytes[4] = {};
        uint32_t word1 = 0, word2 = 0;
        // The fields must be read in the order they lie in the body: 4 + 2 + 2 + 4 + 4 + 4 = 20
        // bytes. The reader's state is checked once after the last of them, so a body that is too
        // short fails there before any value is compared.
        reader.GetU32(count);
        reader.GetU16(content);
        reader.GetU16(extra);
        for (uint8_t& b : bytes)
            reader.GetU8(b);
        reader.GetU32(word1);
        reader.GetU32(word2);
        ASSERT_TRUE(reader.ok());
        EXPECT_EQ(count, 1u);
        // Only the high byte depends on the stream setting, 0x0D or 0x02; the low byte is 5 in
        // both, the same number as was given to StartOn.
        EXPECT_EQ(content, stream ? 0x0D05 : 0x0205);
        EXPECT_EQ(extra, 12);
        EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 4), (std::vector<uint8_t>{2, 2, 1, 0}));
        EXPECT_EQ(word1, 0x08000000u);
        EXPECT_EQ(word2, 0x08000000u);
        viewer->Stop();
    }
}

TEST_F(ViewerTest, AsksForOneFrameAtATime)
{
    m_sim.Script().framesPerService = 6;
    m_sim.Script().framePerAck = true;
    const tagQuarterStreams& streams = QuarterStreams(240);
    ASSERT_FALSE(streams.key.empty());
    m_sim.Script().videoPayloads = {Payload(streams.key, true), Payload(streams.delta, false)};
    CTarqinViewer* viewer = MakeViewer();
    ASSERT_TRUE(StartOn(viewer));
    // Each frame is acknowledged once: six frames, six requests for the next.
    ASSERT_TRUE(Pump([&] { return Acks() >= 6; }));
    // A condition that never holds makes Pump handle messages for the full 300 ms, so an extra
    // acknowledgement has time to arrive and spoil the count.
    Pump([] { return false; }, 300);  // a seventh would come now
    EXPECT_EQ(Acks(), 6);
    EXPECT_TRUE(viewer->HasPicture());
}

TEST_F(ViewerTest, StaysBlackUntilTheFirstKeyFrame)
{
    const tagQuarterStreams& streams = QuarterStreams(240);
    ASSERT_FALSE(streams.key.empty());
    m_sim.Script().framesPerService = 3;
    // Delta frames alone: they build on an earlier picture, and none has been sent.
    m_sim.Script().videoPayloads = {Payload(streams.delta, false)};
    CTarqinViewer* viewer = MakeViewer();
    ASSERT_TRUE(StartOn(viewer));
    // The three acknowledgements show that the frames were received and dealt with, so a black
    // window means they were held back and not that they were still on their way.
    ASSERT_TRUE(Pump([&] { return Acks() >= 3; }));
    CWindowCapture capture;
    ASSERT_TRUE(Grab(viewer, capture));
    EXPECT_TRUE(AllBlack(capture)) << capture.SaveForFailure("delta-before-key");
    EXPECT_FALSE(viewer->HasPicture());

    // Sent over the connection already open, so the same viewer goes from black to a picture
    // without a new start.
    ASSERT_TRUE(m_sim.SendRaw(CRecorderSim::VideoPayloadMessage(1, {Payload(streams.key, true)}, 2000)));
    ASSERT_TRUE(Pump([&] { return viewer->HasPicture(); }));
    ASSERT_TRUE(Grab(viewer, capture));
    EXPECT_TRUE(NearColor(AverageColor(capture, QuarterCentre(0, 352, 240)), kQuarterColors[0], 40))
        << capture.SaveForFailure("key");

    // After Stop and Start the wait for a key frame begins again.
    viewer->Stop();
    EXPECT_FALSE(viewer->HasPicture());
    m_sim.Script().framesPerService = 2;
    // Acknowledgements from the first run still count, so the second wait is relative to them. The
    // script still holds only the delta frame; a picture here would have to come from the
    // decoder's state before Stop.
    const int acks = Acks();
    ASSERT_TRUE(StartOn(viewer));
    ASSERT_TRUE(Pump([&] { return Acks() >= acks + 2; }));
    ASSERT_TRUE(Grab(viewer, capture));
    EXPECT_TRUE(AllBlack(capture)) << capture.SaveForFailure("delta-after-restart");
}

TEST_F(ViewerTest, KeyFrameMatchesADirectDecodeScaled)
{
    const tagQuarterStreams& streams = QuarterStreams(288);
    ASSERT_FALSE(streams.key.empty());
    // The decoder's own picture, the reference.
    CXvidDecoder decoder;
    ASSERT_TRUE(decoder.Create(352, 288));
    // Three bytes a pixel. A row of 352 takes 1056 bytes, a multiple of four, so the rows follow
    // each other without padding and can be indexed directly.
    std::vector<uint8_t> direct(352 * 288 * 3);
    ASSERT_TRUE(decoder.Decode(streams.key.data(), static_cast<int>(streams.key.size()), direct.data()));
    auto directColor = [&](int q) {
        const int x = (q % 2 ? 3 : 1) * 352 / 4, y = (q / 2 ? 3 : 1) * 288 / 4;
        // The row is counted from the bottom. For quarter 0 the point is (88, 72), which lies in
        // stored row 287 - 72 = 215, at byte (215 * 352 + 88) * 3 = 227304.
        const uint8_t* p = &direct[((287 - y) * 352 + x) * 3];  // bottom-up rows of blue, green, red
        return RGB(p[2], p[1], p[0]);
    };

    m_sim.Script().framesPerService = 1;
    m_sim.Script().videoPayloads = {Payload(streams.key, true, true, 1, 1u << 19, false)};
    // A window smaller than the 352 x 288 picture and of another shape, so both directions must be
    // scaled, each by its own factor.
    CTarqinViewer* viewer = MakeViewer(false, true, 266, 180);
    ASSERT_TRUE(StartOn(viewer));
    ASSERT_TRUE(Pump([&] { return viewer->HasPicture() && Acks() >= 1; }));
    CWindowCapture capture;
    ASSERT_TRUE(Grab(viewer, capture));
    ASSERT_EQ(capture.Width(), 266);
    for (int q = 0; q < 4; ++q) {
        // The quarter centres keep their relative place under scaling: (264, 216) in the decoded
        // picture answers to (199, 135) in the window. Averaging a small square evens out the
        // scaler's rounding.
        const COLORREF shown = AverageColor(capture, QuarterCentre(q, 266, 180));
        EXPECT_TRUE(NearColor(shown, directColor(q), 16))
            << "quarter " << q << " shows " << std::hex << shown << " decoded " << directColor(q) << " "
            << capture.SaveForFailure("scaled");
    }
    // The picture fills the whole client area, up to its last row and column.
    EXPECT_TRUE(NearColor(capture.Pixel(264, 178), directColor(3), 40)) << capture.SaveForFailure("scaled-edge");
}

TEST_F(ViewerTest, BadTagShowsRedTextOnBlack)
{
    const tagQuarterStreams& streams = QuarterStreams(240);
    std::vector<uint8_t> payload = Payload(streams.key, true, true);
    // Flipping every bit changes the byte whatever its value was, so the mismatch doesn't depend
    // on the tag computed.
    payload[0] ^= 0xFF;  // the tag no longer matches
    m_sim.Script().framesPerService = 1;
    m_sim.Script().videoPayloads = {payload};
    CTarqinViewer* viewer = MakeViewer();
    ASSERT_TRUE(StartOn(viewer));
    // The damaged frame is acknowledged like a good one; without that the wait would run to its
    // bound.
    ASSERT_TRUE(Pump([&] { return Acks() >= 1; }));
    CWindowCapture capture;
    ASSERT_TRUE(Grab(viewer, capture));
    // Red text in the middle, black all round it.
    const RECT middle = {176 - 90, 120 - 30, 176 + 120, 120 + 30};
    // Counts reddish pixels instead of comparing shapes, since the text's exact form depends on
    // the font and its smoothing.
    EXPECT_GT(capture.CountColor(middle, RGB(255, 0, 0), 10), 40) << capture.SaveForFailure("corrupt");
    EXPECT_TRUE(capture.AllColor(RECT{0, 0, 352, 60}, kBlack)) << capture.SaveForFailure("corrupt-top");
    EXPECT_TRUE(capture.AllColor(RECT{0, 180, 352, 240}, kBlack));
    // The frame was not shown as a picture.
    EXPECT_EQ(capture.CountColor(RECT{0, 0, 352, 240}, kQuarterColors[1], 30), 0);
}

TEST_F(ViewerTest, TurnsAPictureFlaggedAsRotated)
{
    const tagQuarterStreams& streams = QuarterStreams(240);
    m_sim.Script().framesPerService = 1;
    m_sim.Script().videoPayloads = {Payload(streams.key, true, false, 1, 2u << 24)};
    CTarqinViewer* viewer = MakeViewer();
    ASSERT_TRUE(StartOn(viewer));
    ASSERT_TRUE(Pump([&] { return viewer->HasPicture() && Acks() >= 1; }));
    CWindowCapture capture;
    ASSERT_TRUE(Grab(viewer, capture));
    // A half turn swaps opposite corners, so quarter q shows the colour of 3 - q: top left (0)
    // with bottom right (3), top right (1) with bottom left (2).
    for (int q = 0; q < 4; ++q)
        EXPECT_TRUE(NearColor(AverageColor(capture, QuarterCentre(q, 352, 240)), kQuarterColors[3 - q], 40))
            << "quarter " << q << " " << capture.SaveForFailure("rotated");
}

TEST_F(ViewerTest, FramesShorterThanTheirHeaderAreDropped)
{
    const tagQuarterStreams& streams = QuarterStreams(240);
    const std::vector<uint8_t> key = Payload(streams.key, true);
    const std::vector<uint8_t> tagged = Payload(streams.key, true, true);
    // An untagged frame of 19 bytes, one of exactly its header, a tagged one of 27.
    m_sim.Script().framesPerService = 3;
    // With a frame sent per acknowledgement, a dropped frame that went unanswered would hold back
    // the next one, and the count would never reach three.
    m_sim.Script().framePerAck = true;
    m_sim.Script().videoPayloads = {std::vector<uint8_t>(key.begin(), key.begin() + 19),
                                    std::vector<uint8_t>(key.begin(), key.begin() + 20),
                                    std::vector<uint8_t>(tagged.begin(), tagged.begin() + 27)};
    CTarqinViewer* viewer = MakeViewer();
    ASSERT_TRUE(StartOn(viewer));
    // Each is answered with a request for the next; none is drawn.
    ASSERT_TRUE(Pump([&] { return Acks() >= 3; }));
    EXPECT_FALSE(viewer->HasPicture());
    CWindowCapture capture;
    ASSERT_TRUE(Grab(viewer, capture));
    EXPECT_TRUE(AllBlack(capture)) << capture.SaveForFailure("short");
    // A whole frame after them is shown.
    ASSERT_TRUE(m_sim.SendRaw(CRecorderSim::VideoPayloadMessage(1, {key}, 3000)));
    EXPECT_TRUE(Pump([&] { return viewer->HasPicture(); }));
}

TEST_F(ViewerTest, ShowsWaveletPicturesBySizeCode)
{
    // Never started, so no frame from a recorder can get in between the ones posted here.
    CTarqinViewer* viewer = MakeViewer();
    struct Case {
        uint8_t code;
        int width, height;
        COLORREF color;
        bool shown;
    } cases[] = {
        {0, 360, 243, RGB(200, 30, 30), true},
        {3, 720, 243, RGB(30, 200, 30), true},
        {4, 720, 486, RGB(30, 30, 200), true},
        // Code 7 keeps the last size: a 720 x 486 picture is shown, one of
        // another size is refused and the last picture stays.
        {7, 720, 486, RGB(200, 200, 30), true},
        {7, 360, 243, RGB(30, 200, 200), false},
    };
    // The colour that should be on the window now. The first case is a shown one, so it is set
    // before a refused picture needs it.
    COLORREF last = 0;
    for (const Case& c : cases) {
        const std::vector<uint8_t> picture = EncodeOrdalisSolid(c.width, c.height, GetRValue(c.color),
                                                                GetGValue(c.color), GetBValue(c.color));
        // Any kind but MPEG-4 is a wavelet picture; it comes as a message
        // when the client has no frame callback.
        ASSERT_TRUE(viewer->PostMessage(WM_DVR_FRAME, 0, reinterpret_cast<LPARAM>(NewFrameBlock(0, picture, c.code))));
        const COLORREF expected = c.shown ? c.color : last;
        CWindowCapture capture;
        // The frame is posted, so it is handled only when the loop runs; the window is grabbed
        // again on each turn until the colour is there.
        const bool seen = Pump([&] {
            return Grab(viewer, capture) && NearColor(AverageColor(capture, RECT{100, 80, 250, 160}), expected, 12);
        }, 5000);
        EXPECT_TRUE(seen) << "code " << int(c.code) << " " << c.width << "x" << c.height << " "
                          << capture.SaveForFailure("wavelet");
        // For a refused picture the condition above can hold at once, because the old colour is
        // still showing. The loop runs another 200 ms so that the posted frame is really handled
        // before the colour is checked again.
        if (!c.shown) {
            Pump([] { return false; }, 200);
            ASSERT_TRUE(Grab(viewer, capture));
            EXPECT_TRUE(NearColor(AverageColor(capture, RECT{100, 80, 250, 160}), last, 12));
        }
        if (c.shown)
            last = c.color;
    }
    // A truncated picture changes nothing.
    std::vector<uint8_t> cut = EncodeOrdalisSolid(720, 486, 255, 255, 255);
    cut.resize(cut.size() / 2);
    // Sent and not posted: the window has handled the frame when the call returns, so the grab
    // below needs no waiting.
    viewer->SendMessage(WM_DVR_FRAME, 0, reinterpret_cast<LPARAM>(NewFrameBlock(0, cut, 4)));
    CWindowCapture capture;
    ASSERT_TRUE(Grab(viewer, capture));
    EXPECT_TRUE(NearColor(AverageColor(capture, RECT{100, 80, 250, 160}), last, 12));
    // Repainting draws the wavelet picture again from the buffer.
    viewer->Redraw();
    ASSERT_TRUE(Grab(viewer, capture));
    EXPECT_TRUE(NearColor(AverageColor(capture, RECT{10, 10, 340, 230}), last, 12));
}

TEST_F(ViewerTest, FramesKeepComingWhileTheMouseRepaints)
{
    const tagQuarterStreams& streams = QuarterStreams(240);
    m_sim.Script().framesPerService = 60;
    m_sim.Script().framePerAck = true;
    m_sim.Script().videoPayloads = {Payload(streams.key, true), Payload(streams.delta, false)};
    CTarqinViewer* viewer = MakeViewer();
    viewer->ShowMDArea(true);
    ASSERT_TRUE(StartOn(viewer));
    int x = 0;
    // Every move repaints the picture and the grid on this thread while the
    // worker draws the frames.
    EXPECT_TRUE(Pump([&] {
        // Steps of 7 wrap at 350, giving 50 positions from 0 to 343, all inside the picture's
        // width.
        x = (x + 7) % 350;
        // The condition itself does the work: each time Pump asks, this call runs the mouse
        // handler to its end on the test's thread. If the two threads blocked each other, the
        // sixty acknowledgements would not come.
        viewer->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(x, 100));
        return Acks() >= 60;
    }, 60000));
    EXPECT_TRUE(viewer->HasPicture());
}

TEST_F(ViewerTest, StopPaintsBlack)
{
    CTarqinViewer* viewer = MakeViewer();
    // Never started.
    EXPECT_TRUE(viewer->Stop());
    CWindowCapture capture;
    ASSERT_TRUE(Grab(viewer, capture));
    EXPECT_TRUE(AllBlack(capture));

    const tagQuarterStreams& streams = QuarterStreams(240);
    m_sim.Script().framesPerService = 1;
    m_sim.Script().videoPayloads = {Payload(streams.key, true)};
    ASSERT_TRUE(StartOn(viewer));
    ASSERT_TRUE(Pump([&] { return viewer->HasPicture(); }));
    EXPECT_TRUE(viewer->Stop());
    EXPECT_FALSE(viewer->HasPicture());
    // The recorder's side notices the closed connection a little after Stop returns, so this is
    // waited for, whereas HasPicture must be false at once.
    EXPECT_TRUE(Pump([&] { return m_sim.ClosedConnections() >= 1; }));
    ASSERT_TRUE(Grab(viewer, capture));
    EXPECT_TRUE(AllBlack(capture)) << capture.SaveForFailure("stopped");
}
