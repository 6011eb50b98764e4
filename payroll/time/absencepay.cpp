// The absence pay of a month: day by day, sick pay against sickness benefit
// (the yearly limit of sick-pay days, benefit codes, continuity from the year
// before), rehabilitation, maternity and care benefits, leave pay, other paid
// absences and the leave equivalent; the full-month balancing of leave pay
// and the negated reversal pass of a corrected payout.
#include <algorithm>

#include "payroll/time/daycalc.h"
#include "payroll/time/internal.h"
#include "platform/com/error.h"
#include "varimo/dates.h"
#include "varimo/recordset.h"

namespace paytime {

using namespace detail;
using payout::kGenRegister;

namespace {

// Matches the literal text 3xx, not a pattern: 331 or 313 is not open. Only an open code sends a
// correction day through the yearly limit test.
bool IsOpenCode(const std::wstring& code) { return code == L"3xx"; }

// Flips the sign of the scaled integer inside CY, so no rounding takes place.
CY Negated(CY v) { return CY{-v.int64}; }

// Counts from a to b without the starting day: 1 March to 4 March gives 3. Callers that need both
// ends add 1.
LONG WholeDays(DATE a, DATE b) { return SpanToWholeDays(b - a); }

}  // namespace

// Stores the component type and amount on the active calendar's day, replacing what an earlier
// pass left there. The amount is positive even in the reversal pass, where only the monthly totals
// change sign.
void DayCalcState::SetDayAbsenceResult(int day, LONG componentType, CY amount) {
  MonthDay& d = ActiveCalendar().Day(day);
  d.absenceComponentType = componentType;
  d.absenceValue = amount;
}

// Prepares the bases first, then walks the period day by day, adding each amount to the total its
// absence kind selects, and finally balances, rounds and, for a reversal, negates. Only the leave
// equivalent and the two day counts are cleared here; the other totals are added to, so they must
// arrive at zero. The member reversalPass selects the pass and is cleared on both successful
// exits, so it has to be set again before each reversal.
HRESULT DayCalcState::CalcSickBaseDriver(AbsencePayResults& r) {
  r.leaveEquivalent = CY{0};
  r.sickPayDays = r.benefitDays = 0;
  return com::guard([&]() -> HRESULT {
    const ModeContext m = Mode();
    payout::ValueRegisters& reg = payout_.Registers();
    const LONG s = m.selector;
    const LONG limit = reg.Long(188, s);
    const LONG leaveMethod = reg.Long(85, s);
    IWorkCalendar& cal = Calendar();
    com::ComPtr<db::Recordset> row;
    if (m.own) {
      com::throw_if_failed(payout_.PayoutRow(row));
      if (!row) com::throw_error(E_POINTER, L"the payout has no row");
    }
    // The row is fetched only when m.own is set and is null otherwise, so every call of put has to
    // stay behind that test.
    auto put = [&](const wchar_t* column, const com::Variant& v) { row->Fields()->Item(column)->Value(v); };

    // Leave equivalents belong to the payout's own calculation; a correction never looks for them.
    const bool Q = m.own && HasUnsettledLeaveEquivalents();
    VARIANT_BOOL a1 = VARIANT_FALSE, a2 = VARIANT_FALSE, a3 = VARIANT_FALSE, a4 = VARIANT_FALSE;
    if (reversalPass) {
      com::throw_if_failed(cal.NeedsHolidayBases1Reversal(m.monthFirst, m.monthLast, -1, -1, 0, &a1));
      com::throw_if_failed(cal.NeedsHolidayBases2Reversal(m.monthFirst, m.monthLast, &a2));
      com::throw_if_failed(cal.NeedsHolidayBases3Reversal(m.monthFirst, m.monthLast, -1, -1, &a3));
    } else {
      com::throw_if_failed(cal.NeedsHolidayBases1(m.monthFirst, m.monthLast, -1, -1, 0, &a1));
      com::throw_if_failed(cal.NeedsHolidayBases2(m.monthFirst, m.monthLast, &a2));
      com::throw_if_failed(cal.NeedsHolidayBases3(m.monthFirst, m.monthLast, -1, -1, &a3));
    }
    const bool A1 = a1 == VARIANT_TRUE, A2 = a2 == VARIANT_TRUE, A3 = a3 == VARIANT_TRUE;
    // Holiday rates are needed under leave methods 0 and 2, since the day loop pays no leave under
    // another method. A2 and Q ask for them whatever the method is.
    if (((A1 || A3) && (leaveMethod == 0 || leaveMethod == 2)) || Q || A2)
      com::throw_if_failed(CalcHolidayPayDriver(0));

    com::throw_if_failed(reversalPass ? cal.SicknessInPeriodReversal(m.monthFirst, m.monthLast, &a4)
                                      : cal.SicknessInPeriod(m.monthFirst, m.monthLast, &a4));
    const bool A4 = a4 == VARIANT_TRUE;
    LONG D = 0;
    if (A4) {
      const CY minimum = MinimumSickBase();
      uint8_t moved = 0;
      com::throw_if_failed(CalcSickBaseFromPayouts(&sickBase, &moved));
      reg.SetBool(197, moved, s);
      // A base below the minimum is raised to it. Register 74 must receive the computed base
      // before sickBase is overwritten; register 75 gets the minimum. With 2800 computed and a
      // minimum of 3000, 74 holds 2800 and the days are paid from 3000.
      if (minimum.int64 > sickBase.int64) {
        reg.Set(74, sickBase, s);
        if (m.own) put(L"wyp_PodstChorob30", com::Variant(minimum));
        reg.Set(75, minimum, s);
        sickBase = minimum;
      }
      CY gross{};
      com::throw_if_failed(CalcSickBase12Months(&gross));
      if (m.own) put(L"wyp_PodstChorob", com::Variant(Div(sickBase, Cy(30), 4, L"podstawa dzienna")));
      // D starts as the sick-pay days already used this year and grows inside the day loop. A
      // correction first takes off the days it replaces: 20 days on record, 5 of them in the month
      // being corrected, start the count at 15. Otherwise those 5 would use up the limit twice.
      com::throw_if_failed(CountSickPayDaysInYear(&D));
      if (!m.own && !reversalPass) D -= CountCorrectionSickPayDays();
    } else {
      reg.SetBool(197, 0, s);
      if (m.own) {
        reg.Set(75, CY{0}, kGenRegister);
        reg.Set(219, CY{0}, kGenRegister);
      }
    }
    // Nothing in the month needs paying, so the day loop is skipped. The reversal flag still has
    // to be cleared, or the next call would read the second absence fields.
    if (!A1 && !A2 && !A3 && !A4 && !Q) {
      reversalPass = 0;
      return S_OK;
    }

    LONG fromDecember = 0, fromOpeningBalance = 0;
    com::throw_if_failed(CheckPreviousYearContinuity(&fromDecember, &fromOpeningBalance));
    // Decimal places for rounding a day of sick pay (S) and a day of benefit (B). They come from
    // the generation registers in a correction too, unlike the limit and leave method, which
    // follow the selector.
    const LONG S = reg.Long(179, kGenRegister), B = reg.Long(180, kGenRegister);
    const payout::GenerationState& g = payout_.Generation();
    com::DateParts monthParts;
    com::parts_from_date(m.month, &monthParts);
    DATE lastDecember = 0;
    com::date_from_parts(monthParts.year - 1, 12, 31, 0, 0, 0, &lastDecember);
    const bool chainStartsThisMonth = m.chain->from.valid && MonthFirst(m.chain->from.date) == m.month;
    MonthCalendar& month = ActiveCalendar();

    // One day's amount: the monthly base over 30 days, times the percentage over 100, hence the
    // single divisor 3000. A base of 3000.00 at 80 percent gives 80.00. Dividing once avoids
    // rounding a daily base before the percentage is applied.
    auto daily = [&](CY percent, LONG decimals) {
      CY out{};
      com::throw_if_failed(MulDivRoundCurrency(&out, sickBase, percent, Cy(3000), decimals));
      return out;
    };
    for (DATE day = m.periodFirst; day <= m.periodLast; day += 1.0) {
      const int d = DayOfMonth(day);
      MonthDay& rec = month.Day(d);
      // The reversal pass reads the day's second set of absence fields, the normal pass the first;
      // the code below works on these locals and need not know which pass runs.
      const LONG kind = reversalPass ? rec.secondAbsenceType : rec.absenceType;
      const LONG percent = reversalPass ? rec.secondAbsencePercent : rec.sicknessPercent;
      const std::wstring& code = reversalPass ? rec.secondAbsenceCode : rec.absenceCode;
      const LONG fixed = reversalPass ? rec.secondHolidayFixed : rec.holidayFixed;
      const LONG variable = reversalPass ? rec.secondHolidayVariable : rec.holidayVariable;
      // Rates carried on from earlier leave hold only until the first day of another kind. From
      // that day the rates are rebuilt from registers 76 to 80, and clearing the flag keeps this
      // to one time. It must happen before the switch, so that leave later in the month uses the
      // new rates.
      if (kind != 1 && kind != 14 && leaveContinues) {
        leaveContinues = 0;
        std::array<CY, 5> b{};
        for (int i = 0; i < 5; ++i) b[static_cast<size_t>(i)] = reg.Currency(76 + i, s);
        BuildHolidayRates(b);
        for (int i = 0; i < 6; ++i) holidayRates[static_cast<size_t>(i)] = Rounded(holidayRates[static_cast<size_t>(i)], 2);
      }
      switch (kind) {
        case 0: {
          const CY P = Cy(percent);
          // In a correction a definite code already says who pays, so neither the limit nor
          // continuity is examined and D does not move. 331 is sick pay, 313 and 314 sickness
          // benefit, 321 and 322 rehabilitation benefit; another code adds nothing.
          if (!m.own && !IsOpenCode(code)) {
            if (code == L"331") {
              ++r.sickPayDays;
              const CY a = daily(P, S);
              AddTo(r.sickPay, a);
              SetDayAbsenceResult(d, 12, a);
            } else if (code == L"313" || code == L"314") {
              ++r.benefitDays;
              const CY a = Rounded(daily(P, 4), B);
              AddTo(r.sicknessBenefit, a);
              SetDayAbsenceResult(d, 13, a);
            } else if (code == L"321" || code == L"322") {
              ++r.benefitDays;
              CY a{};
              // The amount is kept to four decimals until the rehabilitation percentage in
              // absenceAmount has been applied, and only then rounded to B places. A day of 80.00
              // at 90 percent gives 72.00.
              com::throw_if_failed(MulDivRoundCurrency(&a, daily(P, 4), rec.absenceAmount, Cy(100), B));
              AddTo(r.rehabilitationBenefit, a);
              SetDayAbsenceResult(d, 23, a);
            }
            break;
          }
          bool C = false;
          if (fromDecember) {
            LONG n = 0, other = 0;
            com::throw_if_failed(cal.CoveringAbsenceLength(day, &n, &other));
            // The absence covering the day must reach back to the start of the year. For 5 January
            // the distance from 31 December is 5, so a length of at least 5 is required.
            C = n >= WholeDays(lastDecember, day);
          }
          if (fromOpeningBalance && g.firstPayoutMonthValid) {
            const DATE F = MonthFirst(g.firstPayoutMonth);
            LONG n = 0, other = 0;
            com::throw_if_failed(cal.ContinuousAbsenceDays(F, day, &n, &other));
            // With an opening balance the absence must be unbroken since the first of the first
            // payout month. If that is 1 March, 4 March needs exactly 4 days: a span of 3 plus the
            // starting day.
            C = C || n == WholeDays(F, day) + 1;
          }
          // A day counts towards the limit only when it is not occupational, does not continue a
          // benefit from before and has absenceFlag 0. This own describes the day; m.own describes
          // the payout.
          const bool own = !rec.occupational && !C && rec.absenceFlag == 0;
          if (own) ++D;
          // D already includes today, so the day that reaches the limit is still sick pay: with a
          // limit of 33, day 33 is sick pay and day 34 is benefit. A day coded 151 uses up a day
          // of the limit but is paid as benefit.
          if (D <= limit && own && code != L"151") {
            ++r.sickPayDays;
            const CY a = daily(P, S);
            AddTo(r.sickPay, a);
            SetDayAbsenceResult(d, 12, a);
            break;
          }
          // Records the day of the month on which the limit is first exceeded. The next counted
          // day takes D past limit + 1, so it does not replace the stored day.
          // CheckPreviousYearContinuity reads firstBenefitDay from the corrected payouts.
          if (D == limit + 1 && !rec.occupational && rec.absenceFlag == 0) {
            if (m.own) put(L"wyp_PierwDzienZasChor", com::Variant(int32_t{d}));
            else payout_.Tables().corrected.at(static_cast<size_t>(payout_.Tables().currentCorrected)).firstBenefitDay = d;
          }
          ++r.benefitDays;
          CY a = daily(P, B);
          if (rec.absenceFlag == 1) {
            com::throw_if_failed(MulDivRoundCurrency(&a, a, rec.absenceAmount, Cy(100), B));
            AddTo(r.rehabilitationBenefit, a);
            SetDayAbsenceResult(d, 23, a);
          } else {
            AddTo(r.sicknessBenefit, a);
            SetDayAbsenceResult(d, 13, a);
          }
          break;
        }
        case 2:
        case 8: {
          // Maternity and care benefits share the sick base and the benefit rounding, but touch
          // neither D nor benefitDays.
          const CY a = daily(Cy(percent), B);
          AddTo(kind == 2 ? r.maternityBenefit : r.careBenefit, a);
          SetDayAbsenceResult(d, kind == 2 ? 15 : 14, a);
          break;
        }
        case 1:
        case 14: {
          CY rate{};
          // Method 0 takes the rate chosen by the day's fixed and variable markers; a negative
          // index leaves it at zero. In the month the contract chain starts, the variable rate
          // (entry 6 for marker 3, otherwise 7) is taken off again. Method 2 pays that variable
          // rate alone.
          if (leaveMethod == 0) {
            const int i = HolidayRateIndex(fixed, variable);
            if (i >= 0) rate = holidayRates[static_cast<size_t>(i)];
            if (chainStartsThisMonth && i >= 0)
              rate = Minus(rate, holidayRates[variable == 3 ? 6 : 7]);
          } else if (leaveMethod == 2) {
            if (variable == 3 || variable == 12) rate = holidayRates[variable == 3 ? 6 : 7];
          } else {
            break;
          }
          // The norm is in minutes and the rate is hourly: 30.00 over 480 minutes gives 240.00.
          // The rate is rounded to cents first, while the day's amount keeps four decimals until
          // the total is rounded.
          const CY a = Scale(Rounded(rate, 2), Cy(rec.norm), Cy(60), 4, L"minuty urlopu");
          AddTo(kind == 1 ? r.leavePay : r.releasePay, a);
          SetDayAbsenceResult(d, kind == 1 ? 16 : 25, a);
          break;
        }
        case 5:
        case 6:
        case 7:
        case 10:
        case 11: {
          // Register 210 switches payment of these absences on. The rate comes straight from
          // registers 76 and 81, not from the day's markers, and no result is written to the day.
          if (!reg.Bool(210, s)) break;
          CY rate{};
          if (leaveMethod == 0) rate = Rounded(Plus(reg.Currency(76, s), reg.Currency(81, s)), 2);
          else if (leaveMethod == 2) rate = Rounded(reg.Currency(81, s), 2);
          else break;
          AddTo(r.otherPaidAbsence, Scale(rate, Cy(rec.norm), Cy(60), 2, L"minuty nieobecności"));
          break;
        }
        default:
          break;
      }
    }

    // The flag survives the loop only if no day broke the leave, so the carried bases were the
    // ones used. They must reach registers 76 to 80 before balancing, which reads 79 and 80.
    if (m.own && leaveContinues)
      for (int i = 0; i < 5; ++i) reg.Set(76 + i, continuedBases[static_cast<size_t>(i)], kGenRegister);
    if (Q) com::throw_if_failed(CalcLeaveEquivalent(&r.leaveEquivalent));
    // Balancing runs on totals not yet rounded, and clearing runOnce stops a second call from
    // balancing again.
    if (m.own && runOnce) {
      com::throw_if_failed(BalanceFullMonthLeave(&r.leavePay, &r.otherPaidAbsence, &r.releasePay));
      runOnce = 0;
    }
    // Rounding the total rather than each day keeps fractions from being lost: three leave days of
    // 33.3333 make 99.9999, paid as 100.00 instead of 99.99.
    for (CY* a : {&r.sickPay, &r.sicknessBenefit, &r.rehabilitationBenefit, &r.leavePay, &r.maternityBenefit,
                  &r.careBenefit, &r.leaveEquivalent, &r.otherPaidAbsence, &r.releasePay})
      *a = Rounded(*a, 2);
    if (reversalPass) {
      reversalPass = 0;
      // A reversal hands back what was paid, so the amounts change sign. The day counts stay
      // positive, and the leave equivalent is not reversed here.
      for (CY* a : {&r.sickPay, &r.sicknessBenefit, &r.rehabilitationBenefit, &r.leavePay, &r.maternityBenefit,
                    &r.careBenefit, &r.otherPaidAbsence, &r.releasePay})
        *a = Negated(*a);
      r.leaveEquivalent = CY{0};
    }
    return S_OK;
  });
}

// Adds up the employee's sick-pay days from four sources: payouts of the year up to this month,
// the opening balance, earlier employment and corrections. The result is written at the end, so a
// failure leaves zero.
HRESULT DayCalcState::CountSickPayDaysInYear(LONG* days) {
  if (!days) return E_POINTER;
  *days = 0;
  return com::guard([&]() -> HRESULT {
    const ModeContext m = Mode();
    payout::ValueRegisters& reg = payout_.Registers();
    com::DateParts p;
    com::parts_from_date(m.month, &p);
    const LONG employee = payout_.Period().employeeId;
    // The payout being calculated is left out, as its stored days are about to be counted again. A
    // correction passes -99999 instead of an id, so the corrected payout's days stay in the sum
    // until CalcSickBaseDriver subtracts them.
    auto rs = Query(payout_.Connection(),
                    L"SELECT SUM(wyp_LiczbaDniWynChorobowego) AS LiczbaDni FROM plb_Wyplata INNER JOIN plb_ListaPlac "
                    L"ON lp_Id = wyp_IdListyPlac INNER JOIN plb_Umowa ON up_Id = wyp_IdUmowy WHERE up_IdPracownika = ? "
                    L"AND YEAR(lp_Miesiac) = ? AND MONTH(lp_Miesiac) <= ? AND wyp_Id <> ?",
                    {com::Variant(int32_t{employee}), com::Variant(int32_t{p.year}), com::Variant(int32_t{p.month}),
                     com::Variant(int32_t{m.own ? m.excludedPayout : -99999})});
    LONG n = rs->EndOfFile() ? 0 : LongOr(Column(rs.get(), L"LiczbaDni"), 0);
    const payout::GenerationState& g = payout_.Generation();
    com::DateParts f;
    // Opening days from register 96 count only in the year of the first payout month, and not when
    // January is calculated.
    if (g.firstPayoutMonthValid && com::parts_from_date(g.firstPayoutMonth, &f) && f.year == p.year && p.month != 1)
      n += reg.Long(96, kGenRegister);
    auto earlier = Query(payout_.Connection(),
                         L"SELECT SUM(pza_DniChoroby) AS Dni FROM pr_Zatrudnienie WHERE pza_IdPracownika = ? "
                         L"AND pza_WFirmie = 0 AND YEAR(pza_DataDo) = ?",
                         {com::Variant(int32_t{employee}), com::Variant(int32_t{p.year})});
    if (!earlier->EndOfFile()) n += LongOr(Column(earlier.get(), L"Dni"), 0);
    // Each correction contributes only its net change: 6 days now against 4 reversed adds 2.
    if (reg.Bool(199, kGenRegister)) {
      for (const CorrectedPayout& k : payout_.Tables().corrected) {
        com::DateParts c;
        if (k.payrollMonth.valid && com::parts_from_date(k.payrollMonth.date, &c) && c.year == p.year)
          n += k.sickPayDays - k.sickPayDaysReversal;
      }
    }
    *days = n;
    return S_OK;
  });
}

// Sets at most one of the two flags. A settled December payout in the contract chain makes the
// calendar decide; only without one is the opening balance consulted.
HRESULT DayCalcState::CheckPreviousYearContinuity(LONG* fromDecember, LONG* fromOpeningBalance) {
  if (!fromDecember || !fromOpeningBalance) return E_POINTER;
  *fromDecember = *fromOpeningBalance = 0;
  return com::guard([&]() -> HRESULT {
    const ModeContext m = Mode();
    com::DateParts p;
    com::parts_from_date(m.month, &p);
    const int y0 = p.year - 1;
    DATE december = 0, lastDay = 0;
    com::date_from_parts(y0, 12, 1, 0, 0, 0, &december);
    com::date_from_parts(y0, 12, 31, 0, 0, 0, &lastDay);
    // Only the existence of a row matters; the selected column is never read. The contract ids are
    // written into the text because the IN list varies in length, while the dates go in as
    // parameters.
    auto rs = Query(payout_.Connection(),
                    L"SELECT wyp_LiczbaDniZasChorobowego FROM plb_Wyplata INNER JOIN plb_ListaPlac ON "
                    L"lp_Id = wyp_IdListyPlac WHERE wyp_IdUmowy IN " +
                        IdList(m.chain->ids) + L" AND lp_Miesiac >= ? AND lp_Miesiac <= ? AND wyp_RozliczaECP = 1",
                    {com::Variant::from_date(december), com::Variant::from_date(lastDay)});
    if (!rs->EndOfFile()) {
      // Starting at 1 means that 31 December counts as sickness only if the calendar actually
      // reports type 0.
      LONG result = 1;
      com::Bstr code;
      com::throw_if_failed(Calendar().AbsenceDetails(lastDay, &result, code.put(), nullptr, nullptr, nullptr, nullptr,
                                                     nullptr, nullptr, nullptr, nullptr));
      if (result == 0 && code.str() == L"313") *fromDecember = 1;
      // An open code does not say whether benefit had begun, so a corrected payout from that year
      // with a recorded first benefit day must confirm it.
      if (result == 0 && IsOpenCode(code.str())) {
        for (const CorrectedPayout& k : payout_.Tables().corrected) {
          com::DateParts c;
          if (k.payrollMonth.valid && com::parts_from_date(k.payrollMonth.date, &c) && c.year == y0 &&
              k.firstBenefitDay > 0)
            *fromDecember = 1;
        }
      }
      return S_OK;
    }
    const payout::GenerationState& g = payout_.Generation();
    com::DateParts f;
    if (g.firstPayoutMonthValid && com::parts_from_date(g.firstPayoutMonth, &f) && f.year == p.year)
      *fromOpeningBalance = payout_.Registers().Bool(92, kGenRegister) ? 1 : 0;
    return S_OK;
  });
}

// Counts the days the correction takes back, recognised by type 0 and code 331 in the second
// absence fields. The day number is capped at the table size.
LONG DayCalcState::CountCorrectionSickPayDays() {
  const MonthCalendar& month = payout_.Tables().calculationCalendar;
  const LONG days = std::min<LONG>(payout_.Registers().Long(190, payout::kCalcRegister), payout::kDaysInTable);
  LONG n = 0;
  for (int d = 1; d <= days; ++d)
    if (month.Day(d).secondAbsenceType == 0 && month.Day(d).secondAbsenceCode == L"331") ++n;
  return n;
}

// Another payout settling the month's time records has paid them; the
// payout itself, calculated again, has not.
bool DayCalcState::HasUnsettledLeaveEquivalents() {
  try {
    const PayoutPeriod& p = payout_.Period();
    // The GROUP BY is needed for the end-of-file test: without it SUM returns one row even when
    // there are no records. Adding 0.99999 to the last day takes in records with a time up to
    // 23:59:59.
    auto rows = Query(payout_.Connection(),
                      L"SELECT SUM(ekw_Godziny) AS Godziny FROM ecp_Ekwiwalent WHERE ekw_IdPrac = ? AND "
                      L"ekw_MiesRozl >= ? AND ekw_MiesRozl <= ? GROUP BY ekw_SkladnStale, ekw_SkladnZmienne",
                      {com::Variant(int32_t{p.employeeId}), com::Variant::from_date(p.monthFirst),
                       com::Variant::from_date(p.monthLast + 0.99999)});
    if (rows->EndOfFile()) return false;
    auto settled = Query(payout_.Connection(),
                         L"SELECT wyp_Id FROM plb_Wyplata INNER JOIN plb_ListaPlac ON lp_Id = wyp_IdListyPlac "
                         L"INNER JOIN plb_Umowa ON up_Id = wyp_IdUmowy WHERE up_IdPracownika = ? AND "
                         L"wyp_RozliczaECP = 1 AND lp_Miesiac >= ? AND lp_Miesiac <= ? AND wyp_Id <> ?",
                         {com::Variant(int32_t{p.employeeId}), com::Variant::from_date(p.monthFirst),
                          com::Variant::from_date(p.monthLast), com::Variant(int32_t{Mode().excludedPayout})});
    // No other payout settling the month means the equivalents are still to be paid.
    return settled->EndOfFile();
  } catch (const com::com_error&) {
    // A database error counts as nothing to settle, so the calculation goes on without a leave
    // equivalent.
    return false;
  }
}

// When paid absence fills the whole month, daily rounding can leave the payout slightly off its
// nominal sum; the difference is put into one of the three amounts. If a condition is not met, the
// amounts stay as they are and the call still succeeds.
HRESULT DayCalcState::BalanceFullMonthLeave(CY* leave, CY* other, CY* release) {
  if (!leave || !other || !release) return E_POINTER;
  return com::guard([&]() -> HRESULT {
    payout::ValueRegisters& reg = payout_.Registers();
    const PayoutPeriod& p = payout_.Period();
    const MonthCalendar& month = payout_.Tables().generationCalendar;
    LONG minutes = 0, overtime = 0, absentOther = 0;
    bool three = false, twelve = false;
    const LONG days = std::min<LONG>(reg.Long(190, kGenRegister), payout::kDaysInTable);
    for (int d = 1; d <= days; ++d) {
      const MonthDay& day = month.Day(d);
      const LONG t = day.absenceType;
      if (t == 1 || t == 14 || IsPaidOtherAbsence(t)) {
        minutes += day.norm;
        if (t == 1) (day.holidayVariable == 3 ? three : twelve) = true;
      } else {
        overtime += day.paidOvertime;
        // A negative type is a day without absence. Any other unpaid kind from 0 up, sickness
        // included, rules balancing out.
        if (t >= 0) ++absentOther;
      }
    }
    // Variable bases count only if leave with that marker occurred. A nonzero sum stops balancing,
    // because such pay may rightly differ from the nominal amount.
    const CY V = Plus(three ? reg.Currency(79, kGenRegister) : CY{0}, twelve ? reg.Currency(80, kGenRegister) : CY{0});
    const bool whole = p.periodFirst == p.monthFirst && p.periodLast == p.monthLast;
    // The paid minutes plus register 195 must equal register 82 exactly, and at least one amount
    // must be nonzero so that there is something to adjust.
    if (!whole || absentOther != 0 || minutes <= 0 || (reg.Long(177, kGenRegister) != 0 && overtime != 0) ||
        V.int64 != 0 || minutes + reg.Long(195, kGenRegister) != reg.Long(82, kGenRegister) ||
        (leave->int64 == 0 && other->int64 == 0 && release->int64 == 0))
      return S_OK;
    com::ComPtr<db::Recordset> rows;
    com::throw_if_failed(payout_.ComponentRows(rows));
    CY N{}, F{};
    if (rows && rows->State() != db::adStateClosed && rows->RecordCount() > 0) {
      CBroRsPosKeeper keep(rows.get());
      for (rows->MoveFirst(); !rows->EndOfFile(); rows->MoveNext()) {
        AddTo(N, com::Variant(Column(rows.get(), L"wyps_WartoscNom")).to_cy());
        AddTo(F, com::Variant(Column(rows.get(), L"wyps_WartoscFin")).to_cy());
      }
    }
    const CY sum = Plus(Plus(*leave, *other), *release);
    const CY T = Plus(F, sum);
    // CY holds ten-thousandths, so 30000 is 3.00. With N 5000.00 and F zero, a sum of 5002.00 is
    // brought down by 2.00, while 5004.00 is left alone.
    if (T.int64 > N.int64 + 30000 || T.int64 < F.int64 - 30000) return S_OK;
    const CY difference = Minus(Minus(N, F), sum);
    // The largest of the three amounts takes the difference. On a tie leave comes before other,
    // and other before release.
    CY* target = leave->int64 < other->int64 ? (other->int64 < release->int64 ? release : other)
                                             : (leave->int64 < release->int64 ? release : leave);
    AddTo(*target, difference);
    return S_OK;
  });
}

}  // namespace paytime
