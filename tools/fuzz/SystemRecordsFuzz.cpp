// The System Settings page's generic-request bodies from a recorder: the
// text input device record and one audio channel's entries. A body of any
// length is read within itself; what it lacks stays 0; the record written
// back has its fixed size and reads back the same.
//
// Input: one selector byte (bit 0: audio, else text device), then the body.
#include "FuzzSupport.h"

#include "tessaly/pages/system/SystemRecords.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CFuzzInput in(data, size);
    const uint8_t selector = in.Byte();
    CExactCopy body(in.here(), in.remaining());
    if (selector & 1) {
        tagAudioEntry entries[kAudioPeriods] = {};
        const int taken = DecodeAudioChannel(body.data(), body.size(), entries);
        FUZZ_CHECK(taken >= 0 && taken <= kAudioPeriods);
        FUZZ_CHECK(static_cast<size_t>(taken) == std::min<size_t>(body.size() / kAudioWireEntry, kAudioPeriods));
        for (int p = taken; p < kAudioPeriods; ++p)
            FUZZ_CHECK(entries[p].flags == 0 && entries[p].gain == 0 && entries[p].spare == 0);
        const std::vector<uint8_t> written = EncodeAudioChannel(selector, entries);
        FUZZ_CHECK(written.size() == kAudioWriteBody && written[0] == selector);
        const size_t compared = static_cast<size_t>(taken) * kAudioWireEntry;
        FUZZ_CHECK(std::memcmp(written.data() + 1, body.data(), compared) == 0);
        return 0;
    }
    const tagTextDeviceParm parm = DecodeTextDevice(body.data(), body.size());
    const std::vector<uint8_t> written = EncodeTextDevice(parm);
    FUZZ_CHECK(written.size() == kTextDeviceWriteBody);
    // The write body is the device byte, then the read body's fields.
    const size_t compared = std::min(body.size(), kTextDeviceReadBody);
    FUZZ_CHECK(std::memcmp(written.data() + 1, body.data(), compared) == 0);
    for (size_t i = compared; i < kTextDeviceReadBody; ++i)
        FUZZ_CHECK(written[1 + i] == 0);
    CExactCopy again(written.data() + 1, written.size() - 1);
    const tagTextDeviceParm back = DecodeTextDevice(again.data(), again.size());
    FUZZ_CHECK(std::memcmp(&back, &parm, sizeof(back)) == 0);
    FUZZ_CHECK(IsHexDelimiter(back.delimiter, sizeof(back.delimiter)) ==
               IsHexDelimiter(parm.delimiter, sizeof(parm.delimiter)));
    return 0;
}
