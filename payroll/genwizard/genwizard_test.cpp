/*
 * Drives the payout wizard against the fixture's database, with a scripted user who presses, types
 * and answers while the modal sheet runs. A script is queued first, because DoModal and
 * RunPayoutGenerationWizard return after the sheet has closed; its steps look at the live dialog
 * through Sheet(). Rows are counted during the script and after the run, to show that Finish
 * writes and that earlier steps and Cancel don't. Class ids registered here supply the lookup, the
 * template choice, the generator or the payout object, and their cookies go into own for TearDown
 * to revoke. Report windows are replaced by a runner that collects their rows in shown.
 */
#include <gtest/gtest.h>

#include "payroll/generators/generators_testing.h"
#include "payroll/genwizard/genwizard_testing.h"
#include "payroll/genwizard/sheet.h"
#include "payroll/lists/umowazplookup.h"
#include "payroll/print/listprint.h"
#include "platform/ui/controls.h"
#include "platform/ui/testing.h"

namespace payroll::genwizard {
namespace {

using com::ComPtr;
using com::Variant;
using payroll::generators::CWyplatyGenRaportDlg;
using payroll::generators::testing::Day;
using payroll::generators::testing::SqlDay;
using ::ui::CDialog;
using ::ui::testing::ScriptedUser;
using testing::ScriptedGenerator;

// The reference cast throws when the dialog on top is not the wizard, for instance a selection
// list it has opened, so a script out of step stops here instead of reading the wrong object.
CWyplatyGenSheet& Sheet(CDialog& d) { return dynamic_cast<CWyplatyGenSheet&>(d); }

// The template choice of the menu entry: template 1.
class ChooseFirst final : public com::Object<IPayrollTemplateChoice> {
 public:
  // Both results are detached, so the caller owns and clears them.
  HRESULT Choose(IUnknown*, VARIANT* templ, VARIANT* paySet) override {
    *templ = Variant(int32_t{1}).detach();
    // The pay set is optional: the caller may pass no place for it, and otherwise gets a null
    // variant, which says that none was chosen.
    if (paySet) *paySet = Variant::null().detach();
    return S_OK;
  }
};

// Common data of the wizard tests: two templates and three pay sets. The tests rely on Adamski and
// Borowski being offered for template 1 and on Cichy, made with 2, being absent from that offer.
class GenerationWizard : public payroll::generators::testing::GeneratorFixture {
 protected:
  void SetUp() override {
    GeneratorFixture::SetUp();
    Template(1, L"Alfa", 10, 115, 120);
    Template(2, L"Beta", 0, 110, 120);
    adamski = PaySet(L"Adamski", 1);
    borowski = PaySet(L"Borowski", 1);
    cichy = PaySet(L"Cichy", 2);
    own.push_back(RegisterGenerationWizard());
    // OnAdd of the pay-set page makes its selection list by class id, so the real list must be
    // registered for the tests that open it.
    own.push_back(com::register_class(payroll::lists::CLSID_CoUmowaZpLookup, L"", L"", [](REFIID r, void** p) {
      return payroll::lists::CreateUmowaZpLookup(nullptr, r, p);
    }));
    shown.clear();
    // Stands in for the modal report window, which would otherwise wait for a user. Rows are
    // numbered from 1 up to and including RowCount, and each is kept as its description, a bar and
    // its shown result.
    payroll::generators::SetReportWindowRunner([this](CWyplatyGenRaportDlg& dlg) {
      for (LONG r = 1; r <= dlg.RowCount(); ++r) shown.push_back(dlg.Opis(r) + L" | " + dlg.Wynik(r).shown);
    });
  }
  // Undoes SetUp in reverse: what was added on top of the base fixture goes first, the base
  // fixture last.
  void TearDown() override {
    // The runner holds this fixture's address, so it has to be dropped before the fixture object
    // dies.
    payroll::generators::SetReportWindowRunner({});
    for (DWORD c : own) com::revoke_class(c);
    own.clear();
    GeneratorFixture::TearDown();
  }
  // Gives the provider with a counted reference of its own; where a raw pointer is needed, the
  // temporary lives until the end of the full call, which covers the modal run.
  ComPtr<IUnknown> host() { return ComPtr<IUnknown>(provider()); }
  static std::set<LONG> Ids(CBaseCnt& cnt) { return testing::GridIds(cnt); }
  // Adds an unapproved list R/1 for March 2025, made from template 1. The id is the caller's, so a
  // second call with the same id in one test would repeat it.
  void List(LONG id) {
    exec(L"INSERT INTO plb_ListaPlac (lp_Id, lp_Numer, lp_Tytul, lp_Miesiac, lp_DataWyplaty, lp_IdDefinicjiLP, "
         L"lp_Zatwierdzona) VALUES (" + std::to_wstring(id) + L", N'R/1', N'T', " + SqlDay(2025, 3, 31) + L", " +
         SqlDay(2025, 3, 31) + L", 1, 0)");
  }

  // Cookies of the classes registered by SetUp and by the single tests; a class left out of here
  // would stay registered for the tests that follow.
  std::vector<DWORD> own;
  // The report rows seen so far, emptied in SetUp; still empty after a run means that no report
  // was shown.
  std::vector<std::wstring> shown;
  LONG adamski = 0, borowski = 0, cichy = 0;
};

// Modes 7 and -1 show that a mode without pages is not a set-up failure: the sheet answers S_OK
// but has no page, no help topic and no generator.
TEST_F(GenerationWizard, EachModeHasItsGeneratorPagesAndHelpTopic) {
  List(50);
  struct Case {
    LONG mode;
    int pages;
    const wchar_t* help;
    bool generator;
    HRESULT setup;
  };
  const Case cases[] = {{0, 2, L"G_Okno_Lista_plac_z_umowy", true, S_OK},
                        {1, 1, L"G_Okno_Wyplata_z_umowy", true, S_OK},
                        {9, 1, L"G_Okno_Lista_plac_z_umowy_zbiorczo", true, S_OK},
                        {2, 5, L"G_Okno_Lista_plac_dowolne", true, S_OK},
                        {3, 4, L"G_Okno_Wyplata_dowolne", true, S_OK},
                        {7, 0, L"", false, S_OK},
                        {-1, 0, L"", false, S_OK}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    // The same list 50 and template 1 are passed in each mode, so the table also shows that a mode
    // accepts arguments it may have no use for.
    CWyplatyGenSheet sheet(c.mode, host(), 50, 1, kNoId);
    EXPECT_EQ(sheet.GetPageCount(), c.pages);
    EXPECT_EQ(sheet.GetHelpTopic(), c.help);
    EXPECT_EQ(static_cast<bool>(sheet.GetActiveGenerator()), c.generator);
    EXPECT_EQ(sheet.GetSetupResult(), c.setup);
  }
  // The list reaches generator 3; a list it refuses fails the set-up.
  CWyplatyGenSheet into(1, host(), 50, kNoId, kNoId);
  // Starts at 0, so the 50 read back can only have come from the generator.
  LONG list = 0;
  into.GetActiveGenerator().query<IGeneratorWyplat_Base>()->get_IdListyPlac(&list);
  EXPECT_EQ(list, 50);
  // No list 999 was inserted. A failed HRESULT is negative, hence the comparison with 0 instead of
  // with one certain code.
  CWyplatyGenSheet unknown(1, host(), 999, kNoId, kNoId);
  EXPECT_LT(unknown.GetSetupResult(), 0);
}

// Only a positive id is a template: 0, -5 and kNoId must reach the generator as VT_NULL, while 2
// comes back as VT_I4 with the value 2. The header page depends on this, since it takes VT_I4 as
// the sign of a list made from a template.
TEST_F(GenerationWizard, TemplateIdsOfNoValueReachTheGeneratorAsNull) {
  for (LONG id : {LONG{0}, LONG{-5}, kNoId, LONG{2}}) {
    SCOPED_TRACE(id);
    CWyplatyGenSheet sheet(0, host(), kNoId, id, kNoId);
    ASSERT_EQ(sheet.GetSetupResult(), S_OK) << com::take_error_description();
    Variant got;
    ASSERT_EQ(sheet.GetActiveGenerator().query<IListaPlacDane>()->get_IdDefinicjiLP(&got), S_OK);
    if (id > 0) {
      ASSERT_EQ(got.vt, VT_I4);
      EXPECT_EQ(got.lVal, id);
    } else {
      EXPECT_EQ(got.vt, VT_NULL);
    }
  }
}

// Mode 9 runs from the menu entry to the report. Both templates start in the grid, Beta is
// unticked, and so Finish must save one list, that of template 1.
TEST_F(GenerationWizard, MonthModeFromTheMenuSavesTheTickedTemplatesListsAndShowsTheReport) {
  FakePayouts();
  ScriptedUser user;
  user.Do(L"one page with Finish only",
          [&](CDialog& d) {
            auto& s = Sheet(d);
            ASSERT_EQ(s.GetPageCount(), 1);
            EXPECT_EQ(d.GetWindowText(), L"Generator wypłat ");
            EXPECT_EQ(s.GetWizardButtons(), static_cast<DWORD>(PSWIZB_FINISH));
            EXPECT_EQ(s.GetActivePage()->GetWindowText(), L"Definicje list płac");
            auto* months = s.TemplatesPage().GetDlgItemAs<::ui::CItemListWnd>(ctl::kMonth);
            ASSERT_TRUE(months);
            ASSERT_GE(months->GetCurSel(), 0);
            // An item of the month box carries year * 65536 + month; March 2025 is 2025 * 65536 +
            // 3 = 132710403.
            EXPECT_EQ(static_cast<LONG>(months->GetItemData(months->GetCurSel())), 2025 * 65536 + 3);
            EXPECT_EQ(Ids(s.TemplatesPage().Container()), (std::set<LONG>{1, 2}));
            // Beta is not wanted.
            const int beta = s.TemplatesPage().Container().GetGrid()->FindRow(Variant(int32_t{2}));
            // FindRow answers -1 for an id that is not in the grid; the check keeps Tick from
            // being called with that row.
            ASSERT_NE(beta, -1);
            // Tick goes the way of the check box: it changes the record in the grid's data set and
            // tells the generator.
            EXPECT_EQ(s.TemplatesPage().Tick(beta, false), S_OK);
            EXPECT_EQ(count(L"SELECT COUNT(*) FROM plb_ListaPlac"), 0) << "nothing is written before Finish";
          })
      .Press(ID_WIZFINISH);
  EXPECT_EQ(payroll::print::RunPayoutGenerationWizard(host().get(), 9), S_OK);
  EXPECT_EQ(count(L"SELECT COUNT(*) FROM plb_ListaPlac"), 1);
  EXPECT_EQ(count(L"SELECT COUNT(*) FROM plb_ListaPlac WHERE lp_IdDefinicjiLP = 1"), 1);
  // The two payouts are those of Adamski and Borowski, the pay sets of template 1.
  EXPECT_EQ(count(L"SELECT COUNT(*) FROM t_Wyplata"), 2);
  // One report row for the list and one for each of its payouts: 1 + 2 = 3, with the list's row
  // first.
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_NE(shown[0].find(L"Lista płac:"), std::wstring::npos);
  EXPECT_NE(shown[0].find(L"| OK"), std::wstring::npos);
}

// Walks through mode 0: header page, refused values, pay-set page, Finish. The script leaves out
// all pay sets but Adamski's, so one list with one payout is expected.
TEST_F(GenerationWizard, NewListFromTheMenuChecksItsHeaderThenTakesThePaySetsOfTheMonth) {
  FakePayouts();
  // The menu entry asks for a template before the wizard opens; this class answers with template 1
  // at once, so the script needs no step for that choice.
  own.push_back(com::register_class(payroll::print::CLSID_SzablonLpWybor, L"", L"", [](REFIID r, void** p) {
    return com::create_instance<ChooseFirst>(nullptr, r, p);
  }));
  ScriptedUser user;
  user.Do(L"the header of template 1",
          [&](CDialog& d) {
            auto& s = Sheet(d);
            EXPECT_EQ(s.GetMode(), 0);
            EXPECT_EQ(s.GetWizardButtons(), static_cast<DWORD>(PSWIZB_NEXT));
            EXPECT_EQ(s.NewListPage().GetDlgItemText(ctl::kTemplateName), L"Alfa");
            // The box for another income year belongs to mode 2, and this sheet runs in mode 0.
            EXPECT_FALSE(s.NewListPage().GetDlgItem(ctl::kOtherYear)->IsWindowVisible());
            // From a template: the links, not the labels.
            EXPECT_TRUE(s.NewListPage().GetDlgItem(ctl::kNumberLink)->IsWindowVisible());
            EXPECT_FALSE(s.NewListPage().GetDlgItem(ctl::kNumberLabel)->IsWindowVisible());
          })
      .ChooseIndex(ctl::kNumberLink, 2)
      .Answer(IDOK)
      .Do(L"the predicted number told",
          [&](CDialog&) {
            // Item 2 of the number link only tells the predicted number as a message; it changes
            // neither the method nor the edit box.
            ASSERT_FALSE(instance->sink().messages().empty());
            EXPECT_EQ(instance->sink().messages().back().title, L"Przewidywany numer listy płac");
          })
      .ChooseIndex(ctl::kNumberLink, 0)
      .ChooseIndex(ctl::kNameLink, 0)
      .Do(L"typed by hand", [&](CDialog& d) {
        // Item 0 of each link sets method 0, typing by hand, and with a template that is what
        // enables the edit boxes. Without these two choices the texts typed below would go into
        // disabled boxes.
        EXPECT_TRUE(Sheet(d).NewListPage().GetDlgItem(ctl::kName)->IsWindowEnabled());
        EXPECT_TRUE(Sheet(d).NewListPage().GetDlgItem(ctl::kNumber)->IsWindowEnabled());
      })
      .Type(ctl::kPayDate, L"2025-04-11")
      .Type(ctl::kName, L"")
      .Type(ctl::kNumber, L"")
      .Press(ID_WIZNEXT)
      .Answer(IDOK, L"Data wypłaty musi się znajdować w okresie przewidzianym przepisami.")
      .Type(ctl::kPayDate, L"2025-04-10")
      .Press(ID_WIZNEXT)
      .Answer(IDOK, L"Podaj nazwę listy płac.")
      .Type(ctl::kName, L"Lista marcowa")
      .Press(ID_WIZNEXT)
      .Answer(IDOK, L"Podaj numer listy płac.")
      .Type(ctl::kNumber, L"M/1")
      .Press(ID_WIZNEXT)
      .Do(L"the pay sets page",
          [&](CDialog& d) {
            auto& s = Sheet(d);
            // Reached at the fourth Next. The first three were refused in the order in which
            // OnSaveData checks: the pay date, then the empty name, then the empty number, though
            // all three were wrong at the first press. For the March 2025 list 11 April is too
            // late and 10 April is the date that passes.
            EXPECT_EQ(s.GetActiveIndex(), 1);
            EXPECT_EQ(s.GetWizardButtons(), static_cast<DWORD>(PSWIZB_BACK | PSWIZB_FINISH));
            EXPECT_EQ(s.PaySetsPage().GetDlgItemText(ctl::kTemplateName), L"Alfa");
            s.PaySetsPage().OnRemoveAll();  // nothing to remove: nothing happens
          })
      .Press(ctl::kAddAll)
      .Do(L"the month's pay sets of the template",
          [&](CDialog& d) {
            EXPECT_EQ(Ids(Sheet(d).PaySetsPage().Container()), (std::set<LONG>{adamski, borowski}));
            auto& page = Sheet(d).PaySetsPage();
            // Remove works on the grid's current row, so Borowski's row is made current before the
            // link is pressed.
            page.Container().GetGrid()->SetCurrentRow(
                page.Container().GetGrid()->FindRow(Variant(int32_t{borowski})));
          })
      .Press(ctl::kRemove)
      .Do(L"one left", [&](CDialog& d) {
        EXPECT_EQ(Ids(Sheet(d).PaySetsPage().Container()), (std::set<LONG>{adamski}));
        // The list is still not in the database, although its header was accepted on the previous
        // page.
        EXPECT_EQ(count(L"SELECT COUNT(*) FROM plb_ListaPlac"), 0);
      })
      .Press(ID_WIZFINISH);
  EXPECT_EQ(payroll::print::RunPayoutGenerationWizard(host().get(), 0), S_OK);
  // The saved title, number and date are the ones typed by hand, not the template's proposals.
  EXPECT_EQ(text(L"SELECT lp_Tytul FROM plb_ListaPlac"), L"Lista marcowa");
  EXPECT_EQ(text(L"SELECT lp_Numer FROM plb_ListaPlac"), L"M/1");
  EXPECT_EQ(scalar(L"SELECT lp_DataWyplaty FROM plb_ListaPlac").to_date(), Day(2025, 4, 10));
  EXPECT_EQ(count(L"SELECT COUNT(*) FROM t_Wyplata"), 1);
  // The list's row and one payout's row: 1 + 1 = 2.
  EXPECT_EQ(shown.size(), 2u);
}

// Mode 1 has the pay-set page alone. After the grid has been emptied, Cichy can get into it only
// through the selection list, because the template's own offer leaves that pay set out.
TEST_F(GenerationWizard, PaySetsIntoAListAreChosenInTheContractPaySetList) {
  List(50);
  CWyplatyGenSheet sheet(1, host(), 50, kNoId, kNoId);
  ASSERT_EQ(sheet.GetSetupResult(), S_OK);
  ScriptedUser user;
  user.Do(L"free pay sets of the list's template",
          [&](CDialog& d) {
            EXPECT_EQ(Sheet(d).GetWizardButtons(), static_cast<DWORD>(PSWIZB_FINISH));
            // The label joins the number and month of the list that List(50) inserted.
            EXPECT_NE(Sheet(d).PaySetsPage().GetDlgItemText(ctl::kList).find(L"R/1 (Marzec 2025)"),
                      std::wstring::npos);
            auto& page = Sheet(d).PaySetsPage();
            // Remove all does nothing without a current row, so one is set first; which row it is
            // makes no difference.
            page.Container().GetGrid()->SetCurrentRow(0);
          })
      .Press(ctl::kRemoveAll)
      .Do(L"none", [&](CDialog& d) { EXPECT_TRUE(Ids(Sheet(d).PaySetsPage().Container()).empty()); })
      .Press(ctl::kAdd)
      .Do(L"the selection list", [&](CDialog& d) {
        // The dialog on top is now the selection list, opened from inside the page's handler, so
        // Sheet() would throw in this step.
        EXPECT_EQ(d.GetWindowText(), payroll::lists::umowazp::kCaption);
        auto& l = dynamic_cast<payroll::lists::CUmowaZpLookupDlg&>(d);
        l.GetGrid()->SetCurrentRow(l.GetGrid()->FindRow(Variant(int32_t{cichy})));
      })
      .Press(IDOK)
      .Do(L"the chosen pay set", [&](CDialog& d) {
        EXPECT_EQ(Ids(Sheet(d).PaySetsPage().Container()), (std::set<LONG>{cichy}));
      })
      .Cancel();
  // The script ends with Cancel, so any result but kFinished will do.
  EXPECT_NE(sheet.DoModal(), kFinished);
  EXPECT_EQ(count(L"SELECT COUNT(*) FROM plb_Wyplata"), 0) << "cancel writes nothing";
}

// The same failing result is given twice, first without and then with a saved payout. Only the
// second may close the wizard, since a repeated Finish would then save again.
TEST_F(GenerationWizard, ARunThatFailsAfterSavingEndsAsFinishedOneThatSavedNothingStaysOpen) {
  List(50);
  // Takes the class id of generator 3, so it has to be registered before the sheets below make
  // their generator.
  own.push_back(com::register_class(CLSID_CoGeneratorWyplat3, L"", L"", [](REFIID r, void** p) {
    return com::create_instance<ScriptedGenerator>(nullptr, r, p);
  }));
  // The three settings are static and outlive a test, so all of them are set here instead of
  // relying on their initial values.
  ScriptedGenerator::runs = 0;
  ScriptedGenerator::saves = false;
  ScriptedGenerator::result = E_FAIL;
  {
    CWyplatyGenSheet sheet(1, host(), 50, kNoId, kNoId);
    ScriptedUser user;
    user.Press(ID_WIZFINISH)
        .Answer(IDOK)
        .Do(L"still open", [](CDialog& d) { EXPECT_FALSE(d.IsEnded()); })
        .Cancel();
    // Finish failed and the message was answered, but the sheet stayed open; the result is that of
    // the Cancel pressed afterwards.
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    EXPECT_TRUE(shown.empty());
  }
  // result is still E_FAIL; only the saved payout tells this run from the first.
  ScriptedGenerator::saves = true;
  CWyplatyGenSheet sheet(1, host(), 50, kNoId, kNoId);
  ScriptedUser user;
  // No Cancel is queued here: the sheet has to close by itself once the message is answered.
  user.Press(ID_WIZFINISH).Answer(IDOK);
  EXPECT_EQ(sheet.DoModal(), kFinished);
  // The counter is shared by both generator objects: one run for each sheet, 1 + 1 = 2.
  EXPECT_EQ(ScriptedGenerator::runs, 2);
  EXPECT_EQ(count(L"SELECT COUNT(*) FROM plb_Wyplata WHERE wyp_IdListyPlac = 50"), 1);
}

// Mode 9 stopped part-way: the first template's list is saved, then no
// payout object can be made. The wizard ends as finished, so Finish cannot
// make that template's list a second time.
TEST_F(GenerationWizard, TheMonthRunThatStoppedAfterAListEndsTheWizard) {
  // Static, so the factory lambda can use it without a capture; the assignment below starts it
  // afresh when the test is repeated in one process.
  static int made = 0;
  made = 0;
  own.push_back(com::register_class(payout::CLSID_CoWyplataPQV, L"", L"", [](REFIID r, void** p) {
    // Objects 1 and 2 serve Adamski's and Borowski's payouts on the list of template 1. The third
    // request, for template 2, fails, which is why that template has no list below.
    if (++made > 2) return E_OUTOFMEMORY;
    return com::create_instance<payroll::generators::testing::FakePayout>(nullptr, r, p);
  }));
  CWyplatyGenSheet sheet(9, host(), kNoId, kNoId, kNoId);
  ASSERT_EQ(sheet.GetSetupResult(), S_OK);
  ScriptedUser user;
  user.Press(ID_WIZFINISH).Answer(IDOK);
  EXPECT_EQ(sheet.DoModal(), kFinished);
  EXPECT_EQ(count(L"SELECT COUNT(*) FROM plb_ListaPlac WHERE lp_IdDefinicjiLP = 1"), 1);
  EXPECT_EQ(count(L"SELECT COUNT(*) FROM plb_ListaPlac WHERE lp_IdDefinicjiLP = 2"), 0);
  EXPECT_EQ(count(L"SELECT COUNT(*) FROM t_Wyplata"), 2);
  EXPECT_FALSE(shown.empty()) << "the report of what was saved is shown";
}

// A selection list may be closed with OK and still give no record. ChooseFromList turns that into
// S_FALSE, and OnAdd leaves before the generator is asked.
TEST_F(GenerationWizard, AChoiceWithoutARowAddsNothingIntoAList) {
  List(50);
  // SetUp has already registered the real list under this class id; the test counts on this later
  // registration being the one that is found.
  own.push_back(com::register_class(payroll::lists::CLSID_CoUmowaZpLookup, L"", L"", [](REFIID r, void** p) {
    return com::create_instance<testing::FixedChoice>(nullptr, r, p, std::vector<LONG>{});
  }));
  {
    CWyplatyGenSheet sheet(1, host(), 50, kNoId, kNoId);
    ASSERT_EQ(sheet.GetSetupResult(), S_OK);
    std::set<LONG> before;
    ScriptedUser user;
    user.Do(L"rows", [&](CDialog& d) { before = Ids(Sheet(d).PaySetsPage().Container()); })
        .Press(ctl::kAdd)
        .Do(L"nothing added, nothing told", [&](CDialog& d) {
          EXPECT_EQ(Ids(Sheet(d).PaySetsPage().Container()), before);
          // S_FALSE is not a failure code, so nothing may be reported to the user either.
          EXPECT_TRUE(instance->sink().messages().empty());
        })
        .Cancel();
    sheet.DoModal();
  }
}

// A right click on the pay-set grid opens its menu: without a row only the
// adds are enabled; on a row every command, run on the clicked row.
TEST_F(GenerationWizard, ThePaySetGridsContextMenuRunsItsCommandsOnTheClickedRow) {
  List(50);
  CWyplatyGenSheet sheet(1, host(), 50, kNoId, kNoId);
  ASSERT_EQ(sheet.GetSetupResult(), S_OK);
  ::ui::testing::MenuWatchingUser user;
  user.Do(L"no current row",
          [&](CDialog& d) {
            CBaseGrid* grid = Sheet(d).PaySetsPage().Container().GetGrid();
            EXPECT_EQ(Ids(Sheet(d).PaySetsPage().Container()), (std::set<LONG>{adamski, borowski}));
            // Fixes the row numbers that the clicks below use: Adamski is row 0 and Borowski row
            // 1.
            EXPECT_EQ(grid->FindRow(Variant(int32_t{borowski})), 1);
            // With no current row, the later removal of Borowski proves that the right click
            // itself made its row current.
            grid->SetCurrentRow(-1);
          })
      .RightClick(ctl::kGrid)
      .ChooseMenuItem(0)
      .RightClick(ctl::kGrid, 1)
      .ChooseMenuItem(cmd::kRemove)
      .Do(L"the clicked one removed",
          [&](CDialog& d) { EXPECT_EQ(Ids(Sheet(d).PaySetsPage().Container()), (std::set<LONG>{adamski})); })
      .RightClick(ctl::kGrid, 0)
      .ChooseMenuItem(cmd::kRemoveAll)
      .Do(L"none", [&](CDialog& d) { EXPECT_TRUE(Ids(Sheet(d).PaySetsPage().Container()).empty()); })
      .RightClick(ctl::kGrid)
      .ChooseMenuItem(cmd::kAddAll)
      .Do(L"the month's pay sets again",
          [&](CDialog& d) {
            EXPECT_EQ(Ids(Sheet(d).PaySetsPage().Container()), (std::set<LONG>{adamski, borowski}));
          })
      .Cancel();
  EXPECT_NE(sheet.DoModal(), kFinished);
  using States = std::map<UINT, bool>;
  // The two expected sets of enabled commands, keyed by command id: without a current row and with
  // one.
  const States none{{cmd::kAdd, true}, {cmd::kAddAll, true}, {cmd::kRemove, false}, {cmd::kRemoveAll, false},
                    {cmd::kShow, false}},
      row{{cmd::kAdd, true}, {cmd::kAddAll, true}, {cmd::kRemove, true}, {cmd::kRemoveAll, true}, {cmd::kShow, true}};
  // Four menus were opened: on no row, on row 1, on row 0, and on the grid that Remove all had
  // emptied. The last therefore equals the first.
  EXPECT_EQ(user.shown, (std::vector<States>{none, row, row, none}));
}

// The three page menus and their texts; another name has none.
TEST(GenerationWizardMenus, EachListPageHasItsOwnMenu) {
  // Writes each item as its id, a space and its text, so one comparison covers ids, texts and
  // order.
  const auto items = [](std::wstring_view name) {
    std::vector<std::wstring> out;
    const ::ui::CMenu menu = PageMenu(name);
    for (const auto& i : menu.Items()) out.push_back(std::to_wstring(i.id) + L" " + i.text);
    return out;
  };
  const std::vector<std::wstring> paySets{L"13312 &Dodaj", L"13313 Dodaj &zbiorczo", L"13344 &Usuń",
                                          L"13345 Usuń &wszystkie", L"13376 &Pokaż umowę"};
  EXPECT_EQ(items(L"WypGenZP"), paySets);
  EXPECT_EQ(items(L"WypGenUP"), paySets);
  // The component page's menu has no item 13313, the collective add.
  EXPECT_EQ(items(L"WypGenSP"), (std::vector<std::wstring>{L"13312 &Dodaj", L"13344 &Usuń", L"13345 Usuń &wszystkie",
                                                           L"13376 &Pokaż składnik"}));
  EXPECT_TRUE(items(L"SkladnikiNaWyplacie").empty());
}

}  // namespace
}  // namespace payroll::genwizard
