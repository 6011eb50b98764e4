// The short special steps of the component passes: the employee pension
// scheme split, the settlement records, the overtime and night supplements
// and the removal of the rows that stayed zero.
#include "base/object/sqlhelpers.h"
#include "payroll/components/probes.h"
#include "payroll/payout/passes.h"
#include "payroll/payout/slots.h"
#include "varimo/money.h"
#include "varimo/recordset.h"

namespace payout {

using com::Variant;

namespace {

// A failed lookup throws instead of returning a code, so call this only from inside com::guard.
LONG ComponentOfType(CCoWyplataPQV& w, LONG type) {
  LONG id = 0;
  com::throw_if_failed(::payroll::FindPayComponentOfType(w.GetReadConnection().get(), type, &id));
  return id;
}

// A row of the special step: nominal and final as given, the parts derived
// from the component's own flags.
void PutDerived(CCoWyplataPQV& w, LONG id, LONG set, CY nominal, CY final) {
  com::throw_if_failed(w.PutComponent(id, set, nominal, final, final, final, final, final, FALSE, FALSE, final));
}

const wchar_t* const kDimensionComment =
    L"Wartość dodatku została wyliczona z uwzględnieniem wymiaru zatrudnienia. Wartość bez uwzględnienia wymiaru:";

}  // namespace

// Each component of type 7 is evaluated and its final value F is split at a limit L. With F 800
// and L 700, the type 9 row gets 700 among the taxed components, the type 8 row gets the 100 above
// the limit among the untaxed ones, and the type 10 row carries the full 800.
HRESULT SplitPensionSchemeContribution(CCoWyplataPQV& w) {
  return com::guard([&]() -> HRESULT {
    db::Recordset* cache = w.ComponentCache();
    // The ids are gathered before anything is evaluated, because the component cache has a single
    // cursor that lookups also move; evaluating inside the walk could lose the place.
    std::vector<LONG> contributions;
    if (cache->State() != db::adStateClosed && !(cache->BOF() && cache->EndOfFile()))
      for (cache->MoveFirst(); !cache->EndOfFile(); cache->MoveNext())
        if (ReadRecordsetLong(cache, L"sp_Typ") == 7) contributions.push_back(ReadRecordsetLong(cache, L"sp_Id"));
    for (LONG id : contributions) {
      HRESULT hr = w.EvaluateComponent(id, nullptr, nullptr);
      if (FAILED(hr)) return hr;
      CY N{}, F{};
      hr = w.GetComponentValues(kSetSkladnikiTyp2, id, &N, &F);
      if (FAILED(hr)) return hr;
      CY L{};
      // CY counts ten-thousandths, so CY{1750} is the factor 0.1750: an average basic pay of 4000
      // gives a limit of 700.
      com::throw_if_failed(BroMulRound64C(w.RegisterCurrency(slot::kAverageBasicPay, kGenRegister), CY{1750}, &L, 2));
      const CY T = F.int64 <= L.int64 ? F : L;
      PutDerived(w, ComponentOfType(w, 9), kSetSkladnikiOpodatkowane, N, T);
      // A contribution equal to the limit leaves no excess, so no type 8 row is put.
      if (F.int64 > L.int64) PutDerived(w, ComponentOfType(w, 8), kSetSkladnikiNieopodatkowane, N, CY{F.int64 - L.int64});
      PutDerived(w, ComponentOfType(w, 10), kSetSkladnikiNieopodatkowane, N, F);
    }
    return S_OK;
  });
}

HRESULT SettleRecordedComponents(CCoWyplataPQV& w, const MaternityBudgetAddition& maternity) {
  return com::guard([&]() -> HRESULT {
    const bool piecework = w.RegisterBool(slot::kSettlePiecework, kGenRegister) != 0;
    const bool commissions = w.RegisterBool(slot::kSettleCommissions, kGenRegister) != 0;
    const bool charges = w.RegisterBool(slot::kSettleChargesDeductions, kGenRegister) != 0;
    // S_FALSE tells the caller that no settlement was switched on; the records object is not asked
    // for in that case.
    if (!piecework && !commissions && !charges) return S_FALSE;
    ISettlementRecords* records = w.SettlementRecords();
    if (!records)
      return com::set_error_info(FAILED(w.SettlementRecordsResult()) ? w.SettlementRecordsResult() : E_POINTER,
                                 L"Brak komponentu rozliczania naliczeń i potrąceń ewidencyjnych.");
    // One bit for each switched-on kind: piecework with charges gives 5. Prepare has to come
    // before the amounts and charges are read, since it passes the contract, the period end and
    // this mask.
    const LONG mask = (piecework ? 1 : 0) | (commissions ? 2 : 0) | (charges ? 4 : 0);
    const CCoWyplataPQV::Keys& k = w.PayoutKeys();
    com::throw_if_failed(records->Prepare(w.GetInstanceUnknown().get(), 1, k.contractId, 0, k.periodEnd, mask));
    // The member pointer lets piecework and commissions share one path. A zero or negative amount
    // puts no row, and the component is then not even looked up.
    const auto settle = [&](HRESULT (ISettlementRecords::*amountOf)(CY*), LONG type) {
      CY amount{};
      com::throw_if_failed((records->*amountOf)(&amount));
      if (amount.int64 > 0)
        com::throw_if_failed(w.PutComponentValue(ComponentOfType(w, type), kSetSkladnikiOpodatkowane, amount));
    };
    if (piecework) settle(&ISettlementRecords::GetPieceWorkAmount, 20);
    if (commissions) settle(&ISettlementRecords::GetCommissionAmount, 21);
    if (charges) {
      HRESULT hr = records->StartCharges();
      if (FAILED(hr)) return hr;
      // NextCharge drives the loop: S_OK brings a charge, another success code ends the list, and
      // a failure ends the whole step. Unlike the two settlements above, the record names its
      // component itself and its amount is put whatever its sign.
      while (hr == S_OK) {
        LONG component = 0;
        CY amount{};
        hr = records->NextCharge(&component, &amount);
        if (FAILED(hr)) return hr;
        if (hr != S_OK) break;
        com::throw_if_failed(w.PutComponentValue(component, -1, amount));
        // Component 50 also hands its amount to the caller's maternity callback. A caller that
        // passes an empty callback gets E_NOTIMPL as soon as such a charge turns up.
        if (component == 50) {
          if (!maternity)
            return com::set_error_info(E_NOTIMPL, L"Składki od podstawy macierzyńskiej nie są tu wyliczane.");
          com::throw_if_failed(maternity(amount));
        }
      }
    }
    return S_OK;
  });
}

// One call yields both amounts, and each becomes a row only when positive, so a payout without
// overtime or night work gains no empty rows here.
HRESULT AddOvertimeSupplements(CCoWyplataPQV& w) {
  return com::guard([&]() -> HRESULT {
    CY overtime{}, night{};
    HRESULT hr = w.Time().CalcOvertimeSupplements(w, &overtime, &night);
    if (FAILED(hr)) return hr;
    if (overtime.int64 > 0)
      com::throw_if_failed(w.PutComponentValue(ComponentOfType(w, 17), kSetSkladnikiOpodatkowane, overtime));
    if (night.int64 > 0) {
      const LONG id = ComponentOfType(w, 18);
      com::throw_if_failed(w.PutComponentValue(id, kSetSkladnikiOpodatkowane, night));
      // The comment belongs to the night component, so it is added only after that row has been
      // put.
      com::throw_if_failed(AddDimensionComment(w, id));
    }
    return S_OK;
  });
}

HRESULT AddDimensionComment(CCoWyplataPQV& w, LONG componentId) {
  const CY unscaled = w.RegisterCurrency(slot::kNightSupplementUnscaled, kGenRegister);
  // Zero in the register means there is no unscaled value to show, so the row stays without a
  // comment.
  if (unscaled.int64 == 0) return S_OK;
  w.AddComponentComment(componentId, kDimensionComment, Variant(unscaled));
  return S_OK;
}

// A row goes only if all seven amounts are exactly zero and its component has sp_WartoscZero set.
// One non-zero amount, such as wyps_WartoscFin, is enough to keep it.
HRESULT RemoveZeroComponentRows(CCoWyplataPQV& w) {
  return com::guard([&]() -> HRESULT {
    static const wchar_t* const kAmounts[] = {L"wyps_KwotaEmRe",   L"wyps_KwotaChWy",   L"wyps_KwotaZdr", L"wyps_WartoscFin",
                                              L"wyps_KwotaDoChor", L"wyps_KwotaDoUrl", L"wyps_KwotaFEP"};
    for (LONG set : {kSetSkladnikiOpodatkowane, kSetSkladnikiNieopodatkowane}) {
      com::ComPtr<db::Recordset> rs;
      HRESULT hr = w.TryGetRecordset(set, rs);
      if (FAILED(hr)) return hr;
      if (!rs) return com::set_error_info(E_FAIL, L"Brak zbioru składników wypłaty.");
      std::vector<Variant> zero;
      if (!(rs->BOF() && rs->EndOfFile())) {
        // The walk uses a clone, which has its own cursor, so the position of the payout's
        // recordset is not moved by it.
        com::ComPtr<db::Recordset> walk = rs->Clone();
        for (walk->MoveFirst(); !walk->EndOfFile(); walk->MoveNext()) {
          bool all = true;
          for (const wchar_t* column : kAmounts) all = all && ReadRecordsetCurrency(walk.get(), column).int64 == 0;
          if (!all) continue;
          // This places the component cache on the row's component; the flag test below reads
          // whatever record the cache stands on, so the two must stay together.
          hr = w.FindCachedComponent(ReadRecordsetLong(walk.get(), L"wyps_IdSkladnika"));
          if (FAILED(hr)) return hr;
          if (IsSetFlag(w.ComponentCache(), L"sp_WartoscZero")) zero.push_back(ReadRecordsetVariant(walk.get(), L"wyps_Id"));
        }
      }
      // Rows are deleted by key after the walk has ended, so that no row disappears under the
      // moving cursor.
      for (const Variant& key : zero) com::throw_if_failed(w.DeleteRow(set, key));
    }
    return S_OK;
  });
}

}  // namespace payout
