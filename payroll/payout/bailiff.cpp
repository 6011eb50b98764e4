// Bailiff deductions of a payout: the amount of pay free from deductions
// (the minimum wage by the working-time fraction, less the employee's
// contributions, and less tax and health contribution when the payout
// calculates tax), handed with the net pay of the components paid by other
// payers to the host's settlement records, and each deduction they return
// written as a row marked as a bailiff deduction.
#include "base/object/rights.h"
#include "base/object/sqlhelpers.h"
#include "payroll/payout/wyplata.h"
#include "platform/com/datetime.h"
#include "varimo/money.h"

namespace payout {

namespace {

constexpr int64_t kZl = 10000;
constexpr CY kHundred{100 * kZl}, kTwoHundred{200 * kZl};
constexpr LONG kSplitDisabilitySwitch = 37;
constexpr LONG kScale2017Switch = 184;
constexpr LONG kMaternityBudgetComponent = 50;
constexpr LONG kDeductionKindMask = 8;
constexpr LONG kBenefitsKind = 1;

CY Scale(CY value, CY rate, CY by) {
  CY out{};
  com::throw_if_failed(ScaleCurrency(&out, value, rate, by, 2));
  return out;
}

DATE Date(int y, int m, int d) {
  DATE out = 0;
  com::date_from_parts(y, m, d, 0, 0, 0, &out);
  return out;
}

// A host switch: on when the host allows the operation; a host without
// the interface has it off, any other failure to ask it raises.
bool HostSwitch(CCoWyplataPQV& w, LONG operation) {
  try {
    return QueryOperationAllowed(w.GetInstanceUnknown().get(), operation) >= 0;
  } catch (const com::com_error& e) {
    if (e.hr() == E_NOINTERFACE) return false;
    throw;
  }
}

// Sickness benefit days whose ZUS codes count as days of benefit.
bool IsBenefitCode(const std::wstring& code) {
  for (const wchar_t* c : {L"313", L"314", L"321", L"322", L"3xx"})
    if (code == c) return true;
  return false;
}

}  // namespace

void InstallBailiffDeductions(CalcStages& stages, CCoWyplataPQV& payout) {
  stages.SettleBailiffDeductions = [&payout] { return payout.SettleBailiffDeductions(); };
}

HRESULT CCoWyplataPQV::SettleBailiffDeductions() {
  if (!RegisterBool(slot::kSettleBailiff, kGenRegister)) return S_FALSE;
  return com::guard([&]() -> HRESULT {
    const LONG g = kGenRegister;
    CY free{};
    if (RegisterCurrency(slot::kFractionNumerator, g).int64 == RegisterCurrency(slot::kFractionDenominator, g).int64)
      free = RegisterCurrency(slot::kMinimumWage, g);
    else
      com::throw_if_failed(ScaleCurrency(&free, RegisterCurrency(slot::kMinimumWage, g),
                                         RegisterCurrency(slot::kFractionNumerator, g),
                                         RegisterCurrency(slot::kFractionDenominator, g), 4));
    CY relief{0}, net0{}, gross0{}, net1{}, gross1{};
    HRESULT hr = SettleComponentsPaidByOthers(0, &relief, &net0, &gross0);
    if (FAILED(hr)) return hr;
    hr = SettleComponentsPaidByOthers(1, &relief, &net1, &gross1);
    if (FAILED(hr)) return hr;
    CY contributions{}, deductible{}, other{}, taxAndHealth{}, fraction{};
    com::throw_if_failed(CalcEmployeeSocialContributions(free, &contributions));
    const CY base{free.int64 - contributions.int64};
    com::throw_if_failed(SplitHealthContribution(base, &deductible, &other));
    com::throw_if_failed(CalcTaxAndHealthOnAmount(&deductible, &other, base, &taxAndHealth));
    CY unattachable = base;
    if (RegisterBool(slot::kCalculateTax, g)) unattachable.int64 -= taxAndHealth.int64;
    com::throw_if_failed(GetBenefitDaysFraction(&fraction));

    if (!settlement_records_) return settlement_records_hr_;
    hr = settlement_records_->PrepareDeductions(GetInstanceUnknown().get(), kBenefitsKind, keys_.contractId, 0,
                                                keys_.periodEnd, kDeductionKindMask, net0, net0, unattachable, net1,
                                                gross1, fraction);
    if (FAILED(hr)) return hr;
    if (settlement_records_->StartDeductions() != S_OK) return S_OK;
    for (;;) {
      LONG component = 0;
      CY amount{}, due{};
      hr = settlement_records_->NextDeduction(&component, &amount, &due);
      if (FAILED(hr)) return hr;
      if (hr != S_OK) return S_OK;
      hr = PutComponent(component, -1, due, amount, amount, amount, amount, amount, FALSE, TRUE, amount);
      if (FAILED(hr)) return hr;
      if (component == kMaternityBudgetComponent) {
        hr = CalcMaternityBudgetContributions(amount, true, true);
        if (FAILED(hr)) return hr;
      }
    }
  });
}

HRESULT CCoWyplataPQV::CalcEmployeeSocialContributions(CY x, CY* total) {
  if (!total) return E_POINTER;
  return com::guard([&]() -> HRESULT {
    const LONG g = kGenRegister;
    const bool pension = RegisterBool(slot::kSwitchPension, g) != 0;
    CY second = pension ? Scale(x, RegisterCurrency(slot::kSecondPillarRate, g), kHundred) : CY{0};
    const CY half = pension ? Scale(x, RegisterCurrency(slot::kPensionRate, g), kTwoHundred) : CY{0};
    CY first{half.int64 - second.int64};
    if (RegisterLong(slot::kInsuranceKind, g) != 3) first = half, second = CY{0};
    CY disability{0};
    if (RegisterBool(slot::kSwitchDisability, g)) {
      const bool split = keys_.paymentDateValid && keys_.paymentDate >= Date(2007, 7, 1) &&
                         HostSwitch(*this, kSplitDisabilitySwitch);
      disability = split ? Scale(x, RegisterCurrency(slot::kDisabilityRateEmployee, g), kHundred)
                         : Scale(x, RegisterCurrency(slot::kDisabilityRate, g), kTwoHundred);
    }
    const CY sickness =
        RegisterBool(slot::kSwitchSickness, g) ? Scale(x, RegisterCurrency(slot::kSicknessRate, g), kHundred) : CY{0};
    total->int64 = first.int64 + second.int64 + disability.int64 + sickness.int64;
    return S_OK;
  });
}

HRESULT CCoWyplataPQV::SplitHealthContribution(CY x, CY* deductible, CY* other) {
  if (!deductible || !other) return E_POINTER;
  return com::guard([&]() -> HRESULT {
    *deductible = *other = CY{0};
    if (!RegisterBool(slot::kSwitchHealth, kGenRegister)) return S_OK;
    const CY r38 = RegisterCurrency(slot::kHealthRate, kGenRegister);
    const CY all{r38.int64 + RegisterCurrency(slot::kHealthRate2, kGenRegister).int64};
    *deductible = Scale(x, r38, kHundred);
    other->int64 = Scale(x, all, kHundred).int64 - deductible->int64;
    return S_OK;
  });
}

HRESULT CCoWyplataPQV::CalcTaxAndHealthOnAmount(CY* deductible, CY* other, CY x, CY* result) {
  if (!deductible || !other || !result) return E_POINTER;
  return com::guard([&]() -> HRESULT {
    const LONG g = kGenRegister;
    const bool timeRecords = RegisterBool(slot::kSettleTimeRecords, g) != 0;
    const bool costsAndRelief = RegisterBool(slot::kIncludeCostsAndRelief, g) != 0;
    CY costs{0};
    if (!timeRecords && costsAndRelief && !paid_by_others_) costs = CY{0};
    else if (RegisterBool(slot::kIndividualTaxScale, g)) costs = RegisterCurrency(slot::kIndividualCosts, g);
    else if (RegisterLong(slot::kCostsWay, g) == 1) costs = RegisterCurrency(slot::kMonthlyCosts, g);
    else if (RegisterLong(slot::kCostsWay, g) == 2) costs = RegisterCurrency(slot::kMonthlyCostsRaised, g);
    CY income{x.int64 - costs.int64};
    com::throw_if_failed(BroRound64C(&income, RegisterLong(slot::kIncomeRounding, g)));
    int64_t m = 0;
    bool limited = false;
    if (RegisterBool(slot::kCalculateTax, g)) {
      CY rate{};
      com::throw_if_failed(GetTaxRateForIncome(CY{income.int64 + 100}, &rate));
      const int64_t tax = Scale(income, rate, kHundred).int64;
      int64_t relief = 0;
      if (RegisterBool(slot::kDeductRelief, g) && (timeRecords || !costsAndRelief || paid_by_others_))
        relief = RegisterCurrency(slot::kMonthlyTaxRelief, g).int64;
      if (tax < relief) relief = tax;
      const int64_t left = tax > relief ? tax - relief : 0;
      // The health contribution is limited by the tax only while part of it
      // is deducted from the tax (a deductible rate above 0).
      const bool deducted = RegisterCurrency(slot::kHealthRate, g).int64 > 0;
      if (deducted && left < deductible->int64 + other->int64) {
        if (left > deductible->int64) {
          other->int64 = left - deductible->int64;
          limited = true;
        } else {
          deductible->int64 = left;
          other->int64 = 0;
        }
      }
      m = tax - relief - deductible->int64;
    }
    CY rounded{m};
    com::throw_if_failed(BroRound64C(&rounded, RegisterLong(slot::kTaxRounding, g)));
    if (RegisterBool(slot::kRoundHealth, g) && limited) other->int64 -= m - rounded.int64;
    result->int64 = rounded.int64 + deductible->int64 + other->int64;
    return S_OK;
  });
}

HRESULT CCoWyplataPQV::GetBenefitDaysFraction(CY* fraction) {
  if (!fraction) return E_POINTER;
  return com::guard([&]() -> HRESULT {
    LONG n = RegisterLong(slot::kCalendarDays, kGenRegister);
    if (n > kDaysInTable) n = kDaysInTable;
    LONG count = 0;
    for (LONG d = 0; d < n; ++d) {
      const PayoutDay& day = gen_days_[static_cast<size_t>(d)];
      if (day.dayType == kDayMaternity || day.dayType == kDayCare ||
          (day.dayType == kDaySickness && IsBenefitCode(day.zusCode)))
        ++count;
    }
    if (n > 0 && count == n) {
      *fraction = CY{kZl};
      return S_OK;
    }
    return DivRoundCurrency(fraction, CY{count * kZl}, CY{30 * kZl}, 2);
  });
}

HRESULT CCoWyplataPQV::GetTaxRateForIncome(CY income, CY* rate) {
  if (!rate) return E_POINTER;
  return com::guard([&]() -> HRESULT {
    const LONG g = kGenRegister;
    const bool scale2017 = keys_.paymentDateValid && keys_.paymentDate >= Date(2017, 1, 1) &&
                           HostSwitch(*this, kScale2017Switch);
    if (scale2017)
      *rate = income.int64 <= RegisterCurrency(slot::kTaxThreshold1_2017, g).int64
                  ? RegisterCurrency(slot::kTaxRate1_2017, g)
                  : RegisterCurrency(slot::kTaxRate2_2017, g);
    else if (income.int64 <= RegisterCurrency(slot::kTaxThreshold1, g).int64)
      *rate = RegisterCurrency(slot::kTaxRate1, g);
    else if (income.int64 <= RegisterCurrency(slot::kTaxThreshold2, g).int64 ||
             RegisterLong(slot::kTaxScaleSteps, g) == 2)
      *rate = RegisterCurrency(slot::kTaxRate2, g);
    else
      *rate = RegisterCurrency(slot::kTaxRate3, g);
    return S_OK;
  });
}

HRESULT CCoWyplataPQV::CalcMaternityBudgetContributions(CY base, bool addStoredBase, bool forThisPayout) {
  return com::guard([&]() -> HRESULT {
    DATE at = keys_.paymentDate;
    bool atValid = keys_.paymentDateValid;
    LONG r = kGenRegister;
    if (!forThisPayout) {
      const auto& corrected = gen_.corrected;
      const size_t i = static_cast<size_t>(gen_.currentCorrected);
      if (i >= corrected.size()) return com::set_error_info(E_FAIL, L"Brak korygowanej wypłaty.");
      at = corrected[i].paymentDate;
      atValid = corrected[i].paymentDateValid;
      r = kCalcRegister;
    }
    if (addStoredBase) {
      CY stored{};
      com::throw_if_failed(GetFieldCurrency(L"wyp_BudzetMacPodstEmRe", &stored, kSetWyplata));
      base.int64 += stored.int64;
    }
    const CY pensionRate = RegisterBool(slot::kSwitchPension, r) ? RegisterCurrency(slot::kPensionRate, r) : CY{0};
    CY disabilityRate{0};
    if (RegisterBool(slot::kSwitchDisability, r)) {
      disabilityRate = RegisterCurrency(slot::kDisabilityRate, r);
      if (atValid && at >= Date(2007, 7, 1) && HostSwitch(*this, kSplitDisabilitySwitch))
        disabilityRate.int64 = RegisterCurrency(slot::kDisabilityRateEmployee, r).int64 +
                               RegisterCurrency(slot::kDisabilityRateEmployer, r).int64;
    }
    com::throw_if_failed(PutFieldCurrency(L"wyp_BudzetMacPodstEmRe", base, kSetWyplata));
    com::throw_if_failed(PutFieldCurrency(L"wyp_BudzetMacEmer", Scale(base, pensionRate, kHundred), kSetWyplata));
    com::throw_if_failed(PutFieldCurrency(L"wyp_BudzetMacRent", Scale(base, disabilityRate, kHundred), kSetWyplata));
    return S_OK;
  });
}

}  // namespace payout
