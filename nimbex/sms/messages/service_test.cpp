/*
 * Runs the service handle and the code built on it against a test gateway. The first tests look at
 * the handle itself: its shutdown, a missing class and a session without a token. The later ones
 * follow an account from the gateway through the service into the tables, the timers and the
 * connection's hooks. The gateway's account has a balance of 100, which the tests use to tell a
 * stored answer from an older value.
 */
#include "nimbex/sms/messages/service.h"

#include <gtest/gtest.h>

#include "nimbex/account/config.h"
#include "nimbex/account/session.h"
#include "nimbex/account/signing.h"
#include "nimbex/account/connection.h"
#include "nimbex/sms/messages/params.h"
#include "nimbex/sms/messages/sms_testing.h"
#include "nimbex/sms/messages/smsparams.h"
#include "platform/com/error.h"

namespace nimbex {
namespace {

using SmsHandleTest = testing::SmsGatewayTest;

TEST_F(SmsHandleTest, PreparedComponentIsAcceptedAndShutDownOncePerHandle) {
  const long before = sms::SmsServiceShutdowns();
  for (int i = 0; i < 2; ++i) {
    SmsServiceHandle handle;
    sms::AccountInfo a{};
    ASSERT_EQ(handle->AccountInfo(VARIANT_TRUE, &a), S_OK) << com::to_utf8(com::take_error_description());
    EXPECT_EQ(a.CurrentBalance, 100);
    sms::record_info(sms::GUID_AccountInfo)->RecordClear(&a);
    // The handle is still alive here, so its own shutdown is not yet counted: before + 0 in the
    // first pass, before + 1 in the second.
    EXPECT_EQ(sms::SmsServiceShutdowns(), before + i);
  }
  EXPECT_EQ(sms::SmsServiceShutdowns(), before + 2);
  ASSERT_EQ(gateway->Calls().size(), 2u);
  EXPECT_EQ(gateway->Calls()[1].httpStatus, 200);
}

TEST_F(SmsHandleTest, WithoutTheClassTheFirstUseRaisesEPointer) {
  com::revoke_class(cookie);
  // The registration is gone, so its cookie is cleared as well.
  cookie = 0;
  // Making the handle must not raise, which is why it stands outside the try block.
  SmsServiceHandle handle;
  try {
    handle.get();
    FAIL() << "no error";
  } catch (const com::com_error& e) {
    EXPECT_EQ(e.hr(), E_POINTER);
  }
}

TEST_F(SmsHandleTest, ASessionWithoutTokenFailsTheCallWithItsDescription) {
  auto session = com::make<CCoClientAccountSession>(conn());
  // The session is changed and saved under its lock, which is released before the service reads
  // it.
  ASSERT_EQ(session->Lock(), S_OK);
  session->put_OAuthToken(com::Bstr(L""));
  ASSERT_EQ(session->Save(), S_OK);
  session->Unlock();
  SmsServiceHandle handle;
  sms::AccountInfo a{};
  EXPECT_EQ(handle->AccountInfo(VARIANT_TRUE, &a), sms::SMS_E_NOTOKEN);
  EXPECT_NE(com::take_error_description().find(L"OAuth"), std::wstring::npos);
  // The call fails before a request goes out, so the gateway has seen nothing.
  EXPECT_TRUE(gateway->Calls().empty());
}

TEST_F(SmsHandleTest, TheGatewaysAccountIsStoredAndAChangedTariffAddsOneRow) {
  // Each call uses a new handle, as the real callers do, and returns the tariff id after the save.
  auto store = [&] {
    SmsServiceHandle handle;
    sms::AccountInfo a{};
    EXPECT_EQ(handle->AccountInfo(VARIANT_TRUE, &a), S_OK);
    LONG id = 0;
    EXPECT_EQ(SaveAccountInfo(a, &id, conn()), S_OK) << com::to_utf8(com::take_error_description());
    sms::record_info(sms::GUID_AccountInfo)->RecordClear(&a);
    return id;
  };
  auto account = gateway->Account();
  account.tariff.name = L"PRO";
  gateway->SetAccount(account);
  // PRO differs from the first row and gives id 2; the same account again adds nothing, and the
  // next name gives 3.
  EXPECT_EQ(store(), 2);
  EXPECT_EQ(store(), 2);
  account.tariff.name = L"STANDARD_DEMO";
  gateway->SetAccount(account);
  EXPECT_EQ(store(), 3);
  auto rs = conn()->Execute(L"SELECT sms_CurrentBalance, sms_TariffName FROM sms_Params");
  EXPECT_EQ(com::Variant(rs->Fields()->Item(LONG{0})->Value()).to_long(), 100);
  EXPECT_EQ(GetCurrentTariffId(conn()), 3);
}

TEST_F(SmsHandleTest, ConnectingStoresTheAccountAndSwitchesTheTimers) {
  // Without a send interval above 0 the timers would be switched off even for a good account.
  exec(L"UPDATE sms_Params SET sms_SendIntervalSec = 120");
  const long before = sms::SmsServiceShutdowns();
  ASSERT_EQ(OnConnectToSMSService(), S_OK);
  EXPECT_EQ(sms::SmsServiceShutdowns(), before + 1);
  auto rs = conn()->Execute(L"SELECT sms_CurrentBalance, sms_Active FROM sms_Params");
  EXPECT_EQ(com::Variant(rs->Fields()->Item(LONG{0})->Value()).to_long(), 100);
  const auto& switches = instance->window().sms_timer_switches();
  ASSERT_EQ(switches.size(), 1u);
  EXPECT_EQ(switches[0], std::make_pair(VARIANT_TRUE, VARIANT_TRUE));

  // Sets a balance other than the gateway's 100, so that a wrongly stored answer would show.
  exec(L"UPDATE sms_Params SET sms_CurrentBalance = 5");
  gateway->SetFaults({.http500 = true});
  EXPECT_EQ(OnConnectToSMSService(), sms::SMS_E_HTTP);
  // The handle is shut down after a failed call too.
  EXPECT_EQ(sms::SmsServiceShutdowns(), before + 2);
  auto again = conn()->Execute(L"SELECT sms_CurrentBalance FROM sms_Params");
  EXPECT_EQ(com::Variant(again->Fields()->Item(LONG{0})->Value()).to_long(), 5);  // nothing stored
  EXPECT_EQ(instance->window().sms_timer_switches().size(), 1u);
}

TEST_F(SmsHandleTest, TheAccountConnectionsHooks) {
  // The hooks outlast a single test, so the earlier set is kept and put back at the end.
  const AccountHooks before = GetAccountHooks();
  // The connect hook creates this class through COM, so it must be registered or the hook would do
  // nothing.
  DWORD params = com::register_class(CLSID_CoSMSParams, L"", L"", [](REFIID riid, void** ppv) {
    return CPtxComObject<CCoSMSParams>::CreateInstance(nullptr, riid, ppv);
  });
  UseSmsAccountHooks();
  AccountHooks hooks = GetAccountHooks();
  SmsAccountInfo info;
  ASSERT_EQ(hooks.readSmsAccount(info), S_OK);
  EXPECT_TRUE(info.isActive);
  EXPECT_EQ(info.currentBalance, 100);
  exec(L"UPDATE sms_Params SET sms_SendIntervalSec = 60");
  hooks.onConnectToSmsService();
  auto rs = conn()->Execute(L"SELECT sms_CurrentBalance FROM sms_Params");
  EXPECT_EQ(com::Variant(rs->Fields()->Item(LONG{0})->Value()).to_long(), 100);
  hooks.smsTimersOff();
  const auto& switches = instance->window().sms_timer_switches();
  // One switch from connecting and one from smsTimersOff; reading the account adds none.
  ASSERT_EQ(switches.size(), 2u);
  EXPECT_EQ(switches[0], std::make_pair(VARIANT_TRUE, VARIANT_TRUE));
  EXPECT_EQ(switches[1], std::make_pair(VARIANT_FALSE, VARIANT_FALSE));
  gateway->SetFaults({.http500 = true});
  // The service's own error reaches the account window unchanged.
  EXPECT_EQ(hooks.readSmsAccount(info), sms::SMS_E_HTTP);
  SetAccountHooks(before);
  com::revoke_class(params);
}

}  // namespace
}  // namespace nimbex
