#include "quillon/FrameJitterQueue.h"

#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int64_t kStartUpMs = 100;    // held back before the first release
constexpr int64_t kMaxQueuedMs = 1200;  // more than this at a key frame: start again
constexpr int64_t kEarlyMs = 10;        // one decode-thread poll early is on time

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

int64_t CFrameJitterQueue::PictureMs(const uint8_t* header)
{
    uint32_t seconds = 0, ms = 0;
    std::memcpy(&seconds, header + offsetof(tagVIDEOFRAME, picWord0), sizeof seconds);
    std::memcpy(&ms, header + offsetof(tagVIDEOFRAME, picLow16), sizeof ms);
    return static_cast<int64_t>(seconds) * 1000 + ms;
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
    if (key && Count() > 1 && oldest.occupied && PictureMs(header) - PictureMs(oldest.header) > kMaxQueuedMs)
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
    const int64_t frameMs = PictureMs(slot.header);
    if (m_dBaseTime <= 0) {
        m_dBaseTime = PictureTime(slot.header);
    } else {
        const int64_t baseMs = std::llround(m_dBaseTime * 1000.0);
        if (baseMs + MsBetween(m_dPlayStart, now) + kEarlyMs < frameMs)
            return false;
    }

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
