/*
 * Runs the site file storage over real Win32 files in a temporary folder that each test gets for
 * itself. The fixture points the path functions at that folder and collects the paths reported as
 * kept aside. A test then writes raw bytes, calls the library and reads the bytes back with plain
 * Win32 helpers, so the storage is not judged by its own reads.
 */
#include "framework/Framework.h"

#include "orbisk/Win32SiteStorage.h"

#include "SiteFixtures.h"
#include "WinSiteFolder.h"
#include "orbisk/SiteFile.h"
#include "orbisk/SiteFileUpgrade.h"
#include "support/Gtest.h"
#include "support/NoRoomForFiles.h"

namespace {

// RecordKept is a free function with no fixture to write to, so the paths land here; SetUp empties
// the list so that a test counts its own notices alone.
std::vector<std::string> g_kept;
void RecordKept(SiteFileNotice what, const std::string& path)
{
    if (what == SiteFileNotice::kKeptAside)
        g_kept.push_back(path);
}

class Win32SiteStorageTest : public testing::Test {
protected:
    void SetUp() override
    {
        SetUpSiteFilesIn(folder.path().c_str());
        SetSiteFileNotice(RecordKept);
        g_kept.clear();
        site = GetSiteFilePath(2);
    }
    void TearDown() override
    {
        // The storage and the notice are process-wide, so both are put back before the next test.
        SetSiteStorage(nullptr);
        SetSiteFileNotice(nullptr);
    }

    CWinSiteFolder folder;
    std::string site;
};

TEST_F(Win32SiteStorageTest, PathsFollowTheInstallationFolder)
{
    EXPECT_EQ(site, folder.path() + "\\zdvr.info");
    EXPECT_EQ(GetSiteFilePath(0), folder.path());
    // rfind with position 0 asks whether the path starts with the prefix. What follows the prefix
    // is left open because it differs from call to call.
    EXPECT_EQ(SiteTempPath(site).rfind(folder.path() + "\\temp.info.", 0), 0u);
    EXPECT_NE(SiteTempPath(site), SiteTempPath(site));  // each save its own
    // Without an installation folder no kind has a file: none is ever
    // made in the folder the program was started from.
    SetUpSiteFilesIn("");
    EXPECT_EQ(GetSiteFilePath(2), "");
    EXPECT_EQ(GetSiteFilePath(0), "");
}

TEST_F(Win32SiteStorageTest, ReplaceSwapsTheWholeFile)
{
    CSiteStorage& storage = SiteStorage();
    WinWriteBytes(site, {1, 2, 3, 4, 5, 6});
    const std::string temp = SiteTempPath(site);
    ASSERT_TRUE(storage.ReplaceFile(site, temp, {9, 8}));
    EXPECT_EQ(WinReadBytes(site), (std::vector<uint8_t>{9, 8}));
    EXPECT_FALSE(WinExists(temp));

    // A folder where the temporary file should go: the old file stays.
    const std::string blocked = SiteTempPath(site);
    ::CreateDirectoryA(blocked.c_str(), nullptr);
    EXPECT_FALSE(storage.ReplaceFile(site, blocked, {7}));
    EXPECT_EQ(WinReadBytes(site), (std::vector<uint8_t>{9, 8}));
    ::RemoveDirectoryA(blocked.c_str());
    // No room for the temporary file's bytes: the old file stays, no
    // temporary file is left.
    {
        CNoRoomForFiles full;
        ASSERT_TRUE(full.ok());
        EXPECT_FALSE(storage.ReplaceFile(site, SiteTempPath(site), std::vector<uint8_t>(4096, 7)));
    }
    EXPECT_EQ(WinReadBytes(site), (std::vector<uint8_t>{9, 8}));
    EXPECT_EQ(WinFolderFiles(folder.path()), std::vector<std::string>{"zdvr.info"});

    // One byte at offset 1 turns {9, 8} into {9, 0x55}: the length and the other byte stay. A
    // patch of a missing file fails and creates nothing.
    ASSERT_TRUE(storage.WriteAt(site, 1, "\x55", 1));
    EXPECT_EQ(WinReadBytes(site), (std::vector<uint8_t>{9, 0x55}));
    EXPECT_FALSE(storage.WriteAt(folder.Path("none"), 0, "x", 1));
    EXPECT_FALSE(WinExists(folder.Path("none")));

    std::vector<uint8_t> bytes;
    EXPECT_EQ(storage.ReadFile(folder.Path("none"), bytes), CSiteStorage::kMissing);
    // A folder's path counts as missing too, not as a read error.
    EXPECT_EQ(storage.ReadFile(folder.path(), bytes), CSiteStorage::kMissing);
    WinWriteBytes(folder.Path("other"), {1});
    // Renaming onto an existing file is refused and leaves that file's bytes alone.
    EXPECT_FALSE(storage.RenameFile(site, folder.Path("other")));
    EXPECT_EQ(WinReadBytes(folder.Path("other")), (std::vector<uint8_t>{1}));
}

TEST_F(Win32SiteStorageTest, InvalidFileIsKeptAsideAndAFreshOneStarted)
{
    std::vector<uint8_t> bad = SiteFileBytes(0x1000003, {FixtureRecord(1, 0, "F", true)});
    // The first four bytes hold the version, 0x1000003 in the bytes just built; overwriting them
    // makes the whole file invalid.
    PutLE32At(bad, 0, 0x80000000);
    WinWriteBytes(site, bad);
    EXPECT_EQ(TreeFileUpgrade(2), kSiteFileInvalid);
    ASSERT_EQ(g_kept.size(), 1u);
    EXPECT_EQ(g_kept[0], site + ".bad");
    EXPECT_EQ(WinReadBytes(site + ".bad"), bad);
    // 132 bytes is where the first record would begin, so the fresh file holds none.
    EXPECT_EQ(WinReadBytes(site).size(), 132u);
}

TEST_F(Win32SiteStorageTest, OldFileUpgradesThroughTempInfo)
{
    FixtureRecord r(1, 0, "Gate", false);
    r.serial = "SN";
    r.login0 = {"admin", "pw"};
    WinWriteBytes(site, SiteFileBytes(0x1000001, {r}));
    CSiteFile file;
    ASSERT_TRUE(file.ResetFileIfNoFileIs(2));
    std::vector<uint8_t> b = WinReadBytes(site);
    EXPECT_EQ(LE32(b, 0), 0x1000003u);
    EXPECT_EQ(LE32(b, 132 + 1012), 8405u);
    EXPECT_EQ(WinFolderFiles(folder.path()), std::vector<std::string>{"zdvr.info"});  // no temporary file left
}

}  // namespace
