// What the cost-split statements of payroll lists ask of the translation:
// parenthesised UNION ALL members of a derived table, comma cross joins
// after outer joins, output assignments with GROUP BY, names in mixed case,
// and ROUND over money.
#include <gtest/gtest.h>

#include "platform/db/db_testing.h"

namespace db::testing {
namespace {

class SplitSqlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    conn_ = connect(L":memory:");
    conn_->Execute(L"CREATE TABLE pay (pay_Id int PRIMARY KEY, pay_Emp int, pay_Amount money, pay_Month datetime)");
    conn_->Execute(L"CREATE TABLE card (card_Id int PRIMARY KEY, card_Emp int)");
    conn_->Execute(L"CREATE TABLE centre (c_Id int PRIMARY KEY)");
    conn_->Execute(L"INSERT INTO pay VALUES (1, 10, 4.02, '2024-07-31 00:00:00'), (2, 20, 1000, '2024-07-31 00:00:00'), "
                   L"(3, 20, 0.01, '2024-07-31 00:00:00')");
    conn_->Execute(L"INSERT INTO card VALUES (1, 10)");
    conn_->Execute(L"INSERT INTO centre VALUES (1), (2)");
  }
  // The rows as "a|b; c|d", NULL as "-".
  std::wstring rows(const std::wstring& sql) {
    auto rs = conn_->Execute(sql);
    std::wstring r;
    for (; rs && !rs->EndOfFile(); rs->MoveNext()) {
      if (!r.empty()) r += L"; ";
      for (LONG i = 0; i < rs->Fields()->Count(); ++i) {
        const com::Variant v = rs->Fields()->Item(i)->Value();
        r += (i ? L"|" : L"") + (v.is_null() ? std::wstring(L"-") : v.to_wstring());
      }
    }
    return r;
  }
  com::ComPtr<Connection> conn_;
};

TEST_F(SplitSqlTest, ParenthesisedUnionMembersOfADerivedTable) {
  EXPECT_EQ(rows(L"SELECT c_Id FROM ((SELECT NULL AS c_Id) UNION ALL (SELECT c_Id FROM centre)) AS A ORDER BY c_Id"),
            L"-; 1; 2");
}

TEST_F(SplitSqlTest, CommaCrossJoinAfterAnOuterJoin) {
  // Every payout, with or without a card, meets every target (none, 1, 2).
  EXPECT_EQ(rows(L"SELECT pay_Id, card_Id, c_Id FROM pay LEFT JOIN card ON pay_Emp=card_Emp, ((SELECT NULL AS c_Id) "
                 L"UNION ALL (SELECT c_Id FROM centre)) AS A WHERE pay_Id < 3 ORDER BY pay_Id, c_Id"),
            L"1|1|-; 1|1|1; 1|1|2; 2|-|-; 2|-|1; 2|-|2");
}

TEST_F(SplitSqlTest, OutputAssignmentsWithGroupByAndMixedCaseNames) {
  auto cmd = Command::Create();
  cmd->ActiveConnection(conn_.get());
  cmd->CommandText(L"SELECT\n\t?=pay_emp,\n\t?=SUM(PAY_amount)\nFROM\n\tPAY\nWHERE Pay_Emp=20\n\tGROUP BY pay_EMP\n");
  cmd->CommandType(adCmdText);
  auto params = cmd->Parameters();
  params->Append(cmd->CreateParameter(L"emp", adInteger, adParamOutput));
  params->Append(cmd->CreateParameter(L"sum", adCurrency, adParamOutput));
  cmd->Execute(nullptr, adExecuteNoRecords);
  EXPECT_EQ(params->Item(L"emp")->Value().to_long(), 20);
  EXPECT_EQ(params->Item(L"sum")->Value().vt, VT_CY);
  EXPECT_EQ(params->Item(L"sum")->Value().cyVal.int64, 10000100);
  EXPECT_EQ(rows(L"SELECT YEAR(pay_Month), MONTH(PAY_MONTH), ABS(-pay_amount) FROM Pay WHERE pay_id=1"), L"2024|7|4.02");
}

// A share of an amount rounds its exact value half away from zero:
// 4.02 * 1 / 4 is 1.005, which a binary double holds as 1.00499...
TEST_F(SplitSqlTest, RoundOfMoneyIsHalfAwayFromZeroOnTheExactValue) {
  EXPECT_EQ(rows(L"SELECT ROUND((pay_Amount*1)/4,2), ROUND((pay_Amount*2)/4,2), ROUND((-pay_Amount*1)/4,2) FROM pay "
                 L"WHERE pay_Id=1"),
            L"1.01|2.01|-1.01");
  EXPECT_EQ(rows(L"SELECT ROUND((pay_Amount*1)/3,2) FROM pay WHERE pay_Id=2"), L"333.33");
}

}  // namespace
}  // namespace db::testing
