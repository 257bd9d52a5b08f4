// The player's main view on the real windows under Xvfb: choosing an
// archive, starting and ending the playback, the playback thread's errors,
// the end of the recorded data, play positions, the channel menu and
// dragging the frame. Archives are made here and served by the program's
// own local server.
#include "framework/Framework.h"

#include "tests/brimlet/PlayerTestSupport.h"

#include "solvik/DVrNetClient.h"

#include <string>
#include <vector>

namespace {

// A suite of its own over the shared fixture: the sample archives are written once for the suite,
// while the frame and the answerer are made anew for each test.
class PlayerWndTest : public PlayerWindowTest {};

// A playback thread that comes up only when the test lets it.
class CHeldEngine : public CPlayerEngine {
public:
    // The event handle is borrowed. The test creates and closes it, and it must stay open as long
    // as the engine's thread may wait on it.
    explicit CHeldEngine(HANDLE release) : CPlayerEngine(nullptr), m_hRelease(release) {}
    // MFC calls this on the new thread. Blocking here, ahead of the base class's own start-up,
    // gives a thread that exists but has not come up yet.
    BOOL InitInstance() override
    {
        ::WaitForSingleObject(m_hRelease, INFINITE);
        return CPlayerEngine::InitInstance();
    }

private:
    HANDLE m_hRelease;
};

TEST(PlayerEngine, WaitForTheThreadToComeUpIsBounded)
{
    // Manual reset and unsignalled at first: the thread is held until SetEvent, and from then on
    // the event stays set for whoever waits on it.
    HANDLE release = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(release, nullptr);
    {
        // The inner block ends the engine's life before the event's handle is closed. The first
        // call gives up after 200 ms, and the same engine object is then asked again, so a wait
        // that ran out must leave it usable.
        CHeldEngine engine(release);
        // The thread does not come up: the wait ends all the same.
        EXPECT_FALSE(engine.StartWithin(200));
        ::SetEvent(release);
        // Once it is up, the wait succeeds.
        EXPECT_TRUE(engine.StartWithin(30000));
    }
    ::CloseHandle(release);
}

TEST_F(PlayerWndTest, OnlyAPathEndingInDv4InAnyCaseIsOpened)
{
    // 3 + 1000 + 4 = 1007 characters. The ending is right, so the length alone can be the reason
    // for refusing it.
    const std::string longName = "C:\\" + std::string(1000, 'a') + ".dv4";
    const struct {
        std::string path;
        bool opened;
    } cases[] = {
        {"C:\\archives\\day.dv4", true},
        {"C:\\archives\\DAY.DV4", true},
        {"C:\\archives\\day.Dv4", true},
        {"day.dv4", true},
        {"C:\\archives\\day.avi", false},
        {"C:\\archives\\day.dv4.bak", false},
        {"C:\\archives\\day.dv", false},
        {"C:\\archives\\dv4", false},
        {"C:\\archives\\day.dv4 ", false},
        // The connection record holds 999 characters of a path.
        {longName, false},
    };
    for (const auto& c : cases) {
        // The boxes add up over the cases, so each case compares with the count before it instead
        // of with a fixed number.
        size_t before = BoxCount();
        g_strPendingPath = c.path.c_str();
        // Called directly and not through WM_PLAYER_OPEN: for an accepted path no message loop
        // runs before the checks, so the WM_PLAYER_START it posts is still in the queue for
        // Pending to see.
        EXPECT_EQ(view->OpenArchive(), c.opened) << c.path;
        EXPECT_TRUE(g_strPendingPath.IsEmpty()) << c.path;  // taken once
        EXPECT_EQ(Pending(WM_PLAYER_START), c.opened) << c.path;
        // Taken out without being handled: no playback starts for these made-up paths, and the
        // next case's Pending sees its own message alone.
        MSG msg;
        while (::PeekMessageA(&msg, view->m_hWnd, WM_PLAYER_START, WM_PLAYER_START, PM_REMOVE)) {
        }
        if (c.opened) {
            EXPECT_EQ(BoxCount(), before) << c.path;
            continue;
        }
        // The answerer presses OK first and records the box afterwards, so OpenArchive can return
        // before the box is in the list. Boxes().back() must wait for the count.
        ASSERT_TRUE(PumpUntil([&] { return BoxCount() == before + 1; })) << c.path;
        SeenBox box = Boxes().back();
        EXPECT_EQ(box.caption, "Brimlet");
        EXPECT_EQ(box.text, "Ths " + c.path + " file is invalid backup file.\n\tOpen Failed.");
    }
}

TEST_F(PlayerWndTest, WithoutAPathTheOpenDialogAsksAndCancelLeavesTheWindowIdle)
{
    // The working directory belongs to the whole process. It is put back before the first ASSERT,
    // because a failing ASSERT leaves the test at once and would leave later tests in the archive
    // folder.
    char folder[MAX_PATH] = {};
    ::GetCurrentDirectoryA(sizeof(folder), folder);
    ::SetCurrentDirectoryA(s_folder->Win().c_str());
    EXPECT_FALSE(view->OpenArchive());
    // The open button asks again.
    Click(IDC_OPEN);
    ::SetCurrentDirectoryA(folder);
    // From here the test holds the lock itself and reads the members directly. Boxes() or
    // BoxCount() would lock the same non-recursive mutex a second time.
    std::lock_guard<std::mutex> hold(lock);
    ASSERT_EQ(openDialogs.size(), 2u);
    for (const auto& [name, type] : openDialogs) {
        // The name box is expected to hold the file pattern, which shows that the dialog starts
        // with the filter and not with a file name.
        EXPECT_NE(name.find("*.dv4"), std::string::npos) << name;
        EXPECT_EQ(type, "Backup Files (*.dv4)");
    }
    EXPECT_TRUE(boxes.empty());
    EXPECT_FALSE(Pending(WM_PLAYER_START));
    EXPECT_TRUE(Idle());
    EXPECT_TRUE(OpenButtonShows(IDB_OPEN_UP));
}

TEST_F(PlayerWndTest, WrongPasswordSaysLoginFailAsksAgainAndCancelReturnsToIdle)
{
    {
        // The lock is given up before messages are pumped: the answerer needs it to take the next
        // password. The first prompt gets "wrong", and the empty second answer makes the answerer
        // press Cancel.
        std::lock_guard<std::mutex> hold(lock);
        passwords = {"wrong", ""};
    }
    g_strPendingPath = s_folder->Win("locked.dv4").c_str();
    view->PostMessage(WM_PLAYER_OPEN);
    // The lock is taken anew for each poll, so the answerer can get in between two polls to count
    // its prompt. The count goes up before the button is pressed, which is why the idle state
    // needs a wait of its own.
    ASSERT_TRUE(PumpUntil([&] {
        std::lock_guard<std::mutex> hold(lock);
        return prompts == 2;
    }, 30000));
    ASSERT_TRUE(PumpUntil([&] { return Idle(); }));
    std::vector<SeenBox> seen = Boxes();
    // One box for two prompts: the refused password is reported, the cancelled prompt is not.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, "Login fail.");
    EXPECT_EQ(seen[0].caption, "Brimlet");
    // Nothing is open, so the open button offers to open again.
    EXPECT_TRUE(OpenButtonShows(IDB_OPEN_UP));
    EXPECT_FALSE(view->TitleLabel().IsActive());
}

TEST_F(PlayerWndTest, TheRightPasswordOpensAProtectedArchive)
{
    {
        // A single answer is enough. If the archive asked again, the list would be empty, the
        // prompt would be cancelled and Open would run into its time limit.
        std::lock_guard<std::mutex> hold(lock);
        passwords = {"pw"};
    }
    ASSERT_TRUE(Open("locked.dv4"));
    EXPECT_TRUE(Boxes().empty());
    EXPECT_TRUE(OpenButtonShows(IDB_OPEN_ACTIVE_UP));
    // The title leaves out the folder and the extension: locked.dv4 shows as "locked - Channel 1"
    // behind four spaces. It is waited for, as the play button can come alive before the title is
    // set.
    EXPECT_TRUE(PumpUntil([&] { return std::string(view->TitleLabel().GetText()) == "    locked - Channel 1"; }));
}

TEST_F(PlayerWndTest, AFileTheServerCannotReadSaysFileOpenFailed)
{
    // The file holds 14 bytes of plain text under a .dv4 name. It passes the check of the name in
    // OpenArchive and fails later, when its contents are read.
    g_strPendingPath = s_folder->Win("broken.dv4").c_str();
    view->PostMessage(WM_PLAYER_OPEN);
    ASSERT_TRUE(PumpUntil([&] { return BoxCount() == 1; }, 30000));
    EXPECT_EQ(Boxes()[0].text, "File Open Failed.");
    ASSERT_TRUE(PumpUntil([&] { return Idle() && OpenButtonShows(IDB_OPEN_UP); }));
    // The open button asks for the next archive.
    g_strPendingPath = s_folder->Win("one.dv4").c_str();
    // With a path waiting the button opens that path. Had it shown the dialog instead, the
    // answerer would have cancelled it and no playback would come up.
    Click(IDC_OPEN);
    EXPECT_TRUE(PumpUntil([&] { return Enabled(IDC_PLAY) && view->Engine(); }, 30000));
}

TEST_F(PlayerWndTest, OpenButtonWhilePlayingClosesAndThenAsksForTheNext)
{
    ASSERT_TRUE(Open("one.dv4"));
    EXPECT_TRUE(OpenButtonShows(IDB_OPEN_ACTIVE_UP));
    Click(IDC_PLAY);
    // While an archive is open this click closes it and asks for nothing, so openDialogs must
    // still be empty once the player is idle. The second click, from idle, brings the one dialog.
    Click(IDC_OPEN);
    ASSERT_TRUE(PumpUntil([&] { return Idle(); }, 20000));
    EXPECT_TRUE(OpenButtonShows(IDB_OPEN_UP));
    {
        std::lock_guard<std::mutex> hold(lock);
        EXPECT_TRUE(openDialogs.empty());
    }
    Click(IDC_OPEN);
    std::lock_guard<std::mutex> hold(lock);
    EXPECT_EQ(openDialogs.size(), 1u);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(PlayerWndTest, PlaybackErrorsShowTheirTextAndEndThePlayback)
{
    // With code 1064 the message's second parameter names the text to show, while the two NET_ERR
    // codes bring none and are told apart by the code. The last two codes end the playback
    // silently. The texts are English because SetUp sets the language offset to 1000.
    const struct {
        WPARAM code;
        LPARAM text;
        const char* shown;  // null: no message
    } cases[] = {
        {NET_ERR_CONNECT, 0, "Connection failed."},
        {NET_ERR_CLOSED, 0, "Connection closed."},
        {1064, 61020, "Recorded data does not exist, Connection closed."},
        {1064, 61021, "Received version information from DVR is invalid."},
        {1064, 61023, "Received HDD informaion from DVR is invalid."},
        {0xF305, 0, nullptr},
        {0xF401 + 4, 0, nullptr},
    };
    for (const auto& c : cases) {
        // Every error ends the playback, so each case needs an archive opened afresh.
        ASSERT_TRUE(Open("one.dv4")) << c.code;
        size_t before = BoxCount();
        view->PostMessage(WM_NET_ERROR, c.code, c.text);
        ASSERT_TRUE(PumpUntil([&] { return Idle(); }, 20000)) << c.code;
        std::vector<SeenBox> seen = Boxes();
        // Silent codes must leave the count as it was. The ASSERT also guards seen.back() below
        // against an empty list.
        ASSERT_EQ(seen.size(), before + (c.shown ? 1 : 0)) << c.code;
        if (c.shown) {
            EXPECT_EQ(seen.back().text, c.shown);
            EXPECT_EQ(seen.back().caption, "Brimlet");
        }
        // The panel as after every end: range 1, labels without times.
        EXPECT_TRUE(PumpUntil([&] { return panel->TimeSlider().GetRangeMax() == 1; }));
        EXPECT_STREQ(panel->StartLabel().GetText(), "Start Time : ");
        EXPECT_STREQ(panel->EndLabel().GetText(), "End Time : ");
        EXPECT_FALSE(view->TitleLabel().IsActive());
        EXPECT_TRUE(OpenButtonShows(IDB_OPEN_UP));
    }
}

TEST_F(PlayerWndTest, RefusedLoginDuringPlaybackStartsItAgain)
{
    ASSERT_TRUE(Open("one.dv4"));
    // The archive has no password and is already playing back, so the refusal is simulated by
    // posting the error that the playback thread would send.
    view->PostMessage(WM_NET_ERROR, ST_AUTH_FAILED, 0);
    ASSERT_TRUE(PumpUntil([&] { return BoxCount() == 1; }, 20000));
    EXPECT_EQ(Boxes()[0].text, "Login fail.");
    // Started again: a thread, logged in, the panel alive.
    EXPECT_TRUE(PumpUntil([&] {
        // An engine and a live play button are not enough, as a restart may still be waiting in
        // the queue. Pending rules that out, so the state seen is the one after the start message
        // was handled.
        return view->Engine() && view->Engine()->IsLoggedIn() && Enabled(IDC_PLAY) && !Pending(WM_PLAYER_START);
    }, 30000));
    EXPECT_EQ(BoxCount(), 1u);
}

TEST_F(PlayerWndTest, ErrorsWithoutAPlaybackAreIgnored)
{
    for (WPARAM code : {WPARAM(NET_ERR_CLOSED), WPARAM(ST_AUTH_FAILED), WPARAM(1064)}) {
        view->PostMessage(WM_NET_ERROR, code, 61020);
        // Once the message has left the queue its handler has run, and whatever it posted would be
        // waiting behind it. Looking for the close and start messages right away therefore shows
        // whether the error was acted on.
        ASSERT_TRUE(Handled(WM_NET_ERROR));
        EXPECT_FALSE(Pending(WM_PLAYER_CLOSE)) << code;
        EXPECT_FALSE(Pending(WM_PLAYER_START)) << code;
    }
    EXPECT_EQ(BoxCount(), 0u);
    EXPECT_TRUE(Idle());
}

TEST_F(PlayerWndTest, EndOfDataPausesWithThePositionInsideTheRange)
{
    ASSERT_TRUE(Open("one.dv4"));
    brimlet::CPBNetCtrl* engine = view->Engine();
    // The range is brought to the 32-bit type that Position() returns, so the comparisons below
    // are between equal types.
    const int32_t first = static_cast<int32_t>(brimlet::g_ArchiveRange.Record().firstTime);
    const int32_t last = static_cast<int32_t>(brimlet::g_ArchiveRange.Record().lastTime);
    ASSERT_LT(first, last);
    // Played to its end: the server reports the end of the data.
    Click(IDC_PLAY);
    ASSERT_EQ(panel->PlayState(), CPlayerControlDlg::kPlaying);
    // Nobody clicks pause here: the change from playing to paused comes from the end of the data
    // alone.
    ASSERT_TRUE(PumpUntil([&] { return panel->PlayState() == CPlayerControlDlg::kPaused; }, 30000));
    EXPECT_TRUE(engine->HasStartPosition());
    EXPECT_GE(engine->Position(), first);
    EXPECT_LE(engine->Position(), last);
    EXPECT_NE(engine->Request().command, 1u);  // no longer playing
    EXPECT_EQ(view->Engine(), engine);          // and still open
    EXPECT_TRUE(PumpUntil([&] { return Enabled(IDC_SNAPSHOT); }));

    // Positions outside the range are brought into it.
    const struct {
        // Both ends are tried from outside, and first + 1 shows that a position inside is left
        // alone. 0 gets no special treatment: it lies before the first time and becomes first.
        int32_t at, expected;
    } cases[] = {{first - 100, first}, {last + 1000, last}, {first + 1, first + 1}, {0, first}};
    for (const auto& c : cases) {
        engine->SetPosition(c.at);
        // The playback to the end has already set a start position. Dropping it in each round
        // proves that the handler sets it again.
        engine->DropStartPosition();
        view->PostMessage(WM_NET_ERROR, ST_NO_DATA, 0);
        ASSERT_TRUE(Handled(WM_NET_ERROR));
        EXPECT_EQ(engine->Position(), c.expected) << c.at;
        EXPECT_TRUE(engine->HasStartPosition()) << c.at;
        EXPECT_EQ(panel->PlayState(), CPlayerControlDlg::kPaused);
    }
    // The end of the data is not treated as a failure: no message box, and the archive stays open.
    EXPECT_EQ(BoxCount(), 0u);
    EXPECT_FALSE(Pending(WM_PLAYER_CLOSE));
}

TEST_F(PlayerWndTest, PlayPositionsMoveTheTimeSliderInHundredths)
{
    ASSERT_TRUE(Open("one.dv4"));
    // Quiet first: the archive played to its end.
    Click(IDC_PLAY);
    // Waiting for the pause keeps the playback's own position messages from moving the thumb
    // between a posted position and its check.
    ASSERT_TRUE(PumpUntil([&] { return panel->PlayState() == CPlayerControlDlg::kPaused; }, 30000));
    const double first = brimlet::g_ArchiveRange.FirstTime();
    // The thumb counts hundredths of a second from the first time: (ms / 1000 + at - first) * 100.
    // With a first time on a whole second, 500 ms at first + 2 gives 250, and 0 ms at first + 1
    // gives 100. FirstTime is a double, so a fraction in it shifts these numbers.
    const struct {
        WPARAM ms;
        LPARAM at;
        int slider;  // -1: unchanged
    } cases[] = {
        {500, static_cast<LPARAM>(first) + 2, static_cast<int>((0.5 + static_cast<int32_t>(first) + 2 - first) * 100)},
        {0, static_cast<LPARAM>(first) + 1, static_cast<int>((static_cast<int32_t>(first) + 1 - first) * 100)},
        {0, static_cast<LPARAM>(first) - 5, -1},  // before the first time: the thumb stays
    };
    for (const auto& c : cases) {
        int before = panel->TimeSlider().GetPos();
        view->PostMessage(WM_PLAYER_POSITION, c.ms, c.at);
        ASSERT_TRUE(Handled(WM_PLAYER_POSITION));
        // The engine takes over the position in all three cases, even the one before the range
        // that leaves the thumb where it was.
        EXPECT_EQ(view->Engine()->Position(), static_cast<int32_t>(c.at));
        if (c.slider >= 0)
            EXPECT_TRUE(PumpUntil([&] { return panel->TimeSlider().GetPos() == c.slider; })) << c.at;
        else
            EXPECT_EQ(panel->TimeSlider().GetPos(), before);
    }
}

TEST_F(PlayerWndTest, ContextMenuOffersTheChannelsOfAnArchiveWithSeveral)
{
    // Without a playback no menu at all.
    view->SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(view->m_hWnd), MAKELPARAM(kX + 50, kY + 50));
    {
        std::lock_guard<std::mutex> hold(lock);
        EXPECT_TRUE(menus.empty());
    }
    ASSERT_TRUE(Open("two.dv4"));
    ASSERT_TRUE(PumpUntil([&] { return std::string(view->TitleLabel().GetText()) == "    two - Channel 1"; }));
    // SendMessage returns when the menu has closed, and the answerer records a menu before it ends
    // it, so back() is the menu just shown. The lock must not be held across SendMessage: the
    // answerer would wait for it and the menu would stay open for good.
    auto menuNow = [&] {
        view->SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(view->m_hWnd), MAKELPARAM(kX + 50, kY + 50));
        std::lock_guard<std::mutex> hold(lock);
        return menus.empty() ? std::vector<std::string>() : menus.back();
    };
    // DirectDraw is on from the start where it is available, as here.
    EXPECT_EQ(menuNow(), (std::vector<std::string>{"*DirectX", "Channel>*CH 1|CH 2"}));
    // The flag is changed behind the menu's back, so the missing check mark shows that the menu is
    // built from the flag each time it opens.
    video->m_bDirectDraw = false;
    EXPECT_EQ(menuNow(), (std::vector<std::string>{"DirectX", "Channel>*CH 1|CH 2"}));

    // The second channel chosen: played, paused, named in the title.
    view->SendMessage(WM_COMMAND, ID_CHANNEL_FIRST + 1, 0);
    // The commands count from 0 and the channels from 1, so ID_CHANNEL_FIRST + 1 is CH 2.
    // SendMessage has run the handler by now, and the engine's channel needs no wait.
    EXPECT_EQ(view->Engine()->PlayedChannel(), 2);
    EXPECT_EQ(video->m_nSelectedChannel.load(), 2);
    EXPECT_EQ(panel->PlayState(), CPlayerControlDlg::kPaused);
    EXPECT_TRUE(PumpUntil([&] { return std::string(view->TitleLabel().GetText()) == "    two - Channel 2"; }));
    EXPECT_EQ(menuNow(), (std::vector<std::string>{"DirectX", "Channel>CH 1|*CH 2"}));
    // An empty slot chooses nothing.
    view->SendMessage(WM_COMMAND, ID_CHANNEL_FIRST + 2, 0);
    // In an archive with two channels, ID_CHANNEL_FIRST + 2 would be a third one. The choice stays
    // at channel 2.
    EXPECT_EQ(view->Engine()->PlayedChannel(), 2);
}

TEST_F(PlayerWndTest, ContextMenuOfAnArchiveWithOneChannelHasOnlyDirectX)
{
    ASSERT_TRUE(Open("one.dv4"));
    view->SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(view->m_hWnd), MAKELPARAM(kX + 50, kY + 50));
    std::lock_guard<std::mutex> hold(lock);
    // Checked first, so that menus[0] exists. The whole list is compared, which also rules out an
    // empty Channel submenu.
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(menus[0], std::vector<std::string>{"*DirectX"});
}

TEST_F(PlayerWndTest, DraggingMovesOrResizesTheFrameButNotWhenMaximized)
{
    auto frameRect = [&] {
        CRect r;
        frame->GetWindowRect(&r);
        return r;
    };
    // A mouse message at a screen point, in the view's coordinates of now.
    auto send = [&](UINT message, WPARAM keys, CPoint screen) {
        // Worked out for each message, because the view travels with the frame: after a move by
        // (15, 7) the same screen point has client coordinates smaller by 15 and 7.
        CPoint client = screen;
        view->ScreenToClient(&client);
        view->SendMessage(message, keys, MAKELPARAM(client.x, client.y));
    };
    CRect start = frameRect();
    // The frame starts at its smallest size, and the sizes expected further down are reckoned from
    // it.
    ASSERT_EQ(start.Size(), CSize(396, 366));

    // Moving from the middle.
    CPoint p(start.left + 100, start.top + 100);
    send(WM_LBUTTONDOWN, MK_LBUTTON, p);
    send(WM_MOUSEMOVE, MK_LBUTTON, p + CPoint(15, 7));
    // Offsets count from where the button went down. The two steps end at (20, 17), not at their
    // sum of (35, 24).
    send(WM_MOUSEMOVE, MK_LBUTTON, p + CPoint(20, 17));
    // Another button held as well: no step.
    send(WM_MOUSEMOVE, MK_LBUTTON | MK_RBUTTON, p + CPoint(60, 60));
    send(WM_LBUTTONUP, 0, p + CPoint(20, 17));
    EXPECT_EQ(frameRect(), CRect(start.left + 20, start.top + 17, start.right + 20, start.bottom + 17));
    // After the button is up, moving does nothing.
    send(WM_MOUSEMOVE, 0, p + CPoint(50, 50));
    EXPECT_EQ(frameRect().TopLeft(), CPoint(start.left + 20, start.top + 17));

    // Resizing from the 20 x 20 corner, never below 396 x 366.
    CRect moved = frameRect();
    // The frame's bottom right follows the mouse.
    const struct {
        // The bottom right corner is put on the mouse, which went down 20 pixels inside it: 396 -
        // 20 + 60 = 436 wide and 366 - 20 + 40 = 386 high. For (30, 10) the height would be 356
        // and is held at 366. The last step shows that growing works again after the limit was
        // reached.
        CPoint by;
        CSize size;
    } steps[] = {
        {CPoint(60, 40), CSize(436, 386)},
        {CPoint(30, 10), CSize(406, 366)},
        {CPoint(-200, -200), CSize(396, 366)},
        {CPoint(124, 54), CSize(500, 400)},
    };
    // A rectangle's right and bottom lie one past its last pixel, so this is the first point that
    // belongs to the corner square.
    CPoint corner(moved.right - 20, moved.bottom - 20);
    send(WM_LBUTTONDOWN, MK_LBUTTON, corner);
    for (const auto& s : steps) {
        send(WM_MOUSEMOVE, MK_LBUTTON, corner + s.by);
        EXPECT_EQ(frameRect().Size(), s.size) << s.by.x << "," << s.by.y;
        EXPECT_EQ(frameRect().TopLeft(), moved.TopLeft());
    }
    send(WM_LBUTTONUP, 0, corner + steps[3].by);
    // Just outside the corner square the drag moves.
    CRect big = frameRect();
    // One column left of the square, though well within its rows: both coordinates must be inside
    // for a resize.
    CPoint outside(big.right - 21, big.bottom - 5);
    send(WM_LBUTTONDOWN, MK_LBUTTON, outside);
    send(WM_MOUSEMOVE, MK_LBUTTON, outside + CPoint(-5, -5));
    send(WM_LBUTTONUP, 0, outside + CPoint(-5, -5));
    EXPECT_EQ(frameRect().Size(), big.Size());
    EXPECT_EQ(frameRect().TopLeft(), big.TopLeft() + CPoint(-5, -5));

    // Maximized: no drag at all.
    view->SendMessage(WM_COMMAND, IDC_MAXIMIZE, 0);
    ASSERT_TRUE(view->IsMaximized());
    CRect maximized = frameRect();
    CPoint m(maximized.left + 100, maximized.top + 100);
    send(WM_LBUTTONDOWN, MK_LBUTTON, m);
    send(WM_MOUSEMOVE, MK_LBUTTON, m + CPoint(30, 30));
    send(WM_LBUTTONUP, 0, m + CPoint(30, 30));
    EXPECT_EQ(frameRect(), maximized);
    // The mouse must not stay captured after a drag that was refused, or later mouse input would
    // keep going to the view.
    EXPECT_EQ(::GetCapture(), nullptr);
    // The same command toggles, so sending it again restores the frame.
    view->SendMessage(WM_COMMAND, IDC_MAXIMIZE, 0);
    EXPECT_FALSE(view->IsMaximized());
}

TEST_F(PlayerWndTest, TitleButtonsShowTheAboutBoxMinimizeAndQuit)
{
    // Button 1000 and the About command alike.
    for (UINT command : {UINT(IDC_ABOUT), UINT(ID_APP_ABOUT)})
        view->SendMessage(WM_COMMAND, command, 0);
    {
        std::lock_guard<std::mutex> hold(lock);
        // Two entries for two commands, each true because the box held its version text.
        EXPECT_EQ(aboutBoxes, (std::vector<bool>{true, true}));
    }
    view->SendMessage(WM_COMMAND, IDC_MINIMIZE, 0);
    EXPECT_TRUE(frame->IsIconic());
    frame->ShowWindow(SW_RESTORE);
    EXPECT_FALSE(frame->IsIconic());
    // Close ends the message loop.
    MSG msg;
    // Makes sure that the WM_QUIT found below comes from the close command and was not waiting
    // before it.
    ASSERT_FALSE(::PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE));
    view->SendMessage(WM_COMMAND, IDC_CLOSE, 0);
    // Removed and not just looked at: the tests share this thread, and a WM_QUIT left in its queue
    // would reach the next test's message loop.
    ASSERT_TRUE(::PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 0u);
    // Closing asks the loop to end but leaves the window standing. TearDown destroys it.
    EXPECT_TRUE(frame->IsWindowVisible());
}

}  // namespace

namespace {

// Commands are sent to the frame here, not to the view as in the other tests, and the result of
// SendMessage tells whether anyone took them.
TEST_F(PlayerWndTest, FrameHandsItsCommandsToTheViewOnce)
{
    // A command that reaches the frame (the About command, a menu's) is
    // the view's: handled there once, and the frame says it was handled.
    const bool direct = video->m_bDirectDraw;
    EXPECT_EQ(frame->SendMessage(WM_COMMAND, MAKEWPARAM(ID_DIRECTX, 0)), 1);
    EXPECT_NE(video->m_bDirectDraw, direct) << "toggled once, not back again";
    EXPECT_EQ(frame->SendMessage(WM_COMMAND, MAKEWPARAM(ID_APP_ABOUT, 0)), 1);
    {
        std::lock_guard<std::mutex> hold(lock);
        EXPECT_EQ(aboutBoxes.size(), 1u);
    }
    // The counter-check: a command without a handler gives 0, so the 1 above is not simply what
    // the frame answers to everything.
    EXPECT_EQ(frame->SendMessage(WM_COMMAND, MAKEWPARAM(ID_FILE_NEW, 0)), 0) << "nobody takes it";
    video->m_bDirectDraw = direct;
}

}  // namespace
