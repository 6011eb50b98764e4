// pavento sql --db FILE TEXT [--param VALUE]...: runs an SQL statement, or a
// batch of them on one connection, through the data layer and prints what
// each gives.
#include <charconv>
#include <cstdio>
#include <algorithm>
#include <cwctype>
#include <memory>
#include <set>

#include "platform/com/datetime.h"
#include "platform/com/error.h"
#include "platform/db/dialect.h"
#include "tools/pavento/command.h"
#include "tools/pavento/database.h"
#include "tools/pavento/payroll_input.h"

namespace {

// Runs SQL given on the command line and prints each result as text. The command splits the text
// into parts, steps_of turns them into self-contained steps, and each step is translated before
// the first one runs. Parameters are numbered across the whole batch, and each step maps its own
// "?"s back to those numbers, so a value or output keeps its identity wherever it is used.
// run_step binds, executes and formats one step through rows_text and field_text. Several steps
// share one transaction, and a data-layer error rolls it back and becomes a usage error.
bool parse_int(const std::string& s, int32_t* out) {
  std::string_view v(s);
  std::string_view digits = v.substr(!v.empty() && v[0] == '-' ? 1 : 0);
  if (digits.empty() || (digits.size() > 1 && digits[0] == '0')) return false;
  for (char c : digits)
    if (c < '0' || c > '9') return false;
  auto r = std::from_chars(v.data(), v.data() + v.size(), *out);
  return r.ec == std::errc() && r.ptr == v.data() + v.size();
}

// Guesses the type from the shape of the text, integer first. "15" binds as an integer, while
// "007", "+5" and "2147483648" stay text because parse_int refuses leading zeros, plus signs and
// values beyond 32 bits.
com::Variant input_value(const std::string& text) {
  int32_t n;
  if (parse_int(text, &n)) return com::Variant(n);
  std::wstring w = com::from_utf8(text);
  // The length test admits just the two documented forms, 10 characters or 19 with a space in the
  // middle, so "2024-3-1" is bound as text. A string of the right length that is no valid date
  // also falls through to text.
  DATE d;
  if ((w.size() == 10 || (w.size() == 19 && w[10] == L' ')) && com::date_from_iso(w, &d))
    return com::Variant::from_date(d);
  return com::Variant(w);
}

// The value is a count of ten-thousandths: 125000 prints as 12.5000.
std::string money(int64_t v) {
  // Negating in unsigned arithmetic keeps the smallest int64 defined, where a plain minus would
  // overflow. The sign is printed separately because the whole part may be zero: -5 gives -0.0005.
  uint64_t a = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%s%llu.%04llu", v < 0 ? "-" : "", static_cast<unsigned long long>(a / 10000),
                static_cast<unsigned long long>(a % 10000));
  return buf;
}

// Keeps a field on one line and in one column. The backslash is escaped too, so a real line feed
// and the two characters backslash and n remain distinguishable. Going byte by byte is sound in
// UTF-8, where these ASCII codes do not occur inside a longer character.
std::string escaped(const std::wstring& text) {
  std::string s = com::to_utf8(text), out;
  out.reserve(s.size());
  for (char c : s) {
    switch (c) {
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\\': out += "\\\\"; break;
      default: out += c;
    }
  }
  return out;
}

std::string bytes_text(SAFEARRAY* sa) {
  // These starting bounds describe an empty array, so if the bounds cannot be read the loop runs
  // zero times and the result is "0x".
  LONG lo = 0, hi = -1;
  SafeArrayGetLBound(sa, 1, &lo);
  SafeArrayGetUBound(sa, 1, &hi);
  void* data = nullptr;
  if (FAILED(SafeArrayAccessData(sa, &data))) return "0x";
  std::string out = "0x";
  static const char hex[] = "0123456789abcdef";
  // The data pointer addresses the first element whatever the lower bound is, hence an index from
  // 0 to hi - lo. The bytes 10 and 255 give 0x0aff.
  for (LONG i = 0; i <= hi - lo; ++i) {
    unsigned char b = static_cast<unsigned char*>(data)[i];
    out += hex[b >> 4];
    out += hex[b & 15];
  }
  SafeArrayUnaccessData(sa);
  return out;
}

std::string field_text(const com::Variant& v) {
  switch (v.vt) {
    case VT_EMPTY:
    case VT_NULL: return "";
    case VT_CY: return money(v.cyVal.int64);
    case VT_DATE: return com::to_utf8(com::date_to_iso(v.date));
    case VT_BOOL: return v.boolVal ? "1" : "0";
    case VT_I2: return std::to_string(v.iVal);
    case VT_I4: return std::to_string(v.lVal);
    case VT_I8: return std::to_string(v.llVal);
    case VT_R8: {
      char buf[32];
      // to_chars writes the shortest digits that read back as the same double and ignores the
      // locale, so the decimal separator is a point everywhere.
      auto r = std::to_chars(buf, buf + sizeof buf, v.dblVal);
      return std::string(buf, r.ptr);
    }
    // The length comes from the BSTR itself, so text with an embedded null character is not cut
    // short.
    case VT_BSTR: return escaped(std::wstring(v.bstrVal, SysStringLen(v.bstrVal)));
    case VT_ARRAY | VT_UI1: return bytes_text(v.parray);
    default: {
      com::Variant t;
      if (FAILED(VariantChangeType(&t, &v, 0, VT_BSTR))) return "?";
      return escaped(std::wstring(t.bstrVal, SysStringLen(t.bstrVal)));
    }
  }
}

// The header line is printed even for an empty result, which returns before MoveFirst is tried.
// The fields object is fetched once and shows the values of whichever row the cursor is on.
std::string rows_text(db::Recordset& rs) {
  auto fields = rs.Fields();
  const LONG n = fields->Count();
  std::string out;
  for (LONG i = 0; i < n; ++i) out += (i ? "\t" : "") + escaped(fields->Item(i)->Name());
  out += "\n";
  if (rs.RecordCount() == 0) return out;
  for (rs.MoveFirst(); !rs.EndOfFile(); rs.MoveNext()) {
    for (LONG i = 0; i < n; ++i) out += (i ? "\t" : "") + field_text(fields->Item(i)->Value());
    out += "\n";
  }
  return out;
}

// The text run for a statement of a batch: the declarations before it, then
// it; and the batch's "?" each of its "?"s takes.
struct Step {
  std::wstring text;
  // Entry i is the batch-wide, zero-based number of this step's i-th "?".
  std::vector<int> params;
  // Null until the command translates the step; run_step dereferences it without a test.
  std::shared_ptr<const db::dialect::Translation> translation;
  bool changes_rows = false;  // INSERT, UPDATE or DELETE: prints how many
};

// Makes each statement runnable by itself by putting the declarations met so far in front of it.
// For "DECLARE @Id INT; SET @Id = ?; SELECT ?, @Id", with both leading parts marked as
// declarations, the one step holds all three texts and its params are 0 and 1.
std::vector<Step> steps_of(const std::vector<db::dialect::BatchPart>& parts) {
  std::vector<Step> steps;
  std::wstring declared;
  std::vector<int> declared_params;
  auto params_of = [](const db::dialect::BatchPart& p) {
    std::vector<int> out;
    for (int i = 0; i < p.param_count; ++i) out.push_back(p.first_param + i);
    return out;
  };
  for (const auto& part : parts) {
    if (part.declaration) {
      declared += part.text + L";\n";
      for (int i : params_of(part)) declared_params.push_back(i);
      continue;
    }
    Step step;
    step.text = declared + part.text;
    // Declaration parameters come first because their text does; the order must follow the "?"s
    // from left to right.
    step.params = declared_params;
    for (int i : params_of(part)) step.params.push_back(i);
    // The opening word ends at white space or a bracket and is compared in capitals; with no such
    // character the whole text is taken.
    std::wstring first = part.text.substr(0, part.text.find_first_of(L" \t\r\n("));
    for (auto& ch : first) ch = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(ch)));
    step.changes_rows = first == L"INSERT" || first == L"UPDATE" || first == L"DELETE";
    steps.push_back(std::move(step));
  }
  return steps;
}

// Runs one step; what it prints: its rows, its outputs or the rows it changed.
std::string run_step(db::Connection& conn, const Step& step, const std::vector<std::string>& values,
                     const std::set<int>& outs, bool single) {
  std::string out;
  const auto& tr = *step.translation;
  auto cmd = db::Command::Create();
  cmd->ActiveConnection(&conn);
  cmd->CommandText(step.text);
  auto params = cmd->Parameters();
  for (int i = 0; i < tr.param_count; ++i) {
    const int batch_index = step.params[static_cast<size_t>(i)];
    // Named by position in the batch, counted from one, so the second "?" of TEXT is p2 in
    // whichever step uses it.
    const std::wstring name = L"p" + std::to_wstring(batch_index + 1);
    if (outs.count(batch_index))
      params->Append(cmd->CreateParameter(name, db::adEmpty, db::adParamOutput));
    else
      params->Append(
          cmd->CreateParameter(name, db::adEmpty, db::adParamInput, 0, input_value(values[static_cast<size_t>(batch_index)])));
  }
  LONG affected = 0;
  auto rs = cmd->Execute(&affected);
  // A statement without a result set may still hand back a recordset object, so it is the open
  // state that decides whether rows are printed.
  const bool rows = rs && rs->State() == db::adStateOpen;
  if (rows) out += rows_text(*rs);
  bool outputs = false;
  // Output values exist only after Execute, so they are collected in a second pass over the same
  // positions.
  for (int i = 0; i < tr.param_count; ++i)
    if (outs.count(step.params[static_cast<size_t>(i)])) {
      auto p = params->Item(i);
      out += com::to_utf8(p->Name()) + "=" + field_text(p->Value()) + "\n";
      outputs = true;
    }
  // The count appears when there is nothing else to show. In a batch, statements that do not open
  // with INSERT, UPDATE or DELETE stay silent; a lone statement reports its count regardless.
  if (!rows && !outputs && (single || step.changes_rows))
    out += std::to_string(affected) + (affected == 1 ? " row" : " rows") + " affected\n";
  return out;
}

// A data-layer message without the statement it quotes.
std::string reason(const com::com_error& e) {
  std::string why = pavento::reason_text(e.description(), e.hr());
  // Cuts from the marker to the end, leaving a message without it whole.
  if (const size_t at = why.find(" Statement: "); at != std::string::npos) why.erase(at);
  return why;
}

}  // namespace

PAVENTO_HELP(cmd_sql, {.name = "sql",
                     .group = ::pavento::Group::Tools,
                     .line = "runs SQL statements on the company database",
                     .options =
                     "--db\tthe company database (pavento init makes one)\n"
                     "TEXT\tone statement or a batch of statements separated by \";\"\n"
                     "--param\tthe value of the next \"?\" of TEXT, in order\n",
                     .example =
                     "pavento sql --db firma.db \"SELECT pr_Id, pr_Imie, pr_Nazwisko FROM pr_Pracownik\"\n"
                     "pavento sql --db firma.db \"DECLARE @Id INT; SET @Id = ?; SELECT lp_Numer, lp_Tytul FROM plb_ListaPlac WHERE lp_Id = @Id\" --param 1\n",
                     .notes = "TEXT is of the system's dialect (SQL Server's). A batch runs on one connection in one transaction: its variables and temporary tables (#t) live through it; a failing statement is named by its position and nothing of the batch is kept. A --param that is a whole number binds as an integer, YYYY-MM-DD or YYYY-MM-DD HH:MM:SS as a date, anything else as text. Rows print tab-separated under a header of the column names, a blank line between two result sets; output parameters (\"SELECT ?=expr\") as pN=value, N the position of the \"?\"; a statement that changes rows prints how many. Values: NULL is an empty field; money has four decimals (12.5000); dates are YYYY-MM-DD HH:MM:SS; yes/no is 1 or 0; binary is 0x and hex digits; a tab, line feed, carriage return and backslash in text print as \\t, \\n, \\r and \\\\. A failing statement is bad input (exit 2)."});

PAVENTO_COMMAND(cmd_sql, "sql", "--db FILE TEXT [--param VALUE]...",
                "runs one SQL statement, or a batch of them on one connection, on the company database and prints "
                "each one's rows under a header, its output parameters or the rows it changed") {
  std::filesystem::path file;
  std::string text;
  bool have_text = false;
  std::vector<std::string> inputs;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--db" && i + 1 < args.size() && file.empty()) {
      file = args[++i];
    } else if (args[i] == "--param" && i + 1 < args.size()) {
      inputs.push_back(args[++i]);
    } else if (!have_text && !(args[i].size() > 2 && args[i].compare(0, 2, "--") == 0 && args[i].find(' ') == std::string::npos)) {
      // The first argument not shaped like an option becomes the SQL text. "--foo" is refused, but
      // "-- note" contains a space and passes, so a text may open with an SQL comment.
      text = args[i];
      have_text = true;
    } else {
      throw pavento::usage_error(pavento::unexpected_text(args[i], {"--db", "--param"}) + " (pavento sql --help)");
    }
  }
  if (file.empty()) throw pavento::usage_error("no database file given (usage: sql --db FILE TEXT [--param VALUE]...)");
  if (!have_text) throw pavento::usage_error("no SQL text given (usage: sql --db FILE TEXT [--param VALUE]...)");

  auto conn = pavento::open_database(file, pavento::Access::Read);
  const bool read_only = !pavento::writable(file);
  const std::wstring sql = com::from_utf8(text);
  std::vector<Step> steps;
  std::set<int> outs;
  int param_count = 0;
  // Every statement is translated before any runs: a batch with a syntax error runs nothing.
  try {
    db::dialect::translate_shared(sql);  // refuses what it cannot read, at its place in TEXT
    const auto parts = db::dialect::split_batch(sql);
    if (parts.empty()) throw pavento::usage_error("the SQL text holds no statement");
    // The highest end of any part's range is the number of "?"s in the batch: a part starting at 0
    // with one and a part starting at 1 with two give 3.
    for (const auto& p : parts) param_count = std::max(param_count, p.first_param + p.param_count);
    steps = steps_of(parts);
    if (steps.empty()) throw pavento::usage_error("the SQL text holds only DECLARE and SET");
    for (size_t k = 0; k < steps.size(); ++k) {
      try {
        steps[k].translation = db::dialect::translate_shared(steps[k].text);
      } catch (const com::com_error& e) {
        throw pavento::usage_error(steps.size() > 1 ? "statement " + std::to_string(k + 1) + " of " +
                                                          std::to_string(steps.size()) + ": " + reason(e)
                                                    : reason(e));
      }
      // The translation numbers outputs within the step, so they are mapped to batch numbers. The
      // set counts an output once even if a repeated declaration brings it into several steps.
      for (int o : steps[k].translation->out_params) outs.insert(steps[k].params[static_cast<size_t>(o)]);
    }
  } catch (const com::com_error& e) {
    throw pavento::usage_error(reason(e));
  }
  const size_t wanted = static_cast<size_t>(param_count) - outs.size();
  if (inputs.size() != wanted)
    throw pavento::usage_error("the text takes " + std::to_string(wanted) + " --param value(s), " +
                               std::to_string(inputs.size()) + " given");
  // The batch's "?"s: the inputs in order, the outputs left out.
  std::vector<std::string> values(static_cast<size_t>(param_count));
  // The input index moves on only at an input. With the first of two "?"s an output, the single
  // --param lands in values[1] and values[0] stays empty.
  for (int i = 0, next = 0; i < param_count; ++i)
    if (!outs.count(i)) values[static_cast<size_t>(i)] = inputs[static_cast<size_t>(next++)];

  const bool single = steps.size() == 1;
  // Declared outside the try so that the handler can name the statement that failed.
  size_t k = 0;
  try {
    // A batch runs in one transaction: kept when every statement ran.
    if (!single) conn->BeginTrans();
    bool printed = false;
    for (; k < steps.size(); ++k) {
      const std::string out = run_step(*conn, steps[k], values, outs, single);
      // A silent step leaves the printed flag alone, so no stray blank line is put before the next
      // result.
      if (out.empty()) continue;
      std::printf("%s%s", printed ? "\n" : "", out.c_str());
      printed = true;
    }
    if (!single) conn->CommitTrans();
  } catch (const com::com_error& e) {
    // Results of earlier steps are already in the output buffer; flushing sends them out ahead of
    // the error message, although the batch itself is rolled back.
    std::fflush(stdout);
    if (!single) {
      try {
        // A failure of the rollback is swallowed so that the statement's own error is the one
        // reported.
        conn->RollbackTrans();
      } catch (const com::com_error&) {
      }
    }
    const std::string at = single ? "" : "statement " + std::to_string(k + 1) + " of " + std::to_string(steps.size()) + ": ";
    // Access denied is explained as a read-only file only when the file was found not writable
    // beforehand; otherwise the data layer's own reason is shown.
    if (read_only && e.hr() == E_ACCESSDENIED)
      throw pavento::usage_error(at + file.string() + " is read-only: the statement writes to the database");
    throw pavento::usage_error(at + reason(e) + (single ? "" : " (nothing of the batch was kept)"));
  }
  return 0;
}
