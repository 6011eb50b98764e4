// The rewriter: SQL Server's dialect in, SQLite's out, over the token tree.
#include "platform/db/dialect.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cwctype>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <span>
#include <unordered_map>
#include <unordered_set>

#include "platform/com/api.h"
#include "platform/com/error.h"
#include "platform/db/dialect_lexer.h"
#include "platform/db/errors.h"

#include <sqlite3.h>

namespace db::dialect {

using namespace detail;

namespace {

using Seq = std::span<const Node>;

// Visible kind of an operand, for "+".
enum class Kind { Unknown, Text, Number, Date };

// A piece of translated SQL with what must travel along with it. binds holds the parameter index
// of each "?" in the order in which the marks stand in sql, so text and binds must be appended
// together. type is written in the notation explained above TypeEval and is set by whoever builds
// the piece; appending does not combine types.
struct Frag {
  std::string sql;
  std::vector<int> binds;
  std::string type;  // type expression; empty: not known

  // Puts one space between pieces where both sides could run together: put("a"), put("+"),
  // put("b") gives "a + b", while put("f("), put("x"), put(")") gives "f(x)". Code that must have
  // no space, as between a slot marker and the name it qualifies, joins the strings before calling
  // this or appends to sql itself.
  void put(std::string_view s) {
    if (s.empty()) return;
    if (!sql.empty()) {
      char a = sql.back(), b = s.front();
      if (!(a == '(' || a == '.' || a == ' ' || b == ')' || b == ',' || b == '.')) sql += ' ';
    }
    sql += s;
  }
  // The other piece's binds go behind those already here, as its text does, so the k-th "?" still
  // belongs to binds[k]. Its type is not taken over.
  void put(const Frag& f) {
    put(f.sql);
    binds.insert(binds.end(), f.binds.begin(), f.binds.end());
  }
  void param(int index) {
    put("?");
    binds.push_back(index);
  }
};

// A quote inside the name is doubled, so a"b becomes "a""b". The bytes 1 to 3 delimit slots in the
// translated text; a name containing one would be read by fill_slots as a marker, so it is
// refused. Text values have a way round this in quote_text, names have none.
std::string quote_name(std::string_view name) {
  std::string r = "\"";
  for (char c : name) {
    if (c >= '\x01' && c <= '\x03') fail("control character in a name", 0);
    if (c == '"') r += '"';
    r += c;
  }
  return r + "\"";
}

// The result is normally one literal, but a text with a byte 1 to 3 becomes a concatenation: a,
// byte 1, b gives 'a'||char(1)||'b'. In this way whatever stands in a literal, the marker bytes
// appear in translated SQL as slot delimiters alone.
std::string quote_text(std::string_view text) {
  std::string r = "'";
  for (char c : text) {
    if (c >= '\x01' && c <= '\x03') {  // kept apart from the slot markers
      r += "'||char(" + std::to_string(static_cast<int>(c)) + ")||'";
      continue;
    }
    if (c == '\'') r += '\'';
    r += c;
  }
  return r + "'";
}

bool is_op(const Node& n, std::string_view op) { return !n.group && n.tok.kind == Tk::Op && n.tok.text == op; }
bool is_word(const Node& n) { return !n.group && n.tok.kind == Tk::Word; }
// kw in upper case; compared without making a copy (this runs for every node many times).
bool is_kw(const Node& n, std::string_view kw) {
  // Folds ASCII letters only, and the length test first rejects most nodes at no cost. A group
  // never matches, since is_word refuses it, so a scan with is_kw sees the words of its own
  // nesting level and not those inside parentheses.
  if (!is_word(n) || n.tok.text.size() != kw.size()) return false;
  for (size_t k = 0; k < kw.size(); ++k) {
    char c = n.tok.text[k];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != kw[k]) return false;
  }
  return true;
}

// A word in this set ends an operand and cannot be an unquoted alias or column name; adding one
// here changes how names are read throughout the translator. CASE, and LEFT or RIGHT before a
// parenthesis, are in the set and still begin an operand, which operand_start handles apart.
const std::unordered_set<std::string>& keywords() {
  static const std::unordered_set<std::string> k = {
      "SELECT", "FROM",   "WHERE",  "GROUP",   "BY",     "ORDER",     "HAVING", "UNION",   "ALL",
      "DISTINCT", "TOP",  "AS",     "ON",      "JOIN",   "INNER",     "LEFT",   "RIGHT",   "FULL",
      "OUTER",  "CROSS",  "AND",    "OR",      "NOT",    "IN",        "EXISTS", "BETWEEN", "LIKE",
      "IS",     "CASE",   "WHEN",   "THEN",    "ELSE",   "END",       "ASC",    "DESC",    "INTO",
      "SET",    "UPDATE", "DELETE", "INSERT",  "VALUES", "IF",        "DECLARE", "DROP",   "TABLE",
      "CREATE", "ESCAPE", "WITH",   "FOR",     "EXCEPT", "INTERSECT", "ANY",    "SOME",    "PERCENT",
      "TIES",   "OPTION", "COLLATE", "APPLY",  "OVER",   "PRIMARY",   "KEY",    "DEFAULT", "REFERENCES"};
  return k;
}

// Constructs of SQL Server that have no translation here.
const std::unordered_set<std::string>& unsupported_words() {
  static const std::unordered_set<std::string> k = {
      "EXEC",     "EXECUTE", "MERGE",    "PIVOT",   "UNPIVOT",  "WAITFOR",   "RAISERROR", "BEGIN",
      "COMMIT",   "ROLLBACK", "GOTO",    "WHILE",   "RETURN",   "PRINT",     "OUTPUT",    "OPENXML",
      "OPENQUERY", "OPENROWSET", "FETCH", "DEALLOCATE", "COLLATE", "APPLY",   "OVER",      "TRUNCATE",
      "OPTION",   "CONTAINS", "FREETEXT"};
  return k;
}

// call() looks here before anything else. A function name found neither here nor among those it
// translates is passed on to the database as written, so an entry here turns a late error, or a
// function that merely shares the name, into a refusal at translation.
const std::unordered_set<std::string>& unsupported_functions() {
  static const std::unordered_set<std::string> k = {
      "DATALENGTH", "ISNUMERIC", "ISDATE",   "STR",       "STUFF",       "PATINDEX",      "DATENAME",
      "EOMONTH",    "CONCAT",    "NEWID",    "ROW_NUMBER", "RANK",       "DENSE_RANK",    "NTILE",
      "IIF",        "CHOOSE",    "FORMAT",   "TRY_CAST",  "TRY_CONVERT", "SCOPE_IDENTITY", "IDENT_CURRENT",
      "SOUNDEX",    "DIFFERENCE", "DB_NAME",   "SUSER_SNAME", "USER_NAME",     "HOST_NAME",
      "APP_NAME",   "OBJECT_NAME", "COL_LENGTH", "QUOTENAME", "STRING_AGG", "STRING_SPLIT", "TRANSLATE",
      "CHECKSUM",   "BINARY_CHECKSUM", "HASHBYTES", "GETUTCDATE", "SYSDATETIME", "DATEFROMPARTS",
      "ERROR_MESSAGE", "ERROR_NUMBER", "REVERSE"};
  return k;
}

// The length of the longest keyword: a longer word is a name, found without a lookup.
size_t longest_keyword() {
  // Computed once from the set itself, so a longer keyword added there raises the limit by itself;
  // at present REFERENCES sets it at 10.
  static const size_t n = [] {
    size_t m = 0;
    for (const std::string& k : keywords()) m = std::max(m, k.size());
    return m;
  }();
  return n;
}

// The length test comes first to spare long names the upper-case copy and the hash lookup.
bool keyword_text(std::string_view w) { return w.size() <= longest_keyword() && keywords().count(upper(w)) > 0; }
bool is_keyword(const Node& n) { return is_word(n) && keyword_text(n.tok.text); }

bool is_comparison(const Node& n) {
  if (n.group || n.tok.kind != Tk::Op) return false;
  const std::string& t = n.tok.text;
  return t == "=" || t == "<" || t == ">" || t == "<=" || t == ">=" || t == "<>" || t == "!=" || t == "!<" ||
         t == "!>";
}

// Splits at top-level commas.
std::vector<Seq> split_commas(Seq s) {
  // Commas inside parentheses are in a group's kids and are not seen here. There is always at
  // least one part: an empty input gives one empty span and "a," gives "a" and an empty one, so
  // callers test for empty parts or for a single empty part.
  std::vector<Seq> r;
  size_t start = 0;
  for (size_t i = 0; i < s.size(); ++i)
    if (is_op(s[i], ",")) {
      r.push_back(s.subspan(start, i - start));
      start = i + 1;
    }
  r.push_back(s.subspan(start));
  return r;
}

// True when n digits stand at from; a text that ends too early gives false instead of a read past
// its end. num() does no such check and relies on this having been asked first for the same range.
bool digits(std::string_view s, size_t from, size_t n) {
  if (s.size() < from + n) return false;
  for (size_t i = from; i < from + n; ++i)
    if (s[i] < '0' || s[i] > '9') return false;
  return true;
}

int num(std::string_view s, size_t from, size_t n) {
  int v = 0;
  for (size_t i = from; i < from + n; ++i) v = v * 10 + (s[i] - '0');
  return v;
}

// The years are those of SQL Server's datetime, 1753 to 9999. February gets its 29th day by the
// Gregorian rule: 2024 and 2000 have one, 1900 has not.
bool valid_date(int y, int m, int d) {
  if (y < 1753 || y > 9999 || m < 1 || m > 12 || d < 1) return false;
  static constexpr int len[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int ml = len[m - 1] + (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0) ? 1 : 0);
  return d <= ml;
}

// 'YYYYMMDD', 'YYYY-MM-DD', either with ' HH:MM[:SS[.fff]]': the stored form
// 'YYYY-MM-DD HH:MM:SS'; empty when the text is not such a date.
std::string date_literal(std::string_view s) {
  // '20240229 10:30' takes the first form: eight digits, a space, then "10:30", and gives
  // '2024-02-29 10:30:00'. '2023-02-29' has the right shape but no such day, so it comes back
  // empty and the caller keeps it as plain text. The whole text must match; trailing characters
  // make it no date.
  int y, m, d;
  size_t rest;
  if (digits(s, 0, 8) && (s.size() == 8 || s[8] == ' ')) {
    y = num(s, 0, 4), m = num(s, 4, 2), d = num(s, 6, 2);
    rest = 8;
  } else if (s.size() >= 10 && digits(s, 0, 4) && s[4] == '-' && digits(s, 5, 2) && s[7] == '-' && digits(s, 8, 2) &&
             (s.size() == 10 || s[10] == ' ' || s[10] == 'T')) {
    y = num(s, 0, 4), m = num(s, 5, 2), d = num(s, 8, 2);
    rest = 10;
  } else {
    return {};
  }
  if (!valid_date(y, m, d)) return {};
  int hh = 0, mi = 0, ss = 0;
  std::string frac;
  if (rest < s.size()) {
    // Skips the one separator character. A text that ends right after the separator leaves t
    // empty, and the digits test then refuses it.
    std::string_view t = s.substr(rest + 1);
    if (!(digits(t, 0, 2) && t.size() >= 5 && t[2] == ':' && digits(t, 3, 2))) return {};
    hh = num(t, 0, 2), mi = num(t, 3, 2);
    size_t k = 5;
    if (k < t.size()) {
      if (!(t[k] == ':' && digits(t, k + 1, 2))) return {};
      ss = num(t, k + 1, 2);
      k += 3;
      if (k < t.size()) {
        if (t[k] != '.') return {};
        for (size_t j = k + 1; j < t.size(); ++j)
          if (t[j] < '0' || t[j] > '9') return {};
        frac = std::string(t.substr(k + 1));
        // A fraction of zeros is dropped, so '10:30:00.000' and '10:30:00' get the same stored
        // form. Stored dates are texts, and two spellings of one moment must be equal as texts.
        // Another fraction is kept with the digits it was written with.
        if (frac.find_first_not_of('0') == std::string::npos) frac.clear();
      }
    }
    if (hh > 23 || mi > 59 || ss > 59) return {};
  }
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", y, m, d, hh, mi, ss);
  std::string r = buf;
  if (!frac.empty()) r += "." + frac;
  return r;
}

// ---- slots: "\x01<default>\x02<n>\x03" ----

constexpr char kSlotOpen = '\x01', kSlotMid = '\x02', kSlotEnd = '\x03';

// A place in the SQL that only the database can decide. The default is the text used when the
// question stays open, and n is the index of the Slot describing the question. The default must
// not contain marker bytes itself; those built from literals pass through quote_text, which keeps
// them out.
std::string slot_marker(std::string_view def, size_t n) {
  std::string r(1, kSlotOpen);
  r += def;
  r += kSlotMid;
  r += std::to_string(n);
  r += kSlotEnd;
  return r;
}

// Walks the slots of a text: out gets the text between them, fill(default, n) each slot's text.
template <class F>
std::string fill_slots(std::string_view sql, F&& fill) {
  // Text without markers is returned at once, the common case. Otherwise the three delimiters are
  // expected to be complete and in order, as slot_marker writes them. What fill returns is not
  // scanned again, so a slot cannot produce another slot.
  if (sql.find(kSlotOpen) == std::string_view::npos) return std::string(sql);
  std::string out;
  out.reserve(sql.size());
  size_t i = 0;
  while (i < sql.size()) {
    size_t a = sql.find(kSlotOpen, i);
    if (a == std::string_view::npos) {
      out += sql.substr(i);
      break;
    }
    out += sql.substr(i, a - i);
    size_t m = sql.find(kSlotMid, a);
    size_t e = sql.find(kSlotEnd, m);
    out += fill(sql.substr(a + 1, m - a - 1), static_cast<size_t>(std::stoul(std::string(sql.substr(m + 1, e - m - 1)))));
    i = e + 1;
  }
  return out;
}

// The text with every slot at its default.
std::string defaulted(std::string_view sql) {
  // Used where the SQL is needed before or apart from resolve(): for queries that are merely
  // prepared to learn a column's type, and for query text handed to an SQL function inside a
  // literal.
  return fill_slots(sql, [](std::string_view def, size_t) { return std::string(def); });
}

// ---- types of expressions ----
//
// A type expression, built by the translation and worked out against a database:
//   ?  not known          n  NULL             t<decl>;  a type
//   c<sources>,<length>,<column path>   a column, looked up in the first of the sources
//                                       (indices joined by '.') whose query has it
//   + - * / % <a><b>  arithmetic          s<a>  SUM         i<a><b>  ISNULL
//   x<count>,<a>...   the type of highest precedence (CASE, COALESCE)

struct Ty {
  // What is known of an expression's type. It is in one of four states: known, with base set;
  // null, an untyped NULL that yields to any other type; deferred, to be asked of the database; or
  // none of these, which means unknown and stays so.
  std::string base;  // lower case: int, money, nvarchar...
  long len = -1;     // texts: -1 none, 0 max
  int prec = -1, scale = -1;  // decimals: precision and scale, -1 when not known
  bool known = false, null = false;
  bool deferred = false;  // needs the database
  // Gives length but not precision: a text of len 50 is "nvarchar(50)" and len 0 is
  // "nvarchar(max)", while decimal(10,2) comes back as plain "decimal". An unknown type is an
  // empty text.
  std::string decl() const {
    if (!known) return {};
    if (len > 0) return base + "(" + std::to_string(len) + ")";
    if (len == 0) return base + "(max)";
    return base;
  }
};

bool int_literal_base(const std::string& b) { return b == "int" || b == "bigint"; }

// Reads a type as declared or as written by lit(): "NVARCHAR(50)" gives base nvarchar and len 50,
// "varchar(max)" len 0, "varchar" alone len -1. A declaration that starts with a letter counts as
// known even when rank() has no place for its base.
Ty ty_of(std::string_view decl) {
  Ty t;
  size_t e = 0;
  while (e < decl.size() && (std::isalnum(static_cast<unsigned char>(decl[e])) || decl[e] == '_')) ++e;
  for (size_t k = 0; k < e; ++k) t.base += static_cast<char>(std::tolower(static_cast<unsigned char>(decl[k])));
  if (t.base.empty()) return t;
  t.known = true;
  if (is_text_type(t.base)) {
    size_t p = decl.find('(', e);
    if (p != std::string_view::npos) {
      std::string_view in = decl.substr(p + 1);
      if (in.size() >= 3 && upper(in.substr(0, 3)) == "MAX") {
        t.len = 0;
      } else {
        long n = 0;
        for (char c : in) {
          if (c < '0' || c > '9') break;
          n = std::min(n * 10 + (c - '0'), 1L << 30);
        }
        if (n > 0) t.len = n;
      }
    }
    // These two types take no length, so one that was declared is ignored.
    if (t.base == "text" || t.base == "ntext") t.len = -1;
  } else if (int_literal_base(t.base) && decl.find('(', e) != std::string_view::npos) {
    // "int(n)": an integer literal of n digits, a decimal(n,0) where it meets a decimal
    int n = 0;
    for (size_t q = decl.find('(', e) + 1; q < decl.size() && decl[q] >= '0' && decl[q] <= '9'; ++q)
      n = std::min(n * 10 + (decl[q] - '0'), 99);
    if (n >= 1 && n <= 38) {
      t.prec = n;
      t.scale = 0;
    }
  } else if (t.base == "decimal" || t.base == "numeric") {
    // SQL Server's decimal without a size is decimal(18,0). A size that is out of range, or a
    // scale above the precision, leaves these values standing. decimal(5) gives 5 and scale 0,
    // since the second number starts at zero.
    t.prec = 18;
    t.scale = 0;
    size_t p = decl.find('(', e);
    if (p != std::string_view::npos) {
      int n[2] = {0, 0}, k = 0;
      for (size_t q = p + 1; q < decl.size() && decl[q] != ')' && k < 2; ++q) {
        if (decl[q] == ',') ++k;
        else if (decl[q] >= '0' && decl[q] <= '9') n[k] = std::min(n[k] * 10 + (decl[q] - '0'), 99);
      }
      if (n[0] >= 1 && n[0] <= 38 && n[1] <= n[0]) {
        t.prec = n[0];
        t.scale = n[1];
      }
    }
  }
  return t;
}

// SQL Server's precedence of types; the higher one wins where two meet. The bands matter as much
// as the order, since the tests below and SUM rely on them: 19 to 23 integers, 24 and 25 money, 26
// decimals, 27 and 28 floats, 29 and up dates. A type not listed ranks 0.
int rank(const std::string& b) {
  static const std::unordered_map<std::string, int> r = {
      {"datetime2", 31}, {"datetime", 30}, {"smalldatetime", 29}, {"date", 29}, {"float", 28}, {"real", 27},
      {"decimal", 26},   {"numeric", 26},  {"money", 25},         {"smallmoney", 24}, {"bigint", 23},
      {"int", 22},       {"integer", 22},  {"smallint", 21},      {"tinyint", 20}, {"bit", 19},
      {"ntext", 12},     {"text", 11},     {"uniqueidentifier", 10}, {"nvarchar", 9}, {"nchar", 8},
      {"varchar", 7},    {"char", 6}};
  auto it = r.find(b);
  return it == r.end() ? 0 : it->second;
}

bool int_family(const Ty& t) { return t.known && rank(t.base) >= 19 && rank(t.base) <= 23; }
bool date_family(const Ty& t) { return t.known && rank(t.base) >= 29; }
bool text_family(const Ty& t) { return t.known && is_text_type(t.base); }
bool decimal_family(const Ty& t) { return t.known && rank(t.base) == 26; }

// Precision and scale of a number as a decimal operand: integers and money converted as
// SQL Server converts them. False for other types and decimals of unknown size.
bool decimal_size(const Ty& t, int* p, int* s) {
  static const std::unordered_map<std::string, std::pair<int, int>> sizes = {
      {"bigint", {19, 0}}, {"int", {10, 0}}, {"integer", {10, 0}}, {"smallint", {5, 0}},
      {"tinyint", {3, 0}}, {"bit", {1, 0}},  {"money", {19, 4}},   {"smallmoney", {10, 4}}};
  if (!t.known) return false;
  // An integer literal counts with its own digits, so 5 is a decimal(1,0) here and not the
  // decimal(10,0) of an int column. Without this the results of arithmetic with literals would get
  // more precision, and for a quotient more scale, than SQL Server gives.
  if (decimal_family(t) || (int_literal_base(t.base) && t.prec > 0)) {
    *p = t.prec;
    *s = t.scale;
    return t.prec > 0;
  }
  auto it = sizes.find(t.base);
  if (it == sizes.end()) return false;
  *p = it->second.first;
  *s = it->second.second;
  return true;
}

// SQL Server's precision and scale of a decimal result of a op b (op '|': the union of CASE
// branches); precision beyond 38 takes scale away as SQL Server does.
void decimal_result(char op, const Ty& a, const Ty& b, Ty* r) {
  // r comes in as the operand of higher rank and leaves with the size of the result. decimal(10,2)
  // / decimal(5,1): scale max(6, 2+5+1) = 8, precision 10-2+1+8 = 17. When r is no decimal or an
  // operand's size is unknown, any size it carried is cleared, so 1 + 2 is a plain int and no
  // longer an int of one digit.
  int p1, s1, p2, s2;
  if (!decimal_family(*r) || !decimal_size(a, &p1, &s1) || !decimal_size(b, &p2, &s2)) {
    if (r->known) r->prec = r->scale = -1;
    return;
  }
  int p, s;
  const int whole = std::max(p1 - s1, p2 - s2);
  switch (op) {
    case '*': p = p1 + p2 + 1; s = s1 + s2; break;
    case '/': s = std::max(6, s1 + p2 + 1); p = p1 - s1 + s2 + s; break;
    case '%': s = std::max(s1, s2); p = std::min(p1 - s1, p2 - s2) + s; break;
    case '+': case '-': s = std::max(s1, s2); p = whole + s + 1; break;
    default: s = std::max(s1, s2); p = whole + s; break;
  }
  // Digits before the point are kept in preference to the scale. decimal(25,10) * decimal(20,10)
  // would be (46,20); 26 whole digits leave 12, so (38,12). decimal(30,10) * decimal(20,5) would
  // be (51,15); with 36 whole digits the scale stops at 6. For sums and branches the scale gets
  // what whole leaves of 38.
  if (p > 38) {
    const int integral = p - s;
    if (op == '*' || op == '/') s = integral < 32 ? std::min(s, 38 - integral) : s > 6 ? 6 : s;
    else s = std::max(38 - whole, 0);
    p = 38;
  }
  r->prec = p;
  r->scale = std::max(s, 0);
}

Ty deferred_ty() {
  Ty t;
  t.deferred = true;
  return t;
}

// The type of higher precedence; texts joined keep the longer length.
Ty higher(const Ty& a, const Ty& b) {
  // The order of the tests counts. A deferred side makes the result deferred, since a column's
  // type could still win; a NULL then yields to the other side; after that one unknown side makes
  // the result unknown.
  if (a.deferred || b.deferred) return deferred_ty();
  if (a.null) return b;
  if (b.null) return a;
  if (!a.known || !b.known) return {};
  if (text_family(a) && text_family(b)) {
    Ty r = rank(a.base) >= rank(b.base) ? a : b;
    // varchar(10) with nvarchar(4) gives nvarchar(10): the base of higher rank and the greater
    // length. A max on either side wins, although it is stored as 0 and would lose in the
    // comparison of numbers.
    r.len = (a.len == 0 || b.len == 0) ? 0 : std::max(a.len, b.len);
    return r;
  }
  Ty r = rank(a.base) >= rank(b.base) ? a : b;
  decimal_result('|', a, b, &r);
  return r;
}

// The tables of a FROM text with their aliases (empty: none), in order;
// derived tables in parentheses are left out.
std::vector<std::pair<std::string, std::string>> from_tables(std::string_view from) {
  // Works on translated SQL text, not on nodes, because TypeEval has nothing but the text of a
  // source. "a AS x JOIN b ON x.id = b.id" splits into words and gives (a, x) and (b, no alias);
  // the operators between them are skipped.
  std::vector<std::string> words;  // names (a dotted path is one), "(" ... ")" as "()", "," as ","
  size_t i = 0;
  auto name_char = [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || c == '#' || c == '@' ||
           static_cast<unsigned char>(c) >= 0x80;
  };
  while (i < from.size()) {
    const char c = from[i];
    if (c == '(') {
      // A parenthesised part is reduced to one word, so tables inside it are not mistaken for
      // tables of this level.
      int depth = 0;
      for (; i < from.size(); ++i) {
        if (from[i] == '(') ++depth;
        else if (from[i] == ')' && --depth == 0) break;
      }
      ++i;
      words.emplace_back("()");
    } else if (c == ',') {
      words.emplace_back(",");
      ++i;
    } else if (c == '\'') {
      for (++i; i < from.size() && from[i] != '\''; ++i) {}
      ++i;
      words.emplace_back("''");
    } else if (name_char(c) || c == '"' || c == '[') {
      std::string w;
      while (i < from.size() && (name_char(from[i]) || from[i] == '.' || from[i] == '"' || from[i] == '[' ||
                                 from[i] == ']')) {
        w += from[i++];
      }
      words.push_back(w);
    } else {
      ++i;
    }
  }
  std::vector<std::pair<std::string, std::string>> out;
  for (size_t k = 0; k < words.size(); ++k) {
    // A table name can stand at the start, after a comma or after JOIN. Words elsewhere, such as
    // the columns of an ON condition, are passed over.
    const bool starts = k == 0 || words[k - 1] == "," || upper(words[k - 1]) == "JOIN";
    if (!starts || words[k] == "()" || words[k] == "," || keyword_text(words[k])) continue;
    std::string alias;
    size_t a = k + 1;
    if (a < words.size() && upper(words[a]) == "AS") ++a;
    // A keyword here belongs to the join or to its condition, so in "b ON ..." or "b LEFT JOIN
    // ..." the table simply has no alias.
    if (a < words.size() && words[a] != "," && words[a] != "()" && !keyword_text(words[a])) alias = words[a];
    out.emplace_back(words[k], alias);
  }
  return out;
}

// Works out type expressions by recursive descent. They are in prefix form: "/tint;tmoney;" reads
// the operator, then one operand, then the other. With a null probe the answer uses the text of
// the statement alone and columns come back deferred; the translator uses it so, and resolve() and
// column_type() give a probe.
struct TypeEval {
  const Translation& tr;
  const ProbeFn* probe;  // nullptr: columns are not known yet
  int depth = 0;         // derived tables looked into

  // Takes one expression off the front of e and leaves the rest for the caller, which reads its
  // next operand from there. So a case must consume all its parts before it returns, even when the
  // first one already decides the result; otherwise the next operand would be read from the middle
  // of this one.
  Ty run(std::string_view& e) {
    if (e.empty()) return {};
    const char c = e[0];
    e.remove_prefix(1);
    switch (c) {
      case '?': return {};
      case 'n': {
        Ty t;
        t.null = true;
        return t;
      }
      case 't': {
        size_t end = e.find(';');
        if (end == std::string_view::npos) end = e.size();
        Ty t = ty_of(e.substr(0, end));
        e.remove_prefix(std::min(end + 1, e.size()));
        return t;
      }
      case 'c': {
        // In "c2.0,4,t.id" the sources are 2 and then 0, and the path is the next 4 characters.
        // The length is needed because a quoted column name may itself contain commas, dots or
        // semicolons.
        size_t comma = e.find(',');
        std::string_view chain = e.substr(0, comma);
        e.remove_prefix(comma + 1);
        size_t comma2 = e.find(',');
        const size_t len = static_cast<size_t>(std::stoul(std::string(e.substr(0, comma2))));
        e.remove_prefix(comma2 + 1);
        std::string path(e.substr(0, len));
        e.remove_prefix(len);
        return column(chain, path);
      }
      case '+': case '-': case '*': case '/': case '%': {
        Ty a = run(e);
        Ty b = run(e);
        return arith(c, a, b);
      }
      case 's': {
        Ty a = run(e);
        if (a.deferred) return a;
        if (!a.known) return {};
        Ty r;
        r.known = true;
        // SUM of the small integer types is an int, bigint stays, smallmoney becomes money and
        // real becomes float. A text or a date cannot be summed and gives an unknown type. The
        // tests read the numbers of rank().
        const int k = rank(a.base);
        r.base = k == 23 ? "bigint" : (k >= 19 && k <= 22) ? "int" : (k == 24 || k == 25) ? "money"
               : k == 26 ? "decimal" : (k == 27 || k == 28) ? "float" : "";
        if (r.base.empty()) return {};
        // SQL Server gives the sum of a decimal the greatest precision, 38, and keeps the scale:
        // decimal(10,2) sums to decimal(38,2).
        if (k == 26 && a.prec > 0) {
          r.prec = 38;
          r.scale = a.scale;
        }
        return r;
      }
      case 'i': {
        // ISNULL has the type of its first argument, unlike COALESCE; the second counts only when
        // the first is an untyped NULL or unknown. Both are read before the choice, so that the
        // text behind them is reached.
        Ty a = run(e);
        Ty b = run(e);
        if (a.deferred) return a;
        if (a.null || !a.known) return b;
        return a;
      }
      case 'x': {
        size_t comma = e.find(',');
        const int n = std::stoi(std::string(e.substr(0, comma)));
        e.remove_prefix(comma + 1);
        // The result starts as a NULL, which any first type replaces: "x3,tint;ntmoney;" goes from
        // NULL to int, stays int at the NULL and ends as money. A branch of unknown type makes the
        // whole unknown, unless a deferred one leaves it to the database.
        Ty r;
        r.null = true;
        bool unknown = false;
        for (int k = 0; k < n; ++k) {
          Ty t = run(e);
          if (!t.known && !t.null && !t.deferred) unknown = true;
          r = higher(r, t);
        }
        if (unknown && !r.deferred) return {};
        return r;
      }
      default: return {};
    }
  }

  // The type of a op b. An untyped NULL takes the other side's type. Two texts can only be joined;
  // a text with a number gives the number's type, since it has the higher rank, and two dates have
  // a type under "-" alone.
  Ty arith(char op, const Ty& a, const Ty& b) {
    if (a.deferred || b.deferred) return deferred_ty();
    if (a.null && b.null) return a;
    if (a.null || b.null) return a.null ? b : a;
    if (!a.known || !b.known) return {};
    if (text_family(a) && text_family(b)) {
      if (op != '+') return {};
      Ty r;
      r.known = true;
      const bool national = a.base[0] == 'n' || b.base[0] == 'n';
      r.base = national ? "nvarchar" : "varchar";
      // varchar(10) + nvarchar(5) is nvarchar(15); a sum beyond the limit of the type stops there,
      // 4000 characters for the national types and 8000 for the others. A side of no known length
      // or of max makes the result max.
      const long cap = national ? 4000 : 8000;
      if (a.len <= 0 || b.len <= 0) r.len = 0;
      else r.len = a.len + b.len > cap ? cap : a.len + b.len;
      return r;
    }
    if (date_family(a) && date_family(b) && op != '-') return {};
    Ty r = rank(a.base) >= rank(b.base) ? a : b;
    if (text_family(r)) return {};
    decimal_result(op, a, b, &r);
    return r;
  }

  // Asks the database by preparing a SELECT of the column over the text of a source. The answer
  // comes from the first of these that has one: the declared type, a computed column of a derived
  // table, the kept type of a view's column. If the source as a whole does not prepare, its tables
  // are tried one by one.
  Ty column(std::string_view chain, const std::string& path) {
    if (!probe) return deferred_ty();
    // The innermost query comes first, so a name in a subquery is looked up in its own FROM clause
    // before the outer ones, as SQL does.
    while (!chain.empty()) {
      size_t dot = chain.find('.');
      const size_t i = static_cast<size_t>(std::stoul(std::string(chain.substr(0, dot))));
      chain.remove_prefix(dot == std::string_view::npos ? chain.size() : dot + 1);
      if (i >= tr.sources.size()) continue;
      std::string decl;
      // "#k": the table's column k
      const std::string sql = !path.empty() && path[0] == '#' ? path + " SELECT * FROM " + defaulted(tr.sources[i]) + " WHERE 0"
                                             : "SELECT " + path + " FROM " + defaulted(tr.sources[i]) + " WHERE 0";
      // The query prepares, so the name belongs to this source, and the search ends here even when
      // no type is found. Going on would give the column the type of an outer column of the same
      // name.
      if ((*probe)(sql, &decl)) {
        if (!decl.empty()) return ty_of(decl);
        Ty t = derived(i, path);
        if (t.known || path[0] == '#') return t;
        std::string_view name = path;
        if (size_t dot = name.rfind('.'); dot != std::string_view::npos) name.remove_prefix(dot + 1);
        if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
        const std::string v = view_column_type(tr.sources[i], name, *probe);
        return v.empty() ? Ty{} : ty_of(v);
      }
      // The whole source does not prepare (a view made before a table it
      // joins): the column's own table alone.
      if (path.empty() || path[0] == '#') continue;
      std::string qualifier, name = path;
      if (size_t dot = path.rfind('.'); dot != std::string::npos) {
        qualifier = upper(path.substr(0, dot));
        name = path.substr(dot + 1);
      }
      for (const auto& [table, alias] : from_tables(tr.sources[i])) {
        // A qualified name may use the table's alias or its name; tables that match neither are
        // left out. An unqualified name is tried on each table in order.
        if (!qualifier.empty() && qualifier != upper(alias) && qualifier != upper(table)) continue;
        if (!(*probe)("SELECT " + name + " FROM " + table + " WHERE 0", &decl)) continue;
        if (!decl.empty()) return ty_of(decl);
        const std::string v = view_column_type(table, name, *probe);
        return v.empty() ? Ty{} : ty_of(v);
      }
    }
    return {};
  }

  // A column without a declared type: a computed column of a derived table of source i.
  Ty derived(size_t i, std::string_view path) {
    // The type of a derived column can lead to columns of further derived tables, and each step
    // comes through here again. Beyond this depth the type is left unknown, so the recursion ends.
    if (depth > 32) return {};
    auto unquoted = [](std::string_view n) {
      return n.size() >= 2 && n.front() == '"' && n.back() == '"' ? upper(n.substr(1, n.size() - 2)) : upper(n);
    };
    std::string qualifier;
    std::string_view name = path;
    if (size_t dot = path.rfind('.'); dot != std::string_view::npos) {
      qualifier = unquoted(path.substr(0, dot));
      name = path.substr(dot + 1);
    }
    const std::string n = unquoted(name);
    // For SELECT q.total FROM (SELECT SUM(x) AS total FROM t) q, SQLite declares no type for
    // total. The entry (q, total) of the same source holds the type expression of SUM(x), and
    // evaluating it gives the answer. Its column references name their own sources, so they are
    // looked up inside the derived table.
    for (const DerivedColumn& d : tr.derived)
      if (static_cast<size_t>(d.source) == i && upper(d.name) == n && (qualifier.empty() || upper(d.qualifier) == qualifier)) {
        ++depth;
        Ty t = of(d.type);
        --depth;
        return t;
      }
    return {};
  }

  // Takes the view by value, so the caller's text is not consumed as it would be by run().
  Ty of(std::string_view e) { return run(e); }
};

// A variable exists during translation alone: value is the translated expression last assigned,
// and it is put in at each place where the variable is read. While set is false, the variable
// reads as NULL.
struct Var {
  std::string type;  // upper
  bool set = false;
  Frag value;
};

// What the statement's own select list passes up to the code that builds the statement. Subqueries
// get a null pointer instead, and by that or by outer being false an output parameter, INTO or FOR
// XML inside them is refused.
struct SelectCtx {
  bool outer = false;       // the statement's own select list: out params and hints
  std::vector<int> outs;
  std::vector<std::string> hints;
  std::vector<std::string> names;  // each item's name in the result (empty: none), with its hint
  bool for_xml = false;
  std::string into;         // SELECT ... INTO target (raw name)
  std::string aliases;      // table=alias;... of the FROM clause
};

struct CastType {
  std::string func;   // pv_int, ...
  std::string hint;   // SQL Server type name as written (lower case)
  Kind kind = Kind::Unknown;
  std::string extra;  // further arguments
};

// Translates one text and is then used up. The text becomes tokens, a tree and spans of nodes, one
// for each statement; the methods turn spans into Frags, and add_plain makes each finished Frag a
// Statement. Spans and node pointers refer into tree_, so it must not change meanwhile. Variables,
// sources and slots last for the whole text, which is why a DECLARE reaches later statements.
class Translator {
 public:
  Translation run(std::string_view text) {
    tokens_ = tokenize(text);
    // Counts the parameters of the whole text before anything is translated, including those in
    // statements that add no SQL of their own.
    for (const Token& t : tokens_)
      if (t.kind == Tk::Param) ++tr_.param_count;
    tree_ = build_tree(tokens_);
    for (Seq st : split_statements(tree_)) statement(st);
    return std::move(tr_);
  }
  // The statements of a text with where each begins and ends (in
  // characters) and its parameters.
  std::vector<BatchPart> parts(std::string_view text, std::wstring_view wide) {
    // Tokenises the UTF-8 text but cuts the pieces out of the wide one, with the token positions
    // as indexes into it. Both must be the same text.
    tokens_ = tokenize(text);
    tree_ = build_tree(tokens_);
    std::vector<BatchPart> out;
    const std::vector<Seq> statements = split_statements(tree_);
    for (size_t k = 0; k < statements.size(); ++k) {
      BatchPart p;
      const Seq st = statements[k];
      p.declaration = is_kw(st[0], "DECLARE") || is_kw(st[0], "SET");
      const size_t from = st[0].tok.pos;
      // It ends at the next ";" or where the next statement begins (no ";"
      // stands inside parentheses).
      size_t to = k + 1 < statements.size() ? statements[k + 1][0].tok.pos : wide.size();
      // The first ";" lowers to, and later ones then fail the test against it, so the piece ends
      // at the first one behind its start.
      for (const Token& t : tokens_)
        if (t.pos > from && t.pos < to && t.kind == Tk::Op && t.text == ";") to = t.pos;
      p.text = std::wstring(wide.substr(from, to - from));
      while (!p.text.empty() && std::iswspace(static_cast<wint_t>(p.text.back()))) p.text.pop_back();
      p.first_param = -1;
      // Parameters are numbered through the whole text. In "UPDATE t SET a = ?; DELETE FROM t
      // WHERE b = ? AND c = ?" the second statement has first_param 1 and param_count 2.
      int before = 0;
      for (const Token& t : tokens_) {
        if (t.kind != Tk::Param) continue;
        if (t.pos < from) ++before;
        else if (t.pos < to) ++p.param_count;
      }
      p.first_param = before;
      out.push_back(std::move(p));
    }
    return out;
  }
  // The statements of a text other than DECLARE and SET.
  size_t count(std::string_view text) {
    tokens_ = tokenize(text);
    tree_ = build_tree(tokens_);
    size_t n = 0;
    for (Seq st : split_statements(tree_))
      if (!is_kw(st[0], "DECLARE") && !is_kw(st[0], "SET")) ++n;
    return n;
  }

 private:
  // ---- statements ----

  static bool starts_statement(const Node& n) {
    // Asked only where a DECLARE or SET may end without a ";"; elsewhere such a word does not cut
    // a statement.
    static const std::unordered_set<std::string> k = {"SELECT", "UPDATE", "DELETE", "INSERT", "IF",
                                                      "DROP",   "CREATE", "DECLARE", "SET"};
    return is_word(n) && k.count(upper(n.tok.text));
  }

  // Cuts at ";" and drops empty pieces, so the spans returned have at least one node and callers
  // may look at s[0]. "DECLARE @a INT SET @a = 1 SELECT @a" gives three statements without any
  // ";".
  std::vector<Seq> split_statements(const std::vector<Node>& nodes) {
    std::vector<Seq> r;
    Seq all(nodes);
    size_t start = 0;
    auto flush = [&](size_t end) {
      if (end > start) r.push_back(all.subspan(start, end - start));
      start = end;
    };
    for (size_t i = 0; i < all.size(); ++i) {
      if (is_op(all[i], ";")) {
        flush(i);
        start = i + 1;
        continue;
      }
      // DECLARE and SET end where the next statement begins.
      if (i > start && (is_kw(all[start], "DECLARE") || is_kw(all[start], "SET")) && starts_statement(all[i]))
        flush(i);
    }
    flush(all.size());
    return r;
  }

  // Chooses the handler by the first word. A parenthesis at the start is taken as a query, as in
  // "(SELECT ...) UNION (SELECT ...)". A statement with no translation is refused by fail and
  // never passed on as it stands.
  void statement(Seq s) {
    const Node& first = s[0];
    const std::string w = is_word(first) ? upper(first.tok.text) : "";
    if (w == "SELECT" || first.group) {
      query_statement(s);
    } else if (w == "DECLARE") {
      declare(s);
    } else if (w == "SET") {
      set(s);
    } else if (w == "IF") {
      if_statement(s);
    } else if (w == "UPDATE") {
      // The scan sees the top level alone, so a FROM inside a parenthesised subquery of the
      // statement is accepted.
      for (size_t i = 1; i < s.size(); ++i)
        if (is_kw(s[i], "FROM")) fail("UPDATE ... FROM", s[i].tok.pos);
      update(s);
    } else if (w == "DELETE") {
      Frag f;
      f.put("DELETE FROM");
      size_t i = 1;
      if (i < s.size() && is_kw(s[i], "FROM")) ++i;
      for (size_t k = i; k < s.size(); ++k)
        if (is_kw(s[k], "FROM")) fail("DELETE ... FROM ... FROM", s[k].tok.pos);
      size_t end = i;
      while (end < s.size() && !is_kw(s[end], "WHERE")) ++end;
      const std::string saved = chain_;
      // The table becomes the source of the names in the WHERE clause, so that their types can be
      // asked for. The previous chain is put back afterwards, or later statements would look their
      // names up in this table.
      chain_ = std::to_string(add_source(path(s.subspan(i, end - i)).sql));
      f.put(expr(s.subspan(i)));
      chain_ = saved;
      add_plain(std::move(f));
    } else if (w == "INSERT") {
      insert(s);
    } else if (w == "DROP") {
      // drop() fills this for a view and leaves it alone for a table. It is cleared first so that
      // the name from an earlier DROP VIEW in the same text does not count for this statement.
      dropped_view_.clear();
      add_plain(drop(s));
      if (!dropped_view_.empty()) forget_view_types(quote_text(dropped_view_));
    } else if (w == "CREATE") {
      create(s);
    } else if (w == "WITH") {
      fail("common table expression (WITH)", first.tok.pos);
    } else {
      fail("statement '" + (first.group ? std::string("(") : first.tok.text) + "'", first.tok.pos);
    }
  }

  // Adds a finished piece to the result as one statement. Callers that mark it further, with
  // branch or own_rows, do so through statements.back() right after this call.
  void add_plain(Frag f, std::vector<std::string> hints = {}) {
    Statement st;
    st.sql = std::move(f.sql);
    st.binds = std::move(f.binds);
    st.column_hints = std::move(hints);
    // The flag was set while this statement's expressions were translated. It is taken and cleared
    // here so that it does not pass to the next statement.
    st.catalog = catalog_;
    catalog_ = false;
    if (st.sql.find(kSlotOpen) != std::string::npos) {  // the statement's own slots, numbered from 0
      // Slots are numbered through the whole text but each statement carries its own. Markers 5,
      // 7, 5 become 0, 1, 0 and the statement gets copies of slots 5 and 7. Two markers of one
      // slot keep sharing it, which ISNULL needs. Slots made for text that was thrown away are not
      // copied.
      std::unordered_map<size_t, size_t> local;
      st.sql = fill_slots(st.sql, [&](std::string_view def, size_t n) {
        auto [it, added] = local.emplace(n, st.slots.size());
        if (added) st.slots.push_back(slots_[n]);
        return slot_marker(def, it->second);
      });
    }
    tr_.statements.push_back(std::move(st));
  }

  // ---- types and slots ----

  int add_source(std::string sql) {
    // Type expressions refer to sources by this index, so entries are only added, never removed or
    // moved.
    tr_.sources.push_back(std::move(sql));
    return static_cast<int>(tr_.sources.size()) - 1;
  }
  // Writes a reference for TypeEval: chain "2.0" and path t.id give "c2.0,4,t.id". Outside of any
  // table there is nothing to look the name up in, and the type is unknown.
  std::string col_type(const std::string& path_sql) const {
    if (chain_.empty()) return "?";
    return "c" + chain_ + "," + std::to_string(path_sql.size()) + "," + path_sql;
  }
  static std::string lit(std::string_view decl) { return "t" + std::string(decl) + ";"; }
  // A type that goes into a larger expression must take up its place there. An empty one would
  // make TypeEval read the following operand in its stead, so it is written as "?".
  static std::string known(const std::string& t) { return t.empty() ? "?" : t; }
  // Evaluates without a database. A deferred answer tells the caller that the choice depends on a
  // column and has to be left to a slot.
  Ty static_type(const std::string& t) { return TypeEval{tr_, nullptr}.of(known(t)); }
  std::string add_slot(Slot sl, std::string_view def) {
    slots_.push_back(std::move(sl));
    return slot_marker(def, slots_.size() - 1);
  }

  // "/": as integers between integer expressions, else as decimals (money and decimals may be
  // stored as whole numbers); decided by the database when it depends on its columns.
  // A decimal quotient is cut to SQL Server's scale for it (a third argument of pv_div).
  Frag division(const Frag& a, const Frag& b) {
    const Ty ta = static_type(a.type), tb = static_type(b.type);
    const std::string type = "/" + known(a.type) + known(b.type);
    std::string fn = "pv_div";
    if (int_family(ta) && int_family(tb)) {
      fn = "pv_idiv";
    } else if ((ta.deferred || tb.deferred) && !(ta.known && !int_family(ta)) && !(tb.known && !int_family(tb))) {
      Slot sl;
      sl.kind = '/';
      sl.type = known(a.type);
      sl.type2 = known(b.type);
      fn = add_slot(std::move(sl), "pv_div");
    }
    std::string scale;
    // decimal(10,2) / decimal(5,1) gets ",8" as the third argument. When the size depends on
    // columns, a second slot decides it, empty by default. The two slots agree: if the function
    // turns out to be pv_idiv, both sides are integers, the quotient is no decimal and no third
    // argument appears.
    if (fn != "pv_idiv") {
      const Ty t = static_type(type);
      if (t.deferred) {
        Slot sl;
        sl.kind = 'e';
        sl.type = type;
        scale = add_slot(std::move(sl), "");
      } else if (decimal_family(t) && t.scale >= 0) {
        scale = "," + std::to_string(t.scale);
      }
    }
    Frag r;
    r.put(fn + "(");
    r.put(a);
    r.put(",");
    r.put(b);
    r.sql += scale;
    r.put(")");
    r.type = type;
    return r;
  }

  // A text expression that is not a column compares under the database's collation, as on
  // SQL Server an expression keeps its columns' collation and a literal takes the database's.
  Frag collated(Frag f, Seq src, bool* given = nullptr) {
    // Columns keep the collation they were declared with, and operands that are no texts are
    // returned as they came. given is set when a COLLATE, or a slot that may become one, was
    // added, and is otherwise not touched.
    if (plain_column(src)) return f;
    const Ty t = static_type(f.type);
    std::string tail;
    if (t.deferred) {
      Slot sl;
      sl.kind = 'C';
      sl.type = known(f.type);
      tail = add_slot(std::move(sl), "");
    } else if (text_family(t)) {
      tail = std::string(" COLLATE ") + kCollation;
    } else {
      return f;
    }
    Frag r;
    // COLLATE binds tighter than any operator in SQLite: without the parentheses a || b COLLATE c
    // would give the collation to b alone.
    r.put("(");
    r.put(f);
    r.put(")");
    r.sql += tail;
    r.type = std::move(f.type);
    if (given) *given = true;
    return r;
  }

  // Whether the operand after the comparison at j is a column.
  static bool column_after(Seq s, size_t j) {
    // In "= t.name AND ..." a column follows; in "= t.name + 'x'" or "= f(x)" it does not, because
    // the name is then just a part of an operand. The scan only looks ahead and translates
    // nothing.
    auto name = [&](size_t x) {
      return x < s.size() && !s[x].group && (s[x].tok.kind == Tk::Word || s[x].tok.kind == Tk::Quoted) && !is_keyword(s[x]);
    };
    size_t k = j + 1;
    if (!name(k)) return false;
    ++k;
    while (k + 1 < s.size() && is_op(s[k], ".") && name(k + 1)) k += 2;
    return k == s.size() || (!s[k].group && !arith(s[k]) && !is_op(s[k], "."));
  }

  // Whether a run of nodes is a name of a column (or an alias), optionally qualified.
  static bool plain_column(Seq s) {
    // Names at the even places and dots at the odd ones: name, or t.name. The odd count refuses a
    // run that ends in a dot.
    if (s.empty()) return false;
    for (size_t k = 0; k < s.size(); ++k) {
      const bool ok = k % 2 ? is_op(s[k], ".")
                            : !s[k].group && (s[k].tok.kind == Tk::Word || s[k].tok.kind == Tk::Quoted) && !is_keyword(s[k]);
      if (!ok) return false;
    }
    return s.size() % 2 == 1;
  }

  // A date literal that meets an operand of type `other`: a date against a date, else text.
  Frag date_choice(const std::string& date, const Node& literal, const std::string& other, bool default_date) {
    // '20240131' compared with a datetime column must become '2024-01-31 00:00:00' to match the
    // stored form, but compared with a varchar column it must stay '20240131'. When the other type
    // is a column's, both texts go into a slot and resolve() picks one; when it is unknown,
    // default_date decides.
    Frag f;
    const std::string as_date = quote_text(date), as_text = quote_text(literal.tok.text);
    const std::string text_type = lit(std::string(literal.tok.national ? "nvarchar(" : "varchar(") +
                                      std::to_string(std::max<size_t>(literal.tok.text.size(), 1)) + ")");
    const Ty t = static_type(other);
    if (t.deferred) {
      Slot sl;
      sl.kind = 'd';
      sl.type = known(other);
      sl.alt = as_text;
      sl.alt2 = as_date;
      f.put(add_slot(std::move(sl), default_date ? as_date : as_text));
      // The type has to be given now, before the slot is decided, so it follows the default.
      f.type = default_date ? lit("datetime") : text_type;
      return f;
    }
    const bool as_d = t.known ? date_family(t) : default_date;
    f.put(as_d ? as_date : as_text);
    f.type = as_d ? lit("datetime") : text_type;
    return f;
  }

  // A value written into a column: bit columns keep 1 for any non-zero value, date columns the
  // stored form of a date given as text.
  Frag stored(const Frag& value, const std::string& column_type) {
    // Wraps a value in the conversion that its column needs. For columns of other or unknown types
    // the value goes in unchanged.
    const Ty t = static_type(column_type);
    Frag f;
    if (t.deferred) {
      Slot sl;
      sl.kind = 's';
      sl.type = column_type;
      // The default is a bare "(", and resolve() may put "pv_bit(" or "pv_datetime(" in its place.
      // The closing parenthesis below fits all three.
      f.put(add_slot(std::move(sl), "("));
    } else if (t.known && t.base == "bit") {
      f.put("pv_bit(");
    } else if (date_family(t)) {
      f.put("pv_datetime(");
    } else {
      return value;
    }
    f.put(value);
    f.put(")");
    f.type = value.type;
    return f;
  }

  // The type of the segment that starts after position j, if any.
  std::string next_type(Seq s, size_t j) {
    // Translates the operand on the right of a comparison just for its type and drops the SQL;
    // expr() translates it again when it gets there. The binds go with the dropped piece, so no
    // parameter is counted twice, and slots it made are left behind by add_plain.
    if (j + 1 >= s.size() || !operand_start(s, j + 1)) return "?";
    size_t k = segment_end(s, j + 1);
    Kind kk;
    return known(segment(s.subspan(j + 1, k - j - 1), &kk).type);
  }

  // The hint of a select item of type t.
  // A column of a FROM clause with derived tables may be one of their computed columns (typed
  // when the database declares none).
  static std::string hint_of(const std::string& t, Seq bare, bool derived_from = false) {
    // A plain column of a real table needs no hint, since the database reports its declared type.
    // Computed items get "type:int" when the text alone tells the type and "infer:" with the
    // expression when columns decide. An unknown type or a bare NULL gives no hint.
    bool path_only = !bare.empty() && !derived_from;
    for (size_t k = 0; k < bare.size() && path_only; ++k)
      path_only = k % 2 ? is_op(bare[k], ".")
                        : !bare[k].group && (bare[k].tok.kind == Tk::Word || bare[k].tok.kind == Tk::Quoted) &&
                              !is_keyword(bare[k]);
    if (path_only || t.empty() || t == "?" || t == "n") return {};
    if (t[0] == 't' && t.find(';') == t.size() - 1) return "type:" + t.substr(1, t.size() - 2);
    return "infer:" + t;
  }


  // Turns a query into one statement, in one of three shapes: FOR XML AUTO and SELECT ... INTO
  // wrap the translated query as a text argument of an SQL function, and any other query runs as
  // it is.
  void query_statement(Seq s) {
    SelectCtx ctx;
    ctx.outer = true;
    Frag f = query(s, &ctx);
    if (ctx.for_xml) {
      if (!ctx.outs.empty()) fail("FOR XML with output parameters", s[0].tok.pos);
      Frag x;
      x.put("SELECT x AS \"XML_F52E2B61-18A1-11d1-B105-00805F49916B\" FROM (SELECT pv_for_xml_auto(" +
            quote_text(defaulted(f.sql)) + ", " + quote_text(ctx.aliases));
      // The query is now inside a literal, where its "?" marks are not parameters of the outer
      // statement. So its values follow as further arguments, in the order of the marks. Its slots
      // were filled with their defaults for the same reason: resolve() does not reach into the
      // literal.
      for (int b : f.binds) {
        x.sql += ",";
        x.param(b);
      }
      x.sql += ") AS x) WHERE x IS NOT NULL";
      add_plain(std::move(x), {"type:ntext"});
      return;
    }
    if (!ctx.into.empty()) {
      if (!ctx.outs.empty()) fail("SELECT ... INTO with output parameters", s[0].tok.pos);
      Frag x;
      // The function does its work as the WHERE condition is evaluated, so running the INSERT runs
      // the query. A row would go into pv_sink only if the function returned NULL.
      x.put("INSERT INTO temp.pv_sink(x) SELECT 1 WHERE pv_select_into(" + quote_text(ctx.into) + ", " +
            quote_text(defaulted(f.sql)));
      for (int b : f.binds) {
        x.sql += ",";
        x.param(b);
      }
      x.sql += ") IS NULL";
      add_plain(std::move(x));
      return;
    }
    // When no item has a type to tell, the list is dropped; stars alone carry no information.
    bool any_hint = false;
    for (auto& h : ctx.hints) any_hint |= !h.empty() && h != kStarHint;
    if (!any_hint) ctx.hints.clear();
    if (!ctx.outs.empty()) {
      if (tr_.out_statement >= 0) fail("a second statement with output parameters", s[0].tok.pos);
      // The number the statement is about to get, so this has to stand before add_plain. One
      // statement of a text at most may have output parameters.
      tr_.out_statement = static_cast<int>(tr_.statements.size());
      tr_.out_params = ctx.outs;
    }
    add_plain(std::move(f), std::move(ctx.hints));
  }

  void declare(Seq s) {
    // Adds no statement. Each variable is kept with its type and, when given, its first value; a
    // later declaration of the same name replaces the earlier one. Names are compared in upper
    // case.
    for (Seq item : split_commas(s.subspan(1))) {
      if (item.empty() || item[0].group || item[0].tok.kind != Tk::Var) fail("DECLARE without a variable", s[0].tok.pos);
      Var v;
      size_t i = 1;
      if (i < item.size() && is_kw(item[i], "AS")) ++i;
      if (i >= item.size() || !is_word(item[i])) fail("DECLARE without a type", item[0].tok.pos);
      v.type = upper(item[i].tok.text);
      if (v.type == "TABLE" || v.type == "CURSOR") fail("DECLARE ... " + v.type, item[i].tok.pos);
      ++i;
      // The size, as in VARCHAR(50), is skipped and not kept, so a value is not cut to it.
      if (i < item.size() && item[i].group) ++i;
      if (i < item.size()) {
        if (!is_op(item[i], "=")) fail("DECLARE syntax", item[i].tok.pos);
        v.value = typed_value(v.type, expr(item.subspan(i + 1)));
        v.set = true;
      }
      vars_[upper(item[0].tok.text)] = std::move(v);
    }
  }

  static Kind var_kind(const std::string& type) {
    static const std::unordered_set<std::string> numbers = {"INT",   "INTEGER", "SMALLINT", "TINYINT", "BIGINT", "BIT",
                                                            "MONEY", "DECIMAL", "NUMERIC",  "FLOAT",   "REAL"};
    static const std::unordered_set<std::string> texts = {"VARCHAR", "NVARCHAR", "CHAR", "NCHAR"};
    if (numbers.count(type)) return Kind::Number;
    if (texts.count(type)) return Kind::Text;
    if (type == "DATETIME" || type == "DATE" || type == "SMALLDATETIME") return Kind::Date;
    return Kind::Unknown;
  }

  // Makes the value behave as its declared type at each place where it is put in: an INT given '5'
  // is read as pv_int('5'). Other types just get parentheses, which keep operators inside the
  // value from joining those around the variable.
  static Frag typed_value(const std::string& type, Frag value) {
    static const std::unordered_set<std::string> ints = {"INT", "INTEGER", "SMALLINT", "TINYINT", "BIGINT"};
    Frag f;
    if (ints.count(type)) {
      f.put("pv_int(");
      f.put(value);
      f.put(")");
    } else if (type == "BIT") {
      f.put("pv_bit(");
      f.put(value);
      f.put(")");
    } else if (type == "DATETIME" || type == "DATE" || type == "SMALLDATETIME") {
      f.put("pv_datetime(");
      f.put(value);
      f.put(")");
    } else if (type == "MONEY") {
      f.put("pv_money(");
      f.put(value);
      f.put(")");
    } else {
      f.put("(");
      f.put(value);
      f.put(")");
    }
    return f;
  }

  void set(Seq s) {
    // SET has three uses here: session options, which add nothing, the isolation level, which adds
    // a statement without SQL, and variables, which change what later statements are given.
    if (s.size() >= 2 && is_word(s[1])) {
      static const std::unordered_set<std::string> options = {"NOCOUNT", "ANSI_NULLS", "ANSI_WARNINGS",
                                                              "QUOTED_IDENTIFIER", "ARITHABORT", "XACT_ABORT"};
      if (options.count(upper(s[1].tok.text))) return;  // session options: nothing to do
      if (is_kw(s[1], "TRANSACTION")) {
        std::string level;
        // The words are joined with single spaces, so the spacing of the original does not matter.
        // A level that is not in the table is refused instead of being ignored.
        for (size_t k = 2; k < s.size(); ++k) level += (level.empty() ? "" : " ") + upper(s[k].tok.text);
        static const std::map<std::string, long> levels = {
            {"ISOLATION LEVEL READ UNCOMMITTED", 256}, {"ISOLATION LEVEL READ COMMITTED", 4096},
            {"ISOLATION LEVEL REPEATABLE READ", 65536}, {"ISOLATION LEVEL SNAPSHOT", 1048576},
            {"ISOLATION LEVEL SERIALIZABLE", 1048576}};
        auto it = levels.find(level);
        if (it == levels.end()) fail("SET TRANSACTION " + level, s[1].tok.pos);
        Statement st;
        st.isolation = it->second;
        tr_.statements.push_back(std::move(st));
        return;
      }
      fail("SET " + s[1].tok.text, s[1].tok.pos);
    }
    if (s.size() < 3 || s[1].group || s[1].tok.kind != Tk::Var || !is_op(s[2], "="))
      fail("SET syntax", s[0].tok.pos);
    auto it = vars_.find(upper(s[1].tok.text));
    if (it == vars_.end()) fail("undeclared variable " + s[1].tok.text, s[1].tok.pos);
    // The right side is translated while the variable still has its old value, which becomes part
    // of the new one: after DECLARE @a INT = 1, SET @a = @a + 1 gives pv_int(pv_int(1) + 1). A
    // parameter in the value is bound again at each use.
    it->second.value = typed_value(it->second.type, expr(s.subspan(3)));
    it->second.set = true;
  }

  void if_statement(Seq s) {
    size_t body = 0, else_at = 0;
    static const std::unordered_set<std::string> starts = {"SELECT", "DROP", "UPDATE", "DELETE", "INSERT",
                                                           "BEGIN",  "SET",  "RETURN", "PRINT",  "EXEC",
                                                           "EXECUTE", "DECLARE", "CREATE", "RAISERROR"};
    for (size_t i = 1; i < s.size(); ++i)
      if (is_word(s[i]) && starts.count(upper(s[i].tok.text))) {
        body = i;
        break;
      }
    // The condition runs from IF to the first word that begins a statement; a SELECT inside EXISTS
    // (...) is in a group and is not seen. body 0 means no statement was found, and 1 that there
    // is no condition before it.
    if (body == 0 || body == 1) fail("IF without a statement", s[0].tok.pos);
    for (size_t i = body; i < s.size(); ++i)
      if (is_kw(s[i], "ELSE")) {
        else_at = i;
        break;
      }
    Seq cond_nodes = s.subspan(1, body - 1);
    Seq then_nodes = s.subspan(body, (else_at ? else_at : s.size()) - body);
    const std::string bw = upper(s[body].tok.text);
    if (bw == "SELECT") {
      // The test, then the branch it chooses: a branch not taken gives no result at all.
      Frag test;
      // Gives a row with 1 or 0; CASE turns a condition that is NULL into 0, as an IF takes it.
      // The statements that follow are marked as the branches of this test.
      test.put("SELECT CASE WHEN");
      test.put(expr(cond_nodes));
      test.put("THEN 1 ELSE 0 END");
      add_plain(std::move(test));
      tr_.statements.back().branch = Branch::test;
      query_statement(then_nodes);
      // Marks the statement that query_statement has just added. That works because it adds
      // exactly one in each of its three shapes.
      tr_.statements.back().branch = Branch::then_part;
      if (else_at) {
        Seq else_nodes = s.subspan(else_at + 1);
        if (else_nodes.empty() || !is_kw(else_nodes[0], "SELECT")) fail("IF ... ELSE with this statement", s[else_at].tok.pos);
        query_statement(else_nodes);
        tr_.statements.back().branch = Branch::else_part;
      }
      return;
    }
    if (bw == "DROP" && !else_at) {
      // if object_id('tempdb..X') is not null drop table X
      std::string checked = object_id_test(cond_nodes);
      // The one form of IF before DROP that is translated: the table tested and the table dropped
      // must have the same name, and then DROP TABLE IF EXISTS says the same. With two different
      // names the condition would be lost, so that is refused.
      if (!checked.empty() && then_nodes.size() == 3 && is_kw(then_nodes[1], "TABLE")) {
        std::string dropped = raw_name(then_nodes[2]);
        if (!dropped.empty() && upper(dropped) == upper(checked)) {
          Frag f;
          f.put("DROP TABLE IF EXISTS " + quote_name(dropped));
          add_plain(std::move(f));
          return;
        }
      }
      if (then_nodes.size() >= 2 && is_kw(then_nodes[1], "VIEW")) fail("IF ... DROP VIEW", s[0].tok.pos);
      fail("IF with this condition before DROP TABLE", s[0].tok.pos);
    }
    fail("IF ... " + s[body].tok.text, s[body].tok.pos);
  }

  // The table name tested by "object_id('...') IS NOT NULL", or empty.
  static std::string object_id_test(Seq c) {
    // The condition must consist of exactly these five nodes, with one literal in the parentheses;
    // anything added to it gives an empty name. From 'tempdb..#x' the prefix is taken off and #x
    // is left, as the DROP names it.
    if (c.size() != 5 || !is_kw(c[0], "OBJECT_ID") || !c[1].group || c[1].kids.size() != 1 ||
        c[1].kids[0].tok.kind != Tk::String || !is_kw(c[2], "IS") || !is_kw(c[3], "NOT") || !is_kw(c[4], "NULL"))
      return {};
    std::string n = c[1].kids[0].tok.text;
    for (std::string_view prefix : {"tempdb..", "tempdb.dbo.", "dbo."})
      if (upper(n).rfind(upper(std::string(prefix)), 0) == 0) n = n.substr(prefix.size());
    return n;
  }

  static std::string raw_name(const Node& n) {
    if (n.group) return {};
    if (n.tok.kind == Tk::Temp || n.tok.kind == Tk::Quoted || n.tok.kind == Tk::Word) return n.tok.text;
    return {};
  }

  // Translates DROP TABLE or DROP VIEW of one name, with or without IF EXISTS. For a view the name
  // is also left in dropped_view_, from which statement() adds the clean-up of its kept column
  // types.
  Frag drop(Seq s) {
    const bool view = s.size() >= 2 && is_kw(s[1], "VIEW");
    if (s.size() < 3 || (!view && !is_kw(s[1], "TABLE"))) fail("DROP other than DROP TABLE or VIEW", s[0].tok.pos);
    const std::string what = view ? "VIEW" : "TABLE";
    Frag f;
    f.put("DROP " + what);
    size_t i = 2;
    if (s.size() >= 5 && is_kw(s[2], "IF") && is_kw(s[3], "EXISTS")) {
      f.put("IF EXISTS");
      i = 4;
    }
    std::vector<Seq> names = split_commas(s.subspan(i));
    if (names.size() != 1) fail("DROP " + what + " of several " + (view ? "views" : "tables"), s[0].tok.pos);
    Frag name = path(names[0]);
    f.put(name);
    if (view) dropped_view_ = view_key(name.sql);
    return f;
  }

  void create(Seq s) {
    if (s.size() >= 2 && is_kw(s[1], "VIEW")) return create_view(s);
    // INDEX may be the second, third or fourth word, as UNIQUE and CLUSTERED can come before it.
    // create_index checks what stands between.
    for (size_t i = 1; i < s.size() && i < 4; ++i)
      if (is_kw(s[i], "INDEX")) return create_index(s, i);
    if (s.size() < 4 || !is_kw(s[1], "TABLE")) fail("CREATE other than CREATE TABLE, VIEW or INDEX", s[0].tok.pos);
    Frag f;
    const Node& name = s[2];
    // #t becomes a temporary table, which in SQLite only its own connection sees. ##t is meant to
    // be shared between connections, so it is created as an ordinary table.
    const bool local_temp = !name.group && name.tok.kind == Tk::Temp && name.tok.text.rfind("##", 0) != 0;
    f.put(local_temp ? "CREATE TEMP TABLE" : "CREATE TABLE");
    f.put(path(s.subspan(2, 1)));
    for (size_t i = 3; i < s.size(); ++i)
      f.put(i == 3 && s[i].group ? columns(s[i], name.group ? std::string() : name.tok.text) : raw(s[i]));
    add_plain(std::move(f));
  }

  // CREATE [UNIQUE] [CLUSTERED | NONCLUSTERED] INDEX name ON table (column [ASC | DESC], ...):
  // an index of the table's columns, which keep their collation; no INCLUDE, WHERE or WITH.
  void create_index(Seq s, size_t at) {
    bool unique = false;
    for (size_t i = 1; i < at; ++i) {
      if (is_kw(s[i], "UNIQUE")) unique = true;
      else if (!is_kw(s[i], "CLUSTERED") && !is_kw(s[i], "NONCLUSTERED")) fail("CREATE ... INDEX", s[i].tok.pos);
    }
    size_t on = at + 1;
    while (on < s.size() && !is_kw(s[on], "ON")) ++on;
    // Exactly one node must stand between INDEX and ON, the name of the index.
    if (on != at + 2 || s[at + 1].group) fail("CREATE INDEX without a name", s[0].tok.pos);
    if (on + 2 >= s.size() || !s.back().group || s.back().subquery)
      fail("CREATE INDEX without a table and its columns", s[0].tok.pos);
    const size_t table_end = s.size() - 1;
    // The last group is taken to be the column list. If another group comes before it, the last
    // one belongs to something like INCLUDE (...), and taking it for the columns would index the
    // wrong ones.
    for (size_t i = on + 1; i < table_end; ++i)
      if (s[i].group) fail("CREATE INDEX ... INCLUDE, WHERE or WITH", s[i].tok.pos);
    std::string list = "(";
    for (Seq c : split_commas(s.back().kids)) {
      if (c.empty() || c.size() > 2 || c[0].group || !(c[0].tok.kind == Tk::Word || c[0].tok.kind == Tk::Quoted) ||
          (c.size() == 2 && !is_kw(c[1], "ASC") && !is_kw(c[1], "DESC")))
        fail("column list of CREATE INDEX", s.back().tok.pos);
      if (list.size() > 1) list += ",";
      list += quote_name(c[0].tok.text);
      if (c.size() == 2) list += is_kw(c[1], "DESC") ? " DESC" : " ASC";
    }
    if (list.size() == 1) fail("CREATE INDEX of no column", s.back().tok.pos);
    Frag f;
    f.put(unique ? "CREATE UNIQUE INDEX" : "CREATE INDEX");
    f.put(path(s.subspan(at + 1, 1)));
    f.put("ON");
    f.put(path(s.subspan(on + 1, table_end - on - 1)));
    f.put(list + ")");
    add_plain(std::move(f));
  }

  // CREATE VIEW name [(column, ...)] AS query: the query translated as any other; it takes no
  // parameters, output parameters, INTO or FOR XML, and no WITH options.
  void create_view(Seq s) {
    // The checks come before the SQL is built, so a refusal names the construct. What follows AS
    // is translated by query() like any other query, with a context that collects the types and
    // names of the columns.
    size_t as = 2;
    while (as < s.size() && !is_kw(s[as], "AS")) {
      if (is_kw(s[as], "WITH")) fail("CREATE VIEW ... WITH", s[as].tok.pos);
      ++as;
    }
    if (as == s.size() || as + 1 == s.size()) fail("CREATE VIEW without AS and a query", s[0].tok.pos);
    size_t name_end = as;
    const Node* columns = nullptr;
    // A parenthesis right before AS is the column list; the name then ends one node earlier.
    if (s[as - 1].group && !s[as - 1].subquery) columns = &s[--name_end];
    if (name_end == 2) fail("CREATE VIEW without a name", s[0].tok.pos);
    Seq body = s.subspan(as + 1);
    for (size_t i = 0; i + 1 < body.size(); ++i)
      if (is_kw(body[i], "WITH") && is_kw(body[i + 1], "CHECK")) fail("CREATE VIEW ... WITH CHECK OPTION", body[i].tok.pos);
    if (!is_kw(body[0], "SELECT") && !(body[0].group && body[0].subquery)) fail("CREATE VIEW of no query", body[0].tok.pos);
    for (size_t i = 2; i < name_end; ++i)
      if (!s[i].group && s[i].tok.kind == Tk::Temp) fail("temporary view", s[i].tok.pos);
    Frag f;
    f.put("CREATE VIEW");
    const std::string name_sql = path(s.subspan(2, name_end - 2)).sql;
    f.put(name_sql);
    if (columns) {
      std::string list = "(";
      for (Seq c : split_commas(columns->kids)) {
        if (c.size() != 1 || c[0].group || !(c[0].tok.kind == Tk::Word || c[0].tok.kind == Tk::Quoted))
          fail("column list of CREATE VIEW", columns->tok.pos);
        if (list.size() > 1) list += ",";
        list += quote_name(c[0].tok.text);
      }
      f.put(list + ")");
    }
    f.put("AS");
    SelectCtx ctx;
    ctx.outer = true;
    Frag q = query(body, &ctx);
    if (!ctx.outs.empty()) fail("output parameter in CREATE VIEW", body[0].tok.pos);
    if (!ctx.into.empty()) fail("SELECT ... INTO in CREATE VIEW", body[0].tok.pos);
    if (ctx.for_xml) fail("FOR XML in CREATE VIEW", body[0].tok.pos);
    if (!q.binds.empty()) fail("parameter in CREATE VIEW", body[0].tok.pos);
    f.put(q);
    add_plain(std::move(f));
    // The types of its computed columns, which SQLite does not declare, kept for its readers.
    std::vector<std::string> names;
    if (columns)
      for (Seq c : split_commas(columns->kids)) names.push_back(c[0].tok.text);
    else
      names = ctx.names;
    // The old rows go first, so the types of an earlier view of this name cannot stay. Then each
    // computed column whose hint and name are known gets a row, written after the view exists so
    // that its type can be worked out from the database.
    const std::string view = quote_text(view_key(name_sql));
    forget_view_types(view);
    for (size_t k = 0; k < ctx.hints.size() && k < names.size(); ++k) {
      const std::string& hint = ctx.hints[k];
      // A star stands for an unknown number of columns. With a column list names are matched to
      // items by position, which is lost from here on. Without one, each item brings its own name
      // and later items still match.
      if (hint == kStarHint && columns) break;  // the columns after a star are not known by position
      if (hint.empty() || hint == kStarHint || names[k].empty()) continue;
      // The hint is resolved to a type when the statement runs; if that fails, the default NULL is
      // stored and probe_on reports no type for the column.
      Slot sl;
      sl.kind = 'T';
      sl.type = hint;
      Frag row;
      row.put("INSERT OR REPLACE INTO main.pv_view_column VALUES (" + view + "," + quote_text(names[k]) + "," +
              add_slot(std::move(sl), "NULL") + ")");
      add_plain(std::move(row));
      tr_.statements.back().own_rows = true;
    }
  }

  // The name a view's column types are kept under: its own, without schema and quotes.
  static std::string view_key(const std::string& name_sql) {
    // path() has already dropped dbo and quoted the name where needed. "my view" in quotes gives
    // my view, and x.v gives v. CREATE VIEW and DROP VIEW both use this, so their keys agree.
    std::string_view n = name_sql;
    while (!n.empty() && n.back() == ' ') n.remove_suffix(1);
    if (n.size() >= 2 && n.back() == '"') {
      const size_t open = n.rfind('"', n.size() - 2);
      return open == std::string_view::npos ? std::string(n) : std::string(n.substr(open + 1, n.size() - open - 2));
    }
    if (size_t dot = n.rfind('.'); dot != std::string_view::npos) n.remove_prefix(dot + 1);
    while (!n.empty() && n.front() == ' ') n.remove_prefix(1);
    return std::string(n);
  }

  // Statements that drop the kept column types of a view (quoted key).
  void forget_view_types(const std::string& view) {
    // The table is created first, because a DELETE on a table that does not exist would not even
    // prepare. view comes in already quoted as a literal.
    Frag make;
    make.put("CREATE TABLE IF NOT EXISTS main.pv_view_column (pvc_view TEXT NOT NULL COLLATE NOCASE, pvc_column TEXT "
             "NOT NULL COLLATE NOCASE, pvc_type TEXT, PRIMARY KEY (pvc_view, pvc_column))");
    add_plain(std::move(make));
    Frag del;
    del.put("DELETE FROM main.pv_view_column WHERE pvc_view = " + view);
    add_plain(std::move(del));
    tr_.statements.back().own_rows = true;
  }

  // The column list of CREATE TABLE; text columns get the collation of SQL Server's database.
  // A text column of a declared length refuses a longer text, as SQL Server does (its
  // constraint named kLengthCheck, the table and the column).
  std::string columns(const Node& group, const std::string& table) {
    // name NVARCHAR(50) in table T becomes: name, its type, COLLATE, then a CHECK that
    // length(name) is at most 50. The constraint's name holds table and column, so the error of a
    // refused row tells which column was too short.
    Frag f;
    f.put("(");
    bool first = true;
    for (Seq item : split_commas(group.kids)) {
      if (!first) f.put(",");
      first = false;
      std::string check;
      for (size_t k = 0; k < item.size(); ++k) {
        f.put(raw(item[k]));
        // The second node of an item is its type. Its size is written here together with it,
        // because COLLATE has to come after the size.
        if (k == 1 && is_word(item[1]) && is_text_type(item[1].tok.text)) {
          if (k + 1 < item.size() && item[k + 1].group) {
            const Node& size = item[k + 1];
            // Only a plain number gives a check; with (max) there is no limit, and raw() leaves
            // the size out.
            if (size.kids.size() == 1 && !size.kids[0].group && size.kids[0].tok.kind == Tk::Number &&
                !item[0].group && (item[0].tok.kind == Tk::Word || item[0].tok.kind == Tk::Quoted))
              check = " CONSTRAINT " + quote_name(std::string(kLengthCheck) + table + ":" + item[0].tok.text) +
                      " CHECK (length(" + quote_name(item[0].tok.text) + ") <= " + size.kids[0].tok.text + ")";
            f.put(raw(item[++k]));
          }
          f.put(std::string("COLLATE ") + kCollation);
        }
      }
      if (!check.empty()) f.put(check);
    }
    f.put(")");
    return f.sql;
  }

  // Column definitions as they stand, without "(max)".
  std::string raw(const Node& n) {
    if (n.group) {
      if (n.kids.size() == 1 && is_kw(n.kids[0], "MAX")) return "";
      Frag f;
      f.put("(");
      for (const Node& k : n.kids) f.put(raw(k));
      f.put(")");
      return f.sql;
    }
    // Refused, because the word would be passed on as part of the column's type and the column
    // would not number its rows.
    if (is_kw(n, "IDENTITY")) fail("IDENTITY column", n.tok.pos);
    switch (n.tok.kind) {
      case Tk::Quoted:
      case Tk::Temp: return quote_name(n.tok.text);
      case Tk::String: return quote_text(n.tok.text);
      case Tk::Param:
      case Tk::Var:
      case Tk::SysVar: fail("parameter in CREATE TABLE", n.tok.pos);
      default: return n.tok.text;
    }
  }

  // UPDATE t SET c = v, ... [WHERE ...]: each value stored as the column keeps it.
  void update(Seq s) {
    size_t set = 1;
    while (set < s.size() && !is_kw(s[set], "SET")) ++set;
    size_t where = set;
    while (where < s.size() && !is_kw(s[where], "WHERE")) ++where;
    if (set == 1 || set == s.size()) {
      add_plain(expr(s));
      return;
    }
    Frag f;
    f.put("UPDATE");
    Frag table = path(s.subspan(1, set - 1));
    f.put(table);
    f.put("SET");
    const std::string saved = chain_;
    // From here to the end of the WHERE clause, names are columns of the updated table. This gives
    // the values on the right their types as well as the columns on the left.
    chain_ = std::to_string(add_source(table.sql));
    bool first = true;
    for (Seq a : split_commas(s.subspan(set + 1, where - set - 1))) {
      if (!first) f.put(",");
      first = false;
      size_t eq = 0;
      while (eq < a.size() && !is_op(a[eq], "=")) ++eq;
      if (eq == 0 || eq + 1 >= a.size()) fail("SET item", a.empty() ? s[set].tok.pos : a[0].tok.pos);
      Frag column = path(a.first(eq));
      f.put(column);
      f.put("=");
      // The column's type is usually not known without the database, so the value is put into a
      // slot, which makes it pv_bit(...) for a bit column and pv_datetime(...) for a date column.
      f.put(stored(expr(a.subspan(eq + 1)), col_type(column.sql)));
    }
    if (where < s.size()) f.put(expr(s.subspan(where)));
    chain_ = saved;
    add_plain(std::move(f));
  }

  void insert(Seq s) {
    Frag f;
    f.put("INSERT INTO");
    size_t i = 1;
    if (i < s.size() && is_kw(s[i], "INTO")) ++i;
    // INSERT t [(c, ...)] VALUES (v, ...), ... or SELECT ...: each value stored as its column
    // keeps it (the table's columns in order when none are named)
    const bool listed = i + 2 < s.size() && s[i + 1].group && !s[i + 1].subquery;
    const size_t rest = listed ? i + 2 : i + 1;
    const bool values_of = rest + 1 < s.size() && is_kw(s[rest], "VALUES");
    const bool select_of = rest < s.size() && is_kw(s[rest], "SELECT");
    if (i < s.size() && !s[i].group && (values_of || select_of)) {
      Frag table = path(s.subspan(i, 1));
      const std::string saved = chain_;
      chain_ = std::to_string(add_source(table.sql));
      // The types of the target columns. With a column list they are filled in below by name;
      // without one, type_at() refers to the table's columns by their position.
      StoreInto into{chain_, {}};
      f.put(table);
      if (listed) {
        f.put("(");
        std::vector<Seq> names = split_commas(s[i + 1].kids);
        for (size_t k = 0; k < names.size(); ++k) {
          if (k) f.put(",");
          Frag c = path(names[k]);
          into.types.push_back(col_type(c.sql));
          f.put(c);
        }
        f.put(")");
        into.positional = false;
      }
      if (select_of) {
        // The query's names are those of its own FROM clause, not columns of the target table. The
        // target travels in store_into_ instead, which points to a local variable and so is
        // cleared before this returns.
        chain_ = saved;
        store_into_ = &into;
        f.put(query(s.subspan(rest), nullptr));
        store_into_ = nullptr;
        add_plain(std::move(f));
        return;
      }
      std::vector<std::string>& types = into.types;
      f.put("VALUES");
      for (size_t r = rest + 1; r < s.size(); ++r) {
        if (is_op(s[r], ",")) {
          f.put(",");
          continue;
        }
        if (!s[r].group) fail("VALUES syntax", s[r].tok.pos);
        std::vector<Seq> values = split_commas(s[r].kids);
        // Checked here because values are matched to columns by position. Without a column list
        // the number of columns is not known yet and the database has to notice a difference.
        if (listed && values.size() != types.size())
          fail("VALUES with " + std::to_string(values.size()) + " values for " + std::to_string(types.size()) +
                   " columns", s[r].tok.pos);
        f.put("(");
        for (size_t k = 0; k < values.size(); ++k) {
          if (k) f.put(",");
          f.put(stored(expr(values[k]), into.type_at(k)));
        }
        f.put(")");
      }
      chain_ = saved;
      add_plain(std::move(f));
      return;
    }
    // Other forms of INSERT: what stands before a SELECT is translated as an expression and the
    // query as a query, without conversions for the columns.
    size_t sel = s.size();
    for (size_t k = i; k < s.size(); ++k)
      if (is_kw(s[k], "SELECT")) {
        sel = k;
        break;
      }
    f.put(expr(s.subspan(i, sel - i)));
    if (sel < s.size()) f.put(query(s.subspan(sel), nullptr));
    add_plain(std::move(f));
  }

  // ---- queries ----

  static bool has_top_or_order(const std::vector<Node>& kids) {
    for (const Node& k : kids)
      if (is_kw(k, "TOP") || is_kw(k, "ORDER")) return true;
    return false;
  }

  // Translates a query that may be a compound of several SELECTs. ctx goes to the first member
  // alone, since the names of a compound's columns come from there. On return select_type_ holds
  // the type of the single column, for a subquery used as a value.
  Frag query(Seq s, SelectCtx* ctx) {
    std::vector<Seq> members;
    std::vector<std::string> ops;
    size_t start = 0;
    for (size_t i = 0; i < s.size(); ++i) {
      if (is_kw(s[i], "UNION") || is_kw(s[i], "EXCEPT") || is_kw(s[i], "INTERSECT")) {
        members.push_back(s.subspan(start, i - start));
        std::string op = upper(s[i].tok.text);
        if (i + 1 < s.size() && is_kw(s[i + 1], "ALL")) {
          op += " ALL";
          ++i;
        }
        ops.push_back(op);
        start = i + 1;
      }
    }
    members.push_back(s.subspan(start));
    const bool compound = members.size() > 1;
    Frag f;
    std::string first_type;
    // Names inside this query must not be qualified with the tables of an ON clause around it, so
    // that list is set aside and put back at the end.
    auto* saved_on = on_tables_;
    on_tables_ = nullptr;  // names of a subquery are its own
    const StoreInto* into = store_into_;  // every member's items are stored into the columns
    store_into_ = nullptr;
    for (size_t m = 0; m < members.size(); ++m) {
      Seq mem = members[m];
      if (mem.empty()) fail("empty member of a compound SELECT", s[0].tok.pos);
      SelectCtx* mctx = (m == 0) ? ctx : nullptr;
      // Set again for each member, because select() takes and clears it. It does so to keep it
      // away from the subqueries of its own items.
      store_into_ = into;
      if (mem.size() == 1 && mem[0].group && mem[0].subquery) {
        Frag inner = query(mem[0].kids, mctx);
        // SQLite accepts no ORDER BY or LIMIT inside a member of a compound, so such a member is
        // wrapped in a SELECT of its own. Without them the parentheses are simply dropped, since
        // SQLite does not take a member in parentheses.
        if (compound && has_top_or_order(mem[0].kids)) {
          f.put("SELECT * FROM (");
          f.put(inner);
          f.put(")");
        } else {
          f.put(inner);
        }
      } else if (is_kw(mem[0], "SELECT")) {
        Frag inner = select(mem, mctx);
        // TOP becomes a LIMIT at the end of this member, which would otherwise count for the whole
        // compound or be refused. An ORDER BY without TOP in the last member is left unwrapped, as
        // it sorts the compound.
        if (compound && has_top_level(mem, "TOP")) {
          f.put("SELECT * FROM (");
          f.put(inner);
          f.put(")");
        } else {
          f.put(inner);
        }
      } else {
        fail("query", mem[0].tok.pos);
      }
      if (compound && ctx && m == 0 && !ctx->outs.empty()) fail("output parameters in a compound SELECT", s[0].tok.pos);
      first_type += known(select_type_);  // a compound's column: the highest type of its members'
      if (m < ops.size()) f.put(ops[m]);
    }
    on_tables_ = saved_on;
    if (compound) last_columns_.clear();  // a member's types are not the compound's
    if (compound && ctx) {  // the first member's types are not the compound's
      ctx->hints.clear();
      ctx->names.clear();
    }
    // Two members of types int and money give "x2,tint;tmoney;", which evaluates to money as in a
    // CASE.
    select_type_ = compound ? "x" + std::to_string(members.size()) + "," + first_type : first_type;
    return f;
  }

  // The named columns of the derived tables "(SELECT ...) [AS] q" of a FROM clause.
  void derived_tables(Seq from, int src) {
    // Needs the FROM clause to be translated already: that is when primary() files the columns of
    // each subquery under the address of its node. Here the alias is added, and the result lets
    // TypeEval::derived answer for q.total.
    for (size_t k = 0; k + 1 < from.size(); ++k) {
      if (!from[k].group || !from[k].subquery) continue;
      size_t a = k + 1 < from.size() && is_kw(from[k + 1], "AS") ? k + 2 : k + 1;
      if (a >= from.size() || from[a].group || !(from[a].tok.kind == Tk::Quoted || (is_word(from[a]) && !is_keyword(from[a]))))
        continue;
      auto it = subquery_columns_.find(&from[k]);
      if (it == subquery_columns_.end()) continue;
      for (auto& [name, type] : it->second) tr_.derived.push_back({src, from[a].tok.text, name, type});
    }
  }

  static bool has_top_level(Seq s, std::string_view kw) {
    for (const Node& n : s)
      if (is_kw(n, kw)) return true;
    return false;
  }

  // Translates one SELECT. The FROM clause is worked out before the select list although it is
  // written after it, and TOP turns into a LIMIT at the end. Before returning it leaves the type
  // of a single item in select_type_ and the named items in last_columns_, and puts chain_ back.
  Frag select(Seq s, SelectCtx* ctx) {
    // Taken and cleared at once; a subquery in this select list must not have its items converted
    // for the target table.
    const StoreInto* into = store_into_;  // of this select's items only, not of its subqueries
    store_into_ = nullptr;
    Frag f;
    f.put("SELECT");
    size_t i = 1;
    bool distinct = i < s.size() && is_kw(s[i], "DISTINCT");
    if (i < s.size() && (is_kw(s[i], "DISTINCT") || is_kw(s[i], "ALL"))) f.put(upper(s[i++].tok.text));
    Frag limit;
    if (i < s.size() && is_kw(s[i], "TOP")) {
      const size_t at = s[i].tok.pos;
      ++i;
      if (i >= s.size()) fail("TOP without a number", at);
      if (s[i].group) {
        limit = expr(s[i].kids);
      } else if (s[i].tok.kind == Tk::Number || s[i].tok.kind == Tk::Param || s[i].tok.kind == Tk::Var) {
        limit = expr(s.subspan(i, 1));
      } else {
        fail("TOP without a number", at);
      }
      ++i;
      if (i < s.size() && is_kw(s[i], "PERCENT")) fail("TOP ... PERCENT", s[i].tok.pos);
      if (i < s.size() && is_kw(s[i], "WITH")) fail("TOP ... WITH TIES", s[i].tok.pos);
    }
    if (i < s.size() && is_kw(s[i], "DISTINCT")) {
      distinct = true;
      f.put(upper(s[i++].tok.text));
    }

    static const std::unordered_set<std::string> clause_words = {"INTO",  "FROM",  "WHERE", "GROUP",
                                                                 "HAVING", "ORDER", "FOR",   "OPTION"};
    std::vector<std::pair<std::string, size_t>> clauses;
    // Words inside parentheses are not seen, so these are the clauses of this SELECT and not those
    // of its subqueries. Each clause reaches up to the next one.
    for (size_t k = i; k < s.size(); ++k)
      if (is_word(s[k]) && clause_words.count(upper(s[k].tok.text))) clauses.push_back({upper(s[k].tok.text), k});
    auto clause_span = [&](size_t c) {
      size_t b = clauses[c].second + 1;
      size_t e = c + 1 < clauses.size() ? clauses[c + 1].second : s.size();
      return s.subspan(b, e - b);
    };
    const size_t list_end = clauses.empty() ? s.size() : clauses[0].second;
    if (list_end == i) fail("SELECT without columns", s[0].tok.pos);

    // The FROM clause first: the names of the other clauses are its columns.
    const std::string outer_chain = chain_;
    Frag from;
    bool derived_from = false;  // the FROM clause has derived tables with named columns
    for (size_t c = 0; c < clauses.size(); ++c)
      if (clauses[c].first == "FROM") {
        // The index is needed before the text exists, as types made while translating the clause
        // refer to it. The text is filled in afterwards; until then nothing reads it, because
        // columns are deferred without a probe.
        const int src = add_source("");
        // The own source goes in front of the outer ones: with an outer chain "2.0" and the new
        // source 5 it is "5.2.0". A correlated subquery so finds the names of the queries around
        // it.
        chain_ = std::to_string(src) + (outer_chain.empty() ? "" : "." + outer_chain);
        from = from_clause(clause_span(c));
        tr_.sources[static_cast<size_t>(src)] = from.sql;
        const size_t before = tr_.derived.size();
        derived_tables(clause_span(c), src);
        derived_from = tr_.derived.size() > before;
      }

    struct Item {
      Seq expr;
      bool star = false;  // "*" or "t.*"
      std::string type;
      std::string name;   // its name in the result, when it has one
    };
    std::vector<Item> items;
    bool first = true;
    for (Seq item : split_commas(s.subspan(i, list_end - i))) {
      if (item.empty()) fail("empty select item", s[0].tok.pos);
      if (!first) f.put(",");
      first = false;
      std::string alias;
      Seq e = item;
      if (item.size() >= 3 && !item[0].group && item[0].tok.kind == Tk::Param && is_op(item[1], "=")) {
        if (!ctx || !ctx->outer) fail("output parameter '?=' inside a subquery", item[0].tok.pos);
        // "? = expression" stays in the list as an ordinary column. Its parameter index is noted,
        // in the order of the items, so that the value can be handed back afterwards.
        ctx->outs.push_back(item[0].tok.index);
        e = item.subspan(2);
      } else if (item.size() >= 3 && !item[0].group && item[0].tok.kind == Tk::Var && is_op(item[1], "=")) {
        fail("variable assignment in SELECT", item[0].tok.pos);
      } else if (item.size() >= 3 && !item[0].group &&
                 (item[0].tok.kind == Tk::Quoted || (is_word(item[0]) && !is_keyword(item[0]))) && is_op(item[1], "=")) {
        // The form "total = a + b" is SQL Server's way to name an item and becomes "a + b AS
        // total".
        alias = item[0].tok.text;
        e = item.subspan(2);
      }
      // The expression without its alias.
      Seq bare = e;
      const Node* as = nullptr;
      // What can be an alias: a quoted name, a text or a word that is no keyword. A text counts
      // only after AS; without it the last literal of an expression would be taken for a name.
      auto name_like = [](const Node& n) {
        return !n.group && (n.tok.kind == Tk::Quoted || n.tok.kind == Tk::String || (is_word(n) && !is_keyword(n)));
      };
      if (bare.size() >= 3 && is_kw(bare[bare.size() - 2], "AS") && name_like(bare.back())) {
        as = &bare.back();
        bare = bare.first(bare.size() - 2);
      } else if (bare.size() >= 2 && name_like(bare.back()) && bare.back().tok.kind != Tk::String &&
                 (bare[bare.size() - 2].group || bare[bare.size() - 2].tok.kind != Tk::Op) &&
                 !is_keyword(bare[bare.size() - 2])) {
        as = &bare.back();
        bare = bare.first(bare.size() - 1);
      }
      const bool star = (bare.size() == 1 && is_op(bare[0], "*")) ||
                        (bare.size() >= 2 && is_op(bare.back(), "*") && is_op(bare[bare.size() - 2], "."));
      // The expression is translated without its alias, so the alias is not looked up as a column
      // and the item's type is that of the expression alone.
      Frag x = expr(bare);
      // A text item that keeps its collation where it is compared: named, distinct, or in a subquery.
      if (!star && (distinct || as || !alias.empty() || !ctx || !ctx->outer)) x = collated(std::move(x), bare);
      // After a star the columns an item goes into are not known.
      if (star) into = nullptr;
      // items holds those before this one, so its size is the position of the target column.
      if (into) x = stored(x, into->type_at(items.size()));
      f.put(x);
      // A plain word stays as it is; a quoted name or a text alias is written as a quoted name.
      if (as) f.put("AS " + (as->tok.kind == Tk::Word ? as->tok.text : quote_name(as->tok.text)));
      if (!alias.empty()) f.put("AS " + quote_name(alias));
      // The name the column has in the result: the alias in either form, else the last part of a
      // plain column name. An expression without an alias has none, and nothing can refer to it.
      items.push_back({bare, star, x.type, as ? as->tok.text : !alias.empty() ? alias : plain_column(bare) ? bare.back().tok.text : ""});
    }
    select_type_ = items.size() == 1 ? known(items[0].type) : "?";

    for (size_t c = 0; c < clauses.size(); ++c) {
      const std::string& w = clauses[c].first;
      const size_t at = clauses[c].second;
      Seq body = clause_span(c);
      if (w == "INTO") {
        if (!ctx || !ctx->outer || body.size() != 1) fail("SELECT ... INTO here", s[at].tok.pos);
        ctx->into = raw_name(body[0]);
        if (ctx->into.empty()) fail("SELECT ... INTO target", s[at].tok.pos);
      } else if (w == "FOR") {
        if (!ctx || !ctx->outer || body.size() != 2 || !is_kw(body[0], "XML") || !is_kw(body[1], "AUTO"))
          fail("FOR clause other than FOR XML AUTO", s[at].tok.pos);
        ctx->for_xml = true;
      } else if (w == "OPTION") {
        fail("OPTION clause", s[at].tok.pos);
      } else if ((w == "ORDER" || w == "GROUP") && !body.empty() && is_kw(body[0], "BY")) {
        // each text item that is no column sorts and groups under the collation
        f.put(w + " BY");
        bool first_item = true;
        for (Seq item : split_commas(body.subspan(1))) {
          if (item.empty()) fail("empty item of " + w + " BY", s[at].tok.pos);
          Seq e = item;
          std::string dir;
          // The direction is taken off first, because the collation must follow the expression and
          // the direction must come last: (upper(x)) COLLATE ... DESC.
          if (e.size() > 1 && (is_kw(e.back(), "ASC") || is_kw(e.back(), "DESC"))) {
            dir = upper(e.back().tok.text);
            e = e.first(e.size() - 1);
          }
          if (!first_item) f.put(",");
          first_item = false;
          f.put(collated(expr(e), e));
          f.put(dir);
        }
      } else {
        if (w == "FROM" && ctx) ctx->aliases = aliases(body);
        f.put(w);
        // Here the piece translated at the start is put in its place in the text, and its
        // parameters join binds at that point, so their order is still that of the "?" marks.
        f.put(w == "FROM" ? from : expr(body));
      }
    }
    // TOP stands first in the original but LIMIT last here, and its parameter moves with it:
    // SELECT TOP ? a FROM t WHERE b = ? gives binds 1, 0.
    if (!limit.sql.empty()) {
      f.put("LIMIT");
      f.put(limit);
    }
    if (ctx && ctx->outer) {
      // One entry for each item, in order, with a star marked as such; hint_index depends on that
      // to match items to result columns.
      for (const Item& it : items) {
        ctx->hints.push_back(it.star ? std::string(kStarHint) : hint_of(it.type, it.expr, derived_from));
        ctx->names.push_back(it.star ? std::string() : it.name);
      }
    }
    // Filled at the very end, since the subqueries translated meanwhile have used the same member.
    last_columns_.clear();
    for (const Item& it : items)
      if (!it.star && !it.name.empty()) last_columns_.emplace_back(it.name, it.type);
    chain_ = outer_chain;
    return f;
  }

  // "table=alias;..." for the tables named in a FROM clause.
  static std::string aliases(Seq from) {
    // "dbo.Orders o JOIN Items" gives "Orders=o;Items=Items;": the last part of a dotted name, and
    // the name itself where there is no alias. Derived tables are left out.
    std::string r;
    for (size_t i = 0; i < from.size(); ++i) {
      const bool after = i == 0 || is_kw(from[i - 1], "JOIN") || is_op(from[i - 1], ",");
      if (!after || from[i].group) continue;
      size_t k = i;
      std::string table;
      while (k < from.size() && !from[k].group &&
             (from[k].tok.kind == Tk::Word || from[k].tok.kind == Tk::Quoted || from[k].tok.kind == Tk::Temp)) {
        table = from[k].tok.text;
        if (k + 2 < from.size() && is_op(from[k + 1], ".")) k += 2; else break;
      }
      std::string alias = table;
      size_t a = k + 1;
      if (a < from.size() && is_kw(from[a], "AS")) ++a;
      if (a < from.size() && !from[a].group &&
          (from[a].tok.kind == Tk::Quoted || (is_word(from[a]) && !is_keyword(from[a]))))
        alias = from[a].tok.text;
      if (!table.empty()) r += table + "=" + alias + ";";
    }
    return r;
  }

  // ---- FROM clauses ----

  static bool join_word(Seq s, size_t i) {
    if (is_kw(s[i], "JOIN") || is_kw(s[i], "INNER") || is_kw(s[i], "FULL") || is_kw(s[i], "CROSS")) return true;
    // LEFT and RIGHT are joins unless a parenthesis follows; then they are the text functions, as
    // in ON LEFT(a.code, 2) = b.code, and do not end the condition.
    return (is_kw(s[i], "LEFT") || is_kw(s[i], "RIGHT")) && !(i + 1 < s.size() && s[i + 1].group);
  }

  // The tables a run of FROM text names (not nested joins): qualifier and source of each.
  void add_tables(Seq s, std::vector<std::pair<std::string, int>>& tables) {
    for (size_t i = 0; i < s.size(); ++i) {
      const bool starts = i == 0 || is_kw(s[i - 1], "JOIN") || is_op(s[i - 1], ",");
      if (!starts) continue;
      std::string qualifier, source;
      size_t k = i;
      if (s[i].group) {
        if (!s[i].subquery) continue;
        // The derived table is translated once more, just to get a source to ask about.
        // select_type_ is put back, because this must leave no trace on the expression being
        // built.
        const std::string saved = select_type_;
        source = "(" + query(s[i].kids, nullptr).sql + ")";
        select_type_ = saved;
      } else {
        while (k + 2 < s.size() && is_op(s[k + 1], ".")) k += 2;
        if (s[k].group || !(s[k].tok.kind == Tk::Word || s[k].tok.kind == Tk::Quoted || s[k].tok.kind == Tk::Temp)) continue;
        Frag p = path(s.subspan(i, k - i + 1));
        source = p.sql;
        qualifier = s[k].tok.kind == Tk::Word ? s[k].tok.text : quote_name(s[k].tok.text);
      }
      size_t a = k + 1;
      if (a < s.size() && is_kw(s[a], "AS")) ++a;
      if (a < s.size() && !s[a].group && (s[a].tok.kind == Tk::Quoted || (is_word(s[a]) && !is_keyword(s[a]))))
        qualifier = s[a].tok.kind == Tk::Word ? s[a].tok.text : quote_name(s[a].tok.text);
      if (!qualifier.empty()) tables.emplace_back(qualifier, add_source(source));
    }
  }

  // A FROM clause. A name of an ON clause that a later table has too would be ambiguous to
  // SQLite; SQL Server takes it from the tables joined so far, so such names are qualified.
  Frag from_clause(Seq s) {
    size_t ons = 0;
    for (const Node& n : s) ons += is_kw(n, "ON");
    // Without ON no name can be ambiguous in the way described, and the clause is translated in
    // one go.
    if (ons == 0) return expr(s);
    Frag out;
    std::vector<std::pair<std::string, int>> tables;
    size_t i = 0, seen = 0;
    while (i < s.size()) {
      size_t j = i;
      while (j < s.size() && !is_kw(s[j], "ON")) ++j;
      Seq part = s.subspan(i, j - i);
      if (!part.empty()) out.put(expr(part));
      if (j == s.size()) break;
      size_t k = j + 1;
      while (k < s.size() && !join_word(s, k) && !is_op(s[k], ",")) ++k;
      if (k == j + 1) fail("ON without a condition", s[j].tok.pos);
      ++seen;
      out.put("ON");
      // A clash needs a table that comes later. For the last condition, with nothing after it, the
      // names are left as they are and cost no question to the database.
      const bool later = seen < ons || k < s.size();
      if (later) add_tables(part, tables);
      auto* saved = on_tables_;
      on_tables_ = later && !tables.empty() ? &tables : nullptr;
      out.put(expr(s.subspan(j + 1, k - j - 1)));
      on_tables_ = saved;
      i = k;
    }
    return out;
  }

  // ---- expressions ----

  static bool operand_start(Seq s, size_t i) {
    // Tells whether an operand begins at i; whatever is none is a delimiter for expr(). A "*"
    // counts as one, for SELECT * and t.*.
    const Node& n = s[i];
    if (n.group) return true;
    switch (n.tok.kind) {
      case Tk::String:
      case Tk::Number:
      case Tk::Param:
      case Tk::Var:
      case Tk::SysVar:
      case Tk::Temp:
      case Tk::Quoted: return true;
      case Tk::Word: {
        if (n.tok.text.size() > longest_keyword()) return true;
        const std::string u = upper(n.tok.text);
        if (u == "NULL" || u == "CASE") return true;
        if ((u == "LEFT" || u == "RIGHT") && i + 1 < s.size() && s[i + 1].group) return true;
        return !keywords().count(u);
      }
      case Tk::Op: return n.tok.text == "-" || n.tok.text == "+" || n.tok.text == "~" || n.tok.text == "*";
    }
    return false;
  }

  // Returns the index of the END that belongs to the CASE at i; a CASE inside raises the depth, so
  // its END is passed over.
  static size_t case_end(Seq s, size_t i) {
    int depth = 0;
    for (size_t k = i; k < s.size(); ++k) {
      if (is_kw(s[k], "CASE")) ++depth;
      if (is_kw(s[k], "END") && --depth == 0) return k;
    }
    fail("CASE without END", s[i].tok.pos);
  }

  // Returns the index behind one operand without its operators: a group, a whole CASE, a dotted
  // name with t.* or db..name, or a function call with its parentheses. A quoted name before a
  // parenthesis is not taken as a call.
  static size_t primary_end(Seq s, size_t k) {
    const Node& n = s[k];
    if (n.group) return k + 1;
    if (is_kw(n, "CASE")) return case_end(s, k) + 1;
    if (n.tok.kind == Tk::Word || n.tok.kind == Tk::Quoted || n.tok.kind == Tk::Temp) {
      size_t j = k + 1;
      while (j + 1 < s.size() && is_op(s[j], ".")) {
        if (is_op(s[j + 1], ".")) {  // db..name
          j += 1;
          continue;
        }
        const Node& p = s[j + 1];
        if (!p.group && (p.tok.kind == Tk::Word || p.tok.kind == Tk::Quoted || p.tok.kind == Tk::Temp || is_op(p, "*")))
          j += 2;
        else
          break;
      }
      if (n.tok.kind == Tk::Word && j < s.size() && s[j].group) return j + 1;  // function call
      return j;
    }
    return k + 1;
  }

  static bool arith(const Node& n) {
    if (n.group || n.tok.kind != Tk::Op) return false;
    const std::string& t = n.tok.text;
    return t == "+" || t == "-" || t == "*" || t == "/" || t == "%" || t == "&" || t == "|" || t == "^" || t == "||";
  }

  // Goes on as long as an arithmetic operator follows an operand: in a + -b * f(x) = 3 it stops at
  // "=". An operator with nothing behind it is refused here.
  static size_t segment_end(Seq s, size_t i) {
    size_t k = i;
    for (;;) {
      while (k < s.size() && (is_op(s[k], "-") || is_op(s[k], "+") || is_op(s[k], "~"))) ++k;
      if (k >= s.size()) fail("incomplete expression", s[i].tok.pos);
      if (is_op(s[k], "*")) {
        ++k;
      } else {
        if (!operand_start(s, k)) fail("expression near '" + s[k].tok.text + "'", s[k].tok.pos);
        k = primary_end(s, k);
      }
      if (k < s.size() && arith(s[k])) {
        ++k;
        continue;
      }
      return k;
    }
  }

  // branches: the types of the values after THEN and ELSE, for CASE.
  Frag expr(Seq s, Kind* kind = nullptr, std::vector<std::string>* branches = nullptr) {
    // Goes through a run of nodes as operands and delimiters in turn. A segment, operands joined
    // by arithmetic, is translated as a whole; keywords, comparisons and commas are copied. For
    // dates and collations it remembers the last operand's type and the delimiter behind it. A
    // type is returned only when the run is one segment and nothing else.
    Frag out;
    size_t i = 0;
    const Node* prev = nullptr;
    bool between = false;
    size_t segments = 0, delims = 0;
    Kind last = Kind::Unknown;
    std::string last_type, between_type, in_type;
    bool last_fixed = false;  // the last operand has a collation: a column's, or one given it
    while (i < s.size()) {
      // In "d IN ('20240131', '20240229')" each literal becomes a date only if d is one. A type
      // that remains unknown leaves them as texts here, unlike in a comparison.
      if (prev && is_kw(*prev, "IN") && s[i].group && !s[i].subquery) {
        // a list: its date literals meet the tested value
        Frag g;
        g.put("(");
        bool first = true;
        for (Seq item : split_commas(s[i].kids)) {
          if (item.empty()) fail("empty item of an IN list", s[i].tok.pos);
          if (!first) g.put(",");
          first = false;
          std::string d;
          if (item.size() == 1 && !item[0].group && item[0].tok.kind == Tk::String) d = date_literal(item[0].tok.text);
          g.put(d.empty() ? expr(item) : date_choice(d, item[0], in_type, false));
        }
        g.put(")");
        out.put(g);
        ++segments;
        ++i;
        continue;
      }
      if (operand_start(s, i) && !(is_op(s[i], "*") && prev && !prev->group && prev->tok.kind != Tk::Op &&
                                   !is_keyword(*prev))) {
        size_t j = segment_end(s, i);
        const Node* next = j < s.size() ? &s[j] : nullptr;
        const bool after_cmp = prev && is_comparison(*prev);
        // The first AND after BETWEEN separates its bounds, and a date literal behind it is
        // compared with the value before BETWEEN. Clearing the flag makes the next AND an ordinary
        // one.
        const bool bound = prev && (is_kw(*prev, "BETWEEN") || (between && is_kw(*prev, "AND")));
        const bool branch = prev && (is_kw(*prev, "THEN") || is_kw(*prev, "ELSE"));
        const bool before_cmp = next && is_comparison(*next);
        if (prev && between && is_kw(*prev, "AND")) between = false;
        const bool fixed_before = after_cmp && last_fixed;
        Frag seg;
        std::string d;
        if (j == i + 1 && !s[i].group && s[i].tok.kind == Tk::String && (after_cmp || bound || branch || before_cmp))
          d = date_literal(s[i].tok.text);
        if (!d.empty()) {
          // a date literal is a date where it meets a date
          const std::string other = branch ? "?" : after_cmp ? last_type : bound ? between_type : next_type(s, j);
          seg = date_choice(d, s[i], other, true);
          last = seg.type == lit("datetime") ? Kind::Date : Kind::Text;
        } else {
          seg = segment(s.subspan(i, j - i), &last);
        }
        // Texts compared: an operand that is no column takes the collation, unless the other one is a column.
        const Seq src = s.subspan(i, j - i);
        const bool tested = next && (is_kw(*next, "IN") || is_kw(*next, "BETWEEN") ||
                                     (is_kw(*next, "NOT") && j + 1 < s.size() &&
                                      (is_kw(s[j + 1], "IN") || is_kw(s[j + 1], "BETWEEN"))));
        // One side with a collation is enough. In upper(name) = 'A' the first operand gets it and
        // the literal is left alone; in 'a' = name the literal gets none, because the column after
        // it brings its own.
        last_fixed = plain_column(src);
        if (!last_fixed && (tested || (after_cmp && !fixed_before) || (before_cmp && !column_after(s, j))))
          seg = collated(std::move(seg), src, &last_fixed);
        last_type = known(seg.type);
        if (branch && branches) branches->push_back(last_type);
        out.put(seg);
        ++segments;
        i = j;
        continue;
      }
      const Node& n = s[i];
      ++delims;
      if (is_word(n)) {
        const std::string u = upper(n.tok.text);
        // Words that end an operand without being translated arrive here, such as OVER after
        // SUM(x) or COLLATE after a column, and are refused by name.
        if (unsupported_words().count(u)) fail(u, n.tok.pos);
        // Locking hints have no counterpart in SQLite; the word and its parentheses are left out.
        if (u == "WITH" && i + 1 < s.size() && s[i + 1].group) {  // table hints: WITH (NOLOCK)
          i += 2;
          continue;
        }
        if (u == "BETWEEN") {
          between = true;
          between_type = last_type;
        }
        if (u == "IN") in_type = last_type;
        out.put(u);
      } else if (n.tok.kind == Tk::Op) {
        // "!<" means not less than and "!>" not greater than; SQLite has neither spelling.
        if (n.tok.text == "!<")
          out.put(">=");
        else if (n.tok.text == "!>")
          out.put("<=");
        else
          out.put(n.tok.text);
      } else {
        fail("token '" + n.tok.text + "'", n.tok.pos);
      }
      // Set for delimiters alone, as the branches for operands continue before this line. So prev
      // is the last delimiter, not the last node.
      prev = &n;
      ++i;
    }
    // With one operand and no delimiter the run has that operand's type and kind; a condition or a
    // list has neither.
    if (segments == 1 && delims == 0) {
      if (kind) *kind = last;
      out.type = last_type;
    } else if (kind) {
      *kind = Kind::Unknown;
    }
    return out;
  }

  // One run of operands joined by arithmetic operators.
  Frag segment(Seq s, Kind* kind) {
    if (!is_op(s[0], "-") && !is_op(s[0], "+") && !is_op(s[0], "~") && !is_op(s[0], "*") &&
        primary_end(s, 0) == s.size())  // one operand, the most common: as it stands
      return primary(s, false, kind);
    struct Term {
      Frag f;
      Kind k;
    };
    // Two levels: first the terms joined by "+" and "-" are collected, each with its
    // multiplications already done, then they are joined from left to right. The second step needs
    // to know the kinds, because "+" adds numbers but joins texts.
    std::vector<Term> terms;
    std::vector<std::string> ops;
    size_t k = 0;
    while (k < s.size()) {
      // term: factor { (* / % & | ^) factor }, factor: [unary] primary
      bool compound = false;
      Kind tk = Kind::Unknown;
      // One factor with the signs before it. int_literal tells whether it is a literal of digits
      // alone, which the division below wants to know.
      auto factor = [&](bool* int_literal) {
        Frag g;
        while (k < s.size() && (is_op(s[k], "-") || is_op(s[k], "+") || is_op(s[k], "~"))) {
          if (!is_op(s[k], "+")) compound = true;
          g.put(s[k].tok.text);
          ++k;
        }
        if (is_op(s[k], "*")) {
          g.put("*");
          ++k;
          *int_literal = false;
          return g;
        }
        size_t e = primary_end(s, k);
        *int_literal = e == k + 1 && !s[k].group && s[k].tok.kind == Tk::Number &&
                       s[k].tok.text.find_first_not_of("0123456789") == std::string::npos;
        Frag p = primary(s.subspan(k, e - k), false, &tk);
        g.put(p);
        g.type = p.type;
        k = e;
        return g;
      };
      bool left_int;
      Frag f = factor(&left_int);
      while (k < s.size() && arith(s[k]) && !is_op(s[k], "+") && !is_op(s[k], "-")) {
        compound = true;
        const std::string op = s[k].tok.text;
        ++k;
        bool right_int;
        Frag r = factor(&right_int);
        // Two integer literals divide in SQLite as SQL Server does, but for a zero divisor.
        const bool zero = right_int && r.sql.find_first_not_of("+- 0") == std::string::npos;
        // 7 / 2 is 3 in both systems and stays as written. 7 / 0 would be NULL in SQLite without
        // any error, so it goes through division() as do all other quotients.
        if (op == "/" && !(left_int && right_int && !zero)) {
          f = division(f, r);
        } else {
          std::string t = (op == "*" || op == "/" || op == "%") ? op + known(f.type) + known(r.type) : "?";
          f.put(op);
          f.put(r);
          f.type = std::move(t);
        }
        // After a division the left side is no longer a literal, so in 8 / 2 / 2 the second "/"
        // goes through division().
        left_int = left_int && right_int && op != "/";
      }
      // Multiplications and signed values get parentheses, so SQLite's own precedence cannot
      // regroup them with what follows. The result of such a term counts as a number.
      if (compound) {
        Frag w;
        w.put("(");
        w.put(f);
        w.put(")");
        w.type = f.type;
        terms.push_back({std::move(w), Kind::Number});
      } else {
        terms.push_back({std::move(f), tk});
      }
      if (k < s.size()) {
        ops.push_back(s[k].tok.text);
        ++k;
      }
    }
    Frag acc = std::move(terms[0].f);
    Kind ak = terms[0].k;
    std::string last_op;
    for (size_t t = 1; t < terms.size(); ++t) {
      const std::string& op = ops[t - 1];
      const Kind bk = terms[t].k;
      std::string type = (op == "+" || op == "-") ? op + known(acc.type) + known(terms[t].f.type) : "?";
      std::string emit;
      Kind rk;
      // Two texts are joined with "||" and two numbers added with "+". The kinds come from
      // literals, casts and functions; a column has no kind, so any sum with one goes to the
      // function call below.
      if (op == "+" && ak == Kind::Text && bk == Kind::Text) {
        emit = "||";
        rk = Kind::Text;
      } else if (op == "+" && ak == Kind::Number && bk == Kind::Number) {
        emit = "+";
        rk = Kind::Number;
      } else if (op == "+" || (op == "-" && !(ak == Kind::Number && bk == Kind::Number))) {
        // mixed or unknown kinds: the database decides at run time
        acc = args_call(op == "+" ? "pv_add" : "pv_sub", {acc, terms[t].f});
        acc.type = std::move(type);
        ak = Kind::Unknown;
        last_op.clear();
        continue;
      } else {
        emit = op;
        rk = Kind::Number;
      }
      // The left side is put in parentheses when the operator changes: a - b + c becomes (a - b) +
      // c, and in SQLite "||" would otherwise take its operands before a "+" to its left. A call
      // needs none, which is why last_op is cleared after one.
      if (!last_op.empty() && last_op != emit) {
        Frag w;
        w.put("(");
        w.put(acc);
        w.put(")");
        acc = std::move(w);
      }
      acc.put(emit);
      acc.put(terms[t].f);
      acc.type = std::move(type);
      ak = rk;
      last_op = emit;
    }
    *kind = ak;
    return acc;
  }

  Frag path(Seq s) {
    // name parts; dbo. dropped; sys. refused
    std::vector<const Node*> parts;
    // Works on the parts without their dots, so db..name comes out with a single dot. dbo.[Order]
    // gives "Order" in quotes; a plain word is left unquoted and keeps its spelling.
    for (size_t k = 0; k < s.size(); ++k)
      if (!is_op(s[k], ".")) parts.push_back(&s[k]);
    if (parts.size() >= 2 && is_word(*parts[0]) && upper(parts[0]->tok.text) == "SYS")
      fail("catalog view sys." + parts[1]->tok.text, parts[0]->tok.pos);
    for (const Node* p : parts)
      if (is_word(*p) && upper(p->tok.text) == "TEMPDB") fail("tempdb name outside object_id", p->tok.pos);
    size_t first = 0;
    if (parts.size() >= 2 && !parts[0]->group && upper(parts[0]->tok.text) == "DBO") first = 1;
    std::string r;
    for (size_t k = first; k < parts.size(); ++k) {
      const Node& p = *parts[k];
      if (!r.empty()) r += ".";
      if (p.tok.kind == Tk::Quoted || p.tok.kind == Tk::Temp)
        r += quote_name(p.tok.text);
      else
        r += p.tok.text;
    }
    Frag f;
    f.put(r);
    return f;
  }

  // The type SQL Server gives a number as written. The sizes matter for the scale of quotients.
  static std::string number_type(const std::string& t) {
    if (t.size() > 1 && (t[1] == 'x' || t[1] == 'X')) return "?";
    if (t.find_first_of("eE") != std::string::npos) return lit("float");
    if (size_t dot = t.find('.'); dot != std::string::npos) {  // the least precision and scale that hold it
      // 12.50 has two whole digits and two behind the point, decimal(4,2). A leading zero does not
      // count, so 0.05 is decimal(2,2).
      size_t lead = t.find_first_not_of('0');
      const size_t whole = lead < dot ? dot - lead : 0, scale = t.size() - dot - 1;
      const size_t prec = std::max<size_t>(whole + scale, 1);
      if (prec > 38) return lit("decimal");
      return lit("decimal(" + std::to_string(prec) + "," + std::to_string(scale) + ")");
    }
    const std::string digits = std::to_string(t.size() - std::min(t.find_first_not_of('0'), t.size() - 1));
    // Both texts have ten characters at this point, so comparing them as texts is the same as
    // comparing the numbers. From 2147483648 on the literal is a bigint.
    if (t.size() > 10 || (t.size() == 10 && t > "2147483647")) return lit("bigint(" + digits + ")");
    return lit("int(" + digits + ")");
  }

  // Translates one operand that primary_end has marked off. date_ctx is set for arguments that are
  // known to be dates, where a date literal is converted without asking for another type. kind is
  // always written, and is Unknown for columns and parameters.
  Frag primary(Seq s, bool date_ctx, Kind* kind) {
    const Node& n = s[0];
    Frag f;
    *kind = Kind::Unknown;
    if (n.group) {
      if (n.subquery) {
        f.put("(");
        f.put(query(n.kids, nullptr));
        f.put(")");
        f.type = select_type_;
        // Filed under the node's address so that derived_tables can find them once the alias is
        // known. The map is valid as long as tree_ is not rebuilt.
        if (!last_columns_.empty()) subquery_columns_[&n] = std::move(last_columns_);
        return f;
      }
      if (n.kids.empty()) fail("empty parentheses", n.tok.pos);
      f.put("(");
      Frag inner = expr(n.kids, kind);
      f.put(inner);
      f.put(")");
      f.type = inner.type;
      return f;
    }
    switch (n.tok.kind) {
      case Tk::String: {
        if (date_ctx) {
          std::string d = date_literal(n.tok.text);
          if (!d.empty()) {
            *kind = Kind::Date;
            f.put(quote_text(d));
            f.type = lit("datetime");
            return f;
          }
        }
        *kind = Kind::Text;
        f.put(quote_text(n.tok.text));
        size_t chars = 0;
        // Counts characters, not bytes: UTF-8 continuation bytes are skipped, so é counts once. An
        // empty text is given the length 1, as a length of 0 cannot be declared.
        for (char c : n.tok.text) chars += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        f.type = lit(std::string(n.tok.national ? "nvarchar(" : "varchar(") + std::to_string(std::max<size_t>(chars, 1)) + ")");
        return f;
      }
      case Tk::Number:
        *kind = Kind::Number;
        f.put(n.tok.text);
        f.type = number_type(n.tok.text);
        return f;
      case Tk::Param:
        // The type stays empty, since nothing is known of a parameter until it is bound.
        f.param(n.tok.index);
        return f;
      case Tk::Var: {
        auto it = vars_.find(upper(n.tok.text));
        if (it == vars_.end()) fail("undeclared variable " + n.tok.text, n.tok.pos);
        std::string t = it->second.type;
        for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (!it->second.set) {
          f.put("NULL");
          f.type = "n";
          return f;
        }
        *kind = var_kind(it->second.type);
        // Puts the whole expression in, parameters included. A variable read twice is thus
        // evaluated twice and its parameters are bound twice.
        f.put(it->second.value);
        f.type = lit(t);
        return f;
      }
      case Tk::SysVar:
        if (upper(n.tok.text) == "@@SPID") {
          *kind = Kind::Number;
          f.put("pv_spid()");
          f.type = lit("smallint");
          return f;
        }
        fail(n.tok.text, n.tok.pos);
      default: break;
    }
    if (is_kw(n, "NULL")) {
      f.put("NULL");
      f.type = "n";
      return f;
    }
    if (is_kw(n, "CASE")) {
      std::vector<std::string> branches;
      f.put("CASE");
      // The nodes between CASE and END are translated as one run, and the types of the values
      // behind THEN and ELSE are collected on the way. Two branches int and money give
      // "x2,tint;tmoney;".
      f.put(expr(s.subspan(1, s.size() - 2), nullptr, &branches));
      f.put("END");
      f.type = "x" + std::to_string(branches.size()) + ",";
      for (const std::string& b : branches) f.type += b;
      return f;
    }
    if (is_kw(n, "CURRENT_TIMESTAMP") && s.size() == 1) {
      *kind = Kind::Date;
      f.put("pv_getdate()");
      f.type = lit("datetime");
      return f;
    }
    if (s.back().group && (is_word(s[s.size() - 2]))) {
      // function call, possibly qualified (dbo.fn(...))
      if (s.size() > 2) {
        Frag p = path(s.first(s.size() - 1));
        f.put(p.sql);
        f.sql += "(";
        bool first = true;
        for (Seq a : split_commas(s.back().kids)) {
          if (a.empty()) break;
          if (!first) f.put(",");
          first = false;
          f.put(expr(a));
        }
        f.put(")");
        return f;
      }
      return call(n, s.back(), kind);
    }
    // Has to come before path(), which refuses names that begin with sys.
    if (s.size() == 3 && is_kw(s[0], "SYS") && is_op(s[1], ".") && is_word(s[2])) return catalog_view(s[2]);
    Frag p = path(s);
    p.type = col_type(p.sql);
    if (on_tables_ && s.size() == 1 && (n.tok.kind == Tk::Word || n.tok.kind == Tk::Quoted)) {
      // an unqualified name of an ON clause: qualified by the table joined so far that has it
      Slot sl;
      sl.kind = 'q';
      sl.alt = p.sql;
      sl.candidates = *on_tables_;
      Frag q;
      q.put(add_slot(std::move(sl), "") + p.sql);
      q.type = p.type;
      return q;
    }
    return p;
  }

  // sys.databases and sys.database_recovery_status: the one row of the company database.
  Frag catalog_view(const Node& name) {
    const std::string v = upper(name.tok.text);
    Frag f;
    if (v == "DATABASES")
      f.put("(SELECT database_id, name, create_date FROM main.pv_database)");
    else if (v == "DATABASE_RECOVERY_STATUS")
      f.put("(SELECT database_id, database_guid, family_guid FROM main.pv_database)");
    else
      fail("catalog view sys." + name.tok.text, name.tok.pos);
    catalog_ = true;
    return f;
  }

  // SQL Server has several names for each part of a date; YY, YYYY and YEAR all become "year", so
  // the SQL functions know one spelling. An unknown part is refused here rather than when the
  // query runs.
  std::string unit(const Node& n) {
    static const std::map<std::string, std::string> units = {
        {"YEAR", "year"},       {"YY", "year"},       {"YYYY", "year"},   {"QUARTER", "quarter"},
        {"QQ", "quarter"},      {"Q", "quarter"},     {"MONTH", "month"}, {"MM", "month"},
        {"M", "month"},         {"DAYOFYEAR", "dayofyear"}, {"DY", "dayofyear"}, {"Y", "dayofyear"},
        {"DAY", "day"},         {"DD", "day"},        {"D", "day"},       {"WEEK", "week"},
        {"WK", "week"},         {"WW", "week"},       {"WEEKDAY", "weekday"}, {"DW", "weekday"},
        {"W", "weekday"},       {"HOUR", "hour"},     {"HH", "hour"},     {"MINUTE", "minute"},
        {"MI", "minute"},       {"N", "minute"},      {"SECOND", "second"}, {"SS", "second"},
        {"S", "second"},        {"MILLISECOND", "millisecond"}, {"MS", "millisecond"}};
    if (n.group || !(n.tok.kind == Tk::Word || n.tok.kind == Tk::Quoted)) fail("date part", n.tok.pos);
    auto it = units.find(upper(n.tok.text));
    if (it == units.end()) fail("date part " + n.tok.text, n.tok.pos);
    return it->second;
  }

  // Reads the target type, which stands first in CONVERT(type, value, style) and behind AS in
  // CAST(value AS type). func does the conversion, and hint keeps the type with its size for the
  // result's type.
  CastType cast_type(const Node& group, bool convert) {
    std::vector<Seq> args;
    Seq type;
    if (convert) {
      args = split_commas(group.kids);
      if (args.size() < 2 || args.size() > 3) fail("CONVERT arguments", group.tok.pos);
      type = args[0];
    } else {
      // The AS must not be the first node, since a value has to come before it; 0 therefore also
      // means that none was found.
      size_t as = 0;
      for (size_t k = 0; k < group.kids.size(); ++k)
        if (is_kw(group.kids[k], "AS")) as = k;
      if (as == 0) fail("CAST without AS", group.tok.pos);
      type = Seq(group.kids).subspan(as + 1);
    }
    if (type.empty() || !is_word(type[0]) || type.size() > 2 || (type.size() == 2 && !type[1].group))
      fail("type name", group.tok.pos);
    const std::string t = upper(type[0].tok.text);
    std::vector<std::string> nums;
    bool max = false;
    if (type.size() == 2)
      for (Seq a : split_commas(type[1].kids)) {
        if (a.size() == 1 && is_kw(a[0], "MAX"))
          max = true;
        else if (a.size() == 1 && a[0].tok.kind == Tk::Number)
          nums.push_back(a[0].tok.text);
        else
          fail("type size", type[1].tok.pos);
      }
    CastType c;
    std::string lower = t;
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    c.hint = lower;
    if (max) c.hint += "(max)";
    else if (!nums.empty()) c.hint += "(" + nums[0] + (nums.size() > 1 ? "," + nums[1] : "") + ")";
    if (t == "INT" || t == "INTEGER" || t == "SMALLINT" || t == "TINYINT" || t == "BIGINT") {
      c.func = "pv_int";
      c.kind = Kind::Number;
    } else if (t == "BIT") {
      c.func = "pv_bit";
      c.kind = Kind::Number;
    } else if (t == "MONEY" || t == "SMALLMONEY") {
      c.func = "pv_money";
      c.kind = Kind::Number;
    } else if (t == "DECIMAL" || t == "NUMERIC" || t == "DEC") {
      c.func = "pv_decimal";
      c.kind = Kind::Number;
      // Only the scale is passed to the function: DECIMAL(10,2) gives "2" and DECIMAL(10) gives
      // "0". The precision is still in the hint.
      c.extra = nums.size() > 1 ? nums[1] : "0";
    } else if (t == "FLOAT" || t == "REAL") {
      c.func = "pv_float";
      c.kind = Kind::Number;
    } else if (t == "DATETIME" || t == "SMALLDATETIME" || t == "DATETIME2") {
      c.func = "pv_datetime";
      c.kind = Kind::Date;
    } else if (t == "DATE") {
      c.func = "pv_date";
      c.kind = Kind::Date;
    } else if (t == "VARCHAR" || t == "NVARCHAR" || t == "CHAR" || t == "NCHAR" || t == "TEXT" || t == "NTEXT") {
      c.func = "pv_varchar";
      c.kind = Kind::Text;
      const bool fixed = t == "CHAR" || t == "NCHAR";
      // The arguments are the length, -1 for no limit, and whether the text has a fixed length:
      // VARCHAR(20) gives "20,0", NCHAR(5) "5,1", TEXT "-1,0". VARCHAR without a length is cut at
      // 30, SQL Server's rule for CAST and CONVERT.
      std::string len = max || t == "TEXT" || t == "NTEXT" ? "-1" : nums.empty() ? "30" : nums[0];
      if (fixed && nums.empty()) len = "1";
      c.extra = len + (fixed ? ",1" : ",0");
    } else {
      fail("type " + type[0].tok.text, type[0].tok.pos);
    }
    return c;
  }

  Frag args_call(const std::string& fn, const std::vector<Frag>& args) {
    Frag f;
    f.put(fn + "(");
    for (size_t i = 0; i < args.size(); ++i) {
      if (i) f.put(",");
      f.put(args[i]);
    }
    f.put(")");
    return f;
  }

  // Translates a call. Refused names come first, then the functions whose arguments need care,
  // then a table of those that just change their name, then the aggregates. What is left is a
  // function of the database and goes through by name with translated arguments and no known type.
  Frag call(const Node& name, const Node& group, Kind* kind) {
    const std::string fn = upper(name.tok.text);
    *kind = Kind::Unknown;
    if (unsupported_functions().count(fn)) fail("function " + fn, name.tok.pos);
    std::vector<Seq> raw_args = split_commas(group.kids);
    // Empty parentheses come back from split_commas as one empty part; without this, f() would
    // count as having one argument.
    if (raw_args.size() == 1 && raw_args[0].empty()) raw_args.clear();
    auto need = [&](size_t lo, size_t hi) {
      if (raw_args.size() < lo || raw_args.size() > hi) fail(fn + " with " + std::to_string(raw_args.size()) + " arguments", name.tok.pos);
    };
    auto arg = [&](size_t i, bool date = false) {
      Kind k;
      // With date set, a single literal is read as a date: DATEDIFF(day, '20240131', d) passes
      // '2024-01-31 00:00:00'. Anything longer than a literal is an ordinary expression.
      if (date && raw_args[i].size() == 1 && !raw_args[i][0].group && raw_args[i][0].tok.kind == Tk::String) {
        return primary(raw_args[i], true, &k);
      }
      return expr(raw_args[i]);
    };
    auto unit_text = [&](size_t i) {
      if (raw_args[i].size() != 1) fail("date part", group.tok.pos);
      Frag f;
      f.put("'" + unit(raw_args[i][0]) + "'");
      return f;
    };
    if (fn == "CAST" || fn == "CONVERT") {
      CastType c = cast_type(group, fn == "CONVERT");
      std::vector<Frag> a;
      if (fn == "CONVERT") {
        a.push_back(arg(1, c.kind == Kind::Date));
      } else {
        size_t as = 0;
        for (size_t k = 0; k < group.kids.size(); ++k)
          if (is_kw(group.kids[k], "AS")) as = k;
        Seq value = Seq(group.kids).first(as);
        Kind k;
        a.push_back(value.size() == 1 && value[0].tok.kind == Tk::String && !value[0].group
                        ? primary(value, c.kind == Kind::Date, &k)
                        : expr(value));
      }
      // The arguments follow in the order value, size, style: CONVERT(VARCHAR(10), d, 104) calls
      // pv_varchar with d, then 10 and 0, then 104.
      if (!c.extra.empty()) {
        Frag e;
        e.put(c.extra);
        a.push_back(e);
      }
      if (fn == "CONVERT" && raw_args.size() == 3) {
        if (c.func != "pv_varchar" && c.func != "pv_datetime" && c.func != "pv_date") fail("CONVERT style for this type", name.tok.pos);
        a.push_back(expr(raw_args[2]));
      }
      *kind = c.kind;
      Frag r = args_call(c.func, a);
      r.type = lit(c.hint);
      return r;
    }
    if (fn == "ISNULL") {
      need(2, 2);
      Kind k1, k2;
      Frag a = expr(raw_args[0], &k1), b = expr(raw_args[1], &k2);
      *kind = k1 != Kind::Unknown ? k1 : k2;
      const std::string type = "i" + known(a.type) + known(b.type);
      // the second value takes the type and length of the first
      const Ty ta = static_type(a.type);
      // With name a varchar(10), ISNULL(name, 'a longer default') must give at most ten
      // characters, as SQL Server does. If the first type is a column's, two markers of one slot
      // enclose the second value and are resolved together, either to "pv_varchar(" and ",10,0)"
      // or to plain parentheses.
      if (b.type != "n" && (ta.deferred || (text_family(ta) && ta.len > 0))) {
        Frag cut;
        if (ta.deferred) {
          Slot sl;
          sl.kind = 'l';
          sl.type = known(a.type);
          slots_.push_back(std::move(sl));
          cut.put(slot_marker("(", slots_.size() - 1));
          cut.put(b);
          cut.put(slot_marker(")", slots_.size() - 1));
        } else {
          cut.put("pv_varchar(");
          cut.put(b);
          cut.put("," + std::to_string(ta.len) + (ta.base == "char" || ta.base == "nchar" ? ",1)" : ",0)"));
        }
        b = std::move(cut);
      }
      Frag r = args_call("ifnull", {a, b});
      r.type = type;
      return r;
    }
    if (fn == "DB_ID") {
      need(0, 0);
      *kind = Kind::Number;
      catalog_ = true;
      Frag r;
      r.put("(SELECT database_id FROM main.pv_database)");
      r.type = lit("smallint");
      return r;
    }
    Frag r;
    if (fn == "DATEDIFF") {
      need(3, 3);
      *kind = Kind::Number;
      r = args_call("pv_datediff", {unit_text(0), arg(1, true), arg(2, true)});
      r.type = lit("int");
      return r;
    }
    if (fn == "DATEADD") {
      need(3, 3);
      *kind = Kind::Date;
      r = args_call("pv_dateadd", {unit_text(0), arg(1), arg(2, true)});
      r.type = lit("datetime");
      return r;
    }
    if (fn == "DATEPART") {
      need(2, 2);
      *kind = Kind::Number;
      r = args_call("pv_datepart", {unit_text(0), arg(1, true)});
      r.type = lit("int");
      return r;
    }
    if (fn == "YEAR" || fn == "MONTH" || fn == "DAY") {
      need(1, 1);
      *kind = Kind::Number;
      Frag u;
      std::string l = fn == "YEAR" ? "year" : fn == "MONTH" ? "month" : "day";
      u.put("'" + l + "'");
      r = args_call("pv_datepart", {u, arg(0, true)});
      r.type = lit("int");
      return r;
    }
    if (fn == "GETDATE") {
      need(0, 0);
      *kind = Kind::Date;
      r = args_call("pv_getdate", {});
      r.type = lit("datetime");
      return r;
    }
    // One row for each function that needs no more than a new name: the target, the least and
    // greatest number of arguments, the kind for "+", and where the result's type comes from. A
    // type code that the switch below does not know leaves the type unknown.
    struct Simple {
      const char* to;
      size_t lo, hi;
      Kind kind;
      char type;  // 'a' the first argument's, 'i' int, 'f' float, 'x' the highest of the arguments'
    };
    static const std::map<std::string, Simple> simple = {
        {"ROUND", {"pv_round", 2, 3, Kind::Number, 'a'}},      {"LEN", {"pv_len", 1, 1, Kind::Number, 'i'}},
        {"SUBSTRING", {"substr", 3, 3, Kind::Text, 'a'}},      {"LTRIM", {"ltrim", 1, 1, Kind::Text, 'a'}},
        {"RTRIM", {"rtrim", 1, 1, Kind::Text, 'a'}},           {"UPPER", {"upper", 1, 1, Kind::Text, 'a'}},
        {"LOWER", {"lower", 1, 1, Kind::Text, 'a'}},           {"CHARINDEX", {"pv_charindex", 2, 3, Kind::Number, 'i'}},
        {"REPLICATE", {"pv_replicate", 2, 2, Kind::Text, '?'}}, {"LEFT", {"pv_left", 2, 2, Kind::Text, 'a'}},
        {"RIGHT", {"pv_right", 2, 2, Kind::Text, 'a'}},        {"ABS", {"abs", 1, 1, Kind::Number, 'a'}},
        {"FLOOR", {"pv_floor", 1, 1, Kind::Number, 'a'}},      {"CEILING", {"pv_ceiling", 1, 1, Kind::Number, 'a'}},
        {"COALESCE", {"coalesce", 2, 99, Kind::Unknown, 'x'}}, {"NULLIF", {"nullif", 2, 2, Kind::Unknown, 'a'}},
        {"REPLACE", {"replace", 3, 3, Kind::Text, 'a'}},       {"OBJECT_ID", {"pv_object_id", 1, 1, Kind::Number, 'i'}},
        {"SPACE", {"pv_space", 1, 1, Kind::Text, '?'}},        {"SIGN", {"sign", 1, 1, Kind::Number, 'a'}},
        {"POWER", {"pv_power", 2, 2, Kind::Number, 'a'}},      {"SQRT", {"pv_sqrt", 1, 1, Kind::Number, 'f'}},
    };
    auto it = simple.find(fn);
    if (it != simple.end()) {
      need(it->second.lo, it->second.hi);
      std::vector<Frag> a;
      for (size_t i = 0; i < raw_args.size(); ++i) a.push_back(expr(raw_args[i]));
      *kind = it->second.kind;
      r = args_call(it->second.to, a);
      switch (it->second.type) {
        case 'a': r.type = a[0].type; break;
        case 'i': r.type = lit("int"); break;
        case 'f': r.type = lit("float"); break;
        case 'x':
          r.type = "x" + std::to_string(a.size()) + ",";
          for (const Frag& x : a) r.type += known(x.type);
          break;
        default: break;
      }
      return r;
    }
    if (fn == "SUM" || fn == "COUNT" || fn == "MIN" || fn == "MAX" || fn == "AVG") {
      need(1, 1);
      Frag f;
      f.put(fn + "(");
      Seq a = raw_args[0];
      if (!a.empty() && is_kw(a[0], "DISTINCT")) {
        f.put("DISTINCT");
        a = a.subspan(1);
      } else if (!a.empty() && is_kw(a[0], "ALL")) {
        a = a.subspan(1);
      }
      Kind k = Kind::Unknown;
      std::string t;
      if (a.size() == 1 && is_op(a[0], "*")) {
        f.put("*");
      } else {
        Frag x = expr(a, &k);
        t = known(x.type);
        const bool distinct = raw_args[0].size() > a.size() && is_kw(raw_args[0][0], "DISTINCT");
        // Equality decides DISTINCT and order decides MIN and MAX, so a text expression needs the
        // collation there. COUNT and SUM of all rows compare nothing and take the argument as it
        // is.
        f.put(fn == "MIN" || fn == "MAX" || distinct ? collated(std::move(x), a) : std::move(x));
      }
      f.put(")");
      *kind = (fn == "MIN" || fn == "MAX") ? k : Kind::Number;
      // COUNT is an int, MIN and MAX have the type of their argument, and SUM and AVG share the
      // rule for sums, so the average of an int column is an int.
      f.type = fn == "COUNT" ? lit("int") : (fn == "MIN" || fn == "MAX") ? t : "s" + known(t);
      return f;
    }
    // A function of the database: passed on by name.
    std::vector<Frag> a;
    for (Seq r : raw_args) a.push_back(expr(r));
    return args_call(name.tok.text, a);
  }

  std::vector<Slot> slots_;
  bool catalog_ = false;     // the statement reads main.pv_database
  std::string chain_;        // sources of the names being translated, innermost first
  std::string select_type_;  // the type of the last query's single column
  std::vector<std::pair<std::string, int>>* on_tables_ = nullptr;  // tables an ON clause may name
  // The columns an INSERT's query stores its items into.
  struct StoreInto {
    std::string chain;               // the table's source
    std::vector<std::string> types;  // of the named columns
    bool positional = true;          // no columns named: the table's in order
    // For the first column without a column list and source 4 this gives "c4,2,#0";
    // TypeEval::column understands "#0" as a position. With a list, a position behind its end has
    // an unknown type.
    std::string type_at(size_t k) const {
      if (!positional) return k < types.size() ? types[k] : "?";
      const std::string column = "#" + std::to_string(k);
      return "c" + chain + "," + std::to_string(column.size()) + "," + column;
    }
  };
  const StoreInto* store_into_ = nullptr;
  std::string dropped_view_;  // the view the last DROP dropped
  std::vector<std::pair<std::string, std::string>> last_columns_;  // the last select's named columns and types
  std::map<const Node*, std::vector<std::pair<std::string, std::string>>> subquery_columns_;
  std::vector<Token> tokens_;
  std::vector<Node> tree_;
  std::map<std::string, Var> vars_;
  Translation tr_;
};

// Translations by text. Two generations bound the memory: when the newer is
// full the older is let go; a hit in the older moves the entry forward.
class Cache {
 public:
  // Looks under the shared lock first, so threads that repeat known texts do not wait for one
  // another. The older generation needs the exclusive lock, because a hit there moves the entry.
  std::shared_ptr<const Translation> get(std::wstring_view text) {
    std::wstring key(text);
    {
      std::shared_lock lock(m_);
      if (auto it = cur_.find(key); it != cur_.end()) return it->second;
    }
    {
      std::unique_lock lock(m_);
      if (auto it = cur_.find(key); it != cur_.end()) return it->second;
      if (auto it = old_.find(key); it != old_.end()) {
        // The copy keeps the translation alive: erasing the entry drops one reference, and
        // insert() may throw away the whole older generation.
        auto p = it->second;
        old_.erase(it);
        insert(std::move(key), p);
        return p;
      }
    }
    // Translated without a lock, so a long text does not hold up other threads. Two threads may do
    // the same work; the second then finds the first one's entry and returns that, so they share
    // one object. A text that fails throws from here and is not stored, so it is translated again
    // at the next call.
    auto made = std::make_shared<const Translation>(Translator().run(com::to_utf8(text)));
    std::unique_lock lock(m_);
    if (auto it = cur_.find(key); it != cur_.end()) return it->second;
    insert(std::move(key), made);
    return made;
  }

 private:
  static constexpr size_t kGeneration = 8192;
  void insert(std::wstring key, std::shared_ptr<const Translation> p) {
    // The caller must hold m_ exclusively. When 8192 entries are reached, the newer map becomes
    // the older one and the previous older one is freed, so at most two generations exist.
    // Translations still in use live on through their shared pointers.
    if (cur_.size() >= kGeneration) {
      old_ = std::move(cur_);
      cur_.clear();
    }
    cur_.emplace(std::move(key), std::move(p));
  }
  std::shared_mutex m_;
  std::unordered_map<std::wstring, std::shared_ptr<const Translation>> cur_, old_;
};

Cache& cache() {
  static Cache c;
  return c;
}

}  // namespace

std::shared_ptr<const Translation> translate_shared(std::wstring_view tsql) { return cache().get(tsql); }

// The reference is good for at least the next seven calls in the same thread; the eighth
// overwrites its place in keep, and after that just the cache may be holding the object. A caller
// who needs it longer uses translate_shared.
const Translation& translate(std::wstring_view tsql) {
  // The last few results of this thread stay alive even if the cache lets them go.
  thread_local std::array<std::shared_ptr<const Translation>, 8> keep;
  thread_local size_t next = 0;
  auto p = cache().get(tsql);
  const Translation& r = *p;
  keep[next++ % keep.size()] = std::move(p);
  return r;
}

std::string view_column_type(std::string_view from, std::string_view column, const ProbeFn& probe) {
  // The byte 1F separates view and column in the question to the probe, so a name that contains it
  // cannot be asked about.
  if (column.empty() || column.find('\x1f') != std::string_view::npos) return {};
  std::vector<std::string> seen;
  // Takes the FROM text apart into names and asks for each whether it is a view with a kept type
  // for the column; the first with an answer wins. Keywords, aliases and column names are asked
  // about as well and simply find nothing. seen keeps a repeated name from being asked twice.
  size_t i = 0;
  while (i < from.size()) {
    const char c = from[i];
    std::string name;
    if (c == '\'') {  // a text
      for (++i; i < from.size(); ++i)
        if (from[i] == '\'' && !(i + 1 < from.size() && from[i + 1] == '\'' && ++i)) break;
      ++i;
      continue;
    }
    if (c == '"') {
      for (++i; i < from.size(); ++i) {
        if (from[i] == '"') {
          if (i + 1 < from.size() && from[i + 1] == '"') {
            // A doubled quote inside a quoted name stands for one quote, which is how the name was
            // kept.
            name += '"';
            ++i;
            continue;
          }
          break;
        }
        name += from[i];
      }
      ++i;
    } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_' || static_cast<unsigned char>(c) >= 0x80) {
      while (i < from.size() && (std::isalnum(static_cast<unsigned char>(from[i])) || from[i] == '_' ||
                                 from[i] == '$' || static_cast<unsigned char>(from[i]) >= 0x80))
        name += from[i++];
    } else {
      ++i;
      continue;
    }
    if (name.empty() || name.find('\x1f') != std::string::npos ||
        std::find(seen.begin(), seen.end(), name) != seen.end())
      continue;
    seen.push_back(name);
    std::string decl;
    if (probe("@" + name + '\x1f' + std::string(column), &decl) && !decl.empty()) return decl;
  }
  return {};
}

size_t statement_count(std::wstring_view tsql) { return Translator().count(com::to_utf8(tsql)); }

std::vector<BatchPart> split_batch(std::wstring_view tsql) { return Translator().parts(com::to_utf8(tsql), tsql); }

ProbeFn probe_on(sqlite3* db) {
  // The function returned borrows the connection, which must stay open as long as it is used. It
  // answers three kinds of text: "@view", 1F, column for a kept type; "#k query" for column k; and
  // a plain query for its first column. True means the column exists, and decl may still be empty
  // then.
  return [db](const std::string& text, std::string* decl) {
    decl->clear();
    // "@view\x1fcolumn": the kept type of a view's computed column
    if (!text.empty() && text[0] == '@') {
      const size_t sep = text.find('\x1f');
      if (sep == std::string::npos) return false;
      sqlite3_stmt* st = nullptr;
      static constexpr char kSql[] = "SELECT pvc_type FROM main.pv_view_column WHERE pvc_view = ?1 AND pvc_column = ?2";
      // Fails in a database where the table has never been created. That means no kept types, and
      // it is answered like a column that was not found.
      if (sqlite3_prepare_v2(db, kSql, -1, &st, nullptr) != SQLITE_OK || !st) {
        sqlite3_finalize(st);
        return false;
      }
      sqlite3_bind_text(st, 1, text.data() + 1, static_cast<int>(sep - 1), SQLITE_TRANSIENT);
      sqlite3_bind_text(st, 2, text.data() + sep + 1, static_cast<int>(text.size() - sep - 1), SQLITE_TRANSIENT);
      const bool found = sqlite3_step(st) == SQLITE_ROW;
      if (found)
        if (const unsigned char* t = sqlite3_column_text(st, 0)) *decl = reinterpret_cast<const char*>(t);
      sqlite3_finalize(st);
      return found;
    }
    // "#k query": the query's column k
    int column = 0;
    std::string_view sql = text;
    if (!sql.empty() && sql[0] == '#') {
      // At most seven digits are read, so the number cannot overflow an int.
      size_t e = 1;
      while (e < sql.size() && sql[e] >= '0' && sql[e] <= '9' && e < 8) column = column * 10 + (sql[e++] - '0');
      sql.remove_prefix(e);
    }
    sqlite3_stmt* st = nullptr;
    // The query is only prepared and never stepped, so asking reads no rows. The statement is
    // finalised below in either case; sqlite3_finalize accepts a null pointer.
    const bool ok = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &st, nullptr) == SQLITE_OK && st &&
                    sqlite3_column_count(st) > column;
    decl->clear();
    if (ok)
      if (const char* d = sqlite3_column_decltype(st, column)) *decl = d;
    sqlite3_finalize(st);
    return ok;
  };
}

// Makes the final SQL for one database by answering each slot of the statement. A question that
// cannot be answered takes the default stored in the marker, so the text is always complete. tr
// must be the translation that st belongs to, because the types refer to its sources by index.
std::string resolve(const Translation& tr, const Statement& st, const ProbeFn& probe) {
  if (st.slots.empty()) return st.sql;
  TypeEval ev{tr, &probe};
  return fill_slots(st.sql, [&](std::string_view def, size_t n) -> std::string {
    if (n >= st.slots.size()) return std::string(def);
    const Slot& sl = st.slots[n];
    switch (sl.kind) {
      case '/':
        // The integer form is chosen only when both types are known integers; a parameter, whose
        // type is unknown, leaves pv_div.
        return int_family(ev.of(sl.type)) && int_family(ev.of(sl.type2)) ? "pv_idiv" : std::string(def);
      case 'd': {
        const Ty t = ev.of(sl.type);
        if (!t.known) return std::string(def);
        return date_family(t) ? sl.alt2 : sl.alt;
      }
      case 's': {
        const Ty t = ev.of(sl.type);
        if (t.known && t.base == "bit") return "pv_bit(";
        if (date_family(t)) return "pv_datetime(";
        return std::string(def);
      }
      case 'l': {
        const Ty t = ev.of(sl.type);
        if (!text_family(t) || t.len <= 0) return std::string(def);
        // The slot stands twice in the text, and the default tells which end this is: "(" opens
        // the call, and the other one closes it with the length.
        if (def == "(") return "pv_varchar(";
        return "," + std::to_string(t.len) + (t.base == "char" || t.base == "nchar" ? ",1)" : ",0)");
      }
      case 'e': {
        const Ty t = ev.of(sl.type);
        return decimal_family(t) && t.scale >= 0 ? "," + std::to_string(t.scale) : std::string(def);
      }
      case 'T': {
        const std::string t = column_type(tr, sl.type, probe);
        return t.empty() ? std::string(def) : quote_text(t);
      }
      case 'C': return text_family(ev.of(sl.type)) ? std::string(" COLLATE ") + kCollation : std::string(def);
      case 'q':
        // The candidates are the tables joined so far, in their order. The first whose source has
        // the column gives the qualifier, which is how SQL Server reads the name at that point of
        // the join.
        for (const auto& [qualifier, source] : sl.candidates) {
          if (source < 0 || static_cast<size_t>(source) >= tr.sources.size()) continue;
          std::string decl;
          if (probe("SELECT " + sl.alt + " FROM " + defaulted(tr.sources[static_cast<size_t>(source)]) + " WHERE 0",
                    &decl))
            return qualifier + ".";
        }
        return std::string(def);
      default: return std::string(def);
    }
  });
}

std::string column_type(const Translation& tr, const std::string& hint, const ProbeFn& probe) {
  // A hint says how the type is found: "type:" carries it, "probe:" carries a query to ask the
  // database about, and "infer:" carries an expression to work out. An unknown form gives an empty
  // text, as does a type that cannot be found.
  if (hint.rfind("type:", 0) == 0) return hint.substr(5);
  std::string decl;
  if (hint.rfind("probe:", 0) == 0) return probe(hint.substr(6), &decl) ? decl : std::string();
  if (hint.rfind("infer:", 0) == 0) return TypeEval{tr, &probe}.of(std::string_view(hint).substr(6)).decl();
  return {};
}

bool is_text_type(std::string_view decl) {
  // Reads the leading letters alone and ignores case, so "nvarchar(50)" and "NVARCHAR" are both
  // texts.
  size_t e = 0;
  while (e < decl.size() && std::isalpha(static_cast<unsigned char>(decl[e]))) ++e;
  const std::string t = upper(decl.substr(0, e));
  return t == "CHAR" || t == "VARCHAR" || t == "NCHAR" || t == "NVARCHAR" || t == "TEXT" || t == "NTEXT";
}

// Finds the hint of a result column when stars stand for an unknown number of columns. With hints
// a, *, b and five columns, column 0 takes hint 0 and column 4 takes hint 2, counted from the end;
// columns 1 to 3 come from the star and get -1. Between two stars nothing can be matched.
int hint_index(const std::vector<std::string>& hints, int column, int column_count) {
  if (column < 0 || column >= column_count) return -1;
  const int items = static_cast<int>(hints.size());
  int first = -1, last = -1;
  for (int k = 0; k < items; ++k)
    if (hints[static_cast<size_t>(k)] == kStarHint) {
      if (first < 0) first = k;
      last = k;
    }
  int k = -1;
  if (first < 0) {
    k = column < items ? column : -1;
  } else {
    const int after = items - last - 1;
    // The items outside the stars alone outnumber the columns, so the hints do not belong to this
    // result.
    if (first + after > column_count) return -1;  // does not line up: no hints
    if (column < first) k = column;
    else if (column >= column_count - after) k = last + 1 + (column - (column_count - after));
  }
  if (k < 0 || hints[static_cast<size_t>(k)].empty() || hints[static_cast<size_t>(k)] == kStarHint) return -1;
  return k;
}

}  // namespace db::dialect
