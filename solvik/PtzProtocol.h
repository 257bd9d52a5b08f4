// The pan-tilt-zoom requests of a recorder channel's camera.
#pragma once

#include "solvik/DVrProtocol.h"
#include "solvik/shared/PtzWire.h"

#include <cstdint>

constexpr int kPtzHeaderOnlySize = 8;
constexpr int kPtzMaxRequest = 64;  // a buffer this long holds any request

// Each writes one request at buffer + offset and returns its length.
int EncodePtzHeaderOnly(uint8_t* buffer, int& offset, uint16_t command);  // logout, keep-alive
int EncodePtzInfo(uint8_t* buffer, int& offset, uint16_t value);
int EncodePtzPreset(uint8_t* buffer, int& offset, uint16_t channel, uint16_t preset);
int EncodePtzAux(uint8_t* buffer, int& offset, uint16_t channel, uint16_t first, uint16_t second);
