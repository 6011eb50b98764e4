// The id allocator of the data factory: ids of a table are reserved from
// pv_NastepnyId, never taken from the engine's auto-increment.
#pragma once

#include <string_view>

#include "platform/db/ado.h"

namespace db {

// Reserves count consecutive ids of a table and returns the first; the ids
// first .. first + count - 1 are given to no other caller, on this connection
// or any other of the database. The first reservation of a table starts at 1.
// Table names are compared without case. Runs in a transaction of its own, or
// in the caller's when one is open (then a rollback gives the ids back).
// Throws com::com_error: E_INVALIDARG for an empty name or count < 1,
// DB_E_DATAOVERFLOW when the ids would pass 2147483647, the data layer's
// error otherwise (DB_E_TIMEOUT when another connection holds the database
// longer than its busy timeout).
LONG reserve_ids(Connection& connection, std::wstring_view table, LONG count);

}  // namespace db
