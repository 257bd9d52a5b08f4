#include "protocol/WireFormat.h"

#include <atomic>
#include <cstring>

namespace {

std::atomic<bool> g_HostIsBigEndian{false};

uint16_t Swap16(uint16_t v) { return static_cast<uint16_t>((v >> 8) | (v << 8)); }

uint32_t Swap32(uint32_t v)
{
    return (v >> 24) | ((v >> 8) & 0x0000FF00u) | ((v << 8) & 0x00FF0000u) | (v << 24);
}

uint16_t ToNet16(uint16_t v) { return g_HostIsBigEndian.load(std::memory_order_relaxed) ? v : Swap16(v); }
uint32_t ToNet32(uint32_t v) { return g_HostIsBigEndian.load(std::memory_order_relaxed) ? v : Swap32(v); }

}  // namespace

bool HostIsBigEndian() { return g_HostIsBigEndian.load(std::memory_order_relaxed); }

void InitByteOrder()
{
    // The network form of 1 equals 1 only on a big-endian host.
    const uint8_t net[4] = {0, 0, 0, 1};
    uint32_t asHost;
    std::memcpy(&asHost, net, 4);
    g_HostIsBigEndian.store(asHost == 1u, std::memory_order_relaxed);
}

void PutZeros(uint8_t* buffer, int& offset, int n)
{
    if (n <= 0)
        return;
    std::memset(buffer + offset, 0, static_cast<size_t>(n));
    offset += n;
}

void PutU8(uint8_t* buffer, int& offset, uint8_t value) { buffer[offset++] = value; }

void PutU16(uint8_t* buffer, int& offset, uint16_t value)
{
    const uint16_t net = ToNet16(value);
    std::memcpy(buffer + offset, &net, 2);
    offset += 2;
}

void PutU32(uint8_t* buffer, int& offset, uint32_t value)
{
    const uint32_t net = ToNet32(value);
    std::memcpy(buffer + offset, &net, 4);
    offset += 4;
}

void PutBytes(uint8_t* buffer, int& offset, const void* source, int n)
{
    if (n <= 0)
        return;
    std::memcpy(buffer + offset, source, static_cast<size_t>(n));
    offset += n;
}

void GetU8(const uint8_t* buffer, int& offset, uint8_t& out) { out = buffer[offset++]; }

void GetU16(const uint8_t* buffer, int& offset, uint16_t& out)
{
    uint16_t net;
    std::memcpy(&net, buffer + offset, 2);
    out = ToNet16(net);
    offset += 2;
}

void GetU32(const uint8_t* buffer, int& offset, uint32_t& out)
{
    uint32_t net;
    std::memcpy(&net, buffer + offset, 4);
    out = ToNet32(net);
    offset += 4;
}

void GetBytes(const uint8_t* buffer, int& offset, void* destination, int n)
{
    if (n <= 0)
        return;
    std::memcpy(destination, buffer + offset, static_cast<size_t>(n));
    offset += n;
}

int PeekU16(const uint8_t* buffer, int offset, int& out)
{
    out = (buffer[offset] << 8) | buffer[offset + 1];
    return out;
}

void PutLE32(uint8_t* buffer, int& offset, uint32_t value)
{
    buffer[offset + 0] = static_cast<uint8_t>(value);
    buffer[offset + 1] = static_cast<uint8_t>(value >> 8);
    buffer[offset + 2] = static_cast<uint8_t>(value >> 16);
    buffer[offset + 3] = static_cast<uint8_t>(value >> 24);
    offset += 4;
}

void GetLE32(const uint8_t* buffer, int& offset, uint32_t& out)
{
    out = static_cast<uint32_t>(buffer[offset]) | (static_cast<uint32_t>(buffer[offset + 1]) << 8) |
          (static_cast<uint32_t>(buffer[offset + 2]) << 16) | (static_cast<uint32_t>(buffer[offset + 3]) << 24);
    offset += 4;
}

void BeginMessage(uint8_t* buffer, int& offset, uint16_t command, uint16_t status)
{
    InitByteOrder();
    PutU16(buffer, offset, command);
    PutU16(buffer, offset, status);
    PutZeros(buffer, offset, 4);
}

int EndMessage(uint8_t* buffer, int start, int offset)
{
    int at = start + 4;
    PutU32(buffer, at, static_cast<uint32_t>(offset - start - kNetMsgHeaderSize));
    return offset - start;
}

void GetNetMsgHeader(const uint8_t* buffer, int& offset, tagNetMsgHeader& out)
{
    GetU16(buffer, offset, out.command);
    GetU16(buffer, offset, out.status);
    GetU32(buffer, offset, out.length);
}
