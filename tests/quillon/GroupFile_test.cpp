/*
 * Checks the group list in memory and in its binary form: encoding to bytes, decoding with refusal
 * of damaged input, and the edits that keep window numbers and slots packed. Most tests build
 * records with Member and Group, add them to a CGroupList, act on it once or twice and then read
 * back counts, records or raw bytes. Records are zeroed before they are filled, because several
 * tests compare whole structures with memcmp. Decoding starts from a list that already holds a
 * group where the test must show that old content does not survive.
 */
#include "support/Gtest.h"
#include "quillon/GroupFile.h"
#include "tests/quillon/GroupFixtures.h"

#include <cstring>
#include <string>

namespace {

// The windows argument pairs a channel, counted from 1, with the window that shows it. The pair
// {16, 1} stores 1 in Windows[15], and channels not named stay 0, which means not shown. A channel
// outside 1 to 16 would write outside the array.
tagGroupMember Member(const char* serial, const char* address = "", uint16_t port = 0,
                      std::initializer_list<std::pair<int, int>> windows = {})
{
    tagGroupMember m;
    // Clears padding and the bytes after each text's end as well as the fields, so that two
    // members built alike are equal byte for byte.
    memset(&m, 0, sizeof(m));
    snprintf(m.szName, sizeof(m.szName), "dvr %s", serial);
    snprintf(m.szSerial, sizeof(m.szSerial), "%s", serial);
    snprintf(m.szAddress, sizeof(m.szAddress), "%s", address);
    m.nPort3 = port;
    for (auto [channel, window] : windows)
        m.Windows[channel - 1] = static_cast<uint8_t>(window);
    return m;
}

// Fills a text field to its last byte, no zero: `last` is its last character.
template <size_t N>
void Fill(char (&field)[N], char c, char last)
{
    memset(field, c, N - 1);
    // Only N - 1 bytes were set above, so this write completes the field and leaves no room for a
    // terminating zero. Such a field must be read with its size and not as a C string.
    field[N - 1] = last;
}

std::vector<int> Windows(const tagGroupMember& m)
{
    return std::vector<int>(m.Windows, m.Windows + kGroupChannels);
}

TEST(GroupFile, TwelveByteFileHasNoGroups)
{
    // Four magic bytes, major version 1, minor version 3, a 16-bit 1 and a 32-bit group count of
    // 0, both low byte first. With no groups the file is the header alone.
    const uint8_t file[12] = {'G', 'R', 'P', 'D', 1, 3, 1, 0, 0, 0, 0, 0};
    CGroupList list;
    // The list is not empty before decoding, so the count of 0 below shows that Decode replaces
    // the old groups and does not add to them.
    list.Add(Group("stale", {Member("S")}));
    EXPECT_EQ(list.Decode(file, sizeof(file)), CGroupList::kDecoded);
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.Encode(), std::vector<uint8_t>(file, file + 12));
}

TEST(GroupFile, LayoutAndRoundTrip)
{
    CGroupList list;
    tagGroupMember m = Member("SN7", "10.1.2.3", 0x1234, {{1, 2}, {16, 1}});
    // All bits set, so each of the four bytes at 192 to 195 must come out as 0xFF, which shows the
    // field is stored in full width.
    m.nConnection = -1;
    m.Mac[5] = 0xAB;
    strcpy(m.szPhone, "0301");
    ASSERT_TRUE(list.Add(Group("Hall", {m})));
    std::vector<uint8_t> file = list.Encode();
    // A record has a fixed size however few members it holds: 40 bytes of group header plus 16
    // entries of 340 bytes make 5480. One entry used or sixteen, the file grows by the same
    // amount.
    ASSERT_EQ(file.size(), 12u + 5480u);
    EXPECT_EQ(file[8], 1);
    const uint8_t* g = file.data() + 12;
    EXPECT_EQ(g[0], 1);  // entries
    EXPECT_EQ(g[4], 2);  // windows
    EXPECT_STREQ(reinterpret_cast<const char*>(g + 8), "Hall");
    // The group header is two 4-byte counts and a 32-byte name, so the first entry starts at 40.
    // The offsets below are relative to the entry: name at 0, serial at 32, MAC at 56, address at
    // 62, port at 190, connection at 192, telephone at 196 and windows at 324. Channel 16 is
    // therefore at 324 + 15 = 339.
    const uint8_t* e = g + 40;
    EXPECT_STREQ(reinterpret_cast<const char*>(e + 32), "SN7");
    EXPECT_EQ(e[56 + 5], 0xAB);
    EXPECT_STREQ(reinterpret_cast<const char*>(e + 62), "10.1.2.3");
    EXPECT_EQ(e[190], 0x34);
    EXPECT_EQ(e[191], 0x12);
    EXPECT_EQ(e[192], 0xFF);
    EXPECT_EQ(e[195], 0xFF);
    EXPECT_STREQ(reinterpret_cast<const char*>(e + 196), "0301");
    EXPECT_EQ(e[324], 2);
    EXPECT_EQ(e[339], 1);

    CGroupList back;
    ASSERT_EQ(back.Decode(file.data(), file.size()), CGroupList::kDecoded);
    ASSERT_EQ(back.GetCount(), 1);
    // Compares the whole record, including the unused entries, so a field that Encode or Decode
    // skipped would show here even if no line above reads it.
    EXPECT_EQ(memcmp(&back.Group(0), &list.Group(0), sizeof(tagGroupRecord)), 0);
}

TEST(GroupFile, RefusesFilesItCannotTrust)
{
    CGroupList two;
    two.Add(Group("A", {Member("S1", "", 0, {{1, 1}})}));
    two.Add(Group("B", {Member("S2", "", 0, {{1, 1}})}));
    const std::vector<uint8_t> good = two.Encode();
    // Each case damages the good file in one way: it is cut to size, then one byte at offset is
    // replaced. The cases about length write back the 'G' that is already at offset 0, so the
    // length is their only fault. In the negative count, offset 11 is the highest byte of the
    // count, and 0x80 there sets the sign bit.
    struct Case {
        const char* what;
        size_t offset;
        uint8_t value;
        size_t size;
    } cases[] = {
        {"short header", 0, 'G', 11},
        {"magic", 3, 'X', good.size()},
        {"magic as text", 3, 0, good.size()},
        {"major", 4, 2, good.size()},
        {"minor", 5, 2, good.size()},
        {"16-bit value", 6, 0, good.size()},
        {"short record", 0, 'G', good.size() - 1},
        {"count above the records", 8, 3, good.size()},
        {"count above 16", 8, 17, good.size()},
        {"negative count", 11, 0x80, good.size()},
        {"entry count above 16", 12, 17, good.size()},
        {"window byte above 16", 12 + 40 + 324, 17, good.size()},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes(good.begin(), good.begin() + c.size);
        if (c.offset < bytes.size())
            bytes[c.offset] = c.value;
        CGroupList list;
        // A refused file must leave the list empty, not with the groups it had before or with the
        // records read ahead of the bad one.
        list.Add(Group("old", {}));
        EXPECT_EQ(list.Decode(bytes.data(), bytes.size()), CGroupList::kNotSupported) << c.what;
        EXPECT_EQ(list.GetCount(), 0) << c.what;
    }
    // The same bytes without damage are accepted, so the refusals above come from the single
    // change in each case.
    CGroupList list;
    EXPECT_EQ(list.Decode(good.data(), good.size()), CGroupList::kDecoded);
    EXPECT_EQ(list.GetCount(), 2);
}

TEST(GroupFile, RemovingWindowsRenumbersTheRest)
{
    // Windows 1..6: recorder B owns 2 and 5.
    CGroupList list;
    // Taking out windows 2 and 5 leaves 1, 3, 4 and 6, which close up in order to 1, 2, 3 and 4.
    // A's channel 3 goes from 3 to 2, and C's two channels go from 4 and 6 to 3 and 4. Channels
    // keep their place in the array; only the numbers in them change.
    list.Add(Group("G", {
        Member("A", "", 0, {{1, 1}, {3, 3}}),
        Member("B", "", 0, {{2, 2}, {4, 5}}),
        Member("C", "", 0, {{1, 4}, {2, 6}}),
    }));
    EXPECT_EQ(list.RemoveRecorder(Member("B")), 1);
    ASSERT_EQ(list.GetCount(), 1);
    const tagGroupRecord& g = list.Group(0);
    EXPECT_EQ(g.nEntryCount, 2);
    EXPECT_EQ(g.nWindowCount, 4);
    EXPECT_STREQ(g.Entries[0].szSerial, "A");
    EXPECT_STREQ(g.Entries[1].szSerial, "C");
    std::vector<int> a = Windows(g.Entries[0]), c = Windows(g.Entries[1]);
    EXPECT_EQ(a[0], 1);
    EXPECT_EQ(a[2], 2);
    EXPECT_EQ(c[0], 3);
    EXPECT_EQ(c[1], 4);
    tagGroupMember zero;
    memset(&zero, 0, sizeof(zero));
    EXPECT_EQ(memcmp(&g.Entries[2], &zero, sizeof(zero)), 0) << "the freed entry is zero";
}

TEST(GroupFile, RemovingTheLastMemberRemovesTheGroup)
{
    CGroupList list;
    list.Add(Group("first", {Member("X", "", 0, {{1, 1}})}));
    list.Add(Group("second", {Member("Y", "", 0, {{1, 1}})}));
    // The one group here that outlives the removal of X: Z remains, and its window 2 becomes 1
    // because X held window 1. The first and fourth groups have no other member and go.
    list.Add(Group("third", {Member("X", "", 0, {{2, 1}}), Member("Z", "", 0, {{1, 2}})}));
    list.Add(Group("fourth", {Member("X", "", 0, {{3, 1}})}));
    EXPECT_EQ(list.RemoveRecorder(Member("X")), 3);
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_STREQ(list.Group(0).szName, "second");
    EXPECT_STREQ(list.Group(1).szName, "third");
    EXPECT_EQ(list.Group(1).nEntryCount, 1);
    EXPECT_EQ(list.Group(1).Entries[0].Windows[0], 1);
    tagGroupRecord zero;
    memset(&zero, 0, sizeof(zero));
    // Two of four groups are left, so slots 2 and 3 are free. They are read beyond GetCount() on
    // purpose: freed slots must be zero, with no remains of the groups moved down from them.
    EXPECT_EQ(memcmp(&list.Group(2), &zero, sizeof(zero)), 0);
    EXPECT_EQ(memcmp(&list.Group(3), &zero, sizeof(zero)), 0);
}

TEST(GroupFile, RemovingAGroupMovesTheLaterOnesUp)
{
    CGroupList list;
    list.Add(Group("first", {Member("X", "", 0, {{1, 1}})}));
    list.Add(Group("second", {Member("Y", "", 0, {{1, 1}})}));
    list.Add(Group("third", {Member("Z", "", 0, {{2, 1}})}));
    // With three groups the valid indexes are 0 to 2. An index equal to the count and a negative
    // one are both refused, and the count of 2 after the next removal shows that neither removed
    // anything.
    EXPECT_FALSE(list.RemoveGroup(3));
    EXPECT_FALSE(list.RemoveGroup(-1));
    ASSERT_TRUE(list.RemoveGroup(0));
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_STREQ(list.Group(0).szName, "second");
    EXPECT_STREQ(list.Group(1).szName, "third");
    EXPECT_EQ(list.Group(1).Entries[0].Windows[1], 1);
    tagGroupRecord zero;
    memset(&zero, 0, sizeof(zero));
    EXPECT_EQ(memcmp(&list.Group(2), &zero, sizeof(zero)), 0);
    // The last group has nothing behind it to move up, so this covers the case where its slot only
    // has to be cleared.
    ASSERT_TRUE(list.RemoveGroup(1));
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_STREQ(list.Group(0).szName, "second");
    EXPECT_EQ(memcmp(&list.Group(1), &zero, sizeof(zero)), 0);
    ASSERT_TRUE(list.RemoveGroup(0));
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(memcmp(&list.Group(0), &zero, sizeof(zero)), 0);
}

// A text may fill its field: the texts of a member and the group's name
// come back whole, and a file loaded and saved again is the same file.
TEST(GroupFile, FullLengthTextsSurviveLoadAndSave)
{
    tagGroupMember m = Member("", "", 8405, {{1, 1}});
    Fill(m.szName, 'N', 'n');
    Fill(m.szSerial, 'S', 's');
    Fill(m.szAddress, 'A', 'a');
    Fill(m.szPhone, 'P', 'p');
    tagGroupRecord g = Group("", {m});
    Fill(g.szName, 'G', 'g');
    CGroupList list;
    ASSERT_TRUE(list.Add(g));
    const std::vector<uint8_t> file = list.Encode();

    CGroupList back;
    ASSERT_EQ(back.Decode(file.data(), file.size()), CGroupList::kDecoded);
    const tagGroupRecord& group = back.Group(0);
    const tagGroupMember& e = group.Entries[0];
    // The length is given explicitly because the field has no terminating zero: 31 times 'G' and
    // the final 'g' fill its 32 bytes. The distinct last character shows a text that lost its last
    // byte to a terminator.
    EXPECT_EQ(std::string(group.szName, sizeof group.szName), std::string(31, 'G') + "g");
    EXPECT_EQ(std::string(e.szName, sizeof e.szName), std::string(31, 'N') + "n");
    EXPECT_EQ(std::string(e.szSerial, sizeof e.szSerial), std::string(23, 'S') + "s");
    EXPECT_EQ(std::string(e.szAddress, sizeof e.szAddress), std::string(127, 'A') + "a");
    EXPECT_EQ(std::string(e.szPhone, sizeof e.szPhone), std::string(127, 'P') + "p");
    EXPECT_EQ(back.Encode(), file);
}

TEST(GroupFile, RecorderIdentity)
{
    tagGroupMember macOnly = Member("");
    macOnly.Mac[0] = 0x10;
    tagGroupMember otherMac = Member("");
    otherMac.Mac[0] = 0x11;
    tagGroupMember dialUp = Member("");
    // The connection of the recorder, the first argument of MemberMatches, decides whether
    // telephones count. The entry has connection 0 in both telephone cases, yet matches only the
    // recorder with connection 1.
    dialUp.nConnection = 1;
    strcpy(dialUp.szPhone, "0301");
    tagGroupMember phoneEntry = Member("");
    strcpy(phoneEntry.szPhone, "0301");
    tagGroupMember lanWithPhone = phoneEntry;  // connection 0: phone not used
    // Texts that fill their fields, with different bytes after them.
    tagGroupMember fullSerial = Member("");
    Fill(fullSerial.szSerial, 'S', '1');
    // The MAC follows the 24-byte serial, so a comparison that ran past the end of the serial
    // would meet 0x10 against 0x11 and wrongly tell the two apart. It also shows that equal
    // serials outweigh different MACs.
    fullSerial.Mac[0] = 0x10;
    tagGroupMember sameFullSerial = fullSerial;
    sameFullSerial.Mac[0] = 0x11;
    tagGroupMember otherFullSerial = fullSerial;
    otherFullSerial.szSerial[23] = '2';
    tagGroupMember fullAddress = Member("", "", 80);
    Fill(fullAddress.szAddress, 'h', '1');
    tagGroupMember otherFullAddress = fullAddress;
    otherFullAddress.szAddress[127] = '2';
    struct {
        const char* what;
        tagGroupMember recorder, entry;
        bool matches;
    } cases[] = {
        {"same serial", Member("S1", "a", 1), Member("S1", "b", 2), true},
        {"serials decide when both set", Member("S1", "a", 1), Member("S2", "a", 1), false},
        {"one serial missing: address", Member("S1", "a", 1), Member("", "a", 1), true},
        {"mac", macOnly, macOnly, true},
        {"other mac", macOnly, otherMac, false},
        {"phone of a dial-up recorder", dialUp, phoneEntry, true},
        {"phone of an Ethernet recorder", lanWithPhone, phoneEntry, false},
        {"address and port", Member("", "h", 80), Member("", "h", 80), true},
        {"address and other port", Member("", "h", 80), Member("", "h", 81), false},
        {"nothing to compare", Member(""), Member(""), false},
        {"full-length serials, other MACs after them", fullSerial, sameFullSerial, true},
        {"full-length serials differing in the last character", fullSerial, otherFullSerial, false},
        {"full-length addresses differing in the last character", fullAddress, otherFullAddress, false},
        {"full-length addresses", fullAddress, fullAddress, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CGroupList::MemberMatches(c.recorder, c.entry), c.matches) << c.what;
}

TEST(GroupFile, PurgeDropsUnknownRecorders)
{
    CGroupList list;
    list.Add(Group("gone", {Member("OLD", "", 0, {{1, 1}})}));
    list.Add(Group("mixed", {Member("OLD", "", 0, {{1, 1}}), Member("KEEP", "", 0, {{1, 2}})}));
    // The callback returns true for a member to keep. OLD is dropped from both groups, which gives
    // 2; the first group becomes empty and goes, and KEEP's window 2 becomes 1 in the other.
    int removed = list.Purge([](const tagGroupMember& m) { return strcmp(m.szSerial, "OLD") != 0; });
    EXPECT_EQ(removed, 2);
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_STREQ(list.Group(0).szName, "mixed");
    EXPECT_EQ(list.Group(0).nWindowCount, 1);
    EXPECT_EQ(list.Group(0).Entries[0].Windows[0], 1);
}

TEST(GroupFile, AtMostSixteenGroups)
{
    CGroupList list;
    // Groups without members are accepted, so the limit is on the number of groups alone. The add
    // after the loop must fail and leave the sixteen in place.
    for (int i = 0; i < kMaxGroups; ++i)
        EXPECT_TRUE(list.Add(Group(std::to_string(i).c_str(), {})));
    EXPECT_FALSE(list.Add(Group("17", {})));
    EXPECT_EQ(list.GetCount(), kMaxGroups);
}

}  // namespace

namespace {

TEST(GroupFile, EveryTruncationIsRefused)
{
    CGroupList one;
    one.Add(Group("G", {Member("S1", "h", 1, {{1, 1}, {2, 2}})}));
    const std::vector<uint8_t> file = one.Encode();
    // Runs through each length from 0 to one byte short of the full 5492, so that cuts inside the
    // header, between header and record, and inside the record are all met. ASSERT ends the test
    // at the first failure.
    for (size_t size = 0; size < file.size(); ++size) {
        CGroupList list;
        ASSERT_EQ(list.Decode(file.data(), size), CGroupList::kNotSupported) << size;
        ASSERT_EQ(list.GetCount(), 0) << size;
    }
    CGroupList list;
    EXPECT_EQ(list.Decode(file.data(), file.size()), CGroupList::kDecoded);
}

}  // namespace
