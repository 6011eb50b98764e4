// Test fixtures on the running host instance: a settings folder of its own,
// a company database made by the schema applier with the host's data
// provider, the user the instance runs as and the fixture table tst_Pozycja;
// and the window state the list windows store for the user.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "base/service/svc_testing.h"
#include "host/data/instance_part.h"
#include "host/instance.h"
#include "host/instance_testdb.h"

namespace svctest {

// The signed-in user of the host instance.
inline constexpr LONG kHostUser = 4;

class HostInstanceTest : public ::testing::Test {
 protected:
  // Opens the instance as kHostUser over the database holding the user, the
  // table tst_Pozycja with its rows 1 "Pierwsza" (100) and 2 "Druga" (no
  // amount), and what `sql` adds.
  void OpenInstance(std::initializer_list<const wchar_t*> sql) {
    auto c = db.connect();
    for (const wchar_t* s : {
             L"INSERT INTO host_Uzytkownik (hus_Id, hus_Login, hus_Nazwa) VALUES (4, N'listy', N'Ewa Listowa')",
             L"CREATE TABLE tst_Pozycja (tp_Id int PRIMARY KEY, tp_Nazwa nvarchar(400) NOT NULL, tp_Kwota money NULL)",
             L"INSERT INTO tst_Pozycja VALUES (1, N'Pierwsza', 100)",
             L"INSERT INTO tst_Pozycja VALUES (2, N'Druga', NULL)",
         })
      c->Execute(s, nullptr, db::adExecuteNoRecords);
    for (const wchar_t* s : sql) c->Execute(s, nullptr, db::adExecuteNoRecords);
    host::data::install();
    instance = host::HostInstance::Open(db.path(), kHostUser);
  }
  // Closes the instance and revokes the classes in cookies_; the settings
  // folder and the database go with the fixture.
  void TearDown() override {
    instance.reset();
    host::set_data_provider_maker({});
    for (DWORD c : cookies_) com::revoke_class(c);
  }

  // The window state stored under `section` for the user, or none.
  std::vector<uint8_t> StoredFilters(const wchar_t* section) {
    auto rs = instance->connection().Execute(
        L"SELECT vwcg_FiltersData FROM vwcg_Konfiguracja WHERE vwcg_Section = ? AND vwcg_User = ?",
        {com::Variant(section), com::Variant(int32_t{kHostUser})});
    if (rs->EndOfFile()) return {};
    com::Variant v = rs->Fields()->Item(LONG{0})->Value();
    if (v.vt != (VT_ARRAY | VT_UI1)) return {};
    void* data = nullptr;
    SafeArrayAccessData(v.parray, &data);
    std::vector<uint8_t> out(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + v.parray->rgsabound[0].cElements);
    SafeArrayUnaccessData(v.parray);
    return out;
  }

  SettingsFolder settings_;
  host::testing::TestDatabase db;
  com::ComPtr<host::HostInstance> instance;
  std::vector<DWORD> cookies_;
};

// Appends the bytes of a counted text as the window state holds it: the
// length in four bytes, then the UTF-16 units, low byte first.
inline void AppendCountedText(std::vector<uint8_t>& out, std::wstring_view t) {
  const uint32_t n = static_cast<uint32_t>(t.size());
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(n >> (8 * i)));
  for (wchar_t c : t) {
    out.push_back(static_cast<uint8_t>(c & 0xFF));
    out.push_back(static_cast<uint8_t>((c >> 8) & 0xFF));
  }
}

}  // namespace svctest
