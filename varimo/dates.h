// Dates and calendar over OLE automation dates (days since 1899-12-30; the
// integer part is the day, the fraction the time of day, which for a negative
// date also counts forward from the start of that day).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/com/datetime.h"
#include "platform/com/types.h"

namespace varimo {

// A date taken apart: the calendar day and the second of that day (the time
// rounded to the nearest second). False for NaN, infinity or a date outside
// the valid range (com::kMinDate to com::kMaxDate, platform/com/datetime.h).
struct DayTime {
  int64_t day = 0;  // days since 1899-12-30
  int32_t second = 0;  // 0..86399
};
PAVENTO_API bool split_date(DATE date, DayTime* out);
PAVENTO_API DATE make_date(int64_t day, int32_t second = 0);

// Polish month names in lower case; month 1..12, empty text otherwise.
enum class MonthForm { Nominative, Genitive };  // "styczeń", "stycznia"
PAVENTO_API std::wstring polish_month_name(int month, MonthForm form);

}  // namespace varimo

// GetDateOnly modes.
constexpr int GDO_DATE = 0;           // the date without its time
constexpr int GDO_MONTH_FIRST = 3;
constexpr int GDO_MONTH_LAST = 4;
constexpr int GDO_YEAR_FIRST = 5;
constexpr int GDO_YEAR_LAST = 6;
constexpr int GDO_QUARTER_FIRST = 7;
constexpr int GDO_QUARTER_LAST = 8;

// The day the mode names, at midnight. An unknown mode gives the date without
// its time; an invalid date is given back unchanged.
PAVENTO_API DATE GetDateOnly(int mode, DATE date);
// The date without its time.
PAVENTO_API DATE RetDateOnly(DATE date);
// The date a payroll day code gives in the month of `month` (days without
// time): 0 the last day, 32 the day before it, 1..31 that day counted from
// the first (a negative code counts back from it), 33..100 `month` itself
// unchanged, 101 and above day code - 100 of the next month.
PAVENTO_API DATE DayCodeDate(DATE month, LONG code);
// Number of days of the month (1..12); 0 for a month outside that range.
PAVENTO_API int GetLastDayOfMonth(int year, int month);

// BroDateDiff units. Each counts the boundaries crossed from a to b, as SQL
// Server's DATEDIFF does (weeks start on Sunday).
constexpr int BRO_DATEDIFF_DAY = 0;
constexpr int BRO_DATEDIFF_MONTH = 1;
constexpr int BRO_DATEDIFF_YEAR = 2;
constexpr int BRO_DATEDIFF_QUARTER = 3;
constexpr int BRO_DATEDIFF_WEEK = 4;
constexpr int BRO_DATEDIFF_HOUR = 5;
constexpr int BRO_DATEDIFF_MINUTE = 6;
constexpr int BRO_DATEDIFF_SECOND = 7;

// b - a in the unit. Throws std::invalid_argument for an unknown unit or an
// invalid date.
PAVENTO_API LONGLONG BroDateDiff(int unit, DATE a, DATE b);

// A date and time with a status, built from a DATE, parts or a VARIANT.
class PAVENTO_API CBroOleDateTime {
 public:
  enum DateTimeStatus { valid = 0, invalid = 1, null = 2 };

  CBroOleDateTime() = default;
  CBroOleDateTime(DATE date);
  // VT_EMPTY and VT_NULL (also by reference) give the null status; any other
  // value is converted with VariantChangeType to VT_DATE (numbers as day
  // counts, texts in the forms VariantChangeType reads) and is invalid when
  // that fails or the date is out of range.
  CBroOleDateTime(const VARIANT& value);
  CBroOleDateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

  static CBroOleDateTime GetCurrentDate();  // today at midnight, local time
  // Tests give their own today (the day's midnight); an empty function
  // restores the clock. GetCurrentDate only.
  static void SetCurrentDateSource(std::function<DATE()> today);
  static CBroOleDateTime GetCurrentTime();  // now, local time, to the second
  static int GetLastDayOfMonth(int year, int month);

  DateTimeStatus GetStatus() const { return status_; }
  void SetStatus(DateTimeStatus status) { status_ = status; }
  bool IsValid() const { return status_ == valid; }

  // The parts; -1 when the date is not valid.
  int GetYear() const;
  int GetMonth() const;
  int GetDay() const;
  int GetHour() const;
  int GetMinute() const;
  int GetSecond() const;
  int GetDayOfWeek() const;  // 1 Sunday .. 7 Saturday
  int GetLastDayOfMonth() const;  // days of the date's month

  // Set the value; parts out of range leave the date invalid. Return 0 on
  // success, 1 otherwise.
  int SetDate(int year, int month, int day);
  int SetDateTime(int year, int month, int day, int hour, int minute, int second);

  // In place; the time of day is kept. Months and years keep the day of the
  // month where the target month has it, else its last day (31 Jan + 1 month
  // = 28 or 29 Feb). A date that is not valid stays as it is; one that would
  // leave the valid range becomes invalid.
  CBroOleDateTime& AddDays(int days);
  CBroOleDateTime& AddMonths(int months);
  CBroOleDateTime& AddYears(int years);

  // strftime-like: %Y %m %d %H %M %S %%, and %A and %a the Polish weekday
  // name in full and short ("środa", "śro"); empty text when not valid.
  std::wstring Format(const wchar_t* format) const;

  operator DATE() const { return m_dt; }
  CBroOleDateTime& operator=(DATE date);

  friend bool operator==(const CBroOleDateTime& a, const CBroOleDateTime& b) {
    return a.status_ == b.status_ && a.m_dt == b.m_dt;
  }

  DATE m_dt = 0;

 private:
  DateTimeStatus status_ = valid;
};

class PAVENTO_API CCalendarUtils {
 public:
  static int GetLastDayOfMonth(int year, int month);
  // Capitalised nominative name of month index 0..11 ("Styczeń"); empty
  // text for any other index.
  static std::wstring GetPolishMonthName(int monthIndex);
};

// Polish name of month 1..12 in the form used for payroll months: the
// capitalised nominative ("Styczeń"). Form 21 (the Polish language, 0x15) is
// the one the system uses and the only one there is. Empty text for a month
// outside 1..12.
PAVENTO_API std::wstring NazwaMiesiaca(int month, int form = 21);
