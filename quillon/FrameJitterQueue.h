// Between a live video stream's network callback and its decode thread: the
// network side pushes frames as they arrive, in bursts; the decode thread
// pops them at the pace of the times the recorder stamped them with. The
// queue starts at a key frame, holds back its first frame for 0.1 s, and
// throws everything away when a key frame finds more than 1.2 s of pictures
// queued. The arrival clock keeps the delay short: no frame waits longer
// than 1.2 s after its arrival, and when every frame of a stretch waited
// longer than the start-up buffer needs, the pace quickens until they do
// not. It keeps copies: the caller frees its own block after Push.
#pragma once

#include "solvik/FrameBlock.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

class CFrameJitterQueue {
public:
    static constexpr int kSlots = 64;
    // The clock in seconds with millisecond resolution; the wall clock
    // unless a test gives its own.
    using Clock = std::function<double()>;

    explicit CFrameJitterQueue(Clock clock = WallClock);
    ~CFrameJitterQueue();
    CFrameJitterQueue(const CFrameJitterQueue&) = delete;
    CFrameJitterQueue& operator=(const CFrameJitterQueue&) = delete;

    // Stores a copy of the frame's 84-byte header and of its `length` data
    // bytes (at most kMaxVideoData). `frame` may be a block allocated only
    // for its own length.
    void Push(const tagVIDEOFRAME* frame);
    // When the oldest frame is due: copies it into `out` (its data area
    // cleared first), frees its slot and returns true; `pushedAt`, when
    // given, gets the clock at which the frame was pushed.
    bool Pop(tagVIDEOFRAME* out, double* pushedAt = nullptr);
    // The queue's clock now.
    double Now() const { return m_clock(); }
    bool IsEmpty();
    // Empties the queue and forgets the timing.
    void Reset();
    int Count() const { return (m_nWrite - m_nRead + kSlots) % kSlots; }

    static double WallClock();

private:
    struct Slot {
        bool occupied = false;
        uint8_t header[kVideoFrameHeaderSize] = {};
        uint8_t* data = nullptr;  // its own block of the header's length, or null
        double pushedAt = 0;
    };

    void Flush();
    int DropToKeyFrame();
    void Release(Slot& slot);
    static uint32_t HeaderField(const Slot& slot, size_t offset);
    static bool IsKeyFrame(const Slot& slot);
    // A frame's time: the record's seconds and milliseconds (the second
    // word of the picture's sub-header is a picture index, not a time).
    static int64_t FrameMs(const uint8_t* header);
    // The delay a released frame waited since its arrival goes into the
    // stretch's smallest; a stretch whose smallest exceeds the start-up
    // buffer moves the play start back.
    void NoteHold(int64_t holdMs, double now);

    Clock m_clock;
    std::mutex m_lock;
    std::vector<Slot> m_slots;
    int m_nRead = 0;
    int m_nWrite = 0;
    bool m_bAccepting = false;
    bool m_bStarted = false;
    double m_dStartStamp = 0;  // when Pop first saw a frame
    double m_dPlayStart = 0;   // the clock at the first release
    double m_dBaseTime = 0;    // the time of the first released frame
    double m_dHoldStretch = 0;   // when the current stretch of releases began
    int64_t m_nLeastHoldMs = 0;  // the shortest wait of a frame in it
};
