/*
 * Checks the conversions between Unix time and local calendar fields under zones that the tests
 * choose themselves. Each test puts a ScopedZone in place before it converts anything, because the
 * zone is state of the whole process. The previous zone comes back when the test's scope ends.
 */
#include "support/Gtest.h"

#include "moravel/windows/LocalTime.h"
#include "moravel/windows/TimeZone.h"

#include <cstdlib>
#include <ctime>
#include <string>

namespace {

// Sets the process's zone for the test and restores it after.
class ScopedZone {
public:
    explicit ScopedZone(const char* zone)
    {
        const char* old = std::getenv("TZ");
        m_hadOld = old != nullptr;
        // The text is copied because setenv may invalidate the pointer that getenv returned.
        if (old)
            m_old = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ScopedZone()
    {
        // An unset TZ differs from an empty one, so the flag decides whether to restore or remove
        // it.
        if (m_hadOld)
            setenv("TZ", m_old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool m_hadOld = false;
    std::string m_old;
};

TEST(LocalTime, OffsetFollowsDaylightSaving)
{
    // US Eastern rules, written out so that no zone database is needed.
    ScopedZone zone("EST5EDT,M3.2.0,M11.1.0");
    struct Case {
        int64_t t;
        int offset;
    };
    const Case cases[] = {
        {TimeFromUtcFields(2023, 1, 15, 12, 0, 0), -5 * 3600},
        {TimeFromUtcFields(2023, 7, 15, 12, 0, 0), -4 * 3600},
        // Summer time begins 2023-03-12 at 02:00 EST (07:00 UTC).
        {TimeFromUtcFields(2023, 3, 12, 6, 59, 59), -5 * 3600},
        {TimeFromUtcFields(2023, 3, 12, 7, 0, 0), -4 * 3600},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetLocalUtcOffset(c.t), c.offset) << c.t;
}

TEST(LocalTime, FieldsRoundTrip)
{
    ScopedZone zone("EST5EDT,M3.2.0,M11.1.0");
    const int64_t t = 1700000000;  // 2023-11-14 22:13:20 UTC
    tagLocalFields f = LocalFieldsOf(t);
    EXPECT_EQ(f.year, 2023);
    EXPECT_EQ(f.month, 11);
    EXPECT_EQ(f.day, 14);
    // 22:13:20 UTC less the five hours of EST is 17:13:20.
    EXPECT_EQ(f.hour, 17);
    EXPECT_EQ(f.minute, 13);
    EXPECT_EQ(f.second, 20);
    EXPECT_EQ(TimeOfLocalFields(f), t);
}

TEST(LocalTime, UtcZoneHasNoOffset)
{
    ScopedZone zone("UTC0");
    EXPECT_EQ(GetLocalUtcOffset(1700000000), 0);
    tagLocalFields f = LocalFieldsOf(0);
    EXPECT_EQ(f.year, 1970);
    EXPECT_EQ(f.hour, 0);
}

}  // namespace
