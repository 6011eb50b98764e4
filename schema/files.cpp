#include "schema/files.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "platform/com/error.h"

namespace schema {

namespace detail {
extern const char* const sql_names[];
extern const unsigned char* const sql_data[];
extern const std::size_t sql_sizes[];
extern const std::size_t sql_count;
}  // namespace detail

namespace {

bool area_file_name(const std::string& name) {
  if (name.size() < 9 || name.compare(name.size() - 4, 4, ".sql") != 0) return false;
  for (int i = 0; i < 3; ++i)
    if (name[i] < '0' || name[i] > '9') return false;
  return name[3] == '_';
}

std::wstring wide(const std::filesystem::path& p) { return com::from_utf8(p.string()); }

}  // namespace

std::vector<File> builtin_files() {
  std::vector<File> out;
  out.reserve(detail::sql_count);
  for (std::size_t i = 0; i < detail::sql_count; ++i)
    out.push_back({detail::sql_names[i],
                   std::string(reinterpret_cast<const char*>(detail::sql_data[i]), detail::sql_sizes[i])});
  std::sort(out.begin(), out.end(), [](const File& a, const File& b) { return a.name < b.name; });
  return out;
}

std::vector<File> folder_files(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec);
  if (ec) com::throw_error(E_FILE_NOT_FOUND, L"cannot read the schema folder " + wide(folder) + L": " +
                                                 com::from_utf8(ec.message()));
  std::vector<File> out;
  for (const auto& entry : it) {
    if (entry.path().extension() != ".sql") continue;
    std::string name = entry.path().filename().string();
    if (!area_file_name(name))
      com::throw_error(E_INVALIDARG, L"schema file " + wide(entry.path()) +
                                         L" is not named NNN_area.sql");
    std::ifstream in(entry.path(), std::ios::binary);
    if (!in) com::throw_error(E_FILE_NOT_FOUND, L"cannot open " + wide(entry.path()));
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) com::throw_error(E_FILE_NOT_FOUND, L"cannot read " + wide(entry.path()));
    out.push_back({std::move(name), std::move(text)});
  }
  if (out.empty()) com::throw_error(E_INVALIDARG, L"no NNN_area.sql files in " + wide(folder));
  std::sort(out.begin(), out.end(), [](const File& a, const File& b) { return a.name < b.name; });
  return out;
}

std::filesystem::path override_folder() {
  const char* d = std::getenv("PAVENTO_SCHEMA_DIR");
  return d && *d ? std::filesystem::path(d) : std::filesystem::path();
}

std::vector<File> files() {
  auto folder = override_folder();
  return folder.empty() ? builtin_files() : folder_files(folder);
}

}  // namespace schema
