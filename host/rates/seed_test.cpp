/*
 * Checks the built-in statutory rates against fixed figures, and the seed parser against good and
 * bad texts. The BuiltinSeed tests share one parsed copy of the library's seed and look values up
 * by name and day; the ValueAt, ParseSeed and SeedFile tests pass small texts of their own through
 * parse_seed or load_seed_file. Amounts are compared as the raw integers of a VT_CY, in
 * ten-thousandths, so floating-point rounding plays no part in them. Many cases sit on the two
 * days around a change, where a wrong date in the seed or a lookup off by one day shows.
 */
#include "host/rates/seed.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <unistd.h>

namespace rates {
namespace {

// Whole złoty and grosze as ten-thousandths.
constexpr int64_t zl(int64_t whole, int64_t grosze = 0) { return whole * CY_SCALE + grosze * 100; }

// Parsed on the first call and kept until the program ends, so the row pointers value_at returns
// stay good across tests. If the parse throws, the static stays uninitialised and the next test
// that calls this parses again and fails in its own right.
const std::vector<SeedRow>& seed() {
  static const std::vector<SeedRow> rows = load_builtin_seed();
  return rows;
}

// Returns the raw ten-thousandths in force on a day, so 14.70 comes back as 147000. A missing row
// is recorded as a failure and answered with INT64_MIN, which equals no expected figure here; the
// calling loop then goes on with its next case.
int64_t amount_at(std::wstring_view name, int y, int m, int d) {
  const SeedRow* row = value_at(seed(), name, make_date(y, m, d));
  if (!row) {
    ADD_FAILURE() << "no value of " << std::wstring(name) << " at " << y << "-" << m << "-" << d;
    return INT64_MIN;
  }
  EXPECT_EQ(row->value.vt, VT_CY);
  return row->value.cyVal.int64;
}

TEST(BuiltinSeed, LoadsAndEveryValueHasItsNamesType) {
  const auto& rows = seed();
  // An empty seed would let the loop below pass without having checked a row.
  ASSERT_FALSE(rows.empty());
  for (const SeedRow& r : rows) {
    SCOPED_TRACE(r.line);
    // Fatal, unlike the checks after it, because they read through r.rate.
    ASSERT_NE(r.rate, nullptr);
    // The same address is wanted, not an equal entry: a row borrows its name and type from the
    // catalogue.
    EXPECT_EQ(find_rate(r.name), r.rate);
    EXPECT_EQ(r.value.vt, variant_type(r.rate->type));
    if (r.rate->type == ValueType::Choice) {
      EXPECT_TRUE(is_choice(*r.rate, r.value.lVal));
    }
    EXPECT_FALSE(r.note.empty()) << "every value names its source";
    // An OLE date holds the day in its whole part and the time in its fraction, so cutting the
    // fraction must change nothing.
    EXPECT_EQ(r.from, static_cast<double>(static_cast<int64_t>(r.from)));
    // A mistyped year, such as 2203 for 2023, falls outside this range.
    EXPECT_GE(r.from, make_date(2019, 1, 1));
    EXPECT_LT(r.from, make_date(2027, 1, 1));
  }
}

TEST(BuiltinSeed, IsTheSourceFileByteForByte) {
  // Binary mode hands over the line ends as the file holds them, which a comparison of bytes
  // needs.
  std::ifstream in(PAVENTO_RATES_SEED_FILE, std::ios::binary);
  ASSERT_TRUE(in) << PAVENTO_RATES_SEED_FILE;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(builtin_seed_text(), text);
  EXPECT_EQ(load_seed_file(PAVENTO_RATES_SEED_FILE).size(), seed().size());
}

TEST(BuiltinSeed, EveryNameHasAValueFromTheFirstDay) {
  // Apprentice wages change every quarter with the average wage and are not seeded.
  const std::set<std::wstring_view> unseeded = {
      L"Wynagrodzenie uczniów w pierwszym roku nauki/okresie przyuczenia",
      L"Wynagrodzenie uczniów w drugim roku nauki",
      L"Wynagrodzenie uczniów w trzecim roku nauki",
  };
  // Amounts of rules the law of 2022 and 2023 added, read only while their
  // yes/no rate says the rule holds.
  const std::set<std::wstring_view> later = {
      L"Kwota zmniejszająca podatek - miesieczna 1/24(2017)", L"Kwota zmniejszająca podatek - miesieczna 1/36(2017)",
      L"Ulga dla klasy średniej - przychód od", L"Ulga dla klasy średniej - przychód 2",
      L"Ulga dla klasy średniej - przychód do", L"Ulga dla klasy średniej - stopa 1",
      L"Ulga dla klasy średniej - kwota 1", L"Ulga dla klasy średniej - stopa 2",
      L"Ulga dla klasy średniej - kwota 2", L"Ulga dla klasy średniej - dzielnik",
      L"Zaliczka nie wyższa niż wg zasad 2021 - limit przychodu",
  };
  // Sorts the catalogue into three groups: names that get their first value after 1 January 2019
  // but by 1 January 2023, names without a value, and the rest, which need one from the first day.
  // A name added to the catalogue without a seed row therefore fails in the last branch until it
  // is seeded or listed above.
  for (const RateName& r : catalogue()) {
    const SeedRow* first = value_at(seed(), r.name, make_date(2019, 1, 1));
    const std::wstring name(r.name);
    if (later.count(r.name)) {
      EXPECT_EQ(first, nullptr) << name;
      EXPECT_NE(value_at(seed(), r.name, make_date(2023, 1, 1)), nullptr) << name;
    } else if (unseeded.count(r.name)) {
      // value_at takes the latest row on or before the day, so nullptr on the last day of 2026
      // means there is no earlier row either.
      EXPECT_EQ(value_at(seed(), r.name, make_date(2026, 12, 31)), nullptr) << name;
    } else {
      EXPECT_NE(first, nullptr) << name;
    }
  }
}

// Both sides of a change within a year are pinned: 30 June 2023 must still give 3490 and 1 July
// already 3600.
TEST(BuiltinSeed, MinimumWageAroundTheChanges) {
  struct Case { int y, m, d; int64_t wage, hourly; };
  const Case cases[] = {
      {2019, 1, 1, zl(2250), zl(14, 70)},   {2019, 12, 31, zl(2250), zl(14, 70)},
      {2020, 1, 1, zl(2600), zl(17)},       {2021, 6, 15, zl(2800), zl(18, 30)},
      {2022, 12, 31, zl(3010), zl(19, 70)}, {2023, 1, 1, zl(3490), zl(22, 80)},
      {2023, 6, 30, zl(3490), zl(22, 80)},  {2023, 7, 1, zl(3600), zl(23, 50)},
      {2024, 1, 1, zl(4242), zl(27, 70)},   {2024, 7, 1, zl(4300), zl(28, 10)},
      {2025, 3, 1, zl(4666), zl(30, 50)},   {2026, 1, 1, zl(4806), zl(31, 40)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.y << "-" << c.m << "-" << c.d);
    EXPECT_EQ(amount_at(L"Płaca minimalna", c.y, c.m, c.d), c.wage);
    EXPECT_EQ(amount_at(L"Minimalna stawka godzinowa", c.y, c.m, c.d), c.hourly);
  }
  // A time of day does not move the day.
  const SeedRow* late = value_at(seed(), L"Płaca minimalna", make_date(2023, 6, 30) + 0.999);
  ASSERT_NE(late, nullptr);
  EXPECT_EQ(late->value.cyVal.int64, zl(3490));
}

// Percentages are held like amounts, so 18 per cent is 180000. The first rate and the first
// threshold have a second name ending in (2017), which must give the same figure as the plain name
// on the days tested.
TEST(BuiltinSeed, TaxValuesAtTheirChanges) {
  struct Case { const wchar_t* name; int y, m, d; int64_t value; };
  const Case cases[] = {
      {L"Stopa podatku dochodowego - 1", 2019, 9, 30, zl(18)},
      {L"Stopa podatku dochodowego - 1", 2019, 10, 1, zl(17)},
      {L"Stopa podatku dochodowego - 1", 2022, 6, 30, zl(17)},
      {L"Stopa podatku dochodowego - 1", 2022, 7, 1, zl(12)},
      {L"Stopa podatku dochodowego - 1(2017)", 2022, 7, 1, zl(12)},
      {L"Stopa podatku dochodowego - 2", 2026, 12, 31, zl(32)},
      {L"Próg podatku dochodowego - 1", 2021, 12, 31, zl(85528)},
      {L"Próg podatku dochodowego - 1", 2022, 1, 1, zl(120000)},
      {L"Próg podatku dochodowego - 1(2017)", 2022, 1, 1, zl(120000)},
      {L"Ulga miesięczna", 2019, 9, 30, zl(46, 33)},
      {L"Ulga miesięczna", 2019, 10, 1, zl(43, 76)},
      {L"Ulga miesięczna", 2022, 1, 1, zl(425)},
      {L"Ulga miesięczna", 2022, 7, 1, zl(300)},
      {L"Kwota zmniejszająca podatek - miesieczna(2017)", 2021, 12, 31, zl(43, 76)},
      {L"Kwota zmniejszająca podatek - miesieczna(2017)", 2026, 1, 1, zl(300)},
      {L"Miesięczne koszty uzyskania przychodu", 2019, 9, 30, zl(111, 25)},
      {L"Miesięczne koszty uzyskania przychodu", 2019, 10, 1, zl(250)},
      {L"Miesięczne koszty uzyskania przychodu - podwyższone", 2019, 9, 30, zl(139, 6)},
      {L"Miesięczne koszty uzyskania przychodu - podwyższone", 2025, 1, 1, zl(300)},
      {L"Limit zwolnienia z PIT dla osób do 26 lat", 2019, 7, 31, 0},
      {L"Limit zwolnienia z PIT dla osób do 26 lat", 2019, 8, 1, zl(35636, 67)},
      {L"Limit zwolnienia z PIT dla osób do 26 lat", 2020, 1, 1, zl(85528)},
      {L"Stopa procentowa podatku", 2022, 7, 1, zl(12)},
      {L"Koszty uzyskania przychodu", 2024, 1, 1, zl(20)},
      {L"Limit PIT-8A/8B", 2024, 1, 1, zl(200)},
      {L"Limit rachunków ryczałtowych", 2024, 1, 1, zl(200)},
  };
  // A value of 0 is not the same as no value: the limit expected on 31 July 2019 needs a row that
  // says 0, since a missing row would come back as INT64_MIN and fail.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << " " << c.y << "-" << c.m << "-" << c.d);
    EXPECT_EQ(amount_at(c.name, c.y, c.m, c.d), c.value);
  }
}

TEST(BuiltinSeed, ContributionRatesAddUp) {
  // Looks at the first day of 96 months, January 2019 to December 2026, so that one part of a sum
  // changed without the other is caught in the month it happens.
  for (int y = 2019; y <= 2026; ++y) {
    for (int m = 1; m <= 12; ++m) {
      SCOPED_TRACE(testing::Message() << y << "-" << m);
      // The calculation halves the pension rate for each side.
      EXPECT_EQ(amount_at(L"Składka na ubezpieczenie emerytalne", y, m, 1), 2 * zl(9, 76));
      EXPECT_EQ(amount_at(L"Składka na ubezpieczenie rentowe - pracownik", y, m, 1), zl(1, 50));
      EXPECT_EQ(amount_at(L"Składka na ubezpieczenie rentowe - firma", y, m, 1), zl(6, 50));
      EXPECT_EQ(amount_at(L"Składka na ubezpieczenie chorobowe", y, m, 1), zl(2, 45));
      // It charges FP as the sum of the two, and health as the sum of the two parts.
      EXPECT_EQ(amount_at(L"Składka na FP od 2019", y, m, 1) + amount_at(L"Składka na SFWON", y, m, 1), zl(2, 45));
      // The two health parts may shift as long as they make 9: 7.75 and 1.25 in December 2021, 0
      // and 9 from January 2022.
      EXPECT_EQ(amount_at(L"Składka na ubezpieczenie zdrowotne", y, m, 1) +
                    amount_at(L"Składka na ubezpieczenie zdrowotne 2", y, m, 1),
                zl(9));
    }
  }
  // The loop sees the first of a month and would miss a change dated in mid-December if both parts
  // moved together; these two lines fix the exact day.
  EXPECT_EQ(amount_at(L"Składka na ubezpieczenie zdrowotne", 2021, 12, 31), zl(7, 75));
  EXPECT_EQ(amount_at(L"Składka na ubezpieczenie zdrowotne", 2022, 1, 1), 0);
}

TEST(BuiltinSeed, LimitsFollowTheAverageWage) {
  // One limit for each year, 2019 first, so y - 2019 is the index. The average wage follows from
  // it: 142950 / 30 = 4765 for 2019.
  const int64_t annual[] = {zl(142950), zl(156810), zl(157770), zl(177660),
                            zl(208050), zl(234720), zl(260190), zl(282600)};
  for (int y = 2019; y <= 2026; ++y) {
    SCOPED_TRACE(y);
    const int64_t w = amount_at(L"Przeciętne wynagrodzenie", y, 6, 1);
    EXPECT_EQ(amount_at(L"Limit naliczania składek ZUS", y, 6, 1), annual[y - 2019]);
    EXPECT_EQ(amount_at(L"Limit naliczania składek ZUS", y, 6, 1), 30 * w);
    // Multiplying before dividing keeps the integers exact. For 4765, w is 47650000; times 5 / 2
    // gives 119125000, which is 11912.50, and the next line's 6 / 10 gives 28590000, which is
    // 2859.
    EXPECT_EQ(amount_at(L"Limit chorobowego", y, 6, 1), w * 5 / 2);
    EXPECT_EQ(amount_at(L"Podstawa wymiaru składek ZUS", y, 6, 1), w * 6 / 10);
    // Thirty per cent of the January minimum wage: 2250 gives 675, and 4242 gives 1272.60.
    EXPECT_EQ(amount_at(L"Preferencyjna podstawa składek ZUS", y, 6, 1),
              amount_at(L"Płaca minimalna", y, 1, 1) * 3 / 10);
  }
}

TEST(BuiltinSeed, ChoicesAndFlags) {
  // Presence and type are asserted first because two of these names are dereferenced below without
  // a check of their own, and lVal has a meaning there only for VT_I4.
  for (const wchar_t* name : {L"Zaokrąglenie dochodu", L"Zaokrąglenie podatku", L"Liczba stopni skali podatkowej"}) {
    const SeedRow* row = value_at(seed(), name, make_date(2024, 5, 1));
    ASSERT_NE(row, nullptr) << name;
    ASSERT_EQ(row->value.vt, VT_I4);
  }
  EXPECT_EQ(value_at(seed(), L"Zaokrąglenie dochodu", make_date(2024, 5, 1))->value.lVal, 0);
  EXPECT_EQ(value_at(seed(), L"Liczba stopni skali podatkowej", make_date(2024, 5, 1))->value.lVal, 2);
  const SeedRow* ppk = value_at(seed(), L"Odprowadzaj składki na PPK", make_date(2024, 5, 1));
  ASSERT_NE(ppk, nullptr);
  ASSERT_EQ(ppk->value.vt, VT_BOOL);
  // VARIANT_TRUE is -1, so a comparison with true or 1 would fail on a correct value.
  EXPECT_EQ(ppk->value.boolVal, VARIANT_TRUE);
}

TEST(ValueAt, LatestOnOrBeforeTheDay) {
  // The July row stands before the January one, so the lookup has to compare days and cannot take
  // the last row of the text that fits.
  const auto rows = parse_seed(
      "nazwa\tod\twartość\tuwagi\n"
      "Płaca minimalna\t2023-07-01\t3600\tb\n"
      "Płaca minimalna\t2023-01-01\t3490\ta\n"
      "Składka na FEP\t2023-01-01\t1.5\tc\n");
  EXPECT_EQ(value_at(rows, L"Płaca minimalna", make_date(2022, 12, 31)), nullptr);
  EXPECT_EQ(value_at(rows, L"Płaca minimalna", make_date(2023, 1, 1))->note, L"a");
  EXPECT_EQ(value_at(rows, L"Płaca minimalna", make_date(2023, 6, 30))->note, L"a");
  EXPECT_EQ(value_at(rows, L"Płaca minimalna", make_date(2023, 7, 1))->note, L"b");
  EXPECT_EQ(value_at(rows, L"Płaca minimalna", make_date(2030, 1, 1))->note, L"b");
  // Names match letter for letter: a small first letter finds nothing.
  EXPECT_EQ(value_at(rows, L"płaca minimalna", make_date(2030, 1, 1)), nullptr);
  // A rate that other tests here seed, but with no row in this text: the answer is nullptr, not an
  // error.
  EXPECT_EQ(value_at(rows, L"Składka na FGŚP", make_date(2030, 1, 1)), nullptr);
}

TEST(ParseSeed, ValuesOfEachKind) {
  // Mixes what a hand-edited text may hold: a byte order mark, both kinds of line end, comments
  // before and after the header, an empty note, and a last row without a line end.
  const auto rows = parse_seed(
      "\xEF\xBB\xBF# comment\r\n"
      "\r\n"
      "nazwa\tod\twartość\tuwagi\r\n"
      "Płaca minimalna\t2023-01-01\t3490\tcała kwota\r\n"
      "# another comment\n"
      "Składka na FEP\t2023-01-01\t1.5\t\n"
      "Współczynnik ekwiwalentu za urlop\t2024-02-29\t20.8333\tx\n"
      "Próg podatku dochodowego - 2\t2023-01-01\t-0.0001\tx\n"
      "Odprowadzaj składki na PPK\t2023-01-01\tnie\tx\n"
      "Odprowadzaj składki na PPK\t2024-01-01\ttak\tx\n"
      "Zaokrąglenie podatku\t2023-01-01\t-2\tx\n"
      "Liczba stopni skali podatkowej\t2023-01-01\t3\tx");
  ASSERT_EQ(rows.size(), 8u);
  EXPECT_EQ(rows[0].name, L"Płaca minimalna");
  // Comments, blank lines and the header count as lines: they take 1 to 3, so the first row is on
  // 4, and the comment on 5 puts the second row on 6.
  EXPECT_EQ(rows[0].line, 4);
  EXPECT_EQ(rows[0].from, make_date(2023, 1, 1));
  EXPECT_EQ(rows[0].value.vt, VT_CY);
  EXPECT_EQ(rows[0].value.cyVal.int64, zl(3490));
  EXPECT_EQ(rows[0].note, L"cała kwota");
  EXPECT_EQ(rows[1].line, 6);
  EXPECT_EQ(rows[1].value.cyVal.int64, zl(1, 50));
  EXPECT_EQ(rows[1].note, L"");
  // Four decimals fill the currency's scale exactly, so nothing is rounded.
  EXPECT_EQ(rows[2].value.cyVal.int64, 208333);
  EXPECT_EQ(rows[2].from, make_date(2024, 2, 29));
  // The whole part of -0.0001 is 0 and cannot carry the minus; a parser that took the sign from it
  // would give 1.
  EXPECT_EQ(rows[3].value.cyVal.int64, -1);
  EXPECT_EQ(rows[4].value.vt, VT_BOOL);
  EXPECT_EQ(rows[4].value.boolVal, VARIANT_FALSE);
  EXPECT_EQ(rows[5].value.boolVal, VARIANT_TRUE);
  EXPECT_EQ(rows[6].value.vt, VT_I4);
  EXPECT_EQ(rows[6].value.lVal, -2);
  EXPECT_EQ(rows[7].value.lVal, 3);
  EXPECT_EQ(rows[7].line, 12);
}

TEST(ParseSeed, RejectsABadRowNamingItsLine) {
  const std::string head = "# seed\nnazwa\tod\twartość\tuwagi\nPłaca minimalna\t2023-01-01\t3490\tok\n";
  struct Case { std::string row; const char* expected; };
  // The bad amounts cover a decimal comma, a fifth decimal, a word, nothing, a number too large
  // for the currency, and a leading space. In the UTF-8 cases C3 lacks its continuation byte and
  // C0 AF is an overlong form. The literals are split before "aca" because its letters are hex
  // digits and would be read into the escape.
  const Case cases[] = {
      {"Placa minimalna\t2023-01-01\t3490\tx", "unknown rate name \"Placa minimalna\""},
      {"płaca minimalna\t2023-02-01\t3490\tx", "unknown rate name"},
      {"Płaca minimalna\t2023-02-29\t3490\tx", "date \"2023-02-29\" is not a day"},
      {"Płaca minimalna\t2023-13-01\t3490\tx", "is not a day"},
      {"Płaca minimalna\t2023-1-01\t3490\tx", "is not a day"},
      {"Płaca minimalna\t01.02.2023\t3490\tx", "is not a day"},
      {"Płaca minimalna\t\t3490\tx", "is not a day"},
      {"Płaca minimalna\t2023-02-01\t3490,00\tx", "is not an amount"},
      {"Płaca minimalna\t2023-02-01\t3490.00001\tx", "is not an amount"},
      {"Płaca minimalna\t2023-02-01\ttak\tx", "is not an amount"},
      {"Płaca minimalna\t2023-02-01\t\tx", "is not an amount"},
      {"Płaca minimalna\t2023-02-01\t99999999999999999999\tx", "is not an amount"},
      {"Płaca minimalna\t2023-02-01\t 3490\tx", "is not an amount"},
      {"Odprowadzaj składki na PPK\t2023-02-01\t1\tx", "is not \"tak\" or \"nie\""},
      {"Liczba stopni skali podatkowej\t2023-02-01\t4\tx", "is not one of the choices"},
      {"Zaokrąglenie dochodu\t2023-02-01\t0.5\tx", "is not an integer"},
      {"Płaca minimalna\t2023-01-01\t3600\tx", "is already given on line 3"},
      {"Płaca minimalna\t2023-02-01\t3490", "expected 4 tab-separated fields, found 3"},
      {"Płaca minimalna\t2023-02-01\t3490\tx\ty", "expected 4 tab-separated fields, found 5"},
      {"P\xC5\x82" "aca \xC3\x28 minimalna\t2023-02-01\t3490\tx", "not valid UTF-8"},
      {"P\xC0\xAF" "aca\t2023-02-01\t3490\tx", "not valid UTF-8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    try {
      parse_seed(head + "# before\n" + c.row + "\n", L"test.tsv");
      // Reached when nothing was thrown; the failure is recorded and the remaining cases still
      // run.
      ADD_FAILURE() << "accepted";
    } catch (const SeedError& e) {
      EXPECT_EQ(e.line(), 5);
      EXPECT_EQ(e.hr(), E_INVALIDARG);
      // rfind with position 0 looks at the start alone, so the source and line must lead the
      // description.
      EXPECT_EQ(e.description().rfind(L"test.tsv:5: ", 0), 0u) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
    }
  }
}

TEST(ParseSeed, RejectsAMissingOrWrongHeader) {
  // A text without a header is refused even when it has no rows, so an empty file cannot pass for
  // an empty seed. The last text starts with a value row, which must not be swallowed as the
  // header.
  for (const char* text : {"", "# only comments\n\n", "name\tod\twartość\tuwagi\n",
                           "Płaca minimalna\t2023-01-01\t3490\tx\n"}) {
    SCOPED_TRACE(text);
    EXPECT_THROW(parse_seed(text), SeedError);
  }
}

TEST(SeedFile, LoadsFromAPathAndNamesAMissingOne) {
  // mkstemp writes the file's real name over the X's, so the path has to be a writable array.
  char path[] = "/tmp/rates_seed_XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  // The third line has a single field, so loading must fail there, with the path as the source in
  // the message.
  const std::string text = "nazwa\tod\twartość\tuwagi\nSkładka na FGŚP\t2020-01-01\t0.10\tx\nbad\n";
  ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  close(fd);
  try {
    load_seed_file(path);
    ADD_FAILURE() << "accepted";
  } catch (const SeedError& e) {
    EXPECT_EQ(e.line(), 3);
    EXPECT_NE(std::string(e.what()).find(std::string(path) + ":3: "), std::string::npos) << e.what();
  }
  // The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
  // before it is read back.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << "nazwa\tod\twartość\tuwagi\nSkładka na FGŚP\t2020-01-01\t0.10\tx\n";
  const auto rows = load_seed_file(path);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].value.cyVal.int64, 1000);
  std::remove(path);

  try {
    load_seed_file(path);
    ADD_FAILURE() << "accepted a missing file";
  } catch (const SeedError& e) {
    EXPECT_EQ(e.line(), 0);
    EXPECT_EQ(e.hr(), E_FILE_NOT_FOUND);
    EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
  }
}

TEST(SeedFile, AFaultReachesTheCallerAsItsHresultAndDescription) {
  // An interface method that loads a seed answers with the fault's code and text.
  const HRESULT hr = com::guard([] {
    parse_seed("nazwa\tod\twartość\tuwagi\nNic\t2020-01-01\t1\tx\n", L"s.tsv");
    return S_OK;
  });
  EXPECT_EQ(hr, E_INVALIDARG);
  EXPECT_EQ(com::take_error_description(), L"s.tsv:2: unknown rate name \"Nic\"");
}

TEST(Dates, IsoDaysAndOleNumbers) {
  // Fixed day numbers, counted from 30 December 1899, tie make_date to the platform's own scale; a
  // shift shared with parse_iso_date would pass a comparison of the two.
  EXPECT_EQ(make_date(1899, 12, 30), 0.0);
  EXPECT_EQ(make_date(1900, 1, 1), 2.0);
  EXPECT_EQ(make_date(2023, 1, 1), 44927.0);
  EXPECT_EQ(make_date(2024, 3, 1) - make_date(2024, 2, 28), 2.0);
  DATE d = 0;
  struct Case { const char* text; bool ok; };
  // 2000 is a leap year as a multiple of 400, while 1900, a multiple of 100, is not. The last
  // three have no dashes, a trailing space, and a plus sign that a general number parser would
  // accept.
  for (const Case& c : {Case{"2024-02-29", true}, Case{"2000-02-29", true}, Case{"2023-02-29", false},
                        Case{"1900-02-29", false}, Case{"2023-04-31", false}, Case{"2023-00-10", false},
                        Case{"2023-01-00", false}, Case{"2023-12-31", true}, Case{"20230101", false},
                        Case{"2023-01-01 ", false}, Case{"+023-01-01", false}}) {
    EXPECT_EQ(parse_iso_date(c.text, &d), c.ok) << c.text;
  }
  ASSERT_TRUE(parse_iso_date("2023-07-01", &d));
  EXPECT_EQ(d, make_date(2023, 7, 1));
}

}  // namespace
}  // namespace rates
