/*
 * Tests the dictionary entries as a module would use them: created by class id through COM,
 * started with New on an instance over a test database, filled and saved. The classes are
 * registered once for the suite, while each test has its own database and instance. The first
 * tests write names straight into the entry's recordset and check the saved rows, ids and notices
 * with SQL. The last one drives the dictionary window with a scripted user, so that adding,
 * editing and deleting pass through the real dialogs.
 */
#include "host/dictionaries/dictionaries.h"
#include "host/dictionaries/dictwindow.h"

#include <gtest/gtest.h>

#include "host/data/instance_part.h"
#include "host/instance.h"
#include "host/instance_testdb.h"
#include "platform/com/classtable.h"
#include "platform/db/ado.h"
#include "platform/ui/controls.h"
#include "platform/ui/testing.h"
#include "varimo/rtinstance.h"

namespace host::dictionaries {
namespace {

using com::ComPtr;
using com::Variant;

class Dictionaries : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Done before any instance is opened in SetUp, as the entries save their rows through the
    // instance's data provider.
    host::data::install();
    cookies = register_dictionaries();
  }
  static void TearDownTestSuite() {
    // The class table belongs to the whole program, so whatever was registered has to be revoked
    // for later suites.
    for (DWORD c : cookies) com::revoke_class(c);
  }
  static inline std::vector<DWORD> cookies;
  void SetUp() override {
    // The user row with id 1 comes first, because the instance is opened for that user.
    connection->Execute(L"INSERT INTO host_Uzytkownik (hus_Id, hus_Login, hus_Nazwa) VALUES (1, N'admin', N'Admin')",
                        nullptr, db::adExecuteNoRecords);
    instance = host::HostInstance::Open(db.path(), 1);
  }
  // Goes through CoCreateInstance rather than the constructor, so the registration and the factory
  // are tested too.
  ComPtr<IPtxItem> make(REFCLSID clsid) {
    ComPtr<IPtxItem> item;
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IPtxItem, item.put_void()), S_OK);
    return item;
  }
  // The cast names the base through which the conversion to IUnknown goes.
  IUnknown* provider() { return static_cast<IPtxInstance*>(instance.get()); }
  host::testing::TestDatabase db;
  // Uses db in its initializer, so db must stay declared above it.
  ComPtr<db::Connection> connection = db.connect();
  ComPtr<host::HostInstance> instance;
};

TEST_F(Dictionaries, AFormatTakesItsKindAndNeedsANameAndAPattern) {
  auto format = make(CLSID_HostNumberingFormats);
  // The creation value is the format's kind, and a word does not convert to a number. The same
  // object must then accept a second New with 3.
  EXPECT_EQ(format->New(provider(), Variant(L"trzy")), E_INVALIDARG);
  ASSERT_EQ(format->New(provider(), Variant(int32_t{3})), S_OK);
  // Only the name is missing: New has already filled in the default pattern.
  EXPECT_TRUE(FAILED(format->Save()));
  ComPtr<IPtxDataSet> set;
  ASSERT_EQ(format->QueryInterface(IID_IPtxDataSet, set.put_void()), S_OK);
  ComPtr<IUnknown> rs;
  ASSERT_EQ(set->GetRecordset(0, rs.put()), S_OK);
  // Writes to the entry's own row without a window. The cast relies on the returned IUnknown being
  // that of a db::Recordset.
  static_cast<db::Recordset*>(rs.get())->Fields()->Item(L"hfn_Nazwa")->Value(Variant(L"Własny"));
  ASSERT_EQ(format->Save(), S_OK);
  auto row = connection->Execute(L"SELECT hfn_Rodzaj, hfn_Wzorzec FROM host_FormatNumeracji WHERE hfn_Nazwa = N'Własny'");
  ASSERT_FALSE(row->EndOfFile());
  EXPECT_EQ(row->Fields()->Item(LONG{0})->Value().to_long(), 3);
  EXPECT_EQ(row->Fields()->Item(LONG{1})->Value().to_wstring(), kDefaultPattern);
}

TEST_F(Dictionaries, NewFormatsTakeIdsPastTheSeededOnes) {
  auto seeded = connection->Execute(L"SELECT COUNT(*), MAX(hfn_Id) FROM host_FormatNumeracji");
  // Both figures are taken before anything is added, so the test does not depend on how many
  // formats the database is seeded with.
  const LONG before = seeded->Fields()->Item(LONG{0})->Value().to_long();
  const LONG highest = seeded->Fields()->Item(LONG{1})->Value().to_long();
  for (int i = 0; i < 3; ++i) {
    auto format = make(CLSID_HostNumberingFormats);
    ASSERT_EQ(format->New(provider(), Variant(int32_t{3})), S_OK);
    ComPtr<IPtxDataSet> set;
    ASSERT_EQ(format->QueryInterface(IID_IPtxDataSet, set.put_void()), S_OK);
    ComPtr<IUnknown> rs;
    ASSERT_EQ(set->GetRecordset(0, rs.put()), S_OK);
    // The number keeps the names distinct, and the space before it is what the LIKE pattern below
    // matches.
    static_cast<db::Recordset*>(rs.get())->Fields()->Item(L"hfn_Nazwa")->Value(Variant(L"Własny " + std::to_wstring(i)));
    ASSERT_EQ(format->Save(), S_OK) << i;
  }
  auto after = connection->Execute(L"SELECT COUNT(*), MIN(hfn_Id) FROM host_FormatNumeracji WHERE hfn_Nazwa LIKE N'Własny %'");
  EXPECT_EQ(after->Fields()->Item(LONG{0})->Value().to_long(), 3);
  // If the smallest new id is above the highest old one, all three are.
  EXPECT_GT(after->Fields()->Item(LONG{1})->Value().to_long(), highest);
  auto all = connection->Execute(L"SELECT COUNT(*) FROM host_FormatNumeracji");
  // The total grew by exactly three, so no seeded row was replaced.
  EXPECT_EQ(all->Fields()->Item(LONG{0})->Value().to_long(), before + 3);
}

TEST_F(Dictionaries, ACategoryNeedsANameAndIgnoresTheCreationValue) {
  auto category = make(CLSID_HostCategories);
  // The category's kind has no kind column, so the 0 is not read.
  ASSERT_EQ(category->New(provider(), Variant(int32_t{0})), S_OK);
  EXPECT_TRUE(FAILED(category->Save()));
  EXPECT_EQ(connection->Execute(L"SELECT COUNT(*) FROM sl_Kategoria")->Fields()->Item(LONG{0})->Value().to_long(), 0);
}

TEST_F(Dictionaries, AnSmsCategoryNeedsANameAndIsSavedActiveAndTold) {
  auto category = make(CLSID_HostSmsCategories);
  ASSERT_EQ(category->New(provider(), Variant()), S_OK);
  ComPtr<IPtxDataSet> set;
  ASSERT_EQ(category->QueryInterface(IID_IPtxDataSet, set.put_void()), S_OK);
  ComPtr<IUnknown> rs;
  ASSERT_EQ(set->GetRecordset(0, rs.put()), S_OK);
  // Fetched before the save that fails and used after it: a refused save must leave the row in
  // place to be completed.
  auto name = static_cast<db::Recordset*>(rs.get())->Fields()->Item(L"slks_CategoryName");
  EXPECT_TRUE(FAILED(category->Save()));
  EXPECT_EQ(connection->Execute(L"SELECT COUNT(*) FROM sl_KategorieSMS")->Fields()->Item(LONG{0})->Value().to_long(), 0);
  // Counted after the refused save, so the later comparison covers the successful one alone.
  const size_t told = instance->notices().size();
  // Fifty letters outside ASCII, to show that a name of this length is stored whole and unchanged.
  name->Value(Variant(std::wstring(50, L'ż')));
  ASSERT_EQ(category->Save(), S_OK);
  auto row = connection->Execute(L"SELECT slks_Id, slks_CategoryName, slks_Active FROM sl_KategorieSMS");
  ASSERT_FALSE(row->EndOfFile());
  EXPECT_EQ(row->Fields()->Item(LONG{1})->Value().to_wstring(), std::wstring(50, L'ż'));
  // Nothing in this test sets the flag; it comes from InitNew.
  EXPECT_TRUE(row->Fields()->Item(LONG{2})->Value().to_bool());
  ASSERT_EQ(instance->notices().size(), told + 1);
  EXPECT_EQ(instance->notices().back().objectClass, CLSID_HostSmsCategories);
  // The notice must carry the id the row has in the table, not a provisional one.
  EXPECT_EQ(instance->notices().back().id.to_long(), row->Fields()->Item(LONG{0})->Value().to_long());
}

// The dictionary window of the employment-contract texts, as the parameter
// menus open it: a text added with its kind, changed, deleted after the
// question, each through the entry's own window.
TEST_F(Dictionaries, TheDictionaryWindowAddsChangesAndDeletesContractTexts) {
  CRtInstance::SetInstance(instance.get());
  // A failed ASSERT returns early from the test, and the destructor still clears the global
  // instance then.
  struct Reset {
    ~Reset() { CRtInstance::SetInstance(nullptr); }
  } reset;
  // Removes the texts already there, so that the window's list can be compared as a whole.
  connection->Execute(L"DELETE FROM sl_SzablonUmowyOPrace", nullptr, db::adExecuteNoRecords);
  ComPtr<IErpAppCmd> window;
  ASSERT_EQ(CoCreateInstance(CLSID_HostDictionaryWindowStandIn, nullptr, CLSCTX_ALL, iid_of<IErpAppCmd>(),
                             window.put_void()),
            S_OK);
  auto rows = [](::ui::CDialog& d) {
    std::vector<std::wstring> out;
    auto* list = d.GetDlgItemAs<::ui::CListBox>(kDictionaryRows);
    // Without a list box in the window the result is simply empty.
    for (int i = 0; list && i < list->GetCount(); ++i) out.push_back(list->GetText(i));
    return out;
  };
  {
    ::ui::testing::ScriptedUser user;
    // The steps are written down before Run, which stays in the modal window until the script
    // closes it with IDCANCEL. The first OK is refused because the name is still empty, so the
    // entry's window must still be open for the typing that follows.
    user.Press(kDictionaryAdd)
        .Do(L"the entry's window",
            [](::ui::CDialog& d) { EXPECT_EQ(d.GetWindowText(), L"Treść umowy o pracę"); })
        .Press(IDOK)
        .Do(L"no name: refused, still open",
            [](::ui::CDialog& d) { EXPECT_EQ(d.GetWindowText(), L"Treść umowy o pracę"); })
        .Type(kNameCtrl, L"Umowa zastępstwa")
        .Choose(kKindCtrl, L"na zastępstwo")
        .Type(kTextCtrl, L"{\\rtf1 Umowa <<numer umowy o prace>>}")
        .Press(IDOK)
        .Do(L"added", [&](::ui::CDialog& d) { EXPECT_EQ(rows(d), std::vector<std::wstring>{L"Umowa zastępstwa"}); })
        .Choose(kDictionaryRows, L"Umowa zastępstwa")
        .Press(kDictionaryEdit)
        .Do(L"loaded", [](::ui::CDialog& d) { EXPECT_EQ(d.GetDlgItemText(kNameCtrl), L"Umowa zastępstwa"); })
        .Type(kNameCtrl, L"Umowa na zastępstwo")
        .Press(IDOK)
        .Do(L"changed", [&](::ui::CDialog& d) { EXPECT_EQ(rows(d), std::vector<std::wstring>{L"Umowa na zastępstwo"}); })
        .Press(IDCANCEL);
    // 1037 is the lock type of the employment-contract texts, and here it selects the dictionary
    // to open.
    EXPECT_EQ(window->Run(1037, nullptr, Variant()), S_OK);
  }
  auto row = connection->Execute(L"SELECT sup_Nazwa, sup_Rodzaj, sup_Tekst FROM sl_SzablonUmowyOPrace");
  ASSERT_FALSE(row->EndOfFile());
  EXPECT_EQ(row->Fields()->Item(LONG{0})->Value().to_wstring(), L"Umowa na zastępstwo");
  // The item "na zastępstwo" stands for kind 5. A new entry starts as kind 1, so this shows that
  // the choice was stored.
  EXPECT_EQ(row->Fields()->Item(LONG{1})->Value().to_long(), 5);
  // The text was typed when the entry was added and must survive the later change of name.
  EXPECT_EQ(row->Fields()->Item(LONG{2})->Value().to_wstring(), L"{\\rtf1 Umowa <<numer umowy o prace>>}");
  {
    ::ui::testing::ScriptedUser user;
    // A row has to be chosen first, and the deletion goes ahead only after the question is
    // answered with IDYES.
    user.Choose(kDictionaryRows, L"Umowa na zastępstwo")
        .Press(kDictionaryDelete)
        .Answer(IDYES)
        .Do(L"deleted", [&](::ui::CDialog& d) { EXPECT_TRUE(rows(d).empty()); })
        .Press(IDCANCEL);
    EXPECT_EQ(window->Run(1037, nullptr, Variant()), S_OK);
  }
  EXPECT_EQ(connection->Execute(L"SELECT COUNT(*) FROM sl_SzablonUmowyOPrace")->Fields()->Item(LONG{0})->Value().to_long(),
            0);
  // The pay-component templates have no entry class here: no buttons.
  {
    ::ui::testing::ScriptedUser user;
    // The window still opens for such a dictionary, but its add button must not exist at all.
    user.Do(L"read only", [](::ui::CDialog& d) { EXPECT_EQ(d.GetDlgItem(kDictionaryAdd), nullptr); }).Press(IDCANCEL);
    EXPECT_EQ(window->Run(1029, nullptr, Variant()), S_OK);
  }
}

}  // namespace
}  // namespace host::dictionaries
