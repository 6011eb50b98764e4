#include "payroll/payout/tracewriter.h"

#include <gtest/gtest.h>

#include "platform/com/datetime.h"

namespace payout {
namespace {

std::wstring Text(const CalcTraceXmlWriter& w) { return *w.GetText(); }

TEST(CalcTraceXmlWriter, AttributesGoOnTheNextElementOpened) {
  CalcTraceXmlWriter w;
  ASSERT_EQ(w.Begin(), S_OK);
  EXPECT_EQ(w.AddAttributeLong(L"Wersja", 3), S_OK);
  EXPECT_EQ(w.StartElement(L"Sledz"), S_OK);
  EXPECT_EQ(w.AddAttributeString(L"Nazwa", L"a&b"), S_OK);
  EXPECT_EQ(w.AddElement(L"Skladnik"), S_OK);
  EXPECT_EQ(w.AddElement(L"Pusty"), S_OK);
  EXPECT_EQ(w.EndElement(), S_OK);
  ASSERT_EQ(w.Finish(), S_OK);
  const std::wstring t = Text(w);
  EXPECT_NE(t.find(L"<Sledz Wersja=\"3\">"), std::wstring::npos) << t;
  EXPECT_NE(t.find(L"<Skladnik Nazwa=\"a&amp;b\"/>"), std::wstring::npos) << t;
  EXPECT_NE(t.find(L"<Pusty/>"), std::wstring::npos) << t;
  EXPECT_EQ(w.EndElement(), S_FALSE);  // off again after Finish
}

TEST(CalcTraceXmlWriter, FinishClosesEveryOpenElementInnermostFirst) {
  CalcTraceXmlWriter w;
  ASSERT_EQ(w.Begin(), S_OK);
  w.StartElement(L"A");
  w.StartElement(L"B");
  w.StartElement(L"C");
  ASSERT_EQ(w.Finish(), S_OK);
  const std::wstring t = Text(w);
  const auto c = t.find(L"<C/>");
  const auto b = t.find(L"</B>");
  const auto a = t.find(L"</A>");
  ASSERT_NE(c, std::wstring::npos) << t;
  ASSERT_NE(b, std::wstring::npos) << t;
  ASSERT_NE(a, std::wstring::npos) << t;
  EXPECT_LT(c, b);
  EXPECT_LT(b, a);
  EXPECT_FALSE(w.collecting());
}

TEST(CalcTraceXmlWriter, EndElementWithNothingOpenFails) {
  CalcTraceXmlWriter w;
  ASSERT_EQ(w.Begin(), S_OK);
  EXPECT_EQ(w.EndElement(), E_FAIL);
  w.StartElement(L"Sledz");
  EXPECT_EQ(w.EndElement(), S_OK);
  EXPECT_EQ(w.EndElement(), E_FAIL);
}

TEST(CalcTraceXmlWriter, OffModeDoesNothingAndGivesSFalse) {
  CalcTraceXmlWriter w;
  EXPECT_EQ(w.StartElement(L"Sledz"), S_FALSE);
  EXPECT_EQ(w.EndElement(), S_FALSE);
  EXPECT_EQ(w.AddAttributeBool(L"x", 1), S_FALSE);
  EXPECT_EQ(w.AddElement(L"y"), S_FALSE);
  com::Variant v(L"tekst");
  EXPECT_EQ(w.AddAttributeVariant(L"z", &v), S_FALSE);
  EXPECT_EQ(v.vt, VT_EMPTY);  // cleared also when off

  ASSERT_EQ(w.Begin(), S_OK);
  w.set_collecting(false);  // the payroll-calculator mode
  EXPECT_EQ(w.StartElement(L"Sledz"), S_FALSE);
  EXPECT_EQ(w.EndElement(), S_FALSE);
}

TEST(CalcTraceXmlWriter, GetTextIsEmptyBeforeFinishAndHoldsOnlyTheLastDocument) {
  CalcTraceXmlWriter w;
  EXPECT_TRUE(Text(w).empty());
  ASSERT_EQ(w.Begin(), S_OK);
  w.AddElement(L"Pierwszy");
  EXPECT_TRUE(Text(w).empty());
  ASSERT_EQ(w.Finish(), S_OK);
  auto first = w.GetText();
  ASSERT_EQ(w.Begin(), S_OK);
  w.AddElement(L"Drugi");
  ASSERT_EQ(w.Finish(), S_OK);
  EXPECT_EQ(Text(w).find(L"Pierwszy"), std::wstring::npos);
  EXPECT_NE(Text(w).find(L"Drugi"), std::wstring::npos);
  EXPECT_NE(first->find(L"Pierwszy"), std::wstring::npos);  // a held text stays as it was
}

TEST(CalcTraceXmlWriter, TypedAttributeTexts) {
  struct Case {
    int64_t cy;
    const wchar_t* text;
  };
  const Case currencies[] = {{12345000, L"1234.5"}, {-100, L"-0.01"}, {1000000, L"100"}, {0, L"0"}};
  for (const Case& c : currencies) {
    CalcTraceXmlWriter w;
    ASSERT_EQ(w.Begin(), S_OK);
    w.AddAttributeCurrency(L"k", CY{c.cy});
    w.AddElement(L"e");
    ASSERT_EQ(w.Finish(), S_OK);
    EXPECT_NE(Text(w).find(std::wstring(L"k=\"") + c.text + L"\""), std::wstring::npos) << c.cy << " " << Text(w);
  }
  CalcTraceXmlWriter w;
  ASSERT_EQ(w.Begin(), S_OK);
  w.AddAttributeBool(L"t", 2);
  w.AddAttributeBool(L"f", 0);
  w.AddAttributeLong(L"n", -7);
  DATE d = 0;
  com::date_from_parts(2024, 5, 31, 0, 0, 0, &d);
  w.AddAttributeDate(L"d", d);
  w.AddElement(L"e");
  ASSERT_EQ(w.Finish(), S_OK);
  EXPECT_NE(Text(w).find(L"<e t=\"true\" f=\"false\" n=\"-7\" d=\"2024-05-31 00:00:00\"/>"), std::wstring::npos) << Text(w);
}

// The whole text, byte for byte: declaration, indentation, attribute order,
// escaping and every typed value's form.
TEST(CalcTraceXmlWriter, WholeDocumentIsExact) {
  CalcTraceXmlWriter w;
  ASSERT_EQ(w.Begin(), S_OK);
  w.AddAttributeLong(L"Wersja", 1);
  w.StartElement(L"Sledz");
  w.AddAttributeString(L"Nazwa", L"P\u0142aca <zas> & \"premia\" 'x'\t\n\r]]>");
  w.AddAttributeString(L"Pusty", L"");
  w.AddAttributeString(L"Brak", nullptr);
  w.StartElement(L"Skladnik");
  const int64_t currencies[] = {0,      1,          -1,         10,        -10000,        12345678,
                                -99999, 1230000,    10000,      100000000, INT64_MAX,     INT64_MIN,
                                5,      -50000000,  9999,       -1000001};
  for (int64_t c : currencies) {
    w.AddAttributeCurrency(L"K", CY{c});
    w.AddElement(L"Kwota");
  }
  for (LONG n : {LONG{0}, LONG{-1}, LONG{7}, LONG{2147483647}, LONG{-2147483647 - 1}}) {
    w.AddAttributeLong(L"N", n);
    w.AddAttributeBool(L"B", n);
    w.AddElement(L"Liczba");
  }
  DATE d = 0;
  com::date_from_parts(2026, 2, 28, 13, 5, 9, &d);
  w.AddAttributeDate(L"D", d);
  com::Variant v(L"a<b");
  w.AddAttributeVariant(L"V", &v);
  com::Variant money = com::Variant::currency(-25000);
  w.AddAttributeVariant(L"W", &money);
  w.StartElement(L"Dzien");
  w.StartElement(L"Pusty");
  w.EndElement();
  w.EndElement();
  w.EndElement();
  w.AddElement(L"Ostatni");
  ASSERT_EQ(w.Finish(), S_OK);
  EXPECT_EQ(Text(w),
            L"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            L"<Sledz Wersja=\"1\">\n"
            L"  <Skladnik Nazwa=\"P\u0142aca &lt;zas&gt; &amp; &quot;premia&quot; &apos;x&apos;&#9;&#10;&#13;]]&gt;\" "
            L"Pusty=\"\" Brak=\"\">\n"
            L"    <Kwota K=\"0\"/>\n"
            L"    <Kwota K=\"0.0001\"/>\n"
            L"    <Kwota K=\"-0.0001\"/>\n"
            L"    <Kwota K=\"0.001\"/>\n"
            L"    <Kwota K=\"-1\"/>\n"
            L"    <Kwota K=\"1234.5678\"/>\n"
            L"    <Kwota K=\"-9.9999\"/>\n"
            L"    <Kwota K=\"123\"/>\n"
            L"    <Kwota K=\"1\"/>\n"
            L"    <Kwota K=\"10000\"/>\n"
            L"    <Kwota K=\"922337203685477.5807\"/>\n"
            L"    <Kwota K=\"-922337203685477.5808\"/>\n"
            L"    <Kwota K=\"0.0005\"/>\n"
            L"    <Kwota K=\"-5000\"/>\n"
            L"    <Kwota K=\"0.9999\"/>\n"
            L"    <Kwota K=\"-100.0001\"/>\n"
            L"    <Liczba N=\"0\" B=\"false\"/>\n"
            L"    <Liczba N=\"-1\" B=\"true\"/>\n"
            L"    <Liczba N=\"7\" B=\"true\"/>\n"
            L"    <Liczba N=\"2147483647\" B=\"true\"/>\n"
            L"    <Liczba N=\"-2147483648\" B=\"true\"/>\n"
            L"    <Dzien D=\"2026-02-28 13:05:09\" V=\"a&lt;b\" W=\"-2.5\">\n"
            L"      <Pusty/>\n"
            L"    </Dzien>\n"
            L"  </Skladnik>\n"
            L"  <Ostatni/>\n"
            L"</Sledz>");
}

// What the XML cannot hold fails the element it was given for; the
// writer goes on after the failure.
TEST(CalcTraceXmlWriter, RefusedNamesAndTextsFailTheirElement) {
  CalcTraceXmlWriter w;
  ASSERT_EQ(w.Begin(), S_OK);
  w.StartElement(L"Sledz");
  w.AddAttributeString(L"Zly", L"a\x01");
  EXPECT_THROW(w.StartElement(L"E"), com::com_error);
  w.Begin();
  w.StartElement(L"Sledz");
  w.AddAttributeString(L"1zly", L"a");
  EXPECT_THROW(w.StartElement(L"E"), com::com_error);
  w.Begin();
  w.StartElement(L"Sledz");
  w.AddAttributeString(L"x", L"1");
  w.AddAttributeString(L"x", L"2");
  EXPECT_THROW(w.StartElement(L"E"), com::com_error);
  w.Begin();
  w.StartElement(L"Sledz");
  EXPECT_THROW(w.StartElement(L"z\u0142y element"), com::com_error);
  w.AddElement(L"Dobry");
  ASSERT_EQ(w.Finish(), S_OK);
  EXPECT_EQ(Text(w), L"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Sledz>\n  <Dobry/>\n</Sledz>");
  com::take_error_description();
}

TEST(TraceDuration, HoursAndMinutes) {
  const std::pair<LONG, const wchar_t*> cases[] = {
      // A negative part of an hour keeps no sign: the text stored so far.
      {0, L"0:00"}, {5, L"0:05"}, {60, L"1:00"}, {190, L"3:10"}, {-5, L"0:05"}, {-190, L"-3:10"},
      {6000, L"100:00"}, {2147483647, L"35791394:07"}, {-2147483647 - 1, L"-35791394:08"}};
  for (const auto& [minutes, text] : cases) EXPECT_EQ(TraceDuration(minutes), text) << minutes;
}

TEST(VariantToTraceText, TextByType) {
  com::Variant i4(int32_t{-7});
  com::Variant cy = com::Variant::currency(12345000);
  com::Variant text(L"abc");
  com::Variant yes(true);
  com::Variant r8(1.5);
  com::Variant empty;
  com::Variant null;
  null.vt = VT_NULL;
  com::Variant i2(int16_t{3});
  EXPECT_EQ(VariantToTraceText(i4), L"-7");
  EXPECT_EQ(VariantToTraceText(cy), L"1234.5");
  EXPECT_EQ(VariantToTraceText(text), L"abc");
  EXPECT_EQ(VariantToTraceText(yes), L"true");
  VARIANT odd{};
  odd.vt = VT_BOOL;
  odd.boolVal = 1;  // not VARIANT_TRUE
  EXPECT_EQ(VariantToTraceText(odd), L"false");
  EXPECT_EQ(VariantToTraceText(r8), L"???");
  EXPECT_EQ(VariantToTraceText(empty), L"???");
  EXPECT_EQ(VariantToTraceText(null), L"???");
  EXPECT_EQ(VariantToTraceText(i2), L"???");
}

}  // namespace
}  // namespace payout
