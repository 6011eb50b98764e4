/*
 * Converts between DATE values, calendar parts and day-and-second pairs, and builds date
 * arithmetic on them. A DATE counts days from 1899-12-30, and its fraction is the time of day
 * whatever the sign, so plain addition across day 0 goes wrong; split_date and make_date are the
 * way in and out. Month and year steps go through the com part functions instead. CBroOleDateTime
 * pairs a DATE with a status that its setters update and its getters check first, so an invalid
 * value reads as -1 or empty text.
 */
#include "varimo/dates.h"

#include <algorithm>
#include <cmath>
#include <cwctype>
#include <ctime>
#include <stdexcept>
#include <utility>

#include "platform/com/api.h"

namespace varimo {
namespace {

constexpr int32_t kSecondsPerDay = 86400;

// Floor division for the week count over negative day numbers.
int64_t floor_div(int64_t a, int64_t b) {
  // C++ division rounds toward zero: -1 / 7 gives 0 with a remainder, and the step down makes it
  // -1.
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

}  // namespace

bool split_date(DATE date, DayTime* out) {
  // The same range and rounding as the calendar parts.
  com::DateParts parts;
  if (!com::parts_from_date(date, &parts)) return false;
  double whole = 0;
  // modf gives both parts the sign of the date. For -1.25 the day is -1 and the fraction 0.25,
  // which is 06:00 on the day before day 0.
  const double frac = std::fabs(std::modf(date, &whole));
  int64_t day = static_cast<int64_t>(whole);
  int64_t second = std::llround(frac * kSecondsPerDay);
  if (second >= kSecondsPerDay) {  // rounds up to the next midnight
    second -= kSecondsPerDay;
    ++day;
  }
  out->day = day;
  out->second = static_cast<int32_t>(second);
  return true;
}

// The inverse of split_date: day -1 with 21600 seconds gives -1 - 0.25 = -1.25. Adding the time
// there would give -0.75, which reads as 18:00 on day 0. The seconds must lie within 0 to 86399.
DATE make_date(int64_t day, int32_t second) {
  const double time = static_cast<double>(second) / kSecondsPerDay;
  return day >= 0 ? static_cast<double>(day) + time : static_cast<double>(day) - time;
}

std::wstring polish_month_name(int month, MonthForm form) {
  static const wchar_t* const kNominative[12] = {
      L"styczeń", L"luty", L"marzec", L"kwiecień", L"maj", L"czerwiec",
      L"lipiec", L"sierpień", L"wrzesień", L"październik", L"listopad", L"grudzień"};
  static const wchar_t* const kGenitive[12] = {
      L"stycznia", L"lutego", L"marca", L"kwietnia", L"maja", L"czerwca",
      L"lipca", L"sierpnia", L"września", L"października", L"listopada", L"grudnia"};
  if (month < 1 || month > 12) return {};
  return form == MonthForm::Genitive ? kGenitive[month - 1] : kNominative[month - 1];
}

}  // namespace varimo

using com::DateParts;
using varimo::DayTime;

namespace {

std::wstring capitalised(std::wstring text) {
  // towupper follows the C locale, which is enough here: the month names passed in all start with
  // an ASCII letter.
  if (!text.empty()) text[0] = static_cast<wchar_t>(std::towupper(text[0]));
  return text;
}

// Midnight of a day; the callers pass days that exist.
DATE day_of(int year, int month, int day) {
  DATE d = 0;
  com::date_from_parts(year, month, day, 0, 0, 0, &d);
  return d;
}

DATE first_of(int year, int month) { return day_of(year, month, 1); }
DATE last_of(int year, int month) { return day_of(year, month, com::days_in_month(year, month)); }

// Day 0 (1899-12-30) was a Saturday: 1 Sunday .. 7 Saturday.
int day_of_week(int64_t day) { return static_cast<int>(((day + 6) % 7 + 7) % 7) + 1; }

// The calendar parts of now, in local time, from the process's one clock.
std::tm local_now() {
  DateParts p;
  com::parts_from_date(com::local_now(), &p);
  std::tm tm{};
  // std::tm counts years from 1900 and months from 0; the callers below undo both offsets.
  tm.tm_year = p.year - 1900;
  tm.tm_mon = p.month - 1;
  tm.tm_mday = p.day;
  tm.tm_hour = p.hour;
  tm.tm_min = p.minute;
  tm.tm_sec = p.second;
  return tm;
}

}  // namespace

DATE GetDateOnly(int mode, DATE date) {
  DateParts p;
  if (!com::parts_from_date(date, &p)) return date;
  // Integer division finds the quarter: for August, (8 - 1) / 3 * 3 + 1 = 7, so the quarter runs
  // from July to month 7 + 2.
  const int quarter_first = (p.month - 1) / 3 * 3 + 1;
  switch (mode) {
    case GDO_MONTH_FIRST: return first_of(p.year, p.month);
    case GDO_MONTH_LAST: return last_of(p.year, p.month);
    case GDO_YEAR_FIRST: return first_of(p.year, 1);
    case GDO_YEAR_LAST: return last_of(p.year, 12);
    case GDO_QUARTER_FIRST: return first_of(p.year, quarter_first);
    case GDO_QUARTER_LAST: return last_of(p.year, quarter_first + 2);
    default: return RetDateOnly(date);
  }
}

// Turns a day code into a day relative to the given month: 1 to 31 count from its first day, 0 is
// its last day, 32 the day before that, and 101 upwards count on from the last day, so 101 is the
// first of the next month. Codes 33 to 100 return the argument as it came, time of day included. A
// code beyond the month's length runs on: 31 in a 28-day February gives 3 March.
DATE DayCodeDate(DATE month, LONG code) {
  if (code <= 31 && code != 0) return GetDateOnly(GDO_MONTH_FIRST, month) + (code - 1);
  if (code == 0) return GetDateOnly(GDO_MONTH_LAST, month);
  if (code == 32) return GetDateOnly(GDO_MONTH_LAST, month) - 1;
  if (code >= 101) return GetDateOnly(GDO_MONTH_LAST, month) + (code - 100);
  return month;
}

// Drops the time after split_date has rounded to whole seconds, so a time less than half a second
// before midnight yields the next day. A date out of range comes back unchanged.
DATE RetDateOnly(DATE date) {
  DayTime dt;
  if (!varimo::split_date(date, &dt)) return date;
  return varimo::make_date(dt.day);
}

int GetLastDayOfMonth(int year, int month) { return com::days_in_month(year, month); }

// Counts the unit boundaries between a and b, not full units elapsed, and is negative when b is
// earlier. From 31 December to 1 January is one day, one month, one quarter and one year.
LONGLONG BroDateDiff(int unit, DATE a, DATE b) {
  DayTime da, db;
  DateParts pa, pb;
  if (!varimo::split_date(a, &da) || !varimo::split_date(b, &db) || !com::parts_from_date(a, &pa) ||
      !com::parts_from_date(b, &pb))
    throw std::invalid_argument("BroDateDiff: invalid date");
  const int64_t days = db.day - da.day;
  switch (unit) {
    case BRO_DATEDIFF_DAY: return days;
    case BRO_DATEDIFF_MONTH:
      return (int64_t(pb.year) * 12 + pb.month) - (int64_t(pa.year) * 12 + pa.month);
    case BRO_DATEDIFF_YEAR: return int64_t(pb.year) - pa.year;
    case BRO_DATEDIFF_QUARTER:
      return (int64_t(pb.year) * 4 + (pb.month - 1) / 3) - (int64_t(pa.year) * 4 + (pa.month - 1) / 3);
    // From Saturday, day 0, to Sunday, day 1, the result is 0 - (-1) = 1 week; plain division
    // would give 0 for both days.
    case BRO_DATEDIFF_WEEK:
      // Day 1 (1899-12-31) was a Sunday, the first day of its week.
      return varimo::floor_div(db.day - 1, 7) - varimo::floor_div(da.day - 1, 7);
    // From 23:30 to 00:15 the next day this is 24 + 0 - 23 = 1, the one full hour passed on the
    // clock.
    case BRO_DATEDIFF_HOUR: return days * 24 + db.second / 3600 - da.second / 3600;
    case BRO_DATEDIFF_MINUTE: return days * 1440 + db.second / 60 - da.second / 60;
    case BRO_DATEDIFF_SECOND: return days * 86400 + db.second - da.second;
    default: throw std::invalid_argument("BroDateDiff: unknown unit");
  }
}

// CBroOleDateTime

CBroOleDateTime::CBroOleDateTime(DATE date) { *this = date; }

CBroOleDateTime::CBroOleDateTime(const VARIANT& value) {
  const VARIANT* v = &value;
  // The reference is followed before the type test, so an empty value behind it also ends up as
  // null and not as invalid.
  if (v->vt == (VT_BYREF | VT_VARIANT) && v->pvarVal) v = v->pvarVal;
  if (v->vt == VT_EMPTY || v->vt == VT_NULL) {
    m_dt = 0;
    status_ = null;
    return;
  }
  VARIANT date;
  VariantInit(&date);
  if (SUCCEEDED(VariantChangeType(&date, v, 0, VT_DATE)) && date.vt == VT_DATE) {
    *this = date.date;
  } else {
    m_dt = 0;
    status_ = invalid;
  }
  VariantClear(&date);
}

CBroOleDateTime::CBroOleDateTime(int year, int month, int day, int hour, int minute, int second) {
  SetDateTime(year, month, day, hour, minute, second);
}

// The value is kept even when it is out of range; only the status tells. Other setters assign
// through here to have their result checked.
CBroOleDateTime& CBroOleDateTime::operator=(DATE date) {
  m_dt = date;
  DayTime dt;
  status_ = varimo::split_date(date, &dt) ? valid : invalid;
  return *this;
}

namespace {
// Being local to the function, the source exists by the time it is first set or asked for,
// whatever the order in which other static objects are built.
std::function<DATE()>& current_date_source() {
  static std::function<DATE()> source;
  return source;
}
}  // namespace

void CBroOleDateTime::SetCurrentDateSource(std::function<DATE()> today) { current_date_source() = std::move(today); }

CBroOleDateTime CBroOleDateTime::GetCurrentDate() {
  // An empty source falls through to the clock. A set source is taken as it comes, without cutting
  // off a time of day; GetCurrentTime does not ask it.
  if (const auto& source = current_date_source()) return CBroOleDateTime(source());
  std::tm tm = local_now();
  return CBroOleDateTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

CBroOleDateTime CBroOleDateTime::GetCurrentTime() {
  std::tm tm = local_now();
  // A leap second counts as the last second of its minute.
  return CBroOleDateTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                         tm.tm_sec > 59 ? 59 : tm.tm_sec);
}

int CBroOleDateTime::GetLastDayOfMonth(int year, int month) { return com::days_in_month(year, month); }

namespace {
// The one reader behind the part getters: the member pointer picks the field, and -1 stands for a
// null or invalid date.
int part(const CBroOleDateTime& d, int DateParts::*field) {
  DateParts p;
  if (!d.IsValid() || !com::parts_from_date(d.m_dt, &p)) return -1;
  return p.*field;
}
}  // namespace

int CBroOleDateTime::GetYear() const { return part(*this, &DateParts::year); }
int CBroOleDateTime::GetMonth() const { return part(*this, &DateParts::month); }
int CBroOleDateTime::GetDay() const { return part(*this, &DateParts::day); }
int CBroOleDateTime::GetHour() const { return part(*this, &DateParts::hour); }
int CBroOleDateTime::GetMinute() const { return part(*this, &DateParts::minute); }
int CBroOleDateTime::GetSecond() const { return part(*this, &DateParts::second); }

int CBroOleDateTime::GetDayOfWeek() const {
  DayTime dt;
  if (!IsValid() || !varimo::split_date(m_dt, &dt)) return -1;
  // With day 0 a Saturday, (0 + 6) % 7 + 1 = 7. The second modulo in day_of_week keeps days before
  // that from going negative.
  return day_of_week(dt.day);
}

int CBroOleDateTime::GetLastDayOfMonth() const {
  DateParts p;
  if (!IsValid() || !com::parts_from_date(m_dt, &p)) return -1;
  return com::days_in_month(p.year, p.month);
}

int CBroOleDateTime::SetDate(int year, int month, int day) { return SetDateTime(year, month, day, 0, 0, 0); }

// Returns 0 on success and 1 on failure, where the old value is replaced by 0 and not kept.
int CBroOleDateTime::SetDateTime(int year, int month, int day, int hour, int minute, int second) {
  if (!com::date_from_parts(year, month, day, hour, minute, second, &m_dt)) {
    m_dt = 0;
    status_ = invalid;
    return 1;
  }
  status_ = valid;
  return 0;
}

// Splits first because the sign matters: -1.25 is 06:00, and two days later is 1.25, while -1.25 +
// 2 = 0.75 would be 18:00. A value that is not valid stays as it is.
CBroOleDateTime& CBroOleDateTime::AddDays(int days) {
  DayTime dt;
  if (!IsValid() || !varimo::split_date(m_dt, &dt)) return *this;
  return *this = varimo::make_date(dt.day + days, dt.second);
}

CBroOleDateTime& CBroOleDateTime::AddMonths(int months) {
  DateParts p;
  if (!IsValid() || !com::parts_from_date(m_dt, &p)) return *this;
  // Counts months from year 0 with January as 0. One month back from January 2024 is 24287, which
  // splits into year 2023 and remainder 11, December.
  const int64_t index = int64_t(p.year) * 12 + (p.month - 1) + months;
  const int64_t year = varimo::floor_div(index, 12);
  const int month = static_cast<int>(index - year * 12) + 1;
  // This comes before the narrowing to int, as a large step can leave the calendar. The old m_dt
  // stays, but the status turns invalid.
  if (year < 100 || year > 9999) {
    status_ = invalid;
    return *this;
  }
  p.year = static_cast<int>(year);
  p.month = month;
  // Keeps the day within the new month: 31 January plus one month is the last day of February.
  // Another month then starts from that day, not from the 31st.
  p.day = std::min(p.day, com::days_in_month(p.year, month));
  DATE moved = 0;
  com::date_from_parts(p, &moved);
  return *this = moved;
}

// Years become months so that 29 February is shortened in the same way. The clamp prevents int
// overflow, and a clamped step still lands far outside the years AddMonths accepts.
CBroOleDateTime& CBroOleDateTime::AddYears(int years) {
  return AddMonths(static_cast<int>(std::clamp<int64_t>(int64_t(years) * 12, INT32_MIN, INT32_MAX)));
}

// Polish weekday names from Sunday, whatever the C library's locale.
constexpr const wchar_t* kWeekdays[] = {L"niedziela", L"poniedziałek", L"wtorek", L"środa",
                                        L"czwartek",  L"piątek",       L"sobota"};
constexpr const wchar_t* kWeekdaysShort[] = {L"nie", L"pon", L"wto", L"śro", L"czw", L"pią", L"sob"};

std::wstring CBroOleDateTime::Format(const wchar_t* format) const {
  DateParts p;
  if (!format || !IsValid() || !com::parts_from_date(m_dt, &p)) return {};
  std::wstring out;
  // Pads with zeros up to the width but does not cut: 5 at width 2 becomes 05, and a longer number
  // is written whole.
  auto num = [&out](int value, int width) {
    std::wstring s = std::to_wstring(value);
    if (s.size() < size_t(width)) out.append(size_t(width) - s.size(), L'0');
    out += s;
  };
  for (const wchar_t* c = format; *c; ++c) {
    // A percent sign at the very end has no letter after it and is copied as text, which also
    // keeps the next step from running past the terminator.
    if (*c != L'%' || !c[1]) {
      out += *c;
      continue;
    }
    switch (*++c) {
      case L'Y': num(p.year, 4); break;
      case L'm': num(p.month, 2); break;
      case L'd': num(p.day, 2); break;
      case L'H': num(p.hour, 2); break;
      case L'M': num(p.minute, 2); break;
      case L'S': num(p.second, 2); break;
      case L'A': case L'a': {
        const int w = GetDayOfWeek();
        if (w >= 1 && w <= 7) out += (*c == L'A' ? kWeekdays : kWeekdaysShort)[w - 1];
        break;
      }
      case L'%': out += L'%'; break;
      default: out += L'%'; out += *c; break;
    }
  }
  return out;
}

// CCalendarUtils

int CCalendarUtils::GetLastDayOfMonth(int year, int month) { return com::days_in_month(year, month); }

// Takes an index from 0, so 0 gives Styczeń, while NazwaMiesiaca counts from 1. An index outside
// the year gives empty text.
std::wstring CCalendarUtils::GetPolishMonthName(int monthIndex) {
  return capitalised(varimo::polish_month_name(monthIndex + 1, varimo::MonthForm::Nominative));
}

std::wstring NazwaMiesiaca(int month, int /*form*/) {
  return capitalised(varimo::polish_month_name(month, varimo::MonthForm::Nominative));
}
