/*
 * Checks the tax arithmetic against hand-worked amounts and the built-in seed against the dates on
 * which rules start and end. Rates are looked up by name and day through value_at, so the relief
 * test covers the seed's figures and the formula together, while the 2021 advance is tested on
 * rates written out in the test. Expected values are exact integers, with no tolerance.
 */
#include "host/rates/law.h"

#include <gtest/gtest.h>

#include "host/rates/seed.h"

namespace rates::law {
namespace {

// Percentages share the scale of amounts, so Zl also writes them: Zl(5700, 99) is 57009900 and
// Zl(7, 75) stands for 7.75 %.
constexpr Money Zl(int64_t units, int64_t grosze = 0) { return units * 10000 + grosze * 100; }

// For amount rates only, as it reads the currency member of the value. A missing row gives -1,
// which matches none of the expected amounts. The rows are static because load_builtin_seed parses
// the whole text on each call.
Money Seeded(const wchar_t* name, DATE at) {
  static const std::vector<SeedRow> rows = load_builtin_seed();
  const SeedRow* row = value_at(rows, name, at);
  return row ? static_cast<const VARIANT&>(row->value).cyVal.int64 : -1;
}

// The values must follow the field order of MiddleClass; all the fields are Money, so a swapped
// pair would still compile.
MiddleClass SeededMiddleClass() {
  const DATE at = make_date(2022, 3, 31);
  return {Seeded(kMiddleClassFrom, at),    Seeded(kMiddleClassMiddle, at), Seeded(kMiddleClassTo, at),
          Seeded(kMiddleClassRate1, at),   Seeded(kMiddleClassAmount1, at), Seeded(kMiddleClassRate2, at),
          Seeded(kMiddleClassAmount2, at), Seeded(kMiddleClassDivisor, at)};
}

// PIT act art. 26 sec. 4a and art. 32 sec. 2b as in force from 1 January to
// 30 June 2022: the monthly relief by income A.
TEST(Law, MiddleClassReliefAtItsEdges) {
  const MiddleClass r = SeededMiddleClass();
  struct Case {
    Money income, relief;
  };
  // The incomes sit on each bracket edge and one grosz beyond it, so a change from <= to < in the
  // relief shows up here.
  const Case cases[] = {
      {Zl(5700, 99), 0},
      // 5701.00 x 6.68 % = 380.8268 - 380.50 = 0.3268 / 0.17 = 1.9224 -> 1.92
      {Zl(5701), Zl(1, 92)},
      // 7000.00 x 6.68 % = 467.60 - 380.50 = 87.10 / 0.17 = 512.3529 -> 512.35
      {Zl(7000), Zl(512, 35)},
      // 8549.00 x 6.68 % = 571.0732 - 380.50 = 190.5732 / 0.17 = 1121.0188 -> 1121.02
      {Zl(8549), Zl(1121, 2)},
      // 8549.01 x -7.35 % = -628.351235 + 819.08 = 190.728765 / 0.17 = 1121.9339 -> 1121.93
      {Zl(8549, 1), Zl(1121, 93)},
      // 10000.00 x -7.35 % = -735.00 + 819.08 = 84.08 / 0.17 = 494.5882 -> 494.59
      {Zl(10000), Zl(494, 59)},
      // 11141.00 x -7.35 % = -818.8635 + 819.08 = 0.2165 / 0.17 = 1.2735 -> 1.27
      {Zl(11141), Zl(1, 27)},
      {Zl(11141, 1), 0},
      {0, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(MiddleClassRelief(r, c.income), c.relief) << c.income;
  // A default MiddleClass has a divisor of 0 and must give 0 without dividing.
  EXPECT_EQ(MiddleClassRelief(MiddleClass{}, Zl(7000)), 0);
}

TEST(Law, RulesInForceByDate) {
  // A rate with no row yet counts as not in force, the same as one whose row says no.
  auto yes = [](const wchar_t* name, int y, int m, int d) {
    static const std::vector<SeedRow> rows = load_builtin_seed();
    const SeedRow* row = value_at(rows, name, make_date(y, m, d));
    return row && static_cast<const VARIANT&>(row->value).boolVal != VARIANT_FALSE;
  };
  EXPECT_FALSE(yes(kMiddleClass, 2021, 12, 31));
  EXPECT_TRUE(yes(kMiddleClass, 2022, 1, 1));
  EXPECT_TRUE(yes(kMiddleClass, 2022, 6, 30));
  EXPECT_FALSE(yes(kMiddleClass, 2022, 7, 1));
  EXPECT_TRUE(yes(kAdvanceLimit, 2022, 6, 30));
  EXPECT_FALSE(yes(kAdvanceLimit, 2022, 7, 1));
  EXPECT_FALSE(yes(kReliefInParts, 2022, 12, 31));
  EXPECT_TRUE(yes(kReliefInParts, 2023, 1, 1));
  // PIT act art. 32 sec. 3 as amended: 1/12, 1/24 and 1/36 of 3600.00.
  EXPECT_EQ(Seeded(ReliefPartRate(12), make_date(2023, 1, 1)), Zl(300));
  // A 2026 date works without a row of its own, since value_at takes the latest row that started
  // on or before the day.
  EXPECT_EQ(Seeded(ReliefPartRate(24), make_date(2026, 1, 1)), Zl(150));
  EXPECT_EQ(Seeded(ReliefPartRate(36), make_date(2026, 1, 1)), Zl(100));
  EXPECT_EQ(Seeded(kAdvanceLimitIncome, make_date(2022, 1, 1)), Zl(12800));
}

TEST(Law, ReliefPartForms) {
  for (int p : {12, 24, 36, 0}) {
    int got = -1;
    EXPECT_TRUE(ParseReliefPart(ReliefPartText(p), &got));
    EXPECT_EQ(got, p);
  }
  int got = -1;
  // These fix the match as exact: no bare denominator, other case, trailing space or empty text.
  for (const wchar_t* bad : {L"1/6", L"12", L"", L"NONE", L"1/24 "}) EXPECT_FALSE(ParseReliefPart(bad, &got)) << bad;
  EXPECT_EQ(ReliefPartRate(0), nullptr);
}

// Regulations of the Minister of Finance of 7 and 19 January 2022: the
// advance by the rules of 2021 (17 %, 43.76, 7.75 % of the health base).
TEST(Law, AdvanceByTheRulesOf2021) {
  const Rules2021 r{Zl(85528), Zl(17), Zl(32), Zl(43, 76), Zl(7, 75)};
  // Base 5077 x 17 % = 863.09 - 43.76 = 819.33 - 7.75 % of 5327.40 (412.8735
  // -> 412.87) = 406.46 -> 406.
  EXPECT_EQ(Advance2021(r, 0, Zl(5077), true, Zl(5327, 40), 0), Zl(406));
  // Without the relief: 863.09 - 412.87 = 450.22 -> 450.
  EXPECT_EQ(Advance2021(r, 0, Zl(5077), false, Zl(5327, 40), 0), Zl(450));
  // The health deduction stops at the tax: 100 x 17 % = 17.00 - 43.76 -> 0.
  EXPECT_EQ(Advance2021(r, 0, Zl(100), true, Zl(1000), 0), 0);
  // Across the threshold: 1000 below at 17 % = 170.00, 1000 above at 32 % =
  // 320.00; 490.00 - 43.76 = 446.24 -> 446.
  EXPECT_EQ(Advance2021(r, Zl(84528), Zl(2000), true, 0, 0), Zl(446));
  // Exact halves move away from zero on both sides: 12.50 to 13 and -12.50 to -13.
  EXPECT_EQ(RoundTo(Zl(12, 50), 0), Zl(13));
  EXPECT_EQ(RoundTo(-Zl(12, 50), 0), -Zl(13));
  EXPECT_EQ(RoundTo(Zl(12, 49), 0), Zl(12));
}

}  // namespace
}  // namespace rates::law
