// The day calculation over an extended payout object: its value registers,
// its data sets (0 the payout row, 1 its component rows) and its data
// connection. The contract period within the payout month is read from the
// payout's contract; the month calendars, the corrected payouts and the
// other-contracts fields are kept here until the payout holds them.
#pragma once

#include "payroll/payout/wyplata.h"
#include "payroll/time/daycalc.h"

namespace paytime {

class WyplataTimePayout final : public TimePayout {
 public:
  // Reads the contract's dates; throws a com_error when the payout has no
  // month, no contract, or a contract outside its month.
  explicit WyplataTimePayout(payout::CCoWyplataPQV& payout);

  payout::ValueRegisters& Registers() override { return payout_.Registers(); }
  db::Connection* Connection() override { return connection_.get(); }
  const PayoutPeriod& Period() override { return period_; }
  TimeTables& Tables() override { return tables_; }
  HRESULT PayoutRow(com::ComPtr<db::Recordset>& rs) override;
  HRESULT ComponentRows(com::ComPtr<db::Recordset>& rs) override;
  // Every plb_Skladnik row, read once a payout (kept while the table is
  // unchanged); read-only.
  HRESULT Components(com::ComPtr<db::Recordset>& rs) override;
  // Every plb_SkladnikAbsencja row, as Components.
  HRESULT AbsenceAttributes(com::ComPtr<db::Recordset>& rs) override;
  // The payout's generation set, and its definition set A for the corrected
  // payout being settled.
  payout::DefinitionSet& ComponentDays(bool generation) override;
  std::vector<payout::SP_ABS_INFO>& ComponentFlags() override { return payout_.AbsenceInfo(); }
  // The holiday-pay driver of the state made over this payout; a clear
  // failure while there is none.
  HRESULT RunHolidayPayDriver(LONG argument) override;
  HRESULT ContributionSum(CY emRe, CY chWy, CY* sum, LONG decimals, LONG selector) override {
    return payout_.GetComponentContributionSum(emRe, chWy, sum, 0, decimals, selector);
  }
  payout::GenerationState& Generation() override { return payout_.Generation(); }
  void Attach(DayCalcState* state) override { state_ = state; }

 private:
  payout::CCoWyplataPQV& payout_;
  com::ComPtr<db::Connection> connection_;
  PayoutPeriod period_;
  TimeTables tables_;
  com::ComPtr<db::Recordset> components_, absences_;
  DayCalcState* state_ = nullptr;
};

// The day calculation as the payout's time evaluation: its time-based
// components are evaluated day by day over the state's month calendar.
class DayCalcTimeEvaluation final : public payout::TimeEvaluation {
 public:
  // As WyplataTimePayout and DayCalcState, whose failures it throws.
  explicit DayCalcTimeEvaluation(payout::CCoWyplataPQV& payout);
  HRESULT EvaluateTimeComponent(payout::CCoWyplataPQV& payout, LONG componentId) override;
  HRESULT CalcOvertimeSupplements(payout::CCoWyplataPQV& payout, CY* overtime, CY* night) override;

  WyplataTimePayout& View() { return view_; }
  DayCalcState& State() { return state_; }

 private:
  payout::CCoWyplataPQV& payout_;
  WyplataTimePayout view_;
  DayCalcState state_;
};

// Makes the day calculation the payout's time evaluation; the evaluation
// it attached (owned by the payout).
DayCalcTimeEvaluation& AttachDayCalculation(payout::CCoWyplataPQV& payout);

}  // namespace paytime
