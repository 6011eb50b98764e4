// A small JSON writer and a reader of flat objects (the page's events).
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace ui::web {

// Appends JSON text; the caller keeps the nesting right.
class JsonWriter {
 public:
  JsonWriter& Open() { return Token("{"), Begin(); }
  JsonWriter& Close() { return End("}"); }
  JsonWriter& OpenArray() { return Token("["), Begin(); }
  JsonWriter& CloseArray() { return End("]"); }
  // A member's name; its value follows.
  JsonWriter& Key(std::string_view name);
  JsonWriter& Value(std::wstring_view text);
  JsonWriter& Value(std::string_view utf8);
  JsonWriter& Value(const char* utf8) { return Value(std::string_view(utf8)); }
  JsonWriter& Value(const wchar_t* text) { return Value(std::wstring_view(text ? text : L"")); }
  JsonWriter& Value(long long number);
  JsonWriter& Value(int number) { return Value(static_cast<long long>(number)); }
  JsonWriter& Value(unsigned number) { return Value(static_cast<long long>(number)); }
  JsonWriter& Value(bool yes);
  JsonWriter& Null();
  // A value already written as JSON.
  JsonWriter& Raw(std::string_view json);
  template <class T>
  JsonWriter& Member(std::string_view name, const T& value) { return Key(name).Value(value); }
  const std::string& Text() const { return out_; }

 private:
  JsonWriter& Token(std::string_view t);
  JsonWriter& Begin() { first_ = true; return *this; }
  JsonWriter& End(std::string_view t) { out_ += t; first_ = false; return *this; }
  std::string out_;
  bool first_ = true;
  bool afterKey_ = false;
};

// The members of a flat JSON object: strings as UTF-8, numbers, true/false
// and null as their text. Empty when the text is no such object.
std::optional<std::map<std::string, std::string>> ParseFlatObject(std::string_view text);

}  // namespace ui::web
