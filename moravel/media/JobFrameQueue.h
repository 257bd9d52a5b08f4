// The blocks a job's playback client delivers, on their way to the job's
// dialog. The client's worker puts each block in and waits while the queue
// is full, so a dialog slower than its connection holds the connection back
// (the recorder's sending waits on TCP) instead of piling blocks up; the
// dialog takes them out on its own timer, so that the operator's clicks and
// keys, which a window handles only when no posted message waits, are never
// held up behind the frames. Closed, the queue frees what it holds and every
// block that still comes: nothing is lost track of when the job's window goes.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>

// Blocks in flight between a job's client and its dialog: a few hundred
// milliseconds of an unpaced export, and at most some 8 MB of frames.
constexpr size_t kJobFramesInFlight = 64;

class CJobFrameQueue {
public:
    using Release = void (*)(int kind, void* block);

    explicit CJobFrameQueue(Release release, size_t capacity = kJobFramesInFlight);
    ~CJobFrameQueue();
    CJobFrameQueue(const CJobFrameQueue&) = delete;
    CJobFrameQueue& operator=(const CJobFrameQueue&) = delete;

    // The producer's side: the block is the queue's from here on. Waits
    // while the queue is full; a closed queue frees the block at once.
    void Put(int kind, void* block);
    // The consumer's side: the oldest block, which is then the caller's;
    // false when none waits (or none came within `waitMs`).
    bool Take(int& kind, void*& block, unsigned waitMs = 0);
    // Frees every waiting block (the job ended: they are of no use).
    void Drop();
    // Frees what waits, wakes a waiting producer and from then on frees
    // every block as it comes. The consumer closes the queue before it ends
    // the producer, which may be waiting for room.
    void Close();
    // Opens a closed queue again (a new connection).
    void Reopen();

    size_t Waiting() const;
    size_t Capacity() const { return m_nCapacity; }

private:
    struct Item {
        int kind;
        void* block;
    };
    void FreeAll(std::deque<Item>& items);

    const Release m_release;
    const size_t m_nCapacity;
    mutable std::mutex m_lock;
    std::condition_variable m_room;
    std::condition_variable m_filled;
    std::deque<Item> m_items;
    bool m_bClosed = false;
};
