/*
 * Pins down, string for string, the SQL that GridQuery builds from column and table records, and
 * how GridColumnDef copies a record and derives its ordering text. Two helpers fill the definition
 * structs directly, so the query tests do not depend on From; the GridColumnDef tests start from
 * raw CBroColInfo records. GridQuery keeps spans over the vectors it is given, so each test
 * declares the vectors first and leaves them alive while the query is used. Changes made to the
 * tables between the helper calls and the constructor are part of the input.
 */
#include "varimo/grid_config.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/com/error.h"

using namespace varimo;

namespace {

// A null alias leaves the field empty, so FieldName falls back to the expression.
GridColumnDef col(LONG id, const wchar_t* expr, const wchar_t* alias = nullptr) {
  GridColumnDef c;
  c.columnId = id;
  c.expression = expr;
  if (alias) c.alias = alias;
  return c;
}

// The reference column defaults to empty, as the main table needs none, and the join defaults to
// outer; a test wanting INNER JOIN passes false.
GridTableDef table(LONG id, LONG kind, LONG parent, const wchar_t* alias, const wchar_t* source,
                   const wchar_t* key, const wchar_t* ref = L"", bool outer = true) {
  GridTableDef t;
  t.id = id;
  t.joinKind = kind;
  t.parentId = parent;
  t.alias = alias;
  t.source = source;
  t.key = key;
  t.refColumn = ref;
  t.outer = outer;
  return t;
}

}  // namespace

TEST(GridQuery, RegisterWithTwoJoinedTablesConditionsAndOrder) {
  std::vector<GridColumnDef> cols = {
      col(1, L"lp_Id"),
      col(13, L"CASE WHEN EXISTS (SELECT * FROM plb_Wyplata WHERE wyp_Status>0 AND wyp_IdListyPlac=lp_Id) "
              L"THEN 1 ELSE 0 END AS S", L"S"),
      col(12, L"kat_Nazwa"),
      col(15, L"uz_Imie+' '+uz_Nazwisko"),
  };
  std::vector<GridTableDef> tables = {
      table(0, 0, 0, L"LP", L"plb_ListaPlac", L"lp_Id", L"", false),
      table(1, 1, 0, L"LPK", L"sl_Kategoria", L"kat_Id", L"lp_IdKategorii"),
      table(2, 1, 0, L"LPU", L"pd_Uzytkownik", L"uz_Id", L"lp_ZmianaDatyWyplatyKto"),
  };
  GridQuery q(cols, tables);
  // The empty condition must vanish rather than give "()", and the padded one must lose its outer
  // blanks: three entries yield two parenthesised terms.
  std::vector<std::wstring> where = {L"lp_Zatwierdzona = 1", L"", L"  lp_IdKategorii IN (1,2) "};
  EXPECT_EQ(q.Text(where, L"lp_DataWyplaty DESC"),
            L"SELECT lp_Id, CASE WHEN EXISTS (SELECT * FROM plb_Wyplata WHERE wyp_Status>0 AND "
            L"wyp_IdListyPlac=lp_Id) THEN 1 ELSE 0 END AS S, kat_Nazwa, uz_Imie+' '+uz_Nazwisko "
            L"FROM plb_ListaPlac LP "
            L"LEFT OUTER JOIN sl_Kategoria LPK ON LP.lp_IdKategorii = LPK.kat_Id "
            L"LEFT OUTER JOIN pd_Uzytkownik LPU ON LP.lp_ZmianaDatyWyplatyKto = LPU.uz_Id "
            L"WHERE (lp_Zatwierdzona = 1) AND (lp_IdKategorii IN (1,2)) "
            L"ORDER BY lp_DataWyplaty DESC");
  // Without conditions and order text, neither WHERE nor ORDER BY may appear, not even as a bare
  // keyword.
  EXPECT_EQ(q.Text({}, L""),
            L"SELECT lp_Id, CASE WHEN EXISTS (SELECT * FROM plb_Wyplata WHERE wyp_Status>0 AND "
            L"wyp_IdListyPlac=lp_Id) THEN 1 ELSE 0 END AS S, kat_Nazwa, uz_Imie+' '+uz_Nazwisko "
            L"FROM plb_ListaPlac LP "
            L"LEFT OUTER JOIN sl_Kategoria LPK ON LP.lp_IdKategorii = LPK.kat_Id "
            L"LEFT OUTER JOIN pd_Uzytkownik LPU ON LP.lp_ZmianaDatyWyplatyKto = LPU.uz_Id");
  // The key is a plain name, so it gets the alias LP in front.
  EXPECT_EQ(q.KeyExpression(), L"LP.lp_Id");
  // The key condition comes last, after the caller's own, and no ORDER BY follows since one row is
  // asked for.
  EXPECT_EQ(q.RowText(where),
            L"SELECT lp_Id, CASE WHEN EXISTS (SELECT * FROM plb_Wyplata WHERE wyp_Status>0 AND "
            L"wyp_IdListyPlac=lp_Id) THEN 1 ELSE 0 END AS S, kat_Nazwa, uz_Imie+' '+uz_Nazwisko "
            L"FROM plb_ListaPlac LP "
            L"LEFT OUTER JOIN sl_Kategoria LPK ON LP.lp_IdKategorii = LPK.kat_Id "
            L"LEFT OUTER JOIN pd_Uzytkownik LPU ON LP.lp_ZmianaDatyWyplatyKto = LPU.uz_Id "
            L"WHERE (lp_Zatwierdzona = 1) AND (lp_IdKategorii IN (1,2)) AND (LP.lp_Id = ?)");
}

// The flag block joins a table to a joined table; the key text carries a
// further condition; custom-field data joins on the main key; a parent listed
// after its child is joined first.
TEST(GridQuery, FlagBlockCustomDataAndTableConditions) {
  std::vector<GridColumnDef> cols = {col(1, L"IDENT"), col(38, L"flg_Numer")};
  // Table 3 names table 1 as its parent but stands before it, so the joins come out in the order
  // 1, 3, 2, 4. Table 4 is marked as not outer, yet its join kind 2 still makes it LEFT OUTER.
  std::vector<GridTableDef> tables = {
      table(0, 0, 0, L"RUCP", L"vwPavRachunkiDoUmowCP", L"IDENT", L"", false),
      table(3, 1, 1, L"FlagaUzytk", L"pd_Uzytkownik", L"uz_Id", L"flw_IdUzytkownika"),
      table(1, 0, 0, L"FlagiWartosci", L"fl_Wartosc", L"flw_IdObiektu AND flw_IdGrupyFlag = 3", L"IDENT"),
      table(2, 1, 1, L"Flagi", L"fl__Flagi", L"flg_Id", L"flw_IdFlagi"),
      table(4, 2, 0, L"PwDane", L"pw_Dane", L"pwd_Id", L"pwd_IdObiektu", false),
  };
  // The subscripts are positions in the vector, not table ids: tables[3] is the record with id 2.
  tables[4].customCondition = L"pwd_TypObiektu = -23";
  tables[0].condition = L"ru_Anulowany = 0";
  tables[3].condition = L"flg_Aktywna = 1";
  GridQuery q(cols, tables);
  // Only the first name of a key text is qualified; the part after AND is carried over as written.
  // Conditions of joined tables go into ON, so a main row without a match survives the outer join.
  EXPECT_EQ(q.From(),
            L"vwPavRachunkiDoUmowCP RUCP "
            L"LEFT OUTER JOIN fl_Wartosc FlagiWartosci ON RUCP.IDENT = FlagiWartosci.flw_IdObiektu AND flw_IdGrupyFlag = 3 "
            L"LEFT OUTER JOIN pd_Uzytkownik FlagaUzytk ON FlagiWartosci.flw_IdUzytkownika = FlagaUzytk.uz_Id "
            L"LEFT OUTER JOIN fl__Flagi Flagi ON FlagiWartosci.flw_IdFlagi = Flagi.flg_Id AND flg_Aktywna = 1 "
            L"LEFT OUTER JOIN pw_Dane PwDane ON RUCP.IDENT = PwDane.pwd_IdObiektu AND pwd_TypObiektu = -23");
  // The main table's own condition leads the WHERE; those of joined tables are absent because ON
  // already holds them.
  std::vector<std::wstring> where = {L"x = 1"};
  EXPECT_EQ(q.Where(where), L"(ru_Anulowany = 0) AND (x = 1)");
}

// An alias equal to the source is not repeated after it, and a table without an alias leaves its
// key unqualified, as in "= kat_Id".
TEST(GridQuery, InnerJoinWhenNotOuterAndSourceWithoutAlias) {
  std::vector<GridColumnDef> cols = {col(1, L"sp_Id")};
  std::vector<GridTableDef> tables = {
      table(0, 0, 0, L"plb_Skladnik", L"plb_Skladnik", L"sp_Id", L"", false),
      table(1, 0, 0, L"", L"sl_Kategoria", L"kat_Id", L"sp_IdKategorii", false),
  };
  tables[0].condition = L"sp_Aktywny = 1";
  GridQuery q(cols, tables);
  EXPECT_EQ(q.Text({}, L"sp_Id"),
            L"SELECT sp_Id FROM plb_Skladnik INNER JOIN sl_Kategoria ON plb_Skladnik.sp_IdKategorii = kat_Id "
            L"WHERE (sp_Aktywny = 1) ORDER BY sp_Id");
}

TEST(GridQuery, RecordsThatGiveNoQueryAreRefused) {
  std::vector<GridColumnDef> cols = {col(1, L"a_Id")};
  // In the parent loop, table 1 waits for table 2 and table 2 for table 1, so neither can ever be
  // joined.
  struct Case {
    const char* what;
    std::vector<GridTableDef> tables;
  } cases[] = {
      {"no tables", {}},
      {"main without source", {table(0, 0, 0, L"A", L"", L"a_Id")}},
      {"unknown parent", {table(0, 0, 0, L"A", L"a", L"a_Id"), table(1, 1, 7, L"B", L"b", L"b_Id", L"x")}},
      {"join without key", {table(0, 0, 0, L"A", L"a", L"a_Id"), table(1, 0, 0, L"B", L"b", L"", L"x")}},
      {"join without ref", {table(0, 0, 0, L"A", L"a", L"a_Id"), table(1, 0, 0, L"B", L"b", L"b_Id", L"")}},
      {"parent loop",
       {table(0, 0, 0, L"A", L"a", L"a_Id"), table(1, 1, 2, L"B", L"b", L"b_Id", L"x"),
        table(2, 1, 1, L"C", L"c", L"c_Id", L"y")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      // Construction and Text share the try block, so the refusal may come from either one.
      GridQuery q(cols, c.tables);
      (void)q.Text({}, L"");
      ADD_FAILURE() << "accepted";
    } catch (const com::com_error& e) {
      EXPECT_EQ(e.hr(), E_INVALIDARG);
    }
  }
  // A valid main table is not enough: an empty column list is refused too.
  std::vector<GridTableDef> one = {table(0, 0, 0, L"A", L"a", L"a_Id")};
  EXPECT_THROW(GridQuery({}, one), com::com_error);
}

TEST(GridColumnDef, OrderTextsAndRecordCopy) {
  CBroColInfo rec{};
  rec.nColumnId = 7;
  rec.nKind = bftDate;
  rec.lpszExpression = L"lp_Miesiac";
  rec.lpszCaption = L"Miesiąc wypłaty";
  rec.lpszHeader = L"Miesiąc";
  rec.lpszOrderAsc = L"lp_Miesiac,lp_Numer";
  rec.lpszOrderDesc = L"lp_Miesiac DESC,lp_Numer";
  // With bHasAlias at 0 the alias text must be dropped, or FieldName would return "ignored".
  rec.bHasAlias = 0;
  rec.lpszAlias = L"ignored";
  GridColumnDef c = GridColumnDef::From(rec);
  EXPECT_EQ(c.FieldName(), L"lp_Miesiac");
  EXPECT_EQ(c.Title(), L"Miesiąc");
  EXPECT_EQ(c.OrderText(true), L"lp_Miesiac,lp_Numer");
  EXPECT_EQ(c.OrderText(false), L"lp_Miesiac DESC,lp_Numer");

  GridColumnDef s = col(13, L"CASE WHEN 1=1 THEN 1 ELSE 0 END AS S", L"S");
  s.orderAsc = L"S";
  EXPECT_EQ(s.OrderText(true), L"S");
  EXPECT_EQ(s.OrderText(false), L"S DESC");
  GridColumnDef m = col(2, L"x");
  // DESC goes after each term, and the blank after the comma disappears.
  m.orderAsc = L"a, b";
  EXPECT_EQ(m.OrderText(false), L"a DESC,b DESC");
  EXPECT_EQ(col(3, L"kat_Nazwa").OrderText(false), L"kat_Nazwa DESC");
}

TEST(GridQuery, PlainIdentifiers) {
  EXPECT_TRUE(IsPlainIdentifier(L"lp_Id"));
  EXPECT_TRUE(IsPlainIdentifier(L"IDENT"));
  EXPECT_FALSE(IsPlainIdentifier(L"LP.lp_Id"));
  EXPECT_FALSE(IsPlainIdentifier(L"a+b"));
  // A digit is allowed in a name but not as its first character.
  EXPECT_FALSE(IsPlainIdentifier(L"1x"));
  EXPECT_FALSE(IsPlainIdentifier(L""));
}

// A list-of-values column ordered by a table of sort keys sorts by the keys
// of its values; a custom-field record is offered whatever its availability
// field says.
TEST(GridColumnDef, SortKeyTablesAndCustomFields) {
  CBroColInfo rec{};
  rec.nColumnId = 3;
  rec.nKind = bftEnum;
  rec.lpszExpression = L"sp_Typ";
  // Each line pairs a value with its sort key, so 12 (key 01) sorts between 0 and 1. The line for
  // x is left out because x is no number, and the quote in O'K is doubled for SQL.
  rec.lpszOrderAsc = L"E0\t00\n1\t05\n12\t01\nx\t99\n-1\tO'K\n";
  GridColumnDef c = GridColumnDef::From(rec);
  EXPECT_EQ(c.OrderText(true), L"CASE sp_Typ WHEN 0 THEN '00' WHEN 1 THEN '05' WHEN 12 THEN '01' WHEN -1 THEN 'O''K' END");
  EXPECT_EQ(c.OrderText(false), c.OrderText(true) + L" DESC");

  CBroColInfo custom{};
  custom.nRole = 1;
  custom.bAvailable = 0;
  custom.lpszExpression = L"pwd_Tekst01";
  EXPECT_TRUE(GridColumnDef::From(custom).available);
  // Role 4 gets no such exception, so the availability field decides again.
  custom.nRole = 4;
  EXPECT_FALSE(GridColumnDef::From(custom).available);
}
