// pavento bill list (bill_list.cpp).
#pragma once

#include "tools/pavento/command.h"

namespace pavento {

int bill_list(const Args& args);

}  // namespace pavento
