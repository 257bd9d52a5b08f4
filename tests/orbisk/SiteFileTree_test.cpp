/*
 * Runs a site tree against a real file reached through Windows paths, checking how camera records
 * travel between disk, header slots and item fields. Before each test the fixture writes a
 * current-layout file with a folder and two recorders, then opens it with a tree subclass that
 * collects its messages. The tests call the tree and then read raw bytes back at fixed offsets, so
 * both the result in memory and the layout on disk are pinned. The storage and notice hooks are
 * set outside the tree object, so the fixture resets them itself.
 */
#include "framework/Framework.h"

#include "orbisk/SiteFileTree.h"

#include "SiteFixtures.h"
#include "WinSiteFolder.h"
#include "support/Gtest.h"

#include <cstring>

namespace {

const uint8_t kMac[6] = {0x00, 0x1c, 0xa7, 0x0a, 0x0b, 0x0c};

class CRecordingTree : public CSiteFileTree {
public:
    std::vector<CString> messages;

protected:
    void SiteFileMessage(const CString& text) override { messages.push_back(text); }
};

class SiteFileTreeTest : public testing::Test {
protected:
    void SetUp() override
    {
        SetUpSiteFilesIn(folder.path().c_str());
        SetSiteFileNotice(nullptr);
        FixtureRecord f(1, 0, "F", true);
        FixtureRecord a(2, 1, "Gate", false);
        a.serial = "SN-A";
        std::memcpy(a.mac, kMac, 6);
        a.ip = 0xC0A80107;
        a.address = "gate.example";
        a.login0 = {"admin", "pw0"};
        a.logins2 = {{"live", "pw2"}};
        a.saved[2] = 1;
        a.port1 = 1;
        a.port2 = 2;
        a.port3 = 8405;
        FixtureRecord b(3, 0, "Yard", false);  // known only by address and port
        b.address = "yard.example";
        b.port3 = 9000;
        WinWriteBytes(GetSiteFilePath(2), SiteFileBytes(0x1000003, {f, a, b}));
        ASSERT_TRUE(tree.ResetFileIfNoFileIs(2));
    }
    void TearDown() override { SetSiteStorage(nullptr); }

    CWinSiteFolder folder;
    CRecordingTree tree;
};

TEST_F(SiteFileTreeTest, LastCameraSlotFillsTheItem)
{
    CItemInfo wanted;
    SetField(wanted.serial, sizeof wanted.serial, "SN-A");
    std::memcpy(wanted.mac, kMac, 6);
    ASSERT_TRUE(tree.SetLastCam(2, &wanted));
    // Slots are 36 bytes and start at offset 8, so slot 2 begins at 8 + 2 * 36 = 80 with the
    // record number.
    EXPECT_EQ(LE32(WinReadBytes(GetSiteFilePath(2)), 80), 2u);

    CItemInfo item;
    ASSERT_TRUE(tree.GetLastCam(2, &item));
    EXPECT_STREQ(item.GetItemText(), "Gate");
    EXPECT_STREQ(item.GetSubItem(0), "SN-A");
    EXPECT_STREQ(item.GetSubItem(1), "gate.example");
    EXPECT_STREQ(item.GetSubItem(2), "00:1c:a7:0a:0b:0c");
    EXPECT_STREQ(item.address, "192.168.1.7");  // the dotted address replaces the text
    EXPECT_EQ(item.fromFile, 1);
    EXPECT_STREQ(item.login0.user, "admin");
    // Four bytes take in the terminator, so this also proves that the password was unmasked and
    // ends after three characters.
    EXPECT_EQ(0, std::memcmp(item.login0.password, "pw0", 4));
    EXPECT_EQ(0, std::memcmp(item.logins2[0].password, "pw2", 4));
    EXPECT_EQ(item.passwordSaved[2], 1u);
    EXPECT_EQ(item.port3, 8405u);

    CAM_SERIAL_MAC_INFO* identity = tree.GetLastCam(2);
    ASSERT_NE(identity, nullptr);
    EXPECT_STREQ(identity->serial, "SN-A");
    EXPECT_TRUE(tree.messages.empty());
}

TEST_F(SiteFileTreeTest, GetCamNeedsTheSettingsPortForAnAddressMatch)
{
    CItemInfo item;
    SetField(item.address, sizeof item.address, "yard.example");
    item.port3 = 80;
    // Port 80 differs from the stored 9000, so the equal address alone is no match.
    EXPECT_FALSE(tree.GetCam(0, nullptr, nullptr, &item));
    EXPECT_EQ(tree.ReadTreeFileAndFindNoOfMacAndSerial(&item), -1);
    item.port3 = 9000;
    ASSERT_TRUE(tree.GetCam(0, nullptr, nullptr, &item));
    EXPECT_STREQ(item.GetItemText(), "Yard");
    EXPECT_STREQ(item.GetSubItem(1), "yard.example");
    EXPECT_STREQ(item.address, "yard.example");  // GetCam keeps the text
    EXPECT_EQ(tree.ReadTreeFileAndFindNoOfMacAndSerial(&item), 3);
}

TEST_F(SiteFileTreeTest, UnknownCameraIsReported)
{
    CAM_SERIAL_MAC_INFO cam;
    std::memset(&cam, 0, sizeof cam);
    SetField(cam.serial, sizeof cam.serial, "SN-NONE");
    EXPECT_EQ(tree.ReadTreeFileAndFindNoOfMacAndSerial(&cam), -1);
    ASSERT_EQ(tree.messages.size(), 1u);
    EXPECT_STREQ(tree.messages[0], "File error! Item not found!");
    EXPECT_TRUE(tree.SetLastCam(1, &cam));  // the slot names it with -1
    // Slot 1 sits at 8 + 36 = 44, and -1 is stored as the unsigned word 0xFFFFFFFF.
    EXPECT_EQ(LE32(WinReadBytes(GetSiteFilePath(2)), 44), 0xFFFFFFFFu);
    CItemInfo item;
    EXPECT_FALSE(tree.GetLastCam(1, &item));
}

TEST_F(SiteFileTreeTest, ListsRoundTripOverWindowsPaths)
{
    ASSERT_TRUE(tree.ReadTreeFileAndConsistLlist());
    ASSERT_NE(tree.nodeList.head, nullptr);
    // The head is folder F, so its successor is Gate, the second record on disk.
    tree.nodeList.head->next->node.item.port2 = 4242;
    ASSERT_TRUE(tree.ReadLlistAndUpdateFile());
    tree.DeleteLlist();
    EXPECT_EQ(WinFolderFiles(folder.path()), std::vector<std::string>{"zdvr.info"});  // no temporary file left
    std::vector<uint8_t> b = WinReadBytes(GetSiteFilePath(2));
    EXPECT_EQ(LE32(b, 120), 3u);
    EXPECT_EQ(LE32(b, 132 + 1064 + 1008), 4242u);
    // The list held the password in plain form; saving must mask it again with the record's own
    // MAC.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(&b[132 + 1064 + 348]), 16), Masked("pw0", kMac));
}

}  // namespace
