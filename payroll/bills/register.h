// The bill class in the program's class table, for a process that links it
// rather than loading the module: the cookie for com::revoke_class.
#pragma once

#include <vector>

#include "platform/com/com.h"

namespace payroll::bills {

DWORD register_bill_class();
// The cap at the contract amount (CCoRachunekKorekta).
DWORD register_cap_class();
// The two creation-parameter classes; their cookies.
std::vector<DWORD> register_creation_classes();

}  // namespace payroll::bills
