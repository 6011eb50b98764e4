// The earlier payouts that unsettled time-record corrections reopen, and the
// switch of the day calculation to a corrected payout's period and back.
#include "payroll/time/daycalc.h"
#include "payroll/time/internal.h"
#include "platform/com/error.h"
#include "varimo/dates.h"

namespace paytime {

using namespace detail;
using payout::kCalcRegister;
using payout::kGenRegister;

namespace {

// A correction's days, and the payout that settled the time records while
// the correction was already among them (0 none): that payout paid its days.
struct Span {
  // Whole days without a time part, both ends included.
  DATE from, to;
  LONG paidBy;
};

// The payout columns come through a left join and can be null; that counts as an amount of 0.
CY CurrencyOr0(const VARIANT& v) {
  if (v.vt == VT_EMPTY || v.vt == VT_NULL) return CY{};
  return com::Variant(v).to_cy();
}

}  // namespace

// Works in two steps: it reads the correction periods to settle, then looks for the locked payout
// periods they touch. The list and register 199 are cleared first, so every early return leaves
// "nothing to correct" behind.
HRESULT DayCalcState::CollectTimeRecordCorrections() {
  return com::guard([&]() -> HRESULT {
    payout::ValueRegisters& reg = payout_.Registers();
    TimeTables& tables = payout_.Tables();
    const PayoutPeriod& p = payout_.Period();
    db::Connection* c = payout_.Connection();
    reg.SetBool(199, 0, kGenRegister);
    tables.corrected.clear();
    tables.currentCorrected = -1;

    com::ComPtr<db::Recordset> row;
    HRESULT hr = payout_.PayoutRow(row);
    if (FAILED(hr)) return hr;
    if (!row || row->EndOfFile()) return com::set_error_info(E_FAIL, L"Brak wiersza wypłaty.");
    if (!IsTrue(Column(row.get(), L"wyp_RozliczaECP"))) return S_OK;

    // The corrections no payout settled yet, and those this payout settled
    // when it was made (it is loaded again and calculated anew).
    const LONG own = LongOr(Column(row.get(), L"wyp_Id"), 0);
    // A correction has to end before this payout's period begins; one ending on the first day is
    // not taken. The order by start date matters, because the first span later gives the lower
    // bound for the locks.
    auto corrections = Query(c,
                             L"SELECT ecp_Data AS DataOd, ecp_DataDo AS DataDo, ecp_IdWyplaty FROM ecp__Zapis WHERE ecp_Korekta=1 AND "
                             L"ecp_KorektaRozliczWyplata=1 AND (ecp_KorektaIdRozliczajacejWyplaty IS NULL OR "
                             L"ecp_KorektaIdRozliczajacejWyplaty = ?) AND ecp_IdPrac = ? AND ecp_DataDo < ? ORDER BY ecp_Data",
                             {com::Variant(int32_t{own}), com::Variant(int32_t{p.employeeId}),
                              com::Variant::from_date(DayOnly(p.periodFirst))});
    std::vector<Span> spans;
    for (; corrections && !corrections->EndOfFile(); corrections->MoveNext())
      spans.push_back({DayOnly(Column(corrections.get(), L"DataOd").to_date()),
                       DayOnly(Column(corrections.get(), L"DataDo").to_date()),
                       LongOr(Column(corrections.get(), L"ecp_IdWyplaty"), 0)});
    // Also protects the use of spans.front() below, which needs at least one span.
    if (spans.empty()) return S_OK;

    auto locks = Query(c,
                       L"SELECT ecpb_IdObiektu, ecpb_Od, ecpb_Do, wyp_IdUmowy, wyp_IdZestawu, "
                       L"wyp_PodstUbEmerRentPrzekroczona, lp_DataWyplaty, lp_Miesiac, lp_Numer,     wyp_PodstUrlopSt0, "
                       L"wyp_PodstUrlopSt3,wyp_PodstUrlopSt12, wyp_PodstUrlopZm3, wyp_PodstUrlopZm12    FROM ecp_Blokada  "
                       L"    LEFT JOIN plb_Wyplata ON ecp_Blokada.ecpb_IdObiektu = plb_Wyplata.wyp_Id     LEFT JOIN "
                       L"plb_ListaPlac ON plb_Wyplata.wyp_IdListyPlac = plb_ListaPlac.lp_Id\tWHERE ecpb_IdPrac = ? AND "
                       L"ecpb_RodzajObiektu = 0 \tAND ecpb_Do >= ?    ORDER BY ecpb_Od ",
                       {com::Variant(int32_t{p.employeeId}), com::Variant::from_date(spans.front().from)});
    // A lock's payout is corrected when a correction overlaps its period,
    // unless that payout already paid the correction's days.
    for (; locks && !locks->EndOfFile(); locks->MoveNext()) {
      db::Recordset* l = locks.get();
      const DATE from = DayOnly(Column(l, L"ecpb_Od").to_date()), to = DayOnly(Column(l, L"ecpb_Do").to_date());
      const LONG lockedBy = Column(l, L"ecpb_IdObiektu").to_long();
      bool hit = false;
      // Two closed ranges overlap when each begins no later than the other ends. A correction of
      // 10-12 February hits a lock of 1-28 February, but not if paidBy is that lock's own payout,
      // and not a lock of 1-31 January.
      for (const Span& s : spans) hit = hit || (s.from <= to && s.to >= from && s.paidBy != lockedBy);
      if (!hit) continue;
      CorrectedPayout r;
      r.payoutId = lockedBy;
      r.contractId = LongOr(Column(l, L"wyp_IdUmowy"), 0);
      const com::Variant set = Column(l, L"wyp_IdZestawu");
      // Accepts a 32-bit integer alone; null or another type gives 0.
      r.paySetId = set.vt == VT_I4 ? set.lVal : 0;
      r.periodFirst = {from, true};
      r.periodLast = {to, true};
      r.payDate = DateOf(Column(l, L"lp_DataWyplaty"));
      r.payrollMonth = DateOf(Column(l, L"lp_Miesiac"));
      // Both month limits are taken from the first day of the lock, so they describe the month in
      // which the period begins.
      r.monthFirst = {GetDateOnly(GDO_MONTH_FIRST, from), true};
      r.monthLast = {GetDateOnly(GDO_MONTH_LAST, from), true};
      r.pensionBaseExceeded = IsTrue(Column(l, L"wyp_PodstUbEmerRentPrzekroczona")) ? 1 : 0;
      // The order here fixes the indexes of holidayBases; index 3, for instance, is the
      // three-month variable base that the sick-pay driver also writes.
      const wchar_t* bases[] = {L"wyp_PodstUrlopSt0", L"wyp_PodstUrlopSt3", L"wyp_PodstUrlopSt12", L"wyp_PodstUrlopZm3",
                                L"wyp_PodstUrlopZm12"};
      for (size_t i = 0; i < 5; ++i) r.holidayBases[i] = CurrencyOr0(Column(l, bases[i]));
      const com::Variant number = Column(l, L"lp_Numer");
      r.listNumber = number.is_empty_or_null() ? std::wstring() : number.to_wstring();
      tables.corrected.push_back(std::move(r));
    }
    reg.SetBool(199, tables.corrected.empty() ? 0 : 1, kGenRegister);
    return S_OK;
  });
}

// Flag 0 restores the own-month mode and releases the two recordsets; the correction chains stay
// as they were. Any other flag needs a current corrected payout, which is fetched before the mode
// changes.
HRESULT DayCalcState::PrepareCorrectionPass(LONG flag, db::Recordset* a, db::Recordset* b) {
  return com::guard([&]() -> HRESULT {
    if (flag == 0) {
      modeFlag = kOwnMonthMode;
      rs_a_.reset();
      rs_b_.reset();
      return S_OK;
    }
    const CorrectedPayout& r = CurrentCorrected();
    modeFlag = kCorrectionMode;
    rs_a_ = com::ComPtr<db::Recordset>(a);
    rs_b_ = com::ComPtr<db::Recordset>(b);
    auto time = OpenEmployeeTime(payout_.Connection(), payout_.Period().employeeId);
    // Both chains are taken as of the corrected period's last day, not the present month; the
    // second argument separates the net chain from the gross one.
    correctionBaseChain = ChainAt(*time, false, r.periodLast.date);
    correctionGrossBaseChain = ChainAt(*time, true, r.periodLast.date);
    return S_OK;
  });
}

// Fills the days of the period and leaves the others untouched, so the caller resets the calendar
// first. The norm totals go to the calculation registers and leave those of the own month alone.
HRESULT DayCalcState::FillCorrectionCalendar(DATE periodFirst, DATE periodLast, DATE monthFirst, DATE monthLast) {
  return com::guard([&]() -> HRESULT {
    payout::ValueRegisters& reg = payout_.Registers();
    MonthCalendar& month = payout_.Tables().calculationCalendar;
    db::Connection* c = payout_.Connection();
    const LONG employee = payout_.Period().employeeId;
    IWorkCalendar& cal = Calendar();
    HRESULT hr = cal.OpenMonth(c, employee, monthFirst, monthLast);
    if (FAILED(hr)) return hr;

    LONG b = 0, bd = 0, a = 0, ad = 0;
    NormOutside(cal, monthFirst, monthLast, periodFirst, periodLast, &b, &bd, &a, &ad);
    reg.SetLong(86, b + a, kCalcRegister);
    reg.SetLong(87, bd + ad, kCalcRegister);
    reg.SetLong(211, a, kCalcRegister);

    auto time = OpenEmployeeTime(c, employee);
    // The extra-base question is asked for the days only if both registers are set.
    const bool askExtra = reg.Bool(206, kCalcRegister) && reg.Bool(207, kCalcRegister);
    LONG norm = 0, working = 0;
    // The time part is cut off both limits so that whole-day steps reach the last day. Entries are
    // chosen by day of the month, so the period should stay within one month.
    for (DATE d = DayOnly(periodFirst); d <= DayOnly(periodLast); d += 1.0) {
      MonthDay& day = month.Day(DayOfMonth(d));
      LONG s1 = 0, s2 = 0;
      com::throw_if_failed(cal.DayStatus(d, &s1, &s2));
      if (s1) {
        ReadDayAbsence(cal, d, day);
        com::throw_if_failed(cal.SecondAbsence(d, &day.secondAbsenceType));
        const LONG t2 = day.secondAbsenceType;
        // The second absence has its details in one of two forms: types 0, 2 and 8 carry a code
        // and a percentage, types 1 and 14 the choice of holiday bases. Other types get no
        // details.
        if (t2 == 0 || t2 == 2 || t2 == 8) {
          LONG result = 0;
          com::Bstr code;
          CY pct{};
          com::throw_if_failed(cal.SecondAbsenceDetails(d, &result, code.put(), &pct));
          day.secondAbsencePercent = WholePercent(pct);
          day.secondAbsenceCode = code.str();
        } else if (t2 == 1 || t2 == 14) {
          // The call requires this output, but its value is not kept.
          LONG third = 0;
          com::throw_if_failed(cal.SecondAbsenceHolidayMode(d, &day.secondHolidayFixed, &day.secondHolidayVariable, &third));
        }
      } else if (s2) {
        // Without the first status the absence goes into the fallback field alone, so it does not
        // pass for a regular first or second absence.
        com::throw_if_failed(cal.SecondAbsence(d, &day.fallbackAbsenceType));
      } else if (HasAbsence(cal, d)) {
        com::throw_if_failed(cal.DayAbsence(d, &day.fallbackAbsenceType));
      }

      VARIANT_BOOL changed = VARIANT_FALSE, halving = VARIANT_FALSE;
      com::Variant attribute;
      com::throw_if_failed(cal.DayWork(d, &day.worked, &day.nightWorked, &day.paidOvertime, &day.paidNightOvertime,
                                       &day.overtimeToSettle, &day.absenceToDeduct, &day.absenceToSettle, &changed,
                                       &attribute, &halving));
      day.attributeId = attribute;
      AppendDayRanges(cal, d, day);
      com::throw_if_failed(cal.DayNorm(d, &day.norm, &day.nightNorm));
      // Days without a norm are not working days. 21 days of 480 minutes put 10080 into register
      // 82 and 21 into register 83.
      if (day.norm > 0) {
        norm += day.norm;
        ++working;
      }
      com::throw_if_failed(cal.DayType(d, &day.dayType));
      // Receives nothing but the day record, so the attribute, the norms and the day type have to
      // be stored in it before.
      ResolveDayAttribute(day);
      if (askExtra) {
        VARIANT_BOOL extra = VARIANT_FALSE;
        com::Variant o1, o2, o3;
        // Unlike the calls above, a result other than S_OK is tolerated and leaves the field as it
        // was. VARIANT_TRUE is -1, hence the conversion to 1.
        if (time->ExtraBaseDay(d, &extra, &o1, &o2, &o3) == S_OK) day.extraBase = extra != 0 ? 1 : 0;
      }
    }
    reg.SetLong(82, norm, kCalcRegister);
    reg.SetLong(83, working, kCalcRegister);
    return S_OK;
  });
}

}  // namespace paytime
