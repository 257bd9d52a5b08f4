// The configuration program's start-up upgrade of the site file: only the
// recorder list's file, through its Windows path, with port 3 set to 80.
#include "framework/Framework.h"

#include "support/Gtest.h"

#include "orbisk/SiteFileUpgrade.h"
#include "tessaly/shell/SiteFilePaths.h"
#include "tests/orbisk/SiteFixtures.h"
#include "tests/orbisk/WinSiteFolder.h"

#include <cstring>

namespace {

TEST(ConfigSiteUpgrade, RecorderListsFileGetsPort80AndTheOtherListsAreLeftAlone)
{
    CWinSiteFolder folder;
    const std::string site = folder.Path("zdvr.info");
    FixtureRecord recorder(2, 1, "Gate", false);
    recorder.serial = "SN-77";
    recorder.port1 = 8401;
    recorder.port2 = 8402;
    // The file starts in the older version 0x1000001, with the recorder as its second record.
    const std::vector<uint8_t> old = SiteFileBytes(0x1000001, {FixtureRecord(1, 0, "Site", true), recorder});
    WinWriteBytes(site, old);

    std::memset(g_SiteFilePaths, 0, sizeof(g_SiteFilePaths));
    // The other lists are given the folder itself as their path, which is no file. The recorder
    // list gets the real path after the loop, which would otherwise overwrite it.
    for (int list = 0; list < kDeviceListCount; ++list)
        std::strcpy(g_SiteFilePaths[list], folder.path().c_str());
    std::strcpy(g_SiteFilePaths[kRecorderList], site.c_str());
    std::strcpy(g_InstallDir, folder.path().c_str());

    for (int list = 0; list < kRecorderList; ++list)
        EXPECT_EQ(ConfigTreeFileUpgrade(list), 0) << "list " << list << " has no site file";
    // Byte for byte the old file: the calls for the lists before the recorder list must not touch
    // it.
    EXPECT_EQ(WinReadBytes(site), old);

    EXPECT_EQ(ConfigTreeFileUpgrade(kRecorderList), kSiteFileCurrent);
    const std::vector<uint8_t> b = WinReadBytes(site);
    // A header of 132 bytes and two records of 1064 make 2260 bytes.
    ASSERT_EQ(b.size(), 132u + 2 * 1064);
    EXPECT_EQ(LE32(b, 0), 0x1000003u) << "the current version";
    // The recorder's record starts at 132 + 1064 = 1196, so its port 3 is at 2208; port 1, at
    // 2200, must come through unchanged.
    EXPECT_EQ(LE32(b, 132 + 1064 + 1012), 80u) << "the configuration program's port 3";
    EXPECT_EQ(LE32(b, 132 + 1064 + 1004), 8401u);
    EXPECT_EQ(WinFolderFiles(folder.path()), std::vector<std::string>{"zdvr.info"}) << "no temporary file left";
}

}  // namespace
