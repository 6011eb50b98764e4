// The demonstration's civil-law bills of a month.
#pragma once

#include <filesystem>

#include "platform/com/types.h"
#include "platform/db/ado.h"

namespace pavento {

// Two contractors, one on a mandate and one on a specific work with author
// rights, each with a bill of the day's month made, calculated, saved and
// printed (into folder) through the bill object, and its summary shown;
// false when one fails.
bool run_demo_bills(db::Connection& c, IUnknown* provider, DATE day, const std::filesystem::path& folder);

}  // namespace pavento
