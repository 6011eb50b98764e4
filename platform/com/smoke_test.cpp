/*
 * Checks that GUID text parses in a constant expression, with or without braces, in either letter
 * case.
 */
#include <gtest/gtest.h>

#include "platform/com/com.h"

TEST(Guid, ParsesAtCompileTime) {
  constexpr GUID g = make_guid("{D70E0126-24E2-4C14-9114-2C7F5C6135A1}");
  static_assert(g.Data1 == 0xD70E0126u);
  static_assert(g.Data4[7] == 0xA1);
  EXPECT_EQ(g, make_guid("d70e0126-24e2-4c14-9114-2c7f5c6135a1"));
}
