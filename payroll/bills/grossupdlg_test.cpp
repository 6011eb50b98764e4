// The gross-up dialog of a bill and the command behind it: the target
// offered, an empty target refused, the bill grossed up on OK, a failure
// shown through the host and a cancel changing nothing.
#include "payroll/bills/bills_testing.h"
#include "payroll/bills/grossupdlg.h"
#include "platform/ui/testing.h"
#include "varimo/messages.h"

namespace payroll::bills::testing {
namespace {

using ui::CDialog;
using ui::testing::ScriptedUser;
using D = CRachOkraglyDlg;

class GrossUpDialog : public BillFixture {
 protected:
  void SetUp() override {
    BillFixture::SetUp();
    plain_mandate();
  }
  // A new bill of 1000.00 in 2025: the contractor receives 702.24.
  ComPtr<CCoRachunekDoUmowyCPPQV> bill_of_1000() {
    auto b = new_bill(day(2025, 3, 31));
    EXPECT_EQ(b->PutFieldCurrency(L"ru_KwotaRachunku", zl(100000)), S_OK);
    EXPECT_EQ(b->Recalculate(0), S_OK) << b->Errors().Text();
    return b;
  }
  static int64_t amount(CCoRachunekDoUmowyCPPQV& b, const wchar_t* column) {
    return b.Calculator().GetAmount(column).int64 / 100;
  }
  std::vector<host::HostMessage> messages() { return instance->sink().messages(); }
};

TEST_F(GrossUpDialog, OffersWhatIsReceivedRefusesAnEmptyTargetAndGrossesUp) {
  auto b = bill_of_1000();
  ScriptedUser user;
  user.Do(L"offered",
          [](CDialog& d) {
            EXPECT_EQ(d.GetWindowText(), L"Przelicz kwotę do wypłaty");
            EXPECT_EQ(d.GetDlgItemText(D::kAmount), L"702,24");
          })
      .Type(D::kAmount, L"")
      .Press(IDOK)
      .Do(L"an empty target refused",
          [](CDialog& d) {
            EXPECT_TRUE(d.IsRunning());
            EXPECT_TRUE(static_cast<CPtxDialog&>(d).HasErrorMark(D::kAmount));
          })
      .Type(D::kAmount, L"904")
      .Press(IDOK);
  ASSERT_EQ(GrossUpThroughDialog(*b, nullptr), S_OK);
  EXPECT_EQ(amount(*b, L"ru_PracownikOtrzymuje"), 90400);
  // About 1287.00 pays 904.00 (what is received grows by about 0.70 a złoty).
  EXPECT_GT(amount(*b, L"ru_KwotaRachunku"), 128000);
  EXPECT_LT(amount(*b, L"ru_KwotaRachunku"), 130000);
  EXPECT_TRUE(messages().empty());
}

TEST_F(GrossUpDialog, AFailureIsShownUnderItsTitleAndACancelChangesNothing) {
  auto b = bill_of_1000();
  {
    // Amount 0 pays 0: a negative target lies outside the search.
    ScriptedUser user;
    user.Type(D::kAmount, L"-100").Press(IDOK).Answer(IDOK, L"Zadana kwota do wypłaty");
    EXPECT_EQ(GrossUpThroughDialog(*b, nullptr), RU_E_GROSSUP_RANGE);
  }
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages()[0].title, L"Przeliczanie kwoty do wypłaty");
  EXPECT_EQ(messages()[0].text, varimo::message_text(RU_E_GROSSUP_RANGE));
  EXPECT_EQ(amount(*b, L"ru_KwotaRachunku"), 100000);
  EXPECT_EQ(amount(*b, L"ru_PracownikOtrzymuje"), 70224);
  {
    ScriptedUser user;
    user.Type(D::kAmount, L"500").Cancel();
    EXPECT_EQ(GrossUpThroughDialog(*b, nullptr), S_FALSE);
  }
  EXPECT_EQ(amount(*b, L"ru_KwotaRachunku"), 100000);
  EXPECT_EQ(messages().size(), 1u);
}

TEST_F(GrossUpDialog, ABillNotOpenForChangesGetsNoDialog) {
  auto saved = bill_of_1000();
  ASSERT_EQ(saved->GetItem()->Save(), S_OK) << saved->Errors().Text();
  auto b = loaded(saved->GetObjectIdLong());
  // No script: a dialog shown would fail the test.
  ScriptedUser user;
  EXPECT_EQ(GrossUpThroughDialog(*b, nullptr), S_FALSE);
}

}  // namespace
}  // namespace payroll::bills::testing
