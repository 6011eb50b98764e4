// pavento basic-list approve|unapprove|print: the payouts window's
// approval, its cancellation and the full and cash payroll-list printouts,
// run by the window itself on the list made current in it.
//
// basic-list approve|unapprove --db FILE --list ID: "basic-list ID
// approved" or "basic-list ID not approved"; where the window refuses, its
// message and exit 1. basic-list print --db FILE --list ID --kind full|cash
// [--out FILE]: printout 304 or 303 written, then "print FILE". Exit 2 on
// bad input; nothing is written on 1 or 2.
#pragma once

#include "tools/pavento/command.h"

namespace pavento {

// args start with the action; false when it is none of the three.
bool is_basic_list_window_action(const Args& args);
int basic_list_window(const Args& args);

}  // namespace pavento
