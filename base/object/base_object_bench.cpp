// The fixture object (one main row, ten child rows) through New+Save and
// Load, beside the same rows written and read with the data layer alone.
#include <benchmark/benchmark.h>

#include "base/object/object_testing.h"

namespace pavento::testing {
namespace {

// One temporary company database and host serve every benchmark here, so rows written by one stay
// for the next. Bare ids count up from 1000000, so no two iterations insert the same key.
struct Bench {
  TempFolder folder;
  std::wstring path = folder.file("company.db");
  ComPtr<FixtureHost> host;
  LONG next_bare = 1000000;
  Bench() {
    make_company(path);
    host = com::make<FixtureHost>(path, 5);
  }
};

// Built on first use and never deleted, so no destructor of the folder or the host runs at exit.
Bench& bench() {
  static Bench* b = new Bench;
  return *b;
}

// Every document gets the number B/1, so require_unique is switched off before Save. CY counts
// ten-thousandths: 1234500 is 123.45, and the child rows run from 0 to 9.
ComPtr<FixtureDoc> new_saved(bool audit) {
  auto doc = make_doc();
  doc->require_unique = false;
  doc->SetAudit(audit);
  doc->GetItem()->New(bench().host->unknown(), Variant());
  doc->PutFieldString(L"td_Numer", L"B/1");
  doc->PutFieldCurrency(L"td_Kwota", CY{1234500});
  for (int i = 0; i < 10; ++i) {
    doc->AddChildRow(1);
    doc->PutFieldString(L"tdp_Opis", L"pozycja", 1);
    doc->PutFieldCurrency(L"tdp_Kwota", CY{10000 * i}, 1);
  }
  // Anything but a plain S_OK stops the run, S_FALSE too, so a save that did not go through is
  // never timed.
  if (doc->GetItem()->Save() != S_OK) throw std::runtime_error("save");
  return doc;
}

void BM_ObjectNewSave(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(new_saved(state.range(0) != 0));
}
BENCHMARK(BM_ObjectNewSave)->Arg(0)->Arg(1)->ArgName("audit");

void BM_BareWrite(benchmark::State& state) {
  db::Connection* c = bench().host->write();
  for (auto _ : state) {
    LONG id = bench().next_bare++;
    c->BeginTrans();
    c->Execute(L"INSERT INTO tst_Dok (td_Id, td_Numer, td_Kwota) VALUES (?, ?, ?)",
               {Variant(int32_t{id}), Variant(L"B/1"), Variant(CY{1234500})}, nullptr, db::adExecuteNoRecords);
    // Each document reserves sixteen child ids and uses ten: id 1000000 takes 16000000 to
    // 16000009, and the next starts at 16000016.
    for (int i = 0; i < 10; ++i)
      c->Execute(L"INSERT INTO tst_DokPoz (tdp_Id, tdp_IdDok, tdp_Opis, tdp_Kwota) VALUES (?, ?, ?, ?)",
                 {Variant(int32_t{id * 16 + i}), Variant(int32_t{id}), Variant(L"pozycja"), Variant(CY{10000 * i})},
                 nullptr, db::adExecuteNoRecords);
    c->CommitTrans();
  }
}
BENCHMARK(BM_BareWrite);

void BM_ObjectLoad(benchmark::State& state) {
  Variant id = new_saved(false)->GetId();
  // One object is reloaded in every iteration, so its construction stays out of the timing.
  auto doc = make_doc();
  for (auto _ : state) {
    if (doc->GetItem()->Load(bench().host->unknown(), id) != S_OK) throw std::runtime_error("load");
    benchmark::DoNotOptimize(doc->GetRecordset(1)->RecordCount());
  }
}
BENCHMARK(BM_ObjectLoad);

void BM_BareRead(benchmark::State& state) {
  Variant id = new_saved(false)->GetId();
  db::Connection* c = bench().host->write();
  const std::wstring main = L"SELECT * FROM tst_Dok WHERE td_Id = " + std::to_wstring(id.lVal);
  const std::wstring rows = L"SELECT * FROM tst_DokPoz WHERE tdp_IdDok = " + std::to_wstring(id.lVal) + L" ORDER BY tdp_Id";
  for (auto _ : state) {
    for (const std::wstring* sql : {&main, &rows}) {
      auto rs = db::Recordset::Create();
      rs->CursorLocation(db::adUseClient);
      rs->Open(*sql, c, db::adOpenStatic, db::adLockBatchOptimistic);
      benchmark::DoNotOptimize(rs->RecordCount());
    }
  }
}
BENCHMARK(BM_BareRead);

}  // namespace
}  // namespace pavento::testing
