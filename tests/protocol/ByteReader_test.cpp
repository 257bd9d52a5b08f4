/*
 * Tests a bounds-checked reader in which the GetU calls take the highest byte first, the GetLE
 * calls take the lowest first, and one refused call fails all later reads.
 */
#include "support/Gtest.h"
#include "protocol/ByteReader.h"

namespace {

// One byte longer than the widest read, so a 64-bit read leaves one byte over.
const uint8_t kData[] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0, 0x11};

TEST(ByteReader, ReadsBothByteOrders)
{
    CByteReader r(kData, sizeof(kData));
    uint16_t w;
    uint32_t d;
    ASSERT_TRUE(r.GetU16(w));
    EXPECT_EQ(w, 0x1234);
    ASSERT_TRUE(r.GetLE16(w));
    EXPECT_EQ(w, 0x7856);
    ASSERT_TRUE(r.GetU32(d));
    EXPECT_EQ(d, 0x9ABCDEF0u);
    r.Seek(0);
    ASSERT_TRUE(r.GetLE32(d));
    EXPECT_EQ(d, 0x78563412u);
    uint64_t q;
    r.Seek(0);
    ASSERT_TRUE(r.GetLE64(q));
    EXPECT_EQ(q, 0xF0DEBC9A78563412ull);
    EXPECT_EQ(r.remaining(), 1u);
    r.Seek(0);
    ASSERT_TRUE(r.GetU64(q));
    EXPECT_EQ(q, 0x123456789ABCDEF0ull);
}

TEST(ByteReader, RefusesReadPastEndAndStaysFailed)
{
    CByteReader r(kData, sizeof(kData));
    ASSERT_TRUE(r.Skip(8));
    uint16_t w = 0xAAAA;
    EXPECT_FALSE(r.GetU16(w));
    EXPECT_EQ(w, 0xAAAA);  // untouched
    EXPECT_FALSE(r.ok());
    uint8_t b;
    EXPECT_FALSE(r.GetU8(b));  // even though one byte is left
    // A failed reader reports nothing remaining, although the ninth byte was never read.
    EXPECT_EQ(r.remaining(), 0u);
}

TEST(ByteReader, HugeLengthDoesNotWrap)
{
    CByteReader r(kData, sizeof(kData));
    ASSERT_TRUE(r.Skip(4));
    // 4 + (SIZE_MAX - 2) wraps round to 1, which would pass a plain check of offset plus length
    // against the size.
    EXPECT_EQ(r.Take(SIZE_MAX - 2), nullptr);
    EXPECT_FALSE(r.ok());
    CByteReader s(kData, sizeof(kData));
    EXPECT_FALSE(s.Seek(sizeof(kData) + 1));
    CByteReader t(kData, sizeof(kData));
    // The end itself is a valid position; only going past it fails.
    EXPECT_TRUE(t.Seek(sizeof(kData)));
    EXPECT_EQ(t.remaining(), 0u);
}

TEST(ByteReader, EmptyBufferYieldsNothing)
{
    CByteReader r(nullptr, 0);
    uint8_t b;
    // A read of no bytes succeeds even on a null buffer and doesn't fail the reader.
    EXPECT_TRUE(r.GetBytes(&b, 0));
    EXPECT_FALSE(r.GetU8(b));
}

}  // namespace
