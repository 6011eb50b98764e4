// The payout as the host reaches it: libdazirizedaror.so registered from
// its file, the classes created by their ProgIDs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "host/data/instance_part.h"
#include "host/instance.h"
#include "host/instance_testdb.h"
#include "host/payroll/components.h"
#include "host/payroll/records.h"
#include "host/rates_service.h"
#include "payroll/lists/register.h"
#include "payroll/payout/faces.h"
#include "platform/com/classtable.h"
#include "platform/settings/settings_testing.h"

namespace payout {
namespace {

namespace fs = std::filesystem;
using com::ComPtr;
using com::Variant;

// Each test gets its own temporary home, database and host instance, while the class registrations
// are made once for the suite. A fatal failure in SetUp skips the test body but still runs
// TearDown, so TearDown has to cope with members that were never filled.
class DazirizedarorPayout : public ::testing::Test {
 protected:
  // The payout module's own classes are not among these: SetUp registers them from the module file
  // for each test. The cookies are kept because they are the handles TearDownTestSuite revokes the
  // classes by.
  static void SetUpTestSuite() {
    host::data::install();
    rates_cookie = host::register_rates_service();
    cookies = host::payroll::register_payroll_classes();
    for (DWORD c : ::payroll::lists::register_list_classes()) cookies.push_back(c);
  }
  static void TearDownTestSuite() {
    for (DWORD c : cookies) com::revoke_class(c);
    com::revoke_class(rates_cookie);
    host::set_data_provider_maker({});
  }

  void SetUp() override {
    home.emplace("dazirizedaror-payout");
    ASSERT_TRUE(home->made());
    ASSERT_EQ(com::register_server(DAZIRIZEDAROR_MODULE_FILE), S_OK);
    // A loaded payout is regenerated from its row: its list, contract and
    // employee exist.
    host::payroll::EmployeeData e;
    e.first_name = L"Anna";
    e.surname = L"Wiśniewska";
    e.born = host::payroll::day_of(45000);
    const std::wstring employee = std::to_wstring(host::payroll::add_employee(*connection, e));
    // The rows refer to each other by fixed ids: payout 10 belongs to list 1 and contract 70, and
    // owns component rows 100 and 101. Only the employee's id is chosen at run time, hence the
    // concatenation. That makes its element a std::wstring, so the plain literals are wrapped too:
    // a braced list in a range-for needs one element type.
    for (const std::wstring& sql : {
             std::wstring(L"INSERT INTO host_Uzytkownik (hus_Id, hus_Login, hus_Nazwa) VALUES (1, N'admin', N'Administrator')"),
             L"INSERT INTO plb_Umowa (up_Id, up_IdPracownika, up_Numer, up_DataOd) VALUES "
             L"(70, " + employee + L", 'U/70', '2020-01-01 00:00:00')",
             std::wstring(L"INSERT INTO plb_UmowaKalendarz (uk_Id, uk_IdUmowy, uk_DataOd) VALUES (70, 70, '2020-01-01 00:00:00')"),
             std::wstring(L"INSERT INTO plb_ListaPlac (lp_Id, lp_Miesiac, lp_DataWyplaty) VALUES "
                          L"(1, '2024-04-01 00:00:00', '2024-04-30 00:00:00')"),
             std::wstring(L"INSERT INTO plb_Wyplata (wyp_Id, wyp_IdListyPlac, wyp_IdUmowy) VALUES (10, 1, 70)"),
             std::wstring(L"INSERT INTO plb_WyplataSkladnik (wyps_Id, wyps_IdWyplaty, wyps_IdSkladnika, wyps_Typ, "
                          L"wyps_Opodatkowany) VALUES (100, 10, 1, 0, 1), (101, 10, 2, 0, 0)"),
         })
      connection->Execute(sql, nullptr, db::adExecuteNoRecords);
    instance = host::HostInstance::Open(db.path(), 1);
  }
  // The order matters: the instance is released first, then COM may unload libraries nobody uses
  // any more, and only then does the home go.
  void TearDown() override {
    instance.reset();
    CoFreeUnusedLibraries();
    home.reset();
  }
  // The pointer is borrowed, with no reference added, so it is good only while the fixture holds
  // the instance.
  IUnknown* provider() { return static_cast<IPtxInstance*>(instance.get()); }

  static inline DWORD rates_cookie = 0;
  static inline std::vector<DWORD> cookies;
  std::optional<settings::testing::TempHome> home;
  host::testing::TestDatabase db;
  // Members are initialised in declaration order, so db must stay declared above this line.
  ComPtr<db::Connection> connection = db.connect();
  ComPtr<host::HostInstance> instance;
};

TEST_F(DazirizedarorPayout, ClassesAreRegisteredUnderTheirProgIds) {
  struct Entry {
    const wchar_t* progid;
    CLSID clsid;
  };
  // Pavento.Wyplata is looked up with and without its version suffix, and both must give the same
  // class.
  for (const Entry& e : {Entry{L"Pavento.Wyplata.1", CLSID_CoWyplataPQV}, Entry{L"Pavento.Wyplata", CLSID_CoWyplataPQV},
                         Entry{L"Pavento.WyplataParamZP.1", CLSID_CoWyplataPQVParam},
                         Entry{L"Pavento.WyplataParamSP", CLSID_CoWyplataPQVParamSP}}) {
    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(e.progid, &clsid), S_OK);
    EXPECT_EQ(clsid, e.clsid);
  }
  // A resolved ProgID only proves the registration; creating the object and calling it proves that
  // the module loads and serves the class.
  ComPtr<IWyplataPQVParamSP> sp;
  ASSERT_EQ(CoCreateInstance(CLSID_CoWyplataPQVParamSP, nullptr, CLSCTX_ALL, iid_of<IWyplataPQVParamSP>(),
                             sp.put_void()),
            S_OK);
  EXPECT_EQ(sp->DodajSP(1, VARIANT_TRUE, CY{0}), S_OK);
}

// Three separate objects are used, and the scopes release each before the next is created. The
// last one therefore has to get the comment and the mark from what Save stored, not from the
// object that was edited.
TEST_F(DazirizedarorPayout, APayoutLoadedEditedSavedAndLoadedBackByItsProgId) {
  CLSID clsid{};
  ASSERT_EQ(CLSIDFromProgID(L"Pavento.Wyplata.1", &clsid), S_OK);
  {
    ComPtr<IPtxItem> item;
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IPtxItem, item.put_void()), S_OK);
    // A payout is made only by a payout generator.
    EXPECT_EQ(item->New(provider(), Variant()), E_FAIL);
  }
  {
    ComPtr<IPtxItem> item;
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IPtxItem, item.put_void()), S_OK);
    ASSERT_EQ(item->Load(provider(), Variant(int32_t{10})), S_OK);
    ASSERT_EQ(item->Edit(), S_OK);
    auto w = item.query<IWyplataPQV>();
    ASSERT_TRUE(w);
    com::Bstr note(L"Korekta");
    ASSERT_EQ(w->DopiszKomentarz(note.get()), S_OK);
    // The mark belongs to the pair of numbers: (4, 101) is set here, and (4, 100) is read below to
    // show that it stayed unset.
    ASSERT_EQ(w->set_Istnieje_OperBank_WydrPrzelewu_DokKasowy(4, 101), S_OK);
    ASSERT_EQ(item->Save(), S_OK);
  }
  ComPtr<IPtxItem> item;
  ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IPtxItem, item.put_void()), S_OK);
  ASSERT_EQ(item->Load(provider(), Variant(int32_t{10})), S_OK);
  auto w = item.query<IWyplataPQV>();
  BSTR text = nullptr;
  ASSERT_EQ(w->get_Komentarz(&text), S_OK);
  EXPECT_STREQ(text, L"Korekta");
  // The getter hands over a string that the caller owns and must free.
  SysFreeString(text);
  VARIANT_BOOL has = VARIANT_FALSE;
  EXPECT_EQ(w->get_Istnieje_OperBank_WydrPrzelewu_DokKasowy(&has, 4, 101), S_OK);
  EXPECT_EQ(has, VARIANT_TRUE);
  // The variable still holds VARIANT_TRUE from the previous read, so a false result shows that the
  // getter wrote it.
  EXPECT_EQ(w->get_Istnieje_OperBank_WydrPrzelewu_DokKasowy(&has, 4, 100), S_OK);
  EXPECT_EQ(has, VARIANT_FALSE);
  // The same object is the scripts' context, with one identity.
  auto ctx = item.query<IScriptsCtx>();
  ASSERT_TRUE(ctx);
  // COM requires every interface of an object to answer IUnknown with the same pointer, which is
  // how two interfaces are known to be one object.
  EXPECT_EQ(ctx.query<IUnknown>().get(), item.query<IUnknown>().get());
  com::Bstr days(L"Umowa - id");
  LONG contract = 0;
  EXPECT_EQ(ctx->WartoscZmiennejInt(days.get(), &contract), S_OK);
  EXPECT_EQ(contract, 70);
}

}  // namespace
}  // namespace payout
