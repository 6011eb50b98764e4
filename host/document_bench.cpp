// Payslips rendered to PDF on one core: each its own HTML and PDF (as the
// print stand-in writes them), and all of them one PDF (a series).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>

#include "host/document.h"

namespace {

namespace fs = std::filesystem;
using namespace host::doc;

// Takes whole grosze. CY counts ten-thousandths of a złoty, so one grosz is 100 units: 60245
// becomes 6024500, which is 602,45 zł.
CY Cy(int64_t grosze) {
  CY c;
  c.int64 = grosze * 100;
  return c;
}

// A payslip as the print stand-in lays it out: the parties, the list, eight
// components, the contributions, tax and health, and what is paid.
Document Payslip(int i) {
  // The index goes into the worker's name and the gross amounts, so no two payslips of a run are
  // alike; the blocks after the table are the same for every i.
  Document d;
  d.title = L"Odcinek z wypłaty";
  d.subtitle = L"za luty 2026";
  d.header = L"Przedsiębiorstwo Usługowe Żółw Sp. z o.o.";
  d.Add(Parties{{{L"Pracodawca", L"Przedsiębiorstwo Usługowe Żółw Sp. z o.o.\nul. Świętokrzyska 12\n00-950 Łódź"},
                 {L"Pracownik", L"Łucja Ćwikła-" + std::to_wstring(i)}}});
  d.Add(Fields{L"", {{L"Lista płac", L"LP/1/02/2026"}, {L"Miesiąc", L"luty 2026"}, {L"Data wypłaty", L"2026-02-28"}}});
  Table t{L"Wynagrodzenie brutto", {{L"Składnik", Kind::Text}, {L"Kwota", Kind::Money}}, {}, {}};
  const wchar_t* names[] = {L"Wynagrodzenie zasadnicze", L"Premia uznaniowa", L"Dodatek stażowy", L"Nadgodziny 50%",
                            L"Nadgodziny 100%", L"Dodatek nocny", L"Wynagrodzenie chorobowe", L"Ekwiwalent za urlop"};
  // Row k of payslip i is 100000 + 13i + 4711k grosze: for i = 2 and k = 1 that is 104737, or 1
  // 047,37 zł.
  for (int k = 0; k < 8; ++k) t.rows.push_back({names[k], money(Cy(100000 + i * 13 + k * 4711))});
  t.totals = {L"Razem brutto", money(Cy(1234567 + i))};
  d.Add(std::move(t));
  // The last line is the sum of the three above it: 60245 + 9260 + 15129 = 84634 grosze.
  d.Add(Fields{L"Składki na ubezpieczenia społeczne pracownika",
               {{L"Składka emerytalna", money(Cy(60245)), Kind::Money},
                {L"Składka rentowa", money(Cy(9260)), Kind::Money},
                {L"Składka chorobowa", money(Cy(15129)), Kind::Money},
                {L"Składki razem", money(Cy(84634)), Kind::Money}}});
  d.Add(Fields{L"Podatek i składka zdrowotna",
               {{L"Koszty uzyskania przychodu", money(Cy(25000)), Kind::Money},
                {L"Podstawa opodatkowania", money(Cy(515300)), Kind::Money},
                {L"Zaliczka na podatek dochodowy", money(Cy(31800)), Kind::Money},
                {L"Składka zdrowotna", money(Cy(47901)), Kind::Money},
                {L"Wynagrodzenie netto", money(Cy(452300)), Kind::Money}}});
  d.Add(Fields{L"Do wypłaty",
               {{L"Do wypłaty", money(Cy(452300)), Kind::Money},
                {L"Przelewem", money(Cy(452300)), Kind::Money},
                {L"Gotówką", money(Cy(0)), Kind::Money},
                {L"Na rachunek", L"27 1140 2004 0000 3002 0135 5387"}}});
  return d;
}

using Clock = std::chrono::steady_clock;

// The time shown is of all n payslips; items_per_second the payslips a
// second.
void Report(benchmark::State& state, int n) {
  // Both factors are widened first, so the product is taken in 64 bits. One iteration of 1000
  // payslips counts as 1000 items.
  state.SetItemsProcessed(static_cast<int64_t>(n) * static_cast<int64_t>(state.iterations()));
}

fs::path Folder() {
  std::string t = (fs::temp_directory_path() / "payslips-bench-XXXXXX").string();
  // mkdtemp replaces the X's in the buffer itself, so t holds the real folder name afterwards.
  if (!::mkdtemp(t.data())) return {};
  return t;
}

// The clock covers building each document as well as writing its files; making and removing the
// folder stay outside it.
void PayslipsEachToHtmlAndPdf(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const fs::path dir = Folder();
  for (auto _ : state) {
    const auto start = Clock::now();
    for (int i = 0; i < n; ++i)
      write_document(dir / ("wydruk-515-" + std::to_string(i) + ".html"), Payslip(i), L"wydruku");
    // With UseManualTime the benchmark reports the time set here, in seconds, so every iteration
    // has to set it.
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
  }
  Report(state, n);
  fs::remove_all(dir);
}
BENCHMARK(PayslipsEachToHtmlAndPdf)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseManualTime();

void PayslipsAsOneSeriesPdf(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const fs::path dir = Folder();
  for (auto _ : state) {
    const auto start = Clock::now();
    PdfWriter series(dir / "wydruk-515-seria.pdf");
    for (int i = 0; i < n; ++i) series.Add(Payslip(i));
    // Close belongs inside the timed part: the series is not in place under its name until then,
    // so stopping the clock earlier would leave out work.
    series.Close();
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
  }
  Report(state, n);
  fs::remove_all(dir);
}
BENCHMARK(PayslipsAsOneSeriesPdf)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
