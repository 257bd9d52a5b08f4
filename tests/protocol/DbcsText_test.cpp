/*
 * Checks the codec that turns a double-byte character into a backquote with four hex digits, and
 * back. The two helpers hand it a buffer of a chosen size and trim that to the returned count, so
 * most tests compare plain strings. The cases run from single conversions through cut input and
 * narrow fields to a round trip over the lead and trail range.
 */
#include "support/Gtest.h"
#include "protocol/DbcsText.h"

#include <string>

namespace {

std::string Escape(const std::string& in, int size)
{
    std::string out(size, '\0');
    const int n = EscapeDbcsText(reinterpret_cast<const uint8_t*>(in.data()), static_cast<int>(in.size()), &out[0], size);
    out.resize(n);
    return out;
}

std::string Unescape(const std::string& in, int size = 64)
{
    std::string out(size, '\0');
    const int n = UnescapeDbcsText(in.data(), static_cast<int>(in.size()), reinterpret_cast<uint8_t*>(&out[0]), size);
    out.resize(n);
    return out;
}

TEST(DbcsText, EscapesDoubleByteCharacters)
{
    // The literal with 0xF7 0xFE is split because a hex escape swallows the hex digits that follow
    // it, and c is one.
    struct {
        const char* in;
        const char* out;
    } const cases[] = {
        {"\xB0\xA1", "`0100"},
        {"\xC4\xE3", "`089a"},
        {"ab\xF7\xFE" "c", "ab`1b6fc"},  // 94 x 0xF7 + 0xFE - 16449 = 7023
        {"plain text", "plain text"},
        {"x\xAF" "y", "x\xAF" "y"},      // 0xAF leads nothing
        {"\xAF\xB0", "\xAF\xB0"},      // a lead byte at the end stays as it is
    };
    for (const auto& c : cases)
        EXPECT_EQ(Escape(c.in, 64), c.out) << c.in;
}

TEST(DbcsText, StopsAtTheTerminator)
{
    // The explicit length 5 keeps the bytes behind the zero in the input; the bare literal would
    // already end at ab.
    EXPECT_EQ(Escape(std::string("ab\0\xC4\xE3", 5), 64), "ab");
}

TEST(DbcsText, NeverSplitsAnEscapeAtTheFieldWidth)
{
    // Four characters of room: the escape needs five, so nothing of it goes.
    EXPECT_EQ(Escape("a\xC4\xE3", 5), "a");
    // Width 6 is filled exactly: no room is kept for a terminating zero.
    EXPECT_EQ(Escape("a\xC4\xE3", 6), "a`089a");
    EXPECT_EQ(Escape("abcdef", 3), "abc");
}

TEST(DbcsText, LeadByteAtTheEndIsCopiedWithoutReadingPastTheText)
{
    const uint8_t text[] = {'a', 0xC4};  // exactly two bytes: no room to peek
    char out[8] = {};
    EXPECT_EQ(EscapeDbcsText(text, 2, out, sizeof(out)), 2);
    EXPECT_EQ(static_cast<uint8_t>(out[1]), 0xC4);
}

TEST(DbcsText, UnescapesBothCasesAndSingleBytes)
{
    // 0x089a is 2202; less 256 that is 1946 = 20 x 94 + 66, so the lead is 0xB0 + 20 and the trail
    // 0xA1 + 66.
    EXPECT_EQ(Unescape("`089a"), "\xC4\xE3");
    EXPECT_EQ(Unescape("`089A"), "\xC4\xE3");
    EXPECT_EQ(Unescape("`0041"), "A");
    EXPECT_EQ(Unescape("x`0100y"), "x\xB0\xA1y");
    EXPECT_EQ(Unescape("`0g41"), "A");  // a character that is no digit counts as 0
}

TEST(DbcsText, ShortEscapeAtTheEndIsCopied)
{
    EXPECT_EQ(Unescape("ab`08"), "ab`08");
    EXPECT_EQ(Unescape("`"), "`");
}

TEST(DbcsText, RoundTripsEveryDoubleByteCharacter)
{
    for (int lead = 0xB0; lead <= 0xF7; ++lead) {
        for (int trail = 0xA1; trail <= 0xFE; ++trail) {
            const std::string ch{static_cast<char>(lead), static_cast<char>(trail)};
            const std::string escaped = Escape(ch, 8);
            ASSERT_EQ(escaped.size(), 5u);
            ASSERT_EQ(Unescape(escaped), ch) << lead << " " << trail;
        }
    }
}

TEST(DbcsText, UnescapeStopsAtTheDestinationSize)
{
    // The third byte lies beyond the size of 2 passed below and must keep its 0x77. After the a
    // one byte is left, too little for a pair, so the count is 1.
    uint8_t out[3] = {0, 0, 0x77};
    EXPECT_EQ(UnescapeDbcsText("a`089a", 6, out, 2), 1);
    EXPECT_EQ(out[0], 'a');
    EXPECT_EQ(out[2], 0x77);
}

}  // namespace
