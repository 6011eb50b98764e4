/*
 * Checks the query helpers against a live test connection: existence tests, typed scalar reads,
 * several outputs at once and rows cached by key. The tests use conn_ from the DbTest fixture and
 * read the table osoba without creating it, so their expected values depend on its rows; other
 * tables are created inside the test that needs them. Besides the results, the tests pin down what
 * happens to out values: a missing row overwrites them with VT_NULL or VT_EMPTY, while a failure
 * leaves them alone.
 */
#include "varimo/rs_sql.h"

#include <gtest/gtest.h>

#include "platform/com/datetime.h"
#include "platform/db/errors.h"
#include "varimo/rs_testing.h"

namespace varimo::testing {
namespace {

using SqlHelpers = DbTest;

// Midnight of the given day. An invalid date marks the running test as failed but does not stop
// it.
DATE date(int y, int m, int d) {
  DATE r = 0;
  EXPECT_TRUE(com::date_from_parts(y, m, d, 0, 0, 0, &r));
  return r;
}

TEST_F(SqlHelpers, ExistSqlTakesValuesAsParameters) {
  bool exists = false;
  ASSERT_EQ(exeExistSql(conn_, L"SELECT 1 FROM osoba WHERE nazwa = ?", &exists, {com::Variant(L"O'Brien")}), S_OK);
  EXPECT_TRUE(exists);
  // The whole text is compared as one name, quotes included, so no row matches. Pasted into the
  // query, it would have made the condition true for every row.
  ASSERT_EQ(exeExistSql(conn_, L"SELECT 1 FROM osoba WHERE nazwa = ?", &exists, {com::Variant(L"x' OR '1'='1")}),
            S_OK);
  EXPECT_FALSE(exists);
  // Three marks take an integer and two dates, in the order of the text.
  ASSERT_EQ(exeExistSql(conn_, L"SELECT * FROM osoba WHERE dzial = ? AND od BETWEEN ? AND ?", &exists,
                        {com::Variant(1), com::Variant::from_date(date(2020, 6, 1)), com::Variant::from_date(date(2020, 6, 30))}),
            S_OK);
  EXPECT_TRUE(exists);
  ASSERT_EQ(exeExistSql(conn_, L"SELECT 1 FROM osoba WHERE id = 99", &exists), S_OK);
  EXPECT_FALSE(exists);

  // A failing query is returned and the answer is not written.
  exists = true;
  EXPECT_EQ(exeExistSql(conn_, L"SELECT 1 FROM brak", &exists), db::DB_E_NOTABLE);
  EXPECT_TRUE(exists);
  // This helper does not count the marks itself, so a missing value is the data layer's error; the
  // scalar readers answer E_INVALIDARG for the same mistake.
  EXPECT_EQ(exeExistSql(conn_, L"SELECT 1 FROM osoba WHERE id = ?", &exists), db::DB_E_PARAMNOTOPTIONAL);
  EXPECT_EQ(exeExistSql(conn_, L"SELECT 1", nullptr), E_POINTER);
  EXPECT_EQ(exeExistSql(nullptr, L"SELECT 1", &exists), E_POINTER);
}

TEST_F(SqlHelpers, ScalarReadersGiveTheTypeOrNull) {
  // Starts with a string so that the first read has to replace content that owns memory.
  com::Variant v(L"old content");
  ASSERT_EQ(exeSql_GetLongValue(conn_, L"SELECT ?=COUNT(*) FROM osoba WHERE dzial = ?", &v, {com::Variant(2)}), S_OK);
  EXPECT_EQ(v.vt, VT_I4);
  EXPECT_EQ(v.lVal, 2);
  ASSERT_EQ(exeSql_GetCurrencyValue(conn_, L"SELECT ?=SUM(pensja) FROM osoba", &v), S_OK);
  EXPECT_EQ(v.vt, VT_CY);
  // VT_CY holds the amount times 10000: 1529.8178 is stored as 15298178.
  EXPECT_EQ(v.cyVal.int64, 15298178);  // 1234.5678 + 45.25 + 250
  ASSERT_EQ(exeSql_GetDateValue(conn_, L"SELECT ?=od FROM osoba WHERE nazwa = ?", &v, {com::Variant(L"O'Brien")}), S_OK);
  EXPECT_EQ(v.vt, VT_DATE);
  // A DATE counts days, so 8.5 / 24 is the time 08:30.
  EXPECT_DOUBLE_EQ(v.date, date(2020, 6, 15) + 8.5 / 24);
  ASSERT_EQ(exeSql_GetBoolean(conn_, L"SELECT ?=aktywna FROM osoba WHERE id = 2", &v), S_OK);
  EXPECT_EQ(v.vt, VT_BOOL);
  EXPECT_EQ(v.boolVal, VARIANT_FALSE);

  // A sum over no rows, a NULL column and no row at all: VT_NULL with success.
  ASSERT_EQ(exeSql_GetCurrencyValue(conn_, L"SELECT ?=SUM(pensja) FROM osoba WHERE dzial = 9", &v), S_OK);
  EXPECT_EQ(v.vt, VT_NULL);
  // Put back to a number so that the VT_NULL expected next must come from the call and not from
  // the read before it.
  v = com::Variant(5);
  ASSERT_EQ(exeSql_GetDateValue(conn_, L"SELECT ?=od FROM osoba WHERE id = 3", &v), S_OK);
  EXPECT_EQ(v.vt, VT_NULL);
  v = com::Variant(5);
  ASSERT_EQ(exeSql_GetLongValue(conn_, L"SELECT ?=dzial FROM osoba WHERE id = ?", &v, {com::Variant(99)}), S_OK);
  EXPECT_EQ(v.vt, VT_NULL);
  ASSERT_EQ(exeSql_GetBoolean(conn_, L"SELECT ?=aktywna FROM osoba WHERE id = 99", &v), S_OK);
  EXPECT_EQ(v.vt, VT_NULL);

  // Failures leave the value as it was.
  v = com::Variant(7);
  // The query itself is sound, but a name cannot be turned into an integer.
  EXPECT_EQ(exeSql_GetLongValue(conn_, L"SELECT ?=nazwa FROM osoba WHERE id = 1", &v), db::DB_E_CANTCONVERTVALUE);
  EXPECT_EQ(exeSql_GetLongValue(conn_, L"SELECT ?=x FROM brak", &v), db::DB_E_NOTABLE);
  EXPECT_EQ(exeSql_GetLongValue(conn_, L"SELECT COUNT(*) FROM osoba", &v), E_INVALIDARG);  // no output
  // Two marks less one output leave one input, and none is given; the next call has the opposite
  // mismatch, one value for no mark.
  EXPECT_EQ(exeSql_GetLongValue(conn_, L"SELECT ?=COUNT(*) FROM osoba WHERE id = ?", &v), E_INVALIDARG);
  EXPECT_EQ(exeSql_GetLongValue(conn_, L"SELECT ?=COUNT(*) FROM osoba", &v, {com::Variant(1)}), E_INVALIDARG);
  EXPECT_EQ(exeSql_GetLongValue(conn_, L"SELECT ?=COUNT(*) FROM osoba", nullptr), E_POINTER);
  // Still the 7 set before the failing calls, which shows that none of them cleared or wrote it.
  EXPECT_EQ(v.vt, VT_I4);
  EXPECT_EQ(v.lVal, 7);
}

TEST_F(SqlHelpers, GetParamsFillsTheOutputsInTheOrderOfTheText) {
  conn_->Execute(L"CREATE TABLE lista (lp_Id int, lp_Miesiac datetime, lp_IdKategorii int, lp_Tytul nvarchar(50), "
                 L"lp_DataWyplaty datetime)");
  conn_->Execute(L"CREATE TABLE wyplata (wyp_IdListy int, wyp_Brutto money)");
  conn_->Execute(L"INSERT INTO lista VALUES (7, '2024-05-01 00:00:00', NULL, 'Maj', '2024-06-10 00:00:00')");
  conn_->Execute(L"INSERT INTO wyplata VALUES (7, 1000.5), (7, 2000.25), (8, 1)");
  // Five output marks followed by one input mark in the WHERE clause, so the input is the sixth
  // parameter bound.
  const std::wstring sql =
      L"SELECT\n\t?=lp_Miesiac,\n\t?=lp_IdKategorii,\n\t?=lp_Tytul,\n\t?=lp_DataWyplaty,\n\t?=SUM(wyp_Brutto)\n"
      L"FROM\n\tlista INNER JOIN wyplata ON lp_Id=wyp_IdListy\nWHERE lp_Id=?\n\tGROUP BY lp_Miesiac, "
      L"lp_DataWyplaty, lp_IdKategorii, lp_Tytul\n";
  // One entry per "?=" in the order of the text; the types must line up with the columns, as they
  // are matched by position alone.
  const SqlOutParam outs[] = {{db::adDate, 8}, {db::adInteger, 4}, {db::adVarWChar, 50}, {db::adDate, 8}, {db::adCurrency, 8}};
  com::Variant values[5];
  const com::Variant id(7);
  ASSERT_EQ(exeSql_GetParamsEx(conn_, sql, outs, 5, values, &id, 1), S_OK);
  EXPECT_EQ(values[0].vt, VT_DATE);
  EXPECT_DOUBLE_EQ(values[0].date, date(2024, 5, 1));
  EXPECT_EQ(values[1].vt, VT_NULL);  // a list without category
  EXPECT_EQ(values[2].to_wstring(), L"Maj");
  EXPECT_DOUBLE_EQ(values[3].date, date(2024, 6, 10));
  EXPECT_EQ(values[4].vt, VT_CY);
  // 1000.5 + 2000.25 = 3000.75, times 10000. The row of list 8 is kept out by the join and the id.
  EXPECT_EQ(values[4].cyVal.int64, 30007500);

  // No row: every output NULL.
  const com::Variant other(99);
  // values still holds the results of the first run, so this also shows that old content is
  // replaced.
  ASSERT_EQ(exeSql_GetParamsEx(conn_, sql, outs, 5, values, &other, 1), S_OK);
  for (const auto& v : values) EXPECT_EQ(v.vt, VT_NULL);

  // Without inputs, and counts that do not match the text.
  ASSERT_EQ(exeSql_GetParams(conn_, L"SELECT ?=MIN(id), ?=MAX(nazwa) FROM osoba", outs + 1, 2, values), S_OK);
  EXPECT_EQ(values[0].lVal, 1);
  EXPECT_EQ(values[1].to_wstring(), L"Żaneta");
  // The text has one output and the call names two.
  EXPECT_EQ(exeSql_GetParams(conn_, L"SELECT ?=MIN(id) FROM osoba", outs + 1, 2, values), E_INVALIDARG);
  EXPECT_EQ(exeSql_GetParams(conn_, sql, outs, 5, values), E_INVALIDARG);  // the id input is missing
  // The null array is refused before the marks are counted, hence E_POINTER although the count of
  // 1 is right.
  EXPECT_EQ(exeSql_GetParamsEx(conn_, sql, outs, 5, values, nullptr, 1), E_POINTER);
}

// The output mark comes first and the four inputs lie inside the subquery, so the numbering must
// run through nested text. The CASE gives 1 or 0, which has to arrive as VT_BOOL.
TEST_F(SqlHelpers, GetParamsExBindsABitOutputAndFourInputs) {
  conn_->Execute(L"CREATE TABLE blokada (ecpb_IdPrac int, ecpb_RodzajObiektu int, ecpb_Od datetime, ecpb_Do datetime)");
  conn_->Execute(L"INSERT INTO blokada VALUES (5, 1, '2024-03-01 00:00:00', '2024-03-31 00:00:00')");
  const wchar_t* sql =
      L"SELECT ?=CASE WHEN EXISTS(SELECT 1 FROM blokada WHERE ecpb_IdPrac = ? AND ecpb_RodzajObiektu = ? "
      L"AND ecpb_Od >= ? AND ecpb_Do <= ?) THEN 1 ELSE 0 END";
  const SqlOutParam out[] = {{db::adBoolean, 1}};
  struct Case {
    int32_t employee;
    DATE first, last;
    VARIANT_BOOL locked;
  };
  // The stored period, 1 to 31 March, must lie wholly inside the range asked for. The exact range
  // and the wider one find it; a range from 2 March fails on ecpb_Od >= ?, and employee 6 has no
  // row.
  const Case cases[] = {
      {5, date(2024, 3, 1), date(2024, 3, 31), VARIANT_TRUE},
      {5, date(2024, 2, 1), date(2024, 4, 30), VARIANT_TRUE},
      {5, date(2024, 3, 2), date(2024, 3, 31), VARIANT_FALSE},
      {6, date(2024, 3, 1), date(2024, 3, 31), VARIANT_FALSE},
  };
  for (const auto& c : cases) {
    const com::Variant inputs[] = {com::Variant(c.employee), com::Variant(1), com::Variant::from_date(c.first),
                                   com::Variant::from_date(c.last)};
    com::Variant locked;
    ASSERT_EQ(exeSql_GetParamsEx(conn_, sql, out, 1, &locked, inputs, 4), S_OK);
    EXPECT_EQ(locked.vt, VT_BOOL);
    EXPECT_EQ(locked.boolVal, c.locked) << c.employee << " " << c.first;
  }
}

// One object serves the whole test, so later calls also check that the cached rows are refreshed
// when the list of ids grows.
TEST_F(SqlHelpers, ObjectInfoReadsRowsByKey) {
  CObjectInfo info(conn_, L"id", L"osoba", std::vector<com::Variant>{com::Variant(1), com::Variant(3), com::Variant(77)});
  EXPECT_EQ(info.AddField(L"nazwa"), S_OK);
  EXPECT_EQ(info.AddField(L"od"), S_OK);
  // Differs from the first field only in case, so it is not added again.
  EXPECT_EQ(info.AddField(L"NAZWA"), S_FALSE);
  com::Variant v;
  ASSERT_EQ(info.GetFieldDataVariant(com::Variant(3), L"nazwa", &v), S_OK);
  EXPECT_EQ(v.vt, VT_BSTR);
  EXPECT_EQ(v.to_wstring(), L"Żaneta");
  ASSERT_EQ(info.GetFieldDataVariant(com::Variant(3), L"od", &v), S_OK);
  EXPECT_EQ(v.vt, VT_NULL);
  ASSERT_EQ(info.GetFieldDataVariant(com::Variant(1), L"od", &v), S_OK);
  EXPECT_EQ(v.vt, VT_DATE);
  // 77 was in the list from the start but has no row: S_FALSE, and the date left in v is cleared.
  EXPECT_EQ(info.GetFieldDataVariant(com::Variant(77), L"nazwa", &v), S_FALSE);
  EXPECT_EQ(v.vt, VT_EMPTY);
  EXPECT_EQ(info.GetFieldDataVariant(com::Variant(1), L"pensja", &v), E_INVALIDARG);  // not added
  // An id that was not given is read when asked for.
  EXPECT_EQ(info.GetFirstFieldData(com::Variant(2)), L"O'Brien");
  // 88 joins the list and the rows are read again; with no row found, the S_FALSE turns into empty
  // text.
  EXPECT_EQ(info.GetFirstFieldData(com::Variant(88)), L"");

  // Names are names: anything else never reaches the database.
  CObjectInfo bad(conn_, L"id", L"osoba; DROP TABLE osoba", com::Variant(1));
  // This call succeeds, as its own name is plain. The bad source was noted by the constructor and
  // is reported by the read below.
  bad.AddField(L"nazwa");
  EXPECT_EQ(bad.GetFieldDataVariant(com::Variant(1), L"nazwa", &v), E_INVALIDARG);
  EXPECT_EQ(info.AddField(L"nazwa FROM osoba --"), E_INVALIDARG);
  bool exists = false;
  // The table can still be queried, so the text after the semicolon was not run.
  ASSERT_EQ(exeExistSql(conn_, L"SELECT 1 FROM osoba", &exists), S_OK);
  EXPECT_TRUE(exists);
}

// With 500 ids to a query, 1200 ids need three, and the rows of all three must end up in one
// cache.
TEST_F(SqlHelpers, ObjectInfoReadsLongListsOfIds) {
  conn_->Execute(L"CREATE TABLE adres (adr_Id int, adr_Nazwa nvarchar(20))");
  std::vector<com::Variant> ids;
  conn_->BeginTrans();
  for (int32_t i = 1; i <= 1200; ++i) {
    conn_->Execute(L"INSERT INTO adres VALUES (?, ?)", {com::Variant(i), com::Variant(L"a" + std::to_wstring(i))});
    ids.emplace_back(i);
  }
  conn_->CommitTrans();
  CObjectInfo info(conn_, L"adr_Id", L"adres", ids);
  info.AddField(L"adr_Nazwa");
  // Ids 1, 777 and 1200 fall in the first, second and last, shorter group. The first call loads
  // everything; the other two are answered from memory.
  EXPECT_EQ(info.GetFirstFieldData(com::Variant(1)), L"a1");
  EXPECT_EQ(info.GetFirstFieldData(com::Variant(777)), L"a777");
  EXPECT_EQ(info.GetFirstFieldData(com::Variant(1200)), L"a1200");
}

}  // namespace
}  // namespace varimo::testing
