// SQL functions with SQL Server's semantics, registered on each SQLite connection.
#include <sqlite3.h>

#include <atomic>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cwctype>
#include <locale.h>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/error.h"
#include "platform/settings/utf8.h"
#include "platform/db/dialect.h"

namespace db::dialect {

namespace {

// ---- dates: days since 1970-01-01 and milliseconds of the day ----

struct DT {
  // Days may be negative for dates before 1970. The code that fills ms keeps it between 0 and
  // 86399999, so dividing ms by an hour, a minute or a second rounds down without special cases.
  int64_t days = 0;
  int64_t ms = 0;
};

// C++ division cuts toward zero, so one is taken off when there is a remainder and the signs
// differ: floor_div(-1, 7) is 0 - 1 = -1. Dates before 1970 and negative month totals depend on
// this. b must not be 0.
int64_t floor_div(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Counts years from March, so that the leap day falls at the end of a year and needs no case of
// its own. For 1970-01-01, y becomes 1969, era 4, yoe 369, doy 306 and doe 135080; 4 * 146097 +
// 135080 - 719468 gives 0.
int64_t days_from_civil(int64_t y, int m, int d) {
  y -= m <= 2;
  // The Gregorian calendar repeats after 400 years, which are 146097 days. Working inside one such
  // era keeps yoe between 0 and 399.
  const int64_t era = floor_div(y, 400);
  const int64_t yoe = y - era * 400;
  // Day of the year counted from March 1 as 0. The month becomes 0 for March up to 11 for
  // February, and (153 * month + 2) / 5 gives the days before it: 31 for April, 61 for May.
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// The inverse of days_from_civil, with the same eras and years from March; the two must change
// together. The year goes up by one again for January and February, which days_from_civil counted
// to the year before.
void civil_from_days(int64_t z, int64_t* y, int* m, int* d) {
  z += 719468;
  const int64_t era = floor_div(z, 146097);
  const int64_t doe = z - era * 146097;
  // The three corrections take out the leap days so that the division by 365 gives the right year.
  // On the last day of an era, doe 146096, the sum is 146096 - 100 + 4 - 1 = 145999 and the year
  // 399; without the last term it would come out as 400.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  *d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  *m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  *y = yoe + era * 400 + (*m <= 2);
}

// Century years are leap years only when 400 divides them: 2000 is one, 1900 is not.
bool leap(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
// m must already be 1 to 12, because it indexes the table unchecked; parse_date_text tests the
// month before calling.
int month_len(int64_t y, int m) {
  static constexpr int len[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return len[m - 1] + (m == 2 && leap(y) ? 1 : 0);
}

// Works out to -25567. Numbers used as dates count from this day, and a time without a date falls
// on it.
const int64_t kDay0 = days_from_civil(1900, 1, 1);  // SQL Server's date 0
constexpr int64_t kMsPerDay = 86400000;

// The range of SQL Server's datetime. The time of day plays no part, since ms stays within its
// day.
bool in_range(const DT& t) {
  return t.days >= days_from_civil(1753, 1, 1) && t.days <= days_from_civil(9999, 12, 31);
}

// Tests the length before reading, so callers can probe a text of any length, and a true result
// guarantees that num() stays inside the text.
bool dig(std::string_view s, size_t from, size_t n) {
  if (s.size() < from + n) return false;
  for (size_t i = from; i < from + n; ++i)
    if (s[i] < '0' || s[i] > '9') return false;
  return true;
}
// Expects positions that dig() has accepted. The callers read two or four digits, far from
// overflowing an int.
int num(std::string_view s, size_t from, size_t n) {
  int v = 0;
  for (size_t i = from; i < from + n; ++i) v = v * 10 + (s[i] - '0');
  return v;
}

// hh:mi[:ss[.fff]] from position p to the end.
bool parse_time(std::string_view s, size_t p, int64_t* ms) {
  // substr throws when p is past the end. The callers pass 0, or one past a character they have
  // just seen, so p is at most the length and an empty rest simply fails the digit test.
  std::string_view t = s.substr(p);
  if (!(dig(t, 0, 2) && t.size() >= 5 && t[2] == ':' && dig(t, 3, 2))) return false;
  int hh = num(t, 0, 2), mi = num(t, 3, 2), ss = 0, f = 0;
  size_t k = 5;
  if (k < t.size()) {
    if (!(t[k] == ':' && dig(t, k + 1, 2))) return false;
    ss = num(t, k + 1, 2);
    k += 3;
    if (k < t.size()) {
      if (t[k] != '.') return false;
      // The weight of the next fraction digit: 100, 10, 1 and then 0, so digits past the third are
      // checked but add nothing. ".5" gives 500 and ".1239" gives 123.
      int scale = 100;
      for (size_t j = k + 1; j < t.size(); ++j) {
        if (t[j] < '0' || t[j] > '9') return false;
        f += (t[j] - '0') * scale;
        scale /= 10;
      }
    }
  }
  // Hour 24 and second 60 are refused, which keeps the result below kMsPerDay.
  if (hh > 23 || mi > 59 || ss > 59) return false;
  *ms = ((hh * 60 + mi) * 60 + ss) * 1000LL + f;
  return true;
}

// Tells the layout by the digits and separators, tried in a fixed order, and gives nullopt for
// text that fits none or names a day that does not exist. The style matters only for day-first
// dates written with '/' or '-'; the other layouts are read alike under every style.
std::optional<DT> parse_date_text(std::string_view s, int style = 0) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  int y = 0, m = 0, d = 0;
  // Index just behind the date part, where an optional time may follow.
  size_t rest = 0;
  // yyyymmdd must end there or be followed by a blank, so a longer run of digits is not cut into a
  // date.
  if (dig(s, 0, 8) && (s.size() == 8 || s[8] == ' ')) {
    y = num(s, 0, 4), m = num(s, 4, 2), d = num(s, 6, 2);
    rest = 8;
  } else if (dig(s, 0, 4) && s.size() >= 10 && (s[4] == '-' || s[4] == '.' || s[4] == '/') && dig(s, 5, 2) &&
             s[7] == s[4] && dig(s, 8, 2)) {
    // Year first, with '-', '.' or '/' as separator; the second separator must equal the first, so
    // "2024-01/05" does not pass.
    y = num(s, 0, 4), m = num(s, 5, 2), d = num(s, 8, 2);
    rest = 10;
  } else if (dig(s, 0, 2) && s.size() >= 10 && (s[2] == '.' || s[2] == '/' || s[2] == '-') && dig(s, 3, 2) &&
             s[5] == s[2] && dig(s, 6, 4) && (style == 103 || style == 104 || style == 105 || s[2] == '.')) {
    // Day first: "03.04.2024" is 3 April. Dots are accepted under every style, while '/' and '-'
    // need style 103, 104 or 105, because the text alone does not tell day from month.
    d = num(s, 0, 2), m = num(s, 3, 2), y = num(s, 6, 4);
    rest = 10;
  } else if (s.size() >= 5 && s[2] == ':') {
    // A time alone: "08:30" becomes 1900-01-01 08:30.
    int64_t ms;
    if (!parse_time(s, 0, &ms)) return std::nullopt;
    return DT{kDay0, ms};
  } else {
    return std::nullopt;
  }
  // The order of the tests matters: the month must be known to be 1 to 12 before month_len uses it
  // as an index. No upper limit on the year is needed, as four digits end at 9999.
  if (m < 1 || m > 12 || d < 1 || d > month_len(y, m) || y < 1753) return std::nullopt;
  DT t{days_from_civil(y, m, d), 0};
  // Whatever follows the date must be a blank or a 'T' and then a complete time. A single trailing
  // word makes the whole text invalid instead of being ignored.
  if (rest < s.size()) {
    if (!(s[rest] == ' ' || s[rest] == 'T')) return std::nullopt;
    if (!parse_time(s, rest + 1, &t.ms)) return std::nullopt;
  }
  return t;
}

// Reads a number as days since 1900-01-01 with the time as the fraction. floor keeps the fraction
// positive for negative numbers: -0.25 is day -1 plus 0.75, which is 1899-12-31 18:00.
std::optional<DT> from_number(double v) {
  double whole = std::floor(v);
  int64_t ms = std::llround((v - whole) * kMsPerDay);
  DT t{kDay0 + static_cast<int64_t>(whole), ms};
  // Rounding can reach a full day, as for a fraction of 0.9999999999, which rounds to 86400000.
  // The carry restores the rule that ms stays below one day.
  if (t.ms >= kMsPerDay) {
    t.ms -= kMsPerDay;
    ++t.days;
  }
  return t;
}

// Writes the year-first form that parse_date_text reads back, so one date function can take the
// result of another. Milliseconds appear only when they are not zero.
std::string format_dt(const DT& t) {
  int64_t y;
  int m, d;
  civil_from_days(t.days, &y, &m, &d);
  const int64_t s = t.ms / 1000;
  char buf[48];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", static_cast<int>(y), m, d,
                static_cast<int>(s / 3600), static_cast<int>(s / 60 % 60), static_cast<int>(s % 60));
  std::string r = buf;
  if (t.ms % 1000) {
    std::snprintf(buf, sizeof buf, ".%03d", static_cast<int>(t.ms % 1000));
    r += buf;
  }
  return r;
}

// NULL comes back as an empty string, so callers that must tell the two apart test the type first.
// sqlite3_value_text has to run before sqlite3_value_bytes, because it may convert the value and
// so settle the byte count. Taking the length from SQLite also keeps embedded zero bytes.
std::string text_of(sqlite3_value* v) {
  const unsigned char* p = sqlite3_value_text(v);
  return p ? std::string(reinterpret_cast<const char*>(p), sqlite3_value_bytes(v)) : std::string();
}

// The -1 makes SQLite read up to the terminating zero. It keeps its own copy of the message, so
// temporary strings may be passed.
void error(sqlite3_context* ctx, const std::string& msg) { sqlite3_result_error(ctx, msg.c_str(), -1); }

// A date argument; reports the conversion error and gives nullopt on failure.
// *null is set for a NULL argument.
std::optional<DT> date_arg(sqlite3_context* ctx, sqlite3_value* v, bool* null, int style = 0) {
  *null = false;
  // Callers follow one pattern: on nullopt they set a NULL result if *null is set and otherwise
  // just return, because the error is already on the context. Setting a result after that would
  // replace the error.
  switch (sqlite3_value_type(v)) {
    case SQLITE_NULL: *null = true; return std::nullopt;
    case SQLITE_INTEGER:
    case SQLITE_FLOAT: return from_number(sqlite3_value_double(v));
    default: {
      auto t = parse_date_text(text_of(v), style);
      if (!t) error(ctx, "Conversion failed when converting date and/or time from character string.");
      return t;
    }
  }
}

void result_text(sqlite3_context* ctx, const std::string& s) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes; s is often a temporary that is gone when the
  // function returns.
  sqlite3_result_text(ctx, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

// The common exit for computed dates. Testing the range before format_dt also guarantees a year of
// exactly four digits, which the text layout relies on.
void result_dt(sqlite3_context* ctx, const DT& t) {
  if (!in_range(t)) {
    error(ctx, "Adding a value to a 'datetime' column caused an overflow.");
    return;
  }
  result_text(ctx, format_dt(t));
}

struct YMD {
  int64_t y;
  int m, d;
};
YMD ymd(const DT& t) {
  YMD r;
  civil_from_days(t.days, &r.y, &r.m, &r.d);
  return r;
}

// 1970-01-01 was a Thursday, so adding 4 moves the week boundary to Sunday. Saturday 1970-01-03 is
// day 2 and gives 6 / 7 = 0; Sunday, day 3, gives 7 / 7 = 1.
int64_t week_index(int64_t days) { return floor_div(days + 4, 7); }  // weeks that start on Sunday

// Counts the unit boundaries crossed from the first date to the second, not the full units
// elapsed: from 2023-12-31 to 2024-01-01 is 1 year, and from 10:59 to 11:00 is 1 hour. The result
// is negative when the second date is earlier.
void fn_datediff(sqlite3_context* ctx, int, sqlite3_value** argv) {
  const std::string unit = text_of(argv[0]);
  bool na, nb;
  auto a = date_arg(ctx, argv[1], &na);
  if (!a) {
    if (na) sqlite3_result_null(ctx);
    return;
  }
  auto b = date_arg(ctx, argv[2], &nb);
  if (!b) {
    if (nb) sqlite3_result_null(ctx);
    return;
  }
  const YMD x = ymd(*a), y = ymd(*b);
  // In each branch both dates become a running number of the unit, and the numbers are subtracted.
  // For quarters, December 2023 is 2023 * 4 + 3 = 8095 and January 2024 is 8096, so the difference
  // is 1. Unit names must match exactly, in lower case and unabbreviated.
  int64_t r;
  if (unit == "year")
    r = y.y - x.y;
  else if (unit == "quarter")
    r = (y.y * 4 + (y.m - 1) / 3) - (x.y * 4 + (x.m - 1) / 3);
  else if (unit == "month")
    r = (y.y * 12 + y.m) - (x.y * 12 + x.m);
  else if (unit == "day" || unit == "dayofyear" || unit == "weekday")
    r = b->days - a->days;
  else if (unit == "week")
    r = week_index(b->days) - week_index(a->days);
  else if (unit == "hour")
    r = (b->days * 24 + b->ms / 3600000) - (a->days * 24 + a->ms / 3600000);
  else if (unit == "minute")
    r = (b->days * 1440 + b->ms / 60000) - (a->days * 1440 + a->ms / 60000);
  else if (unit == "second")
    r = (b->days * 86400 + b->ms / 1000) - (a->days * 86400 + a->ms / 1000);
  else if (unit == "millisecond")
    r = (b->days * kMsPerDay + b->ms) - (a->days * kMsPerDay + a->ms);
  else
    return error(ctx, "datediff: unknown date part " + unit);
  sqlite3_result_int64(ctx, r);
}

// Turns the date into a count of months, adds n and splits the count again. A day the target month
// lacks becomes its last day: 2024-01-31 plus 1 month gives total 24289, hence year 2024, month 2
// and day min(31, 29) = 29. The time of day is kept.
DT add_months(const DT& t, int64_t n) {
  YMD x = ymd(t);
  int64_t total = x.y * 12 + (x.m - 1) + n;
  // Rounding down keeps the month index between 0 and 11 even for a negative total, so month_len
  // gets a valid month.
  int64_t y = floor_div(total, 12);
  int m = static_cast<int>(total - y * 12) + 1;
  int d = std::min(x.d, month_len(y, m));
  return DT{days_from_civil(y, m, d), t.ms};
}

// Carries whole days out of the milliseconds in both directions. Midnight minus 1 ms has total -1,
// which gives day -1 and ms 86399999.
DT add_ms(const DT& t, int64_t ms) {
  int64_t total = t.ms + ms;
  int64_t days = floor_div(total, kMsPerDay);
  return DT{t.days + days, total - days * kMsPerDay};
}

void fn_dateadd(sqlite3_context* ctx, int, sqlite3_value** argv) {
  const std::string unit = text_of(argv[0]);
  if (sqlite3_value_type(argv[1]) == SQLITE_NULL) return sqlite3_result_null(ctx);
  // A fractional amount is cut toward zero before use: 1.9 adds 1 unit and -1.9 takes off 1.
  const int64_t n = static_cast<int64_t>(std::trunc(sqlite3_value_double(argv[1])));
  bool null;
  auto t = date_arg(ctx, argv[2], &null);
  if (!t) {
    if (null) sqlite3_result_null(ctx);
    return;
  }
  DT r;
  if (unit == "year")
    r = add_months(*t, 12 * n);
  else if (unit == "quarter")
    r = add_months(*t, 3 * n);
  else if (unit == "month")
    r = add_months(*t, n);
  else if (unit == "day" || unit == "dayofyear" || unit == "weekday")
    r = DT{t->days + n, t->ms};
  else if (unit == "week")
    r = DT{t->days + 7 * n, t->ms};
  else if (unit == "hour")
    r = add_ms(*t, n * 3600000);
  else if (unit == "minute")
    r = add_ms(*t, n * 60000);
  else if (unit == "second")
    r = add_ms(*t, n * 1000);
  else if (unit == "millisecond")
    r = add_ms(*t, n);
  else
    return error(ctx, "dateadd: unknown date part " + unit);
  // The branches may step outside the datetime range; the test sits here so that it covers all
  // units.
  result_dt(ctx, r);
}

void fn_datepart(sqlite3_context* ctx, int, sqlite3_value** argv) {
  const std::string unit = text_of(argv[0]);
  bool null;
  auto t = date_arg(ctx, argv[1], &null);
  if (!t) {
    if (null) sqlite3_result_null(ctx);
    return;
  }
  const YMD x = ymd(*t);
  // The weekday is the remainder of the shifted day number that week_index uses, plus 1: for
  // 1970-01-01 it is 4 - 0 + 1 = 5, a Thursday. For the week, 2024 began on a Monday, so Sunday
  // 2024-01-07 lies one boundary later and is in week 2.
  int64_t r;
  if (unit == "year")
    r = x.y;
  else if (unit == "quarter")
    r = (x.m - 1) / 3 + 1;
  else if (unit == "month")
    r = x.m;
  else if (unit == "dayofyear")
    r = t->days - days_from_civil(x.y, 1, 1) + 1;
  else if (unit == "day")
    r = x.d;
  else if (unit == "week")  // DATEFIRST 7: weeks start on Sunday, week 1 holds January 1
    r = week_index(t->days) - week_index(days_from_civil(x.y, 1, 1)) + 1;
  else if (unit == "weekday")  // DATEFIRST 7: Sunday is 1
    r = (t->days + 4 - 7 * floor_div(t->days + 4, 7)) + 1;
  else if (unit == "hour")
    r = t->ms / 3600000;
  else if (unit == "minute")
    r = t->ms / 60000 % 60;
  else if (unit == "second")
    r = t->ms / 1000 % 60;
  else if (unit == "millisecond")
    r = t->ms % 1000;
  else
    return error(ctx, "datepart: unknown date part " + unit);
  sqlite3_result_int64(ctx, r);
}

// Gives the machine's local time in whole seconds, in the layout of format_dt. It is registered as
// not deterministic, so SQLite may not reuse one call's value for another.
void fn_getdate(sqlite3_context* ctx, int, sqlite3_value**) {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
  sqlite3_result_text(ctx, buf, -1, SQLITE_TRANSIENT);
}

void fn_datetime(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  bool null;
  // The optional second argument is the style; a NULL style reads as 0.
  int style = argc > 1 ? sqlite3_value_int(argv[1]) : 0;
  auto t = date_arg(ctx, argv[0], &null, style);
  if (!t) {
    if (null) sqlite3_result_null(ctx);
    return;
  }
  // The user data is set for pv_date only. The result still carries a time, always midnight:
  // "2024-05-01 13:00" becomes "2024-05-01 00:00:00".
  if (sqlite3_user_data(ctx)) t->ms = 0;  // date: no time
  result_dt(ctx, *t);
}

// ---- numbers ----

// A number from a value: integers stay integers. False for text that is no number.
struct Num {
  // Says which of i and d holds the value; the other has no meaning. Code that does not care about
  // the kind reads real().
  bool is_int = true;
  int64_t i = 0;
  double d = 0;
  double real() const { return is_int ? static_cast<double>(i) : d; }
};

// Tries an integer first, so that 64-bit values keep all their digits, and a double after that.
// "12" stays an integer, while "12.5" and "1e3" become doubles. Blank text counts as the integer
// 0.
bool parse_number(std::string_view s, Num* n) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  if (s.empty()) {
    *n = Num{};
    return true;
  }
  // A string_view need not end in a zero byte, which strtoll and strtod require; hence the copy.
  std::string t(s);
  char* end = nullptr;
  // strtoll sets errno on overflow but does not clear it on success, so an old value would make a
  // good integer look out of range. After a real overflow the text is read again as a double.
  errno = 0;
  long long v = std::strtoll(t.c_str(), &end, 10);
  if (end && *end == '\0' && errno == 0) {
    n->is_int = true;
    n->i = v;
    return true;
  }
  // strtod follows the decimal mark of the process's LC_NUMERIC locale, so reading "12.5" needs a
  // locale that uses a point.
  double d = std::strtod(t.c_str(), &end);
  if (end && *end == '\0') {
    n->is_int = false;
    n->d = d;
    return true;
  }
  return false;
}

// A NULL would arrive here as empty text and turn into 0, so the SQL functions return early for
// NULL arguments before calling this.
bool num_arg(sqlite3_value* v, Num* n) {
  switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: *n = Num{true, sqlite3_value_int64(v), 0}; return true;
    case SQLITE_FLOAT: *n = Num{false, 0, sqlite3_value_double(v)}; return true;
    default: return parse_number(text_of(v), n);
  }
}

// Rounds to n decimals half away from zero (or truncates), on the value's
// 15-digit decimal form so that 2.675 rounds to 2.68.
double round_decimal(double v, int n, bool truncate) {
  // Zero has no leading digit to round at, and infinities print without digits, so both go back as
  // they are.
  if (!std::isfinite(v) || v == 0) return v;
  char buf[64];
  // Fifteen significant digits hide the binary error. 2.675 is stored slightly below its value but
  // prints as 2.67500000000000e+00: e is 0, keep is 3, the next digit is 5, "267" becomes "268",
  // and "268e-2" reads back as 2.68.
  std::snprintf(buf, sizeof buf, "%.14e", std::fabs(v));
  std::string digits;
  const char* p = buf;
  for (; *p && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') digits += *p;
  const int e = std::atoi(p + 1);
  // A negative n cuts left of the decimal point: for 1234.5 and n -2, e is 3 and keep is 2, which
  // leaves "12" and the result 1200.
  const int keep = e + 1 + n;  // digits before the cut
  // The cut lies behind the fifteen digits, so nothing is left to round and the value stays
  // untouched.
  if (keep >= static_cast<int>(digits.size())) return v;
  // The first digit lies at least one place below the first dropped one, so the value is under a
  // tenth of the rounding unit: 4 rounded to hundreds is 0. With keep equal to 0 the first digit
  // itself decides, so 60 rounds to 100.
  if (keep < 0) return 0.0;
  const bool up = !truncate && digits[keep] >= '5';
  std::string kept = digits.substr(0, keep);
  if (kept.empty()) kept = "0";
  if (up) {
    // Carries through trailing nines. 9.995 to two decimals starts from "999", which turns into
    // "000" and then gets a leading 1; "1000e-2" is 10.
    int i = static_cast<int>(kept.size()) - 1;
    for (; i >= 0; --i) {
      if (kept[i] == '9') {
        kept[i] = '0';
      } else {
        ++kept[i];
        break;
      }
    }
    if (i < 0) kept.insert(kept.begin(), '1');
    if (keep == 0) kept = "1";
  }
  // Reading the decimal text back gives the double nearest to the rounded value, which multiplying
  // by powers of ten would not guarantee.
  std::string text = kept + "e" + std::to_string(e + 1 - keep);
  double r = std::strtod(text.c_str(), nullptr);
  return v < 0 ? -r : r;
}

int64_t round_int(int64_t v, int n, bool truncate) {
  if (n >= 0) return v;
  // 10^18 is the largest power of ten that fits in 64 bits, so larger units are answered with 0
  // before the loop builds p.
  if (n < -18) return 0;
  int64_t p = 1;
  for (int k = 0; k < -n; ++k) p *= 10;
  int64_t q = v / p, rem = v % p;
  // The remainder has the sign of v, so its size is compared and q moves away from zero. 1250 with
  // n -2 has q 12 and rem 50; 50 * 2 reaches 100 and the result is 1300, and -1250 gives -1300.
  if (!truncate && std::llabs(rem) * 2 >= p) q += v < 0 ? -1 : 1;
  return q * p;
}

void fn_round(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL)
    return sqlite3_result_null(ctx);
  Num x;
  if (!num_arg(argv[0], &x)) return error(ctx, "Error converting data type varchar to float.");
  const int n = sqlite3_value_int(argv[1]);
  const bool trunc = argc > 2 && sqlite3_value_int(argv[2]) != 0;
  // The result type follows the SQL argument and not its content: an integer stays an integer,
  // while a text such as '15' gives a real.
  if (x.is_int && sqlite3_value_type(argv[0]) == SQLITE_INTEGER)
    sqlite3_result_int64(ctx, round_int(x.i, n, trunc));
  else
    sqlite3_result_double(ctx, round_decimal(x.real(), n, trunc));
}

void conversion_error(sqlite3_context* ctx, sqlite3_value* v, const char* type) {
  error(ctx, "Conversion failed when converting the varchar value '" + text_of(v) + "' to data type " + type + ".");
}

void fn_int(sqlite3_context* ctx, int, sqlite3_value** argv) {
  sqlite3_value* v = argv[0];
  switch (sqlite3_value_type(v)) {
    case SQLITE_NULL: return sqlite3_result_null(ctx);
    case SQLITE_INTEGER: return sqlite3_result_int64(ctx, sqlite3_value_int64(v));
    case SQLITE_FLOAT: return sqlite3_result_int64(ctx, static_cast<int64_t>(std::trunc(sqlite3_value_double(v))));
    default: {
      Num n;
      // Text must be a whole number: '12.5' is refused, although the real 12.5 is cut to 12 above.
      // Blank text gives 0.
      if (!parse_number(text_of(v), &n) || !n.is_int) return conversion_error(ctx, v, "int");
      sqlite3_result_int64(ctx, n.i);
    }
  }
}

void fn_bit(sqlite3_context* ctx, int, sqlite3_value** argv) {
  sqlite3_value* v = argv[0];
  switch (sqlite3_value_type(v)) {
    case SQLITE_NULL: return sqlite3_result_null(ctx);
    case SQLITE_INTEGER: return sqlite3_result_int(ctx, sqlite3_value_int64(v) != 0);
    case SQLITE_FLOAT: return sqlite3_result_int(ctx, sqlite3_value_double(v) != 0);
    default: {
      // TRUE and FALSE are accepted in any ASCII case but without surrounding blanks; other text
      // must be a number, and any value except 0 gives 1. The error message quotes the original
      // text, not this upper-case copy.
      std::string t = text_of(v);
      for (char& c : t) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      if (t == "TRUE") return sqlite3_result_int(ctx, 1);
      if (t == "FALSE") return sqlite3_result_int(ctx, 0);
      Num n;
      if (!parse_number(t, &n)) return conversion_error(ctx, v, "bit");
      sqlite3_result_int(ctx, n.real() != 0);
    }
  }
}

// money and decimal(p,s): rounded to the scale (4 for money), half away from zero.
void fn_scaled(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  sqlite3_value* v = argv[0];
  if (sqlite3_value_type(v) == SQLITE_NULL) return sqlite3_result_null(ctx);
  // The argument count tells the two registrations apart: pv_money passes only the value,
  // pv_decimal also the scale. The precision is not passed here, so it is not checked.
  const int scale = argc > 1 ? sqlite3_value_int(argv[1]) : 4;
  Num n;
  if (!num_arg(v, &n)) return conversion_error(ctx, v, argc > 1 ? "numeric" : "money");
  if (n.is_int) return sqlite3_result_int64(ctx, n.i);
  double r = round_decimal(n.d, scale, false);
  // A whole result is returned as an integer, so 12.00 comes out as 12. The limit stays below
  // 2^53, about 9.007e15, up to which a double holds every integer exactly.
  if (r == std::trunc(r) && std::fabs(r) < 9e15)
    sqlite3_result_int64(ctx, static_cast<int64_t>(r));
  else
    sqlite3_result_double(ctx, r);
}

void fn_float(sqlite3_context* ctx, int, sqlite3_value** argv) {
  sqlite3_value* v = argv[0];
  if (sqlite3_value_type(v) == SQLITE_NULL) return sqlite3_result_null(ctx);
  Num n;
  if (!num_arg(v, &n)) return error(ctx, "Error converting data type varchar to float.");
  // The result is a real even for a whole number, so the value keeps its floating type in the
  // expression around it.
  sqlite3_result_double(ctx, n.real());
}

void fn_floor_ceil(sqlite3_context* ctx, int, sqlite3_value** argv) {
  sqlite3_value* v = argv[0];
  if (sqlite3_value_type(v) == SQLITE_NULL) return sqlite3_result_null(ctx);
  Num n;
  if (!num_arg(v, &n)) return error(ctx, "Error converting data type varchar to float.");
  // Only real SQL integers return unchanged; going through double would lose digits above 2^53.
  // The user data picks ceiling, otherwise floor applies.
  if (n.is_int && sqlite3_value_type(v) == SQLITE_INTEGER) return sqlite3_result_int64(ctx, n.i);
  const bool ceil = sqlite3_user_data(ctx) != nullptr;
  sqlite3_result_double(ctx, ceil ? std::ceil(n.real()) : std::floor(n.real()));
}

void fn_power(sqlite3_context* ctx, int, sqlite3_value** argv) {
  Num a, b;
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL)
    return sqlite3_result_null(ctx);
  if (!num_arg(argv[0], &a) || !num_arg(argv[1], &b)) return error(ctx, "Error converting data type varchar to float.");
  double r = std::pow(a.real(), b.real());
  // The type of the base decides the result's type, as in SQL Server: power(2, -1) is 0.5 and is
  // cut to 0, while power(2.0, -1) stays 0.5.
  if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER)
    sqlite3_result_int64(ctx, static_cast<int64_t>(std::trunc(r)));
  else
    sqlite3_result_double(ctx, r);
}

void fn_sqrt(sqlite3_context* ctx, int, sqlite3_value** argv) {
  Num a;
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
  // A negative argument and text that is no number share this one message.
  if (!num_arg(argv[0], &a) || a.real() < 0) return error(ctx, "An invalid floating point operation occurred.");
  sqlite3_result_double(ctx, std::sqrt(a.real()));
}

// SQLite would write a real 3.0 as "3.0"; fifteen digits with %g give "3", and 0.1 + 0.2 comes out
// as 0.3. Values of other types keep SQLite's own text.
std::string number_text(sqlite3_value* v) {
  if (sqlite3_value_type(v) == SQLITE_FLOAT) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.15g", sqlite3_value_double(v));
    return buf;
  }
  return text_of(v);
}

// SQL Server's "+": numbers add, texts concatenate, a number and a text add
// with the text converted (a date text moves by days).
void fn_add(sqlite3_context* ctx, int, sqlite3_value** argv) {
  const int ta = sqlite3_value_type(argv[0]), tb = sqlite3_value_type(argv[1]);
  if (ta == SQLITE_NULL || tb == SQLITE_NULL) return sqlite3_result_null(ctx);
  const bool na = ta == SQLITE_INTEGER || ta == SQLITE_FLOAT, nb = tb == SQLITE_INTEGER || tb == SQLITE_FLOAT;
  // Concatenation is chosen by storage class, not content: '1' and '2' give '12', while '1' and 2
  // fall through to the conversion below and give 3.
  if (!na && !nb) return result_text(ctx, text_of(argv[0]) + text_of(argv[1]));
  if (na && nb) {
    if (ta == SQLITE_INTEGER && tb == SQLITE_INTEGER) {
      int64_t r;
      // Signed overflow is undefined in C++, so the builtin does the addition and reports whether
      // the sum fits in 64 bits.
      if (!__builtin_add_overflow(sqlite3_value_int64(argv[0]), sqlite3_value_int64(argv[1]), &r))
        return sqlite3_result_int64(ctx, r);
      return error(ctx, "Arithmetic overflow error converting expression to data type int.");
    }
    return sqlite3_result_double(ctx, sqlite3_value_double(argv[0]) + sqlite3_value_double(argv[1]));
  }
  sqlite3_value* text = na ? argv[1] : argv[0];
  sqlite3_value* number = na ? argv[0] : argv[1];
  const std::string s = text_of(text);
  // A cheap look at the layout before the full parse, so ordinary numeric text skips it.
  // '2024-01-31 00:00:00' plus 1.5 adds 129600000 ms and gives '2024-02-01 12:00:00'. Text that
  // looks like a date but is not one goes on to the number conversion, which reports the error.
  if (s.size() >= 10 && s[4] == '-' && s[7] == '-') {
    if (auto t = parse_date_text(s)) {
      const double days = sqlite3_value_double(number);
      return result_dt(ctx, add_ms(*t, std::llround(days * kMsPerDay)));
    }
  }
  Num n;
  if (!parse_number(s, &n))
    return conversion_error(ctx, text, sqlite3_value_type(number) == SQLITE_INTEGER ? "int" : "float");
  if (n.is_int && sqlite3_value_type(number) == SQLITE_INTEGER)
    return sqlite3_result_int64(ctx, n.i + sqlite3_value_int64(number));
  sqlite3_result_double(ctx, n.real() + sqlite3_value_double(number));
}

// SQL Server's "-": numbers subtract (a text converted), a date text moves back by days.
void fn_sub(sqlite3_context* ctx, int, sqlite3_value** argv) {
  const int ta = sqlite3_value_type(argv[0]), tb = sqlite3_value_type(argv[1]);
  if (ta == SQLITE_NULL || tb == SQLITE_NULL) return sqlite3_result_null(ctx);
  // Only the left operand can make this a date subtraction; a date cannot be taken away from a
  // number here.
  if (ta == SQLITE_TEXT) {
    const std::string s = text_of(argv[0]);
    if (s.size() >= 10 && s[4] == '-' && s[7] == '-')
      if (auto t = parse_date_text(s)) {
        if (tb == SQLITE_TEXT) {  // datetime - datetime: the difference as a date from 1900-01-01
          auto u = parse_date_text(text_of(argv[1]));
          if (!u) return conversion_error(ctx, argv[1], "datetime");
          // 2024-01-03 12:00 minus 2024-01-01 00:00 is 2 days and 43200000 ms, which added to day
          // 0 gives '1900-01-03 12:00:00'.
          return result_dt(ctx, add_ms(DT{kDay0, 0}, (t->days - u->days) * kMsPerDay + (t->ms - u->ms)));
        }
        return result_dt(ctx, add_ms(*t, -std::llround(sqlite3_value_double(argv[1]) * kMsPerDay)));
      }
  }
  Num a, b;
  if (!num_arg(argv[0], &a)) return conversion_error(ctx, argv[0], "int");
  if (!num_arg(argv[1], &b)) return conversion_error(ctx, argv[1], "int");
  // Numeric text counts as an integer when it parses as one, so '10' - 3 is the integer 7, while
  // '10.5' - 3 goes through double.
  if (a.is_int && b.is_int) {
    int64_t r;
    if (!__builtin_sub_overflow(a.i, b.i, &r)) return sqlite3_result_int64(ctx, r);
    return error(ctx, "Arithmetic overflow error converting expression to data type int.");
  }
  sqlite3_result_double(ctx, a.real() - b.real());
}

// "/": pv_div as decimal division, pv_idiv between integer expressions (an integer, truncated
// toward zero); dividing by zero is an error, as on SQL Server. pv_div(a, b, scale): a decimal
// quotient, cut (not rounded) to the scale SQL Server gives it.
void fn_div(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL)
    return sqlite3_result_null(ctx);
  // The user data is set for pv_idiv only. It also decides which type the conversion errors name.
  const bool whole = sqlite3_user_data(ctx) != nullptr;
  Num a, b;
  if (!num_arg(argv[0], &a)) return conversion_error(ctx, argv[0], whole ? "int" : "float");
  if (!num_arg(argv[1], &b)) return conversion_error(ctx, argv[1], whole ? "int" : "float");
  if (!whole) {
    if (b.real() == 0) return error(ctx, "Divide by zero error encountered.");
    const double q = a.real() / b.real();
    // Without a scale the full double comes back. With one the quotient is cut: 10 / 3 at scale 6
    // is 3.333333 and 2 / 3 is 0.666666.
    return sqlite3_result_double(ctx, argc > 2 ? round_decimal(q, sqlite3_value_int(argv[2]), true) : q);
  }
  // Both operands are cut to whole numbers before the zero test, so a divisor of 0.5 counts as 0
  // and is an error.
  const int64_t x = a.is_int ? a.i : static_cast<int64_t>(std::trunc(a.real()));
  const int64_t y = b.is_int ? b.i : static_cast<int64_t>(std::trunc(b.real()));
  if (y == 0) return error(ctx, "Divide by zero error encountered.");
  // The one quotient that does not fit in 64 bits; the division itself would be undefined and
  // traps on common processors.
  if (x == INT64_MIN && y == -1) return error(ctx, "Arithmetic overflow error converting expression to data type int.");
  sqlite3_result_int64(ctx, x / y);
}

// ---- texts (UTF-8 code points) ----

std::u32string decode(std::string_view s) {
  std::u32string r;
  r.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    auto c = static_cast<unsigned char>(s[i]);
    char32_t cp;
    int len;
    if (c < 0x80) { cp = c; len = 1; }
    else if ((c >> 5) == 6) { cp = c & 0x1F; len = 2; }
    else if ((c >> 4) == 14) { cp = c & 0x0F; len = 3; }
    else if ((c >> 3) == 30) { cp = c & 0x07; len = 4; }
    else { r += U'\uFFFD'; ++i; continue; }
    if (i + len > s.size()) { r += U'\uFFFD'; break; }
    for (int k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    r += cp;
    i += len;
  }
  return r;
}

// Code points as they are: a surrogate or a value past U+10FFFF that
// decode() let through is written back unchanged.
std::string encode(std::u32string_view s) {
  std::string r;
  r.reserve(s.size());
  char buf[4];
  // buf is filled while the arguments are evaluated, so append already finds the new bytes there
  // and takes as many as put_utf8 returns.
  for (char32_t c : s) r.append(buf, settings::detail::put_utf8(c, buf));
  return r;
}

// Built once on first use and kept for the life of the process; C++ makes this initialisation safe
// across threads. A locale object of its own leaves the process's global locale alone. If C.UTF-8
// is not installed, the plain "C" locale is used.
locale_t utf8_locale() {
  static locale_t loc = [] {
    locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    return l ? l : newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(0));
  }();
  return loc;
}

// Lower-cases one code point, with a short path for ASCII. charindex, like and the default case of
// polish_weight share it, so searching and sorting agree on what counts as the same letter.
char32_t fold(char32_t c) {
  if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
  return static_cast<char32_t>(towlower_l(static_cast<wint_t>(c), utf8_locale()));
}

// Registered as upper and lower, in place of SQLite's own, which change ASCII letters only. The
// mapping is one code point to one, so the number of characters stays the same.
void fn_case(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
  const bool up = sqlite3_user_data(ctx) != nullptr;
  std::u32string s = decode(text_of(argv[0]));
  for (char32_t& c : s)
    c = static_cast<char32_t>(up ? towupper_l(static_cast<wint_t>(c), utf8_locale())
                                 : towlower_l(static_cast<wint_t>(c), utf8_locale()));
  result_text(ctx, encode(s));
}

// Reals go through number_text, so the length of 3.0 is 1, for "3", and not 3.
std::u32string text32(sqlite3_value* v) {
  return decode(sqlite3_value_type(v) == SQLITE_FLOAT ? number_text(v) : text_of(v));
}

void fn_len(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
  std::u32string s = text32(argv[0]);
  // Trailing blanks do not count but leading ones do: ' ab  ' has length 3.
  size_t n = s.size();
  while (n > 0 && s[n - 1] == U' ') --n;
  sqlite3_result_int64(ctx, static_cast<int64_t>(n));
}

void fn_charindex(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL)
    return sqlite3_result_null(ctx);
  std::u32string needle = text32(argv[0]), hay = text32(argv[1]);
  for (char32_t& c : needle) c = fold(c);
  for (char32_t& c : hay) c = fold(c);
  // Positions count characters from 1, and a start below 1 means 1. Looking for 'B' in 'abcb' from
  // 3 searches the folded text from index 2, finds index 3 and returns 4. An empty search text, a
  // start past the end and no match all give 0.
  int64_t start = argc > 2 ? sqlite3_value_int64(argv[2]) : 1;
  if (start < 1) start = 1;
  if (needle.empty()) return sqlite3_result_int(ctx, 0);
  size_t p = static_cast<size_t>(start - 1) <= hay.size() ? hay.find(needle, static_cast<size_t>(start - 1))
                                                          : std::u32string::npos;
  sqlite3_result_int64(ctx, p == std::u32string::npos ? 0 : static_cast<int64_t>(p + 1));
}

void fn_replicate(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  // pv_space shares this function: a single argument is the count, and the repeated text is a
  // blank.
  const bool space = argc == 1;
  sqlite3_value* count = argv[space ? 0 : 1];
  if ((!space && sqlite3_value_type(argv[0]) == SQLITE_NULL) || sqlite3_value_type(count) == SQLITE_NULL)
    return sqlite3_result_null(ctx);
  const int64_t n = sqlite3_value_int64(count);
  if (n < 0) return sqlite3_result_null(ctx);
  const std::string unit = space ? " " : text_of(argv[0]);
  if (unit.size() * static_cast<size_t>(n) > 100000000) return error(ctx, "replicate: result too long");
  std::string r;
  r.reserve(unit.size() * static_cast<size_t>(n));
  for (int64_t i = 0; i < n; ++i) r += unit;
  result_text(ctx, r);
}

void fn_left_right(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL)
    return sqlite3_result_null(ctx);
  const bool right = sqlite3_user_data(ctx) != nullptr;
  const int64_t n = sqlite3_value_int64(argv[1]);
  if (n < 0)
    return error(ctx, std::string("Invalid length parameter passed to the ") + (right ? "right" : "left") +
                          " function.");
  std::u32string s = text32(argv[0]);
  // A length beyond the text takes all of it. For the right part of 'abc' with n 2, k is 2 and the
  // cut starts at index 1, giving 'bc'.
  const size_t k = std::min(s.size(), static_cast<size_t>(n));
  result_text(ctx, encode(right ? s.substr(s.size() - k) : s.substr(0, k)));
}

// SQL Server's LIKE: % _ [set] [^set] [a-z], an optional escape character,
// case-insensitive as the default collation is.
bool like_match(const std::u32string& p, const std::u32string& s, char32_t esc) {
  // Parses the element of p at i: sets *next and tests it against c.
  auto element = [&](size_t i, char32_t c, size_t* next) -> bool {
    // An escaped character stands for itself, so an escaped '%' or '[' loses its meaning. An
    // escape character at the very end of the pattern has nothing to escape and is compared as an
    // ordinary character.
    if (esc && p[i] == esc && i + 1 < p.size()) {
      *next = i + 2;
      return p[i + 1] == c;
    }
    if (p[i] == U'_') {
      *next = i + 1;
      return true;
    }
    if (p[i] == U'[') {
      size_t j = i + 1;
      bool neg = j < p.size() && p[j] == U'^';
      if (neg) ++j;
      // A ']' directly after '[' or '[^' belongs to the set, so the search for the closing one
      // starts behind it: in "[]a]" the set holds ']' and 'a'.
      size_t close = p.find(U']', j + 1 <= p.size() ? j + (j < p.size() && p[j] == U']' ? 1 : 0) : j);
      if (close == std::u32string::npos) {  // no closing bracket: a plain '['
        *next = i + 1;
        return c == U'[';
      }
      bool in = false;
      for (size_t k = j; k < close; ++k) {
        // A '-' forms a range only with a character on both sides inside the brackets; in "[a-]"
        // it is an ordinary member. Range limits compare by code point, after case folding.
        if (k + 2 < close && p[k + 1] == U'-') {
          if (c >= p[k] && c <= p[k + 2]) in = true;
          k += 2;
        } else if (p[k] == c) {
          in = true;
        }
      }
      *next = close + 1;
      return in != neg;
    }
    *next = i + 1;
    return p[i] == c;
  };
  // On a mismatch the match resumes behind the last '%', which then takes in one more character of
  // s. For '%ab' and 'aab' the first try fails at index 1, star_s becomes 1, and the second try
  // matches. Remembering only the last '%' is enough, because the part before it has already
  // matched as early as it can.
  size_t pi = 0, si = 0, star_p = std::u32string::npos, star_s = 0;
  while (si < s.size()) {
    if (pi < p.size() && p[pi] == U'%') {  // an escaped % never stands at pi: element() takes it
      star_p = ++pi;
      star_s = si;
      continue;
    }
    size_t next;
    if (pi < p.size() && element(pi, s[si], &next)) {
      pi = next;
      ++si;
      continue;
    }
    if (star_p != std::u32string::npos) {
      pi = star_p;
      si = ++star_s;
      continue;
    }
    return false;
  }
  while (pi < p.size() && p[pi] == U'%') ++pi;
  // Once the text is used up, only '%' may be left in the pattern; anything else still needs a
  // character.
  return pi == p.size();
}

void fn_like(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL)
    return sqlite3_result_null(ctx);
  // SQLite turns "x LIKE y" into like(y, x), so the pattern is the first argument. Registering
  // under the name "like" makes the operator itself use this function.
  std::u32string p = text32(argv[0]), s = text32(argv[1]);
  char32_t esc = 0;
  if (argc > 2) {
    std::u32string e = text32(argv[2]);
    if (e.size() != 1) return error(ctx, "The invalid escape character was specified in a LIKE predicate.");
    // The pattern is folded below, so the escape character must be folded too, or an upper-case
    // letter would no longer be recognised in it.
    esc = fold(e[0]);
  }
  for (char32_t& c : p) c = fold(c);
  for (char32_t& c : s) c = fold(c);
  sqlite3_result_int(ctx, like_match(p, s, esc));
}

// An empty result means that the style is not supported. Every supported style writes some text,
// so fn_varchar can rely on this.
std::string date_style(const DT& t, int style) {
  const YMD x = ymd(t);
  const int64_t sec = t.ms / 1000;
  const int hh = static_cast<int>(sec / 3600), mi = static_cast<int>(sec / 60 % 60), ss = static_cast<int>(sec % 60);
  const int y = static_cast<int>(x.y);
  char buf[64];
  switch (style) {
    case 112: std::snprintf(buf, sizeof buf, "%04d%02d%02d", y, x.m, x.d); break;
    case 23: std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, x.m, x.d); break;
    case 102: std::snprintf(buf, sizeof buf, "%04d.%02d.%02d", y, x.m, x.d); break;
    case 103: std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", x.d, x.m, y); break;
    case 104: std::snprintf(buf, sizeof buf, "%02d.%02d.%04d", x.d, x.m, y); break;
    case 105: std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", x.d, x.m, y); break;
    case 108: std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", hh, mi, ss); break;
    case 120: std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", y, x.m, x.d, hh, mi, ss); break;
    case 121:
      std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", y, x.m, x.d, hh, mi, ss,
                    static_cast<int>(t.ms % 1000));
      break;
    case 126: std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", y, x.m, x.d, hh, mi, ss); break;
    default: return {};
  }
  return buf;
}

// varchar(n) / char(n): pv_varchar(x, n, pad [, style]); n -1 is max.
void fn_varchar(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  sqlite3_value* v = argv[0];
  if (sqlite3_value_type(v) == SQLITE_NULL) return sqlite3_result_null(ctx);
  // A negative n switches off both cutting and padding.
  const int64_t n = sqlite3_value_int64(argv[1]);
  const bool pad = sqlite3_value_int(argv[2]) != 0;
  std::string text = number_text(v);
  // The style applies only to text that reads as a date; other text passes through unchanged, even
  // with an unsupported style. Numbers are not treated as dates here.
  if (argc > 3 && sqlite3_value_type(argv[3]) != SQLITE_NULL && sqlite3_value_type(v) == SQLITE_TEXT) {
    const int style = sqlite3_value_int(argv[3]);
    if (auto t = parse_date_text(text)) {
      std::string s = date_style(*t, style);
      if (s.empty()) return error(ctx, "CONVERT: style " + std::to_string(style) + " is not supported");
      text = s;
    }
  }
  std::u32string s = decode(text);
  // Cutting the decoded text counts characters and cannot split a UTF-8 sequence: 'żółw' cut to 2
  // is 'żó'.
  if (n >= 0 && s.size() > static_cast<size_t>(n)) s.resize(static_cast<size_t>(n));
  if (pad && n >= 0 && s.size() < static_cast<size_t>(n)) s.append(static_cast<size_t>(n) - s.size(), U' ');
  result_text(ctx, encode(s));
}

// ---- catalog and session ----

void fn_spid(sqlite3_context* ctx, int, sqlite3_value**) {
  // The integer was allocated for this connection by register_functions and lives as long as the
  // registration.
  sqlite3_result_int(ctx, *static_cast<int*>(sqlite3_user_data(ctx)));
}

// object_id('tempdb..#t'), object_id('dbo.t'), object_id('t'): an id or NULL.
void fn_object_id(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
  std::string name = text_of(argv[0]);
  // Drops a prefix in any letter case, but only if something remains behind it. The calls below
  // run in order, so 'tempdb.dbo.#t' and 'dbo.t' end as '#t' and 't'.
  auto strip = [&](std::string_view prefix) {
    if (name.size() > prefix.size() && sqlite3_strnicmp(name.c_str(), prefix.data(), static_cast<int>(prefix.size())) == 0)
      name = name.substr(prefix.size());
  };
  strip("tempdb..");
  strip("tempdb.dbo.");
  strip("dbo.");
  if (name.size() > 2 && name.front() == '[' && name.back() == ']') name = name.substr(1, name.size() - 2);
  // One '#' means a table in SQLite's temp schema. A name with '##' is an ordinary table of the
  // main database, as fn_select_into creates it, and is looked up there.
  const bool local_temp = name.size() > 1 && name[0] == '#' && name[1] != '#';
  // The added 1000000000 keeps the ids of temporary tables apart from those of the main schema,
  // since both are row numbers that start low.
  const char* sql = local_temp
                        ? "SELECT rowid + 1000000000 FROM sqlite_temp_master WHERE type='table' AND name=?1 COLLATE NOCASE"
                        : "SELECT rowid FROM sqlite_master WHERE type IN ('table','view') AND name=?1 COLLATE NOCASE";
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(sqlite3_context_db_handle(ctx), sql, -1, &st, nullptr) != SQLITE_OK) {
    error(ctx, sqlite3_errmsg(sqlite3_context_db_handle(ctx)));
    return;
  }
  sqlite3_bind_text(st, 1, name.c_str(), -1, SQLITE_TRANSIENT);
  if (sqlite3_step(st) == SQLITE_ROW)
    sqlite3_result_int64(ctx, sqlite3_column_int64(st, 0));
  else
    sqlite3_result_null(ctx);
  sqlite3_finalize(st);
}

// Finalizes the statement on every way out, including the early error returns. It holds a bare
// pointer, so it must be passed by address and not copied, or the statement would be finalized
// twice. An unprepared one is harmless, as finalizing a null pointer does nothing.
struct Stmt {
  sqlite3_stmt* p = nullptr;
  ~Stmt() { sqlite3_finalize(p); }
};

// Prepares sql with the values argv[first..argc) bound; false with the error reported.
bool prepare_bound(sqlite3_context* ctx, const std::string& sql, int argc, sqlite3_value** argv, int first, Stmt* st) {
  sqlite3* db = sqlite3_context_db_handle(ctx);
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st->p, nullptr) != SQLITE_OK) {
    error(ctx, sqlite3_errmsg(db));
    return false;
  }
  // SQLite numbers its parameters from 1, so with first 2 the value argv[2] goes to parameter 1.
  for (int i = first; i < argc; ++i) sqlite3_bind_value(st->p, i - first + 1, argv[i]);
  return true;
}

// Bytes that may not stand in a name are written as _xHHHH_: "Net price" becomes
// "Net_x0020_price", and a leading digit is escaped too, so "1a" becomes "_x0031_a". Bytes from
// 0x80 up pass unchanged, which keeps UTF-8 letters whole.
std::string xml_name(std::string_view s) {
  std::string r;
  for (size_t i = 0; i < s.size(); ++i) {
    unsigned char c = s[i];
    bool ok = std::isalpha(c) || c == '_' || c >= 0x80 || (i > 0 && (std::isdigit(c) || c == '-' || c == '.'));
    if (ok) {
      r += static_cast<char>(c);
    } else {
      char buf[16];
      std::snprintf(buf, sizeof buf, "_x%04X_", c);
      r += buf;
    }
  }
  return r;
}

std::string xml_escape(std::string_view s) {
  std::string r;
  for (char c : s) {
    switch (c) {
      case '&': r += "&amp;"; break;
      case '<': r += "&lt;"; break;
      case '>': r += "&gt;"; break;
      case '"': r += "&quot;"; break;
      // Line breaks and tabs are written as character references, because an XML parser turns raw
      // ones in an attribute value into blanks.
      case '\n': r += "&#xA;"; break;
      case '\r': r += "&#xD;"; break;
      case '\t': r += "&#x9;"; break;
      default: r += c;
    }
  }
  return r;
}

std::string lower_ascii(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// pv_for_xml_auto(sql, 'table=alias;...', values...): the rows as SQL Server's
// FOR XML AUTO gives them, one element per table, nested in column order; NULL without rows.
void fn_for_xml_auto(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  Stmt st;
  if (!prepare_bound(ctx, text_of(argv[0]), argc, argv, 2, &st)) return;
  std::vector<std::pair<std::string, std::string>> aliases;
  {
    // Each pair needs its closing ';', and reading stops at the first malformed one. Table names
    // are lowered for the comparison below, while the alias keeps its case, since it becomes the
    // element name.
    std::string map = text_of(argv[1]);
    size_t p = 0;
    while (p < map.size()) {
      size_t semi = map.find(';', p), eq = map.find('=', p);
      if (semi == std::string::npos || eq > semi) break;
      aliases.push_back({lower_ascii(map.substr(p, eq - p)), map.substr(eq + 1, semi - eq - 1)});
      p = semi + 1;
    }
  }
  const int cols = sqlite3_column_count(st.p);
  // Element of each column, and the elements in order.
  std::vector<int> level(cols);
  std::vector<std::string> elements;
  for (int c = 0; c < cols; ++c) {
    // SQLite reports the real table behind a column, not the alias used in the query, which is why
    // the caller supplies the map. An expression has no table and gives null.
    const char* table = sqlite3_column_table_name(st.p, c);
    std::string el;
    if (table) {
      el = table;
      for (auto& [t, a] : aliases)
        if (t == lower_ascii(table)) el = a;
    } else if (c > 0) {
      // A computed column belongs to the same element as the column before it; if it comes first,
      // it goes to the first alias in the map.
      level[c] = level[c - 1];
      continue;
    } else if (!aliases.empty()) {
      el = aliases[0].second;
    } else {
      return error(ctx, "FOR XML AUTO requires at least one table for generating XML tags.");
    }
    // Elements are numbered in the order of their first column, and that number is the nesting
    // depth. A column of an earlier table that comes later still goes to its first element.
    size_t k = 0;
    while (k < elements.size() && elements[k] != el) ++k;
    if (k == elements.size()) elements.push_back(el);
    level[c] = static_cast<int>(k);
  }
  std::string out;
  // State carried from row to row: the values last written for each element, the start tags still
  // lacking their end, and the number of open elements, which is 0 before the first row and all of
  // them afterwards.
  std::vector<std::string> prev(elements.size());
  std::vector<bool> pending(elements.size(), false);  // start tag not yet closed by ">"
  int open = 0;
  bool any = false;
  int rc;
  while ((rc = sqlite3_step(st.p)) == SQLITE_ROW) {
    any = true;
    // keys joins an element's values for comparison with the previous row. The \x01 behind each
    // value keeps ("a", "bc") and ("ab", "c") apart.
    std::vector<std::string> attrs(elements.size()), keys(elements.size());
    for (int c = 0; c < cols; ++c) {
      const int t = sqlite3_column_type(st.p, c);
      std::string v;
      if (t == SQLITE_NULL) {
        // A NULL gets no attribute at all, but still marks its place in the key.
        keys[level[c]] += '\x01';
        continue;
      }
      const char* decl = sqlite3_column_decltype(st.p, c);
      std::string d = decl ? lower_ascii(decl) : "";
      // Money needs the declared type, because fn_scaled stores whole amounts as integers; a
      // stored 12 in a money column is written as 12.0000.
      if (t == SQLITE_FLOAT || (t == SQLITE_INTEGER && d.find("money") != std::string::npos)) {
        char buf[48];
        if (d.find("money") != std::string::npos)
          std::snprintf(buf, sizeof buf, "%.4f", round_decimal(sqlite3_column_double(st.p, c), 4, false));
        else
          std::snprintf(buf, sizeof buf, "%.15g", sqlite3_column_double(st.p, c));
        v = buf;
      } else {
        v = reinterpret_cast<const char*>(sqlite3_column_text(st.p, c));
        // Turns the blank of the stored form into the 'T' of the XML form: "2024-05-01 13:00:00"
        // becomes "2024-05-01T13:00:00".
        if ((d.find("date") != std::string::npos || d.find("time") != std::string::npos) && v.size() >= 19 &&
            v[10] == ' ')
          v[10] = 'T';
      }
      keys[level[c]] += v + '\x01';
      attrs[level[c]] += " " + xml_name(sqlite3_column_name(st.p, c)) + "=\"" + xml_escape(v) + "\"";
    }
    // The first element whose values differ from the previous row's starts anew.
    int from = 0;
    while (from < open && keys[from] == prev[from]) ++from;
    // Closes from the innermost element outward. One whose start tag is still pending had no
    // children and ends with "/>"; the others need a full end tag.
    for (int k = open - 1; k >= from; --k) {
      out += pending[k] ? "/>" : "</" + xml_name(elements[k]) + ">";
      pending[k] = false;
    }
    // When an element changes, all those inside it start anew as well. Rows (o 1, i 1) and (o 1, i
    // 2) differ from level 1 on, so the second row only adds another i inside the same o.
    for (int k = from; k < static_cast<int>(elements.size()); ++k) {
      // A child follows, so the parent's start tag is completed now. Until this point it could
      // still have ended as "/>".
      if (k > 0 && pending[k - 1]) {
        out += ">";
        pending[k - 1] = false;
      }
      out += "<" + xml_name(elements[k]) + attrs[k];
      pending[k] = true;
      prev[k] = keys[k];
    }
    open = static_cast<int>(elements.size());
  }
  // The loop also stops on an error, so anything but SQLITE_DONE must discard the partial text.
  if (rc != SQLITE_DONE) return error(ctx, sqlite3_errmsg(sqlite3_context_db_handle(ctx)));
  for (int k = open - 1; k >= 0; --k) out += pending[k] ? "/>" : "</" + xml_name(elements[k]) + ">";
  if (!any) return sqlite3_result_null(ctx);
  result_text(ctx, out);
}

// Doubles quotes inside the name, so any name stays a single identifier: a"b becomes "a""b".
std::string quote_ident(std::string_view s) {
  std::string r = "\"";
  for (char c : s) {
    if (c == '"') r += '"';
    r += c;
  }
  return r + "\"";
}

// pv_select_into(target, sql, values...): creates target with the columns and
// declared types of sql's result and fills it; a '#' name is a temporary table.
void fn_select_into(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  sqlite3* db = sqlite3_context_db_handle(ctx);
  const std::string target = text_of(argv[1 - 1]);
  const std::string sql = text_of(argv[1]);
  std::string create;
  {
    // This statement is prepared only to read the result's columns and is never stepped. The block
    // finalizes it before the table is created.
    Stmt st;
    if (!prepare_bound(ctx, sql, argc, argv, 2, &st)) return;
    const bool local = target.size() > 1 && target[0] == '#' && target[1] != '#';
    create = std::string(local ? "CREATE TEMP TABLE " : "CREATE TABLE ") + quote_ident(target) + " (";
    for (int c = 0; c < sqlite3_column_count(st.p); ++c) {
      if (c) create += ", ";
      create += quote_ident(sqlite3_column_name(st.p, c));
      // Only columns taken straight from a table have a declared type; a computed one gets none.
      // The declared type does not include the collation, so text columns are given it again here.
      if (const char* decl = sqlite3_column_decltype(st.p, c)) {
        create += std::string(" ") + decl;
        if (is_text_type(decl)) create += std::string(" COLLATE ") + kCollation;
      }
    }
    create += ")";
  }
  char* msg = nullptr;
  if (sqlite3_exec(db, create.c_str(), nullptr, nullptr, &msg) != SQLITE_OK) {
    // The message belongs to SQLite and is copied before it is freed.
    std::string m = msg ? msg : "CREATE TABLE failed";
    sqlite3_free(msg);
    return error(ctx, m);
  }
  if (target.size() > 1 && target[0] == '#' && target[1] == '#') {
    // Remembered for the end of the session (drop_session_global_tables).
    Stmt own;
    // The list is the temp table made by register_functions. OR IGNORE allows a name that is
    // already on it, as when the table was dropped and created again.
    if (sqlite3_prepare_v2(db, "INSERT OR IGNORE INTO temp.pv_global_tables(name) VALUES (?)", -1, &own.p,
                           nullptr) != SQLITE_OK)
      return error(ctx, sqlite3_errmsg(db));
    sqlite3_bind_text(own.p, 1, target.c_str(), static_cast<int>(target.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(own.p) != SQLITE_DONE) return error(ctx, sqlite3_errmsg(db));
  }
  Stmt ins;
  // Runs the query a second time, now to fill the table, with the same values bound. Columns match
  // by position, which holds because the table was built from this same query.
  if (!prepare_bound(ctx, "INSERT INTO " + quote_ident(target) + " " + sql, argc, argv, 2, &ins)) return;
  if (sqlite3_step(ins.p) != SQLITE_DONE) return error(ctx, sqlite3_errmsg(db));
  // The number of rows copied; nothing may modify the database between the INSERT and this call.
  sqlite3_result_int64(ctx, sqlite3_changes64(db));
}

// ---- collation ----

// One code point of UTF-8 text at *i (a stray byte stands for itself).
char32_t next_cp(const unsigned char* s, int n, int* i) {
  const unsigned char c = s[*i];
  int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
  if (len == 0 || *i + len > n) {
    ++*i;
    return c;
  }
  char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
  for (int k = 1; k < len; ++k) cp = (cp << 6) | (s[*i + k] & 0x3F);
  *i += len;
  return cp;
}

// Sort weight of a code point in the Polish alphabet, case folded: each letter with a
// Polish diacritic follows its base letter (a < ą < b ... z < ź < ż); others keep their order.
uint32_t polish_weight(char32_t c) {
  if (c < 0x80) {
    if (c >= 'A' && c <= 'Z') c += 32;
    return static_cast<uint32_t>(c) * 4;
  }
  switch (c) {
    case U'ą': case U'Ą': return 'a' * 4 + 1;
    case U'ć': case U'Ć': return 'c' * 4 + 1;
    case U'ę': case U'Ę': return 'e' * 4 + 1;
    case U'ł': case U'Ł': return 'l' * 4 + 1;
    case U'ń': case U'Ń': return 'n' * 4 + 1;
    case U'ó': case U'Ó': return 'o' * 4 + 1;
    case U'ś': case U'Ś': return 's' * 4 + 1;
    case U'ź': case U'Ź': return 'z' * 4 + 1;
    case U'ż': case U'Ż': return 'z' * 4 + 2;
    default: break;
  }
  return static_cast<uint32_t>(fold(c)) * 4;
}

// The length without trailing blanks, which the collation ignores.
int trimmed(const void* p, int n) {
  const auto* s = static_cast<const unsigned char*>(p);
  while (n > 0 && s[n - 1] == ' ') --n;
  return n;
}

// pv_pl: case-insensitive, accent-sensitive, Polish order, trailing blanks ignored.
int collate_polish(void*, int na, const void* pa, int nb, const void* pb) {
  const auto* a = static_cast<const unsigned char*>(pa);
  const auto* b = static_cast<const unsigned char*>(pb);
  na = trimmed(pa, na);
  nb = trimmed(pb, nb);
  int i = 0, j = 0;
  while (i < na && j < nb) {
    // Must give the same order as polish_weight, which for ASCII is the folded character times 4.
    // Equal bytes need no folding at all.
    if (a[i] < 0x80 && b[j] < 0x80) {  // the common case: ASCII on both sides
      unsigned char x = a[i], y = b[j];
      if (x == y) {
        ++i, ++j;
        continue;
      }
      if (x >= 'A' && x <= 'Z') x += 32;
      if (y >= 'A' && y <= 'Z') y += 32;
      if (x != y) return x < y ? -1 : 1;
      ++i, ++j;
      continue;
    }
    const uint32_t wa = polish_weight(next_cp(a, na, &i)), wb = polish_weight(next_cp(b, nb, &j));
    if (wa != wb) return wa < wb ? -1 : 1;
  }
  // All compared characters were equal, so the shorter text sorts first. Trailing blanks are
  // already gone, which makes 'Ala' and 'ala  ' equal.
  if (i < na) return 1;
  if (j < nb) return -1;
  return 0;
}

// fnDniSpoznienia(term, day), a function of the company database: the whole
// days from the term's day to the day, 0 when the day is not after the term;
// NULL when either is NULL.
void fn_days_late(sqlite3_context* ctx, int, sqlite3_value** argv) {
  bool null = false;
  auto term = date_arg(ctx, argv[0], &null);
  if (!term) {
    if (null) sqlite3_result_null(ctx);
    return;
  }
  auto day = date_arg(ctx, argv[1], &null);
  if (!day) {
    if (null) sqlite3_result_null(ctx);
    return;
  }
  // The time of day is ignored: from 2024-01-10 23:00 to 2024-01-11 01:00 counts as 1 day.
  sqlite3_result_int64(ctx, day->days > term->days ? day->days - term->days : 0);
}

// fn_ZwrocUstawienieAbsencjiUrlopowej(component, setting), a function of the
// company database: the setting (0 spa_Pomniejszaj, 1 spa_UwzglPodstEmRe,
// 2 spa_UwzglPodstChWy, 3 spa_UwzglKwotaChor, 4 spa_UwzglPodstZdr) of the
// component's holiday-leave row (absence type 1), which its paid absences take
// over; NULL when the component has no such row.
void fn_holiday_absence_setting(sqlite3_context* ctx, int, sqlite3_value** argv) {
  // The position in the array is the setting number, so the order must stay as it is. A column
  // name cannot be a bound parameter; it is put into the SQL text from this fixed list, after the
  // range test on n.
  static const char* const kColumns[] = {"spa_Pomniejszaj", "spa_UwzglPodstEmRe", "spa_UwzglPodstChWy",
                                         "spa_UwzglKwotaChor", "spa_UwzglPodstZdr"};
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
    sqlite3_result_null(ctx);
    return;
  }
  const sqlite3_int64 n = sqlite3_value_int64(argv[1]);
  if (n < 0 || n > 4) {
    sqlite3_result_error(ctx, "fn_ZwrocUstawienieAbsencjiUrlopowej: the setting is 0 to 4", -1);
    return;
  }
  const std::string sql = std::string("SELECT ") + kColumns[n] +
                          " FROM plb_SkladnikAbsencja WHERE spa_IdSkladnika = ?1 AND spa_TypAbsencji = 1";
  sqlite3* db = sqlite3_context_db_handle(ctx);
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
    sqlite3_result_error(ctx, sqlite3_errmsg(db), -1);
    return;
  }
  sqlite3_bind_value(st, 1, argv[0]);
  const int rc = sqlite3_step(st);
  // The column value belongs to the statement, so it has to be handed to the result before the
  // statement is finalized. Only the first row is read.
  if (rc == SQLITE_ROW) sqlite3_result_value(ctx, sqlite3_column_value(st, 0));
  else if (rc == SQLITE_DONE) sqlite3_result_null(ctx);
  else sqlite3_result_error(ctx, sqlite3_errmsg(db), -1);
  sqlite3_finalize(st);
}

// fnNazwaDokumentu(kind): the host's name of a document kind, NULL for a
// kind it does not name.
void fn_document_name(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
    sqlite3_result_null(ctx);
    return;
  }
  sqlite3* db = sqlite3_context_db_handle(ctx);
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT htd_Nazwa FROM host_TypDokumentu WHERE htd_Typ = ?1", -1, &st, nullptr) !=
      SQLITE_OK) {
    sqlite3_result_error(ctx, sqlite3_errmsg(db), -1);
    return;
  }
  // Binding the SQL value itself keeps its type, so the comparison follows the column's affinity
  // as it would in a plain query.
  sqlite3_bind_value(st, 1, argv[0]);
  const int rc = sqlite3_step(st);
  if (rc == SQLITE_ROW) sqlite3_result_value(ctx, sqlite3_column_value(st, 0));
  else if (rc == SQLITE_DONE) sqlite3_result_null(ctx);
  else sqlite3_result_error(ctx, sqlite3_errmsg(db), -1);
  sqlite3_finalize(st);
}

// Shared by all connections of the process; atomic, so that two connections registered at once on
// different threads get different numbers.
std::atomic<int> next_spid{51};

}  // namespace

// Must run on each new connection before it executes SQL that uses these functions or the
// collation, since SQLite keeps both per connection. Any failure throws, and the registrations
// made until then stay on the connection.
void register_functions(sqlite3* db) {
  struct Fn {
    const char* name;
    int args;
    void (*fn)(sqlite3_context*, int, sqlite3_value**);
    // Lets SQLite compute a call with constant arguments once. Functions that read tables or the
    // clock must leave it false.
    bool deterministic;
    // Reaches the function as its user data and picks the variant where two names share one
    // function, such as pv_left and pv_right.
    void* data;
  };
  // Only its address counts, as a non-null mark. It is static because SQLite keeps the pointer for
  // as long as the connection is open.
  static int flag = 1;
  // A name listed twice takes two argument counts, and -1 accepts any number. The entries upper,
  // lower and like replace SQLite's built-in functions of those names.
  const Fn fns[] = {
      {"pv_add", 2, fn_add, true, nullptr},
      {"pv_sub", 2, fn_sub, true, nullptr},
      {"pv_div", 2, fn_div, true, nullptr},
      {"pv_div", 3, fn_div, true, nullptr},
      {"pv_idiv", 2, fn_div, true, &flag},
      {"pv_round", 2, fn_round, true, nullptr},
      {"pv_round", 3, fn_round, true, nullptr},
      {"pv_datediff", 3, fn_datediff, true, nullptr},
      {"pv_dateadd", 3, fn_dateadd, true, nullptr},
      {"pv_datepart", 2, fn_datepart, true, nullptr},
      {"pv_getdate", 0, fn_getdate, false, nullptr},
      {"pv_int", 1, fn_int, true, nullptr},
      {"pv_bit", 1, fn_bit, true, nullptr},
      {"pv_money", 1, fn_scaled, true, nullptr},
      {"pv_decimal", 2, fn_scaled, true, nullptr},
      {"pv_float", 1, fn_float, true, nullptr},
      {"pv_datetime", 1, fn_datetime, true, nullptr},
      {"pv_datetime", 2, fn_datetime, true, nullptr},
      {"pv_date", 1, fn_datetime, true, &flag},
      {"pv_date", 2, fn_datetime, true, &flag},
      {"pv_varchar", 3, fn_varchar, true, nullptr},
      {"pv_varchar", 4, fn_varchar, true, nullptr},
      {"pv_len", 1, fn_len, true, nullptr},
      {"pv_charindex", 2, fn_charindex, true, nullptr},
      {"pv_charindex", 3, fn_charindex, true, nullptr},
      {"pv_replicate", 2, fn_replicate, true, nullptr},
      {"pv_space", 1, fn_replicate, true, nullptr},
      {"pv_left", 2, fn_left_right, true, nullptr},
      {"pv_right", 2, fn_left_right, true, &flag},
      {"pv_floor", 1, fn_floor_ceil, true, nullptr},
      {"pv_ceiling", 1, fn_floor_ceil, true, &flag},
      {"pv_power", 2, fn_power, true, nullptr},
      {"pv_sqrt", 1, fn_sqrt, true, nullptr},
      {"upper", 1, fn_case, true, &flag},
      {"lower", 1, fn_case, true, nullptr},
      {"like", 2, fn_like, true, nullptr},
      {"like", 3, fn_like, true, nullptr},
      {"pv_object_id", 1, fn_object_id, false, nullptr},
      {"pv_for_xml_auto", -1, fn_for_xml_auto, false, nullptr},
      {"pv_select_into", -1, fn_select_into, false, nullptr},
      {"fn_ZwrocUstawienieAbsencjiUrlopowej", 2, fn_holiday_absence_setting, false, nullptr},
      {"fnDniSpoznienia", 2, fn_days_late, true, nullptr},
      {"fnNazwaDokumentu", 1, fn_document_name, false, nullptr},
  };
  for (const Fn& f : fns) {
    const int flags = SQLITE_UTF8 | (f.deterministic ? SQLITE_DETERMINISTIC : 0);
    if (sqlite3_create_function_v2(db, f.name, f.args, flags, f.data, f.fn, nullptr, nullptr, nullptr) != SQLITE_OK)
      throw com::com_error(E_FAIL, L"cannot register the SQL functions");
  }
  // SQLite calls the destructor when the connection closes, and also when the registration itself
  // fails, so the pointer must not be deleted here in either case.
  int* spid = std::make_unique<int>(next_spid++).release();  // owned by SQLite, freed by the destructor below
  if (sqlite3_create_function_v2(db, "pv_spid", 0, SQLITE_UTF8, spid, fn_spid, nullptr, nullptr,
                                 [](void* p) { delete static_cast<int*>(p); }) != SQLITE_OK)
    throw com::com_error(E_FAIL, L"cannot register the SQL functions");
  if (sqlite3_create_collation_v2(db, kCollation, SQLITE_UTF8, nullptr, collate_polish, nullptr) != SQLITE_OK)
    throw com::com_error(E_FAIL, L"cannot register the collation");
  // Temporary tables belong to one connection, so each session has its own list of global tables.
  // fn_select_into and drop_session_global_tables both depend on pv_global_tables.
  if (sqlite3_exec(db,
                   "CREATE TEMP TABLE IF NOT EXISTS pv_sink(x);"
                   "CREATE TEMP TABLE IF NOT EXISTS pv_global_tables(name TEXT PRIMARY KEY)",
                   nullptr, nullptr, nullptr) != SQLITE_OK)
    throw com::com_error(E_FAIL, L"cannot create the session's work table");
}

// Meant for the end of a session, while the connection is still open, because the list of names
// vanishes with it. Failures are not reported.
void drop_session_global_tables(sqlite3* db) noexcept {
  if (!db) return;
  // With a transaction left open, the drops would join it and be undone when the connection
  // closes. Autocommit is off exactly while a transaction is open.
  if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  // The names are collected first, and the block ends the SELECT, because SQLite refuses to drop a
  // table while a statement is still reading.
  std::vector<std::string> names;
  {
    Stmt st;
    if (sqlite3_prepare_v2(db, "SELECT name FROM temp.pv_global_tables", -1, &st.p, nullptr) != SQLITE_OK) return;
    while (sqlite3_step(st.p) == SQLITE_ROW)
      if (const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st.p, 0))) names.emplace_back(t);
  }
  for (const std::string& name : names) {
    // Naming main keeps a temporary table of the same name from being dropped instead. The table
    // may already be gone, hence IF EXISTS.
    const std::string drop = "DROP TABLE IF EXISTS main." + quote_ident(name);
    sqlite3_exec(db, drop.c_str(), nullptr, nullptr, nullptr);
  }
  sqlite3_exec(db, "DELETE FROM temp.pv_global_tables", nullptr, nullptr, nullptr);
}

}  // namespace db::dialect
