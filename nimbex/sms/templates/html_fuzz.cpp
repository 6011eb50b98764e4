// The HTML cleaner of SMS texts over any bytes: every cleaner ends on any
// input, and a cell text escaped with EscapeHtml comes out of the escaped
// cleaner as it was written.
#include <string>
#include <vector>

#include "nimbex/sms/templates/htmltext.h"
#include "platform/com/fuzzing.h"

using namespace nimbex::sms;

namespace {

// The texts the cleaner's tests clean.
std::vector<std::string> seeds() {
  return {"Jan  \tKowalski",
          "ul. D\xC5\x82uga 1\r\n00-001 Warszawa",
          "<TD>a</Td><BR>b",
          "<p class='x'>a</p><div>b</div><li>c<tr>d",
          "<html><HEAD><title>T</title></head ><body>x<script type='a'>alert(1)</script><Style a>p{}</ style>y</body>",
          "a &foo; b",
          "&nbsp;&bull;&lt;&gt;&copy;&reg;&trade;&frasl;&lsaquo;&rsaquo;",
          "<br>   <br>",
          "Kowalski & Syn; Sp <b>",
          "<table border=2><th valign='top'>Lp</th><th>Nazwa</th><tr><td valign='top' align='right'/>1</td>"
          "<td>M\xC5\x82otek</td></tr><tr><td>2</td><td>Klucz</td></tr></table>",
          "<table><tr><td>&amp;nbsp; &amp;amp; &amp;lt;</td></tr></table>"};
}

// A text the white-space steps leave as it is: printable ASCII, no run of
// spaces, none at either end.
bool plain(const std::string& t) {
  if (t.empty() || t.front() == ' ' || t.back() == ' ') return false;
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i] < 0x20 || t[i] > 0x7e) return false;
    if (t[i] == ' ' && t[i + 1] == ' ') return false;
  }
  return true;
}

}  // namespace

PAVENTO_FUZZ_SEEDS(seeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  (void)HtmlToPlainText(input);
  (void)EscapedHtmlToPlainText(input);
  const std::string once = PlainValueToText(input);
  if (PlainValueToText(once) != once) fuzzing::broken("the white-space steps change their own result: " + input);
  if (plain(input)) {
    const std::string cell = "<table><tr><td>" + EscapeHtml(input) + "</td></tr></table>";
    if (EscapedHtmlToPlainText(cell) != "\n | " + input) fuzzing::broken("an escaped text comes out otherwise: " + input);
  }
  return 0;
}
