/*
 * Turns the content items and content-table words of one poll into flags, counts and description
 * pointers within the same tagDVrInfo. ReadContentItems and MatchContentDescriptions touch
 * different fields, so neither depends on the other having run. SetPollFailureDefaults writes a
 * fixed four-channel picture without looking at either list.
 */
#include "quillon/PollContent.h"

#include <cstring>

const tagContentDescription kContentDescriptions[] = {
    {0x10, 1, 61023},  {0x12, 1, 61025},  {0x14, 3, 61026},  {0x15, 3, 61027}, {0x100, 3, 61028},
    {0x101, 3, 61029}, {0x30, 2, 61030},  {0x300, 2, 61127}, {0x302, 2, 61128}, {0x60, 4, 61031},
};
const int kContentDescriptionCount = sizeof kContentDescriptions / sizeof kContentDescriptions[0];

namespace {

constexpr int kChannels = 16;

bool IsChannel(uint8_t channel) { return channel >= 1 && channel <= kChannels; }

}  // namespace

// Counts add to what the record already holds and flags are only set, not cleared; the mask alone
// is built afresh, so a null item list still leaves it zero.
void ReadContentItems(tagDVrInfo& record)
{
    uint32_t mask[4] = {};
    for (int i = 0; record.contentItems && i < record.contentCount; ++i) {
        const tagContentItem& item = record.contentItems[i];
        const uint8_t c = item.channel;
        switch (item.kind) {
        case kContentAudio:
            if (record.connection != 0)
                break;
            ++record.audioCount;
            // A zero flag means the stream is not tied to a channel. The count above has risen
            // even if the channel is then out of range.
            if (!item.flag)
                record.audioFlag = 1;
            else if (IsChannel(c))
                record.audioFlags[c - 1] = 1;
            break;
        case kContentText:
            record.textFlag = 1;
            break;
        case kContentVideo:
            if (!item.flag || !IsChannel(c))
                break;
            ++record.videoChCount;
            record.chEnabled[c - 1] = 1;
            // Channel 10 sets bit 9 of word 0 (0x200); with channels capped at 16, words 1 to 3
            // stay zero.
            mask[(c - 1) / 32] |= 1u << ((c - 1) % 32);
            break;
        case kContentRelay:
            ++record.relayCount;
            if (!item.flag)
                record.relayFlag = 1;
            else if (IsChannel(c))
                record.relayFlags[c - 1] = 1;
            break;
        case kContentLog:
            record.logFlag = 1;
            break;
        default:
            break;
        }
    }
    std::memcpy(record.videoChMask, mask, sizeof mask);
}

void MatchContentDescriptions(tagDVrInfo& record)
{
    // A larger count in the record must not carry the loop past kEventCodeCount.
    const uint32_t words = record.eventCodeCount < kEventCodeCount ? record.eventCodeCount : kEventCodeCount;
    for (uint32_t i = 0; i < words; ++i)
        for (int row = 0; row < kContentDescriptionCount; ++row)
            if (record.contentTable[i] == kContentDescriptions[row].word)
                record.contentDescriptions[i] = &kContentDescriptions[row];
}

void SetPollFailureDefaults(tagDVrInfo& record)
{
    record.videoChCount = 4;
    record.channelCount = 4;
    for (int c = 0; c < 4; ++c)
        record.chEnabled[c] = 0xFF;
    record.videoChMask[0] = 0xF;
}
