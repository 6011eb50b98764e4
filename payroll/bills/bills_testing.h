// Test fixtures of bills: a company database with a user, an employee and a
// mandate contract numbered by format 10, the host instance over it, and
// the bill, numbering, accounting and host payroll classes in the class table.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "host/accounting/accounting.h"
#include "host/company_testing.h"
#include "host/data/instance_part.h"
#include "host/instance.h"
#include "host/instance_testdb.h"
#include "host/numbering/numbering.h"
#include "host/payroll/calls.h"
#include "host/payroll/components.h"
#include "host/rates_service.h"
#include "payroll/bills/bill.h"
#include "payroll/bills/register.h"
#include "platform/com/classtable.h"
#include "platform/com/datetime.h"
#include "platform/ui/testing.h"

namespace payroll::bills::testing {

using com::Bstr;
using com::ComPtr;
using com::Variant;
namespace hp = host::payroll;

// Midnight of the given day; inline because the header may be included by several test sources.
inline DATE day(int y, int m, int d) {
  DATE r = 0;
  com::date_from_parts(y, m, d, 0, 0, 0, &r);
  return r;
}
inline CY zl(int64_t grosze) { return CY{grosze * 100}; }

// The classes are registered once for a suite, while the rows and the host instance are made for
// each test. The rows have fixed ids (user 1, employee 7, contract 3) that the helpers below rely
// on.
class BillFixture : public host::testing::CompanyTest {
 protected:
  // The first registration assigns the list and the later ones add to it; in another order the
  // earlier cookies would be lost and their classes never revoked.
  static void SetUpTestSuite() {
    host::data::install();
    cookies = hp::register_payroll_classes();
    cookies.push_back(register_bill_class());
    for (DWORD c : register_creation_classes()) cookies.push_back(c);
    cookies.push_back(host::numbering::register_numbering());
    cookies.push_back(host::accounting::register_accounting());
    cookies.push_back(host::register_rates_service());
  }
  // The list is shared by all suites on this fixture, so it is emptied to keep a cookie from being
  // revoked twice.
  static void TearDownTestSuite() {
    for (DWORD c : cookies) com::revoke_class(c);
    cookies.clear();
  }
  static inline std::vector<DWORD> cookies;

  // The call log and the set failures outlive a test and are cleared first. The instance is opened
  // last, as user 1, over the rows inserted before it.
  void SetUp() override {
    hp::clear_calls();
    hp::clear_failures();
    exec(L"INSERT INTO host_Uzytkownik (hus_Id, hus_Login, hus_Nazwa) VALUES (1, N'admin', N'Administrator')");
    exec(L"INSERT INTO pr_Pracownik (pr_Id, pr_Imie, pr_Nazwisko) VALUES (7, N'Jan', N'Kowalski')");
    exec(L"INSERT INTO plb_UmowaCP (ucp_Id, ucp_IdPracownika, ucp_RodzajUmowy, ucp_Numer, ucp_DataOd, ucp_IdNumeracji, "
         L"ucp_TekstNumeracji, ucp_IdTresciRachunku, ucp_RodzajPrzychodu, ucp_IdKategorii, ucp_UnikaniePodwOpodatk, "
         L"ucp_KosztyProcent) VALUES (3, 7, 2, N'UZ/1/2024', '20240110', 10, N'UZ1', 1, 8, 4, 1, 20)");
    instance = host::HostInstance::Open(db.path(), 1);
  }
  // Contract 3 as a plain mandate: the social insurance and health, no
  // labour funds, 20 % costs, everything by transfer, from 2019.
  void plain_mandate() {
    // Changes the stored contract, so it has to run before a bill reads it.
    exec(L"UPDATE plb_UmowaCP SET ucp_SkladkaUbezpEm = 1, ucp_SkladkaUbezpRe = 1, ucp_SkladkaUbezpChor = 1, "
         L"ucp_SkladkaUbezpWyp = 1, ucp_SkladkaUbezpZdr = 1, ucp_SkladkaFP = 0, ucp_SkladkaFGSP = 0, "
         L"ucp_RodzajKosztow = 1, ucp_KosztyProcent = 20, ucp_PrzelewRodzaj = 0, ucp_PrzelewProcent = 100, "
         L"ucp_PrzelewKwota = 0, ucp_DataOd = '20190101', ucp_RodzajUmowy = 2, ucp_KosztyAutorskie = 0, "
         L"ucp_FPOdMinimalnej = 0, ucp_ZwolnienieMlodych = 0 WHERE ucp_Id = 3");
  }

  ComPtr<CCoRachunekDoUmowyCPPQV> bill() {
    return ComPtr<CCoRachunekDoUmowyCPPQV>(new CPtxComObject<CCoRachunekDoUmowyCPPQV>());
  }
  // A new bill of contract 3 dated d.
  ComPtr<CCoRachunekDoUmowyCPPQV> new_bill(DATE d, LONG contract = 3) {
    auto b = bill();
    // The date is set before New so that the creation already works with it.
    b->SetBillDate(d);
    EXPECT_EQ(b->GetItem()->New(provider(), Variant(int32_t{contract})), S_OK) << b->Errors().Text();
    return b;
  }
  // A saved bill dated d; its id.
  LONG stored_bill(DATE d) {
    auto b = new_bill(d);
    EXPECT_EQ(b->GetItem()->Save(), S_OK) << b->Errors().Text();
    return b->GetObjectIdLong();
  }
  // A second object read from the database shows what was stored, not what the saving object still
  // holds.
  ComPtr<CCoRachunekDoUmowyCPPQV> loaded(LONG id) {
    auto b = bill();
    EXPECT_EQ(b->GetItem()->Load(provider(), Variant(int32_t{id})), S_OK);
    return b;
  }
  // One line per numbering call in order, the slot and its arguments, with "!" after a failed one:
  // "5(10)!".
  std::wstring numbering_log() {
    std::wstring r;
    for (const hp::Call& call : hp::calls(CLSID_PtxNumbering))
      r += std::to_wstring(call.slot) + L"(" + call.arguments + L")" +
           (FAILED(call.result) ? L"!" : L"") + L"\n";
    return r;
  }
  LONG counter(LONG format) {
    const Variant v = scalar(L"SELECT MAX(hln_Ostatni) FROM host_LicznikNumeracji WHERE hln_IdFormatu = " +
                             std::to_wstring(format));
    // MAX over no rows is null, so a format that has not given a number yet counts as 0.
    return v.is_empty_or_null() ? 0 : v.to_long();
  }
};

}  // namespace payroll::bills::testing
