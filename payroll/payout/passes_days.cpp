// The day statistics of a payout and the counters over its day table.
#include "payroll/payout/passes.h"
#include "payroll/payout/corrections.h"
#include "payroll/payout/slots.h"
#include "platform/com/datetime.h"

namespace payout {

namespace {

// The valid day records: the first slot-190 records of the table.
LONG ValidDayRecords(CCoWyplataPQV& w) {
  // A negative register counts as no records and a value above the table size is cut to
  // kDaysInTable, so callers can index GenerationDays() from 0 up to this result.
  const LONG n = w.RegisterLong(slot::kCalendarDays, kGenRegister);
  return n < 0 ? 0 : (n > kDaysInTable ? kDaysInTable : n);
}

// The number of days of the date's month; -1 for a date that is not valid.
LONG LengthOfMonth(DATE date, bool valid) {
  com::DateParts p;
  if (!valid || !com::parts_from_date(date, &p)) return -1;
  return com::days_in_month(p.year, p.month);
}

}  // namespace

// *hours restarts at zero on each call, but *benefit is only ever raised, so the caller must
// initialise it. Types 0, 2 and 8 raise it whether or not IsPaidLikeLeave lets their hours into
// the sum.
void SumDayHours(CCoWyplataPQV& w, LONG* hours, bool* benefit) {
  *hours = 0;
  const LONG n = ValidDayRecords(w);
  for (LONG i = 0; i < n; ++i) {
    const PayoutDay& d = w.GenerationDays()[static_cast<size_t>(i)];
    if (IsPaidLikeLeave(d.dayType)) *hours += d.hours;
    if (d.dayType == 0 || d.dayType == 2 || d.dayType == 8) *benefit = true;
  }
}

// No output is reset here: hours and days are added to what the caller passes in and the flags
// only go up, so start them at zero and false. Each day takes one branch, adding either its hours
// to the leave or its otherHours to the rest.
void SumLeaveAndOtherHours(CCoWyplataPQV& w, LONG* leaveHours, LONG* otherHours, bool* onDemand, bool* otherLeave,
                           LONG* otherDays) {
  const LONG n = ValidDayRecords(w);
  for (LONG i = 0; i < n; ++i) {
    const PayoutDay& d = w.GenerationDays()[static_cast<size_t>(i)];
    if (IsPaidLikeLeave(d.dayType)) {
      *leaveHours += d.hours;
      // The conditional picks which flag to raise: a holiday leave day of sub-kind 3 sets
      // onDemand, one of another sub-kind sets otherLeave. Other types accepted as leave add hours
      // and touch neither flag.
      if (d.dayType == kDayHolidayLeave) (d.leaveSubKind == 3 ? *onDemand : *otherLeave) = true;
    } else {
      *otherHours += d.otherHours;
      // A kDayNoAbsence day still adds its otherHours above, but is not counted as a day.
      if (d.dayType != kDayNoAbsence) ++*otherDays;
    }
  }
}

// A missing or invalid date on either side gives false. With a start on 1 February 2019 the end
// day has to be 28.
bool IsWholeMonthPeriod(CCoWyplataPQV& w) {
  const CCoWyplataPQV::Keys& k = w.PayoutKeys();
  com::DateParts start, end;
  if (!k.periodStartValid || !com::parts_from_date(k.periodStart, &start)) return false;
  if (!k.periodEndValid || !com::parts_from_date(k.periodEnd, &end)) return false;
  return start.day == 1 && end.day == com::days_in_month(start.year, start.month);
}

HRESULT CalcDayStatistics(CCoWyplataPQV& w) {
  return com::guard([&]() -> HRESULT {
    const auto R = [&](LONG s) { return w.RegisterLong(s, kGenRegister); };
    const CCoWyplataPQV::Keys& k = w.PayoutKeys();
    // The table's values are all worked out before the first column is written. The day type
    // numbers do not follow the column order (11, 9, 12, 10), so check each pair when changing a
    // row. Registers are stored as read, except in the last row: 300 of overtime against 120 of
    // absence gives 180, and more absence than overtime gives a negative balance.
    const std::pair<const wchar_t*, LONG> columns[] = {
        {L"wyp_StatDniChoroby", w.CountDaysOfType(0)},
        {L"wyp_StatDniUrlWyp", w.CountDaysOfType(1)},
        {L"wyp_StatDniUrlMac", w.CountDaysOfType(2)},
        {L"wyp_StatDniUrlWych", w.CountDaysOfType(3)},
        {L"wyp_StatDniUrlBezpl", w.CountDaysOfType(4)},
        {L"wyp_StatDniZwolnOkolPl", w.CountDaysOfType(5)},
        {L"wyp_StatDniZwolnPl", w.CountDaysOfType(6)},
        {L"wyp_StatDniOpiekiNadDzieckiem", w.CountDaysOfType(7)},
        {L"wyp_StatDniOpieki", w.CountDaysOfType(8)},
        {L"wyp_StatDniNieobUspPl", w.CountDaysOfType(11)},
        {L"wyp_StatDniNieobNieusp", w.CountDaysOfType(9)},
        {L"wyp_StatDniNieobUspNiepl", w.CountDaysOfType(12)},
        {L"wyp_StatDniPoszPracy", w.CountDaysOfType(10)},
        {L"wyp_StatDniSluzby", w.CountDaysOfType(13)},
        {L"wyp_StatDniZwolnZeSwiadPracy", w.CountDaysOfType(14)},
        {L"wyp_StatDniMiesiaca", LengthOfMonth(k.periodStart, k.periodStartValid)},
        {L"wyp_StatDniDoPrzepr", R(slot::kDaysToWork)},
        {L"wyp_StatDniPrzepr", R(slot::kDaysWorked)},
        {L"wyp_StatGodzDoPrzepr", R(slot::kMinutesToWork)},
        {L"wyp_StatGodzPrzepr", R(slot::kMinutesWorked)},
        {L"wyp_StatGodzNadlDoWypl", R(slot::kPaidOvertimeMinutes)},
        {L"wyp_StatGodzNadlDoWyplPierwsze", R(slot::kFirstOvertimeMinutes)},
        {L"wyp_StatGodzNadlDoWyplKolejne", R(slot::kFurtherOvertimeMinutes)},
        {L"wyp_StatGodzNadlDniWolne", R(slot::kOvertimeDaysOffMinutes)},
        {L"wyp_StatGodzNadlDniSwiateczne", R(slot::kOvertimeHolidaysMinutes)},
        {L"wyp_StatGodzNadlNoc", R(slot::kPaidNightOvertimeMinutes)},
        {L"wyp_StatGodzNadlDoRozl", R(slot::kOvertimeToSettle)},
        {L"wyp_StatGodzAbsDoPotr", R(slot::kAbsenceToDeduct)},
        {L"wyp_StatGodzAbsDoRozl", R(slot::kAbsenceToSettle)},
        {L"wyp_StatGodzNoc", R(slot::kNightMinutes)},
        {L"wyp_StatGodzBilansDoRozl", R(slot::kOvertimeToSettle) - R(slot::kAbsenceToSettle)},
    };
    // The first failed write ends the step; nothing here undoes the columns written before it.
    for (const auto& [column, value] : columns) {
      const HRESULT hr = w.PutFieldLong(column, value, kSetWyplata);
      if (FAILED(hr)) return hr;
    }
    // When the register is zero the corrected-days column is not written at all, not even with
    // zero.
    if (w.RegisterBool(slot::kCorrectsEarlierPayouts, kGenRegister) == 0) return S_OK;
    LONG corrected = 0;
    for (LONG kind : {kDaySickness, kDayMaternity, kDayCare}) corrected += CountDaysOfKind(w, kind, true, false);
    return w.PutFieldLong(L"wyp_StatDniDoPodstChorWyplKoryg", corrected, kSetWyplata);
  });
}

}  // namespace payout
