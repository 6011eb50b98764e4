// Computed values of custom fields: the tags of their SQL, the literals a
// value becomes, and the chains of recalculation a change starts.
#include <gtest/gtest.h>

#include <map>

#include "base/customtabs/customtabs_testing.h"
#include "base/customtabs/definition.h"
#include "base/customtabs/dynamic.h"
#include "base/customtabs/grid.h"
#include "base/customtabs/types.h"
#include "host/itf/item.h"
#include "platform/com/datetime.h"
#include "platform/ui/wnd.h"

namespace {

using com::Variant;

// The main business object: fills "{pr_Pracownik.pr_Id}" with 7.
class MainObject final : public com::Object<IPtxPolaWlasne> {
 public:
  HRESULT GetCustomField(BSTR, VARIANT*) override { return E_NOTIMPL; }
  HRESULT SetCustomField(BSTR, VARIANT) override { return E_NOTIMPL; }
  // The search restarts from the beginning after each replacement and ends because "7" brings no
  // new tag. The 20 is the length of the tag, braces included, so it must change together with the
  // tag's text. The caller owns the returned string.
  HRESULT ExpandTags(BSTR text, BSTR* result) override {
    std::wstring s(text);
    for (size_t at; (at = s.find(L"{pr_Pracownik.pr_Id}")) != std::wstring::npos;) s.replace(at, 20, L"7");
    *result = SysAllocString(s.c_str());
    return S_OK;
  }
  HRESULT AddSqlPrefix(BSTR*, IUnknown*) override { return E_NOTIMPL; }
};

// A record in memory: its row, its definition answering the fields' SQL
// texts, a parent, grid rows and the main object as set; the prefix adds a
// parameter @UzytkownikId when user is not 0.
class CalcData final : public com::Object<IFactoryObjectData, IPtxData, IPtxPolaWlasne> {
 public:
  // Columns are appended before Open, as a recordset made in memory takes its structure first.
  // AddNew then leaves one current record with no values set, so Get and Put need no positioning
  // and a column not yet written reads as empty or NULL.
  CalcData() {
    row_ = db::Recordset::Create();
    for (const wchar_t* c : {L"d_A", L"d_B", L"d_C", L"d_X"}) row_->Fields()->Append(c, db::adInteger);
    row_->Fields()->Append(L"d_T", db::adVarWChar, 50);
    row_->Fields()->Append(L"d_K", db::adCurrency);
    row_->Fields()->Append(L"d_D", db::adDate);
    row_->Fields()->Append(L"d_E", db::adDate);
    row_->Open();
    row_->AddNew();
  }
  // Not owned, so it must outlive the calls made on this record. While it is null,
  // GetFieldValueAsSql fails with E_INVALIDARG for every name.
  CFactoryObjectDefinition* definition = nullptr;
  com::ComPtr<CalcData> parent;
  // Keyed by the grid field's name and the 0-based row, so the record behind {Poz[2].T} is stored
  // under {Poz, 1}. A key that is absent means the record is missing.
  std::map<std::pair<std::wstring, LONG>, com::ComPtr<CalcData>> rows;
  // Requests for sub-rows in the order they came, including those that found no record.
  std::vector<std::pair<std::wstring, LONG>> asked_rows;
  com::ComPtr<IUnknown> main;
  LONG user = 0;
  // Names passed to ComputedValueChanged, in call order. The chain tests read both the order and
  // the absence of entries.
  std::vector<std::wstring> computed;

  Variant Get(const wchar_t* column) { return row_->Fields()->Item(column)->Value(); }
  void Put(const wchar_t* column, const Variant& v) { row_->Fields()->Item(column)->Value(v); }

  HRESULT SetMainObject(LONG, LONG) override { return S_OK; }
  HRESULT GetErrorColumn(BSTR* c) override {
    *c = nullptr;
    return S_OK;
  }
  HRESULT SetOwner(IUnknown*) override { return S_OK; }
  // A record without a main object answers S_OK with null, so a missing object is not a failure. A
  // pointer that is handed out carries its own reference.
  HRESULT GetMainObject(IUnknown** o) override {
    *o = main.get();
    if (*o) (*o)->AddRef();
    return S_OK;
  }
  HRESULT IsUntouched(VARIANT_BOOL* u) override {
    *u = VARIANT_FALSE;
    return S_OK;
  }
  HRESULT GetParentData(IFactoryObjectData** p) override {
    *p = parent.get();
    if (*p) (*p)->AddRef();
    return S_OK;
  }
  // The request is logged before the lookup, which lets a test see that row -1 was asked for
  // although nothing is stored there. A miss is S_OK with null, and the tag then stays in the
  // text.
  HRESULT GetSubtypeRowData(BSTR grid, LONG row, IFactoryObjectData** r) override {
    asked_rows.emplace_back(grid, row);
    auto it = rows.find({grid, row});
    *r = it == rows.end() ? nullptr : it->second.get();
    if (*r) (*r)->AddRef();
    return S_OK;
  }
  // The name is that of a field, not of a column: {T} finds the field T, and that field reads d_T
  // from this record. An unknown name gives E_INVALIDARG, the failure the tests expect to come out
  // of the filling.
  HRESULT GetFieldValueAsSql(BSTR name, BSTR* sql) override {
    *sql = nullptr;
    auto f = definition ? definition->FindFieldByName(name) : nullptr;
    if (!f) return E_INVALIDARG;
    std::wstring text;
    HRESULT hr = FieldAs<IFieldWithDynamicSqlCalc>(f)->GetValueAsSql(this, text);
    // The output stays null when the field fails, so the caller has nothing to free on that path.
    if (SUCCEEDED(hr)) *sql = SysAllocString(text.c_str());
    return hr;
  }
  HRESULT FieldChanged(BSTR) override { return S_OK; }
  HRESULT MainObjectFieldChanged(BSTR, BSTR) override { return S_OK; }
  HRESULT ComputedValueChanged(BSTR name) override {
    computed.emplace_back(name);
    return S_OK;
  }
  HRESULT IsSubtypeAffected(BSTR, VARIANT_BOOL* a) override {
    *a = VARIANT_FALSE;
    return S_OK;
  }
  HRESULT PrepareFieldChange() override { return S_OK; }
  HRESULT Reset() override { return S_OK; }
  HRESULT GetId(VARIANT* id) override {
    VariantInit(id);
    return S_OK;
  }
  HRESULT IsLocked(LONG* l) override {
    *l = 0;
    return S_OK;
  }
  HRESULT GetRecordset(LONG set, IUnknown** rs) override {
    *rs = nullptr;
    // Set 0 is this record's own row. It is handed out with an added reference and stays current,
    // so a value written by a computation is visible through Get at once.
    if (set != 0) return E_INVALIDARG;
    row_->AddRef();
    *rs = row_.get();
    return S_OK;
  }
  HRESULT GetCustomField(BSTR, VARIANT*) override { return E_NOTIMPL; }
  HRESULT SetCustomField(BSTR, VARIANT) override { return E_NOTIMPL; }
  HRESULT ExpandTags(BSTR, BSTR*) override { return E_NOTIMPL; }
  // The value travels as a command parameter bound to the "?", and the prefix copies it into a
  // named variable that the text after it can use by name. With user 0 the prefix is null and the
  // command gets no parameter; the two must go together, as a "?" needs its value.
  HRESULT AddSqlPrefix(BSTR* prefix, IUnknown* command) override {
    *prefix = nullptr;
    if (!user) return S_OK;
    auto cmd = com::ComPtr<IUnknown>(command).query<db::Command>();
    cmd->Parameters()->Append(cmd->CreateParameter(L"UzytkownikId", db::adInteger, db::adParamInput, 4,
                                                   Variant(int32_t{user})));
    *prefix = SysAllocString(L"DECLARE @UzytkownikId INT; SET @UzytkownikId = ?; ");
    return S_OK;
  }

 private:
  com::ComPtr<db::Recordset> row_;
};

// The kind of a parameter, for the tables below.
std::string KindOf(const IDynamicCalcParameter& p) {
  // The four classes are final and none derives from another, so at most one cast succeeds and
  // their order does not matter.
  if (dynamic_cast<const CDynamicCalcParameterObjField*>(&p)) return "field";
  if (dynamic_cast<const CDynamicCalcParameterParentField*>(&p)) return "parent";
  if (dynamic_cast<const CDynamicCalcParameterMainObjField*>(&p)) return "main";
  if (dynamic_cast<const CDynamicCalcParameterSubtypeField*>(&p)) return "cell";
  return "?";
}

// Identity is the tag as written, while the column comes from the trimmed name. So the repeated
// {Opis} adds nothing, but { Opis } adds a sixth parameter for the same column. The blank { }
// leaves neither a parameter nor a seen tag, and the unclosed {Brak ends the scan.
TEST(ParameterSet, TagsBecomeParametersOnceEachInTheOrderMet) {
  CDynamicCalcParameterSet set;
  set.Parse(L"select {Opis} + {OBIEKT_GLOWNY.Kwota} + {pr_Pracownik.pr_Id} + {Pozycje[2].Ilosc}"
            L" + {Pozycje[ZAZNACZONA_POZYCJA].Ilosc} + { } + {Opis} + { Opis } + {Opis} + {Brak");
  EXPECT_EQ(set.GetSeenTags(), (std::vector<std::wstring>{L"{Opis}", L"{OBIEKT_GLOWNY.Kwota}", L"{pr_Pracownik.pr_Id}",
                                                          L"{Pozycje[2].Ilosc}", L"{Pozycje[ZAZNACZONA_POZYCJA].Ilosc}",
                                                          L"{ Opis }"}));
  std::vector<std::string> kinds;
  for (const auto& p : set.GetParameters()) kinds.push_back(KindOf(*p));
  EXPECT_EQ(kinds, (std::vector<std::string>{"field", "parent", "main", "cell", "cell", "field"}));
  // {Opis} and { Opis } read the same column.
  EXPECT_EQ(dynamic_cast<const CDynamicCalcParameterBase&>(*set.GetParameters()[5]).GetExpression(), L"Opis");
  EXPECT_TRUE(set.HasMainObjectTag());
  // A second text adds only what is new.
  set.Parse(L"{Opis} {Nowe}");
  // Six parameters from the first text and one for {Nowe}; {Opis} is still remembered from the
  // first call.
  EXPECT_EQ(set.GetParameters().size(), 7u);

  CDynamicCalcParameterSet own;
  // A field of the record and a column of the main record do not raise the flag, even though the
  // second one names the main record.
  own.Parse(L"{A} {OBIEKT_GLOWNY.B}");
  EXPECT_FALSE(own.HasMainObjectTag());
}

// Each text holds one tag, and the table gives the kind it must become and the parts its name is
// cut into.
TEST(ParameterSet, TheNamesOfEachKind) {
  struct Case {
    const wchar_t* text;
    const char* kind;
    const wchar_t* expression;
    const wchar_t* column;  // the parent's or the cell's column
    const wchar_t* grid;    // the cell's grid field name
    LONG row;               // the cell's fixed row
  };
  // Row numbers in a text start at 1 and are stored from 0: [2] gives 1. Leading digits are
  // enough, so [3a] reads as 3 and gives 2, while [x] and [] hold no number and give -1. A name
  // with "[" but no "]" belongs to the main object. The column is trimmed and ends at the next
  // ".", but the grid name keeps its blanks, as "Pozycje " shows.
  for (const Case& c : {
           Case{L"{kh_Id}", "field", L"kh_Id", nullptr, nullptr, 0},
           Case{L"{ kh_Id }", "field", L"kh_Id", nullptr, nullptr, 0},
           Case{L"{{kh_Id}", "field", L"kh_Id", nullptr, nullptr, 0},
           Case{L"{OBIEKT_GLOWNY.pr_Id}", "parent", L"OBIEKT_GLOWNY.pr_Id", L"pr_Id", nullptr, 0},
           Case{L"{Zakladka.Pole}", "main", L"Zakladka.Pole", nullptr, nullptr, 0},
           Case{L"{Zakladka[1.Pole}", "main", L"Zakladka[1.Pole", nullptr, nullptr, 0},
           Case{L"{Pozycje[2].tw_Cena}", "cell", L"Pozycje[2].tw_Cena", L"tw_Cena", L"Pozycje", 1},
           Case{L"{Pozycje[ 1 ]. tw_Cena .x}", "cell", L"Pozycje[ 1 ]. tw_Cena .x", L"tw_Cena", L"Pozycje", 0},
           Case{L"{Pozycje[].tw_Cena}", "cell", L"Pozycje[].tw_Cena", L"tw_Cena", L"Pozycje", -1},
           Case{L"{Pozycje[3a].tw_Cena}", "cell", L"Pozycje[3a].tw_Cena", L"tw_Cena", L"Pozycje", 2},
           Case{L"{Pozycje[x].tw_Cena}", "cell", L"Pozycje[x].tw_Cena", L"tw_Cena", L"Pozycje", -1},
           Case{L"{Pozycje [2].tw_Cena}", "cell", L"Pozycje [2].tw_Cena", L"tw_Cena", L"Pozycje ", 1},
       }) {
    CDynamicCalcParameterSet set;
    set.Parse(c.text);
    // Fatal for the test, because the next line takes element 0.
    ASSERT_EQ(set.GetParameters().size(), 1u) << ui::Utf8(c.text);
    const auto& p = *set.GetParameters()[0];
    EXPECT_EQ(KindOf(p), c.kind) << ui::Utf8(c.text);
    EXPECT_EQ(dynamic_cast<const CDynamicCalcParameterBase&>(p).GetExpression(), c.expression) << ui::Utf8(c.text);
    // The cast limits the check to the kind that has a column, so the null pointers in the other
    // rows of the table are not compared.
    if (const auto* parent = dynamic_cast<const CDynamicCalcParameterParentField*>(&p))
      EXPECT_EQ(parent->GetColumn(), c.column);
    if (const auto* cell = dynamic_cast<const CDynamicCalcParameterSubtypeField*>(&p)) {
      EXPECT_EQ(cell->GetColumnName(), c.column) << ui::Utf8(c.text);
      EXPECT_EQ(cell->GetGridFieldName(), c.grid) << ui::Utf8(c.text);
      EXPECT_EQ(cell->GetFixedRow(), c.row) << ui::Utf8(c.text);
      EXPECT_FALSE(cell->FollowsSelectedRow());
    }
  }
}

// Checks that the literal follows the type of the variant, with the date flag deciding just for a
// plain double.
TEST(TagSet, LiteralsFromTheValuesType) {
  DATE march5 = 0;
  // The time of 13:30 is there to be dropped: the literal keeps the day alone.
  ASSERT_TRUE(com::date_from_parts(2024, 3, 5, 13, 30, 0, &march5));
  const Variant date = Variant::from_date(march5);
  // The same number as the date above but typed as a double. Without the flag it would be written
  // as a number, as 1.5 is below.
  Variant asDouble(march5);
  CY cy{};
  // A CY counts ten-thousandths, so 125000 is 12.5 and is written 12.50, while -1234567 keeps all
  // four decimals as -123.4567.
  cy.int64 = 125000;  // 12.5
  Variant money(cy);
  cy.int64 = -1234567;
  Variant negative(cy);
  struct Case {
    const Variant* value;
    bool date;
    const wchar_t* sql;
  };
  const Variant text(L"O'Brien"), number(L"A/1"), integer(int32_t{42}), real(1.5), null = Variant::null(), empty;
  for (const Case& c : {Case{&text, false, L"'O''Brien'"}, Case{&number, false, L"'A/1'"},
                        Case{&integer, false, L"42"}, Case{&real, false, L"1.5"}, Case{&money, false, L"12.50"},
                        Case{&negative, false, L"-123.4567"}, Case{&date, false, L"CAST('20240305' AS DATETIME)"},
                        Case{&asDouble, true, L"CAST('20240305' AS DATETIME)"}, Case{&null, true, L"NULL"},
                        Case{&empty, false, L"NULL"}}) {
    EXPECT_EQ(SqlLiteral(*c.value, c.date), c.sql);
  }
}

// Fixture for fields stored in a database and computed by it. A test first inserts its rows with
// field(), then calls load(), which reads them and ties the record to the definition, and only
// then puts values and triggers changes. A row inserted after load() is unknown to the loaded
// definition. SetUp supplies definition 1 and its tab 10, which the field rows refer to.
class Computed : public customtabs::testing::Database {
 protected:
  void SetUp() override {
    Database::SetUp();
    exec(L"INSERT INTO fo_ObiektDefinicja (fod_Id, fod_Identyfikator, fod_Tabela, fod_KolumnaId)"
         L" VALUES (1, N'DEF1', N'fo_Dane1', N'd_Id')");
    exec(L"INSERT INTO fo_Zakladka VALUES (10, 1, N'Dane', 1)");
  }
  // A field of the tab; calc and events may be empty.
  void field(LONG id, LONG type, const wchar_t* name, const wchar_t* column, std::wstring calc = {},
             LONG events = 0) {
    // The text goes inside an N'...' literal, so its apostrophes are doubled first. After an
    // insertion the pair stands at at and at + 1, and the search goes on from at + 2; a smaller
    // step would find the same apostrophe again and never end. For example N'!' becomes N''!''.
    for (size_t at = calc.find(L'\''); at != std::wstring::npos; at = calc.find(L'\'', at + 2)) calc.insert(at, 1, L'\'');
    // The id also serves as the order number, so fields numbered upwards are ordered the way the
    // test declares them. An empty calc is stored as NULL, which makes a field without a computed
    // value.
    exec(L"INSERT INTO fo_Pole (fop_Id, fop_IdZakladki, fop_Kolejnosc, fop_Typ, fop_Nazwa, fop_Kolumna,"
         L" fop_WyliczanieSql, fop_WyliczanieSqlZdarzenie) VALUES (" +
         std::to_wstring(id) + L", 10, " + std::to_wstring(id) + L", " + std::to_wstring(type) + L", N'" + name +
         L"', N'" + column + L"', " + (calc.empty() ? L"NULL" : L"N'" + calc + L"'") + L", " +
         std::to_wstring(events) + L")");
  }
  CFactoryObjectDefinition& load() {
    // Mode 3 is the one in which these fields compute; the chain test shows that modes 1 and 2 do
    // not.
    definition.SetMode(3);
    EXPECT_EQ(definition.Load(1), S_OK);
    data->definition = &definition;
    return definition;
  }
  // Works on a copy, so the caller's text keeps its tags. A failed HRESULT becomes an exception
  // here; a test that wants the code itself has to call FillSqlParameters directly.
  std::wstring fill(const wchar_t* fieldName, const std::wstring& text) {
    std::wstring sql = text;
    auto f = definition.FindFieldByName(fieldName);
    com::throw_if_failed(FieldAs<IFieldWithDynamicSqlCalc>(f)->FillSqlParameters(data.get(), sql));
    return sql;
  }

  CFactoryObjectDefinition definition;
  com::ComPtr<CalcData> data = com::make<CalcData>();
};

TEST_F(Computed, TagsAreFilledFromTheRecordItsParentItsGridRowsAndTheMainObject) {
  // The stored text does not begin with "select", and the text read back from the field below
  // does: the word is put in front by the field.
  field(1, kFieldText, L"T", L"d_T", L"{T} + {T} + {OBIEKT_GLOWNY.T} + {Poz[2].T} + {Poz[].T} + {pr_Pracownik.pr_Id}");
  load();
  data->Put(L"d_T", Variant(L"it's"));
  // No parent, no grid rows, no main object: those tags stay.
  EXPECT_EQ(fill(L"T", definition.FindFieldByName(L"T")->GetSqlCalculation()),
            L"select 'it''s' + 'it''s' + {OBIEKT_GLOWNY.T} + {Poz[2].T} + {Poz[].T} + {pr_Pracownik.pr_Id}");
  // The tag's row 2 is asked for as 1, and the empty brackets as -1. Both requests are made even
  // though neither record exists.
  EXPECT_EQ(data->asked_rows, (std::vector<std::pair<std::wstring, LONG>>{{L"Poz", 1}, {L"Poz", -1}}));

  data->parent = com::make<CalcData>();
  data->parent->definition = &definition;
  data->parent->Put(L"d_T", Variant(L"rodzic"));
  // This sub-row exists but its d_T was never set, so its tag becomes NULL. That differs from
  // {Poz[].T}, whose record is missing and which therefore stays in the text.
  data->rows[{L"Poz", 1}] = com::make<CalcData>();
  data->rows[{L"Poz", 1}]->definition = &definition;
  data->main = com::ComPtr<IUnknown>(static_cast<IPtxPolaWlasne*>(com::make<MainObject>().get()));
  EXPECT_EQ(fill(L"T", L"{T}|{OBIEKT_GLOWNY.T}|{Poz[2].T}|{Poz[].T}|{pr_Pracownik.pr_Id}"),
            L"'it''s'|'rodzic'|NULL|{Poz[].T}|7");
}

// The row of a [ZAZNACZONA_POZYCJA] tag is read at each filling, not fixed at parsing, so moving
// the grid's recordset between two fillings changes the record that is asked for.
TEST_F(Computed, ASelectedRowTagFollowsTheGridsCurrentRecordAndFailuresAreRaised) {
  field(1, kFieldText, L"T", L"d_T", L"{Poz[ZAZNACZONA_POZYCJA].T} {T[ZAZNACZONA_POZYCJA].T} {Nie[ZAZNACZONA_POZYCJA].T}");
  // The grid is ordered after the field that names it, and the tag must find it all the same.
  field(2, kFieldSubtypeGrid, L"Poz", L"");
  load();
  auto rows = db::Recordset::Create();
  rows->Fields()->Append(L"x", db::adInteger);
  rows->Open();
  for (int i = 0; i < 3; ++i) {
    rows->AddNew();
    rows->Fields()->Item(L"x")->Value(Variant(int32_t{i}));
    rows->Update();
  }
  // The grid field gets the recordset, while the record context only supplies the record for the
  // row number. Both share this one recordset object with the test, which is why the moves below
  // are seen by the tag.
  FieldAs<IFactoryObjectFieldGrid>(definition.FindFieldByName(L"Poz"))->SetRecordset(rows);
  const auto& params = dynamic_cast<CFactoryObjectFieldCommonBase&>(*definition.FindFieldByName(L"T"))
                           .GetParameterSet()
                           .GetParameters();
  ASSERT_EQ(params.size(), 3u);
  const auto& poz = dynamic_cast<const CDynamicCalcParameterSubtypeField&>(*params[0]);
  EXPECT_TRUE(poz.FollowsSelectedRow());
  EXPECT_NE(poz.GetGridField(), nullptr);
  // A field that is no sub-row grid, and a name no field has: no grid, row -1.
  EXPECT_EQ(dynamic_cast<const CDynamicCalcParameterSubtypeField&>(*params[1]).GetGridField(), nullptr);
  EXPECT_EQ(dynamic_cast<const CDynamicCalcParameterSubtypeField&>(*params[2]).GetGridField(), nullptr);

  // First and then next makes the second record current, row 1 counted from 0, which is the key
  // stored below.
  rows->MoveFirst();
  rows->MoveNext();
  data->rows[{L"Poz", 1}] = com::make<CalcData>();
  data->rows[{L"Poz", 1}]->definition = &definition;
  data->rows[{L"Poz", 1}]->Put(L"d_T", Variant(L"druga'"));
  // The value druga' ends in an apostrophe, so the literal closes with three: two for the doubled
  // one and one for the end of the text.
  EXPECT_EQ(fill(L"T", L"{Poz[ZAZNACZONA_POZYCJA].T}"), L"'druga'''");
  rows->MoveLast();
  // Drops the requests of the filling above, so the list holds just those made with the last of
  // the three records selected.
  data->asked_rows.clear();
  fill(L"T", L"{Poz[ZAZNACZONA_POZYCJA].T} {T[ZAZNACZONA_POZYCJA].T} {Nie[ZAZNACZONA_POZYCJA].T}");
  EXPECT_EQ(data->asked_rows, (std::vector<std::pair<std::wstring, LONG>>{{L"Poz", 2}, {L"T", -1}, {L"Nie", -1}}));

  // A record context that fails raises its code out of the filling.
  field(3, kFieldText, L"U", L"d_T", L"{T} {Brak}");
  // The field U was inserted after the first definition was loaded, so a second one has to be
  // loaded to know it. The record is switched to it as well, because it resolves names through its
  // own definition pointer: T is found there and Brak is not.
  CFactoryObjectDefinition again;
  again.SetMode(3);
  ASSERT_EQ(again.Load(1), S_OK);
  data->definition = &again;
  std::wstring sql = L"{T} {Brak}";
  EXPECT_EQ(FieldAs<IFieldWithDynamicSqlCalc>(again.FindFieldByName(L"U"))->FillSqlParameters(data.get(), sql),
            E_INVALIDARG);
}

// With A at 5 the chain gives B = 5 + 1 = 6 and C = 6 * 2 = 12. C is reported before B, because a
// field's dependants are recalculated before the field itself is reported.
TEST_F(Computed, AChangeRecalculatesTheFieldsNamingItInOrderEachOnce) {
  field(1, kFieldInt, L"A", L"d_A");
  field(2, kFieldInt, L"B", L"d_B", L"{A} + 1");
  field(3, kFieldInt, L"C", L"d_C", L"select {B} * 2");
  field(4, kFieldInt, L"X", L"d_X", L"{X} + 1");
  load();
  data->Put(L"d_A", Variant(int32_t{5}));
  definition.OnFieldValueChanged(data.get(), L"A");
  EXPECT_EQ(data->Get(L"d_B"), Variant(int32_t{6}));
  EXPECT_EQ(data->Get(L"d_C"), Variant(int32_t{12}));
  EXPECT_EQ(data->computed, (std::vector<std::wstring>{L"C", L"B"}));

  // A field is not recalculated by its own change.
  data->computed.clear();
  data->Put(L"d_X", Variant(int32_t{1}));
  definition.OnFieldValueChanged(data.get(), L"X");
  EXPECT_EQ(data->Get(L"d_X"), Variant(int32_t{1}));
  EXPECT_TRUE(data->computed.empty());

  // The same result changes nothing further.
  definition.OnFieldValueChanged(data.get(), L"A");
  EXPECT_TRUE(data->computed.empty());

  // Modes 1 and 2 compute nothing.
  for (LONG mode : {1, 2}) {
    definition.SetMode(mode);
    // With 9 in A a computing mode would bring B to 10, so the 6 below shows that nothing ran.
    data->Put(L"d_A", Variant(int32_t{9}));
    definition.OnFieldValueChanged(data.get(), L"A");
    EXPECT_EQ(data->Get(L"d_B"), Variant(int32_t{6}));
  }
}

// A and B name each other. Starting from A = 1, B becomes 2, and the chain stops there instead of
// setting A to 3, since A is already part of it.
TEST_F(Computed, ACycleOfComputedFieldsEnds) {
  field(1, kFieldInt, L"A", L"d_A", L"{B} + 1");
  field(2, kFieldInt, L"B", L"d_B", L"{A} + 1");
  load();
  data->Put(L"d_A", Variant(int32_t{1}));
  definition.OnFieldValueChanged(data.get(), L"A");
  EXPECT_EQ(data->Get(L"d_B"), Variant(int32_t{2}));
  EXPECT_EQ(data->Get(L"d_A"), Variant(int32_t{1}));
  // A computed change outside a chain starts its own.
  data->Put(L"d_B", Variant(int32_t{10}));
  // Event 0 reaches A first: B is 10, so A becomes 11, and that change starts a chain that makes B
  // 12. When the event then reaches B, it computes 12 again and changes nothing.
  definition.NotifyEvent(data.get(), 0);
  EXPECT_EQ(data->Get(L"d_A"), Variant(int32_t{11}));
  EXPECT_EQ(data->Get(L"d_B"), Variant(int32_t{12}));
}

// A field takes part when its mask contains the event's bits: 65 is 64 + 1 and holds 64, while 2
// does not.
TEST_F(Computed, EventsRecalculateTheFieldsWhoseMaskHoldsTheirBits) {
  field(1, kFieldInt, L"A", L"d_A", L"select 64", 64);
  field(2, kFieldInt, L"B", L"d_B", L"select 65", 65);
  field(3, kFieldInt, L"C", L"d_C", L"select 2", 2);
  load();
  definition.NotifyEvent(data.get(), 64);
  EXPECT_EQ(data->Get(L"d_A"), Variant(int32_t{64}));
  EXPECT_EQ(data->Get(L"d_B"), Variant(int32_t{65}));
  EXPECT_TRUE(data->Get(L"d_C").is_empty_or_null());
  // Event 0 has no bits to look for, so every mask contains it, and C is computed although event
  // 64 passed it by.
  definition.NotifyEvent(data.get(), 0);
  EXPECT_EQ(data->Get(L"d_C"), Variant(int32_t{2}));
}

// EvaluateSql returns true when it has changed the field's value. A text that is refused, fails or
// yields no row gives false and keeps the old value.
TEST_F(Computed, TheDataObjectsPrefixAndReadOnlyTexts) {
  field(1, kFieldInt, L"A", L"d_A");
  load();
  auto* a = dynamic_cast<CFactoryObjectFieldCommonBase*>(definition.FindFieldByName(L"A").get());
  data->user = 3;
  EXPECT_TRUE(a->EvaluateSql(data.get(), L"select @UzytkownikId + 1"));
  EXPECT_EQ(data->Get(L"d_A"), Variant(int32_t{4}));
  // The text gives 3 + 1 = 4 as before, so there is no change and the answer is false.
  EXPECT_FALSE(a->EvaluateSql(data.get(), L"select @UzytkownikId + 1"));
  data->user = 0;
  // A text that would write, a failing text and one without rows leave the value.
  exec(L"CREATE TABLE tst_Ślad (x int)");
  for (const wchar_t* sql : {L"select 1; DELETE FROM fo_Zakladka", L"DELETE FROM fo_Zakladka",
                             L"select 8 INTO tst_Ślad", L"select nothing_here", L"select 9 WHERE 1 = 0"}) {
    EXPECT_FALSE(a->EvaluateSql(data.get(), sql)) << sql;
    EXPECT_EQ(data->Get(L"d_A"), Variant(int32_t{4})) << sql;
  }
  // The single row is the tab inserted by SetUp; a count of 1 shows that neither DELETE was
  // carried out, including the one placed behind a harmless select.
  auto rs = connection->Execute(L"SELECT COUNT(*) FROM fo_Zakladka");
  // The typed zero picks the overload taking an index; a bare 0 could also be read as a null name.
  EXPECT_EQ(rs->Fields()->Item(LONG{0})->Value().to_long(), 1);
}

// Each value makes the full trip: from the column to a literal, through the database, and back
// into a column of the same type.
TEST_F(Computed, DatesAndMoneyComputeThroughTheirLiterals) {
  field(1, kFieldDate, L"D", L"d_D");
  field(2, kFieldDate, L"E", L"d_E", L"{D}");
  field(3, kFieldCurrency, L"K", L"d_K", L"{K} * 2");
  field(4, kFieldText, L"T", L"d_T", L"{T} + N'!'");
  load();
  DATE march5 = 0;
  // Midnight on purpose: the literal carries the day alone, so any time of day would be lost and
  // the comparison would fail.
  ASSERT_TRUE(com::date_from_parts(2024, 3, 5, 0, 0, 0, &march5));
  data->Put(L"d_D", Variant::from_date(march5));
  definition.OnFieldValueChanged(data.get(), L"D");
  EXPECT_EQ(data->Get(L"d_E").to_date(), march5);
  // A date field without a value gives NULL.
  data->Put(L"d_D", Variant::null());
  // The tag becomes the word NULL, which the database returns as a null value; the date computed
  // earlier is overwritten, not kept.
  definition.OnFieldValueChanged(data.get(), L"D");
  EXPECT_TRUE(data->Get(L"d_E").is_empty_or_null());

  CY cy{};
  cy.int64 = 125000;
  data->Put(L"d_K", Variant(cy));
  auto* k = dynamic_cast<CFactoryObjectFieldCommonBase*>(definition.FindFieldByName(L"K").get());
  // Called directly, because the text names its own field and a field is not recalculated by its
  // own change. 125000 is 12.5, twice that is 25, stored as 250000.
  k->RecalculateValue(data.get());
  EXPECT_EQ(data->Get(L"d_K").to_cy().int64, 250000);

  data->Put(L"d_T", Variant(L"O'Brien"));
  auto* t = dynamic_cast<CFactoryObjectFieldCommonBase*>(definition.FindFieldByName(L"T").get());
  // The apostrophe is doubled in the literal 'O''Brien' and single again in the result, so the
  // value passes through unharmed.
  t->RecalculateValue(data.get());
  EXPECT_EQ(data->Get(L"d_T").to_wstring(), L"O'Brien!");
}

TEST_F(Computed, ASelectFieldReloadsItsChoicesWhenItsConditionNamesTheChange) {
  field(1, kFieldInt, L"A", L"d_A");
  // Inserted by hand because field() does not write the list's SQL or its condition. W's condition
  // names the field A, M's names the main object, and each must react to its own source alone.
  exec(L"INSERT INTO fo_Pole (fop_Id, fop_IdZakladki, fop_Kolejnosc, fop_Typ, fop_Nazwa, fop_Kolumna, fop_Sql,"
       L" fop_WarunekSql) VALUES (2, 10, 2, 4, N'W', N'd_B', N'SELECT 1 WHERE {filtr}', N'{A} > 0')");
  exec(L"INSERT INTO fo_Pole (fop_Id, fop_IdZakladki, fop_Kolejnosc, fop_Typ, fop_Nazwa, fop_Kolumna, fop_Sql,"
       L" fop_WarunekSql) VALUES (3, 10, 3, 4, N'M', N'd_C', N'SELECT 1 WHERE {filtr}', N'{pr_Pracownik.pr_Id} > 0')");
  load();
  customtabs::testing::FieldWindow w, m;
  // The windows are given after load(), once the field objects exist. Each FieldWindow keeps the
  // messages it gets, which is how a reload is observed here.
  FieldAs<IFieldDialogContext>(definition.FindFieldByName(L"W"))->SetWindow(w.GetSafeHwnd());
  FieldAs<IFieldDialogContext>(definition.FindFieldByName(L"M"))->SetWindow(m.GetSafeHwnd());
  definition.OnFieldValueChanged(data.get(), L"A");
  EXPECT_EQ(w.messages, (std::vector<std::pair<UINT, WPARAM>>{{0x83EA, 0}}));
  EXPECT_TRUE(m.messages.empty());
  // A new main object reaches the fields whose tags name it, in mode 3 only.
  w.messages.clear();
  for (const auto& f : definition.GetDataFields()) FieldAs<IFieldChangeNotifier>(f)->OnMainObjectChanged(data.get());
  EXPECT_TRUE(w.messages.empty());
  EXPECT_EQ(m.messages, (std::vector<std::pair<UINT, WPARAM>>{{0x83EA, 0}}));
  m.messages.clear();
  // The same call that reached M in mode 3 now sends nothing.
  definition.SetMode(2);
  for (const auto& f : definition.GetDataFields()) FieldAs<IFieldChangeNotifier>(f)->OnMainObjectChanged(data.get());
  EXPECT_TRUE(m.messages.empty());
}

}  // namespace
