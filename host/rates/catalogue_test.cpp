/*
 * Checks the rate catalogue against expectations written out by hand. One list of names drives the
 * tests of completeness and lookup, so adding, removing or respelling a rate means changing both
 * that list and the catalogue. The other tests cover the attributes of chosen rows, the rules that
 * hold for every row, the text of the choice lists and the numbering of the value types. They only
 * read constant data, so they can run in any order.
 */
#include "host/rates/catalogue.h"

#include <gtest/gtest.h>

#include <set>

namespace rates {
namespace {

// The vocabulary as the callers spell it, kept apart from the catalogue's own table.
const wchar_t* const kExpectedNames[] = {
    L"Składka na ubezpieczenie emerytalne", L"Składka na ubezpieczenie rentowe",
    L"Składka na ubezpieczenie rentowe - pracownik", L"Składka na ubezpieczenie rentowe - firma",
    L"Składka na ubezpieczenie chorobowe", L"Składka na ubezpieczenie wypadkowe",
    L"Składka na ubezpieczenie zdrowotne", L"Składka na ubezpieczenie zdrowotne 2",
    L"Składka na FP od 2019", L"Składka na FGŚP", L"Składka na II filar", L"Składka na FEP",
    L"Składka na SFWON", L"Limit naliczania składek ZUS", L"Limit chorobowego",
    L"Podstawa wymiaru składek ZUS", L"Podstawa wymiaru składek ZUS na ubezpieczenie zdr",
    L"Preferencyjna podstawa składek ZUS", L"Płaca minimalna",
    L"Współczynnik najniższej podstawy Małego ZUSu",
    L"Próg podatku dochodowego - 1", L"Próg podatku dochodowego - 2",
    L"Stopa podatku dochodowego - 1", L"Stopa podatku dochodowego - 2",
    L"Stopa podatku dochodowego - 3", L"Stopa podatku liniowego", L"Stopa podatku od osób prawnych",
    L"Stopa podatku od osób prawnych (CIT ulgowy)", L"Ulga roczna", L"Ulga miesięczna",
    L"Miesięczne koszty uzyskania przychodu", L"Miesięczne koszty uzyskania przychodu - podwyższone",
    L"Limit rachunków ryczałtowych", L"Stopa podatku ryczałtowego",
    L"Limit zwolnienia z PIT dla osób do 26 lat",
    L"Roczny limit dla środków trwałych amortyzowanych jednorazowo",
    L"Limit amortyzacji jednorazowej dla wszystkich podatników dolny",
    L"Limit amortyzacji jednorazowej dla wszystkich podatników górny",
    L"Zaokrąglenie dochodu", L"Zaokrąglenie podatku", L"Liczba stopni skali podatkowej",
    L"Próg podatku dochodowego - 1(2017)", L"Stopa podatku dochodowego - 1(2017)",
    L"Stopa podatku dochodowego - 2(2017)", L"Kwota wolna od podatku - 1(2017)",
    L"Kwota wolna od podatku - 2(2017)", L"Kwota wolna od podatku - 3(2017)",
    L"Kwota wolna od podatku - 4(2017)", L"Kwota zmniejszająca podatek - roczna 1(2017)",
    L"Kwota zmniejszająca podatek - roczna 2(2017)", L"Kwota zmniejszająca podatek - miesieczna(2017)",
    L"Kwota zmniejszająca podatek - miesieczna 1/24(2017)", L"Kwota zmniejszająca podatek - miesieczna 1/36(2017)",
    L"Kwota zmniejszająca podatek w częściach", L"Ulga dla klasy średniej",
    L"Ulga dla klasy średniej - przychód od", L"Ulga dla klasy średniej - przychód 2",
    L"Ulga dla klasy średniej - przychód do", L"Ulga dla klasy średniej - stopa 1",
    L"Ulga dla klasy średniej - kwota 1", L"Ulga dla klasy średniej - stopa 2",
    L"Ulga dla klasy średniej - kwota 2", L"Ulga dla klasy średniej - dzielnik",
    L"Zaliczka nie wyższa niż wg zasad 2021", L"Zaliczka nie wyższa niż wg zasad 2021 - limit przychodu",
    L"Stopa procentowa podatku", L"Koszty uzyskania przychodu", L"Limit PIT-8A/8B",
    L"Wpłata podstawowa pracodawcy", L"Wpłata dodatkowa pracodawcy", L"Wpłata podstawowa pracownika",
    L"Odprowadzaj składki na PPK",
    L"Minimalna stawka godzinowa", L"Średnia pensja podstawowa", L"Przeciętne wynagrodzenie",
    L"Wysokość odpisu na ZFŚS / świadczednie urlopowe", L"Zasiłek pielęgnacyjny",
    L"Świadczenie pielęgnacyjne",
    L"Wynagrodzenie dla płatnika za wypłacone świadczenia z ubezpieczenia chorobowego",
    L"Wynagrodzenie dla płatnika za zapłacone zaliczki na podatek dochodowy",
    L"Współczynnik ekwiwalentu za urlop",
    L"Wynagrodzenie uczniów w pierwszym roku nauki/okresie przyuczenia",
    L"Wynagrodzenie uczniów w drugim roku nauki", L"Wynagrodzenie uczniów w trzecim roku nauki",
    L"Świadczenie rodzicielskie", L"Kwota emerytury minimalnej",
    L"Kwota wolna od potrąceń z zasiłków (potrącenia alimentacyjne)",
    L"Kwota wolna od potrąceń z zasiłków (potrącenia inne niż alimentacyjne)",
};

// Compares the two vocabularies as sets, so a name missing on either side fails while a different
// order does not.
TEST(Catalogue, HoldsExactlyTheVocabulary) {
  std::set<std::wstring_view> expected(std::begin(kExpectedNames), std::end(kExpectedNames));
  // A set drops repeats, so a name listed twice above would leave fewer than 88 and stop the test
  // here, before the comparison. The number has to change along with the list.
  ASSERT_EQ(expected.size(), 88u);
  std::set<std::wstring_view> actual;
  // insert answers false in second when the name is already there. Without this check a doubled
  // row would go unnoticed, as both sets would still be equal.
  for (const RateName& r : catalogue()) EXPECT_TRUE(actual.insert(r.name).second) << "twice in the catalogue";
  EXPECT_EQ(actual, expected);
}

// Each listed name must be found, and near misses must not be. The misses differ from a real key
// by little: a small first letter, a space at the end, "Placa" without its Polish letter, a space
// before "(2017)". Two of them are the regular spellings "miesięczna" and "świadczenie", where the
// catalogue's keys read "miesieczna" and "świadczednie", so correcting a key there would fail this
// test.
TEST(Catalogue, FindIsExact) {
  for (const wchar_t* name : kExpectedNames) {
    const RateName* r = find_rate(name);
    // ASSERT leaves the test at once, so the next line never reads through a null pointer.
    ASSERT_NE(r, nullptr);
    // name is a string_view on one side, so this compares the letters and not the addresses.
    EXPECT_EQ(r->name, name);
  }
  // Case, spaces, letters and the stored forms all count.
  for (const wchar_t* other : {L"płaca minimalna", L"PŁACA MINIMALNA", L"Płaca minimalna ", L"Placa minimalna",
                               L"Kwota zmniejszająca podatek - miesięczna(2017)",
                               L"Wysokość odpisu na ZFŚS / świadczenie urlopowe",
                               L"Podstawa wymiaru składek ZUS na ubezpieczenie zdrowotne",
                               L"Próg podatku dochodowego - 1 (2017)", L""})
    EXPECT_EQ(find_rate(other), nullptr) << other;
}

// Samples rows of each kind the catalogue holds: percentages, sums in "zł", factors without a
// unit, a yes/no name and the choice names. Between them they show 0, 2 and 4 decimals, so a
// helper that ignored its decimals argument would be caught.
TEST(Catalogue, TypesUnitsAndDecimals) {
  struct Case {
    const wchar_t* name;
    ValueType type;
    const wchar_t* unit;
    int32_t decimals;
  };
  const Case cases[] = {
      {L"Składka na ubezpieczenie emerytalne", ValueType::Amount, L"%", 2},
      {L"Limit naliczania składek ZUS", ValueType::Amount, L"zł", 2},
      {L"Płaca minimalna", ValueType::Amount, L"zł", 2},
      {L"Współczynnik najniższej podstawy Małego ZUSu", ValueType::Amount, L"", 4},
      {L"Współczynnik ekwiwalentu za urlop", ValueType::Amount, L"", 4},
      {L"Roczny limit dla środków trwałych amortyzowanych jednorazowo", ValueType::Amount, L"zł", 0},
      {L"Limit amortyzacji jednorazowej dla wszystkich podatników górny", ValueType::Amount, L"zł", 0},
      {L"Stopa podatku od osób prawnych (CIT ulgowy)", ValueType::Amount, L"%", 2},
      {L"Kwota zmniejszająca podatek - miesieczna(2017)", ValueType::Amount, L"zł", 2},
      {L"Wysokość odpisu na ZFŚS / świadczednie urlopowe", ValueType::Amount, L"%", 2},
      {L"Stopa procentowa podatku", ValueType::Amount, L"%", 2},
      {L"Limit PIT-8A/8B", ValueType::Amount, L"zł", 2},
      {L"Odprowadzaj składki na PPK", ValueType::YesNo, L"odprowadzaj składki", 2},
      {L"Zaokrąglenie dochodu", ValueType::Choice, L"", 0},
      {L"Zaokrąglenie podatku", ValueType::Choice, L"", 0},
      {L"Liczba stopni skali podatkowej", ValueType::Choice, L"", 0},
  };
  // A name that is not found ends the whole test, so the cases after it are not checked in that
  // run.
  for (const Case& c : cases) {
    const RateName* r = find_rate(c.name);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->type, c.type);
    EXPECT_EQ(r->unit, c.unit);
    EXPECT_EQ(r->decimals, c.decimals);
  }
}

// Walks the whole catalogue and sorts the names by type, then compares the two small groups with
// fixed sets. A new choice or yes/no name therefore has to be added here as well.
TEST(Catalogue, OnlyThreeChoiceNamesAndFourYesNo) {
  std::set<std::wstring_view> choice, yesno;
  for (const RateName& r : catalogue()) {
    if (r.type == ValueType::Choice) choice.insert(r.name);
    if (r.type == ValueType::YesNo) yesno.insert(r.name);
    // Works in both directions: a choice name without a list fails, and so does a list on a name
    // of another type.
    EXPECT_EQ(r.choices.empty(), r.type != ValueType::Choice);
    // Every other name is an amount or percentage with a unit of "zł", "%" or none.
    if (r.type == ValueType::Amount) {
      EXPECT_TRUE(r.unit == L"zł" || r.unit == L"%" || r.unit.empty()) << std::wstring(r.name);
    }
    // Text exists as a value type, but no catalogue row may use it.
    EXPECT_NE(r.type, ValueType::Text);
  }
  EXPECT_EQ(choice, (std::set<std::wstring_view>{L"Zaokrąglenie dochodu", L"Zaokrąglenie podatku",
                                                 L"Liczba stopni skali podatkowej"}));
  EXPECT_EQ(yesno, (std::set<std::wstring_view>{L"Odprowadzaj składki na PPK", L"Ulga dla klasy średniej",
                                                L"Zaliczka nie wyższa niż wg zasad 2021",
                                                L"Kwota zmniejszająca podatek w częściach"}));
}

// Pins the list text to the character, including the TAB, the closing LF and the order of the
// entries. The lookups are dereferenced directly, so the names used here must stay in the
// catalogue.
TEST(Catalogue, ChoiceListsAsTheServiceTakesThem) {
  const std::wstring rounding =
      L"-2\tzaokrąglać do 100\n-1\tzaokrąglać do 10\n0\tzaokrąglać do 1\n1\tzaokrąglać do 0,1\n2\tzaokrąglać do 0,01\n";
  // Both rounding names share one list, so the same text is expected twice.
  EXPECT_EQ(choice_list_text(*find_rate(L"Zaokrąglenie dochodu")), rounding);
  EXPECT_EQ(choice_list_text(*find_rate(L"Zaokrąglenie podatku")), rounding);
  EXPECT_EQ(choice_list_text(*find_rate(L"Liczba stopni skali podatkowej")), L"2\t2-stopniowa\n3\t3-stopniowa\n");
  // An amount has no choices and gives an empty text, not a lone LF.
  EXPECT_EQ(choice_list_text(*find_rate(L"Płaca minimalna")), L"");

  // The value 1 lies just below the first choice. It is a valid choice for rounding, so refusing
  // it here also shows that each rate is checked against its own list.
  const RateName& scale = *find_rate(L"Liczba stopni skali podatkowej");
  EXPECT_TRUE(is_choice(scale, 2));
  EXPECT_TRUE(is_choice(scale, 3));
  EXPECT_FALSE(is_choice(scale, 1));
  // -2 is the lowest choice, while -3 and 3 lie one step outside the list on either side; 3 would
  // pass for the scale.
  const RateName& round = *find_rate(L"Zaokrąglenie podatku");
  EXPECT_TRUE(is_choice(round, -2));
  EXPECT_FALSE(is_choice(round, 3));
  EXPECT_FALSE(is_choice(round, -3));
}

// Covers both ways of handling a value type: to its VARIANT type, and from its number.
TEST(Catalogue, VariantTypeOfEachValueType) {
  EXPECT_EQ(variant_type(ValueType::Amount), VT_CY);
  EXPECT_EQ(variant_type(ValueType::YesNo), VT_BOOL);
  EXPECT_EQ(variant_type(ValueType::Choice), VT_I4);
  EXPECT_EQ(variant_type(ValueType::Text), VT_BSTR);

  ValueType t{};
  // Casting back must give the number that went in, which ties the enumerators to their numeric
  // values.
  for (int32_t n : {0, 1, 2, 4}) {
    ASSERT_TRUE(value_type_from_number(n, &t));
    EXPECT_EQ(static_cast<int32_t>(t), n);
  }
  // One number below the range, the gap at 3, the first above 4 and one far beyond it.
  for (int32_t n : {-1, 3, 5, 100}) EXPECT_FALSE(value_type_from_number(n, &t)) << n;
}

}  // namespace
}  // namespace rates
