/*
 * Checks the device codec in both directions: records are encoded into a byte buffer and compared
 * with bytes put together separately, and built replies are decoded into records. Each message
 * starts with an 8-byte big-endian header: a 16-bit code, a 16-bit flags or status word and a
 * 32-bit length. Both calls take the whole buffer size and a running offset, which moves on only
 * by the positive count they return. Encoding returns 0 when it refuses. Decoding returns -1 for a
 * cut message and 0 for a code it leaves alone.
 */
#include "orbisk/DeviceCodec.h"
#include "support/Gtest.h"
#include "protocol/Md4.h"
#include "tests/peers/DiscoveryAnswer.h"

#include <cstring>
#include <memory>
#include <vector>

namespace {

typedef std::vector<uint8_t> Bytes;

// The length is stored as given and not worked out from the code, so a test can pass one that
// disagrees with the body.
std::unique_ptr<tagCfgRequest> Request(uint16_t code, uint32_t length)
{
    std::unique_ptr<tagCfgRequest> r(new tagCfgRequest());
    r->code = code;
    r->length = length;
    std::strncpy(r->user, "admin", sizeof(r->user));
    std::memcpy(r->password, "0123456789abcdef", 16);  // fills the field, no terminator
    return r;
}

// Gives the 32 bytes that a request carries for its credentials, user digest first, then password
// digest.
Bytes Digests(const char* user, const char* password16)
{
    // One byte longer than the password, so the last zero still ends the string after 16
    // characters are copied in.
    char field[17] = {};
    uint8_t d[kDigestSize];
    Bytes out;
    DigestField(user, d);
    out.insert(out.end(), d, d + kDigestSize);
    std::memcpy(field, password16, 16);
    DigestField(field, d);
    out.insert(out.end(), d, d + kDigestSize);
    return out;
}

TEST(DeviceCodecTest, DiscoveryKeepsTheRecordsFlagsWhateverTheDeviceKind)
{
    auto req = Request(REQ_DISCOVERY, 4);
    req->parm.word = kDiscoveryParameter;
    // The device kind is a global that other tests in the process share. The checks before it is
    // put back are EXPECT, since a failed ASSERT would return early and leave it changed.
    const uint32_t savedKind = g_CfgDeviceKind;
    g_CfgDeviceKind = kRecorderDeviceKind;  // the settings codec would write 22
    uint8_t buf[64] = {};
    int offset = 0;
    EXPECT_EQ(12, EncodeDeviceRequest(buf, sizeof(buf), offset, *req));
    g_CfgDeviceKind = savedKind;
    EXPECT_EQ(12, offset);
    const uint8_t expected[] = {0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x58, 0x52, 0x4F, 0x47};
    EXPECT_EQ(Bytes(expected, expected + 12), Bytes(buf, buf + 12));
}

TEST(DeviceCodecTest, PortQueriesCarryTheTwoDigestsOnly)
{
    for (uint16_t code : {REQ_GET_SERVICE_PORTS, REQ_GET_FIREWALL}) {
        auto req = Request(code, kPortQueryRequestLength);
        uint8_t buf[128];
        std::memset(buf, 0xCC, sizeof(buf));
        // An odd start shows that the request lands at the offset: 3 + 40 = 43.
        int offset = 3;
        EXPECT_EQ(40, EncodeDeviceRequest(buf, sizeof(buf), offset, *req));
        EXPECT_EQ(43, offset);
        CWireBuilder head;
        head.U16(code).U16(0).U32(32).Bytes(Digests("admin", "0123456789abcdef"));
        EXPECT_EQ(head.bytes(), Bytes(buf + 3, buf + 43));
        EXPECT_EQ(0xCC, buf[43]) << "nothing written past the request";
    }
}

TEST(DeviceCodecTest, AddressChangeCarriesDigestsAddressAndMac)
{
    // 42 is 32 bytes of digests, 4 of address and 6 of MAC; the 8-byte header makes it 50.
    auto req = Request(REQ_CHANGE_IP, 42);
    req->parm.changeIp.newAddress = 0xC0A80105;
    const uint8_t mac[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
    std::memcpy(req->parm.changeIp.mac, mac, 6);
    uint8_t buf[64] = {};
    int offset = 0;
    ASSERT_EQ(50, EncodeDeviceRequest(buf, sizeof(buf), offset, *req));
    CWireBuilder expected;
    expected.U16(0x0102).U16(0).U32(42).Bytes(Digests("admin", "0123456789abcdef")).U32(0xC0A80105).Bytes(mac, 6);
    EXPECT_EQ(expected.bytes(), Bytes(buf, buf + 50));
}

TEST(DeviceCodecTest, WritesTheBodyWhateverTheLengthField)
{
    auto req = Request(REQ_DISCOVERY, 0);
    req->parm.word = kDiscoveryParameter;
    uint8_t buf[16] = {};
    int offset = 0;
    ASSERT_EQ(12, EncodeDeviceRequest(buf, sizeof(buf), offset, *req));
    EXPECT_EQ(0x47, buf[11]);
    EXPECT_EQ(0, buf[7]) << "the length field as the record holds it";
}

TEST(DeviceCodecTest, UnknownCodeOrSmallBufferWritesNothing)
{
    // The first two codes are refused despite ample room. The other sizes are one below the full
    // requests of 40, 50 and 12 bytes, and starting at offset 5 leaves even less.
    struct {
        uint16_t code;
        int size;
    } cases[] = {{REQ_GET_DEVICE_INFO, 64}, {REQ_REBOOT, 64}, {REQ_GET_FIREWALL, 39}, {REQ_CHANGE_IP, 49}, {REQ_DISCOVERY, 11}};
    for (const auto& c : cases) {
        auto req = Request(c.code, 32);
        uint8_t buf[64];
        std::memset(buf, 0xCC, sizeof(buf));
        int offset = 5;
        EXPECT_EQ(0, EncodeDeviceRequest(buf, c.size, offset, *req)) << std::hex << c.code;
        EXPECT_EQ(5, offset);
        EXPECT_EQ(0xCC, buf[5]);
    }
}

TEST(DeviceCodecTest, SizeIsTheWholeBufferNotWhatFollowsTheOffset)
{
    // A request placed after other bytes: the buffer ends exactly where the
    // request would need one byte more, so nothing may be written.
    const int offset = 20;
    // Room 39 gives a 59-byte buffer. Comparing 40 with that size alone would pass and write one
    // byte past the end.
    for (int room : {39, 40}) {
        auto req = Request(REQ_GET_FIREWALL, kPortQueryRequestLength);
        std::vector<uint8_t> buf(static_cast<size_t>(offset + room), 0xCC);
        int at = offset;
        const int written = EncodeDeviceRequest(buf.data(), static_cast<int>(buf.size()), at, *req);
        if (room < 40) {
            EXPECT_EQ(0, written);
            EXPECT_EQ(offset, at);
            EXPECT_EQ(0xCC, buf[offset]);
        } else {
            EXPECT_EQ(40, written);
            EXPECT_EQ(offset + 40, at);
        }
    }
    // The offset already lies beyond the buffer, so the room left is 64 - 70 = -6, which must not
    // be taken as a large unsigned number.
    int past = 70;
    uint8_t small[64];
    EXPECT_EQ(0, EncodeDeviceRequest(small, sizeof(small), past, *Request(REQ_GET_FIREWALL, 32)));
}

TEST(DeviceCodecTest, DecodesPortRepliesAndDiscoveryAnswers)
{
    const Bytes firewall = CWireBuilder::Message(0x1A03, 0, CWireBuilder().U32(1).U32(9000).bytes());
    std::unique_ptr<tagCfgReply> reply(new tagCfgReply());
    int offset = 0;
    ASSERT_EQ(16, DecodeDeviceReply(firewall.data(), static_cast<int>(firewall.size()), offset, *reply));
    EXPECT_EQ(16, offset);
    EXPECT_EQ(0x1A03, reply->code);
    EXPECT_EQ(1u, reply->parm.words.first);
    EXPECT_EQ(9000u, reply->parm.words.second);

    tagDiscoveryAnswerSpec s;
    s.code = 0x1111;
    const Bytes answer = BuildDiscoveryAnswer(s);
    reply.reset(new tagCfgReply());
    // The first decode left the offset at 16, and the answer is a separate buffer read from its
    // start.
    offset = 0;
    ASSERT_EQ(158, DecodeDeviceReply(answer.data(), static_cast<int>(answer.size()), offset, *reply));
    EXPECT_STREQ("TELVA", reply->parm.discovery.model);
    EXPECT_EQ(9000u, reply->parm.discovery.settingsPort);
}

TEST(DeviceCodecTest, RefusesCutBodiesAndSkipsOtherCodes)
{
    struct {
        const char* name;
        Bytes bytes;
        int result;
    } cases[] = {
        {"port reply cut", CWireBuilder::Message(0x1A01, 0, CWireBuilder().U32(8000).bytes()), -1},
        {"status only", CWireBuilder::Message(0x1A01, ERR_PASSWORD, {}), -1},
        {"header cut", Bytes{0x1A, 0x01, 0x00}, -1},
        {"address-change reply", CWireBuilder::Message(0x1102, 0, {}), 0},
        {"device information", CWireBuilder::Message(0x1104, 0, Bytes(152, 0)), 0},
    };
    for (const auto& c : cases) {
        std::unique_ptr<tagCfgReply> reply(new tagCfgReply());
        int offset = 0;
        EXPECT_EQ(c.result, DecodeDeviceReply(c.bytes.data(), static_cast<int>(c.bytes.size()), offset, *reply)) << c.name;
        EXPECT_EQ(0, offset) << c.name;
        // The cut port reply does hold 8000 as its first word, so this fails if words are stored
        // before the whole body is known to be there.
        EXPECT_EQ(0u, reply->parm.words.first) << c.name;
    }
    std::unique_ptr<tagCfgReply> reply(new tagCfgReply());
    const Bytes refused = CWireBuilder::Message(0x1A01, ERR_PASSWORD, {});
    int offset = 0;
    // The result is not checked again, as the table has the same message returning -1; what
    // matters here is that the header fields are filled in even then.
    DecodeDeviceReply(refused.data(), static_cast<int>(refused.size()), offset, *reply);
    EXPECT_EQ(ERR_PASSWORD, reply->status) << "a refused query still tells its status";
}

}  // namespace
