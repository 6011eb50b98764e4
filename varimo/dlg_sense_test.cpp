/*
 * Tests the selection edit and its SQL source against a small in-memory table of contractors.
 * RecipientDlg places the edit over an ordinary dialog control and counts its change
 * notifications, while a scripted user types and picks from the list. The checks cover literal
 * matching of wildcard characters, which actions choose a record or notify the parent, and the SQL
 * text that the source builds.
 */
#include "varimo/dlg_sense.h"

#include <gtest/gtest.h>

#include "platform/com/error.h"
#include "platform/db/ado.h"
#include "platform/ui/testing.h"
#include "platform/ui/ui.h"
#include "varimo/dialog.h"

using namespace ui;
using ui::testing::ScriptedUser;

namespace {

constexpr UINT IDC_ODBIORCA = 3041;

com::ComPtr<db::Connection> Contractors() {
  auto conn = db::Connection::Create();
  conn->Open(L":memory:");
  conn->Execute(L"CREATE TABLE kh (kh_Id int PRIMARY KEY, kh_Nazwa nvarchar(50), kh_Aktywny bit)", nullptr,
                db::adExecuteNoRecords);
  // The rows are near pairs: 1 and 2 differ where a percent sign would act as a wildcard, 4 and 5
  // where an underscore would, and 6 is inactive. A doubled apostrophe is how SQL writes one
  // inside a string.
  const wchar_t* rows[] = {
      L"INSERT INTO kh VALUES (1, 'O''Brien 100%', 1)", L"INSERT INTO kh VALUES (2, 'O''Brien 1000', 1)",
      L"INSERT INTO kh VALUES (3, 'OBrien 100 zł', 1)", L"INSERT INTO kh VALUES (4, 'Anna_Nowak', 1)",
      L"INSERT INTO kh VALUES (5, 'AnnaXNowak', 1)",    L"INSERT INTO kh VALUES (6, 'Anna_Stara', 0)",
  };
  for (const wchar_t* sql : rows) conn->Execute(sql, nullptr, db::adExecuteNoRecords);
  return conn;
}

// A dialog with a selection edit over the active contractors.
class RecipientDlg : public CPtxDialog {
 public:
  explicit RecipientDlg(db::Connection* conn) : CPtxDialog(Template()), conn_(conn) {}
  static DialogTemplate Template() {
    DialogTemplate t;
    t.caption = L"Odbiorca";
    t.controls = {{Kind::Edit, IDC_ODBIORCA}, {Kind::Button, IDOK, L"OK"}, {Kind::Button, IDCANCEL, L"Anuluj"}};
    return t;
  }
  void SubclassControls() override {
    // The source is set before the edit is installed, so it is there for the first typed text.
    sense.Init(std::make_shared<CSqlSenseSource>(conn_, L"kh", L"kh_Id", L"kh_Nazwa", L"kh_Aktywny = 1"));
    EXPECT_TRUE(sense.Install(GetDlgItem(IDC_ODBIORCA)));
    MapControl(IDC_ODBIORCA, BSN_SELCHANGE, [this] { ++changes; });
  }
  db::Connection* conn_;
  CBroSenseSub sense;
  int changes = 0;
};

// -1 stands for "no record chosen"; the table's ids start at 1.
LONG IdOf(const CBroSenseSub& s) { return s.GetId().is_null() ? -1 : s.GetId().lVal; }

}  // namespace

TEST(BroSenseSub, TypedTextWithAnApostropheAndAPercentIsFoundLiterally) {
  auto conn = Contractors();
  RecipientDlg dlg(conn.get());
  ScriptedUser user;
  user.Type(IDC_ODBIORCA, L"O'Brien 100%")
      .Do(L"one literal match",
          [&](CDialog&) {
            // If the percent sign worked as a wildcard, "O'Brien 1000" would be found too.
            ASSERT_EQ(dlg.sense.GetMatches().size(), 1u);
            EXPECT_EQ(dlg.sense.GetMatches()[0].text, L"O'Brien 100%");
            EXPECT_EQ(IdOf(dlg.sense), 1);
            EXPECT_EQ(dlg.changes, 1);
          })
      .Type(IDC_ODBIORCA, L"anna_")
      .Do(L"the underscore is no wildcard, the condition holds",
          [&](CDialog&) {
            // Row 5 has an X in place of the underscore and row 6 fails kh_Aktywny = 1, so row 4
            // is the only match and is chosen although the typed text is just a part of its name.
            ASSERT_EQ(dlg.sense.GetMatches().size(), 1u);
            EXPECT_EQ(IdOf(dlg.sense), 4);
          })
      .Type(IDC_ODBIORCA, L"Brien 100")
      .Do(L"several matches choose none",
          [&](CDialog&) {
            // Rows 1, 2 and 3 all contain "Brien 100" and none equals it, so the earlier choice is
            // dropped.
            EXPECT_EQ(dlg.sense.GetMatches().size(), 3u);
            EXPECT_EQ(IdOf(dlg.sense), -1);
            // Matches come in text order, where the apostrophe puts rows 1 and 2 ahead of "OBrien
            // 100 zł"; index 2 is therefore row 3.
            EXPECT_TRUE(dlg.sense.ChooseMatch(2));
            EXPECT_EQ(IdOf(dlg.sense), 3);
            EXPECT_EQ(dlg.GetDlgItemText(IDC_ODBIORCA), L"OBrien 100 zł");
          })
      .Type(IDC_ODBIORCA, L"x'); DROP TABLE kh; --")
      .Do(L"nothing found, nothing run",
          [&](CDialog&) {
            EXPECT_TRUE(dlg.sense.GetMatches().empty());
            EXPECT_EQ(IdOf(dlg.sense), -1);
          })
      .Press(IDOK);
  EXPECT_EQ(dlg.DoModal(), IDOK);
  auto rs = conn->Execute(L"SELECT COUNT(*) AS n FROM kh");
  // The typed statement was bound as a value, so the table still exists with its six rows.
  EXPECT_EQ(rs->Fields()->Item(LONG{0})->Value().to_long(), 6);
}

TEST(BroSenseSub, SetTextShowsTheRecordOfAnIdAndTheListChoosesOne) {
  auto conn = Contractors();
  RecipientDlg dlg(conn.get());
  ScriptedUser user;
  user.Do(L"by id",
          [&](CDialog& d) {
            dlg.sense.SetText(com::Variant(int32_t{2}));
            EXPECT_EQ(d.GetDlgItemText(IDC_ODBIORCA), L"O'Brien 1000");
            EXPECT_EQ(IdOf(dlg.sense), 2);
            dlg.sense.SetText(com::Variant(int32_t{99}));
            EXPECT_EQ(d.GetDlgItemText(IDC_ODBIORCA), L"");
            EXPECT_TRUE(dlg.sense.GetId().is_null());
            // SetText has shown one record and cleared another by now, and neither step notifies
            // the parent.
            EXPECT_EQ(dlg.changes, 0);
            dlg.sense.SetLookupExternalFilter(L"kh_Id > 3");
            // This call opens a nested modal window and returns only after the script has worked
            // through it: the count check, the choice and the first OK below all run before the
            // next line. The second OK closes the outer dialog.
            EXPECT_TRUE(dlg.sense.ShowDictWnd());
            EXPECT_EQ(IdOf(dlg.sense), 5);
          })
      .Do(L"the list offers what the filters let through",
          [](CDialog& d) {
            auto* list = d.GetDlgItemAs<CListBox>(CBroSenseSub::IDC_SENSE_LIST);
            ASSERT_NE(list, nullptr);
            // kh_Id > 3 leaves rows 4, 5 and 6, and the source's own condition removes the
            // inactive row 6.
            EXPECT_EQ(list->GetCount(), 2);
          })
      .Choose(CBroSenseSub::IDC_SENSE_LIST, L"AnnaXNowak")
      .Press(IDOK)
      .Press(IDOK);
  EXPECT_EQ(dlg.DoModal(), IDOK);
  // The one notification comes from the choice made in the list.
  EXPECT_EQ(dlg.changes, 1);
}

TEST(SqlSenseSource, RefusesNamesThatAreNotPlainAndKeepsTypedTextOutOfTheSql) {
  auto conn = Contractors();
  EXPECT_THROW(CSqlSenseSource(conn.get(), L"kh; DROP TABLE kh", L"kh_Id", L"kh_Nazwa"), com::com_error);
  EXPECT_THROW(CSqlSenseSource(conn.get(), L"kh", L"kh_Id", L"kh_Nazwa + 'x'"), com::com_error);
  CSqlSenseSource source(conn.get(), L"kh", L"kh_Id", L"kh_Nazwa");
  // With neither a condition nor an outside filter there is no AND part, and the typed text
  // appears only as the question mark.
  EXPECT_EQ(source.SearchSql(5),
            L"SELECT TOP 5 kh_Id, kh_Nazwa FROM kh WHERE kh_Nazwa LIKE ? ESCAPE '\\' ORDER BY kh_Nazwa, kh_Id");
  // This source has no condition, so the inactive row counts as well.
  EXPECT_EQ(source.Search(L"", 100).size(), 6u);
  EXPECT_EQ(source.Search(L"", 2).size(), 2u);
  // In SQL Server patterns a bracket opens a character set; taken literally, it occurs in none of
  // the names.
  EXPECT_EQ(source.Search(L"[", 100).size(), 0u);
  EXPECT_EQ(source.TextOf(6).value_or(L"-"), L"Anna_Stara");
}
