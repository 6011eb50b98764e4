// What the edit windows of an employment contract and of a civil-law
// contract share: the ids their pages have alike, the lines of the
// templates that stand in both, and the pages' rules on those controls.
#pragma once

#include "base/service/propsheet.h"
#include "place/dialog_builder.h"

namespace vedor::payroll {

namespace contract_page {
// "Podstawowe"
inline constexpr UINT kEmployee = 16644, kEmployeeLabel = 16780, kNumber = 16793, kNumberLabel = 16794,
                      kKind = 16649, kFrom = 16770, kTo = 16771, kToLabel = 16779, kTerminated = 16726,
                      kTermination = 16651, kTerminationLabel = 16744, kReason = 16652, kReasonLabel = 16745;
// "Inne"
inline constexpr UINT kTitle = 16653, kTitleLabel = 16781, kReport = 16654, kFP = 16661, kFGSP = 16662,
                      kNoTransfer = 16735, kTransferAll = 16733, kTransferAmount = 16734, kTransferSum = 16648,
                      kText = 16766;
// The employee handed to the contract text editor when the contract has none.
inline constexpr LONG kNoEmployee = static_cast<LONG>(0x80000000u);

// "Pracownik" and "Numer".
void AddParties(DialogBuilder& t);
// "Rodzaj" and the two dates.
void AddKindAndDates(DialogBuilder& t);
// "Umowa rozwiązana" with its date and reason.
void AddTermination(DialogBuilder& t);
// The insurance title and the ZUS report.
void AddTitleAndReport(DialogBuilder& t);
// The transfer group (its id given) and "Pokaż treść umowy".
void AddTransferAndText(DialogBuilder& t, UINT groupId);

// The data exchange's employee list (through the contract's data provider)
// and termination reasons; the kind list is the caller's.
void FillEmployees(CPtxDataExchange& dx, IUnknown* contract);
void FillReasons(CPtxDataExchange& dx);
// The insurance titles and ZUS reports.
void FillTitlesAndReports(CPtxDataExchange& dx);

// Enables or disables the page's control of that id, when there is one.
void Enable(ui::CWnd& page, UINT id, bool on);
// The termination date and reason, with their labels, are enabled exactly
// while "Umowa rozwiązana" is checked.
void ApplyTerminationRule(ui::CWnd& page);
// The end date and its label are disabled while the kind is 1 (open-ended);
// true then.
bool ApplyOpenEndedRule(ui::CWnd& page);
// The contract's employee in `column` of the set, kNoEmployee for none.
LONG EmployeeOf(db::Recordset& rs, const wchar_t* column);
}  // namespace contract_page

}  // namespace vedor::payroll
