/*
 * Checks record infos and record arrays together, using an outer record that holds a nested
 * record, an array of such records, a text and a date. Before each test the fixture registers both
 * types and fetches their infos through the public lookup. The tests then copy, clear and read
 * records through those infos and watch which side owns each text and array. Two copies count as
 * independent when one still reads correctly after the other has been cleared or destroyed. The
 * last test covers lookups and descriptions that must be refused.
 */
#include "platform/com/record.h"

#include <gtest/gtest.h>

#include <cstddef>

#include "platform/com/ptr.h"

namespace {

constexpr GUID kLib = make_guid("{5B0E3C4D-11AA-4E2B-9C7D-0A1B2C3D4E5F}");
constexpr GUID kInner = make_guid("{5B0E3C4D-11AA-4E2B-9C7D-0A1B2C3D4E60}");
constexpr GUID kOuter = make_guid("{5B0E3C4D-11AA-4E2B-9C7D-0A1B2C3D4E61}");

struct RecInner {
  BSTR Name;
  LONG Count;
};
// Flag takes two bytes and the compiler pads before Part, so the field table uses offsetof instead
// of adding up sizes.
struct RecOuter {
  VARIANT_BOOL Flag;
  RecInner Part;
  SAFEARRAY* Parts;  // of RecInner
  BSTR Text;
  DATE When;
};

const com::RecordField kInnerFields[] = {{L"Name", VT_BSTR, offsetof(RecInner, Name)},
                                         {L"Count", VT_I4, offsetof(RecInner, Count)}};
const com::RecordField kOuterFields[] = {{L"Flag", VT_BOOL, offsetof(RecOuter, Flag)},
                                         {L"Part", VT_RECORD, offsetof(RecOuter, Part), &kInner},
                                         {L"Parts", VT_ARRAY | VT_RECORD, offsetof(RecOuter, Parts), &kInner},
                                         {L"Text", VT_BSTR, offsetof(RecOuter, Text)},
                                         {L"When", VT_DATE, offsetof(RecOuter, When)}};

class RecordTest : public ::testing::Test {
 protected:
  // Runs before each test, so later runs replace the entries left by earlier ones. ASSERT_EQ ends
  // the setup at the first failure, before a null info can be used.
  void SetUp() override {
    ASSERT_EQ(com::register_record_type({kLib, 1, 0, kInner, L"Inner", sizeof(RecInner), kInnerFields}), S_OK);
    ASSERT_EQ(com::register_record_type({kLib, 1, 0, kOuter, L"Outer", sizeof(RecOuter), kOuterFields}), S_OK);
    ASSERT_EQ(GetRecordInfoFromGuids(kLib, 1, 0, 0, kInner, inner.put()), S_OK);
    ASSERT_EQ(GetRecordInfoFromGuids(kLib, 1, 0, 0, kOuter, outer.put()), S_OK);
  }
  // Builds a zero-based array in which element i has the i-th name and Count i. The caller
  // destroys the array.
  SAFEARRAY* parts(std::initializer_list<const wchar_t*> names) {
    SAFEARRAY* sa = SafeArrayCreateVectorEx(VT_RECORD, 0, ULONG(names.size()), inner.get());
    LONG i = 0;
    for (const wchar_t* n : names) {
      RecInner e{SysAllocString(n), i};
      EXPECT_EQ(SafeArrayPutElement(sa, &i, &e), S_OK);
      // The array stored its own deep copy, so the local element's text must be freed here.
      inner->RecordClear(&e);
      ++i;
    }
    return sa;
  }
  com::ComPtr<IRecordInfo> inner, outer;
};

TEST_F(RecordTest, CopyIsDeepAndClearFreesEverything) {
  RecOuter a{};
  a.Flag = VARIANT_TRUE;
  a.Part = {SysAllocString(L"inner"), 7};
  a.Parts = parts({L"x", L"y"});
  a.Text = SysAllocString(L"tekst ąę");
  a.When = 46000.5;
  RecOuter b{};
  b.Text = SysAllocString(L"old");  // cleared by the copy
  ASSERT_EQ(outer->RecordCopy(&a, &b), S_OK);
  EXPECT_NE(a.Text, b.Text);
  EXPECT_NE(a.Part.Name, b.Part.Name);
  EXPECT_NE(a.Parts, b.Parts);
  // The source is cleared before the target is read, so any text or array still shared would show
  // up in the checks below.
  ASSERT_EQ(outer->RecordClear(&a), S_OK);
  EXPECT_EQ(a.Text, nullptr);
  EXPECT_EQ(a.Parts, nullptr);
  EXPECT_STREQ(b.Text, L"tekst ąę");
  EXPECT_STREQ(b.Part.Name, L"inner");
  EXPECT_EQ(b.Part.Count, 7);
  EXPECT_EQ(b.When, 46000.5);
  LONG hi = -1, i = 1;
  // Two elements from lower bound 0 give the upper bound 1.
  SafeArrayGetUBound(b.Parts, 1, &hi);
  EXPECT_EQ(hi, 1);
  RecInner e;
  // e may be uninitialised, because SafeArrayGetElement overwrites its output without freeing
  // anything in it.
  ASSERT_EQ(SafeArrayGetElement(b.Parts, &i, &e), S_OK);
  EXPECT_STREQ(e.Name, L"y");
  EXPECT_EQ(e.Count, 1);
  inner->RecordClear(&e);
  outer->RecordClear(&b);
}

TEST_F(RecordTest, ArraysOfRecordsKeepTheirInfoThroughCopies) {
  SAFEARRAY* sa = parts({L"a"});
  com::ComPtr<IRecordInfo> got;
  ASSERT_EQ(SafeArrayGetRecordInfo(sa, got.put()), S_OK);
  EXPECT_TRUE(got->IsMatchingType(inner.get()));
  EXPECT_FALSE(got->IsMatchingType(outer.get()));
  EXPECT_EQ(SafeArrayGetElemsize(sa), sizeof(RecInner));
  SAFEARRAY* copy = nullptr;
  ASSERT_EQ(SafeArrayCopy(sa, &copy), S_OK);
  // With the source gone, the copy must work from its own elements and its own reference to the
  // record info.
  SafeArrayDestroy(sa);
  LONG i = 0;
  RecInner e;
  ASSERT_EQ(SafeArrayGetElement(copy, &i, &e), S_OK);
  EXPECT_STREQ(e.Name, L"a");
  inner->RecordClear(&e);
  SafeArrayDestroy(copy);
  // Without a record info the element size is unknown, so no array is created.
  EXPECT_EQ(SafeArrayCreateVectorEx(VT_RECORD, 0, 1, nullptr), nullptr);
}

TEST_F(RecordTest, FieldsByNameAndRecordVariants) {
  RecOuter a{};
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BSTR;
  v.bstrVal = SysAllocString(L"12");
  // The name is given in lower case on purpose: field names match without regard to case.
  ASSERT_EQ(outer->PutField(0, &a, L"text", &v), S_OK);
  VariantClear(&v);
  v.vt = VT_I4;
  v.lVal = -1;
  // The number -1 is converted to VT_BOOL, whose true value is also -1.
  ASSERT_EQ(outer->PutField(0, &a, L"Flag", &v), S_OK);
  EXPECT_EQ(a.Flag, VARIANT_TRUE);
  EXPECT_EQ(outer->PutField(0, &a, L"Missing", &v), DISP_E_UNKNOWNNAME);
  // v still holds a VT_I4, and a nested field takes only a record.
  EXPECT_EQ(outer->PutField(0, &a, L"Part", &v), DISP_E_TYPEMISMATCH);
  ASSERT_EQ(outer->GetField(&a, L"Text", &v), S_OK);
  ASSERT_EQ(v.vt, VT_BSTR);
  EXPECT_STREQ(v.bstrVal, L"12");
  EXPECT_NE(v.bstrVal, a.Text);
  VariantClear(&v);
  a.Part.Name = SysAllocString(L"n");
  ASSERT_EQ(outer->GetField(&a, L"Part", &v), S_OK);
  ASSERT_EQ(v.vt, VT_RECORD);
  VARIANT w;
  VariantInit(&w);
  ASSERT_EQ(VariantCopy(&w, &v), S_OK);
  // w must own a separate record, since v's copy is destroyed here before w is read.
  VariantClear(&v);
  EXPECT_STREQ(static_cast<RecInner*>(w.rec.pvRecord)->Name, L"n");
  VariantClear(&w);
  ULONG n = 0;
  outer->GetFieldNames(&n, nullptr);
  EXPECT_EQ(n, 5u);
  outer->RecordClear(&a);
}

TEST_F(RecordTest, UnknownTypesAndBadDescriptions) {
  com::ComPtr<IRecordInfo> none;
  // The types are registered under major version 1, so asking for 2 finds nothing.
  EXPECT_EQ(GetRecordInfoFromGuids(kLib, 2, 0, 0, kInner, none.put()), REGDB_E_CLASSNOTREG);
  const com::RecordField unheld[] = {{L"X", VT_UNKNOWN, 0}};
  EXPECT_EQ(com::register_record_type({kLib, 1, 0, kInner, L"Bad", 8, unheld}), E_INVALIDARG);
  // Four bytes at offset 6 would end at 10, beyond the size of 8.
  const com::RecordField outside[] = {{L"X", VT_I4, 6}};
  EXPECT_EQ(com::register_record_type({kLib, 1, 0, kInner, L"Bad", 8, outside}), E_INVALIDARG);
  const com::RecordField unnamed_nested[] = {{L"X", VT_RECORD, 0}};
  EXPECT_EQ(com::register_record_type({kLib, 1, 0, kInner, L"Bad", 8, unnamed_nested}), E_INVALIDARG);
}

}  // namespace
