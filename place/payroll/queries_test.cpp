// The shared queries of the basic payroll against a company database.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "place/payroll/payroll_testing.h"
#include "place/payroll/queries.h"
#include "platform/com/object.h"

namespace {

using namespace vedor::payroll;
using namespace vedor::payroll::testing;

// Gives the database tests a suite of their own. The helper tests below use plain TEST, as they
// need no company database.
class PayrollQueries : public PayrollFixture {};

// In 2026 the years differ by exactly 26, so month and day decide, with 9 and 10 May on either
// side of the birthday. In 2025 and 2027 the year alone must decide: 31 December 2025 is still
// below although it falls later in the year than 10 May, and 1 January 2027 is not although it
// falls earlier.
TEST(PayrollHelpers, IsAgeBelowCountsFullYears) {
  const CBroOleDateTime born(2000, 5, 10);
  struct Case {
    CBroOleDateTime on;
    bool below;
  } cases[] = {
      {CBroOleDateTime(2026, 5, 9), true},  {CBroOleDateTime(2026, 5, 10), false},
      {CBroOleDateTime(2026, 4, 30), true}, {CBroOleDateTime(2026, 6, 1), false},
      {CBroOleDateTime(2025, 12, 31), true}, {CBroOleDateTime(2027, 1, 1), false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsAgeBelow(born, c.on, 26), c.below) << com::to_utf8(c.on.Format(L"%Y-%m-%d"));
}

TEST(PayrollHelpers, ProductOfTwoAmountsIsRoundedCurrency) {
  com::Variant value(CY{123450});  // 12.345
  // A double, so the function has to convert it to currency before multiplying. The text further
  // down fails that conversion and must give an empty value.
  com::Variant factor(2.5);
  com::Variant r = MulRoundCurrencyToVariant(value, factor, 2);
  ASSERT_EQ(r.vt, VT_CY);
  EXPECT_EQ(r.cyVal.int64, 308600);  // 30.8625 -> 30.86
  EXPECT_EQ(MulRoundCurrencyToVariant(com::Variant(L"abc"), factor, 2).vt, VT_EMPTY);
}

TEST_F(PayrollQueries, AnEmptyCompanyAnswersEveryQuery) {
  // Known dates rather than default ones, so that the comparisons after the two failing calls show
  // the outputs were left alone.
  CBroOleDateTime first(2000, 1, 1), last(2000, 1, 2);
  EXPECT_EQ(GetPayoutDateRange(provider(), &first, &last), E_FAIL);
  EXPECT_EQ(GetBillIssueDateRange(provider(), &first, &last), E_FAIL);
  EXPECT_EQ(first, CBroOleDateTime(2000, 1, 1));
  EXPECT_EQ(last, CBroOleDateTime(2000, 1, 2));
  // Set to true before the call, so that false can only have come from the function.
  bool flag = true;
  EXPECT_EQ(HasPayrollData(provider(), &flag, false), S_OK);
  EXPECT_FALSE(flag);
  flag = true;
  EXPECT_EQ(HasUnapprovedListInMonth(provider(), day(2024, 3, 1), &flag), S_OK);
  EXPECT_FALSE(flag);
  // No list 7 exists: the state queries answer a missing id with S_OK and false, not with an
  // error.
  EXPECT_EQ(IsListApproved(provider(), 7, &flag), S_OK);
  EXPECT_FALSE(flag);
  EXPECT_EQ(IsListPosted(provider(), 7, &flag), S_OK);
  EXPECT_FALSE(flag);
  EXPECT_EQ(HasListOfLaterMonth(provider(), 7, &flag), S_OK);
  EXPECT_FALSE(flag);
  auto rs = db::Recordset::Create();
  EXPECT_EQ(FindListMonthContracts(provider(), day(2024, 3, 1), true, false, rs.get()), S_OK);
  EXPECT_EQ(rs->RecordCount(), 0);
  // With no payouts there is no missing row, so the call succeeds without reserving an id.
  EXPECT_EQ(AddMissingAdvanceTransferRows(provider()), S_OK);
  CBroOleDateTime month;
  ProposalReasons why;
  // Neither a list nor a first payout month is stored; that is still a success, told by an invalid
  // month together with the reason.
  EXPECT_EQ(ProposeNewListMonth(provider(), &month, &why), S_OK);
  EXPECT_TRUE(why.fromImplementationData);
  EXPECT_FALSE(month.IsValid());
  // Without a host there is no connection.
  EXPECT_EQ(HasPayrollData(nullptr, &flag, true), E_POINTER);
}

TEST_F(PayrollQueries, DateRangesSpanTheListsAndBills) {
  // The list's month is 1 March but it is paid on 28 March, so the expected 28 March shows that
  // the range is taken from the payout date.
  list(1, day(2024, 3, 1), true, true, day(2024, 3, 28));
  CBroOleDateTime first, last;
  ASSERT_EQ(GetPayoutDateRange(provider(), &first, &last), S_OK);
  EXPECT_TRUE(first.IsValid());
  EXPECT_EQ(first, CBroOleDateTime(2024, 3, 28));
  EXPECT_EQ(last, CBroOleDateTime(2024, 3, 28));
  // A later list moves the end of the range and must leave its beginning in place.
  list(2, day(2024, 4, 1), true, true, day(2024, 4, 30));
  ASSERT_EQ(GetPayoutDateRange(provider(), &first, &last), S_OK);
  EXPECT_EQ(first, CBroOleDateTime(2024, 3, 28));
  EXPECT_EQ(last, CBroOleDateTime(2024, 4, 30));

  // Both bills lie outside the lists' range, so mixing up the two date ranges would show.
  bill(1, day(2024, 2, 5));
  bill(2, day(2024, 6, 7));
  ASSERT_EQ(GetBillIssueDateRange(provider(), &first, &last), S_OK);
  EXPECT_EQ(first, CBroOleDateTime(2024, 2, 5));
  EXPECT_EQ(last, CBroOleDateTime(2024, 6, 7));
}

TEST_F(PayrollQueries, PayrollDataCountsListsAndOptionallyBills) {
  bool any = true;
  // Only a bill exists at first, so the listsOnly argument alone makes the difference between the
  // two answers. The list added afterwards is enough even with listsOnly set.
  bill(1, day(2024, 2, 5));
  ASSERT_EQ(HasPayrollData(provider(), &any, true), S_OK);
  EXPECT_FALSE(any);
  ASSERT_EQ(HasPayrollData(provider(), &any, false), S_OK);
  EXPECT_TRUE(any);
  list(1, day(2024, 3, 1));
  ASSERT_EQ(HasPayrollData(provider(), &any, true), S_OK);
  EXPECT_TRUE(any);
}

// Collects the ids as a set, so that the tests do not depend on the row order; a duplicated row
// would not show. The loop ends behind the last row, so a caller has to call MoveFirst before
// reading a cell again.
std::set<LONG> ids_of(db::Recordset* rs, const wchar_t* field) {
  std::set<LONG> ids;
  for (rs->MoveFirst(); !rs->EndOfFile(); rs->MoveNext()) ids.insert(rs->Fields()->Item(field)->Value().to_long());
  return ids;
}

TEST_F(PayrollQueries, ListMonthOffersTheContractsInForceWithoutAMainPayout) {
  employee(1, L"Nowak", L"Jan");
  contract(10, 1, day(2024, 1, 1));                              // runs on
  contract(11, 1, day(2023, 6, 1), day(2024, 3, 15));            // ends in March
  contract(12, 1, day(2023, 6, 1), day(2024, 2, 29));            // ended the month before
  contract(13, 1, day(2024, 4, 1));                              // starts after
  contract(14, 1, day(2023, 6, 1), {}, day(2024, 2, 10));        // terminated the month before
  contract(15, 1, day(2023, 6, 1), {}, day(2024, 3, 31));        // terminated in March
  const DATE march = day(2024, 3, 1);

  auto all = db::Recordset::Create();
  ASSERT_EQ(FindListMonthContracts(provider(), march, false, false, all.get()), S_OK);
  // A contract counts when it covers any part of March: 11 ends on the 15th and 15 is terminated
  // on the 31st, so both stay. Contracts 12 and 14 stopped in February and 13 starts in April.
  EXPECT_EQ(ids_of(all.get(), L"Id"), (std::set<LONG>{10, 11, 15}));
  all->MoveFirst();
  EXPECT_EQ(all->Fields()->Item(L"Pracownik")->Value().to_wstring(), L"Nowak Jan");
  EXPECT_EQ(all->Fields()->Item(L"Umowa")->Value().to_wstring().substr(0, 3), L"UP/");

  // A main payout of March takes its contract out; one on an additional list does not.
  list(1, march, true);
  payout(100, 1, 10);
  list(2, march, false);
  payout(101, 2, 11);
  auto unpaid = db::Recordset::Create();
  ASSERT_EQ(FindListMonthContracts(provider(), march, true, true, unpaid.get()), S_OK);
  EXPECT_EQ(unpaid->Fields()->Count(), 1);
  // Contract 10 has its payout on main list 1 and drops out; contract 11 was paid on list 2, which
  // is not a main list, and stays.
  EXPECT_EQ(ids_of(unpaid.get(), L"up_Id"), (std::set<LONG>{11, 15}));
  // In April the March payout does not count.
  auto april = db::Recordset::Create();
  // A day in the middle of the month stands for the whole month. Contract 13 has started by then,
  // 11 and 15 are over, and 10 returns because its main payout belongs to March.
  ASSERT_EQ(FindListMonthContracts(provider(), day(2024, 4, 20), true, false, april.get()), S_OK);
  EXPECT_EQ(ids_of(april.get(), L"Id"), (std::set<LONG>{10, 13}));
}

TEST_F(PayrollQueries, AnActiveContractIncludesItsLastDay) {
  employee(1, L"Nowak", L"Jan");
  employee(2, L"Lis", L"Anna");
  // Contract 10 stops by its end date and contract 11 by its termination date with no end date, so
  // both ways of ending are tested on the last day and on the day after.
  contract(10, 1, day(2024, 1, 1), day(2024, 3, 31));
  contract(11, 2, day(2024, 1, 1), {}, day(2024, 3, 30));
  EXPECT_TRUE(FindActiveEmploymentContract(connection.get(), 1, day(2024, 3, 31)));
  EXPECT_FALSE(FindActiveEmploymentContract(connection.get(), 1, day(2024, 4, 1)));
  EXPECT_FALSE(FindActiveEmploymentContract(connection.get(), 1, day(2023, 12, 31)));
  EXPECT_TRUE(FindActiveEmploymentContract(connection.get(), 2, day(2024, 3, 30)));
  EXPECT_FALSE(FindActiveEmploymentContract(connection.get(), 2, day(2024, 3, 31)));
  EXPECT_FALSE(FindActiveEmploymentContract(nullptr, 1, day(2024, 3, 31)));
}

TEST_F(PayrollQueries, ListStatesFollowApprovalAndHandOver) {
  // The two lists differ in month and approval, so each query below must answer differently for
  // them.
  list(1, day(2024, 3, 1), true, false);
  list(2, day(2024, 4, 1), true, true);
  bool b = false;
  ASSERT_EQ(IsListApproved(provider(), 1, &b), S_OK);
  EXPECT_FALSE(b);
  ASSERT_EQ(IsListApproved(provider(), 2, &b), S_OK);
  EXPECT_TRUE(b);
  // The lists are dated the 1st while the query asks about the 17th: the month is compared, not
  // the day.
  ASSERT_EQ(HasUnapprovedListInMonth(provider(), day(2024, 3, 17), &b), S_OK);
  EXPECT_TRUE(b);
  ASSERT_EQ(HasUnapprovedListInMonth(provider(), day(2024, 4, 17), &b), S_OK);
  EXPECT_FALSE(b);
  ASSERT_EQ(HasListOfLaterMonth(provider(), 1, &b), S_OK);
  EXPECT_TRUE(b);
  ASSERT_EQ(HasListOfLaterMonth(provider(), 2, &b), S_OK);
  EXPECT_FALSE(b);

  // Each state is tried in either position. States 5 and 5 belong to neither group, and 3 with 1
  // answers both queries, because one matching state is enough for each.
  struct Case {
    LONG wages, contributions;
    bool posted, passed;
  } cases[] = {{0, 0, false, false}, {1, 0, false, true}, {0, 2, false, true}, {4, 0, false, true},
               {3, 0, true, false},  {0, 3, true, false}, {5, 5, false, false}, {3, 1, true, true}};
  for (const Case& c : cases) {
    connection->Execute(L"UPDATE pl_ListaPlac SET lp_StatusImportu = ?, lp_StatusImportuSkladek = ? WHERE lp_Id = 1",
                        {com::Variant(int32_t{c.wages}), com::Variant(int32_t{c.contributions})});
    // Each flag starts as the opposite of what is expected, so an output that is never written
    // fails the test.
    bool posted = !c.posted, passed = !c.passed;
    ASSERT_EQ(IsListPosted(provider(), 1, &posted), S_OK);
    ASSERT_EQ(IsListPassedToAccounting(provider(), 1, &passed), S_OK);
    EXPECT_EQ(posted, c.posted) << c.wages << "/" << c.contributions;
    EXPECT_EQ(passed, c.passed) << c.wages << "/" << c.contributions;
  }
}

// A data factory over a connection whose id reservation fails.
class RefusingFactory final : public com::Object<IPtxDataFactory> {
 public:
  // The ComPtr keeps a reference, so the connection lives as long as the factory.
  explicit RefusingFactory(db::Connection* c) : c_(c) {}
  // The connection is real, so AddMissingAdvanceTransferRows can read the missing rows and gets as
  // far as the reservation.
  HRESULT GetConnection(IUnknown** out) override { return c_->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(out)); }
  HRESULT GetQueryConnection(IUnknown** out) override { return GetConnection(out); }
  // The refusal comes after the missing rows are counted and before any is added, which is the
  // point where the test expects the table to be empty.
  HRESULT ReserveIds(BSTR, LONG, LONG*) override { return E_ACCESSDENIED; }
  HRESULT GetHostObject(IUnknown**) override { return E_NOTIMPL; }

 private:
  com::ComPtr<db::Connection> c_;
};

TEST_F(PayrollQueries, AdvanceTransferRowsAreAddedOncePerEmployeeAndMonth) {
  employee(1, L"Nowak", L"Jan");
  employee(2, L"Lis", L"Anna");
  contract(10, 1, day(2024, 1, 1));
  contract(11, 2, day(2024, 1, 1));
  // Two payouts of employee 1 paid in March, one of employee 2, one of employee 1 paid in April.
  list(1, day(2024, 3, 1), true, true, day(2024, 3, 10));
  // An additional list paid on 25 March, the same month as list 1, so employee 1 has two payouts
  // that must share one row.
  list(2, day(2024, 3, 1), false, true, day(2024, 3, 25));
  list(3, day(2024, 4, 1), true, true, day(2024, 4, 10));
  payout(100, 1, 10);
  payout(101, 2, 10);
  payout(102, 1, 11);
  payout(103, 3, 10);

  auto refusing = com::make<RefusingFactory>(connection.get());
  // The factory's own code has to come back unchanged.
  EXPECT_EQ(AddMissingAdvanceTransferRows(refusing.get()), E_ACCESSDENIED);
  EXPECT_EQ(count(L"SELECT COUNT(*) FROM pl_WyplataDataZaliczki"), 0);

  ASSERT_EQ(AddMissingAdvanceTransferRows(provider()), S_OK);
  // Four payouts give three rows: employee 1 for March and for April, employee 2 for March.
  EXPECT_EQ(count(L"SELECT COUNT(*) FROM pl_WyplataDataZaliczki"), 3);
  EXPECT_EQ(count(L"SELECT COUNT(*) FROM pl_WyplataDataZaliczki WHERE wdz_IdPracownika=1 AND wdz_Rok=2024 AND "
                  L"wdz_Miesiac=3 AND wdz_Data IS NULL"),
            1);
  EXPECT_EQ(count(L"SELECT COUNT(*) FROM pl_WyplataDataZaliczki WHERE wdz_IdPracownika=1 AND wdz_Miesiac=4"), 1);
  // Three distinct ids show that the reserved block was handed out one by one.
  EXPECT_EQ(count(L"SELECT COUNT(DISTINCT wdz_Id) FROM pl_WyplataDataZaliczki"), 3);

  // The rows added above now count as present, so a second run finds nothing to do.
  ASSERT_EQ(AddMissingAdvanceTransferRows(provider()), S_OK);
  EXPECT_EQ(count(L"SELECT COUNT(*) FROM pl_WyplataDataZaliczki"), 3);
  // A new payout in a month that has its row adds nothing either.
  payout(104, 2, 10);
  ASSERT_EQ(AddMissingAdvanceTransferRows(provider()), S_OK);
  EXPECT_EQ(count(L"SELECT COUNT(*) FROM pl_WyplataDataZaliczki"), 3);
}

TEST_F(PayrollQueries, NewListMonthProposals) {
  // One case: the rows to write, then the month and the three reasons expected. The set-up gets
  // the fixture as an argument because the table's lambdas capture nothing.
  struct Case {
    const char* name;
    std::function<void(PayrollQueries&)> setup;
    DATE proposed;
    bool withoutMain, unapproved, fromImplementation;
  };
  const Case cases[] = {
      {"no list: the first payout month",
       [](PayrollQueries& t) {
         t.first_payout_month(day(2024, 2, 1));
         t.contract(10, 1, day(2024, 1, 1));
       },
       day(2024, 2, 1), false, false, true},
      {"1 March lacks a main payout",
       [](PayrollQueries& t) {
         t.contract(10, 1, day(2024, 1, 1));
         // The payout is on a list that is not a main one, so contract 10 still lacks its main
         // payout and March is proposed again.
         t.list(1, day(2024, 3, 1), false, true);
         t.payout(100, 1, 10);
       },
       day(2024, 3, 1), true, false, false},
      {"1 March unapproved",
       [](PayrollQueries& t) {
         t.contract(10, 1, day(2024, 1, 1));
         // A main list with the payout, so the missing approval is the only reason to stay in
         // March.
         t.list(1, day(2024, 3, 1), true, false);
         t.payout(100, 1, 10);
       },
       day(2024, 3, 1), false, true, false},
      {"1 March complete: 40 days on",
       [](PayrollQueries& t) {
         t.contract(10, 1, day(2024, 1, 1));
         // Approved and with its main payout, so neither reason holds; contract 10 runs on into
         // April, and 1 March plus 40 days is 10 April.
         t.list(1, day(2024, 3, 1), true, true);
         t.payout(100, 1, 10);
       },
       day(2024, 4, 10), false, false, false},
      {"20 March complete: 20 days on",
       [](PayrollQueries& t) {
         t.contract(10, 1, day(2024, 1, 1));
         // Day 20 is not below 16, so 20 days are added: 20 March becomes 9 April.
         t.list(1, day(2024, 3, 20), true, true);
         t.payout(100, 1, 10);
       },
       day(2024, 4, 9), false, false, false},
      {"no contract in April, one from 12 June",
       [](PayrollQueries& t) {
         // Nothing is in force in April, so the start of contract 11 is proposed as it stands,
         // without adding days.
         t.contract(10, 1, day(2024, 1, 1), day(2024, 3, 31));
         t.contract(11, 1, day(2024, 6, 12));
         t.list(1, day(2024, 3, 1), true, true);
         t.payout(100, 1, 10);
       },
       day(2024, 6, 12), false, false, false},
      {"no contract later at all: 40 days on",
       [](PayrollQueries& t) {
         // Neither a contract in April nor a later start exists, so the step from the last list
         // date is used after all.
         t.contract(10, 1, day(2024, 1, 1), day(2024, 3, 31));
         t.list(1, day(2024, 3, 1), true, true);
         t.payout(100, 1, 10);
       },
       day(2024, 4, 10), false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one database and reuse ids such as 1, 10 and 100, so the rows of the case
    // before have to go first.
    connection->Execute(L"DELETE FROM pl_Wyplata", nullptr, db::adExecuteNoRecords);
    connection->Execute(L"DELETE FROM pl_ListaPlac", nullptr, db::adExecuteNoRecords);
    connection->Execute(L"DELETE FROM pl_UmowaOPrace", nullptr, db::adExecuteNoRecords);
    connection->Execute(L"DELETE FROM pr_Pracownik", nullptr, db::adExecuteNoRecords);
    connection->Execute(L"DELETE FROM pr_BO", nullptr, db::adExecuteNoRecords);
    // Clears the month stored by the first case; the employee that the contracts refer to is then
    // written anew.
    first_payout_month({});
    employee(1, L"Nowak", L"Jan");
    c.setup(*this);
    CBroOleDateTime month;
    ProposalReasons why;
    // Set beforehand to show that the function replaces the caller's reasons instead of adding to
    // them.
    why.unapprovedLists = true;
    ASSERT_EQ(ProposeNewListMonth(provider(), &month, &why), S_OK);
    EXPECT_TRUE(month.IsValid());
    // Compared as formatted days, so a time of day in the proposal would not matter.
    EXPECT_EQ(month.Format(L"%Y-%m-%d"), CBroOleDateTime(c.proposed).Format(L"%Y-%m-%d"));
    EXPECT_EQ(why.contractsWithoutMainPayout, c.withoutMain);
    EXPECT_EQ(why.unapprovedLists, c.unapproved);
    EXPECT_EQ(why.fromImplementationData, c.fromImplementation);
  }
}

}  // namespace
