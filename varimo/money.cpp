/*
 * Computes with currency amounts held as signed 64-bit ten-thousandths and turns them into
 * figures, Polish words and cash counts. The arithmetic widens its operands to 128 bits, divides
 * once, either rounding through div_round or cutting toward zero, and hands the result to store,
 * which checks the range before it writes. The text routines round first and split the rounded
 * number afterwards, so carries and the sign come out right. No routine here changes shared state.
 */
#include "varimo/money.h"

#include <stdexcept>

namespace {

using i128 = __int128;
using u128 = unsigned __int128;

// At -14 the rounding unit is 10^18 ten-thousandths, the largest power of ten that a 64-bit amount
// can hold.
constexpr LONG kMinDecimals = -14;

// Exact up to 10^38 in 128 bits; the largest power asked for here is 10^22, in BroMulRound64C at
// -14 decimals. n = 0 gives 1.
constexpr i128 pow10(int n) {
  i128 r = 1;
  for (int i = 0; i < n; ++i) r *= 10;
  return r;
}

// num / den rounded half away from zero; den is not 0.
i128 div_round(i128 num, i128 den) {
  // Division cuts toward zero and the remainder takes the sign of num, so r is made positive
  // before it is compared with half of the divisor.
  i128 q = num / den;
  i128 r = num % den;
  if (r < 0) r = -r;
  const i128 d = den < 0 ? -den : den;
  // The direction comes from the operands because q may be 0 and carry no sign: -5000 / 10000
  // gives q = 0 and r = 5000, and the result must be -1.
  if (2 * r >= d) q += ((num < 0) != (den < 0)) ? -1 : 1;
  return q;
}

bool fits(i128 v) { return v >= INT64_MIN && v <= INT64_MAX; }

// Leaves out untouched on overflow. BroRound64C relies on this, since there out is also the input.
HRESULT store(i128 v, CY* out) {
  if (!fits(v)) return DISP_E_OVERFLOW;
  out->int64 = static_cast<int64_t>(v);
  return S_OK;
}

// Decimals as the rounding routines take them: 0 when invalid, else 4 - n
// (the power of ten of the rounding unit in ten-thousandths).
int unit_exponent(LONG decimals) { return decimals >= 4 ? 0 : 4 - decimals; }

// value (ten-thousandths, exact) rounded to the decimals, still in ten-thousandths.
i128 round_to(i128 value, int decimals) {
  const int e = unit_exponent(decimals);
  if (e == 0) return value;
  // At 2 decimals the unit is 100: 12350 becomes 124 units, then 12400. The result may pass the
  // 64-bit range, so callers keep it in 128 bits or pass it to store.
  const i128 unit = pow10(e);
  return div_round(value, unit) * unit;
}

std::string digits(u128 v) {
  // The loop below writes nothing for zero, so zero needs its own answer.
  if (v == 0) return "0";
  std::string s;
  while (v) {
    s.insert(s.begin(), char('0' + int(v % 10)));
    v /= 10;
  }
  return s;
}

std::string format_amount(CY value, const char* decimalSeparator, int decimals, const char* thousandsSeparator) {
  const bool trim = decimals == -1;
  if (decimals > 4) decimals = 4;
  // Trimming starts from all four decimals, where nothing is rounded away.
  if (decimals < 0) decimals = trim ? 4 : 0;
  // Rounding the whole number before the split lets a carry reach the integer part: 19999 at 2
  // decimals becomes 20000 and prints as 2.00, not 1.100.
  const i128 rounded = round_to(value.int64, decimals);
  // Negated in 128 bits, because the magnitude of INT64_MIN does not fit 64 bits.
  const u128 magnitude = rounded < 0 ? u128(-rounded) : u128(rounded);

  std::string whole = digits(magnitude / 10000);
  const std::string sep = thousandsSeparator ? thousandsSeparator : "";
  // Works from the right, so positions still to be visited do not shift: 1234567 becomes "1234
  // 567", then "1 234 567". Stopping at 3 avoids a leading separator.
  if (!sep.empty())
    for (size_t i = whole.size(); i > 3; i -= 3) whole.insert(i - 3, sep);

  std::string frac = digits(magnitude % 10000);
  // Restores the leading zeros that digits drops: 1.01 has the remainder 100, which becomes "0100"
  // and is then cut to "01". After rounding, the digits cut off are zeros.
  frac.insert(0, 4 - frac.size(), '0');
  frac.resize(static_cast<size_t>(decimals));
  if (trim)
    while (!frac.empty() && frac.back() == '0') frac.pop_back();

  // The sign follows the rounded number, so -0.004 at 2 decimals prints as 0.00.
  std::string out = rounded < 0 ? "-" : "";
  out += whole;
  if (!frac.empty()) {
    out += decimalSeparator ? decimalSeparator : ".";
    out += frac;
  }
  return out;
}

// Polish number words.
const wchar_t* const kUnits[] = {L"", L"jeden", L"dwa", L"trzy", L"cztery", L"pięć", L"sześć",
                                 L"siedem", L"osiem", L"dziewięć"};
const wchar_t* const kTeens[] = {L"dziesięć", L"jedenaście", L"dwanaście", L"trzynaście",
                                 L"czternaście", L"piętnaście", L"szesnaście", L"siedemnaście",
                                 L"osiemnaście", L"dziewiętnaście"};
// The entries for 0 and 1 are empty: 10 to 19 come from kTeens, and append_word skips empty words.
const wchar_t* const kTens[] = {L"", L"", L"dwadzieścia", L"trzydzieści", L"czterdzieści",
                                L"pięćdziesiąt", L"sześćdziesiąt", L"siedemdziesiąt",
                                L"osiemdziesiąt", L"dziewięćdziesiąt"};
const wchar_t* const kHundreds[] = {L"", L"sto", L"dwieście", L"trzysta", L"czterysta", L"pięćset",
                                    L"sześćset", L"siedemset", L"osiemset", L"dziewięćset"};

struct Forms {
  const wchar_t* one;   // 1
  const wchar_t* few;   // 2-4, 22-24, ... but not 12-14
  const wchar_t* many;  // everything else, 0 included
};
// Indexed by the group of three digits, so entry i stands for 1000 to the power i.
const Forms kScales[] = {{L"", L"", L""},
                         {L"tysiąc", L"tysiące", L"tysięcy"},
                         {L"milion", L"miliony", L"milionów"},
                         {L"miliard", L"miliardy", L"miliardów"},
                         {L"bilion", L"biliony", L"bilionów"},
                         {L"biliard", L"biliardy", L"biliardów"}};
constexpr Forms kZlote{L"złoty", L"złote", L"złotych"};
constexpr Forms kGrosze{L"grosz", L"grosze", L"groszy"};

// Only 1 itself takes the singular; 21 and 101 take the last form. 22 takes the middle one, while
// 12 and 112 are held back by the check on the last two digits.
const wchar_t* form_of(uint64_t n, const Forms& f) {
  if (n == 1) return f.one;
  const uint64_t last = n % 10, last2 = n % 100;
  if (last >= 2 && last <= 4 && (last2 < 12 || last2 > 14)) return f.few;
  return f.many;
}

void append_word(std::wstring& out, const wchar_t* word) {
  if (!*word) return;
  if (!out.empty()) out += L' ';
  out += word;
}

// n must be below 1000, since n / 100 indexes a table of ten words.
void append_below_1000(std::wstring& out, unsigned n) {
  append_word(out, kHundreds[n / 100]);
  const unsigned rest = n % 100;
  if (rest >= 10 && rest < 20) {
    append_word(out, kTeens[rest - 10]);
    return;
  }
  append_word(out, kTens[rest / 10]);
  append_word(out, kUnits[rest % 10]);
}

std::wstring number_words(uint64_t n) {
  if (n == 0) return L"zero";
  unsigned groups[6] = {};
  // Lowest group first: 2345678 gives 678, 345, 2. Six groups reach just below 10^18, more than
  // the złote of a 64-bit amount need.
  for (int i = 0; i < 6; ++i, n /= 1000) groups[i] = static_cast<unsigned>(n % 1000);
  std::wstring out;
  for (int i = 5; i >= 0; --i) {
    const unsigned g = groups[i];
    if (g == 0) continue;
    if (i > 0 && g == 1) {  // "tysiąc", "milion": no "jeden" before the scale
      append_word(out, kScales[i].one);
      continue;
    }
    append_below_1000(out, g);
    // The scale word agrees with its own group, not with the whole number: 22000 gives
    // "dwadzieścia dwa tysiące".
    if (i > 0) append_word(out, form_of(g, kScales[i]));
  }
  return out;
}

}  // namespace

HRESULT BroRound64C(CY* value, LONG decimals) {
  if (!value) return E_POINTER;
  if (decimals < kMinDecimals) return E_INVALIDARG;
  return store(round_to(value->int64, decimals), value);
}

HRESULT BroMulRound64C(CY a, CY b, CY* out, LONG decimals) {
  if (!out) return E_POINTER;
  if (decimals < kMinDecimals) return E_INVALIDARG;
  // The product has eight decimals; one rounding to the unit in ten-thousandths.
  const int e = unit_exponent(decimals);
  const i128 product = i128(a.int64) * b.int64;
  // Dividing once by both scales avoids rounding twice. 10.01 x 0.5 at 2 decimals is 500500000 /
  // 10^6 = 500.5, so 501, and times 100 gives 50100.
  return store(div_round(product, pow10(4 + e)) * pow10(e), out);
}

HRESULT BroDivRound64C(CY a, CY b, CY* out, LONG decimals) {
  if (!out) return E_POINTER;
  if (decimals < kMinDecimals) return E_INVALIDARG;
  if (b.int64 == 0) return DISP_E_DIVBYZERO;
  const int e = unit_exponent(decimals);
  // The unit goes into the divisor, so there is again one rounding. 20 / 3 at 2 decimals is
  // 2000000000 / 3000000, rounded to 667, and times 100 gives 66700.
  const i128 q = div_round(i128(a.int64) * 10000, i128(b.int64) * pow10(e));
  return store(q * pow10(e), out);
}

HRESULT BroMul64C(CY a, CY b, CY* out) {
  if (!out) return E_POINTER;
  return store(i128(a.int64) * b.int64 / 10000, out);
}

HRESULT BroDiv64C(CY a, CY b, CY* out) {
  if (!out) return E_POINTER;
  if (b.int64 == 0) return DISP_E_DIVBYZERO;
  return store(i128(a.int64) * 10000 / b.int64, out);
}

std::string CurrencyFullFormat(CY value, const char* decimalSeparator, int decimals, const char* thousandsSeparator,
                               int /*flags*/) {
  return format_amount(value, decimalSeparator, decimals, thousandsSeparator);
}

CLocaleInfo& CLocaleInfo::GetTheLocaleInfo() {
  static CLocaleInfo info;
  return info;
}

std::string CLocaleInfo::CurrencyToDispText(CY value, int decimals, const char* symbol, int /*flags*/) const {
  std::string text = format_amount(value, DecimalSeparator(), decimals, ThousandsSeparator());
  if (symbol && *symbol) {
    text += ' ';
    text += symbol;
  }
  return text;
}

std::wstring CLocaleInfo::CurrencyToDispText(CY value, int decimals, const wchar_t* symbol, int flags) const {
  // The cast selects the narrow overload; a wide null pointer would make this function call
  // itself.
  const std::string number = CurrencyToDispText(value, decimals, static_cast<const char*>(nullptr), flags);
  // Widening byte by byte is right only while the sign and both separators are ASCII.
  std::wstring text(number.begin(), number.end());  // digits and separators only
  if (symbol && *symbol) {
    text += L' ';
    text += symbol;
  }
  return text;
}

std::wstring KwotaSlownie(CY amount, WORD language) {
  if (language != 0x15) throw std::invalid_argument("KwotaSlownie: only Polish (0x15) is supported");
  // 100 ten-thousandths make one grosz. The sign is read after this rounding, so -49 gives zero
  // without "minus".
  const i128 grosze = div_round(amount.int64, 100);
  const u128 magnitude = grosze < 0 ? u128(-grosze) : u128(grosze);
  const auto zl = static_cast<uint64_t>(magnitude / 100);
  const auto gr = static_cast<uint64_t>(magnitude % 100);

  std::wstring out = grosze < 0 ? L"minus " : L"";
  out += number_words(zl);
  out += L' ';
  out += form_of(zl, kZlote);
  out += L' ';
  out += number_words(gr);
  out += L' ';
  out += form_of(gr, kGrosze);
  return out;
}

HRESULT RozbicieNaNominaly(std::span<const CY> amounts, std::span<LONG, 14> counts) {
  i128 totals[14] = {};
  for (const CY& amount : amounts) {
    i128 rest = div_round(amount.int64, 100);
    if (rest <= 0) continue;
    // Takes as many of the largest piece as fit, then moves down. The table descends and ends with
    // 1 grosz, so nothing is left over.
    for (size_t i = 0; i < kDenominations.size(); ++i) {
      totals[i] += rest / kDenominations[i];
      rest %= kDenominations[i];
    }
  }
  // All totals are checked before the first write, so a failure leaves counts as they were.
  for (const i128 t : totals)
    if (t > INT32_MAX) return DISP_E_OVERFLOW;
  for (size_t i = 0; i < 14; ++i) counts[i] = static_cast<LONG>(totals[i]);
  return S_OK;
}
