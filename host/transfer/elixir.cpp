/*
 * Turns a list of transfers into the bytes of one bank import file, with the helpers that check
 * accounts, wrap text and change the code page. elixir_file checks each order before it builds a
 * line, so a bad order ends in an exception and no partial text comes out. Wrapping and quoting
 * work on wide characters, and the finished text is changed to CP852 in one step at the end. The
 * functions keep no state between calls.
 */
#include "host/transfer/elixir.h"

#include "platform/com/error.h"
#include "varimo/dates.h"

namespace host::transfer {

namespace {

// The characters of CP852 from 0x80 to 0xFF.
constexpr char32_t kCp852[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x016F, 0x0107, 0x00E7, 0x0142, 0x00EB, 0x0150, 0x0151, 0x00EE, 0x0179,
    0x00C4, 0x0106, 0x00C9, 0x0139, 0x013A, 0x00F4, 0x00F6, 0x013D, 0x013E, 0x015A, 0x015B, 0x00D6, 0x00DC, 0x0164,
    0x0165, 0x0141, 0x00D7, 0x010D, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x0104, 0x0105, 0x017D, 0x017E, 0x0118, 0x0119,
    0x00AC, 0x017A, 0x010C, 0x015F, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x011A,
    0x015E, 0x2563, 0x2551, 0x2557, 0x255D, 0x017B, 0x017C, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C,
    0x0102, 0x0103, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4, 0x0111, 0x0110, 0x010E, 0x00CB,
    0x010F, 0x0147, 0x00CD, 0x00CE, 0x011B, 0x2518, 0x250C, 0x2588, 0x2584, 0x0162, 0x016E, 0x2580, 0x00D3, 0x00DF,
    0x00D4, 0x0143, 0x0144, 0x0148, 0x0160, 0x0161, 0x0154, 0x00DA, 0x0155, 0x0170, 0x00FD, 0x00DD, 0x0163, 0x00B4,
    0x00AD, 0x02DD, 0x02DB, 0x02C7, 0x02D8, 0x00A7, 0x00F7, 0x00B8, 0x00B0, 0x00A8, 0x02D9, 0x0171, 0x0158, 0x0159,
    0x25A0, 0x00A0};

}  // namespace

// Blanks and dashes are skipped wherever they stand, while "PL" in either case counts only ahead
// of the digits. An empty result is the one sign of failure, so callers test for it.
std::string nrb_digits(std::wstring_view account) {
  std::string digits;
  size_t at = 0;
  while (at < account.size() && account[at] == L' ') ++at;
  if (account.size() - at >= 2 && (account[at] == L'P' || account[at] == L'p') &&
      (account[at + 1] == L'L' || account[at + 1] == L'l'))
    at += 2;
  for (; at < account.size(); ++at) {
    const wchar_t ch = account[at];
    if (ch >= L'0' && ch <= L'9') digits += static_cast<char>(ch);
    else if (ch != L' ' && ch != L'-') return {};
  }
  // The length is settled before the arithmetic, because substr(2) throws on a string of fewer
  // than two digits, which an empty account would give.
  if (digits.size() != 26) return {};
  // The bank's and the owner's digits, then "PL" as 25 21, then the check digits.
  const std::string moved = digits.substr(2) + "2521" + digits.substr(0, 2);
  int rest = 0;
  // The remainder is taken digit by digit, since the 30-digit number fits no integer type. With
  // rest below 97 a step reaches at most 969. Digits 1, 0, 9, 0 give 1, 10, 12 (109 - 97) and 23
  // (120 - 97).
  for (char d : moved) rest = (rest * 10 + (d - '0')) % 97;
  return rest == 1 ? digits : std::string();
}

// Words are gathered greedily into lines. The width must be at least 1, because a long word is
// shortened by that many characters a round.
std::vector<std::wstring> text_lines(std::wstring_view text, size_t width, size_t lines, bool* cut) {
  std::vector<std::wstring> out;
  bool over = false;
  // Empty lines are dropped before the limit is looked at, so blank lines at the end of a text
  // never count as cut.
  auto push = [&](std::wstring line) {
    while (!line.empty() && line.back() == L' ') line.pop_back();
    if (line.empty()) return;
    if (out.size() == lines) over = true;
    else out.push_back(std::move(line));
  };
  size_t start = 0;
  while (start <= text.size()) {
    // Without a further line break find gives npos, which min turns into the end of the text; the
    // loop leaves by the break that tests for it.
    const size_t end = std::min(text.find(L'\n', start), text.size());
    std::wstring_view part = text.substr(start, end - start);
    std::wstring line;
    size_t at = 0;
    while (at < part.size()) {
      while (at < part.size() && (part[at] == L' ' || part[at] == L'\r' || part[at] == L'\t')) ++at;
      size_t wordEnd = at;
      while (wordEnd < part.size() && part[wordEnd] != L' ' && part[wordEnd] != L'\r' && part[wordEnd] != L'\t')
        ++wordEnd;
      std::wstring_view word = part.substr(at, wordEnd - at);
      at = wordEnd;
      // Blanks at the end of a part leave an empty word here, and there is nothing more to place.
      if (word.empty()) break;
      // The 1 is the joining blank: at width 35 a line of 29 takes a word of 5, but a word of 6
      // starts a new line.
      if (!line.empty() && line.size() + 1 + word.size() <= width) {
        line += L' ';
        line += word;
        continue;
      }
      if (!line.empty()) push(std::move(line)), line.clear();
      // A word longer than a line is cut into lines.
      while (word.size() > width) {
        // At width 35 a word of 40 characters gives a full line here, and its last 5 begin a line
        // that later words may join.
        push(std::wstring(word.substr(0, width)));
        word.remove_prefix(width);
      }
      line = word;
    }
    push(std::move(line));
    if (end == text.size()) break;
    start = end + 1;
  }
  if (cut) *cut = over;
  return out;
}

std::string to_cp852(std::wstring_view text) {
  std::string out;
  out.reserve(text.size());
  for (wchar_t w : text) {
    const char32_t c = static_cast<char32_t>(w);
    if (c < 0x80) {
      out += static_cast<char>(c);
      continue;
    }
    // Each wide character gives exactly one byte, so a line of 35 characters stays 35 bytes long,
    // and "?" remains when the table has no match.
    char byte = '?';
    for (size_t i = 0; i < 128; ++i)
      if (kCp852[i] == c) byte = static_cast<char>(0x80 + i);
    out += byte;
  }
  return out;
}

std::wstring from_cp852(std::string_view text) {
  std::wstring out;
  for (char ch : text) {
    // Where char is signed, a byte such as 0x9D would be negative and index before the table. As
    // unsigned it gives entry 29, "Ł".
    const auto b = static_cast<unsigned char>(ch);
    out += b < 0x80 ? static_cast<wchar_t>(b) : static_cast<wchar_t>(kCp852[b - 0x80]);
  }
  return out;
}

std::wstring owner_name(std::wstring_view nameAndAddress) {
  // Without a line break end is npos, and substr then takes the whole text.
  const size_t end = nameAndAddress.find(L'\n');
  std::wstring name(nameAndAddress.substr(0, end));
  while (!name.empty() && (name.back() == L' ' || name.back() == L'\r')) name.pop_back();
  return name.empty() ? L"(bez nazwy)" : name;
}

namespace {

// A quoted text field: a double quote inside becomes an apostrophe and a
// "|" a slash, for they end the field and its lines.
std::wstring Quoted(const std::vector<std::wstring>& lines) {
  std::wstring q = L"\"";
  for (size_t i = 0; i < lines.size(); ++i) {
    // This bar is the only kind left in the field: the lines "A|B" and "C" become "A/B|C".
    if (i) q += L'|';
    for (wchar_t ch : lines[i]) q += ch == L'"' ? L'\'' : ch == L'|' ? L'/' : ch;
  }
  return q + L"\"";
}

std::wstring Grosze(CY amount) {
  // CY counts ten-thousandths, 100 to a grosz. Half is rounded away from zero: 50 gives 1, 49
  // gives 0 and -50 gives -1.
  const int64_t grosze = (amount.int64 + (amount.int64 < 0 ? -50 : 50)) / 100;
  return std::to_wstring(grosze);
}

}  // namespace

std::string elixir_file(const std::vector<Transfer>& transfers, std::vector<std::wstring>* notes) {
  // Every account is checked before a line is made.
  struct Accounts {
    std::string payer, payee;
  };
  // Entry i belongs to transfer i; this holds because a failed check throws and does not skip the
  // order.
  std::vector<Accounts> accounts;
  for (const Transfer& t : transfers) {
    Accounts a{nrb_digits(t.payerAccount), nrb_digits(t.payeeAccount)};
    // The payee comes first, so when both accounts are wrong the message names the payee.
    if (a.payee.empty())
      com::throw_error(E_INVALIDARG, L"Rachunek odbiorcy " + owner_name(t.payee) + L" (" + t.payeeAccount +
                                         L") nie jest poprawnym numerem rachunku: błędne cyfry kontrolne lub długość. "
                                         L"Nie zapisano pliku przelewów.");
    if (a.payer.empty())
      com::throw_error(E_INVALIDARG, L"Rachunek zleceniodawcy " + owner_name(t.payer) + L" (" + t.payerAccount +
                                         L") nie jest poprawnym numerem rachunku: błędne cyfry kontrolne lub długość. "
                                         L"Nie zapisano pliku przelewów.");
    if (t.amount.int64 <= 0)
      com::throw_error(E_INVALIDARG, L"Przelew dla " + owner_name(t.payee) + L" nie ma dodatniej kwoty. "
                                     L"Nie zapisano pliku przelewów.");
    accounts.push_back(std::move(a));
  }
  std::wstring text;
  for (size_t i = 0; i < transfers.size(); ++i) {
    const Transfer& t = transfers[i];
    const Accounts& a = accounts[i];
    bool cut = false, ignored = false;
    const auto title = text_lines(t.title, 35, 4, &cut);
    // The note quotes the words that were kept, joined by blanks. A shortened name or address
    // makes no note.
    if (cut && notes)
      notes->push_back(L"Tytuł przelewu dla " + owner_name(t.payee) +
                       L" skrócono do 4 wierszy po 35 znaków: \"" + [&] {
                         std::wstring joined;
                         for (const auto& l : title) joined += (joined.empty() ? L"" : L" ") + l;
                         return joined;
                       }() + L"\".");
    const std::wstring when = CBroOleDateTime(t.date).Format(L"%Y%m%d");
    // Characters 2 to 9 of the account are the bank's settlement number:
    // 61109010140000071219812874 gives 10901014. The fixed offsets rely on the 26 digits checked
    // above.
    std::wstring line = L"110," + when + L"," + Grosze(t.amount) + L"," + std::wstring(a.payer.begin() + 2, a.payer.begin() + 10) +
                        L",0,\"" + std::wstring(a.payer.begin(), a.payer.end()) + L"\",\"" +
                        std::wstring(a.payee.begin(), a.payee.end()) + L"\"," + Quoted(text_lines(t.payer, 35, 4, &ignored)) +
                        L"," + Quoted(text_lines(t.payee, 35, 4, &ignored)) + L",0," +
                        std::wstring(a.payee.begin() + 2, a.payee.begin() + 10) + L"," + Quoted(title) +
                        L",\"\",\"\",\"51\",\"\"\r\n";
    text += line;
  }
  return to_cp852(text);
}

}  // namespace host::transfer
