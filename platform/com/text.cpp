// Text conversions at the edges: UTF-8 and code page 1250, and case folding.
#include <clocale>
#include <cwctype>

#include <locale.h>

#include "platform/com/api.h"
#include "platform/settings/utf8.h"

namespace com {
namespace {

// Bytes 0x80 to 0xFF of code page 1250. The five bytes the code page leaves
// undefined (81, 83, 88, 90, 98) map to the C1 control of the same value, so
// that any byte string survives a round trip.
constexpr char16_t kCp1250High[128] = {
    0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x0088, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179,  // 88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x0098, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A,  // 98
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7,  // A0
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,  // A8
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C,  // B8
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,  // C0
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,  // C8
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,  // D0
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,  // D8
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,  // E0
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,  // E8
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,  // F0
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,  // F8
};

int cp1250_byte(wchar_t c) {
  if (c >= 0 && c < 0x80) return int(c);
  for (int i = 0; i < 128; ++i)
    if (static_cast<wchar_t>(kCp1250High[i]) == c) return 0x80 + i;
  return -1;
}

// The full-range case mapping of the C.UTF-8 locale, whatever the process locale.
locale_t utf8_ctype() {
  static locale_t loc = [] {
    locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
    if (!l) l = newlocale(LC_CTYPE_MASK, "C.utf8", locale_t(0));
    return l;
  }();
  return loc;
}

// Fallback when that locale is missing: Latin-1, Latin Extended-A, Greek and
// Cyrillic, the scripts that names here are written in.
wchar_t upper_fallback(wchar_t c) {
  if (c >= L'a' && c <= L'z') return c - 32;
  if ((c >= 0xE0 && c <= 0xFE && c != 0xF7)) return c - 32;
  if (c == 0xFF) return 0x178;
  if (c >= 0x100 && c <= 0x17F) {
    bool odd_lower = (c <= 0x137) || (c >= 0x14A && c <= 0x177);
    if (odd_lower ? (c & 1) : !(c & 1)) {
      if (c != 0x131 && c != 0x138 && c != 0x178) return c - 1;
    }
    return c;
  }
  if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return c - 32;
  if (c >= 0x430 && c <= 0x44F) return c - 32;
  if (c >= 0x450 && c <= 0x45F) return c - 80;
  return c;
}

}  // namespace

std::string to_utf8(std::wstring_view text) { return settings::detail::to_utf8(text); }

// Each maximal ill-formed subsequence becomes one U+FFFD.
std::wstring from_utf8(std::string_view text) {
  std::wstring out;
  settings::detail::decode_utf8(text, out, false);
  return out;
}

std::string to_cp1250(std::wstring_view text) {
  std::string out;
  out.reserve(text.size());
  for (wchar_t c : text) {
    int b = cp1250_byte(c);
    out += b < 0 ? '?' : char(b);
  }
  return out;
}

std::wstring from_cp1250(std::string_view bytes) {
  std::wstring out;
  out.reserve(bytes.size());
  for (char ch : bytes) {
    auto b = static_cast<uint8_t>(ch);
    out += b < 0x80 ? wchar_t(b) : static_cast<wchar_t>(kCp1250High[b - 0x80]);
  }
  return out;
}

wchar_t to_upper(wchar_t c) {
  if (c >= 0 && c < 0x80) return (c >= L'a' && c <= L'z') ? c - 32 : c;
  if (locale_t loc = utf8_ctype()) return static_cast<wchar_t>(towupper_l(static_cast<wint_t>(c), loc));
  return upper_fallback(c);
}

bool iequals(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i] && to_upper(a[i]) != to_upper(b[i])) return false;
  return true;
}

}  // namespace com
