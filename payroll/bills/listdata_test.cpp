/*
 * Checks the static tables of the bills grid twice: as plain records, and by running the
 * container's query over a few inserted bills. The record tests compare ids, flags, widths and
 * pointers with literal expectations, so any edit of the tables shows up here. BillsListQuery
 * inserts three bills with flags, custom data and a category on top of BillFixture and configures
 * a CListCnt with the grid; its tests set a condition, refresh and then read the rows back. The
 * last test takes its conditions from the filter panel instead of writing them by hand.
 */
#include "payroll/bills/listdata.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "payroll/bills/billfilter.h"
#include "payroll/bills/bills_testing.h"
#include "platform/ui/testing.h"
#include "varimo/grid_cnt.h"
#include "varimo/grid_format.h"
#include "varimo/gridrows_testing.h"

namespace payroll::bills {
namespace {

using com::Variant;
using testing::BillFixture;

// Collects the ids of the columns that pick accepts. The technical columns all have id 0 and would
// merge into a single 0, so an expected set without 0 also proves that none of them was picked. As
// pick is a plain function pointer, the lambdas passed in cannot capture.
std::set<LONG> Ids(const varimo::StaticGrid& g, bool (*pick)(const CBroColInfo&)) {
  std::set<LONG> out;
  for (int i = 0; i < g.columnCount; ++i)
    if (pick(g.columns[i])) out.insert(g.columns[i].nColumnId);
  return out;
}

// Joins the five flag fields into the same digit string the column rows are written with, so
// "11101" in the table can be compared directly with "11101" here.
std::wstring Flags(const CBroColInfo& c) {
  return std::to_wstring(c.nFlag0) + std::to_wstring(c.nFlag1) + std::to_wstring(c.bAvailable) +
         std::to_wstring(c.nFlag3) + std::to_wstring(c.bReadOnly);
}

// The bills grid's records as the container is handed them.
TEST(BillsListTables, ColumnTableTablesAndListRecord) {
  const varimo::StaticGrid& g = BillsListGrid();
  // These two counts are asserted rather than expected because the loops below index up to 104 and
  // 4 without further checks.
  ASSERT_EQ(g.columnCount, 105);
  ASSERT_EQ(g.tableCount, 5);
  EXPECT_STREQ(g.configName, L"Pavnteo.Rachunki");

  // 40 bill columns numbered 1 to 40 in order, the 4 technical flag columns,
  // then 61 custom fields of table 4.
  for (int i = 0; i < 40; ++i) EXPECT_EQ(g.columns[i].nColumnId, i + 1);
  // Index 40 to 43: the technical flag columns carry no number of their own, only role 4.
  for (int i = 40; i < 44; ++i) {
    EXPECT_EQ(g.columns[i].nColumnId, 0);
    EXPECT_EQ(g.columns[i].nRole, 4);
  }
  std::vector<LONG> custom;
  for (int i = 44; i < 105; ++i) {
    const CBroColInfo& c = g.columns[i];
    custom.push_back(c.nColumnId);
    EXPECT_EQ(c.nRole, 1);
    EXPECT_EQ(c.nTableId, 4);
    EXPECT_EQ(c.nWidth, 50);
    EXPECT_FALSE(c.bSum || c.bShown);
    const std::wstring name = c.lpszExpression;
    // Number and amount fields differ from the other custom fields in the fourth digit only,
    // "01011" against "01001"; the prefix of the expression decides which is expected.
    const bool numeric = name.starts_with(L"pwd_Liczba") || name.starts_with(L"pwd_Kwota");
    EXPECT_EQ(Flags(c), numeric ? L"01011" : L"01001") << name;
  }
  EXPECT_EQ(custom.front(), 500);
  // The custom ids have a gap: positions 0 to 50 hold 500 to 550, 51 fields, and positions 51 to
  // 60 hold 701 to 710, ten more, 61 together.
  EXPECT_EQ(custom[50], 550);
  EXPECT_EQ(custom[51], 701);
  EXPECT_EQ(custom.back(), 710);
  EXPECT_STREQ(g.columns[44 + 51].lpszExpression, L"pwd_Flaga01");
  EXPECT_STREQ(g.columns[44 + 51].lpszControl, L"cx=15\ncy=15\nval=2\n0\n1");
  EXPECT_EQ(g.columns[44 + 51].nControlId, 159);

  // The summary row sums thirteen amounts, not the tax percent (19) nor the
  // custom amounts; a new user sees ten columns.
  EXPECT_EQ(Ids(g, [](const CBroColInfo& c) { return c.bSum != 0; }),
            (std::set<LONG>{13, 14, 15, 16, 17, 18, 20, 21, 32, 33, 35, 36, 37}));
  EXPECT_EQ(Ids(g, [](const CBroColInfo& c) { return c.bShown != 0; }),
            (std::set<LONG>{2, 10, 11, 12, 13, 16, 22, 25, 26, 38}));
  // Rules that hold for each column, whichever builder made it: read-only, the same alignment in
  // both fields and one colour value throughout.
  for (int i = 0; i < 105; ++i) {
    EXPECT_EQ(g.columns[i].bReadOnly, 1);
    EXPECT_EQ(g.columns[i].nOption17, 1);
    EXPECT_EQ(g.columns[i].nAlign, g.columns[i].nAlign2);
    for (COLORREF clr : g.columns[i].clrColors) EXPECT_EQ(clr, 0xFF000000u);
  }

  // A few rows field by field.
  const CBroColInfo& status = g.columns[2];
  EXPECT_STREQ(status.lpszExpression, L"STATUS_RACH");
  EXPECT_STREQ(status.lpszHeader, L"KR");
  EXPECT_EQ(status.nKind, bftStatus);
  // Compares addresses, not characters: the record has to point at the shared text table itself.
  // The same goes for the print table and the currency format below.
  EXPECT_EQ(status.lpszFormat, brel_lpszStatusKsiegowyDok);
  EXPECT_EQ(status.lpszPrintTable, brel_lpszStatusKsiegowyDokPrn);
  EXPECT_EQ(status.nControlId, 61);
  EXPECT_EQ(Flags(status), L"00101");
  const CBroColInfo& health = g.columns[20];
  EXPECT_STREQ(health.lpszExpression, L"ZDROWOTNE");
  EXPECT_STREQ(health.lpszCaption, L"Ubezpieczenie zdrowotne (razem)");
  EXPECT_EQ(health.nAlign, 2);
  EXPECT_EQ(health.lpszFormat, szFormatCy2Dec);
  const CBroColInfo& flag = g.columns[37];
  EXPECT_STREQ(flag.lpszExpression, L"flg_Numer");
  EXPECT_EQ(flag.nTableId, 2);
  EXPECT_EQ(Flags(flag), L"10101");
  // Columns 39 and 40 come from the flag values (table 1) and the user (table 3), while column 38
  // above reads the flag itself (table 2).
  EXPECT_EQ(g.columns[38].nTableId, 1);
  EXPECT_EQ(g.columns[39].nTableId, 3);
  EXPECT_EQ(Flags(g.columns[5]), L"11101");
  EXPECT_EQ(Flags(g.columns[0]), L"10001");

  // The kind column shows the contract codes: 1 specific work, 2 mandate.
  EXPECT_STREQ(g.columns[22].lpszFormat, L"E1\to dzieło\n2\tzlecenie\n3\tkontrakt\n");
  EXPECT_EQ(ContractKindText(1), L"o dzieło");
  EXPECT_EQ(ContractKindText(2), L"zlecenie");
  EXPECT_EQ(ContractKindText(3), L"kontrakt");
  // No text exists for 9, so the number itself comes back.
  EXPECT_EQ(ContractKindText(9), L"9");

  // The tables: the view, the flag values of group 3 (outer), their user and
  // flag, and the custom fields of object type -23.
  const struct {
    LONG id, kind, parent;
    const wchar_t *alias, *source, *key, *ref;
    LONG outer;
  } tables[] = {
      {0, 0, 0, L"RUCP", L"vwPavRachunkiDoUmowCP", L"IDENT", L"", 0},
      {1, 0, 0, L"FlagiWartosci", L"fl_Wartosc", L"flw_IdObiektu AND flw_IdGrupyFlag = 3", L"IDENT", 1},
      {3, 1, 1, L"FlagaUzytk", L"pd_Uzytkownik", L"uz_Id", L"flw_IdUzytkownika", 1},
      {2, 1, 1, L"Flagi", L"fl__Flagi", L"flg_Id", L"flw_IdFlagi", 1},
      {4, 2, 0, L"PwDane", L"pw_Dane", L"pwd_Id", L"pwd_IdObiektu", 0},
  };
  // Compared by position, so the order of the table records is fixed as well: ids 0, 1, 3, 2, 4,
  // with the user before the flag.
  for (int i = 0; i < 5; ++i) {
    const CBroTableInfo& t = g.tables[i];
    EXPECT_EQ(t.nId, tables[i].id);
    EXPECT_EQ(t.nJoinKind, tables[i].kind);
    EXPECT_EQ(t.nParentId, tables[i].parent);
    EXPECT_STREQ(t.lpszAlias, tables[i].alias);
    EXPECT_STREQ(t.lpszSource, tables[i].source);
    EXPECT_STREQ(t.lpszKey, tables[i].key);
    EXPECT_STREQ(t.lpszRefColumn, tables[i].ref);
    EXPECT_EQ(t.bOuter, tables[i].outer);
  }
  EXPECT_STREQ(g.tables[4].lpszCustomCondition, L"pwd_TypObiektu = -23");

  // The list record, field by field.
  const CBroListInfo& l = *g.list;
  // Gathers the leading numbers of the record in declaration order, so that a value shifted by one
  // field fails with its index: field 9 is the sort column 3, fields 11 to 13 are the sizes 18, 18
  // and 15.
  const LONG head[] = {l.nOption0, l.nOption1, l.nOption2, l.nOption3, l.nOption4, l.nOption5, l.nOption6,
                       l.nOption7, l.nOption8, l.nSortColumn, l.nSortAscending, l.nRowHeight, l.nHeaderHeight,
                       l.nRowHeaderWidth};
  const LONG expected[] = {1, 0, 0, 0, 1, 1, 1, 1, 1, 3, 1, 18, 18, 15};
  for (int i = 0; i < 14; ++i) EXPECT_EQ(head[i], expected[i]) << "field " << i;
  EXPECT_STREQ(l.lpszTitle, L"Ewidencja akordów");
  EXPECT_EQ(l.clrColor1, 0xFF000000u);
  EXPECT_EQ(l.nOption19, 1);
  EXPECT_EQ(l.nFrozenColumns, 14);
  EXPECT_EQ(l.nReserved[0], 1);
  EXPECT_EQ(l.nReserved[1], 1);
  EXPECT_EQ(l.nReserved[2], 0);
}

TEST(BillsListTables, SharedConstants) {
  const BillConstants& c = Constants();
  // The type is checked along with the value, because a currency zero and an integer zero are
  // different variants.
  EXPECT_EQ(c.null.vt, VT_NULL);
  EXPECT_EQ(c.yes.vt, VT_BOOL);
  EXPECT_EQ(c.yes.boolVal, VARIANT_TRUE);
  EXPECT_EQ(c.no.boolVal, VARIANT_FALSE);
  EXPECT_EQ(c.zero.vt, VT_CY);
  EXPECT_EQ(c.zero.cyVal.int64, 0);
  EXPECT_EQ(c.window2016.GetYear(), 2016);
  EXPECT_EQ(c.calculator2007.GetMonth(), 7);
  EXPECT_EQ(c.calculatorEnd.GetYear(), 3018);
  EXPECT_TRUE(c.calculatorEnd.IsValid());
}

// Three bills of one contract read back through the container's query over
// the bills view.
class BillsListQuery : public BillFixture {
 protected:
  void SetUp() override {
    // Has to run first: the statements below use the fixture's connection and refer to contract 3,
    // which they do not insert themselves.
    BillFixture::SetUp();
    exec(L"INSERT INTO sl_Kategoria (kat_Id, kat_Nazwa) VALUES (4, N'Zlecenia')");
    const wchar_t* insert =
        L"INSERT INTO plb_RachunekDoUmowyCP (ru_Id, ru_IdUmowy, ru_Numer, ru_DataWystawienia, ru_IdKategorii, "
        L"ru_BylKWPrzelewWydruk, ru_KwotaRachunku, ru_UbezpZdrowotne, ru_UbezpZdrowotne2, ru_PodatekProcent, "
        L"ru_WplataPodstPracownikaPPK, ru_WplataDodatkPracownikaPPK, ru_WplataPodstPracodawcyPPK, "
        L"ru_WplataDodatkPracodawcyPPK, ru_PracownikOtrzymuje) VALUES (?, 3, ?, ?, ?, ?, ?, ?, ?, 12, ?, 0, ?, 0, ?)";
    // The arguments follow the order of the question marks; contract 3, the tax percent 12 and
    // both additional PPK payments of 0 are fixed in the statement. The payout is half the amount,
    // and the amounts used are even, so nothing is lost in the division.
    auto bill = [&](LONG id, const wchar_t* number, DATE date, Variant category, Variant bits, int64_t amount,
                    int64_t health1, int64_t health2, int64_t ppkEmployee, int64_t ppkEmployer) {
      exec(insert, {Variant(int32_t{id}), Variant(number), Variant::from_date(date), category, bits,
                    Variant(testing::zl(amount)), Variant(testing::zl(health1)), Variant(testing::zl(health2)),
                    Variant(testing::zl(ppkEmployee)), Variant(testing::zl(ppkEmployer)),
                    Variant(testing::zl(amount / 2))});
    };
    // Bill 1 is the full case, with a category, two health amounts, PPK, a flag and custom data,
    // but its settlement bits are NULL. The other two have no category, and their bits are 5 and
    // 2.
    bill(1, L"R/1", testing::day(2025, 3, 10), Variant(int32_t{4}), Variant::null(), 100000, 1, 7766, 2000, 1501);
    bill(2, L"R/2", testing::day(2025, 3, 31), Variant::null(), Variant(int32_t{5}), 50050, 0, 3883, 0, 0);
    bill(3, L"R/3", testing::day(2025, 4, 1), Variant::null(), Variant(int32_t{2}), 25000, 0, 1941, 0, 0);
    exec(L"INSERT INTO pd_Uzytkownik (uz_Id, uz_Identyfikator) VALUES (1, N'ADMIN')");
    exec(L"INSERT INTO fl__Flagi (flg_Id, flg_IdGrupy, flg_Numer, flg_Text) VALUES (8, 3, 2, N'Pilne')");
    // Bill 1 is flagged in group 3; the payout of the same id in group 2.
    exec(L"INSERT INTO fl_Wartosc (flw_Id, flw_IdGrupyFlag, flw_TypObiektu, flw_IdObiektu, flw_IdFlagi, "
         L"flw_IdUzytkownika, flw_CzasOstatniejZmiany) VALUES (1, 3, 509, 1, 8, 1, '20250311'), "
         L"(2, 2, 503, 2, 8, 1, '20250311')");
    // Custom data for object 2 exists too, but under type -22, so it must not appear on bill 2.
    exec(L"INSERT INTO pw_Dane (pwd_Id, pwd_TypObiektu, pwd_IdObiektu, pwd_Tekst01) VALUES (1, -23, 1, N'bill'), "
         L"(2, -22, 2, N'payout')");
    const varimo::StaticGrid& g = BillsListGrid();
    cnt.SetConnection(connection.get(), 1);
    EXPECT_EQ(cnt.SetConfig(g.list, g.columns, g.columnCount, g.tables, g.tableCount, nullptr, nullptr), S_OK);
  }
  // Reads one cell by bill id and field name. An unknown id fails the test, and the guard keeps
  // the negative row out of GetValueFromRow; the caller then gets a default Variant.
  Variant Value(LONG id, const wchar_t* field) {
    CBaseGrid* grid = cnt.GetGrid();
    Variant v;
    const int row = grid->FindRow(Variant(int32_t{id}));
    EXPECT_GE(row, 0) << id;
    if (row >= 0) EXPECT_TRUE(grid->GetValueFromRow(row, field, &v)) << field;
    return v;
  }
  std::set<LONG> Shown() {
    return varimo::testing::RowIdSet(cnt.GetGrid());
  }
  CListCnt cnt;
};

TEST_F(BillsListQuery, MoneyArrivesAsCurrencyWithTheSettlementBitsAndFlagsOfGroupThree) {
  ASSERT_EQ(cnt.Refresh(), S_OK) << cnt.GetSql();
  EXPECT_EQ(Shown(), (std::set<LONG>{1, 2, 3}));
  for (const wchar_t* money : {L"WARTOSC", L"ZDROWOTNE", L"PPKSuma", L"PPKPracownik", L"PPKPracodawca",
                               L"DO_WYPLATY", L"ru_PodatekProcent", L"pwd_Kwota01"}) {
    const Variant v = Value(1, money);
    // The custom amount may be NULL because bill 1's pw_Dane row sets only the text field; each of
    // the other columns must be currency, the tax percent included.
    EXPECT_TRUE(v.vt == VT_CY || (v.vt == VT_NULL && std::wstring(money) == L"pwd_Kwota01")) << money << " " << v.vt;
  }
  // The view adds both health amounts: 1 + 7766 = 7767. PPK is likewise 2000 + 1501 = 3501, with
  // the additional payments at 0.
  EXPECT_EQ(Value(1, L"ZDROWOTNE").cyVal.int64, testing::zl(7767).int64);
  EXPECT_EQ(Value(1, L"PPKSuma").cyVal.int64, testing::zl(3501).int64);
  EXPECT_EQ(Value(1, L"PPKPracodawca").cyVal.int64, testing::zl(1501).int64);
  EXPECT_EQ(Value(1, L"DATA").vt, VT_DATE);

  // Bits 1 cash document, 2 bank operation, 4 transfer printed.
  const struct {
    LONG id;
    LONG kw, transfer, printed;
  } bits[] = {{1, 0, 0, 0}, {2, 1, 0, 1}, {3, 0, 1, 0}};
  // Bill 2 has bits 5 = 1 + 4, so cash document and printed are set and the bank operation is not.
  // Bill 1 has NULL bits, which must read as three zeros and not as NULL.
  for (const auto& b : bits) {
    EXPECT_EQ(Value(b.id, L"ru_BylKW").to_long(), b.kw) << b.id;
    EXPECT_EQ(Value(b.id, L"ru_BylPrzelew").to_long(), b.transfer) << b.id;
    EXPECT_EQ(Value(b.id, L"ru_BylWydruk").to_long(), b.printed) << b.id;
  }

  // Only group 3's flag value and object type -23's custom data reach bills.
  EXPECT_EQ(Value(1, L"flg_Numer").to_long(), 2);
  EXPECT_EQ(Value(1, L"uz_Identyfikator").to_wstring(), L"ADMIN");
  // Bill 2 still has its row although nothing in group 3 matches it, which shows that the flag
  // tables are joined without dropping bills.
  EXPECT_EQ(Value(2, L"flg_Numer").vt, VT_NULL);
  EXPECT_EQ(Value(1, L"pwd_Tekst01").to_wstring(), L"bill");
  EXPECT_EQ(Value(2, L"pwd_Tekst01").vt, VT_NULL);

  // The contract's columns and the category.
  EXPECT_EQ(Value(1, L"RODZAJ_UMOWY").to_long(), 2);
  EXPECT_EQ(Value(1, L"NUMER_UMOWY").to_wstring(), L"UZ/1/2024");
  EXPECT_EQ(Value(1, L"PRACOWNIK").to_wstring(), L"Kowalski Jan");
  EXPECT_EQ(Value(1, L"KATEGORIA_NAZWA").to_wstring(), L"Zlecenia");
  EXPECT_EQ(Value(1, L"NA_CZAS").to_long(), 1);

  // The summary sums the amounts exactly.
  CY sum{};
  EXPECT_EQ(cnt.GetSummaryValue(13, &sum), S_OK);
  // 100000 + 50050 + 25000 = 175050.
  EXPECT_EQ(sum.int64, testing::zl(175050).int64);
  EXPECT_EQ(cnt.GetSummaryValue(21, &sum), S_OK);
  EXPECT_EQ(sum.int64, testing::zl(7767 + 3883 + 1941).int64);
  // The tax percent is an amount column built without a sum, so asking for its total is refused
  // instead of giving 0.
  EXPECT_EQ(cnt.GetSummaryValue(19, &sum), E_INVALIDARG);
}

TEST_F(BillsListQuery, TheFilterColumnsRestrictTheRows) {
  const struct {
    const wchar_t* where;
    std::set<LONG> ids;
  } cases[] = {
      {L"ID_KATEGORIA IS NULL", {2, 3}},
      {L"ID_KATEGORIA = 4", {1}},
      {L"RODZAJ_UMOWY_ID = 2", {1, 2, 3}},
      {L"RODZAJ_UMOWY_ID = 1", {}},
      {L"DATA>='2025-03-01 00:00:00' AND DATA<='2025-03-31 00:00:00'", {1, 2}},
      {L"flw_IdFlagi = 8", {1}},
      {L"flw_IdFlagi IS NULL", {2, 3}},
  };
  // Each condition replaces the one before: combined, the first two could match no bill at all. It
  // takes effect with the Refresh that follows. The date case includes both ends, so bill 2 of 31
  // March stays and bill 3 of 1 April goes. "flw_IdFlagi IS NULL" finds bill 2 despite its group 2
  // row, because the group test belongs to the join.
  for (const auto& c : cases) {
    cnt.SetUserWhere(c.where);
    ASSERT_EQ(cnt.Refresh(), S_OK) << c.where;
    EXPECT_EQ(Shown(), c.ids) << c.where;
  }
}

// The filter panel's category list from the company's categories, its
// condition applied to the grid.
TEST_F(BillsListQuery, TheFilterPanelsConditionChoosesTheRows) {
  ::ui::testing::ScriptedUser user;
  CRachDoUCPFiltrWnd f(nullptr);
  // The connection comes before Create, since right afterwards the category box is expected to be
  // filled from the database.
  f.SetConnection(connection);
  ASSERT_TRUE(f.Create(nullptr));
  auto* category = f.GetDlgItemAs<::ui::CItemListWnd>(filter_ids::kCategory);
  ASSERT_NE(category, nullptr);
  // Two fixed choices, for all bills and for bills without a category, and then the one category
  // inserted by the fixture at index 2.
  ASSERT_EQ(category->GetCount(), 3);
  EXPECT_EQ(category->GetLBText(2), L"Zlecenia");
  const struct {
    const wchar_t* choice;
    std::set<LONG> ids;
  } cases[] = {{L"Zlecenia", {1}}, {L"(bez kategorii)", {2, 3}}, {L"(wszystkie)", {1, 2, 3}}};
  for (const auto& c : cases) {
    EXPECT_EQ(category->UserChoose(c.choice), L"");
    // The condition is built from the present state of the controls, so it has to be fetched again
    // after each choice.
    cnt.SetUserWhere(f.BuildFilterSql());
    ASSERT_EQ(cnt.Refresh(), S_OK) << cnt.GetSql();
    EXPECT_EQ(Shown(), c.ids) << c.choice;
  }
  // The bills are of a mandate: no specific-work bills.
  EXPECT_EQ(f.GetDlgItemAs<::ui::CItemListWnd>(filter_ids::kKind)->UserChoose(L"o dzieło"), L"");
  // The loop ended on "(wszystkie)", which showed all three bills, so the category plays no part
  // in the empty result here.
  cnt.SetUserWhere(f.BuildCondition(testing::day(2025, 3, 15)));
  ASSERT_EQ(cnt.Refresh(), S_OK);
  EXPECT_EQ(Shown(), std::set<LONG>{});
}

}  // namespace
}  // namespace payroll::bills
