/*
 * Converts between DATE serials, calendar parts and text. A date passes through a whole day count
 * from 1970-01-01, which kEpoch shifts to the serial's own first day, while the time of day is
 * handled apart as seconds out of 86400. The text readers check layout and digits and leave the
 * calendar ranges to date_from_parts. local_now reads the system clock unless set_local_now has
 * stored a fixed value in a pair of process-wide atomics.
 */
#include "platform/com/datetime.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace com {
namespace {

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar.
int64_t days_from_civil(int64_t y, int m, int d) {
  // Years run from March here, so a leap day falls at the end of its year; January and February
  // count with the year before.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  // 1 March is day 0 of the shifted year and 1 January is day 306: (153 * 10 + 2) / 5 + 1 - 1.
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void civil_from_days(int64_t z, int* year, int* month, int* day) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  // Takes out the leap days before dividing by 365. The last term keeps the final day of a
  // 400-year era, doe 146096, in year 399: 145999 / 365, where 146000 would give 400.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int d = int(doy - (153 * mp + 2) / 5 + 1);
  const int m = int(mp < 10 ? mp + 3 : mp - 9);
  *year = int(yoe + era * 400 + (m <= 2));
  *month = m;
  *day = d;
}

const int64_t kEpoch = days_from_civil(1899, 12, 30);

bool digits(std::wstring_view s, size_t pos, size_t n, int* out) {
  if (pos + n > s.size()) return false;
  int v = 0;
  for (size_t i = pos; i < pos + n; ++i) {
    if (s[i] < L'0' || s[i] > L'9') return false;
    v = v * 10 + (s[i] - L'0');
  }
  *out = v;
  return true;
}

}  // namespace

namespace {
std::atomic<bool> clock_set{false};
std::atomic<DATE> clock_value{0};
}  // namespace

void set_local_now(DATE now) {
  // The value is stored before the flag, so a local_now that sees the flag set by this call does
  // not read an older value.
  clock_value = now;
  clock_set = true;
}

void clear_local_now() { clock_set = false; }

DATE local_now() {
  if (clock_set) return clock_value;
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  DATE d = 0;
  date_from_parts(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, &d);
  return d;
}

bool is_leap_year(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int days_in_month(int y, int m) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (m < 1 || m > 12) return 0;
  return m == 2 && is_leap_year(y) ? 29 : kDays[m - 1];
}

bool date_from_parts(int year, int month, int day, int hour, int minute, int second, DATE* out) {
  if (!out) return false;
  // The month is tested before days_in_month uses it. A failed check leaves *out untouched.
  if (year < 100 || year > 9999 || month < 1 || month > 12 || day < 1 || day > days_in_month(year, month) ||
      hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
    return false;
  const double serial = double(days_from_civil(year, month, day) - kEpoch);
  // Before the epoch the time is taken off the day: 1899-12-29 06:00 has serial -1 and time 0.25,
  // which gives -1.25.
  const double time = (hour * 3600 + minute * 60 + second) / 86400.0;
  *out = serial >= 0 ? serial + time : serial - time;
  return true;
}

bool date_from_parts(const DateParts& p, DATE* out) {
  return date_from_parts(p.year, p.month, p.day, p.hour, p.minute, p.second, out);
}

bool parts_from_date(DATE date, DateParts* out) {
  // The negated range also turns away NaN. The upper bound lies a second past kMaxDate to admit
  // fractions of the last second; the year check below drops those that round up into year 10000.
  if (!out || !(date >= kMinDate && date < kMaxDate + 1.0 / 86400)) return false;
  int64_t day = static_cast<int64_t>(std::trunc(date));
  int64_t secs = std::llround(std::fabs(date - double(day)) * 86400.0);
  // Rounding can reach a full day. Adding a day is right on both sides of the epoch, as the time
  // counts forward on both.
  if (secs >= 86400) {
    ++day;
    secs -= 86400;
  }
  DateParts p;
  civil_from_days(day + kEpoch, &p.year, &p.month, &p.day);
  if (p.year > 9999) return false;
  p.hour = int(secs / 3600);
  p.minute = int(secs / 60 % 60);
  p.second = int(secs % 60);
  *out = p;
  return true;
}

std::wstring date_to_iso(DATE date) {
  DateParts p;
  if (!parts_from_date(date, &p)) return {};
  wchar_t text[19];
  auto put = [&](size_t at, int value, int width) {
    // Digits are filled in from the right, so a short number gets leading zeros: 100 in width 4
    // becomes 0100.
    for (int i = width - 1; i >= 0; --i, value /= 10) text[at + size_t(i)] = wchar_t(L'0' + value % 10);
  };
  put(0, p.year, 4);
  text[4] = L'-';
  put(5, p.month, 2);
  text[7] = L'-';
  put(8, p.day, 2);
  text[10] = L' ';
  put(11, p.hour, 2);
  text[13] = L':';
  put(14, p.minute, 2);
  text[16] = L':';
  put(17, p.second, 2);
  return std::wstring(text, 19);
}

std::optional<DATE> first_of_month(int year, int month, int firstYear, int lastYear) {
  DATE d = 0;
  if (year < firstYear || year > lastYear || !date_from_parts(year, month, 1, 0, 0, 0, &d)) return std::nullopt;
  return d;
}

namespace {

// The number of n digits at pos of an ASCII text; false when they are not all digits.
bool ascii_digits(std::string_view s, size_t pos, size_t n, int* out) {
  if (s.size() < pos + n) return false;
  int v = 0;
  for (size_t i = pos; i < pos + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
  }
  *out = v;
  return true;
}

}  // namespace

std::optional<DATE> day_from_text(std::string_view s, int firstYear, int lastYear) {
  int y = 0, m = 0, d = 0;
  if (s.size() != 10 || s[4] != '-' || s[7] != '-' || !ascii_digits(s, 0, 4, &y) || !ascii_digits(s, 5, 2, &m) ||
      !ascii_digits(s, 8, 2, &d) || y < firstYear || y > lastYear)
    return std::nullopt;
  DATE out = 0;
  if (!date_from_parts(y, m, d, 0, 0, 0, &out)) return std::nullopt;
  return out;
}

std::optional<DATE> month_from_text(std::string_view s, int firstYear, int lastYear) {
  int y = 0, m = 0;
  if (s.size() != 7 || s[4] != '-' || !ascii_digits(s, 0, 4, &y) || !ascii_digits(s, 5, 2, &m)) return std::nullopt;
  return first_of_month(y, m, firstYear, lastYear);
}

bool date_from_iso(std::wstring_view s, DATE* out) {
  DateParts p;
  // The size test has to come before s[4] and s[7] are read; digits checks its own bounds.
  if (!digits(s, 0, 4, &p.year) || s.size() < 10 || s[4] != L'-' || !digits(s, 5, 2, &p.month) || s[7] != L'-' ||
      !digits(s, 8, 2, &p.day))
    return false;
  // Without a time part, hour, minute and second keep their zeros from DateParts, which means
  // midnight.
  if (s.size() != 10) {
    if (s.size() != 19 || (s[10] != L' ' && s[10] != L'T') || !digits(s, 11, 2, &p.hour) || s[13] != L':' ||
        !digits(s, 14, 2, &p.minute) || s[16] != L':' || !digits(s, 17, 2, &p.second))
      return false;
  }
  return date_from_parts(p, out);
}

}  // namespace com
