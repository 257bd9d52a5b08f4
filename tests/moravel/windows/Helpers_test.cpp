/*
 * Fixes the expected results of three small helpers: the dotted text of a 32-bit address, the
 * check for an all-zero MAC and the 64-bit byte swap.
 */
#include "support/Gtest.h"
#include "moravel/windows/Helpers.h"

namespace {

TEST(Helpers, IpToTextMostSignificantByteFirst)
{
    EXPECT_EQ(IpToText(0xC0A80001), "192.168.0.1");
    EXPECT_EQ(IpToText(0), "0.0.0.0");
    EXPECT_EQ(IpToText(0xFFFFFFFF), "255.255.255.255");
    EXPECT_EQ(IpToText(0x7F000001), "127.0.0.1");
}

TEST(Helpers, IsMacSet)
{
    const uint8_t zero[6] = {};
    // A single set bit at either end must count, so all six bytes matter.
    const uint8_t last[6] = {0, 0, 0, 0, 0, 1};
    const uint8_t first[6] = {0x80, 0, 0, 0, 0, 0};
    EXPECT_FALSE(IsMacSet(zero));
    EXPECT_TRUE(IsMacSet(last));
    EXPECT_TRUE(IsMacSet(first));
}

TEST(Helpers, Swap64ReversesBytes)
{
    EXPECT_EQ(Swap64(0x0102030405060708ull), 0x0807060504030201ull);
    EXPECT_EQ(Swap64(Swap64(0xDEADBEEFCAFEF00Dull)), 0xDEADBEEFCAFEF00Dull);
    EXPECT_EQ(Swap64(0xFFull), 0xFF00000000000000ull);
}

}  // namespace
