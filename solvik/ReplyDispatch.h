// What the live and playback clients do with one complete message from the
// recorder: which message goes to the owner, which block to the frame
// callback. Kept apart from the sockets so that it can be driven with bytes.
#pragma once

#include "solvik/BlockHeap.h"
#include "solvik/FrameBlock.h"
#include "protocol/WireFormat.h"

#include <cstddef>
#include <cstdint>

// The owner as the dispatcher sees it.
class IOwnerSink {
public:
    virtual ~IOwnerSink() = default;
    // Posts a message to the owner's window or thread. False when it could
    // not be posted; the dispatcher then frees a block it carried.
    virtual bool Post(unsigned message, uintptr_t w, intptr_t l) = 0;
    virtual bool HasCallback() const = 0;
    // The owner's frame callback (on the worker thread).
    virtual void Callback(uint16_t code, void* block) = 0;
    virtual void SetLoggedIn() = 0;
};

// A reply that carries one result record: a nonzero status reaches the
// owner as `message` with the status and no record; otherwise the record
// decoded from the body does, or is released when it cannot be posted.
// False when the body does not decode.
template <class Record>
bool DispatchRecordReply(const tagNetMsgHeader& header, const uint8_t* body, size_t length, const tagBlockHeap& heap,
                         IOwnerSink& owner, unsigned message,
                         Record* (*decode)(const uint8_t*, size_t, const tagBlockHeap&),
                         void (*release)(Record*, const tagBlockHeap&))
{
    if (header.status != 0) {
        owner.Post(message, header.status, 0);
        return true;
    }
    Record* record = decode(body, length, heap);
    if (!record)
        return false;
    if (!owner.Post(message, 0, reinterpret_cast<intptr_t>(record)))
        release(record, heap);
    return true;
}

// The release of a record that points to nothing.
template <class Record>
void ReleasePlainRecord(Record* record, const tagBlockHeap& heap)
{
    heap.release(record);
}

// Dispatches one message of the live connection. False when the message is
// malformed (a length or count its body does not hold): the client then
// ends the connection as it does for a receive failure.
bool DispatchLiveMessage(const tagNetMsgHeader& header, const uint8_t* body, size_t length,
                         const tagBlockHeap& heap, IOwnerSink& owner);
bool DispatchPBMessage(const tagNetMsgHeader& header, const uint8_t* body, size_t length,
                       const tagBlockHeap& heap, IOwnerSink& owner);
