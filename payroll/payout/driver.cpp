#include "payroll/payout/driver.h"

#include <string>
#include <tuple>

#include "base/object/sqlhelpers.h"
#include "payroll/payout/queries.h"
#include "platform/db/stamped_cache.h"

namespace payout {

namespace {

HRESULT Call(const std::function<HRESULT()>& f) { return f ? f() : E_NOTIMPL; }

}  // namespace

HRESULT RunStages(LONG stage, bool full, const CalcStages& s, LONG& pass) {
  if (stage < 0 || stage > kLastStage || stage == 4) return E_FAIL;
  HRESULT hr = S_OK;
#define PAYOUT_STEP(expr) \
  if (FAILED(hr = (expr))) return hr
  switch (stage) {
    case 0:
    case 1:
      pass = kPassMemberTaxable;
      if (full) {
        PAYOUT_STEP(Call(s.PrepareComponentPass));
        PAYOUT_STEP(s.EvaluateComponents ? s.EvaluateComponents(kPassTaxable) : E_NOTIMPL);
      }
      [[fallthrough]];
    case 2:
      PAYOUT_STEP(Call(s.CalcGross));
      PAYOUT_STEP(Call(s.CalcContributions));
      [[fallthrough]];
    case 3:
      PAYOUT_STEP(Call(s.CalcPPK));
      [[fallthrough]];
    case 5:
      PAYOUT_STEP(Call(s.CalcZusTotals));
      [[fallthrough]];
    case 6:
      PAYOUT_STEP(Call(s.CalcTaxDeductibleCosts));
      PAYOUT_STEP(Call(s.ResetTax));
      PAYOUT_STEP(Call(s.CalcTaxRelief));
      [[fallthrough]];
    case 7:
      PAYOUT_STEP(Call(s.CalcDeductibleHealth));
      [[fallthrough]];
    case 8:
      PAYOUT_STEP(Call(s.CalcHealthAndTax));
      [[fallthrough]];
    case 9:
      PAYOUT_STEP(Call(s.CalcTaxAdvance));
      pass = kPassMemberAfterTax;
      if (full) PAYOUT_STEP(s.EvaluateComponents ? s.EvaluateComponents(kPassNonTaxable) : E_NOTIMPL);
      [[fallthrough]];
    case 10:
      PAYOUT_STEP(Call(s.CalcNetPay));
      [[fallthrough]];
    case 11:
      PAYOUT_STEP(Call(s.CalcTransferPart));
      [[fallthrough]];
    case 12:
      PAYOUT_STEP(Call(s.CalcCashPart));
      [[fallthrough]];
    case 13:
      PAYOUT_STEP(Call(s.CalcTotals));
      PAYOUT_STEP(Call(s.CalcEmployerCost));
      PAYOUT_STEP(Call(s.CalcSickPayAmount));
      PAYOUT_STEP(Call(s.CalcHolidayPayAmounts));
      break;
    default:
      return E_FAIL;
  }
#undef PAYOUT_STEP
  pass = kPassMemberDone;
  return S_OK;
}

CY SumPitExemptIncomeOfYear(db::Connection* connection, LONG employeeId, LONG year, const VARIANT& payoutId) {
  std::wstring exclusion;
  if (payoutId.vt != VT_EMPTY) {
    com::Variant id(payoutId);
    exclusion = L" AND wyp_Id<>" + std::to_wstring(id.to_long());
  }
  const auto read = [&] {
    CSqlScalarQuery payouts(connection, VT_CY, -1);
    com::Variant fromPayouts = payouts.ExecuteFormat(
        L"SELECT ?=ISNULL(SUM(wyp_PrzychodObjetyZwolnieniemZPIT), 0) FROM plb_Wyplata "
        L"LEFT JOIN plb_ListaPlac ON lp_Id=wyp_IdListyPlac LEFT JOIN plb_Umowa ON wyp_IdUmowy=up_Id "
        L"WHERE up_IdPracownika=%ld AND lp_DataWyplaty>='20190801' AND YEAR(lp_DataWyplaty)=%ld%s",
        employeeId, year, exclusion);
    com::Variant fromBills;
    if (HasBills(connection, employeeId)) {
      CSqlScalarQuery bills(connection, VT_CY, -1);
      fromBills = bills.ExecuteFormat(
          L"SELECT ?=ISNULL(SUM(ru_PrzychodObjetyZwolnieniemZPIT), 0) FROM plb_RachunekDoUmowyCP "
          L"LEFT JOIN plb_UmowaCP ON ru_IdUmowy=ucp_Id "
          L"WHERE ucp_IdPracownika=%ld AND ru_DataWystawienia>='20190801' AND YEAR(ru_DataWystawienia)=%ld",
          employeeId, year);
    }
    CY sum{};
    sum.int64 = (fromPayouts.is_empty_or_null() ? 0 : fromPayouts.to_cy().int64) +
                (fromBills.is_empty_or_null() ? 0 : fromBills.to_cy().int64);
    return sum;
  };
  // Asked when the payout is made and again by its calculation: read once while the tables stand.
  static db::StampedCache<std::tuple<LONG, LONG, std::wstring>, CY> kept(
      {L"plb_Wyplata", L"plb_ListaPlac", L"plb_Umowa", L"plb_RachunekDoUmowyCP", L"plb_UmowaCP"}, 64);
  return *kept.get(connection, {employeeId, year, exclusion}, read);
}

}  // namespace payout
