// The sub-row grids: the cell cycle with its events and refusals, the copy
// between a row and its sub-object, the cell controls of the columns, keys
// and mouse, the row commands and the read-only tab; the row preview
// object; the cell controls' id-to-text caches.
#include <gtest/gtest.h>

#include "base/customtabs/customtabs_testing.h"
#include "base/customtabs/definition.h"
#include "base/customtabs/grid.h"
#include "base/customtabs/preview.h"
#include "base/customtabs/subgrid.h"
#include "base/customtabs/subgrid_testing.h"
#include "base/customtabs/types.h"
#include "host/customtabs/record.h"
#include "host/customtabs/subtype.h"
#include "host/payroll/components.h"
#include "platform/com/dispatch.h"
#include "platform/ui/testing.h"
#include "schema/ids.h"
#include "varimo/grid_custcfg.h"
#include "varimo/grid_sense.h"
#include "varimo/rtinstance.h"

namespace {

using com::Variant;
using customtabs::testing::FakeHandler;
using customtabs::testing::FakeRow;
using customtabs::testing::FakeSubRow;

// The columns of fo_Poz in the order of the CREATE TABLE in SetUp. The sub-objects pair these
// entries with their values by position, so a column added or moved here must be added or moved in
// the table, in the INSERTs, in the value list of new_sub_row and in Col as well.
const std::vector<std::pair<std::wstring, LONG>> kColumns = {
    {L"p_Id", db::adInteger},       {L"fo_ObiektGlownyId", db::adInteger}, {L"fo_ObiektGlownyTyp", db::adInteger},
    {L"p_Nazwa", db::adVarWChar},   {L"p_Ilosc", db::adInteger},           {L"p_Uwagi", db::adVarWChar},
    {L"p_Rodzaj", db::adInteger},   {L"p_Pilne", db::adBoolean},           {L"p_Ext", db::adInteger},
    {L"p_Data", db::adDate},        {L"p_Kh", db::adInteger}};

// Column ids of the grid (the recordset's field positions from 1).
enum Col : LONG { cId = 1, cNazwa = 4, cIlosc = 5, cUwagi = 6, cRodzaj = 7, cPilne = 8, cExt = 9, cData = 10, cKh = 11 };

// The fixture gives each test a database with two definitions: 1, whose field Pozycje is the
// sub-row grid, and 2, the sub-type with seven fields. It also has an owner record with two
// sub-rows, a fake handler holding one sub-object per row, and a fake record that logs the events
// and can refuse them. A test picks the grid variant by calling make_grid with its own container.
class SubRowGrids : public customtabs::testing::Database {
 protected:
  // The order matters: the definition rows must be in the tables before Load reads them, and the
  // grid field must be attached to the loaded owner before its recordset is asked for, since that
  // recordset is the owner's two rows.
  void SetUp() override {
    Database::SetUp();
    exec(L"CREATE TABLE fo_Glowna (g_Id int PRIMARY KEY, fo_ObiektGlownyId int, fo_ObiektGlownyTyp int)");
    exec(L"CREATE TABLE fo_Poz (p_Id int PRIMARY KEY, fo_ObiektGlownyId int, fo_ObiektGlownyTyp int,"
         L" p_Nazwa nvarchar(50), p_Ilosc int, p_Uwagi nvarchar(50), p_Rodzaj int, p_Pilne bit, p_Ext int, p_Data datetime, p_Kh int)");
    // The dictionary behind the select field Rodzaj: the cell stores r_Id and shows r_Nazwa, so 1
    // reads as "stal" and 2 as "drewno".
    exec(L"CREATE TABLE fo_Rodzaj (r_Id int PRIMARY KEY, r_Nazwa nvarchar(50))");
    exec(L"INSERT INTO fo_Rodzaj VALUES (1, N'stal')");
    exec(L"INSERT INTO fo_Rodzaj VALUES (2, N'drewno')");
    // The 701 given here comes back in the sub-rows below, which carry 701 beside the owner's key
    // 7 in their two owner columns.
    exec(L"INSERT INTO fo_ObiektDefinicja (fod_Id, fod_Identyfikator, fod_Tabela, fod_KolumnaId, fod_Typ)"
         L" VALUES (1, N'GLOWNA', N'fo_Glowna', N'g_Id', 701)");
    exec(L"INSERT INTO fo_ObiektDefinicja (fod_Id, fod_Identyfikator, fod_Tabela, fod_KolumnaId, fod_Nazwa)"
         L" VALUES (2, N'POZ', N'fo_Poz', N'p_Id', N'Pozycje zamówienia')");
    exec(L"INSERT INTO fo_Zakladka VALUES (10, 1, N'Dane', 1)");
    exec(L"INSERT INTO fo_Zakladka VALUES (20, 2, N'Pozycja', 1)");
    exec(L"INSERT INTO fo_Pole (fop_Id, fop_IdZakladki, fop_Kolejnosc, fop_Typ, fop_Nazwa, fop_PozycjaIdent, fop_GridCfg)"
         L" VALUES (1, 10, 1, 16, N'Pozycje', N'POZ', N'poz')");
    // The first argument is the field's fop_Id, by which later tests change a field with an
    // UPDATE: 4 is Ilosc and 6 is Rodzaj. No field is made for p_Ext, which gives the tests a
    // recordset column without a field.
    field(3, 1, 0, L"Nazwa", L"p_Nazwa");
    field(4, 2, 1, L"Ilosc", L"p_Ilosc");
    field(5, 3, 0, L"Uwagi", L"p_Uwagi", L"", true);
    field(6, 4, 4, L"Rodzaj", L"p_Rodzaj", L"select r_Id, r_Nazwa from fo_Rodzaj where {filtr}");
    field(7, 5, 7, L"Pilne", L"p_Pilne");
    field(8, 6, 3, L"Data", L"p_Data");
    field(9, 7, 10, L"Kontrahent", L"p_Kh", L"SELECT kh_Id FROM kh__Kontrahent WHERE {filtr}");
    exec(L"INSERT INTO kh__Kontrahent (kh_Id, kh_Symbol) VALUES (5, N'ALFA'), (6, N'BETA')");
    exec(L"INSERT INTO fo_Glowna VALUES (7, 1, 1)");
    // The two rows differ in what the tests look at: the first has a contractor (5, ALFA) and
    // p_Pilne clear, the second has no contractor and p_Pilne set. The quantities 3 and 4 are the
    // starting values that later checks compare with.
    exec(L"INSERT INTO fo_Poz VALUES (1, 7, 701, N'śruba', 3, N'stare', 1, 0, 11, NULL, 5)");
    exec(L"INSERT INTO fo_Poz VALUES (2, 7, 701, N'nakrętka', 4, NULL, 2, 1, 12, NULL, NULL)");
    // The two rows were inserted with explicit keys, so the key counter of the table has to be
    // moved past them before anything reserves a key for a new row.
    db::reserve_ids(*connection, L"fo_Poz", 2);  // the two rows' ids

    definition.SetMode(3);
    ASSERT_EQ(definition.Load(1), S_OK);
    auto f = definition.FindFieldByName(L"Pozycje");
    // A plain pointer into a field of the definition, without a reference of its own; it is good
    // for as long as the definition lives.
    grid_field = FieldAs<IFactoryObjectFieldSubtypeGrid>(f);
    ASSERT_NE(grid_field, nullptr);
    // The owner's record: the grid lists its two rows.
    ASSERT_EQ(CoCreateInstance(CLSID_FactoryObjectData, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               owner.put_void()),
              S_OK);
    ASSERT_EQ(owner.query<IFactoryObjectDataDefinition>()->SetDefinitionId(1), S_OK);
    ASSERT_EQ(owner.query<IPtxItem>()->Load(CRtInstance::GetDataFactory().get(), Variant(int32_t{7})), S_OK);
    // Attaching comes before GetRecordset, because the rows to list are those of the attached
    // record.
    f->AttachMainObject(owner.get(), nullptr);
    rows = grid_field->GetRecordset();
    ASSERT_EQ(rows->RecordCount(), 2);

    handler = com::ComPtr<FakeHandler>(new FakeHandler);
    // The handler finds a sub-object by the row's key, not by its position in the grid, so the map
    // is filled under the keys 1 and 2.
    for (LONG id : {1, 2}) handler->objects[id] = sub_row_of(id);
    row = com::ComPtr<FakeRow>(new FakeRow);
  }
  // Adds one field to tab 20, the sub-type's tab. The name, column and SQL are pasted between
  // quotes without escaping, so none of them may contain an apostrophe.
  void field(LONG id, LONG order, LONG type, const wchar_t* name, const wchar_t* column, const wchar_t* sql = L"",
             bool readOnly = false) {
    exec(L"INSERT INTO fo_Pole (fop_Id, fop_IdZakladki, fop_Kolejnosc, fop_Typ, fop_Nazwa, fop_Kolumna, fop_Sql,"
         L" fop_TylkoDoOdczytu) VALUES (" + std::to_wstring(id) + L", 20, " + std::to_wstring(order) + L", " +
         std::to_wstring(type) + L", N'" + name + L"', N'" + column + L"', N'" + sql + L"', " +
         (readOnly ? L"1" : L"0") + L")");
  }
  // A sub-object holding the database row of the id.
  com::ComPtr<FakeSubRow> sub_row_of(LONG id) {
    // The values are copied out of the database once. From then on the sub-object is separate from
    // the grid's recordset, so an equal value in both after a change shows that the grid copied
    // it.
    auto rs = connection->Execute(L"SELECT * FROM fo_Poz WHERE p_Id = " + std::to_wstring(id));
    std::vector<Variant> values;
    for (LONG i = 0; i < rs->Fields()->Count(); ++i) values.push_back(rs->Fields()->Item(i)->Value());
    return com::ComPtr<FakeSubRow>(new FakeSubRow(kColumns, values));
  }
  // A fresh sub-object as a handler would make it: key and owner columns filled, p_Pilne false,
  // the rest null. The eleven values follow kColumns by position. Callers pass keys such as 50 or
  // 60, well away from the existing 1 and 2.
  static com::ComPtr<FakeSubRow> new_sub_row(LONG id) {
    return com::ComPtr<FakeSubRow>(new FakeSubRow(
        kColumns, {Variant(int32_t{id}), Variant(int32_t{7}), Variant(int32_t{701}), Variant::null(), Variant::null(),
                   Variant::null(), Variant::null(), Variant(false), Variant::null(), Variant::null(),
                   Variant::null()}));
  }

  // The grid of the variant over a container configured from the rows.
  template <class Grid, class Cnt>
  std::unique_ptr<Grid> make_grid(Cnt& cnt, bool withEvents = true) {
    // The column setup is derived from the recordset itself, so the column ids are the field
    // positions from 1 that Col lists.
    config.SetSql(L"select * from fo_Poz", rows.get());
    // Every column writable for the grid itself: the fields decide.
    std::vector<CBroColInfo> columns = config.Columns();
    for (auto& c : columns) c.bReadOnly = 0;
    CBroListInfo list{};
    EXPECT_EQ(cnt.SetConfig(&list, columns.data(), static_cast<int>(columns.size()), nullptr, 0, nullptr, nullptr),
              S_OK);
    std::unique_ptr<Grid> grid;
    // The variant is chosen at compile time, because the two makers return different grid types
    // and the assignment of the other one would not compile.
    if constexpr (std::is_same_v<Grid, CFactoryObjectSubtypeEditGrid>) grid = MakeSubtypeEditGrid(cnt);
    else grid = MakeSubtypeListGrid(cnt);
    // Field, events and handler are given before the container gets its recordset, so the grid
    // already knows them when its rows arrive. The field pointer is not counted by the grid, so
    // the definition must outlive it.
    grid->SetGridField(grid_field);
    grid->SetFieldName(L"Pozycje");
    if (withEvents) grid->SetEvents(row.get());
    grid->SetSubtypeHandler(handler.get());
    EXPECT_EQ(cnt.SetMainRecordset(rows.get()), S_OK);
    return grid;
  }
  // The grid's column showing the column id (the key column is not shown).
  static int ui(const CBaseCnt& cnt, LONG columnId) {
    // Grid calls such as GetCellValue and SetCurrentCell take the position among the shown
    // columns, while UserSetCell and the mouse calls take the column id; this turns the second
    // into the first. ShownColumns holds indexes into Columns, hence the double lookup. The answer
    // is -1 for a column that is not shown.
    const auto& shown = cnt.ShownColumns();
    for (size_t i = 0; i < shown.size(); ++i)
      if (cnt.Columns()[static_cast<size_t>(shown[i])].columnId == columnId) return static_cast<int>(i);
    return -1;
  }
  // Reads a stored value by the row's key. It walks a clone, so the current record of the shared
  // recordset, which the row commands depend on, stays where it is. An unknown key gives an empty
  // Variant.
  Variant cell(LONG id, const wchar_t* column) {
    auto rs = rows->Clone();
    for (rs->MoveFirst(); !rs->EndOfFile(); rs->MoveNext())
      if (rs->Fields()->Item(L"p_Id")->Value().to_long() == id) return rs->Fields()->Item(column)->Value();
    return Variant();
  }

  CFactoryObjectDefinition definition;
  // Points into the definition in use. A test that loads another definition must set this and rows
  // again before it calls make_grid.
  IFactoryObjectFieldSubtypeGrid* grid_field = nullptr;
  com::ComPtr<IUnknown> owner;
  // One recordset shared by the grid field, the container and the checks: what a grid stores is
  // seen here at once, and two grids made in one test work on the same rows.
  com::ComPtr<db::Recordset> rows;
  com::ComPtr<FakeHandler> handler;
  // Stands in for the record: calls logs the events in order, veto lists the event numbers to
  // refuse, and changed collects the names from the grid field's change notices.
  com::ComPtr<FakeRow> row;
  CMapCustGridCfg config;
};

// Covers the way from a grid column to its sub-type field. Column id 9 (p_Ext) is in the recordset
// but no field names it, and 99 is outside the recordset; both give no field.
TEST_F(SubRowGrids, AColumnIsTheSubtypeFieldOfItsRecordsetColumnAndCellControlsAreRegisteredByColumnIndex) {
  CEditCnt cnt;
  auto grid = make_grid<CFactoryObjectSubtypeEditGrid>(cnt);
  EXPECT_EQ(grid->GetColumnField(cNazwa)->GetName(), L"Nazwa");
  EXPECT_EQ(grid->GetColumnField(cRodzaj)->GetName(), L"Rodzaj");
  EXPECT_EQ(grid->GetColumnField(cExt), nullptr);
  EXPECT_EQ(grid->GetColumnField(99), nullptr);
  // Only the select column (index 6) and the contractor's (10) have cell
  // controls: 10311 + their index.
  std::vector<UINT> ids(kColumns.size(), 0);
  // The vector is indexed by recordset column from 0, so the id is the base plus the index: 10311
  // + 6 = 10317 and 10311 + 10 = 10321. The other columns keep 0, meaning no control.
  ids[6] = 10317;
  ids[10] = 10321;
  EXPECT_EQ(grid->GetColumnControlIds(), ids);
  // The cell shows the name of its id.
  EXPECT_EQ(grid->GetCellValue(0, ui(cnt, cRodzaj)).to_wstring(), L"stal");
  EXPECT_EQ(grid->GetCellValue(1, ui(cnt, cRodzaj)).to_wstring(), L"drewno");
  // The first row's contractor 5 is shown by its symbol; the second row's null has no id to look
  // up and shows an empty text.
  EXPECT_EQ(grid->GetCellValue(0, ui(cnt, cKh)).to_wstring(), L"ALFA");
  EXPECT_EQ(grid->GetCellValue(1, ui(cnt, cKh)).to_wstring(), L"");
  // A read-only field's cells are read-only.
  ASSERT_NE(grid->GetCellStyle(0, ui(cnt, cUwagi)), nullptr);
  // make_grid cleared the read-only flag of every column, so the flag seen here can come only from
  // the sub-type's field.
  EXPECT_TRUE(grid->GetCellStyle(0, ui(cnt, cUwagi))->readOnly);
}

// A read-only select field still needs its control, since without it the cell would show the bare
// id 1 instead of "stal"; the style is grey and read-only, yet has a control id.
TEST_F(SubRowGrids, AReadOnlySelectFieldKeepsItsControlGreyed) {
  exec(L"UPDATE fo_Pole SET fop_TylkoDoOdczytu = 1 WHERE fop_Id = 6");
  // The fixture's definition was loaded before the UPDATE and still has the field writable, so a
  // second one is loaded. It is declared before the container and the grid and is therefore
  // destroyed after them, which the grid's uncounted field pointer needs.
  CFactoryObjectDefinition d;
  d.SetMode(3);
  ASSERT_EQ(d.Load(1), S_OK);
  grid_field = FieldAs<IFactoryObjectFieldSubtypeGrid>(d.FindFieldByName(L"Pozycje"));
  d.FindFieldByName(L"Pozycje")->AttachMainObject(owner.get(), nullptr);
  // make_grid takes the field and the rows from the members, so both are switched to the new
  // definition first.
  rows = grid_field->GetRecordset();
  CListCnt cnt;
  auto grid = make_grid<CFactoryObjectSubtypeListGrid>(cnt);
  const ui::CellStyle* style = grid->GetCellStyle(0, ui(cnt, cRodzaj));
  ASSERT_NE(style, nullptr);
  EXPECT_EQ(style->control, 10317);
  EXPECT_EQ(style->textColor, kButtonShadowColor);
  EXPECT_TRUE(style->readOnly);
  EXPECT_EQ(grid->GetCellValue(0, ui(cnt, cRodzaj)).to_wstring(), L"stal");
}

// Follows one stored cell through all it touches: event 8, the recordset, the sub-object, the
// sub-type's own propagation, the grid field's notice to the record, and event 9.
TEST_F(SubRowGrids, AnExistingRowsCellIsAnnouncedStoredCopiedIntoItsSubObjectAndBack) {
  CEditCnt cnt;
  auto grid = make_grid<CFactoryObjectSubtypeEditGrid>(cnt);
  EXPECT_EQ(grid->UserSetCell(1, cIlosc, L"  9 "), S_OK);
  // A call is the event number, the row from 1, the column's field name, the text and whether a
  // preview came along. Grid row 1 is announced as row 2, and the typed "  9 " arrives as "9"
  // because the event carries the converted value's text. Event 9 has neither name nor text.
  EXPECT_EQ(row->calls, (std::vector<FakeRow::Call>{{8, 2, L"Ilosc", L"9", false}, {9, 2, L"", L"", false}}));
  EXPECT_EQ(cell(2, L"p_Ilosc").to_long(), 9);
  EXPECT_EQ(handler->objects[2]->Get(L"p_Ilosc").to_long(), 9);
  // The sub-type's propagation reached the sub-object, the grid field's notice the record.
  EXPECT_EQ(handler->objects[2]->log, (std::vector<std::wstring>{L"FieldChanged Ilosc"}));
  EXPECT_EQ(row->changed, (std::vector<std::wstring>{L"Pozycje"}));
  EXPECT_EQ(grid->GetCellValue(1, ui(cnt, cIlosc)).to_wstring(), L"9");
  // A column without a field is announced by its column name.
  EXPECT_EQ(grid->UserSetCell(0, cExt, L"5"), S_OK);
  // Index 2, because the first change left two calls, 8 and 9, in the log.
  EXPECT_EQ(row->calls[2], (FakeRow::Call{8, 1, L"p_Ext", L"5", false}));
  EXPECT_EQ(cell(1, L"p_Ext").to_long(), 5);
  // A select cell takes the id of the chosen text.
  EXPECT_EQ(grid->UserSetCell(0, cRodzaj, L"drewno"), S_OK);
  // The typed name is turned back into its key: "drewno" is stored as 2.
  EXPECT_EQ(cell(1, L"p_Rodzaj").to_long(), 2);
  EXPECT_FALSE(grid->IsBusy());
}

// Four ways for a cell to stay as it was, each answering S_FALSE. The slots show where each one
// stops: the refused change gets as far as event 8, the other three end before any event.
TEST_F(SubRowGrids, ARefusalAReadOnlyFieldOrABadTextStoreNothing) {
  CEditCnt cnt;
  auto grid = make_grid<CFactoryObjectSubtypeEditGrid>(cnt);
  struct Case {
    const char* what;
    int row;
    LONG column;
    const wchar_t* text;
    std::vector<LONG> slots;
  };
  // The veto stays on for all four cases. A case with an empty slots list therefore never reached
  // event 8; it was not refused there.
  row->veto = {8};
  const Case cases[] = {
      {"refused at 8", 1, cIlosc, L"9", {8}},
      {"read-only field", 0, cUwagi, L"nowe", {}},
      {"not a number", 1, cIlosc, L"dużo", {}},
      {"not on the list", 0, cRodzaj, L"złoto", {}},
  };
  for (const Case& c : cases) {
    row->calls.clear();
    EXPECT_EQ(grid->UserSetCell(c.row, c.column, c.text), S_FALSE) << c.what;
    EXPECT_EQ(row->slots(), c.slots) << c.what;
  }
  // Neither the recordset, nor the sub-object, nor the record has noticed the attempts: the
  // starting values are still there and no propagation or notice was sent.
  EXPECT_EQ(cell(2, L"p_Ilosc").to_long(), 4);
  EXPECT_EQ(cell(1, L"p_Uwagi").to_wstring(), L"stare");
  EXPECT_EQ(cell(1, L"p_Rodzaj").to_long(), 1);
  EXPECT_TRUE(handler->objects[2]->log.empty());
  EXPECT_TRUE(row->changed.empty());
}

// The append row is the grid row one past the data: with two rows that is row 2. Typing there runs
// another cycle than an existing cell does, with events 6 and 7 in place of 8 and 9.
TEST_F(SubRowGrids, TypingIntoTheAppendRowMakesASubObjectAddsItsRowAndAnnouncesSeven) {
  CEditCnt cnt;
  auto grid = make_grid<CFactoryObjectSubtypeEditGrid>(cnt);
  handler->make_new = [] { return new_sub_row(50); };
  EXPECT_EQ(grid->UserSetCell(2, cNazwa, L"podkładka"), S_OK);
  // Event 6 carries row 0, as the row does not exist yet; event 7 carries 3, the new row's number
  // counted from 1.
  EXPECT_EQ(row->calls, (std::vector<FakeRow::Call>{{6, 0, L"Nazwa", L"podkładka", false}, {7, 3, L"", L"", false}}));
  // The order of the handler's work: make the sub-object, add it, then fetch it back by its key 50
  // once the record is in the recordset.
  EXPECT_EQ(handler->log, (std::vector<std::wstring>{L"new", L"add", L"get 50"}));
  EXPECT_EQ(rows->RecordCount(), 3);
  EXPECT_EQ(cell(50, L"p_Nazwa").to_wstring(), L"podkładka");
  EXPECT_EQ(handler->objects[50]->Get(L"p_Nazwa").to_wstring(), L"podkładka");
  // The append row has moved on: with three data rows it is now row 3, which the next attempts
  // use.
  EXPECT_EQ(grid->GetDataRowCount(), 3);

  // Refused at 6: no sub-object is made.
  row->calls.clear();
  // The log is cleared so that an empty one after the refusal proves that the handler was not
  // asked at all.
  handler->log.clear();
  row->veto = {6};
  EXPECT_EQ(grid->UserSetCell(3, cNazwa, L"kolejna"), S_FALSE);
  EXPECT_EQ(row->slots(), (std::vector<LONG>{6}));
  EXPECT_TRUE(handler->log.empty());
  EXPECT_EQ(rows->RecordCount(), 3);
  // A handler that makes none fails the cell (FALSE) after the announcement.
  row->veto.clear();
  handler->make_new = nullptr;
  // The text is set and validated in two steps here because OnValidateCell tells a failure from a
  // refusal: a refused or read-only cell answers TRUE, a failed one FALSE.
  grid->SetCellControlText(3, cNazwa, L"x");
  EXPECT_FALSE(grid->OnValidateCell(3, cNazwa));
  EXPECT_EQ(rows->RecordCount(), 3);
}

// The record's change notice makes an editor refresh its grid, which would read the sub-objects
// again in the middle of the store. The callback plays that editor and calls Refresh from inside
// the notice.
TEST_F(SubRowGrids, TheBusyFlagKeepsTheEditorsRefreshOutOfTheGridsOwnUpdate) {
  CEditCnt cnt;
  auto grid = make_grid<CFactoryObjectSubtypeEditGrid>(cnt);
  std::vector<bool> busy;
  size_t gets = 0;
  row->on_changed = [&] {
    busy.push_back(grid->IsBusy());
    // The length of the handler's log before the refresh; an equal length afterwards means that no
    // sub-object was fetched.
    gets = handler->log.size();
    EXPECT_EQ(grid->Refresh(), 0);
    EXPECT_EQ(handler->log.size(), gets) << "the refresh asked for sub-objects while busy";
  };
  EXPECT_EQ(grid->UserSetCell(0, cIlosc, L"8"), S_OK);
  // One entry: the notice came once for the stored cell, and the flag was set at that moment.
  EXPECT_EQ(busy, (std::vector<bool>{true}));
  EXPECT_FALSE(grid->IsBusy());
  // Outside it the refresh reads every sub-object into its row.
  row->on_changed = nullptr;
  // The sub-object is changed directly, behind the grid's back, so the new name can reach the row
  // only through the refresh.
  handler->objects[1]->Set(L"p_Nazwa", Variant(L"wkręt"));
  handler->log.clear();
  EXPECT_EQ(grid->Refresh(), 0);
  EXPECT_EQ(handler->log, (std::vector<std::wstring>{L"get 1", L"get 2"}));
  EXPECT_EQ(cell(1, L"p_Nazwa").to_wstring(), L"wkręt");
  EXPECT_EQ(grid->GetCellValue(0, ui(cnt, cNazwa)).to_wstring(), L"wkręt");
}

// The list variant is used without an events object, so the fake record has to stay without calls
// although the store succeeds.
TEST_F(SubRowGrids, WithoutEventsEveryChangeIsAllowedAndNothingAnnounced) {
  CListCnt cnt;
  auto grid = make_grid<CFactoryObjectSubtypeListGrid>(cnt, false);
  EXPECT_EQ(grid->UserSetCell(0, cIlosc, L"6"), S_OK);
  EXPECT_EQ(cell(1, L"p_Ilosc").to_long(), 6);
  EXPECT_TRUE(row->calls.empty());
  // The list variant shows a select column through its read-only cell.
  EXPECT_EQ(grid->UserSetCell(0, cRodzaj, L"drewno"), S_FALSE);
  // "drewno" is on the list, so the refusal is due to the list variant's static control for this
  // column, not to the text.
  EXPECT_EQ(cell(1, L"p_Rodzaj").to_long(), 1);
}

// Covers input that does not wait for the user to leave a cell. The return value tells the caller
// whether the grid has swallowed the key or click; it is separate from whether a value was stored.
TEST_F(SubRowGrids, CheckCellsAreStoredAtOnceDateEnterIsSwallowedAndReadOnlyKeysToo) {
  CEditCnt cnt;
  auto grid = make_grid<CFactoryObjectSubtypeEditGrid>(cnt);
  // A click on the check cell of row 1 (0) sets it.
  EXPECT_TRUE(grid->DoLButtonUp(0, cPilne));
  EXPECT_EQ(cell(1, L"p_Pilne").boolVal, VARIANT_TRUE);
  // Toggling goes through the same announced store as typing, so it sends events 8 and 9 too.
  EXPECT_EQ(row->slots(), (std::vector<LONG>{8, 9}));
  // The space bar on it clears it again; the key goes on to the grid.
  grid->SetCurrentCell(0, ui(cnt, cPilne));
  // The toggle hangs on the key's release. The value is stored and FALSE is still returned, so the
  // base grid also gets the key.
  MSG up{nullptr, WM_KEYUP, VK_SPACE, 0};
  EXPECT_FALSE(grid->PreTranslateMessage(&up));
  EXPECT_EQ(cell(1, L"p_Pilne").boolVal, VARIANT_FALSE);
  // A click on a text cell stores nothing.
  row->calls.clear();
  EXPECT_FALSE(grid->DoLButtonUp(0, cNazwa));
  EXPECT_TRUE(row->calls.empty());
  // Keys on a read-only field's cell are swallowed.
  grid->SetCurrentCell(0, ui(cnt, cUwagi));
  MSG down{nullptr, WM_KEYDOWN, 'A', 0};
  EXPECT_TRUE(grid->PreTranslateMessage(&down));
  // Any other key of a writable cell goes to the grid.
  grid->SetCurrentCell(0, ui(cnt, cNazwa));
  EXPECT_FALSE(grid->PreTranslateMessage(&down));
  // A drop-down choice is stored at once.
  EXPECT_TRUE(grid->OnDropDownSelected(1, cRodzaj, L"stal"));
  // Row 1 held 2 ("drewno"); the chosen "stal" is stored as its key 1.
  EXPECT_EQ(cell(2, L"p_Rodzaj").to_long(), 1);
}

// The sub-row grid's using-declarations hide the edit grid's own UserSetCell but do not remove it.
// Code holding a CEditGrid reference still reaches it, and it would write without events if
// OnStartEditing did not answer FALSE.
TEST_F(SubRowGrids, TheEditGridsOwnCellEntryNeverWritesBehindTheEvents) {
  CEditCnt cnt;
  auto grid = make_grid<CFactoryObjectSubtypeEditGrid>(cnt);
  // The call has to go through the base reference; on the grid itself UserSetCell would be the
  // announced one.
  CEditGrid& base = *grid;
  EXPECT_NE(base.SetCellValue(1, cIlosc, Variant(int32_t{9})), S_OK);
  EXPECT_NE(base.UserSetCell(1, cIlosc, L"9"), S_OK);
  EXPECT_EQ(cell(2, L"p_Ilosc").to_long(), 4);
  EXPECT_TRUE(row->calls.empty());
}

// Enter is special in a date cell: it stores the typed text and is kept from the grid. The same
// key without a pending text, or in a text cell, is passed on.
TEST_F(SubRowGrids, EnterInAnActiveDateCellStoresItAndIsSwallowed) {
  CEditCnt cnt;
  auto grid = make_grid<CFactoryObjectSubtypeEditGrid>(cnt);
  grid->SetCurrentCell(1, ui(cnt, cData));
  MSG enter{nullptr, WM_KEYDOWN, VK_RETURN, 0};
  // Without an active control the key goes on.
  EXPECT_FALSE(grid->PreTranslateMessage(&enter));
  // Puts a typed text into the cell's control without storing it, the state a user leaves between
  // typing and Enter.
  grid->SetCellControlText(1, cData, L"2024-05-17");
  EXPECT_TRUE(grid->HasActiveCellControl());
  EXPECT_TRUE(grid->PreTranslateMessage(&enter));
  EXPECT_FALSE(grid->HasActiveCellControl());
  EXPECT_EQ(row->slots(), (std::vector<LONG>{8, 9}));
  const Variant d = cell(2, L"p_Data");
  ASSERT_EQ(d.vt, VT_DATE);
  // The text form of a date depends on the system's regional settings, so the check looks for the
  // year alone and not for a full date.
  Variant text;
  ASSERT_EQ(VariantChangeType(&text, &d, 0, VT_BSTR), S_OK);
  EXPECT_NE(text.to_wstring().find(L"2024"), std::wstring::npos) << text.to_wstring();
  // Enter in a text cell goes to the grid.
  grid->SetCurrentCell(1, ui(cnt, cNazwa));
  grid->SetCellControlText(1, cNazwa, L"x");
  EXPECT_FALSE(grid->PreTranslateMessage(&enter));
  // The pending "x" was not stored: in a text cell Enter by itself does not end the cell cycle.
  EXPECT_EQ(cell(2, L"p_Nazwa").to_wstring(), L"nakrętka");
}

// The same key and double click are tried on the contractor column of both variants. In the list
// grid they are not swallowed and send no event.
TEST_F(SubRowGrids, FTwoAndADoubleClickOpenTheSearchOnlyInTheEditGrid) {
  CListCnt list;
  {
    auto grid = make_grid<CFactoryObjectSubtypeListGrid>(list);
    grid->SetCurrentCell(1, ui(list, cKh));
    MSG f2{nullptr, WM_KEYDOWN, VK_F2, 0};
    EXPECT_FALSE(grid->PreTranslateMessage(&f2));
    EXPECT_FALSE(grid->DoLButtonDblClk(1, cKh));
    EXPECT_TRUE(row->calls.empty());
  }
  CEditCnt cnt;
  auto grid = make_grid<CFactoryObjectSubtypeEditGrid>(cnt);
  grid->SetCurrentCell(1, ui(cnt, cKh));
  // The search's list is the host's contractor selection list.
  struct Reset {
    // The chosen answer lives outside the fixture, so it is reset in a destructor, which also runs
    // when a failed ASSERT leaves the test early. Otherwise the choice would carry over into later
    // tests.
    ~Reset() { host::payroll::choose_selection(CLSID_HostContractorLookup, std::nullopt); }
  } reset;
  // The contractor list opens no window for a user here; it answers with the ids set beforehand.
  // An empty optional stands for a cancelled list.
  host::payroll::choose_selection(CLSID_HostContractorLookup, std::vector<LONG>{6});
  MSG f2{nullptr, WM_KEYDOWN, VK_F2, 0};
  EXPECT_TRUE(grid->PreTranslateMessage(&f2));
  EXPECT_EQ(cell(2, L"p_Kh").to_long(), 6);
  EXPECT_EQ(row->slots(), (std::vector<LONG>{8, 9}));
  host::payroll::choose_selection(CLSID_HostContractorLookup, std::vector<LONG>{5});
  EXPECT_TRUE(grid->DoLButtonDblClk(1, cKh));
  EXPECT_EQ(cell(2, L"p_Kh").to_long(), 5);
  // A cancelled list stores nothing.
  host::payroll::choose_selection(CLSID_HostContractorLookup, std::nullopt);
  EXPECT_FALSE(grid->DoLButtonDblClk(1, cKh));
  EXPECT_EQ(cell(2, L"p_Kh").to_long(), 5);
  // Two stored choices with two events each make four; the cancelled one added none.
  EXPECT_EQ(row->calls.size(), 4u);
}

// The edit grid's own deletion uses events 10 and 11, unlike the list editor's DeleteSubRow with
// 16 and 17.
TEST_F(SubRowGrids, TheEditGridDeletesARowAfterEventTenUnlessRefused) {
  CEditCnt cnt;
  auto grid = make_grid<CFactoryObjectSubtypeEditGrid>(cnt);
  row->veto = {10};
  EXPECT_FALSE(grid->OnDeleteRow(0));
  EXPECT_EQ(grid->GetDataRowCount(), 2);
  row->veto.clear();
  EXPECT_TRUE(grid->OnDeleteRow(0));
  // The first 10 is the refused attempt, with no 11 after it; the second pair is the deletion that
  // went through.
  EXPECT_EQ(row->slots(), (std::vector<LONG>{10, 10, 11}));
  EXPECT_EQ(grid->GetDataRowCount(), 1);
  // One notice for two attempts: the record hears of the change only when a row has really gone.
  EXPECT_EQ(row->changed, (std::vector<std::wstring>{L"Pozycje"}));
  // The append row is no row to delete; the list grid deletes none.
  EXPECT_FALSE(grid->OnDeleteRow(1));
  CListCnt list;
  auto other = make_grid<CFactoryObjectSubtypeListGrid>(list);
  EXPECT_FALSE(other->OnDeleteRow(0));
}

// The window of a new sub-object is shown before anything is announced or added. So a cancel
// leaves no trace in the rows or events, while a refusal at 12 comes after the user has already
// confirmed.
TEST_F(SubRowGrids, AddOpensTheNewSubObjectsWindowAndACancelAddsNothing) {
  CListCnt cnt;
  auto grid = make_grid<CFactoryObjectSubtypeListGrid>(cnt);
  com::ComPtr<FakeSubRow> made;
  // Keeps the last sub-object made, so that the test can look at its window log after the command.
  // The in_window callback plays the user, typing a name while the window is open.
  handler->make_new = [&] {
    made = new_sub_row(60);
    made->in_window = [](FakeSubRow& s) { s.Set(L"p_Nazwa", Variant(L"kołek")); };
    return made;
  };
  // Cancelled: nothing added, no events, the window flag back to -1.
  handler->make_new();
  // Despite its name this is the plain maker, whose window is confirmed. The next lambda wraps it
  // and turns the answer into a cancel; the confirmed case below puts the plain one back.
  auto cancelled = handler->make_new;
  handler->make_new = [&] {
    auto s = cancelled();
    s->window_answer = S_FALSE;
    return s;
  };
  EXPECT_EQ(grid->AddSubRow(), S_FALSE);
  EXPECT_TRUE(row->calls.empty());
  EXPECT_EQ(rows->RecordCount(), 2);
  // The flag is written twice, 0 before the window opens and VARIANT_TRUE (-1) after it closes;
  // the next check shows that it was 0 in between. The reset has to happen on a cancel too.
  EXPECT_EQ(made->window_closed, (std::vector<VARIANT_BOOL>{0, VARIANT_TRUE}));
  EXPECT_EQ(made->flag_while_open, (std::vector<VARIANT_BOOL>{0}));

  // Confirmed: 12 with the preview, the row added, 13 with the count + 1.
  handler->make_new = cancelled;
  // Starts at -1, so that 60 can only have come from the preview. The preview is read inside the
  // event, where the record would use it.
  LONG seen = -1;
  row->on_preview = [&](IDispatch* p) {
    com::ComPtr<QVA::ObiektDefiniowalnyPozycja> face;
    ASSERT_EQ(p->QueryInterface(iid_of<QVA::ObiektDefiniowalnyPozycja>(), face.put_void()), S_OK);
    EXPECT_EQ(face->get_Id(&seen), S_OK);
  };
  EXPECT_EQ(grid->AddSubRow(), S_OK);
  EXPECT_EQ(seen, 60);
  // Event 12 has row 0 and a preview of the row to come. Event 13 has 4: the table has three rows
  // after the addition, and the number sent is that count plus one.
  EXPECT_EQ(row->calls, (std::vector<FakeRow::Call>{{12, 0, L"", L"", true}, {13, 4, L"", L"", false}}));
  EXPECT_EQ(cell(60, L"p_Nazwa").to_wstring(), L"kołek");
  EXPECT_EQ(grid->GetDataRowCount(), 3);
  EXPECT_EQ(made->window_closed, (std::vector<VARIANT_BOOL>{0, VARIANT_TRUE}));

  // Refused at 12: not added, the flag reset all the same.
  row->calls.clear();
  row->veto = {12};
  EXPECT_EQ(grid->AddSubRow(), S_FALSE);
  EXPECT_EQ(row->slots(), (std::vector<LONG>{12}));
  EXPECT_EQ(rows->RecordCount(), 3);
  // A new sub-object was made for this attempt, so its own log shows the same two writes although
  // the record refused the row.
  EXPECT_EQ(made->window_closed, (std::vector<VARIANT_BOOL>{0, VARIANT_TRUE}));
  // A handler that makes none: nothing happens.
  handler->make_new = nullptr;
  row->calls.clear();
  // Making nothing is a failure and not a refusal, so the command answers an error code instead of
  // S_FALSE.
  EXPECT_TRUE(FAILED(grid->AddSubRow()));
  EXPECT_TRUE(row->calls.empty());
}

// The command needs exactly one selected row. The window works on the sub-object, and the grid row
// takes over its values only when event 14 is allowed.
TEST_F(SubRowGrids, EditTakesTheOneSelectedRowsSubObjectOverAfterItsWindow) {
  CListCnt cnt;
  auto grid = make_grid<CFactoryObjectSubtypeListGrid>(cnt);
  handler->objects[2]->in_window = [](FakeSubRow& s) { s.Set(L"p_Ilosc", Variant(int32_t{40})); };
  // None selected, then two: nothing happens.
  grid->ClearSelection();
  EXPECT_EQ(grid->EditSubRow(), S_FALSE);
  grid->SelectRow(0);
  grid->SelectRow(1);
  EXPECT_EQ(grid->EditSubRow(), S_FALSE);
  EXPECT_TRUE(row->calls.empty());
  // With none or two rows selected the command stops before the window, since the flag was never
  // read by an open one.
  EXPECT_TRUE(handler->objects[2]->flag_while_open.empty());

  // Making row 1 current leaves it as the one selected row, which the command accepts.
  grid->SetCurrentRow(1);
  EXPECT_EQ(grid->EditSubRow(), S_OK);
  EXPECT_EQ(row->calls, (std::vector<FakeRow::Call>{{14, 2, L"", L"", true}, {15, 2, L"", L"", false}}));
  // The 40 was set in the sub-object by the window's callback, so finding it in the recordset
  // shows the copy back into the row.
  EXPECT_EQ(cell(2, L"p_Ilosc").to_long(), 40);
  EXPECT_EQ(handler->objects[2]->window_closed, (std::vector<VARIANT_BOOL>{0, VARIANT_TRUE}));
  // Refused at 14: the row keeps its values.
  handler->objects[2]->in_window = [](FakeSubRow& s) { s.Set(L"p_Ilosc", Variant(int32_t{41})); };
  row->veto = {14};
  grid->SetCurrentRow(1);
  EXPECT_EQ(grid->EditSubRow(), S_FALSE);
  // The window had set 41 in the sub-object; the refusal stops the copy, and the row keeps the 40
  // from the first edit.
  EXPECT_EQ(cell(2, L"p_Ilosc").to_long(), 40);
}

// The list editor's deletion acts on the selected row. The refused attempt logs 16 alone, the
// successful one 16 and 17, both with the number the row had before it went.
TEST_F(SubRowGrids, DeleteAnnouncesSixteenAndSeventeen) {
  CListCnt cnt;
  auto grid = make_grid<CFactoryObjectSubtypeListGrid>(cnt);
  grid->SetCurrentRow(0);
  row->veto = {16};
  EXPECT_EQ(grid->DeleteSubRow(), S_FALSE);
  EXPECT_EQ(rows->RecordCount(), 2);
  row->veto.clear();
  grid->SetCurrentRow(0);
  EXPECT_EQ(grid->DeleteSubRow(), S_OK);
  EXPECT_EQ(row->calls, (std::vector<FakeRow::Call>{{16, 1, L"", L"", false}, {16, 1, L"", L"", false},
                                                    {17, 1, L"", L"", false}}));
  EXPECT_EQ(rows->RecordCount(), 1);
  EXPECT_EQ(grid->GetDataRowCount(), 1);
  // The key, not the position, tells which row is left: the first one is gone and key 2 remains.
  EXPECT_EQ(cell(2, L"p_Nazwa").to_wstring(), L"nakrętka");
}

// Runs each way of changing a row against both variants. No event may be sent and no sub-object
// fetched, so the read-only check has to come before both.
TEST_F(SubRowGrids, OnAReadOnlyTabNoSubRowIsAddedEditedInPlaceOrDeleted) {
  CEditCnt edit;
  auto egrid = make_grid<CFactoryObjectSubtypeEditGrid>(edit);
  CListCnt list;
  CMapCustGridCfg config2;
  auto lgrid = make_grid<CFactoryObjectSubtypeListGrid>(list);
  handler->make_new = [] { return new_sub_row(70); };
  // Both grids derive from CFactoryObjectSubtypeGridPart, and through that base the same calls
  // reach the shared code. The list holds uncounted pointers; the grids stay owned above.
  for (CFactoryObjectSubtypeGridPart* g : {static_cast<CFactoryObjectSubtypeGridPart*>(egrid.get()),
                                          static_cast<CFactoryObjectSubtypeGridPart*>(lgrid.get())}) {
    g->SetReadOnly(true);
    EXPECT_EQ(g->UserSetCell(0, cIlosc, L"9"), S_FALSE);
    // Row 2 is the append row, so this is an attempt to add a row by typing. A maker is set, so a
    // missing sub-object cannot be the reason for the refusal.
    EXPECT_EQ(g->UserSetCell(2, cNazwa, L"nowa"), S_FALSE);
    EXPECT_FALSE(g->DoLButtonUp(0, cPilne));
    EXPECT_EQ(g->AddSubRow(), S_FALSE);
    EXPECT_EQ(g->EditSubRow(), S_FALSE);
    EXPECT_EQ(g->DeleteSubRow(), S_FALSE);
    EXPECT_FALSE(g->OnDeleteRow(0));
  }
  // Deletion is tried once more with a row selected; without a selection S_FALSE could also come
  // from having no row to delete.
  lgrid->SetCurrentRow(0);
  EXPECT_EQ(lgrid->DeleteSubRow(), S_FALSE);
  EXPECT_TRUE(row->calls.empty());
  EXPECT_TRUE(handler->log.empty());
  EXPECT_EQ(rows->RecordCount(), 2);
  EXPECT_EQ(cell(1, L"p_Ilosc").to_long(), 3);
  EXPECT_EQ(cell(1, L"p_Pilne").boolVal, VARIANT_FALSE);
}

// Puts the host's real record and handler in place of the fakes, to check that both sides agree on
// event numbers, row numbers and keys.
TEST_F(SubRowGrids, TheHostRecordsEventsAndHandlerServeTheGrid) {
  // The host's record as the row object (its events recorded) and its own
  // handler of the sub-type, whose sub-rows are records.
  auto* state = host::customtabs::record_state(owner.get());
  ASSERT_NE(state, nullptr);
  state->extensions = true;
  com::ComPtr<IFactoryObjectSubtypeHandler> h;
  // 2 is the sub-type's definition id. Asking twice must give the same handler, because it holds
  // the sub-objects, and two handlers would each have their own copies.
  ASSERT_EQ(owner.query<IFactoryObjectSubtypeHost>()->GetSubtypeHandler(2, h.put()), S_OK);
  com::ComPtr<IFactoryObjectSubtypeHandler> again;
  ASSERT_EQ(owner.query<IFactoryObjectSubtypeHost>()->GetSubtypeHandler(2, again.put()), S_OK);
  EXPECT_EQ(h.get(), again.get());
  CEditCnt cnt;
  auto grid = make_grid<CFactoryObjectSubtypeEditGrid>(cnt, false);
  grid->SetEvents(owner.query<IFactoryObjectFieldEvents>().get());
  // make_grid installed the fake handler; it is replaced before any cell is typed into.
  grid->SetSubtypeHandler(h.get());

  EXPECT_EQ(grid->UserSetCell(0, cNazwa, L"śrubka"), S_OK);
  EXPECT_EQ(grid->UserSetCell(2, cIlosc, L"12"), S_OK);
  // An edited cell sends 8 and 9, a new row 6 and 7, which makes four.
  ASSERT_EQ(state->events.size(), 4u);
  EXPECT_EQ(state->events[0].slot, 8);
  EXPECT_EQ(state->events[0].row, 1);
  EXPECT_EQ(state->events[0].column.to_wstring(), L"Nazwa");
  EXPECT_EQ(state->events[0].text.to_wstring(), L"śrubka");
  EXPECT_EQ(state->events[1].slot, 9);
  EXPECT_EQ(state->events[2].slot, 6);
  EXPECT_EQ(state->events[3].slot, 7);
  EXPECT_EQ(state->events[3].row, 3);
  // The loaded sub-row took the row's value; the new one got a reserved key.
  auto* sub = host::customtabs::subtype_state(h.get());
  ASSERT_NE(sub, nullptr);
  ASSERT_EQ(sub->objects.count(1), 1u);
  com::Variant v;
  ASSERT_EQ(sub->objects[1].query<IPtxData>() != nullptr, true);
  com::ComPtr<IUnknown> rs;
  ASSERT_EQ(sub->objects[1].query<IPtxData>()->GetRecordset(0, rs.put()), S_OK);
  // Read from the sub-object's own recordset rather than the grid's, so it shows that the typed
  // value was copied into the sub-object.
  EXPECT_EQ(rs.query<db::Recordset>()->Fields()->Item(L"p_Nazwa")->Value().to_wstring(), L"śrubka");
  ASSERT_EQ(sub->added.size(), 1u);
  LONG key = 0;
  // The new key is not known beforehand, so it is found by identity: the entry of the map that
  // holds the very object the handler added.
  for (auto& [k, o] : sub->objects)
    if (o.get() == sub->added[0].get()) key = k;
  EXPECT_GT(key, 0);
  EXPECT_EQ(cell(key, L"p_Ilosc").to_long(), 12);
  // A refusal by the record.
  state->veto = {8};
  EXPECT_EQ(grid->UserSetCell(0, cNazwa, L"inna"), S_FALSE);
  EXPECT_EQ(cell(1, L"p_Nazwa").to_wstring(), L"śrubka");
  // The refused change adds its event 8 and no 9, so four become five.
  EXPECT_EQ(state->events.size(), 5u);

  // The row commands' events reach the record too, the preview while it lives.
  CListCnt list;
  auto lgrid = make_grid<CFactoryObjectSubtypeListGrid>(list, false);
  lgrid->SetEvents(owner.query<IFactoryObjectFieldEvents>().get());
  // This grid uses the fixture's fake handler together with the host record's events, so the
  // sub-object with key 80 comes from the fake.
  handler->make_new = [] { return new_sub_row(80); };
  LONG id = 0;
  // id is set to -1 first, so a preview that does not answer the interface would show. The value
  // left at the end is that of the last event carrying a preview, the edit of row 1.
  state->on_preview = [&](IDispatch* p) {
    com::ComPtr<QVA::ObiektDefiniowalnyPozycja> face;
    id = -1;
    if (SUCCEEDED(p->QueryInterface(iid_of<QVA::ObiektDefiniowalnyPozycja>(), face.put_void()))) face->get_Id(&id);
  };
  state->veto = {16};
  state->events.clear();
  EXPECT_EQ(lgrid->AddSubRow(), S_OK);
  lgrid->SetCurrentRow(0);
  EXPECT_EQ(lgrid->EditSubRow(), S_OK);
  lgrid->SetCurrentRow(0);
  EXPECT_EQ(lgrid->DeleteSubRow(), S_FALSE);
  std::vector<LONG> slots;
  for (const auto& e : state->events) slots.push_back(e.slot);
  // All five events reach the record in the order of the commands. There is no 17, because the
  // deletion was refused at 16.
  EXPECT_EQ(slots, (std::vector<LONG>{12, 13, 14, 15, 16}));
  EXPECT_TRUE(state->events[0].preview);
  EXPECT_EQ(state->events[2].row, 1);
  EXPECT_EQ(id, 1);  // the edited row's preview
}

// ---------------------------------------------------------------- the row preview

// A field of the owner that a sub-type field's SQL names: its change
// refreshes the sub-type grid between the page's two notices, so the "##"
// table holds the grid's rows as they are now; a field nobody names leaves
// the grid alone.
TEST_F(SubRowGrids, AFieldTheSubtypeReadsRefreshesItsTableBetweenThePagesNotices) {
  // The owner's table is made again with two more columns, which the fixture's record and
  // definition do not know. That is why the test loads its own record and definition below.
  exec(L"DROP TABLE fo_Glowna");
  exec(L"CREATE TABLE fo_Glowna (g_Id int PRIMARY KEY, fo_ObiektGlownyId int, fo_ObiektGlownyTyp int, g_Limit int, "
       L"g_Opis nvarchar(50))");
  exec(L"INSERT INTO fo_Glowna (g_Id, fo_ObiektGlownyId, fo_ObiektGlownyTyp) VALUES (7, 1, 1)");
  exec(L"INSERT INTO fo_Pole (fop_Id, fop_IdZakladki, fop_Kolejnosc, fop_Typ, fop_Nazwa, fop_Kolumna) VALUES "
       L"(30, 10, 2, 1, N'Limit', N'g_Limit'), (31, 10, 3, 0, N'Opis', N'g_Opis')");
  // Field 4 is Ilosc. Its SQL names {Limit}, and this one reference is what makes the sub-type
  // depend on the owner's field; nothing refers to Opis.
  exec(L"UPDATE fo_Pole SET fop_WyliczanieSql = N'select {Limit} - 1' WHERE fop_Id = 4");
  // The owner's record and a definition that know the new fields.
  com::ComPtr<IUnknown> record;
  ASSERT_EQ(CoCreateInstance(CLSID_FactoryObjectData, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, record.put_void()),
            S_OK);
  ASSERT_EQ(record.query<IFactoryObjectDataDefinition>()->SetDefinitionId(1), S_OK);
  ASSERT_EQ(record.query<IPtxItem>()->Load(CRtInstance::GetDataFactory().get(), Variant(int32_t{7})), S_OK);
  CFactoryObjectDefinition d;
  d.SetMode(3);
  ASSERT_EQ(d.Load(1), S_OK);
  auto pozycje = d.FindFieldByName(L"Pozycje");
  auto* grid = FieldAs<IFactoryObjectFieldSubtypeGrid>(pozycje);
  ASSERT_NE(grid, nullptr);
  pozycje->AttachMainObject(record.get(), nullptr);
  grid->FillTempTable();
  ASSERT_TRUE(grid->TempTableExists());
  // The name is read once and used again after the refresh, so the table has to be made again
  // under the same name.
  const std::wstring table = grid->GetTempTableName();
  auto quantity = [&] {
    auto rs = connection->Execute(L"SELECT SUM(p_Ilosc) FROM " + table);
    return rs->Fields()->Item(LONG{0})->Value().to_long();
  };
  // 3 + 4, the quantities of the two rows.
  EXPECT_EQ(quantity(), 7);
  // A row of the grid changed in place: the table does not know it yet.
  auto rows = grid->GetRecordset();
  rows->MoveFirst();
  rows->Fields()->Item(L"p_Ilosc")->Value(Variant(int32_t{30}));
  customtabs::testing::FieldWindow page;
  // The field posts its notices to a window, so it needs one before the changes. It is taken away
  // again at the end, because page is destroyed before the definition.
  FieldAs<IFieldDialogContext>(pozycje)->SetWindow(page.GetSafeHwnd());
  auto* data = record.query<IFactoryObjectData>().get();

  d.OnFieldValueChanged(data, L"Opis");
  EXPECT_TRUE(page.messages.empty()) << "nothing of the sub-type names Opis";
  EXPECT_EQ(quantity(), 7);

  d.OnFieldValueChanged(data, L"Limit");
  // The two notices that surround the refresh, both with the same message number and a zero
  // parameter.
  EXPECT_EQ(page.messages, (std::vector<std::pair<UINT, WPARAM>>{{0x83E9, 0}, {0x83E9, 0}}));
  // 30 from the changed first row plus 4 from the second. The change was made only in the
  // recordset, so the table can know it only by being filled again.
  EXPECT_EQ(quantity(), 34) << "the table was made again from the grid's rows";
  FieldAs<IFieldDialogContext>(pozycje)->SetWindow(nullptr);
}

class SubRowPreview : public SubRowGrids {};

// The preview is the object that the events hand to the record. Reads come from the sub-object's
// data; a write goes on to the sub-type's propagation and to the notice of the grid field.
TEST_F(SubRowPreview, TheRowMembersReadAndWriteTheSubRowAndItsDefinition) {
  CListCnt cnt;
  auto grid = make_grid<CFactoryObjectSubtypeListGrid>(cnt);
  auto sub = handler->objects[1];
  // The owner through which a write passes its notice on; the test later takes it away to see the
  // write fail.
  sub->parent = row.get();
  auto p = MakeSubRowPreview(static_cast<IPtxData*>(sub.get()), grid_field);
  LONG n = -1;
  EXPECT_EQ(p->get_DefinitionId(&n), S_OK);
  EXPECT_EQ(n, 2);
  com::Bstr text;
  EXPECT_EQ(p->get_TableName(text.put()), S_OK);
  EXPECT_EQ(text.str(), L"fo_Poz");
  EXPECT_EQ(p->get_DefinitionName(text.put()), S_OK);
  EXPECT_EQ(text.str(), L"Pozycje zamówienia");
  EXPECT_EQ(p->get_Id(&n), S_OK);
  EXPECT_EQ(n, 1);
  Variant v;
  EXPECT_EQ(p->GetFieldValue(com::Bstr(L"Nazwa"), &v), S_OK);
  EXPECT_EQ(v.to_wstring(), L"śruba");
  // An unknown field: 0x80041771, the out value untouched.
  Variant keep(int32_t{5});
  EXPECT_EQ(p->GetFieldValue(com::Bstr(L"Brak"), &keep), FO_E_NO_FIELD);
  EXPECT_EQ(keep.lVal, 5);
  EXPECT_EQ(p->SetFieldValue(com::Bstr(L"Brak"), Variant(int32_t{1})), FO_E_NO_FIELD);
  // A write: the sub-row's recordset, the sub-type's propagation, the grid field's notice.
  EXPECT_EQ(p->SetFieldValue(com::Bstr(L"Ilosc"), Variant(int32_t{30})), S_OK);
  // The value, the propagation and the notice are checked one after another, the same chain that a
  // typed cell runs.
  EXPECT_EQ(sub->Get(L"p_Ilosc").to_long(), 30);
  EXPECT_EQ(sub->log, (std::vector<std::wstring>{L"FieldChanged Ilosc"}));
  EXPECT_EQ(row->changed, (std::vector<std::wstring>{L"Pozycje"}));
  // Without a parent data item the write fails after the value was set.
  sub->parent = nullptr;
  EXPECT_EQ(p->SetFieldValue(com::Bstr(L"Ilosc"), Variant(int32_t{31})), E_FAIL);
  // Custom fields of the business object; the window.
  EXPECT_EQ(p->SetCustomField(com::Bstr(L"Kolor"), Variant(L"zielony")), S_OK);
  EXPECT_EQ(p->GetCustomField(com::Bstr(L"Kolor"), &v), S_OK);
  EXPECT_EQ(v.to_wstring(), L"zielony");
  EXPECT_EQ(p->ShowWindow(), S_OK);
  EXPECT_EQ(sub->flag_while_open.size(), 1u);
  // The window's own error code must come through unchanged.
  sub->window_answer = E_ACCESSDENIED;
  EXPECT_EQ(p->ShowWindow(), E_ACCESSDENIED);
  // The child object comes from the sub-row's data, asked for the child interface.
  auto childOf = MakeSubRowPreview(static_cast<IPtxData*>(handler->objects[2].get()), grid_field);
  // A preview answers the child interface only after this switch, and GetChildObject asks the
  // returned object for that interface.
  childOf->SetAnswersChildInterface(true);
  sub->child = static_cast<QVA::ObiektDefiniowalnyPozycja*>(childOf.get());
  com::ComPtr<IDispatch> child;
  EXPECT_EQ(p->GetChildObject(Variant(L"Pozycje"), child.put()), S_OK);
  EXPECT_EQ(sub->log.back(), L"child Pozycje");
  EXPECT_NE(child, nullptr);
  EXPECT_EQ(p->Reserved(), S_FALSE);
}

// The edge cases of the preview: a null key reads as 0 and still succeeds, while a missing owner
// or a missing sub-object gives a different code from member to member. Callers may tell these
// codes apart, so the exact values are checked.
TEST_F(SubRowPreview, AKeyThatIsNoIntegerWithoutASubRowOrOwner) {
  auto sub = handler->objects[1];
  sub->Set(L"p_Id", Variant::null());
  auto p = MakeSubRowPreview(static_cast<IPtxData*>(sub.get()), grid_field);
  LONG n = -1;
  EXPECT_EQ(p->get_Id(&n), S_OK);
  EXPECT_EQ(n, 0);
  // No owner: 1 and 15 E_POINTER, 2 E_UNEXPECTED; the descriptions.
  com::ComPtr<IDispatch> d;
  EXPECT_EQ(p->get_Application(d.put()), E_POINTER);
  EXPECT_EQ(p->get_Parent(d.put()), E_UNEXPECTED);
  EXPECT_EQ(p->get_OwnerId(&n), E_POINTER);
  com::Bstr text;
  EXPECT_EQ(p->get_Description(text.put()), S_OK);
  EXPECT_EQ(text.str(), L"Obiekt Qv dla Aplikacji");
  EXPECT_EQ(p->get_DescriptionXml(text.put()), S_OK);
  EXPECT_EQ(text.str(), L"<xml>Obiekt Qv dla Aplikacji</xml>");
  EXPECT_EQ(p->get_Description(nullptr), E_POINTER);
  EXPECT_EQ(p->get_ReservedLong(&n), S_OK);
  EXPECT_EQ(n, 0);
  // Without a sub-row: 11 to 13 S_FALSE, 16 E_FAIL, 9 and 14 E_POINTER.
  auto empty = MakeSubRowPreview(nullptr, grid_field);
  Variant v;
  EXPECT_EQ(empty->GetCustomField(com::Bstr(L"x"), &v), S_FALSE);
  EXPECT_EQ(empty->SetCustomField(com::Bstr(L"x"), v), S_FALSE);
  EXPECT_EQ(empty->ShowWindow(), S_FALSE);
  EXPECT_EQ(empty->GetChildObject(v, d.put()), E_FAIL);
  EXPECT_EQ(empty->GetFieldValue(com::Bstr(L"Nazwa"), &v), E_POINTER);
  EXPECT_EQ(empty->get_Id(&n), E_POINTER);
  EXPECT_EQ(empty->Reserved(), S_FALSE);
  // Error information for its own interfaces only.
  EXPECT_EQ(p.query<ISupportErrorInfo>()->InterfaceSupportsErrorInfo(iid_of<QVA::ObiektDefiniowalnyPozycja>()), S_OK);
  EXPECT_EQ(p.query<ISupportErrorInfo>()->InterfaceSupportsErrorInfo(iid_of<QVE::IObject>()), S_OK);
  EXPECT_EQ(p.query<ISupportErrorInfo>()->InterfaceSupportsErrorInfo(IID_IDispatch), S_FALSE);
  // A preview made by a command does not answer the child interface.
  com::ComPtr<IUnknown> none;
  EXPECT_EQ(p->QueryInterface(IID_QVAObiektDefiniowalnyChild, none.put_void()), E_NOINTERFACE);
}

// Scripts reach the members by name or number, so both are fixed here: each name must give the
// DISPID at the same place in ids.
TEST_F(SubRowPreview, ItsMembersAnswerThroughDispatchInThePartsOrder) {
  auto p = MakeSubRowPreview(static_cast<IPtxData*>(handler->objects[2].get()), grid_field);
  com::ComPtr<IDispatch> d = p.query<IDispatch>();
  ASSERT_NE(d, nullptr);
  const wchar_t* names[] = {L"IdDefinicji", L"NazwaTabeli", L"Id", L"PobierzPole", L"Zarezerwowany2"};
  const DISPID ids[] = {12, 14, 20, 15, 23};
  for (size_t i = 0; i < std::size(names); ++i) {
    LPOLESTR n = const_cast<LPOLESTR>(names[i]);
    DISPID id = 0;
    ASSERT_EQ(d->GetIDsOfNames(IID_NULL, &n, 1, 0, &id), S_OK) << i;
    EXPECT_EQ(id, ids[i]);
  }
  // Member 15 is PobierzPole with the field name as its one argument; member 20 is the property
  // Id, read without arguments.
  Variant arg(L"Nazwa"), result;
  DISPPARAMS params{&arg, nullptr, 1, 0};
  EXPECT_EQ(d->Invoke(15, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr), S_OK);
  EXPECT_EQ(result.to_wstring(), L"nakrętka");
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  Variant id;
  EXPECT_EQ(d->Invoke(20, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &id, nullptr, nullptr), S_OK);
  EXPECT_EQ(id.lVal, 2);
}

// The record keeps a definition of its own, apart from the fixture's. The row to preview is the
// current record of the grid field in that definition.
TEST_F(SubRowPreview, TheRecordHandsOutThePreviewOfAGridsSelectedRowAsItsChild) {
  auto* owned = dynamic_cast<CFatoryObjectDefOwner*>(RecordBusinessObject(owner.get()));
  ASSERT_NE(owned, nullptr);
  // This field is another object than grid_field, so it has to be attached to the owner before its
  // recordset has rows.
  auto gridOfRecord = owned->GetDefinition().FindFieldByName(L"Pozycje");
  gridOfRecord->AttachMainObject(owner.get(), nullptr);
  auto* g = FieldAs<IFactoryObjectFieldSubtypeGrid>(gridOfRecord);
  g->GetRecordset()->MoveFirst();
  g->GetRecordset()->MoveNext();  // the second row selected
  auto data = owner.query<IFactoryObjectData>();
  com::ComPtr<IUnknown> child;
  ASSERT_EQ(data->CreateChildAutomation(Variant(L"Pozycje"), nullptr, child.put()), S_OK);
  com::ComPtr<QVA::ObiektDefiniowalnyPozycja> face;
  // Here the child interface is answered, unlike by a preview that was made without the switch.
  ASSERT_EQ(child->QueryInterface(IID_QVAObiektDefiniowalnyChild, face.put_void()), S_OK);
  Variant v;
  EXPECT_EQ(face->GetFieldValue(com::Bstr(L"Nazwa"), &v), S_OK);
  EXPECT_EQ(v.to_wstring(), L"nakrętka");
  LONG id = 0;
  EXPECT_EQ(face->get_Id(&id), S_OK);
  EXPECT_EQ(id, 2);
  // A name of no sub-type grid.
  EXPECT_EQ(data->CreateChildAutomation(Variant(L"Brak"), nullptr, child.put()), E_INVALIDARG);
}

// ---------------------------------------------------------------- cell controls

class CountingSource : public ISenseSource {
 public:
  // Every id the source was asked for, in order; it shows what the cells' caches let through.
  std::vector<LONG> asked;
  std::vector<Record> Search(std::wstring_view, size_t) override { return {}; }
  // Knows the single id 4, so any other id stands for a look-up that finds nothing.
  std::optional<std::wstring> TextOf(LONG id) override {
    asked.push_back(id);
    if (id == 4) return L"Kowalski";
    return std::nullopt;
  }
};

// Both cell kinds turn an id into a text through the shared edit and remember the answer. A value
// without a positive leading number is no id and must not cost a look-up.
TEST(CellControls, TheLookUpCellsAskTheirEditOncePerIdAndNeverForNoId) {
  auto source = std::make_shared<CountingSource>();
  CBroSenseSub edit;
  edit.Init(source);
  CBroInteliSenseCtrlStatic shown(edit);
  CBroInteliSenseCtrlEdit typed(edit);
  for (CGridCellControl* c : {static_cast<CGridCellControl*>(&shown), static_cast<CGridCellControl*>(&typed)}) {
    // Cleared for each control, and each must then ask for both ids itself: the remembered texts
    // belong to the control, not to the edit they share.
    source->asked.clear();
    for (const Variant& nothing : {Variant(int32_t{0}), Variant(int32_t{-3}), Variant(L"abc"), Variant::null()})
      EXPECT_EQ(c->DisplayText(nothing), L"");
    EXPECT_TRUE(source->asked.empty());
    EXPECT_EQ(c->DisplayText(Variant(int32_t{4})), L"Kowalski");
    EXPECT_EQ(c->DisplayText(Variant(L"4")), L"Kowalski");
    EXPECT_EQ(c->DisplayText(Variant(L"4 Kowalski")), L"Kowalski");
    EXPECT_EQ(c->DisplayText(Variant(int32_t{9})), L"");
    EXPECT_EQ(c->DisplayText(Variant(int32_t{9})), L"");
    // Three values with the id 4 led to one question, and so did the two for 9: an id that was not
    // found is remembered as well.
    EXPECT_EQ(source->asked, (std::vector<LONG>{4, 9}));
  }
}

class StaticFromSql : public customtabs::testing::Database {};

// The control reads its whole dictionary with one query and afterwards answers from memory.
TEST_F(StaticFromSql, OneQueryTheLaterDuplicateKeptAndAFailingQueryShowsNothing) {
  exec(L"CREATE TABLE t_Slownik (s_Id int, s_Nazwa nvarchar(20), s_Kolejnosc int)");
  exec(L"INSERT INTO t_Slownik VALUES (1, N'pierwszy', 1)");
  exec(L"INSERT INTO t_Slownik VALUES (2, N'drugi', 2)");
  exec(L"INSERT INTO t_Slownik VALUES (1, N'późniejszy', 3)");
  // The ORDER BY makes "later" certain: the id 1 comes first as "pierwszy" and last as
  // "późniejszy", and the last one wins, so three rows give two entries.
  CStaticFromSqlCtrl cell(connection.get(), L"select s_Id, s_Nazwa from t_Slownik order by s_Kolejnosc");
  EXPECT_EQ(cell.GetCount(), 2u);
  EXPECT_EQ(cell.DisplayText(Variant(int32_t{1})), L"późniejszy");
  EXPECT_EQ(cell.DisplayText(Variant(L"2")), L"drugi");
  EXPECT_EQ(cell.DisplayText(Variant(int32_t{3})), L"");
  EXPECT_EQ(cell.DisplayText(Variant::null()), L"");
  // The table is read once: later rows are not seen.
  exec(L"INSERT INTO t_Slownik VALUES (3, N'trzeci', 4)");
  EXPECT_EQ(cell.DisplayText(Variant(int32_t{3})), L"");
  // A query that fails must not throw out of the constructor; the control is then empty and shows
  // empty texts.
  CStaticFromSqlCtrl broken(connection.get(), L"select nic from brak_tabeli");
  EXPECT_EQ(broken.GetCount(), 0u);
  EXPECT_EQ(broken.DisplayText(Variant(int32_t{1})), L"");
}

// Digits are read from the start of the text, after blanks and a sign, up to the first other
// character. Text without a leading number gives 0, and so does 99999999999, which does not fit a
// LONG: it is not cut to the largest value.
TEST(CellControls, TheLeadingNumberOfACellsText) {
  struct Case {
    Variant value;
    LONG id;
  } cases[] = {{Variant(int32_t{12}), 12}, {Variant(L"12abc"), 12}, {Variant(L" -7"), -7}, {Variant(L"abc"), 0},
               {Variant(L""), 0},           {Variant::null(), 0},     {Variant(12.0), 12},    {Variant(L"99999999999"), 0}};
  for (const Case& c : cases) EXPECT_EQ(CellLeadingNumber(c.value), c.id) << c.value.to_wstring();
}

}  // namespace
