/*
 * Checks the time cells as bare controls that show and parse text, then the stored column entries
 * that carry class names, and last the controls at work inside list and edit grids. The grid tests
 * build a recordset, attach a grid to a CListCnt, give the container its columns and then its
 * rows, and read back both the cell's text and the stored field. Tests with a dialog queue the
 * steps of a ScriptedUser first and then call DoModal, which plays them, so whatever a step refers
 * to must live until DoModal returns.
 */
#include "varimo/grid_timecells.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "platform/db/ado.h"
#include "varimo/grid_cnt.h"
#include "varimo/grid_colcfg.h"
#include "platform/ui/testing.h"
#include "varimo/dialog.h"
#include "varimo/grid_testing.h"

using namespace varimo;
using com::Variant;

namespace {

// Runs each value through four controls; the 420-minute one makes the length of the day visible:
// 1230 is 2 d 4 g 30 m at 480 (960 + 270) but 2 d 6 g 30 m at 420 (840 + 390). Currency holds
// ten-thousandths, so 6000000 is 600 minutes.
TEST(TimeCells, ShowMinutesAsTimes) {
  CBroGXTimeStatic hhmm;
  CBroGXTimeDGMStatic dgm;
  CBroGXTimeDGMStatic dgm420(420);
  CBroGXTimeGMStatic gm;
  struct Case {
    Variant value;
    const wchar_t *hhmm, *dgm, *dgm420, *gm;
  };
  const Case cases[] = {
      {Variant::null(), L"", L"", L"", L""},
      {Variant(), L"", L"", L"", L""},
      {Variant(int32_t{0}), L"00:00", L"0 d 0 g 0 m", L"0 d 0 g 0 m", L"0 g 0 m"},
      {Variant(int32_t{90}), L"01:30", L"0 d 1 g 30 m", L"0 d 1 g 30 m", L"1 g 30 m"},
      {Variant(int32_t{1230}), L"20:30", L"2 d 4 g 30 m", L"2 d 6 g 30 m", L"20 g 30 m"},
      {Variant(int32_t{1500}), L"25:00", L"3 d 1 g 0 m", L"3 d 4 g 0 m", L"25 g 0 m"},
      {Variant(int32_t{-90}), L"-01:30", L"-0 d 1 g 30 m", L"-0 d 1 g 30 m", L"-1 g 30 m"},
      {Variant(int16_t{480}), L"08:00", L"1 d 0 g 0 m", L"1 d 1 g 0 m", L"8 g 0 m"},
      // Halves of a minute go away from zero.
      {Variant(89.5), L"01:30", L"0 d 1 g 30 m", L"0 d 1 g 30 m", L"1 g 30 m"},
      {Variant(-89.5), L"-01:30", L"-0 d 1 g 30 m", L"-0 d 1 g 30 m", L"-1 g 30 m"},
      {Variant::currency(6000000), L"10:00", L"1 d 2 g 0 m", L"1 d 3 g 0 m", L"10 g 0 m"},
      {Variant(L"75"), L"01:15", L"0 d 1 g 15 m", L"0 d 1 g 15 m", L"1 g 15 m"},
      // A date: the time of its day (45000.75 is 18:00).
      {Variant::from_date(45000.75), L"18:00", L"2 d 2 g 0 m", L"2 d 4 g 0 m", L"18 g 0 m"},
      {Variant::from_date(45000.0), L"00:00", L"0 d 0 g 0 m", L"0 d 0 g 0 m", L"0 g 0 m"},
      // Not a number: as it stands.
      {Variant(L"abc"), L"abc", L"abc", L"abc", L"abc"},
      {Variant(L""), L"", L"", L"", L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hhmm);
    EXPECT_EQ(hhmm.DisplayText(c.value), c.hhmm);
    EXPECT_EQ(dgm.DisplayText(c.value), c.dgm);
    EXPECT_EQ(dgm420.DisplayText(c.value), c.dgm420);
    EXPECT_EQ(gm.DisplayText(c.value), c.gm);
  }
  EXPECT_EQ(CBroGXTimeDGMStatic(0).GetMinutesPerDay(), 480);
}

// What a cell of each kind makes of a typed text, over a number of minutes
// held before (5) and over a date (2024-03-10 06:00).
TEST(TimeCells, TakeATimeTypedInTheFormTheyShow) {
  const DATE day = 45361.0;  // 2024-03-10
  // A quarter of a day is 06:00, a time that no case types, so a date left alone can be told from
  // one that was changed.
  const Variant number(int32_t{5}), date = Variant::from_date(day + 0.25);
  enum Kind { HHMM, DGM, GM };
  struct Case {
    Kind kind;
    const wchar_t* typed;
    std::optional<int32_t> minutes;  // none: refused
    // Has to be set where minutes is empty, because the refused branch below searches for it.
    const wchar_t* refusal = nullptr;  // a part of the refusal's text
  };
  const Case cases[] = {
      {HHMM, L"01:30", 90},
      {HHMM, L"  25:00 ", 1500},
      {HHMM, L"1:5", 65},
      {HHMM, L"-01:30", -90},
      {HHMM, L"0:00", 0},
      {HHMM, L"1:60", std::nullopt, L"najwyżej 59"},
      {HHMM, L"130", std::nullopt, L"gg:mm"},
      {HHMM, L"1:300", std::nullopt, L"gg:mm"},
      {HHMM, L"a:30", std::nullopt, L"gg:mm"},
      {HHMM, L"1 g 30 m", std::nullopt, L"gg:mm"},
      {HHMM, L"99999999999:00", std::nullopt, L"za długi"},
      {DGM, L"2 d 4 g 30 m", 1230},
      {DGM, L"2d4g30m", 1230},
      {DGM, L"3 D", 1440},
      {DGM, L"1 g 5 m", 65},
      {DGM, L"-0 d 1 g 30 m", -90},
      {DGM, L"0 d 8 g 0 m", std::nullopt, L"dzień pracy (8 g 0 m)"},
      {DGM, L"7 g 75 m", std::nullopt, L"najwyżej 59"},
      {DGM, L"4 g 2 d", std::nullopt, L"2 d 4 g 30 m"},
      {DGM, L"1 d 1 d", std::nullopt, L"2 d 4 g 30 m"},
      {DGM, L"08:00", std::nullopt, L"2 d 4 g 30 m"},
      {DGM, L"5", std::nullopt, L"2 d 4 g 30 m"},
      {DGM, L"9999999 d", std::nullopt, L"za długi"},
      {GM, L"27 g 30 m", 1650},
      {GM, L"45 M", 45},
      {GM, L"100 g", 6000},
      {GM, L"1 d", std::nullopt, L"27 g 30 m"},
      {GM, L"1 g 60 m", std::nullopt, L"najwyżej 59"},
      {GM, L"g m", std::nullopt, L"27 g 30 m"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ui::Utf8(c.typed));
    std::unique_ptr<CGridCellControl> cell = MakeTimeCellControl(
        c.kind == HHMM ? kTimeStaticControl : c.kind == DGM ? kTimeDGMStaticControl : kTimeGMStaticControl);
    Variant v = number;
    const std::wstring why = cell->UserValue(c.typed, &v);
    if (c.minutes) {
      EXPECT_EQ(why, L"");
      ASSERT_EQ(v.vt, VT_I4);
      EXPECT_EQ(v.lVal, *c.minutes);
      // Shown again, the value reads as it was typed in the cell's own form.
      EXPECT_EQ(cell->UserValue(cell->DisplayText(v), &v), L"");
      EXPECT_EQ(v.lVal, *c.minutes);
    } else {
      EXPECT_NE(why.find(c.refusal), std::wstring::npos) << ui::Utf8(why);
      EXPECT_EQ(v, number);
    }
    // Over a date only a time of day is taken, the day kept.
    Variant d = date;
    const std::wstring onDate = cell->UserValue(c.typed, &d);
    // Some texts that are good for a number are refused here: "25:00" and "3 D" (1440) reach past
    // the day, -90 lies before it.
    if (c.minutes && *c.minutes >= 0 && *c.minutes < 1440) {
      EXPECT_EQ(onDate, L"");
      ASSERT_EQ(d.vt, VT_DATE);
      EXPECT_NEAR(static_cast<const VARIANT&>(d).date, day + *c.minutes / 1440.0, 1e-9);
    } else {
      EXPECT_NE(onDate, L"");
      EXPECT_EQ(d, date);
    }
  }
  // An empty text clears a number, never a date; a date before 1899-12-30 keeps its day.
  CBroGXTimeStatic hhmm;
  // -2.5 is noon, day 2 with its time counted away from zero, so typing 18:00 has to give -2.75
  // and not -1.25.
  Variant v = number, d = date, early = Variant::from_date(-2.5);
  EXPECT_EQ(hhmm.UserValue(L"  ", &v), L"");
  EXPECT_TRUE(v.is_empty_or_null());
  EXPECT_EQ(hhmm.UserValue(L"", &d), L"Wpisz godzinę dnia.");
  EXPECT_EQ(d, date);
  EXPECT_EQ(hhmm.UserValue(L"24:00", &d), L"Godzina dnia musi leżeć między 00:00 a 23:59.");
  EXPECT_EQ(d, date);
  EXPECT_EQ(hhmm.UserValue(L"23:59", &d), L"");
  EXPECT_EQ(hhmm.DisplayText(d), L"23:59");
  EXPECT_EQ(hhmm.UserValue(L"18:00", &early), L"");
  EXPECT_NEAR(static_cast<const VARIANT&>(early).date, -2.75, 1e-9);
  EXPECT_EQ(hhmm.DisplayText(early), L"18:00");
  // At a working day of 420 minutes seven hours are a day.
  CBroGXTimeDGMStatic dgm420(420);
  // 420 + 360 + 59 = 839. v is null by now, and a null value takes a number as other values that
  // are no date do.
  EXPECT_EQ(dgm420.UserValue(L"1 d 6 g 59 m", &v), L"");
  EXPECT_EQ(v.lVal, 839);
  EXPECT_NE(dgm420.UserValue(L"7 g", &v).find(L"(7 g 0 m)"), std::wstring::npos);
}

// The lookup goes by the exact name, so a change of case or a trailing space gives 0, an id for
// which MakeTimeCellControl makes nothing.
TEST(TimeCells, ControlsByClassName) {
  const std::pair<const wchar_t*, UINT> names[] = {{L"CBroGXTimeStatic", kTimeStaticControl},
                                                   {L"CBroGXTimeDGMStatic", kTimeDGMStaticControl},
                                                   {L"CBroGXTimeGMStatic", kTimeGMStaticControl},
                                                   {L"cbrogxtimestatic", 0},
                                                   {L"CBroGXTimeStatic ", 0},
                                                   {L"", 0}};
  for (const auto& [name, id] : names) EXPECT_EQ(TimeCellControlId(name), id) << ui::Utf8(name);
  EXPECT_EQ(MakeTimeCellControl(kTimeStaticControl)->DisplayText(Variant(int32_t{61})), L"01:01");
  EXPECT_EQ(MakeTimeCellControl(kTimeDGMStaticControl)->DisplayText(Variant(int32_t{481})), L"1 d 0 g 1 m");
  EXPECT_EQ(MakeTimeCellControl(kTimeGMStaticControl)->DisplayText(Variant(int32_t{61})), L"1 g 1 m");
  EXPECT_EQ(MakeTimeCellControl(0), nullptr);
}

// Gives each test a new connection and an empty entry table, keyed by section, user and column.
// That key is what keeps the entries of two users, or of two sections, apart.
class ColumnEntries : public ::testing::Test {
 protected:
  void SetUp() override {
    con = db::Connection::Create();
    con->Open(L":memory:");
    con->Execute(L"CREATE TABLE vwcg_Kolumna (vwck_Section nvarchar(255) NOT NULL, vwck_User int NOT NULL,"
                 L" vwck_IdKolumny int NOT NULL, vwck_Klasa nvarchar(64) NULL, vwck_Nadpisana bit NOT NULL DEFAULT 0,"
                 L" CONSTRAINT PK_vwcg_Kolumna PRIMARY KEY (vwck_Section, vwck_User, vwck_IdKolumny))",
                 nullptr, db::adCmdText);
  }
  com::ComPtr<db::Connection> con;
};

// Column 3 is saved for two users and under two sections with different contents, so a lookup that
// ignored one part of the key would return the wrong entry.
TEST_F(ColumnEntries, AreKeptPerUserAndConfiguration) {
  EXPECT_TRUE(LoadGridColumnEntries(con.get(), L"Siatka", 1).empty());
  SaveGridColumnEntry(con.get(), L"Siatka", 1, {3, L"CBroGXTimeStatic", false});
  SaveGridColumnEntry(con.get(), L"Siatka", 1, {4, L"CBroGXTimeGMStatic", true});
  SaveGridColumnEntry(con.get(), L"Siatka", 2, {3, L"CBroGXTimeDGMStatic", false});
  // The quote would end the literal if the section were pasted into the SQL as it is; the empty
  // class name is stored as NULL and reads back as "", both checked below.
  SaveGridColumnEntry(con.get(), L"O'Brien", 1, {3, L"", true});
  // A second save of a column changes its entry.
  SaveGridColumnEntry(con.get(), L"Siatka", 1, {4, L"CBroGXTimeDGMStatic", false});
  const std::vector<GridColumnEntry> want1 = {{3, L"CBroGXTimeStatic", false}, {4, L"CBroGXTimeDGMStatic", false}};
  EXPECT_EQ(LoadGridColumnEntries(con.get(), L"Siatka", 1), want1);
  const std::vector<GridColumnEntry> want2 = {{3, L"CBroGXTimeDGMStatic", false}};
  EXPECT_EQ(LoadGridColumnEntries(con.get(), L"Siatka", 2), want2);
  const std::vector<GridColumnEntry> quoted = {{3, L"", true}};
  EXPECT_EQ(LoadGridColumnEntries(con.get(), L"O'Brien", 1), quoted);
  EXPECT_TRUE(con->Execute(L"SELECT vwck_Klasa FROM vwcg_Kolumna WHERE vwck_Section = 'O''Brien'")
                  ->Fields()->Item(LONG{0})->Value().is_empty_or_null());
  EXPECT_EQ(FindGridColumnEntry(want1, 4)->className, L"CBroGXTimeDGMStatic");
  EXPECT_EQ(FindGridColumnEntry(want1, 5), nullptr);
  // An empty section loads as no entries, while saving under one raises E_INVALIDARG, as
  // FailuresAreRaised shows.
  EXPECT_TRUE(LoadGridColumnEntries(con.get(), L"", 1).empty());
}

// Each call is run on its own and must throw; want holds its HRESULT at the same index, with 0 for
// the call where any failure code will do.
TEST_F(ColumnEntries, FailuresAreRaised) {
  const std::function<void()> calls[] = {
      [] { LoadGridColumnEntries(nullptr, L"Siatka", 1); },
      [] { SaveGridColumnEntry(nullptr, L"Siatka", 1, {3, L"x", false}); },
      [&] { SaveGridColumnEntry(con.get(), L"", 1, {3, L"x", false}); },
      [&] {
        // Comes last, since the call before it is meant to fail on its empty section and not on a
        // lost table.
        con->Execute(L"DROP TABLE vwcg_Kolumna", nullptr, db::adCmdText);
        LoadGridColumnEntries(con.get(), L"Siatka", 1);
      },
  };
  const HRESULT want[] = {E_POINTER, E_POINTER, E_INVALIDARG, 0};
  for (size_t i = 0; i < std::size(calls); ++i) {
    try {
      calls[i]();
      ADD_FAILURE() << "call " << i << " raised nothing";
    } catch (const com::com_error& e) {
      if (want[i]) EXPECT_EQ(e.hr(), want[i]) << i;
      else EXPECT_TRUE(FAILED(e.hr())) << i;
    }
  }
}

// A list grid that shows column 2 through a control of its own, counting
// its registrations; with fail set its customisation fails after changing the style.
class MarkGrid : public CListGrid {
 public:
  struct Mark : CGridCellControl {
    std::wstring DisplayText(const VARIANT& v) override { return L"<" + Variant(v).to_wstring() + L">"; }
    std::wstring UserValue(std::wstring_view, Variant*) override { return L"no"; }
  };
  int registrations = 0;
  bool fail = false;
  // Opens the protected base step to the test, past this class's override, so that its error codes
  // can be checked directly.
  HRESULT BaseCustomize(const GridColumnDef& c, ui::CellStyle& s) { return CListGrid::CustomizeListColumn(c, s); }

 protected:
  // 77 is the id that CustomizeListColumn puts into a style; the two must agree for the cell to be
  // shown through Mark.
  void RegisterUserControls() override {
    ++registrations;
    RegisterControl(77, std::make_unique<Mark>());
  }
  // The base goes first, and its failure is passed on before this class touches the style. With
  // fail set the method leaves bold set, and for column 2 the control as well, which lets the test
  // see whether a half-made style is thrown away.
  HRESULT CustomizeListColumn(const GridColumnDef& column, ui::CellStyle& style) override {
    const HRESULT hr = CListGrid::CustomizeListColumn(column, style);
    if (FAILED(hr)) return hr;
    if (column.columnId == 2) style.control = 77;
    if (fail) {
      style.bold = true;
      return E_FAIL;
    }
    return hr;
  }
};

// Runs the same grid with its customisation working and failing. A failure has to cost the column
// its look and no more: loading still returns S_OK and the cell shows the raw 20.
TEST(ListGridCells, ColumnsShowThroughRegisteredControls) {
  auto rs = db::Recordset::Create();
  rs->Fields()->Append(L"Id", db::adInteger);
  rs->Fields()->Append(L"Ile", db::adInteger);
  rs->Open();
  for (int32_t i : {1, 2}) {
    rs->AddNew();
    rs->Fields()->Item(L"Id")->Value(Variant(i));
    rs->Fields()->Item(L"Ile")->Value(Variant(int32_t{i * 10}));
    rs->Update();
  }
  // Width 0 keeps Id loaded but hidden, so shown column 0 is Ile, and its row 1 holds 20.
  const CBroColInfo cols[] = {varimo::testing::Col(1, L"Id", L"Id", bftText, 0), varimo::testing::Col(2, L"Ile", L"Ile", bftText, 50)};
  for (bool fail : {false, true}) {
    SCOPED_TRACE(fail ? "failing customisation" : "customised");
    MarkGrid g;
    g.fail = fail;
    CListCnt cnt;
    cnt.AttachGrid(&g);
    ASSERT_EQ(cnt.SetConfig(&varimo::testing::kList, cols, 2, nullptr, 0, nullptr, nullptr), S_OK);
    ASSERT_EQ(cnt.SetMainRecordset(rs.get()), S_OK);
    ASSERT_EQ(g.GetRowCount(), 2);
    EXPECT_EQ(g.GetCellValue(1, 0).to_wstring(), fail ? L"20" : L"<20>");
    const ui::CellStyle* style = g.GetCellStyle(1, 0);
    EXPECT_TRUE(fail ? !style || !style->bold : style && style->control == 77);
    EXPECT_EQ(g.registrations, fail ? 0 : 1);
    ASSERT_EQ(cnt.Refresh(), S_OK);
    EXPECT_EQ(g.registrations, fail ? 0 : 1);
    // Asking for 77 must be enough to get it even in the failing run, where the count was still 0:
    // the lookup itself has to bring about the registration.
    EXPECT_NE(g.GetRegisteredControl(77), nullptr);
    EXPECT_EQ(g.GetRegisteredControl(78), nullptr);
    // A record that is not the container's, and a grid without a container.
    ui::CellStyle s;
    // A copy with equal content, so its refusal means that the grid goes by the record's identity
    // and not by its fields.
    GridColumnDef other = cnt.Columns()[1];
    EXPECT_EQ(g.BaseCustomize(other, s), E_INVALIDARG);
    MarkGrid alone;
    EXPECT_EQ(alone.BaseCustomize(other, s), E_UNEXPECTED);
  }
}

// A dialog showing a list grid G over a recordset, with the given columns;
// it counts the grid's notices of changed cells.
template <class G>
class RowsDlg : public CPtxDialog {
 public:
  static constexpr UINT kGrid = 1001;
  // The base is initialised first, so Template reads caption before it is moved into caption_;
  // being static, Template can run before the members exist. The recordset is held as a bare
  // pointer and must outlive the dialog.
  RowsDlg(db::Recordset* rows, std::wstring caption, std::vector<CBroColInfo> cols)
      : CPtxDialog(Template(caption)), rows_(rows), caption_(std::move(caption)), cols_(std::move(cols)) {
    MapControl(kGrid, kGridCellChanged, [this] { ++changes; });
  }
  // The grid is attached before the container gets its columns, and the columns come before the
  // rows; Init is then given the dialog's grid control. The checks are EXPECT because gtest's
  // ASSERT macros return without a value and can't stand in a function that returns BOOL.
  BOOL OnInitDialog() override {
    const BOOL r = CPtxDialog::OnInitDialog();
    cnt.AttachGrid(&grid);
    cnt.SetTitle(caption_);
    EXPECT_EQ(cnt.SetConfig(&varimo::testing::kList, cols_.data(), static_cast<int>(cols_.size()), nullptr, 0, nullptr,
                            nullptr),
              S_OK);
    EXPECT_EQ(cnt.SetMainRecordset(rows_), S_OK);
    cnt.Init(GetDlgItem(kGrid));
    return r;
  }
  static ui::DialogTemplate Template(const std::wstring& caption) {
    ui::DialogTemplate t;
    t.caption = caption;
    t.controls = {{ui::Kind::Grid, kGrid}, {ui::Kind::Button, IDOK, L"OK", BS_DEFPUSHBUTTON}};
    return t;
  }
  G grid;
  CListCnt cnt;
  int changes = 0;

 private:
  db::Recordset* rows_;
  std::wstring caption_;
  // Keeps the column array alive as long as the dialog, since SetConfig is given a pointer into
  // it.
  std::vector<CBroColInfo> cols_;
};

// A recordset of minutes (Id, Ile, Krotkie: a 16-bit column), every column
// through the hh:mm cell.
class MinutesGrid : public CListGrid {
 protected:
  void RegisterUserControls() override { RegisterControl(kTimeStaticControl, MakeTimeCellControl(kTimeStaticControl)); }
  // The column id isn't tested: the key too gets a control that parses times, so its refusal in
  // the test below comes from its being the key.
  HRESULT CustomizeListColumn(const GridColumnDef& column, ui::CellStyle& style) override {
    const HRESULT hr = CListGrid::CustomizeListColumn(column, style);
    if (SUCCEEDED(hr)) style.control = static_cast<int>(kTimeStaticControl);
    return hr;
  }
};
class MinutesDlg : public RowsDlg<MinutesGrid> {
 public:
  // Three shown columns, so the keys in the test count Id as 0, Ile as 1 and Krotkie as 2. Col
  // marks their records read-only, which doesn't stop a list grid from taking text through a time
  // control.
  explicit MinutesDlg(db::Recordset* rows)
      : RowsDlg(rows, L"Minuty",
                {varimo::testing::Col(1, L"Id", L"Id", bftText, 20), varimo::testing::Col(2, L"Ile", L"Ile", bftText, 50),
                 varimo::testing::Col(3, L"Krotkie", L"Krótkie", bftText, 50)}) {}
};

TEST(ListGridCells, ACellShownThroughATimeControlTakesATypedTime) {
  constexpr UINT kRight = 0x27, kEnd = 0x23, kHome = 0x24, kLeft = 0x25;
  struct Case {
    // Moves stop at the last column: Home and three times Right end on Krotkie and don't wrap to
    // the next row.
    std::vector<UINT> keys;  // from the first cell of row 1
    const wchar_t* typed;
    const wchar_t* refusal;  // null: taken
    const wchar_t* ile;      // the stored minutes after it
    const wchar_t* krotkie;
  };
  const Case cases[] = {
      {{kRight}, L"01:30", nullptr, L"90", L"7"},
      {{kEnd}, L"02:00", nullptr, L"20", L"120"},
      {{kEnd, kLeft}, L"", nullptr, L"", L"7"},
      {{kHome, kRight, kRight, kRight}, L"00:45", nullptr, L"20", L"45"},
      {{kRight}, L"1:75", L"najwyżej 59", L"20", L"7"},
      // 40000 minutes do not fit the 16-bit column.
      {{kEnd}, L"666:40", L"Nie można zapisać wartości", L"20", L"7"},
      // The key column takes nothing.
      {{kEnd, kHome}, L"00:01", L"\"Id\" takes no typed text", L"20", L"7"},
  };
  // The recordset is built anew for each case, so an untouched row 1 holds 20 and 7 each time.
  for (const Case& c : cases) {
    SCOPED_TRACE(ui::Utf8(c.typed));
    auto rs = db::Recordset::Create();
    rs->Fields()->Append(L"Id", db::adInteger);
    // Nullable, so that an empty text can clear the field to NULL.
    rs->Fields()->Append(L"Ile", db::adInteger, 0, db::adFldIsNullable);
    rs->Fields()->Append(L"Krotkie", db::adSmallInt);
    rs->Open();
    for (int32_t i : {1, 2}) {
      rs->AddNew();
      rs->Fields()->Item(L"Id")->Value(Variant(i));
      rs->Fields()->Item(L"Ile")->Value(Variant(int32_t{i * 10}));
      rs->Fields()->Item(L"Krotkie")->Value(Variant(int16_t{7}));
      rs->Update();
    }
    MinutesDlg dlg(rs.get());
    ui::testing::ScriptedUser user;
    user.PickRow(MinutesDlg::kGrid, 1);
    for (UINT k : c.keys) user.Key(MinutesDlg::kGrid, k);
    // A refusal that begins with a quote, as the one naming "Id" does, is the text of the driver's
    // exception; the others are parts of the message box that the script answers.
    const bool driverRefuses = c.refusal && c.refusal[0] == L'"';
    if (driverRefuses) {
      // Typed from within a Do step so that the DriverError can be caught here; ADD_FAILURE
      // follows the call and is reached when nothing was thrown.
      user.Do(L"refused", [&](ui::CDialog& d) {
        try {
          ui::user::Type(d, MinutesDlg::kGrid, c.typed);
          ADD_FAILURE() << "typed into the key";
        } catch (const ui::DriverError& e) {
          EXPECT_NE(std::string(e.what()).find(ui::Utf8(c.refusal)), std::string::npos) << e.what();
        }
      });
    } else {
      user.Type(MinutesDlg::kGrid, c.typed);
      if (c.refusal) user.Answer(IDOK, c.refusal);
    }
    user.Press(IDOK);
    dlg.DoModal();
    ASSERT_TRUE(user.Check());
    EXPECT_EQ(dlg.changes, c.refusal ? 0 : 1);
    // The second record is grid row 1; the cursor is placed anew rather than trusted to stand
    // there after the edit.
    rs->MoveFirst();
    rs->MoveNext();
    const Variant ile = rs->Fields()->Item(L"Ile")->Value(), krotkie = rs->Fields()->Item(L"Krotkie")->Value();
    EXPECT_EQ(ile.is_empty_or_null() ? L"" : ile.to_wstring(), c.ile);
    EXPECT_EQ(krotkie.to_wstring(), c.krotkie);
    // The grid shows what the row holds; the other row is untouched.
    EXPECT_EQ(dlg.grid.GetCellValue(1, 1).to_wstring(), CBroGXTimeStatic().DisplayText(ile));
    EXPECT_EQ(dlg.grid.GetCellValue(1, 2).to_wstring(), CBroGXTimeStatic().DisplayText(krotkie));
    EXPECT_EQ(dlg.grid.GetCellValue(0, 1).to_wstring(), L"00:10");
  }
}

// A list grid over rows of (Id, Od, Ile, Opis): the key and Od shown through
// the hh:mm cell, Ile through a read-only cell, Opis as it stands.
class StartsGrid : public CListGrid {
 public:
  static constexpr UINT kShownOnly = 78;
  struct ShownOnly : CGridCellControl {
    std::wstring DisplayText(const VARIANT& v) override { return L"[" + Variant(v).to_wstring() + L"]"; }
    std::wstring UserValue(std::wstring_view, Variant*) override { return L"Pole jest tylko do odczytu."; }
    // With false the grid turns typing away by itself: the test below expects "Ile" takes no typed
    // text, not the message of UserValue.
    bool TakesValues() const override { return false; }
  };

 protected:
  void RegisterUserControls() override {
    RegisterControl(kTimeStaticControl, MakeTimeCellControl(kTimeStaticControl));
    RegisterControl(kShownOnly, std::make_unique<ShownOnly>());
  }
  HRESULT CustomizeListColumn(const GridColumnDef& column, ui::CellStyle& style) override {
    const HRESULT hr = CListGrid::CustomizeListColumn(column, style);
    if (SUCCEEDED(hr) && column.columnId <= 2) style.control = static_cast<int>(kTimeStaticControl);
    if (SUCCEEDED(hr) && column.columnId == 3) style.control = static_cast<int>(kShownOnly);
    return hr;
  }
};
class StartsDlg : public RowsDlg<StartsGrid> {
 public:
  explicit StartsDlg(db::Recordset* rows)
      : RowsDlg(rows, L"Początki",
                {varimo::testing::Col(1, L"Id", L"Id", bftText, 20), varimo::testing::Col(2, L"Od", L"Od", bftText, 50),
                 varimo::testing::Col(3, L"Ile", L"Ile", bftText, 50),
                 varimo::testing::Col(4, L"Opis", L"Opis", bftText, 50)}) {}
};

// Edits cells from inside dialog steps and checks three outcomes: taken, refused by the control in
// a message box, and refused beforehand because the cell takes no text. The steps build on each
// other: changes goes to 1 with the one edit that is taken and has to stay there.
TEST(ListGridCells, AnEditedCellIsTypedIntoAsTheUserTypes) {
  auto rs = db::Recordset::Create();
  rs->Fields()->Append(L"Id", db::adInteger);
  rs->Fields()->Append(L"Od", db::adInteger);
  rs->Fields()->Append(L"Ile", db::adInteger);
  rs->Fields()->Append(L"Opis", db::adVarWChar, 20);
  rs->Open();
  for (int32_t i : {1, 2}) {
    rs->AddNew();
    rs->Fields()->Item(L"Id")->Value(Variant(i));
    rs->Fields()->Item(L"Od")->Value(Variant(int32_t{i * 10}));
    rs->Fields()->Item(L"Ile")->Value(Variant(int32_t{5}));
    rs->Fields()->Item(L"Opis")->Value(Variant(L"rano"));
    rs->Update();
  }
  // Moves the cursor of the recordset that the grid shares, then reads the stored Od; row counts
  // from 0 like the grid's rows.
  auto od = [&](int row) {
    rs->MoveFirst();
    for (int i = 0; i < row; ++i) rs->MoveNext();
    return rs->Fields()->Item(L"Od")->Value().to_wstring();
  };
  // UserEditCell returns the reason when a cell takes no text. An empty string is no proof that
  // the value was stored, since a refusal shown in a message box returns "" too.
  auto refuses = [](StartsGrid& g, int row, int col, const char* why) {
    const std::wstring got = g.UserEditCell(row, col, L"00:01");
    EXPECT_NE(ui::Utf8(got).find(why), std::string::npos) << row << "," << col << ": " << ui::Utf8(got);
  };
  StartsDlg dlg(rs.get());
  ui::testing::ScriptedUser user;
  user.Do(L"which cells take text",
          [&](ui::CDialog&) {
            EXPECT_TRUE(dlg.grid.EditsCells());
            // Only Od: the key, the read-only cell and the plain one take nothing (all four
            // columns' records are read-only alike).
            for (int row : {0, 1})
              for (int col = 0; col < 4; ++col) EXPECT_EQ(dlg.grid.CellTakesText(row, col), col == 1) << row << "," << col;
            EXPECT_FALSE(dlg.grid.CellTakesText(2, 1));
            EXPECT_FALSE(dlg.grid.CellTakesText(0, 4));
          })
      // Taken into a row not picked yet: it becomes the current one, as a click makes it.
      .Do(L"taken",
          [&](ui::CDialog&) {
            EXPECT_EQ(dlg.grid.UserEditCell(1, 1, L"01:30"), L"");
            EXPECT_EQ(dlg.grid.GetCellValue(1, 1).to_wstring(), L"01:30");
            int row = -1, col = -1;
            dlg.grid.GetCurrentCell(&row, &col);
            EXPECT_EQ(row, 1);
            EXPECT_EQ(col, 1);
            EXPECT_EQ(dlg.grid.GetSelectedRows(), std::vector<int>{1});
            EXPECT_EQ(od(1), L"90");
            EXPECT_EQ(dlg.changes, 1);
          })
      // Refused in a message box, as typed; the cell keeps its value.
      .Do(L"refused", [&](ui::CDialog&) { EXPECT_EQ(dlg.grid.UserEditCell(0, 1, L"1:75"), L""); })
      .Answer(IDOK, L"najwyżej 59")
      .Do(L"kept",
          [&](ui::CDialog&) {
            // The refused edit still made row 0 the current one, but neither the record nor the
            // count of notices changed.
            EXPECT_EQ(dlg.grid.GetCellValue(0, 1).to_wstring(), L"00:10");
            EXPECT_EQ(dlg.grid.GetCurrentRow(), 0);
            EXPECT_EQ(od(0), L"10");
            EXPECT_EQ(dlg.changes, 1);
            refuses(dlg.grid, 0, 0, "\"Id\" takes no typed text");
            refuses(dlg.grid, 0, 2, "\"Ile\" takes no typed text");
            refuses(dlg.grid, 0, 3, "\"Opis\" takes no typed text");
            refuses(dlg.grid, 2, 1, "it has no cell 2, 1");
            refuses(dlg.grid, 0, 4, "it has no cell 0, 4");
            EXPECT_EQ(dlg.grid.GetCellValue(0, 2).to_wstring(), L"[5]");
            EXPECT_EQ(dlg.changes, 1);
          })
      // Back on a query (no recordset), the rows it shows take nothing.
      .Do(L"no recordset",
          [&](ui::CDialog&) {
            // The grid goes on showing its two rows, but with no recordset to write to even Od
            // refuses. The test still holds rs, so od(0) can confirm that the 10 is untouched.
            ASSERT_EQ(dlg.cnt.SetMainRecordset(nullptr), S_OK);
            ASSERT_EQ(dlg.grid.GetRowCount(), 2);
            EXPECT_FALSE(dlg.grid.EditsCells());
            refuses(dlg.grid, 0, 1, "\"Od\" takes no typed text");
            EXPECT_EQ(od(0), L"10");
          })
      .Press(IDOK);
  dlg.DoModal();
  EXPECT_TRUE(user.Check());
}

}  // namespace

namespace {

// An edit grid showing its one editable column, a date, through a time cell.
class TimeEditGrid : public CEditGrid {
 protected:
  void RegisterUserControls() override { RegisterControl(kTimeGMStaticControl, MakeTimeCellControl(kTimeGMStaticControl)); }
  void CustomizeColumn(const GridColumnDef& column, ui::CellStyle& style) override {
    if (column.columnId == 2) style.control = static_cast<int>(kTimeGMStaticControl);
  }
};

// Follows one date through an edit grid: 45361.25 shows as 6 g 0 m, and typing 10 g 15 m stores
// day 45361 with 615 minutes.
TEST(EditGridCells, ATimeTypedOverADateKeepsItsDay) {
  auto rs = db::Recordset::Create();
  rs->Fields()->Append(L"Id", db::adInteger);
  rs->Fields()->Append(L"Kiedy", db::adDate);
  rs->Open();
  rs->AddNew();
  rs->Fields()->Item(L"Id")->Value(Variant(int32_t{1}));
  rs->Fields()->Item(L"Kiedy")->Value(Variant::from_date(45361.25));  // 2024-03-10 06:00
  rs->Update();
  CBroColInfo cols[] = {varimo::testing::Col(1, L"Id", L"Id", bftText, 0),
                        varimo::testing::Col(2, L"Kiedy", L"Kiedy", bftText, 50)};
  cols[1].bReadOnly = 0;
  TimeEditGrid g;
  CListCnt cnt;
  cnt.AttachGrid(&g);
  ASSERT_EQ(cnt.SetConfig(&varimo::testing::kList, cols, 2, nullptr, 0, nullptr, nullptr), S_OK);
  ASSERT_EQ(cnt.SetMainRecordset(rs.get()), S_OK);
  EXPECT_EQ(g.GetCellValue(0, 0).to_wstring(), L"6 g 0 m");
  // The 2 is the column's id, while GetCellValue goes by shown position, 0 here because Id is
  // hidden.
  EXPECT_EQ(g.UserSetCell(0, 2, L"10 g 15 m"), S_OK);
  // 25 g is 1500 minutes, past the end of a day; the refusal must leave the 10:15 from the line
  // before, which is read back below.
  EXPECT_EQ(g.UserSetCell(0, 2, L"25 g"), E_INVALIDARG);
  rs->MoveFirst();
  const Variant when = rs->Fields()->Item(L"Kiedy")->Value();
  ASSERT_EQ(when.vt, VT_DATE);
  EXPECT_NEAR(static_cast<const VARIANT&>(when).date, 45361.0 + 615.0 / 1440, 1e-9);
  EXPECT_EQ(g.GetCellValue(0, 0).to_wstring(), L"10 g 15 m");
}

}  // namespace
