/*
 * Puts and gets wire values by laying a short-lived CByteWriter or CByteReader over exactly the
 * bytes concerned, then moving the caller's offset past them. A message is built in order:
 * BeginMessage writes the header with length 0, the Put helpers append the body at the same
 * offset, and EndMessage goes back to fill in the length. The header's layout lives in one walk
 * that serves both reading and writing.
 */
#include "protocol/WireFormat.h"

#include "protocol/FieldWalk.h"

#include <atomic>
#include <cstring>

namespace {

// Atomic because each BeginMessage stores it again, whatever thread builds the message; relaxed
// order is enough, as no other data is published through it.
std::atomic<bool> g_HostIsBigEndian{false};

// The writer and reader over the `width` bytes at buffer + offset: the
// caller sized the buffer, so they always hold them.
CByteWriter WriterAt(uint8_t* buffer, int offset, int width)
{
    return CByteWriter(buffer + offset, static_cast<size_t>(width));
}

CByteReader ReaderAt(const uint8_t* buffer, int offset, int width)
{
    return CByteReader(buffer + offset, static_cast<size_t>(width));
}

// A template over both the walker and the header, so that the writer can walk a const header and
// the reader a mutable one. The order here is the wire layout: 2 + 2 + 4 bytes make up
// kNetMsgHeaderSize.
template <class Io, class Header>
void WalkNetMsgHeader(Io& io, Header& h)
{
    io.U16(h.command);
    io.U16(h.status);
    io.U32(h.length);
}

}  // namespace

bool HostIsBigEndian() { return g_HostIsBigEndian.load(std::memory_order_relaxed); }

void InitByteOrder()
{
    // The network form of 1 equals 1 only on a big-endian host.
    const uint8_t net[4] = {0, 0, 0, 1};
    uint32_t asHost;
    // A little-endian host reads these bytes as 0x01000000.
    std::memcpy(&asHost, net, 4);
    g_HostIsBigEndian.store(asHost == 1u, std::memory_order_relaxed);
}

void PutZeros(uint8_t* buffer, int& offset, int n)
{
    // Zero or less writes nothing and leaves the offset alone; a negative count would otherwise
    // become a huge size_t.
    if (n <= 0)
        return;
    WriterAt(buffer, offset, n).PutZeros(static_cast<size_t>(n));
    offset += n;
}

void PutU8(uint8_t* buffer, int& offset, uint8_t value)
{
    WriterAt(buffer, offset, 1).PutU8(value);
    offset += 1;
}

void PutU16(uint8_t* buffer, int& offset, uint16_t value)
{
    WriterAt(buffer, offset, 2).PutU16(value);
    offset += 2;
}

void PutU32(uint8_t* buffer, int& offset, uint32_t value)
{
    WriterAt(buffer, offset, 4).PutU32(value);
    offset += 4;
}

void PutBytes(uint8_t* buffer, int& offset, const void* source, int n)
{
    if (n <= 0)
        return;
    WriterAt(buffer, offset, n).PutBytes(source, static_cast<size_t>(n));
    offset += n;
}

void GetU8(const uint8_t* buffer, int& offset, uint8_t& out)
{
    ReaderAt(buffer, offset, 1).GetU8(out);
    offset += 1;
}

void GetU16(const uint8_t* buffer, int& offset, uint16_t& out)
{
    ReaderAt(buffer, offset, 2).GetU16(out);
    offset += 2;
}

void GetU32(const uint8_t* buffer, int& offset, uint32_t& out)
{
    ReaderAt(buffer, offset, 4).GetU32(out);
    offset += 4;
}

void GetBytes(const uint8_t* buffer, int& offset, void* destination, int n)
{
    if (n <= 0)
        return;
    ReaderAt(buffer, offset, n).GetBytes(destination, static_cast<size_t>(n));
    offset += n;
}

// The value comes back both in `out` and as the result, widened to int and so never negative.
int PeekU16(const uint8_t* buffer, int offset, int& out)
{
    uint16_t value = 0;
    ReaderAt(buffer, offset, 2).GetU16(value);
    out = value;
    return out;
}

void PutLE32(uint8_t* buffer, int& offset, uint32_t value)
{
    WriterAt(buffer, offset, 4).PutLE32(value);
    offset += 4;
}

void GetLE32(const uint8_t* buffer, int& offset, uint32_t& out)
{
    ReaderAt(buffer, offset, 4).GetLE32(out);
    offset += 4;
}

void PackLE32(uint32_t value, uint8_t out[4])
{
    CByteWriter(out, 4).PutLE32(value);
}

uint32_t UnpackLE32(const uint8_t in[4])
{
    uint32_t value = 0;
    CByteReader(in, 4).GetLE32(value);
    return value;
}

void PackLE64(uint32_t value, uint8_t out[8])
{
    CByteWriter(out, 8).PutLE64(value);
}

void BeginMessage(uint8_t* buffer, int& offset, uint16_t command, uint16_t status)
{
    InitByteOrder();
    CByteWriter w = WriterAt(buffer, offset, kNetMsgHeaderSize);
    PutNetMsgHeader(w, tagNetMsgHeader{command, status, 0});
    offset += kNetMsgHeaderSize;
}

int EndMessage(uint8_t* buffer, int start, int offset)
{
    // The length field sits 4 bytes into the header, behind command and status. With start 0 and
    // offset 20 it receives 12, and 20 is returned.
    WriterAt(buffer, start, kNetMsgHeaderSize).PatchU32(4, static_cast<uint32_t>(offset - start - kNetMsgHeaderSize));
    return offset - start;
}

void GetNetMsgHeader(const uint8_t* buffer, int& offset, tagNetMsgHeader& out)
{
    CByteReader r = ReaderAt(buffer, offset, kNetMsgHeaderSize);
    ReadNetMsgHeader(r, out);
    offset += kNetMsgHeaderSize;
}

bool ReadNetMsgHeader(CByteReader& r, tagNetMsgHeader& out)
{
    return ReadFields(r, ByteOrder::kBig, out, WalkNetMsgHeader);
}

bool PutNetMsgHeader(CByteWriter& w, const tagNetMsgHeader& header)
{
    return WriteFields(w, ByteOrder::kBig, header, WalkNetMsgHeader);
}
