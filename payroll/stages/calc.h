// The stage functions of one payout's calculation.
#pragma once

#include <optional>

#include "host/rates/law.h"
#include "payroll/stages/common.h"

namespace stages::detail {

class Calc {
 public:
  Calc(payout::CCoWyplataPQV& w, std::shared_ptr<StageEnv> env);

  HRESULT CalcGross();
  HRESULT CalcContributions();
  HRESULT CalcPPK();
  HRESULT CalcZusTotals();
  HRESULT CalcTaxDeductibleCosts();
  HRESULT ResetTax();
  HRESULT CalcTaxRelief();
  HRESULT CalcDeductibleHealth();
  HRESULT CalcHealthAndTax();
  HRESULT CalcTaxAdvance();
  HRESULT CalcNetPay();
  HRESULT CalcTransferPart();
  HRESULT CalcCashPart();
  HRESULT CalcTotals();
  HRESULT CalcEmployerCost();
  HRESULT CalcSickPayAmount();
  // The payout editor's tax page.
  HRESULT CalcDeclaredAnnualCosts();
  // The author's-rights components' gross, small gross and contributions.
  HRESULT CalcAuthorsRightsGross(CY* gross, CY* small, CY* contributions);
  Money CurrentTaxRate() { return TaxRateForIncome(SumTaxBaseOfOtherPayouts() + 100); }

  // Routines the stages share, also for the editor and tests.
  Money SumComponentsByPayer(LONG flags);
  Money SumAuthorsCostsOfYear();
  Money TaxRateForIncome(Money income);
  // The tax of a month's income that follows the year's earlier income.
  Money TaxOfIncome(Money yearBefore, Money income);
  Money SumTaxBaseOfOtherPayouts();
  Money MonthlyTax(Money income);
  // The month's taxable income rounded, with or without the middle-class
  // relief taken from it.
  Money MonthTaxBase(Money income, bool middleClass);
  Money ComparisonTax(bool healthBase);
  Money EmployerPpkTaxablePart();
  bool IsLabourFundDue();
  HRESULT CalcMaternityBudgetContributions(Money base);
  HRESULT CalcChildcareLeaveBudgetContributions(Money base);

 private:
  bool NewDisabilityRegime(DATE at);
  bool Scale2017();
  bool HostSwitch(LONG op);
  bool ContractInForceInPaymentMonth();
  // The law of 2022 and 2023: the contract's statements, yes/no rules and
  // amounts at the payment date (or another day), the month's revenue of
  // the employment with or without this payout, and its middle-class relief.
  void ReadStatements();
  bool LawHolds(const wchar_t* rule);
  Money LawRate(const wchar_t* name, DATE at);
  Money MonthRevenue(bool withThis);
  Money MiddleClassReliefOf(Money revenue);
  Money MiddleClassShare() { return MiddleClassReliefOf(MonthRevenue(true)) - MiddleClassReliefOf(MonthRevenue(false)); }
  Money LimitedTo2021Rules(Money advance, Money relief);
  // Employee pension, disability and sickness parts of one row's bases.
  Money RowEmployeeContributions(Money emre, Money chwy, LONG decimals);
  Money AuthorsRightsCosts();
  Money AuthorRowContributions(const Row& r, bool cut, Money base, Money orig);
  Money PitExempt() { return st_.pitExemptSet ? st_.pitExempt : w_.object().PitExemptIncomeOfYear().int64; }
  bool IsAmountFieldAbove(const wchar_t* column, Money bound);
  void Raise0(const wchar_t* column);
  void CheckNegative(const wchar_t* column);
  CY M(const wchar_t* alias) const { return st_.month[alias]; }
  Money m(const wchar_t* alias) const { return st_.month[alias].int64; }

  Payout w_;
  std::shared_ptr<StageEnv> env_;
  StageState& st_;
  std::optional<bool> middleClassHolds_;
  std::optional<rates::law::MiddleClass> middleClass_;
};

}  // namespace stages::detail
