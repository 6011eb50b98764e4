#include <gtest/gtest.h>

#include "platform/settings/utf8.h"

namespace {

using settings::detail::decode_utf8;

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
