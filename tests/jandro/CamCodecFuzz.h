// One fuzz input through the camera codec: the bytes arrive in cuts, every
// complete message goes to the parser of its code, and each result is
// checked against the message it came from. Shared by the libFuzzer target
// (tools/fuzz) and the corpus replay test.
#pragma once

#include <cstddef>
#include <cstdint>

int CamCodecFuzzOne(const uint8_t* data, size_t size);
