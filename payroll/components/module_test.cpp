// The pay component as the host reaches it: libdazirizedaror.so registered
// from its file, the class created by its ProgID and used through its
// interfaces over the host's data provider.
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "payroll/components/components_testing.h"
#include "payroll/components/wyrazenie.h"
#include "platform/settings/settings_testing.h"

namespace payroll::components::testing {
namespace {

namespace fs = std::filesystem;

class DazirizedarorModule : public ComponentFixture {
 protected:
  void SetUp() override {
    home.emplace("dazirizedaror-module");
    ASSERT_TRUE(home->made());
    ComponentFixture::SetUp();
    ASSERT_EQ(com::register_server(DAZIRIZEDAROR_MODULE_FILE), S_OK);
  }
  void TearDown() override {
    ComponentFixture::TearDown();
    CoFreeUnusedLibraries();
    home.reset();
  }
  std::optional<settings::testing::TempHome> home;
};

TEST_F(DazirizedarorModule, MakesAndSavesAPayComponentByItsProgId) {
  CLSID clsid{};
  ASSERT_EQ(CLSIDFromProgID(L"Pavento.SkladnikPlacowy", &clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_CoSkladnikPlacowyPQV);
  ComPtr<IPtxItem> item;
  ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IPtxItem, item.put_void()), S_OK);
  ASSERT_EQ(item->New(provider(), Variant()), S_OK);
  auto sp = item.query<ISkladnikPlacowyPQV>();
  ASSERT_TRUE(sp);
  ASSERT_EQ(sp->put_Nazwa(com::Bstr(L"Dodatek stażowy").get()), S_OK);
  ASSERT_EQ(sp->put_NazwaNaWydruku(com::Bstr(L"Dodatek stażowy").get()), S_OK);
  ASSERT_EQ(sp->put_Typ(0), S_OK);
  ASSERT_EQ(item->Save(), S_OK);
  EXPECT_EQ(scalar(L"SELECT COUNT(*) FROM plb_SkladnikAbsencja INNER JOIN plb_Skladnik ON spa_IdSkladnika = sp_Id "
                   L"WHERE sp_Nazwa = N'Dodatek stażowy'"),
            15);
  sp.reset();
  item.reset();

  ComPtr<ISkladnikPlacowy_Wyrazenie> e;
  ASSERT_EQ(CLSIDFromProgID(L"Pavento.SkladnikPlacowy_Wyrazenie.1", &clsid), S_OK);
  ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, iid_of<ISkladnikPlacowy_Wyrazenie>(), e.put_void()), S_OK);
  e->DodajWartosc(zl(2), -1);
  EXPECT_EQ(e->Validate(), S_OK);
}

}  // namespace
}  // namespace payroll::components::testing
