/*
 * Turns a cell's stored minutes into text and typed text back into a value, and maps class names
 * to control ids and ids to new controls. CBroGXTimeStaticBase does the shared work: DisplayText
 * brings a value to a whole number without its sign for the subclass's Minutes, and UserValue
 * strips spaces and sign before the subclass's Parse. Parse reports a refusal by a non-empty
 * Polish text and success by an empty one. The value is written after the last check, so a refusal
 * leaves it alone.
 */
#include "varimo/grid_timecells.h"

#include <cmath>
#include <cwctype>

#include "platform/com/error.h"

#include <algorithm>
#include <vector>

namespace varimo {

UINT TimeCellControlId(std::wstring_view className) {
  if (className == L"CBroGXTimeStatic") return kTimeStaticControl;
  if (className == L"CBroGXTimeDGMStatic") return kTimeDGMStaticControl;
  if (className == L"CBroGXTimeGMStatic") return kTimeGMStaticControl;
  return 0;
}

// The 0 that TimeCellControlId gives for an unknown name falls into the default branch, so
// chaining the two yields null, which the caller has to check.
std::unique_ptr<CGridCellControl> MakeTimeCellControl(UINT id) {
  switch (id) {
    case kTimeStaticControl: return std::make_unique<CBroGXTimeStatic>();
    case kTimeDGMStaticControl: return std::make_unique<CBroGXTimeDGMStatic>();
    case kTimeGMStaticControl: return std::make_unique<CBroGXTimeGMStatic>();
    default: return nullptr;
  }
}

}  // namespace varimo

namespace {

// The value as it stands; "" for one that has no text.
std::wstring as_it_stands(const com::Variant& v) {
  try {
    return v.to_wstring();
  } catch (const com::com_error&) {
    return {};
  }
}

std::wstring two(int64_t n) { return (n < 10 ? L"0" : L"") + std::to_wstring(n); }

constexpr int64_t kMostMinutes = INT32_MAX;
const wchar_t kTooLong[] = L"Czas jest za długi.";
const wchar_t kMinutesBelow60[] = L"Minut może być najwyżej 59.";

void skip_spaces(std::wstring_view& t) {
  while (!t.empty() && std::iswspace(t.front())) t.remove_prefix(1);
}

// Reads the leading digits; false when there are none or they overflow.
bool read_number(std::wstring_view& t, int64_t* n, bool* tooLong) {
  size_t i = 0;
  *n = 0;
  for (; i < t.size() && t[i] >= L'0' && t[i] <= L'9'; ++i) {
    *n = *n * 10 + (t[i] - L'0');
    // Checked after each digit: *n was at most INT32_MAX before it was multiplied by 10, so the
    // 64-bit sum can't overflow however long the run of digits is.
    if (*n > kMostMinutes) {
      *tooLong = true;
      return false;
    }
  }
  t.remove_prefix(i);
  return i > 0;
}

// Parts "<n> unit" in the order of the units given (each at most once, at
// least one); units without case. The numbers by unit, -1 for a part not given.
std::wstring parts(std::wstring_view t, std::wstring_view units, std::vector<int64_t>* out,
                   const std::wstring& form) {
  out->assign(units.size(), -1);
  size_t next = 0;
  bool any = false;
  for (skip_spaces(t); !t.empty(); skip_spaces(t)) {
    int64_t n = 0;
    bool tooLong = false;
    if (!read_number(t, &n, &tooLong)) return tooLong ? kTooLong : form;
    skip_spaces(t);
    if (t.empty()) return form;
    // The position in units gives both the slot in out and the order. With "dgm", "4 g 2 d" sets
    // next to 2 after g, then finds d at 0 and is refused; "1 d 1 d" fails alike, as 0 < 1.
    const size_t unit = units.find(static_cast<wchar_t>(std::towlower(t.front())));
    if (unit == std::wstring_view::npos || unit < next) return form;
    t.remove_prefix(1);
    (*out)[unit] = n;
    next = unit + 1;
    any = true;
  }
  return any ? std::wstring() : form;
}

}  // namespace

std::wstring CBroGXTimeStaticBase::DisplayText(const VARIANT& value) {
  com::Variant v(value);
  if (v.is_empty_or_null()) return {};
  double minutes = 0;
  if (v.vt == VT_DATE) {
    // The time of day; the day part counts for nothing.
    const double d = std::fabs(static_cast<const VARIANT&>(v).date);
    minutes = std::round((d - std::floor(d)) * 1440);
    // Rounding can reach a full day: 23:59:40 is 1439.67 minutes, rounded to 1440, and shows as
    // 00:00 instead of 24:00.
    if (minutes >= 1440) minutes = 0;
  } else {
    com::Variant number;
    if (FAILED(v.change_type(VT_R8, &number))) return as_it_stands(v);
    minutes = static_cast<const VARIANT&>(number).dblVal;
  }
  // Beyond this no whole minute is exact in a double.
  if (!std::isfinite(minutes) || std::fabs(minutes) >= 9.0e15) return as_it_stands(v);
  const int64_t n = std::llround(minutes);
  // The sign is taken off first, as / and % on a negative number would carry a minus into the
  // parts: -90 becomes "-" and Minutes(90).
  return n < 0 ? L"-" + Minutes(-n) : Minutes(n);
}

std::wstring CBroGXTimeStaticBase::UserValue(std::wstring_view text, com::Variant* value) {
  while (!text.empty() && std::iswspace(text.front())) text.remove_prefix(1);
  while (!text.empty() && std::iswspace(text.back())) text.remove_suffix(1);
  // The kind of value held decides what the text means; a null pointer skips the date branch and
  // the write, so the text is merely checked.
  const bool isDate = value && value->vt == VT_DATE;
  if (text.empty()) {
    if (isDate) return L"Wpisz godzinę dnia.";
    if (value) *value = com::Variant::null();
    return {};
  }
  const bool negative = text.front() == L'-';
  if (negative) text.remove_prefix(1);
  int64_t minutes = 0;
  std::wstring why = Parse(text, &minutes);
  if (!why.empty()) return why;
  // The hh:mm Parse bounds its hours but not the total: 40000000:00 is 2400000000 minutes and is
  // stopped here, before the cast to int32_t below.
  if (minutes > kMostMinutes) return kTooLong;
  if (negative) minutes = -minutes;
  if (isDate) {
    if (minutes < 0 || minutes >= 1440) return L"Godzina dnia musi leżeć między 00:00 a 23:59.";
    // The day stays; its time becomes the one typed (a day before 1899-12-30
    // counts its time away from zero).
    const double d = static_cast<const VARIANT&>(*value).date;
    // For -2.5 and 18:00: floor(2.5) + 0.75 is 2.75, stored as -2.75.
    const double day = std::floor(std::fabs(d)) + static_cast<double>(minutes) / 1440;
    *value = com::Variant::from_date(d < 0 ? -day : day);
    return {};
  }
  if (value) *value = com::Variant(static_cast<int32_t>(minutes));
  return {};
}

std::wstring CBroGXTimeStatic::Minutes(int64_t m) const { return two(m / 60) + L":" + two(m % 60); }

std::wstring CBroGXTimeStatic::Parse(std::wstring_view t, int64_t* minutes) const {
  const std::wstring form = L"Wpisz czas w postaci gg:mm, np. 01:30.";
  int64_t h = 0, m = 0;
  bool tooLong = false;
  if (!read_number(t, &h, &tooLong)) return tooLong ? kTooLong : form;
  if (t.empty() || t.front() != L':') return form;
  t.remove_prefix(1);
  // Taken before read_number consumes the text, so that "1:005" is refused although its value is
  // 5; one digit is enough, "1:5" is 65 minutes.
  const size_t digits = t.size();
  if (!read_number(t, &m, &tooLong) || !t.empty() || digits > 2) return form;
  if (m >= 60) return kMinutesBelow60;
  *minutes = h * 60 + m;
  return {};
}

// day_ is a divisor in Minutes and must not be 0.
CBroGXTimeDGMStatic::CBroGXTimeDGMStatic(LONG minutesPerDay) : day_(minutesPerDay >= 1 ? minutesPerDay : 480) {}

std::wstring CBroGXTimeDGMStatic::Minutes(int64_t m) const {
  const int64_t days = m / day_, rest = m % day_;
  return std::to_wstring(days) + L" d " + std::to_wstring(rest / 60) + L" g " + std::to_wstring(rest % 60) + L" m";
}

std::wstring CBroGXTimeDGMStatic::Parse(std::wstring_view t, int64_t* minutes) const {
  std::vector<int64_t> n;
  std::wstring why = parts(t, L"dgm", &n, L"Wpisz czas w postaci dni, godzin i minut, np. 2 d 4 g 30 m.");
  if (!why.empty()) return why;
  const int64_t days = std::max<int64_t>(n[0], 0), hours = std::max<int64_t>(n[1], 0), rest = std::max<int64_t>(n[2], 0);
  if (rest >= 60) return kMinutesBelow60;
  // Hours are not carried into days: at 480, 7 g 59 m (479) passes and 8 g is refused. Minutes
  // keeps its remainder below day_, so the text it shows passes here.
  if (hours * 60 + rest >= day_)
    return L"Godziny i minuty muszą być krótsze niż dzień pracy (" + std::to_wstring(day_ / 60) + L" g " +
           std::to_wstring(day_ % 60) + L" m).";
  const int64_t total = days * day_ + hours * 60 + rest;  // days below 2^31, a day below 2^31 minutes: no overflow
  if (total > kMostMinutes) return kTooLong;
  *minutes = total;
  return {};
}

std::wstring CBroGXTimeGMStatic::Minutes(int64_t m) const {
  return std::to_wstring(m / 60) + L" g " + std::to_wstring(m % 60) + L" m";
}

std::wstring CBroGXTimeGMStatic::Parse(std::wstring_view t, int64_t* minutes) const {
  std::vector<int64_t> n;
  std::wstring why = parts(t, L"gm", &n, L"Wpisz czas w postaci godzin i minut, np. 27 g 30 m.");
  if (!why.empty()) return why;
  const int64_t hours = std::max<int64_t>(n[0], 0), rest = std::max<int64_t>(n[1], 0);
  if (rest >= 60) return kMinutesBelow60;
  if (hours * 60 + rest > kMostMinutes) return kTooLong;
  *minutes = hours * 60 + rest;
  return {};
}
