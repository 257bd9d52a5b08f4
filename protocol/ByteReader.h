// The one reader through which every decoder takes bytes from a peer or a
// file. It knows where the data ends: a read that would pass the end fails,
// leaves the output untouched and makes every later read fail too, so a
// decoder can read a whole record and check ok() once.
#pragma once

#include <cstddef>
#include <cstdint>

class CByteReader {
public:
    CByteReader(const void* data, size_t size) : m_pData(static_cast<const uint8_t*>(data)), m_nSize(size) {}

    bool GetU8(uint8_t& out);
    bool GetU16(uint16_t& out);    // big-endian
    bool GetU32(uint32_t& out);    // big-endian
    bool GetU64(uint64_t& out);    // big-endian
    bool GetLE16(uint16_t& out);
    bool GetLE32(uint32_t& out);
    bool GetLE64(uint64_t& out);
    bool GetBytes(void* destination, size_t n);
    // Lends a pointer to the next n bytes and moves past them.
    const uint8_t* Take(size_t n);
    bool Skip(size_t n);
    bool Seek(size_t offset);

    bool ok() const { return !m_bFailed; }
    size_t offset() const { return m_nOffset; }
    size_t size() const { return m_nSize; }
    size_t remaining() const { return m_bFailed ? 0 : m_nSize - m_nOffset; }
    const uint8_t* data() const { return m_pData; }

private:
    bool Need(size_t n);

    const uint8_t* m_pData;
    size_t m_nSize;
    size_t m_nOffset = 0;
    bool m_bFailed = false;
};
