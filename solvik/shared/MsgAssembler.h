// The receive buffer of a stream connection: bytes go in as they arrive,
// complete messages (header and body) come out in order. The buffer grows
// to hold any announced message up to the bound its owner gives: the
// largest message the owner's protocol allows. A header announcing more is
// a protocol breach, reported instead of growing the buffer for it.
#pragma once

#include "protocol/WireFormat.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Room a buffer starts with; it grows to the announced message, up to the
// bound, only when a message needs it.
constexpr size_t kInitialNetBuffer = 131072;

class CMsgAssembler {
public:
    // maxBody: the largest body the protocol allows.
    explicit CMsgAssembler(uint32_t maxBody);
    // Bytes the buffer holds room for now.
    size_t Capacity() const { return m_buffer.size(); }

    // Where the next receive may write, and how much; never 0 while the
    // assembler is healthy (false from Grow means memory ran out).
    uint8_t* FreeSpace() { return m_buffer.data() + m_filled; }
    size_t FreeRoom() const { return m_buffer.size() - m_filled; }
    // Records n bytes received at FreeSpace().
    void Commit(size_t n);
    // Copies bytes in (for callers that have them elsewhere); false when
    // they do not fit.
    bool Append(const void* data, size_t n);

    enum class Next { Message, NeedMore, Oversized, NoMemory };
    // Reads the next message's header: Message when the whole message is
    // held (header filled in), NeedMore while its bytes are still coming
    // (the buffer has grown to hold it by then).
    Next Peek(tagNetMsgHeader& header);
    // The body of the message Peek just found whole; it is handed out once
    // and stays valid until the next call of Peek, NextMessage or Commit.
    // Null when Peek found none.
    const uint8_t* Take();
    // Peek and Take in one.
    Next NextMessage(tagNetMsgHeader& header, const uint8_t*& body);

    void Reset();
    size_t Buffered() const { return m_filled - m_start; }

private:
    void Compact();
    bool Grow(size_t needed);

    std::vector<uint8_t> m_buffer;
    size_t m_filled = 0;  // bytes held
    size_t m_start = 0;   // first byte not yet handed out
    bool m_bPeeked = false;  // a whole message waits at m_start
    uint32_t m_nPeekedLength = 0;
    uint32_t m_maxBody;
};
