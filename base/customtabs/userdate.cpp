/*
 * Parses a date, a time or both, as typed by a user, into an OLE DATE. A Reader moves once through
 * the trimmed text, and each step refuses the input at the first character that does not fit.
 * Calendar limits are checked at the end, before the parts are combined.
 */
#include "base/customtabs/userdate.h"

#include <cwctype>
#include <vector>

#include "platform/com/datetime.h"

namespace {

struct Reader {
  std::wstring_view t;
  size_t at = 0;
  bool done() const { return at >= t.size(); }
  wchar_t peek() const { return done() ? 0 : t[at]; }
  // Digits: at least one, at most max; their count in n.
  bool number(int max, int* value, int* n) {
    int v = 0, k = 0;
    while (!done() && std::iswdigit(t[at]) && k < max) {
      v = v * 10 + (t[at] - L'0');
      ++at;
      ++k;
    }
    // A digit left over after max digits is refused, not split off: "123" with max 2 fails.
    if (k == 0 || (!done() && std::iswdigit(t[at]))) return false;
    *value = v;
    *n = k;
    return true;
  }
};

bool is_date_separator(wchar_t c) { return c == L'.' || c == L'-' || c == L'/'; }

bool read_time(Reader& r, int* h, int* m, int* s) {
  int n = 0;
  if (!r.number(2, h, &n) || r.peek() != L':') return false;
  ++r.at;
  // Minutes and seconds need two digits while the hour may have one, so "7:05" passes and "7:5"
  // does not.
  if (!r.number(2, m, &n) || n != 2) return false;
  *s = 0;
  if (r.peek() == L':') {
    ++r.at;
    if (!r.number(2, s, &n) || n != 2) return false;
  }
  return r.done() && *h < 24 && *m < 60 && *s < 60;
}

}  // namespace

bool ParseUserDateTime(std::wstring_view text, DATE* out) {
  if (!out) return false;
  while (!text.empty() && std::iswspace(text.front())) text.remove_prefix(1);
  while (!text.empty() && std::iswspace(text.back())) text.remove_suffix(1);
  if (text.empty()) return false;
  Reader r{text};
  int hour = 0, minute = 0, second = 0;
  // A time alone.
  if (text.find(L':') != std::wstring_view::npos && text.find(L' ') == std::wstring_view::npos &&
      text.find_first_of(L".-/") == std::wstring_view::npos) {
    if (!read_time(r, &hour, &minute, &second)) return false;
    // 30 December 1899 is day zero of an OLE DATE, so "12:00" gives 0.5.
    return com::date_from_parts(1899, 12, 30, hour, minute, second, out);
  }
  int a = 0, b = 0, c = 0, na = 0, nb = 0, nc = 0;
  if (!r.number(4, &a, &na) || !is_date_separator(r.peek())) return false;
  const wchar_t sep = r.peek();
  ++r.at;
  if (!r.number(2, &b, &nb) || r.peek() != sep) return false;
  ++r.at;
  if (!r.number(4, &c, &nc)) return false;
  int year = 0, month = 0, day = 0;
  if (na == 4) {  // year first
    if (nc > 2) return false;
    year = a;
    month = b;
    day = c;
  } else {
    if (na > 2 || (nc != 2 && nc != 4)) return false;
    day = a;
    month = b;
    // Two-digit years turn at 30: 29 becomes 2029 and 30 becomes 1930.
    year = nc == 2 ? (c < 30 ? 2000 + c : 1900 + c) : c;
  }
  if (!r.done()) {
    if (r.peek() != L' ') return false;
    while (r.peek() == L' ') ++r.at;
    if (!read_time(r, &hour, &minute, &second)) return false;
  }
  // The month must be in range before it indexes kDays below.
  if (month < 1 || month > 12 || day < 1) return false;
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  if (day > kDays[month - 1] + (month == 2 && leap ? 1 : 0)) return false;
  DATE d = 0;
  if (!com::date_from_parts(year, month, day, hour, minute, second, &d)) return false;
  *out = d;
  return true;
}
