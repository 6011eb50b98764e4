#include "host/sms/client.h"

#include "host/sms/http.h"
#include "host/sms/protocol.h"
#include "platform/com/classtable.h"
#include "platform/settings/settings.h"

namespace sms {

namespace {

std::atomic<long> g_shutdowns{0};

struct Settings {
  http::Address address;
  std::wstring ns;
  std::chrono::milliseconds timeout{10000};
};

HRESULT read_settings(Settings* s) {
  std::optional<std::wstring> address, ns;
  std::optional<uint32_t> timeout;
  try {
    auto& store = settings::store();
    address = store.get_string(settings::Root::LocalMachine, kSmsSettingsKey, L"Address");
    ns = store.get_string(settings::Root::LocalMachine, kSmsSettingsKey, L"Namespace");
    timeout = store.get_dword(settings::Root::LocalMachine, kSmsSettingsKey, L"TimeoutMs");
  } catch (const settings::error& e) {
    return com::set_error_info(SMS_E_NOADDRESS, L"Nie można odczytać ustawień usługi SMS: " + com::from_utf8(e.what()));
  }
  if (!address || address->empty()) return com::set_error_info(SMS_E_NOADDRESS, L"Brak adresu usługi SMS.");
  if (!ns || ns->empty()) return com::set_error_info(SMS_E_NOADDRESS, L"Brak przestrzeni nazw usługi SMS.");
  std::wstring why;
  if (!http::parse_address(*address, &s->address, &why)) return com::set_error_info(SMS_E_NOADDRESS, why);
  s->ns = *ns;
  if (timeout && *timeout > 0) s->timeout = std::chrono::milliseconds(*timeout);
  return S_OK;
}

// The elements of a one-dimensional array of records of the type, copied.
template <class R>
HRESULT array_elements(SAFEARRAY* sa, REFGUID type, std::vector<R>* out) {
  if (!sa || sa->cDims != 1) return E_INVALIDARG;
  if (sa->vt != VT_RECORD || !sa->pRecInfo) return DISP_E_TYPEMISMATCH;
  GUID g{};
  sa->pRecInfo->GetGuid(&g);
  if (g != type) return DISP_E_TYPEMISMATCH;
  out->assign(static_cast<R*>(sa->pvData), static_cast<R*>(sa->pvData) + sa->rgsabound[0].cElements);
  return S_OK;
}

}  // namespace

CCoSMSService::CCoSMSService() { register_sms_records(); }
CCoSMSService::~CCoSMSService() = default;

bool CCoSMSService::prepared() const {
  std::lock_guard g(mu_);
  return signature_ && authorization_ && session_;
}

HRESULT CCoSMSService::SetRequestSignature(ISTSSignatureRequest* signature) {
  std::lock_guard g(mu_);
  signature_ = signature;
  return S_OK;
}
HRESULT CCoSMSService::SetClientAuthorization(IOAuthClientAuthorization* authorization) {
  std::lock_guard g(mu_);
  authorization_ = authorization;
  return S_OK;
}
HRESULT CCoSMSService::SetClientAccountSession(IClientAccountSession* session) {
  std::lock_guard g(mu_);
  session_ = session;
  return S_OK;
}

HRESULT CCoSMSService::Shutdown() {
  std::lock_guard g(mu_);
  ++g_shutdowns;
  shutDown_ = true;
  signature_ = nullptr;
  authorization_ = nullptr;
  session_ = nullptr;
  return S_OK;
}

HRESULT CCoSMSService::call(const char* method, const std::string& body, std::string* answer) {
  com::ComPtr<ISTSSignatureRequest> signature;
  com::ComPtr<IClientAccountSession> session;
  {
    std::lock_guard g(mu_);
    if (shutDown_) return com::set_error_info(E_UNEXPECTED, L"Usługa SMS została zamknięta.");
    signature = signature_;
    session = session_;
  }
  Settings s;
  if (HRESULT hr = read_settings(&s); FAILED(hr)) return hr;
  if (!session) return com::set_error_info(SMS_E_NOTOKEN, L"Brak sesji konta klienta dla usługi SMS.");
  com::Bstr token;
  HRESULT hr = session->get_OAuthToken(token.put());
  if (FAILED(hr)) return hr;
  if (token.empty()) return com::set_error_info(SMS_E_NOTOKEN, L"Brak tokenu OAuth konta klienta.");
  if (!signature) return com::set_error_info(SMS_E_NOSIGNATURE, L"Brak obiektu podpisu żądań usługi SMS.");
  com::Bstr signed_text;
  hr = signature->SignRequest(com::Bstr(s.ns), com::Bstr(com::from_utf8(body)), signed_text.put());
  if (FAILED(hr)) return hr;

  http::Reply reply;
  std::wstring error;
  hr = http::post(s.address, s.address.path + method,
                  {{"Authorization", "Bearer " + com::to_utf8(token.view())},
                   {wire::kSignatureHeader, com::to_utf8(signed_text.view())}},
                  body, s.timeout, &reply, &error);
  if (FAILED(hr)) return com::set_error_info(hr, error);
  if (reply.status != 200)
    return com::set_error_info(SMS_E_HTTP, L"Usługa SMS odpowiedziała błędem HTTP " + std::to_wstring(reply.status) +
                                               L": " + wire::read_fault(reply.body));
  *answer = std::move(reply.body);
  return S_OK;
}

template <class R>
HRESULT CCoSMSService::read(const std::string& answer, REFGUID, R* out) {
  std::wstring error;
  if (!wire::read_answer(answer, out, &error))
    return com::set_error_info(SMS_E_BADANSWER, L"Nieczytelna odpowiedź usługi SMS: " + error);
  return S_OK;
}

HRESULT CCoSMSService::AccountInfo(VARIANT_BOOL check, sms::AccountInfo* info) {
  if (!info) return E_POINTER;
  return com::guard([&]() -> HRESULT {
    std::string answer;
    HRESULT hr = call("AccountInfo", wire::write_account_request(check), &answer);
    return FAILED(hr) ? hr : read(answer, GUID_AccountInfo, info);
  });
}

HRESULT CCoSMSService::SendMessages(SAFEARRAY* messages, VARIANT_BOOL automatic, TextMessagesResponse* response) {
  if (!response) return E_POINTER;
  return com::guard([&]() -> HRESULT {
    std::vector<TextMessage> list;
    HRESULT hr = array_elements(messages, GUID_TextMessage, &list);
    if (FAILED(hr)) return com::set_error_info(hr, L"Oczekiwano tablicy wiadomości.");
    std::string body, answer;
    std::wstring error;
    if (!wire::write_send_request(wire::Method::SendMessages, list.data(), list.size(), automatic, &body, &error))
      return com::set_error_info(E_INVALIDARG, error);
    hr = call("SendMessages", body, &answer);
    return FAILED(hr) ? hr : read(answer, GUID_TextMessagesResponse, response);
  });
}

HRESULT CCoSMSService::SendSingleMessage(TextMessage* message, VARIANT_BOOL automatic, TextMessagesResponse* response) {
  if (!message || !response) return E_POINTER;
  return com::guard([&]() -> HRESULT {
    std::string body, answer;
    std::wstring error;
    if (!wire::write_send_request(wire::Method::SendSingleMessage, message, 1, automatic, &body, &error))
      return com::set_error_info(E_INVALIDARG, error);
    HRESULT hr = call("SendSingleMessage", body, &answer);
    return FAILED(hr) ? hr : read(answer, GUID_TextMessagesResponse, response);
  });
}

HRESULT CCoSMSService::SendName(BSTR name, CustomSenderApplication* application) {
  if (!application) return E_POINTER;
  return com::guard([&]() -> HRESULT {
    std::string answer;
    HRESULT hr =
        call("SendName", wire::write_name_request(std::wstring_view(name ? name : L"", SysStringLen(name))), &answer);
    return FAILED(hr) ? hr : read(answer, GUID_CustomSenderApplication, application);
  });
}

HRESULT CCoSMSService::CheckStatus(SAFEARRAY* guids, VARIANT_BOOL automatic, TextMessageStatusResponse* response) {
  if (!response) return E_POINTER;
  return com::guard([&]() -> HRESULT {
    if (!guids || guids->cDims != 1 || guids->vt != VT_BSTR)
      return com::set_error_info(E_INVALIDARG, L"Oczekiwano tablicy identyfikatorów wiadomości.");
    std::vector<std::wstring> list;
    auto* data = static_cast<BSTR*>(guids->pvData);
    for (ULONG i = 0; i < guids->rgsabound[0].cElements; ++i)
      list.emplace_back(data[i] ? data[i] : L"", SysStringLen(data[i]));
    std::string answer;
    HRESULT hr = call("CheckStatus", wire::write_status_request(wire::Method::CheckStatus, list, automatic), &answer);
    return FAILED(hr) ? hr : read(answer, GUID_TextMessageStatusResponse, response);
  });
}

HRESULT CCoSMSService::CheckSingleStatus(BSTR guid, VARIANT_BOOL automatic, TextMessageStatusResponse* response) {
  if (!response) return E_POINTER;
  return com::guard([&]() -> HRESULT {
    std::vector<std::wstring> list{std::wstring(guid ? guid : L"", SysStringLen(guid))};
    std::string answer;
    HRESULT hr = call("CheckSingleStatus", wire::write_status_request(wire::Method::CheckSingleStatus, list, automatic),
                      &answer);
    return FAILED(hr) ? hr : read(answer, GUID_TextMessageStatusResponse, response);
  });
}

DWORD InstallSmsService() {
  return com::register_class(CLSID_CoSMSService, L"", L"", [](REFIID riid, void** ppv) {
    return com::create_instance<CCoSMSService>(nullptr, riid, ppv);
  });
}

long SmsServiceShutdowns() { return g_shutdowns.load(); }

void WriteSmsServiceSettings(std::wstring_view address, std::wstring_view ns, uint32_t timeoutMs) {
  auto& store = settings::store();
  store.set_string(settings::Root::LocalMachine, kSmsSettingsKey, L"Address", address);
  store.set_string(settings::Root::LocalMachine, kSmsSettingsKey, L"Namespace", ns);
  if (timeoutMs) store.set_dword(settings::Root::LocalMachine, kSmsSettingsKey, L"TimeoutMs", timeoutMs);
}

}  // namespace sms
