// The host's searches and selection lists of contractors, goods, accounts and documents for the
// selection edits (CLSIDs in host/itf/customtabs.h).
#pragma once

#include <vector>

#include "platform/com/types.h"

namespace host::customtabs {

// Registers the four search classes and the four selection lists; the
// cookies revoke them.
std::vector<DWORD> register_search_classes();

}  // namespace host::customtabs
