#include "nimbex/sync/objects.h"

#include <cstring>

#include "host/itf/sync.h"
#include "nimbex/sync/context.h"
#include "nimbex/sync/types.h"
#include "platform/com/error.h"
#include "varimo/rtinstance.h"

namespace nimbex {

namespace {

template <class T>
com::ComPtr<T> create(REFCLSID clsid) {
  com::ComPtr<IUnknown> unk;
  com::throw_if_failed(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IUnknown, unk.put_void()));
  com::throw_if_failed(OleRun(unk));
  return unk.query<T>();
}

}  // namespace

com::ComPtr<IPtxItem> CreateSyncTypeObject(LONG type, LONG /*typeEx*/) {
  try {
    if (!IsSyncType(type)) return {};
    CLSID clsid = FindSyncTypeClassId(type);
    if (clsid == GUID_NULL) return CreateDocumentObject(type);
    return create<IPtxItem>(clsid);
  } catch (const com::com_error&) {
    return {};
  }
}

com::ComPtr<IPtxItem> CreateDocumentObject(LONG type) {
  com::ComPtr<IUnknown> unk;
  HRESULT hr = CoCreateInstance(host::sync::CLSID_DocumentFactory, nullptr, CLSCTX_ALL, IID_IUnknown, unk.put_void());
  com::throw_if_failed(hr);
  com::ComPtr<IHostDocumentFactory> factory = unk.query<IHostDocumentFactory>();
  if (!factory) com::throw_error(E_NOINTERFACE, L"Brak fabryki dokumentów.");
  com::throw_if_failed(factory->SetDataFactory(data_factory()));
  const LONG code = ObjectTypeToDocumentKind(type);
  com::ComPtr<IUnknown> document;
  com::throw_if_failed(factory->NewDocument(com::Variant(int32_t{code >> 16}), com::Variant(int32_t{code & 0xFF}),
                                            document.put()));
  return document ? document.query<IPtxItem>() : com::ComPtr<IPtxItem>();
}

HRESULT LoadOrNewSyncObject(IPtxItem* item, LONG objectId, const VARIANT& creation) {
  if (!item) return E_POINTER;
  return com::guard([&]() -> HRESULT {
    com::ComPtr<IUnknown> factory = data_factory();
    if (objectId > 0) return item->Load(factory, com::Variant(int32_t{objectId}));
    return item->New(factory, creation);
  });
}

HRESULT SaveSyncObject(IPtxItem* item, bool ownTransaction) {
  if (!item) return E_POINTER;
  return com::guard([&]() -> HRESULT {
    HRESULT hr = item->SetOwnTransaction(ownTransaction ? 1 : 0);
    if (FAILED(hr)) return hr;
    hr = item->CanEdit();
    if (FAILED(hr)) return hr;
    hr = item->Edit();
    if (FAILED(hr)) return hr;
    hr = item->Save();
    if (FAILED(hr)) return hr;
    return item->CancelEdit();
  });
}

HRESULT DeleteSyncObject(IPtxItem* item) {
  if (!item) return E_POINTER;
  return com::guard([&]() -> HRESULT {
    com::ComPtr<IPtxDataSet> data = com::ComPtr<IPtxItem>(item).query<IPtxDataSet>();
    if (!data) return E_NOINTERFACE;
    com::Variant id;
    HRESULT hr = data->GetId(&id);
    if (FAILED(hr)) return hr;
    hr = item->SetOwnTransaction(0);
    if (FAILED(hr)) return hr;
    hr = item->CanDelete();
    if (FAILED(hr)) return hr;
    hr = item->Edit();
    if (FAILED(hr)) return hr;
    hr = item->Delete(data_factory(), id);
    if (FAILED(hr)) return hr;
    return item->CancelEdit();
  });
}

com::ComPtr<db::Command> CreateTextCommand(db::Connection* connection) {
  auto command = db::Command::Create();
  command->ActiveConnection(connection);
  if (connection) command->CommandTimeout(connection->CommandTimeout());
  command->CommandType(db::adCmdText);
  return command;
}

ResyncStatusEntry::ResyncStatusEntry(LONG account)
    : accountId(account), name(L"ResyncStatus-" + std::to_wstring(account)) {}

std::vector<uint8_t> WriteResyncStatusBytes(const ResyncStatusEntry& e) {
  std::vector<uint8_t> out;
  auto put = [&](const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    out.insert(out.end(), b, b + n);
  };
  put(&e.state, 4);
  put(&e.start, 8);
  put(&e.expected, 4);
  return out;
}

void ReadResyncStatusBytes(const std::vector<uint8_t>& bytes, ResyncStatusEntry& e) {
  size_t at = 0;
  auto get = [&](void* p, size_t n) {
    if (at + n > bytes.size()) return;
    std::memcpy(p, bytes.data() + at, n);
    at += n;
  };
  get(&e.state, 4);
  get(&e.start, 8);
  get(&e.expected, 4);
}

}  // namespace nimbex
