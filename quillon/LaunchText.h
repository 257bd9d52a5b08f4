// The text with which the live program hands a recorder, a channel and an
// event time to the playback program:
//   auto NAME SERIAL ADDRESS PHONE MAC DIALIN USER PASSWORD PORT CHANNEL TIME
// Texts are single words: a blank inside one travels as the byte 0x04 and
// an empty text as "none". It holds the live password, so it goes to the
// playback program's window only, never onto a command line.
#pragma once

#include "solvik/DVrInfo.h"

#include <cstdint>
#include <string>

constexpr size_t kLaunchBufferSize = 4096;
constexpr char kLaunchBlank = 0x04;

// "NoneInfo" without a record.
std::string BuildLaunchText(const tagDVrInfo* record, int channel, uint32_t eventTime);
