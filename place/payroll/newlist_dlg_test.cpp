// The windows of a new payroll list: the month proposed in "Generuj listę
// płac" over the company's lists, and the list's tabbed window.
#include "place/payroll/newlist_dlg.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "host/itf/dictionaries.h"
#include "place/payroll/list_lookup.h"
#include "place/payroll/payroll_testing.h"
#include "platform/ui/controls.h"
#include "platform/ui/testing.h"
#include "varimo/dlg_tips.h"

namespace vedor::payroll {
namespace {

using com::ComPtr;
using com::Variant;
using testing::day;
using ui::testing::ScriptedUser;
namespace ld = lpn_dlg;

// What the window offers.
struct Offer {
  // Label and item data of each entry, in the order the box lists them; the item data is packed as
  // ym() packs it.
  std::vector<std::pair<std::wstring, LONG>> months;
  // Item data of the selected entry, or 0 when nothing is selected; a real month is never 0.
  LONG chosen = 0;
  bool monthEnabled = false;
  bool okEnabled = false;
  std::wstring info;
};

// Copies the controls' state out while the window is open, so that two states of one window can be
// compared after it has closed. Without a month box it gives back a blank Offer, and the caller's
// expectations then fail instead of the test crashing.
Offer offer_of(ui::CDialog& d) {
  Offer o;
  auto* months = d.GetDlgItemAs<ui::CComboBox>(IDC_LPN_MONTH);
  if (!months) return o;
  for (int i = 0; i < months->GetCount(); ++i)
    o.months.emplace_back(months->GetLBText(i), static_cast<LONG>(months->GetItemData(i)));
  o.chosen = months->GetCurSel() < 0 ? 0 : static_cast<LONG>(months->GetItemData(months->GetCurSel()));
  o.monthEnabled = months->IsWindowEnabled() != FALSE;
  o.okEnabled = d.GetDlgItem(IDOK)->IsWindowEnabled() != FALSE;
  o.info = d.GetDlgItemText(IDC_LPN_INFO);
  return o;
}

// Year in the high word, month in the low one, as the month box keeps them: ym(2024, 3) is 2024 *
// 65536 + 3 = 132644867. Later months give larger numbers.
constexpr LONG ym(int y, int m) { return y * 65536 + m; }

// Starts each test with one contract, number 10, running from January 2024, which is also the
// first payout month. The second employee has no contract yet; the cases that need a contract
// without a payout give her number 11.
class NewListWizard : public testing::PayrollFixture {
 protected:
  void SetUp() override {
    PayrollFixture::SetUp();
    // One parameter object serves every window a test opens. The table test cancels a window for
    // each case and expects the next to start as a main list again, so Cancel must leave the
    // main-list flag as it was.
    ASSERT_EQ(CreateListaPlacNowaParam(nullptr, iid_of<IListaPlacNowaParam>(), params.put_void()), S_OK);
    employee(1, L"Nowak", L"Jan");
    employee(2, L"Kowalska", L"Anna");
    contract(10, 1, day(2024, 1, 1));
    first_payout_month(day(2024, 1, 1));
  }
  // The window's offer for a main and for an additional list, the box
  // clicked in between; Cancel.
  std::pair<Offer, Offer> offers() {
    // The steps are queued first and run inside Show, which fills both halves of the pair before
    // it returns. S_FALSE is the answer to Cancel.
    std::pair<Offer, Offer> out;
    ScriptedUser user;
    user.Do(L"main", [&](ui::CDialog& d) { out.first = offer_of(d); })
        .Untick(IDC_LPN_MAIN)
        .Do(L"additional", [&](ui::CDialog& d) { out.second = offer_of(d); })
        .Cancel();
    EXPECT_EQ(params->Show(provider(), nullptr), S_FALSE);
    return out;
  }
  ComPtr<IListaPlacNowaParam> params;
};

TEST_F(NewListWizard, WithoutAListTheFirstPayoutMonthIsOfferedAlone) {
  // With no list stored, the proposal is the first payout month itself, January 2024, and no
  // earlier month is offered. The month box is still enabled for an additional list, though it
  // holds a single entry.
  const auto [main, additional] = offers();
  using Months = std::vector<std::pair<std::wstring, LONG>>;
  EXPECT_EQ(main.months, (Months{{L"styczeń 2024", ym(2024, 1)}}));
  EXPECT_EQ(main.chosen, ym(2024, 1));
  EXPECT_FALSE(main.monthEnabled);
  EXPECT_TRUE(main.okEnabled);
  // Month names are capitalised in the information text but not in the month box.
  EXPECT_EQ(main.info, L"Styczeń 2024 - Miesiąc pobrany z danych wdrożeniowych.\n");
  EXPECT_EQ(additional.months, main.months);
  EXPECT_EQ(additional.chosen, ym(2024, 1));
  EXPECT_TRUE(additional.monthEnabled);
  EXPECT_TRUE(additional.okEnabled);
}

// Both states of the box must offer the same months and the same text; the selection and the
// enabled controls are what may differ. With March complete and approved the proposal is April, so
// March and April are offered, and the main list takes April while the additional one starts at
// March. In the other cases March is proposed and both states select it.
TEST_F(NewListWizard, TheProposalByTheStateOfTheLastMonth) {
  const std::wstring allPaid = L"Wszystkie wypłaty główne zostały naliczone.\n";
  const std::wstring noneUnapproved = L"Nie znaleziono niezatwierdzonych list płac.\n";
  const std::wstring unapproved = L"Znaleziono niezatwierdzone listy płac.\n";
  const std::wstring unpaid = L"Znaleziono pracowników bez wypłaty głównej.\n";
  struct Case {
    const char* name;
    std::function<void(NewListWizard&)> setup;
    // Item data expected in the month box, in order, for a main and an additional list alike.
    std::vector<LONG> months;
    LONG mainChosen, additionalChosen;
    // Expected state of OK for the main list; for an additional list OK is expected enabled in
    // every case.
    bool mainOk;
    std::wstring info;
  };
  const Case cases[] = {
      {"March complete and approved: April for a main list, March for an additional one",
       [](NewListWizard& t) {
         // The flags say main and approved. Payout 100 puts contract 10 on list 1, and as that is
         // the only contract, March is complete.
         t.list(1, day(2024, 3, 1), true, true);
         t.payout(100, 1, 10);
       },
       {ym(2024, 3), ym(2024, 4)}, ym(2024, 4), ym(2024, 3), true,
       L"Marzec 2024 - " + allPaid + L"Marzec 2024 - " + noneUnapproved},
      {"March complete but not approved: no main list",
       [](NewListWizard& t) {
         t.list(1, day(2024, 3, 1), true, false);
         t.payout(100, 1, 10);
       },
       {ym(2024, 2), ym(2024, 3)}, ym(2024, 3), ym(2024, 3), false,
       L"Marzec 2024 - " + allPaid + L"Marzec 2024 - " + unapproved},
      {"a contract without its main payout in March",
       [](NewListWizard& t) {
         // Contract 11 has started by March but gets no payout, so March is not complete. The
         // approval line of the text then names February, as March's own list is approved; in the
         // next case that list is not, and the line names March.
         t.contract(11, 2, day(2024, 2, 1));
         t.list(1, day(2024, 3, 1), true, true);
         t.payout(100, 1, 10);
       },
       {ym(2024, 2), ym(2024, 3)}, ym(2024, 3), ym(2024, 3), true,
       L"Marzec 2024 - " + unpaid + L"Luty 2024 - " + noneUnapproved},
      {"without the main payout and not approved",
       [](NewListWizard& t) {
         t.contract(11, 2, day(2024, 2, 1));
         t.list(1, day(2024, 3, 1), true, false);
         t.payout(100, 1, 10);
       },
       {ym(2024, 2), ym(2024, 3)}, ym(2024, 3), ym(2024, 3), true,
       L"Marzec 2024 - " + unpaid + L"Marzec 2024 - " + unapproved},
      {"the proposal in the first payout month offers that month alone",
       [](NewListWizard& t) {
         // Overrides the January set by the loop. February would lie before the first payout
         // month, so March is offered alone.
         t.first_payout_month(day(2024, 3, 1));
         t.list(1, day(2024, 3, 1), true, false);
         t.payout(100, 1, 10);
       },
       {ym(2024, 3)}, ym(2024, 3), ym(2024, 3), false,
       L"Marzec 2024 - " + allPaid + L"Marzec 2024 - " + unapproved},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from the state SetUp left. Payouts go first because they refer to the lists
    // and contracts deleted after them; contract 10 stays, as every case pays it.
    exec(L"DELETE FROM pl_Wyplata");
    exec(L"DELETE FROM pl_ListaPlac");
    exec(L"DELETE FROM pl_UmowaOPrace WHERE up_Id <> 10");
    // Put back for each case because a setup may move it, as the last one does; it has to come
    // before the setup runs.
    first_payout_month(day(2024, 1, 1));
    c.setup(*this);
    const auto [main, additional] = offers();
    std::vector<LONG> months;
    // Only the item data is compared here; the labels are checked in the test above.
    for (const auto& m : main.months) months.push_back(m.second);
    EXPECT_EQ(months, c.months);
    EXPECT_EQ(main.chosen, c.mainChosen);
    EXPECT_FALSE(main.monthEnabled);
    EXPECT_EQ(main.okEnabled, c.mainOk);
    EXPECT_EQ(main.info, c.info);
    EXPECT_EQ(additional.months, main.months);
    EXPECT_EQ(additional.chosen, c.additionalChosen);
    EXPECT_TRUE(additional.monthEnabled);
    EXPECT_TRUE(additional.okEnabled);
    EXPECT_EQ(additional.info, c.info);
  }
}

// March is complete and approved, so a main list gets April and an additional one starts at March.
// Each click on the box proposes anew, which is why April is chosen a second time after the box
// has been ticked and unticked again.
TEST_F(NewListWizard, OkGivesTheFirstDayOfTheChosenMonthAndClickingBackProposesAgain) {
  list(1, day(2024, 3, 1), true, true);
  payout(100, 1, 10);
  // A day in mid-month, of a month other than the one chosen, so that the 1 April expected below
  // can come only from the window.
  ASSERT_EQ(params->put_Miesiac(day(2024, 3, 17)), S_OK);
  {
    ScriptedUser user;
    user.Untick(IDC_LPN_MAIN)
        .Choose(IDC_LPN_MONTH, L"kwiecień 2024")
        .Tick(IDC_LPN_MAIN)
        .Do(L"main again", [](ui::CDialog& d) {
          const Offer o = offer_of(d);
          EXPECT_EQ(o.chosen, ym(2024, 4));
          EXPECT_FALSE(o.monthEnabled);
        })
        .Untick(IDC_LPN_MAIN)
        .Choose(IDC_LPN_MONTH, L"kwiecień 2024")
        .Press(IDOK);
    ASSERT_EQ(params->Show(provider(), nullptr), S_OK);
  }
  DATE month = 0;
  // Starts as 1 so that the 0 expected below must have been written by get_Glowna.
  VARIANT_BOOL main = 1;
  params->get_Miesiac(&month);
  params->get_Glowna(&main);
  EXPECT_EQ(month, day(2024, 4, 1));
  EXPECT_EQ(main, 0);
  // The main list of April, also on its first day.
  ScriptedUser user;
  // The first OK stored the box as unticked, so this window has to tick it. The month is not
  // touched: the proposal for a main list, April, is what OK gives.
  user.Tick(IDC_LPN_MAIN).Press(IDOK);
  ASSERT_EQ(params->Show(provider(), nullptr), S_OK);
  params->get_Miesiac(&month);
  EXPECT_EQ(month, day(2024, 4, 1));
}

// March is complete but not approved. The same window then goes on as an additional list, where OK
// works and gives the proposed March.
TEST_F(NewListWizard, AnUnapprovedListKeepsOkDisabledForAMainList) {
  list(1, day(2024, 3, 1), true, false);
  payout(100, 1, 10);
  ScriptedUser user;
  // CanPress only asks; the press itself comes after the box is unticked.
  user.Do(L"OK cannot be pressed", [](ui::CDialog& d) { EXPECT_FALSE(ui::user::CanPress(d, IDOK)); })
      .Untick(IDC_LPN_MAIN)
      .Press(IDOK);
  ASSERT_EQ(params->Show(provider(), nullptr), S_OK);
  DATE month = 0;
  params->get_Miesiac(&month);
  EXPECT_EQ(month, day(2024, 3, 1));
}

// ---- the list's window ----

class ListWindow : public testing::CalculatedPayrollFixture {
 protected:
  // Two contracts, both running before March 2024, give the contract page two rows to choose from.
  // Category 7 is there for the category box.
  void SetUp() override {
    CalculatedPayrollFixture::SetUp();
    employee(1, L"Nowak", L"Jan");
    employee(2, L"Kowalska", L"Anna");
    contract(10, 1, day(2024, 1, 1));
    contract(11, 2, day(2024, 1, 1));
    exec(L"INSERT INTO sl_Kategoria (kat_Id, kat_Nazwa) VALUES (7, N'Biuro')");
  }
  // A new list for March 2024 that is not yet in the database; the tests count no rows in
  // pl_ListaPlac until OK succeeds. The result is checked with EXPECT because gtest's ASSERT
  // macros cannot be used in a function that returns a value.
  ComPtr<IPtxItem> made(bool main) {
    HRESULT hr = E_FAIL;
    ComPtr<IPtxItem> item = testing::new_list(provider(), day(2024, 3, 1), main, nullptr, &hr);
    EXPECT_EQ(hr, S_OK);
    return item;
  }
  // Returns once the window has closed, so the user's steps must be queued before the call. S_OK
  // means the list was accepted.
  HRESULT open(const ComPtr<IPtxItem>& item) { return item.query<IPtxItemView>()->OpenView(nullptr, provider()); }
  // The cast to a reference throws when another window is in front, so a step that runs in the
  // wrong window cannot pass unnoticed.
  static CListaPlacNowaDlg& W(ui::CDialog& d) { return dynamic_cast<CListaPlacNowaDlg&>(d); }
  // The first error shown: a page's own, else the window's.
  static std::wstring first_error(ui::CDialog& d) {
    // The pages are asked before the window because an error may sit on either: a wrong year is
    // marked on its page, an empty contract choice on the window. With no error anywhere the
    // result is an empty string.
    for (const PtxErrorList* errors : {&W(d).Basic().GetErrors(), &W(d).Contracts().GetErrors(), &W(d).GetErrors()})
      if (!errors->empty()) return errors->front().strMessage;
    return {};
  }
  // The page number is captured by value, as the step runs long after this function has returned.
  static std::function<void(ui::CDialog&)> turn_to(int page) {
    return [page](ui::CDialog& d) { ASSERT_TRUE(W(d).GetPropertyTab().SetActivePage(page)); };
  }
};

// Fills in the first page, leaves one contract out on the second and checks what OK stores: one
// list with the typed values and one payout, for the contract still chosen.
TEST_F(ListWindow, ANewMainListWithBothPagesAndItsYearFixed) {
  ComPtr<IPtxItem> item = made(true);
  ScriptedUser user;
  user.Do(L"the window",
          [](ui::CDialog& d) {
            EXPECT_EQ(d.GetWindowText(), L"Lista płac");
            EXPECT_EQ(W(d).GetHelpTopic(), std::wstring(L"Okno_LISTA_PLAC"));
            EXPECT_EQ(d.GetDlgItemText(ld::kHeader), L"Lista płac główna za miesiąc Marzec 2024");
            EXPECT_TRUE(W(d).IsBold(ld::kHeader));
            ASSERT_EQ(W(d).GetPropertyTab().GetPageCount(), 2);
            EXPECT_EQ(W(d).GetPropertyTab().GetPage(0)->GetTabCaption(), L"Podstawowe");
            EXPECT_EQ(W(d).GetPropertyTab().GetPage(1)->GetTabCaption(), L"Pracownicy");
            auto& basic = W(d).Basic();
            // The year comes from the list's month, March 2024. For a main list the box and its
            // label are disabled and an icon gives the reason; an additional list has no such
            // icon.
            EXPECT_EQ(basic.GetDlgItemText(ld::kYear), L"2024");
            EXPECT_FALSE(basic.GetDlgItem(ld::kYear)->IsWindowEnabled());
            EXPECT_FALSE(basic.GetDlgItem(ld::kYearLabel)->IsWindowEnabled());
            EXPECT_EQ(GetInfoIconTitle(basic.GetDlgItem(ld::kYear)), L"Rok przychodu");
            EXPECT_EQ(basic.GetDlgItem(ld::kYear)->GetInfoIcon().text,
                      L"Nie można zmieniać roku przychodu dla głównej listy płac.");
            EXPECT_TRUE(basic.IsBold(ld::kNumberLabel));
            EXPECT_TRUE(basic.IsBold(ld::kPaymentDateLabel));
            EXPECT_TRUE(basic.AddCategoryButton().IsBound());
            EXPECT_EQ(basic.AddCategoryButton().GetClass(), CLSID_HostCategories);
          })
      .Type(ld::kTitle, L"Płace marcowe")
      .Type(ld::kNumber, L"LP/3")
      .Choose(ld::kCategory, L"Biuro")
      .Do(L"to Pracownicy", turn_to(1))
      .Do(L"both contracts, chosen",
          [](ui::CDialog& d) {
            CEditGrid* grid = W(d).Contracts().Grid();
            ASSERT_NE(grid, nullptr);
            ASSERT_EQ(grid->GetDataRowCount(), 2);
            EXPECT_GE(grid->FindColumn(L"Numer umowy"), 0);
            EXPECT_GE(grid->FindColumn(L"Pracownik"), 0);
            // The second contract left out.
            int row = -1;
            // The order of the rows is not assumed: the row of contract 11 is looked up by its id,
            // and -1 means it was not found.
            for (int r = 0; r < 2; ++r) {
              Variant id;
              grid->GetIdFromRow(r, &id);
              if (id.to_long() == 11) row = r;
            }
            ASSERT_GE(row, 0);
            // Column 2 holds the choice; false takes contract 11 off the list.
            EXPECT_EQ(grid->SetCellValue(row, 2, Variant(false)), S_OK);
          })
      .Press(IDOK);
  ASSERT_EQ(open(item), S_OK);
  EXPECT_EQ(count(L"SELECT COUNT(*) FROM pl_ListaPlac WHERE lp_Numer = 'LP/3' AND lp_Tytul = 'Płace marcowe' AND "
                  L"lp_IdKategorii = 7 AND lp_RokPrzychodu = 2024 AND lp_Glowna = 1"),
            1);
  EXPECT_EQ(count(L"SELECT COUNT(*) FROM pl_Wyplata"), 1);
  // Here the query gives a contract id and not a number of rows. It is clear which row is meant
  // because the line above has made sure there is just one.
  EXPECT_EQ(count(L"SELECT wyp_IdUmowy FROM pl_Wyplata"), 10);
}

// One window takes three refused years and then an accepted one, which also shows that a refusal
// leaves the window usable.
TEST_F(ListWindow, TheIncomeYearOfAnAdditionalListIsCheckedOnOk) {
  ComPtr<IPtxItem> item = made(false);
  const std::wstring range = L"Wartość musi się mieścić w zakresie od 1900 do 2100.";
  ScriptedUser user;
  user.Do(L"the year can be changed",
          [](ui::CDialog& d) {
            EXPECT_EQ(d.GetDlgItemText(ld::kHeader), L"Lista płac dodatkowa za miesiąc Marzec 2024");
            EXPECT_TRUE(W(d).Basic().GetDlgItem(ld::kYear)->IsWindowEnabled());
            EXPECT_EQ(GetInfoIconTitle(W(d).Basic().GetDlgItem(ld::kYear)), L"");
          })
      .Type(ld::kNumber, L"DOD/1");
  // The years just outside 1900 to 2100, and an empty box, which has a message of its own. After
  // each the window must stay open, the year be marked and no list be stored.
  for (const wchar_t* typed : {L"1899", L"2101", L""}) {
    // Captured by value in the step below, since the steps run in open(), after this loop has
    // ended.
    const std::wstring want = *typed ? range : std::wstring(ld::kYearRequired);
    user.Type(ld::kYear, typed)
        .Press(IDOK)
        .Do(L"refused", [this, want, typed](ui::CDialog& d) {
          EXPECT_FALSE(d.IsEnded()) << typed;
          EXPECT_EQ(first_error(d), want) << typed;
          EXPECT_TRUE(W(d).Basic().HasErrorMark(ld::kYear)) << typed;
          EXPECT_EQ(count(L"SELECT COUNT(*) FROM pl_ListaPlac"), 0) << typed;
        });
  }
  // Within the range but not the 2024 the window proposes, so the stored year must have come from
  // the box.
  user.Type(ld::kYear, L"2023").Press(IDOK);
  ASSERT_EQ(open(item), S_OK);
  EXPECT_EQ(count(L"SELECT lp_RokPrzychodu FROM pl_ListaPlac WHERE lp_Numer = 'DOD/1' AND lp_Glowna = 0"), 2023);
  // The contract page was never opened, and both contracts still get a payout: a new list starts
  // with all of them chosen.
  EXPECT_EQ(count(L"SELECT COUNT(*) FROM pl_Wyplata"), 2);
}

// The income year's spin: fixed with the year of a main list; for an
// additional list it steps the year within 1900 to 2100 and OK saves it.
TEST_F(ListWindow, TheIncomeYearsSpin) {
  auto spin = [](ui::CDialog& d) { return W(d).Basic().GetDlgItemAs<ui::CSpinButtonCtrl>(ld::kYearSpin); };
  {
    // A main list's spin is disabled together with its year. This window is only looked at and
    // cancelled, so its result is not checked.
    ComPtr<IPtxItem> item = made(true);
    ScriptedUser user;
    user.Do(L"fixed",
            [&](ui::CDialog& d) {
              ASSERT_NE(spin(d), nullptr);
              EXPECT_FALSE(spin(d)->IsWindowEnabled());
              EXPECT_FALSE(ui::user::CanPress(d, ld::kYearSpin));
            })
        .Press(IDCANCEL);
    open(item);
  }
  ComPtr<IPtxItem> item = made(false);
  ScriptedUser user;
  // The steps run past both limits: 2024 + 100 stops at 2100, 2100 - 300 stops at 1900, and 1900 +
  // 123 gives the 2023 that is stored. Without the stops the sum would be 1947.
  user.Do(L"beside the year",
          [&](ui::CDialog& d) {
            ASSERT_NE(spin(d), nullptr);
            EXPECT_TRUE(spin(d)->IsWindowEnabled());
            // The buddy is the edit box whose number the spin changes.
            EXPECT_EQ(spin(d)->GetBuddy(), W(d).Basic().GetDlgItem(ld::kYear));
            int low = 0, high = 0;
            spin(d)->GetRange(low, high);
            EXPECT_EQ(low, 1900);
            EXPECT_EQ(high, 2100);
            EXPECT_EQ(W(d).Basic().GetDlgItemText(ld::kYear), L"2024");
          })
      .Type(ld::kNumber, L"DOD/2")
      .SpinUp(ld::kYearSpin, 100)
      .Do(L"held at 2100", [](ui::CDialog& d) { EXPECT_EQ(W(d).Basic().GetDlgItemText(ld::kYear), L"2100"); })
      .SpinDown(ld::kYearSpin, 300)
      .Do(L"held at 1900", [](ui::CDialog& d) { EXPECT_EQ(W(d).Basic().GetDlgItemText(ld::kYear), L"1900"); })
      .SpinUp(ld::kYearSpin, 123)
      .Press(IDOK);
  ASSERT_EQ(open(item), S_OK);
  EXPECT_EQ(count(L"SELECT lp_RokPrzychodu FROM pl_ListaPlac WHERE lp_Numer = 'DOD/2' AND lp_Glowna = 0"), 2023);
}

// OK with no contract chosen must store nothing and keep the window open on the contract page.
// Choosing all of them then lets the same window finish.
TEST_F(ListWindow, TheContractLinksAndAnEmptyChoice) {
  ComPtr<IPtxItem> item = made(true);
  ScriptedUser user;
  user.Type(ld::kNumber, L"LP/4")
      .Do(L"to Pracownicy", turn_to(1))
      .Press(ld::kSelectNone)
      .Press(IDOK)
      .Do(L"nothing chosen",
          [this](ui::CDialog& d) {
            EXPECT_FALSE(d.IsEnded());
            // The mark is asked of the window and not of the page, unlike the mark of a wrong
            // year.
            EXPECT_TRUE(W(d).HasErrorMark(ld::kGrid));
            EXPECT_EQ(W(d).Contracts().GetDlgItem(ld::kGrid)->GetInfoIcon().text, kNoContractChosen);
            EXPECT_EQ(W(d).GetPropertyTab().GetActivePage(), 1);
            EXPECT_EQ(count(L"SELECT COUNT(*) FROM pl_ListaPlac"), 0);
          })
      .Press(ld::kSelectAll)
      .Do(L"all chosen", [](ui::CDialog& d) {
        // Counts the choices in the records behind the grid, which shows that the button changed
        // the data and not just the display. The loop leaves the recordset past its last record.
        db::Recordset* choice = W(d).Contracts().Container().GetMainRecordset();
        ASSERT_NE(choice, nullptr);
        int chosen = 0;
        for (choice->MoveFirst(); !choice->EndOfFile(); choice->MoveNext())
          chosen += choice->Fields()->Item(L"Wybrany")->Value().to_bool() ? 1 : 0;
        EXPECT_EQ(chosen, 2);
      })
      .Press(IDOK);
  ASSERT_EQ(open(item), S_OK);
  EXPECT_EQ(count(L"SELECT COUNT(*) FROM pl_Wyplata"), 2);
}

// Only a new list has a contract choice, so a list loaded from the database shows the first page
// alone. OK must change the row with id 5 in place.
TEST_F(ListWindow, AStoredListShowsOnlyItsBasicPage) {
  list(5, day(2024, 2, 1), true, false);
  exec(L"UPDATE pl_ListaPlac SET lp_RokPrzychodu = 2024 WHERE lp_Id = 5");
  ComPtr<IPtxItem> item;
  ASSERT_EQ(CoCreateInstance(CLSID_CoListaPlac, nullptr, CLSCTX_ALL, IID_IPtxItem, item.put_void()), S_OK);
  ASSERT_EQ(item->Load(provider(), Variant(int32_t{5})), S_OK);
  ScriptedUser user;
  user.Do(L"one page",
          [](ui::CDialog& d) {
            EXPECT_EQ(W(d).GetPropertyTab().GetPageCount(), 1);
            EXPECT_EQ(d.GetDlgItemText(ld::kHeader), L"Lista płac główna za miesiąc Luty 2024");
            EXPECT_EQ(W(d).Basic().GetDlgItemText(ld::kNumber), L"LP/5");
          })
      .Type(ld::kNumber, L"LP/5a")
      .Press(IDOK);
  ASSERT_EQ(open(item), S_OK);
  EXPECT_EQ(count(L"SELECT COUNT(*) FROM pl_ListaPlac WHERE lp_Id = 5 AND lp_Numer = 'LP/5a'"), 1);
}


TEST_F(ListWindow, TheLookupsAddMakesAListThroughBothWindows) {
  // Ids past those the company's counters give.
  list(100, day(2024, 1, 1), true, true);
  // Both contracts are paid on January's approved main list. That makes January complete, so the
  // parameter window proposes February.
  payout(1000, 100, 10);
  payout(1001, 100, 11);
  first_payout_month(day(2024, 1, 1));
  ComPtr<IPtxLookup> lookup;
  ASSERT_EQ(CoCreateInstance(CLSID_CoListaPlacLookup, nullptr, CLSCTX_ALL, IID_IPtxLookup, lookup.put_void()), S_OK);
  ASSERT_EQ(lookup->Init(provider(), Variant()), S_OK);
  ScriptedUser user;
  // The steps pass through three windows: the lookup, the parameters opened by its add button, the
  // new list, and then the lookup again, which must show the new row without being reopened.
  user.Do(L"one list; the grid has the focus",
          [](ui::CDialog& d) {
            auto* grid = d.GetDlgItemAs<ui::CGridCtrl>(IDC_LISTY_GRID);
            ASSERT_NE(grid, nullptr);
            EXPECT_EQ(grid->GetRowCount(), 1);
            EXPECT_TRUE(grid->HasFocus());
            // The grid grows with the window; the date box keeps to its right edge.
            RECT g0{}, d0{}, g1{}, d1{};
            // Positions are compared before and after, so the expected numbers are the window's
            // growth: 100 in width and 50 in height on reaching 500 by 300. They depend on the
            // size the window opens with.
            grid->GetWindowRect(&g0);
            d.GetDlgItem(IDC_LISTY_DATE)->GetWindowRect(&d0);
            dynamic_cast<CListaPlacLookupDlg&>(d).Resize(500, 300);
            grid->GetWindowRect(&g1);
            d.GetDlgItem(IDC_LISTY_DATE)->GetWindowRect(&d1);
            EXPECT_EQ(g1.right - g0.right, 100);
            EXPECT_EQ(g1.bottom - g0.bottom, 50);
            EXPECT_EQ(d1.left - d0.left, 100);
            EXPECT_EQ(d1.top, d0.top);
          })
      .Press(ID_LISTY_ADD)
      .Do(L"the parameters: February", [](ui::CDialog& d) { EXPECT_EQ(d.GetWindowText(), L"Generuj listę płac"); })
      .Press(IDOK)
      .Type(ld::kNumber, L"LP/2")
      .Press(IDOK)
      .Do(L"two lists", [](ui::CDialog& d) {
        EXPECT_EQ(d.GetDlgItemAs<ui::CGridCtrl>(IDC_LISTY_GRID)->GetRowCount(), 2);
      })
      .Cancel();
  // S_FALSE because the lookup itself is cancelled; the list made through it stays stored.
  EXPECT_EQ(lookup.query<IPtxView>()->ShowModal(nullptr, provider()), S_FALSE);
  EXPECT_EQ(count(L"SELECT COUNT(*) FROM pl_ListaPlac WHERE lp_Numer = 'LP/2' AND lp_Data = '2024-02-01 00:00:00'"), 1);
  // Two payouts from January and two from the new list, one for each contract.
  EXPECT_EQ(count(L"SELECT COUNT(*) FROM pl_Wyplata"), 4);
}

}  // namespace
}  // namespace vedor::payroll
