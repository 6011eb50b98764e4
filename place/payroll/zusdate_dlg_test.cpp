// The ZUS transfer-dates dialog of the bills list, driven by a scripted
// user: the months each period code offers, the month's bills, the two
// ways of setting the date with their locks and failures, and the date
// dialog's earliest day.
#include "place/payroll/zusdate_dlg.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <set>

#include "base/object/lock.h"
#include "place/payroll/datepz_dlg.h"
#include "place/payroll/payroll_testing.h"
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

// Starts each test with today fixed at 20 May 2026 and two contracts, 1 for employee 1 and 2 for
// employee 2, but without bills. The tests insert those with add() and read the stored dates back
// with zus(), past the dialog.
class ZusDates : public testing::PayrollFixture {
 protected:
  void SetUp() override {
    PayrollFixture::SetUp();
    // Fixed because period codes count from today: with this day code 13 means May 2026, and code
    // 15 starts at January 2026.
    CBroOleDateTime::SetCurrentDateSource([] { return day(2026, 5, 20); });
    employee(1, L"Żak", L"Jan");
    employee(2, L"Nowak", L"Ewa");
    exec(L"INSERT INTO pl_UmowaCP (ucp_Id, ucp_IdPracownika, ucp_Numer, ucp_Kwota, ucp_Rodzaj, ucp_DataOd) VALUES "
         L"(1, 1, N'UCP/1', 1000, 1, '2025-01-01')");
    exec(L"INSERT INTO pl_UmowaCP (ucp_Id, ucp_IdPracownika, ucp_Numer, ucp_Kwota, ucp_Rodzaj, ucp_DataOd) VALUES "
         L"(2, 2, N'UCP/2', 1000, 1, '2025-01-01')");
  }
  void TearDown() override {
    // The source is static, so the fixed day would otherwise carry over into later tests of the
    // same run.
    CBroOleDateTime::SetCurrentDateSource({});
    PayrollFixture::TearDown();
  }
  // Without a transfer date the column gets an SQL NULL. The contract should be 1 or 2, the ones
  // that SetUp inserts.
  void add(LONG id, LONG contract, const wchar_t* issued, const wchar_t* zus = nullptr) {
    exec(L"INSERT INTO pl_RachunekDoUmowyCP (ru_Id, ru_IdUmowy, ru_Numer, ru_DataWystawienia, ru_DataZus, ru_ZUSRazem) "
         L"VALUES (" + std::to_wstring(id) + L", " + std::to_wstring(contract) + L", N'R/" + std::to_wstring(id) +
         L"', '" + issued + L"', " + (zus ? L"'" + std::wstring(zus) + L"'" : std::wstring(L"NULL")) + L", 100)");
  }
  Variant zus(LONG id) {
    return scalar(L"SELECT ru_DataZus FROM pl_RachunekDoUmowyCP WHERE ru_Id = " + std::to_wstring(id));
  }
  static std::vector<std::wstring> month_texts(ui::CDialog& dlg) {
    std::vector<std::wstring> out;
    for (const auto& i : dlg.GetDlgItemAs<ui::CItemListWnd>(CDataZusRaDlg::kMonths)->Items()) out.push_back(i.text);
    return out;
  }
  static std::set<LONG> rows(CDataZusRaDlg& d) {
    return varimo::testing::RowIdSet(d.Grid().GetGrid());
  }
  static void select(CDataZusRaDlg& d, std::vector<LONG> ids) { d.Grid().SelectRowsFromIDs(ids); }
};

// Codes 0 and 20 run from the latest bill's month back to the earliest, and months between without
// a bill, such as March, are listed too. Code 13 offers May although no bill is from it; 14 and 15
// end at April, the month of the last bill.
TEST_F(ZusDates, EachPeriodCodeOffersItsMonthsLatestFirst) {
  add(1, 1, L"2025-11-10");
  add(2, 2, L"2026-02-03");
  add(3, 1, L"2026-04-30");
  struct Case {
    LONG period;
    std::vector<std::wstring> months;
  } cases[] = {
      {0, {L"kwiecień 2026", L"marzec 2026", L"luty 2026", L"styczeń 2026", L"grudzień 2025", L"listopad 2025"}},
      {20, {L"kwiecień 2026", L"marzec 2026", L"luty 2026", L"styczeń 2026", L"grudzień 2025", L"listopad 2025"}},
      {13, {L"maj 2026"}},
      {14, {L"kwiecień 2026"}},
      {15, {L"kwiecień 2026", L"marzec 2026", L"luty 2026", L"styczeń 2026"}},
  };
  for (const Case& c : cases) {
    CDataZusRaDlg dlg(provider(), c.period);
    ScriptedUser user;
    user.Do(L"look", [&](ui::CDialog& d) {
      EXPECT_EQ(month_texts(d), c.months) << c.period;
      auto& z = dynamic_cast<CDataZusRaDlg&>(d);
      // The window opens on the first entry, the latest month, and loads its bills: bill 3 for
      // April, nothing for May.
      EXPECT_EQ(d.GetDlgItemAs<ui::CItemListWnd>(CDataZusRaDlg::kMonths)->GetCurSel(), 0);
      EXPECT_EQ(z.ChosenMonth(), c.period == 13 ? day(2026, 5, 1) : day(2026, 4, 1));
      EXPECT_EQ(rows(z), c.period == 13 ? std::set<LONG>{} : std::set<LONG>{3}) << c.period;
    });
    user.Cancel();
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  }
  // No bill in the quarter's months: nothing to choose, no rows.
  exec(L"DELETE FROM pl_RachunekDoUmowyCP WHERE ru_Id = 3");
  // The latest bill left is from February 2026, so code 14 has an empty list, unlike code 13,
  // which offers the current month without a bill.
  CDataZusRaDlg dlg(provider(), 14);
  ScriptedUser user;
  user.Do(L"look", [&](ui::CDialog& d) {
    EXPECT_TRUE(month_texts(d).empty());
    EXPECT_TRUE(rows(dynamic_cast<CDataZusRaDlg&>(d)).empty());
  });
  user.Cancel();
  dlg.DoModal();
}

TEST_F(ZusDates, TheCurrentMonthIsOfferedWithoutAnyBill) {
  CDataZusRaDlg dlg(provider(), 13);
  // A month is packed as year * 65536 + month, which makes May 2026 132775941. The list can be
  // computed without opening the window.
  EXPECT_EQ(dlg.MonthsOfPeriod(), std::vector<LONG>{2026 * 65536 + 5});
  CDataZusRaDlg all(provider(), 0);
  EXPECT_TRUE(all.MonthsOfPeriod().empty());
}

// OnSetDate offers the date that the selected bills share, or none if they differ, and writes the
// answer to all of them; an empty answer clears the date. Bill 4, issued in March, shows that
// bills outside the chosen April are left alone.
TEST_F(ZusDates, SetDateOffersTheSharedDateAndClearsDifferingOnes) {
  add(1, 1, L"2026-04-10", L"2026-05-15");
  add(2, 2, L"2026-04-12", L"2026-05-10");
  add(3, 1, L"2026-04-20", L"2026-05-15");
  add(4, 1, L"2026-03-20", L"2026-04-15");
  CDataZusRaDlg dlg(provider(), 0);
  std::vector<std::optional<DATE>> offered;
  std::vector<DATE> earliest;
  std::optional<DATE> answer;
  // Replaces the date window: date brings the offered day in and takes the answer out, first is
  // the earliest day allowed, and true means confirmed.
  dlg.SetDateDialog([&](std::optional<DATE>* date, DATE first) {
    offered.push_back(*date);
    earliest.push_back(first);
    *date = answer;
    return true;
  });
  ScriptedUser user;
  user.Do(L"nothing selected", [&](ui::CDialog& d) {
        auto& z = dynamic_cast<CDataZusRaDlg&>(d);
        EXPECT_EQ(rows(z), (std::set<LONG>{1, 2, 3}));
        // With no current row and nothing selected there is no bill to update, so the date is not
        // even asked for.
        z.Grid().GetGrid()->SetCurrentRow(-1);
        EXPECT_EQ(z.OnSetDate(), S_FALSE);
        EXPECT_TRUE(offered.empty());
      })
      .Do(L"two bills of one date", [&](ui::CDialog& d) {
        auto& z = dynamic_cast<CDataZusRaDlg&>(d);
        select(z, {1, 3});
        answer = day(2026, 5, 14);
        EXPECT_EQ(z.OnSetDate(), S_OK);
      })
      .Do(L"two bills of differing dates, confirmed without one, by a double click", [&](ui::CDialog& d) {
        auto& z = dynamic_cast<CDataZusRaDlg&>(d);
        // Bill 1 now has 14 May from the step before and bill 2 still has 10 May, so nothing is
        // offered and the empty answer clears both.
        select(z, {1, 2});
        answer.reset();
        // The double-click handler is mapped to this control id, so the notification reaches
        // OnSetDate only if the grid carries it.
        ASSERT_EQ(z.Grid().GetGrid()->GetDlgCtrlID(), CDataZusRaDlg::kGrid);
        z.Grid().GetGrid()->NotifyParent(NM_DBLCLK);
      })
      .Cancel();
  dlg.DoModal();
  ASSERT_EQ(offered.size(), 2u);
  EXPECT_EQ(offered[0], std::optional<DATE>(day(2026, 5, 15)));
  EXPECT_EQ(offered[1], std::nullopt);
  EXPECT_EQ(earliest, (std::vector<DATE>{day(2026, 4, 1), day(2026, 4, 1)}));
  EXPECT_EQ(zus(1).vt, VT_NULL);
  EXPECT_EQ(zus(2).vt, VT_NULL);
  EXPECT_EQ(CBroOleDateTime(zus(3)).m_dt, day(2026, 5, 14));
  EXPECT_EQ(CBroOleDateTime(zus(4)).m_dt, day(2026, 4, 15)) << "another month's bill stays";
}

// Both ways of setting the date need the locks of all selected bills, so bill 2 being held stops
// the update of bill 1 as well. A refusal gives S_FALSE and a message, not a failure code.
TEST_F(ZusDates, ABillHeldElsewhereRefusesTheWholeUpdate) {
  add(1, 1, L"2026-04-10", L"2026-05-15");
  add(2, 2, L"2026-04-12", L"2026-05-10");
  CObjectLock elsewhere;
  ASSERT_EQ(elsewhere.Lock(connection.get(), kBillLockType, 2), S_OK);
  CDataZusRaDlg dlg(provider(), 0);
  bool asked = false;
  dlg.SetDateDialog([&](std::optional<DATE>* date, DATE) {
    // Shows that the date is asked for before the held lock ends the update.
    asked = true;
    *date = day(2026, 5, 1);
    return true;
  });
  ScriptedUser user;
  user.Do(L"set a date", [&](ui::CDialog& d) {
        auto& z = dynamic_cast<CDataZusRaDlg&>(d);
        select(z, {1, 2});
        EXPECT_EQ(z.OnSetDate(), S_FALSE);
      })
      .Answer(IDOK, L"zablokowany")
      .Do(L"set the issue dates", [&](ui::CDialog& d) {
        auto& z = dynamic_cast<CDataZusRaDlg&>(d);
        select(z, {1, 2});
        EXPECT_EQ(z.OnSetIssueDate(), S_FALSE);
      })
      .Answer(IDOK, L"zablokowany")
      .Do(L"released: the issue dates", [&](ui::CDialog& d) {
        ASSERT_EQ(elsewhere.Unlock(), S_OK);
        auto& z = dynamic_cast<CDataZusRaDlg&>(d);
        select(z, {1, 2});
        EXPECT_EQ(z.OnSetIssueDate(), S_OK);
      })
      .Cancel();
  dlg.DoModal();
  EXPECT_TRUE(asked);
  EXPECT_EQ(CBroOleDateTime(zus(1)).m_dt, day(2026, 4, 10));
  EXPECT_EQ(CBroOleDateTime(zus(2)).m_dt, day(2026, 4, 12));
  // The locks were given back: the bill can be locked again.
  CObjectLock again;
  EXPECT_EQ(again.Lock(connection.get(), kBillLockType, 1), S_OK);
}

// No callback is set here, so OnSetDate opens the real date window. The steps up to the first
// Cancel run while that call is still waiting, and the Cancel makes it return S_FALSE.
TEST_F(ZusDates, TheDefaultDateDialogAndTheIssueDateLinkAlwaysRefreshing) {
  add(1, 1, L"2026-04-10", L"2026-05-15");
  CDataZusRaDlg dlg(provider(), 0);
  CObjectLock elsewhere;
  ScriptedUser user;
  user.Do(L"set a date", [&](ui::CDialog& d) {
        auto& z = dynamic_cast<CDataZusRaDlg&>(d);
        select(z, {1});
        EXPECT_EQ(z.OnSetDate(), S_FALSE);  // cancelled below
      })
      .Do(L"the date dialog",
          [](ui::CDialog& d) {
            auto& p = dynamic_cast<CDataPZEditDlg&>(d);
            EXPECT_EQ(p.HelpTopic(), L"Data_przekazania_skladek_ZUS");
            EXPECT_EQ(p.GetDlgItemText(CDataPZEditDlg::kDate), L"2026-05-15");
          })
      .Type(CDataPZEditDlg::kDate, L"2026-03-31")
      .Press(IDOK)
      .Do(L"a day before the month refused",
          [](ui::CDialog& d) {
            auto& p = dynamic_cast<CDataPZEditDlg&>(d);
            // 31 March lies a day before 1 April, the first day of the chosen month, so OK leaves
            // the window open with the box marked.
            ASSERT_TRUE(p.HasErrorMark(CDataPZEditDlg::kDate));
            EXPECT_EQ(p.GetErrors().front().strMessage,
                      L"Data przekazania składek do ZUS nie może byc wcześniejsza niż 2026-04-01.");
          })
      .Cancel()
      .Do(L"a bill comes, the selected one is held elsewhere", [&](ui::CDialog& d) {
        auto& z = dynamic_cast<CDataZusRaDlg&>(d);
        // The new bill is inserted without telling the grid, so finding it there in the next step
        // proves that the refused update still reloaded the rows.
        add(2, 2, L"2026-04-12");
        ASSERT_EQ(elsewhere.Lock(connection.get(), kBillLockType, 1), S_OK);
        select(z, {1});
        EXPECT_EQ(z.OnSetIssueDate(), S_FALSE);
      })
      .Answer(IDOK, L"zablokowany")
      .Do(L"refused, yet the grid was refreshed",
          [&](ui::CDialog& d) { EXPECT_EQ(rows(dynamic_cast<CDataZusRaDlg&>(d)), (std::set<LONG>{1, 2})); })
      .Cancel();
  dlg.DoModal();
  EXPECT_EQ(CBroOleDateTime(zus(1)).m_dt, day(2026, 5, 15));
}

// Makes three statements fail in turn: reading the old date, which ends in S_FALSE, and the two
// updates, which return a failure code. Each has its own message.
TEST_F(ZusDates, FailedStatementsAreToldAndChangeNothing) {
  add(1, 1, L"2026-04-10", L"2026-05-15");
  CDataZusRaDlg dlg(provider(), 0);
  dlg.SetDateDialog([&](std::optional<DATE>* date, DATE) {
    *date = day(2026, 5, 1);
    return true;
  });
  ScriptedUser user;
  user.Do(L"the bill goes, then its date is read", [&](ui::CDialog& d) {
        auto& z = dynamic_cast<CDataZusRaDlg&>(d);
        select(z, {1});
        // Deleted after the selection, so the grid still holds the id of a bill whose date can no
        // longer be read.
        exec(L"DELETE FROM pl_RachunekDoUmowyCP");
        EXPECT_EQ(z.OnSetDate(), S_FALSE);
      })
      .Answer(IDOK, L"Wystąpił błąd odczytu daty przekazania składki.")
      .Do(L"the update fails", [&](ui::CDialog& d) {
        add(1, 1, L"2026-04-10", L"2026-05-15");
        // The trigger aborts updates of this table but not inserts or reads, so the failure comes
        // from the update itself and not from an earlier step.
        ASSERT_EQ(sqlite3_exec(connection->state().db,
                               "CREATE TRIGGER no_zus BEFORE UPDATE ON pl_RachunekDoUmowyCP BEGIN SELECT "
                               "RAISE(ABORT, 'nie'); END",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        auto& z = dynamic_cast<CDataZusRaDlg&>(d);
        // The bill was deleted and inserted again behind the grid, so the rows are reloaded before
        // it is selected.
        z.RefreshGrid();
        select(z, {1});
        EXPECT_TRUE(FAILED(z.OnSetDate()));
      })
      .Answer(IDOK, L"Wystąpił błąd ustawiania dat przekazania składki.")
      .Do(L"and by the issue date", [&](ui::CDialog& d) {
        auto& z = dynamic_cast<CDataZusRaDlg&>(d);
        select(z, {1});
        EXPECT_TRUE(FAILED(z.OnSetIssueDate()));
      })
      .Answer(IDOK, L"Wystąpił błąd ustawiania dat przekazania składek.")
      .Cancel();
  dlg.DoModal();
  EXPECT_EQ(CBroOleDateTime(zus(1)).m_dt, day(2026, 5, 15));
}

// The bound is inclusive: 31 March is refused against an earliest day of 1 April, and 1 April
// itself is accepted.
TEST_F(ZusDates, TheDateDialogRefusesADayBeforeTheChosenMonth) {
  CDataPZEditDlg dlg(provider(), L"Data_przekazania_skladek_ZUS", L"Data przekazania składek do ZUS");
  dlg.chosen = day(2026, 3, 31);
  dlg.earliest = day(2026, 4, 1);
  ScriptedUser user;
  user.Press(IDOK)
      .Do(L"look",
          [](ui::CDialog& d) {
            auto& p = dynamic_cast<CDataPZEditDlg&>(d);
            ASSERT_TRUE(p.HasErrorMark(CDataPZEditDlg::kDate));
            EXPECT_EQ(p.GetErrors().front().strMessage,
                      L"Data przekazania składek do ZUS nie może byc wcześniejsza niż 2026-04-01.");
          })
      .Type(CDataPZEditDlg::kDate, L"2026-04-01")
      .Press(IDOK);
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.chosen, std::optional<DATE>(day(2026, 4, 1)));
  // An empty box is no date.
  CDataPZEditDlg empty(provider(), L"", L"Data");
  empty.chosen = day(2026, 4, 2);
  ScriptedUser user2;
  user2.Type(CDataPZEditDlg::kDate, L"").Press(IDOK);
  // IDOK with an empty date means that the date is to be cleared, which keeps it apart from a
  // cancelled window.
  EXPECT_EQ(empty.DoModal(), IDOK);
  EXPECT_EQ(empty.chosen, std::nullopt);
}

}  // namespace
}  // namespace vedor::payroll
