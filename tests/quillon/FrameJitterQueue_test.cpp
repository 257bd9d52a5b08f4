#include "quillon/FrameJitterQueue.h"

#include "peers/LiveFrames.h"
#include "protocol/WireFormat.h"
#include "solvik/FrameBlock.h"
#include "tools/sample_archive/SampleMedia.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// The queue's clock, moved by the test in whole milliseconds.
struct TestClock {
    int64_t ms = 1000000;
    double operator()() const { return static_cast<double>(ms) * 0.001; }
};

// A frame block as the client hands it over: header and `size` data bytes
// (the fill byte marks which frame it is). `stampMs` is the record's own
// stamp; the picture's sub-header holds its whole seconds and, as a
// recorder's does, a running picture index.
std::unique_ptr<tagVIDEOFRAME> Frame(int64_t stampMs, bool key, uint32_t size = 40, uint8_t fill = 0)
{
    static uint16_t index = 0;
    std::unique_ptr<tagVIDEOFRAME> f(new tagVIDEOFRAME());
    f->kind = FRAME_VIDEO;
    f->channel = 1;
    f->keyFrame = key ? 1 : 0;
    f->seconds = static_cast<uint32_t>(stampMs / 1000);
    f->milliseconds = static_cast<uint32_t>(stampMs % 1000);
    f->picWord0 = f->seconds;
    f->picLow16 = index++;
    f->length = size;
    std::memset(f->data, fill, size);
    return f;
}

int64_t StampMs(const tagVIDEOFRAME& f)
{
    return static_cast<int64_t>(f.seconds) * 1000 + f.milliseconds;
}

class JitterQueue : public ::testing::Test {
protected:
    TestClock* clock = new TestClock;
    CFrameJitterQueue queue{[c = std::shared_ptr<TestClock>(clock)] { return (*c)(); }};
    std::unique_ptr<tagVIDEOFRAME> out{new tagVIDEOFRAME()};

    void Push(int64_t stampMs, bool key, uint32_t size = 40, uint8_t fill = 0)
    {
        queue.Push(Frame(stampMs, key, size, fill).get());
    }
    // Polls every millisecond (the clock moves) until `frames` frames left
    // or `limitMs` passed; returns the clock of each release.
    std::vector<int64_t> Drain(size_t frames, int64_t limitMs)
    {
        std::vector<int64_t> released;
        for (int64_t t = 0; t <= limitMs && released.size() < frames; ++t, ++clock->ms)
            if (queue.Pop(out.get()))
                released.push_back(clock->ms);
        return released;
    }
};

constexpr int64_t kT0 = 5000000;  // stamp of the first frame, ms

TEST_F(JitterQueue, NothingIsKeptBeforeTheFirstKeyFrame)
{
    Push(kT0, false);
    Push(kT0 + 33, false);
    EXPECT_TRUE(queue.IsEmpty());
    EXPECT_EQ(queue.Count(), 0);
    Push(kT0 + 66, true);
    Push(kT0 + 99, false);
    EXPECT_EQ(queue.Count(), 2);
}

TEST_F(JitterQueue, ReleasesAt33MsSpacingAfterTheStartUpWait)
{
    const int64_t start = clock->ms;
    Push(kT0, true);
    std::vector<int64_t> released;
    // Frames arrive as they are taken, one every 33 ms; the decode thread
    // polls every millisecond here.
    for (int i = 1; i < 30; ++i) {
        for (int step = 0; step < 33; ++step, ++clock->ms)
            if (queue.Pop(out.get()))
                released.push_back(clock->ms - start);
        Push(kT0 + 33 * i, false);
    }
    for (auto more : Drain(30, 2000))
        released.push_back(more - start);
    ASSERT_EQ(released.size(), 30u);
    EXPECT_EQ(released[0], 100);  // the first frame waits 0.1 s
    // Each later frame leaves up to 10 ms before its time.
    for (size_t i = 1; i < released.size(); ++i)
        EXPECT_EQ(released[i], 100 + 33 * static_cast<int64_t>(i) - 10) << "frame " << i;
}

TEST_F(JitterQueue, ABurstIsReleasedAtThePaceOfItsStamps)
{
    for (int i = 0; i < 20; ++i)
        Push(kT0 + 33 * i, i == 0, 40, static_cast<uint8_t>(i + 1));
    EXPECT_EQ(queue.Count(), 20);
    const int64_t start = clock->ms;
    std::vector<int64_t> released;
    std::vector<uint8_t> order;
    for (int64_t t = 0; t < 2000 && released.size() < 20; ++t, ++clock->ms)
        if (queue.Pop(out.get())) {
            released.push_back(clock->ms - start);
            order.push_back(out->data[0]);
        }
    ASSERT_EQ(released.size(), 20u);
    EXPECT_EQ(released[0], 100);
    for (size_t i = 1; i < released.size(); ++i) {
        EXPECT_EQ(released[i], 100 + 33 * static_cast<int64_t>(i) - 10) << "frame " << i;
        EXPECT_EQ(order[i], i + 1) << "frames leave in order";
    }
}

struct FlushCase {
    int64_t keyAfterMs;
    bool flushes;
};

class JitterQueueFlush : public JitterQueue, public ::testing::WithParamInterface<FlushCase> {};

TEST_P(JitterQueueFlush, AKeyFrameTooFarAfterTheOldestEmptiesTheQueue)
{
    const FlushCase c = GetParam();
    Push(kT0, true, 40, 1);
    for (int i = 1; i <= 5; ++i)
        Push(kT0 + 33 * i, false, 40, 2);
    Push(kT0 + c.keyAfterMs, true, 40, 3);
    if (!c.flushes) {
        EXPECT_EQ(queue.Count(), 7);
        return;
    }
    EXPECT_EQ(queue.Count(), 1);
    // The key frame is the new oldest, after a new 0.1 s start-up wait.
    const std::vector<int64_t> released = Drain(1, 500);
    ASSERT_EQ(released.size(), 1u);
    EXPECT_EQ(out->data[0], 3);
    EXPECT_EQ(StampMs(*out), kT0 + c.keyAfterMs);
    EXPECT_TRUE(queue.IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Cases, JitterQueueFlush,
                         ::testing::Values(FlushCase{1300, true}, FlushCase{1201, true}, FlushCase{1200, false},
                                           FlushCase{600, false}));

TEST_F(JitterQueue, AFlushAfterStartingWaitsTheStartUpAgain)
{
    Push(kT0, true, 40, 1);
    Push(kT0 + 33, false, 40, 2);
    Push(kT0 + 66, false, 40, 2);
    ASSERT_EQ(Drain(1, 500).size(), 1u);  // timing started
    Push(kT0 + 1500, true, 40, 3);        // 1.467 s after the oldest left queued
    const int64_t start = clock->ms;
    const std::vector<int64_t> released = Drain(1, 500);
    ASSERT_EQ(released.size(), 1u);
    EXPECT_EQ(out->data[0], 3);
    EXPECT_EQ(released[0] - start, 100);
}

TEST_F(JitterQueue, FramesWithBackwardStampsLeaveAtOnce)
{
    Push(kT0, true, 40, 1);
    ASSERT_EQ(Drain(1, 500).size(), 1u);
    Push(kT0 - 5000, false, 40, 2);
    Push(kT0 - 4000, false, 40, 3);
    EXPECT_TRUE(queue.Pop(out.get()));
    EXPECT_EQ(out->data[0], 2);
    EXPECT_TRUE(queue.Pop(out.get()));
    EXPECT_EQ(out->data[0], 3);
}

TEST_F(JitterQueue, PopOnAnEmptyQueueLeavesTheTimingAlone)
{
    for (int i = 0; i < 50; ++i, ++clock->ms)
        EXPECT_FALSE(queue.Pop(out.get()));
    Push(kT0, true);
    const int64_t start = clock->ms;
    const std::vector<int64_t> released = Drain(1, 500);
    ASSERT_EQ(released.size(), 1u);
    EXPECT_EQ(released[0] - start, 100);
}

TEST_F(JitterQueue, AFullQueueWithAKeyFrameOldestDropsTheNewFrame)
{
    Push(kT0, true, 40, 0xAA);
    for (int i = 1; i < CFrameJitterQueue::kSlots; ++i)
        Push(kT0 + i, false, 40, 0x11);
    EXPECT_FALSE(queue.IsEmpty());
    EXPECT_EQ(queue.Count(), 0);  // write has come round to read
    Push(kT0 + 64, false, 40, 0xEE);
    Push(kT0 + 65, true, 40, 0xEE);
    // The oldest key frame is still first, whole.
    ASSERT_EQ(Drain(1, 500).size(), 1u);
    EXPECT_EQ(StampMs(*out), kT0);
    EXPECT_EQ(out->data[0], 0xAA);
    EXPECT_EQ(out->data[39], 0xAA);
    EXPECT_EQ(queue.Count(), CFrameJitterQueue::kSlots - 1);
}

TEST_F(JitterQueue, AFullQueueDropsToTheNextKeyFrameAndWaitsForAKeyFrame)
{
    Push(kT0, true, 40, 1);
    ASSERT_EQ(Drain(1, 500).size(), 1u);
    // 64 frames, the oldest not a key frame, a key frame at 40.
    for (int i = 0; i < CFrameJitterQueue::kSlots; ++i)
        Push(kT0 + 1 + i, i == 40, 40, static_cast<uint8_t>(i == 40 ? 0x40 : 2));
    ASSERT_EQ(queue.Count(), 0);
    ASSERT_FALSE(queue.IsEmpty());
    Push(kT0 + 100, false, 40, 0xEE);  // frees up to the key frame, then refused
    EXPECT_EQ(queue.Count(), CFrameJitterQueue::kSlots - 40);
    Push(kT0 + 101, false, 40, 0xEE);  // not accepting until a key frame
    EXPECT_EQ(queue.Count(), CFrameJitterQueue::kSlots - 40);
    Push(kT0 + 102, true, 40, 0x50);
    EXPECT_EQ(queue.Count(), CFrameJitterQueue::kSlots - 39);
    ASSERT_EQ(Drain(1, 500).size(), 1u);
    EXPECT_EQ(out->data[0], 0x40);
}

TEST_F(JitterQueue, PopCopiesTheDataAndClearsTheRest)
{
    std::memset(out->data, 0x77, kMaxVideoData);
    Push(kT0, true, 5, 0x33);
    ASSERT_EQ(Drain(1, 500).size(), 1u);
    EXPECT_EQ(out->length, 5u);
    EXPECT_EQ(out->keyFrame, 1u);
    EXPECT_EQ(out->data[4], 0x33);
    EXPECT_EQ(out->data[5], 0);
    EXPECT_EQ(out->data[kMaxVideoData - 1], 0);
}

TEST_F(JitterQueue, AFrameWithoutDataLeavesWithLengthZero)
{
    Push(kT0, true, 0);
    ASSERT_EQ(Drain(1, 500).size(), 1u);
    EXPECT_EQ(out->length, 0u);
}

TEST_F(JitterQueue, ResetEmptiesAndForgetsTheTiming)
{
    Push(kT0, true);
    ASSERT_EQ(Drain(1, 500).size(), 1u);
    Push(kT0 + 33, false);
    queue.Reset();
    EXPECT_TRUE(queue.IsEmpty());
    Push(kT0 + 66, false);  // no key frame since the reset
    EXPECT_TRUE(queue.IsEmpty());
    Push(kT0 + 99, true);
    const int64_t start = clock->ms;
    const std::vector<int64_t> released = Drain(1, 500);
    ASSERT_EQ(released.size(), 1u);
    EXPECT_EQ(released[0] - start, 100);
}

// The benchmark's push-to-draw latency starts at the push: each frame
// released says when it was pushed.
TEST_F(JitterQueue, EachReleasedFrameCarriesTheClockOfItsPush)
{
    const int64_t first = clock->ms;
    Push(kT0, true, 40, 1);
    clock->ms += 20;
    Push(kT0 + 33, false, 40, 2);
    std::vector<double> pushed;
    for (int t = 0; t < 400 && pushed.size() < 2; ++t, ++clock->ms) {
        double at = -1;
        if (queue.Pop(out.get(), &at))
            pushed.push_back(at);
    }
    ASSERT_EQ(pushed.size(), 2u);
    EXPECT_DOUBLE_EQ(pushed[0], first * 0.001);
    EXPECT_DOUBLE_EQ(pushed[1], (first + 20) * 0.001);
    EXPECT_DOUBLE_EQ(queue.Now(), clock->ms * 0.001);
}

// A recorder writes a running picture index into the sub-header's second
// word; only the record's stamp tells the picture's time within its
// second. Here the index wraps while the stamps go on 33 ms apart.
TEST_F(JitterQueue, PacesByTheRecordStampNotThePictureIndex)
{
    std::vector<std::unique_ptr<tagVIDEOFRAME>> frames;
    for (int i = 0; i < 12; ++i) {
        frames.push_back(Frame(kT0 + 990 + 33 * i, i == 0));
        frames.back()->picLow16 = static_cast<uint16_t>(65530 + i);
    }
    for (const auto& f : frames)
        queue.Push(f.get());
    const int64_t start = clock->ms;
    const std::vector<int64_t> released = Drain(12, 2000);
    ASSERT_EQ(released.size(), 12u);
    for (size_t i = 1; i < released.size(); ++i)
        EXPECT_EQ(released[i] - start, 100 + 33 * static_cast<int64_t>(i) - 10) << "frame " << i;
}

// A recorder whose clock jumps ahead: its next frame is not held until its
// stamp comes round, only for the longest hold, and the frames after it
// are paced from it without that delay.
TEST_F(JitterQueue, AStampFarAheadWaitsNoLongerThanTheHoldLimit)
{
    Push(kT0, true, 40, 1);
    ASSERT_EQ(Drain(1, 500).size(), 1u);
    const int64_t arrived = clock->ms;
    Push(kT0 + 30000, false, 40, 2);
    std::vector<int64_t> released = Drain(1, 5000);
    ASSERT_EQ(released.size(), 1u);
    EXPECT_EQ(released[0] - arrived, 1200);
    EXPECT_EQ(out->data[0], 2);
    // The next frame, 33 ms later by its stamp, arrived with it: it is due
    // 0.133 s after that arrival, long past.
    Push(kT0 + 30033, false, 40, 3);
    EXPECT_TRUE(queue.Pop(out.get()));
    EXPECT_EQ(out->data[0], 3);
    // The pace now counts from that frame's arrival and the start-up
    // buffer: a frame 38 pictures later is due 100 ms + 38 x 33 ms after it.
    Push(kT0 + 30000 + 33 * 38, false, 40, 4);
    released = Drain(1, 500);
    ASSERT_EQ(released.size(), 1u);
    EXPECT_EQ(released[0], arrived + 100 + 33 * 38 - 10);
}

// The first frame came late (a large key frame, a slow start): the ones
// after it would keep waiting as long. Within a few seconds they wait the
// start-up buffer again.
TEST_F(JitterQueue, AFirstFrameThatCameLateDoesNotKeepTheDelay)
{
    Push(kT0, true, 40, 1);
    std::vector<int64_t> holds;
    // Frame i was taken at 33 i ms; it arrives then, except the first,
    // which arrived 400 ms after it was taken.
    const int64_t taken0 = clock->ms - 400;
    int next = 1;
    for (int64_t t = 0; t < 12000; ++t, ++clock->ms) {
        while (taken0 + 33 * next <= clock->ms)
            Push(kT0 + 33 * next, next % 30 == 0, 40, 0), ++next;
        double pushed = 0;
        if (t % 10 == 0 && queue.Pop(out.get(), &pushed))
            holds.push_back(clock->ms - std::llround(pushed * 1000));
    }
    ASSERT_GT(holds.size(), 300u);
    EXPECT_GE(holds[20], 450) << "the late first frame sets the pace";
    for (size_t i = holds.size() - 60; i < holds.size(); ++i)
        EXPECT_LE(holds[i], 150) << "release " << i;
}

// Two minutes of a recorder's live stream as the client receives it: the
// simulator's frame messages, read by the client's frame reader, pushed as
// they arrive over a network that jitters and now and then stalls, from a
// recorder whose clock runs a little fast; the decode thread polls every
// 10 ms. Every picture is shown, none waits long, and none stops the
// pictures for longer than the network did.
TEST_F(JitterQueue, KeepsARecordersTwoMinuteStreamShortAndWhole)
{
    constexpr int kFps = 30;
    constexpr int kPictures = 2 * 60 * kFps;
    constexpr double kRecorderClockRate = 1.003;  // its second is 0.3 % short
    constexpr int64_t kStallEveryMs = 20000, kStallMs = 300;
    struct Sink : IFrameSink {
        std::vector<tagVIDEOFRAME*> frames;
        void OnFrame(uint16_t code, void* block) override
        {
            if (code == FRAME_VIDEO)
                frames.push_back(static_cast<tagVIDEOFRAME*>(block));
            else
                CrtBlockHeap().release(block);
        }
        void OnFrameStatus(uint16_t) override {}
    } sink;
    // What the recorder sends, in order, and when each message arrives.
    const std::vector<uint8_t> picture(600, 0x5A);
    std::vector<int64_t> arrival;
    uint32_t seed = 12345;
    const int64_t t0 = clock->ms;
    for (int n = 0; n < kPictures; ++n) {
        VideoPayloadSpec spec;
        spec.keyFrame = n % kFps == 0;
        spec.pictureTime = LiveStamp(kLiveStart, n, kFps).seconds;
        spec.pictureMs = LivePictureIndex(n);
        const std::vector<uint8_t> message =
            LiveVideoMessage(1, LiveStamp(kLiveStart, n, kFps), MakeVideoPayload(spec, picture));
        ASSERT_TRUE(DecodeFrameMessage(FrameClient::Live, 0, message.data() + kNetMsgHeaderSize,
                                       message.size() - kNetMsgHeaderSize, CrtBlockHeap(), sink));
        const int64_t taken = t0 + static_cast<int64_t>(n * 1000.0 / kFps / kRecorderClockRate);
        seed = seed * 1103515245u + 12345u;
        int64_t at = taken + 20 + (seed >> 16) % 41;  // 20 to 60 ms on the way
        if (n == 0)
            at += 250;  // the first key frame takes long
        const int64_t sinceStall = (at - t0) % kStallEveryMs;
        if (at - t0 > kStallEveryMs && sinceStall < kStallMs)
            at += kStallMs - sinceStall;  // held up, then delivered at once
        arrival.push_back(std::max(at, arrival.empty() ? at : arrival.back()));
    }
    ASSERT_EQ(sink.frames.size(), static_cast<size_t>(kPictures));

    std::vector<int64_t> released, holds;
    size_t pushed = 0;
    int inOrder = 0;
    while (released.size() < static_cast<size_t>(kPictures) && clock->ms - t0 < 200000) {
        while (pushed < arrival.size() && arrival[pushed] <= clock->ms) {
            queue.Push(sink.frames[pushed]);
            ++pushed;
        }
        double at = 0;
        if ((clock->ms - t0) % 10 == 0 && queue.Pop(out.get(), &at)) {
            released.push_back(clock->ms);
            holds.push_back(clock->ms - std::llround(at * 1000));
            inOrder += out->picLow16 == LivePictureIndex(static_cast<int>(released.size()) - 1) ? 1 : 0;
        }
        ++clock->ms;
    }
    for (tagVIDEOFRAME* f : sink.frames)
        CrtBlockHeap().release(f);

    ASSERT_EQ(released.size(), static_cast<size_t>(kPictures)) << "pictures dropped";
    EXPECT_EQ(inOrder, kPictures);
    int64_t longestHold = 0, longestGap = 0, lastTenSeconds = 0;
    for (size_t i = 10 * kFps; i < released.size(); ++i) {
        longestHold = std::max(longestHold, holds[i]);
        longestGap = std::max(longestGap, released[i] - released[i - 1]);
    }
    for (size_t i = released.size() - 10 * kFps; i < released.size(); ++i)
        lastTenSeconds += holds[i];
    EXPECT_LE(longestHold, 300) << "a picture waited in the queue (ms)";
    EXPECT_LE(lastTenSeconds / (10 * kFps), 200) << "mean wait over the last ten seconds (ms)";
    EXPECT_LE(longestGap, kStallMs + 100) << "the pictures stopped (ms)";
}

}  // namespace
