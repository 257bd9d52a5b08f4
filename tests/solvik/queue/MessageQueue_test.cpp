/*
 * Checks the queue's contract from the caller's side: order of requests, the event that mirrors
 * the count, and who frees a request. Each test builds its queue with RecordRelease, so g_released
 * lists just the requests the queue itself let go. A request taken out by GetFirstMessage or
 * GetMessage belongs to the test, which frees it with FreeLiveMsg. The last test runs the same
 * calls from four producer threads against one consumer.
 */
#include "framework/Framework.h"

#include "support/Gtest.h"

#include "solvik/FrameBlock.h"
#include "solvik/queue/MessageQueue.h"

#include <set>
#include <vector>

namespace {

std::vector<tagDVrReqMsg*> g_released;

void RecordRelease(tagDVrReqMsg* request)
{
    // Later tests compare this pointer by address only, since the request is freed on the next
    // line.
    g_released.push_back(request);
    FreeLiveMsg(request);
}

bool Signalled(HANDLE event)
{
    // A zero timeout polls without blocking. On a manual-reset event the poll leaves the state
    // alone, so it can be repeated.
    return WaitForSingleObject(event, 0) == WAIT_OBJECT_0;
}

class MessageQueueTest : public testing::Test {
protected:
    void SetUp() override { g_released.clear(); }
};

TEST_F(MessageQueueTest, EventFollowsCount)
{
    CMessageQueue queue(RecordRelease);
    EXPECT_EQ(queue.GetMsgCount(), 0);
    EXPECT_FALSE(Signalled(queue.GetQueueEvent()));
    EXPECT_EQ(queue.GetFirstMessage(), nullptr);
    EXPECT_FALSE(Signalled(queue.GetQueueEvent()));

    tagDVrReqMsg* request = NewReqMsg(REQ_KEEPALIVE);
    // The result is the index the request landed at, 0 in an empty queue.
    EXPECT_EQ(queue.AddSingleMessage(request, 1), 0);
    EXPECT_TRUE(Signalled(queue.GetQueueEvent()));
    EXPECT_TRUE(Signalled(queue.GetQueueEvent()));  // manual reset: stays signalled
    EXPECT_EQ(queue.PeekMessage(0), request);
    EXPECT_EQ(queue.PeekMessage(1), nullptr);
    EXPECT_TRUE(queue.IsMsgValid(0));
    EXPECT_FALSE(queue.IsMsgValid(1));
    EXPECT_EQ(queue.GetFirstMessage(), request);
    // Taking the last request resets the event, or a waiting worker would spin on an empty queue.
    EXPECT_FALSE(Signalled(queue.GetQueueEvent()));
    FreeLiveMsg(request);
    EXPECT_TRUE(g_released.empty());
}

TEST_F(MessageQueueTest, KeepsOrderOfAdds)
{
    CMessageQueue queue(RecordRelease);
    tagDVrReqMsg* requests[3] = {NewReqMsg(1), NewReqMsg(2), NewReqMsg(3)};
    // Priorities run 3, 2, 1 while the returned indexes run 0, 1, 2.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(queue.AddSingleMessage(requests[i], 3 - i), i);  // priority does not reorder
    for (tagDVrReqMsg* expected : requests) {
        tagDVrReqMsg* got = queue.GetFirstMessage();
        EXPECT_EQ(got, expected);
        FreeLiveMsg(got);
    }
    EXPECT_EQ(queue.GetMsgCount(), 0);
}

TEST_F(MessageQueueTest, GetMessageRemovesAtIndex)
{
    CMessageQueue queue(RecordRelease);
    tagDVrReqMsg* requests[3] = {NewReqMsg(1), NewReqMsg(2), NewReqMsg(3)};
    for (tagDVrReqMsg* r : requests)
        queue.AddSingleMessage(r, 1);
    // With three requests the valid indexes are 0 to 2, so one past the end and a negative index
    // both give null and remove nothing.
    EXPECT_EQ(queue.GetMessage(3), nullptr);
    EXPECT_EQ(queue.GetMessage(-1), nullptr);
    tagDVrReqMsg* middle = queue.GetMessage(1);
    EXPECT_EQ(middle, requests[1]);
    FreeLiveMsg(middle);
    // The gap closes: the request from index 2 is now at index 1, and with two left the event
    // stays set.
    EXPECT_EQ(queue.PeekMessage(1), requests[2]);
    EXPECT_TRUE(Signalled(queue.GetQueueEvent()));
}

TEST_F(MessageQueueTest, ReleasesHeldRequestsOnceWithItsRoutine)
{
    tagDVrReqMsg* a = nullptr;
    tagDVrReqMsg* b = nullptr;
    {
        CMessageQueue queue(RecordRelease);
        a = NewReqMsg(REQ_KEEPALIVE);
        // A service request owns its entries: its release routine frees them
        // (the sanitized build would report them as leaks otherwise).
        tagReqVideoParm parm = {};
        tagReqServiceItem item = {0x0C01, 0, &parm};
        tagReqServiceParm service = {FRAME_VIDEO, 1, &item};
        b = NewServiceMsg(REQ_ADD_SERVICE, service);
        queue.AddSingleMessage(a, 1);
        queue.AddSingleMessage(b, 1);
    }
    // Destroying the queue at the end of the block released both, once each and in the order of
    // adds.
    EXPECT_EQ(g_released, (std::vector<tagDVrReqMsg*>{a, b}));
}

TEST_F(MessageQueueTest, RemoveAllReleasesAndResets)
{
    CMessageQueue queue(RecordRelease);
    queue.AddSingleMessage(NewReqMsg(1), 1);
    queue.AddSingleMessage(NewReqMsg(2), 1);
    queue.RemoveAllMessages();
    EXPECT_EQ(g_released.size(), 2u);
    EXPECT_EQ(queue.GetMsgCount(), 0);
    EXPECT_FALSE(Signalled(queue.GetQueueEvent()));
}

struct ProducerArgs {
    CMessageQueue* queue;
    uint16_t base;
};

DWORD WINAPI Produce(void* parameter)
{
    auto* args = static_cast<ProducerArgs*>(parameter);
    // Codes run from base to base + 499, so the four producers' ranges never overlap.
    for (uint16_t i = 0; i < 500; ++i)
        args->queue->AddSingleMessage(NewReqMsg(static_cast<uint16_t>(args->base + i)), 1);
    return 0;
}

TEST_F(MessageQueueTest, ManyProducersOneConsumerLoseNothing)
{
    CMessageQueue queue(RecordRelease);
    ProducerArgs args[4] = {{&queue, 0}, {&queue, 1000}, {&queue, 2000}, {&queue, 3000}};
    HANDLE threads[4];
    for (int i = 0; i < 4; ++i)
        threads[i] = CreateThread(nullptr, 0, Produce, &args[i], 0, nullptr);
    std::set<uint16_t> seen;
    // 0xFFFF means nothing seen yet; the highest real code is 3499.
    std::vector<uint16_t> lastOfProducer(4, 0xFFFF);
    // Four producers times 500 gives 2000 distinct codes. A lost request leaves the set short, and
    // the wait below then times out and fails the test.
    while (seen.size() < 2000) {
        // The worker's way: wait for the event, then take the first request.
        ASSERT_EQ(WaitForSingleObject(queue.GetQueueEvent(), 10000), WAIT_OBJECT_0);
        tagDVrReqMsg* request = queue.GetFirstMessage();
        if (!request)
            continue;
        // Dividing by 1000 gives the producer's index: 2345 belongs to producer 2.
        const uint16_t code = request->command;
        // Each producer's requests come out in the order it added them.
        const int producer = code / 1000;
        if (lastOfProducer[producer] != 0xFFFF) {
            EXPECT_GT(code, lastOfProducer[producer]);
        }
        lastOfProducer[producer] = code;
        EXPECT_TRUE(seen.insert(code).second);
        FreeLiveMsg(request);
    }
    // Joining the producers first means no add can still be under way when the final count is
    // read.
    WaitForMultipleObjects(4, threads, TRUE, INFINITE);
    for (HANDLE thread : threads)
        CloseHandle(thread);
    EXPECT_EQ(queue.GetMsgCount(), 0);
    EXPECT_TRUE(g_released.empty());
}

}  // namespace
