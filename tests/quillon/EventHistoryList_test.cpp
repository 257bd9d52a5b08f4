/*
 * Exercises the bounded event history by passing the clock value into each addition, so ageing
 * needs no waiting. Every test starts with an empty list, adds heap-made records, and checks
 * counts, order and lookup by sequence. The two arguments after the record filter by recorder and
 * category, with -1 for no filter. Additions also do the clearing: they drop aged or surplus
 * records, and return how many of those match the filter.
 */
#include "quillon/EventHistoryList.h"

#include <gtest/gtest.h>

namespace {

tagEVENTITEM* Event(int recorder, uint32_t sequence, uint8_t category = 1)
{
    auto* e = new tagEVENTITEM();
    e->recorder = recorder;
    e->sequence = sequence;
    e->category = category;
    return e;
}

}  // namespace

TEST(EventHistoryList, NewestAtTheHeadStampedWithNow)
{
    CEventHistoryList h;
    EXPECT_EQ(h.Add(Event(0, 1), -1, -1, 1000), 0);
    EXPECT_EQ(h.Add(Event(1, 2), -1, -1, 1001), 0);
    ASSERT_EQ(h.GetCount(), 2);
    auto all = h.OldestFirst();
    EXPECT_EQ(all[0]->sequence, 1u);
    EXPECT_EQ(all[1]->sequence, 2u);
    EXPECT_EQ(all[1]->stamp, 1001u);
    EXPECT_EQ(h.FindBySequence(2), all[1]);
    EXPECT_EQ(h.FindBySequence(9), nullptr);
}

TEST(EventHistoryList, TenMinutesOldRecordsLeaveAndOnlyTheFilteredRecordersCount)
{
    CEventHistoryList h;
    h.Add(Event(0, 1), -1, -1, 1000);
    h.Add(Event(1, 2), -1, -1, 1000);
    h.Add(Event(0, 3), -1, -1, 1000);
    h.Add(Event(1, 4), -1, -1, 1500);
    std::vector<uint32_t> removed;
    // 1600 - 600 = 1000: a stamp of 1000 is not older yet.
    EXPECT_EQ(h.Add(Event(0, 5), 0, -1, 1600, &removed), 0);
    EXPECT_EQ(h.GetCount(), 5);
    // At 1601 the limit is 1001, so sequences 1, 2 and 3, stamped 1000, all leave. Only 1 and 3
    // belong to recorder 0, so the result is 2 and sequence 2 goes unreported.
    EXPECT_EQ(h.Add(Event(0, 6), 0, -1, 1601, &removed), 2);
    EXPECT_EQ(removed, (std::vector<uint32_t>{1, 3}));
    EXPECT_EQ(h.GetCount(), 3);
    EXPECT_EQ(h.FindBySequence(2), nullptr);
    EXPECT_NE(h.FindBySequence(4), nullptr);
}

TEST(EventHistoryList, CategoryKeyCountsOnlyItsCategory)
{
    CEventHistoryList h;
    h.Add(Event(0, 1, 2), -1, -1, 0);
    h.Add(Event(0, 2, 3), -1, -1, 0);
    // Both earlier records are 700 seconds old and leave; only the one of category 2 is counted.
    // The new record's own category 1 plays no part.
    EXPECT_EQ(h.Add(Event(0, 3), -1, 2, 700), 1);
    EXPECT_EQ(h.GetCount(), 1);
}

TEST(EventHistoryList, AThousandRecordsWithinTenMinutesKeepTheHistoryBounded)
{
    CEventHistoryList h;
    // Odd sequences go to recorder 1 and even ones to recorder 0. The shared stamp keeps age out
    // of the result.
    for (uint32_t i = 1; i <= 1000; ++i)
        EXPECT_EQ(h.Add(Event(i % 2, i), -1, -1, 5000), 0);
    ASSERT_EQ(h.GetCount(), 1000);
    std::vector<uint32_t> removed;
    EXPECT_EQ(h.Add(Event(0, 1001), -1, -1, 5000, &removed), 1);
    EXPECT_EQ(removed, std::vector<uint32_t>{1});
    EXPECT_EQ(h.GetCount(), 1000);
    // Under a recorder filter only that recorder's removed records count.
    EXPECT_EQ(h.Add(Event(0, 1002), 0, -1, 5000), 1);  // sequence 2, of recorder 0
    EXPECT_EQ(h.Add(Event(0, 1003), 0, -1, 5000), 0);  // sequence 3, of recorder 1
    EXPECT_EQ(h.GetCount(), 1000);
    EXPECT_EQ(h.FindBySequence(3), nullptr);
    EXPECT_NE(h.FindBySequence(4), nullptr);
}

TEST(EventHistoryList, RemoveRecorderAndRemoveAll)
{
    CEventHistoryList h;
    h.Add(Event(0, 1), -1, -1, 0);
    h.Add(Event(1, 2), -1, -1, 0);
    h.Add(Event(0, 3), -1, -1, 0);
    h.RemoveRecorder(0);
    ASSERT_EQ(h.GetCount(), 1);
    EXPECT_EQ(h.OldestFirst()[0]->sequence, 2u);
    h.RemoveAll();
    EXPECT_EQ(h.GetCount(), 0);
    EXPECT_EQ(h.Add(Event(0, 4), -1, -1, 0), 0);
}
