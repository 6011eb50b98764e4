// The list and the template as the host reaches them: libdazirizedaror.so
// registered from its file, both classes made by their ProgIDs.
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "payroll/lists/lists_testing.h"
#include "payroll/lists/listsvc.h"
#include "payroll/lists/szablonzp.h"
#include "payroll/lists/umowazplookup.h"
#include "payroll/lists/zestawlookup.h"
#include "platform/settings/settings_testing.h"
#include "platform/settings/registry.h"

namespace payroll::lists::testing {
namespace {

namespace fs = std::filesystem;

// An outer object for aggregation; it owns nothing of the part.
class NotALookup final : public com::Object<IPtxText> {
 public:
  HRESULT GetText(LONG, BSTR* text) override {
    *text = nullptr;
    return S_OK;
  }
};

// Registers the built module from its file and reaches its classes through COM alone, so the
// registration entries and the class factories are tested together with the classes.
class ListModule : public ::testing::Test {
 protected:
  void SetUp() override {
    // The temporary home comes before register_server(), and TearDown() gives it up last, after
    // the objects are released and the module has had its chance to unload.
    home.emplace("lists-module");
    ASSERT_TRUE(home->made());
    host::data::install();
    numbering = host::numbering::register_numbering();
    ASSERT_EQ(com::register_server(DAZIRIZEDAROR_MODULE_FILE), S_OK);
    // The user row with id 1 has to exist before the instance is opened for user 1.
    connection->Execute(L"INSERT INTO host_Uzytkownik (hus_Id, hus_Login, hus_Nazwa) VALUES (1, N'a', N'A')", nullptr,
                        db::adExecuteNoRecords);
    instance = host::HostInstance::Open(db.path(), 1);
  }
  void TearDown() override {
    // The instance is released before CoFreeUnusedLibraries(), since a module with live objects
    // cannot be unloaded.
    instance.reset();
    com::revoke_class(numbering);
    CoFreeUnusedLibraries();
    home.reset();
  }
  template <class T>
  ComPtr<T> make(const wchar_t* progid, REFCLSID want) {
    CLSID clsid{};
    EXPECT_EQ(CLSIDFromProgID(progid, &clsid), S_OK);
    EXPECT_EQ(clsid, want);
    ComPtr<T> p;
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, iid_of<T>(), p.put_void()), S_OK);
    return p;
  }
  // The cast names the base through which the instance is turned into an IUnknown.
  IUnknown* provider() { return static_cast<IPtxInstance*>(instance.get()); }

  std::optional<settings::testing::TempHome> home;
  DWORD numbering = 0;
  host::testing::TestDatabase db;
  // Initialised from db, so it has to stay declared after it.
  ComPtr<db::Connection> connection = db.connect();
  ComPtr<host::HostInstance> instance;
};

// The template's id is handed to the list's New(), which is how the list gets its numbering and
// title. The date 2025-11-03 becomes the title "Lista płac za listopad 2025", the number
// LP/1/11/2025 and the stored month 2025-11-30, the last day of that month.
TEST_F(ListModule, MakesATemplateAndAListNumberedFromItByTheirProgIds) {
  auto t = make<IPtxItem>(L"Pavento.SzablonLP", CLSID_CoSzablonLP);
  ASSERT_EQ(t->New(provider(), Variant()), S_OK);
  ASSERT_EQ(t.query<ISzablonLP>()->put_Nazwa(Bstr(L"Płace").get()), S_OK);
  // The template has to be saved first, since the list finds it by its id.
  ASSERT_EQ(t->Save(), S_OK);
  VARIANT id;
  VariantInit(&id);
  ASSERT_EQ(t.query<IPtxData>()->GetId(&id), S_OK);

  // This ProgID carries the version and the template's above does not; both forms have to lead to
  // the class.
  auto l = make<IPtxItem>(L"Pavento.ListaPlac.1", CLSID_CoListaPlacPQV);
  ASSERT_EQ(l->New(provider(), id), S_OK);
  auto data = l.query<IListaPlacDane>();
  ASSERT_TRUE(data);
  ASSERT_EQ(data->put_Miesiac(day(2025, 11, 3)), S_OK);
  ASSERT_EQ(l->Save(), S_OK);
  auto rs = connection->Execute(L"SELECT lp_Tytul, lp_Numer, lp_Miesiac FROM plb_ListaPlac");
  ASSERT_FALSE(rs->EndOfFile());
  EXPECT_EQ(rs->Fields()->Item(L"lp_Tytul")->Value().to_wstring(), L"Lista płac za listopad 2025");
  EXPECT_EQ(rs->Fields()->Item(L"lp_Numer")->Value().to_wstring(), L"LP/1/11/2025");
  EXPECT_EQ(com::date_to_iso(rs->Fields()->Item(L"lp_Miesiac")->Value().to_date()).substr(0, 10), L"2025-11-30");
}

// The name is read back from the table, so the test covers the save as well as the creation.
TEST_F(ListModule, MakesAPaySetTemplateByItsProgId) {
  auto t = make<IPtxItem>(L"Pavento.SzablonZP.1", CLSID_CoSzablonZP);
  ASSERT_EQ(t->New(provider(), Variant()), S_OK);
  ASSERT_EQ(t.query<ISzablonZP>()->UstawNazwe(Bstr(L"Etat").get(), Bstr(L"").get()), S_OK);
  ASSERT_EQ(t->Save(), S_OK);
  EXPECT_EQ(connection->Execute(L"SELECT zpl_Nazwa FROM plb_SzablonZP")->Fields()->Item(LONG{0})->Value().to_wstring(),
            L"Etat");
}

// The two module classes carry the Programmable key and the two services do not. The key is looked
// up in the settings store, so this checks what the registration wrote and not what the objects
// offer.
TEST_F(ListModule, MakesBothTemplateListsAndTheirModulesByTheirProgIds) {
  struct Case {
    const wchar_t* progid;
    CLSID clsid;
    bool programmable;
  };
  const Case cases[] = {{L"Pavento.SzablonyLP.1", CLSID_CoSzablonyLPSvc, false},
                        {L"Dazirizedaror.QVAModulSzablonyLP.1", CLSID_QVAModulSzablonyLP, true},
                        {L"Pavento.ZestawyPlacowe", CLSID_CoZestawyPlacoweSvc, false},
                        {L"Dazirizedaror.QVAModulZestawyPlacowe", CLSID_QVAModulZestawyPlacowe, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(com::to_utf8(c.progid));
    auto made = make<IUnknown>(c.progid, c.clsid);
    EXPECT_TRUE(made);
    EXPECT_EQ(settings::store().key_exists(settings::Root::ClassesRoot,
                                           L"CLSID\\" + com::to_wstring(c.clsid) + L"\\Programmable"),
              c.programmable);
  }
  // The table uses this service's ProgID without a version; here the versioned one is tried as
  // well.
  auto service = make<IPtxService>(L"Pavento.ZestawyPlacowe.1", CLSID_CoZestawyPlacoweSvc);
  EXPECT_TRUE(service.query<IZestawyPlacoweSvc>());
}

// First made on its own by both ProgIDs, then as part of an outer object.
TEST_F(ListModule, MakesThePaySetSelectionListByItsProgIdsPlainAndAsAPart) {
  for (const wchar_t* progid : {L"Dazirizedaror.ZestawPlacowyLookup.1", L"Dazirizedaror.ZestawPlacowyLookup"}) {
    auto l = make<IZestawPlacowyLookup>(progid, CLSID_CoZestawPlacowyLookup);
    EXPECT_TRUE(l.query<IDispatch>());
  }
  const std::wstring key = L"CLSID\\" + com::to_wstring(CLSID_CoZestawPlacowyLookup);
  EXPECT_TRUE(settings::store().key_exists(settings::Root::ClassesRoot, key + L"\\Programmable"));
  // As a part of an outer object: the outer gets the part's own unknown.
  auto outer = com::make<NotALookup>();
  ComPtr<IUnknown> inner;
  // COM lets an aggregated object be created only with IID_IUnknown; the pointer returned is the
  // part's own unknown, through which the outer reaches the part's interfaces.
  ASSERT_EQ(CoCreateInstance(CLSID_CoZestawPlacowyLookup, outer->unknown(), CLSCTX_ALL, IID_IUnknown, inner.put_void()),
            S_OK);
  ComPtr<IZestawPlacowyLookup> part;
  ASSERT_EQ(inner->QueryInterface(iid_of<IZestawPlacowyLookup>(), part.put_void()), S_OK);
  ComPtr<IUnknown> identity;
  ASSERT_EQ(part->QueryInterface(IID_IUnknown, identity.put_void()), S_OK);
  // The part's interface must answer IUnknown with the outer's identity, so that both look like
  // one object to a client.
  EXPECT_EQ(identity.get(), outer->unknown());
}

// Unlike the pay set list above, this class offers no IDispatch and cannot be a part of another
// object.
TEST_F(ListModule, MakesTheContractPaySetSelectionListByItsProgIdsAndRefusesAggregation) {
  for (const wchar_t* progid : {L"Pavento.UmowaZpLookup.1", L"Pavento.UmowaZpLookup"}) {
    auto l = make<IUmowaZpLookup>(progid, CLSID_CoUmowaZpLookup);
    ASSERT_TRUE(l);
    EXPECT_TRUE(l.query<IPtxLookup>());
    EXPECT_FALSE(l.query<IDispatch>());
  }
  auto outer = com::make<NotALookup>();
  ComPtr<IUnknown> inner;
  EXPECT_EQ(CoCreateInstance(CLSID_CoUmowaZpLookup, outer->unknown(), CLSCTX_ALL, IID_IUnknown, inner.put_void()),
            CLASS_E_NOAGGREGATION);
  // A refused creation must also leave the result pointer empty.
  EXPECT_FALSE(inner);
}

}  // namespace
}  // namespace payroll::lists::testing
