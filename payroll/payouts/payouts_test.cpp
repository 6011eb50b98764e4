/*
 * Drives the payouts filter, the payouts service with its window, and the pick dialogs, and
 * compares their results with literal values. The filter tests build the panel on a null pointer
 * and need no database. The window tests share one fixture that fills a test database with three
 * lists and five payouts, opens an instance on it and leaves it to the test to open the service
 * and view. Three further fixtures add templates, employee classes or list classes to that base.
 * Modal dialogs are answered by a scripted user, so the answers have to be queued before the call
 * that opens the dialog. Class registrations and recorded calls live outside the fixtures, so the
 * tests clear or revoke them themselves.
 */
#include "payroll/payouts/payouts.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/object/object.h"
#include "base/service/cmdhash.h"
#include "base/service/flagsupport.h"
#include "base/service/formcfg.h"
#include "base/service/service_testing.h"
#include "host/accounting/accounting.h"
#include "host/help_testing.h"
#include "host/data/instance_part.h"
#include "host/dictionaries/dictwindow.h"
#include "host/dictionaries/dictionaries.h"
#include "host/instance.h"
#include "host/instance_testdb.h"
#include "host/payroll/calls.h"
#include "host/payroll/components.h"
#include "host/provider_faces.h"
#include "payroll/lists/lista.h"
#include "payroll/lists/register.h"
#include "payroll/genwizard/genwizard_testing.h"
#include "payroll/genwizard/sheet.h"
#include "payroll/generators/generators.h"
#include "payroll/components/probes.h"
#include "payroll/bank/positions.h"
#include "payroll/payouts/bankdialog.h"
#include "payroll/payouts/pickdlg.h"
#include "payroll/print/listprint.h"
#include "platform/com/classtable.h"
#include "platform/com/datetime.h"
#include "platform/settings/settings_testing.h"
#include "platform/ui/controls.h"
#include "platform/ui/testing.h"
#include "varimo/rtinstance.h"
#include "varimo/gridrows_testing.h"

namespace payroll::payouts {
namespace {

using com::ComPtr;
using com::Variant;

// Midnight of the given day. The time parts are zero because the expected SQL texts spell the
// bounds with 00:00:00.
DATE Day(int y, int m, int d) {
  DATE r = 0;
  com::date_from_parts(y, m, d, 0, 0, 0, &r);
  return r;
}

ComPtr<IStream> Stream() {
  ComPtr<IStream> s;
  // A null handle makes the stream allocate its own memory, and TRUE frees that memory with the
  // last reference. EXPECT is used since ASSERT cannot stand in a function that returns a value.
  EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, s.put()), S_OK);
  return s;
}

// Reading and writing share one position in a stream, so after a save the next read would start at
// the end without this.
void Rewind(IStream* s) { ASSERT_EQ(s->Seek(0, STREAM_SEEK_SET, nullptr), S_OK); }

// ---- the filter panel, without a window ----

TEST(PayoutsFilter, TextJoinsListCategoryPeriodAndFlagInThatOrder) {
  // An id and the special choices (kNotSet, kNone, approved or not approved lists) travel in the
  // same LONG, so the filter has to tell them apart by value.
  struct Case {
    LONG list, category;
    std::wstring text;
  };
  // kNotSet leaves its condition out, while kNone asks for a missing category and becomes "Is
  // Null". Two conditions are joined by AND with the list first: list kListsNotApproved and
  // category 4 give "lp_Zatwierdzona=0 AND kat_Id=4".
  const Case cases[] = {
      {kNotSet, kNotSet, L""},
      {17, kNotSet, L"lp_Id=17"},
      {kListsApproved, kNone, L"lp_Zatwierdzona=1 AND kat_Id Is Null"},
      {kListsNotApproved, 4, L"lp_Zatwierdzona=0 AND kat_Id=4"},
      {kNotSet, 9, L"kat_Id=9"},
  };
  for (const Case& c : cases) {
    // A new filter for each case, so that no choice of the case before is left in its text.
    CWyplatyQvSvcFilter f(nullptr);
    f.State().list = c.list;
    f.State().category = c.category;
    EXPECT_EQ(f.BuildFilterSql(), c.text);
  }
  CWyplatyQvSvcFilter f(nullptr);
  f.State().list = 3;
  // "No flag" is a condition of its own, IS NULL. The cases above never touch the flag, and their
  // texts have no flag part.
  f.Flag().SetValue(PTX_FLAG_NONE);
  EXPECT_EQ(f.BuildFilterSql(), L"lp_Id=3 AND flw_IdFlagi IS NULL");
  // The reset has to drop both the list and the flag, which is held outside State().
  f.ResetFilter();
  EXPECT_EQ(f.BuildFilterSql(), L"");
}

TEST(PayoutsFilter, PeriodBoundsOfEachKind) {
  // Column 0 compares lp_Miesiac and column 1 lp_DataWyplaty; the year case uses 1 so that both
  // columns are covered.
  struct Case {
    LONG kind, column;
    std::wstring condition;
  };
  // On 15 May 2024.
  const Case cases[] = {
      {kPeriodMonth, 0, L"(lp_Miesiac>='2024-05-01 00:00:00' AND lp_Miesiac<='2024-05-31 00:00:00')"},
      {kPeriodQuarter, 0, L"(lp_Miesiac>='2024-04-01 00:00:00' AND lp_Miesiac<='2024-06-30 00:00:00')"},
      {kPeriodYear, 1, L"(lp_DataWyplaty>='2024-01-01 00:00:00' AND lp_DataWyplaty<='2024-12-31 00:00:00')"},
      {kNotSet, 0, L"(1=1)"},
  };
  for (const Case& c : cases) {
    CWyplatyQvSvcFilter f(nullptr);
    f.State().periodKind = c.kind;
    f.State().periodColumn = c.column;
    // The day is handed in rather than read from the clock, so the bounds are fixed. 15 May gives
    // 1 to 31 May for the month, 1 April to 30 June for the quarter and 1 January to 31 December
    // for the year. Both ends are included and stand at midnight.
    f.ComputePeriod(Day(2024, 5, 15));
    // Without a period this returns "(1=1)", which can be joined to other conditions by AND.
    // BuildFilterSql leaves the period out in that case, as the empty text in the test above
    // shows.
    EXPECT_EQ(f.PeriodCondition(), c.condition) << c.kind;
  }
  // Any period uses its own dates; invalid ones fall back to the month.
  CWyplatyQvSvcFilter f(nullptr);
  f.State().periodKind = kPeriodAnyPeriod;
  f.State().anyFrom = Day(2023, 11, 3);
  f.State().anyTo = Day(2024, 2, 10);
  // The day handed in lies outside the chosen dates and must not change them: the bounds stay 3
  // November 2023 to 10 February 2024.
  f.ComputePeriod(Day(2024, 5, 15));
  EXPECT_EQ(f.PeriodCondition(), L"(lp_Miesiac>='2023-11-03 00:00:00' AND lp_Miesiac<='2024-02-10 00:00:00')");
  EXPECT_EQ(f.PeriodText(), L"od 2023-11-03 do 2024-02-10");
  // Just the status is made invalid here. One bad end is enough to give up both dates, so the
  // valid start of 3 November 2023 is not used either.
  f.State().anyTo.SetStatus(CBroOleDateTime::invalid);
  f.ComputePeriod(Day(2024, 5, 15));
  EXPECT_EQ(f.PeriodCondition(), L"(lp_Miesiac>='2024-05-01 00:00:00' AND lp_Miesiac<='2024-05-31 00:00:00')");
  f.State().periodKind = kPeriodAnyMonth;
  // A chosen month is taken from periodFrom and periodTo, not from the day handed in: the text
  // says February although the day is in May.
  f.State().periodFrom = Day(2024, 2, 1);
  f.State().periodTo = Day(2024, 2, 29);
  f.ComputePeriod(Day(2024, 5, 15));
  EXPECT_EQ(f.PeriodText(), L"Luty 2024");
}

TEST(PayoutsFilter, SavedStateHasItsFixedLayoutAndComesBack) {
  CWyplatyQvSvcFilter f(nullptr);
  f.State().periodColumn = 1;
  f.State().periodKind = kPeriodAnyPeriod;
  f.State().list = 42;
  f.State().category = kNone;
  f.State().anyFrom = Day(2024, 1, 5);
  f.State().anyTo = Day(2024, 3, 7);
  f.Flag().SetValue(7);
  ComPtr<IStream> s = Stream();
  f.SaveFilterState(s.get());
  Rewind(s.get());
  // The layout is four LONGs at bytes 0, 4, 8 and 12 (column, kind, list, category), then two
  // dates of 12 bytes each at 16 and 28, then the flag at 40. Saved states depend on this order
  // and these widths, and the corruption test below patches bytes by the same offsets.
  EXPECT_EQ(ReadStateLong(s.get()), 1);
  EXPECT_EQ(ReadStateLong(s.get()), kPeriodAnyPeriod);
  EXPECT_EQ(ReadStateLong(s.get()), 42);
  EXPECT_EQ(ReadStateLong(s.get()), kNone);
  // Each date is written as its 8-byte DATE followed by a LONG with its status, so an invalid date
  // can be told from a valid one when it is read back.
  for (DATE expected : {Day(2024, 1, 5), Day(2024, 3, 7)}) {
    DATE d = 0;
    ULONG n = 0;
    ASSERT_EQ(s->Read(&d, sizeof d, &n), S_OK);
    ASSERT_EQ(n, sizeof d);
    EXPECT_EQ(d, expected);
    EXPECT_EQ(ReadStateLong(s.get()), CBroOleDateTime::valid);
  }
  EXPECT_EQ(ReadStateLong(s.get()), 7);

  // Without a connection no list is checked against the period.
  Rewind(s.get());
  CWyplatyQvSvcFilter back(nullptr);
  back.LoadFilterState(s.get(), 6);
  EXPECT_EQ(back.State().periodColumn, 1);
  EXPECT_EQ(back.State().category, kNone);
  EXPECT_EQ(back.Flag().GetValue(), 7);
  // ComputePeriod is not called here, so loading has to work out the period from the two dates it
  // read.
  EXPECT_EQ(back.PeriodText(), L"od 2024-01-05 do 2024-03-07");

  // A chosen month comes back as the current one.
  CWyplatyQvSvcFilter month(nullptr);
  // The layout read above has room for the two dates of "any period" but none for periodFrom and
  // periodTo, so March 2019 cannot survive the save. What comes back is the kind with the current
  // month.
  month.State().periodKind = kPeriodAnyMonth;
  month.State().periodFrom = Day(2019, 3, 1);
  month.State().periodTo = Day(2019, 3, 31);
  ComPtr<IStream> m = Stream();
  month.SaveFilterState(m.get());
  Rewind(m.get());
  CWyplatyQvSvcFilter restored(nullptr);
  restored.LoadFilterState(m.get(), 6);
  // Month and year are compared with the clock instead of a literal, because the restored month
  // depends on the day the test runs.
  const CBroOleDateTime today = CBroOleDateTime::GetCurrentDate();
  EXPECT_EQ(restored.State().periodKind, kPeriodAnyMonth);
  EXPECT_EQ(restored.State().periodFrom.GetMonth(), today.GetMonth());
  EXPECT_EQ(restored.State().periodFrom.GetYear(), today.GetYear());
}

TEST(PayoutsFilter, AShortOrCorruptStateKeepsTheDefaults) {
  CWyplatyQvSvcFilter full(nullptr);
  full.State().periodKind = kPeriodYear;
  full.State().list = 5;
  ComPtr<IStream> good = Stream();
  full.SaveFilterState(good.get());
  STATSTG st{};
  // Flag 1 is STATFLAG_NONAME: the stream's name is not returned, so there is no string to free
  // afterwards.
  ASSERT_EQ(good->Stat(&st, 1), S_OK);
  std::vector<char> bytes(static_cast<size_t>(st.cbSize));
  Rewind(good.get());
  ASSERT_EQ(good->Read(bytes.data(), static_cast<ULONG>(bytes.size()), nullptr), S_OK);

  // Loads the given bytes into a new filter and returns its SQL. A new filter gives an empty text,
  // so an empty result means that nothing from the bytes was applied.
  auto restore = [](const std::vector<char>& data) {
    ComPtr<IStream> s = Stream();
    // An empty vector may have a null data pointer, so for the cut at 0 the stream is left
    // unwritten.
    if (!data.empty()) EXPECT_EQ(s->Write(data.data(), static_cast<ULONG>(data.size()), nullptr), S_OK);
    EXPECT_EQ(s->Seek(0, STREAM_SEEK_SET, nullptr), S_OK);
    CWyplatyQvSvcFilter f(nullptr);
    f.LoadFilterState(s.get(), 6);
    return f.BuildFilterSql();
  };
  // Cut anywhere before the end: nothing of it is kept.
  for (size_t cut : {size_t{0}, size_t{3}, size_t{8}, size_t{20}, bytes.size() - 1}) {
    // The cuts fall before the first byte, inside the column, between kind and list, inside the
    // first date and one byte before the end. At 20 the list (bytes 8 to 11) has already been read
    // in full; the empty text shows that loading applies nothing until the whole state has proved
    // good.
    EXPECT_EQ(restore(std::vector<char>(bytes.begin(), bytes.begin() + static_cast<long>(cut))), L"") << cut;
  }
  // An unknown period kind or date status.
  std::vector<char> kind = bytes;
  // Byte 4 is the lowest byte of the second LONG, the period kind, so the kind becomes 99.
  kind[4] = 99;
  EXPECT_EQ(restore(kind), L"");
  std::vector<char> status = bytes;
  // Byte 24 is the lowest byte of the first date's status: 16 bytes for the four LONGs and 8 for
  // the DATE before it.
  status[16 + 8] = 5;
  EXPECT_EQ(restore(status), L"");
  // The whole state is taken.
  EXPECT_NE(restore(bytes).find(L"lp_Id=5 AND (lp_Miesiac>="), std::wstring::npos);
}

TEST(PayoutsFilter, CancellingAPeriodDialogKeepsTheKind) {
  ::ui::testing::ScriptedUser user;
  CWyplatyQvSvcFilter f(nullptr);
  f.State().periodKind = kPeriodQuarter;
  // Queued before the call, because ChoosePeriodKind does not return until its dialog is closed.
  user.Cancel();
  EXPECT_FALSE(f.ChoosePeriodKind(kPeriodAnyPeriod));
  // The new kind may be stored only after the dialog is accepted. Had it been set first, the
  // filter would now hold kPeriodAnyPeriod without dates chosen for it.
  EXPECT_EQ(f.State().periodKind, kPeriodQuarter);
  EXPECT_EQ(f.PeriodText(), L"bieżący kwartał");
  user.Cancel();
  EXPECT_FALSE(f.ChoosePeriodKind(kPeriodAnyMonth));
  EXPECT_EQ(f.State().periodKind, kPeriodQuarter);
  // The current year needs no dates from the user, so no dialog answer is queued for this call.
  EXPECT_TRUE(f.ChoosePeriodKind(kPeriodYear));
  EXPECT_EQ(f.PeriodText(), L"bieżący rok");
  // A number that is no period kind is refused, also without a dialog.
  EXPECT_FALSE(f.ChoosePeriodKind(77));
}

// ---- the named operations ----

TEST(PayoutsService, NamedOperationsResolveByNameInAnyCase) {
  ComPtr<CCoWyplatyPQVSvc> svc(new CPtxComObject<CCoWyplatyPQVSvc>());
  // The count is fixed on purpose: adding or removing a named operation has to be followed here.
  EXPECT_EQ(svc->GetNamedCommands().size(), 36u);
  // Each case gives a number, a text and the command expected, with 0 for a text that resolves to
  // nothing. Case is ignored but Polish letters are not folded: "Dodaj wyplate z kasy" is found
  // and "Dodaj wypłatę z kasy" is not. An operation can also be given by number, as "#16802" with
  // 1 or as "16777" with 11.
  const service_testing::CommandCase cases[] = {
      {1, L"Dodaj wyplate z kasy", 16802},
      {1, L"DODAJ WYPLATE Z KASY", 16802},
      {1, L"dodaj wyplate z kasy", 16802},
      {1, L"Dodaj wypłatę z kasy", 0},
      {1, L"#16802", 16802},
      {11, L"16777", 16777},
      {1, L"Popraw obiekt", 13328},
      {1, L"Wyślij pocztą elektroniczną odcinek z wypłaty", 16860},
      {1, L"Ewidencja kosztów z praw autorskich 50%", 16839},
      {1, L"Nie ma takiej", 0},
  };
  service_testing::ExpectCommandsResolve(*svc, cases);
}

// ---- the service and its window over a company ----

class PayoutsWindow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { host::data::install(); }

  void SetUp() override {
    // The recorded bank calls are kept outside the fixture, so they are cleared before as well as
    // after each test.
    ClearRecordedBankOperations();
    exec(L"INSERT INTO host_Uzytkownik (hus_Id, hus_Login, hus_Nazwa) VALUES (1, N'admin', N'Administrator')");
    // The module's template number is 7. The test of operations by id ties one operation to
    // template 7 and another to 8, so this number decides which of them the module may run.
    exec(L"INSERT INTO ui_Modul (uim_Id, uim_IdWzorca, uim_Nazwa, uim_ProgId) VALUES (1, 7, N'Wypłaty', "
         L"N'Pavento.Wyplaty.1')");
    exec(L"INSERT INTO sl_Kategoria (kat_Id, kat_Nazwa) VALUES (4, N'Etat')");
    exec(L"INSERT INTO pd_Uzytkownik (uz_Id, uz_Identyfikator) VALUES (1, N'ADM')");
    Employee(1, L"Jan", L"Kowalski", L"85010112345");
    Employee(2, L"Anna", L"O'Brien", L"90020254321");
    Employee(3, L"Piotr", L"Nowak", L"70030398765");
    // Lists: 10 April approved with category 4, 11 May, 12 May of the year before.
    List(10, L"LP/04/2024", L"Kwiecień", Day(2024, 4, 30), Day(2024, 5, 10), true, 4);
    // The apostrophe in this title and in O'Brien above is deliberate: the search test types both.
    List(11, L"LP/05/2024", L"Maj O'Neill", Day(2024, 5, 31), Day(2024, 6, 10), false, 0);
    List(12, L"LP/05/2023", L"Maj", Day(2023, 5, 31), Day(2023, 6, 10), false, 0);
    // Arguments are payout, list and contract. List 10 gets payouts 100 and 101, list 11 gets 102
    // and 103, list 12 gets 104. Contract n belongs to employee n, so 100 and 102 are Kowalski's,
    // 101 and 104 O'Brien's and 103 Nowak's.
    Payout(100, 10, 1);
    Payout(101, 10, 2);
    Payout(102, 11, 1);
    Payout(103, 11, 3);
    Payout(104, 12, 2);
    instance = host::HostInstance::Open(db.path(), 1);
  }
  void TearDown() override {
    // A test that never called Open has no view to close. The view is closed and let go before the
    // service, and the instance goes last, because the others were opened on it.
    if (view) view->CloseView();
    view.reset();
    erp.reset();
    // The bank dialog is set outside the fixture, so a test that installed the real one must not
    // leave it for the tests after it, which rely on the recording.
    SetBankOperationsDialog({});
    ClearRecordedBankOperations();
    instance.reset();
  }

  // The text goes to the database as it is, without parameters, so callers must quote their own
  // strings.
  void exec(const std::wstring& sql) { connection->Execute(sql, nullptr, db::adExecuteNoRecords); }
  // Writes three rows under one id: the employee, an address entry with the name as "Nowak Piotr",
  // and a contract numbered "UP/3" for id 3. Tests rely on the ids being equal when they expect
  // the employee id of a payout's contract.
  void Employee(LONG id, const wchar_t* first, const wchar_t* last, const wchar_t* pesel) {
    auto q = [](std::wstring t) {
      // Doubles each quote, so O'Brien becomes N'O''Brien'. The search goes on at i + 2, past both
      // quotes; from i + 1 it would find the quote it has just moved and never end.
      for (size_t i = t.find(L'\''); i != std::wstring::npos; i = t.find(L'\'', i + 2)) t.insert(i, 1, L'\'');
      return L"N'" + t + L"'";
    };
    const std::wstring n = std::to_wstring(id);
    exec(L"INSERT INTO pr_Pracownik (pr_Id, pr_Imie, pr_Nazwisko, pr_PESEL) VALUES (" + n + L", " + q(first) + L", " +
         q(last) + L", " + q(pesel) + L")");
    exec(L"INSERT INTO adr__Ewid (adr_Id, adr_IdObiektu, adr_TypObiektu, adr_Nazwa) VALUES (" + n + L", " + n +
         L", 1, " + q(std::wstring(last) + L" " + first) + L")");
    exec(L"INSERT INTO plb_Umowa (up_Id, up_IdPracownika, up_Numer, up_DataOd) VALUES (" + n + L", " + n +
         L", N'UP/" + n + L"', '2020-01-01')");
  }
  // Values are passed as parameters, so titles need no quoting here. A category of 0 is stored as
  // NULL, which is what the kNone choice of the filter looks for.
  void List(LONG id, const wchar_t* number, const wchar_t* title, DATE month, DATE paid, bool approved, LONG cat) {
    connection->Execute(
        L"INSERT INTO plb_ListaPlac (lp_Id, lp_Numer, lp_Tytul, lp_Miesiac, lp_DataWyplaty, lp_Zatwierdzona, "
        L"lp_IdKategorii) VALUES (?, ?, ?, ?, ?, ?, ?)",
        {Variant(int32_t{id}), Variant(number), Variant(title), Variant::from_date(month), Variant::from_date(paid),
         Variant(approved), cat ? Variant(int32_t{cat}) : Variant::null()});
  }
  // The amount is ten times the id, so payout 102 starts with 1020; the context test later changes
  // that amount to see whether the row is read again.
  void Payout(LONG id, LONG list, LONG contract) {
    exec(L"INSERT INTO plb_Wyplata (wyp_Id, wyp_IdListyPlac, wyp_IdUmowy, wyp_IdOsobyWyst, wyp_PracownikOtrzymuje) "
         L"VALUES (" + std::to_wstring(id) + L", " + std::to_wstring(list) + L", " + std::to_wstring(contract) +
         L", 1, " + std::to_wstring(id * 10) + L")");
  }
  // The cast names one interface of the instance to reach IUnknown through. The pointer is
  // borrowed and stays good while the fixture holds the instance.
  IUnknown* provider() { return static_cast<IPtxInstance*>(instance.get()); }

  // Creates the service and its view and fills the two raw pointers that the tests use. It is kept
  // out of SetUp so that a test can insert rows or register classes before the window first reads
  // them.
  void Open() {
    ASSERT_NO_FATAL_FAILURE(service_testing::OpenServiceView<WyplatySvcFactory>(
        provider(), static_cast<IPtxWnd*>(&instance->window()), erp, view));
    service = static_cast<CCoWyplatyPQVSvc*>(erp.get());
    list = dynamic_cast<CWyplatyQvSvcView*>(service->GetView());
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list->Filter(), nullptr);
  }
  // The ids the grid shows, in id order.
  std::vector<LONG> Shown() {
    // The grid gives the ids in the order of its rows; sorting makes the comparison independent of
    // how the grid is ordered.
    std::vector<LONG> out = varimo::testing::RowIds(list->GetGrid());
    std::sort(out.begin(), out.end());
    return out;
  }
  // Requires S_OK, so it cannot be used to clear the selection: an empty id list answers S_FALSE.
  void Choose(std::vector<LONG> ids) { ASSERT_EQ(list->GetContainer().SelectRowsFromIDs(ids), S_OK); }
  // Denies one operation to the user. Rights are open unless a row refuses them, so deleting the
  // rows gives them back. Kind 0 stands for operations; the tests that deny a standard function
  // insert kind 1 themselves.
  void Refuse(LONG number) {
    exec(L"INSERT INTO host_Uprawnienie (hu_Rodzaj, hu_Numer, hu_Dozwolone) VALUES (0, " + std::to_wstring(number) +
         L", 0)");
  }

  host::testing::TestDatabase db;
  // Initialised from db, so it must stay declared after it. Members are destroyed in reverse
  // order, which also lets the connection go before the database.
  ComPtr<db::Connection> connection = db.connect();
  ComPtr<host::HostInstance> instance;
  ComPtr<IErpService> erp;
  ComPtr<IPtxServiceView> view;
  // This pointer and the next borrow from erp and view. They are null until Open and must not be
  // used once TearDown has released those two.
  CCoWyplatyPQVSvc* service = nullptr;
  CWyplatyQvSvcView* list = nullptr;
};

TEST_F(PayoutsWindow, TheGridShowsExactlyThePayoutsTheFilterLets) {
  Open();
  EXPECT_EQ(list->GetCaptionText(), L"Wypłaty");
  EXPECT_EQ(Shown(), (std::vector<LONG>{100, 101, 102, 103, 104}));
  CBaseGrid* grid = list->GetGrid();
  Variant name, category, last;
  // Payout 101 belongs to employee 2 and list 10, so its row must carry a name joined through the
  // contract and a category joined through the list.
  const int row = grid->FindRow(Variant(int32_t{101}));
  ASSERT_TRUE(grid->GetValueFromRow(row, L"adr_Nazwa", &name));
  EXPECT_EQ(name.to_wstring(), L"O'Brien Anna");
  ASSERT_TRUE(grid->GetValueFromRow(row, L"kat_Nazwa", &category));
  EXPECT_EQ(category.to_wstring(), L"Etat");

  struct Case {
    LONG kind, column, list, category;
    std::vector<LONG> shown;
  };
  CWyplatyQvSvcFilter& f = *list->Filter();
  // Lists 11 and 12 are not approved and have no category, hence 102, 103 and 104 in the third
  // case. The period cases compare one range with two columns: by month, lists 10 and 11 fall in
  // it; by pay date just list 10, paid on 10 May, since list 11 is paid on 10 June.
  const Case cases[] = {
      {kNotSet, 0, 11, kNotSet, {102, 103}},
      {kNotSet, 0, kListsApproved, kNotSet, {100, 101}},
      {kNotSet, 0, kListsNotApproved, kNone, {102, 103, 104}},
      {kNotSet, 0, kNotSet, 4, {100, 101}},
      {kPeriodAnyPeriod, 0, kNotSet, kNotSet, {100, 101, 102, 103}},
      // By pay date only May's payouts of April's list fall in 1 May .. 31 May.
      {kPeriodAnyPeriod, 1, kNotSet, kNotSet, {100, 101}},
  };
  for (const Case& c : cases) {
    // Clears what the case before it chose. The dates are then set for each case, though they
    // count just for kPeriodAnyPeriod.
    f.ResetFilter();
    f.State().periodKind = c.kind;
    f.State().periodColumn = c.column;
    f.State().list = c.list;
    f.State().category = c.category;
    f.State().anyFrom = Day(2024, 4, 1);
    f.State().anyTo = Day(2024, 5, 31);
    // The test changes the state directly and never calls ComputePeriod, so the refresh has to
    // take in both the new choices and the new bounds.
    ASSERT_EQ(list->RefreshView(), S_OK);
    EXPECT_EQ(Shown(), c.shown) << ::ui::Utf8(f.BuildFilterSql());
  }
}

// A right click on the grid, or on its summary row inside it, opens popup 0
// of menu 2002: on a row its commands, without one none of them; the chosen
// command runs on the clicked row (the flag dialog opens).
TEST_F(PayoutsWindow, ARightClickOnTheGridOrItsSummaryOpensTheContextMenu) {
  Open();
  CBaseGrid* grid = list->GetGrid();
  ::ui::CGridCtrl* summary = list->GetContainer().GetSummaryCtrl();
  ASSERT_NE(summary, nullptr);
  // With no current row the menu opened from the summary must offer none of its row commands.
  grid->SetCurrentRow(-1);
  // The expected state of five menu commands, each enabled or disabled together with the presence
  // of a row.
  const auto states = [](bool row) {
    std::map<UINT, bool> out;
    for (UINT c : {13328u, 13376u, 13344u, 20160u, 20161u}) out[c] = row;
    return out;
  };
  {
    ::ui::testing::MenuWatchingUser user;
    // The script serves both clicks in order: the menu from the summary is dismissed with 0, then
    // the menu from the grid runs 20160, whose dialog is checked and cancelled.
    user.ChooseMenuItem(0)
        .ChooseMenuItem(20160)
        .Do(L"the flag dialog", [](::ui::CDialog& d) { EXPECT_TRUE(dynamic_cast<CUtFlagDlg*>(&d)); })
        .Cancel();
    EXPECT_EQ(summary->UserRightClick(-1), L"");
    EXPECT_EQ(grid->UserRightClick(grid->FindRow(Variant(int32_t{102}))), L"");
    // One entry for each menu opened: commands off for the click without a row, on for the click
    // on payout 102.
    EXPECT_EQ(user.shown, (std::vector<std::map<UINT, bool>>{states(false), states(true)}));
  }
  Variant current;
  ASSERT_TRUE(grid->GetID(&current));
  // The right click itself made 102 the current row; the test had cleared it and never set it
  // again.
  EXPECT_EQ(current.to_long(), 102);
}

TEST_F(PayoutsWindow, TheListChooserFollowsThePeriodAndItsNotifications) {
  Open();
  CWyplatyQvSvcFilter& f = *list->Filter();
  f.State().periodKind = kPeriodAnyPeriod;
  f.State().anyFrom = Day(2024, 1, 1);
  f.State().anyTo = Day(2024, 12, 31);
  // The state was written directly, past the panel's own handlers, so the choices have to be
  // rebuilt for the new period by hand.
  f.ReloadLists();
  const auto choices = f.ListChoices();
  // Five fixed entries take places 0 to 4 and the lists of the period follow. List 12 is of May
  // 2023 and so is missing, which leaves 5 + 2 = 7.
  ASSERT_EQ(choices.size(), 7u);
  EXPECT_EQ(choices[0], (std::pair<LONG, std::wstring>{kNotSet, L"(wszystkie z okresu)"}));
  EXPECT_EQ(choices[2].first, kListsApproved);
  EXPECT_EQ(choices[3].first, kListsNotApproved);
  // The newest payment date first.
  EXPECT_EQ(choices[5], (std::pair<LONG, std::wstring>{11, L"LP/05/2024"}));
  EXPECT_EQ(choices[6], (std::pair<LONG, std::wstring>{10, L"LP/04/2024"}));
  // A list outside the offered choices is refused and the earlier choice stays as it was.
  EXPECT_FALSE(f.SelectPayrollList(12));
  EXPECT_EQ(f.State().list, kNotSet);
  EXPECT_TRUE(f.SelectPayrollList(10));
  EXPECT_EQ(f.State().list, 10);
  // A list moved out of the period: the choice falls back to all of it.
  exec(L"UPDATE plb_ListaPlac SET lp_Miesiac = '2022-01-31' WHERE lp_Id = 10");
  exec(L"INSERT INTO plb_ListaPlac (lp_Id, lp_Numer, lp_Miesiac, lp_DataWyplaty) VALUES (13, N'LP/N', '2024-08-31', "
       L"'2024-09-10')");
  // The database was changed behind the window's back, and this notice is what makes the chooser
  // read again. It names list 13, yet the whole choice is renewed: list 10 has left the period and
  // its choice is dropped, and list 13, paid on 10 September, takes the first place after the
  // fixed entries.
  ASSERT_EQ(erp.query<IPtxRefresh>()->ObjectChanged(payroll::lists::CLSID_CoListaPlacPQV, 0, Variant(int32_t{13})), S_OK);
  EXPECT_EQ(f.State().list, kNotSet);
  EXPECT_EQ(f.ListChoices()[5], (std::pair<LONG, std::wstring>{13, L"LP/N"}));
}

TEST_F(PayoutsWindow, FindAndSelectTakeTheTypedTextAsAValue) {
  Open();
  CListCntEx& cnt = list->GetContainer();
  struct Case {
    int mode;
    const wchar_t* typed;
    std::vector<LONG> chosen;
  };
  // Mode 0 looks in the contract number, 1 in the list number, 2 in the list title and 3 in the
  // person's name or PESEL: "9002" finds O'Brien by PESEL 90020254321. A typed quote stays part of
  // the searched value, so the last text matches nobody instead of turning into a condition that
  // is true for each row.
  const Case cases[] = {
      {0, L"UP/3", {103}},
      {1, L"05/2023", {104}},
      {2, L"O'Neill", {102, 103}},
      {3, L"O'Bri", {101, 104}},
      {3, L"Kowalski", {100, 102}},
      {3, L"9002", {101, 104}},
      {3, L"x' OR '1'='1", {}},
  };
  for (const Case& c : cases) {
    const HRESULT hr = cnt.SelectRows(c.mode, c.typed);
    std::vector<LONG> chosen;
    // The selection is read just after S_OK. Otherwise chosen stays empty, and rows selected by an
    // earlier case cannot be taken for a result of this one.
    if (hr == S_OK) {
      ASSERT_EQ(cnt.GetSelectedRowIDs(chosen), S_OK);
      std::sort(chosen.begin(), chosen.end());
    }
    EXPECT_EQ(chosen, c.chosen) << ::ui::Utf8(c.typed);
  }
}

TEST_F(PayoutsWindow, TheBankEntryHandsOverTheChosenRowsAndItsRights) {
  Open();
  EXPECT_EQ(list->GetRowKind(), 0);
  // Nothing chosen: an id list SQL can take, and no dialog.
  ASSERT_EQ(list->GetContainer().SelectRowsFromIDs({}), S_FALSE);
  // The selection is empty and the current row is taken away too, so there is no row left from
  // which an id could come.
  list->GetGrid()->SetCurrentRow(-1);
  // The list is never an empty text: kNoIds keeps a condition built with it valid SQL. The dialog
  // call then ends with S_FALSE and records nothing.
  EXPECT_EQ(list->GetSelectedIdsList(), kNoIds);
  EXPECT_EQ(list->RunBankOperationsDialog(1, L"", false, false), S_FALSE);
  EXPECT_TRUE(RecordedBankOperations().empty());

  Choose({102, 100, 103});
  const std::wstring chosen = list->GetSelectedIdsList();
  EXPECT_EQ(chosen.front(), L'(');
  EXPECT_EQ(chosen.back(), L')');
  // Three ids in brackets need two commas. The order of the ids is left open, so each of them is
  // looked for on its own.
  EXPECT_EQ(std::count(chosen.begin(), chosen.end(), L','), 2);
  for (const wchar_t* id : {L"100", L"102", L"103"}) EXPECT_NE(chosen.find(id), std::wstring::npos);

  // The menu commands must lead to the same entry as the direct call: cash documents with mode 1,
  // the institution transfer with mode 4 and its own switch set.
  ASSERT_TRUE(list->SendCommand(ids::kAddCashDocuments));
  ASSERT_TRUE(list->SendCommand(ids::kTransferForInstitution));
  EXPECT_EQ(list->RunBankOperationsDialog(2, L"(7)", false, false), S_OK);
  auto got = RecordedBankOperations();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].mode, 1);
  EXPECT_EQ(got[0].ids, chosen);
  EXPECT_EQ(got[0].rowKind, 0);
  EXPECT_FALSE(got[0].forEmployeeOnly || got[0].forInstitutionOnly);
  EXPECT_EQ(got[1].mode, 4);
  EXPECT_TRUE(got[1].forInstitutionOnly);
  EXPECT_FALSE(got[1].forEmployeeOnly);
  // A caller's own list is not replaced by the chosen rows.
  EXPECT_EQ(got[2].ids, L"(7)");

  // Cash documents need operation 1209; transfer printouts no right.
  ClearRecordedBankOperations();
  Refuse(kOpCashDocuments);
  // Emptied so that the single message counted below can only come from the refused call.
  instance->sink().clear();
  EXPECT_EQ(list->RunBankOperationsDialog(1, L"", false, false), S_FALSE);
  EXPECT_EQ(instance->sink().messages().size(), 1u);
  // Mode 4 goes through while the cash operation is still refused, so the right is checked by mode
  // and not for the entry as a whole.
  EXPECT_EQ(list->RunBankOperationsDialog(4, L"", true, false), S_OK);
  got = RecordedBankOperations();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_TRUE(got[0].forEmployeeOnly);

  // The dialog's failure reaches the user.
  instance->sink().clear();
  FailNextBankOperations(E_ACCESSDENIED);
  // The failure is both returned unchanged and told to the user, in one message.
  EXPECT_EQ(list->RunBankOperationsDialog(2, L"", false, false), E_ACCESSDENIED);
  ASSERT_EQ(instance->sink().messages().size(), 1u);
  EXPECT_NE(instance->sink().messages()[0].text.find(L"Operacje bankowe są niedostępne."), std::wstring::npos)
      << ::ui::Utf8(instance->sink().messages()[0].text);
}

// The module's entry opens the bank-operations dialog of the mode.
TEST_F(PayoutsWindow, TheBankEntryOpensTheBankOperationsDialog) {
  Open();
  // Puts the real dialog in place of the recording, which is why nothing is recorded at the end of
  // this test.
  InstallBankOperationsDialog();
  Choose({100});
  ui::testing::ScriptedUser user;
  user.Do(L"the dialog", [](::ui::CDialog& d) {
        // A cast to a reference throws if another dialog has opened, so the checks below cannot
        // run on the wrong one.
        auto& dlg = dynamic_cast<bank::CDopisywanieOperBankDlg&>(d);
        EXPECT_EQ(dlg.Mode(), 4);
        EXPECT_EQ(dlg.RowKind(), 0);
        EXPECT_EQ(dlg.GetTemplateId(), bank::bankdlg::kTemplateTransfers);
        EXPECT_EQ(dlg.GetWindowText(), L"Dopisywanie wypłat z rachunku bankowego");
        EXPECT_EQ(dlg.GetDlgItem(IDOK)->GetWindowText(), L"Drukuj");
      }).Cancel();
  // A cancelled dialog comes back as S_FALSE, not as an error, and no message is expected for it.
  EXPECT_EQ(list->RunBankOperationsDialog(4, L"", false, false), S_FALSE);
  EXPECT_TRUE(RecordedBankOperations().empty());
}

TEST_F(PayoutsWindow, SlotSixteenChecksTheOperationAndTheModuleTemplate) {
  exec(L"INSERT INTO ui_Operacja (uio_Id, uio_StrId, uio_Typ) VALUES (200, N'#16802', 1)");
  exec(L"INSERT INTO ui_Operacja (uio_Id, uio_StrId, uio_Typ) VALUES (201, N'16777', 11)");
  // Operation 200 is tied to template 7, the template of this window's module, and 201 to template
  // 8, so 201 exists but does not belong to the module.
  exec(L"INSERT INTO ui_OperacjaModul (uiom_IdOperacji, uiom_IdWzorcaModulu) VALUES (200, 7)");
  exec(L"INSERT INTO ui_OperacjaModul (uiom_IdOperacji, uiom_IdWzorcaModulu) VALUES (201, 8)");
  Open();
  ComPtr<IUnknown> automation;
  ASSERT_EQ(erp.query<IPtxService>()->GetAutomationObject(automation.put()), S_OK);
  auto modul = automation.query<QVA::_Modul>();
  ASSERT_NE(modul, nullptr);
  struct Case {
    LONG operation;
    HRESULT hr;
  };
  // An allowed operation goes to the host's operation runner (its window object).
  const Case cases[] = {{999, PAVENTO_HR(0x80041530)}, {201, PAVENTO_HR(0x80041531)}};
  ASSERT_EQ(modul->RunModuleOperation(200), S_OK);
  ASSERT_EQ(instance->window().operations_run().size(), 1u);
  EXPECT_EQ(instance->window().operations_run()[0].key, L"#16802");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.operation);
    EXPECT_EQ(modul->RunModuleOperation(c.operation), c.hr);
    ComPtr<IErrorInfo> info;
    // GetErrorInfo hands over the thread's error object and clears it, so it must be called right
    // after the failing call and before anything else could replace the error.
    ASSERT_EQ(GetErrorInfo(0, info.put()), S_OK);
    com::Bstr text;
    info->GetDescription(text.put());
    EXPECT_FALSE(text.view().empty());
    if (c.hr == PAVENTO_HR(0x80041530)) EXPECT_EQ(text.view(), L"Nie znaleziono operacji o podanym identyfikatorze.");
    GUID iid{};
    info->GetGUID(&iid);
    // The error has to name the interface it was raised through, besides its text.
    EXPECT_EQ(iid, iid_of<QVA::_Modul>());
  }
}

TEST_F(PayoutsWindow, TheParametersPopupHasNineItemsAndASeparator) {
  Open();
  const auto& entries = service->ParameterEntries();
  ASSERT_EQ(entries.size(), 9u);
  EXPECT_EQ(std::wstring(entries[0].lpszText), L"Parametry &umów o pracę");
  EXPECT_EQ(std::wstring(entries[8].lpszText), L"Słownik &formatów numeracji");
  EXPECT_FALSE(entries[8].asObject);
  // The last two entries carry dictionary numbers, 1003 and 1053, while the first seven carry 1.
  // The last one is also not opened as an object.
  EXPECT_EQ(entries[8].parameter.to_long(), 1053);
  EXPECT_EQ(entries[7].parameter.to_long(), 1003);
  for (size_t i = 0; i < 7; ++i) EXPECT_EQ(entries[i].parameter.to_long(), 1) << i;
  // The popup under "&Operacje": nine items and a separator, 13408 to 13416.
  const ui::CMenu& menu = list->GetViewMenu();
  // GetViewMenu gives a const menu and GetSubMenu is not const, hence the cast; the menu is just
  // read here.
  ui::CMenu* operations = const_cast<ui::CMenu&>(menu).GetSubMenu(2);
  ASSERT_NE(operations, nullptr);
  ui::CMenu* popup = operations->GetSubMenu(operations->GetMenuItemCount() - 1);
  ASSERT_NE(popup, nullptr);
  ASSERT_EQ(popup->GetMenuItemCount(), 10);
  std::vector<UINT> numbers;
  // The separator has no command number of its own and is skipped, so nine numbers remain from ten
  // positions.
  for (int i = 0; i < popup->GetMenuItemCount(); ++i)
    if (!(popup->GetMenuState(i, MF_BYPOSITION) & MF_SEPARATOR)) numbers.push_back(popup->GetMenuItemID(i));
  ASSERT_EQ(numbers.size(), 9u);
  EXPECT_EQ(numbers.front(), 13408u);
  EXPECT_EQ(numbers.back(), 13416u);
  // Position 7 parts the seven object entries from the two dictionaries. Command numbers do not
  // count it: entry 7 is 13408 + 7 = 13415, though it sits at position 8.
  EXPECT_TRUE(popup->GetMenuState(7, MF_BYPOSITION) & MF_SEPARATOR);
}

// The window's associated modules: the form configuration of its ProgID.
TEST_F(PayoutsWindow, TheAssociatedModulesComeFromItsFormConfiguration) {
  namespace fs = std::filesystem;
  std::string folder = (fs::temp_directory_path() / "payouts-assoc-XXXXXX").string();
  // mkdtemp writes the final name over the X characters, so folder must be a writable string;
  // afterwards it holds the path that is used and removed below.
  ASSERT_NE(::mkdtemp(folder.data()), nullptr);
  ::setenv("PAVENTO_APPDATA", folder.c_str(), 1);
  {
    // The path is asked for after PAVENTO_APPDATA is set and the file is written before Open, so
    // that the window finds it when it builds its menu.
    std::ofstream f(FormConfigPath(L"Pavento.Wyplaty.1"));
    // The file has sections for two ProgIDs. Just 13500, from the window's own section, may reach
    // the menu; 13501 belongs to the other one.
    f << "<cfg><assoc><assoc_service progid=\"Pavento.Rachunki.1\"><module text=\"Inny\" command=\"13501\"/>"
         "</assoc_service><assoc_service progid=\"Pavento.Wyplaty.1\">"
         "<module text=\"Kadry\" command=\"13500\"/></assoc_service></assoc></cfg>";
  }
  // Registers the service class under the ProgID that the configuration section names. The
  // registration is for the whole program, so the cookie is revoked at the end.
  const DWORD cookie = com::register_class(CLSID_CoWyplatyPQVSvc, L"Pavento.Wyplaty.1", L"Pavento.Wyplaty",
                                           [](REFIID riid, void** ppv) { return WyplatySvcFactory::create(nullptr, riid, ppv); });
  Open();
  const ui::CMenu& assoc = list->GetAssocMenu();
  ASSERT_EQ(assoc.GetMenuItemCount(), 1);
  EXPECT_EQ(assoc.GetMenuItemID(0), 13500u);
  com::revoke_class(cookie);
  ::unsetenv("PAVENTO_APPDATA");
  fs::remove_all(folder);
}

// The receiver of the query of missing commands: every line it was given.
class MissingCommands final : public com::Object<IErpNotImplementedSink> {
 public:
  HRESULT AddLine(LONG command, BSTR text) override {
    // The line is kept before the failure is decided, so the failing one is recorded too. A null
    // text is stored as an empty one.
    lines.emplace_back(command, text ? text : L"");
    return command == fail_at ? E_ABORT : S_OK;
  }
  std::vector<std::pair<LONG, std::wstring>> lines;
  // The command at which AddLine fails. The first query leaves it at -1 and is expected to run to
  // its end.
  LONG fail_at = -1;
};

TEST_F(PayoutsWindow, TheQueryOfMissingCommandsLeavesOutTheNamedOperations) {
  Open();
  auto sink = com::make<MissingCommands>();
  auto query = erp.query<IErpQueryNotImplemented>();
  ASSERT_NE(query, nullptr);
  // Both arguments are required; a null for either is answered with E_INVALIDARG before any line
  // is asked for.
  EXPECT_EQ(query->QueryNotImplemented(nullptr, sink.get()), E_INVALIDARG);
  EXPECT_EQ(query->QueryNotImplemented(erp.get(), nullptr), E_INVALIDARG);
  ASSERT_EQ(query->QueryNotImplemented(erp.get(), sink.get()), S_OK);
  ASSERT_FALSE(sink->lines.empty());
  // The first line is a heading: command 0 with the caption of the window.
  EXPECT_EQ(sink->lines[0], (std::pair<LONG, std::wstring>{0, L"Wypłaty"}));
  bool switchContext = false;
  // Operations that can be called by name must not be reported as missing. The switch of context
  // has to be among the lines, with its menu text unchanged, mnemonic and shortcut included.
  for (const auto& [command, text] : sink->lines) {
    for (UINT named : {13328u, 16777u, 16802u, 16710u, 20160u})
      EXPECT_NE(static_cast<UINT>(command), named) << ::ui::Utf8(text);
    if (command == 13440) {
      switchContext = true;
      EXPECT_EQ(text, L"Przełą&cz kontekst na pracownika\tCtrl+5");
    }
  }
  EXPECT_TRUE(switchContext);
  // A failure of the sink ends the query with it.
  auto failing = com::make<MissingCommands>();
  failing->fail_at = 13440;
  // The sink's own error code has to come back, so a caller can tell an interrupted query from a
  // finished one.
  EXPECT_EQ(query->QueryNotImplemented(erp.get(), failing.get()), E_ABORT);
}

// The classes as the host reaches them: the module registered from its file.
TEST(PayoutsModule, TheServiceAndItsModuleAreFoundByTheirProgIds) {
  // Registration writes settings, so they are led to a temporary home for this test.
  settings::testing::TempHome home("payouts-module");
  ASSERT_TRUE(home.made());
  ASSERT_EQ(com::register_server(DAZIRIZEDAROR_MODULE_FILE), S_OK);
  // The versioned ProgID and the one without a version must lead to the same class, for both the
  // service and its module.
  for (const auto& [progid, clsid] : {std::pair{L"Pavento.Wyplaty.1", CLSID_CoWyplatyPQVSvc},
                                      std::pair{L"Pavento.Wyplaty", CLSID_CoWyplatyPQVSvc},
                                      std::pair{L"Dazirizedaror.QVAModulWyplaty.1", CLSID_QVAModulWyplaty},
                                      std::pair{L"Dazirizedaror.QVAModulWyplaty", CLSID_QVAModulWyplaty}}) {
    CLSID found{};
    ASSERT_EQ(CLSIDFromProgID(progid, &found), S_OK) << ::ui::Utf8(progid);
    EXPECT_EQ(found, clsid);
  }
  ComPtr<IErpService> erp;
  ASSERT_EQ(CoCreateInstance(CLSID_CoWyplatyPQVSvc, nullptr, CLSCTX_ALL, IID_IErpService, erp.put_void()), S_OK);
  ComPtr<IUnknown> modul;
  ASSERT_EQ(erp.query<IPtxService>()->GetAutomationObject(modul.put()), S_OK);
  EXPECT_NE(modul.query<QVA::_Modul>(), nullptr);
  ComPtr<IUnknown> outer;
  // The service does not support aggregation, so giving it an outer object must fail with
  // CLASS_E_NOAGGREGATION.
  EXPECT_EQ(CoCreateInstance(CLSID_CoWyplatyPQVSvc, erp.get(), CLSCTX_ALL, IID_IUnknown, outer.put_void()),
            CLASS_E_NOAGGREGATION);
  // The objects are released first, because CoFreeUnusedLibraries can unload only a module that
  // has no live objects left.
  erp.reset();
  modul.reset();
  CoFreeUnusedLibraries();
}

}  // namespace
}  // namespace payroll::payouts

namespace payroll::payouts {
namespace {

// The pick dialogs over the same company.
class PayoutsPickDialogs : public PayoutsWindow {
 protected:
  // Adds the two list templates and the pay set that the dialogs offer. The window is not opened
  // here; the one test that needs it calls Open itself.
  void SetUp() override {
    PayoutsWindow::SetUp();
    exec(L"INSERT INTO plb_SzablonLP (slp_Id, slp_Nazwa) VALUES (5, N'Miesięczna')");
    exec(L"INSERT INTO plb_SzablonLP (slp_Id, slp_Nazwa) VALUES (6, N'Premiowa')");
    exec(L"INSERT INTO plb_SzablonZP (zpl_Id, zpl_Nazwa) VALUES (8, N'Etat')");
  }
  static std::vector<std::wstring> Items(::ui::CDialog& d, UINT id) {
    std::vector<std::wstring> out;
    // If the control is missing or of another type, the cast gives null and the result is an empty
    // list, which then fails the comparison in the test.
    auto* combo = dynamic_cast<::ui::CItemListWnd*>(d.GetDlgItem(id));
    for (int i = 0; combo && i < combo->GetCount(); ++i) out.push_back(combo->GetLBText(i));
    return out;
  }
};

TEST_F(PayoutsPickDialogs, TheListDialogRefusesNoListAndGivesTheChosenOne) {
  // Lists with the same pay date keep the database's order; the newest first.
  exec(L"UPDATE plb_ListaPlac SET lp_DataWyplaty = '2024-06-10' WHERE lp_Id = 12");
  ::ui::testing::ScriptedUser user;
  // Neither kNone nor -2 is the id of a list, so in both rounds the dialog must open with nothing
  // chosen.
  for (LONG initial : {kNone, LONG{-2}}) {
    CListaPlacWyborDlg dlg(provider(), initial, L"Zatwierdź listę płac");
    user.Do(L"lists", [&](::ui::CDialog& d) {
          EXPECT_EQ(d.GetWindowText(), L"Zatwierdź listę płac");
          const auto items = Items(d, pick_ids::kListCombo);
          ASSERT_EQ(items.size(), 3u);
          // List 10 is paid on 10 May and the other two on 10 June, so it comes last whatever
          // order those two have. The dialog offers the list of 2023 as well: no period limits it.
          EXPECT_EQ(items[2], L"Kwiecień (LP/04/2024)");
        })
        .Press(IDOK)
        .Do(L"refused", [&](::ui::CDialog& d) {
          // OK without a list keeps the dialog open, with one error and a mark at the combo. The
          // same dialog then accepts a choice and closes.
          const auto& errors = dynamic_cast<CPtxDialog&>(d).GetErrors();
          ASSERT_EQ(errors.size(), 1u);
          EXPECT_EQ(errors[0].strMessage, kChooseList);
          EXPECT_TRUE(dynamic_cast<CPtxDialog&>(d).HasErrorMark(pick_ids::kListCombo));
        })
        .Choose(pick_ids::kListCombo, L"Kwiecień (LP/04/2024)")
        .Press(IDOK);
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_nList, 10);
  }
  EXPECT_EQ(CListaPlacWyborDlg(provider(), kNone, L"").HelpTopic(), L"G_Operacje_LP");
}

TEST_F(PayoutsPickDialogs, TemplateDialogsTakeNoneAsAnAnswer) {
  ::ui::testing::ScriptedUser user;
  // Starts from template 6, so ending with kNone proves that the choice "(brak)" replaced it
  // rather than left it alone.
  CSzablonLpWyborDlg one(provider(), 6);
  user.Do(L"templates", [&](::ui::CDialog& d) {
        EXPECT_EQ(Items(d, pick_ids::kTemplate), (std::vector<std::wstring>{L"(brak)", L"Miesięczna", L"Premiowa"}));
      })
      .Choose(pick_ids::kTemplate, L"(brak)")
      .Press(IDOK);
  EXPECT_EQ(one.DoModal(), IDOK);
  EXPECT_EQ(one.m_nTemplate, kNone);

  CSzablonLpZpWyborDlg two(provider(), kNone, kNone);
  user.Choose(pick_ids::kTemplate, L"Premiowa").Choose(pick_ids::kPaySet, L"Etat").Press(IDOK);
  EXPECT_EQ(two.DoModal(), IDOK);
  EXPECT_EQ(two.m_nTemplate, 6);
  EXPECT_EQ(two.m_nPaySet, 8);

  // List 11 is handed in and never touched by the script; it must come back unchanged while the
  // pay set 8 is cleared.
  CLpZpWyborDlg three(provider(), 11, 8);
  user.Choose(pick_ids::kPaySet, L"(brak)").Press(IDOK);
  EXPECT_EQ(three.DoModal(), IDOK);
  EXPECT_EQ(three.m_nList, 11);
  EXPECT_EQ(three.m_nPaySet, kNone);

  COdcinkiSumaryczneMiesiacDlg month(provider(), L"Odcinki sumaryczne", 3, 2024);
  user.Press(IDOK);
  EXPECT_EQ(month.DoModal(), IDOK);
  EXPECT_EQ(month.m_nMonth, 3);
  EXPECT_EQ(month.m_nYear, 2024);
  EXPECT_TRUE(month.m_bForMonth);
  EXPECT_FALSE(month.m_bMainOnly);

  // The window's wrappers: a cancel is E_FAIL.
  Open();
  LONG templ = 0, paySet = 0;
  user.Cancel();
  // The bare dialogs answer with IDOK or IDCANCEL, the wrappers with an HRESULT. A cancel is
  // E_FAIL here, which callers must not show as a fault.
  EXPECT_EQ(list->ChooseListTemplate(&templ), E_FAIL);
  user.Choose(pick_ids::kTemplate, L"Miesięczna").Press(IDOK);
  EXPECT_EQ(list->ChooseListTemplateAndPaySet(&templ, &paySet), S_OK);
  EXPECT_EQ(templ, 5);
  // The pay set was left alone in the script, and so it comes back as kNone although the call
  // succeeded.
  EXPECT_EQ(paySet, kNone);
}

// The summary payslips' month: the year's spin steps within 1900 to 2100
// and the stepped year is handed back.
TEST_F(PayoutsPickDialogs, TheSummaryMonthsYearSpin) {
  ::ui::testing::ScriptedUser user;
  COdcinkiSumaryczneMiesiacDlg stepped(provider(), L"Odcinki sumaryczne", 3, 2024);
  // The steps run on one another: 2024 + 200 is held at 2100, 2100 - 300 is held at 1900, and 1900
  // + 101 gives the 2001 that the dialog hands back. Had a limit failed to hold, the final year
  // would differ.
  user.Do(L"the spin beside the year",
          [](::ui::CDialog& d) {
            auto* spin = d.GetDlgItemAs<::ui::CSpinButtonCtrl>(pick_ids::kYearSpin);
            ASSERT_NE(spin, nullptr);
            // The spin writes its number into its buddy, so the buddy has to be the year field.
            EXPECT_EQ(spin->GetBuddy(), d.GetDlgItem(pick_ids::kYear));
            int low = 0, high = 0;
            spin->GetRange(low, high);
            EXPECT_EQ(std::pair(low, high), std::pair(1900, 2100));
          })
      .SpinUp(pick_ids::kYearSpin, 200)
      .Do(L"held at 2100", [](::ui::CDialog& d) { EXPECT_EQ(d.GetDlgItemText(pick_ids::kYear), L"2100"); })
      .SpinDown(pick_ids::kYearSpin, 300)
      .Do(L"held at 1900", [](::ui::CDialog& d) { EXPECT_EQ(d.GetDlgItemText(pick_ids::kYear), L"1900"); })
      .SpinUp(pick_ids::kYearSpin, 101)
      .Press(IDOK);
  EXPECT_EQ(stepped.DoModal(), IDOK);
  EXPECT_EQ(stepped.m_nYear, 2001);
  EXPECT_EQ(stepped.m_nMonth, 3);
}

// The wizard of the generation entry: records how it was started.
struct WizardStart {
  LONG mode;
  Variant templ, paySet;
};
// The wizard is created through the class table and the test never holds it, so it leaves its
// records in this static list. The list outlives a test and must be cleared before use.
std::vector<WizardStart>& Starts() {
  static std::vector<WizardStart> starts;
  return starts;
}
class RecordingWizard final : public com::Object<IWyplatyGenWizard> {
 public:
  HRESULT Init(IUnknown*, LONG mode, VARIANT templ, VARIANT paySet, LONG) override {
    // The arguments are copied into Variants, so the record does not depend on the caller keeping
    // its values.
    Starts().push_back({mode, Variant(templ), Variant(paySet)});
    return S_OK;
  }
  HRESULT Show(LONG* result) override {
    *result = 2;
    return S_OK;
  }
};

TEST_F(PayoutsPickDialogs, TheGenerationEntryGetsItsTemplateChoice) {
  // The classes are registered by CLSID with empty ProgIDs. The wizard is the recording one, while
  // the two choices are the real pick dialogs, so the path from the dialog to the wizard's
  // arguments is tested whole.
  std::vector<DWORD> cookies{
      com::register_class(payroll::print::CLSID_WyplatyGenSheet, L"", L"",
                          [](REFIID r, void** p) { return com::create_instance<RecordingWizard>(nullptr, r, p); }),
      com::register_class(payroll::print::CLSID_SzablonLpWybor, L"", L"",
                          [](REFIID r, void** p) { return CreateTemplateChoice(nullptr, r, p); }),
      com::register_class(payroll::print::CLSID_SzablonLpZpWybor, L"", L"",
                          [](REFIID r, void** p) { return CreateTemplateAndPaySetChoice(nullptr, r, p); })};
  Starts().clear();
  ::ui::testing::ScriptedUser user;
  // Mode 0 asks for a template alone; mode 2 further down asks for a template and a pay set. The
  // script has to fit the dialog of the mode.
  user.Choose(pick_ids::kTemplate, L"Miesięczna").Press(IDOK);
  EXPECT_EQ(payroll::print::RunPayoutGenerationWizard(provider(), 0), S_OK);
  user.Choose(pick_ids::kTemplate, L"(brak)").Choose(pick_ids::kPaySet, L"Etat").Press(IDOK);
  EXPECT_EQ(payroll::print::RunPayoutGenerationWizard(provider(), 2), S_OK);
  // A cancelled choice starts nothing.
  user.Cancel();
  EXPECT_EQ(payroll::print::RunPayoutGenerationWizard(provider(), 0), S_OK);
  // The cancelled run also returned S_OK, so the number of starts is what shows that no wizard was
  // started for it.
  ASSERT_EQ(Starts().size(), 2u);
  EXPECT_EQ(Starts()[0].mode, 0);
  EXPECT_EQ(Starts()[0].templ.to_long(), 5);
  EXPECT_EQ(Starts()[1].mode, 2);
  // "(brak)" reaches the wizard as an empty or null value, not as the number kNone that the dialog
  // itself holds.
  EXPECT_TRUE(Starts()[1].templ.is_empty_or_null());
  EXPECT_EQ(Starts()[1].paySet.to_long(), 8);
  for (DWORD c : cookies) com::revoke_class(c);
}

}  // namespace
}  // namespace payroll::payouts

namespace payroll::payouts {
namespace {

namespace hp = host::payroll;

// The employee commands, with the host's employee objects in the class table.
class PayoutsEmployeeCommands : public PayoutsWindow {
 protected:
  void SetUp() override {
    PayoutsWindow::SetUp();
    // The employee classes have to be in the class table, and the call log and planned failures of
    // earlier tests gone, before the window opens.
    cookies_ = hp::register_payroll_classes();
    hp::clear_calls();
    hp::clear_failures();
    Open();
  }
  void TearDown() override {
    hp::clear_failures();
    // The window is closed before its classes are revoked, so nothing it still holds outlives
    // their registration.
    PayoutsWindow::TearDown();
    for (DWORD c : cookies_) com::revoke_class(c);
  }
  // Makes the payout's row the current one, without selecting it: the employee commands work on
  // the current row.
  void Pick(LONG id) {
    CBaseGrid* grid = list->GetGrid();
    const int row = grid->FindRow(Variant(int32_t{id}));
    ASSERT_GE(row, 0);
    grid->SetCurrentRow(row);
  }
  // The calls of a component as "slot(arguments)".
  static std::vector<std::wstring> Log(REFCLSID clsid) {
    std::vector<std::wstring> out;
    // Just the slot number and the arguments are kept, so calls on different interfaces with the
    // same slot number look alike except for their arguments.
    for (const hp::Call& c : hp::calls(clsid)) out.push_back(std::to_wstring(c.slot) + L"(" + c.arguments + L")");
    return out;
  }
  std::vector<DWORD> cookies_;
};

TEST_F(PayoutsEmployeeCommands, ShowingTheEmployeeAndTheContractOfTheRow) {
  // No current row: nothing is asked.
  list->GetGrid()->SetCurrentRow(-1);
  EXPECT_EQ(list->OnShowEmployee(), S_FALSE);
  EXPECT_EQ(list->OnEmployeeInformer(), S_FALSE);
  EXPECT_TRUE(hp::calls().empty());

  Pick(103);
  ASSERT_TRUE(list->SendCommand(ids::kShowEmployee));
  // Payout 103 is on contract 3 of employee 3. The host object is first given the id and then
  // shown without an owner window. Both calls read as slot 5 because they go to different
  // interfaces.
  EXPECT_EQ(Log(CLSID_HostEmployee), (std::vector<std::wstring>{L"5(3)", L"5(no owner, instance)"}));
  EXPECT_EQ(list->OnShowContract(), S_OK);
  EXPECT_EQ(Log(CLSID_HostEmploymentContract), (std::vector<std::wstring>{L"5(3)", L"5(no owner, instance)"}));

  // A refused right opens nothing; a failure of the host object is shown.
  hp::clear_calls();
  Refuse(kOpShowContract);
  instance->sink().clear();
  // The right is checked before the host object is used, so its log stays empty.
  EXPECT_EQ(list->OnShowContract(), S_FALSE);
  EXPECT_TRUE(Log(CLSID_HostEmploymentContract).empty());
  // Fails the showing, not the loading. The command returns the error as it is and tells the user
  // once.
  hp::fail_call(CLSID_HostEmployee, IID_IPtxItemView, 5, E_ACCESSDENIED);
  instance->sink().clear();
  EXPECT_EQ(list->OnShowEmployee(), E_ACCESSDENIED);
  EXPECT_EQ(instance->sink().messages().size(), 1u);
}

TEST_F(PayoutsEmployeeCommands, TheInformerNeedsBothItsRights) {
  Pick(101);
  EXPECT_EQ(list->OnEmployeeInformer(), S_OK);
  EXPECT_EQ(Log(CLSID_HostEmployeeInformer), (std::vector<std::wstring>{L"4(2)", L"5(no owner, instance)"}));
  for (LONG right : {kOpInformerFirst, kOpInformer}) {
    SCOPED_TRACE(right);
    // The refusal of the round before is deleted, so that each time exactly one of the two rights
    // is missing and each is proved necessary alone.
    exec(L"DELETE FROM host_Uprawnienie");
    Refuse(right);
    hp::clear_calls();
    EXPECT_EQ(list->OnEmployeeInformer(), S_FALSE);
    EXPECT_TRUE(Log(CLSID_HostEmployeeInformer).empty());
  }
}

TEST_F(PayoutsEmployeeCommands, TheRegistersGetTheEmployeeAndTheirKind) {
  Pick(100);
  ASSERT_TRUE(list->SendCommand(ids::kOtherIncomes));
  // Slot 3 sets the register up and slot 4 opens it. The two registers get the same arguments
  // except for the last, 24 for other incomes and 26 for author's costs.
  EXPECT_EQ(Log(CLSID_HostOtherIncomesRegister),
            (std::vector<std::wstring>{L"3(instance, employee, 1, 1, 24)", L"4()"}));
  EXPECT_EQ(list->OnAuthorCostsRegister(), S_OK);
  EXPECT_EQ(Log(CLSID_HostAuthorCostsRegister),
            (std::vector<std::wstring>{L"3(instance, employee, 1, 1, 26)", L"4()"}));
  // A refused set-up opens nothing and is shown.
  hp::clear_calls();
  hp::fail_call(CLSID_HostAuthorCostsRegister, iid_of<IHostAuthorCostsRegister>(), 3, E_ACCESSDENIED);
  instance->sink().clear();
  EXPECT_EQ(list->OnAuthorCostsRegister(), E_ACCESSDENIED);
  // After a failed set-up slot 4 must not follow, so the log ends with the set-up.
  EXPECT_EQ(Log(CLSID_HostAuthorCostsRegister), (std::vector<std::wstring>{L"3(instance, employee, 1, 1, 26)"}));
  EXPECT_EQ(instance->sink().messages().size(), 1u);
  // A payout without an employee opens no register.
  exec(L"INSERT INTO plb_Wyplata (wyp_Id, wyp_IdListyPlac, wyp_IdUmowy) VALUES (105, 11, 99)");
  // The new payout points at contract 99, which does not exist, so it has no employee. The grid
  // has to be read again before the row can be picked.
  ASSERT_EQ(list->RefreshView(), S_OK);
  Pick(105);
  hp::clear_calls();
  EXPECT_EQ(list->OnOtherIncomesRegister(), S_FALSE);
  EXPECT_EQ(list->OnShowEmployee(), S_FALSE);
  EXPECT_TRUE(hp::calls().empty());
  // The registers need standard function 51.
  Pick(100);
  exec(L"INSERT INTO host_Uprawnienie (hu_Rodzaj, hu_Numer, hu_Dozwolone) VALUES (1, 51, 0)");
  EXPECT_EQ(list->OnOtherIncomesRegister(), S_FALSE);
  EXPECT_TRUE(Log(CLSID_HostOtherIncomesRegister).empty());
}

// Table 2047 joins the module's keys; Ctrl+I reaches the informer of the row.
TEST_F(PayoutsEmployeeCommands, TheAcceleratorsReachTheirCommands) {
  struct Key {
    LONG key, modifiers;
    UINT command;
  };
  // Modifiers are bits: 1 for Shift, 2 for Ctrl, 4 for Alt, so 6 is Ctrl and Alt together. Command
  // 13313 has two keys, 'L' with 6 and Insert.
  const Key table[] = {{'L', 2, 13312}, {'L', 6, 13313}, {VK_INSERT, 0, 13313}, {'K', 2, 13314}, {'K', 6, 13315},
                       {'M', 2, 13321}, {'I', 2, 16709},  {'P', 2, 16712},      {VK_F2, 0, 20160}, {VK_F2, 1, 20161}};
  const auto& keys = list->GetShortcuts();
  for (const Key& k : table) {
    SCOPED_TRACE(k.command);
    // Key and modifiers must both match, since the same letter serves different commands: 'L' with
    // 2 is 13312 and with 6 is 13313.
    auto at = std::find_if(keys.begin(), keys.end(), [&](const svc::ModuleShortcut& s) {
      return s.key == k.key && s.modifiers == k.modifiers;
    });
    ASSERT_NE(at, keys.end());
    EXPECT_EQ(at->command, k.command);
  }
  Pick(101);
  EXPECT_TRUE(list->TranslateAccelerator('I', 2));
  EXPECT_EQ(Log(CLSID_HostEmployeeInformer), (std::vector<std::wstring>{L"4(2)", L"5(no owner, instance)"}));
  EXPECT_FALSE(list->TranslateAccelerator('I', 4));  // Alt+I is no key of the window
}

// Three title links drop down their popups of menu 2002; "Analizator" is there, hidden.
TEST_F(PayoutsEmployeeCommands, TheTitleLinksDropDownTheirMenus) {
  CPtxTitleWnd* title = list->GetTitlePane();
  ASSERT_NE(title, nullptr);
  ui::CWnd* analyzer = title->GetDlgItem(CWyplatyQvSvcTitle::kAnalyzerLink);
  ASSERT_NE(analyzer, nullptr);
  EXPECT_EQ(analyzer->GetWindowText(), L"Analizator");
  EXPECT_FALSE(analyzer->IsWindowVisible());
  EXPECT_TRUE(title->GetDlgItem(13328)->IsWindowVisible());
  // Clicks a link of the title pane as the user would; the id must be that of a hyperlink, or the
  // cast gives null.
  auto click = [&](UINT id) { return dynamic_cast<ui::CHyperlink*>(title->GetDlgItem(id))->UserClick(); };
  Choose({101, 103});
  {
    ui::testing::ScriptedUser user;
    // Dismissed menus send nothing; the print menu's transfer goes to the bank entry.
    user.ChooseMenuItem(0).ChooseMenuItem(0).ChooseMenuItem(16707);
    // The clicks follow the order of the three scripted menu answers. The first two menus are
    // dismissed, and just the third, from the print link, chooses a command.
    click(13312);
    click(13313);
    click(13360);
    EXPECT_TRUE(user.Check());
  }
  const auto bank = RecordedBankOperations();
  ASSERT_EQ(bank.size(), 1u);
  // The transfer takes the two selected rows, not the current one.
  EXPECT_EQ(bank[0].ids, L"(101,103)");
  ui::CMenu menu;
  ASSERT_TRUE(menu.LoadMenu(CWyplatyQvSvcTitle::kTitleMenu));
  // A 0 stands for a separator, for which GetMenuItemID returns 0, so the places of the separators
  // are checked along with the commands.
  const std::vector<std::vector<UINT>> popups = {{13312, 13321, 13314}, {13313, 13315}, {16712, 16700, 16701, 16702, 16713, 0, 16708, 16707, 16853, 0, 16860}};
  for (int p = 0; p < 3; ++p) {
    // The title popups are at positions 2, 3 and 4 of the menu; position 0 is the grid's context
    // menu.
    ui::CMenu* popup = menu.GetSubMenu(p + 2);
    ASSERT_NE(popup, nullptr);
    std::vector<UINT> items;
    for (int i = 0; i < popup->GetMenuItemCount(); ++i) items.push_back(popup->GetMenuItemID(i));
    EXPECT_EQ(items, popups[static_cast<size_t>(p)]) << p;
  }
}

// Entry 1 opens the host's contract parameters as an object; 9 the categories
// through the host's dictionary object; 10 the numbering formats through the
// dictionary window.
TEST_F(PayoutsEmployeeCommands, TheParameterEntriesOpenTheHostsWindows) {
  std::vector<DWORD> dictionaries = host::dictionaries::register_dictionaries();
  host::dictionaries::clear_dictionary_openings();
  // The current instance is held program-wide here, so it is set for the dictionary windows and
  // taken back before the test ends.
  CRtInstance::SetInstance(instance.get());
  ASSERT_TRUE(list->SendCommand(13408));
  EXPECT_EQ(Log(CLSID_HostContractParameters), (std::vector<std::wstring>{L"5(1)", L"6(owner, instance)"}));
  // 13415 and 13416 are 13408 + 7 and 13408 + 8, the entries with dictionaries 1003 and 1053.
  ASSERT_TRUE(list->SendCommand(13415));
  ASSERT_TRUE(list->SendCommand(13416));
  const auto opened = host::dictionaries::dictionary_openings();
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[0].number, 1003);
  EXPECT_EQ(opened[0].rows, (std::vector<std::wstring>{L"Etat"}));
  EXPECT_EQ(opened[1].number, 1053);
  EXPECT_TRUE(instance->sink().messages().empty());
  // A failing parameters window is told.
  hp::fail_call(CLSID_HostContractParameters, IID_IPtxItem, 5, E_ACCESSDENIED);
  // The command counts as handled even though the window behind it failed; the failure appears as
  // the message counted next.
  ASSERT_TRUE(list->SendCommand(13408));
  EXPECT_EQ(instance->sink().messages().size(), 1u);
  CRtInstance::SetInstance(nullptr);
  host::dictionaries::clear_dictionary_openings();
  for (DWORD c : dictionaries) com::revoke_class(c);
}

// The window's state keeps the flag choice: the base writes the version the
// flag part reads from.
TEST_F(PayoutsEmployeeCommands, TheSavedStateKeepsTheFlagChoice) {
  CWyplatyQvSvcFilter* filter = list->Filter();
  filter->Flag().SetValue(PTX_FLAG_NONE);
  filter->State().list = 11;
  filter->LoadData();
  ComPtr<IStream> s = Stream();
  ASSERT_EQ(list->SaveViewState(s.get()), S_OK);
  Rewind(s.get());
  // The state starts with its version. Reading it moved the position, so the stream is rewound
  // again before loading.
  EXPECT_EQ(ReadStateLong(s.get()), CWyplatyQvSvcView::kFilterStateVersion);
  Rewind(s.get());
  // Flag and list are set to other values first, so that a load which did nothing could not pass.
  filter->Flag().SetValue(PTX_FLAG_ALL);
  filter->State().list = kNotSet;
  filter->LoadData();
  EXPECT_TRUE(list->LoadViewState(s.get()));
  EXPECT_EQ(filter->Flag().GetValue(), PTX_FLAG_NONE);
  EXPECT_EQ(filter->State().list, 11);
}

TEST_F(PayoutsEmployeeCommands, SwitchingTheContextReadsTheRowAgain) {
  host::clear_employee_context_switches();
  Pick(102);
  // Changed straight in the database, so the grid still holds the old 1020. It can show 4321 only
  // if the command reads the row again.
  exec(L"UPDATE plb_Wyplata SET wyp_PracownikOtrzymuje = 4321 WHERE wyp_Id = 102");
  ASSERT_TRUE(list->SendCommand(ids::kSwitchContext));
  // Payout 102 belongs to employee 1. The record is kept outside the fixture, which is why it is
  // cleared at the start.
  EXPECT_EQ(host::employee_context_switches(), std::vector<LONG>{1});
  Variant paid;
  ASSERT_TRUE(list->GetGrid()->GetCurrentRowValue(L"wyp_PracownikOtrzymuje", &paid));
  EXPECT_EQ(paid.to_wstring(), L"4321");
  // A row without an employee switches nothing.
  exec(L"INSERT INTO plb_Wyplata (wyp_Id, wyp_IdListyPlac, wyp_IdUmowy) VALUES (105, 11, 99)");
  ASSERT_EQ(list->RefreshView(), S_OK);
  Pick(105);
  // A row without an employee ends with S_FALSE, and the record still has just the one earlier
  // switch.
  EXPECT_EQ(list->OnSwitchContextToEmployee(), S_FALSE);
  EXPECT_EQ(host::employee_context_switches(), std::vector<LONG>{1});
}

}  // namespace
}  // namespace payroll::payouts

namespace payroll::payouts {
namespace {

// The payroll-list commands of the window, with the list class in the
// program's class table.
class PayoutsListCommands : public PayoutsWindow {
 protected:
  void SetUp() override {
    PayoutsWindow::SetUp();
    // The list class and the accounting class are registered before Open; the cookies are
    // collected so that TearDown can revoke them, together with those a test adds.
    cookies_ = payroll::lists::register_list_classes();
    cookies_.push_back(host::accounting::register_accounting());
    Open();
  }
  void TearDown() override {
    // The window is closed before the classes are revoked.
    PayoutsWindow::TearDown();
    for (DWORD c : cookies_) com::revoke_class(c);
  }
  // Payout 0 means no current row.
  void Current(LONG payout) {
    CBaseGrid* grid = list->GetGrid();
    grid->SetCurrentRow(payout ? grid->FindRow(Variant(int32_t{payout})) : -1);
  }
  // The list the pick dialog starts from.
  static std::function<void(::ui::CDialog&)> Preselected(std::wstring expected) {
    // The expected text is captured by value, because the step runs later, when the dialog is open
    // and the caller's argument is gone.
    return [expected](::ui::CDialog& d) { EXPECT_EQ(d.GetDlgItemText(pick_ids::kListCombo), expected); };
  }
  // A list made and saved by the list object, without payouts.
  LONG MadeList() {
    // The list goes through the object's own New and Save instead of a plain INSERT, and its id is
    // known only after Save.
    auto l = ComPtr<payroll::lists::CCoListaPlacPQV>(new CPtxComObject<payroll::lists::CCoListaPlacPQV>());
    EXPECT_EQ(l->GetItem()->New(provider(), Variant()), S_OK);
    l->put_Miesiac(Day(2024, 7, 31));
    l->put_DataWyplaty(Day(2024, 8, 5));
    l->put_Numer(com::Bstr(L"LP/07/2024").get());
    l->put_Tytul(com::Bstr(L"Lipiec").get());
    EXPECT_EQ(l->GetItem()->Save(), S_OK) << l->Errors().Text();
    return l->GetObjectIdLong();
  }
  // Chooses the list in the pick dialog.
  static std::function<void(::ui::CDialog&)> Pick(LONG id) {
    return [id](::ui::CDialog& d) {
      auto* combo = d.GetDlgItemAs<::ui::CItemListWnd>(pick_ids::kListCombo);
      ASSERT_TRUE(combo);
      // Finds the entry by the list id stored with it, not by its text, so the test does not
      // depend on how the dialog words an entry.
      ASSERT_GE(combo->SelectItemData(static_cast<DWORD_PTR>(id)), 0);
    };
  }
  // Reads the approval from the database, not from the window, so it proves that the change was
  // saved. Callers compare it with 0 only.
  LONG Approved(LONG id) {
    return connection->Execute(L"SELECT lp_Zatwierdzona FROM plb_ListaPlac WHERE lp_Id = " + std::to_wstring(id))
        ->Fields()
        ->Item(LONG{0})
        ->Value()
        .to_long();
  }
  std::vector<DWORD> cookies_;
};

TEST_F(PayoutsListCommands, TheCurrentListIsTheFiltersElseTheRowsAndPicksStartFromIt) {
  LONG id = 0;
  Current(0);
  // Without a filter list and without a current row there is no list to name; the id is 0 after
  // the failure.
  EXPECT_EQ(list->GetCurrentListId(&id), E_FAIL);
  EXPECT_EQ(id, 0);
  Current(102);
  ASSERT_EQ(list->GetCurrentListId(&id), S_OK);
  EXPECT_EQ(id, 11);
  // The current row is still 102 of list 11, so the two sources now disagree and the filter has to
  // win.
  list->Filter()->State().list = 10;
  ASSERT_EQ(list->GetCurrentListId(&id), S_OK);
  EXPECT_EQ(id, 10) << "the filter's list wins over the row's";
  ::ui::testing::ScriptedUser user;
  user.Do(L"the filter's list", Preselected(L"Kwiecień (LP/04/2024)")).Cancel();
  EXPECT_EQ(list->PickPayrollList(L"t", &id), E_FAIL);
  // Removing the filter's list brings the row's list back. Pressing OK without choosing then
  // returns that preselected list 11.
  list->Filter()->State().list = kNotSet;
  user.Do(L"the row's list", Preselected(L"Maj O'Neill (LP/05/2024)")).Press(IDOK);
  ASSERT_EQ(list->PickPayrollList(L"t", &id), S_OK);
  EXPECT_EQ(id, 11);
}

TEST_F(PayoutsListCommands, GenerationNeedsItsPickAndBulkTheHostsFunction) {
  const size_t notices = instance->notices().size();
  ::ui::testing::ScriptedUser user;
  // A cancelled pick ends the command without a message.
  user.Cancel();
  // 1 is S_FALSE: a cancelled pick is neither a success with a result nor an error to show.
  EXPECT_EQ(list->RunGenerationWizard(1), 1);
  // Kind 1 denies a standard function, here number 28, which mode 9 needs. Refuse cannot be used,
  // as it writes kind 0.
  exec(L"INSERT INTO host_Uprawnienie (hu_Rodzaj, hu_Numer, hu_Dozwolone) VALUES (1, 28, 0)");
  EXPECT_EQ(list->RunGenerationWizard(9), static_cast<HRESULT>(0x80041315));
  EXPECT_EQ(instance->notices().size(), notices) << "no wizard ran, nothing is told";
  // Ctrl+M: the refusal shown by the window.
  user.Answer(IDOK);
  EXPECT_TRUE(list->SendCommand(ids::kNewListsInBulk));
}

// The payouts window, its picks and the generation wizard of each mode, as
// the window's commands open them, ask the help for their topics.
TEST_F(PayoutsListCommands, TheWindowItsPicksAndTheWizardAskHelpForTheirTopics) {
  for (DWORD c : payroll::generators::register_generator_classes()) cookies_.push_back(c);
  exec(L"INSERT INTO host_OkresPlacowy VALUES (1, 2024, 5, 0, 0)");
  host::testing::ScratchHelp help;
  host::testing::ExpectHelpOfListWindow(help, "payouts window", *list, L"G_Wyplaty");
  LONG id = 0, templ = 0, paySet = 0;
  // Mode 1 opens the list pick before its wizard, so this answer is handed to that case as its
  // lead-in. The bulk mode 9 has no pick and needs none.
  auto pick = [](::ui::ScriptDriver& u) { u.Do(L"pick", Pick(11)).Press(IDOK); };
  const host::testing::HelpCase cases[] = {
      {"payroll list pick", [&] { list->PickPayrollList(L"Wybór listy płac", &id); }, L"G_Operacje_LP"},
      {"list template pick", [&] { list->ChooseListTemplate(&templ); }, L"G_Okno_Lista_plac_z_umowy"},
      {"list template and pay set pick", [&] { list->ChooseListTemplateAndPaySet(&templ, &paySet); },
       L"G_Okno_Lista_plac_dowolne"},
      {"payroll list and pay set pick", [&] { list->PickPayrollListAndPaySet(&id, &paySet); },
       L"G_Okno_Wyplata_dowolne"},
      {"wizard of payouts from contracts",
       [&] { EXPECT_EQ(list->RunGenerationWizard(1), S_OK) << com::to_utf8(com::take_error_description()); },
       L"G_Okno_Wyplata_z_umowy", pick},
      {"wizard of lists in bulk",
       [&] { EXPECT_EQ(list->RunGenerationWizard(9), S_OK) << com::to_utf8(com::take_error_description()); },
       L"G_Okno_Lista_plac_z_umowy_zbiorczo"},
  };
  for (const auto& c : cases) host::testing::ExpectHelpOfWindow(help, c);
}

TEST_F(PayoutsListCommands, ApprovalAndItsCancellationGoThroughTheListObject) {
  const LONG id = MadeList();
  ::ui::testing::ScriptedUser user;
  // Each run of a list command opens the pick again, so the list has to be chosen anew each time.
  user.Do(L"pick", Pick(id)).Press(IDOK);
  EXPECT_TRUE(list->SendCommand(ids::kApprovePayrollList));
  EXPECT_NE(Approved(id), 0);
  user.Do(L"pick", Pick(id)).Press(IDOK);
  EXPECT_TRUE(list->SendCommand(ids::kCancelApproval));
  EXPECT_EQ(Approved(id), 0);
  // Cancelling an approval that is not there: the list's refusal, told under
  // the command's caption.
  user.Do(L"pick", Pick(id)).Press(IDOK).Answer(IDOK);
  // Called directly and not sent as a command, because the test needs the HRESULT; a failure is
  // negative. The last scripted answer closes the message.
  EXPECT_LT(list->OnCancelApproval(), 0);
  ASSERT_FALSE(instance->sink().messages().empty());
  EXPECT_EQ(instance->sink().messages().back().title, L"Anulowanie zatwierdzenia listy płac");
}

TEST_F(PayoutsListCommands, DeletingAListAsksFirstAndNeedsFourRights) {
  const LONG id = MadeList();
  auto exists = [&] {
    return connection->Execute(L"SELECT COUNT(*) FROM plb_ListaPlac WHERE lp_Id = " + std::to_wstring(id))
               ->Fields()
               ->Item(LONG{0})
               ->Value()
               .to_long() == 1;
  };
  ::ui::testing::ScriptedUser user;
  // The question comes after the pick. "No" ends the command with S_FALSE and leaves the list in
  // place.
  user.Do(L"pick", Pick(id)).Press(IDOK).Answer(IDNO, L"Czy usunąć listę płac?");
  EXPECT_EQ(list->OnDeletePayrollList(), S_FALSE);
  EXPECT_TRUE(exists());
  Refuse(4124);
  // With one right refused the question is still asked, and after "yes" the refusal is shown in a
  // second box that takes the last answer. The list must remain.
  user.Do(L"pick", Pick(id)).Press(IDOK).Answer(IDYES).Answer(IDOK);
  EXPECT_EQ(list->OnDeletePayrollList(), S_FALSE);
  EXPECT_TRUE(exists());
  exec(L"DELETE FROM host_Uprawnienie");
  user.Do(L"pick", Pick(id)).Press(IDOK).Answer(IDYES);
  EXPECT_EQ(list->OnDeletePayrollList(), S_OK);
  EXPECT_FALSE(exists());
}

TEST_F(PayoutsListCommands, PayoutsIntoAListTakeItsPickAndTheirPictureAndFinishTellsEveryWindow) {
  // The wizard makes every generator; generator 3 is scripted here.
  for (DWORD c : payroll::generators::register_generator_classes()) cookies_.push_back(c);
  // Registered after the generators' own classes and under the CLSID of one of them, so that the
  // wizard gets the scripted generator in its place.
  cookies_.push_back(com::register_class(CLSID_CoGeneratorWyplat3, L"", L"", [](REFIID r, void** p) {
    return com::create_instance<genwizard::testing::ScriptedGenerator>(nullptr, r, p);
  }));
  // These settings are static because the wizard creates the generator through the class table and
  // the test has no pointer to it beforehand.
  genwizard::testing::ScriptedGenerator::saves = true;
  genwizard::testing::ScriptedGenerator::result = S_OK;
  // The value 5 stored under key 30012 is what the wizard's sheet has to report as its watermark.
  exec(L"INSERT INTO host_Skorka (hsk_Klucz, hsk_Wartosc) VALUES (30012, 5)");
  const CLSID generated = make_guid("{49872439-35ED-4B02-9502-A3829799E359}");
  // Counts the notices of one object class and kind 0 since the test began, so the count grows
  // from call to call and is not reset.
  auto told = [&] {
    return std::count_if(instance->notices().begin(), instance->notices().end(),
                         [&](const host::ChangeNotice& n) { return n.objectClass == generated && n.kind == 0; });
  };
  ::ui::testing::ScriptedUser user;
  user.Do(L"pick", Pick(11))
      .Press(IDOK)
      .Do(L"the wizard of mode 1",
          [&](::ui::CDialog& d) {
            auto& sheet = dynamic_cast<genwizard::CWyplatyGenSheet&>(d);
            EXPECT_EQ(sheet.GetMode(), 1);
            EXPECT_EQ(sheet.GetWatermark(), 5);
            LONG chosen = 0;
            // The picked list must have reached the generator itself, not just the sheet.
            sheet.GetActiveGenerator().query<IGeneratorWyplat_Base>()->get_IdListyPlac(&chosen);
            EXPECT_EQ(chosen, 11);
          })
      .Cancel();
  // Cancelling the wizard still returns S_OK, unlike cancelling the pick before it, so success
  // does not mean that payouts were made.
  EXPECT_EQ(list->RunGenerationWizard(1), S_OK);
  EXPECT_EQ(told(), 0) << "a cancelled wizard tells nothing";
  user.Do(L"pick", Pick(11)).Press(IDOK).Press(ID_WIZFINISH);
  EXPECT_TRUE(list->SendCommand(ids::kNewPayoutsFromContracts));
  // The finished run adds the one notice; the cancelled run before it added none.
  EXPECT_EQ(told(), 1);
}

}  // namespace
}  // namespace payroll::payouts
