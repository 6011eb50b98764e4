// A new bill's creation argument, its schedule entry and its settlements.
#include "base/object/sqlhelpers.h"
#include "host/itf/payroll.h"
#include "payroll/bills/bill.h"
#include "platform/com/datetime.h"
#include "platform/com/error.h"
#include "varimo/dates.h"
#include "varimo/money.h"

#include <cmath>
#include <set>
#include <utility>
#include <vector>

namespace payroll::bills {

namespace {

using com::ComPtr;
using com::Variant;

DATE date_of(int y, int m, int d) {
  DATE r = 0;
  com::date_from_parts(y, m, d, 0, 0, 0, &r);
  return r;
}

// A contract without bills gives a NULL sum, which has to count as nothing billed.
CY cy_or_0(const Variant& v) { return v.is_empty_or_null() ? CY{0} : v.to_cy(); }

}  // namespace

// The variant's type picks the source: an object holding parameters or a schedule entry, a
// positive contract id, or else a new parameter object that is edited here. An object with neither
// interface is refused and does not fall through to that last case.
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
        // The test is against S_OK, not FAILED, so a success code such as S_FALSE also ends the
        // creation before the bill takes any parameters.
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
        // The date has to be in place before FillFromScheduleEntry, which reads the entry's row
        // but takes no bill date from it.
        bill_date_ = billDate;
        com::throw_if_failed(PutFieldVariant(L"ru_DataHarm", Variant::from_date(planned)));
        com::throw_if_failed(PutFieldLong(L"ru_IdHarmonogramu", row));
        return FillFromScheduleEntry(row);
      }
      return E_INVALIDARG;
    }
    // Zero and negative ids do not name a contract here; they go on to the parameter object below.
    if (creation.vt == VT_I4 && creation.lVal > 0) {
      contract_id_ = creation.lVal;
      contract_.reset();
      // A bare id carries no settlement choices, so all four are off. The month offsets get the
      // same starting values as the locals in ApplyCreationParams.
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
    // As above, whatever Edit returns other than S_OK goes straight back to the caller.
    hr = params->Edit(GetProviderUnknown().get(), 0);
    if (hr != S_OK) return hr;
    if (FAILED(hr = ApplyCreationParams(params.get()))) return hr;
    return ApplyContractDefaults();
  });
}

// Takes the contract, the settlement choices and the date from the parameters, then proposes the
// amount. All values are read into locals first, so a getter that fails leaves the bill's members
// as they were.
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
  // The cached contract object and the employee belong to the former contract, so both are dropped
  // before EnsureEmployeeId runs. With the same contract they are kept.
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
  // This comes last because it reads the contract and its bills through contract_id_.
  return SetRemainingContractAmount();
}

// Proposes what the contract has left. With an amount of 10 000 and bills of 7 000 the field gets
// 3 000; with bills of 10 000 or more it gets 0, not a negative amount. The sum leaves no bill
// out, which fits a bill that has no row yet.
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

// Fills the bill from one schedule row in a fixed order: the contract id, the employee, the
// contract's defaults, then the row's own values. The row must come last, since its values are
// meant to replace the defaults.
HRESULT CCoRachunekDoUmowyCPPQV::FillFromScheduleEntry(LONG row) {
  return com::guard([&]() -> HRESULT {
    auto c = GetDataConnection();
    if (!c) return E_UNEXPECTED;
    const Variant contract =
        CSqlScalarQuery(c.get(), VT_I4)
            .Execute(L"SELECT ?=uch_IdUmowy FROM plb_UmowaCPHarmonogram WHERE uch_Id = ?", {Variant(int32_t{row})});
    // An unknown row is told with its number, before contract_id_ or the cached contract is
    // touched.
    if (contract.is_empty_or_null())
      return com::set_error_info(E_INVALIDARG, L"Nie ma pozycji harmonogramu " + std::to_wstring(row) + L".",
                                 IID_IPtxItem);
    contract_id_ = contract.to_long();
    contract_.reset();
    HRESULT hr = EnsureEmployeeId();
    if (FAILED(hr) || FAILED(hr = ApplyContractDefaults())) return hr;
    auto rs = c->Execute(L"SELECT * FROM plb_UmowaCPHarmonogram WHERE uch_Id = ?", {Variant(int32_t{row})});
    // The row was found by the first query, so this is reached when it has gone between the two
    // reads.
    if (rs->EndOfFile()) return E_FAIL;
    auto field = [&](const wchar_t* name) { return Variant(rs->Fields()->Item(name)->Value()); };
    // These replace the members that decide what WriteSettlements settles, and how many months
    // before the bill date each period lies.
    settle_piecework_ = field(L"uch_RozliczAkordy").to_bool();
    settle_commission_ = field(L"uch_RozliczProwizje").to_bool();
    settle_time_ = field(L"uch_RozliczECP").to_bool();
    time_months_ = field(L"uch_RozliczECPMiesiac").to_long();
    settle_hours_ = field(L"uch_RozliczEwidGodzinPracy").to_bool();
    hours_months_ = field(L"uch_RozliczEwidGodzinPracyMiesiac").to_long();
    // Each pair names the schedule column and the bill field that takes its value. The entry's
    // amount is copied as planned, without the subtraction of earlier bills made in
    // SetRemainingContractAmount.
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
    // A missing parameter row and a NULL both give 2. ComputeDailyBenefitBase passes the value to
    // its divisions.
    benefit_rounding_ = v.is_empty_or_null() ? 2 : v.to_long();
    return S_OK;
  });
}

// Gives the first and last day of the calendar month that lies the given number of months before
// the bill date. A bill of 31 March 2025 with months = 1 gives 1 to 28 February 2025; 0 gives the
// bill's own month.
void CCoRachunekDoUmowyCPPQV::GetSettlementPeriod(LONG months, DATE* first, DATE* last) const {
  com::DateParts p{};
  com::parts_from_date(bill_date_, &p);
  int m = p.month - 1 - months;
  // Integer division truncates towards zero, so a negative month index needs the shift by 11 to
  // land in the right year. For January 2025 and months = 1, m is -1, (-1 - 11) / 12 is -1, and
  // the result is December 2024.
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
    // Two ranges overlap when each starts no later than the other ends, which is why the period's
    // last day is bound to the lock's start and its first day to the lock's end. For February, a
    // lock from 15 January to 3 February counts.
    const Variant n = CSqlScalarQuery(GetDataConnection().get(), VT_I4)
                          .Execute(L"SELECT ?=COUNT(*) FROM ecp_Blokada WHERE ecpb_IdPrac = ? AND ecpb_RodzajObiektu = ? "
                                   L"AND ecpb_Od <= ? AND ecpb_Do >= ?",
                                   {Variant(int32_t{employee}), Variant(int32_t{1}), Variant::from_date(last),
                                    Variant::from_date(first)});
    *locked = !n.is_empty_or_null() && n.to_long() > 0;
    return S_OK;
  });
}

// Turns the choices made at creation into bill fields and works out the amounts that come from
// settlements. It also leaves settlement_ and the time record period in members, which
// RecordSettlements uses once the bill has an id.
HRESULT CCoRachunekDoUmowyCPPQV::WriteSettlements() {
  return com::guard([&]() -> HRESULT {
    com::throw_if_failed(PutFieldLong(L"ru_IdUmowy", contract_id_));
    com::throw_if_failed(PutFieldBool(L"ru_RozliczaAkordy", settle_piecework_));
    com::throw_if_failed(PutFieldBool(L"ru_RozliczaProwizje", settle_commission_));
    com::throw_if_failed(PutFieldBool(L"ru_RozliczaECP", settle_time_));
    com::throw_if_failed(PutFieldBool(L"ru_RozliczaEwGodz", settle_hours_));
    if (settle_piecework_ || settle_commission_) {
      // The object is created once and kept, because RecordSettlements must call AfterAdd on the
      // one that was prepared here.
      if (!settlement_)
        com::throw_if_failed(CoCreateInstance(CLSID_HostSettlementRecords, nullptr, CLSCTX_ALL,
                                              IID_ISettlementRecords, settlement_.put_void()));
      auto records = settlement_.query<ISettlementRecords>();
      if (!records) return E_NOINTERFACE;
      // A bit for each kind: 1 for piecework, 2 for commission, 3 for both.
      const LONG kinds = (settle_piecework_ ? 1 : 0) | (settle_commission_ ? 2 : 0);
      HRESULT hr = records->Prepare(GetProviderUnknown().get(), 0, contract_id_, 0, bill_date_, kinds);
      if (FAILED(hr)) return hr;
      CY amount{0};
      if (settle_piecework_) {
        if (FAILED(hr = records->GetPieceWorkAmount(&amount))) return hr;
        // A negative settlement is entered as 0, so it cannot reduce the bill; the commission
        // below is treated alike.
        com::throw_if_failed(PutFieldCurrency(L"ru_Akord", CY{amount.int64 < 0 ? 0 : amount.int64}));
      }
      if (settle_commission_) {
        if (FAILED(hr = records->GetCommissionAmount(&amount))) return hr;
        com::throw_if_failed(PutFieldCurrency(L"ru_Prowizja", CY{amount.int64 < 0 ? 0 : amount.int64}));
      }
    }
    // The benefits are cleared first, so a bill that does not settle time records, or whose period
    // is locked, holds zeros and no amounts from an earlier run.
    for (const wchar_t* column :
         {L"ru_ZasilekChorobowy", L"ru_ZasilekMacierzynski", L"ru_ZasilekOpiekunczy", L"ru_SwiadczenieRehab"})
      com::throw_if_failed(PutFieldCurrency(column, CY{0}));
    if (settle_time_) {
      // The period must be set before the benefits are computed, as ComputeBenefitsFromTimeRecords
      // and its helpers read it from the members.
      GetSettlementPeriod(time_months_, &time_first_, &time_last_);
      bool locked = false;
      HRESULT hr = IsTimeRecordPeriodLocked(employee_id_, time_first_, time_last_, &locked);
      if (FAILED(hr)) return hr;
      // A lock is not an error: the bill is still made, but without this settlement. The field was
      // already written as true above, so it has to be cleared along with the member.
      if (locked) {
        settle_time_ = false;
        com::throw_if_failed(PutFieldBool(L"ru_RozliczaECP", FALSE));
      } else {
        // The month is stored as its first day, the form in which GetPreviousBenefitBase later
        // searches this column.
        com::throw_if_failed(PutFieldVariant(L"ru_ECPMiesiac", Variant::from_date(time_first_)));
        Benefits b;
        if (FAILED(hr = ComputeBenefitsFromTimeRecords(&b))) return hr;
        com::throw_if_failed(PutFieldCurrency(L"ru_ZasilekChorobowy", b.sickness));
        com::throw_if_failed(PutFieldCurrency(L"ru_ZasilekMacierzynski", b.maternity));
        com::throw_if_failed(PutFieldCurrency(L"ru_ZasilekOpiekunczy", b.care));
        com::throw_if_failed(PutFieldCurrency(L"ru_SwiadczenieRehab", b.rehabilitation));
      }
    }
    // Hours add no amount here; the bill just notes which month they belong to.
    if (settle_hours_) {
      GetSettlementPeriod(hours_months_, &hours_first_, &hours_last_);
      com::throw_if_failed(PutFieldVariant(L"ru_GodzinyPracyMiesiac", Variant::from_date(hours_first_)));
    }
    return S_OK;
  });
}

// Marks the settled records as belonging to the bill. It acts while the bill is in the new state,
// so saving an existing bill does not settle them again. The bill needs its ru_Id by then.
HRESULT CCoRachunekDoUmowyCPPQV::RecordSettlements() {
  if (GetState() != PTX_STATE_NEW) return S_OK;
  return com::guard([&]() -> HRESULT {
    // The flags are read from the fields, so a time settlement that WriteSettlements switched off
    // because of a lock is not marked here.
    bool piece = false, commission = false, time = false;
    com::throw_if_failed(GetFieldBool(L"ru_RozliczaAkordy", &piece));
    com::throw_if_failed(GetFieldBool(L"ru_RozliczaProwizje", &commission));
    com::throw_if_failed(GetFieldBool(L"ru_RozliczaECP", &time));
    LONG id = 0;
    com::throw_if_failed(GetFieldLong(L"ru_Id", &id));
    HRESULT hr = S_OK;
    // Without a prepared settlement_ there is nothing to confirm, and the step is skipped.
    if ((piece || commission) && settlement_) {
      auto records = settlement_.query<ISettlementRecords>();
      if (!records) return E_NOINTERFACE;
      if (FAILED(hr = records->AfterAdd(id))) return hr;
    }
    if (time) {
      ComPtr<ICivilContractData> c;
      if (FAILED(hr = GetContract(c.put()))) return hr;
      LONG employee = 0;
      if (FAILED(hr = c->GetEmployeeId(&employee))) return hr;
      ComPtr<ITimeRecordsSettlement> marks;
      com::throw_if_failed(CoCreateInstance(CLSID_HostWorkCalendar, nullptr, CLSCTX_ALL, IID_ITimeRecordsSettlement,
                                            marks.put_void()));
      com::throw_if_failed(OleRun(marks.get()));
      if (FAILED(hr = marks->Open(GetProviderUnknown().get(), employee))) return hr;
      com::Bstr text(GetObjectText());
      const Variant none = Variant::null();
      // The range is the one WriteSettlements stored, so the days marked are the same days the
      // benefits were computed from.
      return marks->SettleByDocument(time_first_, time_last_, 1, id, 0, 0, text.get(), 0, none, none, none, none);
    }
    return S_OK;
  });
}

namespace {

// The first day of the month n months after that of the day (n < 0: before).
DATE add_months(DATE day, int n) {
  com::DateParts p{};
  com::parts_from_date(day, &p);
  // The year is rounded down as in GetSettlementPeriod. March 2025 with n = -12 gives m = -10,
  // year 2024 and month 3 again. With n = 0 the result is the first day of the day's own month.
  int m = p.month - 1 + n;
  const int y = p.year + (m >= 0 ? m / 12 : (m - 11) / 12);
  m = ((m % 12) + 12) % 12 + 1;
  return date_of(y, m, 1);
}

// Drops the time of day, so that two dates compare by calendar day.
LONG whole_day(DATE d) { return static_cast<LONG>(std::floor(d)); }

// A percentage in CY units: 80 becomes 800000, which is 80.0000.
CY percent_cy(LONG percent) { return CY{static_cast<int64_t>(percent) * 10000}; }
constexpr CY kFullPercent{100 * 10000LL};

// A day of the time records as the bill reads it.
struct BenefitDayInfo {
  // The starting kind matches none of the kinds the bill pays for, and 100 percent with a full
  // factor leaves an amount unchanged.
  LONG kind = -1, percent = 100;
  bool flagged = false;
  std::wstring code;
  CY factor = kFullPercent;
};

// The string is allocated before the call and handed over by address. Whatever it points to
// afterwards is copied with its own length and freed here, also when the call failed.
HRESULT read_day(IWorkCalendar* records, DATE day, BenefitDayInfo* out) {
  *out = BenefitDayInfo{};
  VARIANT_BOOL flagged = VARIANT_FALSE;
  BSTR code = SysAllocString(L"");
  HRESULT hr = records->BenefitDay(day, &out->kind, &out->percent, &flagged, &code, &out->factor);
  out->flagged = flagged != VARIANT_FALSE;
  if (code) out->code.assign(code, SysStringLen(code));
  SysFreeString(code);
  return hr;
}

// Takes value in the proportion num to den: 100.00 at 80 percent of 100 is 80.00. A failure is
// thrown, so callers have to be inside com::guard.
CY scale(CY value, CY num, CY den) {
  CY out{0};
  com::throw_if_failed(ScaleCurrency(&out, value, num, den, 2));
  return out;
}

// The array reference fixes the size at 13, so a shorter array does not compile. The code below
// uses index 2 for insurance that must run through waiting days and index 3 for cover without
// them.
HRESULT read_switches(ICivilContractData* c, VARIANT_BOOL (&s)[13]) {
  return c->GetSwitches(&s[0], &s[1], &s[2], &s[3], &s[4], &s[5], &s[6], &s[7], &s[8], &s[9], &s[10], &s[11], &s[12]);
}

// The employee's insurance titles, made ready, and the bill's contract.
struct ContractCover {
  ComPtr<IInsuranceTitles> titles;
  ComPtr<ICivilContractData> contract;
  DATE start = 0, end = 0;
  bool overlaps = false;  // the contract lies (in part) within first..last
  VARIANT_BOOL switches[13] = {};
};

// When the contract overlaps first..last, *first moves up to its start and
// its switches are read.
HRESULT read_contract_cover(CCoRachunekDoUmowyCPPQV& bill, DATE* first, DATE last, ContractCover* out) {
  // Errors leave this function both as exceptions and as results, so it too must be called inside
  // com::guard.
  com::throw_if_failed(CoCreateInstance(CLSID_HostInsuranceTitles, nullptr, CLSCTX_ALL, IID_IInsuranceTitles,
                                        out->titles.put_void()));
  com::throw_if_failed(OleRun(out->titles.get()));
  auto instance = bill.GetInstanceUnknown();
  HRESULT hr = out->titles->Prepare(instance ? instance.get() : bill.GetProviderUnknown().get(), bill.EmployeeId());
  if (FAILED(hr)) return hr;
  if (FAILED(hr = bill.GetContract(out->contract.put()))) return hr;
  if (FAILED(hr = out->contract->GetContractDate(&out->start)) || FAILED(hr = out->contract->GetEndDate(&out->end)))
    return hr;
  // An end of 0 means the contract has no end date. Without an overlap the result is still S_OK
  // and the switches stay unread, so callers must look at overlaps first.
  if ((out->end != 0 && whole_day(out->end) < whole_day(*first)) || whole_day(out->start) > whole_day(last))
    return S_OK;
  out->overlaps = true;
  // For a period from 1 February and a contract that starts on the 10th, *first becomes the 10th.
  // It is not moved back when the contract is older.
  if (whole_day(out->start) > whole_day(*first)) *first = out->start;
  return read_switches(out->contract.get(), out->switches);
}

}  // namespace

// Finds a daily base, then walks the month and adds each absence day's share of it to the benefit
// of that day's kind. The total is built in a local and copied at the end, so a failure on the way
// leaves the caller with zeros.
HRESULT CCoRachunekDoUmowyCPPQV::ComputeBenefitsFromTimeRecords(Benefits* benefits) {
  if (!benefits) return E_POINTER;
  *benefits = Benefits{};
  return com::guard([&]() -> HRESULT {
    ComPtr<IWorkCalendar> records;
    com::throw_if_failed(
        CoCreateInstance(CLSID_HostWorkCalendar, nullptr, CLSCTX_ALL, IID_IWorkCalendar, records.put_void()));
    com::throw_if_failed(OleRun(records.get()));
    HRESULT hr = records->OpenMonth(GetProviderUnknown().get(), employee_id_, time_first_, time_last_);
    if (FAILED(hr)) return hr;
    VARIANT_BOOL any = VARIANT_FALSE;
    if (FAILED(hr = records->AnyAbsenceInPeriod(&any))) return hr;
    // Without an absence every benefit is 0, and the costly search for a base is skipped.
    if (any == VARIANT_FALSE) return S_OK;
    // A copy is passed because both checks may move it forward; time_first_ must stay the month's
    // first day for the rest of the work.
    DATE from = time_first_;
    bool sicknessPaid = false, occupationalPaid = false;
    if (FAILED(hr = CheckSicknessContinuity(&from, time_last_, &sicknessPaid))) return hr;
    if (FAILED(hr = CheckContractSicknessCover(&from, time_last_, &occupationalPaid))) return hr;
    CY base{0};
    if (FAILED(hr = ComputeDailyBenefitBase(records.get(), &base))) return hr;
    com::DateParts p{};
    com::parts_from_date(time_first_, &p);
    const int days = com::days_in_month(p.year, p.month);
    Benefits b;
    for (int d = 1; d <= days; ++d) {
      const DATE day = date_of(p.year, p.month, d);
      BenefitDayInfo x;
      if (FAILED(hr = read_day(records.get(), day, &x))) return hr;
      // A base of 100.00 on a day at 80 percent pays 80.00.
      const CY paid = scale(base, percent_cy(x.percent), kFullPercent);
      // The order of the tests matters. Days of kind 0 with either of the two codes go to
      // rehabilitation before the flag is looked at, and are scaled once more by the day's factor.
      // Kinds other than 2, 8 and 0 pay nothing.
      if (x.kind == 2) {
        b.maternity.int64 += paid.int64;
      } else if (x.kind == 8) {
        b.care.int64 += paid.int64;
      } else if (x.kind == 0 && (x.code == L"321" || x.code == L"322")) {
        b.rehabilitation.int64 += scale(paid, x.factor, kFullPercent).int64;
      } else if (x.kind == 0 && x.flagged) {
        // Flagged days need the contract's cover alone; the waiting days and from play no part.
        if (occupationalPaid) b.sickness.int64 += paid.int64;
      } else if (x.kind == 0) {
        // Other sickness days need unbroken insurance and must not lie before the first paid day.
        if (sicknessPaid && whole_day(day) >= whole_day(from)) b.sickness.int64 += paid.int64;
      }
    }
    *benefits = b;
    return S_OK;
  });
}

// Decides whether sickness days are payable and from which day. It walks back from the contract's
// start through insurance without a gap, then counts the waiting days from where that chain began.
// Not payable is a normal S_OK result with *payable false.
HRESULT CCoRachunekDoUmowyCPPQV::CheckSicknessContinuity(DATE* first, DATE last, bool* payable) {
  if (!first || !payable) return E_POINTER;
  *payable = false;
  return com::guard([&]() -> HRESULT {
    ContractCover cover;
    HRESULT hr = read_contract_cover(*this, first, last, &cover);
    if (FAILED(hr) || !cover.overlaps) return hr;
    const DATE start = cover.start, end = cover.end;
    // Days after the contract's end do not count, so waiting days that run beyond it leave nothing
    // to pay.
    if (end != 0 && whole_day(end) < whole_day(last)) last = end;
    if (cover.switches[2] == VARIANT_FALSE) return S_OK;
    IInsuranceTitles* titles = cover.titles.get();
    ICivilContractData* c = cover.contract.get();
    // Back over the insurance that went on without a break up to the contract.
    LONG p = whole_day(start), waiting = 0;
    if (FAILED(hr = c->GetWaitingDays(&waiting))) return hr;
    // Each pass looks at the day before the earliest insured day so far. The loop ends with p on
    // the first day that has no insurance, so p + 1 is where the chain starts.
    for (;;) {
      --p;
      SAFEARRAY* raw = nullptr;
      if (FAILED(hr = titles->ContractsInForce(static_cast<DATE>(p), &raw))) return hr;
      std::vector<LONG> ids;
      // The array belongs to this loop: the ids are copied out and it is destroyed before anything
      // can return. The starting bounds 0 and -1 make an unreadable array count as empty.
      if (raw) {
        LONG lo = 0, hi = -1;
        SafeArrayGetLBound(raw, 1, &lo);
        SafeArrayGetUBound(raw, 1, &hi);
        for (LONG i = lo; i <= hi; ++i) {
          LONG id = 0;
          if (SUCCEEDED(SafeArrayGetElement(raw, &i, &id))) ids.push_back(id);
        }
        SafeArrayDestroy(raw);
      }
      // An employment contract carries its sickness insurance on: its
      // period counts towards this contract's waiting days.
      DATE employedSince = 0;
      if (FAILED(hr = titles->EmploymentInsuredSince(static_cast<DATE>(p), &employedSince))) return hr;
      // S_OK alone means employed; another success code counts as no employment on that day.
      const bool employed = hr == S_OK;
      if (ids.empty() && !employed) break;
      bool insured = employed;
      const LONG day = p;
      // Jumps to the start of the employment, which saves asking about each day within it.
      if (employed && whole_day(employedSince) < p) p = whole_day(employedSince);
      for (LONG id : ids) {
        ComPtr<IPtxItem> item;
        com::throw_if_failed(
            CoCreateInstance(CLSID_HostCivilContract, nullptr, CLSCTX_ALL, IID_IPtxItem, item.put_void()));
        com::throw_if_failed(OleRun(item.get()));
        if (FAILED(hr = item->Load(GetProviderUnknown().get(), Variant(int32_t{id})))) return hr;
        auto other = item.query<ICivilContractData>();
        if (!other) return E_NOINTERFACE;
        VARIANT_BOOL o[13] = {};
        if (FAILED(hr = read_switches(other.get(), o))) return hr;
        // A contract in force without this insurance does not carry the chain, but another one on
        // the same day still can.
        if (o[2] == VARIANT_FALSE) continue;
        insured = true;
        DATE otherStart = 0;
        LONG otherWaiting = 0;
        if (FAILED(hr = other->GetContractDate(&otherStart)) || FAILED(hr = other->GetWaitingDays(&otherWaiting)))
          return hr;
        const LONG s0 = whole_day(otherStart);
        // The earliest start wins and brings its own waiting days. For equal starts the longer
        // waiting time is taken.
        if (s0 < p || (s0 == p && otherWaiting > waiting)) {
          p = s0;
          waiting = otherWaiting;
        }
      }
      if (!insured) {
        p = day;
        break;
      }
    }
    // The day after the waiting days. One that is the period's last day
    // still pays that day.
    const LONG firstPaid = p + 1 + waiting;
    if (firstPaid > whole_day(last)) return S_OK;
    *payable = true;
    // When the waiting days ended before the period, *first stays at the later of the period's
    // start and the contract's start.
    if (firstPaid >= whole_day(*first)) *first = static_cast<DATE>(firstPaid);
    return S_OK;
  });
}

// The cover for flagged days: the contract must overlap the period and have the switch on. No
// earlier insurance and no waiting days are looked at.
HRESULT CCoRachunekDoUmowyCPPQV::CheckContractSicknessCover(DATE* first, DATE last, bool* covered) {
  if (!first || !covered) return E_POINTER;
  *covered = false;
  return com::guard([&]() -> HRESULT {
    ContractCover cover;
    const HRESULT hr = read_contract_cover(*this, first, last, &cover);
    if (FAILED(hr) || !cover.overlaps) return hr;
    *covered = cover.switches[3] != VARIANT_FALSE;
    return S_OK;
  });
}

// Tries three sources in turn and stops at the first that gives a base: benefits paid in recent
// months, the average of earlier insured bills, then this bill's own amount.
HRESULT CCoRachunekDoUmowyCPPQV::ComputeDailyBenefitBase(IWorkCalendar* records, CY* base) {
  if (!records || !base) return E_POINTER;
  *base = CY{0};
  return com::guard([&]() -> HRESULT {
    const DATE f = time_first_;
    HRESULT hr = S_OK;
    // For a period in May the searches start at April, March and February. A month without a
    // usable bill returns S_FALSE or leaves 0, and neither stops the loop.
    for (int back = 1; back <= 3 && base->int64 == 0; ++back)
      if (FAILED(hr = GetPreviousBenefitBase(add_months(f, -back), add_months(f, 1 - back), records, base))) return hr;
    if (base->int64 != 0) return S_OK;
    CY sum{0};
    LONG months = 0;
    if (FAILED(hr = GetInsuredBillsAverageBase(&sum, &months))) return hr;
    // Each month counts as 30 days: 9 000.00 over 3 months is divided by 90 and gives 100.00 a
    // day. The check also keeps the divisor from being 0.
    if (months > 0)
      return BroDivRound64C(sum, CY{static_cast<int64_t>(months) * 30 * 10000}, base, benefit_rounding_);
    // No insured bill before: this bill's own amount, reckoned with its tax
    // and cost settings, which the New applies again after the settlements.
    if (FAILED(hr = ApplyTaxAndCostSettings()) || FAILED(hr = Recalculate(0))) return hr;
    CY own{0};
    com::throw_if_failed(GetFieldCurrency(L"ru_BruttoMale", &own));
    // The same 30 days apply to this bill's gross: 3 000.00 gives 100.00.
    return BroDivRound64C(own, CY{30 * 10000LL}, base, benefit_rounding_);
  });
}

// Works back from a benefit already paid to the daily base behind it, so that a continuing absence
// keeps its base. With 800.00 paid for 10 days at 80 percent, the weight is 800 and the base is
// 800.00 * 100 / 800 = 100.00.
HRESULT CCoRachunekDoUmowyCPPQV::GetPreviousBenefitBase(DATE start, DATE end, IWorkCalendar* records, CY* base) {
  if (!records || !base) return E_POINTER;
  *base = CY{0};
  return com::guard([&]() -> HRESULT {
    auto rs = GetDataConnection()->Execute(
        L"SELECT ru_ZasilekChorobowy, ru_ZasilekMacierzynski, ru_ZasilekOpiekunczy FROM plb_RachunekDoUmowyCP "
        L"INNER JOIN plb_UmowaCP ON ucp_Id = ru_IdUmowy WHERE ucp_IdPracownika = ? "
        L"AND (ucp_SkladkaUbezpChor > 0 OR ucp_SkladkaUbezpWyp > 0) AND ru_ECPMiesiac >= ? AND ru_ECPMiesiac <= ? "
        L"AND (ru_ZasilekChorobowy <> 0 OR ru_ZasilekMacierzynski <> 0 OR ru_ZasilekOpiekunczy <> 0) "
        L"ORDER BY ru_ECPMiesiac, ru_DataWystawienia DESC",
        {Variant(int32_t{employee_id_}), Variant::from_date(start), Variant::from_date(end)});
    // S_FALSE with a base of 0 tells the caller to look further back.
    if (rs->EndOfFile()) return S_FALSE;
    // The numbers must match the day kinds in ComputeBenefitsFromTimeRecords. The first column
    // with a positive amount is used, so sickness goes before maternity and care.
    static const std::pair<const wchar_t*, LONG> kKinds[] = {
        {L"ru_ZasilekChorobowy", 0}, {L"ru_ZasilekMacierzynski", 2}, {L"ru_ZasilekOpiekunczy", 8}};
    CY amount{0};
    LONG kind = -1;
    for (const auto& [column, k] : kKinds) {
      const Variant v(rs->Fields()->Item(column)->Value());
      if (!v.is_empty_or_null() && v.to_cy().int64 > 0) {
        amount = v.to_cy();
        kind = k;
        break;
      }
    }
    if (kind < 0) return S_FALSE;
    com::DateParts p{};
    com::parts_from_date(start, &p);
    // The sum of the percentages of the month's days of that kind, so days paid at different rates
    // weigh in properly.
    int64_t weight = 0;
    for (int d = 1, n = com::days_in_month(p.year, p.month); d <= n; ++d) {
      BenefitDayInfo x;
      const HRESULT hr = read_day(records, date_of(p.year, p.month, d), &x);
      if (FAILED(hr)) return hr;
      if (x.kind == kind) weight += x.percent;
    }
    // With no matching day the base stays 0, which avoids a division by zero and lets the caller
    // try another month.
    if (weight != 0) *base = scale(amount, kFullPercent, percent_cy(static_cast<LONG>(weight)));
    return S_OK;
  });
}

HRESULT CCoRachunekDoUmowyCPPQV::GetInsuredBillsAverageBase(CY* sum, LONG* months) {
  if (!sum || !months) return E_POINTER;
  *sum = CY{0};
  *months = 0;
  return com::guard([&]() -> HRESULT {
    // The twelve calendar months before the month of the time records.
    auto rs = GetDataConnection()->Execute(
        L"SELECT ru_BruttoMale, ru_DataWystawienia FROM plb_RachunekDoUmowyCP INNER JOIN plb_UmowaCP "
        L"ON ucp_Id = ru_IdUmowy WHERE ucp_IdPracownika = ? AND (ucp_SkladkaUbezpChor > 0 OR ucp_SkladkaUbezpWyp > 0) "
        L"AND ru_DataWystawienia >= ? AND ru_DataWystawienia < ?",
        {Variant(int32_t{employee_id_}), Variant::from_date(add_months(time_first_, -12)),
         Variant::from_date(add_months(time_first_, 0))});
    // The average is over months, not bills: two bills in March and one in April make 2 months.
    // Months without a bill do not count.
    std::set<int> seen;
    int64_t total = 0;
    for (; !rs->EndOfFile(); rs->MoveNext()) {
      const Variant gross(rs->Fields()->Item(L"ru_BruttoMale")->Value());
      const Variant issued(rs->Fields()->Item(L"ru_DataWystawienia")->Value());
      if (!gross.is_empty_or_null()) total += gross.to_cy().int64;
      com::DateParts p{};
      com::parts_from_date(issued.to_date(), &p);
      // Numbers the months without a clash between years: December 2024 is 24300 and January 2025
      // is 24301.
      seen.insert(p.year * 12 + p.month);
    }
    *sum = CY{total};
    *months = static_cast<LONG>(seen.size());
    return S_OK;
  });
}

namespace {

// Converts a bool field to the COM form, where true is -1 and not 1. When the field cannot be
// read, *value is left as it was.
HRESULT read_flag(CCoRachunekDoUmowyCPPQV& b, const wchar_t* column, VARIANT_BOOL* value) {
  if (!value) return E_INVALIDARG;
  bool v = false;
  HRESULT hr = b.GetFieldBool(column, &v);
  if (FAILED(hr)) return hr;
  *value = v ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

}  // namespace

// These four answer from the bill's fields, not from the settle_ members, which hold the choices
// of a creation.
HRESULT CCoRachunekDoUmowyCPPQV::GetRozliczaAkordy(VARIANT_BOOL* v) { return read_flag(*this, L"ru_RozliczaAkordy", v); }
HRESULT CCoRachunekDoUmowyCPPQV::GetRozliczaProwizje(VARIANT_BOOL* v) {
  return read_flag(*this, L"ru_RozliczaProwizje", v);
}
HRESULT CCoRachunekDoUmowyCPPQV::GetRozliczaECP(VARIANT_BOOL* v) { return read_flag(*this, L"ru_RozliczaECP", v); }
HRESULT CCoRachunekDoUmowyCPPQV::GetRozliczaEwGodz(VARIANT_BOOL* v) { return read_flag(*this, L"ru_RozliczaEwGodz", v); }

}  // namespace payroll::bills
