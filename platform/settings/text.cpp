#include "platform/settings/text.h"

namespace settings::detail {

wchar_t fold(wchar_t c) {
  if (c < 0x80) return (c >= L'a' && c <= L'z') ? wchar_t(c - 32) : c;
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return wchar_t(c - 32);
  if (c == 0xFF) return 0x178;
  if (c >= 0x100 && c <= 0x17F) {
    // Pairs: even upper / odd lower, except in 0x139-0x148 and 0x179-0x17E
    // where the upper letter is odd. 0x130, 0x131, 0x138 and 0x17F stand alone.
    if (c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
    bool odd_upper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    if (odd_upper) return (c & 1) ? c : wchar_t(c - 1);
    return (c & 1) ? wchar_t(c - 1) : c;
  }
  return c;
}

int compare_names(std::wstring_view a, std::wstring_view b) {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    wchar_t x = fold(a[i]), y = fold(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool same_name(std::wstring_view a, std::wstring_view b) {
  return a.size() == b.size() && compare_names(a, b) == 0;
}

std::optional<std::wstring> from_utf8(std::string_view bytes) {
  std::wstring out;
  if (!decode_utf8(bytes, out, true)) return std::nullopt;
  return out;
}

}  // namespace settings::detail
