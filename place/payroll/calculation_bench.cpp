// A main payroll list of 1,000 employees, each contract with three pay
// components (basic pay, a bonus, a deduction): the list made, its payouts
// generated, calculated and saved in the list's one save. The time per
// payout is the iteration's time divided by 1,000 (the counter "payouts").
#include <benchmark/benchmark.h>

#include <string>

#include "base/object/answers.h"
#include "host/data/instance_part.h"
#include "host/instance.h"
#include "host/instance_testdb.h"
#include "host/payroll/components.h"
#include "host/rates/seed.h"
#include "host/rates_service.h"
#include "place/classes.h"
#include "place/payroll/calculation.h"
#include "place/payroll/list.h"
#include "place/payroll/list_params.h"
#include "place/vedor_ids.h"
#include "platform/com/classtable.h"
#include "varimo/rtinstance.h"

namespace {

using com::ComPtr;
using com::Variant;
using namespace vedor::payroll;

// Seeds a database once, then repeatedly makes one payroll list through the same COM objects the
// program uses and throws the result away. Company owns the database, the registered classes and
// the open instance; MakeList does the timed work, while Payouts and Clear run with the clock
// stopped. This count sets the number of seeded contracts, the number of payouts each list must
// hold and the rate reported, so the three change together.
constexpr int kPayouts = 1000;

// The second set hangs under set 0: its ups_IdUmowy holds the contract's up_Id, which is how a
// contract object reaches its own components.
const PTX_TABLE_DESCRIPTOR kBenchContractSets[] = {
    {0, PTX_DATASET_MAIN, -1, L"Up", L"pl_UmowaOPrace", L"up_Id", nullptr, L"*", nullptr},
    {1, PTX_DATASET_CHILD, 0, L"Skl", L"pl_UmowaOPraceSkladnik", L"ups_Id", L"ups_IdUmowy", L"*", nullptr}};

// A contract object with no behaviour beyond loading its two sets and naming its class id,
// registered below under the contract's class id.
class BenchContract : public CComPtxObject {
 public:
  BenchContract() { SetTableDescriptors(kBenchContractSets, 2); }
  HRESULT GetClassId(CLSID* c) override { return pavento::class_id(c, CLSID_CoUmowaOPrace); }
};

void Exec(db::Connection& c, const std::wstring& sql) { c.Execute(sql, nullptr, db::adExecuteNoRecords); }

// The members build in the order written: the connection needs the database, and the constructor's
// body then needs both.
struct Company {
  host::testing::TestDatabase db;
  ComPtr<db::Connection> connection = db.connect();
  std::vector<DWORD> classes;
  ComPtr<host::HostInstance> instance;

  Company() {
    host::data::install();
    classes = host::payroll::register_payroll_classes();
    classes.push_back(host::register_rates_service());
    for (const com::ClassEntry& e : vedor::classes()) {
      if (!e.create) continue;
      // The function pointer is copied into the lambda because the factory is called long after
      // this loop's reference has gone.
      const com::CreateFn create = e.create;
      classes.push_back(com::register_class(e.clsid, e.progid, e.vi_progid, [create](REFIID riid, void** ppv) {
        return create(nullptr, riid, ppv);
      }));
    }
    classes.push_back(com::register_class(CLSID_CoUmowaOPrace, {}, {}, [](REFIID riid, void** ppv) {
      return CPtxComObject<BenchContract>::CreateInstance(nullptr, riid, ppv);
    }));
    auto& c = *connection;
    Exec(c, L"INSERT INTO host_Uzytkownik (hus_Id, hus_Login, hus_Nazwa) VALUES (1, N'admin', N'Admin')");
    // One transaction holds all the inserts, so the database does not commit each statement on its
    // own.
    c.BeginTrans();
    for (int i = 1; i <= kPayouts; ++i) {
      const std::wstring n = std::to_wstring(i);
      Exec(c, L"INSERT INTO pr_Pracownik (pr_Id, pr_Imie, pr_Nazwisko, pr_DataUrodzenia) VALUES (" + n +
                  L", N'Jan', N'Nowak', '1980-05-01 00:00:00')");
      Exec(c, L"INSERT INTO pl_UmowaOPrace (up_Id, up_IdPracownika, up_Numer, up_DataOd, up_PrzelewNaKonto) VALUES (" +
                  n + L", " + n + L", N'UP/" + n + L"', '2020-01-01 00:00:00', 1)");
      // Ids run in threes without overlap: contract 1 takes 3, 4 and 5, contract 2 takes 6, 7 and
      // 8. Basic pay is 4000 + i, so it ranges from 4001 to 5000.
      Exec(c, L"INSERT INTO pl_UmowaOPraceSkladnik (ups_Id, ups_IdUmowy, ups_IdWzorca, ups_NazwaSkladnika, ups_Wartosc, "
              L"ups_Parametr, ups_DataOd) VALUES (" + std::to_wstring(3 * i) + L", " + n + L", 1, N'Płaca', " +
                  std::to_wstring(4000 + i) + L", 1, '2020-01-01 00:00:00'), (" + std::to_wstring(3 * i + 1) + L", " +
                  n + L", 2, N'Premia', 500, 1, '2020-01-01 00:00:00'), (" + std::to_wstring(3 * i + 2) + L", " + n +
                  L", 5, N'Potrącenie', 100, 1, '2020-01-01 00:00:00')");
    }
    c.CommitTrans();
    instance = host::HostInstance::Open(db.path(), 1);
    CRtInstance::SetInstance(static_cast<IPtxInstance*>(instance.get()));
    SetPayoutCalculation(&BasicCalculation());
  }
  ~Company() {
    // The process-wide pointer is cleared before the instance it refers to is released, and the
    // classes are revoked last.
    CRtInstance::SetInstance(nullptr);
    instance.reset();
    for (DWORD k : classes) com::revoke_class(k);
  }

  void MakeList() {
    ComPtr<IListaPlacNowaParam> params;
    com::throw_if_failed(CreateListaPlacNowaParam(nullptr, iid_of<IListaPlacNowaParam>(), params.put_void()));
    params->put_Miesiac(rates::make_date(2024, 7, 1));
    params->put_Glowna(VARIANT_TRUE);
    ComPtr<IPtxItem> list;
    com::throw_if_failed(CoCreateInstance(CLSID_CoListaPlac, nullptr, CLSCTX_ALL, IID_IPtxItem, list.put_void()));
    Variant creation;
    creation.vt = VT_UNKNOWN;
    creation.punkVal = params.get();
    // The variant was given a raw pointer, so it needs a reference of its own besides the one
    // params holds.
    params->AddRef();
    com::throw_if_failed(list->New(static_cast<IPtxInstance*>(instance.get()), creation));
    // The queried pointer is a temporary; the reference stays valid because list keeps the object
    // alive.
    auto& object = *static_cast<CCoListaPlac*>(ComPtr<IListaPlac>(list.query<IListaPlac>()).get());
    com::throw_if_failed(object.PutFieldString(L"lp_Numer", L"LP/2024/07"));
    com::throw_if_failed(list->Save());
  }
  LONG Payouts() {
    // Counting payouts with a positive amount paid leaves out rows that were generated but still
    // hold 0.
    auto rs = connection->Execute(L"SELECT COUNT(*) FROM pl_Wyplata WHERE wyp_PracownikOtrzymuje > 0");
    return rs->Fields()->Item(LONG{0})->Value().to_long();
  }
  void Clear() {
    // Component rows go first, then payouts, then lists, so no row is left pointing at a deleted
    // parent.
    Exec(*connection, L"DELETE FROM pl_WyplataSkladnik");
    Exec(*connection, L"DELETE FROM pl_Wyplata");
    Exec(*connection, L"DELETE FROM pl_ListaPlac");
  }
};

void BM_MainListOfThousandPayouts(benchmark::State& state) {
  // Static, so the seeding runs once and stays outside the timed loop.
  static Company company;
  for (auto _ : state) {
    company.MakeList();
    state.PauseTiming();
    if (company.Payouts() != kPayouts) state.SkipWithError("the list does not hold its calculated payouts");
    company.Clear();
    state.ResumeTiming();
  }
  // The rate kind multiplies by the iterations and divides by the time: two iterations report
  // 2,000 payouts over the elapsed time.
  state.counters["payouts"] = benchmark::Counter(kPayouts, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_MainListOfThousandPayouts)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
