// The document model written as PDF and read back as a person reads it.
#include "host/document.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <fstream>
#include <map>
#include <regex>

#include "host/pdftext_testing.h"
#include "platform/com/datetime.h"
#include "platform/com/error.h"

namespace {

namespace fs = std::filesystem;
using namespace host::doc;
using host::testing::pdf_boxes;
using host::testing::pdf_text;

// Gives each test a folder of its own, removed with all its files afterwards, so tests can reuse
// names such as lista.pdf.
class DocumentPdf : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string t = (fs::temp_directory_path() / "doc-XXXXXX").string();
    // mkdtemp fills in the X's of t in place, so dir may be taken from t only after this call has
    // succeeded.
    ASSERT_NE(::mkdtemp(t.data()), nullptr);
    dir = t;
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

// Takes raw CY units, not grosze: 10000 is 1 zł and 5000 is 0,50 zł.
CY Cy(int64_t tenThousandths) {
  CY c;
  c.int64 = tenThousandths;
  return c;
}

// Moves on by one character after a match, so overlapping matches count too: "aa" is found twice
// in "aaa".
size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Splits the text at form feeds. An empty page between two of them is kept, but what follows the
// last one counts as a page only if it holds more than spaces and line breaks: "A\fB\f\n" gives
// two pages.
std::vector<std::string> Pages(const std::string& text) {
  std::vector<std::string> pages;
  size_t at = 0;
  for (size_t ff; (ff = text.find('\f', at)) != std::string::npos; at = ff + 1) pages.push_back(text.substr(at, ff - at));
  if (at < text.size() && text.find_first_not_of(" \n", at) != std::string::npos) pages.push_back(text.substr(at));
  return pages;
}

TEST(DocumentText, MoneyKeepsTheGroszAndGroupsThousands) {
  // The values are ten-thousandths, so the last cases test rounding to the grosz: 49 drops to
  // 0,00, 50 goes up to 0,01, and 9999950 (999,995) carries into a new thousands group. The value
  // -5000 checks that the minus survives when the whole part is zero.
  const std::pair<int64_t, const wchar_t*> cases[] = {
      {0, L"0,00"},          {5000, L"0,50"},           {-5000, L"-0,50"},       {12345678900, L"1 234 567,89"},
      {43000000, L"4 300,00"}, {-10000000, L"-1 000,00"}, {49, L"0,00"},         {50, L"0,01"},
      {9999950, L"1 000,00"}};
  for (const auto& [value, text] : cases) EXPECT_EQ(money(Cy(value)), text) << value;
  DATE march = 0;
  com::date_from_parts(2025, 3, 31, 0, 0, 0, &march);
  EXPECT_EQ(month_in_words(march), L"marzec 2025");
  EXPECT_EQ(day(march), L"2025-03-31");
}

// Other tests rely on this layout: the table is the second block, its amounts stand in columns 2
// and 3, and its 130 rows take exactly three pages.
Document ThreePageList() {
  Document d;
  d.title = L"Lista płac LP/3/2025";
  d.subtitle = L"za marzec 2025";
  d.header = L"Zażółć Gęślą Jaźń Sp. z o.o.";
  d.Add(Parties{{{L"Pracodawca", L"Zażółć Gęślą Jaźń Sp. z o.o.\nul. Źródlana 5\n00-950 Łódź"},
                 {L"Pracownik", L"Łucja Ćwikła-Śliwińska\nul. Żółkiewskiego 12"}}});
  Table t;
  t.columns = {{L"Lp.", Kind::Number}, {L"Pracownik", Kind::Text}, {L"Brutto", Kind::Money}, {L"Do wypłaty", Kind::Money}};
  CY sum{};
  for (int i = 1; i <= 130; ++i) {
    // Row i is 1000 + 37i zł, so row 1 is 1 037,00 and row 64 is 3 368,00. The int64_t factor
    // makes the whole product 64 bits wide.
    const CY amount = Cy(int64_t{10000} * (1000 + i * 37));
    sum.int64 += amount.int64;
    t.rows.push_back({std::to_wstring(i), L"Pracownik Żółty " + std::to_wstring(i), money(amount), money(amount)});
  }
  t.totals = {L"", L"Razem", money(sum), money(sum)};
  d.Add(std::move(t));
  d.Add(Signatures{{L"Sporządził", L"Zatwierdził"}});
  return d;
}

// The rows are searched for with a space after their number, so that row 1 is not also found in
// rows 10 or 130.
TEST_F(DocumentPdf, AListRepeatsItsHeaderOnEveryPageAndNumbersThePages) {
  const fs::path pdf = dir / "lista.pdf";
  write_pdf(pdf, ThreePageList());
  const std::string text = pdf_text(pdf);
  const auto pages = Pages(text);
  ASSERT_EQ(pages.size(), 3u) << text;
  for (size_t i = 0; i < pages.size(); ++i) {
    // These words stand in the document just once, as the heading of the last column, so finding
    // them on a page shows that the table header was repeated there.
    EXPECT_NE(pages[i].find("Do wypłaty"), std::string::npos) << "page " << i + 1;
    EXPECT_NE(pages[i].find("Strona " + std::to_string(i + 1) + " z 3"), std::string::npos) << pages[i];
    EXPECT_NE(pages[i].find("Zażółć Gęślą Jaźń Sp. z o.o."), std::string::npos) << "the page header, page " << i + 1;
  }
  EXPECT_NE(text.find("Łucja Ćwikła-Śliwińska"), std::string::npos);
  EXPECT_NE(text.find("00-950 Łódź"), std::string::npos);
  // Every row once, the totals on the last page: 130 × 1000 zł + 37 zł × (1 + ... + 130).
  for (int i : {1, 64, 130}) EXPECT_EQ(Count(text, "Pracownik Żółty " + std::to_string(i) + " "), 1u) << i;
  EXPECT_NE(pages[2].find("Razem"), std::string::npos);
  // The rows add up to 130000 + 37 × 8515 = 445055 zł.
  EXPECT_NE(pages[2].find("445 055,00"), std::string::npos) << pages[2];
  EXPECT_NE(pages[2].find("Zatwierdził"), std::string::npos);
  // The fonts are in the file.
  const std::string fonts = host::testing::pdf_fonts(pdf);
  EXPECT_NE(fonts.find("DejaVuSans"), std::string::npos) << fonts;
  // The font listing says yes or no for each font, so a single " no " fails the test.
  EXPECT_EQ(fonts.find(" no "), std::string::npos) << "a font not embedded:\n" << fonts;
}

TEST_F(DocumentPdf, AmountsAreRightAlignedInTheirColumn) {
  const fs::path pdf = dir / "lista.pdf";
  write_pdf(pdf, ThreePageList());
  const auto pages = pdf_boxes(pdf);
  ASSERT_FALSE(pages.empty());
  // The grosz part of each amount on the first page: the words ending in ",NN"
  // stand in two columns, each with one right edge.
  std::map<int, int> rightEdges;
  // An amount is known by a comma third from its end, as in "037,00". Its right edge is rounded to
  // a whole unit, so tiny differences in position fall under one key.
  for (const auto& w : pages[0].words)
    if (w.text.size() > 3 && w.text[w.text.size() - 3] == ',') ++rightEdges[static_cast<int>(std::lround(w.xMax))];
  ASSERT_GE(rightEdges.size(), 2u);
  int inColumns = 0;
  // An edge counts as a column only when at least 20 amounts share it. Strays are left out here
  // but stay in the total below, so even one of them makes the two sums differ.
  for (const auto& [x, n] : rightEdges) inColumns += n >= 20 ? n : 0;
  int all = 0;
  for (const auto& [x, n] : rightEdges) all += n;
  EXPECT_EQ(inColumns, all) << "amounts off their columns' right edges";
}

TEST_F(DocumentPdf, AWideTableStaysInsideThePage) {
  Document d;
  d.title = L"Polecenia przelewu";
  Table t;
  // The kind of each column follows from its heading: Kwota is money, Data a date, those beginning
  // with Rachunek are codes, and the rest are text.
  for (const wchar_t* c : {L"Nazwa i adres odbiorcy", L"Rachunek odbiorcy", L"Kwota", L"Waluta", L"Rachunek zleceniodawcy",
                           L"Nazwa i adres zleceniodawcy", L"Tytułem", L"Data"})
    t.columns.push_back({c, std::wstring(c) == L"Kwota"                 ? Kind::Money
                            : std::wstring(c) == L"Data"                ? Kind::Date
                            : std::wstring(c).starts_with(L"Rachunek") ? Kind::Code
                                                                        : Kind::Text});
  for (int i = 0; i < 40; ++i)
    t.rows.push_back({L"Grzegorz Brzęczyszczykiewicz-Chrząszczyżewoszycki ul. Długa 1234 00-001 Chrząszczyżewoszyce",
                      L"12345678901234567890123456", money(Cy(123456789)), L"PLN", L"98765432109876543210987654",
                      L"Przedsiębiorstwo Wielobranżowe Zażółć Sp. z o.o. ul. Szeroka 1 00-950 Warszawa",
                      L"Wynagrodzenie za marzec 2025 oraz premia kwartalna i dodatek", L"2025-03-31"});
  d.Add(std::move(t));
  const fs::path pdf = dir / "przelewy.pdf";
  write_pdf(pdf, d);
  const auto pages = pdf_boxes(pdf);
  ASSERT_FALSE(pages.empty());
  size_t words = 0;
  for (const auto& p : pages) {
    for (const auto& w : p.words) {
      EXPECT_GE(w.xMin, 0) << w.text;
      EXPECT_LE(w.xMax, p.width) << w.text << " leaves the page of width " << p.width;
      EXPECT_LE(w.yMax, p.height) << w.text;
    }
    words += p.words.size();
  }
  // Makes sure the bounds above were checked on real content: 40 rows with more than ten words
  // each.
  EXPECT_GT(words, 400u);
  const std::string text = pdf_text(pdf);
  // 123456789 units are 12 345,6789 zł, printed as 12 345,68. An amount or account split over two
  // lines would not be found whole, and the count would fall below 40.
  EXPECT_EQ(Count(text, "12 345,68"), 40u) << "an amount broken or lost";
  EXPECT_EQ(Count(text, "12345678901234567890123456"), 40u) << "an account broken";
}

TEST_F(DocumentPdf, CharactersOutsideTheFontStillPrint) {
  Document d;
  d.title = L"Odcinek z wypłaty";
  // The odd characters stand between plain words, so the test can see that the text on both sides
  // of them survives. Values above 0xFFFF fit one wchar_t only where it is 32 bits wide.
  std::wstring odd = L"Imię: Zoë 李雷 ";
  odd += static_cast<wchar_t>(0xD800);  // a lone surrogate
  odd += static_cast<wchar_t>(0x10FFFF);
  odd += static_cast<wchar_t>(0x1F4B0);  // an emoji
  odd += L"\t\x01 koniec";
  // The same text goes through two kinds of block, a field's value and running text.
  d.Add(Fields{L"Dane", {{L"Pracownik", odd}, {L"Kwota", money(Cy(10000)), Kind::Money}}});
  d.Add(Text{L"Uwagi", odd});
  const fs::path pdf = dir / "dziwny.pdf";
  ASSERT_NO_THROW(write_pdf(pdf, d));
  const std::string text = pdf_text(pdf);
  // Only the readable parts are checked; what is printed in place of the odd characters is left
  // open.
  EXPECT_NE(text.find("Imię: Zoë"), std::string::npos) << text;
  EXPECT_NE(text.find("koniec"), std::string::npos) << text;
}

// The file's bytes, its creation time left out.
std::string Undated(const fs::path& pdf) {
  std::ifstream in(pdf, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  // Two writes of one document may fall in different seconds, so the creation time is cut out
  // before files are compared byte by byte.
  return std::regex_replace(bytes, std::regex(R"(/CreationDate \(D:[0-9]+Z\))"), "");
}

TEST_F(DocumentPdf, ADocumentWrittenAgainPrintsAsItsFirstFile) {
  const Document list = ThreePageList();
  Document changed = list;
  // Index 63 is row 64. Both of its amounts are changed, because one left alone would keep the old
  // 3 368,00 in the text and fail the check for its absence.
  for (size_t column : {2, 3}) std::get<Table>(changed.blocks[1]).rows[63][column] = L"9 999,99";
  Document slip;
  slip.title = L"Odcinek z wypłaty";
  slip.Add(Fields{L"", {{L"Pracownik", L"Jan Żak"}, {L"Do wypłaty", L"4 321,00", Kind::Money}}});

  // Each written after another document, then after itself, alone and in a series.
  write_pdf(dir / "lista.pdf", list);
  // This list differs from the one just written in a single row, so anything wrongly carried over
  // from that document would show here.
  write_pdf(dir / "zmieniona.pdf", changed);
  write_pdf(dir / "odcinek.pdf", slip);
  write_pdf(dir / "odcinek-znowu.pdf", slip);
  write_pdf(dir / "lista-znowu.pdf", list);
  PdfWriter series(dir / "seria.pdf");
  // The list comes twice in a row, then after a near copy and after an unrelated slip, so each
  // document is tried after different predecessors.
  for (const Document* d : std::vector<const Document*>{&list, &list, &changed, &slip, &list}) series.Add(*d);
  series.Close();

  EXPECT_EQ(Undated(dir / "odcinek-znowu.pdf"), Undated(dir / "odcinek.pdf"));
  EXPECT_EQ(Undated(dir / "lista-znowu.pdf"), Undated(dir / "lista.pdf"));
  EXPECT_NE(Undated(dir / "zmieniona.pdf"), Undated(dir / "lista.pdf"));
  const std::string changedText = pdf_text(dir / "zmieniona.pdf");
  EXPECT_NE(changedText.find("9 999,99"), std::string::npos) << "a changed cell printed as before";
  EXPECT_EQ(changedText.find(com::to_utf8(money(Cy(int64_t{10000} * (1000 + 64 * 37))))), std::string::npos);

  // The series: each document's pages as in its own file.
  std::vector<std::string> expected;
  // The files are read in the order the series was filled. Their pages can be compared as they
  // are, because page numbers in a series start again with each document.
  for (const char* file : {"lista.pdf", "lista.pdf", "zmieniona.pdf", "odcinek.pdf", "lista.pdf"})
    for (const std::string& page : Pages(pdf_text(dir / file))) expected.push_back(page);
  EXPECT_EQ(Pages(pdf_text(dir / "seria.pdf")), expected);
}

TEST_F(DocumentPdf, ADocumentIsWrittenWholeOrNotAtAll) {
  const fs::path html = dir / "wydruk.html";
  write_document(html, ThreePageList(), L"wydruku");
  EXPECT_TRUE(fs::exists(html));
  EXPECT_TRUE(fs::exists(dir / "wydruk.pdf"));
  std::ifstream in(html);
  const std::string h((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(h.find("<thead>"), std::string::npos);
  // This is the amount of row 1: 1000 + 37 zł.
  EXPECT_NE(h.find("<td class=\"money\">1 037,00</td>"), std::string::npos);
  EXPECT_NE(h.find("Łucja Ćwikła-Śliwińska"), std::string::npos);
  // No temporary file may be left beside the finished ones.
  for (const auto& e : fs::directory_iterator(dir))
    EXPECT_EQ(e.path().string().find(".tmp"), std::string::npos) << e.path();

  const fs::path nowhere = dir / "nie-ma" / "wydruk.html";
  try {
    write_document(nowhere, ThreePageList(), L"wydruku");
    ADD_FAILURE() << "written into a folder that is not there";
  } catch (const com::com_error& e) {
    // The error has to name the path, so that the user can tell which folder is missing.
    EXPECT_NE(e.description().find(L"nie-ma"), std::wstring::npos) << com::to_utf8(e.description());
  }
  EXPECT_FALSE(fs::exists(dir / "nie-ma"));

  // A series: one file, each document numbering its own pages.
  PdfWriter series(dir / "seria.pdf");
  Document one;
  one.title = L"Odcinek z wypłaty";
  one.Add(Fields{L"", {{L"Pracownik", L"Jan Żak"}}});
  series.Add(one);
  series.Add(one);
  EXPECT_FALSE(fs::exists(dir / "seria.pdf")) << "a series in place before it is whole";
  series.Close();
  const auto pages = Pages(pdf_text(dir / "seria.pdf"));
  ASSERT_EQ(pages.size(), 2u);
  // The second document is page 2 of the file but still page 1 of 1 by its own count.
  EXPECT_NE(pages[1].find("Strona 1 z 1"), std::string::npos);
}

}  // namespace
