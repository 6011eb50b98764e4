// The month generator's run over a company of 1,000 and 10,000 employees
// with two list templates, on a file database: milliseconds per employee,
// and the share of the run spent in the payouts' New, Validate and Save (the
// rest is the generator's: its queries, the two lists, the savepoints and
// the report). One core: the run keeps to the host's one connection.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "host/data/instance_part.h"
#include "host/instance.h"
#include "host/instance_testdb.h"
#include "host/memory.h"
#include "host/numbering/numbering.h"
#include "host/payroll/calls.h"
#include "host/payroll/components.h"
#include "host/payroll/contractpay.h"
#include "host/rates_service.h"
#include "payroll/generation/install.h"
#include "payroll/generators/faces.h"
#include "payroll/generators/generators.h"
#include "payroll/generators/report.h"
#include "payroll/lists/register.h"
#include "payroll/payout/wyplata.h"
#include "platform/com/classtable.h"
#include "platform/com/datetime.h"
#include "platform/com/error.h"

namespace {

using com::ComPtr;
using Clock = std::chrono::steady_clock;

DATE BenchDay(int y, int m, int d) {
  DATE t = 0;
  com::date_from_parts(y, m, d, 0, 0, 0, &t);
  return t;
}
void BenchExec(db::Connection& c, const std::wstring& sql) { c.Execute(sql, nullptr, db::adExecuteNoRecords); }

// n employees, each with a contract from 2025 at 5000.00 + (i mod 50) x
// 100.00 a month through its pay set, on template 1 or 2 by turns; the
// payroll period February 2026.
struct Company {
  // Declared before connection, which is opened from it: members are built in this order and
  // destroyed in reverse, so the connection is released before the database.
  host::testing::TestDatabase db;
  ComPtr<db::Connection> connection = db.connect();

  explicit Company(int n) {
    BenchExec(*connection, L"INSERT INTO host_Uzytkownik (hus_Id, hus_Login, hus_Nazwa) VALUES (1, N'admin', N'Admin')");
    BenchExec(*connection, L"INSERT INTO host_OkresPlacowy (hop_Id, hop_Rok, hop_Miesiac, hop_PrzelacznikA, "
                           L"hop_PrzelacznikB) VALUES (1, 2026, 2, 1, 0)");
    // The ids 1 and 2 are the ones the pay sets are spread over below, so a change to this list
    // must be matched there.
    for (int t : {1, 2})
      BenchExec(*connection, L"INSERT INTO plb_SzablonLP (slp_Id, slp_Nazwa, slp_IdSzablonuNazwyLP, "
                             L"slp_IdSzablonuNumeruLP, slp_DataWyplaty, slp_DataPrzekazaniaSkladek, "
                             L"slp_DataPrzekazaniaZaliczek) VALUES (" + std::to_wstring(t) + L", N'Szablon " +
                                 std::to_wstring(t) + L"', 6, 5, 0, 115, 120)");
    // One transaction spans the inserts of all employees. It must be committed before the host
    // instance opens the same database on a connection of its own.
    connection->BeginTrans();
    for (int i = 0; i < n; ++i) {
      host::payroll::EmployeeData e;
      e.first_name = L"Jan";
      e.surname = L"Nowak" + std::to_wstring(i);
      // The day is 1 + i % 28, so it stays within 1 to 28 and is valid in every month: i = 39
      // gives 12 April 1999.
      e.born = host::payroll::day_of(BenchDay(1960 + i % 40, 1 + i % 12, 1 + i % 28));
      host::payroll::ContractPay k;
      k.contract.employee = host::payroll::add_employee(*connection, e);
      k.contract.from = host::payroll::day_of(BenchDay(2025, 1, 1));
      // The amount is scaled by 10,000: i = 49 gives 9,900 and so 99,000,000, and i = 50 starts
      // again at 5,000. The int64_t factor makes the product 64-bit.
      k.salary = (5000 + (i % 50) * 100) * int64_t{10000};
      const LONG contract = host::payroll::add_contract_with_pay(*connection, k);
      // Even i goes to template 1 and odd i to template 2, so a company of 1,000 has 500 pay sets
      // on each list.
      BenchExec(*connection, L"UPDATE plb_UmowaZestaw SET upz_IdSzablonuLP = " + std::to_wstring(1 + i % 2) +
                                 L" WHERE upz_IdUmowy = " + std::to_wstring(contract));
    }
    connection->CommitTrans();
  }
};

// The time spent in the payouts' New, Validate and Save.
Clock::duration payout_time{};

// The payout, its three steps timed.
class TimedPayout final : public com::Object<IPtxItem> {
 public:
  // The real payout is made directly and not through the class table, where its class id leads
  // back to this wrapper while Host is alive.
  TimedPayout() : p_(new CPtxComObject<payout::CCoWyplataPQV>()) {}
  HRESULT New(IUnknown* provider, VARIANT creation) override { return Timed([&] { return Item()->New(provider, creation); }); }
  HRESULT Validate() override { return Timed([&] { return Item()->Validate(); }); }
  HRESULT Save() override { return Timed([&] { return Item()->Save(); }); }
  // From here on the calls are passed through untimed, so whatever they cost counts towards the
  // generator's share.
  HRESULT SetOwnTransaction(LONG on) override { return Item()->SetOwnTransaction(on); }
  HRESULT Load(IUnknown* p, VARIANT id) override { return Item()->Load(p, id); }
  HRESULT CopyAsNew(IUnknown* p, VARIANT id) override { return Item()->CopyAsNew(p, id); }
  HRESULT Edit() override { return Item()->Edit(); }
  HRESULT CancelEdit() override { return Item()->CancelEdit(); }
  HRESULT Delete(IUnknown* p, VARIANT id) override { return Item()->Delete(p, id); }
  HRESULT CanEdit() override { return Item()->CanEdit(); }
  HRESULT CanDelete() override { return Item()->CanDelete(); }
  HRESULT SetFollowUpUpdates(LONG on) override { return Item()->SetFollowUpUpdates(on); }
  HRESULT SetLoadOption(LONG v) override { return Item()->SetLoadOption(v); }
  HRESULT GetState(LONG* s) override { return Item()->GetState(s); }
  HRESULT GetKeptText(BSTR* t) override { return Item()->GetKeptText(t); }

 private:
  IPtxItem* Item() { return p_->GetItem(); }
  // Adds the elapsed time of the call to payout_time, whether the call succeeds or fails. The
  // counter is a plain global without a lock, which relies on the payouts being made on one
  // thread.
  template <class F>
  HRESULT Timed(F&& f) {
    const auto start = Clock::now();
    const HRESULT hr = f();
    payout_time += Clock::now() - start;
    return hr;
  }
  ComPtr<payout::CCoWyplataPQV> p_;
};

// The process-wide setup of the benchmark: classes in the class table and the payout hooks, both
// undone by the destructor.
struct Host {
  std::vector<DWORD> classes;
  Host() {
    host::payroll::record_calls(false);
    host::keep_freed_memory();
    host::data::install();
    classes.push_back(host::register_rates_service());
    for (DWORD c : host::payroll::register_payroll_classes()) classes.push_back(c);
    for (DWORD c : ::payroll::lists::register_list_classes()) classes.push_back(c);
    for (DWORD c : ::payroll::generators::register_generator_classes()) classes.push_back(c);
    classes.push_back(host::numbering::register_numbering());
    // Puts TimedPayout under the payout's own class id, so a generator that creates a payout by
    // that id gets the timed wrapper without knowing of it.
    classes.push_back(com::register_class(payout::CLSID_CoWyplataPQV, L"", L"", [](REFIID r, void** p) {
      return com::create_instance<TimedPayout>(nullptr, r, p);
    }));
    payout::PayoutHooks h;
    payroll::generation::Install(h);
    payout::SetPayoutHooks(h);
  }
  ~Host() {
    // The hooks are emptied before the classes are revoked, the reverse of the order in which they
    // were set up.
    payout::SetPayoutHooks({});
    for (DWORD c : classes) com::revoke_class(c);
  }
};

void MonthGenerator(benchmark::State& state) {
  // Static, so the classes are registered once and serve both company sizes; a Host for each call
  // would register them again. It is built before the loop, outside the measured time.
  static Host host;
  const int n = static_cast<int>(state.range(0));
  double share = 0;
  for (auto _ : state) {
    // Building the company and opening the instance are kept out of the measured time, as is the
    // teardown at the end of the loop.
    state.PauseTiming();
    auto company = std::make_unique<Company>(n);
    ComPtr<host::HostInstance> instance = host::HostInstance::Open(company->db.path(), 1);
    IUnknown* provider = static_cast<IPtxInstance*>(instance.get());
    ComPtr<IGeneratorWyplat_Base> g;
    CoCreateInstance(CLSID_CoGeneratorWyplat0, nullptr, CLSCTX_ALL, iid_of<IGeneratorWyplat_Base>(), g.put_void());
    auto report = com::make<payroll::generators::CCoWyplatyGenRaport>();
    // Reset for each run, because the counter is global and would otherwise carry the payouts of
    // the previous company into this share.
    payout_time = {};
    state.ResumeTiming();
    // A second clock beside the benchmark's own: the share needs a total taken with the same clock
    // as payout_time and over exactly these two calls.
    const auto start = Clock::now();
    HRESULT hr = g->putref_Instance(provider);
    if (SUCCEEDED(hr)) hr = g->Generate(VARIANT_TRUE, static_cast<IWyplatyGenRaport*>(report.get()));
    const auto total = Clock::now() - start;
    state.PauseTiming();
    if (FAILED(hr)) {
      // SkipWithError does not leave the loop by itself, hence the return.
      state.SkipWithError(com::to_utf8(com::take_error_description()).c_str());
      return;
    }
    share = std::chrono::duration<double>(payout_time).count() / std::chrono::duration<double>(total).count();
    auto rs = company->connection->Execute(L"SELECT COUNT(*) FROM plb_Wyplata");
    // The time is divided by n, so the figure means something only if each employee got a payout.
    if (rs->Fields()->Item(LONG{0})->Value().to_long() != n) state.SkipWithError("not every payout saved");
    // The users of the database go first: recordset, generator and instance are released before
    // the company that owns the database is destroyed.
    rs.reset();
    g.reset();
    instance.reset();
    company.reset();
    state.ResumeTiming();
  }
  // kIsRate divides the value by the seconds run and kInvert turns the quotient over, which leaves
  // milliseconds per employee. With n = 10,000 and 20 seconds: 10 / 20 = 0.5, inverted 2 ms.
  state.counters["ms_per_employee"] = benchmark::Counter(static_cast<double>(n) * state.iterations() / 1000.0,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  // The share is that of the last iteration, which is the whole run as long as Iterations(1)
  // stands.
  state.counters["payout_share"] = share;
  state.counters["generator_share"] = 1 - share;
}
// Real time is the base of the rate above, so waiting on the file counts and not just processor
// time.
BENCHMARK(MonthGenerator)->Arg(1000)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
