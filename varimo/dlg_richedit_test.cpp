/*
 * Runs the rich text dialog modally on in-memory data, with a scripted user pressing its buttons.
 * ContractTextDlg adds what the base class leaves open: a dialog template, a tag hook that counts
 * its calls, and a button that appends a text read from a second table. The tests follow a text
 * from the field through the hook and the editor and back, on OK and on Cancel.
 */
#include "varimo/dlg_richedit.h"

#include <gtest/gtest.h>

#include "platform/db/ado.h"
#include "platform/ui/testing.h"
#include "platform/ui/ui.h"

using namespace ui;
using ui::testing::ScriptedUser;

namespace {

constexpr UINT IDC_TRESC = 16765, IDC_WSTAW = 16728;

// A contract text editor: its tag hook fills [Imie]; the button adds a template text.
class ContractTextDlg : public CRichEditDlg {
 public:
  ContractTextDlg(CPtxFields field, db::Connection* templates, std::wstring column = {})
      : CRichEditDlg(Template(), IDC_TRESC, std::move(field), std::move(column)), templates_(templates) {
    // 2 is the sup_Id of the row that the tests put into szablon.
    MapCommand(IDC_WSTAW, [this] { AddTemplate(2); });
  }
  static DialogTemplate Template() {
    DialogTemplate t;
    t.caption = L"Edycja umowy";
    t.controls = {{Kind::RichEdit, IDC_TRESC, L"", ES_MULTILINE},
                  {Kind::Button, IDC_WSTAW, L"Wstaw treść ze słownika"},
                  {Kind::Button, IDOK, L"OK"},
                  {Kind::Button, IDCANCEL, L"Anuluj"}};
    return t;
  }
  void AddTemplate(int32_t id) {
    auto rs = templates_->Execute(L"SELECT sup_Tekst FROM szablon WHERE sup_Id = ?", {com::Variant(id)});
    // Without such a row the editor keeps its text and the hook is not called.
    if (!rs || rs->EndOfFile()) return;
    com::ComPtr<db::Field> text = rs->Fields()->Item(LONG{0});
    LoadFromField(text.get(), RTF_APPEND);
  }
  void OnFillTags(std::wstring& text) override {
    ++hooked;
    // The search starts again from the beginning after each replacement and ends because the
    // inserted name does not contain the tag; 6 is the length of [Imie].
    for (size_t at; (at = text.find(L"[Imie]")) != std::wstring::npos;) text.replace(at, 6, L"Jan");
  }
  db::Connection* templates_;
  int hooked = 0;
};

}  // namespace

TEST(RichEditDlg, LoadsTheFieldFillsTagsAddsTemplatesAndWritesBackOnOk) {
  auto conn = db::Connection::Create();
  conn->Open(L":memory:");
  conn->Execute(L"CREATE TABLE umowa (id int PRIMARY KEY, tekst ntext)", nullptr, db::adExecuteNoRecords);
  conn->Execute(L"INSERT INTO umowa VALUES (1, 'Umowa dla [Imie]')", nullptr, db::adExecuteNoRecords);
  conn->Execute(L"CREATE TABLE szablon (sup_Id int PRIMARY KEY, sup_Tekst ntext)", nullptr, db::adExecuteNoRecords);
  conn->Execute(L"INSERT INTO szablon VALUES (2, '{\\rtf1\\ansi Paragraf {\\b drugi} dla [Imie]}')", nullptr,
                db::adExecuteNoRecords);
  auto rs = db::Recordset::Create();
  rs->Open(L"SELECT * FROM umowa", conn.get(), db::adOpenStatic, db::adLockBatchOptimistic);
  com::ComPtr<db::Field> field = rs->Fields()->Item(L"tekst");

  ContractTextDlg dlg(field.get(), conn.get());
  {
    ScriptedUser user;
    user.Do(L"loaded with its tags filled",
            [](CDialog& d) { EXPECT_EQ(d.GetDlgItemText(IDC_TRESC), L"Umowa dla Jan"); })
        .Press(IDC_WSTAW)
        .Do(L"the template is added as a paragraph",
            [](CDialog& d) { EXPECT_EQ(d.GetDlgItemText(IDC_TRESC), L"Umowa dla Jan\r\nParagraf drugi dla Jan"); })
        .Press(IDOK);
    EXPECT_EQ(dlg.DoModal(), IDOK);
  }
  // One call for the field's text on opening and one for the added template; saving does not call
  // the hook.
  EXPECT_EQ(dlg.hooked, 2);
  std::wstring stored = rs->Fields()->Item(L"tekst")->Value().to_wstring();
  EXPECT_TRUE(stored.starts_with(L"{\\rtf1"));
  EXPECT_EQ(CRichEditCtrl::PlainText(stored), L"Umowa dla Jan\r\nParagraf drugi dla Jan");
}

TEST(RichEditDlg, ATemplateAddedToAnEmptyTextStandsAlone) {
  auto conn = db::Connection::Create();
  conn->Open(L":memory:");
  conn->Execute(L"CREATE TABLE szablon (sup_Id int PRIMARY KEY, sup_Tekst ntext)", nullptr, db::adExecuteNoRecords);
  conn->Execute(L"INSERT INTO szablon VALUES (2, '{\\rtf1\\ansi Paragraf}')", nullptr, db::adExecuteNoRecords);
  // A record holds several values, so the dialog needs the column name here; the test above passes
  // a single field and leaves the column empty.
  varimo::CValueFields record{{L"t", com::Variant::null()}};
  ContractTextDlg dlg(CPtxFields(record), conn.get(), L"t");
  ScriptedUser user;
  // The first press meets an empty editor, so the template replaces it with no break in front. The
  // second finds text and appends, which leaves exactly one break between the two copies.
  user.Press(IDC_WSTAW).Press(IDC_WSTAW).Press(IDOK);
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(CRichEditCtrl::PlainText(record.GetField(L"t").to_wstring()), L"Paragraf\r\nParagraf");
}

TEST(RichEditDlg, CancelLeavesTheField) {
  varimo::CValueFields record{{L"t", com::Variant::null()}};
  // The connection may be null because only AddTemplate uses it, and this script does not press
  // that button.
  ContractTextDlg dlg(CPtxFields(record), nullptr, L"t");
  ScriptedUser user;
  user.Do(L"empty", [](CDialog& d) { EXPECT_EQ(d.GetDlgItemText(IDC_TRESC), L""); }).Cancel();
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_TRUE(record.GetField(L"t").is_null());
  // Checks that no write took place at all, not just that the value is still NULL.
  EXPECT_EQ(record.PutCount(), 0u);
}
