// The print action of the basic payroll's object commands: --db FILE, the
// object's id option and [--out FILE]; the object loaded through the
// module's class and printed through the print stand-in; "print FILE".
#pragma once

#include "platform/com/com.h"
#include "tools/pavento/command.h"

namespace pavento {

// An id naming no row of existsSql ("... WHERE id = ?") is bad input,
// named "no basic-payroll <what> ID"; a failed load or print is exit 1.
int print_basic_object(const Args& args, const char* idOption, REFCLSID clsid, const wchar_t* existsSql,
                       const char* what, const char* usage);

}  // namespace pavento
