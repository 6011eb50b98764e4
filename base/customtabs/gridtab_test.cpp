// Script-added grid tabs: the query, the user's filter state in the view
// configuration, the named filters registered with the host's definition,
// and a tab added through an object window's automation face.
#include <gtest/gtest.h>

#include "base/customtabs/customtabs_testing.h"
#include "base/service/gridbase.h"
#include "base/customtabs/gridtab_testing.h"
#include "base/service/propsheet.h"
#include "host/customtabs/griddef.h"
#include "host/payroll/calls.h"
#include "platform/ui/testing.h"

namespace {

using gridtab::testing::NamedFilterInfo;
using gridtab::testing::NamedFilters;
using Filters = std::vector<std::pair<std::wstring, std::wstring>>;

// A grid tab whose filter state is a text; what it was given to load is kept.
class TestGrid final : public CCustomGridBase {
 public:
  // The arguments are reordered for the base, which takes the caption first and the key fourth.
  // The temporary strings live until the base constructor returns.
  TestGrid(const wchar_t* sql, SAFEARRAY* filters, const wchar_t* key = L"faktury", const wchar_t* caption = L"Faktury",
           IUnknown* instance = nullptr)
      : CCustomGridBase(com::Bstr(caption).get(), com::Bstr(sql).get(), filters, com::Bstr(key).get(), instance) {}

  // One entry per LoadFilters call. An empty entry means a stream that held no bytes, which is a
  // different case from "none".
  std::vector<std::string> loaded;   // "none" for no stream
  // The bytes SaveFilters writes. Loading does not change them, so a grid that loaded something
  // else still saves this text unless the test sets it.
  std::string state = "stan";
  bool fail_load = false;

  void LoadFilters(IStream* stream) override {
    if (!stream) {
      loaded.push_back("none");
      return;
    }
    std::string bytes;
    // A state longer than 64 bytes is gathered over several reads. A short read may still return a
    // success code, so the end is recognised by a count of zero, and a failed read ends the loop
    // as well.
    char b[64];
    ULONG n = 0;
    while (SUCCEEDED(stream->Read(b, sizeof b, &n)) && n) bytes.append(b, n);
    // Recorded before the throw below, so a test with fail_load set can still see what was handed
    // over.
    loaded.push_back(bytes);
    if (fail_load) throw com::com_error(E_FAIL, L"unreadable");
  }
  // With an empty state this is a write of zero bytes; AnEmptyStateIsStoredAsNoBytes depends on
  // that going through without an error.
  void SaveFilters(IStream* stream) override {
    ULONG n = 0;
    com::throw_if_failed(stream->Write(state.data(), static_cast<ULONG>(state.size()), &n));
  }
};

class GridTabTest : public customtabs::testing::Database {
 protected:
  // The base has to run first because exec needs its open database. Recorded calls and injected
  // failures are cleared last, so a test starts with an empty call list.
  void SetUp() override {
    Database::SetUp();
    exec(L"CREATE TABLE tst_Faktura (tf_Id int PRIMARY KEY, tf_Numer nvarchar(40) NOT NULL, tf_Kwota money NULL, "
         L"tf_Opis nvarchar(40) NULL)");
    // The amounts carry the expected numbers of the tests: 10.50 + 20.25 gives the sum 30.75,
    // "tf_Kwota > 15" matches row 2 alone, and the NULL in row 3 matches neither that nor a
    // comparison with zero.
    exec(L"INSERT INTO tst_Faktura VALUES (1, N'F/1', 10.50, N'a'), (2, N'F/2', 20.25, N'b'), (3, N'F/3', NULL, N'c')");
    host::payroll::clear_calls();
    host::payroll::clear_failures();
  }
  // A test that stops at a failed ASSERT skips its own clear_failures, so the injected failure is
  // removed here before the next test can meet it.
  void TearDown() override {
    host::payroll::clear_failures();
    Database::TearDown();
  }

  // The definition's calls in order: "item 5" (IPtxItem slot 5), "def 17".
  static std::vector<std::string> Calls() {
    std::vector<std::string> out;
    // Calls to other host classes are left out. Whatever was not made through IPtxItem is labelled
    // "def", so a further interface on this class would also appear under that label.
    for (const auto& c : host::payroll::calls(CLSID_CustomGridDefinition))
      out.push_back((c.itf == IID_IPtxItem ? "item " : "def ") + std::to_string(c.slot));
    return out;
  }
  // The stored filters of the key: name=value#id, in name order.
  std::vector<std::wstring> Stored(const wchar_t* key = L"faktury") {
    std::vector<std::wstring> out;
    // The join leaves out filters whose definition row is missing, and an unknown key gives an
    // empty list. Tests index the result by position, so they rely on the name order.
    auto rs = connection->Execute(
        L"SELECT f.grf_Nazwa, f.grf_Wartosc, f.grf_Id FROM fo_SiatkaFiltr f JOIN fo_SiatkaDefinicja d "
        L"ON d.fsd_Id = f.grf_IdDefinicji WHERE d.fsd_Klucz = ? ORDER BY f.grf_Nazwa",
        {com::Variant(key)});
    for (; !rs->EndOfFile(); rs->MoveNext()) {
      auto f = rs->Fields();
      // For example "Duże=tf_Kwota > 15#7" for a filter stored under id 7. The id is kept in the
      // text so that comparing two lists also shows whether a row was replaced.
      out.push_back(f->Item(LONG{0})->Value().to_wstring() + L"=" + f->Item(LONG{1})->Value().to_wstring() + L"#" +
                    f->Item(LONG{2})->Value().to_wstring());
    }
    return out;
  }
  // Reads the first column of the first row without checking that there is one, so the query must
  // return a row. COUNT does so even on an empty table.
  LONG Scalar(const std::wstring& sql) { return connection->Execute(sql)->Fields()->Item(LONG{0})->Value().to_long(); }
  // Cuts at the first '#', so names and values used in these tests must not contain one. Without a
  // '#', npos + 1 wraps to 0 and the whole text comes back.
  static std::wstring IdOf(const std::wstring& stored) { return stored.substr(stored.find(L'#') + 1); }
};

// SafeArrayDestroy also releases the elements, so the strings inside an array need no separate
// clean-up.
struct SafeArrayDeleter {
  void operator()(SAFEARRAY* sa) const { SafeArrayDestroy(sa); }
};
using Array = std::unique_ptr<SAFEARRAY, SafeArrayDeleter>;

TEST_F(GridTabTest, TheConstructorTakesTheTextsTheUserAndOnlyRecordArraysOfFilters) {
  {
    TestGrid g(L"SELECT tf_Id FROM tst_Faktura", nullptr);
    EXPECT_EQ(g.GetSql(), L"SELECT tf_Id FROM tst_Faktura") << "a text without the tag is kept";
    EXPECT_EQ(g.GetSection(), L"Zakladka.faktury");
    EXPECT_EQ(g.GetCaption(), L"Faktury");
    // No instance was passed, and the user is then 1. Rows in the view configuration are looked up
    // under this id in the later tests.
    EXPECT_EQ(g.GetUserId(), 1);
    EXPECT_TRUE(g.GetNamedFilters().empty());
  }
  // Both tags are replaced, and the replacement brings its own parentheses; the second tag
  // therefore ends up in two pairs, its own and those of the query.
  TestGrid tagged(L"SELECT tf_Id FROM tst_Faktura WHERE {filtr} OR ({filtr})", nullptr);
  EXPECT_EQ(tagged.GetSql(), L"SELECT tf_Id FROM tst_Faktura WHERE (1 = 1 AND 0 = 0) OR ((1 = 1 AND 0 = 0))");

  Array records(NamedFilters({{L"Duże", L"tf_Kwota > 15"}, {L"Bez kwoty", L"tf_Kwota IS NULL"}}));
  TestGrid named(L"SELECT 1", records.get());
  EXPECT_EQ(named.GetNamedFilters(), (Filters{{L"Duże", L"tf_Kwota > 15"}, {L"Bez kwoty", L"tf_Kwota IS NULL"}}));

  // Texts in pairs, variants, and records in two dimensions are not read.
  Array texts(SafeArrayCreateVector(VT_BSTR, 0, 2));
  LONG i = 0;
  com::Bstr a(L"Duże"), b(L"tf_Kwota > 15");
  // SafeArrayPutElement stores a copy of the string, so a and b keep ownership of theirs.
  SafeArrayPutElement(texts.get(), &i, a.get());
  i = 1;
  SafeArrayPutElement(texts.get(), &i, b.get());
  Array variants(SafeArrayCreateVector(VT_VARIANT, 0, 2));
  // Each bound is an element count followed by a lower bound, so this is a 1 by 2 array. Its
  // record type is the right one, which leaves the number of dimensions as the reason it is not
  // read.
  SAFEARRAYBOUND two[2] = {{1, 0}, {2, 0}};
  Array square(SafeArrayCreateEx(VT_RECORD, 2, two, NamedFilterInfo()));
  for (SAFEARRAY* other : {texts.get(), variants.get(), square.get()}) {
    TestGrid g(L"SELECT 1", other);
    EXPECT_TRUE(g.GetNamedFilters().empty());
  }
}

TEST_F(GridTabTest, TheGridShowsTheQueryWithASummaryRowForAmounts) {
  TestGrid g(L"SELECT tf_Id, tf_Numer, tf_Kwota FROM tst_Faktura WHERE {filtr} ORDER BY tf_Id", nullptr);
  g.CreateGrid(nullptr);
  ASSERT_NE(g.GetContainer().GetGrid(), nullptr);
  EXPECT_EQ(g.GetContainer().GetGrid()->GetDataRowCount(), 3) << "the condition keeps every row";
  EXPECT_EQ(g.GetContainer().GetConfigName(), L"faktury");
  EXPECT_EQ(g.GetContainer().GetTitle(), L"CustomGrid");
  EXPECT_TRUE(g.GetContainer().GetSummaryGrid());
  EXPECT_TRUE(g.GetColumnConfig().m_bSummary);
  CY sum{};
  // The column number counts from 1 here: tf_Kwota is the third column of the query.
  ASSERT_EQ(g.GetContainer().GetSummaryValue(3, &sum), S_OK);
  // CY holds an amount times 10,000, so 10.50 + 20.25 = 30.75 becomes 307500. The NULL amount adds
  // nothing.
  EXPECT_EQ(sum.int64, 307500);
  VARIANT v;
  VariantInit(&v);
  // Rows count from 0, unlike the summary column above, so row 1 is the second invoice, F/2.
  ASSERT_TRUE(g.GetContainer().GetGrid()->GetValueFromRow(1, L"tf_Numer", &v));
  EXPECT_EQ(com::Variant::attach(v).to_wstring(), L"F/2");

  TestGrid plain(L"SELECT tf_Id, tf_Numer FROM tst_Faktura WHERE tf_Id > 1", nullptr, L"numery");
  plain.CreateGrid(nullptr);
  ASSERT_NE(plain.GetContainer().GetGrid(), nullptr);
  EXPECT_EQ(plain.GetContainer().GetGrid()->GetDataRowCount(), 2);
  EXPECT_FALSE(plain.GetContainer().GetSummaryGrid()) << "no amount column";
  EXPECT_FALSE(plain.GetColumnConfig().m_bSummary);
}

TEST_F(GridTabTest, AQueryThatCannotBeOpenedShowsNoGridAndRegistersNothing) {
  TestGrid g(L"SELECT nic FROM tst_Brak", nullptr);
  g.CreateGrid(nullptr);
  EXPECT_EQ(g.GetContainer().GetGrid(), nullptr);
  EXPECT_TRUE(g.GetContainer().GetConfigName().empty());
  // Not even "none" is recorded: LoadFilters is not called at all when the query fails, as opposed
  // to being called without a stream.
  EXPECT_TRUE(g.loaded.empty());
  EXPECT_TRUE(Calls().empty());
}

TEST_F(GridTabTest, TheFilterStateIsInsertedOnceAndThenOnlyItsBytesChange) {
  {
    // The quote in the key checks that it reaches the database intact. In the SQL texts below it
    // is written doubled, so 'Zakladka.o''key' stands for the section Zakladka.o'key.
    TestGrid g(L"SELECT tf_Id FROM tst_Faktura", nullptr, L"o'key");
    g.CreateGrid(nullptr);
    EXPECT_EQ(g.loaded, std::vector<std::string>{"none"}) << "no stored state yet";
    g.SaveViewFilters();
  }
  EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM vwcg_Konfiguracja WHERE vwcg_Section = 'Zakladka.o''key' AND vwcg_User = 1"),
            1);
  // Three bytes, 7, 8 and 9, are put into the layout column of the same row. If saving the filters
  // replaced the row instead of updating one column, the length check further down would no longer
  // find 3.
  com::Variant layout;
  layout.vt = VT_ARRAY | VT_UI1;
  layout.parray = SafeArrayCreateVector(VT_UI1, 0, 3);
  for (LONG i = 0; i < 3; ++i) {
    BYTE b = static_cast<BYTE>(7 + i);
    SafeArrayPutElement(layout.parray, &i, &b);
  }
  connection->Execute(L"UPDATE vwcg_Konfiguracja SET vwcg_ViewData = ? WHERE vwcg_Section = 'Zakladka.o''key'",
                      {layout});
  {
    TestGrid g(L"SELECT tf_Id FROM tst_Faktura", nullptr, L"o'key");
    g.CreateGrid(nullptr);
    EXPECT_EQ(g.loaded, std::vector<std::string>{"stan"});
    g.state = "inny stan";
    g.SaveViewFilters();
  }
  // Counted over the whole table, so a second row under a different section or user would be
  // noticed too.
  EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM vwcg_Konfiguracja"), 1);
  EXPECT_EQ(Scalar(L"SELECT LEN(vwcg_ViewData) FROM vwcg_Konfiguracja WHERE vwcg_Section = 'Zakladka.o''key'"), 3)
      << "the layout is left alone";
  TestGrid again(L"SELECT tf_Id FROM tst_Faktura", nullptr, L"o'key");
  again.CreateGrid(nullptr);
  EXPECT_EQ(again.loaded, std::vector<std::string>{"inny stan"});

  // Another user of the same tab starts without a state.
  exec(L"INSERT INTO host_Uzytkownik (hus_Id, hus_Login, hus_Nazwa) VALUES (2, N'druga', N'Druga')");
  // The user row is inserted before this, and the second instance is opened for user 2 on the same
  // database file. The stored state of user 1 is present at this point, so "none" shows that the
  // lookup includes the user.
  auto second = host::HostInstance::Open(db.path(), 2);
  TestGrid other(L"SELECT tf_Id FROM tst_Faktura", nullptr, L"o'key", L"Faktury", static_cast<IPtxInstance*>(second.get()));
  EXPECT_EQ(other.GetUserId(), 2);
  other.CreateGrid(nullptr);
  EXPECT_EQ(other.loaded, std::vector<std::string>{"none"});
}

TEST_F(GridTabTest, AnEmptyStateIsStoredAsNoBytes) {
  {
    TestGrid g(L"SELECT tf_Id FROM tst_Faktura", nullptr);
    // The row must still be written. The next grid then gets an empty stream, recorded as "",
    // while a missing row would have given "none".
    g.state.clear();
    g.SaveViewFilters();
  }
  EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM vwcg_Konfiguracja WHERE vwcg_Section = 'Zakladka.faktury' AND vwcg_User = 1"),
            1);
  TestGrid g(L"SELECT tf_Id FROM tst_Faktura", nullptr);
  g.CreateGrid(nullptr);
  EXPECT_EQ(g.loaded, std::vector<std::string>{""});
}

TEST_F(GridTabTest, AStateThatCannotBeReadLeavesTheGridWorking) {
  connection->Execute(L"INSERT INTO vwcg_Konfiguracja (vwcg_Section, vwcg_User, vwcg_FiltersData) VALUES "
                      L"('Zakladka.faktury', 1, NULL)");
  TestGrid g(L"SELECT tf_Id, tf_Numer FROM tst_Faktura", nullptr);
  // The row exists, so LoadFilters receives a stream and throws after recording it. The exception
  // must stay inside CreateGrid, or the checks below would not be reached.
  g.fail_load = true;
  g.CreateGrid(nullptr);
  EXPECT_EQ(g.loaded, std::vector<std::string>{""}) << "a NULL state is an empty stream";
  ASSERT_NE(g.GetContainer().GetGrid(), nullptr);
  EXPECT_EQ(g.GetContainer().GetGrid()->GetDataRowCount(), 3);
}

TEST_F(GridTabTest, AnUnknownTabIsCreatedAtTheHostBeforeItsFiltersAreAdded) {
  Array filters(NamedFilters({{L"Duże", L"tf_Kwota > 15"}, {L"Bez kwoty", L"tf_Kwota IS NULL"}}));
  TestGrid g(L"SELECT tf_Id FROM tst_Faktura", filters.get());
  EXPECT_EQ(g.SyncHostDefinition(), S_OK);
  // The lookup "item 5" finds nothing, so "item 4" starts a new definition, four "def" calls fill
  // it and "item 9" saves it. That save has to come first, because filters can be added only to a
  // saved definition. Each of the two filters then takes "def 6" and "def 3", and a second save,
  // framed by "item 7" and "item 8", closes the run.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"item 5", "item 4", "def 17", "def 19", "def 21", "def 23", "item 9",
                                                "def 11", "def 6", "def 3", "def 6", "def 3", "item 7", "item 9",
                                                "item 8"}));
  auto rs = connection->Execute(
      L"SELECT fsd_Nazwa, fsd_Grupa, fsd_Wlasciwosc, fsd_Zapisy FROM fo_SiatkaDefinicja WHERE fsd_Klucz = 'faktury'");
  ASSERT_FALSE(rs->EndOfFile());
  auto f = rs->Fields();
  EXPECT_EQ(f->Item(LONG{0})->Value().to_wstring(), L"Faktury");
  EXPECT_EQ(f->Item(LONG{1})->Value().to_wstring(), L"Zakładka");
  EXPECT_EQ(f->Item(LONG{2})->Value().to_long(), 0);
  EXPECT_EQ(f->Item(LONG{3})->Value().to_long(), 2) << "made, then saved for its filters";
  const auto stored = Stored();
  // An ASSERT, because the lines below index the list. The ids are cut off before comparing, since
  // the database assigns them.
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored[0].substr(0, stored[0].find(L'#')), L"Bez kwoty=tf_Kwota IS NULL");
  EXPECT_EQ(stored[1].substr(0, stored[1].find(L'#')), L"Duże=tf_Kwota > 15");
}

TEST_F(GridTabTest, ChangedFiltersAreReplacedAndUnchangedOnesLeftAlone) {
  Array first(NamedFilters({{L"Duże", L"tf_Kwota > 15"}, {L"Bez kwoty", L"tf_Kwota IS NULL"}, {L"Stary", L"1 = 0"}}));
  ASSERT_EQ(TestGrid(L"SELECT 1", first.get()).SyncHostDefinition(), S_OK);
  const auto before = Stored();
  ASSERT_EQ(before.size(), 3u);
  // The baseline for the save counter. Later checks compare with it, so they do not depend on how
  // many saves the first registration took.
  const LONG saves = Scalar(L"SELECT fsd_Zapisy FROM fo_SiatkaDefinicja");

  // "Duże" changes its value, "Bez kwoty" stays, "Stary" goes, "Nowy" comes.
  host::payroll::clear_calls();
  Array second(NamedFilters({{L"Duże", L"tf_Kwota > 20"}, {L"Bez kwoty", L"tf_Kwota IS NULL"}, {L"Nowy", L"1 = 1"}}));
  ASSERT_EQ(TestGrid(L"SELECT 1", second.get()).SyncHostDefinition(), S_OK);
  const auto after = Stored();
  ASSERT_EQ(after.size(), 3u);
  // In name order "Bez kwoty" comes first and "Duże" second in both lists, so positions 0 and 1
  // can be compared directly. Position 2 was "Stary" and is now "Nowy".
  EXPECT_EQ(after[0], before[0]) << "unchanged: same value, same id";
  EXPECT_EQ(after[1].substr(0, after[1].find(L'#')), L"Duże=tf_Kwota > 20");
  EXPECT_NE(IdOf(after[1]), IdOf(before[1])) << "deleted and added again";
  EXPECT_EQ(after[2].substr(0, after[2].find(L'#')), L"Nowy=1 = 1");
  // The first "def 7" removes "Stary". "Duże" is looked up, deleted and added ("def 6", "def 7",
  // "def 3"), "Bez kwoty" is looked up and left, and "Nowy" is looked up and added. A single save
  // covers all the changes.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"item 5", "def 11", "def 7", "def 6", "def 7", "def 3", "def 6", "def 6",
                                                "def 3", "item 7", "item 9", "item 8"}));
  EXPECT_EQ(Scalar(L"SELECT fsd_Zapisy FROM fo_SiatkaDefinicja"), saves + 1);

  // The same filters again: nothing deleted, added or saved.
  host::payroll::clear_calls();
  ASSERT_EQ(TestGrid(L"SELECT 1", second.get()).SyncHostDefinition(), S_OK);
  // One lookup for each of the three filters and nothing else. The closing "item 7", "item 9",
  // "item 8" are missing because nothing changed.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"item 5", "def 11", "def 6", "def 6", "def 6"}));
  EXPECT_EQ(Stored(), after);
  EXPECT_EQ(Scalar(L"SELECT fsd_Zapisy FROM fo_SiatkaDefinicja"), saves + 1);

  // Filters handed over in a form that is not read: every stored one goes.
  Array texts(SafeArrayCreateVector(VT_BSTR, 0, 2));
  // An unreadable array counts as an empty list, not as "leave the filters as they are", so a
  // script that passes the wrong form loses the registered filters.
  ASSERT_EQ(TestGrid(L"SELECT 1", texts.get()).SyncHostDefinition(), S_OK);
  EXPECT_TRUE(Stored().empty());
}

TEST_F(GridTabTest, AFailingRegistrationStopsQuietlyAndTheTabWorks) {
  using host::payroll::fail_call;
  Array filters(NamedFilters({{L"Duże", L"tf_Kwota > 15"}}));
  // One injected failure: the interface and slot that fail, and the calls expected up to and
  // including the failing one.
  struct Case {
    const char* what;
    const IID* itf;
    int slot;
    std::vector<std::string> calls;
  } cases[] = {
      {"New", &IID_IPtxItem, 4, {"item 5", "item 4"}},
      {"the caption", &IID_ICustomGridDefinition, 21, {"item 5", "item 4", "def 17", "def 19", "def 21"}},
      {"the first save", &IID_IPtxItem, 9, {"item 5", "item 4", "def 17", "def 19", "def 21", "def 23", "item 9"}},
  };
  // The cases can share a database because none of them leaves a definition behind, which the
  // COUNT check confirms. Each one therefore starts again with a lookup that finds nothing.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host::payroll::clear_calls();
    fail_call(CLSID_CustomGridDefinition, *c.itf, c.slot, E_FAIL);
    TestGrid g(L"SELECT tf_Id, tf_Numer FROM tst_Faktura", filters.get());
    g.CreateGrid(nullptr);
    EXPECT_EQ(Calls(), c.calls);
    ASSERT_NE(g.GetContainer().GetGrid(), nullptr);
    EXPECT_EQ(g.GetContainer().GetGrid()->GetDataRowCount(), 3);
    // Even when the first save itself fails, no half-made definition row remains.
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM fo_SiatkaDefinicja"), 0);
    host::payroll::clear_failures();
  }

  // A failing filter call ends the registration with its code, unsaved.
  host::payroll::clear_calls();
  // Here the definition is made and saved, and the failure comes while adding the filter. "def 3"
  // being the last call shows that the closing save is not attempted.
  fail_call(CLSID_CustomGridDefinition, IID_ICustomGridDefinition, 3, E_ACCESSDENIED);
  TestGrid g(L"SELECT 1", filters.get());
  EXPECT_EQ(g.SyncHostDefinition(), E_ACCESSDENIED);
  const auto calls = Calls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back(), "def 3");
  host::payroll::clear_failures();

  // Without the host's class the tab still shows its rows.
  revoke_classes();
  // This part comes last because the host's class is gone from here on. SyncHostDefinition passes
  // the activation error on, while CreateGrid shows the rows regardless.
  TestGrid alone(L"SELECT tf_Id, tf_Numer FROM tst_Faktura", filters.get());
  EXPECT_EQ(alone.SyncHostDefinition(), REGDB_E_CLASSNOTREG);
  alone.CreateGrid(nullptr);
  ASSERT_NE(alone.GetContainer().GetGrid(), nullptr);
  EXPECT_EQ(alone.GetContainer().GetGrid()->GetDataRowCount(), 3);
}

TEST_F(GridTabTest, TheHostDefinitionIsFoundByItsKeyBlockOnly) {
  com::ComPtr<IPtxItem> item;
  ASSERT_EQ(CoCreateInstance(CLSID_CustomGridDefinition, nullptr, CLSCTX_ALL, IID_IPtxItem, item.put_void()), S_OK);
  auto def = item.query<ICustomGridDefinition>();
  ASSERT_TRUE(def);
  auto factory = instance.query<IPtxDataFactory>();
  // A filter row refers to its definition by id, and nothing has been created or saved yet.
  EXPECT_EQ(def->AddNamedFilter(com::Bstr(L"x").get(), com::Bstr(L"1 = 1").get()), E_UNEXPECTED) << "before a save";
  ASSERT_EQ(item->New(factory.get(), com::Variant()), S_OK);
  ASSERT_EQ(def->SetKey(com::Bstr(L"klucz").get()), S_OK);
  ASSERT_EQ(item->Save(), S_OK);

  com::Bstr key(L"klucz");
  CustomGridDefinitionKey block;
  block.key = key.get();
  VARIANT byref;
  VariantInit(&byref);
  // The variant carries just the address of the block, so the changes to block.key and
  // block.reserved below take effect in the next Load without touching byref. The strings must
  // outlive those calls.
  byref.vt = VT_BYREF;
  byref.byref = &block;
  EXPECT_EQ(item->Load(factory.get(), byref), S_OK);
  // A value no stored filter would be expected to have: S_FALSE has to leave the output untouched,
  // so -1 must still be there afterwards.
  LONG id = -1;
  com::Bstr value;
  EXPECT_EQ(def->FindNamedFilter(com::Bstr(L"x").get(), &id, value.put()), S_FALSE);
  EXPECT_EQ(id, -1);
  com::Bstr other(L"inny");
  block.key = other.get();
  EXPECT_EQ(item->Load(factory.get(), byref), E_INVALIDARG) << "an unknown key";
  block.key = key.get();
  // The key is valid again here, so the reserved field is the one thing that can cause the
  // refusal.
  block.reserved = 1;
  EXPECT_EQ(item->Load(factory.get(), byref), E_INVALIDARG) << "a block that is not the key block";
  EXPECT_EQ(item->Load(factory.get(), com::Variant(LONG{1})), E_INVALIDARG) << "an id";
}

TEST_F(GridTabTest, ATabAddedThroughTheWindowsAutomationFaceShowsItsGrid) {
  CPtxObjectPropertyDlg sheet(nullptr, ui::testing::SheetTemplate(L"Obiekt"), nullptr);
  sheet.SetHostInstance(static_cast<IPtxInstance*>(instance.get()));
  Array filters(NamedFilters({{L"Duże", L"tf_Kwota > 15"}}));
  {
    ui::testing::ScriptedUser user;
    // The step is queued now and runs once DoModal has the window open. An ASSERT inside it leaves
    // just this lambda, after which the script goes on to cancel the window.
    user.Do(L"the script adds a grid tab",
            [&](ui::CDialog&) {
              CPtxObjectPropertyOkno* tabs = sheet.GetTabHandler();
              ASSERT_NE(tabs, nullptr);
              CCustomGridObjectPropPage* page = nullptr;
              ASSERT_EQ(tabs->AddGridTab(com::Bstr(L"Faktury").get(),
                                         com::Bstr(L"SELECT tf_Id, tf_Numer, tf_Kwota FROM tst_Faktura WHERE {filtr}").get(),
                                         filters.get(), com::Bstr(L"faktury").get(), &page),
                        S_OK);
              ASSERT_NE(page, nullptr);
              EXPECT_EQ(page->GetTabCaption(), L"Faktury");
              // The new tab is the window's first page, index 0. The grid is checked after the
              // page has been activated, not straight after AddGridTab.
              ASSERT_EQ(tabs->SetActivePage(0), S_OK);
              ASSERT_NE(page->GetContainer().GetGrid(), nullptr);
              EXPECT_EQ(page->GetContainer().GetGrid()->GetDataRowCount(), 3);
              EXPECT_EQ(page->GetContainer().GetGrid()->GetParent(), page) << "in the page, in place of its holder";
              EXPECT_EQ(page->SetActiveFilter(L"Duże"), S_OK);
              // The filter goes in where the query has its {filtr} tag. Of 10.50, 20.25 and NULL,
              // just 20.25 is above 15.
              EXPECT_EQ(page->GetContainer().GetGrid()->GetDataRowCount(), 1);
            })
        .Cancel();
    sheet.DoModal();
  }
  EXPECT_EQ(Stored().size(), 1u) << "its named filter registered";
  // Nothing here calls SaveViewFilters, so the row must come from closing the window, even though
  // it was closed with Cancel.
  EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM vwcg_Konfiguracja WHERE vwcg_Section = 'Zakladka.faktury' AND vwcg_User = 1"),
            1)
      << "its filter state kept when the page closed";
}

// The host's filter panel offers the tab's named filters; the one chosen
// narrows the rows, is kept when the page closes and narrows them again
// when the tab is opened next; a name that names nothing and a condition
// the rows cannot take are refused with all rows shown.
TEST_F(GridTabTest, AFilterChosenInTheHostsPanelNarrowsTheRowsAndIsRestored) {
  // Two saved filters under the same key, one for user 1, who runs the test, and one for user 2.
  // The first must be selectable by name, the second must not.
  exec(L"INSERT INTO host_FiltrZapisany VALUES (N'faktury', 1, N'Moje', N'tf_Opis = ''b''')");
  exec(L"INSERT INTO host_FiltrZapisany VALUES (N'faktury', 2, N'Cudze', N'tf_Id = 1')");
  // The last three must be refused: an unknown column, a second statement after the condition, and
  // a text that closes a parenthesis it did not open. Put in parentheses, the last would read
  // (tf_Kwota > 0) OR (1 = 1) and match every row.
  const Filters named = {{L"Duże", L"tf_Kwota > 15"},
                         {L"Opis a", L"tf_Opis = 'a'"},
                         {L"Bez kolumny", L"tf_Brak > 1"},
                         {L"Dopisek", L"tf_Kwota > 0; DELETE FROM tst_Faktura"},
                         {L"Nawias", L"tf_Kwota > 0) OR (1 = 1"}};
  // Opens the object's window with the tab as a script adds it; body runs on
  // its page, the steps of the windows it opens are added by more.
  auto open = [&](const std::function<void(CCustomGridObjectPropPage&)>& body, ui::testing::ScriptedUser& user,
                  const std::function<void()>& more = [] {}) {
    CPtxObjectPropertyDlg sheet(nullptr, ui::testing::SheetTemplate(L"Obiekt"), nullptr);
    sheet.SetHostInstance(static_cast<IPtxInstance*>(instance.get()));
    Array filters(NamedFilters(named));
    user.Do(L"the script adds the tab",
            [&](ui::CDialog&) {
              CCustomGridObjectPropPage* page = nullptr;
              ASSERT_EQ(sheet.GetTabHandler()->AddGridTab(
                            com::Bstr(L"Faktury").get(),
                            com::Bstr(L"SELECT tf_Id, tf_Numer, tf_Kwota, tf_Opis FROM tst_Faktura ORDER BY tf_Id").get(),
                            filters.get(), com::Bstr(L"faktury").get(), &page),
                        S_OK);
              ASSERT_EQ(sheet.GetTabHandler()->SetActivePage(0), S_OK);
              ASSERT_NE(page->GetContainer().GetGrid(), nullptr);
              body(*page);
            });
    // Steps are taken in the order they are queued, so those for further windows must stand
    // between the page's step and the final Cancel.
    more();
    user.Cancel();
    // The queued steps hold references to body, page filters and sheet; they run inside this call,
    // while those are still alive.
    sheet.DoModal();
  };
  auto rows = [](CCustomGridObjectPropPage& page) { return page.GetContainer().GetGrid()->GetDataRowCount(); };

  std::vector<std::wstring> offered;
  {
    ui::testing::ScriptedUser user;
    open(
        [&](CCustomGridObjectPropPage& page) {
          EXPECT_EQ(rows(page), 3);
          // The press opens the panel, which the next queued step answers while this one is still
          // waiting. When it returns, the choice has been applied and can be checked at once.
          ui::user::Press(page, CCustomGridObjectPropPage::kFilterButton);
          EXPECT_EQ(page.GetActiveFilter(), L"Duże");
          EXPECT_EQ(rows(page), 1) << "only the amount above 15";
        },
        user, [&] {
          user.Do(L"the host's panel",
                  [&](ui::CDialog& panel) {
                    EXPECT_EQ(panel.GetWindowText(), L"Filtry");
                    auto* list = panel.GetDlgItemAs<ui::CListBox>(host::customtabs::kFilterPanelList);
                    ASSERT_NE(list, nullptr);
                    for (int i = 0; i < list->GetCount(); ++i) offered.push_back(list->GetText(i));
                  })
              .Choose(host::customtabs::kFilterPanelList, L"Duże")
              .Press(IDOK);
        });
  }
  // The entry for all rows comes first, then the named filters in the order the script gave them,
  // not by name. "Moje" is not listed, though it can be set by name below.
  EXPECT_EQ(offered, (std::vector<std::wstring>{L"(wszystkie wiersze)", L"Duże", L"Opis a", L"Bez kolumny", L"Dopisek",
                                                L"Nawias"}));

  // Opened again: the kept choice narrows the rows; other choices by name.
  const struct {
    const wchar_t* name;
    HRESULT hr;
    int rows;
    const wchar_t* why;  // part of the refusal's text
  } cases[] = {
      {L"Opis a", S_OK, 1, nullptr},
      {L"Moje", S_OK, 1, nullptr},  // the user's own saved filter of the key
      {L"", S_OK, 3, nullptr},
      {L"Nieznany", E_INVALIDARG, 3, L"nie ma filtra „Nieznany”"},
      {L"Cudze", E_INVALIDARG, 3, L"nie ma filtra"},  // another user's
      {L"Bez kolumny", E_INVALIDARG, 3, L"nie odpowiada kolumnom zakładki"},
      {L"Dopisek", E_INVALIDARG, 3, L"nie odpowiada kolumnom zakładki"},
      {L"Nawias", E_INVALIDARG, 3, L"nie odpowiada kolumnom zakładki"},
  };
  {
    ui::testing::ScriptedUser user;
    open(
        [&](CCustomGridObjectPropPage& page) {
          EXPECT_EQ(page.GetActiveFilter(), L"Duże");
          EXPECT_EQ(rows(page), 1);
          for (const auto& c : cases) {
            SCOPED_TRACE(::testing::Message() << "filter #" << (&c - cases));
            // Starting each case from one visible row makes a refusal observable: the rows go from
            // 1 back to 3 and the active name becomes empty, so the earlier filter does not stay
            // in force.
            ASSERT_EQ(page.SetActiveFilter(L"Duże"), S_OK);
            EXPECT_EQ(page.SetActiveFilter(c.name), c.hr);
            // Taken right after the call it belongs to, and in the successful cases too, so that
            // no text is carried over into the next case.
            const std::wstring why = com::take_error_description();
            if (c.why) EXPECT_NE(why.find(c.why), std::wstring::npos);
            EXPECT_EQ(rows(page), c.rows);
            EXPECT_EQ(page.GetActiveFilter(), c.hr == S_OK ? std::wstring(c.name) : std::wstring());
          }
          // Leaves a known choice for the window to keep on closing; the last part of the test
          // depends on it being "Opis a".
          ASSERT_EQ(page.SetActiveFilter(L"Opis a"), S_OK);
        },
        user);
  }
  // The condition with the DELETE was set above, and the table must still have its three rows.
  EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM tst_Faktura"), 3);

  // A kept choice whose condition no longer fits the rows is dropped.
  exec(L"UPDATE fo_SiatkaFiltr SET grf_Wartosc = N'tf_Brak = 1' WHERE grf_Nazwa = N'Opis a'");
  {
    ui::testing::ScriptedUser user;
    open(
        [&](CCustomGridObjectPropPage& page) {
          // The tab is still added with the old condition for "Opis a"; just the stored text was
          // changed to name a missing column. Opening must end with no active filter and three
          // rows instead of an error or an empty grid.
          EXPECT_EQ(page.GetActiveFilter(), L"");
          EXPECT_EQ(rows(page), 3);
        },
        user);
  }
}

}  // namespace
