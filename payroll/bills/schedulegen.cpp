/*
 * Makes bills from due schedule rows, or plays back a prepared answer. Generate records the run,
 * then takes its out-values either from the shared switch or from MakeBills, which drives the
 * parameter, bill and cap objects through COM. Those classes must therefore be registered before a
 * real run. The functions at the end read and set the same switch under its lock.
 */
#include "payroll/bills/schedulegen.h"

#include <cmath>
#include <mutex>
#include <vector>

#include "base/object/connection.h"
#include "host/itf/payroll.h"
#include "payroll/bills/cap.h"
#include "payroll/bills/faces.h"
#include "payroll/bills/params.h"
#include "platform/com/classtable.h"
#include "platform/com/datetime.h"
#include "platform/com/error.h"
#include "platform/com/object.h"
#include "platform/db/ado.h"

namespace payroll::bills {

namespace {

using com::ComPtr;
using com::Variant;

// One switch serves all generator instances; lock guards both answer and runs.
struct Switch {
  std::mutex lock;
  std::optional<ScheduleBillsAnswer> answer;
  std::vector<ScheduleBillsRun> runs;
};
Switch& the_switch() {
  static Switch s;
  return s;
}

// Throws instead of returning null, so callers use the result unchecked.
template <class Itf>
ComPtr<Itf> Make(REFCLSID clsid) {
  ComPtr<Itf> out;
  com::throw_if_failed(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, iid_of<Itf>(), out.put_void()));
  return out;
}

// A missing bill counts as zero. CY holds ten-thousandths, so 1500.00 is 15000000 and amounts
// compare exactly as integers.
CY Amount(db::Connection& c, LONG bill) {
  auto rs = c.Execute(L"SELECT ru_KwotaRachunku FROM plb_RachunekDoUmowyCP WHERE ru_Id = ?", {Variant(int32_t{bill})});
  return rs->EndOfFile() ? CY{0} : Variant(rs->Fields()->Item(LONG{0})->Value()).to_cy();
}

class ScheduleBillsGenerator final : public com::Object<IHostScheduleBillsGenerator> {
 public:
  HRESULT Generate(IUnknown* instance, HWND window, LONG* created, LONG* refusedFlatRate, VARIANT_BOOL* limitExceeded,
                   LONG* capped, LONG* unused, DATE* firstMonth, DATE* lastMonth, SAFEARRAY** details) override {
    std::optional<ScheduleBillsAnswer> given;
    {
      // The run is recorded before the arguments are checked, so a refused call counts too. The
      // answer is copied and the lock released before the bills are made, so the slow work doesn't
      // block the switch.
      std::lock_guard guard(the_switch().lock);
      given = the_switch().answer;
      the_switch().runs.push_back({instance != nullptr, window != nullptr});
    }
    return com::guard([&]() -> HRESULT {
      if (!instance || !created || !refusedFlatRate || !limitExceeded || !capped || !unused || !firstMonth ||
          !lastMonth || !details)
        com::throw_error(E_POINTER, L"Brak argumentu generatora rachunków.");
      ScheduleBillsAnswer a = given ? *given : ScheduleBillsAnswer{};
      *details = nullptr;
      // A failure code returned by MakeBills still lets the counts so far reach the caller; an
      // exception skips the assignments below.
      if (!given) a.result = MakeBills(instance, &a.values);
      const ScheduleOutcome& o = a.values;
      *created = o.created;
      *refusedFlatRate = o.refusedFlatRate;
      *limitExceeded = o.limitExceeded ? VARIANT_TRUE : VARIANT_FALSE;
      *capped = o.capped;
      *unused = 0;
      *firstMonth = o.firstMonth;
      *lastMonth = o.lastMonth;
      *details = SafeArrayCreateVector(VT_I4, 0, 0);
      return a.result;
    });
  }

 private:
  static HRESULT MakeBills(IUnknown* instance, ScheduleOutcome* a) {
    ComPtr<db::Connection> c = pavento::RequireFactoryConnection(instance);
    const DATE now = com::local_now();
    // Drops the time of day: 12 February 2024 18:00 is 45334.75 and becomes 45334, so a row
    // planned for that midnight is due.
    const DATE today = std::floor(now);
    struct Row {
      LONG id;
      DATE planned;
    };
    // The rows are read to the end first, because each bill saved below changes what the NOT
    // EXISTS condition matches.
    std::vector<Row> rows;
    auto rs = c->Execute(
        L"SELECT uch_Id, uch_DataPlanowana FROM plb_UmowaCPHarmonogram WHERE uch_DataPlanowana <= ? AND NOT EXISTS "
        L"(SELECT 1 FROM plb_RachunekDoUmowyCP WHERE ru_IdHarmonogramu = uch_Id) ORDER BY uch_DataPlanowana, uch_Id",
        {Variant::from_date(today)});
    for (; !rs->EndOfFile(); rs->MoveNext())
      rows.push_back({Variant(rs->Fields()->Item(LONG{0})->Value()).to_long(),
                      Variant(rs->Fields()->Item(LONG{1})->Value()).to_date()});
    for (const Row& row : rows) {
      auto entry = Make<IParamTworzeniaRachHarmonogram>(CLSID_CoParamTworzeniaRachHarmonogram);
      com::throw_if_failed(entry->put_Harmonogram(row.id));
      // The bill is dated on the planned day, even when the run comes later.
      com::throw_if_failed(entry->put_DataRachunku(row.planned));
      com::throw_if_failed(entry->put_DataPlanowana(row.planned));
      auto bill = Make<IPtxItem>(CLSID_CoRachunekDoUmowyCPPQV);
      Variant creation;
      creation.vt = VT_UNKNOWN;
      creation.punkVal = entry.get();
      // The variant and entry each release a reference, so the variant needs its own.
      entry->AddRef();
      HRESULT hr = bill->New(instance, creation);
      if (SUCCEEDED(hr)) hr = bill->Save();
      // A flat-rate refusal is counted and its error text discarded, and the loop goes on. The row
      // still has no bill, so a later run picks it up again.
      if (hr == RU_E_FLATRATELIMIT) {
        com::take_error_description();
        ++a->refusedFlatRate;
        continue;
      }
      if (FAILED(hr)) return hr;
      Variant id;
      com::throw_if_failed(ComPtr<IPtxItem>(bill).query<IPtxData>()->GetId(&id));
      // The new bill's lock goes with its object, before the cap edits it.
      bill.reset();
      ++a->created;
      // The cap's effect is seen by comparing stored amounts: 1500.00 before and 1200.00 after
      // adds one to capped. The bill already counts as created if the cap fails.
      const CY before = Amount(*c, id.to_long());
      auto cap = Make<IRachunekKorekta>(CLSID_CoRachunekKorekta);
      if (FAILED(hr = cap->KorygujKwoteRachunkuDoKwotyUmowy(instance, c.get(), id.to_long(), VARIANT_TRUE))) return hr;
      if (Amount(*c, id.to_long()).int64 != before.int64) ++a->capped;
    }
    return S_OK;
  }
};

}  // namespace

DWORD register_schedule_bills_generator() {
  return com::register_class(CLSID_HostScheduleBillsGenerator, L"Pavento.HostRachunkiWgHarmonogramu.1",
                             L"Pavento.HostRachunkiWgHarmonogramu", [](REFIID riid, void** ppv) {
                               return com::create_instance<ScheduleBillsGenerator>(nullptr, riid, ppv);
                             });
}

std::vector<ScheduleBillsRun> ScheduleBillsRuns() {
  std::lock_guard guard(the_switch().lock);
  return the_switch().runs;
}

void ClearScheduleBillsRuns() {
  std::lock_guard guard(the_switch().lock);
  the_switch().runs.clear();
}

// A run already under way keeps the answer it copied; the recorded runs stay.
void AnswerScheduleBills(std::optional<ScheduleBillsAnswer> answer) {
  std::lock_guard guard(the_switch().lock);
  the_switch().answer = std::move(answer);
}

}  // namespace payroll::bills
