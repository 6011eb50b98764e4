// The payout's pay-component rows: entering a component, accumulating
// writes with derived base parts, the employee's contributions of a
// component, the FEP share, the day counters and automatic deductions.
#include <cmath>

#include "base/object/rights.h"
#include "base/object/sqlhelpers.h"
#include "payroll/components/probes.h"
#include "payroll/components/types.h"
#include "payroll/payout/wyplata.h"
#include "platform/com/datetime.h"
#include "varimo/recordset.h"
#include "varimo/messages.h"
#include "varimo/sqltext.h"

namespace payout {

using com::ComPtr;
using com::Variant;

namespace {


CY Add(CY a, CY b) { return CY{a.int64 + b.int64}; }

// The type bit that makes the whole value count as FEP share: types 0 to 5 and 7.
bool FullValueType(LONG type) { return (type >= 0 && type <= 5) || type == 7; }

constexpr const wchar_t* kZeroColumns[] = {L"wyps_WartoscNom", L"wyps_WartoscFin", L"wyps_KwotaDoChor",
                                           L"wyps_KwotaDoUrl", L"wyps_KwotaEmRe",  L"wyps_KwotaChWy",
                                           L"wyps_KwotaZdr",   L"wyps_KwotaFEP"};

HRESULT AddToColumn(CCoWyplataPQV& p, const wchar_t* column, CY amount, LONG set) {
  CY current{};
  HRESULT hr = p.GetFieldCurrency(column, &current, set);
  if (FAILED(hr)) return hr;
  return p.PutFieldCurrency(column, Add(current, amount), set);
}

// Appends the source's current row to a cache, which takes the source's
// columns when it is still closed; the cache is left on the new row.
void AppendToCache(db::Recordset* cache, db::Recordset* source, const wchar_t* key) {
  if (cache->State() == db::adStateClosed) com::throw_if_failed(ExCopyRsStructure(source, cache));
  com::throw_if_failed(ExCopyRsRecords(source, cache));
  if (key) com::throw_if_failed(FindInRs(cache, key, ReadRecordsetVariant(source, key)));
}

}  // namespace

bool IsSetFlag(db::Recordset* rs, const wchar_t* column) {
  Variant v = ReadRecordsetVariant(rs, column);
  if (v.vt == VT_BOOL) return v.boolVal == VARIANT_TRUE;
  if (v.is_empty_or_null()) return false;
  return v.to_long() == -1;
}

bool IsPaidLikeLeave(LONG t) { return t == 1 || t == 5 || t == 6 || t == 7 || t == 10 || t == 11 || t == 14; }

LONG DefinitionSet::IndexOf(LONG id) const {
  for (size_t i = 0; i < ids.size(); ++i)
    if (ids[i] == id) return static_cast<LONG>(i);
  return -1;
}

LONG DefinitionSet::Append(LONG id) {
  ids.push_back(id);
  entries.resize(ids.size() * kDaysInTable);
  return static_cast<LONG>(ids.size() - 1);
}

SPD_INFO* DefinitionSet::Entry(LONG id, LONG day) {
  const LONG k = IndexOf(id);
  if (k < 0 || day < 1 || day > kDaysInTable) return nullptr;
  return &entries[static_cast<size_t>(k) * kDaysInTable + day - 1];
}

LONG CCoWyplataPQV::ChooseDataSet(LONG rodzaj, bool taxable) {
  if (rodzaj == ::payroll::components::kRodzajParametr) return kSetSkladnikiTyp2;
  return taxable ? kSetSkladnikiOpodatkowane : kSetSkladnikiNieopodatkowane;
}

HRESULT CCoWyplataPQV::FindCachedComponent(LONG id) {
  if (components_->State() == db::adStateClosed) return varimo::BRO_E_DB_NORECORD;
  return FindInRs(components_.get(), L"sp_Id", Variant(int32_t{id}));
}

HRESULT CCoWyplataPQV::DataSetOfComponent(LONG id, LONG* set) {
  HRESULT hr = FindCachedComponent(id);
  if (FAILED(hr)) return hr;
  return com::guard([&]() -> HRESULT {
    *set = ChooseDataSet(ReadRecordsetLong(components_.get(), L"sp_Rodzaj"), IsSetFlag(components_.get(), L"sp_Opodatkowany"));
    return S_OK;
  });
}

HRESULT CCoWyplataPQV::FindComponentRow(LONG set, LONG id) {
  ComPtr<db::Recordset> rs;
  HRESULT hr = TryGetRecordset(set, rs);
  if (FAILED(hr)) return hr;
  if (!rs) return E_FAIL;
  return FindInRs(rs.get(), L"wyps_IdSkladnika", Variant(int32_t{id}));
}

HRESULT CCoWyplataPQV::LoadComponent(const VARIANT& key, LONG* wypsId) {
  return com::guard([&]() -> HRESULT {
    const Variant k(key);
    const bool byId = k.vt == VT_I4 || k.vt == VT_I2;
    bool cached = false;
    if (components_->State() != db::adStateClosed)
      cached = FindInRs(components_.get(), byId ? L"sp_Id" : L"sp_Nazwa", k) == S_OK;
    if (!cached) {
      ComPtr<db::Connection> c = GetReadConnection();
      std::wstring where = byId ? L"sp_Id=" + std::to_wstring(k.to_long())
                                : L"sp_Nazwa='" + SqlOkStringW(k.to_wstring()) + L"'";
      ComPtr<db::Recordset> sp = db::Recordset::Create();
      com::throw_if_failed(OpenRS(c.get(), sp.get(), L"SELECT * FROM plb_Skladnik WHERE " + where));
      if (sp->EndOfFile())
        return com::set_error_info(varimo::BRO_E_DB_NORECORD, L"Nie ma składnika płacowego " + k.to_wstring() + L".");
      const LONG id = ReadRecordsetLong(sp.get(), L"sp_Id");
      ComPtr<db::Recordset> spa = db::Recordset::Create();
      com::throw_if_failed(
          OpenRS(c.get(), spa.get(), L"SELECT * FROM plb_SkladnikAbsencja WHERE spa_IdSkladnika=" + std::to_wstring(id)));
      gen_set_.Append(id);
      abs_info_.resize(gen_set_.ids.size());
      if (absences_->State() == db::adStateClosed) com::throw_if_failed(ExCopyRsStructure(spa.get(), absences_.get()));
      if (!spa->EndOfFile()) com::throw_if_failed(ExCopyRsRecords(spa.get(), absences_.get()));
      AppendToCache(components_.get(), sp.get(), L"sp_Id");
    }
    db::Recordset* cache = components_.get();
    const LONG id = ReadRecordsetLong(cache, L"sp_Id");
    const std::wstring name = ReadRecordsetText(cache, L"sp_Nazwa");
    const Variant taxable = ReadRecordsetVariant(cache, L"sp_Opodatkowany");
    const Variant exempt = ReadRecordsetVariant(cache, L"sp_ZwolnienieZPodatku");
    const Variant unlimited = ReadRecordsetVariant(cache, L"sp_NieOgrSklZdr");
    const LONG rodzaj = ReadRecordsetLong(cache, L"sp_Rodzaj");
    const LONG set = ChooseDataSet(rodzaj, IsSetFlag(cache, L"sp_Opodatkowany"));
    if (FindComponentRow(set, id) == S_OK) return WYP_E_COMPONENTONPAYOUT;
    Variant rowId;
    com::throw_if_failed(AddChildRowWithId(set, &rowId));
    com::throw_if_failed(PutFieldLong(L"wyps_IdSkladnika", id, set));
    com::throw_if_failed(PutFieldString(L"wyps_Nazwa", name.c_str(), set));
    for (const wchar_t* column : kZeroColumns) com::throw_if_failed(PutFieldCurrency(column, CY{0}, set));
    com::throw_if_failed(PutFieldLong(L"wyps_Typ", rodzaj, set));
    auto asBool = [](const Variant& v) { return v.is_empty_or_null() ? FALSE : (v.to_bool() ? TRUE : FALSE); };
    com::throw_if_failed(PutFieldBool(L"wyps_Opodatkowany", asBool(taxable), set));
    com::throw_if_failed(PutFieldBool(L"wyps_ZwolnienieZPodatku", asBool(exempt), set));
    com::throw_if_failed(PutFieldBool(L"wyps_NieOgrSklZdr", asBool(unlimited), set));
    if (wypsId) *wypsId = rowId.to_long();
    return S_OK;
  });
}

HRESULT CCoWyplataPQV::LoadComponentById(LONG id, LONG* wypsId) { return LoadComponent(Variant(int32_t{id}), wypsId); }

HRESULT CCoWyplataPQV::PutComponent(LONG id, LONG set, CY N, CY F, CY S, CY E, CY C, CY H, BOOL explicitParts,
                                    BOOL bailiff, CY P) {
  return com::guard([&]() -> HRESULT {
    LONG d = set;
    if (d == -1) {
      for (LONG n : {kSetSkladnikiOpodatkowane, kSetSkladnikiNieopodatkowane, kSetSkladnikiTyp2}) {
        ComPtr<db::Recordset> rs;
        com::throw_if_failed(TryGetRecordset(n, rs));
        if (!rs) continue;
        CBroRsPosKeeper keep(rs.get(), 0);
        if (FindInRs(rs.get(), L"wyps_IdSkladnika", Variant(int32_t{id})) == S_OK) d = n;
      }
    }
    if (d != -1 && FindComponentRow(d, id) == S_OK) {
      // located
    } else {
      LONG rowId = 0;
      HRESULT hr = LoadComponentById(id, &rowId);
      if (FAILED(hr)) return hr;
      if (d == -1) com::throw_if_failed(DataSetOfComponent(id, &d));
      // A set given that is not the component's own: its row stays out of
      // the payout and the write fails.
      ComPtr<db::Recordset> rs;
      com::throw_if_failed(TryGetRecordset(d, rs));
      hr = rs ? FindInRs(rs.get(), L"wyps_Id", Variant(int32_t{rowId})) : E_FAIL;
      if (FAILED(hr)) {
        LONG own = 0;
        if (SUCCEEDED(DataSetOfComponent(id, &own)) && own != d) DeleteRow(own, Variant(int32_t{rowId}));
        return com::set_error_info(hr, L"Składnik nie należy do wskazanego zbioru danych wypłaty.");
      }
    }
    com::throw_if_failed(FindCachedComponent(id));
    db::Recordset* cache = components_.get();
    const std::wstring name = ReadRecordsetText(cache, L"sp_Nazwa");
    const bool toUrl = IsSetFlag(cache, L"sp_DoKwotyUrl");
    if (!explicitParts) {
      const LONG type = ReadRecordsetLong(cache, L"sp_Typ");
      const bool emRe = IsSetFlag(cache, L"sp_DoPodstEmRe");
      const bool chWy = IsSetFlag(cache, L"sp_DoPodstChWy");
      const bool zdr = IsSetFlag(cache, L"sp_DoPodstZdr");
      const bool chor = IsSetFlag(cache, L"sp_DoKwotyChor");
      E = emRe ? F : CY{0};
      C = chWy ? F : CY{0};
      H = zdr ? F : CY{0};
      P = emRe ? CalcFepShare(F, type) : CY{0};
      S = CY{0};
      if (chor) {
        CY sum{};
        HRESULT hr = GetComponentContributionSum(emRe ? F : CY{0}, chWy ? F : CY{0}, &sum, 0, 4, kGenRegister);
        if (FAILED(hr)) return hr;
        S = CY{F.int64 - sum.int64};
      }
      // the cache may have moved in the call; the row of set d has not
    }
    HRESULT hr = AddToColumn(*this, L"wyps_WartoscNom", N, d);
    if (SUCCEEDED(hr)) hr = AddToColumn(*this, L"wyps_WartoscFin", F, d);
    if (SUCCEEDED(hr)) hr = AddToColumn(*this, L"wyps_KwotaDoChor", S, d);
    if (SUCCEEDED(hr)) hr = toUrl ? AddToColumn(*this, L"wyps_KwotaDoUrl", F, d)
                                  : PutFieldCurrency(L"wyps_KwotaDoUrl", CY{0}, d);
    if (SUCCEEDED(hr)) hr = AddToColumn(*this, L"wyps_KwotaEmRe", E, d);
    if (SUCCEEDED(hr)) hr = AddToColumn(*this, L"wyps_KwotaChWy", C, d);
    if (SUCCEEDED(hr)) hr = AddToColumn(*this, L"wyps_KwotaZdr", H, d);
    if (SUCCEEDED(hr)) hr = PutFieldBool(L"wyps_CzyPotracenieKomornicze", bailiff, d);
    if (SUCCEEDED(hr)) hr = AddToColumn(*this, L"wyps_KwotaFEP", P, d);
    if (FAILED(hr)) return hr;
    SetEvaluationState(name, kEvalDone);
    return S_OK;
  });
}

HRESULT CCoWyplataPQV::PutComponentAmounts(LONG id, LONG set, CY N, CY F, CY S, CY E, CY C, CY H, CY P) {
  return PutComponent(id, set, N, F, S, E, C, H, TRUE, FALSE, P);
}

HRESULT CCoWyplataPQV::PutComponentValue(LONG id, LONG set, CY value) {
  return PutComponent(id, set, value, value, value, value, value, value, FALSE, FALSE, value);
}

HRESULT CCoWyplataPQV::GetComponentValues(LONG set, LONG id, CY* nominal, CY* final) {
  if (!nominal || !final) return E_INVALIDARG;
  HRESULT hr = FindComponentRow(set, id);
  if (FAILED(hr)) return hr;
  hr = GetFieldCurrency(L"wyps_WartoscNom", nominal, set);
  if (FAILED(hr)) return hr;
  return GetFieldCurrency(L"wyps_WartoscFin", final, set);
}

HRESULT CCoWyplataPQV::SplitComponentBases(CY E, CY C, CY* pension, CY* disability, CY* sickness, LONG componentId,
                                           LONG n, LONG r) {
  if (!pension || !disability || !sickness) return E_POINTER;
  *pension = *disability = *sickness = CY{0};
  return com::guard([&]() -> HRESULT {
    bool emRe = true, chWy = true;
    if (componentId > 0) {
      CBroRsPosKeeper keep(components_.get(), 0);
      HRESULT hr = FindCachedComponent(componentId);
      if (FAILED(hr)) return hr;
      emRe = IsSetFlag(components_.get(), L"sp_DoPodstEmRe");
      chWy = IsSetFlag(components_.get(), L"sp_DoPodstChWy");
    }
    if (emRe && RegisterBool(slot::kSwitchPension, r))
      com::throw_if_failed(ScaleCurrency(pension, E, RegisterCurrency(slot::kPensionRate, r), CY{200 * 10000}, n));
    if (emRe && RegisterBool(slot::kSwitchDisability, r)) {
      DATE ref = 0;
      bool valid = false;
      if (r != kCalcRegister) {
        ref = keys_.paymentDate;
        valid = keys_.paymentDateValid;
      } else {
        ref = correction_date_;
        valid = correction_date_valid_;
      }
      DATE cut = 0;
      com::date_from_parts(2007, 7, 1, 0, 0, 0, &cut);
      const bool split = valid && std::floor(ref) >= cut && QueryOperationAllowed(GetInstanceUnknown().get(), 37) >= 0;
      if (split)
        com::throw_if_failed(
            ScaleCurrency(disability, E, RegisterCurrency(slot::kDisabilityRateEmployee, r), CY{100 * 10000}, n));
      else
        com::throw_if_failed(ScaleCurrency(disability, E, RegisterCurrency(slot::kDisabilityRate, r), CY{200 * 10000}, n));
    }
    if (chWy && RegisterBool(slot::kSwitchSickness, r))
      com::throw_if_failed(ScaleCurrency(sickness, C, RegisterCurrency(slot::kSicknessRate, r), CY{100 * 10000}, n));
    return S_OK;
  });
}

HRESULT CCoWyplataPQV::GetComponentContributionSum(CY E, CY C, CY* sum, LONG componentId, LONG n, LONG r) {
  if (!sum) return E_POINTER;
  CY pension{}, disability{}, sickness{};
  HRESULT hr = SplitComponentBases(E, C, &pension, &disability, &sickness, componentId, n, r);
  if (FAILED(hr)) return hr;
  *sum = RegisterBool(slot::kPensionLimitExceeded, r) ? sickness
                                                     : CY{pension.int64 + disability.int64 + sickness.int64};
  return S_OK;
}

CY CCoWyplataPQV::CalcFepShare(CY V, LONG t) {
  if (FullValueType(t)) return V;
  LONG c = 0, f = 0;
  if (t == 16 || t == 25) {
    if (t == 16) {
      c = CountDaysOfType(1);
      f = CountFlaggedDaysOfType(1);
    } else {
      for (LONG type : {5, 6, 7, 10, 11}) {
        c += CountDaysOfTypeWithHours(type);
        f += CountFlaggedDaysOfType(type);
      }
    }
    if (c <= 0 || f == c) return V;
  } else {
    f = CountDaysWithFlag(true, 1);
    c = RegisterLong(slot::kDaysToWork, kGenRegister);
    // No days to work: the value itself.
    if (c == 0) return V;
  }
  CY out = V;
  if (FAILED(ScaleCurrency(&out, V, CY{int64_t{f} * 10000}, CY{int64_t{c} * 10000}, 2))) return V;
  return out;
}

namespace {
LONG ValidDays(const CCoWyplataPQV& p) {
  const LONG n = p.RegisterLong(slot::kCalendarDays, kGenRegister);
  return n < 0 ? 0 : (n > kDaysInTable ? kDaysInTable : n);
}
}  // namespace

LONG CCoWyplataPQV::CountDaysOfType(LONG t) const {
  const LONG n = ValidDays(*this);
  LONG count = 0;
  for (LONG i = 0; i < n; ++i) {
    const PayoutDay& d = gen_days_[i];
    if (d.dayType == t && (!IsPaidLikeLeave(t) || d.hours > 0)) ++count;
  }
  return count;
}

LONG CCoWyplataPQV::CountFlaggedDaysOfType(LONG t) const {
  const LONG n = ValidDays(*this);
  LONG count = 0;
  for (LONG i = 0; i < n; ++i) {
    const PayoutDay& d = gen_days_[i];
    if (d.dayFlag == 1 && d.dayType == t && (!IsPaidLikeLeave(t) || d.hours > 0)) ++count;
  }
  return count;
}

LONG CCoWyplataPQV::CountDaysOfTypeWithHours(LONG t) const {
  const LONG n = ValidDays(*this);
  LONG count = 0;
  for (LONG i = 0; i < n; ++i)
    if (gen_days_[i].dayType == t && gen_days_[i].hours > 0) ++count;
  return count;
}

LONG CCoWyplataPQV::CountDaysWithFlag(bool generationBlock, LONG mode) const {
  const DayTable& table = generationBlock ? gen_days_ : calc_days_;
  LONG count = 0;
  for (const PayoutDay& d : table) {
    if (mode == 0 && d.dayFlag) ++count;
    if (mode == 1 && d.dayFlag && d.hours > 0) ++count;
  }
  return count;
}

HRESULT CCoWyplataPQV::ApplyAutoDeductions() {
  return com::guard([&]() -> HRESULT {
    ComPtr<db::Recordset> rs;
    com::throw_if_failed(TryGetRecordset(kSetSkladnikiOpodatkowane, rs));
    CY nominalSum{}, finalSum{};
    if (rs && !(rs->BOF() && rs->EndOfFile())) {
      // Walk a clone: the row reads below move the set itself.
      ComPtr<db::Recordset> walk = rs->Clone();
      for (walk->MoveFirst(); !walk->EndOfFile(); walk->MoveNext()) {
        const LONG id = ReadRecordsetLong(walk.get(), L"wyps_IdSkladnika");
        HRESULT hr = FindCachedComponent(id);
        if (FAILED(hr)) return hr;
        if (!IsSetFlag(components_.get(), L"sp_AutoPotracenie")) continue;
        const std::wstring name = ReadRecordsetText(components_.get(), L"sp_Nazwa");
        CY nominal{}, final{};
        hr = GetComponentValues(kSetSkladnikiOpodatkowane, id, &nominal, &final);
        if (FAILED(hr)) return hr;
        nominalSum = Add(nominalSum, nominal);
        finalSum = Add(finalSum, final);
        AddComponentComment(id, name, Variant(final));
      }
    }
    if (finalSum.int64 <= 0) return S_OK;
    LONG deduction = 0;
    HRESULT hr = payroll::FindPayComponentOfType(GetReadConnection().get(), 6, &deduction);
    if (FAILED(hr)) return hr;
    return PutComponent(deduction, kSetSkladnikiNieopodatkowane, nominalSum, finalSum, finalSum, finalSum, finalSum,
                        finalSum, FALSE, FALSE, finalSum);
  });
}

}  // namespace payout
