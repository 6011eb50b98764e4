// The list and template classes in the program's class table, for a process
// that links them rather than loading the module (the tests of the payout
// road): the cookies for com::revoke_class.
#pragma once

#include <vector>

#include "platform/com/com.h"

namespace payroll::lists {

std::vector<DWORD> register_list_classes();

}  // namespace payroll::lists
