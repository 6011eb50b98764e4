/*
 * Turns the tab-separated seed text of rates into typed rows and finds the row in force on a day.
 * A file or the built-in bytes both go through parse_seed, which checks each line as UTF-8, splits
 * it, looks the name up with find_rate and lets the rate's type decide how the value is read. The
 * first fault throws SeedError with the source and line, so a caller gets either the complete list
 * or nothing. value_at then works on the finished rows.
 */
#include "host/rates/seed.h"

#include "platform/com/datetime.h"

#include <fstream>
#include <iterator>
#include <limits>
#include <map>

namespace rates {

namespace detail {
extern const unsigned char seed_bytes[];
extern const std::size_t seed_size;
}  // namespace detail

namespace {

constexpr std::string_view kHeader = "nazwa\tod\twartość\tuwagi";

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool widen(std::string_view text, std::wstring* out) {
  out->clear();
  size_t i = 0;
  while (i < text.size()) {
    auto b = static_cast<unsigned char>(text[i]);
    uint32_t c;
    int more;
    if (b < 0x80) { c = b; more = 0; }
    else if ((b & 0xE0) == 0xC0) { c = b & 0x1F; more = 1; }
    else if ((b & 0xF0) == 0xE0) { c = b & 0x0F; more = 2; }
    else if ((b & 0xF8) == 0xF0) { c = b & 0x07; more = 3; }
    else return false;
    // Checked before the continuation bytes are read, so a sequence cut off at the end of the text
    // fails instead of reading past it.
    if (i + static_cast<size_t>(more) >= text.size() && more > 0) return false;
    for (int k = 1; k <= more; ++k) {
      auto n = static_cast<unsigned char>(text[i + k]);
      if ((n & 0xC0) != 0x80) return false;
      // Each continuation byte adds six bits: C5 82 starts as 5 and becomes 5 x 64 + 2 = 0x142,
      // the letter ł.
      c = (c << 6) | (n & 0x3F);
    }
    static constexpr uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    // kMin is the smallest code point that needs this many continuation bytes; anything lower is
    // an overlong form, such as C0 80 for 0.
    if (c < kMin[more] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    *out += static_cast<wchar_t>(c);
    i += static_cast<size_t>(more) + 1;
  }
  return true;
}

// Empty text is not a number, which is what makes parse_amount refuse "12.", ".5" and a lone "-".
bool all_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// "-?D+(.D{1,4})?" into ten-thousandths.
bool parse_amount(std::string_view s, int64_t* out) {
  bool neg = false;
  if (!s.empty() && s.front() == '-') { neg = true; s.remove_prefix(1); }
  std::string_view whole = s, frac;
  if (auto dot = s.find('.'); dot != std::string_view::npos) {
    whole = s.substr(0, dot);
    frac = s.substr(dot + 1);
    if (!all_digits(frac) || frac.size() > 4) return false;
  }
  if (!all_digits(whole)) return false;
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  int64_t v = 0;
  for (char c : whole) {
    // Tested before multiplying, because signed overflow is undefined and could not be detected
    // afterwards.
    if (v > (kMax - (c - '0')) / 10) return false;
    v = v * 10 + (c - '0');
  }
  int64_t f = 0;
  // Pads the fraction to four digits: "5" becomes 5000 and "05" becomes 500.
  for (size_t k = 0; k < 4; ++k) f = f * 10 + (k < frac.size() ? frac[k] - '0' : 0);
  if (v > (kMax - f) / CY_SCALE) return false;
  // The sign is applied only after the fraction is added, so "-0.5" gives -5000 and keeps its sign
  // although its whole part is 0.
  v = v * CY_SCALE + f;
  *out = neg ? -v : v;
  return true;
}

bool parse_long(std::string_view s, int32_t* out) {
  bool neg = false;
  if (!s.empty() && s.front() == '-') { neg = true; s.remove_prefix(1); }
  // Ten digits always fit in 64 bits, so the loop cannot overflow and the 32-bit range is checked
  // once at the end. Leading zeros count towards the ten.
  if (!all_digits(s) || s.size() > 10) return false;
  int64_t v = 0;
  for (char c : s) v = v * 10 + (c - '0');
  if (neg) v = -v;
  if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) return false;
  *out = static_cast<int32_t>(v);
  return true;
}

// Empty fields are kept, so a line ending in a tab still has its fourth field, an empty note. The
// views point into line and live only as long as its text.
std::vector<std::string_view> split_tabs(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t start = 0;
  for (;;) {
    size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
    if (tab == std::string_view::npos) break;
    start = tab + 1;
  }
  return fields;
}

std::wstring quoted(std::string_view utf8) {
  std::wstring w;
  if (!widen(utf8, &w)) w = L"?";
  return L"\"" + w + L"\"";
}

// Success is signalled by leaving *error untouched; parse_seed passes an empty string and tests
// that, not the returned Variant.
com::Variant parse_value(const RateName& rate, std::string_view text, std::wstring* error) {
  switch (rate.type) {
    case ValueType::Amount: {
      int64_t v;
      if (!parse_amount(text, &v)) {
        *error = L"value " + quoted(text) + L" is not an amount (digits, a point, at most four decimals)";
        return {};
      }
      return com::Variant::currency(v);
    }
    case ValueType::YesNo:
      if (text == "tak") return com::Variant(true);
      if (text == "nie") return com::Variant(false);
      *error = L"value " + quoted(text) + L" is not \"tak\" or \"nie\"";
      return {};
    case ValueType::Choice: {
      int32_t v;
      if (!parse_long(text, &v)) {
        *error = L"value " + quoted(text) + L" is not an integer";
        return {};
      }
      if (!is_choice(rate, v)) {
        *error = L"value " + quoted(text) + L" is not one of the choices of this rate";
        return {};
      }
      return com::Variant(v);
    }
    case ValueType::Text: {
      std::wstring w;
      // The result can be ignored: parse_seed has already checked the whole line, and splitting at
      // an ASCII tab cannot cut a UTF-8 sequence.
      widen(text, &w);
      return com::Variant(w);
    }
  }
  *error = L"the rate has no known value type";
  return {};
}

}  // namespace

namespace {
std::wstring located(std::wstring_view source, int line, std::wstring_view message) {
  std::wstring text(source);
  if (line > 0) text += L":" + std::to_wstring(line);
  text += L": ";
  text += message;
  return text;
}
}  // namespace

SeedError::SeedError(std::wstring_view source, int line, std::wstring_view message, HRESULT hr)
    : com::com_error(hr, located(source, line, message)), line_(line) {}

DATE make_date(int year, int month, int day) {
  DATE d = 0;
  com::date_from_parts(year, month, day, 0, 0, 0, &d);
  return d;
}

bool parse_iso_date(std::string_view s, DATE* out) {
  const std::optional<DATE> d = com::day_from_text(s);
  if (!d || !out) return false;
  *out = *d;
  return true;
}

std::vector<SeedRow> parse_seed(std::string_view text, std::wstring_view source) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::vector<SeedRow> rows;
  std::map<std::pair<std::wstring_view, DATE>, int> seen;
  bool header = false;
  int line_no = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    std::string_view line = text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
    pos = end == std::string_view::npos ? text.size() : end + 1;
    // Counts blank and comment lines too, so reported numbers match what an editor shows.
    ++line_no;
    if (line.ends_with('\r')) line.remove_suffix(1);
    std::wstring wide;
    // wide serves only as the check. It comes before the comment test, so comments must be valid
    // UTF-8 as well.
    if (!widen(line, &wide)) throw SeedError(source, line_no, L"the line is not valid UTF-8");
    if (line.empty() || line.front() == '#') continue;
    if (!header) {
      if (line != kHeader)
        throw SeedError(source, line_no, L"the header must be \"nazwa<TAB>od<TAB>wartość<TAB>uwagi\"");
      header = true;
      continue;
    }
    auto fields = split_tabs(line);
    if (fields.size() != 4)
      throw SeedError(source, line_no,
                      L"expected 4 tab-separated fields, found " + std::to_wstring(fields.size()));
    std::wstring name;
    widen(fields[0], &name);
    const RateName* rate = find_rate(name);
    if (!rate) throw SeedError(source, line_no, L"unknown rate name " + quoted(fields[0]));
    DATE from;
    if (!parse_iso_date(fields[1], &from))
      throw SeedError(source, line_no, L"date " + quoted(fields[1]) + L" is not a day written YYYY-MM-DD");
    std::wstring error;
    com::Variant value = parse_value(*rate, fields[2], &error);
    if (!error.empty()) throw SeedError(source, line_no, error);
    // The key uses rate->name, not the local name: the map holds views, and name is destroyed at
    // the end of each pass. The stored line number lets the message for a duplicate point to the
    // first entry.
    auto [it, fresh] = seen.emplace(std::make_pair(rate->name, from), line_no);
    if (!fresh)
      throw SeedError(source, line_no,
                      L"rate " + quoted(fields[0]) + L" from " + quoted(fields[1]) +
                          L" is already given on line " + std::to_wstring(it->second));
    SeedRow row{rate->name, rate, from, std::move(value), {}, line_no};
    widen(fields[3], &row.note);
    rows.push_back(std::move(row));
  }
  // Reached for empty text or text of comments only; a header with no rows under it is accepted
  // and gives an empty list.
  if (!header) throw SeedError(source, 0, L"the text has no header line");
  return rows;
}

std::vector<SeedRow> load_seed_file(const std::filesystem::path& path) {
  std::wstring source;
  widen(path.string(), &source);
  // Binary mode passes the bytes on unchanged; parse_seed itself strips the byte order mark and
  // carriage returns.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw SeedError(source, 0, L"the file cannot be opened", E_FILE_NOT_FOUND);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw SeedError(source, 0, L"the file cannot be read", E_FILE_NOT_FOUND);
  return parse_seed(text, source);
}

std::string_view builtin_seed_text() {
  // The length comes from seed_size, so the bytes need no terminating zero.
  return {reinterpret_cast<const char*>(detail::seed_bytes), detail::seed_size};
}

std::vector<SeedRow> load_builtin_seed() { return parse_seed(builtin_seed_text(), L"seed.tsv"); }

// Scans all the rows, so they need no order. With rows from 2021-01-01 and 2022-01-01, the day
// 2021-12-31 gets the first and 2022-01-01 the second; a day before both gets null. The pointer
// refers into the caller's rows, which must outlive it.
const SeedRow* value_at(std::span<const SeedRow> rows, std::wstring_view name, DATE when) {
  const SeedRow* best = nullptr;
  for (const SeedRow& r : rows)
    if (r.name == name && r.from <= when && (!best || r.from > best->from)) best = &r;
  return best;
}

}  // namespace rates
