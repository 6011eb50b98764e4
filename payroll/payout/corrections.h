// The settlement of corrected earlier payouts in a new payout, before its
// first component pass: for each earlier payout whose time records were
// corrected (GenerationState::corrected, generation slot 199 set) every pay
// component is recomputed over that payout's own period and the difference
// between the recomputation and what was paid is written into the new
// payout as a correction row; the earlier payout's day counts and the
// change of its work time are stored in its record, and the rows are
// explained by comments "WYPŁATA KORYGOWANA <list>:".
//
// While a record is settled the calculation register and the calculation
// day table hold its context; the time-based evaluation works on them
// through CorrectionTime.
#pragma once

#include "payroll/payout/driver.h"
#include "platform/com/com.h"
#include "platform/db/ado.h"

namespace payout {

class CCoWyplataPQV;

// What the settlement asks of the time-based evaluation and of the sick-pay
// steps. Each call is S_OK or a failure that ends the settlement.
class CorrectionTime {
 public:
  virtual ~CorrectionTime() = default;
  // On: the time-based components work on the calculation day table with
  // the corrected payout's component rows and pay components. Off: back on
  // the generation day table, the record sets let go.
  virtual HRESULT SetCorrectionMode(bool on, db::Recordset* rows, db::Recordset* components) = 0;
  // Fills the calculation day table and the calculation register's
  // working-time slots for the period (and the first and last day of its
  // months).
  virtual HRESULT PrepareCorrectionPeriod(DATE from, DATE to, DATE monthFirst, DATE monthLast) = 0;
  // The absence reductions of the component's entries of definition set A.
  virtual HRESULT ApplyAbsenceReductions(LONG componentId, db::Recordset* rows, db::Recordset* absences, DATE from,
                                         DATE to, DATE monthFirst, DATE monthLast) = 0;
  // The work days and minutes of the period: mode 1 recomputed, 2 as paid.
  virtual HRESULT CountPeriodWorkTime(LONG mode, LONG* days, LONG* minutes) = 0;
  // The sick-pay base for the register, then sick pay, benefits and paid
  // absences recomputed (mode 1) and, after the negation switch, as paid
  // (mode 2).
  virtual HRESULT CalcSickPayBaseAmount(LONG selector) = 0;
  virtual HRESULT AddSicknessAndAbsencePay(LONG mode) = 0;
  virtual void SetNegation(bool on) = 0;
};

// Settles every corrected payout of the payout; S_OK at once when slot 199
// is clear. Without a CorrectionTime the payout is refused (E_POINTER): it
// is never paid without its corrections.
HRESULT PrepareComponentPass(CCoWyplataPQV& payout);

// The correction row of one component of the current corrected payout:
// S_OK written, S_FALSE nothing to write, or a failure.
HRESULT CorrectComponent(CCoWyplataPQV& payout, CorrectionTime& time, LONG componentId, db::Recordset* rows,
                         db::Recordset* components, db::Recordset* definitions, db::Recordset* absences);

// The differences of the component's entries in set A: value V, Em-Re base
// E, Ch-Wy base C, sick-pay amount K (less the employee's contributions on
// it), health base H and FEP amount F.
struct CorrectionAmounts {
  CY V{}, E{}, C{}, K{}, H{}, F{};
};
HRESULT SumCorrectionDifferences(CCoWyplataPQV& payout, LONG componentId, db::Recordset* components,
                                 CorrectionAmounts* out);

// The component's entries of set A that have a definition.
LONG CountDefinitionDays(CCoWyplataPQV& payout, LONG componentId);

// fromCorrected false: the records of the calculation day table (the first
// calculation slot 190 of them) of the day type (or second day type), holiday
// leave only with hours. true: the sum of the corrected payouts' day counts
// of the type; 0 for a type outside 0 to 14.
LONG CountDaysOfKind(CCoWyplataPQV& payout, LONG dayType, bool fromCorrected, bool secondType);
void StoreCorrectedDayCounts(CCoWyplataPQV& payout);
HRESULT AddCorrectedWorkTime(CCoWyplataPQV& payout, CorrectionTime& time);

// The comments of a component's correction, only when slot 199 is set. Mode
// 0 opens them with "WYPŁATA KORYGOWANA <name>:"; mode 1 (the component
// evaluated again in the new payout) with "WYPŁATA KORYGUJĄCA:", and only
// for a component that has a "WYPŁATA KORYGOWANA" comment.
void DescribeComponentCorrection(CCoWyplataPQV& payout, LONG componentId, LONG mode, CY value, CY sick, CY emRe,
                                 CY chWy);

}  // namespace payout
