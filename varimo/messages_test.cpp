/*
 * Checks message texts from two sides: the table that turns a code into its Polish text, and the
 * formatter that fills a pattern's inserts. The table tests look codes up both directly and
 * through message_text, so a real entry can be told from the generic fallback. The formatter tests
 * run patterns against one shared argument list and then go through CBroSmartMessage, which keeps
 * the text of its latest call and cuts it at 511 characters. Rewording a table text that is quoted
 * here means changing it here too.
 */
#include "varimo/messages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using varimo::MessageArg;

// Every code the modules report.
constexpr uint32_t kReportedCodes[] = {
    0x80040110u, 0x80040201u, 0x80040F19u, 0x80040F1Fu, 0x80040F20u, 0x80040F58u, 0x80040F6Bu, 0x80040FD7u,
    0x80040FD8u, 0x80040FD9u, 0x80040FDAu, 0x80040FDBu, 0x80040FDCu, 0x80040FDDu, 0x80040FDEu, 0x80040FDFu,
    0x80040FE0u, 0x80040FE9u, 0x80040FEAu, 0x80040FF6u, 0x80040FF7u, 0x80041024u, 0x80041025u, 0x80041026u,
    0x8004103Fu, 0x80041040u, 0x80041048u, 0x800411ECu, 0x800411F2u, 0x80041207u, 0x80041208u, 0x80041209u,
    0x8004120Au, 0x8004120Bu, 0x8004120Cu, 0x8004120Du, 0x8004120Eu, 0x8004120Fu, 0x80041210u, 0x80041211u,
    0x80041229u, 0x8004122Au, 0x80041246u, 0x8004128Cu, 0x8004128Du, 0x800412BBu, 0x800412BCu, 0x800412C2u,
    0x800412C4u, 0x800412C5u, 0x800412C6u, 0x800412C7u, 0x800412C8u, 0x800412CAu, 0x800412CBu, 0x800412CCu,
    0x800412CDu, 0x800412D1u, 0x800412D2u, 0x800412D3u, 0x800412DAu, 0x800412DBu, 0x800412DCu, 0x800412DDu,
    0x800412DEu, 0x800412DFu, 0x800412E0u, 0x800412E2u, 0x800412E3u, 0x800412E4u, 0x800412E5u, 0x800412E7u,
    0x800412F4u, 0x80041302u, 0x80041306u, 0x8004130Du, 0x8004130Eu, 0x80041315u, 0x80041337u, 0x8004134Cu,
    0x80041355u, 0x8004137Eu, 0x800413D8u, 0x800413F5u, 0x8004141Du, 0x8004141Eu, 0x8004141Fu, 0x80041424u,
    0x80041427u, 0x80041428u, 0x8004142Au, 0x8004142Cu, 0x8004145Fu, 0x80041470u, 0x80041480u, 0x80041481u,
    0x80041482u, 0x80041484u, 0x80041488u, 0x80041492u, 0x800414D0u, 0x800414D1u, 0x80041506u, 0x80041507u,
    0x8004152Bu, 0x80041530u, 0x80041531u, 0x80041556u, 0x80041557u, 0x8004155Au, 0x80041567u, 0x800415EDu,
    0x800415EEu, 0x80041771u, 0x80041775u, 0x80041776u, 0x8004177Eu, 0x8004177Fu, 0x80041780u, 0x80041781u,
    0x80041782u, 0x80041794u, 0x800417B1u, 0x800417FDu, 0x80041806u, 0x80041807u, 0x80041808u, 0x8004180Au,
    0x8004180Bu, 0x8004180Cu, 0x8004180Du, 0x80041814u, 0x80041848u, 0x8004186Au, 0x800418CBu, 0x800418CCu,
    0x800418CDu, 0x800418D5u, 0x800418D6u, 0x800418D7u, 0x800418D8u, 0x800418E0u, 0x800418E6u, 0x800418E9u,
};

TEST(MessageTable, EveryReportedCodeHasItsOwnText) {
  for (uint32_t code : kReportedCodes) {
    const HRESULT hr = PAVENTO_HR(code);
    const wchar_t* text = varimo::find_message_text(hr);
    // The assertion ends the test on a null text, because the length and string checks below would
    // read through the pointer.
    ASSERT_NE(text, nullptr) << std::hex << code;
    EXPECT_GT(std::wcslen(text), 10u) << std::hex << code;
    // message_text returns a std::wstring, so this compares contents and not pointers.
    EXPECT_EQ(varimo::message_text(hr), text);
    // None falls back to the generic text.
    EXPECT_EQ(std::wstring(text).find(L"(kod 0x"), std::wstring::npos) << std::hex << code;
  }
  // Walks the rows themselves, which also reaches platform codes that the list above does not
  // name. An empty string counts as a missing text.
  for (const varimo::MessageText& m : varimo::message_table()) {
    ASSERT_NE(m.text, nullptr);
    EXPECT_NE(m.text[0], L'\0') << std::hex << static_cast<uint32_t>(m.code);
  }
}

TEST(MessageTable, TextsTheUserIsShownAsTheyStand) {
  struct Case {
    uint32_t code;
    const wchar_t* text;
  } cases[] = {
      {0x80040F20u, L"Nie można poprawić ręcznie"},
      {0x800412C4u, L"Proszę podać unikalny numer listy płac."},
      {0x800412C5u, L"Proszę podać nazwę listy płac."},
      {0x80041492u, L"Data wypłaty musi się znajdować w okresie przewidzianym przepisami."},
      {0x800418D5u, L"Konto nie jest jeszcze w pełni aktywne. Spróbuj za chwilę."},
      {0x800418D7u,
       L"Z powodu wysokiego obciążenia usługa automatycznej wysyłki została tymczasowo opóźniona. W celu "
       L"natychmiastowej wysyłki wybierz ręcznie operację w serwisie SMS."},
      {0x800418E9u, L"Brak Microsoft .NET Framework 4."},
      {0x80041848u, L"Wartość pola musi być unikalna"},
  };
  // The whole text must match, final full stop included: the first and last cases have none, the
  // payroll list texts do.
  for (const auto& c : cases) EXPECT_EQ(varimo::message_text(PAVENTO_HR(c.code)), c.text) << std::hex << c.code;
}

// 0x80041999 lies past kLastSystemCode (0x800418F8) and 0x8007001F is a platform code without an
// entry. The sign of the code picks the sentence: S_FALSE is 1, a success, so it reads as a
// finished operation. The hex number is padded to eight digits.
TEST(MessageTable, CodesWithoutTextGetAGenericTextNamingTheCode) {
  EXPECT_EQ(varimo::find_message_text(PAVENTO_HR(0x80041999)), nullptr);
  EXPECT_EQ(varimo::message_text(PAVENTO_HR(0x80041999)), L"Wystąpił nieoczekiwany błąd (kod 0x80041999).");
  EXPECT_EQ(varimo::message_text(PAVENTO_HR(0x8007001F)), L"Wystąpił nieoczekiwany błąd (kod 0x8007001F).");
  EXPECT_EQ(varimo::message_text(S_FALSE), L"Operacja zakończona (kod 0x00000001).");
  // Lies outside the system's range and still has a text of its own, so is_system_code does not
  // tell whether the table knows a code.
  EXPECT_EQ(varimo::message_text(E_INVALIDARG), L"Nieprawidłowy argument.");
}

// Both ends belong to the range, so the two codes just outside it, 0x80040EFF and 0x800418F9, pin
// the comparison.
TEST(MessageTable, SystemCodeRange) {
  EXPECT_TRUE(varimo::is_system_code(PAVENTO_HR(0x80040F00)));
  EXPECT_TRUE(varimo::is_system_code(PAVENTO_HR(0x800418F8)));
  EXPECT_TRUE(varimo::is_system_code(PAVENTO_HR(0x80041492)));
  EXPECT_FALSE(varimo::is_system_code(PAVENTO_HR(0x80040EFF)));
  EXPECT_FALSE(varimo::is_system_code(PAVENTO_HR(0x800418F9)));
  EXPECT_FALSE(varimo::is_system_code(E_FAIL));
  EXPECT_FALSE(varimo::is_system_code(S_OK));
}

TEST(FormatMessage, InsertsAndEscapes) {
  // Inserts count from 1, so %1 is 42 and %6 is 255u. With six arguments, %7 and %10 are missing
  // ones. The type of each literal sets its kind: 42 is signed, 255u unsigned, and the narrow text
  // is decoded from UTF-8.
  const std::vector<MessageArg> args = {MessageArg(42), MessageArg(L"Kowalski"), MessageArg(3.14159),
                                        MessageArg("żółw"), MessageArg(-7), MessageArg(255u)};
  // A few cases need a second look. %1!c! gives "*" because 42 is its character code. %1!5 has no
  // closing mark, so %1 is replaced and "!5" stays as text. %10 is read as argument ten, not as %1
  // followed by a zero.
  struct Case {
    const wchar_t* pattern;
    const wchar_t* expected;
  } cases[] = {
      {L"Pracownik %2 ma %1 dni.", L"Pracownik Kowalski ma 42 dni."},
      {L"%2%1%2", L"Kowalski42Kowalski"},
      {L"[%1!5d!] [%1!-5d!] [%1!05d!] [%5!+d!]", L"[   42] [42   ] [00042] [-7]"},
      {L"%6!x! %6!X! %6!#x! %6!o! %6!lu! %1!I64d!", L"ff FF 0xff 377 255 42"},
      {L"%3!.2f! %3!10.3e! %1!.1f!", L"3.14  3.142e+00 42.0"},
      {L"[%2!10s!] [%2!-10s!] [%2!.3s!] [%4!ls!]", L"[  Kowalski] [Kowalski  ] [Kow] [żółw]"},
      {L"%1!c!", L"*"},
      {L"%2!d! %1!s! %3!x!", L"Kowalski 42 3.14159"},  // no such pairing: the plain form
      {L"%1!*d! %1!q! %1!5", L"42 42 42!5"},         // not a conversion; no closing mark
      {L"%7 i %10 zostają", L"%7 i %10 zostają"},       // no such arguments
      {L"100%% %n%r%t% %.%!", L"100% \n\r\t .!"},
      {L"przed%0po", L"przed"},
      {L"%q i %", L"%q i %"},
      {L"", L""},
  };
  for (const auto& c : cases) EXPECT_EQ(varimo::format_message(c.pattern, args, 511), c.expected) << c.pattern;
}

TEST(FormatMessage, CutsSafelyAt512) {
  CBroSmartMessage m;
  const std::wstring long_name(1000, L'ż');
  // "Błąd: " takes 6 characters, which leaves 505 for the name; the final full stop is cut off
  // with the rest of it.
  EXPECT_EQ(m.FormatMessageFromText(L"Błąd: %1.", long_name), 511);
  EXPECT_EQ(m.GetLength(), CBroSmartMessage::kMaxLength);
  EXPECT_EQ(m.GetText(), L"Błąd: " + long_name.substr(0, 511 - 6));
  EXPECT_EQ(std::wcslen(m.c_str()), 511u);

  // Huge widths and precisions, and many inserts, stay within the buffer.
  EXPECT_EQ(m.FormatMessageFromText(L"%1!99999999999d!", 5), 511);
  // The width has more digits than a 32-bit int can hold and is taken as 511: 510 spaces and the
  // digit.
  EXPECT_EQ(m.GetText(), std::wstring(510, L' ') + L"5");
  EXPECT_EQ(m.FormatMessageFromText(L"%1!.99999f!", 1.5), 511);
  // With a precision of 511 the number alone would be 513 characters long, so the cut falls inside
  // its decimals.
  EXPECT_EQ(m.GetText().substr(0, 4), L"1.50");
  std::wstring many;
  for (int i = 0; i < 5000; ++i) many += L"%1";
  // Uncut, this would come to 5,000,000 characters.
  EXPECT_EQ(m.FormatMessageFromText(many, long_name), 511);

  // A text that fits is kept whole, 511 characters included.
  const std::wstring exact(511, L'a');
  EXPECT_EQ(m.FormatMessageFromText(L"%1", exact), 511);
  EXPECT_EQ(m.GetText(), exact);
  // One character below the limit, the returned length follows the text and not the buffer size.
  EXPECT_EQ(m.FormatMessageFromText(L"%1", exact.substr(1)), 510);
}

TEST(FormatMessage, TextOfACode) {
  CBroSmartMessage m;
  // The length counts wide characters, so "ę", "ć" and "ł" count as one each.
  EXPECT_EQ(m.FormatMessageA(PAVENTO_HR(0x800412C6)), 30);
  EXPECT_EQ(m.GetText(), L"Proszę podać numer listy płac.");
  // The text has no inserts, so both arguments go unused, and it replaces what m held before.
  m.FormatMessageA(PAVENTO_HR(0x80041999), 1, L"x");
  EXPECT_EQ(m.GetText(), L"Wystąpił nieoczekiwany błąd (kod 0x80041999).");
}

}  // namespace
