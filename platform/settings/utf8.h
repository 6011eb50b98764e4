// UTF-8 encoding and decoding, header-only so that any layer can use it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace settings::detail {

// Writes the one to four bytes of c at p, with no check that c is a Unicode
// scalar value (up to 0x1FFFFF); returns the end.
inline char* put_utf8(uint32_t c, char* p) {
  if (c < 0x80) {
    *p++ = char(c);
  } else if (c < 0x800) {
    *p++ = char(0xC0 | (c >> 6));
    *p++ = char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    *p++ = char(0xE0 | (c >> 12));
    *p++ = char(0x80 | ((c >> 6) & 0x3F));
    *p++ = char(0x80 | (c & 0x3F));
  } else {
    *p++ = char(0xF0 | (c >> 18));
    *p++ = char(0x80 | ((c >> 12) & 0x3F));
    *p++ = char(0x80 | ((c >> 6) & 0x3F));
    *p++ = char(0x80 | (c & 0x3F));
  }
  return p;
}

// Unpaired surrogates and values past U+10FFFF become U+FFFD.
inline uint32_t scalar_or_replacement(wchar_t wc) {
  auto c = static_cast<uint32_t>(wc);
  return c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF) ? 0xFFFD : c;
}

// Writes text at out, which has room for 4 bytes a character; returns the count.
inline size_t encode_utf8(std::wstring_view text, char* out) {
  char* p = out;
  const wchar_t* s = text.data();
  const wchar_t* const end = s + text.size();
  while (s != end) {
#if defined(__SSE2__)
    // Runs of ASCII sixteen characters at a time: four blocks of four
    // characters, narrowed to bytes together.
    static_assert(sizeof(wchar_t) == 4);
    while (end - s >= 16) {
      const auto* in = reinterpret_cast<const __m128i*>(s);
      const __m128i a = _mm_loadu_si128(in), b = _mm_loadu_si128(in + 1), c = _mm_loadu_si128(in + 2),
                    d = _mm_loadu_si128(in + 3);
      const __m128i high = _mm_and_si128(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d)), _mm_set1_epi32(~0x7F));
      if (_mm_movemask_epi8(_mm_cmpeq_epi32(high, _mm_setzero_si128())) != 0xFFFF) break;
      _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_packus_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, d)));
      p += 16;
      s += 16;
    }
#endif
    // Runs of ASCII eight characters at a time.
    while (end - s >= 8) {
      uint32_t any = 0;
      for (int k = 0; k < 8; ++k) any |= static_cast<uint32_t>(s[k]);
      if (any >= 0x80) break;
      for (int k = 0; k < 8; ++k) p[k] = char(s[k]);
      p += 8;
      s += 8;
    }
    if (s == end) break;
    p = put_utf8(scalar_or_replacement(*s++), p);
  }
  return static_cast<size_t>(p - out);
}

inline std::string to_utf8(std::wstring_view text) {
  std::string out;
  out.reserve(text.size());
  char buf[4];
  for (wchar_t wc : text) out.append(buf, put_utf8(scalar_or_replacement(wc), buf));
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
