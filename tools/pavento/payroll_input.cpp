/*
 * Turns command-line words into checked values, and amounts and failures back into text. A command
 * first passes its words through parse_options, then gives the single values to the parse
 * functions, which throw usage_error naming the value at fault. Amounts are held as whole
 * ten-thousandths from parse_amount to money_text, so no floating point is involved. The functions
 * keep no state between calls.
 */
#include "tools/pavento/payroll_input.h"

#include <cstdio>
#include <stdexcept>

#include "platform/com/datetime.h"
#include "platform/com/error.h"
#include "platform/com/variant.h"
#include "platform/settings/utf8.h"
#include "tools/pavento/database.h"

namespace pavento {

// A flag is stored with an empty text, so callers must test for it with count and not by its
// value.
std::map<std::string, std::string> parse_options(const Args& args, const std::set<std::string>& valued,
                                                 const std::set<std::string>& flags, const char* usage) {
  std::map<std::string, std::string> out;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool takes_value = valued.count(a) > 0;
    if (!takes_value && !flags.count(a)) {
      // Only a word that starts with "--" and goes on is treated as a mistyped option and compared
      // with the known names. A stray word, "-x" or a bare "--" is an unexpected argument.
      if (a.size() > 2 && a.compare(0, 2, "--") == 0) {
        std::vector<std::string> names(valued.begin(), valued.end());
        names.insert(names.end(), flags.begin(), flags.end());
        const std::string near = nearest_of(a, names);
        throw usage_error("unknown option " + shown(a) + (near.empty() ? "" : " (did you mean " + near + "?)") + " " +
                          usage);
      }
      throw usage_error("unexpected argument " + shown(a) + " " + usage);
    }
    if (out.count(a)) throw usage_error(a + " given twice " + usage);
    if (takes_value) {
      if (i + 1 >= args.size()) throw usage_error(a + " needs a value " + usage);
      // The next word is taken as it stands, even when it looks like an option: "--db
      // --calculator" sets --db to "--calculator".
      out[a] = args[++i];
    } else {
      out[a] = "";
    }
  }
  return out;
}

std::string shown(const std::string& text) {
  std::string out = "\"";
  size_t i = 0;
  while (i < text.size()) {
    std::wstring one;
    size_t len = 1;
    const auto b = static_cast<unsigned char>(text[i]);
    // The lead byte gives the length of the sequence: 0xC3 means 2 bytes, 0xE2 means 3, 0xF0 means
    // 4. A stray continuation byte such as 0x85 keeps length 1 and fails the decoding below.
    if (b >= 0xC0) len = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
    // A sequence cut off by the end of the text or not valid is escaped one byte at a time, so
    // reading resumes at the very next byte and no good character after it is lost.
    if (i + len > text.size() || !settings::detail::decode_utf8(std::string_view(text).substr(i, len), one, true)) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", b);
      out += hex;
      ++i;
      continue;
    }
    if (b == '\n') out += "\\n";
    else if (b == '\t') out += "\\t";
    else if (b == '\r') out += "\\r";
    else if (b < 0x20 || b == 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", b);
      out += hex;
    } else if (b == '"' || b == '\\') {
      out += '\\';
      out += static_cast<char>(b);
    } else {
      out.append(text, i, len);
    }
    i += len;
  }
  return out + "\"";
}

std::wstring parse_text(const std::string& text, const char* what) {
  std::wstring out;
  if (!settings::detail::decode_utf8(text, out, true))
    throw usage_error(std::string(what) + " " + shown(text) + " is not UTF-8 text");
  // Refuses the ranges below 0x20, 0x7F and 0x80 to 0x9F, with the tab as the one exception; a
  // line break is refused too.
  for (wchar_t c : out)
    if ((c < 0x20 && c != L'\t') || c == 0x7F || (c >= 0x80 && c < 0xA0))
      throw usage_error(std::string(what) + " " + shown(text) + " holds a control character");
  return out;
}

LONG parse_whole(const std::string& text, const char* what) {
  // Nine digits reach 999999999 at most, which fits a 32-bit LONG, so stol cannot overflow. A sign
  // or a blank is refused as a non-digit.
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
    throw usage_error(std::string(what) + " " + shown(text) + " is not a whole number");
  return static_cast<LONG>(std::stol(text));
}

int64_t parse_amount(const std::string& text, const char* what) {
  const size_t dot = text.find('.');
  const std::string units = text.substr(0, dot), cents = dot == std::string::npos ? "" : text.substr(dot + 1);
  // Digits are needed on both sides of a dot: ".5" and "5." are refused, while "5" and "5.5" pass.
  if (units.empty() || units.size() > 9 || cents.size() > 2 || (dot != std::string::npos && cents.empty()) ||
      (units + cents).find_first_not_of("0123456789") != std::string::npos)
    throw usage_error(std::string(what) + " " + shown(text) + " is not an amount of zero or more (like 1000.00)");
  int64_t v = 0;
  // Cents are padded to two digits: "12.5" becomes the digits 1250, and times 100 that is 125000
  // ten-thousandths.
  for (char ch : units + cents + std::string(2 - cents.size(), '0')) v = v * 10 + (ch - '0');
  return v * 100;
}

host::payroll::Day parse_day(const std::string& text, const char* what) {
  const std::optional<DATE> d = com::day_from_text(text);
  if (!d) throw usage_error(std::string(what) + " \"" + text + "\" is not a day (YYYY-MM-DD)");
  return host::payroll::day_of(*d);
}

std::string money_text(int64_t v) {
  const bool minus = v < 0;
  // Rounds on the absolute value, so both signs behave alike: 125050 gives 1251 and prints 12.51.
  // The minus is printed only if something is left after rounding: -50 gives -0.01, but -49 gives
  // 0.00.
  const int64_t a = ((minus ? -v : v) + 50) / 100;
  char t[40];
  std::snprintf(t, sizeof t, "%s%lld.%02lld", minus && a ? "-" : "", static_cast<long long>(a / 100),
                static_cast<long long>(a % 100));
  return t;
}

void require_options(const std::map<std::string, std::string>& options, std::initializer_list<const char*> names,
                     const char* usage) {
  for (const char* name : names)
    if (!options.count(name)) throw usage_error(std::string("missing ") + name + " " + usage);
}

bool row_exists(db::Connection& c, const wchar_t* sql, LONG id) {
  auto rs = c.Execute(sql, {com::Variant(int32_t{id})});
  return rs && !rs->EndOfFile();
}

void print_money_columns(db::Recordset& row) {
  auto fields = row.Fields();
  for (LONG i = 0; i < fields->Count(); ++i) {
    auto f = fields->Item(i);
    if (f->Type() != db::adCurrency) continue;
    const com::Variant v = f->Value();
    // An empty or null money column prints as 0.00, so the columns printed do not depend on which
    // ones are filled.
    std::printf("%s\t%s\n", com::to_utf8(f->Name()).c_str(),
                money_text(v.is_empty_or_null() ? 0 : v.to_cy().int64).c_str());
  }
}

void write_records(const std::function<void()>& work) {
  try {
    work();
  } catch (const com::com_error& e) {
    // The exception type decides the exit code in run: refused input ends with 2, other database
    // failures with 1. Exceptions that are not com_error pass through unchanged.
    if (e.hr() == E_INVALIDARG) throw usage_error(reason_text(e.description(), e.hr()));
    throw std::runtime_error(reason_text(e.description(), e.hr()));
  }
}

}  // namespace pavento
