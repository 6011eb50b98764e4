/*
 * Opens company databases, makes new ones, and turns the data layer's errors into text for the
 * user. An existing file is checked in stages, by name, by kind and by write access, before the
 * real connection is opened, so each refusal has its own message. A new file is built under a
 * temporary name that carries the process number and gets its final name once it is filled and
 * closed.
 */
#include "tools/pavento/database.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "platform/com/error.h"
#include "platform/db/errors.h"
#include "varimo/messages.h"
#include "schema/procedures.h"
#include "platform/settings/utf8.h"
#include "tools/pavento/command.h"
#include "tools/pavento/payroll_input.h"

namespace pavento {

// A name without '=' goes out as it is, even with ';' in it. One with '=' needs the key form, so
// "a=b.db" becomes "Data Source=a=b.db"; there a ';' would end the value early, hence the refusal.
std::wstring connection_string(const std::filesystem::path& file) {
  std::wstring name = com::from_utf8(file.string());
  if (name.find(L'=') == std::wstring::npos) return name;
  if (name.find(L';') != std::wstring::npos)
    throw usage_error("a database file name cannot hold both '=' and ';': " + file.string());
  return L"Data Source=" + name;
}

namespace {

// The connection string that opens the file for reading only.
std::wstring read_only_string(const std::filesystem::path& file) {
  const std::wstring name = com::from_utf8(file.string());
  // Quotes let the name hold ';', but not a quote of its own. A name with '"' therefore goes
  // unquoted, which works only without a ';'.
  if (name.find(L'"') == std::wstring::npos) return L"Data Source=\"" + name + L"\";Mode=Read";
  if (name.find(L';') == std::wstring::npos) return L"Data Source=" + name + L";Mode=Read";
  throw usage_error("a database file name cannot hold both '\"' and ';': " + file.string());
}

// Whether the file is a company database: an SQLite file with the schema's
// version table, looked at read-only so that nothing of another file changes.
bool company_database(const std::filesystem::path& file) {
  char head[16] = {};
  {
    std::ifstream in(file, std::ios::binary);
    if (!in.read(head, sizeof head)) return false;
  }
  // The 16 bytes are the 15 characters and the literal's closing zero, which an SQLite header
  // holds too. A shorter file has already failed the read.
  if (std::memcmp(head, "SQLite format 3", 16) != 0) return false;
  const std::wstring name = com::from_utf8(file.string());
  if (name.find(L';') != std::wstring::npos) return true;  // no key form of the name to open it read-only
  auto c = db::Connection::Create();
  try {
    c->Open(L"Data Source=" + name + L";Mode=Read");
    // The count is thrown away: what matters is whether the statement runs. Just the two codes
    // tested below make the answer no.
    c->Execute(L"SELECT COUNT(*) FROM pv_SchemaVersion");
  } catch (const com::com_error& e) {
    // Another failure is the ordinary open's to report.
    return e.hr() != db::DB_E_NOTABLE && e.hr() != db::DB_E_ERRORSINCOMMAND;
  }
  return true;
}

}  // namespace

bool writable(const std::filesystem::path& file) {
  // A bare name such as "firma.db" has an empty parent, so the current folder is tested.
  const std::filesystem::path dir = file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path();
  return ::access(file.c_str(), W_OK) == 0 && ::access(dir.c_str(), W_OK) == 0;
}

com::ComPtr<db::Connection> open_database(const std::filesystem::path& file, Access access) {
  schema::register_procedures();
  std::wstring wide;
  // Comes first because the checks and string builders below convert this same name.
  if (!settings::detail::decode_utf8(file.string(), wide, true))
    throw usage_error("the database name " + shown(file.string()) + " is not UTF-8");
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) throw usage_error("no database file " + file.string());
  if (!company_database(file)) throw usage_error(file.string() + " is not a company database");
  // A file that cannot be written still opens for Access::Read, with Mode=Read. A writable one
  // gets the ordinary string whichever access was asked.
  const bool read_only = !writable(file);
  if (read_only && access == Access::Write)
    throw usage_error(file.string() + " is read-only: this command writes to the database (it needs write access "
                      "to the file and its folder)");
  auto c = db::Connection::Create();
  try {
    c->Open(read_only ? read_only_string(file) : connection_string(file));
  } catch (const com::com_error& e) {
    throw usage_error(reason_text(e.description(), e.hr()));
  }
  return c;
}

namespace {

namespace fs = std::filesystem;

// The database file and SQLite's files beside it.
void remove_database(const fs::path& file) {
  std::error_code ec;
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) fs::remove(file.string() + suffix, ec);
}

// The files of a making of FILE that a process left when it ended before
// moving them into place (FILE.new-PID of a process no longer running).
void remove_stale(const fs::path& file) {
  std::error_code ec;
  const fs::path dir = file.parent_path().empty() ? fs::path(".") : file.parent_path();
  const std::string prefix = file.filename().string() + ".new-";
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    const std::string n = e.path().filename().string();
    if (n.rfind(prefix, 0) != 0) continue;
    const std::string pid = n.substr(prefix.size());
    // "firma.db.new-1234" gives "1234"; "firma.db.new-1234-wal" is passed over here, as
    // remove_database takes it along with its main file. Nine digits at most keep the number
    // within stol and a 32-bit pid_t.
    if (pid.empty() || pid.size() > 9 || pid.find_first_not_of("0123456789") != std::string::npos) continue;
    // Signal 0 sends nothing and only asks whether the process exists. A process of another user
    // fails with EPERM, not ESRCH, so its files stay.
    if (::kill(static_cast<pid_t>(std::stol(pid)), 0) != 0 && errno == ESRCH) remove_database(e.path());
  }
}

}  // namespace

void make_database_file(const fs::path& file, bool force, const std::function<void(db::Connection&)>& fill) {
  const fs::path made = file.string() + ".new-" + std::to_string(::getpid());
  remove_stale(file);
  // Process numbers come round again: files left under this process's own number look alive to
  // remove_stale, so they go here.
  remove_database(made);
  try {
    auto c = db::Connection::Create();
    c->Open(connection_string(made));
    fill(*c);
    // Closed before the move, because only the main file gets the final name and nothing may
    // remain in a log beside it.
    c->Close();
  } catch (const com::com_error& e) {
    remove_database(made);
    throw std::runtime_error("cannot make " + file.string() + ": " + reason_text(e.description(), e.hr()));
  } catch (const usage_error&) {
    remove_database(made);
    // Rethrown as it is, so the caller still sees a usage_error and not the runtime_error that
    // other failures become.
    throw;
  } catch (const std::exception& e) {
    remove_database(made);
    throw std::runtime_error("cannot make " + file.string() + ": " + e.what());
  } catch (...) {
    remove_database(made);
    throw;
  }
  if (force) {
    // The log files go too: SQLite would take a journal left under this name for the new
    // database's.
    remove_database(file);
    if (std::rename(made.c_str(), file.c_str()) != 0) {
      // Kept at once, since the removal below can change errno.
      int err = errno;
      remove_database(made);
      throw usage_error("cannot write " + file.string() + ": " + std::strerror(err));
    }
  } else {
    // link refuses a file that appeared in the meantime.
    int rc = ::link(made.c_str(), file.c_str());
    int err = errno;
    // After a successful link the data has two names, and this drops the temporary one; after a
    // failed link it discards the new database.
    remove_database(made);
    if (rc != 0) {
      if (err == EEXIST) throw usage_error(file.string() + " exists; --force replaces it");
      throw usage_error("cannot write " + file.string() + ": " + std::strerror(err));
    }
  }
}

std::string one_line(const std::wstring& message) {
  std::string s = com::to_utf8(message);
  for (char& ch : s)
    if (ch == '\n' || ch == '\r' || ch == '\t') ch = ' ';
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

std::string reason_text(const std::wstring& description, HRESULT hr) {
  std::string s = one_line(description);
  // The data layer quotes the statement that failed: the user is not shown SQL.
  if (const size_t at = s.find(" Statement: "); at != std::string::npos) s.erase(at);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  // A description that was nothing but a quoted statement is empty by now and falls through to the
  // message table, then to the bare code.
  if (!s.empty()) return s;
  if (const wchar_t* text = varimo::find_message_text(hr)) return one_line(text);
  return hr_text(hr);
}

}  // namespace pavento
