/*
 * Checks the messages of archive playback in both directions: parsers must bound what a peer
 * sends, and builders must place each checked field at its offset. Multi-byte values are
 * big-endian, and built messages open with 8 bytes of command, status and a length that leaves
 * those 8 out. PlayBody makes play requests whose stated channel count and real channel bytes can
 * disagree. The builder tests check sizes and literal offsets, or read the message back through
 * CByteReader.
 */
#include "support/Gtest.h"

#include <cstring>
#include <vector>

#include "moravel/media/ArchiveProtocol.h"
#include "protocol/ByteReader.h"

namespace {

// Writes seven 32-bit words, 28 bytes, then channelBytes bytes valued 1, 2, 3 and so on. The count
// is written as given, so a test can make it disagree with the bytes that follow.
std::vector<uint8_t> PlayBody(uint32_t channelCount, size_t channelBytes)
{
    std::vector<uint8_t> b;
    auto put = [&b](uint32_t v) {
        for (int s = 24; s >= 0; s -= 8)
            b.push_back(static_cast<uint8_t>(v >> s));
    };
    put(1);           // command
    put(130);         // speed
    put(10);          // window start
    put(20);          // window end
    put(0xFFFFFFFF);  // position
    put(1u << 30);    // flags
    put(channelCount);
    for (size_t i = 0; i < channelBytes; ++i)
        b.push_back(static_cast<uint8_t>(i + 1));
    return b;
}

TEST(ArchiveProtocol, ParsesPlayControlWithRoundedChannelBytes)
{
    PlayControlRequest p;
    // Channel bytes come in groups of four, so a count of 3 rounds up to 4 and the fourth byte is
    // kept as well. The list beyond them must read 0xFF.
    std::vector<uint8_t> body = PlayBody(3, 4);
    ASSERT_TRUE(ParsePlayControl(body.data(), body.size(), p));
    EXPECT_EQ(p.command, 1u);
    EXPECT_EQ(p.speed, 130u);
    EXPECT_EQ(p.position, 0xFFFFFFFFu);
    EXPECT_EQ(p.flags, 1u << 30);
    EXPECT_EQ(p.channelCount, 3u);
    EXPECT_EQ(p.channelBytes, 4);
    EXPECT_EQ(p.channels[0], 1);
    EXPECT_EQ(p.channels[3], 4);
    EXPECT_EQ(p.channels[4], 0xFF);
}

TEST(ArchiveProtocol, BoundsChannelBytesFromThePeer)
{
    // The number kept is the smallest of three limits: the count rounded up to four, the bytes
    // present and the room in the list. Rounding 0xFFFFFFFF up by adding 3 in 32 bits would wrap
    // and give 0, not the 8 expected here.
    struct Case {
        uint32_t count;
        size_t sent;
        int kept;
    } cases[] = {
        {200, 200, kServerPlayChannels},  // more than the list holds: the first 64
        {0xFFFFFFFF, 8, 8},            // a count far beyond the body
        {4, 100, 4},                   // trailing bytes beyond the rounded count
        {0, 0, 0},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> body = PlayBody(c.count, c.sent);
        PlayControlRequest p;
        ASSERT_TRUE(ParsePlayControl(body.data(), body.size(), p)) << c.count;
        EXPECT_EQ(p.channelBytes, c.kept) << c.count;
    }
    std::vector<uint8_t> body = PlayBody(1, 0);
    PlayControlRequest p;
    // One byte short of the seven fixed words.
    EXPECT_FALSE(ParsePlayControl(body.data(), 27, p));
}

TEST(ArchiveProtocol, ShortRequestsAreRefused)
{
    // A login needs 32 bytes for its two 16-byte fields, and a time range needs 8 for its two
    // 32-bit values.
    uint8_t body[32] = {};
    uint8_t u[16], pw[16];
    uint32_t from, to;
    EXPECT_TRUE(ParseLoginRequest(body, 32, u, pw));
    EXPECT_FALSE(ParseLoginRequest(body, 31, u, pw));
    EXPECT_TRUE(ParseTimeRange(body, 8, from, to));
    EXPECT_FALSE(ParseTimeRange(body, 7, from, to));
}

TEST(ArchiveProtocol, VideoFrameMessageLayout)
{
    tagARCHIVEINDEX e = {};
    e.streamKey = MakeStreamKey(KIND_VIDEO, 0, 2);
    e.attrA = 0xA1;
    e.attrB = 0xB2;
    e.headerWord = 0x01020304;
    e.seconds = 1000;
    e.micros = 250000;
    e.size = 5;
    const uint8_t payload[5] = {9, 8, 7, 6, 5};
    std::vector<uint8_t> m = BuildVideoFrameMessage(e, payload);
    // 8 bytes of header, 8 of key, count and marker, 20 of frame fields and 5 of payload make 41.
    // The length field holds 33, without the header.
    ASSERT_EQ(m.size(), 8u + 5 + 28);
    CByteReader r(m.data(), m.size());
    uint16_t cmd, status, key, count;
    uint32_t length, marker, word, secs, micros, size;
    uint8_t a, b;
    r.GetU16(cmd);
    r.GetU16(status);
    r.GetU32(length);
    r.GetU16(key);
    r.GetU16(count);
    r.GetU32(marker);
    EXPECT_EQ(cmd, PB_FRAME_MESSAGE);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(length, 5u + 28);
    EXPECT_EQ(key, 0x0C02);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(marker, 0u);
    // The key comes a second time, now opening the 20 bytes that describe the frame.
    r.GetU16(key);
    r.GetU8(a);
    r.GetU8(b);
    r.GetU32(word);
    r.GetU32(secs);
    r.GetU32(micros);
    r.GetU32(size);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(a, 0xA1);
    EXPECT_EQ(b, 0xB2);
    EXPECT_EQ(word, 0x01020304u);
    EXPECT_EQ(secs, 1000u);
    EXPECT_EQ(micros, 250000u);
    EXPECT_EQ(size, 5u);
    EXPECT_EQ(0, std::memcmp(m.data() + m.size() - 5, payload, 5));

    e.streamKey = MakeStreamKey(KIND_AUDIO, 0, 1);
    std::vector<uint8_t> o = BuildOtherFrameMessage(e, payload);
    // The fixed part is 4 bytes shorter than for video. Attribute B would sit at byte 19 and must
    // be 0 there, although the entry still holds 0xB2.
    ASSERT_EQ(o.size(), 8u + 5 + 24);
    EXPECT_EQ(o[8 + 8 + 3], 0);  // attribute B not sent
}

TEST(ArchiveProtocol, GopListAndLogBlock)
{
    tagARCHIVEINDEX e[2] = {};
    e[0].streamKey = e[1].streamKey = MakeStreamKey(KIND_VIDEO, 0, 1);
    e[0].size = 3;
    e[1].size = 1;
    const uint8_t p0[3] = {1, 2, 3}, p1[1] = {4};
    const uint8_t* payloads[2] = {p0, p1};
    std::vector<uint8_t> g = BuildGopListMessage(e, payloads, 2);
    // Two frames of 20 descriptive bytes share one header and one group start; their payloads add
    // 3 + 1 bytes, for 60 in all.
    EXPECT_EQ(g.size(), 8u + 8 + 2 * 20 + 4);
    EXPECT_EQ(g[11], 2);   // count
    // The same word is 0 in a single-frame message, so it tells the two forms apart.
    EXPECT_EQ(g[15], 1);   // GOP-list marker

    // A slot starts with a 32-bit time, then 16 bits of milliseconds, so the low bytes are at 3
    // and 5.
    uint8_t slots[32] = {};
    slots[3] = 100;  // time 100
    slots[5] = 7;    // 7 ms
    std::vector<uint8_t> l = BuildLogBlockMessage(slots, 2, true);
    ASSERT_EQ(l.size(), 8u + 8 + 16 + 32);
    // High byte of key 0x1C00, which is kind 7 with flag and channel 0.
    EXPECT_EQ(l[8], 0x1C);
    EXPECT_EQ(l[18], 1);
    EXPECT_EQ(l[19], 1);  // last block
    EXPECT_EQ(l[23], 100);
    const uint32_t micros = (uint32_t(l[24]) << 24) | (l[25] << 16) | (l[26] << 8) | l[27];
    // The slot's 7 milliseconds are sent as microseconds.
    EXPECT_EQ(micros, 7000u);
    // The size covers both 16-byte slots.
    EXPECT_EQ(l[31], 32);
}

TEST(ArchiveProtocol, RepliesCarryTheirFields)
{
    std::vector<uint8_t> v = BuildVersionReply();
    // Two 16-byte text fields follow the header, at 8 and 24. Reading them as C strings needs a
    // terminating zero in each.
    ASSERT_EQ(v.size(), 40u);
    EXPECT_EQ(v[1], 0x05);
    EXPECT_STREQ(reinterpret_cast<const char*>(v.data() + 8), "1.0.0");
    EXPECT_STREQ(reinterpret_cast<const char*>(v.data() + 24), "3.0.0");

    DiskStatusInfo d;
    d.fileSize = 123456789;
    d.firstTime = 50;
    d.lastTime = 60;
    d.entryCount = 7;
    d.timeZoneIndex = 9;
    std::vector<uint8_t> s = BuildDiskStatusReply(d);
    ASSERT_EQ(s.size(), 8u + 28);
    CByteReader r(s.data() + 8, 28);
    uint32_t kb, zero, first, last, nfs, count;
    uint16_t tz;
    r.GetU32(kb);
    r.GetU32(zero);
    r.GetU32(first);
    r.GetU32(last);
    r.GetU32(nfs);
    r.GetU32(count);
    r.GetU16(tz);
    ASSERT_TRUE(r.ok());
    // The size is sent in units of 1000 bytes, rounded down; dividing by 1024 would give 120563.
    EXPECT_EQ(kb, 123456u);
    EXPECT_EQ(nfs, 50u);  // no N.F.S time: the first video time
    EXPECT_EQ(count, 7u);
    EXPECT_EQ(tz, 9);

    const uint16_t keys[2] = {0x0C01, 0x1C00};
    const uint32_t words[3] = {1, 2, 0x12000003};
    std::vector<uint8_t> c = BuildContentListReply(1, keys, 2, words, 3);
    ASSERT_EQ(c.size(), 8u + 4 + 8 + 12);
    EXPECT_EQ(c[9], 1);
    EXPECT_EQ(c[11], 2);
    EXPECT_EQ(c[12], 0x0C);
    EXPECT_EQ(c[c.size() - 4], 0x12);

    std::vector<uint8_t> refused = BuildLoginReply(false, 1, 1);
    // A refusal is a bare header with status 0xF301, while an accepted login adds 4 bytes of body.
    ASSERT_EQ(refused.size(), 8u);
    EXPECT_EQ(refused[2], 0xF3);
    EXPECT_EQ(refused[3], 0x01);
    EXPECT_EQ(BuildLoginReply(true, 3, 1).size(), 12u);
    std::vector<uint8_t> end = BuildPositionMessage(kStatusNoData, 77, 0);
    EXPECT_EQ(end[0], 0x41);
    EXPECT_EQ(end[1], 0x10);
    EXPECT_EQ(end[11], 77);
}

}  // namespace
