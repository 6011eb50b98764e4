/*
 * Checks the date conversions against fixed serials, at the edges of the valid range and by round
 * trips. Serials, parts and text are turned into one another and back, so an error in one
 * direction shows up against the other. Dates before 1899-12-30 get cases of their own, because
 * their fraction runs against the sign of the serial.
 */
#include <gtest/gtest.h>

#include "platform/com/datetime.h"

namespace {

using com::DateParts;

TEST(DateTime, KnownSerials) {
  struct Case {
    DateParts parts;
    DATE serial;
  } cases[] = {
      {{1899, 12, 30, 0, 0, 0}, 0.0},
      {{1900, 1, 1, 0, 0, 0}, 2.0},
      {{1899, 12, 29, 6, 0, 0}, -1.25},   // the fraction counts forward before the epoch
      {{1899, 12, 28, 18, 0, 0}, -2.75},
      {{1899, 12, 30, 12, 0, 0}, 0.5},
      {{2019, 8, 1, 0, 0, 0}, 43678.0},
      {{2024, 2, 29, 18, 0, 0}, 45351.75},
      {{100, 1, 1, 0, 0, 0}, -657434.0},
      {{9999, 12, 31, 0, 0, 0}, 2958465.0},
  };
  // Both directions are tested from the same row: parts to serial, then the row's serial, not the
  // computed one, back to parts.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.serial);
    DATE d;
    ASSERT_TRUE(com::date_from_parts(c.parts, &d));
    EXPECT_DOUBLE_EQ(d, c.serial);
    DateParts back;
    ASSERT_TRUE(com::parts_from_date(c.serial, &back));
    EXPECT_EQ(back, c.parts);
  }
}

TEST(DateTime, RejectsImpossibleParts) {
  DATE d;
  EXPECT_FALSE(com::date_from_parts(2023, 2, 29, 0, 0, 0, &d));
  EXPECT_TRUE(com::date_from_parts(2000, 2, 29, 0, 0, 0, &d));
  // 1900 divides by 100 but not by 400, so it has no 29 February, while 2000 above does.
  EXPECT_FALSE(com::date_from_parts(1900, 2, 29, 0, 0, 0, &d));
  EXPECT_FALSE(com::date_from_parts(2019, 13, 1, 0, 0, 0, &d));
  EXPECT_FALSE(com::date_from_parts(2019, 1, 1, 24, 0, 0, &d));
  EXPECT_FALSE(com::date_from_parts(99, 12, 31, 0, 0, 0, &d));
  DateParts p;
  // These serials are the first day after the range, 10000-01-01, and the last day before it,
  // 0099-12-31.
  EXPECT_FALSE(com::parts_from_date(2958466.0, &p));
  EXPECT_FALSE(com::parts_from_date(-657435.0, &p));
}

TEST(DateTime, RoundsToTheSecondAcrossMidnight) {
  DateParts p;
  // A hair before midnight rounds into the next day, also before the epoch.
  ASSERT_TRUE(com::parts_from_date(43678.0 + 1 - 1e-7, &p));
  EXPECT_EQ(p, (DateParts{2019, 8, 2, 0, 0, 0}));
  // Day -1 with 0.9999999 of a day is 86399.99 seconds, which rounds to 86400 and so moves on to
  // day 0.
  ASSERT_TRUE(com::parts_from_date(-1.9999999, &p));
  EXPECT_EQ(p, (DateParts{1899, 12, 30, 0, 0, 0}));
  // The value lies about 0.0001 seconds short of 13:00:01; cutting the fraction off instead of
  // rounding would give 13:00:00.
  ASSERT_TRUE(com::parts_from_date(43678.0 + 13.0 / 24 + 1.0 / 86400 - 1e-9, &p));
  EXPECT_EQ(p, (DateParts{2019, 8, 1, 13, 0, 1}));
}

TEST(DateTime, IsoTextBothWays) {
  DATE d;
  ASSERT_TRUE(com::date_from_iso(L"2019-08-01 13:05:09", &d));
  EXPECT_EQ(com::date_to_iso(d), L"2019-08-01 13:05:09");
  ASSERT_TRUE(com::date_from_iso(L"1899-12-29 06:00:00", &d));
  EXPECT_DOUBLE_EQ(d, -1.25);
  ASSERT_TRUE(com::date_from_iso(L"2019-08-01", &d));
  EXPECT_EQ(com::date_to_iso(d), L"2019-08-01 00:00:00");
  ASSERT_TRUE(com::date_from_iso(L"2019-08-01T23:59:59", &d));
  EXPECT_EQ(com::date_to_iso(d), L"2019-08-01 23:59:59");
  // The texts break the layout (missing digits or seconds, a leading space, no separators, nothing
  // at all) or fit it with an impossible day or hour.
  for (const wchar_t* bad : {L"2019-8-01", L"2019-02-30 00:00:00", L"2019-08-01 25:00:00", L"2019-08-01 1:00:00",
                             L"2019-08-01 10:00", L" 2019-08-01", L"", L"20190801"})
    EXPECT_FALSE(com::date_from_iso(bad, &d)) << com::date_to_iso(d);
  EXPECT_EQ(com::date_to_iso(1e9), L"");
  ASSERT_TRUE(com::date_from_iso(L"0100-01-01 00:00:00", &d));
  EXPECT_EQ(com::date_to_iso(d), L"0100-01-01 00:00:00");
  ASSERT_TRUE(com::date_from_iso(L"9999-12-31 23:59:59", &d));
  EXPECT_EQ(com::date_to_iso(d), L"9999-12-31 23:59:59");
  // Every day of a span round-trips through its text.
  for (int day = -800; day < 800; day += 7) {
    // The fraction takes the sign of the day, so the time is 18:00 on both sides of the epoch.
    // 0.75 is exact in binary, so the text loses nothing.
    DATE v = day >= 0 ? day + 0.75 : day - 0.75;
    DATE back;
    ASSERT_TRUE(com::date_from_iso(com::date_to_iso(v), &back)) << day;
    EXPECT_DOUBLE_EQ(back, v);
  }
}

// Walks the whole range a day at a time and proves that the calendar has no gap, repeat or jump.
// The first day is pinned to 0100-01-01, and from there each date is judged by the one before it.
TEST(DateTime, EveryDayOfTheRangeFollowsItsPredecessor) {
  com::DateParts prev;
  ASSERT_TRUE(com::parts_from_date(com::kMinDate, &prev));
  EXPECT_EQ(prev, (com::DateParts{100, 1, 1, 0, 0, 0}));
  for (int64_t serial = int64_t(com::kMinDate) + 1; serial <= 2958465; ++serial) {
    com::DateParts p;
    ASSERT_TRUE(com::parts_from_date(double(serial), &p)) << serial;
    const bool next_in_month = p.year == prev.year && p.month == prev.month && p.day == prev.day + 1;
    // A new month may start only after the last day of the old one, as days_in_month gives it;
    // December must lead to January of the next year.
    const bool next_month = p.day == 1 && prev.day == com::days_in_month(prev.year, prev.month) &&
                            ((p.year == prev.year && p.month == prev.month + 1) ||
                             (p.year == prev.year + 1 && prev.month == 12 && p.month == 1));
    // ASSERT ends the test at the first bad day; later days would be compared with a wrong
    // predecessor, over more than three million steps.
    ASSERT_TRUE(next_in_month || next_month) << serial;
    DATE back = 0;
    ASSERT_TRUE(com::date_from_parts(p, &back));
    // Whole day numbers of this size are exact in a double, so plain equality is right here.
    ASSERT_EQ(back, double(serial));
    prev = p;
  }
  com::DateParts after;
  EXPECT_FALSE(com::parts_from_date(2958466.0, &after));
}

TEST(DateTime, LeapYearsAndMonthLengths) {
  EXPECT_TRUE(com::is_leap_year(2000));
  EXPECT_TRUE(com::is_leap_year(2020));
  EXPECT_FALSE(com::is_leap_year(1900));
  EXPECT_FALSE(com::is_leap_year(2019));
  EXPECT_EQ(com::days_in_month(1900, 2), 28);
  EXPECT_EQ(com::days_in_month(2000, 2), 29);
  EXPECT_EQ(com::days_in_month(2019, 4), 30);
  EXPECT_EQ(com::days_in_month(2019, 12), 31);
  // A month outside 1 to 12 gives 0 days, so no day number can be valid in it.
  EXPECT_EQ(com::days_in_month(2019, 0), 0);
  EXPECT_EQ(com::days_in_month(2019, 13), 0);
}

}  // namespace

namespace {

// Days "YYYY-MM-DD", months "YYYY-MM" and months of a year and a month number,
// each within the year range its caller gives.
TEST(DateTime, DaysAndMonthsFromTextAndParts) {
  // Cuts the text to its date part and shows an empty result as "-", so a row can state a
  // rejection as plain text.
  auto iso = [](std::optional<DATE> d) { return d ? com::date_to_iso(*d).substr(0, 10) : std::wstring(L"-"); };
  const struct {
    const char* text;
    int first, last;
    const wchar_t* day;    // day_from_text
    const wchar_t* month;  // month_from_text of the text's first seven characters
  } cases[] = {
      {"2024-02-29", 1900, 9999, L"2024-02-29", L"2024-02-01"},
      {"2023-02-29", 1900, 9999, L"-", L"2023-02-01"},
      {"2024-13-01", 1900, 9999, L"-", L"-"},
      {"2024-00-10", 1900, 9999, L"-", L"-"},
      {"1899-12-31", 1900, 9999, L"-", L"-"},
      {"1899-12-31", 100, 9999, L"1899-12-31", L"1899-12-01"},
      {"2101-01-01", 1900, 2100, L"-", L"-"},
      {"2100-12-31", 1900, 2100, L"2100-12-31", L"2100-12-01"},
      {"0999-05-05", 1000, 9999, L"-", L"-"},
      {"2024-3-01x", 1900, 9999, L"-", L"-"},
      {"2024/03/01", 1900, 9999, L"-", L"-"},
      {"+024-03-01", 1900, 9999, L"-", L"-"},
      {"2024-03-1 ", 1900, 9999, L"-", L"2024-03-01"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(iso(com::day_from_text(c.text, c.first, c.last)), c.day);
    // The month is read apart from the day, so a row can fail as a day and pass as a month:
    // 2023-02-29 is no date, but its month gives 2023-02-01.
    EXPECT_EQ(iso(com::month_from_text(std::string_view(c.text).substr(0, 7), c.first, c.last)), c.month);
  }
  // Only the first text fits neither length nor layout by being empty; the others are one or more
  // characters off the seven of "YYYY-MM", so a full day is refused too.
  for (const char* bad : {"", "2024-3", "2024-031", "2024-03-01", " 2024-03"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(com::month_from_text(bad));
  }
  EXPECT_FALSE(com::day_from_text("2024-03-01 00:00:00")) << "a day alone";
  EXPECT_EQ(iso(com::first_of_month(2024, 12)), L"2024-12-01");
  EXPECT_FALSE(com::first_of_month(2024, 0));
  // The default range starts at 1900, so 1899 is refused although the date itself can be
  // represented.
  EXPECT_FALSE(com::first_of_month(1899, 12));
  EXPECT_FALSE(com::first_of_month(2101, 1, 1900, 2100));
}

}  // namespace
