/*
 * Settles corrected earlier payouts by running them through the day calculation the payout already
 * holds. Switching the correction mode on selects the current record and hands over its
 * recordsets; the period's calendar is filled next, then reductions, work time and sick pay are
 * calculated, and switching off returns to the payout's own month. The payout and the day
 * calculation keep separate lists of corrected payouts, matched by index, so both must have the
 * same order. Results are copied between the two lists after the sick-pay step and again when the
 * mode ends.
 */
#include "payroll/time/correction_time.h"

#include "payroll/payout/sickpay.h"
#include "platform/com/error.h"

namespace paytime {

// Looks the day calculation up on every call, so a replaced one is picked up. It throws when the
// payout's time evaluation is of another kind, so callers run it inside com::guard.
DayCalcTimeEvaluation& DayCalcCorrectionTime::Time() {
  auto* t = dynamic_cast<DayCalcTimeEvaluation*>(&payout_.Time());
  if (!t) com::throw_error(E_POINTER, L"Wypłata nie ma danych czasu pracy.");
  return *t;
}

// Copies both ways: the day and minute counts go from the payout's record to the day
// calculation's, the first benefit day comes back. An index outside either list makes it return
// without copying.
void DayCalcCorrectionTime::ShareCurrent(DayCalcTimeEvaluation& t) {
  payout::GenerationState& g = payout_.Generation();
  TimeTables& tables = t.View().Tables();
  const size_t i = static_cast<size_t>(g.currentCorrected);
  if (g.currentCorrected < 0 || i >= g.corrected.size() || i >= tables.corrected.size()) return;
  payout::WYPL_KORYGOWANE_INFO& k = g.corrected[i];
  CorrectedPayout& c = tables.corrected[i];
  c.sickPayDays = k.sickPayDays;
  c.sickPayDaysReversal = k.sickPayDaysAsPaid;
  c.benefitDays = k.benefitDays;
  c.benefitDaysReversal = k.benefitDaysAsPaid;
  c.workedDays = k.workDayChange;
  c.workedMinutes = k.workTimeChange;
  k.firstBenefitDay = c.firstBenefitDay;
}

HRESULT DayCalcCorrectionTime::SetCorrectionMode(bool on, db::Recordset* rows, db::Recordset* components) {
  return com::guard([&]() -> HRESULT {
    DayCalcTimeEvaluation& t = Time();
    DayCalcState& state = t.State();
    TimeTables& tables = t.View().Tables();
    if (!on) {
      // Has to run while the index still names the record being closed and before the mode is
      // switched back.
      ShareCurrent(t);
      state.reversalPass = 0;
      return state.PrepareCorrectionPass(0, nullptr, nullptr);
    }
    // The payout's index decides; it is checked against the day calculation's list and then copied
    // there, so both sides work on the same record.
    const LONG i = payout_.Generation().currentCorrected;
    if (i < 0 || static_cast<size_t>(i) >= tables.corrected.size())
      return com::set_error_info(E_INVALIDARG, L"Nie ma bieżącej korygowanej wypłaty.");
    tables.currentCorrected = i;
    // Filling the calendar writes just the days of the period, so without the reset days of the
    // previously corrected payout would remain around a shorter period.
    tables.calculationCalendar.Reset();
    return state.PrepareCorrectionPass(1, rows, components);
  });
}

HRESULT DayCalcCorrectionTime::PrepareCorrectionPeriod(DATE from, DATE to, DATE monthFirst, DATE monthLast) {
  return com::guard([&]() -> HRESULT {
    DayCalcTimeEvaluation& t = Time();
    com::throw_if_failed(t.State().FillCorrectionCalendar(from, to, monthFirst, monthLast));
    const MonthCalendar& month = t.View().Tables().calculationCalendar;
    // Goes over the whole table, not just the period, so that entries of an earlier correction are
    // overwritten. Calendar days count from 1 and table entries from 0.
    for (int d = 1; d <= payout::kDaysInTable; ++d) {
      const MonthDay& m = month.Day(d);
      payout::PayoutDay& p = payout_.CalculationDays()[static_cast<size_t>(d - 1)];
      p = payout::PayoutDay{};
      p.hours = m.norm;
      p.dayType = m.absenceType;
      p.secondDayType = m.secondAbsenceType;
      p.zusCode = m.absenceCode;
      p.dayFlag = m.extraBase;
    }
    return S_OK;
  });
}

HRESULT DayCalcCorrectionTime::ApplyAbsenceReductions(LONG componentId, db::Recordset* rows, db::Recordset* absences,
                                                      DATE from, DATE to, DATE monthFirst, DATE monthLast) {
  return com::guard([&]() -> HRESULT {
    DayCalcTimeEvaluation& t = Time();
    const payout::GenerationState& g = payout_.Generation();
    // at() throws when there is no current record; an index of -1 becomes a huge size_t and is
    // caught the same way.
    const LONG payoutId = g.corrected.at(static_cast<size_t>(g.currentCorrected)).payoutId;
    // the pay components the correction mode was given; the rows carry theirs too
    db::Recordset* components = t.State().RecordsetB() ? t.State().RecordsetB() : rows;
    // The row's nominal value is the month's amount before the absences the
    // payout paid, which its final value has already taken off.
    const com::Variant nominal = rows ? rows->Fields()->Item(L"wyps_WartoscNom")->Value() : com::Variant();
    const CY amount = nominal.is_empty_or_null() ? CY{} : nominal.to_cy();
    // A missing nominal value is passed as a null pointer, which keeps it distinct from a nominal
    // value of 0.00.
    return t.State().ApplyAbsenceReductions(payoutId, componentId, components, absences, from, to, monthFirst,
                                            monthLast, nominal.is_empty_or_null() ? nullptr : &amount);
  });
}

HRESULT DayCalcCorrectionTime::CountPeriodWorkTime(LONG mode, LONG* days, LONG* minutes) {
  if (!days || !minutes) return E_POINTER;
  // The callee takes the minutes before the days, the reverse of this method's own parameters.
  return com::guard([&]() -> HRESULT { return Time().State().CountHolidayBaseTimeOfCorrection(minutes, days, mode); });
}

HRESULT DayCalcCorrectionTime::CalcSickPayBaseAmount(LONG selector) {
  return com::guard([&]() -> HRESULT {
    DayCalcState& state = Time().State();
    // Uses the two recordsets stored when the correction mode was switched on, so that call has to
    // come first.
    return payout::CalcSickPayBaseAmount(payout_, selector, state.RecordsetA(), state.RecordsetB());
  });
}

HRESULT DayCalcCorrectionTime::AddSicknessAndAbsencePay(LONG mode) {
  return com::guard([&]() -> HRESULT {
    DayCalcTimeEvaluation& t = Time();
    // The payout:: qualifier picks the free function; the bare name would call this method again.
    const HRESULT hr = payout::AddSicknessAndAbsencePay(payout_, mode);
    if (SUCCEEDED(hr)) ShareCurrent(t);
    return hr;
  });
}

// Returns no error and uses no guard, so it makes its own cast and does nothing when there is no
// day calculation, where Time() would throw.
void DayCalcCorrectionTime::SetNegation(bool on) {
  if (auto* t = dynamic_cast<DayCalcTimeEvaluation*>(&payout_.Time())) t->State().reversalPass = on ? 1 : 0;
}

// Rebuilds the payout's list in the order of the day calculation's, which is what lets one index
// serve both.
void CopyCorrectedPayouts(const TimeTables& from, payout::GenerationState& to) {
  to.corrected.clear();
  for (const CorrectedPayout& c : from.corrected) {
    payout::WYPL_KORYGOWANE_INFO k;
    k.payoutId = c.payoutId;
    k.contractId = c.contractId;
    k.paySetId = c.paySetId;
    k.periodStart = c.periodFirst.date, k.periodStartValid = c.periodFirst.valid;
    k.periodEnd = c.periodLast.date, k.periodEndValid = c.periodLast.valid;
    k.paymentDate = c.payDate.date, k.paymentDateValid = c.payDate.valid;
    k.payoutMonth = c.payrollMonth.date, k.payoutMonthValid = c.payrollMonth.valid;
    k.firstCountedDay = c.monthFirst.date, k.firstCountedDayValid = c.monthFirst.valid;
    k.lastCountedDay = c.monthLast.date, k.lastCountedDayValid = c.monthLast.valid;
    k.pensionLimitExceeded = c.pensionBaseExceeded != 0;
    k.name = c.listNumber;
    to.corrected.push_back(std::move(k));
  }
  // Points at the first record even when the list is empty, so users of the index have to check it
  // against the size.
  to.currentCorrected = 0;
}

}  // namespace paytime
