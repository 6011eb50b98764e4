/*
 * Exercises the opening-balance windows against a test database by playing a scripted user through
 * them. A test stores its rows and queues the user's steps first; show() or open() then runs the
 * modal window, which consumes the steps, and afterwards the test compares the tables with what
 * the user did. The fixtures build on one another: the list and period windows, then one
 * employee's window, then the unpaid-leave dialog reached from its fourth page, then periods that
 * carry times of day. Later steps rely on the window stack left by earlier ones, so each script
 * must close what it opened, innermost first.
 */
#include "payroll/ui/openingdlg.h"

#include <gtest/gtest.h>

#include <functional>

#include "base/object/lock.h"
#include "host/help_testing.h"
#include "platform/ui/flex_testing.h"
#include "payroll/params/opening.h"
#include "payroll/params/params_testing.h"
#include "platform/com/datetime.h"
#include "platform/ui/controls.h"
#include "platform/ui/testing.h"
#include "platform/ui/web/json.h"
#include "platform/ui/web/state.h"
#include "varimo/dlg_period.h"
#include "varimo/grid_colcfg.h"
#include "varimo/grid_colcfgdlg.h"
#include "varimo/grid_timecells.h"

namespace payroll::ui {
namespace {

using com::ComPtr;
using com::Variant;
using params::CCoDaneWdrozeniowePracownikaPQV;
using params::testing::day;
using ::ui::CDialog;
using ::ui::testing::ScriptedUser;
using List = CDaneWdrozenioweDlg;
using Period = CDaneWdrozenioweDPWDlg;

// The period covers the twelve months that end just before the first payout month. For March 2024
// that is March 2023 to February 2024. For January both ends fall in the preceding year, and for
// December only the start does. Zero stands for no stored month and gives the same placeholder at
// both ends.
TEST(PeriodTexts, YearBeforeTheFirstPayoutMonth) {
  struct Case {
    int year, month;
    const wchar_t* from;
    const wchar_t* to;
  };
  const Case cases[] = {{2024, 3, L"Marzec 2023", L"Luty 2024"},
                        {2024, 1, L"Styczeń 2023", L"Grudzień 2023"},
                        {2024, 12, L"Grudzień 2023", L"Listopad 2024"},
                        {0, 0, L"<nieokreślony>", L"<nieokreślony>"}};
  for (const Case& c : cases) {
    const PeriodTexts t = PeriodTextsFor(c.year, c.month);
    EXPECT_EQ(t.from, c.from);
    EXPECT_EQ(t.to, c.to);
  }
}

// Base of the window tests. The hooks that open the windows are process-wide, so they are
// installed for each test and taken away once the suite is done.
class OpeningWindows : public params::testing::OpeningFixture {
 protected:
  void SetUp() override {
    OpeningFixture::SetUp();
    InstallOpeningDialogs();
  }
  // Both hooks are cleared before the base fixture tears down, so no suite run later in the same
  // process opens these windows through them.
  static void TearDownTestSuite() {
    params::CCoDaneWdrozeniowePQV::SetWindow(nullptr);
    params::SetDialogHook<CCoDaneWdrozeniowePracownikaPQV>(nullptr);
    OpeningFixture::TearDownTestSuite();
  }
  // The month is spliced into the statement as SQL text, so the caller passes a quoted literal or
  // the word NULL. The start year becomes 2024 in either case.
  void store(const wchar_t* month) {
    exec(std::wstring(L"UPDATE plb_Parametr SET gp_McPierwszejWyplaty = ") + month + L", gp_RokStartu = 2024");
  }
  // The window closes with "Zamknij": S_FALSE, as Show answers for any end but OK.
  void show(HRESULT expect = S_FALSE) {
    // Show is modal: it comes back only when the queued steps have closed the window. On a
    // mismatch the stored error description goes into the failure message.
    EXPECT_EQ(data()->Show(provider()), expect) << ::ui::Utf8(com::take_error_description());
  }
  // Takes a page as well as a top window. The control is used without a null test, so the id must
  // exist in the very window passed; month rows, for instance, have to be asked of the page and
  // not of the frame.
  static std::wstring text(CDialog& d, UINT id) { return d.GetDlgItem(id)->GetWindowText(); }
  // Reads what the list holds, which may be older than the table; the edit test depends on that
  // difference. Rows count from 0, and the dialog passed must be the list window, since the
  // reference cast throws for another type.
  static Variant cell(CDialog& d, int row, const wchar_t* field) {
    Variant v;
    EXPECT_TRUE(dynamic_cast<List&>(d).Grid()->GetValueFromRow(row, field, &v));
    return v;
  }
  // The four lists of the period dialog: start month, year, end month, year.
  static void expect_period(CDialog& d, const wchar_t* sm, const wchar_t* sy, const wchar_t* em, const wchar_t* ey) {
    EXPECT_EQ(text(d, Period::kStartMonth), sm);
    EXPECT_EQ(text(d, Period::kStartYear), sy);
    EXPECT_EQ(text(d, Period::kEndMonth), em);
    EXPECT_EQ(text(d, Period::kEndYear), ey);
  }
  host::MessageSink& sink() { return instance->sink(); }
};

TEST_F(OpeningWindows, ShowsThePeriodAndTheEmployees) {
  struct Case {
    const wchar_t* stored;
    const wchar_t* from;
    const wchar_t* to;
  };
  const Case cases[] = {{L"'2024-03-01 00:00:00'", L"Marzec 2023", L"Luty 2024"},
                        {L"'2024-01-01 00:00:00'", L"Styczeń 2023", L"Grudzień 2023"},
                        {L"NULL", L"<nieokreślony>", L"<nieokreślony>"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::ui::Utf8(c.stored));
    store(c.stored);
    ScriptedUser user;
    user.Do(L"shown",
              [&](CDialog& d) {
                EXPECT_EQ(d.GetWindowText(), L"Dane wdrożeniowe");
                EXPECT_EQ(text(d, List::kFrom), c.from);
                EXPECT_EQ(text(d, List::kTo), c.to);
                EXPECT_TRUE(d.GetDlgItem(List::kChange)->IsWindowEnabled());
                ASSERT_EQ(dynamic_cast<List&>(d).Grid()->GetDataRowCount(), 2);
                EXPECT_EQ(cell(d, 0, L"Pracownik").to_wstring(), L"Kowalski1 Jan");
                EXPECT_EQ(cell(d, 1, L"Pracownik").to_wstring(), L"Kowalski2 Jan");
                // Row 1 of the list is the employee with id 2, so the cell is compared with the
                // stored column of record 2.
                EXPECT_EQ(cell(d, 1, L"pbo_PodstEmRe").to_long(), column(2, L"pbo_PodstEmRe"));
              })
        .Press(IDCANCEL);
    show();
  }
}

// Moving either end keeps the span at twelve months. From March 2023 to February 2024, choosing
// May as the end gives June 2023 to May 2024. Choosing 2022 as the start year then gives June 2022
// to May 2023, and December as the start month gives December 2022 to November 2023. Cancel must
// drop all of it.
TEST_F(OpeningWindows, PeriodDialogMovesOneEndWithTheOther) {
  store(L"'2024-03-01 00:00:00'");
  ScriptedUser user;
  user.Press(List::kChange)
      .Do(L"from the stored month",
          [&](CDialog& d) {
            EXPECT_EQ(d.GetWindowText(), L"Okres obowiązywania danych wdrożeniowych");
            expect_period(d, L"Marzec", L"2023", L"Luty", L"2024");
            auto* years = dynamic_cast<::ui::CItemListWnd*>(d.GetDlgItem(Period::kStartYear));
            // Eleven years, five on either side of 2024. The centre is not the year this list has
            // selected, which is 2023.
            ASSERT_EQ(years->GetCount(), 11);
            EXPECT_EQ(years->GetLBText(0), L"2019");
            EXPECT_EQ(years->GetLBText(10), L"2029");
          })
      .Choose(Period::kEndMonth, L"Maj")
      .Do(L"end May 2024", [&](CDialog& d) { expect_period(d, L"Czerwiec", L"2023", L"Maj", L"2024"); })
      .Choose(Period::kStartYear, L"2022")
      .Choose(Period::kStartMonth, L"Grudzień")
      .Do(L"start December 2022", [&](CDialog& d) { expect_period(d, L"Grudzień", L"2022", L"Listopad", L"2023"); })
      .Press(IDCANCEL)
      .Do(L"nothing stored", [&](CDialog& d) { EXPECT_EQ(text(d, List::kFrom), L"Marzec 2023"); })
      .Press(IDCANCEL);
  show();
  EXPECT_EQ(value(L"SELECT gp_McPierwszejWyplaty FROM plb_Parametr").to_date(), day(2024, 3));
  // The argument is the number of months by which the employees' data are expected to have moved;
  // after Cancel it is zero.
  expect_shifted(0);
}

TEST_F(OpeningWindows, PeriodDialogWithoutAMonthWorksFromToday) {
  store(L"NULL");
  // Today is the process's clock, set here.
  DATE today = 0;
  com::date_from_parts(2031, 5, 10, 9, 0, 0, &today);
  com::set_local_now(today);
  // Puts the real clock back whichever way the test ends. The set time holds for the whole
  // process, so later tests would otherwise run in 2031.
  struct Clock {
    ~Clock() { com::clear_local_now(); }
  } clock;
  ScriptedUser user;
  user.Press(List::kChange)
      .Do(L"years around today",
          [&](CDialog& d) {
            auto* years = dynamic_cast<::ui::CItemListWnd*>(d.GetDlgItem(Period::kEndYear));
            ASSERT_EQ(years->GetCount(), 11);
            // Entry 5 is the middle of the eleven, so the years run from 2026 to 2036 around the
            // set date.
            EXPECT_EQ(years->GetLBText(5), L"2031");
            EXPECT_EQ(years->GetLBText(0), L"2026");
          })
      .Press(IDCANCEL)
      .Press(IDCANCEL);
  show();
  EXPECT_TRUE(value(L"SELECT gp_McPierwszejWyplaty FROM plb_Parametr").is_empty_or_null());
}

// Choosing December 2024 as the end makes January 2025 the first payout month, ten months after
// the stored March 2024. The second OK confirms an unchanged period; had it moved the data once
// more, the shift checked at the end would no longer be ten.
TEST_F(OpeningWindows, PeriodOkStoresTheMonthAfterTheEndAndRebasesOnce) {
  store(L"'2024-03-01 00:00:00'");
  ScriptedUser user;
  user.Press(List::kChange)
      .Choose(Period::kEndMonth, L"Grudzień")
      .Do(L"end December 2024", [&](CDialog& d) { expect_period(d, L"Styczeń", L"2024", L"Grudzień", L"2024"); })
      .Press(IDOK)
      .Do(L"drawn again",
          [&](CDialog& d) {
            EXPECT_EQ(text(d, List::kFrom), L"Styczeń 2024");
            EXPECT_EQ(text(d, List::kTo), L"Grudzień 2024");
          })
      // The same period again stores and moves nothing.
      .Press(List::kChange)
      .Press(IDOK)
      .Press(IDCANCEL);
  show();
  EXPECT_EQ(value(L"SELECT gp_McPierwszejWyplaty FROM plb_Parametr").to_date(), day(2025, 1));
  expect_shifted(10);
}

// Two kinds of refusal in one dialog, which stays open after each. The first comes from the
// parameters because a payout row exists, and it is marked on the end month. The second comes from
// lists without a selection. Neither may change the month or the employees' data.
TEST_F(OpeningWindows, PeriodOkIsRefusedWhilePayoutsExistOrAListIsEmpty) {
  store(L"'2024-03-01 00:00:00'");
  exec(L"INSERT INTO plb_Wyplata (wyp_Id, wyp_IdListyPlac, wyp_IdUmowy) VALUES (1, 1, 1)");
  ScriptedUser user;
  user.Press(List::kChange)
      .Choose(Period::kEndMonth, L"Grudzień")
      .Press(IDOK)
      .Do(L"refused",
          [&](CDialog& d) {
            const auto& errors = dynamic_cast<CPtxDialog&>(d).GetErrors();
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_EQ(errors[0].strMessage, L"Istnieją wypłaty, nie można zmienić miesiąca pierwszej wypłaty.");
            EXPECT_TRUE(dynamic_cast<CPtxDialog&>(d).HasErrorMark(Period::kEndMonth));
            // Only the start year and the end month lose their selection, so the next OK must
            // report exactly these two.
            dynamic_cast<::ui::CItemListWnd*>(d.GetDlgItem(Period::kStartYear))->SetCurSel(-1);
            dynamic_cast<::ui::CItemListWnd*>(d.GetDlgItem(Period::kEndMonth))->SetCurSel(-1);
          })
      .Press(IDOK)
      .Do(L"lists without a selection",
          [&](CDialog& d) {
            // Two errors, not three: the payout refusal of the previous OK is gone from the list,
            // so the errors are collected afresh on each attempt.
            const auto& errors = dynamic_cast<CPtxDialog&>(d).GetErrors();
            ASSERT_EQ(errors.size(), 2u);
            EXPECT_EQ(errors[0].strMessage, L"Należy wybrac rok początkowy.");
            EXPECT_EQ(errors[1].strMessage, L"Należy wybrac miesiąc końcowy.");
            EXPECT_TRUE(dynamic_cast<CPtxDialog&>(d).HasErrorMark(Period::kStartYear));
          })
      .Press(IDCANCEL)
      .Do(L"labels unchanged", [&](CDialog& d) { EXPECT_EQ(text(d, List::kFrom), L"Marzec 2023"); })
      .Press(IDCANCEL);
  show();
  EXPECT_EQ(value(L"SELECT gp_McPierwszejWyplaty FROM plb_Parametr").to_date(), day(2024, 3));
  expect_shifted(0);
}

// The employee's window as a stand-in: saves a new health base on OK.
LONG SavingWindow(CCoDaneWdrozeniowePracownikaPQV& o, HWND) {
  // The three yearly amounts are read first because they are written back together; only the first
  // is changed. A failure at any step answers 2, the same as a cancelled window, and the test then
  // fails on the list that was not read again.
  CY zdr{}, emre{}, zdr2{};
  if (FAILED(o.PobierzRoczneLacznie(&emre, &zdr, &zdr2))) return 2;
  // CY counts ten-thousandths, so 123450000 is 12345.0000, the value the test later looks for in
  // pbo_PodstEmRe.
  emre.int64 = 123450000;
  if (FAILED(o.UstawRoczneLacznie(emre, zdr, zdr2)) || FAILED(o.GetItem()->Save())) return 2;
  // The answers are the values of IDOK (1) and IDCANCEL (2); the list is read again only for the
  // first.
  return 1;
}
LONG CancelledWindow(CCoDaneWdrozeniowePracownikaPQV&, HWND) { return 2; }

// Shows that the list is read again as a whole, and only after a save. Both records start at 7,
// and record 1 is set to 9 in the table while the list is open. After OK on record 2 the list
// shows 9 and 12345; after a cancelled window it still shows 7 and 7, although the table already
// holds 9 for record 1.
TEST_F(OpeningWindows, EditOpensTheEmployeesWindowUnderItsLock) {
  struct Case {
    params::DialogHook<CCoDaneWdrozeniowePracownikaPQV>::Fn window;
    bool refreshed;
  };
  for (const Case& c : {Case{&SavingWindow, true}, Case{&CancelledWindow, false}}) {
    SCOPED_TRACE(c.refreshed ? "OK" : "Anuluj");
    exec(L"UPDATE pr_BO SET pbo_PodstEmRe = 7");
    params::SetDialogHook<CCoDaneWdrozeniowePracownikaPQV>(c.window);
    ScriptedUser user;
    user.PickRow(List::kGrid, 1)
        .Do(L"changed behind the list", [&](CDialog&) { exec(L"UPDATE pr_BO SET pbo_PodstEmRe = 9 WHERE pbo_Id = 1"); })
        .Press(List::kEdit)
        .Do(L"after the window",
            [&](CDialog& d) {
              EXPECT_EQ(cell(d, 1, L"pbo_PodstEmRe").to_double(), c.refreshed ? 12345.0 : 7.0);
              EXPECT_EQ(cell(d, 0, L"pbo_PodstEmRe").to_double(), c.refreshed ? 9.0 : 7.0);
            })
        .Press(IDCANCEL);
    show();
    EXPECT_EQ(column(2, L"pbo_PodstEmRe"), c.refreshed ? 12345 : 7);
    // The lock is released when the window closes.
    CObjectLock lock;
    // Locking the same employee again succeeds only if the edit gave its lock back.
    EXPECT_EQ(lock.Lock(provider(), params::kEmployeeLockType, 2), S_OK);
  }
  EXPECT_TRUE(sink().messages().empty());
}

TEST_F(OpeningWindows, EditUnderAnotherLockShowsWhyAndOpensNothing) {
  // The hook must not run at all here. ADD_FAILURE records the failure without leaving the
  // function, so the lambda can still return an answer and the script can still close the list.
  params::SetDialogHook<CCoDaneWdrozeniowePracownikaPQV>([](CCoDaneWdrozeniowePracownikaPQV&, HWND) -> LONG {
    ADD_FAILURE() << "the window opened";
    return 2;
  });
  // Held until the test ends, so it covers the whole of show(). It locks employee 1, who is row 0
  // of the list, the row picked below.
  CObjectLock held;
  ASSERT_EQ(held.Lock(provider(), params::kEmployeeLockType, 1), S_OK);
  ScriptedUser user;
  // The IDOK answers the message that tells who holds the lock; the cancel after it closes the
  // list, which has stayed open.
  user.PickRow(List::kGrid, 0).Press(List::kEdit).Answer(IDOK).Press(IDCANCEL);
  show();
  ASSERT_EQ(sink().messages().size(), 1u);
  EXPECT_EQ(sink().messages()[0].title, L"Dane wdrożeniowe pracownika.");
  EXPECT_NE(sink().messages()[0].text.find(L"Obiekt jest zablokowany przez użytkownika"), std::wstring::npos);
}

// No script is queued, so the refusal has to come before any window opens.
TEST_F(OpeningWindows, ShowWithoutAnInstanceIsRefused) { EXPECT_EQ(data()->Show(nullptr), E_INVALIDARG); }

using Sick = CDaneWdrozeniowePracPPChorobowe;
using Holiday = CDaneWdrozeniowePracPPUrlopowe;
using Other = CDaneWdrozeniowePracPPInne;

// The implementation-data window as its object shows it, its period dialog
// and an employee's window as its buttons open them, ask the help for their
// topics.
TEST_F(OpeningWindows, EachWindowAsksHelpForItsTopic) {
  store(L"'2024-03-01'");
  host::testing::ScratchHelp help;
  auto show = [this] { data()->Show(provider()); };
  auto twice = [](::ui::ScriptDriver& u) { u.Cancel().Cancel(); };
  // The optional last members are the steps that lead to a nested window and the way out of it.
  // The two nested cases need two cancels, one for the inner window and one for the list beneath
  // it.
  const host::testing::HelpCase cases[] = {
      {"implementation data", show, L"Dane_wdrozeniowe_PQV"},
      {"first payout month", show, L"Miesiac_pierwszej_wyplaty", [](::ui::ScriptDriver& u) { u.Press(List::kChange); },
       twice},
      {"employee's opening data", show, L"Dane_wdrozeniowe_pracownika_PQV",
       [](::ui::ScriptDriver& u) { u.PickRow(List::kGrid, 0).Press(List::kEdit); }, twice},
  };
  for (const auto& c : cases) host::testing::ExpectHelpOfWindow(help, c);
}

// A rule of 0 keeps the control where it is. The grid takes up the change in both directions,
// while the closing and help buttons travel with the lower right corner at their own size.
TEST_F(OpeningWindows, TheWindowFollowsItsLayoutRulesWhenResized) {
  ScriptedUser user;
  user.Do(L"resized and back",
          [](CDialog& d) {
            ::ui::testing::ExpectLayoutRules(d, {{List::kEdit, 0},
                                                 {List::kChange, 0},
                                                 {List::kGrid, ::ui::kFlexGrowX | ::ui::kFlexGrowY},
                                                 {IDCANCEL, ::ui::kFlexMoveX | ::ui::kFlexMoveY},
                                                 {ID_HELP, ::ui::kFlexMoveX | ::ui::kFlexMoveY}});
          })
      .Cancel();
  show();
}

// Opens the employee's window straight from its object, without the list and without its lock.
// Pages are addressed by index: 0 sick pay, 1 holiday pay, 2 yearly totals, 3 the rest.
class EmployeeWindow : public OpeningWindows {
 protected:
  // Opens employee 1's window in edit as the list's "Popraw" does; the window's answer.
  HRESULT open() {
    // The object is loaded and put into edit before its window opens, since a window over an
    // object that is only loaded cannot change anything. The caller gets S_OK when the window
    // saved and S_FALSE when it was cancelled.
    ComPtr<CCoDaneWdrozeniowePracownikaPQV> o(new CPtxComObject<CCoDaneWdrozeniowePracownikaPQV>());
    EXPECT_EQ(o->GetItem()->Load(provider(), Variant(int32_t{1})), S_OK);
    EXPECT_EQ(o->GetItem()->Edit(), S_OK);
    ComPtr<IPtxItemView> view = ComPtr<IUnknown>(o->GetUnknown()).query<IPtxItemView>();
    const HRESULT hr = view->OpenView(nullptr, provider());
    // Run after either outcome, so a cancelled window leaves no edit open. The window's answer was
    // taken before and is not affected.
    o->GetItem()->CancelEdit();
    return hr;
  }
  // Turns to a page as the tab control would.
  static std::function<void(CDialog&)> turn(int index) {
    // The assertion macro needs a function returning void, which the returned step is. A page that
    // refuses to be activated ends this step only, not the test.
    return [index](CDialog& d) { ASSERT_TRUE(dynamic_cast<CDaneWdrozeniowePracDlg&>(d).GetPropertyTab().SetActivePage(index)); };
  }
  // Types into a control of the yearly page (its ids repeat on the sick-pay page).
  static std::function<void(CDialog&)> yearly(UINT id, const wchar_t* text) {
    return [id, text](CDialog& d) { page(d, 2).GetDlgItem(id)->SetWindowText(text); };
  }
  static CPtxDialog& page(CDialog& d, int index) {
    return *dynamic_cast<CDaneWdrozeniowePracDlg&>(d).GetPropertyTab().GetPage(index);
  }
  void used_leave(LONG norm, LONG stored) {
    // Both values go into every opening-balance record: the daily norm in minutes and the used
    // leave as it is stored.
    exec(L"UPDATE pr_BO SET pbo_UrlopDobowyWymiar = " + std::to_wstring(norm) + L", pbo_UrlopWyp = " +
         std::to_wstring(stored));
  }
  // Clears the monthly data, then sets the base of one index.
  void only_index(int index) {
    std::wstring sql = L"UPDATE pr_BO SET ";
    // Builds one statement that zeroes 5 families of 12 monthly columns, 60 in all. The comma is
    // left out only before the very first column (f = 0, m = 1). Index 0 then leaves the data
    // without any filled month.
    for (size_t f = 0; f < 5; ++f)
      for (int m = 1; m <= 12; ++m) sql += (f || m > 1 ? L"," : L"") + std::wstring(params::testing::kFamilies[f]) + std::to_wstring(m) + L"=0";
    exec(sql);
    if (index) exec(L"UPDATE pr_BO SET pbo_UrSklSt" + std::to_wstring(index) + L" = 100");
  }
};

// With March 2024 as the first payout month, row 1 is March 2023 and row 12 is February 2024. The
// last-month list offers the three months before it, and their item data are offsets from the
// first payout month: December is -3, January -2, February -1.
TEST_F(EmployeeWindow, MonthRowsFollowTheFirstPayoutMonth) {
  store(L"'2024-03-01 00:00:00'");
  exec(L"UPDATE pr_BO SET pbo_ChorobaMiesiac = 0, pbo_ChorobaWOst3Mies = 0");
  ScriptedUser user;
  user.Do(L"sick-pay months",
          [&](CDialog& d) {
            EXPECT_EQ(d.GetWindowText(), L"Dane wdrożeniowe - Kowalski1 Jan");
            EXPECT_EQ(dynamic_cast<CDaneWdrozeniowePracDlg&>(d).InfoText(), L"");
            EXPECT_FALSE(dynamic_cast<CPtxDialog&>(d).GetInfoStrip().shown);
            CPtxDialog& p = page(d, 0);
            EXPECT_EQ(text(p, Sick::kHeader), L"Marzec  2024");
            EXPECT_EQ(text(p, Sick::kNames[0]) + L" " + text(p, Sick::kYears[0]), L"Marzec 2023");
            EXPECT_EQ(text(p, Sick::kNames[11]) + L" " + text(p, Sick::kYears[11]), L"Luty 2024");
            auto* list = dynamic_cast<::ui::CItemListWnd*>(p.GetDlgItem(Sick::kLastMonth));
            ASSERT_EQ(list->GetCount(), 3);
            EXPECT_EQ(list->GetLBText(0), L"grudzień");
            EXPECT_EQ(static_cast<LONG>(list->GetItemData(0)), -3);
            EXPECT_EQ(list->GetLBText(2), L"luty");
            // The stored 0 matches none of the three offsets, and the list falls on the latest
            // month, February.
            EXPECT_EQ(static_cast<LONG>(list->GetItemData(list->GetCurSel())), -1);
            EXPECT_FALSE(p.GetDlgItem(Sick::kLastMonth)->IsWindowEnabled());
          })
      .Tick(Sick::kIll)
      .Do(L"enabled", [&](CDialog& d) { EXPECT_TRUE(page(d, 0).GetDlgItem(Sick::kIllBase)->IsWindowEnabled()); })
      .Untick(Sick::kIll)
      .Press(IDOK);
  EXPECT_EQ(open(), S_OK);
  // The month is stored as -1 even though the illness box ended up unticked: saving writes the
  // list's selection over the former 0.
  EXPECT_EQ(column(1, L"pbo_ChorobaMiesiac"), -1);
  EXPECT_EQ(column(1, L"pbo_ChorobaWOst3Mies"), 0);
}

TEST_F(EmployeeWindow, WithoutAFirstPayoutMonthTheRowsStayEmpty) {
  store(L"NULL");
  exec(L"INSERT INTO plb_Umowa (up_Id, up_IdPracownika, up_Numer, up_DataOd) VALUES (1, 1, N'1', '2023-05-01')");
  // A payout on the employee's contract is what brings up the information strip. The contract also
  // gives the check on OK something to compare with; as the first payout month is missing, no
  // question is asked and the script has no answer for one.
  exec(L"INSERT INTO plb_Wyplata (wyp_Id, wyp_IdListyPlac, wyp_IdUmowy) VALUES (1, 1, 1)");
  ScriptedUser user;
  user.Do(L"empty",
          [&](CDialog& d) {
            EXPECT_EQ(dynamic_cast<CDaneWdrozeniowePracDlg&>(d).InfoText(), L"Dla tego pracownika są już naliczone wypłaty.");
            const CPtxDialog::InfoStrip& strip = dynamic_cast<CPtxDialog&>(d).GetInfoStrip();
            EXPECT_TRUE(strip.shown);
            EXPECT_EQ(strip.title, L"Uwaga");
            EXPECT_EQ(strip.text, L"Dla tego pracownika są już naliczone wypłaty.");
            // 48 is the value of MB_ICONWARNING, which the window gives as the strip's type.
            EXPECT_EQ(strip.type, 48u);
            CPtxDialog& p = page(d, 0);
            EXPECT_EQ(text(p, Sick::kNames[0]), L"");
            EXPECT_EQ(text(p, Sick::kHeader), L"");
            EXPECT_EQ(dynamic_cast<::ui::CItemListWnd*>(p.GetDlgItem(Sick::kLastMonth))->GetCount(), 0);
          })
      .Press(IDOK);
  EXPECT_EQ(open(), S_OK);
}

// Used leave is stored with 480 minutes to a day, whatever the employee's norm, while the rest of
// a day is typed in the employee's own hours. With a norm of 420, 2 days 3 h 30 min is 2 * 480
// plus 210 * 480 / 420 = 240, together 1200. With a norm of 600, 1 day 8 h is 480 plus 480 * 480 /
// 600 = 384.
TEST_F(EmployeeWindow, UsedLeaveInTheEmployeesHours) {
  store(L"'2024-03-01 00:00:00'");
  struct Case {
    LONG norm, stored;
    const wchar_t *days, *hours, *minutes;  // typed; null: left as loaded
    LONG after;                            // -1: refused
    UINT at = 0;                           // the control refused
  };
  // Hours must stay below the daily norm: 8 h is refused with a norm of 480 but accepted with 600.
  // Sixty minutes are refused even where the total would fit, and a norm of 0 is refused although
  // nothing was typed. The cases without typed values check that saving an untouched page keeps
  // the stored number.
  const Case cases[] = {
      {420, 0, L"2", L"3", L"30", 1200},     {420, 1200, nullptr, nullptr, nullptr, 1200},
      {480, 1200, nullptr, nullptr, nullptr, 1200}, {600, 1200, nullptr, nullptr, nullptr, 1200},
      {480, 0, L"1", L"8", L"0", -1, Other::kHours},   {600, 0, L"1", L"8", L"0", 480 + 384},
      {480, 0, L"0", L"7", L"60", -1, Other::kMinutes}, {0, 1200, nullptr, nullptr, nullptr, -1, Other::kNorm},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.norm) + " " + std::to_string(c.stored) + (c.hours ? " typed" : ""));
    used_leave(c.norm, c.stored);
    ScriptedUser user;
    user.Do(L"Inne", turn(3));
    if (c.days) user.Type(Other::kDays, c.days).Type(Other::kHours, c.hours).Type(Other::kMinutes, c.minutes);
    user.Press(IDOK);
    // After a refusal the window is still open, so the script needs a further cancel, and the
    // stored value has to be the one set before.
    if (c.after < 0) {
      user.Do(L"refused", [&](CDialog& d) { EXPECT_TRUE(page(d, 3).HasErrorMark(c.at)); }).Press(IDCANCEL);
      EXPECT_EQ(open(), S_FALSE);
      EXPECT_EQ(column(1, L"pbo_UrlopWyp"), c.stored);
    } else {
      EXPECT_EQ(open(), S_OK);
      EXPECT_EQ(column(1, L"pbo_UrlopWyp"), c.after);
    }
  }
  // Whole stored days stay days; the rest of a day is in the employee's hours.
  const std::tuple<LONG, LONG, const wchar_t*> shown[] = {{420, 1200, L"2 3 30"}, {600, 959, L"1 9 59"}};
  // The way back: 1200 is 2 days and a rest of 240, which is 240 * 420 / 480 = 210 minutes, or 3 h
  // 30. For 959 with a norm of 600 the rest is 479, giving 598.75 minutes; it shows as 9 h 59, so
  // the fraction is rounded and not cut off.
  for (const auto& [norm, stored, expected] : shown) {
    used_leave(norm, stored);
    // A plain variable, because before C++20 a lambda cannot capture a structured binding.
    const std::wstring want = expected;
    ScriptedUser user;
    user.Do(L"Inne", turn(3))
        .Do(L"shown",
            [&](CDialog& d) {
              CPtxDialog& p = page(d, 3);
              EXPECT_EQ(text(p, Other::kDays) + L" " + text(p, Other::kHours) + L" " + text(p, Other::kMinutes), want);
            })
        .Press(IDCANCEL);
    EXPECT_EQ(open(), S_FALSE);
  }
}

// A minutes field takes at most 59, so 2 h 60 min is refused instead of being carried over into 3
// h. The refusal leaves the window open, and the same script corrects the field and goes on to the
// yearly page.
TEST_F(EmployeeWindow, HolidayMinutesAndYearlySums) {
  store(L"'2024-03-01 00:00:00'");
  ScriptedUser user;
  user.Do(L"Do urlopowego", turn(1))
      .Type(Holiday::kHours[11], L"2")
      .Type(Holiday::kMinutes[11], L"60")
      .Press(IDOK)
      .Do(L"refused", [&](CDialog& d) { EXPECT_TRUE(page(d, 1).HasErrorMark(Holiday::kMinutes[11])); })
      .Type(Holiday::kMinutes[11], L"15")
      .Do(L"Dane roczne", turn(2))
      .Do(L"payouts", yearly(2117, L"1000,00"))
      .Do(L"bills", yearly(2121, L"250,00"))
      .Press(IDOK);
  EXPECT_EQ(open(), S_OK);
  // Hours and minutes are stored as one number of minutes: 2 * 60 + 15 = 135. Array index 11 is
  // month row 12.
  EXPECT_EQ(column(1, L"pbo_UrGodz12"), 135);
  // The total is derived on saving from the two typed parts, 1000 + 250; both parts are stored
  // beside it.
  EXPECT_EQ(column(1, L"pbo_Przychod"), 1250);
  EXPECT_EQ(column(1, L"pbo_PrzychodW"), 1000);
  EXPECT_EQ(column(1, L"pbo_PrzychodR"), 250);
}

TEST_F(EmployeeWindow, DataBeforeTheFirstContractIsAskedAbout) {
  store(L"'2024-03-01 00:00:00'");
  struct Case {
    const wchar_t* contract;  // null: none
    int index;                // the only index with data
    bool asked;
  };
  // With March 2024 as the first payout month, index 1 is March 2023, so index 2 is April and
  // index 4 is June. A contract from May 2023 therefore raises the question for index 2 only.
  // Without a contract there is no start to compare with, and nothing is asked.
  const Case cases[] = {{L"'2023-05-01'", 4, false}, {L"'2023-05-01'", 2, true}, {nullptr, 2, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.index) + (c.contract ? " with a contract" : " without"));
    exec(L"DELETE FROM plb_Umowa");
    if (c.contract)
      exec(std::wstring(L"INSERT INTO plb_Umowa (up_Id, up_IdPracownika, up_Numer, up_DataOd) VALUES (1, 1, N'1', ") +
           c.contract + L")");
    only_index(c.index);
    exec(L"UPDATE pr_BO SET pbo_Przychod = 0");
    ScriptedUser user;
    user.Do(L"Dane roczne", turn(2)).Do(L"income", yearly(2117, L"5,00")).Press(IDOK);
    // Answering no keeps the window open without an error and stores nothing, so the old 1001 is
    // still there after the cancel. The steps are then queued again with a yes, and the open()
    // below, which serves each case, plays them.
    if (c.asked) {
      user.Answer(IDNO, L"Dane wdrożeniowe (do kwietnia włącznie) wykraczają")
          .Do(L"still open", [&](CDialog& d) { EXPECT_TRUE(dynamic_cast<CPtxDialog&>(d).GetErrors().empty()); })
          .Press(IDCANCEL);
      EXPECT_EQ(open(), S_FALSE);
      EXPECT_EQ(column(1, L"pbo_PrzychodW"), 1001);
      user.Do(L"Dane roczne", turn(2)).Do(L"income", yearly(2117, L"5,00")).Press(IDOK).Answer(IDYES);
    }
    EXPECT_EQ(open(), S_OK);
    EXPECT_EQ(column(1, L"pbo_PrzychodW"), 5);
    // Puts back the value that the next case expects to find when its question is declined.
    exec(L"UPDATE pr_BO SET pbo_PrzychodW = 1001");
  }
}

// A row made by the new-object path holds NULLs where no page wrote: such a
// month holds no data and raises no question; the database then refuses the
// NULLs.
TEST_F(EmployeeWindow, NullMonthlyDataIsNoData) {
  store(L"'2024-03-01 00:00:00'");
  // Employee 3 has a contract but no opening balances. The contract matters: without one the
  // question could not come up anyway, and the test would show nothing about NULL months.
  exec(L"INSERT INTO pr_Pracownik (pr_Id, pr_Imie, pr_Nazwisko) VALUES (3, N'Anna', N'Nowak')");
  exec(L"INSERT INTO plb_Umowa (up_Id, up_IdPracownika, up_Numer, up_DataOd) VALUES (1, 3, N'1', '2023-05-01')");
  ComPtr<CCoDaneWdrozeniowePracownikaPQV> o(new CPtxComObject<CCoDaneWdrozeniowePracownikaPQV>());
  ASSERT_EQ(o->GetItem()->New(provider(), Variant()), S_OK);
  ASSERT_EQ(o->PutFieldVariant(L"pbo_IdPracownika", Variant(int32_t{3})), S_OK);
  Variant v;
  // Guards the premise: the month before the contract really is NULL and not zero.
  ASSERT_EQ(o->GetFieldVariant(L"pbo_UrSklSt2", &v), S_OK);
  ASSERT_TRUE(v.is_empty_or_null());
  ScriptedUser user;
  // The single answer names the database's refusal. A question about the contract would come
  // earlier and not match that text.
  user.Press(IDOK).Answer(IDOK, L"NOT NULL constraint failed").Press(IDCANCEL);
  // open() is of no use here, because it loads employee 1; this object is new and has no record to
  // load.
  ComPtr<IPtxItemView> view = ComPtr<IUnknown>(o->GetUnknown()).query<IPtxItemView>();
  EXPECT_EQ(view->OpenView(nullptr, provider()), S_FALSE);
  EXPECT_EQ(scalar(L"SELECT COUNT(*) FROM pr_BO WHERE pbo_IdPracownika = 3"), 0);
}

using LeaveDlg = CDaneWdrozenioweUrlopBezplatnyDlg;

// Works on the unpaid-leave periods of opening-balance record 1. The dialog changes them in the
// object, so the tests tell three states apart: what the dialog shows, what the page behind it
// shows, and what the table holds after the window's save.
class LeavePeriods : public EmployeeWindow {
 protected:
  void period(int id, const wchar_t* from, const wchar_t* to) {
    // Ids clear of those the object gives new rows.
    exec(L"INSERT INTO pr_OkresyUrlopowBezplatnych (oub_Id, oub_IdBO, oub_DataOd, oub_DataDo) VALUES (" +
         std::to_wstring(1000 + id) + L", 1, '" + from + L"', '" + to + L"')");
  }
  // The stored periods of employee 1 as "from..to" days, in order.
  std::wstring stored() {
    // Only the day of the month is written, so a period from 21 March to 5 April reads "21..05".
    // The query does not filter by employee; the tests put periods on record 1 alone.
    std::wstring out;
    auto rs = connection->Execute(L"SELECT oub_DataOd, oub_DataDo FROM pr_OkresyUrlopowBezplatnych ORDER BY oub_DataOd");
    for (; !rs->EndOfFile(); rs->MoveNext())
      out += CBroOleDateTime(rs->Fields()->Item(LONG{0})->Value()).Format(L"%d") + L".." +
             CBroOleDateTime(rs->Fields()->Item(LONG{1})->Value()).Format(L"%d") + L" ";
    return out;
  }
  // Opens the periods' dialog from the "Inne" page, then saves the window.
  ::ui::ScriptDriver& from_other_page(ScriptedUser& user) {
    // Leaves the script inside the leave dialog. The caller still has to close two windows: that
    // dialog, then the employee's window.
    return user.Do(L"Inne", turn(3)).Press(Other::kLeave);
  }
  // Adds a period through the period dialog.
  static void add(ScriptedUser& user, const wchar_t* from, const wchar_t* to) {
    // The IDOK closes the period dialog only. If the period overlaps another, the next step must
    // answer the message.
    user.Press(LeaveDlg::kAdd).Type(CDowolnyOkresDlg::IDC_OD, from).Type(CDowolnyOkresDlg::IDC_DO, to).Press(IDOK);
  }
};

TEST_F(LeavePeriods, DaysAreCountedWithBothEnds) {
  struct Case {
    std::vector<std::pair<const wchar_t*, const wchar_t*>> periods;
    const wchar_t* label;
    const wchar_t* page;
  };
  // 1 to 10 March is 10 days and 1 to 5 April adds 5. A period that starts and ends on the same
  // day counts as one, for which the page uses the singular form.
  const Case cases[] = {{{{L"2024-03-01", L"2024-03-10"}}, L"Liczba dni urlopu: 10", L"(10 dni)"},
                        {{{L"2024-03-01", L"2024-03-10"}, {L"2024-04-01", L"2024-04-05"}}, L"Liczba dni urlopu: 15",
                         L"(15 dni)"},
                        {{{L"2024-05-07", L"2024-05-07"}}, L"Liczba dni urlopu: 1", L"(1 dzień)"},
                        {{}, L"Liczba dni urlopu: 0", L"(0 dni)"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::ui::Utf8(c.label));
    exec(L"DELETE FROM pr_OkresyUrlopowBezplatnych");
    int id = 1;
    for (const auto& [from, to] : c.periods) period(id++, from, to);
    ScriptedUser user;
    from_other_page(user)
        .Do(L"label", [&](CDialog& d) { EXPECT_EQ(text(d, LeaveDlg::kCount), c.label); })
        .Press(IDOK)
        .Do(L"page", [&](CDialog& d) { EXPECT_EQ(text(page(d, 3), Other::kLeaveDays), c.page); })
        .Press(IDCANCEL);
    EXPECT_EQ(open(), S_FALSE);
  }
}

TEST_F(LeavePeriods, AnOverlappingPeriodIsRefusedOnAddAndChange) {
  struct Case {
    const wchar_t* from;
    const wchar_t* to;
    bool refused;
  };
  // The stored period is 10 to 20 March. Sharing a single day is already a collision, because both
  // ends count as days of leave; the first free start is therefore 21 March.
  const Case cases[] = {{L"2024-03-05", L"2024-03-12", true},   // its end inside
                        {L"2024-03-12", L"2024-03-15", true},   // inside
                        {L"2024-03-01", L"2024-03-31", true},   // enclosing
                        {L"2024-03-20", L"2024-03-25", true},   // touching the last day
                        {L"2024-03-01", L"2024-03-10", true},   // touching the first day
                        {L"2024-03-21", L"2024-03-25", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::ui::Utf8(c.from) + " " + ::ui::Utf8(c.to));
    exec(L"DELETE FROM pr_OkresyUrlopowBezplatnych");
    period(1, L"2024-03-10", L"2024-03-20");
    ScriptedUser user;
    from_other_page(user);
    add(user, c.from, c.to);
    // No gives up the period, after which both windows still close with OK and the stored period
    // is saved unchanged.
    if (c.refused) user.Answer(IDNO, L"koliduje z istniejącym");
    user.Press(IDOK).Press(IDOK);
    EXPECT_EQ(open(), S_OK);
    EXPECT_EQ(stored(), c.refused ? L"10..20 " : L"10..20 21..25 ");
  }
  // A change into another period is refused too; a change clear of it is taken.
  exec(L"DELETE FROM pr_OkresyUrlopowBezplatnych");
  period(1, L"2024-03-10", L"2024-03-20");
  period(2, L"2024-04-01", L"2024-04-05");
  ScriptedUser user;
  // Yes brings the refused period back for correction, so only its start is typed again. The
  // changed period is compared with the others but not with itself; otherwise moving it from 1
  // April to 21 March would collide with its own days. The label then counts 11 days for 10 to 20
  // March and 16 for 21 March to 5 April, 27 together.
  from_other_page(user)
      .PickRow(LeaveDlg::kGrid, 1)
      .Press(LeaveDlg::kEdit)
      .Type(CDowolnyOkresDlg::IDC_OD, L"2024-03-18")
      .Press(IDOK)
      .Answer(IDYES, L"koliduje z istniejącym")
      .Type(CDowolnyOkresDlg::IDC_OD, L"2024-03-21")
      .Press(IDOK)
      .Do(L"changed", [&](CDialog& d) { EXPECT_EQ(text(d, LeaveDlg::kCount), L"Liczba dni urlopu: 27"); })
      .Press(IDOK)
      .Press(IDOK);
  EXPECT_EQ(open(), S_OK);
  EXPECT_EQ(stored(), L"10..20 21..05 ");
}

TEST_F(LeavePeriods, CancelPutsThePeriodsBackAndTheWindowSaves) {
  period(1, L"2024-03-10", L"2024-03-20");
  period(2, L"2024-04-01", L"2024-04-05");
  ScriptedUser user;
  from_other_page(user);
  add(user, L"2024-06-01", L"2024-06-02");
  // Two periods of 11 and 5 days are stored. Adding two days in June and deleting the first period
  // leaves 5 + 2 = 7. Cancel has to undo both the addition and the deletion, which brings the page
  // back to 16.
  user.PickRow(LeaveDlg::kGrid, 0)
      .Press(LeaveDlg::kDelete)
      .Do(L"changed in the dialog", [&](CDialog& d) { EXPECT_EQ(text(d, LeaveDlg::kCount), L"Liczba dni urlopu: 7"); })
      .Press(IDCANCEL)
      .Do(L"as before", [&](CDialog& d) { EXPECT_EQ(text(page(d, 3), Other::kLeaveDays), L"(16 dni)"); });
  // Changes kept by OK reach the database with the window's save only.
  user.Press(Other::kLeave);
  add(user, L"2024-06-01", L"2024-06-02");
  // OK in the dialog keeps the new period in the object only; the table is still unchanged at that
  // moment, and the second OK writes it.
  user.Press(IDOK).Do(L"not saved yet", [&](CDialog&) { EXPECT_EQ(stored(), L"10..20 01..05 "); }).Press(IDOK);
  EXPECT_EQ(open(), S_OK);
  EXPECT_EQ(stored(), L"10..20 01..05 01..02 ");
}

TEST_F(LeavePeriods, ColumnsTheUserConfiguresShowAsTimes) {
  exec(L"INSERT INTO pr_OkresyUrlopowBezplatnych (oub_Id, oub_IdBO, oub_DataOd, oub_DataDo) VALUES (1001, 1, "
       L"'2024-03-10 08:30:00', '2024-03-20 00:00:00')");
  const wchar_t* const name = L"Pavento.DaneWdrozenioweUrlopyBezplatne";
  struct Case {
    const wchar_t* cls;  // null: no entry
    bool override;
    const wchar_t* from;
  };
  // The entries are for column id 3, the start. The stored 08:30 reads as "1 d 0 g 30 m" because
  // this form counts a day as 8 hours. An overridden entry, a class that is no time cell and a
  // missing entry each leave the plain date.
  const Case cases[] = {{L"CBroGXTimeStatic", false, L"08:30"},
                        {L"CBroGXTimeDGMStatic", false, L"1 d 0 g 30 m"},
                        {L"CBroGXTimeGMStatic", false, L"8 g 30 m"},
                        {L"CBroGXTimeStatic", true, nullptr},
                        {L"CBroGXDateStatic", false, nullptr},
                        {nullptr, false, nullptr}};
  const std::wstring date = L"2024-03-10";  // the column's own text
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cls ? ::ui::Utf8(c.cls) + (c.override ? " overridden" : "") : "no entry");
    exec(L"DELETE FROM vwcg_Kolumna");
    if (c.cls) varimo::SaveGridColumnEntry(connection.get(), name, 1, {3, c.cls, c.override});
    // Another user's entry and another configuration's are not this grid's.
    varimo::SaveGridColumnEntry(connection.get(), name, 2, {4, L"CBroGXTimeStatic", false});
    varimo::SaveGridColumnEntry(connection.get(), L"Inna", 1, {4, L"CBroGXTimeStatic", false});
    ScriptedUser user;
    from_other_page(user)
        .Do(L"grid",
            [&](CDialog& d) {
              CBaseGrid* g = dynamic_cast<LeaveDlg&>(d).Grid();
              ASSERT_NE(dynamic_cast<CTimeDGMListGrid*>(g), nullptr);
              ASSERT_EQ(g->GetRowCount(), 1);
              ASSERT_EQ(g->GetColumnCount(), 2);
              EXPECT_EQ(g->GetCellValue(0, 0).to_wstring(), c.from ? c.from : date);
              EXPECT_EQ(g->GetCellValue(0, 1).to_wstring(), L"2024-03-20");
            })
        .Press(IDCANCEL)
        .Press(IDCANCEL);
    EXPECT_EQ(open(), S_FALSE);
  }
}

// The three time cells, each with a time typed as it shows and a text it refuses.
struct TimeCellKind {
  const wchar_t* cls;
  const wchar_t* caption;   // its choice in the column window
  const wchar_t* typed;     // 14:45
  const wchar_t* shown;
  const wchar_t* refused;
  const wchar_t* why;       // a part of the refusal
};
// The typed texts all mean 14:45; in the first column form with days that is one 8-hour day plus 6
// h 45 min. The refused ones break a rule of their cell each: a dot for the colon, 9 hours where a
// working day has 8, and 75 minutes.
const TimeCellKind kTimeCells[] = {
    {L"CBroGXTimeStatic", L"Czas (gg:mm)", L"14:45", L"14:45", L"14.45", L"gg:mm"},
    {L"CBroGXTimeDGMStatic", L"Czas (dni, godziny, minuty)", L"1 d 6 g 45 m", L"1 d 6 g 45 m", L"0 d 9 g 0 m",
     L"dzień pracy"},
    {L"CBroGXTimeGMStatic", L"Czas (godziny, minuty)", L"14 g 45 m", L"14 g 45 m", L"14 g 75 m", L"najwyżej 59"},
};
constexpr UINT kRightKey = 0x27;

// Adds one period from 08:30 on 10 March to midnight on 20 March, so that typing a time can be
// checked together with the date it must leave alone.
class LeaveTimes : public LeavePeriods {
 protected:
  static constexpr const wchar_t* kName = L"Pavento.DaneWdrozenioweUrlopyBezplatne";
  void SetUp() override {
    LeavePeriods::SetUp();
    exec(L"INSERT INTO pr_OkresyUrlopowBezplatnych (oub_Id, oub_IdBO, oub_DataOd, oub_DataDo) VALUES (1001, 1, "
         L"'2024-03-10 08:30:00', '2024-03-20 00:00:00')");
  }
  // The stored first and last moment of the period.
  std::wstring moments() {
    auto rs = connection->Execute(L"SELECT oub_DataOd, oub_DataDo FROM pr_OkresyUrlopowBezplatnych WHERE oub_Id = 1001");
    return CBroOleDateTime(rs->Fields()->Item(LONG{0})->Value()).Format(L"%Y-%m-%d %H:%M") + L" .. " +
           CBroOleDateTime(rs->Fields()->Item(LONG{1})->Value()).Format(L"%Y-%m-%d %H:%M");
  }
  // The user's entries of the grid as "column:class/override" texts.
  std::wstring entries() {
    std::wstring out;
    for (const auto& e : varimo::LoadGridColumnEntries(connection.get(), kName, 1))
      out += std::to_wstring(e.columnId) + L":" + e.className + (e.override ? L"/1 " : L"/0 ");
    return out;
  }
  static std::function<void(CDialog&)> cells(std::wstring from, std::wstring to) {
    // The texts are captured by value because the step runs later, when the arguments of cells()
    // no longer exist.
    return [from, to](CDialog& d) {
      CBaseGrid* g = dynamic_cast<LeaveDlg&>(d).Grid();
      ASSERT_EQ(g->GetRowCount(), 1);
      EXPECT_EQ(g->GetCellValue(0, 0).to_wstring(), from);
      EXPECT_EQ(g->GetCellValue(0, 1).to_wstring(), to);
    };
  }
};

TEST_F(LeaveTimes, ATimeTypedIntoEachTimeCellGoesIntoThePeriodAndIsSavedWithTheWindow) {
  for (const TimeCellKind& k : kTimeCells) {
    SCOPED_TRACE(::ui::Utf8(k.cls));
    exec(L"UPDATE pr_OkresyUrlopowBezplatnych SET oub_DataOd = '2024-03-10 08:30:00', oub_DataDo = '2024-03-20 00:00:00'");
    exec(L"DELETE FROM vwcg_Kolumna");
    varimo::SaveGridColumnEntry(connection.get(), kName, 1, {3, k.cls, false});
    varimo::SaveGridColumnEntry(connection.get(), kName, 1, {4, k.cls, false});
    // The end of the period is at midnight, and each cell writes zero in its own form, so the
    // expected text is asked of the cell itself.
    const std::wstring midnight = varimo::MakeTimeCellControl(varimo::TimeCellControlId(k.cls))->DisplayText(Variant(0));
    ScriptedUser user;
    // The right arrow moves from the start to the end column, so the second typing goes into the
    // other field. A refused text leaves the earlier time in place. With 14:45 at both ends the
    // period is ten full days, counted as 11, and the table keeps the old moments until the
    // employee's window is saved.
    from_other_page(user)
        .PickRow(LeaveDlg::kGrid, 0)
        .Type(LeaveDlg::kGrid, k.typed)
        .Do(L"typed", cells(k.shown, midnight))
        // A text the cell refuses is said and changes nothing.
        .Type(LeaveDlg::kGrid, k.refused)
        .Answer(IDOK, k.why)
        .Do(L"refused", cells(k.shown, midnight))
        .Key(LeaveDlg::kGrid, kRightKey)
        .Type(LeaveDlg::kGrid, k.typed)
        .Do(L"both", cells(k.shown, k.shown))
        .Do(L"days kept", [&](CDialog& d) { EXPECT_EQ(text(d, LeaveDlg::kCount), L"Liczba dni urlopu: 11"); })
        .Press(IDOK)
        .Do(L"not saved yet", [&](CDialog&) { EXPECT_EQ(moments(), L"2024-03-10 08:30 .. 2024-03-20 00:00"); })
        .Press(IDOK);
    EXPECT_EQ(open(), S_OK);
    EXPECT_EQ(moments(), L"2024-03-10 14:45 .. 2024-03-20 14:45");
  }
}

TEST_F(LeaveTimes, TypedTimesAreTakenBackByCancelAndRefusedWhereNoTimeCellIs) {
  varimo::SaveGridColumnEntry(connection.get(), kName, 1, {3, L"CBroGXTimeStatic", false});
  ScriptedUser user;
  // Cancel restores the whole stored moment, not just the day: 23:00 had already reached the
  // period's row, yet the window's save writes 08:30 again.
  from_other_page(user)
      .PickRow(LeaveDlg::kGrid, 0)
      .Type(LeaveDlg::kGrid, L"23:00")
      .Do(L"typed", cells(L"23:00", L"2024-03-20"))
      // A time of day past the day's end is refused over a date.
      .Type(LeaveDlg::kGrid, L"24:00")
      .Answer(IDOK, L"między 00:00 a 23:59")
      .Press(IDCANCEL)
      .Press(IDOK);
  EXPECT_EQ(open(), S_OK);
  EXPECT_EQ(moments(), L"2024-03-10 08:30 .. 2024-03-20 00:00");
  // The "Do" column shows as a date: it takes no typed text.
  ScriptedUser other;
  from_other_page(other)
      .PickRow(LeaveDlg::kGrid, 0)
      .Key(LeaveDlg::kGrid, kRightKey)
      .Do(L"refused",
          [&](CDialog& d) {
            // The driver throws when a cell takes no text. The exception is caught within the
            // step, so that the script can go on and close both windows.
            try {
              ::ui::user::Type(d, LeaveDlg::kGrid, L"10:00");
              ADD_FAILURE() << "typed into a date cell";
            } catch (const ::ui::DriverError& e) {
              EXPECT_NE(std::string(e.what()).find("\"Do\" takes no typed text"), std::string::npos) << e.what();
            }
          })
      .Press(IDCANCEL)
      .Press(IDCANCEL);
  EXPECT_EQ(open(), S_FALSE);
  EXPECT_EQ(moments(), L"2024-03-10 08:30 .. 2024-03-20 00:00");
}

TEST_F(LeaveTimes, TheColumnWindowStoresTheChosenTimeCellAndTheGridShowsItWhenOpenedAgain) {
  using Cfg = CGridColumnCfgDlg;
  for (const TimeCellKind& k : kTimeCells) {
    SCOPED_TRACE(::ui::Utf8(k.cls));
    // 2024-03-10 08:30 in the chosen cell's form.
    const std::wstring from = varimo::MakeTimeCellControl(varimo::TimeCellControlId(k.cls))
                                  ->DisplayText(Variant::from_date(45361.0 + 8.5 / 24));
    exec(L"DELETE FROM vwcg_Kolumna");
    // An entry the configuration overrides shows as the program's own.
    varimo::SaveGridColumnEntry(connection.get(), kName, 1, {3, L"CBroGXTimeGMStatic", true});
    ScriptedUser user;
    // The column window writes its entry on its own OK. Cancelling the leave dialog afterwards
    // takes back the periods but not the choice of cell, and the stored entry loses its override
    // mark: "/1" becomes "/0".
    from_other_page(user)
        .PickRow(LeaveDlg::kGrid, 0)
        .Key(LeaveDlg::kGrid, kRightKey)
        .RightClick(LeaveDlg::kGrid, 0)
        .ChooseMenuItem(varimo::kGridColumnCfgCommand)
        .Do(L"opens on the current column",
            [&](CDialog& d) {
              EXPECT_EQ(text(d, Cfg::IDC_KOLUMNA), L"Do");
              EXPECT_EQ(text(d, Cfg::IDC_KONTROLKA), L"Domyślne");
            })
        .Choose(Cfg::IDC_KOLUMNA, L"Od")
        .Do(L"overridden", [&](CDialog& d) { EXPECT_EQ(text(d, Cfg::IDC_KONTROLKA), L"Domyślne"); })
        .Choose(Cfg::IDC_KONTROLKA, k.caption)
        .Press(IDOK)
        .Do(L"shown at once", cells(from, L"2024-03-20"))
        .Press(IDCANCEL)
        .Press(IDCANCEL);
    EXPECT_EQ(open(), S_FALSE);
    EXPECT_EQ(entries(), L"3:" + std::wstring(k.cls) + L"/0 ");
    // Opened again the grid shows the choice; the window offers it for the column,
    // and choosing the program's own again, then cancelling, writes nothing.
    ScriptedUser again;
    from_other_page(again)
        .Do(L"the choice", cells(from, L"2024-03-20"))
        .RightClick(LeaveDlg::kGrid, 0)
        .ChooseMenuItem(varimo::kGridColumnCfgCommand)
        .Do(L"offered", [&](CDialog& d) { EXPECT_EQ(text(d, Cfg::IDC_KONTROLKA), k.caption); })
        .Choose(Cfg::IDC_KONTROLKA, L"Domyślne")
        .Press(IDCANCEL)
        .Do(L"kept", cells(from, L"2024-03-20"))
        .Press(IDCANCEL)
        .Press(IDCANCEL);
    EXPECT_EQ(open(), S_FALSE);
    EXPECT_EQ(entries(), L"3:" + std::wstring(k.cls) + L"/0 ");
  }
  // The program's own chosen back: the entry names no control and the date shows.
  ScriptedUser back;
  // Going back to the default does not delete the entry. It stays with an empty class name, which
  // the grid treats like no choice at all.
  from_other_page(back)
      .RightClick(LeaveDlg::kGrid, 0)
      .ChooseMenuItem(varimo::kGridColumnCfgCommand)
      .Choose(Cfg::IDC_KONTROLKA, L"Domyślne")
      .Press(IDOK)
      .Do(L"a date", cells(L"2024-03-10", L"2024-03-20"))
      .Press(IDCANCEL)
      .Press(IDCANCEL);
  EXPECT_EQ(open(), S_FALSE);
  EXPECT_EQ(entries(), L"3:/0 ");
  // Entries that cannot be read are said; the window writes nothing over them.
  exec(L"DROP TABLE vwcg_Kolumna");
  // Comes last in the test, since no entry can be stored or read once the table is gone. The leave
  // dialog still opens and shows plain dates; only the column window reports the trouble.
  ScriptedUser unread;
  from_other_page(unread)
      .RightClick(LeaveDlg::kGrid, 0)
      .ChooseMenuItem(varimo::kGridColumnCfgCommand)
      .Answer(IDOK, L"Nie można odczytać ustawień kolumn")
      .Do(L"the dates", cells(L"2024-03-10", L"2024-03-20"))
      .Press(IDCANCEL)
      .Press(IDCANCEL);
  EXPECT_EQ(open(), S_FALSE);
}

// The periods' grid as the browser's page is given it, and a cell edited there as the page
// sends it (UserEditCell): only a time cell is offered and takes a time, a refusal is a
// message box; the window saves what was taken.
TEST_F(LeaveTimes, InTheBrowserOnlyTheTimeCellIsEditedInPlace) {
  auto state = [](CDialog& d) {
    ::ui::web::JsonWriter out;
    ::ui::web::WriteControl(out, *dynamic_cast<LeaveDlg&>(d).Grid());
    return out.Text();
  };
  // An empty result means that the cell took part in the edit, even if the time was then refused
  // by a message box. A text comes back only for a cell that takes no typing.
  auto edit = [](CDialog& d, int col, const wchar_t* text) {
    return ::ui::Utf8(dynamic_cast<LeaveDlg&>(d).Grid()->UserEditCell(0, col, text));
  };
  // Without a time cell nothing is offered.
  ScriptedUser dates;
  from_other_page(dates)
      .Do(L"no editor",
          [&](CDialog& d) {
            const std::string s = state(d);
            EXPECT_EQ(s.find(R"("editable")"), std::string::npos) << s;
            EXPECT_NE(edit(d, 0, L"10:00").find("\"Od\" takes no typed text"), std::string::npos);
          })
      .Press(IDCANCEL)
      .Press(IDCANCEL);
  EXPECT_EQ(open(), S_FALSE);

  varimo::SaveGridColumnEntry(connection.get(), kName, 1, {3, L"CBroGXTimeStatic", false});
  ScriptedUser user;
  from_other_page(user)
      .Do(L"offered",
          [&](CDialog& d) {
            const std::string s = state(d);
            // In the page's data the time cell is a bare text, while the date beside it is an
            // object marked read-only; the grid as a whole is marked editable once it has a time
            // cell.
            EXPECT_NE(s.find(R"("rows":[["08:30",{"text":"2024-03-20","readonly":true}]])"), std::string::npos) << s;
            EXPECT_NE(s.find(R"("editable":true)"), std::string::npos) << s;
          })
      .Do(L"before", [&](CDialog& d) { EXPECT_EQ(text(d, LeaveDlg::kCount), L"Liczba dni urlopu: 10"); })
      .Do(L"typed", [&](CDialog& d) { EXPECT_EQ(edit(d, 0, L"00:00"), ""); })
      // Shown, and the window told: the period now counts its first day whole.
      .Do(L"shown",
          [&](CDialog& d) {
            EXPECT_NE(state(d).find(R"("rows":[["00:00",{)"), std::string::npos) << state(d);
            // From 08:30 on the 10th to midnight on the 20th there are nine whole days, counted as
            // 10. Moving the start to 00:00 makes it ten whole days, counted as 11. The label
            // changes at once, so the edit was passed on to the dialog.
            EXPECT_EQ(text(d, LeaveDlg::kCount), L"Liczba dni urlopu: 11");
          })
      .Do(L"refused", [&](CDialog& d) { EXPECT_EQ(edit(d, 0, L"24:00"), ""); })
      .Answer(IDOK, L"między 00:00 a 23:59")
      .Do(L"kept", cells(L"00:00", L"2024-03-20"))
      .Do(L"the date cell",
          [&](CDialog& d) { EXPECT_NE(edit(d, 1, L"10:00").find("\"Do\" takes no typed text"), std::string::npos); })
      .Press(IDOK)
      .Press(IDOK);
  EXPECT_EQ(open(), S_OK);
  EXPECT_EQ(moments(), L"2024-03-10 00:00 .. 2024-03-20 00:00");
}

// Makes the grid's column customisation callable from a test; nothing else is changed.
class ExposedTimeGrid : public CTimeDGMListGrid {
 public:
  HRESULT Customize(const varimo::GridColumnDef& c, ::ui::CellStyle& s) { return CustomizeListColumn(c, s); }
};

TEST_F(LeavePeriods, TheTimeGridReturnsAFailingBaseCustomisation) {
  varimo::SaveGridColumnEntry(connection.get(), L"Czasy", 1, {2, L"CBroGXTimeGMStatic", false});
  CBroColInfo cols[2] = {};
  for (LONG i = 0; i < 2; ++i) {
    cols[i].nColumnId = i + 1;
    cols[i].bAvailable = cols[i].bShown = cols[i].bReadOnly = 1;
    cols[i].nWidth = 50;
    cols[i].lpszExpression = i ? L"Minuty" : L"Id";
    cols[i].lpszCaption = cols[i].lpszExpression;
  }
  const CBroListInfo list{};
  // Declared before the container, so that the container is destroyed first and lets go of a grid
  // that still exists.
  ExposedTimeGrid g;
  CListCnt cnt;
  cnt.AttachGrid(&g);
  // The connection and user have to be set before the configuration, whose name "Czasy" then finds
  // the entry stored above. That entry is for column id 2, which is index 1.
  cnt.SetConnection(connection.get(), 1);
  ASSERT_EQ(cnt.SetConfig(&list, cols, 2, nullptr, 0, nullptr, L"Czasy"), S_OK);
  ::ui::CellStyle s;
  EXPECT_EQ(g.Customize(cnt.Columns()[1], s), S_OK);
  EXPECT_EQ(s.control, static_cast<int>(varimo::kTimeGMStaticControl));
  EXPECT_NE(g.GetRegisteredControl(varimo::kTimeGMStaticControl), nullptr);
  // A record that is not the container's: the list grid's failure, the style untouched.
  const varimo::GridColumnDef copy = cnt.Columns()[1];
  ::ui::CellStyle t;
  // The record is recognised by its identity and not by its content: an exact copy is refused. The
  // base's failure must be returned before the time cell is put into the style.
  EXPECT_EQ(g.Customize(copy, t), E_INVALIDARG);
  EXPECT_EQ(t, ::ui::CellStyle{});
  ExposedTimeGrid alone;
  // This grid was never attached to a container, so the failure is a different one.
  EXPECT_EQ(alone.Customize(copy, t), E_UNEXPECTED);
  EXPECT_EQ(t, ::ui::CellStyle{});
}

TEST_F(LeavePeriods, NothingIsDoneWhileTheObjectIsOnlyLoaded) {
  period(1, L"2024-03-10", L"2024-03-20");
  // The start column is made a time cell on purpose. Otherwise the typing below would be refused
  // for being over a date, and the test would say nothing about the read-only state.
  varimo::SaveGridColumnEntry(connection.get(), L"Pavento.DaneWdrozenioweUrlopyBezplatne", 1,
                              {3, L"CBroGXTimeStatic", false});
  ComPtr<CCoDaneWdrozeniowePracownikaPQV> o(new CPtxComObject<CCoDaneWdrozeniowePracownikaPQV>());
  // Loaded without Edit(), unlike in open(); this is the state in which the dialog may show the
  // periods but not change them.
  ASSERT_EQ(o->GetItem()->Load(provider(), Variant(int32_t{1})), S_OK);
  ScriptedUser user;
  user.Do(L"read-only", [&](CDialog& d) {
        for (UINT id : {LeaveDlg::kAdd, LeaveDlg::kEdit, LeaveDlg::kDelete}) EXPECT_FALSE(d.GetDlgItem(id)->IsWindowEnabled()) << id;
        EXPECT_EQ(text(d, LeaveDlg::kCount), L"Liczba dni urlopu: 11");
        // Nor is a time typed into a time cell.
        EXPECT_THROW(::ui::user::Type(d, LeaveDlg::kGrid, L"10:00"), ::ui::DriverError);
      })
      .Press(IDCANCEL);
  // The dialog is run directly on the object, with no employee's window around it, so a single
  // cancel ends the script.
  LeaveDlg dlg(*o, nullptr);
  dlg.DoModal();
  EXPECT_EQ(stored(), L"10..20 ");
}

}  // namespace
}  // namespace payroll::ui
