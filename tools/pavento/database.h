// The company database a command names with --db FILE.
#pragma once

#include <filesystem>

#include "platform/db/ado.h"

namespace pavento {

// The data layer's connection string of a database file; usage_error for a
// name it cannot carry.
std::wstring connection_string(const std::filesystem::path& file);

// Opens an existing database file; usage_error when there is none or it
// cannot be opened.
com::ComPtr<db::Connection> open_database(const std::filesystem::path& file);

// The description of a data-layer error on one line.
std::string one_line(const std::wstring& message);

}  // namespace pavento
