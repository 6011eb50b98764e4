// Money: currency (CY, signed 64-bit ten-thousandths) arithmetic with named
// rounding, amount texts and the cash denominations.
//
// Rounding is half away from zero at the given number of decimals: 4 keeps
// the currency's precision (larger counts are taken as 4), 0 rounds to whole
// units and negative counts to tens (-1), hundreds (-2) and so on down to -14.
// Every routine returns an HRESULT and writes its result only on success:
// E_POINTER for a null pointer, E_INVALIDARG for fewer than -14 decimals,
// DISP_E_DIVBYZERO for a zero divisor, DISP_E_OVERFLOW when the result does
// not fit the currency. Products and quotients are worked out exactly in
// 128 bits before the one rounding.
#pragma once

#include <array>
#include <span>
#include <string>

#include "platform/com/types.h"

// Rounds in place.
PAVENTO_API HRESULT BroRound64C(CY* value, LONG decimals);
// a × b rounded to the decimals.
PAVENTO_API HRESULT BroMulRound64C(CY a, CY b, CY* out, LONG decimals);
// a ÷ b rounded to the decimals.
PAVENTO_API HRESULT BroDivRound64C(CY a, CY b, CY* out, LONG decimals);
// a × b and a ÷ b cut toward zero at the currency's four decimals (no rounding).
PAVENTO_API HRESULT BroMul64C(CY a, CY b, CY* out);
PAVENTO_API HRESULT BroDiv64C(CY a, CY b, CY* out);

// The amount as a plain number: optional leading "-", the integer digits with
// the thousands separator (none when null or empty) between groups of three,
// then the decimal separator and the decimals. decimals 0..4 gives exactly
// that many (rounded half away from zero); -1 gives the currency's decimals
// without trailing zeros, and no separator when none is left; more than 4 is
// taken as 4, less than -1 as 0. flags is kept for the callers' form and has
// no meaning yet (0).
PAVENTO_API std::string CurrencyFullFormat(CY value, const char* decimalSeparator, int decimals,
                                           const char* thousandsSeparator, int flags);

// The user's locale for display texts. Polish: decimal comma, thousands
// separated by a plain space (U+0020, which every code page, RTF, HTML and
// SMS text carries), the symbol after the amount: "1 234,56 zł".
class PAVENTO_API CLocaleInfo {
 public:
  static CLocaleInfo& GetTheLocaleInfo();

  // The amount with decimals as CurrencyFullFormat takes them, in the
  // locale's separators, with the symbol after a space when one is given
  // (null or empty: none). flags is kept for the callers' form and has no
  // meaning yet (0).
  std::string CurrencyToDispText(CY value, int decimals, const char* symbol, int flags) const;
  std::wstring CurrencyToDispText(CY value, int decimals, const wchar_t* symbol, int flags) const;

  const char* DecimalSeparator() const { return ","; }
  const char* ThousandsSeparator() const { return " "; }
};

// The amount in Polish words, złote and grosze both in words with their
// grammatical forms: "sto dwadzieścia trzy złote czterdzieści pięć groszy".
// The amount is first rounded to whole grosze; a negative amount begins with
// "minus". language is 0x15 (Polish), the only one there is; any other throws
// std::invalid_argument.
PAVENTO_API std::wstring KwotaSlownie(CY amount, WORD language = 0x15);

// The cash denominations, in the order of the counts: 200, 100, 50, 20, 10, 5,
// 2, 1 złoty, then 50, 20, 10, 5, 2, 1 grosz (in grosze).
constexpr std::array<int64_t, 14> kDenominations = {20000, 10000, 5000, 2000, 1000, 500, 200,
                                                    100,   50,    20,   10,   5,    2,   1};

// Counts of notes and coins to pay out each amount separately (one pay
// packet per amount), added over all amounts. Each amount is first rounded to
// whole grosze; an amount that is not above 0 needs no cash and adds nothing.
// counts receives 14 numbers in the order above; DISP_E_OVERFLOW when a count
// does not fit 32 bits (counts then untouched).
PAVENTO_API HRESULT RozbicieNaNominaly(std::span<const CY> amounts, std::span<LONG, 14> counts);
