#include "varimo/dates.h"

#include <algorithm>
#include <cmath>
#include <cwctype>
#include <ctime>
#include <stdexcept>

namespace varimo {
namespace {

constexpr int32_t kSecondsPerDay = 86400;
// days_from_civil(1970, 1, 1) relative to 1899-12-30.
constexpr int64_t kUnixEpochDay = 25569;

// Floor division for the week count over negative day numbers.
int64_t floor_div(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

}  // namespace

// Days of a proleptic Gregorian date counted in 400-year eras (0000-03-01 is
// the start of era 0), shifted to the OLE epoch.
int64_t days_from_civil(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468 + kUnixEpochDay;
}

void civil_from_days(int64_t days, int64_t* year, unsigned* month, unsigned* day) {
  const int64_t z = days - kUnixEpochDay + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  *year = static_cast<int64_t>(yoe) + era * 400 + (m <= 2);
  *month = m;
  *day = d;
}

bool is_leap_year(int64_t y) { return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0); }

int days_in_month(int64_t year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return month == 2 && is_leap_year(year) ? 29 : kDays[month - 1];
}

bool split_date(DATE date, DayTime* out) {
  if (!std::isfinite(date) || date < kMinDate || date > kMaxDate) return false;
  double whole = 0;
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

DATE make_date(int64_t day, int32_t second) {
  const double time = static_cast<double>(second) / kSecondsPerDay;
  return day >= 0 ? static_cast<double>(day) + time : static_cast<double>(day) - time;
}

bool date_parts(DATE date, DateParts* out) {
  DayTime dt;
  if (!split_date(date, &dt)) return false;
  int64_t y;
  unsigned m, d;
  civil_from_days(dt.day, &y, &m, &d);
  out->year = static_cast<int>(y);
  out->month = static_cast<int>(m);
  out->day = static_cast<int>(d);
  out->hour = dt.second / 3600;
  out->minute = dt.second / 60 % 60;
  out->second = dt.second % 60;
  // Day 0 (1899-12-30) was a Saturday.
  out->day_of_week = static_cast<int>(((dt.day + 6) % 7 + 7) % 7) + 1;
  return true;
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

using varimo::DateParts;
using varimo::DayTime;

namespace {

std::wstring capitalised(std::wstring text) {
  if (!text.empty()) text[0] = static_cast<wchar_t>(std::towupper(text[0]));
  return text;
}

DATE first_of(int64_t year, int month) {
  return varimo::make_date(varimo::days_from_civil(year, static_cast<unsigned>(month), 1));
}

DATE last_of(int64_t year, int month) {
  return varimo::make_date(varimo::days_from_civil(
      year, static_cast<unsigned>(month), static_cast<unsigned>(varimo::days_in_month(year, month))));
}

// The calendar parts of now, in local time.
std::tm local_now() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm;
}

}  // namespace

DATE GetDateOnly(int mode, DATE date) {
  DateParts p;
  if (!varimo::date_parts(date, &p)) return date;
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

DATE RetDateOnly(DATE date) {
  DayTime dt;
  if (!varimo::split_date(date, &dt)) return date;
  return varimo::make_date(dt.day);
}

int GetLastDayOfMonth(int year, int month) { return varimo::days_in_month(year, month); }

LONGLONG BroDateDiff(int unit, DATE a, DATE b) {
  DayTime da, db;
  DateParts pa, pb;
  if (!varimo::split_date(a, &da) || !varimo::split_date(b, &db) || !varimo::date_parts(a, &pa) ||
      !varimo::date_parts(b, &pb))
    throw std::invalid_argument("BroDateDiff: invalid date");
  const int64_t days = db.day - da.day;
  switch (unit) {
    case BRO_DATEDIFF_DAY: return days;
    case BRO_DATEDIFF_MONTH:
      return (int64_t(pb.year) * 12 + pb.month) - (int64_t(pa.year) * 12 + pa.month);
    case BRO_DATEDIFF_YEAR: return int64_t(pb.year) - pa.year;
    case BRO_DATEDIFF_QUARTER:
      return (int64_t(pb.year) * 4 + (pb.month - 1) / 3) - (int64_t(pa.year) * 4 + (pa.month - 1) / 3);
    case BRO_DATEDIFF_WEEK:
      // Day 1 (1899-12-31) was a Sunday, the first day of its week.
      return varimo::floor_div(db.day - 1, 7) - varimo::floor_div(da.day - 1, 7);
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
  if (v->vt == (VT_BYREF | VT_VARIANT) && v->pvarVal) v = v->pvarVal;
  switch (v->vt) {
    case VT_EMPTY:
    case VT_NULL: m_dt = 0; status_ = null; return;
    case VT_DATE: *this = v->date; return;
    case VT_R8: *this = v->dblVal; return;
    case VT_R4: *this = static_cast<DATE>(v->fltVal); return;
    case VT_I2: *this = static_cast<DATE>(v->iVal); return;
    case VT_I4: *this = static_cast<DATE>(v->lVal); return;
    case VT_BYREF | VT_DATE:
      if (v->pdate) {
        *this = *v->pdate;
        return;
      }
      break;
    default: break;
  }
  m_dt = 0;
  status_ = invalid;
}

CBroOleDateTime::CBroOleDateTime(int year, int month, int day, int hour, int minute, int second) {
  SetDateTime(year, month, day, hour, minute, second);
}

CBroOleDateTime& CBroOleDateTime::operator=(DATE date) {
  m_dt = date;
  DayTime dt;
  status_ = varimo::split_date(date, &dt) ? valid : invalid;
  return *this;
}

CBroOleDateTime CBroOleDateTime::GetCurrentDate() {
  std::tm tm = local_now();
  return CBroOleDateTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

CBroOleDateTime CBroOleDateTime::GetCurrentTime() {
  std::tm tm = local_now();
  // A leap second counts as the last second of its minute.
  return CBroOleDateTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                         tm.tm_sec > 59 ? 59 : tm.tm_sec);
}

int CBroOleDateTime::GetLastDayOfMonth(int year, int month) { return varimo::days_in_month(year, month); }

namespace {
int part(const CBroOleDateTime& d, int DateParts::*field) {
  DateParts p;
  if (!d.IsValid() || !varimo::date_parts(d.m_dt, &p)) return -1;
  return p.*field;
}
}  // namespace

int CBroOleDateTime::GetYear() const { return part(*this, &DateParts::year); }
int CBroOleDateTime::GetMonth() const { return part(*this, &DateParts::month); }
int CBroOleDateTime::GetDay() const { return part(*this, &DateParts::day); }
int CBroOleDateTime::GetHour() const { return part(*this, &DateParts::hour); }
int CBroOleDateTime::GetMinute() const { return part(*this, &DateParts::minute); }
int CBroOleDateTime::GetSecond() const { return part(*this, &DateParts::second); }
int CBroOleDateTime::GetDayOfWeek() const { return part(*this, &DateParts::day_of_week); }

int CBroOleDateTime::GetLastDayOfMonth() const {
  DateParts p;
  if (!IsValid() || !varimo::date_parts(m_dt, &p)) return -1;
  return varimo::days_in_month(p.year, p.month);
}

int CBroOleDateTime::SetDate(int year, int month, int day) { return SetDateTime(year, month, day, 0, 0, 0); }

int CBroOleDateTime::SetDateTime(int year, int month, int day, int hour, int minute, int second) {
  const bool ok = year >= 100 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
                  day <= varimo::days_in_month(year, month) && hour >= 0 && hour < 24 && minute >= 0 &&
                  minute < 60 && second >= 0 && second < 60;
  if (!ok) {
    m_dt = 0;
    status_ = invalid;
    return 1;
  }
  m_dt = varimo::make_date(varimo::days_from_civil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)),
                           hour * 3600 + minute * 60 + second);
  status_ = valid;
  return 0;
}

CBroOleDateTime& CBroOleDateTime::AddDays(int days) {
  DayTime dt;
  if (!IsValid() || !varimo::split_date(m_dt, &dt)) return *this;
  return *this = varimo::make_date(dt.day + days, dt.second);
}

CBroOleDateTime& CBroOleDateTime::AddMonths(int months) {
  DayTime dt;
  DateParts p;
  if (!IsValid() || !varimo::split_date(m_dt, &dt) || !varimo::date_parts(m_dt, &p)) return *this;
  const int64_t index = int64_t(p.year) * 12 + (p.month - 1) + months;
  const int64_t year = varimo::floor_div(index, 12);
  const int month = static_cast<int>(index - year * 12) + 1;
  if (year < 100 || year > 9999) {
    status_ = invalid;
    return *this;
  }
  const int day = std::min(p.day, varimo::days_in_month(year, month));
  return *this = varimo::make_date(
             varimo::days_from_civil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)), dt.second);
}

CBroOleDateTime& CBroOleDateTime::AddYears(int years) {
  return AddMonths(static_cast<int>(std::clamp<int64_t>(int64_t(years) * 12, INT32_MIN, INT32_MAX)));
}

std::wstring CBroOleDateTime::Format(const wchar_t* format) const {
  DateParts p;
  if (!format || !IsValid() || !varimo::date_parts(m_dt, &p)) return {};
  std::wstring out;
  auto num = [&out](int value, int width) {
    std::wstring s = std::to_wstring(value);
    if (s.size() < size_t(width)) out.append(size_t(width) - s.size(), L'0');
    out += s;
  };
  for (const wchar_t* c = format; *c; ++c) {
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
      case L'%': out += L'%'; break;
      default: out += L'%'; out += *c; break;
    }
  }
  return out;
}

// CCalendarUtils

int CCalendarUtils::GetLastDayOfMonth(int year, int month) { return varimo::days_in_month(year, month); }

std::wstring CCalendarUtils::GetPolishMonthName(int monthIndex) {
  return capitalised(varimo::polish_month_name(monthIndex + 1, varimo::MonthForm::Nominative));
}

std::wstring NazwaMiesiaca(int month, int /*form*/) {
  return capitalised(varimo::polish_month_name(month, varimo::MonthForm::Nominative));
}
