/*
 * Reads numbers and byte runs from a borrowed buffer through one forward-moving offset. Reads and
 * skips ask Need first, which checks the room and records a failure, and they move the offset only
 * afterwards. Numbers are put together byte by byte, so neither the host's byte order nor the
 * alignment of the data matters.
 */
#include "protocol/ByteReader.h"

#include <cstring>

bool CByteReader::Need(size_t n)
{
    // Compares n with the bytes left instead of adding it to the offset, so a huge n cannot wrap
    // around.
    if (m_bFailed || n > m_nSize - m_nOffset) {
        m_bFailed = true;
        return false;
    }
    return true;
}

bool CByteReader::GetU8(uint8_t& out)
{
    if (!Need(1))
        return false;
    out = m_pData[m_nOffset++];
    return true;
}

bool CByteReader::GetU16(uint16_t& out)
{
    if (!Need(2))
        return false;
    const uint8_t* p = m_pData + m_nOffset;
    out = static_cast<uint16_t>((p[0] << 8) | p[1]);
    m_nOffset += 2;
    return true;
}

bool CByteReader::GetU32(uint32_t& out)
{
    if (!Need(4))
        return false;
    const uint8_t* p = m_pData + m_nOffset;
    out = (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
    m_nOffset += 4;
    return true;
}

bool CByteReader::GetU64(uint64_t& out)
{
    uint32_t high, low;
    // Checks all eight bytes first, so neither half can fail and a short buffer loses nothing.
    if (!Need(8))
        return false;
    GetU32(high);
    GetU32(low);
    out = (uint64_t(high) << 32) | low;
    return true;
}

bool CByteReader::GetLE16(uint16_t& out)
{
    if (!Need(2))
        return false;
    const uint8_t* p = m_pData + m_nOffset;
    out = static_cast<uint16_t>(p[0] | (p[1] << 8));
    m_nOffset += 2;
    return true;
}

bool CByteReader::GetLE32(uint32_t& out)
{
    if (!Need(4))
        return false;
    const uint8_t* p = m_pData + m_nOffset;
    out = uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
    m_nOffset += 4;
    return true;
}

bool CByteReader::GetLE64(uint64_t& out)
{
    uint32_t low, high;
    if (!Need(8))
        return false;
    GetLE32(low);
    GetLE32(high);
    out = (uint64_t(high) << 32) | low;
    return true;
}

bool CByteReader::GetBytes(void* destination, size_t n)
{
    if (!Need(n))
        return false;
    if (n)
        std::memcpy(destination, m_pData + m_nOffset, n);
    m_nOffset += n;
    return true;
}

const uint8_t* CByteReader::Take(size_t n)
{
    if (!Need(n))
        return nullptr;
    const uint8_t* p = m_pData + m_nOffset;
    m_nOffset += n;
    return p;
}

bool CByteReader::Skip(size_t n)
{
    if (!Need(n))
        return false;
    m_nOffset += n;
    return true;
}

bool CByteReader::Seek(size_t offset)
{
    // An offset equal to the size is valid and leaves nothing to read. Seeking does not clear an
    // earlier failure.
    if (m_bFailed || offset > m_nSize) {
        m_bFailed = true;
        return false;
    }
    m_nOffset = offset;
    return true;
}
