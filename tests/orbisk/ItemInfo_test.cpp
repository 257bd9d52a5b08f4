/*
 * Checks the object behind one recorder or folder row: its cells, what a copy takes over, and the
 * editors that read and patch the recorder's record in a site file. The file tests write three
 * records into a folder of their own, call an editor and compare bytes at fixed offsets from the
 * start of record A, so a change to the record layout has to be followed here. The storage and the
 * notice are set through free functions and outlast a single item, so SetUp prepares them and
 * TearDown takes the storage out again.
 */
#include "framework/Framework.h"

#include "orbisk/ItemInfo.h"

#include "SiteFixtures.h"
#include "WinSiteFolder.h"
#include "orbisk/SiteStorage.h"
#include "support/Gtest.h"

#include <cstring>

namespace {

// Serves twice: it is part of what identifies the recorder, and the password stored in the file is
// masked with it.
const uint8_t kMac[6] = {0x00, 0x1c, 0xa7, 0x12, 0x34, 0x56};

// With fromFile at 1 the editors go to the file; at 0 they answer kNotInFile. The address differs
// from the one in record A on purpose, so finding the record cannot rest on it.
void FillRecorder(CItemInfo& item, const char* serialText)
{
    SetField(item.serial, sizeof item.serial, serialText);
    std::memcpy(item.mac, kMac, 6);
    SetField(item.address, sizeof item.address, "10.1.1.1");
    item.fromFile = 1;
    item.treeKind = 2;
}

TEST(ItemInfo, StartsEmpty)
{
    CItemInfo item;
    EXPECT_EQ(item.GetImage(), -1);
    EXPECT_EQ(item.GetCheck(), 0);
    // All bits set stands for no colour chosen; a cell without a colour gives the same value.
    EXPECT_EQ(item.GetItemClr(), 0xFFFFFFFFu);
    EXPECT_EQ(item.GetItemCount(), 0);
    EXPECT_EQ(item.passwordSaved[0] | item.passwordSaved[1] | item.passwordSaved[2], 0u);
    EXPECT_EQ(item.channelNo, 0u);
    EXPECT_EQ(item.login0.user[0], 0);
    EXPECT_EQ(item.logins1[9].password[15], 0);
}

TEST(ItemInfo, CellsAndTheirLookups)
{
    CItemInfo item;
    // Setting cell 2 of an item without cells creates 0 and 1 as empty ones, so the count becomes
    // 3.
    item.SetSubItemText(2, "third");  // grows over the missing ones
    EXPECT_EQ(item.GetItemCount(), 3);
    EXPECT_STREQ(item.GetSubItem(0), "");
    EXPECT_STREQ(item.GetSubItem(2), "third");
    EXPECT_STREQ(item.GetSubItem(3), "");
    // An index outside the cells, on either side, gives an empty string and not a null pointer.
    EXPECT_STREQ(item.GetSubItem(-1), "");
    item.AddSubItemText("fourth", RGB(1, 2, 3));
    EXPECT_STREQ(item.GetSubItem(3), "fourth");
    EXPECT_EQ(item.GetBkColor(3), RGB(1, 2, 3));
    EXPECT_EQ(item.GetBkColor(0), 0xFFFFFFFFu);
    item.SetSubItemText(1, "img", 5);
    EXPECT_EQ(item.GetSubItemImage(1), 5);
    EXPECT_EQ(item.GetSubItemImage(0), -1);
    item.SetItemText("Row", RGB(9, 9, 9));
    EXPECT_STREQ(item.GetItemText(), "Row");
    EXPECT_EQ(item.GetItemClr(), RGB(9, 9, 9));

    // Starts at combobox so that the failed lookup visibly sets it back to none.
    CItemInfo::CONTROLTYPE kind = CItemInfo::combobox;
    EXPECT_FALSE(item.GetControlType(0, kind));
    EXPECT_EQ(kind, CItemInfo::none);
    item.SetControlType(CItemInfo::combobox, 1);
    EXPECT_TRUE(item.GetControlType(1, kind));
    EXPECT_EQ(kind, CItemInfo::combobox);

    CStringList choices;
    choices.AddTail("a");
    choices.AddTail("b");
    item.SetListData(1, &choices);
    choices.AddTail("c");  // the item keeps its own copy
    CStringList* kept = nullptr;
    ASSERT_TRUE(item.GetListData(1, kept));
    ASSERT_NE(kept, &choices);
    EXPECT_EQ(kept->GetCount(), 2);
    item.SetListData(1, &choices);  // replaces the earlier copy
    // Asked for again, because replacing the list may have freed the one that kept pointed to.
    ASSERT_TRUE(item.GetListData(1, kept));
    EXPECT_EQ(kept->GetCount(), 3);
    EXPECT_FALSE(item.GetListData(0, kept));
}

TEST(ItemInfo, CopyObjectsTakesWhatTheHandOverNeeds)
{
    CItemInfo src;
    src.SetItemText("Gate");
    src.AddSubItemText("SN-1");
    src.AddSubItemText("10.1.1.1");
    src.SetControlType(CItemInfo::combobox, 0);
    CStringList choices;
    choices.AddTail("x");
    src.SetListData(0, &choices);
    src.SetSubItemImage(0, 4);
    src.SetSubItemImage(1, -1);
    FillRecorder(src, "SN-1");
    // This and the next three fields describe the source's own place and origin; the copy must
    // keep its defaults for them.
    src.nodeNo = 17;
    src.handoverKind = 2;
    SetField(src.recordName, sizeof src.recordName, "rec");
    src.backupPath = "C:\\b.dv4";
    src.port1 = 1;
    src.port2 = 2;
    src.port3 = 3;
    src.channelNo = 4;
    SetField(src.login0.user, 16, "admin");
    // Fills all 16 bytes and leaves no terminator, hence memcmp and not a string compare further
    // down.
    std::memcpy(src.login0.password, "0123456789abcdef", 16);

    CItemInfo copy;
    // Cell 1 gets an image beforehand, so that the source's -1 for that cell can be seen to leave
    // it alone.
    copy.SetSubItemImage(1, 8);
    copy.CopyObjects(&src);
    EXPECT_STREQ(copy.GetItemText(), "Gate");
    EXPECT_EQ(copy.GetItemCount(), 2);
    EXPECT_STREQ(copy.serial, "SN-1");
    EXPECT_EQ(0, std::memcmp(copy.login0.password, "0123456789abcdef", 16));
    EXPECT_EQ(copy.port3, 3u);
    EXPECT_EQ(copy.channelNo, 4u);
    EXPECT_EQ(copy.GetSubItemImage(0), 4);
    EXPECT_EQ(copy.GetSubItemImage(1), 8);  // -1 entries are not copied
    CStringList* list = nullptr;
    ASSERT_TRUE(copy.GetListData(0, list));
    EXPECT_EQ(list->GetCount(), 1);
    CItemInfo::CONTROLTYPE kind;
    EXPECT_TRUE(copy.GetControlType(0, kind));
    EXPECT_EQ(copy.nodeNo, 0u);
    EXPECT_EQ(copy.handoverKind, 0u);
    EXPECT_STREQ(copy.recordName, "");
    EXPECT_TRUE(copy.backupPath.IsEmpty());

    // A folder gives its folder fields only.
    CItemInfo folderItem;
    folderItem.SetItemText("Branch");
    folderItem.SetFolder(true);
    // Set although the item is a folder, to show that recorder fields of a folder are not taken
    // over.
    SetField(folderItem.serial, sizeof folderItem.serial, "ignored");
    // Copied over an item that already holds a recorder: text and folder flag change, while the
    // serial and port from the earlier copy stay.
    copy.CopyObjects(&folderItem);
    EXPECT_STREQ(copy.GetItemText(), "Branch");
    EXPECT_EQ(copy.folder, 1);
    EXPECT_STREQ(copy.serial, "SN-1");
    EXPECT_EQ(copy.port3, 3u);
}

TEST(ItemInfo, GetPortNoByType)
{
    CItemInfo item;
    item.port1 = 8401;
    item.port2 = 8402;
    struct {
        int type;
        // The numbers cross over: type 1 reads port2 and type 2 reads port1. Other types leave the
        // caller's value alone, which the -7 makes visible.
        int expected;
    } cases[] = {{1, 8402}, {2, 8401}, {3, -7}, {0, -7}};
    for (auto& c : cases) {
        int port = -7;
        item.GetPortNo(c.type, &port);
        EXPECT_EQ(port, c.expected) << "type " << c.type;
    }
}

class ItemInfoFileTest : public testing::Test {
protected:
    void SetUp() override
    {
        SetUpSiteFilesIn(folder.path().c_str());
        SetSiteFileNotice(nullptr);
        site = GetSiteFilePath(2);
        FixtureRecord f(1, 0, "F", true);
        FixtureRecord a(2, 1, "A", false);
        a.serial = "SN-A";
        std::memcpy(a.mac, kMac, 6);
        a.address = "a.example";
        // Exactly 16 characters, the full width of the field, so the stored password has no
        // terminator.
        a.login0 = {"admin", "0123456789abcdef"};
        a.logins1 = {{"play", "short"}};
        a.saved[0] = 1;
        a.saved[1] = 1;
        a.port1 = 8401;
        a.port2 = 8402;
        // Has the same serial and MAC as record A but another login. A lookup that went on past
        // the first match would give itself away by finding it.
        FixtureRecord twin = a;  // the same recorder again; never reached
        twin.nodeNo = 3;
        twin.login0 = {"other", "twin"};
        WinWriteBytes(site, SiteFileBytes(0x1000003, {f, a, twin}));
        FillRecorder(item, "SN-A");
        item.passwordSaved[0] = 1;
        item.passwordSaved[1] = 1;
    }
    void TearDown() override { SetSiteStorage(nullptr); }

    // Start of record A: a file header of 132 bytes, then the folder's record of 1064, which makes
    // 1196. The twin starts another 1064 bytes later.
    size_t A() const { return 132 + 1064; }

    CWinSiteFolder folder;
    std::string site;
    CItemInfo item;
};

TEST_F(ItemInfoFileTest, GetPasswdGivesTheStoredPassword)
{
    CString out;
    ASSERT_TRUE(item.GetPasswd(0, "admin", out));
    EXPECT_STREQ(out, "0123456789abcdef");  // all 16 and nothing after
    ASSERT_TRUE(item.GetPasswd(1, "play", out));
    EXPECT_STREQ(out, "short");

    // Another user of the first matching record: no password, even though
    // the twin record holds one for that user.
    out = "kept?";
    // Once a record has been read, a failure empties the output, so a stale password is not left
    // in it.
    EXPECT_FALSE(item.GetPasswd(0, "other", out));
    EXPECT_STREQ(out, "");
    out = "kept?";
    // User names are compared with their case.
    EXPECT_FALSE(item.GetPasswd(0, "ADMIN", out));
    EXPECT_STREQ(out, "");

    // Not saved, or not from the file: nothing is read and out stays.
    out = "kept";
    // passwordSaved[2] is still 0, so the call ends before it reads the file and leaves the output
    // as it was.
    EXPECT_FALSE(item.GetPasswd(2, "admin", out));
    EXPECT_STREQ(out, "kept");
    item.fromFile = 0;
    EXPECT_FALSE(item.GetPasswd(0, "admin", out));
    EXPECT_STREQ(out, "kept");
}

TEST_F(ItemInfoFileTest, SetPasswdRoundTripsASixteenCharacterPassword)
{
    // Cleared to show that SetPasswd puts it back to 2 itself.
    item.treeKind = 0;
    // The caller sets this flag first; SetPasswd carries it into the file, where it is the word at
    // 328.
    item.passwordSaved[2] = 1;
    unsigned char user[16] = "live";
    unsigned char password[16];
    std::memcpy(password, "ABCDEFGHIJKLMNOP", 16);
    ASSERT_EQ(item.SetPasswd(2, user, password), SitePatch::kPatched);
    EXPECT_EQ(item.treeKind, 2u);
    EXPECT_STREQ(item.logins2[0].user, "live");
    EXPECT_EQ(0, std::memcmp(item.logins2[0].password, "ABCDEFGHIJKLMNOP", 16));

    std::vector<uint8_t> b = WinReadBytes(site);
    EXPECT_EQ(LE32(b, A() + 328), 1u);
    EXPECT_EQ(TextAt(b, A() + 684, 16), "live");
    // The file holds the masked form, while the item above keeps the plain one. All 16 bytes are
    // compared, as no terminator follows them.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(&b[A() + 700]), 16), Masked("ABCDEFGHIJKLMNOP", kMac));
    EXPECT_EQ(TextAt(b, A() + 1064 + 684, 16), "");  // the twin is untouched

    CString out;
    ASSERT_TRUE(item.GetPasswd(2, "live", out));
    EXPECT_STREQ(out, "ABCDEFGHIJKLMNOP");
}

// A caller's short password, at the very end of its memory: only up to
// its terminator is read (the page after it cannot be read at all).
TEST_F(ItemInfoFileTest, SetPasswdReadsAShortPasswordOnlyToItsEnd)
{
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    const DWORD page = system.dwPageSize;
    auto* pages = static_cast<unsigned char*>(VirtualAlloc(nullptr, 2 * page, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    ASSERT_NE(pages, nullptr);
    DWORD old = 0;
    // Makes the second page unreadable, so a single byte read past the first one faults at once.
    ASSERT_TRUE(VirtualProtect(pages + page, page, PAGE_NOACCESS, &old));
    item.passwordSaved[1] = 1;
    unsigned char* user = pages + page - 8;
    // The three letters and the terminator take up the last four bytes of the readable page; a
    // plain copy of 16 bytes would run into the next.
    unsigned char* password = pages + page - 4;
    std::memcpy(user, "op\0", 3);
    std::memcpy(password, "abc\0", 4);
    ASSERT_EQ(item.SetPasswd(1, user, password), SitePatch::kPatched);
    // The item's field is filled up with zeros to its 16 bytes, so nothing of an older password
    // remains.
    EXPECT_EQ(0, std::memcmp(item.logins1[0].password, "abc\0\0\0\0\0\0\0\0\0\0\0\0\0", 16));
    CString out;
    ASSERT_TRUE(item.GetPasswd(1, "op", out));
    EXPECT_STREQ(out, "abc");
    VirtualFree(pages, 0, MEM_RELEASE);
}

TEST_F(ItemInfoFileTest, EditorsPatchTheirFields)
{
    std::vector<uint8_t> before = WinReadBytes(site);
    // Type 3 is not stored but still reports kPatched, so that result alone does not prove that
    // the file changed.
    ASSERT_EQ(item.SetPortNo(3, 1), SitePatch::kPatched);
    EXPECT_EQ(WinReadBytes(site), before);
    ASSERT_EQ(item.SetPortNo(1, 7001), SitePatch::kPatched);
    ASSERT_EQ(item.SetPortNo(2, 7002), SitePatch::kPatched);
    std::vector<uint8_t> b = WinReadBytes(site);
    // Crossed as in GetPortNo: type 1 lands in the second of the two neighbouring words, type 2 in
    // the first.
    EXPECT_EQ(LE32(b, A() + 1008), 7001u);
    EXPECT_EQ(LE32(b, A() + 1004), 7002u);
    EXPECT_EQ(item.port2, 0u);  // the item's own ports stay

    unsigned char address[] = "host-24-characters-long!and-more";
    ASSERT_EQ(item.SetFile(nullptr, address, 0), SitePatch::kPatched);
    // The address is cut after 24 characters; the rest, from "and-more" on, does not reach the
    // file.
    EXPECT_EQ(TextAt(WinReadBytes(site), A() + 190, 128), "host-24-characters-long!");
    unsigned char shortAddress[] = "b.example";
    ASSERT_EQ(item.SetFile(nullptr, shortAddress, 0), SitePatch::kPatched);
    // Shorter than the address written before it, so this also shows that no tail of the longer
    // one remains visible.
    EXPECT_EQ(TextAt(WinReadBytes(site), A() + 190, 128), "b.example");

    // The record is still found by serial after its address changed.
    item.ip = 0x0A0B0C0D;
    item.dialOut = 1;
    SetField(item.phone, sizeof item.phone, "5550100");
    SetField(item.dialInText, sizeof item.dialInText, "G-12");
    ASSERT_EQ(item.SetIp(2), SitePatch::kPatched);
    b = WinReadBytes(site);
    EXPECT_EQ(LE32(b, A() + 180), 0x0A0B0C0Du);
    EXPECT_EQ(TextAt(b, A() + 60, 64), "5550100");
    EXPECT_EQ(TextAt(b, A() + 124, 16), "G-12");
    // dialOut is 1 in the item by now, yet SetIp writes just the address, phone and dial-in text;
    // the flag waits for SetDox.
    EXPECT_EQ(b[A() + 59], 0);  // SetIp leaves the dial-out flag
    ASSERT_EQ(item.SetDox(2), SitePatch::kPatched);
    b = WinReadBytes(site);
    EXPECT_EQ(b[A() + 59], 1);
    EXPECT_EQ(LE32(b, A() + 180), 0x0A0B0C0Du);
}

TEST_F(ItemInfoFileTest, EditorsReportWhyNothingWasWritten)
{
    std::vector<uint8_t> before = WinReadBytes(site);
    CItemInfo stranger;
    FillRecorder(stranger, "SN-UNKNOWN");
    // The stranger has the same MAC as record A, so a different serial is enough for no match.
    EXPECT_EQ(stranger.SetPortNo(1, 1), SitePatch::kNotFound);
    EXPECT_EQ(item.SetIp(1), SitePatch::kNoFile);  // kind 1 has no file
    item.fromFile = 0;
    unsigned char user[16] = "u";
    unsigned char password[16] = "p";
    EXPECT_EQ(item.SetPasswd(0, user, password), SitePatch::kNotInFile);
    EXPECT_EQ(item.SetDox(2), SitePatch::kNotInFile);
    item.fromFile = 1;
    // There are three login groups, 0 to 2, so 3 is turned down even for an item from the file.
    EXPECT_EQ(item.SetPasswd(3, user, password), SitePatch::kNotInFile);

    CFailingPatchStorage failing;
    SetSiteStorage(&failing);
    EXPECT_EQ(item.SetPortNo(1, 9), SitePatch::kWriteFailed);
    // The failing storage is a local of this test and must be taken out before the test returns
    // and destroys it.
    SetSiteStorage(nullptr);
    SetUpSiteFilesIn(folder.path().c_str());
    SetSiteFileNotice(nullptr);
    // Compared after all the refused calls, the failed write included: none of them may leave a
    // partly changed file.
    EXPECT_EQ(WinReadBytes(site), before);
}

TEST(ItemInfoCompare, ItemFormIgnoresThePort)
{
    CItemInfo item;
    SetField(item.address, sizeof item.address, "dvr.example");
    item.port3 = 1;
    FileItemType rec;
    std::memset(&rec, 0, sizeof rec);
    SetField(rec.address, sizeof rec.address, "dvr.example");
    // The ports differ, 1 against 2, while both MACs are zero, so the equal addresses decide.
    rec.port3 = 2;
    EXPECT_TRUE(item.ComparUlmo(&rec, &item));
    std::memcpy(item.mac, kMac, 6);
    EXPECT_TRUE(item.ComparUlmo(&rec, &item));  // one MAC zero: address decides
    // Now both MACs are set and differ in their first byte, 1 against 0, and the equal address no
    // longer counts.
    rec.mac[0] = 1;
    EXPECT_FALSE(item.ComparUlmo(&rec, &item));  // both MACs, different
}

}  // namespace
