/*
 * Binds the day calculation to one payout. The constructor cuts the payroll month down to the days
 * the contract covers, and the overrides hand out the payout's own recordsets and definition sets.
 * The two component tables come from caches shared by every view, from which a view takes one
 * clone and keeps it. The evaluation object owns a view and the state built over it, and forwards
 * calls for its own payout to that state.
 */
#include "payroll/time/wyplata_adapter.h"

#include <algorithm>
#include <mutex>

#include "payroll/time/internal.h"
#include "platform/com/error.h"
#include "platform/db/stamped_cache.h"
#include "varimo/dates.h"
#include "varimo/recordset.h"

namespace paytime {

using namespace detail;

WyplataTimePayout::WyplataTimePayout(payout::CCoWyplataPQV& payout) : payout_(payout) {
  connection_ = payout_.GetDataConnection();
  if (!connection_) com::throw_error(E_POINTER, L"the payout has no database connection");
  const payout::CCoWyplataPQV::Keys& keys = payout_.PayoutKeys();
  if (!keys.payoutMonthValid) com::throw_error(E_INVALIDARG, L"the payout has no payroll month");
  auto rs = Query(connection_.get(), L"SELECT up_DataOd, up_DataDo, up_DataRozwiazania FROM plb_Umowa WHERE up_Id = ?",
                  {com::Variant(int32_t{keys.contractId})});
  if (!rs || rs->EndOfFile())
    com::throw_error(E_INVALIDARG, L"the payout's contract " + std::to_wstring(keys.contractId) + L" does not exist");
  const MarkedDate from = DateOf(Column(rs.get(), L"up_DataOd"));
  MarkedDate to = DateOf(Column(rs.get(), L"up_DataDo"));
  const MarkedDate ended = DateOf(Column(rs.get(), L"up_DataRozwiazania"));
  // The earlier end wins, and a null up_DataDo counts as open-ended. With up_DataDo 31 March and
  // an ended date of 20 March, the contract closes on 20 March.
  if (ended.valid && (!to.valid || ended.date < to.date)) to = ended;
  if (!from.valid) com::throw_error(E_INVALIDARG, L"the payout's contract has no start date");

  period_.employeeId = keys.employeeId;
  period_.contractId = keys.contractId;
  period_.contractStart = DayOnly(from.date);
  period_.monthFirst = GetDateOnly(GDO_MONTH_FIRST, keys.payoutMonth);
  period_.monthLast = GetDateOnly(GDO_MONTH_LAST, keys.payoutMonth);
  period_.month = period_.monthFirst;
  // In a March payout, a contract from 10 to 20 March gives exactly those days; one without an end
  // runs to 31 March.
  period_.periodFirst = std::max(period_.monthFirst, period_.contractStart);
  period_.periodLast = to.valid ? std::min(period_.monthLast, DayOnly(to.date)) : period_.monthLast;
  // A one-day period passes, since both ends are then equal. A contract that ended on 28 February
  // fails in March because its last day falls before 1 March.
  if (period_.periodLast < period_.periodFirst)
    com::throw_error(E_INVALIDARG, L"the payout's contract does not cover its payroll month");
}

HRESULT WyplataTimePayout::PayoutRow(com::ComPtr<db::Recordset>& rs) {
  return payout_.TryGetRecordset(payout::kSetWyplata, rs);
}

HRESULT WyplataTimePayout::ComponentRows(com::ComPtr<db::Recordset>& rs) {
  return payout_.TryGetRecordset(payout::kSetSkladnikiOpodatkowane, rs);
}

namespace {

// A whole table's rows kept while the table is unchanged, one copy a
// connection.
using KeptTable = db::StampedCache<int, com::ComPtr<db::Recordset>>;

// The kept rows of the text, read now when the table changed; the caller
// gets a read-only clone with its own position and filter.
HRESULT CloneOfKept(KeptTable& kept, db::Connection* c, const wchar_t* sql, com::ComPtr<db::Recordset>& out) {
  // One lock serves both tables, as the recordset being cloned is shared by views that may run on
  // different threads.
  static std::mutex cloning;
  return com::guard([&]() -> HRESULT {
    auto all = kept.get(c, 0, [&] {
      com::ComPtr<db::Recordset> rs = db::Recordset::Create();
      com::throw_if_failed(OpenRS(c, rs.get(), sql));
      rs->ActiveConnection(nullptr);  // the kept rows hold no connection open
      return rs;
    });
    std::lock_guard lock(cloning);
    out = (*all)->Clone(db::adLockReadOnly);
    return S_OK;
  });
}

}  // namespace

HRESULT WyplataTimePayout::Components(com::ComPtr<db::Recordset>& rs) {
  static KeptTable kept({L"plb_Skladnik"}, 64);
  // A view keeps its first clone, so later table changes show only in a new view. Repeated calls
  // return the same recordset, with the position and filter the last caller left. After a failure
  // the member is still null and the next call tries again.
  if (!components_) {
    HRESULT hr = CloneOfKept(kept, connection_.get(), L"SELECT * FROM plb_Skladnik ORDER BY sp_Id", components_);
    if (FAILED(hr)) return hr;
  }
  rs = components_;
  return S_OK;
}

HRESULT WyplataTimePayout::AbsenceAttributes(com::ComPtr<db::Recordset>& rs) {
  static KeptTable kept({L"plb_SkladnikAbsencja"}, 64);
  if (!absences_) {
    HRESULT hr = CloneOfKept(kept, connection_.get(), L"SELECT * FROM plb_SkladnikAbsencja ORDER BY spa_Id", absences_);
    if (FAILED(hr)) return hr;
  }
  rs = absences_;
  return S_OK;
}

payout::DefinitionSet& WyplataTimePayout::ComponentDays(bool generation) {
  return generation ? payout_.GenerationSet() : payout_.DefinitionSetA();
}

HRESULT WyplataTimePayout::RunHolidayPayDriver(LONG argument) {
  // The pointer stays null until Attach is called.
  if (!state_) return com::set_error_info(E_POINTER, L"Wypłata nie ma danych czasu pracy.");
  return state_->CalcHolidayPayDriver(argument);
}

DayCalcTimeEvaluation::DayCalcTimeEvaluation(payout::CCoWyplataPQV& payout)
    : payout_(payout), view_(payout), state_(view_) {}

HRESULT DayCalcTimeEvaluation::EvaluateTimeComponent(payout::CCoWyplataPQV& payout, LONG componentId) {
  // The state is bound to the payout given at construction, so results for another one would be
  // wrong.
  if (&payout != &payout_) return E_INVALIDARG;
  return state_.EvaluateTimeComponent(componentId);
}

HRESULT DayCalcTimeEvaluation::CalcOvertimeSupplements(payout::CCoWyplataPQV& payout, CY* overtime, CY* night) {
  if (&payout != &payout_) return E_INVALIDARG;
  return state_.CalcOvertimeSupplements(overtime, night);
}

DayCalcTimeEvaluation& AttachDayCalculation(payout::CCoWyplataPQV& payout) {
  auto evaluation = std::make_unique<DayCalcTimeEvaluation>(payout);
  // Taken before the move empties the pointer; the object itself stays where it is on the heap.
  DayCalcTimeEvaluation& attached = *evaluation;
  payout.SetTimeEvaluation(std::move(evaluation));
  return attached;
}

}  // namespace paytime
