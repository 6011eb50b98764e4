// Helpers of the data layer's tests: a database file in a fresh folder, and
// the HRESULT of a call that throws.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "platform/db/ado.h"

namespace db::testing {

class TempFolder {
 public:
  // The folder is made in the temporary folder as <prefix>_XXXXXX.
  explicit TempFolder(const std::string& prefix = "pavento_db") {
    std::string tmpl = (std::filesystem::temp_directory_path() / (prefix + "_XXXXXX")).string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::wstring file(const char* name) const { return (path_ / name).wstring(); }

 private:
  std::filesystem::path path_;
};

inline com::ComPtr<Connection> connect(const std::wstring& source, LONG busy_ms = 200) {
  com::ComPtr<Connection> c = Connection::Create();
  c->BusyTimeout(busy_ms);
  c->Open(source);
  return c;
}

template <class F>
HRESULT hr_of(F&& f) {
  try {
    f();
    return S_OK;
  } catch (const com::com_error& e) {
    return e.hr();
  }
}

template <class F>
std::wstring message_of(F&& f) {
  try {
    f();
    return L"(no error)";
  } catch (const com::com_error& e) {
    return e.description();
  }
}

inline com::Variant V(const com::ComPtr<Recordset>& rs, const wchar_t* name) {
  return rs->Fields()->Item(name)->Value();
}
inline int32_t I(const com::ComPtr<Recordset>& rs, const wchar_t* name) { return V(rs, name).to_long(); }
inline std::wstring S(const com::ComPtr<Recordset>& rs, const wchar_t* name) { return V(rs, name).to_wstring(); }

// The values of one column over the visible rows, from the first; the position is left at EOF.
inline std::vector<int32_t> column_ints(const com::ComPtr<Recordset>& rs, const wchar_t* name) {
  std::vector<int32_t> r;
  if (rs->RecordCount() == 0) return r;
  for (rs->MoveFirst(); !rs->EndOfFile(); rs->MoveNext()) r.push_back(I(rs, name));
  return r;
}

inline com::ComPtr<Recordset> open(Connection* c, const wchar_t* sql, LONG lock = adLockReadOnly) {
  com::ComPtr<Recordset> rs = Recordset::Create();
  rs->CursorLocation(adUseClient);
  rs->Open(sql, c, adOpenStatic, lock, adCmdText);
  return rs;
}

inline int32_t scalar(Connection* c, const wchar_t* sql) {
  com::ComPtr<Recordset> rs = c->Execute(sql);
  return rs->Fields()->Item(0)->Value().to_long();
}

}  // namespace db::testing
