/*
 * Runs FormatGridValue over a table of kinds, formats and values, then checks how ValueTextTable
 * reads its two forms and how IsValueTextTable tells a table from a pattern. The first test goes
 * through the public function only, so its rows describe what a user sees in a cell. The second
 * looks at the parsed entries directly.
 */
#include "varimo/grid_format.h"

#include <gtest/gtest.h>

#include "platform/com/datetime.h"
#include "varimo/grid_config.h"

using namespace varimo;

namespace {

// EXPECT is used because ASSERT macros need a function that returns void. Parts that make no date
// therefore fail the test but still return a value.
com::Variant date(int y, int m, int d, int hh = 0, int mm = 0, int ss = 0) {
  DATE v = 0;
  EXPECT_TRUE(com::date_from_parts(y, m, d, hh, mm, ss, &v));
  return com::Variant::from_date(v);
}

com::Variant boolean(bool b) { return com::Variant(b); }

}  // namespace

// Currency values are given in ten-thousandths: -12350 is -1.2350 and shows as "-1,24", and 15000
// is 1.5 and shows as "2" without decimals. An int32_t value is whole units, so 1500 shows as "1
// 500,00".
TEST(GridFormat, TableOfCases) {
  struct Case {
    const char* what;
    LONG kind;
    // Passed on as a wstring_view, so a row without a format needs L"" and not a null pointer.
    const wchar_t* format;
    com::Variant value;
    const wchar_t* text;
  } cases[] = {
      {"amount, two decimals, thousands", bftCurrency, szFormatCy2Dec, com::Variant::currency(12345678900), L"1 234 567,89"},
      {"amount rounds half away from zero", bftCurrency, szFormatCy2Dec, com::Variant::currency(-12350), L"-1,24"},
      {"amount, no decimals", bftCurrency, szFormatCy0Dec, com::Variant::currency(15000), L"2"},
      {"amount, four decimals", bftCurrency, szFormatCy4Dec, com::Variant::currency(1), L"0,0001"},
      {"amount of an integer", bftCurrency, szFormatCy2Dec, com::Variant(int32_t{1500}), L"1 500,00"},
      {"amount without a format", bftCurrency, L"", com::Variant::currency(5000), L"0,50"},
      {"amount null", bftCurrency, szFormatCy2Dec, com::Variant::null(), L""},
      {"date", bftDate, szFormatDateLongYear, date(2024, 2, 29, 13, 5, 0), L"2024-02-29"},
      {"date and time", bftDate, szFormatDateLongYearHourMinuteSec, date(2024, 2, 29, 13, 5, 9), L"2024-02-29 13:05:09"},
      {"month name and year", bftDate, szFormatDateMonthNameYear, date(2023, 9, 1), L"Wrzesień 2023"},
      {"own date pattern", bftDate, L"%d.%m.%Y", date(2023, 9, 1), L"01.09.2023"},
      {"date with the weekday", bftDate, L"%Y-%m-%d (%a) %H:%M", date(2026, 12, 16, 9, 5), L"2026-12-16 (śro) 09:05"},
      {"date from stored text", bftDate, szFormatDateLongYear, com::Variant(L"2019-08-01 00:00:00"), L"2019-08-01"},
      {"date empty", bftDate, szFormatDateLongYear, com::Variant(), L""},
      {"yes/no true", bftBool, szFormatBoolYesNo, boolean(true), L"tak"},
      {"yes/no false", bftBool, szFormatBoolYesNo, boolean(false), L"nie"},
      {"plus/minus of 1", bftBool, szFormatBoolPlusMinus, com::Variant(int32_t{1}), L"+"},
      {"status text", bftStatus, brel_lpszStatusKsiegowyDok, com::Variant(int32_t{3}), L"zaksięgowany"},
      {"status without a line", bftStatus, brel_lpszStatusKsiegowyDok, com::Variant(int32_t{9}), L"9"},
      {"explicit table", bftEnum, L"E1\tzlecenie\n2\to dzieło\n3\tkontrakt\n", com::Variant(int32_t{2}), L"o dzieło"},
      {"explicit table, negative", bftEnum, L"E-1\tbrak\n0\tjest", com::Variant(int32_t{-1}), L"brak"},
      {"table with a blank line", bftStatus, L" \nFałsz\nPrawda", com::Variant(int32_t{0}), L" "},
      {"component types", bftEnum, brel_lpszEnumSPTypy, com::Variant(int32_t{25}), L"nieobecność płatna"},
      {"employment-contract kind", bftStatus, brel_lpszStatusRodzajUP, com::Variant(int32_t{5}), L"na zastępstwo"},
      {"employment-contract kind without a line", bftStatus, brel_lpszStatusRodzajUP, com::Variant(int32_t{7}), L"7"},
      {"text", bftText, L"", com::Variant(L"Lista 1/2024"), L"Lista 1/2024"},
      {"integer as text", bftText, L"", com::Variant(int32_t{-42}), L"-42"},
      {"number with a cy format", bftText, szFormatCy0Dec, com::Variant(int32_t{1234}), L"1 234"},
  };
  for (const auto& c : cases) {
    // All rows share one EXPECT line; the trace tells which row failed.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(FormatGridValue(c.kind, c.format, c.value), c.text);
  }
}

TEST(GridFormat, ValueTextTables) {
  // The last line feed ends the line "c" and does not start a fourth one, so the values are 0, 1
  // and 2.
  ValueTextTable plain(L"a\n\nc\n");
  ASSERT_EQ(plain.Entries().size(), 3u);
  // A blank line is an entry with an empty text, which differs from the missing entry of value 3
  // below.
  EXPECT_EQ(plain.Text(1), L"");
  EXPECT_EQ(plain.Text(2), L"c");
  EXPECT_FALSE(plain.Text(3));
  // The line without a tab is dropped and the lines around it are kept. Values come from the text,
  // not from the position, so 0 has no entry.
  ValueTextTable expl(L"E5\tpięć\nbad line\n7\tsiedem");
  ASSERT_EQ(expl.Entries().size(), 2u);
  EXPECT_EQ(expl.Text(7), L"siedem");
  EXPECT_FALSE(expl.Text(0));
  // One line without a line feed is already a table when it is not a pattern.
  EXPECT_TRUE(IsValueTextTable(L"(brak)"));
  EXPECT_TRUE(IsValueTextTable(L"nie\ntak"));
  EXPECT_FALSE(IsValueTextTable(szFormatCy2Dec));
  EXPECT_FALSE(IsValueTextTable(szFormatDateLongYear));
  EXPECT_FALSE(IsValueTextTable(L""));
}
