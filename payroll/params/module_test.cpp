// The payroll parameters as the host reaches them: libdazirizedaror.so
// registered from its file, the classes created by their ProgIDs.
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "host/rates_service.h"
#include "payroll/params/faces.h"
#include "payroll/params/opening.h"
#include "platform/com/dispatch.h"
#include "payroll/params/params.h"
#include "payroll/params/params_testing.h"
#include "platform/settings/settings_testing.h"
#include "varimo/rtinstance.h"

namespace payroll::params::testing {
namespace {

namespace fs = std::filesystem;

class ParamsModule : public OpeningFixture {
 protected:
  // The module's own implementation-data class serves the company save.
  static void SetUpTestSuite() { host::data::install(); }
  static void TearDownTestSuite() {
    if (rates) com::revoke_class(rates);
    rates = 0;
  }
  static inline DWORD rates = 0;
  void SetUp() override {
    home.emplace("params-module");
    ASSERT_TRUE(home->made());
    OpeningFixture::SetUp();
    ASSERT_EQ(com::register_server(DAZIRIZEDAROR_MODULE_FILE), S_OK);
  }
  void TearDown() override {
    OpeningFixture::TearDown();
    // The module stays loaded: the lock databases it keeps open live to the end.
    home.reset();
  }
  std::optional<settings::testing::TempHome> home;
};

TEST_F(ParamsModule, ClassesAnswerTheirProgIds) {
  // The salary-constant face is not made without its rates service.
  if (rates) com::revoke_class(std::exchange(rates, 0));
  ComPtr<IUnknown> none;
  EXPECT_EQ(CoCreateInstance(CLSID_QVAStalePlacowe, nullptr, CLSCTX_ALL, IID_IUnknown, none.put_void()),
            REGDB_E_CLASSNOTREG);
  if (!rates) rates = host::register_rates_service();
  struct Case {
    const wchar_t* progid;
    CLSID clsid;
  };
  for (const Case& c : {Case{L"Pavento.Parametry", CLSID_CoParametryPavento},
                        Case{L"Pavento.ParametryCzasuPracy.1", CLSID_CoParametryCzasuPracy},
                        Case{L"Pavento.ParametryNaliczaniaWyplat", CLSID_CoParametryNaliczaniaWyplat},
                        Case{L"Pavento.ParametryStalePlacowe", CLSID_CoParametryStalePlacowe},
                        Case{L"Pavento.DaneWdrozeniowe", CLSID_CoDaneWdrozeniowePQV},
                        Case{L"Pavento.DaneWdrozeniowePracownika", CLSID_CoDaneWdrozeniowePracownikaPQV},
                        Case{L"Dazirizedaror.QVADaneWdrozeniowe", CLSID_QVADaneWdrozeniowe},
                        Case{L"Dazirizedaror.QVAParametryECP.1", CLSID_QVAParametryECP},
                        Case{L"Dazirizedaror.QVAParametryPavento", CLSID_QVAParametryPavento},
                        Case{L"Dazirizedaror.QVAStalePlacowe", CLSID_QVAStalePlacowe}}) {
    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(c.progid, &clsid), S_OK) << c.progid;
    EXPECT_EQ(clsid, c.clsid) << c.progid;
    ComPtr<IUnknown> o;
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IUnknown, o.put_void()), S_OK) << c.progid;
  }
}

TEST_F(ParamsModule, CompanySaveShiftsThroughTheModulesImplementationData) {
  exec(L"UPDATE plb_Parametr SET gp_McPierwszejWyplaty = '2024-03-01 00:00:00', gp_RokStartu = 2024");
  ComPtr<IPtxItem> item;
  ASSERT_EQ(CoCreateInstance(CLSID_CoParametryPavento, nullptr, CLSCTX_ALL, IID_IPtxItem, item.put_void()), S_OK);
  ASSERT_EQ(item->Load(provider(), Variant(int32_t{1})), S_OK);
  ASSERT_EQ(item->Edit(), S_OK);
  auto p = item.query<IParametryPavento>();
  ASSERT_TRUE(p);
  ASSERT_EQ(p->UstawMiesiacPierwszejWyplaty(2024, 4), S_OK);
  ASSERT_EQ(item->Save(), S_OK);
  expect_shifted(1);
}

// A script's way: the face by ProgID, its record loaded through its object,
// its members late bound by name; aggregation as the object map allows it.
TEST_F(ParamsModule, FacesAreMadeByProgIdLoadedThroughTheirObjectAndLateBound) {
  if (!rates) rates = host::register_rates_service();
  struct Case {
    const wchar_t* progid;
    LONG id;
    const wchar_t* member;
    VARTYPE vt;
    bool aggregates;
  };
  for (const Case& c : {Case{L"Dazirizedaror.QVAParametryECP", 1, L"NocneProcent", VT_CY, true},
                        Case{L"Dazirizedaror.QVAParametryPavento", 1, L"LiczbaUbezpieczonych", VT_I4, true},
                        Case{L"Dazirizedaror.QVAStalePlacowe", 1, L"PlacaMinimalna", VT_DISPATCH, true},
                        Case{L"Dazirizedaror.QVADaneWdrozeniowe", 2, L"PrzychodW", VT_CY, false}}) {
    SCOPED_TRACE(::testing::PrintToString(std::wstring(c.progid)));
    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(c.progid, &clsid), S_OK);
    ComPtr<IDispatch> face;
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IDispatch, face.put_void()), S_OK);
    ComPtr<IUnknown> object;
    ASSERT_EQ(face.query<QVE::IObject>()->GetObjectUnknown(object.put()), S_OK);
    ASSERT_EQ(object.query<IPtxItem>()->Load(provider(), Variant(int32_t{c.id})), S_OK);
    Variant v;
    ASSERT_EQ(com::invoke_by_name(face.get(), c.member, DISPATCH_PROPERTYGET, {}, &v), S_OK);
    EXPECT_EQ(v.vt, c.vt);

    struct Outer final : com::Object<IPersist> {
      HRESULT GetClassID(CLSID*) override { return E_NOTIMPL; }
    };
    auto outer = com::make<Outer>();
    ComPtr<IUnknown> inner;
    EXPECT_EQ(CoCreateInstance(clsid, outer->unknown(), CLSCTX_ALL, IID_IUnknown, inner.put_void()),
              c.aggregates ? S_OK : CLASS_E_NOAGGREGATION);
  }
}

// What a script alone can do: the face by ProgID, its record loaded by the
// face's own "Wczytaj" (the company's record by default, an employee's
// opening balances by id) on the running program's instance, a value changed
// and saved; an id naming nothing fails with the object's text; a business
// object of the face's class given to "DolaczObiekt" is loaded.
TEST_F(ParamsModule, AScriptLoadsChangesAndSavesEachFaceByItself) {
  if (!rates) rates = host::register_rates_service();
  CRtInstance::SetInstance(static_cast<IPtxInstance*>(instance.get()));
  struct Reset {
    ~Reset() { CRtInstance::SetInstance(nullptr); }
  } reset;
  auto by_progid = [](const wchar_t* progid) {
    CLSID clsid{};
    EXPECT_EQ(CLSIDFromProgID(progid, &clsid), S_OK);
    ComPtr<IDispatch> face;
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IDispatch, face.put_void()), S_OK);
    return face;
  };
  struct Case {
    const wchar_t* progid;
    std::vector<Variant> load;
    const wchar_t* member;
    Variant value;
    const wchar_t* check;  // the stored value, as SQL
  };
  const Case cases[] = {
      {L"Dazirizedaror.QVAParametryPavento", {}, L"LiczbaUbezpieczonych", Variant(int32_t{17}),
       L"SELECT gp_LiczbaUbezpieczonych FROM plb_Parametr"},
      {L"Dazirizedaror.QVAParametryECP", {Variant(int32_t{1})}, L"NocneProcent", Variant(), nullptr},
      {L"Dazirizedaror.QVADaneWdrozeniowe", {Variant(int32_t{2})}, L"PrzychodW", Variant(), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::wstring(c.progid)));
    ComPtr<IDispatch> face = by_progid(c.progid);
    ASSERT_TRUE(face);
    Variant r;
    EXCEPINFO ex{};
    const HRESULT loaded = com::invoke_by_name(face.get(), L"Wczytaj", DISPATCH_METHOD, c.load, &r, &ex);
    const std::wstring why = com::Bstr::attach(ex.bstrDescription).str();
    SysFreeString(ex.bstrSource);
    SysFreeString(ex.bstrHelpFile);
    ASSERT_EQ(loaded, S_OK) << com::to_utf8(why);
    Variant id;
    ASSERT_EQ(com::invoke_by_name(face.get(), L"Id", DISPATCH_PROPERTYGET, {}, &id), S_OK);
    EXPECT_EQ(id.to_long(), c.load.empty() ? 1 : c.load[0].to_long());
    Variant v;
    ASSERT_EQ(com::invoke_by_name(face.get(), c.member, DISPATCH_PROPERTYGET, {}, &v), S_OK);
    if (!c.check) continue;
    ASSERT_EQ(com::invoke_by_name(face.get(), c.member, DISPATCH_PROPERTYPUT, {c.value}, &r), S_OK);
    ASSERT_EQ(com::invoke_by_name(face.get(), L"Zapisz", DISPATCH_METHOD, {}, &r), S_OK);
    EXPECT_EQ(scalar(c.check), c.value.to_long());
  }

  // An id naming nothing: the object's failure with its text, nothing loaded.
  ComPtr<IDispatch> balances = by_progid(L"Dazirizedaror.QVADaneWdrozeniowe");
  Variant r;
  EXCEPINFO ex{};
  const HRESULT hr = com::invoke_by_name(balances.get(), L"Wczytaj", DISPATCH_METHOD, {Variant(int32_t{999})}, &r, &ex);
  EXPECT_TRUE(FAILED(hr));
  EXPECT_FALSE(com::Bstr::attach(ex.bstrDescription).str().empty());
  SysFreeString(ex.bstrSource);
  SysFreeString(ex.bstrHelpFile);
  // The opening balances name their employee.
  EXCEPINFO none{};
  EXPECT_TRUE(FAILED(com::invoke_by_name(balances.get(), L"Wczytaj", DISPATCH_METHOD, {}, &r, &none)));
  SysFreeString(none.bstrDescription);
  SysFreeString(none.bstrSource);
  SysFreeString(none.bstrHelpFile);

  // A loaded object of the face's class, attached.
  ComPtr<IPtxItem> company;
  ASSERT_EQ(CoCreateInstance(CLSID_CoParametryPavento, nullptr, CLSCTX_ALL, IID_IPtxItem, company.put_void()), S_OK);
  ASSERT_EQ(company->Load(provider(), Variant(int32_t{1})), S_OK);
  ComPtr<IDispatch> attached = by_progid(L"Dazirizedaror.QVAParametryPavento");
  ASSERT_EQ(com::invoke_by_name(attached.get(), L"DolaczObiekt", DISPATCH_METHOD, {Variant(company.get())}, &r), S_OK);
  Variant insured;
  ASSERT_EQ(com::invoke_by_name(attached.get(), L"LiczbaUbezpieczonych", DISPATCH_PROPERTYGET, {}, &insured), S_OK);
  EXPECT_EQ(insured.to_long(), 17);
}

}  // namespace
}  // namespace payroll::params::testing
