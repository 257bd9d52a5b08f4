// Wire primitives of the device protocols: big-endian put and get at a
// running offset, the 8-byte message header, and the little-endian words
// of the registration-server messages and of the digest.
//
// These helpers are the protocols' own names, written on CByteWriter and
// CByteReader so that byte order is coded once. They take no buffer size
// and so check nothing: an encoder sizes its buffer for the largest
// message it builds. Bytes that come from a peer or a file are read
// through a CByteReader (ByteReader.h), never through the Get helpers here,
// and a record whose size is not fixed is written through a CByteWriter.
#pragma once

#include <cstdint>

class CByteReader;
class CByteWriter;

// True when the host is big-endian; set by InitByteOrder. The helpers give
// network order on either host whatever the flag says.
bool HostIsBigEndian();
void InitByteOrder();

void PutZeros(uint8_t* buffer, int& offset, int n);
void PutU8(uint8_t* buffer, int& offset, uint8_t value);
void PutU16(uint8_t* buffer, int& offset, uint16_t value);
void PutU32(uint8_t* buffer, int& offset, uint32_t value);
void PutBytes(uint8_t* buffer, int& offset, const void* source, int n);

void GetU8(const uint8_t* buffer, int& offset, uint8_t& out);
void GetU16(const uint8_t* buffer, int& offset, uint16_t& out);
void GetU32(const uint8_t* buffer, int& offset, uint32_t& out);
void GetBytes(const uint8_t* buffer, int& offset, void* destination, int n);

// Reads the big-endian u16 at an absolute offset, moving no running offset.
int PeekU16(const uint8_t* buffer, int offset, int& out);

// Little-endian words of the registration-server messages.
void PutLE32(uint8_t* buffer, int& offset, uint32_t value);
void GetLE32(const uint8_t* buffer, int& offset, uint32_t& out);

// Little-endian words at a fixed place (the digest's block words).
void PackLE32(uint32_t value, uint8_t out[4]);
uint32_t UnpackLE32(const uint8_t in[4]);
// The value as a 64-bit little-endian number whose high word is zero (the
// bit count that closes an MD4 message).
void PackLE64(uint32_t value, uint8_t out[8]);

// Every device-protocol message starts with this header, all big-endian.
struct tagNetMsgHeader {
    uint16_t command;  // a reply carries command + 0x100 or + 0x1000
    uint16_t status;   // 0, a request flag, or a reply's status code
    uint32_t length;   // body bytes after the header
};
constexpr int kNetMsgHeaderSize = 8;

// Opens a message: header with a zero length placeholder. Returns the
// offset of the first body byte.
void BeginMessage(uint8_t* buffer, int& offset, uint16_t command, uint16_t status);
// Closes a message begun at `start`: writes the body length into the
// header and returns the total length.
int EndMessage(uint8_t* buffer, int start, int offset);

// Reads the header at `offset` (0 in every caller), which then stands 8
// further on. The caller holds the 8 header bytes.
void GetNetMsgHeader(const uint8_t* buffer, int& offset, tagNetMsgHeader& out);

// The header read or written whole through a checked reader or writer,
// the one place that knows its field order: false (and `out` unchanged)
// when fewer than 8 bytes or less room remain.
bool ReadNetMsgHeader(CByteReader& r, tagNetMsgHeader& out);
bool PutNetMsgHeader(CByteWriter& w, const tagNetMsgHeader& header);
