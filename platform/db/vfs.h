// The file layer under the data layer's connections: the platform's own,
// with the appends to a write-ahead log gathered into one write each run.
#pragma once

#include "platform/com/types.h"

namespace db::detail {

// The name to open a database through (sqlite3_open_v2); registered on first call.
PAVENTO_API const char* coalescing_vfs();

}  // namespace db::detail
