#include "payroll/params/params.h"

#include "base/object/answers.h"
#include "base/object/connection.h"
#include "base/object/lock.h"
#include "base/object/rights.h"
#include "host/itf/rates.h"
#include "payroll/components/probes.h"
#include "platform/com/datetime.h"
#include "platform/com/error.h"

namespace payroll::params {

using com::ComPtr;
using com::Variant;

namespace {

const PTX_TABLE_DESCRIPTOR kParametrSets[] = {
    {0, PTX_DATASET_MAIN, -1, L"GP", L"plb_Parametr", L"gp_Id", nullptr, L"*", nullptr}};
const PTX_TABLE_DESCRIPTOR kEcpSets[] = {
    {0, PTX_DATASET_MAIN, -1, L"ECPP", L"plb_EcpParametr", L"ecpp_Id", nullptr, L"*", nullptr}};
const PTX_TABLE_DESCRIPTOR kWyplatySets[] = {
    {0, PTX_DATASET_MAIN, -1, L"GP", L"plb_ParametrWyplaty", L"gp_Id", nullptr, L"*", nullptr}};

using pavento::answer;
using pavento::class_id;
using pavento::set_type;

// Year and month of a stored month; false when it holds no date.
bool year_month(const Variant& v, int* year, int* month) {
  if (v.is_empty_or_null()) return false;
  Variant d;
  if (FAILED(VariantChangeType(&d, &v, 0, VT_DATE))) return false;
  com::DateParts p;
  if (!com::parts_from_date(static_cast<const VARIANT&>(d).date, &p)) return false;
  *year = p.year;
  *month = p.month;
  return true;
}

bool as_long(const Variant& v, LONG* out) {
  if (v.is_empty_or_null()) return false;
  Variant l;
  if (FAILED(VariantChangeType(&l, &v, 0, VT_I4))) return false;
  *out = l.to_long();
  return true;
}

// The first field of the first row of a statement, unchanged.
HRESULT first_value(IUnknown* instance, const wchar_t* sql, VARIANT* out) {
  if (!out) return E_POINTER;
  return com::guard([&]() -> HRESULT {
    ComPtr<db::Connection> c = pavento::FactoryConnection(instance);
    if (!c) return E_POINTER;
    ComPtr<db::Recordset> rs = c->Execute(sql);
    if (!rs || rs->EndOfFile()) return com::set_error_info(E_FAIL, L"Brak parametrów płacowych firmy.", IID_IUnknown);
    Variant v = rs->Fields()->Item(LONG{0})->Value();
    return VariantCopy(out, &v);
  });
}

// Runs a statement over pr_BO while every employee is locked.
HRESULT with_all_employees_locked(IUnknown* instance, const std::wstring& sql) {
  return com::guard([&]() -> HRESULT {
    ComPtr<db::Connection> c = pavento::FactoryConnection(instance);
    if (!c) return E_POINTER;
    CObjectLockSet locks;
    HRESULT hr = locks.Init(instance, kEmployeeLockType);
    if (FAILED(hr)) return hr;
    ComPtr<db::Recordset> rs = c->Execute(L"SELECT pr_Id FROM pr_Pracownik");
    hr = locks.LockRecordset(rs.get());
    if (FAILED(hr)) return hr;
    c->Execute(sql, nullptr, db::adExecuteNoRecords);
    return S_OK;
  });
}

}  // namespace

// ---- company switches ----------------------------------------------------------

CCoParametryPavento::CCoParametryPavento() {
  SetTableDescriptors(kParametrSets, 1);
  set_type(*this, 535);
}

HRESULT CCoParametryPavento::GetClassId(CLSID* clsid) { return class_id(clsid, CLSID_CoParametryPavento); }

HRESULT CCoParametryPavento::QueryExtraInterface(REFIID riid, void** ppv) {
  if (answer<IParametryPavento>(this, riid, ppv) == S_OK) return S_OK;
  return CComPtxObjectWith::QueryExtraInterface(riid, ppv);
}

HRESULT CCoParametryPavento::ReadData() {
  return com::guard([&]() -> HRESULT {
    ComPtr<db::Connection> c = GetConnection();
    if (!c) return E_POINTER;
    bool any = false;
    HRESULT hr = AnyPayoutOrBillExists(c.get(), &any);
    if (FAILED(hr)) return hr;
    can_change_year_ = !any;
    hr = AnyPayoutExists(c.get(), &any);
    if (FAILED(hr)) return hr;
    can_change_month_ = !any;
    return S_OK;
  });
}

HRESULT CCoParametryPavento::get_SynchronizujBO(VARIANT_BOOL* out) {
  if (!out) return E_INVALIDARG;
  *out = sync_;
  return S_OK;
}

HRESULT CCoParametryPavento::put_SynchronizujBO(VARIANT_BOOL value) {
  sync_ = value;
  return S_OK;
}

HRESULT CCoParametryPavento::UstawMiesiacPierwszejWyplaty(LONG lRok, LONG lMiesiac) {
  if (GetState() != PTX_STATE_EDIT) return E_FAIL;
  DATE d = 0;
  if (lMiesiac < 1 || lMiesiac > 12 || lRok < 1900 ||
      !com::date_from_parts(static_cast<int>(lRok), static_cast<int>(lMiesiac), 1, 0, 0, 0, &d))
    return E_INVALIDARG;
  return PutFieldVariant(L"gp_McPierwszejWyplaty", Variant::from_date(d));
}

HRESULT CCoParametryPavento::OnBeforeWrite() {
  // The row as stored, read inside the save's transaction before it is written.
  HRESULT hr = com::guard([&]() -> HRESULT {
    stored_month_ = Variant::null();
    stored_year_ = Variant::null();
    ComPtr<db::Connection> c = GetConnection();
    if (!c) return E_POINTER;
    ComPtr<db::Recordset> rs =
        c->Execute(L"SELECT gp_McPierwszejWyplaty, gp_RokStartu FROM plb_Parametr WHERE gp_Id = ?", {GetId()});
    if (rs && !rs->EndOfFile()) {
      stored_month_ = rs->Fields()->Item(LONG{0})->Value();
      stored_year_ = rs->Fields()->Item(LONG{1})->Value();
    }
    return S_OK;
  });
  if (FAILED(hr)) return hr;
  return CComPtxObjectWith::OnBeforeWrite();
}

HRESULT CCoParametryPavento::OnAfterWrite() {
  HRESULT hr = com::guard([&]() -> HRESULT {
    if (sync_ != VARIANT_TRUE) return S_OK;
    Variant month, year;
    HRESULT r = GetFieldVariant(L"gp_McPierwszejWyplaty", &month);
    if (FAILED(r)) return r;
    r = GetFieldVariant(L"gp_RokStartu", &year);
    if (FAILED(r)) return r;
    // Nothing stored before: the opening data have no anchor to move from.
    LONG newYear = 0, oldYear = 0;
    const bool yearChanged = as_long(stored_year_, &oldYear) && as_long(year, &newYear) && newYear != oldYear;
    int ny = 0, nm = 0, oy = 0, om = 0;
    const LONG shift = year_month(month, &ny, &nm) && year_month(stored_month_, &oy, &om)
                           ? static_cast<LONG>((ny - oy) * 12 + nm - om)
                           : 0;
    if (!yearChanged && shift == 0) return S_OK;
    ComPtr<IDaneWdrozeniowePQV> data;
    r = CoCreateInstance(CLSID_CoDaneWdrozeniowePQV, nullptr, CLSCTX_ALL, iid_of<IDaneWdrozeniowePQV>(),
                         data.put_void());
    if (r == E_NOINTERFACE) return E_POINTER;
    if (FAILED(r)) com::throw_error(r);
    ComPtr<IPtxInstance> instance = GetProvider<IPtxInstance>();
    if (!instance) return E_POINTER;
    if (yearChanged) {
      r = data->WyzerujDaneRoczne(instance.get());
      if (FAILED(r)) return r;
    }
    if (shift != 0) {
      r = data->PrzesunDaneMiesieczne(instance.get(), shift);
      if (FAILED(r)) return r;
    }
    return S_OK;
  });
  if (FAILED(hr)) return hr;
  return CComPtxObjectWith::OnAfterWrite();
}

HRESULT CCoParametryPavento::OnAfterCommit() {
  HRESULT hr = com::guard([&]() -> HRESULT {
    Variant on;
    HRESULT r = GetFieldVariant(L"gp_NaliczajNieobecnosciPlatne", &on);
    if (FAILED(r)) return r;
    static const wchar_t* const kColumns[] = {L"spa_Pomniejszaj", L"spa_UwzglPodstEmRe", L"spa_UwzglPodstChWy",
                                              L"spa_UwzglKwotaChor", L"spa_UwzglPodstZdr"};
    const bool set = on.vt == VT_BOOL && on.boolVal == VARIANT_TRUE;
    std::wstring batch;
    for (int i = 0; i < 5; ++i) {
      batch += L"UPDATE plb_SkladnikAbsencja SET ";
      batch += kColumns[i];
      batch += set ? L"=dbo.fn_ZwrocUstawienieAbsencjiUrlopowej(spa_IdSkladnika, " + std::to_wstring(i) + L")" : L"=0";
      batch += L" WHERE spa_TypAbsencji IN (5,6,7,10,11);";
    }
    ComPtr<db::Connection> c = GetConnection();
    if (!c) return E_POINTER;
    c->Execute(batch, nullptr, db::adExecuteNoRecords);
    return S_OK;
  });
  if (FAILED(hr)) return hr;
  return CComPtxObjectWith::OnAfterCommit();
}

// ---- working time, payout calculation, salary constants -------------------------

CCoParametryCzasuPracy::CCoParametryCzasuPracy() {
  SetTableDescriptors(kEcpSets, 1);
  set_type(*this, 533);
}

HRESULT CCoParametryCzasuPracy::GetClassId(CLSID* clsid) { return class_id(clsid, CLSID_CoParametryCzasuPracy); }

HRESULT CCoParametryCzasuPracy::QueryExtraInterface(REFIID riid, void** ppv) {
  if (answer<IParametryCzasuPracy>(this, riid, ppv) == S_OK) return S_OK;
  return CComPtxObjectWith::QueryExtraInterface(riid, ppv);
}

CCoParametryNaliczaniaWyplat::CCoParametryNaliczaniaWyplat() : CComPtxObjectWith(L"gp_ParamEwidId") {
  SetTableDescriptors(kWyplatySets, 1);
  set_type(*this, 552);
}

LONG CCoParametryNaliczaniaWyplat::ShowDialog(HWND parent) { return ShowHookedDialog(*this, parent); }

LONG CCoParametryPavento::ShowDialog(HWND parent) { return ShowHookedDialog(*this, parent); }

LONG CCoParametryCzasuPracy::ShowDialog(HWND parent) { return ShowHookedDialog(*this, parent); }

LONG CCoParametryStalePlacowe::ShowDialog(HWND parent) { return ShowHookedDialog(*this, parent); }

HRESULT CCoParametryNaliczaniaWyplat::GetClassId(CLSID* clsid) {
  return class_id(clsid, CLSID_CoParametryNaliczaniaWyplat);
}

HRESULT CCoParametryNaliczaniaWyplat::QueryExtraInterface(REFIID riid, void** ppv) {
  if (answer<IParametryNaliczaniaWyplat>(this, riid, ppv) == S_OK) return S_OK;
  return CComPtxObjectWith::QueryExtraInterface(riid, ppv);
}

HRESULT CCoParametryNaliczaniaWyplat::Validate() {
  HRESULT hr = com::guard([&]() -> HRESULT {
    ComPtr<IPtxInstance> instance = GetProvider<IPtxInstance>();
    if (!instance) return E_POINTER;
    if (FAILED(QueryOperationAllowed(instance.get(), 28))) {
      HRESULT r = PutFieldBool(L"gp_WypGenerujZadanie", FALSE);
      if (FAILED(r)) return r;
    }
    SHORT on = 0;
    HRESULT r = GetFieldShort(L"gp_WypGenerujZadanie", &on);
    if (FAILED(r)) return r;
    if (on == -1) {
      RequireField(L"gp_WypOpisZadania", 0, 2043, L"Proszę wprowadzić tekst zadania.");
    } else {
      r = SetFieldText(L"gp_WypOpisZadania", L"");
      if (FAILED(r)) return r;
    }
    return S_OK;
  });
  if (FAILED(hr)) return hr;
  return CComPtxObjectWith::Validate();
}

HRESULT CCoParametryNaliczaniaWyplat::get_DodawanieOpisow(VARIANT_BOOL* out) {
  if (!out) return E_INVALIDARG;
  SHORT v = 0;
  HRESULT hr = GetFieldShort(L"gp_WypGenerujZadanie", &v);
  if (SUCCEEDED(hr)) *out = static_cast<VARIANT_BOOL>(v);
  return hr;
}

HRESULT CCoParametryNaliczaniaWyplat::put_DodawanieOpisow(VARIANT_BOOL value) {
  return PutFieldShort(L"gp_WypGenerujZadanie", static_cast<SHORT>(value));
}

HRESULT CCoParametryNaliczaniaWyplat::get_Opis(BSTR* out) {
  if (!out) return E_INVALIDARG;
  return GetFieldBSTR(L"gp_WypOpisZadania", out);
}

HRESULT CCoParametryNaliczaniaWyplat::put_Opis(BSTR value) {
  return PutFieldString(L"gp_WypOpisZadania", value ? value : L"");
}

HRESULT CCoParametryNaliczaniaWyplat::get_SposNalPodstWynUrl(LONG* out) {
  if (!out) return E_INVALIDARG;
  return GetFieldString(L"gp_SpNalPodstWynUrl", out);
}

HRESULT CCoParametryNaliczaniaWyplat::put_SposNalPodstWynUrl(LONG value) {
  return PutFieldLong(L"gp_SpNalPodstWynUrl", value);
}

const SalaryConstant kSalaryConstants[17] = {
    {L"Płaca minimalna", L"zł", 2},
    {L"Minimalna stawka godzinowa", L"zł", 2},
    {L"Średnia pensja podstawowa", L"zł", 2},
    {L"Przeciętne wynagrodzenie", L"zł", 2},
    {L"Wysokość odpisu na ZFŚS / świadczednie urlopowe", L"%", 2},
    {L"Zasiłek pielęgnacyjny", L"zł", 2},
    {L"Świadczenie pielęgnacyjne", L"zł", 2},
    {L"Wynagrodzenie dla płatnika za wypłacone świadczenia z ubezpieczenia chorobowego", L"%", 2},
    {L"Wynagrodzenie dla płatnika za zapłacone zaliczki na podatek dochodowy", L"%", 2},
    {L"Współczynnik ekwiwalentu za urlop", L"", 4},
    {L"Wynagrodzenie uczniów w pierwszym roku nauki/okresie przyuczenia", L"zł", 2},
    {L"Wynagrodzenie uczniów w drugim roku nauki", L"zł", 2},
    {L"Wynagrodzenie uczniów w trzecim roku nauki", L"zł", 2},
    {L"Świadczenie rodzicielskie", L"zł", 2},
    {L"Kwota emerytury minimalnej", L"zł", 2},
    {L"Kwota wolna od potrąceń z zasiłków (potrącenia alimentacyjne)", L"zł", 2},
    {L"Kwota wolna od potrąceń z zasiłków (potrącenia inne niż alimentacyjne)", L"zł", 2},
};

HRESULT CCoParametryStalePlacowe::GetConstant(const wchar_t* name, DATE day, CY* out) {
  if (!name || !out) return E_POINTER;
  return com::guard([&]() -> HRESULT {
    ComPtr<db::Connection> c = GetConnection();
    if (!c) return E_POINTER;
    ComPtr<IStatutoryRates> rates;
    HRESULT hr = CoCreateInstance(CLSID_StatutoryRates, nullptr, CLSCTX_ALL, iid_of<IStatutoryRates>(),
                                  rates.put_void());
    if (hr == E_NOINTERFACE) return E_POINTER;
    if (FAILED(hr)) com::throw_error(hr);
    if (FAILED(hr = rates->PutConnection(c.get()))) return hr;
    if (FAILED(hr = rates->PutName(com::Bstr(name)))) return hr;
    if (FAILED(hr = rates->PutValueType(0))) return hr;
    Variant v;
    hr = rates->GetValueAt(day, 0, &v);
    if (hr != S_OK) return hr;
    if (v.vt != VT_CY) return E_FAIL;
    *out = v.cyVal;
    return S_OK;
  });
}

CCoParametryStalePlacowe::CCoParametryStalePlacowe() {
  SetTableDescriptors(kParametrSets, 1);
  set_type(*this, 536);
}

HRESULT CCoParametryStalePlacowe::GetClassId(CLSID* clsid) { return class_id(clsid, CLSID_CoParametryStalePlacowe); }

HRESULT CCoParametryStalePlacowe::QueryExtraInterface(REFIID riid, void** ppv) {
  if (answer<IParametryStalePlacowe>(this, riid, ppv) == S_OK) return S_OK;
  return CComPtxObjectWith::QueryExtraInterface(riid, ppv);
}

// ---- implementation data -----------------------------------------------------

std::wstring ShiftStatement(LONG k) {
  static const wchar_t* const kFamilies[] = {L"pbo_ChorPodst", L"pbo_ChorWPodst", L"pbo_UrSklSt", L"pbo_UrSklZm",
                                             L"pbo_UrGodz"};
  std::wstring s = L"UPDATE pr_BO SET ";
  for (LONG i = 1; i <= 12; ++i) {
    const int64_t j = static_cast<int64_t>(i) + k;
    const std::wstring source = j >= 1 && j <= 12 ? std::to_wstring(j) : std::wstring();
    for (size_t f = 0; f < 5; ++f) {
      if (i > 1 || f > 0) s += L",";
      s += kFamilies[f] + std::to_wstring(i) + L"=";
      s += source.empty() ? std::wstring(L"0") : kFamilies[f] + source;
    }
  }
  return s;
}

HRESULT CCoDaneWdrozeniowePQV::Show(IUnknown* pInstance) {
  if (!pInstance) return E_INVALIDARG;
  Window fn = window_.load();
  return fn ? fn(pInstance) : E_NOTIMPL;
}

HRESULT CCoDaneWdrozeniowePQV::get_DPW(IUnknown* pInstance, VARIANT* pVal) {
  return first_value(pInstance, L"SELECT gp_McPierwszejWyplaty FROM plb_Parametr", pVal);
}

HRESULT CCoDaneWdrozeniowePQV::get_RokStartu(IUnknown* pInstance, VARIANT* pVal) {
  return first_value(pInstance, L"SELECT gp_RokStartu FROM plb_Parametr", pVal);
}

HRESULT CCoDaneWdrozeniowePQV::get_LiczbaUbezpieczonych(IUnknown* pInstance, VARIANT* pVal) {
  return first_value(pInstance, L"SELECT gp_LiczbaUbezpieczonych FROM plb_Parametr", pVal);
}

HRESULT CCoDaneWdrozeniowePQV::WyzerujDaneRoczne(IUnknown* pInstance) {
  return with_all_employees_locked(pInstance, kClearStatement);
}

HRESULT CCoDaneWdrozeniowePQV::PrzesunDaneMiesieczne(IUnknown* pInstance, LONG lOffset) {
  return with_all_employees_locked(pInstance, ShiftStatement(lOffset));
}

HRESULT CreateDaneWdrozeniowe(IUnknown* outer, REFIID riid, void** ppv) {
  return com::create_instance<CCoDaneWdrozeniowePQV>(outer, riid, ppv);
}

}  // namespace payroll::params
