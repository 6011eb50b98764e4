// The host's cash document, as the payouts window prints it: made new
// (IPtxItem New with the data factory and a creation value), given its kind
// (12), direction (14), date (5) and amount (18), and printed. The stand-in
// records each operation so that a caller can see what the document was
// given; it keeps nothing in the database.
#pragma once

#include <string>
#include <vector>

#include "host/itf/item.h"
#include "platform/com/com.h"
#include "platform/com/variant.h"

inline constexpr CLSID CLSID_HostCashDocument = make_guid("{F1E0F24E-1E67-4C3A-B94A-DDF2A5826585}");

struct IHostCashDocument : IUnknown {
  virtual HRESULT Slot3Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot4Reserved() { return E_NOTIMPL; }
  virtual HRESULT SetDate(DATE date) = 0;
  virtual HRESULT Slot6Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot7Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot8Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot9Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot10Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot11Reserved() { return E_NOTIMPL; }
  virtual HRESULT SetKind(LONG kind) = 0;
  virtual HRESULT Slot13Reserved() { return E_NOTIMPL; }
  virtual HRESULT SetDirection(LONG direction) = 0;
  virtual HRESULT Slot15Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot16Reserved() { return E_NOTIMPL; }
  virtual HRESULT Slot17Reserved() { return E_NOTIMPL; }
  virtual HRESULT SetAmount(CY amount) = 0;
  // 19 (the stand-in's own): the operations recorded, one line each.
  virtual HRESULT Describe(BSTR* text) = 0;

 protected:
  ~IHostCashDocument() = default;
};
PAVENTO_IID(IHostCashDocument, "{7CE42A8C-C0AB-4B88-8083-52EFF7B788BE}");

namespace host {

// Registers the stand-in in this process; the cookie for com::revoke_class.
DWORD register_cash_document();

}  // namespace host
