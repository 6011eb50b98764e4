#include "payroll/params/opening.h"

#include "payroll/params/params.h"
#include "platform/com/error.h"

namespace payroll::params {

namespace {

const PTX_TABLE_DESCRIPTOR kSets[] = {
    {0, PTX_DATASET_MAIN, -1, L"DW", L"pr_BO", L"pbo_Id", nullptr, L"*", nullptr, 0, 0},
    {1, PTX_DATASET_CHILD, 0, L"DWUrlopyBezplatne", L"pr_OkresyUrlopowBezplatnych", L"oub_Id", L"oub_IdBO", L"*",
     nullptr, 0, 1},
};

const wchar_t* const kFigures[] = {L"pbo_Przychod", L"pbo_Zaliczki", L"pbo_KUP", L"pbo_SklSpol"};

std::wstring month_column(const wchar_t* family, LONG month) { return family + std::to_wstring(month); }

}  // namespace

CCoDaneWdrozeniowePracownikaPQV::CCoDaneWdrozeniowePracownikaPQV() {
  SetTableDescriptors(kSets, 2);
  SetObjectType(101);
  SetObjectTypeValue(101);
}

HRESULT CCoDaneWdrozeniowePracownikaPQV::GetClassId(CLSID* clsid) {
  if (!clsid) return E_POINTER;
  *clsid = CLSID_CoDaneWdrozeniowePracownikaPQV;
  return S_OK;
}

HRESULT CCoDaneWdrozeniowePracownikaPQV::QueryExtraInterface(REFIID riid, void** ppv) {
  if (riid == iid_of<IDaneWdrozeniowePracownikaPQV>()) {
    *ppv = static_cast<IDaneWdrozeniowePracownikaPQV*>(this);
    AddRef();
    return S_OK;
  }
  return CComPtxObjectWith::QueryExtraInterface(riid, ppv);
}

LONG CCoDaneWdrozeniowePracownikaPQV::ShowDialog(HWND parent) { return ShowHookedDialog(*this, parent); }

LONG CCoDaneWdrozeniowePracownikaPQV::GetObjectIdForLock() const {
  // The employee's lock: the same one the bulk operations take.
  LONG employee = 0;
  if (FAILED(const_cast<CCoDaneWdrozeniowePracownikaPQV*>(this)->GetFieldLong(L"pbo_IdPracownika", &employee)))
    return GetObjectIdLong();
  return employee;
}

HRESULT CCoDaneWdrozeniowePracownikaPQV::Validate() {
  HRESULT hr = UstawWyplataRachunekLacznie();
  if (FAILED(hr)) return hr;
  return CComPtxObjectWith::Validate();
}

HRESULT CCoDaneWdrozeniowePracownikaPQV::UstawChorobowe(LONG lMiesiac, CY cyPodstawa, VARIANT_BOOL bWchodzi) {
  if (lMiesiac < 1 || lMiesiac > 12) return E_FAIL;
  HRESULT hr = PutFieldCurrency(month_column(L"pbo_ChorPodst", lMiesiac).c_str(), cyPodstawa);
  if (FAILED(hr)) return hr;
  return PutFieldShort(month_column(L"pbo_ChorWPodst", lMiesiac).c_str(), static_cast<SHORT>(bWchodzi));
}

HRESULT CCoDaneWdrozeniowePracownikaPQV::UstawUrlopowe(LONG lMiesiac, CY cyStale, CY cyZmienne, LONG lGodzin) {
  if (lMiesiac < 1 || lMiesiac > 12) return E_FAIL;
  HRESULT hr = PutFieldCurrency(month_column(L"pbo_UrSklSt", lMiesiac).c_str(), cyStale);
  if (SUCCEEDED(hr)) hr = PutFieldCurrency(month_column(L"pbo_UrSklZm", lMiesiac).c_str(), cyZmienne);
  if (SUCCEEDED(hr)) hr = PutFieldLong(month_column(L"pbo_UrGodz", lMiesiac).c_str(), lGodzin);
  return hr;
}

HRESULT CCoDaneWdrozeniowePracownikaPQV::PutFour(const wchar_t* suffix, CY income, CY advances, CY costs,
                                                 CY contributions) {
  const CY values[] = {income, advances, costs, contributions};
  for (size_t i = 0; i < 4; ++i) {
    HRESULT hr = PutFieldCurrency((kFigures[i] + std::wstring(suffix)).c_str(), values[i]);
    if (FAILED(hr)) return hr;
  }
  return UstawWyplataRachunekLacznie();
}

HRESULT CCoDaneWdrozeniowePracownikaPQV::UstawRoczneWyplata(CY a, CY b, CY c, CY d) { return PutFour(L"W", a, b, c, d); }

HRESULT CCoDaneWdrozeniowePracownikaPQV::UstawRoczneRachunek(CY a, CY b, CY c, CY d) { return PutFour(L"R", a, b, c, d); }

HRESULT CCoDaneWdrozeniowePracownikaPQV::UstawWyplataRachunekLacznie() {
  for (const wchar_t* figure : kFigures) {
    CY w{}, r{};
    HRESULT hr = GetFieldCurrency((figure + std::wstring(L"W")).c_str(), &w);
    if (SUCCEEDED(hr)) hr = GetFieldCurrency((figure + std::wstring(L"R")).c_str(), &r);
    if (FAILED(hr)) return hr;
    CY sum{};
    if (__builtin_add_overflow(w.int64, r.int64, &sum.int64)) return DISP_E_OVERFLOW;
    if (FAILED(hr = PutFieldCurrency(figure, sum))) return hr;
  }
  return S_OK;
}

HRESULT CCoDaneWdrozeniowePracownikaPQV::UstawRoczneLacznie(CY a, CY b, CY c) {
  HRESULT hr = PutFieldCurrency(L"pbo_PodstEmRe", a);
  if (SUCCEEDED(hr)) hr = PutFieldCurrency(L"pbo_SklZdr", b);
  if (SUCCEEDED(hr)) hr = PutFieldCurrency(L"pbo_SklZdr2", c);
  return hr;
}

HRESULT CCoDaneWdrozeniowePracownikaPQV::PobierzRoczneLacznie(CY* a, CY* b, CY* c) {
  if (!a || !b || !c) return E_INVALIDARG;
  HRESULT hr = GetFieldCurrency(L"pbo_PodstEmRe", a);
  if (SUCCEEDED(hr)) hr = GetFieldCurrency(L"pbo_SklZdr", b);
  if (SUCCEEDED(hr)) hr = GetFieldCurrency(L"pbo_SklZdr2", c);
  return hr;
}

HRESULT CCoDaneWdrozeniowePracownikaPQV::GetNonZero(const wchar_t* column, LONG* out) {
  if (!out) return E_INVALIDARG;
  return GetFieldLong(column, out);
}

HRESULT CCoDaneWdrozeniowePracownikaPQV::PutNonZero(const wchar_t* column, LONG value) {
  if (value == 0) return E_INVALIDARG;
  return PutFieldLong(column, value);
}

HRESULT CCoDaneWdrozeniowePracownikaPQV::get_DniChorobowego(LONG* out) { return GetNonZero(L"pbo_DniChorobowe", out); }
HRESULT CCoDaneWdrozeniowePracownikaPQV::put_DniChorobowego(LONG v) { return PutNonZero(L"pbo_DniChorobowe", v); }
HRESULT CCoDaneWdrozeniowePracownikaPQV::get_MinutyUrlopuWypocz(LONG* out) { return GetNonZero(L"pbo_UrlopWyp", out); }
HRESULT CCoDaneWdrozeniowePracownikaPQV::put_MinutyUrlopuWypocz(LONG v) { return PutNonZero(L"pbo_UrlopWyp", v); }
HRESULT CCoDaneWdrozeniowePracownikaPQV::get_DobowyWymiarCzasuPracy(LONG* out) {
  return GetNonZero(L"pbo_UrlopDobowyWymiar", out);
}
HRESULT CCoDaneWdrozeniowePracownikaPQV::put_DobowyWymiarCzasuPracy(LONG v) {
  return PutNonZero(L"pbo_UrlopDobowyWymiar", v);
}

HRESULT CCoDaneWdrozeniowePracownikaPQV::UstawChorobeWOstatnich3Miesiacach(VARIANT_BOOL bBylaChoroba, LONG lMiesiac,
                                                                          CY cyPodstawa) {
  if (lMiesiac < -3 || lMiesiac > 0 || (lMiesiac == 0 && bBylaChoroba == VARIANT_TRUE) ||
      (lMiesiac < 0 && bBylaChoroba == VARIANT_FALSE))
    return PQV_E_ILLNESS;
  HRESULT hr = PutFieldShort(L"pbo_ChorobaWOst3Mies", static_cast<SHORT>(bBylaChoroba));
  if (SUCCEEDED(hr)) hr = PutFieldLong(L"pbo_ChorobaMiesiac", lMiesiac);
  if (SUCCEEDED(hr)) hr = PutFieldCurrency(L"pbo_ChorobaPodstawa", cyPodstawa);
  return hr;
}

HRESULT CCoDaneWdrozeniowePracownikaPQV::UstawZasilekChorobowyKontynuacjaZPoprzedniegoRoku(VARIANT_BOOL b) {
  return PutFieldShort(L"pbo_CiagloscZasChor", static_cast<SHORT>(b));
}

}  // namespace payroll::params
