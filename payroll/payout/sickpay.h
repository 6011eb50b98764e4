// The sickness, benefit and absence pay components of a payout: the
// payout's sick-pay base amount, and the amounts of its month's absences
// (from the day calculation) turned into pay-component rows with their
// day counts, benefit columns and comments.
#pragma once

#include <functional>

#include "payroll/payout/driver.h"
#include "platform/com/com.h"
#include "platform/db/ado.h"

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
// contributions on them into slot 75 of the selector's register, their
// gross into its slot 219. Selector 1: the payout's own rows, the sum also
// into wyp_KwotaChorobowego. Selector 0: the corrected payout's rows and
// pay components (E_POINTER without them).
HRESULT CalcSickPayBaseAmount(CCoWyplataPQV& w, LONG selector, db::Recordset* correctedRows = nullptr,
                              db::Recordset* correctedComponents = nullptr);
// S_FALSE when the payout does not settle time records.
HRESULT AddSicknessAndAbsencePay(CCoWyplataPQV& w, LONG mode);
// The amount less the share of unexcused-absence days among the month's
// working days (2 decimals); a failing calendar leaves it.
HRESULT ReduceForUnexcusedAbsence(CCoWyplataPQV& w, CY* amount);

// Raises a maternity benefit whose monthly net falls short of the parental
// benefit (slot 234); S_FALSE when the payout does not settle time records.
HRESULT IncreaseMaternityAllowance(CCoWyplataPQV& w);

// The state budget's pension and disability contributions on the
// maternity base (plus the stored one), of this payout or of the corrected
// one; and on the childcare-leave base, with health on its own base.
HRESULT CalcMaternityBudgetContributions(CCoWyplataPQV& w, CY base, bool addStoredBase, bool forThisPayout);
HRESULT CalcChildcareLeaveBudgetContributions(CCoWyplataPQV& w, CY base, CY healthBase, bool withHealth);
// The childcare-leave base of the days by the payment date: the nursing
// benefit before 2009, the minimum wage until 2011, then the base of the
// leave's record or one from the gross sick base, capped at 60 % of the
// average wage and raised to the minimum wage; a share of the month.
HRESULT ChildcareLeaveBase(CCoWyplataPQV& w, LONG mode, LONG days, CY* base);

// The stages CalcSickPayBaseAmount, AddSicknessAndAbsencePay and
// IncreaseMaternityAllowance of the payout (own month).
void InstallSicknessAndAbsencePay(CalcStages& stages, CCoWyplataPQV& w);

}  // namespace payout
