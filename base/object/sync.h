// The change notification for synchronisation: the change manager of the
// synchronisation module, reached by its CLSID.
#pragma once

#include "host/itf/itf.h"
#include "platform/com/ptr.h"

enum SyncObjectChangeType : LONG { socUpdate = 0, socDelete = 1 };

struct ISyncObjectChange;

struct ISyncObjectChangeManager : IUnknown {
  // Records a change of the object of that type, extended type and id.
  virtual HRESULT PutLocalChange(LONG type, LONG typeEx, LONG objectId, SyncObjectChangeType change,
                                 VARIANT_BOOL blockSync) = 0;
  virtual HRESULT PutLocalChangeEx(LONG type, LONG typeEx, BSTR syncId, SyncObjectChangeType change,
                                   VARIANT_BOOL blockSync) = 0;
  virtual HRESULT GetLocalChange(LONG type, LONG typeEx, LONG objectId, ISyncObjectChange** change) = 0;
 protected:
  ~ISyncObjectChangeManager() = default;
};
PAVENTO_IID(ISyncObjectChangeManager, "{96AEA78B-230C-4C0C-8D59-1846AE5B1D5E}");
inline constexpr IID IID_ISyncObjectChangeManager = iid_of<ISyncObjectChangeManager>();
inline constexpr CLSID CLSID_CoSyncObjectChangeManager = make_guid("{84E3F777-36AE-4072-BE04-EEF21C019B15}");

namespace pavento::sync {

// The module's decision which object types are synchronised (the object-type
// table of the synchronisation module). Without one no type is.
using SyncTypePredicate = bool (*)(LONG objectType);
void SetSyncTypePredicate(SyncTypePredicate predicate);

// Whether the host is the ERP edition; asked of the instance (IHostProduct
// when it answers it, else the process's setting, off by default).
bool IsErpHost(IUnknown* instance);
void SetErpEdition(bool erp);

// The company's synchronisation mode (syp_PdmType of the parameter record
// 716); 0 outside the ERP edition or when it cannot be read.
LONG ReadSyncPdmType(IUnknown* instance);

}  // namespace pavento::sync

// The change manager when the host is the ERP edition, syp_PdmType is not 0
// and the type is synchronised; null otherwise, and null (with no failure)
// when the manager's class is not registered, so that saves go on without
// it. Other failures are raised.
com::ComPtr<ISyncObjectChangeManager> GetSyncChangeManager(IUnknown* instance, LONG objectType, LONG objectTypeEx);
