#include <gtest/gtest.h>

#include "host/instance_testdb.h"
#include "payroll/payout/driver.h"

namespace payout {
namespace {

using com::Variant;

// Employee 7 with contract 70 (payouts) and civil-law contract 71 (bills);
// employee 8 has contract 80. Exempt income in tenths of a zloty keeps the
// sums apart: each row's amount tells which rows a sum took. Dates are
// written in their stored form.
class PitSum : public ::testing::Test {
 protected:
  void SetUp() override {
    c_ = db_.connect();
    Exec(L"INSERT INTO plb_Umowa (up_Id, up_IdPracownika, up_Numer, up_DataOd) VALUES "
         L"(70, 7, 'U/70', '2019-01-01 00:00:00'), (80, 8, 'U/80', '2019-01-01 00:00:00')");
    Exec(L"INSERT INTO plb_UmowaCP (ucp_Id, ucp_IdPracownika, ucp_RodzajUmowy) VALUES (71, 7, 2)");
    Exec(L"INSERT INTO plb_ListaPlac (lp_Id, lp_DataWyplaty) VALUES "
         L"(1, '2019-07-31 00:00:00'), (2, '2019-08-01 00:00:00'), (3, '2019-12-10 00:00:00'), (4, '2020-01-10 00:00:00')");
    Exec(L"INSERT INTO plb_Wyplata (wyp_Id, wyp_IdListyPlac, wyp_IdUmowy, wyp_PrzychodObjetyZwolnieniemZPIT) VALUES "
         L"(10, 1, 70, 1000), (11, 2, 70, 200), (12, 3, 70, 30), (13, 4, 70, 4), (14, 3, 80, 5000)");
    Exec(L"INSERT INTO plb_RachunekDoUmowyCP (ru_Id, ru_IdUmowy, ru_DataWystawienia, ru_PrzychodObjetyZwolnieniemZPIT) VALUES "
         L"(1, 71, '2019-07-31 00:00:00', 0.5), (2, 71, '2019-08-01 00:00:00', 0.25), (3, 71, '2020-02-01 00:00:00', 0.125)");
  }
  void Exec(const wchar_t* sql) { c_->Execute(sql, nullptr, db::adExecuteNoRecords); }
  CY Sum(LONG employee, LONG year, const VARIANT& id) {
    return SumPitExemptIncomeOfYear(c_.get(), employee, year, id);
  }

  host::testing::TestDatabase db_;
  com::ComPtr<db::Connection> c_;
};

TEST_F(PitSum, CountsPayoutsAndBillsFromTheCutOfTheYear) {
  struct Case {
    LONG employee;
    LONG year;
    Variant id;
    int64_t sum;
  };
  const Case cases[] = {
      // Before 2019-08-01 nothing counts, also in 2019.
      {7, 2019, Variant(), 230'0000 + 2500},
      // A stored payout does not count itself.
      {7, 2019, Variant(int32_t{12}), 200'0000 + 2500},
      {7, 2020, Variant(), 4'0000 + 1250},
      {7, 2020, Variant(int32_t{13}), 1250},
      // An invalid payment date asks year -1: nothing.
      {7, -1, Variant(), 0},
      {8, 2019, Variant(), 5000'0000},
      {9, 2019, Variant(), 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Sum(c.employee, c.year, c.id).int64, c.sum) << c.employee << " " << c.year;
}

// The sum is kept while its tables stand: a change of any of them is seen
// by the next question.
TEST_F(PitSum, AChangeOfEveryTableReadIsSeen) {
  struct Change {
    const wchar_t* sql;
    int64_t sum;
  };
  const Change changes[] = {
      {L"", 230'0000 + 2500},
      {L"UPDATE plb_Wyplata SET wyp_PrzychodObjetyZwolnieniemZPIT = 300 WHERE wyp_Id = 11", 330'0000 + 2500},
      {L"UPDATE plb_Umowa SET up_IdPracownika = 7 WHERE up_Id = 80", 5330'0000 + 2500},
      {L"UPDATE plb_ListaPlac SET lp_DataWyplaty = '2020-01-02 00:00:00' WHERE lp_Id = 3", 300'0000 + 2500},
      {L"UPDATE plb_RachunekDoUmowyCP SET ru_PrzychodObjetyZwolnieniemZPIT = 0.75 WHERE ru_Id = 2", 300'0000 + 7500},
      {L"UPDATE plb_UmowaCP SET ucp_IdPracownika = 8 WHERE ucp_Id = 71", 300'0000},
  };
  for (const Change& c : changes) {
    if (*c.sql) Exec(c.sql);
    EXPECT_EQ(Sum(7, 2019, Variant()).int64, c.sum) << c.sql;
  }
}

}  // namespace
}  // namespace payout
