// The payouts module window: its filter condition over the period and
// category table with an injected today, the stored state in its three
// sizes, the master-detail link, the enabling rule of every command, the
// menus, and the window made by its ProgID over a company with two lists.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/service/filterpanel.h"
#include "host/accounting/accounting.h"
#include "host/itf/dictionaries.h"
#include "host/window.h"
#include "payroll/print/hostprint.h"
#include "place/payroll/datelists_dlg.h"
#include "place/payroll/payouts_svc.h"
#include "platform/db/internal.h"
#include "place/payroll/payroll_testing.h"
#include "platform/com/api.h"
#include "platform/ui/menu.h"
#include "platform/ui/testing.h"
#include "varimo/dlg_period.h"
#include "varimo/gridrows_testing.h"

namespace vedor::payroll {
namespace {

using com::ComPtr;
using com::Variant;
namespace ids = wyplaty_ids;
namespace pk = wyplaty_period;
using testing::day;

// With a null handle the stream allocates its own memory, and TRUE lets it free that memory at the
// last release, so the returned pointer is the whole of what a test has to hold.
ComPtr<IStream> make_stream() {
  ComPtr<IStream> s;
  EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, s.put()), S_OK);
  return s;
}
// Seeking to the end yields the byte count. The seek back to the start matters just as much:
// writing leaves the position at the end, where a following load would find nothing to read. Some
// tests call this for the rewind alone and drop the size.
ULONGLONG size_and_rewind(IStream* s) {
  ULONGLONG size = 0;
  s->Seek(0, STREAM_SEEK_END, &size);
  s->Seek(0, STREAM_SEEK_SET, nullptr);
  return size;
}

// The condition is built from the public fields and the injected today, without a created window.
// All three dates are set before the loop and stay set, so a case also fails if a date that does
// not belong to its kind gets into the text.
TEST(PayoutsFilter, TheConditionOverCategoryAndPeriod) {
  CWyplatyFilterDlg f(nullptr);
  f.SetToday([] { return static_cast<DATE>(CBroOleDateTime(2026, 5, 14)); });
  f.from = CBroOleDateTime(2026, 1, 2);
  f.to = CBroOleDateTime(2026, 3, 31);
  f.month = CBroOleDateTime(2025, 11, 1);
  // The injected today has no time part, so its literal ends in midnight. The month, quarter and
  // year kinds share it and differ in the DateDiff unit alone.
  const std::wstring today = L"'2026-05-14 00:00:00'";
  struct Case {
    LONG category;
    LONG kind;
    std::wstring sql;
  };
  // The category part comes first, and AND appears just where both parts exist, so no filter at
  // all gives an empty string rather than a dangling keyword. No category is tested with Is Null,
  // since an equality with NULL never holds in SQL. The free period includes both its end days.
  // The comparison is by exact text, down to the lower-case lp_data of the second bound.
  const Case cases[] = {
      {kAnyCategory, pk::kNone, L""},
      {7, pk::kNone, L"lp_IdKategorii=7"},
      {kNoCategory, pk::kNone, L"lp_IdKategorii Is Null"},
      {kNoCategory, pk::kYear, L"lp_IdKategorii Is Null AND DateDiff(year,lp_Data," + today + L")=0"},
      {kAnyCategory, pk::kMonth, L"DateDiff(month,lp_Data," + today + L")=0"},
      {7, pk::kQuarter, L"lp_IdKategorii=7 AND DateDiff(quarter,lp_Data," + today + L")=0"},
      {kAnyCategory, pk::kAnyPeriod, L"lp_Data >= '2026-01-02 00:00:00' AND lp_data <= '2026-03-31 00:00:00'"},
      {kAnyCategory, pk::kAnyMonth, L"DateDiff(month,lp_Data,'2025-11-01 00:00:00')=0"},
  };
  for (const Case& c : cases) {
    f.category = c.category;
    f.kind = c.kind;
    EXPECT_EQ(f.BuildFilterSql(), c.sql) << c.category << " " << c.kind;
  }
}

// The reset takes its dates from the injected today: for 14 May 2026 the month becomes 1 May,
// while both ends of the period become the 14th itself. The texts below build on these values, so
// the order of the assignments counts.
TEST(PayoutsFilter, DefaultsAndThePeriodTexts) {
  CWyplatyFilterDlg f(nullptr);
  f.SetToday([] { return static_cast<DATE>(CBroOleDateTime(2026, 5, 14)); });
  f.ResetFilter();
  EXPECT_EQ(f.kind, pk::kYear);
  EXPECT_EQ(f.category, kAnyCategory);
  EXPECT_EQ(f.month, CBroOleDateTime(2026, 5, 1));
  EXPECT_EQ(f.from, CBroOleDateTime(2026, 5, 14));
  EXPECT_EQ(f.to, CBroOleDateTime(2026, 5, 14));
  EXPECT_EQ(f.PeriodText(), L"bieżący rok");
  // PeriodText follows the fields at once, with no reload of the panel. The start is still 14 May
  // from the reset, so only the end has to be set for the two-date text.
  f.kind = pk::kAnyPeriod;
  f.to = CBroOleDateTime(2026, 6, 30);
  EXPECT_EQ(f.PeriodText(), L"od 2026-05-14 do 2026-06-30");
  // The month is still 1 May 2026 from the reset; the text names month and year and leaves out the
  // day.
  f.kind = pk::kAnyMonth;
  EXPECT_EQ(f.PeriodText(), L"Maj 2026");
  f.kind = pk::kNone;
  EXPECT_EQ(f.PeriodText(), L"(nieokreślony)");
}

// Kind and category are two 4-byte numbers, which gives the 8 bytes of the simple kinds. A stored
// date adds 12: one for a chosen month makes 8 + 12 = 20, two for a period make 8 + 24 = 32. A
// change of these sizes or of their order would make states that users have already stored
// unreadable.
TEST(PayoutsFilter, TheStoredStateInItsThreeSizes) {
  struct Case {
    LONG kind;
    ULONGLONG bytes;
  };
  for (const Case c : {Case{pk::kNone, 8}, Case{pk::kMonth, 8}, Case{pk::kQuarter, 8}, Case{pk::kYear, 8},
                       Case{pk::kAnyMonth, 20}, Case{pk::kAnyPeriod, 32}}) {
    // The writing panel gets all its dates whatever the kind, while the reading one starts from
    // its defaults. Equal conditions at the end therefore show that the dates this kind needs came
    // through the stream, without asking that the unneeded ones do.
    CWyplatyFilterDlg a(nullptr);
    a.kind = c.kind;
    a.category = 7;
    a.month = CBroOleDateTime(2024, 2, 1);
    a.from = CBroOleDateTime(2024, 1, 5);
    a.to = CBroOleDateTime(2024, 4, 6);
    auto s = make_stream();
    a.SaveFilterState(s.get());
    EXPECT_EQ(size_and_rewind(s.get()), c.bytes) << c.kind;
    CWyplatyFilterDlg b(nullptr);
    b.LoadFilterState(s.get(), 1);
    EXPECT_EQ(b.kind, c.kind);
    EXPECT_EQ(b.category, 7);
    EXPECT_EQ(b.BuildFilterSql(), a.BuildFilterSql());
  }
  // A state cut after the kind keeps the kind read and the rest as it was.
  auto cut = make_stream();
  // Just the four bytes of the kind are written. The kind comes first in the state, so it can
  // still be read when the category after it is missing.
  WriteStateLong(cut.get(), pk::kMonth);
  size_and_rewind(cut.get());
  CWyplatyFilterDlg c(nullptr);
  c.LoadFilterState(cut.get(), 1);
  EXPECT_EQ(c.kind, pk::kMonth);
  // The category could not be read, so it keeps the default it had before the load.
  EXPECT_EQ(c.category, kAnyCategory);
  EXPECT_EQ(c.GetFilterText(), L"bieżący miesiąc");
  // A kind the panel does not offer is not taken, nor anything after it;
  // the text still tells the period the condition holds.
  for (LONG kind : {LONG{0x02000000}, LONG{-1}, LONG{16}}) {
    // Of the three values, 16 is the telling one: it lies between kYear (15) and kAnyPeriod (18),
    // so a mere range check from 0 to 20 would let it through. The kinds have to be matched one by
    // one.
    auto bad = make_stream();
    WriteStateLong(bad.get(), kind);
    WriteStateLong(bad.get(), 7);
    size_and_rewind(bad.get());
    CWyplatyFilterDlg d(nullptr);
    // Starting from kMonth instead of the default kYear tells a kind that was kept from one that
    // was reset.
    d.kind = pk::kMonth;
    d.LoadFilterState(bad.get(), 1);
    EXPECT_EQ(d.kind, pk::kMonth) << kind;
    // The stream does hold a valid 7 after the bad kind. It must not be taken, because after an
    // unknown kind there is no telling how the rest is laid out.
    EXPECT_EQ(d.category, kAnyCategory) << kind;
    EXPECT_EQ(d.GetFilterText(), L"bieżący miesiąc") << kind;
  }
}

// Two dialogs in a row: the first is accepted and sets kind and text, the second is cancelled and
// must leave kind, month and text as the first one left them.
TEST(PayoutsFilter, ACancelledMonthDialogKeepsTheMonthAndTheText) {
  CWyplatyFilterDlg f(nullptr);
  f.month = CBroOleDateTime(2024, 2, 1);
  f.kind = pk::kYear;
  {
    // The answers are queued before the call, because the month dialog is modal and runs inside
    // ChoosePeriod. The inner block ends this script before the next one begins.
    ui::testing::ScriptedUser user;
    user.Press(IDOK);
    f.ChoosePeriod(pk::kAnyMonth);
  }
  const std::wstring before = f.GetFilterText();
  EXPECT_EQ(before, L"Luty 2024");
  // Sets the month anew, so the check after the cancelled dialog compares with a known date
  // however the accepted one stored it.
  f.month = CBroOleDateTime(2024, 2, 1);
  {
    ui::testing::ScriptedUser user;
    user.Cancel();
    f.ChoosePeriod(pk::kAnyMonth);
  }
  EXPECT_EQ(f.kind, pk::kAnyMonth);
  EXPECT_EQ(f.month, CBroOleDateTime(2024, 2, 1));
  EXPECT_EQ(f.GetFilterText(), before);
}

// A popup's items as "id text" lines, separators as "-".
std::vector<std::wstring> popup_lines(const ui::CMenu& popup) {
  std::vector<std::wstring> out;
  // The captions keep their ampersands and the shortcut after the tab, so a changed mnemonic or
  // key hint fails the comparison as well.
  for (const auto& item : popup.Items())
    out.push_back(item.flags & MF_SEPARATOR ? L"-" : std::to_wstring(item.id) + L" " + item.text);
  return out;
}

// Popups are reached by position, not by id, so their order is part of what the module promises.
// Moving one would attach the parameter entries or a grid's context menu to the wrong popup.
TEST(PayoutsMenus, TheServiceMenuParametersAndThePrintDropDown) {
  CCoWyplatySvc service;
  ui::CMenu menu;
  ASSERT_TRUE(service.GetModuleMenu(&menu));
  ASSERT_EQ(menu.GetMenuItemCount(), 3);
  EXPECT_EQ(menu.Items()[0].text, L"&Lista płac");
  EXPECT_EQ(menu.Items()[1].text, L"W&ypłata");
  EXPECT_EQ(menu.Items()[2].text, L"&Operacje");
  EXPECT_EQ(popup_lines(*menu.GetSubMenu(1)),
            (std::vector<std::wstring>{L"16774 &Dodaj wypłatę\tInsert", L"16775 &Popraw wypłatę\tEnter",
                                       L"16776 &Usuń wypłatę\tDelete", L"16777 Po&każ wypłatę\tF3"}));
  // Starts at a value that is no position, so the 2 below can only come from the call.
  int position = -1;
  const auto entries = service.GetParameterMenu(&position);
  EXPECT_EQ(position, 2);
  ASSERT_EQ(entries.size(), 4u);
  // The fourth entry differs from the other three: it is not opened as an object and carries a
  // number as its parameter, which is read here through a Variant.
  EXPECT_EQ(entries[3].clsid, CLSID_HostCategories);
  EXPECT_EQ(Variant(entries[3].parameter).to_long(), 1003);
  EXPECT_FALSE(entries[3].asObject);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(entries[i].asObject);
  ui::CMenu context = WyplatyContextMenu();
  // The drop-down of the print link is a popup of the context menu too, taken at position 3. The
  // blank at the end of the payout transfer's caption belongs to the text compared.
  EXPECT_EQ(popup_lines(*context.GetSubMenu(ids::kPrintPopup)),
            (std::vector<std::wstring>{L"16602 &Pełną listę płac", L"16603 &Kasową listę płac",
                                       L"16501 Przelew do &wypłaty ", L"16500 Przelewy do &listy płac"}));
  // These two captions are never meant for the user; they prove that the position constants 4 and
  // 5 point at the popup of the right grid.
  EXPECT_EQ(context.Items()[ids::kListsPopup].text, L"GridLista Popup");
  EXPECT_EQ(context.Items()[ids::kPayoutsPopup].text, L"GridWyplaty Popup");
  const auto toolbar = service.GetToolbarButtons();
  ASSERT_EQ(toolbar.size(), 4u);
  EXPECT_STREQ(toolbar[0].lpszText, L"Dodaj (Insert)");
}

// Runs the real module window over a small company. SetUp fills the tables but opens nothing, so a
// test can still change rows before it calls Open, and TearDown copes with a test that never
// opened the window.
class PayoutsWindow : public testing::CalculatedPayrollFixture {
 public:
  static void SetUpTestSuite() {
    CalculatedPayrollFixture::SetUpTestSuite();
    // One registration serves the whole suite, which is why its cookie is static. It is made after
    // the base has set up and revoked before the base tears down.
    accounting_cookie = host::accounting::register_accounting();
  }
  static void TearDownTestSuite() {
    com::revoke_class(accounting_cookie);
    CalculatedPayrollFixture::TearDownTestSuite();
  }
  static inline DWORD accounting_cookie = 0;

 protected:
  void SetUp() override {
    CalculatedPayrollFixture::SetUp();
    // The window takes today from the clock and its default filter is the current year, so the
    // lists are dated relative to the running year. Fixed dates would drop out of the filter when
    // the year changes.
    const int year = CBroOleDateTime::GetCurrentDate().GetYear();
    employee(1, L"Nowak", L"Jan");
    employee(2, L"Kowalska", L"Anna");
    contract(1, 1, day(2019, 1, 1));
    contract(2, 2, day(2019, 1, 1));
    exec(L"INSERT INTO sl_Kategoria (kat_Id, kat_Nazwa) VALUES (7, N'Biuro')");
    // Lists 1 and 2 fall in January and February of this year, so 2 is always the later month. The
    // cancellation of approvals and the month offered by the date dialogs depend on that order.
    list(1, day(year, 1, 1), true, false);
    list(2, day(year, 2, 1), true, false);
    list(3, day(year - 2, 2, 1), true, false);  // outside "bieżący rok"
    exec(L"UPDATE pl_ListaPlac SET lp_IdKategorii = 7 WHERE lp_Id = 2");
    // A payout's id begins with the number of its list. List 1 has two payouts and list 2 a single
    // one, which the tests of the last payout rely on.
    payout(11, 1, 1);
    payout(12, 1, 2);
    payout(21, 2, 1);
    payout(31, 3, 1);
    // Open passes this row's id to SetModuleId, and the row ties the module to the ProgID that
    // Open resolves.
    exec(L"INSERT INTO ui_Modul (uim_Id, uim_IdWzorca, uim_Nazwa, uim_ProgId) VALUES (1, NULL, N'Wypłaty', "
         L"N'Lomeo.Wyplaty.1')");
  }
  // The order matters: the view is closed while its service still lives, then both references go,
  // and the base releases what they worked on last. After this the raw window pointer must not be
  // used.
  void TearDown() override {
    if (view) view->CloseView();
    view.reset();
    erp.reset();
    CalculatedPayrollFixture::TearDown();
  }
  // Follows a host's path: ProgID to class id, instance, module id, Init with the database
  // provider, then the view inside the test window. It uses EXPECT because gtest's ASSERT macros
  // need a function returning void; callers assert the returned HRESULT instead.
  HRESULT Open() {
    CLSID clsid{};
    EXPECT_EQ(CLSIDFromProgID(L"Lomeo.Wyplaty.1", &clsid), S_OK);
    EXPECT_EQ(clsid, CLSID_CoWyplatySvc);
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IErpService, erp.put_void()), S_OK);
    EXPECT_EQ(erp->SetModuleId(1), S_OK);
    EXPECT_EQ(erp.query<IPtxService>()->Init(provider(), Variant()), S_OK);
    view = erp.query<IPtxServiceView>();
    const HRESULT hr = view->CreateView(static_cast<IPtxWnd*>(&instance->window()), provider());
    // Takes away an error text the creation may have left, so it is not mistaken later for that of
    // another call.
    com::take_error_description();
    // The pointer is borrowed from the service's view and owns nothing. It is set on success
    // alone, and a second Open in the same test replaces it with the new view's.
    if (SUCCEEDED(hr)) window = dynamic_cast<CWyplatySvcView*>(dynamic_cast<CCoWyplatySvc*>(erp.get())->GetView());
    return hr;
  }
  // Shares its name with the namespace alias ids. Both work side by side because the lookup of a
  // name before :: ignores functions: ids(grid) calls this one, ids::kNewList means the namespace.
  static std::set<LONG> ids(CBaseGrid* grid) {
    return varimo::testing::RowIdSet(grid);
  }
  // A negative result means that no row has this id; the pick helpers check for it before they use
  // the number.
  int row_of(CBaseGrid* grid, LONG id) { return grid->FindRow(Variant(int32_t{id})); }
  // Picks the row the way a user does, so the payouts below follow as they would in the program;
  // an empty string back means the click was possible. A failed ASSERT leaves just this helper,
  // and the test goes on.
  void pick_list(LONG id) {
    CBaseGrid* g = window->GetList1().GetGrid();
    ASSERT_GE(row_of(g, id), 0);
    EXPECT_EQ(g->UserPickRow(row_of(g, id)), L"");
  }
  // Asks the window about each command in the module's own table, so a command added there is
  // covered without a change here.
  std::map<UINT, bool> enabled() {
    std::map<UINT, bool> out;
    for (const WyplatyCommand& c : WyplatyCommands()) out[c.id] = window->IsEnabled(c.id);
    return out;
  }
  // Reading also empties the sink, so each call returns what was told since the previous one. A
  // test that skips a call finds the old messages in its next check. A message with a title and no
  // text ends in a colon and a blank, as the approval's does.
  std::vector<std::wstring> messages() {
    std::vector<std::wstring> out;
    for (const auto& m : instance->sink().messages()) out.push_back(m.title + L": " + m.text);
    instance->sink().clear();
    return out;
  }
  // Adds a row that forbids one right with a text of its own. The refusal stays in force until the
  // row is deleted, so a test puts it after the steps that still need the right.
  void refuse(LONG number) {
    exec(L"INSERT INTO host_Uprawnienie (hu_Rodzaj, hu_Numer, hu_Dozwolone, hu_Komunikat) VALUES (0, " +
         std::to_wstring(number) + L", 0, N'Brak prawa.')");
  }
  // The payouts grid holds just the current list's rows, so the list must be picked first. Unlike
  // pick_list this sets the row directly, without a user's click.
  void pick_payout(LONG id) {
    CBaseGrid* g = window->GetList2().GetGrid();
    ASSERT_GE(row_of(g, id), 0);
    ASSERT_TRUE(g->SetCurrentRow(row_of(g, id)));
  }
  // Here count returns the single value of the query, which is the flag itself and not a number of
  // rows. The hand-over states are read the same way further down.
  bool approved(LONG list) { return count(L"SELECT lp_Zatwierdzona FROM pl_ListaPlac WHERE lp_Id = " + std::to_wstring(list)) != 0; }
  ComPtr<IErpService> erp;
  ComPtr<IPtxServiceView> view;
  // Not owned, and valid from a successful Open until the view is closed.
  CWyplatySvcView* window = nullptr;
};

TEST_F(PayoutsWindow, TheListsOfTheYearAboveAndThePayoutsOfTheCurrentListBelow) {
  ASSERT_EQ(Open(), S_OK);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->GetCaptionText(), L"Wypłaty");
  EXPECT_EQ(window->GetList1().GetTitle(), L"Listy płac");
  EXPECT_EQ(window->GetList2().GetTitle(), L"Wypłaty");
  // List 3 is dated two years back and falls outside the default period of the current year.
  EXPECT_EQ(ids(window->GetList1().GetGrid()), (std::set<LONG>{1, 2}));
  // Picking a list is enough to change the payouts below; no refresh is called between the two
  // picks.
  pick_list(1);
  EXPECT_EQ(window->GetDetailFilter(), L"wyp_IdListyPlac=1");
  EXPECT_EQ(ids(window->GetList2().GetGrid()), (std::set<LONG>{11, 12}));
  pick_list(2);
  EXPECT_EQ(ids(window->GetList2().GetGrid()), (std::set<LONG>{21}));
  // The category filter leaves the other list out; the payouts follow.
  window->Filter()->category = 7;
  // Assigning the panel's fields does not read the lists again by itself; the RefreshView after it
  // does, and it brings the payouts along.
  window->Filter()->kind = pk::kNone;
  ASSERT_EQ(window->RefreshView(), S_OK);
  EXPECT_EQ(ids(window->GetList1().GetGrid()), (std::set<LONG>{2}));
  EXPECT_EQ(ids(window->GetList2().GetGrid()), (std::set<LONG>{21}));
}

TEST_F(PayoutsWindow, WithoutAListThePayoutsAreEmptyAndTheCommandsFollowTheRows) {
  // All lists move to category 99, so a filter on 7 finds none, while the filter for any category
  // brings them all back later in the test.
  exec(L"UPDATE pl_ListaPlac SET lp_IdKategorii = 99");
  ASSERT_EQ(Open(), S_OK);
  window->Filter()->category = 7;
  ASSERT_EQ(window->RefreshView(), S_OK);
  EXPECT_TRUE(ids(window->GetList1().GetGrid()).empty());
  // Without a current list the link is a condition that never holds. An empty condition would show
  // the payouts of all lists instead.
  EXPECT_EQ(window->GetDetailFilter(), L"0=1");
  EXPECT_TRUE(ids(window->GetList2().GetGrid()).empty());
  // With both grids empty, a new list is the one command of the table that remains enabled.
  for (const auto& [id, on] : enabled()) EXPECT_EQ(on, id == ids::kNewList) << id;

  window->Filter()->category = kAnyCategory;
  ASSERT_EQ(window->RefreshView(), S_OK);
  pick_list(1);
  // Row -1 means no current row, which leaves a current list without a current payout.
  window->GetList2().GetGrid()->SetCurrentRow(-1);
  for (const auto& [id, on] : enabled()) {
    // The map was built from this same table, so the search always finds its command and the
    // pointer is set before it is used.
    const WyplatyCommand* c = nullptr;
    for (const WyplatyCommand& x : WyplatyCommands())
      if (x.id == id) c = &x;
    EXPECT_EQ(on, c->rule != WyplatyRule::Payout) << id;
  }
  window->GetList2().GetGrid()->SetCurrentRow(0);
  for (const auto& [id, on] : enabled()) EXPECT_TRUE(on) << id;
}

TEST_F(PayoutsWindow, TheTitleBarAndItsPrintDropDown) {
  ASSERT_EQ(Open(), S_OK);
  CPtxTitleWnd* title = window->GetTitlePane();
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->GetDlgItemText(ids::kTitleLink), L"Wypłaty");
  for (UINT link : {ids::kAddPayout, ids::kEditPayout, ids::kShowPayout, ids::kPrint, ids::kNewList, ids::kApprove})
    EXPECT_NE(title->GetDlgItem(link), nullptr) << link;
  {
    // Without a current list the printouts are disabled.
    window->GetList1().GetGrid()->SetCurrentRow(-1);
    // A bare driver instead of the scripted user, because this press is meant to fail: choosing a
    // disabled item throws, and the failure it leaves behind is taken out and checked here.
    ui::ScriptDriver script;
    ui::DriverScope scope(script);
    script.ChooseMenuItem(ids::kPrintFull);
    EXPECT_THROW(ui::user::Press(*title, ids::kPrint), ui::DriverError);
    EXPECT_FALSE(script.TakeFailures().empty());
  }
  pick_list(1);
  // Every choice gets a script of its own. Only the list's transfers end with a message to answer;
  // its count is 0 of 0 as no payout of list 1 goes by transfer.
  for (UINT choice : {ids::kPrintFull, ids::kPrintCash, ids::kPayoutTransfer, ids::kListTransfers}) {
    ui::testing::ScriptedUser user;
    user.ChooseMenuItem(choice);
    if (choice == ids::kListTransfers) user.Answer(IDOK, L"Wydrukowano 0 z 0 przelewów.");
    ui::user::Press(*title, ids::kPrint);
  }
}

TEST_F(PayoutsWindow, ThePeriodChosenOnThePanelFiltersTheLists) {
  ASSERT_EQ(Open(), S_OK);
  // Two years back is where list 3 lies, the one list the default filter hides, so its appearance
  // proves that the typed period took effect.
  const int year = CBroOleDateTime::GetCurrentDate().GetYear() - 2;
  const std::wstring from = std::to_wstring(year) + L"-01-01", to = std::to_wstring(year) + L"-12-31";
  {
    // The period dialog opens inside Choose, so the dates and the OK must be queued beforehand.
    ui::testing::ScriptedUser user;
    user.Type(CDowolnyOkresDlg::IDC_OD, from).Type(CDowolnyOkresDlg::IDC_DO, to).Press(IDOK);
    ui::user::Choose(*window->Filter(), ids::kPeriodLink, L"dowolny okres");
  }
  EXPECT_EQ(window->Filter()->kind, pk::kAnyPeriod);
  EXPECT_EQ(window->Filter()->GetFilterText(), L"od " + from + L" do " + to);
  // No RefreshView here: a choice made on the panel reads the lists again by itself, unlike a
  // field assigned in code.
  EXPECT_EQ(ids(window->GetList1().GetGrid()), (std::set<LONG>{3}));
  {
    ui::testing::ScriptedUser user;
    // The period stays in force, so both conditions apply: list 3 lies in the period but has no
    // category, and list 2 has category 7 but lies in this year.
    ui::user::Choose(*window->Filter(), ids::kCategoryLink, L"Biuro");
  }
  EXPECT_EQ(window->Filter()->category, 7);
  EXPECT_TRUE(ids(window->GetList1().GetGrid()).empty());
}

TEST_F(PayoutsWindow, TheCommonOperationsAddressTheListOrThePayoutCommands) {
  ASSERT_EQ(Open(), S_OK);
  CBaseGrid* lists = window->GetList1().GetGrid();
  CBaseGrid* payouts = window->GetList2().GetGrid();
  lists->SetFocus();
  struct Case {
    UINT op;
    bool payoutsFocused;
    UINT command;
  };
  // For a new object the class number decides and the focus does not. For edit, show and delete it
  // is the other way round: the focused grid decides and the number is ignored, as SHOW + 1 on the
  // lists shows. Print is not routed and gives 0.
  const Case cases[] = {{ID_PTX_OBJECT_NEW + 1, false, ids::kNewList},  {ID_PTX_OBJECT_NEW, false, ids::kAddPayout},
                        {ID_PTX_OBJECT_NEW + 1, true, ids::kNewList},   {ID_PTX_OBJECT_EDIT, false, ids::kEditList},
                        {ID_PTX_OBJECT_EDIT, true, ids::kEditPayout},   {ID_PTX_OBJECT_SHOW + 1, false, ids::kShowList},
                        {ID_PTX_OBJECT_SHOW, true, ids::kShowPayout},   {ID_PTX_OBJECT_DELETE, false, ids::kDeleteList},
                        {ID_PTX_OBJECT_DELETE, true, ids::kDeletePayout}, {ID_PTX_OBJECT_PRINT, false, 0}};
  for (const Case& c : cases) {
    (c.payoutsFocused ? static_cast<ui::CWnd*>(payouts) : lists)->SetFocus();
    EXPECT_EQ(window->RouteCommonOperation(c.op), c.command) << c.op << " " << c.payoutsFocused;
  }
  // Editing "class 0" on the lists grid opens the list's window, no payout of a list's id.
  lists->SetFocus();
  pick_list(1);
  {
    ui::testing::ScriptedUser user;
    // The window's title tells which object was opened. A wrong route would take the list's id 1
    // for the id of a payout.
    user.Do(L"the list", [](ui::CDialog& d) { EXPECT_EQ(d.GetWindowText(), L"Lista płac"); }).Cancel();
    EXPECT_TRUE(window->SendCommand(ID_PTX_OBJECT_EDIT));
  }
  ui::testing::ScriptedUser nobody;  // a window opening would be unexpected
  // Ctrl+P in a grid is taken by the window (the full list's printout); P alone is not.
  bool taken = false;
  ui::PressKey(lists->GetSafeHwnd(), 'P', MOD_CONTROL, &taken);
  EXPECT_TRUE(taken);
  // The flag is still true from Ctrl+P, so a false afterwards shows that this key press was
  // reported as not taken.
  ui::PressKey(lists->GetSafeHwnd(), 'P', 0, &taken);
  EXPECT_FALSE(taken);
}

TEST_F(PayoutsWindow, AListDeletedMeanwhileEmptiesThePayoutsOnRefresh) {
  ASSERT_EQ(Open(), S_OK);
  pick_list(1);
  // Deletes behind the window's back, the payouts before their list so that none is left pointing
  // at a missing one.
  exec(L"DELETE FROM pl_Wyplata WHERE wyp_IdListyPlac = 1");
  exec(L"DELETE FROM pl_ListaPlac WHERE lp_Id = 1");
  EXPECT_EQ(window->RefreshView(), S_OK);
  EXPECT_EQ(ids(window->GetList1().GetGrid()), (std::set<LONG>{2}));
  // Which row becomes current after the refresh is left open: the link may name list 2 or be the
  // empty one, as long as it no longer names the deleted list.
  EXPECT_NE(window->GetDetailFilter(), L"wyp_IdListyPlac=1");
  EXPECT_FALSE(ids(window->GetList2().GetGrid()).count(11));
}

TEST_F(PayoutsWindow, TheFilterStateIsKeptWithTheView) {
  ASSERT_EQ(Open(), S_OK);
  window->Filter()->kind = pk::kAnyPeriod;
  window->Filter()->category = 7;
  window->Filter()->from = CBroOleDateTime(2020, 1, 1);
  window->Filter()->to = CBroOleDateTime(2020, 2, 1);
  window->Filter()->LoadData();  // the panel's links show the choice
  // Closes the view and gives up both references, so the second Open builds a new panel and its
  // values can only come from the stored state. Open also replaces the window pointer, which is
  // dead from here on.
  view->CloseView();
  view.reset();
  erp.reset();
  ASSERT_EQ(Open(), S_OK);
  EXPECT_EQ(window->Filter()->kind, pk::kAnyPeriod);
  EXPECT_EQ(window->Filter()->category, 7);
  EXPECT_EQ(window->Filter()->GetFilterText(), L"od 2020-01-01 do 2020-02-01");
}

TEST_F(PayoutsWindow, TheLastPayoutOfAListIsNotDeleted) {
  ASSERT_EQ(Open(), S_OK);
  pick_list(2);
  pick_payout(21);
  // No user is scripted, so this must end with the message alone and without the question whether
  // to delete.
  EXPECT_EQ(window->OnDeletePayout(), S_FALSE);
  EXPECT_EQ(messages(), (std::vector<std::wstring>{
                            L"Wypłaty.: Lista płac nie może być pusta.\nZamiast usuwać ostatnią wypłatę, proszę "
                            L"usunąć listę płac."}));
  EXPECT_EQ(count(L"SELECT COUNT(*) FROM pl_Wyplata WHERE wyp_Id = 21"), 1);

  // With two payouts the payout asks its own question; "no" keeps it.
  pick_list(1);
  pick_payout(12);
  {
    ui::testing::ScriptedUser user;
    user.Answer(IDNO);
    EXPECT_EQ(window->OnDeletePayout(), S_FALSE);
  }
  EXPECT_EQ(count(L"SELECT COUNT(*) FROM pl_Wyplata WHERE wyp_IdListyPlac = 1"), 2);
  // A refused right: the host's refusal, nothing deleted.
  refuse(4131);
  // The right is asked before the question, so no answer is scripted here.
  EXPECT_EQ(window->OnDeletePayout(), S_FALSE);
  EXPECT_EQ(messages().size(), 1u);
  // Removing the row gives the right back at once in the open window; rights are read again for
  // each command.
  exec(L"DELETE FROM host_Uprawnienie");
  {
    ui::testing::ScriptedUser user;
    user.Answer(IDYES);
    // Goes through the command route this time, which also covers the way from the command's id to
    // the method.
    EXPECT_TRUE(window->SendCommand(ids::kDeletePayout));
  }
  EXPECT_EQ(count(L"SELECT COUNT(*) FROM pl_Wyplata WHERE wyp_IdListyPlac = 1"), 1);
  // The payouts grid shows the deletion without a refresh from the test.
  EXPECT_EQ(ids(window->GetList2().GetGrid()), (std::set<LONG>{11}));
  EXPECT_TRUE(messages().empty());
}

TEST_F(PayoutsWindow, ApprovalKeepsTheHandOverStatesAndRefusesAnApprovedList) {
  ASSERT_EQ(Open(), S_OK);
  pick_list(1);
  list_states(1, 1, 0);  // handed over for wages
  EXPECT_EQ(window->OnApprove(), S_OK);
  EXPECT_EQ(messages(), (std::vector<std::wstring>{L"Lista płac została zatwierdzona.: "}));
  EXPECT_TRUE(approved(1));
  // Approval sets its own flag alone. The hand-over state 1 set above must survive it, since it
  // records something that happened outside this command.
  EXPECT_EQ(count(L"SELECT lp_StatusImportu FROM pl_ListaPlac WHERE lp_Id = 1"), 1);

  // A second approval is refused with a message and S_FALSE and changes nothing.
  EXPECT_EQ(window->OnApprove(), S_FALSE);
  EXPECT_EQ(messages(), (std::vector<std::wstring>{L"Wypłaty.: Lista płac jest już zatwierdzona."}));
  EXPECT_TRUE(approved(1));

  // A refused right 4126: the host tells, the list stays as it is.
  pick_list(2);
  refuse(4126);
  EXPECT_EQ(window->OnApprove(), S_FALSE);
  EXPECT_EQ(messages().size(), 1u);
  EXPECT_FALSE(approved(2));
}

TEST_F(PayoutsWindow, TheCancellationOfAnApprovalByTheListsState) {
  exec(L"UPDATE pl_ListaPlac SET lp_Zatwierdzona = 1");
  ASSERT_EQ(Open(), S_OK);
  // A list of a later month exists (even an unapproved one).
  exec(L"UPDATE pl_ListaPlac SET lp_Zatwierdzona = 0 WHERE lp_Id = 2");
  pick_list(1);
  EXPECT_EQ(window->OnCancelApproval(), S_FALSE);
  EXPECT_EQ(messages(), (std::vector<std::wstring>{L"Wypłaty.: Anulowanie zatwierdzenia listy płac jest możliwe "
                                                   L"tylko dla list płac z ostatniego miesiąca."}));
  EXPECT_TRUE(approved(1));

  // List 2 is of the latest month, so it passes the month rule and the cases below test the state
  // rules alone.
  pick_list(2);
  struct Case {
    bool approved;
    LONG wages, contributions;
    bool rightRefused;
    std::wstring message;
    bool approvedAfter;
  };
  // State 3 in either column means refusal, whatever the right. The states 2 and 4 ask right 1027;
  // with it the cancellation goes through under the title that ends in (!). Two zeros need no such
  // right and give the plain title.
  const Case cases[] = {
      {false, 0, 0, false, L"Wypłaty.: Lista płac nie jest zatwierdzona.", false},
      {true, 3, 0, false, L"Wypłaty.: Lista płac została już zaksięgowana.", true},
      {true, 0, 3, false, L"Wypłaty.: Lista płac została już zaksięgowana.", true},
      {true, 0, 2, true, L"", true},  // the host's refusal of 1027 alone
      {true, 0, 2, false, L"Anulowano zatwierdzenie listy płac przekazanej do księgowości(!).: ", false},
      {true, 4, 0, false, L"Anulowano zatwierdzenie listy płac przekazanej do księgowości(!).: ", false},
      {true, 0, 0, false, L"Anulowano zatwierdzenie listy płac.: ", false},
  };
  for (const Case& c : cases) {
    // A case before may have cleared the flag, so each sets it again. The rows are changed without
    // a refresh, so the command has to judge the stored state and not what the grid read earlier.
    exec(L"UPDATE pl_ListaPlac SET lp_Zatwierdzona = " + std::to_wstring(c.approved ? 1 : 0) + L" WHERE lp_Id = 2");
    list_states(2, c.wages, c.contributions);
    hand_over_right(!c.rightRefused);
    window->OnCancelApproval();
    // Kept in a variable because a second call would return nothing.
    const auto shown = messages();
    ASSERT_EQ(shown.size(), 1u) << c.wages << " " << c.contributions;
    // An empty expected text stands for one message of any wording, the host's refusal.
    if (!c.message.empty()) EXPECT_EQ(shown[0], c.message);
    EXPECT_EQ(approved(2), c.approvedAfter) << c.wages << " " << c.contributions;
    // The hand-over states are not changed here.
    EXPECT_EQ(count(L"SELECT lp_StatusImportu FROM pl_ListaPlac WHERE lp_Id = 2"), c.wages);
    EXPECT_EQ(count(L"SELECT lp_StatusImportuSkladek FROM pl_ListaPlac WHERE lp_Id = 2"), c.contributions);
  }
}

TEST_F(PayoutsWindow, ApprovingAListHandedOverAsksTheHandOverRight) {
  ASSERT_EQ(Open(), S_OK);
  pick_list(1);
  // A state other than 0 in either column asks the hand-over right, and without it the list stays
  // unapproved. The last case has the right refused too but both states at 0, so it is approved
  // all the same.
  struct Case {
    LONG wages, contributions;
    bool allowed, done;
  } cases[] = {
      {1, 0, false, false}, {0, 2, false, false}, {4, 0, false, false},
      {2, 0, true, true},   {0, 0, false, true},
  };
  for (const Case& c : cases) {
    // Clears the approval a case before may have made; otherwise the next would meet the refusal
    // for a list already approved.
    exec(L"UPDATE pl_ListaPlac SET lp_Zatwierdzona = 0 WHERE lp_Id = 1");
    list_states(1, c.wages, c.contributions);
    hand_over_right(c.allowed);
    EXPECT_EQ(window->OnApprove(), c.done ? S_OK : S_FALSE) << c.wages << c.contributions;
    EXPECT_EQ(approved(1), c.done) << c.wages << c.contributions;
    EXPECT_EQ(messages(), (std::vector<std::wstring>{c.done ? L"Lista płac została zatwierdzona.: "
                                                            : L"Brak uprawnień: Brak prawa."}))
        << c.wages << c.contributions;
    // The states stay as they were.
    EXPECT_EQ(count(L"SELECT lp_StatusImportu FROM pl_ListaPlac WHERE lp_Id = 1"), c.wages);
    EXPECT_EQ(count(L"SELECT lp_StatusImportuSkladek FROM pl_ListaPlac WHERE lp_Id = 1"), c.contributions);
  }
}

TEST_F(PayoutsWindow, TheTaxAdvanceDatesCompleteTheirRowsThenOpenWithThePanelsPeriod) {
  const int year = CBroOleDateTime::GetCurrentDate().GetYear();
  ASSERT_EQ(Open(), S_OK);
  // Not the default, so the check in the dialog shows that the panel's present kind is handed
  // over, even without a refresh.
  window->Filter()->kind = pk::kNone;
  EXPECT_EQ(count(L"SELECT COUNT(*) FROM pl_WyplataDataZaliczki"), 0);
  {
    ui::testing::ScriptedUser user;
    // The lambda runs while the dialog is open, so the row count it reads is the one the dialog
    // started with.
    user.Do(L"the tax advances' window", [&](ui::CDialog& d) {
          auto* dates = dynamic_cast<CDataPZDlg*>(&d);
          ASSERT_NE(dates, nullptr);
          EXPECT_EQ(dates->Period(), pk::kNone);
          // Its rows were made before it opened: one per employee and payout month
          // (Jan: two, Feb: one, and one two years ago).
          EXPECT_EQ(count(L"SELECT COUNT(*) FROM pl_WyplataDataZaliczki WHERE wdz_Data IS NULL"), 4);
          // The month offered is February, the latest one with payouts. It has one payout, 21,
          // hence the single row in the grid.
          EXPECT_EQ(dates->ChosenMonth(), day(year, 2, 1));
          EXPECT_EQ(dates->Grid().GetGrid()->GetDataRowCount(), 1);
        })
        .Cancel();
    EXPECT_TRUE(window->SendCommand(ids::kTaxDates));
  }
  EXPECT_TRUE(messages().empty());
  // Rows that cannot be completed: told, no window.
  exec(L"DELETE FROM pl_WyplataDataZaliczki");
  // The trigger makes every insert into the table fail, and the rows were deleted just before so
  // that there is something to insert. It is made on the raw SQLite connection because it is
  // written in SQLite's own SQL.
  ASSERT_EQ(sqlite3_exec(connection->state().db,
                         "CREATE TRIGGER no_rows BEFORE INSERT ON pl_WyplataDataZaliczki BEGIN SELECT RAISE(ABORT, "
                         "'nie'); END",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  EXPECT_TRUE(FAILED(window->OnTaxDates()));
  EXPECT_EQ(messages(), (std::vector<std::wstring>{L"Wypłaty.: Błąd uzupełniania danych o zaliczkach"}));
  // A refused right: the host's refusal only.
  refuse(4132);
  // The trigger is still in place, yet only the refusal is told: the right is asked before the
  // rows are completed.
  EXPECT_EQ(window->OnTaxDates(), S_FALSE);
  EXPECT_EQ(messages(), (std::vector<std::wstring>{L"Brak uprawnień: Brak prawa."}));
}

TEST_F(PayoutsWindow, TheZusDatesOpenWithThePanelsPeriodAndTheListsShowWhatWasSet) {
  const int year = CBroOleDateTime::GetCurrentDate().GetYear();
  ASSERT_EQ(Open(), S_OK);
  EXPECT_EQ(window->Filter()->kind, pk::kYear);
  pick_list(2);
  {
    ui::testing::ScriptedUser user;
    user.Do(L"February's list gets its payout date", [&](ui::CDialog& d) {
          auto* dates = dynamic_cast<CDataZusLpDlg*>(&d);
          ASSERT_NE(dates, nullptr);
          EXPECT_EQ(dates->Period(), pk::kYear);
          EXPECT_EQ(dates->ChosenMonth(), day(year, 2, 1));
          // Selects list 2 in the dialog's grid, since the button pressed next acts on the
          // selection. That button stores the date at once, so the Cancel after it merely closes
          // the window and undoes nothing.
          ASSERT_EQ(dates->Grid().SelectRowsFromIDs(std::vector<LONG>{2}), S_OK);
        })
        .Press(CTransferDatesDlg::kReset)
        .Cancel();
    EXPECT_TRUE(window->SendCommand(ids::kZusDates));
  }
  CBaseGrid* lists = window->GetList1().GetGrid();
  Variant shown;
  // Read from the grid and not from the database: the new date can only be there if the lists were
  // read again after the dialog.
  ASSERT_TRUE(lists->GetValueFromRow(row_of(lists, 2), L"lp_DataZUS", &shown));
  EXPECT_EQ(CBroOleDateTime(shown).m_dt, day(year, 2, 1));
  // Reading the lists again must not lose the user's place: list 2 is still the current one.
  EXPECT_EQ(window->GetDetailFilter(), L"wyp_IdListyPlac=2");
  refuse(4134);
  EXPECT_EQ(window->OnZusDates(), S_FALSE);
  EXPECT_EQ(messages(), (std::vector<std::wstring>{L"Brak uprawnień: Brak prawa."}));
}

// A scripted user who also notes which items of each popup were enabled.
class MenuWatcher : public ui::ScriptDriver {
 public:
  // Installs itself as the driver of the user interface for as long as it lives, so a watcher has
  // to exist before the popup opens.
  MenuWatcher() : scope_(*this) {}
  using ScriptDriver::ChooseMenuItem;
  // Steps that went wrong are reported when the watcher goes out of scope. This body runs before
  // scope_ is destroyed, so the driver is still installed then.
  ~MenuWatcher() override {
    for (const std::wstring& f : TakeFailures()) ADD_FAILURE() << "UI script: " << ui::Utf8(f);
  }
  // Notes the items first and then leaves the choice to the base. Separators have id 0 and are
  // left out. This overload would hide the scripting one of the same name, which is why the using
  // declaration brings that back.
  UINT ChooseMenuItem(const ui::CMenu& menu, ui::CWnd* owner) override {
    std::map<UINT, bool> items;
    for (const auto& i : menu.Items())
      if (i.id) items[i.id] = !(i.flags & (MF_GRAYED | MF_DISABLED));
    shown.push_back(items);
    return ScriptDriver::ChooseMenuItem(menu, owner);
  }
  // One map per popup, in the order in which they were opened.
  std::vector<std::map<UINT, bool>> shown;

 private:
  ui::DriverScope scope_;
};

TEST_F(PayoutsWindow, TheGridsContextMenusOfferTheirCommandsByTheCurrentRows) {
  ui::CMenu context = WyplatyContextMenu();
  EXPECT_EQ(popup_lines(*context.GetSubMenu(ids::kListsPopup)),
            (std::vector<std::wstring>{L"16594 &Popraw listę płac", L"16600 Po&każ listę płac",
                                       L"16597 &Usuń listę płac", L"-", L"16778 &Generuj listę płac\tCtrl+L", L"-",
                                       L"16602 D&rukuj pełną listę płac\tCtrl+P", L"16603 Drukuj ka&sową listę płac",
                                       L"16500 Drukuj przele&wy do listy płac", L"-", L"16605 &Zatwierdź listę płac",
                                       L"16607 &Anuluj zatwierdzenie"}));
  EXPECT_EQ(popup_lines(*context.GetSubMenu(ids::kPayoutsPopup)),
            (std::vector<std::wstring>{L"16775 &Popraw wypłatę\tEnter", L"16777 Po&każ wypłatę\tF3",
                                       L"16776 &Usuń wypłatę\tDelete", L"16774 &Dodaj wypłatę\tInsert", L"-",
                                       L"16501 Drukuj przelew do &wypłaty"}));
  // Builds the expected state of a popup: each command of the first list, true if it is also in
  // the second. An empty second list expects all of them disabled.
  auto all = [](std::initializer_list<UINT> commands, std::set<UINT> on) {
    std::map<UINT, bool> out;
    for (UINT c : commands) out[c] = on.count(c) > 0;
    return out;
  };
  const std::initializer_list<UINT> listItems = {ids::kEditList,      ids::kShowList,   ids::kDeleteList,
                                                 ids::kNewList,       ids::kPrintFull,  ids::kPrintCash,
                                                 ids::kListTransfers, ids::kApprove,    ids::kCancelApproval};
  const std::initializer_list<UINT> payoutItems = {ids::kEditPayout, ids::kShowPayout, ids::kDeletePayout,
                                                   ids::kAddPayout, ids::kPayoutTransfer};
  exec(L"UPDATE pl_ListaPlac SET lp_IdKategorii = 99");
  ASSERT_EQ(Open(), S_OK);
  window->Filter()->category = 7;
  ASSERT_EQ(window->RefreshView(), S_OK);
  CBaseGrid* lists = window->GetList1().GetGrid();
  CBaseGrid* payouts = window->GetList2().GetGrid();
  {
    // No list: only a new list; no payout command at all.
    MenuWatcher user;
    // Two zeros, one for each popup that is about to open: both are closed without a choice.
    user.ChooseMenuItem(0).ChooseMenuItem(0);
    EXPECT_EQ(lists->UserRightClick(-1), L"");
    EXPECT_EQ(payouts->UserRightClick(-1), L"");
    ASSERT_EQ(user.shown.size(), 2u);
    EXPECT_EQ(user.shown[0], all(listItems, {ids::kNewList}));
    EXPECT_EQ(user.shown[1], all(payoutItems, {}));
  }
  window->Filter()->category = kAnyCategory;
  ASSERT_EQ(window->RefreshView(), S_OK);
  {
    // A right click on list 2 makes it current; its approval is chosen.
    MenuWatcher user;
    user.ChooseMenuItem(ids::kApprove).Answer(IDOK);
    // The click moves the current row before the popup is built. Otherwise the items and the
    // approval would refer to whichever list was current before.
    EXPECT_EQ(lists->UserRightClick(row_of(lists, 2)), L"");
    ASSERT_EQ(user.shown.size(), 1u);
    EXPECT_EQ(user.shown[0], all(listItems, std::set<UINT>(listItems)));
  }
  EXPECT_TRUE(approved(2));
  EXPECT_EQ(window->GetDetailFilter(), L"wyp_IdListyPlac=2");
  EXPECT_EQ(messages(), (std::vector<std::wstring>{L"Lista płac została zatwierdzona.: "}));
  {
    // The payouts grid without a current payout, then on its only payout.
    payouts->SetCurrentRow(-1);
    MenuWatcher user;
    user.ChooseMenuItem(0).ChooseMenuItem(ids::kDeletePayout).Answer(IDOK, L"Lista płac nie może być pusta.");
    EXPECT_EQ(payouts->UserRightClick(-1), L"");
    EXPECT_EQ(payouts->UserRightClick(row_of(payouts, 21)), L"");
    ASSERT_EQ(user.shown.size(), 2u);
    // The payout transfer stays enabled without a current payout: like adding one, it depends on
    // the current list alone.
    EXPECT_EQ(user.shown[0], all(payoutItems, {ids::kAddPayout, ids::kPayoutTransfer}));
    EXPECT_EQ(user.shown[1], all(payoutItems, std::set<UINT>(payoutItems)));
  }
  EXPECT_EQ(messages(), (std::vector<std::wstring>{
                            L"Wypłaty.: Lista płac nie może być pusta.\nZamiast usuwać ostatnią wypłatę, proszę "
                            L"usunąć listę płac."}));
  // Elsewhere in the window no popup is shown.
  {
    MenuWatcher user;
    // The message names the window itself as its source, which is neither grid, so it is answered
    // with 0 and no popup. Grid kind 0 is refused the same way.
    EXPECT_EQ(window->SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(window->GetSafeHwnd()), 0), 0);
    EXPECT_FALSE(window->ShowGridMenu(0));
    EXPECT_TRUE(user.shown.empty());
  }
  // A double click runs the grid's default command: editing the list, the payout.
  refuse(4123);
  // The two refused rights, 4123 for editing a list and 4130 for editing a payout, make the double
  // clicks visible: a refusal is told where an editor would have opened.
  refuse(4130);
  lists->NotifyParent(NM_DBLCLK);
  EXPECT_EQ(messages(), (std::vector<std::wstring>{L"Brak uprawnień: Brak prawa."}));
  payouts->NotifyParent(NM_DBLCLK);
  EXPECT_EQ(messages(), (std::vector<std::wstring>{L"Brak uprawnień: Brak prawa."}));
  EXPECT_EQ(count(L"SELECT COUNT(*) FROM host_Uprawnienie WHERE hu_Numer IN (4123, 4130)"), 2);
}

TEST_F(PayoutsWindow, TheListsTransfersTellTheirCountEvenWhenNoneWasPrinted) {
  ASSERT_EQ(Open(), S_OK);
  pick_list(1);
  // Both payouts are paid in cash: none to print, none counted.
  EXPECT_EQ(window->OnListTransfers(), S_OK);
  // Nothing to print is no failure: the call returns S_OK and still tells the count.
  EXPECT_EQ(messages(), (std::vector<std::wstring>{L"Wypłaty.: Wydrukowano 0 z 0 przelewów."}));
  refuse(4128);
  EXPECT_EQ(window->OnListTransfers(), S_FALSE);
  EXPECT_EQ(messages().size(), 1u);
}

TEST_F(PayoutsWindow, EditAndShowOpenTheCurrentRowsWindow) {
  ASSERT_EQ(Open(), S_OK);
  pick_list(1);
  pick_payout(12);
  {
    ui::testing::ScriptedUser user;
    user.Do(L"the payout", [](ui::CDialog& d) { EXPECT_EQ(d.GetWindowText(), L"Wypłata"); }).Cancel();
    // The result is not checked, as the window is closed with Cancel; what matters is that the
    // right window opened.
    window->OnEditPayout();
  }
  {
    ui::testing::ScriptedUser user;
    user.Do(L"the payout", [](ui::CDialog& d) { EXPECT_EQ(d.GetWindowText(), L"Wypłata"); }).Cancel();
    window->OnShowPayout();
  }
  // Refused rights open nothing.
  refuse(4130);
  refuse(1);
  // No user is scripted, so a window opening here would be noticed. Each of the two refusals adds
  // one message.
  EXPECT_EQ(window->OnEditPayout(), S_FALSE);
  EXPECT_EQ(window->OnShowList(), S_FALSE);
  EXPECT_EQ(messages().size(), 2u);
}

TEST_F(PayoutsWindow, DeletingAListGoesToTheListsQuestion) {
  ASSERT_EQ(Open(), S_OK);
  pick_list(2);
  {
    ui::testing::ScriptedUser user;
    user.Answer(IDYES);
    // The error text is taken only if the check fails, because gtest evaluates what is streamed to
    // it in that case alone.
    EXPECT_EQ(window->OnDeleteList(), S_OK) << ui::Utf8(com::take_error_description());
  }
  EXPECT_EQ(count(L"SELECT COUNT(*) FROM pl_ListaPlac WHERE lp_Id = 2"), 0);
  // The payouts go with their list, which is why the last one may not be deleted on its own.
  EXPECT_EQ(count(L"SELECT COUNT(*) FROM pl_Wyplata WHERE wyp_IdListyPlac = 2"), 0);
  refuse(4124);
  pick_list(1);
  EXPECT_EQ(window->OnDeleteList(), S_FALSE);
  EXPECT_EQ(count(L"SELECT COUNT(*) FROM pl_ListaPlac WHERE lp_Id = 1"), 1);
}

struct PrintCase {
  const char* name;
  UINT command;
  LONG list;
  LONG definition;
  // Compared as a sequence, so the order in which the parameters are handed over counts too.
  std::vector<std::pair<std::wstring, LONG>> parameters;
  size_t payoutRows;
};

TEST_F(PayoutsWindow, TheFullAndTheCashListsHandTheirDataToTheHostsPrint) {
  // Payout 11: 1234.56 in cash; 12 and 21 paid fully by transfer.
  exec(L"UPDATE pl_Wyplata SET wyp_PracownikOtrzymuje = 1234.56, wyp_Przelew = 0 WHERE wyp_Id = 11");
  // Nothing is left to pay in cash here: 500 - 500 = 0. These payouts belong in the full list but
  // not in the cash list.
  exec(L"UPDATE pl_Wyplata SET wyp_PracownikOtrzymuje = 500, wyp_Przelew = 500 WHERE wyp_Id IN (12, 21)");
  ASSERT_EQ(Open(), S_OK);
  const std::filesystem::path file = std::filesystem::temp_directory_path() / "payouts_window_list.html";
  using P = std::vector<std::pair<std::wstring, LONG>>;
  // The fourteen denominations from 200 down to 001, where the names with a leading zero are
  // hundredths: 050 is 0.50. Those not needed are handed over as 0 and not left out.
  auto zeros = [] {
    P p;
    for (const wchar_t* n : {L"200", L"100", L"50", L"20", L"10", L"5", L"2", L"1", L"050", L"020", L"010", L"005",
                             L"002", L"001"})
      p.emplace_back(n, 0);
    return p;
  };
  P cash1 = zeros();
  // 1234.56 in the fewest pieces: 6 x 200 = 1200, then 20 + 10 = 30, 2 x 2 = 4, and 0.50 + 0.05 +
  // 0.01 = 0.56. The other denominations stay at 0.
  for (auto& [n, v] : cash1)
    v = n == L"200" ? 6 : n == L"20" || n == L"10" || n == L"050" || n == L"005" || n == L"001" ? 1 : n == L"2" ? 2 : 0;
  cash1.emplace_back(L"IdListyPlac", 1);
  P cash2 = zeros();
  cash2.emplace_back(L"IdListyPlac", 2);
  const PrintCase cases[] = {
      {"full", ids::kPrintFull, 1, 304, {{L"IdListyPlac", 1}}, 2},
      {"cash", ids::kPrintCash, 1, 303, cash1, 1},
      {"cash, all by transfer", ids::kPrintCash, 2, 303, cash2, 0},
  };
  for (const PrintCase& c : cases) {
    SCOPED_TRACE(c.name);
    com::ComPtr<::payroll::print::CHostPrintStandIn> made;
    const DWORD cookie = ::payroll::print::InstallHostPrintTo(file, std::addressof(made));
    pick_list(c.list);
    EXPECT_TRUE(window->SendCommand(c.command));
    // Revoked before the first ASSERT, so a failing case does not leave its class registered for
    // the tests that follow.
    com::revoke_class(cookie);
    ASSERT_TRUE(made);
    ASSERT_EQ(made->Journal().size(), 1u);
    const ::payroll::print::PrintedDocument& d = made->Journal()[0];
    EXPECT_EQ(d.definition, c.definition);
    EXPECT_TRUE(d.dataFactory);
    P given;
    for (const auto& [n, v] : d.parameters) {
      // The numbers must arrive as 32-bit integers; a string or a double of the same value would
      // pass the comparison after to_long.
      EXPECT_EQ(v.vt, VT_I4) << ui::Utf8(n);
      given.emplace_back(n, v.to_long());
    }
    EXPECT_EQ(given, c.parameters);
    std::vector<std::wstring> names;
    for (const auto& src : d.sources) names.push_back(src.name);
    // Both printouts get the same four sources in the same order. What sets the cash list apart is
    // its rows of Wyplata, where payouts without cash are missing.
    EXPECT_EQ(names, (std::vector<std::wstring>{L"ListaPlac", L"Wyplata", L"Pracownik", L"UmowaOPrace"}));
    ASSERT_NE(d.Source(L"Wyplata"), nullptr);
    EXPECT_EQ(d.Source(L"Wyplata")->rows.size(), c.payoutRows);
    EXPECT_EQ(d.Source(L"ListaPlac")->First(L"lp_Id").to_long(), c.list);
    EXPECT_TRUE(std::filesystem::exists(d.file));
  }
  std::filesystem::remove(file);

  // A refused print right: the host's refusal, nothing printed, also for the common print.
  refuse(4125);
  com::ComPtr<::payroll::print::CHostPrintStandIn> made;
  const DWORD cookie = ::payroll::print::InstallHostPrintTo(file, std::addressof(made));
  EXPECT_EQ(window->OnPrintList(false), S_FALSE);
  EXPECT_EQ(window->OnCommonPrint(ID_PTX_OBJECT_PRINT), S_FALSE);
  com::revoke_class(cookie);
  // The pointer is still empty: the right is asked before the host's print object is even created.
  EXPECT_FALSE(made);
  EXPECT_EQ(messages().size(), 2u);
}

TEST_F(PayoutsWindow, TheCommonPrintWithoutACurrentPayoutPrintsNothing) {
  ASSERT_EQ(Open(), S_OK);
  pick_list(1);
  window->GetList2().GetGrid()->SetCurrentRow(-1);
  com::ComPtr<::payroll::print::CHostPrintStandIn> made;
  const std::filesystem::path file = std::filesystem::temp_directory_path() / "payouts_window_payout.html";
  const DWORD cookie = ::payroll::print::InstallHostPrintTo(file, std::addressof(made));
  EXPECT_EQ(window->OnCommonPrint(ID_PTX_OBJECT_PRINT), E_FAIL);
  // Sent as a command, the same failure counts as handled, so nobody else tries to print, and no
  // message is shown.
  EXPECT_TRUE(window->SendCommand(ID_PTX_OBJECT_PRINT));
  com::revoke_class(cookie);
  EXPECT_FALSE(made);
  EXPECT_TRUE(messages().empty());
}

}  // namespace
}  // namespace vedor::payroll
