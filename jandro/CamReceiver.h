// The camera client's receive state: bytes go into a fixed 131072-byte
// buffer behind those already there; complete messages come out in order.
// A message that could never fit the buffer is reported instead of waiting
// for it forever.
#pragma once

#include "protocol/WireFormat.h"

#include <cstddef>
#include <cstdint>

namespace jandro {

constexpr size_t kCamReceiveBuffer = 131072;

class CCamReceiver {
public:
    CCamReceiver() { Reset(); }

    void Reset();
    // Where the next receive may write, and how much.
    uint8_t* FreeSpace();
    size_t FreeRoom();
    // Records n bytes received at FreeSpace().
    void Commit(size_t n);
    // Copies bytes in; false when they do not fit.
    bool Append(const void* data, size_t n);

    enum class Next { Message, NeedMore, Oversized };
    // The next complete message. The body stays valid until the next call
    // of FreeSpace, Commit, Append or Reset. After Oversized the state is
    // broken until Reset.
    Next NextMessage(tagNetMsgHeader& header, const uint8_t*& body);

    // Bytes still needed to finish the header or body under way.
    size_t Needed() const;
    size_t Buffered() const { return m_filled - m_start; }

private:
    void Compact();

    uint8_t m_buffer[kCamReceiveBuffer];
    size_t m_filled = 0;  // bytes held
    size_t m_start = 0;   // first byte not yet handed out
    bool m_oversized = false;
};

}  // namespace jandro
