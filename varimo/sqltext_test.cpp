/*
 * Checks the SQL text builders twice: against the exact text expected, and by letting an in-memory
 * SQLite database parse and compare it. Db runs the statements and returns the first column as
 * text, and utf8 turns the builders' wide text into what SQLite takes.
 */
#include "varimo/sqltext.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <string>
#include <vector>

#include "varimo/dates.h"

namespace {

// Encodes one to three bytes per character, enough up to U+FFFF, which covers the texts used here.
// For example ł, U+0142, becomes C5 82.
std::string utf8(const std::wstring& w) {
  std::string out;
  for (wchar_t c : w) {
    auto u = static_cast<uint32_t>(c);
    if (u < 0x80) {
      out += char(u);
    } else if (u < 0x800) {
      out += char(0xC0 | (u >> 6));
      out += char(0x80 | (u & 0x3F));
    } else {
      out += char(0xE0 | (u >> 12));
      out += char(0x80 | ((u >> 6) & 0x3F));
      out += char(0x80 | (u & 0x3F));
    }
  }
  return out;
}

// An in-memory SQLite database for checking what the engine makes of the texts.
class Db {
 public:
  Db() { EXPECT_EQ(sqlite3_open(":memory:", &db_), SQLITE_OK); }
  ~Db() { sqlite3_close(db_); }
  void exec(const std::string& sql) {
    char* err = nullptr;
    // A failed assertion leaves only exec, not the test that called it. The message is set only on
    // an error, hence the check for null.
    ASSERT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "") << "\n" << sql;
  }
  // The first column of every row, as text; bound text parameters in order.
  std::vector<std::string> column(const std::string& sql, const std::vector<std::string>& binds = {}) {
    std::vector<std::string> rows;
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(db_) << "\n" << sql;
    // A statement that failed to prepare stays null; the failure is already recorded, so no rows
    // are returned.
    if (!st) return rows;
    // SQLite numbers parameters from 1, and SQLITE_TRANSIENT makes it take its own copy of the
    // text.
    for (size_t i = 0; i < binds.size(); ++i)
      sqlite3_bind_text(st, int(i + 1), binds[i].c_str(), -1, SQLITE_TRANSIENT);
    while (sqlite3_step(st) == SQLITE_ROW) {
      const auto* text = sqlite3_column_text(st, 0);
      // SQL NULL comes as a null pointer; the marker keeps it apart from an empty string.
      rows.emplace_back(text ? reinterpret_cast<const char*>(text) : "<null>");
    }
    // sqlite3_close refuses to close a database that still has unfinished statements.
    sqlite3_finalize(st);
    return rows;
  }

 private:
  sqlite3* db_ = nullptr;
};

DATE ymd(int y, int m, int d, int h = 0, int mi = 0, int s = 0) { return CBroOleDateTime(y, m, d, h, mi, s); }

TEST(SqlText, StringsDoubleTheirApostrophes) {
  EXPECT_EQ(SqlOkStringW(L"O'Brien"), L"O''Brien");
  EXPECT_EQ(SqlOkStringW(L"''"), L"''''");
  EXPECT_EQ(SqlOkStringW(L""), L"");
  EXPECT_EQ(SqlOkStringW(L"Wynagrodzenie zasadnicze"), L"Wynagrodzenie zasadnicze");

  // Between the caller's apostrophes the engine reads back exactly the text.
  Db db;
  // With its apostrophe left single, the first text would end the literal early and the rest would
  // be read as SQL.
  for (const std::wstring text : {L"x'; DROP TABLE t; --", L"'", L"a''b", L"Zażółć 'gęślą' jaźń"}) {
    const auto rows = db.column("SELECT '" + utf8(SqlOkStringW(text)) + "'");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], utf8(text));
  }
}

TEST(SqlText, DateLiterals) {
  const DATE d = ymd(2019, 8, 1, 13, 45, 7);
  EXPECT_EQ(SqlOkDateW(d), L"'2019-08-01 00:00:00'");
  EXPECT_EQ(SqlOkDate(d), "'2019-08-01 00:00:00'");
  EXPECT_EQ(Sql2005OkDateW(d), L"'2019-08-01 00:00:00'");
  EXPECT_EQ(Sql2005OkDateTime(d), L"'2019-08-01 13:45:07'");
  // Day 0 is 1899-12-30. In a negative date the fraction still counts forward from midnight, so
  // -1.25 is the day before at 06:00.
  EXPECT_EQ(Sql2005OkDateTime(-1.25), L"'1899-12-29 06:00:00'");
  // The year is padded to four digits, without which text order would not be date order.
  EXPECT_EQ(Sql2005OkDateTime(ymd(100, 1, 1)), L"'0100-01-01 00:00:00'");
  EXPECT_EQ(SqlOkDateW(NAN), L"NULL");
  EXPECT_EQ(SqlOkDate(1e9), "NULL");
}

TEST(SqlText, DateLiteralsCompareWithStoredDates) {
  Db db;
  db.exec("CREATE TABLE t (d TEXT)");
  for (const DATE d : {ymd(2019, 7, 31, 23, 59, 59), ymd(2019, 8, 1), ymd(2019, 8, 15, 8, 30), ymd(2019, 8, 31, 12),
                       ymd(2019, 9, 1)})
    db.exec("INSERT INTO t VALUES (" + utf8(Sql2005OkDateTime(d)) + ")");
  const DATE month = ymd(2019, 8, 20);
  const std::string first = utf8(SqlOkDateW(GetDateOnly(GDO_MONTH_FIRST, month)));
  // The day after the month's last, 2019-09-01, is an excluded upper bound. That keeps 2019-08-31
  // 12:00:00 in, which a comparison up to the last day's midnight would lose.
  const std::string next = utf8(SqlOkDateW(GetDateOnly(GDO_MONTH_LAST, month) + 1));
  const auto rows = db.column("SELECT d FROM t WHERE d >= " + first + " AND d < " + next + " ORDER BY d");
  EXPECT_EQ(rows, (std::vector<std::string>{"2019-08-01 00:00:00", "2019-08-15 08:30:00", "2019-08-31 12:00:00"}));
  // An invalid date gives d > NULL, which is unknown for each row, so none is returned.
  EXPECT_TRUE(db.column("SELECT d FROM t WHERE d > " + utf8(SqlOkDateW(NAN))).empty());
}

TEST(SqlText, LikePatternsMatchTypedTextLiterally) {
  EXPECT_EQ(SqlLikeEscapeW(L"50%_[a]\\"), L"50\\%\\_\\[a]\\\\");
  EXPECT_EQ(SqlOkLikeW(L"O'50%"), L"O''50\\%");

  Db db;
  db.exec("CREATE TABLE t (n TEXT)");
  // The names come in pairs, such as "50% rabatu" and "500 rabatu": one holds the typed text
  // itself, the other is a near miss that a wildcard or a lost character could let in.
  const char* names[] = {"50% rabatu", "500 rabatu", "a_b", "axb", "[x]", "x", "O'Neil", "ONeil", "c:\\dir", "c:dir"};
  for (const char* n : names) {
    std::string quoted;
    // Doubles the apostrophes by hand, so the stored names do not depend on the functions under
    // test.
    for (const char* c = n; *c; ++c) quoted += *c == '\'' ? std::string("''") : std::string(1, *c);
    db.exec("INSERT INTO t VALUES ('" + quoted + "')");
  }
  struct Case {
    const wchar_t* typed;
    std::vector<std::string> expected;
  } cases[] = {
      {L"50%", {"50% rabatu"}},
      {L"_", {"a_b"}},
      {L"[x", {"[x]"}},
      {L"O'N", {"O'Neil"}},
      {L"\\d", {"c:\\dir"}},
      {L"x", {"[x]", "axb", "x"}},
  };
  const std::wstring escape = SQL_LIKE_ESCAPE;
  // Each text is tried both ways and must find the same rows. Only the literal doubles
  // apostrophes, since a bound value is not parsed as SQL. Rows sort by byte value, so "[x]" comes
  // before "axb".
  for (const auto& c : cases) {
    const auto literal = db.column("SELECT n FROM t WHERE n LIKE '%" + utf8(SqlOkLikeW(c.typed)) + "%'" +
                                   utf8(escape) + " ORDER BY n");
    EXPECT_EQ(literal, c.expected) << utf8(c.typed);
    const auto bound = db.column("SELECT n FROM t WHERE n LIKE ?" + utf8(escape) + " ORDER BY n",
                                 {"%" + utf8(SqlLikeEscapeW(c.typed)) + "%"});
    EXPECT_EQ(bound, c.expected) << utf8(c.typed);
  }
}

}  // namespace
