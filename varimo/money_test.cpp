/*
 * Checks currency arithmetic, amount texts and cash counts against tables of worked cases. Amounts
 * are written as raw ten-thousandths, so 12345 means 1.2345, and cy wraps such a number as a CY.
 * Most cases come in pairs with opposite signs or on both sides of a half, where rounding away
 * from zero differs from other rules. Outputs are filled with a marker value beforehand where a
 * test must show that a call wrote its result, or that a failed call did not.
 */
#include "varimo/money.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace {

// Takes the raw number, not whole units: cy(10000) is 1.00.
constexpr CY cy(int64_t tenThousandths) { return CY{tenThousandths}; }
constexpr int64_t kMax = INT64_MAX;

// value and expected are both in ten-thousandths; decimals may be negative, for tens and hundreds.
struct RoundCase {
  int64_t value;
  LONG decimals;
  int64_t expected;
};

// The pair 4999 and -5000 sits on both sides of half a unit: the first falls to 0, the second goes
// out to -1. At -14 decimals the unit is 10^18, so kMax, about 9.22 units, comes down to 9 units
// and still fits.
TEST(Money, RoundHalfAwayFromZero) {
  const RoundCase cases[] = {
      {12345, 4, 12345},      {12345, 7, 12345},       // 4 and more keep the value
      {12345, 3, 12350},      {-12345, 3, -12350},     // 1.2345 -> 1.235
      {12350, 2, 12400},      {-12350, 2, -12400},     // 1.235 -> 1.24
      {12349, 2, 12300},      {-12349, 2, -12300},
      {25000, 0, 30000},      {-25000, 0, -30000},     // 2.5 -> 3
      {4999, 0, 0},           {-5000, 0, -10000},
      {1500000, -2, 2000000}, {-1500000, -2, -2000000},  // 150 -> 200
      {1499999, -2, 1000000}, {12345600, -1, 12300000},
      {kMax, -14, 9000000000000000000}, {0, -14, 0},
  };
  for (const auto& c : cases) {
    // Rounding is in place, so each case gets a fresh copy.
    CY v = cy(c.value);
    EXPECT_EQ(BroRound64C(&v, c.decimals), S_OK) << c.value << " @" << c.decimals;
    EXPECT_EQ(v.int64, c.expected) << c.value << " @" << c.decimals;
  }
}

TEST(Money, RoundFailuresLeaveTheValue) {
  CY v = cy(kMax);
  // kMax ends in 5807, more than half of the unit 10000, so it would round up past 64 bits.
  // INT64_MIN ends in 5808 and fails the same way downward.
  EXPECT_EQ(BroRound64C(&v, 0), DISP_E_OVERFLOW);  // rounds up past the range
  EXPECT_EQ(v.int64, kMax);
  v = cy(INT64_MIN);
  EXPECT_EQ(BroRound64C(&v, 0), DISP_E_OVERFLOW);
  EXPECT_EQ(v.int64, INT64_MIN);
  v = cy(12345);
  // -15 is the first count below the accepted range.
  EXPECT_EQ(BroRound64C(&v, -15), E_INVALIDARG);
  EXPECT_EQ(v.int64, 12345);
  EXPECT_EQ(BroRound64C(nullptr, 2), E_POINTER);
}

// Serves both multiplication and division; a, b and expected are in ten-thousandths.
struct BinaryCase {
  int64_t a, b;
  LONG decimals;
  int64_t expected;
};

// The 1234.5678 x 0.175 pair shows the effect of decimals on one product. The raw product is
// 21604936500: at 2 decimals it is divided by 10^6 and gives 21605 units of 100, at 4 it is
// divided by 10^4 and gives 2160494.
TEST(Money, MulRound) {
  const BinaryCase cases[] = {
      {1, 5000, 4, 1},                   // 0.0001 x 0.5 = 0.00005 -> 0.0001
      {-1, 5000, 4, -1},
      {100100, 5000, 2, 50100},          // 10.01 x 0.5 = 5.005 -> 5.01
      {-100100, 5000, 2, -50100},
      {50000, 5000, 0, 30000},           // 5 x 0.5 = 2.5 -> 3
      {50000, -5000, 0, -30000},
      {2500000, 10000, -2, 3000000},     // 250 -> 300
      {-2500000, 10000, -2, -3000000},
      {12345678, 1750, 2, 2160500},      // 1234.5678 x 0.175 = 216.049365
      {12345678, 1750, 4, 2160494},
      // 1 000 000 000 x 123.4567: the raw product of the ten-thousandths is past 2^63.
      {10000000000000, 1234567, 2, 1234567000000000},
  };
  for (const auto& c : cases) {
    // No case expects -7, so a call that returns S_OK without writing is caught.
    CY out = cy(-7);
    EXPECT_EQ(BroMulRound64C(cy(c.a), cy(c.b), &out, c.decimals), S_OK) << c.a << " x " << c.b;
    EXPECT_EQ(out.int64, c.expected) << c.a << " x " << c.b << " @" << c.decimals;
  }
}

// 1 / 8 is an exact half at 2 decimals: 12.5 hundredths go to 13, which is 1300. With both
// operands negative the quotient is positive, so its half goes up.
TEST(Money, DivRound) {
  const BinaryCase cases[] = {
      {100000, 30000, 2, 33300},    // 10 / 3
      {200000, 30000, 2, 66700},    // 20 / 3 = 6.666...
      {-200000, 30000, 2, -66700},
      {10000, 80000, 2, 1300},      // 1 / 8 = 0.125 -> 0.13
      {-10000, 80000, 2, -1300},
      {1, 20000, 4, 1},             // 0.0001 / 2 = 0.00005 -> 0.0001
      {50000, 20000, 0, 30000},     // 5 / 2 = 2.5 -> 3
      {-50000, 20000, 0, -30000},
      {50000, -20000, 0, -30000},
      {-50000, -20000, 0, 30000},
      {25000000, 100000, -2, 3000000},  // 2500 / 10 = 250 -> 300
      {600000, 600000, 2, 10000},
  };
  for (const auto& c : cases) {
    CY out = cy(-7);
    EXPECT_EQ(BroDivRound64C(cy(c.a), cy(c.b), &out, c.decimals), S_OK) << c.a << " / " << c.b;
    EXPECT_EQ(out.int64, c.expected) << c.a << " / " << c.b << " @" << c.decimals;
  }
}

TEST(Money, FailuresLeaveTheResultUntouched) {
  // One marker serves all the calls below: each of them must fail without writing, so a single
  // check at the end is enough.
  CY out = cy(4242);
  EXPECT_EQ(BroDivRound64C(cy(10000), cy(0), &out, 2), DISP_E_DIVBYZERO);
  EXPECT_EQ(BroDiv64C(cy(10000), cy(0), &out), DISP_E_DIVBYZERO);
  // The divisor is checked first, so zero by zero counts as a division by zero too.
  EXPECT_EQ(BroDivRound64C(cy(0), cy(0), &out, 2), DISP_E_DIVBYZERO);
  EXPECT_EQ(BroMulRound64C(cy(kMax), cy(20000), &out, 2), DISP_E_OVERFLOW);
  // The raw product 10^28 fits 128 bits, but the result 10^24 does not fit the currency. This
  // fails in the final range check, not in the multiplication.
  EXPECT_EQ(BroMulRound64C(cy(100000000000000), cy(100000000000000), &out, 4), DISP_E_OVERFLOW);
  EXPECT_EQ(BroMul64C(cy(kMax), cy(kMax), &out), DISP_E_OVERFLOW);
  EXPECT_EQ(BroDivRound64C(cy(kMax), cy(1), &out, 4), DISP_E_OVERFLOW);  // / 0.0001
  // Dividing by 0.5 doubles the amount, which takes INT64_MIN out of range.
  EXPECT_EQ(BroDiv64C(cy(INT64_MIN), cy(5000), &out), DISP_E_OVERFLOW);
  EXPECT_EQ(BroMulRound64C(cy(1), cy(1), &out, -20), E_INVALIDARG);
  EXPECT_EQ(out.int64, 4242);
  EXPECT_EQ(BroDivRound64C(cy(1), cy(1), nullptr, 2), E_POINTER);
}

// The values are chosen so that other rules give other results: rounding 2 / 3 would give 6667,
// and cutting downward would turn the negative quotient into -6667.
TEST(Money, MulAndDivWithoutRoundingCutTowardZero) {
  CY out{};
  // The assertion stops the test on a failure, so out is compared only after a call that
  // succeeded.
  ASSERT_EQ(BroDiv64C(cy(20000), cy(30000), &out), S_OK);  // 2 / 3
  EXPECT_EQ(out.int64, 6666);
  ASSERT_EQ(BroDiv64C(cy(-20000), cy(30000), &out), S_OK);
  EXPECT_EQ(out.int64, -6666);
  ASSERT_EQ(BroMul64C(cy(15555), cy(5000), &out), S_OK);  // 1.5555 x 0.5 = 0.77775
  EXPECT_EQ(out.int64, 7777);
  ASSERT_EQ(BroMul64C(cy(-15555), cy(5000), &out), S_OK);
  EXPECT_EQ(out.int64, -7777);
  // The raw product, about 1.23 x 10^19, is past the 64-bit range although the result fits.
  ASSERT_EQ(BroMul64C(cy(10000000000000), cy(1234567), &out), S_OK);
  EXPECT_EQ(out.int64, 1234567000000000);
}

// kMax at 0 decimals prints rounded up, although BroRound64C refuses the same rounding: the
// formatter stays in 128 bits and has no 64-bit result to store. INT64_MIN checks that the most
// negative amount keeps all its digits.
TEST(Money, CurrencyFullFormat) {
  struct Case {
    int64_t value;
    const char* dec;
    int decimals;
    const char* thousands;
    const char* expected;
  } cases[] = {
      {125000, ".", -1, nullptr, "12.5"},
      {120000, ".", -1, nullptr, "12"},
      {-1, ".", -1, "", "-0.0001"},
      {0, ".", -1, nullptr, "0"},
      {12345678912, ".", 2, nullptr, "1234567.89"},
      {500000, ".", 4, nullptr, "50.0000"},
      {10050, ".", 2, nullptr, "1.01"},    // 1.005
      {-10050, ".", 2, nullptr, "-1.01"},
      {-40, ".", 2, nullptr, "0.00"},      // -0.004 rounds to zero: no sign
      {12345678912, ",", 2, " ", "1 234 567,89"},
      {kMax, ".", 0, nullptr, "922337203685478"},
      {INT64_MIN, ".", -1, nullptr, "-922337203685477.5808"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CurrencyFullFormat(cy(c.value), c.dec, c.decimals, c.thousands, 0), c.expected) << c.value;
}

TEST(Money, LocaleDisplayText) {
  const CLocaleInfo& locale = CLocaleInfo::GetTheLocaleInfo();
  EXPECT_EQ(locale.CurrencyToDispText(cy(12345600), 2, "zł", 0), "1 234,56 zł");
  EXPECT_EQ(locale.CurrencyToDispText(cy(12345675000), 2, "PLN", 0), "1 234 567,50 PLN");
  // A plain nullptr would fit the narrow and the wide overload equally well, so the cast is needed
  // for the call to compile.
  EXPECT_EQ(locale.CurrencyToDispText(cy(-10000000), 2, static_cast<const char*>(nullptr), 0), "-1 000,00");
  EXPECT_EQ(locale.CurrencyToDispText(cy(9990000), 2, "", 0), "999,00");
  // 1234.50 is a half at 0 decimals and goes up to 1 235, without a decimal comma.
  EXPECT_EQ(locale.CurrencyToDispText(cy(12345000), 0, "", 0), "1 235");
  EXPECT_EQ(locale.CurrencyToDispText(cy(12345600), 2, L"zł", 0), L"1 234,56 zł");
}

// The amounts walk through the grammar: 1, 2 and 5 for the three forms, 12 and 14 against 22 for
// the teens, 101 for a final one that is not singular. A group of exactly one gives "tysiąc" or
// "milion" without "jeden". 50 and 49 lie on both sides of half a grosz.
TEST(Money, KwotaSlownie) {
  struct Case {
    int64_t value;
    const wchar_t* expected;
  } cases[] = {
      {100, L"zero złotych jeden grosz"},
      {10000, L"jeden złoty zero groszy"},
      {20000, L"dwa złote zero groszy"},
      {50000, L"pięć złotych zero groszy"},
      {120000, L"dwanaście złotych zero groszy"},
      {220000, L"dwadzieścia dwa złote zero groszy"},
      {1010000, L"sto jeden złotych zero groszy"},
      {2120000, L"dwieście dwanaście złotych zero groszy"},
      {10000000000, L"milion złotych zero groszy"},
      {1234500, L"sto dwadzieścia trzy złote czterdzieści pięć groszy"},
      {141400, L"czternaście złotych czternaście groszy"},
      {22200, L"dwa złote dwadzieścia dwa grosze"},
      {10000000, L"tysiąc złotych zero groszy"},
      {10010000, L"tysiąc jeden złotych zero groszy"},
      {20000000, L"dwa tysiące złotych zero groszy"},
      {120000000, L"dwanaście tysięcy złotych zero groszy"},
      {220000000, L"dwadzieścia dwa tysiące złotych zero groszy"},
      {1050000000, L"sto pięć tysięcy złotych zero groszy"},
      {50000000000, L"pięć milionów złotych zero groszy"},
      {23456789000, L"dwa miliony trzysta czterdzieści pięć tysięcy sześćset siedemdziesiąt osiem złotych "
                    L"dziewięćdziesiąt groszy"},
      {10000000000000, L"miliard złotych zero groszy"},
      {-35000, L"minus trzy złote pięćdziesiąt groszy"},
      {50, L"zero złotych jeden grosz"},  // 0.005 rounds to a grosz
      {49, L"zero złotych zero groszy"},
      {0, L"zero złotych zero groszy"},
      {kMax, L"dziewięćset dwadzieścia dwa biliony trzysta trzydzieści siedem miliardów dwieście trzy "
             L"miliony sześćset osiemdziesiąt pięć tysięcy czterysta siedemdziesiąt siedem złotych "
             L"pięćdziesiąt osiem groszy"},
  };
  for (const auto& c : cases) EXPECT_EQ(KwotaSlownie(cy(c.value), 0x15), c.expected) << c.value;
  // 0x09 stands for any language other than 0x15.
  EXPECT_THROW(KwotaSlownie(cy(100), 0x09), std::invalid_argument);
}

TEST(Money, DenominationsPerPayPacket) {
  // The length is part of the parameter's type, so an array of another size would not compile.
  LONG counts[14];
  // 388.88 takes one of every note and coin.
  std::vector<CY> one = {cy(3888800)};
  ASSERT_EQ(RozbicieNaNominaly(one, counts), S_OK);
  for (LONG c : counts) EXPECT_EQ(c, 1);

  // Each amount is paid on its own: two 0.50 are two coins, not one złoty.
  // Negative and zero amounts need no cash; 0.025 rounds to 0.03.
  std::vector<CY> rows = {cy(4000000), cy(5000), cy(5000), cy(-100000), cy(0), cy(250)};
  ASSERT_EQ(RozbicieNaNominaly(rows, counts), S_OK);
  // 400.00 gives two 200 notes, the two 0.50 amounts give two coins at index 8, and 3 grosze give
  // a 2 and a 1 in the last two places.
  const LONG expected[14] = {2, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 1, 1};
  for (int i = 0; i < 14; ++i) EXPECT_EQ(counts[i], expected[i]) << i;

  // More 200 zł notes than a 32-bit count holds.
  std::vector<CY> huge(3, cy(kMax));
  // A payout count is not negative, so -5 left in place shows that nothing was written.
  for (LONG& c : counts) c = -5;
  EXPECT_EQ(RozbicieNaNominaly(huge, counts), DISP_E_OVERFLOW);
  for (LONG c : counts) EXPECT_EQ(c, -5);
}

}  // namespace
