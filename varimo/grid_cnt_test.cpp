/*
 * Runs the list, edit and choice containers against a small database opened for each fixture test,
 * or against recordsets built in code, and checks the rows, the SQL text, the cell texts and the
 * return codes. Configure hands a container its column, list and table records; Refresh or
 * SetMainRecordset then brings the rows into its grid. Tests change the tables behind the grid and
 * tell it with a post, or read again. Columns are named in two ways: SortByColumn, SetCellValue
 * and their like take the record's id, while cell, GetColumn and a clicked head take the position
 * among the shown columns.
 */
#include "varimo/grid_cnt.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/com/datetime.h"
#include "platform/db/ado.h"
#include "platform/ui/dialog.h"
#include "platform/ui/driver.h"
#include "platform/xml/dom.h"
#include "varimo/grid_testing.h"

using namespace varimo;

namespace {

// RGB() leaves the top byte zero, so no colour built with it can equal this value. It fills the
// colour fields of the records below.
constexpr COLORREF D = 0xFF000000;

// A column record of the form the list windows write, by its fields.
CBroColInfo Col(LONG id, const wchar_t* expr, const wchar_t* caption, LONG kind, LONG width, bool shown,
                const wchar_t* format = nullptr, LONG table = 0) {
  // The qualified name is needed: a plain Col would find this function, which also asks for the
  // shown flag.
  CBroColInfo c = varimo::testing::Col(id, expr, caption, kind, width);
  c.nFlag0 = 1;
  c.nFlag1 = 1;
  // Just the pointer is stored, so the text must outlive the record. The callers pass string
  // constants or null.
  c.lpszFormat = format;
  c.nOption17 = 1;
  c.bShown = shown;
  c.nTableId = table;
  return c;
}

// The fields are positional, so their order must follow the struct. The pair 8, 0 is the first
// sort: column id 8, the pay date, descending. Tests whose columns include no id 8 use this record
// too and get the rows in the recordset's own order.
const CBroListInfo kList = {1, 0, 0, 0, 1, 1, 1, 1, 1, 8, 0, 18, 18, 15, L"Listy płac", D, D, L"", L"", 1, L"", 3, nullptr, {0, 0, 0, 0, 0}};

// Gives the text as displayed, after format and status texts are applied. Both arguments are
// positions in the grid as shown, so col moves when a column is hidden or moved.
std::wstring cell(const ui::CGridCtrl& g, int row, int col) { return g.GetCellValue(row, col).to_wstring(); }

std::vector<std::wstring> column_titles(const ui::CGridCtrl& g) {
  std::vector<std::wstring> t;
  for (int i = 0; i < g.GetColumnCount(); ++i) t.push_back(g.GetColumn(i)->title);
  return t;
}

// The ids of the grid's rows in order.
std::vector<LONG> ids(const CBaseGrid& g) {
  std::vector<LONG> out;
  for (int r = 0; r < g.GetDataRowCount(); ++r) {
    com::Variant v;
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and would not
    // compile in a function that returns a vector.
    EXPECT_TRUE(g.GetIdFromRow(r, &v));
    out.push_back(v.to_long());
  }
  return out;
}

// GoogleTest makes a new fixture object for each test, so the rows one test adds or changes do not
// reach the next. The records are members, so that a test can extend them after Configure or
// compare them with the container's copy.
class GridDb : public ::testing::Test {
 protected:
  void SetUp() override {
    con = db::Connection::Create();
    con->Open(L":memory:");
    // Tables come before the rows put into them. The rows are chosen for their gaps: lists 1 and 3
    // are approved, list 3 has no category, list 4 has no amount, lists 2 and 4 have a user who
    // changed the date, and of the two payouts just the one of list 2 has a status above 0.
    for (const wchar_t* sql : {
             L"CREATE TABLE sl_Kategoria (kat_Id int PRIMARY KEY, kat_Nazwa nvarchar(50))",
             L"CREATE TABLE pd_Uzytkownik (uz_Id int PRIMARY KEY, uz_Imie nvarchar(30), uz_Nazwisko nvarchar(30))",
             L"CREATE TABLE plb_ListaPlac (lp_Id int PRIMARY KEY, lp_Numer nvarchar(30), lp_Tytul nvarchar(100),"
             L" lp_DataWyplaty datetime, lp_Zatwierdzona bit, lp_StatusKsiegowyLP int, lp_IdKategorii int NULL,"
             L" lp_ZmianaDatyWyplatyKto int NULL, lp_Kwota money NULL)",
             L"CREATE TABLE plb_Wyplata (wyp_Id int PRIMARY KEY, wyp_IdListyPlac int, wyp_Status int)",
             L"CREATE TABLE vwcg_Konfiguracja (vwcg_Section nvarchar(255) NOT NULL, vwcg_User int NOT NULL,"
             L" vwcg_FiltersData varbinary(max) NULL, vwcg_ViewData varbinary(max) NULL,"
             L" CONSTRAINT PK_vwcg_Konfiguracja PRIMARY KEY (vwcg_Section, vwcg_User))",
             L"INSERT INTO sl_Kategoria VALUES (1, 'Etatowi')",
             L"INSERT INTO sl_Kategoria VALUES (2, 'Zleceniobiorcy')",
             L"INSERT INTO pd_Uzytkownik VALUES (7, 'Anna', 'Nowak')",
             L"INSERT INTO plb_ListaPlac VALUES (1, '1/2024', 'Styczeń', '2024-02-10', 1, 3, 1, NULL, 1000.1234)",
             L"INSERT INTO plb_ListaPlac VALUES (2, '2/2024', 'Luty', '2024-03-10', 0, 0, 2, 7, 2000.0001)",
             L"INSERT INTO plb_ListaPlac VALUES (3, '3/2024', 'Marzec', '2024-04-10', 1, 1, NULL, NULL, 0.0005)",
             L"INSERT INTO plb_ListaPlac VALUES (4, '4/2024', 'Premia', '2024-04-20', 0, 0, 1, 7, NULL)",
             L"INSERT INTO plb_ListaPlac VALUES (5, '5/2024', 'Maj', '2024-06-10', 0, 0, 1, NULL, 3.5)",
             L"INSERT INTO plb_Wyplata VALUES (1, 1, 0)",
             L"INSERT INTO plb_Wyplata VALUES (2, 2, 4)",
         })
      con->Execute(sql, nullptr, db::adCmdText);
  }

  // The register's records: the main list and two joined tables.
  void Configure(CBaseCnt& cnt, const wchar_t* name = L"Ewidencja_list_plac", LONG user = 1) {
    // Assigning the whole vector drops what an earlier call or a test added, so extra columns must
    // be pushed after Configure and handed over by a separate SetConfig.
    cols = {
        Col(1, L"lp_Id", L"lp_Id", bftText, 0, false),
        Col(2, L"lp_Zatwierdzona", L"Status zatwierdzenia listy płac", bftStatus, 15, true, brel_lpszStatusZatwListyPlac),
        Col(3, L"lp_StatusKsiegowyLP", L"Status księgowy listy płac", bftStatus, 15, true, brel_lpszStatusKsiegowyDok),
        // The payout status, positionally as the list windows write it.
        {0, 0, 1, 0, 1, 3, bftStatus,
         L"CASE WHEN EXISTS (SELECT * FROM plb_Wyplata WHERE wyp_Status>0 AND wyp_IdListyPlac=lp_Id) THEN 1 ELSE 0 END AS S",
         L"Status", L"S", nullptr, 1, L"S", 20, brel_lpszStatusWyplaty, brel_lpszStatusWyplatyIML, 30003, 1, 1, 1, 0, 1,
         L"S", nullptr, nullptr, nullptr, {D, D, D, D, D, D}, nullptr, 0, 13, {0, 0, 0}},
        Col(11, L"lp_Tytul", L"Nazwa listy płac", bftText, 100, true),
        Col(6, L"lp_Numer", L"Numer listy płac", bftText, 60, true),
        Col(8, L"lp_DataWyplaty", L"Data wypłaty", bftDate, 60, true, szFormatDateLongYear),
        Col(12, L"kat_Nazwa", L"Kategoria listy płac", bftText, 60, true, nullptr, 1),
        Col(15, L"uz_Imie+' '+uz_Nazwisko", L"Użytkownik dokonujący zmiany daty wypłaty", bftText, 60, false, nullptr, 2),
        Col(20, L"lp_Kwota", L"Kwota", bftCurrency, 60, true, szFormatCy2Dec),
    };
    // The short header takes the place of the caption as the column's title. The indexes here and
    // below are positions in cols, not column ids: 3 is the payout status, 1 the approval.
    cols[3].lpszHeader = L"S";
    // Works while the amount is the last record; a column added to the list above has to go before
    // it or this line has to change.
    cols.back().bSum = 1;
    cols[1].lpszHeader = L"Z";
    // The first number of a row is the table id that a column names in its last argument to Col: 1
    // for the category, 2 for the user. The key in the seventh field belongs to the main table,
    // which gives joins such as LP.lp_IdKategorii = LPK.kat_Id.
    tables = {
        {0, 0, 0, L"LP", L"plb_ListaPlac", L"lp_Id", nullptr, nullptr, 0, 0, nullptr},
        {1, 1, 0, L"LPK", L"sl_Kategoria", L"kat_Id", L"lp_IdKategorii", nullptr, 1, 0, nullptr},
        {2, 1, 0, L"LPU", L"pd_Uzytkownik", L"uz_Id", L"lp_ZmianaDatyWyplatyKto", nullptr, 1, 0, nullptr},
    };
    cnt.SetConnection(con.get(), user);
    // A fatal failure here leaves Configure but not the test that called it, which goes on with a
    // container that has no records.
    ASSERT_EQ(cnt.SetConfig(&kList, cols.data(), static_cast<int>(cols.size()), tables.data(),
                            static_cast<int>(tables.size()), nullptr, name),
              S_OK);
  }

  // Goes past the grid, straight to the tables. What it changes shows up after a Refresh or a post
  // of the row's id.
  void Exec(const wchar_t* sql) { con->Execute(sql, nullptr, db::adCmdText); }

  // Containers get the raw pointer. They are locals of the test body, so they are gone before the
  // fixture lets the connection go.
  com::ComPtr<db::Connection> con;
  std::vector<CBroColInfo> cols;
  std::vector<CBroTableInfo> tables;
};

// Stands between the container's own condition and the query: it keeps the text it was offered for
// the test to read and adds a term that drops lists without a category.
class Filter : public IListCntFilter {
 public:
  std::wstring BuildFilter(std::wstring_view proposed) override {
    // A view does not own its characters, so a copy is kept for the checks made after the call.
    seen = proposed;
    return std::wstring(proposed) + L" AND (lp_IdKategorii IS NOT NULL)";
  }
  std::wstring seen;
};

}  // namespace

// Follows one query from the records to the cells: the condition goes through the helper into the
// SQL, the rows come back by the default sort, and the values turn into texts. Later the same
// container is sorted by other columns.
TEST_F(GridDb, ListQueryWithJoinsFilterAndSortGivesTheRows) {
  CListCntEx cnt;
  Filter filter;
  cnt.SetFilterHelper(&filter);
  Configure(cnt);
  cnt.SetUserWhere(L"lp_DataWyplaty >= '2024-03-01'");
  ASSERT_EQ(cnt.Refresh(), S_OK);
  // The helper sees the bare condition in its own parentheses, without the word WHERE, so it can
  // add terms with AND.
  EXPECT_EQ(filter.seen, L"(lp_DataWyplaty >= '2024-03-01')");
  // The hidden columns, the key and the user's name, are in the SELECT as well: the key identifies
  // rows, and code may read a value the user does not see. The left outer joins keep lists whose
  // category or user is NULL, so it is the helper's term and not the join that removes list 3.
  EXPECT_EQ(cnt.GetSql(),
            L"SELECT lp_Id, lp_Zatwierdzona, lp_StatusKsiegowyLP, CASE WHEN EXISTS (SELECT * FROM plb_Wyplata WHERE "
            L"wyp_Status>0 AND wyp_IdListyPlac=lp_Id) THEN 1 ELSE 0 END AS S, lp_Tytul, lp_Numer, lp_DataWyplaty, "
            L"kat_Nazwa, uz_Imie+' '+uz_Nazwisko, lp_Kwota FROM plb_ListaPlac LP "
            L"LEFT OUTER JOIN sl_Kategoria LPK ON LP.lp_IdKategorii = LPK.kat_Id "
            L"LEFT OUTER JOIN pd_Uzytkownik LPU ON LP.lp_ZmianaDatyWyplatyKto = LPU.uz_Id "
            L"WHERE ((lp_DataWyplaty >= '2024-03-01') AND (lp_IdKategorii IS NOT NULL)) "
            L"ORDER BY lp_DataWyplaty DESC");
  CBaseGrid& g = *cnt.GetGrid();
  // List 3 has no category; list 1 is paid before the date; newest first.
  EXPECT_EQ(ids(g), (std::vector<LONG>{5, 4, 2}));
  // Shown columns: the default ones in record order, headers where given.
  EXPECT_EQ(column_titles(g), (std::vector<std::wstring>{L"Z", L"Status księgowy listy płac", L"S",
                                                          L"Nazwa listy płac", L"Numer listy płac", L"Data wypłaty",
                                                          L"Kategoria listy płac", L"Kwota"}));
  // Row of list 2: not approved, not handed over, a payout with status 4, category 2.
  std::vector<std::wstring> row;
  // Row 2 is list 2, the last of the three. The loop runs over shown columns, so the key and the
  // user's name are left out.
  for (int c = 0; c < g.GetColumnCount(); ++c) row.push_back(cell(g, 2, c));
  EXPECT_EQ(row, (std::vector<std::wstring>{L"niezatwierdzona", L"nieprzekazany", L"z kwotami wpisanymi ręcznie",
                                             L"Luty", L"2/2024", L"2024-03-10", L"Zleceniobiorcy", L"2 000,00"}));
  // The control number 30003 of the positional payout record reaches the cell's style.
  EXPECT_EQ(g.GetCellStyle(2, 2)->control, 30003);
  com::Variant who;
  // The user column is not shown, yet its value can be read by naming the record's whole
  // expression.
  ASSERT_TRUE(g.GetValueFromRow(2, L"uz_Imie+' '+uz_Nazwisko", &who));
  EXPECT_EQ(who.to_wstring(), L"Anna Nowak");
  com::Variant s;
  // The record's alias is a capital S, so names are matched without regard to case. Row 0 is list
  // 5, which has no payout, hence 0.
  ASSERT_TRUE(g.GetValueFromRow(0, L"s", &s));
  EXPECT_EQ(s.to_long(), 0);

  // The user sorts by the number, ascending, then descending.
  ASSERT_EQ(cnt.SortByColumn(6, true), S_OK);
  // Numbers 2/2024, 4/2024 and 5/2024 in rising order. Lists 1 and 3 stay away, since a new sort
  // keeps the conditions.
  EXPECT_EQ(ids(g), (std::vector<LONG>{2, 4, 5}));
  EXPECT_NE(cnt.GetSql().find(L"ORDER BY lp_Numer"), std::wstring::npos);
  ASSERT_EQ(cnt.SortByColumn(13, false), S_OK);
  EXPECT_NE(cnt.GetSql().find(L"ORDER BY S DESC"), std::wstring::npos);
  // List 2 alone has S = 1. Lists 4 and 5 tie at 0 and the sort leaves their order open, so just
  // the first row is checked.
  EXPECT_EQ(ids(g).front(), 2);
  // Id 99 is in none of the records.
  EXPECT_EQ(cnt.SortByColumn(99, true), E_INVALIDARG);
}

// Typed text must be matched as plain characters: a quote may not end the SQL string, and a
// percent sign may not act as a wildcard.
TEST_F(GridDb, FindWithApostropheAndPercentFindsTheLiteralTextOnly) {
  // Each added title checks one thing. List 10 is the plain match, 11 would match if the percent
  // sign were a wildcard, 12 lacks the apostrophe, and 13 differs in letter case.
  Exec(L"INSERT INTO plb_ListaPlac VALUES (10, 'x', 'Premia O''Brien 50% netto', '2024-07-01', 0, 0, 1, NULL, NULL)");
  Exec(L"INSERT INTO plb_ListaPlac VALUES (11, 'x', 'Premia O''Brien 500 netto', '2024-07-02', 0, 0, 1, NULL, NULL)");
  Exec(L"INSERT INTO plb_ListaPlac VALUES (12, 'x', 'Premia OBrien 50% netto', '2024-07-03', 0, 0, 1, NULL, NULL)");
  Exec(L"INSERT INTO plb_ListaPlac VALUES (13, 'x', 'o''brien 50%', '2024-07-04', 0, 0, 1, NULL, NULL)");
  CListCnt cnt;
  Configure(cnt);
  // In the first pattern %% stands for one percent sign and %s for the typed text, so the text
  // ends up between two wildcards; the second asks for equality. No count is passed along, so the
  // row of nulls must stay last.
  const GridFindParam find[] = {
      {L"SELECT DISTINCT lp_Id FROM plb_ListaPlac ", L"lp_Tytul like '%%%s%%'", L"według nazwy", L"Wyszukaj według nazwy", L"0", L"0"},
      {L"SELECT DISTINCT lp_Id FROM plb_ListaPlac ", L"lp_Numer = '%s'", L"według numeru", L"Wyszukaj według numeru", L"0", L"0"},
      {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
  };
  // One table serves both uses. FindRows moves the current row to a match, SelectRows chooses the
  // matching rows, and both name a pattern by its index here.
  cnt.SetFindParameters(find);
  cnt.SetSelectParameters(find);
  ASSERT_EQ(cnt.Refresh(), S_OK);
  CBaseGrid& g = *cnt.GetGrid();

  // List 13 is written in small letters and still counts, so the match ignores case. The ids come
  // in grid order, 13 before 10, and are sorted to make the comparison independent of it.
  ASSERT_EQ(cnt.SelectRows(0, L"O'Brien 50%"), S_OK);
  std::vector<LONG> chosen;
  cnt.GetSelectedRowIDs(chosen);
  std::sort(chosen.begin(), chosen.end());
  EXPECT_EQ(chosen, (std::vector<LONG>{10, 13}));  // not "500", not without the apostrophe

  // Find moves to the next match after the current row, wrapping round.
  ASSERT_TRUE(g.SetCurrentRow(0));
  // The rows are 13, 12, 11, 10 and then the older lists, so row 0 is already a match. The search
  // starts behind it and gives 10, then wraps to 13, then gives 10 again.
  ASSERT_EQ(cnt.FindRows(0, L"O'Brien 50%"), S_OK);
  com::Variant first, second;
  ASSERT_TRUE(g.GetID(&first));
  ASSERT_EQ(cnt.FindRows(0, L"O'Brien 50%"), S_OK);
  ASSERT_TRUE(g.GetID(&second));
  EXPECT_NE(first.to_long(), second.to_long());
  ASSERT_EQ(cnt.FindRows(0, L"O'Brien 50%"), S_OK);
  com::Variant third;
  g.GetID(&third);
  EXPECT_EQ(third.to_long(), first.to_long());

  // An attempt at SQL in the typed text is only text.
  EXPECT_EQ(cnt.SelectRows(1, L"x' OR '1'='1"), S_FALSE);
  // As a wildcard this would choose all nine lists. As text it finds the three titles that hold a
  // percent sign.
  EXPECT_EQ(cnt.SelectRows(0, L"%"), S_OK);
  cnt.GetSelectedRowIDs(chosen);
  std::sort(chosen.begin(), chosen.end());
  EXPECT_EQ(chosen, (std::vector<LONG>{10, 12, 13}));
  // The table has patterns 0 and 1, so index 5 is refused.
  EXPECT_EQ(cnt.FindRows(5, L"a"), E_INVALIDARG);
}

// Row -1 is the one value outside the grid that is accepted: it means no current row. The test
// also covers what depends on a current row once there is none.
TEST_F(GridDb, CurrentRowMinusOneLeavesNoCurrentRowOtherRowsOutsideAreRefused) {
  CListCnt cnt;
  Configure(cnt);
  cnt.SetUserWhere(L"lp_Zatwierdzona = 0");
  ASSERT_EQ(cnt.Refresh(), S_OK);
  CBaseGrid& g = *cnt.GetGrid();
  ASSERT_EQ(ids(g), (std::vector<LONG>{5, 4, 2}));
  ASSERT_TRUE(g.SetCurrentRow(1));
  g.SelectRow(2);

  ASSERT_TRUE(g.SetCurrentRow(-1));
  EXPECT_EQ(g.GetCurrentRow(), -1);
  EXPECT_FALSE(g.GetCurrentCell(nullptr, nullptr));
  // Starts with a value, so that the empty type afterwards shows that a failed GetID clears its
  // out value.
  com::Variant id(int32_t{9});
  EXPECT_FALSE(g.GetID(&id));
  EXPECT_EQ(id.vt, VT_EMPTY);
  EXPECT_TRUE(g.GetSelectedRows().empty()) << "the chosen rows go with it";
  // Filled beforehand for the same reason: the call must replace the vector's content, not add to
  // it.
  std::vector<LONG> chosen{1};
  cnt.GetSelectedRowIDs(chosen);
  EXPECT_TRUE(chosen.empty());
  EXPECT_EQ(g.PostDel(), S_FALSE) << "no current row to remove";
  EXPECT_EQ(ids(g), (std::vector<LONG>{5, 4, 2}));
  EXPECT_TRUE(g.SetCurrentRow(-1)) << "already without one";

  // Rows outside the grid are refused and the current row stays.
  ASSERT_TRUE(g.SetCurrentRow(2));
  // Three rows make 0 to 2 the valid range, so 3 is the first row past the end and -2 the first
  // below the accepted -1.
  for (int bad : {-2, 3, 100}) {
    EXPECT_FALSE(g.SetCurrentRow(bad)) << bad;
    EXPECT_EQ(g.GetCurrentRow(), 2) << bad;
    EXPECT_EQ(g.GetSelectedRows(), std::vector<int>({2})) << bad;
  }
}

// A post carries just an id. For additions and changes the grid reads that row anew with its joins
// and the user's condition, so one call may fill, update or remove a row.
TEST_F(GridDb, PostsOfAddedChangedAndDeletedRows) {
  CListCnt cnt;
  Configure(cnt);
  cnt.SetUserWhere(L"lp_Zatwierdzona = 0");
  ASSERT_EQ(cnt.Refresh(), S_OK);
  CBaseGrid& g = *cnt.GetGrid();
  EXPECT_EQ(ids(g), (std::vector<LONG>{5, 4, 2}));
  ASSERT_TRUE(g.SetCurrentRow(2));  // list 2

  // Added: read by id with the joins, shown and made current.
  Exec(L"INSERT INTO plb_ListaPlac VALUES (6, '6/2024', 'Czerwiec', '2024-07-10', 0, 0, 2, 7, 10)");
  // The new row goes to the end. By its pay date, the latest of the four, the sort would put it
  // first, so a post does not sort the rows again.
  EXPECT_EQ(g.PostAdd(com::Variant(int32_t{6})), S_OK);
  EXPECT_EQ(ids(g), (std::vector<LONG>{5, 4, 2, 6}));
  com::Variant cur;
  ASSERT_TRUE(g.GetID(&cur));
  EXPECT_EQ(cur.to_long(), 6);
  EXPECT_EQ(cell(g, 3, 6), L"Zleceniobiorcy");
  // Posting it again changes nothing but its values.
  EXPECT_EQ(g.PostAdd(com::Variant(int32_t{6})), S_OK);
  // An id the grid already holds is read again in place, with no second row.
  EXPECT_EQ(g.GetDataRowCount(), 4);

  // Changed: the row's cells follow; the current row stays.
  ASSERT_TRUE(g.SetCurrentRow(0));
  // Changes a column of the main table and a join key together, so that the check can tell that
  // the category's text is read again as well.
  Exec(L"UPDATE plb_ListaPlac SET lp_Tytul = 'Premia świąteczna', lp_IdKategorii = 1 WHERE lp_Id = 4");
  EXPECT_EQ(g.PostEdit(com::Variant(int32_t{4})), S_OK);
  EXPECT_EQ(cell(g, 1, 3), L"Premia świąteczna");
  EXPECT_EQ(cell(g, 1, 6), L"Etatowi");
  ASSERT_TRUE(g.GetID(&cur));
  EXPECT_EQ(cur.to_long(), 5);

  // Changed so that the condition hides it: the row goes.
  Exec(L"UPDATE plb_ListaPlac SET lp_Zatwierdzona = 1 WHERE lp_Id = 2");
  // List 2 is approved now and fails the condition lp_Zatwierdzona = 0. S_FALSE tells the caller
  // that the row is not shown, and the grid has dropped it.
  EXPECT_EQ(g.PostEdit(com::Variant(int32_t{2})), S_FALSE);
  EXPECT_EQ(ids(g), (std::vector<LONG>{5, 4, 6}));
  // An added row that the condition hides is not shown.
  EXPECT_EQ(g.PostAdd(com::Variant(int32_t{1})), S_FALSE);
  EXPECT_EQ(g.GetDataRowCount(), 3);

  // Deleted: by id, then the current row; the next row becomes current.
  EXPECT_EQ(g.PostDel(com::Variant(int32_t{6})), S_OK);
  // The id is no longer in the grid, which is S_FALSE and not an error.
  EXPECT_EQ(g.PostDel(com::Variant(int32_t{6})), S_FALSE);
  ASSERT_TRUE(g.SetCurrentRow(0));
  // Without an id the post means the current row, here list 5. List 4 moves up into its place and
  // becomes current.
  EXPECT_EQ(g.PostDel(), S_OK);
  EXPECT_EQ(ids(g), (std::vector<LONG>{4}));
  ASSERT_TRUE(g.GetID(&cur));
  EXPECT_EQ(cur.to_long(), 4);
  // An empty id names no row and counts as a wrong argument, unlike an id that is merely not
  // found.
  EXPECT_EQ(g.PostEdit(com::Variant()), E_INVALIDARG);
  // The UI grid shows exactly the held rows.
  EXPECT_EQ(g.GetRowCount(), 1);
  EXPECT_EQ(cell(g, 0, 3), L"Premia świąteczna");
}

// Currency is held as a 64-bit integer in units of 1/10000, so amounts add up without rounding;
// rounding to two decimals happens in the displayed text.
TEST_F(GridDb, SummaryRowSumsTheMoneyColumnExactly) {
  CListCnt cnt;
  Configure(cnt);
  cnt.SetSummaryGrid(TRUE);
  ASSERT_EQ(cnt.Refresh(), S_OK);
  CY sum{};
  // In these units the sum is 10001234 + 20000001 + 5 + 35000 = 30036240.
  ASSERT_EQ(cnt.GetSummaryValue(20, &sum), S_OK);
  // 1000.1234 + 2000.0001 + 0.0005 + 3.5, a NULL left out.
  EXPECT_EQ(sum.int64, 30036240);
  ui::CGridCtrl* s = cnt.GetSummaryCtrl();
  ASSERT_EQ(s->GetRowCount(), 1);
  // The summary grid has the same column positions as the main one, so the amount is at 7 in both.
  // 3003.6240 is shown with two decimals.
  EXPECT_EQ(cell(*s, 0, 7), L"3 003,62");
  EXPECT_EQ(cell(*s, 0, 3), L"");
  // Column 6 is not marked with bSum, so there is no sum to ask for.
  EXPECT_EQ(cnt.GetSummaryValue(6, &sum), E_INVALIDARG);

  // Posts keep the sum up to date.
  Exec(L"UPDATE plb_ListaPlac SET lp_Kwota = 0.0001 WHERE lp_Id = 5");
  // List 5 falls from 35000 to 1 unit: 30036240 - 35000 + 1 = 30001241.
  ASSERT_EQ(cnt.GetGrid()->PostEdit(com::Variant(int32_t{5})), S_OK);
  ASSERT_EQ(cnt.GetSummaryValue(20, &sum), S_OK);
  EXPECT_EQ(sum.int64, 30001241);
  // Taking out list 2 subtracts 20000001 and leaves 10001240.
  ASSERT_EQ(cnt.GetGrid()->PostDel(com::Variant(int32_t{2})), S_OK);
  ASSERT_EQ(cnt.GetSummaryValue(20, &sum), S_OK);
  EXPECT_EQ(sum.int64, 10001240);

  // A sum beyond the currency is an error, never a wrapped number.
  Exec(L"UPDATE plb_ListaPlac SET lp_Kwota = 900000000000000 WHERE lp_Id IN (1, 3)");
  // Currency ends a little above 922 337 203 685 477. Either amount of 900 000 000 000 000 fits
  // alone, but two of them do not.
  ASSERT_EQ(cnt.Refresh(), S_OK);
  EXPECT_EQ(cnt.GetSummaryValue(20, &sum), DISP_E_OVERFLOW);
  EXPECT_EQ(cell(*s, 0, 7), L"#");
}

// The current row and the chosen rows are remembered by id and not by position, which matters when
// a refresh puts a new row above them.
TEST_F(GridDb, SingleAndMultipleSelectionKeptOverRefresh) {
  CListCnt cnt;
  Configure(cnt);
  ASSERT_EQ(cnt.Refresh(), S_OK);
  CBaseGrid& g = *cnt.GetGrid();
  EXPECT_EQ(ids(g), (std::vector<LONG>{5, 4, 3, 2, 1}));
  com::Variant id;
  // Reading the rows makes none of them current, so there is no id until the user or the code
  // picks a row.
  EXPECT_FALSE(g.GetID(&id));
  EXPECT_EQ(id.vt, VT_EMPTY);
  EXPECT_FALSE(cnt.GetValueFromCurrentRow(L"lp_Numer", &id));

  // The user picks a row: current and only chosen.
  ASSERT_EQ(g.UserPickRow(1), L"");
  std::vector<LONG> chosen;
  cnt.GetSelectedRowIDs(chosen);
  EXPECT_EQ(chosen, (std::vector<LONG>{4}));
  // The column is named in capitals here, while its record writes lp_Numer: the lookup ignores
  // case.
  ASSERT_TRUE(cnt.GetValueFromCurrentRow(L"LP_NUMER", &id));
  EXPECT_EQ(id.to_wstring(), L"4/2024");

  // More rows chosen by id, in grid order; the first id asked becomes current.
  const LONG want[] = {1, 3, 77};
  // Id 77 has no row and is passed over; the result is S_OK as long as some id is found. List 1
  // becomes current since it was asked for first, though it is the last in the grid.
  EXPECT_EQ(cnt.SelectRowsFromIDs(want), S_OK);
  cnt.GetSelectedRowIDs(chosen);
  EXPECT_EQ(chosen, (std::vector<LONG>{3, 1}));
  ASSERT_TRUE(g.GetID(&id));
  EXPECT_EQ(id.to_long(), 1);
  const LONG none[] = {77};
  EXPECT_EQ(cnt.SelectRowsFromIDs(none), S_FALSE);
  EXPECT_EQ(cnt.SelectRowsFromIDs(want), S_OK);

  // A refresh with a new row keeps the current row and the chosen ones by id.
  Exec(L"INSERT INTO plb_ListaPlac VALUES (9, '9/2024', 'Wrzesień', '2024-10-10', 0, 0, 1, NULL, NULL)");
  ASSERT_EQ(cnt.Refresh(), S_OK);
  // List 9 has the latest date and takes row 0, so lists 3 and 1 each move down a row. Had
  // positions been kept, other lists would now be chosen.
  EXPECT_EQ(ids(g).front(), 9);
  cnt.GetSelectedRowIDs(chosen);
  EXPECT_EQ(chosen, (std::vector<LONG>{3, 1}));
  ASSERT_TRUE(g.GetID(&id));
  EXPECT_EQ(id.to_long(), 1);
}

// In a choice container the chosen rows are the ticked ones, so the shared GetSelectedRowIDs and
// SelectRowsFromIDs read and set ticks.
TEST_F(GridDb, ChoiceContainerTicksRowsAndTellsItsObserver) {
  struct Events : IChoiceGridEvents {
    void OnRowChecked(const VARIANT& id) override { log.push_back(com::Variant(id).to_long()); }
    // An unticked row is logged as its negative id, which keeps both kinds of notice in one
    // ordered list. It works because the ids are above 0.
    void OnRowUnchecked(const VARIANT& id) override { log.push_back(-com::Variant(id).to_long()); }
    std::vector<LONG> log;
  } events;
  CChoiceCnt cnt;
  Configure(cnt, nullptr);
  ASSERT_EQ(cnt.Refresh(), S_OK);
  CChoiceGrid& g = *cnt.GetChoiceGrid();
  // The grid gets the address of a local. It is declared before the container and therefore
  // destroyed after it.
  g.SetEvents(&events);
  cnt.SelectAll();
  std::vector<LONG> chosen;
  cnt.GetSelectedRowIDs(chosen);
  EXPECT_EQ(chosen, (std::vector<LONG>{5, 4, 3, 2, 1}));
  // Row 1 is list 4, as the rows are 5, 4, 3, 2, 1.
  ASSERT_TRUE(g.SetCheck(1, false));
  cnt.GetSelectedRowIDs(chosen);
  EXPECT_EQ(chosen, (std::vector<LONG>{5, 3, 2, 1}));
  // SelectAll sends one notice a row, in grid order, and the single untick follows as -4.
  EXPECT_EQ(events.log, (std::vector<LONG>{5, 4, 3, 2, 1, -4}));
  // The tick column leads; ticks survive a refresh.
  EXPECT_EQ(g.GetCellValue(0, 0).vt, VT_BOOL);
  EXPECT_EQ(g.GetCellStyle(0, 0)->control, 46);
  ASSERT_EQ(cnt.Refresh(), S_OK);
  cnt.GetSelectedRowIDs(chosen);
  EXPECT_EQ(chosen, (std::vector<LONG>{5, 3, 2, 1}));
  const LONG only[] = {2};
  // The given ids replace the ticks already there: lists 5, 3 and 1 lose theirs.
  EXPECT_EQ(cnt.SelectRowsFromIDs(only), S_OK);
  cnt.GetSelectedRowIDs(chosen);
  EXPECT_EQ(chosen, (std::vector<LONG>{2}));
}

// A layout is stored under the pair of configuration name and user. The first container changes
// sort, visibility, width and order; the later ones show who gets that layout back and who does
// not.
TEST_F(GridDb, UserLayoutIsStoredPerUserAndName) {
  {
    CListCnt cnt;
    Configure(cnt);
    ASSERT_EQ(cnt.Refresh(), S_OK);
    ASSERT_EQ(cnt.SortByColumn(6, true), S_OK);
    // These calls name columns by record id, so they are not disturbed by what earlier calls hid
    // or moved.
    ASSERT_EQ(cnt.ShowColumn(3, false), S_OK);
    ASSERT_EQ(cnt.ShowColumn(15, true), S_OK);
    ASSERT_EQ(cnt.SetColumnWidth(11, 222), S_OK);
    // The id comes first, then the target position: the list number goes to the left edge.
    ASSERT_EQ(cnt.MoveColumn(6, 0), S_OK);
    EXPECT_EQ(cnt.ShowColumn(1, true), E_ACCESSDENIED);  // the key is never shown
  }
  // The same user and name: the layout comes back.
  CListCnt again;
  Configure(again);
  ASSERT_EQ(again.Refresh(), S_OK);
  CBaseGrid& g = *again.GetGrid();
  EXPECT_EQ(column_titles(g), (std::vector<std::wstring>{L"Numer listy płac", L"Z", L"S", L"Nazwa listy płac",
                                                          L"Data wypłaty", L"Kategoria listy płac",
                                                          L"Użytkownik dokonujący zmiany daty wypłaty", L"Kwota"}));
  // Position 3 is now the title column, id 11, whose width was set above. The number column came
  // in front and the accounting status is gone.
  EXPECT_EQ(g.GetColumn(3)->width, 222);
  EXPECT_EQ(ids(g), (std::vector<LONG>{1, 2, 3, 4, 5}));
  // Another user, or another name, starts from the records.
  for (auto [name, user] : {std::pair{L"Ewidencja_list_plac", 2}, std::pair{L"Inna_lista", 1}}) {
    // Both cases share one half of the key with the stored layout and differ in the other, so
    // neither half alone may be enough to find it.
    CListCnt other;
    Configure(other, name, user);
    ASSERT_EQ(other.Refresh(), S_OK);
    EXPECT_EQ(other.GetGrid()->GetColumnCount(), 8);
    EXPECT_EQ(ids(*other.GetGrid()).front(), 5);
  }
  // The stored row keeps the filter state written beside it.
  auto rs = con->Execute(L"SELECT COUNT(*) FROM vwcg_Konfiguracja WHERE vwcg_FiltersData IS NULL");
  // One row although several containers were opened: reading the default layout stores nothing,
  // just the changes of the first container did.
  EXPECT_EQ(rs->Fields()->Item(LONG{0})->Value().to_long(), 1);
  // Bytes that are not a layout give the default layout.
  con->Execute(L"UPDATE vwcg_Konfiguracja SET vwcg_ViewData = NULL", nullptr, db::adCmdText);
  CListCnt broken;
  Configure(broken);
  ASSERT_EQ(broken.Refresh(), S_OK);
  EXPECT_EQ(broken.GetGrid()->GetColumnCount(), 8);
}

// With a main recordset there is no query. Sorting happens on the grid's rows, and an edited cell
// is written into the recordset at once.
TEST_F(GridDb, RecordsetFedEditGridWritesTheRecordset) {
  auto rs = db::Recordset::Create();
  rs->Fields()->Append(L"Id", db::adInteger);
  rs->Fields()->Append(L"Skladnik", db::adVarWChar, 100);
  rs->Fields()->Append(L"Wartosc", db::adCurrency);
  rs->CursorLocation(db::adUseClient);
  rs->LockType(db::adLockBatchOptimistic);
  rs->Open();
  const std::pair<int32_t, const wchar_t*> data[] = {{1, L"Premia"}, {2, L"Dodatek"}, {3, L"Akord"}};
  for (auto [id, name] : data) {
    rs->AddNew();
    rs->Fields()->Item(L"Id")->Value(com::Variant(id));
    rs->Fields()->Item(L"Skladnik")->Value(com::Variant(name));
    // The argument is in 1/10000 units, so the records hold 1.00, 2.00 and 3.00.
    rs->Fields()->Item(L"Wartosc")->Value(com::Variant::currency(id * 10000));
    rs->Update();
  }
  std::vector<CBroColInfo> c = {
      Col(1, L"Id", L"Id", bftText, 0, false),
      Col(3, L"Skladnik", L"Składnik", bftText, 150, true),
      Col(4, L"Wartosc", L"Wartość", bftCurrency, 80, true, szFormatCy2Dec),
  };
  // Opens the value column for editing. The name column keeps its setting, and writing to it is
  // refused further down.
  c[2].bReadOnly = 0;
  // Here the sort pair is 3, 1: the name, ascending. Akord, Dodatek, Premia gives the ids 3, 2, 1.
  const CBroListInfo list = {1, 1, 0, 0, 1, 1, 1, 0, 1, 3, 1, 18, 18, 15, L"Skladniki", D, D, nullptr, nullptr, 1, L"", 1, nullptr, {0, 0, 0, 0, 0}};
  const CBroTableInfo t = {0, 0, 0, L"S", L"S", L"Id", nullptr, nullptr, 0, 0, nullptr};
  CEditCnt cnt;
  ASSERT_EQ(cnt.SetConfig(&list, c.data(), 3, &t, 1, nullptr, nullptr), S_OK);
  ASSERT_EQ(cnt.SetMainRecordset(rs.get()), S_OK);
  CEditGrid& g = *cnt.GetEditGrid();
  // Sorted in memory by the list's column 3, the name.
  EXPECT_EQ(ids(g), (std::vector<LONG>{3, 2, 1}));
  // Values rise with the ids, so descending gives the order the names gave. The ascending sort
  // after it shows that the value really decides.
  ASSERT_EQ(cnt.SortByColumn(4, false), S_OK);
  EXPECT_EQ(ids(g), (std::vector<LONG>{3, 2, 1}));
  ASSERT_EQ(cnt.SortByColumn(4, true), S_OK);
  EXPECT_EQ(ids(g), (std::vector<LONG>{1, 2, 3}));

  // Row 1 is record 2, and 4 is the column's id. 123450 units are 12.3450, displayed as 12,35,
  // while the recordset keeps the four decimals.
  EXPECT_EQ(g.SetCellValue(1, 4, com::Variant::currency(123450)), S_OK);
  EXPECT_EQ(cell(g, 1, 1), L"12,35");
  EXPECT_EQ(g.SetCellValue(1, 3, com::Variant(L"x")), E_ACCESSDENIED);
  rs->MoveFirst();
  rs->MoveNext();
  EXPECT_EQ(rs->Fields()->Item(L"Wartosc")->Value().cyVal.int64, 123450);

  // A row changed in the recordset by its owner is posted.
  rs->MoveFirst();
  rs->Fields()->Item(L"Skladnik")->Value(com::Variant(L"Premia roczna"));
  rs->Update();
  EXPECT_EQ(g.PostEdit(com::Variant(int32_t{1})), S_OK);
  EXPECT_EQ(cell(g, 0, 0), L"Premia roczna");
  // No record has id 42, so there is nothing to show.
  EXPECT_EQ(g.PostEdit(com::Variant(int32_t{42})), S_FALSE);
}

// A container that counts its row and sort notices; a grid that turns a
// typed "x" into 99 and refuses "no".
class NoticingCnt : public CEditCnt {
 public:
  // Public, so that the test can compare the counts; the overrides below do nothing but count and
  // do not call the base class.
  int rows = 0, sorts = 0;

 protected:
  void OnOx2RowChanged() override { ++rows; }
  void OnOx2SortChanged() override { ++sorts; }
};
// Uses the three outcomes of the cell check: refuse, accept as typed, or accept with another value
// put in its place.
class TurningGrid : public CEditGrid {
 public:
  bool lockedWhileChecking = false;

 protected:
  // FALSE refuses the value. With TRUE the value is stored, or the one given to SetValidatedValue
  // if the check set one.
  BOOL OnValidateCell(int, LONG, const VARIANT& value) override {
    const com::Variant v(value);
    // The type is tested first, so numbers and NULL pass through without being compared as text.
    if (v.vt == VT_BSTR && v.to_wstring() == L"no") return FALSE;
    if (v.vt == VT_BSTR && v.to_wstring() == L"x") {
      // The lock lasts to the end of this block. Its state is kept in a member, since the lock is
      // gone by the time the test can look.
      CGridLocker lock(this);
      lockedWhileChecking = IsLocked();
      SetValidatedValue(com::Variant(int32_t{99}));
    }
    return TRUE;
  }
};

TEST_F(GridDb, EditGridHooksTypedCellsAndContainerNotices) {
  // Builds the same two records anew on each call. The test needs two independent recordsets, the
  // second to replace the first.
  auto make = [] {
    auto rs = db::Recordset::Create();
    rs->Fields()->Append(L"Id", db::adInteger);
    rs->Fields()->Append(L"Ile", db::adInteger);
    rs->CursorLocation(db::adUseClient);
    rs->LockType(db::adLockBatchOptimistic);
    rs->Open();
    for (int32_t id : {1, 2}) {
      rs->AddNew();
      rs->Fields()->Item(L"Id")->Value(com::Variant(id));
      rs->Fields()->Item(L"Ile")->Value(com::Variant(int32_t{id * 10}));
      rs->Update();
    }
    return rs;
  };
  auto rs = make();
  std::vector<CBroColInfo> c = {Col(1, L"Id", L"Id", bftText, 0, false), Col(2, L"Ile", L"Ile", bftText, 50, true)};
  c[1].bReadOnly = 0;
  const CBroTableInfo t = {0, 0, 0, L"S", L"S", L"Id", nullptr, nullptr, 0, 0, nullptr};
  NoticingCnt cnt;
  TurningGrid grid;
  // Puts the test's own grid class in place of the one the container would supply, so that the
  // check above runs. It happens before the records and the rows arrive.
  cnt.AttachGrid(&grid);
  ASSERT_EQ(cnt.SetConfig(&kList, c.data(), 2, &t, 1, nullptr, nullptr), S_OK);
  ASSERT_EQ(cnt.SetMainRecordset(rs.get()), S_OK);
  // Filling the grid may send row notices of its own, so the count is taken here and just the
  // difference is checked.
  const int afterFill = cnt.rows;
  EXPECT_TRUE(grid.SetCurrentRow(1));
  EXPECT_EQ(cnt.rows, afterFill + 1);
  ASSERT_EQ(cnt.SortByColumn(2, false), S_OK);
  EXPECT_EQ(cnt.sorts, 1);

  // The value the check gives is the one stored; a refusal stores nothing.
  const int row = grid.FindRow(com::Variant(int32_t{1}));
  // The descending sort put record 1, with 10, below record 2, with 20, which is why its row was
  // looked up by id.
  EXPECT_EQ(grid.UserSetCell(row, 2, L"x"), S_OK);
  EXPECT_TRUE(grid.lockedWhileChecking);
  EXPECT_FALSE(grid.IsLocked());
  rs->MoveFirst();
  EXPECT_EQ(rs->Fields()->Item(L"Ile")->Value().to_long(), 99);
  // A typed cell waits for Update; a refused one stays typed.
  grid.TypeInCell(row, 2, L"no");
  // S_FALSE because the check refused the text. It stays in the cell for the user to correct, and
  // the recordset keeps 99.
  EXPECT_EQ(grid.Update(), S_FALSE);
  EXPECT_TRUE(grid.GetCurrentCellText());
  grid.TypeInCell(row, 2, L"7");
  // Typing alone does not write. The recordset still has 99 until Update runs the check and stores
  // 7.
  EXPECT_EQ(rs->Fields()->Item(L"Ile")->Value().to_long(), 99);
  EXPECT_EQ(grid.Update(), S_OK);
  EXPECT_FALSE(grid.GetCurrentCellText());
  EXPECT_EQ(rs->Fields()->Item(L"Ile")->Value().to_long(), 7);
  EXPECT_EQ(grid.Update(), S_FALSE) << "nothing typed";

  // Another recordset in place of the main one: read at once, or later.
  auto other = make();
  // Leaves one record in the second recordset, so the row count tells which of the two the grid is
  // showing.
  other->MoveFirst();
  other->Delete();
  other->Update();
  // FALSE exchanges the recordset but leaves the rows already shown, so two are still there. TRUE
  // in the next call reads the new one and leaves one row.
  ASSERT_EQ(cnt.ReplaceMainRecordset(other.get(), FALSE), S_OK);
  EXPECT_EQ(grid.GetDataRowCount(), 2);
  ASSERT_EQ(cnt.ReplaceMainRecordset(other.get(), TRUE), S_OK);
  EXPECT_EQ(grid.GetDataRowCount(), 1);
  EXPECT_EQ(cnt.GetMainRecordset(), other.get());

  // Context elements in order; outside them nothing.
  cnt.AddContextMenuElement(L"Pierwszy");
  cnt.AddContextMenuElement(L"Drugi");
  EXPECT_EQ(cnt.GetContextMenuElementCount(), 2);
  EXPECT_EQ(cnt.GetContextMenuElement(1), L"Drugi");
  EXPECT_EQ(cnt.GetContextMenuElement(2), L"");
  EXPECT_EQ(cnt.GetContextMenuElement(-1), L"");
}

// A dialog template reserves the place with a static control. Init puts the grid there with the
// same control id and rectangle, so code that finds it by id goes on working.
TEST_F(GridDb, ContainerTakesThePlaceOfItsPlaceholder) {
  ui::CDialog dlg;
  ASSERT_TRUE(dlg.Create());
  // The RECT holds edges, not a size: left 10, top 10, right 300, bottom 200. The grid must end up
  // with the same four numbers.
  dlg.AddControl<ui::CStatic>(2027, L"", WS_CHILD | WS_VISIBLE, RECT{10, 10, 300, 200});
  CListCnt cnt;
  cnt.SetTitle(L"Listy płac");
  Configure(cnt);
  ASSERT_EQ(cnt.Refresh(), S_OK);
  // The rows were read before the grid had a window and must still be there afterwards.
  ASSERT_TRUE(cnt.Init(dlg.GetDlgItem(2027)));
  auto* grid = dlg.GetDlgItemAs<ui::CGridCtrl>(2027);
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid, cnt.GetGrid());
  RECT r;
  grid->GetWindowRect(&r);
  EXPECT_EQ(r, (RECT{10, 10, 300, 200}));
  EXPECT_EQ(grid->GetRowCount(), 5);
  EXPECT_EQ(grid->UserPickRow(4), L"");
  com::Variant id;
  ASSERT_TRUE(cnt.GetGrid()->GetID(&id));
  EXPECT_EQ(id.to_long(), 1);
}

// The user clicks column heads of a list grid in a dialog: ascending, then
// descending, the current row kept, the choice kept in the user's layout.
TEST_F(GridDb, UserSortsByAColumnHeadAndTheLayoutKeepsIt) {
  // The register's records, and a column nobody addresses (id 0) and one whose order cannot be read.
  CListCnt records;
  // Called to fill cols and tables; this container is not used for anything else.
  Configure(records);
  cols.push_back(Col(0, L"lp_Tytul AS Tytul2", L"Bez id", bftText, 40, true));
  cols.push_back(Col(30, L"lp_Numer AS Numer2", L"Zepsuta", bftText, 40, true));
  // Lets the query itself fail when this column is sorted by, which differs from the column
  // without an id, where the click is refused before.
  cols.back().lpszOrderAsc = L"no_such_column";
  // Gives the sort as a shown position and a sign, 4+ for ascending by the fifth column. The sign
  // matters below, where two columns can put the rows in the same order.
  auto sorted = [](const CBaseGrid& g) {
    int col = -1;
    bool asc = true;
    return g.GetSortColumn(&col, &asc) ? std::to_wstring(col) + (asc ? L"+" : L"-") : L"none";
  };
  // Repeats the end of Configure, because Configure would assign cols again and lose the two added
  // columns.
  auto configure = [&](CListCnt& cnt) {
    cnt.SetConnection(con.get(), 1);
    ASSERT_EQ(cnt.SetConfig(&kList, cols.data(), static_cast<int>(cols.size()), tables.data(),
                            static_cast<int>(tables.size()), nullptr, L"Ewidencja_list_plac"),
              S_OK);
    ASSERT_EQ(cnt.Refresh(), S_OK);
  };
  constexpr UINT kGrid = 2027;
  // Positions among the shown columns, not ids. The column with id 0 was added before the broken
  // one but is shown behind it, at 9.
  constexpr int kNumber = 4, kPayDate = 5, kBroken = 8, kNoId = 9;
  {
    ui::CDialog dlg;
    ASSERT_TRUE(dlg.Create());
    dlg.AddControl<ui::CStatic>(kGrid, L"", WS_CHILD | WS_VISIBLE, RECT{10, 10, 300, 200});
    CListCnt cnt;
    configure(cnt);
    ASSERT_TRUE(cnt.Init(dlg.GetDlgItem(kGrid)));
    CBaseGrid& g = *cnt.GetGrid();
    // Guards the constants above: if the shown columns change, the test stops here and not at a
    // puzzling click.
    ASSERT_EQ(g.GetColumn(kNumber)->title, L"Numer listy płac");
    // At first the list record's sort: the pay date, newest first.
    EXPECT_EQ(ids(g), (std::vector<LONG>{5, 4, 3, 2, 1}));
    EXPECT_EQ(sorted(g), L"5-");
    ASSERT_EQ(g.UserPickRow(1), L"");  // list 4

    ui::user::SortColumn(dlg, kGrid, kNumber);
    EXPECT_EQ(ids(g), (std::vector<LONG>{1, 2, 3, 4, 5}));
    EXPECT_EQ(sorted(g), L"4+");
    EXPECT_NE(cnt.GetSql().find(L"ORDER BY lp_Numer"), std::wstring::npos) << cnt.GetSql();
    com::Variant id;
    ASSERT_TRUE(g.GetID(&id));
    EXPECT_EQ(id.to_long(), 4);
    // List 4 stays current by id, so its position goes from 1 to 3 when the order turns round.
    EXPECT_EQ(g.GetCurrentRow(), 3);
    EXPECT_EQ(cell(g, 3, kNumber), L"4/2024");

    ui::user::SortColumn(dlg, kGrid, kNumber);
    EXPECT_EQ(ids(g), (std::vector<LONG>{5, 4, 3, 2, 1}));
    EXPECT_EQ(sorted(g), L"4-");
    EXPECT_NE(cnt.GetSql().find(L"ORDER BY lp_Numer DESC"), std::wstring::npos) << cnt.GetSql();
    ASSERT_TRUE(g.GetID(&id));
    EXPECT_EQ(id.to_long(), 4);
    EXPECT_EQ(g.GetSelectedRows(), std::vector<int>{1});

    // Another column starts ascending; a third click turns it round again.
    ui::user::SortColumn(dlg, kGrid, kPayDate);
    // The first click on a new head starts ascending, whatever the direction of the previous
    // column. Dates and numbers rise together here, so the sort text and not the ids shows the
    // change.
    EXPECT_EQ(sorted(g), L"5+");
    EXPECT_EQ(ids(g), (std::vector<LONG>{1, 2, 3, 4, 5}));
    ui::user::SortColumn(dlg, kGrid, kPayDate);
    // Clicks two and three on this head: down, then up again.
    ui::user::SortColumn(dlg, kGrid, kPayDate);
    EXPECT_EQ(sorted(g), L"5+");

    // Refused: the rows and the sort stay as they were.
    const struct {
      // Paired with a part of the driver's message, so a refusal for a different reason does not
      // pass.
      int col;
      const wchar_t* why;
    } refused[] = {
        {kNoId, L"its column \"Bez id\" cannot be sorted by"},
        {kBroken, L"its rows cannot be sorted by \"Zepsuta\""},
        {42, L"it has no column 42 (10 columns)"},
    };
    for (const auto& r : refused) {
      SCOPED_TRACE(r.col);
      try {
        ui::user::SortColumn(dlg, kGrid, r.col);
        // Reached when the click went through without an exception.
        ADD_FAILURE() << "not refused";
      } catch (const ui::DriverError& e) {
        EXPECT_NE(e.message().find(r.why), std::wstring::npos) << ui::Utf8(e.message());
      }
      EXPECT_EQ(sorted(g), L"5+");
      // For the broken column the new query fails, so the earlier rows, sort and current row must
      // all still be in place.
      EXPECT_EQ(ids(g), (std::vector<LONG>{1, 2, 3, 4, 5}));
      ASSERT_TRUE(g.GetID(&id));
      EXPECT_EQ(id.to_long(), 4);
    }
    // A disabled grid takes no clicks; the sort stays as it was until it is enabled again.
    g.EnableWindow(FALSE);
    EXPECT_THROW(ui::user::SortColumn(dlg, kGrid, kNumber), ui::DriverError);
    EXPECT_EQ(sorted(g), L"5+");
    g.EnableWindow(TRUE);
    // Two clicks leave the number column descending, 4-, which is the state the next container
    // must find.
    ui::user::SortColumn(dlg, kGrid, kNumber);
    ui::user::SortColumn(dlg, kGrid, kNumber);
    EXPECT_EQ(sorted(g), L"4-");
  }
  // Opened again by the same user: the last sort the user chose.
  CListCnt again;
  // The dialog and its container are gone, so the sort can come just from the layout stored for
  // user 1 under this name.
  configure(again);
  EXPECT_EQ(sorted(*again.GetGrid()), L"4-");
  EXPECT_EQ(ids(*again.GetGrid()), (std::vector<LONG>{5, 4, 3, 2, 1}));
  EXPECT_NE(again.GetSql().find(L"ORDER BY lp_Numer DESC"), std::wstring::npos) << again.GetSql();
  // Another user starts from the list record's.
  CListCnt other;
  // User 2 has no stored layout and falls back on the pair 8, 0 of the list record.
  other.SetConnection(con.get(), 2);
  ASSERT_EQ(other.SetConfig(&kList, cols.data(), static_cast<int>(cols.size()), tables.data(),
                            static_cast<int>(tables.size()), nullptr, L"Ewidencja_list_plac"),
            S_OK);
  ASSERT_EQ(other.Refresh(), S_OK);
  EXPECT_EQ(sorted(*other.GetGrid()), L"5-");
}

// A grid over a ready recordset sorts its rows in memory; the tick column of a choice grid is not sorted by.
TEST_F(GridDb, UserSortsTheRowsOfARecordsetAndNotByTheTickColumn) {
  auto rs = db::Recordset::Create();
  rs->Fields()->Append(L"Id", db::adInteger);
  rs->Fields()->Append(L"Nazwisko", db::adVarWChar, 50);
  rs->CursorLocation(db::adUseClient);
  rs->LockType(db::adLockBatchOptimistic);
  rs->Open();
  for (auto [id, name] : {std::pair{1, L"Żak"}, std::pair{2, L"Adamska"}, std::pair{3, L"Nowak"}}) {
    rs->AddNew();
    rs->Fields()->Item(L"Id")->Value(com::Variant(int32_t{id}));
    rs->Fields()->Item(L"Nazwisko")->Value(com::Variant(name));
    rs->Update();
  }
  std::vector<CBroColInfo> c = {Col(1, L"Id", L"Id", bftText, 0, false), Col(2, L"Nazwisko", L"Nazwisko", bftText, 100, true)};
  const CBroTableInfo t = {0, 0, 0, L"P", L"P", L"Id", nullptr, nullptr, 0, 0, nullptr};
  CChoiceCnt cnt;
  ASSERT_EQ(cnt.SetConfig(&kList, c.data(), 2, &t, 1, nullptr, nullptr), S_OK);
  ASSERT_EQ(cnt.SetMainRecordset(rs.get()), S_OK);
  CChoiceGrid& g = *cnt.GetChoiceGrid();
  // The tick column is position 0 and the surname 1; the Id column is hidden.
  ASSERT_EQ(g.GetColumnCount(), 2);
  // Nowak is in the middle of the alphabet here, so it is at row 1 in both directions while the
  // rows around it change places.
  ASSERT_TRUE(g.SetCurrentRow(2));  // Nowak
  // The return value is the reason for a refusal, and an empty text means that the sort was done.
  EXPECT_NE(g.UserSortColumn(0), L"");
  EXPECT_EQ(g.UserSortColumn(1), L"");
  EXPECT_EQ(ids(g), (std::vector<LONG>{2, 3, 1}));
  EXPECT_EQ(cell(g, 2, 1), L"Żak");
  EXPECT_EQ(g.GetCurrentRow(), 1);
  EXPECT_EQ(g.UserSortColumn(1), L"");
  EXPECT_EQ(ids(g), (std::vector<LONG>{1, 3, 2}));
  EXPECT_EQ(g.GetCurrentRow(), 1);
  int col = -1;
  // Both out values start with something other than what is expected, so the checks prove that
  // they were written.
  bool asc = true;
  ASSERT_TRUE(g.GetSortColumn(&col, &asc));
  EXPECT_EQ(col, 1);
  EXPECT_FALSE(asc);
}

// Walks the set-up steps in order, one missing thing at a time: no records, no connection, then a
// table that does not exist.
TEST_F(GridDb, FailuresAreReported) {
  CListCnt cnt;
  EXPECT_EQ(cnt.Refresh(), E_UNEXPECTED);  // not configured
  const CBroTableInfo bad = {0, 0, 0, L"X", L"no_such_table", L"x_Id", nullptr, nullptr, 0, 0, nullptr};
  std::vector<CBroColInfo> c = {Col(1, L"x_Id", L"x", bftText, 0, false)};
  // SetConfig does not look at the database, so the unknown table is accepted here and the failure
  // comes with Refresh.
  ASSERT_EQ(cnt.SetConfig(&kList, c.data(), 1, &bad, 1, nullptr, nullptr), S_OK);
  EXPECT_EQ(cnt.Refresh(), E_UNEXPECTED);  // no connection
  cnt.SetConnection(con.get(), 1);
  // Just the failure is checked, since the code comes from the database layer.
  EXPECT_TRUE(FAILED(cnt.Refresh()));
  EXPECT_EQ(cnt.SetConfig(nullptr, c.data(), 1, &bad, 1, nullptr, nullptr), E_INVALIDARG);
}

namespace {
// The resolver is a plain function pointer and cannot capture the fixture, so the connection
// reaches it through this variable.
db::Connection* g_resolved = nullptr;
bool resolve(IUnknown* instance, com::ComPtr<db::Connection>* connection, LONG* user) {
  // Without an instance the out values are left untouched, and false says so.
  if (!instance) return false;
  *connection = g_resolved;
  *user = 42;
  return true;
}
}  // namespace

TEST_F(GridDb, HostInstanceGivesConnectionAndUser) {
  // Set before the resolver is registered, since SetConfig may call it from then on.
  g_resolved = con.get();
  SetGridInstanceResolver(&resolve);
  auto instance = db::Recordset::Create();  // any object stands for the host instance here
  CListCnt cnt;
  std::vector<CBroColInfo> c = {Col(1, L"lp_Id", L"lp_Id", bftText, 0, false),
                                Col(6, L"lp_Numer", L"Numer", bftText, 60, true)};
  const CBroTableInfo t = {0, 0, 0, L"LP", L"plb_ListaPlac", L"lp_Id", nullptr, nullptr, 0, 0, nullptr};
  ASSERT_EQ(cnt.SetConfig(&kList, c.data(), 2, &t, 1, instance.get(), L"Lista"), S_OK);
  // Taken away before the first Refresh, which still works: SetConfig has already asked for the
  // connection and the user. The resolver is global, so leaving it would affect later tests.
  SetGridInstanceResolver(nullptr);
  ASSERT_EQ(cnt.Refresh(), S_OK);
  EXPECT_EQ(cnt.GetGrid()->GetDataRowCount(), 5);
  ASSERT_EQ(cnt.SetColumnWidth(6, 99), S_OK);
  // The width change is stored at once, while the container is still alive. The row carries user
  // 42, which just the resolver supplied.
  auto rs = con->Execute(L"SELECT vwcg_User FROM vwcg_Konfiguracja WHERE vwcg_Section = 'Lista'");
  ASSERT_FALSE(rs->EndOfFile());
  EXPECT_EQ(rs->Fields()->Item(LONG{0})->Value().to_long(), 42);
}

// The container must change its own column data and leave the caller's records alone, as several
// containers may be set up from the same ones.
TEST_F(GridDb, ColumnDisplayChangesTheContainersOwnCopy) {
  CListCnt cnt;
  Configure(cnt);
  ASSERT_EQ(cnt.Refresh(), S_OK);
  CBaseGrid& g = *cnt.GetGrid();
  ASSERT_EQ(ids(g), (std::vector<LONG>{5, 4, 3, 2, 1}));
  // Row 4 is list 1, approved; row 0 is list 5, which is not.
  EXPECT_EQ(cell(g, 4, 0), L"zatwierdzona");

  // The first argument is an index into the column records, neither an id nor a shown position: 1
  // is the approval column, whose id is 2. The lines of the text go with the values, the first
  // with 0 and the second with 1.
  ASSERT_EQ(cnt.SetColumnDisplay(1, L"do zatwierdzenia\nzatwierdzona przez kierownika", L"cx=15\ncy=15\nval=0\n1"),
            S_OK);
  EXPECT_EQ(cell(g, 4, 0), L"zatwierdzona przez kierownika") << "the rows shown are shown again";
  EXPECT_EQ(cell(g, 0, 0), L"do zatwierdzenia");
  EXPECT_EQ(cnt.Columns()[1].control, L"cx=15\ncy=15\nval=0\n1");
  EXPECT_EQ(std::wstring(cols[1].lpszFormat), brel_lpszStatusZatwListyPlac) << "the records stay";
  // Rows read again and posted rows keep the new texts.
  ASSERT_EQ(cnt.Refresh(), S_OK);
  EXPECT_EQ(cell(g, 4, 0), L"zatwierdzona przez kierownika");
  Exec(L"UPDATE plb_ListaPlac SET lp_Zatwierdzona = 1 WHERE lp_Id = 5");
  ASSERT_EQ(g.PostEdit(com::Variant(int32_t{5})), S_OK);
  EXPECT_EQ(cell(g, 0, 0), L"zatwierdzona przez kierownika");

  // The count of records is the first index past the end.
  EXPECT_EQ(cnt.SetColumnDisplay(static_cast<int>(cols.size()), L"x", L""), E_INVALIDARG);
  EXPECT_EQ(cnt.SetColumnDisplay(-1, L"x", L""), E_INVALIDARG);
}

namespace {

// Answers the preview of a list by its number: an HTML text, or for list
// 2/2024 an XML document; none for 3/2024; a failure let through for 4/2024.
class ListPreview : public CGridHtmlPreviewCallback {
 public:
  BOOL GetPreview(CBaseCnt* cnt, VARIANT* document, VARIANT* kind) override {
    // Counted before the early returns and the throw, so requests that give no preview count too.
    ++asked;
    com::Variant number;
    // Reads through the container, so the answer belongs to the row that is current at the time of
    // the call; without one there is no preview.
    if (!cnt->GetValueFromCurrentRow(L"lp_Numer", &number)) return FALSE;
    const std::wstring n = number.to_wstring();
    if (n == L"3/2024") return FALSE;
    if (n == L"4/2024") throw com::com_error(E_FAIL, L"no trace");
    // Comes after the two cases without a preview, so for those the kind stays as the caller
    // passed it.
    SetKind(kind, 18);
    if (n == L"2/2024") {
      com::ComPtr<IXMLDOMDocument2> doc;
      VARIANT_BOOL ok = VARIANT_FALSE;
      if (FAILED(xml::CreateDocument(doc.put())) || FAILED(doc->loadXML(com::Bstr(L"<lista numer=\"2/2024\"/>"), &ok)))
        return FALSE;
      document->vt = VT_UNKNOWN;
      // detach hands the reference to the variant, which releases it later. Without it the smart
      // pointer would let the document go on return.
      document->punkVal = doc.detach();
      return TRUE;
    }
    *document = com::Variant(L"<p>Lista " + n + L"</p>").detach();
    return TRUE;
  }
  int asked = 0;
};

}  // namespace

// While the preview is shown, whatever changes the current row or its data must ask the callback
// again. While it is hidden, just an explicit UpdateHtmlPreview does.
TEST_F(GridDb, HtmlPreviewFollowsTheCurrentRowWhileShown) {
  ui::CDialog dlg;
  ASSERT_TRUE(dlg.Create());
  CListCnt cnt;
  Configure(cnt);
  ASSERT_TRUE(cnt.Init(&dlg, 100));
  ASSERT_EQ(cnt.Refresh(), S_OK);
  CBaseGrid& g = *cnt.GetGrid();
  ListPreview preview;
  cnt.SetHtmlPreviewCallback(&preview);
  EXPECT_EQ(cnt.GetHtmlPreviewCallback(), &preview);

  // Hidden: moving between rows asks nothing; asked at once, it answers.
  ASSERT_EQ(g.UserPickRow(0), L"");
  EXPECT_EQ(preview.asked, 0);
  // An explicit request is answered although no preview control is shown yet.
  EXPECT_EQ(cnt.UpdateHtmlPreview(), S_OK);
  EXPECT_EQ(cnt.GetHtmlPreviewText(), L"<p>Lista 5/2024</p>");
  EXPECT_EQ(cnt.GetHtmlPreviewKind().vt, VT_I4);
  EXPECT_EQ(cnt.GetHtmlPreviewKind().lVal, 18);

  // Shown: the preview control shows the current row's answer and follows the row.
  cnt.ShowHtmlPreview(TRUE);
  ASSERT_NE(cnt.GetHtmlPreviewCtrl(), nullptr);
  EXPECT_EQ(cnt.GetHtmlPreviewCtrl()->GetParent(), &g);
  // Showing the control fills it straight away, without waiting for the row to change.
  EXPECT_EQ(cnt.GetHtmlPreviewCtrl()->GetWindowText(), L"<p>Lista 5/2024</p>");
  struct Case {
    int row;
    std::wstring text;
    HRESULT hr;
  };
  const Case cases[] = {
      {1, L"", S_FALSE},                      // 4/2024: the callback's failure is no preview
      {2, L"", S_FALSE},                      // 3/2024: none
      {3, L"<lista numer=\"2/2024\"/>", S_OK},  // an XML document as its text
      {4, L"<p>Lista 1/2024</p>", S_OK},
  };
  for (const Case& c : cases) {
    // Read anew on each pass, because the explicit UpdateHtmlPreview at the end of the loop asks
    // as well.
    const int before = preview.asked;
    ASSERT_EQ(g.UserPickRow(c.row), L"");
    EXPECT_EQ(preview.asked, before + 1) << "row " << c.row;
    EXPECT_EQ(cnt.GetHtmlPreviewText(), c.text) << "row " << c.row;
    EXPECT_EQ(cnt.GetHtmlPreviewCtrl()->GetWindowText(), c.text) << "row " << c.row;
    // Without a preview the kind is emptied too, so the 18 of an earlier row does not stay behind.
    EXPECT_EQ(cnt.GetHtmlPreviewKind().vt, c.hr == S_OK ? VT_I4 : VT_EMPTY) << "row " << c.row;
    EXPECT_EQ(cnt.UpdateHtmlPreview(), c.hr) << "row " << c.row;
  }

  // The code moves to a row; the rows are read again (the row's data changed).
  ASSERT_TRUE(g.SetCurrentRow(0));
  EXPECT_EQ(cnt.GetHtmlPreviewText(), L"<p>Lista 5/2024</p>");
  Exec(L"UPDATE plb_ListaPlac SET lp_Numer = '5a/2024' WHERE lp_Id = 5");
  // The current row is still list 5, but its data is new, so a refresh has to ask again even
  // though the id has not changed.
  ASSERT_EQ(cnt.Refresh(), S_OK);
  EXPECT_EQ(cnt.GetHtmlPreviewText(), L"<p>Lista 5a/2024</p>");
  // The current row goes: the next one becomes current and is previewed.
  ASSERT_EQ(g.PostDel(), S_OK);
  EXPECT_EQ(cnt.GetHtmlPreviewText(), L"") << "4/2024 has none";
  // With list 5 gone the rows are 4, 3, 2, 1, and row 3 is list 1.
  ASSERT_TRUE(g.SetCurrentRow(3));
  EXPECT_EQ(cnt.GetHtmlPreviewText(), L"<p>Lista 1/2024</p>");

  // Hidden again: nothing is asked; without a callback there is no preview.
  cnt.ShowHtmlPreview(FALSE);
  // Hiding keeps the control, so the pointer is still there to ask.
  EXPECT_FALSE(cnt.GetHtmlPreviewCtrl()->IsShown());
  const int before = preview.asked;
  ASSERT_EQ(g.UserPickRow(0), L"");
  EXPECT_EQ(preview.asked, before);
  cnt.SetHtmlPreviewCallback(nullptr);
  // Taking the callback away also clears the text of the last answer.
  EXPECT_EQ(cnt.UpdateHtmlPreview(), S_FALSE);
  EXPECT_EQ(cnt.GetHtmlPreviewText(), L"");
}

// The type already in the out value decides how the kind is written. Numbers and errors keep their
// type, a boolean becomes a yes, and text or an empty value turns into a 32-bit number. No
// database is needed here, so the fixture is not used.
TEST(GridHtmlPreviewCallback, KindIsPutAsTheOutValueAsks) {
  CGridHtmlPreviewCallback none;
  com::Variant doc, kind;
  EXPECT_FALSE(none.GetPreview(nullptr, &doc, &kind)) << "no preview by default";

  com::Variant asI4(int32_t{3}), asBool(false), asText(L"x"), asEmpty, asError;
  // This pair is how COM marks an optional argument that the caller left out. The kind goes into
  // scode and the error type stays.
  asError.vt = VT_ERROR;
  asError.scode = DISP_E_PARAMNOTFOUND;
  CGridHtmlPreviewCallback::SetKind(&asI4, 13);
  CGridHtmlPreviewCallback::SetKind(&asBool, 13);
  CGridHtmlPreviewCallback::SetKind(&asText, 13);
  CGridHtmlPreviewCallback::SetKind(&asEmpty, 13);
  CGridHtmlPreviewCallback::SetKind(&asError, 13);
  EXPECT_EQ(asI4.vt, VT_I4);
  EXPECT_EQ(asI4.lVal, 13);
  EXPECT_EQ(asBool.vt, VT_BOOL);
  // A boolean cannot hold 13, so a kind other than 0 is written as VARIANT_TRUE, which is -1.
  EXPECT_EQ(asBool.boolVal, VARIANT_TRUE);
  EXPECT_EQ(asText.vt, VT_I4);
  EXPECT_EQ(asText.lVal, 13);
  EXPECT_EQ(asEmpty.vt, VT_I4);
  EXPECT_EQ(asEmpty.lVal, 13);
  EXPECT_EQ(asError.vt, VT_ERROR);
  EXPECT_EQ(asError.scode, 13);
  CGridHtmlPreviewCallback::SetKind(nullptr, 13);  // no out value: nothing happens
}

// The user's condition, the active filter and the helper's term must all hold, for the query as
// for single rows read after a post.
TEST_F(GridDb, ActiveFilterNarrowsTheRowsAndTheirPosts) {
  CListCntEx cnt;
  Filter filter;
  cnt.SetFilterHelper(&filter);
  Configure(cnt);
  cnt.SetUserWhere(L"lp_DataWyplaty >= '2024-03-01'");
  // Holds an OR on purpose. AND binds tighter, so without parentheses list 5 would pass by its id
  // alone, whatever the date.
  cnt.SetActiveFilter(L"Zatwierdzone", L"lp_Zatwierdzona = 1 OR lp_Id = 5");
  ASSERT_EQ(cnt.Refresh(), S_OK);
  // The filter's condition stays one term of the AND, whatever its OR.
  EXPECT_EQ(filter.seen, L"(lp_DataWyplaty >= '2024-03-01') AND (lp_Zatwierdzona = 1 OR lp_Id = 5)");
  // The date leaves 2, 3, 4 and 5; the filter keeps 3 and 5; the helper's term drops 3, which has
  // no category.
  EXPECT_EQ(ids(*cnt.GetGrid()), (std::vector<LONG>{5}));
  // A row changed outside is read with the filter: hidden ones are not shown.
  EXPECT_EQ(cnt.GetGrid()->PostAdd(com::Variant(LONG{4})), S_FALSE);
  EXPECT_EQ(cnt.GetGrid()->PostEdit(com::Variant(LONG{5})), S_OK);

  // A name without a condition, or no name: no filter.
  cnt.SetActiveFilter(L"", L"lp_Id = 1");
  // An empty name switches the filter off even though a condition was given.
  EXPECT_TRUE(cnt.GetActiveFilterSql().empty());
  ASSERT_EQ(cnt.Refresh(), S_OK);
  // List 3 is still missing, because the helper's term applies with or without an active filter.
  EXPECT_EQ(ids(*cnt.GetGrid()), (std::vector<LONG>{5, 4, 2}));
  EXPECT_EQ(cnt.GetConfigName(), L"Ewidencja_list_plac");
}

// A grid fed from a recordset takes the active filter as the recordset's
// criteria; one the recordset cannot use shows every row and the recordset
// keeps no filter of the grid's.
TEST_F(GridDb, ActiveFilterNarrowsTheRowsOfAMainRecordset) {
  auto rs = db::Recordset::Create();
  rs->CursorLocation(db::adUseClient);
  rs->Open(L"SELECT lp_Id, lp_Kwota FROM plb_ListaPlac ORDER BY lp_Id", con.get(), db::adOpenStatic,
           db::adLockReadOnly);
  std::vector<CBroColInfo> c = {Col(1, L"lp_Id", L"Id", bftText, 0, false),
                                Col(2, L"lp_Kwota", L"Kwota", bftCurrency, 60, true, szFormatCy2Dec)};
  const CBroTableInfo t = {0, 0, 0, L"LP", L"LP", L"lp_Id", nullptr, nullptr, 0, 0, nullptr};
  CListCnt cnt;
  ASSERT_EQ(cnt.SetConfig(&kList, c.data(), 2, &t, 1, nullptr, nullptr), S_OK);
  ASSERT_EQ(cnt.SetMainRecordset(rs.get()), S_OK);
  // The list record sorts by column id 8, which is not among these two columns, so the rows keep
  // the ORDER BY of the recordset.
  ASSERT_EQ(ids(*cnt.GetGrid()), (std::vector<LONG>{1, 2, 3, 4, 5}));
  // The second case relies on recordset criteria, where = NULL finds empty values: list 4 by its
  // missing amount and list 5 by its id. In SQL the same comparison would not match list 4.
  const struct {
    const wchar_t* condition;
    std::vector<LONG> rows;
  } cases[] = {
      {L"lp_Kwota > 500", {1, 2}},
      {L"lp_Kwota = NULL OR lp_Id = 5", {4, 5}},
      {L"lp_Brak > 1", {1, 2, 3, 4, 5}},                        // a column the rows do not have
      {L"lp_Id > 0; DELETE FROM plb_ListaPlac", {1, 2, 3, 4, 5}},  // no criteria
      {L"", {1, 2, 3, 4, 5}},
  };
  for (const auto& k : cases) {
    // Narrows the text character by character, which works since the conditions are plain ASCII.
    SCOPED_TRACE(::testing::Message() << std::string(k.condition, k.condition + wcslen(k.condition)));
    cnt.SetActiveFilter(L"Filtr", k.condition);
    ASSERT_EQ(cnt.Refresh(), S_OK);
    EXPECT_EQ(ids(*cnt.GetGrid()), k.rows);
    // RecordCount follows a recordset's filter, so 5 shows that the grid took its criteria off
    // again after reading the rows.
    EXPECT_EQ(rs->RecordCount(), 5);
  }
  // The text behind the semicolon did not run as a statement: the table still has its five lists.
  EXPECT_EQ(con->Execute(L"SELECT COUNT(*) FROM plb_ListaPlac")->Fields()->Item(LONG{0})->Value().to_long(), 5);
}

namespace {

// A list of a combo-box cell held in memory: "(brak)" (INT_MIN) and two records.
class MemoryList : public CCBRecordsetDataSrc {
 public:
  void Init() override {
    // Later calls do nothing, so Init may be called for each cell that needs the list.
    if (rs_) return;
    // Counts the times the list is really built, not the calls.
    ++loads;
    rs_ = db::Recordset::Create();
    rs_->Fields()->Append(L"id", db::adInteger);
    rs_->Fields()->Append(L"name", db::adVarWChar, 50);
    rs_->Open();
    for (auto [id, name] : {std::pair<int32_t, const wchar_t*>{INT32_MIN, L"(brak)"}, {7, L"Produkcja"}, {8, L"Łódź"}}) {
      rs_->AddNew();
      rs_->Fields()->Item(L"id")->Value(com::Variant(id));
      rs_->Fields()->Item(L"name")->Value(com::Variant(name));
      rs_->Update();
    }
  }
  bool IsInitialized() const override { return rs_; }
  db::Recordset* GetRecordset() const override { return rs_.get(); }
  int loads = 0;

 private:
  com::ComPtr<db::Recordset> rs_;
};

// An edit grid whose column 2 is a combo-box cell of the list.
class ComboGrid : public CEditGrid {
 public:
  explicit ComboGrid(DWORD style) : style_(style) {}
  // Lives in the grid, as the registered combo box keeps a pointer to it. Public so that the test
  // can read the load count.
  MemoryList list;

 protected:
  // Sends column 2 to control 900. The number must be the one registered below, or the cells would
  // not use the combo box.
  void CustomizeColumn(const varimo::GridColumnDef& column, ui::CellStyle& style) override {
    if (column.columnId == 2) style.control = 900;
  }
  void RegisterUserControls() override {
    RegisterControl(900, std::make_unique<CDataSrcBroGridComboBox>(&list, style_));
  }

 private:
  DWORD style_;
};

}  // namespace

// The recordset holds ids and the cells show the names the list gives them, so texts are turned
// into ids when the user sets a cell.
TEST_F(GridDb, ComboCellsShowTheListsTextsAndTakeWhatTheUserChooses) {
  // The two styles differ in their lowest bit. With 0x200242 the cell also takes text that is not
  // in the list, which changes the expected results below.
  for (DWORD style : {DWORD{0x200243}, DWORD{0x200242}}) {
    const bool editable = style == 0x200242;
    SCOPED_TRACE(editable ? "typed" : "list only");
    auto rs = db::Recordset::Create();
    rs->Fields()->Append(L"Id", db::adInteger);
    // Nullable because record 3 stores NULL, the cell without a choice.
    rs->Fields()->Append(L"Mpk", db::adInteger, 0, db::adFldIsNullable);
    rs->CursorLocation(db::adUseClient);
    rs->LockType(db::adLockBatchOptimistic);
    rs->Open();
    // The four ways a cell can stand to the list: the item for none, an ordinary item, NULL, and
    // an id the list does not have.
    for (auto [id, mpk] : {std::pair<int32_t, com::Variant>{1, com::Variant(INT32_MIN)}, {2, com::Variant(int32_t{7})},
                           {3, com::Variant::null()}, {4, com::Variant(int32_t{99})}}) {
      rs->AddNew();
      rs->Fields()->Item(L"Id")->Value(com::Variant(id));
      rs->Fields()->Item(L"Mpk")->Value(mpk);
      rs->Update();
    }
    std::vector<CBroColInfo> c = {Col(1, L"Id", L"Id", bftText, 0, false), Col(2, L"Mpk", L"MPK", bftText, 100, true)};
    c[1].bReadOnly = 0;
    const CBroTableInfo t = {0, 0, 0, L"P", L"P", L"Id", nullptr, nullptr, 0, 0, nullptr};
    ComboGrid g(style);
    CEditCnt cnt;
    cnt.AttachGrid(&g);
    ASSERT_EQ(cnt.SetConfig(&kList, c.data(), 2, &t, 1, nullptr, nullptr), S_OK);
    ASSERT_EQ(cnt.SetMainRecordset(rs.get()), S_OK);
    ASSERT_EQ(g.GetRowCount(), 4);
    EXPECT_EQ(cell(g, 0, 0), L"(brak)");
    EXPECT_EQ(cell(g, 1, 0), L"Produkcja");
    EXPECT_EQ(cell(g, 2, 0), L"");
    EXPECT_EQ(cell(g, 3, 0), L"99");  // an id the list lacks shows as it stands
    // Four cells were shown, but the list was read once.
    EXPECT_EQ(g.list.loads, 1);

    // A clone has its own position, so reading through it does not move the recordset the grid
    // writes to. Counting by row works because the grid keeps the recordset's order here.
    auto stored = [&](int row) {
      auto r = rs->Clone();
      r->MoveFirst();
      for (int i = 0; i < row; ++i) r->MoveNext();
      return com::Variant(r->Fields()->Item(L"Mpk")->Value());
    };
    // Matching ignores case, for Polish letters too. Id 8 is stored, and the cell then shows the
    // item's own spelling and not the typed one.
    EXPECT_EQ(g.UserSetCell(2, 2, L"łÓDŹ"), S_OK);
    EXPECT_EQ(stored(2).lVal, 8);
    EXPECT_EQ(cell(g, 2, 0), L"Łódź");
    // A text no item has: kept as typed, pending, in a cell that can be typed into.
    EXPECT_EQ(g.UserSetCell(1, 2, L"nieznane"), editable ? S_OK : E_INVALIDARG);
    // An unknown text has no id, so the recordset keeps 7 in both styles. Only the editable cell
    // keeps the text, as a pending one.
    EXPECT_EQ(stored(1).lVal, 7);
    auto pending = g.GetPendingCells();
    ASSERT_EQ(pending.size(), editable ? 1u : 0u);
    if (editable) {
      EXPECT_EQ(pending[0].row, 1);
      EXPECT_EQ(pending[0].columnId, 2);
      EXPECT_EQ(pending[0].value.to_wstring(), L"nieznane");
      EXPECT_EQ(cell(g, 1, 0), L"nieznane");
    }
    // Choosing a real item stores its id and clears the pending text of that cell.
    EXPECT_EQ(g.UserSetCell(1, 2, L"(brak)"), S_OK);
    EXPECT_EQ(stored(1).lVal, INT32_MIN);
    EXPECT_TRUE(g.GetPendingCells().empty());
    // A disabled grid refuses the change even for a text the list knows, and the stored id stays.
    g.EnableWindow(FALSE);
    EXPECT_EQ(g.UserSetCell(1, 2, L"Produkcja"), E_ACCESSDENIED);
    EXPECT_EQ(stored(1).lVal, INT32_MIN);
  }
}
