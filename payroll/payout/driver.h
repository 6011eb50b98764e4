// The calculation driver of a payout: the stage chain 0 to 13 run from a
// given stage to the end, and the PIT-exempt income of the year that the
// exemption stage reads.
#pragma once

#include <functional>

#include "platform/com/com.h"
#include "platform/db/ado.h"

namespace payout {

// Component pass numbers handed to EvaluateComponents.
inline constexpr LONG kPassNonTaxable = 0;
inline constexpr LONG kPassTaxable = 1;

// The pass member while the chain runs: 1 during the taxable pass, 2 after
// the tax advance, 0 after the last stage.
inline constexpr LONG kPassMemberTaxable = 1;
inline constexpr LONG kPassMemberAfterTax = 2;
inline constexpr LONG kPassMemberDone = 0;

inline constexpr LONG kLastStage = 13;

// The functions of the stages. A hook left empty fails with E_NOTIMPL, so a
// chain never passes a stage that has no function as if it had run.
struct CalcStages {
  std::function<HRESULT()> PrepareComponentPass;
  std::function<HRESULT(LONG pass)> EvaluateComponents;
  std::function<HRESULT()> CalcGross;
  std::function<HRESULT()> CalcContributions;
  std::function<HRESULT()> CalcPPK;
  std::function<HRESULT()> CalcZusTotals;
  std::function<HRESULT()> CalcTaxDeductibleCosts;
  std::function<HRESULT()> ResetTax;
  std::function<HRESULT()> CalcTaxRelief;
  std::function<HRESULT()> CalcDeductibleHealth;
  std::function<HRESULT()> CalcHealthAndTax;
  std::function<HRESULT()> CalcTaxAdvance;
  std::function<HRESULT()> CalcNetPay;
  std::function<HRESULT()> CalcTransferPart;
  std::function<HRESULT()> CalcCashPart;
  std::function<HRESULT()> CalcTotals;
  std::function<HRESULT()> CalcEmployerCost;
  std::function<HRESULT()> CalcSickPayAmount;
  std::function<HRESULT()> CalcHolidayPayAmounts;
  // Not a stage of the chain: the costs declared for the year into
  // wyp_KosztUzyskDeklRoczne, which the editor's tax page asks for.
  std::function<HRESULT()> CalcDeclaredAnnualCosts;
  // Not a stage either: the author's-rights components' gross, small gross
  // and the employee's contributions on them.
  std::function<HRESULT(CY* gross, CY* small, CY* contributions)> CalcAuthorsRightsGross;

  // The special steps of the component passes, each S_OK, S_FALSE when its
  // switch is off, or a failure. Each is installed by its own module.
  std::function<HRESULT()> SplitPensionSchemeContribution;
  std::function<HRESULT()> SettleRecordedComponents;
  std::function<HRESULT()> AddOvertimeSupplements;
  std::function<HRESULT()> CalcSickPayBaseAmount;
  std::function<HRESULT()> AddSicknessAndAbsencePay;
  std::function<HRESULT()> IncreaseMaternityAllowance;
  std::function<HRESULT()> TopUpToMinimumWage;
  std::function<HRESULT()> SettleBailiffDeductions;
};

// Runs the stages from `stage` to the end, falling through; stage 4 is no
// entry (E_FAIL), nor anything outside 0..13. The first failing function's
// HRESULT ends the chain with the pass member as it then was; S_FALSE goes on.
HRESULT RunStages(LONG stage, bool full, const CalcStages& stages, LONG& passMember);

// The PIT-exempt income the employee received in `year` from extended
// payouts on lists paid from 2019-08-01 and civil-law bills issued from
// then; a stored payout (payoutId not empty) does not count itself.
// Failures are raised.
CY SumPitExemptIncomeOfYear(db::Connection* connection, LONG employeeId, LONG year, const VARIANT& payoutId);

}  // namespace payout
