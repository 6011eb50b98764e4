// Texts and small conversions of the payout editor: amounts as the user's
// locale writes them, the calculation description "Opis obliczeń" of a
// payout, and times kept as minutes shown in an hours and a minutes edit.
#pragma once

#include <string>

#include "platform/com/types.h"
#include "varimo/dlg_exchange.h"

namespace db {
class Recordset;
}
namespace payout {
class CCoWyplataPQV;
}

namespace payroll::editor {

// An amount with the locale's decimal comma, two decimals, no grouping and
// no symbol: "-1234,50".
std::wstring CurrencyText(CY amount);

// The nineteen lines of "Opis obliczeń" for the payout as it is stored: the
// rates and amounts of data set 0, the health rates of generation slots 38
// and 39 and the tax rate of the year's other payouts. The tax base (line
// 11) adds the employer's capital-plan payments and what the employee
// receives (line 17) subtracts the employee's, as the calculation does.
// Raises the payout's failures as com::com_error.
std::wstring CalculationDescription(payout::CCoWyplataPQV& payout);

// Minutes of the column into the hours edit (m / 60) and the minutes edit
// (m % 60), and back as h × 60 + m (a 4-byte integer). Errors are swallowed
// and leave the edits or the column as they were.
void LoadHoursMinutes(CPtxDataExchange& dx, UINT hoursId, UINT minutesId, db::Recordset* rs,
                      const wchar_t* column);
void SaveHoursMinutes(CPtxDataExchange& dx, UINT hoursId, UINT minutesId, db::Recordset* rs,
                      const wchar_t* column);

}  // namespace payroll::editor
