// The generation month calendar of the payout's contract period, its
// work-time statistics, other contracts' absences, the contract chains, the
// settlement balance and the sickness-base month flag.
#include <string>

#include "payroll/components/probes.h"
#include "payroll/time/daycalc.h"
#include "payroll/time/internal.h"
#include "platform/com/datetime.h"
#include "platform/com/error.h"
#include "varimo/money.h"
#include "varimo/recordset.h"
#include "varimo/sqltext.h"

namespace paytime {

using namespace detail;
using payout::kGenRegister;

namespace {

const wchar_t kOtherContractsSql[] =
    L"SELECT MIN(CASE WHEN (up_DataOd)<%1 THEN %1 ELSE up_DataOd END) AS DataOd, MAX(CASE WHEN ((CASE WHEN "
    L"up_DataRozwiazania IS NULL THEN up_DataDo ELSE up_DataRozwiazania END) IS NULL) OR ((CASE WHEN up_DataRozwiazania "
    L"IS NULL THEN up_DataDo ELSE up_DataRozwiazania END)>%2) THEN %2 ELSE (CASE WHEN up_DataRozwiazania IS NULL THEN "
    L"up_DataDo ELSE up_DataRozwiazania END) END) AS DataDo FROM plb_Wyplata LEFT JOIN plb_ListaPlac ON "
    L"wyp_IdListyPlac=lp_Id LEFT JOIN plb_Umowa ON wyp_IdUmowy=up_Id WHERE up_DataOd<=%2 AND ((up_DataDo IS NULL) OR "
    L"(up_DataDo>=%1)) AND ((up_DataRozwiazania IS NULL) OR (up_DataRozwiazania>=%1)) AND up_Id<>%3 AND "
    L"up_IdPracownika=%4 GROUP BY up_Id";

// The text with %1.. replaced by the arguments.
std::wstring Fill(std::wstring_view text, std::initializer_list<std::wstring> args) {
  std::wstring out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == L'%' && i + 1 < text.size() && text[i + 1] >= L'1' && text[i + 1] <= L'9') {
      const size_t n = static_cast<size_t>(text[i + 1] - L'1');
      if (n < args.size()) out += *(args.begin() + n);
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

struct Sums {
  LONG free = 0, holidays = 0, daysWorked = 0, worked = 0, norm = 0, normDays = 0, night = 0, paid = 0, paidNight = 0,
       toSettle = 0, toDeduct = 0, absToSettle = 0, holidayAll = 0, firstOvertime = 0, furtherOvertime = 0, leaveNorm = 0,
       holidayPaidNight = 0, freePaid = 0, holidayPaid = 0, holidayNight = 0, freeHolidayAll = 0;
};

}  // namespace

HRESULT DayCalcState::CollectContractPeriods() {
  return com::guard([&]() -> HRESULT {
    const PayoutPeriod& p = payout_.Period();
    payout::ValueRegisters& reg = payout_.Registers();
    TimeTables& tables = payout_.Tables();
    db::Connection* c = payout_.Connection();
    IWorkCalendar& cal = Calendar();
    MonthCalendar& month = tables.generationCalendar;
    month.Reset();

    com::throw_if_failed(cal.OpenMonth(c, p.employeeId, p.monthFirst, p.monthLast));

    // Other contracts of the employee in the month.
    tables.otherContractsPaidAbsenceMinutes = 0;
    tables.otherContractsSickness = 0;
    {
      const std::wstring sql = Fill(kOtherContractsSql, {SqlOkDateW(p.monthFirst), SqlOkDateW(p.monthLast),
                                                         std::to_wstring(p.contractId), std::to_wstring(p.employeeId)});
      auto rs = Query(c, sql);
      for (; !rs->EndOfFile(); rs->MoveNext()) {
        const MarkedDate from = DateOf(Column(rs.get(), L"DataOd")), to = DateOf(Column(rs.get(), L"DataDo"));
        if (!from.valid || !to.valid) continue;
        for (DATE d = DayOnly(from.date); d <= DayOnly(to.date); d += 1.0) {
          if (!HasAbsence(cal, d)) continue;
          LONG t = -1;
          com::throw_if_failed(cal.DayAbsence(d, &t));
          if (t == 0 || t == 2 || t == 8) tables.otherContractsSickness = 1;
          else if (t == 1 || IsPaidOtherAbsence(t)) tables.otherContractsPaidAbsenceMinutes += Norm(cal, d);
        }
      }
    }

    // The norm of the month outside the contract period.
    LONG b = 0, bd = 0, a = 0, ad = 0;
    NormOutside(cal, p.monthFirst, p.monthLast, p.periodFirst, p.periodLast, &b, &bd, &a, &ad);
    reg.SetLong(86, b + a, kGenRegister);
    reg.SetLong(87, bd + ad, kGenRegister);
    reg.SetLong(211, a, kGenRegister);

    auto time = OpenEmployeeTime(c, p.employeeId);
    const bool askExtra = reg.Bool(206, kGenRegister) && reg.Bool(207, kGenRegister);
    const LONG limit = reg.Long(201, kGenRegister) * 60;

    Sums s;
    LONG counted = 0;  // days for the sickness-base month
    for (DATE d = DayOnly(p.periodFirst); d <= DayOnly(p.periodLast); d += 1.0) {
      MonthDay& day = month.Day(DayOfMonth(d));
      com::throw_if_failed(cal.DayNorm(d, &day.norm, &day.nightNorm));
      com::throw_if_failed(cal.DayType(d, &day.dayType));
      if (day.dayType == 1) ++s.free;
      if (day.dayType == 2) ++s.holidays;

      VARIANT_BOOL changed = VARIANT_FALSE, halving = VARIANT_FALSE;
      com::Variant attribute;
      com::throw_if_failed(cal.DayWork(d, &day.worked, &day.nightWorked, &day.paidOvertime, &day.paidNightOvertime,
                                       &day.overtimeToSettle, &day.absenceToDeduct, &day.absenceToSettle, &changed,
                                       &attribute, &halving));
      day.changed = changed == VARIANT_TRUE ? 1 : 0;
      day.attributeId = attribute;

      AppendDayRanges(cal, d, day);

      if (halving == VARIANT_TRUE) {
        CY half{};
        com::throw_if_failed(BroDivRound64C(CY{day.absenceToSettle * 10000LL}, CY{15000}, &half, 0));
        day.absenceToSettle = static_cast<LONG>(half.int64 / 10000);
      }
      ResolveDayAttribute(day);

      const LONG all = day.worked + day.paidOvertime + day.overtimeToSettle;
      if (all > 0 && day.dayType == 2) {
        s.holidayAll += all;
        s.freeHolidayAll += all;
        s.holidayNight += day.nightWorked;
      }
      if (all > 0 && day.dayType == 1) s.freeHolidayAll += all;
      if (day.worked > 0) {
        ++s.daysWorked;
        s.worked += day.worked;
      }
      if (day.norm > 0) {
        s.norm += day.norm;
        ++s.normDays;
      }
      if (day.nightWorked > 0) s.night += day.nightWorked;
      if (day.paidOvertime > 0) {
        s.paid += day.paidOvertime;
        if (day.dayType == 1) s.freePaid += day.paidOvertime;
        else if (day.dayType == 2) s.holidayPaid += day.paidOvertime;
        else {
          const LONG first = std::min(day.paidOvertime, std::max<LONG>(limit, 0));
          s.firstOvertime += first;
          s.furtherOvertime += day.paidOvertime - first;
        }
      }
      if (day.paidNightOvertime > 0) {
        s.paidNight += day.paidNightOvertime;
        if (day.dayType == 2) s.holidayPaidNight += day.paidNightOvertime;
      }
      if (day.overtimeToSettle > 0) s.toSettle += day.overtimeToSettle;
      if (day.absenceToDeduct > 0) s.toDeduct += day.absenceToDeduct;
      if (day.absenceToSettle > 0) s.absToSettle += day.absenceToSettle;

      const bool absent = HasAbsence(cal, d);
      if (absent) {
        ReadDayAbsence(cal, d, day);
        const LONG t = day.absenceType;
        if (t == 1 || t == 14 || IsPaidOtherAbsence(t)) s.leaveNorm += day.norm;
      }

      if (day.worked > 0) ++counted;
      else if (day.norm > 0 && absent) {
        const LONG t = day.absenceType;
        if (t == 1 || t == 9 || t > 13 || IsPaidOtherAbsence(t)) ++counted;
      }

      if (askExtra) {
        VARIANT_BOOL extra = VARIANT_FALSE;
        com::Variant o1, o2, o3;
        if (time->ExtraBaseDay(d, &extra, &o1, &o2, &o3) == S_OK) day.extraBase = extra != 0 ? 1 : 0;
      }
    }

    reg.SetLong(82, s.norm, kGenRegister);
    reg.SetLong(83, s.normDays, kGenRegister);
    reg.SetLong(182, s.night, kGenRegister);
    reg.SetLong(183, s.paid, kGenRegister);
    reg.SetLong(184, s.paidNight, kGenRegister);
    reg.SetLong(185, s.toSettle, kGenRegister);
    reg.SetLong(186, s.toDeduct, kGenRegister);
    reg.SetLong(187, s.absToSettle, kGenRegister);
    reg.SetLong(192, s.free, kGenRegister);
    reg.SetLong(193, s.holidays, kGenRegister);
    reg.SetLong(194, s.daysWorked, kGenRegister);
    reg.SetLong(195, s.worked, kGenRegister);
    reg.SetLong(198, s.holidayAll, kGenRegister);
    reg.SetLong(203, s.firstOvertime, kGenRegister);
    reg.SetLong(204, s.furtherOvertime, kGenRegister);
    reg.SetLong(222, s.leaveNorm, kGenRegister);
    reg.SetLong(239, s.holidayPaidNight, kGenRegister);
    reg.SetLong(240, s.freePaid, kGenRegister);
    reg.SetLong(241, s.holidayPaid, kGenRegister);
    reg.SetLong(242, s.holidayNight, kGenRegister);
    reg.SetLong(243, s.freeHolidayAll, kGenRegister);
    {
      com::Variant code;
      com::throw_if_failed(time->RegisterCode(p.periodLast, &code));
      reg.SetLong(189, LongOr(code, 0), kGenRegister);
    }

    baseChain = ChainAt(*time, false, p.periodLast);
    grossBaseChain = ChainAt(*time, true, p.periodLast);

    com::ComPtr<db::Recordset> row;
    HRESULT hr = payout_.PayoutRow(row);
    if (FAILED(hr)) return hr;
    if (!row || row->EndOfFile()) return com::set_error_info(E_FAIL, L"Brak wiersza wypłaty.");
    if (IsTrue(Column(row.get(), L"wyp_RozliczaNadgodziny"))) {
      hr = LoadSettlementBalance();
      if (FAILED(hr)) return hr;
    }

    bool enters = false;
    if (IsTrue(Column(row.get(), L"wyp_RozliczaECP")) && MonthBeforeContractCovered()) {
      CY half{};
      com::throw_if_failed(BroDivRound64C(CY{reg.Long(83, kGenRegister) * 10000LL}, CY{20000}, &half, 4));
      if (counted * 10000LL >= half.int64) {
        VARIANT_BOOL yes = VARIANT_FALSE;
        if (time->SicknessBaseMonth(c, p.month, &yes) == S_OK && yes == VARIANT_TRUE) enters = true;
      }
    }
    row->Fields()->Item(L"wyp_CzyWchodziDoWyznaczaniaChor")->Value(com::Variant(enters));
    return S_OK;
  });
}

HRESULT DayCalcState::LoadSettlementBalance() {
  return com::guard([&]() -> HRESULT {
    overtimeToSettle = 0;
    absenceToSettle = 0;
    const std::vector<LONG> ids = ParseContractIds(baseChain.ids);
    if (ids.empty()) return S_OK;  // no contract, nothing settled before
    std::wstring marks;
    std::vector<com::Variant> params;
    for (LONG id : ids) {
      marks += marks.empty() ? L"?" : L",?";
      params.emplace_back(int32_t{id});
    }
    db::Connection* c = payout_.Connection();
    auto last = Query(c,
                      L"SELECT TOP 1 lp_Miesiac FROM plb_ListaPlac INNER JOIN plb_Wyplata ON wyp_IdListyPlac=lp_Id WHERE "
                      L"wyp_RozliczaNadgodziny=1 AND wyp_IdUmowy IN (" + marks + L") ORDER BY lp_Miesiac DESC",
                      params);
    std::wstring after;
    params.push_back(com::Variant::from_date(payout_.Period().monthFirst));
    if (last && !last->EndOfFile()) {
      const MarkedDate m = DateOf(Column(last.get(), L"lp_Miesiac"));
      if (m.valid) {
        after = L" AND lp_Miesiac>?";
        params.push_back(com::Variant::from_date(m.date));
      }
    }
    auto sum = Query(c,
                     L"SELECT SUM(T.A) AS Absencje, SUM(T.N) AS Nadgodziny FROM (SELECT MAX(wyp_StatGodzAbsDoRozl) AS A, "
                     L"MAX(wyp_StatGodzNadlDoRozl) AS N FROM plb_Wyplata INNER JOIN plb_ListaPlac ON wyp_IdListyPlac=lp_Id "
                     L"WHERE wyp_IdUmowy IN (" + marks + L") AND lp_Miesiac<?" + after + L" GROUP BY lp_Miesiac) AS T",
                     params);
    if (sum && !sum->EndOfFile()) {
      absenceToSettle = LongOr(Column(sum.get(), L"Absencje"), 0);
      overtimeToSettle = LongOr(Column(sum.get(), L"Nadgodziny"), 0);
    }
    return S_OK;
  });
}

bool DayCalcState::MonthBeforeContractCovered() {
  const PayoutPeriod& p = payout_.Period();
  com::DateParts start, month;
  if (!com::parts_from_date(p.contractStart, &start) || !com::parts_from_date(p.month, &month)) return false;
  if (start.year != month.year || start.month != month.month || start.day == 1) return true;
  com::ComPtr<IPtxItem> item;
  if (FAILED(CoCreateInstance(CLSID_HostCalendarObject, nullptr, CLSCTX_ALL, IID_IPtxItem, item.put_void()))) return false;
  com::Variant code(int32_t{payout_.Registers().Long(189, kGenRegister)});
  if (item->Load(payout_.Connection(), code) != S_OK) return false;
  com::ComPtr<IWorkCalendarDays> days;
  if (FAILED(item->QueryInterface(IID_IWorkCalendarDays, days.put_void()))) return false;
  for (int d = start.day - 1; d >= 1; --d) {
    LONG flag = 0;
    if (FAILED(days->DayCovered(DayOnly(p.contractStart) - (start.day - d), &flag)) || flag == 0) return false;
  }
  return true;
}

void DayCalcState::ResolveDayAttribute(MonthDay& day) {
  if (day.attributeId.vt == VT_NULL || day.attributeId.vt == VT_EMPTY) {
    day.attributeId.clear();
    day.attributeName = com::Variant(L"");
    day.attributeFactor = com::Variant::currency(100 * 10000LL);
    return;
  }
  std::wstring name;
  CY factor{};
  com::throw_if_failed(payroll::GetDayHourAttributeName(payout_.Connection(), day.attributeId, &name));
  com::throw_if_failed(payroll::GetDayHourAttributeFactor(payout_.Connection(), day.attributeId, &factor));
  day.attributeName = com::Variant(std::wstring_view(name));
  day.attributeFactor = com::Variant(factor);
}

}  // namespace paytime
