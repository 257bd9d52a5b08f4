// The playback program's start-up under Xvfb: its frame and main window,
// the text commands and notices the frame takes by WM_COPYDATA, and a
// second start of the real program handing over to a running one.
#include "framework/Framework.h"

#include "moravel/media/FrameTag.h"
#include "moravel/windows/FormatSettings.h"
#include "moravel/windows/FrameTagSetting.h"
#include "moravel/windows/MainFrame.h"
#include "moravel/windows/PlaybackApp.h"
#include "moravel/windows/PlaybackMainWnd.h"
#include "moravel/windows/SiteInfo.h"
#include "support/Gtest.h"
#include "support/TitledWnd.h"
#include "support/WindowCapture.h"
#include "PlaybackTestWnd.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr DWORD kGuardMs = 60000;  // a bound for a broken program, not a speed check

TEST_F(PlaybackFrame, IsAFixedPopupWhoseMainWindowFillsTheClientArea)
{
    Open();
    EXPECT_EQ(g_pMainWnd, view);
    CRect window, client;
    frame->GetWindowRect(&window);
    frame->GetClientRect(&client);
    EXPECT_EQ(window.Size(), CSize(996, 752));
    EXPECT_EQ(client.Size(), CSize(992, 748));
    const DWORD style = static_cast<DWORD>(::GetWindowLongA(frame->m_hWnd, GWL_STYLE));
    // The system adds WS_CLIPSIBLINGS to every top-level window.
    EXPECT_EQ(style & ~static_cast<DWORD>(WS_CLIPSIBLINGS) & 0xFFFF0000u, 0x900A0000u);
    EXPECT_TRUE(::GetWindowLongA(frame->m_hWnd, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);

    ASSERT_TRUE(view->m_hWnd);
    EXPECT_EQ(::GetParent(view->m_hWnd), frame->m_hWnd);
    EXPECT_EQ(::GetDlgCtrlID(view->m_hWnd), 59648);
    // Asked for with a border, which the main window takes away: the skin
    // draws its own edge.
    const DWORD viewStyle = static_cast<DWORD>(::GetWindowLongA(view->m_hWnd, GWL_STYLE));
    EXPECT_EQ(viewStyle & 0xFFFF0000u, 0x50000000u);
    CRect inFrame;
    view->GetWindowRect(&inFrame);
    frame->ScreenToClient(&inFrame);
    EXPECT_EQ(inFrame, client);

    // Centred on the screen.
    const int screenW = ::GetSystemMetrics(SM_CXSCREEN), screenH = ::GetSystemMetrics(SM_CYSCREEN);
    EXPECT_NEAR(window.left, (screenW - 996) / 2, 1);
    EXPECT_NEAR(window.top, (screenH - 752) / 2, 1);

    // The frame's window region is its client area without the edge.
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    ASSERT_NE(::GetWindowRgn(frame->m_hWnd, region), ERROR);
    CRect box;
    GetRgnBox(region, &box);
    DeleteObject(region);
    EXPECT_EQ(box, CRect(2, 2, 994, 750));

    // The main window shows the panel colour between the video area's frame
    // and the right-hand column.
    view->RedrawWindow(nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_UPDATENOW);
    CWindowCapture shot;
    ASSERT_TRUE(PumpUntil([&] {
        return shot.Capture(view->m_hWnd) && shot.AllColor(CRect(744, 100, 764, 200), RGB(0x4F, 0x75, 0xDE));
    }));
}

TEST_F(PlaybackFrame, CommandsGoToTheMainWindowFirst)
{
    Open();
    // The frame takes focus only to hand it to the main window.
    frame->SetFocus();
    EXPECT_EQ(::GetFocus(), view->m_hWnd);
}

TEST_F(PlaybackFrame, OpenBackupStoresThePathAndAsksTheMainWindow)
{
    Open();
    SendText(nullptr, "OPEN_BACKUP C:\\My Files\\yard.dv4");
    EXPECT_EQ(view->m_nOpenBackupRequests, 1);
    EXPECT_STREQ(g_szLaunchText, "C:\\My Files\\yard.dv4");
    EXPECT_EQ(view->m_nAutoLoginRequests, 0);
}

TEST_F(PlaybackFrame, ALaunchTextIsTakenOnlyFromTheLiveProgramsWindows)
{
    Open();
    CTitledWnd live, livePanel, other, otherPanel;
    ASSERT_TRUE(live.Make("Quillon"));
    ASSERT_TRUE(livePanel.MakeChild(&live));
    ASSERT_TRUE(other.Make("Quillon2"));
    ASSERT_TRUE(otherPanel.MakeChild(&other));
    const std::string launch = "Gate 1 10.0.0.5 none 00:00:00:00:00:00 none admin secret 7000 3 0";

    SendText(&otherPanel, "auto " + launch);
    SendText(&other, "auto " + launch);
    SendText(nullptr, "auto " + launch);
    EXPECT_EQ(view->m_nAutoLoginRequests, 0);
    EXPECT_STREQ(g_szLaunchText, "");

    SendText(&livePanel, "auto " + launch);
    EXPECT_EQ(view->m_nAutoLoginRequests, 1);
    EXPECT_EQ(std::string(g_szLaunchText), launch);
    EXPECT_TRUE(g_bAutoLogin);

    // The live program sends its launch text in a 4096-byte buffer.
    std::vector<char> big(4096, 0);
    std::memcpy(big.data(), ("auto " + launch).data(), launch.size() + 5);
    Send(&live, COPYDATA_COMMAND, big.data(), static_cast<DWORD>(big.size()));
    EXPECT_EQ(view->m_nAutoLoginRequests, 2);

    // "NoneInfo" and other texts clear the launch buffer and ask nothing.
    SendText(&livePanel, "NoneInfo");
    EXPECT_STREQ(g_szLaunchText, "");
    EXPECT_EQ(view->m_nAutoLoginRequests, 2);
    EXPECT_EQ(view->m_nOpenBackupRequests, 0);
    live.DestroyWindow();
    other.DestroyWindow();
}

TEST_F(PlaybackFrame, ATextWithoutItsEndIsIgnoredWhole)
{
    Open();
    std::strcpy(g_szLaunchText, "kept");
    const char text[] = "OPEN_BACKUP C:\\yard.dv4";
    Send(nullptr, COPYDATA_COMMAND, text, sizeof(text) - 1);  // the zero left out
    EXPECT_EQ(view->m_nOpenBackupRequests, 0);
    EXPECT_STREQ(g_szLaunchText, "kept");
    EXPECT_EQ(Send(nullptr, COPYDATA_COMMAND, nullptr, 1024), 0);
    EXPECT_STREQ(g_szLaunchText, "kept");
}

TEST_F(PlaybackFrame, SiteNoticesCountOnlyWithTheirSizeAndFromOtherPrograms)
{
    Open();
    std::vector<uint8_t> notice(1024, 0);
    tagDVrSiteInfo oldInfo = {}, newInfo = {};
    std::strcpy(oldInfo.szName, "yard");
    newInfo = oldInfo;
    struct Case {
        uint32_t origin;
        DWORD size;
        int applied;
    } cases[] = {{kSiteOriginLive, 968, 1}, {kSiteOriginConfig, 968, 1}, {kSiteOriginPlayback, 968, 0},
                 {kSiteOriginLive, 967, 0}, {kSiteOriginLive, 1024, 0},  {kSiteOriginLive, 484, 0}};
    int expected = 0;
    for (const Case& c : cases) {
        oldInfo.nOrigin = newInfo.nOrigin = c.origin;
        EncodeSiteChange(oldInfo, newInfo, notice.data());
        Send(nullptr, COPYDATA_SITE_CHANGE, notice.data(), c.size);
        expected += c.applied;
        EXPECT_EQ(view->m_nSiteChanges, expected) << "origin " << c.origin << " size " << c.size;
    }
}

TEST_F(PlaybackFrame, AStartThatNamedAnArchiveOpensItOnceTheWindowExists)
{
    g_bOpenArchive = true;
    std::strcpy(g_szLaunchText, "C:\\yard.dv4");
    Open();
    EXPECT_TRUE(PumpUntil([&] { return view->m_nOpenBackupRequests == 1; }));
    EXPECT_EQ(view->m_nAutoLoginRequests, 0);
}

TEST_F(PlaybackFrame, AStartWithALaunchTextLogsInOnceTheWindowExists)
{
    g_bAutoLogin = true;
    Open();
    EXPECT_TRUE(PumpUntil([&] { return view->m_nAutoLoginRequests == 1; }));
    EXPECT_EQ(view->m_nOpenBackupRequests, 0);
}

TEST(PlaybackStartUp, TheCommandLineSetsTheFlagsAndTheBuffer)
{
    CPlaybackApp::ApplyCommandLine("\"C:\\Suite\\Moravel.exe\" \"C:\\a b\\yard.DV4\"");
    EXPECT_TRUE(g_bOpenArchive);
    EXPECT_FALSE(g_bAutoLogin);
    EXPECT_STREQ(g_szLaunchText, "C:\\a b\\yard.DV4");
    CPlaybackApp::ApplyCommandLine("auto a b");
    EXPECT_TRUE(g_bAutoLogin);
    EXPECT_FALSE(g_bOpenArchive);
    EXPECT_STREQ(g_szLaunchText, "a b");
    CPlaybackApp::ApplyCommandLine("NoneInfo");
    EXPECT_FALSE(g_bAutoLogin);
    EXPECT_FALSE(g_bOpenArchive);
    EXPECT_STREQ(g_szLaunchText, "");
}

// The recorders of a site stamp their frames with a tag constant of the
// site's setting: the program takes it with its settings at start-up.
TEST(PlaybackStartUp, TheSettingsBringTheSitesTagConstantToTheCheck)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kSuiteRegistryKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    const DWORD site = 0x1234ABCD;
    RegSetValueExA(key, kFrameTagConstantValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&site), sizeof(site));
    CPlaybackApp::ReadSettings();
    const uint32_t read = GetFrameTagConstant();
    RegDeleteValueA(key, kFrameTagConstantValue);
    RegCloseKey(key);
    CPlaybackApp::ReadSettings();
    EXPECT_EQ(read, site);
    EXPECT_EQ(GetFrameTagConstant(), kDefaultFrameTagConstant) << "without the value the built-in constant";
}

TEST(PlaybackStartUp, AltOneTwiceLeavesTheDiagnosticsAsTheyWere)
{
    const bool before = g_bDiagnostics;
    bool alt = false;
    auto key = [&](UINT message, WPARAM w) {
        MSG msg = {};
        msg.message = message;
        msg.wParam = w;
        CPlaybackApp::TrackDiagnosticsKey(msg, alt);
    };
    key(WM_SYSKEYDOWN, VK_MENU);
    key(WM_SYSKEYDOWN, '1');
    EXPECT_NE(g_bDiagnostics, before);
    key(WM_SYSKEYDOWN, '1');  // the Alt press was used up
    EXPECT_NE(g_bDiagnostics, before);
    key(WM_SYSKEYDOWN, VK_MENU);
    key(WM_SYSKEYDOWN, '1');
    EXPECT_EQ(g_bDiagnostics, before);
    key(WM_KEYUP, VK_MENU);  // released: '1' alone does nothing
    key(WM_KEYDOWN, '1');
    EXPECT_EQ(g_bDiagnostics, before);
}

// Starts the program with the arguments and answers messages until it
// ends; false when it could not start or did not end.
bool RunSecondStart(const std::string& arguments)
{
    return RunProgramToEnd("Moravel", arguments, kGuardMs);
}

class PlaybackSecondStart : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(running.Make("Moravel")); }
    void TearDown() override { running.DestroyWindow(); }
    CTitledWnd running;
};

TEST_F(PlaybackSecondStart, HandsTheArchiveOverAndEnds)
{
    ASSERT_TRUE(RunSecondStart("\"C:\\My Files\\yard.DV4\""));
    ASSERT_EQ(running.m_texts.size(), 1u);
    EXPECT_EQ(running.m_texts[0], "OPEN_BACKUP C:\\My Files\\yard.DV4");
    EXPECT_EQ(running.m_sizes[0], 1024u);
}

TEST_F(PlaybackSecondStart, WithoutAnArchiveAsksOnlyForTheFront)
{
    ASSERT_TRUE(RunSecondStart(""));
    ASSERT_TRUE(RunSecondStart("auto Gate 1 10.0.0.5 none 00:00:00:00:00:00 none admin secret 7000 3 0"));
    ASSERT_EQ(running.m_texts.size(), 2u);
    EXPECT_EQ(running.m_texts[0], "OPEN_PLAYBACK");
    EXPECT_EQ(running.m_texts[1], "OPEN_PLAYBACK");  // the launch text is not passed on
    EXPECT_EQ(running.m_sizes[1], 1024u);
}

}  // namespace

namespace {

// A folder of its own under the system's temporary folder, removed with
// what it holds.
class CWorkFolder {
public:
    CWorkFolder()
    {
        char temp[MAX_PATH] = {};
        GetTempPathA(sizeof(temp), temp);
        m_path = std::string(temp) + "moravel_" + std::to_string(GetCurrentProcessId()) + "_" +
                 std::to_string(GetTickCount());
        CreateDirectoryA(m_path.c_str(), nullptr);
    }
    ~CWorkFolder()
    {
        for (const std::string& f : m_files)
            DeleteFileA(f.c_str());
        RemoveDirectoryA(m_path.c_str());
    }
    std::string File(const std::string& name)
    {
        m_files.push_back(m_path + "\\" + name);
        return m_files.back();
    }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
    std::vector<std::string> m_files;
};

struct FindTitle {
    const char* title;
    HWND found;
};

BOOL CALLBACK FindByTitle(HWND w, LPARAM p)
{
    auto* find = reinterpret_cast<FindTitle*>(p);
    char text[64] = {};
    GetWindowTextA(w, text, sizeof(text));
    if (std::strcmp(text, find->title) == 0) {
        find->found = w;
        return FALSE;
    }
    return TRUE;
}

TEST(PlaybackProgram, ALanguageModuleGivesItsTitle)
{
    CWorkFolder folder;
    char self[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, self, sizeof(self));
    std::string bin = self;
    bin = bin.substr(0, bin.find_last_of("\\/") + 1);
    ASSERT_TRUE(CopyFileA((bin + "PelgrumTest.dll").c_str(), folder.File("Pelgrum.dll").c_str(), FALSE));
    std::string line = "\"" + bin + "Moravel.exe.so\"";
    std::vector<char> buffer(line.begin(), line.end());
    buffer.push_back(0);
    STARTUPINFOA start = {};
    start.cb = sizeof(start);
    PROCESS_INFORMATION info = {};
    ASSERT_TRUE(CreateProcessA(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.Path().c_str(),
                               &start, &info));
    CloseHandle(info.hThread);
    FindTitle find = {"Moravel Wiedergabe", nullptr};
    HWND view = nullptr;
    // The frame can show its title before it has made its view.
    EXPECT_TRUE(PumpUntil([&] {
        find.found = nullptr;
        EnumWindows(FindByTitle, reinterpret_cast<LPARAM>(&find));
        view = find.found ? FindWindowExA(find.found, nullptr, nullptr, nullptr) : nullptr;
        return view != nullptr;
    }, kGuardMs));
    // Its Close button ends it (logged out: no question). A program that
    // never showed it is ended below, so no later start meets it.
    if (view)
        PostMessageA(view, WM_COMMAND, 1003, 0);
    const bool ended =
        PumpUntil([&] { return WaitForSingleObject(info.hProcess, 0) == WAIT_OBJECT_0; }, kGuardMs);
    if (!ended)
        TerminateProcess(info.hProcess, 1);
    EXPECT_TRUE(ended);
    CloseHandle(info.hProcess);
}

}  // namespace
