// The host's synchronised business objects as other modules reach them: the
// class ids of the host's objects of each synchronised type and the host's
// document factory, which makes a new document of a kind and subtype.
#pragma once

#include "host/itf/cashregister.h"
#include "host/itf/itf.h"
#include "platform/com/slots.h"

namespace host::sync {

inline constexpr CLSID CLSID_Kontrahent = make_guid("{7F2444E0-67EC-482E-A4A7-EA57886AE9DC}");     // -12
inline constexpr CLSID CLSID_Towar = make_guid("{AD66D8EE-0C6B-415D-B912-C59CCE3F19AA}");          // -14
inline constexpr CLSID CLSID_Uzytkownik = make_guid("{2763B40D-1D66-4438-9C1E-CDA13FA5FC88}");     // -139
inline constexpr CLSID CLSID_Magazyn = make_guid("{8A4F8527-681C-4BC7-8A57-A91C8E7FE706}");        // -150
inline constexpr CLSID CLSID_StawkaVat = make_guid("{CEA4B0BF-D8AA-4438-BFE4-7CB7202AD066}");      // -166
inline constexpr CLSID CLSID_Kasa = ::CLSID_HostCashRegister;  // -186
inline constexpr CLSID CLSID_DocumentFactory = make_guid("{ED263E0C-9380-450C-9FB7-2BDEAD66E388}");

}  // namespace host::sync

// The host's document factory.
struct IHostDocumentFactory : IUnknown {
  // 3: the document with that id (VT_I4), loaded over the data factory of
  // slot 4; E_UNEXPECTED before slot 4, the load's failure for an id
  // without a document.
  virtual HRESULT GetDocument(VARIANT id, IUnknown** document) = 0;
  // 4: the data factory the documents are made over.
  virtual HRESULT SetDataFactory(IUnknown* dataFactory) = 0;
  PAVENTO_RESERVED_SLOTS(5, 6)
  // 7: a new document of the kind (dok_Typ) and subtype, both VT_I4.
  virtual HRESULT NewDocument(VARIANT kind, VARIANT subtype, IUnknown** document) = 0;
 protected:
  ~IHostDocumentFactory() = default;
};
PAVENTO_IID(IHostDocumentFactory, "{D01C6A9D-695E-42F6-B047-EF39E2F4B7D9}");

struct IXMLDOMNode;
struct IXMLDOMDocument;
struct IStateChangeObserver;

// Through this a synchronised business object writes and reads what a sync
// package carries of it: the context that finds or places it on the other
// side, the data that makes it new there, and its data.
struct ISyncObjectData : IUnknown {
  // 3, 4: the observers of its saves and deletions.
  virtual HRESULT AddObserver(IStateChangeObserver* observer) = 0;
  virtual HRESULT RemoveObserver(IStateChangeObserver* observer) = 0;
  virtual HRESULT WriteContext(IXMLDOMNode* element) = 0;
  virtual HRESULT ReadContext(IXMLDOMNode* element) = 0;
  virtual HRESULT WriteInitNewContext(IXMLDOMNode* element) = 0;
  // The creation value of a new object.
  virtual HRESULT ReadInitNewContext(IXMLDOMNode* element, VARIANT* creation) = 0;
  virtual HRESULT WriteData(IXMLDOMNode* element) = 0;
  virtual HRESULT ReadData(IXMLDOMNode* element) = 0;
  PAVENTO_RESERVED_SLOTS(11, 11)
  // S_FALSE: the package need not be applied.
  virtual HRESULT CheckPackage(IXMLDOMDocument* document) = 0;
 protected:
  ~ISyncObjectData() = default;
};
PAVENTO_IID(ISyncObjectData, "{C2A3B622-6381-4E6E-BBAD-6CF7AA7E3B51}");

// The synchronisation's settings of a business object: the context of a
// received change (sending branch, sync id, update or deletion) and the
// access mode (2: its saves and deletions record no change).
struct IPtxSyncContext : IUnknown {
  virtual HRESULT SetSyncContext(LONG branch, BSTR syncId, LONG update) = 0;
  virtual HRESULT SetAccessMode(LONG mode) = 0;
 protected:
  ~IPtxSyncContext() = default;
};
PAVENTO_IID(IPtxSyncContext, "{8E1F5B52-3C7A-4D0B-9A61-2B4F0C7D5E93}");

// The host's stock component: takes over the stock levels of a product per
// warehouse from a branch's record set (tso_MagId, tso_OddzialId, tso_Stan);
// a null record set leaves the stock as it is.
struct IHostStock : IUnknown {
  virtual HRESULT UpdateProductStock(LONG productId, IUnknown* recordset) = 0;
 protected:
  ~IHostStock() = default;
};
PAVENTO_IID(IHostStock, "{89946E1B-BC2A-4E8F-A05D-91805E51611D}");

namespace host::sync {
inline constexpr CLSID CLSID_HostStock = make_guid("{163CE13B-2262-42D5-99E4-1A6809E830B8}");
}  // namespace host::sync

// The host's contractor interface: of its many slots only 174 stands here,
// the id of the contractor's main contact person (VT_I4, or VT_NULL when it
// has none), whose address (type 12) names the contractor's object.
#define PAVENTO_HOST_SLOT(n) virtual HRESULT Slot##n##Reserved() { return E_NOTIMPL; }
#define PAVENTO_HOST_SLOTS10(n)                                                                          \
  PAVENTO_HOST_SLOT(n##0) PAVENTO_HOST_SLOT(n##1) PAVENTO_HOST_SLOT(n##2) PAVENTO_HOST_SLOT(n##3)         \
  PAVENTO_HOST_SLOT(n##4) PAVENTO_HOST_SLOT(n##5) PAVENTO_HOST_SLOT(n##6) PAVENTO_HOST_SLOT(n##7)         \
  PAVENTO_HOST_SLOT(n##8) PAVENTO_HOST_SLOT(n##9)
struct IHostContractor : IUnknown {
  PAVENTO_HOST_SLOT(3) PAVENTO_HOST_SLOT(4) PAVENTO_HOST_SLOT(5) PAVENTO_HOST_SLOT(6) PAVENTO_HOST_SLOT(7)
  PAVENTO_HOST_SLOT(8) PAVENTO_HOST_SLOT(9)
  PAVENTO_HOST_SLOTS10(1) PAVENTO_HOST_SLOTS10(2) PAVENTO_HOST_SLOTS10(3) PAVENTO_HOST_SLOTS10(4)
  PAVENTO_HOST_SLOTS10(5) PAVENTO_HOST_SLOTS10(6) PAVENTO_HOST_SLOTS10(7) PAVENTO_HOST_SLOTS10(8)
  PAVENTO_HOST_SLOTS10(9) PAVENTO_HOST_SLOTS10(10) PAVENTO_HOST_SLOTS10(11) PAVENTO_HOST_SLOTS10(12)
  PAVENTO_HOST_SLOTS10(13) PAVENTO_HOST_SLOTS10(14) PAVENTO_HOST_SLOTS10(15) PAVENTO_HOST_SLOTS10(16)
  PAVENTO_HOST_SLOT(170) PAVENTO_HOST_SLOT(171) PAVENTO_HOST_SLOT(172) PAVENTO_HOST_SLOT(173)
  // 174
  virtual HRESULT GetContactPersonId(VARIANT* id) = 0;
 protected:
  ~IHostContractor() = default;
};
#undef PAVENTO_HOST_SLOTS10
#undef PAVENTO_HOST_SLOT
PAVENTO_IID(IHostContractor, "{BA79D0AE-955C-420F-9345-4D08EA5F58EB}");
