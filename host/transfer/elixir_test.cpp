// The Elixir-O transfer file parsed back field by field, and the stand-in's
// run: the printout and the file beside it, or nothing at all.
#include "host/transfer/elixir.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>

#include "host/pdftext_testing.h"
#include "platform/com/classtable.h"
#include "platform/com/datetime.h"
#include "platform/com/error.h"

namespace {

namespace fs = std::filesystem;
using namespace host::transfer;

// Valid accounts (check digits by ISO 7064 mod 97-10).
constexpr wchar_t kCompany[] = L"61 1090 1014 0000 0712 1981 2874";
// Written with "PL" and blanks, unlike the company's account, so that the two valid accounts also
// cover two notations.
constexpr wchar_t kEmployee[] = L"PL27 1140 2004 0000 3002 0135 5387";
constexpr wchar_t kOther[] = L"10 1020 5558 1111 1234 5678 9012";  // wrong check digits

// 10000 units are one złoty, so 43000000 stands for 4 300,00.
CY Cy(int64_t tenThousandths) {
  CY c;
  c.int64 = tenThousandths;
  return c;
}

DATE Day(int y, int m, int d) {
  DATE out = 0;
  com::date_from_parts(y, m, d, 0, 0, 0, &out);
  return out;
}

// The payer, his account and the date are the same for every transfer made here, so the tests can
// expect fixed values in those fields. The payer's three lines must come out as one field with two
// bars.
Transfer Make(std::wstring payee, std::wstring account, int64_t amount, std::wstring title) {
  return Transfer{payee, account, L"P", L"PLN", Cy(amount), kCompany,
                  L"Zakład Usług Żółtych Sp. z o.o.\nul. Świętokrzyska 12\n00-950 Łódź", title, Day(2025, 3, 31), 0};
}

// The fields of a line: texts unquoted, commas inside quotes kept.
std::vector<std::string> Fields(const std::string& line) {
  // Starting with one empty field makes n separating commas give n + 1 fields, so an empty last
  // field is still counted.
  std::vector<std::string> out(1);
  bool quoted = false;
  for (char ch : line) {
    // Quotes are dropped and only switch the state. A stray quote inside a text would move the
    // commas in or out of the quoted part and change the number of fields.
    if (ch == '"') quoted = !quoted;
    else if (ch == ',' && !quoted) out.emplace_back();
    else out.back() += ch;
  }
  return out;
}

std::vector<std::string> Split(const std::string& text, const std::string& by) {
  std::vector<std::string> out;
  size_t at = 0;
  // The piece after the last separator is added as well, so a text that ends in the separator
  // yields an empty last piece.
  for (size_t end; (end = text.find(by, at)) != std::string::npos; at = end + by.size()) out.push_back(text.substr(at, end - at));
  out.push_back(text.substr(at));
  return out;
}

TEST(Nrb, CheckDigitsDecideAndTheNotationDoesNot) {
  EXPECT_EQ(nrb_digits(kCompany), "61109010140000071219812874");
  EXPECT_EQ(nrb_digits(kEmployee), "27114020040000300201355387");
  EXPECT_EQ(nrb_digits(L"27-1140-2004-0000-3002-0135-5387"), "27114020040000300201355387");
  // In order: wrong check digits, 25 digits, 27 digits, a letter in the last place, nothing at
  // all, and the valid employee account with its check digits 27 changed to 28.
  for (const wchar_t* bad : {kOther, L"27 1140 2004 0000 3002 0135 538", L"27 1140 2004 0000 3002 0135 53877",
                             L"27 1140 2004 0000 3002 0135 538X", L"", L"28114020040000300201355387"})
    EXPECT_EQ(nrb_digits(bad), "") << com::to_utf8(bad);
}

TEST(Nrb, TitlesAreCutAtAWord) {
  // Set to true beforehand, so the check below fails unless text_lines writes the flag even when
  // nothing is cut.
  bool cut = true;
  EXPECT_EQ(text_lines(L"Wynagrodzenie za marzec 2025.", 35, 4, &cut), std::vector<std::wstring>{L"Wynagrodzenie za marzec 2025."});
  EXPECT_FALSE(cut);
  const std::wstring longTitle =
      L"Wynagrodzenie za marzec 2025 wraz z premią kwartalną, dodatkiem stażowym, ekwiwalentem za urlop "
      L"oraz zwrotem kosztów podróży służbowej do Szczebrzeszyna i z powrotem";
  // The first line is filled exactly: "Wynagrodzenie za marzec 2025 wraz z" has 35 characters. The
  // fourth ends at "podróży", because "służbowej" would make it 38 long, and the words left over
  // set the flag.
  const auto lines = text_lines(longTitle, 35, 4, &cut);
  EXPECT_TRUE(cut);
  ASSERT_EQ(lines.size(), 4u);
  std::wstring joined;
  for (const auto& l : lines) {
    EXPECT_LE(l.size(), 35u);
    EXPECT_NE(l.back(), L' ');
    joined += (joined.empty() ? L"" : L" ") + l;
  }
  // The title has single blanks between its words, so joining the lines with one blank must give
  // back its beginning.
  EXPECT_EQ(longTitle.substr(0, joined.size()), joined) << "the lines are not the title's words in order";
  EXPECT_EQ(longTitle[joined.size()], L' ') << "cut inside a word";
  // A word longer than a line is cut into lines.
  EXPECT_EQ(text_lines(std::wstring(40, L'x'), 35, 4, &cut), (std::vector<std::wstring>{std::wstring(35, L'x'), L"xxxxx"}));
}

TEST(Elixir, EachOrderIsOneLineOfSixteenFields) {
  // The first order is an ordinary one. The second puts the awkward cases together: a quote and a
  // bar in the name, an amount below one grosz and a title too long for four lines.
  const std::vector<Transfer> run = {
      Make(L"Łucja Ćwikła\nul. Żółkiewskiego 3\n31-000 Kraków", kEmployee, 43000000, L"Wynagrodzenie za marzec 2025."),
      Make(L"Jan \"Janek\" Nowak|Kowal\nul. Długa 1\n00-001 Warszawa", kCompany, 15,
           L"Wynagrodzenie za marzec 2025 wraz z premią kwartalną, dodatkiem stażowym, ekwiwalentem za urlop "
           L"oraz zwrotem kosztów podróży służbowej")};
  std::vector<std::wstring> notes;
  const std::string file = elixir_file(run, &notes);
  ASSERT_GE(file.size(), 2u);
  // The last order ends in CR LF too, which is why Split gives an empty piece after it that is
  // removed before counting.
  EXPECT_EQ(file.substr(file.size() - 2), "\r\n");
  auto lines = Split(file, "\r\n");
  ASSERT_EQ(lines.back(), "");
  lines.pop_back();
  ASSERT_EQ(lines.size(), 2u);
  // A line feed left inside an order would mean that a line break in a name or address was not
  // turned into a bar.
  for (const auto& line : lines) EXPECT_EQ(line.find('\n'), std::string::npos);

  const auto f = Fields(lines[0]);
  ASSERT_EQ(f.size(), 16u) << lines[0];
  EXPECT_EQ(f[0], "110");
  EXPECT_EQ(f[1], "20250331");
  // 43000000 ten-thousandths divided by 100 are 430000 grosze.
  EXPECT_EQ(f[2], "430000");
  // The eight digits after the two check digits of the payer's account; field 10 is taken from the
  // payee's account in the same way.
  EXPECT_EQ(f[3], "10901014");
  EXPECT_EQ(f[4], "0");
  EXPECT_EQ(f[5], "61109010140000071219812874");
  EXPECT_EQ(f[6], "27114020040000300201355387");
  EXPECT_EQ(com::to_utf8(from_cp852(f[7])), "Zakład Usług Żółtych Sp. z o.o.|ul. Świętokrzyska 12|00-950 Łódź");
  EXPECT_EQ(com::to_utf8(from_cp852(f[8])), "Łucja Ćwikła|ul. Żółkiewskiego 3|31-000 Kraków");
  EXPECT_EQ(f[9], "0");
  EXPECT_EQ(f[10], "11402004");
  EXPECT_EQ(com::to_utf8(from_cp852(f[11])), "Wynagrodzenie za marzec 2025.");
  EXPECT_EQ(f[12], "");
  EXPECT_EQ(f[13], "");
  EXPECT_EQ(f[14], "51");
  EXPECT_EQ(f[15], "");
  // CP852: "Ł" is 0x9D, "ó" 0xA2; no UTF-8 in the file.
  EXPECT_NE(f[8].find('\x9D'), std::string::npos);
  EXPECT_NE(f[8].find('\xA2'), std::string::npos);
  EXPECT_EQ(file.find("\xC5\x81"), std::string::npos);

  const auto g = Fields(lines[1]);
  ASSERT_EQ(g.size(), 16u) << lines[1] << ": a quote or bar in a name broke the line";
  EXPECT_EQ(g[2], "0") << "15 ten-thousandths of a złoty round to 0 grosze";
  // These 22 bytes are plain ASCII, so they can be compared without from_cp852.
  EXPECT_EQ(g[8].substr(0, 22), "Jan 'Janek' Nowak/Kowa");
  const auto title = Split(g[11], "|");
  EXPECT_EQ(title.size(), 4u);
  // The bar is ASCII and can be split on in CP852; each line's length is then counted in
  // characters.
  for (const auto& l : title) EXPECT_LE(from_cp852(l).size(), 35u) << l;
  ASSERT_EQ(notes.size(), 1u);
  // The note keeps the quote and the bar, because it takes the name from the transfer and not from
  // the quoted field.
  EXPECT_NE(notes[0].find(L"Jan \"Janek\" Nowak|Kowal"), std::wstring::npos) << com::to_utf8(notes[0]);
}

TEST(Elixir, AWrongAccountRefusesTheFileNamingItsOwner) {
  // The valid order stands first, so the test also shows that one wrong account fails an order
  // that is right. Passing null for the notes is allowed.
  const std::vector<Transfer> run = {Make(L"Łucja Ćwikła\nul. Żółkiewskiego 3", kEmployee, 10000, L"Płaca"),
                                     Make(L"Piotr Błędny\nul. Krzywa 1", kOther, 10000, L"Płaca")};
  try {
    elixir_file(run, nullptr);
    ADD_FAILURE() << "a wrong account was taken";
  } catch (const com::com_error& e) {
    EXPECT_EQ(e.hr(), E_INVALIDARG);
    EXPECT_NE(e.description().find(L"Piotr Błędny"), std::wstring::npos) << com::to_utf8(e.description());
    // owner_name stops at the first line break, so the address must not get into the message.
    EXPECT_EQ(e.description().find(L"ul. Krzywa"), std::wstring::npos);
  }
}

// Gives each test its own empty folder and a printer created through the class table. The folder
// and the record are shared by the whole process, so they are set before a test and the folder is
// reset after it.
class TransferRun : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X characters, so it needs a writable string, and dir
    // is taken from it only afterwards.
    std::string t = (fs::temp_directory_path() / "elixir-XXXXXX").string();
    ASSERT_NE(::mkdtemp(t.data()), nullptr);
    dir = t;
    set_folder(dir);
    clear_record();
    // The class has to be registered before CoCreateInstance can find it.
    cookie = register_bank_transfer();
    ASSERT_TRUE(SUCCEEDED(CoCreateInstance(CLSID_HostBankTransfer, nullptr, CLSCTX_ALL, iid_of<IHostBankTransfer>(),
                                           printer.put_void())));
    // Any object stands for the caller's provider.
    ASSERT_TRUE(SUCCEEDED(CoCreateInstance(CLSID_HostBankTransfer, nullptr, CLSCTX_ALL, IID_IUnknown, provider.put_void())));
    ASSERT_EQ(printer->PutDataProvider(provider.get()), S_OK);
  }
  void TearDown() override {
    // Both objects are let go before their class is revoked.
    printer.reset();
    provider.reset();
    com::revoke_class(cookie);
    // An empty folder brings back the default, so nothing later points at the directory removed
    // next.
    set_folder({});
    fs::remove_all(dir);
  }
  HRESULT Add(const Transfer& t) {
    // The temporary strings live until the end of this full expression, long enough for
    // AddTransfer to copy them.
    return printer->AddTransfer(com::Bstr(t.payee).get(), com::Bstr(t.payeeAccount).get(), L"P", L"PLN", t.amount,
                                com::Bstr(t.payerAccount).get(), com::Bstr(t.payer).get(), com::Bstr(t.title).get(),
                                t.date, 0);
  }
  fs::path dir;
  DWORD cookie = 0;
  com::ComPtr<IHostBankTransfer> printer;
  com::ComPtr<IUnknown> provider;
};

TEST_F(TransferRun, TheRunWritesItsPrintoutAndItsFile) {
  ASSERT_EQ(printer->StartPrintout(), S_OK);
  ASSERT_EQ(Add(Make(L"Łucja Ćwikła\nul. Żółkiewskiego 3\n31-000 Kraków", kEmployee, 43000000, L"Wynagrodzenie za marzec 2025.")), S_OK);
  ASSERT_EQ(Add(Make(L"Jan Nowak\nul. Długa 1", kEmployee, 12345600, L"Wynagrodzenie za marzec 2025.")), S_OK);
  ASSERT_EQ(printer->PrintAll(), S_OK);
  // The folder is empty, so FreeName gives the plain name without a number.
  ASSERT_TRUE(fs::exists(dir / "przelewy.pli"));
  ASSERT_TRUE(fs::exists(dir / "przelewy.pdf"));
  const std::string text = host::testing::pdf_text(dir / "przelewy.pdf");
  // The total is 43000000 + 12345600 = 55345600 ten-thousandths, printed as 5 534,56.
  for (const char* part : {"Polecenia przelewu", "Łucja Ćwikła", "27 1140 2004 0000 3002 0135 5387", "4 300,00",
                           "1 234,56", "5 534,56 PLN", "Razem: 2 przelewów", "Zakład Usług Żółtych"})
    EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
  // Every word of the printout within its page.
  for (const auto& page : host::testing::pdf_boxes(dir / "przelewy.pdf"))
    for (const auto& w : page.words) EXPECT_LE(w.xMax, page.width) << w.text;
}

TEST_F(TransferRun, AWrongAccountWritesNothing) {
  ASSERT_EQ(printer->StartPrintout(), S_OK);
  ASSERT_EQ(Add(Make(L"Łucja Ćwikła", kEmployee, 10000, L"Płaca")), S_OK);
  ASSERT_EQ(Add(Make(L"Piotr Błędny\nul. Krzywa 1", kOther, 10000, L"Płaca")), S_OK);
  // The error thrown by elixir_file comes out as the method's result.
  EXPECT_EQ(printer->PrintAll(), E_INVALIDARG);
  EXPECT_TRUE(fs::is_empty(dir)) << "a file was written";
  // A single form is refused the same way.
  ASSERT_EQ(Add(Make(L"Piotr Błędny", kOther, 10000, L"Płaca")), S_OK);
  // The refused PrintAll kept its two orders, so Print now has three, the first of them valid.
  // That no file appears shows that all orders are checked before the first form is written.
  EXPECT_EQ(printer->Print(), E_INVALIDARG);
  EXPECT_TRUE(fs::is_empty(dir));
}

}  // namespace
