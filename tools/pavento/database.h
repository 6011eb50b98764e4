// The company database a command names with --db FILE.
#pragma once

#include <filesystem>
#include <functional>

#include "platform/db/ado.h"

namespace pavento {

// The data layer's connection string of a database file; usage_error for a
// name it cannot carry.
std::wstring connection_string(const std::filesystem::path& file);

// What a command does with its database.
enum class Access { Write, Read };

// Whether this process can write the database: the file and its folder (the
// log files beside it).
bool writable(const std::filesystem::path& file);

// Opens an existing database file; usage_error when there is none or it
// cannot be opened, and for Write when it cannot be written. A command that
// only reads opens a database it cannot write for reading only.
com::ComPtr<db::Connection> open_database(const std::filesystem::path& file, Access access = Access::Write);

// Makes the database file FILE: filled by fill on a new file beside it
// (FILE.new-PID) and moved into place only when complete, so that a failure
// leaves no half-made database and keeps the file that force replaces; the
// files a making of FILE left when its process ended are removed first.
// usage_error when FILE exists (without force) or cannot be written,
// runtime_error naming FILE when fill fails.
void make_database_file(const std::filesystem::path& file, bool force,
                        const std::function<void(db::Connection&)>& fill);

// A text on one line (line breaks and tabs as spaces); empty stays empty.
std::string one_line(const std::wstring& message);

// Why something failed, for the user: the failed object's description on one
// line without any statement it quotes, else the code's text of the system's
// message table, else the code in hexadecimal.
std::string reason_text(const std::wstring& description, HRESULT hr);

}  // namespace pavento
