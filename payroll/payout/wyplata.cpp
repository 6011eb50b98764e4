#include "payroll/payout/wyplata.h"

#include <cmath>
#include <cstring>

#include "base/object/sqlhelpers.h"
#include "host/itf/constants.h"
#include "host/itf/instance.h"
#include "payroll/components/probes.h"
#include "platform/com/datetime.h"
#include "varimo/recordset.h"

namespace payout {

using com::ComPtr;
using com::Variant;

namespace {

const PTX_TABLE_DESCRIPTOR kSets[] = {
    {0, PTX_DATASET_MAIN, -1, L"W", L"plb_Wyplata", L"wyp_Id", nullptr, L"*", nullptr, 0, 0},
    {1, PTX_DATASET_CHILD, 0, L"WSB", L"plb_WyplataSkladnik", L"wyps_Id", L"wyps_IdWyplaty", L"*",
     L"wyps_Opodatkowany=1 AND wyps_Typ<>2", 0, 1},
    {2, PTX_DATASET_CHILD, 0, L"WSN", L"plb_WyplataSkladnik", L"wyps_Id", L"wyps_IdWyplaty", L"*",
     L"wyps_Opodatkowany=0 AND wyps_Typ<>2", 0, 1},
    {3, PTX_DATASET_CHILD, 0, L"WSP", L"plb_WyplataSkladnik", L"wyps_Id", L"wyps_IdWyplaty", L"*", L"wyps_Typ=2",
     0, 1},
    {4, PTX_DATASET_CHILD, 0, L"PolaWlasne", L"pw_Dane", L"pwd_Id", L"pwd_IdObiektu", L"*", L"pwd_TypObiektu=-22", 1,
     1},
};

// The amounts in the order of the stages; the two pension-base columns
// share a bit, and the amount received has bit 1.
constexpr StatusBit kStatusBits[] = {
    {L"wyp_BruttoDuze", 2, LONG(0xFFFFFFFF)},
    {L"wyp_PodstUbEmerRentOryg", 4, 0x2},
    {L"wyp_PodstUbEmerRent", 4, 0x2},
    {L"wyp_PodstUbChorWyp", 8, 0x6},
    {L"wyp_BruttoMale", 16, 0xE},
    {L"wyp_PodstawaOpodatkowania", 32, 0x1E},
    {L"wyp_PodstUbZdr", 64, 0x3E},
    {L"wyp_Netto", 128, 0x7E},
    {L"wyp_PracownikOtrzymuje", 1, 0xFE},
    {L"wyp_KwotaChorobowego", 256, 0xFF},
    {L"wyp_KwotaUrlopowegoStale", 512, 0x1FF},
    {L"wyp_KwotaUrlopowegoZmienne", 1024, 0x3FF},
};

PayoutHooks& hooks() {
  static PayoutHooks h;
  return h;
}

bool YearMonth(DATE d, bool valid, LONG* year, LONG* month) {
  com::DateParts p;
  if (!valid || !com::parts_from_date(d, &p)) {
    *year = -1;
    *month = -1;
    return false;
  }
  *year = p.year;
  *month = p.month;
  return true;
}

}  // namespace

void SetPayoutHooks(PayoutHooks h) { hooks() = std::move(h); }
PayoutHooks& CurrentPayoutHooks() { return hooks(); }



PayoutWindow EditWindowOfMode(LONG editMode) {
  switch (editMode) {
    case wemEdycjaKwotDoChorUrl: return kWindowSickHolidayBases;
    case wemKalkulatorPlacowy: return kWindowPayrollCalculator;
    default: return kWindowPayout;
  }
}

CCoWyplataPQV::CCoWyplataPQV() : CComPtxObjectWith(kSetPolaWlasne, 30115, 30113) {
  components_ = db::Recordset::Create();
  absences_ = db::Recordset::Create();
  definitions_ = db::Recordset::Create();
  blocks_ = db::Recordset::Create();
  // The host's settlement records; a payout without them fails only where
  // it settles records.
  ComPtr<IUnknown> unknown;
  settlement_records_hr_ = CoCreateInstance(CLSID_HostSettlementRecords, nullptr, 0x17, IID_IUnknown, unknown.put_void());
  if (SUCCEEDED(settlement_records_hr_)) settlement_records_hr_ = OleRun(unknown.get());
  if (SUCCEEDED(settlement_records_hr_))
    settlement_records_hr_ = unknown->QueryInterface(IID_ISettlementRecords, settlement_records_.put_void());
  time_ = std::make_unique<TimeEvaluation>();
  SetTableDescriptors(kSets, 5);
  SetObjectTypeValue(kWyplataObjectType);
  SetImageIds(4129, 4130, 4131, 4140, 4137);
}

LONG CCoWyplataPQV::ShowDialog(HWND parent) {
  if (!hooks().edit_window) return 2;
  return hooks().edit_window(*this, EditWindowOfMode(edit_mode_), parent);
}

CCoWyplataPQV::~CCoWyplataPQV() { EndEmployeeEdit(); }

HRESULT CCoWyplataPQV::BeginEmployeeEdit() {
  if (employee_in_edit_ || !employee_) return S_OK;
  ComPtr<IPtxItem> item = employee_.query<IPtxItem>();
  if (!item) return E_NOINTERFACE;
  HRESULT hr = item->SetFollowUpUpdates(0);
  if (FAILED(hr)) return hr;
  hr = item->Edit();
  if (FAILED(hr)) return hr;
  employee_in_edit_ = true;
  return S_OK;
}

HRESULT CCoWyplataPQV::EndEmployeeEdit() {
  if (!employee_in_edit_) return S_OK;
  ComPtr<IPtxItem> item = employee_.query<IPtxItem>();
  if (!item) return E_NOINTERFACE;
  HRESULT hr = item->CancelEdit();
  if (FAILED(hr)) return hr;
  employee_in_edit_ = false;
  return S_OK;
}

HRESULT CCoWyplataPQV::OnBeginEdit() {
  HRESULT hr = CComPtxObjectPW::OnBeginEdit();
  if (FAILED(hr)) return hr;
  return BeginEmployeeEdit();
}

HRESULT CCoWyplataPQV::AfterCancelEdit() {
  HRESULT hr = CComPtxObjectPW::AfterCancelEdit();
  if (FAILED(hr)) return hr;
  return EndEmployeeEdit();
}

HRESULT CCoWyplataPQV::GetClassId(CLSID* clsid) {
  if (!clsid) return E_POINTER;
  *clsid = CLSID_CoWyplataPQV;
  return S_OK;
}

HRESULT CCoWyplataPQV::QueryExtraInterface(REFIID riid, void** ppv) {
  if (riid == iid_of<IWyplataPQV>()) {
    *ppv = static_cast<IWyplataPQV*>(this);
    AddRef();
    return S_OK;
  }
  if (riid == iid_of<IScriptsCtx>()) {
    *ppv = static_cast<IScriptsCtx*>(this);
    AddRef();
    return S_OK;
  }
  return CComPtxObjectPW::QueryExtraInterface(riid, ppv);
}

HRESULT CCoWyplataPQV::InitNew(const VARIANT& creation) {
  // Only a payout generator creates a payout.
  if (creation.vt != VT_UNKNOWN || !creation.punkVal) return E_FAIL;
  if (!hooks().generate) return InitNewFromGenerator(creation);
  HRESULT hr = CComPtxObjectPW::InitNew(creation);
  if (FAILED(hr)) return hr;
  return hooks().generate(*this, creation.punkVal);
}

HRESULT CCoWyplataPQV::ReadData() {
  HRESULT hr = ReadKeys();
  if (FAILED(hr)) return hr;
  if (hooks().after_load) {
    hr = hooks().after_load(*this);
    if (FAILED(hr)) return hr;
  }
  return CComPtxObjectPW::ReadData();
}

HRESULT CCoWyplataPQV::ReadKeys() {
  return com::guard([&]() -> HRESULT {
    LONG list = 0, contract = 0;
    com::throw_if_failed(GetFieldLong(L"wyp_IdListyPlac", &list, kSetWyplata));
    com::throw_if_failed(GetFieldLong(L"wyp_IdUmowy", &contract, kSetWyplata));
    keys_.listId = list;
    keys_.contractId = contract;
    ComPtr<db::Connection> c = GetReadConnection();
    ComPtr<db::Recordset> rs;
    com::throw_if_failed(OpenRS(c.get(), rs.put(), L"SELECT lp_DataWyplaty, lp_Miesiac FROM plb_ListaPlac WHERE lp_Id = ?",
                                {Variant(int32_t{list})}));
    keys_.paymentDateValid = keys_.payoutMonthValid = false;
    if (!rs->EndOfFile()) {
      Variant pay = ReadRecordsetVariant(rs.get(), L"lp_DataWyplaty");
      Variant month = ReadRecordsetVariant(rs.get(), L"lp_Miesiac");
      if (!pay.is_empty_or_null()) keys_.paymentDate = pay.to_date(), keys_.paymentDateValid = true;
      if (!month.is_empty_or_null()) keys_.payoutMonth = month.to_date(), keys_.payoutMonthValid = true;
    }
    ComPtr<db::Recordset> up;
    com::throw_if_failed(OpenRS(c.get(), up.put(),
                                L"SELECT up_IdPracownika, up_DataOd, up_DataDo, up_DataRozwiazania FROM plb_Umowa "
                                L"WHERE up_Id = ?",
                                {Variant(int32_t{contract})}));
    keys_.employeeId = 0;
    keys_.contractStartValid = keys_.contractEndValid = false;
    if (up && !up->EndOfFile()) {
      keys_.employeeId = ReadRecordsetLong(up.get(), L"up_IdPracownika");
      Variant from = ReadRecordsetVariant(up.get(), L"up_DataOd");
      Variant to = ReadRecordsetVariant(up.get(), L"up_DataDo");
      Variant ended = ReadRecordsetVariant(up.get(), L"up_DataRozwiazania");
      if (!from.is_empty_or_null()) keys_.contractStart = from.to_date(), keys_.contractStartValid = true;
      if (!to.is_empty_or_null()) keys_.contractEnd = to.to_date(), keys_.contractEndValid = true;
      if (!ended.is_empty_or_null() && (!keys_.contractEndValid || ended.to_date() < keys_.contractEnd))
        keys_.contractEnd = ended.to_date(), keys_.contractEndValid = true;
    }
    SetSettlementPeriod();
    return S_OK;
  });
}

void CCoWyplataPQV::SetSettlementPeriod() {
  keys_.periodStartValid = keys_.periodEndValid = keys_.monthFirstValid = keys_.monthLastValid = false;
  com::DateParts p;
  if (!keys_.payoutMonthValid || !com::parts_from_date(keys_.payoutMonth, &p)) return;
  DATE first = 0, last = 0;
  com::date_from_parts(p.year, p.month, 1, 0, 0, 0, &first);
  com::date_from_parts(p.year, p.month, com::days_in_month(p.year, p.month), 0, 0, 0, &last);
  keys_.periodStart = first;
  keys_.periodEnd = last;
  if (keys_.contractStartValid && keys_.contractStart > first) keys_.periodStart = std::floor(keys_.contractStart);
  if (keys_.contractEndValid && keys_.contractEnd < last) keys_.periodEnd = std::floor(keys_.contractEnd);
  keys_.periodStartValid = keys_.periodEndValid = true;
  com::DateParts s;
  com::parts_from_date(keys_.periodStart, &s);
  com::date_from_parts(s.year, s.month, 1, 0, 0, 0, &keys_.monthFirst);
  com::date_from_parts(s.year, s.month, com::days_in_month(s.year, s.month), 0, 0, 0, &keys_.monthLast);
  keys_.monthFirstValid = keys_.monthLastValid = true;
}

// ---- wyp_Status ----

HRESULT CCoWyplataPQV::FindStatusBit(const wchar_t* column, LONG* bit, LONG* mask) {
  if (bit) *bit = 0;
  if (mask) *mask = 0;
  if (!column || !bit || !mask) return E_FAIL;
  for (const StatusBit& s : kStatusBits) {
    if (std::wcscmp(s.column, column) == 0) {
      *bit = s.bit;
      *mask = s.mask;
      return S_OK;
    }
  }
  return E_FAIL;
}

CY CCoWyplataPQV::GetAmountField(const wchar_t* column) {
  CY out{};
  com::guard([&]() -> HRESULT {
    // Only a column with a status bit reads wyp_Status.
    LONG bit = 0, mask = 0;
    if (SUCCEEDED(FindStatusBit(column, &bit, &mask))) {
      LONG status = 0;
      com::throw_if_failed(GetFieldLong(L"wyp_Status", &status, kSetWyplata));
      if (status & bit) return S_OK;
    }
    Variant v;
    com::throw_if_failed(GetFieldVariant(column, &v, kSetWyplata));
    if (v.vt == VT_CY) out = v.cyVal;
    return S_OK;
  });
  return out;
}

LONG CCoWyplataPQV::RaiseAmountField(const wchar_t* column, CY value, bool force, bool testOnly) {
  LONG result = 0;
  com::guard([&]() -> HRESULT {
    Variant v;
    com::throw_if_failed(GetFieldVariant(column, &v, kSetWyplata));
    if (v.vt != VT_CY) return S_OK;
    if (!force && v.cyVal.int64 >= value.int64) return S_OK;
    if (!testOnly) com::throw_if_failed(PutFieldCurrency(column, value, kSetWyplata));
    result = 1;
    return S_OK;
  });
  return result;
}

HRESULT CCoWyplataPQV::SetStatusBits(LONG bits, BOOL set) {
  LONG status = 0;
  HRESULT hr = GetFieldLong(L"wyp_Status", &status, kSetWyplata);
  if (FAILED(hr)) return hr;
  status = set ? (status | bits) : (status & ~bits);
  return PutFieldLong(L"wyp_Status", status, kSetWyplata);
}

HRESULT CCoWyplataPQV::IsPrecedingAmountNegative(const wchar_t* column) {
  LONG status = 0;
  HRESULT hr = GetFieldLong(L"wyp_Status", &status, kSetWyplata);
  if (FAILED(hr)) return hr;
  LONG bit = 0, mask = 0;
  hr = FindStatusBit(column, &bit, &mask);
  if (FAILED(hr)) return hr;
  return (status != bit && (status & mask)) ? 1 : 0;
}

HRESULT CCoWyplataPQV::SetAmountFieldUnlessFixed(const wchar_t* column, CY value, BOOL force) {
  LONG bit = 0, mask = 0;
  if (FAILED(FindStatusBit(column, &bit, &mask))) return RaiseAmountField(column, value, false, false);
  LONG status = 0;
  HRESULT hr = GetFieldLong(L"wyp_Status", &status, kSetWyplata);
  if (FAILED(hr)) return hr;
  HRESULT result = 0;
  com::guard([&]() -> HRESULT {
    const bool preceding = status != bit && (status & mask) != 0;
    if (force && preceding) {
      result = RaiseAmountField(column, value, true, false);
      com::throw_if_failed(SetStatusBits(bit, TRUE));
      return S_OK;
    }
    const LONG below = RaiseAmountField(column, value, false, true);
    com::throw_if_failed(SetStatusBits(bit, below ? TRUE : FALSE));
    result = below;
    return S_OK;
  });
  return result;
}

// ---- calculation ----

HRESULT CCoWyplataPQV::Recalculate(LONG stage, BOOL full) {
  return com::guard([&]() -> HRESULT {
    LONG year = -1, month = -1;
    YearMonth(keys_.paymentDate, keys_.paymentDateValid, &year, &month);
    CY sum = SumPitExemptIncomeOfYear(GetReadConnection().get(), keys_.employeeId, year, GetId());
    sum.int64 += RegisterCurrency(slot::kObPitExemptIncome, kGenRegister).int64;
    pit_exempt_ = sum;
    const CalcStages stages = hooks().stages ? hooks().stages(*this) : CalcStages{};
    return RunStages(stage, full != 0, stages, pass_);
  });
}

// ---- closed month, last payout ----

HRESULT CCoWyplataPQV::IsInClosedMonth(bool* closed) {
  *closed = false;
  ComPtr<IPtxPayrollPeriod> period = GetProvider<IPtxPayrollPeriod>();
  if (!period) {
    ComPtr<IUnknown> instance = GetInstanceUnknown();
    if (instance) instance->QueryInterface(IID_IPtxPayrollPeriod, period.put_void());
  }
  if (!period) return E_NOINTERFACE;
  LONG closingYear = 0, closingMonth = 0;
  VARIANT_BOOL a = VARIANT_FALSE, b = VARIANT_FALSE;
  HRESULT hr = period->GetFirstOpenMonth(&closingYear, &closingMonth, &a, &b);
  if (FAILED(hr)) return hr;
  LONG year = -1, month = -1;
  YearMonth(keys_.payoutMonth, keys_.payoutMonthValid, &year, &month);
  *closed = year < closingYear || (year == closingYear && month < closingMonth);
  return S_OK;
}

HRESULT CCoWyplataPQV::IsLastPayoutOfEmployeeInMonth(bool* last) {
  *last = false;
  return com::guard([&]() -> HRESULT {
    LONG id = 0;
    com::throw_if_failed(GetFieldLong(L"wyp_Id", &id, kSetWyplata));
    LONG year = -1, month = -1;
    YearMonth(keys_.paymentDate, keys_.paymentDateValid, &year, &month);
    CSqlScalarQuery q(GetReadConnection().get(), VT_I4);
    Variant max = q.ExecuteFormat(
        L"SELECT ?=MAX(wyp_Id) FROM plb_Wyplata LEFT JOIN plb_ListaPlac ON wyp_IdListyPlac=lp_Id "
        L"LEFT JOIN plb_Umowa ON wyp_IdUmowy=up_Id WHERE YEAR(lp_DataWyplaty)=%d AND MONTH(lp_DataWyplaty)=%d "
        L"AND up_IdPracownika=%ld",
        year, month, keys_.employeeId);
    *last = (max.vt == VT_I4 || max.vt == VT_I2 || max.vt == VT_I8) && max.to_long() == id;
    return S_OK;
  });
}

HRESULT CCoWyplataPQV::CheckTimeRecordPayoutUnique() {
  if (GetState() != PTX_STATE_NEW || !RegisterBool(slot::kSettleTimeRecords, kGenRegister)) return S_OK;
  return com::guard([&]() -> HRESULT {
    return ::payroll::FindEcpPayoutOfContractInMonth(GetReadConnection().get(), keys_.contractId,
                                                               keys_.payoutMonth);
  });
}

// ---- IWyplataPQV ----

HRESULT CCoWyplataPQV::get_EditMode(WyplataEditMode* pVal) {
  if (!pVal) return E_INVALIDARG;
  *pVal = static_cast<WyplataEditMode>(edit_mode_);
  return S_OK;
}

HRESULT CCoWyplataPQV::put_EditMode(WyplataEditMode value) {
  edit_mode_ = value;
  if (value == wemKalkulatorPlacowy) trace_.set_collecting(false);
  return S_OK;
}

HRESULT CCoWyplataPQV::SetHint(WyplataHint eHint) {
  hints_ |= eHint;
  return S_OK;
}

HRESULT CCoWyplataPQV::ClearHint(WyplataHint eHint) {
  hints_ &= ~static_cast<LONG>(eHint);
  return S_OK;
}

HRESULT CCoWyplataPQV::DopiszKomentarz(BSTR bstrKomentarz) {
  BSTR current = nullptr;
  HRESULT hr = get_Komentarz(&current);
  if (FAILED(hr)) return hr;
  std::wstring text(current, SysStringLen(current));
  SysFreeString(current);
  if (!text.empty()) text += L"\r\n";
  if (bstrKomentarz) text.append(bstrKomentarz, SysStringLen(bstrKomentarz));
  hr = PutFieldString(L"wyp_Opis", text.c_str(), kSetWyplata);
  if (FAILED(hr)) return hr;
  return PutFieldLong(L"wyp_Flagi", 2, kSetWyplata);
}

HRESULT CCoWyplataPQV::put_Komentarz(BSTR text) {
  HRESULT hr = PutFieldString(L"wyp_Opis", text ? text : L"", kSetWyplata);
  if (FAILED(hr)) return hr;
  return PutFieldLong(L"wyp_Flagi", 2, kSetWyplata);
}

HRESULT CCoWyplataPQV::UsunKomentarz() {
  HRESULT hr = PutFieldLong(L"wyp_Flagi", 0, kSetWyplata);
  if (FAILED(hr)) return hr;
  return PutFieldString(L"wyp_Opis", L"", kSetWyplata);
}

HRESULT CCoWyplataPQV::get_Komentarz(BSTR* bstrKomentarz) {
  if (!bstrKomentarz) return E_INVALIDARG;
  return GetFieldBSTR(L"wyp_Opis", bstrKomentarz, kSetWyplata);
}

HRESULT CCoWyplataPQV::KindTarget(LONG lData, LONG* set, const wchar_t** column) {
  if (lData < 0) {
    *set = kSetWyplata;
    *column = L"wyp_BylKWPrzelewWydruk";
    return com::guard([&]() -> HRESULT {
      ComPtr<db::Recordset> rs = GetRecordset(kSetWyplata);
      if (!rs->EndOfFile() || !rs->BOF()) rs->MoveFirst();
      return S_OK;
    });
  }
  *column = L"wyps_BylKWPrzelewWydruk";
  for (LONG n : {kSetSkladnikiNieopodatkowane, kSetSkladnikiOpodatkowane}) {
    ComPtr<db::Recordset> rs;
    HRESULT hr = TryGetRecordset(n, rs);
    if (FAILED(hr)) return hr;
    if (rs && FindInRs(rs.get(), L"wyps_Id", Variant(int32_t{lData})) == S_OK) {
      *set = n;
      return S_OK;
    }
  }
  return E_FAIL;
}

HRESULT CCoWyplataPQV::ReadKindBits(LONG kind, LONG lData, LONG* set, const wchar_t** column, LONG* bits) {
  if (kind != 1 && kind != 2 && kind != 4) return E_FAIL;
  HRESULT hr = KindTarget(lData, set, column);
  if (FAILED(hr)) return hr;
  return GetFieldLong(*column, bits, *set);
}

HRESULT CCoWyplataPQV::get_Istnieje_OperBank_WydrPrzelewu_DokKasowy(VARIANT_BOOL* pbIstnieje, LONG lRodzajPola,
                                                                    LONG lData) {
  if (!pbIstnieje) return E_INVALIDARG;
  *pbIstnieje = VARIANT_FALSE;
  LONG set = 0, bits = 0;
  const wchar_t* column = nullptr;
  HRESULT hr = ReadKindBits(lRodzajPola, lData, &set, &column, &bits);
  if (FAILED(hr)) return hr;
  *pbIstnieje = (bits & lRodzajPola) ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT CCoWyplataPQV::set_Istnieje_OperBank_WydrPrzelewu_DokKasowy(LONG lRodzajPola, LONG lData) {
  LONG set = 0, bits = 0;
  const wchar_t* column = nullptr;
  HRESULT hr = ReadKindBits(lRodzajPola, lData, &set, &column, &bits);
  if (FAILED(hr)) return hr;
  return PutFieldLong(column, bits | lRodzajPola, set);
}

HRESULT CCoWyplataPQV::get_NieZmieniajStatusuKsiegowego(VARIANT_BOOL* pVal) {
  if (!pVal) return E_INVALIDARG;
  *pVal = keep_accounting_status_ ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT CCoWyplataPQV::put_NieZmieniajStatusuKsiegowego(VARIANT_BOOL value) {
  keep_accounting_status_ = value != 0;
  return S_OK;
}

HRESULT CCoWyplataPQV::get_WyplataZMiesiacaZamknietego(VARIANT_BOOL* pVal) {
  if (!pVal) return E_INVALIDARG;
  bool closed = false;
  HRESULT hr = IsInClosedMonth(&closed);
  if (FAILED(hr)) return hr;
  *pVal = closed ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT CCoWyplataPQV::get_OstatniaWyplataPracownikaWMiesiacu(VARIANT_BOOL* pVal) {
  if (!pVal) return E_INVALIDARG;
  bool last = false;
  HRESULT hr = IsLastPayoutOfEmployeeInMonth(&last);
  if (FAILED(hr)) return hr;
  *pVal = last ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT CCoWyplataPQV::WyliczBruttoMaleZPrawAutorskich(CY* pCyBDSum, CY* pCyBMSum, CY* pCySkladkiSum) {
  for (CY* out : {pCyBDSum, pCyBMSum, pCySkladkiSum})
    if (out) out->int64 = 0;
  if (!pCyBDSum || !pCyBMSum || !pCySkladkiSum) return E_POINTER;
  return com::guard([&]() -> HRESULT {
    const CalcStages stages = hooks().stages ? hooks().stages(*this) : CalcStages{};
    if (!stages.CalcAuthorsRightsGross) return E_NOTIMPL;
    return stages.CalcAuthorsRightsGross(pCyBDSum, pCyBMSum, pCySkladkiSum);
  });
}

}  // namespace payout
