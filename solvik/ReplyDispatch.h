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

// The handling of one complete message of a recorder client's connection:
// the reply table's rows for the live or the playback client, each reply
// code to its handler. Portable, so that it can be driven with bytes; the
// clients run it on their worker thread for every message they receive.
class CReplyDispatch {
public:
    CReplyDispatch(FrameClient client, const tagBlockHeap& heap, IOwnerSink& owner);

    // Dispatches one message by its reply code. False when the message is
    // malformed (a length or count its body does not hold): the client then
    // ends the connection as it does for a receive failure.
    bool UNMARSHALL_MSG(const tagNetMsgHeader& header, const uint8_t* body, size_t length);

    // The handlers of the message being dispatched.
    // WM_NET_ACK to the owner; the live login's reply also marks the client
    // logged in.
    void AckHandler(uint16_t code, intptr_t value = 0);
    // A frame message: its blocks to the owner (callback or WM_DVR_FRAME).
    bool FrameHandler();
    // The playback client's result replies: a record to the owner, or the
    // reply's status without one.
    bool RetLogin();
    bool RetVersion();
    bool RetHddStatus();
    bool RetContentList();
    bool RetRegionSize();

private:
    bool UnmarshallLive();
    bool UnmarshallPlayback();
    void AckOrError();
    // The u32 of a relay or notice reply; 0 when its body holds none.
    uint32_t ReplyWord() const;

    FrameClient m_client;
    const tagBlockHeap& m_heap;
    IOwnerSink& m_owner;
    tagNetMsgHeader m_header = {};
    const uint8_t* m_pBody = nullptr;
    size_t m_nLength = 0;
};

// One message of the live or the playback connection through CReplyDispatch.
bool DispatchLiveMessage(const tagNetMsgHeader& header, const uint8_t* body, size_t length,
                         const tagBlockHeap& heap, IOwnerSink& owner);
bool DispatchPBMessage(const tagNetMsgHeader& header, const uint8_t* body, size_t length,
                       const tagBlockHeap& heap, IOwnerSink& owner);
