// The grid fields: the text of their rows, the rows they open and write, the
// layout columns they read, and the sub-type grid's link to its owner and
// its "##" table, as another field's computation reads it.
#include <gtest/gtest.h>

#include "base/customtabs/customtabs_testing.h"
#include "base/customtabs/definition.h"
#include "base/customtabs/grid.h"
#include "host/itf/customtabs.h"
#include "varimo/grid_cnt.h"
#include "varimo/grid_custcfg.h"
#include "varimo/rs_stream.h"
#include "varimo/rtinstance.h"

namespace {

using com::Variant;
using customtabs::testing::FieldWindow;
using customtabs::testing::RecordingData;

template <class F>
HRESULT hr_of(F f) {
  return com::guard([&]() -> HRESULT {
    f();
    return S_OK;
  });
}

class GridFields : public customtabs::testing::Database {
 protected:
  void SetUp() override {
    Database::SetUp();
    // The owning definition (its type 701) with a sub-type grid of items and
    // a sum computed over the grid's rows.
    exec(L"CREATE TABLE fo_Glowna (g_Id int PRIMARY KEY, fo_ObiektGlownyId int, fo_ObiektGlownyTyp int, g_Suma int)");
    exec(L"CREATE TABLE fo_Poz (p_Id int PRIMARY KEY, fo_ObiektGlownyId int, fo_ObiektGlownyTyp int,"
         L" p_Nazwa nvarchar(50), p_Ilosc int)");
    exec(L"INSERT INTO fo_ObiektDefinicja (fod_Id, fod_Identyfikator, fod_Tabela, fod_KolumnaId, fod_Typ)"
         L" VALUES (1, N'GLOWNA', N'fo_Glowna', N'g_Id', 701)");
    exec(L"INSERT INTO fo_ObiektDefinicja (fod_Id, fod_Identyfikator, fod_Tabela, fod_KolumnaId)"
         L" VALUES (2, N'POZ', N'fo_Poz', N'p_Id')");
    exec(L"INSERT INTO fo_ObiektDefinicja (fod_Id, fod_Identyfikator, fod_Tabela, fod_KolumnaId)"
         L" VALUES (3, N'INNA', N'fo_Inna', N'i_Id')");
    exec(L"INSERT INTO fo_Zakladka VALUES (10, 1, N'Dane', 1)");
    exec(L"INSERT INTO fo_Zakladka VALUES (20, 2, N'Pozycja', 1)");
    exec(L"INSERT INTO fo_Pole (fop_Id, fop_IdZakladki, fop_Kolejnosc, fop_Typ, fop_Nazwa, fop_PozycjaIdent, fop_GridCfg)"
         L" VALUES (1, 10, 1, 16, N'Pozycje', N'POZ', N'poz')");
    exec(L"INSERT INTO fo_Pole (fop_Id, fop_IdZakladki, fop_Kolejnosc, fop_Typ, fop_Nazwa, fop_Kolumna, fop_WyliczanieSql)"
         L" VALUES (2, 10, 2, 1, N'Suma', N'g_Suma', N'select sum(Ilosc) from {Pozycje}')");
    exec(L"INSERT INTO fo_Pole (fop_Id, fop_IdZakladki, fop_Kolejnosc, fop_Typ, fop_Nazwa, fop_Kolumna)"
         L" VALUES (3, 20, 1, 0, N'Nazwa', N'p_Nazwa')");
    exec(L"INSERT INTO fo_Pole (fop_Id, fop_IdZakladki, fop_Kolejnosc, fop_Typ, fop_Nazwa, fop_Kolumna)"
         L" VALUES (4, 20, 2, 1, N'Ilosc', N'p_Ilosc')");
    exec(L"INSERT INTO fo_Glowna (g_Id, fo_ObiektGlownyId, fo_ObiektGlownyTyp) VALUES (7, 1, 1)");
    exec(L"INSERT INTO fo_Poz VALUES (1, 7, 701, N'śruba', 3)");
    exec(L"INSERT INTO fo_Poz VALUES (2, 7, 701, N'nakrętka', 4)");
    exec(L"INSERT INTO fo_Poz VALUES (3, 8, 701, N'obca', 100)");
  }

  // The host's record of definition 1 with the row 7.
  com::ComPtr<IUnknown> owner_record() {
    com::ComPtr<IUnknown> record;
    EXPECT_EQ(CoCreateInstance(CLSID_FactoryObjectData, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               record.put_void()),
              S_OK);
    EXPECT_EQ(record.query<IFactoryObjectDataDefinition>()->SetDefinitionId(1), S_OK);
    EXPECT_EQ(record.query<IPtxItem>()->Load(CRtInstance::GetDataFactory().get(), Variant(int32_t{7})), S_OK);
    return record;
  }
  // An object without the data interface.
  static IUnknown* plain_object() { return new com::Object<com::SupportErrorInfo<>>; }
  bool table_exists(const std::wstring& name) {
    auto rs = connection->Execute(L"select object_id('tempdb.." + name + L"')");
    return !rs->Fields()->Item(LONG{0})->Value().is_empty_or_null();
  }
  static std::vector<std::wstring> column(db::Recordset* rs, const wchar_t* name) {
    std::vector<std::wstring> out;
    if (rs->RecordCount() == 0) return out;
    for (rs->MoveFirst(); !rs->EndOfFile(); rs->MoveNext()) out.push_back(rs->Fields()->Item(name)->Value().to_wstring());
    return out;
  }
};

TEST_F(GridFields, TheSelectTextReplacesEveryFilterTagByTheConditionOrOneEqualsOne) {
  CFactoryObjectDefinition mode3, mode1;
  mode3.SetMode(3);
  mode1.SetMode(1);
  RecordingData data;
  struct Case {
    const wchar_t* sql;
    const wchar_t* condition;
    CFactoryObjectDefinition* definition;
    bool withData;
    const wchar_t* expected;
  } cases[] = {
      {L"select * from t", L"a = 2", &mode3, true, L"select * from t"},
      {L"select * from t where {filtr} or {filtr}", L"a = 2", &mode3, true,
       L"select * from t where a = 2 or a = 2"},
      {L"select * from t where {filtr}", L"", &mode3, true, L"select * from t where 1 = 1"},
      {L"select * from t where {filtr}", L"a = 2", &mode3, false, L"select * from t where 1 = 1"},
      {L"select * from t where {filtr}", L"a = 2", &mode1, true, L"select * from t where 1 = 1"},
      {L"select * from t where {filtr}", L"a = 2", nullptr, true, L"select * from t where a = 2"},
  };
  for (const auto& c : cases) {
    CFactoryObjectGridField grid;
    grid.SetDefinition(c.definition);
    grid.SetSql(c.sql);
    grid.SetCondition(c.condition);
    EXPECT_EQ(BuildSelectSql(grid, c.withData ? &data : nullptr), c.expected) << c.sql << " / " << c.condition;
  }
  // A field without a select part has no text.
  auto text = CreateFieldByType(kFieldText);
  EXPECT_EQ(BuildSelectSql(*text, &data), L"");
  // A select field's list: the condition's tags are filled from the data
  // object, whose failure is raised; without one the condition is dropped.
  auto select = CreateFieldByType(kFieldSelect);
  select->SetDefinition(&mode3);
  FieldAs<IFactoryObjectFieldSelect>(select)->SetSql(L"select a from t where {filtr}");
  FieldAs<IFactoryObjectFieldSelect>(select)->SetCondition(L"b = {Opis}");
  FieldAs<IFieldWithDynamicSqlCalc>(select)->PrepareSqlDependencies();
  EXPECT_EQ(hr_of([&] { ExpandSelectFilter(*select, &data); }), E_NOTIMPL);
  EXPECT_EQ(ExpandSelectFilter(*select, nullptr), L"select a from t where 1 = 1");
}

TEST_F(GridFields, AGridOpensItsRowsAndTheEditableOneWritesThem) {
  CFactoryObjectEditGridField grid;
  grid.SetSql(L"select p_Id, p_Nazwa from fo_Poz where {filtr} order by p_Id");
  grid.SetCondition(L"fo_ObiektGlownyId = 7");
  RecordingData data;
  grid.OpenGridData(&data);
  auto rows = grid.GetRecordset();
  ASSERT_NE(rows, nullptr);
  EXPECT_EQ(column(rows.get(), L"p_Nazwa"), (std::vector<std::wstring>{L"śruba", L"nakrętka"}));
  rows->MoveFirst();
  rows->Fields()->Item(L"p_Nazwa")->Value(Variant(L"wkręt"));
  grid.SaveData(nullptr);
  EXPECT_EQ(connection->Execute(L"select p_Nazwa from fo_Poz where p_Id = 1")->Fields()->Item(LONG{0})->Value().to_wstring(),
            L"wkręt");

  // Without rows, or with a text that fails, the failure reaches the caller.
  CFactoryObjectEditGridField empty;
  EXPECT_EQ(hr_of([&] { empty.SaveData(nullptr); }), E_POINTER);
  empty.SetSql(L"select * from fo_Brak");
  EXPECT_TRUE(FAILED(hr_of([&] { empty.OpenGridData(nullptr); })));
  EXPECT_EQ(empty.GetRecordset(), nullptr);
  // A text that would change data is refused before it runs.
  empty.SetSql(L"delete from fo_Poz where {filtr}");
  EXPECT_EQ(hr_of([&] { empty.OpenGridData(nullptr); }), E_ACCESSDENIED);
  EXPECT_EQ(connection->Execute(L"select count(*) from fo_Poz")->Fields()->Item(LONG{0})->Value().to_long(), 3);
  // A record object without the data interface opens the rows without the condition.
  CFactoryObjectGridField plain;
  plain.SetSql(L"select p_Id from fo_Poz where {filtr}");
  plain.SetCondition(L"p_Id = 1");
  com::ComPtr<IUnknown> noData(plain_object());
  plain.AttachMainObject(noData.get(), nullptr);
  EXPECT_EQ(plain.GetRecordset()->RecordCount(), 4 - 1);
  EXPECT_EQ(plain.GetType(), kFieldGrid);
  EXPECT_EQ(plain.CheckValue(Variant(L"x")), S_OK);
}

TEST_F(GridFields, TheGridAsksItsDialogToRefreshAndReadsItsLayoutColumns) {
  CFactoryObjectGridField grid;
  EXPECT_EQ(grid.RequestGridRefresh(), 0);  // no dialog
  FieldWindow window;
  grid.SetWindow(window.GetSafeHwnd());
  grid.RequestGridRefresh();
  ASSERT_EQ(window.messages.size(), 1u);
  EXPECT_EQ(window.messages[0].first, WM_FIELD_GRID_REFRESH);

  com::ComPtr<db::Recordset> rs = db::Recordset::Create();
  rs->CursorLocation(db::adUseClient);
  rs->Open(L"select * from fo_Pole where fop_Id = 1", connection.get(), db::adOpenStatic, db::adLockBatchOptimistic);
  auto put = [&](const wchar_t* column, ULONG size) {
    com::ComPtr<IStream> stream;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, stream.put()), S_OK);
    const BYTE bytes[4] = {1, 2, 3, 4};
    ASSERT_EQ(stream->Write(bytes, size, nullptr), S_OK);
    ASSERT_EQ(StreamToRs(rs.get(), column, stream.get()), S_OK);
  };
  put(L"fop_GridTableInfo", 2);
  put(L"fop_GridColumnsVisibility", 1);
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(grid.GetLayoutStream(i), nullptr);
  grid.ReadGridColumns(rs.get());
  auto bytes = [&](size_t i) {
    STATSTG st{};
    grid.GetLayoutStream(i)->Stat(&st, 1);
    return st.cbSize;
  };
  EXPECT_EQ(bytes(0), 2u);
  EXPECT_EQ(bytes(1), 0u);  // a NULL column: an empty stream
  EXPECT_EQ(bytes(3), 1u);
  EXPECT_EQ(grid.GetLayoutStream(4), nullptr);
  EXPECT_EQ(hr_of([&] { grid.ReadGridColumns(nullptr); }), E_POINTER);
}

// A grid container whose settings object is a custom grid configuration.
class CfgListCnt : public CListCnt, public ICustGridCfgSource {
 public:
  CMapCustGridCfg* GetCustGridCfg() override { return &cfg; }
  CMapCustGridCfg cfg;
};

// Shows the rows in a container made a child of the window under the
// field's control id (1010).
void show_in(CBaseCnt& cnt, CMapCustGridCfg& cfg, db::Recordset* rows, ui::CWnd& window) {
  ASSERT_EQ(cfg.SetSql(L"", rows), S_OK);
  const CBroListInfo list{};
  ASSERT_EQ(cnt.SetConfig(&list, cfg.Columns().data(), static_cast<int>(cfg.Columns().size()), nullptr, 0, nullptr,
                          nullptr),
            S_OK);
  ASSERT_EQ(cnt.SetMainRecordset(rows), S_OK);
  ASSERT_TRUE(cnt.Init(&window, 1010));
}

TEST_F(GridFields, TheCurrentRowIsTheShownGridsAndMinusOneWithoutIt) {
  CFactoryObjectDefinition d;
  d.SetMode(3);
  ASSERT_EQ(d.Load(1), S_OK);
  auto field = d.FindFieldByName(L"Pozycje");
  auto* grid = FieldAs<IFactoryObjectFieldSubtypeGrid>(field);
  auto* context = FieldAs<IFieldDialogContext>(field);
  ASSERT_NE(grid, nullptr);
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(grid->GetGridContainer(), nullptr);  // no dialog
  EXPECT_EQ(grid->GetCurrentRow(), -1);
  FieldWindow window;
  context->SetWindow(window.GetSafeHwnd());
  EXPECT_EQ(grid->GetGridContainer(), nullptr);  // no child under 1010
  EXPECT_EQ(grid->GetCurrentRow(), -1);
  window.AddControl<ui::CWnd>(1010);           // a child that is no grid
  EXPECT_EQ(grid->GetGridContainer(), nullptr);

  FieldWindow shown;
  context->SetWindow(shown.GetSafeHwnd());
  CListCnt cnt;
  show_in(cnt, *std::make_unique<CMapCustGridCfg>(), grid->GetRecordset().get(), shown);
  EXPECT_EQ(grid->GetGridContainer(), &cnt);
  EXPECT_EQ(grid->GetCurrentRow(), -1);        // the rows count none ("1 = 0")
  EXPECT_EQ(grid->GetSelectedRow(), 0);

  auto record = owner_record();
  field->AttachMainObject(record.get(), nullptr);
  ASSERT_EQ(cnt.SetMainRecordset(grid->GetRecordset().get()), S_OK);
  ASSERT_EQ(cnt.GetGrid()->GetDataRowCount(), 2);
  ASSERT_TRUE(cnt.GetGrid()->SetCurrentRow(-1));
  EXPECT_EQ(grid->GetCurrentRow(), -1);        // no current cell
  // The record set's own position is not what the user sees.
  grid->GetRecordset()->MoveFirst();
  EXPECT_EQ(grid->GetSelectedRow(), 0);
  ASSERT_TRUE(cnt.GetGrid()->SetCurrentRow(1));
  EXPECT_EQ(grid->GetCurrentRow(), 1);
  EXPECT_EQ(grid->GetSelectedRow(), 2);
  // Without the dialog the selected row is the record set's position.
  context->SetWindow(nullptr);
  grid->GetRecordset()->MoveFirst();
  EXPECT_EQ(grid->GetSelectedRow(), 1);
}

TEST_F(GridFields, TheLayoutGoesIntoTheDefinitionRowAndBackIntoAConfiguration) {
  CFactoryObjectGridField grid;
  grid.SetSql(L"select p_Id, p_Nazwa, p_Ilosc from fo_Poz");
  grid.OpenGridData(nullptr);
  FieldWindow window;
  grid.SetWindow(window.GetSafeHwnd());
  CfgListCnt cnt;
  show_in(cnt, cnt.cfg, grid.GetRecordset().get(), window);
  const CBroTableInfo table[] = {{0, 0, 0, L"P", L"fo_Poz", L"p_Id", nullptr, L"p_Ilosc > 0", 0, 0, nullptr}};
  cnt.cfg.SetTables(table);
  CBroListInfo list{};
  list.nSortColumn = 3;
  list.lpszTitle = L"Pozycje";
  cnt.cfg.SetListInfo(list);
  ASSERT_TRUE(cnt.cfg.SetColumnShown(2, false));

  auto row = [&] {
    com::ComPtr<db::Recordset> rs = db::Recordset::Create();
    rs->CursorLocation(db::adUseClient);
    rs->Open(L"select * from fo_Pole where fop_Id = 1", connection.get(), db::adOpenStatic,
             db::adLockBatchOptimistic);
    return rs;
  };
  // A container whose settings are another class writes nothing.
  {
    FieldWindow other;
    CFactoryObjectGridField plain;
    plain.SetSql(L"select p_Id from fo_Poz");
    plain.OpenGridData(nullptr);
    plain.SetWindow(other.GetSafeHwnd());
    CListCnt list_only;
    show_in(list_only, *std::make_unique<CMapCustGridCfg>(), plain.GetRecordset().get(), other);
    ASSERT_NE(plain.GetGridContainer(), nullptr);
    auto rs = row();
    plain.SaveGridLayout(rs.get());
    EXPECT_TRUE(rs->Fields()->Item(L"fop_GridTableInfo")->Value().is_empty_or_null());
  }
  auto rs = row();
  grid.SaveGridLayout(rs.get());
  rs->UpdateBatch(db::adAffectAll);
  EXPECT_EQ(hr_of([&] { grid.SaveGridLayout(nullptr); }), E_POINTER);

  // Streams never read are handed over as null: the configuration keeps
  // what it holds.
  CMapCustGridCfg target;
  target.SetListInfo(CBroListInfo{.nSortColumn = 9});
  CFactoryObjectGridField fresh;
  fresh.ApplyGridLayout(&target);
  EXPECT_EQ(target.ListInfo().nSortColumn, 9);
  fresh.ApplyGridLayout(nullptr);

  // Read back from the stored row, applied twice (each stream from its start).
  fresh.ReadGridColumns(row().get());
  fresh.ApplyGridLayout(&target);
  fresh.ApplyGridLayout(&target);
  EXPECT_EQ(target.ListInfo().nSortColumn, 3);
  EXPECT_EQ(std::wstring(target.ListInfo().lpszTitle), L"Pozycje");
  ASSERT_EQ(target.Tables().size(), 1u);
  EXPECT_EQ(std::wstring(target.Tables()[0].lpszCondition), L"p_Ilosc > 0");
  ASSERT_EQ(target.Columns().size(), 3u);
  EXPECT_EQ(std::wstring(target.Columns()[2].lpszExpression), L"p_Ilosc");
  EXPECT_EQ(target.Columns()[0].bShown, 0);
  EXPECT_EQ(target.Columns()[1].bShown, 0);
  EXPECT_EQ(target.Columns()[2].bShown, 1);

  // Bytes that are no layout: raised.
  {
    auto bad = row();
    com::ComPtr<IStream> stream;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, stream.put()), S_OK);
    const BYTE bytes[4] = {1, 2, 3, 4};
    ASSERT_EQ(stream->Write(bytes, 4, nullptr), S_OK);
    ASSERT_EQ(StreamToRs(bad.get(), L"fop_GridListInfo", stream.get()), S_OK);
    fresh.ReadGridColumns(bad.get());
  }
  EXPECT_EQ(hr_of([&] { fresh.ApplyGridLayout(&target); }), STG_E_READFAULT);
}

TEST_F(GridFields, ASubtypeGridShowsNoRowsUntilItsOwnerIsAttached) {
  CFactoryObjectDefinition d;
  d.SetMode(3);
  ASSERT_EQ(d.Load(1), S_OK);
  auto field = d.FindFieldByName(L"Pozycje");
  auto* grid = FieldAs<IFactoryObjectFieldSubtypeGrid>(field);
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(field->GetType(), kFieldSubtypeGrid);
  ASSERT_EQ(d.GetSubtypeGridFields().size(), 1u);
  EXPECT_EQ(grid->GetSql(), L"select * from fo_Poz where {filtr}");
  EXPECT_EQ(grid->GetCondition(), L"1 = 0");
  EXPECT_EQ(grid->GetItemDefinition().GetDataTable(), L"fo_Poz");
  EXPECT_EQ(grid->GetGridConfig(), L"poz");
  // Opened by the loader without a data object: still no rows of any owner.
  ASSERT_NE(grid->GetRecordset(), nullptr);
  EXPECT_EQ(grid->GetRecordset()->RecordCount(), 0);
  const std::wstring name = grid->GetTempTableName();
  EXPECT_EQ(name.rfind(L"##_fo_Poz_tmp_", 0), 0u) << name;

  // The same identifier changes nothing.
  grid->SetCondition(L"x = 1");
  grid->SetItemIdent(L"POZ");
  EXPECT_EQ(grid->GetTempTableName(), name);
  EXPECT_EQ(grid->GetCondition(), L"x = 1");

  auto record = owner_record();
  field->AttachMainObject(record.get(), nullptr);
  EXPECT_EQ(grid->GetCondition(), L"fo_ObiektGlownyTyp = 701 and fo_ObiektGlownyId = 7");
  EXPECT_EQ(column(grid->GetRecordset().get(), L"p_Nazwa"), (std::vector<std::wstring>{L"śruba", L"nakrętka"}));
  // An object that holds no definition leaves the condition.
  com::ComPtr<IUnknown> other(plain_object());
  grid->AttachOwnerCondition(other.get());
  EXPECT_EQ(grid->GetCondition(), L"fo_ObiektGlownyTyp = 701 and fo_ObiektGlownyId = 7");
  // An identifier of no definition fails.
  EXPECT_TRUE(FAILED(hr_of([&] { grid->SetItemIdent(L"BRAK"); })));
}

TEST_F(GridFields, TheTemporaryTableIsMadeWhenAnotherFieldNeedsItAndGoesWithTheField) {
  std::wstring name;
  {
    auto record = owner_record();
    auto* owner = dynamic_cast<CFatoryObjectDefOwner*>(RecordBusinessObject(record.get()));
    ASSERT_NE(owner, nullptr);
    const CFactoryObjectDefinition& d = owner->GetDefinition();
    auto field = d.FindFieldByName(L"Pozycje");
    auto* grid = FieldAs<IFactoryObjectFieldSubtypeGrid>(field);
    ASSERT_NE(grid, nullptr);
    name = grid->GetTempTableName();
    EXPECT_FALSE(grid->TempTableExists());
    // Before attach the rows are none: the table is made, empty.
    RecordingData empty;
    std::wstring sql;
    ASSERT_EQ(FieldAs<IFieldWithDynamicSqlCalc>(field)->GetValueAsSql(&empty, sql), S_OK);
    EXPECT_EQ(sql, L"(select p_Id ID_POZYCJI, p_Nazwa [Nazwa], p_Ilosc [Ilosc] from " + name + L") [Pozycje]");
    EXPECT_TRUE(table_exists(name));
    EXPECT_EQ(connection->Execute(L"select count(*) from " + name)->Fields()->Item(LONG{0})->Value().to_long(), 0);

    // Attached, a refresh rebuilds the table with the owner's rows and tells
    // the definition: the sum computed over the derived table follows.
    field->AttachMainObject(record.get(), nullptr);
    auto data = record.query<IFactoryObjectData>();
    grid->RefreshSubtype(data.get());
    auto suma = d.FindFieldByName(L"Suma");
    Variant value;
    ASSERT_EQ(suma->ReadValue(data.get(), &value), S_OK);
    EXPECT_EQ(value.to_long(), 7);
    // An unsaved change of a row reaches the computation through the table.
    auto rows = grid->GetRecordset();
    rows->MoveFirst();
    rows->Fields()->Item(L"p_Ilosc")->Value(Variant(int32_t{10}));
    grid->RefreshSubtype(data.get());
    ASSERT_EQ(suma->ReadValue(data.get(), &value), S_OK);
    EXPECT_EQ(value.to_long(), 14);
    EXPECT_EQ(connection->Execute(L"select p_Ilosc from fo_Poz where p_Id = 1")->Fields()->Item(LONG{0})->Value().to_long(), 3);
    // The data object answers the exact derived table, run as a subquery.
    com::Bstr text;
    ASSERT_EQ(data->GetFieldValueAsSql(com::Bstr(L"Pozycje"), text.put()), S_OK);
    EXPECT_EQ(text.str(), sql);
    auto rs = connection->Execute(L"select max(Nazwa) from " + text.str() + L" where ID_POZYCJI = 2");
    EXPECT_EQ(rs->Fields()->Item(LONG{0})->Value().to_wstring(), L"nakrętka");
  }
  // The record and its fields went: so did the table.
  EXPECT_FALSE(table_exists(name));
}

TEST_F(GridFields, ARefreshBuildsNoTableThatWasNeverMadeAndAChangedSubtypeDropsTheOld) {
  exec(L"CREATE TABLE fo_Inna (i_Id int PRIMARY KEY, fo_ObiektGlownyId int, fo_ObiektGlownyTyp int)");
  CFactoryObjectSubtypeEditGridField grid;
  grid.SetName(L"Pozycje");
  grid.SetItemIdent(L"POZ");
  grid.OpenGridData(nullptr);
  RecordingData data;
  grid.RefreshSubtype(&data);
  EXPECT_FALSE(grid.TempTableExists());
  EXPECT_EQ(grid.GetType(), kFieldSubtypeEditGrid);

  std::wstring sql;
  ASSERT_EQ(grid.GetValueAsSql(&data, sql), S_OK);
  const std::wstring old = grid.GetTempTableName();
  ASSERT_TRUE(table_exists(old));
  grid.SetItemIdent(L"INNA");
  EXPECT_FALSE(table_exists(old));
  EXPECT_NE(grid.GetTempTableName(), old);
  EXPECT_EQ(grid.GetTempTableName().rfind(L"##_fo_Inna_tmp_", 0), 0u);
  // A drop of a table that is not there does not fail.
  grid.DropTempTable();
  grid.DropTempTable();
}

TEST_F(GridFields, TwoGridsMadeAtOnceGetTwoTablesAndTheWriteConnectionTakesItsTablesAlong) {
  CFactoryObjectSubtypeGridField a, b;
  a.SetItemIdent(L"POZ");
  b.SetItemIdent(L"POZ");
  EXPECT_NE(a.GetTempTableName(), b.GetTempTableName());
  RecordingData data;
  std::wstring sql;
  a.OpenGridData(nullptr);
  b.OpenGridData(nullptr);
  ASSERT_EQ(a.GetValueAsSql(&data, sql), S_OK);
  ASSERT_EQ(b.GetValueAsSql(&data, sql), S_OK);
  EXPECT_TRUE(table_exists(a.GetTempTableName()));
  // A window that went without its fields being destroyed: the host's write
  // connection closing drops the tables it made.
  CRtInstance::GetConnection()->Close();
  EXPECT_FALSE(table_exists(a.GetTempTableName()));
  EXPECT_FALSE(table_exists(b.GetTempTableName()));
}

TEST_F(GridFields, ADefinitionWithAFieldOfEveryTypeLoadsThemAll) {
  exec(L"INSERT INTO fo_ObiektDefinicja (fod_Id, fod_Identyfikator, fod_Tabela, fod_KolumnaId)"
       L" VALUES (4, N'WSZYSTKIE', N'fo_Wszystkie', N'w_Id')");
  exec(L"INSERT INTO fo_Zakladka VALUES (40, 4, N'Wszystkie', 1)");
  for (int type = 0; type <= 21; ++type)
    exec(L"INSERT INTO fo_Pole (fop_Id, fop_IdZakladki, fop_Kolejnosc, fop_Typ, fop_Nazwa, fop_Sql, fop_PozycjaIdent)"
         L" VALUES (" + std::to_wstring(100 + type) + L", 40, " + std::to_wstring(type) + L", " +
         std::to_wstring(type) + L", N'P" + std::to_wstring(type) + L"', N'select p_Id from fo_Poz', N'POZ')");
  CFactoryObjectDefinition d;
  d.SetMode(3);
  ASSERT_EQ(d.Load(4), S_OK);
  ASSERT_EQ(d.GetTabCount(), 1u);
  const auto& fields = d.GetTabs()[0]->GetFields();
  ASSERT_EQ(fields.size(), 21u);  // 21 makes none
  for (LONG type = 0; type <= 20; ++type) {
    EXPECT_EQ(fields[type]->GetType(), type);
    EXPECT_EQ(fields[type]->GetName(), L"P" + std::to_wstring(type));
  }
  EXPECT_EQ(d.GetSubtypeGridFields().size(), 2u);
  EXPECT_NE(FieldAs<IFactoryObjectFieldGrid>(fields[kFieldGrid]), nullptr);
  EXPECT_EQ(FieldAs<IFactoryObjectFieldSubtypeGrid>(fields[kFieldGrid]), nullptr);
  EXPECT_NE(FieldAs<IFactoryObjectFieldSubtypeGrid>(fields[kFieldSubtypeEditGrid]), nullptr);
}

}  // namespace
