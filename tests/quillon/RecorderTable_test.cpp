/*
 * Drives CRecorderTable through adding, finding, merging, updating and removing recorders, with no
 * window and no network. Host stands in for the view and writes down each callback that a test
 * later compares, while Names answers address lookups from a fixed map and counts them. Recorder
 * builds the records that go in. The tests then look at the stored row, the return value and the
 * noted callbacks together, since a change can be stored without being reported.
 */
#include "quillon/RecorderTable.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// Callbacks are kept in the order they arrive, and flags collects several kinds in one list, so
// comparing it also checks the order between log, text and audio.
struct Host : IRecorderTableHost {
    bool window = true;
    std::vector<int> added, stopped;
    std::vector<std::string> renamed;  // "row:old"
    std::vector<std::string> flags;    // "log1", "text0", "audio+", "audio-3"
    bool HasWindow() const override { return window; }
    void OnRecorderAdded(int row) override { added.push_back(row); }
    void OnRecorderRenamed(int row, const char* oldName) override
    {
        renamed.push_back(std::to_string(row) + ":" + oldName);
    }
    void OnLogFlagChanged(int, bool on) override { flags.push_back(on ? "log1" : "log0"); }
    void OnTextFlagChanged(int, bool on) override { flags.push_back(on ? "text1" : "text0"); }
    // The tilde stands for a call with added false, which is kept apart from a true one.
    void OnAudioChanged(int, bool added) override { flags.push_back(added ? "audio+" : "audio~"); }
    void OnAudioRemoved(int, int count) override { flags.push_back("audio-" + std::to_string(count)); }
    void StopRecorderStreams(int row) override { stopped.push_back(row); }
};

// Host names as a resolver would answer them; every lookup is counted.
struct Names {
    std::map<std::string, uint32_t> known = {
        {"cam.yard", 0x7F000005}, {"127.0.0.5", 0x7F000005}, {"127.0.0.6", 0x7F000006}, {"gate", 0x7F000006}};
    int lookups = 0;
    // Zero means that the host does not resolve. Two names in the map share their addresses with
    // numeric entries, so a name and a number can meet on one recorder.
    uint32_t operator()(const char* host)
    {
        ++lookups;
        auto it = known.find(host);
        return it == known.end() ? 0 : it->second;
    }
};

// Starts from zeroes, so the MAC, the phone and the channel mask are empty unless a test fills
// them. The name is made from the serial, "rec-SN1" for SN1, which the rename test relies on.
tagDVrInfo Recorder(const char* serial, const char* address, int port3 = 80, int connection = 0)
{
    tagDVrInfo r;
    std::memset(&r, 0, sizeof r);
    std::snprintf(r.serial, sizeof r.serial, "%s", serial);
    std::snprintf(r.address, sizeof r.address, "%s", address);
    std::snprintf(r.name, sizeof r.name, "rec-%s", serial);
    r.port3 = port3;
    r.livePort = port3;
    r.connection = connection;
    r.status = 2;
    return r;
}

class RecorderTable : public ::testing::Test {
protected:
    // The table keeps using the host and the names, so they are declared before it and are
    // destroyed after it.
    Host host;
    Names names;
    // The lambda calls the fixture's own Names through this; a copy handed to the table would keep
    // the lookup count out of the tests' sight.
    CRecorderTable table{16, &host, [this](const char* h) { return names(h); }};
};

TEST_F(RecorderTable, ASerialNamesOneRecorderWhateverItsAddress)
{
    const int row = table.AddRecorder(Recorder("SN1", "127.0.0.5"));
    ASSERT_EQ(row, 0);
    EXPECT_EQ(table.FindRecorder(Recorder("SN1", "10.1.1.1")), 0);
    // An unknown serial does not end the search: the MAC still finds it.
    tagDVrInfo byMac = Recorder("SN2", "");
    // The MAC is written straight into the stored row. SN2 matches no serial there and has no
    // address, which leaves only the MAC to find it by.
    table.GetRecord(0)->mac[5] = 7;
    byMac.mac[5] = 7;
    EXPECT_EQ(table.FindRecorder(byMac), 0);
}

TEST_F(RecorderTable, AddressesCompareResolvedWithTheThirdPort)
{
    ASSERT_EQ(table.AddRecorder(Recorder("", "cam.yard", 8016)), 0);
    ASSERT_EQ(table.AddRecorder(Recorder("", "127.0.0.6", 8016)), 1);
    const struct {
        const char* address;
        int port;
        int connection;
        int row;
    } cases[] = {
        {"127.0.0.5", 8016, 0, 0},  // same resolved address and third port
        {"cam.yard", 8016, 0, 0},
        {"gate", 8016, 0, 1},
        {"127.0.0.5", 8017, 0, -1},  // another port: another recorder
        {"nowhere", 8016, 0, -1},    // does not resolve
        {"127.0.0.5", 8016, 1, -1},  // dial-up: never by address
        {"127.0.0.5", 8016, -1, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(table.FindRecorder(Recorder("", c.address, c.port, c.connection)), c.row)
            << c.address << ":" << c.port << " connection " << c.connection;
}

// The first dial-up record has an address and the second has none, so the equal phone number alone
// makes the match.
TEST_F(RecorderTable, DialUpRecordersAreFoundByPhone)
{
    tagDVrInfo dialUp = Recorder("", "127.0.0.5", 80, 1);
    std::snprintf(dialUp.phone, sizeof dialUp.phone, "%s", "0301234");
    ASSERT_EQ(table.AddRecorder(dialUp), 0);
    tagDVrInfo other = Recorder("", "", 80, 1);
    std::snprintf(other.phone, sizeof other.phone, "%s", "0301234");
    EXPECT_EQ(table.FindRecorder(other), 0);
    std::snprintf(other.phone, sizeof other.phone, "%s", "0309999");
    EXPECT_EQ(table.FindRecorder(other), -1);
}

// Rows are identities to the rest of the program, so removing row 3 must not move SN4 down from
// row 4. The gap is filled by the next recorder added.
TEST_F(RecorderTable, ARemovedRowIsReusedAndTheOthersKeepTheirRows)
{
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(table.AddRecorder(Recorder(("SN" + std::to_string(i)).c_str(), "")), i);
    EXPECT_EQ(table.RemoveRecorder(Recorder("SN3", "")), 3);
    EXPECT_EQ(host.stopped, std::vector<int>{3});
    EXPECT_EQ(table.GetUsedCount(), 4);
    EXPECT_TRUE(CRecorderTable::IsFree(*table.GetRecord(3)));
    EXPECT_EQ(table.FindRecorderBySerial("SN4"), 4);
    EXPECT_EQ(table.AddRecorder(Recorder("SN9", "")), 3);
    EXPECT_EQ(table.FindRecorderBySerial("SN4"), 4);
    // SN9 took the freed row, and each of the five records was built with status 2.
    EXPECT_EQ(table.CountOnlineRecorders(), 5);
    EXPECT_EQ(table.RemoveRecorder(Recorder("SN77", "")), -1);
}

TEST_F(RecorderTable, TheSeventeenthRecorderGrowsTheTableWithoutMovingRecords)
{
    std::vector<tagDVrInfo*> records;
    for (int i = 0; i < 16; ++i) {
        ASSERT_EQ(table.AddRecorder(Recorder(("SN" + std::to_string(i)).c_str(), "")), i);
        records.push_back(table.GetRecord(i));
    }
    // The channel map's address is kept as well, because growing must leave the maps in place just
    // like the records.
    const tagChannelMapEntry* map = table.GetChannelMap(0);
    ASSERT_EQ(table.AddRecorder(Recorder("SN16", "")), 16);
    EXPECT_EQ(table.GetCapacity(), 32);
    EXPECT_EQ(table.GetUsedCount(), 17);
    // Streams and poll threads hold these addresses: they must still be
    // the rows' records (a moved table leaves them dangling).
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(table.GetRecord(i), records[i]);
        EXPECT_EQ(records[i]->serial, "SN" + std::to_string(i));
    }
    EXPECT_EQ(table.GetChannelMap(0), map);
    // Entries count from 0 and channels from 1, so the last of sixteen entries holds channel 16.
    EXPECT_EQ(map[15].channel, 16);
}

// The missing window stops only the growth: the first sixteen recorders still fit into the
// capacity the table was made with.
TEST_F(RecorderTable, WithoutTheViewsWindowTheTableDoesNotGrow)
{
    host.window = false;
    for (int i = 0; i < 16; ++i)
        ASSERT_EQ(table.AddRecorder(Recorder(("SN" + std::to_string(i)).c_str(), "")), i);
    EXPECT_EQ(table.AddRecorder(Recorder("SN16", "")), -1);
    EXPECT_EQ(table.GetCapacity(), 16);
    EXPECT_EQ(table.MergeRecorder(Recorder("SN17", ""), true), 0) << "no window: no merge";
}

// MergeRecorder answers -1 when it adds a row, 1 when it has a change to report and 0 otherwise. A
// refused recorder also gives 0, so the used count and the host's list are checked as well.
TEST_F(RecorderTable, ARecorderThatCannotBeFoundAgainIsNotAdded)
{
    // Neither serial nor MAC, and an address that does not resolve: each
    // merge would add another copy.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(table.MergeRecorder(Recorder("", "nowhere"), true), 0);
    tagDVrInfo dialUp = Recorder("", "", 80, 1);
    EXPECT_EQ(table.MergeRecorder(dialUp, true), 0);
    EXPECT_EQ(table.GetUsedCount(), 0);
    EXPECT_TRUE(host.added.empty());

    // By address alone it is found again: added once, then merged.
    EXPECT_EQ(table.MergeRecorder(Recorder("", "cam.yard"), true), -1);
    // The number resolves to the same address as cam.yard and the port is equal, so this merges
    // into row 0 instead of adding a second one.
    EXPECT_EQ(table.MergeRecorder(Recorder("", "127.0.0.5"), true), 0);
    EXPECT_EQ(table.GetUsedCount(), 1);
    EXPECT_EQ(host.added, std::vector<int>{0});
}

TEST_F(RecorderTable, ARowsAddressIsResolvedOncePerChange)
{
    ASSERT_EQ(table.AddRecorder(Recorder("", "cam.yard")), 0);
    // Adding may have looked up names already, so the count starts again here.
    names.lookups = 0;
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(table.FindRecorderByHost("127.0.0.5", 80), 0);
    EXPECT_EQ(names.lookups, 5 + 1) << "the argument each time, the row once";
    // The address is changed behind the table's back, through the record pointer. The table must
    // notice by itself that its resolved address is out of date.
    std::snprintf(table.GetRecord(0)->address, sizeof(tagDVrInfo::address), "%s", "gate");
    names.lookups = 0;
    EXPECT_EQ(table.FindRecorderByHost("127.0.0.6", 80), 0);
    // One lookup for the argument and one for the row's new text.
    EXPECT_EQ(names.lookups, 2);
}

TEST_F(RecorderTable, AMaskChangeKeepsTheWindowsOfChannelsThatRemain)
{
    tagDVrInfo first = Recorder("SN1", "");
    first.videoChMask[0] = 0xFFFF;
    ASSERT_EQ(table.AddRecorder(first), 0);
    // SetChannelWindow takes channels counted from 1: channel 3 is entry 2 of the map. Channel 12
    // falls outside the new mask 0x00FF, which keeps channels 1 to 8.
    table.SetChannelWindow(0, 3, 7);
    table.SetChannelWindow(0, 12, 9);
    tagDVrInfo changed = first;
    changed.videoChMask[0] = 0x00FF;
    changed.channelCount = 8;
    changed.chEnabled[2] = 1;
    EXPECT_EQ(table.MergeRecorder(changed, true), 1);
    const tagDVrInfo& stored = *table.GetRecord(0);
    EXPECT_EQ(stored.videoChMask[0], 0x00FFu);
    EXPECT_EQ(stored.channelCount, 8);
    EXPECT_EQ(stored.chEnabled[2], 1);
    const tagChannelMapEntry* map = table.GetChannelMap(0);
    EXPECT_EQ(map[2].window, 7);
    EXPECT_EQ(map[7].channel, 8);
    // Channel 8 remains but never had a window, which the map shows as -1.
    EXPECT_EQ(map[7].window, -1);
}

// The last argument affects only the return value here. With false the new name is stored and the
// host hears the old one, yet the merge answers 0.
TEST_F(RecorderTable, ANameChangeRenamesEverywhereButReportsOnlyWhenAsked)
{
    ASSERT_EQ(table.AddRecorder(Recorder("SN1", "")), 0);
    tagDVrInfo renamed = Recorder("SN1", "");
    std::snprintf(renamed.name, sizeof renamed.name, "%s", "Yard");
    EXPECT_EQ(table.MergeRecorder(renamed, false), 0);
    EXPECT_STREQ(table.GetRecord(0)->name, "Yard");
    EXPECT_EQ(host.renamed, std::vector<std::string>{"0:rec-SN1"});
    std::snprintf(renamed.name, sizeof renamed.name, "%s", "Gate");
    EXPECT_EQ(table.MergeRecorder(renamed, true), 1);
}

TEST_F(RecorderTable, StatusChangesReportOnlyWithReportAll)
{
    ASSERT_EQ(table.AddRecorder(Recorder("SN1", "")), 0);
    tagDVrInfo polled = Recorder("SN1", "");
    polled.status = 0;
    EXPECT_EQ(table.MergeRecorder(polled, false), 0);
    EXPECT_EQ(table.GetRecord(0)->status, 0);
    polled.status = 2;
    EXPECT_EQ(table.MergeRecorder(polled, true), 1);
    // The same record again changes nothing, so there is nothing to report even with true.
    EXPECT_EQ(table.MergeRecorder(polled, true), 0);
}

// Unlike a name or a status, a changed stream flag or audio count makes the merge answer 1 even
// when the last argument is false.
TEST_F(RecorderTable, StreamFlagsAndAudioAreHandedToThePanels)
{
    ASSERT_EQ(table.AddRecorder(Recorder("SN1", "")), 0);
    tagDVrInfo polled = Recorder("SN1", "");
    polled.logFlag = 1;
    polled.textFlag = 1;
    polled.audioCount = 2;
    polled.audioFlags[0] = polled.audioFlags[1] = 1;
    EXPECT_EQ(table.MergeRecorder(polled, false), 1);
    // Only the log and the audio are taken back. The text flag stays at 1, so the second merge
    // must add no text entry to the list.
    polled.logFlag = 0;
    polled.audioCount = 0;
    std::memset(polled.audioFlags, 0, sizeof polled.audioFlags);
    EXPECT_EQ(table.MergeRecorder(polled, false), 1);
    // The removal passes on the count that was there before, 2, although the stored count is 0
    // afterwards.
    EXPECT_EQ(host.flags, (std::vector<std::string>{"log1", "text1", "audio~", "log0", "audio-2"}));
    EXPECT_EQ(table.GetRecord(0)->audioCount, 0);
    EXPECT_EQ(table.GetRecord(0)->audioFlags[1], 0);
}

TEST_F(RecorderTable, ContentItemsAreCopiedIntoBlocksOfTheirOwn)
{
    uint8_t extra[3] = {1, 2, 3};
    // The words carry the kind from bit 10 up: 0x0C01 is kind 3 with channel 1, and 0x0402 is kind
    // 1 with channel 2. Only the second item has data, so both the copied block and the null
    // pointer are covered.
    tagContentItem items[2] = {{0x0C01, 3, 0, 1, 0, nullptr}, {0x0402, 1, 0, 2, 3, extra}};
    tagDVrInfo polled = Recorder("SN1", "");
    polled.contentCount = 2;
    polled.contentItems = items;
    polled.channelCount = 4;
    ASSERT_EQ(table.AddRecorder(polled), 0);
    extra[0] = 9;  // the source goes away; the copy stays
    const tagDVrInfo& stored = *table.GetRecord(0);
    ASSERT_NE(stored.contentItems, items);
    EXPECT_EQ(stored.contentItems[1].data[0], 1);
    EXPECT_EQ(stored.contentItems[1].length, 3);
    EXPECT_EQ(stored.contentItems[0].data, nullptr);
    EXPECT_EQ(table.GetChannelMap(0)[3].channel, 4);

    // Replaced on a reported change: the old copies are freed (the
    // sanitizers see a leak otherwise).
    polled.videoChMask[0] = 1;
    EXPECT_EQ(table.MergeRecorder(polled, true), 1);
    // The merge copied the items anew from the source, where the first byte has been 9 since the
    // change above.
    EXPECT_EQ(table.GetRecord(0)->contentItems[1].data[0], 9);
}

TEST_F(RecorderTable, UpdatesAndMasksFindTheirRow)
{
    for (int i = 0; i < 6; ++i)
        ASSERT_EQ(table.AddRecorder(Recorder(("SN" + std::to_string(i)).c_str(), "")), i);
    table.GetRecord(5)->videoChMask[0] = 0x1F;
    // The top bit of the fourth word shows that the whole mask is copied, not just its first word.
    table.GetRecord(5)->videoChMask[3] = 0x80000000;
    tagDVrInfo asked = Recorder("SN5", "");
    table.GetChannelMask(asked);
    EXPECT_EQ(asked.videoChMask[0], 0x1Fu);
    EXPECT_EQ(asked.videoChMask[3], 0x80000000u);

    tagDVrInfo values = Recorder("SN5", "127.0.0.6", 9000);
    // All sixteen bytes must arrive. A copy that kept room for a closing zero would lose the last
    // one, which is why the check compares memory instead of strings.
    std::memcpy(values.liveLogin.user, "0123456789abcdef", 16);  // a full field, no zero
    // The first argument finds the row and the second supplies the new values. An unknown recorder
    // gives -1, as the last check shows.
    EXPECT_EQ(table.UpdateRecorderAddress(Recorder("SN5", ""), values), 5);
    EXPECT_STREQ(table.GetRecord(5)->address, "127.0.0.6");
    EXPECT_EQ(table.GetRecord(5)->port3, 9000);
    EXPECT_EQ(std::memcmp(table.GetRecord(5)->liveLogin.user, "0123456789abcdef", 16), 0);
    EXPECT_EQ(table.UpdateRecorderAddress(Recorder("SN8", ""), values), -1);
}

}  // namespace
