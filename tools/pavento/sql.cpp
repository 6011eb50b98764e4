// pavento sql --db FILE TEXT [--param VALUE]...: runs one SQL text through the
// data layer and prints what it gives.
#include <charconv>
#include <cstdio>
#include <set>

#include "platform/com/datetime.h"
#include "platform/com/error.h"
#include "platform/db/dialect.h"
#include "tools/pavento/command.h"
#include "tools/pavento/database.h"
#include "tools/pavento/payroll_input.h"

namespace {

const char kFormats[] =
    "usage: pavento sql --db FILE TEXT [--param VALUE]...\n"
    "\n"
    "Runs TEXT, one SQL text of the system's dialect (SQL Server's), on the company\n"
    "database FILE. Each --param gives the next input \"?\" of the text, in order: a\n"
    "whole number (-2147483648..2147483647, no leading zeros) binds as an integer,\n"
    "YYYY-MM-DD or YYYY-MM-DD HH:MM:SS as a date, anything else as text.\n"
    "\n"
    "Rows print tab-separated after a header line of the column names. Output\n"
    "parameters (\"SELECT ?=expr\") print as pN=value lines, N the position of the\n"
    "\"?\" among the text's \"?\"s. A text without rows or outputs prints the number\n"
    "of rows it changed.\n"
    "\n"
    "Values: NULL is an empty field; money has four decimals (12.5000); dates are\n"
    "YYYY-MM-DD HH:MM:SS; yes/no is 1 or 0; binary is 0x and hex digits; in text a\n"
    "tab, line feed, carriage return and backslash print as \\t, \\n, \\r and \\\\.\n"
    "\n"
    "Exit codes: 0 done, 2 bad arguments or a failing text (the data layer's message\n"
    "on standard error).\n";

bool parse_int(const std::string& s, int32_t* out) {
  std::string_view v(s);
  std::string_view digits = v.substr(!v.empty() && v[0] == '-' ? 1 : 0);
  if (digits.empty() || (digits.size() > 1 && digits[0] == '0')) return false;
  for (char c : digits)
    if (c < '0' || c > '9') return false;
  auto r = std::from_chars(v.data(), v.data() + v.size(), *out);
  return r.ec == std::errc() && r.ptr == v.data() + v.size();
}

com::Variant input_value(const std::string& text) {
  int32_t n;
  if (parse_int(text, &n)) return com::Variant(n);
  std::wstring w = com::from_utf8(text);
  DATE d;
  if ((w.size() == 10 || (w.size() == 19 && w[10] == L' ')) && com::date_from_iso(w, &d))
    return com::Variant::from_date(d);
  return com::Variant(w);
}

std::string money(int64_t v) {
  uint64_t a = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%s%llu.%04llu", v < 0 ? "-" : "", static_cast<unsigned long long>(a / 10000),
                static_cast<unsigned long long>(a % 10000));
  return buf;
}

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
  LONG lo = 0, hi = -1;
  SafeArrayGetLBound(sa, 1, &lo);
  SafeArrayGetUBound(sa, 1, &hi);
  void* data = nullptr;
  if (FAILED(SafeArrayAccessData(sa, &data))) return "0x";
  std::string out = "0x";
  static const char hex[] = "0123456789abcdef";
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
      auto r = std::to_chars(buf, buf + sizeof buf, v.dblVal);
      return std::string(buf, r.ptr);
    }
    case VT_BSTR: return escaped(std::wstring(v.bstrVal, SysStringLen(v.bstrVal)));
    case VT_ARRAY | VT_UI1: return bytes_text(v.parray);
    default: {
      com::Variant t;
      if (FAILED(VariantChangeType(&t, &v, 0, VT_BSTR))) return "?";
      return escaped(std::wstring(t.bstrVal, SysStringLen(t.bstrVal)));
    }
  }
}

void print_rows(db::Recordset& rs) {
  auto fields = rs.Fields();
  const LONG n = fields->Count();
  std::string line;
  for (LONG i = 0; i < n; ++i) line += (i ? "\t" : "") + escaped(fields->Item(i)->Name());
  std::printf("%s\n", line.c_str());
  if (rs.RecordCount() == 0) return;
  for (rs.MoveFirst(); !rs.EndOfFile(); rs.MoveNext()) {
    line.clear();
    for (LONG i = 0; i < n; ++i) line += (i ? "\t" : "") + field_text(fields->Item(i)->Value());
    std::printf("%s\n", line.c_str());
  }
}

}  // namespace

PAVENTO_COMMAND(cmd_sql, "sql", "--db FILE TEXT [--param VALUE]...",
                "runs one SQL text; prints rows tab-separated under a header (NULL empty, money with four "
                "decimals, dates YYYY-MM-DD HH:MM:SS) or outputs as pN=value; pavento sql --help tells more") {
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    std::fputs(kFormats, stdout);
    return 0;
  }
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
      text = args[i];
      have_text = true;
    } else {
      throw pavento::usage_error("unexpected argument " + pavento::shown(args[i]) + " (pavento sql --help)");
    }
  }
  if (file.empty()) throw pavento::usage_error("no database file given (usage: sql --db FILE TEXT [--param VALUE]...)");
  if (!have_text) throw pavento::usage_error("no SQL text given (usage: sql --db FILE TEXT [--param VALUE]...)");

  auto conn = pavento::open_database(file, pavento::Access::Read);
  const bool read_only = !pavento::writable(file);
  const std::wstring sql = com::from_utf8(text);
  try {
    if (const size_t n = db::dialect::statement_count(sql); n > 1)
      throw pavento::usage_error("the text holds " + std::to_string(n) + " statements; give one at a time");
    auto tr = db::dialect::translate_shared(sql);
    const std::set<int> outs(tr->out_params.begin(), tr->out_params.end());
    const size_t wanted = static_cast<size_t>(tr->param_count) - outs.size();
    if (inputs.size() != wanted)
      throw pavento::usage_error("the text takes " + std::to_string(wanted) + " --param value(s), " +
                                 std::to_string(inputs.size()) + " given");
    auto cmd = db::Command::Create();
    cmd->ActiveConnection(conn);
    cmd->CommandText(sql);
    auto params = cmd->Parameters();
    size_t next = 0;
    for (int i = 0; i < tr->param_count; ++i) {
      const std::wstring name = L"p" + std::to_wstring(i + 1);
      if (outs.count(i))
        params->Append(cmd->CreateParameter(name, db::adEmpty, db::adParamOutput));
      else
        params->Append(cmd->CreateParameter(name, db::adEmpty, db::adParamInput, 0, input_value(inputs[next++])));
    }
    LONG affected = 0;
    auto rs = cmd->Execute(&affected);
    if (rs && rs->State() == db::adStateOpen) print_rows(*rs);
    for (int i = 0; i < tr->param_count; ++i)
      if (outs.count(i)) {
        auto p = params->Item(i);
        std::printf("%s=%s\n", com::to_utf8(p->Name()).c_str(), field_text(p->Value()).c_str());
      }
    if (!(rs && rs->State() == db::adStateOpen) && outs.empty())
      std::printf("%d row%s affected\n", static_cast<int>(affected), affected == 1 ? "" : "s");
  } catch (const com::com_error& e) {
    if (read_only && e.hr() == E_ACCESSDENIED)
      throw pavento::usage_error(file.string() + " is read-only: the statement writes to the database");
    throw pavento::usage_error(pavento::one_line(e.description().empty() ? com::from_utf8(e.what()) : e.description()));
  }
  return 0;
}
