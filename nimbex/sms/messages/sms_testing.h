// The fixture of the tests that reach the SMS service: the customer-account
// fixture's company database with a connected session (token and company
// id), the service's stand-in on 127.0.0.1 under a signing key of its own,
// and the client component served from this process.
#pragma once

#include <filesystem>
#include <memory>

#include "host/sms/client.h"
#include "host/sms/gateway.h"
#include "nimbex/account/account_testing.h"
#include "nimbex/account/session.h"
#include "nimbex/account/signing.h"

namespace nimbex::testing {

inline constexpr wchar_t kSmsTestNamespace[] = L"urn:test:sms";

class SmsGatewayTest : public AccountTest {
 protected:
  void SetUp() override {
    AccountTest::SetUp();
    WriteSigningMask(kSmsTestNamespace, test_key(0x77));
    auto session = com::make<CCoClientAccountSession>(conn());
    ASSERT_EQ(session->Lock(), S_OK);
    session->put_OAuthToken(com::Bstr(L"oauth-1"));
    session->put_CompanyId(7);
    ASSERT_EQ(session->Save(), S_OK);
    session->Unlock();
    sms::SmsGateway::Options o;
    o.dir = std::filesystem::path(settings::default_folder()) / "gateway";
    o.ns = kSmsTestNamespace;
    o.verify = [](const std::wstring& ns, const std::wstring& body, const std::wstring& sig) {
      return VerifyRequestSignature(ns, body, sig);
    };
    sms::GatewayAccount a;
    a.token = L"oauth-1";
    o.account = a;
    std::wstring error;
    gateway = sms::SmsGateway::Start(std::move(o), &error);
    ASSERT_TRUE(gateway) << com::to_utf8(error);
    // The client's own bound: a call carrying a package of messages to the
    // gateway can take seconds on a loaded machine under the sanitizers.
    sms::WriteSmsServiceSettings(gateway->url(), kSmsTestNamespace, 10000);
    cookie = sms::InstallSmsService();
  }
  void TearDown() override {
    if (cookie) com::revoke_class(cookie);
    gateway.reset();
    AccountTest::TearDown();
  }
  std::unique_ptr<sms::SmsGateway> gateway;
  DWORD cookie = 0;
};

}  // namespace nimbex::testing
