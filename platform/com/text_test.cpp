#include <gtest/gtest.h>

#include "platform/com/com.h"

namespace {

TEST(Cp1250, PolishLettersRoundTrip) {
  const std::wstring polish = L"ąćęłńóśźż ĄĆĘŁŃÓŚŹŻ";
  const std::string bytes = com::to_cp1250(polish);
  EXPECT_EQ(bytes, "\xB9\xE6\xEA\xB3\xF1\xF3\x9C\x9F\xBF \xA5\xC6\xCA\xA3\xD1\xD3\x8C\x8F\xAF");
  EXPECT_EQ(com::from_cp1250(bytes), polish);
}

TEST(Cp1250, EveryByteRoundTripsAndUnmappedBecomesQuestionMark) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += char(b);
  const std::wstring text = com::from_cp1250(all);
  ASSERT_EQ(text.size(), 256u);
  EXPECT_EQ(com::to_cp1250(text), all);
  EXPECT_EQ(text[0x80], L'€');
  EXPECT_EQ(text[0x84], L'„');
  EXPECT_EQ(text[0x94], L'”');
  EXPECT_EQ(text[0xA0], L'\u00A0');
  EXPECT_EQ(text[0xFF], L'˙');
  EXPECT_EQ(com::to_cp1250(L"a€ñ字b"), "a\x80?" "?b");
}

TEST(Utf8, RoundTripAcrossAllLengths) {
  const std::wstring text = L"A ż € \U0001F600 ąę";
  const std::string u = com::to_utf8(text);
  EXPECT_EQ(u, "A \xC5\xBC \xE2\x82\xAC \xF0\x9F\x98\x80 \xC4\x85\xC4\x99");
  EXPECT_EQ(com::from_utf8(u), text);
}

TEST(Utf8, InvalidInputBecomesReplacementCharacters) {
  struct Case {
    std::string in;
    std::wstring out;
  } cases[] = {
      {"a\x80z", L"a\uFFFDz"},              // lone continuation byte
      {"\xC0\xAF", L"\uFFFD\uFFFD"},         // overlong form
      {"\xE2\x82", L"\uFFFD"},               // truncated at the end
      {"\xE2\x82z", L"\uFFFDz"},             // truncated in the middle
      {"\xED\xA0\x80", L"\uFFFD\uFFFD\uFFFD"},  // a surrogate
      {"\xF4\x90\x80\x80", L"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
      {"\xFF", L"\uFFFD"},
      {"", L""},
  };
  for (const Case& c : cases) EXPECT_EQ(com::from_utf8(c.in), c.out) << c.in;
  // Text that is not Unicode is written as U+FFFD.
  std::wstring bad = L"x";
  bad += wchar_t(0xD800);
  bad += wchar_t(0x110000);
  EXPECT_EQ(com::to_utf8(bad), "x\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(CaseFolding, PolishLettersCompareWithoutCase) {
  EXPECT_EQ(com::to_upper(L'ż'), L'Ż');
  EXPECT_EQ(com::to_upper(L'ł'), L'Ł');
  EXPECT_TRUE(com::iequals(L"ZażółćGęśląJaźń", L"ZAŻÓŁĆGĘŚLĄJAŹŃ"));
  EXPECT_FALSE(com::iequals(L"Zażółć", L"Zazolc"));
  EXPECT_FALSE(com::iequals(L"abc", L"abcd"));
}

}  // namespace

// A text lent as a BSTR reads as the text, of its length, ends with a zero,
// whatever its length (in the string's own room or allocated), and again
// after it grew; a variant lending it by reference leaves it when cleared.
TEST(LendableText, LendsItsTextAsABstr) {
  for (const std::wstring& text : {std::wstring(), std::wstring(L"a"), std::wstring(L"żółw"), std::wstring(7, L'x'),
                                   std::wstring(5000, L'\u0105') + L"<b>"}) {
    com::LendableText t;
    t.chars() += text;
    EXPECT_EQ(t.view(), text);
    EXPECT_EQ(t.empty(), text.empty());
    BSTR lent = t.lend();
    ASSERT_EQ(SysStringLen(lent), text.size());
    EXPECT_EQ(SysStringByteLen(lent), text.size() * sizeof(OLECHAR));
    EXPECT_EQ(std::wstring_view(lent, SysStringLen(lent)), text);
    EXPECT_EQ(lent[text.size()], L'\0');

    t.chars() += L"ąę";
    lent = t.lend();
    EXPECT_EQ(std::wstring_view(lent, SysStringLen(lent)), text + L"ąę");
    {
      com::Variant byref;
      byref.vt = VT_BSTR | VT_BYREF;
      byref.pbstrVal = &lent;
      com::Variant copy;
      ASSERT_EQ(VariantCopyInd(&copy, &byref), S_OK);
      EXPECT_EQ(copy.vt, VT_BSTR);
      EXPECT_EQ(copy.to_wstring(), text + L"ąę");
    }
    EXPECT_EQ(t.view(), text + L"ąę");
  }
}
