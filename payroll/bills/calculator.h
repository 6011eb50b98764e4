// The amount calculator of a civil-law bill, CWyliczanieKwotRachunku: turns
// the typed amounts of the bill's row (ru_ columns) into every derived
// amount in stages 0 to 9:
//   0 the PIT exemption of the young and the gross,
//   1 contribution bases, social contributions, FP, FGŚP and FEP,
//   2 the employee capital plan (PPK), 3 contribution totals,
//   4 income costs and the taxable base, 5 tax and health contribution,
//   6 health against the tax and the tax advance, 7 net,
//   8 what the contractor receives and its split, 9 the employer's cost.
// The first run loads the context at the bill's issue date: the statutory
// rates, the contract's switches, the employee's data, the module switches
// and this month's sums. A bill whose issue date changed is a bill of its
// new date: the context is loaded again and the run starts at stage 0.
// Where the law departs from the older formula, the law of the issue date
// holds (see the comments at each stage).
#pragma once

#include <cstdint>
#include <string>

#include "platform/com/ptr.h"
#include "platform/com/variant.h"

struct ICivilContractData;

namespace payroll::bills {

class CCoRachunekDoUmowyCPPQV;

// The gross-up found no bill amount that gives exactly the target.
constexpr HRESULT RU_E_GROSSUP_NOEXACT = static_cast<HRESULT>(0x8004130D);
// The target lies outside what bill amounts 0 to 3 × target give.
constexpr HRESULT RU_E_GROSSUP_RANGE = static_cast<HRESULT>(0x8004130E);

class CWyliczanieKwotRachunku {
 public:
  using Money = int64_t;  // ten-thousandths of a złoty (CY)

  explicit CWyliczanieKwotRachunku(CCoRachunekDoUmowyCPPQV* bill) : bill_(bill) {}
  virtual ~CWyliczanieKwotRachunku() = default;
  CWyliczanieKwotRachunku(const CWyliczanieKwotRachunku&) = delete;
  CWyliczanieKwotRachunku& operator=(const CWyliczanieKwotRachunku&) = delete;

  // Runs the stages from stage to 9 (none above 9 or below 0).
  HRESULT Recalculate(LONG stage);
  // Loads the context unless it is loaded; a rate the service does not
  // give at the issue date fails with E_FAIL naming it and the date.
  HRESULT LoadStatutoryRates();
  // This month's pension base and FP of the person's payouts and other
  // bills (earlierOnly: those with a lower id only); once per context.
  HRESULT SumMonthlyLabourFundBase(bool earlierOnly);

  // A currency column of the bill; 0 for anything else.
  CY GetAmount(const wchar_t* column) const;
  HRESULT SetAmount(const wchar_t* column, CY value);
  CY GetHealthContribution() const;

  // Finds the bill amount for which the contractor receives target. Without
  // an exact hit the starting amount comes back (RU_E_GROSSUP_NOEXACT) and
  // the nearest amounts below and above with what they pay are kept.
  HRESULT GrossUpToEmployeeReceives(CY target);
  struct Near {
    CY amount{0}, receives{0};
    bool known = false;
  };
  const Near& NearBelow() const { return near_below_; }
  const Near& NearAbove() const { return near_above_; }

  bool ContextLoaded() const { return context_loaded_; }
  DATE IssueDate() const { return issue_date_; }
  // The message of the last failed context load.
  const std::wstring& LastError() const { return last_error_; }

  // Editing switches of the bill window.
  bool costsFromPercent = true;
  bool taxFromPercent = true;
  bool healthCapDone = false;
  LONG splitMode = 0;
  bool authorCostsCapped() const { return author_capped_; }
  // The health rates of the issue date (not parked).
  Money HealthDeductibleRate() const { return r_.healthDeductible; }
  Money HealthRestRate() const { return r_.healthRest; }
  Money MonthPensionBase() const { return month_pension_base_; }
  Money MonthFP() const { return month_fp_; }
  // The same over the payouts and the earlier bills only, once summed.
  bool EarlierMonthSumsKnown() const { return month_sums_earlier_done_; }
  Money EarlierMonthPensionBase() const { return month_pension_base_earlier_; }
  Money EarlierMonthFP() const { return month_fp_earlier_; }

 private:
  struct Rates {
    Money pension = 0, disability = 0, disabilityEmployee = 0, disabilityEmployer = 0, sickness = 0, accident = 0,
          healthDeductible = 0, healthRest = 0, fp = 0, fgsp = 0, secondPillar = 0, annualBaseLimit = 0,
          sicknessBaseLimit = 0, costs = 0, taxDefault = 0, fep = 0, firstThreshold = 0, sfwon = 0, youthLimit = 0;
    LONG incomeRounding = 0, taxRounding = 0;
  };

  Money Get(const wchar_t* column) const { return GetAmount(column).int64; }
  void Put(const wchar_t* column, Money value);
  // A boolean column (VT_BOOL or an integer); false when it holds neither.
  bool Flag(const wchar_t* column, bool* value) const;
  Money BillAmounts() const;
  Money Benefits() const;

  HRESULT LoadContext();
  HRESULT DecideLabourFundContributions();
  void CaptureInitialBases();
  bool Allowed(LONG operation) const;
  ICivilContractData* Contract();
  com::ComPtr<IUnknown> Employee();

  // Sums over the person's other payouts and bills (throw on failure).
  Money SumYearPensionBase();
  Money SumMonthSicknessBase();
  Money SumOtherIncomes(bool monthOnly);
  Money SumYearExemptIncome(int year);
  Money SumYearAuthorCosts();
  bool ReachesMinimumWage();
  Money SumMonthReliefOfOtherBills();
  Money Scalar(const std::wstring& sql) const;

  bool YouthExemptionApplies();
  Money ExemptPortion();
  void ExemptContributions(Money x, Money* secondPillar, Money* pension, Money* disability) const;
  bool SplitDisability() const;
  // Whether the health contribution is still partly deductible at the date.
  bool HealthDeducted() const { return r_.healthDeductible > 0; }

  HRESULT StageYouthExemption();
  HRESULT StageContributions();
  HRESULT StagePpk();
  HRESULT StageZusTotals();
  HRESULT StageAuthorCosts();
  HRESULT StageCostsAndTaxBase();
  HRESULT StageTax();
  HRESULT StageHealthContribution();
  HRESULT StageTaxAdvance();
  HRESULT StageNet();
  HRESULT StageEmployeeReceives();
  HRESULT StageEmployerCost();

  CCoRachunekDoUmowyCPPQV* bill_;
  com::ComPtr<IUnknown> employee_;
  Rates r_;
  bool context_loaded_ = false;
  bool rates_loaded_ = false;
  LONG bill_id_ = -1;
  LONG employee_id_ = -1;
  LONG insurance_kind_ = 0;
  DATE issue_date_ = 0;
  std::wstring last_error_;

  bool charge_pension_ = false, charge_disability_ = false, charge_sickness_ = false, charge_accident_ = false,
       charge_health_ = false, charge_fp_ = false, charge_fgsp_ = false, charge_fep_ = false,
       no_sickness_cap_ = false, health_cap_deductible_only_ = false, health_not_deductible_ = false,
       fp_minimum_wage_test_ = false;
  bool opening_balance_used_ = false, round_health_to_advance_ = false, no_author_cost_limit_ = false;
  Money opening_pension_base_ = 0, opening_author_costs_ = 0, opening_exempt_ = 0;
  LONG cost_kind_ = 1;
  bool cost_flag_ = false;

  bool deducted_ = false;
  bool flat_rate_ = false, pit8c_ = false, author_capped_ = false, youth_eligible_ = false, rest_cut_ = false;
  Money taxable_gross_ = 0, health_base_ = 0, exempt_second_pillar_ = 0, exempt_pension_ = 0,
        exempt_disability_ = 0, exempt_sickness_ = 0, exempt_income_net_ = 0, exempt_income_health_ = 0;
  Money month_pension_base_ = 0, month_fp_ = 0, month_pension_base_earlier_ = 0, month_fp_earlier_ = 0;
  bool month_sums_done_ = false, month_sums_earlier_done_ = false;
  // The month's part of the reducing amount the contractor's statement
  // (PIT-2) asks for, 0 without one or before 2023.
  Money statement_relief_ = 0;
  Near near_below_, near_above_;
};

// The amount the gross-up starts from, put back (and recalculated) when the
// search ends without keeping another amount.
class BillAmountSnapshot {
 public:
  explicit BillAmountSnapshot(CWyliczanieKwotRachunku* calculator);
  ~BillAmountSnapshot();
  BillAmountSnapshot(const BillAmountSnapshot&) = delete;
  BillAmountSnapshot& operator=(const BillAmountSnapshot&) = delete;
  void Disarm() { armed_ = false; }

 private:
  CWyliczanieKwotRachunku* calculator_;
  bool armed_ = true;
  CY saved_{0};
};

}  // namespace payroll::bills
