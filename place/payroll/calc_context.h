// Facts of the calculation context that the payout and the bill read
// alike: whether a person still pays the labour funds, the year of the
// implementation's first payout and the under-26 exemption by age.
#pragma once

#include "platform/com/com.h"
#include "platform/db/ado.h"

namespace vedor::payroll {

// False when the general parameters stop the labour funds at an age and the
// person (born, sex 1 a woman) reached it before the first day of the
// date's month: the funds stop from the month after the month the limit is
// reached. Throws what reading plb_Parametr throws.
bool PaysLabourFunds(db::Connection* c, const VARIANT& born, const VARIANT& sex, DATE at);

// The year of the implementation data's first payout month; -1 when none.
// Throws what making or asking the implementation object returns.
int FirstPayoutYear(IUnknown* provider);

// Whether income of the date is exempt for the young by the person's age,
// as the host's employee object answers. Throws its failures.
bool YoungExemptByAge(IUnknown* provider, LONG person, DATE at);

}  // namespace vedor::payroll
