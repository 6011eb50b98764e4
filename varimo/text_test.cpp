#include "varimo/text.h"

#include <gtest/gtest.h>

namespace {

TEST(Text, StringBuilderAppends) {
  CStringBuilder b;
  EXPECT_TRUE(b.IsEmpty());
  b.Append("<table>").Append('\n').Append(static_cast<const char*>(nullptr));
  b.AppendFormat("<td align=\"%s\">%d</td>", "right", 42);
  b += "</table>";
  EXPECT_EQ(b.GetString(), "<table>\n<td align=\"right\">42</td></table>");
  EXPECT_EQ(b.GetLength(), b.GetString().size());

  // A formatted piece far longer than any small buffer.
  const std::string long_text(5000, 'x');
  b.Clear();
  b.AppendFormat("[%s]", long_text.c_str());
  EXPECT_EQ(b.GetString(), "[" + long_text + "]");
  b.AppendFormat("%s", "");
  EXPECT_EQ(b.GetLength(), 5002u);
}

}  // namespace
