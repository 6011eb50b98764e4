// SQL Server's answers to the system's texts: types of computed columns, the Polish
// collation, IF EXISTS, names of ON clauses, date literals, bit columns, the catalog,
// texts run whole or not at all, and hostile nesting.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/com/datetime.h"
#include "platform/db/db_testing.h"
#include "platform/db/dialect.h"
#include "platform/db/errors.h"

namespace db::testing {
namespace {

class Fidelity : public ::testing::Test {
 protected:
  void SetUp() override {
    com::ComPtr<Connection> c = connect(L":memory:");
    conn_.swap(c);
    // Tables made from SQL Server's DDL, as the schema files make them.
    for (const wchar_t* sql : {
             L"CREATE TABLE pl (id int PRIMARY KEY, m money, m2 money, w int, s int, g money NULL, p money NULL, "
             L"f float, n nvarchar(20), d datetime, kod varchar(8), kr varchar(3) NULL, b bit)",
             L"INSERT INTO pl (id, m, m2, w, s, g, p, f, n, d, kod, b) VALUES "
             L"(1, 10.5, 3.25, 7, 2, NULL, 1.5, 0.5, 'Nowak', '2019-08-01', '20190801', 1)",
             L"INSERT INTO pl (id, m, m2, w, s, g, p, f, n, d, kod, b) VALUES "
             L"(2, 1.0001, 0.0001, -7, 2, 2, NULL, 1.5, 'NOWAK', '20190815', 'X', 0)",
         })
      conn_->Execute(sql, nullptr, adExecuteNoRecords);
  }

  com::Variant first(const std::wstring& sql) {
    com::ComPtr<Recordset> rs = conn_->Execute(sql);
    EXPECT_EQ(rs->State(), adStateOpen) << com::to_utf8(sql);
    if (rs->State() != adStateOpen || rs->EndOfFile()) return com::Variant::null();
    return rs->Fields()->Item(0)->Value();
  }

  com::ComPtr<Connection> conn_;
};

struct Answer {
  const wchar_t* sql;
  const wchar_t* value;  // as text; L"" for NULL
  VARTYPE vt;
};

void expect_answers(const std::vector<Answer>& cases, const std::function<com::Variant(const std::wstring&)>& run) {
  for (const Answer& c : cases) {
    SCOPED_TRACE(com::to_utf8(c.sql));
    com::Variant v;
    try {
      v = run(c.sql);
    } catch (const com::com_error& e) {
      ADD_FAILURE() << com::to_utf8(e.description());
      continue;
    }
    EXPECT_EQ(v.vt, c.vt);
    EXPECT_EQ(v.is_null() ? std::wstring() : v.to_wstring(), c.value);
  }
}

// Row 1: m 10.5, m2 3.25, w 7, s 2, g NULL, p 1.5, f 0.5; row 2: m 1.0001, m2 0.0001, w -7, s 2, g 2.
TEST_F(Fidelity, ComputedColumnsTakeSqlServersTypes) {
  expect_answers(
      {
          // money with money or an integer is money, four decimals
          {L"SELECT m-m2 FROM pl WHERE id=1", L"7.25", VT_CY},
          {L"SELECT SUM(m+m2) FROM pl", L"14.7502", VT_CY},
          {L"SELECT SUM(m)-SUM(m2) FROM pl", L"8.25", VT_CY},
          {L"SELECT ROUND((m*w)/s,2) AS v FROM pl WHERE id=1", L"36.75", VT_CY},
          {L"SELECT ROUND((m*w)/s,2) AS v FROM pl WHERE id=2", L"-3.5", VT_CY},
          {L"SELECT ISNULL(g,CONVERT(money,0))+ISNULL(p,CONVERT(money,0)) FROM pl WHERE id=1", L"1.5", VT_CY},
          {L"SELECT ISNULL(g,CONVERT(money,0))+ISNULL(p,CONVERT(money,0)) FROM pl WHERE id=2", L"2", VT_CY},
          {L"SELECT m*2 FROM pl WHERE id=2", L"2.0002", VT_CY},
          {L"SELECT (SELECT MAX(m) FROM pl) AS mx", L"10.5", VT_CY},
          {L"SELECT CASE WHEN id=1 THEN m ELSE 0 END FROM pl WHERE id=1", L"10.5", VT_CY},
          // a computed column read through a derived table keeps its type
          {L"SELECT x FROM (SELECT m-m2 AS x FROM pl WHERE id=1) q", L"7.25", VT_CY},
          {L"SELECT q.x FROM (SELECT m-m2 x FROM pl WHERE id=1) AS q", L"7.25", VT_CY},
          {L"SELECT x*2 FROM (SELECT m-m2 AS x FROM pl WHERE id=1) q", L"14.5", VT_CY},
          {L"SELECT t FROM (SELECT SUM(m) AS t FROM pl) q", L"11.5001", VT_CY},
          {L"SELECT SUM(x) FROM (SELECT m-m2 AS x FROM pl) q", L"8.25", VT_CY},
          {L"SELECT y FROM (SELECT x AS y FROM (SELECT m-m2 AS x FROM pl WHERE id=1) a) b", L"7.25", VT_CY},
          {L"SELECT x, id FROM (SELECT w/s AS x, id FROM pl WHERE id=2) q", L"-3", VT_I4},
          {L"SELECT m FROM (SELECT m FROM pl WHERE id=1) q", L"10.5", VT_CY},
          // integers with integers are integers; "/" truncates toward zero
          {L"SELECT w/s FROM pl WHERE id=1", L"3", VT_I4},
          {L"SELECT w/s FROM pl WHERE id=2", L"-3", VT_I4},
          {L"SELECT w+s*2 FROM pl WHERE id=1", L"11", VT_I4},
          {L"SELECT SUM(w) n FROM pl", L"0", VT_I4},
          {L"SELECT COUNT(*)/2 FROM pl", L"1", VT_I4},
          {L"SELECT 7/2", L"3", VT_I4},
          // a decimal literal or a float column makes the result decimal (read as a double)
          {L"SELECT w/2.0 FROM pl WHERE id=1", L"3.5", VT_R8},
          {L"SELECT w*f FROM pl WHERE id=1", L"3.5", VT_R8},
          {L"SELECT m*f FROM pl WHERE id=1", L"5.25", VT_R8},
          // a decimal quotient is cut to SQL Server's scale: max(6, s1 + p2 + 1), an integer literal
          // taking the precision of its digits, an int column 10
          {L"SELECT CAST(w AS decimal(10,2))/3 FROM pl WHERE id=1", L"2.333333", VT_R8},
          {L"SELECT CAST(w AS decimal(10,2))/s FROM pl WHERE id=1", L"3.5", VT_R8},
          {L"SELECT CAST(w AS decimal(10,2))/CAST(3 AS int) FROM pl WHERE id=1", L"2.3333333333333", VT_R8},
          {L"SELECT 1.0/3", L"0.333333", VT_R8},
          {L"SELECT 2/3.0", L"0.666666", VT_R8},
          {L"SELECT CAST(-2 AS decimal(9,6))/3", L"-0.66666666", VT_R8},
          // beyond precision 38 the scale gives way: decimal(38,6)
          {L"SELECT CAST(1.67574 AS decimal(38,10))/CAST(10000 AS decimal(38,10))", L"0.000167", VT_R8},
          // money stays money, floats floats
          {L"SELECT m/3 FROM pl WHERE id=1", L"3.5", VT_CY},
          {L"SELECT m2/3 FROM pl WHERE id=1", L"1.0833", VT_CY},
          {L"SELECT f/3 FROM pl WHERE id=1", L"0.166666666666667", VT_R8},
          // ISNULL takes the type and length of its first value
          {L"SELECT ISNULL(kr, 'abcdef') FROM pl WHERE id=1", L"abc", VT_BSTR},
          {L"SELECT ISNULL(g, 0) FROM pl WHERE id=1", L"0", VT_CY},
          {L"SELECT ISNULL(NULL, w) FROM pl WHERE id=1", L"7", VT_I4},
          // texts joined stay texts
          {L"SELECT n + ' ' + kod FROM pl WHERE id=1", L"Nowak 20190801", VT_BSTR},
      },
      [&](const std::wstring& sql) { return first(sql); });
}

TEST_F(Fidelity, OutputAssignmentsAndUpdatesTakeTheSameTypes) {
  auto out = [&](const std::wstring& sql) {
    com::ComPtr<Command> cmd = Command::Create();
    cmd->ActiveConnection(conn_.get());
    cmd->CommandText(sql);
    cmd->Parameters()->Append(cmd->CreateParameter(L"v", adVariant, adParamOutput));
    cmd->Execute(nullptr, adExecuteNoRecords);
    return cmd->Parameters()->Item(L"v")->Value();
  };
  expect_answers(
      {
          {L"SELECT ?=m-m2 FROM pl WHERE id=1", L"7.25", VT_CY},
          {L"SELECT ?=ISNULL(SUM(m), 0) FROM pl", L"11.5001", VT_CY},
          {L"SELECT ?=w/s FROM pl WHERE id=2", L"-3", VT_I4},
      },
      out);
  // UPDATE ... SET divides as its columns say: integers truncated, money kept to four decimals.
  conn_->Execute(L"UPDATE pl SET w = w/s, m = m/3 WHERE id=2", nullptr, adExecuteNoRecords);
  EXPECT_EQ(first(L"SELECT w FROM pl WHERE id=2").lVal, -3);
  EXPECT_EQ(first(L"SELECT m FROM pl WHERE id=2").cyVal.int64, 3334);  // 0.3334
}

TEST_F(Fidelity, DivisionByZeroIsAnError) {
  for (const wchar_t* sql : {L"SELECT w/(s-2) FROM pl WHERE id=1", L"SELECT 5/0", L"SELECT 5/-0", L"SELECT m/0 FROM pl"}) {
    EXPECT_EQ(hr_of([&] { first(sql); }), DB_E_ERRORSINCOMMAND) << com::to_utf8(sql);
  }
  EXPECT_EQ(first(L"SELECT -7/2").lVal, -3);
}

TEST_F(Fidelity, TextsFollowThePolishCaseInsensitiveCollation) {
  expect_answers(
      {
          {L"SELECT COUNT(*) FROM pl WHERE n = 'NOWAK'", L"2", VT_I4},
          {L"SELECT COUNT(*) FROM pl WHERE n = 'Nowak   '", L"2", VT_I4},
          {L"SELECT COUNT(*) FROM pl WHERE n <> 'nowak'", L"0", VT_I4},
          {L"SELECT COUNT(*) FROM pl WHERE n IN ('nowAK')", L"2", VT_I4},
          {L"SELECT COUNT(DISTINCT n) FROM pl", L"1", VT_I4},
          {L"SELECT COUNT(*) FROM (SELECT n FROM pl GROUP BY n) x", L"1", VT_I4},
          {L"SELECT COUNT(*) FROM pl WHERE n = 'Nowák'", L"0", VT_I4},  // accents count
          // an expression of a text column keeps its collation; two literals take the database's
          {L"SELECT COUNT(*) FROM pl WHERE ISNULL(n,'') = 'NOWAK'", L"2", VT_I4},
          {L"SELECT COUNT(*) FROM pl WHERE n + '' = 'NOWAK'", L"2", VT_I4},
          {L"SELECT COUNT(*) FROM pl WHERE LTRIM(n) = 'nowak'", L"2", VT_I4},
          {L"SELECT COUNT(*) FROM pl WHERE 'nowak' = RTRIM(n)", L"2", VT_I4},
          {L"SELECT COUNT(*) FROM pl WHERE RTRIM(n) + '  ' = 'nowak'", L"2", VT_I4},
          {L"SELECT CASE WHEN 'a' = 'A' THEN 1 ELSE 0 END", L"1", VT_I4},
          {L"SELECT CASE WHEN 'Łódź' = 'łÓDŹ  ' THEN 1 ELSE 0 END", L"1", VT_I4},
          {L"SELECT CASE WHEN 'a' = 'ą' THEN 1 ELSE 0 END", L"0", VT_I4},
          {L"SELECT COUNT(*) FROM pl WHERE ISNULL(n,'') <> 'nowak'", L"0", VT_I4},
          {L"SELECT COUNT(*) FROM pl WHERE LTRIM(n) < 'nowak'", L"0", VT_I4},
          {L"SELECT COUNT(*) FROM pl WHERE ISNULL(n,'') >= 'nowak'", L"2", VT_I4},
          {L"SELECT COUNT(*) FROM pl WHERE LTRIM(n) IN ('nowak')", L"2", VT_I4},
          {L"SELECT COUNT(*) FROM pl WHERE ISNULL(n,'') NOT IN ('NOWAK')", L"0", VT_I4},
          {L"SELECT COUNT(*) FROM pl WHERE LTRIM(n) BETWEEN 'nowak' AND 'NOWAK'", L"2", VT_I4},
          {L"SELECT COUNT(*) FROM pl WHERE LTRIM(n) IN (SELECT 'NOWAK')", L"2", VT_I4},
          {L"SELECT COUNT(*) FROM (SELECT ISNULL(n,'') AS x FROM pl) g WHERE x = 'NOWAK'", L"2", VT_I4},
          {L"SELECT COUNT(*) FROM (SELECT LTRIM(n) AS x FROM pl GROUP BY LTRIM(n)) g", L"1", VT_I4},
          {L"SELECT COUNT(*) FROM (SELECT DISTINCT ISNULL(n,'') AS x FROM pl) g", L"1", VT_I4},
          {L"SELECT COUNT(DISTINCT LTRIM(n)) FROM pl", L"1", VT_I4},
          {L"SELECT COUNT(*) FROM (SELECT LTRIM(n) AS x FROM pl WHERE id=1 UNION SELECT 'NOWAK') u", L"1", VT_I4},
          // numbers and dates compare as before
          {L"SELECT COUNT(*) FROM pl WHERE ISNULL(w,0) < 10", L"2", VT_I4},
          {L"SELECT COUNT(*) FROM pl WHERE ISNULL(w,0) + 0 = 7", L"1", VT_I4},
          {L"SELECT COUNT(*) FROM pl WHERE ISNULL(d,GETDATE()) > '20190810'", L"1", VT_I4},
          {L"SELECT COUNT(*) FROM pl WHERE ISNULL(m,0) > 2", L"1", VT_I4},
      },
      [&](const std::wstring& sql) { return first(sql); });

  conn_->Execute(L"CREATE TABLE os (n nvarchar(20) UNIQUE)", nullptr, adExecuteNoRecords);
  for (const wchar_t* n :
       {L"Mielec", L"Łódź", L"Bartek", L"Lublin", L"adam", L"Żory", L"Zabrze", L"Ćmielów", L"Cedry", L"Źródła"})
    conn_->Execute(L"INSERT INTO os (n) VALUES (?)", {com::Variant(n)}, nullptr, adExecuteNoRecords);
  std::wstring order;
  com::ComPtr<Recordset> rs = conn_->Execute(L"SELECT n FROM os ORDER BY n");
  for (; !rs->EndOfFile(); rs->MoveNext()) order += rs->Fields()->Item(0)->Value().to_wstring() + L",";
  EXPECT_EQ(order, L"adam,Bartek,Cedry,Ćmielów,Lublin,Łódź,Mielec,Zabrze,Źródła,Żory,");
  // Expressions of the column sort, group and take extremes in the same order.
  for (const wchar_t* sql : {L"SELECT n FROM os ORDER BY LTRIM(n)", L"SELECT ISNULL(n,'') AS x FROM os ORDER BY x",
                             L"SELECT n FROM os GROUP BY n, ISNULL(n,'') + '' ORDER BY ISNULL(n,'') + '' ASC"}) {
    std::wstring got;
    rs = conn_->Execute(sql);
    for (; !rs->EndOfFile(); rs->MoveNext()) got += rs->Fields()->Item(0)->Value().to_wstring() + L",";
    EXPECT_EQ(got, order) << com::to_utf8(sql);
  }
  EXPECT_EQ(first(L"SELECT n FROM os ORDER BY RTRIM(n) DESC").to_wstring(), L"Żory");
  EXPECT_EQ(first(L"SELECT MIN(n) FROM os").to_wstring(), L"adam");
  EXPECT_EQ(first(L"SELECT MAX(n) FROM os").to_wstring(), L"Żory");
  EXPECT_EQ(first(L"SELECT MIN(LTRIM(n)) FROM os").to_wstring(), L"adam");
  EXPECT_EQ(first(L"SELECT MAX(ISNULL(n,'')) FROM os").to_wstring(), L"Żory");
  EXPECT_EQ(first(L"SELECT COUNT(*) FROM os WHERE n < 'ł'").lVal, 5);
  // A unique text column refuses a value that differs in case or trailing blanks only.
  EXPECT_EQ(hr_of([&] { conn_->Execute(L"INSERT INTO os (n) VALUES ('ADAM')", nullptr, adExecuteNoRecords); }),
            DB_E_INTEGRITYVIOLATION);
  EXPECT_EQ(hr_of([&] { conn_->Execute(L"INSERT INTO os (n) VALUES ('adam  ')", nullptr, adExecuteNoRecords); }),
            DB_E_INTEGRITYVIOLATION);
  // SELECT ... INTO keeps the collation.
  conn_->Execute(L"SELECT n INTO #kopia FROM os", nullptr, adExecuteNoRecords);
  EXPECT_EQ(first(L"SELECT COUNT(*) FROM #kopia WHERE n = 'LUBLIN'").lVal, 1);
}

TEST_F(Fidelity, FalseIfExistsGivesNoResultSet) {
  // Execute gives no recordset when the text has no result set; Open leaves the recordset closed.
  auto state = [&](const wchar_t* sql) {
    com::ComPtr<Recordset> rs = Recordset::Create();
    rs->Open(sql, conn_.get(), adOpenStatic, adLockReadOnly, adCmdText);
    return rs->State();
  };
  EXPECT_EQ(state(L"IF EXISTS (SELECT * FROM pl WHERE id = 99) SELECT 1"), adStateClosed);
  EXPECT_FALSE(conn_->Execute(L"IF EXISTS (SELECT * FROM pl WHERE id = 99) SELECT 1"));
  EXPECT_EQ(state(L"IF NOT EXISTS(SELECT * FROM pl WHERE n = 'nowak') SELECT 1"), adStateClosed);
  EXPECT_EQ(state(L"IF EXISTS (SELECT * FROM pl WHERE id = 1) SELECT 1"), adStateOpen);
  EXPECT_EQ(first(L"IF EXISTS (SELECT * FROM pl WHERE id = 1) SELECT 1").lVal, 1);
  EXPECT_EQ(first(L"IF NOT EXISTS (SELECT * FROM pl WHERE id = 99) SELECT 1").lVal, 1);
  // With ELSE, one branch or the other.
  EXPECT_EQ(first(L"IF EXISTS (SELECT * FROM pl WHERE id = 99) SELECT 1 ELSE SELECT 2").lVal, 2);
}

TEST_F(Fidelity, OnClauseNamesResolveAmongTheTablesJoinedSoFar) {
  for (const wchar_t* sql :
       {L"CREATE TABLE kw_Karta (kkw_Id int)",
        L"CREATE TABLE kw_Pozycja (kkwp_Id int, kkwp_IdKarty int, kkwp_Kwota money)",
        L"INSERT INTO kw_Karta (kkw_Id) VALUES (1), (2), (3)",
        L"INSERT INTO kw_Pozycja (kkwp_Id, kkwp_IdKarty, kkwp_Kwota) VALUES (1, 1, 10.5), (2, 1, 4.5), (3, 2, 7)"})
    conn_->Execute(sql, nullptr, adExecuteNoRecords);
  com::ComPtr<Recordset> rs = conn_->Execute(
      L"SELECT kkw_Id, kkwp_Id, kkwp_Kwota, D.Suma, ROUND((kkwp_Kwota*100)/D.Suma,2) AS Udzial FROM kw_Karta "
      L"LEFT JOIN kw_Pozycja ON kkwp_IdKarty=kkw_Id LEFT JOIN (SELECT kkwp_IdKarty, SUM(kkwp_Kwota) AS Suma FROM "
      L"kw_Pozycja GROUP BY kkwp_IdKarty) AS D ON kw_Pozycja.kkwp_IdKarty = D.kkwp_IdKarty ORDER BY kkw_Id, kkwp_Id");
  std::wstring got;
  for (; !rs->EndOfFile(); rs->MoveNext()) {
    for (int i = 0; i < 5; ++i) {
      com::Variant v = rs->Fields()->Item(i)->Value();
      got += (v.is_null() ? L"-" : v.to_wstring()) + (i < 4 ? L" " : L";");
    }
  }
  EXPECT_EQ(got, L"1 1 10.5 15 70;1 2 4.5 15 30;2 3 7 7 100;3 - - - -;");
}

TEST_F(Fidelity, DateLiteralsAreDatesOnlyAgainstDates) {
  expect_answers(
      {
          {L"SELECT COUNT(*) FROM pl WHERE kod = '20190801'", L"1", VT_I4},
          {L"SELECT COUNT(*) FROM pl WHERE '20190801' = kod", L"1", VT_I4},
          {L"SELECT COUNT(*) FROM pl WHERE kod IN ('20190801', 'X')", L"2", VT_I4},
          {L"SELECT COUNT(*) FROM pl WHERE d = '20190801'", L"1", VT_I4},
          {L"SELECT COUNT(*) FROM pl WHERE '2019-08-15' = d", L"1", VT_I4},
          {L"SELECT COUNT(*) FROM pl WHERE d IN ('20190801', '2019-08-15')", L"2", VT_I4},
          {L"SELECT COUNT(*) FROM pl WHERE d BETWEEN '20190801' AND '2019-08-14'", L"1", VT_I4},
          {L"SELECT COUNT(*) FROM pl WHERE DATEDIFF(day, d, '20190815') = 0", L"1", VT_I4},
          {L"SELECT COUNT(*) FROM pl WHERE CAST('20190815' AS datetime) = d", L"1", VT_I4},
      },
      [&](const std::wstring& sql) { return first(sql); });
  // A date written as text is stored in the one date form, so comparisons find it.
  conn_->Execute(L"INSERT INTO pl (id, d) VALUES (3, '2019-08-01')", nullptr, adExecuteNoRecords);
  conn_->Execute(L"UPDATE pl SET d = '20190815' WHERE id = 1", nullptr, adExecuteNoRecords);
  EXPECT_EQ(first(L"SELECT COUNT(*) FROM pl WHERE d = '20190801'").lVal, 1);
  EXPECT_EQ(first(L"SELECT COUNT(*) FROM pl WHERE d = '20190815'").lVal, 2);
  EXPECT_EQ(first(L"SELECT d FROM pl WHERE id = 3").vt, VT_DATE);
}

TEST_F(Fidelity, BitColumnsStoreOneForAnyNonZeroValue) {
  conn_->Execute(L"UPDATE pl SET b = 5 WHERE id = 2", nullptr, adExecuteNoRecords);
  conn_->Execute(L"INSERT INTO pl (id, b) VALUES (3, -2)", nullptr, adExecuteNoRecords);
  conn_->Execute(L"INSERT INTO pl (id, b) VALUES (4, 0)", nullptr, adExecuteNoRecords);
  EXPECT_EQ(first(L"SELECT SUM(CAST(b AS int)) FROM pl").lVal, 3);
  EXPECT_EQ(first(L"SELECT COUNT(*) FROM pl WHERE b = 1").lVal, 3);
}

// A view's computed columns read with the types SQL Server gives them, kept
// when the view is made and gone with it.
TEST_F(Fidelity, ComputedColumnsOfAViewKeepTheirTypes) {
  LONG affected = -1;
  conn_->Execute(L"CREATE VIEW vm AS SELECT id, m - m2 AS r, m * 2 AS dbl, w / s AS q, n FROM pl",
                 &affected, adExecuteNoRecords);
  EXPECT_EQ(affected, 0);
  conn_->Execute(L"CREATE VIEW vt (total, rows_) AS SELECT SUM(m), COUNT(*) FROM pl", nullptr, adExecuteNoRecords);
  conn_->Execute(L"CREATE VIEW vv AS SELECT id, r * 2 AS r2 FROM vm", nullptr, adExecuteNoRecords);
  expect_answers(
      {
          {L"SELECT r FROM vm WHERE id=1", L"7.25", VT_CY},
          {L"SELECT dbl FROM vm WHERE id=2", L"2.0002", VT_CY},
          {L"SELECT x.r FROM vm x WHERE x.id=1", L"7.25", VT_CY},
          {L"SELECT r * 2 FROM vm WHERE id=1", L"14.5", VT_CY},
          {L"SELECT SUM(r) FROM vm", L"8.25", VT_CY},
          {L"SELECT q FROM vm WHERE id=2", L"-3", VT_I4},
          {L"SELECT total FROM vt", L"11.5001", VT_CY},
          {L"SELECT rows_ FROM vt", L"2", VT_I4},
          {L"SELECT r2 FROM vv WHERE id=1", L"14.5", VT_CY},
          {L"SELECT vm.r FROM pl JOIN vm ON vm.id = pl.id WHERE pl.id=1", L"7.25", VT_CY},
      },
      [&](const std::wstring& sql) { return first(sql); });
  // "*" gives each column its type
  com::ComPtr<Recordset> rs = conn_->Execute(L"SELECT * FROM vm WHERE id=1");
  const struct {
    const wchar_t* name;
    LONG type;
  } columns[] = {{L"id", adInteger}, {L"r", adCurrency}, {L"dbl", adCurrency}, {L"q", adInteger}, {L"n", adVarWChar}};
  for (const auto& c : columns) EXPECT_EQ(rs->Fields()->Item(c.name)->Type(), c.type) << com::to_utf8(c.name);
  EXPECT_EQ(rs->Fields()->Item(L"r")->Value().vt, VT_CY);
  // Made anew with other columns, a view's types are the new ones; dropped,
  // nothing of it is kept.
  conn_->Execute(L"DROP VIEW vv", nullptr, adExecuteNoRecords);
  conn_->Execute(L"DROP VIEW vm", nullptr, adExecuteNoRecords);
  conn_->Execute(L"CREATE VIEW vm AS SELECT id, w * s AS r FROM pl", nullptr, adExecuteNoRecords);
  EXPECT_EQ(first(L"SELECT r FROM vm WHERE id=1").vt, VT_I4);
  EXPECT_EQ(first(L"SELECT COUNT(*) FROM main.pv_view_column WHERE pvc_view = 'vm'").to_long(), 1);
  conn_->Execute(L"DROP VIEW IF EXISTS vm", nullptr, adExecuteNoRecords);
  EXPECT_EQ(first(L"SELECT COUNT(*) FROM main.pv_view_column WHERE pvc_view IN ('vm', 'vv')").to_long(), 0);
}

// Every form of INSERT stores a date literal as its datetime column's date
// (found by a bound date) and a bit given any non-zero number as 1.
TEST_F(Fidelity, EveryInsertFormStoresDatesAndBitsAsTheirColumnsKeepThem) {
  conn_->Execute(L"CREATE TABLE st (id int NOT NULL, d datetime NULL, b bit NULL)", nullptr, adExecuteNoRecords);
  const struct {
    const wchar_t* sql;  // nullptr: a row of the statement before
    int id;
    int day;  // of August 2019; 0: NULL
    int bit;
  } cases[] = {
      {L"INSERT INTO st (id, d, b) VALUES (1, '20190801', 2)", 1, 1, 1},
      {L"INSERT INTO st (b, id, d) VALUES (-1, 2, '2019-08-02')", 2, 2, 1},
      {L"INSERT INTO st VALUES (3, '20190803', 7)", 3, 3, 1},
      {L"INSERT st VALUES (4, N'2019-08-04', 0)", 4, 4, 0},
      {L"INSERT INTO st (id, d, b) SELECT 5, '20190805', 3", 5, 5, 1},
      {L"INSERT INTO st SELECT 6, '2019-08-06T00:00:00', 4", 6, 6, 1},
      {L"INSERT INTO st (id, d, b) SELECT 7, '20190807', 9 UNION ALL SELECT 8, '20190808', 0", 7, 7, 1},
      {nullptr, 8, 8, 0},
      {L"INSERT INTO st (id, b) SELECT w + 2, w FROM pl WHERE id = 1", 9, 0, 1},
  };
  for (const auto& c : cases)
    if (c.sql) conn_->Execute(c.sql, nullptr, adExecuteNoRecords);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    const std::wstring row = L" FROM st WHERE id = " + std::to_wstring(c.id);
    if (c.day) {
      DATE at = 0;
      ASSERT_TRUE(com::date_from_parts(2019, 8, c.day, 0, 0, 0, &at));
      com::ComPtr<Recordset> rs =
          conn_->Execute(L"SELECT id FROM st WHERE d = ?", std::vector<com::Variant>{com::Variant::from_date(at)});
      ASSERT_FALSE(rs->EndOfFile());
      EXPECT_EQ(rs->Fields()->Item(0)->Value().to_long(), c.id);
    } else {
      EXPECT_TRUE(first(L"SELECT d" + row).is_null());
    }
    EXPECT_EQ(first(L"SELECT CAST(b AS int)" + row).to_long(), c.bit);
    EXPECT_EQ(first(L"SELECT b" + row).vt, VT_BOOL);
  }
}

// A text longer than its column's declared length is refused by SQL text
// as SQL Server refuses it, naming the column; a character is one however
// many bytes it takes.
TEST_F(Fidelity, TextsLongerThanTheirColumnAreRefused) {
  conn_->Execute(L"CREATE TABLE tx (id int NOT NULL, t nvarchar(5) NULL, c char(3) NULL, x nvarchar(max) NULL)",
                 nullptr, adExecuteNoRecords);
  const struct {
    const wchar_t* column;
    com::Variant value;
    bool fits;
  } cases[] = {
      {L"t", com::Variant(L"abcde"), true},       {L"t", com::Variant(L"abcdef"), false},
      {L"t", com::Variant(L"żółćę"), true},       {L"t", com::Variant(L"żółćęź"), false},
      {L"t", com::Variant::null(), true},         {L"t", com::Variant(L""), true},
      {L"c", com::Variant(L"abc"), true},         {L"c", com::Variant(L"abcd"), false},
      {L"x", com::Variant(std::wstring(5000, L'ą')), true},
  };
  int id = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(com::to_utf8(c.column) + " " + std::to_string(id + 1));
    const std::wstring column(c.column);
    for (const std::wstring sql : {L"INSERT INTO tx (id, " + column + L") VALUES (?, ?)",
                                   L"UPDATE tx SET " + column + L" = ? WHERE id = ?"}) {
      const bool insert = sql[0] == L'I';
      if (!insert) conn_->Execute(L"INSERT INTO tx (id) VALUES (" + std::to_wstring(++id) + L")", nullptr,
                                  adExecuteNoRecords);
      const std::vector<com::Variant> params =
          insert ? std::vector<com::Variant>{com::Variant(int32_t{++id}), c.value}
                 : std::vector<com::Variant>{c.value, com::Variant(int32_t{id})};
      try {
        conn_->Execute(sql, params, nullptr, adExecuteNoRecords);
        EXPECT_TRUE(c.fits) << com::to_utf8(sql);
      } catch (const com::com_error& e) {
        EXPECT_FALSE(c.fits) << com::to_utf8(e.description());
        EXPECT_EQ(e.hr(), DB_E_DATAOVERFLOW);
        EXPECT_NE(e.description().find(L"String or binary data would be truncated in table 'tx', column '" + column + L"'"),
                  std::wstring::npos)
            << com::to_utf8(e.description());
      }
    }
  }
  // Nothing of a refused write is kept.
  EXPECT_EQ(first(L"SELECT COUNT(*) FROM tx WHERE LEN(t) > 5 OR LEN(c) > 3").to_long(), 0);
}

TEST_F(Fidelity, SessionStatementsAndTheCatalog) {
  conn_->Execute(L"SET TRANSACTION ISOLATION LEVEL READ UNCOMMITTED", nullptr, adExecuteNoRecords);
  EXPECT_EQ(conn_->IsolationLevel(), adXactReadUncommitted);
  conn_->Execute(L"SET TRANSACTION ISOLATION LEVEL SERIALIZABLE; SELECT 1", nullptr, adExecuteNoRecords);
  EXPECT_EQ(conn_->IsolationLevel(), adXactSerializable);
  EXPECT_EQ(hr_of([&] { conn_->Execute(L"SET TRANSACTION ISOLATION LEVEL SOMETIMES"); }), DB_E_SYNTAX_TRANSLATION);

  TempFolder folder;
  const std::wstring file = folder.file("firma.db");
  const wchar_t* query =
      L"select a.database_id, create_date, database_guid from sys.databases a left join "
      L"sys.database_recovery_status b on a.database_id = b.database_id where a.database_id = DB_ID()";
  std::wstring guid;
  DATE created = 0;
  for (int round = 0; round < 2; ++round) {  // the row is kept in the database: the same on reopening
    com::ComPtr<Connection> c = connect(file);
    com::ComPtr<Recordset> rs = c->Execute(query);
    ASSERT_FALSE(rs->EndOfFile());
    EXPECT_EQ(rs->Fields()->Item(L"database_id")->Value().to_long(), 5);
    com::Variant g = rs->Fields()->Item(L"database_guid")->Value();
    com::Variant d = rs->Fields()->Item(L"create_date")->Value();
    EXPECT_EQ(d.vt, VT_DATE);
    EXPECT_EQ(g.to_wstring().size(), 38u);
    if (round == 0) {
      guid = g.to_wstring();
      created = d.date;
    } else {
      EXPECT_EQ(g.to_wstring(), guid);
      EXPECT_EQ(d.date, created);
    }
    rs->MoveNext();
    EXPECT_TRUE(rs->EndOfFile());
    EXPECT_EQ(c->Execute(L"SELECT DB_ID()")->Fields()->Item(0)->Value().vt, VT_I2);
  }
}

TEST_F(Fidelity, ATextRunsWholeOrNotAtAll) {
  // A statement end inside parentheses would leave the rest unrun: refused, nothing run.
  EXPECT_EQ(hr_of([&] { conn_->Execute(L"(SELECT COUNT(*) AS n FROM pl; DELETE FROM pl)"); }), DB_E_SYNTAX_TRANSLATION);
  const std::wstring msg = message_of([&] { conn_->Execute(L"(SELECT COUNT(*) AS n FROM pl; DELETE FROM pl)"); });
  EXPECT_NE(msg.find(L"';' inside parentheses"), std::wstring::npos) << com::to_utf8(msg);
  EXPECT_NE(msg.find(L"position 29"), std::wstring::npos) << com::to_utf8(msg);  // where the ";" stands
  EXPECT_EQ(first(L"SELECT COUNT(*) FROM pl").lVal, 2);
  // Statements separated at the top level all run.
  conn_->Execute(L"UPDATE pl SET w = 1 WHERE id = 1; UPDATE pl SET w = 2 WHERE id = 2", nullptr, adExecuteNoRecords);
  EXPECT_EQ(first(L"SELECT SUM(w) FROM pl").lVal, 3);
}

TEST_F(Fidelity, DeepNestingFailsCleanly) {
  // Thousands of parentheses: an error naming the nesting, no stack overflow.
  for (const wchar_t* open : {L"(", L"(SELECT "}) {
    std::wstring sql = L"SELECT ";
    for (int i = 0; i < 5000; ++i) sql += open;
    sql += L"1";
    for (int i = 0; i < 5000; ++i) sql += L")";
    EXPECT_EQ(hr_of([&] { conn_->Execute(sql); }), DB_E_SYNTAX_TRANSLATION);
    EXPECT_NE(message_of([&] { conn_->Execute(sql); }).find(L"nested deeper"), std::wstring::npos);
  }
  // Unbalanced, too.
  EXPECT_EQ(hr_of([&] { conn_->Execute(std::wstring(20000, L'(')); }), DB_E_SYNTAX_TRANSLATION);
  // Nesting within the limit runs.
  std::wstring sql = L"SELECT ";
  for (int i = 0; i < 15; ++i) sql += L"(SELECT ";
  sql += L"1";
  for (int i = 0; i < 15; ++i) sql += L")";
  EXPECT_EQ(first(sql).to_long(), 1);
}

// A view made before a table it joins keeps the types of the computed
// columns of the tables that are there, qualified by alias or not.
TEST_F(Fidelity, ComputedColumnsOfAViewMadeBeforeAJoinedTableKeepTheirTypes) {
  conn_->BeginTrans();
  conn_->Execute(L"CREATE TABLE ta (id int PRIMARY KEY, m money, m2 money, k int); "
                 L"INSERT INTO ta (id, m, m2, k) VALUES (1, 1.25, 2.5, 1); "
                 L"CREATE VIEW va AS SELECT x.id, x.m + x.m2 AS s, m * 2 AS d, y.name + N'!' AS n FROM ta AS x "
                 L"LEFT OUTER JOIN tb y ON y.id = x.k; "
                 L"CREATE TABLE tb (id int PRIMARY KEY, name nvarchar(20))",
                 nullptr, adExecuteNoRecords);
  conn_->CommitTrans();
  EXPECT_EQ(first(L"SELECT s FROM va WHERE id=1").vt, VT_CY);
  EXPECT_EQ(first(L"SELECT s FROM va WHERE id=1").cyVal.int64, 37500);
  EXPECT_EQ(first(L"SELECT d FROM va WHERE id=1").vt, VT_CY);
  com::ComPtr<Recordset> rs = conn_->Execute(L"SELECT * FROM va");
  EXPECT_EQ(rs->Fields()->Item(L"s")->Type(), adCurrency);
}

}  // namespace
}  // namespace db::testing
