/*
 * Exercises a three-way merge of site lists: the base both sides started from, ours as the tree
 * holds it, and theirs as the file now holds it. Lists are flat vectors in which an entry points
 * to its parent by index, and an entry of ours also to the base entry it came from. The tests
 * write lists as paths, let List and Ours turn them into entries, and mostly turn the result back
 * into paths to compare it. The last tests take the matching of two lists and the final numbering
 * on their own.
 */
#include "orbisk/SiteFileMerge.h"

#include "support/Gtest.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// A list written as it reads: "F" a folder under the root, "F/A" a
// recorder A in folder F; a recorder's identity is its MAC's last byte.
struct tagSpec {
    std::string path;
    uint8_t mac;  // 0: a folder
    uint32_t port3 = 8000;
};

FILE_NODE Record(const std::string& name, uint8_t mac, uint32_t port3)
{
    FILE_NODE r;
    std::memset(&r, 0, sizeof r);
    SetField(r.name, sizeof r.name, name.c_str());
    // A folder returns before any recorder field is filled. MAC 3 gives 00:1A:2B:00:00:03 and the
    // address 0x0A000003, so recorders with different MACs also differ in address unless a test
    // changes it.
    if (!mac) {
        r.folder = 1;
        return r;
    }
    const uint8_t bytes[6] = {0x00, 0x1A, 0x2B, 0x00, 0x00, mac};
    std::memcpy(r.item.mac, bytes, 6);
    r.item.ip = 0x0A000000u + mac;
    r.item.port3 = port3;
    return r;
}

SiteList List(const std::vector<tagSpec>& specs)
{
    SiteList list;
    for (const tagSpec& s : specs) {
        SiteEntry e;
        const size_t slash = s.path.rfind('/');
        e.record = Record(slash == std::string::npos ? s.path : s.path.substr(slash + 1), s.mac, s.port3);
        if (slash != std::string::npos) {
            const std::string parentPath = s.path.substr(0, slash);
            // Looks only at entries already built, so a parent has to stand before its children.
            // specs and list share their index: the parent path of Hall/Gate is Hall, found at 0.
            // If no entry has the parent path, the default parent stays.
            for (size_t i = 0; i < list.size(); ++i)
                if (specs[i].path == parentPath)
                    e.parent = int(i);
        }
        list.push_back(e);
    }
    return list;
}

// Ours as the tree hands it: every entry read from the base keeps its
// link to the base entry of the same path.
SiteList Ours(const SiteList& base, const std::vector<tagSpec>& baseSpecs, const std::vector<tagSpec>& specs,
              const std::vector<std::pair<std::string, std::string>>& renamedFrom = {})
{
    SiteList ours = List(specs);
    // The link tells a rename or a move from a delete plus an add. With the pair {Yard/Dock,
    // Hall/Dock}, Yard/Dock is looked up as Hall/Dock and linked to base entry 2. A path the base
    // doesn't have keeps the default link.
    for (size_t i = 0; i < specs.size(); ++i) {
        std::string was = specs[i].path;
        for (const auto& r : renamedFrom)
            if (r.first == specs[i].path)
                was = r.second;
        for (size_t b = 0; b < baseSpecs.size(); ++b)
            if (baseSpecs[b].path == was)
                ours[i].base = int(b);
    }
    (void)base;
    return ours;
}

std::string Name(const FILE_NODE& r)
{
    return std::string(r.name, FieldLength(r.name, sizeof r.name));
}

// The merged list as paths, in its order.
std::vector<std::string> Paths(const SiteList& list)
{
    std::vector<std::string> paths;
    for (const SiteEntry& e : list) {
        std::string path = Name(e.record);
        // Climbs until the parent is negative, which is the root. This ends only if the parent
        // links form no loop.
        for (int p = e.parent; p >= 0; p = list[p].parent)
            path = Name(list[p].record) + "/" + path;
        paths.push_back(path);
    }
    return paths;
}

const std::vector<tagSpec> kBase = {{"Hall", 0}, {"Hall/Gate", 1}, {"Hall/Dock", 2}, {"Yard", 0}, {"Yard/Pump", 3}};

TEST(SiteFileMerge, NoChangeOnEitherSideNeedsNoWrite)
{
    const SiteList base = List(kBase);
    const SiteMerge m = MergeSiteLists(base, Ours(base, kBase, kBase), base);
    EXPECT_FALSE(m.oursChanged);
    EXPECT_FALSE(m.differsFromTheirs);
    EXPECT_EQ(Paths(m.merged), (std::vector<std::string>{"Hall", "Hall/Gate", "Hall/Dock", "Yard", "Yard/Pump"}));
    for (size_t i = 0; i < m.merged.size(); ++i)
        EXPECT_EQ(m.ours[i], int(i)) << "each entry stands for the tree's node";
}

TEST(SiteFileMerge, AddsOnBothSidesAreAllKept)
{
    const SiteList base = List(kBase);
    std::vector<tagSpec> mine = kBase;
    mine.push_back({"Hall/Mine", 10});
    std::vector<tagSpec> theirs = kBase;
    theirs.push_back({"Yard/Theirs", 20});
    theirs.push_back({"New", 0});
    const SiteMerge m = MergeSiteLists(base, Ours(base, kBase, mine), List(theirs));
    EXPECT_TRUE(m.oursChanged);
    EXPECT_TRUE(m.differsFromTheirs);
    EXPECT_EQ(Paths(m.merged), (std::vector<std::string>{"Hall", "Hall/Gate", "Hall/Dock", "Hall/Mine", "Yard",
                                                         "Yard/Pump", "Yard/Theirs", "New"}));
    // m.ours gives, for a merged entry, its index in our list. Hall/Mine was appended at 5 but is
    // placed behind its siblings in Hall, at 3; an entry that only theirs has gets -1.
    EXPECT_EQ(m.ours[3], 5) << "the added recorder is the tree's sixth node";
    EXPECT_EQ(m.ours[6], -1) << "theirs is new to the tree";
}

// Each case: what ours made of the base, what theirs made of it, and the
// tree that results.
struct tagMergeCase {
    const char* what;
    std::vector<tagSpec> ours;
    // Moves belong here as well, since they change the path, and a moved folder changes the path
    // of what is in it: Yard moved into Hall needs one pair for itself and one for Pump.
    std::vector<std::pair<std::string, std::string>> renamed;  // ours path, base path
    std::vector<tagSpec> theirs;
    std::vector<std::string> merged;
};

TEST(SiteFileMerge, EachSideKeepsWhatTheOtherDidNotTouch)
{
    // In the third case Pump goes with the deleted Yard, but Late is new in theirs and stays,
    // lifted to the root because its folder is gone. Name and place are merged separately: Dock,
    // renamed Door by ours and moved to Yard by theirs, ends as Yard/Door. In the last case the
    // two moves together would make each folder the other's parent, so only the move in theirs is
    // kept.
    const std::vector<tagMergeCase> cases = {
        {"ours deletes a recorder",
         {{"Hall", 0}, {"Hall/Gate", 1}, {"Yard", 0}, {"Yard/Pump", 3}},
         {},
         kBase,
         {"Hall", "Hall/Gate", "Yard", "Yard/Pump"}},
        {"theirs deletes a recorder ours left alone",
         kBase,
         {},
         {{"Hall", 0}, {"Hall/Gate", 1}, {"Yard", 0}, {"Yard/Pump", 3}},
         {"Hall", "Hall/Gate", "Yard", "Yard/Pump"}},
        {"ours deletes a folder that theirs added to: the addition moves up",
         {{"Hall", 0}, {"Hall/Gate", 1}, {"Hall/Dock", 2}},
         {},
         {{"Hall", 0}, {"Hall/Gate", 1}, {"Hall/Dock", 2}, {"Yard", 0}, {"Yard/Pump", 3}, {"Yard/Late", 9}},
         {"Hall", "Hall/Gate", "Hall/Dock", "Late"}},
        {"ours moves a recorder, theirs renames its old folder",
         {{"Hall", 0}, {"Hall/Gate", 1}, {"Yard", 0}, {"Yard/Pump", 3}, {"Yard/Dock", 2}},
         {{"Yard/Dock", "Hall/Dock"}},
         {{"Hall2", 0}, {"Hall2/Gate", 1}, {"Hall2/Dock", 2}, {"Yard", 0}, {"Yard/Pump", 3}},
         {"Hall2", "Hall2/Gate", "Yard", "Yard/Dock", "Yard/Pump"}},
        {"theirs renames a folder, ours adds into it",
         {{"Hall", 0}, {"Hall/Gate", 1}, {"Hall/Dock", 2}, {"Hall/Mine", 10}, {"Yard", 0}, {"Yard/Pump", 3}},
         {},
         {{"Lobby", 0}, {"Lobby/Gate", 1}, {"Lobby/Dock", 2}, {"Yard", 0}, {"Yard/Pump", 3}},
         {"Lobby", "Lobby/Gate", "Lobby/Dock", "Lobby/Mine", "Yard", "Yard/Pump"}},
        {"ours renames a recorder, theirs moves it",
         {{"Hall", 0}, {"Hall/Gate", 1}, {"Hall/Door", 2}, {"Yard", 0}, {"Yard/Pump", 3}},
         {{"Hall/Door", "Hall/Dock"}},
         {{"Hall", 0}, {"Hall/Gate", 1}, {"Yard", 0}, {"Yard/Pump", 3}, {"Yard/Dock", 2}},
         {"Hall", "Hall/Gate", "Yard", "Yard/Pump", "Yard/Door"}},
        {"both add the same recorder and the same folder",
         {{"Hall", 0}, {"Hall/Gate", 1}, {"Hall/Dock", 2}, {"Yard", 0}, {"Yard/Pump", 3}, {"Both", 0}, {"Both/Twin", 7}},
         {},
         {{"Hall", 0}, {"Hall/Gate", 1}, {"Hall/Dock", 2}, {"Yard", 0}, {"Yard/Pump", 3}, {"Both", 0}, {"Both/Twin", 7}},
         {"Hall", "Hall/Gate", "Hall/Dock", "Yard", "Yard/Pump", "Both", "Both/Twin"}},
        {"each moves one folder into the other: no loop",
         {{"Hall", 0}, {"Hall/Gate", 1}, {"Hall/Dock", 2}, {"Hall/Yard", 0}, {"Hall/Yard/Pump", 3}},
         {{"Hall/Yard", "Yard"}, {"Hall/Yard/Pump", "Yard/Pump"}},
         {{"Yard", 0}, {"Yard/Pump", 3}, {"Yard/Hall", 0}, {"Yard/Hall/Gate", 1}, {"Yard/Hall/Dock", 2}},
         {"Yard", "Yard/Pump", "Yard/Hall", "Yard/Hall/Gate", "Yard/Hall/Dock"}},
    };
    const SiteList base = List(kBase);
    for (const tagMergeCase& c : cases) {
        const SiteMerge m = MergeSiteLists(base, Ours(base, kBase, c.ours, c.renamed), List(c.theirs));
        EXPECT_EQ(Paths(m.merged), c.merged) << c.what;
    }
}

TEST(SiteFileMerge, AFieldOursChangedWinsAndOneTheirsChangedStays)
{
    const SiteList base = List(kBase);
    SiteList ours = Ours(base, kBase, kBase);
    SiteList theirs = List(kBase);
    // Ours gives Gate a password; theirs gives it other ports and renames it.
    SetField(ours[1].record.item.login0.user, 16, "admin");
    SetField(ours[1].record.item.login0.password, 16, "secret");
    ours[1].record.item.passwordSaved[0] = 1;
    theirs[1].record.item.port1 = 9001;
    // Ours still has 8000 here, as the base does, so it made no change of its own and 9003 stands.
    theirs[1].record.item.port3 = 9003;
    SetField(theirs[1].record.name, sizeof theirs[1].record.name, "Front gate");
    const SiteMerge m = MergeSiteLists(base, ours, theirs);
    ASSERT_EQ(m.merged.size(), base.size());
    const FILE_NODE& gate = m.merged[1].record;
    EXPECT_EQ(Name(gate), "Front gate");
    EXPECT_EQ(gate.item.port1, 9001u);
    EXPECT_EQ(gate.item.port3, 9003u);
    EXPECT_STREQ(gate.item.login0.password, "secret");
    EXPECT_EQ(gate.item.passwordSaved[0], 1u);
    // The file lacks the password, so the merged list differs from it although the name and ports
    // came from theirs.
    EXPECT_TRUE(m.differsFromTheirs);
}

TEST(SiteFileMerge, ARecorderOursChangedIsKeptWhenTheirsDeletedIt)
{
    const SiteList base = List(kBase);
    SiteList ours = Ours(base, kBase, kBase);
    // One changed field is enough to outweigh the deletion; in the table above, where ours left
    // Dock alone, the same deletion removes it.
    ours[2].record.item.port2 = 8765;  // Dock
    const std::vector<tagSpec> theirs = {{"Hall", 0}, {"Hall/Gate", 1}, {"Yard", 0}, {"Yard/Pump", 3}};
    const SiteMerge m = MergeSiteLists(base, ours, List(theirs));
    EXPECT_EQ(Paths(m.merged), (std::vector<std::string>{"Hall", "Hall/Gate", "Hall/Dock", "Yard", "Yard/Pump"}));
    EXPECT_EQ(m.merged[2].record.item.port2, 8765u);
}

TEST(SiteFileMerge, OursAlreadyInTheFileNeedsNoWrite)
{
    // Another write already holds ours (the same change saved twice).
    const SiteList base = List(kBase);
    std::vector<tagSpec> mine = kBase;
    mine.push_back({"Added", 0});
    mine.push_back({"Added/New", 12});
    const SiteMerge m = MergeSiteLists(base, Ours(base, kBase, mine), List(mine));
    // oursChanged sets ours against the base, differsFromTheirs the merged list against the file.
    // The two entries added on both sides must be taken as the same ones, which gives 5 + 2 = 7
    // entries and not 9.
    EXPECT_TRUE(m.oursChanged);
    EXPECT_FALSE(m.differsFromTheirs);
    EXPECT_EQ(m.merged.size(), mine.size());
}

TEST(SiteFileMerge, ARecorderIsFoundByItsIdentityWhateverElseChanged)
{
    SiteList from = List(kBase);
    SiteList to = List(kBase);
    SetField(to[2].record.name, sizeof to[2].record.name, "Renamed");
    to[2].record.item.ip = 0x0B0B0B0B;
    to[2].record.item.port3 = 1234;
    // Both have Hall as their parent, so the swap leaves the parent indexes valid. The match
    // gives, for a position in from, the position in to: Gate goes from 1 to 2, and Dock, despite
    // its new name, address and port, from 2 to 1.
    std::swap(to[1], to[2]);  // the file's order changed too
    const std::vector<int> match = MatchSiteLists(from, to);
    EXPECT_EQ(match[1], 2);
    EXPECT_EQ(match[2], 1) << "by its MAC";
    EXPECT_EQ(match[0], 0);
}

TEST(SiteFileMerge, RecordersWithOtherMacsAreNeverTakenForOneAnother)
{
    // Same address and port, different MACs: another program replaced one
    // recorder by another; neither is the other renamed.
    SiteList from = List({{"Pump", 3}});
    SiteList to = List({{"Shed", 4}});
    from[0].record.item.ip = to[0].record.item.ip = 0x0A000001;
    // -1 means no partner was found: MACs 3 and 4 rule it out although address and port agree.
    EXPECT_EQ(MatchSiteLists(from, to), std::vector<int>{-1});
    SetField(from[0].record.item.serial, 24, "SN1");
    SetField(to[0].record.item.serial, 24, "SN2");
    // With one MAC cleared the MACs can't decide any more, so it is the different serials that
    // keep the equal address and port from making a match.
    std::memset(from[0].record.item.mac, 0, 6);
    EXPECT_EQ(MatchSiteLists(from, to), std::vector<int>{-1}) << "nor with other serials";
}

TEST(SiteFileMerge, NumberedRecordsAreThePreOrderFromOne)
{
    std::vector<FILE_NODE> records;
    // parent is the nodeNo of another record, not a position in the list; 0 stands for the root.
    auto add = [&](uint32_t no, uint32_t parent, const char* name, uint8_t mac) {
        FILE_NODE r = Record(name, mac, 80);
        r.nodeNo = no;
        r.parentNo = parent;
        records.push_back(r);
    };
    add(5, 0, "F", 0);
    add(9, 5, "A", 1);
    add(12, 0, "B", 2);
    add(13, 77, "Orphan", 3);  // its parent is nowhere: under the root
    // The old numbers have gaps, the new ones count positions from 1: 5, 9, 12 and 13 become 1, 2,
    // 3 and 4, and the parent of A follows its folder from 5 to 1. 77 belongs to no record, so it
    // becomes 0.
    const std::vector<FILE_NODE> out = NumberedRecords(SiteListFromRecords(records));
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0].nodeNo, 1u);
    EXPECT_EQ(out[1].nodeNo, 2u);
    EXPECT_EQ(out[1].parentNo, 1u);
    EXPECT_EQ(out[2].parentNo, 0u);
    EXPECT_EQ(Name(out[3]), "Orphan");
    EXPECT_EQ(out[3].parentNo, 0u);
}

}  // namespace
