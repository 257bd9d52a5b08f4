// Log records and text entries read from the recorder's bytes: fields in
// big-endian order, the run of a block ending at a record with an extra
// length or at its last whole record, and text frames made into lines.
#include "support/Gtest.h"

#include "moravel/media/LogRecord.h"
#include "moravel/media/TextEntry.h"

#include <cstring>
#include <vector>

namespace {

TEST(LogRecord, FieldsAreReadBigEndianFromTheirOffsets)
{
    // Offsets 0 to 3 hold the seconds, 4 and 5 the milliseconds (0x01F4 is 500) and 6 and 7 the
    // extra length. The category is the 7 at offset 9 and the channel's low byte the 3 at offset
    // 11. The 0xAA and 0xBB before them are there so that a read one byte early gives a wrong
    // value instead of a harmless zero.
    const uint8_t bytes[16] = {0x65, 0xE1, 0x1B, 0x00, 0x01, 0xF4, 0x00, 0x00,
                               0xAA, 0x07, 0xBB, 0x03, 0x00, 0x00, 0x12, 0x02};
    std::vector<tagLOGRECORD> seen;
    EXPECT_TRUE(ForEachLogRecord(bytes, sizeof(bytes), [&](const tagLOGRECORD& r) { seen.push_back(r); }));
    ASSERT_EQ(seen.size(), 1u);
    const tagLOGRECORD& r = seen[0];
    EXPECT_EQ(r.seconds, 0x65E11B00u);
    EXPECT_EQ(r.millis, 500);
    EXPECT_EQ(r.extraLength, 0);
    EXPECT_EQ(r.category, 7);
    EXPECT_EQ(r.channel & 0xFF, 3);
    EXPECT_EQ(r.eventCode, 0x1202u);
}

TEST(LogRecord, ABlockEndsAtAnExtraLengthOrItsLastWholeRecord)
{
    // Each record carries its own index as its seconds, so the callback's order can be checked
    // later. The extra length goes in high byte first at offsets 6 and 7, and the tail adds bytes
    // too few for another record.
    auto block = [](std::vector<uint16_t> extras, size_t tail) {
        std::vector<uint8_t> b;
        for (size_t i = 0; i < extras.size(); ++i) {
            uint8_t r[16] = {0, 0, 0, uint8_t(i), 0, 0, uint8_t(extras[i] >> 8), uint8_t(extras[i])};
            b.insert(b.end(), r, r + 16);
        }
        b.resize(b.size() + tail, 0xEE);
        return b;
    };
    // `taken` is how many records reach the callback and `whole` is the return value. With extras
    // {0, 1, 0} the first record is delivered, the second stops the run, and the third is not seen
    // although its own extra length is zero.
    const struct {
        std::vector<uint16_t> extras;
        size_t tail;
        size_t taken;
        bool whole;
    } cases[] = {
        {{0, 0, 0}, 0, 3, true},
        {{0, 0, 0}, 15, 3, true},  // a record cut short is not read
        {{8, 0}, 0, 0, false},     // the first record breaks: nothing
        {{0, 1, 0}, 0, 1, false},
        {{}, 7, 0, true},
    };
    for (const auto& c : cases) {
        const std::vector<uint8_t> b = block(c.extras, c.tail);
        std::vector<uint32_t> seen;
        const bool whole = ForEachLogRecord(b.data(), b.size(), [&](const tagLOGRECORD& r) { seen.push_back(r.seconds); });
        EXPECT_EQ(whole, c.whole);
        ASSERT_EQ(seen.size(), c.taken);
        for (size_t i = 0; i < seen.size(); ++i)
            EXPECT_EQ(seen[i], i);
    }
    // A null block counts as an empty one even with a length of 32: the result is true and the
    // callback does not run.
    EXPECT_TRUE(ForEachLogRecord(nullptr, 32, [](const tagLOGRECORD&) { FAIL(); }));
}

TEST(TextEntry, BytesBecomeLines)
{
    // A carriage return and a line feed each make a break, so the pair gives an empty line between
    // A and B. One break at the very end closes the last line without opening another. A lone zero
    // byte still counts as one line, while no bytes at all count as none.
    const struct {
        std::vector<uint8_t> bytes;
        const char* text;
        int lines;
    } cases[] = {
        {{'A', '\r', '\n', 'B', 0}, "A\n\nB", 3},
        {{'A', 'B'}, "AB", 1},
        {{'A', '\n'}, "A", 1},
        {{'A', '\n', '\n'}, "A\n", 2},
        {{}, "", 0},
        {{0}, "", 1},
    };
    for (const auto& c : cases) {
        tagTEXTENTRY e;
        MakeTextEntry(e, 2, 1709294400, 250000, c.bytes.data(), c.bytes.size());
        EXPECT_STREQ(e.text, c.text);
        EXPECT_EQ(e.lines, c.lines) << c.text;
        EXPECT_EQ(e.channel, 2);
        EXPECT_DOUBLE_EQ(e.time, 1709294400.25);
    }
    // Text longer than the entry is cut to kMaxTextEntry characters and still ends in a zero,
    // which strlen relies on here.
    std::vector<uint8_t> longText(5000, 'x');
    tagTEXTENTRY e;
    MakeTextEntry(e, 1, 0, 0, longText.data(), longText.size());
    EXPECT_EQ(std::strlen(e.text), kMaxTextEntry);
    EXPECT_EQ(e.lines, 1);
}

}  // namespace
