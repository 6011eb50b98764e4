// The grid configurations of the lists and templates run through the grid
// container over the company database: the register's computed columns and
// month order, the flag block of each template list, the contract pay-set
// view, the layouts kept apart or shared by their names, and the
// components page fed with a template's component rows.
#include "payroll/lists/grids.h"

#include "payroll/lists/lists_testing.h"
#include "payroll/lists/szablonzp.h"
#include "varimo/grid_cnt.h"

namespace payroll::lists::testing {
namespace {

// Fills the fixture's tables with a few rows, runs grid configurations over them in a CBaseCnt and
// compares what the grid shows with expected texts. Most tests take the path of open(), which
// configures a container and reads its rows from the database, then column(), which turns one
// field into a list of texts in row order, so one comparison covers both values and sorting. The
// wizard and components tests skip open() and feed a recordset to the container instead. The
// layout tests depend on a layout change outliving the container that made it. The last test reads
// only the constant records.
class Grids : public ListFixture {
 protected:
  // A container of the grid over the fixture's database, its rows read.
  std::unique_ptr<CBaseCnt> open(const GridTables& grid, const std::wstring& where = {}) {
    // The connection, the configuration and the condition are all in place before Refresh, which
    // builds and runs the query from them. A failed step is only recorded, and the container is
    // still returned, so a first failure here explains the wrong rows a test reports later.
    auto cnt = std::make_unique<CBaseCnt>();
    cnt->SetConnection(connection.get(), 1);
    EXPECT_EQ(ConfigureGrid(*cnt, grid, nullptr), S_OK);
    cnt->SetUserWhere(where);
    EXPECT_EQ(cnt->Refresh(), S_OK) << cnt->GetSql();
    return cnt;
  }
  // The field of every row, as text ("null" for NULL).
  static std::vector<std::wstring> column(const CBaseCnt& cnt, const wchar_t* field) {
    // Rows come in the grid's current order, and a field that cannot be read still adds an entry,
    // so positions keep matching rows. Dates are cut to their first ten characters, which drops
    // the time: 2024-03-31 remains. Empty and NULL both become "null", so a test cannot tell them
    // apart.
    std::vector<std::wstring> out;
    const CBaseGrid* g = cnt.GetGrid();
    for (int r = 0; r < g->GetDataRowCount(); ++r) {
      Variant v;
      EXPECT_TRUE(g->GetValueFromRow(r, field, &v)) << field;
      out.push_back(v.is_empty_or_null() ? L"null" : v.vt == VT_DATE ? com::date_to_iso(v.date).substr(0, 10)
                                                                       : v.to_wstring());
    }
    return out;
  }
  // The one date serves as both the month and the pay date. The income year is joined in as bare
  // SQL, so the default gives NULL and "2023" gives a number, while the list number stands inside
  // quotes and must not contain one.
  void list_row(LONG id, const wchar_t* number, const wchar_t* month, const wchar_t* incomeYear = L"NULL") {
    exec(L"INSERT INTO plb_ListaPlac (lp_Id, lp_Tytul, lp_Numer, lp_Miesiac, lp_DataWyplaty, lp_RokPrzychodu) "
         L"VALUES (" + std::to_wstring(id) + L", N'L', N'" + number + L"', '" + month + L"', '" + month + L"', " +
         incomeYear + L")");
  }
  // Payouts are all tied to contract 1, for which no contract row is added here; the register test
  // needs only the list and the status.
  void payout(LONG id, LONG list, LONG status) {
    exec(L"INSERT INTO plb_Wyplata (wyp_Id, wyp_IdListyPlac, wyp_IdUmowy, wyp_Status) VALUES (?, ?, 1, ?)",
         {Variant(int32_t{id}), Variant(int32_t{list}), Variant(int32_t{status})});
  }
};

using Texts = std::vector<std::wstring>;

// List 1 has payouts of status 0 and 2 and expects 1, so a single payout above 0 is enough. List 3
// has no payouts and must still appear, with 0. Its income year is NULL, as is that of list 2, and
// both show 2024 from their dates, while list 1 keeps its stored 2023 although it is dated 2024.
// Expected values read in the order 3, 2, 1.
TEST_F(Grids, TheRegisterShowsThePayoutStatusAndTheIncomeYear) {
  list_row(1, L"1", L"2024-03-31", L"2023");  // a payout above status 0
  list_row(2, L"2", L"2024-04-30");           // payouts of status 0 only
  list_row(3, L"3", L"2024-05-31");           // no payouts
  payout(1, 1, 0);
  payout(2, 1, 2);
  payout(3, 2, 0);
  auto cnt = open(LpEwidGrid());
  EXPECT_EQ(column(*cnt, L"lp_Id"), (Texts{L"3", L"2", L"1"}));  // by pay date, descending
  EXPECT_EQ(column(*cnt, L"S"), (Texts{L"0", L"0", L"1"}));
  EXPECT_EQ(column(*cnt, L"RokPrzychodu"), (Texts{L"2024", L"2024", L"2023"}));
}

// B is stored before A within January, so insertion order cannot pass for sorting. Descending
// order turns only the months round: February's C comes first, then January still as A, B. A plain
// reversal would give C, B, A.
TEST_F(Grids, SortingTheRegisterByMonthKeepsTheNumbersAscendingBothWays) {
  list_row(1, L"B", L"2024-01-31");
  list_row(2, L"A", L"2024-01-31");
  list_row(3, L"C", L"2024-02-29");
  auto cnt = open(LpEwidGrid());
  ASSERT_EQ(cnt->SortByColumn(7, true), S_OK);
  EXPECT_EQ(column(*cnt, L"lp_Numer"), (Texts{L"A", L"B", L"C"}));
  ASSERT_EQ(cnt->SortByColumn(7, false), S_OK);
  EXPECT_EQ(column(*cnt, L"lp_Numer"), (Texts{L"C", L"A", L"B"}));
}

// The list template and the first pay-set template share the Id 1, and both flag values point at
// object 1, so only the flag group can separate them: 42 for the list templates, 41 for the pay
// sets. Without the group in the join, each list would pick up the other's flag as well.
TEST_F(Grids, EachTemplateListShowsOnlyTheFlagOfItsOwnGroup) {
  exec(L"INSERT INTO plb_SzablonLP (slp_Id, slp_Nazwa) VALUES (1, N'Lista')");
  exec(L"INSERT INTO plb_SzablonZP (zpl_Id, zpl_Nazwa, zpl_RozliczacECP) VALUES (1, N'Zestaw', 1)");
  exec(L"INSERT INTO plb_SzablonZP (zpl_Id, zpl_Nazwa, zpl_RozliczacECP) VALUES (2, N'Bez flagi', 0)");
  exec(L"INSERT INTO pd_Uzytkownik (uz_Id, uz_Identyfikator) VALUES (1, N'admin')");
  exec(L"INSERT INTO fl__Flagi (flg_Id, flg_IdGrupy, flg_Numer, flg_Text) VALUES (10, 42, 3, N'Do sprawdzenia')");
  exec(L"INSERT INTO fl__Flagi (flg_Id, flg_IdGrupy, flg_Numer, flg_Text) VALUES (11, 41, 5, N'Zatwierdzony')");
  // Each tuple is the value's Id, its group and its flag; object 1 and user 1 are the same for
  // both.
  for (auto [id, group, flag] : {std::tuple{1, 42, 10}, std::tuple{2, 41, 11}})
    exec(L"INSERT INTO fl_Wartosc (flw_Id, flw_IdGrupyFlag, flw_TypObiektu, flw_IdObiektu, flw_IdFlagi, "
         L"flw_IdUzytkownika, flw_CzasOstatniejZmiany) VALUES (?, ?, 0, 1, ?, 1, '2024-05-01 10:00:00')",
         {Variant(int32_t{id}), Variant(int32_t{group}), Variant(int32_t{flag})});
  auto lp = open(SzablonyLPGrid());
  EXPECT_EQ(column(*lp, L"flg_Numer"), (Texts{L"3"}));
  EXPECT_EQ(column(*lp, L"uz_Identyfikator"), (Texts{L"admin"}));
  auto zp = open(ZestawyPlacoweGrid());
  EXPECT_EQ(column(*zp, L"zpl_Nazwa"), (Texts{L"Bez flagi", L"Zestaw"}));  // by the main-payout switch
  // The pay set with no flag value keeps its row and shows null, so the flag tables must not
  // filter the templates.
  EXPECT_EQ(column(*zp, L"flg_Text"), (Texts{L"null", L"Zatwierdzony"}));
}

// Contract 1 has two pay sets and gives two rows that repeat the employee and the days; contract 2
// gives one. Pay sets without a list template stay in the list with a null template name. The
// inserts set no up_Rodzaj, yet 1 is expected for the contract without an end date and 2 for the
// one ending 2024-06-30.
TEST_F(Grids, TheContractPaySetListHasARowPerPaySetWithTheContractsDays) {
  exec(L"INSERT INTO pr_Pracownik (pr_Id, pr_Imie, pr_Nazwisko) VALUES (1, N'Jan', N'Kowalski')");
  exec(L"INSERT INTO pr_Pracownik (pr_Id, pr_Imie, pr_Nazwisko) VALUES (2, N'Ewa', N'Nowak')");
  exec(L"INSERT INTO plb_Umowa (up_Id, up_IdPracownika, up_Numer, up_DataOd) VALUES (1, 1, N'U/1', '2020-01-01')");
  exec(L"INSERT INTO plb_Umowa (up_Id, up_IdPracownika, up_Numer, up_DataOd, up_DataDo, up_DataRozwiazania) "
       L"VALUES (2, 2, N'U/2', '2024-01-01', '2024-06-30', NULL)");
  exec(L"INSERT INTO plb_SzablonLP (slp_Id, slp_Nazwa) VALUES (4, N'Etat')");
  exec(L"INSERT INTO plb_UmowaZestaw (upz_Id, upz_IdUmowy, upz_Nazwa, upz_IdSzablonuLP) VALUES (1, 1, N'Główna', 4)");
  exec(L"INSERT INTO plb_UmowaZestaw (upz_Id, upz_IdUmowy, upz_Nazwa) VALUES (2, 1, N'Premia')");
  exec(L"INSERT INTO plb_UmowaZestaw (upz_Id, upz_IdUmowy, upz_Nazwa) VALUES (3, 2, N'Główna')");
  auto cnt = open(UmowaZpLookupGrid());
  EXPECT_EQ(column(*cnt, L"Pracownik"), (Texts{L"Kowalski Jan", L"Kowalski Jan", L"Nowak Ewa"}));
  EXPECT_EQ(column(*cnt, L"upz_Id"), (Texts{L"1", L"2", L"3"}));
  EXPECT_EQ(column(*cnt, L"DataOd"), (Texts{L"2020-01-01", L"2020-01-01", L"2024-01-01"}));
  EXPECT_EQ(column(*cnt, L"DataDo"), (Texts{L"null", L"null", L"2024-06-30"}));
  EXPECT_EQ(column(*cnt, L"slp_Nazwa"), (Texts{L"Etat", L"null", L"null"}));
  EXPECT_EQ(column(*cnt, L"up_Rodzaj"), (Texts{L"1", L"1", L"2"}));
  // the selection list's own condition on the view's alias
  auto open_ended = open(UmowaZpLookupGrid(), L"Z.DataDo IS NULL AND Z.pr_Id = 1");
  // Both pay sets of contract 1 meet the two conditions; pay set 3 fails both, having an end date
  // and another employee.
  EXPECT_EQ(column(*open_ended, L"upz_Nazwa"), (Texts{L"Główna", L"Premia"}));
}

TEST_F(Grids, ThePaySetListAndItsSelectionListKeepTheirOwnLayouts) {
  exec(L"INSERT INTO plb_SzablonZP (zpl_Id, zpl_Nazwa) VALUES (1, N'Zestaw')");
  // ShownColumns gives positions in Columns(), not column ids, so each position is looked up
  // before its id is compared.
  auto shown = [](const CBaseCnt& cnt, LONG id) {
    for (int i : cnt.ShownColumns())
      if (cnt.Columns()[static_cast<size_t>(i)].columnId == id) return true;
    return false;
  };
  {
    // The block destroys this container before the next one opens, so the hidden column can only
    // come from the kept layout and not from a live object.
    auto lookup = open(ZestawyLookupGrid());
    ASSERT_TRUE(shown(*lookup, 3));
    ASSERT_EQ(lookup->ShowColumn(3, false), S_OK);
  }
  EXPECT_FALSE(shown(*open(ZestawyLookupGrid()), 3));
  // Opened after the change, the pay-set list still shows column 3, although it reads the same
  // table; the configuration name alone keeps the layouts apart.
  EXPECT_TRUE(shown(*open(ZestawyPlacoweGrid()), 3));
}

TEST_F(Grids, TheWizardsPaySetPagesShareALayoutAndItsTemplatePageKeepsNone) {
  // ZP1 and ZP3 take the one table under one name
  EXPECT_STREQ(WyplatyGenZestawyGrid().configName, L"CWyplatyGen_PpZP1");
  EXPECT_EQ(WyplatyGenSzablonyLPGrid().configName, nullptr);
  EXPECT_EQ(SzablonZPSkladnikiGrid().configName, nullptr);
  EXPECT_EQ(WyplatyGenRaportGrid().list->nSortColumn, 0);

  // a layout change on one pay-set page shows on the other
  auto rs = db::Recordset::Create();
  // The fields stand in for the wizard's own recordset and must be appended before Open. Wrapping
  // the literal in a string_view compares the characters; two bare pointers would compare
  // addresses. The two text fields are Zatrudnienie and Zestaw, the rest are integers.
  for (const wchar_t* f : {L"Id", L"IdUmowy", L"Status", L"Zatrudnienie", L"Zestaw", L"ECP", L"GDR", L"EA", L"EP",
                           L"ENP", L"U"})
    rs->Fields()->Append(f, f == std::wstring_view(L"Zatrudnienie") || f == std::wstring_view(L"Zestaw")
                                ? db::adVarWChar
                                : db::adInteger,
                         100);
  rs->Open();
  rs->AddNew();
  rs->Fields()->Item(L"Id")->Value(Variant(int32_t{1}));
  rs->Fields()->Item(L"Zestaw")->Value(Variant(L"Główna"));
  rs->Update();
  // No Refresh is called, as the rows come from the recordset. The recordset is declared before
  // both pages and so outlives them.
  auto page = [&] {
    auto cnt = std::make_unique<CBaseCnt>();
    cnt->SetConnection(connection.get(), 1);
    EXPECT_EQ(ConfigureGrid(*cnt, WyplatyGenZestawyGrid(), nullptr), S_OK);
    EXPECT_EQ(cnt->SetMainRecordset(rs.get()), S_OK);
    return cnt;
  };
  auto zp1 = page();
  EXPECT_EQ(column(*zp1, L"Zestaw"), (Texts{L"Główna"}));
  // The first page stays open while the second is created, so the change has to be kept at once
  // and not when the container closes.
  ASSERT_EQ(zp1->ShowColumn(10, true), S_OK);
  auto zp3 = page();
  const auto& s = zp3->ShownColumns();
  EXPECT_TRUE(std::any_of(s.begin(), s.end(), [&](int i) { return zp3->Columns()[static_cast<size_t>(i)].columnId == 10; }));
}

// The component row is stored first so that the template has a name to show beside the id 601. New
// comes before DodajSkladnik, and the page reads the rows straight from the object's recordset,
// with no save called in between.
TEST_F(Grids, TheComponentsPageShowsTheTemplatesComponentNames) {
  exec(L"INSERT INTO plb_Skladnik (sp_Id, sp_Nazwa) VALUES (601, N'Stawka godzinowa')");
  auto t = ComPtr<CCoSzablonZP>(new CPtxComObject<CCoSzablonZP>());
  ASSERT_EQ(t->GetItem()->New(provider(), Variant()), S_OK);
  ASSERT_EQ(t->DodajSkladnik(601), S_OK);
  CBaseCnt cnt;
  cnt.SetConnection(connection.get(), 1);
  ASSERT_EQ(ConfigureGrid(cnt, SzablonZPSkladnikiGrid(), nullptr), S_OK);
  ASSERT_EQ(cnt.SetMainRecordset(t->GetRecordset(1).get()), S_OK);
  EXPECT_EQ(column(cnt, L"Skladnik"), (Texts{L"Stawka godzinowa"}));
  EXPECT_EQ(column(cnt, L"szsk_IdSkladnika"), (Texts{L"601"}));
}

TEST_F(Grids, EveryGridHasItsColumnsAndTablesAndHidesItsAuxiliaryColumns) {
  // The counts are pinned, so adding or dropping a column or table in a configuration means
  // changing its row here too.
  struct Case {
    const GridTables& grid;
    int columns, tables;
  };
  const Case cases[] = {{LpEwidGrid(), 17, 3},         {SzablonyLPGrid(), 12, 4},
                        {ZestawyPlacoweGrid(), 17, 4}, {ZestawyLookupGrid(), 17, 4},
                        {UmowaZpLookupGrid(), 18, 1},  {SzablonZPSkladnikiGrid(), 4, 1},
                        {WyplatyGenSkladnikiGrid(), 2, 1}, {WyplatyGenSpWartosciGrid(), 6, 1},
                        {WyplatyGenSzablonyLPGrid(), 5, 1}, {WyplatyGenUmowyGrid(), 5, 1},
                        {WyplatyGenZestawyGrid(), 11, 1},  {WyplatyGenRaportGrid(), 2, 1}};
  for (const Case& c : cases) {
    // Grids without a configuration name are reported by their list title, which therefore must
    // not be null.
    const std::wstring name = c.grid.configName ? c.grid.configName : c.grid.list->lpszTitle;
    EXPECT_EQ(c.grid.columnCount, c.columns) << name;
    EXPECT_EQ(c.grid.tableCount, c.tables) << name;
    for (int i = 0; i < c.grid.columnCount; ++i) {
      const CBroColInfo& col = c.grid.columns[i];
      // Only columns marked unavailable are checked: they must be neither shown nor given a width.
      if (col.bAvailable) continue;
      EXPECT_FALSE(col.bShown) << name << " " << com::to_utf8(col.lpszExpression);
      EXPECT_EQ(col.nWidth, 0) << name << " " << com::to_utf8(col.lpszExpression);
    }
  }
}

}  // namespace
}  // namespace payroll::lists::testing
