/*
 * Checks three pieces of the PTZ wire code: which status codes end the connection, how the user
 * and password fields are digested, and the exact bytes of a move record. Expected digests come
 * from MD4Digest over the full 16-byte fields.
 */
#include "support/Gtest.h"

#include "peers/WireBuilder.h"
#include "solvik/shared/NetCodes.h"
#include "solvik/shared/PtzWire.h"
#include "protocol/Md4.h"

#include <cstring>
#include <vector>

namespace {

TEST(PtzWire, ClosesOnlyOnTheCloseList)
{
    const uint16_t closing[] = {ST_AUTH_FAILED, ST_CONNECT_REFUSED, ST_USER_LIMIT, NET_ERR_CONNECT, NET_ERR_SEND,
                                NET_ERR_TIMEOUT};
    const uint16_t staying[] = {0, ST_VIDEO_LOSS, ST_CH_DISABLED, ST_NO_PERMISSION, ST_PASSWORD_REFUSED,
                                ST_ALREADY_CONNECTED, NET_ERR_CLOSED, 0xF404, 0xE890};
    for (uint16_t code : closing)
        EXPECT_TRUE(PtzClosesOn(code)) << std::hex << code;
    for (uint16_t code : staying)
        EXPECT_FALSE(PtzClosesOn(code)) << std::hex << code;
}

TEST(PtzWire, FieldDigestsOfUnterminatedFields)
{
    // All 16 characters are used and no terminator follows, so a string function would read past
    // the field.
    const char user[16] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n', 'o', 'p'};
    const char password[16] = "x";
    uint8_t buffer[40];
    // Starting at 4 shows that the offset is honoured: two 16-byte digests bring it to 36.
    int offset = 4;
    PutFieldDigests(buffer, offset, user, password);
    ASSERT_EQ(offset, 36);
    uint8_t expected[16];
    MD4Digest(user, 16, expected);
    EXPECT_EQ(std::memcmp(buffer + 4, expected, 16), 0);
    // The zero padding is digested too, not just the one character.
    uint8_t padded[16] = {'x'};
    MD4Digest(padded, 16, expected);
    EXPECT_EQ(std::memcmp(buffer + 20, expected, 16), 0);
}

TEST(PtzWire, MoveRecordIsLaidOutLikeTheMessage)
{
    EXPECT_EQ(sizeof(req_eptz_act_move_t), static_cast<size_t>(kPtzMoveSize));
    // The encoder writes status 0 and length 6, ignoring 0x5555 and 99. Multi-byte fields go out
    // high byte first, so 0x0102 becomes 1, 2.
    req_eptz_act_move_t move = {0x2012, 0x5555, 99, 4, 0x0102, 9, 8};  // status and length are the encoder's
    uint8_t buffer[kPtzMoveSize];
    int offset = 0;
    ASSERT_EQ(EncodePtzMove(buffer, offset, move), kPtzMoveSize);
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + offset),
              (std::vector<uint8_t>{0x20, 0x12, 0, 0, 0, 0, 0, 6, 0, 4, 1, 2, 9, 8}));
}

}  // namespace
