// The reading of one frame message (0x2203) into the blocks a client hands
// to its owner, record by record, as both recorder clients do it: one
// tagVIDEOFRAME per video record, one tagETCFRAME per audio, text or log
// record, one tagMPEG4FRAME list for a group-of-pictures batch.
//
// A block holds its header and the data of its own record: it is allocated
// for that data, never for the capacity, so a message of many short
// records costs what its body holds and no more.
#pragma once

#include "solvik/BlockHeap.h"
#include "solvik/FrameBlock.h"
#include "protocol/ByteReader.h"

#include <cstddef>
#include <cstdint>

class CFrameReader {
public:
    CFrameReader(FrameClient client, const tagBlockHeap& heap, IFrameSink& sink);

    // The whole message body after the header. False when a record
    // announces more than the body holds or the heap is exhausted: blocks
    // already delivered stay delivered, nothing of the bad record is. A
    // kind the client does not take ends the message quietly (true).
    bool ReadMessage(uint16_t status, const uint8_t* body, size_t length);

    // One record after its group word, into a new block whose kind,
    // channel and marker come from the message's group word. Null when the
    // record is cut short or the heap is exhausted.
    tagVIDEOFRAME* VideoFrameHandler();
    tagETCFRAME* AudioFrameHandler();
    tagETCFRAME* TextFrameHandler();
    // The playback client's log frames also keep info byte 2.
    tagETCFRAME* LogFrameHandler();
    // A video record into an entry of a batch list; its data gets a block
    // of its own (a record without data too, so that only the list's
    // terminator has a null data pointer). False as above.
    bool VideoFrameHandler(tagMPEG4FRAME& entry);
    // The batch: `count` video records of the message's group word into
    // one list, delivered with code 19.
    bool GopFrameHandler(uint16_t group, uint16_t count);

private:
    tagETCFRAME* EtcFrameHandler(bool keepInfo2);

    FrameClient m_client;
    const tagBlockHeap& m_heap;
    IFrameSink& m_sink;
    CByteReader m_reader;
    uint16_t m_nGroup = 0;  // the message's group word
};
