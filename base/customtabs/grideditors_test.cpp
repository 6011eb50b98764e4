// The grid field editors over the host's record: columns from the rows,
// the row object given the rows, the edit grid's dates and lock, the
// context commands, event 64, re-query, the stored layout; the sub-row
// editors' columns, handler and read-only commands; dates typed in the
// user's locale.
#include <gtest/gtest.h>

#include "base/customtabs/customtabs_testing.h"
#include "base/customtabs/definition.h"
#include "base/customtabs/editors.h"
#include "base/customtabs/grideditors.h"
#include "base/customtabs/page.h"
#include "base/customtabs/userdate.h"
#include "host/customtabs/record.h"
#include "host/customtabs/subtype.h"
#include "schema/ids.h"
#include "platform/ui/testing.h"
#include "platform/com/datetime.h"
#include "varimo/grid_format.h"

namespace {

using com::Variant;
using host::customtabs::record_state;

// An empty dialog that stands in for the page the editors are attached to. MakeIn names the parent
// before it creates the window, so the page is created as a child of the window it is given.
class GridPage : public CPtxDialog {
 public:
  GridPage() : CPtxDialog(ui::DialogTemplate{L"Dane", RECT{0, 0, 400, 300}, {}}) {}
  void MakeIn(ui::CWnd* window) {
    SetParentWindow(window);
    CreateDialogWindow(window, true);
  }
};

// Seconds are fixed at 0, which is enough for the typed dates below: their forms stop at minutes.
// The result of the conversion is not checked, so callers must pass a real day.
DATE Date(int y, int m, int d, int h = 0, int min = 0) {
  DATE out = 0;
  com::date_from_parts(y, m, d, h, min, 0, &out);
  return out;
}

// Sets up one definition (1) with one tab (10), one record (7) and a three-row table for the
// grids. A test first inserts its fields with grid_field or computed, then calls load, then
// record, and then editor. Fields inserted after load are missing from the definition already
// read.
class GridEditors : public customtabs::testing::Database {
 protected:
  void SetUp() override {
    Database::SetUp();
    exec(L"CREATE TABLE fo_Dane1 (d_Id int PRIMARY KEY, fo_ObiektGlownyId int, fo_ObiektGlownyTyp int,"
         L" d_Max int, d_Inne int)");
    // The order of these columns fixes the numbers the tests pass to the grids. Column ids count
    // from 1 with the key included, so 2 is g_Nazwa, 3 is g_Flaga and 4 is g_Data. GetCellValue
    // instead counts the shown columns from 0, and there g_Nazwa is 0 because the key is left out.
    exec(L"CREATE TABLE tst_Grid (g_Id int PRIMARY KEY, g_Nazwa nvarchar(50), g_Flaga bit, g_Data datetime)");
    exec(L"INSERT INTO tst_Grid VALUES (1, N'jeden', 1, '2026-01-05')");
    // The second row carries the other cases: a false flag and no date.
    exec(L"INSERT INTO tst_Grid VALUES (2, N'dwa', 0, NULL)");
    exec(L"INSERT INTO tst_Grid VALUES (3, N'trzy', 1, '2026-03-01')");
    // KLUCZ becomes the middle part of the grids' configuration key, and the fop_GridCfg value
    // Pozycje the last part, which gives FO.Grid.KLUCZ.Pozycje.
    exec(L"INSERT INTO fo_ObiektDefinicja (fod_Id, fod_Identyfikator, fod_Tabela, fod_KolumnaId, fod_KluczKonfiguracji)"
         L" VALUES (1, N'DEF1', N'fo_Dane1', N'd_Id', N'KLUCZ')");
    exec(L"INSERT INTO fo_Zakladka VALUES (10, 1, N'Dane', 1)");
    exec(L"INSERT INTO fo_Dane1 (d_Id, fo_ObiektGlownyId, fo_ObiektGlownyTyp) VALUES (7, 1, 1)");
    // The outer window has to exist before the page is created inside it.
    window.Create(nullptr);
    page.MakeIn(&window);
  }
  void TearDown() override {
    // The editors hold plain pointers to the definition's fields and work on open rows, so they go
    // before the base class takes the database down.
    editors.clear();
    Database::TearDown();
  }
  // The id also serves as the field's position on the tab, and the name as its window caption too.
  // The two extra texts are pasted in as written: each must begin with a comma and they must list
  // the same number of items, as in ", fop_Wiersze, fop_Podsumowanie" with ", 4, 1".
  void grid_field(LONG id, LONG type, const wchar_t* name, std::wstring extraColumns = {},
                  std::wstring extraValues = {}) {
    exec(L"INSERT INTO fo_Pole (fop_Id, fop_IdZakladki, fop_Kolejnosc, fop_Typ, fop_Nazwa, fop_NazwaOkno, fop_Sql,"
         L" fop_GridCfg" + extraColumns + L") VALUES (" + std::to_wstring(id) + L", 10, " + std::to_wstring(id) +
         L", " + std::to_wstring(type) + L", N'" + name + L"', N'" + name +
         L"', N'select g_Id, g_Nazwa, g_Flaga, g_Data from tst_Grid where {filtr} order by g_Id', N'Pozycje'" +
         extraValues + L")");
  }
  // A field computed by the rows' highest id, recalculated on the events of
  // the mask.
  void computed(LONG id, const wchar_t* name, const wchar_t* column, LONG mask) {
    // The statement reads the table, not the rows the grid has open. A row inserted with exec
    // therefore changes the computed value at the next recalculation even though the grid still
    // shows its old rows, and that is how the tests see that a recalculation took place.
    exec(L"INSERT INTO fo_Pole (fop_Id, fop_IdZakladki, fop_Kolejnosc, fop_Typ, fop_Nazwa, fop_Kolumna,"
         L" fop_WyliczanieSql, fop_WyliczanieSqlZdarzenie) VALUES (" + std::to_wstring(id) + L", 10, " +
         std::to_wstring(id) + L", 1, N'" + name + L"', N'" + column + L"', N'select max(g_Id) from tst_Grid', " +
         std::to_wstring(mask) + L")");
  }
  // Creates the record through COM, gives it definition 1 and then loads row 7. The definition id
  // comes first because it is the definition that names the table and key column to load from. The
  // checks are EXPECT because ASSERT can be used only in functions that return void.
  com::ComPtr<IUnknown> record() {
    com::ComPtr<IUnknown> r;
    EXPECT_EQ(CoCreateInstance(CLSID_FactoryObjectData, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, r.put_void()),
              S_OK);
    EXPECT_EQ(r.query<IFactoryObjectDataDefinition>()->SetDefinitionId(1), S_OK);
    EXPECT_EQ(r.query<IPtxItem>()->Load(CRtInstance::GetDataFactory().get(), Variant(int32_t{7})), S_OK);
    return r;
  }
  // Reads the value from the record's own recordset, not from the table, so a computed value is
  // seen before it is saved.
  Variant column(IUnknown* row, const wchar_t* name) {
    com::ComPtr<IUnknown> rs;
    com::ComPtr<IUnknown>(row).query<IPtxData>()->GetRecordset(0, rs.put());
    return rs.query<db::Recordset>()->Fields()->Item(name)->Value();
  }
  void load() {
    // Mode 3 is the record's tab, the mode in which SetElement hands the grid's rows to the row
    // object. It is set before Load and has to be set again on a fresh definition.
    definition.SetMode(3);
    ASSERT_EQ(definition.Load(1), S_OK);
  }
  // The grid field's rows opened for the row, then its editor bound and
  // loaded.
  template <class T>
  T& editor(const wchar_t* name, IUnknown* row, bool readOnly = false) {
    // Follows the order the editors rely on: rows opened, field bound, row object given, read-only
    // state set, editor attached to the page, and only then the grid built by LoadValue.
    // SetElement must follow SetField because it works on the field's rows.
    auto f = definition.FindFieldByName(name);
    EXPECT_TRUE(f);
    auto* grid = FieldAs<IFactoryObjectFieldGrid>(f);
    EXPECT_TRUE(grid);
    grid->OpenGridData(com::ComPtr<IUnknown>(row).query<IFactoryObjectData>().get());
    auto e = CreateFieldEditor(*f);
    EXPECT_TRUE(e);
    e->SetField(f.get());
    e->SetElement(row);
    e->SetReadOnly(readOnly);
    // The number of editors made so far serves as the position on the page, so two editors on one
    // page get different positions. It starts at 0 again after editors.clear().
    e->AttachToPage(&page, static_cast<int>(editors.size()));
    e->LoadValue();
    // The vector takes ownership before the reference is returned. It stores pointers, so adding
    // further editors leaves earlier references valid; clearing it ends them.
    editors.push_back(std::move(e));
    auto* typed = dynamic_cast<T*>(editors.back().get());
    EXPECT_TRUE(typed);
    return *typed;
  }
  // Gives one shown column from top to bottom as text, which lets a test compare content and row
  // order in a single check.
  static std::vector<std::wstring> texts(CBaseGrid* grid, int column) {
    std::vector<std::wstring> out;
    for (int r = 0; r < grid->GetDataRowCount(); ++r) out.push_back(grid->GetCellValue(r, column).to_wstring());
    return out;
  }

  // Members are destroyed in reverse order: editors, definition, page, window. Keep the
  // declarations in this order, since the editors point at the definition's fields and sit on the
  // page, and the page sits in the window.
  CPtxDialog window{ui::DialogTemplate{L"Obiekt", RECT{0, 0, 600, 400}, {}}};
  GridPage page;
  CFactoryObjectDefinition definition;
  std::vector<std::unique_ptr<CFactoryObjectFieldBaseDlg>> editors;
};

TEST_F(GridEditors, TheColumnsComeFromTheRowsWithTheCellsOfEachGridKind) {
  // The list field asks for four lines and a summary, while the edit field leaves both out. The
  // height and summary checks below rest on this difference.
  grid_field(1, 14, L"Lista", L", fop_Wiersze, fop_Podsumowanie", L", 4, 1");
  grid_field(2, 15, L"Edycja");
  load();
  auto row = record();
  auto& list = editor<CFactoryObjectFieldGridDlg>(L"Lista", row.get());
  auto& edit = editor<CFactoryObjectFieldEditGridDlg>(L"Edycja", row.get());

  // One row of expectations per kind of grid. The two editors are different classes, so the table
  // carries a pointer to the common base and one to the columns.
  struct Expect {
    CFactoryObjectFieldBaseDlg* editor;
    const std::vector<CBroColInfo>* columns;
    LONG boolKind;
    const wchar_t* boolFormat;
    const wchar_t* boolParams;
    LONG boolControl;
  };
  const Expect cases[] = {
      {&list, &list.GetColumns(), bftStatus, brel_lpszStatusBoolNieTak, L"cx=15\ncy=15\nval=0\n1", 46},
      {&edit, &edit.GetColumns(), bftBool, brel_lpszStatusBoolPlusMinus, L"", 0},
  };
  for (const Expect& c : cases) {
    const auto& cols = *c.columns;
    // Stops the test here on a wrong count, because the lines below index the columns without a
    // check.
    ASSERT_EQ(cols.size(), 4u);
    EXPECT_EQ(cols[0].bAvailable, 0) << "the key is never shown";
    EXPECT_STREQ(cols[1].lpszExpression, L"g_Nazwa");
    EXPECT_EQ(cols[1].nKind, bftText);
    EXPECT_EQ(cols[2].nKind, c.boolKind);
    // Compares the characters, not the addresses; the column records point to texts held
    // elsewhere.
    EXPECT_STREQ(cols[2].lpszFormat, c.boolFormat);
    EXPECT_STREQ(cols[2].lpszControl, c.boolParams);
    EXPECT_EQ(cols[2].nControlId, c.boolControl);
    EXPECT_EQ(cols[3].nKind, bftDateEdit) << "a date column takes typed dates";
    EXPECT_TRUE(c.editor->IsLoaded());
  }
  // The container in place of 1387 with the field's rows, one per row.
  CBaseGrid* grid = list.GetContainer().GetGrid();
  ASSERT_TRUE(grid && grid->IsWindow());
  // The grid answers to the control id of the placeholder it replaced, so code that looks the
  // field's control up by that id finds the grid.
  EXPECT_EQ(list.GetDlgItem(IDC_FIELD_VALUE), grid);
  EXPECT_EQ(texts(grid, 0), (std::vector<std::wstring>{L"jeden", L"dwa", L"trzy"}));
  EXPECT_EQ(grid->GetCellValue(0, 1).to_wstring(), L"tak");
  EXPECT_EQ(grid->GetCellValue(1, 1).to_wstring(), L"nie");
  EXPECT_TRUE(list.GetContainer().GetSummaryGrid());
  EXPECT_FALSE(edit.GetContainer().GetSummaryGrid());
  EXPECT_FALSE(list.GetContainer().GetUseTimer());
  EXPECT_EQ(list.GetConfigKey(), L"FO.Grid.KLUCZ.Pozycje");
  EXPECT_EQ(list.GetContainer().GetConfigName(), L"FO.Grid.KLUCZ.Pozycje");
  // Four lines: 60 taller than the template's 102.
  RECT r{};
  list.GetWindowRect(&r);
  // A line is 18 + 2 = 20 high. The template already has room for one line, so four lines add 3 *
  // 20 = 60, and 102 + 60 = 162.
  EXPECT_EQ(r.bottom - r.top, 162);
  EXPECT_EQ(list.GetLineHeight(), 20);
  // The row object holds both grids' rows to save them.
  auto* state = record_state(row.get());
  ASSERT_TRUE(state);
  auto* field = FieldAs<IFactoryObjectFieldGrid>(definition.FindFieldByName(L"Lista"));
  // Compares addresses: the record must hold the very recordset the field has open, since a copy
  // would miss the cells changed later in the grid.
  EXPECT_EQ(state->grid_rows[L"Lista"].get(), static_cast<IUnknown*>(field->GetRecordset().get()));
  EXPECT_TRUE(state->grid_rows.count(L"Edycja"));
  // A second load builds nothing again.
  list.LoadValue();
  EXPECT_EQ(grid, list.GetContainer().GetGrid());
}

TEST_F(GridEditors, TheEditGridTakesDatesInTheUsersFormAndCommitsTheTypedCellOnSave) {
  grid_field(2, 15, L"Edycja");
  load();
  auto row = record();
  auto& edit = editor<CFactoryObjectFieldEditGridDlg>(L"Edycja", row.get());
  CFactoryObjectEditGrid& grid = edit.GetEditGrid();
  ASSERT_EQ(edit.GetContainer().GetGrid(), &grid);
  db::Recordset* rows = edit.GetContainer().GetMainRecordset();
  // Finds the row by its key, on a clone, so the search leaves the position of the container's
  // recordset alone. An id that is not found gives an empty value.
  auto date_of = [&](LONG id) {
    auto rs = rows->Clone();
    for (rs->MoveFirst(); !rs->EndOfFile(); rs->MoveNext())
      if (rs->Fields()->Item(L"g_Id")->Value().to_wstring() == std::to_wstring(id))
        return rs->Fields()->Item(L"g_Data")->Value();
    return Variant();
  };
  struct Case {
    const wchar_t* typed;
    HRESULT result;
    DATE stored;  // 0: unchanged
  };
  // The order counts. The cases all type into the same cell, and the last accepted one, 2026-12-19
  // 8:05, is what the end of the test expects in the table. The second case shows that spaces
  // around the text are dropped, that the day comes before the month and that the year 26 means
  // 2026.
  const Case cases[] = {
      {L"19-12-2026", S_OK, Date(2026, 12, 19)},      // the fixed forms refuse it
      {L"  5/1/26 ", S_OK, Date(2026, 1, 5)},
      {L"2026-12-19 8:05", S_OK, Date(2026, 12, 19, 8, 5)},
      {L"31.02.2026", S_FALSE, 0},                    // no such day
      {L"jutro", S_FALSE, 0},
  };
  for (const Case& c : cases) {
    const Variant before = date_of(1);
    EXPECT_EQ(grid.UserSetCell(0, 4, c.typed), c.result) << ui::Utf8(c.typed);
    const Variant after = date_of(1);
    // Zero can mark "unchanged" because as a DATE it is midnight of 30 December 1899, which no
    // case here expects.
    if (c.stored == 0) {
      EXPECT_EQ(after.to_wstring(), before.to_wstring()) << ui::Utf8(c.typed);
      continue;
    }
    Variant d;
    // The edit grid hands the date over as a plain number, so the value is converted before it is
    // compared and the check does not depend on the type the column returns.
    ASSERT_EQ(VariantChangeType(&d, &after, 0, VT_DATE), S_OK) << ui::Utf8(c.typed);
    EXPECT_DOUBLE_EQ(d.date, c.stored) << ui::Utf8(c.typed);
  }
  // The two refused texts at the end of the table must not stay behind as cells waiting to be
  // stored.
  EXPECT_TRUE(grid.GetPendingCells().empty());

  // A text still being typed is committed by the page's save.
  grid.TypeInCell(1, 2, L"zmienione");
  Variant name;
  // While the text is being typed it is not yet in the row, so the row still gives the old name.
  // SaveValue is the step that moves it there.
  grid.GetValueFromRow(1, L"g_Nazwa", &name);
  EXPECT_EQ(name.to_wstring(), L"dwa");
  edit.SaveValue();
  grid.GetValueFromRow(1, L"g_Nazwa", &name);
  EXPECT_EQ(name.to_wstring(), L"zmienione");
  EXPECT_FALSE(grid.GetCurrentCellText());
  // The field writes the rows.
  FieldAs<IFactoryObjectField>(definition.FindFieldByName(L"Edycja"))->SaveData(row.get());
  // Saving has two stages: SaveValue puts the typed text into the open rows, and SaveData writes
  // those rows to the table. Reading through the connection checks the second stage.
  auto rs = connection->Execute(L"select g_Nazwa, g_Data from tst_Grid where g_Id = 2");
  EXPECT_EQ(rs->Fields()->Item(LONG{0})->Value().to_wstring(), L"zmienione");
  rs = connection->Execute(L"select g_Data from tst_Grid where g_Id = 1");
  Variant stored = rs->Fields()->Item(LONG{0})->Value(), d;
  ASSERT_EQ(VariantChangeType(&d, &stored, 0, VT_DATE), S_OK);
  EXPECT_DOUBLE_EQ(d.date, Date(2026, 12, 19, 8, 5));
}

TEST_F(GridEditors, AReadOnlyEditGridScrollsButRefusesEveryCell) {
  grid_field(2, 15, L"Edycja");
  load();
  auto row = record();
  auto& edit = editor<CFactoryObjectFieldEditGridDlg>(L"Edycja", row.get(), true);
  CFactoryObjectEditGrid& grid = edit.GetEditGrid();
  EXPECT_TRUE(grid.IsGridReadOnly());
  EXPECT_TRUE(grid.IsWindowEnabled()) << "the grid stays usable";
  // Moving to another row is allowed, because only editing is refused. That is why the window
  // stays enabled instead of being disabled as a whole.
  EXPECT_TRUE(grid.SetCurrentRow(2));
  EXPECT_EQ(grid.UserSetCell(0, 2, L"inne"), S_FALSE);
  // Tries the second way into a cell. Typing must not start, which leaves SaveValue with nothing
  // to commit and no refusal to raise.
  grid.TypeInCell(0, 2, L"inne");
  edit.SaveValue();
  auto rs = connection->Execute(L"select g_Nazwa from tst_Grid where g_Id = 1");
  EXPECT_EQ(rs->Fields()->Item(LONG{0})->Value().to_wstring(), L"jeden");
  // SaveData is not called here, so an unchanged table alone would not prove much. The open row is
  // checked as well.
  Variant name;
  grid.GetValueFromRow(0, L"g_Nazwa", &name);
  EXPECT_EQ(name.to_wstring(), L"jeden");
}

// The element's index is the number of elements - 1 - (id - 32679). With five elements, 32679
// gives 4 (the last one), 32683 gives 0 (the first), and 32684 gives -1, so nothing is sent. An id
// within the command range but beyond the elements added is ignored.
TEST_F(GridEditors, ContextCommandsCountBackFromTheLastExtraElement) {
  grid_field(1, 14, L"Lista");
  load();
  auto row = record();
  auto* state = record_state(row.get());
  auto& list = editor<CFactoryObjectFieldGridDlg>(L"Lista", row.get());
  for (const wchar_t* e : {L"pierwszy", L"drugi", L"trzeci", L"czwarty", L"piąty"})
    list.GetContainer().AddContextMenuElement(e);
  // Without extensions nothing is asked.
  list.SendCommand(32679);
  EXPECT_TRUE(state->events.empty());
  // Switched on only after the command above was sent, so the same id is seen first without and
  // then with extensions.
  state->extensions = true;
  struct Case {
    UINT id;
    const wchar_t* element;  // null: nothing happens
  };
  const Case cases[] = {{32679, L"piąty"}, {32680, L"czwarty"}, {32683, L"pierwszy"},
                        {32684, nullptr},  {33678, nullptr},    {33679, nullptr}};
  for (const Case& c : cases) {
    state->events.clear();
    list.SendCommand(c.id);
    if (!c.element) {
      EXPECT_TRUE(state->events.empty()) << c.id;
      continue;
    }
    // Must stop on a wrong count, since the next lines read the first event.
    ASSERT_EQ(state->events.size(), 1u) << c.id;
    EXPECT_EQ(state->events[0].slot, 18);
    EXPECT_EQ(state->events[0].field, L"Lista");
    EXPECT_EQ(state->events[0].action, c.element) << c.id;
  }
}

TEST_F(GridEditors, MovingToAnotherRowOrSortingRecalculatesTheFieldsThatFollowEvent64) {
  grid_field(1, 14, L"Lista");
  // The masks differ only in the bit tested: 64 follows the grid's row and sort changes, while 32
  // does not and serves as the control.
  computed(2, L"Max", L"d_Max", 64);
  computed(3, L"Inne", L"d_Inne", 32);
  load();
  auto row = record();
  auto& list = editor<CFactoryObjectFieldGridDlg>(L"Lista", row.get());
  CBaseGrid* grid = list.GetContainer().GetGrid();
  // The grid's first fill told the fields already.
  EXPECT_EQ(column(row.get(), L"d_Max").to_wstring(), L"3");
  // Each insert raises the highest id by one without touching the grid. The value can reach 4 only
  // if picking a row recalculates it, and 5 only if sorting does.
  exec(L"INSERT INTO tst_Grid VALUES (4, N'cztery', 0, NULL)");
  grid->UserPickRow(1);
  EXPECT_EQ(column(row.get(), L"d_Max").to_wstring(), L"4");
  EXPECT_TRUE(column(row.get(), L"d_Inne").is_empty_or_null()) << "a field without 64 in its mask stays";
  exec(L"INSERT INTO tst_Grid VALUES (5, N'pięć', 0, NULL)");
  ASSERT_EQ(list.GetContainer().SortByColumn(2, false), S_OK);
  EXPECT_EQ(column(row.get(), L"d_Max").to_wstring(), L"5");
  // Names in descending order. Rows 4 and 5 are absent because sorting rearranges the rows already
  // open and does not query them again.
  EXPECT_EQ(texts(grid, 0), (std::vector<std::wstring>{L"trzy", L"jeden", L"dwa"}));
}

TEST_F(GridEditors, TheListGridsRequeryOnTheirMessageAndTheEditGridDoesNot) {
  grid_field(1, 14, L"Lista");
  grid_field(2, 15, L"Edycja");
  load();
  auto row = record();
  auto& list = editor<CFactoryObjectFieldGridDlg>(L"Lista", row.get());
  auto& edit = editor<CFactoryObjectFieldEditGridDlg>(L"Edycja", row.get());
  // Inserted after both grids were filled, so a grid shows four rows only if it queried again.
  exec(L"INSERT INTO tst_Grid VALUES (4, N'cztery', 0, NULL)");
  EXPECT_EQ(list.SendMessage(WM_FIELD_GRID_REQUERY), 0);
  EXPECT_EQ(edit.SendMessage(WM_FIELD_GRID_REQUERY), 0);
  EXPECT_EQ(list.GetContainer().GetGrid()->GetDataRowCount(), 4);
  // The edit grid also answers 0, so the result of the message does not tell whether a query ran;
  // the row count does.
  EXPECT_EQ(edit.GetContainer().GetGrid()->GetDataRowCount(), 3);
  // The requeried rows are the field's: the row object is told of nothing new,
  // the container reads them.
  auto* field = FieldAs<IFactoryObjectFieldGrid>(definition.FindFieldByName(L"Lista"));
  // The container and the field must share one recordset after the re-query. Otherwise the field
  // would save rows other than those on screen.
  EXPECT_EQ(list.GetContainer().GetMainRecordset(), field->GetRecordset().get());
  // The repaint message and the first redraw.
  EXPECT_EQ(list.GetRepaintCount(), 0);
  EXPECT_EQ(list.SendMessage(WM_FIELD_GRID_REPAINT), 0);
  EXPECT_EQ(list.GetRepaintCount(), 1);
  list.NotifyChanged();
  list.NotifyChanged();
  EXPECT_EQ(list.GetRepaintCount(), 2) << "only the first notice redraws";
}

TEST_F(GridEditors, TheStoredLayoutIsAppliedToTheNextGrid) {
  grid_field(1, 14, L"Lista");
  load();
  auto row = record();
  auto& first = editor<CFactoryObjectFieldGridDlg>(L"Lista", row.get());
  // Column ids count from 1 here, but the columns vector is indexed from 0: id 3 is cols[2] and id
  // 2 is cols[1] in the checks below.
  ASSERT_EQ(first.GetContainer().ShowColumn(3, false), S_OK);
  ASSERT_EQ(first.GetContainer().SetColumnWidth(2, 240), S_OK);
  auto def = connection->Execute(L"select * from fo_Pole where fop_Id = 1");
  com::ComPtr<db::Recordset> definitionRow = db::Recordset::Create();
  // With a client cursor and batch locking, Update keeps the change in the recordset and only
  // UpdateBatch writes it to fo_Pole. Without that second call the next definition would read the
  // old layout.
  definitionRow->CursorLocation(db::adUseClient);
  definitionRow->Open(L"select * from fo_Pole where fop_Id = 1", connection.get(), db::adOpenStatic,
                      db::adLockBatchOptimistic, db::adCmdText);
  first.StoreGridLayout(definitionRow.get());
  definitionRow->Update();
  definitionRow->UpdateBatch(db::adAffectAll);

  // A new window: the definition read again, its layout applied.
  editors.clear();
  definition = CFactoryObjectDefinition();
  load();
  auto& second = editor<CFactoryObjectFieldGridDlg>(L"Lista", row.get());
  const auto& cols = second.GetColumns();
  ASSERT_EQ(cols.size(), 4u);
  EXPECT_EQ(cols[2].bShown, 0) << "the hidden column stays hidden";
  EXPECT_EQ(cols[1].nWidth, 240);
  // Two of the four columns remain: the key is left out and g_Flaga is hidden.
  EXPECT_EQ(second.GetContainer().GetGrid()->GetColumnCount(), 2);
}

// ---------------------------------------------------------------- sub-row editors

// The sub-row editor of type 16 with its row commands counted.
class CountingSubRows : public CFactoryObjectFieldSubtypeGridDlg {
 public:
  int added = 0, edited = 0, deleted = 0;

 protected:
  // Replacing the three Run methods keeps the commands from reaching the real sub-row grid, so the
  // counters show only what the editor let through.
  void RunAddSubRow() override { ++added; }
  void RunEditSubRow() override { ++edited; }
  void RunDeleteSubRow() override { ++deleted; }
};

// A row object whose sub-types have handlers.
class SubtypeRow final : public com::Object<IFactoryObjectSubtypeHost, IFactoryObjectSubtypeHandler, IFactoryObjectData> {
 public:
  // One object plays the host, the handler and the row's data. It records the sub-type id it was
  // asked for and the rows it was given, and the rest of its methods give fixed answers. It offers
  // no extension events, which lets a test see the editor work without them.
  LONG asked = 0;
  com::ComPtr<IUnknown> rows;
  HRESULT GetSubtypeHandler(LONG id, IFactoryObjectSubtypeHandler** handler) override {
    asked = id;
    *handler = static_cast<IFactoryObjectSubtypeHandler*>(this);
    // The pointer goes out through an out parameter, so the caller receives its own reference and
    // releases it later.
    AddRef();
    return S_OK;
  }
  HRESULT GetSubObject(LONG, IUnknown**) override { return E_NOTIMPL; }
  HRESULT AddSubObject(IUnknown*) override { return E_NOTIMPL; }
  HRESULT CreateSubObject(IUnknown**) override { return E_NOTIMPL; }
  HRESULT SetRows(IUnknown* r) override {
    rows = r;
    return S_OK;
  }
  HRESULT SetGridRecordset(BSTR, IUnknown*) override { return S_OK; }
  HRESULT SetFieldWindow(BSTR, HWND) override { return S_OK; }
  HRESULT SetMainObject(LONG, LONG) override { return S_OK; }
  HRESULT GetErrorColumn(BSTR*) override { return E_NOTIMPL; }
  HRESULT SetOwner(IUnknown*) override { return S_OK; }
  HRESULT GetMainObject(IUnknown** o) override {
    *o = nullptr;
    return S_OK;
  }
  HRESULT IsUntouched(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT GetParentData(IFactoryObjectData** p) override {
    *p = nullptr;
    return S_OK;
  }
  HRESULT GetSubtypeRowData(BSTR, LONG, IFactoryObjectData** r) override {
    *r = nullptr;
    return S_OK;
  }
  HRESULT GetFieldValueAsSql(BSTR, BSTR*) override { return E_NOTIMPL; }
  HRESULT FieldChanged(BSTR) override { return S_OK; }
  HRESULT MainObjectFieldChanged(BSTR, BSTR) override { return S_OK; }
  HRESULT ComputedValueChanged(BSTR) override { return S_OK; }
  HRESULT IsSubtypeAffected(BSTR, VARIANT_BOOL* a) override {
    *a = VARIANT_FALSE;
    return S_OK;
  }
  HRESULT PrepareFieldChange() override { return S_OK; }
  HRESULT Reset() override { return S_OK; }
};

// Adds a second definition, POZ, whose fields describe the sub-rows, and puts a grid of type 16
// and one of type 17 for it on the first definition's tab. SetUp already calls load, so a test
// that changes the definition tables has to replace the definition and load again.
class SubRowEditors : public GridEditors {
 protected:
  void SetUp() override {
    GridEditors::SetUp();
    exec(L"CREATE TABLE fo_Poz (p_Id int PRIMARY KEY, fo_ObiektGlownyId int, fo_ObiektGlownyTyp int,"
         L" p_Nazwa nvarchar(50), p_Ilosc int, p_Etykieta nvarchar(20), p_Link nvarchar(20), p_Numer nvarchar(20),"
         L" p_Ukryta nvarchar(20), p_Obca int)");
    exec(L"INSERT INTO fo_ObiektDefinicja (fod_Id, fod_Identyfikator, fod_Tabela, fod_KolumnaId)"
         L" VALUES (2, N'POZ', N'fo_Poz', N'p_Id')");
    exec(L"INSERT INTO fo_Zakladka VALUES (20, 2, N'Pozycja', 1)");
    struct F {
      LONG id, type;
      const wchar_t *name, *column;
      LONG module;
    };
    // Nazwa and Ilosc are the fields that end up shown. Etykieta, Link and Numer have types
    // without a grid cell. Ukryta has the same type as Nazwa and differs in its module value 2: it
    // gets a caption but stays hidden. The table's column p_Obca has no field at all.
    const F fields[] = {{11, 0, L"Nazwa", L"p_Nazwa", 1},    {12, 1, L"Ilosc", L"p_Ilosc", 0},
                        {13, 5, L"Etykieta", L"p_Etykieta", 1}, {14, 8, L"Link", L"p_Link", 1},
                        {15, 9, L"Numer", L"p_Numer", 1},       {16, 0, L"Ukryta", L"p_Ukryta", 2}};
    for (const F& f : fields)
      exec(L"INSERT INTO fo_Pole (fop_Id, fop_IdZakladki, fop_Kolejnosc, fop_Typ, fop_Nazwa, fop_NazwaGrid,"
           L" fop_Kolumna, fop_WidocznoscModul) VALUES (" + std::to_wstring(f.id) + L", 20, " +
           std::to_wstring(f.id) + L", " + std::to_wstring(f.type) + L", N'" + f.name + L"', N'" + f.name +
           L" w siatce', N'" + f.column + L"', " + std::to_wstring(f.module) + L")");
    // The text POZ ties the grid to its sub-type: it matches fod_Identyfikator of definition 2.
    exec(L"INSERT INTO fo_Pole (fop_Id, fop_IdZakladki, fop_Kolejnosc, fop_Typ, fop_Nazwa, fop_PozycjaIdent, fop_GridCfg)"
         L" VALUES (1, 10, 1, 16, N'Pozycje', N'POZ', N'poz')");
    exec(L"INSERT INTO fo_Pole (fop_Id, fop_IdZakladki, fop_Kolejnosc, fop_Typ, fop_Nazwa, fop_PozycjaIdent, fop_GridCfg)"
         L" VALUES (2, 10, 2, 17, N'PozycjeEd', N'POZ', N'poz')");
    load();
  }
  // The type-16 editor with counted commands over a row object.
  CountingSubRows& counting(IUnknown* row, bool readOnly) {
    // Takes the same steps as editor(), but builds the counting class directly, because
    // CreateFieldEditor would make the ordinary one. The rows are opened without a record, so a
    // row object with almost no data behind it will do.
    auto f = definition.FindFieldByName(L"Pozycje");
    FieldAs<IFactoryObjectFieldGrid>(f)->OpenGridData(nullptr);
    auto e = std::make_unique<CountingSubRows>();
    e->SetField(f.get());
    e->SetElement(row);
    e->SetReadOnly(readOnly);
    e->AttachToPage(&page, static_cast<int>(editors.size()));
    e->LoadValue();
    editors.push_back(std::move(e));
    return static_cast<CountingSubRows&>(*editors.back());
  }
};

TEST_F(SubRowEditors, OnlyTheSubTypesFieldsWithACellAreShownUnderTheirGridCaptions) {
  auto row = record();
  // Switched on before the editors are made, because SetElement is where an editor fetches the row
  // object's events.
  record_state(row.get())->extensions = true;
  for (const wchar_t* name : {L"Pozycje", L"PozycjeEd"}) {
    auto f = definition.FindFieldByName(name);
    FieldAs<IFactoryObjectFieldGrid>(f)->OpenGridData(nullptr);
    auto e = CreateFieldEditor(*f);
    e->SetField(f.get());
    e->SetElement(row.get());
    e->AttachToPage(&page, static_cast<int>(editors.size()));
    e->LoadValue();
    const std::vector<CBroColInfo>* cols = nullptr;
    if (auto* l = dynamic_cast<CFactoryObjectFieldSubtypeGridDlg*>(e.get())) cols = &l->GetColumns();
    if (auto* ed = dynamic_cast<CFactoryObjectFieldSubtypeEditGridDlg*>(e.get())) cols = &ed->GetColumns();
    ASSERT_TRUE(cols) << ui::Utf8(name);
    std::map<std::wstring, const CBroColInfo*> by;
    for (const auto& c : *cols) by[c.lpszExpression] = &c;
    struct Expect {
      const wchar_t* column;
      bool shown;
      const wchar_t* caption;
    };
    // A null caption means that caption and width are not checked. Ukryta has one although it is
    // hidden, which shows that captions are set apart from visibility.
    const Expect expect[] = {{L"p_Id", false, nullptr},         {L"fo_ObiektGlownyId", false, nullptr},
                             {L"p_Nazwa", true, L"Nazwa w siatce"}, {L"p_Ilosc", true, L"Ilosc w siatce"},
                             {L"p_Etykieta", false, nullptr},   {L"p_Link", false, nullptr},
                             {L"p_Numer", false, nullptr},      {L"p_Ukryta", false, L"Ukryta w siatce"},
                             {L"p_Obca", false, nullptr}};
    for (const Expect& x : expect) {
      // Must stop here: looking up a missing name in the map would insert a null pointer, and the
      // next line would follow it.
      ASSERT_TRUE(by.count(x.column)) << ui::Utf8(x.column);
      const CBroColInfo& c = *by[x.column];
      EXPECT_EQ(c.bShown != 0, x.shown) << ui::Utf8(name) << " " << ui::Utf8(x.column);
      if (x.caption) {
        EXPECT_STREQ(c.lpszCaption, x.caption);
        EXPECT_EQ(c.nWidth, 50);
      }
    }
    EXPECT_STREQ(by[L"p_Ilosc"]->lpszFormat, szFormatCy0Dec) << "whole numbers";
    EXPECT_EQ(by[L"p_Nazwa"]->nFlag1, 1);
    EXPECT_EQ(by[L"p_Ilosc"]->nFlag1, 0);
    editors.push_back(std::move(e));
  }
  auto& list = dynamic_cast<CFactoryObjectFieldSubtypeGridDlg&>(*editors[0]);
  EXPECT_TRUE(list.GetEvents()) << "the row object's extension events for the sub-row grid";
  ASSERT_TRUE(list.GetSubtypeHandler()) << "the record's handler of the sub-type";
  EXPECT_EQ(list.GetSubRows()->GetSubtypeHandler(), list.GetSubtypeHandler()) << "handed to the sub-row grid";
  EXPECT_EQ(list.GetSubRows()->GetEvents(), list.GetEvents());
  EXPECT_EQ(list.GetSubRows()->GetFieldName(), list.GetField()->GetName());
  EXPECT_EQ(list.GetContainer().GetGrid(), list.GetSubRowGrid()) << "the sub-row grid is the container's";
  EXPECT_EQ(list.GetContainer().GetViewAppendCommand(), static_cast<UINT>(kSubRowEditCode));
  // The two kinds use different templates. The one for type 16 has the add, edit and delete links,
  // while type 17 uses the plain one.
  EXPECT_EQ(list.GetTemplateName(), L"IDD_FACTORY_FIELD_GRID_EX");
  EXPECT_TRUE(list.GetDlgItem(IDC_SUBROW_ADD));
  EXPECT_EQ(dynamic_cast<CFactoryObjectFieldSubtypeEditGridDlg&>(*editors[1]).GetTemplateName(),
            L"IDD_FACTORY_FIELD_GRID");
}

TEST_F(SubRowEditors, TheHandlerOfTheSubTypeIsAskedForAndGivenTheSubRows) {
  auto row = com::make<SubtypeRow>();
  // The object has several interfaces, each with its own IUnknown base, so the cast picks one of
  // them to make the conversion unambiguous.
  auto& e = counting(static_cast<IFactoryObjectSubtypeHost*>(row.get()), false);
  // The field stores only the text POZ. The editor must turn it into the id of that definition, 2,
  // before it asks the host.
  EXPECT_EQ(row->asked, 2) << "the sub-type's definition id";
  EXPECT_EQ(e.GetSubtypeHandler(), static_cast<IFactoryObjectSubtypeHandler*>(row.get()));
  auto* field = FieldAs<IFactoryObjectFieldGrid>(definition.FindFieldByName(L"Pozycje"));
  EXPECT_EQ(row->rows.get(), static_cast<IUnknown*>(field->GetRecordset().get()));
  EXPECT_FALSE(e.GetEvents()) << "a row object without extension events";
}

TEST_F(SubRowEditors, RowCommandsReachTheSubRowGridOnlyWhileTheEditorMayChange) {
  auto row = record();
  for (bool readOnly : {false, true}) {
    auto& e = counting(row.get(), readOnly);
    // The links, the container's notifications and the view-menu command.
    e.GetDlgItem(IDC_SUBROW_ADD)->NotifyParent(HLN_CLICKED);
    e.GetDlgItem(IDC_SUBROW_EDIT)->NotifyParent(HLN_CLICKED);
    e.GetDlgItem(IDC_SUBROW_DELETE)->NotifyParent(HLN_CLICKED);
    ui::CWnd* grid = e.GetDlgItem(IDC_FIELD_VALUE);
    ASSERT_TRUE(grid);
    grid->NotifyParent(kSubRowAddCode);
    grid->NotifyParent(kSubRowEditCode);
    grid->NotifyParent(kSubRowDeleteCode);
    e.SendCommand(static_cast<UINT>(kSubRowEditCode));
    const int want = readOnly ? 0 : 1;
    // Add and delete each come by two routes, link and notification, which makes 2. Edit has the
    // view-menu command as a third, which makes 3. A read-only editor lets none through, so the
    // expected counts become 0.
    EXPECT_EQ(e.added, 2 * want) << "read-only " << readOnly;
    EXPECT_EQ(e.edited, 3 * want) << "read-only " << readOnly;
    EXPECT_EQ(e.deleted, 2 * want) << "read-only " << readOnly;
  }
}

TEST_F(SubRowEditors, AReadOnlyEditorAddsEditsAndDeletesNoSubRowThroughItsGrid) {
  // A sub-row belongs to its record by id and type together. The row inserted next carries 7 and
  // 701, so the definition of record 7 needs type 701 for the grids to find it.
  exec(L"UPDATE fo_ObiektDefinicja SET fod_Typ = 701 WHERE fod_Id = 1");
  exec(L"INSERT INTO fo_Poz (p_Id, fo_ObiektGlownyId, fo_ObiektGlownyTyp, p_Nazwa, p_Ilosc) VALUES (1, 7, 701, N'śruba', 3)");
  db::reserve_ids(*connection, L"fo_Poz", 1);
  // SetUp loaded the definition before its type was changed, so it is read again.
  definition = CFactoryObjectDefinition();
  load();
  auto row = record();
  auto* state = host::customtabs::record_state(row.get());
  ASSERT_TRUE(state);
  state->extensions = true;
  // The grids list the record's sub-rows.
  for (const wchar_t* name : {L"Pozycje", L"PozycjeEd"}) definition.FindFieldByName(name)->AttachMainObject(row.get(), nullptr);
  // Counted from 1 in the table's column order: p_Id, fo_ObiektGlownyId, fo_ObiektGlownyTyp,
  // p_Nazwa.
  constexpr LONG cNazwa = 4;
  // The read-only pass runs first because it must leave the single sub-row alone. The editable
  // pass then changes, appends and deletes.
  for (bool readOnly : {true, false}) {
    SCOPED_TRACE(readOnly ? "read-only" : "editable");
    ui::testing::ScriptedUser user;  // no window may open
    state->events.clear();
    auto& list = editor<CFactoryObjectFieldSubtypeGridDlg>(L"Pozycje", row.get(), readOnly);
    auto& edit = editor<CFactoryObjectFieldSubtypeEditGridDlg>(L"PozycjeEd", row.get(), readOnly);
    ASSERT_EQ(list.GetSubRowGrid()->GetDataRowCount(), 1);
    ASSERT_EQ(edit.GetSubRowGrid()->GetDataRowCount(), 1);
    EXPECT_EQ(list.GetSubRows()->IsReadOnly(), readOnly);
    EXPECT_EQ(edit.GetSubRows()->IsReadOnly(), readOnly);
    auto* handler = host::customtabs::subtype_state(list.GetSubtypeHandler());
    ASSERT_TRUE(handler);
    // Building the editors may already have called the handler. Clearing the list here leaves only
    // the calls made by the commands under test.
    handler->calls.clear();
    auto& cells = dynamic_cast<CFactoryObjectSubtypeEditGrid&>(*edit.GetSubRowGrid());
    const HRESULT typed = cells.UserSetCell(0, cNazwa, L"wkręt");
    // The grid has one row, so index 1 is the empty line after it and typing there appends a
    // sub-row.
    const HRESULT appended = cells.UserSetCell(1, cNazwa, L"nit");
    if (readOnly) {
      // The add link and the container's notice open no window; nothing is
      // typed, appended or deleted, and no extension hears of it.
      list.GetDlgItem(IDC_SUBROW_ADD)->NotifyParent(HLN_CLICKED);
      list.GetDlgItem(IDC_FIELD_VALUE)->NotifyParent(kSubRowAddCode);
      // Gives the delete commands a row to act on. With no current row, an unchanged count would
      // prove nothing.
      list.GetSubRowGrid()->SetCurrentRow(0);
      list.GetDlgItem(IDC_SUBROW_DELETE)->NotifyParent(HLN_CLICKED);
      list.GetDlgItem(IDC_FIELD_VALUE)->NotifyParent(kSubRowDeleteCode);
      // Called on the grid itself, past the editor's own check, to show that the grid refuses too.
      EXPECT_FALSE(cells.OnDeleteRow(0));
      EXPECT_EQ(typed, S_FALSE);
      EXPECT_EQ(appended, S_FALSE);
      EXPECT_EQ(list.GetSubRowGrid()->GetDataRowCount(), 1);
      EXPECT_EQ(edit.GetSubRowGrid()->GetDataRowCount(), 1);
      EXPECT_TRUE(state->events.empty());
      EXPECT_TRUE(handler->calls.empty()) << "no sub-row asked for or made";
    } else {
      EXPECT_EQ(typed, S_OK);
      EXPECT_EQ(appended, S_OK);
      EXPECT_EQ(edit.GetSubRowGrid()->GetDataRowCount(), 2);
      list.GetSubRowGrid()->SetCurrentRow(0);
      list.GetDlgItem(IDC_SUBROW_DELETE)->NotifyParent(HLN_CLICKED);
      EXPECT_EQ(list.GetSubRowGrid()->GetDataRowCount(), 0);
      std::vector<LONG> slots;
      for (const auto& e : state->events) slots.push_back(e.slot);
      // The events are listed in the order they were raised, so this sequence depends on typing,
      // appending and deleting in the order above.
      EXPECT_EQ(slots, (std::vector<LONG>{8, 9, 6, 7, 16, 17}));
    }
  }
}

TEST(UserDates, TheUsersFormsAndTheirRefusals) {
  struct Case {
    const wchar_t* text;
    bool ok;
    int y, m, d, h, min, s;
  };
  // The refusals mark the limits. A date keeps one separator throughout, a year has two or four
  // digits, a day at most two, and minutes need two while hours may have one. Two-digit years turn
  // at 30: 29 is 2029 and 30 is 1930. A time alone falls on 30 December 1899, day zero of DATE.
  // Refused entries leave out the numbers, which are then 0.
  const Case cases[] = {
      {L"19.12.2026", true, 2026, 12, 19, 0, 0, 0},   {L"1.2.2026", true, 2026, 2, 1, 0, 0, 0},
      {L"19-12-2026", true, 2026, 12, 19, 0, 0, 0},   {L"19/12/26", true, 2026, 12, 19, 0, 0, 0},
      {L"1.1.30", true, 1930, 1, 1, 0, 0, 0},         {L"1.1.29", true, 2029, 1, 1, 0, 0, 0},
      {L"2026-12-19", true, 2026, 12, 19, 0, 0, 0},   {L" 29.02.2024 23:59:58 ", true, 2024, 2, 29, 23, 59, 58},
      {L"19.12.2026 8:05", true, 2026, 12, 19, 8, 5, 0}, {L"8:05", true, 1899, 12, 30, 8, 5, 0},
      {L"29.02.2023", false},  {L"31.04.2026", false}, {L"0.1.2026", false},     {L"1.13.2026", false},
      {L"19.12-2026", false},  {L"19.12.202", false},  {L"2026-12-19x", false},  {L"19.12.2026 25:00", false},
      {L"19.12.2026 8:5", false}, {L"", false},        {L"jutro", false},        {L"123.1.2026", false},
  };
  for (const Case& c : cases) {
    // Starts at a value that no accepted case produces, so a refusal that still wrote a result
    // would be noticed.
    DATE got = -1;
    EXPECT_EQ(ParseUserDateTime(c.text, &got), c.ok) << ui::Utf8(c.text);
    if (!c.ok) {
      EXPECT_EQ(got, -1) << "left unchanged";
      continue;
    }
    // Compares calendar parts instead of the floating-point DATE, so rounding in the fraction that
    // holds the time cannot upset the check.
    com::DateParts p;
    ASSERT_TRUE(com::parts_from_date(got, &p));
    EXPECT_EQ(p, (com::DateParts{c.y, c.m, c.d, c.h, c.min, c.s})) << ui::Utf8(c.text);
  }
}

}  // namespace
