// The receive buffer of a stream connection: bytes go in as they arrive,
// complete messages (header and body) come out in order. A header whose
// announced body exceeds the largest message the protocol allows is a
// protocol breach, reported instead of growing the buffer for it.
#pragma once

#include "protocol/WireFormat.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Largest body of the live protocol: one video frame block's worth (its
// 84-byte header and 131072 data bytes) covers a frame message with a full
// video record; every other message is far smaller.
constexpr uint32_t kMaxNetMsgBody = 84 + 131072;
// The playback protocol also sends a group of pictures as one message of
// several video records; a bound of 32 full records holds any group a
// recorder or the archive server sends.
constexpr uint32_t kMaxPBNetMsgBody = 32 * (84 + 131072);
// Room a buffer starts with; it grows to the announced message, up to the
// bound, only when a message needs it.
constexpr size_t kInitialNetBuffer = 131072;
// The pan-tilt-zoom protocol: its largest message is the information reply
// (two byte counts of entries of 25 and 29 bytes).
constexpr uint32_t kMaxPtzMsgBody = 16384;

class CMsgAssembler {
public:
    explicit CMsgAssembler(uint32_t maxBody = kMaxNetMsgBody);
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
    // The next complete message, if any. The body pointer stays valid until
    // the next call of Next or Commit.
    Next NextMessage(tagNetMsgHeader& header, const uint8_t*& body);

    void Reset();
    size_t Buffered() const { return m_filled - m_start; }

private:
    void Compact();
    bool Grow(size_t needed);

    std::vector<uint8_t> m_buffer;
    size_t m_filled = 0;  // bytes held
    size_t m_start = 0;   // first byte not yet handed out
    uint32_t m_maxBody;
};
