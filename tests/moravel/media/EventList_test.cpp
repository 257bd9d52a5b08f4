// The event list: time order, duplicates, the search for a time, and
// trimming either end while the cursor stands on what is trimmed.
#include "support/Gtest.h"

#include "moravel/media/EventList.h"

#include <cstring>
#include <vector>

namespace {

// The caller owns the new item until a list accepts it.
tagEVENTITEM* Item(double time, uint32_t code, uint8_t channel)
{
    auto* item = new tagEVENTITEM;
    std::memset(item, 0, sizeof(*item));
    item->time = time;
    item->code = code;
    item->channel = channel;
    return item;
}

struct tagSeen {
    double time;
    uint32_t code;
    uint8_t channel;
    // Times are compared exactly, which works because the list hands back the same doubles it was
    // given.
    bool operator==(const tagSeen& o) const { return time == o.time && code == o.code && channel == o.channel; }
};
// Lets a failed comparison print its items readably. The switch back to std::dec keeps the channel
// and later numbers decimal.
std::ostream& operator<<(std::ostream& os, const tagSeen& s)
{
    return os << "{" << s.time << ", 0x" << std::hex << s.code << std::dec << ", " << int(s.channel) << "}";
}

std::vector<tagSeen> Contents(const CEventList& list)
{
    std::vector<tagSeen> out;
    for (CEventList::Position p = list.Begin(); p != list.End(); ++p)
        out.push_back({(*p)->time, (*p)->code, (*p)->channel});
    return out;
}

// Inserts an item; deletes it when refused, as the event log does.
bool Add(CEventList& list, double time, uint32_t code, uint8_t channel)
{
    tagEVENTITEM* item = Item(time, code, channel);
    if (list.Insert(item))
        return true;
    // A refused item was not taken over, so it would leak here; an accepted one belongs to the
    // list.
    delete item;
    return false;
}

TEST(EventList, KeepsTimeOrderFromAnyCursor)
{
    CEventList list;
    // Each insert starts from the item inserted before it, so this order makes the search go both
    // ways, to both ends and into the middle. The cursor ends on the last one inserted, 80.
    const double times[] = {50, 10, 30, 70, 20, 60, 40, 5, 80};
    for (double t : times)
        ASSERT_TRUE(Add(list, t, 0x1000, 1));
    ASSERT_EQ(list.GetCount(), 9);
    std::vector<double> order;
    for (const tagSeen& s : Contents(list))
        order.push_back(s.time);
    EXPECT_EQ(order, (std::vector<double>{5, 10, 20, 30, 40, 50, 60, 70, 80}));
    EXPECT_EQ(list.Cursor()->time, 80);
}

TEST(EventList, ABlockTwiceListsEachItemOnce)
{
    CEventList list;
    // An item is a duplicate only when time, code and channel all match: the first two differ just
    // in channel, the first and third just in code.
    const tagSeen block[] = {{100.5, 0x1001, 1}, {100.5, 0x1001, 2}, {100.5, 0x1201, 1},
                             {101.25, 0x10000, 255}, {99, 0x3002, 2}};
    for (const tagSeen& s : block)
        EXPECT_TRUE(Add(list, s.time, s.code, s.channel));
    for (int pass = 0; pass < 2; ++pass)
        for (const tagSeen& s : block)
            EXPECT_FALSE(Add(list, s.time, s.code, s.channel)) << s;
    EXPECT_EQ(Contents(list), (std::vector<tagSeen>{{99, 0x3002, 2}, {100.5, 0x1001, 1}, {100.5, 0x1001, 2},
                                                    {100.5, 0x1201, 1}, {101.25, 0x10000, 255}}));
    // The same second with other milliseconds is another event.
    EXPECT_TRUE(Add(list, 100.501, 0x1001, 1));
}

TEST(EventList, AnEarlierItemGoesBeforeItemsOfItsOwnTime)
{
    CEventList list;
    Add(list, 10, 0x1001, 1);
    Add(list, 10, 0x1002, 1);
    Add(list, 20, 0x1003, 1);  // cursor here
    // Coming back from 20, the search passes all the items of time 10 and inserts in front of
    // them. The cursor is then on the new item, so the next insert goes forward past the run and
    // lands at index 3.
    ASSERT_TRUE(Add(list, 10, 0x1004, 1));
    EXPECT_EQ(Contents(list).front(), (tagSeen{10, 0x1004, 1}));
    // From a cursor of the same time it goes after the run.
    ASSERT_TRUE(Add(list, 10, 0x1005, 1));
    EXPECT_EQ(Contents(list)[3], (tagSeen{10, 0x1005, 1}));
}

TEST(EventList, FindFromGivesTheFirstItemAtOrAfterATime)
{
    CEventList list;
    EXPECT_TRUE(list.FindFrom(10) == list.End());
    for (double t : {10.0, 20.5, 30.0})
        Add(list, t, 0x1000, 1);
    // A time past the end has no item at or after it and gives the last one instead: 31 finds 30.
    // Only an empty list gives End.
    const struct {
        double t, found;
    } cases[] = {{0, 10}, {10, 10}, {10.1, 20.5}, {20.5, 20.5}, {30, 30}, {31, 30}};
    for (const auto& c : cases) {
        CEventList::Position p = list.FindFrom(c.t);
        ASSERT_TRUE(p != list.End());
        EXPECT_EQ((*p)->time, c.found) << c.t;
        // The search also moves the cursor to what it found.
        EXPECT_EQ(list.Cursor()->time, c.found) << c.t;
    }
}

TEST(EventList, TrimmingTheCursorsItemKeepsAValidCursor)
{
    CEventList list;
    for (int t = 1; t <= 10; ++t)
        Add(list, t, 0x1000, 1);
    list.FindFrom(2);
    // Removes 1, 2 and 3, and with them the cursor's item; the cursor moves on to the new head, 4.
    list.RemoveHead(3);
    ASSERT_NE(list.Cursor(), nullptr);
    EXPECT_EQ(list.Cursor()->time, 4);
    // Inserting and searching go on from there.
    EXPECT_TRUE(Add(list, 3.5, 0x1000, 1));
    EXPECT_TRUE(Add(list, 11, 0x1000, 1));
    list.FindFrom(10);
    // Removes 11 and 10, so the cursor falls back to the new tail, 9.
    list.RemoveTail(2);
    ASSERT_NE(list.Cursor(), nullptr);
    EXPECT_EQ(list.Cursor()->time, 9);
    EXPECT_TRUE(Add(list, 9.5, 0x1000, 1));
    // The 9 is still there, so it is refused even right after the trimming.
    EXPECT_FALSE(Add(list, 9, 0x1000, 1));
    double first = 0, last = 0;
    ASSERT_TRUE(list.FirstLast(first, last));
    EXPECT_EQ(first, 3.5);
    EXPECT_EQ(last, 9.5);

    // Counts of zero or less remove nothing, and a count above the length, such as 100 for 8
    // items, empties the list.
    list.RemoveHead(0);
    list.RemoveTail(-3);
    EXPECT_EQ(list.GetCount(), 8);
    list.RemoveTail(100);
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.Cursor(), nullptr);
    EXPECT_FALSE(list.FirstLast(first, last));
    EXPECT_TRUE(Add(list, 1, 0x1000, 1));
}

}  // namespace
