// The player's start-up in this process: the application object run as the
// framework's WinMain would run it, with a command line of the test's
// choosing, and with Windows Sockets that cannot start.
#include "framework/Framework.h"

#include "tests/brimlet/PlayerTestSupport.h"

#include "brimlet/PlayerApp.h"

#include <string>

namespace {

TEST(PlayerCommandLine, TheFirstArgumentThatIsNoSwitchNamesTheArchive)
{
    const struct {
        const char* line;
        const char* path;
    } cases[] = {
        {"", ""},
        {nullptr, ""},
        {"day.dv4", "day.dv4"},
        {"C:\\archives\\day.dv4 C:\\archives\\night.dv4", "C:\\archives\\day.dv4"},
        {"\"C:\\my archives\\day one.dv4\" night.dv4", "C:\\my archives\\day one.dv4"},
        {"/x -y day.dv4", "day.dv4"},
        {"-nosplash", ""},
        {"  \"\"  day.dv4", ""},  // an empty argument is the first file argument
        {"Z:\\tmp\\Day.DV4", "Z:\\tmp\\Day.DV4"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(static_cast<LPCSTR>(FirstFileArgument(c.line)), c.path) << (c.line ? c.line : "(none)");
    // A path longer than any fixed buffer comes through whole.
    std::string longPath = "C:\\" + std::string(1500, 'b') + ".dv4";
    EXPECT_EQ(std::string(static_cast<LPCSTR>(FirstFileArgument(("-x " + longPath).c_str()))), longPath);
}

// The application with sockets that do or do not start.
class CTestPlayerApp : public CPlayerApp {
public:
    explicit CTestPlayerApp(bool sockets) : m_bSockets(sockets) {}
    CWnd* MainWindow() const { return m_pMainWnd; }

protected:
    BOOL StartSockets() override { return m_bSockets ? CPlayerApp::StartSockets() : FALSE; }
    bool m_bSockets;
};

class PlayerAppTest : public PlayerWindowTest {
protected:
    // No window of the fixture's own: the application makes its frame.
    void SetUp() override
    {
        ASSERT_EQ(s_written, 0);
        g_strPendingPath.Empty();
        answerer = std::make_unique<CDialogAnswerer>([this](HWND w) { return Answer(w); });
    }
    void TearDown() override
    {
        answerer.reset();
        g_strPendingPath.Empty();
        g_nLanguageOffset = 1000;
        AfxDeleteTempObjects();
    }
};

TEST_F(PlayerAppTest, WithoutSocketsOneBoxAndNoWindow)
{
    CTestPlayerApp app(false);
    app.m_lpCmdLine = const_cast<LPSTR>("day.dv4");
    EXPECT_FALSE(app.InitInstance());
    std::vector<SeenBox> seen = Boxes();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, "Windows sockets initialization failed.");
    EXPECT_EQ(seen[0].caption, "Brimlet");
    EXPECT_EQ(app.MainWindow(), nullptr);
    EXPECT_EQ(g_pPlayerWnd, nullptr);
    EXPECT_TRUE(g_strPendingPath.IsEmpty());
    app.ExitInstance();
}

TEST_F(PlayerAppTest, StartsOnTheFirstArchiveOfTheCommandLine)
{
    CTestPlayerApp app(true);
    std::string line = "/x \"" + s_folder->Win("one.dv4") + "\" \"" + s_folder->Win("two.dv4") + "\"";
    app.m_lpCmdLine = const_cast<LPSTR>(line.c_str());
    g_nLanguageOffset = -1;
    ASSERT_TRUE(app.InitInstance());
    // Before the message loop: the path waits for the view's open request.
    EXPECT_STREQ(static_cast<LPCSTR>(g_strPendingPath), s_folder->Win("one.dv4").c_str());
    CWnd* main = app.MainWindow();
    ASSERT_NE(main, nullptr);
    ASSERT_NE(g_pPlayerWnd, nullptr);
    EXPECT_EQ(TextOf(main->m_hWnd), "Brimlet");
    EXPECT_STREQ(static_cast<LPCSTR>(g_strProgramTitle), "Brimlet");
    EXPECT_TRUE(main->IsWindowVisible());
    CRect rect;
    main->GetWindowRect(&rect);
    EXPECT_EQ(rect.Width(), 396);
    EXPECT_EQ(rect.Height(), 366);
    EXPECT_EQ(::GetWindowLongA(main->m_hWnd, GWL_STYLE) & (WS_POPUP | WS_CAPTION), static_cast<LONG>(WS_POPUP));
    EXPECT_EQ(g_nLanguageOffset, ChooseLanguageOffset(::GetUserDefaultLangID()));
    DEVMODEA mode = {};
    mode.dmSize = sizeof(mode);
    ASSERT_TRUE(::EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode));
    EXPECT_EQ(g_nDisplayDepth, static_cast<int>(mode.dmBitsPerPel));

    // The message loop runs: the first archive opens without a dialog.
    CPlayerWnd* view = g_pPlayerWnd;
    HWND play = ::GetDlgItem(view->ControlPanel()->m_hWnd, IDC_PLAY);
    ASSERT_TRUE(PumpUntil([&] { return ::IsWindowEnabled(play) && view->Engine(); }, 30000));
    EXPECT_TRUE(PumpUntil([&] { return std::string(view->TitleLabel().GetText()) == "    one - Channel 1"; }));
    EXPECT_TRUE(g_strPendingPath.IsEmpty());
    {
        std::lock_guard<std::mutex> hold(lock);
        EXPECT_TRUE(openDialogs.empty());
        EXPECT_TRUE(boxes.empty());
    }

    // The end: the frame goes with the playback.
    HWND frame = main->m_hWnd;
    app.ExitInstance();
    EXPECT_FALSE(::IsWindow(frame));
    EXPECT_EQ(g_pPlayerWnd, nullptr);
    EXPECT_EQ(app.MainWindow(), nullptr);
}

TEST_F(PlayerAppTest, StartsWithTheOpenDialogWithoutAnArchive)
{
    CTestPlayerApp app(true);
    app.m_lpCmdLine = const_cast<LPSTR>("-x");
    ASSERT_TRUE(app.InitInstance());
    ASSERT_NE(g_pPlayerWnd, nullptr);
    EXPECT_TRUE(PumpUntil([&] {
        std::lock_guard<std::mutex> hold(lock);
        return openDialogs.size() == 1;
    }, 20000));
    // Cancelled: idle, nothing asked.
    EXPECT_EQ(g_pPlayerWnd->Engine(), nullptr);
    EXPECT_EQ(BoxCount(), 0u);
    app.ExitInstance();
    EXPECT_EQ(g_pPlayerWnd, nullptr);
}

}  // namespace
