/*
 * Appends printf-style text to a narrow string in two passes, one to measure and one to write, and
 * joins trimmed name and address parts into lines.
 */
#include "varimo/text.h"

#include <cstdarg>
#include <cstdio>

CStringBuilder& CStringBuilder::AppendFormat(const char* format, ...) {
  if (!format) return *this;
  va_list args;
  va_start(args, format);
  // The measuring pass uses up args, so the writing pass needs its own copy.
  va_list again;
  va_copy(again, args);
  const int n = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  // A format error gives a negative n and empty output gives 0; both leave the text as it was.
  if (n > 0) {
    const size_t at = text_.size();
    // One extra place for the terminating null that vsnprintf writes; the second resize cuts it
    // off.
    text_.resize(at + static_cast<size_t>(n) + 1);
    std::vsnprintf(text_.data() + at, static_cast<size_t>(n) + 1, format, again);
    text_.resize(at + static_cast<size_t>(n));
  }
  va_end(again);
  return *this;
}

namespace {
std::wstring_view Trimmed(std::wstring_view t) {
  while (!t.empty() && (t.front() == L' ' || t.front() == L'\t')) t.remove_prefix(1);
  while (!t.empty() && (t.back() == L' ' || t.back() == L'\t')) t.remove_suffix(1);
  return t;
}
}  // namespace

std::wstring hbapiNazwaAdres(std::wstring_view name, std::wstring_view postalCode, std::wstring_view city,
                             std::wstring_view address) {
  std::wstring place(Trimmed(postalCode));
  // The blank goes in only when a postal code precedes the city.
  if (!Trimmed(city).empty()) place += (place.empty() ? L"" : L" ") + std::wstring(Trimmed(city));
  std::wstring out;
  for (std::wstring_view line : {Trimmed(name), Trimmed(address), std::wstring_view(place)}) {
    if (line.empty()) continue;
    if (!out.empty()) out += L'\n';
    out += line;
  }
  return out;
}
