// Column types, text, dates, money and value conversions.
#include <charconv>
#include <cmath>
#include <cstring>

#include "platform/db/internal.h"

namespace db::detail {

// Raises the data layer's error as a com_error and never returns, so a function may end in a call
// to it without a return value, as type_from_ado does.
[[noreturn]] void fail(HRESULT hr, std::wstring_view description) {
  throw com::com_error(hr, std::wstring(description));
}

namespace {
std::string lower_ascii(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return r;
}
TypeInfo make(LONG type, VARTYPE vt, LONG size, LONG attrs) { return TypeInfo{type, vt, size, attrs}; }
}  // namespace

// Goes by the variant kind, not the type code, so a GUID column counts as text too: both mappings
// below give it VT_BSTR.
bool is_text(const TypeInfo& t) { return t.vt == VT_BSTR; }

// Maps a declared column type to its TypeInfo by the lower-cased word before the parenthesis, plus
// the length inside it. "NVARCHAR(50) NOT NULL" gives the name nvarchar and length 50, hence
// adVarWChar of size 50. An empty or unknown declaration gives a default TypeInfo rather than an
// error, so the caller has to tell that case apart.
TypeInfo type_from_decl(std::string_view decl) {
  std::string s = lower_ascii(decl);
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  s.erase(0, b);
  size_t paren = s.find('(');
  std::string name = s.substr(0, paren);
  while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.pop_back();
  // Drops what follows the type word when there is no parenthesis: "int not null" becomes "int".
  // "double precision" is the one name kept with its space.
  if (size_t sp = name.find(' '); sp != std::string::npos && name != "double precision") name.erase(sp);
  LONG length = -1;  // -1: none given, 0: max
  if (paren != std::string::npos) {
    std::string_view inner(s);
    inner.remove_prefix(paren + 1);
    while (!inner.empty() && inner.front() == ' ') inner.remove_prefix(1);
    if (inner.substr(0, 3) == "max") {
      length = 0;
    } else {
      long n = 0;
      // Parsing stops at the first non-digit, so "18,4)" reads as 18. Zero, a negative number or
      // one not below kLongSize leaves length at -1, which the lambdas below treat like max.
      auto r = std::from_chars(inner.data(), inner.data() + inner.size(), n);
      if (r.ec == std::errc() && n > 0 && n < kLongSize) length = static_cast<LONG>(n);
    }
  }
  auto text = [&](LONG type, LONG long_type, bool fixed) {
    // No length: a "(max)" column whose length the dialect left out.
    if (length <= 0) return make(long_type, VT_BSTR, kLongSize, adFldLong);
    return make(type, VT_BSTR, length, fixed ? adFldFixed : 0);
  };
  // As for text, a missing or max length turns the column into the long type; only adBinary with a
  // length is marked fixed.
  auto binary = [&](LONG type) {
    if (length <= 0) return make(adLongVarBinary, VT_ARRAY | VT_UI1, kLongSize, adFldLong);
    return make(type, VT_ARRAY | VT_UI1, length, type == adBinary ? adFldFixed : 0);
  };
  if (name == "int" || name == "integer") return make(adInteger, VT_I4, 4, adFldFixed);
  if (name == "smallint") return make(adSmallInt, VT_I2, 2, adFldFixed);
  if (name == "tinyint") return make(adUnsignedTinyInt, VT_UI1, 1, adFldFixed);
  if (name == "bigint") return make(adBigInt, VT_I8, 8, adFldFixed);
  if (name == "bit" || name == "boolean") return make(adBoolean, VT_BOOL, 2, adFldFixed);
  if (name == "money" || name == "smallmoney") return make(adCurrency, VT_CY, 8, adFldFixed);
  // Exact decimals are held as doubles too, so the precision and scale of "decimal(18,4)" play no
  // part in the result.
  if (name == "float" || name == "real" || name == "double" || name == "double precision" ||
      name == "decimal" || name == "numeric")
    return make(adDouble, VT_R8, 8, adFldFixed);
  if (name == "datetime" || name == "date" || name == "smalldatetime" || name == "datetime2")
    return make(adDBTimeStamp, VT_DATE, 16, adFldFixed);
  if (name == "nvarchar") return text(adVarWChar, adLongVarWChar, false);
  if (name == "varchar") return text(adVarChar, adLongVarChar, false);
  if (name == "nchar") return text(adWChar, adLongVarWChar, true);
  if (name == "char") return text(adChar, adLongVarChar, true);
  if (name == "ntext") return make(adLongVarWChar, VT_BSTR, kLongSize, adFldLong);
  if (name == "text") return make(adLongVarChar, VT_BSTR, kLongSize, adFldLong);
  if (name == "uniqueidentifier") return make(adGUID, VT_BSTR, 16, adFldFixed);
  if (name == "varbinary") return binary(adVarBinary);
  if (name == "binary") return binary(adBinary);
  if (name == "image" || name == "blob") return make(adLongVarBinary, VT_ARRAY | VT_UI1, kLongSize, adFldLong);
  return {};
}

// Builds the TypeInfo for a field given by type code. size matters only for text and binary; the
// other types have a fixed width of their own. Unlike type_from_decl, it keeps the caller's type
// code when size is zero or less and marks the field long only through its size and attributes,
// and it raises an error for an unknown type.
TypeInfo type_from_ado(LONG type, LONG size) {
  auto text = [&](LONG t, bool fixed) {
    bool is_long = t == adLongVarChar || t == adLongVarWChar || size <= 0;
    return make(t, VT_BSTR, is_long ? kLongSize : size, is_long ? adFldLong : (fixed ? adFldFixed : 0));
  };
  switch (type) {
    case adInteger: return make(type, VT_I4, 4, adFldFixed);
    case adSmallInt: return make(type, VT_I2, 2, adFldFixed);
    case adTinyInt: return make(type, VT_I2, 1, adFldFixed);
    case adUnsignedTinyInt: return make(type, VT_UI1, 1, adFldFixed);
    case adBigInt: return make(type, VT_I8, 8, adFldFixed);
    case adBoolean: return make(type, VT_BOOL, 2, adFldFixed);
    case adCurrency: return make(type, VT_CY, 8, adFldFixed);
    case adSingle:
    case adDouble:
    case adNumeric: return make(type, VT_R8, 8, adFldFixed);
    case adDate:
    case adDBDate:
    case adDBTimeStamp: return make(type, VT_DATE, type == adDate ? 8 : 16, adFldFixed);
    case adBSTR:
    case adVarChar:
    case adVarWChar:
    case adLongVarChar:
    case adLongVarWChar: return text(type, false);
    case adChar:
    case adWChar: return text(type, true);
    case adGUID: return make(type, VT_BSTR, 16, adFldFixed);
    case adBinary:
    case adVarBinary:
    case adLongVarBinary:
      return make(type, VT_ARRAY | VT_UI1, size > 0 && type != adLongVarBinary ? size : kLongSize,
                  size > 0 && type != adLongVarBinary ? 0 : adFldLong);
    case adVariant: return make(type, VT_VARIANT, 16, 0);
    default: fail(ADO_E_INVALIDARGUMENT, L"Unsupported field type " + std::to_wstring(type) + L".");
  }
}

// ---- case folding

wchar_t fold(wchar_t c) {
  // Folds one character to exactly one character by fixed ranges, independent of the locale;
  // iequal relies on that when it compares lengths first. Characters outside the ranges below come
  // back unchanged.
  if (c < 0x80) return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c + 32) : c;
  // In Latin-1 the capitals lie 32 below their small letters. U+00D7, the multiplication sign,
  // sits among them but is no letter.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<wchar_t>(c + 32);
  if (c >= 0x100 && c <= 0x17F) {
    // In these two stretches the capital has the odd code and the small letter follows it: U+0141
    // becomes U+0142. In the rest of the block the capital is even, as U+0100 with U+0101.
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) ? static_cast<wchar_t>(c + 1) : c;
    // These do not follow the pairing. Without this line the even ones would be moved to an
    // unrelated neighbour, for instance U+0178 to U+0179.
    if (c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149 || c == 0x178 || c == 0x17F) return c;
    return (c & 1) ? c : static_cast<wchar_t>(c + 1);
  }
  if (c >= 0x410 && c <= 0x42F) return static_cast<wchar_t>(c + 32);
  return c;
}

// Agrees with icompare: true exactly when that returns 0. The length test first settles most
// unequal pairs without folding.
bool iequal(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i] && fold(a[i]) != fold(b[i])) return false;
  return true;
}

// Orders by folded character code, not by the rules of a language. When one text is the start of
// the other the shorter comes first, so "ab" sorts before "ABC".
int icompare(std::wstring_view a, std::wstring_view b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    wchar_t x = fold(a[i]), y = fold(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// ---- UTF-8

namespace {
// Decodes into out (room for len characters); returns the count.
size_t decode_utf8(const unsigned char* s, size_t len, wchar_t* out) {
  size_t n = 0, i = 0;
  while (i < len) {
    unsigned c = s[i];
    if (c < 0x80) { out[n++] = static_cast<wchar_t>(c); ++i; continue; }
    // The number of continuation bytes the lead byte calls for; -1 marks a continuation byte
    // standing where a lead byte should be. Such a byte, or a sequence cut off by the end of the
    // input, becomes one U+FFFD, and decoding resumes at the very next byte.
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
    if (extra < 0 || i + static_cast<size_t>(extra) >= len) {
      out[n++] = 0xFFFD; ++i; continue;
    }
    // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for one, two or three
    // continuation bytes. E2 82 AC starts with 2, grows to 0x82 and ends as 0x20AC.
    unsigned cp = c & (0x3F >> extra);
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      unsigned cc = s[i + k];
      if ((cc & 0xC0) != 0x80) { ok = false; break; }
      cp = (cp << 6) | (cc & 0x3F);
    }
    if (!ok) { out[n++] = 0xFFFD; ++i; continue; }
    out[n++] = static_cast<wchar_t>(cp);
    i += extra + 1;
  }
  return n;
}
}  // namespace

BSTR bstr_from_utf8(const char* s, size_t len) {
  const auto* u = reinterpret_cast<const unsigned char*>(s);
  size_t ascii = 0;
  while (ascii < len && u[ascii] < 0x80) ++ascii;
  size_t chars = ascii;  // an upper bound: one character per lead byte or stray byte
  for (size_t i = ascii; i < len; ++i)
    if ((u[i] & 0xC0) != 0x80) ++chars;
  BSTR b = SysAllocStringLen(nullptr, static_cast<UINT>(chars));
  if (!b) throw std::bad_alloc();
  for (size_t k = 0; k < ascii; ++k) b[k] = static_cast<wchar_t>(u[k]);
  // Text that is all ASCII is complete here without decoding. Empty input also ends here, with an
  // allocated empty string rather than null.
  if (ascii == len) return b;
  size_t n = ascii + decode_utf8(u + ascii, len - ascii, b + ascii);
  if (n != chars) {  // stray continuation bytes became U+FFFD: the count differs
    BSTR exact = SysAllocStringLen(b, static_cast<UINT>(n));
    SysFreeString(b);
    if (!exact) throw std::bad_alloc();
    return exact;
  }
  return b;
}

std::wstring wide(std::string_view s) {
  // One character per byte is always room enough, since each character decoded uses up at least
  // one byte; the resize then cuts the string to the real count.
  std::wstring tmp(s.size(), L'\0');
  tmp.resize(decode_utf8(reinterpret_cast<const unsigned char*>(s.data()), s.size(), tmp.data()));
  return tmp;
}

std::string utf8(std::wstring_view s) {
  // Four bytes is the longest UTF-8 form of a character, so the buffer is sized for the worst case
  // and then cut to what was written.
  std::string r(s.size() * 4, '\0');
  r.resize(encode_utf8(s, r.data()));
  return r;
}

// ---- dates

namespace {
// Days from 1970-01-01 (proleptic Gregorian).
int64_t days_from_civil(int64_t y, unsigned m, unsigned d) {
  // Counts years from March, so that a leap day is the last day of its year and shifts no later
  // month. For 1970-01-01 the year becomes 1969 with era 4, yoe 369, doy 306 and doe 135080; 4 *
  // 146097 + 135080 - 719468 gives 0.
  y -= m <= 2;
  // Rounds towards minus infinity, which plain division would not do for negative years; yoe thus
  // stays within 0 to 399.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}
// The inverse of days_from_civil: the era of 400 years, the year within it, the day of that
// March-based year, then month and day. January and February belong to the next calendar year,
// which the last line adds back.
void civil_from_days(int64_t z, int* y, int* m, int* d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // The corrections take out the leap days before dividing by 365. Day 1460 of an era is a 29
  // February: 1460 / 365 would give year 4, while 1459 / 365 gives the right year 3.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t yy = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  *d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  *m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  *y = static_cast<int>(yy + (*m <= 2));
}
constexpr int64_t kOleEpoch = -25569;  // 1899-12-30 in days from 1970-01-01

// m must be 1 to 12, as it indexes the array; date_from_civil tests the month before it calls
// this.
int days_in(int y, int m) {
  static const int d[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return m == 2 && leap ? 29 : d[m - 1];
}

// Reads "2024-03-05" or "20240305", optionally followed by a space or T and a time of hh:mm,
// hh:mm:ss or hh:mm:ss with a fraction. Spaces around the text are skipped. It checks only the
// shape; the ranges of the parts are left to date_from_civil, and out is written only on success.
template <class C>
bool parse_date_chars(const C* p, size_t n, DATE* out) {
  size_t i = 0;
  // Takes exactly count digits, so "2024-3-5" is refused instead of being read with short parts.
  auto digits = [&](int count, int* v) {
    int r = 0;
    for (int k = 0; k < count; ++k) {
      if (i >= n || p[i] < '0' || p[i] > '9') return false;
      r = r * 10 + (p[i] - '0');
      ++i;
    }
    *v = r;
    return true;
  };
  while (i < n && p[i] == ' ') ++i;
  int y, m, d, hh = 0, mi = 0, ss = 0;
  double frac = 0;
  if (!digits(4, &y)) return false;
  if (i < n && p[i] == '-') {
    ++i;
    if (!digits(2, &m) || i >= n || p[i] != '-') return false;
    ++i;
    if (!digits(2, &d)) return false;
  } else {
    if (!digits(2, &m) || !digits(2, &d)) return false;
  }
  if (i < n && (p[i] == ' ' || p[i] == 'T')) {
    ++i;
    while (i < n && p[i] == ' ') ++i;
    // The separator may have been just a trailing space; the time then stays at midnight.
    if (i < n) {
      if (!digits(2, &hh) || i >= n || p[i] != ':') return false;
      ++i;
      if (!digits(2, &mi)) return false;
      if (i < n && p[i] == ':') {
        ++i;
        if (!digits(2, &ss)) return false;
        if (i < n && p[i] == '.') {
          ++i;
          double scale = 0.1;
          while (i < n && p[i] >= '0' && p[i] <= '9') { frac += (p[i] - '0') * scale; scale /= 10; ++i; }
        }
      }
    }
  }
  while (i < n && p[i] == ' ') ++i;
  // Whatever is left over, such as a zone suffix, refuses the whole text instead of being dropped
  // silently.
  if (i != n) return false;
  return date_from_civil(y, m, d, hh, mi, ss + frac, out);
}
}  // namespace

bool date_from_civil(int y, int m, int d, int hh, int mi, double ss, DATE* out) {
  // The tests run in this order so that days_in sees only a valid month.
  if (y < 100 || y > 9999 || m < 1 || m > 12 || d < 1 || d > days_in(y, m)) return false;
  if (hh < 0 || hh > 23 || mi < 0 || mi > 59 || ss < 0 || ss >= 60) return false;
  double days = static_cast<double>(days_from_civil(y, static_cast<unsigned>(m), static_cast<unsigned>(d)) - kOleEpoch);
  double time = (hh * 3600.0 + mi * 60.0 + ss) / 86400.0;
  // Before 1899-12-30 the whole part is negative, but the fraction still counts forward from
  // midnight, so it is subtracted: 06:00 on 1899-12-29 is -1.25, not -0.75.
  DATE v = days >= 0 ? days + time : days - time;
  // A fraction of a second that rounds past 9999-12-31 23:59:59 would not print.
  if (y == 9999 && m == 12 && d == 31 && std::llround((v - days) * 86400.0) >= 86400) return false;
  *out = v;
  return true;
}

bool parse_iso_date(std::string_view text, DATE* out) { return parse_date_chars(text.data(), text.size(), out); }
bool parse_iso_date(std::wstring_view text, DATE* out) { return parse_date_chars(text.data(), text.size(), out); }

// Writes exactly 19 characters, "YYYY-MM-DD hh:mm:ss", without a terminating zero, and returns
// that count; out must have room for them.
size_t format_iso_date(DATE v, char* out) {
  double day = std::trunc(v);
  // The fraction's size is the time of day on either side of the epoch, so its sign is dropped:
  // 0.75 and -1.75 both give 64800 seconds, 18:00:00.
  int64_t secs = std::llround(std::fabs(v - day) * 86400.0);
  auto days = static_cast<int64_t>(day);
  if (secs >= 86400) {
    secs -= 86400;
    days += v >= 0 ? 1 : -1;
  }
  int y, m, d;
  civil_from_days(days + kOleEpoch, &y, &m, &d);
  // The layout has four places for the year; one that does not fit is printed as 0000.
  if (y < 0 || y > 9999) y = 0;
  auto two = [](char* p, int n) { p[0] = static_cast<char>('0' + n / 10); p[1] = static_cast<char>('0' + n % 10); };
  two(out, y / 100);
  two(out + 2, y % 100);
  out[4] = '-';
  two(out + 5, m);
  out[7] = '-';
  two(out + 8, d);
  out[10] = ' ';
  two(out + 11, static_cast<int>(secs / 3600));
  out[13] = ':';
  two(out + 14, static_cast<int>(secs / 60 % 60));
  out[16] = ':';
  two(out + 17, static_cast<int>(secs % 60));
  return 19;
}

std::string format_iso_date(DATE v) {
  char buf[20];
  // The inner call fills buf while the arguments are evaluated, before the string is built from
  // it.
  return std::string(buf, format_iso_date(v, buf));
}

// ---- money

bool cy_from_double(double d, int64_t* out) {
  // Money is a count of ten-thousandths: 1.23456 scales to 12345.6 and is kept as 12346. The limit
  // lies just under the int64 maximum, so llround cannot overflow; NaN and infinities are refused.
  double scaled = d * 10000.0;
  if (!std::isfinite(scaled) || std::fabs(scaled) >= 9.2e18) return false;
  *out = std::llround(scaled);
  return true;
}

double cy_to_double(int64_t v) { return static_cast<double>(v) / 10000.0; }

// Reads the digits as an integer, so plain decimal text never passes through a double. "-12.34567"
// collects 123456, the fifth decimal 7 rounds it to 123457, and the sign makes it -123457. With
// fewer decimals, "12.3" collects 123 and is padded to 123000.
bool cy_from_text(std::string_view s, int64_t* out) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  bool neg = false;
  if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
    neg = s.front() == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return false;
  // Wider than the result, so that padding with up to four zeros cannot overflow before the final
  // range test.
  __int128 v = 0;
  int decimals = -1, digits = 0;
  bool round_up = false;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '.' && decimals < 0) { decimals = 0; continue; }
    if (c == 'e' || c == 'E') {  // exponent form: through a double
      double d;
      auto r = std::from_chars(s.data(), s.data() + s.size(), d);
      if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return false;
      return cy_from_double(neg ? -d : d, out);
    }
    if (c < '0' || c > '9') return false;
    ++digits;
    if (decimals >= 4) {
      // The fifth decimal alone decides the rounding, half away from zero as the sign is applied
      // afterwards. Later digits are still checked to be digits but change nothing.
      if (decimals == 4) round_up = c >= '5';
      ++decimals;
      continue;
    }
    v = v * 10 + (c - '0');
    if (decimals >= 0) ++decimals;
    if (v > (__int128)INT64_MAX * 10) return false;
  }
  // Refuses a lone "." that passed the loop without a digit.
  if (digits == 0) return false;
  for (int k = std::max(decimals, 0); k < 4; ++k) v *= 10;
  if (round_up) ++v;
  if (v > INT64_MAX) return false;
  *out = static_cast<int64_t>(neg ? -v : v);
  return true;
}

// ---- conversions

namespace {
const VARIANT& deref(const VARIANT& v) {
  if ((v.vt & VT_BYREF) && v.vt == (VT_VARIANT | VT_BYREF) && v.pvarVal) return *v.pvarVal;
  return v;
}
// Widens the integer kinds to 64 bits. Booleans and floating values return false, and convert
// treats them separately.
bool integer_of(const VARIANT& v, int64_t* out) {
  switch (v.vt) {
    case VT_I2: *out = v.iVal; return true;
    case VT_I4: case VT_INT: *out = v.lVal; return true;
    case VT_I8: *out = v.llVal; return true;
    case VT_UI1: *out = v.bVal; return true;
    case VT_I1: *out = v.cVal; return true;
    case VT_UI2: *out = v.uiVal; return true;
    case VT_UI4: case VT_UINT: *out = v.ulVal; return true;
    default: return false;
  }
}
}  // namespace

// Brings a value to the column's type: null and empty become VT_NULL, an equal or variant type is
// copied, the cases below cover pairs with rules of their own, and the rest goes to
// VariantChangeType. Failures come back as an HRESULT, which convert_for_column turns into errors
// naming the column.
HRESULT convert(const VARIANT& in_ref, const TypeInfo& t, com::Variant& out) {
  const VARIANT& in = deref(in_ref);
  if (in.vt == VT_EMPTY || in.vt == VT_NULL) {
    out.clear();
    out.vt = VT_NULL;
    return S_OK;
  }
  if (t.vt == VT_VARIANT || t.vt == VT_EMPTY || in.vt == t.vt) {
    out = in;
    return S_OK;
  }
  int64_t i;
  bool is_int = integer_of(in, &i);
  // From here on the source is still read after out is emptied, so in and out must not be the same
  // variant.
  out.clear();
  switch (t.vt) {
    case VT_I2:
    case VT_I4:
    case VT_I8:
    case VT_UI1:
      if (is_int || in.vt == VT_BOOL) {
        // True counts as -1, the numeric value of VARIANT_TRUE.
        if (in.vt == VT_BOOL) i = in.boolVal ? -1 : 0;
        int64_t lo = t.vt == VT_I2 ? INT16_MIN : t.vt == VT_I4 ? INT32_MIN : t.vt == VT_UI1 ? 0 : INT64_MIN;
        int64_t hi = t.vt == VT_I2 ? INT16_MAX : t.vt == VT_I4 ? INT32_MAX : t.vt == VT_UI1 ? 255 : INT64_MAX;
        if (i < lo || i > hi) return DISP_E_OVERFLOW;
        out.vt = t.vt;
        if (t.vt == VT_I2) out.iVal = static_cast<SHORT>(i);
        else if (t.vt == VT_I4) out.lVal = static_cast<LONG>(i);
        else if (t.vt == VT_UI1) out.bVal = static_cast<BYTE>(i);
        else out.llVal = i;
        return S_OK;
      }
      // Text, doubles and other sources that are not integers leave the switch for
      // VariantChangeType.
      break;
    case VT_BOOL:
      if (is_int) { out.vt = VT_BOOL; out.boolVal = i ? VARIANT_TRUE : VARIANT_FALSE; return S_OK; }
      if (in.vt == VT_R8) { out.vt = VT_BOOL; out.boolVal = in.dblVal != 0 ? VARIANT_TRUE : VARIANT_FALSE; return S_OK; }
      break;
    case VT_CY:
      if (is_int) {
        // Tested by division, because the product itself could overflow before it was compared.
        if (i > INT64_MAX / 10000 || i < INT64_MIN / 10000) return DISP_E_OVERFLOW;
        out.vt = VT_CY; out.cyVal.int64 = i * 10000; return S_OK;
      }
      if (in.vt == VT_R8 || in.vt == VT_R4) {
        int64_t c;
        if (!cy_from_double(in.vt == VT_R8 ? in.dblVal : in.fltVal, &c)) return DISP_E_OVERFLOW;
        out.vt = VT_CY; out.cyVal.int64 = c; return S_OK;
      }
      if (in.vt == VT_BSTR) {
        int64_t c;
        // Text this parser refuses is not yet an error: it goes on to VariantChangeType, as text
        // that is no ISO date does under VT_DATE.
        if (cy_from_text(utf8(in.bstrVal ? std::wstring_view(in.bstrVal, SysStringLen(in.bstrVal)) : L""), &c)) {
          out.vt = VT_CY; out.cyVal.int64 = c; return S_OK;
        }
      }
      break;
    case VT_R8:
      if (is_int) { out.vt = VT_R8; out.dblVal = static_cast<double>(i); return S_OK; }
      if (in.vt == VT_CY) { out.vt = VT_R8; out.dblVal = cy_to_double(in.cyVal.int64); return S_OK; }
      break;
    case VT_DATE:
      if (in.vt == VT_BSTR) {
        DATE d;
        if (parse_iso_date(std::wstring_view(in.bstrVal ? in.bstrVal : L"", SysStringLen(in.bstrVal)), &d)) {
          out = com::Variant::from_date(d);
          return S_OK;
        }
      }
      if (in.vt == VT_R8) { out = com::Variant::from_date(in.dblVal); return S_OK; }
      break;
    case VT_ARRAY | VT_UI1:
      // Nothing but a byte array, copied above, is accepted for a binary column; the general
      // conversion is not tried.
      return DISP_E_TYPEMISMATCH;
    default:
      break;
  }
  return VariantChangeType(&out, &in, 0, t.vt);
}

void convert_for_column(const VARIANT& in, const Column& c, com::Variant& out) {
  HRESULT hr = convert(in, c.t, out);
  // Overflow is tested first because it is a failure code too and would otherwise be reported as a
  // failed conversion.
  if (hr == DISP_E_OVERFLOW)
    fail(DB_E_DATAOVERFLOW, L"The value is out of the range of column '" + c.name + L"'.");
  if (FAILED(hr))
    fail(DB_E_CANTCONVERTVALUE, L"The value cannot be converted to the type of column '" + c.name + L"'.");
  // Needed even when no conversion took place, since convert copies text without looking at its
  // length.
  check_size(out, c);
}

// Measures text only, in characters. Other kinds, null, and columns whose size is not positive or
// is kLongSize always fit.
bool fits_size(const VARIANT& v, const TypeInfo& t) {
  return !(v.vt == VT_BSTR && t.size > 0 && t.size < kLongSize && SysStringLen(v.bstrVal) > static_cast<UINT>(t.size));
}

void check_size(const VARIANT& v, const Column& c) {
  if (!fits_size(v, c.t))
    fail(DB_E_DATAOVERFLOW, L"The text is longer than the " + std::to_wstring(c.t.size) +
                                L" characters of column '" + c.name + L"'.");
}

}  // namespace db::detail
