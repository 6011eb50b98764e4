// The sickness, benefit and absence pay components of a payout: the
// payout's sick-pay base amount, and the amounts of its month's absences
// (from the day calculation) turned into pay-component rows with their
// day counts, benefit columns and comments.
#pragma once

#include <functional>

#include "payroll/payout/driver.h"
#include "platform/com/com.h"

namespace payout {

class CCoWyplataPQV;

// The absence pay of one month: nine amounts and two day counts.
struct AbsencePay {
  CY sickPay{}, sicknessBenefit{}, rehabilitationBenefit{}, leavePay{}, maternityBenefit{}, careBenefit{},
      leaveEquivalent{}, otherPaidAbsence{}, releasePay{};
  LONG sickPayDays = 0, benefitDays = 0;
};

// Computes the absence pay of a payout in a mode: 0 its own month, 1 the
// recomputed and 2 the paid values of the corrected payout being calculated.
using AbsencePayDriver = std::function<HRESULT(CCoWyplataPQV&, LONG mode, AbsencePay&)>;
// Generation sets the driver; without one the absence step fails.
void SetAbsencePayDriver(AbsencePayDriver driver);

// The sum of the taxable sick-relevant rows less the employee's
// contributions on them into wyp_KwotaChorobowego and slot 75, their gross
// into slot 219. Selector 1 only (the payout's own rows).
HRESULT CalcSickPayBaseAmount(CCoWyplataPQV& w, LONG selector);
// S_FALSE when the payout does not settle time records.
HRESULT AddSicknessAndAbsencePay(CCoWyplataPQV& w, LONG mode);
// The amount less the share of unexcused-absence days among the month's
// working days (2 decimals); a failing calendar leaves it.
HRESULT ReduceForUnexcusedAbsence(CCoWyplataPQV& w, CY* amount);

// The stages CalcSickPayBaseAmount and AddSicknessAndAbsencePay of the
// payout (own month).
void InstallSicknessAndAbsencePay(CalcStages& stages, CCoWyplataPQV& w);

}  // namespace payout
