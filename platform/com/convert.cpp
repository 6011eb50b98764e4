// VariantChangeType and the currency and date conversions, under the fixed
// locale described in api.h.
#include <algorithm>
#include <charconv>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/com/datetime.h"
#include "platform/com/error.h"
#include "platform/com/variant.h"

namespace {

using i128 = __int128;

// Converts VARIANT values from one type to another, and currency and dates to and from text, under
// fixed rules instead of system locales. VariantChangeTypeEx collects its result in a temporary:
// change() resolves a by-reference source, then change_value() handles each group of target types
// in a block of its own. The destination is replaced only after success, so it may be the source
// itself. Text is read into a decimal Number first, so integers and currency are rounded from the
// written digits and not from a binary fraction. Rounding to them is half to even.
constexpr wchar_t kDecimalSeparator = L'.';
// Depth starts at 0 and grows by one per object, so the fifth object in a chain is refused with
// DISP_E_TYPEMISMATCH. This also ends the recursion for an object whose default value is itself.
constexpr int kMaxValueDepth = 4;  // default values of default values, at most

// 0xA0 is the no-break space, which often comes along with pasted numbers.
bool is_space(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n' || c == 0xA0; }

std::wstring_view trim(std::wstring_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

// Takes the length from the BSTR, so embedded null characters stay part of the text. A null BSTR
// counts as empty.
std::wstring_view view_of(BSTR s) { return s ? std::wstring_view(s, SysStringLen(s)) : std::wstring_view(); }

// A decimal number read from text: value = digits * 10^exponent.
struct Number {
  bool negative = false;
  std::string digits;  // without leading zeros; empty for zero
  int exponent = 0;
};

// [+|-] digits [(.|,) digits] [(e|E) [+|-] digits], spaces around.
bool parse_number(std::wstring_view text, Number* out) {
  // The output is written only on success. Example: "-0.050" gives negative, digits "5" and
  // exponent -2.
  std::wstring_view s = trim(text);
  Number n;
  size_t i = 0;
  if (i < s.size() && (s[i] == L'+' || s[i] == L'-')) n.negative = s[i++] == L'-';
  bool any = false, point = false;
  int frac = 0;
  for (; i < s.size(); ++i) {
    wchar_t c = s[i];
    if (c >= L'0' && c <= L'9') {
      any = true;
      // Leading zeros are not stored, but they do set any and count in frac. So "0" is a valid
      // number with no digits, and "0.05" keeps its two decimal places.
      if (!(n.digits.empty() && c == L'0')) n.digits += char(c);
      if (point) ++frac;
    } else if ((c == L'.' || c == L',') && !point) {
      // Point and comma both start the fraction, and only one may appear: "1,234" is 1.234, while
      // "1,234.5" stops at the point and fails the check that all text was used.
      point = true;
    } else {
      break;
    }
  }
  if (!any) return false;
  long exp = 0;
  if (i < s.size() && (s[i] == L'e' || s[i] == L'E')) {
    ++i;
    bool neg = false;
    if (i < s.size() && (s[i] == L'+' || s[i] == L'-')) neg = s[i++] == L'-';
    size_t start = i;
    // Once exp reaches 100000 further digits are skipped, so it stays below 1000000 however long
    // the exponent is, and the later sums cannot overflow.
    for (; i < s.size() && s[i] >= L'0' && s[i] <= L'9'; ++i)
      if (exp < 100000) exp = exp * 10 + (s[i] - L'0');
    // An exponent mark needs at least one digit, so "1e" and "1e+" are refused.
    if (i == start) return false;
    if (neg) exp = -exp;
  }
  if (i != s.size()) return false;
  // Trailing zeros of the digits move into the exponent.
  size_t keep = n.digits.find_last_not_of('0');
  long trailing = keep == std::string::npos ? 0 : long(n.digits.size() - keep - 1);
  if (keep == std::string::npos) n.digits.clear();
  else n.digits.resize(keep + 1);
  n.exponent = int(exp - frac + trailing);
  *out = std::move(n);
  return true;
}

// The number times 10^scale, rounded half to even; false when it has more
// than 30 digits before the point.
bool number_to_int(const Number& n, int scale, i128* out) {
  *out = 0;
  if (n.digits.empty()) return true;
  const long len = long(n.digits.size());
  // For 1.25 the digits are "125" with exponent -2; with scale 4 this gives 3 - 2 + 4 = 5 digits,
  // and the loop below pads with zeros to 12500.
  const long int_len = len + long(n.exponent) + scale;  // digits before the point
  // Thirty digits fit well within 128 bits, so the loop below cannot overflow.
  if (int_len > 30) return false;
  i128 v = 0;
  for (long k = 0; k < int_len; ++k) v = v * 10 + (k < len ? n.digits[size_t(k)] - '0' : 0);
  // There is something to round only if the point falls before or inside the digits. With int_len
  // 0 the first digit is the tenths; below 0 the value is under 0.1 and stays 0.
  if (int_len >= 0 && int_len < len) {
    int first = n.digits[size_t(int_len)] - '0';
    bool rest = false;
    for (long k = int_len + 1; k < len; ++k)
      if (n.digits[size_t(k)] != '0') rest = true;
    // An exact half goes to the even neighbour: 2.5 gives 2 and 3.5 gives 4, but 2.51 gives 3
    // because a nonzero digit follows the 5.
    if (first > 5 || (first == 5 && (rest || (v & 1)))) ++v;
  }
  *out = n.negative ? -v : v;
  return true;
}

HRESULT number_to_double(const Number& n, double* out) {
  if (n.digits.empty()) {
    *out = 0.0;
    return S_OK;
  }
  // Digit count plus exponent is the position of the decimal point. Below -400 the value is far
  // under the smallest double, so it becomes zero without being parsed: "1e-500" has position
  // -499.
  if (long(n.digits.size()) + n.exponent < -400) {
    *out = 0.0;
    return S_OK;
  }
  std::string text = (n.negative ? "-" : "") + n.digits + "e" + std::to_string(n.exponent);
  double v = 0;
  // from_chars ignores the C locale, so the text built above always has the form it expects.
  auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  // This error covers both too large and too small. The position of the point tells them apart:
  // tiny values become 0, and large ones such as 1e400 overflow.
  if (r.ec == std::errc::result_out_of_range) {
    if (long(n.digits.size()) + n.exponent < 0) {
      *out = 0.0;
      return S_OK;
    }
    return DISP_E_OVERFLOW;
  }
  if (r.ec != std::errc()) return DISP_E_TYPEMISMATCH;
  *out = v;
  return S_OK;
}

// Round half to even, as Automation rounds to integers and to currency.
double round_even(double x) {
  // floor also rounds down for negative numbers, so diff lies in 0 to 1 for either sign. Example:
  // -2.5 has floor -3 and diff 0.5; -3 is odd, so the result is -2.
  double f = std::floor(x);
  double diff = x - f;
  if (diff > 0.5) return f + 1;
  if (diff < 0.5) return f;
  return std::fmod(f, 2.0) == 0 ? f : f + 1;
}

bool double_to_int(double x, i128* out) {
  if (!std::isfinite(x)) return false;
  double r = round_even(x);
  // Keeps the cast below within 128 bits; converting a floating value that does not fit the
  // integer type is undefined.
  if (std::fabs(r) >= 1e30) return false;
  *out = static_cast<i128>(r);
  return true;
}

// Currency units to a whole number, rounded half to even.
i128 cy_to_int(int64_t cy) {
  // Division cuts toward zero, so a negative remainder is shifted to make q the floor. For -2.5,
  // stored as -25000, q goes from -2 to -3 and r becomes 5000; that is a half with q odd, so q
  // ends at -2.
  i128 q = cy / CY_SCALE, r = cy % CY_SCALE;
  if (r < 0) {
    r += CY_SCALE;
    --q;
  }
  if (r > CY_SCALE / 2 || (r == CY_SCALE / 2 && (q & 1))) ++q;
  return q;
}

std::wstring int_text(i128 v) {
  if (v == 0) return L"0";
  bool neg = v < 0;
  // Negates in the unsigned type, because the lowest signed value has no positive counterpart and
  // its signed negation would overflow.
  unsigned __int128 a = neg ? -static_cast<unsigned __int128>(v) : static_cast<unsigned __int128>(v);
  std::wstring s;
  while (a) {
    s.insert(s.begin(), wchar_t(L'0' + int(a % 10)));
    a /= 10;
  }
  if (neg) s.insert(s.begin(), L'-');
  return s;
}

std::wstring real_text(double v, int precision) {
  // Also catches negative zero, which to_chars would write as "-0".
  if (v == 0) return L"0";
  char buf[64];
  // General format drops trailing zeros and changes to an exponent when the number needs more than
  // precision digits. With 15 digits, 0.1 + 0.2 reads "0.3" and 1e20 reads "1E+20".
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, precision);
  std::wstring s;
  for (char* p = buf; p != r.ptr; ++p) {
    char c = *p;
    if (c == 'e') c = 'E';
    s += c == '.' ? kDecimalSeparator : wchar_t(c);
  }
  return s;
}

HRESULT alloc_text(std::wstring_view s, BSTR* out) {
  *out = SysAllocStringLen(s.data(), UINT(s.size()));
  return *out ? S_OK : E_OUTOFMEMORY;
}

// VT_BOOL and VT_ERROR are left out on purpose of the rules in change_value, which treats both
// apart from plain integers.
bool is_integer_type(VARTYPE vt) {
  switch (vt) {
    case VT_I1: case VT_UI1: case VT_I2: case VT_UI2: case VT_I4: case VT_UI4:
    case VT_INT: case VT_UINT: case VT_I8: case VT_UI8:
      return true;
    default:
      return false;
  }
}

void integer_range(VARTYPE vt, i128* lo, i128* hi) {
  switch (vt) {
    case VT_I1: *lo = INT8_MIN; *hi = INT8_MAX; break;
    case VT_UI1: *lo = 0; *hi = UINT8_MAX; break;
    case VT_I2: *lo = INT16_MIN; *hi = INT16_MAX; break;
    case VT_UI2: *lo = 0; *hi = UINT16_MAX; break;
    case VT_I4: case VT_INT: case VT_ERROR: *lo = INT32_MIN; *hi = INT32_MAX; break;
    case VT_UI4: case VT_UINT: *lo = 0; *hi = UINT32_MAX; break;
    case VT_I8: *lo = INT64_MIN; *hi = INT64_MAX; break;
    // Serves VT_UI8. The callers pass nothing but integer types and VT_ERROR, so no other type
    // gets this range.
    default: *lo = 0; *hi = UINT64_MAX; break;
  }
}

i128 integer_value(const VARIANT& v) {
  switch (v.vt) {
    // The cast makes the value signed even where CHAR is an unsigned type.
    case VT_I1: return static_cast<int8_t>(v.cVal);
    case VT_UI1: return v.bVal;
    case VT_I2: return v.iVal;
    case VT_UI2: return v.uiVal;
    case VT_I4: return v.lVal;
    case VT_INT: return v.intVal;
    case VT_UI4: return v.ulVal;
    case VT_UINT: return v.uintVal;
    case VT_I8: return v.llVal;
    case VT_UI8: return v.ullVal;
    case VT_ERROR: return v.scode;
    case VT_BOOL: return v.boolVal;
    // VT_EMPTY ends here, which is how an empty value converts to 0.
    default: return 0;
  }
}

// The casts cut silently, so the caller must have checked v against integer_range first.
void store_integer(VARIANT* out, VARTYPE vt, i128 v) {
  out->vt = vt;
  switch (vt) {
    case VT_I1: out->cVal = static_cast<CHAR>(static_cast<int8_t>(v)); break;
    case VT_UI1: out->bVal = static_cast<BYTE>(v); break;
    case VT_I2: out->iVal = static_cast<SHORT>(v); break;
    case VT_UI2: out->uiVal = static_cast<USHORT>(v); break;
    case VT_I4: out->lVal = static_cast<LONG>(v); break;
    case VT_INT: out->intVal = static_cast<INT>(v); break;
    case VT_UI4: out->ulVal = static_cast<ULONG>(v); break;
    case VT_UINT: out->uintVal = static_cast<UINT>(v); break;
    case VT_I8: out->llVal = static_cast<LONGLONG>(v); break;
    case VT_UI8: out->ullVal = static_cast<ULONGLONG>(v); break;
    case VT_ERROR: out->scode = static_cast<SCODE>(v); break;
    default: break;
  }
}

// The upper bound is exclusive, so times on the last day still pass. NaN fails the first
// comparison and is refused.
bool valid_date(double d) { return d >= com::kMinDate && d < 2958466.0; }

}  // namespace

namespace {

// Reads 1 to max digits.
bool read_digits(std::wstring_view s, size_t* i, size_t max, int* out, size_t* count = nullptr) {
  // Moves the caller's index past the digits it takes. Digits beyond max stay unread and make the
  // caller's next check fail; on failure out and count are not written.
  size_t start = *i;
  int v = 0;
  while (*i < s.size() && *i - start < max && s[*i] >= L'0' && s[*i] <= L'9') v = v * 10 + (s[(*i)++] - L'0');
  if (*i == start) return false;
  if (count) *count = *i - start;
  *out = v;
  return true;
}

// H:MM[:SS[.fff]] as a fraction of a day; the whole text must be used.
bool parse_time(std::wstring_view s, double* out) {
  size_t i = 0;
  int h, m, sec = 0;
  size_t n;
  // The order of the conditions matters, since each one moves i. Hours may have one digit, but
  // minutes and seconds need two: "7:05" is a time and "7:5" is not.
  if (!read_digits(s, &i, 2, &h) || i >= s.size() || s[i++] != L':') return false;
  if (!read_digits(s, &i, 2, &m, &n) || n != 2) return false;
  double frac = 0;
  if (i < s.size()) {
    if (s[i++] != L':' || !read_digits(s, &i, 2, &sec, &n) || n != 2) return false;
    if (i < s.size()) {
      if (s[i] != L'.' && s[i] != L',') return false;
      double scale = 0.1;
      size_t start = ++i;
      // Each digit weighs a tenth of the one before: ".25" adds 2 * 0.1 and 5 * 0.01 seconds.
      for (; i < s.size() && s[i] >= L'0' && s[i] <= L'9'; ++i, scale /= 10) frac += (s[i] - L'0') * scale;
      if (i == start || i != s.size()) return false;
    }
  }
  // "24:00" and a seconds value of 60 are refused, not carried over into the next day or minute.
  if (h > 23 || m > 59 || sec > 59) return false;
  *out = (h * 3600 + m * 60 + sec + frac) / 86400.0;
  return true;
}

// The date forms of the fixed locale (see api.h).
bool parse_date(std::wstring_view text, DATE* out) {
  std::wstring_view s = trim(text);
  if (s.empty()) return false;
  double time = 0;
  size_t i = 0;
  int a, b, c;
  size_t na, nc;
  // A first number followed by a date separator commits to the date form. Otherwise, as with
  // "12:30", the whole text is tried as a time at the end.
  if (read_digits(s, &i, 4, &a, &na) && i < s.size() && (s[i] == L'-' || s[i] == L'/' || s[i] == L'.')) {
    const wchar_t sep = s[i++];
    if (!read_digits(s, &i, 2, &b) || i >= s.size() || s[i++] != sep || !read_digits(s, &i, 4, &c, &nc))
      return false;
    int y, m, d;
    // The separator decides the order: "31.12.2024" is day first, "2024-12-31" and "2024/12/31"
    // are year first. The year needs four digits, so "1/2/2024" is refused.
    if (sep == L'.') {
      if (na > 2 || nc != 4) return false;
      d = a, m = b, y = c;
    } else {
      if (na != 4 || nc > 2) return false;
      y = a, m = b, d = c;
    }
    if (i < s.size()) {
      // A time may follow after "T" or a space. The text was trimmed, so whatever comes after the
      // date must be a complete time.
      if (s[i] == L'T') ++i;
      else if (!is_space(s[i])) return false;
      while (i < s.size() && is_space(s[i])) ++i;
      if (!parse_time(s.substr(i), &time)) return false;
    }
    DATE day;
    if (!com::date_from_parts(y, m, d, 0, 0, 0, &day)) return false;
    // In a DATE the fraction always counts forward from midnight, even when the day is negative,
    // so it is subtracted there: 06:00 on day -1 is -1.25, not -0.75.
    const DATE v = day >= 0 ? day + time : day - time;
    // A fraction of a second may round past the last second of 9999-12-31.
    com::DateParts parts;
    if (!com::parts_from_date(v, &parts)) return false;
    *out = v;
    return true;
  }
  // A time alone belongs to day zero, so the value is just the fraction.
  if (!parse_time(s, &time)) return false;
  *out = time;
  return true;
}

bool parse_bool_word(std::wstring_view text, bool* out) {
  std::wstring_view s = trim(text);
  if (com::iequals(s, L"True")) *out = true;
  else if (com::iequals(s, L"False")) *out = false;
  else return false;
  return true;
}

HRESULT cy_from_int(i128 v, CY* out) {
  // The product is formed in 128 bits, so it can be compared with the 64-bit range before it is
  // narrowed.
  i128 c = v * CY_SCALE;
  if (c < INT64_MIN || c > INT64_MAX) return DISP_E_OVERFLOW;
  out->int64 = static_cast<int64_t>(c);
  return S_OK;
}

HRESULT date_from_double(double d, DATE* out) {
  if (!valid_date(d)) return DISP_E_OVERFLOW;
  *out = d;
  return S_OK;
}

// The value of an object: its default member (DISPID 0) read as a property.
HRESULT default_value(IDispatch* disp, VARIANT* out) {
  if (!disp) return DISP_E_TYPEMISMATCH;
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  VariantInit(out);
  HRESULT hr = disp->Invoke(DISPID_VALUE, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none, out,
                            nullptr, nullptr);
  if (FAILED(hr)) {
    // A failed call may have left something in out, so it is cleared before the error is passed
    // on.
    VariantClear(out);
    // An object without a default member simply has no value to convert, so this becomes a type
    // mismatch; other errors keep their code.
    return hr == DISP_E_MEMBERNOTFOUND ? DISP_E_TYPEMISMATCH : hr;
  }
  return S_OK;
}

// Declared ahead because change_value and change call each other when an object's default value
// has to be converted.
HRESULT change(VARIANT* out, const VARIANT& src, USHORT flags, VARTYPE vt, int depth);

// src is not by reference; out is empty and receives the result.
HRESULT change_value(VARIANT* out, const VARIANT& src, USHORT flags, VARTYPE vt, int depth) {
  const VARTYPE from = src.vt;
  if ((vt & VT_BYREF) || vt == VT_VARIANT) return DISP_E_BADVARTYPE;
  // Comes before the checks on arrays and known types, so an array can be copied to its own type
  // and Null to Null.
  if (from == vt) return VariantCopy(out, &src);
  if ((from & VT_ARRAY) || (vt & VT_ARRAY)) return DISP_E_TYPEMISMATCH;

  // The two switches separate unknown types, which give DISP_E_BADVARTYPE, from known types that
  // do not convert into each other, which give DISP_E_TYPEMISMATCH.
  switch (from) {
    case VT_EMPTY: case VT_NULL: case VT_I1: case VT_UI1: case VT_I2: case VT_UI2: case VT_I4: case VT_UI4:
    case VT_INT: case VT_UINT: case VT_I8: case VT_UI8: case VT_R4: case VT_R8: case VT_CY: case VT_DATE:
    case VT_BSTR: case VT_BOOL: case VT_ERROR: case VT_DISPATCH: case VT_UNKNOWN:
      break;
    default:
      return DISP_E_BADVARTYPE;
  }
  switch (vt) {
    case VT_EMPTY: case VT_NULL: case VT_I1: case VT_UI1: case VT_I2: case VT_UI2: case VT_I4: case VT_UI4:
    case VT_INT: case VT_UINT: case VT_I8: case VT_UI8: case VT_R4: case VT_R8: case VT_CY: case VT_DATE:
    case VT_BSTR: case VT_BOOL: case VT_ERROR: case VT_DISPATCH: case VT_UNKNOWN:
      break;
    default:
      return DISP_E_BADVARTYPE;
  }

  if (from == VT_NULL || vt == VT_NULL) return DISP_E_TYPEMISMATCH;
  // out arrives empty, so there is nothing left to do.
  if (vt == VT_EMPTY) return S_OK;

  // Objects.
  if (vt == VT_DISPATCH || vt == VT_UNKNOWN) {
    if (from != VT_DISPATCH && from != VT_UNKNOWN) return DISP_E_TYPEMISMATCH;
    out->vt = vt;
    out->punkVal = nullptr;
    // A null object converts to a null pointer of the other type and is not an error.
    if (!src.punkVal) return S_OK;
    // The reference that QueryInterface adds belongs to out.
    return src.punkVal->QueryInterface(vt == VT_DISPATCH ? IID_IDispatch : IID_IUnknown,
                                       reinterpret_cast<void**>(&out->punkVal));
  }
  // A plain IUnknown offers no way to read a default member, so it converts to the two object
  // types alone.
  if (from == VT_UNKNOWN) return DISP_E_TYPEMISMATCH;
  if (from == VT_DISPATCH) {
    if ((flags & VARIANT_NOVALUEPROP) || depth >= kMaxValueDepth) return DISP_E_TYPEMISMATCH;
    com::Variant value;
    HRESULT hr = default_value(src.pdispVal, &value);
    if (FAILED(hr)) return hr;
    // Goes through change and not change_value, because a property may return a by-reference
    // value.
    return change(out, value, flags, vt, depth + 1);
  }

  // Error codes go to and from 32-bit integers only.
  if (from == VT_ERROR && vt != VT_I4) return DISP_E_TYPEMISMATCH;
  // Any integer type may become an error code if its value fits; the range check below refuses a
  // VT_UI4 above INT32_MAX. The other direction goes to VT_I4 alone.
  if (vt == VT_ERROR && !is_integer_type(from)) return DISP_E_TYPEMISMATCH;

  const std::wstring_view text = from == VT_BSTR ? view_of(src.bstrVal) : std::wstring_view();

  if (is_integer_type(vt) || vt == VT_ERROR) {
    i128 v = 0;
    if (is_integer_type(from) || from == VT_ERROR || from == VT_EMPTY) {
      v = integer_value(src);
    } else if (from == VT_BOOL) {
      v = src.boolVal ? -1 : 0;
      // True in an unsigned type is all bits set.
      i128 lo, hi;
      integer_range(vt, &lo, &hi);
      // Without this, True as -1 would fail the range check of an unsigned type. For VT_UI1 the
      // result is 255.
      if (v < 0 && lo == 0) v = hi;
    } else if (from == VT_R4 || from == VT_R8 || from == VT_DATE) {
      double d = from == VT_R4 ? double(src.fltVal) : src.dblVal;
      if (!double_to_int(d, &v)) return DISP_E_OVERFLOW;
    } else if (from == VT_CY) {
      v = cy_to_int(src.cyVal.int64);
    } else if (from == VT_BSTR) {
      Number n;
      if (!parse_number(text, &n)) return DISP_E_TYPEMISMATCH;
      if (!number_to_int(n, 0, &v)) return DISP_E_OVERFLOW;
    }
    i128 lo, hi;
    integer_range(vt, &lo, &hi);
    // Must come before store_integer, which does not check: 300 to VT_UI1 is reported as an
    // overflow here and would be stored as 44 otherwise.
    if (v < lo || v > hi) return DISP_E_OVERFLOW;
    store_integer(out, vt, v);
    return S_OK;
  }

  if (vt == VT_R4 || vt == VT_R8) {
    // VT_EMPTY matches none of the branches and keeps this 0; the currency, date and Boolean
    // blocks below treat it the same way.
    double d = 0;
    if (is_integer_type(from) || from == VT_ERROR) d = double(integer_value(src));
    else if (from == VT_BOOL) d = src.boolVal ? -1.0 : 0.0;
    else if (from == VT_R4) d = src.fltVal;
    else if (from == VT_R8 || from == VT_DATE) d = src.dblVal;
    else if (from == VT_CY) VarR8FromCy(src.cyVal, &d);
    else if (from == VT_BSTR) {
      Number n;
      if (!parse_number(text, &n)) return DISP_E_TYPEMISMATCH;
      HRESULT hr = number_to_double(n, &d);
      if (FAILED(hr)) return hr;
    }
    if (vt == VT_R4) {
      // Only finite values can overflow; infinity and NaN pass on to the float unchanged.
      if (std::isfinite(d) && std::fabs(d) > FLT_MAX) return DISP_E_OVERFLOW;
      out->vt = VT_R4;
      out->fltVal = static_cast<float>(d);
    } else {
      out->vt = VT_R8;
      out->dblVal = d;
    }
    return S_OK;
  }

  if (vt == VT_CY) {
    CY cy{0};
    HRESULT hr = S_OK;
    if (is_integer_type(from)) hr = cy_from_int(integer_value(src), &cy);
    else if (from == VT_BOOL) hr = cy_from_int(src.boolVal ? -1 : 0, &cy);
    else if (from == VT_R4) hr = VarCyFromR8(src.fltVal, &cy);
    else if (from == VT_R8 || from == VT_DATE) hr = VarCyFromR8(src.dblVal, &cy);
    else if (from == VT_BSTR) hr = VarCyFromStr(src.bstrVal, LOCALE_USER_DEFAULT, 0, &cy);
    if (FAILED(hr)) return hr;
    out->vt = VT_CY;
    out->cyVal = cy;
    return S_OK;
  }

  if (vt == VT_DATE) {
    DATE d = 0;
    HRESULT hr = S_OK;
    // A number is taken as a count of days from 1899-12-30, so 1.5 is noon on 1899-12-31. Values
    // outside the date range overflow.
    if (is_integer_type(from)) hr = date_from_double(double(integer_value(src)), &d);
    else if (from == VT_BOOL) d = src.boolVal ? -1.0 : 0.0;
    else if (from == VT_R4) hr = date_from_double(src.fltVal, &d);
    else if (from == VT_R8) hr = date_from_double(src.dblVal, &d);
    else if (from == VT_CY) {
      double r;
      VarR8FromCy(src.cyVal, &r);
      hr = date_from_double(r, &d);
    } else if (from == VT_BSTR) {
      hr = VarDateFromStr(src.bstrVal, LOCALE_USER_DEFAULT, 0, &d);
    }
    if (FAILED(hr)) return hr;
    out->vt = VT_DATE;
    out->date = d;
    return S_OK;
  }

  if (vt == VT_BOOL) {
    bool b = false;
    if (is_integer_type(from)) b = integer_value(src) != 0;
    else if (from == VT_R4) b = src.fltVal != 0;
    else if (from == VT_R8 || from == VT_DATE) b = src.dblVal != 0;
    else if (from == VT_CY) b = src.cyVal.int64 != 0;
    else if (from == VT_BSTR) {
      // The words are tried first, then a number.
      if (!parse_bool_word(text, &b)) {
        Number n;
        if (!parse_number(text, &n)) return DISP_E_TYPEMISMATCH;
        // A parsed number has no digits exactly when it is zero, so "0.00" is False and "1e-9" is
        // True, with no conversion to a double that could lose it.
        b = !n.digits.empty();
      }
    }
    out->vt = VT_BOOL;
    out->boolVal = b ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }

  if (vt == VT_BSTR) {
    std::wstring s;
    HRESULT hr = S_OK;
    BSTR made = nullptr;
    if (is_integer_type(from)) s = int_text(integer_value(src));
    else if (from == VT_BOOL) {
      // Either flag gives the English words, as the locale is fixed. Without a flag the text is
      // the number, "-1" or "0".
      if (flags & (VARIANT_ALPHABOOL | VARIANT_LOCALBOOL)) s = src.boolVal ? L"True" : L"False";
      else s = src.boolVal ? L"-1" : L"0";
    } else if (from == VT_R4) s = real_text(src.fltVal, 7);
    else if (from == VT_R8) s = real_text(src.dblVal, 15);
    else if (from == VT_CY) hr = VarBstrFromCy(src.cyVal, LOCALE_USER_DEFAULT, 0, &made);
    else if (from == VT_DATE) hr = VarBstrFromDate(src.date, LOCALE_USER_DEFAULT, 0, &made);
    if (FAILED(hr)) return hr;
    // The currency and date functions return a finished BSTR in made; the other branches leave
    // text in s. VT_EMPTY arrives here with s empty and gets a zero-length string.
    if (!made) {
      hr = alloc_text(s, &made);
      if (FAILED(hr)) return hr;
    }
    out->vt = VT_BSTR;
    out->bstrVal = made;
    return S_OK;
  }
  return DISP_E_TYPEMISMATCH;
}

HRESULT change(VARIANT* out, const VARIANT& src, USHORT flags, VARTYPE vt, int depth) {
  if (src.vt & VT_BYREF) {
    // Owns the resolved copy and releases it when the conversion is done, whether or not it
    // succeeded.
    com::Variant value;
    HRESULT hr = VariantCopyInd(&value, &src);
    if (FAILED(hr)) return hr;
    return change_value(out, value, flags, vt, depth);
  }
  return change_value(out, src, flags, vt, depth);
}

}  // namespace

extern "C" {

HRESULT VariantCopyInd(VARIANT* dest, const VARIANT* src) {
  if (!dest || !src) return E_INVALIDARG;
  if (!(src->vt & VT_BYREF)) return VariantCopy(dest, src);
  if (!src->byref) return E_INVALIDARG;
  const VARTYPE vt = src->vt & ~VT_BYREF;
  VARIANT tmp;
  VariantInit(&tmp);
  if (vt == VT_VARIANT) {
    const VARIANT* inner = src->pvarVal;
    // A referenced VARIANT may itself refer to a plain value, which the recursive call resolves. A
    // second reference to a VARIANT is refused, so the recursion stops after one step.
    if (inner->vt == (VT_BYREF | VT_VARIANT)) return E_INVALIDARG;
    HRESULT hr = VariantCopyInd(&tmp, inner);
    if (FAILED(hr)) return hr;
  } else {
    VARIANT view;
    VariantInit(&view);
    view.vt = vt;
    if (vt & VT_ARRAY) {
      view.parray = *src->pparray;
    } else {
      size_t size;
      switch (vt) {
        case VT_I1: case VT_UI1: size = 1; break;
        case VT_I2: case VT_UI2: case VT_BOOL: size = 2; break;
        case VT_I4: case VT_UI4: case VT_INT: case VT_UINT: case VT_ERROR: case VT_R4: size = 4; break;
        case VT_I8: case VT_UI8: case VT_R8: case VT_CY: case VT_DATE: size = 8; break;
        case VT_BSTR: size = sizeof(BSTR); break;
        case VT_UNKNOWN: case VT_DISPATCH: size = sizeof(IUnknown*); break;
        default: return DISP_E_BADVARTYPE;
      }
      // Copies exactly as many bytes as the referenced type has, so nothing beyond a small value
      // is read. The members of the union share one address, so the bytes also appear in the
      // member that fits vt.
      std::memcpy(&view.llVal, src->byref, size);
    }
    HRESULT hr = VariantCopy(&tmp, &view);  // view owns nothing; the copy does
    if (FAILED(hr)) return hr;
  }
  // If dest is src, it holds just a reference and owns nothing, so it can be overwritten without
  // being cleared.
  if (dest == src) {
    *dest = tmp;
  } else {
    // Cleared only after the copy is complete, because src may refer to dest itself, and a failed
    // copy has to leave dest unchanged.
    VariantClear(dest);
    *dest = tmp;
  }
  return S_OK;
}

HRESULT VariantChangeType(VARIANT* dest, const VARIANT* src, USHORT flags, VARTYPE vt) {
  return VariantChangeTypeEx(dest, src, LOCALE_USER_DEFAULT, flags, vt);
}

// The locale is fixed (see api.h); lcid is accepted and not used.
HRESULT VariantChangeTypeEx(VARIANT* dest, const VARIANT* src, LCID, USHORT flags, VARTYPE vt) {
  if (!dest || !src) return E_INVALIDARG;
  VARIANT result;
  VariantInit(&result);
  // Runs under com::guard because building strings during a conversion can throw.
  HRESULT hr = com::guard([&] { return change(&result, *src, flags, vt, 0); });
  if (FAILED(hr)) {
    VariantClear(&result);
    return hr;
  }
  // Reached only on success, so a failed conversion leaves dest as it was. The assignment hands
  // the contents of result over to dest, which is why result is not cleared afterwards.
  VariantClear(dest);
  *dest = result;
  return S_OK;
}

HRESULT VarCyFromR8(double value, CY* out) {
  if (!out) return E_INVALIDARG;
  if (!std::isfinite(value)) return DISP_E_OVERFLOW;
  double r = round_even(value * double(CY_SCALE));
  // The limits are 2^63 and -2^63, both exact as doubles. INT64_MAX is not, so the upper test must
  // be >=, while the lower limit itself still fits.
  if (r >= 9223372036854775808.0 || r < -9223372036854775808.0) return DISP_E_OVERFLOW;
  out->int64 = static_cast<int64_t>(r);
  return S_OK;
}

HRESULT VarR8FromCy(CY value, double* out) {
  if (!out) return E_INVALIDARG;
  *out = double(value.int64) / double(CY_SCALE);
  return S_OK;
}

HRESULT VarCyFromStr(const OLECHAR* text, LCID, ULONG, CY* out) {
  if (!out) return E_INVALIDARG;
  Number n;
  // A null text is treated as empty and so fails as a type mismatch.
  if (!parse_number(text ? std::wstring_view(text) : std::wstring_view(), &n)) return DISP_E_TYPEMISMATCH;
  i128 v;
  // Scale 4 gives the four decimal places of currency. "12.34565" is an exact half between 123456
  // and 123457 and goes to the even 123456, which is 12.3456.
  if (!number_to_int(n, 4, &v) || v < INT64_MIN || v > INT64_MAX) return DISP_E_OVERFLOW;
  out->int64 = static_cast<int64_t>(v);
  return S_OK;
}

HRESULT VarBstrFromCy(CY value, LCID, ULONG, BSTR* out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  wchar_t text[com::kCurrencyTextSize];
  // currency_text writes no terminator, so the returned length has to bound the view.
  return alloc_text(std::wstring_view(text, com::currency_text(value, text)), out);
}

HRESULT VarDateFromStr(const OLECHAR* text, LCID, ULONG, DATE* out) {
  if (!out) return E_INVALIDARG;
  // parse_date writes its output only on success, so a refused text leaves out unchanged.
  if (!text || !parse_date(text, out)) return DISP_E_TYPEMISMATCH;
  return S_OK;
}

HRESULT VarBstrFromDate(DATE value, LCID, ULONG, BSTR* out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  com::DateParts p;
  if (!com::parts_from_date(value, &p)) return E_INVALIDARG;
  const std::wstring iso = com::date_to_iso(value);  // "yyyy-mm-dd hh:mm:ss"
  // Day zero stands for no date, so 0.25 becomes "06:00:00". This test comes first below, so a
  // value of 0 reads "00:00:00" and not as a date.
  const bool no_date = p.year == 1899 && p.month == 12 && p.day == 30;
  const bool no_time = p.hour == 0 && p.minute == 0 && p.second == 0;
  std::wstring_view text(iso);
  if (no_date)
    text = text.substr(11);
  else if (no_time)
    text = text.substr(0, 10);
  return alloc_text(text, out);
}

}  // extern "C"

namespace com {

size_t digits_text(uint64_t value, wchar_t* out) {
  // Twenty digits are enough for the largest 64-bit value. The digits are made from the right, and
  // the loop runs at least once, so 0 gives "0". No terminator is written.
  wchar_t digits[20];
  wchar_t* p = digits + 20;
  do {
    *--p = wchar_t(L'0' + int(value % 10));
    value /= 10;
  } while (value);
  const size_t n = static_cast<size_t>(digits + 20 - p);
  std::copy(p, digits + 20, out);
  return n;
}

size_t currency_text(CY value, wchar_t* out) {
  const bool neg = value.int64 < 0;
  // Subtracting from zero in the unsigned type also works for the lowest value, whose signed
  // negation would overflow.
  uint64_t a = neg ? uint64_t(0) - uint64_t(value.int64) : uint64_t(value.int64);
  uint64_t frac = a % CY_SCALE;
  wchar_t* o = out;
  if (neg) *o++ = L'-';
  o += digits_text(a / CY_SCALE, o);
  if (frac) {
    *o++ = kDecimalSeparator;
    // Stops as soon as nothing is left, which drops trailing zeros: a fraction of 2500 writes
    // "25", while 500 writes "05" because the zero in front is still needed.
    for (uint64_t unit = CY_SCALE / 10; frac; unit /= 10) {
      *o++ = wchar_t(L'0' + int(frac / unit));
      frac %= unit;
    }
  }
  return static_cast<size_t>(o - out);
}

}  // namespace com
