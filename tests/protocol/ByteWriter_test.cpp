/*
 * Tests a bounds-checked writer that fills a caller's buffer. Put and Skip calls move an offset
 * forward, while Patch calls write at a given position and leave the offset alone. A refused call
 * writes nothing and leaves the writer failed, so a caller can make a run of calls and check ok
 * once at the end. Results are compared as raw bytes or read back through CByteReader.
 */
#include "support/Gtest.h"

#include "protocol/ByteReader.h"
#include "protocol/ByteWriter.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

TEST(ByteWriter, WritesBothByteOrders)
{
    // The sum lists the widths of the calls below in order, 29 bytes in all, so the last one fills
    // the buffer exactly.
    uint8_t buffer[2 + 4 + 8 + 2 + 4 + 8 + 1] = {};
    CByteWriter w(buffer, sizeof(buffer));
    EXPECT_TRUE(w.PutU16(0x1234));
    EXPECT_TRUE(w.PutU32(0x01020304));
    EXPECT_TRUE(w.PutU64(0x0102030405060708ull));
    EXPECT_TRUE(w.PutLE16(0x1234));
    EXPECT_TRUE(w.PutLE32(0x01020304));
    EXPECT_TRUE(w.PutLE64(0x0102030405060708ull));
    EXPECT_TRUE(w.PutU8(0xA5));
    EXPECT_TRUE(w.ok());
    EXPECT_EQ(w.remaining(), 0u);
    const Bytes expected = {0x12, 0x34, 1, 2, 3, 4, 1, 2, 3, 4, 5, 6, 7, 8,
                            0x34, 0x12, 4, 3, 2, 1, 8, 7, 6, 5, 4, 3, 2, 1, 0xA5};
    EXPECT_EQ(Bytes(buffer, buffer + sizeof(buffer)), expected);
}

TEST(ByteWriter, WhatItWritesTheReaderReadsBack)
{
    uint8_t buffer[32];
    CByteWriter w(buffer, sizeof(buffer));
    w.PutU16(0xBEEF);
    w.PutLE32(0xDEADBEEF);
    w.PutLE64(0x8877665544332211ull);
    w.PutBytes("abc", 3);
    w.PutZeros(2);
    ASSERT_TRUE(w.ok());
    // The reader gets only the bytes written, 2 + 4 + 8 + 3 + 2 = 19, so its remaining count must
    // end at zero.
    CByteReader r(buffer, w.offset());
    uint16_t a = 0;
    uint32_t b = 0;
    uint64_t c = 0;
    char text[3] = {};
    // Starts as ones, so the zeros checked at the end must have come from the buffer.
    uint8_t zero[2] = {1, 1};
    r.GetU16(a);
    r.GetLE32(b);
    r.GetLE64(c);
    r.GetBytes(text, 3);
    r.GetBytes(zero, 2);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.remaining(), 0u);
    EXPECT_EQ(a, 0xBEEF);
    EXPECT_EQ(b, 0xDEADBEEFu);
    EXPECT_EQ(c, 0x8877665544332211ull);
    EXPECT_EQ(std::string(text, 3), "abc");
    EXPECT_EQ(zero[0] | zero[1], 0);
}

// Every width, written one byte short of the end: nothing is written, the
// writer fails, and a later write that would fit fails too.
TEST(ByteWriter, RefusesWritePastEndAndStaysFailed)
{
    struct Case {
        const char* what;
        size_t width;
        // Lambdas that capture nothing convert to plain function pointers, so one table can hold a
        // call of every width.
        bool (*put)(CByteWriter&);
    } cases[] = {
        {"u8", 1, [](CByteWriter& w) { return w.PutU8(0xFF); }},
        {"u16", 2, [](CByteWriter& w) { return w.PutU16(0xFFFF); }},
        {"u32", 4, [](CByteWriter& w) { return w.PutU32(0xFFFFFFFF); }},
        {"u64", 8, [](CByteWriter& w) { return w.PutU64(~0ull); }},
        {"le16", 2, [](CByteWriter& w) { return w.PutLE16(0xFFFF); }},
        {"le32", 4, [](CByteWriter& w) { return w.PutLE32(0xFFFFFFFF); }},
        {"le64", 8, [](CByteWriter& w) { return w.PutLE64(~0ull); }},
        {"bytes", 5, [](CByteWriter& w) { return w.PutBytes("\xFF\xFF\xFF\xFF\xFF", 5); }},
        {"zeros", 3, [](CByteWriter& w) { return w.PutZeros(3); }},
    };
    for (const Case& c : cases) {
        // A guard byte after the buffer shows a write that went past it.
        Bytes storage(c.width + 1, 0xAA);
        // The writer is told of one byte less than the value needs; for u8 that is a capacity of
        // 0.
        CByteWriter w(storage.data(), c.width - 1);
        EXPECT_FALSE(c.put(w)) << c.what;
        EXPECT_FALSE(w.ok()) << c.what;
        // A value that doesn't fit is not written in part: a u32 with room for three bytes leaves
        // all three at 0xAA.
        EXPECT_EQ(storage, Bytes(c.width + 1, 0xAA)) << c.what << ": nothing written";
        // Even a write of no bytes, which a working writer accepts, is refused after a failure.
        EXPECT_FALSE(w.PutZeros(0)) << c.what << ": stays failed";
        EXPECT_EQ(w.remaining(), 0u) << c.what;

        // A fresh writer is needed because the failed one can't recover. It shares the storage,
        // whose last byte still serves as the guard.
        CByteWriter exact(storage.data(), c.width);
        EXPECT_TRUE(c.put(exact)) << c.what << " fits exactly";
        EXPECT_EQ(exact.remaining(), 0u) << c.what;
        EXPECT_EQ(storage[c.width], 0xAA) << c.what;
    }
}

TEST(ByteWriter, PatchFillsASizeLaterWithoutMovingTheOffset)
{
    uint8_t buffer[12] = {};
    CByteWriter w(buffer, sizeof(buffer));
    w.PutBytes("LIST", 4);
    // The offset is 4 here, just after the tag. The placeholder written next reserves bytes 4 to 7
    // and the one after it bytes 8 to 11.
    const size_t field = w.offset();
    w.PutLE32(0);
    w.PutU32(0);
    EXPECT_TRUE(w.PatchLE32(field, 0x11223344));
    EXPECT_TRUE(w.PatchU32(8, 0x11223344));
    EXPECT_EQ(w.offset(), 12u);
    EXPECT_EQ(Bytes(buffer + 4, buffer + 12), (Bytes{0x44, 0x33, 0x22, 0x11, 0x11, 0x22, 0x33, 0x44}));
    EXPECT_TRUE(w.ok());
    // 9 + 4 = 13 exceeds the 12 bytes. A refused patch fails the writer as a refused put does, and
    // byte 11 keeps the value of the earlier patch.
    EXPECT_FALSE(w.PatchLE32(9, 0));  // would end past the buffer
    EXPECT_FALSE(w.ok());
    EXPECT_EQ(buffer[11], 0x44);
}

TEST(ByteWriter, HugeLengthsDoNotWrap)
{
    uint8_t buffer[8] = {};
    CByteWriter w(buffer, sizeof(buffer));
    ASSERT_TRUE(w.Skip(4));
    // Added to the offset of 4, this length wraps round to 1, so comparing the plain sum with the
    // size would let it through.
    EXPECT_FALSE(w.PutZeros(SIZE_MAX - 2));
    EXPECT_FALSE(w.ok());
    CByteWriter p(buffer, sizeof(buffer));
    // Here the position itself wraps: SIZE_MAX - 1 plus the 4 bytes of the value comes to 2.
    EXPECT_FALSE(p.PatchLE32(SIZE_MAX - 1, 0));
    CByteWriter s(buffer, sizeof(buffer));
    EXPECT_FALSE(s.Seek(sizeof(buffer) + 1));
    CByteWriter t(buffer, sizeof(buffer));
    EXPECT_TRUE(t.Seek(sizeof(buffer)));
    EXPECT_EQ(t.remaining(), 0u);
    EXPECT_EQ(Bytes(buffer, buffer + 8), Bytes(8, 0));
}

TEST(ByteWriter, EmptyBufferTakesOnlyNothing)
{
    CByteWriter w(nullptr, 0);
    // A null source is accepted when the length is zero, and the writer stays usable; the first
    // real byte then fails it.
    EXPECT_TRUE(w.PutBytes(nullptr, 0));
    EXPECT_TRUE(w.PutZeros(0));
    EXPECT_TRUE(w.ok());
    EXPECT_FALSE(w.PutU8(0));
    EXPECT_FALSE(w.ok());
}

TEST(ByteWriter, SkipLeavesBytesAsTheyAre)
{
    // Filled with nines so that skipped bytes can be told from bytes set to zero: 1 and 4 land at
    // the ends and the middle two stay 9.
    uint8_t buffer[4] = {9, 9, 9, 9};
    CByteWriter w(buffer, sizeof(buffer));
    w.PutU8(1);
    w.Skip(2);
    w.PutU8(4);
    ASSERT_TRUE(w.ok());
    EXPECT_EQ(Bytes(buffer, buffer + 4), (Bytes{1, 9, 9, 4}));
}

}  // namespace
