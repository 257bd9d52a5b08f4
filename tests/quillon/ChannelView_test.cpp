// A channel window and its video stream against the recorder simulator on
// loopback: real MPEG-4 pictures, tagged, at 30 a second, decoded and drawn
// into a real window under Xvfb.
#include "framework/Framework.h"

#include "peers/RecorderSim.h"
#include "quillon/ChannelViewDlg.h"
#include "quillon/HostNames.h"
#include "quillon/LiveSettings.h"
#include "quillon/PollContent.h"
#include "support/Gtest.h"
#include "support/WindowCapture.h"
#include "tools/sample_archive/SampleMedia.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr DWORD kGuardMs = 20000;  // a bound for a hang, not a speed check

// The view a channel window reports to: it keeps what it was told.
class CViewStandIn : public CWnd {
public:
    BOOL Make()
    {
        LPCSTR cls = AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_ARROW));
        return CreateEx(0, cls, "view", WS_POPUP | WS_VISIBLE, 20, 20, 400, 300, nullptr, nullptr);
    }
    std::vector<std::pair<WPARAM, LPARAM>> m_statuses;

protected:
    afx_msg LRESULT OnChannelStatus(WPARAM status, LPARAM window)
    {
        m_statuses.emplace_back(status, window);
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CViewStandIn, CWnd)
    ON_MESSAGE(WM_CHANNEL_STATUS, OnChannelStatus)
END_MESSAGE_MAP()

// Pictures of both sizes, encoded once for all tests.
struct Pictures {
    std::vector<SamplePicture> ntsc = EncodeSamplePictures(352, 240, 60, 30, 1);
    std::vector<SamplePicture> pal = EncodeSamplePictures(352, 288, 60, 30, 2);
};
const Pictures& SamplePictures()
{
    static Pictures pictures;
    return pictures;
}

// The recorder payload of picture n of a stream at 30 a second.
std::vector<uint8_t> Payload(uint8_t channel, int n, bool ntsc, const SamplePicture& picture)
{
    VideoPayloadSpec spec;
    spec.channel = channel;
    spec.keyFrame = picture.keyFrame;
    spec.ntsc = ntsc;
    spec.pictureTime = LiveStamp(kLiveStart, n, 30).seconds;
    spec.pictureMs = LivePictureIndex(n);  // a recorder's picture index
    return MakeVideoPayload(spec, picture.bitstream);
}

class ChannelView : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_LiveSettings = tagLiveSettings();
        g_LiveSettings.captionName = true;
        ASSERT_FALSE(SamplePictures().ntsc.empty());
        ASSERT_TRUE(sim.Start());
        sim.Script().content = {{0x0C01, {}}, {0x0E01, {}}};  // video channel 1, marked
        sim.Script().liveVideo = [](uint8_t channel, int n) {
            const auto& p = SamplePictures().ntsc;
            return Payload(channel, n, true, p[n % p.size()]);
        };
        ASSERT_TRUE(view.Make());
        window.reset(new CChannelViewDlg(3, &view));
        ASSERT_TRUE(window->CreateWindowIn(&view));
        window->MoveWindow(0, 0, 352, 240);
        window->ShowWindow(SW_SHOW);

        std::memset(&record, 0, sizeof record);
        std::strcpy(record.name, "Yard");
        std::strcpy(record.address, "127.0.0.1");
        record.livePort = sim.Port();
        std::strcpy(record.liveLogin.user, "viewer");
        items[0] = {0x0E01, kContentVideo, 1, 1, 0, nullptr};
        record.contentItems = items;
        record.contentCount = 1;
        window->m_nRow = 0;
        window->m_nChannel = 1;
        window->m_recordOf = [this](int) { return &record; };
    }
    void TearDown() override
    {
        if (window && window->m_hWnd) {
            window->Disconnect(true);
            window->DestroyWindow();
        }
        window.reset();
        view.DestroyWindow();
        sim.Stop();
        g_LiveSettings = tagLiveSettings();
    }
    CVideoNetCtrl* Stream() { return window->Stream(); }

    CRecorderSim sim;
    CViewStandIn view;
    std::unique_ptr<CChannelViewDlg> window;
    tagDVrInfo record;
    tagContentItem items[1];
};

TEST_F(ChannelView, ShowsTheRecordersPicturesInItsWindow)
{
    window->Connect(&record);
    ASSERT_TRUE(window->IsConnected());
    // The login's acknowledgement reaches the stream through this thread's
    // messages: wait while answering them.
    EXPECT_TRUE(PumpUntil([&] { return sim.CountRequests(REQ_ADD_SERVICE) == 1; }, kGuardMs));
    ASSERT_TRUE(PumpUntil([&] { return window->m_nPictures > 10; }, kGuardMs));
    EXPECT_TRUE(window->IsPictureShown());
    EXPECT_EQ(window->StatusText(), "");
    // The sample pattern: a grey ramp over the whole picture, so the window
    // holds many grey levels and no black beyond the blanked edge rows.
    CWindowCapture shot;
    ASSERT_TRUE(PumpUntil([&] {
        window->Repaint();
        return shot.Capture(window->m_hWnd) && shot.CountColor(CRect(0, 10, 352, 230), RGB(0, 0, 0), 8) < 352 * 4;
    })) << shot.SaveForFailure("channel_picture");
    int levels = 0;
    for (int x = 0; x < 352; x += 16)
        levels += shot.Pixel(x, 120) != shot.Pixel(x + 8, 120) ? 1 : 0;
    EXPECT_GT(levels, 10) << shot.SaveForFailure("channel_ramp");
    EXPECT_EQ(Stream()->m_nCorrupted, 0);
}

TEST_F(ChannelView, NothingIsDecodedBeforeTheFirstKeyFrame)
{
    // The stream starts five pictures after a key frame; the next comes 25
    // frames later.
    sim.Script().liveVideo = [](uint8_t channel, int n) {
        const auto& p = SamplePictures().ntsc;
        return Payload(channel, n, true, p[(n + 5) % p.size()]);
    };
    window->Connect(&record);
    ASSERT_TRUE(PumpUntil([&] { return Stream()->m_nDecoded > 0; }, kGuardMs));
    EXPECT_FALSE(SamplePictures().ntsc[5].keyFrame);
    EXPECT_GE(Stream()->m_nFramesSeen.load(), 26) << "the first picture is the key frame at 25";
    EXPECT_EQ(Stream()->m_nDecodeErrors, 0);
}

TEST_F(ChannelView, PicturesOfBothSizesAlternate)
{
    // Thirty pictures of 352 x 240, thirty of 352 x 288, and again.
    sim.Script().liveVideo = [](uint8_t channel, int n) {
        const bool ntsc = (n / 30) % 2 == 0;
        const auto& p = ntsc ? SamplePictures().ntsc : SamplePictures().pal;
        return Payload(channel, n, ntsc, p[n % 30]);
    };
    window->Connect(&record);
    ASSERT_TRUE(PumpUntil([&] { return Stream()->m_nDecoded288 > 5 && Stream()->m_nDecoded240 > 25; }, kGuardMs));
    EXPECT_EQ(Stream()->m_nDecodeErrors, 0);
}

TEST_F(ChannelView, AWrongTagShowsCorruptedThenPicturesAgain)
{
    sim.Script().liveVideo = [](uint8_t channel, int n) {
        const auto& p = SamplePictures().ntsc;
        std::vector<uint8_t> payload = Payload(channel, n, true, p[n % p.size()]);
        if (n == 3)
            payload[2] ^= 0xFF;  // the tag no longer matches
        return payload;
    };
    window->Connect(&record);
    ASSERT_TRUE(PumpUntil([&] { return Stream()->m_nCorrupted == 1 && Stream()->m_nDecoded > 10; }, kGuardMs));
}

TEST_F(ChannelView, AFrameShorterThanItsSubHeaderIsDropped)
{
    sim.Script().liveVideo = [](uint8_t channel, int n) {
        const auto& p = SamplePictures().ntsc;
        std::vector<uint8_t> payload = Payload(channel, n, true, p[n % p.size()]);
        if (n % 30 == 1)
            payload.resize(24);  // a tag and part of the sub-header
        return payload;
    };
    window->Connect(&record);
    ASSERT_TRUE(PumpUntil([&] { return Stream()->m_nFramesSeen > 40; }, kGuardMs));
    EXPECT_EQ(Stream()->m_nCorrupted, 0) << "no tag check of a frame without its sub-header";
    EXPECT_GT(Stream()->m_nShortDropped, 0);
}

// The program's host book looks names up with a resolver that stalls (as
// one does whose name servers cannot be reached) until the test lets it
// answer: "recorder.test" is the simulator's loopback address, any other
// name does not exist.
class CStallingResolver {
public:
    CStallingResolver() : m_state(std::make_shared<State>())
    {
        CHostNames::Shared().Forget();
        std::shared_ptr<State> state = m_state;
        CHostNames::Shared().SetLookup([state](const std::string& name, uint32_t& address) {
            ++state->lookups;
            ::WaitForSingleObject(state->answer, kGuardMs);
            address = name == "recorder.test" ? 0x7F000001 : 0;
            return address ? HostAnswer::kAddress : HostAnswer::kNoSuchHost;
        });
    }
    ~CStallingResolver()
    {
        Answer();
        CHostNames::Shared().SetLookup(
            [](const std::string& name, uint32_t& address) { return LookUpHost(name.c_str(), address); });
        CHostNames::Shared().Forget();
    }
    void Answer() { ::SetEvent(m_state->answer); }
    int Lookups() const { return m_state->lookups; }

private:
    struct State {
        HANDLE answer = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
        std::atomic<int> lookups{0};
        ~State() { ::CloseHandle(answer); }
    };
    std::shared_ptr<State> m_state;
};

// A recorder known by a name: its lookup never holds up the window thread,
// and all of its channel windows share one lookup.
TEST_F(ChannelView, ARecordersNameIsLookedUpOnceAndOffTheWindowThread)
{
    CStallingResolver resolver;
    std::strcpy(record.address, "recorder.test");
    window->Connect(&record);
    EXPECT_TRUE(window->IsConnected());
    EXPECT_EQ(window->StatusText(), "Loading ...");
    CChannelViewDlg second(4, &view);
    ASSERT_TRUE(second.CreateWindowIn(&view));
    second.m_nRow = 0;
    second.m_nChannel = 1;
    second.m_recordOf = [this](int) { return &record; };
    second.Connect(&record);
    EXPECT_TRUE(second.IsConnected());
    ASSERT_TRUE(PumpUntil([&] { return resolver.Lookups() == 1; }, kGuardMs));
    EXPECT_EQ(sim.Connections(), 0) << "logged in before the address was known";
    resolver.Answer();
    ASSERT_TRUE(PumpUntil([&] { return window->m_nPictures > 3 && second.m_nPictures > 3; }, kGuardMs));
    EXPECT_EQ(resolver.Lookups(), 1);
    EXPECT_TRUE(view.m_statuses.empty());
    second.Disconnect(true);
    second.DestroyWindow();
}

// A name the resolver does not know fails like a connection that cannot be
// made: "Connection failed." and the view is told.
TEST_F(ChannelView, ANameThatDoesNotResolveFailsTheConnection)
{
    CStallingResolver resolver;
    std::strcpy(record.address, "nowhere.test");
    window->Connect(&record);
    EXPECT_TRUE(window->IsConnected());
    resolver.Answer();
    ASSERT_TRUE(PumpUntil([&] { return !view.m_statuses.empty(); }, kGuardMs));
    EXPECT_EQ(view.m_statuses[0].first, WPARAM(NET_ERR_CLOSED));
    EXPECT_EQ(window->StatusText(), "Connection failed.");
    EXPECT_EQ(sim.Connections(), 0);
}

TEST_F(ChannelView, ADropMidStreamReconnects)
{
    sim.Script().liveDropAfter = 40;
    window->Connect(&record);
    ASSERT_TRUE(PumpUntil([&] { return sim.Connections() >= 2 && window->m_nPictures > 0; }, kGuardMs));
    // Each new connection's video is accepted, so the retries never run out.
    ASSERT_TRUE(PumpUntil([&] { return sim.Connections() >= 3; }, kGuardMs));
    EXPECT_TRUE(view.m_statuses.empty());
    EXPECT_TRUE(window->IsConnected());
}

TEST_F(ChannelView, StopEndsTheDecodeThreadWhileItWaits)
{
    sim.Script().liveFrames = 1;
    window->Connect(&record);
    ASSERT_TRUE(PumpUntil([&] { return Stream()->m_nFramesSeen == 1; }, kGuardMs));
    window->Disconnect(true);
    EXPECT_FALSE(Stream()->IsRunning());
    EXPECT_FALSE(window->IsConnected());
}

TEST_F(ChannelView, ARefusedLoginIsReportedAtOnce)
{
    sim.Script().loginStatus = ST_AUTH_FAILED;
    window->Connect(&record);
    ASSERT_TRUE(PumpUntil([&] { return !view.m_statuses.empty(); }, kGuardMs));
    EXPECT_EQ(view.m_statuses[0], std::make_pair(WPARAM(ST_AUTH_FAILED), LPARAM(3)));
    EXPECT_EQ(window->StatusText(), "User name or password is incorrect.");
    EXPECT_EQ(sim.Connections(), 1) << "no retry";
}

TEST_F(ChannelView, ALostConnectionIsRetriedFiveTimesThenReported)
{
    // The recorder hangs up at every video request, before it accepts one.
    sim.Script().closeAfterRequest = REQ_ADD_SERVICE;
    window->Connect(&record);
    ASSERT_TRUE(PumpUntil([&] { return !view.m_statuses.empty(); }, 60000));
    EXPECT_EQ(view.m_statuses[0], std::make_pair(WPARAM(NET_ERR_CLOSED), LPARAM(3)));
    EXPECT_EQ(sim.Connections(), 6);
    EXPECT_EQ(window->StatusText(), "Connection closed.");
}

TEST_F(ChannelView, ALocalErrorShowsNetworkErrorAndReconnects)
{
    window->Connect(&record);
    ASSERT_TRUE(PumpUntil([&] { return window->m_nPictures > 0; }, kGuardMs));
    window->SendMessage(WM_CHANNEL_STATUS, NET_ERR_SEND, 0);
    EXPECT_TRUE(window->IsConnected());
    EXPECT_TRUE(PumpUntil([&] { return sim.Connections() == 2; }, kGuardMs));
    EXPECT_TRUE(view.m_statuses.empty());
}

}  // namespace

namespace {

// A channel window that draws through DirectDraw, with the screen's size
// as the test sets it.
class DirectDrawChannelView : public ChannelView {
protected:
    void SetUp() override
    {
        ChannelView::SetUp();
        window->DestroyWindow();
        g_LiveSettings.displayMode = 1;
        window.reset(new CChannelViewDlg(3, &view));
        window->m_screenSize = [this](int& width, int& height) {
            width = screenWidth;
            height = screenHeight;
        };
        ASSERT_TRUE(window->CreateWindowIn(&view));
        window->MoveWindow(0, 0, 352, 240);
        window->ShowWindow(SW_SHOW);
        window->m_nRow = 0;
        window->m_nChannel = 1;
        window->m_recordOf = [this](int) { return &record; };
    }
    std::atomic<int> screenWidth{1280};
    std::atomic<int> screenHeight{1024};
};

// Event icons: the frame's event bits name content-table words; a motion
// word shows the motion icon at (5, height - 56), an input alarm the alarm
// icon, 47 pixels further when both show.
TEST_F(ChannelView, EventBitsShowTheirIconsSideBySide)
{
    g_LiveSettings.captionEvent = true;
    sim.Script().liveFrames = 0;  // connected, but the pictures come from the test
    record.contentTable[3] = 0x1201;  // motion, channel 1
    record.contentTable[5] = 0x1002;  // input alarm 2
    record.contentTable[6] = 0x1402;  // another kind
    window->Connect(&record);
    ASSERT_TRUE(window->IsConnected());
    // A mid-grey picture with the given event bits, drawn as the decode
    // thread draws.
    std::vector<uint8_t> grey(352 * 240 * 3, 0x80);
    BITMAPINFOHEADER info = {};
    info.biSize = sizeof info;
    info.biWidth = 352;
    info.biHeight = 240;
    info.biPlanes = 1;
    info.biBitCount = 24;
    auto show = [&](uint32_t bits) {
        tagVIDEOFRAME header = {};
        header.kind = FRAME_VIDEO;
        header.ntsc = 1;
        header.gopNumber = bits;
        WaitForSingleObject(window->DrawingMutex(), INFINITE);
        window->ShowPicture(grey.data(), info, header);
        ReleaseMutex(window->DrawingMutex());
    };
    const COLORREF motion = RGB(0x30, 0xE0, 0x30), alarm = RGB(0xFF, 0xD0, 0x00);
    const CRect first(5, 240 - 56, 5 + 42, 240 - 24), second(52, 240 - 56, 52 + 42, 240 - 24);
    CWindowCapture shot;
    const struct {
        uint32_t bits;
        int motionFirst, alarmFirst, alarmSecond;  // counts expected above 0 (1) or 0 (0)
    } cases[] = {
        {(1u << 3) | (1u << 5), 1, 0, 1},
        {1u << 5, 0, 1, 0},
        {1u << 3, 1, 0, 0},
        {1u << 6, 0, 0, 0},
        {0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        show(c.bits);
        ASSERT_TRUE(shot.Capture(window->m_hWnd)) << c.bits;
        EXPECT_EQ(shot.CountColor(first, motion, 8) > 40, c.motionFirst == 1) << shot.SaveForFailure("icons") << c.bits;
        EXPECT_EQ(shot.CountColor(first, alarm, 8) > 40, c.alarmFirst == 1) << c.bits;
        EXPECT_EQ(shot.CountColor(second, alarm, 8) > 40, c.alarmSecond == 1) << c.bits;
        // Around the icons the picture shows through.
        EXPECT_EQ(shot.Pixel(1, 240 - 50), RGB(0x80, 0x80, 0x80)) << c.bits;
    }
    // Caption bit 8 off: no icons.
    g_LiveSettings.captionEvent = false;
    show((1u << 3) | (1u << 5));
    ASSERT_TRUE(shot.Capture(window->m_hWnd));
    EXPECT_EQ(shot.CountColor(first, motion, 8), 0);
}

}  // namespace

TEST_F(DirectDrawChannelView, TheRendererIsMadeAgainOnlyWhenTheScreenSizeChanges)
{
    ASSERT_EQ(window->m_nRendererCreations, 1);  // at initialisation, for 288 rows
    window->Connect(&record);
    ASSERT_TRUE(PumpUntil([&] { return window->m_nPictures > 10; }, kGuardMs));
    // The pictures are 240 rows: made again once for them, then kept.
    EXPECT_EQ(window->m_nRendererCreations, 2);
    screenWidth = 1024;
    screenHeight = 768;
    const int seen = window->m_nPictures;
    ASSERT_TRUE(PumpUntil([&] { return window->m_nPictures > seen + 10; }, kGuardMs));
    EXPECT_EQ(window->m_nRendererCreations, 3);
    // The pictures still reach the window through the new renderer.
    CWindowCapture shot;
    EXPECT_TRUE(PumpUntil([&] {
        return shot.Capture(window->m_hWnd) && shot.CountColor(CRect(0, 10, 352, 230), RGB(0, 0, 0), 8) < 352 * 4;
    })) << shot.SaveForFailure("ddraw_after_screen_change");
}

TEST_F(ChannelView, ThePictureBeingDraggedShowsTheDragCursor)
{
    HINSTANCE module = AfxFindResourceHandle(MAKEINTRESOURCEA(151), RT_GROUP_CURSOR);
    HCURSOR drag = ::LoadCursorA(module, MAKEINTRESOURCEA(151));
    ASSERT_NE(drag, nullptr);
    window->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 20));
    EXPECT_TRUE(window->m_bDragMark);
    EXPECT_EQ(::GetCursor(), drag);
    window->SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(window->m_hWnd), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(::GetCursor(), drag);
    window->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(20, 20));
    EXPECT_FALSE(window->m_bDragMark);
    EXPECT_EQ(::GetCursor(), ::LoadCursor(nullptr, IDC_ARROW));
    window->SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(window->m_hWnd), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(::GetCursor(), ::LoadCursor(nullptr, IDC_ARROW));
}
