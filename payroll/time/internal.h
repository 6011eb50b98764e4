// Helpers the day-calculation sources share.
#pragma once

#include <string>
#include <vector>

#include "host/itf/payroll.h"
#include "payroll/time/daycalc.h"
#include "platform/com/com.h"
#include "platform/db/ado.h"

namespace paytime::detail {

// The whole day of a date, the day of its month, one day on.
DATE DayOnly(DATE d);
int DayOfMonth(DATE d);
inline DATE NextDay(DATE d) { return DayOnly(d) + 1.0; }
inline DATE PreviousDay(DATE d) { return DayOnly(d) - 1.0; }

// A column of the current row; ADO_E_ITEMNOTFOUND as a com_error when missing.
com::Variant Column(db::Recordset* rs, const wchar_t* name);
bool IsTrue(const VARIANT& v);  // VT_BOOL VARIANT_TRUE
// A value that converts to a 32-bit integer, else the fallback.
LONG LongOr(const VARIANT& v, LONG fallback);
// A date value, or an invalid mark.
MarkedDate DateOf(const VARIANT& v);

// The employee time component, opened for the payout's employee.
com::ComPtr<IEmployeeTime> OpenEmployeeTime(db::Connection* connection, LONG employee);

// A chain from the employee time component at the day.
ContractChain ChainAt(IEmployeeTime& time, bool gross, DATE day);

// A read-only query; parameters bind to its "?" marks. Throws on failure.
com::ComPtr<db::Recordset> Query(db::Connection* c, const std::wstring& sql, const std::vector<com::Variant>& params = {});

LONG Norm(IWorkCalendar& cal, DATE day);
bool HasAbsence(IWorkCalendar& cal, DATE day);
// The day's first absence into the day record: its type and, by type, its details.
void ReadDayAbsence(IWorkCalendar& cal, DATE d, MonthDay& day);
// The norm and working days of the part of the month before and after the
// period; an empty part gives 0 without asking the calendar.
void NormOutside(IWorkCalendar& cal, DATE monthFirst, DATE monthLast, DATE periodFirst, DATE periodLast, LONG* before,
                 LONG* beforeDays, LONG* after, LONG* afterDays);

// Appends the day's two hour-range lists as DayRanges gives them.
void AppendDayRanges(IWorkCalendar& cal, DATE d, MonthDay& day);

// A percentage given as a currency, in whole percent.
inline LONG WholePercent(CY pct) { return static_cast<LONG>(pct.int64 / 10000); }

// The absences of the Parts' codes.
bool IsPaidOtherAbsence(LONG t);  // 5, 6, 7, 10, 11

// Currency steps that throw a com_error on failure. A division by zero of
// nothing gives nothing; of an amount it is DISP_E_DIVBYZERO naming what.
inline CY Cy(LONG n) { return CY{int64_t{n} * 10000}; }
inline CY Plus(CY a, CY b) { return CY{a.int64 + b.int64}; }
inline CY Minus(CY a, CY b) { return CY{a.int64 - b.int64}; }
inline void AddTo(CY& to, CY x) { to.int64 += x.int64; }
CY Mul(CY a, CY b, LONG decimals);
CY Div(CY a, CY b, LONG decimals, const std::wstring& what);
CY Scale(CY value, CY num, CY den, LONG decimals, const std::wstring& what);
CY Rounded(CY value, LONG decimals);

// An hour range's start and end minute and its day-time mark.
inline LONG RangeStart(const HourRange& r) { return static_cast<LONG>((static_cast<uint32_t>(r.word) >> 16) & 0x7FFF); }
inline LONG RangeEnd(const HourRange& r) { return static_cast<LONG>(static_cast<uint32_t>(r.word) & 0xFFFF); }
inline bool IsDayTime(const HourRange& r) { return (static_cast<uint32_t>(r.word) & 0x80000000u) != 0; }

// The first and last day of the date's month; the first day n months on.
DATE MonthFirst(DATE d);
DATE MonthLast(DATE d);
DATE AddMonths(DATE d, int n);
// A contract chain's ids as an SQL list of integers, "(-98765)" when empty.
std::wstring IdList(const std::wstring& ids);

// The holiday-rate table's entry of a (fixed 0/3/12, variable 3/12) pair;
// -1 for none.
inline int HolidayRateIndex(LONG fixed, LONG variable) {
  const int f = fixed == 0 ? 0 : fixed == 3 ? 1 : fixed == 12 ? 2 : -1;
  const int v = variable == 3 ? 0 : variable == 12 ? 1 : -1;
  return f < 0 || v < 0 ? -1 : f * 2 + v;
}

// The days of the month of a date.
LONG DaysInMonthOf(DATE d);

}  // namespace paytime::detail
