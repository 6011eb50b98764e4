// The field model and the field types: defaults, the factory, mode 2,
// values through the record's row, the dialog messages, validation, the
// date parameter and link clicks.
#include <gtest/gtest.h>

#include "base/customtabs/customtabs_testing.h"
#include "base/customtabs/definition.h"
#include "base/customtabs/types.h"
#include "platform/com/datetime.h"

namespace {

using customtabs::testing::FieldWindow;
using customtabs::testing::RecordingData;

// Walks the whole type-code range, 0 to 20, so a type added after kFieldLastType needs both loops
// here extended. Besides giving its own code back, each made field must also be a CCustomTabField,
// the side through which the object's tabbed window talks to it.
TEST(FieldFactory, EveryCodeGivesItsTypeAndOthersNone) {
  for (LONG code = 0; code <= 20; ++code) {
    auto f = CreateFieldByType(code);
    ASSERT_NE(f, nullptr) << code;
    EXPECT_EQ(f->GetType(), code);
    EXPECT_NE(dynamic_cast<CCustomTabField*>(f.get()), nullptr);
  }
  // -1 and 21 sit directly outside the range. An unknown code gives a null pointer rather than
  // raising, so a caller has to test the result before using it.
  for (LONG code : {-1, 21, 1000}) EXPECT_EQ(CreateFieldByType(code), nullptr) << code;
  // Text starts at 255 and currency at 2, values that their types put over the general default. An
  // integer field keeps the 0 of FieldDataPart.
  EXPECT_EQ(CreateFieldByType(kFieldText)->GetSize(), 255);
  EXPECT_EQ(CreateFieldByType(kFieldCurrency)->GetSize(), 2);
  EXPECT_EQ(CreateFieldByType(kFieldInt)->GetSize(), 0);
}

TEST(FieldModel, DefaultsWithAndWithoutData) {
  auto text = CreateFieldByType(kFieldText);
  EXPECT_EQ(text->GetId(), -1);
  EXPECT_EQ(text->GetName(), L"");
  EXPECT_TRUE(text->IsVisibleOnTab());
  EXPECT_FALSE(text->IsWide());
  EXPECT_EQ(text->GetRows(), 1);
  EXPECT_EQ(text->GetModuleVisibility(), 1);
  // Before AttachMainObject has taken a value, a field with data holds a default variant, which is
  // VT_EMPTY. Fields without data answer VT_NULL instead, so code that tests for "no value" has to
  // allow for both.
  EXPECT_EQ(text->GetValue().vt, VT_EMPTY);
  EXPECT_EQ(FieldAs<IFieldDialogContext>(text)->GetPageReference(), -1);
  // Each setter gets something other than the field's fixed answer, which proves that the call is
  // dropped: module visibility 1 goes in and 2 comes out. The column is a null pointer, not an
  // empty string, so callers must check it before building a string from it. The link gives null
  // here because it has no definition and so is not in mode 2.
  for (LONG code : {kFieldLabel, kFieldEmpty, kFieldLink}) {
    auto f = CreateFieldByType(code);
    f->SetRequired(true);
    f->SetUnique(true);
    f->SetColumn(L"d_X");
    f->SetModuleVisibility(1);
    EXPECT_FALSE(f->IsRequired());
    EXPECT_FALSE(f->IsUnique());
    EXPECT_EQ(f->GetColumn(), nullptr);
    EXPECT_EQ(f->GetModuleVisibility(), 2);
    EXPECT_EQ(f->GetValue().vt, VT_NULL);
    EXPECT_EQ(f->GetValueToStore(nullptr).vt, VT_NULL);
  }
}

// Trimming only decides whether the prefix is needed; the stored text keeps its own spaces. So "
// {Kwota} * 2" becomes "select " plus that text, with two spaces after select, and a text of three
// blanks stays three blanks.
TEST(FieldModel, SqlCalculationGetsSelectBeforeAnExpression) {
  const std::pair<const wchar_t*, const wchar_t*> cases[] = {
      {L"SELECT x", L"SELECT x"},     {L"  Select x FROM t", L"  Select x FROM t"},
      {L"1 + 1", L"select 1 + 1"},    {L" {Kwota} * 2", L"select  {Kwota} * 2"},
      {L"", L""},                     {L"   ", L"   "},
  };
  auto f = CreateFieldByType(kFieldInt);
  for (const auto& [in, out] : cases) {
    f->SetSqlCalculation(in);
    EXPECT_EQ(f->GetSqlCalculation(), out) << in;
  }
}

// The fields hold a bare pointer to the definition and ask it for the mode on each call, so a
// change of mode shows at once in fields made earlier. The definition is declared before the
// fields and therefore outlives them.
TEST(FieldModel, ModeTwoAnswers) {
  CFactoryObjectDefinition d;
  d.SetMode(2);
  auto text = CreateFieldByType(kFieldText);
  text->SetDefinition(&d);
  text->SetColumn(L"d_Opis");
  text->SetColumnParameter(L"p_Opis");
  text->SetVisibleOnTab(true);
  EXPECT_FALSE(text->IsVisibleOnTab());  // follows the parameter flag
  text->SetVisibleAsParameter(true);
  EXPECT_TRUE(text->IsVisibleOnTab());
  EXPECT_TRUE(text->IsWide());
  EXPECT_EQ(text->GetColumn(), std::wstring(L"p_Opis"));

  // A label drops the parameter flag like other fields without data, so in mode 2 it stays hidden
  // even after being told to show.
  auto label = CreateFieldByType(kFieldLabel);
  label->SetDefinition(&d);
  label->SetVisibleAsParameter(true);
  EXPECT_FALSE(label->IsVisibleOnTab());

  // The link is a mixed case: it stores no value in the record, yet it keeps a parameter flag and
  // a column parameter. In mode 2 it answers with that column, and in mode 3 its column is null
  // again.
  auto link = CreateFieldByType(kFieldLink);
  link->SetDefinition(&d);
  link->SetColumnParameter(L"w_Tekst");
  EXPECT_FALSE(link->IsVisibleOnTab());
  link->SetVisibleAsParameter(true);
  EXPECT_TRUE(link->IsVisibleOnTab());
  EXPECT_EQ(link->GetColumn(), std::wstring(L"w_Tekst"));

  // A number field is shown in mode 2 even when its parameter flag is cleared, unlike the text
  // field above.
  auto number = CreateFieldByType(kFieldNumber);
  number->SetDefinition(&d);
  number->SetVisibleAsParameter(false);
  EXPECT_TRUE(number->IsVisibleOnTab());

  d.SetMode(3);
  EXPECT_EQ(link->GetColumn(), nullptr);
  EXPECT_EQ(text->GetColumn(), std::wstring(L"d_Opis"));
  EXPECT_FALSE(text->IsWide());
}

// Builds a recordset in memory, without a connection. ADO takes new fields only while the
// recordset is closed, so both are appended before Open. After Update the added row remains the
// current one, and that is the row the field reads and writes.
com::ComPtr<db::Recordset> record_row() {
  auto rs = db::Recordset::Create();
  rs->Fields()->Append(L"d_Id", db::adInteger);
  rs->Fields()->Append(L"d_Opis", db::adVarWChar, 50);
  rs->Open();
  rs->AddNew();
  rs->Fields()->Item(L"d_Opis")->Value(com::Variant(L"stary"));
  rs->Update();
  return rs;
}

TEST(FieldModel, ValuesAreReadAndWrittenThroughTheRecordsRow) {
  auto row = record_row();
  auto data = com::make<RecordingData>(row.get());
  auto f = CreateFieldByType(kFieldText);
  f->SetColumn(L"d_Opis");
  com::Variant v;
  ASSERT_EQ(f->ReadValue(data.get(), &v), S_OK);
  EXPECT_EQ(v.to_wstring(), L"stary");
  ASSERT_EQ(f->WriteValue(data.get(), com::Variant(L"nowy")), S_OK);
  EXPECT_EQ(row->Fields()->Item(L"d_Opis")->Value().to_wstring(), L"nowy");

  // A column missing from the row is treated differently in each direction: reading succeeds with
  // NULL, while writing fails, so a value is not lost silently.
  auto other = CreateFieldByType(kFieldText);
  other->SetColumn(L"d_Brak");
  ASSERT_EQ(other->ReadValue(data.get(), &v), S_OK);
  EXPECT_EQ(v.vt, VT_NULL);
  EXPECT_TRUE(FAILED(other->WriteValue(data.get(), com::Variant(L"x"))));
  // A label has no column: reading gives NULL.
  ASSERT_EQ(CreateFieldByType(kFieldLabel)->ReadValue(data.get(), &v), S_OK);
  EXPECT_EQ(v.vt, VT_NULL);

  // A data object without a row fails with its answer.
  auto empty = com::make<RecordingData>();
  // The two failures differ: E_INVALIDARG is the data object's own answer, passed on by the field,
  // while a null data object is caught as E_POINTER.
  EXPECT_EQ(f->ReadValue(empty.get(), &v), E_INVALIDARG);
  EXPECT_EQ(f->ReadValue(nullptr, &v), E_POINTER);
}

TEST(FieldModel, DialogMessagesReachAWindowThatStillExists) {
  auto f = CreateFieldByType(kFieldText);
  auto* context = FieldAs<IFieldDialogContext>(f);
  context->NotifyPage();  // no window: nothing
  // With no window to ask, a control id is 0, so callers must take 0 as "no control".
  EXPECT_EQ(context->GetErrorControlId(), 0);
  FieldWindow w;
  context->SetWindow(w.GetSafeHwnd());
  context->NotifyPage();
  context->NotifyChoicesChanged();
  // The test window answers 1010 to wParam 0 and 1001 to wParam 1, so swapping the error and main
  // control requests would be noticed.
  EXPECT_EQ(context->GetErrorControlId(), 1010);
  EXPECT_EQ(context->GetMainControlId(), 1001);
  EXPECT_EQ(w.messages, (std::vector<std::pair<UINT, WPARAM>>{{0x83E9, 0}, {0x83EA, 0}, {0x83EC, 0}, {0x83EC, 1}}));
  // The field is not told that the window has gone and still holds the old handle. It has to find
  // out for itself that the window no longer exists; the log then stays at the four messages
  // received before.
  w.DestroyWindow();
  context->NotifyPage();
  EXPECT_EQ(context->GetMainControlId(), 0);
  EXPECT_EQ(w.messages.size(), 4u);
  // The window's page index reaches the field as the tab's field.
  dynamic_cast<CCustomTabField*>(f.get())->SetPageReference(3);
  // Both base interfaces declare the page reference and one override serves them, so a value set
  // through CCustomTabField is read back through the dialog context.
  EXPECT_EQ(context->GetPageReference(), 3);
}

class Validation : public ::testing::Test {
 protected:
  // The installed checks are shared by all fields and hold a pointer to this fixture. They must be
  // removed after each test, or a later validation would call into a destroyed object.
  void TearDown() override { SetFieldChecks({}); }
  std::vector<std::wstring> calls;
  // Makes a pair of checks that give the chosen codes and note their calls, so a test can see both
  // which checks ran and in what order.
  FieldChecks checks(HRESULT required, HRESULT unique) {
    return {[this, required](IUnknown*, IFactoryObjectField& f) {
              calls.push_back(L"required " + f.GetName());
              return required;
            },
            [this, unique](IUnknown*, IFactoryObjectField& f) {
              calls.push_back(L"unique " + f.GetName());
              return unique;
            }};
  }
  // Turns the code that Validate raises into a return value; other exceptions pass through and
  // fail the test. The record object can be null because the checks installed here do not look at
  // it.
  static HRESULT validate(IFactoryObjectField& f, std::wstring& column) {
    try {
      f.Validate(nullptr, column);
      return S_OK;
    } catch (const com::com_error& e) {
      return e.hr();
    }
  }
};

TEST_F(Validation, RequiredThenUniqueNameTheColumnOnFailure) {
  auto f = CreateFieldByType(kFieldText);
  f->SetName(L"Opis");
  f->SetColumn(L"d_Opis");
  std::wstring column;
  EXPECT_EQ(validate(*f, column), S_OK);  // neither required nor unique: no check
  f->SetRequired(true);
  f->SetUnique(true);
  EXPECT_EQ(validate(*f, column), E_NOTIMPL);  // no checks installed
  EXPECT_EQ(column, L"d_Opis");

  // The column is emptied before each further run, so a match proves that this call named it and
  // that it is not left over from the last one.
  column.clear();
  SetFieldChecks(checks(FO_E_REQUIRED, S_OK));
  EXPECT_EQ(validate(*f, column), FO_E_REQUIRED);
  EXPECT_EQ(column, L"d_Opis");
  // A failing required check ends the validation: the unique check is not called although the
  // field is marked unique too.
  EXPECT_EQ(calls, (std::vector<std::wstring>{L"required Opis"}));

  calls.clear();
  column.clear();
  SetFieldChecks(checks(S_OK, FO_E_NOT_UNIQUE));
  EXPECT_EQ(validate(*f, column), FO_E_NOT_UNIQUE);
  EXPECT_EQ(column, L"d_Opis");
  EXPECT_EQ(calls, (std::vector<std::wstring>{L"required Opis", L"unique Opis"}));

  // Fields without data check nothing.
  auto label = CreateFieldByType(kFieldLabel);
  label->SetRequired(true);
  EXPECT_EQ(validate(*label, column), S_OK);
}

class DateParameter : public ::testing::Test {
 protected:
  // Opens the protected data part so that a value can be placed directly, without a record object
  // and a source row for AttachMainObject.
  struct Date : CFactoryObjectDateField {
    void Hold(com::Variant v) { data_.value = std::move(v); }
  };
  // The tests replace the local clock for the whole process, so the real one is put back
  // afterwards.
  void TearDown() override { com::clear_local_now(); }
  static DATE at(int y, int m, int d, int h = 0, int min = 0) {
    DATE out = 0;
    com::date_from_parts(y, m, d, h, min, 0, &out);
    return out;
  }
};

// A 32-bit integer is taken as a day of the current month and cut to the month's last day: with 10
// February 2024 as now, 31 gives the 29th, while in 2023 a 29 gives the 28th. A valid day is
// stored at midnight, so 15 drops the 13:45. Zero and negative numbers give the present moment
// with its time kept.
TEST_F(DateParameter, DayNumbersBecomeDaysOfTheCurrentMonth) {
  struct Case {
    DATE now;
    LONG day;
    DATE stored;
  };
  const Case cases[] = {
      {at(2024, 2, 10, 13, 45), 31, at(2024, 2, 29)}, {at(2023, 2, 10), 29, at(2023, 2, 28)},
      {at(2025, 4, 30, 8), 31, at(2025, 4, 30)},      {at(2025, 12, 1), 31, at(2025, 12, 31)},
      {at(2024, 2, 10, 13, 45), 15, at(2024, 2, 15)}, {at(2024, 2, 10, 13, 45), 28, at(2024, 2, 28)},
      {at(2024, 2, 10, 13, 45), 0, at(2024, 2, 10, 13, 45)}, {at(2024, 2, 10, 13, 45), -3, at(2024, 2, 10, 13, 45)},
  };
  Date f;
  for (const Case& c : cases) {
    com::set_local_now(c.now);
    f.Hold(com::Variant(int32_t{c.day}));
    const com::Variant v = f.GetValueToStore(nullptr);
    // The result is a plain double carrying the date's number, not a VT_DATE variant.
    ASSERT_EQ(v.vt, VT_R8);
    EXPECT_DOUBLE_EQ(v.dblVal, c.stored) << com::date_to_iso(c.now) << " day " << c.day;
  }
  // The variant's type decides, not what it holds: a date written as text and even a 16-bit 5 keep
  // their type and are not taken as day numbers.
  f.Hold(com::Variant(L"2024-01-01"));
  EXPECT_EQ(f.GetValueToStore(nullptr).vt, VT_BSTR);
  f.Hold(com::Variant(int16_t{5}));
  EXPECT_EQ(f.GetValueToStore(nullptr).vt, VT_I2);
}

class LinkClick : public customtabs::testing::Database {
 protected:
  // Sets up one link field (type 8) and the table its result is read from. The definition names
  // that table in fod_TabelaWyniku, and the field's column parameter w_Tekst picks the column
  // whose text is shown. The test table tst_Klik only serves to prove that a click's SQL ran.
  void SetUp() override {
    Database::SetUp();
    exec(L"CREATE TABLE fo_Wynik (w_Tekst nvarchar(100) NULL)");
    exec(L"INSERT INTO fo_Wynik VALUES (N'Gotowe')");
    exec(L"CREATE TABLE tst_Klik (k_Id int NOT NULL)");
    exec(L"INSERT INTO fo_ObiektDefinicja (fod_Id, fod_Identyfikator, fod_Tabela, fod_KolumnaId, fod_TabelaWyniku)"
         L" VALUES (1, N'DEF', N'fo_Dane', N'd_Id', N'fo_Wynik')");
    exec(L"INSERT INTO fo_Zakladka VALUES (10, 1, N'Zakładka', 1)");
    exec(L"INSERT INTO fo_Pole (fop_Id, fop_IdZakladki, fop_Kolejnosc, fop_Typ, fop_Nazwa, fop_KolumnaParametr)"
         L" VALUES (1, 10, 1, 8, N'Link', N'w_Tekst')");
    definition.SetMode(3);
    ASSERT_EQ(definition.Load(1), S_OK);
    link = definition.FindFieldByName(L"Link");
    ASSERT_NE(link, nullptr);
    FieldAs<IFieldDialogContext>(link)->SetWindow(window.GetSafeHwnd());
    data = com::make<RecordingData>();
  }
  // The flag starts as true, so a test expecting false passes only if the handler really cleared
  // it.
  bool click(const std::wstring& sql) {
    bool handled = true;
    FieldAs<ILinkClickedNotifier>(link)->OnLinkClicked(data.get(), sql, handled);
    return handled;
  }
  LONG clicks() {
    auto rs = connection->Execute(L"SELECT COUNT(*) FROM tst_Klik");
    return rs->Fields()->Item(LONG{0})->Value().to_long();
  }

  // Declared before the link because the field keeps an unowned pointer to its definition. Members
  // are destroyed in reverse order, so the definition goes last.
  CFactoryObjectDefinition definition;
  std::shared_ptr<IFactoryObjectField> link;
  FieldWindow window;
  com::ComPtr<RecordingData> data;
};

// The mode is changed on a definition that is already loaded, and the click follows it. In these
// modes the link stops before the SQL, the balloon and the notices to the data object.
TEST_F(LinkClick, ModesOneAndTwoDoNothing) {
  for (LONG mode : {1, 2}) {
    definition.SetMode(mode);
    EXPECT_FALSE(click(L"INSERT INTO tst_Klik VALUES (1)"));
  }
  EXPECT_EQ(clicks(), 0);
  EXPECT_FALSE(window.main->GetBalloon().shown);
  EXPECT_TRUE(data->log.empty());
}

TEST_F(LinkClick, TheSqlRunsAtOnceAndTheResultTableIsShownAndTheDefinitionTold) {
  EXPECT_TRUE(click(L"INSERT INTO tst_Klik VALUES (1)"));
  EXPECT_EQ(clicks(), 1);
  EXPECT_EQ(window.main->GetBalloon().text, L"Gotowe");
  EXPECT_EQ(window.main->GetBalloon().kind, ui::IconKind::Information);
  // The data object hears of the change in two steps, the preparation first and then the change
  // with the field's name, although the link stores no value of its own.
  EXPECT_EQ(data->log, (std::vector<std::wstring>{L"PrepareFieldChange", L"FieldChanged Link"}));
}

TEST_F(LinkClick, AnEmptySqlStillReadsTheResultTable) {
  exec(L"UPDATE fo_Wynik SET w_Tekst = N'Bez zapytania'");
  EXPECT_TRUE(click(L""));
  EXPECT_EQ(window.main->GetBalloon().text, L"Bez zapytania");
  EXPECT_EQ(data->log.size(), 2u);
  // A result that is no text shows nothing, and the link still succeeded.
  window.main->HideBalloon();
  exec(L"UPDATE fo_Wynik SET w_Tekst = NULL");
  data->log.clear();
  EXPECT_TRUE(click(L""));
  EXPECT_FALSE(window.main->GetBalloon().shown);
  EXPECT_EQ(data->log.size(), 2u);
}

TEST_F(LinkClick, AFailingQueryShowsItsErrorAndChangesNothing) {
  EXPECT_FALSE(click(L"INSERT INTO tst_Brak VALUES (1)"));
  const std::wstring text = window.main->GetBalloon().text;
  // A search from the end limited to position 0 tests whether the text starts with the prefix.
  // What follows is the server's own wording, so only its presence is checked.
  EXPECT_EQ(text.rfind(L"Serwer SQL zwrócił błąd: \r\n", 0), 0u) << com::to_utf8(text);
  EXPECT_GT(text.size(), std::wstring(L"Serwer SQL zwrócił błąd: \r\n").size());
  EXPECT_EQ(window.main->GetBalloon().kind, ui::IconKind::Error);
  EXPECT_TRUE(data->log.empty());

  EXPECT_EQ(LinkQueryErrorText(L"Invalid object name"), L"Serwer SQL zwrócił błąd: \r\nInvalid object name");
  // An empty server message gives a complete sentence of its own instead of the prefix with
  // nothing after it.
  EXPECT_EQ(LinkQueryErrorText(L""), L"Zapytanie jest niepoprawne.");

  // Without a connection nothing runs.
  CRtInstance::SetInstance(nullptr);
  EXPECT_FALSE(click(L"INSERT INTO tst_Klik VALUES (1)"));
  EXPECT_EQ(window.main->GetBalloon().kind, ui::IconKind::Error);
  EXPECT_EQ(clicks(), 0);
  EXPECT_TRUE(data->log.empty());
}

// The id checks of the select and Navuto fields.
class ValueChecks : public customtabs::testing::Database {
 protected:
  void SetUp() override {
    Database::SetUp();
    exec(L"CREATE TABLE tst_Lista (tl_Id int PRIMARY KEY, tl_Nazwa nvarchar(40), tl_Aktywna bit)");
    // The rows differ on purpose: 2 is inactive and falls out of a list that wants active rows,
    // and 3 has no name, which must not stop its id from being found.
    exec(L"INSERT INTO tst_Lista VALUES (1, N'jeden', 1), (2, N'dwa', 0), (3, NULL, 1)");
  }
  LONG Scalar(const std::wstring& sql) { return connection->Execute(sql)->Fields()->Item(LONG{0})->Value().to_long(); }
  static std::shared_ptr<IFactoryObjectField> Select(LONG code, const wchar_t* sql, const wchar_t* condition = L"") {
    auto f = CreateFieldByType(code);
    auto* select = FieldAs<IFactoryObjectFieldSelect>(f);
    EXPECT_NE(select, nullptr);
    // The ASSERT macros cannot be used in a function that returns a value, so the failed
    // expectation is followed by this test to avoid a null pointer.
    if (select) {
      select->SetSql(sql);
      select->SetCondition(condition);
    }
    return f;
  }
};

// Any failure of the data layer (its code is the data layer's).
constexpr HRESULT kQueryFailure = static_cast<HRESULT>(0x8FFFFFFF);

TEST_F(ValueChecks, ASelectFieldFindsTheIdInItsListReadWithoutItsFilter) {
  // The tag {filtr} marks where the field's condition would go. The check must neutralise the tag
  // but keep the rest of the text, so tl_Aktywna = 1 still counts: id 1 is found and id 2 is not.
  const wchar_t* filtered = L"SELECT tl_Id, tl_Nazwa FROM tst_Lista WHERE {filtr} AND tl_Aktywna = 1";
  struct Case {
    LONG code;
    const wchar_t* sql;
    com::Variant value;
    HRESULT expected;
  } cases[] = {
      {kFieldSelect, filtered, com::Variant(int32_t{1}), S_OK},
      {kFieldSelect, filtered, com::Variant(int32_t{2}), PTX_E_NOT_ON_LIST},
      {kFieldSlownik, filtered, com::Variant(int32_t{3}), S_OK},
      {kFieldPersonel, L"SELECT tl_Id FROM tst_Lista", com::Variant(int32_t{2}), S_OK},
      {kFieldSelect, L"SELECT tl_Id FROM tst_Lista WHERE 1 = 0", com::Variant(int32_t{1}), PTX_E_NOT_ON_LIST},
      {kFieldSelect, L"SELECT tl_Id FROM tst_Lista WHERE 1 = 0", com::Variant(int32_t{0}), PTX_E_NOT_ON_LIST},
      // No 32-bit integer: no query at all, so even a broken text passes.
      {kFieldSelect, L"SELECT nic FROM tst_Brak", com::Variant(), S_OK},
      {kFieldSelect, L"SELECT nic FROM tst_Brak", com::Variant(L"1"), S_OK},
      {kFieldSelect, L"SELECT nic FROM tst_Brak", com::Variant::from_date(45000.0), S_OK},
      {kFieldSelect, L"SELECT nic FROM tst_Brak", com::Variant(int32_t{1}), kQueryFailure},
      {kFieldSelect, L"DELETE FROM tst_Lista", com::Variant(int32_t{1}), E_ACCESSDENIED},
  };
  // Only the id is looked for, so a list with a single column is enough, and 0 gets no special
  // treatment as "nothing chosen". A text that would change data is refused with E_ACCESSDENIED
  // before it runs.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.code << " " << com::to_utf8(c.sql) << " vt " << c.value.vt);
    // The condition excludes every row: it must not be applied.
    auto f = Select(c.code, c.sql, L"tl_Id < 0");
    const HRESULT hr = f->CheckValue(c.value);
    // A broken query must not look like a missing id, or the user would be told that the value is
    // not on the list when the list could not be read.
    if (c.expected == kQueryFailure) EXPECT_TRUE(FAILED(hr) && hr != PTX_E_NOT_ON_LIST) << std::hex << hr;
    else EXPECT_EQ(hr, c.expected) << std::hex << hr;
  }
  EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM tst_Lista"), 3) << "the refused text did not run";
}

TEST_F(ValueChecks, ASelectFieldsGridCellsReadItsWholeListAndTheComboCellsShareIt) {
  auto f = Select(kFieldSelect, L"SELECT tl_Id, tl_Nazwa FROM tst_Lista WHERE {filtr} ORDER BY tl_Id", L"tl_Id < 0");
  auto* cells = FieldAs<IFieldGridColumnContext>(f);
  auto* select = dynamic_cast<CFactoryObjectSelectField<kFieldSelect>*>(f.get());
  ASSERT_NE(select, nullptr);
  // The list is not read when the field is set up; it appears with the first combo cell. Later
  // combo cells take the same source, so a grid with many cells does not read it again for each.
  EXPECT_EQ(select->GetListSource(), nullptr);
  std::unique_ptr<CGridCellControl> a(cells->CreateCellEditControl(nullptr));
  std::unique_ptr<CGridCellControl> b(cells->CreateCellEditControl(nullptr));
  auto* combo_a = dynamic_cast<CDataSrcBroGridComboBox*>(a.get());
  auto* combo_b = dynamic_cast<CDataSrcBroGridComboBox*>(b.get());
  ASSERT_TRUE(combo_a && combo_b);
  EXPECT_EQ(combo_a->GetDataSource(), combo_b->GetDataSource());
  EXPECT_EQ(combo_a->GetDataSource(), select->GetListSource());
  EXPECT_FALSE(combo_a->IsEditable());
  // The condition is not applied: every row of the list is there.
  EXPECT_EQ(a->DisplayText(com::Variant(int32_t{2})), L"dwa");
  com::Variant chosen;
  // An empty return means that the typed text was accepted, and the id then arrives in the second
  // argument. The match ignores case: "JEDEN" finds the row "jeden" and gives 1.
  EXPECT_EQ(b->UserValue(L"JEDEN", &chosen), L"");
  EXPECT_EQ(chosen.to_long(), 1);

  std::unique_ptr<CGridCellControl> shown(cells->CreateCellStaticControl(nullptr));
  auto* stat = dynamic_cast<CStaticFromSqlCtrl*>(shown.get());
  ASSERT_NE(stat, nullptr);
  EXPECT_TRUE(stat->HasCellTips());
  EXPECT_EQ(stat->GetCount(), 3u);
  EXPECT_EQ(shown->DisplayText(com::Variant(int32_t{1})), L"jeden");
  EXPECT_EQ(shown->DisplayText(com::Variant(int32_t{3})), L"");  // a NULL text
  EXPECT_EQ(shown->DisplayText(com::Variant(int32_t{9})), L"");
  EXPECT_EQ(shown->DisplayText(com::Variant(L"x")), L"");
  // A static cell only displays, so it answers typed text with an error message even when that
  // text is on the list.
  EXPECT_NE(shown->UserValue(L"jeden", &chosen), L"");

  // A list that would change data makes no cell.
  auto bad = Select(kFieldSelect, L"DELETE FROM tst_Lista");
  auto* bad_cells = FieldAs<IFieldGridColumnContext>(bad);
  // The create methods report a refused list by raising, and guard turns that into a code. If a
  // control were made after all, it belongs to the caller, and the delete keeps it from leaking.
  auto hr = [](auto&& make) {
    return com::guard([&]() -> HRESULT {
      delete make();
      return S_OK;
    });
  };
  EXPECT_EQ(hr([&] { return bad_cells->CreateCellEditControl(nullptr); }), E_ACCESSDENIED);
  EXPECT_EQ(hr([&] { return bad_cells->CreateCellStaticControl(nullptr); }), E_ACCESSDENIED);
  EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM tst_Lista"), 3);
}

TEST_F(ValueChecks, ANavutoFieldChecksItsKindsRecordWithTheIdBound) {
  // Each kind's table gets one row with an id of its own, 5 to 9. A field that looked in another
  // kind's table would therefore miss its id, and adding 100 gives an id that no table holds.
  exec(L"INSERT INTO kh__Kontrahent (kh_Id, kh_Symbol) VALUES (5, N'K5')");
  exec(L"INSERT INTO tw__Towar (tw_Id, tw_Symbol) VALUES (6, N'T6')");
  exec(L"INSERT INTO pk_PlanKont (ko_Id, ko_Numer) VALUES (7, N'201')");
  exec(L"INSERT INTO pr_Pracownik (pr_Id, pr_Imie, pr_Nazwisko) VALUES (8, N'Anna', N'Nowak')");
  exec(L"INSERT INTO dok__Dokument (dok_Id, dok_Typ, dok_Podtyp) VALUES (9, 1, 0)");
  struct Case {
    LONG code;
    LONG existing;
    HRESULT missing;
    LONG parameter;
  } cases[] = {
      {kFieldNavutoKh, 5, PTX_E_NO_CONTRACTOR, 0}, {kFieldNavutoTw, 6, PTX_E_NO_GOODS, 0},
      {kFieldNavutoPk, 7, PTX_E_NO_ACCOUNT, 4},    {kFieldNavutoPr, 8, PTX_E_NO_EMPLOYEE, 3},
      {kFieldNavutoDok, 9, PTX_E_NO_DOCUMENT, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    auto f = CreateFieldByType(c.code);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->CheckValue(com::Variant(int32_t{c.existing})), S_OK);
    // Every kind's missing id gives its own code (each table holds one row only).
    EXPECT_EQ(f->CheckValue(com::Variant(int32_t{c.existing + 100})), c.missing);
    // Text is passed over because it is not a 32-bit integer, so S_OK here means "not checked"
    // rather than "found".
    EXPECT_EQ(f->CheckValue(com::Variant(L"5 OR 1 = 1")), S_OK) << "no integer: no query";
    EXPECT_NE(FieldAs<IFactoryObjectFieldSelect>(f), nullptr);
    auto* kind = FieldAs<IFactoryObjectFieldNavutoKind>(f);
    ASSERT_NE(kind, nullptr);
    EXPECT_EQ(kind->GetSearchParameter(), com::Variant(int32_t{c.parameter}));
  }
  // A contractor deleted since it was chosen.
  auto kh = CreateFieldByType(kFieldNavutoKh);
  // Id 5 was accepted in the loop above. The check reads the table when it is called, so the same
  // id is refused once the row is gone.
  exec(L"DELETE FROM kh__Kontrahent WHERE kh_Id = 5");
  EXPECT_EQ(kh->CheckValue(com::Variant(int32_t{5})), PTX_E_NO_CONTRACTOR);
}

}  // namespace
