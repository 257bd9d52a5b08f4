// A recorder's event-code table (the content list's words), kept as a
// copy: the playback thread replaces it when a content list arrives and
// clears it when the list goes, while the windows on other threads copy it
// out under its lock to name events. No reader ever holds the content
// list itself, which the playback thread frees.
#pragma once

#include <cstdint>
#include <mutex>

// Words a table holds: the archive player's content list has 64, a
// recorder's 32 (the rest stay 0).
constexpr int kEventCodeTableWords = 64;

class CEventCodeTable {
public:
    // Keeps the first `count` words (at most the table's), the rest 0.
    void Set(const uint32_t* words, int count);
    void Clear();
    // Copies the table into `out` and returns it, or null while none is set.
    const uint32_t* CopyTo(uint32_t (&out)[kEventCodeTableWords]) const;

private:
    mutable std::mutex m_lock;
    bool m_bSet = false;
    uint32_t m_words[kEventCodeTableWords] = {};
};
