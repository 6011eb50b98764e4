/*
 * Measures the currency multiply, divide and round routines over tables of 1024 operands prepared
 * before the timed loop. The operands come from a generator with fixed seeds, so every run works
 * on the same numbers.
 */
#include <benchmark/benchmark.h>

#include <vector>

#include "varimo/money.h"

namespace {

// Payroll-sized operands: amounts up to a few hundred thousand złoty, rates
// and factors of a few units, with all four decimals used.
std::vector<CY> operands(size_t n, int64_t scale, int64_t seed) {
  std::vector<CY> v(n);
  uint64_t x = static_cast<uint64_t>(seed);
  for (auto& c : v) {
    // A linear congruential step; the unsigned product wraps at 64 bits by definition.
    x = x * 6364136223846793005ULL + 1442695040888963407ULL;
    // The shift drops the low bits, which repeat with short periods in such a generator. Adding 1
    // gives 1 to scale, so no operand is zero and the divisor is valid.
    c.int64 = static_cast<int64_t>((x >> 17) % static_cast<uint64_t>(scale)) + 1;
    // Multiplier and increment are both odd, so the lowest bit flips at each step and the signs
    // alternate.
    if (x & 1) c.int64 = -c.int64;
  }
  return v;
}

void BM_BroMulRound64C(benchmark::State& state) {
  const auto a = operands(1024, 5'000'000'000, 1);  // up to 500 000.0000
  const auto b = operands(1024, 1'000'000, 2);      // up to 100.0000
  const LONG decimals = static_cast<LONG>(state.range(0));
  size_t i = 0;
  CY out{};
  for (auto _ : state) {
    HRESULT hr = BroMulRound64C(a[i], b[i], &out, decimals);
    benchmark::DoNotOptimize(hr);
    benchmark::DoNotOptimize(out);
    // The mask wraps the index from 1023 to 0; it works only while the table size is a power of
    // two.
    i = (i + 1) & 1023;
  }
  state.SetItemsProcessed(state.iterations());
}
// Each Arg is the number of decimals to round to.
BENCHMARK(BM_BroMulRound64C)->Arg(2)->Arg(4)->Arg(0);

void BM_BroDivRound64C(benchmark::State& state) {
  const auto a = operands(1024, 5'000'000'000, 3);
  const auto b = operands(1024, 3'000'000, 4);  // up to 300.0000, never 0
  const LONG decimals = static_cast<LONG>(state.range(0));
  size_t i = 0;
  CY out{};
  for (auto _ : state) {
    HRESULT hr = BroDivRound64C(a[i], b[i], &out, decimals);
    benchmark::DoNotOptimize(hr);
    benchmark::DoNotOptimize(out);
    i = (i + 1) & 1023;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BroDivRound64C)->Arg(2)->Arg(4)->Arg(0);

void BM_BroRound64C(benchmark::State& state) {
  const auto a = operands(1024, 5'000'000'000, 5);
  size_t i = 0;
  for (auto _ : state) {
    // Rounding works in place, so each pass takes a copy and the table keeps its unrounded values.
    CY v = a[i];
    HRESULT hr = BroRound64C(&v, 2);
    benchmark::DoNotOptimize(hr);
    benchmark::DoNotOptimize(v);
    i = (i + 1) & 1023;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BroRound64C);

}  // namespace
