/*
 * Checks the Nlx messages byte by byte: requests are built, unmasked and read at fixed offsets,
 * while answers are put together here, masked and handed to the readers. A message is a 40-byte
 * head, followed in requests by a body, XORed with one mask byte that travels in clear at byte 13.
 * An answer's head has to be read first, because its mask is what opens the records behind it. A
 * record becomes an NLX_NODE through the FTP or the UDP maker, and ConvertNlxNode then turns the
 * MAC text into bytes.
 */
#include "orbisk/NlxProtocol.h"
#include "support/Gtest.h"
#include "protocol/Base64.h"
#include "tests/peers/WireBuilder.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

typedef std::vector<uint8_t> Bytes;

// The caller has to leave four bytes from at on. The top byte is cast before its shift because it
// would otherwise be promoted to a signed int, which can't hold 0x80 << 24.
uint32_t LE32At(const Bytes& b, size_t at)
{
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t(b[at + 3]) << 24);
}

std::string TextAt(const Bytes& b, size_t at, size_t n)
{
    std::string s(reinterpret_cast<const char*>(b.data() + at), n);
    return s.substr(0, s.find('\0'));
}

// Unmasks a whole message the way the server does: the mask from byte 13.
Bytes Unmask(Bytes b)
{
    // The mask is copied out first and its own byte is skipped in the loop: XORed with itself it
    // would become 0, and the tests could no longer read it.
    const uint8_t mask = b[13];
    for (size_t i = 0; i < b.size(); ++i)
        if (i != 13)
            b[i] ^= mask;
    return b;
}

tagNlxRecord Search(const char* identifier, const char* serial, const char* mac)
{
    // Starts zeroed so that fields the search doesn't name stay empty in the message. strncpy pads
    // with zeros, but writes no terminator when a text fills its field.
    tagNlxRecord r = {};
    std::strncpy(r.identifier, identifier, sizeof(r.identifier));
    std::strncpy(r.serial, serial, sizeof(r.serial));
    std::strncpy(r.macText, mac, sizeof(r.macText));
    return r;
}

TEST(NlxProtocolTest, FtpRequestUnmasksToItsHeadAndBody)
{
    const tagNlxRecord r = Search("GRP-7", "SN123", "00:1a:2b:3c:4d:5e");
    uint8_t buf[700];
    const int n = BuildNlxRequest(buf, sizeof(buf), NlxTransport::Ftp, kNlxModelRecorderTree << 16, r, 40, 20, 0xA7);
    ASSERT_EQ(636, n);
    EXPECT_EQ(0xA7, buf[13]) << "byte 13 carries the mask";
    EXPECT_NE(0xFF, buf[0]) << "the head is masked";
    const Bytes m = Unmask(Bytes(buf, buf + n));
    EXPECT_EQ(0xFFFFFFFFu, LE32At(m, 0));
    EXPECT_EQ(1282u << 16, LE32At(m, 4));
    EXPECT_EQ(0xFFFFFFFFu, LE32At(m, 8));
    EXPECT_EQ(32, m[12]);
    EXPECT_EQ(0, m[14] | m[15]);
    // One bit for each text the search fills: here identifier, serial and MAC. The UDP test fills
    // the identifier and the two search texts and gets 1, 128 and 256.
    EXPECT_EQ(1u | 16u | 32u, LE32At(m, 16));
    EXPECT_EQ(596u, LE32At(m, 20));
    EXPECT_EQ(0u, LE32At(m, 24));
    EXPECT_EQ(40u, LE32At(m, 28));
    EXPECT_EQ(20u, LE32At(m, 32));
    EXPECT_EQ(0u, LE32At(m, 36));
    EXPECT_EQ("GRP-7", TextAt(m, 40, 68));
    EXPECT_EQ("SN123", TextAt(m, 40 + 468, 32));
    EXPECT_EQ("00:1a:2b:3c:4d:5e", TextAt(m, 40 + 500, 24));
    for (size_t i = 40 + 524; i < m.size(); ++i)
        ASSERT_EQ(0, m[i]) << "byte " << i << " of an unfilled field";

    char text[900];
    EXPECT_EQ(848u, Base64Encode(buf, n, text, sizeof(text)));
}

TEST(NlxProtocolTest, UdpRequestEndsAfterWordThreeWithTheSearchTexts)
{
    tagNlxRecord r = Search("GRP-7", "", "");
    std::strncpy(r.searchText1, "first", sizeof(r.searchText1));
    std::strncpy(r.searchText2, "second", sizeof(r.searchText2));
    r.word3 = 0x01020304;
    r.word4 = 0xDEADBEEF;  // not carried over UDP
    uint8_t buf[700];
    const int n = BuildNlxRequest(buf, sizeof(buf), NlxTransport::Udp, kNlxUdpModelWord, r, 100, 100, kNlxUdpMask);
    // Four bytes less than over FTP, because word4 is left out and the texts move up: word3 ends
    // at body offset 560 and searchText1 begins there.
    ASSERT_EQ(632, n);
    const Bytes m = Unmask(Bytes(buf, buf + n));
    EXPECT_EQ(0x05010000u, LE32At(m, 4));
    EXPECT_EQ(1u | 128u | 256u, LE32At(m, 16));
    EXPECT_EQ(592u, LE32At(m, 20));
    EXPECT_EQ(100u, LE32At(m, 28));
    EXPECT_EQ(0x01020304u, LE32At(m, 40 + 556));
    EXPECT_EQ("first", TextAt(m, 40 + 560, 16));
    EXPECT_EQ("second", TextAt(m, 40 + 576, 16));
}

TEST(NlxProtocolTest, RequestNeedsRoomForTheWholeMessage)
{
    const tagNlxRecord r = Search("G", "", "");
    uint8_t buf[700];
    // One byte less than 636 or 632 must give 0 instead of a cut message; exactly 632 is enough.
    EXPECT_EQ(0, BuildNlxRequest(buf, 635, NlxTransport::Ftp, 0, r, 0, 20, 1));
    EXPECT_EQ(0, BuildNlxRequest(buf, 631, NlxTransport::Udp, 0, r, 0, 100, 1));
    EXPECT_EQ(632, BuildNlxRequest(buf, 632, NlxTransport::Udp, 0, r, 0, 100, 1));
}

TEST(NlxProtocolTest, MaskingIsUndoneWithTheByteItCarries)
{
    Bytes original(60);
    for (size_t i = 0; i < original.size(); ++i)
        original[i] = static_cast<uint8_t>(i * 7);
    // Masking overwrites byte 13, so its old value (13 * 7 = 91) couldn't come back. Both sides
    // are set to 0 there before they are compared.
    original[13] = 0;
    Bytes masked = original;
    MaskNlxMessage(masked.data(), masked.size(), 0x3C);
    EXPECT_EQ(0x3C, masked[13]);
    Bytes back = Unmask(masked);
    back[13] = 0;
    EXPECT_EQ(original, back);
}

// An answer head as a server writes it: little-endian, masked.
Bytes AnswerHead(uint32_t total, uint32_t start, uint32_t count, uint8_t mask)
{
    CWireBuilder b;
    b.LE32(0xFFFFFFFF).LE32(0).LE32(0xFFFFFFFF).U8(32).U8(0).U16(0).LE32(0).LE32(580).LE32(total).LE32(start)
        .LE32(count).LE32(0);
    Bytes h = b.bytes();
    MaskNlxMessage(h.data(), h.size(), mask);
    return h;
}

Bytes AnswerRecord(const char* id, const char* name, const char* mac, const char* address, uint32_t word1,
                   uint8_t mask)
{
    CWireBuilder b;
    b.Text(id, 68).Text("TELVA", 16).Text("unused", 128).Text(name, 256).Text("SN9", 32).Text(mac, 24)
        .Text(address, 24).LE32(word1).LE32(2).LE32(3).LE32(4).Text("", 16);
    Bytes r = b.bytes();
    // A record has no mask byte of its own: its byte 13 belongs to the identifier and must be
    // XORed too, so MaskNlxMessage would spoil it.
    XorNlxBytes(r.data(), r.size(), mask);
    return r;
}

TEST(NlxProtocolTest, ReadsAnswerHeadAndRecordWithTheHeadsMask)
{
    const Bytes head = AnswerHead(45, 20, 20, 0x91);
    tagNlxHead h;
    ASSERT_TRUE(ReadNlxHead(head.data(), head.size(), h));
    EXPECT_EQ(0xFFFFFFFFu, h.startMark);
    EXPECT_EQ(0x91, h.mask);
    EXPECT_EQ(45u, h.total);
    EXPECT_EQ(20u, h.startIndex);
    EXPECT_EQ(20u, h.count);
    EXPECT_FALSE(ReadNlxHead(head.data(), 39, h));

    const Bytes rec = AnswerRecord("GRP-7", "Gate", "00:1A:2B:AC:BD:CE", "10.1.2.3", 77, h.mask);
    ASSERT_EQ(580u, rec.size());
    tagNlxRecord r;
    ASSERT_TRUE(ReadNlxRecord(rec.data(), rec.size(), h.mask, r));
    EXPECT_STREQ("GRP-7", r.identifier);
    EXPECT_STREQ("TELVA", r.model);
    EXPECT_STREQ("Gate", r.name);
    EXPECT_STREQ("SN9", r.serial);
    EXPECT_STREQ("10.1.2.3", r.addressText);
    EXPECT_EQ(77u, r.word1);
    EXPECT_EQ(4u, r.word4);
    EXPECT_FALSE(ReadNlxRecord(rec.data(), 579, h.mask, r));
}

TEST(NlxProtocolTest, NodesOfTheTwoTransports)
{
    const Bytes rec = AnswerRecord("GRP-7", "Gate", "00:1a:2B:ac:BD:ce", "10.1.2.3", 77, 0x11);
    tagNlxRecord r;
    ASSERT_TRUE(ReadNlxRecord(rec.data(), rec.size(), 0x11, r));

    NLX_NODE ftp;
    // The FTP node takes over the texts, with the MAC in upper case; the numeric address, word1
    // and the MAC bytes stay 0 although the record holds 77 in word1.
    MakeNlxNodeFtp(r, "192.0.2.5", ftp);
    EXPECT_STREQ("192.0.2.5", ftp.serverAddress);
    EXPECT_STREQ("GRP-7", ftp.identifier);
    EXPECT_STREQ("00:1A:2B:AC:BD:CE", ftp.macText);
    EXPECT_STREQ("10.1.2.3", ftp.addressText);
    EXPECT_EQ(0u, ftp.address);
    EXPECT_EQ(0u, ftp.word1);
    EXPECT_EQ(0, ftp.mac[0] | ftp.mac[5]);

    NLX_NODE udp;
    MakeNlxNodeUdp(r, "127.0.0.1", udp);
    ConvertNlxNode(udp);
    EXPECT_STREQ("127.0.0.1", udp.serverAddress);
    EXPECT_STREQ("00:1a:2b:ac:bd:ce", udp.macText);
    EXPECT_EQ(0x0A010203u, udp.address);
    EXPECT_EQ(77u, udp.word1);
    const uint8_t mac[6] = {0x00, 0x1A, 0x2B, 0xAC, 0xBD, 0xCE};
    EXPECT_EQ(0, std::memcmp(mac, udp.mac, 6));
}

TEST(NlxProtocolTest, ConvertsMacTextsOfEitherCaseAndStopsAtBadParts)
{
    struct {
        const char* text;
        uint8_t mac[6];
    } cases[] = {
        {"00:1A:2B:AC:BD:CE", {0x00, 0x1A, 0x2B, 0xAC, 0xBD, 0xCE}},
        {"00:1a:2b:ac:bd:ce", {0x00, 0x1A, 0x2B, 0xAC, 0xBD, 0xCE}},
        {"0:1:2:3:4:5", {0, 1, 2, 3, 4, 5}},
        {"aa:bb:zz:cc:dd:ee", {0xAA, 0xBB, 0, 0, 0, 0}},
        {"", {0, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        // The node starts zeroed, so bytes behind a bad part show up as 0: aa:bb:zz:cc:dd:ee gives
        // AA BB and stops at zz, without picking up cc again.
        NLX_NODE node = {};
        std::strncpy(node.macText, c.text, sizeof(node.macText) - 1);
        ConvertNlxNode(node);
        EXPECT_EQ(0, std::memcmp(c.mac, node.mac, 6)) << c.text;
    }
}

TEST(NlxProtocolTest, NodeTextsEndWithZeroWhenTheRecordFillsItsFields)
{
    CWireBuilder b;
    b.Fill('I', 68).Fill('M', 16).Fill('C', 128).Fill('N', 256).Fill('S', 32).Fill('x', 24).Fill('9', 24).LE32(1)
        .LE32(2).LE32(3).LE32(4).Fill('T', 16);
    Bytes rec = b.bytes();
    XorNlxBytes(rec.data(), rec.size(), 0x20);
    tagNlxRecord r;
    ASSERT_TRUE(ReadNlxRecord(rec.data(), rec.size(), 0x20, r));
    NLX_NODE node;
    MakeNlxNodeUdp(r, "127.0.0.1", node);
    ConvertNlxNode(node);
    EXPECT_EQ(67u, std::strlen(node.identifier));
    EXPECT_EQ(15u, std::strlen(node.model));
    EXPECT_EQ(255u, std::strlen(node.name));
    EXPECT_EQ(31u, std::strlen(node.serial));
    EXPECT_EQ(23u, std::strlen(node.macText));
    EXPECT_EQ(23u, std::strlen(node.addressText));
    MakeNlxNodeFtp(r, std::string(100, 's').c_str(), node);
    EXPECT_EQ(63u, std::strlen(node.serverAddress));
}

TEST(NlxProtocolTest, RandomAnswersGiveTerminatedNodes)
{
    uint32_t seed = 777;
    Bytes raw(kNlxRecordSize);
    for (int round = 0; round < 500; ++round) {
        for (uint8_t& b : raw) {
            // The fixed seed gives the same 500 records in each run. The byte comes from bits 16
            // to 23, since the low bits of such a generator repeat after a short cycle.
            seed = seed * 1103515245 + 12345;
            b = static_cast<uint8_t>(seed >> 16);
        }
        tagNlxRecord r;
        ASSERT_TRUE(ReadNlxRecord(raw.data(), raw.size(), static_cast<uint8_t>(round), r));
        NLX_NODE node;
        MakeNlxNodeUdp(r, "127.0.0.1", node);
        ConvertNlxNode(node);
        // strnlen stops at the field's end, where strlen would run on past a missing terminator.
        EXPECT_LT(strnlen(node.name, sizeof(node.name)), sizeof(node.name));
        EXPECT_LT(strnlen(node.macText, sizeof(node.macText)), sizeof(node.macText));
        MakeNlxNodeFtp(r, "127.0.0.1", node);
        EXPECT_LT(strnlen(node.identifier, sizeof(node.identifier)), sizeof(node.identifier));
        tagNlxHead h;
        EXPECT_TRUE(ReadNlxHead(raw.data(), kNlxHeadSize, h));
        EXPECT_EQ(raw[13], h.mask);
    }
}

TEST(NlxProtocolTest, MaskFromTimeIsNeverZero)
{
    // A mask of 0 would leave the message readable as it is, since x ^ 0 is x.
    for (uint64_t t : {0ull, 0x01010101ull, 0x12345678ull, 0xFFFFFFFFull, 0x100ull})
        EXPECT_NE(0, NlxMaskFromTime(t)) << t;
    EXPECT_NE(NlxMaskFromTime(1), NlxMaskFromTime(2));
}

}  // namespace
