/*
 * Holds a fixed table of rate names and answers lookups from it. Small constexpr helpers build the
 * rows, so that a row states only what differs from the usual case. find_rate leads from a name to
 * its row, and that row then feeds variant_type, choice_list_text and is_choice. Nothing here
 * changes at run time, so the functions can be called from several threads, and pointers and views
 * into the table stay valid while the program runs.
 */
#include "host/rates/catalogue.h"

#include <array>

namespace rates {
namespace {

// The value counts the decimal places kept, negative ones going left of the comma: -2 rounds to
// 100, 0 to whole units, 2 to 0,01. The list runs in ascending order, and choice_list_text passes
// that order on.
constexpr std::array<Choice, 5> kRounding{{
    {-2, L"zaokrąglać do 100"},
    {-1, L"zaokrąglać do 10"},
    {0, L"zaokrąglać do 1"},
    {1, L"zaokrąglać do 0,1"},
    {2, L"zaokrąglać do 0,01"},
}};

// Here the value is the number of steps itself, so it starts at 2 and has no entry for 0 or 1.
constexpr std::array<Choice, 2> kScale{{
    {2, L"2-stopniowa"},
    {3, L"3-stopniowa"},
}};

constexpr ValueType A = ValueType::Amount;
constexpr std::wstring_view PLN = L"zł";
constexpr std::wstring_view PCT = L"%";
constexpr std::wstring_view NONE = L"";

// Serves percentages as well as sums of money; only the unit tells them apart. Two decimals are
// the default, and rows that need 0 or 4 say so. The choices stay empty.
constexpr RateName amount(std::wstring_view name, std::wstring_view unit, int32_t decimals = 2) {
  return RateName{name, A, unit, decimals, {}};
}
// The unit field carries the label of the yes/no value instead of a unit.
constexpr RateName yesno(std::wstring_view name, std::wstring_view label) {
  return RateName{name, ValueType::YesNo, label, 2, {}};
}
// The row keeps only a span, not a copy, so the array behind it must live as long as the table.
// The constexpr arrays above do.
constexpr RateName choice(std::wstring_view name, std::span<const Choice> choices) {
  return RateName{name, ValueType::Choice, NONE, 0, choices};
}

// The names are lookup keys, so their spelling is part of the contract: "miesieczna" without its
// Polish letter and "świadczednie" must stay as they are, or callers using them find nothing. A
// new row must have a name not yet in the table, because find_rate stops at the first match. The
// order of the rows is the order catalogue() shows.
const RateName kNames[] = {
    // Contributions and their bases.
    amount(L"Składka na ubezpieczenie emerytalne", PCT),
    amount(L"Składka na ubezpieczenie rentowe", PCT),
    amount(L"Składka na ubezpieczenie rentowe - pracownik", PCT),
    amount(L"Składka na ubezpieczenie rentowe - firma", PCT),
    amount(L"Składka na ubezpieczenie chorobowe", PCT),
    amount(L"Składka na ubezpieczenie wypadkowe", PCT),
    amount(L"Składka na ubezpieczenie zdrowotne", PCT),
    amount(L"Składka na ubezpieczenie zdrowotne 2", PCT),
    amount(L"Składka na FP od 2019", PCT),
    amount(L"Składka na FGŚP", PCT),
    amount(L"Składka na II filar", PCT),
    amount(L"Składka na FEP", PCT),
    amount(L"Składka na SFWON", PCT),
    amount(L"Limit naliczania składek ZUS", PLN),
    amount(L"Limit chorobowego", PLN),
    amount(L"Podstawa wymiaru składek ZUS", PLN),
    amount(L"Podstawa wymiaru składek ZUS na ubezpieczenie zdr", PLN),
    amount(L"Preferencyjna podstawa składek ZUS", PLN),
    amount(L"Płaca minimalna", PLN),
    amount(L"Współczynnik najniższej podstawy Małego ZUSu", NONE, 4),

    // Income tax.
    amount(L"Próg podatku dochodowego - 1", PLN),
    amount(L"Próg podatku dochodowego - 2", PLN),
    amount(L"Stopa podatku dochodowego - 1", PCT),
    amount(L"Stopa podatku dochodowego - 2", PCT),
    amount(L"Stopa podatku dochodowego - 3", PCT),
    amount(L"Stopa podatku liniowego", PCT),
    amount(L"Stopa podatku od osób prawnych", PCT),
    amount(L"Stopa podatku od osób prawnych (CIT ulgowy)", PCT),
    amount(L"Ulga roczna", PLN),
    amount(L"Ulga miesięczna", PLN),
    amount(L"Miesięczne koszty uzyskania przychodu", PLN),
    amount(L"Miesięczne koszty uzyskania przychodu - podwyższone", PLN),
    amount(L"Limit rachunków ryczałtowych", PLN),
    amount(L"Stopa podatku ryczałtowego", PCT),
    amount(L"Limit zwolnienia z PIT dla osób do 26 lat", PLN),
    amount(L"Roczny limit dla środków trwałych amortyzowanych jednorazowo", PLN, 0),
    amount(L"Limit amortyzacji jednorazowej dla wszystkich podatników dolny", PLN, 0),
    amount(L"Limit amortyzacji jednorazowej dla wszystkich podatników górny", PLN, 0),
    choice(L"Zaokrąglenie dochodu", kRounding),
    choice(L"Zaokrąglenie podatku", kRounding),
    choice(L"Liczba stopni skali podatkowej", kScale),
    amount(L"Próg podatku dochodowego - 1(2017)", PLN),
    amount(L"Stopa podatku dochodowego - 1(2017)", PCT),
    amount(L"Stopa podatku dochodowego - 2(2017)", PCT),
    amount(L"Kwota wolna od podatku - 1(2017)", PLN),
    amount(L"Kwota wolna od podatku - 2(2017)", PLN),
    amount(L"Kwota wolna od podatku - 3(2017)", PLN),
    amount(L"Kwota wolna od podatku - 4(2017)", PLN),
    amount(L"Kwota zmniejszająca podatek - roczna 1(2017)", PLN),
    amount(L"Kwota zmniejszająca podatek - roczna 2(2017)", PLN),
    amount(L"Kwota zmniejszająca podatek - miesieczna(2017)", PLN),
    amount(L"Kwota zmniejszająca podatek - miesieczna 1/24(2017)", PLN),
    amount(L"Kwota zmniejszająca podatek - miesieczna 1/36(2017)", PLN),
    yesno(L"Kwota zmniejszająca podatek w częściach", L"w częściach"),
    yesno(L"Ulga dla klasy średniej", L"stosować"),
    amount(L"Ulga dla klasy średniej - przychód od", PLN),
    amount(L"Ulga dla klasy średniej - przychód 2", PLN),
    amount(L"Ulga dla klasy średniej - przychód do", PLN),
    amount(L"Ulga dla klasy średniej - stopa 1", PCT),
    amount(L"Ulga dla klasy średniej - kwota 1", PLN),
    amount(L"Ulga dla klasy średniej - stopa 2", PCT),
    amount(L"Ulga dla klasy średniej - kwota 2", PLN),
    amount(L"Ulga dla klasy średniej - dzielnik", PCT),
    yesno(L"Zaliczka nie wyższa niż wg zasad 2021", L"stosować"),
    amount(L"Zaliczka nie wyższa niż wg zasad 2021 - limit przychodu", PLN),

    // Bills of civil-law contracts.
    amount(L"Stopa procentowa podatku", PCT),
    amount(L"Koszty uzyskania przychodu", PCT),
    amount(L"Limit PIT-8A/8B", PLN),

    // Employee capital plan.
    amount(L"Wpłata podstawowa pracodawcy", PCT),
    amount(L"Wpłata dodatkowa pracodawcy", PCT),
    amount(L"Wpłata podstawowa pracownika", PCT),
    RateName{L"Odprowadzaj składki na PPK", ValueType::YesNo, L"odprowadzaj składki", 2, {}},

    // Salary constants.
    amount(L"Minimalna stawka godzinowa", PLN),
    amount(L"Średnia pensja podstawowa", PLN),
    amount(L"Przeciętne wynagrodzenie", PLN),
    amount(L"Wysokość odpisu na ZFŚS / świadczednie urlopowe", PCT),
    amount(L"Zasiłek pielęgnacyjny", PLN),
    amount(L"Świadczenie pielęgnacyjne", PLN),
    amount(L"Wynagrodzenie dla płatnika za wypłacone świadczenia z ubezpieczenia chorobowego", PCT),
    amount(L"Wynagrodzenie dla płatnika za zapłacone zaliczki na podatek dochodowy", PCT),
    amount(L"Współczynnik ekwiwalentu za urlop", NONE, 4),
    amount(L"Wynagrodzenie uczniów w pierwszym roku nauki/okresie przyuczenia", PLN),
    amount(L"Wynagrodzenie uczniów w drugim roku nauki", PLN),
    amount(L"Wynagrodzenie uczniów w trzecim roku nauki", PLN),
    amount(L"Świadczenie rodzicielskie", PLN),
    amount(L"Kwota emerytury minimalnej", PLN),
    amount(L"Kwota wolna od potrąceń z zasiłków (potrącenia alimentacyjne)", PLN),
    amount(L"Kwota wolna od potrąceń z zasiłków (potrącenia inne niż alimentacyjne)", PLN),
};

}  // namespace

// The span views the table itself; the caller neither copies nor frees anything.
std::span<const RateName> catalogue() { return kNames; }

// Walks the table from the top and compares whole names. The pointer leads into the table, so it
// must not be deleted, and two lookups of one name give the same address.
const RateName* find_rate(std::wstring_view name) {
  for (const RateName& r : kNames)
    if (r.name == name) return &r;
  return nullptr;
}

// The switch has no default, which lets a compiler warn when a new enumerator lacks a case.
// VT_EMPTY is left for a number cast to ValueType that names no enumerator, such as 3.
VARTYPE variant_type(ValueType type) {
  switch (type) {
    case ValueType::Amount: return VT_CY;
    case ValueType::YesNo: return VT_BOOL;
    case ValueType::Choice: return VT_I4;
    case ValueType::Text: return VT_BSTR;
  }
  return VT_EMPTY;
}

// The valid numbers have a gap: 3 is refused although 2 and 4 pass. On false *out keeps its former
// value, so callers must look at the result first. out must not be null.
bool value_type_from_number(int32_t n, ValueType* out) {
  switch (n) {
    case 0: case 1: case 2: case 4:
      *out = static_cast<ValueType>(n);
      return true;
    default:
      return false;
  }
}

// Each entry ends with a LF, the last one too: the scale list gives "2", TAB, "2-stopniowa", LF,
// "3", TAB, "3-stopniowa", LF.
std::wstring choice_list_text(const RateName& rate) {
  std::wstring text;
  for (const Choice& c : rate.choices) {
    text += std::to_wstring(c.value);
    text += L'\t';
    text += c.text;
    text += L'\n';
  }
  return text;
}

// A rate without choices has an empty span, so the loop does not run and every value is refused.
bool is_choice(const RateName& rate, int32_t value) {
  for (const Choice& c : rate.choices)
    if (c.value == value) return true;
  return false;
}

}  // namespace rates
