// Module glue: the class factory and the warning icon of host switches.
#pragma once

#include <string>

#include "host/itf/itf.h"
#include "platform/com/module.h"

namespace ui {
class CWnd;
}

// The application object of a module (CPtxSvcApp) is in base/service/svcapp.h.

// The class factory of a module's object map entries.
using CPtxComClassFactory = com::ModuleFactory;

// Asks the host whether a switch (function) is on (IPtxInstance slot 14).
// When it is off: disables the control if disable is set and shows the
// information icon "Uwaga!" with the host's text beside it; when it is on:
// hides the icon. Returns the host's answer (0 or more: on). A null host is
// raised as E_POINTER.
HRESULT ShowWarningInfoIcon(ui::CWnd* control, IUnknown* host, LONG function, bool disable);
