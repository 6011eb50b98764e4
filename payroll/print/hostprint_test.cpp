// The print stand-in on its own: the summary of payslips it reads itself,
// and what it refuses: a series document without a series, an e-mail without
// a recipient or to an employee without an address.
#include "payroll/print/hostprint.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "host/data/instance_part.h"
#include "host/instance.h"
#include "host/instance_testdb.h"
#include "platform/com/datetime.h"

namespace payroll::print {
namespace {

namespace fs = std::filesystem;
using com::ComPtr;
using com::Variant;

class HostPrintStandIn : public ::testing::Test {
 protected:
  void SetUp() override {
    host::data::install();
    std::string templ = (fs::temp_directory_path() / "hostprint-XXXXXX").string();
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
  void TearDown() override {
    print.reset();
    instance.reset();
    fs::remove_all(out);
  }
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
  ComPtr<db::Connection> connection = db.connect();
  ComPtr<host::HostInstance> instance;
  ComPtr<CHostPrintStandIn> print;
};

TEST_F(HostPrintStandIn, SummaryPayslipsSumEachEmployeesPayoutsOfTheMonth) {
  struct Case {
    bool byListMonth, mainOnly;
    std::vector<const wchar_t*> present, absent;
  };
  const Case cases[] = {
      // Paid in April: both lists.
      {false, false, {L"Jan Nowak", L"10 800,00", L"Ewa Lis", L"3 000,00"}, {}},
      {false, true, {L"Jan Nowak", L"10 100,00", L"Ewa Lis"}, {L"10 800,00"}},
      // For April: the April list only.
      {true, false, {L"Jan Nowak", L"5 800,00", L"Ewa Lis"}, {L"10 800,00"}},
  };
  for (const Case& c : cases) {
    const std::wstring html = Summary(Day(2024, 4, 1), c.byListMonth, c.mainOnly);
    for (const wchar_t* p : c.present) EXPECT_NE(html.find(p), std::wstring::npos) << com::to_utf8(p);
    for (const wchar_t* p : c.absent) EXPECT_EQ(html.find(p), std::wstring::npos) << com::to_utf8(p);
  }
}

TEST_F(HostPrintStandIn, WhatItRefusesWritesNothing) {
  print->SelectDefinition(515);
  EXPECT_EQ(print->PrintInSeries(), E_UNEXPECTED);
  // No recipient named; an employee without an address.
  EXPECT_EQ(print->SendByEmail(VARIANT_TRUE, Variant(L""), Variant(L"Temat"), Variant(L"")), E_INVALIDARG);
  print->SetDocumentId(10);
  EXPECT_EQ(print->SendByEmail(VARIANT_TRUE, Variant(L""), Variant(L"Temat"), Variant(L"")), E_INVALIDARG);
  EXPECT_TRUE(print->Journal().empty());
  EXPECT_TRUE(fs::is_empty(out));
  // A refused series start.
  print->SetOptions({out, true, 0});
  EXPECT_EQ(print->StartSeries(), S_FALSE);
  EXPECT_FALSE(print->SeriesStarted());
}

}  // namespace
}  // namespace payroll::print
