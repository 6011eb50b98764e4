#include "nimbex/cloud/client.h"

#include <ctime>
#include <mutex>

#include "nimbex/account/crypto.h"
#include "platform/com/classtable.h"
#include "platform/com/error.h"

namespace nimbex::cloud {

namespace {

std::mutex g_last_mu;
CCoCloudStorageClient* g_last = nullptr;

std::wstring text(BSTR b) { return b ? std::wstring(b, SysStringLen(b)) : std::wstring(); }
int64_t now_seconds() { return static_cast<int64_t>(std::time(nullptr)); }

}  // namespace

CCoCloudStorageClient::CCoCloudStorageClient(std::unique_ptr<CloudStore> store) : store_(std::move(store)) {
  std::lock_guard g(g_last_mu);
  g_last = this;
}

CCoCloudStorageClient::~CCoCloudStorageClient() {
  std::lock_guard g(g_last_mu);
  if (g_last == this) g_last = nullptr;
}

CloudStore* CCoCloudStorageClient::store() {
  if (!store_) store_ = OpenFolderStore(DefaultStoreFolder());
  return store_.get();
}

HRESULT CCoCloudStorageClient::own_account(LONG* account) {
  *account = 0;
  if (!hand_.session) return com::set_error_info(E_FAIL, L"Brak sesji Konta Brontel.");
  HRESULT hr = hand_.session->get_AccountId(0, account);
  if (FAILED(hr)) return hr;
  return *account >= 1 ? S_OK : com::set_error_info(E_FAIL, L"Brak identyfikatora kanału komunikacji.");
}

HRESULT CCoCloudStorageClient::CreateStaticParamsDatabase() { return S_OK; }

HRESULT CCoCloudStorageClient::SetDataReader(ICloudStorageDataReader* reader) {
  reader_ = reader;
  return S_OK;
}

HRESULT CCoCloudStorageClient::InitDataReader(LONG type) { return type == 0 || type == 1 ? S_OK : E_INVALIDARG; }

HRESULT CCoCloudStorageClient::route(LONG type, LONG accountId, LONG* account, Direction* dir) {
  if (type != 0 && type != 1) return E_INVALIDARG;
  *account = accountId;
  *dir = Direction::ToBranch;
  if (hand_.companyType == 2) {
    *dir = Direction::ToHeadOffice;
    return own_account(account);
  }
  return hand_.companyType == 1 && accountId >= 1 ? S_OK : E_INVALIDARG;
}

HRESULT CCoCloudStorageClient::check_size(const Bytes& bytes) {
  if (sizeLimit_ > 0 && bytes.size() > static_cast<size_t>(sizeLimit_))
    return com::set_error_info(NIMBEX_E_ITEMTOOLARGE, L"Pakiet przekracza limit rozmiaru magazynu.");
  return S_OK;
}

int64_t CCoCloudStorageClient::expiry(LONG type) {
  const LONG life = lifetime_[type];
  return life > 0 ? now_seconds() + life : 0;
}

HRESULT CCoCloudStorageClient::SendData(LONG type, LONG accountId, SAFEARRAY* data) {
  if (type != 0 && type != 1) return E_INVALIDARG;
  Bytes bytes;
  if (!BytesFromSafeArray(data, bytes)) return E_INVALIDARG;
  if (HRESULT hr = check_size(bytes); FAILED(hr)) return hr;
  LONG account = 0;
  Direction dir{};
  if (HRESULT hr = route(type, accountId, &account, &dir); FAILED(hr)) return hr;
  return store()->Append(account, dir, type, bytes, expiry(type));
}

HRESULT CCoCloudStorageClient::ReadDataIfAvailable(LONG type) {
  if (type != 0 && type != 1) return E_INVALIDARG;
  if (!reader_) return S_FALSE;
  LONG account = 0;
  Direction dir = Direction::ToHeadOffice;
  if (hand_.companyType == 2) {
    HRESULT hr = own_account(&account);
    if (FAILED(hr)) return hr;
    dir = Direction::ToBranch;
  } else if (hand_.companyType != 1) {
    return E_INVALIDARG;
  }
  std::vector<Item> items;
  HRESULT hr = store()->Pending(account, dir, type, static_cast<size_t>(std::max<LONG>(limit_[type], 0)), now_seconds(),
                                items);
  if (FAILED(hr)) return hr;
  for (const Item& item : items) {
    ReachCrashPoint("deliver");
    SAFEARRAY* sa = BytesToSafeArray(item.data.data(), item.data.size());
    if (!sa) return E_OUTOFMEMORY;
    VARIANT_BOOL taken = 0;
    hr = reader_->ReadData(item.ref.account, sa, &taken);
    SafeArrayDestroy(sa);
    if (FAILED(hr)) return hr;
    hr = taken == 1 ? store()->Remove(item.ref) : store()->Refuse(item.ref);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT CCoCloudStorageClient::SendNamedStaticData(BSTR name, SAFEARRAY* data, LONG ownerId) {
  Bytes bytes;
  if (text(name).empty() || !BytesFromSafeArray(data, bytes)) return E_INVALIDARG;
  return store()->PutStatic(text(name), bytes, ownerId);
}

HRESULT CCoCloudStorageClient::ReadNamedStaticData(BSTR name, SAFEARRAY** data) {
  if (!data) return E_POINTER;
  *data = nullptr;
  Bytes bytes;
  HRESULT hr = store()->GetStatic(text(name), bytes);
  if (hr != S_OK) return hr;
  *data = BytesToSafeArray(bytes.data(), bytes.size());
  return *data ? S_OK : E_OUTOFMEMORY;
}

HRESULT CCoCloudStorageClient::QueuePackage(ISyncObjectPackage* package) {
  if (!package) return E_POINTER;
  queue_.emplace_back(package);
  return S_OK;
}

HRESULT CCoCloudStorageClient::SendQueuedPackages(LONG type, LONG accountId) {
  LONG account = 0;
  Direction dir{};
  if (HRESULT hr = route(type, accountId, &account, &dir); FAILED(hr)) return hr;
  // The batch goes to the store in one piece; the packages before the first
  // that cannot be sent go still.
  std::vector<ISyncObjectPackage*> packages;
  std::vector<Bytes> data;
  HRESULT stopped = S_OK;
  for (auto& package : queue_) {
    VARIANT_BOOL sent = VARIANT_FALSE;
    if (FAILED(stopped = package->WasSentTo(accountId, &sent))) break;
    if (sent == VARIANT_TRUE) continue;
    SAFEARRAY* sa = nullptr;
    if (FAILED(stopped = package->GetData(accountId, &sa))) break;
    if (!sa) continue;
    Bytes bytes;
    const bool read = BytesFromSafeArray(sa, bytes);
    SafeArrayDestroy(sa);
    if (!read) stopped = E_INVALIDARG;
    else stopped = check_size(bytes);
    if (FAILED(stopped)) break;
    packages.push_back(package.get());
    data.push_back(std::move(bytes));
  }
  std::wstring why = FAILED(stopped) ? com::take_error_description() : std::wstring();
  size_t written = 0;
  HRESULT hr = store()->AppendMany(account, dir, type, data, expiry(type), &written);
  // Marked sent only once the item is durable.
  for (size_t i = 0; i < written; ++i)
    if (HRESULT marked = packages[i]->SetSentTo(accountId); FAILED(marked)) return marked;
  if (FAILED(hr)) return hr;
  if (FAILED(stopped) && !why.empty()) return com::set_error_info(stopped, why);
  return stopped;
}

HRESULT CCoCloudStorageClient::ClearQueuedPackages() {
  queue_.clear();
  return S_OK;
}

HRESULT CCoCloudStorageClient::SetMessageLifetime(LONG type, LONG seconds) {
  if (type != 0 && type != 1) return E_INVALIDARG;
  lifetime_[type] = std::max<LONG>(seconds, 0);
  return S_OK;
}

HRESULT CCoCloudStorageClient::SetMessageReadLimit(LONG type, LONG limit) {
  if (type != 0 && type != 1) return E_INVALIDARG;
  limit_[type] = limit > 0 ? limit : 500;
  return S_OK;
}

HRESULT CCoCloudStorageClient::SetStorageTimeout(LONG milliseconds) {
  timeout_ = milliseconds;
  return S_OK;
}

HRESULT CCoCloudStorageClient::SetStorageSizeLimit(LONG limit) {
  sizeLimit_ = limit;
  return S_OK;
}

template <class T, class V>
HRESULT CCoCloudStorageClient::hand(const char* call, T& field, V value) {
  hand_.order.push_back(call);
  if constexpr (std::is_same_v<V, BSTR>) field = text(value);
  else field = value;
  return S_OK;
}

HRESULT CCoCloudStorageClient::SetRequestSignature(ISTSSignatureRequest* signature) {
  return hand("SetRequestSignature", hand_.signature, signature);
}
HRESULT CCoCloudStorageClient::SetClientAuthorization(IOAuthClientAuthorization* authorization) {
  return hand("SetClientAuthorization", hand_.authorization, authorization);
}
HRESULT CCoCloudStorageClient::SetClientAccountSession(IClientAccountSession* session) {
  return hand("SetClientAccountSession", hand_.session, session);
}
HRESULT CCoCloudStorageClient::SetCompanyType(LONG type) { return hand("SetCompanyType", hand_.companyType, type); }
HRESULT CCoCloudStorageClient::SetStopEventName(BSTR name) { return hand("SetStopEventName", hand_.stopEvent, name); }
HRESULT CCoCloudStorageClient::SetLogFile(BSTR file) { return hand("SetLogFile", hand_.logFile, file); }
HRESULT CCoCloudStorageClient::SetStorageUri(BSTR uri) { return hand("SetStorageUri", hand_.storageUri, uri); }
HRESULT CCoCloudStorageClient::SetServiceBusUri(BSTR uri) {
  return hand("SetServiceBusUri", hand_.serviceBusUri, uri);
}
HRESULT CCoCloudStorageClient::SetOAuthUri(BSTR uri) { return hand("SetOAuthUri", hand_.oauthUri, uri); }
HRESULT CCoCloudStorageClient::Shutdown() {
  hand_.order.push_back("Shutdown");
  hand_.shutDown = true;
  queue_.clear();
  reader_ = nullptr;
  store_.reset();
  return S_OK;
}

DWORD RegisterEmbeddedCloudStorage() {
  return com::register_class(CLSID_CoCloudStorageClient, L"", L"", [](REFIID riid, void** ppv) {
    return com::create_instance<CCoCloudStorageClient>(nullptr, riid, ppv);
  });
}

CCoCloudStorageClient* LastCloudStorageClient() {
  std::lock_guard g(g_last_mu);
  return g_last;
}

}  // namespace nimbex::cloud
