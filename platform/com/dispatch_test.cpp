/*
 * Drives a table-based IDispatch through a small Employee object whose members are lambdas in one
 * static table. The fixture makes a fresh object for each test, looks names up as DISPIDs and
 * packs arguments into DISPPARAMS for Invoke; the lambdas then see them in natural order, already
 * converted to the declared types. The tests check the HRESULT, the type and value of the result,
 * the exception data and, through a second pointer, the object's own fields. Names and texts hold
 * Polish letters, so lookup and conversion are tried beyond ASCII.
 */
#include <gtest/gtest.h>

#include "platform/com/com.h"
#include "platform/com/dispatch.h"

namespace {

struct IEmployee : IDispatch {
 protected:
  // Protected, so that nobody can delete the object through this interface; its life ends through
  // Release.
  ~IEmployee() = default;
};

}  // namespace

PAVENTO_IID(IEmployee, "{0B7D2C11-5E8F-4A3B-9C2D-7E6F5A4B3C21}");

namespace {

using com::DispArgs;
using com::DispKind;
using com::Variant;

class Employee : public com::Object<com::Dispatch<Employee, IEmployee>, com::SupportErrorInfo<IEmployee>> {
 public:
  static const com::DispatchTable<Employee>& dispatch_table() {
    // Built at the first call and shared by every Employee, so the bodies get the object as a
    // parameter and capture nothing. A get and a put share a name and DISPID and differ in kind. A
    // row ends with its parameter types, how many of the last ones may be left out, the result
    // type and the body: Opis takes a BSTR and an I4, the last 1 optional, and gives a BSTR.
    static const com::DispatchTable<Employee> table{
        {L"Nazwisko", DISPID_VALUE, DispKind::get, {}, 0, VT_BSTR,
         [](Employee& e, const DispArgs&, Variant* r) { *r = e.name; }},
        {L"Nazwisko", DISPID_VALUE, DispKind::put, {VT_BSTR}, 0, VT_EMPTY,
         [](Employee& e, const DispArgs& a, Variant*) { e.name = a.str(0); }},
        {L"Pensja", 1, DispKind::get, {}, 0, VT_CY, [](Employee& e, const DispArgs&, Variant* r) { *r = e.salary; }},
        {L"Pensja", 1, DispKind::put, {VT_CY}, 0, VT_EMPTY,
         [](Employee& e, const DispArgs& a, Variant*) { e.salary = a[0].cyVal; }},
        {L"Odejmij", 2, DispKind::method, {VT_I4, VT_I2}, 0, VT_I4,
         [](Employee&, const DispArgs& a, Variant* r) { *r = int32_t(a[0].lVal - a[1].iVal); }},
        {L"Opis", 3, DispKind::method, {VT_BSTR, VT_I4}, 1, VT_BSTR,
         [](Employee&, const DispArgs& a, Variant* r) {
           *r = a.missing(1) ? a.str(0) : a.str(0) + L"#" + std::to_wstring(a[1].lVal);
         }},
        {L"Zatrudnij", 4, DispKind::method, {VT_DATE}, 0, VT_EMPTY,
         [](Employee& e, const DispArgs& a, Variant*) { e.hired = a[0].date; }},
        {L"Zepsuj", 5, DispKind::method, {}, 0, VT_EMPTY,
         [](Employee&, const DispArgs&, Variant*) { com::throw_error(E_ACCESSDENIED, L"Brak uprawnień"); }},
        {L"Wartość", 6, DispKind::get, {VT_I4}, 0, VT_R8,
         [](Employee&, const DispArgs& a, Variant* r) { *r = int32_t(a[0].lVal * 2); }},  // made as I4
        {L"Zwróć", 7, DispKind::method, {VT_VARIANT}, 0, VT_VARIANT,
         [](Employee&, const DispArgs& a, Variant* r) { *r = a[0]; }},
        {L"Odmów", 8, DispKind::method, {}, 0, VT_EMPTY,
         [](Employee&, const DispArgs&, Variant*) -> HRESULT { return E_FAIL; }},
    };
    return table;
  }

  std::wstring name = L"Kowalski";
  // A CY counts ten-thousandths, so 2.5 is held as 25000.
  CY salary{0};
  // Days since 1899-12-30, with the time of day as the fraction.
  DATE hired = 0;
};

class DispatchTest : public ::testing::Test {
 protected:
  com::ComPtr<Employee> obj = com::make<Employee>();
  // The same object as obj: calls go through this pointer, while obj lets a test read the fields
  // directly.
  com::ComPtr<IDispatch> disp = obj.query<IDispatch>();

  // Uses EXPECT because ASSERT cannot stand in a function that returns a value; a failed lookup is
  // reported and the test goes on.
  DISPID id(const wchar_t* name) {
    DISPID d = DISPID_UNKNOWN;
    EXPECT_EQ(com::dispid_of(disp, name, &d), S_OK) << com::to_utf8(name);
    return d;
  }
  // Arguments given in natural order, passed reversed as Invoke expects.
  HRESULT call(DISPID d, WORD flags, std::vector<Variant> args, Variant* result = nullptr,
               EXCEPINFO* excep = nullptr, UINT* argErr = nullptr) {
    std::reverse(args.begin(), args.end());
    // p only borrows from args, which is held by value and so outlives the Invoke call.
    DISPPARAMS p{args.empty() ? nullptr : args.data(), nullptr, UINT(args.size()), 0};
    VARIANT out;
    VariantInit(&out);
    HRESULT hr = disp->Invoke(d, IID_NULL, LOCALE_USER_DEFAULT, flags, &p, &out, excep, argErr);
    // out is a raw VARIANT that nothing frees by itself: either the caller's Variant takes it over
    // or it is cleared here, so a returned string is released once.
    if (result) *result = Variant::attach(out);
    else VariantClear(&out);
    return hr;
  }
  HRESULT put(DISPID d, Variant value) {
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS p{&value, &named, 1, 1};
    return disp->Invoke(d, IID_NULL, 0, DISPATCH_PROPERTYPUT, &p, nullptr, nullptr, nullptr);
  }
};

TEST_F(DispatchTest, NamesAreFoundWithoutCase) {
  EXPECT_EQ(id(L"odejmij"), 2);
  // Ś and Ć must match ś and ć, which a comparison folding only ASCII letters would miss.
  EXPECT_EQ(id(L"WARTOŚĆ"), 6);
  EXPECT_EQ(id(L"zwróć"), 7);
  EXPECT_EQ(id(L"NAZWISKO"), DISPID_VALUE);

  std::wstring unknown = L"Brak", arg = L"x", known = L"Opis";
  LPOLESTR one[1] = {unknown.data()};
  // Preset to 42, so that the checks below prove the entries are written even when the call fails.
  DISPID ids[2] = {42, 42};
  EXPECT_EQ(disp->GetIDsOfNames(IID_NULL, one, 1, 0, ids), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(ids[0], DISPID_UNKNOWN);
  LPOLESTR two[2] = {known.data(), arg.data()};
  // Names after the first stand for arguments. The member is still resolved to 3, but the unknown
  // argument name makes the whole call fail.
  EXPECT_EQ(disp->GetIDsOfNames(IID_NULL, two, 2, 0, ids), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(ids[0], 3);
  EXPECT_EQ(ids[1], DISPID_UNKNOWN);
  // The riid parameter is reserved and has to be IID_NULL, even for an interface the object does
  // answer.
  EXPECT_EQ(disp->GetIDsOfNames(iid_of<IEmployee>(), one, 1, 0, ids), DISP_E_UNKNOWNINTERFACE);
}

TEST_F(DispatchTest, ArgumentsArriveInOrderAndConverted) {
  Variant r;
  ASSERT_EQ(call(id(L"Odejmij"), DISPATCH_METHOD, {Variant(L" 10 "), Variant(3.0)}, &r), S_OK);
  EXPECT_EQ(r.vt, VT_I4);
  // Text with spaces becomes the I4 10 and the double 3.0 the I2 3, so 10 - 3 = 7. Arguments left
  // in reversed order would give -7.
  EXPECT_EQ(r.lVal, 7);
  // A by-reference argument is read through.
  LONG x = 100;
  Variant ref;
  ref.vt = VT_I4 | VT_BYREF;
  ref.plVal = &x;
  ASSERT_EQ(call(2, DISPATCH_METHOD, {ref, Variant(int16_t(1))}, &r), S_OK);
  EXPECT_EQ(r.lVal, 99);
  // The result is converted to the declared type.
  ASSERT_EQ(call(id(L"Wartość"), DISPATCH_PROPERTYGET, {Variant(L"4")}, &r), S_OK);
  // "4" arrives as the I4 4 and the body returns 8 as an I4; the row declares VT_R8, so Invoke
  // changes the type afterwards.
  EXPECT_EQ(r.vt, VT_R8);
  EXPECT_EQ(r.dblVal, 8.0);
  // VT_VARIANT takes the value as given.
  ASSERT_EQ(call(7, DISPATCH_METHOD, {Variant::currency(15)}, &r), S_OK);
  EXPECT_TRUE(r == Variant::currency(15));
  // The date argument from text under the fixed locale.
  ASSERT_EQ(call(id(L"Zatrudnij"), DISPATCH_METHOD, {Variant(L"2019-08-01")}, &r), S_OK);
  EXPECT_EQ(r.vt, VT_EMPTY);
  // 2019-08-01 is day 43678.
  EXPECT_EQ(obj->hired, 43678.0);
  ASSERT_EQ(com::invoke_by_name(disp, L"zatrudnij", DISPATCH_METHOD, {Variant(L"01.09.2019")}, nullptr), S_OK);
  // The day comes first here: 1 September is 43709, while reading the month first would give 9
  // January, 43474.
  EXPECT_EQ(obj->hired, 43709.0);
}

TEST_F(DispatchTest, WrongArgumentsAreRefused) {
  Variant r;
  // Odejmij has no optional parameters, so one argument and three are both refused.
  EXPECT_EQ(call(2, DISPATCH_METHOD, {Variant(int32_t(1))}, &r), DISP_E_BADPARAMCOUNT);
  EXPECT_EQ(call(2, DISPATCH_METHOD, {Variant(int32_t(1)), Variant(int32_t(1)), Variant(int32_t(1))}, &r),
            DISP_E_BADPARAMCOUNT);
  UINT argErr = 99;
  EXPECT_EQ(call(2, DISPATCH_METHOD, {Variant(int32_t(1)), Variant(L"abc")}, &r, nullptr, &argErr),
            DISP_E_TYPEMISMATCH);
  EXPECT_EQ(argErr, 0u);  // the second argument is first in rgvarg
  EXPECT_EQ(call(2, DISPATCH_METHOD, {Variant(L"x"), Variant(int32_t(1))}, &r, nullptr, &argErr),
            DISP_E_TYPEMISMATCH);
  // Indexes count in the reversed rgvarg, so the first of two arguments is number 1.
  EXPECT_EQ(argErr, 1u);
  // 40000 is a good number but does not fit the I2 parameter, whose highest value is 32767; hence
  // overflow and not a type mismatch.
  EXPECT_EQ(call(2, DISPATCH_METHOD, {Variant(int32_t(1)), Variant(int32_t(40000))}, &r), DISP_E_OVERFLOW);
  // The count is right, but the marker for a left-out argument stands where a value is required.
  EXPECT_EQ(call(2, DISPATCH_METHOD, {Variant::missing(), Variant(int32_t(1))}, &r), DISP_E_PARAMNOTOPTIONAL);
  EXPECT_EQ(call(99, DISPATCH_METHOD, {}, &r), DISP_E_MEMBERNOTFOUND);
  // A property read is not a method.
  EXPECT_EQ(call(1, DISPATCH_METHOD, {}, &r), DISP_E_MEMBERNOTFOUND);
  // Callers that cannot tell a call from a property read send both flags; the get row then
  // answers.
  EXPECT_EQ(call(1, DISPATCH_METHOD | DISPATCH_PROPERTYGET, {}, &r), S_OK);
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  EXPECT_EQ(disp->Invoke(1, iid_of<IEmployee>(), 0, DISPATCH_PROPERTYGET, &none, nullptr, nullptr, nullptr),
            DISP_E_UNKNOWNINTERFACE);
  // Named arguments other than the put value are not known.
  Variant arg(int32_t(1));
  // A named argument 0 would mean the first parameter of Opis by its position.
  DISPID named = 0;
  DISPPARAMS p{&arg, &named, 1, 1};
  EXPECT_EQ(disp->Invoke(3, IID_NULL, 0, DISPATCH_METHOD, &p, nullptr, nullptr, nullptr), DISP_E_NONAMEDARGS);
}

TEST_F(DispatchTest, OptionalArgumentsMayBeLeftOut) {
  Variant r;
  // Leaving the argument off and passing the missing marker must look the same to the body:
  // a.missing(1) is true in both calls. With "5" the text becomes the I4 5 and is joined on as
  // "#5".
  ASSERT_EQ(call(3, DISPATCH_METHOD, {Variant(L"umowa")}, &r), S_OK);
  EXPECT_EQ(r.to_wstring(), L"umowa");
  ASSERT_EQ(call(3, DISPATCH_METHOD, {Variant(L"umowa"), Variant::missing()}, &r), S_OK);
  EXPECT_EQ(r.to_wstring(), L"umowa");
  ASSERT_EQ(call(3, DISPATCH_METHOD, {Variant(L"umowa"), Variant(L"5")}, &r), S_OK);
  EXPECT_EQ(r.to_wstring(), L"umowa#5");
}

TEST_F(DispatchTest, PropertiesGetAndPut) {
  ASSERT_EQ(put(1, Variant(L"1234,5")), S_OK);
  Variant r;
  ASSERT_EQ(call(1, DISPATCH_PROPERTYGET, {}, &r), S_OK);
  EXPECT_EQ(r.vt, VT_CY);
  // The comma is read as the decimal sign: 1234.5 times 10000 is 12345000.
  EXPECT_EQ(r.cyVal.int64, 12345000);
  // A put needs its value named DISPID_PROPERTYPUT.
  Variant value(int32_t(1));
  DISPPARAMS unnamed{&value, nullptr, 1, 0};
  EXPECT_EQ(disp->Invoke(1, IID_NULL, 0, DISPATCH_PROPERTYPUT, &unnamed, nullptr, nullptr, nullptr),
            DISP_E_PARAMNOTFOUND);
  // Only the bare value is passed; invoke_by_name itself has to name it for the put, or this would
  // fail like the unnamed call above.
  ASSERT_EQ(com::invoke_by_name(disp, L"pensja", DISPATCH_PROPERTYPUT, {Variant(2.5)}, nullptr), S_OK);
  ASSERT_EQ(com::invoke_by_name(disp, L"PENSJA", DISPATCH_PROPERTYGET, {}, &r), S_OK);
  EXPECT_EQ(r.cyVal.int64, 25000);
  EXPECT_EQ(put(7, Variant(1.0)), DISP_E_MEMBERNOTFOUND);  // a method has no put
}

TEST_F(DispatchTest, DefaultMemberIsTheObjectsValue) {
  Variant r;
  ASSERT_EQ(call(DISPID_VALUE, DISPATCH_PROPERTYGET, {}, &r), S_OK);
  EXPECT_EQ(r.to_wstring(), L"Kowalski");
  ASSERT_EQ(put(DISPID_VALUE, Variant(L"Nowak")), S_OK);
  // This Variant hides the fixture's obj for the rest of the test.
  Variant obj(disp.get()), text;
  // Converting an object to a plain type reads its DISPID_VALUE member, here the name just put.
  ASSERT_EQ(VariantChangeType(&text, &obj, 0, VT_BSTR), S_OK);
  EXPECT_EQ(text.to_wstring(), L"Nowak");
  // The flag forbids reading the default member, so no value is left to convert.
  EXPECT_EQ(VariantChangeType(&text, &obj, VARIANT_NOVALUEPROP, VT_BSTR), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(VariantChangeType(&text, &obj, 0, VT_I4), DISP_E_TYPEMISMATCH);  // "Nowak" is no number
  Variant unk;
  // Between object types the conversion asks for the other interface and leaves the default member
  // alone; the way back gives the very same IDispatch pointer.
  ASSERT_EQ(VariantChangeType(&unk, &obj, 0, VT_UNKNOWN), S_OK);
  EXPECT_TRUE(com::same_object(unk.punkVal, disp));
  Variant back;
  ASSERT_EQ(VariantChangeType(&back, &unk, 0, VT_DISPATCH), S_OK);
  EXPECT_EQ(back.pdispVal, disp.get());
  Variant null_obj(static_cast<IDispatch*>(nullptr));
  // A null object has no default member to read, and the call must fail cleanly instead of calling
  // through the pointer.
  EXPECT_EQ(VariantChangeType(&text, &null_obj, 0, VT_BSTR), DISP_E_TYPEMISMATCH);
}

TEST_F(DispatchTest, FailingMemberGivesException) {
  EXCEPINFO ex{};
  Variant r;
  ASSERT_EQ(call(id(L"Zepsuj"), DISPATCH_METHOD, {}, &r, &ex), DISP_E_EXCEPTION);
  EXPECT_EQ(ex.scode, E_ACCESSDENIED);
  ASSERT_NE(ex.bstrDescription, nullptr);
  EXPECT_EQ(std::wstring(ex.bstrDescription), L"Brak uprawnień");
  // The caller of Invoke owns the three strings of EXCEPINFO; SysFreeString accepts null for those
  // not filled in.
  SysFreeString(ex.bstrDescription);
  SysFreeString(ex.bstrSource);
  SysFreeString(ex.bstrHelpFile);

  // Without EXCEPINFO the code comes back and the error information stays set.
  EXPECT_EQ(call(5, DISPATCH_METHOD, {}, &r), E_ACCESSDENIED);
  // Taking the description also empties the thread's slot before the next step.
  EXPECT_EQ(com::take_error_description(), L"Brak uprawnień");

  // Stale error information of an earlier call does not leak into the exception.
  com::set_error_info(E_FAIL, L"stare");
  EXCEPINFO ex2{};
  // Odmów returns E_FAIL without setting any information. The stale text was set for the same
  // E_FAIL, so comparing codes alone would not keep it out.
  ASSERT_EQ(call(8, DISPATCH_METHOD, {}, &r, &ex2), DISP_E_EXCEPTION);
  EXPECT_EQ(ex2.scode, E_FAIL);
  EXPECT_EQ(ex2.bstrDescription, nullptr);
}

TEST_F(DispatchTest, AnswersItsInterfaces) {
  EXPECT_TRUE(disp.query<IEmployee>());
  EXPECT_TRUE(disp.query<ISupportErrorInfo>());
  EXPECT_EQ(disp.query<ISupportErrorInfo>()->InterfaceSupportsErrorInfo(iid_of<IEmployee>()), S_OK);
  UINT n = 9;
  // n starts at 9 to show that the call writes the 0, which says that no type information is
  // offered.
  EXPECT_EQ(disp->GetTypeInfoCount(&n), S_OK);
  EXPECT_EQ(n, 0u);
}

}  // namespace
