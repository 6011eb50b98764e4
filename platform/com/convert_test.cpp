#include <gtest/gtest.h>

#include <cmath>

#include "platform/com/com.h"
#include "platform/com/datetime.h"

namespace {

using com::Variant;

Variant i2(SHORT v) { return Variant(int16_t(v)); }
Variant i4(LONG v) { return Variant(int32_t(v)); }
Variant r8(double v) { return Variant(v); }
Variant str(const wchar_t* s) { return Variant(s); }
Variant cy(int64_t units) { return Variant::currency(units); }
Variant boolean(bool b) { return Variant(b); }
Variant date(int y, int m, int d, int h = 0, int mi = 0, int s = 0) {
  DATE v = 0;
  EXPECT_TRUE(com::date_from_parts(y, m, d, h, mi, s, &v));
  return Variant::from_date(v);
}
Variant i8(LONGLONG v) {
  Variant r;
  r.vt = VT_I8;
  r.llVal = v;
  return r;
}
Variant ui1(BYTE v) {
  Variant r;
  r.vt = VT_UI1;
  r.bVal = v;
  return r;
}
Variant r4(float v) {
  Variant r;
  r.vt = VT_R4;
  r.fltVal = v;
  return r;
}

std::string describe(const VARIANT& v) {
  Variant text;
  if (v.vt == VT_BSTR) return "\"" + com::to_utf8(v.bstrVal ? v.bstrVal : L"") + "\"";
  if (SUCCEEDED(VariantChangeType(&text, &v, VARIANT_ALPHABOOL, VT_BSTR)))
    return "vt " + std::to_string(v.vt) + " " + com::to_utf8(text.bstrVal);
  return "vt " + std::to_string(v.vt);
}

struct Case {
  const char* name;
  Variant from;
  VARTYPE to;
  HRESULT hr;
  Variant expected;  // when hr succeeds
};

TEST(VariantChangeType, TableOfCases) {
  const Case cases[] = {
      // Text to numbers.
      {"text 12 to I4", str(L"12"), VT_I4, S_OK, i4(12)},
      {"text with spaces to I4", str(L"  -12  "), VT_I4, S_OK, i4(-12)},
      {"text abc to I4", str(L"abc"), VT_I4, DISP_E_TYPEMISMATCH, {}},
      {"empty text to I4", str(L""), VT_I4, DISP_E_TYPEMISMATCH, {}},
      {"text 12abc to I4", str(L"12abc"), VT_I4, DISP_E_TYPEMISMATCH, {}},
      {"text 2.5 to I4 rounds to even", str(L"2.5"), VT_I4, S_OK, i4(2)},
      {"text 3,5 to I4 rounds to even", str(L"3,5"), VT_I4, S_OK, i4(4)},
      {"text 2.500001 to I4", str(L"2.500001"), VT_I4, S_OK, i4(3)},
      {"text 1e3 to I4", str(L"1e3"), VT_I4, S_OK, i4(1000)},
      {"text 40000 to I2", str(L"40000"), VT_I2, DISP_E_OVERFLOW, {}},
      {"text 99999999999 to I4", str(L"99999999999"), VT_I4, DISP_E_OVERFLOW, {}},
      {"text 1.5 to R8", str(L"1.5"), VT_R8, S_OK, r8(1.5)},
      {"text 0,1 to R8", str(L" 0,1"), VT_R8, S_OK, r8(0.1)},
      {"text 1e400 to R8", str(L"1e400"), VT_R8, DISP_E_OVERFLOW, {}},
      {"text 12.34 to CY", str(L"12.34"), VT_CY, S_OK, cy(123400)},
      {"text 1.23456 to CY", str(L"1.23456"), VT_CY, S_OK, cy(12346)},
      {"text 1.00005 to CY ties to even", str(L"1.00005"), VT_CY, S_OK, cy(10000)},
      {"text 1.00015 to CY ties to even", str(L"1.00015"), VT_CY, S_OK, cy(10002)},
      {"text 255 to UI1", str(L"255"), VT_UI1, S_OK, ui1(255)},
      {"text -1 to UI1", str(L"-1"), VT_UI1, DISP_E_OVERFLOW, {}},
      // Numbers to text.
      {"I4 to text", i4(-1234), VT_BSTR, S_OK, str(L"-1234")},
      {"R8 to text", r8(1.5), VT_BSTR, S_OK, str(L"1.5")},
      {"R8 0.1 to text", r8(0.1), VT_BSTR, S_OK, str(L"0.1")},
      {"R8 third to text", r8(1.0 / 3), VT_BSTR, S_OK, str(L"0.333333333333333")},
      {"R8 large to text", r8(1e20), VT_BSTR, S_OK, str(L"1E+20")},
      {"R4 to text", r4(0.1f), VT_BSTR, S_OK, str(L"0.1")},
      {"CY 1.23456 to text", cy(12346), VT_BSTR, S_OK, str(L"1.2346")},
      {"CY 12.5 to text", cy(125000), VT_BSTR, S_OK, str(L"12.5")},
      {"CY -3 to text", cy(-30000), VT_BSTR, S_OK, str(L"-3")},
      {"CY -0.0001 to text", cy(-1), VT_BSTR, S_OK, str(L"-0.0001")},
      {"CY 0 to text", cy(0), VT_BSTR, S_OK, str(L"0")},
      {"CY 0.0005 to text", cy(5), VT_BSTR, S_OK, str(L"0.0005")},
      {"CY 100.001 to text", cy(1000010), VT_BSTR, S_OK, str(L"100.001")},
      {"CY largest to text", cy(INT64_MAX), VT_BSTR, S_OK, str(L"922337203685477.5807")},
      {"CY least to text", cy(INT64_MIN), VT_BSTR, S_OK, str(L"-922337203685477.5808")},
      // Integers.
      {"I4 40000 to I2", i4(40000), VT_I2, DISP_E_OVERFLOW, {}},
      {"I4 -32768 to I2", i4(-32768), VT_I2, S_OK, i2(-32768)},
      {"I8 big to I4", i8(int64_t(1) << 40), VT_I4, DISP_E_OVERFLOW, {}},
      {"I4 to I8", i4(-5), VT_I8, S_OK, i8(-5)},
      {"I2 to UI1 out of range", i2(256), VT_UI1, DISP_E_OVERFLOW, {}},
      {"UI1 to I2", ui1(200), VT_I2, S_OK, i2(200)},
      // Rounding of reals to integers: half to even.
      {"R8 2.5 to I4", r8(2.5), VT_I4, S_OK, i4(2)},
      {"R8 3.5 to I4", r8(3.5), VT_I4, S_OK, i4(4)},
      {"R8 -2.5 to I4", r8(-2.5), VT_I4, S_OK, i4(-2)},
      {"R8 -3.5 to I2", r8(-3.5), VT_I2, S_OK, i2(-4)},
      {"R8 2.4999 to I4", r8(2.4999), VT_I4, S_OK, i4(2)},
      {"R8 32767.5 to I2", r8(32767.5), VT_I2, DISP_E_OVERFLOW, {}},
      {"R8 NaN to I4", r8(std::nan("")), VT_I4, DISP_E_OVERFLOW, {}},
      {"R8 big to R4", r8(1e300), VT_R4, DISP_E_OVERFLOW, {}},
      // Currency.
      {"CY 2.5 to I4", cy(25000), VT_I4, S_OK, i4(2)},
      {"CY -1.5 to I4", cy(-15000), VT_I4, S_OK, i4(-2)},
      {"CY 1.50001 to I4", cy(15001), VT_I4, S_OK, i4(2)},
      {"I4 to CY", i4(7), VT_CY, S_OK, cy(70000)},
      {"I8 too big for CY", i8(INT64_MAX / 1000), VT_CY, DISP_E_OVERFLOW, {}},
      {"R8 1.23456 to CY", r8(1.23456), VT_CY, S_OK, cy(12346)},
      {"R8 0.00025 to CY ties to even", r8(0.00025), VT_CY, S_OK, cy(2)},
      {"R8 2.00005 to CY ties to even", r8(2.00005), VT_CY, S_OK, cy(20000)},
      {"R8 0.00035 to CY ties to even", r8(0.00035), VT_CY, S_OK, cy(4)},
      {"R8 -0.00005 to CY ties to even", r8(-0.00005), VT_CY, S_OK, cy(0)},
      {"R8 1e300 to CY", r8(1e300), VT_CY, DISP_E_OVERFLOW, {}},
      {"CY to R8", cy(12345), VT_R8, S_OK, r8(1.2345)},
      // Booleans: true is -1.
      {"BOOL true to I2", boolean(true), VT_I2, S_OK, i2(-1)},
      {"BOOL true to I4", boolean(true), VT_I4, S_OK, i4(-1)},
      {"BOOL false to R8", boolean(false), VT_R8, S_OK, r8(0)},
      {"BOOL true to CY", boolean(true), VT_CY, S_OK, cy(-10000)},
      {"BOOL true to UI1", boolean(true), VT_UI1, S_OK, ui1(255)},
      {"BOOL to text", boolean(true), VT_BSTR, S_OK, str(L"-1")},
      {"text True to BOOL", str(L" true "), VT_BOOL, S_OK, boolean(true)},
      {"text FALSE to BOOL", str(L"FALSE"), VT_BOOL, S_OK, boolean(false)},
      {"text 0 to BOOL", str(L"0"), VT_BOOL, S_OK, boolean(false)},
      {"text 2 to BOOL", str(L"2"), VT_BOOL, S_OK, boolean(true)},
      {"text tak to BOOL", str(L"tak"), VT_BOOL, DISP_E_TYPEMISMATCH, {}},
      {"I4 5 to BOOL", i4(5), VT_BOOL, S_OK, boolean(true)},
      {"R8 0 to BOOL", r8(0), VT_BOOL, S_OK, boolean(false)},
      // Dates.
      {"date to text", date(2019, 8, 1, 13, 5, 9), VT_BSTR, S_OK, str(L"2019-08-01 13:05:09")},
      {"midnight to text", date(2019, 8, 1), VT_BSTR, S_OK, str(L"2019-08-01")},
      {"time of day 0 to text", Variant::from_date(0.75), VT_BSTR, S_OK, str(L"18:00:00")},
      {"text to date", str(L"2019-08-01 13:05:09"), VT_DATE, S_OK, date(2019, 8, 1, 13, 5, 9)},
      {"ISO T text to date", str(L"2019-08-01T13:05:09"), VT_DATE, S_OK, date(2019, 8, 1, 13, 5, 9)},
      {"Polish text to date", str(L"1.8.2019"), VT_DATE, S_OK, date(2019, 8, 1)},
      {"Polish text with time to date", str(L"01.08.2019 7:30"), VT_DATE, S_OK, date(2019, 8, 1, 7, 30)},
      {"time text to date", str(L"06:00:00"), VT_DATE, S_OK, Variant::from_date(0.25)},
      {"impossible date text", str(L"2019-02-29"), VT_DATE, DISP_E_TYPEMISMATCH, {}},
      {"junk date text", str(L"wczoraj"), VT_DATE, DISP_E_TYPEMISMATCH, {}},
      {"date before 1899 to text", Variant::from_date(-1.25), VT_BSTR, S_OK, str(L"1899-12-29 06:00:00")},
      {"I4 to date", i4(2), VT_DATE, S_OK, date(1900, 1, 1)},
      {"R8 out of date range", r8(3e6), VT_DATE, DISP_E_OVERFLOW, {}},
      {"date to I4 rounds", date(2019, 8, 1, 13), VT_I4, S_OK, i4(43679)},
      {"date to R8", Variant::from_date(1.5), VT_R8, S_OK, r8(1.5)},
      // EMPTY and NULL.
      {"EMPTY to I4", Variant(), VT_I4, S_OK, i4(0)},
      {"EMPTY to text", Variant(), VT_BSTR, S_OK, str(L"")},
      {"EMPTY to BOOL", Variant(), VT_BOOL, S_OK, boolean(false)},
      {"EMPTY to CY", Variant(), VT_CY, S_OK, cy(0)},
      {"EMPTY to DATE", Variant(), VT_DATE, S_OK, Variant::from_date(0)},
      {"NULL to I4", Variant::null(), VT_I4, DISP_E_TYPEMISMATCH, {}},
      {"NULL to text", Variant::null(), VT_BSTR, DISP_E_TYPEMISMATCH, {}},
      {"NULL to EMPTY", Variant::null(), VT_EMPTY, DISP_E_TYPEMISMATCH, {}},
      {"NULL to NULL", Variant::null(), VT_NULL, S_OK, Variant::null()},
      {"I4 to NULL", i4(1), VT_NULL, DISP_E_TYPEMISMATCH, {}},
      {"I4 to EMPTY", i4(1), VT_EMPTY, S_OK, Variant()},
      // Errors and bad types.
      {"ERROR to I4", Variant::error(DISP_E_PARAMNOTFOUND), VT_I4, S_OK, i4(DISP_E_PARAMNOTFOUND)},
      {"ERROR to text", Variant::error(E_FAIL), VT_BSTR, DISP_E_TYPEMISMATCH, {}},
      {"to VT_VARIANT", i4(1), VT_VARIANT, DISP_E_BADVARTYPE, {}},
      {"to by-reference", i4(1), VT_I4 | VT_BYREF, DISP_E_BADVARTYPE, {}},
      {"I4 to UNKNOWN", i4(1), VT_UNKNOWN, DISP_E_TYPEMISMATCH, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Variant out = str(L"previous");
    HRESULT hr = VariantChangeType(&out, &c.from, 0, c.to);
    EXPECT_EQ(hr, c.hr) << describe(out);
    if (SUCCEEDED(c.hr) && SUCCEEDED(hr)) {
      EXPECT_TRUE(out == c.expected) << "got " << describe(out) << ", expected " << describe(c.expected);
    }
    if (FAILED(hr)) {
      // A failed conversion leaves the destination alone.
      EXPECT_TRUE(out == str(L"previous"));
    }
  }
}

TEST(VariantChangeType, CurrencyTextUnderTheFixedLocale) {
  // 1.23456 kept as currency is 1.2346, written with a point whatever the lcid.
  for (LCID lcid : {LOCALE_USER_DEFAULT, LCID_POLISH, LOCALE_INVARIANT}) {
    Variant v(1.23456), text;
    ASSERT_EQ(VariantChangeTypeEx(&v, &v, lcid, 0, VT_CY), S_OK);
    EXPECT_EQ(v.cyVal.int64, 12346);
    ASSERT_EQ(VariantChangeTypeEx(&text, &v, lcid, 0, VT_BSTR), S_OK);
    EXPECT_EQ(std::wstring(text.bstrVal), L"1.2346");
    Variant back;
    ASSERT_EQ(VariantChangeTypeEx(&back, &text, lcid, 0, VT_CY), S_OK);
    EXPECT_TRUE(back == v);
  }
}

TEST(VariantChangeType, AlphaBoolWritesWords) {
  Variant b(true), out;
  ASSERT_EQ(VariantChangeType(&out, &b, VARIANT_ALPHABOOL, VT_BSTR), S_OK);
  EXPECT_EQ(std::wstring(out.bstrVal), L"True");
  Variant f(false);
  ASSERT_EQ(VariantChangeType(&out, &f, VARIANT_ALPHABOOL, VT_BSTR), S_OK);
  EXPECT_EQ(std::wstring(out.bstrVal), L"False");
}

TEST(VariantChangeType, InPlaceAndByReference) {
  Variant v(L"42");
  ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_I4), S_OK);
  EXPECT_EQ(v.vt, VT_I4);
  EXPECT_EQ(v.lVal, 42);

  SHORT value = 40;
  VARIANT ref;
  VariantInit(&ref);
  ref.vt = VT_I2 | VT_BYREF;
  ref.piVal = &value;
  Variant out;
  ASSERT_EQ(VariantChangeType(&out, &ref, 0, VT_BSTR), S_OK);
  EXPECT_EQ(std::wstring(out.bstrVal), L"40");

  Variant inner(L"7.25");
  VARIANT vref;
  VariantInit(&vref);
  vref.vt = VT_VARIANT | VT_BYREF;
  vref.pvarVal = &inner;
  ASSERT_EQ(VariantChangeType(&out, &vref, 0, VT_CY), S_OK);
  EXPECT_EQ(out.cyVal.int64, 72500);

  com::Bstr text(L"abc");
  BSTR held = text.get();
  VARIANT sref;
  VariantInit(&sref);
  sref.vt = VT_BSTR | VT_BYREF;
  sref.pbstrVal = &held;
  Variant copy;
  ASSERT_EQ(VariantCopyInd(&copy, &sref), S_OK);
  EXPECT_EQ(copy.vt, VT_BSTR);
  EXPECT_NE(copy.bstrVal, held);  // a copy, not the caller's text
  EXPECT_EQ(std::wstring(copy.bstrVal), L"abc");
}

TEST(Currency, RoundTripsThroughDoubleExactly) {
  const int64_t values[] = {0, 1, -1, 5, 12345, -12345, 99999, 100000001, 123456789012, -987654321098765,
                            (int64_t(1) << 50) + 1, -((int64_t(1) << 50) - 3)};
  for (int64_t units : values) {
    SCOPED_TRACE(units);
    double d;
    ASSERT_EQ(VarR8FromCy(CY{units}, &d), S_OK);
    EXPECT_DOUBLE_EQ(d, double(units) / 10000);
    CY back;
    ASSERT_EQ(VarCyFromR8(d, &back), S_OK);
    EXPECT_EQ(back.int64, units);
  }
  // Every amount with two decimals up to 100 000.00 survives a trip through double.
  for (int64_t grosze = 0; grosze <= 10000000; grosze += 37) {
    CY back;
    ASSERT_EQ(VarCyFromR8(double(grosze) / 100, &back), S_OK);
    ASSERT_EQ(back.int64, grosze * 100) << grosze;
  }
}

TEST(Currency, TextBothWays) {
  CY v;
  EXPECT_EQ(VarCyFromStr(L" 922337203685477.5807 ", 0, 0, &v), S_OK);
  EXPECT_EQ(v.int64, INT64_MAX);
  EXPECT_EQ(VarCyFromStr(L"922337203685477.5808", 0, 0, &v), DISP_E_OVERFLOW);
  EXPECT_EQ(VarCyFromStr(L"-922337203685477.5808", 0, 0, &v), S_OK);
  EXPECT_EQ(v.int64, INT64_MIN);
  EXPECT_EQ(VarCyFromStr(L"12 zł", 0, 0, &v), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(VarCyFromStr(nullptr, 0, 0, &v), DISP_E_TYPEMISMATCH);
  com::Bstr text;
  ASSERT_EQ(VarBstrFromCy(CY{INT64_MIN}, 0, 0, text.put()), S_OK);
  EXPECT_EQ(text.str(), L"-922337203685477.5808");
  ASSERT_EQ(VarBstrFromCy(CY{10}, 0, 0, text.put()), S_OK);
  EXPECT_EQ(text.str(), L"0.001");
}

TEST(Dates, TextRoundTrip) {
  for (DATE d : {43678.0, 43678.5, 1.0, -1.25, -700.75, 2958465.5, 0.999988425925926}) {
    SCOPED_TRACE(d);
    com::Bstr text;
    ASSERT_EQ(VarBstrFromDate(d, 0, 0, text.put()), S_OK);
    DATE back;
    ASSERT_EQ(VarDateFromStr(text.get(), 0, 0, &back), S_OK) << com::to_utf8(text.str());
    EXPECT_NEAR(back, d, 1e-9);
  }
  com::Bstr text;
  EXPECT_EQ(VarBstrFromDate(1e7, 0, 0, text.put()), E_INVALIDARG);
}

TEST(Dates, FractionThatRoundsPastTheLastSecondIsRefused) {
  struct Row {
    const wchar_t* text;
    HRESULT hr;
    const wchar_t* printed;  // when read
  };
  const Row rows[] = {
      {L"9999-12-31 23:59:59", S_OK, L"9999-12-31 23:59:59"},
      {L"9999-12-31 23:59:59.4", S_OK, L"9999-12-31 23:59:59"},
      {L"9999-12-31 23:59:59.6", DISP_E_TYPEMISMATCH, nullptr},
      {L"9999-12-31 23:59:59.9999", DISP_E_TYPEMISMATCH, nullptr},
      {L"31.12.9999 23:59:59,99", DISP_E_TYPEMISMATCH, nullptr},
      {L"9998-12-31 23:59:59.9", S_OK, L"9999-01-01"},
      {L"23:59:59.9", S_OK, L"1899-12-31"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(com::to_utf8(r.text));
    DATE d = 0;
    ASSERT_EQ(VarDateFromStr(r.text, 0, 0, &d), r.hr);
    if (FAILED(r.hr)) continue;
    com::Bstr text;
    ASSERT_EQ(VarBstrFromDate(d, 0, 0, text.put()), S_OK);
    EXPECT_EQ(text.str(), r.printed);
  }
}

TEST(Variant, ConversionHelpersThrowComError) {
  EXPECT_EQ(Variant(L"12").to_long(), 12);
  EXPECT_EQ(Variant(true).to_short(), -1);
  EXPECT_EQ(Variant::currency(12346).to_wstring(), L"1.2346");
  try {
    (void)Variant(L"abc").to_long();
    FAIL();
  } catch (const com::com_error& e) {
    EXPECT_EQ(e.hr(), DISP_E_TYPEMISMATCH);
  }
}

}  // namespace
