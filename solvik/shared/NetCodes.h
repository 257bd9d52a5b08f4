// What the recorder clients and the camera clients have in common on the
// wire and towards their owners: status codes, the messages posted to an
// owner window or thread, and the 32-byte credentials record.
#pragma once

#include <cstdint>

// ---- status codes ---------------------------------------------------------
// From the device, in a reply's status word.
constexpr uint16_t ST_AUTH_FAILED = 0xF301;
constexpr uint16_t ST_CONNECT_REFUSED = 0xF302;
constexpr uint16_t ST_VIDEO_LOSS = 0xF304;
constexpr uint16_t ST_USER_LIMIT = 0xF305;
constexpr uint16_t ST_CH_DISABLED = 0xF306;
constexpr uint16_t ST_NO_PERMISSION = 0xF307;
constexpr uint16_t ST_PASSWORD_REFUSED = 0xF308;
constexpr uint16_t ST_HDD_NOT_FOUND = 0xF30A;
constexpr uint16_t ST_ALREADY_CONNECTED = 0xF30B;
constexpr uint16_t ST_SERVER_ERROR = 0xF30C;
constexpr uint16_t ST_IN_USE = 0xF30D;
constexpr uint16_t ST_SECTOR_ERROR = 0xF311;
constexpr uint16_t ST_NO_DATA = 0xF312;
constexpr uint16_t ST_POSITION = 0xF313;
// Raised by the clients.
constexpr uint16_t NET_ERR_CONNECT = 0xF401;
constexpr uint16_t NET_ERR_CLOSED = 0xF402;
constexpr uint16_t NET_ERR_SEND = 0xF403;
constexpr uint16_t NET_ERR_TIMEOUT = 0xF405;

// ---- messages to the owner (WM_USER is 0x0400) ----------------------------
constexpr unsigned kWmUser = 0x0400;
constexpr unsigned WM_NET_SOCKET = kWmUser + 1;
constexpr unsigned WM_DVR_FRAME = kWmUser + 6;
constexpr unsigned WM_NET_ERROR = kWmUser + 8;
constexpr unsigned WM_PTZ_ERROR = kWmUser + 10;
constexpr unsigned WM_PTZ_ACK = kWmUser + 11;
constexpr unsigned WM_PTZ_INFO = kWmUser + 12;
constexpr unsigned WM_NET_NOTICE = kWmUser + 13;
constexpr unsigned WM_NET_ACK = kWmUser + 19;

// ---- credentials ----------------------------------------------------------
// Sent only as the MD4 digests of the two fields.
struct UserInfoParm {
    char user[16];      // zero-padded text, not necessarily terminated
    char password[16];
};
static_assert(sizeof(UserInfoParm) == 32, "UserInfoParm is 32 bytes");
