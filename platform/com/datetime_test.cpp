#include "platform/com/datetime.h"

#include <gtest/gtest.h>

namespace {

DATE day(int y, int m, int d) {
  DATE out = -1e9;
  EXPECT_TRUE(com::date_from_parts(y, m, d, 0, 0, 0, &out)) << y << "-" << m << "-" << d;
  return out;
}

TEST(Calendar, DayNumbersOfKnownDates) {
  EXPECT_EQ(day(1899, 12, 30), 0);
  EXPECT_EQ(day(1900, 1, 1), 2);
  EXPECT_EQ(day(2000, 1, 1), 36526);
  EXPECT_EQ(day(100, 1, 1), com::kMinDate);
  EXPECT_EQ(day(9999, 12, 31), 2958465);
  DATE out = 0;
  EXPECT_FALSE(com::date_from_parts(99, 12, 31, 0, 0, 0, &out));
  EXPECT_FALSE(com::date_from_parts(10000, 1, 1, 0, 0, 0, &out));
  EXPECT_FALSE(com::date_from_parts(2019, 2, 29, 0, 0, 0, &out));
  EXPECT_TRUE(com::date_from_parts(2020, 2, 29, 0, 0, 0, &out));
}

TEST(Calendar, EveryDayOfTheRangeFollowsItsPredecessor) {
  com::DateParts prev;
  ASSERT_TRUE(com::parts_from_date(com::kMinDate, &prev));
  EXPECT_EQ(prev, (com::DateParts{100, 1, 1, 0, 0, 0}));
  for (int64_t serial = int64_t(com::kMinDate) + 1; serial <= 2958465; ++serial) {
    com::DateParts p;
    ASSERT_TRUE(com::parts_from_date(double(serial), &p)) << serial;
    const bool next_in_month = p.year == prev.year && p.month == prev.month && p.day == prev.day + 1;
    const bool next_month = p.day == 1 && prev.day == com::days_in_month(prev.year, prev.month) &&
                            ((p.year == prev.year && p.month == prev.month + 1) ||
                             (p.year == prev.year + 1 && prev.month == 12 && p.month == 1));
    ASSERT_TRUE(next_in_month || next_month) << serial;
    DATE back = 0;
    ASSERT_TRUE(com::date_from_parts(p, &back));
    ASSERT_EQ(back, double(serial));
    prev = p;
  }
  com::DateParts after;
  EXPECT_FALSE(com::parts_from_date(2958466.0, &after));
}

TEST(Calendar, LeapYearsAndMonthLengths) {
  EXPECT_TRUE(com::is_leap_year(2000));
  EXPECT_TRUE(com::is_leap_year(2020));
  EXPECT_FALSE(com::is_leap_year(1900));
  EXPECT_FALSE(com::is_leap_year(2019));
  EXPECT_EQ(com::days_in_month(1900, 2), 28);
  EXPECT_EQ(com::days_in_month(2000, 2), 29);
  EXPECT_EQ(com::days_in_month(2019, 4), 30);
  EXPECT_EQ(com::days_in_month(2019, 12), 31);
  EXPECT_EQ(com::days_in_month(2019, 0), 0);
  EXPECT_EQ(com::days_in_month(2019, 13), 0);
}

}  // namespace
