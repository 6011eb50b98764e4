// Copying a month's salary cost cards to another month, each for its own
// employee, through the card class (made by its class id) and its Powiel: the
// one loop that the cost-card list's command and `pavento costcard
// copy-month` share. A month is a calendar month: its cards are found
// whatever day their month column holds.
#pragma once

#include <vector>

#include "platform/com/com.h"
#include "platform/db/ado.h"

namespace payroll::costcards {

struct MonthCopy {
  LONG source = 0;    // the source card
  LONG employee = 0;  // its employee
  LONG made = 0;      // the new card; 0 when none was made
  HRESULT result = S_OK;  // Powiel's answer
};

// The first day of the date's calendar month at 00:00 and of the month after
// it; false for a date that is not valid.
bool MonthBounds(DATE date, DATE* first, DATE* next);

// The cards of the month of the date, by id.
std::vector<std::pair<LONG, LONG>> MonthCards(db::Connection& connection, DATE month);

// Copies each card of the month of from to the first day of the month of to,
// on the host instance's data provider: each card is loaded, put into edit (a
// failure does not stop it), copied and its edit cancelled. A copy refused
// because the employee has a card there already is left out (made 0). Any
// other failure is raised as a com_error with its description when
// stopOnFailure is set; otherwise it only leaves that copy out.
std::vector<MonthCopy> CopyMonth(IUnknown* provider, db::Connection& connection, DATE from, DATE to,
                                 bool stopOnFailure);

}  // namespace payroll::costcards
