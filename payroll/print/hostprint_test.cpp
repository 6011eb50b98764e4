// The print stand-in on its own, read back from its PDFs: a payslip with
// Polish letters in every field, the payslips of a list, a series as one
// PDF, any other printout without its ids, the summary of payslips it reads
// itself, and what it refuses: a series document without a series, an
// e-mail without a recipient or to an employee without an address.
#include "payroll/print/hostprint.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <fstream>

#include <gtest/gtest.h>

#include "host/data/instance_part.h"
#include "host/instance.h"
#include "host/instance_testdb.h"
#include "host/pdftext_testing.h"
#include "payroll/print/payslips.h"
#include "platform/com/datetime.h"

namespace payroll::print {
namespace {

namespace fs = std::filesystem;
using com::ComPtr;
using com::Variant;

// The rows are picked so that the month a list is for and the month it is paid in can be told
// apart, and so that one employee has several payouts: 10, 11 and 12 go through contract 1 to Jan
// Nowak, 13 through contract 2 to Ewa Lis. Payout 12 is the one with wyp_RozliczaECP 0, which the
// main-only summary leaves out.
class HostPrintStandIn : public ::testing::Test {
 protected:
  void SetUp() override {
    host::data::install();
    std::string templ = (fs::temp_directory_path() / "hostprint-XXXXXX").string();
    // mkdtemp writes the unique name over the X's in the string itself, so the path is taken over
    // into out only after the call.
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    out = templ;
    for (const wchar_t* sql : {
             L"INSERT INTO host_Uzytkownik (hus_Id, hus_Login, hus_Nazwa) VALUES (1, N'admin', N'Administrator')",
             L"INSERT INTO pr_Pracownik (pr_Id, pr_Imie, pr_Nazwisko, pr_EMail) VALUES (1, N'Jan', N'Nowak', NULL)",
             L"INSERT INTO pr_Pracownik (pr_Id, pr_Imie, pr_Nazwisko) VALUES (2, N'Ewa', N'Lis')",
             L"INSERT INTO plb_Umowa (up_Id, up_IdPracownika, up_Numer, up_DataOd) VALUES (1, 1, N'U/1', '2020-01-01')",
             L"INSERT INTO plb_Umowa (up_Id, up_IdPracownika, up_Numer, up_DataOd) VALUES (2, 2, N'U/2', '2020-01-01')",
             // March's list paid in April, April's list paid in April.
             L"INSERT INTO plb_ListaPlac (lp_Id, lp_Numer, lp_Miesiac, lp_DataWyplaty) "
             L"VALUES (1, N'LP/03', '2024-03-31', '2024-04-10')",
             L"INSERT INTO plb_ListaPlac (lp_Id, lp_Numer, lp_Miesiac, lp_DataWyplaty) "
             L"VALUES (2, N'LP/04', '2024-04-30', '2024-04-30')",
             L"INSERT INTO plb_Wyplata (wyp_Id, wyp_IdListyPlac, wyp_IdUmowy, wyp_RozliczaECP, wyp_BruttoDuze) "
             L"VALUES (10, 1, 1, 1, 5000)",
             L"INSERT INTO plb_Wyplata (wyp_Id, wyp_IdListyPlac, wyp_IdUmowy, wyp_RozliczaECP, wyp_BruttoDuze) "
             L"VALUES (11, 2, 1, 1, 5100)",
             L"INSERT INTO plb_Wyplata (wyp_Id, wyp_IdListyPlac, wyp_IdUmowy, wyp_RozliczaECP, wyp_BruttoDuze) "
             L"VALUES (12, 2, 1, 0, 700)",
             L"INSERT INTO plb_Wyplata (wyp_Id, wyp_IdListyPlac, wyp_IdUmowy, wyp_RozliczaECP, wyp_BruttoDuze) "
             L"VALUES (13, 2, 2, 1, 3000)",
         })
      connection->Execute(sql, nullptr, db::adExecuteNoRecords);
    instance = host::HostInstance::Open(db.path(), 1);
    print = ComPtr<CHostPrintStandIn>(new CHostPrintStandIn);
    print->SetOptions({out, false, 0});
    ASSERT_EQ(print->SetDataFactory(static_cast<IPtxInstance*>(instance.get())), S_OK);
  }
  // The component goes before the instance it was given as data factory, and the folder last, when
  // nothing of the test writes there any more.
  void TearDown() override {
    print.reset();
    instance.reset();
    fs::remove_all(out);
  }
  // Runs the summary (definition 566) on a component of its own, so that parameters of an earlier
  // call cannot leak into the next one, and returns the text of the file the journal names last.
  // byListMonth picks lists by lp_Miesiac instead of lp_DataWyplaty; mainOnly drops payouts whose
  // wyp_RozliczaECP is 0.
  std::wstring Summary(DATE month, bool byListMonth, bool mainOnly) {
    print = ComPtr<CHostPrintStandIn>(new CHostPrintStandIn);
    print->SetOptions({out, false, 0});
    print->SetDataFactory(static_cast<IPtxInstance*>(instance.get()));
    print->SelectDefinition(566);
    print->SetDateParameter(com::Bstr(L"pMiesiac").get(), month);
    print->SetTextParameter(com::Bstr(L"pZaMiesiac").get(), Variant(byListMonth));
    print->SetTextParameter(com::Bstr(L"pTylkoGlowne").get(), Variant(mainOnly));
    EXPECT_EQ(print->Run(), S_OK);
    std::ifstream in(print->Journal().back().file);
    return com::from_utf8(std::string(std::istreambuf_iterator<char>(in), {}));
  }
  static DATE Day(int y, int m, int d) {
    DATE r = 0;
    com::date_from_parts(y, m, d, 0, 0, 0, &r);
    return r;
  }

  fs::path out;
  host::testing::TestDatabase db;
  // Initialised from db, so db has to stay declared above it; members are destroyed in the reverse
  // order, which releases the connection before the database goes.
  ComPtr<db::Connection> connection = db.connect();
  ComPtr<host::HostInstance> instance;
  ComPtr<CHostPrintStandIn> print;
};

TEST_F(HostPrintStandIn, SummaryPayslipsSumEachEmployeesPayoutsOfTheMonth) {
  struct Case {
    bool byListMonth, mainOnly;
    std::vector<const wchar_t*> present, absent;
  };
  // Jan Nowak's payouts are 5000 (list 1), 5100 and 700 (list 2). By pay date that is 10 800;
  // without payout 12 it is 5000 + 5100 = 10 100; by list month list 1 falls out and 5100 + 700 =
  // 5 800 stays. Ewa Lis has the single payout of 3000 on list 2, so she appears in every case.
  const Case cases[] = {
      // Paid in April: both lists.
      {false, false, {L"Jan Nowak", L"10 800,00", L"Ewa Lis", L"3 000,00"}, {}},
      {false, true, {L"Jan Nowak", L"10 100,00", L"Ewa Lis"}, {L"10 800,00"}},
      // For April: the April list only.
      {true, false, {L"Jan Nowak", L"5 800,00", L"Ewa Lis"}, {L"10 800,00"}},
  };
  for (const Case& c : cases) {
    // 1 April stands for the whole month: the lists are paid on 10 and 30 April and still count.
    const std::wstring html = Summary(Day(2024, 4, 1), c.byListMonth, c.mainOnly);
    for (const wchar_t* p : c.present) EXPECT_NE(html.find(p), std::wstring::npos) << com::to_utf8(p);
    for (const wchar_t* p : c.absent) EXPECT_EQ(html.find(p), std::wstring::npos) << com::to_utf8(p);
  }
}

// Makes extracted text searchable by phrase: line breaks and the runs of blanks between columns
// become one space, so a label and its amount can be looked for together. "Razem brutto    7
// 654,32" becomes "Razem brutto 7 654,32"; form feeds are left alone.
std::string Squeezed(std::string text) {
  // Line breaks go first; a break next to a blank would otherwise survive the squeezing as a
  // separate character.
  for (char& ch : text)
    if (ch == '\n') ch = ' ';
  text.erase(std::unique(text.begin(), text.end(), [](char a, char b) { return a == ' ' && b == ' '; }), text.end());
  return text;
}

TEST_F(HostPrintStandIn, APayslipWithPolishLettersInEveryField) {
  // The figures add up: 7000 + 654.32 gives the gross 7654.32; less 1049.41, 512 and 593.46 it
  // gives the net 5499.45; with the 100 of the component whose wyps_Opodatkowany is 0 it is
  // 5599.45, paid as 5000 by transfer and 599.45 in cash.
  for (const wchar_t* sql : {
           L"INSERT INTO pr_Pracownik (pr_Id, pr_Imie, pr_Nazwisko) VALUES (3, N'Źdźisław', N'Żółćkiewicz-Ślęzak')",
           L"INSERT INTO plb_Umowa (up_Id, up_IdPracownika, up_Numer, up_DataOd) VALUES (3, 3, N'UMOWA/Ą/3', '2020-01-01')",
           L"INSERT INTO plb_ListaPlac (lp_Id, lp_Numer, lp_Tytul, lp_Miesiac, lp_DataWyplaty) "
           L"VALUES (3, N'LP/ŻÓŁĆ/3', N'Lista świąteczna', '2024-12-31', '2024-12-10')",
           L"INSERT INTO plb_Wyplata (wyp_Id, wyp_IdListyPlac, wyp_IdUmowy, wyp_BruttoDuze, wyp_ZusEmer1Prac, "
           L"wyp_ZUSPrac, wyp_ZaliczkaNaPodatek, wyp_UbezpZdrowotne, wyp_Netto, wyp_PracownikOtrzymuje, wyp_Przelew, "
           L"wyp_DoReki) VALUES (30, 3, 3, 7654.32, 747.06, 1049.41, 512, 593.46, 5499.45, 5599.45, 5000, 599.45)",
           L"INSERT INTO plb_WyplataSkladnik (wyps_Id, wyps_IdWyplaty, wyps_IdSkladnika, wyps_Nazwa, wyps_WartoscFin, "
           L"wyps_Typ, wyps_Opodatkowany) VALUES (300, 30, 1, N'Wynagrodzenie zasadnicze – grudzień', 7000, 1, 1), "
           L"(301, 30, 2, N'Premia świąteczna', 654.32, 1, 1), (302, 30, 3, N'Zwrot kosztów dojazdu', 100, 1, 0)",
           L"INSERT INTO rb__RachBankowy (rb_Id, rb_IdObiektu, rb_TypObiektu, rb_Numer, rb_Podstawowy, rb_Status) "
           L"VALUES (5, 3, 1, N'27 1140 2004 0000 3002 0135 5387', 1, N'N')",
           L"INSERT INTO adr__Ewid (adr_Id, adr_IdObiektu, adr_TypObiektu, adr_TypAdresu, adr_Nazwa, adr_NazwaPelna, "
           L"adr_Adres, adr_Kod, adr_Miejscowosc) VALUES (9, 0, 0, 8, N'Żółw', N'Zakład Usług Żółtych Sp. z o.o.', "
           L"N'ul. Świętojańska 5', N'81-368', N'Gdańsk')",
       })
    connection->Execute(sql, nullptr, db::adExecuteNoRecords);
  ASSERT_EQ(FillPayslip(print.get(), connection.get(), 30), S_OK);
  // The definition is selected after the data was filled in, so selecting it must not drop what
  // FillPayslip set.
  print->SelectDefinition(515);
  ASSERT_EQ(print->Run(), S_OK);
  const fs::path file = print->Journal().back().file;
  fs::path pdf = file;
  pdf.replace_extension(".pdf");
  const std::string text = host::testing::pdf_text(pdf);
  const std::string flat = Squeezed(text);
  for (const char* part : {"Odcinek z wypłaty", "za grudzień 2024", "Źdźisław Żółćkiewicz-Ślęzak", "LP/ŻÓŁĆ/3",
                           "Lista świąteczna", "2024-12-10", "UMOWA/Ą/3", "Zakład Usług Żółtych Sp. z o.o.",
                           "ul. Świętojańska 5", "81-368 Gdańsk", "Wynagrodzenie zasadnicze – grudzień 7 000,00",
                           "Premia świąteczna 654,32", "Razem brutto 7 654,32", "Składka emerytalna 747,06",
                           "Składki razem 1 049,41", "Zaliczka na podatek dochodowy 512,00",
                           "Składka zdrowotna 593,46", "Wynagrodzenie netto 5 499,45", "Zwrot kosztów dojazdu 100,00",
                           "Do wypłaty 5 599,45", "Przelewem 5 000,00", "Gotówką 599,45",
                           "Na rachunek 27 1140 2004 0000 3002 0135 5387", "Strona 1 z 1"})
    EXPECT_NE(flat.find(part), std::string::npos) << part << "\n" << text;
  // Row ids and column names are for the program, not for the employee: payout 30 and employee 3
  // must not be named by number.
  for (const char* internal : {"ID_", "Wypłata 30", "Identyfikator", "Pracownik 3", "NAZWA", "WARTOSC"})
    EXPECT_EQ(text.find(internal), std::string::npos) << internal;
  // The amounts stand right-aligned: a component ends where the total ends
  // (654,32 and 7 654,32), the cash where the amount paid ends (599,45 and
  // 5 599,45).
  std::map<std::string, std::vector<double>> rights;
  for (const auto& page : host::testing::pdf_boxes(pdf))
    for (const auto& w : page.words) rights[w.text].push_back(w.xMax);
  // Words end at blanks, so the thousands digit stands apart: 7 654,32 yields the word 654,32 a
  // second time, and 5 599,45 does the same for 599,45. That is why two hits are expected for
  // each.
  for (const char* amount : {"654,32", "599,45"}) {
    ASSERT_EQ(rights[amount].size(), 2u) << amount;
    EXPECT_NEAR(rights[amount][0], rights[amount][1], 0.6) << amount;
  }
  // The fonts travel with the file.
  const std::string fonts = host::testing::pdf_fonts(pdf);
  EXPECT_NE(fonts.find("DejaVuSans"), std::string::npos) << fonts;
  EXPECT_EQ(fonts.find(" no "), std::string::npos) << fonts;
}

TEST_F(HostPrintStandIn, TheListsPayslipsAndASeriesAreOnePdfEach) {
  // 516: every payout of list 2 (Jan Nowak twice, Ewa Lis) its own page.
  print->SelectDefinition(516);
  print->SetObjectId(2);
  ASSERT_EQ(print->Run(), S_OK);
  fs::path pdf = print->Journal().back().file;
  const std::string list = host::testing::pdf_text(pdf.replace_extension(".pdf"));
  size_t pages = 0;
  // The extracted text has a form feed at the end of each page, so their number is the number of
  // pages.
  for (char ch : list) pages += ch == '\f';
  EXPECT_EQ(pages, 3u) << list;
  for (const char* part : {"Jan Nowak", "Ewa Lis", "5 100,00", "700,00", "3 000,00", "LP/04"})
    EXPECT_NE(list.find(part), std::string::npos) << part;

  // A series of two payslips: each its own file, and one PDF of both.
  print = ComPtr<CHostPrintStandIn>(new CHostPrintStandIn);
  print->SetOptions({out, false, 0});
  print->SetDataFactory(static_cast<IPtxInstance*>(instance.get()));
  print->SelectDefinition(515);
  ASSERT_EQ(print->StartSeries(), S_OK);
  // The two payouts lie on different lists, 10 on list 1 and 13 on list 2: a series is put
  // together payout by payout, not per list.
  for (LONG id : {10, 13}) {
    ASSERT_EQ(FillPayslip(print.get(), connection.get(), id), S_OK);
    ASSERT_EQ(print->PrintInSeries(), S_OK);
  }
  EXPECT_FALSE(fs::exists(out / "wydruk-515-seria.pdf")) << "the series' PDF in place before it is whole";
  EXPECT_EQ(print->FinishSeries(), out / "wydruk-515-seria.pdf");
  const std::string series = host::testing::pdf_text(out / "wydruk-515-seria.pdf");
  EXPECT_NE(series.find("Jan Nowak"), std::string::npos);
  EXPECT_NE(series.find("Ewa Lis"), std::string::npos);
  EXPECT_NE(series.find("5 000,00"), std::string::npos);
  for (const auto& d : print->Journal()) {
    fs::path each = d.file;
    EXPECT_TRUE(fs::exists(each.replace_extension(".pdf"))) << each;
  }
}

TEST_F(HostPrintStandIn, AnyOtherPrintoutShowsItsSourcesWithoutTheirIds) {
  // One row made up in the query, with id columns of two spellings, ID_ZP and sp_IdSkladnika,
  // beside a name and an amount a reader should see. The money value 12.5 is to appear as 12,50.
  auto rs = connection->Execute(
      L"SELECT 7 AS ID_ZP, N'Zestaw żółty' AS NAZWA, CAST(12.5 AS money) AS KWOTA, 4 AS sp_IdSkladnika", {});
  print->SelectDefinition(507);
  ASSERT_EQ(print->AddDataSource(static_cast<IUnknown*>(rs.get()), com::Bstr(L"ZestawPlacowy").get(),
                                 com::Bstr(L"").get()),
            S_OK);
  print->SetTextParameter(com::Bstr(L"IdZestawu").get(), Variant(int32_t{7}));
  ASSERT_EQ(print->Run(), S_OK);
  fs::path pdf = print->Journal().back().file;
  const std::string text = host::testing::pdf_text(pdf.replace_extension(".pdf"));
  for (const char* part : {"Szablon zestawu płacowego", "Zestaw żółty", "12,50"})
    EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
  for (const char* internal : {"ID_ZP", "IdZestawu", "sp_IdSkladnika", "507"})
    EXPECT_EQ(text.find(internal), std::string::npos) << internal << "\n" << text;
  // Into a folder that is not there: a failure, nothing written.
  EXPECT_TRUE(FAILED(print->PrintToFile(com::Bstr((out / "brak" / "x.html").wstring()).get())));
  EXPECT_FALSE(fs::exists(out / "brak"));
}

TEST_F(HostPrintStandIn, WhatItRefusesWritesNothing) {
  print->SelectDefinition(515);
  // No series was started, so there is nothing the page could be added to.
  EXPECT_EQ(print->PrintInSeries(), E_UNEXPECTED);
  // No recipient named; an employee without an address.
  EXPECT_EQ(print->SendByEmail(VARIANT_TRUE, Variant(L""), Variant(L"Temat"), Variant(L"")), E_INVALIDARG);
  // Payout 10 belongs to Jan Nowak, whose pr_EMail is NULL, so no recipient can be found from the
  // document either.
  print->SetDocumentId(10);
  EXPECT_EQ(print->SendByEmail(VARIANT_TRUE, Variant(L""), Variant(L"Temat"), Variant(L"")), E_INVALIDARG);
  EXPECT_TRUE(print->Journal().empty());
  EXPECT_TRUE(fs::is_empty(out));
  // A refused series start.
  print->SetOptions({out, true, 0});
  // S_FALSE is a success code, so SUCCEEDED does not tell a refused start from a real one; callers
  // have to compare with S_OK or ask SeriesStarted.
  EXPECT_EQ(print->StartSeries(), S_FALSE);
  EXPECT_FALSE(print->SeriesStarted());
}

}  // namespace
}  // namespace payroll::print
