/*
 * Computes tax amounts in integers: amounts and percentages both count ten-thousandths, products
 * are taken in 128 bits, and division rounds half away from zero. Advance2021 chains the steps:
 * ScaleTax, then the relief, then the health deduction, then RoundTo.
 */
#include "host/rates/law.h"

#include <algorithm>

namespace rates::law {

namespace {

using Wide = __int128;

// n / d rounded half away from zero; d > 0.
Wide DivRound(Wide n, Wide d) {
  const Wide q = (n < 0 ? -n : n) * 2 + d;
  const Wide r = q / (2 * d);
  return n < 0 ? -r : r;
}

// a x b / 100 % to the grosz, both in ten-thousandths.
Money PercentOf(Money a, Money rate) { return static_cast<Money>(DivRound(Wide(a) * rate, Wide(1000000) * 100) * 100); }

}  // namespace

// Compares with ReliefPartText, so both directions share one table and the match is exact; on
// failure *part keeps its old value.
bool ParseReliefPart(std::wstring_view text, int* part) {
  for (int p : {12, 24, 36, 0})
    if (text == ReliefPartText(p)) {
      *part = p;
      return true;
    }
  return false;
}

std::wstring_view ReliefPartText(int part) {
  switch (part) {
    case 12: return L"1/12";
    case 24: return L"1/24";
    case 36: return L"1/36";
    case 0: return L"none";
    default: return L"";
  }
}

const wchar_t* ReliefPartRate(int part) {
  switch (part) {
    case 12: return kMonthlyRelief2017;
    case 24: return L"Kwota zmniejszająca podatek - miesieczna 1/24(2017)";
    case 36: return L"Kwota zmniejszająca podatek - miesieczna 1/36(2017)";
    default: return nullptr;
  }
}

Money RoundTo(Money v, int decimals) {
  decimals = std::clamp(decimals, 0, 4);
  Wide unit = 1;
  for (int i = decimals; i < 4; ++i) unit *= 10;
  return static_cast<Money>(DivRound(v, unit) * unit);
}

Money MiddleClassRelief(const MiddleClass& r, Money a) {
  if (r.divisor <= 0 || a < r.from || a > r.to) return 0;
  // In ten-thousandths: (A x rate - amount x 10^6) / divisor, to the grosz.
  const Wide n = a <= r.middle ? Wide(a) * r.rate1 - Wide(r.amount1) * 1000000
                               : Wide(r.amount2) * 1000000 - Wide(a) * r.rate2;
  // The divisor counts as a percentage, so 0.17 comes in as 170000. For 5701.00 at 6.68 % less
  // 380.50, n is 3268000000; over 17000000 that rounds to 192 grosze, returned as 19200.
  const Money relief = static_cast<Money>(DivRound(n, Wide(r.divisor) * 100) * 100);
  return std::max<Money>(relief, 0);
}

Money ScaleTax(Money yearBefore, Money income, Money threshold, Money rate1, Money rate2) {
  if (income <= 0) return 0;
  // std::clamp needs income to be at least 0, hence the early return. Once yearBefore has passed
  // the threshold, below is 0 and the whole income is taxed at rate2.
  const Money below = std::clamp<Money>(threshold - yearBefore, 0, income);
  return PercentOf(below, rate1) + PercentOf(income - below, rate2);
}

Money Advance2021(const Rules2021& r, Money yearBefore, Money base, bool relief, Money healthBase, int taxDecimals) {
  const Money tax = ScaleTax(yearBefore, base, r.threshold, r.rate1, r.rate2);
  Money left = std::max<Money>(tax - (relief ? r.relief : 0), 0);
  // Health comes after the relief and takes no more than the relief left, so left cannot go
  // negative.
  left -= std::min(left, PercentOf(std::max<Money>(healthBase, 0), r.healthRate));
  return std::max<Money>(RoundTo(left, taxDecimals), 0);
}

}  // namespace rates::law
