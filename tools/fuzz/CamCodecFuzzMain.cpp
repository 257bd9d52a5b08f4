// libFuzzer entry of the camera codec; the checks live with the tests.
#include "jandro/CamCodecFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return CamCodecFuzzOne(data, size);
}
