/*
 * Turns cell values into the text a grid shows, steered by a column's kind and a format string.
 * The string is either an amount pattern, a date pattern or a table of texts by value, and is told
 * apart by its shape alone. GridCellFormat makes that choice once in its constructor, and Format
 * then converts each value to the type the mode needs. A value that will not convert is shown as
 * plain text. The constants at the top are ready-made format strings of these forms.
 */
#include "varimo/grid_format.h"

#include <cwchar>
#include <cwctype>

#include "platform/com/datetime.h"
#include "varimo/dates.h"
#include "varimo/grid_config.h"
#include "varimo/money.h"

const wchar_t* const szFormatDateMonthNameYear = L"%B %Y";
const wchar_t* const szFormatDateLongYear = L"%Y-%m-%d";
const wchar_t* const szFormatDateLongYearHourMinuteSec = L"%Y-%m-%d %H:%M:%S";
// The "# ##" at the front asks for digit groups, and the zeros after the comma give the number of
// decimals.
const wchar_t* const szFormatCy0Dec = L"# ##0";
const wchar_t* const szFormatCy1Dec = L"# ##0,0";
const wchar_t* const szFormatCy2Dec = L"# ##0,00";
const wchar_t* const szFormatCy3Dec = L"# ##0,000";
const wchar_t* const szFormatCy4Dec = L"# ##0,0000";
// A table without numbers: the line position is the value, so 0 gives "nie" and 1 gives "tak".
const wchar_t* const szFormatBoolYesNo = L"nie\ntak";
const wchar_t* const szFormatBoolPlusMinus = L"-\n+";

const wchar_t* const brel_lpszFlagi = L"(brak)";
const wchar_t* const brel_lpszFlagiExt = L"cx=15\ncy=15\nval=0";
const wchar_t* const brel_lpszStatusZatwListyPlac = L"niezatwierdzona\nzatwierdzona";
const wchar_t* const brel_lpszStatusKsiegowyDok =
    L"nieprzekazany\nprzekazany\nprzekazany i zmieniony\nzaksięgowany\nwysłany\nzablokowany do importu";
const wchar_t* const brel_lpszStatusKsiegowyIML = L"cx=15\ncy=15\nval=0\n1\n2\n3\n4\n5";
// Short forms of brel_lpszStatusKsiegowyDok in the same order, so 3 is "K" here and "zaksięgowany"
// there. A status added to one needs its line in the other.
const wchar_t* const brel_lpszStatusKsiegowyDokPrn = L"-\nP\nPZ\nK\nW\nB";
const wchar_t* const brel_lpszStatusWyplaty = L"obliczona\nz kwotami wpisanymi ręcznie";
const wchar_t* const brel_lpszStatusWyplatyIML = L"cx=15\ncy=15\nval=0\n1";
const wchar_t* const brel_lpszStatusListyPlac = L"dodatkowa\ngłówna";
const wchar_t* const brel_lpszStatusZatwRachunku = L"niezatwierdzony\nzatwierdzony";
const wchar_t* const brel_lpszStatusZpWypgen13 = L"do wygenerowania\nwygenerowana\nbłąd generowania";
const wchar_t* const brel_lpszStatusZpWypgen13IML = L"cx=15\ncy=15\nval=0\n1\n2";
const wchar_t* const brel_lpszStatusBoolTakNie = L"nie\ntak";
const wchar_t* const brel_lpszStatusBoolNieTak = L"nie\ntak";
const wchar_t* const brel_lpszStatusBoolNT = L"N\nT";
const wchar_t* const brel_lpszStatusBoolPlusMinus = L"-\n+";
const wchar_t* const brel_lpszStatusBoolMinusPlus = L"-\n+";
const wchar_t* const brel_lpszStatusPodstawowy = L"nie\ntak";
const wchar_t* const brel_lpszStatusAktywnosci = L"nieaktywny\naktywny";
// The kinds of an employment contract (up_Rodzaj), as CB_FillRodzajUmowyPrac names them.
const wchar_t* const brel_lpszStatusRodzajUP =
    L"E1\tnieokreślony\n2\tokreślony\n3\tokres próbny\n4\tdo dnia porodu\n5\tna zastępstwo\n6\tna wykonanie zadania\n";
const wchar_t* const brel_lpszStatusTelFax = L"telefon\nfaks";
// The position counts from 0 to 26, so a line put in the middle would rename every type after it.
// The sort table below is keyed by the same values: 12, "wynagrodzenie chorobowe", has the key 01
// and comes right after type 0. Its keys have two digits so that they sort correctly as text.
const wchar_t* const brel_lpszEnumSPTypy =
    L"zwykły\nzasiłek rodzinny\ndodatek do zasiłku rodzinnego\nzasiłek pielęgnacyjny\n"
    L"zasiłek wyrównawczy\nświadczenie rehabilitacyjne\npotrącenie automatyczne\nskładka na PPE\n"
    L"składka na PPE - zwolniona\nskładka na PPE - opodatkowana\nskładka na PPE - potrącenie\n"
    L"uzupełnienie do płacy minimalnej\nwynagrodzenie chorobowe\nzasiłek chorobowy\n"
    L"zasiłek opiekuńczy\nzasiłek macierzyński\nwynagrodzenie urlopowe\n"
    L"dodatek za godziny nadliczbowe\ndodatek za godziny nocne\nekwiwalent za urlop\nakord\n"
    L"prowizja\nnaliczenie/potrącenie ewidencyjne\nświadczenie rehabilitacyjne (auto)\n"
    L"potrącenie komornicze\nnieobecność płatna\npodwyższenie zasiłku macierzyńskiego";
// The order of the types when sorting: the sort key of each type value.
const wchar_t* const brel_lpszEnumSPTypySortowanie =
    L"E0\t00\n1\t05\n2\t06\n3\t07\n4\t08\n5\t09\n6\t26\n7\t14\n8\t15\n9\t16\n10\t17\n11\t25\n"
    L"12\t01\n13\t02\n14\t03\n15\t04\n16\t18\n17\t19\n18\t20\n19\t21\n20\t22\n21\t23\n22\t24\n"
    L"23\t10\n24\t27\n25\t11\n26\t12";
const wchar_t* const brel_lpszSpRodzaj = L"naliczenie\npotrącenie\nparametr";

namespace varimo {
namespace {

// Strict reading: an optional minus and then digits only. Blanks, a plus sign, an empty text or a
// lone minus fail, and out is set only on success.
bool parse_long(std::wstring_view s, LONG* out) {
  if (s.empty()) return false;
  size_t i = 0;
  bool neg = false;
  if (s[0] == L'-') { neg = true; i = 1; }
  if (i >= s.size()) return false;
  int64_t v = 0;
  for (; i < s.size(); ++i) {
    if (!std::iswdigit(s[i])) return false;
    v = v * 10 + (s[i] - L'0');
    // Stops before v can overflow on a long run of digits. The limit is one above INT32_MAX so
    // that -2147483648 still gets through.
    if (v > 0x80000000LL) return false;
  }
  v = neg ? -v : v;
  // Turns down 2147483648 without a minus, which the limit in the loop lets pass.
  if (v > INT32_MAX || v < INT32_MIN) return false;
  *out = static_cast<LONG>(v);
  return true;
}

// Decimals of an amount pattern, or -1 when the text is not one.
int amount_decimals(std::wstring_view p, bool* groups) {
  *groups = false;
  // Example: "# ##0,00" loses its first four characters and sets groups, then loses the 0. What is
  // left is ",00", three characters long, so the result is 2.
  if (p.starts_with(L"# ##")) { *groups = true; p.remove_prefix(4); }
  if (p.empty() || p[0] != L'0') return -1;
  p.remove_prefix(1);
  if (p.empty()) return 0;
  // A length of 2 to 5 with the comma means one to four decimals, and four is all a CY holds.
  if (p[0] != L',' || p.size() < 2 || p.size() > 5) return -1;
  for (wchar_t c : p.substr(1))
    if (c != L'0') return -1;
  return static_cast<int>(p.size() - 1);
}

bool is_date_pattern(std::wstring_view p) {
  // A line break marks a table of texts, even when one of its texts holds a percent sign and a
  // letter.
  if (p.find(L'\n') != std::wstring_view::npos) return false;
  for (size_t i = 0; i + 1 < p.size(); ++i)
    if (p[i] == L'%' && std::wcschr(L"YmdHMSB", p[i + 1])) return true;
  return false;
}

std::wstring two(int v) { return (v < 10 ? L"0" : L"") + std::to_wstring(v); }

}  // namespace

// A leading E means that every line carries its own value before a tab; otherwise the line number
// from 0 is the value. A plain table therefore cannot have a first text that begins with E.
ValueTextTable::ValueTextTable(std::wstring_view t) {
  const bool explicit_form = !t.empty() && t[0] == L'E';
  if (explicit_form) t.remove_prefix(1);
  LONG n = 0;
  size_t start = 0;
  // The equals sign lets the loop see the empty piece after a final line break. In a plain table
  // that piece adds no entry, while an empty line in the middle does.
  while (start <= t.size()) {
    size_t nl = t.find(L'\n', start);
    std::wstring_view line = t.substr(start, nl == std::wstring_view::npos ? std::wstring_view::npos : nl - start);
    if (explicit_form) {
      size_t tab = line.find(L'\t');
      LONG v;
      // A line without a tab or with a bad number is passed over, and the others still count.
      if (tab != std::wstring_view::npos && parse_long(line.substr(0, tab), &v))
        entries_.emplace_back(v, std::wstring(line.substr(tab + 1)));
    } else if (nl != std::wstring_view::npos || !line.empty()) {
      entries_.emplace_back(n, std::wstring(line));
    }
    // Counts empty lines too, so the texts after them keep their values.
    ++n;
    if (nl == std::wstring_view::npos) break;
    start = nl + 1;
  }
}

// The first entry wins when a value is given twice. An empty optional means the value is unknown,
// which differs from a value whose text is empty.
std::optional<std::wstring> ValueTextTable::Text(LONG value) const {
  for (const auto& [v, text] : entries_)
    if (v == value) return text;
  return std::nullopt;
}

// What is neither an amount nor a date pattern counts as a table, so even the single line "(brak)"
// is one, with a text for 0.
bool IsValueTextTable(std::wstring_view f) {
  bool groups;
  return !f.empty() && amount_decimals(f, &groups) < 0 && !is_date_pattern(f);
}

std::wstring FormatAmount(CY value, std::wstring_view pattern) {
  bool groups = false;
  int decimals = amount_decimals(pattern, &groups);
  // An empty or unfit pattern falls back to two decimals with groups, so an amount column needs no
  // format.
  if (decimals < 0) { decimals = 2; groups = true; }
  std::string s = CurrencyFullFormat(value, ",", decimals, groups ? " " : "", 0);
  // Widens byte by byte, which is right only for ASCII; the separators passed above keep to that.
  return std::wstring(s.begin(), s.end());
}

std::wstring FormatDate(DATE value, std::wstring_view pattern) {
  com::DateParts p;
  // A date that cannot be split into its parts gives an empty text.
  if (!com::parts_from_date(value, &p)) return {};
  std::wstring out;
  for (size_t i = 0; i < pattern.size(); ++i) {
    wchar_t c = pattern[i];
    // A percent sign at the very end has no letter after it and is copied as it stands.
    if (c != L'%' || i + 1 == pattern.size()) { out += c; continue; }
    switch (pattern[++i]) {
      case L'Y': out += std::to_wstring(p.year); break;
      case L'm': out += two(p.month); break;
      case L'd': out += two(p.day); break;
      case L'H': out += two(p.hour); break;
      case L'M': out += two(p.minute); break;
      case L'S': out += two(p.second); break;
      case L'B': out += NazwaMiesiaca(p.month); break;
      case L'a': out += CBroOleDateTime(value).Format(L"%a"); break;
      case L'A': out += CBroOleDateTime(value).Format(L"%A"); break;
      case L'%': out += L'%'; break;
      // An unknown letter is kept with its percent sign, so the text shows what was not
      // understood.
      default: out += L'%'; out += pattern[i]; break;
    }
  }
  return out;
}

// The format's shape comes before the kind where it is clear: a date column with "nie\ntak" uses
// the table, and one with "0,00" shows amounts. A currency column with a date pattern stays an
// amount, which FormatAmount then shows with two decimals.
GridCellFormat::GridCellFormat(LONG kind, std::wstring_view format) : format_(format) {
  bool groups;
  if (IsValueTextTable(format)) {
    mode_ = Mode::Table;
    table_ = ValueTextTable(format);
  } else if (format.empty() && (kind == bftBool || kind == bftStatus || kind == bftEnum)) {
    // The table stays without entries here, so Format shows the number itself.
    mode_ = Mode::Table;
  } else if (kind == bftCurrency || amount_decimals(format, &groups) >= 0) {
    mode_ = Mode::Amount;
  } else if (kind == bftDate || kind == bftDateEdit || is_date_pattern(format)) {
    mode_ = Mode::Date;
    // Without this, FormatDate would walk an empty pattern and show nothing.
    if (format_.empty()) format_ = szFormatDateLongYear;
  }
}

// Tries the mode's own conversion first. Each failed one leaves the switch and ends in the plain
// text conversion at the bottom.
std::wstring GridCellFormat::Format(const VARIANT& value) const {
  const VARIANT* v = &value;
  while (v->vt == (VT_BYREF | VT_VARIANT) && v->pvarVal) v = v->pvarVal;
  // Must come before the conversions, which turn an empty variant into 0: the cell would show the
  // text for 0 or a zero amount.
  if (v->vt == VT_EMPTY || v->vt == VT_NULL) return {};
  switch (mode_) {
    case Mode::Table: {
      LONG n = 0;
      bool have = false;
      if (v->vt == VT_BOOL) {
        // A true VARIANT_BOOL is -1 and would convert to -1, which the tables do not list, so it
        // is made 1 by hand.
        n = v->boolVal ? 1 : 0;
        have = true;
      } else {
        com::Variant i4;
        // Also takes numbers held as text or in other types, so "2" finds the entry for 2.
        if (SUCCEEDED(VariantChangeType(&i4, v, 0, VT_I4))) { n = i4.lVal; have = true; }
      }
      if (!have) break;
      if (auto t = table_.Text(n)) return *t;
      // A value the table does not know is shown as its number rather than as an empty cell.
      return std::to_wstring(n);
    }
    case Mode::Amount: {
      if (v->vt == VT_CY) return FormatAmount(v->cyVal, format_);
      com::Variant cy;
      if (SUCCEEDED(VariantChangeType(&cy, v, 0, VT_CY))) return FormatAmount(cy.cyVal, format_);
      break;
    }
    case Mode::Date: {
      if (v->vt == VT_DATE) return FormatDate(v->date, format_);
      com::Variant d;
      if (SUCCEEDED(VariantChangeType(&d, v, 0, VT_DATE))) return FormatDate(d.date, format_);
      break;
    }
    case Mode::Text:
      break;
  }
  // The length comes from the BSTR itself, so a text with a zero character inside is not cut. A
  // null BSTR is an empty text.
  if (v->vt == VT_BSTR) return v->bstrVal ? std::wstring(v->bstrVal, SysStringLen(v->bstrVal)) : L"";
  com::Variant s;
  if (SUCCEEDED(VariantChangeType(&s, v, 0, VT_BSTR)) && s.bstrVal)
    return std::wstring(s.bstrVal, SysStringLen(s.bstrVal));
  return {};
}

// Parses the format anew on each call. For many cells of one column, a GridCellFormat that is kept
// does that work once.
std::wstring FormatGridValue(LONG kind, std::wstring_view format, const VARIANT& value) {
  return GridCellFormat(kind, format).Format(value);
}

}  // namespace varimo
