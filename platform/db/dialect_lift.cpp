// Texts that differ only in integer literals after comparisons ("WHERE
// pr_Id = 12"): the literals become parameters of one lifted text, which is
// translated and prepared once. A lifted text is trusted only when its
// translation with the literals written back is the text's own translation.
#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/com/error.h"
#include "platform/db/dialect.h"

namespace db::dialect {

namespace {

constexpr bool name_char(wchar_t c) {
  return (c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || c == L'_' ||
         c == L'$' || c == L'#' || c == L'@' || c >= 0x80;
}
bool digit(wchar_t c) { return c >= L'0' && c <= L'9'; }

// What the scan makes of a character: one look-up for the common ones.
enum Class : unsigned char { kPlain, kName, kDigit, kMark };  // kMark: ' " [ - / ?
constexpr std::array<unsigned char, 128> kClasses = [] {
  std::array<unsigned char, 128> t{};
  for (int c = 0; c < 128; ++c) {
    if (c >= '0' && c <= '9') t[c] = kDigit;
    else if (name_char(static_cast<wchar_t>(c))) t[c] = kName;
    else if (c == '\'' || c == '"' || c == '[' || c == '-' || c == '/' || c == '?') t[c] = kMark;
  }
  return t;
}();
unsigned char class_of(wchar_t c) {
  return c < 0 ? kPlain : c >= 0x80 ? kName : kClasses[static_cast<size_t>(c)];
}
bool blank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\n' || c == L'\r' || c == L'\f' || c == L'\v'; }

using Scan = Lifting;

// Whether the text before `at`, but for blanks and one minus sign, ends in a
// comparison operator.
bool after_comparison(std::wstring_view s, size_t at) {
  size_t i = at;
  while (i > 0 && blank(s[i - 1])) --i;
  if (i > 0 && s[i - 1] == L'-') {
    --i;
    while (i > 0 && blank(s[i - 1])) --i;
  }
  return i > 0 && (s[i - 1] == L'=' || s[i - 1] == L'<' || s[i - 1] == L'>');
}

void lift(std::wstring_view s, size_t from, size_t to, size_t& copied, Scan& out, int32_t value) {
  out.text.append(s.substr(copied, from - copied));
  out.text += L'?';
  copied = to;
  out.places.push_back(-1 - static_cast<int>(out.values.size()));
  out.values.push_back(value);
  out.written.emplace_back(from, to);
}

// The digits s[from, to) as an integer that SQL Server types as int; false
// for more.
bool int_value(std::wstring_view s, size_t from, size_t to, int32_t* value) {
  if (to - from > 10) return false;
  int64_t v = 0;
  for (size_t k = from; k < to; ++k) v = v * 10 + (s[k] - L'0');
  if (v > INT32_MAX) return false;
  *value = static_cast<int32_t>(v);
  return true;
}

// After the word IN at `at`: a list of integers only ("IN (1, -2, 3)") has
// them all lifted; any other list is left to the scan.
void lift_list(std::wstring_view s, size_t at, size_t& copied, Scan& out) {
  size_t i = at;
  auto skip_blanks = [&] {
    while (i < s.size() && blank(s[i])) ++i;
  };
  skip_blanks();
  if (i >= s.size() || s[i] != L'(') return;
  ++i;
  std::vector<std::pair<size_t, size_t>> items;
  std::vector<int32_t> values;
  for (;;) {
    skip_blanks();
    if (i < s.size() && s[i] == L'-') {
      ++i;
      skip_blanks();
    }
    const size_t from = i;
    while (i < s.size() && digit(s[i])) ++i;
    int32_t v = 0;
    if (i == from || (i < s.size() && (name_char(s[i]) || s[i] == L'.')) || !int_value(s, from, i, &v)) return;
    items.emplace_back(from, i);
    values.push_back(v);
    skip_blanks();
    if (i < s.size() && s[i] == L',') {
      ++i;
      continue;
    }
    if (i < s.size() && s[i] == L')') break;
    return;
  }
  for (size_t k = 0; k < items.size(); ++k) lift(s, items[k].first, items[k].second, copied, out, values[k]);
}

// Finds the literals as the translation's lexer reads the text: strings,
// quoted names, comments and words are passed over. False for a text the
// lexer would refuse (it is then translated as it stands, and refused).
bool scan(std::wstring_view s, Scan& out) {
  out.text.reserve(s.size());
  size_t i = 0, copied = 0;
  int params = 0;
  auto skip_quoted = [&](wchar_t close) {
    for (++i; i < s.size(); ++i) {
      if (s[i] != close) continue;
      if (i + 1 < s.size() && s[i + 1] == close) {
        ++i;
        continue;
      }
      ++i;
      return true;
    }
    return false;
  };
  while (i < s.size()) {
    const wchar_t c = s[i];
    const unsigned char cls = class_of(c);
    if (cls == kPlain) {
      ++i;
      continue;
    }
    if (cls == kName) {
      const size_t start = i;
      while (i < s.size() && (class_of(s[i]) == kName || class_of(s[i]) == kDigit)) ++i;
      if (i - start == 2 && (s[start] == L'I' || s[start] == L'i') && (s[start + 1] == L'N' || s[start + 1] == L'n'))
        lift_list(s, i, copied, out);
      continue;
    }
    if (cls == kDigit) {
      size_t e = i;
      while (e < s.size() && digit(s[e])) ++e;
      // Only whole integers: not "1.5", ".5", "1e3", "0x1F".
      const bool whole = (e == s.size() || (!name_char(s[e]) && s[e] != L'.')) && (i == 0 || s[i - 1] != L'.');
      int32_t v = 0;
      if (i >= copied && whole && after_comparison(s, i) && int_value(s, i, e, &v)) lift(s, i, e, copied, out, v);
      i = e;
      continue;
    }
    const wchar_t next = i + 1 < s.size() ? s[i + 1] : L'\0';
    if (c == L'\'' || c == L'"' || c == L'[') {
      if (!skip_quoted(c == L'[' ? L']' : c)) return false;
    } else if (c == L'-' && next == L'-') {
      while (i < s.size() && s[i] != L'\n') ++i;
    } else if (c == L'/' && next == L'*') {
      int depth = 0;
      do {
        if (i >= s.size()) return false;
        if (s[i] == L'/' && i + 1 < s.size() && s[i + 1] == L'*') {
          ++depth;
          i += 2;
        } else if (s[i] == L'*' && i + 1 < s.size() && s[i + 1] == L'/') {
          --depth;
          i += 2;
        } else {
          ++i;
        }
      } while (depth > 0);
    } else if (c == L'?') {
      out.places.push_back(params++);
      ++i;
    } else {
      ++i;
    }
  }
  out.text.append(s.substr(copied));
  return true;
}

// A statement of the lifted translation with the literals written back:
// its text and its binds in the text's own parameters. False when a place
// does not line up.
bool write_back(const Statement& st, std::wstring_view text, const Scan& sc, std::string* sql,
                std::vector<int>* binds) {
  size_t j = 0;
  const std::string& s = st.sql;
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '\'' || c == '"') {
      size_t e = i + 1;
      for (; e < s.size(); ++e) {
        if (s[e] != c) continue;
        if (e + 1 < s.size() && s[e + 1] == c) {
          ++e;
          continue;
        }
        break;
      }
      if (e >= s.size()) return false;
      sql->append(s, i, e - i + 1);
      i = e;
      continue;
    }
    if (c != '?') {
      *sql += c;
      continue;
    }
    if (j >= st.binds.size()) return false;
    const int p = st.binds[j++];
    if (p < 0 || static_cast<size_t>(p) >= sc.places.size()) return false;
    const int place = sc.places[static_cast<size_t>(p)];
    if (place < 0) {
      const auto [from, to] = sc.written[static_cast<size_t>(-1 - place)];
      for (size_t k = from; k < to; ++k) *sql += static_cast<char>(text[k]);  // digits
    } else {
      *sql += '?';
      binds->push_back(place);
    }
  }
  return j == st.binds.size();
}

// A FROM clause with its parameters and integers made one mark: the
// clauses only serve to ask the database for declared types, which values
// do not change.
std::string unvalued(const std::string& s) {
  std::string r;
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '\'' || c == '"') {
      size_t e = i + 1;
      while (e < s.size() && !(s[e] == c && (e + 1 >= s.size() || s[e + 1] != c))) e += s[e] == c ? 2 : 1;
      r.append(s, i, e - i + 1);
      i = e;
    } else if (c == '?' || (c >= '0' && c <= '9' && (i == 0 || !name_char(static_cast<unsigned char>(s[i - 1]))))) {
      while (i + 1 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '9') ++i;
      r += '\x1f';
    } else {
      r += c;
    }
  }
  return r;
}

bool same_slot(const Slot& a, const Slot& b) {
  return a.kind == b.kind && a.type == b.type && a.type2 == b.type2 && a.alt == b.alt && a.alt2 == b.alt2 &&
         a.candidates == b.candidates;
}

bool same_but_literals(const Translation& own, const Translation& lifted, std::wstring_view text, const Scan& sc) {
  if (lifted.param_count != own.param_count + static_cast<int>(sc.values.size()) ||
      sc.places.size() != static_cast<size_t>(lifted.param_count) || own.statements.size() != lifted.statements.size() ||
      own.out_statement != lifted.out_statement || own.out_params.size() != lifted.out_params.size() ||
      own.sources.size() != lifted.sources.size() || own.derived.size() != lifted.derived.size())
    return false;
  for (size_t i = 0; i < own.sources.size(); ++i)
    if (own.sources[i] != lifted.sources[i] && unvalued(own.sources[i]) != unvalued(lifted.sources[i])) return false;
  for (size_t k = 0; k < own.statements.size(); ++k) {
    const Statement &a = own.statements[k], &b = lifted.statements[k];
    if (a.branch != b.branch || a.isolation != b.isolation || a.catalog != b.catalog || a.own_rows != b.own_rows ||
        a.column_hints != b.column_hints || a.slots.size() != b.slots.size())
      return false;
    for (size_t i = 0; i < a.slots.size(); ++i)
      if (!same_slot(a.slots[i], b.slots[i])) return false;
    std::string sql;
    std::vector<int> binds;
    if (!write_back(b, text, sc, &sql, &binds) || sql != a.sql || binds != a.binds) return false;
  }
  for (size_t j = 0; j < own.out_params.size(); ++j) {
    const int p = lifted.out_params[j];
    if (p < 0 || static_cast<size_t>(p) >= sc.places.size() || sc.places[static_cast<size_t>(p)] != own.out_params[j])
      return false;
  }
  for (size_t i = 0; i < own.derived.size(); ++i) {
    const DerivedColumn &a = own.derived[i], &b = lifted.derived[i];
    if (a.source != b.source || a.qualifier != b.qualifier || a.name != b.name || a.type != b.type) return false;
  }
  return true;
}

// Lifted texts and their translations (null: not to be used), kept as the
// translation cache keeps texts. A lifted text is checked when it comes the
// second time: one that comes once costs no second translation.
class LiftedCache {
 public:
  std::shared_ptr<const Translation> get(std::wstring_view text, const Scan& sc, bool* settled) {
    {
      std::unique_lock lock(m_);
      auto it = cur_.find(sc.text);
      if (it == cur_.end()) {
        auto o = old_.find(sc.text);
        if (o == old_.end()) {
          put(sc.text, Entry{});
          *settled = false;
          return nullptr;
        }
        Entry e = std::move(o->second);
        old_.erase(o);
        put(sc.text, std::move(e));
        it = cur_.find(sc.text);
      }
      // Texts of one lifted text with their parameters in other places were not checked.
      if (it->second.checked) return it->second.places == sc.places ? it->second.translation : nullptr;
    }
    std::shared_ptr<const Translation> lifted;
    try {
      lifted = translate_shared(sc.text);
      std::shared_ptr<const Translation> own = translate_shared(text);
      if (!same_but_literals(*own, *lifted, text, sc)) lifted.reset();
    } catch (const com::com_error&) {
      lifted.reset();
    }
    std::unique_lock lock(m_);
    put(sc.text, Entry{lifted, sc.places, true});
    return lifted;
  }

 private:
  struct Entry {
    std::shared_ptr<const Translation> translation;
    std::vector<int> places;  // those it was checked with
    bool checked = false;
  };
  void put(const std::wstring& key, Entry e) {
    if (auto it = cur_.find(key); it != cur_.end()) {
      it->second = std::move(e);
      return;
    }
    if (cur_.size() >= kGeneration) {
      old_ = std::move(cur_);
      cur_.clear();
    }
    cur_.emplace(key, std::move(e));
  }
  static constexpr size_t kGeneration = 8192;
  std::mutex m_;
  std::unordered_map<std::wstring, Entry> cur_, old_;
};

LiftedCache& lifted_cache() {
  static LiftedCache c;
  return c;
}

}  // namespace

bool lift(std::wstring_view tsql, Lifting* out) {
  out->text.clear();
  out->places.clear();
  out->values.clear();
  out->written.clear();
  return scan(tsql, *out) && !out->values.empty();
}

Lifted translate_lifted(std::wstring_view tsql, const Lifting& l) {
  Lifted r;
  r.translation = lifted_cache().get(tsql, l, &r.settled);
  if (r.translation) {
    r.places = l.places;
    r.values = l.values;
  }
  return r;
}

Lifted translate_lifted(std::wstring_view tsql) {
  Lifting l;
  return lift(tsql, &l) ? translate_lifted(tsql, l) : Lifted{};
}

}  // namespace db::dialect
