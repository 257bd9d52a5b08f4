#include "quillon/FrameJitterQueue.h"

#include <gtest/gtest.h>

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
// (the fill byte marks which frame it is).
std::unique_ptr<tagVIDEOFRAME> Frame(int64_t pictureMs, bool key, uint32_t size = 40, uint8_t fill = 0)
{
    std::unique_ptr<tagVIDEOFRAME> f(new tagVIDEOFRAME());
    f->kind = FRAME_VIDEO;
    f->channel = 1;
    f->keyFrame = key ? 1 : 0;
    f->picWord0 = static_cast<uint32_t>(pictureMs / 1000);
    f->picLow16 = static_cast<uint32_t>(pictureMs % 1000);
    f->length = size;
    std::memset(f->data, fill, size);
    return f;
}

class JitterQueue : public ::testing::Test {
protected:
    TestClock* clock = new TestClock;
    CFrameJitterQueue queue{[c = std::shared_ptr<TestClock>(clock)] { return (*c)(); }};
    std::unique_ptr<tagVIDEOFRAME> out{new tagVIDEOFRAME()};

    void Push(int64_t pictureMs, bool key, uint32_t size = 40, uint8_t fill = 0)
    {
        queue.Push(Frame(pictureMs, key, size, fill).get());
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

constexpr int64_t kT0 = 5000000;  // picture time of the first frame, ms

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

TEST_F(JitterQueue, ABurstIsReleasedAtThePaceOfItsPictureTimes)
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
    EXPECT_EQ(out->picWord0 * 1000 + out->picLow16, static_cast<uint32_t>(kT0 + c.keyAfterMs));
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
    EXPECT_EQ(out->picWord0 * 1000 + out->picLow16, static_cast<uint32_t>(kT0));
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

}  // namespace
