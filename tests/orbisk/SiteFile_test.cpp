/*
 * Exercises reading a site file into linked lists, saving the lists back, and the smaller
 * operations that search or change single records and header slots. Lists are filled by hand or
 * from a fixture file, saved through a storage layer, and checked as raw bytes; passwords are
 * plain in the lists and masked on disk. Replaceable storages make a write fail or let a second
 * writer in at a chosen moment, which shows what the old file and the file lock must guarantee.
 * The path is registered for kind 2 and the file object set to that kind before the tests use it.
 * Lists stay in memory until DeleteLlist, so tests that read again empty them first.
 */
#include "orbisk/SiteFile.h"

#include "SiteFixtures.h"
#include "orbisk/SiteFileUpgrade.h"
#include "orbisk/SiteStorage.h"
#include "support/ByteFields.h"
#include "support/Gtest.h"
#include "support/NoRoomForFiles.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

namespace {

// The two addresses differ in the last byte, so a password masked with the wrong recorder's MAC
// gives different bytes.
const uint8_t kMacA[6] = {0x00, 0x1c, 0xa7, 0x00, 0x00, 0x0a};
const uint8_t kMacB[6] = {0x00, 0x1c, 0xa7, 0x00, 0x00, 0x0b};

class SiteFileTest : public testing::Test {
protected:
    void SetUp() override
    {
        SetSiteFilePath(2, site);
        file.SetSiteTreeKind(2);
    }
    // The storage pointer outlives the test, and some tests point it at a local object that is
    // gone by now.
    void TearDown() override { SetSiteStorage(nullptr); }

    // The whole structure is zeroed first, so fields not set here have known values when a test
    // compares the saved bytes.
    FILE_NODE FolderNode(uint32_t no, uint32_t parent, const char* name)
    {
        FILE_NODE n;
        std::memset(&n, 0, sizeof n);
        n.nodeNo = no;
        n.parentNo = parent;
        SetField(n.name, sizeof n.name, name);
        n.folder = 1;
        return n;
    }

    FILE_NODE RecorderNode(uint32_t no, uint32_t parent, const char* name, const char* serial, const uint8_t* mac)
    {
        FILE_NODE n;
        std::memset(&n, 0, sizeof n);
        n.nodeNo = no;
        n.parentNo = parent;
        SetField(n.name, sizeof n.name, name);
        SetField(n.item.serial, sizeof n.item.serial, serial);
        std::memcpy(n.item.mac, mac, 6);
        SetField(n.item.address, sizeof n.item.address, "10.0.0.9");
        n.item.ip = 0x0A000009;
        n.item.port1 = 8401;
        n.item.port2 = 8402;
        n.item.port3 = 8405;
        return n;
    }

    CTempFolder folder;
    // Built from folder, so it has to come after it in the class.
    std::string site = folder.Path("zdvr.info");
    CSiteFile file;
};

TEST_F(SiteFileTest, MissingFileGivesAFreshHeader)
{
    ASSERT_TRUE(file.ResetFileIfNoFileIs(2));
    std::vector<uint8_t> b = ReadBytes(site);
    ASSERT_EQ(b.size(), 132u);
    EXPECT_EQ(LE32(b, 0), 0x1000003u);
    EXPECT_EQ(LE32(b, 4), 132u);
    EXPECT_EQ(LE32(b, 116), 1064u);
    EXPECT_EQ(LE32(b, 120), 0u);
    EXPECT_EQ(LE32(b, 124), 164u);
    EXPECT_EQ(LE32(b, 128), 0u);
    // Bytes 8 to 115 are the three last-camera slots of 36 bytes, which start out zero.
    for (size_t i = 8; i < 116; ++i)
        EXPECT_EQ(b[i], 0);

    ASSERT_TRUE(file.ReadTreeFileAndConsistLlist());
    EXPECT_EQ(file.nodeList.head, nullptr);
    EXPECT_EQ(file.doxList.head, nullptr);
    // A file with no records still reads successfully; the empty result shows in this flag and the
    // null heads, not in the return value.
    EXPECT_TRUE(file.listEmpty);

    // An existing file is left as it is.
    std::vector<uint8_t> with = SiteFileBytes(0x1000003, {FixtureRecord{1, 0, "F", true}});
    WriteBytes(site, with);
    ASSERT_TRUE(file.ResetFileIfNoFileIs(2));
    EXPECT_EQ(ReadBytes(site), with);
}

TEST_F(SiteFileTest, TreeWithChannelsRoundTripsThroughTheFile)
{
    ASSERT_TRUE(file.ResetFileIfNoFileIs(2));
    // Folder F (1) holding recorder A (2) with channels 3 and 4; recorder B (5)
    // under the root.
    file.AppendLlist(FolderNode(1, 0, "F"));
    FILE_NODE a = RecorderNode(2, 1, "A", "SN-A", kMacA);
    a.item.passwordSaved[1] = 1;
    SetField(a.item.login0.user, 16, "admin");
    // Sixteen characters fill the field and leave no terminator. Code that handled it as a C
    // string would run into the next login.
    std::memcpy(a.item.login0.password, "0123456789abcdef", 16);
    SetField(a.item.logins1[0].user, 16, "play");
    std::memcpy(a.item.logins1[0].password, "pw", 2);
    SetField(a.item.model, sizeof a.item.model, "X16");
    file.AppendLlist(a);
    // The nodes appended with 1 and 2 as the second argument are the recorder's channels. They
    // live in the list only: five nodes go in, and three records are written.
    file.AppendLlist(RecorderNode(3, 2, "Ch 1", "", kMacA), 1);
    file.AppendLlist(RecorderNode(4, 2, "Ch 2", "", kMacA), 2);
    file.AppendLlist(RecorderNode(5, 0, "B", "SN-B", kMacB));
    ASSERT_TRUE(file.ReadLlistAndUpdateFile());
    file.DeleteLlist();

    std::vector<uint8_t> b = ReadBytes(site);
    // Folder F and recorders A and B: 132 + 3 * 1064 = 3324 bytes, without the channels.
    ASSERT_EQ(b.size(), 132u + 3 * 1064);
    EXPECT_EQ(LE32(b, 120), 3u);
    EXPECT_EQ(LE32(b, 132), 1u);
    EXPECT_EQ(LE32(b, 132 + 1064), 2u);
    EXPECT_EQ(LE32(b, 132 + 1064 + 4), 1u);
    EXPECT_EQ(LE32(b, 132 + 2 * 1064), 5u);  // numbers keep the channels' gaps
    EXPECT_EQ(LE32(b, 132 + 2 * 1064 + 4), 0u);
    // Passwords are masked on disk with the record's own MAC.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(&b[132 + 1064 + 348]), 16), Masked("0123456789abcdef", kMacA));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(&b[132 + 1064 + 380]), 16), Masked("pw", kMacA));
    // A folder carries only its folder fields.
    for (size_t i = 156; i < 1064; ++i)
        ASSERT_EQ(b[132 + i], 0) << "folder byte " << i;

    ASSERT_TRUE(file.ReadTreeFileAndConsistLlist());
    const tagLinkedListNode* p = file.nodeList.head;
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->node.name, "F");
    p = p->next;
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->node.name, "A");
    // Reading reverses the mask, so the list again holds the plain password, compared over its
    // full 16 bytes because it has no terminator.
    EXPECT_EQ(0, std::memcmp(p->node.item.login0.password, "0123456789abcdef", 16));
    EXPECT_EQ(0, std::memcmp(p->node.item.logins1[0].password, "pw\0\0", 4));
    EXPECT_EQ(p->node.item.passwordSaved[1], 1u);
    EXPECT_STREQ(p->node.item.model, "X16");
    EXPECT_EQ(p->node.item.port3, 8405u);
    p = p->next;
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->node.name, "B");
    EXPECT_EQ(p->next, nullptr);
}

TEST_F(SiteFileTest, NamelessFolderIsDroppedAndTextsEndInTheirFields)
{
    FixtureRecord nameless{1, 0, "", true};
    // Fifty characters fill the name field to its last byte. The reader has to give up the last
    // one for a terminator, which leaves 49.
    FixtureRecord r{2, 0, std::string(50, 'N'), false};
    r.serial = "SN";
    WriteBytes(site, SiteFileBytes(0x1000003, {nameless, r}));
    ASSERT_TRUE(file.ReadTreeFileAndConsistLlist());
    ASSERT_NE(file.nodeList.head, nullptr);
    EXPECT_EQ(file.nodeList.head->node.nodeNo, 2u);
    EXPECT_EQ(std::strlen(file.nodeList.head->node.name), 49u);
    EXPECT_EQ(file.nodeList.head->next, nullptr);
}

// A record whose parent number matches no node would hang from nothing in the tree, so reading
// gives it parent 0. Records with a real parent are left alone: Inside keeps folder 3.
TEST_F(SiteFileTest, OrphanRecordsGoUnderTheRootAndSurviveTheNextSave)
{
    FixtureRecord lost{2, 5, "Lost", false};  // no node 5 anywhere
    lost.serial = "SN-L";
    FixtureRecord after{3, 0, "After", true};
    FixtureRecord inside{4, 3, "Inside", false};
    inside.serial = "SN-I";
    WriteBytes(site, SiteFileBytes(0x1000003, {lost, after, inside}));
    ASSERT_TRUE(file.ReadTreeFileAndConsistLlist());
    EXPECT_EQ(file.nodeList.head->node.parentNo, 0u);
    // Zero here means that no node was moved.
    EXPECT_EQ(file.AttachOrphansToRoot(), 0);  // reading placed them already
    EXPECT_EQ(file.nodeList.head->next->next->node.parentNo, 3u);
    ASSERT_TRUE(file.ReadLlistAndUpdateFile());
    std::vector<uint8_t> b = ReadBytes(site);
    EXPECT_EQ(LE32(b, 120), 3u);
    // The third record is still in its place after the save, so the misplaced one ahead of it cost
    // nothing.
    EXPECT_EQ(TextAt(b, 132 + 2 * 1064 + 8, 50), "Inside");
}

// The server list follows the same rule as the recorder list: parent 9 does not exist and becomes
// 0, while the group below server 1 keeps its parent.
TEST_F(SiteFileTest, OrphanServerNodesGoUnderTheirRoot)
{
    FixtureDox server(1, 0, "NLX-A", true, false, "nlx.example", "");
    FixtureDox lost(2, 9, "G9", false, true, "nlx.example", "9");
    FixtureDox group(3, 1, "G1", false, true, "nlx.example", "1");
    WriteBytes(site, SiteFileBytes(0x1000003, {}, {server, lost, group}));
    ASSERT_TRUE(file.ReadTreeFileAndConsistLlist());
    const tagLinkedDoxListNode* p = file.doxList.head;
    ASSERT_NE(p, nullptr);
    ASSERT_NE(p->next, nullptr);
    ASSERT_NE(p->next->next, nullptr);
    EXPECT_EQ(p->next->node.parentNo, 0u);
    EXPECT_EQ(p->next->next->node.parentNo, 1u);
}

TEST_F(SiteFileTest, TruncatedFileGivesWhatItHoldsAndIsWrittenWhole)
{
    FixtureRecord a(1, 0, "A", false);
    a.serial = "SN-A";
    FixtureRecord b(2, 0, "B", false);
    b.serial = "SN-B";
    std::vector<uint8_t> bytes = SiteFileBytes(0x1000003, {a, b});
    // The header still counts two records, but only 500 of the second one's 1064 bytes remain. The
    // partial record is ignored, and the next save writes a count of 1 to match.
    bytes.resize(132 + 1064 + 500);  // the second record is cut
    WriteBytes(site, bytes);
    ASSERT_TRUE(file.ReadTreeFileAndConsistLlist());
    ASSERT_NE(file.nodeList.head, nullptr);
    EXPECT_EQ(file.nodeList.head->next, nullptr);
    ASSERT_TRUE(file.ReadLlistAndUpdateFile());
    std::vector<uint8_t> out = ReadBytes(site);
    EXPECT_EQ(out.size(), 132u + 1064);
    EXPECT_EQ(LE32(out, 120), 1u);
}

// A current file of a folder, two recorders in it and two server nodes.
std::vector<uint8_t> ThreeRecordsTwoServers()
{
    FixtureRecord a(2, 1, "R1", false);
    a.serial = "SN-1";
    FixtureRecord b(3, 1, "R2", false);
    b.serial = "SN-2";
    return SiteFileBytes(0x1000003, {FixtureRecord(1, 0, "F", true), a, b},
                         {FixtureDox(1, 0, "S", true, false, "nlx", ""), FixtureDox(2, 1, "G", false, true, "nlx", "1")});
}

// A template because recorders and servers use different node types that share a next pointer. A
// null head counts as 0.
template <class Node>
size_t Count(const Node* head)
{
    size_t n = 0;
    for (; head; head = head->next)
        ++n;
    return n;
}

// Cut one byte short of the end of the header and of every record: what is
// read is every whole record before the cut, nothing of the cut one.
TEST_F(SiteFileTest, CutFileGivesTheWholeRecordsBeforeTheCut)
{
    const std::vector<uint8_t> good = ThreeRecordsTwoServers();
    ASSERT_EQ(good.size(), kSiteHeaderSize + 3 * kFileNodeSize + 2 * kFileDoxNodeSize);
    struct Case {
        size_t size;
        size_t nodes, servers;
    };
    // With k = 2 the size is 132 + 2 * 1064 - 1 = 2259, one byte short of the second record, so
    // one node is expected. With j = 1 it is 132 + 3192 + 164 - 1 = 3487, which gives three nodes
    // and no server.
    std::vector<Case> cases;
    for (size_t k = 1; k <= 3; ++k)
        cases.push_back({kSiteHeaderSize + k * kFileNodeSize - 1, k - 1, 0});
    for (size_t j = 1; j <= 2; ++j)
        cases.push_back({kSiteHeaderSize + 3 * kFileNodeSize + j * kFileDoxNodeSize - 1, 3, j - 1});
    cases.push_back({good.size(), 3, 2});
    for (const Case& c : cases) {
        WriteBytes(site, CutBytes(good, c.size));
        ASSERT_TRUE(file.ReadTreeFileAndConsistLlist()) << c.size;
        EXPECT_EQ(Count(file.nodeList.head), c.nodes) << c.size;
        EXPECT_EQ(Count(file.doxList.head), c.servers) << c.size;
        // Emptied here so that the next case counts its own records and not those of this one.
        file.DeleteLlist();
    }
    // No whole header: not a site file; it is put aside and an empty one
    // started.
    WriteBytes(site, CutBytes(good, kSiteHeaderSize - 1));
    // Success, unlike the later-version case, because after the bad file is set aside the new
    // empty one reads normally.
    EXPECT_TRUE(file.ReadTreeFileAndConsistLlist());
    EXPECT_EQ(file.nodeList.head, nullptr);
    EXPECT_EQ(file.doxList.head, nullptr);
    const std::vector<uint8_t> fresh = ReadBytes(site);
    ASSERT_EQ(fresh.size(), kSiteHeaderSize);
    EXPECT_EQ(LE32(fresh, offsetof(tagSiteFileHeader, nodeCount)), 0u);
}

// Header fields set one by one on a good file: counts beyond the records
// read only the records there; the record sizes of the current version are
// fixed, whatever the header says; a later version is not read.
TEST_F(SiteFileTest, BadHeaderFieldsReadOnlyWhatTheFileHolds)
{
    const std::vector<uint8_t> good = ThreeRecordsTwoServers();
    // Servers start after the counted records. With a count of 4 they would begin at 132 + 4 *
    // 1064 = 4388, past the end of a 3652-byte file, so none is found even though two are there. A
    // wrong server count does no such harm, because nothing follows the servers.
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        bool read;
        size_t nodes, servers;
    } cases[] = {
        {"records counted to the top", WithLEField(good, offsetof(tagSiteFileHeader, nodeCount), 0xFFFFFFFFu),
         true, 3, 0},
        {"one record more", WithLEField(good, offsetof(tagSiteFileHeader, nodeCount), 4u), true, 3, 0},
        {"servers counted to the top", WithLEField(good, offsetof(tagSiteFileHeader, doxNodeCount), 0xFFFFFFFFu),
         true, 3, 2},
        {"no servers", WithLEField(good, offsetof(tagSiteFileHeader, doxNodeCount), 0u), true, 3, 0},
        {"record size 1", WithLEField(good, offsetof(tagSiteFileHeader, nodeSize), 1u), true, 3, 2},
        {"server size 0", WithLEField(good, offsetof(tagSiteFileHeader, doxNodeSize), 0u), true, 3, 2},
        {"header size 0", WithLEField(good, offsetof(tagSiteFileHeader, headerSize), 0u), true, 3, 2},
        {"a later version", WithLEField(good, offsetof(tagSiteFileHeader, version), 0x1000004u), false, 0, 0},
    };
    for (const auto& c : cases) {
        WriteBytes(site, c.bytes);
        EXPECT_EQ(file.ReadTreeFileAndConsistLlist(), c.read) << c.what;
        EXPECT_EQ(Count(file.nodeList.head), c.nodes) << c.what;
        EXPECT_EQ(Count(file.doxList.head), c.servers) << c.what;
        file.DeleteLlist();
        // A later layout may hold things this code can't write back, so the refused file must stay
        // byte for byte the same.
        if (!c.read) {
            EXPECT_EQ(ReadBytes(site), c.bytes) << c.what << ": left as it is";
        }
    }
}

TEST_F(SiteFileTest, ServerRecordsAreKeptByATreeWithoutTheirRoot)
{
    FixtureDox server{1, 0, "NLX-A", true, false, "nlx.example", ""};
    FixtureDox group{2, 1, "G7", false, true, "nlx.example", "7"};
    WriteBytes(site, SiteFileBytes(0x1000003, {FixtureRecord{1, 0, "F", true}}, {server, group}));
    ASSERT_TRUE(file.ReadTreeFileAndConsistLlist());
    ASSERT_NE(file.doxList.head, nullptr);
    // Proves that the servers were really read, before the lists are emptied and a tree without
    // them saves.
    EXPECT_STREQ(file.doxList.head->next->node.groupId, "7");
    file.DeleteLlist();

    // The tree (user root only) writes its recorder list; the servers stay.
    file.AppendLlist(FolderNode(1, 0, "Renamed"));
    ASSERT_TRUE(file.ReadLlistAndUpdateFile());
    std::vector<uint8_t> b = ReadBytes(site);
    EXPECT_EQ(LE32(b, 128), 2u);
    EXPECT_EQ(TextAt(b, 132 + 8, 50), "Renamed");
    // One recorder record comes first, then server 1; server 2 starts at 132 + 1064 + 164 = 1360,
    // with its group id at 125.
    EXPECT_EQ(TextAt(b, 132 + 1064 + 164 + 125, 16), "7");

    // A tree that holds the servers writes its own list.
    file.DeleteLlist();
    // From here on the list in memory replaces the server records of the file instead of leaving
    // them as they are.
    file.SetDoxListInTree(true);
    FILE_DOX_NODE d;
    std::memset(&d, 0, sizeof d);
    d.nodeNo = 1;
    std::memset(d.name, 'S', sizeof d.name);  // longer than a name may be
    std::memset(d.tail, 0xEE, sizeof d.tail);
    file.AppendDoxLlist(d);
    ASSERT_TRUE(file.ReadLlistAndUpdateFile());
    b = ReadBytes(site);
    // The recorder list was emptied and nothing was added to it, so the save drops the folder. The
    // single server record therefore begins right after the header, at 132.
    EXPECT_EQ(LE32(b, 120), 0u);
    EXPECT_EQ(LE32(b, 128), 1u);
    EXPECT_EQ(TextAt(b, 132 + 8, 50), std::string(49, 'S'));
    // The 0xEE bytes put into the tail must not reach the disk.
    for (size_t i = 157; i < 164; ++i)
        EXPECT_EQ(b[132 + i], 0);
}

// Slots name a recorder by identity as well as by number, and numbers can change when a tree is
// edited. A save therefore looks up the identities again and corrects each slot that matches, not
// just the first.
TEST_F(SiteFileTest, OneSaveUpdatesEverySlotNamingTheRecorder)
{
    std::vector<uint8_t> start = SiteFileBytes(0x1000003, {});
    for (size_t slot : {1, 2}) {
        // Slot 1 begins at 44 and slot 2 at 80; the serial follows the four-byte number.
        size_t o = 8 + 36 * slot;
        PutLE32At(start, o, 77);  // stale number
        std::memcpy(&start[o + 4], "SN-B", 4);
    }
    WriteBytes(site, start);
    file.AppendLlist(RecorderNode(3, 0, "A", "SN-A", kMacA));
    file.AppendLlist(RecorderNode(6, 0, "B", "SN-B", kMacB));
    ASSERT_TRUE(file.ReadLlistAndUpdateFile());
    std::vector<uint8_t> b = ReadBytes(site);
    EXPECT_EQ(LE32(b, 8), 0u);  // the empty slot matches nothing
    EXPECT_EQ(LE32(b, 44), 6u);
    EXPECT_EQ(LE32(b, 80), 6u);
}

// Both failures hit before the new content has taken the file's place, so the old content must
// survive, and the lists in memory must still be good for another try.
TEST_F(SiteFileTest, InterruptedSaveLeavesTheOldFile)
{
    WriteBytes(site, SiteFileBytes(0x1000003, {FixtureRecord{1, 0, "Old", true}}));
    std::vector<uint8_t> old = ReadBytes(site);
    file.AppendLlist(FolderNode(1, 0, "New"));
    file.AppendLlist(FolderNode(2, 0, "Newer"));

    CFaultyStorage faulty;
    faulty.failReplace = true;
    SetSiteStorage(&faulty);
    EXPECT_FALSE(file.ReadLlistAndUpdateFile());
    EXPECT_EQ(ReadBytes(site), old);

    // The real disk refusing the temporary file's bytes: no room left.
    SetSiteStorage(nullptr);
    // Taken after the simulated failure, which leaves its temporary file behind, so that the
    // comparison below detects an extra file from the second failure only.
    const std::vector<std::string> files = FolderFiles(folder.path());  // with the dead save's half file
    {
        // Lives in its own block because the shortage must end before the last save, which is
        // expected to succeed.
        CNoRoomForFiles full;
        ASSERT_TRUE(full.ok());
        EXPECT_FALSE(file.ReadLlistAndUpdateFile());
    }
    EXPECT_EQ(ReadBytes(site), old);
    EXPECT_EQ(FolderFiles(folder.path()), files) << "the refused save left its temporary file";

    // The same two folders go out without being appended again, which shows that the failed saves
    // did not use up the list.
    EXPECT_TRUE(file.ReadLlistAndUpdateFile());
    EXPECT_EQ(LE32(ReadBytes(site), 120), 2u);
}

// Two saves at once (two programs, or two threads of one) each write a
// temporary file of their own: neither fails, and the file is one of the
// two whole.
TEST_F(SiteFileTest, SavesAtOnceEachKeepTheirOwnTemporaryFile)
{
    EXPECT_NE(SiteTempPath(site), SiteTempPath(site));
    // A search that may match at position 0 only is a prefix test: the temporary file lies in the
    // site file's own folder, and its ending is what varies.
    EXPECT_EQ(SiteTempPath(site).rfind(folder.Path("temp.info."), 0), 0u);
    // The buffers differ in both length and byte value, so a mixture of the two saves equals
    // neither.
    const std::vector<uint8_t> a(64 * 1024, 0xAA), b(48 * 1024, 0xBB);
    // Atomic because both threads add to it; the check runs after they are joined.
    std::atomic<int> failures{0};
    auto save = [&](const std::vector<uint8_t>& bytes) {
        for (int i = 0; i < 300; ++i)
            if (!SiteStorage().ReplaceFile(site, SiteTempPath(site), bytes))
                ++failures;
    };
    std::thread first(save, std::cref(a));
    std::thread second(save, std::cref(b));
    first.join();
    second.join();
    EXPECT_EQ(failures, 0);
    const std::vector<uint8_t> now = ReadBytes(site);
    EXPECT_TRUE(now == a || now == b);
    EXPECT_EQ(FolderFiles(folder.path()), std::vector<std::string>{"zdvr.info"});
}

// Saving needs an existing file whose header it can carry on, so a caller has to create one first
// with ResetFileIfNoFileIs. A later version is refused for saving and for reading alike.
TEST_F(SiteFileTest, SaveWritesNothingWithoutAFileOrOverALaterVersion)
{
    file.AppendLlist(FolderNode(1, 0, "F"));
    EXPECT_FALSE(file.ReadLlistAndUpdateFile());
    EXPECT_FALSE(Exists(site));

    std::vector<uint8_t> later = SiteFileBytes(0x1000003, {});
    PutLE32At(later, 0, 0x1000004);
    WriteBytes(site, later);
    EXPECT_FALSE(file.ReadLlistAndUpdateFile());
    EXPECT_EQ(ReadBytes(site), later);
    EXPECT_FALSE(file.ReadTreeFileAndConsistLlist());
}

// Writes four records whose numbers equal their positions, which the slot tests rely on. Records 2
// and 3 share serial and MAC, so a test can see which one is picked, and record 4 has a zero MAC.
class SiteFileRecordsTest : public SiteFileTest {
protected:
    void SetUp() override
    {
        // The base setup has to run as well, because it registers the path for kind 2 that the
        // search and patch functions use.
        SiteFileTest::SetUp();
        FixtureRecord f{1, 0, "F", true};
        FixtureRecord a{2, 1, "A", false};
        a.serial = "SN-A";
        std::memcpy(a.mac, kMacA, 6);
        a.login0 = {"admin", "first"};
        a.port3 = 8405;
        FixtureRecord twin = a;  // shares the serial; the first one counts
        twin.nodeNo = 3;
        twin.login0 = {"admin", "second"};
        FixtureRecord zero{4, 0, "Z", false};
        zero.serial = "SN-Z";
        zero.address = "zero.example";
        zero.port3 = 1234;
        WriteBytes(site, SiteFileBytes(0x1000003, {f, a, twin, zero}));
    }
};

TEST_F(SiteFileRecordsTest, FindsTheFirstMatchingRecorder)
{
    SiteRecordKey key;
    key.serial = "SN-A";
    FILE_NODE out;
    ASSERT_TRUE(file.FindRecord(key, out));
    EXPECT_EQ(out.nodeNo, 2u);
    // The record comes back as it is on disk, password still masked; a caller that needs it in
    // plain form has to unmask it itself.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out.item.login0.password), 16), Masked("first", kMacA));
    UnmaskRecordLogins(out);
    EXPECT_EQ(0, std::memcmp(out.item.login0.password, "first", 6));
    EXPECT_EQ(file.FindRecordNo(key), 2);

    // With the serial empty, the search falls to the address. Since addressNeedsPort3 is set, the
    // stored 1234 has to match too, and port 1 finds nothing.
    key.serial = "";
    key.address = "zero.example";
    key.addressNeedsPort3 = true;
    key.port3 = 1234;
    EXPECT_EQ(file.FindRecordNo(key), 4);
    key.port3 = 1;
    EXPECT_EQ(file.FindRecordNo(key), -1);

    CAM_SERIAL_MAC_INFO cam;
    std::memset(&cam, 0, sizeof cam);
    std::memcpy(cam.mac, kMacA, 6);
    // The serial is empty, so the MAC decides, and record 2 comes before its twin.
    EXPECT_EQ(file.ReadTreeFileAndFindNoOfMacAndSerial(&cam), 2);
    // The MAC still matches record 2, but a serial that is present takes precedence and its
    // mismatch isn't made up for by the MAC.
    SetField(cam.serial, 24, "nobody");
    EXPECT_EQ(file.ReadTreeFileAndFindNoOfMacAndSerial(&cam), -1);
}

TEST_F(SiteFileRecordsTest, PatchWritesOnlyTheFirstMatchingRecord)
{
    std::vector<uint8_t> before = ReadBytes(site);
    SiteRecordKey key;
    key.serial = "SN-A";
    ASSERT_EQ(PatchSiteRecord(2, key, [](FILE_NODE& n) { n.item.port2 = 9999; }), SitePatch::kPatched);
    std::vector<uint8_t> after = ReadBytes(site);
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(LE32(after, 132 + 1064 + 1008), 9999u);
    // Puts the old port back at 132 + 1064 + 1008 = 2204, so that the comparison of the whole file
    // shows a change of those four bytes alone.
    PutLE32At(after, 132 + 1064 + 1008, LE32(before, 132 + 1064 + 1008));
    EXPECT_EQ(after, before);  // nothing else moved

    key.serial = "SN-X";
    EXPECT_EQ(PatchSiteRecord(2, key, [](FILE_NODE&) {}), SitePatch::kNotFound);
    EXPECT_EQ(PatchSiteRecord(1, key, [](FILE_NODE&) {}), SitePatch::kNoFile);

    CFaultyStorage faulty;
    // A patch overwrites its record in place instead of replacing the file, so this is the failure
    // that reaches it.
    faulty.failWriteAt = true;
    SetSiteStorage(&faulty);
    key.serial = "SN-A";
    EXPECT_EQ(PatchSiteRecord(2, key, [](FILE_NODE& n) { n.item.port2 = 1; }), SitePatch::kWriteFailed);
}

// A storage in which "another program" writes the whole file between an
// operation's reading of the file and its writing: the other program asks
// for the file's lock first, as every program does, and then replaces the
// file with its own content. Without the lock its write lands in the
// middle of the operation.
class CInterleavedStorage : public CStdioSiteStorage {
public:
    std::string site;
    std::vector<uint8_t> othersFile;
    int readsBefore = 0;  // the other program writes after this many reads of the file; 0: never
    std::thread other;
    // Set by the other thread and polled by the reading one, hence atomic.
    std::atomic<bool> wrote{false};

    ReadResult ReadFile(const std::string& path, std::vector<uint8_t>& out) override
    {
        // The real read comes first, so the operation under test goes on with content that the
        // other program is about to replace.
        const ReadResult result = CStdioSiteStorage::ReadFile(path, out);
        // The counter drops only for reads of the site file and acts when it reaches 0, so the
        // other program is started once.
        if (readsBefore > 0 && path == site && --readsBefore == 0) {
            other = std::thread([this] {
                CSiteFileLock lock(site);
                if (lock.Held()) {
                    WriteBytes(site, othersFile);
                    wrote = true;
                }
            });
            // The other program's write comes now unless the lock holds it
            // back until this operation has ended.
            for (int i = 0; i < 200 && !wrote; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return result;
    }
    // Has to be called before the object is destroyed, since destroying a running std::thread ends
    // the program. The check covers the case where the chosen read was not reached and no thread
    // started.
    void Finish()
    {
        if (other.joinable())
            other.join();
    }
};

// In the first file SN-A is at offset 132, in the other program's file SN-B is. A patch that used
// the old position after the swap would write A's record over B's.
TEST_F(SiteFileRecordsTest, ARecordPatchNeverLandsInAFileAnotherProgramWroteMeanwhile)
{
    FixtureRecord a(1, 0, "A", false), b(2, 0, "B", false);
    a.serial = "SN-A";
    b.serial = "SN-B";
    std::memcpy(a.mac, kMacA, 6);
    std::memcpy(b.mac, kMacB, 6);
    WriteBytes(site, SiteFileBytes(0x1000003, {a, b}));
    CInterleavedStorage storage;
    storage.site = site;
    FixtureRecord b1 = b, a2 = a;
    b1.nodeNo = 1;
    a2.nodeNo = 2;
    storage.othersFile = SiteFileBytes(0x1000003, {b1, a2});  // the other program's order
    SetSiteStorage(&storage);
    SiteRecordKey key;
    key.serial = "SN-A";
    storage.readsBefore = 2;  // the version check's read, then the search's
    EXPECT_EQ(PatchSiteRecord(2, key, [](FILE_NODE& n) { n.item.port2 = 4242; }), SitePatch::kPatched);
    // The other program gets the lock after the patch has ended, so the file has its final content
    // only once this returns. Its content then replaces the patch, which is why port 2 isn't
    // checked.
    storage.Finish();
    SetSiteStorage(nullptr);
    const std::vector<uint8_t> after = ReadBytes(site);
    ASSERT_EQ(after.size(), 132u + 2 * 1064u);
    EXPECT_EQ(TextAt(after, 132 + 156, 24), "SN-B") << "the other program's first record is B's, whole";
    EXPECT_EQ(TextAt(after, 132 + 1064 + 156, 24), "SN-A");
}

// Setting a slot reads the header and writes it back. If the other program's third record arrived
// in between, the old count of 2 would be written over 3 and hide that record, so reading and
// writing have to happen under one lock.
TEST_F(SiteFileRecordsTest, AHeaderWrittenInPlaceHidesNoRecordAnotherProgramAdded)
{
    FixtureRecord a(1, 0, "A", false), b(2, 0, "B", false), c(3, 0, "C", false);
    a.serial = "SN-A";
    b.serial = "SN-B";
    c.serial = "SN-C";
    WriteBytes(site, SiteFileBytes(0x1000003, {a, b}));
    CInterleavedStorage storage;
    storage.site = site;
    storage.othersFile = SiteFileBytes(0x1000003, {a, b, c});  // the other program added C
    SetSiteStorage(&storage);
    // The slot operation is interrupted right after its first read, when it holds the old header.
    storage.readsBefore = 1;
    file.SetLastCamSlot(2, 1, "SN-A", nullptr);
    storage.Finish();
    SetSiteStorage(nullptr);
    const std::vector<uint8_t> after = ReadBytes(site);
    ASSERT_EQ(after.size(), 132u + 3 * 1064u);
    EXPECT_EQ(LE32(after, 120), 3u) << "the header counts every record the file holds";
}

TEST_F(SiteFileRecordsTest, LastCameraSlots)
{
    CAM_SERIAL_MAC_INFO cam;
    std::memset(&cam, 0, sizeof cam);
    SetField(cam.serial, 24, "SN-Z");
    ASSERT_TRUE(file.SetLastCam(2, &cam));
    std::vector<uint8_t> b = ReadBytes(site);
    // The number was found from the serial alone: SN-Z is record 4, and slot 2 starts at offset
    // 80.
    EXPECT_EQ(LE32(b, 80), 4u);
    EXPECT_EQ(TextAt(b, 84, 24), "SN-Z");

    FILE_NODE out;
    ASSERT_TRUE(file.GetLastCamRecord(2, out));
    EXPECT_STREQ(out.name, "Z");

    // A slot whose MAC is zero names the first recorder whose MAC is zero.
    CAM_SERIAL_MAC_INFO* identity = file.GetLastCam(2);
    ASSERT_NE(identity, nullptr);
    EXPECT_STREQ(identity->serial, "SN-Z");

    // The record at the slot's position is another recorder: a miss, and
    // the slot stays.
    ASSERT_TRUE(file.SetLastCamSlot(1, 2, "SN-Z", nullptr));
    EXPECT_FALSE(file.GetLastCamRecord(1, out));
    EXPECT_EQ(LE32(ReadBytes(site), 44), 2u);

    // A number past the file's records: found by a search, slot repaired.
    ASSERT_TRUE(file.SetLastCamSlot(1, 40, "SN-Z", nullptr));
    ASSERT_TRUE(file.GetLastCamRecord(1, out));
    EXPECT_EQ(out.nodeNo, 4u);
    EXPECT_EQ(LE32(ReadBytes(site), 44), 4u);

    // Slots run from 0 to 2; numbers outside that range are refused, by writing and by reading
    // alike.
    EXPECT_FALSE(file.SetLastCamSlot(3, 1, "x", nullptr));
    EXPECT_EQ(file.GetLastCam(-1), nullptr);
    // Null for both serial and MAC stores a slot that names nothing. Writing it succeeds, and
    // reading it back finds no recorder.
    ASSERT_TRUE(file.SetLastCamSlot(0, 0, nullptr, nullptr));
    EXPECT_FALSE(file.GetLastCamRecord(0, out));
}

}  // namespace

namespace {

// Damaged current files, under the sanitizers: whatever is read is written
// back as a file whose header counts match its records.
TEST_F(SiteFileTest, DamagedFilesReadAndWriteConsistently)
{
    // A fixed start value makes each run the same, so the round number in a message identifies the
    // damaged file.
    uint32_t seed = 777;
    auto next = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    FixtureRecord r(2, 1, "R", false);
    r.serial = "SN";
    r.login0 = {"admin", "pw"};
    r.logins1 = {{"a", "1"}, {"b", "2"}};
    const std::vector<uint8_t> good = SiteFileBytes(
        0x1000003, {FixtureRecord(1, 0, "F", true), r, r},
        {FixtureDox(1, 0, "S", true, false, "nlx", ""), FixtureDox(2, 1, "G", false, true, "nlx", "1")});
    for (int round = 0; round < 150; ++round) {
        std::vector<uint8_t> bytes = good;
        for (int i = 0; i < 1 + int(next() % 12); ++i)
            bytes[next() % bytes.size()] = uint8_t(next());
        // The random changes may have hit the version, and then the file would be refused or
        // upgraded instead of read as a current one.
        PutLE32At(bytes, 0, 0x1000003);  // damage inside a file of this version
        // About one round in three also gets a wild count, at 120 for records or at 128 for
        // servers.
        if (next() % 3 == 0)
            PutLE32At(bytes, 120 + 8 * (next() % 2), next());
        WriteBytes(site, bytes);
        if (!file.ReadTreeFileAndConsistLlist())
            continue;
        // Counted before the save, since the header written by it has to agree with what was in
        // memory, not with the damaged count it was read from.
        size_t listed = 0;
        for (const tagLinkedListNode* p = file.nodeList.head; p; p = p->next)
            ++listed;
        ASSERT_TRUE(file.ReadLlistAndUpdateFile()) << "round " << round;
        file.DeleteLlist();
        std::vector<uint8_t> out = ReadBytes(site);
        ASSERT_GE(out.size(), 132u);
        EXPECT_EQ(LE32(out, 120), listed) << "round " << round;
        // The server count is taken from the output because this tree doesn't hold servers: the
        // save carries over those it finds in the damaged file.
        EXPECT_EQ(out.size(), 132u + LE32(out, 120) * 1064u + LE32(out, 128) * 164u) << "round " << round;
    }
}

}  // namespace
