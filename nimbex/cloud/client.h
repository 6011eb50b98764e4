// The cloud storage client of our own, served under the outside client's
// class id: the sites of the preparation (it keeps what it is handed) and
// ICloudStorageClient over a CloudStore.
//
// Addressing: the client learns its side from SetCompanyType (1 head office,
// 2 branch) and its own account from the session's Sync account id. A head
// office sends to (account, to-branch) and reads every account's to-head-
// office items; a branch sends to (own account, to-head-office) and reads
// its own account's to-branch items. An item read is removed only when the
// reader answers 1; a refusal is counted, and repeated refusals move it
// aside. Lifetimes default to none for data and 60 s for commands, the read
// limit to 500.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "nimbex/account/interfaces.h"
#include "nimbex/cloud/store.h"

namespace nimbex::cloud {

// What the client was handed, for inspection.
struct HandOver {
  com::ComPtr<IOAuthClientAuthorization> authorization;
  com::ComPtr<ISTSSignatureRequest> signature;
  com::ComPtr<IClientAccountSession> session;
  std::wstring storageUri, serviceBusUri, oauthUri, stopEvent, logFile;
  LONG companyType = 0;
  bool shutDown = false;
  std::vector<std::string> order;  // the hand-over calls in order
};

class CCoCloudStorageClient final
    : public com::Object<ICloudStorageClient, IClientAuthorizationSite, IClientAccountSessionSite,
                         IServiceContextSite, IServiceAddressSite, ICloudComponentShutdown> {
 public:
  explicit CCoCloudStorageClient(std::unique_ptr<CloudStore> store = {});
  ~CCoCloudStorageClient() override;

  // ICloudStorageClient
  HRESULT CreateDatabases(LONG) override { return E_NOTIMPL; }
  HRESULT CreateStaticParamsDatabase() override;
  HRESULT ClearDatabases(LONG) override { return E_NOTIMPL; }
  HRESULT SetDataReader(ICloudStorageDataReader* reader) override;
  HRESULT InitDataReader(LONG type) override;
  HRESULT SendData(LONG type, LONG accountId, SAFEARRAY* data) override;
  HRESULT ReadDataIfAvailable(LONG type) override;
  HRESULT SendNamedStaticData(BSTR name, SAFEARRAY* data, LONG ownerId) override;
  HRESULT ReadNamedStaticData(BSTR name, SAFEARRAY** data) override;
  HRESULT QueuePackage(ISyncObjectPackage* package) override;
  HRESULT SendQueuedPackages(LONG type, LONG accountId) override;
  HRESULT ClearQueuedPackages() override;
  HRESULT SetMessageLifetime(LONG type, LONG seconds) override;
  HRESULT SetMessageReadLimit(LONG type, LONG limit) override;
  HRESULT SetStorageTimeout(LONG milliseconds) override;
  HRESULT SetStorageSizeLimit(LONG limit) override;

  // The sites.
  HRESULT SetRequestSignature(ISTSSignatureRequest* signature) override;
  HRESULT SetClientAuthorization(IOAuthClientAuthorization* authorization) override;
  HRESULT SetClientAccountSession(IClientAccountSession* session) override;
  HRESULT SetCompanyType(LONG type) override;
  HRESULT SetStopEventName(BSTR name) override;
  HRESULT SetLogFile(BSTR file) override;
  HRESULT SetStorageUri(BSTR uri) override;
  HRESULT SetServiceBusUri(BSTR uri) override;
  HRESULT SetUnusedUri(BSTR) override { return S_OK; }
  HRESULT SetOAuthUri(BSTR uri) override;
  HRESULT Shutdown() override;

  const HandOver& handOver() const { return hand_; }
  LONG timeout() const { return timeout_; }

 private:
  HRESULT own_account(LONG* account);
  // Where data of the type for the account goes from this company.
  HRESULT route(LONG type, LONG accountId, LONG* account, Direction* dir);
  HRESULT check_size(const Bytes& bytes);
  int64_t expiry(LONG type);
  // Records a hand-over call and keeps its item.
  template <class T, class V>
  HRESULT hand(const char* call, T& field, V value);
  CloudStore* store();

  std::unique_ptr<CloudStore> store_;
  HandOver hand_;
  com::ComPtr<ICloudStorageDataReader> reader_;
  std::vector<com::ComPtr<ISyncObjectPackage>> queue_;
  std::map<LONG, LONG> lifetime_{{0, 0}, {1, 60}};
  std::map<LONG, LONG> limit_{{0, 500}, {1, 500}};
  LONG timeout_ = 0, sizeLimit_ = 0;
};

// Serves the client in this process under CLSID_CoCloudStorageClient; the
// cookie for com::revoke_class.
DWORD RegisterEmbeddedCloudStorage();
// The client last made in this process (for tests).
CCoCloudStorageClient* LastCloudStorageClient();

// The error of an item larger than the size limit.
inline constexpr HRESULT NIMBEX_E_ITEMTOOLARGE = static_cast<HRESULT>(0x80041875L);

}  // namespace nimbex::cloud
