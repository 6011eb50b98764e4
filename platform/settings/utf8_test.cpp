#include <gtest/gtest.h>

#include "platform/settings/utf8.h"

namespace {

using settings::detail::decode_utf8;
using settings::detail::encode_utf8;
using settings::detail::put_utf8;
using settings::detail::to_utf8;

TEST(Utf8Encode, BufferAndStringFormsAgreeAtEveryLengthBoundary) {
  struct Case {
    uint32_t c;
    std::string bytes;
  } cases[] = {
      {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
      {0xD800, "\xEF\xBF\xBD"},    // a surrogate
      {0x110000, "\xEF\xBF\xBD"},  // past the range
  };
  for (const Case& c : cases) {
    const std::wstring text(1, wchar_t(c.c));
    char buf[4];
    EXPECT_EQ(std::string(buf, encode_utf8(text, buf)), c.bytes) << c.c;
    EXPECT_EQ(to_utf8(text), c.bytes) << c.c;
  }
}

// A character of each length at every place of a text long enough to be
// encoded by runs: the runs' bytes as each character's own.
TEST(Utf8Encode, RunsOfAsciiAroundEveryPlace) {
  const uint32_t chars[] = {0x41, 0x7F, 0x80, 0x142, 0x20AC, 0xD800, 0x1F600, 0x110000, 0xFFFFFFFF};
  const std::wstring plain = L"abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMN";
  for (uint32_t c : chars) {
    for (size_t at = 0; at < plain.size(); ++at) {
      std::wstring text = plain;
      text[at] = static_cast<wchar_t>(c);
      std::string expected;
      char one[4];
      for (wchar_t w : text) expected.append(one, put_utf8(settings::detail::scalar_or_replacement(w), one));
      std::string buf(text.size() * 4, '\0');
      buf.resize(encode_utf8(text, buf.data()));
      EXPECT_EQ(buf, expected) << c << " at " << at;
    }
  }
}

TEST(Utf8Encode, SingleCodePointIsWrittenUnchecked) {
  char buf[4];
  EXPECT_EQ(std::string(buf, put_utf8(0xD800, buf)), "\xED\xA0\x80");
  EXPECT_EQ(std::string(buf, put_utf8(0x1FFFFF, buf)), "\xF7\xBF\xBF\xBF");
}

TEST(Utf8Strict, AcceptsWellFormedTextOfEveryLength) {
  std::wstring out = L">";
  ASSERT_TRUE(decode_utf8("A \xC5\xBC \xE2\x82\xAC \xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF", out, true));
  EXPECT_EQ(out, L">A \u017C \u20AC \U0001F600 \U0010FFFF");
}

TEST(Utf8Strict, RejectsEveryIllFormedSequence) {
  const char* const bad[] = {
      "a\x80z",            // lone continuation byte
      "\xC0\xAF",          // overlong two-byte form
      "\xC1\xBF",          // overlong two-byte form
      "\xE0\x9F\xBF",      // overlong three-byte form
      "\xF0\x8F\xBF\xBF",  // overlong four-byte form
      "\xE2\x82",          // truncated at the end
      "\xE2\x82z",         // truncated in the middle
      "\xED\xA0\x80",      // a surrogate
      "\xF4\x90\x80\x80",  // above U+10FFFF
      "\xF5\x80\x80\x80",  // lead byte past the range
      "\xFF",
  };
  for (const char* in : bad) {
    std::wstring out;
    EXPECT_FALSE(decode_utf8(in, out, true)) << in;
  }
}

}  // namespace
