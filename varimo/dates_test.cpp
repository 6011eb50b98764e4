/*
 * Checks the date functions and CBroOleDateTime against cases worked out by hand, many of them in
 * tables of input and expected result. Expected dates are mostly built with ymd, so they pass
 * through the same constructor that other tests examine; a few literal day numbers such as -1.25
 * tie that constructor to the underlying scale. Dates are compared as exact doubles, with no
 * tolerance. No test changes shared state, so they can run in any order; only the current-date
 * test reads the clock.
 */
#include "varimo/dates.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "platform/com/datetime.h"
#include "platform/com/variant.h"

namespace {

// Builds a DATE through the parts constructor and the conversion to DATE. Invalid parts fail the
// running test but do not stop it, because EXPECT_TRUE is not fatal, so a mistyped table row is
// reported with its year, month and day.
DATE ymd(int y, int m, int d, int h = 0, int mi = 0, int s = 0) {
  CBroOleDateTime t(y, m, d, h, mi, s);
  EXPECT_TRUE(t.IsValid()) << y << "-" << m << "-" << d;
  return t;
}

TEST(Dates, NegativeDatesCountTheirTimeForward) {
  // -1.25 is 1899-12-29 06:00, a quarter day after the start of day -1.
  com::DateParts p;
  // The assertion is fatal because the parts checked below mean nothing if the conversion fails.
  ASSERT_TRUE(com::parts_from_date(-1.25, &p));
  EXPECT_EQ(p.year, 1899);
  EXPECT_EQ(p.month, 12);
  EXPECT_EQ(p.day, 29);
  EXPECT_EQ(p.hour, 6);
  EXPECT_EQ(RetDateOnly(-1.25), -1.0);
  // Truncation and flooring differ here. -0.75 is day 0 plus three quarters of a day, so its date
  // is 0; flooring would give -1, a day too early.
  EXPECT_EQ(RetDateOnly(-0.75), 0.0);  // 1899-12-30 18:00
  EXPECT_EQ(GetDateOnly(GDO_MONTH_FIRST, -1.25), ymd(1899, 12, 1));
  // The opposite direction: day -1 at 06:00 must be stored as -1 - 0.25, not as -1 + 0.25, which
  // would be read as 18:00 on day 0.
  EXPECT_EQ(ymd(1899, 12, 29, 6), -1.25);

  // A time that rounds to the next midnight belongs to the next day.
  EXPECT_EQ(RetDateOnly(0.999999999), 1.0);
  // Day -1 plus 0.999999999 of a day is less than a millisecond before midnight. Rounding to the
  // second carries it forward to day 0, not back to day -2.
  EXPECT_EQ(RetDateOnly(-1.999999999), 0.0);

  // NaN never equals itself, so the unchanged result has to be checked with isnan instead of
  // EXPECT_EQ.
  EXPECT_TRUE(std::isnan(RetDateOnly(NAN)));
  EXPECT_TRUE(std::isnan(GetDateOnly(GDO_MONTH_LAST, NAN)));
  EXPECT_EQ(GetDateOnly(GDO_MONTH_LAST, 1e9), 1e9);  // out of range: given back
}

// Each row pairs a date with a mode and the midnight expected from it. The rows cover times that
// must be dropped, dates already on the first or last day of the period, and the century rule:
// February has 28 days in 1900 but 29 in 2000.
TEST(Dates, GetDateOnlyModes) {
  struct Case {
    DATE date;
    int mode;
    DATE expected;
  } cases[] = {
      {ymd(2019, 2, 15, 13, 30), GDO_DATE, ymd(2019, 2, 15)},
      {ymd(2019, 2, 15, 13, 30), GDO_MONTH_FIRST, ymd(2019, 2, 1)},
      {ymd(2019, 2, 15, 13, 30), GDO_MONTH_LAST, ymd(2019, 2, 28)},
      {ymd(2019, 2, 15, 13, 30), GDO_YEAR_FIRST, ymd(2019, 1, 1)},
      {ymd(2019, 2, 15, 13, 30), GDO_YEAR_LAST, ymd(2019, 12, 31)},
      {ymd(2019, 2, 15, 13, 30), GDO_QUARTER_FIRST, ymd(2019, 1, 1)},
      {ymd(2019, 2, 15, 13, 30), GDO_QUARTER_LAST, ymd(2019, 3, 31)},
      {ymd(2020, 2, 10), GDO_MONTH_LAST, ymd(2020, 2, 29)},
      {ymd(2020, 2, 29, 23, 59, 59), GDO_MONTH_LAST, ymd(2020, 2, 29)},
      {ymd(2020, 2, 29), GDO_QUARTER_LAST, ymd(2020, 3, 31)},
      {ymd(1900, 2, 10), GDO_MONTH_LAST, ymd(1900, 2, 28)},
      {ymd(2000, 2, 1), GDO_MONTH_LAST, ymd(2000, 2, 29)},
      {ymd(2019, 3, 31, 12), GDO_QUARTER_FIRST, ymd(2019, 1, 1)},
      {ymd(2019, 4, 1), GDO_QUARTER_FIRST, ymd(2019, 4, 1)},
      {ymd(2019, 4, 1), GDO_QUARTER_LAST, ymd(2019, 6, 30)},
      {ymd(2019, 9, 30), GDO_QUARTER_FIRST, ymd(2019, 7, 1)},
      {ymd(2019, 9, 30), GDO_QUARTER_LAST, ymd(2019, 9, 30)},
      {ymd(2019, 12, 31, 23, 59, 59), GDO_DATE, ymd(2019, 12, 31)},
      {ymd(2019, 12, 31, 23, 59, 59), GDO_QUARTER_FIRST, ymd(2019, 10, 1)},
      {ymd(2019, 12, 31, 23, 59, 59), GDO_YEAR_FIRST, ymd(2019, 1, 1)},
      {ymd(2019, 11, 30), GDO_MONTH_LAST, ymd(2019, 11, 30)},
      {ymd(2019, 12, 1), GDO_MONTH_LAST, ymd(2019, 12, 31)},
      {ymd(2019, 6, 6, 6), 99, ymd(2019, 6, 6)},  // unknown mode: the date alone
  };
  // The failure message prints the input as readable text, since a bare DATE would show only a day
  // count.
  for (const auto& c : cases)
    EXPECT_EQ(GetDateOnly(c.mode, c.date), c.expected)
        << CBroOleDateTime(c.date).Format(L"%Y-%m-%d %H:%M:%S") << " mode " << c.mode;
}

// The month argument is mid-month and carries a time, which separates the codes that compute a day
// from those that return the argument. Codes 50 and 100 must keep 14 March 09:30, while the others
// give midnight. Code 105 is 105 - 100 = 5, so 5 April. Code -1 is 1 March moved by -1 - 1 = -2
// days, which is 28 February because 2024 is a leap year.
TEST(Dates, DayCodesOfAMarchMonth) {
  const DATE month = ymd(2024, 3, 14, 9, 30);
  auto day = [](int y, int m, int d) { return ymd(y, m, d); };
  struct Case {
    LONG code;
    DATE want;
  } cases[] = {{0, day(2024, 3, 31)},  {32, day(2024, 3, 30)},  {3, day(2024, 3, 3)},  {15, day(2024, 3, 15)},
               {1, day(2024, 3, 1)},   {50, month},              {100, month},          {105, day(2024, 4, 5)},
               {115, day(2024, 4, 15)}, {110, day(2024, 4, 10)}, {-1, day(2024, 2, 28)}};
  for (const Case& c : cases) EXPECT_EQ(DayCodeDate(month, c.code), c.want) << c.code;
}

// The result counts boundaries, not elapsed time: 10:59:59 to 11:00 is one hour, while 1 January
// to 31 January 23:59:59 is no month. Swapped dates give a negative count, as from Sunday 11
// August back to Saturday 3 August, which crosses two week starts and gives -2. The hour row from
// -0.25 to 0.5 gives 6; subtracting the raw doubles would give 18. The last row is 36524 days of
// 86400 seconds, more than a signed 32-bit integer holds.
TEST(Dates, DateDiffCountsBoundariesAsSqlServer) {
  struct Case {
    int unit;
    DATE a, b;
    LONGLONG expected;
  } cases[] = {
      {BRO_DATEDIFF_MONTH, ymd(2019, 1, 31), ymd(2019, 2, 1), 1},
      {BRO_DATEDIFF_MONTH, ymd(2019, 1, 1), ymd(2019, 1, 31, 23, 59, 59), 0},
      {BRO_DATEDIFF_MONTH, ymd(2019, 3, 1), ymd(2019, 1, 31), -2},
      {BRO_DATEDIFF_MONTH, ymd(2018, 12, 15), ymd(2020, 1, 1), 13},
      {BRO_DATEDIFF_YEAR, ymd(2019, 12, 31), ymd(2020, 1, 1), 1},
      {BRO_DATEDIFF_YEAR, ymd(2019, 1, 1), ymd(2019, 12, 31), 0},
      {BRO_DATEDIFF_QUARTER, ymd(2019, 3, 31), ymd(2019, 4, 1), 1},
      {BRO_DATEDIFF_QUARTER, ymd(2019, 1, 1), ymd(2019, 12, 31), 3},
      {BRO_DATEDIFF_QUARTER, ymd(2019, 12, 31), ymd(2019, 10, 1), 0},
      {BRO_DATEDIFF_DAY, ymd(2020, 2, 28), ymd(2020, 3, 1), 2},  // across the leap day
      {BRO_DATEDIFF_DAY, ymd(2019, 2, 28), ymd(2019, 3, 1), 1},
      {BRO_DATEDIFF_DAY, ymd(2019, 1, 1, 23, 59), ymd(2019, 1, 2, 0, 1), 1},
      {BRO_DATEDIFF_DAY, ymd(2019, 1, 2, 0, 1), ymd(2019, 1, 1, 23, 59), -1},
      {BRO_DATEDIFF_DAY, ymd(2019, 1, 1), ymd(2020, 1, 1), 365},
      {BRO_DATEDIFF_DAY, ymd(2020, 1, 1), ymd(2021, 1, 1), 366},
      // Weeks begin on Sunday; 2019-08-04 was a Sunday.
      {BRO_DATEDIFF_WEEK, ymd(2019, 8, 3), ymd(2019, 8, 4), 1},
      {BRO_DATEDIFF_WEEK, ymd(2019, 8, 4), ymd(2019, 8, 10), 0},
      {BRO_DATEDIFF_WEEK, ymd(2019, 8, 5), ymd(2019, 8, 11), 1},
      {BRO_DATEDIFF_WEEK, ymd(2019, 8, 11), ymd(2019, 8, 3), -2},
      {BRO_DATEDIFF_WEEK, ymd(1899, 12, 30), ymd(1899, 12, 31), 1},  // Saturday to Sunday at the epoch
      {BRO_DATEDIFF_WEEK, ymd(1899, 12, 24), ymd(1899, 12, 30), 0},
      {BRO_DATEDIFF_HOUR, ymd(2019, 1, 1, 10, 59, 59), ymd(2019, 1, 1, 11), 1},
      {BRO_DATEDIFF_HOUR, ymd(2019, 1, 1, 23), ymd(2019, 1, 2, 1), 2},
      {BRO_DATEDIFF_HOUR, -0.25, 0.5, 6},  // 06:00 and 12:00 of 1899-12-30
      {BRO_DATEDIFF_MINUTE, ymd(2019, 1, 1, 10, 0, 59), ymd(2019, 1, 1, 10, 1), 1},
      {BRO_DATEDIFF_SECOND, ymd(2019, 1, 1, 23, 59, 59), ymd(2019, 1, 2), 1},
      {BRO_DATEDIFF_SECOND, ymd(1900, 1, 1), ymd(2000, 1, 1), 3155673600LL},
  };
  for (const auto& c : cases) EXPECT_EQ(BroDateDiff(c.unit, c.a, c.b), c.expected) << "unit " << c.unit << " " << c.a << " " << c.b;
  // The two throws are separated: first an unknown unit with valid dates, then a known unit with
  // an invalid date.
  EXPECT_THROW(BroDateDiff(42, 1, 2), std::invalid_argument);
  EXPECT_THROW(BroDateDiff(BRO_DATEDIFF_DAY, NAN, 2), std::invalid_argument);
}

// The target month is found first and the day is then cut to its length. 31 May 2019 minus 13
// months lands in April 2018, which has 30 days, so the result is 30 April 2018. A time of day
// survives the cut.
TEST(Dates, AddMonthsClampsToTheLastDay) {
  struct Case {
    DATE start;
    int months;
    DATE expected;
  } cases[] = {
      {ymd(2019, 1, 31), 1, ymd(2019, 2, 28)},
      {ymd(2020, 1, 31), 1, ymd(2020, 2, 29)},
      {ymd(2019, 3, 31), -1, ymd(2019, 2, 28)},
      {ymd(2019, 5, 31), -13, ymd(2018, 4, 30)},
      {ymd(2019, 1, 31, 10, 15), 1, ymd(2019, 2, 28, 10, 15)},
      {ymd(2019, 11, 30), 3, ymd(2020, 2, 29)},
      {ymd(2019, 12, 15), -12, ymd(2018, 12, 15)},
      {ymd(2019, 1, 15), 0, ymd(2019, 1, 15)},
  };
  for (const auto& c : cases) {
    CBroOleDateTime d(c.start);
    // AddMonths changes d in place and returns it; the cast to DATE compares the day number alone,
    // without the status.
    EXPECT_EQ(DATE(d.AddMonths(c.months)), c.expected) << c.start << " + " << c.months;
  }

  CBroOleDateTime leap(ymd(2020, 2, 29));
  // Each addition works on a temporary copy, since adding in place would change leap for the next
  // line.
  EXPECT_EQ(DATE(CBroOleDateTime(leap).AddYears(1)), ymd(2021, 2, 28));
  EXPECT_EQ(DATE(CBroOleDateTime(leap).AddYears(4)), ymd(2024, 2, 29));
  EXPECT_EQ(DATE(CBroOleDateTime(leap).AddYears(-60)), ymd(1960, 2, 29));

  // Window of the system: one month and nine days on.
  CBroOleDateTime window(ymd(2019, 1, 1));
  // The calls chain on the same object, and the order is part of the case: 1 January becomes 1
  // February, then 10 February.
  window.AddMonths(1).AddDays(9);
  EXPECT_EQ(DATE(window), ymd(2019, 2, 10));

  CBroOleDateTime edge(ymd(9999, 12, 31));
  // Both ends of the valid range are tried: one day past 31 December 9999, and one month before
  // January of the year 100.
  EXPECT_FALSE(edge.AddDays(1).IsValid());
  CBroOleDateTime early(ymd(100, 1, 31));
  EXPECT_FALSE(early.AddMonths(-1).IsValid());
}

TEST(Dates, AddDaysAcrossTheEpochKeepsTheTime) {
  CBroOleDateTime d(1.25);  // 1899-12-31 06:00
  d.AddDays(-2);
  // Adding to the raw double would give 1.25 - 2 = -0.75, which is 18:00 on day 0. The day and the
  // time therefore have to be moved separately.
  EXPECT_EQ(DATE(d), -1.25);  // 1899-12-29 06:00, not -0.75
  d.AddDays(1);
  EXPECT_EQ(DATE(d), 0.25);
}

TEST(Dates, OleDateTimeFromVariantAndParts) {
  VARIANT v{};
  v.vt = VT_NULL;
  EXPECT_EQ(CBroOleDateTime(v).GetStatus(), CBroOleDateTime::null);
  v.vt = VT_EMPTY;
  EXPECT_EQ(CBroOleDateTime(v).GetStatus(), CBroOleDateTime::null);
  v.vt = VT_DATE;
  v.date = ymd(2019, 8, 4, 13, 45, 7);
  CBroOleDateTime d(v);
  ASSERT_TRUE(d.IsValid());
  EXPECT_EQ(d.GetYear(), 2019);
  EXPECT_EQ(d.GetMonth(), 8);
  EXPECT_EQ(d.GetDay(), 4);
  EXPECT_EQ(d.GetHour(), 13);
  EXPECT_EQ(d.GetMinute(), 45);
  EXPECT_EQ(d.GetSecond(), 7);
  EXPECT_EQ(d.GetDayOfWeek(), 1);  // Sunday
  EXPECT_EQ(d.GetLastDayOfMonth(), 31);
  EXPECT_EQ(d.Format(L"%d.%m.%Y %H:%M:%S"), L"04.08.2019 13:45:07");
  EXPECT_EQ(d.Format(L"%Y-%m-%d 100%%"), L"2019-08-04 100%");
  // Weekday names are Polish whatever the C library's locale.
  EXPECT_EQ(d.Format(L"%d.%m.%Y (%A) %a"), L"04.08.2019 (niedziela) nie");
  // The table starts with Monday because d is a Sunday and the loop adds 1 + i days. The short
  // forms are the first three letters, including the Polish ones.
  const wchar_t* week[] = {L"poniedziałek pon", L"wtorek wto", L"środa śro", L"czwartek czw", L"piątek pią",
                           L"sobota sob"};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(CBroOleDateTime(d.m_dt + 1 + i).Format(L"%A %a"), week[i]);

  VARIANT ref{};
  ref.vt = VT_BYREF | VT_VARIANT;
  ref.pvarVal = &v;
  // ref points at v instead of copying it, so this check has to come before v is given another
  // type below.
  EXPECT_EQ(DATE(CBroOleDateTime(ref)), v.date);
  v.vt = VT_I4;
  v.lVal = 2;
  // Integers count as days from the epoch: 30 December 1899 plus 2 is 1 January 1900.
  EXPECT_EQ(DATE(CBroOleDateTime(v)), ymd(1900, 1, 1));

  v.vt = VT_R8;
  v.dblVal = 1e10;  // beyond 9999-12-31
  // The number converts but lies outside the range, which must give the invalid status and not
  // null.
  EXPECT_EQ(CBroOleDateTime(v).GetStatus(), CBroOleDateTime::invalid);

  // Texts convert as VariantChangeType reads them.
  struct TextCase {
    const wchar_t* text;
    DATE expected;  // 0 with invalid: not a date
    bool valid;
  } texts[] = {
      {L"2019-08-04 13:45:07", ymd(2019, 8, 4, 13, 45, 7), true},
      {L"2019-08-04", ymd(2019, 8, 4), true},
      {L"04.08.2019", ymd(2019, 8, 4), true},
      {L"2019/08/04 6:05", ymd(2019, 8, 4, 6, 5), true},
      {L"  2019-08-04  ", ymd(2019, 8, 4), true},
      {L"2019-02-29", 0, false},
      {L"abc", 0, false},
      {L"", 0, false},
  };
  // Every text is tried directly and then through a by-reference variant, and both must agree. An
  // empty text is invalid, unlike VT_EMPTY, which is null.
  for (const auto& c : texts) {
    com::Variant text(c.text);
    CBroOleDateTime d(text);
    EXPECT_EQ(d.IsValid(), c.valid) << c.text;
    if (c.valid) {
      EXPECT_EQ(DATE(d), c.expected) << c.text;
    }
    com::Variant byref;
    byref.vt = VT_BYREF | VT_VARIANT;
    byref.pvarVal = &text;
    EXPECT_EQ(CBroOleDateTime(byref).IsValid(), c.valid) << c.text;
    byref.vt = VT_EMPTY;  // not owned
  }
  VARIANT null_ref{};
  null_ref.vt = VT_BYREF | VT_VARIANT;
  VARIANT null_value{};
  null_value.vt = VT_NULL;
  null_ref.pvarVal = &null_value;
  EXPECT_EQ(CBroOleDateTime(null_ref).GetStatus(), CBroOleDateTime::null);

  // A type with no date meaning makes an invalid object. Its parts then read -1 and its text is
  // empty.
  v.vt = VT_UNKNOWN;
  v.punkVal = nullptr;
  CBroOleDateTime bad(v);
  EXPECT_EQ(bad.GetStatus(), CBroOleDateTime::invalid);
  EXPECT_EQ(bad.GetYear(), -1);
  EXPECT_EQ(bad.GetMonth(), -1);
  EXPECT_EQ(bad.Format(L"%Y"), L"");
  EXPECT_FALSE(CBroOleDateTime(1e10).IsValid());

  CBroOleDateTime t;
  // SetDate returns 1 for failure and 0 for success. The same object is reused to show that a
  // valid date clears an earlier invalid status; hour 24 is refused, not carried to the next day.
  EXPECT_EQ(t.SetDate(2019, 2, 29), 1);
  EXPECT_FALSE(t.IsValid());
  EXPECT_EQ(t.SetDate(2020, 2, 29), 0);
  EXPECT_TRUE(t.IsValid());
  EXPECT_EQ(t.SetDateTime(2020, 2, 29, 24, 0, 0), 1);
}

TEST(Dates, CurrentDateIsTodayAtMidnight) {
  const CBroOleDateTime today = CBroOleDateTime::GetCurrentDate();
  const CBroOleDateTime now = CBroOleDateTime::GetCurrentTime();
  ASSERT_TRUE(today.IsValid());
  EXPECT_EQ(RetDateOnly(today), DATE(today));
  // now is taken after today: the same day, or the next when midnight passed between.
  const LONGLONG days = BroDateDiff(BRO_DATEDIFF_DAY, today, now);
  EXPECT_TRUE(days == 0 || days == 1) << days;
  EXPECT_GT(today.GetYear(), 2000);
}

// The free function and both static members are called in turn, so all three entry points are
// exercised. Months 0 and 13 give 0.
TEST(Dates, DaysOfMonth) {
  EXPECT_EQ(GetLastDayOfMonth(2019, 2), 28);
  EXPECT_EQ(CCalendarUtils::GetLastDayOfMonth(2020, 2), 29);
  EXPECT_EQ(CBroOleDateTime::GetLastDayOfMonth(1900, 2), 28);
  EXPECT_EQ(CCalendarUtils::GetLastDayOfMonth(2000, 2), 29);
  EXPECT_EQ(CCalendarUtils::GetLastDayOfMonth(2019, 4), 30);
  EXPECT_EQ(CCalendarUtils::GetLastDayOfMonth(2019, 12), 31);
  EXPECT_EQ(CCalendarUtils::GetLastDayOfMonth(2019, 13), 0);
  EXPECT_EQ(CCalendarUtils::GetLastDayOfMonth(2019, 0), 0);
}

TEST(Dates, PolishMonthNames) {
  const wchar_t* const nominative[] = {L"Styczeń", L"Luty", L"Marzec", L"Kwiecień", L"Maj", L"Czerwiec",
                                       L"Lipiec", L"Sierpień", L"Wrzesień", L"Październik", L"Listopad",
                                       L"Grudzień"};
  for (int m = 1; m <= 12; ++m) {
    EXPECT_EQ(NazwaMiesiaca(m, 21), nominative[m - 1]);
    // GetPolishMonthName counts from 0 while NazwaMiesiaca counts from 1, hence m - 1 here and
    // index 12 as the first one out of range below.
    EXPECT_EQ(CCalendarUtils::GetPolishMonthName(m - 1), nominative[m - 1]);
  }
  EXPECT_EQ(NazwaMiesiaca(0, 21), L"");
  EXPECT_EQ(NazwaMiesiaca(-1, 21), L"");
  EXPECT_EQ(NazwaMiesiaca(13, 21), L"");
  EXPECT_EQ(CCalendarUtils::GetPolishMonthName(12), L"");
  EXPECT_EQ(varimo::polish_month_name(1, varimo::MonthForm::Nominative), L"styczeń");
  EXPECT_EQ(varimo::polish_month_name(1, varimo::MonthForm::Genitive), L"stycznia");
  EXPECT_EQ(varimo::polish_month_name(9, varimo::MonthForm::Genitive), L"września");
  EXPECT_EQ(varimo::polish_month_name(10, varimo::MonthForm::Genitive), L"października");
}

}  // namespace
