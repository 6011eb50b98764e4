#include <gtest/gtest.h>

#include "payroll/payout/rows_testing.h"

namespace payout::testing {
namespace {

// The free amount's routines on registers filled by hand with the rates of
// the month: full-time work at the minimum wage.
class Bailiff : public PayoutRows {
 protected:
  struct Rates {
    DATE paid;
    CY minimumWage, health, health2, relief, taxRate;
  };
  void Fill(const Rates& r) {
    CCoWyplataPQV& w = payout();
    w.PayoutKeys().paymentDate = r.paid;
    w.PayoutKeys().paymentDateValid = true;
    const std::pair<LONG, CY> amounts[] = {
        {slot::kMinimumWage, r.minimumWage}, {slot::kPensionRate, Cy4(195200)}, {slot::kDisabilityRate, Cy4(80000)},
        {slot::kDisabilityRateEmployee, Cy4(15000)}, {slot::kSicknessRate, Cy4(24500)},
        {slot::kSecondPillarRate, Cy4(0)}, {slot::kHealthRate, r.health}, {slot::kHealthRate2, r.health2},
        {slot::kMonthlyCosts, Zl(250)}, {slot::kMonthlyTaxRelief, r.relief}, {slot::kTaxThreshold1, Zl(120000)},
        {slot::kTaxThreshold2, Zl(120000)}, {slot::kTaxRate1, r.taxRate}, {slot::kTaxRate2, Zl(32)},
        {slot::kTaxThreshold1_2017, Zl(120000)}, {slot::kTaxRate1_2017, r.taxRate}, {slot::kTaxRate2_2017, Zl(32)},
        {slot::kFractionNumerator, Zl(1)}, {slot::kFractionDenominator, Zl(1)}};
    for (const auto& [s, v] : amounts) w.SetRegister(s, v, kGenRegister);
    for (LONG s : {slot::kSwitchPension, slot::kSwitchDisability, slot::kSwitchSickness, slot::kSwitchHealth,
                   slot::kSettleTimeRecords, slot::kDeductRelief, slot::kCalculateTax, slot::kRoundHealth})
      w.SetRegisterBool(s, 1, kGenRegister);
    w.SetRegisterLong(slot::kCostsWay, 1, kGenRegister);
    w.SetRegisterLong(slot::kInsuranceKind, 3, kGenRegister);
    w.SetRegisterLong(slot::kIncomeRounding, 0, kGenRegister);
    w.SetRegisterLong(slot::kTaxRounding, 0, kGenRegister);
  }
  // W less the contributions, less tax and health when the payout calculates tax.
  CY Free() {
    CCoWyplataPQV& w = payout();
    const CY wage = w.RegisterCurrency(slot::kMinimumWage, kGenRegister);
    CY z{}, g{}, l{}, t{};
    EXPECT_EQ(w.CalcEmployeeSocialContributions(wage, &z), S_OK);
    const CY b{wage.int64 - z.int64};
    EXPECT_EQ(w.SplitHealthContribution(b, &g, &l), S_OK);
    EXPECT_EQ(w.CalcTaxAndHealthOnAmount(&g, &l, b, &t), S_OK);
    return w.RegisterBool(slot::kCalculateTax, kGenRegister) ? CY{b.int64 - t.int64} : b;
  }
};

TEST_F(Bailiff, TheFreeAmountIsTheNetPayOfTheMinimumWage) {
  struct Case {
    const char* what;
    Rates rates;
    bool tax;
    CY free;
  };
  const Case cases[] = {
      // 2026: 4806.00 - ZUS 658.91 - health 9 % 373.24 (not limited by the
      // tax) - tax 3897 x 12 % - 300 = 167.64 -> 168: 3605.85.
      {"2026", {Day(2026, 2, 28), Zl(4806), Zl(0), Zl(9), Zl(300), Zl(12)}, true, Zl(3605, 85)},
      // 2021: 2800.00 - ZUS 383.88 - health 187.25 + 30.20 - tax 2166 x 17 %
      // = 368.22 - 43.76 - 187.25 = 137.21 -> 137: 2061.67.
      {"2021", {Day(2021, 6, 30), Zl(2800), Cy4(77500), Cy4(12500), Cy4(437600), Zl(17)}, true, Zl(2061, 67)},
      // Without the tax only the contributions come off: 4806.00 - 658.91.
      {"2026 without tax", {Day(2026, 2, 28), Zl(4806), Zl(0), Zl(9), Zl(300), Zl(12)}, false, Zl(4147, 9)},
  };
  for (const Case& c : cases) {
    Fill(c.rates);
    payout().SetRegisterBool(slot::kCalculateTax, c.tax ? 1 : 0, kGenRegister);
    EXPECT_EQ(Free().int64, c.free.int64) << c.what;
  }
}

TEST_F(Bailiff, TheEmployeesContributions) {
  Fill({Day(2026, 2, 28), Zl(4806), Zl(0), Zl(9), Zl(300), Zl(12)});
  CCoWyplataPQV& w = payout();
  w.SetRegister(slot::kSecondPillarRate, Cy4(29200), kGenRegister);
  struct Case {
    const char* what;
    DATE paid;
    LONG insuranceKind;
    CY total;
  };
  const Case cases[] = {
      // 1000: pension 97.60 (of which 29.20 to the second pillar), disability
      // 15.00, sickness 24.50.
      {"split pension", Day(2026, 2, 28), 3, Zl(137, 10)},
      {"unsplit pension", Day(2026, 2, 28), 1, Zl(137, 10)},
      // Before July 2007 the disability rate is half of the whole rate: 40.00.
      {"old disability", Day(2007, 6, 30), 1, Zl(162, 10)},
  };
  for (const Case& c : cases) {
    w.PayoutKeys().paymentDate = c.paid;
    w.SetRegisterLong(slot::kInsuranceKind, c.insuranceKind, kGenRegister);
    CY total{};
    ASSERT_EQ(w.CalcEmployeeSocialContributions(Zl(1000), &total), S_OK);
    EXPECT_EQ(total.int64, c.total.int64) << c.what;
  }
  // Host switch 37 off: the old disability rate also after July 2007.
  exec(L"INSERT INTO host_Uprawnienie (hu_Rodzaj, hu_Numer, hu_Dozwolone) VALUES (1, 37, 0)");
  w.PayoutKeys().paymentDate = Day(2026, 2, 28);
  CY total{};
  ASSERT_EQ(w.CalcEmployeeSocialContributions(Zl(1000), &total), S_OK);
  EXPECT_EQ(total.int64, Zl(162, 10).int64);
}

TEST_F(Bailiff, TheBenefitDaysFraction) {
  CCoWyplataPQV& w = payout();
  struct Case {
    const char* what;
    LONG monthDays, counted;
    LONG type;
    const wchar_t* code;
    CY fraction;
  };
  const Case cases[] = {
      {"a month of maternity leave", 31, 31, 2, L"", Zl(1)},
      {"a month of care", 30, 30, 8, L"", Zl(1)},
      {"a month of benefit sickness", 28, 28, 0, L"313", Zl(1)},
      {"15 of 31 days", 31, 15, 2, L"", Zl(0, 50)},
      {"sickness paid by the employer", 31, 31, 0, L"331", Zl(0)},
      {"none", 31, 0, 2, L"", Zl(0)},
  };
  for (const Case& c : cases) {
    w.SetRegisterLong(slot::kCalendarDays, c.monthDays, kGenRegister);
    for (LONG d = 0; d < kDaysInTable; ++d) {
      PayoutDay& day = w.GenerationDays()[static_cast<size_t>(d)];
      day = PayoutDay{};
      if (d < c.counted) {
        day.dayType = c.type;
        day.zusCode = c.code;
      }
    }
    CY f{};
    ASSERT_EQ(w.GetBenefitDaysFraction(&f), S_OK);
    EXPECT_EQ(f.int64, c.fraction.int64) << c.what;
  }
}

TEST_F(Bailiff, NothingWithoutTheSwitch) {
  CCoWyplataPQV& w = payout();
  w.SetRegisterBool(slot::kSettleBailiff, 0, kGenRegister);
  EXPECT_EQ(w.SettleBailiffDeductions(), S_FALSE);
  EXPECT_EQ(w.GetRecordset(kSetSkladnikiNieopodatkowane)->RecordCount(), 0);
}

TEST_F(Bailiff, TheMaternityBudgetContributions) {
  Fill({Day(2026, 2, 28), Zl(4806), Zl(0), Zl(9), Zl(300), Zl(12)});
  CCoWyplataPQV& w = payout();
  ASSERT_EQ(w.PutFieldCurrency(L"wyp_BudzetMacPodstEmRe", Zl(200), kSetWyplata), S_OK);
  ASSERT_EQ(w.CalcMaternityBudgetContributions(Zl(800), true, true), S_OK);
  // 1000: pension 19.52 %, disability 1.5 % + 6.5 %.
  w.SetRegister(slot::kDisabilityRateEmployer, Cy4(65000), kGenRegister);
  ASSERT_EQ(w.CalcMaternityBudgetContributions(Zl(1000), false, true), S_OK);
  const std::pair<const wchar_t*, CY> want[] = {
      {L"wyp_BudzetMacPodstEmRe", Zl(1000)}, {L"wyp_BudzetMacEmer", Zl(195, 20)}, {L"wyp_BudzetMacRent", Zl(80)}};
  for (const auto& [column, v] : want) {
    CY got{};
    ASSERT_EQ(w.GetFieldCurrency(column, &got, kSetWyplata), S_OK);
    EXPECT_EQ(got.int64, v.int64) << std::string(column, column + wcslen(column));
  }
}

}  // namespace
}  // namespace payout::testing
