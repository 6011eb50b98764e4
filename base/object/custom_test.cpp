/*
 * Runs small business objects through new, edit, save, load and copy against the fixture's
 * database, then checks the stored rows with SQL as well as the values the objects return. Custom
 * fields are defined by rows of pw_Pole and kept in one pw_Dane row per object, which the object,
 * its list control and tag expansion all read. The same fixture also serves the per-object
 * settings in qv_Atrybut and the parameter object found by key or register id. Descriptor filters,
 * object type values and the inserted rows must agree, because the type number ties a definition
 * to its object.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "base/object/app.h"
#include "base/object/custom.h"
#include "base/object/object_testing.h"
#include "base/object/sync.h"
#include "platform/com/error.h"
#include "platform/settings/settings.h"
#include "platform/ui/dialog.h"
#include "platform/ui/controls.h"

namespace pavento::testing {
namespace {

// The child's position, 1, is the data set number the tests use for pw_Dane. Its filter selects
// type -901, the same type the pw_Pole rows below carry, so both must change together.
const PTX_TABLE_DESCRIPTOR kFieldSets[] = {
    {0, PTX_DATASET_MAIN, -1, L"Dokument", L"tst_Dok", L"td_Id", nullptr, L"*", nullptr},
    {1, PTX_DATASET_CHILD, 0, L"PolaWlasne", L"pw_Dane", L"pwd_Id", L"pwd_IdObiektu", L"*", L"pwd_TypObiektu = -901"},
};

class FieldsDoc final : public CComPtxObjectPW {
 public:
  // Data set 1 holds the pw_Dane row; errors about custom fields are reported on control 2001 of
  // dialog 301.
  FieldsDoc() : CComPtxObjectPW(1, 2001, 301) {
    SetTableDescriptors(kFieldSets, 2);
    SetObjectType(kDocType);
    SetObjectTypeValue(-kDocType);
  }
};

class CustomFields : public CompanyFixture {
 protected:
  void SetUp() override {
    CompanyFixture::SetUp();
    // Kind and number give the column: (1, 1) is pwd_Tekst01 and (4, 2) is pwd_Kwota02. The third
    // row belongs to type -22 and is there to show that another type's required field neither
    // appears nor blocks validation.
    host_->write()->Execute(
        L"INSERT INTO pw_Pole (pwp_Id, pwp_TypObiektu, pwp_Typ, pwp_Numer, pwp_Nazwa, pwp_Wymagane, pwp_Domyslna, pwp_Lp) "
        L"VALUES (1, -901, 1, 1, 'Uwagi', 1, 'brak', 1), (2, -901, 4, 2, 'Premia', 0, '12.5', 2), "
        L"(3, -22, 1, 1, 'Inny typ', 1, NULL, 1)",
        nullptr, db::adExecuteNoRecords);
  }
};

TEST_F(CustomFields, DefaultsRequiredFieldsAndValuesByName) {
  ComPtr<FieldsDoc> doc(new FieldsDoc);
  ASSERT_EQ(doc->GetItem()->New(host_->unknown(), Variant()), S_OK);
  Variant v;
  com::Bstr uwagi(L"Uwagi"), premia(L"premia"), brak(L"Brak");
  ASSERT_EQ(doc->GetCustomField(uwagi, &v), S_OK);
  EXPECT_EQ(v.to_wstring(), L"brak");
  ASSERT_EQ(doc->GetCustomField(premia, &v), S_OK);  // names without case
  // A currency value is an integer scaled by 10000, so the default text 12.5 becomes 125000.
  EXPECT_EQ(v.to_cy().int64, 125000);
  EXPECT_EQ(doc->GetCustomField(brak, &v), E_INVALIDARG);

  // An empty text counts as unfilled, so it removes the default that had satisfied the required
  // field. Validation then reports exactly one error, as Premia is not required.
  ASSERT_EQ(doc->SetCustomField(uwagi, Variant(L"")), S_OK);
  EXPECT_EQ(doc->GetItem()->Validate(), E_FAIL);
  ASSERT_EQ(doc->GetErrorCount(), 1u);
  EXPECT_EQ(doc->GetErrorText(0), L"Pole własne \"Uwagi\" jest wymagane.");
  EXPECT_EQ(doc->Errors()[0].nCtrlId, 2001);
  ASSERT_EQ(doc->SetCustomField(uwagi, Variant(L"pilne")), S_OK);
  ASSERT_EQ(doc->GetItem()->Save(), S_OK);
  const Variant id = doc->GetId();
  EXPECT_EQ(scalar(host_->write(), L"SELECT COUNT(*) FROM pw_Dane WHERE pwd_TypObiektu = -901 AND pwd_IdObiektu = ? "
                                   L"AND pwd_Tekst01 = 'pilne' AND pwd_Kwota02 = 12.5",
                   {id}),
            1);

  // A second object has to take the value from the database, which shows that it was stored and
  // not merely held in the first one's recordset.
  ComPtr<FieldsDoc> again(new FieldsDoc);
  ASSERT_EQ(again->GetItem()->Load(host_->unknown(), id), S_OK);
  ASSERT_EQ(again->GetCustomField(uwagi, &v), S_OK);
  EXPECT_EQ(v.to_wstring(), L"pilne");
  ComPtr<IPtxPolaWlasne> fields;
  ASSERT_EQ(again->QueryInterface(IID_IPtxPolaWlasne, fields.put_void()), S_OK);
}

// The custom-fields list over a fixture object: its rows and title, values
// added and edited in it that are saved with the object, and refusals.
TEST_F(CustomFields, CustomFieldsListAddsAndEditsValuesSavedWithTheObject) {
  ComPtr<FieldsDoc> doc(new FieldsDoc);
  ASSERT_EQ(doc->GetItem()->New(host_->unknown(), Variant()), S_OK);
  ASSERT_EQ(doc->DeleteDataSetRows(1), S_OK);  // no pw_Dane row: the list adds one
  ui::CDialog page;
  ASSERT_TRUE(page.Create());
  page.AddControl<ui::CStatic>(2001, L"", WS_CHILD | WS_VISIBLE, RECT{5, 5, 400, 200});
  CPolaWlasneCnt list(*doc);
  ASSERT_EQ(list.Create(page.GetDlgItem(2001)), S_OK);
  auto* grid = page.GetDlgItemAs<ui::CGridCtrl>(2001);
  ASSERT_NE(grid, nullptr);
  // No type name is overridden, so the title falls back to the type number: "PW - " followed by
  // -901.
  EXPECT_EQ(list.GetTitle(), L"PW - -901");
  ASSERT_EQ(grid->GetRowCount(), 2);
  ASSERT_EQ(grid->GetColumnCount(), 4);
  // Cell indexes count from 0 while the list's column ids start at 1, so the name (id 2) is cell 1
  // and the value (id 3) is cell 2.
  EXPECT_EQ(grid->GetCellValue(0, 1).to_wstring(), L"Uwagi");
  EXPECT_EQ(grid->GetCellValue(1, 1).to_wstring(), L"Premia");

  ASSERT_EQ(list.SetValue(0, L"do wypłaty"), S_OK);
  ASSERT_EQ(list.SetValue(1, L"12.5"), S_OK);
  // The amount field cannot take this text. The refusal must leave the 12.5 set just before, which
  // the query after Save confirms.
  EXPECT_EQ(list.SetValue(1, L"dużo"), DISP_E_TYPEMISMATCH);
  com::take_error_description();
  EXPECT_EQ(grid->GetCellValue(0, 2).to_wstring(), L"do wypłaty");
  ASSERT_EQ(doc->GetItem()->Save(), S_OK) << com::to_utf8(com::take_error_description());
  const Variant id = doc->GetId();
  EXPECT_EQ(scalar(host_->write(), L"SELECT COUNT(*) FROM pw_Dane WHERE pwd_IdObiektu = ? AND pwd_TypObiektu = -901 AND "
                                   L"pwd_Tekst01 = 'do wypłaty' AND pwd_Kwota02 = 12.5",
                   {id}),
            1);

  // A loaded object: refused until it is edited, then the value is saved.
  ComPtr<FieldsDoc> again(new FieldsDoc);
  ASSERT_EQ(again->GetItem()->Load(host_->unknown(), id), S_OK);
  CPolaWlasneCnt other(*again);
  page.AddControl<ui::CStatic>(2002, L"", WS_CHILD | WS_VISIBLE, RECT{5, 5, 400, 200});
  ASSERT_EQ(other.Create(page.GetDlgItem(2002)), S_OK);
  EXPECT_EQ(other.GetGrid()->GetCellValue(0, 2).to_wstring(), L"do wypłaty");
  EXPECT_EQ(other.SetValue(0, L"zmiana"), E_ACCESSDENIED);
  ASSERT_EQ(again->GetItem()->Edit(), S_OK);
  ASSERT_EQ(other.SetValue(0, L"zmiana"), S_OK);
  // A null placeholder will do here because the first Create already put the grid in place; this
  // call only reads the fields and values again.
  ASSERT_EQ(other.Create(static_cast<ui::CWnd*>(nullptr)), S_OK);  // read again: the object's value
  EXPECT_EQ(other.GetGrid()->GetCellValue(0, 2).to_wstring(), L"zmiana");
  ASSERT_EQ(again->GetItem()->Save(), S_OK);
  EXPECT_EQ(scalar(host_->write(), L"SELECT COUNT(*) FROM pw_Dane WHERE pwd_Tekst01 = 'zmiana'"), 1);
  // Still one row in the whole table: editing through the second object updated the existing
  // pw_Dane row and added none.
  EXPECT_EQ(scalar(host_->write(), L"SELECT COUNT(*) FROM pw_Dane"), 1);
}

// Copy as new takes the source's custom-field values onto the copy's own
// pw_Dane row: one row per object, whether the source is stored or at hand.
TEST_F(CustomFields, CopyAsNewCopiesTheValuesOntoItsOwnRow) {
  ComPtr<FieldsDoc> src(new FieldsDoc);
  ASSERT_EQ(src->GetItem()->New(host_->unknown(), Variant()), S_OK);
  com::Bstr uwagi(L"Uwagi"), premia(L"Premia");
  ASSERT_EQ(src->SetCustomField(uwagi, Variant(L"pilne")), S_OK);
  // 77000 / 10000 is 7.7, the amount the query below looks for. It differs from the default 12.5,
  // so a copy that merely kept its own defaults would not match.
  ASSERT_EQ(src->SetCustomField(premia, Variant(CY{77000})), S_OK);
  ASSERT_EQ(src->GetItem()->Save(), S_OK);
  for (const bool stored : {true, false}) {
    SCOPED_TRACE(stored ? "stored source" : "source object");
    ComPtr<FieldsDoc> copy(new FieldsDoc);
    // CopyAsNew accepts either the id of a stored object or the object itself, and the loop takes
    // both routes.
    Variant source = stored ? src->GetId() : Variant(static_cast<IUnknown*>(src->GetItem()));
    ASSERT_EQ(copy->GetItem()->CopyAsNew(host_->unknown(), source), S_OK);
    // InitNew has already made a pw_Dane row for the copy; a second row here would mean that the
    // source's row was copied as well.
    EXPECT_EQ(copy->GetRecordset(1)->RecordCount(), 1);
    Variant v;
    ASSERT_EQ(copy->GetCustomField(uwagi, &v), S_OK);
    EXPECT_EQ(v.to_wstring(), L"pilne");
    ASSERT_EQ(copy->GetItem()->Save(), S_OK) << com::to_utf8(com::take_error_description());
    EXPECT_EQ(scalar(host_->write(), L"SELECT COUNT(*) FROM pw_Dane WHERE pwd_TypObiektu = -901 AND pwd_IdObiektu = ? "
                                     L"AND pwd_Tekst01 = 'pilne' AND pwd_Kwota02 = 7.7",
                     {copy->GetId()}),
              1);
  }
  // One row of the source and one for each of the two copies.
  EXPECT_EQ(scalar(host_->write(), L"SELECT COUNT(*) FROM pw_Dane"), 3);
}

// The fields are read again after pw_Pole changed, whichever connection
// changed it: the one the objects read through or another.
TEST_F(CustomFields, FieldsAskedAgainSeeTheirTableChanged) {
  // A separate connection to the same database, so that a change can arrive without passing
  // through the connections of the host.
  auto other = connect(path_);
  struct Case {
    const char* what;
    db::Connection* on;
    const wchar_t* sql;
    const wchar_t* name;  // a field there is then, and its default text
    const wchar_t* value;
    const wchar_t* gone;  // a field there is no longer, if any
  } cases[] = {
      {"a field added", host_->read(),
       L"INSERT INTO pw_Pole (pwp_Id, pwp_TypObiektu, pwp_Typ, pwp_Numer, pwp_Nazwa, pwp_Wymagane, pwp_Domyslna, pwp_Lp) "
       L"VALUES (4, -901, 1, 3, 'Nowe', 0, 'tak', 3)",
       L"Nowe", L"tak", nullptr},
      {"a field renamed by another connection", other.get(),
       L"UPDATE pw_Pole SET pwp_Nazwa = 'Zmienione', pwp_Domyslna = 'nie' WHERE pwp_Id = 4", L"Zmienione", L"nie", L"Nowe"},
      {"a field removed", host_->read(), L"DELETE FROM pw_Pole WHERE pwp_Id = 4", L"Uwagi", L"brak", L"Zmienione"},
  };
  com::Bstr uwagi(L"Uwagi");
  // The cases build on each other and must keep their order: row 4 is inserted as Nowe, renamed to
  // Zmienione, then deleted.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ComPtr<FieldsDoc> before(new FieldsDoc);  // fields read before the change
    ASSERT_EQ(before->GetItem()->New(host_->unknown(), Variant()), S_OK);
    Variant v;
    // Makes this object read its field definitions while the old ones are still in place; without
    // it, the check on before further down would not show a refresh.
    ASSERT_EQ(before->GetCustomField(uwagi, &v), S_OK);
    k.on->Execute(k.sql, nullptr, db::adExecuteNoRecords);
    ComPtr<FieldsDoc> doc(new FieldsDoc);
    ASSERT_EQ(doc->GetItem()->New(host_->unknown(), Variant()), S_OK);
    com::Bstr name(k.name);
    // A new object holds the defaults, so the expected value is the default text of the definition
    // as it stands after the change. In the last case Uwagi shows that the remaining field still
    // works.
    ASSERT_EQ(doc->GetCustomField(name, &v), S_OK);
    EXPECT_EQ(v.to_wstring(), k.value);
    if (k.gone) {
      com::Bstr gone(k.gone);
      EXPECT_EQ(doc->GetCustomField(gone, &v), E_INVALIDARG);
      // The object made before the change must refuse the vanished name too, so definitions it has
      // already read are not kept for its lifetime.
      EXPECT_EQ(before->GetCustomField(gone, &v), E_INVALIDARG);
      com::take_error_description();
    }
  }
}

TEST_F(CustomFields, TagsBecomeSqlLiteralsInAnErpHost) {
  ComPtr<FieldsDoc> doc(new FieldsDoc);
  ASSERT_EQ(doc->GetItem()->New(host_->unknown(), Variant()), S_OK);
  doc->PutFieldString(L"td_Numer", L"O'Brien");
  // Covers a text with a quote, a column without a value written with spaces inside the braces, an
  // amount from the child row, an unknown column, and a tag that names no table.
  com::Bstr text(L"SELECT {tst_Dok.td_Numer}, { tst_Dok.td_Kwota }, {pw_Dane.pwd_Kwota02}, {tst_Dok.brak}, {x}"), out;
  ASSERT_EQ(doc->ExpandTags(text, out.put()), S_OK);
  EXPECT_EQ(out.str(), text.str());  // not an ERP host: unchanged
  // The edition is a process-wide switch, so it is turned off again straight after the call to
  // keep later tests on the non-ERP path.
  sync::SetErpEdition(true);
  ASSERT_EQ(doc->ExpandTags(text, out.put()), S_OK);
  sync::SetErpEdition(false);
  // Text becomes an N'' literal with its quote doubled, a missing value becomes NULL, and the
  // amount uses a decimal point. Tags that match no column stay as written.
  EXPECT_EQ(out.str(), L"SELECT N'O''Brien', NULL, 12.5, {tst_Dok.brak}, {x}");

  auto cmd = db::Command::Create();
  com::Bstr prefix;
  ASSERT_EQ(doc->AddSqlPrefix(prefix.put(), cmd.get()), S_OK);
  EXPECT_EQ(prefix.str(), L"DECLARE @MagazynId INT; SET @MagazynId = ?; DECLARE @RokObrotowyId INT; SET @RokObrotowyId = ?; "
                          L"DECLARE @UzytkownikId INT; SET @UzytkownikId = ?; ");
  // One parameter for each question mark, in the order of the prefix. Indexes start at 0, so
  // Item(2) is the value for @UzytkownikId.
  EXPECT_EQ(cmd->Parameters()->Count(), 3);
  EXPECT_EQ(cmd->Parameters()->Item(2)->Value().to_long(), 5);
  // The second argument must be a command; another kind of object gives S_FALSE.
  EXPECT_EQ(doc->AddSqlPrefix(prefix.put(), host_->unknown()), S_FALSE);
}

const PTX_TABLE_DESCRIPTOR kSettingSets[] = {
    {0, PTX_DATASET_MAIN, -1, L"Dokument", L"tst_Dok", L"td_Id", nullptr, L"*", nullptr},
    {1, PTX_DATASET_CHILD, 0, L"Attr", L"qv_Atrybut", L"qva_Id", L"qva_IdObiektu", L"*", L"qva_idObiektuQv = -87"},
};

class SettingsDoc final : public CComPtxObject {
 public:
  SettingsDoc() {
    SetTableDescriptors(kSettingSets, 2);
    SetObjectTypeValue(-87);
  }
};

// The per-object settings are rows of the object's qv_Atrybut data set,
// saved with it; an object without that data set has no settings.
TEST_F(CustomFields, ObjectSettingsAreRowsSavedWithTheObject) {
  ComPtr<SettingsDoc> doc(new SettingsDoc);
  ASSERT_EQ(doc->GetItem()->New(host_->unknown(), Variant()), S_OK);
  com::Bstr kolumny(L"Kolumny"), brak(L"Brak");
  Variant v;
  // A missing setting has its own code, distinct from the E_NOTIMPL of an object that has no
  // settings data set at all.
  EXPECT_EQ(doc->GetObjectSetting(2, kolumny, &v), PTX_E_NOSETTING);
  ASSERT_EQ(doc->PutObjectSetting(2, kolumny, Variant(L"a;b")), S_OK);
  ASSERT_EQ(doc->PutObjectSetting(2, kolumny, Variant(L"a;b;c")), S_OK);  // the same row again
  ASSERT_EQ(doc->PutObjectSetting(2, com::Bstr(L"Szerokosc"), Variant(int32_t{120})), S_OK);
  ASSERT_EQ(doc->GetItem()->Save(), S_OK);
  const Variant id = doc->GetId();
  // Three puts leave two rows, since the second put of Kolumny overwrote the first.
  EXPECT_EQ(scalar(host_->write(), L"SELECT COUNT(*) FROM qv_Atrybut WHERE qva_IdObiektu = ? AND qva_IdObiektuQv = -87", {id}),
            2);

  ComPtr<SettingsDoc> again(new SettingsDoc);
  ASSERT_EQ(again->GetItem()->Load(host_->unknown(), id), S_OK);
  // The setting name is matched without regard to case: it was stored as Kolumny.
  ASSERT_EQ(again->GetObjectSetting(2, com::Bstr(L"kolumny"), &v), S_OK);
  EXPECT_EQ(v.to_wstring(), L"a;b;c");
  ASSERT_EQ(again->GetObjectSetting(2, com::Bstr(L"Szerokosc"), &v), S_OK);
  // The value was put as an integer but comes back as text after the load.
  EXPECT_EQ(v.to_wstring(), L"120");
  EXPECT_EQ(again->GetObjectSetting(2, brak, &v), PTX_E_NOSETTING);

  ComPtr<FieldsDoc> none(new FieldsDoc);
  EXPECT_EQ(none->GetObjectSetting(2, kolumny, &v), E_NOTIMPL);
  EXPECT_EQ(none->PutObjectSetting(2, kolumny, Variant(L"x")), E_NOTIMPL);
  com::take_error_description();
}

const PTX_TABLE_DESCRIPTOR kParamSets[] = {
    {0, PTX_DATASET_MAIN, -1, L"Parametry", L"tst_Param", L"tpa_Id", nullptr, L"*", nullptr},
};

class ParamItem final : public CPtxParameterItemImpl {
 public:
  // Names the register column; the record's own key stays tpa_Id from the descriptor.
  ParamItem() : CPtxParameterItemImpl(L"tpa_IdEwid") {
    SetTableDescriptors(kParamSets, 1);
    SetObjectType(533);
  }
};

TEST_F(CustomFields, ParameterObjectIsAddressedByItsRegisterId) {
  db::Connection* c = host_->write();
  c->Execute(L"CREATE TABLE tst_Param (tpa_Id int PRIMARY KEY, tpa_IdEwid int, tpa_Wartosc int)", nullptr,
             db::adExecuteNoRecords);
  c->Execute(L"CREATE TABLE par__Ewid (pe_Id int PRIMARY KEY, pe_Nazwa nvarchar(50))", nullptr, db::adExecuteNoRecords);
  // The keys (1, 2) and the register ids (7, 8) do not overlap, so each load below can find its
  // row through one column only.
  c->Execute(L"INSERT INTO tst_Param VALUES (1, 7, 40), (2, 8, 50)", nullptr, db::adExecuteNoRecords);
  c->Execute(L"INSERT INTO par__Ewid VALUES (7, 'Parametry płacowe 2024')", nullptr, db::adExecuteNoRecords);
  ComPtr<ParamItem> p(new ParamItem);
  ComPtr<IPtxParameterItem> item;
  ASSERT_EQ(p->QueryInterface(IID_IPtxParameterItem, item.put_void()), S_OK);
  ASSERT_EQ(p->GetItem()->Load(host_->unknown(), Variant(int32_t{2})), S_OK);  // by its key
  LONG v = 0;
  EXPECT_EQ(p->GetFieldLong(L"tpa_Wartosc", &v), S_OK);
  EXPECT_EQ(v, 50);
  // From here on the record is chosen by tpa_IdEwid: 7 leads to the row with key 1 and value 40,
  // though no row has the key 7.
  ASSERT_EQ(item->PutRegisterId(Variant(int32_t{7})), S_OK);
  ASSERT_EQ(p->GetItem()->Load(host_->unknown(), Variant(int32_t{7})), S_OK);  // by the register id
  EXPECT_EQ(p->GetFieldLong(L"tpa_Wartosc", &v), S_OK);
  EXPECT_EQ(v, 40);
  com::Bstr name;
  ASSERT_EQ(item->GetRegisterName(name.put()), S_OK);
  EXPECT_EQ(name.str(), L"Parametry płacowe 2024");
  com::Bstr column(L"tpa_Wartosc"), bad(L"tpa_Wartosc; DELETE FROM tst_Param");
  // The lookup goes by the table's own key even with a register id set: key 2 gives 50, not the 40
  // of the loaded record.
  ASSERT_EQ(item->GetRegisterValue(column, Variant(int32_t{2}), &v), S_OK);
  EXPECT_EQ(v, 50);
  // A text that is not a column of the table is refused, and the count at the end shows that both
  // rows are still there.
  EXPECT_EQ(item->GetRegisterValue(bad, Variant(int32_t{2}), &v), E_INVALIDARG);
  // No row has the key 99, so there is no integer to return.
  EXPECT_EQ(item->GetRegisterValue(column, Variant(int32_t{99}), &v), E_FAIL);
  EXPECT_EQ(scalar(c, L"SELECT COUNT(*) FROM tst_Param"), 2);
}

}  // namespace
}  // namespace pavento::testing
