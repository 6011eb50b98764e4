// GetAmountByCode and GetComponentSumsGrouped on a list of 1,000 payouts of
// as many employees, each with a cost card of three positions, over 50 cost
// centres and 200 orders; each payout has two pay-component values, one
// split by its own cost centre, one by the card.
#include <benchmark/benchmark.h>

#include <string>

#include "host/data/instance_part.h"
#include "host/instance.h"
#include "host/instance_testdb.h"
#include "payroll/lists/lista.h"
#include "payroll/lists/register.h"
#include "platform/com/classtable.h"

namespace {

using com::ComPtr;
using com::Variant;

// Asks for no affected-row count and, through adExecuteNoRecords, no recordset, as the seeding
// reads nothing back.
void Exec(db::Connection& c, const std::wstring& sql) { c.Execute(sql, nullptr, db::adExecuteNoRecords); }

// The connection is opened from db, so db must stay declared first; the instance and the list come
// last because they need the seeded database and the registered classes.
struct Company {
  host::testing::TestDatabase db;
  ComPtr<db::Connection> connection = db.connect();
  std::vector<DWORD> classes;
  ComPtr<host::HostInstance> instance;
  ComPtr<payroll::lists::CCoListaPlacPQV> list;

  Company() {
    host::data::install();
    classes = payroll::lists::register_list_classes();
    auto& c = *connection;
    Exec(c, L"INSERT INTO host_Uzytkownik (hus_Id, hus_Login, hus_Nazwa) VALUES (1, N'admin', N'Admin')");
    Exec(c, L"INSERT INTO plb_ListaPlac (lp_Id, lp_Numer, lp_Tytul, lp_Miesiac, lp_DataWyplaty) VALUES "
            L"(1, N'LP/1', N'Lista', '2024-07-31 00:00:00', '2024-07-31 00:00:00')");
    // Coefficient number 1 makes code 51 split by kkwp_Wsp1; with 0 the amount would stay
    // undivided and the benchmark would miss the card split.
    Exec(c, L"UPDATE kw_Parametr SET kwpr_BruttoDuze = 1");
    // One transaction holds all the bulk inserts, 7 statements per employee, instead of committing
    // each. It ends before the instance opens the database by its path, so Load finds committed
    // rows.
    c.BeginTrans();
    for (int m = 1; m <= 50; ++m) Exec(c, L"INSERT INTO st_MPK (stm_Id, stm_Symbol) VALUES (" + std::to_wstring(m) + L", N'M')");
    for (int z = 1; z <= 200; ++z)
      Exec(c, L"INSERT INTO zlp__Zlecenie (zlpz_Id, zlpz_Symbol) VALUES (" + std::to_wstring(z) + L", N'Z')");
    // Component 9001 (type 0) goes whole to cost centre 7; 9002 (type 1) is split by coefficient 1
    // of the card.
    Exec(c, L"INSERT INTO plb_Skladnik (sp_Id, sp_Nazwa, sp_KWTyp, sp_KWMPK, sp_KWWspolczynnik) VALUES "
            L"(9001, N'A', 0, 7, 0), (9002, N'B', 1, NULL, 1)");
    int position = 0;
    for (int i = 1; i <= 1000; ++i) {
      const std::wstring n = std::to_wstring(i);
      Exec(c, L"INSERT INTO plb_Umowa (up_Id, up_IdPracownika, up_Numer, up_DataOd) VALUES (" + n + L", " + n +
                  L", N'U', '2020-01-01 00:00:00')");
      Exec(c, L"INSERT INTO plb_Wyplata (wyp_Id, wyp_IdListyPlac, wyp_IdUmowy, wyp_BruttoDuze) VALUES (" + n + L", 1, " +
                  n + L", " + std::to_wstring(4000 + i) + L".37)");
      // Ids 2i and 2i+1 keep the two values of each payout unique: 2 and 3 for the first, 4 and 5
      // for the second.
      Exec(c, L"INSERT INTO plb_WyplataSkladnik (wyps_Id, wyps_IdWyplaty, wyps_IdSkladnika, wyps_WartoscFin) VALUES (" +
                  std::to_wstring(2 * i) + L", " + n + L", 9001, 100.01), (" + std::to_wstring(2 * i + 1) + L", " + n +
                  L", 9002, " + std::to_wstring(3000 + i) + L".05)");
      Exec(c, L"INSERT INTO kw__Karta (kkw_Id, kkw_IdPracownika, kkw_Miesiac) VALUES (" + n + L", " + n +
                  L", '2024-07-01 00:00:00')");
      // The remainders keep centres in 1 to 50 and orders in 1 to 200, the rows inserted above.
      // Employee 1 gets centres 2, 3, 4 and orders 4, 5, 6; the coefficients 1, 2, 3 give shares
      // of 1/6, 2/6 and 3/6.
      for (int k = 0; k < 3; ++k)
        Exec(c, L"INSERT INTO kw_Pozycja (kkwp_Id, kkwp_IdKarty, kkwp_MPK, kkwp_Zlecenie, kkwp_Wsp1) VALUES (" +
                    std::to_wstring(++position) + L", " + n + L", " + std::to_wstring(1 + (i + k) % 50) + L", " +
                    std::to_wstring(1 + (i * 3 + k) % 200) + L", " + std::to_wstring(k + 1) + L")");
    }
    c.CommitTrans();
    instance = host::HostInstance::Open(db.path(), 1);
    list = ComPtr<payroll::lists::CCoListaPlacPQV>(new CPtxComObject<payroll::lists::CCoListaPlacPQV>());
    if (list->GetItem()->Load(static_cast<IPtxInstance*>(instance.get()), Variant(int32_t{1})) != S_OK)
      throw std::runtime_error("the list does not load");
  }
  // The list goes before the instance it was loaded from, and both before their classes are
  // revoked.
  ~Company() {
    list.reset();
    instance.reset();
    for (DWORD k : classes) com::revoke_class(k);
  }
};

// Built on the first call and shared by both benchmarks, which call it ahead of their timed loops
// so that seeding is not measured.
Company& company() {
  static Company c;
  return c;
}

// With all three keys chosen, each card position yields its own row, 3,000 in all. The result is
// released inside the loop, so its release is timed too.
void BM_GetAmountByCode(benchmark::State& state) {
  auto& c = company();
  for (auto _ : state) {
    ComPtr<IUnknown> rs;
    if (c.list->GetAmountByCode(51, VARIANT_TRUE, VARIANT_TRUE, VARIANT_TRUE, rs.put()) != S_OK)
      state.SkipWithError("GetAmountByCode failed");
    benchmark::DoNotOptimize(rs.get());
  }
}
BENCHMARK(BM_GetAmountByCode)->Unit(benchmark::kMillisecond);

// Yields 4,000 rows: one per employee for component 9001 and three for 9002.
void BM_GetComponentSumsGrouped(benchmark::State& state) {
  auto& c = company();
  for (auto _ : state) {
    ComPtr<IUnknown> rs;
    if (c.list->GetComponentSumsGrouped(VARIANT_TRUE, VARIANT_TRUE, VARIANT_TRUE, rs.put()) != S_OK)
      state.SkipWithError("GetComponentSumsGrouped failed");
    benchmark::DoNotOptimize(rs.get());
  }
}
BENCHMARK(BM_GetComponentSumsGrouped)->Unit(benchmark::kMillisecond);

}  // namespace
