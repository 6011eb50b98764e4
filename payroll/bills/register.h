// The bill class in the program's class table, for a process that links it
// rather than loading the module: the cookie for com::revoke_class.
#pragma once

#include "platform/com/com.h"

namespace payroll::bills {

DWORD register_bill_class();
// The cap at the contract amount (CCoRachunekKorekta).
DWORD register_cap_class();

}  // namespace payroll::bills
