#include "support/Gtest.h"

#include "brimlet/ArchiveRange.h"

#include <atomic>
#include <thread>

namespace {

tagPBHddStatus Status(uint32_t first, uint32_t firstUs, uint32_t last, uint32_t lastUs, uint16_t zone)
{
    tagPBHddStatus s = {};
    s.firstTime = first;
    s.firstTimeUs = firstUs;
    s.lastTime = last;
    s.lastTimeUs = lastUs;
    s.recordCount = 1;
    s.timeZone = zone;
    return s;
}

TEST(ArchiveRange, AcceptedRecordGivesItsTimesWithTheirMicroseconds)
{
    brimlet::CArchiveRange range;
    EXPECT_EQ(range.FirstTime(), 0);
    range.Accept(Status(1700000000, 10000, 1700000002, 810000, 21));
    const brimlet::tagArchiveRange r = range.Get();
    EXPECT_EQ(r.record.firstTime, 1700000000u);
    EXPECT_EQ(r.record.lastTimeUs, 810000u);
    EXPECT_EQ(r.record.timeZone, 21);
    EXPECT_DOUBLE_EQ(r.firstTime, 1700000000.01);
    EXPECT_DOUBLE_EQ(r.lastTime, 1700000002.81);
    EXPECT_EQ(range.Record().lastTime, 1700000002u);
    EXPECT_DOUBLE_EQ(range.LastTime(), 1700000002.81);
}

// The playback thread accepts one archive's range after another while a
// window reads it: every read is one whole range, never the record of one
// with the times of the other (the window would show and seek in a range
// that no archive has).
TEST(ArchiveRange, ReaderNeverSeesTwoRangesMixed)
{
    const tagPBHddStatus a = Status(1000, 0, 2000, 500000, 1);
    const tagPBHddStatus b = Status(0x7FFF0000, 250000, 0x7FFFFFF0, 0, 70);
    brimlet::CArchiveRange range;
    range.Accept(a);
    std::atomic<bool> stop{false};
    std::atomic<int> writes{0};
    std::thread writer([&] {
        for (int i = 0; !stop; ++i) {
            range.Accept(i % 2 ? a : b);
            ++writes;
        }
    });
    // Reads go on until the writer has switched ranges often too, however
    // the two threads are scheduled.
    int mixed = 0;
    for (int i = 0; i < 20000000 && (i < 2000000 || writes < 200000); ++i) {
        const brimlet::tagArchiveRange r = range.Get();
        const bool isA = r.record.firstTime == a.firstTime && r.record.lastTime == a.lastTime &&
                         r.record.timeZone == a.timeZone && r.firstTime == 1000.0 && r.lastTime == 2000.5;
        const bool isB = r.record.firstTime == b.firstTime && r.record.lastTime == b.lastTime &&
                         r.record.timeZone == b.timeZone && r.firstTime == 0x7FFF0000 + 0.25 &&
                         r.lastTime == 0x7FFFFFF0;
        if (!isA && !isB)
            ++mixed;
    }
    stop = true;
    writer.join();
    EXPECT_GE(writes, 200000) << "the writer hardly ran: the reads prove little";
    EXPECT_EQ(mixed, 0);
}

}  // namespace
