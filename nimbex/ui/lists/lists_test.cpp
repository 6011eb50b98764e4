// The received and sent data lists opened as the host opens a module, their
// filter panels run on the company database, their saved state, named
// commands and search modes.
#include "nimbex/ui/lists/lists.h"

#include <gtest/gtest.h>

#include <set>

#include "base/service/cmdhash.h"
#include "host/window.h"
#include "nimbex/sync/sync_testing.h"
#include "platform/com/api.h"
#include "platform/ui/testing.h"
#include "varimo/grid_find.h"

namespace nimbex {
namespace {

using com::ComPtr;
using com::Variant;
using ::ui::testing::ScriptedUser;

// Fixture for one list service and its view type. A derived SetUp names the key column in key_
// before the first Rows call. A test may still add rows of its own before it calls Open, and list
// stays null until Open has run.
template <class Service, class View>
class ListTest : public testing::SyncTest {
 protected:
  void SetUp() override {
    SyncTest::SetUp();
    const DATE today = CBroOleDateTime(2026, 12, 14);
    // Fixes today at 14 December 2026, so the expected rows do not depend on the real date: kDay
    // is that day, kMonth runs from 1 to 31 December and kPreviousMonth is November.
    SetPeriodToday([today] { return today; });
    exec(L"INSERT INTO ui_Modul (uim_Id, uim_IdWzorca, uim_Nazwa, uim_ProgId) VALUES (1, NULL, N'Lista', N'Nimbex.X.1')");
    for (auto [id, name] : {std::pair{-12, L"Kontrahent"}, {-150, L"Magazyn"}, {-197, L"Dane konfiguracyjne"}})
      exec(L"INSERT INTO qv__Obiekt VALUES (" + std::to_wstring(id) + L", N'" + name + L"')");
  }
  void TearDown() override {
    // view is still null when an ASSERT ended Open early. Otherwise the window is closed first,
    // while view and erp still hold their references.
    if (view) view->CloseView();
    view.reset();
    erp.reset();
    // The fixed date is set through a free function, not a member, so an empty function is passed
    // to take it away again before the next test.
    SetPeriodToday({});
    SyncTest::TearDown();
  }
  // Opens the window; the first reading warns of the missing session.
  void Open() {
    ScriptedUser user;
    // This fragment is from the first line of kNoSessionWarning and the one in Rows from its
    // second, so together they touch both lines of the text.
    user.Answer(IDOK, L"Brak ważnej sesji");
    ASSERT_EQ(com::create_instance<Service>(nullptr, IID_IErpService, erp.put_void()), S_OK);
    ASSERT_EQ(erp->SetModuleId(1), S_OK);
    IUnknown* provider = static_cast<IPtxInstance*>(instance.get());
    ASSERT_EQ(erp.template query<IPtxService>()->Init(provider, Variant()), S_OK);
    view = erp.template query<IPtxServiceView>();
    ASSERT_EQ(view->CreateView(static_cast<IPtxWnd*>(&instance->window()), provider), S_OK)
        << ::ui::Utf8(com::take_error_description());
    // list only borrows the view, to let tests call the class directly. The cast yields null, and
    // the next ASSERT fails, when the service created a view of another type.
    list = dynamic_cast<View*>(static_cast<Service*>(erp.get())->GetView());
    ASSERT_NE(list, nullptr);
  }
  // The rows after a refresh: the key and a second column of each.
  std::multiset<std::wstring> Rows(const wchar_t* column) {
    ScriptedUser user;
    // Each refresh shows the warning again, so every call of Rows has to script its own answer
    // before RefreshView.
    user.Answer(IDOK, L"Należy zalogować się do Konta Brontel");
    EXPECT_EQ(list->RefreshView(), S_OK);
    // A multiset because a key can come more than once: a change sent to two branches gives
    // "1:KH5" twice. It also makes the order of the grid's rows irrelevant.
    std::multiset<std::wstring> out;
    CBaseGrid* grid = list->GetGrid();
    for (int r = 0; r < grid->GetDataRowCount(); ++r) {
      Variant key, other;
      grid->GetValueFromRow(r, key_, &key);
      grid->GetValueFromRow(r, column, &other);
      // An empty or null cell is written as "-", so change 6 of the sent list, which gets no
      // identifier, reads "6:-".
      out.insert(key.to_wstring() + L":" + (other.is_empty_or_null() ? L"-" : other.to_wstring()));
    }
    return out;
  }
  const wchar_t* key_ = L"";
  ComPtr<IErpService> erp;
  ComPtr<IPtxServiceView> view;
  View* list = nullptr;
};

class ReceivedListTest : public ListTest<CCoReceivedSvc, CReceivedSvcView> {
 protected:
  void SetUp() override {
    ListTest::SetUp();
    // Set after the base SetUp and before any Rows call, which reads this column as the first half
    // of each entry.
    key_ = L"syr_Id";
    struct Row {
      int id, type, change;
      const wchar_t* date;
      int division;
      const wchar_t* error;
      int packageType;
    };
    // Each row differs from row 1 in what some case filters on: row 2 in type, change, month,
    // sender and error, row 3 in type and day. Row 4 shares the type, sender and day of row 1 and
    // has package type 1, so its absence from the expected lists comes from the package type
    // alone.
    for (const Row& r : {Row{1, -12, 0, L"2026-12-14 10:30:00", 2, nullptr, 0},
                         Row{2, -150, 1, L"2026-11-20 08:00:00", 3, L"zły pakiet", 0},
                         Row{3, -197, 0, L"2026-12-01 00:00:00", 2, nullptr, 4},
                         Row{4, -12, 0, L"2026-12-14 11:00:00", 2, nullptr, 1}})
      exec(L"INSERT INTO sy_SyncReceived (syr_Id, syr_ReceivedDate, syr_Type, syr_ChangeType, syr_Error, "
           L"syr_DivisionId, syr_PackageId, syr_PackageType, syr_SyncStatus) VALUES (" +
           std::to_wstring(r.id) + L", '" + r.date + L"', " + std::to_wstring(r.type) + L", " +
           std::to_wstring(r.change) + L", " + (r.error ? L"N'" + std::wstring(r.error) + L"'" : L"NULL") + L", " +
           std::to_wstring(r.division) + L", N'P" + std::to_wstring(r.id) + L"', " + std::to_wstring(r.packageType) +
           L", 0)");
  }
  CReceivedFilterDlg& Panel() { return *dynamic_cast<CReceivedFilterDlg*>(list->GetFilterPane()); }
};

TEST_F(ReceivedListTest, ThePanelsConditionsSelectTheirRows) {
  Open();
  EXPECT_EQ(list->GetCaptionText(), L"Synchronizacja oddział-centrala - dane przychodzące");
  struct Case {
    LONG objectType, changeType, sender, state, period;
    std::multiset<std::wstring> rows;
  };
  // State 1 selects the row with an error text and 0 those without one. kAllDictionaries keeps
  // -150 but not -12 or -197. Sender 2 in the previous month gives nothing because both of its
  // listed rows are from December, while sender 3 has the one of 20 November.
  const Case cases[] = {
      // This month by default; confirmations and commands never.
      {kAnyObjectType, kAnyValue, kAnyValue, kAnyValue, period::kMonth, {L"1:Oddział 2", L"3:Oddział 2"}},
      {kAnyObjectType, kAnyValue, kAnyValue, kAnyValue, period::kNone, {L"1:Oddział 2", L"2:Oddział 3", L"3:Oddział 2"}},
      {kAnyObjectType, kAnyValue, kAnyValue, kAnyValue, period::kDay, {L"1:Oddział 2"}},
      {kAnyObjectType, kAnyValue, kAnyValue, 1, period::kNone, {L"2:Oddział 3"}},
      {kAnyObjectType, kAnyValue, kAnyValue, 0, period::kNone, {L"1:Oddział 2", L"3:Oddział 2"}},
      {kAllDictionaries, kAnyValue, kAnyValue, kAnyValue, period::kNone, {L"2:Oddział 3"}},
      {-197, kAnyValue, kAnyValue, kAnyValue, period::kNone, {L"3:Oddział 2"}},
      {-12, kAnyValue, kAnyValue, kAnyValue, period::kNone, {L"1:Oddział 2"}},
      {kAnyObjectType, 1, kAnyValue, kAnyValue, period::kNone, {L"2:Oddział 3"}},
      {kAnyObjectType, kAnyValue, 2, kAnyValue, period::kPreviousMonth, {}},
      {kAnyObjectType, kAnyValue, 3, kAnyValue, period::kPreviousMonth, {L"2:Oddział 3"}},
  };
  // Every case sets all five values, so nothing is carried over from the case before and the order
  // of the cases does not matter.
  for (const Case& c : cases) {
    auto& p = Panel();
    p.objectType = c.objectType;
    p.changeType = c.changeType;
    p.sender = c.sender;
    p.state = c.state;
    p.Period().SetKind(c.period);
    // The condition is printed on failure, which shows at once whether the panel or the list's own
    // query is at fault.
    EXPECT_EQ(Rows(L"so_Nazwa"), c.rows) << p.BuildFilterSql();
  }
  // The last case left sender 3 and the previous month behind. After the reset only the current
  // month may remain in the condition. DATEADD over DATEDIFF cuts off the time, so a package of 31
  // December at 15:00 compares as midnight and still meets the upper bound.
  Panel().ResetFilter();
  EXPECT_EQ(Panel().BuildFilterSql(),
            L"DATEADD(dd, DATEDIFF(dd, 0, syr_ReceivedDate), 0)>='2026-12-01 00:00:00' AND DATEADD(dd, DATEDIFF(dd, 0, "
            L"syr_ReceivedDate), 0)<='2026-12-31 00:00:00'");
}

// Two independent panels without a parent window are enough for the saved state; the list itself
// is opened only for the named commands.
TEST_F(ReceivedListTest, TheStateComesBackAsSavedAndTheNamedCommandsByName) {
  CReceivedFilterDlg a(nullptr);
  // All values differ from their any-value, so each one adds to the condition and a value lost in
  // the stream would show in the comparison. State 0 is a real choice here, since any is -2.
  a.objectType = -197;
  a.changeType = 1;
  a.sender = 3;
  a.state = 0;
  a.Period().SetKind(period::kAnyPeriod);
  a.Period().SetChosenDays(CBroOleDateTime(2026, 1, 5), CBroOleDateTime(2026, 2, 6));
  ComPtr<IStream> s;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, s.put()), S_OK);
  a.SaveFilterState(s.get());
  ULONGLONG size = 0;
  // A seek by 0 from the current position moves nothing and reports how many bytes were written.
  s->Seek(0, STREAM_SEEK_CUR, &size);
  // Four LONG values make 16 bytes and the period kind 4. The other 24 belong to the chosen days,
  // which this kind of period stores as well. A change of these sizes alters the saved layout.
  EXPECT_EQ(size, 16u + 4u + 24u);
  // Writing left the position at the end, so the stream must be rewound before the second panel
  // can read it.
  s->Seek(0, STREAM_SEEK_SET, nullptr);
  CReceivedFilterDlg b(nullptr);
  b.LoadFilterState(s.get(), 1);
  EXPECT_EQ(b.BuildFilterSql(), a.BuildFilterSql());
  // Equal conditions alone would also pass if both panels had dropped the chosen days, so the last
  // day is looked for by its date.
  EXPECT_NE(b.BuildFilterSql().find(L"'2026-02-06 00:00:00'"), std::wstring::npos);

  // Named commands: found by the hash of the upper-cased name, in any case.
  Open();
  auto* svc = static_cast<CCoReceivedSvc*>(erp.get());
  struct Case {
    const wchar_t* name;
    UINT command;
  };
  // The names vary in case on purpose. Command 0 marks a name that must not be found; for it
  // ResolveCommand has to return false and cmd is not looked at.
  for (const Case& c : {Case{L"usuń obiekt", ID_PTX_OBJECT_DELETE}, Case{L"POPRAW OBIEKT", ID_PTX_OBJECT_EDIT},
                        Case{L"Pokaż obiekt", ID_PTX_OBJECT_SHOW}, Case{L"Dodaj obiekt", 0}}) {
    UINT cmd = 0;
    EXPECT_EQ(svc->ResolveCommand(1, c.name, &cmd), c.command != 0) << ::ui::Utf8(c.name);
    if (c.command) {
      EXPECT_EQ(cmd, c.command);
    }
  }
  // The hash over the code-page bytes taken as signed: "USUŃ OBIEKT", Ń = 0xD1.
  uint32_t h = 0;
  // The sign matters: 0xD1 is -47 as a signed byte. After "USU" the hash is 95389, and the next
  // step gives 33 * 95389 - 47 = 3147790, where an unsigned byte would give 3148046. Later steps
  // wrap modulo 2^32.
  for (int8_t b : {'U', 'S', 'U', static_cast<char>(0xD1), ' ', 'O', 'B', 'I', 'E', 'K', 'T'})
    h = 33 * h + static_cast<uint32_t>(static_cast<int32_t>(b));
  const auto table = svc->GetNamedCommands();
  // Reads the entry by position, so reordering the command table breaks this check even when the
  // lookup by name still works.
  EXPECT_EQ(table[2].nHash, h);
}

TEST_F(ReceivedListTest, SearchModesBindTheTypedText) {
  // The doubled apostrophe is SQL notation; the stored name is O'Brien i S-ka. Row 2 then gets
  // this sender, which is why the search for "Oddział" expects only 1, 3 and 4.
  exec(L"INSERT INTO sl_Oddzialy VALUES (5, N'B5', N'O''Brien i S-ka', 105, 1)");
  exec(L"UPDATE sy_SyncReceived SET syr_DivisionId = 5 WHERE syr_Id = 2");
  Open();
  const varimo::GridFindParam* modes = list->GetFindParameters();
  ASSERT_NE(modes[0].lpszQuery, nullptr);
  EXPECT_STREQ(modes[0].lpszCaption, L"według nadawcy");
  EXPECT_STREQ(list->GetSelectParameters()[2].lpszHint, L"Wybierz według identyfikatora obiektu");
  struct Case {
    int mode;
    const wchar_t* typed;
    std::set<LONG> ids;
  };
  // The typed apostrophe needs no doubling, and text that looks like SQL is compared as a name and
  // matches none. Mode 1 finds the package ids P1 to P4, row 4 included: the search query does not
  // leave out package type 1 as the list does.
  const Case cases[] = {{0, L"O'Br", {2}}, {0, L"Oddział", {1, 3, 4}}, {0, L"' OR 1=1 --", {}},
                        {1, L"P", {1, 2, 3, 4}}, {1, L"P3", {3}}, {2, L"%", {}}};
  for (const Case& c : cases) {
    // BuildFindQuery keeps the typed text in params, apart from the statement. The query runs
    // straight on the connection, and its first field must be the row's key.
    const varimo::BoundQuery q = varimo::BuildFindQuery(modes[c.mode], c.typed);
    std::set<LONG> ids;
    for (auto rs = conn()->Execute(q.text, q.params); !rs->EndOfFile(); rs->MoveNext())
      ids.insert(rs->Fields()->Item(LONG{0})->Value().to_long());
    EXPECT_EQ(ids, c.ids) << ::ui::Utf8(c.typed);
  }
}

class SendListTest : public ListTest<CCoSendSvc, CSendSvcView> {
 protected:
  void SetUp() override {
    ListTest::SetUp();
    key_ = L"syc_Id";
    // These two symbols are what the identifier expression should find: KH5 for object 5 of type
    // -12, and TW7 for object 7 of type -197 with extended type 4.
    exec(L"INSERT INTO kh__Kontrahent (kh_Id, kh_Symbol) VALUES (5, N'KH5')");
    exec(L"INSERT INTO tw__Towar (tw_Id, tw_Symbol) VALUES (7, N'TW7')");
    struct Change {
      int id, type;
      const wchar_t* typeEx;
      int object, block;
    };
    // Changes 3, 4 and 7 are there to be left out: one is blocked, one has type -52 and one gets
    // no status row. Change 5 has an extended type that falls to "Inne", and change 6 a type
    // without an identifier. The id is also the last digit of the date, so ids here must stay
    // between 1 and 9.
    for (const Change& c : {Change{1, -12, L"NULL", 5, 0}, Change{2, -197, L"4", 7, 0}, Change{3, -12, L"NULL", 5, 1},
                            Change{4, -52, L"NULL", 1, 0}, Change{5, -197, L"9", 1, 0}, Change{6, -999, L"NULL", 1, 0},
                            Change{7, -12, L"NULL", 5, 0}})
      exec(L"INSERT INTO sy_SyncObjectChange (syc_Id, syc_ObjectType, syc_ObjectTypeEx, syc_ObjectId, syc_SyncId, "
           L"syc_ChangeType, syc_ChangeDate, syc_ChangeOwner, syc_PackageId, syc_BlockSync) VALUES (" +
           std::to_wstring(c.id) + L", " + std::to_wstring(c.type) + L", " + c.typeEx + L", " +
           std::to_wstring(c.object) + L", N'S" + std::to_wstring(c.id) + L"', 0, '2026-12-0" + std::to_wstring(c.id) +
           L" 09:00:00', 1, N'K" + std::to_wstring(c.id) + L"', " + std::to_wstring(c.block) + L")");
    struct Status {
      int id, change, division, sync;
      const wchar_t* syncDate;
      int confirmation;
      const wchar_t* confirmationDate;
    };
    // Change 1 has two branches and so gives two rows. Changes 3 and 4 do get a target, so only
    // the block and the type can exclude them. Status 3 is marked as sent but has no send date,
    // which separates a filter on the status from one on the date.
    for (const Status& s : {Status{1, 1, 2, 1, L"'2026-12-10 12:00:00'", 2, L"'2026-12-10 12:05:00'"},
                            Status{2, 1, 3, 0, L"NULL", 0, L"NULL"}, Status{3, 2, 2, 1, L"NULL", 3, L"'2026-12-12 08:00:00'"},
                            Status{4, 3, 2, 0, L"NULL", 0, L"NULL"}, Status{5, 4, 2, 0, L"NULL", 0, L"NULL"},
                            Status{6, 5, 3, 0, L"NULL", 0, L"NULL"}, Status{7, 6, 2, 0, L"NULL", 0, L"NULL"}})
      exec(L"INSERT INTO sy_SyncObjectChangeStatus VALUES (" + std::to_wstring(s.id) + L", " +
           std::to_wstring(s.change) + L", " + std::to_wstring(s.division) + L", " + std::to_wstring(s.sync) + L", " +
           s.syncDate + L", " + std::to_wstring(s.confirmation) + L", " + s.confirmationDate + L", NULL)");
  }
  CSendFilterDlg& Panel() { return *dynamic_cast<CSendFilterDlg*>(list->GetFilterPane()); }
};

TEST_F(SendListTest, ANumberingParameterShowsTheNameOfItsDocumentKind) {
  // Both rows have np_Typ 3 and differ in np_DefiniowalnyId. The change below refers to object 3,
  // which is no np_Id here, so the name is found through np_Typ, and the second row must not
  // double the change.
  exec(L"INSERT INTO nr_Parametr (np_Id, np_Typ, np_DefiniowalnyId) VALUES (1, 3, 0), (2, 3, 7)");
  for (int id : {8, 9})
    exec(L"INSERT INTO sy_SyncObjectChange (syc_Id, syc_ObjectType, syc_ObjectTypeEx, syc_ObjectId, syc_SyncId, "
         L"syc_ChangeType, syc_ChangeDate, syc_ChangeOwner, syc_PackageId, syc_BlockSync) VALUES (" +
         std::to_wstring(id) + L", -188, NULL, " + (id == 8 ? L"3" : L"44") + L", N'S" + std::to_wstring(id) +
         L"', 0, '2026-12-08 09:00:00', 1, N'K" + std::to_wstring(id) + L"', 0)");
  exec(L"INSERT INTO sy_SyncObjectChangeStatus VALUES (8, 8, 2, 0, NULL, 0, NULL, NULL), "
       L"(9, 9, 2, 0, NULL, 0, NULL, NULL)");
  Open();
  const std::multiset<std::wstring> rows = Rows(L"Identifier");
  // A count of exactly 1 also catches a join that would repeat the change for each parameter row.
  EXPECT_EQ(rows.count(L"8:Lista płac"), 1u);
  // a kind without its parameter row names nothing
  EXPECT_EQ(rows.count(L"9:-"), 1u);
}

TEST_F(SendListTest, OneRowPerChangeAndBranchNeverTheBlockedOnesAndTheirNumbers) {
  Open();
  // Blocked (3), types -52 to -55 (4) and changes without a target (7) never.
  EXPECT_EQ(Rows(L"Identifier"), (std::multiset<std::wstring>{L"1:KH5", L"1:KH5", L"2:Stan magazynowy towaru TW7",
                                                               L"5:Inne", L"6:-"}));
  struct Case {
    std::function<void(CSendFilterDlg&)> set;
    std::multiset<std::wstring> rows;
  };
  // A row without a date passes the send and confirmation periods: change 1 for branch 3 stays
  // under kDay, while its row for branch 2, sent on 10 December, goes. The creation period drops
  // everything for November, since all changes were made in December.
  const Case cases[] = {
      // Today as the send date still keeps what was never sent.
      {[](CSendFilterDlg& p) { p.Sent().SetKind(period::kDay); }, {L"1:Oddział 3", L"2:Oddział 2", L"5:Oddział 3", L"6:Oddział 2"}},
      {[](CSendFilterDlg& p) { p.Confirmed().SetKind(period::kDay); },
       {L"1:Oddział 3", L"5:Oddział 3", L"6:Oddział 2"}},
      {[](CSendFilterDlg& p) { p.confirmation = 3; }, {L"2:Oddział 2"}},
      {[](CSendFilterDlg& p) { p.target = 3; }, {L"1:Oddział 3", L"5:Oddział 3"}},
      {[](CSendFilterDlg& p) { p.syncStatus = 1; }, {L"1:Oddział 2", L"2:Oddział 2"}},
      {[](CSendFilterDlg& p) { p.owner = 2; }, {}},
      {[](CSendFilterDlg& p) { p.objectType = -12; }, {L"1:Oddział 2", L"1:Oddział 3"}},
      {[](CSendFilterDlg& p) { p.objectType = kSystemChangeType; }, {L"2:Oddział 2", L"5:Oddział 3"}},
      {[](CSendFilterDlg& p) { p.Created().SetKind(period::kPreviousMonth); }, {}},
  };
  for (const Case& c : cases) {
    // A case sets a single value, so the panel is reset first to keep the filter of the case
    // before from narrowing this one.
    Panel().ResetFilter();
    c.set(Panel());
    EXPECT_EQ(Rows(L"OddzialAdresat.so_Nazwa"), c.rows) << Panel().BuildFilterSql();
  }
  // A reset puts every value back to any.
  Panel().owner = 3;
  Panel().Sent().SetKind(period::kYear);
  Panel().ResetFilter();
  CSendFilterDlg fresh(nullptr);
  // Compared with a newly built panel, so the constructor and ResetFilter must agree on the
  // defaults.
  EXPECT_EQ(Panel().BuildFilterSql(), fresh.BuildFilterSql());
}

TEST_F(SendListTest, TheStateHoldsSixValuesAndThreePeriods) {
  // The three periods are of different kinds, because the kind decides how much is stored: one
  // with chosen days and two without.
  CSendFilterDlg a(nullptr);
  a.objectType = 1;
  a.changeType = 0;
  a.syncStatus = 1;
  a.confirmation = 2;
  a.target = 3;
  a.owner = 2;
  a.Created().SetKind(period::kAnyMonth);
  a.Created().SetChosenDays(CBroOleDateTime(2026, 3, 1), CBroOleDateTime(2026, 3, 31));
  a.Sent().SetKind(period::kLast7Days);
  a.Confirmed().SetKind(period::kNone);
  ComPtr<IStream> s;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, s.put()), S_OK);
  a.SaveFilterState(s.get());
  ULONGLONG size = 0;
  s->Seek(0, STREAM_SEEK_CUR, &size);
  // Six LONG values make 24 bytes. The creation period takes 28, its kind and the chosen days, and
  // the other two only 4 each for the kind.
  EXPECT_EQ(size, 24u + 28u + 4u + 4u);
  s->Seek(0, STREAM_SEEK_SET, nullptr);
  CSendFilterDlg b(nullptr);
  b.LoadFilterState(s.get(), 1);
  EXPECT_EQ(b.BuildFilterSql(), a.BuildFilterSql());
  // A period of kind kNone adds nothing to the condition, so the comparison above cannot tell
  // whether it was restored; the kind is checked directly.
  EXPECT_EQ(b.Confirmed().GetKind(), period::kNone);
}

}  // namespace
}  // namespace nimbex
