#include <gtest/gtest.h>

#include "host/payroll/components.h"
#include "host/itf/payroll.h"
#include "payroll/generators/generators_testing.h"
#include "payroll/genwizard/genwizard_testing.h"
#include "payroll/genwizard/sheet.h"
#include "payroll/ui/lookup.h"
#include "platform/ui/controls.h"
#include "platform/ui/testing.h"
#include "varimo/fillers.h"
#include "varimo/sqltext.h"

namespace payroll::genwizard {
namespace {
namespace chosen {

using com::ComPtr;
using com::Variant;
using payroll::generators::testing::Day;
using payroll::generators::testing::SqlDay;
using ::ui::CDialog;
using ::ui::testing::ScriptedUser;

// The reference cast throws std::bad_cast when the dialog on top is not the sheet. Steps that run
// while "Dodaj umowy" is open therefore have to use the plain dialog they are given.
CWyplatyGenSheet& Wizard(CDialog& d) { return dynamic_cast<CWyplatyGenSheet&>(d); }

// Keeps process-wide settings (class registrations, the host's answer, the report runner) in step
// with one test's life: SetUp puts them in place after the base fixture, and TearDown undoes them
// before it.
class ChosenComponentsWizard : public payroll::generators::testing::GeneratorFixture {
 protected:
  void SetUp() override {
    GeneratorFixture::SetUp();
    // Id 1 is the one most sheets below get as their fourth argument. Its name is what the
    // parameters page shows, and the finished list is looked for under lp_IdDefinicjiLP = 1.
    Template(1, L"Alfa", 10, 115, 120);
    adamski = PaySet(L"Adamski", 0);
    borowski = PaySet(L"Borowski", 0);
    cichy = PaySet(L"Cichy", 0);
    // The registration cookies are gathered in one vector, together with the lookup's below,
    // because TearDown needs every one of them to revoke the classes.
    for (DWORD c : host::payroll::register_payroll_classes()) own.push_back(c);
    // Pressing Add on the components page creates this object instead of a real lookup window. It
    // answers with component 3 at once, which is why the scripts have no step for choosing a
    // component.
    own.push_back(com::register_class(payroll::ui::CLSID_CoSkladnikLookup, L"", L"", [](REFIID r, void** p) {
      return com::create_instance<payroll::genwizard::testing::FixedChoice>(nullptr, r, p, std::vector<LONG>{3});
    }));
    // No value means that the host's list closes without a choice. A test that wants contracts
    // from it has to set them before the script presses Add.
    host::payroll::choose_contracts(std::nullopt);
    // The runner does nothing, so a finished generation does not stop at a report window that no
    // script step would close.
    payroll::generators::SetReportWindowRunner([](payroll::generators::CWyplatyGenRaportDlg&) {});
  }
  // The classes are revoked while the base fixture is still up. The host's answer is reset here as
  // well as in SetUp, so a choice made by one test does not reach tests outside this fixture.
  void TearDown() override {
    payroll::generators::SetReportWindowRunner({});
    host::payroll::choose_contracts(std::nullopt);
    for (DWORD c : own) com::revoke_class(c);
    own.clear();
    GeneratorFixture::TearDown();
  }
  ComPtr<IUnknown> host() { return ComPtr<IUnknown>(provider()); }
  // A set drops order and repeats, so comparisons made with it tell which ids are in the grid, not
  // how many rows carry them.
  static std::set<LONG> Ids(CBaseCnt& cnt) { return payroll::genwizard::testing::GridIds(cnt); }
  // "status:amount" of each value row of the contract, "-" for no amount.
  static std::wstring Value(CWyplatyGen_PpSpWartosci& page, LONG contract) {
    // This walks the page's own recordset, so a successful read leaves that recordset on the row
    // found. The first row of the contract ends the search, which is enough here because the tests
    // use a single component and so have one value row per contract. An empty result means no such
    // row, which differs from "0:-", a row without an amount.
    db::Recordset* rs = page.Container().GetMainRecordset();
    if (!rs || rs->RecordCount() <= 0) return L"";
    for (rs->MoveFirst(); !rs->EndOfFile(); rs->MoveNext()) {
      if (rs->Fields()->Item(L"IdUmowy")->Value().to_long() != contract) continue;
      const Variant amount = rs->Fields()->Item(L"Wartosc")->Value();
      return rs->Fields()->Item(L"Status")->Value().to_wstring() + L":" +
             (amount.is_empty_or_null() ? L"-" : amount.to_wstring());
    }
    return L"";
  }
  // Edits need a grid row number, while the tests know contracts only by id. Searching the grid
  // keeps them free of any assumption about row order; -1 means no grid or no such contract.
  static int RowOf(CWyplatyGen_PpSpWartosci& page, LONG contract) {
    CBaseGrid* grid = page.Container().GetGrid();
    for (int r = 0; grid && r < grid->GetDataRowCount(); ++r) {
      Variant v;
      if (grid->GetValueFromRow(r, L"IdUmowy", &v) && v.to_long() == contract) return r;
    }
    return -1;
  }
  // The date comes in as ready SQL text from SqlDay and is spliced in unquoted, while the
  // department is a bare name quoted here. The static counter gives ids from 101 upwards and is
  // not reset between tests, so no id repeats within a run.
  void Position(LONG contract, const wchar_t* department, const std::wstring& from) {
    static LONG next = 100;
    exec(L"INSERT INTO plb_UmowaDzialStanowisko (udz_Id, udz_IdUmowy, udz_Dzial, udz_DataOd) VALUES (" +
         std::to_wstring(++next) + L", " + std::to_wstring(contract) + L", N'" + department + L"', " + from + L")");
  }
  // A payout needs a list to belong to, so one of each is written, both under the same id,
  // starting at 701. The list is dated 31 March 2025, the day Found asks about. With main false
  // the payout is still written, but with wyp_RozliczaECP = 0, which makes it count as an
  // additional one.
  void MainPayoutInMarch(LONG contract, bool main) {
    static LONG next = 700;
    ++next;
    exec(L"INSERT INTO plb_ListaPlac (lp_Id, lp_Numer, lp_Tytul, lp_Miesiac, lp_DataWyplaty, lp_Zatwierdzona) "
         L"VALUES (" + std::to_wstring(next) + L", N'X', N'X', " + SqlDay(2025, 3, 31) + L", " + SqlDay(2025, 3, 31) +
         L", 0)");
    exec(L"INSERT INTO plb_Wyplata (wyp_Id, wyp_IdListyPlac, wyp_IdUmowy, wyp_IdZestawu, wyp_RozliczaECP) VALUES (" +
         std::to_wstring(next) + L", " + std::to_wstring(next) + L", " + std::to_wstring(contract) + L", 1, " +
         (main ? L"1" : L"0") + L")");
  }
  // Runs the query text that AddContractsQuery builds for 31 March 2025 and reads the ids from its
  // first column. Modes and ways are passed on untouched: mode 1 limits to the department, way 1
  // to contracts without a payout of the kind that main tells.
  std::set<LONG> Found(LONG departmentMode, LONG department, LONG way, bool main) {
    auto rs = connection->Execute(
        AddContractsQuery(Day(2025, 3, 31), departmentMode, department, way, main));
    std::set<LONG> ids;
    for (; !rs->EndOfFile(); rs->MoveNext()) ids.insert(rs->Fields()->Item(LONG{0})->Value().to_long());
    return ids;
  }

  std::vector<DWORD> own;
  // Contract ids returned by PaySet in SetUp; the tests compare against these and do not assume
  // particular numbers.
  LONG adamski = 0, borowski = 0, cichy = 0;
};

// Goes from the header to Finish once. The selection shrinks and grows on the way: one contract
// from the host's list, two more through "Dodaj umowy", one removed, so two payouts are made at
// the end.
TEST_F(ChosenComponentsWizard, ANewListOfChosenComponentsThroughEveryPage) {
  FakePayouts();
  CWyplatyGenSheet sheet(2, host(), kNoId, 1, kNoId);
  ASSERT_EQ(sheet.GetSetupResult(), S_OK) << com::take_error_description();
  // Set before the modal loop starts, as the host's list is opened from within it and takes its
  // answer from here.
  host::payroll::choose_contracts(std::vector<LONG>{adamski});
  ScriptedUser user;
  user.Do(L"the header, with the income year offered",
          [&](CDialog& d) {
            EXPECT_EQ(Wizard(d).GetActiveIndex(), 0);
            EXPECT_TRUE(Wizard(d).NewListPage().GetDlgItem(ctl::kOtherYear)->IsWindowVisible());
          })
      .Press(ID_WIZNEXT)
      .Do(L"the parameters",
          [&](CDialog& d) {
            auto& s = Wizard(d);
            ASSERT_EQ(s.GetActivePage(), &s.ParamsPage());
            EXPECT_EQ(s.GetWizardButtons(), static_cast<DWORD>(PSWIZB_BACK | PSWIZB_NEXT));
            EXPECT_TRUE(s.ParamsPage().GetDlgItem(ctl::kMainPayout)->IsWindowEnabled());
            EXPECT_EQ(s.ParamsPage().GetDlgItemText(ctl::kTemplateName), L"Alfa");
          })
      .Tick(ctl::kMainPayout)
      .Tick(ctl::kOvertime)
      .Tick(ctl::kMinimum)
      .Untick(ctl::kMainPayout)
      .Do(L"overtime follows the main payout",
          [&](CDialog& d) {
            // Overtime was ticked while the main payout was still on. Taking the main payout off
            // has to clear that tick as well as disable the box, or a disabled box would still
            // carry a choice.
            auto* overtime = Wizard(d).ParamsPage().GetDlgItemAs<::ui::CButton>(ctl::kOvertime);
            EXPECT_FALSE(overtime->IsWindowEnabled());
            EXPECT_EQ(overtime->GetCheck(), BST_UNCHECKED);
          })
      .Press(ID_WIZNEXT)
      .Do(L"the contracts",
          [&](CDialog& d) {
            auto& s = Wizard(d);
            ASSERT_EQ(s.GetActivePage(), &s.ContractsPage());
            EXPECT_EQ(s.GetWizardButtons(), static_cast<DWORD>(PSWIZB_BACK | PSWIZB_NEXT));
            // Both start as the opposite of what is expected, so a getter that writes nothing
            // fails the checks below.
            VARIANT_BOOL minimum = VARIANT_FALSE, main = VARIANT_TRUE;
            auto sp = s.GetActiveGenerator().query<IGeneratorWyplat_FromSP>();
            sp->get_UzupelniacDoMinimalnej(&minimum);
            sp->get_RozliczacECP(&main);
            EXPECT_EQ(minimum, VARIANT_TRUE);
            EXPECT_EQ(main, VARIANT_FALSE);
            EXPECT_TRUE(Ids(s.ContractsPage().Container()).empty());
          })
      .Press(ctl::kAdd)
      .Do(L"the contract chosen in the host's list",
          [&](CDialog& d) {
            EXPECT_EQ(Ids(Wizard(d).ContractsPage().Container()), (std::set<LONG>{adamski}));
            // The recorded calls show that the host's list was opened exactly once and with which
            // outcome, which the grid alone could not tell.
            const auto shown = host::payroll::calls(CLSID_HostEmploymentContractSelection, IID_IPtxView, 5);
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0].answer, L"1 chosen");
          })
      .Press(ctl::kAddAll)
      .Do(L"the additional-payout wording",
          [&](CDialog& d) {
            // The dialog on top is now "Dodaj umowy". The main payout was unticked two pages
            // earlier, so the wording offers contracts without an additional payout, and the
            // department list stays disabled while all departments are selected.
            EXPECT_EQ(d.GetWindowText(), L"Dodaj umowy");
            EXPECT_EQ(d.GetDlgItemText(ctl::kWithoutPayout), L"umowy bez wypłaty d&odatkowej");
            EXPECT_FALSE(d.GetDlgItem(ctl::kDepartment)->IsWindowEnabled());
          })
      .Press(IDOK)
      .Answer(IDOK, L"Liczba dodanych umów: 2 (z 3).")
      .Do(L"the refused one counted",
          [&](CDialog& d) {
            // The query finds all three contracts, but adamski is already in the grid and is not
            // added again. That gives the message "2 (z 3)" and still one entry for each contract.
            EXPECT_EQ(Ids(Wizard(d).ContractsPage().Container()), (std::set<LONG>{adamski, borowski, cichy}));
            auto& page = Wizard(d).ContractsPage();
            // Remove acts on the current row, so cichy's row is made current first. Adamski and
            // borowski go on to the next pages.
            page.Container().GetGrid()->SetCurrentRow(page.Container().GetGrid()->FindRow(Variant(int32_t{cichy})));
          })
      .Press(ctl::kRemove)
      .Press(ID_WIZNEXT)
      .Do(L"the components", [&](CDialog& d) { EXPECT_EQ(Wizard(d).GetActivePage(), &Wizard(d).ComponentsPage()); })
      .Press(ctl::kAdd)
      .Do(L"Premia chosen",
          [&](CDialog& d) { EXPECT_EQ(Ids(Wizard(d).ComponentsPage().Container()), (std::set<LONG>{3})); })
      .Press(ID_WIZNEXT)
      .Do(L"a value for each contract and component", [&](CDialog& d) {
        auto& s = Wizard(d);
        auto& page = s.ValuesPage();
        ASSERT_EQ(s.GetActivePage(), &page);
        EXPECT_EQ(s.GetWizardButtons(), static_cast<DWORD>(PSWIZB_BACK | PSWIZB_FINISH));
        // Two contracts times one component make two value rows.
        ASSERT_EQ(page.Container().GetGrid()->GetDataRowCount(), 2);
        EXPECT_EQ(Value(page, adamski), L"0:-");
        // Column 6 takes the status and column 7 the amount. Borowski gets status 2, which leaves
        // the component out. Adamski's amount is typed with a space between thousands and a
        // decimal comma, is read as 1234.5 and turns the status from 0 to 1.
        EXPECT_TRUE(page.EndEdit(RowOf(page, borowski), 6, L"2"));
        EXPECT_TRUE(page.EndEdit(RowOf(page, adamski), 7, L"1 234,50"));
        EXPECT_EQ(Value(page, adamski), L"1:1234.5");
        EXPECT_EQ(count(L"SELECT COUNT(*) FROM plb_ListaPlac"), 0) << "nothing is written before Finish";
      })
      .Press(ID_WIZFINISH);
  EXPECT_EQ(sheet.DoModal(), kFinished);
  EXPECT_EQ(count(L"SELECT COUNT(*) FROM plb_ListaPlac WHERE lp_IdDefinicjiLP = 1"), 1);
  ASSERT_EQ(payroll::generators::testing::FakePayout::made.size(), 2u);
  // The minimum is the only switch still ticked, hence the single 1 at the end of the string. A
  // value reads component, name, status and then the amount; with status 2 there is no amount, so
  // borowski's ends after the status.
  for (const auto& m : payroll::generators::testing::FakePayout::made) {
    EXPECT_EQ(m.switches, L"0000001");
    EXPECT_EQ(m.values, std::vector<std::wstring>{m.source == adamski ? L"3:Premia:1:1234.5" : L"3:Premia:2"});
  }
}

// The contracts and components grids' menus: the components' has no
// "Dodaj zbiorczo"; without a row only the adds are enabled; the chosen
// command runs on the clicked row.
TEST_F(ChosenComponentsWizard, TheContractAndComponentGridsContextMenus) {
  CWyplatyGenSheet sheet(2, host(), kNoId, 1, kNoId);
  ASSERT_EQ(sheet.GetSetupResult(), S_OK) << com::take_error_description();
  host::payroll::choose_contracts(std::vector<LONG>{borowski});
  ::ui::testing::MenuWatchingUser user;
  // Two Next presses pass the header and the parameters with what they offer. A right click
  // without a row number hits the grid while it is empty, and one with row 0 hits the first entry,
  // so each grid's menu is seen in both states.
  user.Press(ID_WIZNEXT)
      .Press(ID_WIZNEXT)
      .Do(L"the contracts",
          [&](CDialog& d) {
            ASSERT_EQ(Wizard(d).GetActivePage(), &Wizard(d).ContractsPage());
            EXPECT_TRUE(Ids(Wizard(d).ContractsPage().Container()).empty());
          })
      .RightClick(ctl::kGrid)
      .ChooseMenuItem(cmd::kAdd)
      .Do(L"the chosen contract",
          [&](CDialog& d) { EXPECT_EQ(Ids(Wizard(d).ContractsPage().Container()), (std::set<LONG>{borowski})); })
      .RightClick(ctl::kGrid, 0)
      .ChooseMenuItem(cmd::kRemove)
      .Do(L"removed", [&](CDialog& d) { EXPECT_TRUE(Ids(Wizard(d).ContractsPage().Container()).empty()); })
      .Press(ID_WIZNEXT)
      .RightClick(ctl::kGrid)
      .ChooseMenuItem(cmd::kAdd)
      .Do(L"Premia chosen",
          [&](CDialog& d) {
            ASSERT_EQ(Wizard(d).GetActivePage(), &Wizard(d).ComponentsPage());
            EXPECT_EQ(Ids(Wizard(d).ComponentsPage().Container()), (std::set<LONG>{3}));
          })
      .RightClick(ctl::kGrid, 0)
      .ChooseMenuItem(cmd::kRemoveAll)
      .Do(L"none", [&](CDialog& d) { EXPECT_TRUE(Ids(Wizard(d).ComponentsPage().Container()).empty()); })
      .Cancel();
  EXPECT_NE(sheet.DoModal(), kFinished);
  using States = std::map<UINT, bool>;
  // Maps from command to enabled state. The components' maps have no kAddAll entry at all, as
  // against an entry that is false: a missing command and a disabled one are told apart.
  const States contractsNone{{cmd::kAdd, true}, {cmd::kAddAll, true}, {cmd::kRemove, false},
                             {cmd::kRemoveAll, false}, {cmd::kShow, false}},
      contractsRow{{cmd::kAdd, true}, {cmd::kAddAll, true}, {cmd::kRemove, true}, {cmd::kRemoveAll, true},
                   {cmd::kShow, true}},
      componentsNone{{cmd::kAdd, true}, {cmd::kRemove, false}, {cmd::kRemoveAll, false}, {cmd::kShow, false}},
      componentsRow{{cmd::kAdd, true}, {cmd::kRemove, true}, {cmd::kRemoveAll, true}, {cmd::kShow, true}};
  // One map is recorded for each right click, in click order. Comparing whole vectors makes an
  // extra, missing or wrongly enabled command fail.
  EXPECT_EQ(user.shown, (std::vector<States>{contractsNone, contractsRow, componentsNone, componentsRow}));
}

// The income year's spin: shown with the row, it steps within 1900 to 2100
// and the stepped year goes to the new list on Next.
TEST_F(ChosenComponentsWizard, TheIncomeYearsSpin) {
  CWyplatyGenSheet sheet(2, host(), kNoId, 1, kNoId);
  ASSERT_EQ(sheet.GetSetupResult(), S_OK) << com::take_error_description();
  // The control is looked up again at each step, as these lambdas are written before the sheet has
  // any windows.
  auto spin = [](CDialog& d) { return Wizard(d).NewListPage().GetDlgItemAs<::ui::CSpinButtonCtrl>(ctl::kSpin); };
  auto year = [](CDialog& d) { return Wizard(d).NewListPage().GetDlgItemText(ctl::kIncomeYear); };
  ScriptedUser user;
  user.Do(L"hidden with the row",
          [&](CDialog& d) {
            ASSERT_NE(spin(d), nullptr);
            EXPECT_FALSE(spin(d)->IsWindowVisible());
          })
      .Tick(ctl::kOtherYear)
      .Do(L"shown beside the year",
          [&](CDialog& d) {
            ASSERT_NE(spin(d), nullptr);
            EXPECT_TRUE(spin(d)->IsWindowVisible());
            EXPECT_EQ(spin(d)->GetBuddy(), Wizard(d).NewListPage().GetDlgItem(ctl::kIncomeYear));
            int low = 0, high = 0;
            spin(d)->GetRange(low, high);
            EXPECT_EQ(std::pair(low, high), std::pair(1900, 2100));
          })
      .SpinUp(ctl::kSpin, 200)
      .Do(L"held at 2100", [&](CDialog& d) { EXPECT_EQ(year(d), L"2100"); })
      .SpinDown(ctl::kSpin, 300)
      .Do(L"held at 1900", [&](CDialog& d) { EXPECT_EQ(year(d), L"1900"); })
      .SpinUp(ctl::kSpin, 124)
      .Press(ID_WIZNEXT)
      .Do(L"the year given to the list",
          [&](CDialog& d) {
            ASSERT_EQ(Wizard(d).GetActivePage(), &Wizard(d).ParamsPage());
            auto data = Wizard(d).GetActiveGenerator().query<IListaPlacDane>();
            ASSERT_TRUE(data);
            Variant y;
            ASSERT_EQ(data->get_RokPrzychodu(&y), S_OK);
            // The range is 200 years wide, so 200 steps up reach 2100 from any year in it, and 300
            // down from there stop at 1900. The last 124 steps then give 1900 + 124 = 2024. Steps
            // beyond a limit must be dropped, not remembered, or this sum would not hold.
            EXPECT_EQ(y.to_long(), 2024);
          })
      .Cancel();
  sheet.DoModal();
}

TEST_F(ChosenComponentsWizard, APaySetTemplateIdOfNoValueReachesTheGeneratorAsNull) {
  // Template 7 has a deliberate mix of switches, so the parameters page can be checked for boxes
  // that must be on and boxes that must be off. Its one component is 3.
  exec(L"INSERT INTO plb_SzablonZP (zpl_Id, zpl_Nazwa, zpl_RozliczacECP, zpl_RozliczacNadgodziny, "
       L"zpl_RozliczacAkordy, zpl_RozliczacProwizje, zpl_RozliczacNaliczeniaPotracenia, "
       L"zpl_RozliczacPotraceniaKomornicze, zpl_UzupelniacDoMinimalnej) VALUES (7, N'Premie', 0, 0, 1, 0, 1, 1, 1)");
  exec(L"INSERT INTO plb_SzablonZPSkladnik (szsk_Id, szsk_IdSzablonu, szsk_IdSkladnika) VALUES (1, 7, 3)");
  // List 60 is the existing list that the sheets of mode 3 add to.
  exec(L"INSERT INTO plb_ListaPlac (lp_Id, lp_Numer, lp_Tytul, lp_Miesiac, lp_DataWyplaty, lp_IdDefinicjiLP, "
       L"lp_Zatwierdzona) VALUES (60, N'S/1', N'T', " + SqlDay(2025, 3, 31) + L", " + SqlDay(2025, 3, 31) + L", 1, 0)");
  // Both modes are run with each id, and a new sheet is built every time because the template id
  // is given to the constructor. The generator is asked before any page opens, so this tests the
  // setup alone.
  for (LONG mode : {LONG{2}, LONG{3}}) {
    for (LONG id : {LONG{0}, LONG{-5}, kNoId, LONG{7}}) {
      SCOPED_TRACE(std::to_string(mode) + " " + std::to_string(id));
      CWyplatyGenSheet sheet(mode, host(), 60, 1, id);
      ASSERT_EQ(sheet.GetSetupResult(), S_OK) << com::take_error_description();
      Variant got;
      auto sp = sheet.GetActiveGenerator().query<IGeneratorWyplat_FromSP>();
      ASSERT_EQ(sp->get_IdSzablonuZP(&got), S_OK);
      // A positive id arrives as a VT_I4. The others have to arrive as VT_NULL, not as a number
      // such as 0 or -5 that would pass for an id.
      if (id > 0) {
        ASSERT_EQ(got.vt, VT_I4);
        EXPECT_EQ(got.lVal, id);
      } else {
        EXPECT_EQ(got.vt, VT_NULL);
      }
      // One combination is enough for the pages. Mode 3 opens on the parameters, so two Next
      // presses lead to the components, where mode 2 would need three.
      if (mode != 3 || id != 7) continue;
      // The template's switches on the parameters page, its component on the components page.
      ScriptedUser user;
      user.Do(L"the template's switches",
              [&](CDialog& d) {
                auto& p = Wizard(d).ParamsPage();
                for (UINT box : {ctl::kPieceWork, ctl::kCharges, ctl::kBailiff})
                  EXPECT_EQ(p.GetDlgItemAs<::ui::CButton>(box)->GetCheck(), BST_CHECKED) << box;
                for (UINT box : {ctl::kMainPayout, ctl::kOvertime, ctl::kCommission})
                  EXPECT_EQ(p.GetDlgItemAs<::ui::CButton>(box)->GetCheck(), BST_UNCHECKED) << box;
              })
          .Press(ID_WIZNEXT)
          .Press(ID_WIZNEXT)
          .Do(L"its component",
              [&](CDialog& d) { EXPECT_EQ(Ids(Wizard(d).ComponentsPage().Container()), (std::set<LONG>{3})); })
          .Cancel();
      sheet.DoModal();
    }
  }
}

TEST_F(ChosenComponentsWizard, TheValuesGridTakesOnlyAmountsAndTheThreeStatuses) {
  CWyplatyGenSheet sheet(2, host(), kNoId, 1, kNoId);
  auto sp = sheet.GetActiveGenerator().query<IGeneratorWyplat_FromSP>();
  // The contract and the component go straight into the generator, so the script only has to press
  // Next four times to reach the values page with one row on it.
  ASSERT_EQ(sp->DodajUmowe(adamski), S_OK);
  ASSERT_EQ(sp->DodajSkladnik(3), S_OK);
  ScriptedUser user;
  user.Press(ID_WIZNEXT).Press(ID_WIZNEXT).Press(ID_WIZNEXT).Press(ID_WIZNEXT).Do(L"edits and keys", [&](CDialog&) {
    auto& page = sheet.ValuesPage();
    const int row = RowOf(page, adamski);
    ASSERT_GE(row, 0);
    page.Container().GetGrid()->SetCurrentRow(row);
    struct Case {
      LONG column;
      const wchar_t* text;
      bool taken;
      const wchar_t* after;
      const wchar_t* tip;
    };
    // The cases build on each other and must stay in this order: each starts from the value the
    // one before it left. After 12.5 is taken, the three refused statuses still show 1:12.5, which
    // proves that a refusal changes nothing. Status 0 then drops the amount, status 1 brings it
    // back as 0, and status 2 drops it again.
    const Case cases[] = {
        {7, L"abc", false, L"0:-", L"Wpisz poprawnie kwotę."},
        {7, L"", false, L"0:-", L"Wpisz poprawnie kwotę."},
        {7, L"12.5", true, L"1:12.5", nullptr},  // an amount makes the row status 1
        {6, L"7", false, L"1:12.5", L"7Wybierz poprawną wartość."},
        {6, L"-1", false, L"1:12.5", L"-1Wybierz poprawną wartość."},
        {6, L"x", false, L"1:12.5", L"xWybierz poprawną wartość."},
        {6, L"0", true, L"0:-", nullptr},
        {6, L"1", true, L"1:0", nullptr},  // status 1 with the amount 0
        {6, L"2", true, L"2:-", nullptr},
        {3, L"Inny", true, L"2:-", nullptr},  // other columns stay as they are
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.text);
      page.HideBalloon();
      EXPECT_EQ(page.EndEdit(row, c.column, c.text) != FALSE, c.taken);
      EXPECT_EQ(Value(page, adamski), c.after);
      // Only refused edits name a tip. For a status, the tip begins with the refused text itself;
      // for an amount it does not.
      if (c.tip) {
        EXPECT_EQ(page.GetBalloon().text, c.tip);
        EXPECT_EQ(page.GetBalloon().title, c.column == 7 ? L"Wartość" : L"Status");
      }
    }
    // Insert brings a left-out row back to its definition, Delete leaves it
    // out, Home gives back the definition; Insert leaves other rows alone.
    EXPECT_TRUE(page.OnKeyDown(0x2D));
    EXPECT_EQ(Value(page, adamski), L"0:-");
    ASSERT_TRUE(page.EndEdit(row, 7, L"5"));
    // The key is reported as handled although the row has status 1 and keeps its amount of 5.
    // Handled does not mean changed.
    EXPECT_TRUE(page.OnKeyDown(0x2D));
    EXPECT_EQ(Value(page, adamski), L"1:5");
    EXPECT_TRUE(page.OnKeyDown(VK_DELETE));
    EXPECT_EQ(Value(page, adamski), L"2:-");
    EXPECT_TRUE(page.OnKeyDown(0x24));
    EXPECT_EQ(Value(page, adamski), L"0:-");
    // The code of the letter A: a key without a meaning on this page is reported as not handled.
    EXPECT_FALSE(page.OnKeyDown(0x41));
  })
      .Do(L"the same through the grid's own edits",
          [&](CDialog&) {
            auto& page = sheet.ValuesPage();
            CEditGrid* grid = page.Container().GetEditGrid();
            ASSERT_TRUE(grid);
            const int row = RowOf(page, adamski);
            grid->SetCurrentRow(row);
            // The edits now go in through the grid and reach the page from there. This way the
            // status may also be given as a word: "brak" ends as status 2 and "kwota" as status 1
            // with the amount 0, while the unknown "9" leaves the row as it was.
            grid->UserSetCell(row, 7, L"3,25");
            EXPECT_EQ(Value(page, adamski), L"1:3.25");
            grid->UserSetCell(row, 6, L"brak");
            EXPECT_EQ(Value(page, adamski), L"2:-");
            page.HideBalloon();
            grid->UserSetCell(row, 6, L"9");
            EXPECT_EQ(Value(page, adamski), L"2:-");
            EXPECT_EQ(page.GetBalloon().text, L"9Wybierz poprawną wartość.");
            grid->UserSetCell(row, 6, L"kwota");
            EXPECT_EQ(Value(page, adamski), L"1:0");
          })
      .Key(ctl::kGrid, VK_DELETE)
      .Do(L"Delete leaves the value out",
          [&](CDialog&) { EXPECT_EQ(Value(sheet.ValuesPage(), adamski), L"2:-"); })
      .Cancel();
  sheet.DoModal();
}

TEST_F(ChosenComponentsWizard, IntoAListTheParametersComeFirstAndOutsideTheMonthNoMainPayout) {
  // The list is dated 28 February 2025. That is what separates this case from the lists dated in
  // March elsewhere in the tests.
  exec(L"INSERT INTO plb_ListaPlac (lp_Id, lp_Numer, lp_Tytul, lp_Miesiac, lp_DataWyplaty, lp_IdDefinicjiLP, "
       L"lp_Zatwierdzona) VALUES (60, N'S/1', N'T', " + SqlDay(2025, 2, 28) + L", " + SqlDay(2025, 2, 28) + L", 1, 0)");
  CWyplatyGenSheet sheet(3, host(), 60, kNoId, kNoId);
  ASSERT_EQ(sheet.GetSetupResult(), S_OK) << com::take_error_description();
  auto sp = sheet.GetActiveGenerator().query<IGeneratorWyplat_FromSP>();
  // Both switches are turned on before any page exists. The first step then finds them off in the
  // generator too, so showing the parameters page corrects the generator and not just its own
  // boxes.
  ASSERT_EQ(sp->put_RozliczacECP(VARIANT_TRUE), S_OK);
  ASSERT_EQ(sp->put_RozliczacNadgodziny(VARIANT_TRUE), S_OK);
  ScriptedUser user;
  user.Do(L"no Back, no main payout",
          [&](CDialog& d) {
            auto& s = Wizard(d);
            ASSERT_EQ(s.GetActivePage(), &s.ParamsPage());
            // The header page is skipped for an existing list, so the parameters are the first
            // page and have nothing to go back to.
            EXPECT_EQ(s.GetWizardButtons(), static_cast<DWORD>(PSWIZB_NEXT));
            EXPECT_FALSE(s.ParamsPage().GetDlgItem(ctl::kMainPayout)->IsWindowEnabled());
            EXPECT_EQ(s.ParamsPage().GetDlgItemAs<::ui::CButton>(ctl::kMainPayout)->GetCheck(), BST_UNCHECKED);
            EXPECT_NE(s.ParamsPage().GetDlgItemText(ctl::kList).find(L"S/1"), std::wstring::npos);
            VARIANT_BOOL main = VARIANT_TRUE, overtime = VARIANT_TRUE;
            sp->get_RozliczacECP(&main);
            sp->get_RozliczacNadgodziny(&overtime);
            EXPECT_EQ(main, VARIANT_FALSE);
            EXPECT_EQ(overtime, VARIANT_FALSE);
          })
      .Press(ID_WIZNEXT)
      .Do(L"the contracts page, main payouts asked for none", [&](CDialog& d) {
        EXPECT_EQ(Wizard(d).GetActivePage(), &Wizard(d).ContractsPage());
        // Remove all on an empty grid does nothing.
        Wizard(d).ContractsPage().OnRemoveAll();
        // The handler is called directly because the menu does not offer the command on an empty
        // grid.
        EXPECT_TRUE(Ids(Wizard(d).ContractsPage().Container()).empty());
      })
      .Press(ctl::kAdd)
      .Do(L"the host's list closed without a choice adds nothing", [&](CDialog& d) {
        EXPECT_TRUE(Ids(Wizard(d).ContractsPage().Container()).empty());
        const auto shown = host::payroll::calls(CLSID_HostEmploymentContractSelection, IID_IPtxView, 5);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].answer, L"cancelled");
        // S_FALSE is a success code, so a caller that tests only for failure would take a closed
        // list for a choice.
        EXPECT_EQ(shown[0].result, S_FALSE);
      })
      .Cancel();
  EXPECT_NE(sheet.DoModal(), kFinished);
  EXPECT_EQ(count(L"SELECT COUNT(*) FROM plb_Wyplata"), 0);
}

// The data is laid out so that each filter drops a different contract. Adamski has a main payout
// in March, cichy an additional one and borowski none, while borowski has also changed
// departments.
TEST_F(ChosenComponentsWizard, TheContractsOfTheMonthByDepartmentAndPayoutKind) {
  Position(adamski, L"Produkcja", SqlDay(2024, 1, 1));
  Position(borowski, L"Produkcja", SqlDay(2024, 1, 1));
  Position(borowski, L"Sprzedaż", SqlDay(2025, 1, 1));  // moved: the latest counts
  Position(cichy, L"Sprzedaż", SqlDay(2024, 6, 1));
  const LONG later = PaySet(L"Dalszy", 0, Day(2025, 4, 1));  // starts after the month
  Position(later, L"Produkcja", SqlDay(2025, 4, 1));
  MainPayoutInMarch(adamski, true);
  MainPayoutInMarch(cichy, false);

  // The ids are looked up by name, as the inserts above give only names. Five positions name two
  // departments, and the view must list each of them once.
  const LONG produkcja = count(L"SELECT dzi_Id FROM vwPavDzialy WHERE dzi_Nazwa = N'Produkcja'");
  const LONG sprzedaz = count(L"SELECT dzi_Id FROM vwPavDzialy WHERE dzi_Nazwa = N'Sprzedaż'");
  ASSERT_GT(produkcja, 0);
  ASSERT_GT(sprzedaz, 0);
  EXPECT_EQ(count(L"SELECT COUNT(*) FROM vwPavDzialy"), 2);

  // Without filters only the April contract is missing. Produkcja gives adamski alone, since
  // borowski's later position is in Sprzedaż. "Without a main payout" drops adamski, "without an
  // additional one" drops cichy, and Sprzedaż together with the latter leaves borowski.
  EXPECT_EQ(Found(0, kNoId, 0, true), (std::set<LONG>{adamski, borowski, cichy}));
  EXPECT_EQ(Found(1, produkcja, 0, true), (std::set<LONG>{adamski}));
  EXPECT_EQ(Found(1, sprzedaz, 0, true), (std::set<LONG>{borowski, cichy}));
  EXPECT_EQ(Found(0, kNoId, 1, true), (std::set<LONG>{borowski, cichy}));
  EXPECT_EQ(Found(0, kNoId, 1, false), (std::set<LONG>{adamski, borowski}));
  EXPECT_EQ(Found(1, sprzedaz, 1, false), (std::set<LONG>{borowski}));
  const DATE d = Day(2025, 3, 31);
  // These compare the query's text, spaces included, so reformatting the SQL breaks them even when
  // its results stay the same. The query for department 7 is never executed.
  EXPECT_NE(AddContractsQuery(d, 1, 7, 0, true).find(L") AND  dzi_Id=7"), std::wstring::npos);
  EXPECT_NE(AddContractsQuery(d, 0, kNoId, 1, false).find(L"wyp_RozliczaECP=0 )"), std::wstring::npos);

  // The department list of "Dodaj umowy", and its refusal of no department.
  CWyplatyGen_DodajUpDlg dlg(host().get(), true, nullptr);
  ScriptedUser user;
  user.Do(L"the departments",
          [&](CDialog& d) {
            auto* combo = d.GetDlgItemAs<::ui::CItemListWnd>(ctl::kDepartment);
            ASSERT_TRUE(combo);
            ASSERT_EQ(combo->GetCount(), 2);
            EXPECT_EQ(combo->GetLBText(0), L"Produkcja");
            // Each entry carries its department id as item data, so the choice does not depend on
            // the text shown.
            EXPECT_EQ(static_cast<LONG>(combo->GetItemData(1)), sprzedaz);
            EXPECT_EQ(d.GetDlgItemText(ctl::kWithoutPayout), L"umowy bez wypłaty &głównej");
          })
      .Radio(ctl::kOneDepartment)
      .Do(L"the combo enabled", [](CDialog& d) { EXPECT_TRUE(d.GetDlgItem(ctl::kDepartment)->IsWindowEnabled()); })
      .Press(IDOK)
      .Do(L"stays open",
          [](CDialog& d) {
            // One department was asked for but none picked. OK must then keep the dialog open,
            // mark the combo and give the message, or the query would run with mode 1 and no
            // department.
            EXPECT_FALSE(d.IsEnded());
            auto& dlg = dynamic_cast<CPtxDialog&>(d);
            EXPECT_TRUE(dlg.HasErrorMark(ctl::kDepartment));
            ASSERT_FALSE(dlg.GetErrors().empty());
            EXPECT_EQ(dlg.GetErrors().front().strMessage, L"Proszę wybrać dział.");
          })
      .ChooseIndex(ctl::kDepartment, 1)
      .Radio(ctl::kWithoutPayout)
      .Press(IDOK);
  ASSERT_EQ(dlg.DoModal(), IDOK);
  // The answers are read from the dialog's members after it closes. They are in the form
  // AddContractsQuery takes: mode 1, the department's id and way 1.
  EXPECT_EQ(dlg.departmentMode, 1);
  EXPECT_EQ(dlg.department, sprzedaz);
  EXPECT_EQ(dlg.way, 1);
}

}  // namespace chosen
}  // namespace
}  // namespace payroll::genwizard
