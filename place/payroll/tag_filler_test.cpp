// The tag filler over a company with an employee, the records of the
// groups the callers hand in, and tag tables of its own: the groups and
// special tags as a table of cases, the escaping of values, the single
// pass, the code page edges.
#include <gtest/gtest.h>

#include <string>

#include "place/payroll/payroll_testing.h"
#include "place/payroll/records_testing.h"
#include "place/payroll/tag_filler.h"
#include "platform/com/error.h"
#include "platform/com/stream_bytes.h"

namespace vedor::payroll {
namespace {

using com::ComPtr;
using com::Variant;
using testing::day;

// Wraps the bytes of a template in a stream; the std::string carries its own length, so a NUL
// inside it does not cut the template short.
ComPtr<IStream> stream_of(const std::string& bytes) { return com::stream_of_bytes(bytes); }

// The whole text; the stream is left at its start.
std::string bytes_of(IStream* s) {
  std::string out = com::stream_bytes(s);
  s->Seek(0, STREAM_SEEK_SET, nullptr);
  return out;
}

// Expected values are written as wide literals and compared as Windows-1250 bytes, the form in
// which FillTags leaves the stream.
std::string cp(const wchar_t* text) { return com::to_cp1250(text); }

// Builds one company, one employee and two in-memory records before each test; tags() or tag()
// then writes pl_Tag, and fill() runs a fresh filler over a template. The fixture's values are
// chosen to meet an edge each: characters that RTF escapes, a NULL, a removed account, the text of
// another tag inside a value.
class TagFiller : public testing::PayrollFixture {
 protected:
  void SetUp() override {
    PayrollFixture::SetUp();
    exec(L"UPDATE pd__Podmiot SET pd_Nazwa = N'Firma {Kowal} \\ syn' WHERE pd_Typ = 0");
    employee(1, L"Żółć", L"Jan");
    exec(L"UPDATE pr_Pracownik SET pr_PESEL = NULL WHERE pr_Id = 1");
    exec(L"INSERT INTO adr__Ewid (adr_Id, adr_IdObiektu, adr_TypObiektu, adr_TypAdresu, adr_Nazwa, adr_Ulica, "
         L"adr_Miejscowosc) VALUES (1, 1, 1, 3, N'Jan Żółć', N'Łąkowa <<imie>>', N'Łódź')");
    // Each account fails a different condition except the second: 1 is primary but has status 'U',
    // 3 is in use but not primary. So "222" is the one value <<rachunek>> may give.
    exec(L"INSERT INTO rb__RachBankowy (rb_Id, rb_IdObiektu, rb_TypObiektu, rb_Numer, rb_Podstawowy, rb_Status) "
         L"VALUES (1, 1, 1, N'111', 1, 'U'), (2, 1, 1, N'222', 1, 'N'), (3, 1, 1, N'333', 0, 'N')");
    exec(L"DELETE FROM pl_Tag");
    // Currency counts ten-thousandths, so 10000000 is 1 000,00. ucp_Uwagi mixes "\r\n" with a lone
    // "\n" and ends with a letter that Windows-1250 lacks.
    contract_ = record({{L"ucp_Numer", Variant(L"UCP/1")},
                        {L"ucp_Kwota", Variant::currency(10000000)},
                        {L"ucp_Opis", Variant::null()},
                        {L"ucp_Uwagi", Variant(L"pierwsza\r\ndruga\nΩ")}});
    // The list shows ups_Wartosc multiplied by ups_Parametr: here 1 500,00 times 1.
    components_ = record({{L"ups_NazwaSkladnika", Variant(L"Płaca {zasadnicza}")},
                          {L"ups_Wartosc", Variant::currency(15000000)},
                          {L"ups_Parametr", Variant::currency(10000)}});
    // 123,45 times 5 gives the 617,25 PLN expected for this row; a filler that showed the bare
    // value would print 123,45.
    add_row(components_.get(), {Variant(L"Premia"), Variant::currency(1234500), Variant::currency(50000)});
    components_->MoveFirst();
  }

  // An in-memory record of one row.
  static ComPtr<db::Recordset> record(std::initializer_list<std::pair<const wchar_t*, Variant>> columns) {
    return testing::OneRowRecord(columns);
  }
  static void add_row(db::Recordset* rs, std::initializer_list<Variant> values) { testing::AddRow(rs, values); }
  // The id is explicit because tests rely on it: tags() reverses the table through it, and one
  // test deletes a single row by it.
  void tag(LONG id, const wchar_t* text, LONG group, LONG item, const wchar_t* column) {
    connection->Execute(L"INSERT INTO pl_Tag (tag_Id, tag_Tekst, tag_Grupa, tag_Ekstra, tag_Pole) VALUES "
                        L"(?, ?, ?, ?, ?)",
                        {Variant(int32_t{id}), Variant(text), Variant(int32_t{group}), Variant(int32_t{item}),
                         Variant(column)});
  }
  // The tags of the cases, numbered from first (ids in reverse give the
  // table in the other order).
  void tags(bool reversed = false) {
    // The two spellings of the contract amount differ in case alone, to show that only the
    // lower-case one gets its words. Groups 9 and -1 have no record in either kind of text, so
    // their tags must vanish although pl_Tag names them.
    struct Row {
      const wchar_t* text;
      LONG group, item;
      const wchar_t* column;
    } rows[] = {
        {L"<<nazwa firmy>>", 0, 0, L"pd_Nazwa"},
        {L"<<imie>>", 1, 0, L"pr_Imie"},
        {L"<<nazwisko>>", 1, 0, L"pr_Nazwisko"},
        {L"<<pesel>>", 1, 0, L"pr_PESEL"},
        {L"<<ulica>>", 1, 0, L"adr_Ulica"},
        {L"<<miejscowość>>", 1, 0, L"adr_Miejscowosc"},
        {L"<<rachunek>>", 1, 0, L"rb_Numer"},
        {L"<<numer umowy o prace>>", 2, 0, L"up_Numer"},
        {L"<<Skladnik DAZIRIZEDAROR>>", 2, 1, L"ups_NazwaSkladnika"},
        {L"<<numer umowy>>", 3, 0, L"ucp_Numer"},
        {L"<<opis umowy>>", 3, 0, L"ucp_Opis"},
        {L"<<uwagi>>", 3, 0, L"ucp_Uwagi"},
        {L"<<kwota zlecenia>>", 3, 0, L"ucp_Kwota"},
        {L"<<KWOTA ZLECENIA>>", 3, 0, L"ucp_Kwota"},
        {L"<<poza grupami>>", 9, 0, L"ucp_Numer"},
        {L"<<ujemna grupa>>", -1, 0, L"ucp_Numer"},
        {L"<<rachunek nr>>", 4, 0, L"ru_Numer"},
    };
    const LONG n = static_cast<LONG>(std::size(rows));
    // The 17 rows get ids 1 to 17, or 17 down to 1 when reversed. Both runs use the same ids, so a
    // test that wants both must empty pl_Tag in between.
    for (LONG i = 0; i < n; ++i) {
      const Row& r = rows[i];
      tag(reversed ? n - i : i + 1, r.text, r.group, r.item, r.column);
    }
  }
  // The template filled for the employee with groups 2 and 3 (a contract
  // text) or 3 and 4 (a bill text).
  std::string fill(const std::string& templ, bool bill, HRESULT* result = nullptr) {
    // A filler loads the tag table once, so a new one for each call lets a test change pl_Tag
    // between two fills.
    CRtfTagFiller filler(provider(), 1);
    if (bill) {
      filler.AddSource(contract_.get(), 3, 0);
      // The record made here loses its outside reference when the statement ends; the filler has
      // to hold one of its own until FillTags.
      filler.AddSource(record({{L"ru_Numer", Variant(L"R/1")}}).get(), 4, 0);
    } else {
      filler.AddSource(record({{L"up_Numer", Variant(L"UP/7")}}).get(), 2, 0);
      filler.AddSource(components_.get(), 2, 1);
      filler.AddSource(contract_.get(), 3, 0);
    }
    ComPtr<IStream> s = stream_of(templ);
    const HRESULT hr = filler.FillTags(s.get());
    // A caller that passes result checks the code itself. The bytes are returned either way, so a
    // failed fill can be compared with its template.
    if (result) *result = hr;
    else EXPECT_EQ(hr, S_OK);
    return bytes_of(s.get());
  }

  ComPtr<db::Recordset> contract_, components_;
};

TEST_F(TagFiller, EachTagTakesItsValueFromItsGroupAndItem) {
  tags();
  // The amount in words follows the currency text on a line of its own, after an RTF paragraph
  // mark.
  const std::string words = "\\par\r\n" + cp(L"(słownie: tysiąc złotych zero groszy)");
  struct Case {
    const char* name;
    std::string templ;
    bool bill;
    std::string expected;
  } cases[] = {
      {"company, escaped", "<<nazwa firmy>>", true, "Firma \\{Kowal\\} \\\\ syn"},
      {"employee in the code page", "<<imie>> <<nazwisko>>, " + cp(L"<<miejscowość>>"), true,
       cp(L"Jan Żółć, Łódź")},
      {"the account in use that is primary", "<<rachunek>>", true, "222"},
      {"NULL is empty", "[<<pesel>>][<<opis umowy>>]", true, "[][]"},
      {"three times", "<<numer umowy>>/<<numer umowy>>/<<numer umowy>>", true, "UCP/1/UCP/1/UCP/1"},
      {"group 2 gone from a bill text", "a<<numer umowy o prace>>b", true, "ab"},
      {"group 2 in a contract text", "a<<numer umowy o prace>>b", false, "aUP/7b"},
      {"group 4 gone from a contract text", "<<rachunek nr>>|", false, "|"},
      {"group 4 in a bill text", "<<rachunek nr>>|", true, "R/1|"},
      {"groups out of range", "[<<poza grupami>>][<<ujemna grupa>>]", true, "[][]"},
      {"currency and words", "<<kwota zlecenia>>", true, cp(L"1 000,00 PLN") + words},
      {"no words in another case", "<<KWOTA ZLECENIA>>", true, cp(L"1 000,00 PLN")},
      {"components in any case", "<<Skladnik DAZIRIZEDAROR>>", false,
       "\\tab\t" + cp(L"Płaca \\{zasadnicza\\} 1 500,00 PLN") + "\\par\r\n\\tab\t" +
           cp(L"Premia 617,25 PLN") + "\\par\r\n"},
      {"no components in a bill text", "[<<Skladnik DAZIRIZEDAROR>>]", true, "[]"},
      {"line breaks and a letter outside the code page", "<<uwagi>>", true,
       "pierwsza\\par\r\ndruga\\par\r\n\\u937?"},
      {"unknown tags stay", "<<nieznany>> <<imie", true, "<<nieznany>> <<imie"},
      {"a tag inside an unclosed one", "<<a <<imie>>", true, "<<a Jan"},
      {"nothing after a NUL", std::string("<<imie>>\0<<imie>>", 17), true, "Jan"},
      {"no tags: byte for byte", cp(L"{\\rtf1 Zażółć \\'b3}"), true, cp(L"{\\rtf1 Zażółć \\'b3}")},
  };
  for (const Case& c : cases) EXPECT_EQ(fill(c.templ, c.bill), c.expected) << c.name;
}

TEST_F(TagFiller, InsertedValuesAreNeverScannedAgainWhateverTheOrderOfTheTags) {
  const std::string templ = "<<ulica>>|<<imie>>|<<nazwa firmy>>";
  // The street holds the text of another tag: it stays as it is.
  const std::string expected = cp(L"Łąkowa <<imie>>|Jan|Firma \\{Kowal\\} \\\\ syn");
  tags(false);
  EXPECT_EQ(fill(templ, true), expected);
  exec(L"DELETE FROM pl_Tag");
  // This is the order that matters: reversed, <<ulica>> has id 13 and <<imie>> id 16. Replacing
  // tag after tag in id order would first insert the street and then turn the <<imie>> inside it
  // into Jan. In the forward table <<imie>> is 2 and <<ulica>> 5, so that mistake would not show.
  tags(true);
  EXPECT_EQ(fill(templ, true), expected);
}

TEST_F(TagFiller, AnEmptyTagTableLeavesTheStreamUntouched) {
  // 13 is 8 + 1 + 4. With any row in pl_Tag the text would end at the NUL; here even the tail
  // after it has to survive.
  const std::string templ("<<imie>>\0tail", 13);
  EXPECT_EQ(fill(templ, true), templ);
}

TEST_F(TagFiller, FailuresLeaveTheStreamAsItWas) {
  tag(1, L"<<imie>>", 1, 0, L"pr_Imie");
  tag(2, L"<<zla kolumna>>", 3, 0, L"ucp_Brak");
  HRESULT hr = S_OK;
  // The template does not contain <<zla kolumna>>, yet the fill must fail: a row whose column is
  // absent from an existing record fails the whole text, and the good <<imie>> is not filled in
  // either.
  EXPECT_EQ(fill("<<imie>>", true, &hr), "<<imie>>");
  EXPECT_TRUE(FAILED(hr));
  // A provider without the host instance.
  exec(L"DELETE FROM pl_Tag WHERE tag_Id = 2");
  CRtfTagFiller filler(nullptr, 1);
  ComPtr<IStream> s = stream_of("<<imie>>");
  // The row for <<imie>> is still in pl_Tag and the bad row is gone, so the null provider is the
  // only thing left to fail.
  EXPECT_EQ(filler.FillTags(s.get()), E_POINTER);
  EXPECT_EQ(bytes_of(s.get()), "<<imie>>");
}

// Group 1 is one record of employee, address and account together. Without an address row it is
// empty as a whole, so even the first name, which the employee has, is removed.
TEST_F(TagFiller, AnEmployeeWithoutAnAddressGivesNoEmployeeValues) {
  tag(1, L"<<imie>>", 1, 0, L"pr_Imie");
  tag(2, L"<<nazwa firmy>>", 0, 0, L"pd_Nazwa");
  employee(2, L"Kowal", L"Anna");
  CRtfTagFiller filler(provider(), 2);
  ComPtr<IStream> s = stream_of("[<<imie>>]");
  ASSERT_EQ(filler.FillTags(s.get()), S_OK);
  EXPECT_EQ(bytes_of(s.get()), "[]");
}

TEST_F(TagFiller, TheEmploymentContractsTextComesAndGoesAsItsColumnsText) {
  tags();
  // "Łodzi" stands outside the tags: it must survive the way from UTF-8 to the code page and back.
  // The tag of group 4 is removed, as this filler is given no bill.
  const std::string templ = com::to_utf8(L"{\\rtf1 Umowa <<numer umowy o prace>>, <<imie>> z Łodzi [<<rachunek nr>>]\n"
                                         L"<<Skladnik DAZIRIZEDAROR>>}");
  ComPtr<IStream> s = stream_of(templ);
  ASSERT_EQ(FillEmploymentContractText(provider(), 1, record({{L"up_Numer", Variant(L"UP/7")}}).get(),
                                       components_.get(), s.get()),
            S_OK);
  EXPECT_EQ(com::from_utf8(bytes_of(s.get())),
            L"{\\rtf1 Umowa UP/7, Jan z Łodzi []\n\\tab\tPłaca \\{zasadnicza\\} 1 500,00 PLN\\par\r\n"
            L"\\tab\tPremia 617,25 PLN\\par\r\n}");
}

TEST(TagFillerText, TextsAndStreamsMeetInTheCodePage) {
  ComPtr<IStream> s;
  ASSERT_EQ(TextToStream(Variant(L"{\\rtf1 Łódź Ω}"), s.put()), S_OK);
  EXPECT_EQ(bytes_of(s.get()), cp(L"{\\rtf1 Łódź ") + "\\u937?}");
  std::wstring back;
  ASSERT_EQ(StreamToText(s.get(), &back), S_OK);
  // The round trip is not exact: Ω went in as a letter and comes back as its escape, since
  // StreamToText decodes bytes and not RTF.
  EXPECT_EQ(back, L"{\\rtf1 Łódź \\u937?}");
  // NULL gives an empty stream, not a missing one.
  ASSERT_EQ(TextToStream(Variant::null(), s.put()), S_OK);
  EXPECT_EQ(bytes_of(s.get()), "");
  // "\r\n" makes one \par and a lone "\r" also makes one.
  EXPECT_EQ(RtfEscape(L"a\\b{c}\r\nd\re"), "a\\\\b\\{c\\}\\par\r\nd\\par\r\ne");
  // A character above U+FFFF is written as its two UTF-16 halves, each a signed 16-bit number:
  // 0xD83D is 55357 - 65536 = -10179, and 0xDE00 is -8704.
  EXPECT_EQ(RtfEscape(L"\U0001F600"), "\\u-10179?\\u-8704?");
}

}  // namespace
}  // namespace vedor::payroll
