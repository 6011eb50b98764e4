/*
 * Runs the card window, the new-card dialog and the month-copying dialog against a test database
 * and checks what they show, refuse and store. Each test first queues a script of typing, choices,
 * button presses and checking callbacks on a ScriptedUser, then opens the dialog with a modal
 * call, during which the script plays. The callbacks look at the live dialog and its error list;
 * what follows the modal call looks at the result code, the card object or the database rows.
 * Fixture helpers put the needed cards in place beforehand, so the order of setup, script and
 * modal call matters.
 */
#include "payroll/costcards/window.h"
#include "payroll/costcards/copydlg.h"

#include <gtest/gtest.h>
#include "platform/ui/flex_testing.h"

#include "host/itf/lookup.h"
#include "host/payroll/calls.h"
#include "payroll/costcards/costcards_testing.h"
#include "platform/ui/testing.h"
#include "varimo/dates.h"
#include "varimo/grid_layout.h"

namespace payroll::costcards {
namespace {

using com::ComPtr;
using com::Variant;
using testing::day;
using ::ui::CDialog;
using ::ui::testing::ScriptedUser;

// The shown columns of the grid: Opis, MPK, Zlecenie, then the coefficients.
constexpr int kMpkCol = 1, kOrderCol = 2, kFirstWspCol = 3;

// Casting to a reference throws std::bad_cast when the open dialog is of another class, so a
// script step that meets the wrong window fails there instead of using a bad pointer.
CKartaKosztowWynagrodzenDlg& Window(CDialog& d) { return dynamic_cast<CKartaKosztowWynagrodzenDlg&>(d); }

// Helpers for tests that open an existing card; those needing an editable grid start from
// edited(), the one for a read-only card calls load() itself.
class CardWindow : public testing::CardFixture {
 protected:
  // A card of employee 1 in March 2024 open in edit, with positions (cost centre, order).
  ComPtr<CCoKartaKosztowWynagrodzen> edited(std::vector<std::pair<LONG, LONG>> positions) {
    auto c = load(saved(1, day(2024, 3), std::move(positions)));
    // EXPECT rather than ASSERT, because the ASSERT macros return without a value and cannot be
    // used in a function that returns the card.
    EXPECT_EQ(c->GetItem()->Edit(), S_OK);
    return c;
  }
  // Gives the ten coefficients the names Wsp1 to Wsp10 and the third one the given format code.
  // The UPDATE has no WHERE, so it changes the existing parameter row but cannot bring back a
  // deleted one.
  void names(int format3) {
    std::wstring set = L"UPDATE kw_Parametr SET kwpr_Format3 = " + std::to_wstring(format3);
    for (int i = 1; i <= 10; ++i) set += L", kwpr_Nazwa" + std::to_wstring(i) + L" = N'Wsp" + std::to_wstring(i) + L"'";
    exec(set);
  }
  // Takes the zero-based position among the shown columns, whereas UserSetCell and SetCellValue
  // take column ids: the order is 2 here but kOrderColumn, 5, there.
  std::wstring cell(CDialog& d, int row, int col) { return Window(d).Grid().GetCellValue(row, col).to_wstring(); }
};

TEST_F(CardWindow, ShowsTheEmployeeTheMonthAndThePositions) {
  // A zero in a pair means no cost centre or no order. The two rows cover both sides: 7 shows as
  // Produkcja beside "(brak)", and 10 as Hala magazynowa beside "(brak)".
  auto c = edited({{7, 0}, {0, 10}});
  ScriptedUser user;
  user.Do(L"loaded", [&](CDialog& d) {
        EXPECT_EQ(d.GetWindowText(), kCardCaption);
        EXPECT_EQ(d.GetDlgItem(kEmployeeCtrl)->GetWindowText(), L"Kowalski Jan");
        EXPECT_EQ(d.GetDlgItem(kMonthCtrl)->GetWindowText(), NazwaMiesiaca(3) + L" 2024");
        auto& g = Window(d).Grid();
        EXPECT_TRUE(g.IsWindowEnabled());
        // A failed ASSERT leaves only this callback, not the test; it keeps the cell reads below
        // from touching rows that are not there.
        ASSERT_EQ(g.GetRowCount(), 2);
        EXPECT_EQ(cell(d, 0, kMpkCol), L"Produkcja");
        EXPECT_EQ(cell(d, 0, kOrderCol), L"(brak)");
        EXPECT_EQ(cell(d, 1, kMpkCol), L"(brak)");
        EXPECT_EQ(cell(d, 1, kOrderCol), L"Hala magazynowa");
        EXPECT_TRUE(Window(d).Container().GetSummaryGrid());
      })
      .Press(IDOK);
  EXPECT_EQ(c->ShowDialog(nullptr), IDOK) << ::ui::Utf8(c->Errors().Text());
  // Stored with NULL again, never the marker.
  EXPECT_EQ(scalar(L"SELECT COUNT(*) FROM kw_Pozycja WHERE kkwp_MPK IS NULL AND kkwp_Zlecenie = 10"), 1);
  // Pressing OK saves the card, so both rows must come back from the database with the missing
  // side as NULL although the grid showed it as "(brak)".
  EXPECT_EQ(scalar(L"SELECT COUNT(*) FROM kw_Pozycja WHERE kkwp_Zlecenie IS NULL AND kkwp_MPK = 7"), 1);
}

TEST_F(CardWindow, CoefficientCaptionsAndDecimalsComeFromTheParameters) {
  struct Case {
    const char* name;
    std::function<void()> setup;
    std::wstring caption3;
    std::wstring shown3;
  };
  // The stored value is the same in all three cases; only the parameters differ. Code 2 cuts
  // 1.2346 to two decimals, code 7 lies outside 0 to 4 and falls back to four, and a missing row
  // gives blank captions and four decimals. The case that deletes the row stays last, since
  // names() could not restore it for a later one.
  const Case cases[] = {
      {"format 2", [&] { names(2); }, L"3. Wsp3", L"1,23"},
      {"format 7 keeps four", [&] { names(7); }, L"3. Wsp3", L"1,2346"},
      {"no parameter row", [&] { exec(L"DELETE FROM kw_Parametr"); }, L" ", L"1,2346"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Each round saves a card for the same employee and month again, so the card of the round
    // before is removed first, its positions ahead of it.
    exec(L"DELETE FROM kw_Pozycja");
    exec(L"DELETE FROM kw__Karta");
    k.setup();
    auto c = edited({{7, 0}});
    // Currency is an integer scaled by 10000, so 12346 is 1.2346, which has enough decimals to
    // tell format 2 from the four-decimal fallback.
    c->PutFieldVariant(L"kkwp_Wsp3", Variant::currency(12346), 1);
    ScriptedUser user;
    user.Do(L"columns", [&](CDialog& d) {
          auto& g = Window(d).Grid();
          // The third coefficient sits two places after the first: 3 + 2 = 5 among the shown
          // columns.
          EXPECT_EQ(g.GetColumn(kFirstWspCol + 2)->title, k.caption3);
          EXPECT_EQ(cell(d, 0, kFirstWspCol + 2), k.shown3);
          EXPECT_EQ(g.GetColumn(kFirstWspCol)->title, k.caption3 == L" " ? L" " : L"1. Wsp1");
        })
        .Press(IDCANCEL);
    c->ShowDialog(nullptr);
  }
}

TEST_F(CardWindow, ASavedLayoutShowsTheCurrentCaptions) {
  names(4);
  varimo::GridLayout layout;
  // Columns are named by id, so 6 + 2 = 8 is the third coefficient. The layout moves it to the
  // front with width 80 and hides the order column, which is why FindColumn later returns -1 for
  // it.
  layout.columns = {{kFirstCoefficientColumn + 2, 80, true}, {kDescriptionColumn, 120, true}, {kOrderColumn, 90, false}};
  varimo::SaveGridLayout(connection.get(), kGridConfigName, 1, layout);
  // Renamed after the layout was saved: the window must take order, width and visibility from the
  // layout but the caption from kw_Parametr.
  exec(L"UPDATE kw_Parametr SET kwpr_Nazwa3 = N'Nowa nazwa'");
  auto c = edited({{7, 0}});
  ScriptedUser user;
  user.Do(L"layout", [&](CDialog& d) {
        auto& g = Window(d).Grid();
        EXPECT_EQ(g.GetColumn(0)->title, L"3. Nowa nazwa");
        EXPECT_EQ(g.GetColumn(0)->width, 80);
        EXPECT_EQ(g.GetColumn(1)->title, L"Opis");
        EXPECT_EQ(g.FindColumn(L"Zlecenie"), -1);
      })
      .Press(IDCANCEL);
  c->ShowDialog(nullptr);
}

TEST_F(CardWindow, AnOrderIsChosenOrTypedAndATextNamingNoOrderIsAnError) {
  // With this offered, the order cell accepts typed text; without it the cell only takes entries
  // of its list, as the next test shows.
  instance->offer_rights_bypass(true);
  auto c = edited({{7, 0}, {8, 0}});
  ScriptedUser user;
  user.Do(L"typed",
          [&](CDialog& d) {
            auto& g = Window(d).Grid();
            auto* cellCtl = dynamic_cast<CDataSrcBroGridComboBox*>(g.GetRegisteredControl(kOrderCell));
            ASSERT_NE(cellCtl, nullptr);
            EXPECT_TRUE(cellCtl->IsEditable());
            // The match ignores case, and the cell then shows the order's name as it is stored.
            EXPECT_EQ(g.UserSetCell(0, kOrderColumn, L"zlecenie PIERWSZE"), S_OK);  // by its name
            EXPECT_EQ(cell(d, 0, kOrderCol), L"Zlecenie pierwsze");
            // An unknown text is accepted into the cell and is only refused when OK is pressed.
            EXPECT_EQ(g.UserSetCell(1, kOrderColumn, L"nieznane"), S_OK);  // kept as typed
            EXPECT_EQ(cell(d, 1, kOrderCol), L"nieznane");
          })
      .Press(IDOK)
      .Do(L"refused",
          [&](CDialog& d) {
            const auto& errors = static_cast<CPtxDialog&>(d).GetErrors();
            ASSERT_EQ(errors.size(), 1u);
            // The error is attached to the grid as a whole, so the message must name the row. It
            // counts from one: grid row 1 is "Pozycja 2".
            EXPECT_EQ(errors[0].nCtrlId, LONG(kPositionsCtrl));
            EXPECT_EQ(errors[0].strMessage, L"Pozycja 2: nie ma zlecenia \"nieznane\".");
            // The refused OK has written nothing for this position, and the dialog stays open for
            // the correction below.
            EXPECT_TRUE(value(L"SELECT kkwp_Zlecenie FROM kw_Pozycja WHERE kkwp_MPK = 8").is_null());
            // The contractor's name finds its order; a number names an order by its id.
            auto& g = Window(d).Grid();
            EXPECT_EQ(g.UserSetCell(1, kOrderColumn, L"acme"), S_OK);
            EXPECT_EQ(cell(d, 1, kOrderCol), L"Hala magazynowa");
            // A 16-bit integer is passed although ids are LONG, so the cell must accept a number
            // of another width; the save below must store 9.
            EXPECT_EQ(g.SetCellValue(0, kOrderColumn, Variant(int16_t{9})), S_OK);
          })
      .Press(IDOK);
  EXPECT_EQ(c->ShowDialog(nullptr), IDOK) << ::ui::Utf8(c->Errors().Text());
  EXPECT_EQ(scalar(L"SELECT kkwp_Zlecenie FROM kw_Pozycja WHERE kkwp_MPK = 7"), 9);
  EXPECT_EQ(scalar(L"SELECT kkwp_Zlecenie FROM kw_Pozycja WHERE kkwp_MPK = 8"), 10);
}

TEST_F(CardWindow, WithoutTheHostInterfaceTheOrderIsChosenFromTheList) {
  auto c = edited({{7, 0}});
  ScriptedUser user;
  user.Do(L"list only", [&](CDialog& d) {
        auto& g = Window(d).Grid();
        EXPECT_FALSE(dynamic_cast<CDataSrcBroGridComboBox*>(g.GetRegisteredControl(kOrderCell))->IsEditable());
        // In a list-only cell an unlisted text fails at once, unlike the editable cell, which
        // keeps it until OK.
        EXPECT_EQ(g.UserSetCell(0, kOrderColumn, L"nieznane"), E_INVALIDARG);
        EXPECT_EQ(g.UserSetCell(0, kCostCentreColumn, L"Administracja"), S_OK);
        // The position starts with cost centre 7 and passes through another one, so the NULL found
        // after saving can only come from choosing "(brak)".
        EXPECT_EQ(g.UserSetCell(0, kCostCentreColumn, L"(brak)"), S_OK);
        EXPECT_EQ(g.UserSetCell(0, kOrderColumn, L"Hala magazynowa"), S_OK);
      })
      .Press(IDOK);
  EXPECT_EQ(c->ShowDialog(nullptr), IDOK);
  EXPECT_TRUE(value(L"SELECT kkwp_MPK FROM kw_Pozycja").is_null());
  EXPECT_EQ(scalar(L"SELECT kkwp_Zlecenie FROM kw_Pozycja"), 10);
}

TEST_F(CardWindow, ACardOnlyShownHasItsGridDisabled) {
  // Loaded without Edit(), which is the only difference from the cards made by edited().
  auto c = load(saved(1, day(2024, 3)));
  ScriptedUser user;
  user.Do(L"shown", [&](CDialog& d) {
        auto& g = Window(d).Grid();
        EXPECT_FALSE(g.IsWindowEnabled());
        // The write is refused by the cell call itself, not merely by the disabled window; the
        // database check at the end confirms that 7 is still stored.
        EXPECT_EQ(g.UserSetCell(0, kCostCentreColumn, L"Administracja"), E_ACCESSDENIED);
      })
      .Press(IDCANCEL);
  c->ShowDialog(nullptr);
  EXPECT_EQ(scalar(L"SELECT kkwp_MPK FROM kw_Pozycja"), 7);
}

TEST_F(CardWindow, FollowsItsLayoutRulesWhenResized) {
  auto c = edited({{7, 0}});
  // Controls that move on both axes keep their distance to the lower right corner, as the buttons
  // do; those that grow on both take up the added space.
  constexpr unsigned kCorner = ::ui::kFlexMoveX | ::ui::kFlexMoveY, kGrows = ::ui::kFlexGrowX | ::ui::kFlexGrowY;
  ScriptedUser user;
  user.Do(L"resized and back",
          [](CDialog& d) {
            ::ui::testing::ExpectLayoutRules(d, {{kCardBackground, kGrows},
                                                 {kPositionsCtrl, kGrows},
                                                 {kEmployeeCtrl, ::ui::kFlexGrowX},
                                                 {kMonthCtrl, ::ui::kFlexGrowX},
                                                 {IDOK, kCorner},
                                                 {IDCANCEL, kCorner},
                                                 {ID_HELP, kCorner}});
          })
      .Cancel();
  c->ShowDialog(nullptr);
  c->GetItem()->CancelEdit();
}

class NewCardDialog : public testing::CardFixture {};

TEST_F(NewCardDialog, ChoosesTheEmployeeAndMonthOfANewCard) {
  // Employee 2 already has a card for March 2024, which the script later runs into.
  saved(2, day(2024, 3));
  // Empties the record of host calls, so that the counts of one at the end cover this dialog
  // alone.
  host::payroll::clear_calls();
  com::DateParts today;
  com::parts_from_date(com::local_now(), &today);
  using D = CKartaKosztowWynagrodzenParamDlg;
  ComPtr<CCoKartaKosztowWynagrodzen> c(new CPtxComObject<CCoKartaKosztowWynagrodzen>());
  ScriptedUser user;
  user.Do(L"defaults",
          [&](CDialog& d) {
            EXPECT_EQ(d.GetDlgItem(D::kMonth)->GetWindowText(), NazwaMiesiaca(today.month));
            EXPECT_EQ(d.GetDlgItem(D::kYear)->GetWindowText(), std::to_wstring(today.year));
            auto* spin = d.GetDlgItemAs<::ui::CSpinButtonCtrl>(D::kYearSpin);
            ASSERT_NE(spin, nullptr);
            int lower = 0, upper = 0;
            spin->GetRange(lower, upper);
            EXPECT_EQ(lower, 1900);
            EXPECT_EQ(upper, 2100);
            ::ui::user::Spin(d, D::kYearSpin, -1000);
            // The spin stops at its bounds: 1000 steps down from the current year would pass 1900,
            // and 1000 up from there would give 2900, so it rests at 2100.
            EXPECT_EQ(d.GetDlgItem(D::kYear)->GetWindowText(), L"1900");
            ::ui::user::Spin(d, D::kYearSpin, 1000);
            EXPECT_EQ(d.GetDlgItem(D::kYear)->GetWindowText(), L"2100");
          })
      .Press(IDOK)
      .Do(L"no employee",
          [&](CDialog& d) {
            const auto& errors = static_cast<CPtxDialog&>(d).GetErrors();
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_EQ(errors[0].nCtrlId, LONG(D::kEmployee));
            EXPECT_EQ(errors[0].strMessage, L"Należy wybrać pracownika");
          })
      .Type(D::kEmployee, L"nowak")
      .Choose(D::kMonth, NazwaMiesiaca(3))
      .Type(D::kYear, L"2024")
      .Press(IDOK)
      .Do(L"a month with a card",
          [&](CDialog& d) {
            const auto& errors = static_cast<CPtxDialog&>(d).GetErrors();
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_EQ(errors[0].strMessage, L"Istnieje już karta dla wybranego pracownika w wybranym miesiącu.");
            // The typed "nowak" has been resolved to the employee's full name, and it stays in the
            // edit after the refusal, so only the month needs changing.
            EXPECT_EQ(d.GetDlgItem(D::kEmployee)->GetWindowText(), L"Nowak Anna");
          })
      .Choose(D::kMonth, NazwaMiesiaca(4))
      .Press(IDOK);
  // New() opens the dialog and plays the script queued above; it returns S_OK only after the final
  // OK is accepted.
  EXPECT_EQ(c->GetItem()->New(provider(), Variant::null()), S_OK);
  LONG employee = 0;
  DATE month = 0;
  EXPECT_EQ(c->get_IdPracownika(&employee), S_OK);
  EXPECT_EQ(c->get_Miesiac(&month), S_OK);
  EXPECT_EQ(employee, 2);
  EXPECT_EQ(month, day(2024, 4));
  // The only stored card is the one saved at the start: New() fills the card in memory and writes
  // nothing yet.
  EXPECT_EQ(cards(), 1);
  // The employee edit's two set-up calls reached the host's search class.
  auto setup = host::payroll::calls(CLSID_HostEmployeeSearch, IID_IPtxSenseSearch, 3);
  ASSERT_EQ(setup.size(), 1u);
  EXPECT_EQ(setup[0].arguments, L"factory, 20, 0, null");
  auto classes = host::payroll::calls(CLSID_HostEmployeeSearch, IID_IPtxSenseSearch, 4);
  ASSERT_EQ(classes.size(), 1u);
  const std::wstring e = L"{2481C238-368A-4D5A-82A7-224E72EFC341}";
  // One identifier is expected in four of the seven arguments: the first, second, sixth and
  // seventh.
  EXPECT_EQ(classes[0].arguments, e + L", " + e + L", 0, {7FAB6188-0E3C-4EC6-A6D4-4D8C4AB23333}, 4, " + e + L", " + e);
}

TEST_F(NewCardDialog, CancelledMakesNoCard) {
  ComPtr<CCoKartaKosztowWynagrodzen> c(new CPtxComObject<CCoKartaKosztowWynagrodzen>());
  ScriptedUser user;
  user.Type(CKartaKosztowWynagrodzenParamDlg::kEmployee, L"Kowalski").Press(IDCANCEL);
  // S_FALSE is a success code, so a caller testing only for failure would miss the cancel; the
  // value must be compared. Saving afterwards must not succeed either.
  EXPECT_EQ(c->GetItem()->New(provider(), Variant::null()), S_FALSE);
  EXPECT_NE(c->GetItem()->Save(), S_OK);
  EXPECT_EQ(cards(), 0);
}

class CopyMonthDialog : public testing::CardFixture {
 protected:
  using D = CKartyKosztowWynagrodzenPowielMiesiacParamDlg;
  // The dialog's errors: control and text.
  static std::vector<std::pair<LONG, std::wstring>> errors(CDialog& d) {
    // Returned as a whole list so that a comparison also fails on an extra or a missing error.
    std::vector<std::pair<LONG, std::wstring>> out;
    for (const auto& e : static_cast<CPtxDialog&>(d).GetErrors()) out.emplace_back(e.nCtrlId, e.strMessage);
    return out;
  }
  // Source and target month and year typed into the dialog.
  static void months(ScriptedUser& user, int sm, int sy, int tm, int ty) {
    // Only queues the steps, so it has to be called at the point of the script where the months
    // should be entered.
    user.Choose(D::kSourceMonth, NazwaMiesiaca(sm))
        .Type(D::kSourceYear, std::to_wstring(sy))
        .Choose(D::kTargetMonth, NazwaMiesiaca(tm))
        .Type(D::kTargetYear, std::to_wstring(ty));
  }
};

TEST_F(CopyMonthDialog, RefusesEqualMonthsAndAnEmptySourceAndStaysOpen) {
  saved(1, day(2024, 3));
  com::DateParts today;
  com::parts_from_date(com::local_now(), &today);
  D dlg(provider(), nullptr);
  ScriptedUser user;
  user.Do(L"defaults",
          [&](CDialog& d) {
            EXPECT_EQ(d.GetWindowText(), L"Powielanie kart kosztów wynagrodzeń");
            for (UINT id : {D::kSourceMonth, D::kTargetMonth})
              EXPECT_EQ(d.GetDlgItem(id)->GetWindowText(), NazwaMiesiaca(today.month));
            for (UINT id : {D::kSourceYear, D::kTargetYear})
              EXPECT_EQ(d.GetDlgItem(id)->GetWindowText(), std::to_wstring(today.year));
            int lower = 0, upper = 0;
            d.GetDlgItemAs<::ui::CSpinButtonCtrl>(D::kSourceSpin)->GetRange(lower, upper);
            EXPECT_EQ(lower, 1900);
            d.GetDlgItemAs<::ui::CSpinButtonCtrl>(D::kTargetSpin)->GetRange(lower, upper);
            EXPECT_EQ(upper, 2100);
            // Each spin steps its own year.
            ::ui::user::Spin(d, D::kTargetSpin, 1);
            EXPECT_EQ(d.GetDlgItem(D::kTargetYear)->GetWindowText(), std::to_wstring(today.year + 1));
            EXPECT_EQ(d.GetDlgItem(D::kSourceYear)->GetWindowText(), std::to_wstring(today.year));
            ::ui::user::Spin(d, D::kTargetSpin, -1);
          })
      .Press(IDOK)
      .Do(L"equal months",
          [&](CDialog& d) {
            // Both sides still hold the current month, since the step up of the target year was
            // undone, so pressing OK on the defaults is enough to meet this rule.
            EXPECT_EQ(errors(d), (std::vector<std::pair<LONG, std::wstring>>{
                                     {D::kTargetMonth, L"Miesiąc docelowy musi być inny niż źródłowy."}}));
          });
  // The only card is in March 2024, so April differs from May but has nothing to copy.
  months(user, 4, 2024, 5, 2024);
  user.Press(IDOK).Do(L"an empty source", [&](CDialog& d) {
    EXPECT_EQ(errors(d), (std::vector<std::pair<LONG, std::wstring>>{
                             {D::kSourceMonth,
                              L"W wybranym miesiącu źródłowym nie istnieją karty kosztów wynagrodzeń."}}));
  });
  user.Press(IDCANCEL);
  EXPECT_NE(dlg.DoModal(), IDOK);
}

TEST_F(CopyMonthDialog, ATargetHoldingCardsIsAskedAboutAndNoKeepsTheDialogOpen) {
  saved(1, day(2024, 3));
  // A card of the target month stored with a day other than the first still counts.
  exec(L"INSERT INTO kw__Karta (kkw_Id, kkw_IdPracownika, kkw_Miesiac) VALUES (90, 2, '2024-04-15 00:00:00')");
  D dlg(provider(), nullptr);
  ScriptedUser user;
  months(user, 3, 2024, 4, 2024);
  // Answering No returns to the dialog with an error on the target month. The months stay as
  // entered, so the second OK asks the same question again, and Yes closes the dialog.
  user.Press(IDOK)
      .Answer(IDNO, L"W wybranym miesiącu docelowym istnieją już karty")
      .Do(L"refused",
          [&](CDialog& d) {
            EXPECT_EQ(errors(d),
                      (std::vector<std::pair<LONG, std::wstring>>{
                          {D::kTargetMonth, L"Zrezygnowano z powielania gdyż w wybranym miesiącu docelowym "
                                            L"istnieją już karty kosztów wynagrodzeń."}}));
          })
      .Press(IDOK)
      .Answer(IDYES);
  // ASSERT, because the months read below mean something only once the dialog was accepted.
  ASSERT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.Source(), day(2024, 3));
  EXPECT_EQ(dlg.Target(), day(2024, 4));
}

}  // namespace
}  // namespace payroll::costcards
