/*
 * Turns JSON text into Json values and back, and looks things up in them. Parsing is a recursive
 * descent over one cursor, which stops at the first error with an exception carrying its offset;
 * writing walks the value recursively and appends to a single string. Lookups by key or index are
 * lenient and answer null for what is not there, while the typed accessors are strict and throw on
 * the wrong kind. A chain of lookups can therefore go unchecked until its last step.
 */
#include "tools/browser/json.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace browser {
namespace {

// One null for the whole program, so that the lookups can return a reference even when they find
// nothing.
const Json& null_value() {
  static const Json null;
  return null;
}

// Holds a view of the text, which must outlive the reader, and a cursor that moves only forward.
// Each reading method starts at the cursor and leaves it just past what it consumed.
class Reader {
 public:
  explicit Reader(std::string_view text) : s_(text) {}

  Json document() {
    Json v = value(0);
    space();
    // Spaces may follow the value, nothing else: "[1] 2" fails at offset 4.
    if (at_ < s_.size()) fail("text after the value");
    return v;
  }

 private:
  [[noreturn]] void fail(const char* what) const {
    throw std::runtime_error("JSON: " + std::string(what) + " at offset " + std::to_string(at_));
  }
  void space() {
    while (at_ < s_.size() && (s_[at_] == ' ' || s_[at_] == '\t' || s_[at_] == '\n' || s_[at_] == '\r')) ++at_;
  }
  // Skips white space first, and leaves it skipped even when the character is not there.
  bool take(char c) {
    space();
    if (at_ < s_.size() && s_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }
  void expect(char c) {
    if (!take(c)) fail((std::string("expected '") + c + "'").c_str());
  }
  // Skips no white space, and does not look at what follows the word: in "nullx" the x is left for
  // the caller to refuse. Near the end substr gives a shorter piece, which simply does not match.
  bool word(std::string_view w) {
    if (s_.substr(at_, w.size()) != w) return false;
    at_ += w.size();
    return true;
  }

  Json value(int depth) {
    // Every nested array or object is a further call, so the limit bounds the stack that a hostile
    // or broken text can use up.
    if (depth > 200) fail("nesting too deep");
    space();
    if (at_ >= s_.size()) fail("unexpected end");
    char c = s_[at_];
    if (c == '{') {
      ++at_;
      Json::Object o;
      // The empty object is settled here because the loop demands a key after the brace and after
      // every comma; that is also how {"a":1,} is refused.
      if (take('}')) return o;
      do {
        space();
        if (at_ >= s_.size() || s_[at_] != '"') fail("expected a key");
        std::string key = string();
        expect(':');
        // A repeated key is kept as a second member; lookups then find the first.
        o.emplace_back(std::move(key), value(depth + 1));
      } while (take(','));
      expect('}');
      return o;
    }
    if (c == '[') {
      ++at_;
      Json::Array a;
      if (take(']')) return a;
      do a.push_back(value(depth + 1));
      while (take(','));
      expect(']');
      return a;
    }
    if (c == '"') return string();
    if (word("true")) return true;
    if (word("false")) return false;
    if (word("null")) return nullptr;
    // Whatever starts no other kind ends up here, so "tru", or the bracket after the comma in
    // "[1,]", is reported as a bad number.
    return number();
  }

  Json number() {
    size_t start = at_;
    if (at_ < s_.size() && s_[at_] == '-') ++at_;
    auto digits = [&] {
      size_t from = at_;
      while (at_ < s_.size() && s_[at_] >= '0' && s_[at_] <= '9') ++at_;
      return at_ - from;
    };
    size_t whole = digits();
    // The comparison adds 1 to step over a minus sign. For "-01" there are two digits and the
    // first is 0, so it fails; a single 0 passes.
    if (whole == 0 || (whole > 1 && s_[start + (s_[start] == '-')] == '0')) fail("bad number");
    if (at_ < s_.size() && s_[at_] == '.') {
      ++at_;
      if (digits() == 0) fail("bad number");
    }
    if (at_ < s_.size() && (s_[at_] == 'e' || s_[at_] == 'E')) {
      ++at_;
      if (at_ < s_.size() && (s_[at_] == '+' || s_[at_] == '-')) ++at_;
      if (digits() == 0) fail("bad number");
    }
    // strtod needs a terminated string, which a view does not promise, hence the copy. The syntax
    // is already checked, so the entire piece is converted.
    return std::strtod(std::string(s_.substr(start, at_ - start)).c_str(), nullptr);
  }

  // Takes exactly four digits, shifting in 4 bits for each: 00f3 gives 0xF3.
  unsigned hex4() {
    if (at_ + 4 > s_.size()) fail("short \\u escape");
    unsigned v = 0;
    for (int i = 0; i < 4; ++i) {
      char c = s_[at_++];
      v <<= 4;
      if (c >= '0' && c <= '9') v |= unsigned(c - '0');
      else if (c >= 'a' && c <= 'f') v |= unsigned(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') v |= unsigned(c - 'A' + 10);
      else fail("bad \\u escape");
    }
    return v;
  }

  // Expects a code point that is no surrogate, which string() ensures. The first byte tells the
  // length and each further one carries 6 bits: U+017C gives 0xC0 | 5 and 0x80 | 0x3C, the bytes
  // C5 BC.
  static void put_utf8(std::string& out, unsigned cp) {
    if (cp < 0x80) {
      out += char(cp);
    } else if (cp < 0x800) {
      out += char(0xC0 | (cp >> 6));
      out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += char(0xE0 | (cp >> 12));
      out += char(0x80 | ((cp >> 6) & 0x3F));
      out += char(0x80 | (cp & 0x3F));
    } else {
      out += char(0xF0 | (cp >> 18));
      out += char(0x80 | ((cp >> 12) & 0x3F));
      out += char(0x80 | ((cp >> 6) & 0x3F));
      out += char(0x80 | (cp & 0x3F));
    }
  }

  // The cursor must stand on the opening quote; it is left after the closing one.
  std::string string() {
    ++at_;  // the opening quote
    std::string out;
    for (;;) {
      if (at_ >= s_.size()) fail("unterminated string");
      char c = s_[at_++];
      if (c == '"') return out;
      // Without the cast, UTF-8 bytes of 0x80 and above would be negative where char is signed,
      // and be refused as control characters.
      if (static_cast<unsigned char>(c) < 0x20) fail("control character in a string");
      if (c != '\\') {
        out += c;
        continue;
      }
      if (at_ >= s_.size()) fail("unterminated string");
      switch (s_[at_++]) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          unsigned cp = hex4();
          if (cp >= 0xD800 && cp < 0xDC00) {
            if (!word("\\u")) fail("lone surrogate");
            unsigned low = hex4();
            if (low < 0xDC00 || low >= 0xE000) fail("lone surrogate");
            // Each half carries 10 bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The
            // largest pair gives 0x10FFFF, so four UTF-8 bytes are enough.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          } else if (cp >= 0xDC00 && cp < 0xE000) {
            fail("lone surrogate");
          }
          put_utf8(out, cp);
          break;
        }
        default: fail("bad escape");
      }
    }
  }

  std::string_view s_;
  size_t at_ = 0;
};

void write_string(std::string& out, const std::string& s) {
  out += '"';
  for (char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", unsigned(c));
          out += buf;
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

void write(std::string& out, const Json& v) {
  if (v.is_null()) {
    out += "null";
  } else if (v.is_bool()) {
    out += v.boolean() ? "true" : "false";
  } else if (v.is_number()) {
    double n = v.number();
    // JSON has no notation for infinity or NaN.
    if (!std::isfinite(n)) throw std::runtime_error("JSON: a number that is not finite");
    char buf[32];
    // The bound keeps the cast within the range of long long. Other numbers get 17 significant
    // digits, enough to read back the same double.
    if (n == std::floor(n) && std::fabs(n) < 1e15) std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(n));
    else std::snprintf(buf, sizeof buf, "%.17g", n);
    out += buf;
  } else if (v.is_string()) {
    write_string(out, v.string());
  } else if (v.is_array()) {
    out += '[';
    bool first = true;
    for (const Json& item : v.array()) {
      if (!first) out += ',';
      first = false;
      write(out, item);
    }
    out += ']';
  } else {
    out += '{';
    bool first = true;
    for (const auto& [key, item] : v.object()) {
      if (!first) out += ',';
      first = false;
      write_string(out, key);
      out += ':';
      write(out, item);
    }
    out += '}';
  }
}

}  // namespace

Json Json::parse(std::string_view text) { return Reader(text).document(); }

std::string Json::dump() const {
  std::string out;
  write(out, *this);
  return out;
}

const Json& Json::operator[](std::string_view key) const {
  if (!is_object()) return null_value();
  // A linear search in which the first match wins. A member that holds null looks the same as a
  // missing one; has() tells them apart.
  for (const auto& [k, v] : std::get<Object>(v_))
    if (k == key) return v;
  return null_value();
}

const Json& Json::operator[](size_t index) const {
  if (!is_array() || index >= std::get<Array>(v_).size()) return null_value();
  return std::get<Array>(v_)[index];
}

bool Json::has(std::string_view key) const {
  if (!is_object()) return false;
  for (const auto& [k, v] : std::get<Object>(v_))
    if (k == key) return true;
  return false;
}

namespace {
// Puts the offending value itself into the message, as JSON.
[[noreturn]] void wrong_kind(const char* want, const Json& v) {
  throw std::runtime_error(std::string("JSON: expected ") + want + ", got " + v.dump());
}
}  // namespace

bool Json::boolean() const {
  // Checked before std::get, whose bad_variant_access is no runtime_error and would not show the
  // value; the accessors below do the same.
  if (!is_bool()) wrong_kind("true or false", *this);
  return std::get<bool>(v_);
}
double Json::number() const {
  if (!is_number()) wrong_kind("a number", *this);
  return std::get<double>(v_);
}
const std::string& Json::string() const {
  if (!is_string()) wrong_kind("a string", *this);
  return std::get<std::string>(v_);
}
const Json::Array& Json::array() const {
  if (!is_array()) wrong_kind("an array", *this);
  return std::get<Array>(v_);
}
const Json::Object& Json::object() const {
  if (!is_object()) wrong_kind("an object", *this);
  return std::get<Object>(v_);
}

}  // namespace browser
