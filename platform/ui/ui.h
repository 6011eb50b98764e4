// The headless UI model in one include.
#pragma once

#include "platform/ui/types.h"
#include "platform/ui/wnd.h"
#include "platform/ui/controls.h"
#include "platform/ui/menu.h"
#include "platform/ui/dialog.h"
#include "platform/ui/sheet.h"
#include "platform/ui/progress.h"
#include "platform/ui/driver.h"
