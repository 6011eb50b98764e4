#include "varimo/text.h"

#include <cstdarg>
#include <cstdio>

CStringBuilder& CStringBuilder::AppendFormat(const char* format, ...) {
  if (!format) return *this;
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  const int n = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  if (n > 0) {
    const size_t at = text_.size();
    text_.resize(at + static_cast<size_t>(n) + 1);
    std::vsnprintf(text_.data() + at, static_cast<size_t>(n) + 1, format, again);
    text_.resize(at + static_cast<size_t>(n));
  }
  va_end(again);
  return *this;
}
