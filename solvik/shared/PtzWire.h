// The part of the pan-tilt-zoom connection that recorders and cameras speak
// alike: the login, the move message and the statuses after which a client
// drops the connection. Each library adds its own command set on top.
#pragma once

#include <cstdint>

constexpr uint16_t REQ_PTZ_LOGIN = 0x2010;
constexpr uint16_t REQ_PTZ_LOGOUT = 0x2011;

// Laid out like the move message, byte for byte.
#pragma pack(push, 1)
struct req_eptz_act_move_t {
    uint16_t command;  // the device's press, repeat or release code
    uint16_t status;
    uint32_t length;
    uint16_t channel;  // stamped by the client
    uint16_t action;
    uint8_t xSpeed;
    uint8_t ySpeed;
};
#pragma pack(pop)
static_assert(sizeof(req_eptz_act_move_t) == 14, "req_eptz_act_move_t is 14 bytes");

// The largest reply of a pan-tilt-zoom connection: the recorder's
// information reply (two byte counts of entries of 25 and 29 bytes) fits.
constexpr uint32_t kMaxPtzMsgBody = 16384;

constexpr int kPtzLoginSize = 41;
constexpr int kPtzMoveSize = 14;

// The MD4 digests of two 16-byte fields (user name, password), taken under
// the process-wide digest lock; the fields need not be terminated.
void PutFieldDigests(uint8_t* buffer, int& offset, const char first[16], const char second[16]);

// Each writes one request at buffer + offset and returns its length.
int EncodePtzLogin(uint8_t* buffer, int& offset, const char user[16], const char password[16], uint8_t channel);
int EncodePtzMove(uint8_t* buffer, int& offset, const req_eptz_act_move_t& record);

// The statuses after which a pan-tilt-zoom client closes its socket before
// reporting: refused login or connection, user limit, connect, send and
// time-out failures.
bool PtzClosesOn(uint16_t code);
