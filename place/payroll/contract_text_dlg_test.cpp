// The contract text editor: its template lists per kind, the templates'
// texts added with their tags filled from the contract and its employee, a
// template that cannot be read, and the text through OK and the contract's
// save, also from the civil-law contract window.
#include <gtest/gtest.h>

#include "base/object/sqlhelpers.h"
#include "base/service/service.h"
#include "place/payroll/civil_contract.h"
#include "place/payroll/civil_contract_dlg.h"
#include "place/payroll/contract.h"
#include "place/payroll/contract_text_dlg.h"
#include "place/payroll/payroll_testing.h"
#include "platform/com/error.h"
#include "platform/ui/controls.h"
#include "platform/ui/testing.h"

namespace vedor::payroll {
namespace {

using com::ComPtr;
using com::Variant;
using testing::day;
namespace eu = edytor_umowy;

// Shares one small world between the cases: employee 1 with an address, known templates, and
// helpers that build a contract and read the open editor. The employment contract stays unsaved
// and the civil one is saved, so tags are filled from both a new record and a stored one.
class ContractTextEditor : public testing::PayrollFixture {
 protected:
  void SetUp() override {
    PayrollFixture::SetUp();
    employee(1, L"Żak", L"Łucja");
    exec(L"INSERT INTO adr__Ewid (adr_Id, adr_IdObiektu, adr_TypObiektu, adr_TypAdresu, adr_Nazwa, adr_Ulica, "
         L"adr_Miejscowosc) VALUES (1, 1, 1, 3, N'Łucja Żak', N'Długa', N'Łódź')");
    exec(L"DELETE FROM sl_SzablonUmowyOPrace");  // this case's own templates
    // Templates 1 and 3 have sup_Rodzaj 2 and template 2 has 1, so a contract of kind 2 should
    // list two names and one of kind 1 a single name. Only template 1 carries tags: the number,
    // the first name and a pay component.
    exec(L"INSERT INTO sl_SzablonUmowyOPrace (sup_Id, sup_Nazwa, sup_Rodzaj, sup_Tekst) VALUES "
         L"(1, N'Próbna', 2, N'{\\rtf1 Umowa <<numer umowy o prace>> dla <<imie>>: <<skladnik dazirizedaror>>}'), "
         L"(2, N'Bezterminowa', 1, N'{\\rtf1 Na czas nieokreślony}'), "
         L"(3, N'Ąkcja', 2, N'{\\rtf1 Żółw}')");
    // Template 5 has tags and is the one chosen by name; template 6 is plain and gets deleted
    // while an editor is open.
    exec(L"INSERT INTO sl_SzablonUmowyCP (sucp_Id, sucp_Nazwa, sucp_Tekst) VALUES "
         L"(5, N'Zlecenie', N'{\\rtf1 Zlecenie <<numer umowy>> w Łodzi dla <<imie>> <<nazwisko>>}'), "
         L"(6, N'Dzieło', N'{\\rtf1 Dzieło}')");
  }

  // An employment contract of kind 2 of employee 1 with one component, not saved.
  ComPtr<IPtxItem> employment(LONG kind = 2) {
    ComPtr<IPtxItem> item;
    EXPECT_EQ(CoCreateInstance(CLSID_CoUmowaOPrace, nullptr, CLSCTX_ALL, IID_IPtxItem, item.put_void()), S_OK);
    EXPECT_EQ(item->New(provider(), Variant()), S_OK);
    // The queried interface pointer is a temporary that is released at the end of this statement;
    // the reference stays valid because item still holds the object.
    auto& o = *static_cast<CCoUmowaOPrace*>(ComPtr<IUmowaOPrace>(item.query<IUmowaOPrace>()).get());
    o.PutFieldLong(L"up_IdPracownika", 1);
    o.PutFieldString(L"up_Numer", L"UP/Ł/1");
    o.PutFieldLong(L"up_Rodzaj", kind);
    o.PutFieldVariant(L"up_DataOd", Variant::from_date(day(2024, 1, 1)));
    o.PutFieldVariant(L"up_DataDo", Variant::from_date(day(2024, 3, 31)));
    // The component row has to exist before its ups_ fields are written. Those calls pass a
    // trailing 1, the same number given here, while the contract's own up_ fields go without it.
    EXPECT_EQ(o.AddDetailRow(1), S_OK);
    o.PutFieldLong(L"ups_IdWzorca", 1, 1);
    o.PutFieldString(L"ups_NazwaSkladnika", L"Płaca zasadnicza", 1);
    o.PutFieldCurrency(L"ups_Wartosc", testing::zl(4200), 1);
    o.PutFieldCurrency(L"ups_Parametr", testing::zl(1), 1);
    o.PutFieldVariant(L"ups_DataOd", Variant::from_date(day(2024, 1, 1)), 1);
    o.PutFieldVariant(L"ups_DataDo", Variant::from_date(day(2024, 3, 31)), 1);
    return item;
  }
  // A civil-law contract of employee 1, saved.
  ComPtr<IPtxItem> civil() {
    ComPtr<IPtxItem> item;
    EXPECT_EQ(CoCreateInstance(CLSID_CoUmowaCP, nullptr, CLSCTX_ALL, IID_IPtxItem, item.put_void()), S_OK);
    EXPECT_EQ(item->New(provider(), Variant()), S_OK);
    auto& o = *static_cast<CCoUmowaCP*>(ComPtr<IUmowaCP>(item.query<IUmowaCP>()).get());
    o.PutFieldLong(L"ucp_IdPracownika", 1);
    o.PutFieldString(L"ucp_Numer", L"UCP/Ż/2");
    o.PutFieldVariant(L"ucp_DataOd", Variant::from_date(day(2024, 1, 1)));
    // Saving gives the contract a row in the database, which the last test loads again by its id.
    EXPECT_EQ(item->Save(), S_OK);
    return item;
  }
  static ComPtr<db::Field> text_field(IUnknown* contract, const wchar_t* column) {
    // The field comes from the contract's own recordset, so what the editor writes on OK is what a
    // later Save of the contract stores.
    return ComPtr<db::Field>(DataSetRecordset(contract, 0, L"no data set")->Fields()->Item(column));
  }
  // The cast to a reference throws when another dialog is on top, so a step that runs in the wrong
  // window fails instead of reading foreign controls.
  static CEdytorUmowyDlg& editor(ui::CDialog& d) { return dynamic_cast<CEdytorUmowyDlg&>(d); }
  static std::vector<std::wstring> entries(ui::CDialog& d) {
    std::vector<std::wstring> out;
    for (const auto& item : d.GetDlgItemAs<ui::CItemListWnd>(eu::kTemplates)->Items()) out.push_back(item.text);
    return out;
  }
  static std::wstring plain(ui::CDialog& d) { return d.GetDlgItemText(eu::kText); }
};

// The editor noting the wait cursor's depth at each tag fill.
class WatchedEditor : public CEdytorUmowyDlg {
 public:
  using CEdytorUmowyDlg::CEdytorUmowyDlg;
  // One entry per fill, in call order, so both the number of fills and the cursor state at each
  // can be compared at once.
  std::vector<int> depths;

 protected:
  void OnFillTags(std::wstring& text) override {
    // Noted before the base class fills the tags, so the depth is the one the caller set up.
    depths.push_back(WaitCursorDepth());
    CEdytorUmowyDlg::OnFillTags(text);
  }
};

TEST_F(ContractTextEditor, EachKindListsItsOwnTemplatesUnderItsHelpTopic) {
  ComPtr<IPtxItem> job = employment(2);
  // Differs from job only in up_Rodzaj; the different list in the second case therefore comes from
  // the contract and not from the editor's kind.
  ComPtr<IPtxItem> job1 = employment(1);
  ComPtr<IPtxItem> ucp = civil();
  // The last two cases share contract and column and differ only in kind, which shows that the
  // kind alone empties the list and changes the help topic.
  const struct {
    IUnknown* contract;
    const wchar_t* column;
    LONG kind;
    std::vector<std::wstring> list;
    const wchar_t* help;
  } cases[] = {
      {job.get(), L"up_Tresc", eu::kEmployment, {L"Próbna", L"Ąkcja"}, L"Edycja_tresci_umowy_o_prace"},
      {job1.get(), L"up_Tresc", eu::kEmployment, {L"Bezterminowa"}, L"Edycja_tresci_umowy_o_prace"},
      {ucp.get(), L"ucp_Tresc", eu::kCivil, {L"Dzieło", L"Zlecenie"}, L"Edycja_tresci_umowy_cywilnoprawnej"},
      {ucp.get(), L"ucp_Tresc", eu::kBill, {}, L"Edycja_tresci_rachunku"},
  };
  for (const auto& c : cases) {
    ComPtr<db::Field> text = text_field(c.contract, c.column);
    CEdytorUmowyDlg dlg(c.contract, text.get(), c.kind, 1);
    ui::testing::ScriptedUser user;
    user.Do(L"opened", [&](ui::CDialog& d) {
          EXPECT_EQ(d.GetWindowText(), L"Edycja umowy");
          EXPECT_STREQ(editor(d).GetHelpTopic(), c.help);
          EXPECT_EQ(editor(d).GetFlxProfileSection(), L"CEdytorUmowyDlgPlac");
          EXPECT_EQ(d.GetDlgItemText(eu::kTemplates), L"Wstaw treść ze słownika");
          // At 500 by 350 the text should be 14 narrower (486) and 52 shorter (298), and OK should
          // start 22 above the bottom (328), while the template button stays at 7 from the left.
          editor(d).Resize(500, 350);
          RECT text{}, ok{}, templates{};
          d.GetDlgItem(eu::kText)->GetWindowRect(&text);
          d.GetDlgItem(IDOK)->GetWindowRect(&ok);
          d.GetDlgItem(eu::kTemplates)->GetWindowRect(&templates);
          EXPECT_EQ(text.right - text.left, 486);
          EXPECT_EQ(text.bottom - text.top, 298);
          EXPECT_EQ(ok.left, 329);
          EXPECT_EQ(ok.top, 328);
          EXPECT_EQ(templates.left, 7);
          // Sorted by name in the database's collation; compare as sets of names.
          auto got = entries(d);
          std::sort(got.begin(), got.end());
          auto want = c.list;
          std::sort(want.begin(), want.end());
          EXPECT_EQ(got, want) << c.kind;
        })
        .Cancel();
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  }
}

TEST_F(ContractTextEditor, AChosenTemplateComesWithTheContractsTagsAndSurvivesTheSave) {
  ComPtr<IPtxItem> job = employment(2);
  ComPtr<db::Field> text = text_field(job.get(), L"up_Tresc");
  // Taken before the dialog exists, so the later checks compare against the starting depth and not
  // against an assumed zero.
  const int depth = WaitCursorDepth();
  WatchedEditor dlg(job.get(), text.get(), eu::kEmployment, 1);
  {
    ui::testing::ScriptedUser user;
    user.Do(L"empty", [](ui::CDialog& d) { EXPECT_EQ(plain(d), L""); })
        .Choose(eu::kTemplates, L"Próbna")
        .Do(L"filled from the contract, its component and its employee",
            [](ui::CDialog& d) {
              const std::wstring t = plain(d);
              EXPECT_NE(t.find(L"Umowa UP/Ł/1 dla Łucja:"), std::wstring::npos) << com::to_utf8(t);
              // The component's 4200 zł must come out formatted, as "4 200,00 PLN", right after
              // its name.
              EXPECT_NE(t.find(L"Płaca zasadnicza 4 200,00 PLN"), std::wstring::npos) << com::to_utf8(t);
            })
        .Choose(eu::kTemplates, L"Ąkcja")
        .Do(L"added after it", [&](ui::CDialog& d) {
          const std::wstring t = plain(d);
          // The line break before the word proves that the second template starts a new paragraph
          // and does not run on from the first.
          EXPECT_TRUE(t.ends_with(L"\r\nŻółw")) << com::to_utf8(t);
        })
        .Press(IDOK);
    EXPECT_EQ(dlg.DoModal(), IDOK);
  }
  // The field's own text at opening, then each template under the wait cursor.
  EXPECT_EQ(dlg.depths, (std::vector<int>{depth, depth + 1, depth + 1}));
  // Back at the starting depth: each wait cursor raised for a template was also taken down.
  EXPECT_EQ(WaitCursorDepth(), depth);
  // OK only wrote to the contract's field; the query below can find the text only after this save.
  ASSERT_EQ(job->Save(), S_OK);
  const std::wstring stored =
      scalar(L"SELECT up_Tresc FROM pl_UmowaOPrace WHERE up_Numer = N'UP/Ł/1'").to_wstring();
  // The column holds RTF, where letters outside ASCII may be escaped, so it is turned into plain
  // text before searching.
  const std::wstring shown = ui::CRichEditCtrl::PlainText(stored);
  EXPECT_NE(shown.find(L"Umowa UP/Ł/1 dla Łucja:"), std::wstring::npos) << com::to_utf8(shown);
  EXPECT_TRUE(shown.ends_with(L"Żółw")) << com::to_utf8(shown);
}

TEST_F(ContractTextEditor, ATemplateThatCannotBeReadAddsNothingAndSaysNothing) {
  ComPtr<IPtxItem> ucp = civil();
  ComPtr<db::Field> text = text_field(ucp.get(), L"ucp_Tresc");
  // Set before the dialog is built, so the editor opens with a text whose survival can be checked.
  text->Value(Variant(L"{\\rtf1 Dotychczasowa}"));
  CEdytorUmowyDlg dlg(ucp.get(), text.get(), eu::kCivil, 1);
  ui::testing::ScriptedUser user;
  user.Do(L"a template deleted meanwhile, then the whole dictionary gone",
          [&](ui::CDialog& d) {
            EXPECT_EQ(plain(d), L"Dotychczasowa");
            // Covers the two ways of failing in turn: with the row deleted the query runs but
            // finds nothing, and with the table dropped the query itself fails.
            exec(L"DELETE FROM sl_SzablonUmowyCP WHERE sucp_Id = 6");
            editor(d).AddTemplate(6);
            EXPECT_EQ(plain(d), L"Dotychczasowa");
            exec(L"DROP TABLE sl_SzablonUmowyCP");
            editor(d).AddTemplate(5);
            EXPECT_EQ(plain(d), L"Dotychczasowa");
            // The failed query must not leave its error description behind, where a later message
            // could pick it up.
            EXPECT_EQ(com::take_error_description(), L"");
          })
      .Choose(eu::kTemplates, L"Zlecenie")
      .Do(L"still unchanged", [](ui::CDialog& d) { EXPECT_EQ(plain(d), L"Dotychczasowa"); })
      .Cancel();
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

// The civil-law contract window's "Pokaż treść umowy" opens this editor;
// the text chosen there goes with the contract's OK.
TEST_F(ContractTextEditor, TheCivilContractWindowEditsItsTextHere) {
  ComPtr<IPtxItem> saved = civil();
  ComPtr<IPtxItem> ucp;
  ASSERT_EQ(CoCreateInstance(CLSID_CoUmowaCP, nullptr, CLSCTX_ALL, IID_IPtxItem, ucp.put_void()), S_OK);
  // Id 1 is the contract that civil() has just saved, the first in its table.
  ASSERT_EQ(ucp->Load(provider(), Variant(int32_t{1})), S_OK);
  // The script runs through two nested modal windows: the first OK closes the editor, the second
  // closes the contract window and saves.
  ui::testing::ScriptedUser user;
  user.Do(L"page Inne",
          [](ui::CDialog& d) { ASSERT_TRUE(dynamic_cast<CUmowaCPDlg&>(d).GetPropertyTab().SetActivePage(1)); })
      .Press(ucp_dlg::kText)
      .Do(L"the editor", [](ui::CDialog& d) {
        EXPECT_EQ(editor(d).GetContractKind(), eu::kCivil);
        EXPECT_EQ(d.GetWindowText(), L"Edycja umowy");
      })
      .Choose(eu::kTemplates, L"Zlecenie")
      .Do(L"filled", [](ui::CDialog& d) {
        // Compared whole, so a tag left unfilled or a stray paragraph would fail here too.
        EXPECT_EQ(plain(d), L"Zlecenie UCP/Ż/2 w Łodzi dla Łucja Żak");
      })
      .Press(IDOK)
      .Press(IDOK);
  // Returns only when the contract window has closed, so the script has run by the time the column
  // is read.
  EXPECT_EQ(ucp.query<IPtxItemView>()->OpenView(nullptr, provider()), S_OK);
  const std::wstring stored =
      scalar(L"SELECT ucp_Tresc FROM pl_UmowaCP WHERE ucp_Numer = N'UCP/Ż/2'").to_wstring();
  EXPECT_EQ(ui::CRichEditCtrl::PlainText(stored), L"Zlecenie UCP/Ż/2 w Łodzi dla Łucja Żak");
}

}  // namespace
}  // namespace vedor::payroll
