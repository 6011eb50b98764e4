// The dialogs' flexible layout is the UI model's (platform/ui/flex.h).
#pragma once

#include "platform/ui/flex.h"

namespace payroll::bank {

using ui::FlexLayout;
using ui::kFlexGrowX;
using ui::kFlexGrowY;
using ui::kFlexMoveX;
using ui::kFlexMoveY;

}  // namespace payroll::bank
