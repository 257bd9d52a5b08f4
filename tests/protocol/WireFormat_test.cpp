/*
 * Checks the helpers that lay out network messages in a plain buffer: numbers go most significant
 * byte first, apart from the LE32 pair, and a running offset moves past what was put or got. A
 * message is begun with a header whose length is filled in by EndMessage once the body is there.
 * The last tests cover the header calls that work on a bounded reader or writer and can fail.
 */
#include "support/Gtest.h"
#include "protocol/WireFormat.h"

#include "protocol/ByteReader.h"
#include "protocol/ByteWriter.h"

#include <cstring>
#include <vector>

namespace {

TEST(WireFormat, PutU32WritesMostSignificantByteFirst)
{
    InitByteOrder();
    uint8_t buf[8] = {};
    int off = 0;
    PutU32(buf, off, 0x01020304u);
    EXPECT_EQ(off, 4);
    EXPECT_EQ(0, std::memcmp(buf, "\x01\x02\x03\x04", 4));

    uint32_t back = 0;
    off = 0;
    GetU32(buf, off, back);
    EXPECT_EQ(back, 0x01020304u);
    EXPECT_EQ(off, 4);
}

TEST(WireFormat, ByteOrderFlagMatchesHost)
{
    InitByteOrder();
    // In memory the value 1 starts with a 1 byte on a little-endian host and with a 0 byte on a
    // big-endian one.
    const uint32_t one = 1;
    uint8_t first;
    std::memcpy(&first, &one, 1);
    EXPECT_EQ(HostIsBigEndian(), first == 0);
    InitByteOrder();  // again is harmless
    EXPECT_EQ(HostIsBigEndian(), first == 0);
}

TEST(WireFormat, RunningOffsetAdvancesByWidth)
{
    uint8_t buf[32] = {};
    int off = 3;
    PutU8(buf, off, 0xAB);
    PutU16(buf, off, 0xBEEF);
    // A count of zero must leave the offset alone: 3 + 1 + 2 = 6 before and after.
    PutZeros(buf, off, 0);
    EXPECT_EQ(off, 6);
    PutZeros(buf, off, 2);
    PutBytes(buf, off, "xyz", 3);
    EXPECT_EQ(off, 11);
    const uint8_t expected[] = {0, 0, 0, 0xAB, 0xBE, 0xEF, 0, 0, 'x', 'y', 'z'};
    EXPECT_EQ(0, std::memcmp(buf, expected, sizeof(expected)));

    off = 3;
    uint8_t b;
    uint16_t w;
    // The zeroed fourth byte ends the three copied characters for the string comparison.
    char text[4] = {};
    GetU8(buf, off, b);
    GetU16(buf, off, w);
    off += 2;
    GetBytes(buf, off, text, 3);
    EXPECT_EQ(b, 0xAB);
    EXPECT_EQ(w, 0xBEEF);
    EXPECT_STREQ(text, "xyz");
    EXPECT_EQ(off, 11);
}

TEST(WireFormat, PeekU16ReadsWithoutMovingAndZeroExtends)
{
    uint8_t header[8];
    int off = 0;
    BeginMessage(header, off, 0x0101, 0);
    // Bytes 4 to 7 become 00 01 23 45, so the two at offset 6 read as 0x2345.
    int at = 4;
    PutU32(header, at, 0x00012345u);
    int out = -1;
    EXPECT_EQ(PeekU16(header, 6, out), 0x2345);
    EXPECT_EQ(out, 0x2345);
    // The assignment also sets the offset back to 0. Taken as a signed 16-bit number, 0xF301 would
    // come out as -3327.
    PutU16(header, at = 0, 0xF301);
    EXPECT_EQ(PeekU16(header, 0, out), 0xF301);  // no sign extension
}

TEST(WireFormat, MessageLengthCountsBodyOnly)
{
    std::vector<uint8_t> buf(64);
    int off = 0;
    BeginMessage(buf.data(), off, 0x2001, 0x0007);
    EXPECT_EQ(off, kNetMsgHeaderSize);
    PutU32(buf.data(), off, 0xCAFEBABEu);
    PutBytes(buf.data(), off, "ab", 2);
    // The return value counts the header, 8 + 4 + 2 = 14, while the length field holds 6.
    const int total = EndMessage(buf.data(), 0, off);
    EXPECT_EQ(total, 14);

    tagNetMsgHeader h{};
    int r = 0;
    GetNetMsgHeader(buf.data(), r, h);
    EXPECT_EQ(r, 8);
    EXPECT_EQ(h.command, 0x2001);
    EXPECT_EQ(h.status, 0x0007);
    EXPECT_EQ(h.length, 6u);
    EXPECT_EQ(0, std::memcmp(buf.data(), "\x20\x01\x00\x07\x00\x00\x00\x06", 8));
}

TEST(WireFormat, MessageBegunAfterOtherBytesGetsItsOwnLength)
{
    // The message spans bytes 5 to 13, eight of header and one of body. The 0xEE on either side
    // shows a write outside it, and the length must be taken from the message's start, not the
    // buffer's.
    std::vector<uint8_t> buf(32, 0xEE);
    int off = 5;
    BeginMessage(buf.data(), off, 0x0102, 0x0304);
    PutU8(buf.data(), off, 0x55);
    EXPECT_EQ(EndMessage(buf.data(), 5, off), 9);
    EXPECT_EQ(buf[4], 0xEE);  // nothing before the message touched
    EXPECT_EQ(0, std::memcmp(buf.data() + 5, "\x01\x02\x03\x04\x00\x00\x00\x01\x55", 9));
    EXPECT_EQ(buf[14], 0xEE);
}

TEST(WireFormat, CheckedHeaderReadAndWrittenWhole)
{
    std::vector<uint8_t> buf(8);
    CByteWriter w(buf.data(), buf.size());
    ASSERT_TRUE(PutNetMsgHeader(w, tagNetMsgHeader{0xA1B2, 0x0010, 0x01020304}));
    EXPECT_EQ(0, std::memcmp(buf.data(), "\xA1\xB2\x00\x10\x01\x02\x03\x04", 8));
    EXPECT_FALSE(PutNetMsgHeader(w, tagNetMsgHeader{1, 2, 3}));  // no room left

    tagNetMsgHeader h{};
    CByteReader r(buf.data(), buf.size());
    ASSERT_TRUE(ReadNetMsgHeader(r, h));
    EXPECT_EQ(h.command, 0xA1B2);
    EXPECT_EQ(h.status, 0x0010);
    EXPECT_EQ(h.length, 0x01020304u);

    // Seven bytes are not a header: nothing of them is taken.
    tagNetMsgHeader kept{7, 7, 7};
    // Command and status lie whole within these seven bytes, so the 7s survive only if no field is
    // assigned before the full header has been read.
    CByteReader shortRead(buf.data(), 7);
    EXPECT_FALSE(ReadNetMsgHeader(shortRead, kept));
    EXPECT_EQ(kept.command, 7);
    EXPECT_EQ(kept.status, 7);
    EXPECT_EQ(kept.length, 7u);
}

TEST(WireFormat, LittleEndianWordsIgnoreHostOrder)
{
    uint8_t buf[4];
    int off = 0;
    PutLE32(buf, off, 0x01020304u);
    EXPECT_EQ(off, 4);
    EXPECT_EQ(0, std::memcmp(buf, "\x04\x03\x02\x01", 4));
    uint32_t back = 0;
    off = 0;
    GetLE32(buf, off, back);
    EXPECT_EQ(back, 0x01020304u);
}

}  // namespace
