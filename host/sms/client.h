// The outside SMS service component of our own, served under
// CoSMSService's class id: it keeps what the preparation hands it (client
// authorisation, request signature, customer-account session, service
// addresses) and makes each ISMSService call one HTTP POST to the SMS
// service (see protocol.h), signed with the signature object under the SMS
// namespace and carrying the session's OAuth token.
//
// Machine settings under SOFTWARE\Nimbex\SMS:
//   Address    "http://HOST:PORT/PATH/"; HOST an IP address of the loopback
//              interface or "localhost" (no name is looked up, no other
//              address is reached)
//   Namespace  the namespace URI the requests are signed under
//   TimeoutMs  the bound of one call, connection to answer (default 10000)
// Failures, each with a description in the error information: a missing or
// unusable address or namespace (SMS_E_NOADDRESS), no OAuth token
// (SMS_E_NOTOKEN), no signature object (SMS_E_NOSIGNATURE) or the
// signature's own failure, a refused or broken connection (SMS_E_TRANSPORT),
// the bound passed (SMS_E_TIMEOUT), an HTTP status other than 200
// (SMS_E_HTTP, with the service's fault text), an unreadable answer
// (SMS_E_BADANSWER). After Shutdown every call is E_UNEXPECTED.
#pragma once

#include <atomic>
#include <mutex>
#include <string>

#include "host/itf/sms.h"
#include "nimbex/account/interfaces.h"

namespace sms {

inline constexpr wchar_t kSmsSettingsKey[] = L"SOFTWARE\\Nimbex\\SMS";

inline constexpr HRESULT SMS_E_NOADDRESS = static_cast<HRESULT>(0x80041890L);
inline constexpr HRESULT SMS_E_NOTOKEN = static_cast<HRESULT>(0x80041891L);
inline constexpr HRESULT SMS_E_NOSIGNATURE = static_cast<HRESULT>(0x80041892L);
inline constexpr HRESULT SMS_E_TRANSPORT = static_cast<HRESULT>(0x80041893L);
inline constexpr HRESULT SMS_E_TIMEOUT = static_cast<HRESULT>(0x80041894L);
inline constexpr HRESULT SMS_E_HTTP = static_cast<HRESULT>(0x80041895L);
inline constexpr HRESULT SMS_E_BADANSWER = static_cast<HRESULT>(0x80041896L);

class CCoSMSService final
    : public com::Object<ISMSService, IClientAuthorizationSite, IClientAccountSessionSite, IServiceAddressSite,
                         ICloudComponentShutdown, com::SupportErrorInfo<ISMSService>> {
 public:
  CCoSMSService();
  ~CCoSMSService() override;

  HRESULT Reserved() override { return E_NOTIMPL; }
  HRESULT AccountInfo(VARIANT_BOOL checkSenderNameStatus, sms::AccountInfo* info) override;
  HRESULT SendMessages(SAFEARRAY* messages, VARIANT_BOOL automatic, TextMessagesResponse* response) override;
  HRESULT SendName(BSTR name, CustomSenderApplication* application) override;
  HRESULT CheckStatus(SAFEARRAY* guids, VARIANT_BOOL automatic, TextMessageStatusResponse* response) override;
  HRESULT SendSingleMessage(TextMessage* message, VARIANT_BOOL automatic, TextMessagesResponse* response) override;
  HRESULT CheckSingleStatus(BSTR guid, VARIANT_BOOL automatic, TextMessageStatusResponse* response) override;

  HRESULT SetRequestSignature(ISTSSignatureRequest* signature) override;
  HRESULT SetClientAuthorization(IOAuthClientAuthorization* authorization) override;
  HRESULT SetClientAccountSession(IClientAccountSession* session) override;
  HRESULT SetStorageUri(BSTR) override { return S_OK; }
  HRESULT SetServiceBusUri(BSTR) override { return S_OK; }
  HRESULT SetUnusedUri(BSTR) override { return S_OK; }
  HRESULT SetOAuthUri(BSTR) override { return S_OK; }
  HRESULT Shutdown() override;

  bool prepared() const;

 private:
  // One call: the body signed and posted to the method; the answer's body.
  HRESULT call(const char* method, const std::string& body, std::string* answer);
  template <class R>
  HRESULT read(const std::string& answer, REFGUID type, R* out);

  mutable std::mutex mu_;
  com::ComPtr<ISTSSignatureRequest> signature_;
  com::ComPtr<IOAuthClientAuthorization> authorization_;
  com::ComPtr<IClientAccountSession> session_;
  bool shutDown_ = false;
};

// Serves the component in this process under CLSID_CoSMSService (the
// program's class table); the cookie for com::revoke_class.
DWORD InstallSmsService();
// Shutdown calls of the components of this process, for tests.
long SmsServiceShutdowns();

// Writes the machine settings of the service address and namespace.
void WriteSmsServiceSettings(std::wstring_view address, std::wstring_view ns, uint32_t timeoutMs = 0);

}  // namespace sms
