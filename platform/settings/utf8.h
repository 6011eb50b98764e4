// UTF-8 encoding and decoding, header-only so that any layer can use it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace settings::detail {

// Unpaired surrogates and values past U+10FFFF become U+FFFD.
inline std::string to_utf8(std::wstring_view text) {
  std::string out;
  out.reserve(text.size());
  for (wchar_t wc : text) {
    auto c = static_cast<uint32_t>(wc);
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += char(0xE0 | (c >> 12));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xF0 | (c >> 18));
      out += char(0x80 | ((c >> 12) & 0x3F));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Appends the decoded text to out. Each maximal ill-formed subsequence
// becomes one U+FFFD; when strict, decoding stops at the first one instead
// and the result is false.
inline bool decode_utf8(std::string_view text, std::wstring& out, bool strict) {
  constexpr wchar_t kReplacement = 0xFFFD;
  out.reserve(out.size() + text.size());
  size_t i = 0;
  const size_t n = text.size();
  auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
  while (i < n) {
    uint8_t b = byte(i);
    if (b < 0x80) {
      out += wchar_t(b);
      ++i;
      continue;
    }
    int len;
    uint32_t c;
    uint8_t lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    if (b >= 0xC2 && b <= 0xDF) { len = 2; c = b & 0x1F; }
    else if (b >= 0xE0 && b <= 0xEF) {
      len = 3; c = b & 0x0F;
      if (b == 0xE0) lo = 0xA0;
      if (b == 0xED) hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      len = 4; c = b & 0x07;
      if (b == 0xF0) lo = 0x90;
      if (b == 0xF4) hi = 0x8F;
    } else {
      if (strict) return false;
      out += kReplacement;
      ++i;
      continue;
    }
    size_t k = 1;
    for (; k < size_t(len); ++k) {
      if (i + k >= n) break;
      uint8_t t = byte(i + k);
      uint8_t tlo = k == 1 ? lo : 0x80, thi = k == 1 ? hi : 0xBF;
      if (t < tlo || t > thi) break;
      c = (c << 6) | (t & 0x3F);
    }
    if (k == size_t(len)) {
      out += wchar_t(c);
    } else {
      if (strict) return false;
      out += kReplacement;
    }
    i += k;
  }
  return true;
}

}  // namespace settings::detail
