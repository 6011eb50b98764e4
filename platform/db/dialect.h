// Translation of the system's SQL texts (SQL Server's dialect) into SQLite's.
//
// What a connection needs to know of the translations:
// - every statement runs on a connection that register_functions() set up (pv_* functions);
// - "SELECT ... INTO #t" becomes a statement that returns no rows; "#t" is a TEMP table of the
//   connection, "##t" a table of the database shared by all connections (dropped by its user, or
//   when the connection that made it by SELECT ... INTO closes);
// - "... FOR XML AUTO" returns one row with one text column, or no row when the query has none;
// - "IF [NOT] EXISTS (...) SELECT ..." is a test and the branch it chooses: a branch not taken gives
//   no result set;
// - "DECLARE @v ...; SET @v = ?" gives no statement: @v reads the command's parameter;
// - expressions are typed as SQL Server types them, from the declared types of their columns
//   (column hints, slots): "/" between integers divides as integers; date literals ('YYYYMMDD',
//   'YYYY-MM-DD') become 'YYYY-MM-DD HH:MM:SS', the stored form of dates, where they meet a date;
//   values written into bit and date columns (by INSERT ... VALUES or SELECT, with or without a
//   column list, or UPDATE ... SET) are stored as those columns keep them;
// - "CREATE VIEW v [(c, ...)] AS query" stores the query as translated; a column of a view that is a
//   column of a table keeps that column's declared type, a computed one the type SQL Server gives it,
//   kept in main.pv_view_column when the view is made (view_column_type()); "DROP VIEW [IF EXISTS] v"
//   drops both;
// - a text is translated whole or refused: nothing of it is dropped.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/com/types.h"

struct sqlite3;

namespace db::dialect {

// A place in a statement's text that depends on the declared types of the database's columns
// (not known to a translation, which is by text alone). The text holds "\x01<default>\x02<n>\x03"
// for slot n; resolve() fills it in, the default stands when nothing is known.
struct Slot {
  char kind = 0;  // '/' integer or decimal division, 'd' a date literal or text, 's' a value stored
                  // into a column, 'l' ISNULL's second value cut to the first's length,
                  // 'q' a name of an ON clause qualified by the table that has it
  std::string type, type2;  // type expressions (see infer_type)
  std::string alt;          // 'd': the literal as text; 'q': the name
  std::string alt2;         // 'd': the literal as a date
  std::vector<std::pair<std::string, int>> candidates;  // 'q': qualifier and source of each table
};

// How a statement runs.
enum class Branch : unsigned char {
  always,
  test,      // one row, one value: whether the branches that follow run
  then_part, // runs when the test before gave a true value
  else_part, // runs when it gave a false one
};

// One SQLite statement of a translated text.
struct Statement {
  std::string sql;          // SQLite text, UTF-8, with ?NNN or ? placeholders
  std::vector<int> binds;   // for each SQLite parameter, in order, the 0-based index of the
                            // command's parameter ("?" of the original text) it takes
  // One entry per select item (empty when the statement returns no rows, or no hints):
  // "" no hint; "type:<SQL Server type name>" for CAST/CONVERT; "probe:<SQLite text>" a query
  // whose first column's declared type is the type of this column (aggregates and ISNULL over
  // one column read with that column's type); kStarHint for "*" or "t.*", which gives as many
  // result columns as it expands to. hint_index() finds the entry of a result column.
  // "infer:<type expression>": the type SQL Server gives an expression, from the declared types of
  // the columns it uses (column_type() works it out).
  std::vector<std::string> column_hints;
  std::vector<Slot> slots;
  Branch branch = Branch::always;
  long isolation = 0;    // SET TRANSACTION ISOLATION LEVEL: the ADO level; the statement has no sql
  bool catalog = false;  // reads the emulated catalog (main.pv_database)
  bool own_rows = false; // writes the data layer's own rows (a view's column types): not counted
};

inline constexpr const char* kStarHint = "star";

// The index in `hints` of the hint for result column `column` of `column_count`, or -1 when the
// column has none. Without stars entries map to columns in order. With stars, the items before
// the first star map from the first column and those after the last star from the last column;
// the stars' own columns and items between two stars get none.
PAVENTO_API int hint_index(const std::vector<std::string>& hints, int column, int column_count);

// A column of a derived table ("(SELECT ...) AS q") of a FROM clause: its computed type, which
// the database does not declare.
struct DerivedColumn {
  int source = -1;        // the FROM clause (index in sources)
  std::string qualifier;  // the derived table's alias
  std::string name;       // the column's name
  std::string type;       // type expression
};

struct Translation {
  std::vector<Statement> statements;  // run in order; the last that returns rows gives the rows
  int param_count = 0;                // "?" placeholders in the original text
  // "SELECT ?=expr, ...": the statement whose first row assigns output parameters,
  // and the parameter index for each of its columns, in column order.
  int out_statement = -1;
  std::vector<int> out_params;
  // The FROM clauses and tables the type expressions and slots name, by index.
  std::vector<std::string> sources;
  std::vector<DerivedColumn> derived;
};

// Asks the database for the declared type of the first column of a query ("#k query": of its
// column k; "@view\x1fcolumn": the kept type of a view's computed column): false when the query
// does not prepare (or nothing is kept); *decl is empty when the column has no declared type.
using ProbeFn = std::function<bool(const std::string& sql, std::string* decl)>;
PAVENTO_API ProbeFn probe_on(sqlite3* db);

// The type a computed column of a view was given when the view was made (kept in the database's
// main.pv_view_column), for a column of that name of a view the FROM clause text names; empty
// when none has it.
PAVENTO_API std::string view_column_type(std::string_view from, std::string_view column, const ProbeFn& probe);

// The statement's text with its slots filled in for the database the probe asks.
PAVENTO_API std::string resolve(const Translation& tr, const Statement& st, const ProbeFn& probe);
// The SQL Server type ("money", "int", "nvarchar(50)"...) of a column hint; empty when not known.
PAVENTO_API std::string column_type(const Translation& tr, const std::string& hint, const ProbeFn& probe);

// Translates a text, caching by text (thread-safe). Throws com::com_error (DB_E_SYNTAX_TRANSLATION,
// with a message naming the construct and its position) for a text it cannot translate.
// The cache keeps the newest 8192 to 16384 texts; the reference stays valid while its text is
// cached and at least until the calling thread's eighth next call. Hold translate_shared()'s
// result to keep a translation longer.
PAVENTO_API const Translation& translate(std::wstring_view tsql);
PAVENTO_API std::shared_ptr<const Translation> translate_shared(std::wstring_view tsql);
// The statements of a text, DECLARE and SET not counted; throws as translate does for a text it
// cannot read.
PAVENTO_API size_t statement_count(std::wstring_view tsql);

// One statement of a batch as a text of its own, for a caller that runs a
// batch a statement at a time (a DECLARE or SET is carried into the texts
// of the statements after it, which read its variables).
struct BatchPart {
  std::wstring text;        // without its ";"
  bool declaration = false; // DECLARE or SET
  int first_param = 0;      // the batch's index of its first "?"
  int param_count = 0;      // its "?"s
};
// The statements of a text in order; throws as translate does for a text it
// cannot read.
PAVENTO_API std::vector<BatchPart> split_batch(std::wstring_view tsql);

// A text whose integer literals standing after a comparison ("= 12", "<> -1") are taken out as
// parameters, so that texts differing only in them share one translation and one prepared
// statement. A lifted text is used only when its translation, with the literals put back,
// is the text's own translation (checked once per lifted text); otherwise, and for texts
// without such literals, `translation` is null and the text is translated as it stands.
struct Lifting {
  std::wstring text;            // the text with "?" for its literals
  std::vector<int> places;      // each "?" of `text` in order: the text's parameter index, or -1 - k for literal k
  std::vector<int32_t> values;  // the literals, in order
  std::vector<std::pair<size_t, size_t>> written;  // where each literal stands in the text
};
// Finds the literals of a text that may be lifted, reusing out's buffers; false when there are
// none (or the text would not translate).
PAVENTO_API bool lift(std::wstring_view tsql, Lifting* out);

struct Lifted {
  std::shared_ptr<const Translation> translation;  // of the lifted text
  std::vector<int> places;      // as Lifting's
  std::vector<int32_t> values;  // the literals, in order
  bool settled = true;  // false: the text may be lifted when it comes again
};
// The shared translation of a lifted text (thread-safe; its check is kept by lifted text).
PAVENTO_API Lifted translate_lifted(std::wstring_view tsql, const Lifting& lifting);
PAVENTO_API Lifted translate_lifted(std::wstring_view tsql);

// Registers on a SQLite connection the functions the translations call (SQL Server's
// semantics; dates as ISO text 'YYYY-MM-DD HH:MM:SS' in and out), overrides upper, lower and
// LIKE with SQL Server's case-insensitive forms, gives the connection its session id (@@SPID)
// and creates the connection's work table temp.pv_sink. Throws com::com_error on failure.
// It also registers the collation kCollation (SQL Server's Polish case-insensitive, accent-sensitive
// one, trailing blanks ignored), which the translation of CREATE TABLE gives every text column.
PAVENTO_API void register_functions(sqlite3* db);
// Drops the "##" tables this connection made by SELECT ... INTO, as a server drops a session's
// global temporary tables when the session ends; an open transaction is rolled back first. Called
// when the connection closes; never fails.
PAVENTO_API void drop_session_global_tables(sqlite3* db) noexcept;

inline constexpr const char* kCollation = "pv_pl";
// The prefix of the name of a text column's length check ("pv_len:TABLE:COLUMN"), which the
// translation of CREATE TABLE gives every text column of a declared length.
inline constexpr const char* kLengthCheck = "pv_len:";

// Whether a declared SQL type is a text type (char, varchar, nchar, nvarchar, text, ntext).
PAVENTO_API bool is_text_type(std::string_view decl);

}  // namespace db::dialect
