/*
 * Writes numbers and byte runs into a borrowed buffer, with one check, Room, in front of every
 * store. The Put methods go through the template Put, which also advances the offset, while the
 * Patch methods store at a given place and leave it alone.
 */
#include "protocol/ByteWriter.h"

#include <cstring>

namespace {

// Fills from the last byte backward, taking the low byte each time: 0x0102 with width 2 stores 02
// at p[1], then 01 at p[0].
void StoreBig(uint8_t* p, uint64_t value, int width)
{
    for (int i = width - 1; i >= 0; --i) {
        p[i] = static_cast<uint8_t>(value);
        value >>= 8;
    }
}

void StoreLittle(uint8_t* p, uint64_t value, int width)
{
    for (int i = 0; i < width; ++i) {
        p[i] = static_cast<uint8_t>(value);
        value >>= 8;
    }
}

}  // namespace

bool CByteWriter::Room(size_t at, size_t n)
{
    // The order matters: at is compared first, so m_nSize - at cannot wrap.
    if (m_bFailed || at > m_nSize || n > m_nSize - at) {
        m_bFailed = true;
        return false;
    }
    return true;
}

template <class Store>
bool CByteWriter::Put(size_t n, Store store)
{
    if (!Room(m_nOffset, n))
        return false;
    store(m_pData + m_nOffset);
    m_nOffset += n;
    return true;
}

bool CByteWriter::PutU8(uint8_t value)
{
    return Put(1, [&](uint8_t* p) { *p = value; });
}

bool CByteWriter::PutU16(uint16_t value)
{
    return Put(2, [&](uint8_t* p) { StoreBig(p, value, 2); });
}

bool CByteWriter::PutU32(uint32_t value)
{
    return Put(4, [&](uint8_t* p) { StoreBig(p, value, 4); });
}

bool CByteWriter::PutU64(uint64_t value)
{
    return Put(8, [&](uint8_t* p) { StoreBig(p, value, 8); });
}

bool CByteWriter::PutLE16(uint16_t value)
{
    return Put(2, [&](uint8_t* p) { StoreLittle(p, value, 2); });
}

bool CByteWriter::PutLE32(uint32_t value)
{
    return Put(4, [&](uint8_t* p) { StoreLittle(p, value, 4); });
}

bool CByteWriter::PutLE64(uint64_t value)
{
    return Put(8, [&](uint8_t* p) { StoreLittle(p, value, 8); });
}

bool CByteWriter::PutBytes(const void* source, size_t n)
{
    return Put(n, [&](uint8_t* p) {
        if (n)
            std::memcpy(p, source, n);
    });
}

bool CByteWriter::PutZeros(size_t n)
{
    return Put(n, [&](uint8_t* p) {
        if (n)
            std::memset(p, 0, n);
    });
}

bool CByteWriter::PatchU32(size_t at, uint32_t value)
{
    // A patch outside the buffer fails the writer for later writes too.
    if (!Room(at, 4))
        return false;
    StoreBig(m_pData + at, value, 4);
    return true;
}

bool CByteWriter::PatchLE32(size_t at, uint32_t value)
{
    if (!Room(at, 4))
        return false;
    StoreLittle(m_pData + at, value, 4);
    return true;
}

bool CByteWriter::Skip(size_t n)
{
    return Put(n, [](uint8_t*) {});
}

bool CByteWriter::Seek(size_t offset)
{
    // Zero bytes of room still allow the very end as a position.
    if (!Room(offset, 0))
        return false;
    m_nOffset = offset;
    return true;
}

CByteWriter AppendWriter(std::vector<uint8_t>& out, size_t n)
{
    const size_t at = out.size();
    // resize may move the bytes, so data() is taken only after it.
    out.resize(at + n);
    return CByteWriter(out.data() + at, n);
}
