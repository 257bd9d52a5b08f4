// The disk panel: size texts, the usage bar's share, the status text in the
// recorder's time, and the panel under Xvfb updated from the network
// thread's side and greyed out.
#include "framework/Framework.h"

#include "tests/moravel/windows/PanelTestSupport.h"

#include "moravel/windows/DiskInfoDlg.h"
#include "moravel/windows/PlaybackApp.h"
#include "resources/moravel/MoravelRes.h"

#include <string>

namespace {

TEST(DiskInfoText, SizesInKilobytesMegabytesAndGigabytes)
{
    // The unit changes at 1024 and at 1048576 KB, and it is chosen before rounding. That is why
    // 1048575, which is 1023.999 MB, shows as 1024.00MB and not as 1.00GB.
    const struct {
        uint32_t kb;
        const char* text;
    } cases[] = {
        {0, "0KB"},          {500, "500KB"},        {1023, "1023KB"},        {1024, "1.00MB"},
        {1536, "1.50MB"},    {1048575, "1024.00MB"}, {1048576, "1.00GB"},    {0xFFFFFFFFu, "4096.00GB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CDiskInfoDlg::SizeText(c.kb, 'B'), c.text) << c.kb;
}

TEST(DiskInfoText, UsageShareOfTheDisk)
{
    // The share is cut down, not rounded: 103 free of 1000000 is 99.99 percent used and gives 99.
    // A disk with a size never shows less than 1.
    const struct {
        uint32_t size, free;
        int percent;
    } cases[] = {
        {1000000, 250000, 75},  // three quarters used
        {1000000, 102, 100},    // under 0.1 MB free fills the bar
        {1000000, 103, 99},
        {1000000, 999999, 1},   // nearly empty shows at least 1
        {1000000, 1000000, 1},
        {0, 0, 0},              // no size: empty, not a division by zero
        {0, 5000, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CDiskInfoDlg::UsagePercent(c.size, c.free), c.percent) << c.size << " " << c.free;
}

class DiskInfoTest : public PanelTest {
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        g_DvrStatus = {};
        g_DvrStatus.zoneWord = 24;  // UTC, no daylight saving
        // In kilobytes: 1048576 is 1.00GB and 262144 is 256.00MB, which leaves 75 percent used.
        g_DvrStatus.diskSize = 1048576;
        g_DvrStatus.freeSpace = 262144;
        g_DvrStatus.firstTime = 1700000000;
        g_DvrStatus.lastTime = 1700003600;
        g_DvrStatus.nfsTime = 1700001800;
        panel = std::make_unique<CDiskInfoDlg>();
        ASSERT_TRUE(panel->Create(&host));
        panel->MoveWindow(0, 0, 194, 160);
        panel->ShowWindow(SW_SHOWNA);
    }
    void TearDown() override
    {
        // The panel was created on the host, so it goes before the base class cleans up. The
        // globals are cleared as well, because later tests would read them.
        panel.reset();
        g_DvrStatus = {};
        g_bDiagnostics = false;
        PanelTest::TearDown();
    }
    std::unique_ptr<CDiskInfoDlg> panel;
};

TEST_F(DiskInfoTest, ShowsTheStatusTheNetworkThreadGives)
{
    EXPECT_EQ(panel->IsActive(), 1);
    EXPECT_EQ(g_UnitChar, 'B');
    // Called from another thread, so the label may change only after this thread has handled its
    // messages; hence the PumpUntil below.
    OnOtherThread([&] { panel->UpdateHddStatus(); });
    const std::string expected =
        "HDD Size\t: 1.00GB\nFree Space\t: 256.00MB\nEarliest\t: 2023.11.14 22:13:20\nLatest\t: 2023.11.14 23:13:20";
    ASSERT_TRUE(PumpUntil([&] { return panel->InfoLabel().GetText() == expected; })) << panel->InfoLabel().GetText();
    EXPECT_EQ(panel->UsageBar().GetPos(), 75);

    // The diagnostic flag adds the N.F.S. time at the next update.
    g_bDiagnostics = true;
    // Setting the flag alone changes nothing, as the text is built during an update.
    EXPECT_EQ(std::string(panel->InfoLabel().GetText()), expected);
    // On the panel's own thread the update is complete on return, so no pumping is needed.
    panel->UpdateHddStatus();
    EXPECT_EQ(std::string(panel->InfoLabel().GetText()), expected + "\nN.F.S\t: 2023.11.14 22:43:20");
}

TEST_F(DiskInfoTest, ADiskOfNoSizeShowsAnEmptyBar)
{
    g_DvrStatus.diskSize = 0;
    g_DvrStatus.freeSpace = 0;
    panel->UpdateHddStatus();
    EXPECT_EQ(panel->UsageBar().GetPos(), 0);
    // The 28 characters end just before the free space figure, which is left unchecked.
    EXPECT_EQ(std::string(panel->InfoLabel().GetText()).substr(0, 28), "HDD Size\t: 0KB\nFree Space\t: ");
}

TEST_F(DiskInfoTest, InactiveIsEmptyAndGrey)
{
    panel->UpdateHddStatus();
    // Makes sure the bar is filled first; otherwise the zero expected below would prove nothing.
    ASSERT_NE(panel->UsageBar().GetPos(), 0);
    OnOtherThread([&] { panel->SetActive(0); });
    ASSERT_TRUE(PumpUntil([&] { return panel->IsActive() == 0; }));
    EXPECT_STREQ(panel->InfoLabel().GetText(), "");
    EXPECT_EQ(panel->InfoLabel().IsActive(), 0);
    EXPECT_EQ(panel->UsageBar().GetPos(), 0);
    EXPECT_FALSE(panel->UsageBar().IsWindowEnabled());
    // Activating brings back the enabled look of both controls; the text is not checked here, as
    // no update has followed.
    panel->SetActive(1);
    EXPECT_EQ(panel->InfoLabel().IsActive(), 1);
    EXPECT_TRUE(panel->UsageBar().IsWindowEnabled());
}

TEST_F(DiskInfoTest, ATimeBeforeTheZonesStartShowsTimeError)
{
    g_DvrStatus.zoneWord = 0;  // twelve hours west
    // 60 - 43200 is below zero, so the earliest time cannot be shown in the recorder's zone.
    g_DvrStatus.zoneBias = -12 * 3600;
    g_DvrStatus.firstTime = 60;
    panel->UpdateHddStatus();
    EXPECT_NE(std::string(panel->InfoLabel().GetText()).find("Earliest\t: Time Error\n"), std::string::npos)
        << panel->InfoLabel().GetText();
}

}  // namespace
