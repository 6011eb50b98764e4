// The bill window's income year on the page "Inne": its spin steps the year
// within 1900 to 2100 and follows the page's read-only state.
#include "payroll/bills/billdlg.h"

#include "payroll/bills/bills_testing.h"
#include "platform/ui/controls.h"

namespace payroll::bills::testing {
namespace {

using ::ui::CDialog;
using ::ui::testing::ScriptedUser;
using P = CRachunekPP_Inne;

class BillWindowYear : public BillFixture {
 protected:
  void SetUp() override {
    BillFixture::SetUp();
    plain_mandate();
  }
  static CRachunekDlg& W(CDialog& d) { return dynamic_cast<CRachunekDlg&>(d); }
  // The page's index is looked up from the page itself, so the tests don't depend on the order of
  // the tabs. A failed assertion here marks the test as failed but returns only from this step.
  static void Turn(CDialog& d) {
    CPtxPropertyTab& tab = W(d).GetPropertyTab();
    ASSERT_TRUE(tab.SetActivePage(tab.GetPageIndex(&W(d).OtherPage())));
  }
  static ::ui::CSpinButtonCtrl* Spin(CDialog& d) {
    return W(d).OtherPage().GetDlgItemAs<::ui::CSpinButtonCtrl>(P::kYearSpin);
  }
};

TEST_F(BillWindowYear, TheSpinStepsTheYearWithinItsRange) {
  auto b = new_bill(day(2024, 2, 12));
  ScriptedUser user;
  user.Do(L"turn", Turn)
      .Do(L"the spin beside the year",
          [](CDialog& d) {
            ::ui::CSpinButtonCtrl* spin = Spin(d);
            // Stops this step before the pointer is used, as the later checks all go through it.
            ASSERT_NE(spin, nullptr);
            EXPECT_EQ(spin->GetBuddy(), W(d).OtherPage().GetDlgItem(P::kYear));
            int low = 0, high = 0;
            spin->GetRange(low, high);
            EXPECT_EQ(low, 1900);
            EXPECT_EQ(high, 2100);
            EXPECT_TRUE(spin->IsWindowEnabled());
            EXPECT_EQ(W(d).OtherPage().GetDlgItemText(P::kYear), L"2024");
          })
      .SpinUp(P::kYearSpin, 100)
      .Do(L"held at 2100", [](CDialog& d) { EXPECT_EQ(W(d).OtherPage().GetDlgItemText(P::kYear), L"2100"); })
      .SpinDown(P::kYearSpin, 3)
      .Press(IDOK);
  ASSERT_EQ(b->ShowDialog(nullptr), IDOK);
  LONG year = 0;
  // The year is read from the bill loaded again by its id, not from the object the window edited,
  // so the check covers what was saved.
  ASSERT_EQ(loaded(b->GetObjectIdLong())->GetFieldLong(L"ru_RokPrzychodu", &year), S_OK);
  // From 2024, 100 steps up would reach 2124 but stop at 2100, and three steps down then give
  // 2097. A spin that remembered the overshoot would end at 2121 instead.
  EXPECT_EQ(year, 2097);
}

TEST_F(BillWindowYear, AShownBillsSpinIsDisabled) {
  // The bill is stored and then loaded, unlike the new bill above whose spin is enabled.
  auto b = loaded(stored_bill(day(2024, 2, 12)));
  ScriptedUser user;
  user.Do(L"turn", Turn)
      .Do(L"disabled",
          [](CDialog& d) {
            ASSERT_NE(Spin(d), nullptr);
            EXPECT_FALSE(Spin(d)->IsWindowEnabled());
            EXPECT_FALSE(::ui::user::CanPress(d, P::kYearSpin));
          })
      .Cancel();
  b->ShowDialog(nullptr);
}

}  // namespace
}  // namespace payroll::bills::testing
