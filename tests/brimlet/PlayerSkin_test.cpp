// The archive player's skin and controls as the operator sees them: the
// real main window (frame, main view, control panel) under Xvfb, captured
// and compared with the skin bitmaps it is drawn from.
#include "framework/Framework.h"

#include "support/Gtest.h"
#include "support/WindowCapture.h"

#include "brimlet/PBNetCtrl.h"
#include "brimlet/PlayerControlDlg.h"
#include "brimlet/PlayerTexts.h"
#include "brimlet/PlayerWnd.h"
#include "brimlet/PlayerWnd.h"
#include "resources/brimlet/BrimletRes.h"
#include "tests/moravel/media/MediaTestSupport.h"
#include "tools/sample_archive/SampleArchive.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

const COLORREF kSkinBlue = RGB(79, 117, 222);

// A bitmap resource of the program as RGB pixels, top row first.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<COLORREF> pixels;
    COLORREF At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

Picture LoadPicture(UINT id)
{
    Picture picture;
    HBITMAP bitmap = static_cast<HBITMAP>(::LoadImageA(AfxGetResourceHandle(), MAKEINTRESOURCEA(id), IMAGE_BITMAP, 0,
                                                       0, LR_CREATEDIBSECTION));
    if (!bitmap)
        return picture;
    BITMAP info = {};
    ::GetObjectA(bitmap, sizeof(info), &info);
    BITMAPINFO header = {};
    header.bmiHeader.biSize = sizeof(header.bmiHeader);
    header.bmiHeader.biWidth = info.bmWidth;
    header.bmiHeader.biHeight = -info.bmHeight;
    header.bmiHeader.biPlanes = 1;
    header.bmiHeader.biBitCount = 32;
    header.bmiHeader.biCompression = BI_RGB;
    std::vector<DWORD> rows(static_cast<size_t>(info.bmWidth) * info.bmHeight);
    HDC screen = ::GetDC(nullptr);
    int lines = ::GetDIBits(screen, bitmap, 0, info.bmHeight, rows.data(), &header, DIB_RGB_COLORS);
    ::ReleaseDC(nullptr, screen);
    ::DeleteObject(bitmap);
    if (lines != info.bmHeight)
        return picture;
    picture.width = info.bmWidth;
    picture.height = info.bmHeight;
    for (DWORD v : rows)
        picture.pixels.push_back(RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF));
    return picture;
}

// How many pixels of the part `part` of the bitmap differ from what the
// capture shows with the bitmap's top left at (x, y).
int Differences(const CWindowCapture& capture, const Picture& picture, int x, int y, const RECT& part)
{
    int differ = 0;
    for (int py = part.top; py < part.bottom; ++py)
        for (int px = part.left; px < part.right; ++px)
            if (capture.Pixel(x + px, y + py) != picture.At(px, py))
                ++differ;
    return differ;
}

class PlayerSkinTest : public ::testing::Test {
protected:
    // On the 1280 x 1024 screen also at the larger test size, clear of
    // the drawing tests' corner.
    static constexpr int kX = 760;
    static constexpr int kY = 520;

    void SetUp() override
    {
        g_strProgramTitle = "Brimlet";
        frame = NewPlayerFrame();
        ASSERT_TRUE(frame->CreateFrame(g_strProgramTitle));
        // The view asks for an archive as soon as it runs; these tests
        // need none, so that request is taken off the queue.
        MSG msg;
        while (::PeekMessageA(&msg, PlayerViewOf(frame)->m_hWnd, WM_PLAYER_OPEN, WM_PLAYER_OPEN, PM_REMOVE)) {
        }
        ::SetWindowPos(frame->m_hWnd, HWND_TOPMOST, kX, kY, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
        view = PlayerViewOf(frame);
        ASSERT_EQ(g_pPlayerWnd, view);
        panel = view->ControlPanel();
        ASSERT_NE(panel, nullptr);
        frame->UpdateWindow();
    }
    void TearDown() override
    {
        if (frame->m_hWnd)
            frame->DestroyWindow();
        delete frame;
        brimlet::g_nPlaybackVolume = 100;
        AfxDeleteTempObjects();
    }

    // Waits until the window shows the bitmap (or the part of it) at (x, y).
    bool Shows(HWND window, UINT id, int x = 0, int y = 0, RECT part = {0, 0, 0, 0})
    {
        Picture picture = LoadPicture(id);
        if (picture.pixels.empty())
            return false;
        if (part.right == 0)
            part = {0, 0, picture.width, picture.height};
        ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        return PumpUntil([&] { return capture.Capture(window) && Differences(capture, picture, x, y, part) == 0; },
                         5000);
    }
    bool ButtonShows(int id, UINT bitmap) { return Shows(::GetDlgItem(panel->m_hWnd, id), bitmap); }
    CRect PlaceInPanel(int id)
    {
        CRect rect;
        ::GetWindowRect(::GetDlgItem(panel->m_hWnd, id), &rect);
        panel->ScreenToClient(&rect);
        return rect;
    }
    void EnableControls()
    {
        panel->EnableControls(true);
        ASSERT_TRUE(PumpUntil([&] { return ::IsWindowEnabled(::GetDlgItem(panel->m_hWnd, IDC_PLAY)) != FALSE; }));
    }
    static void Press(CWnd& control, int x, int y)
    {
        control.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    }
    static void Drag(CWnd& control, int x, int y)
    {
        control.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, y));
    }
    static void Release(CWnd& control, int x, int y)
    {
        control.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    }

    CMainFrame* frame = nullptr;
    CPlayerWnd* view = nullptr;
    CPlayerControlDlg* panel = nullptr;
    CWindowCapture capture;
};

TEST_F(PlayerSkinTest, MainViewShowsFramesAndLogoOnThePanelBlue)
{
    // At the first size, and larger: the skin follows the client size.
    for (CSize size : {CSize(kPlayerMinWidth, kPlayerMinHeight), CSize(500, 400)}) {
        frame->SetWindowPos(nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        CRect client;
        view->GetClientRect(&client);
        ASSERT_EQ(client.Size(), size);
        const int w = client.Width(), h = client.Height();
        // Each piece where the skin puts it; only the part that shows is
        // compared: the frame's window region leaves out the first two rows
        // and columns, and children cover the rest (title label (17, 6) to
        // (w - 185, 28), buttons from y 10, the picture inside the panel
        // frame, control panel from (6, h - 74)).
        const struct {
            UINT id;
            int x, y;
            RECT part;
            const char* what;
        } pieces[] = {
            {221, 0, 0, {2, 2, 13, 14}, "outer frame, top left"},
            {218, 26, 0, {0, 2, 26, 6}, "outer frame, top edge"},
            {224, w - 12, 0, {0, 2, 12, 10}, "outer frame, top right"},
            {220, 0, 52, {2, 0, 5, 26}, "outer frame, left edge"},
            {219, 0, h - 18, {2, 0, 6, 18}, "outer frame, bottom left"},
            {205, 15, 24, {0, 4, 6, 13}, "panel frame, top left"},
            {204, 15, 43, {0, 0, 6, 20}, "panel frame, left edge"},
            {IDB_LOGO, w - 186, 6, {1, 0, 88, 18}, "logo"},
        };
        for (const auto& p : pieces)
            EXPECT_TRUE(Shows(view->m_hWnd, p.id, p.x, p.y, p.part))
                << p.what << " at " << w << " x " << h << ", see " << capture.SaveForFailure("player_skin");
        // Between the frames, the panel blue.
        EXPECT_TRUE(capture.AllColor(CRect(6, 44, 14, h - 90), kSkinBlue))
            << "see " << capture.SaveForFailure("player_fill");
    }
}

TEST_F(PlayerSkinTest, TitleLabelShowsTheTitleAndTheArchive)
{
    CSkinLabel& title = view->TitleLabel();
    EXPECT_EQ(title.GetDlgCtrlID(), IDC_TITLE_LABEL);
    EXPECT_TRUE(title.m_bEllipsis);
    EXPECT_STREQ(title.GetText(), "    Brimlet");
    EXPECT_EQ(title.IsActive(), 0);
    CRect rect;
    title.GetWindowRect(&rect);
    view->ScreenToClient(&rect);
    EXPECT_EQ(rect, CRect(17, 6, 17 + kPlayerMinWidth - 202, 28));
    // The inactive background, then the active one once an archive plays;
    // the playback thread names the archive.
    EXPECT_TRUE(PumpUntil([&] {
        return capture.Capture(title.m_hWnd) && capture.CountColor(CRect(0, 0, 40, 4), RGB(0x9A, 0xA8, 0xD0)) > 0;
    })) << "see " << capture.SaveForFailure("title_inactive");
    view->SetTitle("    sample - Channel 1");
    EXPECT_TRUE(PumpUntil([&] { return std::string(title.GetText()) == "    sample - Channel 1"; }));
    EXPECT_EQ(title.IsActive(), 1);
    title.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    EXPECT_TRUE(PumpUntil([&] {
        return capture.Capture(title.m_hWnd) && capture.CountColor(CRect(0, 0, 40, 4), RGB(0xC8, 0xD4, 0xF8)) > 0;
    })) << "see " << capture.SaveForFailure("title_active");
}

TEST_F(PlayerSkinTest, TitleButtonsSitInTheTitleBarWithTheirBitmaps)
{
    const struct {
        int id;
        int fromRight;
        UINT bitmap;
    } buttons[] = {
        {IDC_ABOUT, 94, IDB_ABOUT_UP},
        {IDC_MINIMIZE, 69, IDB_MINIMIZE_UP},
        {IDC_MAXIMIZE, 49, IDB_MAXIMIZE_UP},
        {IDC_CLOSE, 24, IDB_CLOSE_UP},
    };
    for (const auto& b : buttons) {
        HWND button = ::GetDlgItem(view->m_hWnd, b.id);
        ASSERT_NE(button, nullptr) << b.id;
        CRect rect;
        ::GetWindowRect(button, &rect);
        view->ScreenToClient(&rect);
        EXPECT_EQ(rect, CRect(kPlayerMinWidth - b.fromRight, 10, kPlayerMinWidth - b.fromRight + 17, 25))
            << b.id;
        EXPECT_TRUE((::GetWindowLongA(button, GWL_STYLE) & BS_TYPEMASK) == BS_OWNERDRAW) << b.id;
        EXPECT_TRUE(Shows(button, b.bitmap)) << b.id << ", see " << capture.SaveForFailure("title_button");
    }
}

TEST_F(PlayerSkinTest, MaximizeButtonMaximizesAndSwapsItsBitmaps)
{
    // Not on top of the other tests' windows while it fills the screen.
    ::SetWindowPos(frame->m_hWnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    HWND button = ::GetDlgItem(view->m_hWnd, IDC_MAXIMIZE);
    ::SendMessageA(button, BM_CLICK, 0, 0);
    EXPECT_TRUE(view->IsMaximized());
    EXPECT_TRUE(::IsZoomed(frame->m_hWnd));
    EXPECT_TRUE(Shows(button, IDB_RESTORE_UP)) << "see " << capture.SaveForFailure("restore_button");
    ::SendMessageA(button, BM_CLICK, 0, 0);
    EXPECT_FALSE(view->IsMaximized());
    EXPECT_FALSE(::IsZoomed(frame->m_hWnd));
    CRect rect;
    frame->GetWindowRect(&rect);
    EXPECT_EQ(rect.Size(), CSize(kPlayerMinWidth, kPlayerMinHeight));
    EXPECT_TRUE(Shows(button, IDB_MAXIMIZE_UP)) << "see " << capture.SaveForFailure("maximize_button");
}

TEST_F(PlayerSkinTest, FrameAndAboutBoxCarryTheProgramIcon)
{
    EXPECT_NE(frame->SendMessage(WM_GETICON, ICON_BIG, 0), 0);
    EXPECT_NE(frame->SendMessage(WM_GETICON, ICON_SMALL, 0), 0);
    CDialog about(IDD_ABOUTBOX);
    ASSERT_TRUE(about.Create(IDD_ABOUTBOX, frame));
    HWND icon = ::GetWindow(about.m_hWnd, GW_CHILD);
    while (icon && (::GetWindowLongA(icon, GWL_STYLE) & SS_TYPEMASK) != SS_ICON)
        icon = ::GetWindow(icon, GW_HWNDNEXT);
    ASSERT_NE(icon, nullptr);
    EXPECT_NE(::SendMessageA(icon, STM_GETICON, 0, 0), 0);
    about.DestroyWindow();
}

TEST_F(PlayerSkinTest, PanelControlsAreLaidOutByTheTable)
{
    CRect client;
    panel->GetClientRect(&client);
    const int w = client.Width();
    ASSERT_EQ(w, kPlayerMinWidth - 12);
    const struct {
        int id;
        int x, y, cx, cy;
    } places[] = {
        {IDC_TIME_SLIDER, 0, 0, w, 20},     {IDC_STEP_BACK, 2, 20, 34, 22},      {IDC_PLAY_BACK, 37, 20, 34, 22},
        {IDC_PAUSE, 78, 20, 19, 22},        {IDC_PLAY, 107, 20, 34, 22},         {IDC_STEP, 142, 20, 34, 22},
        {IDC_SNAPSHOT, 180, 18, 23, 26},    {IDC_PRINT, 203, 18, 23, 26},        {IDC_AUTHENTICITY, 226, 18, 27, 26},
        {IDC_OPEN, 255, 18, 28, 26},        {IDC_SOUND, w - 96, 20, 34, 23},     {IDC_VOLUME, w - 62, 22, 62, 20},
        {IDC_START_LABEL, 0, 44, w / 2, 22}, {IDC_END_LABEL, w / 2, 44, w / 2, 22},
    };
    for (const auto& p : places)
        EXPECT_EQ(PlaceInPanel(p.id), CRect(p.x, p.y, p.x + p.cx, p.y + p.cy)) << p.id;
    // Each button's bitmap fills its place: sized to the bitmap, the same.
    const struct {
        int id;
        UINT bitmap;
    } looks[] = {
        {IDC_STEP_BACK, IDB_STEP_BACK_DISABLED}, {IDC_PLAY_BACK, IDB_PLAY_BACK_DISABLED}, {IDC_PAUSE, IDB_PAUSE_DISABLED},
        {IDC_PLAY, IDB_PLAY_DISABLED},          {IDC_STEP, IDB_STEP_DISABLED},           {IDC_SNAPSHOT, IDB_SNAPSHOT_DISABLED},
        {IDC_PRINT, IDB_PRINT_DISABLED},        {IDC_AUTHENTICITY, IDB_CHECK_DISABLED},  {IDC_OPEN, IDB_OPEN_UP},
        {IDC_SOUND, IDB_SOUND_ON},
    };
    for (const auto& l : looks) {
        Picture picture = LoadPicture(l.bitmap);
        EXPECT_EQ(PlaceInPanel(l.id).Size(), CSize(picture.width, picture.height)) << l.id;
        EXPECT_TRUE(ButtonShows(l.id, l.bitmap)) << l.id << ", see " << capture.SaveForFailure("panel_button");
    }
    // The labels' texts before an archive, on the inactive background.
    EXPECT_STREQ(panel->StartLabel().GetText(), static_cast<LPCSTR>(LoadPlayerText(24)));
    EXPECT_STREQ(panel->EndLabel().GetText(), static_cast<LPCSTR>(LoadPlayerText(25)));
    EXPECT_EQ(panel->StartLabel().IsActive(), 0);
}

TEST_F(PlayerSkinTest, PlayStateShowsThePressedBitmapOfItsButton)
{
    EnableControls();
    const struct {
        int state;
        UINT back, pause, play;
    } cases[] = {
        {CPlayerControlDlg::kPlaying, IDB_PLAY_BACK_UP, IDB_PAUSE_UP, IDB_PLAY_DOWN},
        {CPlayerControlDlg::kPlayingBack, IDB_PLAY_BACK_DOWN, IDB_PAUSE_UP, IDB_PLAY_UP},
        {CPlayerControlDlg::kPaused, IDB_PLAY_BACK_UP, IDB_PAUSE_DOWN, IDB_PLAY_UP},
        {5, IDB_PLAY_BACK_UP, IDB_PAUSE_UP, IDB_PLAY_UP},  // no state of a button: all plain
    };
    for (const auto& c : cases) {
        panel->SetPlayState(c.state);
        EXPECT_EQ(panel->PlayState(), c.state);
        EXPECT_TRUE(ButtonShows(IDC_PLAY_BACK, c.back)) << c.state << ", see " << capture.SaveForFailure("state_back");
        EXPECT_TRUE(ButtonShows(IDC_PAUSE, c.pause)) << c.state << ", see " << capture.SaveForFailure("state_pause");
        EXPECT_TRUE(ButtonShows(IDC_PLAY, c.play)) << c.state << ", see " << capture.SaveForFailure("state_play");
    }
    // Disabled, each shows its disabled bitmap whatever the state.
    panel->SetPlayState(CPlayerControlDlg::kPlaying);
    panel->EnableControls(false);
    ASSERT_TRUE(PumpUntil([&] { return !::IsWindowEnabled(::GetDlgItem(panel->m_hWnd, IDC_PLAY)); }));
    EXPECT_EQ(panel->PlayState(), CPlayerControlDlg::kPaused);
    EXPECT_TRUE(ButtonShows(IDC_PLAY, IDB_PLAY_DISABLED)) << "see " << capture.SaveForFailure("state_disabled");
    EXPECT_TRUE(ButtonShows(IDC_OPEN, IDB_OPEN_UP));
}

TEST_F(PlayerSkinTest, SoundButtonShowsOnAndOffAndLocksTheVolume)
{
    HWND sound = ::GetDlgItem(panel->m_hWnd, IDC_SOUND);
    ASSERT_TRUE(panel->SoundOn());
    ::SendMessageA(sound, BM_CLICK, 0, 0);
    EXPECT_FALSE(panel->SoundOn());
    EXPECT_FALSE(panel->VolumeSlider().IsWindowEnabled());
    EXPECT_TRUE(ButtonShows(IDC_SOUND, IDB_SOUND_OFF)) << "see " << capture.SaveForFailure("sound_off");
    ::SendMessageA(sound, BM_CLICK, 0, 0);
    EXPECT_TRUE(panel->SoundOn());
    EXPECT_TRUE(panel->VolumeSlider().IsWindowEnabled());
    EXPECT_TRUE(ButtonShows(IDC_SOUND, IDB_SOUND_ON)) << "see " << capture.SaveForFailure("sound_on");
}

TEST_F(PlayerSkinTest, VolumeSliderFollowsTheMouseInItsBand)
{
    CPlayerSliderCtrl& volume = panel->VolumeSlider();
    CRect client;
    volume.GetClientRect(&client);
    const int left = client.left + 2, right = client.right - 3;
    auto expected = [&](int x) { return static_cast<int>((x - left) * 128.0 / (right - left) + 0.5); };
    EXPECT_EQ(volume.GetRangeMax(), 128);
    EXPECT_EQ(volume.GetPos(), 100);
    EXPECT_EQ(volume.GetFaceColor(), RGB(125, 125, 255));
    const struct {
        int x, y;
        int volume;  // -1: unchanged
    } clicks[] = {
        {0, 5, 0},                                  // far left
        {right, 5, 128},                            // right end
        {client.right + 40, 6, 128},                // past it
        {(left + right) / 2, 2, expected((left + right) / 2)},
        {left + 7, 10, expected(left + 7)},
        {left + 7, 1, -1},                          // above the band
        {left + 7, 11, -1},                         // below it
    };
    for (const auto& c : clicks) {
        volume.SetPos(64);
        brimlet::g_nPlaybackVolume = 64;
        Press(volume, c.x, c.y);
        Release(volume, c.x, c.y);
        int want = c.volume < 0 ? 64 : c.volume;
        EXPECT_EQ(volume.GetPos(), want) << "x " << c.x << " y " << c.y;
        EXPECT_EQ(brimlet::g_nPlaybackVolume.load(), want) << "x " << c.x << " y " << c.y;
        EXPECT_FALSE(volume.IsDragging());
    }
    // A drag: moves in the band follow, moves outside it do not; the
    // release sets the position wherever it is.
    Press(volume, left, 5);
    EXPECT_EQ(brimlet::g_nPlaybackVolume.load(), 0);
    Drag(volume, left + 20, 8);
    EXPECT_EQ(brimlet::g_nPlaybackVolume.load(), expected(left + 20));
    Drag(volume, left + 30, 15);
    EXPECT_EQ(brimlet::g_nPlaybackVolume.load(), expected(left + 20));
    Release(volume, left + 40, 18);
    EXPECT_EQ(brimlet::g_nPlaybackVolume.load(), expected(left + 40));
    EXPECT_EQ(volume.GetPos(), expected(left + 40));
    // Without a button held, a move does nothing.
    Drag(volume, right, 5);
    EXPECT_EQ(volume.GetPos(), expected(left + 40));
}

TEST_F(PlayerSkinTest, TimeSliderSeeksWhereItIsReleasedOnceTheRangeIsKnown)
{
    CPlayerSliderCtrl& slider = panel->TimeSlider();
    std::vector<int32_t> located;
    slider.SetLocateHandler([&](int32_t t) { located.push_back(t); });
    CRect client;
    slider.GetClientRect(&client);
    const int left = client.left + 2, right = client.right - 3, middle = (left + right) / 2;

    // Before an archive the slider moves but does not seek.
    ASSERT_FALSE(slider.IsSeekArmed());
    Press(slider, right, 5);
    Release(slider, right, 5);
    EXPECT_EQ(slider.GetPos(), 1);
    EXPECT_TRUE(located.empty());

    // An hour recorded: 0 to 360000 hundredths.
    const double first = 1700000000.0;
    brimlet::tagArchiveRange range;
    range.firstTime = first;
    range.lastTime = first + 3600;
    brimlet::g_ArchiveRange.Set(range);
    panel->SetTimeRange(360000);
    ASSERT_TRUE(PumpUntil([&] { return slider.GetRangeMax() == 360000 && slider.IsSeekArmed(); }));
    EXPECT_EQ(slider.GetPos(), 0);
    const struct {
        int x, y;
        int32_t at;
    } releases[] = {
        {left, 5, 1700000000},
        {right, 5, 1700000000 + 3600},
        {client.right + 30, 25, 1700000000 + 3600},  // released past the end, below the band
        {middle, 5, static_cast<int32_t>(first + ((middle - left) * 360000.0 / (right - left) + 0.5) * 0.01)},
    };
    for (const auto& r : releases) {
        located.clear();
        Press(slider, r.x, 5);
        EXPECT_TRUE(located.empty());  // only the release seeks
        Release(slider, r.x, r.y);
        ASSERT_EQ(located.size(), 1u) << r.x;
        EXPECT_EQ(located[0], r.at) << r.x;
    }
    // The middle of the track is about half an hour in.
    EXPECT_NEAR(located[0] - first, 1800, 3600.0 / (right - left) + 1);
    // A press outside the band neither moves nor seeks.
    located.clear();
    Press(slider, left, 14);
    Release(slider, left, 14);
    EXPECT_TRUE(located.empty());
}

TEST_F(PlayerSkinTest, SoundButtonBlinksWhileSoundArrives)
{
    // An archive with sound, opened and played as the operator would.
    CScratchFolder folder;
    ASSERT_TRUE(folder.ok());
    SampleArchiveSpec spec;
    spec.seconds = 30;
    spec.channels = 1;
    spec.videoMark = true;
    ASSERT_EQ(WriteSampleArchive(folder.Win().c_str(), "blink.dv4", spec), 0);
    g_strPendingPath = folder.Win("blink.dv4").c_str();
    view->PostMessage(WM_PLAYER_OPEN);
    ASSERT_TRUE(PumpUntil([&] { return ::IsWindowEnabled(::GetDlgItem(panel->m_hWnd, IDC_PLAY)) != FALSE; }, 20000));
    EXPECT_TRUE(ButtonShows(IDC_OPEN, IDB_OPEN_ACTIVE_UP)) << "see " << capture.SaveForFailure("open_active");
    EXPECT_TRUE(ButtonShows(IDC_PAUSE, IDB_PAUSE_DOWN));
    EXPECT_EQ(panel->StartLabel().IsActive(), 1);

    ::SendMessageA(::GetDlgItem(panel->m_hWnd, IDC_PLAY), BM_CLICK, 0, 0);
    EXPECT_EQ(panel->PlayState(), CPlayerControlDlg::kPlaying);
    EXPECT_TRUE(ButtonShows(IDC_PLAY, IDB_PLAY_DOWN));
    HWND sound = ::GetDlgItem(panel->m_hWnd, IDC_SOUND);
    Picture blink = LoadPicture(IDB_SOUND_BLINK);
    ASSERT_FALSE(blink.pixels.empty());
    EXPECT_TRUE(PumpUntil([&] {
        return panel->Blinking() && capture.Capture(sound) && Differences(capture, blink, 0, 0, {0, 0, 34, 23}) == 0;
    }, 15000)) << "see " << capture.SaveForFailure("sound_blink");

    // Paused, no sound comes: after more than 2 seconds the blinking ends
    // (the thread's sound marks are cleared) on the plain bitmap.
    ::SendMessageA(::GetDlgItem(panel->m_hWnd, IDC_PAUSE), BM_CLICK, 0, 0);
    brimlet::CPBNetCtrl* engine = view->Engine();
    ASSERT_NE(engine, nullptr);
    EXPECT_TRUE(PumpUntil([&] { return engine->LastAudioTime() == 0 && !engine->FirstAudioSeen(); }, 15000));
    EXPECT_FALSE(panel->Blinking());
    EXPECT_TRUE(ButtonShows(IDC_SOUND, IDB_SOUND_ON)) << "see " << capture.SaveForFailure("sound_stopped");
}

}  // namespace
