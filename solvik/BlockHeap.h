// Where the blocks that the clients hand to their owners come from. The
// receiver of a frame block or a result record frees it with the heap it
// was made from: in the programs the process heap (the Win32 clients pass
// ProcessBlockHeap()), in portable code and its tests the C heap.
#pragma once

#include <cstddef>

struct tagBlockHeap {
    void* (*alloc)(size_t bytes);  // zero-filled, null when exhausted
    void (*release)(void* block);  // accepts null
};

const tagBlockHeap& CrtBlockHeap();

// A copy of a plain record in a block of `heap`; null when it is exhausted.
template <class Record>
Record* CopyToHeap(const Record& value, const tagBlockHeap& heap)
{
    auto* record = static_cast<Record*>(heap.alloc(sizeof(Record)));
    if (record)
        *record = value;
    return record;
}
