// The bill window and its amount pages over a real bill, driven by a
// scripted user: what each edit recalculates (a stage spy), the issue-date,
// flat-rate and year rules, right 69, a failed recalculation, the pages'
// own rules and the read-only window.
#include "place/payroll/bill_dlg.h"

#include <gtest/gtest.h>

#include "host/accounting/accounting.h"
#include "host/dictionaries/dictionaries.h"
#include "host/help_testing.h"
#include "host/itf/constants.h"
#include "place/payroll/civil_bill.h"
#include "place/payroll/payroll_testing.h"
#include "platform/com/error.h"
#include "platform/ui/controls.h"
#include "platform/ui/ctlcolor.h"
#include "platform/ui/testing.h"
#include "varimo/dlg_tips.h"
#include "varimo/stock.h"

namespace vedor::payroll {
namespace {

using com::ComPtr;
using com::Variant;
using testing::day;
using ui::testing::ScriptedUser;
using namespace bill_ids;

// Builds an unsaved bill over a real database and runs its window under a scripted user. SetUp
// writes the contract and category rows, creates the bill from contract 5 and calculates it once,
// so a test starts from a bill with amounts, a number and a year. A test then queues its steps on
// a ScriptedUser; they run in order inside the modal call that comes last, and check the controls,
// the bill's fields and the recorded stages. Step lambdas capture locals by reference, so those
// locals must outlive that call.
class BillWindow : public testing::CalculatedPayrollFixture {
 protected:
  // The base suite is set up first. The cookies returned by each registration are kept because
  // revoking a class needs them.
  static void SetUpTestSuite() {
    CalculatedPayrollFixture::SetUpTestSuite();
    cookies.push_back(host::accounting::register_accounting());
    for (DWORD c : host::dictionaries::register_dictionaries()) cookies.push_back(c);
  }
  // Undoes the set-up in reverse: the classes are revoked before the base suite goes down.
  // Clearing the list keeps a revoked cookie from being passed to com::revoke_class a second time.
  static void TearDownTestSuite() {
    for (DWORD c : cookies) com::revoke_class(c);
    cookies.clear();
    CalculatedPayrollFixture::TearDownTestSuite();
  }
  // Static because the classes are registered once for the suite, not once for each test.
  static inline std::vector<DWORD> cookies;

  // The rows have to be in the database before the bill is created, because New is given just the
  // contract's id. The ASSERT checks stop the set-up at the first failure, so the raw bill pointer
  // is not used when creation fails.
  void SetUp() override {
    CalculatedPayrollFixture::SetUp();
    exec(L"UPDATE pl_ParametrUmowyCP SET pucp_RachKUP=20, pucp_RachPodatek=17");
    employee(1, L"Nowak", L"Jan");
    // This id 5 is a category and is unrelated to contract 5 below. The first test expects it in
    // ru_IdKategorii after choosing "Biuro".
    exec(L"INSERT INTO sl_Kategoria (kat_Id, kat_Nazwa) VALUES (5, N'Biuro')");
    // The amount 1000.5 comes back in the contract line the first test expects, "UCP/5 (na kwotę
    // 1000.5 zł)"; change both together.
    exec(L"INSERT INTO pl_UmowaCP (ucp_Id, ucp_IdPracownika, ucp_Numer, ucp_Kwota, ucp_Rodzaj, ucp_DataOd, "
         L"ucp_TytulUbezp, ucp_SkladkaUbezpEm, ucp_SkladkaUbezpRe, ucp_SkladkaUbezpChor, ucp_SkladkaUbezpWyp, "
         L"ucp_SkladkaUbezpZdr, ucp_SkladkaFP, ucp_SkladkaFGSP, ucp_ZwolnienieZPodatku, ucp_PrzelewNaKonto) VALUES "
         L"(5, 1, N'UCP/5', 1000.5, 1, '2019-01-01', N'0411', 1, 1, 0, 1, 1, 1, 1, 0, 1)");
    ASSERT_EQ(CoCreateInstance(CLSID_CoRachunekDoUmowyCP, nullptr, CLSCTX_ALL, IID_IPtxItem, item.put_void()), S_OK);
    ASSERT_EQ(item->New(provider(), Variant(int32_t{5})), S_OK) << ui::Utf8(com::take_error_description());
    // The cast goes from the interface to the implementing class, so it is valid just because the
    // object was created from that class a few lines up. The temporary from query releases its
    // reference at the end of the statement, which leaves bill as a plain pointer kept alive by
    // item.
    bill = static_cast<CCoRachunekDoUmowyCP*>(item.query<IRachunekDoUmowyCP>().get());
    bill->PutFieldVariant(L"ru_DataWystawienia", Variant::from_date(day(2024, 6, 28)));
    // Called on the bill itself, so this first calculation never appears in stages.
    ASSERT_EQ(bill->Calculate(0), S_OK) << ui::Utf8(com::take_error_description());
    bill->PutFieldString(L"ru_Numer", L"R/1");
    bill->PutFieldLong(L"ru_RokPrzychodu", 2024);
  }
  // Returns the raw CY integer, the amount times 10000, so 50 is 500000 and comparisons are exact.
  // A failed read marks the test as failed but does not stop it.
  int64_t amount(const wchar_t* column) {
    CY v{};
    EXPECT_EQ(bill->GetFieldCurrency(column, &v), S_OK) << ui::Utf8(column);
    return v.int64;
  }
  // The window with a stage spy over the real calculation.
  void spy(CRachunekDlg& w) {
    // The stage is noted before the real calculation runs, so a call that fails is recorded as
    // well. Calls made straight on the bill bypass the spy.
    w.Editing().SetCalculate([this](LONG stage) {
      stages.push_back(stage);
      return bill->Calculate(stage);
    });
  }
  // The cast is to a reference, so a step that runs while another dialog is on top throws
  // std::bad_cast instead of working on the wrong window.
  static CRachunekDlg& W(ui::CDialog& d) { return dynamic_cast<CRachunekDlg&>(d); }
  // Sends the focus-lost notification by hand. The amount, date and number steps need it after
  // Type, because that notification is what makes the window take the value.
  static void leave(ui::CDialog& d, UINT id) { d.GetDlgItem(id)->NotifyParent(EN_KILLFOCUS); }

  // Owns the bill; the pointer below is valid as long as this one holds it.
  ComPtr<IPtxItem> item;
  CCoRachunekDoUmowyCP* bill = nullptr;
  std::vector<LONG> stages;
};

TEST_F(BillWindow, OpeningShowsTheContractAndEachEditRecalculatesFromItsStage) {
  CRachunekDlg dlg(item.get(), nullptr);
  spy(dlg);
  // Read before the window opens, to show later that 500 was not already the transfer amount.
  const int64_t transferBefore = amount(L"ru_Przelew");
  ScriptedUser user;
  user.Do(L"opening",
          [&](ui::CDialog& d) {
            EXPECT_EQ(d.GetDlgItemText(kEmployee), L"Nowak Jan");
            EXPECT_EQ(d.GetDlgItemText(kContract), L"UCP/5 (na kwotę 1000.5 zł)");
            EXPECT_TRUE(d.GetDlgItem(kExempt)->IsReadOnly());
            EXPECT_FALSE(W(d).IsModified());
            // The base library's look: its read-only colours on a shown amount.
            EXPECT_EQ(CHookSupp::GetVisualStyle(&d), kVisualStyleBase);
            const ui::CtlColorRequest colours = ui::QueryCtlColors(*d.GetDlgItem(16678));
            EXPECT_EQ(colours.back, CBroStock::GetColor(StockColor::ReadOnlyBack, kVisualStyleBase));
            EXPECT_EQ(colours.text, CBroStock::GetColor(StockColor::ReadOnlyText, kVisualStyleBase));
            // Leaving an amount unchanged: nothing recalculated, not modified.
            leave(d, kAmount);
            EXPECT_TRUE(stages.empty());
            EXPECT_FALSE(W(d).IsModified());
          })
      .Type(kAmount, L"2000")
      .Do(L"the contract amount feeds stage 1",
          [&](ui::CDialog& d) {
            leave(d, kAmount);
            // Comparing the whole list also proves that leaving the unchanged box added no entry.
            EXPECT_EQ(stages, std::vector<LONG>{1});
            EXPECT_EQ(amount(L"ru_Kwota"), 2000 * CY_SCALE);
            EXPECT_TRUE(W(d).IsModified());
            EXPECT_NE(d.GetDlgItemText(16669), L"") << "the gross shown again";
          })
      .Type(kAmount, L"-5")
      .Do(L"a negative amount is stored as 0",
          [&](ui::CDialog& d) {
            leave(d, kAmount);
            // The refused sign does not stop the recalculation: -5 becomes 0, which differs from
            // 2000, so a second stage 1 is recorded.
            EXPECT_EQ(stages, (std::vector<LONG>{1, 1}));
            EXPECT_EQ(amount(L"ru_Kwota"), 0);
          })
      .Type(kAmount, L"3000")
      .Do(L"back to 3000", [&](ui::CDialog& d) { leave(d, kAmount); })
      .Type(kTransfer, L"500")
      .Do(L"the transfer feeds stage 7 and survives it",
          [&](ui::CDialog& d) {
            leave(d, kTransfer);
            EXPECT_EQ(stages.back(), 7);
            // The entered amount has to come through the recalculation it started; stage 7 must
            // not put a computed transfer over it.
            EXPECT_EQ(amount(L"ru_Przelew"), 500 * CY_SCALE);
            EXPECT_NE(transferBefore, 500 * CY_SCALE);
          })
      .Type(kIssueDate, L"1850-03-15")
      .Do(L"a year before 1900",
          [&](ui::CDialog& d) {
            // The size is compared, since a recalculation from whichever stage would make the list
            // longer.
            const size_t before = stages.size();
            leave(d, kIssueDate);
            EXPECT_EQ(stages.size(), before);
            // Just the year is replaced, 1850-03-15 becoming 1900-03-15. The corrected date stays
            // in the box, while the bill keeps 2024-06-28, as checked below.
            EXPECT_EQ(d.GetDlgItemText(kIssueDate), L"1900-03-15");
            EXPECT_EQ(d.GetDlgItem(kIssueDate)->GetBalloon().title, kBadDateTitle);
            Variant v;
            bill->GetFieldVariant(L"ru_DataWystawienia", &v);
            EXPECT_EQ(v.date, day(2024, 6, 28));
          })
      .Type(kIssueDate, L"2024-07-01")
      .Do(L"another issue date feeds stage 0",
          [&](ui::CDialog& d) {
            leave(d, kIssueDate);
            EXPECT_EQ(stages.back(), 0);
            leave(d, kIssueDate);
            EXPECT_EQ(stages.back(), 0);
          })
      .Tick(kFlatRate)
      .Do(L"the flat rate feeds stage 0",
          [&](ui::CDialog&) {
            // Starts as false, so a read that leaves it untouched fails the check. Ticking acts at
            // once and needs no focus-lost step.
            bool flat = false;
            bill->GetFieldBool(L"ru_Ryczalt", &flat);
            EXPECT_TRUE(flat);
            EXPECT_EQ(stages.back(), 0);
          })
      .Choose(kCategory, L"Biuro")
      .Type(kNumber, L"R/2")
      .Do(L"number", [&](ui::CDialog& d) { leave(d, kNumber); })
      .Press(IDOK)
      .Answer(IDYES, L"limit rachunków ryczałtowych");
  // The script above runs here. Pressing OK brings up the flat-rate limit question, and the
  // scripted yes lets the save go on.
  EXPECT_EQ(dlg.DoModal(), IDOK);
  Variant v;
  bill->GetFieldVariant(L"ru_IdKategorii", &v);
  EXPECT_EQ(v.to_long(), 5);
  bill->GetFieldVariant(L"ru_Numer", &v);
  EXPECT_EQ(v.to_wstring(), L"R/2");
  // Asked once above the flat-rate limit, the bill is saved.
  EXPECT_EQ(count(L"SELECT COUNT(*) FROM pl_RachunekDoUmowyCP WHERE ru_Numer = N'R/2' AND ru_Ryczalt = 1 AND "
                  L"ru_IdKategorii = 5"),
            1);
}

TEST_F(BillWindow, TheIncomeYearIsRequiredAndLimited) {
  CRachunekDlg dlg(item.get(), nullptr);
  ScriptedUser user;
  user.Type(kYear, L"")
      .Press(IDOK)
      .Do(L"empty",
          [](ui::CDialog& d) {
            // front() on an empty list is undefined, hence ASSERT. Inside a lambda it leaves just
            // this step, and the script carries on.
            ASSERT_FALSE(W(d).GetErrors().empty());
            EXPECT_EQ(W(d).GetErrors().front().strMessage, kYearRequired);
          })
      .Type(kYear, L"2101")
      .Press(IDOK)
      .Do(L"2101",
          [](ui::CDialog& d) {
            EXPECT_TRUE(W(d).HasErrorMark(kYear));
            ASSERT_FALSE(W(d).GetErrors().empty());
            EXPECT_EQ(W(d).GetErrors().front().strMessage, L"Wartość musi się mieścić w zakresie od 1900 do 2100.");
          })
      .SpinUp(kYearSpin)
      .Do(L"the spin holds the year at 2100",
          [](ui::CDialog& d) {
            auto* spin = d.GetDlgItemAs<ui::CSpinButtonCtrl>(kYearSpin);
            ASSERT_NE(spin, nullptr);
            EXPECT_EQ(spin->GetBuddy(), d.GetDlgItem(kYear));
            int low = 0, high = 0;
            spin->GetRange(low, high);
            EXPECT_EQ(low, 1900);
            EXPECT_EQ(high, 2100);
            // The box still held 2101 when the spin was pressed, so the step up ends at the upper
            // limit instead of 2102.
            EXPECT_EQ(d.GetDlgItemText(kYear), L"2100");
          })
      .SpinDown(kYearSpin, 76)
      .Press(IDOK);
  // The 76 steps down lead from 2100 to 2024, a year within the range, so this OK is accepted.
  EXPECT_EQ(dlg.DoModal(), IDOK);
  // The query has no WHERE and relies on this bill being the one row in the table.
  EXPECT_EQ(scalar(L"SELECT ru_RokPrzychodu FROM pl_RachunekDoUmowyCP").to_long(), 2024) << "saved on OK";
}

TEST_F(BillWindow, AFailedRecalculationIsShownAndBlocksOK) {
  CRachunekDlg dlg(item.get(), nullptr);
  // OK then closes the window without storing the bill, yet the check for a failed recalculation
  // still has to refuse it.
  dlg.SetSaveOnOK(false);
  // Captured by reference, so steps can switch the outcome while the window is open.
  bool fail = true;
  dlg.Editing().SetCalculate([&](LONG stage) {
    return fail ? com::set_error_info(E_FAIL, L"Brak stawek.") : bill->Calculate(stage);
  });
  // Used after a failure in the window and after one in a page, to show that both are told alike.
  // Clearing the sink makes the second use depend on a new message.
  auto toldAsThePayoutsIs = [&](ui::CDialog&) {
    ASSERT_FALSE(instance->sink().messages().empty());
    const auto& told = instance->sink().messages().back();
    EXPECT_EQ(told.title, L"Rachunki.");
    EXPECT_EQ(told.text, L".\nBrak stawek.");
    instance->sink().clear();
  };
  ScriptedUser user;
  user.Type(kAmount, L"1500")
      .Do(L"leave", [](ui::CDialog& d) { leave(d, kAmount); })
      .Answer(IDOK, L"Brak stawek.")
      .Do(L"told", toldAsThePayoutsIs)
      .Press(IDOK)
      .Answer(IDOK, L"nie został przeliczony")
      .Do(L"still open", [&](ui::CDialog& d) { EXPECT_FALSE(d.IsEnded()); })
      .Type(kAmount, L"1600")
      .Do(L"a good recalculation", [&](ui::CDialog& d) {
        // Lets exactly one recalculation succeed. The flag goes back to true at once so that the
        // page opened next fails again.
        fail = false;
        leave(d, kAmount);
        fail = true;
        EXPECT_FALSE(W(d).Editing().LastFailed());
      })
      .Press(kLinkNet)
      .Type(16751, L"5")
      .Do(L"a page's failure counts too", [](ui::CDialog& p) { p.GetDlgItem(16751)->NotifyParent(EN_KILLFOCUS); })
      .Answer(IDOK, L"Brak stawek.")
      .Do(L"told from the page", toldAsThePayoutsIs)
      .Press(kPageClose)
      .Press(IDOK)
      .Answer(IDOK, L"nie został przeliczony")
      .Do(L"still open again",
          [&](ui::CDialog& d) {
            EXPECT_FALSE(d.IsEnded());
            // Switching the flag does not lift the block by itself; the failure is kept until the
            // date step below recalculates successfully.
            fail = false;
          })
      .Type(kIssueDate, L"2024-07-01")
      .Do(L"the window's own recalculation succeeds", [](ui::CDialog& d) { leave(d, kIssueDate); })
      .Press(IDOK);
  EXPECT_EQ(dlg.DoModal(), IDOK);
}

TEST_F(BillWindow, Right69RefusedDisablesTheFlatRateWithAWarning) {
  // The row refuses right 69, the value of kRightFlatRate, and its message is the text expected in
  // the control's info icon.
  exec(L"INSERT INTO host_Uprawnienie (hu_Rodzaj, hu_Numer, hu_Dozwolone, hu_Komunikat) VALUES (0, 69, 0, "
       L"N'Brak prawa do rachunków ryczałtowych.')");
  CRachunekDlg dlg(item.get(), nullptr);
  ScriptedUser user;
  user.Do(L"look", [](ui::CDialog& d) {
        ui::CWnd* flat = d.GetDlgItem(kFlatRate);
        EXPECT_FALSE(flat->IsWindowEnabled());
        EXPECT_EQ(GetInfoIconTitle(flat), L"Uwaga!");
        EXPECT_EQ(flat->GetInfoIcon().text, L"Brak prawa do rachunków ryczałtowych.");
      })
      .Cancel();
  dlg.DoModal();
}

TEST_F(BillWindow, ThePagesOverrideTheirAmountsAndTheTaxPageFollowsTheFlatRate) {
  CRachunekDlg dlg(item.get(), nullptr);
  spy(dlg);
  std::vector<UINT> opened;
  // Notes which page a link opened and still runs it modally, so the script's next steps land in
  // the page.
  dlg.SetPageRunner([&](CRachunekPageDlg& page) {
    opened.push_back(page.TemplateId());
    return page.DoModal();
  });
  ScriptedUser user;
  user.Press(kLinkEmployeeZus)
      .Type(16686, L"50")
      .Do(L"pension of the employee feeds stage 2",
          [&](ui::CDialog& p) {
            p.GetDlgItem(16686)->NotifyParent(EN_KILLFOCUS);
            EXPECT_EQ(stages, std::vector<LONG>{2});
            EXPECT_EQ(amount(L"ru_ZUSEmer1Prac"), 50 * CY_SCALE);
          })
      .Press(kPageClose)
      .Do(L"the window shows the new total",
          [&](ui::CDialog& d) {
            EXPECT_TRUE(W(d).IsModified());
            // Compared with the bill's own total formatted to two decimals, so the test checks the
            // reload after the page closes without fixing a figure.
            EXPECT_EQ(d.GetDlgItemText(16668), ui::CCurrencyEdit::Format(CY{amount(L"ru_ZUSPrac")}, 2));
          })
      .Press(kLinkTax)
      .Do(L"the tax page",
          [&](ui::CDialog& p) {
            // Checked before the flat rate is ticked, as the counterpart to the disabled cost
            // controls further down.
            EXPECT_TRUE(p.GetDlgItem(CRachunek_PodatekDlg::kCostPercent)->IsWindowEnabled());
            // The box shows the difference of two bill columns, so it has no single column to
            // compare with.
            EXPECT_EQ(p.GetDlgItemText(CRachunek_PodatekDlg::kTaxableHealthBase),
                      ui::CCurrencyEdit::Format(CY{amount(L"ru_PodstUbZdr") - amount(L"ru_PodstUbZdrZeZwolnionych")},
                                                2));
          })
      .Press(kPageClose)
      .Tick(kFlatRate)
      .Press(kLinkTax)
      .Do(L"flat rate: no costs",
          [&](ui::CDialog& p) {
            for (UINT id : {CRachunek_PodatekDlg::kCostPercent, CRachunek_PodatekDlg::kCosts,
                            CRachunek_PodatekDlg::kCostPercentLabel, CRachunek_PodatekDlg::kCostsLabel})
              EXPECT_FALSE(p.GetDlgItem(id)->IsWindowEnabled()) << id;
          })
      .Press(kPageClose)
      .Press(kLinkNet)
      .Type(16751, L"12,34")
      .Do(L"the second health feeds stage 6",
          [&](ui::CDialog& p) {
            p.GetDlgItem(16751)->NotifyParent(EN_KILLFOCUS);
            EXPECT_EQ(stages.back(), 6);
            // The comma is the decimal separator: 12,34 is stored as 12.34 * 10000 = 123400.
            EXPECT_EQ(amount(L"ru_UbezpZdrowotne2"), 123400);
          })
      .Press(kPageClose)
      .Cancel();
  dlg.DoModal();
  // 16638 appears twice because the tax page is opened before and after the flat rate is ticked.
  EXPECT_EQ(opened, (std::vector<UINT>{16637, 16638, 16638, 16639}));
}

TEST_F(BillWindow, AShownBillKeepsItsLinksAndItsPagesAreReadOnly) {
  // The bill must be saved first, so that a second object can load it by id. That object is
  // neither new nor in edit, which makes the window read-only.
  ASSERT_EQ(item->Save(), S_OK) << ui::Utf8(com::take_error_description());
  ComPtr<IPtxItem> shown;
  ASSERT_EQ(CoCreateInstance(CLSID_CoRachunekDoUmowyCP, nullptr, CLSCTX_ALL, IID_IPtxItem, shown.put_void()), S_OK);
  Variant id;
  bill->GetFieldVariant(L"ru_Id", &id);
  ASSERT_EQ(shown->Load(provider(), id), S_OK);
  CRachunekDlg dlg(shown.get(), nullptr);
  ScriptedUser user;
  user.Do(L"look",
          [](ui::CDialog& d) {
            EXPECT_FALSE(d.GetDlgItem(kAmount)->IsWindowEnabled());
            for (UINT id : {kYear, kYearSpin}) EXPECT_FALSE(d.GetDlgItem(id)->IsWindowEnabled()) << id;
            // The links stay enabled because they change nothing themselves; the pages they open
            // apply the read-only rule.
            for (UINT link : {kLinkEmployeeZus, kLinkEmployerZus, kLinkTax, kLinkNet})
              EXPECT_TRUE(d.GetDlgItem(link)->IsWindowEnabled()) << link;
          })
      .Press(kLinkNet)
      .Do(L"the page",
          [](ui::CDialog& p) {
            EXPECT_FALSE(p.GetDlgItem(16751)->IsWindowEnabled());
            EXPECT_TRUE(p.GetDlgItem(kPageClose)->IsWindowEnabled());
          })
      .Press(kPageClose)
      .Cancel();
  dlg.DoModal();
}

TEST_F(BillWindow, TheBillsShowDialogHookOpensTheWindow) {
  ScriptedUser user;
  user.Do(L"look", [](ui::CDialog& d) { EXPECT_EQ(d.GetWindowText(), L"Rachunek do umowy cywilnoprawnej"); })
      .Cancel();
  // The call is modal, so the script has to be queued before it. The window's result comes back
  // through the hook unchanged.
  EXPECT_EQ(bill->ShowDialog(nullptr), IDCANCEL);
}

}  // namespace
}  // namespace vedor::payroll

namespace vedor::payroll {
namespace {

TEST_F(BillWindow, ACategoryAddedThroughTheButtonJoinsTheListSelected) {
  CRachunekDlg dlg(item.get(), nullptr);
  // Concerns the bill window alone. The OK pressed in this script belongs to the category dialog,
  // which does write its row, as the query below shows.
  dlg.SetSaveOnOK(false);
  ScriptedUser user;
  user.Do(L"bound",
          [](ui::CDialog& d) {
            CBroAddButton& b = W(d).AddCategoryButton();
            EXPECT_EQ(b.GetCombo(), d.GetDlgItem(kCategory)->GetSafeHwnd());
            EXPECT_TRUE(b.GetClass() == CLSID_HostCategories);
          })
      .Press(kAddCategory)
      .Type(host::dictionaries::kNameCtrl, L"Zlecenia")
      .Press(IDOK)
      .Do(L"joined and selected",
          [&](ui::CDialog& d) {
            auto* list = d.GetDlgItemAs<ui::CItemListWnd>(kCategory);
            // Without a selection the index would be negative and unusable in the calls that
            // follow, so the step stops here.
            ASSERT_GE(list->GetCurSel(), 0);
            EXPECT_EQ(list->GetLBText(list->GetCurSel()), L"Zlecenia");
            const LONG added = scalar(L"SELECT kat_Id FROM sl_Kategoria WHERE kat_Nazwa = N'Zlecenia'").to_long();
            // The list entry carries the category's database id, which is what the bill stores.
            // The bill has it as soon as the entry is added, before OK.
            EXPECT_EQ(static_cast<LONG>(list->GetItemData(list->GetCurSel())), added);
            Variant v;
            bill->GetFieldVariant(L"ru_IdKategorii", &v);
            EXPECT_EQ(v.to_long(), added);
          })
      .Cancel();
  dlg.DoModal();
}

// The bill's window, as its object opens it, and each of its pages, as its
// link opens it, ask the help for the bill's topic.
TEST_F(BillWindow, TheWindowAndItsPagesAskHelpForTheBillsTopic) {
  host::testing::ScratchHelp help;
  // The temporary interface pointer lives until the end of the statement, so it holds the object
  // for the whole modal call.
  auto open = [this] { item.query<IPtxItemView>()->OpenView(nullptr, provider()); };
  // The link is captured by value because the returned lambda outlives this call.
  auto page = [](UINT link) { return [link](ui::ScriptDriver& u) { u.Press(link); }; };
  // Hides the fixture's leave within this test: it closes the page first and then cancels the
  // window beneath it.
  auto leave = [](ui::ScriptDriver& u) { u.Press(kPageClose).Cancel(); };
  // The first case gives no page steps, so help is asked from the bill window itself; the others
  // first open a page through its link.
  const host::testing::HelpCase cases[] = {
      {"bill window", open, L"Rachunek_do_umowy_cywilnoprawnej"},
      {"employee's contributions page", open, L"Rachunek_do_umowy_cywilnoprawnej", page(kLinkEmployeeZus), leave},
      {"tax page", open, L"Rachunek_do_umowy_cywilnoprawnej", page(kLinkTax), leave},
      {"net page", open, L"Rachunek_do_umowy_cywilnoprawnej", page(kLinkNet), leave},
  };
  for (const auto& c : cases) host::testing::ExpectHelpOfWindow(help, c);
}

}  // namespace
}  // namespace vedor::payroll
