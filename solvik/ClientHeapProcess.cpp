// The client blocks' heap of the programs (Winelib build): the process
// heap, as the recorder clients have always allocated from it.
#include <windows.h>

#include "solvik/BlockHeap.h"

namespace {

void* ProcessAlloc(size_t bytes)
{
    return HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, bytes ? bytes : 1);
}

void ProcessRelease(void* block)
{
    if (block)
        HeapFree(GetProcessHeap(), 0, block);
}

}  // namespace

const tagBlockHeap& ClientBlockHeap()
{
    static const tagBlockHeap heap = {ProcessAlloc, ProcessRelease};
    return heap;
}
