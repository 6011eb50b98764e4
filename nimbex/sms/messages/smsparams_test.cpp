/*
 * Tests the parameter object from creation by class id to its edit guard, in one run that shares a
 * database and a host instance. The fixture registers the class on top of the account fixture and
 * revokes it before that fixture is torn down. The steps build on each other: the saved account
 * and the send interval come before the timers, and the refusing row is inserted last.
 */
#include "nimbex/sms/messages/smsparams.h"

#include <gtest/gtest.h>

#include "nimbex/account/account_testing.h"
#include "nimbex/sms/messages/limits.h"
#include "platform/com/error.h"

namespace nimbex {
namespace {

class SmsParamsObjectTest : public testing::AccountTest {
 protected:
  void SetUp() override {
    AccountTest::SetUp();
    cookie = com::register_class(CLSID_CoSMSParams, L"Nimbex.SMSParams.1", L"Nimbex.SMSParams",
                                 [](REFIID riid, void** ppv) {
                                   return CPtxComObject<CCoSMSParams>::CreateInstance(nullptr, riid, ppv);
                                 });
  }
  void TearDown() override {
    com::revoke_class(cookie);
    AccountTest::TearDown();
  }
  DWORD cookie = 0;
};

TEST_F(SmsParamsObjectTest, ServedByClassIdWithItsInterfaceGuardAndHook) {
  com::ComPtr<ISMSParams> params;
  ASSERT_EQ(CoCreateInstance(CLSID_CoSMSParams, nullptr, CLSCTX_ALL, iid_of<ISMSParams>(), params.put_void()), S_OK);
  EXPECT_TRUE(params.query<IPtxParameterItem>());
  EXPECT_TRUE(params.query<IPtxItem>());
  // Passes an outer object together with a null result pointer, and expects the null pointer to be
  // reported.
  EXPECT_EQ(CPtxComObject<CCoSMSParams>::CreateInstance(params.get(), iid_of<ISMSParams>(), nullptr), E_POINTER);

  sms::AccountInfo a{};
  a.IsActive = VARIANT_TRUE;
  a.CurrentBalance = 9;
  a.ExpirationDate = 47000;
  a.Tariff.TariffName = SysAllocString(L"PRO");
  a.Tariff.CharactersInMessagePart = 160;
  LONG id = 0;
  ASSERT_EQ(params->SaveAccountInfo(a, &id), S_OK);
  EXPECT_EQ(id, 2);
  // The code arrives unchanged; a thrown exception would have come back as E_UNEXPECTED.
  EXPECT_EQ(params->SaveTariffInfo(a, nullptr), E_POINTER);
  // The caller owns the text, so it is freed after the last call that takes the record.
  SysFreeString(a.Tariff.TariffName);
  exec(L"UPDATE sms_Params SET sms_SendIntervalSec = 60");
  SetSmsClock([this] { return clock; });
  ASSERT_EQ(params->StartSMSTimers(), S_OK);
  ASSERT_EQ(instance->window().sms_timer_switches().size(), 1u);
  EXPECT_EQ(instance->window().sms_timer_switches()[0].first, VARIANT_TRUE);

  // Saving the parameters switches the timers again.
  auto* object = static_cast<CCoSMSParams*>(static_cast<ISMSParams*>(params.get()));
  EXPECT_EQ(object->OnDataWritten(), S_OK);
  EXPECT_EQ(instance->window().sms_timer_switches().size(), 2u);

  EXPECT_EQ(object->CanEdit(), S_OK);
  exec(L"INSERT INTO host_Uprawnienie VALUES (1, 235, 0, N'Brak prawa do parametrów SMS.')");
  EXPECT_TRUE(FAILED(object->CanEdit()));
  EXPECT_EQ(com::take_error_description(), L"Brak prawa do parametrów SMS.");
  // The clock lambda captures this fixture, so it must not outlive the test.
  SetSmsClock({});
}

}  // namespace
}  // namespace nimbex
