// Test fixtures of the payroll parameters: a company database with a user,
// the host instance over it, stand-ins for the payout and bill tables the
// parameters ask about, two employees with opening balances and the
// implementation-data class registered by its class id.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "host/data/instance_part.h"
#include "host/instance.h"
#include "host/instance_testdb.h"
#include "payroll/params/params.h"
#include "platform/com/classtable.h"
#include "platform/com/datetime.h"
#include "platform/db/ado.h"
#include "platform/db/internal.h"

namespace payroll::params::testing {

using com::ComPtr;
using com::Variant;

inline DATE day(int y, int m, int d = 1) {
  DATE out = 0;
  com::date_from_parts(y, m, d, 0, 0, 0, &out);
  return out;
}

class ParamsFixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    host::data::install();
    cookie = com::register_class(CLSID_CoDaneWdrozeniowePQV, L"Pavento.DaneWdrozeniowe.1", L"Pavento.DaneWdrozeniowe",
                                 [](REFIID r, void** p) { return CreateDaneWdrozeniowe(nullptr, r, p); });
  }
  static void TearDownTestSuite() {
    if (cookie) com::revoke_class(cookie);
    cookie = 0;
    host::set_data_provider_maker({});
  }
  static inline DWORD cookie = 0;

  void SetUp() override {
    exec(L"INSERT INTO host_Uzytkownik (hus_Id, hus_Login, hus_Nazwa) VALUES (1, N'admin', N'Administrator')");
    instance = host::HostInstance::Open(db.path(), 1);
  }
  void TearDown() override { instance.reset(); }

  void exec(const std::wstring& sql) { connection->Execute(sql, nullptr, db::adExecuteNoRecords); }
  Variant value(const std::wstring& sql) {
    auto rs = connection->Execute(sql);
    return rs->Fields()->Item(LONG{0})->Value();
  }
  LONG scalar(const std::wstring& sql) {
    Variant v = value(sql);
    return v.is_empty_or_null() ? 0 : v.to_long();
  }
  IUnknown* provider() { return static_cast<IPtxInstance*>(instance.get()); }
  // A statement straight to the database (triggers that make a write fail).
  void sqlite(const std::string& sql) {
    char* err = nullptr;
    EXPECT_EQ(sqlite3_exec(connection->state().db, sql.c_str(), nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
    sqlite3_free(err);
  }

  host::testing::TestDatabase db;
  ComPtr<db::Connection> connection = db.connect();
  ComPtr<host::HostInstance> instance;
};

}  // namespace payroll::params::testing

namespace payroll::params::testing {

// The five monthly families and the nineteen start-year columns.
inline const wchar_t* const kFamilies[] = {L"pbo_ChorPodst", L"pbo_ChorWPodst", L"pbo_UrSklSt", L"pbo_UrSklZm",
                                           L"pbo_UrGodz"};
inline const wchar_t* const kYearColumns[] = {
    L"pbo_PrzychodW", L"pbo_ZaliczkiW", L"pbo_KUPW",    L"pbo_SklSpolW", L"pbo_PrzychodR",      L"pbo_ZaliczkiR",
    L"pbo_KUPR",      L"pbo_SklSpolR",  L"pbo_PodstEmRe", L"pbo_SklZdr", L"pbo_SklZdr2",        L"pbo_DniChorobowe",
    L"pbo_Przychod",  L"pbo_Zaliczki",  L"pbo_KUP",     L"pbo_SklSpol",  L"pbo_PodstFEP",       L"pbo_KosztyPrawAutor",
    L"pbo_ZwolZPIT"};
// Columns the clearing must leave alone (besides the monthly families).
inline const wchar_t* const kKeptColumns[] = {L"pbo_UrlopWyp",         L"pbo_UrlopDobowyWymiar", L"pbo_CiagloscZasChor",
                                              L"pbo_ChorobaWOst3Mies", L"pbo_ChorobaMiesiac",    L"pbo_ChorobaPodstawa",
                                              L"pbo_PodstEmReW",       L"pbo_SklZdrW"};

// The value an employee's opening balances hold in a family's month (a
// yes/no family follows a pattern no shift of 1 to 11 reproduces).
inline LONG monthly(LONG employee, size_t family, LONG month) {
  if (family == 1) {
    static const bool kPattern[] = {true, true, false, true, false, false, true, false, false, false, true, false};
    return kPattern[month - 1] != (employee == 2) ? 1 : 0;
  }
  return employee * 10000 + static_cast<LONG>(family) * 100 + month;
}

class OpeningFixture : public ParamsFixture {
 protected:
  static LONG kept(LONG employee, const std::wstring& column) {
    if (column == L"pbo_ChorobaMiesiac") return -2;
    if (column == L"pbo_CiagloscZasChor" || column == L"pbo_ChorobaWOst3Mies") return 1;
    return employee * 7 + 1;
  }
  void SetUp() override {
    ParamsFixture::SetUp();
    rows();
  }
  // Two employees with opening balances distinct in every column.
  void rows() {
    for (LONG e : {1, 2}) {
      const std::wstring id = std::to_wstring(e);
      exec(L"INSERT INTO pr_Pracownik (pr_Id, pr_Imie, pr_Nazwisko) VALUES (" + id + L", N'Jan', N'Kowalski" + id +
           L"')");
      std::wstring cols = L"pbo_Id, pbo_IdPracownika", vals = id + L", " + id;
      for (size_t f = 0; f < 5; ++f)
        for (LONG m = 1; m <= 12; ++m) {
          cols += std::wstring(L", ") + kFamilies[f] + std::to_wstring(m);
          vals += L", " + std::to_wstring(monthly(e, f, m));
        }
      LONG n = 1;
      for (const wchar_t* c : kYearColumns) {
        cols += std::wstring(L", ") + c;
        vals += L", " + std::to_wstring(e * 1000 + n++);
      }
      for (const wchar_t* c : kKeptColumns) {
        cols += std::wstring(L", ") + c;
        vals += L", " + std::to_wstring(kept(e, c));
      }
      exec(L"INSERT INTO pr_BO (" + cols + L") VALUES (" + vals + L")");
    }
  }
  // The monthly families of both employees are the fixture's values shifted by k.
  void expect_shifted(LONG k) {
    for (LONG e : {1, 2})
      for (size_t f = 0; f < 5; ++f)
        for (LONG i = 1; i <= 12; ++i) {
          const LONG j = i + k;
          const LONG want = j >= 1 && j <= 12 ? monthly(e, f, j) : 0;
          const LONG got = column(e, kFamilies[f] + std::to_wstring(i));
          EXPECT_EQ(f == 1 ? LONG{got != 0} : got, want) << e << " " << kFamilies[f] << i;
        }
  }
  LONG column(LONG employee, const std::wstring& name) {
    return scalar(L"SELECT " + name + L" FROM pr_BO WHERE pbo_IdPracownika = " + std::to_wstring(employee));
  }
  // Every value of pr_BO of both employees, by column name.
  std::vector<std::pair<std::wstring, Variant>> snapshot() {
    std::vector<std::pair<std::wstring, Variant>> out;
    auto rs = connection->Execute(L"SELECT * FROM pr_BO ORDER BY pbo_Id");
    for (; !rs->EndOfFile(); rs->MoveNext())
      for (LONG i = 0; i < rs->Fields()->Count(); ++i)
        out.emplace_back(rs->Fields()->Item(i)->Name(), rs->Fields()->Item(i)->Value());
    return out;
  }
  ComPtr<IDaneWdrozeniowePQV> data() {
    ComPtr<IDaneWdrozeniowePQV> d;
    EXPECT_EQ(CreateDaneWdrozeniowe(nullptr, iid_of<IDaneWdrozeniowePQV>(), d.put_void()), S_OK);
    return d;
  }
};

}  // namespace payroll::params::testing
