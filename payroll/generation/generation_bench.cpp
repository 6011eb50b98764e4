// One month's payouts of a company generated, calculated and saved, one
// transaction per payout as a generator runs them, on a file database; beside
// the floor: the same plb_Wyplata, plb_WyplataSkladnik and wyp_Sledz rows
// written by prepared statements in one transaction per payout.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/data/instance_part.h"
#include "host/instance.h"
#include "host/instance_testdb.h"
#include "base/object/connection.h"
#include "host/memory.h"
#include "host/payroll/calls.h"
#include "host/payroll/components.h"
#include "host/payroll/contractpay.h"
#include "host/rates_service.h"
#include "payroll/generation/install.h"
#include "payroll/generation/paysetsource_testing.h"
#include "payroll/lists/register.h"
#include "payroll/payout/wyplata.h"
#include "platform/com/classtable.h"
#include "platform/com/datetime.h"
#include "platform/com/error.h"
#include "platform/db/transaction.h"
#include "platform/db/vfs.h"

namespace {

using com::ComPtr;
using payout::CCoWyplataPQV;

DATE BenchDay(int y, int m, int d) {
  DATE t = 0;
  com::date_from_parts(y, m, d, 0, 0, 0, &t);
  return t;
}

void BenchExec(db::Connection& c, const std::wstring& sql) { c.Execute(sql, nullptr, db::adExecuteNoRecords); }

// A company of n employees, each with a contract from 2025 at 5000.00 +
// (i mod 50) x 100.00 a month through its pay set, and the list of
// February 2026.
struct Company {
  host::testing::TestDatabase db;
  ComPtr<db::Connection> connection = db.connect();
  std::vector<LONG> paySets;
  LONG list = 1;

  explicit Company(int n) {
    BenchExec(*connection, L"INSERT INTO host_Uzytkownik (hus_Id, hus_Login, hus_Nazwa) VALUES (1, N'admin', N'Admin')");
    BenchExec(*connection, L"INSERT INTO plb_ListaPlac (lp_Id, lp_Numer, lp_Tytul, lp_Miesiac, lp_DataWyplaty) VALUES "
                           L"(1, N'LP/1', N'Lista', '2026-02-01 00:00:00', '2026-02-27 00:00:00')");
    connection->BeginTrans();
    for (int i = 0; i < n; ++i) {
      host::payroll::EmployeeData e;
      e.first_name = L"Jan";
      e.surname = L"Nowak" + std::to_wstring(i);
      e.born = host::payroll::day_of(BenchDay(1960 + i % 40, 1 + i % 12, 1 + i % 28));
      host::payroll::ContractPay k;
      k.contract.employee = host::payroll::add_employee(*connection, e);
      k.contract.from = host::payroll::day_of(BenchDay(2025, 1, 1));
      k.salary = (5000 + (i % 50) * 100) * int64_t{10000};
      const LONG contract = host::payroll::add_contract_with_pay(*connection, k);
      auto rs = connection->Execute(L"SELECT upz_Id FROM plb_UmowaZestaw WHERE upz_IdUmowy = " + std::to_wstring(contract));
      paySets.push_back(rs->Fields()->Item(LONG{0})->Value().to_long());
    }
    connection->CommitTrans();
  }
};

struct Host {
  DWORD rates = 0;
  std::vector<DWORD> classes;
  Host() {
    // As the program runs: the components' call log is for tests.
    host::payroll::record_calls(false);
    host::keep_freed_memory();
    host::data::install();
    rates = host::register_rates_service();
    classes = host::payroll::register_payroll_classes();
    for (DWORD c : ::payroll::lists::register_list_classes()) classes.push_back(c);
    payout::PayoutHooks h;
    payroll::generation::Install(h);
    payout::SetPayoutHooks(h);
  }
  ~Host() {
    payout::SetPayoutHooks({});
    for (DWORD c : classes) com::revoke_class(c);
    com::revoke_class(rates);
  }
};

// A pay set's payout made as a generator makes it: New from the pay-set
// generator's answers inside a transaction of the company's connection, so
// that its reads see one state, then Save in a transaction of its own.
HRESULT MakePayout(LONG list, LONG paySet, CCoWyplataPQV& p, IUnknown* provider) {
  auto source = payroll::testing::MakePaySetSource(list, paySet);
  return com::guard([&] {
    {
      db::TransactionScope reading(*pavento::FactoryConnection(provider));
      const HRESULT hr = p.GetItem()->New(provider, com::Variant(source.get()));
      if (FAILED(hr)) return hr;
      reading.Commit();
    }
    return p.GetItem()->Save();
  });
}

void GeneratePayouts(benchmark::State& state) {
  static Host host;
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    auto company = std::make_unique<Company>(n);
    ComPtr<host::HostInstance> instance = host::HostInstance::Open(company->db.path(), 1);
    IUnknown* provider = static_cast<IPtxInstance*>(instance.get());
    state.ResumeTiming();
    for (LONG set : company->paySets) {
      ComPtr<CCoWyplataPQV> p(new CPtxComObject<CCoWyplataPQV>());
      if (FAILED(MakePayout(company->list, set, *p, provider))) {
        state.SkipWithError(com::to_utf8(com::take_error_description()).c_str());
        return;
      }
    }
    state.PauseTiming();
    auto rs = company->connection->Execute(L"SELECT COUNT(*) FROM plb_Wyplata");
    if (rs->Fields()->Item(LONG{0})->Value().to_long() != n) state.SkipWithError("not every payout saved");
    rs.reset();
    instance.reset();
    // Closing the company (its last checkpoint) and removing its files is
    // no part of the payouts.
    company.reset();
    state.ResumeTiming();
  }
  // seconds per (employees / 1000): milliseconds per employee
  state.counters["ms_per_employee"] = benchmark::Counter(static_cast<double>(n) * state.iterations() / 1000.0,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(GeneratePayouts)->Arg(1000)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor: one generated payout's rows (plb_Wyplata with its tracking
// text, its plb_WyplataSkladnik rows) copied n times through prepared
// statements, one transaction per payout.
void PreparedFloor(benchmark::State& state) {
  static Host host;
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    auto company = std::make_unique<Company>(1);
    {
      ComPtr<host::HostInstance> instance = host::HostInstance::Open(company->db.path(), 1);
      ComPtr<CCoWyplataPQV> p(new CPtxComObject<CCoWyplataPQV>());
      if (FAILED(MakePayout(company->list, company->paySets[0], *p, static_cast<IPtxInstance*>(instance.get())))) {
        state.SkipWithError("the model payout failed");
        return;
      }
    }
    sqlite3* db = nullptr;
    // Through the data layer's own file layer, as the payouts are written.
    sqlite3_open_v2(company->db.path().c_str(), &db, SQLITE_OPEN_READWRITE, db::detail::coalescing_vfs());
    sqlite3_busy_timeout(db, 5000);
    // As durable as the data layer's connections: WAL, synchronous=NORMAL.
    sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    // The column lists of the two tables but the ids, and statements
    // copying the model rows under new ids.
    auto columns = [&](const char* table, const char* skip) {
      std::string out;
      sqlite3_stmt* st = nullptr;
      sqlite3_prepare_v2(db, (std::string("SELECT name FROM pragma_table_info('") + table + "')").c_str(), -1, &st, nullptr);
      while (sqlite3_step(st) == SQLITE_ROW) {
        std::string name = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        if (name == skip) continue;
        out += (out.empty() ? "" : ", ") + name;
      }
      sqlite3_finalize(st);
      return out;
    };
    const std::string wc = columns("plb_Wyplata", "wyp_Id"), sc = columns("plb_WyplataSkladnik", "wyps_Id");
    // Values read once from the model and bound each time, as a generator
    // writing its own rows would.
    auto read_row = [&](const std::string& sql) {
      std::vector<std::vector<sqlite3_value*>> rows;
      sqlite3_stmt* st = nullptr;
      sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
      while (sqlite3_step(st) == SQLITE_ROW) {
        std::vector<sqlite3_value*> row;
        for (int i = 0; i < sqlite3_column_count(st); ++i) row.push_back(sqlite3_value_dup(sqlite3_column_value(st, i)));
        rows.push_back(std::move(row));
      }
      sqlite3_finalize(st);
      return rows;
    };
    auto wrow = read_row("SELECT " + wc + " FROM plb_Wyplata WHERE wyp_Id = 1");
    auto srows = read_row("SELECT " + sc.substr(0) + " FROM plb_WyplataSkladnik WHERE wyps_IdWyplaty = 1");
    auto placeholders = [](size_t k) {
      std::string q;
      for (size_t i = 0; i < k; ++i) q += i ? ", ?" : "?";
      return q;
    };
    sqlite3_stmt *insw = nullptr, *inss = nullptr, *begin = nullptr, *commit = nullptr;
    sqlite3_prepare_v2(db, ("INSERT INTO plb_Wyplata (wyp_Id, " + wc + ") VALUES (?, " + placeholders(wrow[0].size()) + ")").c_str(),
                       -1, &insw, nullptr);
    sqlite3_prepare_v2(db, ("INSERT INTO plb_WyplataSkladnik (wyps_Id, " + sc + ") VALUES (?, " +
                            placeholders(srows.empty() ? 0 : srows[0].size()) + ")").c_str(),
                       -1, &inss, nullptr);
    sqlite3_prepare_v2(db, "BEGIN IMMEDIATE", -1, &begin, nullptr);
    sqlite3_prepare_v2(db, "COMMIT", -1, &commit, nullptr);
    int wypIdColumn = -1;
    {
      int i = 0;
      for (size_t at = 0, next; at != std::string::npos; at = next == std::string::npos ? next : next + 2, ++i) {
        next = sc.find(", ", at);
        if (sc.substr(at, next == std::string::npos ? std::string::npos : next - at) == "wyps_IdWyplaty") wypIdColumn = i;
      }
    }
    state.ResumeTiming();
    int64_t nextRow = 1000;
    for (int e = 0; e < n; ++e) {
      sqlite3_step(begin);
      sqlite3_reset(begin);
      const int64_t id = 100 + e;
      sqlite3_bind_int64(insw, 1, id);
      for (size_t i = 0; i < wrow[0].size(); ++i) sqlite3_bind_value(insw, static_cast<int>(i) + 2, wrow[0][i]);
      if (sqlite3_step(insw) != SQLITE_DONE) {
        state.SkipWithError(sqlite3_errmsg(db));
        return;
      }
      sqlite3_reset(insw);
      for (const auto& r : srows) {
        sqlite3_bind_int64(inss, 1, nextRow++);
        for (size_t i = 0; i < r.size(); ++i) {
          if (static_cast<int>(i) == wypIdColumn) sqlite3_bind_int64(inss, static_cast<int>(i) + 2, id);
          else sqlite3_bind_value(inss, static_cast<int>(i) + 2, r[i]);
        }
        sqlite3_step(inss);
        sqlite3_reset(inss);
      }
      sqlite3_step(commit);
      sqlite3_reset(commit);
    }
    state.PauseTiming();
    for (auto* st : {insw, inss, begin, commit}) sqlite3_finalize(st);
    for (auto& r : wrow)
      for (auto* v : r) sqlite3_value_free(v);
    for (auto& r : srows)
      for (auto* v : r) sqlite3_value_free(v);
    sqlite3_close(db);
    company.reset();
    state.ResumeTiming();
  }
  // seconds per (employees / 1000): milliseconds per employee
  state.counters["ms_per_employee"] = benchmark::Counter(static_cast<double>(n) * state.iterations() / 1000.0,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(PreparedFloor)->Arg(1000)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
