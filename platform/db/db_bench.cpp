// Recordsets against raw SQLite: opening and walking 10,000 rows of 20
// columns, and writing 10,000 new rows.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <cwctype>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/db/ado.h"
#include "platform/db/transaction.h"

namespace {

constexpr int kRows = 10000;
constexpr int kColumns = 20;

const char* kCreate =
    "CREATE TABLE %s (id int PRIMARY KEY, n1 int, n2 int, n3 int, n4 smallint, m1 money, m2 money, m3 money, "
    "d1 datetime, d2 datetime, d3 datetime, s1 nvarchar(50), s2 nvarchar(50), s3 nvarchar(50), s4 nvarchar(50), "
    "s5 nvarchar(50), s6 nvarchar(50), b1 bit, b2 bit, f1 float)";

// The database lives in a folder of its own, removed at exit.
struct BenchFolder {
  std::string dir;
  BenchFolder() {
    dir = (std::filesystem::temp_directory_path() / "pavento_db_bench_XXXXXX").string();
    if (!mkdtemp(dir.data())) std::abort();
  }
  ~BenchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

std::string path() {
  static BenchFolder folder;
  return folder.dir + "/bench.db";
}

sqlite3* open_raw() {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path().c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
    std::abort();
  sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr);
  return db;
}

void exec(sqlite3* db, const std::string& sql) {
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) std::abort();
}

std::string create(const char* table) {
  char buf[1024];
  std::snprintf(buf, sizeof buf, kCreate, table);
  return buf;
}

// Binds the values of row i (as the data layer stores them) to an INSERT of 20 places.
void bind_row(sqlite3_stmt* st, int i) {
  sqlite3_bind_int(st, 1, i);
  for (int k = 0; k < 3; ++k) sqlite3_bind_int(st, 2 + k, i * (k + 3));
  sqlite3_bind_int(st, 5, i % 30000);
  for (int k = 0; k < 3; ++k) sqlite3_bind_double(st, 6 + k, (i * 1234 + k) / 100.0);
  for (int k = 0; k < 3; ++k) sqlite3_bind_text(st, 9 + k, "2024-05-31 12:30:00", -1, SQLITE_STATIC);
  static const char* texts[] = {"Kowalski", "Nowak", "Wi\xC5\x9Bniewska", "Zieli\xC5\x84ski", "Lewandowska", "Kami\xC5\x84ski"};
  for (int k = 0; k < 6; ++k) sqlite3_bind_text(st, 12 + k, texts[(i + k) % 6], -1, SQLITE_STATIC);
  sqlite3_bind_int(st, 18, i % 2);
  sqlite3_bind_int(st, 19, (i + 1) % 2);
  sqlite3_bind_double(st, 20, i * 0.5);
}

void fill(sqlite3* db, const char* table, int rows) {
  exec(db, "BEGIN");
  sqlite3_stmt* st = nullptr;
  std::string sql = std::string("INSERT INTO ") + table + " VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
  sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
  for (int i = 0; i < rows; ++i) {
    bind_row(st, i);
    if (sqlite3_step(st) != SQLITE_DONE) std::abort();
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  exec(db, "COMMIT");
}

void ensure_source() {
  static bool done = [] {
    sqlite3* db = open_raw();
    exec(db, "DROP TABLE IF EXISTS wide; DROP TABLE IF EXISTS target;");
    exec(db, create("wide"));
    exec(db, create("target"));
    fill(db, "wide", kRows);
    sqlite3_close(db);
    return true;
  }();
  (void)done;
}

com::ComPtr<db::Connection> connection() {
  ensure_source();
  com::ComPtr<db::Connection> c = db::Connection::Create();
  c->Open(com::from_utf8(path()));
  return c;
}

void BM_OpenAndWalk_Recordset(benchmark::State& state) {
  auto conn = connection();
  int64_t checksum = 0;
  for (auto _ : state) {
    auto rs = db::Recordset::Create();
    rs->CursorLocation(db::adUseClient);
    rs->Open(L"SELECT * FROM wide", conn, db::adOpenStatic, db::adLockReadOnly, db::adCmdText);
    com::ComPtr<db::Fields> fields = rs->Fields();
    for (; !rs->EndOfFile(); rs->MoveNext()) {
      for (LONG i = 0; i < kColumns; ++i) {
        com::Variant v = fields->Item(i)->Value();
        checksum += v.vt;
      }
    }
  }
  benchmark::DoNotOptimize(checksum);
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_OpenAndWalk_Recordset)->Unit(benchmark::kMillisecond);

void BM_OpenAndWalk_RecordsetByName(benchmark::State& state) {
  auto conn = connection();
  static const wchar_t* names[] = {L"id", L"n1", L"n2", L"n3", L"n4", L"m1", L"m2", L"m3", L"d1", L"d2",
                                   L"d3", L"s1", L"s2", L"s3", L"s4", L"s5", L"s6", L"b1", L"b2", L"f1"};
  int64_t checksum = 0;
  for (auto _ : state) {
    auto rs = db::Recordset::Create();
    rs->Open(L"SELECT * FROM wide", conn, db::adOpenStatic, db::adLockReadOnly, db::adCmdText);
    for (; !rs->EndOfFile(); rs->MoveNext())
      for (const wchar_t* name : names) checksum += rs->Fields()->Item(name)->Value().vt;
  }
  benchmark::DoNotOptimize(checksum);
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_OpenAndWalk_RecordsetByName)->Unit(benchmark::kMillisecond);

// Ordering 10,000 rows by two text columns: Arg(0) compares bytes (a table made by SQLite
// directly), Arg(1) the Polish collation the layer gives the text columns of a table it makes.
void BM_OrderByText(benchmark::State& state) {
  auto conn = connection();
  const bool collated = state.range(0) != 0;
  if (collated) {
    conn->Execute(L"DROP TABLE IF EXISTS wide_pl", nullptr, db::adExecuteNoRecords);
    conn->Execute(com::from_utf8(create("wide_pl")), nullptr, db::adExecuteNoRecords);
    conn->Execute(L"INSERT INTO wide_pl SELECT * FROM wide", nullptr, db::adExecuteNoRecords);
  }
  const std::wstring sql = std::wstring(L"SELECT id, s1 FROM ") + (collated ? L"wide_pl" : L"wide") + L" ORDER BY s1, s2, id";
  int64_t checksum = 0;
  for (auto _ : state) {
    auto rs = db::Recordset::Create();
    rs->CursorLocation(db::adUseClient);
    rs->Open(sql, conn, db::adOpenStatic, db::adLockReadOnly, db::adCmdText);
    com::ComPtr<db::Fields> fields = rs->Fields();
    for (; !rs->EndOfFile(); rs->MoveNext()) checksum += fields->Item(LONG{0})->Value().lVal;
  }
  benchmark::DoNotOptimize(checksum);
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_OrderByText)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Fields found by name among 200 of a payout's kind ("wyp_..."), written as
// the table's columns are and in capitals.
void BM_FieldsByName(benchmark::State& state) {
  auto rs = db::Recordset::Create();
  com::ComPtr<db::Fields> f = rs->Fields();
  std::vector<std::wstring> names;
  for (int i = 0; i < 200; ++i) names.push_back(L"wyp_Kolumna" + std::to_wstring(i) + (i % 3 ? L"Kwota" : L"Podstawa"));
  for (const auto& n : names) f->Append(n, db::adInteger);
  rs->Open();
  std::vector<std::wstring> asked = names;
  for (size_t i = 0; i < asked.size(); i += 2)
    for (wchar_t& c : asked[i]) c = static_cast<wchar_t>(std::towupper(c));
  int64_t checksum = 0;
  for (auto _ : state)
    for (const auto& n : asked) checksum += reinterpret_cast<intptr_t>(f->Item(n.c_str()));
  benchmark::DoNotOptimize(checksum);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(asked.size()));
}
BENCHMARK(BM_FieldsByName);

void BM_OpenAndWalk_Raw(benchmark::State& state) {
  ensure_source();
  sqlite3* db = open_raw();
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "SELECT * FROM wide", -1, &st, nullptr);
  int64_t checksum = 0;
  for (auto _ : state) {
    while (sqlite3_step(st) == SQLITE_ROW) {
      for (int i = 0; i < kColumns; ++i) {
        switch (sqlite3_column_type(st, i)) {
          case SQLITE_INTEGER: checksum += sqlite3_column_int64(st, i); break;
          case SQLITE_FLOAT: checksum += static_cast<int64_t>(sqlite3_column_double(st, i)); break;
          case SQLITE_TEXT: checksum += sqlite3_column_text(st, i)[0] + sqlite3_column_bytes(st, i); break;
          default: break;
        }
      }
    }
    sqlite3_reset(st);
  }
  benchmark::DoNotOptimize(checksum);
  sqlite3_finalize(st);
  sqlite3_close(db);
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_OpenAndWalk_Raw)->Unit(benchmark::kMillisecond);

// Rows added with AddNew and field values, then written; `add` says whether the adding is timed.
void batch_insert(benchmark::State& state, bool time_adding) {
  auto conn = connection();
  static const wchar_t* texts[] = {L"Kowalski", L"Nowak", L"Wi\u015bniewska", L"Zieli\u0144ski", L"Lewandowska",
                                   L"Kami\u0144ski"};
  for (auto _ : state) {
    state.PauseTiming();
    conn->Execute(L"DELETE FROM target");
    auto rs = db::Recordset::Create();
    rs->CursorLocation(db::adUseClient);
    rs->Open(L"SELECT * FROM target", conn, db::adOpenStatic, db::adLockBatchOptimistic, db::adCmdText);
    if (time_adding) state.ResumeTiming();
    com::ComPtr<db::Fields> f = rs->Fields();
    com::Variant date = com::Variant::from_date(45443.520833333336);
    for (int i = 0; i < kRows; ++i) {
      rs->AddNew();
      f->Item(LONG{0})->Value(i);
      for (LONG k = 0; k < 3; ++k) f->Item(1 + k)->Value(static_cast<int32_t>(i * (k + 3)));
      f->Item(LONG{4})->Value(static_cast<int16_t>(i % 30000));
      for (LONG k = 0; k < 3; ++k) f->Item(5 + k)->Value(com::Variant::currency((i * 1234LL + k) * 100));
      for (LONG k = 0; k < 3; ++k) f->Item(8 + k)->Value(date);
      for (LONG k = 0; k < 6; ++k) f->Item(11 + k)->Value(texts[(i + k) % 6]);
      f->Item(LONG{17})->Value(i % 2 == 1);
      f->Item(LONG{18})->Value((i + 1) % 2 == 1);
      f->Item(LONG{19})->Value(i * 0.5);
    }
    rs->Update();
    if (!time_adding) state.ResumeTiming();
    rs->UpdateBatch();
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_BatchInsert_AddNewAndUpdateBatch(benchmark::State& state) { batch_insert(state, true); }
BENCHMARK(BM_BatchInsert_AddNewAndUpdateBatch)->Unit(benchmark::kMillisecond);

void BM_BatchInsert_UpdateBatchOnly(benchmark::State& state) { batch_insert(state, false); }
BENCHMARK(BM_BatchInsert_UpdateBatchOnly)->Unit(benchmark::kMillisecond);

void BM_BatchInsert_Raw(benchmark::State& state) {
  ensure_source();
  sqlite3* db = open_raw();
  for (auto _ : state) {
    state.PauseTiming();
    exec(db, "DELETE FROM target");
    state.ResumeTiming();
    fill(db, "target", kRows);
  }
  sqlite3_close(db);
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_BatchInsert_Raw)->Unit(benchmark::kMillisecond);

// One row by its id, as the system reads a record: Arg(0) a new literal each
// time (a text printed with the id), Arg(1) the same text again and again.
// Inside a transaction, so that the locking of each statement's own does not
// hide the layer's cost.
void BM_SelectOneRowById(benchmark::State& state) {
  auto conn = connection();
  conn->BeginTrans();
  const bool same = state.range(0) != 0;
  int64_t checksum = 0;
  int id = 0;
  for (auto _ : state) {
    id = same ? 17 : (id + 7919) % kRows;  // all ids before one comes again
    auto rs = db::Recordset::Create();
    rs->CursorLocation(db::adUseClient);
    rs->Open(L"SELECT id, n1, m1, s1 FROM wide WHERE id = " + std::to_wstring(id), conn, db::adOpenStatic,
             db::adLockBatchOptimistic, db::adCmdText);
    checksum += rs->Fields()->Item(LONG{1})->Value().lVal;
  }
  conn->CommitTrans();
  benchmark::DoNotOptimize(checksum);
}
BENCHMARK(BM_SelectOneRowById)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_SelectOneRowById_Raw(benchmark::State& state) {
  ensure_source();
  sqlite3* db = open_raw();
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "SELECT id, n1, m1, s1 FROM wide WHERE id = ?", -1, &st, nullptr);
  exec(db, "BEGIN");
  int64_t checksum = 0;
  int id = 0;
  for (auto _ : state) {
    id = (id + 7919) % kRows;
    sqlite3_bind_int(st, 1, id);
    if (sqlite3_step(st) == SQLITE_ROW) checksum += sqlite3_column_int(st, 1) + sqlite3_column_bytes(st, 3);
    sqlite3_reset(st);
  }
  exec(db, "COMMIT");
  benchmark::DoNotOptimize(checksum);
  sqlite3_finalize(st);
  sqlite3_close(db);
}
BENCHMARK(BM_SelectOneRowById_Raw)->Unit(benchmark::kMicrosecond);

// The stamp of two tables, outside a transaction (the database's version is
// read) and in a write transaction that changed one of them.
void BM_StampOf(benchmark::State& state) {
  auto conn = connection();
  const bool writing = state.range(0) != 0;
  if (writing) {
    conn->BeginTrans();
    conn->Execute(L"UPDATE wide SET n1 = n1 WHERE id = 1");
  }
  uint64_t checksum = 0;
  for (auto _ : state) {
    const db::Connection::TablesStamp stamp = conn->StampOf({L"Wide", L"target"});
    checksum += stamp.own + stamp.others;
  }
  if (writing) conn->RollbackTrans();
  benchmark::DoNotOptimize(checksum);
}
BENCHMARK(BM_StampOf)->Arg(0)->Arg(1);

// A scope inside the caller's transaction: a savepoint taken and released.
void BM_NestedScope(benchmark::State& state) {
  auto conn = connection();
  conn->BeginTrans();
  for (auto _ : state) {
    db::TransactionScope scope(*conn);
    scope.Commit();
  }
  conn->RollbackTrans();
}
BENCHMARK(BM_NestedScope);

}  // namespace
