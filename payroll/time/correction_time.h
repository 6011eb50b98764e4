// The settlement of corrected earlier payouts over the payout's day
// calculation: the correction calendar of each corrected payout's period,
// the absence reductions into the payout's definition set A, and the sick
// pay, benefits and paid absences recomputed and as paid.
#pragma once

#include "payroll/payout/corrections.h"
#include "payroll/payout/wyplata.h"
#include "payroll/time/wyplata_adapter.h"

namespace paytime {

// Works on the day calculation the payout holds when called (E_POINTER
// while it has none). The current corrected payout is the payout's.
class DayCalcCorrectionTime final : public payout::CorrectionTime {
 public:
  explicit DayCalcCorrectionTime(payout::CCoWyplataPQV& payout) : payout_(payout) {}

  HRESULT SetCorrectionMode(bool on, db::Recordset* rows, db::Recordset* components) override;
  // Also copies the calculation month calendar into the payout's
  // calculation day table.
  HRESULT PrepareCorrectionPeriod(DATE from, DATE to, DATE monthFirst, DATE monthLast) override;
  HRESULT ApplyAbsenceReductions(LONG componentId, db::Recordset* rows, db::Recordset* absences, DATE from, DATE to,
                                 DATE monthFirst, DATE monthLast) override;
  HRESULT CountPeriodWorkTime(LONG mode, LONG* days, LONG* minutes) override;
  HRESULT CalcSickPayBaseAmount(LONG selector) override;
  HRESULT AddSicknessAndAbsencePay(LONG mode) override;
  void SetNegation(bool on) override;

 private:
  DayCalcTimeEvaluation& Time();
  // What the settlement of the current record found, where each side reads it.
  void ShareCurrent(DayCalcTimeEvaluation& t);

  payout::CCoWyplataPQV& payout_;
};

// The corrected payouts the day calculation found, as the payout's records.
void CopyCorrectedPayouts(const TimeTables& from, payout::GenerationState& to);

}  // namespace paytime
