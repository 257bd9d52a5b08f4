// The main panel with its site tree, recorder table and multi-channel view
// against recorder simulators on loopback: the start-up poll, the first
// online recorder shown, the hand-over to the playback program and site
// changes from the other programs.
#include "framework/Framework.h"

#include "moravel/windows/FormatSettings.h"
#include "moravel/windows/MainFrame.h"
#include "moravel/windows/SiteChange.h"
#include "moravel/windows/SiteInfo.h"
#include "moravel/windows/SystemHelpers.h"
#include "peers/RecorderSim.h"
#include "quillon/LiveApp.h"
#include "quillon/LiveMainWnd.h"
#include "quillon/LiveSettings.h"
#include "quillon/MultiViewDlg.h"
#include "support/Gtest.h"
#include "support/TitledWnd.h"
#include "support/WindowCapture.h"
#include "tests/orbisk/SiteFixtures.h"
#include "tests/orbisk/WinSiteFolder.h"
#include "tools/sample_archive/SampleMedia.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr DWORD kGuardMs = 30000;  // a bound for a hang, not a speed check
constexpr uint32_t kSiteVersion = 0x1000003;

const std::vector<SamplePicture>& Pictures()
{
    static const std::vector<SamplePicture> pictures = EncodeSamplePictures(352, 240, 30, 30, 3);
    return pictures;
}

// A recorder simulator with `channels` marked video channels streaming
// the sample pictures at ten a second.
void ScriptRecorder(CRecorderSim& sim, int channels)
{
    tagSimScript& s = sim.Script();
    s.content.clear();
    for (int c = 1; c <= channels; ++c)
        s.content.push_back({static_cast<uint16_t>((3 << 10) | 0x200 | c), {}});
    s.liveFps = 10;
    s.liveVideo = [](uint8_t channel, int n) {
        VideoPayloadSpec spec;
        spec.channel = channel;
        const SamplePicture& p = Pictures()[n % Pictures().size()];
        spec.keyFrame = p.keyFrame;
        spec.pictureTime = 1700000000 + n / 10;
        spec.pictureMs = (n % 10) * 100;
        return MakeVideoPayload(spec, p.bitstream);
    };
}

FixtureRecord SiteRecorder(uint32_t no, const char* name, const char* serial, uint8_t macLast, int port,
                           const char* user)
{
    FixtureRecord r(no, 0, name, false);
    r.serial = serial;
    r.ip = 0x7F000001;
    r.address = "127.0.0.1";
    r.mac[0] = 0x00;
    r.mac[1] = 0x1C;
    r.mac[5] = macLast;
    r.port1 = r.port2 = r.port3 = static_cast<uint32_t>(port);
    r.login0 = {"admin", ""};
    r.logins1 = {{"viewer", ""}};
    if (user)
        r.logins2 = {{user, ""}};
    return r;
}

class CTestPanel : public CLiveMainWnd {
public:
    std::vector<std::string> started;
    std::unique_ptr<CTitledWnd> startedWindow;

protected:
    bool StartPlaybackProgram(const CString& path) override
    {
        started.push_back(static_cast<LPCSTR>(path));
        // The started program's window comes up.
        startedWindow.reset(new CTitledWnd);
        return startedWindow->Make("Moravel") != FALSE;
    }
};

class LivePanel : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(AfxSocketInit());
        ASSERT_FALSE(Pictures().empty());
        g_LiveSettings = tagLiveSettings();
        std::snprintf(g_LiveSettings.installDir, sizeof g_LiveSettings.installDir, "%s", folder.path().c_str());
        SetInstallDir(folder.path().c_str());
    }
    void TearDown() override
    {
        if (frame) {
            if (frame->m_hWnd)
                frame->DestroyWindow();
            delete frame;
        }
        SetInstallDir(nullptr);
        g_LiveSettings = tagLiveSettings();
    }
    static void SetInstallDir(const char* path)
    {
        HKEY key;
        if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kSuiteRegistryKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr) != ERROR_SUCCESS)
            return;
        if (path)
            RegSetValueExA(key, "InstallDir", 0, REG_SZ, reinterpret_cast<const BYTE*>(path),
                           static_cast<DWORD>(std::strlen(path) + 1));
        else
            RegDeleteValueA(key, "InstallDir");
        RegCloseKey(key);
    }
    void WriteSite(const std::vector<FixtureRecord>& records)
    {
        const std::vector<uint8_t> bytes = SiteFileBytes(kSiteVersion, records);
        ASSERT_TRUE(WriteFileBytes(folder.Path("zdvr.info").c_str(), bytes.data(), bytes.size()));
    }
    void Open()
    {
        panel = new CTestPanel;
        frame = new CMainFrame(std::unique_ptr<CFrameContent>(panel), kLiveFrameLook);
        ASSERT_TRUE(frame->CreateFrame("live panel test"));
        frame->ShowWindow(SW_SHOW);
        ASSERT_NE(panel->View(), nullptr);
        ASSERT_NE(panel->SiteTree(), nullptr);
    }
    CRecorderTable& Table() { return panel->View()->Table(); }
    int ConnectedWindows()
    {
        int n = 0;
        for (int i = 0; i < kChannelWindows; ++i)
            n += panel->View()->Window(i)->IsConnected() ? 1 : 0;
        return n;
    }
    int WindowsWithPictures(int count)
    {
        int n = 0;
        for (int i = 0; i < count; ++i)
            n += panel->View()->Window(i)->m_nPictures > 0 ? 1 : 0;
        return n;
    }

    CWinSiteFolder folder;
    CTestPanel* panel = nullptr;
    CMainFrame* frame = nullptr;
};

TEST_F(LivePanel, TheFirstOnlineRecorderIsShownAfterTheStartUpPoll)
{
    CRecorderSim sim;
    ASSERT_TRUE(sim.Start());
    ScriptRecorder(sim, 4);
    WriteSite({SiteRecorder(1, "Yard", "SN1", 1, sim.Port(), "viewer")});
    Open();
    ASSERT_TRUE(PumpUntil([&] { return WindowsWithPictures(4) == 4; }, kGuardMs));
    EXPECT_EQ(panel->View()->GetLayout(), 4);
    const int row = Table().FindRecorderBySerial("SN1");
    ASSERT_GE(row, 0);
    const tagDVrInfo& r = *Table().GetRecord(row);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.videoChMask[0], 0xFu);
    EXPECT_STREQ(r.version1, "HW-1.20");
    // The channel-name file got a record for it.
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(ReadFileBytes(folder.Path("chname.info").c_str(), bytes, 1 << 20));
    EXPECT_EQ(bytes.size(), kChNameHeaderSize + sizeof(tagChNameRecord));
    EXPECT_EQ(sim.CountRequests(REQ_LIVE_VERSION), 1) << "one poll per recorder";
}

TEST_F(LivePanel, SixteenChannelsFillSixteenWindows)
{
    CRecorderSim sim;
    ASSERT_TRUE(sim.Start());
    ScriptRecorder(sim, 16);
    WriteSite({SiteRecorder(1, "Hall", "SN16", 2, sim.Port(), "viewer")});
    Open();
    ASSERT_TRUE(PumpUntil([&] { return WindowsWithPictures(16) == 16; }, kGuardMs))
        << WindowsWithPictures(16) << " with pictures, " << ConnectedWindows() << " connected, layout "
        << panel->View()->GetLayout();
    EXPECT_EQ(panel->View()->GetLayout(), 16);
    EXPECT_EQ(ConnectedWindows(), 16);
    // The main panel's button of layout 16 shows the choice (pressed face).
    CWindowCapture button;
    EXPECT_TRUE(PumpUntil([&] {
        return button.Capture(panel->Button(IDC_LIVE_LAYOUT1 + 4).m_hWnd) &&
               button.Pixel(3, 17) == RGB(0x1B, 0x2E, 0x6B);
    })) << button.SaveForFailure("layout16_button");
    // Each window is a 175 x 119 cell of the view, drawn with the picture.
    CWindowCapture shot;
    CChannelViewDlg* last = panel->View()->Window(15);
    CRect cell;
    last->GetClientRect(&cell);
    EXPECT_EQ(cell.Size(), CSize(175, 119));
    // The sample's grey ramp: many levels along a row, mostly not black.
    auto levels = [&] {
        int changes = 0;
        for (int x = 0; x + 4 < 175; x += 8)
            changes += shot.Pixel(x, 60) != shot.Pixel(x + 4, 60) ? 1 : 0;
        return changes;
    };
    ASSERT_TRUE(PumpUntil([&] {
        last->Repaint();
        return shot.Capture(last->m_hWnd) && levels() > 12 &&
               shot.CountColor(CRect(0, 10, 175, 109), RGB(0, 0, 0), 8) < 175 * 99 / 2;
    })) << shot.SaveForFailure("sixteen_last");
}

class LiveViewWindows : public LivePanel {
protected:
    void SetUp() override
    {
        LivePanel::SetUp();
        ASSERT_TRUE(sim.Start());
        ScriptRecorder(sim, 16);
        WriteSite({SiteRecorder(1, "Hall", "SN16", 2, sim.Port(), "viewer")});
        Open();
        ASSERT_TRUE(PumpUntil([&] { return ConnectedWindows() == 16; }, kGuardMs));
        row = Table().FindRecorderBySerial("SN16");
    }
    int ChannelOf(int window) { return panel->View()->Window(window)->m_nChannel; }
    int MapWindowOf(int channel) { return Table().GetChannelMap(row)[channel - 1].window; }
    CRecorderSim sim;
    int row = -1;
};

TEST_F(LiveViewWindows, SixteenToFourKeepsTheConnectedWindowsInOrder)
{
    for (int i = 0; i < 16; ++i)
        if (i != 2 && i != 7 && i != 9 && i != 12)
            panel->View()->CloseWindow(i);
    ASSERT_EQ(ConnectedWindows(), 4);
    panel->SendMessage(WM_COMMAND, IDC_LIVE_LAYOUT1 + 1);  // 4 windows
    EXPECT_EQ(panel->View()->GetLayout(), 4);
    const int expected[4] = {3, 8, 10, 13};  // the channels windows 2, 7, 9 and 12 showed
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(panel->View()->Window(i)->IsConnected()) << i;
        EXPECT_EQ(ChannelOf(i), expected[i]) << i;
        EXPECT_EQ(MapWindowOf(expected[i]), i) << "the channel map follows";
        EXPECT_EQ(panel->View()->Window(i)->m_nNumber, i);
    }
    EXPECT_EQ(ConnectedWindows(), 4);
}

TEST_F(LiveViewWindows, DraggingFiveOntoTwoSwapsThem)
{
    const int five = ChannelOf(5), two = ChannelOf(2);
    ASSERT_NE(five, two);
    panel->View()->Window(5)->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
    EXPECT_EQ(panel->View()->GetCurrent(), 5);
    panel->View()->Window(2)->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
    EXPECT_EQ(ChannelOf(2), five);
    EXPECT_EQ(ChannelOf(5), two);
    EXPECT_EQ(MapWindowOf(five), 2);
    EXPECT_EQ(MapWindowOf(two), 5);
    EXPECT_EQ(panel->View()->GetCurrent(), 2);
    EXPECT_FALSE(panel->View()->Window(2)->m_bDragMark);
    // The windows moved with their pictures: the one now at place 2 sits
    // in the second cell of the first row.
    CRect cell;
    panel->View()->Window(2)->GetWindowRect(&cell);
    panel->View()->ScreenToClient(&cell);
    const tagLiveRect expected = ChannelWindowRect(16, 2, 710, 486);
    EXPECT_EQ(cell, CRect(expected.left, expected.top, expected.right, expected.bottom));
}

TEST_F(LiveViewWindows, ADoubleClickZoomsAndASecondOneReturns)
{
    ASSERT_TRUE(PumpUntil([&] { return panel->View()->Window(6)->IsPictureShown(); }, kGuardMs));
    panel->View()->Window(6)->SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(10, 10));
    EXPECT_EQ(panel->View()->GetZoomed(), 6);
    CRect zoomed;
    panel->View()->Window(6)->GetClientRect(&zoomed);
    EXPECT_EQ(zoomed.Size(), CSize(706, 482));
    EXPECT_FALSE(panel->View()->Window(0)->IsWindowVisible());
    panel->View()->Window(6)->SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(10, 10));
    EXPECT_EQ(panel->View()->GetZoomed(), -1);
    panel->View()->Window(6)->GetClientRect(&zoomed);
    EXPECT_EQ(zoomed.Size(), CSize(175, 119));
    EXPECT_TRUE(panel->View()->Window(0)->IsWindowVisible());
}

TEST_F(LivePanel, ARecorderWithoutALiveUserIsRefusedWithoutARequest)
{
    CRecorderSim sim;
    ASSERT_TRUE(sim.Start());
    ScriptRecorder(sim, 4);
    WriteSite({SiteRecorder(1, "Yard", "SN1", 1, sim.Port(), nullptr)});
    Open();
    ASSERT_TRUE(PumpUntil([&] { return Table().FindRecorderBySerial("SN1") >= 0; }, kGuardMs));
    const tagDVrInfo& r = *Table().GetRecord(Table().FindRecorderBySerial("SN1"));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.videoChMask[0], 0xFu) << "a failed poll leaves four channels";
    EXPECT_EQ(sim.Connections(), 0);
    EXPECT_EQ(ConnectedWindows(), 0);
}

TEST_F(LivePanel, AnUnreachableRecorderIsOfflineWithFourChannels)
{
    int closedPort = 0;
    {
        CRecorderSim gone;
        ASSERT_TRUE(gone.Start());
        closedPort = gone.Port();
    }
    WriteSite({SiteRecorder(1, "Gone", "SN9", 9, closedPort, "viewer")});
    Open();
    ASSERT_TRUE(PumpUntil([&] { return Table().FindRecorderBySerial("SN9") >= 0; }, kGuardMs));
    const tagDVrInfo& r = *Table().GetRecord(Table().FindRecorderBySerial("SN9"));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.videoChMask[0], 0xFu);
    EXPECT_EQ(r.chEnabled[3], 0xFF);
}

TEST_F(LivePanel, NoRecorderStartsNoPoll)
{
    WriteSite({});
    Open();
    panel->StartPoll();
    EXPECT_EQ(Table().GetUsedCount(), 0);
    // Nothing comes back either.
    MSG msg;
    EXPECT_FALSE(::PeekMessageA(&msg, panel->m_hWnd, WM_POLL_RESULT, WM_POLL_RESULT, PM_NOREMOVE));
}

class LiveLaunch : public LivePanel {
protected:
    void SetUp() override
    {
        LivePanel::SetUp();
        ASSERT_TRUE(sim.Start());
        ScriptRecorder(sim, 4);
        FixtureRecord r = SiteRecorder(1, "Front  Gate", "SN7", 7, sim.Port(), "op one");
        r.logins2 = {{"op one", "se cret"}};
        WriteSite({r});
        Open();
        ASSERT_TRUE(PumpUntil([&] { return Table().FindRecorderBySerial("SN7") >= 0; }, kGuardMs));
        record = Table().GetRecord(Table().FindRecorderBySerial("SN7"));
    }
    CRecorderSim sim;
    tagDVrInfo* record = nullptr;
};

TEST_F(LiveLaunch, ARunningPlaybackProgramGetsTheTextByCopyData)
{
    CTitledWnd playback;
    ASSERT_TRUE(playback.Make("Moravel"));
    g_nEventTime = 1700000123;
    panel->SendMessage(WM_OPEN_PLAYBACK, 3, reinterpret_cast<LPARAM>(record));
    g_nEventTime = 0;
    ASSERT_EQ(playback.m_texts.size(), 1u);
    EXPECT_EQ(playback.m_sizes[0], 4096u);
    EXPECT_EQ(playback.m_texts[0].rfind("auto Front\x04\x04Gate SN7 127.0.0.1 ", 0), 0u) << playback.m_texts[0];
    EXPECT_NE(playback.m_texts[0].find(" op\x04one se\x04" "cret "), std::string::npos);
    EXPECT_NE(playback.m_texts[0].find(" 3 1700000123"), std::string::npos);
    EXPECT_TRUE(panel->started.empty()) << "no second playback program";
    EXPECT_TRUE(frame->IsIconic());
    playback.DestroyWindow();
}

TEST_F(LiveLaunch, AStartedPlaybackProgramGetsNoPasswordOnItsCommandLine)
{
    panel->SendMessage(WM_OPEN_PLAYBACK, 255, 0);
    ASSERT_EQ(panel->started.size(), 1u);
    EXPECT_EQ(panel->started[0], std::string(folder.path().c_str()) + "\\Moravel.exe");
    ASSERT_TRUE(panel->startedWindow);
    ASSERT_EQ(panel->startedWindow->m_texts.size(), 1u);
    EXPECT_EQ(panel->startedWindow->m_texts[0], "NoneInfo");
}

TEST_F(LiveLaunch, WithoutAnInstallationFolderThePlaybackProgramIsTheOneBesideThisOne)
{
    g_LiveSettings.installDir[0] = '\0';
    panel->SendMessage(WM_OPEN_PLAYBACK, 1, reinterpret_cast<LPARAM>(record));
    ASSERT_EQ(panel->started.size(), 1u);
    char self[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, self, sizeof(self));
    std::string folderOfSelf = self;
    folderOfSelf.resize(folderOfSelf.find_last_of('\\') + 1);
    EXPECT_EQ(panel->started[0], folderOfSelf + "Moravel.exe");
}

TEST_F(LiveLaunch, ASiteChangeFromAnotherProgramMovesTheRecorder)
{
    tagDVrSiteInfo oldInfo = {}, newInfo = {};
    std::strcpy(oldInfo.szName, "Front  Gate");
    std::strcpy(oldInfo.szSerial, "SN7");
    oldInfo.Mac[1] = 0x1C;
    oldInfo.Mac[5] = 7;
    std::strcpy(oldInfo.szAddress, "127.0.0.1");
    oldInfo.nPort1 = oldInfo.nPort2 = oldInfo.nPort3 = static_cast<uint32_t>(sim.Port());
    oldInfo.nOrigin = kSiteOriginConfig;
    newInfo = oldInfo;
    std::strcpy(newInfo.szAddress, "localhost");
    std::vector<uint8_t> notice(968);
    EncodeSiteChange(oldInfo, newInfo, notice.data());
    COPYDATASTRUCT data = {COPYDATA_SITE_CHANGE, 968, notice.data()};
    const int versionsBefore = sim.CountRequests(REQ_LIVE_VERSION);
    ::SendMessageA(frame->m_hWnd, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
    EXPECT_STREQ(record->address, "localhost");
    EXPECT_STREQ(record->liveLogin.user, "op one") << "this program's login stays";
    EXPECT_EQ(sim.CountRequests(REQ_LIVE_VERSION), versionsBefore + 1) << "asked again at once";
}

}  // namespace
