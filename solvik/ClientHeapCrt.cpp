// The client blocks' heap of the portable core built natively: the C heap.
#include "solvik/BlockHeap.h"

const tagBlockHeap& ClientBlockHeap()
{
    return CrtBlockHeap();
}
