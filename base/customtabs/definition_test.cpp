// Definitions loaded through the host's definition object: tabs and fields
// in order, the rows applied to fields, lookups and notifications.
#include <gtest/gtest.h>

#include <tuple>

#include "base/customtabs/customtabs_testing.h"
#include "base/customtabs/definition.h"
#include "base/customtabs/types.h"

namespace {

using customtabs::testing::RecordingData;

// Each test starts from three definitions: 1 has two tabs, 2 has none, and 3 owns one tab whose
// field must not turn up in definition 1. Field rows are shared by all of them in one table, so a
// load has to pick out its own.
class DefinitionTest : public customtabs::testing::Database {
 protected:
  void SetUp() override {
    Database::SetUp();
    // The values go in by column position: eight texts from Definicja to t8, then thirteen
    // numbers. Number n holds the value n, except the first, which is 101, so a getter that reads
    // the wrong column shows up as a wrong value.
    exec(L"INSERT INTO fo_ObiektDefinicja VALUES (1, N'DEF1', NULL, N'Definicja', N'fo_Dane1', N'd_Id', N'KLUCZ',"
         L" N'fo_Wynik', N't6', N't7', N't8', 101, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13)");
    exec(L"INSERT INTO fo_ObiektDefinicja (fod_Id, fod_Identyfikator, fod_Tabela, fod_KolumnaId)"
         L" VALUES (2, N'PUSTA', N'fo_Dane2', N'd_Id')");
    // Tab 20 goes in before tab 10 although its order value is higher, so finding Pierwsza first
    // cannot come from insertion order.
    exec(L"INSERT INTO fo_Zakladka VALUES (20, 1, N'Druga', 2)");
    exec(L"INSERT INTO fo_Zakladka VALUES (10, 1, N'Pierwsza', 1)");
    exec(L"INSERT INTO fo_ObiektDefinicja (fod_Id, fod_Identyfikator, fod_Tabela, fod_KolumnaId)"
         L" VALUES (3, N'OBCA', N'fo_Dane3', N'd_Id')");
    exec(L"INSERT INTO fo_Zakladka VALUES (30, 3, N'Obca', 1)");
    // id, tab, order, type, name, column, column parameter, text, sql
    const std::tuple<int, int, int, int, const wchar_t*, const wchar_t*> rows[] = {
        {5, 10, 3, kFieldText, L"Opis", L"d_Opis"},     {1, 20, 1, kFieldCurrency, L"Kwota", L"d_Kwota"},
        {7, 10, 1, kFieldLabel, L"Etykieta", L"d_X"},  {3, 10, 2, 42, L"Zly", L"d_Zly"},
        {2, 10, 4, kFieldLink, L"Link", nullptr},      {4, 20, 0, kFieldEmpty, L"Puste", L"d_Y"},
        {6, 30, 1, kFieldText, L"Obcy", L"d_Obcy"},    {8, 10, 5, kFieldInt, L"liczba", L"d_Liczba"},
        {9, 20, 2, 14, L"Siatka", L"d_Kh"},
    };
    // A null column is written as an unquoted NULL, any other as an N'' literal. Names and columns
    // are pasted in as they stand, so an apostrophe in one would end its literal early.
    for (const auto& [id, tab, order, type, name, column] : rows)
      exec(L"INSERT INTO fo_Pole (fop_Id, fop_IdZakladki, fop_Kolejnosc, fop_Typ, fop_Nazwa, fop_Kolumna) VALUES (" +
           std::to_wstring(id) + L", " + std::to_wstring(tab) + L", " + std::to_wstring(order) + L", " +
           std::to_wstring(type) + L", N'" + name + L"', " + (column ? L"N'" + std::wstring(column) + L"'" : L"NULL") +
           L")");
    // Row 2 is the link and row 7 the label. Both get the same column parameter, which lets the
    // lookup test show that the link answers to w_Tekst and the label does not.
    exec(L"UPDATE fo_Pole SET fop_KolumnaParametr = N'w_Tekst', fop_Tekst = N'Uwaga' WHERE fop_Id IN (2, 7)");
  }

  static std::vector<std::wstring> names(const CFactoryObjectTabPage& tab) {
    std::vector<std::wstring> out;
    for (const auto& f : tab.GetFields()) out.push_back(f->GetName());
    return out;
  }
  static std::vector<std::wstring> names(const std::vector<std::shared_ptr<IFactoryObjectField>>& fields) {
    std::vector<std::wstring> out;
    for (const auto& f : fields) out.push_back(f->GetName());
    return out;
  }
};

// Tab 10 has orders 1 to 5, and order 2 is the row of type 42, so four names are left. Tab 20 has
// orders 0 to 2. Of the nine rows inserted, the recordset counts eight: the unknown type is still
// a row there, while the row of tab 30 belongs to definition 3.
TEST_F(DefinitionTest, TabsComeInDeliveryOrderAndFieldsByTheirOrderWithoutUnknownTypes) {
  CFactoryObjectDefinition d;
  d.SetMode(3);
  ASSERT_EQ(d.Load(1), S_OK);
  ASSERT_EQ(d.GetTabCount(), 2u);
  EXPECT_EQ(d.GetTabs()[0]->GetCaption(), L"Pierwsza");
  EXPECT_EQ(d.GetTabs()[1]->GetCaption(), L"Druga");
  // The unknown type 42 makes no field; the field of another definition's
  // tab is on neither.
  EXPECT_EQ(names(*d.GetTabs()[0]), (std::vector<std::wstring>{L"Etykieta", L"Opis", L"Link", L"liczba"}));
  EXPECT_EQ(names(*d.GetTabs()[1]), (std::vector<std::wstring>{L"Puste", L"Kwota", L"Siatka"}));
  // Data fields run tab by tab, in field order within a tab. In mode 3 the label, link, empty and
  // grid fields are left out, since they have no column of their own to read.
  EXPECT_EQ(names(d.GetDataFields()), (std::vector<std::wstring>{L"Opis", L"liczba", L"Kwota"}));
  EXPECT_TRUE(d.GetSubtypeGridFields().empty());
  for (const auto& tab : d.GetTabs()) {
    EXPECT_EQ(tab->GetDefinition(), &d);
    for (size_t i = 0; i < tab->GetFieldCount(); ++i) {
      ASSERT_NE(tab->GetField(i), nullptr);
      EXPECT_EQ(tab->GetFields()[i]->GetDefinition(), &d);
    }
  }
  // The field recordset's filter is put back after the tabs were read.
  EXPECT_EQ(d.GetFieldRecordset()->RecordCount(), 8);
}

// Texts and numbers are counted from 1, so text n is texts[n - 1]. Texts 2 and 3 are the same
// values that GetDataTable and GetIdColumn give.
TEST_F(DefinitionTest, TextsAndNumbersComeFromTheirGetters) {
  CFactoryObjectDefinition d;
  ASSERT_EQ(d.Load(1), S_OK);
  const wchar_t* texts[] = {L"Definicja", L"fo_Dane1", L"d_Id", L"KLUCZ", L"fo_Wynik", L"t6", L"t7", L"t8"};
  for (int n = 1; n <= 8; ++n) EXPECT_EQ(d.GetText(n), texts[n - 1]) << n;
  EXPECT_EQ(d.GetNumber(1), 101);
  for (int n = 2; n <= 13; ++n) EXPECT_EQ(d.GetNumber(n), n) << n;
  EXPECT_EQ(d.GetDataTable(), L"fo_Dane1");
  EXPECT_EQ(d.GetIdColumn(), L"d_Id");
}

// The method at slot n of the interface's vtable, called with args.
template <class Itf, class... Args>
HRESULT call_slot(Itf* itf, int n, Args... args) {
  using Fn = HRESULT (*)(Itf*, Args...);
  // A COM interface pointer points at an object whose first word is the vtable pointer. Slots 0 to
  // 2 are the IUnknown methods, so an interface's own methods start at 3 or later.
  void** vtable = *reinterpret_cast<void***>(itf);
  // Fn is built from the argument types as passed, and nothing checks it against the real method.
  // Callers must pass the exact types, such as LONG{1} rather than a plain 1.
  return reinterpret_cast<Fn>(vtable[n])(itf, args...);
}

// Calling by slot number pins the binary layout: reordering methods in the interface would still
// compile, but would break this test.
TEST_F(DefinitionTest, TheHostObjectAnswersItsGettersByPosition) {
  com::ComPtr<IPtxItem> item;
  ASSERT_EQ(CoCreateInstance(CLSID_FactoryObjectDefinition, nullptr, CLSCTX_INPROC_SERVER, IID_IPtxItem,
                             item.put_void()),
            S_OK);
  auto info = item.query<IFactoryObjectDefinitionInfo>();
  LONG n = 0;
  EXPECT_EQ(info->GetNumber1(&n), E_UNEXPECTED);  // not loaded
  ASSERT_EQ(call_slot(item.get(), 20, LONG{1}), S_OK);
  ASSERT_EQ(item->Load(CRtInstance::GetDataFactory().get(), com::Variant(int32_t{1})), S_OK);
  // Slots do not follow the text numbers. Text 4, KLUCZ, sits at slot 20, while text 5, fo_Wynik,
  // comes at slot 7 right after text 3.
  const std::pair<int, const wchar_t*> texts[] = {{4, L"Definicja"}, {5, L"fo_Dane1"}, {6, L"d_Id"},
                                                  {7, L"fo_Wynik"}, {11, L"t8"},      {20, L"KLUCZ"}};
  for (const auto& [slot, expected] : texts) {
    com::Bstr b;
    ASSERT_EQ(call_slot(info.get(), slot, b.put()), S_OK) << slot;
    EXPECT_EQ(b.str(), expected) << slot;
  }
  // The numbers are out of step with the slots as well: slot 10 gives number 11, slot 14 number 10
  // and slot 15 number 9.
  const std::pair<int, LONG> numbers[] = {{3, 101}, {10, 11}, {12, 7}, {13, 8}, {14, 10}, {15, 9}, {17, 12}, {21, 13}};
  for (const auto& [slot, expected] : numbers) {
    ASSERT_EQ(call_slot(info.get(), slot, &n), S_OK) << slot;
    EXPECT_EQ(n, expected) << slot;
  }
  LONG five[5] = {};
  // One call fills five numbers, and the middle two are crossed: the third output is number 5 and
  // the fourth number 4.
  ASSERT_EQ(call_slot(info.get(), 16, &five[0], &five[1], &five[2], &five[3], &five[4]), S_OK);
  EXPECT_EQ(std::vector<LONG>(five, five + 5), (std::vector<LONG>{2, 3, 5, 4, 6}));
  com::ComPtr<IUnknown> rs;
  EXPECT_EQ(item.query<IPtxData>()->GetRecordset(3, rs.put()), E_INVALIDARG);
}

// Definition 2 was inserted with four columns, so its other texts and numbers are NULL, and the
// load must still succeed. The column list then consists of the id column alone, with no trailing
// comma.
TEST_F(DefinitionTest, ADefinitionWithoutTabsHasEmptyLists) {
  CFactoryObjectDefinition d;
  ASSERT_EQ(d.Load(2), S_OK);
  EXPECT_EQ(d.GetTabCount(), 0u);
  EXPECT_TRUE(d.GetDataFields().empty());
  EXPECT_TRUE(d.GetSubtypeGridFields().empty());
  std::wstring list;
  d.BuildColumnList(list, false);
  EXPECT_EQ(list, L"d_Id");
}

// The two failures differ: an id with no row gives E_INVALIDARG, while a host class that cannot be
// created gives E_FAIL. Id 1 loads in the other tests, so its failure here comes from the revoked
// classes.
TEST_F(DefinitionTest, AMissingDefinitionOrObjectFailsLoad) {
  CFactoryObjectDefinition d;
  EXPECT_EQ(d.Load(99), E_INVALIDARG);
  revoke_classes();
  EXPECT_EQ(d.Load(1), E_FAIL);
}

TEST_F(DefinitionTest, LookupsByNameAndColumn) {
  CFactoryObjectDefinition d;
  d.SetMode(3);
  ASSERT_EQ(d.Load(1), S_OK);
  ASSERT_NE(d.FindFieldByName(L"liczba"), nullptr);
  // Names are matched with case, so the field liczba is not found as Liczba.
  EXPECT_EQ(d.FindFieldByName(L"Liczba"), nullptr);
  EXPECT_EQ(d.FindFieldByName(L"Zly"), nullptr);
  EXPECT_EQ(d.FindFieldByColumn(L"d_Kwota")->GetName(), L"Kwota");
  // Label and empty fields have a fop_Kolumna but no column.
  EXPECT_EQ(d.FindFieldByColumn(L"d_X"), nullptr);
  EXPECT_EQ(d.FindFieldByColumn(L"d_Y"), nullptr);
  EXPECT_EQ(d.FindFieldByColumn(L"d_Kh"), nullptr);  // a grid has no column
  EXPECT_EQ(d.FindFieldByColumn(L"w_Tekst"), nullptr);
  // The link's column is NULL in its row, and an empty search text must not match it or any other
  // field without a column.
  EXPECT_EQ(d.FindFieldByColumn(L""), nullptr);
  // In mode 2 the link's column parameter is its column.
  d.SetMode(2);
  EXPECT_EQ(d.FindFieldByColumn(L"w_Tekst")->GetName(), L"Link");
  int count = 0;
  d.ForEachField([&](const std::shared_ptr<IFactoryObjectField>&) { ++count; });
  // Nine rows, less Zly with its unknown type and Obcy on the tab of definition 3, leave seven.
  EXPECT_EQ(count, 7);
}

TEST_F(DefinitionTest, ColumnListsAndEmptyRows) {
  CFactoryObjectDefinition d;
  d.SetMode(3);
  ASSERT_EQ(d.Load(1), S_OK);
  std::wstring list;
  d.BuildColumnList(list, false);
  EXPECT_EQ(list, L"d_Id, d_Opis, d_Liczba, d_Kwota");
  // The string still holds the first list when it is passed in. The expected text has no trace of
  // it, so the call replaces the content instead of appending to it.
  d.BuildColumnList(list, true);
  EXPECT_EQ(list, L"d_Id ID_POZYCJI, d_Opis [Opis], d_Liczba [liczba], d_Kwota [Kwota]");

  auto rs = db::Recordset::Create();
  rs->Fields()->Append(L"d_Id", db::adInteger);
  rs->Fields()->Append(L"d_Opis", db::adVarWChar, 50);
  rs->Fields()->Append(L"d_Kwota", db::adCurrency);
  rs->Open();
  rs->AddNew();
  rs->Fields()->Item(L"d_Id")->Value(com::Variant(int32_t{7}));
  rs->Update();
  EXPECT_TRUE(d.IsEmpty(rs.get()));  // only the id column holds a value; d_Liczba is not in the row
  // A currency value of zero is a value. Emptiness means that the data columns are NULL, not that
  // they are zero or blank.
  rs->Fields()->Item(L"d_Kwota")->Value(com::Variant(CY{0}));
  EXPECT_FALSE(d.IsEmpty(rs.get()));
}

// Fields point back to their definition and are shared by the copy, so copying has to redirect
// that pointer. The original is destroyed before the checks; without the redirect, the field would
// be left with a dangling pointer.
TEST_F(DefinitionTest, ACopySharesTheFieldsWhichThenReachTheCopy) {
  auto d = std::make_unique<CFactoryObjectDefinition>();
  d->SetMode(3);
  ASSERT_EQ(d->Load(1), S_OK);
  auto field = d->FindFieldByName(L"Opis");
  CFactoryObjectDefinition copy(*d);
  d.reset();
  EXPECT_EQ(copy.FindFieldByName(L"Opis"), field);
  EXPECT_EQ(field->GetDefinition(), &copy);
  EXPECT_EQ(field->GetColumn(), std::wstring(L"d_Opis"));
  EXPECT_EQ(copy.GetText(5), L"fo_Wynik");
}

TEST_F(DefinitionTest, IdentifiersAreFoundAsBoundValues) {
  EXPECT_EQ(FindDefinitionIdByIdentifier(L"PUSTA"), 2);
  // The result for not found is the smallest LONG, -2147483648, so 0 and -1 do not signal a miss.
  const LONG none = static_cast<LONG>(0x80000000u);
  EXPECT_EQ(FindDefinitionIdByIdentifier(L""), none);
  EXPECT_EQ(FindDefinitionIdByIdentifier(L"BRAK"), none);
  // Pasted into the statement, this text would make the condition true for every row. Bound as a
  // value it is just an identifier that no row has.
  EXPECT_EQ(FindDefinitionIdByIdentifier(L"x' OR '1'='1"), none);
  // Without a runtime instance there is no database to ask, and the lookup reports not found
  // instead of raising an error.
  CRtInstance::SetInstance(nullptr);
  EXPECT_EQ(FindDefinitionIdByIdentifier(L"PUSTA"), none);
}

// The data object is told to prepare before it is told of the change, and the log keeps that
// order. A name starting with OBIEKT_GLOWNY is dropped before either call. A failing result from
// the data object is raised as a com_error with the same code.
TEST_F(DefinitionTest, AFieldChangeReachesTheDataObjectUnlessItIsOfTheMainObject) {
  CFactoryObjectDefinition d;
  d.SetMode(3);
  ASSERT_EQ(d.Load(1), S_OK);
  auto data = com::make<RecordingData>();
  d.OnFieldValueChanged(data.get(), L"Opis");
  EXPECT_EQ(data->log, (std::vector<std::wstring>{L"PrepareFieldChange", L"FieldChanged Opis"}));
  data->log.clear();
  d.OnFieldValueChanged(data.get(), L"OBIEKT_GLOWNY.pr_Nazwisko");
  EXPECT_TRUE(data->log.empty());
  data->fail_changed = E_ACCESSDENIED;
  try {
    d.OnFieldValueChanged(data.get(), L"Opis");
    ADD_FAILURE() << "no failure raised";
  } catch (const com::com_error& e) {
    EXPECT_EQ(e.hr(), E_ACCESSDENIED);
  }
}

TEST_F(DefinitionTest, AMainObjectColumnChangeReachesSelectFieldsNamingItAndTheDataObject) {
  // Both select fields must exist before Load. Wybor names pr_Pracownik.pr_Id in its condition and
  // has the event mask 65, which is 64 + 1; Inny names no main object column and has no mask.
  exec(L"INSERT INTO fo_Pole (fop_Id, fop_IdZakladki, fop_Kolejnosc, fop_Typ, fop_Nazwa, fop_Kolumna, fop_Sql,"
       L" fop_WarunekSql, fop_WyliczanieSqlZdarzenie) VALUES (11, 10, 9, 4, N'Wybor', N'd_W', N'SELECT 1 WHERE {filtr}',"
       L" N'{pr_Pracownik.pr_Id} > 0', 65)");
  exec(L"INSERT INTO fo_Pole (fop_Id, fop_IdZakladki, fop_Kolejnosc, fop_Typ, fop_Nazwa, fop_Kolumna, fop_Sql)"
       L" VALUES (12, 10, 10, 4, N'Inny', N'd_I', N'SELECT 2')");
  CFactoryObjectDefinition d;
  d.SetMode(3);
  ASSERT_EQ(d.Load(1), S_OK);
  customtabs::testing::FieldWindow w1, w2;
  // The notification arrives as a window message, so both fields need a window. Inny gets one too,
  // so that its empty message list shows it was skipped rather than unreachable.
  FieldAs<IFieldDialogContext>(d.FindFieldByName(L"Wybor"))->SetWindow(w1.GetSafeHwnd());
  FieldAs<IFieldDialogContext>(d.FindFieldByName(L"Inny"))->SetWindow(w2.GetSafeHwnd());
  auto data = com::make<RecordingData>();
  d.OnMainObjectFieldChanged(data.get(), L"pr_Pracownik", L"pr_Id");
  EXPECT_EQ(w1.messages, (std::vector<std::pair<UINT, WPARAM>>{{0x83EA, 0}}));
  EXPECT_TRUE(w2.messages.empty());
  EXPECT_EQ(data->log, (std::vector<std::wstring>{L"MainObjectFieldChanged pr_Pracownik.pr_Id"}));

  // An event reaches a select field when all its bits are in the field's mask.
  w1.messages.clear();
  // With the mask 65, event 64 passes because 65 & 64 is 64, and event 2 does not because 65 & 2
  // is 0. That makes one message from two calls.
  d.NotifyEvent(data.get(), 64);
  d.NotifyEvent(data.get(), 2);
  EXPECT_EQ(w1.messages.size(), 1u);
  EXPECT_TRUE(w2.messages.empty());
  // Modes 1 and 2 do nothing.
  w1.messages.clear();
  d.SetMode(1);
  d.NotifyEvent(data.get(), 64);
  d.SetMode(3);
  // Back in mode 3, the column is pr_Nazwisko, which Wybor's condition does not name, so the same
  // table alone is not enough to send a message.
  d.OnMainObjectFieldChanged(data.get(), L"pr_Pracownik", L"pr_Nazwisko");
  EXPECT_TRUE(w1.messages.empty());
}

// One fop_ row in memory, columns typed as given.
struct Column {
  const wchar_t* name;
  LONG type;
  com::Variant value;
};
// All fields are appended before Open, and the new row stays current for the caller to read. Text
// columns hold up to 200 characters; for the other types the size is passed as 0.
com::ComPtr<db::Recordset> row_of(std::vector<Column> columns) {
  auto rs = db::Recordset::Create();
  for (const Column& c : columns) rs->Fields()->Append(c.name, c.type, c.type == db::adVarWChar ? 200 : 0);
  rs->Open();
  rs->AddNew();
  for (const Column& c : columns) rs->Fields()->Item(c.name)->Value(c.value);
  rs->Update();
  return rs;
}

// The columns every row has, NULL unless given.
std::vector<Column> base_row(LONG type, std::vector<Column> given) {
  // fop_Typ must stay first in this list, because a test replaces element 0 to spoil the type.
  const std::pair<const wchar_t*, LONG> all[] = {
      {L"fop_Typ", db::adInteger},          {L"fop_Id", db::adInteger},
      {L"fop_Nazwa", db::adVarWChar},       {L"fop_NazwaOkno", db::adVarWChar},
      {L"fop_NazwaGrid", db::adVarWChar},   {L"fop_Wymagane", db::adBoolean},
      {L"fop_Unikalne", db::adBoolean},     {L"fop_WidocznoscZakladka", db::adBoolean},
      {L"fop_WidocznoscModul", db::adInteger}, {L"fop_Szeroka", db::adBoolean},
      {L"fop_Wiersze", db::adInteger},      {L"fop_Rozmiar", db::adInteger},
      {L"fop_WidocznoscParametr", db::adBoolean}, {L"fop_TylkoDoOdczytu", db::adBoolean},
      {L"fop_WyliczanieSql", db::adVarWChar}, {L"fop_WyliczanieSqlZdarzenie", db::adInteger},
      {L"fop_Tekst", db::adVarWChar},       {L"fop_Sql", db::adVarWChar},
      {L"fop_WarunekSql", db::adVarWChar},  {L"fop_SlownikId", db::adInteger},
      {L"fop_LinkJakoPrzycisk", db::adBoolean}, {L"fop_Kolumna", db::adVarWChar},
      {L"fop_KolumnaParametr", db::adVarWChar},
  };
  std::vector<Column> out;
  for (const auto& [name, t] : all) {
    Column c{name, t, com::Variant::null()};
    // A given column replaces the default whole, including its type, so a test can deliver a text
    // column as an integer. A given name that is not in the list above is dropped without notice.
    for (const Column& g : given)
      if (std::wstring(g.name) == name) c = g;
    // This comes after the replacement, so the type argument wins over a fop_Typ in the given
    // columns.
    if (std::wstring(name) == L"fop_Typ") c.value = com::Variant(int32_t{type});
    out.push_back(c);
  }
  return out;
}

TEST(FieldRow, NullFlagsAreFalseAndOnlyStringsSetTexts) {
  // The tab belongs to no definition, so CreateElement and the getters below have to work without
  // a mode or a parent.
  CFactoryObjectTabPage tab;
  auto rs = row_of(base_row(kFieldText, {{L"fop_Id", db::adInteger, com::Variant(int32_t{5})},
                                         {L"fop_Nazwa", db::adVarWChar, com::Variant(L"Opis")},
                                         {L"fop_NazwaOkno", db::adInteger, com::Variant(int32_t{3})},
                                         {L"fop_Szeroka", db::adBoolean, com::Variant(true)},
                                         {L"fop_Wiersze", db::adInteger, com::Variant(int32_t{4})},
                                         {L"fop_Kolumna", db::adVarWChar, com::Variant(L"d_Opis")},
                                         {L"fop_Tekst", db::adVarWChar, com::Variant(L"nie etykieta")},
                                         {L"fop_Sql", db::adVarWChar, com::Variant(L"SELECT 1")}}));
  auto f = tab.CreateElement(rs->Fields().get());
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->GetId(), 5);
  EXPECT_EQ(f->GetName(), L"Opis");
  EXPECT_EQ(f->GetWindowCaption(), L"");  // not a string
  EXPECT_FALSE(f->IsRequired());
  EXPECT_FALSE(f->IsUnique());
  EXPECT_FALSE(f->IsVisibleOnTab());  // NULL: false
  EXPECT_TRUE(f->IsWide());
  EXPECT_EQ(f->GetRows(), 4);
  EXPECT_EQ(f->GetSize(), 255);  // NULL keeps the creator's size
  EXPECT_EQ(f->GetModuleVisibility(), 1);
  EXPECT_EQ(f->GetSqlCalculation(), L"");
  EXPECT_EQ(f->GetSqlCalculationEvent(), 0);
  EXPECT_EQ(f->GetColumn(), std::wstring(L"d_Opis"));
  // The row has a text and a statement, but a text field offers neither interface that would
  // expose them.
  EXPECT_EQ(FieldAs<IFactoryObjectFieldLabel>(f), nullptr);
  EXPECT_EQ(FieldAs<IFactoryObjectFieldSelect>(f), nullptr);
}

// One set of extra columns goes through several field types, so the differences below come from
// the type alone.
TEST(FieldRow, TypeSpecificColumnsReachOnlyTheirTypes) {
  CFactoryObjectTabPage tab;
  const std::vector<Column> extra = {{L"fop_Tekst", db::adVarWChar, com::Variant(L"Uwaga")},
                                     {L"fop_Sql", db::adVarWChar, com::Variant(L"SELECT 1 WHERE {filtr}")},
                                     {L"fop_WarunekSql", db::adVarWChar, com::Variant(L"x = 1")},
                                     {L"fop_SlownikId", db::adInteger, com::Variant(int32_t{12})},
                                     {L"fop_LinkJakoPrzycisk", db::adBoolean, com::Variant(true)},
                                     {L"fop_WyliczanieSql", db::adVarWChar, com::Variant(L"1 + 1")},
                                     {L"fop_WyliczanieSqlZdarzenie", db::adInteger, com::Variant(int32_t{64})}};
  auto label = tab.CreateElement(row_of(base_row(kFieldLabel, extra))->Fields().get());
  EXPECT_EQ(FieldAs<IFactoryObjectFieldLabel>(label)->GetText(), std::wstring(L"Uwaga"));
  auto empty = tab.CreateElement(row_of(base_row(kFieldEmpty, extra))->Fields().get());
  // An empty field offers the label interface too, but its text stays null although the row has
  // one.
  EXPECT_EQ(FieldAs<IFactoryObjectFieldLabel>(empty)->GetText(), nullptr);
  auto dict = tab.CreateElement(row_of(base_row(kFieldSlownik, extra))->Fields().get());
  EXPECT_EQ(FieldAs<IFactoryObjectFieldSlownik>(dict)->GetDictionaryId(), 12);
  EXPECT_EQ(FieldAs<IFactoryObjectFieldSlownik>(dict)->GetSql(), L"SELECT 1 WHERE {filtr}");
  EXPECT_EQ(FieldAs<IFactoryObjectFieldSlownik>(dict)->GetCondition(), L"x = 1");
  // The stored calculation is an expression, and the getter returns it as a statement: 1 + 1
  // becomes select 1 + 1.
  EXPECT_EQ(dict->GetSqlCalculation(), L"select 1 + 1");
  EXPECT_EQ(dict->GetSqlCalculationEvent(), 64);
  auto link = tab.CreateElement(row_of(base_row(kFieldLink, extra))->Fields().get());
  EXPECT_TRUE(FieldAs<IFactoryObjectFieldLink>(link)->IsButton());
  EXPECT_EQ(FieldAs<IFactoryObjectFieldSelect>(link)->GetSql(), L"SELECT 1 WHERE {filtr}");
  auto personnel = tab.CreateElement(row_of(base_row(kFieldPersonel, extra))->Fields().get());
  EXPECT_EQ(FieldAs<IFactoryObjectFieldSlownik>(personnel), nullptr);
  EXPECT_EQ(FieldAs<IFactoryObjectFieldLink>(personnel), nullptr);

  // An event mask of another integer type is not applied; a type code that
  // is no number, or none, makes no field.
  auto small = base_row(kFieldText, {{L"fop_WyliczanieSqlZdarzenie", db::adSmallInt, com::Variant(int16_t{64})}});
  EXPECT_EQ(tab.CreateElement(row_of(small)->Fields().get())->GetSqlCalculationEvent(), 0);
  auto typeless = base_row(kFieldText, {});
  // base_row always writes a numeric type, so the bad one has to be put in afterwards, at index 0.
  typeless[0] = {L"fop_Typ", db::adVarWChar, com::Variant(L"tekst")};
  EXPECT_EQ(tab.CreateElement(row_of(typeless)->Fields().get()), nullptr);
  typeless[0] = {L"fop_Typ", db::adInteger, com::Variant::null()};
  EXPECT_EQ(tab.CreateElement(row_of(typeless)->Fields().get()), nullptr);
}

// A definition object whose getter at one position fails.
class FailingInfo final : public com::Object<IFactoryObjectDefinitionInfo> {
 public:
  // Positions start at 3, so 0 makes an object on which no getter fails.
  explicit FailingInfo(int failing) : failing_(failing) {}
  HRESULT GetNumber1(LONG* v) override { return number(3, v); }
  HRESULT GetText1(BSTR* v) override { return text(4, L"Nazwa", v); }
  HRESULT GetDataTable(BSTR* v) override { return text(5, L"fo_Dane", v); }
  HRESULT GetIdColumn(BSTR* v) override { return text(6, L"d_Id", v); }
  HRESULT GetText5(BSTR* v) override { return text(7, L"t5", v); }
  HRESULT GetText6(BSTR* v) override { return text(8, L"t6", v); }
  HRESULT GetText7(BSTR* v) override { return text(9, L"t7", v); }
  HRESULT GetNumber11(LONG* v) override { return number(10, v); }
  HRESULT GetText8(BSTR* v) override { return text(11, L"t8", v); }
  HRESULT GetNumber7(LONG* v) override { return number(12, v); }
  HRESULT GetNumber8(LONG* v) override { return number(13, v); }
  HRESULT GetNumber10(LONG* v) override { return number(14, v); }
  HRESULT GetNumber9(LONG* v) override { return number(15, v); }
  // Unlike the single getters, this one writes its outputs even when it reports failure.
  HRESULT GetNumbers(LONG* a, LONG* b, LONG* c, LONG* d, LONG* e) override {
    calls.push_back(16);
    for (LONG* p : {a, b, c, d, e}) *p = 16;
    return failing_ == 16 ? E_ACCESSDENIED : S_OK;
  }
  HRESULT GetNumber12(LONG* v) override { return number(17, v); }
  HRESULT GetText4(BSTR* v) override { return text(20, L"t4", v); }
  HRESULT GetNumber13(LONG* v) override { return number(21, v); }
  std::vector<int> calls;

 private:
  // The call is logged before the failure check, so the failing position is the last entry in
  // calls. The value given is the position itself, which shows which getter a stored number came
  // from.
  HRESULT number(int position, LONG* v) {
    calls.push_back(position);
    if (position == failing_) return E_ACCESSDENIED;
    *v = position;
    return S_OK;
  }
  HRESULT text(int position, const wchar_t* value, BSTR* v) {
    calls.push_back(position);
    if (position == failing_) return E_ACCESSDENIED;
    *v = SysAllocString(value);
    return S_OK;
  }
  int failing_;
};

TEST(DefinitionFill, GettersAreCalledInTheirOrderAndTheFirstFailureEndsTheFill) {
  auto info = com::make<FailingInfo>(20);
  CFactoryObjectDefinition d;
  // The getter at position 20 is asked for text 4, straight after text 3. Whatever was read before
  // it stays in the definition, and nothing after it is called.
  EXPECT_EQ(d.FillFrom(info.get()), E_ACCESSDENIED);
  EXPECT_EQ(info->calls, (std::vector<int>{3, 4, 5, 6, 20}));
  EXPECT_EQ(d.GetNumber(1), 3);
  EXPECT_EQ(d.GetIdColumn(), L"d_Id");
  EXPECT_EQ(d.GetText(4), L"");
  EXPECT_EQ(d.GetTabCount(), 0u);

  // Every getter passing: the recordsets are asked for next, which this
  // object does not give.
  auto all = com::make<FailingInfo>(0);
  EXPECT_EQ(d.FillFrom(all.get()), E_NOINTERFACE);
  // The order is neither by position nor by number: text 8 at position 11 comes after number 11 at
  // position 10, and the group of five at 16 comes after both.
  EXPECT_EQ(all->calls, (std::vector<int>{3, 4, 5, 6, 20, 7, 8, 9, 12, 13, 15, 10, 11, 16, 17, 14, 21}));
  EXPECT_EQ(d.GetNumber(9), 15);
  EXPECT_EQ(d.GetNumber(11), 10);
  EXPECT_EQ(d.GetNumber(13), 21);
}

}  // namespace
