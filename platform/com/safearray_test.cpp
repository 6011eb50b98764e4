/*
 * Exercises the SAFEARRAY functions from creation through element access, copying, locking and
 * resizing to arrays held in variants. Nearly all arrays sit in a smart pointer whose deleter
 * checks the result of the destruction, so a lock left behind fails the test that left it. Whether
 * elements are copied or shared shows in two ways: by comparing the pointers stored in two arrays,
 * and by counting the references on a probe object.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/com/com.h"
#include "platform/com/object.h"

namespace {

// unique_ptr calls this only for a non-null array. It runs at the end of the scope, so each
// successful SafeArrayAccessData needs its SafeArrayUnaccessData before that, or the destruction
// is refused.
struct ArrayDeleter {
  void operator()(SAFEARRAY* p) const { EXPECT_EQ(SafeArrayDestroy(p), S_OK); }
};
using Array = std::unique_ptr<SAFEARRAY, ArrayDeleter>;

// An object that counts its references, to see what arrays hold.
class Probe final : public com::Object<IPersist> {
 public:
  HRESULT GetClassID(CLSID* id) override {
    *id = CLSID_NULL;
    return S_OK;
  }
  // Release returns the count that remains once the extra AddRef is undone, so the result is the
  // count before the call and nothing changes.
  ULONG refs() {
    AddRef();
    return Release();
  }
};

TEST(SafeArray, VectorOfLongsWithBounds) {
  // The arguments are the lower bound and the element count: 1 and 3 give the indexes 1 to 3.
  Array a(SafeArrayCreateVector(VT_I4, 1, 3));
  ASSERT_TRUE(a);
  EXPECT_EQ(SafeArrayGetDim(a.get()), 1u);
  EXPECT_EQ(SafeArrayGetElemsize(a.get()), 4u);
  VARTYPE vt;
  ASSERT_EQ(SafeArrayGetVartype(a.get(), &vt), S_OK);
  EXPECT_EQ(vt, VT_I4);
  LONG lo, hi;
  ASSERT_EQ(SafeArrayGetLBound(a.get(), 1, &lo), S_OK);
  ASSERT_EQ(SafeArrayGetUBound(a.get(), 1, &hi), S_OK);
  EXPECT_EQ(lo, 1);
  EXPECT_EQ(hi, 3);
  // Dimensions are numbered from 1, so for a one-dimensional array both 2 and 0 are out of range.
  EXPECT_EQ(SafeArrayGetUBound(a.get(), 2, &hi), DISP_E_BADINDEX);
  EXPECT_EQ(SafeArrayGetLBound(a.get(), 0, &lo), DISP_E_BADINDEX);

  for (LONG i = 1; i <= 3; ++i) {
    LONG v = i * 100;
    ASSERT_EQ(SafeArrayPutElement(a.get(), &i, &v), S_OK);
  }
  // 0 and 4 lie just outside the bounds 1 to 3; -1 checks that a negative index is refused too.
  for (LONG bad : {0, 4, -1}) {
    LONG v = 0;
    EXPECT_EQ(SafeArrayPutElement(a.get(), &bad, &v), DISP_E_BADINDEX) << bad;
    EXPECT_EQ(SafeArrayGetElement(a.get(), &bad, &v), DISP_E_BADINDEX) << bad;
    void* p;
    EXPECT_EQ(SafeArrayPtrOfIndex(a.get(), &bad, &p), DISP_E_BADINDEX) << bad;
  }
  LONG* data;
  ASSERT_EQ(SafeArrayAccessData(a.get(), reinterpret_cast<void**>(&data)), S_OK);
  EXPECT_EQ(data[0], 100);
  EXPECT_EQ(data[2], 300);
  ASSERT_EQ(SafeArrayUnaccessData(a.get()), S_OK);
  // The one access was already given back, so there is no lock left to release.
  EXPECT_EQ(SafeArrayUnaccessData(a.get()), E_UNEXPECTED);
}

TEST(SafeArray, TwoDimensionsFirstIndexFastest) {
  // Each bound is the element count followed by the lower bound.
  SAFEARRAYBOUND bounds[2] = {{2, 0}, {3, 10}};  // rows 0..1, columns 10..12
  Array a(SafeArrayCreate(VT_R8, 2, bounds));
  ASSERT_TRUE(a);
  for (LONG r = 0; r < 2; ++r)
    for (LONG c = 10; c < 13; ++c) {
      LONG idx[2] = {r, c};
      // The value encodes its own place: (1, 12) holds 1 * 10 + 2 = 12.
      double v = r * 10 + (c - 10);
      ASSERT_EQ(SafeArrayPutElement(a.get(), idx, &v), S_OK);
    }
  LONG idx[2] = {1, 12};
  double v = 0;
  ASSERT_EQ(SafeArrayGetElement(a.get(), idx, &v), S_OK);
  EXPECT_EQ(v, 12.0);
  double* data;
  ASSERT_EQ(SafeArrayAccessData(a.get(), reinterpret_cast<void**>(&data)), S_OK);
  // The offset is r + 2 * (c - 10), as the first index moves fastest: (1, 10) is at 1 and (0, 11)
  // at 2.
  EXPECT_EQ(data[1], 10.0);  // (1, 10)
  EXPECT_EQ(data[2], 1.0);   // (0, 11)
  SafeArrayUnaccessData(a.get());

  // Each pair breaks one bound only, so neither dimension's check can hide behind the other's.
  const LONG bad[][2] = {{2, 10}, {-1, 10}, {0, 9}, {0, 13}};
  for (const auto& b : bad) EXPECT_EQ(SafeArrayGetElement(a.get(), b, &v), DISP_E_BADINDEX);

  LONG hi;
  ASSERT_EQ(SafeArrayGetUBound(a.get(), 2, &hi), S_OK);
  EXPECT_EQ(hi, 12);
  EXPECT_EQ(SafeArrayGetDim(a.get()), 2u);
  EXPECT_EQ(SafeArrayCreate(VT_I4, 3, nullptr), nullptr);
}

// No element is set, so copying and destroying run over null texts, null pointers and empty
// variants.
TEST(SafeArray, EveryElementTypeCopiesAndFrees) {
  struct Kind {
    VARTYPE vt;
    ULONG size;
  };
  for (Kind k : {Kind{VT_UI1, 1}, {VT_I2, 2}, {VT_I4, 4}, {VT_R8, 8}, {VT_CY, 8}, {VT_DATE, 8}, {VT_BOOL, 2},
                 {VT_BSTR, sizeof(BSTR)}, {VT_VARIANT, sizeof(VARIANT)}, {VT_UNKNOWN, sizeof(void*)},
                 {VT_DISPATCH, sizeof(void*)}}) {
    SCOPED_TRACE(k.vt);
    Array a(SafeArrayCreateVector(k.vt, 0, 2));
    ASSERT_TRUE(a);
    EXPECT_EQ(SafeArrayGetElemsize(a.get()), k.size);
    SAFEARRAY* copy = nullptr;
    ASSERT_EQ(SafeArrayCopy(a.get(), &copy), S_OK);
    Array c(copy);
    VARTYPE vt;
    SafeArrayGetVartype(c.get(), &vt);
    EXPECT_EQ(vt, k.vt);
  }
}

TEST(SafeArray, TextsAreCopiedInAndOut) {
  Array a(SafeArrayCreateVector(VT_BSTR, 0, 2));
  com::Bstr text(L"zażółć");
  LONG i = 0;
  // A BSTR is passed as itself, not by its address as the LONG and double elements are.
  ASSERT_EQ(SafeArrayPutElement(a.get(), &i, text.get()), S_OK);
  ASSERT_EQ(SafeArrayPutElement(a.get(), &i, text.get()), S_OK);  // replaces, frees the old one
  SAFEARRAY* copy;
  ASSERT_EQ(SafeArrayCopy(a.get(), &copy), S_OK);
  Array c(copy);
  BSTR* data;
  SafeArrayAccessData(c.get(), reinterpret_cast<void**>(&data));
  BSTR* orig;
  SafeArrayAccessData(a.get(), reinterpret_cast<void**>(&orig));
  // Different pointers prove that the copy has its own text; a shared one would be freed twice by
  // the two deleters.
  EXPECT_NE(data[0], orig[0]);
  EXPECT_EQ(std::wstring(data[0]), L"zażółć");
  EXPECT_EQ(data[1], nullptr);
  SafeArrayUnaccessData(a.get());
  SafeArrayUnaccessData(c.get());
  com::Bstr out;
  // The element comes out as a new BSTR, which out then owns.
  ASSERT_EQ(SafeArrayGetElement(c.get(), &i, out.put()), S_OK);
  EXPECT_EQ(out.str(), L"zażółć");
}

TEST(SafeArray, ObjectsAndVariantsHoldReferences) {
  auto probe = com::make<Probe>();
  ASSERT_EQ(probe->refs(), 1u);
  {
    Array objects(SafeArrayCreateVector(VT_UNKNOWN, 0, 1));
    Array variants(SafeArrayCreateVector(VT_VARIANT, 0, 1));
    LONG i = 0;
    ASSERT_EQ(SafeArrayPutElement(objects.get(), &i, probe->unknown()), S_OK);
    com::Variant v(probe->unknown());
    ASSERT_EQ(SafeArrayPutElement(variants.get(), &i, &v), S_OK);
    EXPECT_EQ(probe->refs(), 4u);  // ours, the array's, v's, the variant array's
    SAFEARRAY* copy;
    ASSERT_EQ(SafeArrayCopy(variants.get(), &copy), S_OK);
    // Copying the variant array adds one reference, 4 to 5, which destroying the copy gives back.
    EXPECT_EQ(probe->refs(), 5u);
    ASSERT_EQ(SafeArrayDestroy(copy), S_OK);
    IUnknown* got = nullptr;
    ASSERT_EQ(SafeArrayGetElement(objects.get(), &i, &got), S_OK);
    EXPECT_EQ(got, probe->unknown());
    // SafeArrayGetElement added a reference for the caller; kept, it would leave the last count at
    // 2.
    got->Release();
    com::Variant gv;
    ASSERT_EQ(SafeArrayGetElement(variants.get(), &i, &gv), S_OK);
    EXPECT_EQ(gv.vt, VT_UNKNOWN);
  }
  // The arrays and both variants are gone with their scope, which leaves only our own reference.
  EXPECT_EQ(probe->refs(), 1u);
}

TEST(SafeArray, LockedArrayIsNotDestroyed) {
  // A plain pointer, because the test itself destroys the array and expects to be refused at
  // first.
  SAFEARRAY* a = SafeArrayCreateVector(VT_BSTR, 0, 1);
  ASSERT_EQ(SafeArrayLock(a), S_OK);
  EXPECT_EQ(SafeArrayDestroy(a), DISP_E_ARRAYISLOCKED);
  SAFEARRAYBOUND b{5, 0};
  EXPECT_EQ(SafeArrayRedim(a, &b), DISP_E_ARRAYISLOCKED);
  void* data;
  ASSERT_EQ(SafeArrayAccessData(a, &data), S_OK);  // a second lock
  ASSERT_EQ(SafeArrayUnaccessData(a), S_OK);
  // Locks are counted: access raised the count from 1 to 2 and unaccess brought it back to 1, so
  // the array is still locked.
  EXPECT_EQ(SafeArrayDestroy(a), DISP_E_ARRAYISLOCKED);
  ASSERT_EQ(SafeArrayUnlock(a), S_OK);
  EXPECT_EQ(SafeArrayDestroy(a), S_OK);
  EXPECT_EQ(SafeArrayDestroy(nullptr), S_OK);
}

TEST(SafeArray, RedimKeepsAndFreesElements) {
  Array a(SafeArrayCreateVector(VT_BSTR, 0, 3));
  for (LONG i = 0; i < 3; ++i) {
    com::Bstr t(std::to_wstring(i));
    SafeArrayPutElement(a.get(), &i, t.get());
  }
  // Going from three elements to two drops index 2, which held "2".
  SAFEARRAYBOUND smaller{2, 0};
  ASSERT_EQ(SafeArrayRedim(a.get(), &smaller), S_OK);
  LONG i = 2;
  com::Bstr out;
  EXPECT_EQ(SafeArrayGetElement(a.get(), &i, out.put()), DISP_E_BADINDEX);
  SAFEARRAYBOUND larger{4, 0};
  ASSERT_EQ(SafeArrayRedim(a.get(), &larger), S_OK);
  i = 1;
  ASSERT_EQ(SafeArrayGetElement(a.get(), &i, out.put()), S_OK);
  EXPECT_EQ(out.str(), L"1");
  // Index 3 came with the growth to four elements and starts as a null text.
  i = 3;
  ASSERT_EQ(SafeArrayGetElement(a.get(), &i, out.put()), S_OK);
  EXPECT_EQ(out.get(), nullptr);
}

TEST(SafeArray, VariantOfArrayCopiesAndClears) {
  com::Variant v;
  v.vt = VT_ARRAY | VT_I4;
  v.parray = SafeArrayCreateVector(VT_I4, 0, 2);
  LONG i = 1, val = 7;
  SafeArrayPutElement(v.parray, &i, &val);
  com::Variant copy = v;
  EXPECT_NE(copy.parray, v.parray);
  // Equality looks at the elements, not the array pointers; changing element 1 of the copy from 7
  // to 8 ends it.
  EXPECT_TRUE(copy == v);
  val = 8;
  SafeArrayPutElement(copy.parray, &i, &val);
  EXPECT_FALSE(copy == v);
  com::Variant out;
  // An array of longs does not convert to a single long.
  EXPECT_EQ(VariantChangeType(&out, &v, 0, VT_I4), DISP_E_TYPEMISMATCH);
}

}  // namespace
