// A document the host's accounting module imports in parts (a payroll list's
// wages and contributions, a bill): how far each part has been handed over.
// documentId is the document's id as a VT_I4 VARIANT; documentKind chooses
// the part. States: 0 not handed over, 1 handed over, 2 handed over and
// changed since, 3 posted, 4 import in progress, 5 locked for import.
#pragma once

#include "platform/com/com.h"

struct IDokImportowalny : IUnknown {
  // 3: the part becomes handed over (1).
  virtual HRESULT SetTransferred(IUnknown* dataFactory, LONG documentKind, VARIANT documentId) = 0;
  // 4: under the document's edit lock, import in progress (4).
  virtual HRESULT SetImportPending(IUnknown* dataFactory, LONG documentKind, VARIANT documentId) = 0;
  // 5: under the document's edit lock, posted (3).
  virtual HRESULT SetPosted(IUnknown* dataFactory, LONG documentKind, VARIANT documentId) = 0;
  // 6: the part's state and, when asked, the accounting document made of it
  // (a NULL VARIANT when there is none).
  virtual HRESULT GetImportState(IUnknown* dataFactory, LONG documentKind, VARIANT documentId, LONG* state,
                                 VARIANT* accountingDocumentId) = 0;
  // 7: not handed over (0).
  virtual HRESULT ClearImportState(IUnknown* dataFactory, LONG documentKind, VARIANT documentId) = 0;
  // 8: locked for import (5) from 0, or back to 0 from 5.
  virtual HRESULT SetImportLock(IUnknown* dataFactory, LONG documentKind, VARIANT documentId,
                                VARIANT_BOOL lock) = 0;

 protected:
  ~IDokImportowalny() = default;
};
PAVENTO_IID(IDokImportowalny, "{5610FD53-F380-4B5B-9CCF-5A6BA10A9FC2}");
