// The users' saved grid filters of host_FiltrZapisany, which the host
// instance answers through IHostSavedFilters.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/db/ado.h"

namespace host {

// The condition of the user's saved filter of that name for the grid
// configuration, else of the named filter of that name that the grid tab
// whose key is the configuration registered (fo_SiatkaFiltr); nothing when
// there is neither. Throws com::com_error when the
// table cannot be read.
std::optional<std::wstring> saved_filter(db::Connection& connection, LONG user, std::wstring_view section,
                                         std::wstring_view name);

}  // namespace host
