// The transfer-date windows of the payouts module, driven by a scripted
// user: the months each period kind offers, the chosen month's rows, the
// common date offered, the date dialog's earliest day and its "Null", the
// payout dates of the lists, the lists' locks and the failures.
#include "place/payroll/datelists_dlg.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <set>

#include "base/object/lock.h"
#include "place/payroll/datepz_dlg.h"
#include "place/payroll/payroll_testing.h"
#include "place/payroll/queries.h"
#include "platform/com/error.h"
#include "platform/db/internal.h"
#include "platform/ui/controls.h"
#include "platform/ui/testing.h"
#include "varimo/dates.h"
#include "varimo/gridrows_testing.h"

namespace vedor::payroll {
namespace {

using com::Variant;
using testing::day;
using ui::testing::ScriptedUser;

// The fixture's lists are paid on 2023-11-30, 2024-02-29, 2024-03-10 and 2024-03-25, and each has
// a payout for three employees. March therefore has two lists but one tax-advance row per
// employee, while December and January have no list at all. The tests rely on both facts.
class TransferDates : public testing::PayrollFixture {
 protected:
  void SetUp() override {
    PayrollFixture::SetUp();
    // The period kinds are reckoned from the current date, so it is pinned: May is the current
    // month, April to June the current quarter and January to March the quarter before it.
    CBroOleDateTime::SetCurrentDateSource([] { return day(2024, 5, 20); });
    employee(1, L"Żak", L"Jan");
    employee(2, L"Nowak", L"Ewa");
    employee(3, L"Adamczyk", L"Olga");
    for (LONG e = 1; e <= 3; ++e) contract(e, e, day(2023, 1, 1));
    list(1, day(2023, 11, 1), true, true, day(2023, 11, 30));
    list(2, day(2024, 2, 1), true, true, day(2024, 2, 29));
    list(3, day(2024, 3, 1), true, true, day(2024, 3, 10));
    list(4, day(2024, 3, 1), false, true, day(2024, 3, 25));
    LONG id = 100;
    // Payouts get the ids 101 to 112, and each amount tells where it came from: 302 is list 3,
    // employee 2.
    for (LONG l = 1; l <= 4; ++l)
      for (LONG e = 1; e <= 3; ++e) advance(++id, l, e, 100 * l + e);
    // Makes the pl_WyplataDataZaliczki rows that advance_row looks up. It has to run after the
    // lists and payouts are in place.
    ASSERT_EQ(AddMissingAdvanceTransferRows(provider()), S_OK);
  }
  // The date source is static and would outlive the test, so it is emptied here for the tests that
  // follow.
  void TearDown() override {
    CBroOleDateTime::SetCurrentDateSource({});
    PayrollFixture::TearDown();
  }
  void advance(LONG id, LONG listId, LONG contractId, LONG amount) {
    payout(id, listId, contractId);
    exec(L"UPDATE pl_Wyplata SET wyp_ZaliczkaNaPodatek = " + std::to_wstring(amount) + L" WHERE wyp_Id = " +
         std::to_wstring(id));
  }
  // Returns the row's id, not a number of rows: count is used to read the query's single value as
  // a LONG. The ids are given out by AddMissingAdvanceTransferRows, so tests look them up by
  // employee and month instead of assuming them.
  LONG advance_row(LONG employeeId, int year, int month) {
    return count(L"SELECT wdz_Id FROM pl_WyplataDataZaliczki WHERE wdz_IdPracownika = " + std::to_wstring(employeeId) +
                 L" AND wdz_Rok = " + std::to_wstring(year) + L" AND wdz_Miesiac = " + std::to_wstring(month));
  }
  Variant advance_date(LONG row) {
    return scalar(L"SELECT wdz_Data FROM pl_WyplataDataZaliczki WHERE wdz_Id = " + std::to_wstring(row));
  }
  // A null pointer writes SQL NULL, that is, no transfer date; otherwise the text is written as a
  // quoted literal.
  void set_advance_date(LONG row, const wchar_t* date) {
    exec(L"UPDATE pl_WyplataDataZaliczki SET wdz_Data = " + (date ? L"'" + std::wstring(date) + L"'" : std::wstring(L"NULL")) +
         L" WHERE wdz_Id = " + std::to_wstring(row));
  }
  Variant zus(LONG listId) { return scalar(L"SELECT lp_DataZus FROM pl_ListaPlac WHERE lp_Id = " + std::to_wstring(listId)); }
  static std::vector<std::wstring> month_texts(ui::CDialog& dlg) {
    std::vector<std::wstring> out;
    for (const auto& i : dlg.GetDlgItemAs<ui::CItemListWnd>(CTransferDatesDlg::kMonths)->Items()) out.push_back(i.text);
    return out;
  }
  // Ids are compared as a set, so the grid's row order plays no part in the tests.
  static std::set<LONG> rows(CTransferDatesDlg& d) {
    return varimo::testing::RowIdSet(d.Grid().GetGrid());
  }
  // The reference cast throws std::bad_cast if the window on top is not one of the transfer-date
  // windows, for instance when a script step lands in the date dialog.
  static CTransferDatesDlg& as(ui::CDialog& d) { return dynamic_cast<CTransferDatesDlg&>(d); }
  // A failed ASSERT leaves only this helper. The failure is recorded, but the script step that
  // called it goes on.
  static void select(ui::CDialog& d, std::vector<LONG> ids) { ASSERT_EQ(as(d).Grid().SelectRowsFromIDs(ids), S_OK); }
};

// The months form an unbroken run between the first and the last payout date, so December and
// January are offered although no list was paid in them. Periods that reach beyond that run are
// cut to it, except for kind 13, which gives the current month regardless.
TEST_F(TransferDates, EachPeriodKindOffersItsPayoutMonthsLatestFirst) {
  const std::vector<std::wstring> all = {L"marzec 2024", L"luty 2024", L"styczeń 2024", L"grudzień 2023",
                                         L"listopad 2023"};
  struct Case {
    LONG period;
    std::vector<std::wstring> months;
  } cases[] = {
      {0, all},
      {20, all},
      {13, {L"maj 2024"}},  // the current month, with no list paid in it
      {14, {}},             // no list paid in the current quarter
      {15, {L"marzec 2024", L"luty 2024", L"styczeń 2024"}},
  };
  // Both windows go through the same cases, because they must offer the same months for the same
  // period kind.
  for (const Case& c : cases)
    for (bool advances : {true, false}) {
      std::unique_ptr<CTransferDatesDlg> dlg;
      if (advances)
        dlg = std::make_unique<CDataPZDlg>(provider(), c.period);
      else
        dlg = std::make_unique<CDataZusLpDlg>(provider(), c.period);
      ScriptedUser user;
      user.Do(L"look", [&](ui::CDialog& d) {
        EXPECT_EQ(month_texts(d), c.months) << c.period;
        const auto& items = d.GetDlgItemAs<ui::CItemListWnd>(CTransferDatesDlg::kMonths)->Items();
        if (!items.empty()) {
          EXPECT_EQ(d.GetDlgItemAs<ui::CItemListWnd>(CTransferDatesDlg::kMonths)->GetCurSel(), 0);
          // An entry carries year * 65536 + month: March 2024 is 132644864 + 3 = 132644867. The
          // expected value depends on the period, as only kind 13 starts at May.
          EXPECT_EQ(static_cast<LONG>(items.front().data), c.period == 13 ? 2024 * 65536 + 5 : 2024 * 65536 + 3);
        } else {
          // With an empty month list there is no chosen month, and the grid has to come up empty
          // instead of showing rows of every month.
          EXPECT_EQ(as(d).ChosenMonth(), 0.0);
          EXPECT_TRUE(rows(as(d)).empty());
        }
      });
      user.Cancel();
      EXPECT_EQ(dlg->DoModal(), IDCANCEL);
    }
  // Without any list only the current month is offered.
  exec(L"DELETE FROM pl_ListaPlac");
  // MonthsOfPeriod is asked here without DoModal, so it must work from the constructor's arguments
  // alone, before any control exists.
  for (LONG period : {0, 14, 15}) EXPECT_TRUE(CDataPZDlg(provider(), period).MonthsOfPeriod().empty()) << period;
  EXPECT_EQ(CDataZusLpDlg(provider(), 13).MonthsOfPeriod(), std::vector<LONG>{2024 * 65536 + 5});
}

TEST_F(TransferDates, TheWindowsTheirGridsAndTheChosenMonthsRows) {
  CDataPZDlg advances(provider(), 0);
  EXPECT_EQ(advances.TemplateId(), 16640u);
  EXPECT_EQ(advances.HelpTopic(), L"Data_przekazania_zaliczki");
  CDataZusLpDlg lists(provider(), 0);
  EXPECT_EQ(lists.TemplateId(), 16796u);
  EXPECT_EQ(lists.HelpTopic(), L"Data_przekazania_skladek_ZUS");
  // One script serves both windows: the first Cancel closes the advances window, and the steps
  // after it act on the lists window. The order of the DoModal calls at the end must match.
  ScriptedUser user;
  user.Do(L"March's employees with their advances of both lists",
          [&](ui::CDialog& d) {
            EXPECT_EQ(d.GetWindowText(), L"Data przekazania zaliczki");
            EXPECT_EQ(d.GetDlgItemText(CTransferDatesDlg::kReset), L"Zeruj datę");
            EXPECT_EQ(rows(as(d)), (std::set<LONG>{advance_row(1, 2024, 3), advance_row(2, 2024, 3), advance_row(3, 2024, 3)}));
            CBaseGrid* g = as(d).Grid().GetGrid();
            Variant amount, name;
            const int r = g->FindRow(Variant(int32_t{advance_row(2, 2024, 3)}));
            ASSERT_TRUE(g->GetValueFromRow(r, L"Skladka", &amount));
            // A currency value counts ten-thousandths. Ewa's March advances are 302 on list 3 and
            // 402 on list 4, so her single row must show 704, stored as 7040000.
            EXPECT_EQ(amount.to_cy().int64, (302 + 402) * 10000LL);
            ASSERT_TRUE(g->GetValueFromRow(r, L"Pracownik", &name));
            EXPECT_EQ(name.to_wstring(), L"Nowak Ewa");
          })
      .Choose(CTransferDatesDlg::kMonths, L"listopad 2023")
      .Do(L"November's",
          [&](ui::CDialog& d) {
            EXPECT_EQ(rows(as(d)), (std::set<LONG>{advance_row(1, 2023, 11), advance_row(2, 2023, 11), advance_row(3, 2023, 11)}));
          })
      .Cancel()
      .Do(L"March's two lists", [&](ui::CDialog& d) {
        EXPECT_EQ(d.GetWindowText(), L"Data przekazania składek ZUS");
        EXPECT_EQ(d.GetDlgItemText(CTransferDatesDlg::kReset), L"Ustaw datę wg daty wypłaty");
        // The lists window has a row per list, so March gives two rows here, where the advances
        // window gave one per employee.
        EXPECT_EQ(rows(as(d)), (std::set<LONG>{3, 4}));
      })
      .Choose(CTransferDatesDlg::kMonths, L"luty 2024")
      .Do(L"February's", [&](ui::CDialog& d) { EXPECT_EQ(rows(as(d)), (std::set<LONG>{2})); })
      .Cancel();
  advances.DoModal();
  lists.DoModal();
}

// A date is offered only when the selected rows all have the same one. A single differing or
// missing date among the three is enough for the dialog to start empty.
TEST_F(TransferDates, SetDateOffersTheDateTheSelectedRowsShare) {
  const LONG jan = advance_row(1, 2024, 3), ewa = advance_row(2, 2024, 3), olga = advance_row(3, 2024, 3);
  struct Case {
    const char* what;
    const wchar_t* dates[3];
    std::optional<DATE> offered;
  } cases[] = {
      {"three of one date", {L"2024-04-15", L"2024-04-15", L"2024-04-15"}, day(2024, 4, 15)},
      {"one of another date", {L"2024-04-15", L"2024-04-16", L"2024-04-15"}, std::nullopt},
      {"one without a date", {L"2024-04-15", nullptr, L"2024-04-15"}, std::nullopt},
      {"none with a date", {nullptr, nullptr, nullptr}, std::nullopt},
  };
  // The dates are written before the window is made, and each round sets all three anew, since the
  // round before left them at 2024-04-30.
  for (const Case& c : cases) {
    set_advance_date(jan, c.dates[0]);
    set_advance_date(ewa, c.dates[1]);
    set_advance_date(olga, c.dates[2]);
    CDataPZDlg dlg(provider(), 0);
    std::vector<std::optional<DATE>> offered;
    std::vector<DATE> earliest;
    dlg.SetDateDialog([&](std::optional<DATE>* date, DATE first) {
      // The offered date must be noted first, because the answer is written through the same
      // pointer.
      offered.push_back(*date);
      earliest.push_back(first);
      *date = day(2024, 4, 30);
      return true;
    });
    ScriptedUser user;
    user.Do(L"set the three", [&](ui::CDialog& d) {
          select(d, {jan, ewa, olga});
          EXPECT_EQ(as(d).OnSetDate(), S_OK);
        })
        .Cancel();
    dlg.DoModal();
    // Three selected rows lead to a single question, and its one answer goes to all of them.
    ASSERT_EQ(offered.size(), 1u) << c.what;
    EXPECT_EQ(offered[0], c.offered) << c.what;
    EXPECT_EQ(earliest[0], day(2024, 3, 1)) << c.what;
    for (LONG row : {jan, ewa, olga}) EXPECT_EQ(CBroOleDateTime(advance_date(row)).m_dt, day(2024, 4, 30)) << c.what;
  }
  // Nothing selected asks nothing; the other months' rows stay.
  CDataPZDlg dlg(provider(), 0);
  dlg.SetDateDialog([](std::optional<DATE>*, DATE) {
    ADD_FAILURE() << "asked without a selection";
    return false;
  });
  ScriptedUser user;
  user.Do(L"no row", [&](ui::CDialog& d) {
        // Without a current row the grid has no selection, so both commands must return S_FALSE
        // before asking or writing anything.
        as(d).Grid().GetGrid()->SetCurrentRow(-1);
        EXPECT_EQ(as(d).OnSetDate(), S_FALSE);
        EXPECT_EQ(as(d).OnReset(), S_FALSE);
      })
      .Cancel();
  dlg.DoModal();
  EXPECT_EQ(advance_date(advance_row(1, 2024, 2)).vt, VT_NULL);
}

// This test keeps the real CDataPZEditDlg. OnSetDate runs it modally, so the steps that follow a
// Do act on the date dialog while that Do is still waiting inside OnSetDate; its EXPECT is checked
// only once the dialog closes.
TEST_F(TransferDates, TheDateDialogRefusesADayBeforeTheMonthAndWritesNullForNone) {
  const LONG jan = advance_row(1, 2024, 3), ewa = advance_row(2, 2024, 3);
  set_advance_date(jan, L"2024-04-10");
  set_advance_date(ewa, L"2024-04-10");
  CDataPZDlg dlg(provider(), 0);
  ScriptedUser user;
  user.Do(L"set March's dates", [&](ui::CDialog& d) {
        select(d, {jan, ewa});
        EXPECT_EQ(as(d).OnSetDate(), S_FALSE);  // cancelled below
      })
      .Do(L"the date dialog with the shared date",
          [](ui::CDialog& d) {
            auto& p = dynamic_cast<CDataPZEditDlg&>(d);
            EXPECT_EQ(p.GetWindowText(), L"Podaj datę przekazania");
            EXPECT_EQ(p.HelpTopic(), L"Data_przekazania_zaliczki");
            EXPECT_EQ(p.GetDlgItemText(CDataPZEditDlg::kDate), L"2024-04-10");
          })
      .Type(CDataPZEditDlg::kDate, L"2024-02-29")
      .Press(IDOK)
      .Do(L"refused",
          [](ui::CDialog& d) {
            // 2024-02-29 is the day just before the month's first, so it is the latest date that
            // must be refused. The dialog stays open with the error on its box until the script
            // cancels it.
            auto& p = dynamic_cast<CDataPZEditDlg&>(d);
            ASSERT_TRUE(p.HasErrorMark(CDataPZEditDlg::kDate));
            EXPECT_EQ(p.GetErrors().front().strMessage,
                      L"Data przekazania zaliczek nie może byc wcześniejsza niż 2024-03-01.");
          })
      .Cancel()
      .Do(L"again, left empty", [&](ui::CDialog& d) {
        select(d, {jan, ewa});
        EXPECT_EQ(as(d).OnSetDate(), S_OK);
      })
      .Type(CDataPZEditDlg::kDate, L"")
      .Press(IDOK)
      .Do(L"again, the month's first day", [&](ui::CDialog& d) {
        // By this step the date dialog has closed and the update is done, so the result of the
        // empty box can be read: NULL in both rows.
        EXPECT_EQ(advance_date(jan).vt, VT_NULL);
        EXPECT_EQ(advance_date(ewa).vt, VT_NULL);
        // Only Ewa is selected now, which lets the end of the test show that Jan's NULL is left
        // alone. The first day of the month is itself allowed.
        select(d, {ewa});
        EXPECT_EQ(as(d).OnSetDate(), S_OK);
      })
      .Type(CDataPZEditDlg::kDate, L"2024-03-01")
      .Press(IDOK)
      .Cancel();
  dlg.DoModal();
  EXPECT_EQ(advance_date(jan).vt, VT_NULL);
  EXPECT_EQ(CBroOleDateTime(advance_date(ewa)).m_dt, day(2024, 3, 1));
}

TEST_F(TransferDates, ZeroingClearsTheSelectedAdvancesOnly) {
  const LONG jan = advance_row(1, 2024, 3), ewa = advance_row(2, 2024, 3);
  set_advance_date(jan, L"2024-04-10");
  set_advance_date(ewa, L"2024-04-10");
  CDataPZDlg dlg(provider(), 0);
  ScriptedUser user;
  // The link is pressed as a user would press it, so the way from the control to OnReset is tested
  // along with the update.
  user.Do(L"select Jan", [&](ui::CDialog& d) { select(d, {jan}); }).Press(CTransferDatesDlg::kReset).Cancel();
  dlg.DoModal();
  EXPECT_EQ(advance_date(jan).vt, VT_NULL);
  EXPECT_EQ(CBroOleDateTime(advance_date(ewa)).m_dt, day(2024, 4, 10));
}

// The reset gives each list a date of its own, while the date dialog gives the selected lists a
// common one. Doing the reset first leaves 2024-03-10 and 2024-03-25, two differing dates, so the
// dialog that follows has none to offer.
TEST_F(TransferDates, TheListsTakeTheirOwnPayoutDatesAndAChosenOne) {
  exec(L"UPDATE pl_ListaPlac SET lp_DataZus = '2024-04-15'");
  CDataZusLpDlg dlg(provider(), 0);
  std::vector<std::optional<DATE>> offered;
  dlg.SetDateDialog([&](std::optional<DATE>* date, DATE first) {
    offered.push_back(*date);
    EXPECT_EQ(first, day(2024, 3, 1));
    *date = day(2024, 4, 12);
    return true;
  });
  ScriptedUser user;
  user.Do(L"both of March", [&](ui::CDialog& d) { select(d, {3, 4}); })
      .Press(CTransferDatesDlg::kReset)
      .Do(L"each its own payout date", [&](ui::CDialog& d) {
        EXPECT_EQ(CBroOleDateTime(zus(3)).m_dt, day(2024, 3, 10));
        EXPECT_EQ(CBroOleDateTime(zus(4)).m_dt, day(2024, 3, 25));
        EXPECT_EQ(CBroOleDateTime(zus(2)).m_dt, day(2024, 4, 15)) << "February's list stays";
        // The grid shows what was written.
        Variant shown;
        CBaseGrid* g = as(d).Grid().GetGrid();
        // Read from the grid and not the database, to show that the reset refreshed the rows on
        // view.
        ASSERT_TRUE(g->GetValueFromRow(g->FindRow(Variant(int32_t{4})), L"lp_DataZUS", &shown));
        EXPECT_EQ(CBroOleDateTime(shown).m_dt, day(2024, 3, 25));
        select(d, {3, 4});
      })
      .Press(CTransferDatesDlg::kSetDate)
      .Cancel();
  dlg.DoModal();
  ASSERT_EQ(offered.size(), 1u);
  EXPECT_EQ(offered[0], std::nullopt) << "the two lists' dates differ";
  EXPECT_EQ(CBroOleDateTime(zus(3)).m_dt, day(2024, 4, 12));
  EXPECT_EQ(CBroOleDateTime(zus(4)).m_dt, day(2024, 4, 12));
}

// Lists 3 and 4 are selected while only list 4 is held. List 3 must stay unwritten as well, and
// any lock taken on it must be given back.
TEST_F(TransferDates, AListHeldElsewhereRefusesTheWholeUpdate) {
  exec(L"UPDATE pl_ListaPlac SET lp_DataZus = NULL");
  CObjectLock elsewhere;
  ASSERT_EQ(elsewhere.Lock(connection.get(), CDataZusLpDlg::kLockType, 4), S_OK);
  CDataZusLpDlg dlg(provider(), 0);
  dlg.SetDateDialog([&](std::optional<DATE>* date, DATE) {
    *date = day(2024, 4, 12);
    return true;
  });
  ScriptedUser user;
  // The lock's message appears inside OnSetDate, so the Answer after this step is used up before
  // the call returns S_FALSE.
  user.Do(L"set a date", [&](ui::CDialog& d) {
        select(d, {3, 4});
        EXPECT_EQ(as(d).OnSetDate(), S_FALSE);
      })
      .Answer(IDOK, L"zablokowany")
      .Do(L"set the payout dates", [&](ui::CDialog& d) {
        select(d, {3, 4});
        EXPECT_EQ(as(d).OnReset(), S_FALSE);
      })
      .Answer(IDOK, L"zablokowany")
      .Do(L"nothing written, the other list given back", [&](ui::CDialog& d) {
        EXPECT_EQ(zus(3).vt, VT_NULL);
        EXPECT_EQ(zus(4).vt, VT_NULL);
        CObjectLock again;
        // Locking list 3 succeeds only if the two refused updates left no lock on it.
        EXPECT_EQ(again.Lock(connection.get(), CDataZusLpDlg::kLockType, 3), S_OK);
        // Both locks must go before the reset below, which needs lists 3 and 4 for itself.
        ASSERT_EQ(again.Unlock(), S_OK);
        ASSERT_EQ(elsewhere.Unlock(), S_OK);
        select(d, {3, 4});
        EXPECT_EQ(as(d).OnReset(), S_OK);
      })
      .Cancel();
  dlg.DoModal();
  // The dates are the lists' own payout dates, so they come from the last reset and not from the
  // refused 2024-04-12.
  EXPECT_EQ(CBroOleDateTime(zus(3)).m_dt, day(2024, 3, 10));
  EXPECT_EQ(CBroOleDateTime(zus(4)).m_dt, day(2024, 3, 25));
  // The tax advances take no lock: a list held elsewhere does not stop them.
  ASSERT_EQ(elsewhere.Lock(connection.get(), CDataZusLpDlg::kLockType, 3), S_OK);
  CDataPZDlg advances(provider(), 0);
  set_advance_date(advance_row(1, 2024, 3), L"2024-04-10");
  ScriptedUser user2;
  user2.Do(L"zero Jan", [&](ui::CDialog& d) {
         select(d, {advance_row(1, 2024, 3)});
         EXPECT_EQ(as(d).OnReset(), S_OK);
       })
      .Cancel();
  advances.DoModal();
  EXPECT_EQ(advance_date(advance_row(1, 2024, 3)).vt, VT_NULL);
}

// Each window fails first at reading the shared date and then at its updates. A failed read is
// told and ends in S_FALSE, while a failed update is told and returns the failure code.
TEST_F(TransferDates, FailedStatementsAreToldAndChangeNothing) {
  exec(L"UPDATE pl_ListaPlac SET lp_DataZus = '2024-04-15'");
  const LONG jan = advance_row(1, 2024, 3);
  set_advance_date(jan, L"2024-04-10");
  auto answer = [](std::optional<DATE>* date, DATE) {
    *date = day(2024, 4, 1);
    return true;
  };
  CDataPZDlg advances(provider(), 0);
  advances.SetDateDialog(answer);
  CDataZusLpDlg lists(provider(), 0);
  lists.SetDateDialog(answer);
  // The trigger makes each UPDATE of the table fail, while reading, inserting and deleting still
  // work. It is therefore put in only after the test's own updates of that table.
  auto no_updates = [&](const char* table) {
    ASSERT_EQ(sqlite3_exec(connection->state().db,
                           (std::string("CREATE TRIGGER no_") + table + " BEFORE UPDATE ON " + table +
                            " BEGIN SELECT RAISE(ABORT, 'nie'); END")
                               .c_str(),
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
  };
  ScriptedUser user;
  user.Do(L"the rows go, then their date is read", [&](ui::CDialog& d) {
        // The row is selected before it is deleted, so the grid still holds an id that the
        // database no longer has, and the read of its date finds nothing.
        select(d, {jan});
        exec(L"DELETE FROM pl_WyplataDataZaliczki WHERE wdz_Id = " + std::to_wstring(jan));
        EXPECT_EQ(as(d).OnSetDate(), S_FALSE);
        // The row comes back under the same id and date, so the next steps can select it and the
        // end of the test can compare its date.
        exec(L"INSERT INTO pl_WyplataDataZaliczki (wdz_Id, wdz_IdPracownika, wdz_Rok, wdz_Miesiac, wdz_Data) VALUES (" +
             std::to_wstring(jan) + L", 1, 2024, 3, '2024-04-10')");
        no_updates("pl_WyplataDataZaliczki");
      })
      .Answer(IDOK, L"Wystąpił błąd odczytu daty przekazania zaliczek.")
      .Do(L"the update fails", [&](ui::CDialog& d) {
        select(d, {jan});
        EXPECT_TRUE(FAILED(as(d).OnSetDate()));
      })
      .Answer(IDOK, L"Wystąpił błąd ustawiania dat przekazania zaliczek.")
      .Do(L"and the zeroing", [&](ui::CDialog& d) {
        select(d, {jan});
        EXPECT_TRUE(FAILED(as(d).OnReset()));
      })
      .Answer(IDOK, L"Wystąpił błąd zerowania dat przekazania zaliczek.")
      .Cancel()
      .Do(L"a list's date read after it went", [&](ui::CDialog& d) {
        select(d, {3});
        // The payouts of list 3 are moved to list 1 first, so that none refers to the list being
        // deleted.
        exec(L"UPDATE pl_Wyplata SET wyp_IdListyPlac = 1 WHERE wyp_IdListyPlac = 3");
        exec(L"DELETE FROM pl_ListaPlac WHERE lp_Id = 3");
        EXPECT_EQ(as(d).OnSetDate(), S_FALSE);
        no_updates("pl_ListaPlac");
      })
      .Answer(IDOK, L"Wystąpił błąd odczytu daty przekazania składek.")
      .Do(L"the lists' updates fail", [&](ui::CDialog& d) {
        select(d, {4});
        EXPECT_TRUE(FAILED(as(d).OnSetDate()));
        // The selection is made again before the second command, so that the reset is sure to have
        // a row to work on and fails in its update.
        select(d, {4});
        EXPECT_TRUE(FAILED(as(d).OnReset()));
      })
      .Answer(IDOK, L"Wystąpił błąd ustawiania dat przekazania składek.")
      .Answer(IDOK, L"Wystąpił błąd ustawiania dat przekazania składek.")
      .Cancel();
  advances.DoModal();
  lists.DoModal();
  // The scripted answer was 2024-04-01; the old dates show that none of the failed updates left it
  // behind.
  EXPECT_EQ(CBroOleDateTime(advance_date(jan)).m_dt, day(2024, 4, 10));
  EXPECT_EQ(CBroOleDateTime(zus(4)).m_dt, day(2024, 4, 15));
  // The lists' locks were given back after the failed updates.
  CObjectLock again;
  EXPECT_EQ(again.Lock(connection.get(), CDataZusLpDlg::kLockType, 4), S_OK);
}

}  // namespace
}  // namespace vedor::payroll
