// The archive's event-code table (the content list's words), kept as a copy:
// the playback thread replaces it when a content list arrives and clears it
// when the archive closes, while the windows read it to name events.
#pragma once

#include "brimlet/PBProtocol.h"

#include <cstdint>
#include <mutex>

namespace brimlet {

class CEventCodeTable {
public:
    void Set(const uint32_t* words, int count);
    void Clear();
    // Copies the table into `out` and returns it, or null while none is set.
    const uint32_t* CopyTo(uint32_t (&out)[kContentTableWords]) const;

private:
    mutable std::mutex m_lock;
    bool m_bSet = false;
    uint32_t m_words[kContentTableWords] = {};
};

extern CEventCodeTable g_EventCodes;

}  // namespace brimlet
