/*
 * Tests two searches by time: SearchFrameByTime over index entries and SearchLogOffset over log
 * slots. Both reach their data through callbacks, so CMemoryIndex and LogOf can stand in with
 * lists in memory, the first also counting reads. The boolean argument works in opposite ways when
 * the time is present: true gives the start of the run for frames, but the last match for the log.
 * The first and last video times are passed in separately and decide which times are in range.
 */
#include "support/Gtest.h"

#include <vector>

#include "moravel/media/ArchiveSearch.h"

namespace {

struct Entry {
    char kind;  // 'v' video, 'c' carried video, 'a' audio
    uint32_t seconds;
};

// An index held in memory; carried video is marked by the GOP field.
class CMemoryIndex {
public:
    explicit CMemoryIndex(std::vector<Entry> entries) : m_entries(std::move(entries)) {}

    // The callbacks hold this object's address, so the index must outlive the returned access.
    ArchiveIndexAccess Access(uint32_t first, uint32_t last)
    {
        ArchiveIndexAccess a;
        a.count = static_cast<int64_t>(m_entries.size());
        a.firstVideoTime = first;
        a.lastVideoTime = last;
        a.readEntry = [this](int64_t i, tagARCHIVEINDEX& e) {
            // Counted ahead of the range check, so reads outside the list count too. The total
            // carries on from one search to the next.
            ++reads;
            if (i < 0 || i >= static_cast<int64_t>(m_entries.size()))
                return false;
            e = {};
            const Entry& x = m_entries[static_cast<size_t>(i)];
            e.streamKey = MakeStreamKey(x.kind == 'a' ? KIND_AUDIO : KIND_VIDEO, 0, 1);
            e.seconds = x.seconds;
            e.gop = x.kind == 'c' ? 1 : 0;
            return true;
        };
        a.isCarried = [](const tagARCHIVEINDEX& e) { return e.gop == 1; };
        return a;
    }

    int reads = 0;

private:
    std::vector<Entry> m_entries;
};

TEST(ArchiveSearch, RunAroundExactSecondIncludesNeighbouringAudio)
{
    CMemoryIndex index({{'v', 9}, {'a', 9}, {'v', 10}, {'v', 10}});
    int64_t r = -5;
    ASSERT_TRUE(SearchFrameByTime(index.Access(9, 10), 10, true, r));
    EXPECT_EQ(r, 1);  // the audio entry: the walk stops only at video of another second
    ASSERT_TRUE(SearchFrameByTime(index.Access(9, 10), 10, false, r));
    EXPECT_EQ(r, 3);
}

TEST(ArchiveSearch, TimesOutsideTheVideoRangeFail)
{
    CMemoryIndex index({{'v', 9}, {'v', 10}, {'v', 11}});
    int64_t r;
    EXPECT_FALSE(SearchFrameByTime(index.Access(9, 11), 8, true, r));
    EXPECT_FALSE(SearchFrameByTime(index.Access(9, 11), 12, false, r));
    CMemoryIndex empty({});
    // Time 0 lies within the range 0 to 0, so it is the empty index that makes this fail.
    EXPECT_FALSE(SearchFrameByTime(empty.Access(0, 0), 0, true, r));
}

TEST(ArchiveSearch, BetweenSecondsPicksNeighbourByDirection)
{
    CMemoryIndex index({{'v', 10}, {'v', 12}, {'v', 14}, {'v', 16}, {'v', 18}});
    int64_t r;
    // 13 falls between entry 1 at 12 and entry 2 at 14: true takes the later one, false the
    // earlier.
    ASSERT_TRUE(SearchFrameByTime(index.Access(10, 18), 13, true, r));
    EXPECT_EQ(r, 2);
    ASSERT_TRUE(SearchFrameByTime(index.Access(10, 18), 13, false, r));
    EXPECT_EQ(r, 1);
}

TEST(ArchiveSearch, StepsOverCarriedFrames)
{
    // Without a match the result steps back over carried frames.
    CMemoryIndex index({{'v', 10}, {'c', 12}, {'v', 14}, {'v', 16}, {'v', 18}});
    int64_t r;
    // The later neighbour is entry 1, but it is carried, so the result drops to entry 0 although
    // its second is before 11.
    ASSERT_TRUE(SearchFrameByTime(index.Access(10, 18), 11, true, r));
    EXPECT_EQ(r, 0);
    // A carried frame of another second does not end the run.
    CMemoryIndex run({{'v', 8}, {'c', 9}, {'v', 10}, {'v', 10}, {'v', 11}});
    // The walk back from second 10 passes the carried entry at 9 and stops at the video of second
    // 8. The result is thus a carried entry itself.
    ASSERT_TRUE(SearchFrameByTime(run.Access(8, 11), 10, true, r));
    EXPECT_EQ(r, 1);
    // Reaching the start: step forward past carried frames.
    CMemoryIndex start({{'c', 10}, {'c', 10}, {'v', 10}, {'v', 10}, {'v', 12}});
    ASSERT_TRUE(SearchFrameByTime(start.Access(10, 12), 10, true, r));
    EXPECT_EQ(r, 2);
}

TEST(ArchiveSearch, SeekInLargeIndexReadsFewEntries)
{
    std::vector<Entry> entries;
    // One frame every two seconds makes 43200 entries. The time searched below falls between
    // entries 25000 and 25001.
    for (uint32_t s = 0; s < 86400; s += 2)
        entries.push_back({'v', 1000 + s});
    CMemoryIndex index(std::move(entries));
    int64_t r;
    ASSERT_TRUE(SearchFrameByTime(index.Access(1000, 1000 + 86398), 1000 + 50001, true, r));
    EXPECT_EQ(r, 25001);
    // Halving 43200 entries takes about 16 steps. The limit leaves room for reads around the hit,
    // but not for a linear scan.
    EXPECT_LT(index.reads, 40);
}

// A log area of slots with the given times (0xFFFFFFFF: empty).
ArchiveLogAccess LogOf(const std::vector<uint32_t>& times, uint32_t first, uint32_t last)
{
    ArchiveLogAccess a;
    a.slotCount = static_cast<int64_t>(times.size());
    a.logSize = static_cast<uint32_t>(times.size() * kLogRecordSize);
    a.firstVideoTime = first;
    a.lastVideoTime = last;
    // Both callbacks copy the list, so the access stays usable when it was built from a temporary.
    a.readSlot = [times](int64_t i, tagLOGRECORD& r) {
        if (i < 0 || i >= static_cast<int64_t>(times.size()))
            return false;
        r = {};
        r.seconds = times[static_cast<size_t>(i)];
        return true;
    };
    // Moves i back to the nearest filled slot and leaves it there, so the caller learns which slot
    // was read. It fails if the slots down to 0 are all empty.
    a.readRecord = [times](int64_t& i, tagLOGRECORD& r) {
        if (i < 0 || i >= static_cast<int64_t>(times.size()))
            return false;
        while (times[static_cast<size_t>(i)] == kEmptyLogSlot) {
            if (i == 0)
                return false;
            --i;
        }
        r = {};
        r.seconds = times[static_cast<size_t>(i)];
        return true;
    };
    return a;
}

TEST(ArchiveSearch, LogOffsetsBoundTheRecordsOfATime)
{
    const std::vector<uint32_t> times = {100, 101, 102, 102, 102, 103, 105, 107};
    uint64_t off = 0;
    // 102 fills slots 2 to 4, so the lower bound is 2 and the upper is 4, the last match and not
    // one past it. 104 is absent: lower gives 103 in slot 5, upper gives 105 in slot 6.
    struct Case {
        uint32_t time;
        bool upper;
        uint64_t slot;
    } cases[] = {
        {102, false, 2}, {102, true, 4}, {104, false, 5}, {104, true, 6}, {103, true, 5},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(SearchLogOffset(LogOf(times, 100, 110), c.time, c.upper, off)) << c.time;
        EXPECT_EQ(off, c.slot * kLogRecordSize) << c.time << " upper " << c.upper;
    }
    ASSERT_TRUE(SearchLogOffset(LogOf(times, 100, 110), 99, false, off));
    EXPECT_EQ(off, 0u);
    // 110 is the last video time, so the upper bound is the whole log, 8 * 16 = 128, although the
    // last record is at 107.
    ASSERT_TRUE(SearchLogOffset(LogOf(times, 100, 110), 110, true, off));
    EXPECT_EQ(off, times.size() * kLogRecordSize);
    EXPECT_FALSE(SearchLogOffset(LogOf({}, 100, 110), 105, false, off));
    // 105 is later than both records but before the last video time, so the result is the last
    // record's slot and not the log's end at 32.
    ASSERT_TRUE(SearchLogOffset(LogOf({101, 102}, 100, 110), 105, true, off));
    EXPECT_EQ(off, 16u);
}

TEST(ArchiveSearch, LogSearchEndsWithEmptySlotsInside)
{
    // A probe at the middle slot, 26, is moved back by readRecord to slot 0. The search must still
    // narrow its range after such a jump, or it would not end.
    std::vector<uint32_t> times = {100};
    for (int i = 0; i < 50; ++i)
        times.push_back(kEmptyLogSlot);
    times.push_back(200);
    times.push_back(300);
    for (uint32_t t : {150u, 250u, 200u}) {
        for (bool upper : {false, true}) {
            // Starts beyond the log, so an offset left unset fails the check below.
            uint64_t off = ~0ull;
            ASSERT_TRUE(SearchLogOffset(LogOf(times, 50, 400), t, upper, off));
            EXPECT_LT(off, times.size() * kLogRecordSize);
            EXPECT_EQ(off % kLogRecordSize, 0u);
        }
    }
}

}  // namespace
