// The Connectivity page's serial records from the recorder: the device
// list (every entry bounded by the body, at most 50 names a kind, names cut
// at 32 bytes, only kinds 0 to 2 kept) and the port settings (a short body
// leaves zeros; the settings written back carry exactly the nine bytes
// read between a leading and a closing zero), and the modem's initial
// command (at most 19 characters, no zero inside).
//
// Input: a selector byte (0 device list, 1 settings, 2 initial command),
// then the reply body.
#include "FuzzSupport.h"

#include "tessaly/pages/connectivity/SerialRecords.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CFuzzInput in(data, size);
    const uint8_t selector = in.Byte();
    const std::vector<uint8_t> payload = in.Rest();
    // An exact heap copy: a read past it is seen.
    std::unique_ptr<uint8_t[]> body(new uint8_t[payload.size() ? payload.size() : 1]);
    if (!payload.empty())
        std::memcpy(body.get(), payload.data(), payload.size());
    const uint8_t* bytes = payload.empty() ? nullptr : body.get();

    switch (selector % 3) {
    case 0: {
        tagSerialDeviceList list;
        if (DecodeSerialDevices(bytes, payload.size(), list) != SerialListResult::Ok)
            break;
        size_t names = 0;
        for (const auto& kind : list.names) {
            FUZZ_CHECK(kind.size() <= static_cast<size_t>(kSerialNamesPerKind));
            for (const std::string& name : kind) {
                FUZZ_CHECK(name.size() <= kSerialNameSize);
                FUZZ_CHECK(name.find('\0') == std::string::npos);
            }
            names += kind.size();
        }
        FUZZ_CHECK(names == 0 || 2 + names * (1 + kSerialNameSize) <= payload.size());
        break;
    }
    case 1: {
        const tagSerialPortParm parm = DecodeSerialPort(bytes, payload.size());
        const std::vector<uint8_t> written = EncodeSerialPort(parm);
        FUZZ_CHECK(written.size() == kSerialRequestSize);
        FUZZ_CHECK(written[0] == 0 && written[10] == 0);
        for (size_t i = 0; i < kSerialReplySize; ++i)
            FUZZ_CHECK(written[1 + i] == (i < payload.size() ? payload[i] : 0));
        break;
    }
    default: {
        const std::string command = DecodeInitialCommand(bytes, payload.size());
        FUZZ_CHECK(command.size() <= kInitialCommandSize - 1);
        FUZZ_CHECK(command.find('\0') == std::string::npos);
        FUZZ_CHECK(command.size() <= payload.size());
        break;
    }
    }
    return 0;
}
