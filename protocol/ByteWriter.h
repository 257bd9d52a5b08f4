// The one writer through which every encoder puts a record, a message or a
// file header into bytes, the counterpart of CByteReader. It knows where its
// buffer ends: a write that would pass the end writes nothing, and every
// later write fails too, so an encoder can write a whole record and check
// ok() once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CByteWriter {
public:
    CByteWriter(void* data, size_t size) : m_pData(static_cast<uint8_t*>(data)), m_nSize(size) {}

    bool PutU8(uint8_t value);
    bool PutU16(uint16_t value);   // big-endian
    bool PutU32(uint32_t value);   // big-endian
    bool PutU64(uint64_t value);   // big-endian
    bool PutLE16(uint16_t value);
    bool PutLE32(uint32_t value);
    bool PutLE64(uint64_t value);
    bool PutBytes(const void* source, size_t n);
    bool PutZeros(size_t n);
    // A size known only later: the field is written first (as 0, say) and
    // patched at its offset once the size is known; the running offset
    // stays where it is.
    bool PatchU32(size_t at, uint32_t value);   // big-endian
    bool PatchLE32(size_t at, uint32_t value);
    // Moves past n bytes, leaving what they hold.
    bool Skip(size_t n);
    bool Seek(size_t offset);

    bool ok() const { return !m_bFailed; }
    size_t offset() const { return m_nOffset; }
    size_t size() const { return m_nSize; }
    size_t remaining() const { return m_bFailed ? 0 : m_nSize - m_nOffset; }
    uint8_t* data() const { return m_pData; }

private:
    // Whether n bytes fit at `at`; when not, the writer fails for good.
    bool Room(size_t at, size_t n);
    template <class Store>
    bool Put(size_t n, Store store);

    uint8_t* m_pData;
    size_t m_nSize;
    size_t m_nOffset = 0;
    bool m_bFailed = false;
};

// Grows `out` by n zero bytes and returns a writer over them, for a record
// whose size is found as it is built. The writer is good until `out` grows
// again.
CByteWriter AppendWriter(std::vector<uint8_t>& out, size_t n);
