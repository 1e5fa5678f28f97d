/*
 * Checks small rules outside the daily calculation: counting months, choosing and arming the next
 * download, taking over a statistic item's editors, and listing the named extra states. The
 * download functions receive the clock as a callable, so the cases fix the time themselves.
 * ScheduleNextDownload also reads and writes the global BaseSet, which keeps its values after the
 * case.
 */
#include "attendance/rules.h"
#include "devicecomm/downloadschedule.h"
#include "core/settings.h"

#include <gtest/gtest.h>

// The count starts at 1 and ignores the day of the month: 15 January to 1 February is already
// month 2. November to February across the year's end gives 4.
TEST(Rules, MonthIndexCountsCalendarMonthsFromTheStart)
{
    EXPECT_EQ(MonthIndex(QDate(2024, 1, 15), QDate(2024, 1, 31)), 1);
    EXPECT_EQ(MonthIndex(QDate(2024, 1, 15), QDate(2024, 2, 1)), 2);
    EXPECT_EQ(MonthIndex(QDate(2023, 11, 30), QDate(2024, 2, 3)), 4);
}

TEST(Rules, NextDownloadTime)
{
    struct Case
    {
        std::array<QString, 5> times;
        QString now;
        QString next;
    };
    // The order of the five entries does not matter for finding the next later time, and after the
    // last one the earliest of the next day follows. Empty and impossible times are passed over;
    // if none is left, the result is empty.
    const Case cases[] = {
        {{"08:00", "12:00", "", "", ""}, "10:30", "12:00"},
        {{"08:00", "12:00", "", "", ""}, "13:00", "08:00"},
        {{"08:00", "12:00", "", "", ""}, "12:00", "08:00"}, // the 12:00 run has just ended
        {{"12:00", "08:00", "", "", ""}, "12:00", "12:00"}, // a seed equal to the minute stays
        {{"", "", "", "", ""}, "10:00", ""},
        {{"25:00", "", "", "", ""}, "10:00", ""},
        {{"", "", "17:30", "09:15", "06:00"}, "09:00", "09:15"},
        {{"", "", "17:30", "09:15", "06:00"}, "18:00", "06:00"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ChooseNextDownloadTime(c.times, [&] { return c.now; }), c.next) << c.now.toStdString();
}

TEST(Rules, ScheduleNextDownloadArmsTheTimerOnlyWithATime)
{
    BaseSet.DownloadTime1 = "08:00";
    BaseSet.DownloadTime2 = "12:00";
    bool armed = false;
    ScheduleNextDownload([&](bool on) { armed = on; }, [] { return QString("10:30"); });
    EXPECT_EQ(BaseSet.NextDownloadTime, "12:00");
    EXPECT_TRUE(armed);
    BaseSet.DownloadTime1 = BaseSet.DownloadTime2 = "";
    ScheduleNextDownload([&](bool on) { armed = on; }, [] { return QString("10:30"); });
    EXPECT_EQ(BaseSet.NextDownloadTime, "");
    // armed was true from the first call, so this shows that the timer is actively switched off.
    EXPECT_FALSE(armed);
}

TEST(Rules, StatItemEditors)
{
    TRULE rule;
    TStatItemEditors zero{1, "0", false, true, true, false, QString::fromUtf8("迟到")};
    ASSERT_TRUE(TakeStatItemEditors(zero, rule));
    // A count of 0 becomes 1, and the correction is written back to the editor as well as to the
    // rule.
    EXPECT_EQ(zero.count, "1");
    EXPECT_EQ(rule.Dcount, 1);
    EXPECT_EQ(rule.Dname, 1);
    EXPECT_EQ(rule.Scontrol, 1);
    EXPECT_TRUE(rule.AddAll);
    EXPECT_EQ(rule.Symbol(), QString::fromUtf8("迟")); // one double-byte character

    TStatItemEditors tiny{0, "0.00001", false, false, false, true, "LT"};
    ASSERT_TRUE(TakeStatItemEditors(tiny, rule));
    EXPECT_EQ(double(rule.Dcount), 0.00001);
    EXPECT_EQ(rule.Scontrol, 2);
    EXPECT_EQ(rule.Symbol(), "LT");

    // The same rule is used again on purpose: a count that is no number is refused, and the
    // 0.00001 from before must remain.
    TStatItemEditors bad{0, "abc", true, false, false, false, ""};
    EXPECT_FALSE(TakeStatItemEditors(bad, rule));
    EXPECT_EQ(double(rule.Dcount), 0.00001);
}

TEST(Rules, NamedExtraStatesStopAtTheFirstUnnamed)
{
    std::array<TStatusText, 16> states;
    // A state whose text is just its own number counts as unnamed.
    for (int i = 0; i < 16; ++i)
        states[size_t(i)].Text = QString::number(i);
    EXPECT_TRUE(NamedExtraStates(states).isEmpty());
    states[4].Text = "Meal";
    states[5].Text = "Visit";
    states[7].Text = "Night";
    // The search starts at state 4 and ends at 6, which is still unnamed, so the name of 7 is not
    // reached.
    EXPECT_EQ(NamedExtraStates(states), (QList<int>{4, 5}));
}
