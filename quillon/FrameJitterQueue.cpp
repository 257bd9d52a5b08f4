#include "quillon/FrameJitterQueue.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int64_t kStartUpMs = 100;    // held back before the first release
constexpr int64_t kMaxQueuedMs = 1200;  // more than this at a key frame: start again
constexpr int64_t kEarlyMs = 10;        // one decode-thread poll early is on time
// A frame is never held longer than this after it arrived, whatever its
// time says (a recorder clock that runs ahead, a stamp far in the future).
constexpr int64_t kMaxHoldMs = kMaxQueuedMs;
// Every frame released over this long waited longer than the start-up
// buffer plus the slack: the play start moves back by the excess, at most
// a tenth of the stretch at a time, so the pictures catch up at a pace a
// viewer does not notice. (A first frame that came late, or a recorder
// clock a little faster than ours, would otherwise keep the delay high.)
constexpr int64_t kHoldStretchMs = 2000;
constexpr int64_t kHoldSlackMs = 50;
constexpr int64_t kMaxCatchUpMs = kHoldStretchMs / 10;

// Clock differences in whole milliseconds, so that 0.1 s and 1.2 s are
// exact however the doubles round.
int64_t MsBetween(double from, double to) { return std::llround((to - from) * 1000.0); }

}  // namespace

CFrameJitterQueue::CFrameJitterQueue(Clock clock) : m_clock(std::move(clock)), m_slots(kSlots) {}

CFrameJitterQueue::~CFrameJitterQueue()
{
    for (Slot& slot : m_slots)
        ReleaseFrameBlock(slot.data);
}

double CFrameJitterQueue::WallClock()
{
    using namespace std::chrono;
    const int64_t ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    return static_cast<double>(ms / 1000) + static_cast<double>(ms % 1000) * 0.001;
}

uint32_t CFrameJitterQueue::HeaderField(const Slot& slot, size_t offset)
{
    uint32_t value = 0;
    std::memcpy(&value, slot.header + offset, sizeof value);
    return value;
}

bool CFrameJitterQueue::IsKeyFrame(const Slot& slot)
{
    return HeaderField(slot, offsetof(tagVIDEOFRAME, keyFrame)) != 0;
}

int64_t CFrameJitterQueue::FrameMs(const uint8_t* header)
{
    uint32_t seconds = 0, ms = 0;
    std::memcpy(&seconds, header + offsetof(tagVIDEOFRAME, seconds), sizeof seconds);
    std::memcpy(&ms, header + offsetof(tagVIDEOFRAME, milliseconds), sizeof ms);
    return static_cast<int64_t>(seconds) * 1000 + ms;
}

void CFrameJitterQueue::NoteHold(int64_t holdMs, double now)
{
    if (m_dHoldStretch == 0) {
        m_dHoldStretch = now;
        m_nLeastHoldMs = holdMs;
        return;
    }
    m_nLeastHoldMs = std::min(m_nLeastHoldMs, holdMs);
    if (MsBetween(m_dHoldStretch, now) < kHoldStretchMs)
        return;
    if (m_nLeastHoldMs > kStartUpMs + kHoldSlackMs)
        m_dPlayStart -= static_cast<double>(std::min(m_nLeastHoldMs - kStartUpMs, kMaxCatchUpMs)) * 0.001;
    m_dHoldStretch = 0;
}

void CFrameJitterQueue::Release(Slot& slot)
{
    slot.occupied = false;
    ReleaseFrameBlock(slot.data);
    slot.data = nullptr;
    std::memset(slot.header, 0, sizeof slot.header);
}

void CFrameJitterQueue::Flush()
{
    m_nRead = m_nWrite = 0;
    m_bAccepting = m_bStarted = false;
    m_dStartStamp = m_dPlayStart = m_dBaseTime = 0;
    m_dHoldStretch = 0;
    m_nLeastHoldMs = 0;
    for (Slot& slot : m_slots)
        Release(slot);
}

int CFrameJitterQueue::DropToKeyFrame()
{
    int released = 0;
    while (m_slots[m_nRead].occupied && !IsKeyFrame(m_slots[m_nRead])) {
        Release(m_slots[m_nRead]);
        m_nRead = (m_nRead + 1) % kSlots;
        ++released;
    }
    return released;
}

void CFrameJitterQueue::Push(const tagVIDEOFRAME* frame)
{
    if (!frame)
        return;
    std::lock_guard<std::mutex> hold(m_lock);
    const bool key = frame->keyFrame != 0;
    uint8_t header[kVideoFrameHeaderSize];
    std::memcpy(header, frame, sizeof header);

    const Slot& oldest = m_slots[m_nRead];
    if (key && Count() > 1 && oldest.occupied && FrameMs(header) - FrameMs(oldest.header) > kMaxQueuedMs)
        Flush();

    if (m_slots[m_nWrite].occupied && DropToKeyFrame() > 0)
        m_bAccepting = false;
    if (key)
        m_bAccepting = true;
    if (!m_bAccepting)
        return;

    Slot& slot = m_slots[m_nWrite];
    // Still full: the oldest frame is a key frame the decoder needs, so the
    // new frame goes rather than the slot being written over.
    if (slot.occupied)
        return;
    const uint32_t length = frame->length > kMaxVideoData ? static_cast<uint32_t>(kMaxVideoData) : frame->length;
    std::memcpy(slot.header, header, sizeof header);
    uint32_t kept = 0;
    if (length) {
        slot.data = static_cast<uint8_t*>(AllocFrameBlock(length));
        if (slot.data) {
            std::memcpy(slot.data, frame->data, length);
            kept = length;
        }
    }
    std::memcpy(slot.header + offsetof(tagVIDEOFRAME, length), &kept, sizeof kept);
    slot.pushedAt = m_clock();
    slot.occupied = true;
    m_nWrite = (m_nWrite + 1) % kSlots;
}

bool CFrameJitterQueue::Pop(tagVIDEOFRAME* out, double* pushedAt)
{
    if (!out)
        return false;
    std::lock_guard<std::mutex> hold(m_lock);
    Slot& slot = m_slots[m_nRead];
    if (!slot.occupied)
        return false;
    const double now = m_clock();
    if (m_dStartStamp == 0) {
        m_dStartStamp = now;
        return false;
    }
    if (MsBetween(m_dStartStamp, now) < kStartUpMs)
        return false;
    if (!m_bStarted) {
        m_bStarted = true;
        m_dPlayStart = now;
    }
    const int64_t frameMs = FrameMs(slot.header);
    const int64_t holdMs = MsBetween(slot.pushedAt, now);
    if (m_dBaseTime <= 0) {
        m_dBaseTime = static_cast<double>(frameMs) * 0.001;
    } else {
        const int64_t baseMs = std::llround(m_dBaseTime * 1000.0);
        if (baseMs + MsBetween(m_dPlayStart, now) + kEarlyMs < frameMs) {
            if (holdMs < kMaxHoldMs)
                return false;
            // Its stamp ran far ahead of our clock (the recorder's clock
            // jumped): the frames after it are paced from this one, as if
            // it had waited the start-up buffer only.
            m_dBaseTime = static_cast<double>(frameMs) * 0.001;
            m_dPlayStart = slot.pushedAt + static_cast<double>(kStartUpMs) * 0.001;
        }
    }
    NoteHold(holdMs, now);

    std::memcpy(out, slot.header, kVideoFrameHeaderSize);
    std::memset(out->data, 0, kMaxVideoData);
    if (slot.data)
        std::memcpy(out->data, slot.data, out->length);
    else
        out->length = 0;
    if (pushedAt)
        *pushedAt = slot.pushedAt;
    Release(slot);
    m_nRead = (m_nRead + 1) % kSlots;
    return true;
}

bool CFrameJitterQueue::IsEmpty()
{
    std::lock_guard<std::mutex> hold(m_lock);
    return !m_slots[m_nRead].occupied;
}

void CFrameJitterQueue::Reset()
{
    std::lock_guard<std::mutex> hold(m_lock);
    Flush();
}
