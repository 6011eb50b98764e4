#include "base/object/sync.h"

#include <atomic>

#include "platform/com/error.h"
#include "platform/db/ado.h"

namespace pavento::sync {

namespace {
std::atomic<SyncTypePredicate> g_types{nullptr};
std::atomic<bool> g_erp{false};
}  // namespace

void SetSyncTypePredicate(SyncTypePredicate predicate) { g_types = predicate; }
void SetErpEdition(bool erp) { g_erp = erp; }

bool IsErpHost(IUnknown* instance) {
  if (auto product = com::ComPtr<IUnknown>(instance).query<IHostProduct>()) {
    VARIANT_BOOL erp = VARIANT_FALSE;
    return SUCCEEDED(product->IsERP(&erp)) && erp != VARIANT_FALSE;
  }
  return g_erp.load();
}

LONG ReadSyncPdmType(IUnknown* instance) {
  if (!instance || !IsErpHost(instance)) return 0;
  auto host = com::ComPtr<IUnknown>(instance).query<IPtxInstance>();
  if (!host) return 0;
  com::ComPtr<IUnknown> record;
  if (FAILED(host->GetParameterRecord(716, record.put())) || !record) return 0;
  auto rs = record.query<db::Recordset>();
  if (!rs || rs->EndOfFile() || rs->BOF()) return 0;
  com::Variant v = rs->Fields()->Item(L"syp_PdmType")->Value();
  return v.is_empty_or_null() ? 0 : v.to_long();
}

}  // namespace pavento::sync

com::ComPtr<ISyncObjectChangeManager> GetSyncChangeManager(IUnknown* instance, LONG objectType, LONG /*objectTypeEx*/) {
  using namespace pavento::sync;
  com::ComPtr<ISyncObjectChangeManager> manager;
  SyncTypePredicate types = g_types.load();
  if (!types || !IsErpHost(instance) || !types(objectType) || ReadSyncPdmType(instance) == 0) return manager;
  com::ComPtr<IUnknown> unk;
  HRESULT hr = CoCreateInstance(CLSID_CoSyncObjectChangeManager, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                unk.put_void());
  if (hr == REGDB_E_CLASSNOTREG || hr == CO_E_DLLNOTFOUND || hr == CLASS_E_CLASSNOTAVAILABLE) return manager;
  com::throw_if_failed(hr);
  com::throw_if_failed(OleRun(unk));
  hr = unk->QueryInterface(IID_ISyncObjectChangeManager, manager.put_void());
  if (FAILED(hr) && hr != E_NOINTERFACE) com::throw_error(hr);
  return manager;
}
