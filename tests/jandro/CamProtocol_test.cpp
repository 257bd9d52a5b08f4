/*
 * Checks the camera protocol codec byte by byte in both directions. The request tests fill a
 * tagOnLineMsgType, encode it with MarshallCamMsg and compare the result with bytes built
 * independently by CWireBuilder or written out by hand. The frame and reply tests build message
 * bodies, often with lengths or counts that do not match the bytes present, and check what the
 * parsers store. Numbers on the wire are big-endian, and a request starts with an 8-byte header of
 * command, status and body length.
 */
#include "support/Gtest.h"

#include "jandro/CamProtocol.h"
#include "peers/WireBuilder.h"
#include "protocol/ByteWriter.h"
#include "protocol/DeviceUtil.h"
#include "protocol/Md4.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace jandro;

namespace {

// MD4 of a text zero-padded to 16 bytes, taken here without the library's
// digest helpers.
std::vector<uint8_t> FieldDigest(const std::string& text)
{
    // The zeroed array supplies the padding for short texts, and a text of 16 characters or more
    // fills the field without a terminator.
    uint8_t field[16] = {};
    std::memcpy(field, text.data(), text.size() < 16 ? text.size() : 16);
    uint8_t digest[16];
    MD4Digest(field, sizeof(field), digest);
    return std::vector<uint8_t>(digest, digest + 16);
}

std::vector<uint8_t> Encode(const tagOnLineMsgType& request)
{
    uint8_t buffer[kCamMaxRequest];
    const int n = MarshallCamMsg(request, buffer, sizeof(buffer));
    // A refused request returns 0 and so becomes an empty vector, which cannot equal any expected
    // message.
    return std::vector<uint8_t>(buffer, buffer + n);
}

void SetText(char* field, size_t size, const char* text)
{
    std::memset(field, 0, size);
    // A text as long as the field leaves no terminating zero, which the protocol's fixed-size
    // fields allow.
    std::memcpy(field, text, std::min(size, std::strlen(text)));
}

struct FrameDeleter {
    void operator()(tagOnLineFrame* frame) const { delete frame; }
};
std::unique_ptr<tagOnLineFrame, FrameDeleter> NewFrame()
{
    return std::unique_ptr<tagOnLineFrame, FrameDeleter>(new tagOnLineFrame());
}

// The body of a 0x2202 message: the 34-byte fixed part, then `gap` bytes
// of the frame's own header beyond it, then the data.
std::vector<uint8_t> FramePayload(uint16_t headerLength, uint8_t sizeCode, uint32_t dataLength,
                                  const std::vector<uint8_t>& data, uint8_t byte6 = 0x66, uint8_t byte10 = 0x10,
                                  uint8_t byte13 = 0x13, uint32_t word14 = 0x14141414, uint16_t word32 = 0x3232)
{
    // The fields that tests check sit at offsets 0 (header length), 6, 7 (size code), 10, 13, 14,
    // 26 (data length) and 32. The bytes between them get recognisable filler, so a parser that
    // reads at a wrong offset picks up a wrong value.
    CWireBuilder b;
    b.U16(headerLength).U32(0xDEADBEEF).U8(byte6).U8(sizeCode).U16(0xAAAA).U8(byte10).U8(0xBB).U8(0xBB).U8(byte13);
    b.U32(word14).U32(0xCCCCCCCC).U32(0xCCCCCCCC).U32(dataLength).U16(0xDDDD).U16(word32);
    // The header length does not count its own two bytes, so data starts at headerLength + 2. A
    // length of 40 puts it at offset 42 and needs 8 filler bytes; a length of 32 or less needs
    // none.
    if (headerLength + 2 > 34)
        b.Fill(0xEE, headerLength + 2 - 34);
    b.Bytes(data);
    return b.bytes();
}

std::vector<uint8_t> Pattern(size_t n, uint8_t seed = 1)
{
    std::vector<uint8_t> bytes(n);
    // Gives 1, 8, 15, 22 and so on for seed 1. As 7 is odd, no value repeats within 256 bytes, so
    // data copied from a shifted position does not match.
    for (size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<uint8_t>(seed + i * 7);
    return bytes;
}

TEST(CamProtocol, StartRequestCarriesDigestsAndSettings)
{
    tagOnLineMsgType request = {};
    request.command = REQ_CAM_START;
    tagReqServiceParm& start = request.body.start;
    SetText(start.address, sizeof(start.address), "127.0.0.1");
    std::memcpy(start.user, "sixteen-chars-ab", 16);  // a full field, not terminated
    SetText(start.password, sizeof(start.password), "secret");
    start.channel = 3;
    start.unused = 0x77;  // never sent
    start.settingA = 0xA1;
    start.settingB = 0xB2;
    start.settingC = 0x0C0C0C0C;
    start.settingD = 0x01020304;
    start.settingE = 0x0E0F;

    CWireBuilder expected;
    // The body length of 46 is two 16-byte digests plus 14 bytes of settings: four single bytes,
    // two 32-bit words and one 16-bit word.
    expected.U16(0x2002).U16(0).U32(46).Bytes(FieldDigest("sixteen-chars-ab")).Bytes(FieldDigest("secret"));
    // The second byte is 0 although the request holds 0x77 there.
    expected.U8(3).U8(0).U8(0xA1).U8(0xB2).U32(0x0C0C0C0C).U32(0x01020304).U16(0x0E0F);
    EXPECT_EQ(Encode(request), expected.bytes());
}

TEST(CamProtocol, RequestsEncodeExactBytes)
{
    struct Case {
        const char* name;
        uint16_t command;
        // A plain function pointer is enough because none of the lambdas captures anything.
        void (*fill)(tagOnLineMsgType&);
        std::vector<uint8_t> expected;
    };
    const std::vector<uint8_t> user = FieldDigest("admin");
    const std::vector<uint8_t> password = FieldDigest("1234");
    CWireBuilder version, chinfo;
    version.U16(0x2001).U16(0).U32(32).Bytes(user).Bytes(password);
    chinfo.U16(0x2006).U16(0).U32(32).Bytes(user).Bytes(password);
    auto credentials = [](tagOnLineMsgType& r) {
        SetText(r.body.user.user, 16, "admin");
        SetText(r.body.user.password, 16, "1234");
    };
    // The expected bytes show the byte order: 0x01000002 goes out as 1, 0, 0, 2. The next-frame
    // request carries the code of the message it acknowledges, 0x2202, as a two-byte body.
    const Case cases[] = {
        {"version", REQ_CAM_VERSION, credentials, version.bytes()},
        {"channel information", REQ_CAM_CHINFO, credentials, chinfo.bytes()},
        {"change", REQ_CAM_CHANGE,
         [](tagOnLineMsgType& r) {
             // The 0x55 in the second field is not sent; a 0 stands in its place on the wire. The
             // body is 14 bytes: four single bytes, two 32-bit words and one 16-bit word.
             r.body.change = {9, 0x55, 1, 2, 0x11223344, 0x55667788, 0x99AA, {0, 0}};
         },
         {0x20, 0x04, 0, 0, 0, 0, 0, 14, 9, 0, 1, 2, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA}},
        {"stop", REQ_CAM_STOP, [](tagOnLineMsgType&) {}, {0x20, 0x05, 0, 0, 0, 0, 0, 0}},
        {"digital output", REQ_CAM_DOUT, [](tagOnLineMsgType& r) { r.body.value = 0x01000002; },
         {0x20, 0x08, 0, 0, 0, 0, 0, 4, 1, 0, 0, 2}},
        {"install information", REQ_CAM_INSTALL_INFO, [](tagOnLineMsgType&) {}, {0x20, 0x09, 0, 0, 0, 0, 0, 0}},
        {"pan-tilt-zoom information", REQ_CAM_PTZ_INFO, [](tagOnLineMsgType& r) { r.body.value = 7; },
         {0x20, 0x17, 0, 0, 0, 0, 0, 4, 0, 0, 0, 7}},
        {"next frame", REQ_CAM_ACK, [](tagOnLineMsgType& r) { r.body.ackCode = CAM_FRAME; },
         {0x23, 0x02, 0, 0, 0, 0, 0, 2, 0x22, 0x02}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tagOnLineMsgType request = {};
        request.command = c.command;
        request.reserved1 = 0x5A5A;  // neither set nor read: the status stays 0
        c.fill(request);
        EXPECT_EQ(Encode(request), c.expected);
    }
}

TEST(CamProtocol, PasswordChangeSendsNewPasswordOnlyScrambled)
{
    tagOnLineMsgType request = {};
    request.command = REQ_CAM_PASSWORD;
    SetText(request.body.password.unused, 20, "not sent");
    SetText(request.body.password.user, 16, "admin");
    SetText(request.body.password.oldPassword, 16, "old-one");
    SetText(request.body.password.newPassword, 16, "NewSecret99");
    const std::vector<uint8_t> bytes = Encode(request);
    // An 8-byte header and three 16-byte fields: the digests of user and old password, then the
    // scrambled new password.
    ASSERT_EQ(bytes.size(), 56u);

    CWireBuilder head;
    head.U16(0x2007).U16(0).U32(48).Bytes(FieldDigest("admin")).Bytes(FieldDigest("old-one"));
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 40), head.bytes());

    char field[16];
    std::memcpy(field, bytes.data() + 40, 16);
    // The 11 characters are the length of the new password, so the search covers the part of the
    // field where its text would stand.
    EXPECT_EQ(std::string(field, 11).find("NewSecret"), std::string::npos);
    // Unlike the two digests, this field can be turned back into its text. The comparison covers
    // all 16 bytes and so includes the zero padding.
    UnscrambleField16(field);
    EXPECT_EQ(std::memcmp(field, request.body.password.newPassword, 16), 0);
    // Built from a byte range, so zero bytes in the message do not cut the string short and the
    // searches cover all of it.
    const std::string wire(bytes.begin(), bytes.end());
    EXPECT_EQ(wire.find("NewSecret99"), std::string::npos);
    EXPECT_EQ(wire.find("not sent"), std::string::npos);
}

TEST(CamProtocol, RefusesUnknownCommandAndShortBuffer)
{
    tagOnLineMsgType request = {};
    request.command = 0x2003;
    uint8_t buffer[kCamMaxRequest];
    EXPECT_EQ(MarshallCamMsg(request, buffer, sizeof(buffer)), 0);
    request.command = REQ_CAM_START;
    // A start request takes 8 + 46 = 54 bytes. One byte less is refused with 0, and an exact fit
    // is accepted.
    EXPECT_EQ(MarshallCamMsg(request, buffer, 53), 0);
    EXPECT_EQ(MarshallCamMsg(request, buffer, 54), 54);
}

TEST(CamProtocol, RequestsAreCountedUntilReleased)
{
    // The counter is shared by the whole process, so the test compares against its value at the
    // start and not against 0.
    const int before = OnLineMsgsOutstanding();
    tagOnLineMsgType* a = NewOnLineMsg(REQ_CAM_STOP);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->command, REQ_CAM_STOP);
    tagOnLineMsgType* b = CopyOnLineMsg(*a);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(OnLineMsgsOutstanding(), before + 2);
    FreeOnLineMsg(a);
    FreeOnLineMsg(b);
    // Releasing null must leave the counter alone, or the final comparison would be off by one.
    FreeOnLineMsg(nullptr);
    EXPECT_EQ(OnLineMsgsOutstanding(), before);
}

TEST(CamFrame, FillsSlotFromPayload)
{
    const std::vector<uint8_t> data = Pattern(100);
    // Header length 40 moves the data to offset 42, eight bytes past the fixed part, so a parser
    // that always starts at 34 would copy filler.
    const std::vector<uint8_t> body = FramePayload(40, 1, 100, data);
    auto slot = NewFrame();
    ParseCamFrame(body.data(), body.size(), *slot);
    EXPECT_EQ(slot->frameByte6, 0x66);
    EXPECT_EQ(slot->sizeCode, 1);
    EXPECT_EQ(slot->frameByte10, 0x10);
    EXPECT_EQ(slot->frameByte13, 0x13);
    EXPECT_EQ(slot->frameWord14, 0x14141414u);
    EXPECT_EQ(slot->frameWord32, 0x3232);
    ASSERT_EQ(slot->dataLength, 100u);
    EXPECT_EQ(std::vector<uint8_t>(slot->data, slot->data + 100), data);  // from offset H + 2 = 42
}

TEST(CamFrame, PictureSizeFollowsSizeCodeAndFieldRate)
{
    struct Case {
        uint8_t sizeCode;
        bool bit3;  // data byte 14, bit 3: 50 Hz heights
        uint16_t width, height;
    };
    const Case cases[] = {{0, false, 92, 60},   {0, true, 92, 72},    {1, false, 180, 121}, {1, true, 180, 144},
                          {2, false, 360, 243}, {2, true, 360, 288},  {3, false, 720, 243}, {3, true, 720, 288},
                          {4, false, 720, 486}, {4, true, 720, 576}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << int(c.sizeCode) << " bit3 " << c.bit3);
        std::vector<uint8_t> data = Pattern(32);
        // 0xF7 has every bit set except bit 3, which shows that the other bits of this byte do not
        // affect the height.
        data[14] = c.bit3 ? 0x08 : 0xF7;
        const std::vector<uint8_t> body = FramePayload(32, c.sizeCode, 32, data);
        auto slot = NewFrame();
        ParseCamFrame(body.data(), body.size(), *slot);
        EXPECT_EQ(slot->width, c.width);
        EXPECT_EQ(slot->height, c.height);
        // The flag is the reverse of the bit: a set bit means 50 Hz.
        EXPECT_EQ(slot->is60Hz, c.bit3 ? 0u : 1u);
    }
}

TEST(CamFrame, RotationFlagFromLowBitsOfByte15)
{
    // The flag is set when the two lowest bits are exactly binary 10. 0xFE ends in 10 and counts,
    // while 0x03 ends in 11 and does not, so testing bit 1 alone would be wrong.
    const std::pair<uint8_t, uint32_t> cases[] = {{0x02, 1}, {0xFE, 1}, {0x03, 0}, {0x01, 0}, {0x00, 0}};
    for (const auto& c : cases) {
        std::vector<uint8_t> data = Pattern(20);
        data[15] = c.first;
        const std::vector<uint8_t> body = FramePayload(32, 2, 20, data);
        auto slot = NewFrame();
        ParseCamFrame(body.data(), body.size(), *slot);
        EXPECT_EQ(slot->rotated, c.second) << int(c.first);
    }
}

TEST(CamFrame, UnknownSizeCodeClearsAnOlderFramesSize)
{
    auto slot = NewFrame();
    std::vector<uint8_t> body = FramePayload(32, 4, 16, Pattern(16));
    ParseCamFrame(body.data(), body.size(), *slot);
    ASSERT_EQ(slot->width, 720);
    // Code 5 is the first one without a picture size. The same slot is parsed into again, so 720
    // would remain if the parser did not clear it.
    body = FramePayload(32, 5, 16, Pattern(16));
    ParseCamFrame(body.data(), body.size(), *slot);
    EXPECT_EQ(slot->width, 0);
    EXPECT_EQ(slot->height, 0);
}

TEST(CamFrame, DataBoundedByMessageAndSlot)
{
    struct Case {
        const char* name;
        uint16_t headerLength;
        uint32_t announced;
        size_t present;  // data bytes in the message behind the header
        uint32_t expected;
    };
    // The copied length is the smallest of the announced length, the bytes behind the header and
    // the slot's capacity. Header length 4 would start the data at offset 6, inside the fixed
    // part, so the parser starts at 34 instead. Header length 0xFFFF puts the start at 65537, past
    // the end of the body, and nothing is copied.
    const Case cases[] = {
        {"short header length starts at the fixed part", 4, 50, 50, 50},
        {"announced beyond the message", 32, 5000, 60, 60},
        {"header length beyond the message", 0xFFFF, 10, 10, 0},
        {"announced beyond the slot", 32, 0xFFFFFFFF, kFrameDataMax + 100, kFrameDataMax},
        {"nothing behind the header", 32, 8, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> data = Pattern(c.present, 3);
        // For the 0xFFFF case the builder would add 65503 filler bytes and make the announced
        // length true. The body is therefore built with 32, and the length field is overwritten
        // afterwards.
        std::vector<uint8_t> body = FramePayload(c.headerLength > 200 ? 32 : c.headerLength, 2, c.announced, data);
        CByteWriter(body.data(), body.size()).PutU16(c.headerLength);  // the length as announced
        auto slot = NewFrame();
        // The slot starts with bytes that differ from the pattern, so a match below means the data
        // was really copied.
        std::memset(slot->data, 0xCC, sizeof(slot->data));
        ParseCamFrame(body.data(), body.size(), *slot);
        ASSERT_EQ(slot->dataLength, c.expected);
        if (c.expected) {
            EXPECT_EQ(std::memcmp(slot->data, data.data(), c.expected), 0);
        }
    }
}

TEST(CamFrame, BodyShorterThanFixedPartReadsNothingPastIt)
{
    const std::vector<uint8_t> full = FramePayload(32, 2, 100, Pattern(100));
    // The lengths run from nothing to one byte short of the 34-byte fixed part. Length 8 is the
    // shortest here that includes the size code.
    for (size_t length : {size_t(0), size_t(1), size_t(8), size_t(20), size_t(33)}) {
        SCOPED_TRACE(length);
        // A heap copy of exactly `length` bytes lets the sanitizers see a read past it.
        std::unique_ptr<uint8_t[]> body(new uint8_t[length ? length : 1]);
        std::memcpy(body.get(), full.data(), length);
        auto slot = NewFrame();
        ParseCamFrame(body.get(), length, *slot);
        EXPECT_EQ(slot->dataLength, 0u);
        // The size code sits at offset 7, so lengths 8, 20 and 33 deliver it although the frame is
        // incomplete. For 0 and 1 the new slot's 0 remains.
        EXPECT_EQ(slot->sizeCode, length > 7 ? 2 : 0);
    }
}

TEST(CamReplies, VersionTextsLandInSwappedHalves)
{
    CWireBuilder body;
    body.Text("FIRST-TEXT", 32).Text("SECOND-TEXT", 32);
    tagONLINEVERSION2 version;
    ASSERT_TRUE(ParseCamVersion(body.bytes().data(), body.size(), version));
    // The first text on the wire goes into text2 and the second into text1.
    EXPECT_STREQ(version.text2, "FIRST-TEXT");
    EXPECT_STREQ(version.text1, "SECOND-TEXT");

    tagONLINEVERSION2 shortOne;
    // 40 bytes hold the whole first text and 8 characters of the second. The call reports failure
    // but still stores what arrived.
    EXPECT_FALSE(ParseCamVersion(body.bytes().data(), 40, shortOne));
    EXPECT_STREQ(shortOne.text2, "FIRST-TEXT");
    EXPECT_EQ(std::string(shortOne.text1, 8), std::string("SECOND-T"));
    // The record was not initialised here, so this terminating zero has to come from the parser.
    EXPECT_EQ(shortOne.text1[8], 0);
}

TEST(CamReplies, ChannelInformationLengthBoundedByBodyAndRecord)
{
    struct Case {
        const char* name;
        uint32_t announced;
        size_t present;
        bool ok;
    };
    const Case cases[] = {{"fits", 10, 10, true},
                          {"empty", 0, 0, true},
                          {"beyond the body", 11, 10, false},
                          {"beyond the record", kChInfoMaxData + 1, kChInfoMaxData + 1, false},
                          {"record full", kChInfoMaxData, kChInfoMaxData, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CWireBuilder body;
        body.U16(c.announced).Bytes(Pattern(c.present));
        tagCHINFOSET info;
        // The fill pattern makes an untouched length read as 0x5A5A, which is how the failing
        // cases show that a refused body does not change the length.
        std::memset(&info, 0x5A, sizeof(info));
        ASSERT_EQ(ParseChInfoSet(body.bytes().data(), body.size(), info), c.ok);
        if (c.ok) {
            EXPECT_EQ(info.length, c.announced);
            EXPECT_EQ(std::memcmp(info.data, body.bytes().data() + 2, c.announced), 0);
        } else {
            EXPECT_EQ(info.length, 0x5A5A);
        }
    }
    tagCHINFOSET info;
    EXPECT_FALSE(ParseChInfoSet(nullptr, 0, info));
    const uint8_t one = 0;
    // A single byte cannot hold the two-byte length field.
    EXPECT_FALSE(ParseChInfoSet(&one, 1, info));
}

TEST(CamReplies, PtzInformationReadsBothTables)
{
    CWireBuilder body;
    // A preset takes 28 bytes, a number and a 24-byte name. An entry takes 32 bytes, two values
    // and a name. Each table follows its own 32-bit count.
    body.U32(2).U32(11).Text("home", 24).U32(12).Text("door", 24);
    body.U32(1).U32(0x100).U32(0x200).Text("tour", 24);
    tagCamPtzInfo* info = ParseCamPtzInfo(body.bytes().data(), body.size());
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->presetCount, 2u);
    EXPECT_EQ(info->presets[0].number, 11u);
    EXPECT_STREQ(info->presets[1].name, "door");
    ASSERT_EQ(info->entryCount, 1u);
    EXPECT_EQ(info->entries[0].value1, 0x100u);
    EXPECT_EQ(info->entries[0].value2, 0x200u);
    EXPECT_STREQ(info->entries[0].name, "tour");
    FreeCamPtzInfo(info);
}

TEST(CamReplies, PtzInformationCountsCutToBody)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> body;
        uint32_t presets, entries;
    };
    CWireBuilder huge, beyond, second;
    // One whole preset follows the count, so 0xFFFFFFFF is cut to 1. That uses up the body, which
    // leaves no second count, and the entries are 0.
    huge.U32(0xFFFFFFFF).U32(1).Text("a", 24);
    beyond.U32(3).U32(1).Text("a", 24).U32(2).Text("b", 24);
    // One whole 32-byte entry is present, then 10 bytes that are too few for another, so the count
    // becomes 1. 0x40000000 times 32 is 0 in 32-bit arithmetic, so a size check done in 32 bits
    // would let this count through.
    second.U32(0).U32(0x40000000).U32(1).U32(2).Text("c", 24).Fill(0, 10);
    const Case cases[] = {
        {"count far beyond the body", huge.bytes(), 1, 0},
        {"one preset missing", beyond.bytes(), 2, 0},
        {"second count beyond the body", second.bytes(), 0, 1},
        {"nothing", {}, 0, 0},
        {"partial count", {0, 0, 1}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tagCamPtzInfo* info = ParseCamPtzInfo(c.body.data(), c.body.size());
        // Even an empty body yields a record, with both counts 0, and it still has to be released.
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->presetCount, c.presets);
        EXPECT_EQ(info->entryCount, c.entries);
        // A table pointer is null exactly when its count is 0.
        EXPECT_EQ(info->presets == nullptr, c.presets == 0);
        EXPECT_EQ(info->entries == nullptr, c.entries == 0);
        FreeCamPtzInfo(info);
    }
}

TEST(CamReplies, WordOnlyFromFourByteBody)
{
    const uint8_t bytes[] = {0x12, 0x34, 0x56, 0x78, 0x9A};
    uint32_t value = 1;
    EXPECT_TRUE(ParseCamWord(bytes, 4, value));
    EXPECT_EQ(value, 0x12345678u);
    EXPECT_FALSE(ParseCamWord(bytes, 2, value));
    // The length has to be exactly 4: a fifth byte is refused just as a short body is.
    EXPECT_FALSE(ParseCamWord(bytes, 5, value));
}

}  // namespace
