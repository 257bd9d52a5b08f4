/*
 * Feeds hand-made content items to ReadContentItems and checks the counts, flags and channel
 * arrays it leaves in a recorder's record. Polled ties such a record to the items it points at, so
 * the pointer is good only as long as that object lives. The remaining tests start from a zeroed
 * record without items and cover the defaults after a failed poll and the matching of content
 * words to descriptions.
 */
#include "quillon/PollContent.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Packs the word as the kind from bit 10 up, the marker in bit 9 and the channel in the low byte,
// and repeats the parts in the separate fields. Item(3, true, 5) gives 0xC00 + 0x200 + 5 = 0xE05.
tagContentItem Item(uint32_t kind, bool marker, uint8_t channel)
{
    return {static_cast<uint16_t>((kind << 10) | (marker ? 0x200 : 0) | channel), kind, marker ? 1u : 0u, channel, 0,
            nullptr};
}

struct Polled {
    tagDVrInfo record;
    std::vector<tagContentItem> items;
    explicit Polled(std::vector<tagContentItem> list, int connection = 0) : items(std::move(list))
    {
        std::memset(&record, 0, sizeof record);
        record.connection = connection;
        // Points into this object's own vector. A copied Polled would still point at the items of
        // the one it was copied from.
        record.contentItems = items.data();
        record.contentCount = static_cast<uint16_t>(items.size());
        record.videoChMask[0] = 0xF;  // from the site tree: replaced by a good poll
    }
};

TEST(PollContent, AVideoItemWithItsMarkerEnablesItsChannel)
{
    Polled p({Item(3, true, 5), Item(3, false, 6), Item(3, true, 16)});
    ReadContentItems(p.record);
    EXPECT_EQ(p.record.videoChCount, 2);
    // Channels count from 1 and bits from 0, so channels 5 and 16 set bits 4 and 15. Nothing of
    // the 0xF the record started with remains.
    EXPECT_EQ(p.record.videoChMask[0], (1u << 4) | (1u << 15));
    EXPECT_EQ(p.record.chEnabled[4], 1);
    EXPECT_EQ(p.record.chEnabled[5], 0) << "no marker: nothing";
    EXPECT_EQ(p.record.chEnabled[15], 1);
}

TEST(PollContent, ChannelsOutsideOneToSixteenWriteNothing)
{
    tagDVrInfo guard;
    Polled p({Item(3, true, 0), Item(3, true, 17), Item(3, true, 255), Item(1, true, 0), Item(1, true, 200),
              Item(4, true, 0), Item(4, true, 17)});
    std::memset(&guard, 0, sizeof guard);
    ReadContentItems(p.record);
    EXPECT_EQ(p.record.videoChCount, 0);
    EXPECT_EQ(p.record.videoChMask[0], 0u);
    EXPECT_EQ(std::memcmp(p.record.chEnabled, guard.chEnabled, 16), 0);
    EXPECT_EQ(std::memcmp(p.record.audioFlags, guard.audioFlags, 16), 0);
    EXPECT_EQ(std::memcmp(p.record.relayFlags, guard.relayFlags, 16), 0);
    // The fields beside the arrays are untouched too.
    EXPECT_EQ(p.record.minVideoCount, 0u);
    EXPECT_EQ(p.record.audioCount, 2) << "counted, just not placed";
    EXPECT_EQ(p.record.relayCount, 2);
}

TEST(PollContent, StreamsOfEachKind)
{
    // An item without its marker still counts but sets no channel: audio reaches 2, while only
    // audioFlags[1], for channel 2, is set.
    Polled p({Item(1, false, 0), Item(1, true, 2), Item(2, false, 0), Item(4, false, 0), Item(4, true, 3),
              Item(7, false, 0), Item(9, true, 1)});
    ReadContentItems(p.record);
    EXPECT_EQ(p.record.audioCount, 2);
    EXPECT_EQ(p.record.audioFlag, 1);
    EXPECT_EQ(p.record.audioFlags[1], 1);
    EXPECT_EQ(p.record.textFlag, 1);
    EXPECT_EQ(p.record.relayCount, 2);
    EXPECT_EQ(p.record.relayFlag, 1);
    EXPECT_EQ(p.record.relayFlags[2], 1);
    EXPECT_EQ(p.record.logFlag, 1);
}

TEST(PollContent, AudioOfADialUpRecorderIsNotCounted)
{
    Polled p({Item(1, false, 0), Item(1, true, 2)}, 1);
    ReadContentItems(p.record);
    EXPECT_EQ(p.record.audioCount, 0);
    EXPECT_EQ(p.record.audioFlag, 0);
    EXPECT_EQ(p.record.audioFlags[1], 0);
}

TEST(PollContent, AFailedPollLeavesFourChannels)
{
    tagDVrInfo r;
    std::memset(&r, 0, sizeof r);
    SetPollFailureDefaults(r);
    EXPECT_EQ(r.videoChMask[0], 0xFu);
    EXPECT_EQ(r.videoChCount, 4);
    EXPECT_EQ(r.channelCount, 4);
    // The defaults mark a channel with 0xFF, where a good poll writes 1.
    EXPECT_EQ(r.chEnabled[3], 0xFF);
    EXPECT_EQ(r.chEnabled[4], 0);
}

TEST(PollContent, KnownWordsGetTheirDescriptions)
{
    tagDVrInfo r;
    std::memset(&r, 0, sizeof r);
    r.eventCodeCount = 32;
    r.contentTable[0] = 0x12;
    r.contentTable[5] = 0x302;
    r.contentTable[6] = 0x999;
    MatchContentDescriptions(r);
    ASSERT_NE(r.contentDescriptions[0], nullptr);
    EXPECT_EQ(static_cast<const tagContentDescription*>(r.contentDescriptions[0])->stringId, 61025u);
    EXPECT_EQ(static_cast<const tagContentDescription*>(r.contentDescriptions[5])->category, 2u);
    EXPECT_EQ(r.contentDescriptions[6], nullptr);
    r.eventCodeCount = 1000;  // a count past the table reads no further
    MatchContentDescriptions(r);
}

}  // namespace
