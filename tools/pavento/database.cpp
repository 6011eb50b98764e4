#include "tools/pavento/database.h"

#include "platform/com/error.h"
#include "tools/pavento/command.h"

namespace pavento {

std::wstring connection_string(const std::filesystem::path& file) {
  std::wstring name = com::from_utf8(file.string());
  if (name.find(L'=') == std::wstring::npos) return name;
  if (name.find(L';') != std::wstring::npos)
    throw usage_error("a database file name cannot hold both '=' and ';': " + file.string());
  return L"Data Source=" + name;
}

com::ComPtr<db::Connection> open_database(const std::filesystem::path& file) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) throw usage_error("no database file " + file.string());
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
