// A new bill's creation argument, its schedule entry and its settlements.
#include "base/object/sqlhelpers.h"
#include "host/payroll/itf.h"
#include "payroll/bills/bill.h"
#include "platform/com/datetime.h"
#include "platform/com/error.h"
#include "varimo/dates.h"

namespace payroll::bills {

namespace {

using com::ComPtr;
using com::Variant;

DATE date_of(int y, int m, int d) {
  DATE r = 0;
  com::date_from_parts(y, m, d, 0, 0, 0, &r);
  return r;
}

CY cy_or_0(const Variant& v) { return v.is_empty_or_null() ? CY{0} : v.to_cy(); }

}  // namespace

HRESULT CCoRachunekDoUmowyCPPQV::ApplyCreationArgument(const VARIANT& creation) {
  return com::guard([&]() -> HRESULT {
    HRESULT hr = S_OK;
    if (creation.vt == VT_UNKNOWN) {
      IUnknown* unk = creation.punkVal;
      ComPtr<IParamTworzeniaRach> params;
      ComPtr<IParamTworzeniaRachHarmonogram> schedule;
      if (unk && SUCCEEDED(unk->QueryInterface(iid_of<IParamTworzeniaRach>(), params.put_void())) && params) {
        VARIANT_BOOL force = VARIANT_FALSE;
        if (FAILED(hr = params->get_WymusEdycje(&force))) return hr;
        if (force != VARIANT_FALSE && (hr = params->Edit(GetProviderUnknown().get(), 0)) != S_OK) return hr;
        if (FAILED(hr = ApplyCreationParams(params.get()))) return hr;
        return ApplyContractDefaults();
      }
      if (unk && SUCCEEDED(unk->QueryInterface(iid_of<IParamTworzeniaRachHarmonogram>(), schedule.put_void())) &&
          schedule) {
        LONG row = 0;
        DATE billDate = 0, planned = 0;
        if (FAILED(hr = schedule->get_Harmonogram(&row)) || FAILED(hr = schedule->get_DataRachunku(&billDate)) ||
            FAILED(hr = schedule->get_DataPlanowana(&planned)))
          return hr;
        bill_date_ = billDate;
        com::throw_if_failed(PutFieldVariant(L"ru_DataHarm", Variant::from_date(planned)));
        com::throw_if_failed(PutFieldLong(L"ru_IdHarmonogramu", row));
        return FillFromScheduleEntry(row);
      }
      return E_INVALIDARG;
    }
    if (creation.vt == VT_I4 && creation.lVal > 0) {
      contract_id_ = creation.lVal;
      contract_.reset();
      settle_piecework_ = settle_commission_ = settle_time_ = settle_hours_ = false;
      time_months_ = 1;
      hours_months_ = 0;
      // The date a caller gave (SetBillDate), else today.
      if (bill_date_ == 0) bill_date_ = GetDateOnly(GDO_DATE, com::local_now());
      if (FAILED(hr = EnsureEmployeeId())) return hr;
      return ApplyContractDefaults();
    }
    ComPtr<IParamTworzeniaRach> params;
    com::throw_if_failed(CoCreateInstance(CLSID_CoParamTworzeniaRach, nullptr, CLSCTX_ALL,
                                          iid_of<IParamTworzeniaRach>(), params.put_void()));
    com::throw_if_failed(OleRun(params.get()));
    hr = params->Edit(GetProviderUnknown().get(), 0);
    if (hr != S_OK) return hr;
    if (FAILED(hr = ApplyCreationParams(params.get()))) return hr;
    return ApplyContractDefaults();
  });
}

HRESULT CCoRachunekDoUmowyCPPQV::ApplyCreationParams(IParamTworzeniaRach* params) {
  if (!params) return E_POINTER;
  LONG contract = 0, timeMonths = 1, hoursMonths = 0;
  VARIANT_BOOL piece = VARIANT_FALSE, commission = VARIANT_FALSE, time = VARIANT_FALSE, hours = VARIANT_FALSE;
  DATE date = 0;
  HRESULT hr = params->get_Umowa(&contract);
  if (SUCCEEDED(hr)) hr = params->get_RozliczanieAkordow(&piece);
  if (SUCCEEDED(hr)) hr = params->get_RozliczanieProwizji(&commission);
  if (SUCCEEDED(hr)) hr = params->PodajRozliczanieECP(&time, &timeMonths);
  if (SUCCEEDED(hr)) hr = params->PodajRozliczanieEwidGodzPracy(&hours, &hoursMonths);
  if (SUCCEEDED(hr)) hr = params->get_DataRachunku(&date);
  if (FAILED(hr)) return hr;
  if (contract != contract_id_) {
    contract_id_ = contract;
    contract_.reset();
    employee_id_ = static_cast<LONG>(0x80000000);
  }
  if (FAILED(hr = EnsureEmployeeId())) return hr;
  settle_piecework_ = piece != VARIANT_FALSE;
  settle_commission_ = commission != VARIANT_FALSE;
  settle_time_ = time != VARIANT_FALSE;
  settle_hours_ = hours != VARIANT_FALSE;
  time_months_ = timeMonths;
  hours_months_ = hoursMonths;
  bill_date_ = date;
  return SetRemainingContractAmount();
}

HRESULT CCoRachunekDoUmowyCPPQV::SetRemainingContractAmount() {
  return com::guard([&]() -> HRESULT {
    ComPtr<ICivilContractData> c;
    com::throw_if_failed(GetContract(c.put()));
    CY amount{0};
    com::throw_if_failed(c->GetAmount(&amount));
    const CY sum = cy_or_0(CSqlScalarQuery(GetDataConnection().get(), VT_CY)
                               .Execute(L"SELECT ?=SUM(ru_KwotaRachunku) FROM plb_RachunekDoUmowyCP WHERE ru_IdUmowy = ?",
                                        {Variant(int32_t{contract_id_})}));
    return PutFieldCurrency(L"ru_KwotaRachunku", CY{sum.int64 < amount.int64 ? amount.int64 - sum.int64 : 0});
  });
}

HRESULT CCoRachunekDoUmowyCPPQV::FillFromScheduleEntry(LONG row) {
  return com::guard([&]() -> HRESULT {
    auto c = GetDataConnection();
    if (!c) return E_UNEXPECTED;
    const Variant contract =
        CSqlScalarQuery(c.get(), VT_I4)
            .Execute(L"SELECT ?=uch_IdUmowy FROM plb_UmowaCPHarmonogram WHERE uch_Id = ?", {Variant(int32_t{row})});
    if (contract.is_empty_or_null())
      return com::set_error_info(E_INVALIDARG, L"Nie ma pozycji harmonogramu " + std::to_wstring(row) + L".",
                                 IID_IPtxItem);
    contract_id_ = contract.to_long();
    contract_.reset();
    HRESULT hr = EnsureEmployeeId();
    if (FAILED(hr) || FAILED(hr = ApplyContractDefaults())) return hr;
    auto rs = c->Execute(L"SELECT * FROM plb_UmowaCPHarmonogram WHERE uch_Id = ?", {Variant(int32_t{row})});
    if (rs->EndOfFile()) return E_FAIL;
    auto field = [&](const wchar_t* name) { return Variant(rs->Fields()->Item(name)->Value()); };
    settle_piecework_ = field(L"uch_RozliczAkordy").to_bool();
    settle_commission_ = field(L"uch_RozliczProwizje").to_bool();
    settle_time_ = field(L"uch_RozliczECP").to_bool();
    time_months_ = field(L"uch_RozliczECPMiesiac").to_long();
    settle_hours_ = field(L"uch_RozliczEwidGodzinPracy").to_bool();
    hours_months_ = field(L"uch_RozliczEwidGodzinPracyMiesiac").to_long();
    static const std::pair<const wchar_t*, const wchar_t*> kCopies[] = {
        {L"uch_Ryczalt", L"ru_Ryczalt"},
        {L"uch_RodzajPrzychodu", L"ru_RodzajPrzychodu"},
        {L"uch_IdSzablonuWydruku", L"ru_IdTresciRachunku"},
        {L"uch_KwotaRachunku", L"ru_KwotaRachunku"},
        {L"uch_KwotaPotracen", L"ru_PotraceniaNetto"},
        {L"uch_KwotaDodatkowNieopodatkowanych", L"ru_DodatkiNieopodatkowane"},
        {L"uch_KwotaZasilkuRodzinnego", L"ru_ZasilekRodzinny"},
        {L"uch_KwotaDodatkuRodzinnego", L"ru_DodatekRodzinny"},
        {L"uch_KwotaZasilkuPielegnacyjnego", L"ru_ZasilekPielegnacyjny"},
    };
    for (const auto& [from, to] : kCopies) com::throw_if_failed(PutFieldVariant(to, field(from)));
    return S_OK;
  });
}

HRESULT CCoRachunekDoUmowyCPPQV::LoadBenefitRounding() {
  return com::guard([&]() -> HRESULT {
    const Variant v = CSqlScalarQuery(GetDataConnection().get(), VT_I4).Execute(L"SELECT ?=ecpp_ZaokrZasilkow FROM plb_EcpParametr");
    benefit_rounding_ = v.is_empty_or_null() ? 2 : v.to_long();
    return S_OK;
  });
}

void CCoRachunekDoUmowyCPPQV::GetSettlementPeriod(LONG months, DATE* first, DATE* last) const {
  com::DateParts p{};
  com::parts_from_date(bill_date_, &p);
  int m = p.month - 1 - months;
  const int y = p.year + (m >= 0 ? m / 12 : (m - 11) / 12);
  m = ((m % 12) + 12) % 12 + 1;
  *first = date_of(y, m, 1);
  *last = date_of(y, m, com::days_in_month(y, m));
}

// Any lock of the employee's time records that overlaps the period stops
// their settlement, also one that starts before it or covers it whole.
HRESULT CCoRachunekDoUmowyCPPQV::IsTimeRecordPeriodLocked(LONG employee, DATE first, DATE last, bool* locked) {
  if (!locked) return E_POINTER;
  return com::guard([&]() -> HRESULT {
    const Variant n = CSqlScalarQuery(GetDataConnection().get(), VT_I4)
                          .Execute(L"SELECT ?=COUNT(*) FROM ecp_Blokada WHERE ecpb_IdPrac = ? AND ecpb_RodzajObiektu = ? "
                                   L"AND ecpb_Od <= ? AND ecpb_Do >= ?",
                                   {Variant(int32_t{employee}), Variant(int32_t{1}), Variant::from_date(last),
                                    Variant::from_date(first)});
    *locked = !n.is_empty_or_null() && n.to_long() > 0;
    return S_OK;
  });
}

HRESULT CCoRachunekDoUmowyCPPQV::WriteSettlements() {
  return com::guard([&]() -> HRESULT {
    com::throw_if_failed(PutFieldLong(L"ru_IdUmowy", contract_id_));
    com::throw_if_failed(PutFieldBool(L"ru_RozliczaAkordy", settle_piecework_));
    com::throw_if_failed(PutFieldBool(L"ru_RozliczaProwizje", settle_commission_));
    com::throw_if_failed(PutFieldBool(L"ru_RozliczaECP", settle_time_));
    com::throw_if_failed(PutFieldBool(L"ru_RozliczaEwGodz", settle_hours_));
    if (settle_piecework_ || settle_commission_) {
      if (!settlement_)
        com::throw_if_failed(CoCreateInstance(CLSID_HostSettlementRecords, nullptr, CLSCTX_ALL,
                                              IID_ISettlementRecords, settlement_.put_void()));
      auto records = settlement_.query<ISettlementRecords>();
      if (!records) return E_NOINTERFACE;
      const LONG kinds = (settle_piecework_ ? 1 : 0) | (settle_commission_ ? 2 : 0);
      HRESULT hr = records->Prepare(GetProviderUnknown().get(), 0, contract_id_, 0, bill_date_, kinds);
      if (FAILED(hr)) return hr;
      CY amount{0};
      if (settle_piecework_) {
        if (FAILED(hr = records->GetPieceWorkAmount(&amount))) return hr;
        com::throw_if_failed(PutFieldCurrency(L"ru_Akord", CY{amount.int64 < 0 ? 0 : amount.int64}));
      }
      if (settle_commission_) {
        if (FAILED(hr = records->GetCommissionAmount(&amount))) return hr;
        com::throw_if_failed(PutFieldCurrency(L"ru_Prowizja", CY{amount.int64 < 0 ? 0 : amount.int64}));
      }
    }
    for (const wchar_t* column :
         {L"ru_ZasilekChorobowy", L"ru_ZasilekMacierzynski", L"ru_ZasilekOpiekunczy", L"ru_SwiadczenieRehab"})
      com::throw_if_failed(PutFieldCurrency(column, CY{0}));
    if (settle_time_) {
      GetSettlementPeriod(time_months_, &time_first_, &time_last_);
      bool locked = false;
      HRESULT hr = IsTimeRecordPeriodLocked(employee_id_, time_first_, time_last_, &locked);
      if (FAILED(hr)) return hr;
      if (locked) {
        settle_time_ = false;
        com::throw_if_failed(PutFieldBool(L"ru_RozliczaECP", FALSE));
      } else {
        // The benefits of the time records are not reckoned here yet: a
        // bill that asks for them is not made rather than made without them.
        return com::set_error_info(E_NOTIMPL, L"Rozliczanie absencji z ewidencji czasu pracy nie jest jeszcze dostępne.",
                                   IID_IPtxItem);
      }
    }
    if (settle_hours_) {
      GetSettlementPeriod(hours_months_, &hours_first_, &hours_last_);
      com::throw_if_failed(PutFieldVariant(L"ru_GodzinyPracyMiesiac", Variant::from_date(hours_first_)));
    }
    return S_OK;
  });
}

HRESULT CCoRachunekDoUmowyCPPQV::RecordSettlements() {
  if (GetState() != PTX_STATE_NEW) return S_OK;
  return com::guard([&]() -> HRESULT {
    bool piece = false, commission = false;
    com::throw_if_failed(GetFieldBool(L"ru_RozliczaAkordy", &piece));
    com::throw_if_failed(GetFieldBool(L"ru_RozliczaProwizje", &commission));
    if ((piece || commission) && settlement_) {
      auto records = settlement_.query<ISettlementRecords>();
      if (!records) return E_NOINTERFACE;
      LONG id = 0;
      com::throw_if_failed(GetFieldLong(L"ru_Id", &id));
      return records->AfterAdd(id);
    }
    return S_OK;
  });
}

namespace {

HRESULT read_flag(CCoRachunekDoUmowyCPPQV& b, const wchar_t* column, VARIANT_BOOL* value) {
  if (!value) return E_INVALIDARG;
  bool v = false;
  HRESULT hr = b.GetFieldBool(column, &v);
  if (FAILED(hr)) return hr;
  *value = v ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

}  // namespace

HRESULT CCoRachunekDoUmowyCPPQV::GetRozliczaAkordy(VARIANT_BOOL* v) { return read_flag(*this, L"ru_RozliczaAkordy", v); }
HRESULT CCoRachunekDoUmowyCPPQV::GetRozliczaProwizje(VARIANT_BOOL* v) {
  return read_flag(*this, L"ru_RozliczaProwizje", v);
}
HRESULT CCoRachunekDoUmowyCPPQV::GetRozliczaECP(VARIANT_BOOL* v) { return read_flag(*this, L"ru_RozliczaECP", v); }
HRESULT CCoRachunekDoUmowyCPPQV::GetRozliczaEwGodz(VARIANT_BOOL* v) { return read_flag(*this, L"ru_RozliczaEwGodz", v); }

}  // namespace payroll::bills
