// The host's searches of contractors, goods, accounts and documents for the
// selection edits (CLSIDs in host/itf/customtabs.h).
#pragma once

#include <vector>

#include "platform/com/types.h"

namespace host::customtabs {

// Registers the four search classes; the cookies revoke them.
std::vector<DWORD> register_search_classes();

}  // namespace host::customtabs
