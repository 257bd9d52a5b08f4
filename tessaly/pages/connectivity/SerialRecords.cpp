/*
 * Turns the serial port's byte bodies into records and back. The decoders check the body against
 * its length before reading, so a null or short one gives empty text, empty lists or zero fields.
 * Two-byte values travel high byte first in both directions.
 */
#include "tessaly/pages/connectivity/SerialRecords.h"

#include <cstring>

namespace {

std::string TextOf(const uint8_t* bytes, size_t size)
{
    size_t n = 0;
    while (n < size && bytes[n] != 0)
        ++n;
    return std::string(reinterpret_cast<const char*>(bytes), n);
}

}  // namespace

SerialListResult DecodeSerialDevices(const uint8_t* body, size_t length, tagSerialDeviceList& out)
{
    for (auto& names : out.names)
        names.clear();
    if (!body || length < 2)
        return SerialListResult::Ok;
    const unsigned count = body[1];
    size_t at = 2;
    for (unsigned i = 0; i < count; ++i) {
        // An entry takes 33 bytes. With a length of 68, entries start at 2 and 35; a third would
        // end at 101, so the loop stops whatever the count says.
        if (at + 1 + kSerialNameSize > length)
            break;
        const uint8_t kind = body[at];
        if (kind > 3)
            return SerialListResult::InvalidKind;
        const std::string name = TextOf(body + at + 1, kSerialNameSize);
        // Moves on before the kind is looked at again, so an entry that is passed over still uses
        // up its bytes and the next one is read from its own start.
        at += 1 + kSerialNameSize;
        if (kind >= kSerialKinds || out.names[kind].size() >= static_cast<size_t>(kSerialNamesPerKind))
            continue;
        out.names[kind].push_back(name);
    }
    return SerialListResult::Ok;
}

tagSerialPortParm DecodeSerialPort(const uint8_t* body, size_t length)
{
    uint8_t b[kSerialReplySize] = {};
    if (body)
        std::memcpy(b, body, length < sizeof(b) ? length : sizeof(b));
    tagSerialPortParm parm{};
    parm.device = b[0];
    parm.valueA = static_cast<uint16_t>((b[1] << 8) | b[2]);
    parm.valueB = b[3];
    parm.parity = b[4];
    parm.stopBits = b[5];
    parm.dataBits = b[6];
    parm.baudRate = static_cast<uint16_t>((b[7] << 8) | b[8]);
    return parm;
}

std::vector<uint8_t> EncodeSerialPort(const tagSerialPortParm& parm)
{
    // The leading 0 puts each field one byte later than in the reply, so a reply body cannot be
    // sent back as it came.
    return {0,
            parm.device,
            static_cast<uint8_t>(parm.valueA >> 8),
            static_cast<uint8_t>(parm.valueA & 0xFF),
            parm.valueB,
            parm.parity,
            parm.stopBits,
            parm.dataBits,
            static_cast<uint8_t>(parm.baudRate >> 8),
            static_cast<uint8_t>(parm.baudRate & 0xFF),
            0};
}

std::string DecodeInitialCommand(const uint8_t* body, size_t length)
{
    if (!body)
        return std::string();
    const size_t size = length < kInitialCommandSize - 1 ? length : kInitialCommandSize - 1;
    return TextOf(body, size);
}
