// The playback program's main window under Xvfb: where its children go, the
// title-bar buttons, toggles, Monitoring, the busy state, and the error
// reports of a connection to the recorder simulator.
#include "framework/Framework.h"

#include "moravel/windows/EventLogDlg.h"
#include "moravel/windows/MiniViewerWnd.h"
#include "moravel/windows/PlaybackMainWnd.h"
#include "moravel/windows/PlayControlDlg.h"
#include "moravel/windows/TimeSearchDlg.h"
#include "moravel/windows/TextListDlg.h"
#include "moravel/windows/TimeSpanDlg.h"
#include "moravel/windows/ChannelBarDlg.h"
#include "moravel/windows/ToolBarDlg.h"
#include "moravel/windows/DiskInfoDlg.h"
#include "moravel/windows/VideoPanesDlg.h"
#include "moravel/windows/MediaRangeDlg.h"
#include "moravel/windows/PlaybackApp.h"
#include "resources/moravel/MoravelRes.h"
#include "peers/RecorderSim.h"
#include "support/DialogAnswerer.h"
#include "support/Gtest.h"
#include "support/WindowCapture.h"
#include "PlaybackTestWnd.h"

#include <string>
#include <vector>

namespace {

// Checks the playback main window inside the test process, from plain layout arithmetic up to a
// live login. The PlaybackLayout tests call the calculation alone and need no window. The
// PlaybackFrame tests call Open() first, send the view the commands its buttons would send, and
// read back child windows, recorded message boxes and recorded program starts. PlaybackConnection
// adds a simulated recorder: LogIn() writes the global launch text and waits for the login, then
// Report() posts an error code to the view. Several settings are process-wide globals, so tests
// that change one put the old value back.
struct LayoutCase {
    // The client area handed to the calculation, in pixels.
    int w, h;
    // The expected size of one of the four panes, not of the whole video area, which is twice as
    // wide and twice as high.
    int W, H;
};

// The panes keep a ratio of 22 to 15, and the cases sit where rounding matters. For 500 x 300 the
// height of 42 decides: 42 * 22 / 15 is 61.6, cut to 61. When the deciding side divides evenly,
// the result is one less: 352 * 15 / 22 is 240, so 239 is expected.
TEST(PlaybackLayout, TheVideoAreaKeepsItsAspect)
{
    const LayoutCase cases[] = {
        {992, 748, 353, 240},   // the frame's client area: 706 x 480
        {990, 748, 352, 239},   // W a multiple of 22: 15 W / 22 - 1
        {1000, 365, 109, 75},   // H a multiple of 15: 22 H / 15 - 1
        {1286, 695, 352, 240},  // here the product rounds up to 352.0
        {500, 300, 61, 42},     // wide W, short H: W follows H
    };
    for (const LayoutCase& c : cases) {
        tagPlaybackLayout l;
        ASSERT_TRUE(ComputePlaybackLayout(c.w, c.h, false, l));
        EXPECT_EQ(l.W, c.W) << c.w << " x " << c.h;
        EXPECT_EQ(l.H, c.H) << c.w << " x " << c.h;
    }
    tagPlaybackLayout none;
    // A width of zero or less gives no layout at all; the caller is told by the false return.
    EXPECT_FALSE(ComputePlaybackLayout(0, 748, false, none));
    EXPECT_FALSE(ComputePlaybackLayout(-5, 748, false, none));
}

TEST(PlaybackLayout, ChildrenOfTheFramesClientArea)
{
    tagPlaybackLayout l;
    ASSERT_TRUE(ComputePlaybackLayout(992, 748, false, l));
    // The panel holds two panes each way plus 6 pixels: 2 * 353 + 6 = 712 and 2 * 240 + 6 = 486.
    EXPECT_EQ(l.panes, CRect(22, 36, 22 + 712, 36 + 486));
    EXPECT_EQ(l.login, CRect(881, 694, 881 + 68, 694 + 38));
    EXPECT_EQ(l.monitoring, CRect(794, 694, 794 + 68, 694 + 38));
    EXPECT_EQ(l.close, CRect(954, 10, 971, 25));
    EXPECT_EQ(l.about, CRect(884, 10, 901, 25));
    EXPECT_EQ(l.miniViewer, CRect(777, 104, 777 + 177, 104 + 121));
    EXPECT_EQ(l.playControl, CRect(18, 538, 18 + 754, 538 + 32));
    EXPECT_EQ(l.mediaRange, CRect(22, 586, 22 + 712, 586 + 140));
    // This rectangle covers the mini viewer's, which spans 777 to 954 across and 104 to 225 down,
    // so the two cannot be shown together. The toggle test further down checks that they take
    // turns.
    EXPECT_EQ(l.eventLog, CRect(741, 86, 741 + 247, 86 + 438));
    EXPECT_EQ(l.eventLogToggle, CRect(783, 526, 783 + 160, 526 + 22));
    EXPECT_EQ(l.timeSearchToggle, CRect(783, 550, 783 + 160, 550 + 22));
    // Maximised, the panes take the video area without the border.
    ASSERT_TRUE(ComputePlaybackLayout(992, 748, true, l));
    // Exactly 2 * 353 by 2 * 240: the 6 extra pixels of the normal state are gone and the corner
    // moves inwards, so the pictures keep their size.
    EXPECT_EQ(l.panes, CRect(25, 37, 25 + 706, 37 + 480));
}

TEST(PlaybackLayout, TheLiveProgramStartsFromTheInstallationFolderOrTheProgramsOwn)
{
    EXPECT_EQ(std::string(QuillonProgramPath("C:\\Suite")), "C:\\Suite\\Quillon.exe");
    char self[MAX_PATH] = {};
    // The expected folder is worked out from the running module, since the test may be started
    // from any directory.
    GetModuleFileNameA(nullptr, self, sizeof(self));
    std::string folder = self;
    folder = folder.substr(0, folder.find_last_of("\\/"));
    EXPECT_EQ(std::string(QuillonProgramPath("")), folder + "\\Quillon.exe");
    // A path relative to the current directory would name a different file whenever the program is
    // started from elsewhere.
    EXPECT_NE(std::string(QuillonProgramPath("")), ".\\Quillon.exe");
}

// Gives a child's rectangle in the parent's client coordinates, the ones the layout uses.
// GetWindowRect answers in screen coordinates, so without the conversion the result would depend
// on where the frame stands.
CRect ChildRect(CWnd* parent, CWnd* child)
{
    CRect r;
    child->GetWindowRect(&r);
    parent->ScreenToClient(&r);
    return r;
}

TEST_F(PlaybackFrame, ChildrenSitWhereTheLayoutPutsThem)
{
    Open();
    // Taken by reference from the open view, so the children are compared with the layout the
    // window really used, not with one computed afresh.
    const tagPlaybackLayout& l = view->Layout();
    EXPECT_EQ(l.W, 353);
    EXPECT_EQ(l.H, 240);
    EXPECT_EQ(ChildRect(view, view->Panes()), l.panes);
    EXPECT_EQ(ChildRect(view, &view->Button(1021)), l.login);
    EXPECT_EQ(ChildRect(view, &view->Button(1019)), l.monitoring);
    EXPECT_EQ(ChildRect(view, &view->Button(1003)), l.close);
    EXPECT_EQ(ChildRect(view, view->MiniViewer()), l.miniViewer);
    EXPECT_EQ(ChildRect(view, &view->NameLabel()), l.nameLabel);
    EXPECT_EQ(::GetDlgCtrlID(view->MiniViewer()->m_hWnd), 1049);
    // The panels are the templates' dialogs; the text list stands alone.
    EXPECT_EQ(::GetParent(view->Panes()->m_hWnd), view->m_hWnd);
    // GA_PARENT is asked because GetParent would return the owner of a popup window; for a
    // top-level window GA_PARENT gives the desktop.
    EXPECT_EQ(::GetAncestor(view->TextList()->m_hWnd, GA_PARENT), ::GetDesktopWindow());
    EXPECT_FALSE(view->TextList()->IsWindowVisible());
    // Logged out: the panels that need a recorder are disabled.
    EXPECT_FALSE(view->DiskPanel()->IsActive());
    EXPECT_FALSE(view->ChannelBar()->GetDlgItem(1080)->IsWindowEnabled());  // All
    EXPECT_FALSE(view->MiniViewer()->IsWindowEnabled());
    EXPECT_EQ(view->ToolTip().GetToolCount(), 6);
    CString tip;
    view->ToolTip().GetText(tip, &view->Button(1019));
    EXPECT_STREQ(tip, "Open Quillon");

    // The skin: the name plate's white letters, the video frame's dark edge.
    view->RedrawWindow(nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_UPDATENOW);
    CWindowCapture shot;
    // The capture is repeated while messages are pumped, because the drawing may reach the screen
    // late. A minimum of 50 white pixels is asked for, not an exact count, which would hang on how
    // the font is rendered.
    ASSERT_TRUE(PumpUntil([&] { return shot.Capture(view->m_hWnd) && shot.CountColor(CRect(765, 31, 984, 57), RGB(255, 255, 255)) > 50; }))
        << shot.SaveForFailure("main_skin");
    // The strip is 725 x 6, or 4350 pixels, so 500 of the edge colour show that the skin was drawn
    // without fixing its exact shape.
    EXPECT_GT(shot.CountColor(CRect(15, 24, 740, 30), RGB(0x1B, 0x2E, 0x6B)), 500) << shot.SaveForFailure("main_skin");
}

// Walks the play control through its states without a connection, which shows that the state alone
// switches the tool bar. Save and print are on only while paused; archive is on in both playing
// states checked here.
TEST_F(PlaybackFrame, PlayingDisablesSaveAndPrintAndPauseEnablesThem)
{
    Open();
    CToolBarDlg* bar = view->ToolBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(ChildRect(view, bar), view->Layout().toolBar);
    // Asks Windows for the button's state, so the test sees what the operator would see and not a
    // flag kept by the dialog.
    auto enabled = [&](int id) { return ::IsWindowEnabled(::GetDlgItem(bar->m_hWnd, id)) != FALSE; };
    EXPECT_FALSE(enabled(CToolBarDlg::kSaveId)) << "nothing before a connection";
    EXPECT_FALSE(enabled(CToolBarDlg::kArchiveId));
    view->PlayControl()->SetPlayState(CPlayControlDlg::kPlaying);
    EXPECT_FALSE(enabled(CToolBarDlg::kSaveId));
    EXPECT_FALSE(enabled(CToolBarDlg::kPrintId));
    EXPECT_TRUE(enabled(CToolBarDlg::kCheckId));
    EXPECT_TRUE(enabled(CToolBarDlg::kArchiveId));
    view->PlayControl()->SetPlayState(CPlayControlDlg::kPaused);
    EXPECT_TRUE(enabled(CToolBarDlg::kSaveId));
    EXPECT_TRUE(enabled(CToolBarDlg::kPrintId));
    view->PlayControl()->SetPlayState(CPlayControlDlg::kPlayingBack);
    EXPECT_FALSE(enabled(CToolBarDlg::kSaveId));
    EXPECT_TRUE(enabled(CToolBarDlg::kArchiveId));
}

TEST_F(PlaybackFrame, TheEventLogToggleBringsBackExactlyTheFourPanels)
{
    Open();
    // These four give way to the event log. Their visibility is checked before, during and after,
    // because a toggle that forgot one would leave it hidden or lying over the log.
    CWnd* four[] = {view->MiniViewer(), view->ChannelBar(), view->ToolBar(), view->DiskPanel()};
    for (CWnd* w : four)
        ASSERT_TRUE(w->IsWindowVisible());
    EXPECT_FALSE(view->EventLog()->IsWindowVisible());
    // SendMessage returns only after the handler has run, so the result can be checked on the next
    // line without pumping.
    view->SendMessage(WM_COMMAND, 1035);
    EXPECT_TRUE(view->IsEventLogShown());
    EXPECT_TRUE(view->EventLog()->IsWindowVisible());
    for (CWnd* w : four)
        EXPECT_FALSE(w->IsWindowVisible());
    view->SendMessage(WM_COMMAND, 1035);
    EXPECT_FALSE(view->EventLog()->IsWindowVisible());
    for (CWnd* w : four)
        EXPECT_TRUE(w->IsWindowVisible());

    // The time search takes the place of Login, Monitoring and the time span.
    view->SendMessage(WM_COMMAND, 1036);
    EXPECT_TRUE(view->TimeSearch()->IsWindowVisible());
    EXPECT_FALSE(view->Button(1021).IsWindowVisible());
    EXPECT_FALSE(view->Button(1019).IsWindowVisible());
    EXPECT_FALSE(view->TimeSpan()->IsWindowVisible());
    // Disabling the panels closes it by its toggle.
    view->EnablePanels(false);
    EXPECT_FALSE(view->IsTimeSearchShown());
    EXPECT_FALSE(view->TimeSearch()->IsWindowVisible());
    EXPECT_TRUE(view->Button(1021).IsWindowVisible());
}

TEST_F(PlaybackFrame, CloseWhileLoggedOutQuitsWithoutAQuestion)
{
    Open();
    MSG stale;
    // A WM_QUIT left by an earlier test on this thread would satisfy the last check by itself, so
    // the queue is emptied of them first.
    while (::PeekMessageA(&stale, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
    view->SendMessage(WM_COMMAND, 1003);
    // The view under test records its message boxes here, so an empty list means that no question
    // was asked.
    EXPECT_TRUE(view->m_boxes.empty());
    MSG quit;
    EXPECT_TRUE(::PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

TEST_F(PlaybackFrame, MaximizeSwapsTheButtonAndItsTip)
{
    Open();
    view->SendMessage(WM_COMMAND, 1002);
    EXPECT_TRUE(g_bMaximized);
    EXPECT_TRUE(frame->IsZoomed());
    CString tip;
    // One button with one id serves both ways, so its tip has to change with the state of the
    // frame.
    view->ToolTip().GetText(tip, &view->Button(1002));
    EXPECT_STREQ(tip, "Restore Down");
    view->SendMessage(WM_COMMAND, 1002);
    EXPECT_FALSE(g_bMaximized);
    EXPECT_FALSE(frame->IsZoomed());
    view->ToolTip().GetText(tip, &view->Button(1002));
    EXPECT_STREQ(tip, "Maximize");
    CRect window;
    frame->GetWindowRect(&window);
    // Restoring must bring back the full starting size: the client area of 992 x 748 plus 4 pixels
    // each way.
    EXPECT_EQ(window.Size(), CSize(996, 752));
}

TEST_F(PlaybackFrame, DraggingTheBackgroundMovesTheFrame)
{
    Open();
    CRect before;
    frame->GetWindowRect(&before);
    // The point lies in the title strip, between the children, so the press reaches the view's own
    // background.
    view->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(400, 12));
    EXPECT_EQ(::GetCapture(), view->m_hWnd);
    view->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(430, 32));
    CRect after;
    frame->GetWindowRect(&after);
    // The frame moves by the distance between press and move: 430 - 400 = 30 across and 32 - 12 =
    // 20 down.
    EXPECT_EQ(after.TopLeft(), before.TopLeft() + CSize(30, 20));
    view->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(430, 32));
    EXPECT_NE(::GetCapture(), view->m_hWnd);
    // Without the button held nothing moves.
    view->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(480, 80));
    CRect still;
    frame->GetWindowRect(&still);
    EXPECT_EQ(still, after);
}

TEST_F(PlaybackFrame, BusyCapturesTheMouseUntilAnswered)
{
    Open();
    // The last parameter switches the state: 1 begins the wait and 0 ends it. While it lasts the
    // view holds the mouse capture, so clicks do not reach the panels.
    view->SendMessage(WM_PB_BUSY, 0, 1);
    EXPECT_TRUE(view->IsBusy());
    EXPECT_EQ(::GetCapture(), view->m_hWnd);
    view->SendMessage(WM_PB_BUSY, 0, 0);
    EXPECT_FALSE(view->IsBusy());
    EXPECT_NE(::GetCapture(), view->m_hWnd);
}

TEST_F(PlaybackFrame, MonitoringAsksARunningLiveProgramAndMinimizes)
{
    Open();
    CTitledWnd live;
    // A plain window with the live program's title plays that program and records the texts it is
    // sent.
    ASSERT_TRUE(live.Make("Quillon"));
    view->SendMessage(WM_COMMAND, 1019);
    ASSERT_EQ(live.m_texts.size(), 1u);
    EXPECT_EQ(live.m_texts[0], "OPEN_MONITOR");
    // The size counts the closing zero: 12 characters and 1 more. A receiver that treats the data
    // as a C string depends on it.
    EXPECT_EQ(live.m_sizes[0], 13u);
    EXPECT_EQ(live.m_senders[0], view->m_hWnd);
    // A running program is asked, never started a second time.
    EXPECT_TRUE(view->m_started.empty());
    EXPECT_TRUE(frame->IsIconic());
    // The window must not outlive this test, as the next one expects no live program and counts on
    // a start.
    live.DestroyWindow();
}

TEST_F(PlaybackFrame, MonitoringStartsTheLiveProgramFromTheInstallationFolder)
{
    Open();
    // The installation folder is a global shared by the tests of this process, so the whole buffer
    // is kept and copied back at the end.
    char saved[sizeof(g_szInstallDir)];
    std::memcpy(saved, g_szInstallDir, sizeof(saved));
    std::strcpy(g_szInstallDir, "C:\\Suite");
    view->SendMessage(WM_COMMAND, 1019);
    ASSERT_EQ(view->m_started.size(), 1u);
    EXPECT_EQ(view->m_started[0], "C:\\Suite\\Quillon.exe");
    // It did not start: the warning, and the window stays.
    ASSERT_EQ(view->m_boxes.size(), 1u);
    EXPECT_EQ(view->m_boxes[0], "Failed to open Quillon.");
    EXPECT_TRUE(view->m_boxTypes[0] & MB_ICONWARNING);
    EXPECT_FALSE(frame->IsIconic());
    // Sets what the recorded start reports back. The second try succeeds, so the box count stays
    // at 1 and only now is the frame minimized.
    view->m_bStartAnswer = true;
    view->SendMessage(WM_COMMAND, 1019);
    EXPECT_EQ(view->m_boxes.size(), 1u);
    EXPECT_TRUE(frame->IsIconic());
    std::memcpy(g_szInstallDir, saved, sizeof(saved));
}

TEST_F(PlaybackFrame, TheMiniViewersRectangleSetsThePanesZoom)
{
    Open();
    view->MiniViewer()->m_rects[2] = {10, 10, 11, 11};  // one pixel: no zoom
    view->UpdatePaneZoom(2);
    EXPECT_EQ(view->PaneZoomFlags()[2], 0);
    EXPECT_FALSE(view->Panes()->m_paneZoom[2]);
    // The rectangle is written straight into the mini viewer, so UpdatePaneZoom has to be called
    // by hand to carry it to the view's flag and to the panes.
    view->MiniViewer()->m_rects[2] = {10, 10, 60, 40};
    view->UpdatePaneZoom(2);
    EXPECT_EQ(view->PaneZoomFlags()[2], 1);
    EXPECT_TRUE(view->Panes()->m_paneZoom[2]);
    EXPECT_EQ(view->PaneZoomFlags()[1], 0);
    view->UpdatePaneZoom(7);  // no such pane
}

TEST_F(PlaybackFrame, ShowInMiniViewerTakesThePaneOnce)
{
    Open();
    // 255 stands for no pane, the state before a first choice.
    EXPECT_EQ(view->MiniViewer()->m_nCurrentPane, 255);
    view->ShowInMiniViewer(1);
    EXPECT_EQ(view->MiniViewer()->m_nCurrentPane, 1);
    EXPECT_TRUE(view->MiniViewer()->IsWindowEnabled());
    EXPECT_EQ(view->MiniViewer()->m_bFocused, 1);
    // Cleared by hand so that a second call which repeated its work would show, by setting it
    // again.
    view->MiniViewer()->m_bFocused = 0;
    view->ShowInMiniViewer(1);  // already that pane: nothing
    EXPECT_EQ(view->MiniViewer()->m_bFocused, 0);
}

TEST_F(PlaybackFrame, APaneClickedShowsInTheMiniViewer)
{
    Open();
    const uint8_t list[4] = {1, 2, 3, 4};
    view->OnChannels(4, list);
    EXPECT_EQ(view->MiniViewer()->m_nCurrentPane, 0) << "the first pane is selected with the channels";
    // The message carries the pane's index counted from zero, so 2 is the third pane. The click
    // goes from the panes panel through the view to the mini viewer.
    view->Panes()->SendMessage(PANE_CLICK, 2);
    EXPECT_EQ(view->Panes()->m_nSelected, 2);
    EXPECT_EQ(view->MiniViewer()->m_nCurrentPane, 2);
    EXPECT_EQ(view->MiniViewer()->m_bFocused, 1);
}

TEST_F(PlaybackFrame, ThePanesDrawAsTheDisplayModeSetting)
{
    // The display mode is a global that other tests also see; it is put back at the end.
    const int saved = g_nDisplayMode;
    Open();
    g_nDisplayMode = 0;
    EXPECT_TRUE(view->Panes()->Pane(0)->IsGdiMode());
    // The window is already open when the setting changes, so the panes must follow its present
    // value and not one read at creation.
    g_nDisplayMode = 1;
    EXPECT_FALSE(view->Panes()->Pane(0)->IsGdiMode());
    g_nDisplayMode = saved;
}

TEST_F(PlaybackFrame, TheChannelBarsButtonsZoomThePanes)
{
    Open();
    const uint8_t list[4] = {1, 2, 3, 4};
    view->OnChannels(4, list);
    CChannelBarDlg* bar = view->ChannelBar();
    // Sends the notification a real button sends its dialog. A failed ASSERT in here leaves only
    // the lambda, not the whole test.
    auto press = [&](int id) {
        CWnd* button = bar->GetDlgItem(id);
        ASSERT_NE(button, nullptr);
        bar->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button->m_hWnd));
    };
    press(IDC_CB_CH3);
    // The third button zooms the pane with index 2; -1 below means that no pane is zoomed.
    EXPECT_EQ(view->Panes()->m_nZoomed, 2);
    EXPECT_EQ(view->Panes()->m_nSelected, 2);
    EXPECT_EQ(view->MiniViewer()->m_nCurrentPane, 2);
    press(IDC_CB_ALL);
    EXPECT_EQ(view->Panes()->m_nZoomed, -1);
}

// The network thread's span request reaches the panels' windows on the
// window's own thread: the caller never waits for that thread, which may
// be waiting for the network thread itself.
DWORD WINAPI SetTimeSpanCall(LPVOID)
{
    // The thread is given no parameter and reaches the window through the global, which is null
    // while no main window exists.
    if (g_pMainWnd)
        g_pMainWnd->SetTimeSpan(900);
    return 0;
}

TEST_F(PlaybackFrame, ASpanAskedFromAnotherThreadIsPostedToTheWindow)
{
    Open();
    // Were the span 900 from the start, the last check would pass without a message ever arriving.
    ASSERT_NE(view->MediaRange()->Span(), 900u);
    HANDLE thread = ::CreateThread(nullptr, 0, SetTimeSpanCall, nullptr, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    // No pumping here: a call that needs this thread would not return.
    const DWORD waited = ::WaitForSingleObject(thread, 5000);
    if (waited != WAIT_OBJECT_0) {
        // Reached only when the call did block. Pumping lets it finish, so that the failure is
        // reported and the thread does not hang behind the test.
        PumpUntil([&] { return ::WaitForSingleObject(thread, 0) == WAIT_OBJECT_0; });
        ADD_FAILURE() << "the span call waited for the window's thread";
    }
    ::CloseHandle(thread);
    // The posted request is handled only once this thread pumps, so the new span shows up here and
    // not straight after the thread has ended.
    EXPECT_TRUE(PumpUntil([&] { return view->MediaRange()->Span() == 900u; }));
}

TEST_F(PlaybackFrame, TheAboutBoxNamesTheProgramAndItsVersion)
{
    Open();
    SeenBox about;
    std::string version;
    // Has to exist before the command is sent, because the box must be read and closed while
    // SendMessage is still running.
    CDialogAnswerer answerer([&](HWND w) {
        about = CDialogAnswerer::ReadBox(w);
        version = TextOf(::GetDlgItem(w, 1093));
        CDialogAnswerer::Press(w, IDOK);
        return true;
    });
    view->SendMessage(WM_COMMAND, 1000);
    EXPECT_EQ(answerer.Answered(), 1);
    EXPECT_EQ(about.caption, "About Moravel");
    EXPECT_EQ(version, "Moravel Version 1.0.0.1");
}

// The main window logged in to the recorder simulator through a launch
// text, so that the connection's error reports count.
class PlaybackConnection : public PlaybackFrame {
protected:
    // Starts the simulator and opens the window but does not log in, so a test can first change
    // what the recorder will offer.
    void SetUp() override
    {
        PlaybackFrame::SetUp();
        ASSERT_TRUE(sim.Start());
        Open();
    }
    void TearDown() override
    {
        // The window's side is taken down first, while the simulator is still there to answer it.
        PlaybackFrame::TearDown();
        sim.Stop();
    }
    // Logs in as a launch by the live program would and returns once the recorder has accepted.
    // Because it uses ASSERT, a failure ends only this function and the test carries on.
    void LogIn(const std::string& user = "admin", const std::string& password = "secret", int channel = 255)
    {
        const std::string text = "Yard 77 127.0.0.1 none 00:11:22:33:44:55 none " + user + " " + password + " " +
                                 std::to_string(sim.Port()) + " " + std::to_string(channel) + " 0";
        // The copy below brings no closing zero; the cleared buffer supplies it and also removes
        // the rest of a longer earlier text.
        std::memset(g_szLaunchText, 0, sizeof(g_szLaunchText));
        std::memcpy(g_szLaunchText, text.data(), text.size());
        view->SendMessage(WM_PB_AUTOLOGIN);
        ASSERT_NE(view->NetCtrl(), nullptr) << (view->m_boxes.empty() ? "" : view->m_boxes.back());
        // The client's socket reports to a window of this thread: pump.
        ++logins;
        // The simulator counts logins over the whole test, so a second LogIn waits for 2 requests;
        // waiting for 1 would be met at once by the first.
        ASSERT_TRUE(PumpUntil([&] { return sim.CountRequests(REQ_PB_LOGIN) >= logins; }));
        // A received request is not yet an accepted one. The thread object is tested for null each
        // time, as a failed connection removes it while this pumps.
        ASSERT_TRUE(PumpUntil([&] { return view->NetCtrl() && view->NetCtrl()->IsLoggedIn(); }))
            << (view->NetCtrl() ? "thread" : "no thread") << " " << view->m_boxes.size() << " "
            << (view->m_boxes.empty() ? "" : view->m_boxes.back());
    }
    // Posts an error report and pumps until it was handled.
    void Report(WPARAM code, LPARAM l = 0)
    {
        // Posted and not sent, so the report is handled from the message queue during the pump
        // below.
        view->PostMessage(WM_NET_ERROR, code, l);
        // The condition is never true, so this pumps for the full 200 ms, which also gives an
        // unwanted box time to appear.
        PumpUntil([] { return false; }, 200);
    }

    CRecorderSim sim;
    int logins = 0;
};

// One report and what the operator should read; the code travels as the message's first parameter.
struct ErrorCase {
    WPARAM code;
    const char* text;  // null: no box
};

TEST_F(PlaybackConnection, EachErrorReportShowsItsTextAndLogsOut)
{
    const ErrorCase cases[] = {
        {0xF305, "Maximum number of remote playback users reached."},
        {0xF307, "You are not allowed to do remote playback."},
        {0xF30A, "Error : Hdd not found."},
        {0xF30B, "Error : Hdd isn't activated."},
        {0xF30C, "Error : Internal server error!"},
        {0xF30D, "Error : In use error!"},
        {0xF311, "Error : Sector error!"},
        {0xF401, "Connection failed."},
        {0xF402, "Connection closed."},
        {0xF404, nullptr},
    };
    for (const ErrorCase& c : cases) {
        // Each report ends the connection, so every case needs a login of its own.
        LogIn();
        // Boxes from the login must not be counted with those of the report.
        view->m_boxes.clear();
        EXPECT_TRUE(view->Button(1021).m_hWnd);
        Report(c.code);
        ASSERT_TRUE(PumpUntil([&] { return view->NetCtrl() == nullptr; })) << std::hex << c.code;
        if (c.text) {
            // ASSERT, because the next line reads the first element and an empty list would break
            // it.
            ASSERT_EQ(view->m_boxes.size(), 1u) << std::hex << c.code;
            EXPECT_EQ(view->m_boxes[0], c.text);
            EXPECT_TRUE(view->m_boxTypes[0] & MB_ICONWARNING);
        } else {
            EXPECT_TRUE(view->m_boxes.empty()) << std::hex << c.code;
        }
        // With automatic login left on, the ended connection could be taken up again; each of
        // these reports must switch it off.
        EXPECT_FALSE(g_bAutoLogin);
        EXPECT_FALSE(view->NameLabel().IsActive());
    }
}

TEST_F(PlaybackConnection, TheThreadsOwnTextsAndTheEndOfData)
{
    LogIn();
    view->m_boxes.clear();
    // Here the code is the same for both texts and the second parameter chooses between them:
    // 61230 or 61232.
    Report(1324, 61230);
    ASSERT_TRUE(PumpUntil([&] { return view->NetCtrl() == nullptr; }));
    ASSERT_EQ(view->m_boxes.size(), 1u);
    EXPECT_EQ(view->m_boxes[0], "Recorded data does not exist. Connection closed.");

    LogIn();
    view->m_boxes.clear();
    Report(1324, 61232);
    ASSERT_TRUE(PumpUntil([&] { return view->NetCtrl() == nullptr; }));
    ASSERT_EQ(view->m_boxes.size(), 1u);
    EXPECT_EQ(view->m_boxes[0], "Received version information from DVR is invalid.");

    // The end of the recorded data pauses at the nearest valid time.
    LogIn();
    view->m_boxes.clear();
    Report(0xF312);
    EXPECT_NE(view->NetCtrl(), nullptr);
    EXPECT_TRUE(view->m_boxes.empty());
    // The time must lie within the recorded range, both ends included. The limits are cast so that
    // the comparison is made between signed numbers.
    const int32_t t = view->NetCtrl()->CurrentTime();
    EXPECT_GE(t, static_cast<int32_t>(g_DvrStatus.firstTime));
    EXPECT_LE(t, static_cast<int32_t>(g_DvrStatus.lastTime));
}

TEST_F(PlaybackConnection, ARefusedPasswordAsksAgainWithoutLoggingOut)
{
    LogIn();
    view->m_boxes.clear();
    Report(0xF301);
    ASSERT_EQ(view->m_boxes.size(), 1u);
    EXPECT_EQ(view->m_boxes[0], "User name or password is incorrect.");
    // The recorder entry dialog opened in login mode; cancelled here, so the
    // connection then ends.
    ASSERT_TRUE(PumpUntil([&] { return !view->m_entryModes.empty(); }));
    // The view records the mode in which each recorder entry dialog was opened; 2 is the login
    // mode.
    EXPECT_EQ(view->m_entryModes[0], 2);
}

TEST_F(PlaybackConnection, AnErrorAfterLogoutIsIgnored)
{
    LogIn();
    view->SendMessage(WM_PB_LOGOUT);
    EXPECT_EQ(view->NetCtrl(), nullptr);
    // Cleared after the logout, so whatever is in the list at the end comes from the two late
    // reports. One of them would normally show a box and the other would also open the entry
    // dialog.
    view->m_boxes.clear();
    Report(0xF401);
    Report(0xF301);
    EXPECT_TRUE(view->m_boxes.empty());
    EXPECT_TRUE(view->m_entryModes.empty());
}

TEST_F(PlaybackConnection, CloseWhileConnectedAsksFirst)
{
    LogIn();
    view->m_boxes.clear();
    // The answers the recorded message boxes will give. No must leave both the connection and the
    // message queue as they were.
    view->m_answers = {IDNO};
    view->SendMessage(WM_COMMAND, 1003);
    ASSERT_EQ(view->m_boxes.size(), 1u);
    EXPECT_EQ(view->m_boxes[0], "Do you want to disconnect?");
    EXPECT_NE(view->NetCtrl(), nullptr);
    MSG quit;
    EXPECT_FALSE(::PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    view->m_answers = {IDYES};
    view->SendMessage(WM_COMMAND, 1003);
    EXPECT_EQ(view->NetCtrl(), nullptr);
    EXPECT_TRUE(::PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    // The window drops its connection at once, but the logout request reaches the simulator later,
    // so this one is waited for.
    EXPECT_TRUE(PumpUntil([&] { return sim.CountRequests(REQ_PB_LOGOUT) > 0; }));
}

TEST_F(PlaybackConnection, TheRecordersNameIsKeptWhileConnected)
{
    LogIn();
    // The name is the first word of the launch text, and a logout empties it again.
    EXPECT_EQ(std::string(view->m_strDvrName), "Yard");
    view->SendMessage(WM_PB_LOGOUT);
    EXPECT_TRUE(view->m_strDvrName.IsEmpty());
}

TEST_F(PlaybackConnection, ATextFromTheRecorderIsListedAndBlanksPanesFarFromIt)
{
    // Set before LogIn, as the window learns its channels from the connection.
    sim.Script().content = {{0x0C01, {}}, {0x0C02, {}}, {0x0C03, {}}};  // three video channels
    LogIn();
    ASSERT_TRUE(PumpUntil([&] { return view->ChannelCount() == 3; }));
    // The first picture request of the login is answered; then the panes
    // are left alone.
    ASSERT_TRUE(PumpUntil([&] { return sim.CountRequests(REQ_PB_PLAYCTRL) > 0; }));
    // Late pictures of the first request would overwrite the pane times set by hand below, so they
    // are given half a second to arrive.
    PumpUntil([] { return false; }, 500);
    // The text lies 30 seconds after the present play time, so the last check can tell that the
    // text moved it.
    const uint32_t t = static_cast<uint32_t>(view->NetCtrl()->CurrentTime()) + 30;
    CVideoPaneDlg* distant = view->Panes()->Pane(0);
    CVideoPaneDlg* nearby = view->Panes()->Pane(1);
    // A picture 20 seconds older than the text no longer belongs beside it and is taken away; the
    // one 8 seconds older stays.
    distant->m_nLastTime = static_cast<int>(t) - 20;
    distant->m_bShown = true;
    nearby->m_nLastTime = static_cast<int>(t) - 8;  // within the slack and the text's two seconds
    nearby->m_bShown = true;
    ASSERT_TRUE(sim.SendRaw(CRecorderSim::TextFrameMessage(1, t, 0, {'O', 'K', 0})));
    ASSERT_TRUE(PumpUntil([&] { return view->TextList()->EntryCount() == 1; }));
    EXPECT_EQ(distant->m_nLastTime, 0);
    EXPECT_FALSE(distant->m_bShown);
    EXPECT_EQ(nearby->m_nLastTime, static_cast<int>(t) - 8);
    EXPECT_TRUE(nearby->m_bShown);
    EXPECT_EQ(view->NetCtrl()->CurrentTime(), static_cast<int32_t>(t));
}

TEST_F(PlaybackConnection, AZoomedPanePlaysItsChannelAloneAndAllPlaysEveryChannel)
{
    sim.Script().content = {{0x0C01, {}}, {0x0C02, {}}, {0x0C03, {}}};  // three video channels
    LogIn();
    ASSERT_TRUE(PumpUntil([&] { return view->ChannelCount() == 3; }));
    // Remembered before the zoom, as the request must return to exactly this number afterwards.
    const uint32_t all = view->NetCtrl()->Request().channelCount;
    // With a single channel, playing one alone and playing all would look the same and the test
    // would prove nothing.
    ASSERT_GE(all, 2u);
    view->Panes()->SendMessage(PANE_ZOOM, 1);
    EXPECT_EQ(view->Panes()->m_nZoomed, 1);
    EXPECT_EQ(view->NetCtrl()->Request().channelCount, 1u);
    // The panes count from 0 and the bar's buttons from 1, so pane 1 is selection 2. With no pane
    // zoomed the bar reports 5.
    EXPECT_EQ(view->ChannelBar()->Selection(), 2) << "the bar marks the zoomed pane's button";
    // The same message for the pane already zoomed undoes the zoom.
    view->Panes()->SendMessage(PANE_ZOOM, 1);
    EXPECT_EQ(view->Panes()->m_nZoomed, -1);
    EXPECT_EQ(view->NetCtrl()->Request().channelCount, all);
    EXPECT_EQ(view->ChannelBar()->Selection(), 5);
}

TEST_F(PlaybackConnection, ChannelsReachThePanesAndTheThread)
{
    LogIn();
    // The simulator's recorder has its video channels; the thread tells the
    // window, which hands them on.
    ASSERT_TRUE(PumpUntil([&] { return view->ChannelCount() > 0; }));
    EXPECT_EQ(view->Panes()->m_nChannelCount, view->ChannelCount());
    // A list always has four places; 255 marks those without a channel.
    const uint8_t list[4] = {3, 255, 255, 255};
    view->OnChannels(1, list);
    EXPECT_EQ(view->ChannelCount(), 1);
    EXPECT_EQ(view->NetCtrl()->ChannelCount(), 1);
    // The thread must receive the recorder's channel number, 3, and not the pane's index, 0.
    EXPECT_EQ(view->NetCtrl()->Channels()[0], 3);
    EXPECT_EQ(view->Panes()->m_nZoomed, 0);  // one channel: the first pane alone
    view->SendMessage(WM_PB_LOGOUT);
    // The logout takes back everything the channels had set: the count, the list, the zoom of the
    // single pane and the mini viewer's choice.
    EXPECT_EQ(view->ChannelCount(), 0);
    EXPECT_EQ(view->ChannelList()[0], 255);
    EXPECT_EQ(view->Panes()->m_nZoomed, -1);
    EXPECT_EQ(view->MiniViewer()->m_nCurrentPane, 255);
}

}  // namespace
