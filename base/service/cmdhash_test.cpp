// Command-name keys: upper case in code page 1250 and the hash of the bytes.
#include "base/service/cmdhash.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/com/api.h"

namespace {

wchar_t to_lower(wchar_t c) {
  static const std::wstring upper = L"ĄĆĘŁŃÓŚŹŻ", lower = L"ąćęłńóśźż";
  if (c >= L'A' && c <= L'Z') return wchar_t(c + 32);
  size_t i = upper.find(c);
  return i == std::wstring::npos ? c : lower[i];
}

// "Usuń flagę", worked out by hand. Upper case: "USUŃ FLAGĘ"; in code page
// 1250 Ń is 0xD1 and Ę 0xCA, taken as signed bytes -47 and -54.
//   U   85: 0 * 33 + 85                  = 85
//   S   83: 85 * 33 + 83                 = 2888
//   U   85: 2888 * 33 + 85               = 95389
//   Ń  -47: 95389 * 33 - 47              = 3147790
//   ' ' 32: 3147790 * 33 + 32            = 103877102
//   F   70: 103877102 * 33 + 70          = 3427944436
//   L   76: 3427944436 * 33 + 76         = 113122166464, mod 2^32 = 1453016768
//   A   65: 1453016768 * 33 + 65         = 47949553409,  mod 2^32 = 704913153
//   G   71: 704913153 * 33 + 71          = 23262134120,  mod 2^32 = 1787297640
//   Ę  -54: 1787297640 * 33 - 54         = 58980822066,  mod 2^32 = 3146247218
// 3146247218 is 0xBB87EC32. Taking the bytes unsigned would give 0xB5C4AE32.
TEST(CommandNameHash, WorkedByHand) {
  EXPECT_EQ(CommandNameHash(L"Usuń flagę"), 3146247218u);
  EXPECT_EQ(CommandNameHash(L"usuń flagę"), 0xBB87EC32u);
  EXPECT_EQ(CommandNameHash(L"USUŃ FLAGĘ"), 0xBB87EC32u);
}

// Names of the system's command tables. The values were worked out from the
// rule with an independent reference (a code page 1250 encoder and the sum
// above); the names with Polish letters differ from an unsigned-byte sum.
TEST(CommandNameHash, NamesOfTheCommandTables) {
  struct Case {
    const wchar_t* name;
    uint32_t hash;
  };
  const Case cases[] = {
      {L"Dodaj rachunek do UC", 0x18DE8F1Eu},
      {L"Popraw obiekt", 0x1B829E17u},
      {L"Usuń obiekt", 0x40D3568Cu},
      {L"Pokaż obiekt", 0xD1E8A258u},
      {L"Ustaw flagę", 0x458E94F8u},
      {L"Dodaj definicję LP", 0x24A402E4u},
      {L"Zatwierdź LP", 0xDDEB1535u},
      {L"Dodaj składnik płacowy", 0xE0D11D40u},
      {L"Edytuj wcześniejszą wypłatę", 0xA0F5CAD4u},
      {L"Dane wdrożeniowe pracownika", 0xF18454D9u},
      {L"Ewidencja kosztów z praw autorskich 50%", 0x9D0F2E2Au},
      {L"Wyślij pocztą elektroniczną odcinek z wypłaty", 0xCB27B015u},
      {L"Drukuj listę rachunków", 0xB60A2B31u},
      {L"Powiel kartę", 0xE2DC60CCu},
      {L"Dodaj LP dowolną", 0xAA9CEEF6u},
      {L"Usun_SMS_zbiorczo", 0x8D3A67EEu},
      {L"Dodaj wyplate z kasy", 0x44A45E5Au},
      {L"Źródło żółć", 0x78887AD5u},
      {L"ąćęłńóśźż", 0xF7B3DD66u},
      {L"", 0u},
  };
  for (const Case& c : cases) {
    std::wstring name = c.name;
    SCOPED_TRACE(com::to_utf8(name));
    EXPECT_EQ(CommandNameHash(name), c.hash);
    // Any letter case gives the same key.
    std::wstring upper, lower;
    for (wchar_t ch : name) {
      upper += com::to_upper(ch);
      lower += to_lower(ch);
    }
    EXPECT_EQ(CommandNameHash(upper), c.hash);
    EXPECT_EQ(CommandNameHash(lower), c.hash);
    EXPECT_EQ(CommandNameHashBytes(CommandNameUpper(name)), c.hash);
  }
  // Different names of one table have different keys, and a near miss misses.
  EXPECT_NE(CommandNameHash(L"Usuń obiekt"), CommandNameHash(L"Usun obiekt"));
  EXPECT_NE(CommandNameHash(L"Popraw obiekt"), CommandNameHash(L"Popraw obiekt "));
}

TEST(CommandNameHash, UpperCaseBytes) {
  struct Case {
    wchar_t lower, upper;
    unsigned char byte;  // the capital in code page 1250
  };
  const Case letters[] = {
      {L'ą', L'Ą', 0xA5}, {L'ć', L'Ć', 0xC6}, {L'ę', L'Ę', 0xCA}, {L'ł', L'Ł', 0xA3}, {L'ń', L'Ń', 0xD1},
      {L'ó', L'Ó', 0xD3}, {L'ś', L'Ś', 0x8C}, {L'ź', L'Ź', 0x8F}, {L'ż', L'Ż', 0xAF}, {L'a', L'A', 'A'},
      {L'z', L'Z', 'Z'},
  };
  for (const Case& c : letters) {
    const std::string expected(1, static_cast<char>(c.byte));
    EXPECT_EQ(CommandNameUpper(std::wstring(1, c.lower)), expected) << int(c.byte);
    EXPECT_EQ(CommandNameUpper(std::wstring(1, c.upper)), expected) << int(c.byte);
    // One byte, taken as signed.
    EXPECT_EQ(CommandNameHash(std::wstring(1, c.lower)), static_cast<uint32_t>(int32_t(int8_t(c.byte))));
  }
  // Digits, signs and letters outside the Polish set stay as they are; a
  // character the code page lacks becomes '?'.
  EXPECT_EQ(CommandNameUpper(L"#16830 50%_x"), "#16830 50%_X");
  EXPECT_EQ(CommandNameUpper(L"é"), std::string(1, '\xE9'));
  EXPECT_EQ(CommandNameUpper(L"a€b"), "A\x80" "B");
  EXPECT_EQ(CommandNameUpper(L"a中b"), "A?B");
}

}  // namespace
