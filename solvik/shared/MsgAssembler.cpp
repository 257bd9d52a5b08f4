/*
 * Cuts a byte stream into messages inside one growing buffer, where m_start to m_filled marks the
 * bytes not yet handed out. Received bytes are written at FreeSpace and recorded by Commit, or
 * copied in by Append; Peek then checks the header and Take hands out the body, until Peek answers
 * NeedMore. Bodies are pointers into the buffer, so they must be used up before a call that moves
 * or grows it.
 */
#include "solvik/shared/MsgAssembler.h"

#include <algorithm>
#include <cstring>
#include <new>

CMsgAssembler::CMsgAssembler(uint32_t maxBody)
    : m_buffer(std::min<size_t>(size_t(maxBody) + kNetMsgHeaderSize, kInitialNetBuffer)), m_maxBody(maxBody)
{
}

void CMsgAssembler::Reset()
{
    m_filled = 0;
    m_start = 0;
    m_bPeeked = false;
}

void CMsgAssembler::Commit(size_t n)
{
    m_bPeeked = false;
    // A count beyond the room is cut, so that m_filled never passes the end of the buffer.
    if (n > FreeRoom())
        n = FreeRoom();
    m_filled += n;
}

bool CMsgAssembler::Grow(size_t needed)
{
    if (needed <= m_buffer.size())
        return true;
    try {
        m_buffer.resize(needed);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool CMsgAssembler::Append(const void* data, size_t n)
{
    Compact();
    // Growth is capped at one largest message; bytes that still do not fit are refused whole by
    // the test below.
    if (n > FreeRoom() && !Grow(std::min<size_t>(m_filled + n, size_t(m_maxBody) + kNetMsgHeaderSize)))
        return false;
    if (n > FreeRoom())
        return false;
    std::memcpy(FreeSpace(), data, n);
    m_filled += n;
    return true;
}

void CMsgAssembler::Compact()
{
    if (m_start == 0)
        return;
    const size_t rest = m_filled - m_start;
    if (rest)
        std::memmove(m_buffer.data(), m_buffer.data() + m_start, rest);
    m_filled = rest;
    m_start = 0;
}

CMsgAssembler::Next CMsgAssembler::Peek(tagNetMsgHeader& header)
{
    m_bPeeked = false;
    const size_t held = m_filled - m_start;
    if (held < size_t(kNetMsgHeaderSize)) {
        Compact();  // the start of the next message moves to the front
        return Next::NeedMore;
    }
    int offset = 0;
    tagNetMsgHeader head;
    GetNetMsgHeader(m_buffer.data() + m_start, offset, head);
    if (head.length > m_maxBody)
        return Next::Oversized;
    if (held < size_t(kNetMsgHeaderSize) + head.length) {
        Compact();  // so that the rest of the message fits behind it
        if (!Grow(size_t(kNetMsgHeaderSize) + head.length))
            return Next::NoMemory;
        return Next::NeedMore;
    }
    header = head;
    m_bPeeked = true;
    m_nPeekedLength = head.length;
    return Next::Message;
}

const uint8_t* CMsgAssembler::Take()
{
    if (!m_bPeeked)
        return nullptr;
    m_bPeeked = false;
    const uint8_t* body = m_buffer.data() + m_start + kNetMsgHeaderSize;
    // Only the start moves. The bytes stay in place until a later Compact, which keeps the
    // returned pointer good.
    m_start += kNetMsgHeaderSize + m_nPeekedLength;
    return body;
}

CMsgAssembler::Next CMsgAssembler::NextMessage(tagNetMsgHeader& header, const uint8_t*& body)
{
    const Next next = Peek(header);
    if (next == Next::Message)
        body = Take();
    return next;
}
