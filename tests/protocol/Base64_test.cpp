/*
 * Tests the Base64 encoder against known vectors, output lengths, the full alphabet and a buffer
 * that is too small.
 */
#include "support/Gtest.h"
#include "protocol/Base64.h"

#include <string>
#include <vector>

namespace {

std::string Encode(const std::string& in)
{
    // Every started group of three bytes gives four characters, so 4 bytes need 4 * (6 / 3) = 8.
    // The extra last element is a guard the encoder isn't told about; '#' is outside the Base64
    // alphabet, so an overrun shows.
    std::vector<char> out(4 * ((in.size() + 2) / 3) + 1, '#');
    const size_t n = Base64Encode(in.data(), in.size(), out.data(), out.size() - 1);
    EXPECT_EQ(out[n], '#') << "wrote past its count";
    return std::string(out.data(), n);
}

TEST(Base64, MatchesRfc4648Vectors)
{
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Encode(c.first), c.second) << c.first;
}

TEST(Base64, LengthsFollowGroupsOfThree)
{
    const struct {
        size_t in, out;
        // 40 bytes make 13 full groups and one byte over, so 14 * 4 = 56 characters with padding.
        // 636 is 212 full groups and needs none.
        bool padded;
    } cases[] = {{3, 4, false}, {40, 56, true}, {636, 848, false}};
    for (const auto& c : cases) {
        const std::string s = Encode(std::string(c.in, '\xA5'));
        EXPECT_EQ(s.size(), c.out) << c.in;
        EXPECT_EQ(s.back() == '=', c.padded) << c.in;
    }
}

TEST(Base64, UsesWholeAlphabetInOrder)
{
    // The 6-bit values 0..63 packed into 48 bytes encode to the alphabet.
    std::string bytes;
    for (int v = 0; v < 64; v += 4) {
        // Four 6-bit values fill 24 bits: 0, 1, 2, 3 give 0x001083, stored as bytes 00 10 83,
        // which encode to "ABCD".
        const uint32_t group = (v << 18) | ((v + 1) << 12) | ((v + 2) << 6) | (v + 3);
        bytes += static_cast<char>(group >> 16);
        bytes += static_cast<char>(group >> 8);
        bytes += static_cast<char>(group);
    }
    EXPECT_EQ(Encode(bytes), "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");
}

TEST(Base64, OutputOneTooSmallWritesNothing)
{
    char out[8];
    std::fill(out, out + 8, '#');
    // Four bytes need 8 characters. With room for 7 the call returns 0 without writing even the
    // first full group; 8 is enough because no terminator is added.
    EXPECT_EQ(Base64Encode("abcd", 4, out, 7), 0u);
    EXPECT_EQ(std::string(out, 8), std::string(8, '#'));
    EXPECT_EQ(Base64Encode("abcd", 4, out, 8), 8u);
}

}  // namespace
