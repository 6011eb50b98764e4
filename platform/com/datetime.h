// OLE dates: days since 1899-12-30, the fraction the time of day. For dates
// before 1899-12-30 the integer part counts days back and the fraction still
// counts the time forward: -1.25 is 1899-12-29 06:00.
// Valid dates run from 0100-01-01 to 9999-12-31.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/com/types.h"

namespace com {

struct DateParts {
  int year = 1899;
  int month = 12;
  int day = 30;
  int hour = 0;
  int minute = 0;
  int second = 0;
  friend bool operator==(const DateParts&, const DateParts&) = default;
};

constexpr DATE kMinDate = -657434.0;                  // 0100-01-01
constexpr DATE kMaxDate = 2958465.99998842592592592;  // 9999-12-31 23:59:59

// The date of the given parts; false when a part is out of its range.
PAVENTO_API bool date_from_parts(const DateParts& parts, DATE* out);
PAVENTO_API bool date_from_parts(int year, int month, int day, int hour, int minute, int second, DATE* out);
// The parts of a date, rounded to the nearest second; false outside the valid range.
PAVENTO_API bool parts_from_date(DATE date, DateParts* out);

// "YYYY-MM-DD HH:MM:SS", as the data layer stores dates; empty text outside the range.
PAVENTO_API std::wstring date_to_iso(DATE date);
// Reads "YYYY-MM-DD HH:MM:SS" (a 'T' may stand for the space; the time may be
// left out). False on any other text or an impossible date.
PAVENTO_API bool date_from_iso(std::wstring_view text, DATE* out);

// The first day of a month of a year from firstYear to lastYear; nothing for
// a month outside 1 to 12 or a year outside the range.
PAVENTO_API std::optional<DATE> first_of_month(int year, int month, int firstYear = 1900, int lastYear = 9999);
// A day written "YYYY-MM-DD" and a month written "YYYY-MM" (its first day),
// exactly so: a four-digit year, a two-digit month and day; nothing for any
// other text, an impossible date or a year outside firstYear to lastYear.
PAVENTO_API std::optional<DATE> day_from_text(std::string_view text, int firstYear = 1900, int lastYear = 9999);
PAVENTO_API std::optional<DATE> month_from_text(std::string_view text, int firstYear = 1900, int lastYear = 9999);

// The local date and time now, to the second: the one clock that today and
// now are read from. A test may set it for the whole process
// (set_local_now); clear_local_now gives the system clock back.
PAVENTO_API DATE local_now();
PAVENTO_API void set_local_now(DATE now);
PAVENTO_API void clear_local_now();

PAVENTO_API bool is_leap_year(int year);
PAVENTO_API int days_in_month(int year, int month);

}  // namespace com
