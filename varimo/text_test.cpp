/*
 * Checks chained and formatted appends to the string builder, and the lines made from full and
 * partly empty addresses.
 */
#include "varimo/text.h"

#include <gtest/gtest.h>

namespace {

TEST(Text, StringBuilderAppends) {
  CStringBuilder b;
  EXPECT_TRUE(b.IsEmpty());
  // The cast selects the const char* overload, which skips a null pointer.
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
  // 5000 letters and two brackets; formatting an empty string added nothing.
  EXPECT_EQ(b.GetLength(), 5002u);
}

TEST(Text, NameAndAddressJoinOneALine) {
  EXPECT_EQ(hbapiNazwaAdres(L"Jan Nowak", L"00-001", L"Warszawa", L"ul. Prosta 1"),
            L"Jan Nowak\nul. Prosta 1\n00-001 Warszawa");
  // The city stands without a leading blank when there is no postal code, and the empty street
  // leaves no line.
  EXPECT_EQ(hbapiNazwaAdres(L" Firma ", L"", L" Kraków ", L""), L"Firma\nKraków");
  EXPECT_EQ(hbapiNazwaAdres(L"", L"30-001", L"", L""), L"30-001");
  EXPECT_EQ(hbapiNazwaAdres(L"", L"", L"", L""), L"");
}

}  // namespace
