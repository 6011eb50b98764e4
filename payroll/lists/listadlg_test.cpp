/*
 * Drives the payroll list window as a user would and checks what reaches the database. ListWindow
 * stores a list of July 2024 and opens it in edit; a test then queues typing, button presses and
 * message-box answers in a ScriptedUser, and ShowDialog plays them and returns how the window
 * closed. Checks on the open window run in Do callbacks, while the outcome is read back from
 * plb_ListaPlac with fresh queries. The steps and the recalculation mode have to be in place
 * before ShowDialog is called.
 */
#include "payroll/lists/listadlg.h"

#include <gtest/gtest.h>

#include "payroll/lists/lists_testing.h"
#include "platform/ui/controls.h"
#include "platform/ui/testing.h"
#include "varimo/dates.h"
#include "varimo/rtinstance.h"

namespace payroll::lists {
namespace {

using namespace listdlg;
using com::ComPtr;
using com::Variant;
using testing::day;
using testing::SetRecalcMode;
using ::ui::CDialog;
using ::ui::testing::ScriptedUser;

// A running host instance whose signed-in user cannot be had.
class NoUserInstance final : public com::Object<IPtxInstance, IHostUserInfo> {
 public:
  HRESULT NotifyObjectsChanged(REFCLSID, LONG, VARIANT) override { return S_OK; }
  HRESULT GetDataObject(LONG, IUnknown**) override { return E_NOTIMPL; }
  HRESULT GetParameterRecord(LONG, IUnknown**) override { return E_NOTIMPL; }
  HRESULT QueryRight(LONG, BSTR*) override { return S_OK; }
  HRESULT ReportRefusedRight(LONG, HWND) override { return S_OK; }
  HRESULT QueryFunction(LONG, BSTR*) override { return S_OK; }
  HRESULT ReportRefusedFunction(LONG, HWND) override { return S_OK; }
  HRESULT GetIssuerId(LONG*) override { return E_FAIL; }
  HRESULT ShowMessage(BSTR, BSTR, HWND) override { return S_OK; }
  HRESULT GetHostObject(IUnknown**) override { return E_NOTIMPL; }
  HRESULT NotifyComponentState(REFCLSID, LONG, VARIANT) override { return S_OK; }
  HRESULT GetDatabaseName(BSTR*) override { return E_NOTIMPL; }
  // Fails and leaves the id unwritten, like GetIssuerId above, so a caller asking either of them
  // gets no user to stamp on a list.
  HRESULT GetUserId(LONG*) override { return E_FAIL; }
  HRESULT QueryFeature(LONG) override { return E_NOTIMPL; }
};

// Do callbacks receive the base CDialog. The reference cast throws std::bad_cast when some other
// dialog is open, so a check cannot run against the wrong window.
CListaPlacDlg& Window(CDialog& d) { return dynamic_cast<CListaPlacDlg&>(d); }

// Tests share one row through id: edited() sets it, column() and stored_pay_date() read it. A test
// that reopens the list loads the same id with a new object.
class ListWindow : public testing::ListFixture {
 protected:
  // The base runs first because it creates the database and the instance used here. User 1 is the
  // one that instance is opened for. Mode 1 is written explicitly because the setting lives in the
  // registry, where a value from an earlier run would remain.
  void SetUp() override {
    ListFixture::SetUp();
    CRtInstance::SetInstance(static_cast<IPtxInstance*>(instance.get()));
    exec(L"INSERT INTO pd_Uzytkownik (uz_Id, uz_Identyfikator) VALUES (1, N'admin')");
    exec(L"INSERT INTO sl_Kategoria (kat_Id, kat_Nazwa) VALUES (3, N'Premie')");
    SetRecalcMode(1);
  }
  void TearDown() override {
    // Detaches the instance before the base fixture is torn down, then puts mode 1 back, as the
    // registry value outlives the test.
    CRtInstance::SetInstance(nullptr);
    SetRecalcMode(1);
    ListFixture::TearDown();
  }
  // A stored list of July 2024 with the pay date given, open in edit.
  ComPtr<CCoListaPlacPQV> edited(DATE payDate) {
    id = stored_list(L"LP/1");
    // Written by SQL around the list object, so its own checks do not apply to the starting date.
    // User 77 is a marker: a test that still finds 77 knows the window did not stamp a user.
    exec(L"UPDATE plb_ListaPlac SET lp_DataWyplaty = ?, lp_ZmianaDatyWyplatyKto = 77 WHERE lp_Id = ?",
         {Variant::from_date(payDate), Variant(int32_t{id})});
    auto l = list();
    // EXPECT, not ASSERT: ASSERT_* returns without a value and does not compile in a function that
    // has to return one.
    EXPECT_EQ(l->GetItem()->Load(provider(), Variant(int32_t{id})), S_OK);
    EXPECT_EQ(l->GetItem()->Edit(), S_OK);
    return l;
  }
  Variant column(const wchar_t* name) {
    // Reads the database, not the list object, so a value counts only once it was saved. The name
    // is pasted into the SQL text, so it has to be a plain column name.
    return scalar(std::wstring(L"SELECT ") + name + L" FROM plb_ListaPlac WHERE lp_Id = " + std::to_wstring(id));
  }
  std::wstring stored_pay_date() { return ::ui::CDateEdit::Format(column(L"lp_DataWyplaty").to_date()); }
  LONG id = 0;
};

// The pay date moved within its month or to another, in mode 1.
TEST_F(ListWindow, ThePayDateRuleOfTheDefaultMode) {
  struct Case {
    const char* name;
    DATE stored;
    const wchar_t* typed;
    const wchar_t* error;  // null: saved
  };
  // The list month is July 2024 and the accepted window runs from its first day to the 10th of the
  // next month: 2024-08-10 is saved, 2024-08-11 is not. The typed date must also share year and
  // month with the stored one, so 2024-07-15 is refused against 2024-08-05 though it lies inside
  // the window.
  const Case cases[] = {
      {"last day of the window", day(2024, 8, 5), L"2024-08-10", nullptr},
      {"day after the window", day(2024, 8, 5), L"2024-08-11", kOutsideWindow},
      {"first day of the window", day(2024, 7, 20), L"2024-07-01", nullptr},
      {"back into the list month", day(2024, 8, 5), L"2024-07-15", kOtherMonth},
      {"same month of another year", day(2024, 8, 5), L"2025-08-05", kOtherMonth},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    exec(L"DELETE FROM plb_ListaPlac");
    auto l = edited(c.stored);
    const std::wstring before = stored_pay_date();
    ScriptedUser user;
    user.Type(kPayDate, c.typed).Press(IDOK);
    if (c.error) {
      user.Do(L"refused", [&](CDialog& d) {
            EXPECT_FALSE(d.IsEnded());
            EXPECT_TRUE(Window(d).HasErrorMark(kPayDate));
            // ASSERT returns from the callback alone and guards the index below; the script still
            // goes on to IDCANCEL.
            ASSERT_FALSE(Window(d).GetErrors().empty());
            EXPECT_EQ(Window(d).GetErrors()[0].strMessage, c.error);
          })
          .Press(IDCANCEL);
      EXPECT_EQ(l->ShowDialog(nullptr), IDCANCEL);
      EXPECT_EQ(stored_pay_date(), before);
    } else {
      EXPECT_EQ(l->ShowDialog(nullptr), IDOK) << l->Errors().Text();
      EXPECT_EQ(stored_pay_date(), c.typed);
    }
    // Mode 1 leaves the change date empty in both outcomes, even when a new date was saved.
    EXPECT_TRUE(column(L"lp_ZmianaDatyWyplatyData").is_empty_or_null());
  }
}

// Mode 2: a move to another month after the two questions, stamped with
// today and the user; any other answer leaves the window open.
TEST_F(ListWindow, MovingThePayDateToAnotherMonthAsksTwiceAndStampsTheChange) {
  SetRecalcMode(2);
  struct Case {
    const char* name;
    std::vector<int> answers;
    bool saved;
  };
  // The second question works the other way round: Yes keeps the window open and No lets the save
  // go on. So {IDYES, IDNO} is the one case that stores 2024-09-30.
  const Case cases[] = {
      {"No", {IDNO}, false},
      {"Yes then Yes", {IDYES, IDYES}, false},
      {"Yes then No", {IDYES, IDNO}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    exec(L"DELETE FROM plb_ListaPlac");
    auto l = edited(day(2024, 8, 5));
    ScriptedUser user;
    // Outside the month's legal window: not tested on a move to another month.
    user.Type(kPayDate, L"2024-09-30").Press(IDOK).Answer(c.answers[0], L"Czy mimo to zmienić datę wypłaty?");
    if (c.answers.size() > 1) user.Answer(c.answers[1], kSecondQuestion);
    if (!c.saved)
      user.Do(L"open", [](CDialog& d) { EXPECT_FALSE(d.IsEnded()); }).Press(IDCANCEL);
    EXPECT_EQ(l->ShowDialog(nullptr), c.saved ? IDOK : IDCANCEL) << l->Errors().Text();
    if (c.saved) {
      EXPECT_EQ(stored_pay_date(), L"2024-09-30");
      EXPECT_EQ(column(L"lp_ZmianaDatyWyplatyData").to_date(), static_cast<DATE>(CBroOleDateTime::GetCurrentDate()));
      EXPECT_EQ(column(L"lp_ZmianaDatyWyplatyKto").to_long(), 1);
    } else {
      EXPECT_EQ(stored_pay_date(), L"2024-08-05");
      EXPECT_TRUE(column(L"lp_ZmianaDatyWyplatyData").is_empty_or_null());
      EXPECT_EQ(column(L"lp_ZmianaDatyWyplatyKto").to_long(), 77);
    }
  }
}

TEST_F(ListWindow, InModeTwoTheUserIsStampedOnlyWhenTheHostGivesOne) {
  SetRecalcMode(2);
  auto l = edited(day(2024, 8, 5));
  // Swapped after edited(), so the list is stored and opened under the fixture's instance and the
  // window alone meets a host without a user.
  CRtInstance::SetInstance(com::make<NoUserInstance>().get());
  ScriptedUser user;
  // 2024-07-31 lies in the list's own month but not in that of the stored 2024-08-05, so it counts
  // as a move to another month and both questions come.
  user.Type(kPayDate, L"2024-07-31").Press(IDOK).Answer(IDYES).Answer(IDNO);
  EXPECT_EQ(l->ShowDialog(nullptr), IDOK) << l->Errors().Text();
  EXPECT_EQ(stored_pay_date(), L"2024-07-31");
  EXPECT_FALSE(column(L"lp_ZmianaDatyWyplatyData").is_empty_or_null());
  // A missing user does not stop the save: the change date is stamped and the old user number
  // stays.
  EXPECT_EQ(column(L"lp_ZmianaDatyWyplatyKto").to_long(), 77);
}

TEST_F(ListWindow, InModeTwoAMoveWithinTheMonthAsksNothingAndAnEmptyDateIsRefused) {
  SetRecalcMode(2);
  auto l = edited(day(2024, 8, 5));
  ScriptedUser user;
  // Both attempts happen in one window: the empty date is refused first, then 2024-08-09 is typed
  // over it. No answer is queued, because the stored 2024-08-05 and the new date share their
  // month.
  user.Type(kPayDate, L"")
      .Press(IDOK)
      .Do(L"empty refused",
          [](CDialog& d) {
            EXPECT_FALSE(d.IsEnded());
            ASSERT_FALSE(Window(d).GetErrors().empty());
            EXPECT_EQ(Window(d).GetErrors()[0].nCtrlId, LONG(kPayDate));
            EXPECT_EQ(Window(d).GetErrors()[0].strMessage, L"Brak.");
          })
      .Type(kPayDate, L"2024-08-09")
      .Type(kName, L"Lista sierpniowa")
      .Press(IDOK);
  EXPECT_EQ(l->ShowDialog(nullptr), IDOK) << l->Errors().Text();
  EXPECT_EQ(stored_pay_date(), L"2024-08-09");
  EXPECT_EQ(column(L"lp_Tytul").to_wstring(), L"Lista sierpniowa");
  // The stamp belongs to a move between months; this date changed, yet both stamp columns keep
  // their earlier values.
  EXPECT_TRUE(column(L"lp_ZmianaDatyWyplatyData").is_empty_or_null());
  EXPECT_EQ(column(L"lp_ZmianaDatyWyplatyKto").to_long(), 77);
}

TEST_F(ListWindow, ShowsTheListAndSavesTheOtherFieldsWithAnUnchangedPayDate) {
  auto l = edited(day(2024, 8, 5));
  ScriptedUser user;
  user.Do(L"loaded",
          [](CDialog& d) {
            EXPECT_EQ(d.GetWindowText(), L"Dane listy płac");
            EXPECT_EQ(d.GetDlgItem(kMonth)->GetWindowText(), NazwaMiesiaca(7, 0x15) + L" 2024");
            EXPECT_TRUE(Window(d).IsBold(kMonth));
            EXPECT_TRUE(Window(d).IsBold(kNameLabel));
            EXPECT_FALSE(d.GetDlgItem(kApproved)->IsWindowEnabled());
            EXPECT_EQ(d.GetDlgItem(kName)->GetWindowText(), L"Tytul LP");
          })
      .Type(kNumber, L"LP/2")
      .Choose(kCategory, L"Premie")
      .Type(kContributions, L"2024-08-15")
      .Type(kAdvances, L"2024-08-20")
      .Press(IDOK);
  EXPECT_EQ(l->ShowDialog(nullptr), IDOK) << l->Errors().Text();
  EXPECT_EQ(column(L"lp_Numer").to_wstring(), L"LP/2");
  EXPECT_EQ(column(L"lp_IdKategorii").to_long(), 3);
  EXPECT_EQ(::ui::CDateEdit::Format(column(L"lp_DataSkladek").to_date()), L"2024-08-15");
  EXPECT_EQ(::ui::CDateEdit::Format(column(L"lp_DataZaliczek").to_date()), L"2024-08-20");
  EXPECT_EQ(stored_pay_date(), L"2024-08-05");

  // "(brak)" clears the chosen category: no category is NULL in a list.
  l.reset();  // its edit lock goes with it
  auto again = list();
  ASSERT_EQ(again->GetItem()->Load(provider(), Variant(int32_t{id})), S_OK);
  ASSERT_EQ(again->GetItem()->Edit(), S_OK);
  ScriptedUser clearing;
  clearing.Do(L"the category shown", [](CDialog& d) { EXPECT_EQ(d.GetDlgItemText(kCategory), L"Premie"); })
      .Choose(kCategory, L"(brak)")
      .Press(IDOK);
  EXPECT_EQ(again->ShowDialog(nullptr), IDOK) << again->Errors().Text();
  EXPECT_TRUE(column(L"lp_IdKategorii").is_empty_or_null());
}

// The income-year row: hidden without the flag, the controls below moved
// up by its height and 7; with it the year is saved and checked by the list.
TEST_F(ListWindow, TheIncomeYearRow) {
  {
    // The inner block ends this list's life, and with it the edit lock, before the second half
    // opens the same row in edit.
    auto l = edited(day(2024, 8, 5));
    ScriptedUser user;
    user.Do(L"no row",
            [](CDialog& d) {
              EXPECT_FALSE(d.GetDlgItem(kYear)->IsWindowVisible());
              EXPECT_FALSE(d.GetDlgItem(kYearLabel)->IsWindowVisible());
              const auto& r = Window(d).Resizer();
              EXPECT_FALSE(r.IsOpen());
              // 14 is the row's height and 7 the gap, 21 in all, so the name label designed at 58
              // ends at 37.
              EXPECT_EQ(r.GetHeight(), 14 + 7);
              EXPECT_EQ(r.GetMovedIds().front(), kNameLabel);
              EXPECT_EQ(r.GetMovedIds().back(), ID_HELP);
              RECT name{};
              d.GetDlgItem(kNameLabel)->GetWindowRect(&name);
              EXPECT_EQ(name.top, 58 - 21);
            })
        .Press(IDCANCEL);
    l->ShowDialog(nullptr);
  }
  exec(L"UPDATE plb_ListaPlac SET lp_CzyPrzychodZaInnyRok = 1, lp_RokPrzychodu = 2023");
  auto l = list();
  ASSERT_EQ(l->GetItem()->Load(provider(), Variant(int32_t{id})), S_OK);
  ASSERT_EQ(l->GetItem()->Edit(), S_OK);
  ScriptedUser user;
  // Three tries in one window. 2025 is inside 1900 to 2100 but later than the list's 2024, 1800 is
  // outside the range, and 2022 passes both checks.
  user.Do(L"row",
          [](CDialog& d) {
            EXPECT_TRUE(d.GetDlgItem(kYear)->IsWindowVisible());
            EXPECT_TRUE(Window(d).Resizer().IsOpen());
            EXPECT_EQ(d.GetDlgItem(kYear)->GetWindowText(), L"2023");
            EXPECT_EQ(Window(d).YearMin(), 1900);
            EXPECT_EQ(Window(d).YearMax(), 2100);
          })
      .Type(kYear, L"2025")
      .Press(IDOK)
      .Do(L"later than the month's year",
          [](CDialog& d) {
            EXPECT_FALSE(d.IsEnded());
            EXPECT_TRUE(Window(d).HasErrorMark(kYear));
          })
      .Type(kYear, L"1800")
      .Press(IDOK)
      .Do(L"out of range", [](CDialog& d) { EXPECT_TRUE(Window(d).HasErrorMark(kYear)); })
      .Type(kYear, L"2022")
      .Press(IDOK);
  EXPECT_EQ(l->ShowDialog(nullptr), IDOK) << l->Errors().Text();
  EXPECT_EQ(column(L"lp_RokPrzychodu").to_long(), 2022);
}

// The income year's spin: hidden with its row, it steps the year within
// 1900 to 2100 and the stepped year is saved.
TEST_F(ListWindow, TheIncomeYearsSpin) {
  auto spin = [](CDialog& d) { return d.GetDlgItemAs<::ui::CSpinButtonCtrl>(kYearSpin); };
  {
    auto l = edited(day(2024, 8, 5));
    ScriptedUser user;
    user.Do(L"hidden with the row",
            [&](CDialog& d) {
              ASSERT_NE(spin(d), nullptr);
              EXPECT_FALSE(spin(d)->IsWindowVisible());
            })
        .Press(IDCANCEL);
    l->ShowDialog(nullptr);
  }
  exec(L"UPDATE plb_ListaPlac SET lp_CzyPrzychodZaInnyRok = 1, lp_RokPrzychodu = 2023");
  auto l = list();
  ASSERT_EQ(l->GetItem()->Load(provider(), Variant(int32_t{id})), S_OK);
  ASSERT_EQ(l->GetItem()->Edit(), S_OK);
  ScriptedUser user;
  // The first two runs of steps are long enough to hit a limit: 500 down from 2023 would be 1523
  // and stops at 1900, 300 up would be 2200 and stops at 2100. 79 down from there gives 2021,
  // which is not later than the list's 2024 and can be saved.
  user.Do(L"beside the year",
          [&](CDialog& d) {
            ASSERT_NE(spin(d), nullptr);
            EXPECT_TRUE(spin(d)->IsWindowVisible());
            EXPECT_EQ(spin(d)->GetBuddy(), d.GetDlgItem(kYear));
            int low = 0, high = 0;
            spin(d)->GetRange(low, high);
            EXPECT_EQ(low, 1900);
            EXPECT_EQ(high, 2100);
          })
      .SpinDown(kYearSpin, 500)
      .Do(L"held at 1900", [](CDialog& d) { EXPECT_EQ(d.GetDlgItemText(kYear), L"1900"); })
      .SpinUp(kYearSpin, 300)
      .Do(L"held at 2100", [](CDialog& d) { EXPECT_EQ(d.GetDlgItemText(kYear), L"2100"); })
      .SpinDown(kYearSpin, 79)
      .Press(IDOK);
  EXPECT_EQ(l->ShowDialog(nullptr), IDOK) << l->Errors().Text();
  EXPECT_EQ(column(L"lp_RokPrzychodu").to_long(), 2021);
}

TEST_F(ListWindow, CtrlEnterConfirmsLikeOkAndAShownListSavesNothing) {
  auto l = edited(day(2024, 8, 5));
  ScriptedUser user;
  user.Type(kName, L"Z klawiatury").Key(kName, VK_RETURN, MOD_CONTROL);
  EXPECT_EQ(l->ShowDialog(nullptr), IDOK) << l->Errors().Text();
  EXPECT_EQ(column(L"lp_Tytul").to_wstring(), L"Z klawiatury");

  // Loaded without Edit(), which is what makes the window read-only.
  auto shown = list();
  ASSERT_EQ(shown->GetItem()->Load(provider(), Variant(int32_t{id})), S_OK);
  ScriptedUser viewer;
  viewer.Do(L"read-only", [](CDialog& d) { EXPECT_FALSE(d.GetDlgItem(kName)->IsWindowEnabled()); }).Cancel();
  EXPECT_EQ(shown->ShowDialog(nullptr), IDCANCEL);
  EXPECT_EQ(column(L"lp_Tytul").to_wstring(), L"Z klawiatury");
}

}  // namespace
}  // namespace payroll::lists
