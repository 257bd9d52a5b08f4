// Pop-ups of the live program while sixteen channels run at 30 pictures a
// second: a channel's context menu and the recorder's login dialog show
// their faces on the screen (read back from the display, not from the
// windows' own surfaces). How long it takes is printed; the goal of
// 200 ms is PopupBench's to measure.
#include "framework/Framework.h"

#include "moravel/media/DvrLoginDlg.h"
#include "quillon/HostNames.h"
#include "support/PopupWatch.h"
#include "tests/quillon/LivePanelFixture.h"

#include <atomic>
#include <cstdio>

namespace {

constexpr int kChannels = 16;
constexpr int kFps = 30;

class PopupsUnderLoad : public LivePanel {
protected:
    void SetUp() override
    {
        LivePanel::SetUp();
        ASSERT_TRUE(sim.Start());
        ScriptRecorder(sim, kChannels);
        sim.Script().liveFps = kFps;
        // The recorder is known by a name, which a slow resolver answers:
        // no window of the program may wait for it.
        CHostNames::Shared().Forget();
        CHostNames::Shared().SetLookup([this](const std::string& name, uint32_t& address) {
            ++lookups;
            ::Sleep(kLookupMs);
            address = name == "yard.test" ? 0x7F000001 : 0;
            return address ? HostAnswer::kAddress : HostAnswer::kNoSuchHost;
        });
        FixtureRecord r = SiteRecorder(1, "Yard", "SNP", 9, sim.Port(), "viewer");
        r.ip = 0;
        r.address = "yard.test";
        WriteSite({r});
        Open();
        ASSERT_TRUE(PumpUntil([&] { return WindowsWithPictures(kChannels) == kChannels; }, 60000))
            << WindowsWithPictures(kChannels) << " windows show pictures";
    }
    void TearDown() override
    {
        LivePanel::TearDown();
        CHostNames::Shared().SetLookup(
            [](const std::string& name, uint32_t& address) { return LookUpHost(name.c_str(), address); });
        CHostNames::Shared().Forget();
    }
    // The channel windows go on drawing while the pop-up was open.
    int PicturesNow()
    {
        int n = 0;
        for (int i = 0; i < kChannels; ++i)
            n += panel->View()->Window(i)->m_nPictures;
        return n;
    }

    static constexpr DWORD kLookupMs = 300;
    CRecorderSim sim;
    std::atomic<int> lookups{0};
};

TEST_F(PopupsUnderLoad, AChannelsContextMenuShowsItsFace)
{
    CChannelViewDlg* window = panel->View()->Window(5);
    CRect rect;
    window->GetWindowRect(&rect);
    const int before = PicturesNow();
    tagPopupFace face;
    {
        CPopupWatch watch("#32768", ::GetSysColor(COLOR_MENU), kGuardMs);
        // The menu's own loop runs here until the watch closes the menu.
        window->SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(window->m_hWnd),
                            MAKELPARAM(rect.left + 20, rect.top + 20));
        face = watch.Result();
    }
    ASSERT_TRUE(face.shown) << "no menu";
    EXPECT_TRUE(face.faced) << "the menu never showed its face";
    std::printf("context menu: shown after %.0f ms, its face on the screen after %.0f ms\n", face.shownMs,
                face.facedMs);
    RecordProperty("menu_face_ms", static_cast<int>(face.facedMs));
    EXPECT_GT(PicturesNow(), before) << "the channels stopped";
}

TEST_F(PopupsUnderLoad, TheLoginDialogShowsItsFace)
{
    tagDVrInfo record = {};
    std::strcpy(record.name, "Yard");
    std::strcpy(record.address, "yard.test");
    std::strcpy(record.liveLogin.user, "viewer");
    record.livePort = sim.Port();
    tagPopupFace face;
    {
        CPopupWatch watch("#32770", ::GetSysColor(COLOR_BTNFACE), kGuardMs);
        panel->OpenRecorderEntry(record, CDvrLoginDlg::kModeLogin);
        face = watch.Result();
    }
    ASSERT_TRUE(face.shown) << "no dialog";
    EXPECT_TRUE(face.faced) << "the dialog never showed its face";
    std::printf("login dialog: shown after %.0f ms, its face on the screen after %.0f ms\n", face.shownMs,
                face.facedMs);
    RecordProperty("dialog_face_ms", static_cast<int>(face.facedMs));
    EXPECT_EQ(lookups, 1) << "the recorder's name was looked up more than once";
}

// The recorder is lost while its sixteen channels run: its windows try to
// connect again (without waiting for its name, which is known) while the
// operator is asked to log in.
TEST_F(PopupsUnderLoad, TheLoginDialogShowsItsFaceWhenTheRecorderIsLost)
{
    sim.Stop();
    ASSERT_TRUE(PumpUntil([&] {
        int failed = 0;
        for (int i = 0; i < kChannels; ++i)
            failed += panel->View()->Window(i)->IsPictureShown() ? 0 : 1;
        return failed == kChannels;
    }, kGuardMs));
    tagDVrInfo record = {};
    std::strcpy(record.name, "Yard");
    std::strcpy(record.address, "yard.test");
    std::strcpy(record.liveLogin.user, "viewer");
    tagPopupFace face;
    {
        CPopupWatch watch("#32770", ::GetSysColor(COLOR_BTNFACE), kGuardMs);
        panel->OpenRecorderEntry(record, CDvrLoginDlg::kModeLogin);
        face = watch.Result();
    }
    ASSERT_TRUE(face.shown) << "no dialog";
    EXPECT_TRUE(face.faced) << "the dialog never showed its face";
    std::printf("login dialog of a lost recorder: its face on the screen after %.0f ms\n", face.facedMs);
    EXPECT_EQ(lookups, 1) << "the recorder's name was looked up again";
}

}  // namespace
