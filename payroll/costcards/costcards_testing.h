// Test fixtures of the cost cards: a company database with a user, three
// employees, two cost centres and two orders (one of a contractor), the host
// instance over it, the card class and the host's employee search
// registered by their class ids.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <string>
#include <vector>

#include "host/data/instance_part.h"
#include "host/instance.h"
#include "host/instance_testdb.h"
#include "host/payroll/components.h"
#include "payroll/costcards/card.h"
#include "platform/com/api.h"
#include "platform/com/classtable.h"
#include "platform/com/datetime.h"
#include "platform/db/ado.h"
#include "platform/settings/settings.h"

namespace payroll::costcards::testing {

using com::ComPtr;
using com::Variant;

// Builds a DATE from its parts, by default the first of the month at midnight: day(2024, 3) is 1
// March 2024 00:00, and day(2024, 3, 15, 8) is the 15th at 08:00, for tests of a date inside a
// month.
inline DATE day(int y, int m, int d = 1, int h = 0) {
  DATE out = 0;
  com::date_from_parts(y, m, d, h, 0, 0, &out);
  return out;
}

// Classes are registered once for the suite, while the database, connection and instance belong to
// the fixture object, which gtest makes anew for each test. Rows and cards of one test are
// therefore not seen by the next.
class CardFixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    host::data::install();
    cookies = host::payroll::register_payroll_classes();
    // The card class joins the same cookie list as the host's classes, so that TearDownTestSuite
    // revokes them together.
    cookies.push_back(com::register_class(CLSID_CoKartaKosztowWynagrodzen, L"Dazirizedaror.KartaKosztowWynagrodzen.1",
                                          L"Dazirizedaror.KartaKosztowWynagrodzen", [](REFIID r, void** p) {
                                            return CreateKartaKosztowWynagrodzen(nullptr, r, p);
                                          }));
  }
  static void TearDownTestSuite() {
    for (DWORD c : cookies) com::revoke_class(c);
    cookies.clear();
    host::set_data_provider_maker({});
  }
  // One list serves this fixture and RegisteredModule, which inherits it. That works because
  // suites run one after another and each teardown empties the list.
  static inline std::vector<DWORD> cookies;

  // The ids are fixed so that tests can name them: employees 1 to 3, cost centres 7 and 8, orders
  // 9 and 10. The rows go in before the instance is opened on the database.
  void SetUp() override {
    exec(L"INSERT INTO host_Uzytkownik (hus_Id, hus_Login, hus_Nazwa) VALUES (1, N'admin', N'Administrator')");
    exec(L"INSERT INTO pr_Pracownik (pr_Id, pr_Imie, pr_Nazwisko) VALUES (1, N'Jan', N'Kowalski')");
    exec(L"INSERT INTO pr_Pracownik (pr_Id, pr_Imie, pr_Nazwisko) VALUES (2, N'Anna', N'Nowak')");
    exec(L"INSERT INTO pr_Pracownik (pr_Id, pr_Imie, pr_Nazwisko) VALUES (3, N'Piotr', N'Zieliński')");
    exec(L"INSERT INTO st_MPK (stm_Id, stm_Symbol, stm_Nazwa) VALUES (7, N'PROD', N'Produkcja')");
    exec(L"INSERT INTO st_MPK (stm_Id, stm_Symbol, stm_Nazwa) VALUES (8, N'ADM', N'Administracja')");
    exec(L"INSERT INTO kh__Kontrahent (kh_Id, kh_Symbol) VALUES (40, N'ACME')");
    exec(L"INSERT INTO adr__Ewid (adr_Id, adr_IdObiektu, adr_TypObiektu, adr_TypAdresu, adr_Nazwa) "
         L"VALUES (41, 40, 2, 1, N'Acme Budownictwo')");
    exec(L"INSERT INTO zlp__Zlecenie (zlpz_Id, zlpz_Symbol, zlpz_Nazwa, zlpz_IdKontrahenta) "
         L"VALUES (9, N'Z/1', N'Zlecenie pierwsze', NULL)");
    exec(L"INSERT INTO zlp__Zlecenie (zlpz_Id, zlpz_Symbol, zlpz_Nazwa, zlpz_IdKontrahenta) "
         L"VALUES (10, N'Z/2', N'Hala magazynowa', 40)");
    instance = host::HostInstance::Open(db.path(), 1);
  }
  void TearDown() override { instance.reset(); }

  void exec(const std::wstring& sql) { connection->Execute(sql, nullptr, db::adExecuteNoRecords); }
  // Gives the first column of the first row. No row gives an empty Variant, which a test can tell
  // from a NULL column.
  Variant value(const std::wstring& sql) {
    auto rs = connection->Execute(sql);
    if (rs->EndOfFile()) return Variant();
    return rs->Fields()->Item(LONG{0})->Value();
  }
  // No row and NULL both read as 0; use value() where the difference matters.
  LONG scalar(const std::wstring& sql) {
    Variant v = value(sql);
    return v.is_empty_or_null() ? 0 : v.to_long();
  }
  LONG cards() { return scalar(L"SELECT COUNT(*) FROM kw__Karta"); }
  // Borrowed from instance: valid only until TearDown resets it.
  IUnknown* provider() { return static_cast<IPtxInstance*>(instance.get()); }

  // A new card with no dialog.
  ComPtr<CCoKartaKosztowWynagrodzen> fresh() {
    ComPtr<CCoKartaKosztowWynagrodzen> c(new CPtxComObject<CCoKartaKosztowWynagrodzen>());
    EXPECT_EQ(c->GetItem()->New(provider(), Variant(int32_t{0})), S_OK);
    return c;
  }
  // A position of the card: cost centre and order (0: NULL), description, coefficient 1.
  void position(CCoKartaKosztowWynagrodzen& c, LONG mpk, LONG order, const wchar_t* text = L"", int64_t wsp1 = 0) {
    Variant id;
    // ASSERT_EQ leaves only this helper, which must return void for it; the calling test goes on.
    ASSERT_EQ(c.AddChildRowWithId(1, &id), S_OK);
    c.PutFieldVariant(L"kkwp_Opis", Variant(text), 1);
    c.PutFieldVariant(L"kkwp_MPK", mpk ? Variant(int32_t{mpk}) : Variant::null(), 1);
    c.PutFieldVariant(L"kkwp_Zlecenie", order ? Variant(int32_t{order}) : Variant::null(), 1);
    c.PutFieldVariant(L"kkwp_Wsp1", Variant::currency(wsp1), 1);
  }
  // A saved card of the employee and month with the positions (cost centre, order).
  LONG saved(LONG employee, DATE month, std::vector<std::pair<LONG, LONG>> positions = {{7, 0}}) {
    auto c = fresh();
    EXPECT_EQ(c->put_IdPracownika(employee), S_OK);
    EXPECT_EQ(c->put_Miesiac(month), S_OK);
    for (auto [m, o] : positions) position(*c, m, o);
    // gtest evaluates the streamed part only on failure, so the error description is taken only
    // then.
    EXPECT_EQ(c->GetItem()->Save(), S_OK) << com::to_utf8(com::take_error_description());
    return c->GetObjectIdLong();
  }
  // Reads the card into a new object, so that a test sees what reached the database and not what
  // the saving object still holds.
  ComPtr<CCoKartaKosztowWynagrodzen> load(LONG id) {
    ComPtr<CCoKartaKosztowWynagrodzen> c(new CPtxComObject<CCoKartaKosztowWynagrodzen>());
    EXPECT_EQ(c->GetItem()->Load(provider(), Variant(int32_t{id})), S_OK);
    return c;
  }

  // Must stay declared before connection, whose initializer calls db.connect(); members are built
  // in the order of declaration.
  host::testing::TestDatabase db;
  ComPtr<db::Connection> connection = db.connect();
  ComPtr<host::HostInstance> instance;
};

// The fixture with libdazirizedaror.so registered from its file in a
// registry of the test's own, and no class of the card registered by the
// test: the module's serve.
class RegisteredModule : public CardFixture {
 protected:
  // Hides the base's version, so the card class is left out of the table. The base's
  // TearDownTestSuite still runs and revokes the host classes.
  static void SetUpTestSuite() {
    host::data::install();
    cookies = host::payroll::register_payroll_classes();
  }
  void SetUp() override {
    std::string templ = (std::filesystem::temp_directory_path() / "costcards-module-XXXXXX").string();
    // mkdtemp replaces the X letters in the string itself, so dir can take its name only after
    // this call.
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    dir = templ;
    ::setenv("PAVENTO_HOME", dir.c_str(), 1);
    // The store is reset after PAVENTO_HOME is set and before the module registers itself;
    // otherwise the registration could go to a store opened for another home.
    settings::reset_store();
    CardFixture::SetUp();
    ASSERT_EQ(com::register_server(DAZIRIZEDAROR_MODULE_FILE), S_OK);
  }
  void TearDown() override {
    // The instance goes first, then the store, and the directory last, when the test no longer
    // uses it.
    CardFixture::TearDown();
    settings::reset_store();
    ::unsetenv("PAVENTO_HOME");
    std::filesystem::remove_all(dir);
  }
  static std::wstring hkcr(const std::wstring& key, const std::wstring& name = L"") {
    return settings::store().get_string(settings::Root::ClassesRoot, key, name).value_or(L"<missing>");
  }
  std::filesystem::path dir;
};

}  // namespace payroll::costcards::testing
