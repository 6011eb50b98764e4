/*
 * Builds JSON text piece by piece and reads flat objects back. On the writing side each value,
 * name and opening bracket passes through Token, which decides from two flags whether a comma is
 * due. On the reading side ParseFlatObject walks the text with one index that its helpers move
 * forward by reference. Anything out of place empties the whole result, so a caller never gets
 * half an object.
 */
#include "platform/ui/web/json.h"

#include <cctype>
#include <cstdio>

#include "platform/com/api.h"

namespace ui::web {

// A comma is left out for the first token in a container and for a value right after its name.
// Key("a"), Value(1), Key("b") after Open gives {"a":1,"b": because the flags are cleared by each
// token.
JsonWriter& JsonWriter::Token(std::string_view t) {
  if (!afterKey_ && !first_) out_ += ',';
  afterKey_ = false;
  first_ = false;
  out_ += t;
  return *this;
}

JsonWriter& JsonWriter::Key(std::string_view name) {
  Value(name);
  out_ += ':';
  // Set after Value, whose Token call clears the flag.
  afterKey_ = true;
  return *this;
}

JsonWriter& JsonWriter::Value(std::wstring_view text) { return Value(std::string_view(com::to_utf8(text))); }

JsonWriter& JsonWriter::Value(std::string_view s) {
  std::string q = "\"";
  for (char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': q += "\\\""; break;
      case '\\': q += "\\\\"; break;
      case '\n': q += "\\n"; break;
      case '\r': q += "\\r"; break;
      case '\t': q += "\\t"; break;
      default:
        // Escaping <, > and & keeps the text from forming markup inside a page, and a JSON reader
        // gets the same characters back. Bytes from 0x80 up pass unchanged as UTF-8.
        if (c < 0x20 || c == '<' || c == '>' || c == '&') {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          q += buf;
        } else {
          q += ch;
        }
    }
  }
  q += '"';
  return Token(q);
}

JsonWriter& JsonWriter::Value(long long number) { return Token(std::to_string(number)); }
JsonWriter& JsonWriter::Value(bool yes) { return Token(yes ? "true" : "false"); }
JsonWriter& JsonWriter::Null() { return Token("null"); }
JsonWriter& JsonWriter::Raw(std::string_view json) { return Token(json); }

namespace {

void SkipSpace(std::string_view t, size_t& i) {
  while (i < t.size() && (t[i] == ' ' || t[i] == '\t' || t[i] == '\n' || t[i] == '\r')) ++i;
}

bool ReadHex4(std::string_view t, size_t i, unsigned& out) {
  if (i + 4 > t.size()) return false;
  out = 0;
  for (size_t k = i; k < i + 4; ++k) {
    const char c = t[k];
    out <<= 4;
    if (c >= '0' && c <= '9') out |= unsigned(c - '0');
    else if (c >= 'a' && c <= 'f') out |= unsigned(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F') out |= unsigned(c - 'A' + 10);
    else return false;
  }
  return true;
}

std::optional<std::string> ReadString(std::string_view t, size_t& i) {
  if (i >= t.size() || t[i] != '"') return std::nullopt;
  ++i;
  std::wstring w;
  // Plain bytes gather here so that a multi-byte UTF-8 character is converted whole; flushing
  // before each escape keeps the order.
  std::string run;
  auto flush = [&] {
    w += com::from_utf8(run);
    run.clear();
  };
  while (i < t.size()) {
    const char c = t[i++];
    if (c == '"') {
      flush();
      return com::to_utf8(w);
    }
    if (static_cast<unsigned char>(c) < 0x20) return std::nullopt;
    if (c != '\\') {
      run += c;
      continue;
    }
    if (i >= t.size()) return std::nullopt;
    const char e = t[i++];
    flush();
    switch (e) {
      case '"': w += L'"'; break;
      case '\\': w += L'\\'; break;
      case '/': w += L'/'; break;
      case 'b': w += L'\b'; break;
      case 'f': w += L'\f'; break;
      case 'n': w += L'\n'; break;
      case 'r': w += L'\r'; break;
      case 't': w += L'\t'; break;
      case 'u': {
        unsigned u = 0;
        if (!ReadHex4(t, i, u)) return std::nullopt;
        i += 4;
        if (u >= 0xD800 && u <= 0xDBFF && i + 6 <= t.size() && t[i] == '\\' && t[i + 1] == 'u') {
          unsigned low = 0;
          if (ReadHex4(t, i + 2, low) && low >= 0xDC00 && low <= 0xDFFF) {
            i += 6;
            u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
          }
        }
        // Half a surrogate pair on its own becomes the replacement character.
        if (u >= 0xD800 && u <= 0xDFFF) u = 0xFFFD;
        w += static_cast<wchar_t>(u);
        break;
      }
      default:
        return std::nullopt;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::map<std::string, std::string>> ParseFlatObject(std::string_view t) {
  std::map<std::string, std::string> out;
  size_t i = 0;
  SkipSpace(t, i);
  if (i >= t.size() || t[i] != '{') return std::nullopt;
  ++i;
  SkipSpace(t, i);
  if (i < t.size() && t[i] == '}') {
    ++i;
  } else {
    for (;;) {
      SkipSpace(t, i);
      auto key = ReadString(t, i);
      if (!key) return std::nullopt;
      SkipSpace(t, i);
      if (i >= t.size() || t[i] != ':') return std::nullopt;
      ++i;
      SkipSpace(t, i);
      if (i >= t.size()) return std::nullopt;
      std::string value;
      if (t[i] == '"') {
        auto s = ReadString(t, i);
        if (!s) return std::nullopt;
        value = *s;
      } else {
        // A bare word is kept as its text, without a check that it is a number or a literal. A
        // nested object or array gives an empty run and is refused.
        const size_t from = i;
        while (i < t.size() && (std::isalnum(static_cast<unsigned char>(t[i])) || t[i] == '-' || t[i] == '+' ||
                                t[i] == '.'))
          ++i;
        value.assign(t.substr(from, i - from));
        if (value.empty()) return std::nullopt;
      }
      // A repeated name refuses the object instead of letting one value win.
      if (out.count(*key)) return std::nullopt;
      out[*key] = value;
      SkipSpace(t, i);
      if (i < t.size() && t[i] == ',') {
        ++i;
        continue;
      }
      if (i < t.size() && t[i] == '}') {
        ++i;
        break;
      }
      return std::nullopt;
    }
  }
  SkipSpace(t, i);
  if (i != t.size()) return std::nullopt;
  return out;
}

}  // namespace ui::web
