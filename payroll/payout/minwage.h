// The top-up of a payout to the statutory minimum wage, scaled by the
// working-time fraction, written as the payout's type-11 component
// ("uzupełnienie do płacy minimalnej") after the taxable pass.
//
// Two ways of measuring: when the employee worked the whole month under
// unchanged conditions the monthly amounts are compared; otherwise pay and
// minimum are compared per hour and the shortfall is paid for the hours
// worked and the paid-like-leave hours. An earlier payout of the month that
// topped up more than is now due is taken back by a negative top-up, never
// by more than the earlier top-ups nor more than this payout's gross.
//
// Inputs: generation slots 8 (switch), 10/11 (fraction), 14 (minimum wage,
// already the individual amount when slot 19 is set), 19, 82 (hours to
// work), 86 (hours to work outside the contract) and 195 (hours worked), all
// in minutes; the payout's rows of data set 1, its generation day table and
// contract-id list; the month figures of GenerationState::minimumWageFigures.
#pragma once

#include "payroll/payout/driver.h"
#include "payroll/payout/genstate.h"

namespace payout {

class CCoWyplataPQV;

// The sum of a column over the rows of one data set: 3 for parameterSet,
// else 1 for taxableSet, else 2. With checkExempt the rows that are not
// exempt from income tax count, and with includeExempt too the exempt ones;
// without checkExempt only the exempt rows count (includeExempt set) or
// none. type -1 takes every component type. Deductions (sp_Rodzaj 1) are
// subtracted. A component missing from the cache fails the sum.
HRESULT SumComponentColumn(CCoWyplataPQV& payout, CY* sum, bool taxableSet, bool parameterSet, const wchar_t* column,
                           LONG type, bool includeExempt, bool checkExempt);

// The sum of a column over the components that count towards the minimum
// wage: without leaveRule paid absence (type 25) counts whatever its flags;
// with it holiday pay (16) and paid absence (25) count only above their
// offsets. Components marked sp_NieUwzglDoMinimalnej do not count, nor what
// the settlement of corrected earlier payouts put into the taxable rows.
HRESULT SumMinimumWageComponents(CCoWyplataPQV& payout, CY* sum, bool taxableSet, bool parameterSet, bool leaveRule,
                                 const wchar_t* column, CY holidayPayOffset, CY paidAbsenceOffset);

// Whether the whole month is compared: every active contract of the employee
// has a time-records payout in the month, the payout's contracts cover the
// month, no cyclic component is paid in it, the working-time fraction stays
// and every hour to work is worked or on paid leave, with no benefit day.
// A query that fails counts as not holding.
bool IsWholeMonthUnchanged(CCoWyplataPQV& payout, const MinimumWageFigures& figures, LONG leaveMinutes,
                           bool benefitDay);

// Writes the top-up (or its take-back) into the payout: S_OK also when
// nothing is written, or the first failing HRESULT.
HRESULT TopUpToMinimumWage(CCoWyplataPQV& payout);

// Installs the step as the payout's TopUpToMinimumWage stage.
void InstallMinimumWageTopUp(CalcStages& stages, CCoWyplataPQV& payout);

}  // namespace payout
