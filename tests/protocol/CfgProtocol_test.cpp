/*
 * Checks both directions of the configuration protocol: requests go from a record through
 * EncodeCfgRequest to bytes, replies go from bytes through DecodeCfgReply or DecodeCfgReplyTo to a
 * record. Helpers build the byte strings and records, table-driven tests walk them through the
 * codec, and the expected bytes are written as hex text. Two globals steer the codec,
 * g_CfgDeviceKind for the header flags and DeviceProtocolVersion for the camera body size, so the
 * fixture resets them around each test. Reply records can own heap blocks, so most tests hold them
 * in pointers that free these first. Several tests size their buffers exactly, so that a sanitizer
 * build notices an access past the message.
 */
#include "support/Gtest.h"
#include "protocol/CfgProtocol.h"
#include "protocol/ByteWriter.h"
#include "protocol/Md4.h"
#include "protocol/WireFormat.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
// GCC defines the macro tested above when it builds with the address sanitizer. In other builds
// this name stays undefined, which the preprocessor reads as 0 in an #if, so the explicit leak
// check near the end drops out without an #else.
#define CFG_TEST_LEAK_CHECK 1
#endif

#include <cstring>
#include <functional>
#include <set>
#include <memory>
#include <string>
#include <vector>

namespace {

typedef std::vector<uint8_t> Bytes;

// Reads two hex digits per byte and skips all other characters, so spaces can group fields at
// will: "01 A000" gives 01, A0, 00. Grouping has no effect on the result, and a single digit left
// at the end is dropped silently, so an odd number of digits yields a shorter vector.
Bytes Hex(const char* text)
{
    Bytes out;
    // Holds the high digit until its partner arrives; -1 means that none is waiting. Zero could
    // not serve as the mark, because 0 is a valid digit.
    int nibble = -1;
    for (; *text; ++text) {
        const char c = *text;
        int v;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            v = c - 'A' + 10;
        else
            continue;
        if (nibble < 0) {
            nibble = v;
        } else {
            out.push_back(static_cast<uint8_t>(nibble * 16 + v));
            nibble = -1;
        }
    }
    return out;
}

// Fills n bytes with start, start + 1 and so on, which makes a field's value tell its place in the
// body. Values wrap at 256: with start 1, index 254 holds 255 and index 255 holds 0. In longer
// bodies a value therefore repeats every 256 bytes.
Bytes Counting(size_t n, uint8_t start = 1)
{
    Bytes b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = static_cast<uint8_t>(start + i);
    return b;
}

// The two arguments must be different vectors, since insert may not take iterators into the
// container it changes.
void Append(Bytes& to, const Bytes& more) { to.insert(to.end(), more.begin(), more.end()); }

// Goes through AppendWriter instead of shifting bytes here, so test messages get their byte order
// from the same writer interface that offers PutU16.
void AppendU32(Bytes& to, uint32_t v)
{
    AppendWriter(to, 4).PutU32(v);
}

void AppendU16(Bytes& to, uint16_t v)
{
    AppendWriter(to, 2).PutU16(v);
}

// A reply message whose buffer ends exactly where the message does, so a
// read past it shows under the address sanitizer.
Bytes ReplyMsg(uint16_t code, uint16_t status, const Bytes& body, int64_t length = -1)
{
    Bytes m;
    AppendU16(m, code);
    AppendU16(m, status);
    // A negative length, the default, announces the true body size. Any other value goes into the
    // header as given, which lets a test announce more or less than it sends. The parameter is 64
    // bits wide so that -1 stays apart from every 32-bit length.
    AppendU32(m, length < 0 ? static_cast<uint32_t>(body.size()) : static_cast<uint32_t>(length));
    Append(m, body);
    return m;
}

// Builds a request whose unset payload members are zero, because the parentheses after the type
// value-initialise the record. The expected bodies rely on this: a list nobody filled has count 0
// and encodes as its count alone. The length is taken as given and is not derived from the
// payload, so each caller picks the form it wants.
std::unique_ptr<tagCfgRequest> NewRequest(uint16_t code, uint32_t length, const char* user = "admin",
                                          const char* password = "1234")
{
    std::unique_ptr<tagCfgRequest> req(new tagCfgRequest());
    req->code = code;
    req->length = length;
    // strncpy fills the rest of the field with zeros, which the digests depend on, and writes no
    // terminator when the text is as long as the field or longer.
    std::strncpy(req->user, user, sizeof(req->user));
    std::strncpy(req->password, password, sizeof(req->password));
    return req;
}

// Encodes at offset 0 into a buffer of exactly the given capacity, so a write past the announced
// size also passes the end of the vector. The returned count must equal the new offset. A refused
// request gives 0 for both, and the caller sees an empty vector.
Bytes Encode(const tagCfgRequest& req, int capacity = 20480)
{
    Bytes buf(capacity);
    int off = 0;
    const int n = EncodeCfgRequest(buf.data(), capacity, off, req);
    EXPECT_EQ(off, n);
    buf.resize(n);
    return buf;
}

// Cuts off the 40-byte head: 8 bytes of header and two digests of 16 bytes. A message of 40 bytes
// or fewer gives an empty vector, so a refused request and a request without a body look alike
// here; tests that must tell them apart look at the whole message.
Bytes BodyOf(const Bytes& msg) { return msg.size() > 40 ? Bytes(msg.begin() + 40, msg.end()) : Bytes(); }

// Calls FreeCfgReply before delete, because the blocks a decoded list hangs on the record can be
// reached only through it. With the order turned round, the free would read a dead record.
struct ReplyDeleter {
    void operator()(tagCfgReply* r) const
    {
        FreeCfgReply(*r);
        delete r;
    }
};
typedef std::unique_ptr<tagCfgReply, ReplyDeleter> ReplyPtr;

// Decodes a whole message from offset 0 into a fresh record. The record comes back even when
// decoding fails, so tests can inspect what is left in it. The optional read receives the
// decoder's result: -1 for a refusal, 0 when no body layout applies, otherwise the bytes taken
// including the 8-byte header.
ReplyPtr Decode(const Bytes& msg, int* read = nullptr)
{
    ReplyPtr reply(new tagCfgReply());
    int off = 0;
    const int n = DecodeCfgReply(msg.data(), static_cast<int>(msg.size()), off, *reply);
    if (read)
        *read = n;
    return reply;
}

// Decoding a device-info reply writes DeviceProtocolVersion, and several tests set either global
// by hand. Resetting both before and after keeps test results independent of their order and
// leaves nothing for tests outside this fixture.
class CfgCodec : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_CfgDeviceKind = 0;
        DeviceProtocolVersion = 0;
    }
    void TearDown() override
    {
        g_CfgDeviceKind = 0;
        DeviceProtocolVersion = 0;
    }
};

// ---------------------------------------------------------------------------
// Header and digests

TEST_F(CfgCodec, LengthZeroEncodesTheHeaderAlone)
{
    // With length 0 the message ends after the 8 header bytes, so neither the digests nor a body
    // follow even though the record holds a user and a password.
    auto req = NewRequest(REQ_GET_DHCP, 0);
    EXPECT_EQ(Encode(*req), Hex("03 05 00 00 00 00 00 00"));
}

TEST_F(CfgCodec, UnknownCodeEncodesNothingAndKeepsTheOffset)
{
    // Both codes have no encoder entry. A result of 0 must leave the offset at 5, so that a caller
    // that packs several messages into one buffer can go on from the same place.
    for (uint16_t code : {uint16_t(0x0999), uint16_t(0x0408)}) {
        auto req = NewRequest(code, 32);
        uint8_t buf[256];
        int off = 5;
        EXPECT_EQ(EncodeCfgRequest(buf, sizeof(buf) - 5, off, *req), 0) << std::hex << code;
        EXPECT_EQ(off, 5);
    }
}

// The buffer's size counts from its start: a message that fits the size
// but not what is left after the offset is refused, not written past the
// end (the address sanitizer sees the vector's end).
TEST_F(CfgCodec, RequestThatPassesTheBufferAfterTheOffsetIsRefused)
{
    auto req = NewRequest(REQ_GET_DHCP, 0);
    // The buffer is 11 bytes and the message 8. From offset 4 only 7 bytes remain, so the request
    // is refused; from offset 3 exactly 8 remain and it fits to the last byte.
    Bytes buf(kNetMsgHeaderSize + 3, 0xAA);
    int off = 4;
    EXPECT_EQ(EncodeCfgRequest(buf.data(), static_cast<int>(buf.size()), off, *req), 0);
    EXPECT_EQ(off, 4);
    off = 3;
    EXPECT_EQ(EncodeCfgRequest(buf.data(), static_cast<int>(buf.size()), off, *req), kNetMsgHeaderSize);
    EXPECT_EQ(off, 3 + kNetMsgHeaderSize);
    EXPECT_EQ(Bytes(buf.begin() + 3, buf.end()), Hex("03 05 00 00 00 00 00 00"));
    // An offset beyond the end makes the remaining space negative (11 - 12 = -1). It has to be
    // refused too, which a subtraction in unsigned arithmetic would fail to do.
    off = static_cast<int>(buf.size()) + 1;
    EXPECT_EQ(EncodeCfgRequest(buf.data(), static_cast<int>(buf.size()), off, *req), 0);
}

// The discovery request has length 4 and carries one word straight after the header, with no
// digests between them. Setting the recorder kind changes nothing but the flags, from 0000 to
// 0016.
TEST_F(CfgCodec, DiscoveryCarriesTheParameterWithoutDigests)
{
    auto req = NewRequest(REQ_DISCOVERY, 4);
    req->parm.word = kDiscoveryParameter;
    EXPECT_EQ(Encode(*req), Hex("01 01 00 00 00 00 00 04 58 52 4F 47"));
    g_CfgDeviceKind = kRecorderDeviceKind;
    EXPECT_EQ(Encode(*req), Hex("01 01 00 16 00 00 00 04 58 52 4F 47"));
}

TEST_F(CfgCodec, RecorderKindForcesFlags22WhateverTheRecordHolds)
{
    auto req = NewRequest(REQ_GET_PORTS, 32);
    req->flags = 0x1234;
    // Only kind 4 replaces the flags, with 0x0016 (22). The neighbours on both sides are tried so
    // that a range test in place of an equality test would show. The flags are bytes 2 and 3 of
    // the message, high byte first.
    for (uint32_t kind : {0u, 1u, 2u, 3u, 4u, 5u}) {
        g_CfgDeviceKind = kind;
        const Bytes msg = Encode(*req);
        ASSERT_EQ(msg.size(), 40u);
        const uint16_t flags = static_cast<uint16_t>(msg[2] << 8 | msg[3]);
        EXPECT_EQ(flags, kind == 4 ? 0x0016 : 0x1234) << kind;
    }
}

// The length field counts what follows the header: 32 (hex 20) stands for the two digests and no
// body. The expected digests are computed here over all 16 bytes of the zero-filled field, not
// over the text alone, because MD4 of "admin" and MD4 of the padded field differ.
TEST_F(CfgCodec, RequestCarriesDigestsOfTheZeroPaddedFields)
{
    auto req = NewRequest(REQ_GET_DEVICE_INFO, 32, "admin", "secret");
    const Bytes msg = Encode(*req);
    ASSERT_EQ(msg.size(), 40u);
    EXPECT_EQ(Bytes(msg.begin(), msg.begin() + 8), Hex("01 04 00 00 00 00 00 20"));
    uint8_t field[16] = {}, digest[16];
    std::memcpy(field, "admin", 5);
    MD4Digest(field, 16, digest);
    EXPECT_EQ(Bytes(msg.begin() + 8, msg.begin() + 24), Bytes(digest, digest + 16));
    // The field must be cleared between the two texts. "secret" covers all five letters of
    // "admin", but the clear keeps this true when either text is changed to a shorter one.
    std::memset(field, 0, 16);
    std::memcpy(field, "secret", 6);
    MD4Digest(field, 16, digest);
    EXPECT_EQ(Bytes(msg.begin() + 24, msg.begin() + 40), Bytes(digest, digest + 16));
}

TEST_F(CfgCodec, DigestIgnoresBytesAfterTheTerminatorAndTakesAFullField)
{
    auto clean = NewRequest(REQ_GET_DHCP, 32, "abc", "p");
    auto dirty = NewRequest(REQ_GET_DHCP, 32, "abc", "p");
    // "abc" ends with its terminator at index 3, so the junk starts at index 4, behind it. Equal
    // messages prove that the encoder copies only up to the terminator before it computes the
    // digest.
    std::memcpy(dirty->user + 4, "garbage", 7);
    EXPECT_EQ(Encode(*clean), Encode(*dirty));

    // A 16-character text fills the field without a terminator.
    auto full = NewRequest(REQ_GET_DHCP, 32);
    std::memcpy(full->password, "0123456789abcdef", 16);
    uint8_t digest[16];
    MD4Digest("0123456789abcdef", 16, digest);
    const Bytes msg = Encode(*full);
    EXPECT_EQ(Bytes(msg.begin() + 24, msg.begin() + 40), Bytes(digest, digest + 16));
}

// The message takes 40 + 6 + 3000 = 3046 bytes: the head, three 16-bit fields and the body. A
// buffer of exactly that size is accepted, 2048 is too small, and 8 would hold the header but
// still gives no partial message.
TEST_F(CfgCodec, RefusesAMessageLargerThanTheBuffer)
{
    Bytes body(3000, 0xAB);
    auto req = NewRequest(REQ_GENERIC, 38 + 3000);
    req->parm.generic.length = 3000;
    req->parm.generic.body = body.data();
    EXPECT_EQ(Encode(*req, 2048).size(), 0u);
    EXPECT_EQ(Encode(*req, 40 + 6 + 3000).size(), 40u + 6 + 3000);
    EXPECT_EQ(Encode(*req, 8).size(), 0u);
}

// ---------------------------------------------------------------------------
// Every request code: body size under its length field

struct tagBodySizeCase {
    uint16_t code;
    uint32_t length;
    int body;  // bytes after the 40-byte head
};

TEST_F(CfgCodec, EveryRequestCodeWritesItsBody)
{
    // Codes that appear more than once probe both sides of such a step: 0x0202 writes 165 bytes at
    // length 200 and 170 at 201, and 0x030F has a form of 12 bytes and one of 72. A new request
    // code needs a row here, as the test covers just the codes listed.
    const tagBodySizeCase cases[] = {
        {0x0102, 42, 10},   {0x0103, 32, 0},    {0x0104, 32, 0},    {0x0105, 76, 44},   {0x0106, 64, 32},
        {0x0107, 40, 8},    {0x0108, 32, 0},    {0x010A, 32, 0},    {0x010B, 37, 5},    {0x010C, 32, 0},
        {0x010D, 32, 0},    {0x010E, 59, 27},   {0x010F, 32, 0},    {0x0110, 32, 0},    {0x0111, 48, 16},
        {0x0112, 32, 0},    {0x0201, 32, 0},    {0x0202, 197, 165}, {0x0202, 200, 165}, {0x0202, 201, 170},
        {0x0203, 32, 0},    {0x0204, 242, 210}, {0x0205, 32, 0},    {0x0206, 36, 4},    {0x0207, 32, 0},
        {0x0208, 40, 8},    {0x0209, 32, 0},    {0x020A, 36, 4},    {0x0301, 32, 0},    {0x0302, 144, 112},
        {0x0302, 145, 113}, {0x0302, 146, 114}, {0x0303, 32, 0},    {0x0304, 292, 260}, {0x0305, 32, 0},
        {0x0306, 36, 4},    {0x030C, 32, 0},    {0x030D, 44, 12},   {0x030E, 32, 0},    {0x030F, 44, 12},
        {0x030F, 104, 72},  {0x0310, 33, 1},    {0x0311, 37, 5},    {0x0312, 32, 0},    {0x0313, 48, 16},
        {0x0314, 33, 1},    {0x0315, 43, 11},   {0x0316, 32, 0},    {0x0317, 48, 16},   {0x0318, 32, 0},
        {0x0319, 33, 1},    {0x031A, 32, 0},    {0x031B, 225, 193}, {0x031C, 33, 1},    {0x031D, 66, 34},
        {0x031E, 32, 0},    {0x031F, 1313, 1281}, {0x0320, 32, 0},  {0x0321, 291, 259}, {0x0322, 32, 0},
        {0x0323, 33, 1},    {0x0324, 32, 0},    {0x0325, 33, 1},    {0x0326, 32, 0},    {0x0327, 33, 1},
        {0x0328, 34, 2},    {0x0329, 34, 2},    {0x0330, 34, 2},    {0x0331, 32, 0},    {0x0332, 40, 8},
        {0x0333, 32, 0},    {0x0334, 40, 8},    {0x0335, 40, 8},    {0x0336, 40, 8},    {0x0337, 40, 8},
        {0x0338, 32, 0},    {0x0339, 97, 65},   {0x0340, 32, 0},    {0x0341, 256, 224}, {0x0342, 32, 0},
        {0x0343, 34, 2},    {0x0344, 32, 0},    {0x0345, 56, 24},   {0x0346, 32, 0},    {0x0347, 36, 4},
        {0x0348, 32, 0},    {0x0349, 37, 5},    {0x034A, 32, 0},    {0x034B, 36, 4},    {0x0401, 32, 0},
        {0x0402, 92, 60},   {0x0403, 32, 0},    {0x0404, 33, 1},    {0x0405, 75, 43},   {0x0406, 33, 1},
        {0x0407, 270, 238}, {0x0409, 40, 8},    {0x0501, 32, 0},    {0x0502, 192, 160}, {0x0601, 33, 1},
        {0x0602, 40, 8},    {0x0701, 36, 4},    {0x0702, 196, 164}, {0x0702, 216, 184}, {0x0703, 32, 0},
        {0x0704, 40, 8},    {0x0705, 32, 0},    {0x0706, 33, 1},    {0x0707, 57, 25},   {0x0708, 33, 1},
        {0x0709, 50, 18},   {0x0709, 53, 18},   {0x0709, 54, 22},   {0x0709, 85, 22},   {0x0709, 86, 54},
        {0x070A, 32, 0},    {0x070B, 68, 36},   {0x070C, 32, 0},    {0x070D, 112, 80},  {0x070E, 33, 1},
        {0x070F, 47, 15},   {0x0710, 33, 1},    {0x0711, 61, 29},   {0x0712, 33, 1},    {0x0713, 61, 29},
        {0x0714, 33, 1},    {0x0715, 61, 29},   {0x0716, 32, 0},    {0x0717, 43, 11},   {0x0718, 32, 0},
        {0x0719, 76, 44},   {0x071A, 33, 1},    {0x071B, 69, 37},   {0x0801, 32, 0},    {0x0802, 40, 8},
        {0x0803, 32, 0},    {0x0901, 32, 0},    {0x0902, 32, 0},    {0x0903, 32, 0},    {0x0904, 32, 0},
        {0x0A01, 32, 0},    {0x0A02, 40, 8},    {0x0A03, 32, 0},    {0x0A04, 40, 8},    {0x0B01, 32, 0},
        {0x0B02, 36, 4},    {0x0B06, 38, 6},    {0x0B07, 32, 0},    {0x0B08, 36, 4},    {0x0C01, 32, 0},
        {0x0C02, 36, 4},    {0x0D03, 32, 0},    {0x0D04, 36, 4},    {0x0D05, 32, 0},    {0x0D06, 36, 4},
        {0x0D07, 32, 0},    {0x0D08, 44, 12},   {0x0E01, 36, 4},    {0x0E02, 36, 4},    {0x0E03, 32, 0},
        {0x0E04, 76, 44},   {0x0E05, 36, 4},    {0x0E06, 36, 4},    {0x0E07, 32, 0},    {0x0E08, 32, 0},
    };
    for (const tagBodySizeCase& c : cases) {
        // The payload is all zeros, so list requests write no entries: 0x0323 comes down to one
        // count byte, 0x0332 to two words.
        auto req = NewRequest(c.code, c.length);
        const Bytes msg = Encode(*req);
        ASSERT_EQ(static_cast<int>(msg.size()), 40 + c.body) << std::hex << "code " << c.code << std::dec
                                                             << " length " << c.length;
        EXPECT_EQ(msg[0] << 8 | msg[1], c.code);
        EXPECT_EQ(uint32_t(msg[4] << 24 | msg[5] << 16 | msg[6] << 8 | msg[7]), c.length);
    }
}

// The body size follows the global revision and not the request's length, which stays 270 in all
// rounds. Below 22 the body has 238 bytes; from 22 on the bandwidth byte is added as the last one,
// giving 239. Values 21 and 22 stand on both sides of the step.
TEST_F(CfgCodec, IpCameraRequestGrowsFromProtocolRevision22)
{
    for (uint16_t version : {uint16_t(0), uint16_t(21), uint16_t(22), uint16_t(40)}) {
        DeviceProtocolVersion = version;
        auto req = NewRequest(REQ_SET_IP_CAMERA, 270);
        req->parm.ipCamera.camera.bandwidth = 0x5A;
        const Bytes body = BodyOf(Encode(*req));
        ASSERT_EQ(body.size(), version >= 22 ? 239u : 238u) << version;
        if (version >= 22) {
            EXPECT_EQ(body.back(), 0x5A);
        }
    }
}

// ---------------------------------------------------------------------------
// Request bodies byte for byte

struct tagBodyCase {
    const char* name;
    uint16_t code;
    uint32_t length;
    std::function<void(tagCfgRequestPayload&)> fill;
    Bytes body;
};

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        Append(out, p);
    return out;
}

TEST_F(CfgCodec, RequestBodiesAreWrittenFieldByField)
{
    // These objects are static because the fill functions capture nothing, and such a lambda may
    // name only locals of static storage. The requests keep plain pointers to them, so they also
    // have to outlive each encode call.
    static uint8_t genericBody[] = {0xDE, 0xAD, 0xBE};
    static tagCfgGroupEntry groupEntries[3];
    std::memset(groupEntries, 0, sizeof(groupEntries));
    std::strcpy(groupEntries[0].text, "one");
    groupEntries[0].value = 1;
    groupEntries[0].word = 0x01020304;
    std::strcpy(groupEntries[1].text, "two");
    groupEntries[1].value = 2;
    std::strcpy(groupEntries[2].text, "three");
    groupEntries[2].value = 3;
    // Gives the text in a field of 24 bytes with zeros behind it, as group entries carry it. The
    // text must not be longer than 24, because the copy is not bounded.
    auto text24 = [](const char* t) {
        Bytes b(24, 0);
        std::memcpy(b.data(), t, std::strlen(t));
        return b;
    };

    // The escapes turn a double-byte character into a backquote and four hex digits, so two bytes
    // become five: "A", C4 E3, "Z" gives A`089aZ, 7 bytes, then 17 zeros to fill 24. A title field
    // has 32 bytes: 29 letters plus 5 would need 34, so that escape is left out whole and 3 zeros
    // remain. The wide group list has groups of 2 and 1 entries and writes 2 for each, the last
    // one all zeros.
    const tagBodyCase cases[] = {
        {"change address", REQ_CHANGE_IP, 42,
         [](tagCfgRequestPayload& p) {
             p.changeIp.newAddress = 0xC0A80114;  // 192.168.1.20
             std::memcpy(p.changeIp.mac, "\x00\x11\x22\x33\x44\x55", 6);
         },
         Hex("C0 A8 01 14 00 11 22 33 44 55")},
        {"0x010B swaps its last two bytes", 0x010B, 37,
         [](tagCfgRequestPayload& p) {
             p.c010A.word = 0x0102;
             p.c010A.byte1 = 3;
             p.c010A.byte2 = 4;
             p.c010A.byte3 = 5;
         },
         Hex("01 02 03 05 04")},
        {"time zone sends four of five words", REQ_SET_TIME_ZONE, 48,
         [](tagCfgRequestPayload& p) {
             p.timeZone = {1, 2, 3, 4, 5};
         },
         Hex("00000001 00000002 00000003 00000004")},
        {"time sync short form", REQ_SET_TIME_SYNC, 44,
         [](tagCfgRequestPayload& p) {
             std::memcpy(p.timeSync.mode, "\x01\x02\x03\x04", 4);
             p.timeSync.serverAddress = 0x0A000001;
             std::strcpy(p.timeSync.serverText, "ignored");
             p.timeSync.interval = 60;
         },
         Hex("01 02 03 04 0A000001 0000003C")},
        {"time sync long form", REQ_SET_TIME_SYNC, 104,
         [](tagCfgRequestPayload& p) {
             std::memcpy(p.timeSync.mode, "\x01\x02\x03\x04", 4);
             p.timeSync.serverAddress = 0x0A000001;
             std::strcpy(p.timeSync.serverText, "ntp");
             p.timeSync.interval = 60;
         },
         Concat({Hex("01 02 03 04 6E 74 70"), Bytes(61, 0), Hex("0000003C")})},
        {"byte members sent as words", 0x0335, 40,
         [](tagCfgRequestPayload& p) {
             p.bytes[0] = 0x7F;
             p.bytes[1] = 0x80;
         },
         Hex("0000007F 00000080")},
        {"profile entries of seven bytes", REQ_SET_PROFILES, 256,
         [](tagCfgRequestPayload& p) {
             p.profiles.entries[0] = {12, 25, 8, 30, 0x0102, 3};
             p.profiles.entries[31] = {1, 2, 3, 4, 0xA0B0, 4};
         },
         Concat({Hex("0C 19 08 1E 0102 03"), Bytes(30 * 7, 0), Hex("01 02 03 04 A0B0 04")})},
        {"notification name escaped", REQ_SET_NOTIFY_NAME, 56,
         [](tagCfgRequestPayload& p) {
             std::memcpy(p.notifyName, "A\xC4\xE3Z", 4);
         },
         Concat({Hex("41 60 30 38 39 61 5A"), Bytes(17, 0)})},
        {"camera title escaped and cut at a whole sequence", REQ_SET_CAMERA, 75,
         [](tagCfgRequestPayload& p) {
             p.camera.index = 2;
             p.camera.camera.flags = 0x8000;
             // 29 plain characters leave room for no whole escape.
             std::memcpy(p.camera.camera.title, "abcdefghijklmnopqrstuvwxyz012\xB0\xA1", 31);
             std::memcpy(p.camera.camera.picture, "\x01\x02\x03\x04\x05\x06", 6);
             p.camera.camera.ptzAddress = 0x0203;
         },
         Concat({Hex("02 8000"), Bytes{'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n', 'o',
                                       'p', 'q', 'r', 's', 't', 'u', 'v', 'w', 'x', 'y', 'z', '0', '1', '2', 0, 0, 0},
                 Hex("01 02 03 04 05 06 0203")})},
        {"camera title with two double-byte characters", REQ_SET_CAMERA, 75,
         [](tagCfgRequestPayload& p) {
             std::memcpy(p.camera.camera.title, "\xB0\xA1\xC4\xE3" "abcdefghijklmnopqrst", 24);
         },
         Concat({Hex("00 0000"), Bytes{'`', '0', '1', '0', '0', '`', '0', '8', '9', 'a'},
                 Bytes{'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n', 'o', 'p', 'q', 'r', 's',
                       't', 0, 0},
                 Bytes(6, 0), Hex("0000")})},
        {"event: the word follows the fifteen bytes", REQ_SET_EVENT, 86,
         [](tagCfgRequestPayload& p) {
             p.event.index = 1;
             p.event.event.flags = 0xA000;
             p.event.event.word = 0x11223344;
             for (int i = 0; i < 15; ++i)
                 p.event.event.values[i] = static_cast<uint8_t>(i + 1);
             p.event.event.grid.rows[0] = 0x8001;
             p.event.event.grid.rows[15] = 0xFFFF;
         },
         Concat({Hex("01 A000"), Counting(15), Hex("11223344 8001"), Bytes(28, 0), Hex("FFFF")})},
        {"generic request", REQ_GENERIC, 41,
         [](tagCfgRequestPayload& p) {
             p.generic.classCode = 4;
             p.generic.subCode = 6;
             p.generic.length = 3;
             p.generic.body = genericBody;
         },
         Hex("0004 0006 0003 DE AD BE")},
        {"narrow group list", 0x0327, 100,
         [](tagCfgRequestPayload& p) {
             p.groups.groupCount = 2;
             p.groups.groupSizes[0] = 1;
             p.groups.groupSizes[1] = 2;
             p.groups.totalEntries = 3;
             p.groups.entries = groupEntries;
         },
         Concat({Hex("02 01"), text24("one"), Hex("01 01020304 02"), text24("two"), Hex("02 00000000"),
                 text24("three"), Hex("03 00000000")})},
        {"wide group list fills a short group", 0x0332, 100,
         [](tagCfgRequestPayload& p) {
             p.groups.groupCount = 2;
             p.groups.groupSizes[0] = 2;
             p.groups.groupSizes[1] = 1;
             p.groups.totalEntries = 3;
             p.groups.entries = groupEntries;
         },
         Concat({Hex("00000002 00000002 00000001"), text24("one"), Hex("00000002"), text24("two"), Hex("00000003"),
                 text24("three"), Hex("00000000"), Bytes(24, 0)})},
    };
    for (const tagBodyCase& c : cases) {
        auto req = NewRequest(c.code, c.length);
        // Fills the payload after NewRequest has zeroed it, so members that a row does not mention
        // show up as zeros in the expected body.
        c.fill(req->parm);
        EXPECT_EQ(BodyOf(Encode(*req)), c.body) << c.name;
    }
}

// The group claims 5 entries while the array behind the pointer has 1. The encoder must compare
// the sizes with totalEntries before it copies, or it would read past the array; the whole message
// is refused, not just the list.
TEST_F(CfgCodec, GroupListRefusesSizesBeyondItsEntries)
{
    static tagCfgGroupEntry entries[1] = {};
    auto req = NewRequest(0x0325, 40);
    req->parm.groups.groupCount = 1;
    req->parm.groups.groupSizes[0] = 5;
    req->parm.groups.totalEntries = 1;
    req->parm.groups.entries = entries;
    EXPECT_TRUE(Encode(*req).empty());
}

// ---------------------------------------------------------------------------
// Replies

TEST_F(CfgCodec, UnknownOrStatusOnlyReplyKeepsTheHeaderFields)
{
    int read = -2;
    auto reply = Decode(ReplyMsg(0x1904, ERR_PASSWORD, Bytes()), &read);
    EXPECT_EQ(read, 0);
    EXPECT_EQ(reply->code, 0x1904);
    EXPECT_EQ(reply->status, ERR_PASSWORD);
    EXPECT_EQ(reply->length, 0u);
}

// An empty body is accepted for 0x1111: the decoder takes the 8 header bytes and the fields of the
// layout stay zero. The same code with 150 bytes is read in full by the size table below.
TEST_F(CfgCodec, TimeZoneSetReplyDecodesAsDiscoveryLayoutWithoutBody)
{
    int read = -2;
    auto reply = Decode(ReplyMsg(0x1111, 0, Bytes()), &read);
    EXPECT_EQ(read, 8);
    EXPECT_EQ(reply->status, 0);
    EXPECT_EQ(reply->parm.discovery.address, 0u);
}

TEST_F(CfgCodec, ShortMessageIsRefused)
{
    // Five bytes cannot hold the 8-byte header, so the decoder returns -1 before any field can be
    // read.
    const Bytes msg = Hex("11 04 00 00 00");
    int read = 0;
    Decode(msg, &read);
    EXPECT_EQ(read, -1);
}

// The bytes read can be fewer than the length. For 0x1708 the layout is 2 + 15 = 17 bytes, then a
// word (21), then a grid of 32 (53). Each optional part is read only when the length covers it:
// length 20 reads 17, length 52 reads 21.
struct tagReplySizeCase {
    uint16_t code;
    uint32_t length;
    int read;  // body bytes the decoder takes from a body of `length` bytes
};

TEST_F(CfgCodec, EveryReplyCodeReadsItsBody)
{
    // Bodies of zeros: every count is 0, so a list ends after its count.
    const tagReplySizeCase cases[] = {
        {0x1101, 146, 146}, {0x1111, 150, 150}, {0x1104, 152, 152}, {0x1104, 154, 154}, {0x1108, 8, 8},
        {0x110A, 5, 5},     {0x110C, 9, 9},     {0x110D, 27, 27},   {0x110D, 28, 28},   {0x110F, 4, 4},
        {0x1110, 20, 20},   {0x1112, 4, 4},     {0x1201, 170, 170}, {0x1203, 210, 210}, {0x1205, 4, 4},
        {0x1207, 8, 8},     {0x1209, 4, 4},     {0x1301, 112, 112}, {0x1301, 113, 113}, {0x1301, 114, 114},
        {0x1303, 388, 388}, {0x1305, 4, 4},     {0x130C, 12, 12},   {0x130E, 12, 12},   {0x130E, 72, 72},
        {0x1310, 5, 5},     {0x1312, 16, 16},   {0x1314, 11, 11},   {0x1316, 16, 16},   {0x1318, 1, 1},
        {0x131A, 193, 193}, {0x131C, 34, 34},   {0x131E, 1281, 1281}, {0x1320, 259, 259}, {0x1322, 1, 1},
        {0x1324, 1, 1},     {0x1326, 1, 1},     {0x1331, 8, 8},     {0x1333, 8, 8},     {0x1338, 65, 65},
        {0x1340, 224, 224}, {0x1342, 2, 2},     {0x1344, 24, 24},   {0x1346, 4, 4},     {0x1346, 5, 4},     {0x1346, 6, 5},
        {0x1348, 5, 5},     {0x134A, 4, 4},     {0x1401, 61, 61},   {0x1403, 3, 3},     {0x1404, 42, 42},
        {0x1406, 237, 237}, {0x1408, 8, 8},     {0x1501, 160, 160}, {0x1601, 8, 8},     {0x1701, 164, 164},
        {0x1701, 184, 184}, {0x1703, 8, 8},     {0x1705, 4, 4},     {0x1706, 24, 24},   {0x1708, 20, 17},
        {0x1708, 21, 21},   {0x1708, 52, 21},   {0x1708, 53, 53},   {0x170A, 36, 36},   {0x170A, 72, 72},
        {0x170C, 80, 80},   {0x170E, 15, 15},   {0x1710, 29, 29},   {0x1712, 29, 29},   {0x1714, 29, 29},
        {0x1716, 11, 11},   {0x1718, 44, 44},   {0x171A, 36, 36},   {0x1801, 16, 16},   {0x1A01, 8, 8},
        {0x1A03, 8, 8},     {0x1B01, 4, 4},     {0x1B01, 8, 8},     {0x1B06, 2, 2},     {0x1B07, 132, 132},
        {0x1C01, 4, 4},     {0x1D03, 12, 12},   {0x1D05, 4, 4},     {0x1D07, 12, 12},   {0x1E01, 4, 4},
        {0x1E03, 4, 4},     {0x1E05, 8, 8},     {0x1E07, 4, 4},
    };
    for (const tagReplySizeCase& c : cases) {
        int read = -2;
        // The body really has c.length bytes, so header and data agree here; tests with a
        // differing announced length come further down. The result counts the 8 header bytes on
        // top of the body.
        auto reply = Decode(ReplyMsg(c.code, 0, Bytes(c.length, 0)), &read);
        EXPECT_EQ(read, 8 + c.read) << std::hex << "code " << c.code << std::dec << " length " << c.length;
    }
}

TEST_F(CfgCodec, DeviceInfoSetsTheProtocolRevisionOnlyFrom154Bytes)
{
    // The pieces add up to 152 bytes: 4 + 16 + 32 + 32 + 24, then address 4, MAC 6 and two filler
    // bytes, then the name of 32. The filler bytes keep the name at body offset 120.
    Bytes body = Concat({Hex("00000007"), Bytes(16, 'M'), Bytes(32, 'H'), Bytes(32, 'S'), Bytes(24, 'N'),
                         Hex("C0A80005 001122334455 0000"), Bytes(32, 'D')});
    // Starts from 99 to show that the short form actively sets the global to 0. A device without a
    // revision must not inherit the one of the device that was read before it.
    DeviceProtocolVersion = 99;
    auto shortForm = Decode(ReplyMsg(0x1104, 0, body));
    EXPECT_EQ(DeviceProtocolVersion, 0);
    EXPECT_EQ(shortForm->parm.deviceInfo.deviceWord, 7u);
    EXPECT_EQ(shortForm->parm.deviceInfo.address, 0xC0A80005u);
    EXPECT_EQ(shortForm->parm.deviceInfo.mac[5], 0x55);
    EXPECT_EQ(std::string(shortForm->parm.deviceInfo.name, 32), std::string(32, 'D'));
    EXPECT_EQ(shortForm->parm.deviceInfo.protocolVersion, 0);

    // Two more bytes make 154, the one length at which the revision is read: 0x0016 is 22. With
    // 155 the global falls back to 0, so the test in the decoder is for equality and not for a
    // minimum.
    Append(body, Hex("0016"));
    auto longForm = Decode(ReplyMsg(0x1104, 0, body));
    EXPECT_EQ(DeviceProtocolVersion, 22);
    EXPECT_EQ(longForm->parm.deviceInfo.protocolVersion, 22);

    // The set-camera request grows with it.
    auto req = NewRequest(REQ_SET_IP_CAMERA, 271);
    EXPECT_EQ(BodyOf(Encode(*req)).size(), 239u);

    // A longer body is not the versioned form.
    Append(body, Hex("00"));
    Decode(ReplyMsg(0x1104, 0, body));
    EXPECT_EQ(DeviceProtocolVersion, 0);
}

TEST_F(CfgCodec, DateTimeKeepsTheProfileByteOnlyPast27)
{
    // The message carries 28 bytes but announces 27, so the last one is present and still must not
    // be used. Byte 27 is the final byte of the day ranges, at [4][3]; the profile is the byte
    // after it.
    auto short27 = Decode(ReplyMsg(0x110D, 0, Counting(28), 27));
    EXPECT_EQ(short27->parm.dateTime.format, 1);
    EXPECT_EQ(short27->parm.dateTime.dayRanges[4][3], 27);
    EXPECT_EQ(short27->parm.dateTime.currentProfile, 0);
    auto long28 = Decode(ReplyMsg(0x110D, 0, Counting(28)));
    EXPECT_EQ(long28->parm.dateTime.currentProfile, 28);
}

// All names come before all rules: 2 names of 64 bytes, then 2 rules of 15. The decoder splits
// them into two flat blocks without terminators, so the second name starts at names[64] and the
// second rule at rules[15]. The values 100 to 114 mark the second rule.
TEST_F(CfgCodec, TimeZoneListFillsTwoBlocks)
{
    Bytes body = Hex("00000002");
    Append(body, Bytes(64, 'a'));
    Append(body, Bytes(64, 'b'));
    Append(body, Counting(15));
    Append(body, Counting(15, 100));
    int read = 0;
    auto reply = Decode(ReplyMsg(0x110F, 0, body), &read);
    EXPECT_EQ(read, 8 + 4 + 128 + 30);
    ASSERT_EQ(reply->parm.timeZoneList.count, 2u);
    ASSERT_NE(reply->parm.timeZoneList.names, nullptr);
    EXPECT_EQ(reply->parm.timeZoneList.names[64], 'b');
    EXPECT_EQ(reply->parm.timeZoneList.rules[15], 100);
    EXPECT_EQ(reply->parm.timeZoneList.rules[29], 114);
}

// The record has room for 74 flags. A count of 75 is taken as an empty list, not cut to 74 and not
// refused: the result is 12, the header and the count word, and the flags stay zero. The 75 bytes
// that follow are left unread.
TEST_F(CfgCodec, TimeZoneFlagsAbove74AreNone)
{
    Bytes body74 = Hex("0000004A");
    Append(body74, Counting(74));
    int read = 0;
    auto r74 = Decode(ReplyMsg(0x1112, 0, body74), &read);
    EXPECT_EQ(read, 8 + 4 + 74);
    EXPECT_EQ(r74->parm.timeZoneFlags.count, 74u);
    EXPECT_EQ(r74->parm.timeZoneFlags.flags[73], 74);

    Bytes body75 = Hex("0000004B");
    Append(body75, Counting(75));
    auto r75 = Decode(ReplyMsg(0x1112, 0, body75), &read);
    EXPECT_EQ(read, 8 + 4);
    EXPECT_EQ(r75->parm.timeZoneFlags.count, 0u);
    EXPECT_EQ(r75->parm.timeZoneFlags.flags[0], 0);
}

// The length picks the form. The short one, 12 bytes, has a binary address between the mode and
// the interval; the long one, 72 bytes, has a text of 64 there. The part that the form does not
// carry must stay zero, so a caller can tell which one arrived.
TEST_F(CfgCodec, TimeSyncReplyHasTwoForms)
{
    auto shortForm = Decode(ReplyMsg(0x130E, 0, Hex("01 02 03 04 0A000001 0000003C")));
    EXPECT_EQ(shortForm->parm.timeSync.serverAddress, 0x0A000001u);
    EXPECT_EQ(shortForm->parm.timeSync.interval, 60u);
    EXPECT_EQ(shortForm->parm.timeSync.serverText[0], 0);

    Bytes body = Hex("01 02 03 04 6E 74 70");
    Append(body, Bytes(61, 0));
    Append(body, Hex("0000003C"));
    auto longForm = Decode(ReplyMsg(0x130E, 0, body));
    EXPECT_STREQ(longForm->parm.timeSync.serverText, "ntp");
    EXPECT_EQ(longForm->parm.timeSync.serverAddress, 0u);
    EXPECT_EQ(longForm->parm.timeSync.interval, 60u);
}

TEST_F(CfgCodec, NetAddrTrailingBytesFollowTheLength)
{
    // The buffer holds all 114 bytes each time and only the announced length changes. This proves
    // that the header length decides about the two trailing bytes: index 112 (value 113) is read
    // from 113 on, and index 113 (value 114) from 114 on.
    Bytes body = Counting(114);
    auto r112 = Decode(ReplyMsg(0x1301, 0, body, 112));
    EXPECT_EQ(r112->parm.netAddr.autoDetect, 0);
    auto r113 = Decode(ReplyMsg(0x1301, 0, body, 113));
    EXPECT_EQ(r113->parm.netAddr.autoDetect, 113);
    EXPECT_EQ(r113->parm.netAddr.bandwidthLimit, 0);
    auto r114 = Decode(ReplyMsg(0x1301, 0, body, 114));
    EXPECT_EQ(r114->parm.netAddr.bandwidthLimit, 114);
    EXPECT_EQ(r114->parm.netAddr.address, 0x01020304u);
    EXPECT_EQ(r114->parm.netAddr.groupName[0], 97);
}

TEST_F(CfgCodec, EventReplyOptionalFieldsFollowTheLength)
{
    Bytes body = Concat({Hex("A000"), Counting(15), Hex("11223344"), Hex("8001"), Bytes(30, 0)});
    ASSERT_EQ(body.size(), 53u);
    // Length 20 ends inside the word, which needs 21. Its bytes are present in the buffer, but an
    // optional field is read whole or not at all, so the word stays 0.
    auto r20 = Decode(ReplyMsg(0x1708, 0, body, 20));
    EXPECT_EQ(r20->parm.event.flags, 0xA000);
    EXPECT_EQ(r20->parm.event.values[14], 15);
    EXPECT_EQ(r20->parm.event.word, 0u);
    auto r53 = Decode(ReplyMsg(0x1708, 0, body));
    EXPECT_EQ(r53->parm.event.word, 0x11223344u);
    EXPECT_EQ(r53->parm.event.grid.rows[0], 0x8001);
}

// Names are fixed fields of 32 bytes after a word and a count byte. Each is unescaped on its own:
// "`089a`0041" shrinks from 10 characters to the three bytes C4 E3 41, so a decoded name never
// needs more room than its field.
TEST_F(CfgCodec, LanguageReplyNamesAreUnescapedAndBounded)
{
    auto wordOnly = Decode(ReplyMsg(0x1346, 0, Hex("00000003")));
    EXPECT_EQ(wordOnly->parm.language.language, 3u);
    EXPECT_EQ(wordOnly->parm.language.count, 0);

    Bytes body = Hex("00000001 02");
    Bytes name1(32, 0), name2(32, 0);
    std::memcpy(name1.data(), "English", 7);
    std::memcpy(name2.data(), "`089a`0041", 10);
    Append(body, name1);
    Append(body, name2);
    auto two = Decode(ReplyMsg(0x1346, 0, body));
    EXPECT_EQ(two->parm.language.count, 2);
    EXPECT_STREQ(two->parm.language.names[0], "English");
    EXPECT_STREQ(two->parm.language.names[1], "\xC4\xE3" "A");

    // More names than the record holds: twenty are kept.
    Bytes many = Hex("00000000 19");
    for (int i = 0; i < 25; ++i)
        Append(many, Bytes(32, static_cast<uint8_t>('a' + i)));
    int read = 0;
    auto kept = Decode(ReplyMsg(0x1346, 0, many), &read);
    EXPECT_EQ(read, 8 + 5 + 20 * 32);
    EXPECT_EQ(kept->parm.language.count, 20);
    EXPECT_EQ(kept->parm.language.names[19][0], 'a' + 19);
}

TEST_F(CfgCodec, CameraListNamesFollowTheEntries)
{
    // Five entries of 12 bytes always come first, then the count byte, which applies only to the
    // names. The counting bytes fix the layout: the last entry ends with bytes 59 and 60, hence
    // 0x3B3C.
    Bytes body = Counting(60);
    Append(body, Hex("00"));
    int read = 0;
    auto none = Decode(ReplyMsg(0x1401, 0, body), &read);
    EXPECT_EQ(read, 8 + 61);
    EXPECT_EQ(none->parm.cameraList.entries[0].flags, 1);
    EXPECT_EQ(none->parm.cameraList.entries[0].word2, 0x05060708u);
    EXPECT_EQ(none->parm.cameraList.entries[4].word3, 0x3B3C);

    // The last byte of the body is the count at this point, so it has to be changed before the
    // names are appended.
    body.back() = 2;
    Append(body, Bytes(32, 'x'));
    Append(body, Bytes(32, 'y'));
    auto two = Decode(ReplyMsg(0x1401, 0, body));
    EXPECT_EQ(two->parm.cameraList.count, 2);
    EXPECT_EQ(two->parm.cameraList.names[1][31], 'y');
}

// The fields add up to 42 bytes: flags 2, title 32, picture 6, address 2. The title is unescaped
// in its record field while the reader still moves on by all 32 bytes; the picture values after it
// would be wrong otherwise.
TEST_F(CfgCodec, CameraTitleIsUnescaped)
{
    Bytes title(32, 0);
    std::memcpy(title.data(), "Door`089a", 9);
    auto reply = Decode(ReplyMsg(0x1404, 0, Concat({Hex("C000"), title, Counting(6), Hex("0102")})));
    EXPECT_EQ(reply->parm.camera.flags, 0xC000);
    EXPECT_STREQ(reply->parm.camera.title, "Door\xC4\xE3");
    EXPECT_EQ(reply->parm.camera.picture[5], 6);
    EXPECT_EQ(reply->parm.camera.ptzAddress, 0x0102);
}

TEST_F(CfgCodec, IpCameraReplyReadsTheBandwidthFromRevision22)
{
    // The body has 238 bytes in both rounds. At revision 21 the last one is ignored, and the port
    // is made of bytes 236 and 237, hence 0xECED. At 22 the byte 238 is read as the bandwidth. The
    // header length does not decide here, the global does.
    Bytes body = Counting(238);
    DeviceProtocolVersion = 21;
    int read = 0;
    auto before = Decode(ReplyMsg(0x1406, 0, body), &read);
    EXPECT_EQ(read, 8 + 237);
    EXPECT_EQ(before->parm.ipCamera.port, 0xECED);
    EXPECT_EQ(before->parm.ipCamera.bandwidth, 0);
    DeviceProtocolVersion = 22;
    auto after = Decode(ReplyMsg(0x1406, 0, body), &read);
    EXPECT_EQ(read, 8 + 238);
    EXPECT_EQ(after->parm.ipCamera.bandwidth, 238);
    EXPECT_EQ(static_cast<uint8_t>(after->parm.ipCamera.address[127]), 233);
}

// The first two bytes give the size of the block that follows. Ten announced bytes with six
// present leave a null pointer and length 0, so pointer and length stay consistent. Three
// announced and three present give an owned copy of the block or a block the record frees, which
// ReplyPtr handles.
TEST_F(CfgCodec, GenericReplyBodyMustFitTheMessage)
{
    auto tooLong = Decode(ReplyMsg(0x1B06, 0, Concat({Hex("000A"), Counting(6)})));
    EXPECT_EQ(tooLong->parm.generic.length, 0);
    EXPECT_EQ(tooLong->parm.generic.body, nullptr);

    auto fits = Decode(ReplyMsg(0x1B06, 0, Concat({Hex("0003"), Hex("0A0B0C")})));
    ASSERT_EQ(fits->parm.generic.length, 3);
    ASSERT_NE(fits->parm.generic.body, nullptr);
    EXPECT_EQ(fits->parm.generic.body[2], 0x0C);
}

// Slots have 16 bytes, and one whose id is FFFFFFFF is empty. The decoder closes the gap: of 3
// slots the third lands in entries[1] and count becomes 2. The bytes read still cover all three, 4
// + 48, because the message announced them.
TEST_F(CfgCodec, LogSkipsEmptySlots)
{
    Bytes body = Hex("00000003");
    Append(body, Hex("00000001 0102 0304 05 06 0708 090A0B0C"));
    Append(body, Hex("FFFFFFFF 1111 1111 11 11 1111 11111111"));
    Append(body, Hex("00000003 2122 2324 25 26 2728 292A2B2C"));
    int read = 0;
    auto reply = Decode(ReplyMsg(0x1E07, 0, body), &read);
    EXPECT_EQ(read, 8 + 4 + 48);
    ASSERT_EQ(reply->parm.log.count, 2u);
    const tagCfgLogEntry& second = reply->parm.log.entries[1];
    EXPECT_EQ(second.id, 3u);
    EXPECT_EQ(second.word1, 0x2122);
    EXPECT_EQ(second.word2, 0x2324);
    EXPECT_EQ(second.byte1, 0x25);
    EXPECT_EQ(second.byte2, 0x26);
    EXPECT_EQ(second.word3, 0x2728);
    EXPECT_EQ(second.word4, 0x292A2B2Cu);
}

// In the narrow form each group has its own size byte ahead of its entries, so the second group,
// of size 0, is the single byte 00 at the end. In the wide form one size word serves all groups,
// and the entries put value and word before the text, 32 bytes each.
TEST_F(CfgCodec, GroupListsDecodeBothForms)
{
    Bytes narrow = Hex("02 01");
    Bytes one(24, 0);
    std::memcpy(one.data(), "one", 3);
    Append(narrow, one);
    Append(narrow, Hex("07 00"));
    int read = 0;
    auto n = Decode(ReplyMsg(0x1324, 0, narrow), &read);
    EXPECT_EQ(read, 8 + 2 + 25 + 1);
    EXPECT_EQ(n->parm.groups.groupCount, 2);
    EXPECT_EQ(n->parm.groups.groupSizes[1], 0);
    ASSERT_EQ(n->parm.groups.totalEntries, 1u);
    EXPECT_STREQ(n->parm.groups.entries[0].text, "one");
    EXPECT_EQ(n->parm.groups.entries[0].value, 7);

    Bytes wide = Hex("00000001 00000002");
    // The value is sent as a word but kept as a byte, so 0x109 becomes 9. The second text fills
    // all 24 bytes, which means that text[23] may hold a character and no terminator.
    Append(wide, Hex("00000109 00000005"));
    Append(wide, one);
    Append(wide, Hex("0000000A 00000006"));
    Append(wide, Bytes(24, 'z'));
    auto w = Decode(ReplyMsg(0x1333, 0, wide), &read);
    EXPECT_EQ(read, 8 + 8 + 64);
    ASSERT_EQ(w->parm.groups.totalEntries, 2u);
    EXPECT_EQ(w->parm.groups.entries[0].value, 9);  // the low byte of 0x109
    EXPECT_EQ(w->parm.groups.entries[0].word, 5u);
    EXPECT_EQ(w->parm.groups.entries[1].word, 6u);
    EXPECT_EQ(w->parm.groups.entries[1].text[23], 'z');
}

// The string numbers are what a resource lookup would use, so they must stay paired with their
// status codes. A status without an entry, 0 included, gives null, and callers have to test for
// this before they use the text.
TEST_F(CfgCodec, StatusTextsCarryTheirStringNumbers)
{
    struct {
        uint16_t status;
        unsigned id;
    } const cases[] = {
        {ERR_PASSWORD, 61857},      {ERR_INVALID_VALUE, 61550},       {ERR_INTERNAL, 61655},
        {ERR_PORT_IN_USE, 61473},   {ERR_CONSOLE_SETUP, 61656},       {ERR_REMOTE_SETUP_DENIED, 61657},
        {ERR_VERSION_MISMATCH, 61696}, {ERR_NETWORK, 61844},          {ERR_CLOSED, 61631},
    };
    for (const auto& c : cases) {
        const tagCfgStatusText* t = FindCfgStatusText(c.status);
        ASSERT_NE(t, nullptr) << std::hex << c.status;
        EXPECT_EQ(t->stringId, c.id);
    }
    EXPECT_STREQ(FindCfgStatusText(ERR_PASSWORD)->text, "Password incorrect.");
    EXPECT_EQ(FindCfgStatusText(0), nullptr);
    EXPECT_EQ(FindCfgStatusText(0xF302), nullptr);
}

// Named fields sit at the message offsets the recorder uses: with a body of
// counting bytes (the byte at message offset k is k - 7), each member must
// hold the bytes of its offset.
TEST_F(CfgCodec, NamedReplyFieldsSitAtTheirMessageOffsets)
{
    // The body starts at message offset 8 and counts from 1, hence offset k holds k - 7. The cast
    // keeps this true after the wrap: offset 268 gives 261, stored as 5. A word at offset 36 is
    // made of 29, 30, 31 and 32 and reads 0x1D1E1F20.
    auto at = [](int k) { return static_cast<uint8_t>(k - 7); };
    auto u16At = [&](int k) { return static_cast<uint32_t>(at(k) << 8 | at(k + 1)); };
    auto u32At = [&](int k) { return uint32_t(at(k)) << 24 | uint32_t(at(k + 1)) << 16 | uint32_t(at(k + 2)) << 8 | at(k + 3); };
    // For array fields the first byte is enough: it fixes where the field starts, and the case of
    // the field behind it limits its size.
    auto first = [](const void* p) { return *static_cast<const uint8_t*>(p); };
    // The width selects how the expected value is built from the counting bytes, high byte first.
    // It has to match the member's size in the message; a u16 compared with width 4 would fail
    // although its place is right.
    struct tagFieldCase {
        uint16_t code;
        int length;
        int offset;
        std::function<uint32_t(const tagCfgReplyPayload&)> value;
        int width;  // 1 first byte of a field, 2 u16, 4 u32
    };
    const tagFieldCase cases[] = {
        {0x1104, 154, 12, [&](const tagCfgReplyPayload& p) { return first(p.deviceInfo.model); }, 1},
        {0x1104, 154, 60, [&](const tagCfgReplyPayload& p) { return first(p.deviceInfo.swVersion); }, 1},
        {0x1104, 154, 92, [&](const tagCfgReplyPayload& p) { return first(p.deviceInfo.serial); }, 1},
        {0x1104, 154, 116, [&](const tagCfgReplyPayload& p) { return p.deviceInfo.address; }, 4},
        {0x1104, 154, 120, [&](const tagCfgReplyPayload& p) { return first(p.deviceInfo.mac); }, 1},
        {0x1104, 154, 128, [&](const tagCfgReplyPayload& p) { return first(p.deviceInfo.name); }, 1},
        {0x1104, 154, 160, [&](const tagCfgReplyPayload& p) { return p.deviceInfo.protocolVersion; }, 2},
        {0x1203, 210, 18, [&](const tagCfgReplyPayload& p) { return first(p.userTable.fields); }, 1},
        {0x1203, 210, 178, [&](const tagCfgReplyPayload& p) { return first(p.userTable.rights); }, 1},
        {0x1301, 114, 36, [&](const tagCfgReplyPayload& p) { return p.netAddr.registerInterval; }, 4},
        {0x1301, 114, 40, [&](const tagCfgReplyPayload& p) { return first(p.netAddr.registerServer); }, 1},
        {0x1301, 114, 104, [&](const tagCfgReplyPayload& p) { return first(p.netAddr.groupName); }, 1},
        {0x1303, 388, 140, [&](const tagCfgReplyPayload& p) { return first(p.xdsl.password); }, 1},
        {0x1303, 388, 268, [&](const tagCfgReplyPayload& p) { return first(p.xdsl.statusText); }, 1},
        {0x131E, 1281, 9, [&](const tagCfgReplyPayload& p) { return p.dial.dvrAddress; }, 4},
        {0x131E, 1281, 145, [&](const tagCfgReplyPayload& p) { return first(p.dial.password); }, 1},
        {0x131E, 1281, 209, [&](const tagCfgReplyPayload& p) { return p.dial.assignedAddress; }, 4},
        {0x131E, 1281, 213, [&](const tagCfgReplyPayload& p) { return first(p.dial.phone); }, 1},
        {0x131E, 1281, 245, [&](const tagCfgReplyPayload& p) { return p.dial.dialPrefix; }, 1},
        {0x131E, 1281, 246, [&](const tagCfgReplyPayload& p) { return p.dial.disconnectTime; }, 2},
        {0x131E, 1281, 249, [&](const tagCfgReplyPayload& p) { return first(p.dial.scriptCommands); }, 1},
        {0x131E, 1281, 265, [&](const tagCfgReplyPayload& p) { return first(p.dial.scriptArgs); }, 1},
        {0x1320, 259, 137, [&](const tagCfgReplyPayload& p) { return first(p.notify.smtpServer); }, 1},
        {0x1320, 259, 266, [&](const tagCfgReplyPayload& p) { return p.notify.pstnDialOut; }, 1},
        {0x1406, 237, 44, [&](const tagCfgReplyPayload& p) { return first(p.ipCamera.user); }, 1},
        {0x1406, 237, 108, [&](const tagCfgReplyPayload& p) { return first(p.ipCamera.token); }, 1},
        {0x1406, 237, 113, [&](const tagCfgReplyPayload& p) { return first(p.ipCamera.address); }, 1},
        {0x1406, 237, 241, [&](const tagCfgReplyPayload& p) { return p.ipCamera.channel; }, 2},
        {0x1501, 160, 12, [&](const tagCfgReplyPayload& p) { return first(p.ipFilter.block); }, 1},
        {0x1501, 160, 44, [&](const tagCfgReplyPayload& p) { return p.ipFilter.ranges[0]; }, 4},
        {0x1701, 184, 36, [&](const tagCfgReplyPayload& p) { return p.c0701.entries[0].optional; }, 4},
        {0x1701, 184, 40, [&](const tagCfgReplyPayload& p) { return p.c0701.entries[0].shorts[0]; }, 2},
        {0x1701, 184, 48, [&](const tagCfgReplyPayload& p) { return p.c0701.entries[1].word1; }, 4},
        {0x170A, 72, 44, [&](const tagCfgReplyPayload& p) { return p.c070A.entries[4].byte; }, 1},
        {0x1710, 29, 16, [&](const tagCfgReplyPayload& p) { return p.c0710.entries[1].byte; }, 1},
        {0x1718, 44, 19, [&](const tagCfgReplyPayload& p) { return p.c0718.entries[1].byte; }, 1},
        {0x1B07, 132, 12, [&](const tagCfgReplyPayload& p) { return first(p.c0B07.text); }, 1},
        {0x1D07, 12, 16, [&](const tagCfgReplyPayload& p) { return p.c0D07.word2; }, 4},
    };
    for (const tagFieldCase& c : cases) {
        auto reply = Decode(ReplyMsg(c.code, 0, Counting(c.length)));
        const uint32_t expected = c.width == 4 ? u32At(c.offset) : c.width == 2 ? u16At(c.offset) : at(c.offset);
        EXPECT_EQ(c.value(reply->parm), expected) << std::hex << c.code << std::dec << " offset " << c.offset;
    }
}

// A settings page reads a block and sends it back unchanged: the set
// request must carry the very bytes the get reply held.
TEST_F(CfgCodec, ReadAndWrittenBackBodiesAreIdentical)
{
    // The set length is the body size plus 32 for the two digests, for example 210 and 242. For
    // stepped layouts the sizes pick the full form, such as 72 bytes for time sync, so the
    // optional parts make the round trip too.
    struct {
        uint16_t replyCode;
        uint16_t setCode;
        int bodySize;
        uint32_t setLength;
    } const cases[] = {
        {0x1203, REQ_SET_USER_TABLE, 210, 242}, {0x1201, 0x0202, 170, 202},     {0x1207, REQ_SET_LOCAL_PASSWORD, 8, 40},
        {0x1209, REQ_SET_KEY_LOCK, 4, 36},      {0x1301, REQ_SET_NET_ADDR, 114, 146},
        {0x130C, REQ_SET_PORTS, 12, 44},        {0x130E, REQ_SET_TIME_SYNC, 72, 104},
        {0x131E, REQ_SET_DIAL, 1281, 1313},     {0x1320, REQ_SET_NOTIFY, 259, 291},
        {0x1338, REQ_SET_IN_OUT, 65, 97},       {0x1340, REQ_SET_PROFILES, 224, 256},
        {0x1342, REQ_SET_DISK_MODE, 2, 34},     {0x1348, REQ_SET_MONITOR, 5, 37},
        {0x1501, REQ_SET_IP_FILTER, 160, 192},  {0x1A01, REQ_SET_SERVICE_PORTS, 8, 40},
        {0x1A03, REQ_SET_FIREWALL, 8, 40},      {0x1601, 0x0602, 8, 40},        {0x1701, 0x0702, 184, 216},
        {0x170A, 0x070B, 36, 68},               {0x170C, 0x070D, 80, 112},      {0x170E, 0x070F, 15, 47},
        {0x1718, 0x0719, 44, 76},               {0x1716, 0x0717, 11, 43},       {0x1D07, 0x0D08, 12, 44},
        {0x1E01, 0x0E02, 4, 36},                {0x131A, 0x031B, 193, 225},     {0x1312, 0x0313, 16, 48},
        {0x110D, REQ_SET_DATE_TIME, 27, 59},
    };
    for (const auto& c : cases) {
        const Bytes body = Counting(c.bodySize, 7);
        auto reply = Decode(ReplyMsg(c.replyCode, 0, body));
        auto req = NewRequest(c.setCode, c.setLength);
        // Copies the payload byte by byte, which works only while request and reply lay out a
        // block in the same way. Pointers, if there were any, would be shared: the reply stays
        // their owner and has to live until the request is encoded.
        std::memcpy(&req->parm, &reply->parm, sizeof(req->parm));
        Bytes sent = BodyOf(Encode(*req));
        EXPECT_EQ(sent, body) << std::hex << c.replyCode;
    }
}

// ---------------------------------------------------------------------------
// Hostile replies: a count or length that points past the body is refused
// without a read past the bytes received (the buffer ends with the message,
// so the sanitizer would see one) and without a block left behind.

TEST_F(CfgCodec, RefusesCountsBeyondTheBody)
{
    // Each body falls short of what its count asks for, often by little. Two time zones need 2 *
    // 79 = 158 bytes and get 143; ten flags get 9 bytes; four log slots need 64 and get 48. With
    // the count FFFFFFFF the product no longer fits 32 bits, so the size check must not wrap.
    struct {
        const char* name;
        uint16_t code;
        Bytes body;
    } const cases[] = {
        {"time-zone list", 0x110F, Concat({Hex("00000002"), Bytes(64 + 64 + 15, 0)})},
        {"time-zone list overflowing 32 bits", 0x110F, Concat({Hex("FFFFFFFF"), Bytes(79, 0)})},
        {"time-zone flags", 0x1112, Concat({Hex("0000000A"), Bytes(9, 0)})},
        {"remote users", 0x1205, Concat({Hex("00000002"), Bytes(44, 0)})},
        {"byte list 0x1310", 0x1310, Concat({Hex("01 00000010"), Bytes(15, 0)})},
        {"narrow groups", 0x1324, Concat({Hex("02 01"), Bytes(25, 0), Hex("03"), Bytes(50, 0)})},
        {"narrow groups with words", 0x1326, Concat({Hex("01 02"), Bytes(29, 0)})},
        {"wide groups", 0x1331, Concat({Hex("00000002 00000002"), Bytes(3 * 28, 0)})},
        {"wide groups beyond the record", 0x1333, Concat({Hex("00000100 00000000")})},
        {"language names", 0x1346, Concat({Hex("00000000 03"), Bytes(64, 0)})},
        {"camera names", 0x1401, Concat({Bytes(60, 0), Hex("05"), Bytes(32 * 4, 0)})},
        {"recording zones", 0x1705, Concat({Hex("01"), Bytes(16, 0), Hex("00 00 02"), Bytes(16, 0)})},
        {"recording zone extra block", 0x1705, Concat({Hex("00 00 00 01"), Bytes(16, 0), Bytes(2, 0)})},
        {"stream servers", 0x1D03, Concat({Hex("0000000D"), Bytes(240 * 12, 0)})},
        {"word list", 0x1E03, Concat({Hex("40000000"), Bytes(12, 0)})},
        {"data block 0x1E05", 0x1E05, Concat({Hex("00000001 00000009"), Bytes(8, 0)})},
        {"log records", 0x1E07, Concat({Hex("00000004"), Bytes(48, 0)})},
    };
    for (const auto& c : cases) {
        int read = 0;
        auto reply = Decode(ReplyMsg(c.code, 0x0000, c.body), &read);
        EXPECT_EQ(read, -1) << c.name;
        EXPECT_EQ(reply->code, c.code) << c.name;
        // The comparison covers the whole payload, so counts and pointers must be zero as well.
        // Lists that were partly read before the refusal may not leave anything behind, while the
        // code from the header is kept.
        const Bytes cleared(sizeof(reply->parm), 0);
        EXPECT_EQ(0, std::memcmp(&reply->parm, cleared.data(), cleared.size())) << c.name;
    }
}

// Fixed layouts and lists differ here. The dial reply is accepted with 100 of 1281 bytes, and the
// result counts only what arrived, 108. The generic block announces 16 bytes, within the header's
// 18 but with 4 received, and is refused, since a short block could not honour its length.
TEST_F(CfgCodec, BodyIsBoundedByTheBytesReceivedNotTheHeader)
{
    // The header announces 1281 bytes; 100 arrived. Fixed fields past the
    // end read as zero; nothing past the buffer is touched.
    Bytes body = Counting(100);
    int read = 0;
    auto reply = Decode(ReplyMsg(0x131E, 0, body, 1281), &read);
    EXPECT_EQ(read, 8 + 100);
    EXPECT_EQ(reply->parm.dial.addressMode, 1);
    EXPECT_EQ(reply->parm.dial.phone[0], 0);

    // A generic body announced within the header length but not received.
    auto generic = Decode(ReplyMsg(0x1B06, 0, Concat({Hex("0010"), Bytes(4, 1)}), 18), &read);
    EXPECT_EQ(read, -1);
    EXPECT_EQ(generic->parm.generic.body, nullptr);
}

// Random bodies for every reply code, each in a buffer that ends where the
// message does: under the sanitizers a read past it, a leak or a bad free
// fails the test. Counts are mostly small so that lists are also accepted.
TEST_F(CfgCodec, SurvivesRandomRepliesOfEveryCode)
{
    // A fixed seed gives the same messages in every run, so a failure can be repeated. The lambda
    // captures the seed by reference to move it on, and drops the low 8 bits, which have short
    // periods in a generator modulo a power of two.
    uint32_t seed = 12345;
    auto next = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    int accepted = 0, refused = 0;
    for (uint32_t code = 0x1000; code <= 0x1FFF; ++code) {
        for (int round = 0; round < 12; ++round) {
            Bytes body(next() % 400);
            for (uint8_t& b : body) {
                const uint32_t pick = next() % 10;
                // Half of the bytes are 0, three in ten are 0 to 4 and the rest arbitrary. Evenly
                // spread bytes would give nearly every list a count far beyond its body, and the
                // paths that allocate and fill blocks would hardly run.
                b = pick < 5 ? 0 : pick < 8 ? static_cast<uint8_t>(next() % 5) : static_cast<uint8_t>(next());
            }
            // In about a third of the rounds the announced length has nothing to do with the body
            // size, so both directions occur: a header that promises more than was sent and one
            // that promises less.
            const int64_t length = next() % 3 == 0 ? int64_t(next() % 500) : -1;
            int read = 0;
            Bytes msg = ReplyMsg(static_cast<uint16_t>(code), 0, body, length);
            // Asks the vector to give up spare capacity, so that its allocation ends with the
            // message and a read past it leaves the block.
            msg.shrink_to_fit();
            auto reply = Decode(msg, &read);
            ASSERT_LE(read, static_cast<int>(msg.size()));
            if (read > 0)
                ++accepted;
            else if (read < 0)
                ++refused;
        }
    }
    // These bounds guard the test itself: if the random bodies stopped reaching the accepting or
    // the refusing paths, it would pass without testing them. Codes without a layout return 0 and
    // count as neither.
    EXPECT_GT(accepted, 500);
    EXPECT_GT(refused, 10);
}

// ---------------------------------------------------------------------------
// A reply must answer the request that was sent: one with another code is
// never read in the layout of the code it names.

// The reply codes the decoder reads a body for (a body of zeros is read by
// every one of them).
std::vector<uint16_t> DecodedReplyCodes()
{
    // The list comes from the decoder by trial, so a new layout joins the tests below without a
    // table to maintain. The 2048 zero bytes exceed the largest fixed body in the tables, 1281,
    // and zero counts keep the lists empty.
    std::vector<uint16_t> codes;
    for (uint32_t code = 0x1000; code <= 0x1FFF; ++code) {
        int read = 0;
        Decode(ReplyMsg(static_cast<uint16_t>(code), 0, Bytes(2048, 0)), &read);
        if (read > 0)
            codes.push_back(static_cast<uint16_t>(code));
    }
    return codes;
}

// A body that each list decoder takes as lists of two entries.
Bytes ListsOfTwo(size_t n)
{
    Bytes body(n);
    // Every fourth byte is 2, so a word at a body offset divisible by 4 reads 00000002.
    for (size_t i = 0; i < n; ++i)
        body[i] = i % 4 == 3 ? 2 : 0;
    return body;
}

TEST_F(CfgCodec, ReplyToAnotherRequestIsNotRead)
{
    const std::vector<uint16_t> codes = DecodedReplyCodes();
    // The test draws its codes from the decoder, so an empty or short list would make it pass with
    // little done. This bound catches that; it must be kept in step when layouts are removed.
    ASSERT_GE(codes.size(), 76u) << "every decoder entry takes part";
    const Bytes cleared(sizeof(tagCfgReplyPayload), 0);
    for (uint16_t replyCode : codes) {
        const Bytes msg = ReplyMsg(replyCode, 0, ListsOfTwo(1500));
        for (uint16_t other : codes) {
            if (other == replyCode)
                continue;
            // A reply code is its request's code plus kCfgReplyOffset, so subtracting it gives a
            // request that has a known reply layout, just not this one.
            const uint16_t request = static_cast<uint16_t>(other - kCfgReplyOffset);
            CfgReplyPtr reply = NewCfgReply();
            int offset = 0;
            const int read = DecodeCfgReplyTo(request, msg.data(), static_cast<int>(msg.size()), offset, *reply);
            // The mismatch has a result of its own, apart from -1, so a caller can tell a stray
            // answer from a malformed one. The offset stays where it was and the header fields are
            // filled in, but the payload is all zeros: a body read first and rejected later would
            // show up here.
            ASSERT_EQ(read, kCfgOtherReply) << std::hex << "reply " << replyCode << " to request " << request;
            EXPECT_EQ(offset, 0);
            EXPECT_EQ(reply->code, replyCode);
            EXPECT_EQ(reply->length, 1500u);
            ASSERT_EQ(0, std::memcmp(&reply->parm, cleared.data(), cleared.size()))
                << std::hex << "reply " << replyCode << " to request " << request << " left fields behind";
        }
        // Its own request reads it as the plain decoder does.
        CfgReplyPtr own = NewCfgReply();
        ReplyPtr plain = Decode(msg);
        int offset = 0;
        const int read = DecodeCfgReplyTo(static_cast<uint16_t>(replyCode - kCfgReplyOffset), msg.data(),
                                          static_cast<int>(msg.size()), offset, *own);
        int plainRead = 0;
        Decode(msg, &plainRead);
        // Some of these bodies may be refused by their own layout, so the test compares the two
        // results instead of expecting success. The offset moves by the bytes read when the result
        // is positive and otherwise stays 0.
        EXPECT_EQ(read, plainRead) << std::hex << replyCode;
        EXPECT_EQ(offset, read > 0 ? read : 0) << std::hex << replyCode;
    }
}

TEST_F(CfgCodec, OtherReplyFreesWhatTheRecordHeld)
{
    // A time-zone list in the record, then a reply to another request in
    // the same record: the list goes, nothing of the peer's body stays.
    CfgReplyPtr reply = NewCfgReply();
    // Two entries of 64 + 15 bytes give the record two heap blocks, names and rules, which the
    // second call has to release.
    const Bytes list = ReplyMsg(0x110F, 0, Concat({Hex("00000002"), Bytes(2 * (64 + 15), 7)}));
    int offset = 0;
    ASSERT_GT(DecodeCfgReply(list.data(), static_cast<int>(list.size()), offset, *reply), 0);
    ASSERT_NE(reply->parm.timeZoneList.names, nullptr);
    const Bytes other = ReplyMsg(0x1108, 0, Hex("00000005 00000000"));
    // The first decode moved the offset to the end of its own message. The second message lies in
    // another buffer, so the offset has to start again at 0.
    offset = 0;
    EXPECT_EQ(DecodeCfgReplyTo(REQ_GET_TIME_ZONE_LIST, other.data(), static_cast<int>(other.size()), offset, *reply),
              kCfgOtherReply);
    EXPECT_EQ(reply->parm.timeZoneList.count, 0u);
    EXPECT_EQ(reply->parm.timeZoneList.names, nullptr);
    EXPECT_EQ(reply->parm.timeZoneList.rules, nullptr);
}

// A message too short for a header has no code to compare, so the result is -1 and not
// kCfgOtherReply, although the first two bytes would match the request.
TEST_F(CfgCodec, ShortReplyToARequestIsRefusedAsByTheDecoder)
{
    const Bytes msg = Hex("11 04 00 00 00");
    CfgReplyPtr reply = NewCfgReply();
    int offset = 0;
    EXPECT_EQ(DecodeCfgReplyTo(REQ_GET_DEVICE_INFO, msg.data(), static_cast<int>(msg.size()), offset, *reply), -1);
}

// One record through a chain of replies with heap blocks: each decode
// frees what the one before hung on it. Under the sanitizers the leak
// check fails the test when a block is lost.
TEST_F(CfgCodec, DecodingIntoAUsedRecordFreesItsBlocks)
{
    // Each message leaves at least one heap block on the record, of differing kinds. In the last
    // one four count bytes each precede their entries; the fourth entry is followed by 3 extra
    // bytes, so 19 have to come after its count.
    const Bytes withBlocks[] = {
        ReplyMsg(0x110F, 0, Concat({Hex("00000002"), Bytes(2 * (64 + 15), 1)})),
        ReplyMsg(0x1205, 0, Concat({Hex("00000001"), Bytes(44, 1)})),
        ReplyMsg(0x1B06, 0, Concat({Hex("0004"), Bytes(4, 1)})),
        ReplyMsg(0x1D03, 0, Concat({Hex("00000001"), Bytes(240 + 8, 1)})),
        ReplyMsg(0x1E07, 0, Concat({Hex("00000001"), Bytes(16, 1)})),
        ReplyMsg(0x1705, 0, Concat({Hex("01"), Bytes(16, 1), Hex("01"), Bytes(16, 1), Hex("01"), Bytes(16, 1), Hex("01"),
                                    Bytes(16 + 3, 1)})),
    };
    // A raw pointer with a plain delete is used on purpose of the check: ReplyPtr would call
    // FreeCfgReply and hide blocks that the decoder failed to release.
    tagCfgReply* reply = new tagCfgReply();
    // Three rounds also cover the step from the last message back to the first, so every kind of
    // block is followed by a different one.
    for (int round = 0; round < 3; ++round) {
        for (const Bytes& msg : withBlocks) {
            int offset = 0;
            ASSERT_GT(DecodeCfgReply(msg.data(), static_cast<int>(msg.size()), offset, *reply), 0);
        }
    }
    // A reply without blocks last: the record then holds nothing to free.
    const Bytes status = ReplyMsg(0x1904, 0, Bytes());
    int offset = 0;
    DecodeCfgReply(status.data(), static_cast<int>(status.size()), offset, *reply);
    delete reply;
#if CFG_TEST_LEAK_CHECK
    // Has to run after the delete. While the record lived, blocks hanging on it would count as
    // reachable and go unreported. The recoverable variant returns a nonzero value for a leak
    // instead of ending the process, so the test can report it.
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << "blocks of earlier replies were lost";
#endif
}

// The result and the offset differ when a message does not start at 0: 12 bytes are taken (8 of
// header, 4 of body) and the offset goes from 3 to 15. The plain delete is enough, since this
// reply holds a single word and no blocks.
TEST_F(CfgCodec, DecodesAtARunningOffset)
{
    Bytes buf = Hex("EE EE EE");
    Append(buf, ReplyMsg(0x1305, 0, Hex("00000001")));
    tagCfgReply* reply = new tagCfgReply();
    int off = 3;
    EXPECT_EQ(DecodeCfgReply(buf.data(), static_cast<int>(buf.size()), off, *reply), 12);
    EXPECT_EQ(off, 15);
    EXPECT_EQ(reply->parm.word, 1u);
    delete reply;
}

}  // namespace
