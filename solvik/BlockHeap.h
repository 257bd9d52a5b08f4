// Where the blocks that the clients hand to their owners come from. Every
// block a recorder client makes (frame blocks, batch lists and their
// entries' data, result records) comes from one heap, ClientBlockHeap():
// the process heap in the programs, the C heap in the portable core built
// natively. Its receiver frees it through that heap, and a frame or a
// batch through ReleaseFrameBlock / ReleaseFrameBatch (FrameBlock.h); never
// with free() or HeapFree of its own choosing. Codecs that take a heap
// argument may be handed another one by a test or a fuzzer, which then
// frees with that heap.
#pragma once

#include <cstddef>

struct tagBlockHeap {
    void* (*alloc)(size_t bytes);  // zero-filled, null when exhausted
    void (*release)(void* block);  // accepts null
};

const tagBlockHeap& CrtBlockHeap();

// The heap of every block a recorder client hands on: the process heap in
// the Winelib build, the C heap in the native one (ClientHeap*.cpp).
const tagBlockHeap& ClientBlockHeap();

// A copy of a plain record in a block of `heap`; null when it is exhausted.
template <class Record>
Record* CopyToHeap(const Record& value, const tagBlockHeap& heap)
{
    auto* record = static_cast<Record*>(heap.alloc(sizeof(Record)));
    if (record)
        *record = value;
    return record;
}
