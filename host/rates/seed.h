// The seed of the statutory rates: dated values read from a tab-separated
// UTF-8 text (host/rates/seed.tsv, built into the library), checked against
// the catalogue of rate names.
//
// Format: lines starting with '#' and blank lines are ignored; the first other
// line is the header "nazwa<TAB>od<TAB>wartość<TAB>uwagi"; each further line is
// one value: the rate name, the day it applies from (YYYY-MM-DD), the value and
// a note. Values: amounts and percentages as a decimal with a point and at most
// four decimals ("2250.00", "9.76", "-1"); yes/no as "tak" or "nie"; choices as
// one of the name's choice values; text as it stands.
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/rates/catalogue.h"
#include "platform/com/error.h"
#include "platform/com/variant.h"

namespace rates {

struct SeedRow {
  std::wstring_view name;   // the catalogue's own text
  const RateName* rate;
  DATE from;                // a whole day
  com::Variant value;       // of type variant_type(rate->type)
  std::wstring note;
  int line;                 // line of the text it came from, 1-based
};

// A seed text that cannot be used: E_INVALIDARG for a fault of the text,
// E_FILE_NOT_FOUND for a file that cannot be read. The description names the
// source and the line ("seed.tsv:12: unknown rate name ...").
class SeedError : public com::com_error {
 public:
  SeedError(std::wstring_view source, int line, std::wstring_view message, HRESULT hr = E_INVALIDARG);
  int line() const noexcept { return line_; }  // 0 when not about one line

 private:
  int line_;
};

// Parses and checks a seed text; throws SeedError at the first fault.
std::vector<SeedRow> parse_seed(std::string_view utf8, std::wstring_view source = L"seed");

// Reads and parses a seed file.
std::vector<SeedRow> load_seed_file(const std::filesystem::path& path);

// The seed built into the library, parsed.
std::vector<SeedRow> load_builtin_seed();

// The text of the built-in seed, as the file held it at build time.
std::string_view builtin_seed_text();

// The row of name in force on the day of when: the latest whose day is on or
// before it; nullptr when there is none.
const SeedRow* value_at(std::span<const SeedRow> rows, std::wstring_view name, DATE when);

// The OLE date of a day; the day must exist.
DATE make_date(int year, int month, int day);
// Parses "YYYY-MM-DD" naming a real day; false otherwise.
bool parse_iso_date(std::string_view text, DATE* out);

}  // namespace rates
