/*
 * Log blocks and text payloads are built by hand here, run through the live event functions and
 * compared with exact results. PutRecord and PutExtra append 16-byte records to a vector,
 * MakeLogEvents turns that vector into heap items, and Events owns them until the test ends. The
 * later tests feed codes, categories and times straight to the lookup, filter and formatting
 * functions. Daylight saving rules outlast a single call, so the time tests share a fixture that
 * clears them afterwards.
 */
#include "quillon/LiveEvents.h"

#include "moravel/windows/TimeZone.h"
#include "quillon/PollContent.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

// Numbers go in high byte first: seconds in bytes 0-3, extra length in 6-7, category in 9, channel
// in 11, code in 12-15. extraLength counts bytes, not records, so two extra records need 32.
void PutRecord(std::vector<uint8_t>& block, uint32_t seconds, uint16_t extraLength, uint8_t category,
               uint8_t channel, uint32_t code)
{
    const uint8_t r[16] = {uint8_t(seconds >> 24), uint8_t(seconds >> 16), uint8_t(seconds >> 8), uint8_t(seconds),
                           0, 7, uint8_t(extraLength >> 8), uint8_t(extraLength), 0, category, 0, channel,
                           uint8_t(code >> 24), uint8_t(code >> 16), uint8_t(code >> 8), uint8_t(code)};
    block.insert(block.end(), r, r + 16);
}

// Four nonzero filler bytes come first and must never show up in an event's text. Up to 12
// characters follow; shorter text is padded with zeros, longer text is cut.
void PutExtra(std::vector<uint8_t>& block, const std::string& text)
{
    uint8_t r[16] = {0xAA, 0xBB, 0xCC, 0xDD};
    std::memcpy(r + 4, text.data(), std::min<size_t>(text.size(), 12));
    block.insert(block.end(), r, r + 16);
}

// Deletes the items even when a failed ASSERT leaves the test early.
struct Events {
    std::vector<tagEVENTITEM*> items;
    ~Events()
    {
        for (tagEVENTITEM* item : items)
            delete item;
    }
};

}  // namespace

TEST(LiveEvents, EveryRecordOfALogBlockBecomesAnEvent)
{
    std::vector<uint8_t> block;
    PutRecord(block, 1700000000, 0, 1, 3, 0x1003);
    PutRecord(block, 1700000001, 0, 1, 5, 0x1205);
    // This code needs more than 16 bits, so reading only the low two bytes would give 0.
    PutRecord(block, 1700000002, 0, 3, 0, 0x10000);
    Events e{MakeLogEvents(block.data(), block.size(), 7)};
    ASSERT_EQ(e.items.size(), 3u);
    const uint32_t codes[] = {0x1003, 0x1205, 0x10000};
    const uint8_t channels[] = {3, 5, 0};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(e.items[i]->code, codes[i]);
        EXPECT_EQ(e.items[i]->channel, channels[i]);
        EXPECT_EQ(e.items[i]->recorder, 7);
        EXPECT_EQ(e.items[i]->time, 1700000000.0 + i);
        EXPECT_STREQ(e.items[i]->text, "");
    }
    EXPECT_EQ(e.items[2]->category, 3);
}

TEST(LiveEvents, ExtraRecordsGiveTheTextAndTheNextRecordFollowsThem)
{
    std::vector<uint8_t> block;
    // The next header sits 16 + 32 = 48 bytes on. A parser that ignored the length would take the
    // extra records for events.
    PutRecord(block, 100, 32, 1, 2, 0x1202);
    PutExtra(block, "AB");
    PutExtra(block, "CD");
    PutRecord(block, 101, 0, 1, 4, 0x1004);
    Events e{MakeLogEvents(block.data(), block.size(), 0)};
    ASSERT_EQ(e.items.size(), 2u);
    // The ten zeros padding "AB" neither end the text nor appear in it.
    EXPECT_STREQ(e.items[0]->text, "ABCD");
    EXPECT_EQ(e.items[1]->code, 0x1004u);
    EXPECT_EQ(e.items[1]->time, 101.0);
}

TEST(LiveEvents, ExtraTextsStopAtTheFieldAndAtTheBlocksEnd)
{
    // 30 extra records of 12 characters each: 360 characters for a field
    // of 261.
    std::vector<uint8_t> block;
    PutRecord(block, 100, 30 * 16, 1, 2, 0x1202);
    for (int i = 0; i < 30; ++i)
        PutExtra(block, std::string(12, char('a' + i % 26)));
    Events e{MakeLogEvents(block.data(), block.size(), 0)};
    ASSERT_EQ(e.items.size(), 1u);
    EXPECT_EQ(std::strlen(e.items[0]->text), kMaxEventText);
    EXPECT_EQ(e.items[0]->text[0], 'a');
    // Index 260 is the last character kept. 260 / 12 = 21, so it comes from the 22nd extra record,
    // which is filled with 'v'.
    EXPECT_EQ(e.items[0]->text[260], char('a' + 260 / 12));

    // Extra records announced beyond the block: what the block holds, no
    // byte after it (the copy below sits in a heap block of its own size).
    std::vector<uint8_t> cut;
    PutRecord(cut, 100, 5 * 16, 1, 2, 0x1202);
    PutExtra(cut, "WXYZWXYZWXYZ");
    // A partial extra record: its four leading bytes are skipped and the two left still count as
    // text. The header announces 80 bytes but only 16 + 6 follow, giving 12 + 2 characters.
    cut.insert(cut.end(), {0, 0, 0, 0, 'Q', 'R'});
    // A vector may have spare capacity, where a read past the end could go unnoticed.
    std::unique_ptr<uint8_t[]> exact(new uint8_t[cut.size()]);
    std::memcpy(exact.get(), cut.data(), cut.size());
    Events c{MakeLogEvents(exact.get(), cut.size(), 0)};
    ASSERT_EQ(c.items.size(), 1u);
    EXPECT_STREQ(c.items[0]->text, "WXYZWXYZWXYZQR");
}

// Both records say category 1. Code 0x6001 is forced to 4 while 0x6100 keeps its own, so the
// override must not spread to every code from 0x6000 up.
TEST(LiveEvents, TextEventsAreCategoryFourWhateverTheRecordSays)
{
    std::vector<uint8_t> block;
    PutRecord(block, 100, 0, 1, 1, 0x6001);
    PutRecord(block, 100, 0, 1, 1, 0x6100);
    Events e{MakeLogEvents(block.data(), block.size(), 0)};
    ASSERT_EQ(e.items.size(), 2u);
    EXPECT_EQ(e.items[0]->category, 4);
    EXPECT_EQ(e.items[1]->category, 1);
}

TEST(LiveEvents, ABlockShorterThanARecordGivesNoEvent)
{
    std::vector<uint8_t> block;
    PutRecord(block, 100, 0, 1, 1, 0x1001);
    // The vector holds a full record, but the length passed is one byte short, and the length
    // decides. Below, a null block gives no events even with a nonzero length.
    Events e{MakeLogEvents(block.data(), 15, 0)};
    EXPECT_TRUE(e.items.empty());
    Events n{MakeLogEvents(nullptr, 64, 0)};
    EXPECT_TRUE(n.items.empty());
}

TEST(LiveEvents, TextBytesBecomeLines)
{
    // A carriage return is dropped and a zero byte becomes a line break. Lines are breaks plus
    // one, so "AB\r\n" counts 2 although the second is empty; no bytes at all count 0.
    struct Case {
        std::string bytes;
        const char* text;
        int lines;
    } cases[] = {
        {"AB\r\n", "AB\n", 2},
        {"AB", "AB", 1},
        {"", "", 0},
        {std::string("A\0B", 3), "A\nB", 2},
    };
    for (const Case& c : cases) {
        std::unique_ptr<tagTEXTITEM> item(MakeTextItem(3, 2, 10, 500000, reinterpret_cast<const uint8_t*>(c.bytes.data()),
                                                       c.bytes.size()));
        ASSERT_TRUE(item);
        EXPECT_STREQ(item->text, c.text) << c.bytes;
        EXPECT_EQ(item->lines, c.lines) << c.bytes;
        EXPECT_EQ(item->recorder, 3);
        EXPECT_EQ(item->channel, 2);
        // 10 seconds plus 500000 microseconds.
        EXPECT_DOUBLE_EQ(item->time, 10.5);
    }
    std::string longText(5000, 'x');
    std::unique_ptr<tagTEXTITEM> item(
        MakeTextItem(0, 255, 0, 0, reinterpret_cast<const uint8_t*>(longText.data()), longText.size()));
    EXPECT_EQ(std::strlen(item->text), 2048u);
}

TEST(LiveEvents, KindsAndTheirRows)
{
    struct Case {
        uint32_t code;
        uint32_t stringId;  // 0: not shown
    } cases[] = {
        {0x1003, 61023}, {0x1402, 61026}, {0x1501, 61027}, {0x30000, 61127}, {0x30200, 61128},
        {0x1205, 61025}, {0x6001, 61031}, {0x3002, 61030}, {0x4001, 0},      {0x5F00, 0},
        {0x4000, 0},     {0x9999, 0},     {0x10000, 61028},
    };
    for (const Case& c : cases) {
        const int row = EventKindRow(c.code);
        if (c.stringId == 0)
            EXPECT_EQ(row, -1) << std::hex << c.code;
        else
            EXPECT_EQ(row >= 0 ? kContentDescriptions[row].stringId : 0u, c.stringId) << std::hex << c.code;
    }
}

// Filter 0 passes everything. Filters 1 and 2 must look at the code, since motion and alarm share
// category 1.
TEST(LiveEvents, KindFilters)
{
    tagEVENTITEM motion{}, alarm{}, fan{}, relay{}, text{};
    motion.code = 0x1201;
    motion.category = 1;
    alarm.code = 0x1001;
    alarm.category = 1;
    fan.code = 0x30000;
    fan.category = 2;
    relay.code = 0x1401;
    relay.category = 3;
    text.code = 0x6001;
    text.category = 4;
    const tagEVENTITEM* items[] = {&motion, &alarm, &fan, &relay, &text};
    const bool expected[6][5] = {
        {true, true, true, true, true},   {true, false, false, false, false}, {false, true, false, false, false},
        {false, false, true, false, false}, {false, false, false, true, false}, {false, false, false, false, true},
    };
    for (int f = 0; f < 6; ++f)
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(PassesKindFilter(f, *items[i]), expected[f][i]) << f << " " << i;
}

class EventTimeTest : public ::testing::Test {
protected:
    // Rules left loaded would shift the times of whichever test runs next.
    void TearDown() override { ClearDstConfig(); }
    static std::string Text(double t, int zone, bool dst, bool textView)
    {
        char out[64];
        if (!FormatEventTime(t, zone, dst, textView, out, sizeof out))
            return "(none)";
        return out;
    }
};

TEST_F(EventTimeTest, BiasSuffixes)
{
    const double noon = 1700006400;  // 2023-11-15 00:00:00 UTC
    // A zero bias has a space where the sign would be, hence three spaces, and the text view drops
    // it altogether. The last case shows fractions of a second being cut, not rounded.
    EXPECT_EQ(Text(noon, 47, false, false), "05:30:00 + 05:30");
    EXPECT_EQ(Text(noon, 18, false, false), "21:00:00 - 03:00");
    EXPECT_EQ(Text(noon, 24, false, false), "00:00:00   00:00");
    EXPECT_EQ(Text(noon, 24, false, true), "00:00:00");
    EXPECT_EQ(Text(noon + 0.9, 47, false, true), "05:30:00 + 05:30");
}

TEST_F(EventTimeTest, DaylightSavingAddsTheRulesOwnShift)
{
    // A rule over the whole year with a 30-minute shift, for zone 24.
    std::string zones;
    // One entry per zone, comma separated: zone 24 gets rule 1, the rest 0 for none.
    for (int i = 0; i < kZoneCount; ++i)
        zones += (i ? "," : "") + std::string(i == 24 ? "1" : "0");
    const std::string text = "Half:1-1,1,0,0,0,0-12,31,0,0,23,0-30\n;\n" + zones + "\n";
    ASSERT_EQ(ParseDstConfig(text.data(), text.size()), 0);
    const double t = 1700006400;
    // The clock moves by 30 minutes but the printed bias stays at the zone's standard value.
    EXPECT_EQ(Text(t, 24, true, false), "00:30:00   00:00 DST");
    EXPECT_EQ(Text(t, 24, true, true), "00:30:00 DST ");
    EXPECT_EQ(Text(t, 24, false, false), "00:00:00   00:00");
    EXPECT_EQ(Text(t, 47, true, false), "05:30:00 + 05:30");  // no rule for that zone
}

// The local time decides, not the UTC value. Zone 18 is 10800 seconds behind: 10000 falls to -800
// and is refused, while 20000 leaves 9200, which is 02:33:20.
TEST_F(EventTimeTest, TimesBefore1970AreRefused)
{
    EXPECT_EQ(Text(100, 18, false, false), "(none)");
    EXPECT_EQ(Text(-5, 24, false, false), "(none)");
    EXPECT_EQ(Text(10000, 18, false, false), "(none)");
    EXPECT_EQ(Text(20000, 18, false, false), "02:33:20 - 03:00");
    EXPECT_EQ(Text(20000, 24, false, false), "05:33:20   00:00");
}
