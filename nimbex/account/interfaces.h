// The interfaces between Nimbex and the outside web components: the
// hand-over sites a component may offer, the objects handed to it, the
// cloud storage client with its data reader, the queued package and the
// shutdown interface. Methods follow IUnknown's three in the order given.
#pragma once

#include "nimbex/account/session.h"
#include "platform/com/com.h"

struct IOAuthClientAuthorization : IUnknown {
  virtual HRESULT GetClientName(BSTR* name) = 0;
  virtual HRESULT GetClientId(BSTR* id) = 0;
  virtual HRESULT GetClientSecret(LONG kind, BSTR clientId, BSTR* secret) = 0;

 protected:
  ~IOAuthClientAuthorization() = default;
};
PAVENTO_IID(IOAuthClientAuthorization, "{D46918E3-7220-404F-8D6F-B3BE1E9A0157}");

struct ISTSSignatureRequest : IUnknown {
  virtual HRESULT SignRequest(BSTR namespaceUri, BSTR request, BSTR* signature) = 0;

 protected:
  ~ISTSSignatureRequest() = default;
};
PAVENTO_IID(ISTSSignatureRequest, "{450A0703-C43D-4968-B681-8630464877C0}");

struct IClientAuthorizationSite : IUnknown {
  virtual HRESULT SetRequestSignature(ISTSSignatureRequest* signature) = 0;
  virtual HRESULT SetClientAuthorization(IOAuthClientAuthorization* authorization) = 0;

 protected:
  ~IClientAuthorizationSite() = default;
};
PAVENTO_IID(IClientAuthorizationSite, "{6AAD4847-68C1-4894-B954-9098CD4902F2}");

struct IClientAccountSessionSite : IUnknown {
  virtual HRESULT SetClientAccountSession(IClientAccountSession* session) = 0;

 protected:
  ~IClientAccountSessionSite() = default;
};
PAVENTO_IID(IClientAccountSessionSite, "{29D27334-9390-42CD-9ED3-4C03616CBF9C}");

struct IServiceContextSite : IUnknown {
  virtual HRESULT SetCompanyType(LONG type) = 0;
  virtual HRESULT SetStopEventName(BSTR name) = 0;
  virtual HRESULT SetLogFile(BSTR file) = 0;

 protected:
  ~IServiceContextSite() = default;
};
PAVENTO_IID(IServiceContextSite, "{0DE0CA1E-AC5E-4616-8C82-F49EC0614DDB}");

struct IServiceAddressSite : IUnknown {
  virtual HRESULT SetStorageUri(BSTR uri) = 0;
  virtual HRESULT SetServiceBusUri(BSTR uri) = 0;
  virtual HRESULT SetUnusedUri(BSTR uri) = 0;
  virtual HRESULT SetOAuthUri(BSTR uri) = 0;

 protected:
  ~IServiceAddressSite() = default;
};
PAVENTO_IID(IServiceAddressSite, "{53AC1AB0-1846-44DE-A61A-C2D9F21ACD9A}");

// The component's shutdown (its first method).
struct ICloudComponentShutdown : IUnknown {
  virtual HRESULT Shutdown() = 0;

 protected:
  ~ICloudComponentShutdown() = default;
};
PAVENTO_IID(ICloudComponentShutdown, "{5F62F57D-FB4C-42E1-BCB2-8A9E2536D4BC}");

struct ICloudStorageDataReader : IUnknown {
  virtual HRESULT CanReadData(LONG accountId, VARIANT_BOOL* can) = 0;
  virtual HRESULT ReadData(LONG accountId, SAFEARRAY* data, VARIANT_BOOL* taken) = 0;

 protected:
  ~ICloudStorageDataReader() = default;
};
PAVENTO_IID(ICloudStorageDataReader, "{3E27DB87-3BC1-4871-80B4-5AD4E3B1FE79}");

// A package queued for sending: its bytes protected for an account, and the
// accounts it went to.
struct ISyncObjectPackage : IUnknown {
  virtual HRESULT GetData(LONG accountId, SAFEARRAY** data) = 0;
  virtual HRESULT WasSentTo(LONG accountId, VARIANT_BOOL* sent) = 0;
  virtual HRESULT SetSentTo(LONG accountId) = 0;

 protected:
  ~ISyncObjectPackage() = default;
};
PAVENTO_IID(ISyncObjectPackage, "{51EE9C20-342F-4AEF-8E66-2B5322E243EE}");

struct ICloudStorageClient : IUnknown {
  virtual HRESULT CreateDatabases(LONG accountId) = 0;
  virtual HRESULT CreateStaticParamsDatabase() = 0;
  virtual HRESULT ClearDatabases(LONG accountId) = 0;
  virtual HRESULT SetDataReader(ICloudStorageDataReader* reader) = 0;
  virtual HRESULT InitDataReader(LONG type) = 0;
  virtual HRESULT SendData(LONG type, LONG accountId, SAFEARRAY* data) = 0;
  virtual HRESULT ReadDataIfAvailable(LONG type) = 0;
  virtual HRESULT SendNamedStaticData(BSTR name, SAFEARRAY* data, LONG ownerId) = 0;
  virtual HRESULT ReadNamedStaticData(BSTR name, SAFEARRAY** data) = 0;
  virtual HRESULT QueuePackage(ISyncObjectPackage* package) = 0;
  virtual HRESULT SendQueuedPackages(LONG type, LONG accountId) = 0;
  virtual HRESULT ClearQueuedPackages() = 0;
  virtual HRESULT SetMessageLifetime(LONG type, LONG seconds) = 0;
  virtual HRESULT SetMessageReadLimit(LONG type, LONG limit) = 0;
  virtual HRESULT SetStorageTimeout(LONG milliseconds) = 0;
  virtual HRESULT SetStorageSizeLimit(LONG limit) = 0;

 protected:
  ~ICloudStorageClient() = default;
};
PAVENTO_IID(ICloudStorageClient, "{C76580B8-1321-4D8A-9653-3226147D8765}");

namespace nimbex {
inline constexpr CLSID CLSID_CoCloudStorageClient = make_guid("{AB28F4F4-5FD3-492A-96EC-468BC684BC1C}");
inline constexpr CLSID CLSID_CoClientAccountConnector = make_guid("{829D8169-5810-47E0-B487-C91B01E104EA}");
inline constexpr CLSID CLSID_ClientAccountCreator = make_guid("{09C1F47F-9C84-4041-8E5A-4C9B1855612E}");
}  // namespace nimbex
