// The objects handed to every outside component: the OAuth client
// authorisation (client name, id and secrets of the running host) and the
// signature of requests to the security token service.
#pragma once

#include "nimbex/account/interfaces.h"

namespace nimbex {

// The error of a request for a namespace without a configured signing key.
inline constexpr HRESULT NIMBEX_E_NOSIGNINGKEY = static_cast<HRESULT>(0x80041874L);

// "Quenby"/"quenby" in the ERP edition of the host, else "Brontel Qv"/"qv".
class CCoOAuthClientAuthorization final : public com::Object<IOAuthClientAuthorization> {
 public:
  CCoOAuthClientAuthorization() { ++com::lock_count(); }
  ~CCoOAuthClientAuthorization() override { --com::lock_count(); }
  HRESULT GetClientName(BSTR* name) override;
  HRESULT GetClientId(BSTR* id) override;
  // The secret of the kind (0..2) when the client id is one of the two
  // whole; otherwise the output is untouched and the result S_OK.
  HRESULT GetClientSecret(LONG kind, BSTR clientId, BSTR* secret) override;
};

// Base64 of HMAC-SHA256 over the UTF-8 request with the key SHA-256(UTF-8
// namespace) XOR the namespace's configured mask; a namespace without a
// mask is refused (its key would be public).
class CCoSTSRequestSignature final : public com::Object<ISTSSignatureRequest> {
 public:
  CCoSTSRequestSignature() { ++com::lock_count(); }
  ~CCoSTSRequestSignature() override { --com::lock_count(); }
  HRESULT SignRequest(BSTR namespaceUri, BSTR request, BSTR* signature) override;
};

// Whether signature is CCoSTSRequestSignature's signature of the request
// under the namespace (compared in constant time); false when the namespace
// has no key.
bool VerifyRequestSignature(std::wstring_view namespaceUri, std::wstring_view request, std::wstring_view signature);

// The HMAC of bytes as Base64 text.
class CHMAC {
 public:
  CHMAC(const uint8_t* key, size_t count) : key_(key, key + count) {}
  virtual ~CHMAC() = default;
  std::wstring Compute(const uint8_t* bytes, size_t count) const;

 protected:
  virtual size_t DigestSize() const = 0;
  virtual const void* Digest() const = 0;  // an EVP_MD

 private:
  Bytes key_;
};

class CHMACSHA256 final : public CHMAC {
 public:
  using CHMAC::CHMAC;

 protected:
  size_t DigestSize() const override { return 32; }
  const void* Digest() const override;
};

// A text through the system code page and back, as UTF-8 bytes.
std::string CodePageUtf8(std::wstring_view text);

}  // namespace nimbex
