// The area files of a company database: SQL texts in SQL Server's dialect,
// named "NNN_area.sql" and applied in the order of their names.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace schema {

struct File {
  std::string name;  // "010_bro.sql"
  std::string text;  // UTF-8
};

// The files built into the program at build time, in order.
std::vector<File> builtin_files();

// The "NNN_*.sql" files of a folder, in order. Throws com::com_error:
// E_FILE_NOT_FOUND when the folder or a file cannot be read, E_INVALIDARG for
// a .sql file whose name does not start with three digits and "_", or a
// folder without any.
std::vector<File> folder_files(const std::filesystem::path& folder);

// The folder of $PAVENTO_SCHEMA_DIR, or empty when it is not set.
std::filesystem::path override_folder();

// The files a database is made from: folder_files(override_folder()) when the
// variable is set, else builtin_files().
std::vector<File> files();

}  // namespace schema
