// pavento sms params (sms_params.cpp).
#pragma once

#include "tools/pavento/command.h"

namespace pavento {

int sms_params(const Args& args);

}  // namespace pavento
