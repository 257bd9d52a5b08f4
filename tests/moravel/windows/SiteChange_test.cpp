#include "framework/Framework.h"

#include "support/Gtest.h"
#include "moravel/windows/SiteChange.h"
#include "moravel/windows/SystemHelpers.h"
#include "tests/moravel/windows/NoticePeer.h"
#include "tests/moravel/windows/TempFolder.h"

#include <cstring>

namespace {

tagDVrSiteInfo Info(uint32_t origin, const char* name)
{
    tagDVrSiteInfo info;
    memset(&info, 0, sizeof(info));
    info.nOrigin = origin;
    strcpy(info.szName, name);
    strcpy(info.szSerial, "SN-77");
    info.nIpAddress = 0x0A000002;
    info.nPort1 = 8200;
    memcpy(info.szLivePassword, "exactly16charsXY", 16);
    info.bLivePasswordSaved = 1;
    return info;
}

std::vector<uint8_t> Expected(const tagDVrSiteInfo& a, const tagDVrSiteInfo& b)
{
    std::vector<uint8_t> bytes(kSiteChangeSize);
    EncodeSiteChange(a, b, bytes.data());
    return bytes;
}

TEST(SiteChange, ReachesQuillonAndMoravelButNotOtherCase)
{
    CTempFolder folder;
    CNoticePeer quillon("Quillon", folder.Path(), "quillon-window");
    CNoticePeer moravel("Moravel", folder.Path(), "moravel-window");
    CNoticePeer lower("quillon", folder.Path(), "lowercase-window");
    ASSERT_TRUE(quillon.Started() && moravel.Started() && lower.Started());
    EXPECT_EQ(FindTopWindow("Quillon"), quillon.Window());
    EXPECT_EQ(FindTopWindow("quillon"), lower.Window());
    EXPECT_EQ(FindTopWindow("Quillon "), nullptr);
    EXPECT_EQ(FindTopWindow("Quill"), nullptr);

    tagDVrSiteInfo before = Info(kSiteOriginPlayback, "Gate");
    tagDVrSiteInfo after = Info(kSiteOriginPlayback, "Gate north");
    EXPECT_EQ(SendSiteChange(folder.Path(), before, after), 2);  // no config.pid here
    quillon.Stop();
    moravel.Stop();
    lower.Stop();

    EXPECT_EQ(ReadPeerLog(folder.Path()), (std::vector<std::string>{"quillon-window", "moravel-window"}));
    for (CNoticePeer* peer : {&quillon, &moravel}) {
        auto received = peer->ReadReceived();
        ASSERT_EQ(received.size(), 1u);
        EXPECT_EQ(received[0].dwData, COPYDATA_SITE_CHANGE);
        EXPECT_EQ(received[0].bytes, Expected(before, after));
    }
    EXPECT_TRUE(lower.ReadReceived().empty());
}

TEST(SiteChange, ConfigurationWindowFromConfigPidComesFirst)
{
    CTempFolder folder;
    const char title[] = "Velko Config - Site 4";
    ASSERT_TRUE(WriteFileBytes(folder.File("config.pid").c_str(), title, strlen(title)));
    CNoticePeer moravel("Moravel", folder.Path(), "moravel-window");
    CNoticePeer config(title, folder.Path(), "config-window");
    CNoticePeer quillon("Quillon", folder.Path(), "quillon-window");
    ASSERT_TRUE(quillon.Started() && moravel.Started() && config.Started());

    EXPECT_EQ(ReadConfigWindowTitle(folder.Path()), CString(title));
    tagDVrSiteInfo before = Info(kSiteOriginLive, "A");
    tagDVrSiteInfo after = Info(kSiteOriginLive, "B");
    EXPECT_EQ(SendSiteChange(folder.Path(), before, after), 3);
    config.Stop();
    quillon.Stop();
    moravel.Stop();
    EXPECT_EQ(ReadPeerLog(folder.Path()),
              (std::vector<std::string>{"config-window", "quillon-window", "moravel-window"}));
    auto received = config.ReadReceived();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].bytes, Expected(before, after));
}

TEST(SiteChange, ConfigurationProgramSendsToTheViewersOnly)
{
    CTempFolder folder;
    const char title[] = "Velko Config - Site 5";
    ASSERT_TRUE(WriteFileBytes(folder.File("config.pid").c_str(), title, strlen(title)));
    CNoticePeer config(title, folder.Path(), "config-window");
    CNoticePeer moravel("Moravel", folder.Path(), "moravel-window");
    CNoticePeer quillon("Quillon", folder.Path(), "quillon-window");
    ASSERT_TRUE(quillon.Started() && moravel.Started() && config.Started());

    tagDVrSiteInfo before = Info(kSiteOriginConfig, "A"), after = Info(kSiteOriginConfig, "B");
    EXPECT_EQ(SendSiteChangeToViewers(before, after), 2);
    config.Stop();
    quillon.Stop();
    moravel.Stop();
    EXPECT_EQ(ReadPeerLog(folder.Path()), (std::vector<std::string>{"quillon-window", "moravel-window"}));
    EXPECT_TRUE(config.ReadReceived().empty());
    auto received = moravel.ReadReceived();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].bytes, Expected(before, after));
}

TEST(SiteChange, EmptyOrMissingConfigPidIsSkipped)
{
    CTempFolder folder;
    EXPECT_EQ(ReadConfigWindowTitle(folder.Path()), CString(""));
    ASSERT_TRUE(WriteFileBytes(folder.File("config.pid").c_str(), "", 0));
    EXPECT_EQ(ReadConfigWindowTitle(folder.Path()), CString(""));
    // No window of the suite is open: nothing is sent, nothing fails.
    tagDVrSiteInfo info = Info(kSiteOriginConfig, "X");
    EXPECT_EQ(SendSiteChange(folder.Path(), info, info), 0);
}

TEST(SiteChange, ReceiverTakesOnlyTheExactNotice)
{
    tagDVrSiteInfo before = Info(kSiteOriginConfig, "old"), after = Info(kSiteOriginConfig, "new");
    std::vector<uint8_t> bytes = Expected(before, after);
    bytes.resize(kSiteChangeSize + 16, 0);
    struct {
        ULONG_PTR dwData;
        DWORD size;
        bool accepted;
    } cases[] = {
        {COPYDATA_SITE_CHANGE, static_cast<DWORD>(kSiteChangeSize), true},
        {COPYDATA_SITE_CHANGE, static_cast<DWORD>(kSiteChangeSize - 1), false},
        {COPYDATA_SITE_CHANGE, static_cast<DWORD>(kSiteChangeSize + 1), false},
        {COPYDATA_SITE_CHANGE, 484, false},
        {COPYDATA_SITE_CHANGE, 0, false},
        {COPYDATA_COMMAND, static_cast<DWORD>(kSiteChangeSize), false},
    };
    for (const auto& c : cases) {
        COPYDATASTRUCT data = {c.dwData, c.size, bytes.data()};
        tagDVrSiteInfo a, b;
        EXPECT_EQ(ReadSiteChangeNotice(&data, a, b), c.accepted) << c.dwData << " " << c.size;
        if (c.accepted) {
            EXPECT_STREQ(a.szName, "old");
            EXPECT_STREQ(b.szName, "new");
            EXPECT_EQ(memcmp(b.szLivePassword, "exactly16charsXY", 16), 0);
        }
    }
    EXPECT_FALSE(ReadSiteChangeNotice(nullptr, before, after));
}

}  // namespace
