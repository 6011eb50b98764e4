// pavento bill print: the printout of a saved bill.
#pragma once

#include "tools/pavento/command.h"

namespace pavento {

// bill print --db FILE --bill ID [--out FILE]: the bill printed with its text
// through the print stand-in; prints "file PATH". Exit 2 for an unknown bill
// or bad input, 1 when the print fails.
int bill_print(const Args& args);

}  // namespace pavento
