// A JSON value for the browser tests' DevTools client: read from and written
// to UTF-8 text; objects keep their keys' order.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace browser {

class Json {
 public:
  using Array = std::vector<Json>;
  using Object = std::vector<std::pair<std::string, Json>>;

  Json() = default;
  Json(std::nullptr_t) {}
  Json(bool b) : v_(b) {}
  Json(int n) : v_(double(n)) {}
  Json(long long n) : v_(double(n)) {}
  Json(double n) : v_(n) {}
  Json(const char* s) : v_(std::string(s)) {}
  Json(std::string s) : v_(std::move(s)) {}
  Json(std::string_view s) : v_(std::string(s)) {}
  Json(Array a) : v_(std::move(a)) {}
  Json(Object o) : v_(std::move(o)) {}

  // The value of a whole text; std::runtime_error naming the offset when it is not JSON.
  static Json parse(std::string_view text);
  std::string dump() const;

  bool is_null() const { return v_.index() == 0; }
  bool is_bool() const { return v_.index() == 1; }
  bool is_number() const { return v_.index() == 2; }
  bool is_string() const { return v_.index() == 3; }
  bool is_array() const { return v_.index() == 4; }
  bool is_object() const { return v_.index() == 5; }

  // The member of an object, the item of an array: null when missing.
  const Json& operator[](std::string_view key) const;
  const Json& operator[](size_t index) const;
  bool has(std::string_view key) const;

  // The value as its kind; std::runtime_error when it is of another kind.
  bool boolean() const;
  double number() const;
  const std::string& string() const;
  const Array& array() const;
  const Object& object() const;
  // The string's text, or the value written as JSON when it is no string.
  std::string text() const { return is_string() ? string() : dump(); }

  bool operator==(const Json& other) const { return v_ == other.v_; }

 private:
  std::variant<std::nullptr_t, bool, double, std::string, Array, Object> v_;
};

}  // namespace browser
