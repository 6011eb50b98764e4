// The tab handler that QVA::Zakladki forwards to, over the tabs of an open
// object window. The operations take VARIANTs as a script passes them:
//   1 (object type, ProgID, caption, argument, control out, position)
//   2 (caption, position, ProgID, argument, control out)
//   3 (index) removes, 4 (long out) the active page, 5 (index) turns to it,
//   6 (long out) the number of pages.
// An out argument is a VT_BYREF VARIANT (E_POINTER when a long out is not;
// a control out may be left out).
#pragma once

#include "base/automation/support.h"
#include "platform/com/ptr.h"

class CPtxObjectPropertyOkno;

namespace qva {

// A handler for the window's tabs; it must not outlive the window.
com::ComPtr<IUnknown> MakeTabHandler(CPtxObjectPropertyOkno* tabs);

}  // namespace qva
