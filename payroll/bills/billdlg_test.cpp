// The bill window: the reload registry, the edit protocol, the header's
// switches, the save-time questions and the pages "Inne" and "Własne".
#include "payroll/bills/billdlg.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "payroll/bills/bills_testing.h"
#include "payroll/bills/grossupdlg.h"
#include "payroll/bills/paramdlg.h"
#include "host/dictionaries/dictionaries.h"
#include "host/itf/dictionaries.h"
#include "host/texts/texts.h"
#include "varimo/dlg_exchange.h"
#include "platform/ui/controls.h"

namespace payroll::bills::testing {
namespace {

using ::ui::CDialog;
using ::ui::testing::ScriptedUser;

// A registry entry that only counts its reloads.
struct Probe : CReloadSupport {
  // Clearing the flag before counting means a second Reload without a new flag is a no-op, so the
  // count tells how many flagged reloads got through.
  void Reload() override {
    if (!reloadPending) return;
    reloadPending = false;
    ++reloads_;
  }
};

// For stages -1 to 10 the test flags and reloads one probe per template and compares the list that
// came back with a table. Stages -1 and 10 lie outside the range and reload nothing, and template
// 30114 is registered but belongs to no row.
TEST(BillReloadRegistry, EachStageReloadsTheTemplatesThatShowIt) {
  const LONG templates[] = {16663, 30099, 16664, 16665, 16666, 30130, 16670, 30114};
  const std::vector<LONG> amounts = {16663, 30099, 16664, 16665, 16666, 30130};
  std::vector<LONG> withOther = amounts;
  withOther.push_back(16670);
  const std::vector<std::pair<LONG, std::vector<LONG>>> cases = {
      {0, withOther}, {1, amounts}, {2, withOther}, {3, amounts}, {4, amounts}, {5, amounts},
      {6, amounts},   {7, amounts}, {8, {16665, 30130}},          {9, amounts}, {-1, {}},      {10, {}}};
  int pairs = 0;
  for (const auto& [stage, expected] : cases) {
    // A fresh registry and fresh probes for every stage, so that no count or flag carries over
    // from the stage before.
    CRachDependences registry;
    Probe probes[std::size(templates)];
    for (size_t i = 0; i < std::size(templates); ++i) registry.Add(&probes[i], templates[i]);
    registry.ReloadDependents(stage);
    // Collected in the order of the templates array, so the comparison does not depend on the
    // order in which the registry reloads its entries.
    std::vector<LONG> reloaded;
    for (size_t i = 0; i < std::size(templates); ++i) {
      if (probes[i].Reloads()) reloaded.push_back(templates[i]);
      EXPECT_LE(probes[i].Reloads(), 1);
      // Adds 1 for a dependent pair and 0 for another, over all stages and all eight templates.
      pairs += CRachDependences::DependsOnStage(stage, templates[i]);
    }
    EXPECT_EQ(reloaded, expected) << "stage " << stage;
  }
  // Seven templates for stages 0 and 2, six for the seven stages 1, 3 to 7 and 9, two for stage 8:
  // 14 + 42 + 2 = 58. A dependence added or dropped has to change both this sum and the table
  // above.
  EXPECT_EQ(pairs, 58);
}

// Shared helpers for tests that drive the bill window through a script. A test queues its steps on
// a ScriptedUser and then calls ShowDialog, during which the steps run, so the lambdas may capture
// locals of the test by reference as long as ShowDialog is called before these go out of scope.
class BillWindowTest : public BillFixture {
 protected:
  void SetUp() override {
    // The base fixture goes first, since plain_mandate works on what it has set up.
    BillFixture::SetUp();
    plain_mandate();
  }
  // The cast is to a reference, so it throws std::bad_cast when the dialog on top is not the bill
  // window. Steps that run while another dialog is open must use d itself.
  static CRachunekDlg& W(CDialog& d) { return dynamic_cast<CRachunekDlg&>(d); }
  static void Turn(CDialog& d, CPtxObjectPropertyPage& page) {
    CPtxPropertyTab& tab = W(d).GetPropertyTab();
    // A failed ASSERT returns from Turn alone; the calling step goes on with the page it had.
    ASSERT_TRUE(tab.SetActivePage(tab.GetPageIndex(&page)));
  }
  // Types into a control of the page and leaves it.
  static void Enter(CPtxDialog& page, UINT control, const wchar_t* text) {
    // The notifications are sent by hand and their order matters: EN_CHANGE marks the field as
    // typed in, EN_KILLFOCUS then makes the page apply it. Tests that need just one of the two
    // send it themselves.
    page.GetDlgItem(control)->SetFocus();
    page.SetDlgItemText(control, text);
    page.GetDlgItem(control)->NotifyParent(EN_CHANGE);
    page.GetDlgItem(control)->NotifyParent(EN_KILLFOCUS);
  }
  // Returns the raw CY value, which counts ten-thousandths: 4000,00 zł is 40000000. Compare it
  // with zl(...).int64, whose argument is in hundredths, here zl(400000). If the read fails, the
  // expectation reports it and 0 is returned.
  static int64_t money(CCoRachunekDoUmowyCPPQV& b, const wchar_t* column) {
    CY v{0};
    EXPECT_EQ(b.GetFieldCurrency(column, &v), S_OK) << ::ui::Utf8(column);
    return v.int64;
  }
  static bool flag(CCoRachunekDoUmowyCPPQV& b, const wchar_t* column) {
    bool v = false;
    EXPECT_EQ(b.GetFieldBool(column, &v), S_OK);
    return v;
  }
  // A stored bill of the amount dated d, open for edit.
  ComPtr<CCoRachunekDoUmowyCPPQV> edited(DATE d, int64_t zloty) {
    // Saves through one object and returns another one loaded by the id, so the window works on
    // what was really stored. The checks are EXPECT because ASSERT cannot be used in a function
    // that returns a value.
    auto b = new_bill(d);
    EXPECT_EQ(b->put_KwotaRachunku(zl(zloty * 100)), S_OK);
    EXPECT_EQ(b->GetItem()->Save(), S_OK) << b->Errors().Text();
    auto l = loaded(b->GetObjectIdLong());
    EXPECT_EQ(l->GetItem()->Edit(), S_OK);
    return l;
  }
};

TEST_F(BillWindowTest, AnEditReloadsWhatItsStageShowsAndAPageNotMadeYetReloadsOnceWhenTurnedTo) {
  // The bill starts at 3000 zł, so both 4000 and 5000 typed below are real changes.
  auto b = edited(day(2024, 2, 12), 3000);
  ScriptedUser user;
  user.Do(L"the pages", [&](CDialog& d) {
        CRachunekDlg& w = W(d);
        std::vector<std::wstring> captions;
        for (auto* p : w.GetPropertyTab().Pages()) captions.push_back(p->GetTabCaption());
        EXPECT_EQ(captions, (std::vector<std::wstring>{L"Brutto", L"Netto", L"Do wypłaty", L"ZUS", L"PPK", L"Inne",
                                                       L"Własne"}));
        // Control 2019 lies on the window itself and shows the gross amount, so it tells whether
        // the window reloaded along with the page.
        EXPECT_EQ(d.GetDlgItemText(2019), L"3000,00");
        EXPECT_FALSE(w.IsModified());
      })
      .Do(L"an unchanged amount left", [&](CDialog& d) {
        CRachunekDlg& w = W(d);
        CRachunekPP_Brutto& gross = w.GrossPage();
        // The field is left without an EN_CHANGE before it, so nothing may be recalculated,
        // reloaded or marked as modified.
        gross.GetDlgItem(CRachunekPP_Brutto::kAmount)->NotifyParent(EN_KILLFOCUS);
        EXPECT_EQ(w.Reloads(), 0);
        EXPECT_FALSE(w.IsModified());
      })
      .Do(L"stage 0 on Brutto", [&](CDialog& d) {
        CRachunekDlg& w = W(d);
        Enter(w.GrossPage(), CRachunekPP_Brutto::kAmount, L"4000");
        EXPECT_EQ(money(*b, L"ru_BruttoDuze"), zl(400000).int64);
        EXPECT_EQ(d.GetDlgItemText(2019), L"4000,00");
        // One edit reloads the window once, although several of its figures depend on the amount.
        EXPECT_EQ(w.Reloads(), 1);
        EXPECT_EQ(w.GrossPage().Reloads(), 1);
        // Not made yet: flagged, not loaded.
        EXPECT_EQ(w.PayPage().Reloads(), 0);
        // The flag is what lets a page that does not exist yet catch up later.
        EXPECT_TRUE(w.PayPage().reloadPending);
        EXPECT_TRUE(w.OtherPage().reloadPending);
        EXPECT_TRUE(w.IsModified());
        Enter(w.GrossPage(), CRachunekPP_Brutto::kAmount, L"5000");
        EXPECT_EQ(w.Reloads(), 2);
      })
      .Do(L"turn to Do wypłaty", [&](CDialog& d) {
        CRachunekDlg& w = W(d);
        Turn(d, w.PayPage());
        // Two edits were made while this page did not exist, yet it loads once: the pending flag
        // holds no count, and the single load reads the bill's latest values.
        EXPECT_EQ(w.PayPage().Reloads(), 1);
        EXPECT_EQ(w.PayPage().GetDlgItemText(CRachunekPP_DoWyplaty::kReceives),
                  d.GetDlgItemText(2018));
      })
      .Do(L"stage 8 on Do wypłaty", [&](CDialog& d) {
        CRachunekDlg& w = W(d);
        // Turning to both pages makes them, so that the next edit reloads them at once instead of
        // leaving them flagged.
        Turn(d, w.PpkPage());
        Turn(d, w.PayPage());
        // Taken after the turns, because turning to a page may itself reload it.
        const int window = w.Reloads(), gross = w.GrossPage().Reloads(), pay = w.PayPage().Reloads(),
                  ppk = w.PpkPage().Reloads();
        // Starts from a value other than 0, so that the 0 expected below shows that the edit
        // itself put the mode back.
        b->Calculator().splitMode = 2;
        Enter(w.PayPage(), CRachunekPP_DoWyplaty::kTransfer, L"1000");
        EXPECT_EQ(money(*b, L"ru_Przelew"), zl(100000).int64);
        // Cash is the rest: what the employee receives less the 1000 zł given as the transfer.
        EXPECT_EQ(money(*b, L"ru_DoReki"), money(*b, L"ru_PracownikOtrzymuje") - zl(100000).int64);
        EXPECT_EQ(b->Calculator().splitMode, 0);
        // Splitting the pay changes no total, so the window and "Brutto" keep their counts. This
        // matches the registry's stage 8, which has just two templates.
        EXPECT_EQ(w.Reloads(), window);
        EXPECT_EQ(w.GrossPage().Reloads(), gross);
        EXPECT_EQ(w.PayPage().Reloads(), pay + 1);
        // The PPK page reloads although another page is in front: being made is enough, it need
        // not be the active one.
        EXPECT_EQ(w.PpkPage().Reloads(), ppk + 1);
      })
      .Do(L"a negative amount", [&](CDialog& d) {
        CRachunekDlg& w = W(d);
        Turn(d, w.GrossPage());
        // A negative amount is turned into 0 and the field is rewritten to say so. The second try
        // starts with the bill already at 0, so the outcome must not depend on the stored value
        // having changed.
        Enter(w.GrossPage(), 2231, L"-5");
        EXPECT_EQ(money(*b, L"ru_Akord"), 0);
        EXPECT_EQ(w.GrossPage().GetDlgItemText(2231), L"0,00");
        Enter(w.GrossPage(), 2231, L"-5");
        EXPECT_EQ(money(*b, L"ru_Akord"), 0);
      })
      .Cancel();
  EXPECT_EQ(b->ShowDialog(nullptr), IDCANCEL);
}

// What is typed in "w tym przelewem" or "w tym gotówką" is given, and
// leaving the field recalculates the other; a field only visited changes
// nothing.
TEST_F(BillWindowTest, TheTypedSplitRecalculatesTheOtherFieldOnLeaving) {
  auto b = edited(day(2025, 3, 31), 1000);
  using P = CRachunekPP_DoWyplaty;
  const int64_t receives = money(*b, L"ru_PracownikOtrzymuje");
  // The cases below are built around 702,24 zł: 300 and 100 are less than it and 800 is more. If
  // the calculation gave another amount they could lose their meaning, so the test stops here.
  ASSERT_EQ(receives, zl(70224).int64);
  ScriptedUser user;
  user.Do(L"the split typed", [&](CDialog& d) {
        CRachunekDlg& w = W(d);
        Turn(d, w.PayPage());
        P& page = w.PayPage();
        struct Case {
          UINT typed;
          const wchar_t* text;
          int64_t transfer, cash;
        };
        // With 702,24 received, a transfer of 300,00 leaves 402,24 in cash, 100,00 in cash leaves
        // a transfer of 602,24, and a transfer of 800,00 is cut to 702,24 with 0,00 in cash.
        const Case cases[] = {
            {P::kTransfer, L"300,00", zl(30000).int64, receives - zl(30000).int64},
            {P::kCash, L"100,00", receives - zl(10000).int64, zl(10000).int64},
            // More than is received: all of it, the other nothing.
            {P::kTransfer, L"800,00", receives, 0},
        };
        // The cases run on one open bill, each starting from the split the one before left. The
        // last leaves everything in the transfer, which the focus check after the loop counts on.
        for (const Case& c : cases) {
          SCOPED_TRACE(::ui::Utf8(c.text));
          Enter(page, c.typed, c.text);
          EXPECT_EQ(money(*b, L"ru_Przelew"), c.transfer);
          EXPECT_EQ(money(*b, L"ru_DoReki"), c.cash);
          // Both fields are compared as formatted text too, since the typed field must show the
          // cut amount and not the 800,00 that was entered.
          EXPECT_EQ(page.GetDlgItemText(P::kTransfer), ::ui::CCurrencyEdit::Format(CY{c.transfer}, 2));
          EXPECT_EQ(page.GetDlgItemText(P::kCash), ::ui::CCurrencyEdit::Format(CY{c.cash}, 2));
          // The split mode is in force just for the recalculation; left set, it would steer later
          // calculations started from other fields.
          EXPECT_EQ(b->Calculator().splitMode, 0);
        }
        // Focus passing through without typing keeps both.
        page.GetDlgItem(P::kCash)->SetFocus();
        // No EN_CHANGE is sent here, so the cash field may not count as given.
        page.GetDlgItem(P::kCash)->NotifyParent(EN_KILLFOCUS);
        EXPECT_EQ(money(*b, L"ru_Przelew"), receives);
        EXPECT_EQ(money(*b, L"ru_DoReki"), 0);
      })
      .Cancel();
  EXPECT_EQ(b->ShowDialog(nullptr), IDCANCEL);
}

// OK re-applies the field that first made a page modified, and only it:
// typed text that never left its field still reaches the bill.
TEST_F(BillWindowTest, TheSavePassAppliesTheFirstModifyingFieldOnly) {
  auto b = edited(day(2024, 2, 12), 3000);
  ScriptedUser user;
  user.Do(L"typed, not left", [&](CDialog& d) {
        CRachunekPP_Brutto& gross = W(d).GrossPage();
        // EN_CHANGE is sent without EN_KILLFOCUS, the state of a user who types and presses OK at
        // once. The amount comes before 2231, which makes it the first modifying field.
        gross.SetDlgItemText(CRachunekPP_Brutto::kAmount, L"3500");
        gross.GetDlgItem(CRachunekPP_Brutto::kAmount)->NotifyParent(EN_CHANGE);
        gross.SetDlgItemText(2231, L"200");
        gross.GetDlgItem(2231)->NotifyParent(EN_CHANGE);
        EXPECT_EQ(gross.FirstModifyingControl(), CRachunekPP_Brutto::kAmount);
        // Until a field is left or the window is saved, the bill keeps its old amount.
        EXPECT_EQ(money(*b, L"ru_KwotaRachunku"), zl(300000).int64);
      })
      .Press(IDOK);
  EXPECT_EQ(b->ShowDialog(nullptr), IDOK);
  // Read from a newly loaded object, so the checks see what was stored and not what the window's
  // bill still holds in memory.
  auto stored = loaded(b->GetObjectIdLong());
  EXPECT_EQ(money(*stored, L"ru_KwotaRachunku"), zl(350000).int64);
  EXPECT_EQ(money(*stored, L"ru_BruttoDuze"), zl(350000).int64);
  // The 200 typed into the second field is not applied, and the stored Akord stays at 0.
  EXPECT_EQ(money(*stored, L"ru_Akord"), 0);
}

// Ticking the flat-rate box clears and locks the kind of income and the costs; unticking it takes
// the values from the contract again and not from what the bill held before.
TEST_F(BillWindowTest, TheFlatRateBoxOnAndOffRestoresTheContractsValues) {
  // Done before the bill is made, because the bill copies these values from its contract. Kind 103
  // and the double-taxation flag differ from the cleared state, so their return can be seen.
  exec(L"UPDATE plb_UmowaCP SET ucp_RodzajPrzychodu = 103, ucp_UnikaniePodwOpodatk = 1 WHERE ucp_Id = 3");
  auto b = edited(day(2024, 2, 12), 150);
  ScriptedUser user;
  user.Do(L"the pages made", [&](CDialog& d) {
        // The net and other pages are made first, since the steps below look at their controls
        // while neither page is in front.
        Turn(d, W(d).NetPage());
        Turn(d, W(d).OtherPage());
        Turn(d, W(d).GrossPage());
      })
      .Tick(CRachunekDlg::kFlatRate)
      .Do(L"on", [&](CDialog& d) {
        CRachunekDlg& w = W(d);
        EXPECT_TRUE(flag(*b, L"ru_Ryczalt"));
        Variant kind;
        ASSERT_EQ(b->GetFieldVariant(L"ru_RodzajPrzychodu", &kind), S_OK);
        // The field is emptied in the bill as well, not merely disabled on the page.
        EXPECT_TRUE(kind.is_empty_or_null());
        for (UINT id : {CRachunekPP_Netto::kCosts, CRachunekPP_Netto::kCostsPercent})
          EXPECT_FALSE(w.NetPage().GetDlgItem(id)->IsWindowEnabled()) << id;
        EXPECT_FALSE(w.OtherPage().GetDlgItem(CRachunekPP_Inne::kKind)->IsWindowEnabled());
        // -1 is a combo box with nothing chosen, the counterpart of the empty field.
        EXPECT_EQ(w.OtherPage().GetDlgItemAs<::ui::CComboBox>(CRachunekPP_Inne::kKind)->GetCurSel(), -1);
        // The flat-rate tax of 2024.
        EXPECT_EQ(money(*b, L"ru_PodatekProcent"), zl(1200).int64);
        EXPECT_TRUE(w.IsModified());
        // Changed on the page after the box: the bill takes the contract's again.
        b->PutFieldShort(L"ru_UnikaniePodwojnegoOpodatkowania", 0);
      })
      .Untick(CRachunekDlg::kFlatRate)
      .Do(L"off", [&](CDialog& d) {
        CRachunekDlg& w = W(d);
        EXPECT_FALSE(flag(*b, L"ru_Ryczalt"));
        Variant kind;
        ASSERT_EQ(b->GetFieldVariant(L"ru_RodzajPrzychodu", &kind), S_OK);
        EXPECT_EQ(kind.to_long(), 103);
        // The step before wrote 0 here while the box was on, so a true value can only have come
        // from the contract.
        EXPECT_TRUE(flag(*b, L"ru_UnikaniePodwojnegoOpodatkowania"));
        EXPECT_TRUE(w.NetPage().GetDlgItem(CRachunekPP_Netto::kCosts)->IsWindowEnabled());
        auto* combo = w.OtherPage().GetDlgItemAs<::ui::CComboBox>(CRachunekPP_Inne::kKind);
        EXPECT_TRUE(combo->IsWindowEnabled());
        // Guards the next line, which uses the selection as an index.
        ASSERT_GE(combo->GetCurSel(), 0);
        EXPECT_EQ(static_cast<LONG>(combo->GetItemData(combo->GetCurSel())), 103);
        EXPECT_EQ(w.OtherPage().IsDlgButtonChecked(CRachunekPP_Inne::kDoubleTax), BST_CHECKED);
        // The percentage is read as a currency value too: zl(2000) is 20,00, that is 20 percent
        // costs.
        EXPECT_EQ(money(*b, L"ru_KosztUzyskProcent"), zl(2000).int64);
      })
      .Cancel();
  b->ShowDialog(nullptr);
}

// The author-rights box is there from 2013: a date typed across the start
// of 2013 switches it at once, a change within a year does nothing.
TEST_F(BillWindowTest, TheAuthorRightsBoxFollowsTheDateAcrossTheStartOf2013) {
  auto s = edited(day(2024, 2, 12), 3000);
  const LONG id = s->GetObjectIdLong();
  // The edit is dropped and the date is changed in the table, then the row is loaded into a second
  // object. The window thus opens on a bill of 31 December 2012 without that date having been
  // typed.
  s->GetItem()->CancelEdit();
  exec(L"UPDATE plb_RachunekDoUmowyCP SET ru_DataWystawienia = '20121231' WHERE ru_Id = " + std::to_wstring(id));
  auto b = loaded(id);
  ASSERT_EQ(b->GetItem()->Edit(), S_OK);
  ScriptedUser user;
  auto enabled = [](CDialog& d) { return d.GetDlgItem(CRachunekDlg::kAuthorRights)->IsWindowEnabled() != FALSE; };
  user.Do(L"2012", [&](CDialog& d) { EXPECT_FALSE(enabled(d)); })
      .Type(CRachunekDlg::kDate, L"2013-01-01")
      .Do(L"2013", [&](CDialog& d) {
        EXPECT_TRUE(enabled(d));
        Variant v;
        b->GetFieldVariant(L"ru_DataWystawienia", &v);
        // Crossing into 2013 writes the date to the bill at once, because the box depends on it.
        EXPECT_EQ(v.date, day(2013, 1, 1));
      })
      .Type(CRachunekDlg::kDate, L"2013-06-01")
      .Do(L"within the year", [&](CDialog& d) {
        EXPECT_TRUE(enabled(d));
        Variant v;
        b->GetFieldVariant(L"ru_DataWystawienia", &v);
        // The date typed within 2013 stands in the field but has not reached the bill, which keeps
        // 1 January while the window is open.
        EXPECT_EQ(v.date, day(2013, 1, 1));
      })
      .Type(CRachunekDlg::kDate, L"2012-12-31")
      .Do(L"back", [&](CDialog& d) { EXPECT_FALSE(enabled(d)); })
      .Cancel();
  b->ShowDialog(nullptr);
}

// Item 2 of the numbering choice shows the number the definition would give
// and changes nothing.
TEST_F(BillWindowTest, NumberingItemTwoPreviewsWithoutWriting) {
  auto b = new_bill(day(2024, 2, 12));
  // The number, the mode and the counter are noted before the window opens; after item 2 all three
  // must be the same.
  std::wstring before;
  ASSERT_EQ(b->GetNumber(&before), S_OK);
  const LONG mode = b->NumberingMode(), last = counter(10);
  ScriptedUser user;
  user.Do(L"new", [&](CDialog& d) {
        // A new bill offers the choice and hides the plain label; a bill that is only shown has it
        // the other way round.
        EXPECT_TRUE(d.GetDlgItem(CRachunekDlg::kNumbering)->IsWindowVisible());
        EXPECT_FALSE(d.GetDlgItem(CRachunekDlg::kNumberLabel)->IsWindowVisible());
      })
      .ChooseIndex(CRachunekDlg::kNumbering, 2)
      .Answer(IDOK, before)
      .Do(L"unchanged", [&](CDialog& d) {
        std::wstring now;
        b->GetNumber(&now);
        EXPECT_EQ(now, before);
        EXPECT_EQ(b->NumberingMode(), mode);
        EXPECT_EQ(d.GetDlgItemText(CRachunekDlg::kNumber), before);
        // The preview reads the next number without taking it. If it drew one, each look would
        // leave a gap in the numbering.
        EXPECT_EQ(counter(10), last);
      })
      .ChooseIndex(CRachunekDlg::kNumbering, 0)
      .Do(L"typed", [&](CDialog& d) {
        // Items 0 and 1 set the mode of the same number, while item 2 is a command. In mode 0 the
        // user types the number, so the field is open.
        EXPECT_EQ(b->NumberingMode(), 0);
        EXPECT_TRUE(d.GetDlgItem(CRachunekDlg::kNumber)->IsWindowEnabled());
      })
      .ChooseIndex(CRachunekDlg::kNumbering, 1)
      .Do(L"drawn at the save", [&](CDialog& d) {
        // In mode 1 the number is given later, so the field is locked.
        EXPECT_EQ(b->NumberingMode(), 1);
        EXPECT_FALSE(d.GetDlgItem(CRachunekDlg::kNumber)->IsWindowEnabled());
      })
      .Cancel();
  b->ShowDialog(nullptr);
}

// Before 2011 a flat-rate bill's month of the contract may not pass the
// limit unchecked: the question comes, No keeps the window open.
TEST_F(BillWindowTest, TheFlatRateSumsAreAskedAboutBefore2011) {
  // The contract's start is moved back and the rates of 2019 are copied with a start in 2010, so
  // that bills of May 2010 fall within the contract and find rates for their date.
  exec(L"UPDATE plb_UmowaCP SET ucp_DataOd = '20100101'");
  exec(L"INSERT INTO host_Stawka SELECT hs_Nazwa, '20100101', hs_TypWartosci, hs_Kwota, hs_TakNie, hs_Liczba, "
       L"hs_Tekst, hs_Uwagi FROM host_Stawka WHERE hs_DataOd = '20190101'");
  const wchar_t* flatQuestion = L"Suma kwot bieżącego rachunku oraz rachunków z tej umowy w tym miesiącu przekracza";
  const wchar_t* otherQuestion = L"W tym miesiącu istnieją do tej umowy rachunki ryczałtowe";
  // An earlier flat-rate bill of 150 in the month; the limit is 200.
  auto first = new_bill(day(2010, 5, 3));
  first->put_KwotaRachunku(zl(15000));
  // Set through the bill without a window, and required to succeed, since the sums asked about
  // below rest on this bill being flat-rate and stored.
  ASSERT_EQ(first->SetFlatRate(VARIANT_TRUE), S_OK);
  ASSERT_EQ(first->GetItem()->Save(), S_OK) << first->Errors().Text();
  {
    auto b = new_bill(day(2010, 5, 20));
    // 150 stored plus 100 here make 250, above the limit of 200. No keeps the window open with a
    // mark at the flat-rate box, and the next OK asks again; an answer is not remembered.
    b->put_KwotaRachunku(zl(10000));
    ScriptedUser user;
    user.Tick(CRachunekDlg::kFlatRate)
        .Press(IDOK)
        .Answer(IDNO, flatQuestion)
        .Do(L"kept open", [&](CDialog& d) { EXPECT_TRUE(W(d).HasErrorMark(CRachunekDlg::kFlatRate)); })
        .Press(IDOK)
        .Answer(IDYES, flatQuestion);
    EXPECT_EQ(b->ShowDialog(nullptr), IDOK);
  }
  {
    // A bill of another kind in a month with flat-rate bills: its own question.
    auto b = new_bill(day(2010, 5, 21));
    // The flat-rate box stays unticked, so the amount does not matter: the earlier flat-rate bills
    // of the month are what brings the question up.
    b->put_KwotaRachunku(zl(1000));
    ScriptedUser user;
    user.Press(IDOK).Answer(IDNO, otherQuestion).Cancel();
    EXPECT_EQ(b->ShowDialog(nullptr), IDCANCEL);
  }
  {
    // The first bill edited alone: its own amount is not counted twice.
    auto b = loaded(first->GetObjectIdLong());
    ASSERT_EQ(b->GetItem()->Edit(), S_OK);
    // The other bills are removed, which leaves 150 in the month. Counting the stored row besides
    // the open bill would give 300 and bring up the question, while the right sum stays below 200.
    exec(L"DELETE FROM plb_RachunekDoUmowyCP WHERE ru_Id <> " + std::to_wstring(first->GetObjectIdLong()));
    ScriptedUser user;
    // No answer is scripted, because no question may come.
    user.Press(IDOK);
    EXPECT_EQ(b->ShowDialog(nullptr), IDOK);
  }
}

// From 2016 a contract without pension or disability insurance is asked
// about when the contractor's own other income of the month is below the
// minimum wage; another contractor's income does not count.
TEST_F(BillWindowTest, TheMinimumWageQuestionReadsTheContractorsOwnIncome) {
  // Both insurances are switched off on contract 3, the condition for the question to be
  // considered at all.
  exec(L"UPDATE plb_UmowaCP SET ucp_SkladkaUbezpEm = 0, ucp_SkladkaUbezpRe = 0 WHERE ucp_Id = 3");
  exec(L"INSERT INTO pr_Pracownik (pr_Id, pr_Imie, pr_Nazwisko) VALUES (8, N'Ewa', N'Lis')");
  // Going through a scratch table copies every column without listing them. The copy also takes
  // the two zeros written just above, so the update that gives it a new id, person and number sets
  // both insurances to 1 again.
  exec(L"CREATE TABLE second AS SELECT * FROM plb_UmowaCP WHERE ucp_Id = 3");
  exec(L"UPDATE second SET ucp_Id = 4, ucp_IdPracownika = 8, ucp_Numer = N'UZ/2/2024', ucp_SkladkaUbezpEm = 1, "
       L"ucp_SkladkaUbezpRe = 1");
  exec(L"INSERT INTO plb_UmowaCP SELECT * FROM second");
  // Ewa's other bill of the month: a base above the minimum wage.
  auto hers = new_bill(day(2024, 2, 5), 4);
  hers->put_KwotaRachunku(zl(600000));
  ASSERT_EQ(hers->GetItem()->Save(), S_OK) << hers->Errors().Text();
  // Makes sure the view already holds an income above 4242 for person 8. Without it, the question
  // asked below would not show that another contractor's income is left out.
  ASSERT_EQ(text(L"SELECT COUNT(*) FROM vwPavSumaInnychDochodowOrSkladekEmRe WHERE IdPracownika = 8 AND Miesiac = 2 "
                 L"AND Rok = 2024 AND Suma > 4242"),
            L"1");
  const wchar_t* question = L"Suma przychodów z innych źródeł może być niższa niż wynagrodzenie minimalne.";
  {
    // Contract 3 belongs to another person, so the income just stored does not help him and the
    // question comes at every OK until it is answered with Yes.
    auto b = new_bill(day(2024, 2, 12));
    b->put_KwotaRachunku(zl(100000));
    ScriptedUser user;
    user.Press(IDOK).Answer(IDNO, question).Do(L"kept open", [](CDialog&) {}).Press(IDOK).Answer(IDYES, question);
    EXPECT_EQ(b->ShowDialog(nullptr), IDOK);
  }
  {
    // Ewa's own contract is fully insured: nothing asked.
    auto b = new_bill(day(2024, 2, 13), 4);
    b->put_KwotaRachunku(zl(10000));
    ScriptedUser user;
    user.Press(IDOK);
    EXPECT_EQ(b->ShowDialog(nullptr), IDOK);
  }
  // Jan's own income of the month reaching the wage: nothing asked.
  exec(L"UPDATE plb_RachunekDoUmowyCP SET ru_PodstUbEmerRent = 500000 WHERE ru_IdUmowy = 3");
  // The two rounds reach the same silence by different ways: one by the raised income, the other
  // by the setting on the contract.
  for (const wchar_t* setting : {L"", L"ucp_NieKontrolujSkladek = 1"}) {
    if (*setting) {
      // The incomes are put to 0 before the setting is written, so in this round the setting alone
      // can explain why nothing is asked.
      exec(L"UPDATE plb_RachunekDoUmowyCP SET ru_PodstUbEmerRent = 0");
      exec(std::wstring(L"UPDATE plb_UmowaCP SET ") + setting + L" WHERE ucp_Id = 3");
    }
    auto b = new_bill(day(2024, 2, 14));
    b->put_KwotaRachunku(zl(10000));
    ScriptedUser user;
    user.Press(IDOK);
    EXPECT_EQ(b->ShowDialog(nullptr), IDOK) << ::ui::Utf8(setting);
  }
}

// Choosing a kind sets the double-taxation box by itself: 105 and 106 tick it, 1 and 2 untick it.
// What is saved follows the last choice.
TEST_F(BillWindowTest, TheKindOfIncomeTicksTheDoubleTaxationBox) {
  exec(L"UPDATE plb_UmowaCP SET ucp_RodzajPrzychodu = 103, ucp_UnikaniePodwOpodatk = 1 WHERE ucp_Id = 3");
  auto b = new_bill(day(2024, 2, 12));
  // The contract is changed after the bill was made. The window must show the 103 and the tick
  // that the bill took over, not the contract's present values.
  exec(L"UPDATE plb_UmowaCP SET ucp_RodzajPrzychodu = 1, ucp_UnikaniePodwOpodatk = 0 WHERE ucp_Id = 3");
  auto kindIndex = [](CDialog& d, LONG kind) {
    auto* c = W(d).OtherPage().GetDlgItemAs<::ui::CComboBox>(CRachunekPP_Inne::kKind);
    // Kinds are found by their item data, since a position in the list says nothing about the
    // code.
    for (int i = 0; i < c->GetCount(); ++i)
      if (static_cast<LONG>(c->GetItemData(i)) == kind) return i;
    return -1;
  };
  auto ticked = [](CDialog& d) {
    return W(d).OtherPage().IsDlgButtonChecked(CRachunekPP_Inne::kDoubleTax) == BST_CHECKED;
  };
  auto choose = [&](CDialog& d, LONG kind) {
    auto* c = W(d).OtherPage().GetDlgItemAs<::ui::CComboBox>(CRachunekPP_Inne::kKind);
    ASSERT_EQ(c->UserChooseIndex(kindIndex(d, kind)), L"") << kind;
  };
  ScriptedUser user;
  user.Do(L"loaded 103 ticked", [&](CDialog& d) {
        Turn(d, W(d).OtherPage());
        EXPECT_TRUE(ticked(d));
        choose(d, 2);
        EXPECT_FALSE(ticked(d));
        choose(d, 105);
        EXPECT_TRUE(ticked(d));
        // From 105 to 106 the box must stay ticked; a switch that merely flipped it at every
        // change would fail here.
        choose(d, 106);
        EXPECT_TRUE(ticked(d));
        choose(d, 1);
        EXPECT_FALSE(ticked(d));
        // Ends on 105 so that the save stores a kind and a tick that differ from the contract's 1
        // and 0.
        choose(d, 105);
      })
      .Press(IDOK);
  ASSERT_EQ(b->ShowDialog(nullptr), IDOK);
  auto stored = loaded(b->GetObjectIdLong());
  Variant kind;
  ASSERT_EQ(stored->GetFieldVariant(L"ru_RodzajPrzychodu", &kind), S_OK);
  EXPECT_EQ(kind.to_long(), 105);
  EXPECT_TRUE(flag(*stored, L"ru_UnikaniePodwojnegoOpodatkowania"));
}

// Two refusals at OK: a year outside the range, marked at the year, and a kind of income the user
// has no right to, marked at the kind.
TEST_F(BillWindowTest, TheOtherPageRefusesABadYearAndARefusedDoubleTaxation) {
  exec(L"UPDATE plb_UmowaCP SET ucp_RodzajPrzychodu = 103 WHERE ucp_Id = 3");
  auto b = new_bill(day(2024, 2, 12));
  ScriptedUser user;
  auto year = [](const wchar_t* text) {
    // Captures the pointer by value. That is enough because the texts passed are string literals,
    // which live as long as the program.
    return [text](CDialog& d) {
      CRachunekPP_Inne& p = W(d).OtherPage();
      p.SetDlgItemText(CRachunekPP_Inne::kYear, text);
    };
  };
  auto refused = [](CDialog& d) {
    EXPECT_TRUE(W(d).OtherPage().HasErrorMark(CRachunekPP_Inne::kYear));
  };
  // Each OK that is refused leaves the window open, so the next step can correct the year in
  // place. 2101 is refused and 2100 is saved, which fixes the upper bound exactly.
  user.Do(L"turn", [&](CDialog& d) { Turn(d, W(d).OtherPage()); })
      .Do(L"1899", year(L"1899"))
      .Press(IDOK)
      .Do(L"refused", refused)
      .Do(L"2101", year(L"2101"))
      .Press(IDOK)
      .Do(L"refused", refused)
      .Do(L"none", year(L""))
      .Press(IDOK)
      .Do(L"refused", [](CDialog& d) {
        EXPECT_TRUE(W(d).OtherPage().HasErrorMark(CRachunekPP_Inne::kYear));
        // The message is looked for among all of the page's errors, because the mark alone would
        // not tell a missing year from one out of range.
        bool found = false;
        for (const auto& e : W(d).OtherPage().GetErrors()) found |= e.strMessage == L"Należy podać rok.";
        EXPECT_TRUE(found);
      })
      .Do(L"2100", year(L"2100"))
      .Press(IDOK);
  ASSERT_EQ(b->ShowDialog(nullptr), IDOK);
  auto stored = loaded(b->GetObjectIdLong());
  LONG y = 0;
  ASSERT_EQ(stored->GetFieldLong(L"ru_RokPrzychodu", &y), S_OK);
  EXPECT_EQ(y, 2100);

  // Comes after the first bill is saved, since that save, with the same kind 103, had to go
  // through.
  refuse(1, CRachunekPP_Inne::kDoubleTaxRight);
  auto c = new_bill(day(2024, 2, 12));
  ScriptedUser second;
  second.Do(L"turn", [&](CDialog& d) { Turn(d, W(d).OtherPage()); })
      .Press(IDOK)
      .Do(L"refused at the kind", [](CDialog& d) {
        EXPECT_TRUE(W(d).OtherPage().HasErrorMark(CRachunekPP_Inne::kKind));
      })
      .Cancel();
  EXPECT_EQ(c->ShowDialog(nullptr), IDCANCEL);
}

TEST_F(BillWindowTest, TheStateBudgetLinkShowsTheDialogOrTheMessage) {
  // The registration returns a cookie, which is given back at the end so that the class does not
  // stay registered for later tests.
  const DWORD texts = host::texts::register_text_component();
  auto b = new_bill(day(2024, 2, 12));
  ScriptedUser user;
  user.Do(L"turn", [&](CDialog& d) {
        Turn(d, W(d).OtherPage());
        // No hours records settled: no month link.
        EXPECT_FALSE(W(d).OtherPage().GetDlgItem(CRachunekPP_Inne::kHoursMonth)->IsWindowVisible());
        EXPECT_EQ(W(d).OtherPage().GetDlgItemText(CRachunekPP_Inne::kHours), L"Rachunek nie rozlicza ewidencji godzin");
      })
      .Press(CRachunekPP_Inne::kStateBudget)
      .Answer(IDOK, L"Nie wystąpiły składki płatne przez budżet państwa.")
      .Do(L"the budget's contributions", [&](CDialog&) {
        // The amounts are written to the bill while the window is open. The link reads the bill at
        // each press, so the same press that gave the message now opens the dialog.
        b->PutFieldCurrency(L"ru_BudzetMacPodstEmRe", zl(150000));
        b->PutFieldCurrency(L"ru_BudzetMacEmer", zl(29280));
        b->PutFieldCurrency(L"ru_BudzetMacRent", zl(2250));
      })
      .Press(CRachunekPP_Inne::kStateBudget)
      .Do(L"the dialog", [](CDialog& d) {
        // zl(150000) reads 1500,00, zl(29280) reads 292,80 and zl(2250) reads 22,50. The script
        // then closes this dialog first and the bill window after it.
        EXPECT_EQ(d.GetDlgItemText(CRachBudzetPanstwaDlg::kBase), L"1500,00");
        EXPECT_EQ(d.GetDlgItemText(CRachBudzetPanstwaDlg::kPension), L"292,80");
        EXPECT_EQ(d.GetDlgItemText(CRachBudzetPanstwaDlg::kDisability), L"22,50");
      })
      .Press(IDCANCEL)
      .Cancel();
  b->ShowDialog(nullptr);
  com::revoke_class(texts);
}

// The text preview: the text component is given the bill, its issue date
// and its month, and the preview writes the text it fills as an HTML page.
class BillPreviewTest : public BillWindowTest {
 protected:
  void SetUp() override {
    BillWindowTest::SetUp();
    // The order is relied on: element 1 is the preview component, which one test revokes by that
    // index.
    cookies_ = {host::texts::register_text_component(), host::texts::register_text_preview()};
    // The process id and the test's name keep runs side by side apart. The folder is removed and
    // not made again, because the tests also check whether the preview creates it.
    folder_ = std::filesystem::temp_directory_path() /
              ("pavento-preview-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder_);
    host::texts::set_preview_folder(folder_);
    host::texts::clear_previews();
    hp::clear_calls();
    hp::clear_failures();
  }
  // Failures are cleared and the preview folder is unset before the classes go and the files are
  // deleted; the base fixture comes last. remove_all also deals with the plain file that one test
  // puts in the folder's place.
  void TearDown() override {
    hp::clear_failures();
    host::texts::set_preview_folder({});
    for (DWORD c : cookies_) com::revoke_class(c);
    std::filesystem::remove_all(folder_);
    BillWindowTest::TearDown();
  }
  // The calls of both components, "slot(arguments)" in order.
  static std::vector<std::wstring> made() {
    std::vector<std::wstring> out;
    // Other components may record calls too, so the list is narrowed to these two and keeps their
    // order. Calls of the preview component get a prefix, as slot numbers alone could belong to
    // either.
    for (const hp::Call& c : hp::calls())
      if (c.component == CLSID_HostTextComponent || c.component == CLSID_HostTextPreview)
        out.push_back(std::wstring(c.component == CLSID_HostTextPreview ? L"preview " : L"") +
                      std::to_wstring(c.slot) + L"(" + c.arguments + L")");
    return out;
  }
  static std::string read(const std::filesystem::path& file) {
    // Binary mode leaves the UTF-8 bytes and line ends as they were written. A file that cannot be
    // opened gives an empty string, and the searches of the tests then fail.
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // Presses the preview link on "Inne" of the bill's window, then cancels.
  void preview(CCoRachunekDoUmowyCPPQV& b, std::function<void(ScriptedUser&)> after = {}) {
    ScriptedUser user;
    user.Do(L"turn", [&](CDialog& d) { Turn(d, W(d).OtherPage()); }).Press(CRachunekPP_Inne::kPreview);
    // Steps added here stand between the press and the closing of the window, the place where an
    // error message has to be answered.
    if (after) after(user);
    user.Cancel();
    b.ShowDialog(nullptr);
  }
  std::vector<DWORD> cookies_;
  std::filesystem::path folder_;
};

TEST_F(BillPreviewTest, ThePreviewWritesTheFilledTextAsAnHtmlPageWithoutChangingTheBill) {
  // The template holds known placeholders, one unknown name and HTML characters, so a single
  // preview shows the filling, the escaping and what is left alone.
  exec(L"INSERT INTO sl_PavTrescDok (td_Id, td_Nazwa, td_Tresc) VALUES (7, N'Okres', "
       L"N'Umowa {UMOWA} <b>&</b> za {OKRES_OD} - {OKRES_DO}, dnia {DZIEN}; {INNY}')");
  const LONG before = scalar(L"SELECT COUNT(*) FROM plb_RachunekDoUmowyCP").to_long();
  auto b = new_bill(day(2024, 2, 12));
  ASSERT_EQ(b->PutFieldVariant(L"ru_IdTresciRachunku", Variant(LONG{7})), S_OK);
  preview(*b);
  // The calls the window makes, then the preview's.
  EXPECT_EQ(made(), (std::vector<std::wstring>{L"15(item)", L"19(2024-02-12)", L"20(2024-02-01, 2024-02-29)",
                                               L"preview 4(\"Umowa {UMOWA} <b>&</b> za {OKRES_OD} - {OKRES_DO}, "
                                               L"dnia {DZIEN}; {INNY}\")"}));
  // Copied, because the list grows with the second preview and the first path is compared with it.
  const auto files = host::texts::previews();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].parent_path(), folder_);
  const std::string html = read(files[0]);
  EXPECT_NE(html.find("<meta charset=\"utf-8\">"), std::string::npos) << html;
  // The markup of the template comes out escaped, the known names are filled and {INNY} stays as
  // it was. The period is the whole month of the issue date, up to 29 February in the leap year
  // 2024.
  EXPECT_NE(html.find("Umowa UZ/1/2024 &lt;b&gt;&amp;&lt;/b&gt; za 2024-02-01 - 2024-02-29, dnia 2024-02-12; {INNY}"),
            std::string::npos)
      << html;
  // The bill is new and the window is cancelled, so a row more would mean that the preview had
  // saved it.
  EXPECT_EQ(scalar(L"SELECT COUNT(*) FROM plb_RachunekDoUmowyCP").to_long(), before);

  // A second preview, of the stock text on a bill of another month, is a new
  // file; the first stays.
  auto c = new_bill(day(2023, 12, 31));
  ASSERT_EQ(c->PutFieldVariant(L"ru_IdTresciRachunku", Variant(LONG{1})), S_OK);
  // The calls are cleared but the list of previews is not, so index 2 below means this window's
  // third call while the number of files goes on to 2.
  hp::clear_calls();
  preview(*c);
  // A bill dated on the last day of December has the period from the 1st to the 31st; neither the
  // month nor the year may run over.
  EXPECT_EQ(made().at(2), L"20(2023-12-01, 2023-12-31)");
  ASSERT_EQ(host::texts::previews().size(), 2u);
  EXPECT_NE(host::texts::previews()[1], files[0]);
  EXPECT_TRUE(std::filesystem::exists(files[0]));
  EXPECT_NE(read(host::texts::previews()[1]).find("z dnia 2023-12-31 do umowy UZ/1/2024"), std::string::npos);
}

TEST_F(BillPreviewTest, WithoutATemplateOrWithItsTextGoneNothingIsPreviewed) {
  auto b = new_bill(day(2024, 2, 12));
  // None chosen in the combo: the message, and no component made.
  ScriptedUser user;
  user.Do(L"turn", [&](CDialog& d) { Turn(d, W(d).OtherPage()); })
      .Do(L"none chosen", [&](CDialog& d) {
        // Puts the combo on no entry, so the press finds no template whatever the new bill came
        // with.
        CPtxDataExchange dx(&W(d).OtherPage(), false);
        DLX_CBIdent(dx, CRachunekPP_Inne::kText, PTX_NO_IDENT);
      })
      .Press(CRachunekPP_Inne::kPreview)
      .Answer(IDOK, L"Należy wybrać szablon wydruku rachunku")
      .Cancel();
  // Cleared after the steps are queued but before ShowDialog, which is what runs them.
  hp::clear_calls();
  host::texts::clear_previews();
  b->ShowDialog(nullptr);
  EXPECT_TRUE(made().empty());
  EXPECT_TRUE(host::texts::previews().empty());

  // A template whose text is gone by the time of the preview: the text
  // component is given the bill, nothing is shown or written.
  exec(L"INSERT INTO sl_PavTrescDok (td_Id, td_Nazwa, td_Tresc) VALUES (8, N'Znika', N'{NUMER}')");
  // The text still exists when the bill takes it and when the window opens; it is deleted in a
  // step just before the press, so the choice points at a row that is gone.
  auto c = new_bill(day(2024, 2, 12));
  ASSERT_EQ(c->PutFieldVariant(L"ru_IdTresciRachunku", Variant(LONG{8})), S_OK);
  hp::clear_calls();
  ScriptedUser gone;
  gone.Do(L"turn", [&](CDialog& d) { Turn(d, W(d).OtherPage()); })
      .Do(L"text removed", [&](CDialog&) { exec(L"DELETE FROM sl_PavTrescDok WHERE td_Id = 8"); })
      .Press(CRachunekPP_Inne::kPreview)
      .Cancel();
  c->ShowDialog(nullptr);
  // The item, the date and the period have been handed over, but slot 4 of the preview is not
  // reached.
  EXPECT_EQ(made(), (std::vector<std::wstring>{L"15(item)", L"19(2024-02-12)", L"20(2024-02-01, 2024-02-29)"}));
  EXPECT_TRUE(host::texts::previews().empty());
  // The folder is made when a page is written, so a preview that stops earlier leaves no trace on
  // disk.
  EXPECT_FALSE(std::filesystem::exists(folder_));
}

TEST_F(BillPreviewTest, AFailingComponentShowsItsErrorAndWritesNothing) {
  struct Case {
    const char* what;
    CLSID component;
    IID itf;
    int slot;
    // The failing call is counted as well: a failure at slot 15 leaves 1 call, at 19 leaves 2, at
    // 20 leaves 3, and one at the preview's slot 4 leaves 4.
    size_t calls;  // made before the window stopped
  };
  const Case cases[] = {
      {"the item", CLSID_HostTextComponent, iid_of<IHostTextComponent>(), 15, 1},
      {"the date", CLSID_HostTextComponent, iid_of<IHostTextComponent>(), 19, 2},
      {"the period", CLSID_HostTextComponent, iid_of<IHostTextComponent>(), 20, 3},
      {"the preview", CLSID_HostTextPreview, iid_of<IHostTextPreview>(), 4, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto b = new_bill(day(2024, 2, 12));
    ASSERT_EQ(b->PutFieldVariant(L"ru_IdTresciRachunku", Variant(LONG{1})), S_OK);
    // The counts below are per round, so the calls and previews of the round before are dropped
    // before the next failure is set.
    hp::clear_calls();
    host::texts::clear_previews();
    hp::fail_call(c.component, c.itf, c.slot, E_FAIL);
    preview(*b, [](ScriptedUser& user) { user.Answer(IDOK, L"Nie można pokazać podglądu treści rachunku."); });
    EXPECT_EQ(made().size(), c.calls);
    EXPECT_TRUE(host::texts::previews().empty());
  }
  // The preview's folder cannot be made: its error, no file.
  hp::clear_failures();
  // A plain file is written under the folder's name, so a directory of that name cannot be
  // created. The parent has to exist for the file to be written.
  std::filesystem::create_directories(folder_.parent_path());
  { std::ofstream(folder_) << "not a folder"; }
  auto b = new_bill(day(2024, 2, 12));
  ASSERT_EQ(b->PutFieldVariant(L"ru_IdTresciRachunku", Variant(LONG{1})), S_OK);
  host::texts::clear_previews();
  preview(*b, [](ScriptedUser& user) { user.Answer(IDOK, L"Nie można utworzyć folderu podglądu"); });
  EXPECT_TRUE(host::texts::previews().empty());
}

TEST_F(BillPreviewTest, AComponentThatIsNotThereEndsThePreviewWithItsError) {
  com::revoke_class(cookies_[1]);
  // Taken off the list so that TearDown does not revoke the same cookie a second time.
  cookies_.pop_back();
  auto b = new_bill(day(2024, 2, 12));
  ASSERT_EQ(b->PutFieldVariant(L"ru_IdTresciRachunku", Variant(LONG{1})), S_OK);
  preview(*b, [](ScriptedUser& user) { user.Answer(IDOK, L"Nie można utworzyć komponentu podglądu treści."); });
  // The text component is still registered, yet it gets no call: the preview component is created
  // before the bill is handed to the other one.
  EXPECT_TRUE(made().empty());
  EXPECT_TRUE(host::texts::previews().empty());
}

// The add button beside the bill texts makes a document text through the
// host's dictionary; the list offers and chooses it, and OK stores it.
TEST_F(BillWindowTest, TheAddButtonMakesABillTextAndChoosesIt) {
  std::vector<DWORD> cookies = host::dictionaries::register_dictionaries();
  // Counts the rows afresh at every call, so the steps can compare the table before and after the
  // dictionary's dialog.
  auto texts = [&] { return scalar(L"SELECT COUNT(*) FROM sl_PavTrescDok").to_long(); };
  const LONG before = texts();
  auto chosen = [](CDialog& d) {
    auto* combo = W(d).OtherPage().GetDlgItemAs<::ui::CComboBox>(CRachunekPP_Inne::kText);
    // An empty name stands for no choice, as GetLBText may not be called with -1.
    return combo->GetCurSel() < 0 ? std::wstring() : combo->GetLBText(combo->GetCurSel());
  };
  auto b = new_bill(day(2024, 2, 12));
  std::wstring first;
  ScriptedUser user;
  user.Do(L"bound", [&](CDialog& d) {
        Turn(d, W(d).OtherPage());
        CBroAddButton& button = W(d).OtherPage().AddTextButton();
        // What the button needs before it can work: the combo to refill, the dictionary's class,
        // the value passed at creation and the provider.
        EXPECT_EQ(button.GetCombo(), W(d).OtherPage().GetDlgItem(CRachunekPP_Inne::kText)->GetSafeHwnd());
        EXPECT_TRUE(button.GetClass() == CLSID_HostDocumentTexts);
        EXPECT_EQ(button.GetCreation().vt, VT_I4);
        EXPECT_EQ(button.GetCreation().to_long(), 6);
        EXPECT_NE(button.GetProvider(), nullptr);
        // Kept for the next step, which checks that closing the dictionary without saving leaves
        // this choice alone.
        first = chosen(d);
      })
      // Closed without saving: nothing made, the choice kept.
      .Press(CRachunekPP_Inne::kAddText)
      .Type(host::dictionaries::kNameCtrl, L"Porzucona")
      .Press(IDCANCEL)
      .Do(L"nothing added", [&](CDialog& d) {
        EXPECT_EQ(texts(), before);
        EXPECT_EQ(chosen(d), first);
      })
      // A name is required.
      .Press(CRachunekPP_Inne::kAddText)
      .Press(IDOK)
      .Do(L"refused", [&](CDialog& d) {
        // The dialog on top here is the dictionary's, so W would throw; the general dialog type is
        // enough to ask for the error mark.
        EXPECT_TRUE(dynamic_cast<CPtxDialog&>(d).HasErrorMark(host::dictionaries::kNameCtrl));
        EXPECT_EQ(texts(), before);
      })
      .Type(host::dictionaries::kNameCtrl, L"Rachunek za dzieło")
      .Type(host::dictionaries::kTextCtrl, L"Dzieło wykonano: {KWOTA} zł.")
      .Press(IDOK)
      .Do(L"offered and chosen", [&](CDialog& d) {
        // The text is stored by the dictionary's own OK, while the bill is still unsaved.
        // Cancelling the bill window afterwards would not take it back.
        EXPECT_EQ(texts(), before + 1);
        EXPECT_EQ(chosen(d), L"Rachunek za dzieło");
      })
      .Press(IDOK);
  ASSERT_EQ(b->ShowDialog(nullptr), IDOK);
  const LONG made = scalar(L"SELECT td_Id FROM sl_PavTrescDok WHERE td_Nazwa = N'Rachunek za dzieło'").to_long();
  EXPECT_EQ(scalar(L"SELECT td_Tresc FROM sl_PavTrescDok WHERE td_Id = " + std::to_wstring(made)).to_wstring(),
            L"Dzieło wykonano: {KWOTA} zł.");
  auto stored = loaded(b->GetObjectIdLong());
  Variant text;
  ASSERT_EQ(stored->GetFieldVariant(L"ru_IdTresciRachunku", &text), S_OK);
  // The bill stores the id of the row found by its name, so the combo was refilled with the new
  // row's id and not just its name.
  EXPECT_EQ(text.to_long(), made);
  for (DWORD c : cookies) com::revoke_class(c);
}

// A bill re-dated across the July 2022 tax change is a bill of its new
// date when saved; its income year follows a new year unless typed.
TEST_F(BillWindowTest, AReDatedBillFollowsItsNewDate) {
  auto b = edited(day(2022, 6, 30), 3000);
  EXPECT_EQ(money(*b, L"ru_PodatekProcent"), zl(1700).int64);
  // The advance at the 17 percent rate, kept for comparison with the one at 12 percent after the
  // date change.
  const int64_t advance = money(*b, L"ru_ZaliczkaNaPodatek");
  ScriptedUser user;
  // Nothing but the date is touched, so every difference in the stored bill comes from the new
  // date.
  user.Type(CRachunekDlg::kDate, L"2022-07-01").Press(IDOK);
  ASSERT_EQ(b->ShowDialog(nullptr), IDOK);
  auto stored = loaded(b->GetObjectIdLong());
  EXPECT_EQ(money(*stored, L"ru_PodatekProcent"), zl(1200).int64);
  EXPECT_LT(money(*stored, L"ru_ZaliczkaNaPodatek"), advance);
  // The same amount made at the new date gives the same advance.
  auto fresh = new_bill(day(2022, 7, 1));
  fresh->put_KwotaRachunku(zl(300000));
  // Compared with a bill made outright on 1 July: the whole calculation must be that of the new
  // date, not the old result with another rate written in.
  EXPECT_EQ(money(*stored, L"ru_ZaliczkaNaPodatek"), money(*fresh, L"ru_ZaliczkaNaPodatek"));

  for (const wchar_t* typed : {L"", L"2021"}) {
    auto y = edited(day(2022, 12, 30), 3000);
    ScriptedUser u;
    if (*typed)
      u.Do(L"typed", [&](CDialog& d) {
        // The year is typed before the date, so the date change must recognise it as the user's
        // and leave it.
        Turn(d, W(d).OtherPage());
        W(d).OtherPage().SetDlgItemText(CRachunekPP_Inne::kYear, typed);
      });
    u.Type(CRachunekDlg::kDate, L"2023-01-02").Press(IDOK);
    ASSERT_EQ(y->ShowDialog(nullptr), IDOK);
    LONG year = 0;
    ASSERT_EQ(loaded(y->GetObjectIdLong())->GetFieldLong(L"ru_RokPrzychodu", &year), S_OK);
    // Re-dated from 30 December 2022 to 2 January 2023, the bill gets 2023 by itself, but keeps
    // 2021 when that was typed.
    EXPECT_EQ(year, *typed ? 2021 : 2023) << ::ui::Utf8(typed);
  }
}

// A whole session: a new bill through the creation dialog, an amount, the
// flat rate on and off, the gross-up to what a bill amount pays exactly and
// OK saving it with its number.
TEST_F(BillWindowTest, ASessionFromCreationToTheSavedNumberedBill) {
  // What 2000 zł pays on this contract.
  auto probe = new_bill(day(2024, 6, 28));
  probe->put_KwotaRachunku(zl(200000));
  // Later typed into the gross-up dialog, so the ten-thousandths are split into złoty and
  // two-digit groszy: 15400500 would give 1540 and 500 / 100 = 5, padded to "1540,05".
  const int64_t receives = money(*probe, L"ru_PracownikOtrzymuje");
  probe.reset();
  // Read after the probe is released, so the difference at the end belongs to this session.
  const LONG before = counter(10);

  ScriptedUser user;
  // Queued before New is called, because the creation dialog opens inside it. The same script then
  // goes on with the bill window.
  user.Type(CRachunek_ParamTworzeniaDlg::kContract, L"UZ/1/2024").Type(CRachunek_ParamTworzeniaDlg::kDate, L"2024-06-28").Press(IDOK);
  auto b = bill();
  ASSERT_EQ(b->GetItem()->New(provider(), Variant()), S_OK) << b->Errors().Text();
  // 1500 differs from the 2000 that the gross-up must find, so the final amount cannot be a
  // leftover of this step.
  user.Do(L"an amount", [&](CDialog& d) { Enter(W(d).GrossPage(), CRachunekPP_Brutto::kAmount, L"1500"); })
      .Tick(CRachunekDlg::kFlatRate)
      .Untick(CRachunekDlg::kFlatRate)
      .Do(L"turn", [&](CDialog& d) { Turn(d, W(d).PayPage()); })
      .Press(CRachunekPP_DoWyplaty::kGrossUp)
      .Type(CRachOkraglyDlg::kAmount, std::to_wstring(receives / 10000) + L"," +
                                          (receives % 10000 / 100 < 10 ? L"0" : L"") +
                                          std::to_wstring(receives % 10000 / 100))
      .Press(IDOK)
      .Do(L"grossed up", [&](CDialog& d) {
        EXPECT_EQ(money(*b, L"ru_KwotaRachunku"), zl(200000).int64);
        EXPECT_EQ(d.GetDlgItemText(2019), L"2000,00");
      })
      .Press(IDOK);
  ASSERT_EQ(b->ShowDialog(nullptr), IDOK);
  auto stored = loaded(b->GetObjectIdLong());
  EXPECT_EQ(money(*stored, L"ru_PracownikOtrzymuje"), receives);
  EXPECT_FALSE(flag(*stored, L"ru_Ryczalt"));
  // Exactly one number is taken in the whole session, however often the bill was recalculated.
  EXPECT_EQ(counter(10), before + 1);
  std::wstring number;
  stored->GetNumber(&number);
  EXPECT_FALSE(number.empty());
}

// The "ZUS" page's balloon at "FP i FS:" gives the month's earlier sums the
// bill hands out (kind 1 the bases, kind 2 the contributions).
TEST_F(BillWindowTest, TheLabourFundBalloonShowsTheBillsMonthlySums) {
  auto earlier = edited(day(2025, 3, 10), 900);
  ASSERT_EQ(earlier->GetItem()->Save(), S_OK) << earlier->Errors().Text();
  const int64_t base = money(*earlier, L"ru_PodstUbEmerRent"), fp = money(*earlier, L"ru_FP");
  // With a base of 0 the comparisons below would hold even if nothing had been summed.
  ASSERT_GT(base, 0);
  auto b = edited(day(2025, 3, 20), 500);
  CY sum{-1};
  // The sums are refused until the window has had them worked out; the same call succeeds in the
  // step below.
  EXPECT_EQ(b->GetMonthlyLabourFundSums(1, &sum), E_FAIL) << "not summed yet";
  EXPECT_EQ(b->GetMonthlyLabourFundSums(1, nullptr), E_POINTER);
  ScriptedUser user;
  user.Do(L"the balloon", [&](CDialog& d) {
        Turn(d, W(d).ZusPage());
        CY bases{0}, contributions{0};
        ASSERT_EQ(b->GetMonthlyLabourFundSums(1, &bases), S_OK);
        ASSERT_EQ(b->GetMonthlyLabourFundSums(2, &contributions), S_OK);
        // Equal to the earlier bill's base alone: the 500 zł of the open bill are not part of the
        // month's earlier sums.
        EXPECT_EQ(bases.int64, base);
        EXPECT_EQ(contributions.int64, fp);
        // Kinds other than 1 and 2 are refused even once the sums are there.
        EXPECT_EQ(b->GetMonthlyLabourFundSums(3, &sum), E_FAIL);
        CRachunekPP_Zus& page = W(d).ZusPage();
        // Called directly, in place of a mouse resting on the label.
        page.OnToolTipNeedText(page.GetDlgItem(CRachunekPP_Zus::kLabourFundLabel));
        bool shown = false;
        // The balloon may be recorded by the window or by the page, so both logs are searched.
        for (const auto& e : d.ShownLog())
          if (e.what == ::ui::ShownEntry::What::Balloon &&
              e.text.find(L"z tego miesiąca: " + ::ui::CCurrencyEdit::Format(CY{base}, 2)) != std::wstring::npos)
            shown = true;
        for (const auto& e : page.ShownLog())
          if (e.what == ::ui::ShownEntry::What::Balloon &&
              e.text.find(L"z tego miesiąca: " + ::ui::CCurrencyEdit::Format(CY{base}, 2)) != std::wstring::npos)
            shown = true;
        EXPECT_TRUE(shown);
      })
      .Cancel();
  EXPECT_EQ(b->ShowDialog(nullptr), IDCANCEL);
}

// Author-rights costs above their annual limit are capped, and the open
// window says so in a balloon.
TEST_F(BillWindowTest, CappedAuthorRightsCostsAreToldInABalloon) {
  // At 50 percent, 10000 zł gives costs of at most 5000 zł and 300000 zł up to 150000 zł, which
  // puts the two amounts on either side of the limit.
  exec(L"UPDATE plb_UmowaCP SET ucp_KosztyAutorskie = 1, ucp_KosztyProcent = 50 WHERE ucp_Id = 3");
  auto b = new_bill(day(2024, 2, 12));
  auto balloons = [](CDialog& d) {
    int n = 0;
    for (const auto& e : d.ShownLog())
      n += e.what == ::ui::ShownEntry::What::Balloon && e.text == L"Ograniczono koszty z praw autorskich.";
    return n;
  };
  ScriptedUser user;
  user.Do(L"below the limit", [&](CDialog& d) {
        Enter(W(d).GrossPage(), CRachunekPP_Brutto::kAmount, L"10000");
        EXPECT_EQ(balloons(d), 0);
      })
      .Do(L"above", [&](CDialog& d) {
        Enter(W(d).GrossPage(), CRachunekPP_Brutto::kAmount, L"300000");
        // Exactly one: a recalculation that told the same thing twice would show here.
        EXPECT_EQ(balloons(d), 1);
        EXPECT_TRUE(b->Calculator().authorCostsCapped());
      })
      .Cancel();
  b->ShowDialog(nullptr);
}

// Without Edit on the bill the window is a view: the inputs are closed, and even text forced into
// a field does not reach the bill when the field is left.
TEST_F(BillWindowTest, ABillOnlyShownChangesNothing) {
  const LONG id = stored_bill(day(2024, 2, 12));
  auto b = loaded(id);
  ScriptedUser user;
  user.Do(L"shown", [&](CDialog& d) {
        CRachunekDlg& w = W(d);
        EXPECT_FALSE(d.GetDlgItem(CRachunekDlg::kDate)->IsWindowEnabled());
        EXPECT_FALSE(d.GetDlgItem(CRachunekDlg::kNumbering)->IsWindowVisible());
        EXPECT_TRUE(d.GetDlgItem(CRachunekDlg::kNumberLabel)->IsWindowVisible());
        // Written straight into the control, past anything that would keep a user from typing, so
        // the check falls on the handler that runs when the field is left.
        w.GrossPage().SetDlgItemText(CRachunekPP_Brutto::kAmount, L"999");
        w.GrossPage().GetDlgItem(CRachunekPP_Brutto::kAmount)->NotifyParent(EN_KILLFOCUS);
        EXPECT_EQ(money(*b, L"ru_KwotaRachunku"), 0);
        EXPECT_EQ(w.Reloads(), 0);
      })
      .Cancel();
  b->ShowDialog(nullptr);
}

}  // namespace
}  // namespace payroll::bills::testing
