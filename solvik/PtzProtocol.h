// The pan-tilt-zoom requests of a recorder channel's camera.
#pragma once

#include "solvik/DVrProtocol.h"

#include <cstdint>

// Laid out like the move message.
struct req_eptz_act_move_t {
    uint16_t command;  // REQ_PTZ_PRESS, REQ_PTZ_REPEAT or REQ_PTZ_RELEASE
    uint16_t status;
    uint32_t length;
    uint16_t channel;  // stamped by the client
    uint16_t action;
    uint8_t xSpeed;
    uint8_t ySpeed;
};

constexpr int kPtzLoginSize = 41;
constexpr int kPtzHeaderOnlySize = 8;
constexpr int kPtzMoveSize = 14;
constexpr int kPtzMaxRequest = 64;  // a buffer this long holds any request

// Each writes one request at buffer + offset and returns its length.
int EncodePtzLogin(uint8_t* buffer, int& offset, const char user[16], const char password[16], uint8_t channel);
int EncodePtzHeaderOnly(uint8_t* buffer, int& offset, uint16_t command);  // logout, keep-alive
int EncodePtzInfo(uint8_t* buffer, int& offset, uint16_t value);
int EncodePtzMove(uint8_t* buffer, int& offset, const req_eptz_act_move_t& record);
int EncodePtzPreset(uint8_t* buffer, int& offset, uint16_t channel, uint16_t preset);
int EncodePtzAux(uint8_t* buffer, int& offset, uint16_t channel, uint16_t first, uint16_t second);
