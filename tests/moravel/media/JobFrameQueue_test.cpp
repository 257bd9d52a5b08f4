// The queue between a job's client and its dialog: blocks keep their
// order, a full queue holds its producer back, and whatever way the queue
// ends, every block it was handed is freed once (the sanitizers see any
// block freed twice or lost).
#include "support/Gtest.h"

#include "moravel/media/JobFrameQueue.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// A block freed twice, or never, is the sanitizers' to report.
std::atomic<int> g_freed{0};

// The queue calls this for blocks it frees itself. Blocks that a test takes out are deleted
// directly, so g_freed counts only those the queue disposed of.
void CountRelease(int, void* block)
{
    ++g_freed;
    delete static_cast<int*>(block);
}

class JobFrameQueueTest : public ::testing::Test {
protected:
    void SetUp() override { g_freed = 0; }
    static void* Block(int n) { return new int(n); }
};

TEST_F(JobFrameQueueTest, BlocksComeOutInTheirOrder)
{
    CJobFrameQueue queue(CountRelease, 8);
    // The kinds alternate between 19 and 3, so a kind handed out with the wrong block is noticed.
    for (int n = 0; n < 5; ++n)
        queue.Put(n % 2 ? 3 : 19, Block(n));
    EXPECT_EQ(queue.Waiting(), 5u);
    for (int n = 0; n < 5; ++n) {
        int kind = 0;
        void* block = nullptr;
        ASSERT_TRUE(queue.Take(kind, block));
        EXPECT_EQ(kind, n % 2 ? 3 : 19);
        EXPECT_EQ(*static_cast<int*>(block), n);
        delete static_cast<int*>(block);
    }
    int kind = 0;
    void* block = nullptr;
    EXPECT_FALSE(queue.Take(kind, block));
    EXPECT_EQ(g_freed, 0);
}

TEST_F(JobFrameQueueTest, AFullQueueHoldsItsProducerBackUntilABlockIsTaken)
{
    CJobFrameQueue queue(CountRelease, 4);
    std::atomic<int> put{0};
    std::thread producer([&] {
        for (int n = 0; n < 10; ++n) {
            queue.Put(3, Block(n));
            // Counted only after Put returns, so a fifth Put that is held back leaves it at 4.
            ++put;
        }
    });
    while (put < 4)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Gives a producer that isn't held back the time to go past 4.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(put, 4) << "the producer went on past a full queue";
    EXPECT_EQ(queue.Waiting(), 4u);
    int taken = 0;
    while (taken < 10) {
        int kind = 0;
        void* block = nullptr;
        // A wait that ends without a block only goes round again; the count of taken blocks ends
        // the loop.
        if (queue.Take(kind, block, 50)) {
            EXPECT_EQ(*static_cast<int*>(block), taken);
            delete static_cast<int*>(block);
            ++taken;
            EXPECT_LE(queue.Waiting(), 4u);
        }
    }
    producer.join();
    EXPECT_EQ(g_freed, 0);
}

TEST_F(JobFrameQueueTest, ClosingWakesAWaitingProducerAndFreesEveryBlock)
{
    CJobFrameQueue queue(CountRelease, 2);
    std::atomic<bool> done{false};
    std::thread producer([&] {
        for (int n = 0; n < 5; ++n)
            queue.Put(3, Block(n));
        done = true;
    });
    // Once two blocks wait, the queue is full and the producer can't finish its remaining three
    // without a Take or a Close.
    while (queue.Waiting() < 2)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_FALSE(done);
    queue.Close();
    // Joined before counting, because blocks put after the close are freed on the producer's
    // thread.
    producer.join();
    EXPECT_TRUE(done);
    EXPECT_EQ(g_freed, 5) << "the two waiting and the three put after the close";
    EXPECT_EQ(queue.Waiting(), 0u);
}

TEST_F(JobFrameQueueTest, DroppingAndDestroyingFreeWhatWaits)
{
    {
        CJobFrameQueue queue(CountRelease, 8);
        queue.Put(3, Block(1));
        queue.Put(3, Block(2));
        queue.Drop();
        EXPECT_EQ(g_freed, 2);
        queue.Put(3, Block(3));  // still open after a drop
        EXPECT_EQ(queue.Waiting(), 1u);
        // Left in the queue on purpose: the end of this scope destroys the queue, which frees
        // blocks 3 and 4 on top of the two dropped ones.
        queue.Put(1, Block(4));
    }
    EXPECT_EQ(g_freed, 4);
}

TEST_F(JobFrameQueueTest, ATakeWaitsForTheNextBlockOnlyAsLongAsAsked)
{
    CJobFrameQueue queue(CountRelease, 8);
    int kind = 0;
    void* block = nullptr;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(queue.Take(kind, block, 30));
    // Slightly less than the 30 ms asked for, to allow for coarse timers.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(25));
    std::thread producer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        queue.Put(7, Block(9));
    });
    // 5000 ms is only an upper limit; the block put after about 20 ms ends the wait.
    EXPECT_TRUE(queue.Take(kind, block, 5000));
    EXPECT_EQ(kind, 7);
    delete static_cast<int*>(block);
    producer.join();
}

}  // namespace
