// The host's accounting component as the modules call it: told when a
// document handed over to accounting is deleted, once per accounting part,
// so that the host drops its links to it (dkr__Dokument).
#pragma once

#include "host/itf/itf.h"

inline constexpr CLSID CLSID_HostAccounting = make_guid("{B85AAFD3-C0D8-4A8F-BA3E-4D210F6E24C2}");

// Document kinds of the accounting parts of a payroll list: wages,
// contributions, tax advances.
constexpr LONG kDocPayrollWages = 106;
constexpr LONG kDocPayrollContributions = 111;
constexpr LONG kDocPayrollAdvances = 545;

struct IHostAccounting : IUnknown {
  virtual HRESULT Slot3Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot4Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot5Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot6Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot7Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot8Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot9Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot10Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot11Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot12Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot13Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot14Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot15Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot16Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot17Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot18Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot19Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot20Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot21Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot22Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot23Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot24Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot25Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot26Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot27Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot28Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot29Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot30Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot31Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot32Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot33Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot34Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot35Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot36Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot37Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot38Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot39Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot40Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot41Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot42Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot43Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot44Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot45Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot46Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot47Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot48Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot49Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot50Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot51Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot52Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot53Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot54Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot55Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot56Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot57Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot58Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot59Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot60Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot61Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot62Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot63Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot64Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot65Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot66Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot67Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot68Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot69Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot70Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot71Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot72Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot73Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot74Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot75Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot76Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot77Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot78Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot79Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot80Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot81Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot82Reserved() { return E_NOTIMPL; }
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
