// The component passes of a full calculation: the component types and how
// the passes treat them, the pass routine with its special steps, the
// short steps of its own (the pension-scheme split, the settlement records,
// the overtime supplements, the zero-row clean-up, the day statistics) and
// the day-table counters.
#pragma once

#include <functional>

#include "payroll/payout/wyplata.h"

namespace payout {

inline constexpr LONG kComponentTypeCount = 27;
// The display name of a component type (sp_Typ); null outside 0..26.
const wchar_t* ComponentTypeName(LONG type);
// The types written only by the special steps: 6, 7, 11, 20, 21, 22, 24.
bool IsComponentTypeSkippedInPass(LONG type);

// Pass 1 (taxable) or 0 (non-taxable): every cached component of the pass
// evaluated in cache order, with the special steps of the stages before and
// after the loop (an empty step is not installed and is skipped). A
// definition that cannot be evaluated warns and adds a message line; any
// other failure ends the pass.
HRESULT EvaluateComponents(CCoWyplataPQV& payout, const CalcStages& stages, LONG pass);

// Each type-7 contribution evaluated and written to its type-9 (up to the
// limit), type-8 (above it) and type-10 components.
HRESULT SplitPensionSchemeContribution(CCoWyplataPQV& payout);
// Adds a charge of component 50 to the maternity budget base.
using MaternityBudgetAddition = std::function<HRESULT(CY amount)>;
// The settlement records of piecework (type 20), commissions (type 21) and
// charges and deductions into component rows; S_FALSE when none is settled.
HRESULT SettleRecordedComponents(CCoWyplataPQV& payout, const MaternityBudgetAddition& maternity);
// The time evaluation's overtime and night supplements into the type-17 and
// type-18 components.
HRESULT AddOvertimeSupplements(CCoWyplataPQV& payout);
// The working-time comment of the night supplement (when slot 73 is set).
HRESULT AddDimensionComment(CCoWyplataPQV& payout, LONG componentId);
// Removes the rows of data sets 1 and 2 whose amounts are all 0 when their
// component has sp_WartoscZero.
HRESULT RemoveZeroComponentRows(CCoWyplataPQV& payout);

// The day statistics columns of the payout row. The sickness, maternity and
// care days of the corrected payouts are written only when the payout
// corrects earlier ones.
HRESULT CalcDayStatistics(CCoWyplataPQV& payout);
// The hours of the paid-like-leave records; benefit is set (never cleared)
// by a record of type 0, 2 or 8.
void SumDayHours(CCoWyplataPQV& payout, LONG* hours, bool* benefit);
// Adds to the accumulators without clearing them.
void SumLeaveAndOtherHours(CCoWyplataPQV& payout, LONG* leaveHours, LONG* otherHours, bool* onDemand,
                           bool* otherLeave, LONG* otherDays);
// The settlement period starts on the 1st and ends on the day whose number
// is the length of the start's month.
bool IsWholeMonthPeriod(CCoWyplataPQV& payout);

}  // namespace payout
