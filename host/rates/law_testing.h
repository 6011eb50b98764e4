// Hand-worked payouts of one employment contract under the law of 2022 and
// 2023, for the tests of both payrolls: the same facts give the same
// amounts in the extended payroll's stages and in Vedor's payout.
//
// Rates of January to June 2022: employee ZUS 9.76 % + 1.5 % + 2.45 % of the
// gross, health 9 % of the gross less ZUS (none deducted), costs 250.00,
// 17 %, relief 425.00; from July 2022 12 % and 300.00. Income and advance
// rounded to whole złoty.
// - PIT act art. 26 sec. 1 item 2aa, sec. 4a-4b and art. 32 sec. 2b (January
//   to June 2022): the middle-class relief, ((A x 6.68 %) - 380.50) / 0.17
//   for A 5701.00-8549.00, ((A x -7.35 %) + 819.08) / 0.17 above it up to
//   11141.00, taken from the income before rounding.
// - The Minister of Finance's regulations of 7 and 19 January 2022 (Dz.U.
//   2022 poz. 28 and 138): up to 12800.00 of monthly revenue the advance is
//   at most that of the rules of 2021 (17 %, relief 43.76, 7.75 % of the
//   health base deducted), unless the employee asked otherwise.
// - PIT act art. 31b and art. 32 sec. 3 as amended by the act of 9 June 2022
//   (from 2023): 1/12, 1/24 or 1/36 of 3600.00 a month (300, 150, 100).
#pragma once

#include <cstdint>

namespace rates::law::testing {

// The advance's rule as the calculation names it (the start of its text).
enum class Rule { None, Of2021, Of2022 };

struct PayoutCase {
  const char* label;
  int year, month, day;  // the payment date
  int64_t gross;         // ten-thousandths
  int part;              // 12, 24, 36; 0 no relief
  bool middleClass, noLimit;  // the contract's statements
  int64_t base, tax, relief, advance, receives;
  Rule rule;
};

constexpr int64_t Zl(int64_t units, int64_t grosze = 0) { return units * 10000 + grosze * 100; }

inline constexpr PayoutCase kPayoutCases[] = {
    // 5700.99: ZUS 556.42 + 85.51 + 139.67 = 781.60, below the relief;
    // 4919.39 - 250 -> 4669 x 17 % = 793.73 - 425 -> 369. By 2021: 793.73 -
    // 43.76 - 7.75 % of 4919.39 (381.25) -> 369, not lower. Health 442.75.
    {"middle class below", 2022, 3, 31, Zl(5700, 99), 12, true, false, Zl(4669), Zl(793, 73), Zl(425), Zl(369),
     Zl(4107, 64), Rule::Of2022},
    // 5701.00: ZUS 781.61; relief 5701 x 6.68 % = 380.8268 - 380.50 =
    // 0.3268 / 0.17 -> 1.92; 4919.39 - 250 - 1.92 -> 4667 x 17 % = 793.39 -
    // 425 -> 368 (by 2021: 369); paid 5701 - 781.61 - 442.75 - 368.
    {"middle class from", 2022, 3, 31, Zl(5701), 12, true, false, Zl(4667), Zl(793, 39), Zl(425), Zl(368),
     Zl(4108, 64), Rule::Of2022},
    // 8549.00: ZUS 834.38 + 128.24 + 209.45 = 1172.07; relief 571.0732 -
    // 380.50 = 190.5732 / 0.17 -> 1121.02; 7376.93 - 250 - 1121.02 -> 6006 x
    // 17 % = 1021.02 - 425 -> 596; by 2021 7127 x 17 % = 1211.59 - 43.76 -
    // 571.71 -> 596, the same. Health 663.92.
    {"middle class first bracket top", 2022, 3, 31, Zl(8549), 12, true, false, Zl(6006), Zl(1021, 2), Zl(425),
     Zl(596), Zl(6117, 1), Rule::Of2022},
    // 8549.01, the limit asked away: relief -628.351235 + 819.08 =
    // 190.728765 / 0.17 -> 1121.93; 7376.94 - 250 - 1121.93 -> 6005 x 17 % =
    // 1020.85 - 425 -> 596.
    {"middle class second bracket", 2022, 3, 31, Zl(8549, 1), 12, true, true, Zl(6005), Zl(1020, 85), Zl(425),
     Zl(596), Zl(6117, 2), Rule::None},
    // 11141.00 without the limit: ZUS 1087.36 + 167.12 + 272.95 = 1527.43;
    // relief -818.8635 + 819.08 = 0.2165 / 0.17 -> 1.27; 9613.57 - 250 -
    // 1.27 -> 9362 x 17 % = 1591.54 - 425 -> 1167; health 865.22; paid
    // 11141 - 1527.43 - 865.22 - 1167.
    {"middle class to", 2022, 3, 31, Zl(11141), 12, true, true, Zl(9362), Zl(1591, 54), Zl(425), Zl(1167),
     Zl(7581, 35), Rule::None},
    // 11141.01 without the limit: no relief; 9613.58 - 250 -> 9364 x 17 % =
    // 1591.88 - 425 -> 1167.
    {"middle class above", 2022, 3, 31, Zl(11141, 1), 12, true, true, Zl(9364), Zl(1591, 88), Zl(425), Zl(1167),
     Zl(7581, 36), Rule::None},
    // 10000.00: ZUS 1371.00, relief -735 + 819.08 = 84.08 / 0.17 -> 494.59;
    // 8629 - 250 - 494.59 -> 7884 x 17 % = 1340.28 - 425 -> 915; by 2021 8379
    // x 17 % = 1424.43 - 43.76 - 668.75 -> 712, lower: 712 withheld; health
    // 776.61; paid 10000 - 1371 - 776.61 - 712.
    {"advance limit bites", 2022, 2, 28, Zl(10000), 12, true, false, Zl(7884), Zl(1340, 28), Zl(425), Zl(712),
     Zl(7140, 39), Rule::Of2021},
    {"advance limit asked away", 2022, 2, 28, Zl(10000), 12, true, true, Zl(7884), Zl(1340, 28), Zl(425), Zl(915),
     Zl(6937, 39), Rule::None},
    // 12800.00: ZUS 1754.88; 10795 x 17 % = 1835.15 - 425 -> 1410; by 2021
    // 1835.15 - 43.76 - 856.00 -> 935; health 994.06.
    {"advance limit at its top", 2022, 6, 30, Zl(12800), 12, true, false, Zl(10795), Zl(1835, 15), Zl(425), Zl(935),
     Zl(9116, 6), Rule::Of2021},
    {"advance limit above", 2022, 6, 30, Zl(12800, 1), 12, true, false, Zl(10795), Zl(1835, 15), Zl(425), Zl(1410),
     Zl(8641, 7), Rule::None},
    // 4000.00: ZUS 548.40; 3202 x 17 % = 544.34 - 425 -> 119; by 2021 544.34
    // - 43.76 - 267.50 -> 233, higher: 119; health 310.64.
    {"advance limit does not bite", 2022, 1, 31, Zl(4000), 12, true, false, Zl(3202), Zl(544, 34), Zl(425), Zl(119),
     Zl(3021, 96), Rule::Of2022},
    // 7000.00 in January: ZUS 959.70, relief 467.60 - 380.50 = 87.10 / 0.17
    // -> 512.35; 5790.30 - 512.35 -> 5278 x 17 % = 897.26 - 425 -> 472 (by
    // 2021 984.30 - 43.76 - 468.12 -> 472, the same); health 543.63.
    {"January 2022", 2022, 1, 31, Zl(7000), 12, true, false, Zl(5278), Zl(897, 26), Zl(425), Zl(472), Zl(5024, 67),
     Rule::Of2022},
    // The relief left out by the statement, the limit asked away: 5790 x 17 %
    // = 984.30 - 425 -> 559.
    {"middle class left out", 2022, 1, 31, Zl(7000), 12, false, true, Zl(5790), Zl(984, 30), Zl(425), Zl(559),
     Zl(4937, 67), Rule::None},
    // July 2022: neither rule; 5790 x 12 % = 694.80 - 300 -> 395.
    {"July 2022", 2022, 7, 29, Zl(7000), 12, true, false, Zl(5790), Zl(694, 80), Zl(300), Zl(395), Zl(5101, 67),
     Rule::None},
    // 1/24 before 2023 is the whole 300: 6000.00, ZUS 822.60, 4927 x 12 % =
    // 591.24 - 300 -> 291; health 465.97.
    {"part before 2023", 2022, 9, 30, Zl(6000), 24, true, false, Zl(4927), Zl(591, 24), Zl(300), Zl(291),
     Zl(4420, 43), Rule::None},
    // 6000.00 in 2023: 591.24 - 150 -> 441; - 100 -> 491; none -> 591.
    {"1/24 in 2023", 2023, 5, 31, Zl(6000), 24, true, false, Zl(4927), Zl(591, 24), Zl(150), Zl(441), Zl(4270, 43),
     Rule::None},
    {"1/36 in 2023", 2023, 5, 31, Zl(6000), 36, true, false, Zl(4927), Zl(591, 24), Zl(100), Zl(491), Zl(4220, 43),
     Rule::None},
    {"none in 2023", 2023, 5, 31, Zl(6000), 0, true, false, Zl(4927), Zl(591, 24), 0, Zl(591), Zl(4120, 43),
     Rule::None},
    // 4806.00 in 2026: ZUS 658.91, 3897 x 12 % = 467.64 - 150 -> 318; - 100
    // -> 368; health 373.24.
    {"1/24 in 2026", 2026, 3, 31, Zl(4806), 24, true, false, Zl(3897), Zl(467, 64), Zl(150), Zl(318), Zl(3455, 85),
     Rule::None},
    {"1/36 in 2026", 2026, 3, 31, Zl(4806), 36, true, false, Zl(3897), Zl(467, 64), Zl(100), Zl(368), Zl(3405, 85),
     Rule::None},
};

// The start of the advance rule's text for the rule.
inline const wchar_t* RuleText(Rule r) {
  switch (r) {
    case Rule::Of2021: return L"Zaliczka według zasad z 2021 r.";
    case Rule::Of2022: return L"Zaliczka według przepisów z 2022 r.";
    case Rule::None: break;
  }
  return L"";
}

}  // namespace rates::law::testing
