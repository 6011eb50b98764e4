/*
 * Turns result codes into user texts and fills message patterns with arguments. A code is looked
 * up in a sorted table, then under the system code it maps to, and at last gets a general text
 * that shows its number. Patterns are read from left to right; an insert such as %1!08d! has its
 * conversion taken apart, checked against the kind of its argument and rebuilt before snprintf
 * sees it. CBroSmartMessage joins the two halves: Format uses the text of a code as the pattern,
 * FormatText takes the caller's pattern, and both leave the result in text_.
 */
#include "varimo/messages.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/com/api.h"
#include "varimo/errors.h"

namespace varimo {
namespace {

#define HR(x) PAVENTO_HR(x)

// Ascending by code as an unsigned number.
constexpr MessageText kMessages[] = {
    {S_OK, L"Operacja zakończona powodzeniem."},
    {E_NOTIMPL, L"Operacja nie jest obsługiwana."},
    {E_NOINTERFACE, L"Obiekt nie obsługuje wymaganego interfejsu."},
    {E_POINTER, L"Nieprawidłowy wskaźnik."},
    {E_ABORT, L"Operacja została przerwana."},
    {E_FAIL, L"Operacja nie powiodła się."},
    {E_UNEXPECTED, L"Wystąpił nieoczekiwany błąd."},
    {DISP_E_TYPEMISMATCH, L"Niezgodność typów danych."},
    {DISP_E_UNKNOWNNAME, L"Nieznana nazwa."},
    {DISP_E_OVERFLOW, L"Wartość jest poza dozwolonym zakresem."},
    {DISP_E_DIVBYZERO, L"Dzielenie przez zero."},
    {CLASS_E_NOAGGREGATION, L"Obiekt nie może być częścią agregacji."},
    {CLASS_E_CLASSNOTAVAILABLE, L"Klasa obiektu nie jest dostępna."},
    {REGDB_E_CLASSNOTREG, L"Klasa obiektu nie jest zarejestrowana."},
    {SELFREG_E_CLASS, L"Nie udało się zarejestrować klas modułu."},

    // Failures of the data layer.
    {BRO_E_DB_COMMAND, L"Błąd w poleceniu wysłanym do bazy danych."},
    {BRO_E_DB_NOTABLE, L"W bazie danych brakuje tabeli lub widoku potrzebnego do wykonania operacji."},
    {BRO_E_DB_CONVERT, L"Wartości nie można zapisać w bazie danych: nieprawidłowy typ danych."},
    {BRO_E_DB_OVERFLOW, L"Wartość jest za długa lub przekracza dozwolony zakres pola w bazie danych."},
    {BRO_E_DB_INTEGRITY,
     L"Operacja narusza spójność danych: wartość musi być unikalna, jest wymagana albo wskazuje "
     L"nieistniejący lub wciąż używany rekord."},
    {BRO_E_DB_NOTSUPPORTED, L"Baza danych nie obsługuje tego polecenia."},
    {BRO_E_DB_CHANGED,
     L"Dane zostały zmienione lub usunięte przez innego użytkownika od chwili ich odczytania. "
     L"Odśwież dane i spróbuj ponownie."},
    {BRO_E_DB_INTRANSACTION, L"Transakcja bazy danych jest już rozpoczęta."},
    {BRO_E_DB_NOTRANSACTION, L"Brak rozpoczętej transakcji bazy danych."},
    {BRO_E_DB_NOITEM, L"Nie znaleziono pola lub parametru o podanej nazwie."},
    {BRO_E_DB_NORECORD, L"Brak bieżącego rekordu."},
    {BRO_E_DB_CLOSED, L"Połączenie z bazą danych lub zbiór rekordów jest zamknięty."},
    {BRO_E_DB_ILLEGAL, L"Operacja na danych jest niedozwolona w tym miejscu."},
    {BRO_E_DB_ARGUMENT, L"Argumenty operacji na bazie danych mają nieprawidłowy typ lub są poza zakresem."},
    {BRO_E_DB_READONLY, L"Dane są tylko do odczytu."},

    // Objects, locks and the business rules.
    {HR(0x80040F19), L"Obiekt jest zablokowany przez innego użytkownika."},
    {HR(0x80040F1F), L"Upłynął czas oczekiwania na dostęp do zablokowanych danych. Spróbuj ponownie za chwilę."},
    {HR(0x80040F20), L"Nie można poprawić ręcznie"},
    {HR(0x80040F58), L"Nie można usunąć numeru telefonu."},
    {HR(0x80040F6B), L"Dokument został zaksięgowany, nie można go usunąć."},
    {HR(0x80040FD7), L"Lista płac jest zatwierdzona, nie można jej edytować."},
    {HR(0x80040FD8), L"Lista płac jest zatwierdzona, nie można jej usunąć."},
    {HR(0x80040FD9), L"Wypłata należy do zatwierdzonej listy płac, nie można jej edytować."},
    {HR(0x80040FDA), L"Wypłata należy do zaksięgowanej listy płac, nie można jej edytować."},
    {HR(0x80040FDB), L"Wypłata należy do zamkniętego miesiąca, nie można jej edytować."},
    {HR(0x80040FDC), L"Wypłata należy do zatwierdzonej listy płac, nie można jej usunąć."},
    {HR(0x80040FDD), L"Wypłata należy do zaksięgowanej listy płac, nie można jej usunąć."},
    {HR(0x80040FDE), L"Wypłata należy do zamkniętego miesiąca, nie można jej usunąć."},
    {HR(0x80040FDF), L"Lista płac jest zatwierdzona, nie można dodać do niej wypłaty."},
    {HR(0x80040FE0), L"Lista płac została zaksięgowana, nie można dodać do niej wypłaty."},
    {HR(0x80040FE9), L"Nieprawidłowe parametry tworzenia listy płac."},
    {HR(0x80040FEA), L"Nieprawidłowe parametry tworzenia wypłaty."},
    {HR(0x80040FF6),
     L"Nie zmieniono statusu przekazania listy płac do księgowości: lista nie istnieje albo ma inny status."},
    {HR(0x80040FF7), L"Nie można odczytać statusu przekazania listy płac do księgowości."},
    {HR(0x80041024), L"Brak kwoty do przelewu."},
    {HR(0x80041025), L"Odbiorca przelewu nie ma dokładnie jednego podstawowego rachunku bankowego."},
    {HR(0x80041026), L"Firma nie ma dokładnie jednego podstawowego rachunku bankowego."},
    {HR(0x8004103F), L"Do umowy istnieją wypłaty, nie można jej usunąć."},
    {HR(0x80041040), L"Do umowy wystawiono rachunek, nie można jej usunąć."},
    {HR(0x80041048), L"Zapisanie wypłaty jest niemożliwe. Istnieje już wypłata tej umowy za ten miesiąc."},
    {HR(0x800411EC), L"Brak ustawienia o podanej nazwie."},
    {HR(0x800411F2), L"Skryptów składników nie można uruchomić: brak obiektu uruchamiającego skrypty."},
    {HR(0x80041207), L"Definicja składnika jest już tego rodzaju."},
    {HR(0x80041208), L"Kompilacja skryptów zakończyła się błędami."},
    {HR(0x80041209),
     L"Definicja obowiązuje w okresie, za który naliczono już wypłaty. Nie można zmienić jej rodzaju."},
    {HR(0x8004120A), L"Nie można usunąć jedynej definicji składnika."},
    {HR(0x8004120B), L"Definicja obowiązuje w okresie, za który naliczono już wypłaty. Nie można jej usunąć."},
    {HR(0x8004120C), L"Definicja obowiązuje w okresie, za który naliczono już wypłaty. Nie można jej zmienić."},
    {HR(0x8004120D), L"Składnik występuje w wypłatach, nie można go usunąć."},
    {HR(0x8004120E), L"Składnik występuje w umowach, nie można go usunąć."},
    {HR(0x8004120F), L"Składnik występuje w szablonach zestawów płacowych, nie można go usunąć."},
    {HR(0x80041210), L"Składnik występuje w naliczeniach potrąceń, nie można go usunąć."},
    {HR(0x80041211), L"Składnik jest używany w skryptach lub wyrażeniach innych składników, nie można go usunąć."},
    {HR(0x80041229), L"Szablon listy płac jest używany w szablonie zestawu płacowego, nie można go usunąć."},
    {HR(0x8004122A), L"Szablon listy płac jest używany w zestawie płacowym umowy, nie można go usunąć."},
    {HR(0x80041246),
     L"Wystąpił problem podczas automatycznego nadawawania numeru. Prawdopodobnie wybrany format numeru "
     L"przeznaczony jest do numerowania innych dokumentów."},
    {HR(0x8004128C), L"Podany numer nie jest unikalny"},
    {HR(0x8004128D), L"Nie podano numeru umowy"},
    {HR(0x800412BB), L"Nie udało się nadać automatycznie unikalnego numeru rachunku"},
    {HR(0x800412BC), L"Nie udało się nadać automatycznie numeru rachunku, ponieważ wygenerowany numer jest za długi"},
    {HR(0x800412C2), L"Lista płac zawiera wypłaty o nieprawidłowym statusie."},
    {HR(0x800412C4), L"Proszę podać unikalny numer listy płac."},
    {HR(0x800412C5), L"Proszę podać nazwę listy płac."},
    {HR(0x800412C6), L"Proszę podać numer listy płac."},
    {HR(0x800412C7), L"Lista płac jest już zatwierdzona."},
    {HR(0x800412C8), L"Lista płac nie jest zatwierdzona."},
    {HR(0x800412CA), L"Lista płac została zaksięgowana, nie można jej usunąć."},
    {HR(0x800412CB), L"Lista płac została zaksięgowana, nie można anulować jej zatwierdzenia."},
    {HR(0x800412CC), L"Wybrana lista płac jest zatwierdzona."},
    // Ends with a line break: the generation report appends its link text.
    {HR(0x800412CD), L"Nie można wygenerować wypłaty umowy w tym miesiącu.\n"},
    {HR(0x800412D1), L"Brak pozycji do wygenerowania."},
    {HR(0x800412D2), L"Nie wybrano żadnej umowy."},
    {HR(0x800412D3), L"Umowa nie ma daty rozpoczęcia albo rozpoczyna się po miesiącu generowania wypłat."},
    {HR(0x800412DA), L"Składnika tego typu nie można usunąć."},
    {HR(0x800412DB), L"Składnika tego typu nie można skopiować."},
    {HR(0x800412DC), L"Nie można wyliczyć wartości składnika."},
    {HR(0x800412DD), L"Wykonanie skryptu składnika nie powiodło się."},
    {HR(0x800412DE), L"Nie można wyliczyć wyrażenia definicji składnika."},
    {HR(0x800412DF), L"Wypłata zawiera już ten składnik."},
    {HR(0x800412E0), L"Nie można przygotować skryptów do uruchomienia."},
    {HR(0x800412E2), L"Ten zestaw płacowy jest już wybrany."},
    {HR(0x800412E3), L"Ta umowa jest już wybrana."},
    {HR(0x800412E4), L"Ten składnik jest już wybrany."},
    {HR(0x800412E5), L"Lista płac jest zatwierdzona, nie można usunąć jej wypłat."},
    {HR(0x800412E7), L"Nie zapisano ustawień skryptów, ponieważ kompilacja skryptów nie powiodła się."},
    {HR(0x800412F4), L"Rachunek został zaksięgowany, nie można go usunąć."},
    {HR(0x80041302), L"Składnik jest używany w definicjach wydruków, nie można go usunąć."},
    {HR(0x80041306), L"Ostatniej wypłaty pracownika w miesiącu nie można korygować."},
    {HR(0x8004130D), L"Nie udało się dobrać wartości składnika do zadanej kwoty do wypłaty."},
    {HR(0x8004130E), L"Zadana kwota do wypłaty jest niższa od kwoty, którą pracownik otrzymuje bez tego składnika."},
    {HR(0x80041315), L"Brak uprawnień do generowania list płac i wypłat."},
    {HR(0x80041337), L"Dokument został przekazany do księgowości, nie można go usunąć."},
    {HR(0x8004134C), L"Pole jest zablokowane, nie można zmienić jego wartości."},
    {HR(0x80041355), L"Operacja w oknie obiektu nie została dokończona."},
    {HR(0x8004137E), L"Niespójne dane o chorobie w ostatnich trzech miesiącach."},
    {HR(0x800413D8), L"Miesiąc wybranej listy płac jest wcześniejszy niż bieżący okres płacowy."},
    {HR(0x800413F5), L"Brak uprawnień do zmiany obiektów tego rodzaju."},
    {HR(0x8004141D), L"Rachunek jest już zatwierdzony."},
    {HR(0x8004141E), L"Rachunek nie jest zatwierdzony."},
    {HR(0x8004141F), L"Rachunek jest zatwierdzony, nie można go usunąć."},
    {HR(0x80041424), L"Rachunek został zaksięgowany, nie można anulować jego zatwierdzenia."},
    {HR(0x80041427), L"Rozszerzenie użytkownika nie zezwoliło na utworzenie obiektu."},
    {HR(0x80041428), L"Rozszerzenie użytkownika nie zezwoliło na wczytanie obiektu."},
    {HR(0x8004142A), L"Rozszerzenie użytkownika zgłosiło błąd po usunięciu obiektu."},
    {HR(0x8004142C), L"Rozszerzenie użytkownika nie zezwoliło na otwarcie okna."},
    {HR(0x8004145F), L"Kwota brutto (duże) jest wyższa niż limit rachunków ryczałtowych."},
    {HR(0x80041470), L"Nie można zablokować wszystkich pozycji rozliczenia potrąceń."},
    {HR(0x80041480), L"Obiekty tego rodzaju nie mają flag."},
    {HR(0x80041481), L"Błąd wymiany danych flagi."},
    {HR(0x80041482), L"Obiekt nie został jeszcze zapisany."},
    {HR(0x80041484), L"Obiekt nie ma flagi."},
    {HR(0x80041488), L"Anulowano tworzenie rachunku."},
    {HR(0x80041492), L"Data wypłaty musi się znajdować w okresie przewidzianym przepisami."},
    {HR(0x800414D0), L"Wybrany pracownik nie istnieje."},
    {HR(0x800414D1), L"Istnieje już karta dla wybranego pracownika w wybranym miesiącu."},
    {HR(0x80041506), L"Obiekt nie ma identyfikatora."},
    {HR(0x80041507), L"Nieprawidłowy identyfikator obiektu."},
    {HR(0x8004152B), L"Nazwa zakładki może mieć najwyżej 50 znaków."},
    {HR(0x80041530), L"Nie znaleziono operacji o podanym identyfikatorze."},
    {HR(0x80041531), L"Operacja nie jest dostępna w tym module."},
    {HR(0x80041556), L"Można usunąć tylko ostatnią wypłatę pracownika."},
    {HR(0x80041557), L"Można poprawiać tylko ostatnią wypłatę pracownika w miesiącu."},
    {HR(0x8004155A), L"Wypłata z tej listy płac jest zablokowana przez innego użytkownika."},
    {HR(0x80041567), L"Zmiana wartości tego wskaźnika jest niedostępna."},
    {HR(0x800415ED), L"Wypłata rachunku jest podzielona na kilka rachunków bankowych, nie można zmienić kwoty przelewu ani gotówki."},
    {HR(0x800415EE), L"Rachunek jest ryczałtowy, nie można zmienić kosztów uzyskania przychodu."},
    {HR(0x80041771), L"Nie znaleziono pola o podanej nazwie."},
    {HR(0x80041775), L"Należy wypełnić wszystkie wymagane pola"},
    {HR(0x80041776), L"Podany numer jest już wykorzystywany."},
    {HR(0x8004177E), L"Wybrany kontrahent już nie istnieje."},
    {HR(0x8004177F), L"Wybrany towar już nie istnieje."},
    {HR(0x80041780), L"Wybrane konto księgowe już nie istnieje."},
    {HR(0x80041781), L"Wybrany pracownik już nie istnieje."},
    {HR(0x80041782), L"Wybranej wartości nie ma na liście wartości pola."},
    {HR(0x80041794), L"Błąd połączena lub sesja wygasła."},
    {HR(0x800417B1), L"Wybrany dokument już nie istnieje."},
    {HR(0x800417FD), L"Zapis zmian do synchronizacji jest zablokowany na innym stanowisku."},
    {HR(0x80041806), L"Wystąpił nieoczekiwany błąd podczas uruchamiania zadania synchronizacji."},
    {HR(0x80041807), L"Zadanie synchronizacji jest już wykonywane na innym stanowisku."},
    {HR(0x80041808), L"Nie udało się przygotować zadania synchronizacji."},
    {HR(0x8004180A), L"Nie udało się zarejestrować obiektów do synchronizacji w centrali."},
    {HR(0x8004180B), L"Nie udało się uaktualnić stanów synchronizacji obiektów."},
    {HR(0x8004180C), L"Nie udało się usunąć niezarejestrowanych obiektów w oddziale."},
    {HR(0x8004180D), L"Nie udało się utworzyć listy oddziałów do synchronizacji."},
    {HR(0x80041814), L"Sprawdzenie przed zastosowaniem odebranych paczek synchronizacji nie powiodło się."},
    {HR(0x80041848), L"Wartość pola musi być unikalna"},
    {HR(0x8004186A), L"Nie udało się uzgodnić kluczy szyfrowania z oddziałem."},
    {HR(0x800418CB), L"Nieprawidłowy numer telefonu."},
    {HR(0x800418CC), L"Brak podłączonego Konta Brontel."},
    {HR(0x800418CD), L"Brak podłączonego Konta Brontel."},
    {HR(0x800418D5), L"Konto nie jest jeszcze w pełni aktywne. Spróbuj za chwilę."},
    {HR(0x800418D6),
     L"Wystąpił błąd podczas zakładania konta u dostawcy wysyłki wiadomości. Skontaktuj się z pomocą "
     L"techniczną firmy Brontel."},
    {HR(0x800418D7),
     L"Z powodu wysokiego obciążenia usługa automatycznej wysyłki została tymczasowo opóźniona. W celu "
     L"natychmiastowej wysyłki wybierz ręcznie operację w serwisie SMS."},
    {HR(0x800418D8),
     L"Wygasła możliwość wysyłki wiadomości. W celu dalszego korzystania z usługi należy dokupić kolejny "
     L"pakiet."},
    {HR(0x800418E0), L"Rok przychodu nie może być późniejszy niż rok miesiąca listy płac."},
    {HR(0x800418E6), L"Usługa Konta Brontel zgłosiła błąd."},
    {HR(0x800418E9), L"Brak Microsoft .NET Framework 4."},

    {E_ACCESSDENIED, L"Odmowa dostępu."},
    {E_OUTOFMEMORY, L"Brak pamięci."},
    {E_INVALIDARG, L"Nieprawidłowy argument."},
};

#undef HR

// Runs at compile time and holds the table to strictly rising codes, so a repeated code fails as
// well as one out of place.
constexpr bool sorted_and_unique() {
  // The casts matter: as signed numbers, S_OK (0) would stand above the failure codes, which have
  // the top bit set and are negative.
  for (size_t i = 1; i < std::size(kMessages); ++i)
    if (static_cast<uint32_t>(kMessages[i - 1].code) >= static_cast<uint32_t>(kMessages[i].code)) return false;
  return true;
}
// table_text relies on this order: a binary search over unsorted rows could miss codes that are
// there.
static_assert(sorted_and_unique(), "the message table must be in ascending order of its codes");

// Finds the text of exactly this code, or null. The pointer is to a literal in the table and stays
// valid for the whole run.
const wchar_t* table_text(HRESULT hr) {
  const auto key = static_cast<uint32_t>(hr);
  const auto* it = std::lower_bound(std::begin(kMessages), std::end(kMessages), key,
                                    [](const MessageText& m, uint32_t k) { return static_cast<uint32_t>(m.code) < k; });
  // The row found may belong to a higher code: 0x800418CE stops at 0x800418D5 and must give null.
  // For keys above E_INVALIDARG there is no row to read, so the end is tested first.
  return it != std::end(kMessages) && static_cast<uint32_t>(it->code) == key ? it->text : nullptr;
}

}  // namespace

// A view of the static table itself, not a copy, so callers may keep it.
std::span<const MessageText> message_table() { return kMessages; }

// Null here means that neither the code nor its mapped code has a row; message_text then makes up
// a text.
const wchar_t* find_message_text(HRESULT hr) {
  if (const wchar_t* text = table_text(hr)) return text;
  const HRESULT mapped = system_code_for(hr);
  // An unchanged code has just been looked up and need not be searched again.
  return mapped != hr ? table_text(mapped) : nullptr;
}

std::wstring message_text(HRESULT hr) {
  if (const wchar_t* text = find_message_text(hr)) return text;
  static constexpr wchar_t kHex[] = L"0123456789ABCDEF";
  std::wstring code = L"0x";
  // Eight digits from the highest down, leading zeros kept: shift 28 takes the first and shift 0
  // the last, so 1 becomes 0x00000001.
  for (int shift = 28; shift >= 0; shift -= 4) code += kHex[(static_cast<uint32_t>(hr) >> shift) & 0xF];
  // A code without the failure bit gets a neutral sentence, not an error. Neither sentence holds a
  // '%', so format_message finds no insert in them when they serve as patterns.
  return FAILED(hr) ? L"Wystąpił nieoczekiwany błąd (kod " + code + L")."
                    : L"Operacja zakończona (kod " + code + L").";
}

// A null pointer stands for an empty text and does not reach from_utf8.
MessageArg::MessageArg(const char* utf8) : kind_(Kind::Text), text_(com::from_utf8(utf8 ? utf8 : "")) {}
MessageArg::MessageArg(const std::string& utf8) : kind_(Kind::Text), text_(com::from_utf8(utf8)) {}

namespace {

// A printf conversion of an insert, taken apart.
struct Conversion {
  std::string flags;
  // 0 stands for no width.
  size_t width = 0;
  // Needed apart from the value, since a precision of 0 differs from none: for a text, .0 cuts
  // everything and no precision cuts nothing.
  bool has_precision = false;
  size_t precision = 0;
  char type = 0;
};

// Reads "flags width .precision length type"; false for anything else.
bool parse_conversion(std::wstring_view spec, size_t limit, Conversion* out) {
  size_t i = 0;
  // Reads digits from i on; with none there it stores 0, so .f means precision 0, as in printf.
  auto number = [&](size_t* value) {
    size_t v = 0;
    while (i < spec.size() && spec[i] >= L'0' && spec[i] <= L'9') {
      // Capped at each digit, not at the end, so a long run of digits cannot overflow: with a
      // limit of 511, 9999 goes 9, 99, 511, 511.
      v = std::min(v * 10 + size_t(spec[i] - L'0'), limit);
      ++i;
    }
    *value = v;
  };
  // A leading 0 is taken as a flag, so 08d reads as flag 0 and width 8. The flags are ASCII, which
  // makes the narrowing cast lossless.
  while (i < spec.size() && std::wstring_view(L"-+ #0").find(spec[i]) != std::wstring_view::npos)
    out->flags += static_cast<char>(spec[i++]);
  number(&out->width);
  if (i < spec.size() && spec[i] == L'.') {
    ++i;
    out->has_precision = true;
    number(&out->precision);
  }
  // Length modifiers say nothing here: the argument carries its own type.
  static constexpr std::wstring_view kLengths[] = {L"I64", L"I32", L"hh", L"ll", L"h", L"l", L"L", L"w",
                                                  L"z", L"j", L"t", L"I"};
  // Longer names stand before their own prefixes. Were l tried before ll, lld would leave ld, two
  // characters, and be refused below.
  for (std::wstring_view length : kLengths) {
    if (spec.substr(i, length.size()) == length) {
      i += length.size();
      break;
    }
  }
  // Exactly one character must be left, the type. This also keeps the read of spec[i] in range
  // when the spec ends early, as in 08.
  if (i + 1 != spec.size()) return false;
  const wchar_t type = spec[i];
  // n and p are not in the list; s and S are, but only text arguments use them, and those do not
  // go through snprintf.
  if (std::wstring_view(L"diuoxXceEfFgGsS").find(type) == std::wstring_view::npos) return false;
  out->type = static_cast<char>(type);
  return true;
}

// Widens byte by byte, so it suits the number output of snprintf, not UTF-8 text.
std::wstring widen(const char* ascii) {
  std::wstring out;
  for (; *ascii; ++ascii) out += static_cast<wchar_t>(static_cast<unsigned char>(*ascii));
  return out;
}

// printf of one number through a format built here from checked parts.
template <class T>
std::wstring print_number(const Conversion& c, const char* length, T value) {
  // The format is put together again from the parsed parts instead of passing the pattern's own
  // text on, so its length prefix is the one that fits T.
  std::string format = "%";
  // '#' has no defined meaning for d, i and u, so it is dropped there; the other flags pass.
  for (char flag : c.flags)
    if (flag != '#' || std::string_view("oxXeEfFgG").find(c.type) != std::string_view::npos) format += flag;
  if (c.width) format += std::to_string(c.width);
  if (c.has_precision) format += "." + std::to_string(c.precision);
  // Has to match T: ll for the long long integers, nothing for double.
  format += length;
  format += c.type;
  char buf[1400];  // width and precision are at most 511 each
  // The longest case is a huge double with f: a sign, 309 digits, the point and 511 decimals make
  // 822 characters, within the buffer.
  std::snprintf(buf, sizeof buf, format.c_str(), value);
  return widen(buf);
}

// The form without a conversion, also the way out whenever a spec is unreadable or does not suit
// its argument.
std::wstring plain_form(const MessageArg& arg) {
  switch (arg.kind()) {
    case MessageArg::Kind::Signed: return std::to_wstring(arg.as_signed());
    case MessageArg::Kind::Unsigned: return std::to_wstring(arg.as_unsigned());
    case MessageArg::Kind::Real: {
      char buf[64];
      // 15 significant digits bring back a short decimal as it was written: 0.1 gives 0.1, where
      // 17 would give 0.10000000000000001.
      std::snprintf(buf, sizeof buf, "%.15g", arg.as_real());
      return widen(buf);
    }
    case MessageArg::Kind::Text: break;
  }
  return arg.as_text();
}

// The argument's kind rules and the spec only shapes it. A mismatch, such as d for a text or s for
// a number, gives the plain form, so snprintf is never handed a value of another type than its
// format names.
std::wstring format_insert(const MessageArg& arg, std::wstring_view spec, size_t limit) {
  Conversion c;
  // An insert without a spec and one written with an empty !! both take the plain form here.
  if (spec.empty() || !parse_conversion(spec, limit, &c)) return plain_form(arg);
  const bool integer_type = std::string_view("diuoxXc").find(c.type) != std::string_view::npos;
  const bool real_type = std::string_view("eEfFgG").find(c.type) != std::string_view::npos;
  switch (arg.kind()) {
    case MessageArg::Kind::Signed:
    case MessageArg::Kind::Unsigned: {
      const bool is_signed = arg.kind() == MessageArg::Kind::Signed;
      if (real_type)
        return print_number(c, "", is_signed ? double(arg.as_signed()) : double(arg.as_unsigned()));
      if (!integer_type) return plain_form(arg);
      if (c.type == 'c') {
        // One character by its code, so 65 gives A; flags, width and precision play no part.
        const wchar_t ch = static_cast<wchar_t>(is_signed ? arg.as_signed() : int64_t(arg.as_unsigned()));
        return std::wstring(1, ch);
      }
      // The casts make the value a long long whatever type the argument returns, as the ll in the
      // format demands.
      if (c.type == 'd' || c.type == 'i')
        return print_number(c, "ll", is_signed ? static_cast<long long>(arg.as_signed())
                                               : static_cast<long long>(arg.as_unsigned()));
      // o, u, x and X want an unsigned value, so a negative one shows its two's complement: -1
      // with x gives sixteen f's.
      return print_number(c, "ll", is_signed ? static_cast<unsigned long long>(arg.as_signed())
                                             : static_cast<unsigned long long>(arg.as_unsigned()));
    }
    case MessageArg::Kind::Real:
      // A real is not cut to an integer: 2.5 with d stays 2.5.
      return real_type ? print_number(c, "", arg.as_real()) : plain_form(arg);
    case MessageArg::Kind::Text: {
      if (c.type != 's' && c.type != 'S') return plain_form(arg);
      std::wstring text = arg.as_text();
      // The cut comes before the padding, as in printf: Listopad with 8.3s becomes Lis and then
      // gets five spaces in front, or behind with the '-' flag.
      if (c.has_precision && text.size() > c.precision) text.resize(c.precision);
      // Padding counts wide characters; parse_conversion has capped the width, which bounds the
      // spaces added here.
      if (text.size() < c.width) {
        const bool left = c.flags.find('-') != std::string::npos;
        text.insert(left ? text.size() : 0, c.width - text.size(), L' ');
      }
      return text;
    }
  }
  // Each kind returns above; this covers a value outside the enumeration.
  return plain_form(arg);
}

}  // namespace

// Builds the result in one pass over the pattern. Argument text goes straight to the output and is
// not scanned again, so a %2 inside an argument stays as it is.
std::wstring format_message(std::wstring_view pattern, std::span<const MessageArg> args, size_t max_length) {
  std::wstring out;
  size_t i = 0;
  // Stops once the output is full. An insert is added whole and may go beyond max_length, which is
  // why the result is cut after the loop.
  while (i < pattern.size() && out.size() < max_length) {
    const wchar_t c = pattern[i];
    // A '%' at the very end has nothing to introduce and is kept as a character.
    if (c != L'%' || i + 1 >= pattern.size()) {
      out += c;
      ++i;
      continue;
    }
    const wchar_t next = pattern[i + 1];
    if (next >= L'1' && next <= L'9') {
      size_t end = i + 2;
      size_t number = size_t(next - L'0');
      // At most two digits belong to the number: %12 is argument 12, not argument 1 and a 2, and
      // %123 is argument 12 followed by a 3.
      if (end < pattern.size() && pattern[end] >= L'0' && pattern[end] <= L'9') {
        number = number * 10 + size_t(pattern[end] - L'0');
        ++end;
      }
      std::wstring_view spec;
      if (end < pattern.size() && pattern[end] == L'!') {
        // Without a closing '!' the spec stays empty and the first '!' is ordinary text: %1!d with
        // 5 gives 5!d. With one, everything between the two is spec, so a literal '!' after an
        // insert is written %!, as in %1%!.
        const size_t close = pattern.find(L'!', end + 1);
        if (close != std::wstring_view::npos) {
          spec = pattern.substr(end + 1, close - end - 1);
          end = close + 1;
        }
      }
      // number is at least 1, so the index cannot wrap below 0. max_length also serves as the cap
      // for width and precision.
      if (number <= args.size()) out += format_insert(args[number - 1], spec, max_length);
      else out.append(pattern.substr(i, end - i));  // no such argument: left as it stands
      // Skips number and spec together, also for a missing argument, whose insert has been copied
      // whole.
      i = end;
      continue;
    }
    switch (next) {
      // %0 ends the message at once; whatever follows it in the pattern is dropped.
      case L'0': return out.size() > max_length ? out.substr(0, max_length) : out;
      case L'n': out += L'\n'; break;
      case L'r': out += L'\r'; break;
      case L't': out += L'\t'; break;
      case L' ': case L'.': case L'!': case L'%': out += next; break;
      // An unknown pair is kept whole, '%' included.
      default: out += c; out += next; break;
    }
    i += 2;
  }
  if (out.size() > max_length) out.resize(max_length);
  return out;
}

}  // namespace varimo

// The text of the code serves as the pattern, so a '%' put into a table text would be read as the
// start of an insert. The temporary string lives until FormatText has returned, which the view
// passed to it requires.
int CBroSmartMessage::Format(HRESULT hr, std::span<const varimo::MessageArg> args) {
  return FormatText(varimo::message_text(hr), args);
}

int CBroSmartMessage::FormatText(std::wstring_view pattern, std::span<const varimo::MessageArg> args) {
  // The result is built apart and assigned at the end, so a pattern that views the old text_ is
  // still read whole.
  text_ = varimo::format_message(pattern, args, kMaxLength);
  // The length in wchar_t units after the cut to kMaxLength, without a terminator; 0 for an empty
  // result.
  return static_cast<int>(text_.size());
}
