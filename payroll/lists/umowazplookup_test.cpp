/*
 * Checks the pay-set selection list against a test database and a simulated host, from the bare
 * SQL fragments up to the whole modal window. Some tests set the dialog's members directly and run
 * the fragment on the view; others queue a scripted user's steps, which run while ShowModal is
 * open. The fixture registers the payroll classes, adds one employee and creates a fresh lookup
 * for each test. Tests that show the window must first call Init with the provider.
 */
#include "payroll/lists/umowazplookup.h"

#include <gtest/gtest.h>

#include <set>

#include "host/payroll/components.h"
#include "host/itf/payroll.h"
#include "host/payroll/records.h"
#include "payroll/lists/lists_testing.h"
#include "platform/ui/testing.h"
#include "varimo/dlg_period.h"
#include "varimo/sqltext.h"

namespace payroll::lists {
namespace {

using com::ComPtr;
using com::Variant;
using ::ui::CDialog;
using ::ui::testing::ScriptedUser;
using testing::day;
namespace uz = umowazp;
namespace hp = host::payroll;

// The cast to a reference throws when the step meets some other window, such as a period question.
CUmowaZpLookupDlg& Dlg(CDialog& d) { return dynamic_cast<CUmowaZpLookupDlg&>(d); }

// Does not cut the time of day as the dialog's own filter does, so it must be given whole days.
std::wstring Sql(const CBroOleDateTime& d) { return SqlOkDateW(d.m_dt); }

// Shared ground for the tests: contracts for employee 7, each with a pay set, and helpers that
// read ids from the view or from the grid so both can be compared as sets.
class UmowaZpLookup : public testing::ListFixture {
 protected:
  void SetUp() override {
    ListFixture::SetUp();
    // The links create host objects by class id, so the classes must be registered first. The
    // returned cookies are kept for TearDown.
    payroll = hp::register_payroll_classes();
    exec(L"INSERT INTO pr_Pracownik (pr_Id, pr_Imie, pr_Nazwisko) VALUES (7, N'Jan', N'Kowalski')");
    ASSERT_EQ(CreateUmowaZpLookup(nullptr, iid_of<IUmowaZpLookup>(), lookup.put_void()), S_OK);
  }
  void TearDown() override {
    // Released before the classes are revoked and the base fixture is taken down, so the object
    // does not outlive what it was built on.
    lookup = nullptr;
    for (DWORD c : payroll) com::revoke_class(c);
    ListFixture::TearDown();
  }
  // A contract (to: 0 for none) with one pay set of the same id.
  void contract(LONG id, DATE from, DATE to) {
    // No kind is written here. The tests below rely on such a contract counting as kind 1 without
    // an end and as kind 2 with one.
    exec(L"INSERT INTO plb_Umowa (up_Id, up_IdPracownika, up_Numer, up_DataOd, up_DataDo) VALUES (?, 7, ?, ?, ?)",
         {Variant(int32_t{id}), Variant(L"U/" + std::to_wstring(id)), Variant::from_date(from),
          to ? Variant::from_date(to) : Variant::null()});
    exec(L"INSERT INTO plb_UmowaZestaw (upz_Id, upz_IdUmowy, upz_Nazwa) VALUES (?, ?, ?)",
         {Variant(int32_t{id}), Variant(int32_t{id}), Variant(L"Zestaw " + std::to_wstring(id))});
  }
  // The pay sets the fragment offers from the view.
  std::set<LONG> offered(const std::wstring& where) {
    // The alias Z is the one the fragments use. An empty fragment must drop the WHERE as well, or
    // the statement would not parse.
    std::set<LONG> ids;
    auto rs = connection->Execute(L"SELECT upz_Id FROM vwPavUpZpLookup Z" + (where.empty() ? L"" : L" WHERE " + where));
    for (; !rs->EndOfFile(); rs->MoveNext()) ids.insert(rs->Fields()->Item(LONG{0})->Value().to_long());
    return ids;
  }
  // Ids of the rows the grid holds at this moment; an empty set also when there is no grid.
  static std::set<LONG> rows(CDialog& d) {
    std::set<LONG> ids;
    CBaseGrid* grid = Dlg(d).GetGrid();
    for (int r = 0; grid && r < grid->GetDataRowCount(); ++r) {
      Variant v;
      if (grid->GetIdFromRow(r, &v)) ids.insert(v.to_long());
    }
    return ids;
  }
  // Makes a step for the script that moves the grid to the row with this id. A failed ASSERT
  // leaves only the step, not the test that queued it.
  static std::function<void(CDialog&)> current(LONG id) {
    return [id](CDialog& d) {
      CBaseGrid* grid = Dlg(d).GetGrid();
      ASSERT_TRUE(grid);
      const int row = grid->FindRow(Variant(int32_t{id}));
      ASSERT_NE(row, -1);
      grid->SetCurrentRow(row);
    };
  }
  std::vector<std::wstring> messages() {
    std::vector<std::wstring> r;
    for (const auto& m : instance->sink().messages()) r.push_back(m.title + L": " + m.text);
    return r;
  }
  // Counts how often the right behind the links was asked for; the comparison adds 0 or 1 for each
  // request.
  size_t rights_of_one() {
    size_t n = 0;
    for (const auto& r : instance->rights_asked()) n += r.kind == 0 && r.number == uz::kShowRight;
    return n;
  }

  std::vector<DWORD> payroll;
  ComPtr<IUmowaZpLookup> lookup;
};

// The dialog is built without a lookup and not shown, since BuildFilter needs nothing but the
// members. The expected texts are compared exactly, doubled spaces included.
TEST_F(UmowaZpLookup, BuildsTheFilterFragmentsOfEachKind) {
  CUmowaZpLookupDlg dlg(nullptr, nullptr);
  // A fixed today keeps the expected text the same on whatever day the test runs.
  const CBroOleDateTime today(2026, 12, 18);
  const std::wstring t = Sql(today);
  const std::wstring todayCondition = L" Z.DataOd<=" + t + L" AND  (Z.DataDo IS NULL OR Z.DataDo>=" + t + L")";
  // One combination of contract kind and period kind with the fragment it must give.
  struct Case {
    LONG kind, period;
    std::wstring expected;
  };
  const Case cases[] = {
      {uz::kAnyKind, uz::kAll, L""},
      {uz::kAnyKind, uz::kToday, todayCondition},
      {1, uz::kAll, L"Z.up_Rodzaj=1"},
      {2, uz::kNotToday, L"Z.up_Rodzaj=2 AND  NOT (" + todayCondition + L") "},
      {uz::kAnyKind, uz::kOnDay,
       L" Z.DataOd<='2024-03-05 00:00:00' AND  (Z.DataDo IS NULL OR Z.DataDo>='2024-03-05 00:00:00')"},
      {uz::kAnyKind, uz::kInMonth,
       L" '2024-02-29 00:00:00'>=Z.DataOd AND ( Z.DataDo IS NULL OR '2024-02-01 00:00:00'<=Z.DataDo)"},
      {6, uz::kInPeriod,
       L"Z.up_Rodzaj=6 AND  '2024-04-30 00:00:00'>=Z.DataOd AND ( Z.DataDo IS NULL OR "
       L"'2024-04-10 00:00:00'<=Z.DataDo)"},
  };
  // The chosen dates carry a time of day: the filter takes their days.
  dlg.m_dtDzien = CBroOleDateTime(2024, 3, 5, 16, 45, 0);
  dlg.m_nRok = 2024;
  // February of a leap year: the last day must come out as 2024-02-29.
  dlg.m_nMiesiac = 2;
  dlg.m_dtOd = CBroOleDateTime(2024, 4, 10, 9, 0, 0);
  dlg.m_dtDo = CBroOleDateTime(2024, 4, 30, 23, 0, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.kind << "/" << c.period);
    // The dates stay the same for the whole table; only the two kinds change, so each case also
    // shows that dates of other period kinds stay out of the fragment.
    dlg.m_nRodzajUmowy = c.kind;
    dlg.m_nOkres = c.period;
    EXPECT_EQ(dlg.BuildFilter(today), c.expected);
  }
  // A month that is no date offers no row rather than every row.
  dlg.m_nRodzajUmowy = uz::kAnyKind;
  dlg.m_nOkres = uz::kInMonth;
  dlg.m_nRok = dlg.m_nMiesiac = -1;
  // Runs the fragment instead of comparing its text, so the NULL days must also be valid SQL for
  // the view.
  EXPECT_EQ(offered(dlg.BuildFilter(today)), std::set<LONG>{});
}

// The contracts are placed on the edges of February 2024 and of today, where an error of one day
// would change the resulting set.
TEST_F(UmowaZpLookup, FragmentsOfferTheContractsInForceCountingWholeDays) {
  const CBroOleDateTime today = CBroOleDateTime::GetCurrentDate();
  CBroOleDateTime tomorrow = today;
  tomorrow.AddDays(1);
  contract(1, day(2020, 1, 1), 0);                 // open-ended
  contract(2, day(2024, 1, 1), day(2024, 1, 31));  // over before February 2024
  contract(3, day(2024, 2, 29), day(2024, 6, 30)); // starts on February's last day
  contract(4, day(2023, 5, 1), day(2024, 2, 1));   // ends on February's first day
  contract(5, day(2020, 1, 1), today);             // ends today
  contract(6, tomorrow, 0);                         // starts tomorrow
  CUmowaZpLookupDlg dlg(nullptr, nullptr);
  // Changes the period kind only; the dates and the contract kind stay as the test last set them.
  auto with = [&](LONG period) -> std::set<LONG> {
    dlg.m_nOkres = period;
    return offered(dlg.BuildFilter());
  };
  EXPECT_EQ(with(uz::kAll), (std::set<LONG>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(with(uz::kToday), (std::set<LONG>{1, 5}));
  // Exactly the contracts missing from the kToday set, including number 6, which has not started
  // yet.
  EXPECT_EQ(with(uz::kNotToday), (std::set<LONG>{2, 3, 4, 6}));
  // A chosen day late in the afternoon still holds the contract ending then.
  dlg.m_dtDzien = CBroOleDateTime(today.GetYear(), today.GetMonth(), today.GetDay(), 17, 30, 0);
  EXPECT_EQ(with(uz::kOnDay), (std::set<LONG>{1, 5}));
  dlg.m_nRok = 2024;
  dlg.m_nMiesiac = 2;
  // Contract 2 ended the day before February and 6 starts after it. Contracts 3 and 4 touch the
  // month on a single day each and still count.
  EXPECT_EQ(with(uz::kInMonth), (std::set<LONG>{1, 3, 4, 5}));
  dlg.m_dtOd = CBroOleDateTime(2024, 2, 1, 12, 0, 0);
  dlg.m_dtDo = CBroOleDateTime(2024, 2, 29, 12, 0, 0);
  // Both ends are at noon. Uncut, the start would be 2024-02-01 12:00 and contract 4, which ends
  // at midnight of that day, would be lost.
  EXPECT_EQ(with(uz::kInPeriod), (std::set<LONG>{1, 3, 4, 5}));
  dlg.m_nRodzajUmowy = 2;
  // Contract 1 drops out because it has no end and so counts as kind 1.
  EXPECT_EQ(with(uz::kInPeriod), (std::set<LONG>{3, 4, 5}));
  dlg.m_nRodzajUmowy = 1;
  // The dates set above no longer matter under kAll; only the kind still narrows the list.
  EXPECT_EQ(with(uz::kAll), (std::set<LONG>{1, 6}));
}

// Follows one user through a cancelled question, a chosen day, a contract kind and a month, then
// opens the window again to see the filter come back.
TEST_F(UmowaZpLookup, PeriodChoicesFilterTheGridACancelledDayIsRefusedAndTheFilterIsKept) {
  contract(1, day(2020, 1, 1), 0);
  contract(2, day(2024, 1, 1), day(2024, 1, 31));
  ComPtr<IPtxLookup> list = lookup.query<IPtxLookup>();
  ASSERT_EQ(list->Init(provider(), Variant::null()), S_OK);
  ComPtr<IPtxView> view = lookup.query<IPtxView>();
  {
    // The steps are only queued here; they run in order once ShowModal below opens the window.
    ScriptedUser user;
    user.Do(L"every pay set, the defaults shown",
            [&](CDialog& d) {
              EXPECT_EQ(d.GetWindowText(), uz::kCaption);
              EXPECT_EQ(rows(d), (std::set<LONG>{1, 2}));
              EXPECT_EQ(Dlg(d).PeriodText(), L"(wszystkie)");
              EXPECT_EQ(d.GetDlgItemText(uz::kKind), L"(dowolny)");
              // OnInitDialog must have replaced the 0x2 of the template with 0x20.
              EXPECT_EQ(d.GetDlgItem(uz::kPeriod)->GetStyle() & 0x22, 0x20u);
              // Added while the window is open: only a refresh shows it.
              contract(3, day(2024, 1, 5), day(2024, 1, 20));
            })
        .Choose(uz::kPeriod, L"aktualne na dzień")
        .Do(L"the day's question", [](CDialog& d) { EXPECT_EQ(d.GetWindowText(), L"Aktualne na dzień"); })
        .Cancel()
        .Do(L"refused: kind and text kept, grid refreshed",
            [&](CDialog& d) {
              EXPECT_EQ(Dlg(d).m_nOkres, uz::kAll);
              EXPECT_EQ(Dlg(d).PeriodText(), L"(wszystkie)");
              EXPECT_EQ(d.GetDlgItemText(uz::kPeriod), L"(wszystkie)");
              // Contract 3 was added after the first reading, so its presence proves that a
              // refused choice refreshes the grid too.
              EXPECT_EQ(rows(d), (std::set<LONG>{1, 2, 3}));
              // Number 99 has no name, so it is refused without a question; an unexpected window
              // would upset the script.
              EXPECT_EQ(Dlg(d).OnPeriodChanged(99), -1);
            })
        .Choose(uz::kPeriod, L"aktualne na dzień")
        .Type(CDowolnaDataDlg::IDC_DATA, L"2024-01-31")
        .Press(IDOK)
        .Do(L"the day taken",
            [&](CDialog& d) {
              EXPECT_EQ(Dlg(d).m_nOkres, uz::kOnDay);
              EXPECT_EQ(Dlg(d).PeriodText(), L"aktualne na dzień 2024-01-31");
              // On 2024-01-31 contract 1 is open-ended and 2 is on its last day, while 3 ended on
              // the 20th.
              EXPECT_EQ(rows(d), (std::set<LONG>{1, 2}));
            })
        .Choose(uz::kKind, L"określony")
        .Do(L"fixed-term only", [&](CDialog& d) { EXPECT_EQ(rows(d), (std::set<LONG>{2})); })
        .Choose(uz::kPeriod, L"aktualne w miesiącu")
        .Choose(CDowolnyMiesiacDlg::IDC_MIESIAC, L"Styczeń")
        .Type(CDowolnyMiesiacDlg::IDC_ROK, L"2024")
        .Press(IDOK)
        .Do(L"the month", [&](CDialog& d) {
          EXPECT_EQ(Dlg(d).PeriodText(), L"Styczeń 2024");
          // Contracts 2 and 3 both lie in January 2024. Contract 1 covers it as well but is held
          // back by the kind, which is still "określony".
          EXPECT_EQ(rows(d), (std::set<LONG>{2, 3}));
        })
        .Do(L"choose", current(3))
        .Press(IDOK);
    // The queued steps run inside this call. S_OK reports that the window was closed with a chosen
    // row.
    EXPECT_EQ(view->ShowModal(nullptr, provider()), S_OK);
  }
  ComPtr<IUnknown> u;
  ASSERT_EQ(list->GetResult(u.put()), S_OK);
  auto rs = u.query<db::Recordset>();
  ASSERT_TRUE(rs);
  rs->MoveFirst();
  // The result carries the row that was current when OK was pressed, under the result's own column
  // names.
  EXPECT_EQ(rs->Fields()->Item(L"ID")->Value().to_long(), 3);
  EXPECT_EQ(rs->Fields()->Item(L"Nazwa")->Value().to_wstring(), L"Zestaw 3");

  // The next showing starts from the stored filter.
  std::vector<uint8_t> bytes;
  ASSERT_EQ(varimo::ReadDlgCfg(provider(), uz::kCfgKey, bytes), S_OK);
  // The store holds four bytes more than the record that SaveDlgCfg writes.
  EXPECT_EQ(bytes.size(), 4 + uz::kCfgSize);
  ScriptedUser user;
  user.Do(L"restored", [&](CDialog& d) {
        EXPECT_EQ(Dlg(d).m_nOkres, uz::kInMonth);
        EXPECT_EQ(Dlg(d).m_nRodzajUmowy, 2);
        EXPECT_EQ(Dlg(d).PeriodText(), L"Styczeń 2024");
        EXPECT_EQ(d.GetDlgItemText(uz::kKind), L"określony");
        // The day is kept although a month is now in force, because the record holds the values of
        // all period kinds.
        EXPECT_EQ(Dlg(d).m_dtDzien.Format(L"%Y-%m-%d"), L"2024-01-31");
        EXPECT_EQ(rows(d), (std::set<LONG>{2, 3}));
      })
      .Cancel();
  // A cancelled window answers S_FALSE, which is still a success code, so the exact value is
  // compared.
  EXPECT_EQ(view->ShowModal(nullptr, provider()), S_FALSE);
}

// Contracts made by the host with each kind: the window's kind choice
// offers exactly the pay sets of that kind, "(dowolny)" all of them.
TEST_F(UmowaZpLookup, EachContractKindFiltersThePaySetsOfThatKind) {
  // The names come from the host, so choosing by them below also checks that the window spells its
  // kinds the same way and in the same numbering.
  const auto& names = hp::contract_kind_names();
  ASSERT_EQ(names.size(), 6u);
  std::vector<LONG> sets;
  for (LONG kind = 1; kind <= 6; ++kind) {
    hp::ContractData k;
    k.employee = 7;
    k.number = L"U/K" + std::to_wstring(kind);
    // one after another, each a year
    k.from = hp::day_of(day(2010 + kind, 1, 1));
    // Kind 1 is open-ended and must have no end; the host refuses one, as the end of this test
    // shows.
    if (kind != 1) k.to = hp::day_of(day(2010 + kind, 12, 31));
    k.kind = kind;
    const LONG id = hp::add_contract(*connection, k);
    // The pay set takes the contract's id, so the ids seen in the grid can be compared with sets
    // directly.
    exec(L"INSERT INTO plb_UmowaZestaw (upz_Id, upz_IdUmowy, upz_Nazwa) VALUES (?, ?, N'Zestaw')",
         {Variant(int32_t{id}), Variant(int32_t{id})});
    sets.push_back(id);
  }
  // Without a kind: open-ended without an end, else fixed-term.
  hp::ContractData plain;
  plain.employee = 7;
  plain.number = L"U/P";
  plain.from = hp::day_of(day(2020, 1, 1));
  plain.to = hp::day_of(day(2020, 6, 30));
  // Has an end and no kind, so it is expected under kind 2 together with the contract made for
  // that kind.
  const LONG fixed = hp::add_contract(*connection, plain);
  exec(L"INSERT INTO plb_UmowaZestaw (upz_Id, upz_IdUmowy, upz_Nazwa) VALUES (?, ?, N'Zestaw')",
       {Variant(int32_t{fixed}), Variant(int32_t{fixed})});
  EXPECT_EQ(hp::contract_kind_of(L"okres próbny"), 3);
  // Only the full name is recognised; a part of it gives 0, which is no kind.
  EXPECT_EQ(hp::contract_kind_of(L"próbny"), 0);

  ComPtr<IPtxLookup> list = lookup.query<IPtxLookup>();
  ASSERT_EQ(list->Init(provider(), Variant::null()), S_OK);
  ScriptedUser user;
  for (LONG kind = 1; kind <= 6; ++kind) {
    // Kinds count from 1 and the vector from 0: kind 3 is found at index 2.
    std::set<LONG> want{sets[static_cast<size_t>(kind - 1)]};
    if (kind == 2) want.insert(fixed);
    user.Choose(uz::kKind, names[static_cast<size_t>(kind - 1)])
        .Do(L"kind " + std::to_wstring(kind), [&, want, kind](CDialog& d) {
          EXPECT_EQ(Dlg(d).m_nRodzajUmowy, kind);
          EXPECT_EQ(rows(d), want) << kind;
        });
  }
  user.Choose(uz::kKind, L"(dowolny)")
      .Do(L"any kind", [&](CDialog& d) { EXPECT_EQ(rows(d).size(), 7u); })
      .Cancel();
  EXPECT_EQ(lookup.query<IPtxView>()->ShowModal(nullptr, provider()), S_FALSE);
  // An open-ended contract has no end; a kind is 1 to 6.
  hp::ContractData bad = plain;
  bad.from = hp::day_of(day(2030, 1, 1));
  bad.to = hp::day_of(day(2030, 2, 1));
  bad.kind = 1;
  // The end date alone makes this fail, since the same dates are acceptable for a fixed term.
  EXPECT_THROW(hp::add_contract(*connection, bad), com::com_error);
  bad.kind = 7;
  EXPECT_THROW(hp::add_contract(*connection, bad), com::com_error);
}

// Saves a filter, reads it into a second dialog, then offers the same bytes with a wrong version
// or length.
TEST_F(UmowaZpLookup, TheStoredRecordIsReadOnlyInItsVersionAndLength) {
  CUmowaZpLookupDlg source(nullptr, nullptr);
  source.m_dtDzien = CBroOleDateTime(2024, 2, 29);
  source.m_nOkres = uz::kInPeriod;
  source.m_nRodzajUmowy = 4;
  source.m_nRok = 2023;
  source.m_nMiesiac = 11;
  source.m_dtOd = CBroOleDateTime(2024, 1, 1);
  // A status other than valid has to survive the trip; the date value itself is not compared for
  // this member.
  source.m_dtDo.SetStatus(CBroOleDateTime::null);
  CDlgCfgStream out;
  source.SaveDlgCfg(out);
  ASSERT_EQ(out.Bytes().size(), uz::kCfgSize);
  // The period kind follows the day, so its lowest byte is at 8, and the contract kind comes four
  // bytes later at 12.
  EXPECT_EQ(out.Bytes()[8], uz::kInPeriod);  // after the 8-byte day
  EXPECT_EQ(out.Bytes()[12], 4);

  CUmowaZpLookupDlg target(nullptr, nullptr);
  CDlgCfgStream in(out.Bytes());
  ASSERT_TRUE(target.LoadDlgCfg(in, uz::kCfgVersion));
  EXPECT_EQ(static_cast<DATE>(target.m_dtDzien), static_cast<DATE>(source.m_dtDzien));
  EXPECT_EQ(target.m_nOkres, uz::kInPeriod);
  EXPECT_EQ(target.m_nRodzajUmowy, 4);
  EXPECT_EQ(target.m_nRok, 2023);
  EXPECT_EQ(target.m_nMiesiac, 11);
  EXPECT_EQ(target.m_dtOd, source.m_dtOd);
  EXPECT_EQ(target.m_dtDo.GetStatus(), CBroOleDateTime::null);

  // The versions on either side of 2, then a record one byte short, then an empty one.
  for (const auto& [version, size] : {std::pair<LONG, size_t>{1, 48}, {3, 48}, {2, 47}, {2, 0}}) {
    SCOPED_TRACE(::testing::Message() << version << "/" << size);
    CUmowaZpLookupDlg fresh(nullptr, nullptr);
    CDlgCfgStream s(std::vector<uint8_t>(out.Bytes().begin(), out.Bytes().begin() + size));
    EXPECT_FALSE(fresh.LoadDlgCfg(s, version));
    // The bytes hold kInPeriod and 4, so finding the defaults shows that a refused record changed
    // nothing.
    EXPECT_EQ(fresh.m_nOkres, uz::kAll);
    EXPECT_EQ(fresh.m_nRodzajUmowy, uz::kAnyKind);
  }
}

// The window stays open through four situations: no row, a row with both links, a host object that
// fails, and a refused right.
TEST_F(UmowaZpLookup, LinksShowTheContractAndTheEmployeeAfterTheRight) {
  contract(1, day(2020, 1, 1), 0);
  ComPtr<IPtxLookup> list = lookup.query<IPtxLookup>();
  ASSERT_EQ(list->Init(provider(), Variant::null()), S_OK);
  // Leaves the contract but removes its pay set, so the window opens with an empty grid.
  exec(L"DELETE FROM plb_UmowaZestaw");
  ScriptedUser user;
  user.Do(L"no row: nothing, and no right asked",
          [&](CDialog& d) {
            ASSERT_EQ(rows(d), std::set<LONG>{});
            Dlg(d).ShowContract();
            Dlg(d).ShowEmployeeInfo();
            // The row is looked for before the right, so neither link got as far as asking the
            // host.
            EXPECT_EQ(rights_of_one(), 0u);
            EXPECT_TRUE(hp::calls(CLSID_HostEmploymentContract).empty());
            EXPECT_TRUE(hp::calls(CLSID_HostEmployeeInformer).empty());
            contract(2, day(2021, 1, 1), 0);
            // The new contract reaches the grid only through a refresh; the next step needs its
            // row.
            ASSERT_EQ(Dlg(d).Refresh(), S_OK);
          })
      .Do(L"row", current(2))
      .Press(uz::kShowContract)
      .Press(uz::kEmployeeInfo)
      .Do(L"both shown", [&](CDialog&) {
        // One request for each link pressed.
        EXPECT_EQ(rights_of_one(), 2u);
        const auto shows = hp::calls(CLSID_HostEmploymentContract, IID_IPtxItemView, 5);
        ASSERT_EQ(shows.size(), 1u);
        // Matches the call in ShowContract: a null owner and the instance.
        EXPECT_EQ(shows[0].arguments, L"no owner, instance");
        EXPECT_EQ(shows[0].result, S_OK);
        const auto named = hp::calls(CLSID_HostEmployeeInformer, iid_of<IHostEmployeeInformer>(), 4);
        ASSERT_EQ(named.size(), 1u);
        // The employee's id from the row, not the id of the contract or pay set, which is 2.
        EXPECT_EQ(named[0].arguments, L"7");
        const auto shown = hp::calls(CLSID_HostEmployeeInformer, IID_IPtxView, 5);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].answer, L"employee 7");
        hp::clear_calls();
        // Makes the next showing of the contract fail at its last step, after the object has been
        // created and loaded.
        hp::fail_call(CLSID_HostEmploymentContract, IID_IPtxItemView, 5, E_FAIL);
      })
      .Press(uz::kShowContract)
      .Answer(IDOK)
      .Do(L"the failure told, the window open", [&](CDialog& d) {
        EXPECT_FALSE(d.IsEnded());
        EXPECT_EQ(messages().size(), 1u);
        // Taken away only now, so the refusal is met with the same row still current.
        refuse(0, uz::kShowRight);
        hp::clear_calls();
      })
      .Press(uz::kEmployeeInfo)
      .Answer(IDOK)
      .Do(L"refused: nothing created", [&](CDialog&) {
        // The right is checked before the object is created, so a refusal leaves no call behind.
        EXPECT_TRUE(hp::calls(CLSID_HostEmployeeInformer).empty());
        EXPECT_TRUE(instance->rights_asked().back().refused);
      })
      .Cancel();
  EXPECT_EQ(lookup.query<IPtxView>()->ShowModal(nullptr, provider()), S_FALSE);
}

TEST_F(UmowaZpLookup, KeepsIdZpForItsCallersAndAnswersItsInterfacesInOrder) {
  Variant v;
  EXPECT_EQ(lookup->get_IdZP(nullptr), E_INVALIDARG);
  ASSERT_EQ(lookup->get_IdZP(&v), S_OK);
  // A value that was never put comes back as empty, not as an error.
  EXPECT_EQ(v.vt, VT_EMPTY);
  // A number, a text and a null show that the type is kept as well as the value.
  for (const Variant& value : {Variant(int32_t{42}), Variant(L"tekst"), Variant::null()}) {
    ASSERT_EQ(lookup->put_IdZP(value), S_OK);
    Variant got;
    ASSERT_EQ(lookup->get_IdZP(&got), S_OK);
    EXPECT_EQ(got.vt, value.vt);
    // A null has no text to compare, so its type alone is checked.
    if (value.vt != VT_NULL) EXPECT_EQ(got.to_wstring(), value.to_wstring());
  }
  // These are not known to the class's own QueryInterface and must be answered by its base.
  for (const IID& iid : {iid_of<IPtxLookup>(), IID_IPtxView, IID_ISupportErrorInfo}) {
    ComPtr<IUnknown> p;
    EXPECT_EQ(lookup->QueryInterface(iid, p.put_void()), S_OK);
  }
  // Starts as a non-null pointer so that the check below proves a refused creation clears it.
  void* none = reinterpret_cast<void*>(1);
  EXPECT_EQ(CreateUmowaZpLookup(lookup.get(), iid_of<IUmowaZpLookup>(), &none), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(CreateUmowaZpLookup(nullptr, iid_of<IUmowaZpLookup>(), nullptr), E_POINTER);
}

}  // namespace
}  // namespace payroll::lists
