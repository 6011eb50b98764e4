// What the bill does around its window: the PIT-8C question before it opens,
// and the contract handed to SQL-computed custom fields.
#include "payroll/bills/bills_testing.h"

namespace payroll::bills::testing {
namespace {

class BillWindow : public BillFixture {};

TEST_F(BillWindow, ThePit8cQuestionComesWhenTheSettingChanged) {
  const LONG id = stored_bill(day(2024, 2, 12));  // ru_PIT8C true: benefits untaxed
  auto pit8c = [&](CCoRachunekDoUmowyCPPQV& b) {
    Variant v;
    EXPECT_EQ(b.GetFieldVariant(L"ru_PIT8C", &v), S_OK);
    return v.vt == VT_BOOL ? v.boolVal != VARIANT_FALSE : true;
  };
  {
    // The setting agrees: no question (an unexpected box fails the script), the window.
    ui::testing::ScriptedUser user;
    user.Cancel();
    auto b = loaded(id);
    ASSERT_EQ(b->GetItem()->Edit(), S_OK);
    EXPECT_EQ(b->ShowDialog(nullptr), IDCANCEL);
    EXPECT_TRUE(pit8c(*b));
  }
  exec(L"UPDATE plb_Parametr SET gp_KosztyIPodOdZasRachunki = 1");
  {
    ui::testing::ScriptedUser user;
    auto b = loaded(id);
    user.Cancel();
    EXPECT_EQ(b->ShowDialog(nullptr), IDCANCEL);  // not in edit: no question, the window
    ASSERT_EQ(b->GetItem()->Edit(), S_OK);
    user.Answer(IDNO, L"nie został naliczony podatek");
    EXPECT_EQ(b->ShowDialog(nullptr), 2);  // no window
    EXPECT_TRUE(pit8c(*b));
    EXPECT_EQ(b->PendingStage(), -1);
    user.Answer(IDYES, L"nie został naliczony podatek").Cancel();
    EXPECT_EQ(b->ShowDialog(nullptr), IDCANCEL);
    EXPECT_FALSE(pit8c(*b));
    EXPECT_EQ(b->PendingStage(), 0);
    ASSERT_EQ(b->GetItem()->CancelEdit(), S_OK);
  }
  exec(L"UPDATE plb_RachunekDoUmowyCP SET ru_PIT8C = NULL");
  ui::testing::ScriptedUser user;
  auto b = loaded(id);
  ASSERT_EQ(b->GetItem()->Edit(), S_OK);
  EXPECT_EQ(b->ShowDialog(nullptr), 2);  // no window for a bill whose ru_PIT8C is not a boolean
}

TEST_F(BillWindow, CustomFieldsGetTheBillsContract) {
  auto b = new_bill(day(2024, 2, 12));
  for (LONG contract : {3, 0}) {
    ASSERT_EQ(b->PutFieldLong(L"ru_IdUmowy", contract), S_OK);
    ComPtr<db::Command> command = db::Command::Create();
    std::wstring prefix = L"SELECT 1;";
    ASSERT_EQ(b->GetSqlCalcPrefix(prefix, command.get()), S_OK);
    EXPECT_NE(prefix.find(L"DECLARE @UmowaId INT; SET @UmowaId = ?; SELECT 1;"), std::wstring::npos) << prefix;
    const LONG n = command->Parameters()->Count();
    ASSERT_GT(n, 0);
    const Variant last = command->Parameters()->Item(n - 1)->Value();
    if (contract) EXPECT_EQ(last.to_long(), contract);
    else EXPECT_TRUE(last.is_null());
  }
}

}  // namespace
}  // namespace payroll::bills::testing
