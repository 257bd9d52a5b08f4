/*
 * Converts the text device and audio records between their structs and the bytes of the recorder's
 * requests. Multi-byte numbers travel high byte first, and fields are copied one by one because
 * the structs hold padding and a different field order. Decoding tolerates short bodies; encoding
 * produces a body of fixed size.
 */
#include "tessaly/pages/system/SystemRecords.h"

#include <algorithm>
#include <cctype>
#include <cstring>

tagTextDeviceParm DecodeTextDevice(const uint8_t* body, size_t length)
{
    uint8_t wire[kTextDeviceReadBody] = {};
    if (body)
        std::memcpy(wire, body, std::min(length, sizeof(wire)));
    // The read body carries no device byte, so device stays 0 here and the caller has to set it
    // before EncodeTextDevice.
    tagTextDeviceParm p{};
    p.flags = static_cast<uint16_t>((wire[0] << 8) | wire[1]);
    p.deviceIndex = wire[2];
    p.cameraIndex = wire[3];
    std::memcpy(p.header1, wire + 4, 64);
    std::memcpy(p.header2, wire + 68, 64);
    std::memcpy(p.delimiter, wire + 132, 9);
    p.timeout = static_cast<uint16_t>((wire[141] << 8) | wire[142]);
    p.lines = static_cast<uint16_t>((wire[143] << 8) | wire[144]);
    return p;
}

std::vector<uint8_t> EncodeTextDevice(const tagTextDeviceParm& p)
{
    std::vector<uint8_t> out;
    out.reserve(kTextDeviceWriteBody);
    out.push_back(p.device);
    out.push_back(static_cast<uint8_t>(p.flags >> 8));
    out.push_back(static_cast<uint8_t>(p.flags));
    out.push_back(p.deviceIndex);
    out.push_back(p.cameraIndex);
    out.insert(out.end(), p.header1, p.header1 + 64);
    out.insert(out.end(), p.header2, p.header2 + 64);
    out.insert(out.end(), p.delimiter, p.delimiter + 9);
    for (uint16_t w : {p.timeout, p.lines}) {
        out.push_back(static_cast<uint8_t>(w >> 8));
        out.push_back(static_cast<uint8_t>(w));
    }
    return out;
}

// Stops at the first zero byte or at size, so a full field needs no terminator; an empty text
// passes.
bool IsHexDelimiter(const char* text, size_t size)
{
    for (size_t i = 0; i < size && text[i]; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(text[i])))
            return false;
    return true;
}

int DecodeAudioChannel(const uint8_t* body, size_t length, tagAudioEntry out[kAudioPeriods])
{
    if (!body)
        return 0;
    // A partial entry at the end is dropped: 10 bytes give 10 / 4 = 2 entries. Longer bodies are
    // capped at four.
    const int count = static_cast<int>(std::min<size_t>(length / kAudioWireEntry, kAudioPeriods));
    for (int p = 0; p < count; ++p) {
        const uint8_t* e = body + static_cast<size_t>(p) * kAudioWireEntry;
        out[p].flags = static_cast<uint16_t>((e[0] << 8) | e[1]);
        // On the wire spare comes before gain, the reverse of the struct.
        out[p].spare = e[2];
        out[p].gain = e[3];
    }
    return count;
}

std::vector<uint8_t> EncodeAudioChannel(uint8_t channel, const tagAudioEntry entries[kAudioPeriods])
{
    std::vector<uint8_t> out;
    out.reserve(kAudioWriteBody);
    out.push_back(channel);
    for (int p = 0; p < kAudioPeriods; ++p) {
        out.push_back(static_cast<uint8_t>(entries[p].flags >> 8));
        out.push_back(static_cast<uint8_t>(entries[p].flags));
        out.push_back(entries[p].spare);
        out.push_back(entries[p].gain);
    }
    return out;
}
