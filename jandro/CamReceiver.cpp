/*
 * Cuts a received byte stream into messages. Bytes are written at FreeSpace and confirmed with
 * Commit, or copied in by Append; NextMessage then hands out what is complete. The unread bytes
 * lie between m_start and m_filled, and Compact moves them to the front before more are added.
 */
#include "jandro/CamReceiver.h"

#include "protocol/ByteReader.h"

#include <cstring>

namespace jandro {

void CCamReceiver::Reset()
{
    m_filled = 0;
    m_start = 0;
    m_oversized = false;
}

void CCamReceiver::Compact()
{
    if (m_start == 0)
        return;
    // This move is what invalidates a body pointer handed out earlier.
    std::memmove(m_buffer, m_buffer + m_start, m_filled - m_start);
    m_filled -= m_start;
    m_start = 0;
}

uint8_t* CCamReceiver::FreeSpace()
{
    Compact();
    return m_buffer + m_filled;
}

size_t CCamReceiver::FreeRoom()
{
    Compact();
    return sizeof(m_buffer) - m_filled;
}

void CCamReceiver::Commit(size_t n)
{
    Compact();
    m_filled += n <= sizeof(m_buffer) - m_filled ? n : sizeof(m_buffer) - m_filled;
}

bool CCamReceiver::Append(const void* data, size_t n)
{
    if (n > FreeRoom())
        return false;
    std::memcpy(FreeSpace(), data, n);
    Commit(n);
    return true;
}

CCamReceiver::Next CCamReceiver::NextMessage(tagNetMsgHeader& header, const uint8_t*& body)
{
    if (m_oversized)
        return Next::Oversized;
    const size_t held = m_filled - m_start;
    if (held < static_cast<size_t>(kNetMsgHeaderSize))
        return Next::NeedMore;
    CByteReader reader(m_buffer + m_start, held);
    tagNetMsgHeader h = {};
    ReadNetMsgHeader(reader, h);
    // The limit is 131072 - 8 = 131064 bytes of body.
    if (h.length > sizeof(m_buffer) - kNetMsgHeaderSize) {
        m_oversized = true;
        return Next::Oversized;
    }
    if (held - kNetMsgHeaderSize < h.length)
        return Next::NeedMore;
    header = h;
    body = m_buffer + m_start + kNetMsgHeaderSize;
    m_start += kNetMsgHeaderSize + h.length;
    // Resets only the offsets; the bytes stay in place, so the body just handed out remains
    // readable.
    if (m_start == m_filled)
        m_start = m_filled = 0;
    return Next::Message;
}

size_t CCamReceiver::Needed() const
{
    const size_t held = m_filled - m_start;
    if (held < static_cast<size_t>(kNetMsgHeaderSize))
        return kNetMsgHeaderSize - held;
    // With 20 bytes held and a length of 100, the total is 108 and 88 are needed.
    CByteReader reader(m_buffer + m_start, held);
    uint32_t length = 0;
    reader.Skip(4);
    reader.GetU32(length);
    const size_t total = kNetMsgHeaderSize + static_cast<size_t>(length);
    return total > held ? total - held : 0;
}

}  // namespace jandro
