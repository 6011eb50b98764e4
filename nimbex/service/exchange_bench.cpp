// The exchange end to end: N changes made at the head office reach both
// branches and are confirmed (rounds of every task until nothing moves),
// through the folder store with the keys agreed. Reported as changes per
// second of wall time (each change counted once, though it is applied at
// two branches) and the batches the send limit (500) made.
#include <benchmark/benchmark.h>

#include "nimbex/service/service_testing.h"

namespace nimbex::testing {
namespace {

void BM_HeadOfficeToTwoBranches(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  size_t batches = 0, largest = 0;
  int cycles = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto w = std::make_unique<SyncWorld>();
    w->exec(HO, L"UPDATE sy_SyncParams SET syp_DataPackageReadLimit = 500");
    w->agree_keys();
    w->at(HO);
    {
      auto c = w->conn(HO);
      db::TransactionScope scope(*c);
      for (int i = 0; i < n; ++i) {
        auto item = SyncWorld::create(host::sync::CLSID_Kontrahent);
        item->New(w->instance(HO)->unknown(), com::Variant());
        SyncWorld::put(item.get(), L"kh_Symbol", com::Variant(L"K" + std::to_wstring(i)));
        SyncWorld::put(item.get(), L"kh_Nazwa", com::Variant(L"Kontrahent numer " + std::to_wstring(i)));
        item->Save();
      }
      scope.Commit();
    }
    batches = largest = 0;
    SetSentBatchObserver([&](const SentBatch& b) {
      if (b.kind != 0) return;
      ++batches;
      largest = std::max(largest, b.count);
    });
    state.ResumeTiming();
    cycles = w->settle(10 + 4 * n / 500);
    state.PauseTiming();
    SetSentBatchObserver({});
    if (!w->quiescence_faults().empty() || w->scalar(B3, L"SELECT COUNT(*) FROM kh__Kontrahent") != n)
      state.SkipWithError("the exchange did not settle with every change at both branches");
    w.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * n);
  state.counters["object_batches"] = static_cast<double>(batches);
  state.counters["largest_batch"] = static_cast<double>(largest);
  state.counters["cycles"] = cycles;
}
BENCHMARK(BM_HeadOfficeToTwoBranches)->Arg(1000)->Arg(10000)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace
}  // namespace nimbex::testing
