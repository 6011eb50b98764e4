// pavento sms round and pavento sms status (sms_round.cpp).
#pragma once

#include "tools/pavento/command.h"

namespace pavento {

int sms_round(const Args& args);
int sms_status(const Args& args);

}  // namespace pavento
