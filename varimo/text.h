// Text builders.
#pragma once

#include <string>
#include <string_view>

#include "platform/com/types.h"

// A narrow text built by appending.
class PAVENTO_API CStringBuilder {
 public:
  CStringBuilder() = default;
  explicit CStringBuilder(std::string_view text) : text_(text) {}

  CStringBuilder& Append(std::string_view text) { text_ += text; return *this; }
  CStringBuilder& Append(const char* text) { if (text) text_ += text; return *this; }
  CStringBuilder& Append(char c) { text_ += c; return *this; }
  // printf-style; a format error appends nothing.
  CStringBuilder& AppendFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));
  CStringBuilder& operator+=(std::string_view text) { return Append(text); }

  const std::string& GetString() const { return text_; }
  const char* c_str() const { return text_.c_str(); }
  size_t GetLength() const { return text_.size(); }
  bool IsEmpty() const { return text_.empty(); }
  void Clear() { text_.clear(); }

 private:
  std::string text_;
};

// A name and address in one text as a transfer form shows them: the name,
// the street address, then the postal code and city, one a line; blanks
// around each part are dropped and an empty part leaves no line.
PAVENTO_API std::wstring hbapiNazwaAdres(std::wstring_view name, std::wstring_view postalCode, std::wstring_view city,
                                         std::wstring_view address);
