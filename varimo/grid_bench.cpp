// A list container loading 10,000 rows of 15 columns from the database and
// sorting by a column, beside the data layer's own open of the same query.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/db/ado.h"
#include "varimo/grid_cnt.h"
#include "varimo/grid_testing.h"

namespace {

constexpr COLORREF D = 0xFF000000;
constexpr int kRows = 10000;

CBroColInfo Col(LONG id, const wchar_t* expr, LONG kind, LONG width, const wchar_t* format = nullptr, LONG table = 0) {
  CBroColInfo c = varimo::testing::Col(id, expr, expr, kind, width);
  c.lpszFormat = format;
  c.bShown = 1;
  c.nTableId = table;
  return c;
}

struct Fixture {
  // The rows are inserted here, on the connection the object then keeps: each benchmark reaches
  // them through con. The tables come first, then the categories, then the rows that refer to
  // them.
  Fixture() {
    con = db::Connection::Create();
    con->Open(L":memory:");
    con->Execute(L"CREATE TABLE sl_Kategoria (kat_Id int PRIMARY KEY, kat_Nazwa nvarchar(50))", nullptr, db::adCmdText);
    con->Execute(
        L"CREATE TABLE t_Lista (l_Id int PRIMARY KEY, l_Numer nvarchar(30), l_Nazwa nvarchar(100), l_Opis nvarchar(200),"
        L" l_Data datetime, l_DataWyplaty datetime, l_Kwota money, l_Brutto money, l_Netto money, l_Zatw bit,"
        L" l_Status int, l_Ilosc int, l_IdKategorii int, l_Kod nvarchar(10), l_Uwagi nvarchar(100))",
        nullptr, db::adCmdText);
    for (int k = 1; k <= 20; ++k)
      con->Execute(L"INSERT INTO sl_Kategoria VALUES (?, ?)", {com::Variant(int32_t{k}), com::Variant(L"Kategoria " + std::to_wstring(k))});
    // One transaction spans the whole loop, so the 10,000 inserts are committed together instead
    // of one by one.
    con->BeginTrans();
    for (int i = 1; i <= kRows; ++i) {
      // 7919 shares no factor with 10,000, so while i runs from 1 to 10,000, x takes each value
      // from 0 to 9,999 once, in scattered order: i = 1 gives 7919, i = 2 gives 15838 % 10000 =
      // 5838. A sort therefore has real work to do. Below, x % 20 + 1 stays within the category
      // ids 1 to 20.
      int32_t x = (i * 7919) % kRows;
      con->Execute(L"INSERT INTO t_Lista VALUES (?, ?, ?, ?, DATEADD(day, ?, '2020-01-01'), DATEADD(day, ?, '2020-01-10'),"
                   L" ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                   {com::Variant(int32_t{i}), com::Variant(std::to_wstring(x) + L"/2024"),
                    com::Variant(L"Lista płac numer " + std::to_wstring(x)), com::Variant(L"Opis listy płac"),
                    com::Variant(int32_t{x % 1500}), com::Variant(int32_t{x % 1400}),
                    com::Variant::currency(int64_t{x} * 12345), com::Variant::currency(int64_t{x} * 23456),
                    com::Variant::currency(int64_t{x} * 3456), com::Variant(x % 2 == 0), com::Variant(int32_t{x % 6}),
                    com::Variant(int32_t{x % 100}), com::Variant(int32_t{x % 20 + 1}), com::Variant(L"K"),
                    com::Variant(L"")},
                   nullptr, static_cast<LONG>(db::adCmdText) | db::adExecuteNoRecords);
    }
    con->CommitTrans();
    cols = {
        Col(1, L"l_Id", bftText, 0),
        Col(2, L"l_Numer", bftText, 60),
        Col(3, L"l_Nazwa", bftText, 100),
        Col(4, L"l_Opis", bftText, 100),
        Col(5, L"l_Data", bftDate, 60, szFormatDateLongYear),
        Col(6, L"l_DataWyplaty", bftDate, 60, szFormatDateMonthNameYear),
        Col(7, L"l_Kwota", bftCurrency, 60, szFormatCy2Dec),
        Col(8, L"l_Brutto", bftCurrency, 60, szFormatCy2Dec),
        Col(9, L"l_Netto", bftCurrency, 60, szFormatCy2Dec),
        Col(10, L"l_Zatw", bftStatus, 15, brel_lpszStatusZatwListyPlac),
        Col(11, L"l_Status", bftStatus, 15, brel_lpszStatusKsiegowyDok),
        Col(12, L"l_Ilosc", bftText, 40),
        Col(13, L"kat_Nazwa", bftText, 80, nullptr, 1),
        Col(14, L"l_Kod", bftText, 20),
        Col(15, L"l_Uwagi", bftText, 100),
    };
    // Index 6 is l_Kwota, the column with id 7. Marking it as summed makes each refresh add up its
    // 10,000 amounts as well.
    cols[6].bSum = 1;
  }
  com::ComPtr<db::Connection> con;
  std::vector<CBroColInfo> cols;
  const CBroListInfo list = {1, 0, 0, 0, 1, 1, 1, 1, 1, 5, 1, 18, 18, 15, L"Listy", D, D, L"", L"", 1, L"", 0, nullptr, {0, 0, 0, 0, 0}};
  const CBroTableInfo tables[2] = {
      {0, 0, 0, L"L", L"t_Lista", L"l_Id", nullptr, nullptr, 0, 0, nullptr},
      {1, 1, 0, L"K", L"sl_Kategoria", L"kat_Id", L"l_IdKategorii", nullptr, 1, 0, nullptr},
  };

  // The name passed to SetConfig is null, so the container neither loads nor stores a layout and
  // the timings hold no such queries. The instance is null too, which is why the connection has to
  // be set directly.
  void Configure(CBaseCnt& cnt) {
    cnt.SetConnection(con.get(), 1);
    cnt.SetConfig(&list, cols.data(), static_cast<int>(cols.size()), tables, 2, nullptr, nullptr);
    cnt.SetSummaryGrid(TRUE);
  }
};

// The fixture is built on the first call and then shared. The benchmarks call this before their
// timed loops, so filling the tables is not measured.
Fixture& fixture() {
  static Fixture f;
  return f;
}

// Asks a configured container for its SELECT without loading any rows, so that the raw benchmarks
// run the container's own column list and joins.
std::wstring query() {
  CListCnt cnt;
  fixture().Configure(cnt);
  std::wstring sql;
  cnt.GetSelect(&sql);
  return sql;
}

void BM_RawOpen(benchmark::State& state) {
  auto& f = fixture();
  const std::wstring sql = query();
  for (auto _ : state) {
    auto rs = db::Recordset::Create();
    rs->CursorLocation(db::adUseClient);
    rs->Open(sql, f.con.get(), db::adOpenStatic, db::adLockReadOnly);
    benchmark::DoNotOptimize(rs->RecordCount());
  }
}
BENCHMARK(BM_RawOpen)->Unit(benchmark::kMillisecond);

// Adds the cost of fetching each value to that of the open, which comes closer to what the
// container does when it copies the rows. The type codes are summed so that the reads have a
// result that must be kept.
void BM_RawOpenAndReadValues(benchmark::State& state) {
  auto& f = fixture();
  const std::wstring sql = query();
  for (auto _ : state) {
    auto rs = db::Recordset::Create();
    rs->CursorLocation(db::adUseClient);
    rs->Open(sql, f.con.get(), db::adOpenStatic, db::adLockReadOnly);
    auto fields = rs->Fields();
    size_t n = 0;
    for (rs->MoveFirst(); !rs->EndOfFile(); rs->MoveNext())
      for (LONG i = 0; i < fields->Count(); ++i) n += fields->Item(i)->Value().vt;
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_RawOpenAndReadValues)->Unit(benchmark::kMillisecond);

void BM_ListContainerRefresh(benchmark::State& state) {
  CListCnt cnt;
  fixture().Configure(cnt);
  for (auto _ : state) {
    if (FAILED(cnt.Refresh())) state.SkipWithError("refresh failed");
    benchmark::DoNotOptimize(cnt.GetGrid()->GetRowCount());
  }
  state.counters["rows"] = cnt.GetGrid()->GetDataRowCount();
}
BENCHMARK(BM_ListContainerRefresh)->Unit(benchmark::kMillisecond);

// The container has no recordset of its own, so each SortByColumn runs the query again with a new
// ORDER BY and reloads the grid; no sorting in memory is timed. Column 3 is l_Nazwa, a text, and
// the direction flips each time so that no run asks for the order already shown.
void BM_ListContainerSortByColumn(benchmark::State& state) {
  CListCnt cnt;
  fixture().Configure(cnt);
  cnt.Refresh();
  bool asc = false;
  for (auto _ : state) {
    if (FAILED(cnt.SortByColumn(3, asc))) state.SkipWithError("sort failed");
    asc = !asc;
  }
}
BENCHMARK(BM_ListContainerSortByColumn)->Unit(benchmark::kMillisecond);

}  // namespace
