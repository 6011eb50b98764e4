/*
 * Pins the exact output of the cleaners and of EscapeHtml. A table of pairs covers the full
 * cleaner, where many results depend on the order of the steps; the other tests cover plain values
 * and the round trip through escaping.
 */
#include "nimbex/sms/templates/htmltext.h"

#include <gtest/gtest.h>

namespace nimbex::sms {
namespace {

struct Clean {
  const char* html;
  const char* text;
};

TEST(HtmlToPlainText, TheStepsInTheirOrder) {
  const Clean cases[] = {
      {"Jan  \tKowalski", "Jan Kowalski"},
      {"ul. D\xC5\x82uga 1\r\n00-001 Warszawa", "ul. D\xC5\x82uga 1 00-001 Warszawa"},
      {"<TD>a</Td><BR>b", " | a\nb"},
      {"<p class='x'>a</p><div>b</div><li>c<tr>d", "\na\nb\nc\nd"},
      {"<html><HEAD><title>T</title></head ><body>x<script type='a'>alert(1)</script><Style a>p{}</ style>y</body>",
       "xy"},
      {"a &foo; b", "a  b"},
      {"&nbsp;&bull;&lt;&gt;&copy;&reg;&trade;&frasl;&lsaquo;&rsaquo;", "  * <>(c)(r)(tm)/<>"},
      {"<br><br><br><br>", "\n\n\n"},
      {"<br>   <br>", "\n\n"},
      {"a < b", "a < b"},
      {"Kowalski & Syn; Sp", "Kowalski  Sp"},
      {"<table border=2><th valign='top'>Lp</th><th>Nazwa</th><tr><td valign='top' align='right'/>1</td>"
       "<td>M\xC5\x82otek</td></tr><tr><td>2</td><td>Klucz</td></tr></table>",
       " | Lp | Nazwa\n | 1 | M\xC5\x82otek\n | 2 | Klucz"},
  };
  for (const Clean& c : cases) EXPECT_EQ(HtmlToPlainText(c.html), c.text) << c.html;
}

TEST(HtmlToPlainText, PlainValuesKeepTheirCharacters) {
  EXPECT_EQ(PlainValueToText("Kowalski & Syn; Sp <b>"), "Kowalski & Syn; Sp <b>");
  EXPECT_EQ(PlainValueToText("ul. Polna 7\r\n\t00-002   Warszawa"), "ul. Polna 7 00-002 Warszawa");
}

TEST(HtmlToPlainText, EscapedTextsComeOutAsWritten) {
  // "&lt;" is the hard case: escaped it is "&amp;lt;", which the "&lt;" step does not match, and
  // the last ampersand step restores it.
  for (const char* text : {"Kowalski & Syn; Sp", "a <b> c", "&nbsp; &amp; &lt;", "x&y;z"}) {
    const std::string cell = "<table><tr><td>" + EscapeHtml(text) + "</td></tr></table>";
    // The row tag gives the leading new line and the cell tag the " | "; the table tags and
    // closing tags vanish.
    EXPECT_EQ(EscapedHtmlToPlainText(cell), std::string("\n | ") + text) << text;
  }
  EXPECT_EQ(EscapeHtml("<a & b>"), "&lt;a &amp; b&gt;");
}

}  // namespace
}  // namespace nimbex::sms
