// The calendar under Xvfb: the locale's first weekday, moves by months and
// years within the range, the owner told of every choice, the repeat of a
// held button, and day clicks.
#include "framework/Framework.h"

#include "tests/moravel/windows/PanelTestSupport.h"

#include "moravel/windows/CalendarWnd.h"

#include <vector>

namespace {

// The calendar's owner: keeps every date it is told.
class CDateOwner : public CWnd {
public:
    BOOL Make(CWnd* parent)
    {
        LPCSTR cls = AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_ARROW), nullptr);
        return CreateEx(0, cls, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 160), parent, 7);
    }
    std::vector<int64_t> dates;

protected:
    afx_msg LRESULT OnDate(WPARAM, LPARAM value)
    {
        // The date travels in the LPARAM itself, not behind a pointer. Entries stay in the order
        // told, so dates[2] is the third choice.
        dates.push_back(static_cast<int64_t>(value));
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

// Without this entry the message would fall to default handling and dates would stay empty, and
// the checks that nothing was told would pass for the wrong reason.
BEGIN_MESSAGE_MAP(CDateOwner, CWnd)
    ON_MESSAGE(WM_CALENDAR_DATE, OnDate)
END_MESSAGE_MAP()

class CalendarTest : public PanelTest {
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        ASSERT_TRUE(owner.Make(&host));
        Make();
    }
    // Returns void because ASSERT_TRUE needs that; a failure here leaves only Make. A window that
    // already exists is destroyed first, so Create starts from none.
    void Make()
    {
        if (calendar.m_hWnd)
            calendar.DestroyWindow();
        calendar.requestWidth = 241;
        calendar.requestHeight = 138;
        ASSERT_TRUE(calendar.Create(WS_VISIBLE, 3, 1, &owner));
    }
    // The time defaults to midnight: F(2024, 3, 21) is the very start of 21 March.
    static tagLocalFields F(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) { return {y, mo, d, h, mi, s}; }
    static bool Same(const tagLocalFields& a, const tagLocalFields& b) { return CalendarKey(a) == CalendarKey(b); }
    // Sends the press straight to the bar, at the centre of the part in the bar's own coordinates.
    // SendMessage returns after the handling, so results can be checked at once. Release is
    // separate so that timer ticks can come in between.
    void Press(int part)
    {
        const CRect r = calendar.ButtonBar().PartRect(part);
        calendar.ButtonBar().SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(r.CenterPoint().x, r.CenterPoint().y));
    }
    void Release(int part)
    {
        const CRect r = calendar.ButtonBar().PartRect(part);
        calendar.ButtonBar().SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(r.CenterPoint().x, r.CenterPoint().y));
    }

    // Declared before the calendar and so destroyed after it: the calendar goes while its owner
    // object still exists.
    CDateOwner owner;
    CCalendarWnd calendar;
};

TEST_F(CalendarTest, TheLocalesFirstWeekdayComesFirst)
{
    // Windows counts this setting from 0 for Monday to 6 for Sunday, while the calendar counts
    // from 0 for Sunday. Hence 0 becomes 1 and 6 wraps round to 0.
    EXPECT_EQ(CCalendarWnd::FirstDayFromLocale(0), 1);  // Monday
    EXPECT_EQ(CCalendarWnd::FirstDayFromLocale(6), 0);  // Sunday
    // The user's own setting is kept here and put back before the next assertion that could leave
    // the test.
    char old[8] = {};
    ::GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_IFIRSTDAYOFWEEK, old, sizeof(old));
    ASSERT_TRUE(::SetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_IFIRSTDAYOFWEEK, "0"));
    char value[8] = {};
    ::GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_IFIRSTDAYOFWEEK, value, sizeof(value));
    CCalendarWnd monday;
    // Asked while the setting is still "0"; the result is judged only after the restore.
    const int first = monday.FirstDayOfWeek();
    ::SetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_IFIRSTDAYOFWEEK, old);
    ASSERT_STREQ(value, "0") << "the locale's first day of the week is Monday";
    EXPECT_EQ(first, 1);
    monday.requestWidth = 241;
    monday.requestHeight = 138;
    // The old setting is back by now, so unless that was Monday too, the layout below has to come
    // from the first day taken earlier.
    ASSERT_TRUE(monday.Create(WS_VISIBLE, 3, 1, &owner));
    monday.SetRange(F(2024, 1, 1), F(2024, 12, 31));
    ASSERT_TRUE(monday.SetDate(F(2024, 3, 15)));
    // Monday 4 March heads its column, Sunday 3 March ends the one before.
    EXPECT_EQ(monday.DayRect(4).left, monday.DayRect(11).left);
    EXPECT_LT(monday.DayRect(4).left, monday.DayRect(5).left);
    EXPECT_GT(monday.DayRect(3).left, monday.DayRect(4).left);
    // 1 March 2024 is a Friday, column 4 when Monday is column 0. Four column widths to its left
    // lies Monday the 4th, a row further down.
    EXPECT_EQ(monday.DayRect(4).left, monday.DayRect(1).left - 4 * (monday.DayRect(2).left - monday.DayRect(1).left));
    EXPECT_STREQ(g_CalendarDayNames[(monday.TitleBar().firstDayOfWeek) % 7], "Mon.");
    monday.DestroyWindow();
}

// February has no 31st, so the day drops to the month's last. 2000 divides by 400 and has 29 days;
// 1900 divides by 100 but not by 400 and has 28.
TEST_F(CalendarTest, PrevMonthFromTheThirtyFirstOfMarchFollowsTheLeapYearRule)
{
    calendar.SetRange(F(1800, 1, 1), F(2100, 12, 31));
    const struct {
        int year, february;
    } cases[] = {{2000, 29}, {1900, 28}, {2024, 29}, {2023, 28}};
    for (const auto& c : cases) {
        ASSERT_TRUE(calendar.SetDate(F(c.year, 3, 31, 10, 20, 30)));
        owner.dates.clear();
        calendar.Navigate(CCalendarWnd::kPrevMonth);
        // A move keeps the hour and minute but sets the seconds to zero: 10:20:30 becomes
        // 10:20:00.
        EXPECT_TRUE(Same(calendar.Date(), F(c.year, 2, c.february, 10, 20, 0))) << c.year;
        ASSERT_EQ(owner.dates.size(), 1u);
        if (c.year >= 1970)
            EXPECT_EQ(owner.dates[0], TimeOfLocalFields(F(c.year, 2, c.february, 10, 20, 0)));
    }
    EXPECT_EQ(calendar.Beeps(), 0);
}

TEST_F(CalendarTest, MovesOutOfTheRangeLandOnItsEndsOrBeepButTellTheOwner)
{
    // The hours of the ends do not count: the range runs from 10 January 0:00:00 to 20 March
    // 23:59:59, as the landings below show.
    calendar.SetRange(F(2024, 1, 10, 15), F(2024, 3, 20, 8));
    ASSERT_TRUE(calendar.SetDate(F(2024, 3, 15, 12, 30)));
    EXPECT_FALSE(calendar.SetDate(F(2024, 3, 21)));
    // From 15 March, a month on is 15 April, past the end; a month back is 15 February, inside; a
    // year back is 2023, before the start.
    EXPECT_FALSE(calendar.ButtonBar().IsEnabled(CCalendarWnd::kNextMonth));
    EXPECT_TRUE(calendar.ButtonBar().IsEnabled(CCalendarWnd::kPrevMonth));
    EXPECT_FALSE(calendar.ButtonBar().IsEnabled(CCalendarWnd::kPrevYear));
    EXPECT_FALSE(calendar.ButtonBar().IsEnabled(CCalendarWnd::kToday)) << "today is not in the range";

    calendar.Navigate(CCalendarWnd::kNextMonth);
    EXPECT_TRUE(Same(calendar.Date(), F(2024, 3, 20, 23, 59, 59)));
    EXPECT_EQ(calendar.Beeps(), 0);
    // The target is cut back to the date already chosen. Nothing moves, so it beeps, yet the owner
    // hears the same date again as dates[1].
    calendar.Navigate(CCalendarWnd::kNextYear);  // already at the end
    EXPECT_EQ(calendar.Beeps(), 1);
    calendar.Navigate(CCalendarWnd::kPrevYear);
    EXPECT_TRUE(Same(calendar.Date(), F(2024, 1, 10, 0, 0, 0)));
    // The chosen date stays, but the owner is still told today's date, with the 0:00 of the date
    // chosen before.
    calendar.Navigate(CCalendarWnd::kToday);  // outside the range
    EXPECT_EQ(calendar.Beeps(), 2);
    EXPECT_TRUE(Same(calendar.Date(), F(2024, 1, 10, 0, 0, 0)));
    ASSERT_EQ(owner.dates.size(), 4u);
    EXPECT_EQ(owner.dates[0], TimeOfLocalFields(F(2024, 3, 20, 23, 59, 59)));
    EXPECT_EQ(owner.dates[1], TimeOfLocalFields(F(2024, 3, 20, 23, 59, 59)));
    EXPECT_EQ(owner.dates[2], TimeOfLocalFields(F(2024, 1, 10, 0, 0, 0)));
    const tagLocalFields today = CCalendarWnd::Today();
    EXPECT_EQ(owner.dates[3], TimeOfLocalFields(F(today.year, today.month, today.day, 0, 0, 0)));
}

TEST_F(CalendarTest, TodayWorksOnceARangeHoldsIt)
{
    const tagLocalFields today = CCalendarWnd::Today();
    EXPECT_FALSE(calendar.ButtonBar().IsEnabled(CCalendarWnd::kToday));
    // Built around the current year so that the test holds whenever it runs. SetRange alone must
    // bring the button to life.
    calendar.SetRange(F(today.year - 1, 1, 1), F(today.year + 1, 12, 31));
    EXPECT_TRUE(calendar.ButtonBar().IsEnabled(CCalendarWnd::kToday));
    ASSERT_TRUE(calendar.SetDate(F(today.year - 1, 6, 1, 9, 15)));
    calendar.Navigate(CCalendarWnd::kToday);
    EXPECT_TRUE(Same(calendar.Date(), F(today.year, today.month, today.day, 9, 15, 0)));
}

TEST_F(CalendarTest, AHeldButtonRepeatsFasterAfterElevenRepeats)
{
    calendar.SetRange(F(2000, 1, 1), F(2030, 12, 31));
    ASSERT_TRUE(calendar.SetDate(F(2010, 1, 5)));
    Press(CCalendarWnd::kNextMonth);
    EXPECT_EQ(calendar.ButtonBar().RepeatPeriod(), 300u);
    for (int i = 1; i <= 12; ++i) {
        // Ticks are sent by hand to make their number exact. Twelve of them lead from January 2010
        // to January 2011, so the press itself moves nothing. The eleventh shortens the period.
        calendar.ButtonBar().SendMessage(WM_TIMER, CCalendarHeaderWnd::kRepeatTimer, 0);
        EXPECT_EQ(calendar.ButtonBar().RepeatPeriod(), i < 11 ? 300u : 100u) << i;
    }
    EXPECT_TRUE(Same(calendar.Date(), F(2011, 1, 5)));
    Release(CCalendarWnd::kNextMonth);
    EXPECT_EQ(calendar.ButtonBar().RepeatPeriod(), 0u);
    EXPECT_TRUE(Same(calendar.Date(), F(2011, 2, 5))) << "the release moves once more";
    // The real timer ticks too.
    Press(CCalendarWnd::kPrevYear);
    // Going from 2011 to 2009 takes two steps while the button is still held, so they can come
    // only from the running timer.
    ASSERT_TRUE(PumpUntil([&] { return calendar.Date().year <= 2009; }, 3000));
    Release(CCalendarWnd::kPrevYear);
}

TEST_F(CalendarTest, AClickOnADayChoosesItAtTheSameHourAndMinute)
{
    calendar.SetRange(F(2024, 3, 5), F(2024, 3, 25));
    ASSERT_TRUE(calendar.SetDate(F(2024, 3, 15, 14, 45, 33)));
    auto at = [&](int day) {
        const CPoint c = calendar.DayRect(day).CenterPoint();
        return MAKELPARAM(c.x, c.y);
    };
    // Released on another day: nothing.
    calendar.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at(10));
    // Both days are in the range, so only the change of day between press and release stops the
    // choice.
    calendar.SendMessage(WM_LBUTTONUP, 0, at(11));
    EXPECT_TRUE(owner.dates.empty());
    // A day outside the range does not react.
    calendar.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at(2));
    calendar.SendMessage(WM_LBUTTONUP, 0, at(2));
    EXPECT_TRUE(owner.dates.empty());
    calendar.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at(20));
    calendar.SendMessage(WM_LBUTTONUP, 0, at(20));
    ASSERT_EQ(owner.dates.size(), 1u);
    // The time comes from the date chosen before, 14:45:33, with its seconds dropped.
    EXPECT_EQ(owner.dates[0], TimeOfLocalFields(F(2024, 3, 20, 14, 45, 0)));
    EXPECT_TRUE(Same(calendar.Date(), F(2024, 3, 20, 14, 45, 0)));
    EXPECT_STREQ(calendar.TitleBar().TitleText(), "March 2024");
}

}  // namespace
