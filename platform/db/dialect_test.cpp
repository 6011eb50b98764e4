// The dialect adapter on the system's own texts, run on SQLite and compared with
// what SQL Server gives for them.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "platform/com/error.h"
#include "platform/db/dialect.h"
#include "platform/db/errors.h"

namespace db::dialect {
namespace {

using Value = std::variant<std::nullptr_t, int64_t, double, std::string>;

// What Db::run hands back. Cells are kept as text whatever their storage class, and an SQL NULL
// becomes the word "NULL", so expected values can be written as plain strings. Numbers keep
// SQLite's spelling: a real prints as "3.0" and an integer as "3".
struct Result {
  std::vector<std::string> columns;
  std::vector<std::vector<std::string>> rows;
  // One entry for each output parameter, in the order of Translation::out_params. "NULL" is used
  // both for an SQL NULL and for an output statement that gave no row.
  std::vector<std::string> outs;
};

// translate() takes wide text while the test texts are narrow UTF-8 literals, so Polish letters
// have to be decoded here and not widened byte by byte.
std::wstring w(std::string_view s) { return com::from_utf8(s); }

// One SQLite connection with the adapter's functions on it, and a small executor for translated
// texts. Failures come out in two ways: SQL that SQLite refuses to prepare fails the test at once,
// while an error raised when a statement runs is stored for take_error(), so that a test can
// expect it.
class Db {
 public:
  // A constructor cannot use ASSERT_EQ, which returns from the function, hence EXPECT_EQ. SQLite
  // keeps user functions per connection, so they are registered again for each Db, also when two
  // of them open the same file.
  explicit Db(const char* path = ":memory:") {
    EXPECT_EQ(sqlite3_open(path, &db_), SQLITE_OK);
    register_functions(db_);
  }
  ~Db() { sqlite3_close(db_); }
  sqlite3* get() const { return db_; }

  // Sends the text to SQLite as it stands, without translate(). Whatever is passed must already be
  // SQLite's own SQL with dates in the stored form, such as '2019-08-01 00:00:00'. The ASSERT
  // leaves only this method; the calling test goes on.
  void exec(const char* sql) {
    char* msg = nullptr;
    ASSERT_EQ(sqlite3_exec(db_, sql, nullptr, nullptr, &msg), SQLITE_OK) << (msg ? msg : "") << "\n" << sql;
  }

  // Translates and runs text as the connection would: every statement in order,
  // the rows of the last that returns rows, the output parameters of its statement.
  Result run(std::string_view text, const std::vector<Value>& params = {}) {
    // The cache gives the same object for the same text, so it is held by reference and not
    // copied. Nothing in it is changed here: what depends on the database is worked out by
    // resolve() below.
    const Translation& tr = translate(w(text));
    Result r;
    // Outcome of the latest Branch::test statement. It starts true and is overwritten by each
    // test, so a then_part or else_part has to come after its own test in the statement list.
    bool taken = true;
    for (size_t s = 0; s < tr.statements.size(); ++s) {
      const Statement& st = tr.statements[s];
      // A statement marked as isolation is passed over: it is neither prepared nor run, and leaves
      // the result as it was.
      if (st.isolation) continue;
      if ((st.branch == Branch::then_part && !taken) || (st.branch == Branch::else_part && taken)) continue;
      // Resolved inside the loop, after the statements before it have run, so the probe sees the
      // tables and columns as they are by then. Resolving the whole text up front would miss a
      // table that an earlier statement of the same text creates.
      const std::string sql = resolve(tr, st, probe_on(db_));
      sqlite3_stmt* p = nullptr;
      // A refusal here means the translation gave SQL that SQLite does not accept, which no test
      // expects, so it is reported with the SQL. SQLite leaves p null on failure, so there is
      // nothing to finalize.
      if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &p, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << sqlite3_errmsg(db_) << "\n" << sql;
        return r;
      }
      // SQLite numbers its placeholders from 1, and binds[b] says which "?" of the original text
      // feeds placeholder b + 1. With binds {1, 0}, placeholder 1 takes params[1] and placeholder
      // 2 takes params[0]. The numbers count output "?"s too, and at() throws when the test passed
      // too few values.
      for (size_t b = 0; b < st.binds.size(); ++b) bind(p, static_cast<int>(b) + 1, params.at(st.binds[b]));
      const int cols = sqlite3_column_count(p);
      std::vector<std::vector<std::string>> rows;
      int rc;
      // rc outlives the loop because the loop ends both on SQLITE_DONE and on an error; the check
      // after it tells the two apart.
      while ((rc = sqlite3_step(p)) == SQLITE_ROW) {
        std::vector<std::string> row;
        for (int c = 0; c < cols; ++c) {
          // SQLite returns a null pointer for an SQL NULL, and the buffer is valid only until the
          // next step, so the text is copied into the row straight away.
          const unsigned char* t = sqlite3_column_text(p, c);
          row.push_back(t ? reinterpret_cast<const char*>(t) : "NULL");
        }
        rows.push_back(std::move(row));
      }
      // A run-time error stops the whole text: later statements do not run, and r holds what the
      // earlier ones gave. The message is copied before the finalize, while it still belongs to
      // this statement.
      if (rc != SQLITE_DONE) {
        error_ = sqlite3_errmsg(db_);
        sqlite3_finalize(p);
        return r;
      }
      // The condition of an IF. Its row decides which part runs and is not a result of the text,
      // so it is left before the outputs and rows are stored. No row, or a first cell of "0",
      // selects the else part.
      if (st.branch == Branch::test) {
        taken = !rows.empty() && rows[0][0] != "0";
        sqlite3_finalize(p);
        continue;
      }
      // Output parameters are the leading columns of the first row of the statement numbered
      // out_statement. This has to come before r.rows takes the rows by move; afterwards rows
      // would be empty and each output would read "NULL".
      if (static_cast<int>(s) == tr.out_statement)
        for (size_t o = 0; o < tr.out_params.size(); ++o) r.outs.push_back(rows.empty() ? "NULL" : rows[0][o]);
      // A later statement with columns replaces the result of an earlier one, even when it gives
      // no rows. Statements without columns, such as UPDATE, leave the earlier result in place.
      // Column names are read before the finalize, which ends their life.
      if (cols > 0) {
        r.columns.clear();
        for (int c = 0; c < cols; ++c) r.columns.push_back(sqlite3_column_name(p, c));
        r.rows = std::move(rows);
      }
      sqlite3_finalize(p);
    }
    return r;
  }

  // First cell of the first row. "<no row>" keeps an empty result apart from a NULL cell, which
  // reads "NULL"; a run-time error in the last query also ends up as "<no row>", so tests that
  // care call take_error() as well.
  std::string scalar(std::string_view text, const std::vector<Value>& params = {}) {
    Result r = run(text, params);
    if (r.rows.empty()) return "<no row>";
    return r.rows[0][0];
  }

  // The run-time error of the last run, if any.
  std::string take_error() { return std::exchange(error_, {}); }

 private:
  // i is SQLite's 1-based position. SQLITE_TRANSIENT makes SQLite take its own copy of a text, so
  // the binding does not depend on how long v lives. The nullptr alternative falls through to
  // NULL.
  static void bind(sqlite3_stmt* p, int i, const Value& v) {
    if (std::holds_alternative<int64_t>(v)) sqlite3_bind_int64(p, i, std::get<int64_t>(v));
    else if (std::holds_alternative<double>(v)) sqlite3_bind_double(p, i, std::get<double>(v));
    else if (std::holds_alternative<std::string>(v)) sqlite3_bind_text(p, i, std::get<std::string>(v).c_str(), -1, SQLITE_TRANSIENT);
    else sqlite3_bind_null(p, i);
  }
  sqlite3* db_ = nullptr;
  // Set by run() and cleared only by take_error(). A later successful run does not reset it, so a
  // test that expects an error has to take it before checking that the next text has none.
  std::string error_;
};

// A small payroll database with SQL Server's type names.
void seed(Db& db) {
  // Goes through exec(), so the dates are written in the stored form. The expected values below
  // are worked out from these rows. The payouts carry most of them: 1000, 1001 and 1002 belong to
  // agreement 10, 1004 to agreement 11, both of employee 1, and 1003 to agreement 20 of employee
  // 2. Adding or changing a row here shifts counts and sums in many tests.
  db.exec(R"(
    CREATE TABLE pr_Pracownik (pr_Id int, pr_Nazwisko nvarchar(50), pr_Imie nvarchar(50));
    CREATE TABLE plb_Umowa (up_Id int, up_IdPracownika int, up_DataOd datetime, up_DataDo datetime, up_DataRozwiazania datetime);
    CREATE TABLE plb_ListaPlac (lp_Id int, lp_Miesiac datetime, lp_DataWyplaty datetime);
    CREATE TABLE plb_Wyplata (wyp_Id int, wyp_IdListyPlac int, wyp_IdUmowy int, wyp_Status int, wyp_RozliczaECP bit,
                              wyp_PrzychodObjetyZwolnieniemZPIT money, wyp_ZusEmer1Prac money, wyp_ZusEmer2Prac money);
    CREATE TABLE plb_WyplataSkladnik (wyps_Id int, wyps_IdSkladnika int, wyps_IdWyplaty int);
    CREATE TABLE plb_Skladnik (sp_Id int, sp_Nazwa nvarchar(50));
    CREATE TABLE plb_SkladnikAbsencja (spa_Id int, spa_TypAbsencji int, spa_Pomniejszaj bit, spa_UwzglPodstEmRe bit);
    CREATE TABLE plb_RachunekDoUmowyCP (ru_Id int, ru_IdUmowy int, ru_DataWystawienia datetime, ru_PodstUbEmerRent money);
    CREATE TABLE plb_UmowaCP (ucp_Id int, ucp_IdPracownika int, ucp_Numer nvarchar(30));
    CREATE TABLE adr__Ewid (adr_Id int, adr_IdObiektu int, adr_TypAdresu int);
    CREATE TABLE adr_Historia (adrh_Id int, adrh_IdAdresu int);
    CREATE TABLE st_MPK (stm_Id int, stm_Nazwa nvarchar(50));
    CREATE TABLE dok__Dokument (dok_Id int, dok_KwGotowka money, dok_KwKarta money, dok_KwGotowkaPrzedplata money,
                                dok_KwPrzelewPrzedplata money);
    CREATE TABLE pd_Uzytkownik (uz_Id int, uz_Imie nvarchar(50), uz_Nazwisko nvarchar(50));
    CREATE TABLE sy_SyncCmdResponse (sycr_Id int, sycr_ResponseDate datetime);

    INSERT INTO pr_Pracownik VALUES (1, 'Kowalski', 'Jan'), (2, 'Nowak', 'Anna');
    INSERT INTO plb_Umowa VALUES (10, 1, '2019-01-01 00:00:00', NULL, NULL), (11, 1, '2019-09-01 00:00:00', NULL, NULL),
                                 (20, 2, '2018-05-01 00:00:00', '2019-06-30 00:00:00', NULL);
    INSERT INTO plb_ListaPlac VALUES (100, '2019-07-01 00:00:00', '2019-07-31 00:00:00'),
                                     (101, '2019-08-01 00:00:00', '2019-08-31 00:00:00'),
                                     (102, '2019-09-01 00:00:00', '2019-10-05 00:00:00');
    INSERT INTO plb_Wyplata VALUES (1000, 100, 10, 1, 1, 100.50, 10.25, 5.10), (1001, 101, 10, 1, 1, 200.25, 20, NULL),
                                   (1002, 102, 10, 0, 0, 300.10, 0, 0), (1003, 101, 20, 1, 0, 50, 0, 0),
                                   (1004, 102, 11, 1, 1, 7.5, 0, 0);
    INSERT INTO plb_WyplataSkladnik VALUES (1, 5, 1000);
    INSERT INTO plb_Skladnik VALUES (1, 'Płaca & "premia"'), (2, 'Premia'), (3, 'Dodatek');
    INSERT INTO plb_SkladnikAbsencja VALUES (1, 5, 1, 1), (2, 6, 1, 1), (3, 8, 1, 1);
    INSERT INTO plb_RachunekDoUmowyCP VALUES (1, 7, '2019-08-10 00:00:00', 120.5), (2, 7, '2019-09-10 00:00:00', 80);
    INSERT INTO plb_UmowaCP VALUES (7, 1, 'UCP/1');
    INSERT INTO adr__Ewid VALUES (50, 1, 1), (51, 2, 1);
    INSERT INTO adr_Historia VALUES (500, 50), (501, 50), (502, 51);
    INSERT INTO st_MPK VALUES (1, 'Biuro'), (2, 'Hala');
    INSERT INTO dok__Dokument VALUES (1, 10, NULL, NULL, 12.5), (2, 10, 5, NULL, NULL), (3, NULL, 0, NULL, NULL);
    INSERT INTO pd_Uzytkownik VALUES (1, 'Ewa', 'Lis'), (2, NULL, 'Nowak'), (3, ' Ola ', 'Kot ');
  )");
}

// GoogleTest builds a new fixture for each test, so each starts on its own freshly seeded
// in-memory database and may update, delete or drop without affecting the others.
class Dialect : public ::testing::Test {
 protected:
  void SetUp() override { seed(db); }
  Db db;
};

// ---- single expressions against SQL Server's answers ----

struct Case {
  // In the expression table this is a bare expression that gets "SELECT " put before it; in the
  // table of untranslatable texts it is the complete text.
  const char* expr;
  // The exact cell text for an expression; for an untranslatable text, a piece that has to occur
  // in the error message.
  const char* expected;
};

// Each expression is translated and run, so the table covers both the rewriting and the registered
// functions. Expected values show types as well as amounts: ROUND(2.5, 0) is the real "3.0", while
// ROUND(1250, -2) stays the integer "1300".
TEST_F(Dialect, ExpressionsGiveSqlServerResults) {
  // Some values worked out. DATEDIFF(mm, 0, '2019-08-15') is 119 years * 12 + 7 months = 1435, and
  // adding 1435 months to day 0 gives the first of that month, which is how the truncation idiom
  // works. 2.675 has no exact binary form and lies slightly below it, so rounding the double
  // directly would give 2.67; the decimal answer is 2.68. DATEADD(month, 1, '2019-01-31') is cut
  // to the last day of February.
  const Case cases[] = {
      // DATEDIFF counts the boundaries crossed
      {"DATEDIFF(month,'2019-01-31','2019-02-01')", "1"},
      {"DateDiff(Month,'20190201','20190131')", "-1"},
      {"DATEDIFF(year,'2019-12-31','2020-01-01')", "1"},
      {"DATEDIFF(yy,'2019-01-01','2019-12-31')", "0"},
      {"DATEDIFF(quarter,'2019-03-31','2019-04-01')", "1"},
      {"DATEDIFF(dd,'2019-01-31 23:59:59','2019-02-01 00:00:00')", "1"},
      {"DATEDIFF(d,'2019-02-01 00:00:00','2019-02-01 23:59:59')", "0"},
      {"DATEDIFF(hour,'2019-01-01 10:59:59','2019-01-01 11:00:00')", "1"},
      {"DATEDIFF(minute,'2019-01-01 10:59:59','2019-01-01 11:00:00')", "1"},
      {"DATEDIFF(MINUTE,'2019-01-01 10:00:00','2019-01-01 10:00:59')", "0"},
      {"DATEDIFF(second,'2019-01-01 10:59:59','2019-01-01 11:00:00')", "1"},
      {"DATEDIFF(week,'2019-08-03','2019-08-04')", "1"},  // Saturday to Sunday
      {"DATEDIFF(wk,'2019-08-04','2019-08-10')", "0"},
      {"DATEDIFF(mm, 0, '2019-08-15')", "1435"},           // 0 is 1900-01-01
      {"DATEDIFF(day, '2019-08-01', NULL)", "NULL"},
      // DATEADD and the truncation idioms
      {"DATEADD(MONTH, DATEDIFF(MONTH, 0, '2019-08-15 13:45:00'), 0)", "2019-08-01 00:00:00"},
      {"DATEADD(dd, DATEDIFF(dd, 0, '2019-08-15 13:45:00'), 0)", "2019-08-15 00:00:00"},
      {"DATEADD(month, 1, '2019-01-31')", "2019-02-28 00:00:00"},
      {"DATEADD(m, -1, '20190331')", "2019-02-28 00:00:00"},
      {"DATEADD(yyyy, 1, '2020-02-29')", "2021-02-28 00:00:00"},
      {"DATEADD(quarter, 1, '2019-11-30')", "2020-02-29 00:00:00"},
      {"DATEADD(minute, 3 * 15, '2019-08-01 23:30:00')", "2019-08-02 00:15:00"},
      {"DATEADD(d, -1, '20190301')", "2019-02-28 00:00:00"},
      {"DATEADD(second, 61, '2019-12-31 23:59:00')", "2020-01-01 00:00:01"},
      {"DATEADD(wk, 2, '2019-08-01')", "2019-08-15 00:00:00"},
      // DATEPART, YEAR, MONTH, DAY
      {"DATEPART(year, '2019-08-15')", "2019"},
      {"datepart(q, '2019-08-15')", "3"},
      {"DATEPART(dy, '2019-02-01')", "32"},
      {"DATEPART(weekday, '2019-08-04')", "1"},  // a Sunday, DATEFIRST 7
      {"DATEPART(wk, '2019-01-05')", "1"},
      {"DATEPART(wk, '2019-01-06')", "2"},
      {"DATEPART(hh, '2019-08-15 13:45:10')", "13"},
      {"DATEPART(mi, '2019-08-15 13:45:10')", "45"},
      {"YEAR('20190815')", "2019"},
      {"Month('2019-08-15')", "8"},
      {"DAY('2019-08-15 10:00:00')", "15"},
      {"YEAR(0)", "1900"},
      // ROUND is half away from zero, exact on decimal values
      {"ROUND(2.675, 2)", "2.68"},
      {"ROUND(-2.675, 2)", "-2.68"},
      {"ROUND(2.665, 2)", "2.67"},
      {"ROUND(1.005, 2)", "1.01"},
      {"ROUND(0.125, 2)", "0.13"},
      {"ROUND(2.5, 0)", "3.0"},
      {"ROUND(-2.5, 0)", "-3.0"},
      {"ROUND(99.995, 2)", "100.0"},
      {"ROUND(1234, -2)", "1200"},
      {"ROUND(1250, -2)", "1300"},
      {"ROUND(-1250, -2)", "-1300"},
      {"ROUND(2.678, 2, 1)", "2.67"},
      {"ROUND(NULL, 2)", "NULL"},
      // ISNULL, COALESCE, NULLIF
      {"ISNULL(NULL, 5)", "5"},
      {"ISNULL(3, 5)", "3"},
      {"COALESCE(NULL, NULL, 'x')", "x"},
      {"NULLIF(1, 1)", "NULL"},
      // CAST and CONVERT with SQL Server's type names
      {"CAST(2.7 AS INT)", "2"},
      {"CAST(-2.7 AS int)", "-2"},
      {"CAST('12' AS INT)", "12"},
      {"CAST((-1) AS INT)", "-1"},
      {"CAST(5 AS BIT)", "1"},
      {"CAST(0 AS BIT)", "0"},
      {"CAST(CAST(ISNULL(NULL, 0) as BIT) as int)", "0"},
      {"CAST(CAST(ISNULL(12.5, 0) as BIT) as int)", "1"},
      {"CONVERT(money, 0)", "0"},
      {"CAST(1.23456 AS money)", "1.2346"},
      {"CAST(2.5 AS decimal(10,0))", "3"},
      {"CAST(2.345 AS numeric(10,2))", "2.35"},
      {"CAST('20190801' AS DATETIME)", "2019-08-01 00:00:00"},
      {"CAST('2019-08-01 10:20:30' AS date)", "2019-08-01 00:00:00"},
      {"CONVERT(datetime, '15.08.2019', 104)", "2019-08-15 00:00:00"},
      {"CONVERT(varchar(8), CAST('2019-08-15' AS datetime), 112)", "20190815"},
      {"CONVERT(varchar(10), '2019-08-15 10:00:00', 23)", "2019-08-15"},
      {"CONVERT(varchar(3), 'abcdef')", "abc"},
      {"CAST(12 AS varchar(10))", "12"},
      {"CAST('ab' AS char(4)) + '|'", "ab  |"},
      {"CAST(1.5 AS float) * 2", "3.0"},
      // "+" adds numbers and joins texts
      {"'a' + 'b'", "ab"},
      {"1 + 2", "3"},
      {"NULL + 'x'", "NULL"},
      {"'2019-08-31 00:00:00' + 1", "2019-09-01 00:00:00"},
      {"'10' + 5", "15"},
      {"N'Zażółć' + N' gęślą'", "Zażółć gęślą"},
      {"'10' - 3", "7"},
      {"DATEADD(day, 0, '2019-08-02') - 1", "2019-08-01 00:00:00"},
      {"7 / 2", "3"},  // int by int stays integer division
      {"7.0 / 2", "3.5"},
      // texts
      {"LTRIM(RTRIM('  x  '))", "x"},
      {"LEN('abc  ')", "3"},
      {"LEN(N'łódź')", "4"},
      {"SUBSTRING('abcdef', 2, 3)", "bcd"},
      {"UPPER(N'zażółć')", "ZAŻÓŁĆ"},
      {"LOWER(N'ĄBĆ')", "ąbć"},
      {"CHARINDEX('c', 'abcabc')", "3"},
      {"CHARINDEX('C', 'abcabc', 4)", "6"},
      {"CHARINDEX('z', 'abc')", "0"},
      {"REPLICATE('ab', 3)", "ababab"},
      {"LEFT('abcdef', 2)", "ab"},
      {"RIGHT('abcdef', 2)", "ef"},
      {"RIGHT('ab', 0)", ""},
      // numbers
      {"ABS(-3)", "3"},
      {"FLOOR(-1.5)", "-2.0"},
      {"CEILING(1.2)", "2.0"},
      {"FLOOR(7)", "7"},
      // CASE, IN, LIKE with SQL Server's patterns, case-insensitive
      {"CASE WHEN 1 IN (1,2) THEN 'tak' ELSE 'nie' END", "tak"},
      {"CASE WHEN 'Kowalski' LIKE 'kow%' THEN 1 ELSE 0 END", "1"},
      {"CASE WHEN N'Łódź' LIKE N'łó%' THEN 1 ELSE 0 END", "1"},
      {"CASE WHEN 'a_b' LIKE 'a[_]b' THEN 1 ELSE 0 END", "1"},
      {"CASE WHEN 'axb' LIKE 'a[_]b' THEN 1 ELSE 0 END", "0"},
      {"CASE WHEN 'b' LIKE '[a-c]' THEN 1 ELSE 0 END", "1"},
      {"CASE WHEN 'd' LIKE '[^a-c]' THEN 1 ELSE 0 END", "1"},
      {"CASE WHEN '50%' LIKE '50[%]' THEN 1 ELSE 0 END", "1"},
      {"CASE WHEN '500' LIKE '50[%]' THEN 1 ELSE 0 END", "0"},
      {"CASE WHEN 'abc' LIKE 'a%c' THEN 1 ELSE 0 END", "1"},
      {"CASE WHEN 'ab' LIKE 'a%c' THEN 1 ELSE 0 END", "0"},
      {"CASE WHEN 'a%b' LIKE 'a!%b' ESCAPE '!' THEN 1 ELSE 0 END", "1"},
      {"CASE WHEN 'axb' LIKE 'a!%b' ESCAPE '!' THEN 1 ELSE 0 END", "0"},
      {"CASE WHEN 'a!xyz' LIKE 'a!!%' ESCAPE '!' THEN 1 ELSE 0 END", "1"},
      {"CASE WHEN 'a]' LIKE 'a[]]' THEN 1 ELSE 0 END", "1"},
      {"CASE WHEN 'WartoscSkladnika(\"Premia\")' LIKE '%WartoscSkladnika(\"Premia\")%' THEN 1 ELSE 0 END", "1"},
      {"CASE WHEN 1 !< 1 THEN 'y' ELSE 'n' END", "y"},
  };
  for (const Case& c : cases) {
    const std::string text = std::string("SELECT ") + c.expr;
    // The translated SQL in the failure message is the form before resolve(), so parts that depend
    // on the database may look different from what was run.
    EXPECT_EQ(db.scalar(text), c.expected) << text << "\n-> " << translate(w(text)).statements[0].sql;
    // Shows the cause when the value was missing because of a run-time error, and clears the
    // stored error so that it is not blamed on the next case.
    EXPECT_EQ(db.take_error(), "") << text;
  }
}

// These texts must translate and prepare; the error has to come while they run, as run() reports a
// failed prepare as a test failure. The last one divides by wyp_Status - 1, which is 0 for payout
// 1000. SQLite's own division would quietly give NULL there, where SQL Server raises an error.
// DATEADD by 9000 years would land in 11019, past the last year 9999.
TEST_F(Dialect, ConversionFailuresAreErrorsNotValues) {
  for (const char* text : {"SELECT 'abc' + 1", "SELECT CAST('12a' AS INT)", "SELECT CAST('x' AS BIT)",
                           "SELECT CAST('2019-13-01' AS DATETIME)", "SELECT DATEADD(year, 9000, '2019-01-01')",
                           "SELECT LEFT('abc', -1)", "SELECT 1 / (wyp_Status - 1) FROM plb_Wyplata WHERE wyp_Id = 1000"}) {
    db.run(text);
    // Taking the error also empties it, so each text has to raise its own.
    EXPECT_NE(db.take_error(), "") << text;
  }
}

TEST_F(Dialect, GetDateIsLocalTimeAsStoredText) {
  const std::string now = db.scalar("SELECT GETDATE()");
  // 19 is the length of "YYYY-MM-DD hh:mm:ss", the form in which dates are stored and compared as
  // text. It is an ASSERT because the lines below index into the string.
  ASSERT_EQ(now.size(), 19u) << now;
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  // GETDATE() is local time, so the expected year is taken from the local clock too. Only the year
  // is compared; finer parts could change between the two readings.
  localtime_r(&t, &tm);
  char year[8];
  std::strftime(year, sizeof year, "%Y", &tm);
  EXPECT_EQ(now.substr(0, 4), year);
  EXPECT_EQ(now[4], '-');
  EXPECT_EQ(now[10], ' ');
  // Both calls stand in one statement and have to name the same second.
  EXPECT_EQ(db.scalar("SELECT DATEDIFF(second, GETDATE(), GETDATE())"), "0");
  // The retention delete of old command responses.
  db.exec("INSERT INTO sy_SyncCmdResponse VALUES (1, '2001-01-01 00:00:00');"
          "INSERT INTO sy_SyncCmdResponse VALUES (2, datetime('now', 'localtime', '-10 seconds'));");
  // Row 1 dates from 2001 and goes; row 2 is 10 seconds old, under the limit of 3600, and stays.
  // Row 2 was written with 'localtime' to match getdate(): in UTC its age would be off by the
  // zone's offset, and the delete could take it as well.
  db.run("delete from sy_SyncCmdResponse where datediff(second, sycr_ResponseDate, getdate()) > 3600");
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM sy_SyncCmdResponse"), "1");
}

// ---- the system's queries ----

TEST_F(Dialect, OutputParametersWithDateLiteralAndYear) {
  // '20190801' must compare as a date with the stored ISO text.
  Result r = db.run(
      "SELECT ?=ISNULL(SUM(wyp_PrzychodObjetyZwolnieniemZPIT), 0) FROM plb_Wyplata LEFT JOIN plb_ListaPlac ON "
      "lp_Id=wyp_IdListyPlac LEFT JOIN plb_Umowa ON wyp_IdUmowy=up_Id WHERE up_IdPracownika=1 AND "
      "lp_DataWyplaty>='20190801' AND YEAR(lp_DataWyplaty)=2019");
  // Asserted first because outs[0] is read next.
  ASSERT_EQ(r.outs.size(), 1u);
  // Employee 1 has payouts 1001, 1002 and 1004 on lists paid from August on: 200.25 + 300.10 + 7.5
  // = 507.85. Payout 1000 was paid on 2019-07-31 and is left out. Compared as plain text,
  // '20190801' would sort after each stored '2019-...' date, since '-' comes before '0', and the
  // sum would be empty.
  EXPECT_EQ(r.outs[0], "507.85");
  // No row at all: the output stays NULL; ISNULL over an empty SUM gives 0.
  EXPECT_EQ(db.run("SELECT ?=pr_Nazwisko FROM pr_Pracownik WHERE pr_Id = 99").outs, std::vector<std::string>{"NULL"});
  // Unlike the query above it, an aggregate without GROUP BY gives one row even when nothing
  // matches; its SUM is NULL, which ISNULL turns into 0.
  EXPECT_EQ(db.run("SELECT ?=ISNULL(SUM(ru_PodstUbEmerRent), 0) FROM plb_RachunekDoUmowyCP WHERE ru_Id = 99").outs,
            std::vector<std::string>{"0"});
}

// Checks the numbering of "?" only. The texts are translated but not run, so they may name tables
// that seed() does not create.
TEST_F(Dialect, PlaceholdersOfOutputsAndInputs) {
  struct Shape {
    const char* text;
    // Count of "?" in the whole text, outputs and inputs together.
    int params;
    // Numbers of the "?"s that are outputs, counted from 0 in the order of the text.
    std::vector<int> outs;
    // For the last statement: which "?" feeds each placeholder of the SQLite text, in placeholder
    // order. One "?" may appear more than once: @UmowaId is set from a single "?" and used twice,
    // which gives {0, 0}.
    std::vector<int> binds;
  };
  // In the first shape "?" number 0 is the output and never becomes a placeholder, so the only
  // placeholder left is fed by number 1.
  const Shape shapes[] = {
      {"SELECT ?=pe_Nazwa\nFROM par__Ewid\nWHERE pe_Id = ?\n", 2, {0}, {1}},
      {"SELECT ?=syc_SyncId FROM sy_SyncObjectChange WHERE syc_ObjectId=? AND syc_ObjectType=?", 3, {0}, {1, 2}},
      {"SELECT\n\t?=lp_Miesiac,\n\t?=lp_IdKategorii,\n\t?=SUM(wyp_ZUSFirma)\nFROM plb_ListaPlac WHERE lp_Id=5", 3,
       {0, 1, 2}, {}},
      {"SELECT TOP 1 ? = ru_Id FROM pl_RachunekDoUmowyCP WHERE ru_IdUmowy=7", 1, {0}, {}},
      {"UPDATE pl_ListaPlac SET lp_StatusImportu = ? WHERE lp_StatusImportu = ? AND lp_id = ?", 3, {}, {0, 1, 2}},
      {"SELECT TOP (?) a FROM t WHERE b = ?", 2, {}, {1, 0}},  // LIMIT moves to the end
      {"DECLARE @UmowaId INT; SET @UmowaId = ?; SELECT a FROM t WHERE x = @UmowaId OR y = @UmowaId", 1, {}, {0, 0}},
  };
  for (const Shape& s : shapes) {
    const Translation& tr = translate(w(s.text));
    EXPECT_EQ(tr.param_count, s.params) << s.text;
    EXPECT_EQ(tr.out_params, s.outs) << s.text;
    // Without outputs out_statement is -1. In these shapes the outputs stand in the last
    // statement, so otherwise its index is the last one.
    EXPECT_EQ(tr.out_statement, s.outs.empty() ? -1 : static_cast<int>(tr.statements.size()) - 1) << s.text;
    ASSERT_FALSE(tr.statements.empty()) << s.text;
    EXPECT_EQ(tr.statements.back().binds, s.binds) << s.text;
  }
}

TEST_F(Dialect, TopBecomesLimitAlsoInSubqueriesAndWithGrouping) {
  // Payouts 1000, 1001 and 1004 pass the filter, for July, August and September; 1002 has
  // wyp_RozliczaECP = 0. Sorted downwards, the September list comes first. The limit has to take
  // effect after the sort.
  EXPECT_EQ(db.scalar("SELECT TOP 1 lp_Miesiac FROM plb_ListaPlac INNER JOIN plb_Wyplata ON wyp_IdListyPlac=lp_Id "
                      "WHERE wyp_RozliczaECP=1 AND wyp_IdUmowy IN (10, 11) ORDER BY lp_Miesiac DESC"),
            "2019-09-01 00:00:00");
  Result r = db.run(
      " SELECT TOP 1 ?=MAX(wyp_Id) FROM ( SELECT\twyp_Id  ,\tDATEADD(MONTH, DATEDIFF(MONTH, 0, lp_Miesiac), 0) AS "
      "dataWyplaty  FROM plb_Wyplata  LEFT JOIN plb_ListaPlac ON wyp_IdListyPlac = lp_Id  LEFT JOIN plb_Umowa ON "
      "wyp_IdUmowy = up_Id  WHERE up_IdPracownika = 1 ) AS Wyplaty  GROUP BY dataWyplaty  ORDER BY dataWyplaty DESC ");
  // TOP works on the groups here, not on the rows read. The latest month, September, holds payouts
  // 1002 and 1004, and MAX picks 1004.
  EXPECT_EQ(r.outs, std::vector<std::string>{"1004"});
  // T-SQL's "name = expr" alias, a TOP subquery per row, grouping outside.
  r = db.run(
      "SELECT ucp_Numer, SUM(ru_PodstUbEmerRent) AS Kwota, ucp_IdPracownika, IdAdresu = (SELECT TOP 1 b.adrh_Id FROM "
      "adr__Ewid a INNER JOIN adr_Historia b ON a.adr_Id = b.adrh_IdAdresu WHERE a.adr_IdObiektu = ucp_IdPracownika "
      "AND a.adr_TypAdresu = 1 ORDER BY adrh_Id DESC) FROM plb_RachunekDoUmowyCP INNER JOIN plb_UmowaCP ON "
      "plb_RachunekDoUmowyCP.ru_IdUmowy = plb_UmowaCP.ucp_Id WHERE ru_IdUmowy=7 GROUP BY ucp_Numer, ucp_IdPracownika ");
  ASSERT_EQ(r.rows.size(), 1u);
  EXPECT_EQ(r.columns.back(), "IdAdresu");
  // 120.5 + 80 = 200.5. For the last column, employee 1 has address 50 with history rows 500 and
  // 501, and the sorted TOP 1 picks 501. The subquery's own limit must stay inside its parentheses
  // and not cut the outer query.
  EXPECT_EQ(r.rows[0], (std::vector<std::string>{"UCP/1", "200.5", "1", "501"}));
  // scalar() reads the first column the star expands to, stm_Id, and the highest one is 2.
  EXPECT_EQ(db.scalar("SELECT TOP 1 * FROM st_MPK ORDER BY stm_Id DESC"), "2");
}

// A compact literal such as '20190801' has to be brought to the stored form wherever it meets a
// date. In the CASE below, a literal left as written would sort after '2019-09-01 00:00:00'
// because '0' is greater than '-', and MIN would give the September date instead of 2019-03-01.
TEST_F(Dialect, DateLiteralsInComparisonsAndBetween) {
  // The payment dates are 2019-07-31, 2019-08-31 and 2019-10-05, so one lies between the bounds.
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM plb_ListaPlac WHERE lp_DataWyplaty BETWEEN '20190801' AND '20190930'"), "1");
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM plb_ListaPlac WHERE (lp_Miesiac = '20190801')"), "1");
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM plb_ListaPlac WHERE lp_Miesiac >= '2019-08-01'"), "2");
  // The literal stands on the left and carries a time; it has to be recognised on either side of
  // the operator.
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM plb_ListaPlac WHERE '20190801 00:00:00' < lp_DataWyplaty"), "2");
  // A date literal in a CASE branch, compared by MIN with stored dates.
  EXPECT_EQ(db.scalar("SELECT MIN(CASE WHEN (up_DataOd)<'20190301' THEN '20190301' ELSE up_DataOd END) FROM plb_Umowa "
                      "WHERE up_IdPracownika=1"),
            "2019-03-01 00:00:00");
  // Texts that are no dates are left alone.
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM pr_Pracownik WHERE pr_Nazwisko >= '2019'"), "2");
  // Month 13 makes this no date although it has eight digits, so it has to stay a text and not
  // become an error or NULL.
  EXPECT_EQ(db.scalar("SELECT CASE WHEN '20191301' = '20191301' THEN 'same' END"), "same");
}

TEST_F(Dialect, MonthMatchingWithDateDiff) {
  // The month is matched by the number of month boundaries between two dates, so the 15th finds
  // the list dated the 1st of the same month.
  const char* text =
      "SELECT wyp_Id FROM plb_Wyplata INNER JOIN plb_ListaPlac ON wyp_IdListyPlac=lp_Id WHERE wyp_RozliczaECP=1 AND "
      "wyp_IdUmowy=10 AND DateDiff(Month,lp_Miesiac,'20190815')=0";
  EXPECT_EQ(db.scalar(text), "1001");
  // The date argument is a subquery giving September. July is 2 months before it and August 1, so
  // lists 100 and 101 pass, and 100 sorts first.
  EXPECT_EQ(db.scalar("SELECT lp_Id FROM plb_ListaPlac WHERE DateDiff(month,lp_Miesiac,(SELECT lp_Miesiac FROM "
                      "plb_ListaPlac WHERE lp_Id=102))>0 ORDER BY lp_Id"),
            "100");
}

// Asks whether no agreement of the employee lacks a settled payout in the period. The inner join
// in parentheses has to stay one unit on the right of the LEFT JOIN: flattened, the joins would
// drop the agreements without a payout, which are the ones looked for through wyp_Id IS NULL.
TEST_F(Dialect, NestedJoinGroupInsideNotExists) {
  // Builds the query for one period and employee. Both dates are used in several places, in the
  // join conditions as well as in the WHERE.
  auto text = [](const char* from, const char* to, int employee) {
    return std::string(
               "SELECT ?=(CASE WHEN NOT EXISTS(SELECT up_Id FROM plb_Umowa LEFT JOIN (plb_Wyplata INNER JOIN "
               "plb_ListaPlac ON (wyp_IdListyPlac=lp_Id) AND (lp_Miesiac>='") +
           from + "') AND (lp_Miesiac<='" + to + "')) ON (up_Id=wyp_IdUmowy) AND (wyp_RozliczaECP=1) WHERE (up_DataOd<='" +
           to + "') AND ((up_DataDo IS NULL) OR (up_DataDo>='" + from +
           "')) AND ((up_DataRozwiazania IS NULL) OR (up_DataRozwiazania>='" + from + "')) AND (up_IdPracownika=" +
           std::to_string(employee) + ") AND (wyp_Id IS NULL)) THEN 1 ELSE 0 END)";
  };
  // In August agreement 11 has not started, and agreement 10 has payout 1001 with wyp_RozliczaECP
  // = 1, so nothing is missing and the answer is 1.
  EXPECT_EQ(db.run(text("20190801", "20190831", 1)).outs, std::vector<std::string>{"1"});
  // In September agreement 10 has only payout 1002, whose wyp_RozliczaECP is 0, so it counts as
  // missing and the answer is 0, although agreement 11 has payout 1004.
  EXPECT_EQ(db.run(text("20190901", "20190930", 1)).outs, std::vector<std::string>{"0"});
}

// The same "+" has to join texts, add numbers and move dates, depending on the columns it stands
// between. The division below matters for the same reason: 20 * 2 / 3 over amounts stored as
// integers would give 13 with SQLite's integer division, where money gives 13.33.
TEST_F(Dialect, TextConcatenationAndArithmeticOverColumns) {
  EXPECT_EQ(db.scalar("SELECT pr_Nazwisko + ' ' + pr_Imie AS p FROM pr_Pracownik WHERE pr_Id=1"), "Kowalski Jan");
  EXPECT_EQ(db.scalar("SELECT (pr_Nazwisko+' '+pr_Imie) AS Pracownik FROM pr_Pracownik WHERE pr_Id=2"), "Nowak Anna");
  EXPECT_EQ(db.scalar("SELECT pr_Nazwisko+pr_Imie FROM pr_Pracownik WHERE pr_Id=2"), "NowakAnna");
  EXPECT_EQ(db.scalar("SELECT wyp_ZusEmer1Prac+wyp_ZusEmer2Prac FROM plb_Wyplata WHERE wyp_Id=1000"), "15.35");
  // wyp_ZusEmer2Prac is NULL for this payout, and a sum with NULL is NULL, not the other operand.
  EXPECT_EQ(db.scalar("SELECT wyp_ZusEmer1Prac+wyp_ZusEmer2Prac FROM plb_Wyplata WHERE wyp_Id=1001"), "NULL");
  EXPECT_EQ(db.scalar("SELECT wyp_Id + wyp_IdUmowy * 2 FROM plb_Wyplata WHERE wyp_Id=1000"), "1020");
  // 1000 - 10 + 1 = 991; grouped from the right it would come out as 989.
  EXPECT_EQ(db.scalar("SELECT wyp_Id - wyp_IdUmowy + wyp_Status FROM plb_Wyplata WHERE wyp_Id=1000"), "991");
  EXPECT_EQ(db.scalar("SELECT (ISNULL(uz_Imie,'')+' '+ISNULL(uz_Nazwisko,'')) AS Creator FROM pd_Uzytkownik WHERE uz_Id=2"),
            " Nowak");
  // Only uz_Id, the first column, is looked at here; the joined name is checked by the next query.
  EXPECT_EQ(db.scalar("SELECT uz_Id, LTRIM(RTRIM(uz_Imie + ' ' + uz_Nazwisko)) AS uz_ImieNazwisko FROM pd_Uzytkownik "
                      "WHERE uz_Id=3"),
            "3");
  // A NULL first name makes the whole text NULL. In the last row the trims remove the outer blanks
  // only: the blank stored after the first name and the one added between the names both stay.
  EXPECT_EQ(db.run("SELECT LTRIM(RTRIM(uz_Imie + ' ' + uz_Nazwisko)) FROM pd_Uzytkownik ORDER BY uz_Id").rows,
            (std::vector<std::vector<std::string>>{{"Ewa Lis"}, {"NULL"}, {"Ola  Kot"}}));
  // Whole money amounts are stored as integers; division is still decimal, as for money.
  EXPECT_EQ(db.scalar("SELECT ROUND((wyp_ZusEmer1Prac*2)/3, 2) FROM plb_Wyplata WHERE wyp_Id=1001"), "13.33");
  // Subtracting 1 from a datetime column goes back one day, from 2019-08-31 to 2019-08-30, and the
  // result keeps the stored form.
  EXPECT_EQ(db.scalar("SELECT lp_DataWyplaty - 1 FROM plb_ListaPlac WHERE lp_Id=101"), "2019-08-30 00:00:00");
  EXPECT_EQ(db.scalar("SELECT sum(wyp_ZusEmer1Prac+wyp_ZusEmer2Prac) FROM plb_Wyplata WHERE wyp_Id IN (1000, 1002)"),
            "15.35");
}

TEST_F(Dialect, IfExistsGivesARowOnlyWhenTrue) {
  EXPECT_EQ(db.run("IF EXISTS (SELECT wyps_Id FROM plb_WyplataSkladnik WHERE wyps_IdSkladnika=5) SELECT 1").rows.size(), 1u);
  // A false condition without ELSE gives no row at all, not a row with 0; callers tell the two
  // cases apart by whether a row came.
  EXPECT_EQ(db.run("IF EXISTS (SELECT wyps_Id FROM plb_WyplataSkladnik WHERE wyps_IdSkladnika=6) SELECT 1").rows.size(), 0u);
  EXPECT_EQ(db.run("IF NOT EXISTS(SELECT * FROM pr_Pracownik WHERE pr_Id=3) SELECT 1").rows.size(), 1u);
  // Two EXISTS joined by OR. The first holds through row 1, whose name contains 'premia' in lower
  // case and so needs LIKE to ignore case; the second holds through 'Hala'.
  EXPECT_EQ(db.run("IF  EXISTS (SELECT sp_Id FROM plb_Skladnik WHERE sp_Nazwa LIKE '%Prem%' AND sp_Id!=2)  OR  "
                   "EXISTS (SELECT st_MPK.stm_Id FROM st_MPK WHERE stm_Nazwa='Hala')  SELECT 1")
                .rows.size(),
            1u);
  // With an ELSE one of the two SELECTs runs, so there is a row in either case.
  EXPECT_EQ(db.scalar("IF EXISTS (SELECT * FROM pr_Pracownik WHERE pr_Id=9) SELECT 1 ELSE SELECT 0"), "0");
  EXPECT_EQ(db.scalar("IF EXISTS (SELECT * FROM pr_Pracownik WHERE pr_Id=1) SELECT 1 ELSE SELECT 0"), "1");
  EXPECT_EQ(db.scalar("SELECT CASE WHEN EXISTS(SELECT * FROM plb_RachunekDoUmowyCP) OR EXISTS(SELECT * FROM plb_Wyplata) "
                      "THEN 1 ELSE 0 END"),
            "1");
}

TEST_F(Dialect, DeclaredVariablesTakeTheBoundValue) {
  // A single "?" reaches two places through the variable. The second condition compares payout
  // numbers with the agreement number and is true for the seeded rows; it is there to use the
  // variable twice.
  const char* text =
      "DECLARE @UmowaId INT; SET @UmowaId = ?; SELECT COUNT(*) FROM plb_Wyplata WHERE wyp_IdUmowy = @UmowaId AND "
      "wyp_Id > @UmowaId";
  EXPECT_EQ(db.scalar(text, {std::string("10")}), "3");  // a text converts to INT as SQL Server does
  EXPECT_EQ(db.scalar(text, {int64_t{20}}), "1");
  // A NULL variable makes both comparisons unknown, so no payout is counted.
  EXPECT_EQ(db.scalar(text, {nullptr}), "0");
  // Statements follow each other without semicolons, and @b gets its value in the DECLARE itself:
  // 2 + 5 = 7.
  EXPECT_EQ(db.scalar("DECLARE @a INT, @b INT = 5 SET @a = 2 SELECT @a + @b, @b"), "7");
  // The literal reaches the comparison through a DATETIME variable and still has to act as a date
  // there: the lists for August and September match.
  EXPECT_EQ(db.scalar("DECLARE @d DATETIME; SET @d = '20190801'; SELECT COUNT(*) FROM plb_ListaPlac WHERE lp_Miesiac >= @d"),
            "2");
  // A declared variable that was never set is NULL, unlike an undeclared one, which is an error of
  // translation.
  EXPECT_EQ(db.scalar("DECLARE @x INT; SELECT ISNULL(@x, -1)"), "-1");
}

TEST_F(Dialect, LocalTemporaryTables) {
  EXPECT_EQ(db.scalar("select object_id('tempdb..#kopia')"), "NULL");
  // The table does not exist yet, so the DROP must be skipped. The same text is run again near the
  // end of this test, when the table does exist and has to go.
  db.run("if object_id('tempdb..#kopia') is not null drop table #kopia");
  EXPECT_EQ(db.take_error(), "");
  // The condition 1 = 0 copies the columns without any rows, the usual way to make an empty
  // working table.
  db.run("select wyp_Id, wyp_PrzychodObjetyZwolnieniemZPIT, wyp_RozliczaECP into #kopia from plb_Wyplata where 1 = 0; ");
  EXPECT_EQ(db.take_error(), "");
  EXPECT_NE(db.scalar("select object_id('tempdb..#kopia')"), "NULL");
  // The copy keeps the data table's declared types.
  sqlite3_stmt* p = nullptr;
  // Read through SQLite directly, because the declared types are not part of Result. The name
  // needs quotes for its '#'. SQLite's plain CREATE TABLE ... AS would keep only an affinity, such
  // as NUM for money and bit, and code that reads column types could no longer tell them apart.
  ASSERT_EQ(sqlite3_prepare_v2(db.get(), "SELECT * FROM \"#kopia\"", -1, &p, nullptr), SQLITE_OK);
  EXPECT_STRCASEEQ(sqlite3_column_decltype(p, 0), "int");
  EXPECT_STRCASEEQ(sqlite3_column_decltype(p, 1), "money");
  EXPECT_STRCASEEQ(sqlite3_column_decltype(p, 2), "bit");
  sqlite3_finalize(p);
  EXPECT_EQ(db.scalar("select count(*) from #kopia"), "0");
  // A SELECT ... INTO that takes a parameter and copies rows: agreement 10 has three payouts.
  db.run("SELECT wyp_Id INTO #pelna FROM plb_Wyplata WHERE wyp_IdUmowy = ?", {int64_t{10}});
  EXPECT_EQ(db.scalar("select count(*) from #pelna"), "3");
  db.run("CREATE TABLE #t (id int NOT NULL, nazwa nvarchar(max), kwota money)");
  db.run("INSERT INTO #t (id, nazwa, kwota) VALUES (1, N'x', 2.5)");
  EXPECT_EQ(db.scalar("SELECT kwota FROM #t WHERE id = 1"), "2.5");
  db.run("if object_id('tempdb..#kopia') is not null drop table #kopia");
  EXPECT_EQ(db.scalar("select object_id('tempdb..#kopia')"), "NULL");
  db.run("DROP TABLE #t");
  EXPECT_EQ(db.scalar("select object_id('tempdb..#t')"), "NULL");
  // A second connection does not see this one's temporary tables.
  Db other;
  EXPECT_EQ(other.scalar("select object_id('tempdb..#pelna')"), "NULL");
}

TEST(DialectSessions, GlobalTemporaryTablesAreSharedSessionIdsAreNot) {
  // The process id in the name keeps test runs going on at the same time off each other's file. A
  // file is needed because two ":memory:" connections would be two separate databases.
  const std::string path =
      (std::filesystem::temp_directory_path() / ("dialect_test_" + std::to_string(::getpid()) + ".db")).string();
  std::filesystem::remove(path);
  {
    // The inner block closes both connections before the file is removed after it.
    Db a(path.c_str()), b(path.c_str());
    seed(a);
    const std::string name = "##_plb_Wyplata_tmp_1";
    a.run("select wyp_Id, wyp_IdUmowy into " + name + " from plb_Wyplata where 1 = 0; ");
    EXPECT_EQ(a.take_error(), "");
    // A name with "##" is visible to the other connection, which may also drop it; the next lines
    // check that the creator then no longer finds it.
    EXPECT_NE(b.scalar("select object_id('tempdb.." + name + "')"), "NULL");
    b.run("if object_id('tempdb.." + name + "') is not null drop table " + name);
    EXPECT_EQ(a.scalar("select object_id('tempdb.." + name + "')"), "NULL");

    // The first text returns the id as an output parameter, the second as a plain column. scalar()
    // reads the row in both cases, so the two ids can be compared directly.
    const std::string sa = a.scalar("SELECT ? = @@SPID"), sb = b.scalar("SELECT @@SPID");
    EXPECT_NE(sa, sb);
    // The id stays the same for the life of a connection.
    EXPECT_EQ(a.run("SELECT ? = @@SPID").outs, std::vector<std::string>{sa});
  }
  std::filesystem::remove(path);
}

TEST_F(Dialect, ParenthesizedUnionMembersAndDerivedTables) {
  // SQLite accepts no parentheses around the members of a union, so they have to be removed
  // without changing the order or the column names, which come from the first member.
  Result r = db.run("(SELECT CAST((-1) AS INT) AS stm_Id, '(brak)' AS stm_Nazwa) UNION ALL (SELECT stm_Id, stm_Nazwa "
                    "FROM st_MPK)");
  EXPECT_EQ(r.rows, (std::vector<std::vector<std::string>>{{"-1", "(brak)"}, {"1", "Biuro"}, {"2", "Hala"}}));
  // One employee row crossed with the three rows of the union gives 3. The union stands in doubled
  // parentheses as a derived table.
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM pr_Pracownik, ((SELECT NULL AS stm_Id) UNION ALL (SELECT stm_Id FROM "
                      "st_MPK)) AS A WHERE pr_Id = 1"),
            "3");
  // Employee 1 has agreements 10 and 11; the highest wyp_Status of each is 1, and the outer SUM
  // gives 2.
  EXPECT_EQ(db.scalar("SELECT ISNULL(SUM(GodzDoPrzepr),0) FROM (SELECT MAX(wyp_Status) AS GodzDoPrzepr FROM plb_Wyplata "
                      "INNER JOIN plb_Umowa ON wyp_IdUmowy=up_Id WHERE (up_IdPracownika=1) GROUP BY up_Id) AS A"),
            "2");
  // The ORDER BY belongs to the whole union and not to its second member, so 3 comes before 1.
  EXPECT_EQ(db.scalar("select dok_Id from dok__Dokument where dok_Id = 1 union select dok_Id from dok__Dokument where "
                      "dok_Id = 3 ORDER BY 1 DESC"),
            "3");
}

TEST_F(Dialect, NamesBracketsPrefixesAndHints) {
  // The brackets make "#id" an ordinary column name, not a temporary table. The "dbo." prefix and
  // the lock hint have no counterpart in SQLite and must not reach it.
  Result r = db.run("SELECT ru_Id AS [#id] FROM dbo.plb_RachunekDoUmowyCP WITH (NOLOCK) WHERE ru_Id = 1");
  EXPECT_EQ(r.columns, std::vector<std::string>{"#id"});
  // CONVERT(money, 0) serves as the default for NULL. Only document 1 has a prepayment, 12.5; the
  // others give 0, not NULL.
  EXPECT_EQ(db.run("SELECT ISNULL(dok_KwGotowkaPrzedplata, CONVERT(money, 0)) + ISNULL(dok_KwPrzelewPrzedplata, "
                   "CONVERT(money, 0)) AS dok_Przedplata FROM dbo.dok__Dokument ORDER BY dok_Id")
                .rows,
            (std::vector<std::vector<std::string>>{{"12.5"}, {"0"}, {"0"}}));
  // The BIT casts turn each amount into 0 or 1, so their sum counts the forms of payment used.
  // Document 2 has cash 10 and card 5, so 1 + 1 > 1; document 1 has cash only; document 3 has
  // neither.
  EXPECT_EQ(db.run("SELECT CASE WHEN CAST(CAST(ISNULL(dok_KwGotowka, 0) as BIT) as int) + CAST(CAST(ISNULL(dok_KwKarta, "
                   "0) as BIT) as int) > 1 THEN 'Wiele' WHEN ISNULL(dok_KwKarta, 0) <> 0 then 'Karta' WHEN "
                   "ISNULL(dok_KwGotowka, 0) <> 0 THEN N'Gotówka' ELSE 'Brak' END as dok_FormaPlatnosci FROM "
                   "dok__Dokument ORDER BY dok_Id")
                .rows,
            (std::vector<std::vector<std::string>>{{"Gotówka"}, {"Wiele"}, {"Brak"}}));
  // The comment holds a closing parenthesis and a quote; read as code they would unbalance the
  // text or open a string.
  EXPECT_EQ(db.scalar("SELECT N'Zażółć' /* komentarz ) ' */ -- 'x\n"), "Zażółć");
  // A doubled quote stands for one quote inside a string, and "]]" for one bracket inside a
  // bracketed name.
  EXPECT_EQ(db.scalar("SELECT 'O''Brien' AS [a]]b]"), "O'Brien");
}

// Functions of the database are called by name, without "dbo.".
void days_late(sqlite3_context* ctx, int, sqlite3_value** argv) {
  // A plain sum, so the expected value shows that both arguments arrived in order to be added: 10
  // days + 1 = 11.
  sqlite3_result_int64(ctx, sqlite3_value_int64(argv[0]) + sqlite3_value_int64(argv[1]));
}

TEST_F(Dialect, DatabaseFunctionsKeepTheirName) {
  // The definition holds for this connection only, so the next test, which has its own Db, does
  // not see it.
  ASSERT_EQ(sqlite3_create_function(db.get(), "fnDniSpoznienia", 2, SQLITE_UTF8, nullptr, days_late, nullptr, nullptr),
            SQLITE_OK);
  EXPECT_EQ(db.scalar("SELECT dbo.fnDniSpoznienia(DATEDIFF(dd, '20190801', '20190811'), 1) AS DniSpoznienia"), "11");
}

// The company database's days-overdue function: whole days after the term's day.
TEST_F(Dialect, DaysOverdueCountWholeDaysAfterTheTerm) {
  // Calendar days are counted, not spans of 24 hours: four days and two hours pass between the two
  // times, but five midnights.
  EXPECT_EQ(db.scalar("SELECT dbo.fnDniSpoznienia('20250315 23:00', '20250320 01:00') AS d"), "5");
  EXPECT_EQ(db.scalar("SELECT dbo.fnDniSpoznienia('20250315', '20250315 23:59') AS d"), "0");
  // A payment before the term gives 0, not a negative number of days.
  EXPECT_EQ(db.scalar("SELECT dbo.fnDniSpoznienia('20250320', '20250315') AS d"), "0");
  EXPECT_EQ(db.scalar("SELECT dbo.fnDniSpoznienia(NULL, GETDATE()) AS d"), "NULL");
}

// A text operand that is no column takes the collation; columns, numbers and dates do not.
TEST_F(Dialect, CollationOnlyOnTextOperandsThatAreNoColumns) {
  // Returns the SQL after resolve(), because whether an operand is a text column is known only
  // with the tables at hand.
  auto sql_of = [&](const char* text) {
    const Translation& tr = translate(w(text));
    return resolve(tr, tr.statements.back(), probe_on(db.get()));
  };
  const std::string collate = std::string("COLLATE ") + kCollation;
  // In these a compared, sorted or aggregated value is a computed text or a literal. SQLite has no
  // column to take a collation from there and would fall back to comparing bytes.
  for (const char* text : {"SELECT pr_Id FROM pr_Pracownik WHERE ISNULL(pr_Nazwisko,'') = 'NOWAK'",
                           "SELECT pr_Id FROM pr_Pracownik WHERE 'a' = 'A'",
                           "SELECT pr_Id FROM pr_Pracownik ORDER BY LTRIM(pr_Nazwisko)",
                           "SELECT MAX(pr_Imie + pr_Nazwisko) FROM pr_Pracownik"})
    EXPECT_NE(sql_of(text).find(collate), std::string::npos) << text;
  // None of these needs a collation added: a column stands on one side and SQLite takes that
  // column's own, or the values are numbers or dates, whose stored form sorts correctly as it is.
  for (const char* text : {"SELECT pr_Id FROM pr_Pracownik WHERE pr_Nazwisko = 'NOWAK'",
                           "SELECT pr_Id FROM pr_Pracownik WHERE LTRIM(pr_Imie) = pr_Nazwisko",
                           "SELECT pr_Id FROM pr_Pracownik WHERE ISNULL(pr_Id, 0) = 1 ORDER BY pr_Id + 1, pr_Nazwisko",
                           "SELECT up_Id FROM plb_Umowa WHERE ISNULL(up_DataDo, up_DataOd) > '20190101'",
                           "SELECT MAX(ISNULL(up_DataDo, up_DataOd)), MIN(wyp_Id * 2) FROM plb_Umowa, plb_Wyplata"})
    EXPECT_EQ(sql_of(text).find(collate), std::string::npos) << text;
  // On a table of bytewise texts the expression still compares under the collation.
  EXPECT_EQ(db.run("SELECT pr_Id FROM pr_Pracownik WHERE ISNULL(pr_Nazwisko,'') = 'NOWAK'").rows.size(), 1u);
}

TEST_F(Dialect, ColumnHintsGiveSqlServerTypes) {
  // One query with eight items of different kinds; the indexes into h below follow their order,
  // from 0 for the ISNULL over SUM to 7 for the MIN over CASE.
  const Translation& tr = translate(
      w("SELECT ISNULL(SUM(ru_PodstUbEmerRent),0) AS RachPodstUbEmRe, COUNT(*) AS n, CAST(1 AS BIT), ru_Id, "
        "MAX(ru_DataWystawienia), CONVERT(decimal(10,2), 1), DATEADD(dd, 1, 0), MIN(CASE WHEN ru_Id > 1 THEN "
        "ru_DataWystawienia ELSE '20190101' END) FROM plb_RachunekDoUmowyCP INNER JOIN plb_UmowaCP ON ucp_Id = "
        "ru_IdUmowy WHERE ucp_IdPracownika = ?"));
  ASSERT_EQ(tr.statements.size(), 1u);
  const std::vector<std::string>& h = tr.statements[0].column_hints;
  ASSERT_EQ(h.size(), 8u);
  EXPECT_EQ(h[1], "type:int");
  EXPECT_EQ(h[2], "type:bit");
  // A plain column needs no hint: SQLite itself reports the type it was declared with.
  EXPECT_EQ(h[3], "");
  EXPECT_EQ(h[5], "type:decimal(10,2)");
  EXPECT_EQ(h[6], "type:datetime");
  // The hints name the type SQL Server gives, worked out against the database.
  auto probe_type = [&](const std::string& hint) { return column_type(tr, hint, probe_on(db.get())); };
  // ISNULL takes the type of its first argument, and SUM over a money column is money, although
  // the replacement 0 is an int.
  EXPECT_EQ(probe_type(h[0]), "money");
  EXPECT_EQ(probe_type(h[4]), "datetime");
  // The CASE mixes a datetime column with a date literal written as text; the column's type wins.
  EXPECT_EQ(probe_type(h[7]), "datetime");
  // A star is marked, the items beside it keep their hints; a star alone gives none.
  const std::vector<std::string>& star = translate(w("SELECT plb_Umowa.*, MAX(up_Id) FROM plb_Umowa")).statements[0].column_hints;
  ASSERT_EQ(star.size(), 2u);
  EXPECT_EQ(star[0], kStarHint);
  // The same text is translated again on purpose: the cache returns the same translation, so the
  // hint and the translation passed with it belong together.
  EXPECT_EQ(column_type(translate(w("SELECT plb_Umowa.*, MAX(up_Id) FROM plb_Umowa")), star[1], probe_on(db.get())), "int");
  // Beside this star there is only a plain column, which has no hint of its own, so the list is
  // left empty.
  EXPECT_TRUE(translate(w("SELECT *, up_Id FROM plb_Umowa")).statements[0].column_hints.empty());
}

TEST(DialectHints, HintIndexLinesItemsUpWithResultColumns) {
  const std::string S = kStarHint;
  struct Case {
    // One entry per item of the SELECT list, where a star is one entry however many columns it
    // expands to.
    std::vector<std::string> hints;
    int columns;
    // Items before the first star are counted from the left and items after the last star from the
    // right. For {x, star, y, z} over 5 columns the star covers 5 - 3 = 2 of them, so columns 3
    // and 4 take hints 2 and 3. With two stars the share of each is unknown, so an item between
    // them gets -1.
    std::vector<int> want;  // hint_index for each column
  } cases[] = {
      {{"a", "", "c"}, 3, {0, -1, 2}},
      {{"a", "b"}, 3, {0, 1, -1}},  // fewer items than columns: the rest has none
      {{S, "x"}, 4, {-1, -1, -1, 1}},
      {{"x", S}, 4, {0, -1, -1, -1}},
      {{"x", S, "y", "z"}, 5, {0, -1, -1, 2, 3}},
      {{"x", S, "y"}, 2, {0, 2}},  // a star over no columns
      {{"x", S, "m", S, "y"}, 6, {0, -1, -1, -1, -1, 4}},  // between two stars: unknown
      {{S, S, "y"}, 3, {-1, -1, 2}},
      {{"x", S, "y"}, 1, {-1}},  // cannot line up: none
  };
  for (const Case& c : cases) {
    std::vector<int> got;
    // Each result column is asked for separately, so one failed comparison shows the whole
    // mapping.
    for (int i = 0; i < c.columns; ++i) got.push_back(hint_index(c.hints, i, c.columns));
    EXPECT_EQ(got, c.want) << ::testing::PrintToString(c.hints) << " over " << c.columns << " columns";
  }
  // A column outside the result has no hint (a star's columns once read past the hints).
  EXPECT_EQ(hint_index({"x", S, "y"}, 3, 3), -1);
  // Columns before the first and past the last give -1 with a star and without one.
  EXPECT_EQ(hint_index({"x", S, "y"}, -1, 3), -1);
  EXPECT_EQ(hint_index({"a", "b"}, 2, 2), -1);
}

TEST_F(Dialect, SeveralStatementsRunInOrder) {
  const char* text =
      "UPDATE plb_SkladnikAbsencja SET spa_Pomniejszaj=0 WHERE spa_TypAbsencji IN (5,6,7,10,11);UPDATE "
      "plb_SkladnikAbsencja SET spa_UwzglPodstEmRe=0 WHERE spa_TypAbsencji IN (5,6,7,10,11);";
  // The semicolon at the end must not produce an empty third statement.
  EXPECT_EQ(translate(w(text)).statements.size(), 2u);
  db.run(text);
  // Rows 1 and 2 have types 5 and 6, and each UPDATE clears one of their flags: 0 + 0. Type 8 is
  // not in the lists, so row 3 keeps 1 + 1 = 2, which also shows that bit columns are added as
  // numbers.
  EXPECT_EQ(db.run("SELECT spa_Pomniejszaj + spa_UwzglPodstEmRe FROM plb_SkladnikAbsencja ORDER BY spa_Id").rows,
            (std::vector<std::vector<std::string>>{{"0"}, {"0"}, {"2"}}));
  db.run("delete from plb_WyplataSkladnik where wyps_IdWyplaty not in (select wyp_Id from plb_Wyplata where wyp_Id > 1000)");
  // The subquery gives payouts 1001 to 1004. The only component row belongs to payout 1000, so it
  // is deleted.
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM plb_WyplataSkladnik"), "0");
  db.run("UPDATE plb_ListaPlac SET lp_DataWyplaty='20191231' WHERE lp_Id=100");
  // A literal written into a datetime column has to be stored in the full form. Left as '20191231'
  // it would compare wrongly with the other dates from then on.
  EXPECT_EQ(db.scalar("SELECT lp_DataWyplaty FROM plb_ListaPlac WHERE lp_Id=100"), "2019-12-31 00:00:00");
}

TEST_F(Dialect, ForXmlAuto) {
  // "&" and quotes in a value are escaped for use inside an attribute, and the whole document
  // arrives as one cell.
  EXPECT_EQ(db.scalar("SELECT sp_Id, sp_Nazwa FROM plb_Skladnik WHERE sp_Id < 3 ORDER BY sp_Id FOR XML AUTO"),
            "<plb_Skladnik sp_Id=\"1\" sp_Nazwa=\"Płaca &amp; &quot;premia&quot;\"/><plb_Skladnik sp_Id=\"2\" "
            "sp_Nazwa=\"Premia\"/>");
  // Elements take the table aliases as names. Consecutive rows with the same p values share one p
  // element, with a u element for each agreement inside it. A NULL column leaves its attribute
  // out, and a date is written with "T" between day and time.
  EXPECT_EQ(db.scalar("SELECT pr_Id, pr_Nazwisko, up_Id, up_DataDo FROM pr_Pracownik p INNER JOIN plb_Umowa u ON "
                      "up_IdPracownika = pr_Id ORDER BY pr_Id, up_Id FOR XML AUTO"),
            "<p pr_Id=\"1\" pr_Nazwisko=\"Kowalski\"><u up_Id=\"10\"/><u up_Id=\"11\"/></p><p pr_Id=\"2\" "
            "pr_Nazwisko=\"Nowak\"><u up_Id=\"20\" up_DataDo=\"2019-06-30T00:00:00\"/></p>");
  // The amount 50 is stored as an integer but declared money, so it is written with four decimals.
  EXPECT_EQ(db.scalar("SELECT wyp_Id, wyp_PrzychodObjetyZwolnieniemZPIT FROM plb_Wyplata WHERE wyp_Id = ? FOR XML AUTO",
                      {int64_t{1003}}),
            "<plb_Wyplata wyp_Id=\"1003\" wyp_PrzychodObjetyZwolnieniemZPIT=\"50.0000\"/>");
  // With no source rows there is no result row either, not a row holding an empty text.
  EXPECT_TRUE(db.run("SELECT sp_Id FROM plb_Skladnik WHERE sp_Id < 0 FOR XML AUTO").rows.empty());
}

TEST_F(Dialect, ViewsStoreTheTranslatedQuery) {
  // Date literals, integer division and the qualification of ON names are settled when the view
  // is made, against the columns it reads.
  db.run("CREATE VIEW dbo.vwWyplatyList AS SELECT wyp_Id AS ID, (wyp_Status + 2) / 2 AS POLOWA, lp_Miesiac AS MIESIAC, "
         "CASE WHEN lp_Miesiac >= '20190801' THEN 1 ELSE 0 END AS NOWA, ISNULL(wyp_PrzychodObjetyZwolnieniemZPIT, 0) "
         "AS KWOTA, sp_Nazwa AS NAZWA FROM plb_Wyplata INNER JOIN plb_ListaPlac ON wyp_IdListyPlac = lp_Id LEFT JOIN "
         "plb_WyplataSkladnik ON wyps_IdWyplaty = wyp_Id LEFT JOIN plb_Skladnik ON sp_Id = wyps_IdSkladnika");
  ASSERT_EQ(db.take_error(), "");
  EXPECT_NE(db.scalar("SELECT object_id('vwWyplatyList')"), "NULL");
  // wyp_Status is 1 for both payouts, so POLOWA is 3 / 2 = 1 by integer division. The July list
  // falls before the literal and gives 0, the September one gives 1.
  EXPECT_EQ(db.run("SELECT ID, POLOWA, MIESIAC, NOWA FROM vwWyplatyList WHERE ID IN (1000, 1004) ORDER BY ID").rows,
            (std::vector<std::vector<std::string>>{{"1000", "1", "2019-07-01 00:00:00", "0"},
                                                   {"1004", "1", "2019-09-01 00:00:00", "1"}}));
  // Literals meet its dates as dates; its text columns compare as the table's do.
  db.run("UPDATE plb_WyplataSkladnik SET wyps_IdSkladnika = 2");
  // The component row pointed at number 5, which plb_Skladnik does not have, so NAZWA was NULL;
  // the UPDATE above points it at 2, 'Premia'.
  EXPECT_EQ(db.scalar("SELECT ID FROM dbo.vwWyplatyList WHERE NAZWA = 'Premia'"), "1000");
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM vwWyplatyList WHERE MIESIAC >= '20190901'"), "2");
  // Created through run() and not exec(), so the table passes through the translation; the seeded
  // tables do not, and their text columns compare bytewise.
  db.run("CREATE TABLE sl_Kategoria (kat_Id int NOT NULL, kat_Nazwa nvarchar(20) NULL)");
  db.run("INSERT INTO sl_Kategoria (kat_Id, kat_Nazwa) VALUES (1, N'Płace'), (2, N'Premie')");
  db.run("CREATE VIEW vwKategorie AS SELECT kat_Id AS ID, kat_Nazwa AS NAZWA FROM sl_Kategoria");
  // Found although the case differs, including the Polish letter, and although the comparison goes
  // through the view's column.
  EXPECT_EQ(db.scalar("SELECT ID FROM vwKategorie WHERE NAZWA = N'PŁACE'"), "1");
  // A column taken from a table keeps its declared type; a computed one has none.
  sqlite3_stmt* p = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db.get(), "SELECT * FROM vwWyplatyList", -1, &p, nullptr), SQLITE_OK);
  EXPECT_STRCASEEQ(sqlite3_column_decltype(p, 0), "int");
  EXPECT_STRCASEEQ(sqlite3_column_decltype(p, 2), "datetime");
  // KWOTA is an ISNULL expression, and SQLite reports a declared type only for a result that comes
  // straight from a table column, also through a view.
  EXPECT_EQ(sqlite3_column_decltype(p, 4), nullptr);
  EXPECT_STRCASEEQ(sqlite3_column_decltype(p, 5), "nvarchar(50)");
  sqlite3_finalize(p);

  // Named columns; a view over a view.
  db.run("CREATE VIEW [vw Umowy] (ID_UMOWY, [ID PRACOWNIKA]) AS SELECT up_Id, up_IdPracownika FROM plb_Umowa");
  // A star over a view whose columns were renamed: the new names, one of them with a blank, have
  // to carry through.
  db.run("CREATE VIEW vwUmowyJana AS SELECT * FROM [vw Umowy] WHERE [ID PRACOWNIKA] = 1");
  Result r = db.run("SELECT * FROM vwUmowyJana ORDER BY ID_UMOWY");
  EXPECT_EQ(r.columns, (std::vector<std::string>{"ID_UMOWY", "ID PRACOWNIKA"}));
  EXPECT_EQ(r.rows, (std::vector<std::vector<std::string>>{{"10", "1"}, {"11", "1"}}));

  // Three statements in one text. The second drops a view that the first has just removed, which
  // IF EXISTS must let pass without an error.
  db.run("DROP VIEW vwUmowyJana; DROP VIEW IF EXISTS vwUmowyJana; DROP VIEW dbo.vwWyplatyList");
  EXPECT_EQ(db.take_error(), "");
  EXPECT_EQ(db.scalar("SELECT object_id('vwWyplatyList')"), "NULL");
  // Dropping the views built beside it leaves this one in place; object_id() also finds a name
  // with a blank.
  EXPECT_NE(db.scalar("SELECT object_id('vw Umowy')"), "NULL");
}

TEST_F(Dialect, IndexesKeepTheCollationOfTheirColumns) {
  // Made through run(), so that the column gets the collation the translation gives; the unique
  // index below relies on it.
  db.run("CREATE TABLE sl_Miasto (mi_Id int NOT NULL, mi_Nazwa nvarchar(40) NOT NULL, mi_Kod varchar(6) NULL)");
  // NONCLUSTERED and the "dbo." prefix mean nothing to SQLite and have to be dropped, while DESC
  // has to be kept in the column list.
  db.run("CREATE NONCLUSTERED INDEX IX_sl_Miasto_Kod ON dbo.sl_Miasto (mi_Kod DESC, mi_Id)");
  db.run("CREATE UNIQUE INDEX UQ_sl_Miasto_Nazwa ON sl_Miasto (mi_Nazwa)");
  ASSERT_EQ(db.take_error(), "");
  db.run("INSERT INTO sl_Miasto (mi_Id, mi_Nazwa, mi_Kod) VALUES (1, N'Łódź', '90-001'), (2, N'Lublin', '20-001')");
  // Matches in another case and with two trailing blanks, as an equality on such a column does in
  // SQL Server.
  EXPECT_EQ(db.scalar("SELECT mi_Id FROM sl_Miasto WHERE mi_Nazwa = N'ŁÓDŹ  '"), "1");
  // The unique index compares as the column does: another case or trailing blanks clash, an accent does not.
  db.run("INSERT INTO sl_Miasto (mi_Id, mi_Nazwa) VALUES (3, N'LUBLIN ')");
  EXPECT_NE(db.take_error(), "");
  db.run("INSERT INTO sl_Miasto (mi_Id, mi_Nazwa) VALUES (4, N'Lodz')");
  EXPECT_EQ(db.take_error(), "");
  // Rows 1, 2 and 4 are in; row 3 was refused by the unique index.
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM sl_Miasto"), "3");
}

// ---- what cannot be translated fails clearly ----

TEST(DialectErrors, UntranslatableTextsNameTheConstruct) {
  // Each text pairs with the part of the message that names the construct, so that someone who
  // meets the error in a log can tell what to rewrite.
  const Case cases[] = {
      {"SELECT TOP 10 PERCENT * FROM t", "PERCENT"},
      {"SELECT TOP 1 WITH TIES a FROM t ORDER BY a", "WITH TIES"},
      {"EXEC spFlaguj 1", "statement 'EXEC'"},
      {"SELECT @x", "undeclared variable @x"},
      {"SELECT ROW_NUMBER() OVER (ORDER BY a) FROM t", "ROW_NUMBER"},
      {"SELECT a FROM t FOR XML PATH", "FOR XML AUTO"},
      {"UPDATE t SET a = 1 FROM t INNER JOIN u ON u.id = t.id", "UPDATE ... FROM"},
      {"DELETE FROM t FROM t INNER JOIN u ON 1=1", "DELETE ... FROM ... FROM"},
      {"SELECT 'abc", "unterminated string literal"},
      {"SELECT [abc", "unterminated bracketed name"},
      {"SELECT (1", "unbalanced '('"},
      {"SELECT 1)", "unbalanced ')'"},
      {"WITH c AS (SELECT 1 AS x) SELECT x FROM c", "common table expression"},
      {"select name from sys.objects", "catalog view sys.objects"},
      {"SELECT DATEDIFF(fortnight, 0, 1)", "date part fortnight"},
      {"SELECT CAST(1 AS geography)", "type geography"},
      {"SELECT a FROM (SELECT ?=b FROM t) x", "output parameter"},
      {"IF 1=1 UPDATE t SET a=1", "IF ... UPDATE"},
      {"SELECT @@IDENTITY", "@@IDENTITY"},
      {"SELECT a FROM t OPTION (RECOMPILE)", "OPTION"},
      {"SELECT ?=a FROM t; SELECT ?=b FROM t", "second statement with output parameters"},
      {"SELECT a FROM t WHERE b = $5", "character '$'"},
      {"SELECT DATEDIFF(day, 0)", "DATEDIFF with 2 arguments"},
      {"CREATE FULLTEXT INDEX ON t (a)", "CREATE ... INDEX"},
      {"CREATE INDEX ON t (a)", "CREATE INDEX without a name"},
      {"CREATE INDEX i ON t", "CREATE INDEX without a table and its columns"},
      {"CREATE INDEX i ON t (a) INCLUDE (b)", "CREATE INDEX ... INCLUDE"},
      {"CREATE INDEX i ON t (a + 1)", "column list of CREATE INDEX"},
      {"CREATE SYNONYM s FOR t", "CREATE other than CREATE TABLE, VIEW or INDEX"},
      {"DROP INDEX t.i", "DROP other than DROP TABLE or VIEW"},
      {"DROP VIEW v, w", "DROP VIEW of several views"},
      {"CREATE VIEW v", "CREATE VIEW without AS"},
      {"CREATE VIEW AS SELECT 1 AS a", "CREATE VIEW without a name"},
      {"CREATE VIEW v WITH SCHEMABINDING AS SELECT a FROM dbo.t", "CREATE VIEW ... WITH"},
      {"CREATE VIEW v AS SELECT a FROM t WITH CHECK OPTION", "WITH CHECK OPTION"},
      {"CREATE VIEW v AS UPDATE t SET a = 1", "CREATE VIEW of no query"},
      {"CREATE VIEW #v AS SELECT 1 AS a", "temporary view"},
      {"CREATE VIEW v (a + 1) AS SELECT 1", "column list of CREATE VIEW"},
      {"CREATE VIEW v AS SELECT a FROM t WHERE b = ?", "parameter in CREATE VIEW"},
      {"CREATE VIEW v AS SELECT ?=a FROM t", "output parameter in CREATE VIEW"},
      {"CREATE VIEW v AS SELECT a INTO #k FROM t", "INTO in CREATE VIEW"},
      {"CREATE VIEW v AS SELECT a FROM t FOR XML AUTO", "FOR XML in CREATE VIEW"},
      {"IF OBJECT_ID('v') IS NOT NULL DROP VIEW v", "IF ... DROP VIEW"},
  };
  for (const Case& c : cases) {
    try {
      // No database is involved: the refusal has to come from translate() itself and not later
      // from SQLite.
      translate(w(c.expr));
      ADD_FAILURE() << "translated: " << c.expr;
    } catch (const com::com_error& e) {
      EXPECT_EQ(e.hr(), DB_E_SYNTAX_TRANSLATION) << c.expr;
      const std::string msg = com::to_utf8(e.description());
      EXPECT_NE(msg.find(c.expected), std::string::npos) << c.expr << " -> " << msg;
      // Besides the construct, each message has to say where it stands in the text.
      EXPECT_NE(msg.find("at position"), std::string::npos) << msg;
    }
  }
  // The position is the construct's place in the text.
  try {
    translate(L"SELECT a FROM t WHERE b = @nieznana");
    ADD_FAILURE();
  } catch (const com::com_error& e) {
    // Positions count from 0: the 26 characters of "SELECT a FROM t WHERE b = " come before the
    // variable.
    EXPECT_NE(e.description().find(L"at position 26"), std::wstring::npos) << com::to_utf8(e.description());
  }
}

// ---- the cache ----

TEST(DialectCache, SameTextGivesTheCachedTranslation) {
  const std::wstring text = L"SELECT TOP 1 ?=sp_Nazwa FROM plb_Skladnik WHERE sp_Id = ? -- cache";
  // The address identifies the cached object, so equal pointers below mean that the text was not
  // translated a second time.
  const Translation* first = &translate(text);
  EXPECT_EQ(&translate(text), first);
  // The cache goes by the exact text: one more blank at the end makes it a different entry.
  EXPECT_NE(&translate(text + L" "), first);
  auto shared = translate_shared(text);
  // The shared handle points at the same object as the reference, not at a copy.
  EXPECT_EQ(shared.get(), first);

  // Many threads, one text: one translation.
  const std::wstring text2 = L"SELECT COUNT(*) FROM plb_Wyplata WHERE wyp_IdListyPlac = ? /* threads */";
  // One slot per thread. Each thread writes only its own element and the vector is not resized, so
  // no lock is needed; the slots are read after the joins.
  std::vector<const Translation*> seen(8);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < seen.size(); ++i)
    threads.emplace_back([&, i] {
      // Each thread keeps the address from its last round. If threads that met the text at the
      // same time had ended up with different translations, the addresses would differ.
      for (int k = 0; k < 200; ++k) seen[i] = &translate(text2);
    });
  for (auto& t : threads) t.join();
  for (const Translation* p : seen) EXPECT_EQ(p, seen[0]);
  EXPECT_EQ(seen[0]->statements.at(0).binds, std::vector<int>{0});
}

// A batch cut into its statements: each text as written (comments, strings
// and parentheses holding what looks like a separator kept inside), its
// declarations marked, its "?"s counted from the batch's.
TEST(DialectBatch, SplitsABatchIntoItsStatements) {
  // No semicolon stands between the SET and the first SELECT, so the cut has to be found from the
  // statement's start. The ';' in quotes must not cut, and the comment after a real separator
  // belongs to no statement.
  const std::wstring batch =
      L"DECLARE @UmowaId INT; SET @UmowaId = ?\n"
      L"SELECT ';' AS s, (SELECT COUNT(*) FROM t WHERE a = ?) AS n FROM u WHERE b = @UmowaId; -- the rows\n"
      L"CREATE TABLE #t (a INT);INSERT INTO #t (a) VALUES (?)  ;  SELECT a FROM #t";
  const auto parts = split_batch(batch);
  // Asserted because the loop below indexes want, which has six entries, by the position in parts.
  ASSERT_EQ(parts.size(), 6u);
  const struct {
    const wchar_t* text;
    bool declaration;
    // first is the number of "?"s in the batch before this statement, and count how many it holds
    // itself. A statement without any still gets a first: two come before the CREATE TABLE, so it
    // has 2 and 0. A caller can hand each part its own slice of the batch's parameters this way.
    int first, count;
  } want[] = {
      {L"DECLARE @UmowaId INT", true, 0, 0},
      {L"SET @UmowaId = ?", true, 0, 1},
      {L"SELECT ';' AS s, (SELECT COUNT(*) FROM t WHERE a = ?) AS n FROM u WHERE b = @UmowaId", false, 1, 1},
      {L"CREATE TABLE #t (a INT)", false, 2, 0},
      {L"INSERT INTO #t (a) VALUES (?)", false, 2, 1},
      {L"SELECT a FROM #t", false, 3, 0},
  };
  for (size_t i = 0; i < parts.size(); ++i) {
    // Adds the index to a failure message, as the comparisons alone do not say which statement
    // differed.
    SCOPED_TRACE(i);
    EXPECT_EQ(parts[i].text, want[i].text);
    EXPECT_EQ(parts[i].declaration, want[i].declaration);
    EXPECT_EQ(parts[i].first_param, want[i].first);
    EXPECT_EQ(parts[i].param_count, want[i].count);
  }
  // An unreadable text throws as a whole; the first statement is not handed out although it is
  // complete.
  EXPECT_THROW(split_batch(L"SELECT 1; SELECT 'unterminated"), com::com_error);
}

}  // namespace
}  // namespace db::dialect
