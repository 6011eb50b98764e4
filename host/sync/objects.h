// The host's synchronised business objects: contractors, products, users,
// warehouses, VAT rates, cash desks and documents, each a business object
// on CComPtxObject over its host table, with the object type code the
// synchronisation knows it by and the class id the type table gives it;
// and the host's document factory, which makes documents of the one kind
// the stand-in keeps (sales invoices, dok_Typ 2, dok_Podtyp 0, type -2).
//
// Each object requires its symbol (and a document its number), keeps the
// symbol unique, locks itself for editing under its own lock type, and tells
// the change manager of every save and deletion (the base library's part).
//
// In a sync package each writes every column of its row but the key as one
// element named by the column (a value with its type, the Varimo form) and
// reads back the elements that name a column of its row; it has no context
// of its own and always asks to be applied.
#pragma once

#include "host/itf/cashregister.h"

#include <string>
#include <vector>

#include "base/object/object.h"
#include "host/itf/sync.h"

namespace host::sync {

// One kind of host object.
struct ObjectKind {
  CLSID clsid;
  LONG type;              // the synchronisation's object type code
  LONG lockType;          // object type of its edit locks
  const wchar_t* alias;
  const wchar_t* table;
  const wchar_t* key;
  const wchar_t* symbol;  // the required, unique text column
  const wchar_t* symbolMessage;
};

// The kinds, contractors first; documents are not among them.
const std::vector<ObjectKind>& object_kinds();
const ObjectKind* find_kind(LONG type);
// Whether objects of the type are the host's synchronised objects (a kind
// or the document): the type test of the change notification in a process
// that makes them.
bool is_synchronised(LONG type);

inline constexpr CLSID CLSID_Dokument = make_guid("{5B0C1E0A-6D3E-4C1B-9E51-2F8A7C3D9A11}");
inline constexpr LONG kDocumentKind = 2;
inline constexpr LONG kDocumentSubtype = 0;
inline constexpr LONG kDocumentType = -2;
inline constexpr LONG kDocumentLockType = 1;

// What the host's objects share: ISyncObjectData over the columns of the
// main row, and the synchronisation's settings.
class CHostSyncObject : public CComPtxObjectWith<CComPtxObject, ISyncObjectData, IPtxSyncContext> {
 public:
  HRESULT AddObserver(IStateChangeObserver* observer) override { return CComPtxObject::AddObserver(observer); }
  HRESULT RemoveObserver(IStateChangeObserver* observer) override {
    return CComPtxObject::RemoveObserver(observer);
  }
  HRESULT WriteContext(IXMLDOMNode* element) override;
  HRESULT ReadContext(IXMLDOMNode* element) override;
  HRESULT WriteInitNewContext(IXMLDOMNode* element) override;
  HRESULT ReadInitNewContext(IXMLDOMNode* element, VARIANT* creation) override;
  HRESULT WriteData(IXMLDOMNode* element) override;
  HRESULT ReadData(IXMLDOMNode* element) override;
  HRESULT CheckPackage(IXMLDOMDocument* document) override;
  HRESULT SetSyncContext(LONG branch, BSTR syncId, LONG update) override;
  HRESULT SetAccessMode(LONG mode) override { return CComPtxObject::SetAccessMode(mode); }
  using CComPtxObject::ReadData;

 protected:
  HRESULT QueryExtraInterface(REFIID riid, void** ppv) override;
};

class CHostObject : public CHostSyncObject {
 public:
  explicit CHostObject(const ObjectKind& kind);
  HRESULT GetClassId(CLSID* clsid) override;
  HRESULT Validate() override;
  std::wstring GetObjectText() const override;

 private:
  const ObjectKind& kind_;
  PTX_TABLE_DESCRIPTOR descriptor_;
};

// The contractor: its row, and the address book's main (data set 1, address
// type 1), correspondence (6, type 2) and delivery (10, type 4) addresses;
// the other numbers up to 10 are empty sets. Through IHostContractor it
// gives its main contact person.
class CHostContractor : public CComPtxObjectWith<CHostObject, IHostContractor> {
 public:
  explicit CHostContractor(const ObjectKind& kind);
  HRESULT GetContactPersonId(VARIANT* id) override;

 protected:
  HRESULT QueryExtraInterface(REFIID riid, void** ppv) override;
};

// The cash register: through IHostDefaultCashRegister it tells the register
// an operator works at by default (dks_KasaOperatora), else the first
// register kept in PLN or in many currencies by symbol.
class CHostCashRegister : public CComPtxObjectWith<CHostObject, IHostDefaultCashRegister> {
 public:
  explicit CHostCashRegister(const ObjectKind& kind);
  HRESULT GetDefaultRegister(db::Connection* connection, LONG userId, LONG* registerId) override;

 protected:
  HRESULT QueryExtraInterface(REFIID riid, void** ppv) override;
};

// A document of dok__Dokument; its number dok_NrPelny is required.
class CHostDocument : public CHostSyncObject {
 public:
  CHostDocument();
  HRESULT GetClassId(CLSID* clsid) override;
  HRESULT InitNew(const VARIANT& creation) override;
  HRESULT Validate() override;
};

// The factory of documents over a data factory (IHostDocumentFactory).
class CHostDocumentFactory : public com::Object<IHostDocumentFactory> {
 public:
  HRESULT SetDataFactory(IUnknown* dataFactory) override;
  HRESULT GetDocument(VARIANT id, IUnknown** document) override;
  // A new document of kind 2 subtype 0; E_INVALIDARG for any other kind.
  HRESULT NewDocument(VARIANT kind, VARIANT subtype, IUnknown** document) override;

 private:
  com::ComPtr<IUnknown> factory_;
};

// The stock component over the data factory of the running instance: each
// row of the record set sets st_Stan of the product in its warehouse. Every
// call is recorded (product id, whether a record set came).
class CHostStock : public com::Object<IHostStock> {
 public:
  HRESULT UpdateProductStock(LONG productId, IUnknown* recordset) override;
};
struct StockCall {
  LONG productId;
  bool withRecordset;
};
std::vector<StockCall>& stock_calls();

// Registers the object classes and the document factory in the process's
// class table; the cookies for com::revoke_class.
std::vector<DWORD> register_objects();

}  // namespace host::sync
