/*
 * Tests the account texts on their own, then the command against a scripted SMS gateway. The text
 * cases use a fixed clock, so the expiry results do not depend on the day of the run. The command
 * tests queue the user's steps before calling Run, because its window or message box is modal and
 * must find its answers waiting. The last test reaches the same command through the operation
 * registered in the database.
 */
#include "nimbex/sms/messages/statuscmd.h"

#include <gtest/gtest.h>

#include "nimbex/sms/messages/codes.h"
#include "nimbex/sms/messages/helpers.h"
#include "nimbex/sms/messages/limits.h"
#include "nimbex/sms/messages/sms_testing.h"
#include "nimbex/sync/classes.h"
#include "platform/com/error.h"
#include "platform/ui/testing.h"

namespace nimbex {
namespace {

namespace sids = status_ids;

// Noon of the given day.
DATE day(int y, int m, int d) {
  DATE out = 0;
  com::date_from_parts(y, m, d, 12, 0, 0, &out);
  return out;
}

TEST(SmsStatusTexts, TheFourTextsOfTheWindow) {
  // With the clock at 18 December 2026, an expiry of 1 December is past and one of 31 January 2027
  // is still ahead.
  SetSmsClock([] { return day(2026, 12, 18); });
  // Each row holds the input values and the texts expected from them. The tariff name is PRO in
  // all rows, so a different tariff text comes from the active flag or the expiry date.
  const struct {
    const char* name;
    bool active;
    DATE expires;
    LONG balance;
    bool customSender;
    const wchar_t* sender;
    SmsStatusTexts texts;
  } cases[] = {
      {"inactive", false, day(2027, 1, 31), 40, true, L"FIRMA", {L"(usługa nieaktywna)", L"", L"", L"", true}},
      {"active", true, day(2027, 1, 31), 40, true, L"FIRMA", {L"PRO", L"31-01-2027", L"40", L"FIRMA", true}},
      {"expired", true, day(2026, 12, 1), 40, true, L"FIRMA", {L"(usługa wygasła)", L"01-12-2026", L"40", L"FIRMA", true}},
      {"no balance", true, day(2027, 1, 31), 0, true, L"FIRMA", {L"PRO", L"31-01-2027", L"(wyczerpany)", L"FIRMA", true}},
      {"below zero", true, day(2027, 1, 31), -3, true, L"FIRMA", {L"PRO", L"31-01-2027", L"(wyczerpany)", L"FIRMA", true}},
      {"no custom sender", true, day(2027, 1, 31), 5, false, L"FIRMA",
       {L"PRO", L"31-01-2027", L"5", L"(niedostępne)", false}},
  };
  for (const auto& c : cases) {
    sms::AccountInfo a{};
    a.IsActive = c.active ? VARIANT_TRUE : VARIANT_FALSE;
    a.ExpirationDate = c.expires;
    a.CurrentBalance = c.balance;
    a.Tariff.CustomSenderAllowed = c.customSender ? VARIANT_TRUE : VARIANT_FALSE;
    a.Tariff.TariffName = SysAllocString(L"PRO");
    a.ActiveCustomSenderName = SysAllocString(c.sender);
    const SmsStatusTexts t = MakeSmsStatusTexts(a);
    EXPECT_EQ(t.tariff, c.texts.tariff) << c.name;
    EXPECT_EQ(t.expiry, c.texts.expiry) << c.name;
    EXPECT_EQ(t.balance, c.texts.balance) << c.name;
    EXPECT_EQ(t.sender, c.texts.sender) << c.name;
    EXPECT_EQ(t.senderAvailable, c.texts.senderAvailable) << c.name;
    // Frees the two strings allocated for this case.
    ClearAccountInfo(&a);
  }
  SetSmsClock({});
}

class SmsStatusCommandTest : public testing::SmsGatewayTest {
 protected:
  void SetUp() override {
    UseSmsStatusCommand();
    SmsGatewayTest::SetUp();
  }
  com::ComPtr<IErpAppCmd> command() {
    com::ComPtr<IErpAppCmd> c;
    // A failed creation is recorded but does not stop the test, so the pointer returned may be
    // null.
    EXPECT_EQ(CoCreateInstance(CLSID_CoSMSStatusCmd, nullptr, CLSCTX_ALL, IID_IErpAppCmd, c.put_void()), S_OK);
    return c;
  }
};

TEST_F(SmsStatusCommandTest, TheWindowShowsTheGatewaysAccount) {
  // Starts from the gateway's present account and changes only what the test needs; the expected
  // expiry of 31-12-9999 comes from that account.
  sms::GatewayAccount a = gateway->Account();
  a.balance = 12;
  a.tariff.name = L"PRO";
  a.tariff.customSender = true;
  a.activeSender = L"";
  gateway->SetAccount(a);
  auto cmd = command();
  ASSERT_TRUE(cmd);
  EXPECT_TRUE(cmd.query<ISMSStatusCmd>());
  ui::testing::ScriptedUser user;
  user.Do(L"the texts", [](ui::CDialog& d) {
    EXPECT_EQ(d.GetWindowText(), kSmsStatusCaption);
    EXPECT_EQ(d.GetDlgItem(sids::kTariff)->GetWindowText(), L"PRO");
    EXPECT_EQ(d.GetDlgItem(sids::kExpiry)->GetWindowText(), L"31-12-9999");
    EXPECT_EQ(d.GetDlgItem(sids::kBalance)->GetWindowText(), L"12");
    // Custom names allowed and none active: the default name.
    EXPECT_EQ(d.GetDlgItem(sids::kSender)->GetWindowText(), L"INFO");
    EXPECT_TRUE(d.GetDlgItem(sids::kSender)->IsWindowEnabled());
  });
  user.Press(IDOK);
  EXPECT_EQ(cmd->Run(0, nullptr, com::Variant()), S_OK);
}

TEST_F(SmsStatusCommandTest, ATariffWithoutCustomNamesDisablesTheSender) {
  // The account is left as the fixture set it, with a tariff that does not allow custom names.
  ui::testing::ScriptedUser user;
  user.Do(L"the sender", [](ui::CDialog& d) {
    EXPECT_EQ(d.GetDlgItem(sids::kSender)->GetWindowText(), L"(niedostępne)");
    EXPECT_FALSE(d.GetDlgItem(sids::kSender)->IsWindowEnabled());
    EXPECT_FALSE(d.GetDlgItem(sids::kSenderLabel)->IsWindowEnabled());
  });
  user.Press(IDOK);
  EXPECT_EQ(command()->Run(0, nullptr, com::Variant()), S_OK);
}

TEST_F(SmsStatusCommandTest, AServiceFailureIsShownOnceAndTheServiceShutDownOnce) {
  sms::GatewayFaults f;
  f.http500 = true;
  gateway->SetFaults(f);
  // The counter runs on across tests, so the check is on its difference and not on its value.
  const long before = sms::SmsServiceShutdowns();
  ui::testing::ScriptedUser user;
  user.Answer(IDOK);  // the warning; a window would find no step left
  EXPECT_EQ(command()->Run(0, nullptr, com::Variant()), S_OK);
  // One more shutdown means the service was released once, also on the failure path.
  EXPECT_EQ(sms::SmsServiceShutdowns(), before + 1);
}

TEST_F(SmsStatusCommandTest, TheListsEntryRunsTheRegisteredOperation) {
  com::register_class(CLSID_CoSMSStatusCmd, L"Nimbex.CoSMSStatusCmd.1", L"Nimbex.CoSMSStatusCmd",
                      [](REFIID riid, void** ppv) { return com::create_instance<CCoSMSStatusCmd>(nullptr, riid, ppv); });
  {
    // The scripted user lives only in this block, as the second call below expects no window.
    ui::testing::ScriptedUser user;
    user.Press(IDOK);
    EXPECT_EQ(ShowSmsAccountState(), S_OK);
  }
  // Without its row in ui_Operacja the operation cannot be found, and the entry answers E_NOTIMPL.
  exec(L"DELETE FROM ui_Operacja WHERE uio_StrId = 'Stan_konta_SMS'");
  EXPECT_EQ(ShowSmsAccountState(), E_NOTIMPL);
}

}  // namespace
}  // namespace nimbex
