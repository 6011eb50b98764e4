// The editing classes as the host reaches them: libdazirizedaror.so
// registered from its file, the classes found by their ProgIDs.
#include <cstdlib>
#include <filesystem>
#include <optional>

#include <gtest/gtest.h>

#include "host/data/instance_part.h"
#include "host/instance.h"
#include "host/instance_testdb.h"
#include "host/itf/service.h"
#include "payroll/ui/contract.h"
#include "payroll/ui/listsvc.h"
#include "payroll/ui/lookup.h"
#include "platform/com/classtable.h"
#include "platform/settings/settings_testing.h"
#include "platform/ui/controls.h"

namespace payroll::ui {
namespace {

namespace fs = std::filesystem;

class EditingClasses : public ::testing::Test {
 protected:
  // The temporary home is made first, so that the registration of the module is written into it.
  // Both steps are asserted, because without them no class can be found.
  void SetUp() override {
    home.emplace("payroll-ui-module");
    ASSERT_TRUE(home->made());
    ASSERT_EQ(com::register_server(DAZIRIZEDAROR_MODULE_FILE), S_OK);
  }
  void TearDown() override {
    // Libraries no longer in use are let go before the home with their registration disappears.
    CoFreeUnusedLibraries();
    home.reset();
  }
  // Optional, so that the home lives exactly from SetUp to TearDown instead of following the
  // fixture's constructor and destructor.
  std::optional<settings::testing::TempHome> home;
};

TEST_F(EditingClasses, EveryProgIdSpellingLeadsToItsClass) {
  struct Case {
    const wchar_t* progid;
    CLSID clsid;
  };
  // Both spellings are written out because one cannot be derived from the other: the versioned
  // name of the first class is "Wartos.1", without the final "c" of "Wartosc".
  const Case cases[] = {
      {L"Pavento.SkladnikPlacowyDef_Wartos.1", CLSID_CoSkladnikPlacowyDef_Wartosc},
      {L"Pavento.SkladnikPlacowyDef_Wartosc", CLSID_CoSkladnikPlacowyDef_Wartosc},
      {L"Pavento.SkladnikPlacowyDef_Skrypt.1", CLSID_CoSkladnikPlacowyDef_Skrypt},
      {L"Pavento.SkladnikPlacowyDef_Skrypt", CLSID_CoSkladnikPlacowyDef_Skrypt},
      {L"Dazirizedaror.SkladnikLookup.1", CLSID_CoSkladnikLookup},
      {L"Dazirizedaror.SkladnikLookup", CLSID_CoSkladnikLookup},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "ProgID " << com::to_utf8(c.progid));
    // Cleared for each case, so a failed lookup cannot pass with the identifier of the case
    // before.
    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(c.progid, &clsid), S_OK);
    EXPECT_EQ(clsid, c.clsid);
    com::ComPtr<IUnknown> object;
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, iid_of<IUnknown>(), object.put_void()), S_OK);
  }
  // Creating through IUnknown proves only that the class can be made, so the class's own interface
  // is requested as well.
  com::ComPtr<ISkladnikPlacowyDef_Wartosc> amount;
  EXPECT_EQ(CoCreateInstance(CLSID_CoSkladnikPlacowyDef_Wartosc, nullptr, CLSCTX_ALL,
                             iid_of<ISkladnikPlacowyDef_Wartosc>(), amount.put_void()),
            S_OK);
  // Only the selection list is marked programmable.
  auto programmable = [](const CLSID& clsid) {
    return settings::store().key_exists(settings::Root::ClassesRoot,
                                        L"CLSID\\" + com::to_wstring(clsid) + L"\\Programmable");
  };
  EXPECT_TRUE(programmable(CLSID_CoSkladnikLookup));
  EXPECT_FALSE(programmable(CLSID_CoSkladnikPlacowyDef_Wartosc));
  EXPECT_FALSE(programmable(CLSID_CoSkladnikPlacowyDef_Skrypt));
  com::ComPtr<ISkladnikLookup> lookup;
  EXPECT_EQ(CoCreateInstance(CLSID_CoSkladnikLookup, nullptr, CLSCTX_ALL, iid_of<ISkladnikLookup>(), lookup.put_void()),
            S_OK);
}

// The list of pay components as the host opens its module: the class found
// by either spelling of its ProgID in the registered module, over a company
// made as the demonstration makes one.
TEST_F(EditingClasses, TheComponentsListOpensByItsProgIdOverACompany) {
  // Opens the list twice in one host window, once for each spelling, and compares the grid with
  // the table behind it.
  host::testing::TestDatabase db;
  {
    auto c = db.connect();
    // These rows are the ones used below: user 1 is passed to HostInstance::Open and module 7 to
    // SetModuleId, so the numbers must agree.
    for (const wchar_t* sql : {
             L"INSERT INTO host_Uzytkownik (hus_Id, hus_Login, hus_Nazwa) VALUES (1, N'admin', N'Administrator')",
             L"INSERT INTO ui_Modul (uim_Id, uim_IdWzorca, uim_Nazwa, uim_ProgId) "
             L"VALUES (7, NULL, N'Składniki płacowe', N'Pavento.SkladnikiPlacowe')",
         })
      c->Execute(sql, nullptr, db::adExecuteNoRecords);
  }
  // The data part is installed before the instance is opened.
  host::data::install();
  com::ComPtr<host::HostInstance> instance = host::HostInstance::Open(db.path(), 1);
  IUnknown* provider = static_cast<IPtxInstance*>(instance.get());
  auto c = db.connect();
  // The number of components is counted rather than written down, so the test does not depend on
  // how many a new company receives. The later check that it is above zero keeps an empty grid
  // from matching an empty table.
  auto count = c->Execute(L"SELECT COUNT(*) FROM plb_Skladnik");
  const int stored = count->Fields()->Item(LONG{0})->Value().to_long();

  struct Case {
    const wchar_t* progid;
    CLSID clsid;
  };
  const Case cases[] = {
      {L"Pavento.SkladnikiPlacowe.1", CLSID_CoSkladnikiPlacoweSvc},
      {L"Pavento.SkladnikiPlacowe", CLSID_CoSkladnikiPlacoweSvc},
      {L"Dazirizedaror.QVAModulSkladnikiPlacow.1", CLSID_QVAModulSkladnikiPlacowe},
      {L"Dazirizedaror.QVAModulSkladnikiPlacowe", CLSID_QVAModulSkladnikiPlacowe},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << "ProgID " << com::to_utf8(k.progid));
    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(k.progid, &clsid), S_OK);
    EXPECT_EQ(clsid, k.clsid);
  }
  // The automation module is programmable, the service is not.
  auto programmable = [](const CLSID& clsid) {
    return settings::store().key_exists(settings::Root::ClassesRoot,
                                        L"CLSID\\" + com::to_wstring(clsid) + L"\\Programmable");
  };
  EXPECT_TRUE(programmable(CLSID_QVAModulSkladnikiPlacowe));
  EXPECT_FALSE(programmable(CLSID_CoSkladnikiPlacoweSvc));

  for (const wchar_t* progid : {L"Pavento.SkladnikiPlacowe.1", L"Pavento.SkladnikiPlacowe"}) {
    SCOPED_TRACE(::testing::Message() << "ProgID " << com::to_utf8(progid));
    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(progid, &clsid), S_OK);
    com::ComPtr<IErpService> erp;
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IErpService, erp.put_void()), S_OK);
    // The service learns its module number first, then is initialised with the provider, and only
    // then creates its view.
    ASSERT_EQ(erp->SetModuleId(7), S_OK);
    ASSERT_EQ(erp.query<IPtxService>()->Init(provider, com::Variant()), S_OK);
    auto view = erp.query<IPtxServiceView>();
    ASSERT_TRUE(view);
    ASSERT_EQ(view->CreateView(static_cast<IPtxWnd*>(&instance->window()), provider), S_OK);
    // The list window holds a grid with a row for each stored component.
    std::vector<const ::ui::CWnd*> todo{&instance->window().window()};
    const ::ui::CGridCtrl* grid = nullptr;
    // Searches the window tree with an explicit stack and stops at the first grid, since the depth
    // at which the list places it is not fixed here.
    while (!todo.empty() && !grid) {
      const ::ui::CWnd* w = todo.back();
      todo.pop_back();
      if (w->GetKind() == ::ui::Kind::Grid) grid = static_cast<const ::ui::CGridCtrl*>(w);
      for (const ::ui::CWnd* child : w->GetChildren()) todo.push_back(child);
    }
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->GetRowCount(), stored);
    EXPECT_GT(stored, 0);
    // The view is closed in each pass, so the second spelling starts without the first one's
    // window and its grid.
    EXPECT_EQ(view->CloseView(), S_OK);
  }
  // Drops the instance while the connection and the test database still exist. The raw provider
  // pointer is not used after this.
  instance.reset();
}

}  // namespace
}  // namespace payroll::ui
