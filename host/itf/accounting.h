// The host's accounting component as the modules call it: told when a
// document handed over to accounting is deleted, once per accounting part,
// so that the host drops its links to it (dkr__Dokument).
#pragma once

#include "host/itf/itf.h"
#include "platform/com/slots.h"

inline constexpr CLSID CLSID_HostAccounting = make_guid("{B85AAFD3-C0D8-4A8F-BA3E-4D210F6E24C2}");

// Document kinds of the accounting parts of a payroll list: wages,
// contributions, tax advances.
constexpr LONG kDocPayrollWages = 106;
constexpr LONG kDocPayrollContributions = 111;
constexpr LONG kDocPayrollAdvances = 545;

struct IHostAccounting : IUnknown {
  PAVENTO_RESERVED_SLOTS(3, 82)
  // 83: the document of the kind with that id was deleted; connection is
  // the database connection of the deleting object.
  virtual HRESULT DocumentDeleted(IUnknown* connection, LONG documentId, LONG kind) = 0;

 protected:
  ~IHostAccounting() = default;
};
PAVENTO_IID(IHostAccounting, "{67D4DB2B-7BCA-487D-8F59-7C8695A0419A}");

// A document of the modules that the host's accounting takes over, driven
// by the host: the status of one of its parts (the document kind) and the
// accounting document made from it. dataFactory answers IPtxDataFactory;
// documentId holds a 32-bit integer.
struct IDokImportowalny : IUnknown {
  virtual HRESULT SetTransferred(IUnknown* dataFactory, LONG kind, VARIANT documentId) = 0;
  virtual HRESULT SetImportPending(IUnknown* dataFactory, LONG kind, VARIANT documentId) = 0;
  virtual HRESULT SetPosted(IUnknown* dataFactory, LONG kind, VARIANT documentId) = 0;
  // status required; accountingId may be null (VT_NULL without a document).
  virtual HRESULT GetImportState(IUnknown* dataFactory, LONG kind, VARIANT documentId, LONG* status,
                                 VARIANT* accountingId) = 0;
  virtual HRESULT ClearImportState(IUnknown* dataFactory, LONG kind, VARIANT documentId) = 0;
  // Locks a part not handed over for import (0 -> 5) or unlocks it (5 -> 0).
  virtual HRESULT SetImportLock(IUnknown* dataFactory, LONG kind, VARIANT documentId, VARIANT_BOOL lock) = 0;

 protected:
  ~IDokImportowalny() = default;
};
PAVENTO_IID(IDokImportowalny, "{5610FD53-F380-4B5B-9CCF-5A6BA10A9FC2}");
