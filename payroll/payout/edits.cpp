// The payout editor's edits: a payout amount typed on a page, a component's
// new value, a deleted component, and the search for the value of one
// taxable component at which the employee receives a given amount.
#include "base/object/sqlhelpers.h"
#include "host/itf/instance.h"
#include "payroll/payout/wyplata.h"
#include "varimo/dialog.h"
#include "varimo/dlg_exchange.h"
#include "varimo/errors.h"
#include "varimo/money.h"
#include "platform/com/datetime.h"
#include "varimo/recordset.h"
#include "varimo/sqltext.h"

namespace payout {

using com::ComPtr;
using com::Variant;

namespace {

constexpr LONG kRecalculateParts = 2;

// part × new / old to 2 decimals; the new value itself when old is 0.
CY ScalePart(CY part, CY value, CY old) {
  if (old.int64 == 0) return value;
  CY out{};
  com::throw_if_failed(ScaleCurrency(&out, part, value, old, 2));
  return out;
}

CY ReadCurrency(CCoWyplataPQV& w, const wchar_t* column, LONG set) {
  CY v{};
  com::throw_if_failed(w.GetFieldCurrency(column, &v, set));
  return v;
}

}  // namespace

HRESULT CCoWyplataPQV::SetComponentValue(LONG n, LONG wypsId, CY value, LONG baseMode, LONG sickMode) {
  return com::guard([&]() -> HRESULT {
    ComPtr<db::Recordset> rs;
    com::throw_if_failed(TryGetRecordset(n, rs));
    if (!rs) return E_INVALIDARG;
    CBroRsPosKeeper keep(rs.get(), 0);
    HRESULT hr = FindInRs(rs.get(), L"wyps_Id", Variant(int32_t{wypsId}));
    if (FAILED(hr)) return hr;
    const CY old = ReadCurrency(*this, L"wyps_WartoscFin", n);
    CY sick = ReadCurrency(*this, L"wyps_KwotaDoChor", n);
    CY emRe = ReadCurrency(*this, L"wyps_KwotaEmRe", n);
    CY chWy = ReadCurrency(*this, L"wyps_KwotaChWy", n);
    CY fep = ReadCurrency(*this, L"wyps_KwotaFEP", n);
    LONG component = 0;
    com::throw_if_failed(GetFieldLong(L"wyps_IdSkladnika", &component, n));
    hr = FindCachedComponent(component);
    if (FAILED(hr)) return hr;
    db::Recordset* cache = components_.get();
    const bool toEmRe = IsSetFlag(cache, L"sp_DoPodstEmRe"), toChWy = IsSetFlag(cache, L"sp_DoPodstChWy");
    const bool toZdr = IsSetFlag(cache, L"sp_DoPodstZdr"), toUrl = IsSetFlag(cache, L"sp_DoKwotyUrl");
    const bool toChor = IsSetFlag(cache, L"sp_DoKwotyChor");

    if (baseMode == kRecalculateParts) {
      emRe = ScalePart(emRe, value, old);
      chWy = ScalePart(chWy, value, old);
      fep = ScalePart(fep, value, old);
    }
    if (!toEmRe) emRe = fep = CY{0};
    if (!toChWy) chWy = CY{0};
    const CY health = toZdr ? ScalePart(old, value, old) : CY{0};
    const CY holiday = toUrl ? value : CY{0};
    if (sickMode == kRecalculateParts) {
      if (old.int64 == 0) {
        CY sum{};
        com::throw_if_failed(GetComponentContributionSum(emRe, chWy, &sum, component, 4, kGenRegister));
        sick = CY{value.int64 - sum.int64};
      } else {
        sick = ScalePart(sick, value, old);
      }
    }
    if (!toChor) sick = CY{0};

    // The contribution sum may have moved the data set: back to the row.
    com::throw_if_failed(FindInRs(rs.get(), L"wyps_Id", Variant(int32_t{wypsId})));
    const std::pair<const wchar_t*, CY> writes[] = {
        {L"wyps_WartoscFin", value}, {L"wyps_KwotaEmRe", emRe},   {L"wyps_KwotaChWy", chWy},
        {L"wyps_KwotaFEP", fep},     {L"wyps_KwotaZdr", health},  {L"wyps_KwotaDoUrl", holiday},
        {L"wyps_KwotaDoChor", sick},
    };
    for (const auto& [column, amount] : writes) com::throw_if_failed(PutFieldCurrency(column, amount, n));
    if (n == kSetSkladnikiOpodatkowane) return Recalculate(2, FALSE);
    if (n == kSetSkladnikiNieopodatkowane) return Recalculate(10, FALSE);
    return S_OK;
  });
}

HRESULT CCoWyplataPQV::DeleteComponent(LONG n, LONG wypsId) {
  return com::guard([&]() -> HRESULT {
    ComPtr<db::Recordset> rs;
    com::throw_if_failed(TryGetRecordset(n, rs));
    if (!rs) return E_INVALIDARG;
    HRESULT hr = FindInRs(rs.get(), L"wyps_Id", Variant(int32_t{wypsId}));
    if (FAILED(hr)) return hr;
    LONG component = 0;
    com::throw_if_failed(GetFieldLong(L"wyps_IdSkladnika", &component, n));
    com::throw_if_failed(DeleteRow(n, Variant(int32_t{wypsId})));
    if (FindCachedComponent(component) == S_OK) {
      components_->Delete();
      components_->Update();
    }
    // Every absence row of the component goes, wherever it stands in the
    // cache: its rows need not be next to each other.
    db::Recordset* abs = absences_.get();
    if (abs->State() != db::adStateClosed && !(abs->BOF() && abs->EndOfFile())) {
      for (abs->MoveFirst(); !abs->EndOfFile(); abs->MoveNext())
        if (ReadRecordsetLong(abs, L"spa_IdSkladnika") == component) abs->Delete();
      if (!(abs->BOF() && abs->EndOfFile())) abs->MoveFirst();
    }
    return Recalculate(2, FALSE);
  });
}

void CCoWyplataPQV::EditValueFromPage(ui::CPropertyPage* page, UINT control, const wchar_t* column, LONG stage,
                                      bool allowNegative) {
  if (page) EditValueFromWindow(page, control, column, stage, allowNegative, [page] { page->SetModified(TRUE); });
}

void CCoWyplataPQV::EditValueFromPage(CPtxDialog* page, UINT control, const wchar_t* column, LONG stage,
                                      bool allowNegative) {
  if (page) EditValueFromWindow(page, control, column, stage, allowNegative, [page] { page->SetModified(TRUE); });
}

void CCoWyplataPQV::EditValueFromWindow(ui::CWnd* page, UINT control, const wchar_t* column, LONG stage,
                                        bool allowNegative, const std::function<void()>& modified) {
  if (!column || GetState() == PTX_STATE_LOADED) return;
  HRESULT hr = com::guard([&]() -> HRESULT {
    CPtxDataExchange dx(page, true);
    CY typed{};
    if (!DSX_Text(dx, control, typed)) return S_FALSE;  // not a number: the exchange marked the control
    CY stored{};
    com::throw_if_failed(GetFieldCurrency(column, &stored, kSetWyplata));
    if (stored.int64 == typed.int64) return S_FALSE;
    if (!allowNegative && typed.int64 < 0) typed = CY{0};
    com::throw_if_failed(PutFieldCurrency(column, typed, kSetWyplata));
    return Recalculate(stage, FALSE);
  });
  if (hr == S_FALSE) return;
  modified();
  if (SUCCEEDED(hr)) return;
  std::wstring description = com::take_error_description();
  if (description.empty()) description = CGetErrorInfo(hr).Description();
  com::guard([&]() -> HRESULT {
    ComPtr<IPtxInstance> host = GetProvider<IPtxInstance>();
    if (!host) return E_NOINTERFACE;
    const std::wstring text = L".\n" + description;
    return host->ShowMessage(com::Bstr(L"Wypłata.").get(), com::Bstr(text).get(), page->GetSafeHwnd());
  });
}

HRESULT CCoWyplataPQV::Oscylator(LONG lIdSP, CY target) {
  return com::guard([&]() -> HRESULT {
    auto received = [&]() {
      CY v{};
      com::throw_if_failed(GetFieldCurrency(L"wyp_PracownikOtrzymuje", &v, kSetWyplata));
      return v.int64;
    };
    ComPtr<db::Recordset> rs = GetRecordset(kSetSkladnikiOpodatkowane);
    HRESULT hr = FindInRs(rs.get(), L"wyps_Id", Variant(int32_t{lIdSP}));
    if (FAILED(hr)) return hr;
    LONG component = 0;
    com::throw_if_failed(GetFieldLong(L"wyps_IdSkladnika", &component, kSetSkladnikiOpodatkowane));
    CY nominal{}, before{};
    hr = GetComponentValues(kSetSkladnikiOpodatkowane, component, &nominal, &before);
    if (FAILED(hr)) return hr;
    CY high{};
    com::throw_if_failed(BroMulRound64C(target, CY{3 * 10000}, &high, 2));
    auto probe = [&](CY value) {
      com::throw_if_failed(SetComponentValue(kSetSkladnikiOpodatkowane, lIdSP, value, kRecalculateParts,
                                             kRecalculateParts));
      return received();
    };
    // The row as it was, to put back exactly when the target is out of
    // reach (rescaling from the last probe would not give its parts back).
    constexpr const wchar_t* kParts[] = {L"wyps_WartoscFin", L"wyps_KwotaEmRe", L"wyps_KwotaChWy", L"wyps_KwotaFEP",
                                         L"wyps_KwotaZdr",   L"wyps_KwotaDoUrl", L"wyps_KwotaDoChor"};
    std::vector<CY> saved;
    for (const wchar_t* column : kParts) saved.push_back(ReadCurrency(*this, column, kSetSkladnikiOpodatkowane));
    auto restore = [&]() -> HRESULT {
      com::throw_if_failed(FindInRs(rs.get(), L"wyps_Id", Variant(int32_t{lIdSP})));
      for (size_t i = 0; i < saved.size(); ++i)
        com::throw_if_failed(PutFieldCurrency(kParts[i], saved[i], kSetSkladnikiOpodatkowane));
      com::throw_if_failed(Recalculate(2, FALSE));
      return WYP_E_TARGETUNREACHABLE;
    };
    if (probe(CY{0}) > target.int64) return restore();
    if (probe(high) < target.int64) return restore();
    CY low{0}, mid{};
    auto middle = [&]() { com::throw_if_failed(DivRoundCurrency(&mid, CY{low.int64 + high.int64}, CY{2 * 10000}, 2)); };
    middle();
    while (mid.int64 != low.int64 && mid.int64 != high.int64) {
      const int64_t got = probe(mid);
      if (got == target.int64) return S_OK;
      (got < target.int64 ? low : high) = mid;
      middle();
    }
    return WYP_E_TARGETNOTEXACT;
  });
}

HRESULT CCoWyplataPQV::GetApplicableTaxRate(CY* rate) {
  if (!rate) return E_POINTER;
  return com::guard([&]() -> HRESULT {
    if (!keys_.paymentDateValid) com::throw_error(E_FAIL, L"Wypłata nie ma daty wypłaty.");
    com::DateParts paid;
    if (!com::parts_from_date(keys_.paymentDate, &paid)) com::throw_error(E_FAIL, L"Wypłata nie ma daty wypłaty.");
    DATE first = 0, next = 0;
    com::date_from_parts(paid.year, 1, 1, 0, 0, 0, &first);
    com::date_from_parts(paid.year + 1, 1, 1, 0, 0, 0, &next);
    Variant id;
    com::throw_if_failed(GetFieldVariant(L"wyp_Id", &id, kSetWyplata));
    const std::wstring sql =
        L"SELECT SUM(wyp_PodstawaOpodatkowania) AS SUMA FROM plb_Wyplata INNER JOIN plb_Umowa ON wyp_IdUmowy=up_Id "
        L"INNER JOIN plb_ListaPlac ON wyp_IdListyPlac=lp_Id WHERE up_IdPracownika=" +
        std::to_wstring(keys_.employeeId) + L" AND wyp_Id<>" + std::to_wstring(id.vt == VT_I4 ? id.lVal : 0) +
        L" AND lp_DataWyplaty>=" + SqlOkDateW(first) + L" AND lp_DataWyplaty<" + SqlOkDateW(next);
    ComPtr<db::Recordset> rs;
    com::throw_if_failed(OpenReadOnly(sql, rs));
    CY base{0};
    if (!rs->EndOfFile()) {
      Variant v = rs->Fields()->Item(L"SUMA")->Value();
      if (v.vt != VT_NULL && v.vt != VT_EMPTY) com::throw_if_failed(VariantChangeType(&v, &v, 0, VT_CY));
      if (v.vt == VT_CY) base = v.cyVal;
    }
    return GetTaxRateForIncome(CY{base.int64 + 100}, rate);
  });
}

HRESULT CCoWyplataPQV::CountContractDataSetRows(LONG* count) {
  if (!count) return E_POINTER;
  *count = 0;
  return com::guard([&]() -> HRESULT {
    ComPtr<IPtxData> data = contract_object_.query<IPtxData>();
    if (!data) return E_POINTER;
    ComPtr<IUnknown> u;
    com::throw_if_failed(data->GetRecordset(11, u.put()));
    ComPtr<db::Recordset> rs = u.query<db::Recordset>();
    if (!rs) return E_NOINTERFACE;
    *count = rs->RecordCount();
    return S_OK;
  });
}

HRESULT CCoWyplataPQV::UpdateDeclaredAnnualCosts() {
  return com::guard([&]() -> HRESULT {
    const PayoutHooks& h = CurrentPayoutHooks();
    const CalcStages stages = h.stages ? h.stages(*this) : CalcStages{};
    if (!stages.CalcDeclaredAnnualCosts) return E_NOTIMPL;
    return stages.CalcDeclaredAnnualCosts();
  });
}

}  // namespace payout
