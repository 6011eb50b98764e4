#include "tools/pavento/database.h"

#include <cstring>
#include <fstream>

#include "platform/com/error.h"
#include "platform/db/errors.h"
#include "platform/settings/utf8.h"
#include "tools/pavento/command.h"
#include "tools/pavento/payroll_input.h"

namespace pavento {

std::wstring connection_string(const std::filesystem::path& file) {
  std::wstring name = com::from_utf8(file.string());
  if (name.find(L'=') == std::wstring::npos) return name;
  if (name.find(L';') != std::wstring::npos)
    throw usage_error("a database file name cannot hold both '=' and ';': " + file.string());
  return L"Data Source=" + name;
}

namespace {

// Whether the file is a company database: an SQLite file with the schema's
// version table, looked at read-only so that nothing of another file changes.
bool company_database(const std::filesystem::path& file) {
  char head[16] = {};
  {
    std::ifstream in(file, std::ios::binary);
    if (!in.read(head, sizeof head)) return false;
  }
  if (std::memcmp(head, "SQLite format 3", 16) != 0) return false;
  const std::wstring name = com::from_utf8(file.string());
  if (name.find(L';') != std::wstring::npos) return true;  // no key form of the name to open it read-only
  auto c = db::Connection::Create();
  try {
    c->Open(L"Data Source=" + name + L";Mode=Read");
    c->Execute(L"SELECT COUNT(*) FROM pv_SchemaVersion");
  } catch (const com::com_error& e) {
    // Another failure is the ordinary open's to report.
    return e.hr() != db::DB_E_NOTABLE && e.hr() != db::DB_E_ERRORSINCOMMAND;
  }
  return true;
}

}  // namespace

com::ComPtr<db::Connection> open_database(const std::filesystem::path& file) {
  std::wstring wide;
  if (!settings::detail::decode_utf8(file.string(), wide, true))
    throw usage_error("the database name " + shown(file.string()) + " is not UTF-8");
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) throw usage_error("no database file " + file.string());
  if (!company_database(file)) throw usage_error(file.string() + " is not a company database");
  auto c = db::Connection::Create();
  try {
    c->Open(connection_string(file));
  } catch (const com::com_error& e) {
    throw usage_error(one_line(e.description()));
  }
  return c;
}

std::string one_line(const std::wstring& message) {
  std::string s = com::to_utf8(message);
  for (char& ch : s)
    if (ch == '\n' || ch == '\r' || ch == '\t') ch = ' ';
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s.empty() ? "the data layer gave no message" : s;
}

}  // namespace pavento
