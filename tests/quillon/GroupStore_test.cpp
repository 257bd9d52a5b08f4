/*
 * Runs the group store against files in a temporary folder: loading group.info at start-up, saving
 * it, removing a recorder, and purging members that the site file zdvr.info no longer lists. Tests
 * prepare groups in memory or write raw bytes, call the store, and often load the result with a
 * second store so that the check rests on the file and not on memory. Host lookups go to the
 * system resolver or to a table set with SetHostLookup before the purge. Tests that use the system
 * resolver start Winsock first and end it after the last lookup.
 */
#include "framework/Framework.h"

#include "support/Gtest.h"
#include "support/NoRoomForFiles.h"
#include "moravel/windows/SystemHelpers.h"
#include "orbisk/SiteFileFormat.h"
#include "quillon/GroupStore.h"
#include "tests/quillon/GroupFixtures.h"
#include "tests/moravel/windows/TempFolder.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// The header alone with a group count of 0. It is both a valid file to load and the exact content
// expected when the store creates a new one.
const uint8_t kEmptyFile[12] = {'G', 'R', 'P', 'D', 1, 3, 1, 0, 0, 0, 0, 0};

// Windows are listed by channel from channel 1, with 0 for a channel that is not shown: {1, 0, 3}
// puts channel 1 in window 1 and channel 3 in window 3. At most 16 values fit.
tagGroupMember Member(const char* serial, const char* address, uint16_t port, std::initializer_list<int> windows)
{
    tagGroupMember m;
    memset(&m, 0, sizeof(m));
    snprintf(m.szSerial, sizeof(m.szSerial), "%s", serial);
    snprintf(m.szAddress, sizeof(m.szAddress), "%s", address);
    m.nPort3 = port;
    int channel = 0;
    for (int w : windows)
        m.Windows[channel++] = static_cast<uint8_t>(w);
    return m;
}

std::vector<uint8_t> ReadAll(const std::string& path)
{
    std::vector<uint8_t> bytes;
    // The result is not checked here; a file that could not be read shows up in the caller's
    // comparison. The largest group file, 12 + 16 * 5480 = 87692 bytes, is well below the 1 << 20
    // passed.
    ReadFileBytes(path.c_str(), bytes, 1 << 20);
    return bytes;
}

// Gives each test a new folder and a store that works in it. Warnings are collected in m_Warnings,
// so tests can check how many were given and their exact text.
class GroupStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_Store.SetInstallDir(m_Folder.Path());
        m_Store.SetWarningHandler([this](const CString& text) { m_Warnings.push_back(std::string(text)); });
    }
    void Write(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        ASSERT_TRUE(WriteFileBytes(m_Folder.File(name).c_str(), bytes.data(), bytes.size()));
    }
    // Declared before the store, so it is constructed first and destroyed after it; the store
    // works with this folder's path.
    CTempFolder m_Folder;
    CGroupStore m_Store;
    std::vector<std::string> m_Warnings;
};

// Without an installation folder the groups stay in memory: nothing is
// written into the root of the current drive.
TEST(GroupStoreWithoutFolder, WritesNothingIntoTheDrivesRoot)
{
    const char* rootFile = "\\group.info";
    // The root of the drive may already hold such a file, so the test compares its existence
    // before and after instead of requiring that it is absent.
    const bool wasThere = FileExists(rootFile);
    CGroupStore store;
    ASSERT_TRUE(store.Groups().Add(Group("Front", {Member("S1", "", 0, {1})})));
    EXPECT_TRUE(store.SaveGroups());
    EXPECT_EQ(FileExists(rootFile), wasThere);
    // Reached with a file present only if the save wrote one. Deleting it keeps a failed run from
    // making wasThere true in the next run, which would hide the same failure. A file that was
    // there before is left alone.
    if (!wasThere)
        DeleteFileA(rootFile);
}

TEST_F(GroupStoreTest, TwelveByteFileLoadsAsNoGroups)
{
    Write("group.info", std::vector<uint8_t>(kEmptyFile, kEmptyFile + 12));
    EXPECT_EQ(m_Store.OpenGroupsAtStartup(), CGroupStore::kLoaded);
    EXPECT_EQ(m_Store.Groups().GetCount(), 0);
    EXPECT_TRUE(m_Warnings.empty());
}

TEST_F(GroupStoreTest, MissingFileIsCreatedEmpty)
{
    // A missing file is reported as kMissing, not as kLoaded, and without a warning. The file is
    // created in the same call, so the next start finds a valid one.
    EXPECT_EQ(m_Store.OpenGroupsAtStartup(), CGroupStore::kMissing);
    EXPECT_EQ(ReadAll(m_Folder.File("group.info")), std::vector<uint8_t>(kEmptyFile, kEmptyFile + 12));
    EXPECT_TRUE(m_Warnings.empty());
}

TEST_F(GroupStoreTest, SavesAndLoadsGroups)
{
    m_Store.Groups().Add(Group("Entrance", {Member("SN1", "", 0, {1, 2})}));
    ASSERT_TRUE(m_Store.SaveGroups());
    EXPECT_EQ(ReadAll(m_Folder.File("group.info")).size(), 12u + 5480u);
    // A new store has no groups of its own, so what it returns can only have come from the file.
    CGroupStore again;
    again.SetInstallDir(m_Folder.Path());
    ASSERT_EQ(again.LoadGroups(), CGroupStore::kLoaded);
    ASSERT_EQ(again.Groups().GetCount(), 1);
    EXPECT_STREQ(again.Groups().Group(0).szName, "Entrance");
    EXPECT_EQ(again.Groups().Group(0).Entries[0].Windows[1], 2);
}

TEST_F(GroupStoreTest, BadFileIsKeptAsideAndTheOperatorTold)
{
    CGroupList seventeen;
    for (int i = 0; i < kMaxGroups; ++i)
        seventeen.Add(Group("g", {Member("S", "", 0, {1})}));
    std::vector<uint8_t> tooMany = seventeen.Encode();
    // The file holds 16 whole records, the most a list can take, and its count now says 17. The
    // count is wrong both as a limit and against the length.
    tooMany[8] = 17;
    std::vector<uint8_t> shortFile = seventeen.Encode();
    shortFile.resize(shortFile.size() - 100);
    std::vector<uint8_t> wrongMagic(kEmptyFile, kEmptyFile + 12);
    wrongMagic[0] = 'X';
    std::vector<uint8_t> wrongVersion(kEmptyFile, kEmptyFile + 12);
    wrongVersion[5] = 2;
    std::vector<uint8_t> shortHeader(kEmptyFile, kEmptyFile + 8);

    const std::vector<uint8_t>* files[] = {&tooMany, &shortFile, &wrongMagic, &wrongVersion, &shortHeader};
    // The folder is the same for all five rounds, so the files set aside earlier are still there.
    // Each later one needs a new name: the first takes .bad and the next ones .bad2 to .bad5, and
    // no earlier copy is overwritten.
    const char* aside[] = {"group.info.bad", "group.info.bad2", "group.info.bad3", "group.info.bad4",
                           "group.info.bad5"};
    for (size_t i = 0; i < 5; ++i) {
        Write("group.info", *files[i]);
        // Each round must give exactly one warning, so those of the round before are cleared
        // first.
        m_Warnings.clear();
        EXPECT_EQ(m_Store.OpenGroupsAtStartup(), CGroupStore::kNotSupported) << i;
        EXPECT_EQ(m_Store.Groups().GetCount(), 0) << i;
        ASSERT_EQ(m_Warnings.size(), 1u) << i;
        EXPECT_EQ(m_Warnings[0], std::string("Not supported Group info file. Please delete group.info file in ") +
                                     m_Folder.Path() + " and restart program.");
        EXPECT_EQ(ReadAll(m_Folder.File(aside[i])), *files[i]) << "the operator's file is kept: " << i;
        EXPECT_EQ(ReadAll(m_Folder.File("group.info")), std::vector<uint8_t>(kEmptyFile, kEmptyFile + 12));
    }
}

TEST_F(GroupStoreTest, RemovingARecorderRenumbersAndSaves)
{
    // B's windows 2 and 5 go, and the remaining 1, 3, 4 and 6 become 1, 2, 3 and 4: A's channel 3
    // ends at 2, C's channels at 3 and 4. The second group has only B and disappears. The serial
    // alone is enough to find B, as the recorder passed below has no address or port.
    m_Store.Groups().Add(Group("G", {Member("A", "", 0, {1, 0, 3}), Member("B", "", 0, {0, 2, 0, 5}),
                                     Member("C", "", 0, {4, 6})}));
    m_Store.Groups().Add(Group("only B", {Member("B", "", 0, {1})}));
    ASSERT_TRUE(m_Store.RemoveRecorderFromGroups(Member("B", "", 0, {})));

    CGroupStore again;
    again.SetInstallDir(m_Folder.Path());
    ASSERT_EQ(again.LoadGroups(), CGroupStore::kLoaded);
    ASSERT_EQ(again.Groups().GetCount(), 1);
    const tagGroupRecord& g = again.Groups().Group(0);
    EXPECT_EQ(g.nEntryCount, 2);
    EXPECT_EQ(g.nWindowCount, 4);
    EXPECT_EQ(g.Entries[0].Windows[0], 1);
    EXPECT_EQ(g.Entries[0].Windows[2], 2);
    EXPECT_EQ(g.Entries[1].Windows[0], 3);
    EXPECT_EQ(g.Entries[1].Windows[1], 4);
}

// Builds a site file in memory: one header, then one fixed-size record for each node, in the order
// given. The version is a parameter so that a test can make a file the purge will not use, while
// the node count always agrees with the records.
std::vector<uint8_t> SiteFile(uint32_t version, std::initializer_list<FILE_NODE> nodes)
{
    tagSiteFileHeader header = NewSiteFileHeader();
    header.version = version;
    header.nodeCount = static_cast<uint32_t>(nodes.size());
    std::vector<uint8_t> bytes(kSiteHeaderSize);
    EncodeSiteHeader(header, bytes.data());
    for (const FILE_NODE& node : nodes) {
        uint8_t record[kFileNodeSize];
        EncodeFileNode(node, record);
        bytes.insert(bytes.end(), record, record + kFileNodeSize);
    }
    return bytes;
}

FILE_NODE SiteRecorder(uint32_t no, const char* serial, const char* address, uint32_t port3, const char* phone = "")
{
    FILE_NODE node;
    memset(&node, 0, sizeof(node));
    node.nodeNo = no;
    SetField(node.name, sizeof(node.name), "dvr");
    SetField(node.item.serial, sizeof(node.item.serial), serial);
    SetField(node.item.address, sizeof(node.item.address), address);
    SetField(node.phone, sizeof(node.phone), phone);
    // A recorder with a telephone number is marked as dial-out, which lets the purge match entries
    // by telephone. The folder flag stays 0 from the memset, and a test that needs a folder sets
    // it afterwards.
    node.dialOut = phone[0] ? 1 : 0;
    node.item.port3 = port3;
    return node;
}

TEST_F(GroupStoreTest, PurgeDropsRecordersMissingFromTheSiteFile)
{
    WSADATA wsa;
    // No lookup function is set in this test, so "localhost" goes to the system resolver, which
    // needs Winsock to be started.
    ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &wsa), 0);
    FILE_NODE folder = SiteRecorder(1, "FOLDER-SN", "", 0);
    folder.folder = 1;
    Write("zdvr.info", SiteFile(kSiteVersion, {folder, SiteRecorder(2, "SN1", "", 8405),
                                               SiteRecorder(3, "", "127.0.0.1", 8405),
                                               SiteRecorder(4, "", "", 0, "0301")}));
    tagGroupMember phone = Member("", "", 0, {3});
    strcpy(phone.szPhone, "0301");
    tagGroupMember otherPhone = Member("", "", 0, {4});
    strcpy(otherPhone.szPhone, "0302");
    // The entries shown in windows 1, 3 and 5 each match a recorder in a different way and stay;
    // the other four go. The survivors keep their order and their windows become 1, 2 and 3. The
    // telephone 0302 and the port 9000 belong to no recorder in the site file, and FOLDER-SN is
    // the serial of a folder node only.
    m_Store.Groups().Add(Group("mixed", {
        Member("SN1", "", 0, {1}),                // by serial
        Member("GONE", "", 0, {2}),               // no such recorder
        phone,                                    // by telephone
        otherPhone,
        Member("", "localhost", 8405, {5}),       // by resolved address and port
        Member("", "127.0.0.1", 9000, {6}),       // other port
        Member("FOLDER-SN", "", 0, {7}),          // folders are not recorders
    }));
    m_Store.PurgeGroups();
    WSACleanup();

    CGroupStore again;
    again.SetInstallDir(m_Folder.Path());
    ASSERT_EQ(again.LoadGroups(), CGroupStore::kLoaded);
    ASSERT_EQ(again.Groups().GetCount(), 1);
    const tagGroupRecord& g = again.Groups().Group(0);
    ASSERT_EQ(g.nEntryCount, 3);
    EXPECT_STREQ(g.Entries[0].szSerial, "SN1");
    EXPECT_STREQ(g.Entries[1].szPhone, "0301");
    EXPECT_STREQ(g.Entries[2].szAddress, "localhost");
    EXPECT_EQ(g.nWindowCount, 3);
    EXPECT_EQ(g.Entries[1].Windows[0], 2);
    EXPECT_EQ(g.Entries[2].Windows[0], 3);
}

TEST_F(GroupStoreTest, PurgeWithoutAUsableSiteFileChangesNothing)
{
    m_Store.Groups().Add(Group("kept", {Member("SN1", "", 0, {1})}));
    m_Store.PurgeGroups();  // no site file
    EXPECT_EQ(m_Store.Groups().GetCount(), 1);
    // The file lists only OTHER, so a purge that used it would drop SN1. The group stays because a
    // site file the store cannot use says nothing about which recorders exist.
    Write("zdvr.info", SiteFile(0x1000002, {SiteRecorder(2, "OTHER", "", 8405)}));
    m_Store.PurgeGroups();  // a file of an older version
    EXPECT_EQ(m_Store.Groups().GetCount(), 1);
    Write("zdvr.info", std::vector<uint8_t>(100, 0));
    m_Store.PurgeGroups();  // shorter than a header
    EXPECT_EQ(m_Store.Groups().GetCount(), 1);
}

// A save that cannot be written leaves the file as it was, and no
// temporary file behind.
TEST_F(GroupStoreTest, AFailedSaveLeavesTheOldFile)
{
    m_Store.Groups().Add(Group("Entrance", {Member("SN1", "", 0, {1, 2})}));
    ASSERT_TRUE(m_Store.SaveGroups());
    const std::vector<uint8_t> old = ReadAll(m_Folder.File("group.info"));
    ASSERT_EQ(old.size(), 12u + 5480u);

    // Makes the groups in memory differ from the file, so a save that wrote even part of them
    // would change the bytes compared below.
    m_Store.Groups().Add(Group("Yard", {Member("SN2", "", 0, {1})}));
    {
        // The shortage lasts only for this block. The save after it succeeds with both groups, 12
        // + 2 * 5480 bytes, which shows that the failed save kept the groups in memory.
        CNoRoomForFiles full;
        ASSERT_TRUE(full.ok());
        EXPECT_FALSE(m_Store.SaveGroups());
    }
    EXPECT_EQ(ReadAll(m_Folder.File("group.info")), old);
    EXPECT_EQ(m_Folder.Files(), std::vector<std::string>{"group.info"});

    ASSERT_TRUE(m_Store.SaveGroups());
    EXPECT_EQ(ReadAll(m_Folder.File("group.info")).size(), 12u + 2 * 5480u);
    EXPECT_EQ(m_Folder.Files(), std::vector<std::string>{"group.info"});
}

// Loading a file whose texts fill their fields and saving it again (the
// start-up purge saves) writes the same bytes.
TEST_F(GroupStoreTest, AFileLoadedAndPurgedIsWrittenUnchanged)
{
    tagGroupMember m = Member("", "", 8405, {1});
    memset(m.szName, 'N', sizeof m.szName);
    // All 24 bytes are set, with no terminating zero, as in the site file's node below. If the two
    // serials were not compared as full fields, the purge would drop the only entry and the file
    // would shrink to its header.
    memset(m.szSerial, 'S', sizeof m.szSerial);
    memset(m.szPhone, 'P', sizeof m.szPhone);
    tagGroupRecord g = Group("", {m});
    memset(g.szName, 'G', sizeof g.szName);
    CGroupList list;
    list.Add(g);
    const std::vector<uint8_t> file = list.Encode();
    Write("group.info", file);
    // The site's recorder is known by the same 24-character serial.
    FILE_NODE node = SiteRecorder(2, "", "", 8405);
    memset(node.item.serial, 'S', sizeof node.item.serial);
    Write("zdvr.info", SiteFile(kSiteVersion, {node}));

    ASSERT_EQ(m_Store.OpenGroupsAtStartup(), CGroupStore::kLoaded);
    m_Store.PurgeGroups();
    EXPECT_EQ(ReadAll(m_Folder.File("group.info")), file);
}

// The purge's lookups, answered from a table; every name asked is counted.
class CFakeResolver {
public:
    std::map<std::string, std::pair<HostAnswer, uint32_t>> answers;
    std::map<std::string, int> asked;
    CGroupStore::HostLookup Lookup()
    {
        return [this](const std::string& host, uint32_t& address) {
            ++asked[host];
            auto it = answers.find(host);
            // A name missing from the table counts as no answer, not as an unknown host. A
            // resolver with an empty table therefore behaves like a machine without a network.
            if (it == answers.end()) {
                address = 0;
                return HostAnswer::kNoAnswer;
            }
            address = it->second.second;
            return it->second.first;
        };
    }
};

// Lists the members of all groups in order, each by its serial or, without one, by its address.
// One comparison then checks which entries were kept, their order and their number.
std::vector<std::string> Addresses(const CGroupList& groups)
{
    std::vector<std::string> out;
    for (int g = 0; g < groups.GetCount(); ++g)
        for (int e = 0; e < groups.Group(g).nEntryCount; ++e) {
            const tagGroupMember& m = groups.Group(g).Entries[e];
            out.push_back(m.szSerial[0] ? m.szSerial : m.szAddress);
        }
    return out;
}

// Offline (no lookup answers): entries known by host name stay, while
// those known by serial still go on the site file's word; each name is
// looked up once however many entries and recorders carry it.
TEST_F(GroupStoreTest, PurgeOfflineKeepsEntriesKnownByHostName)
{
    Write("zdvr.info", SiteFile(kSiteVersion, {SiteRecorder(2, "SN1", "", 8405),
                                               SiteRecorder(3, "", "cam-a.site", 8405),
                                               SiteRecorder(4, "", "cam-b.site", 8405)}));
    // GONE has a serial that no recorder in the site file carries, so it can be dropped without a
    // lookup. cam-c.site and cam-d.site are not in the site file either, but they may be other
    // names for cam-a or cam-b, and that cannot be ruled out offline.
    m_Store.Groups().Add(Group("one", {Member("", "cam-c.site", 8405, {1}), Member("GONE", "", 0, {0, 2}),
                                       Member("", "cam-d.site", 8405, {0, 0, 3})}));
    m_Store.Groups().Add(Group("two", {Member("", "cam-c.site", 8405, {1}), Member("", "cam-a.site", 8405, {0, 2})}));
    CFakeResolver resolver;
    m_Store.SetHostLookup(resolver.Lookup());
    m_Store.PurgeGroups();

    EXPECT_EQ(Addresses(m_Store.Groups()),
              (std::vector<std::string>{"cam-c.site", "cam-d.site", "cam-c.site", "cam-a.site"}));
    for (const auto& [name, times] : resolver.asked)
        EXPECT_EQ(times, 1) << name;
    // The entry with the site's own text needs no lookup; the others do.
    EXPECT_EQ(resolver.asked.count("cam-a.site"), 0u);
    // cam-c.site stands in both groups, so a count of 1 shows that one answer, even a failed one,
    // serves the whole purge.
    EXPECT_EQ(resolver.asked.count("cam-c.site"), 1u);
    EXPECT_EQ(resolver.asked.count("cam-d.site"), 1u);
    CGroupStore again;
    again.SetInstallDir(m_Folder.Path());
    ASSERT_EQ(again.LoadGroups(), CGroupStore::kLoaded);
    EXPECT_EQ(Addresses(again.Groups()), Addresses(m_Store.Groups()));
}

// An entry known by host name goes only on definite answers.
TEST_F(GroupStoreTest, PurgeDropsAHostEntryOnlyOnADefiniteAnswer)
{
    Write("zdvr.info", SiteFile(kSiteVersion, {SiteRecorder(2, "", "cam-a.site", 8405),
                                               SiteRecorder(3, "", "cam-b.site", 9000)}));
    CFakeResolver resolver;
    // alias-of-a shares its address with cam-a.site, and alias-of-b with cam-b.site. Only
    // cam-a.site has port 8405 in the site file, so the address of alias-of-b matches nothing on
    // the port of its entry.
    resolver.answers = {
        {"cam-a.site", {HostAnswer::kAddress, 0x0A000001}},
        {"alias-of-a", {HostAnswer::kAddress, 0x0A000001}},
        {"elsewhere", {HostAnswer::kAddress, 0x0A000009}},
        {"gone.site", {HostAnswer::kNoSuchHost, 0}},
        {"cam-b.site", {HostAnswer::kAddress, 0x0A000002}},
        {"alias-of-b", {HostAnswer::kAddress, 0x0A000002}},
    };
    m_Store.SetHostLookup(resolver.Lookup());
    m_Store.Groups().Add(Group("g", {
        Member("", "alias-of-a", 8405, {1}),   // the same address: kept
        Member("", "elsewhere", 8405, {2}),    // every recorder of the port resolved elsewhere: dropped
        Member("", "gone.site", 8405, {3}),    // no such name: dropped
        Member("", "no-answer", 8405, {4}),    // no answer: kept
        Member("", "alias-of-b", 8405, {5}),   // cam-b's address, but another port: dropped
    }));
    m_Store.PurgeGroups();
    EXPECT_EQ(Addresses(m_Store.Groups()), (std::vector<std::string>{"alias-of-a", "no-answer"}));

    // A recorder of the port whose name gets no answer might be the entry's.
    Write("zdvr.info", SiteFile(kSiteVersion, {SiteRecorder(2, "", "cam-a.site", 8405),
                                               SiteRecorder(3, "", "cam-x.site", 8405)}));
    m_Store.Groups().Clear();
    // The same entry was dropped above, when cam-a.site was the only recorder on port 8405 and had
    // another address. Now cam-x.site shares the port and is not in the table, so the entry cannot
    // be ruled out and stays.
    m_Store.Groups().Add(Group("h", {Member("", "elsewhere", 8405, {1})}));
    m_Store.PurgeGroups();
    EXPECT_EQ(Addresses(m_Store.Groups()), (std::vector<std::string>{"elsewhere"}));
}

// The system resolver: a name it cannot look up (this test's network
// namespace has no reachable name server) is no answer, and the purge
// keeps the entry.
TEST_F(GroupStoreTest, PurgeWithTheSystemResolverOfflineKeepsTheEntry)
{
    WSADATA wsa;
    ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &wsa), 0);
    uint32_t address = 0;
    EXPECT_EQ(LookUpHost("127.0.0.1", address), HostAnswer::kAddress);
    EXPECT_EQ(address, 0x7F000001u);
    EXPECT_EQ(LookUpHost("", address), HostAnswer::kNoSuchHost);
    const HostAnswer offline = LookUpHost("recorder-7.group-test", address);
    if (offline != HostAnswer::kNoAnswer) {
        // GTEST_SKIP returns from the test, so the cleanup at the end would not be reached and
        // Winsock has to be ended here.
        WSACleanup();
        GTEST_SKIP() << "a name server answers here";
    }
    Write("zdvr.info", SiteFile(kSiteVersion, {SiteRecorder(2, "", "127.0.0.1", 8405)}));
    // The second entry has a plain address and a port that no recorder uses, so it must go. Its
    // removal shows that the purge did run and that the first entry was kept by decision.
    m_Store.Groups().Add(Group("g", {Member("", "recorder-7.group-test", 8405, {1}),
                                     Member("", "127.0.0.1", 9000, {2})}));
    m_Store.PurgeGroups();
    WSACleanup();
    EXPECT_EQ(Addresses(m_Store.Groups()), (std::vector<std::string>{"recorder-7.group-test"}));
}

}  // namespace
