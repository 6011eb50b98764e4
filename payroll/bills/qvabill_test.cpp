// Bill automation as a script reaches it: the manager under the signed-in
// instance, its bills through their faces, early-bound and by name.
#include "base/automation/object.h"
#include "host/payroll/objectlink.h"
#include "payroll/bills/bills_testing.h"
#include "payroll/bills/qvabill.h"
#include "platform/com/dispatch.h"

namespace payroll::bills::testing {
namespace {

constexpr WORD GET = DISPATCH_PROPERTYGET, PUT = DISPATCH_PROPERTYPUT, CALL = DISPATCH_METHOD;

std::wstring last_error;

// The code of a call (the exception's code when it raised one) and its result.
std::pair<HRESULT, Variant> invoke(IDispatch* d, const wchar_t* name, WORD flags, std::vector<Variant> args = {}) {
  Variant r;
  EXCEPINFO ex{};
  HRESULT hr = com::invoke_by_name(d, name, flags, std::move(args), &r, &ex);
  last_error.clear();
  if (hr == DISP_E_EXCEPTION) last_error = com::Bstr::attach(ex.bstrDescription).str();
  else SysFreeString(ex.bstrDescription);
  SysFreeString(ex.bstrSource);
  SysFreeString(ex.bstrHelpFile);
  return {hr == DISP_E_EXCEPTION ? ex.scode : hr, std::move(r)};
}
Variant call(IDispatch* d, const wchar_t* name, WORD flags, std::vector<Variant> args = {}) {
  auto [hr, r] = invoke(d, name, flags, std::move(args));
  EXPECT_EQ(hr, S_OK) << com::to_utf8(name) << ": " << com::to_utf8(last_error);
  return r;
}
Variant i4(LONG v) { return Variant(static_cast<int32_t>(v)); }
Variant omitted() {
  Variant v;
  v.vt = VT_ERROR;
  v.scode = DISP_E_PARAMNOTFOUND;
  return v;
}
int64_t grosze(const Variant& v) { return v.vt == VT_CY ? v.cyVal.int64 / 100 : -999999; }

class BillAutomation : public BillFixture {
 protected:
  static void SetUpTestSuite() {
    host::data::install();
    cookies = hp::register_payroll_classes();
    for (DWORD c : register_creation_classes()) cookies.push_back(c);
    for (DWORD c : register_bill_automation_classes()) cookies.push_back(c);
    cookies.push_back(host::numbering::register_numbering());
    cookies.push_back(host::accounting::register_accounting());
    cookies.push_back(host::register_rates_service());
  }

  void SetUp() override {
    BillFixture::SetUp();
    plain_mandate();
    root = com::make<qva::HostRoot>(nullptr, provider(), nullptr);
    manager = make_manager();
  }
  void TearDown() override {
    manager.reset();
    root.reset();
    BillFixture::TearDown();
  }
  ComPtr<CQVARachunkiUCPManager> make_manager() {
    auto m = com::make<CQVARachunkiUCPManager>();
    EXPECT_EQ(m->SetOwner(static_cast<QVE::IObject*>(root.get())), S_OK);
    return m;
  }
  IDispatch* mgr() { return static_cast<QVA::RachunkiUCPManager*>(manager.get()); }

  // A new bill of contract 3 through the manager (time-record mode 3).
  ComPtr<QVA::RachunekUCP> create(DATE d, LONG mode = 3) {
    ComPtr<QVA::RachunekUCP> face;
    EXPECT_EQ(manager->Create(3, d, VARIANT_FALSE, VARIANT_FALSE, mode, face.put()), S_OK)
        << com::to_utf8(com::take_error_description());
    return face;
  }
  // A stored bill of 1000.00 dated d; its id.
  LONG saved(DATE d) {
    auto face = create(d);
    EXPECT_EQ(face->put_KwotaRachunku(zl(100000)), S_OK);
    EXPECT_EQ(face->Save(), S_OK) << com::to_utf8(com::take_error_description());
    LONG id = 0;
    face->get_Id(&id);
    face->Close();
    return id;
  }
  ComPtr<QVA::RachunekUCP> open(LONG id) {
    ComPtr<QVA::RachunekUCP> face;
    EXPECT_EQ(manager->Open(i4(id), face.put()), S_OK);
    return face;
  }
  static CCoRachunekDoUmowyCPPQV* bill_of(QVA::RachunekUCP* face) {
    ComPtr<QVE::IObject> engine;
    face->QueryInterface(iid_of<QVE::IObject>(), engine.put_void());
    ComPtr<IUnknown> unknown;
    engine->GetObjectUnknown(unknown.put());
    return dynamic_cast<CCoRachunekDoUmowyCPPQV*>(unknown.get());
  }
  static LONG state(QVA::RachunekUCP* face) { return bill_of(face)->GetState(); }
  static int64_t amount(QVA::RachunekUCP* face, HRESULT (QVA::RachunekUCP::*get)(CY*)) {
    CY v{-1};
    EXPECT_EQ((face->*get)(&v), S_OK);
    return v.int64 / 100;
  }

  ComPtr<qva::HostRoot> root;
  ComPtr<CQVARachunkiUCPManager> manager;
};

using R = QVA::RachunekUCP;

TEST_F(BillAutomation, GetsAndPutsOfEverySlotKind) {
  auto face = create(day(2025, 3, 31));
  ASSERT_TRUE(face);
  IDispatch* d = face.get();

  // Typed gets hand out only their type: NULL and another type are
  // E_UNEXPECTED and leave the out value; a VARIANT get gives the NULL.
  bill_of(face.get())->PutFieldVariant(L"ru_FEP", Variant::null());
  CY untouched{777};
  EXPECT_EQ(face->get_FEP(&untouched), E_UNEXPECTED);
  EXPECT_EQ(untouched.int64, 777);
  EXPECT_EQ(face->get_FEP(nullptr), E_INVALIDARG);
  EXPECT_EQ(call(d, L"IdKategorii", GET).to_long(), 4) << "the contract's category";
  EXPECT_EQ(call(d, L"IdUmowy", GET).to_long(), 3);
  EXPECT_EQ(call(d, L"RodzajPrzychodu", GET).to_long(), 8);
  call(d, L"RodzajPrzychodu", PUT, {Variant(L"9")});
  EXPECT_EQ(call(d, L"RodzajPrzychodu", GET).to_long(), 9);

  // The null rule of the VARIANT columns.
  struct Case {
    Variant value;
    HRESULT code;
    const wchar_t* stored;  // as text; "(null)" for NULL
  };
  Variant empty;
  const Case cases[] = {
      {Variant(L"12"), S_OK, L"12"},        {empty, S_OK, L"(null)"},
      {i4(5), S_OK, L"5"},                  {Variant::null(), S_OK, L"(null)"},
      {i4(7), S_OK, L"7"},                  {i4(LONG(0x80000000)), S_OK, L"(null)"},
      {i4(8), S_OK, L"8"},                  {Variant(L"x"), DISP_E_TYPEMISMATCH, L"8"},
  };
  for (const wchar_t* column : {L"IdKategorii", L"IdTresciRachunku"}) {
    for (const Case& c : cases) {
      VARIANT raw = c.value;
      HRESULT hr = std::wstring(column) == L"IdKategorii" ? face->put_IdKategorii(raw) : face->put_IdTresciRachunku(raw);
      EXPECT_EQ(hr, c.code) << com::to_utf8(column) << " " << com::to_utf8(c.stored);
      Variant back = call(d, column, GET);
      EXPECT_EQ(back.is_empty_or_null() ? std::wstring(L"(null)") : back.to_wstring(), c.stored)
          << com::to_utf8(column);
      if (std::wstring(c.stored) == L"(null)") EXPECT_EQ(back.vt, VT_NULL);
    }
  }
  // A text that is no currency never reaches the bill.
  auto [code, r] = invoke(d, L"KwotaRachunku", PUT, {Variant(L"x")});
  EXPECT_EQ(code, DISP_E_TYPEMISMATCH);
  call(d, L"KwotaRachunku", PUT, {Variant(L"1000")});
  EXPECT_EQ(grosze(call(d, L"KwotaRachunku", GET)), 100000);

  // Dates go in as their number and come back as dates.
  call(d, L"DataZaliczek", PUT, {Variant::from_date(day(2025, 4, 22))});
  Variant back = call(d, L"DataZaliczek", GET);
  EXPECT_EQ(back.vt, VT_DATE);
  EXPECT_EQ(back.date, day(2025, 4, 22));
  DATE dd = 0;
  EXPECT_EQ(face->put_DataSkladek(day(2025, 4, 15)), S_OK);
  EXPECT_EQ(face->get_DataSkladek(&dd), S_OK);
  EXPECT_EQ(dd, day(2025, 4, 15));

  // The author-costs switch is a 16-bit flag and changes no amount.
  const int64_t costs = amount(face.get(), &R::get_KosztUzysk);
  EXPECT_EQ(face->put_KosztyAutorskie(VARIANT_TRUE), S_OK);
  VARIANT_BOOL on = VARIANT_FALSE;
  EXPECT_EQ(face->get_KosztyAutorskie(&on), S_OK);
  EXPECT_EQ(on, VARIANT_TRUE);
  Variant raw;
  bill_of(face.get())->GetFieldVariant(L"ru_KosztyAutorskie", &raw);
  EXPECT_TRUE(raw.vt == VT_I2 || raw.vt == VT_BOOL) << raw.vt;
  EXPECT_EQ(amount(face.get(), &R::get_KosztUzysk), costs);

  // Slots 73 and 123 read one column; 94 is the whole health contribution.
  EXPECT_EQ(amount(face.get(), &R::get_PodstUbChorWyp), amount(face.get(), &R::get_PodstawaChorobowa));
  EXPECT_EQ(amount(face.get(), &R::get_UbezpZdrowotneRazem),
            amount(face.get(), &R::get_UbezpZdrowotne) + amount(face.get(), &R::get_UbezpZdrowotne2));
}

}  // namespace
}  // namespace payroll::bills::testing
