/*
 * Drives the template window as a user would and checks both the controls and the stored row. Each
 * test prepares a template, queues the steps of a ScriptedUser, and only then calls ShowDialog,
 * which plays them while the window is open. Checks inside the steps see the live controls; those
 * after ShowDialog query the database. Locals captured by reference in the steps therefore have to
 * live until ShowDialog returns.
 */
#include "payroll/lists/szablondlg.h"

#include <gtest/gtest.h>

#include "host/dictionaries/dictionaries.h"
#include "host/itf/numbering.h"
#include "payroll/lists/lists_testing.h"
#include "platform/ui/controls.h"
#include "platform/ui/testing.h"

namespace payroll::lists {
namespace {

using com::ComPtr;
using com::Variant;
using ::ui::CDialog;
using ::ui::testing::ScriptedUser;
namespace sd = szablondlg;

// The cast to a reference throws when another dialog is open, so a step that runs against the
// wrong window fails at once.
CSzablonLPDlg& TemplateDlg(CDialog& d) { return dynamic_cast<CSzablonLPDlg&>(d); }
std::wstring ShownText(CDialog& d, UINT id) { return d.GetDlgItem(id)->GetWindowText(); }
// Each item's text with its code. The data is cut to its low 32 bits before it becomes signed, so
// 0xFFFFFFFF reads as -1 however wide the stored data is.
std::vector<std::pair<std::wstring, LONG>> ComboItems(CDialog& d, UINT id) {
  std::vector<std::pair<std::wstring, LONG>> out;
  for (const auto& item : d.GetDlgItemAs<::ui::CItemListWnd>(id)->Items())
    out.emplace_back(item.text, static_cast<LONG>(static_cast<uint32_t>(item.data)));
  return out;
}

class TemplateWindow : public testing::ListFixture {
 protected:
  // This static method hides the base's, so the base's set-up has to be called by name. The
  // dictionary classes are registered for the add buttons, which open their windows.
  static void SetUpTestSuite() {
    ListFixture::SetUpTestSuite();
    for (DWORD c : host::dictionaries::register_dictionaries()) cookies.push_back(c);
  }
  void SetUp() override {
    ListFixture::SetUp();
    exec(L"INSERT INTO sl_Kategoria (kat_Id, kat_Nazwa) VALUES (3, N'Premie')");
  }
  // A stored template, loaded and in edit mode. EXPECT is used because the ASSERT macros return
  // without a value and so cannot stand in a function that returns one.
  ComPtr<CCoSzablonLP> edited(LONG id) {
    auto t = templ();
    EXPECT_EQ(t->GetItem()->Load(provider(), Variant(int32_t{id})), S_OK);
    EXPECT_EQ(t->GetItem()->Edit(), S_OK);
    return t;
  }
};

// Checks the window right after loading a template that was never saved, then cancels it, so the
// table must still be empty at the end.
TEST_F(TemplateWindow, ANewTemplateShowsItsChoicesAndTheAddButtonsAreBound) {
  auto t = templ();
  ASSERT_EQ(t->GetItem()->New(provider(), Variant()), S_OK);
  ScriptedUser user;
  user.Do(L"loaded",
          [](CDialog& d) {
            EXPECT_EQ(d.GetWindowText(), L"Definicja listy płac");
            EXPECT_TRUE(TemplateDlg(d).IsBold(sd::kNameLabel));
            EXPECT_EQ(ComboItems(d, sd::kAdvancesDay),
                      (std::vector<std::pair<std::wstring, LONG>>{{sd::kAdvancesDayText, sd::kAdvancesDayCode}}));
            EXPECT_EQ(d.GetDlgItemAs<::ui::CComboBox>(sd::kAdvancesDay)->GetCurSel(), 0);
            // The formats of payroll lists only.
            EXPECT_EQ(ComboItems(d, sd::kNameFormat).size(), 5u);
            EXPECT_EQ(ComboItems(d, sd::kCategory),
                      (std::vector<std::pair<std::wstring, LONG>>{{L"(brak)", kNoCategory}, {L"Premie", 3}}));
            // a new template has no category: "(brak)" chosen
            EXPECT_EQ(d.GetDlgItemAs<::ui::CComboBox>(sd::kCategory)->GetCurSel(), 0);
            EXPECT_TRUE(d.GetDlgItem(sd::kNameExample)->IsReadOnly());
            EXPECT_TRUE(d.GetDlgItem(sd::kNumberExample)->IsReadOnly());
            struct Binding {
              CBroAddButton& button;
              UINT combo;
              CLSID clsid;
              LONG creation;
            };
            auto& w = TemplateDlg(d);
            const Binding bindings[] = {{w.AddNameFormat(), sd::kNameFormat, CLSID_HostNumberingFormats, 3},
                                        {w.AddNumberFormat(), sd::kNumberFormat, CLSID_HostNumberingFormats, 3},
                                        {w.AddCategory(), sd::kCategory, CLSID_HostCategories, 0}};
            // The type of the creation value is checked besides the number, since it travels as a
            // VARIANT. The trace names the list whose button failed.
            for (const Binding& b : bindings) {
              SCOPED_TRACE(b.combo);
              EXPECT_EQ(b.button.GetCombo(), d.GetDlgItem(b.combo)->GetSafeHwnd());
              EXPECT_TRUE(b.button.GetClass() == b.clsid);
              EXPECT_EQ(b.button.GetCreation().vt, VT_I4);
              EXPECT_EQ(b.button.GetCreation().to_long(), b.creation);
              EXPECT_NE(b.button.GetProvider(), nullptr);
            }
          })
      .Press(IDCANCEL);
  EXPECT_EQ(t->ShowDialog(nullptr), IDCANCEL);
  EXPECT_EQ(scalar(L"SELECT COUNT(*) FROM plb_SzablonLP").to_long(), 0);
}

// Counts the refreshes: choosing a number format makes one, typing and the other choices leave it
// at one, and leaving the text field makes two. Then the saved row is checked, and a second
// session clears the category.
TEST_F(TemplateWindow, ExamplesFollowTheFormatsAndTheTextWhenItIsLeft) {
  const LONG id = stored_template(L"Płace");
  auto t = edited(id);
  ScriptedUser user;
  std::wstring name, number;
  user.Do(L"start",
          [&](CDialog& d) {
            name = ShownText(d, sd::kNameExample);
            number = ShownText(d, sd::kNumberExample);
            EXPECT_FALSE(name.empty());
          })
      .Choose(sd::kNumberFormat, L"Numer listy płac z tekstem")
      .Do(L"number format chosen",
          [&](CDialog& d) {
            EXPECT_NE(ShownText(d, sd::kNumberExample), number);
            EXPECT_EQ(ShownText(d, sd::kNameExample), name);
            EXPECT_EQ(TemplateDlg(d).ExampleRefreshes(), 1);
          })
      .Type(sd::kText, L"PREMIA")
      .Choose(sd::kCategory, L"Premie")
      .ChooseIndex(sd::kPayDay, 3)
      .ChooseIndex(sd::kContributionsDay, 1)
      .Do(L"typing, category and day refresh nothing",
          [&](CDialog& d) {
            EXPECT_EQ(TemplateDlg(d).ExampleRefreshes(), 1);
            EXPECT_EQ(ShownText(d, sd::kNumberExample).find(L"PREMIA"), std::wstring::npos);
            // The notification is sent by hand, because the scripted typing does not leave the
            // field: the count above is still 1.
            d.GetDlgItem(sd::kText)->NotifyParent(EN_KILLFOCUS);
            EXPECT_EQ(TemplateDlg(d).ExampleRefreshes(), 2);
            // rfind with position 0 can match only at the start, so a result of 0 means the number
            // begins with the new text.
            EXPECT_EQ(ShownText(d, sd::kNumberExample).rfind(L"PREMIA/", 0), 0u);
          })
      .Press(IDOK);
  EXPECT_EQ(t->ShowDialog(nullptr), IDOK) << t->Errors().Text();
  EXPECT_EQ(text(L"SELECT slp_Tekst FROM plb_SzablonLP"), L"PREMIA");
  EXPECT_EQ(scalar(L"SELECT slp_IdSzablonuNumeruLP FROM plb_SzablonLP").to_long(), 7);
  EXPECT_EQ(scalar(L"SELECT slp_IdKategorii FROM plb_SzablonLP").to_long(), 3);
  EXPECT_EQ(text(L"SELECT slp_FormatNumeru FROM plb_SzablonLP").rfind(L"PREMIA/", 0), 0u);

  // "(brak)" clears the category, stored as the object stores none.
  t.reset();  // its edit lock goes with it
  // No WHERE is needed here or in the queries around it, as the test keeps a single template in
  // the table.
  const LONG stored = scalar(L"SELECT slp_Id FROM plb_SzablonLP").to_long();
  auto again = edited(stored);
  ScriptedUser clearing;
  clearing.Choose(sd::kCategory, L"(brak)").Press(IDOK);
  EXPECT_EQ(again->ShowDialog(nullptr), IDOK) << again->Errors().Text();
  // A fresh template serves as the reference: what clearing the category saves has to equal what a
  // new template holds, and both have to be kNoCategory.
  auto made = templ();
  ASSERT_EQ(made->GetItem()->New(provider(), Variant()), S_OK);
  Variant none;
  ASSERT_EQ(made->get_IdKategorii(&none), S_OK);
  EXPECT_EQ(scalar(L"SELECT slp_IdKategorii FROM plb_SzablonLP").to_long(), kNoCategory);
  EXPECT_EQ(none.to_long(), kNoCategory);
}

TEST_F(TemplateWindow, AMissingNumberingComponentKeepsTheExamplesSilently) {
  const LONG id = stored_template(L"Płace");
  auto t = edited(id);
  ScriptedUser user;
  std::wstring number;
  user.Do(L"broken",
          [&](CDialog& d) {
            number = ShownText(d, sd::kNumberExample);
            // The failure is set only once the window has loaded and the example shown has been
            // noted, so it hits the refresh and not the loading.
            testing::hp::fail_call(CLSID_PtxNumbering, iid_of<IPtxNumbering>(), 4, E_FAIL, -1);
          })
      .Choose(sd::kNumberFormat, L"Numer listy płac z tekstem")
      .Do(L"kept", [&](CDialog& d) { EXPECT_EQ(ShownText(d, sd::kNumberExample), number); })
      .Press(IDCANCEL);
  EXPECT_EQ(t->ShowDialog(nullptr), IDCANCEL);
  // The refresh had already put the chosen format in the row in memory; after Cancel the table
  // still holds the old format, 5.
  EXPECT_EQ(scalar(L"SELECT slp_IdSzablonuNumeruLP FROM plb_SzablonLP").to_long(), 5);
}

// Pressing an add button opens a second modal window, so the typing and the first IDOK after it go
// to that window. The next step sees the template window again, with the new entry selected.
TEST_F(TemplateWindow, TheAddButtonsMakeAFormatAndACategoryAndOfferThem) {
  const LONG id = stored_template(L"Płace");
  auto t = edited(id);
  ScriptedUser user;
  user.Press(sd::kAddNumberFormat)
      .Type(host::dictionaries::kNameCtrl, L"Numer premii")
      .Type(host::dictionaries::kPatternCtrl, L"PR/{N}/{RRRR}")
      .Press(IDOK)
      .Do(L"format offered",
          [](CDialog& d) {
            auto* combo = d.GetDlgItemAs<::ui::CComboBox>(sd::kNumberFormat);
            EXPECT_EQ(combo->GetLBText(combo->GetCurSel()), L"Numer premii");
            // The example starts with the new pattern's prefix, so selecting the new format also
            // led to a refresh.
            EXPECT_EQ(ShownText(d, sd::kNumberExample).rfind(L"PR/", 0), 0u);
          })
      .Press(sd::kAddCategory)
      .Type(host::dictionaries::kNameCtrl, L"Nagrody")
      .Press(IDOK)
      .Do(L"category offered",
          [](CDialog& d) {
            auto* combo = d.GetDlgItemAs<::ui::CComboBox>(sd::kCategory);
            EXPECT_EQ(combo->GetLBText(combo->GetCurSel()), L"Nagrody");
          })
      .Press(IDOK);
  EXPECT_EQ(t->ShowDialog(nullptr), IDOK) << t->Errors().Text();
  // The 3 is the creation value bound to the button; it arrives as the kind of the new format.
  EXPECT_EQ(scalar(L"SELECT hfn_Rodzaj FROM host_FormatNumeracji WHERE hfn_Nazwa = N'Numer premii'").to_long(), 3);
  // Identifiers are given when the rows are made, so the expected ones are looked up by name.
  EXPECT_EQ(scalar(L"SELECT slp_IdSzablonuNumeruLP FROM plb_SzablonLP").to_long(),
            scalar(L"SELECT hfn_Id FROM host_FormatNumeracji WHERE hfn_Nazwa = N'Numer premii'").to_long());
  EXPECT_EQ(scalar(L"SELECT slp_IdKategorii FROM plb_SzablonLP").to_long(),
            scalar(L"SELECT kat_Id FROM sl_Kategoria WHERE kat_Nazwa = N'Nagrody'").to_long());
}

}  // namespace
}  // namespace payroll::lists
