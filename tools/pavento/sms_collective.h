// pavento sms collective (sms_collective.cpp).
#pragma once

#include "tools/pavento/command.h"

namespace pavento {

int sms_collective(const Args& args);

}  // namespace pavento
