/*
 * Checks the PTZ request encoders byte for byte, without a connection. Each encoder writes into a
 * buffer of kPtzMaxRequest bytes, advances an offset that starts at 0 and returns the message
 * size. A message is an 8-byte header, made of command, zero word and 32-bit body length, followed
 * by the body, high byte first.
 */
#include "support/Gtest.h"

#include "peers/WireBuilder.h"
#include "solvik/PtzProtocol.h"
#include "protocol/Md4.h"

#include <vector>

namespace {

std::vector<uint8_t> Encoded(const uint8_t* buffer, int length) { return std::vector<uint8_t>(buffer, buffer + length); }

TEST(PtzProtocol, MoveIsFourteenBytes)
{
    req_eptz_act_move_t move = {REQ_PTZ_PRESS, 0, 0, 5, 3, 10, 20};
    uint8_t buffer[kPtzMaxRequest];
    int offset = 0;
    ASSERT_EQ(EncodePtzMove(buffer, offset, move), kPtzMoveSize);
    EXPECT_EQ(Encoded(buffer, offset),
              (std::vector<uint8_t>{0xE0, 0x11, 0, 0, 0, 0, 0, 6, 0x00, 0x05, 0x00, 0x03, 0x0A, 0x14}));
}

TEST(PtzProtocol, RequestsEncodeExactBytes)
{
    struct Case {
        const char* name;
        int (*encode)(uint8_t*, int&);
        std::vector<uint8_t> expected;
    };
    // Arguments whose two bytes differ expose a wrong byte order: preset 0x0107 must end in 1, 7.
    // For aux the last argument, 0x0C0D, comes before 0x0A0B.
    const Case cases[] = {
        {"preset", [](uint8_t* b, int& o) { return EncodePtzPreset(b, o, 2, 0x0107); },
         {0xE0, 0x14, 0, 0, 0, 0, 0, 6, 0, 2, 0, 0, 1, 7}},
        {"aux", [](uint8_t* b, int& o) { return EncodePtzAux(b, o, 2, 0x0A0B, 0x0C0D); },
         {0xE0, 0x90, 0, 0, 0, 0, 0, 6, 0, 2, 0x0C, 0x0D, 0x0A, 0x0B}},
        {"info", [](uint8_t* b, int& o) { return EncodePtzInfo(b, o, 0x1234); },
         {0x20, 0xE0, 0, 0, 0, 0, 0, 2, 0x12, 0x34}},
        {"logout", [](uint8_t* b, int& o) { return EncodePtzHeaderOnly(b, o, REQ_PTZ_LOGOUT); },
         {0x20, 0x11, 0, 0, 0, 0, 0, 0}},
        {"keep-alive", [](uint8_t* b, int& o) { return EncodePtzHeaderOnly(b, o, REQ_KEEPALIVE); },
         {0x20, 0x17, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint8_t buffer[kPtzMaxRequest];
        int offset = 0;
        const int n = c.encode(buffer, offset);
        EXPECT_EQ(n, offset);
        EXPECT_EQ(Encoded(buffer, n), c.expected);
    }
}

TEST(PtzProtocol, LoginIs41BytesWithDigestsAndChannel)
{
    // This name fills all 16 characters and has no terminating zero, so the encoder must stop at
    // the field size.
    const char user[16] = {'s', 'i', 'x', 't', 'e', 'e', 'n', '-', 'c', 'h', 'a', 'r', 's', '-', 'a', 'b'};
    const char password[16] = "pw";
    uint8_t buffer[kPtzMaxRequest];
    int offset = 0;
    ASSERT_EQ(EncodePtzLogin(buffer, offset, user, password, 7), kPtzLoginSize);
    uint8_t userDigest[16], passwordDigest[16];
    DigestField("sixteen-chars-ab", userDigest);
    DigestField("pw", passwordDigest);
    CWireBuilder expected;
    // The body length is 16 + 16 + 1 = 33, which with the 8-byte header gives the 41 bytes.
    expected.U16(0x2010).U16(0).U32(33).Bytes(userDigest, 16).Bytes(passwordDigest, 16).U8(7);
    EXPECT_EQ(Encoded(buffer, offset), expected.bytes());
}

}  // namespace
