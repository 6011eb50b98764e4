#include "nimbex/account/signing.h"

#include <openssl/evp.h>
#include <openssl/crypto.h>
#include <openssl/hmac.h>

#include "nimbex/account/config.h"
#include "nimbex/sync/tools.h"
#include "varimo/rtinstance.h"

namespace nimbex {

namespace {

struct Client {
  const wchar_t* name;
  const wchar_t* id;
};
const Client kErpClient{L"Quenby", L"quenby"};
const Client kOtherClient{L"Brontel Qv", L"qv"};

const Client& running_client() { return CRtInstance::IsERP() ? kErpClient : kOtherClient; }

HRESULT give(const wchar_t* text, BSTR* out) {
  if (!out) return E_POINTER;
  *out = SysAllocString(text);
  return *out ? S_OK : E_OUTOFMEMORY;
}

}  // namespace

std::string CodePageUtf8(std::wstring_view text) { return com::to_utf8(com::from_cp1250(com::to_cp1250(text))); }

HRESULT CCoOAuthClientAuthorization::GetClientName(BSTR* name) { return give(running_client().name, name); }
HRESULT CCoOAuthClientAuthorization::GetClientId(BSTR* id) { return give(running_client().id, id); }

HRESULT CCoOAuthClientAuthorization::GetClientSecret(LONG kind, BSTR clientId, BSTR* secret) {
  if (!secret) return E_POINTER;
  if (kind < 0 || kind > 2) return S_OK;
  const std::string id = CodePageUtf8(std::wstring_view(clientId ? clientId : L"", SysStringLen(clientId)));
  for (const Client* c : {&kErpClient, &kOtherClient}) {
    if (id != com::to_utf8(c->id)) continue;
    if (auto s = ReadClientSecret(c->id, kind)) {
      SysFreeString(*secret);
      *secret = SysAllocStringLen(s->data(), static_cast<UINT>(s->size()));
    }
    return S_OK;
  }
  return S_OK;
}

const void* CHMACSHA256::Digest() const { return EVP_sha256(); }

std::wstring CHMAC::Compute(const uint8_t* bytes, size_t count) const {
  Bytes mac(DigestSize());
  unsigned int n = 0;
  static const uint8_t kEmpty = 0;
  if (!HMAC(static_cast<const EVP_MD*>(Digest()), key_.data(), static_cast<int>(key_.size()), count ? bytes : &kEmpty,
            count, mac.data(), &n))
    return {};
  std::wstring text;
  EncodeBase64Text(mac.data(), n, text);
  return text;
}

HRESULT CCoSTSRequestSignature::SignRequest(BSTR namespaceUri, BSTR request, BSTR* signature) {
  if (!signature) return E_POINTER;
  const std::string ns = CodePageUtf8(std::wstring_view(namespaceUri ? namespaceUri : L"", SysStringLen(namespaceUri)));
  Key256 key = Sha256(reinterpret_cast<const uint8_t*>(ns.data()), ns.size());
  auto mask = ReadSigningMask(key);
  if (!mask) return com::set_error_info(NIMBEX_E_NOSIGNINGKEY, L"Brak klucza podpisu dla przestrzeni nazw.");
  for (size_t i = 0; i < key.size(); ++i) key[i] ^= (*mask)[i];
  const std::string body = CodePageUtf8(std::wstring_view(request ? request : L"", SysStringLen(request)));
  std::wstring text = CHMACSHA256(key.data(), key.size()).Compute(reinterpret_cast<const uint8_t*>(body.data()), body.size());
  if (text.empty()) return E_FAIL;
  *signature = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  return S_OK;
}

bool VerifyRequestSignature(std::wstring_view ns, std::wstring_view request, std::wstring_view signature) {
  com::Bstr expected;
  if (FAILED(com::make<CCoSTSRequestSignature>()->SignRequest(com::Bstr(ns), com::Bstr(request), expected.put()))) return false;
  return expected.length() == signature.size() &&
         CRYPTO_memcmp(expected.get(), signature.data(), signature.size() * sizeof(wchar_t)) == 0;
}

}  // namespace nimbex
