/*
 * Checks the order, the event and above all the ownership of requests in the camera's
 * CMessageQueue. Request makes numbered requests, and Values reads the numbers back without taking
 * anything out. The fixture compares the count of outstanding requests before and after each test,
 * so a test must free what it takes from the queue and leave the rest to the queue.
 */
#include "framework/Framework.h"

#include "support/Gtest.h"

#include "jandro/MessageQueue.h"

#include <vector>

using namespace jandro;

namespace {

// A zero timeout polls the event and returns at once.
bool Signalled(HANDLE event)
{
    return WaitForSingleObject(event, 0) == WAIT_OBJECT_0;
}

// Once added, the request belongs to the queue until it is taken out again.
tagOnLineMsgType* Request(uint32_t value)
{
    tagOnLineMsgType* request = NewOnLineMsg(REQ_CAM_DOUT);
    request->body.value = value;
    return request;
}

std::vector<uint32_t> Values(CMessageQueue& queue)
{
    std::vector<uint32_t> values;
    for (int i = 0; i < queue.GetMsgCount(); ++i)
        values.push_back(queue.PeekMessage(i)->body.value);
    return values;
}

class CamQueueTest : public testing::Test {
protected:
    void SetUp() override { m_before = OnLineMsgsOutstanding(); }
    void TearDown() override { EXPECT_EQ(OnLineMsgsOutstanding(), m_before) << "a request leaked or was freed twice"; }
    int m_before = 0;
};

TEST_F(CamQueueTest, FullAsSoonAsOneRequestWaits)
{
    CMessageQueue queue;
    EXPECT_FALSE(queue.IsQueueFull());
    EXPECT_FALSE(Signalled(queue.GetQueueFlag()));
    EXPECT_EQ(queue.AddSingleMessage(Request(1), MSG_PRIORITY), 0);
    EXPECT_TRUE(queue.IsQueueFull());
    EXPECT_TRUE(Signalled(queue.GetQueueFlag()));
    tagOnLineMsgType* request = queue.GetFirstMessage();
    ASSERT_NE(request, nullptr);
    EXPECT_FALSE(queue.IsQueueFull());
    FreeOnLineMsg(request);
    // An empty queue answers with null and does not wait.
    EXPECT_EQ(queue.GetFirstMessage(), nullptr);
}

TEST_F(CamQueueTest, InsertRemoveAndDeleteByIndex)
{
    CMessageQueue queue;
    queue.AddMessage(Request(1), 1);
    queue.AddMessage(Request(3), 1);
    EXPECT_EQ(queue.InsertMessage(1, Request(2), 1), 1);
    // Index 99 is cut to the count of 3, so the request lands at the end.
    EXPECT_EQ(queue.InsertMessage(99, Request(4), 1), 3);  // at most the count
    EXPECT_EQ(Values(queue), (std::vector<uint32_t>{1, 2, 3, 4}));

    queue.RemoveMessage(queue.GetMsgCount());  // the count is no valid index
    queue.RemoveMessage(-1);
    EXPECT_EQ(queue.GetMsgCount(), 4);
    // Four requests have the indexes 0 to 3.
    EXPECT_FALSE(queue.IsMsgValid(4));
    EXPECT_EQ(queue.PeekMessage(4), nullptr);

    queue.RemoveMessage(1);  // released
    // The pointer has to be fetched before DeleteMessage, which unlinks the request without
    // freeing it; afterwards the queue no longer knows it.
    tagOnLineMsgType* kept = queue.PeekMessage(0);
    queue.DeleteMessage(0);  // handed to the caller, not released
    EXPECT_EQ(kept->body.value, 1u);
    FreeOnLineMsg(kept);
    EXPECT_EQ(Values(queue), (std::vector<uint32_t>{3, 4}));

    // Both pointers are saved first for the same reason: DeleteAllMessages empties the queue and
    // leaves the freeing to the caller.
    std::vector<tagOnLineMsgType*> taken = {queue.PeekMessage(0), queue.PeekMessage(1)};
    queue.DeleteAllMessages();
    EXPECT_FALSE(queue.IsQueueFull());
    for (tagOnLineMsgType* request : taken)
        FreeOnLineMsg(request);
}

TEST_F(CamQueueTest, RemoveAllReleasesAndResetsTheEvent)
{
    CMessageQueue queue;
    queue.AddSingleMessage(Request(1), 1);
    queue.AddSingleMessage(Request(2), 1);
    queue.BlockQueue();
    // Removing works between BlockQueue and UnBlockQueue on the same thread, so the block must not
    // lock out its own caller.
    queue.RemoveAllMessages();
    queue.UnBlockQueue();
    EXPECT_EQ(queue.GetMsgCount(), 0);
    EXPECT_FALSE(queue.IsQueueFull());
}

TEST_F(CamQueueTest, DestructorReleasesWhatIsLeft)
{
    {
        CMessageQueue queue;
        queue.AddSingleMessage(Request(1), 1);
        queue.AddSingleMessage(Request(2), 1);
        EXPECT_EQ(OnLineMsgsOutstanding(), m_before + 2);
    }
}

TEST_F(CamQueueTest, CopiedQueueReleasesEachRequestOnce)
{
    auto* original = new CMessageQueue;
    original->AddSingleMessage(Request(1), 1);
    original->AddSingleMessage(Request(2), 1);
    {
        CMessageQueue copy(*original);
        EXPECT_EQ(Values(copy), (std::vector<uint32_t>{1, 2}));
        // The copy has requests and an event of its own; shared pointers would be released by both
        // destructors.
        EXPECT_NE(copy.PeekMessage(0), original->PeekMessage(0));
        EXPECT_NE(copy.GetQueueFlag(), original->GetQueueFlag());
        EXPECT_TRUE(copy.IsQueueFull());

        CMessageQueue assigned;
        // The assignment has to release this request 9, or the count in TearDown stays one too
        // high.
        assigned.AddSingleMessage(Request(9), 1);
        assigned = copy;
        // Assigning a queue to itself must not release the requests it is about to copy.
        assigned = assigned;
        EXPECT_EQ(Values(assigned), (std::vector<uint32_t>{1, 2}));
        tagOnLineMsgType* taken = assigned.GetFirstMessage();
        FreeOnLineMsg(taken);
        // Taking a request from one queue leaves the other at 2.
        EXPECT_EQ(copy.GetMsgCount(), 2);
    }
    EXPECT_EQ(original->GetMsgCount(), 2);
    EXPECT_TRUE(original->IsQueueFull());
    delete original;
}

}  // namespace
