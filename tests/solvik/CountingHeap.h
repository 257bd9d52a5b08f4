// A block heap for the decoders' tests that counts what they take and give
// back: blocks allocated and released, and the bytes asked for. A test
// resets it, decodes, frees what was delivered, and compares.
#pragma once

#include "solvik/BlockHeap.h"

#include <cstddef>
#include <cstdlib>

class CCountingHeap {
public:
    static const tagBlockHeap& Heap()
    {
        static const tagBlockHeap heap = {Alloc, Release};
        return heap;
    }
    static void Reset() { Counts() = {}; }
    static size_t Allocs() { return Counts().allocs; }
    static size_t Releases() { return Counts().releases; }
    static size_t Bytes() { return Counts().bytes; }

private:
    struct tagCounts {
        size_t allocs = 0;
        size_t releases = 0;
        size_t bytes = 0;
    };
    static tagCounts& Counts()
    {
        static tagCounts counts;
        return counts;
    }
    static void* Alloc(size_t bytes)
    {
        void* block = std::calloc(1, bytes ? bytes : 1);
        if (block) {
            ++Counts().allocs;
            Counts().bytes += bytes;
        }
        return block;
    }
    static void Release(void* block)
    {
        if (!block)
            return;
        ++Counts().releases;
        std::free(block);
    }
};
