#include "host/sync/objects.h"

#include "base/object/answers.h"
#include "platform/com/classtable.h"
#include "platform/com/error.h"
#include "platform/db/ado.h"
#include "platform/xml/dom.h"
#include "varimo/rtinstance.h"
#include "varimo/tags_xml.h"

namespace host::sync {

namespace {

// Made at first use, so that the classes can be registered while the
// program's statics are made.
const std::vector<ObjectKind>& kinds() {
  static const std::vector<ObjectKind> k = {
      {CLSID_Kontrahent, -12, 12, L"Kontrahent", L"kh__Kontrahent", L"kh_Id", L"kh_Symbol",
       L"Należy podać symbol kontrahenta."},
      {CLSID_Towar, -14, 14, L"Towar", L"tw__Towar", L"tw_Id", L"tw_Symbol", L"Należy podać symbol towaru."},
      {CLSID_Uzytkownik, -139, 139, L"Uzytkownik", L"pd_Uzytkownik", L"uz_Id", L"uz_Identyfikator",
       L"Należy podać identyfikator użytkownika."},
      {CLSID_Magazyn, -150, 150, L"Magazyn", L"sl_Magazyn", L"mag_Id", L"mag_Symbol", L"Należy podać symbol magazynu."},
      {CLSID_StawkaVat, -166, 166, L"StawkaVAT", L"sl_StawkaVAT", L"vat_Id", L"vat_Nazwa",
       L"Należy podać nazwę stawki VAT."},
      {CLSID_Kasa, -186, 186, L"Kasa", L"dks_Kasa", L"ks_Id", L"ks_Symbol", L"Należy podać symbol kasy."},
  };
  return k;
}

const PTX_TABLE_DESCRIPTOR kDocumentTables[] = {
    {.index = 0, .kind = PTX_DATASET_MAIN, .alias = L"Dokument", .table = L"dok__Dokument", .key = L"dok_Id",
     .columns = L"*"},
};

// The contractor's data sets by number: the address book's rows of the
// address type, the phone numbers of its main address (3), or none.
#define PAVENTO_ADDRESS_SET(n, type)                                                                      \
  {.index = n, .kind = PTX_DATASET_CHILD, .parent = 0, .alias = L"Adres" #n, .table = L"adr__Ewid",       \
   .key = L"adr_Id", .link = L"adr_IdObiektu", .columns = L"*", .filter = L"adr_TypAdresu = " #type}
#define PAVENTO_NO_SET(n)                                                                                 \
  {.index = n, .kind = PTX_DATASET_CHILD, .parent = 0, .alias = L"Brak" #n, .table = L"adr__Ewid",        \
   .key = L"adr_Id", .link = L"adr_IdObiektu", .columns = L"*", .filter = L"1 = 0"}
const PTX_TABLE_DESCRIPTOR kContractorTables[] = {
    {.index = 0, .kind = PTX_DATASET_MAIN, .alias = L"Kontrahent", .table = L"kh__Kontrahent", .key = L"kh_Id",
     .columns = L"*"},
    PAVENTO_ADDRESS_SET(1, 1), PAVENTO_NO_SET(2),
    // The phone numbers of the main address.
    {.index = 3, .kind = PTX_DATASET_GRANDCHILD, .parent = 1, .alias = L"Telefony", .table = L"tel__Ewid",
     .key = L"tel_Id", .link = L"tel_IdAdresu", .columns = L"*", .filter = L"ORDER BY tel_Id"},
    PAVENTO_NO_SET(4), PAVENTO_NO_SET(5),
    PAVENTO_ADDRESS_SET(6, 2), PAVENTO_NO_SET(7), PAVENTO_NO_SET(8), PAVENTO_NO_SET(9), PAVENTO_ADDRESS_SET(10, 4),
};
#undef PAVENTO_NO_SET
#undef PAVENTO_ADDRESS_SET

template <class T, class... Args>
HRESULT make(REFIID riid, void** ppv, Args&&... args) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  return com::guard([&]() -> HRESULT {
    auto* p = new CPtxComObject<T>(std::forward<Args>(args)...);
    p->AddRef();
    HRESULT hr = p->QueryInterface(riid, ppv);
    p->Release();
    return hr;
  });
}

}  // namespace

const std::vector<ObjectKind>& object_kinds() { return kinds(); }

const ObjectKind* find_kind(LONG type) {
  for (const ObjectKind& k : kinds())
    if (k.type == type) return &k;
  return nullptr;
}

HRESULT CHostSyncObject::QueryExtraInterface(REFIID riid, void** ppv) {
  HRESULT hr = pavento::answer<ISyncObjectData>(this, riid, ppv);
  if (hr == E_NOINTERFACE) hr = pavento::answer<IPtxSyncContext>(this, riid, ppv);
  return hr == E_NOINTERFACE ? CComPtxObject::QueryExtraInterface(riid, ppv) : hr;
}

HRESULT CHostSyncObject::WriteContext(IXMLDOMNode* element) { return element ? S_OK : E_POINTER; }
HRESULT CHostSyncObject::ReadContext(IXMLDOMNode* element) { return element ? S_OK : E_POINTER; }
HRESULT CHostSyncObject::WriteInitNewContext(IXMLDOMNode* element) { return element ? S_OK : E_POINTER; }

HRESULT CHostSyncObject::ReadInitNewContext(IXMLDOMNode* element, VARIANT* creation) {
  if (!element || !creation) return E_POINTER;
  VariantClear(creation);
  return S_OK;
}

HRESULT CHostSyncObject::WriteData(IXMLDOMNode* element) {
  if (!element) return E_POINTER;
  return com::guard([&]() -> HRESULT {
    com::ComPtr<IXMLDOMDocument2> doc;
    com::throw_if_failed(element->get_ownerDocument(doc.put()));
    auto rs = GetRecordset(0);
    const std::wstring key = GetTableDescriptor(0).key;
    auto fields = rs->Fields();
    for (LONG i = 0; i < fields->Count(); ++i) {
      db::Field* f = fields->Item(i);
      const std::wstring name = f->Name();
      if (com::iequals(name, key)) continue;
      com::Variant v = f->Value();
      if (v.is_empty()) v = com::Variant::null();
      com::throw_if_failed(XmlAddElementWithText(doc.get(), element, name.c_str(), v, 0x001D));
    }
    return S_OK;
  }, iid_of<ISyncObjectData>());
}

HRESULT CHostSyncObject::ReadData(IXMLDOMNode* element) {
  if (!element) return E_POINTER;
  return com::guard([&]() -> HRESULT {
    auto rs = GetRecordset(0);
    const std::wstring key = GetTableDescriptor(0).key;
    auto fields = rs->Fields();
    com::ComPtr<IXMLDOMNodeList> children;
    com::throw_if_failed(element->get_childNodes(children.put()));
    LONG count = 0;
    com::throw_if_failed(children->get_length(&count));
    for (LONG n = 0; n < count; ++n) {
      com::ComPtr<IXMLDOMNode> child;
      if (children->get_item(n, child.put()) != S_OK || !child) continue;
      DOMNodeType type = NODE_INVALID;
      child->get_nodeType(&type);
      if (type != NODE_ELEMENT) continue;
      com::Bstr name;
      com::throw_if_failed(child->get_nodeName(name.put()));
      if (com::iequals(name.view(), key)) continue;
      bool known = false;
      for (LONG i = 0; i < fields->Count() && !known; ++i) known = fields->Item(i)->Name() == name.view();
      if (!known) continue;  // objectText and columns this database has not
      com::Variant v;
      HRESULT hr = XmlGetElementValue(child.get(), &v);
      if (FAILED(hr)) {
        return com::set_error_info(hr, L"Nieprawidłowa wartość pola " + name.str() + L" w pakiecie.",
                                   iid_of<ISyncObjectData>());
      }
      hr = PutFieldVariant(name.c_str(), v);
      if (FAILED(hr)) return hr;
    }
    return S_OK;
  }, iid_of<ISyncObjectData>());
}

HRESULT CHostSyncObject::CheckPackage(IXMLDOMDocument* document) { return document ? S_OK : E_POINTER; }

HRESULT CHostSyncObject::SetSyncContext(LONG branch, BSTR syncId, LONG update) {
  return CComPtxObject::SetSyncContext(branch, syncId, update);
}

CHostObject::CHostObject(const ObjectKind& kind)
    : kind_(kind),
      descriptor_{.index = 0, .kind = PTX_DATASET_MAIN, .alias = kind.alias, .table = kind.table, .key = kind.key,
                  .columns = L"*"} {
  SetTableDescriptors(&descriptor_, 1);
  SetObjectType(kind.lockType);
  SetObjectTypeValue(kind.type);
}

HRESULT CHostObject::GetClassId(CLSID* clsid) {
  if (!clsid) return E_POINTER;
  *clsid = kind_.clsid;
  return S_OK;
}

HRESULT CHostObject::Validate() {
  if (RequireField(kind_.symbol, 0, 0, kind_.symbolMessage) == S_OK)
    RequireUnique(kind_.symbol, 0, 0, L"Podany symbol jest już zajęty.");
  return CComPtxObject::Validate();
}

std::wstring CHostObject::GetObjectText() const {
  com::Variant v;
  const_cast<CHostObject*>(this)->GetFieldVariant(kind_.symbol, &v);
  return v.is_empty_or_null() ? std::wstring() : v.to_wstring();
}

CHostContractor::CHostContractor(const ObjectKind& kind) : CComPtxObjectWith(kind) {
  SetTableDescriptors(kContractorTables, static_cast<LONG>(std::size(kContractorTables)));
}

HRESULT CHostContractor::GetContactPersonId(VARIANT* id) {
  if (!id) return E_POINTER;
  VariantInit(id);
  return com::guard([&]() -> HRESULT {
    com::Variant v;
    HRESULT hr = GetFieldVariant(L"kh_IdOsobaKontaktowa", &v);
    if (FAILED(hr)) return hr;
    *id = (v.vt == VT_I4 ? v : com::Variant::null()).detach();
    return S_OK;
  }, iid_of<IHostContractor>());
}

HRESULT CHostContractor::QueryExtraInterface(REFIID riid, void** ppv) {
  HRESULT hr = pavento::answer<IHostContractor>(this, riid, ppv);
  return hr == E_NOINTERFACE ? CHostObject::QueryExtraInterface(riid, ppv) : hr;
}

CHostCashRegister::CHostCashRegister(const ObjectKind& kind) : CComPtxObjectWith(kind) {}

HRESULT CHostCashRegister::QueryExtraInterface(REFIID riid, void** ppv) {
  HRESULT hr = pavento::answer<IHostDefaultCashRegister>(this, riid, ppv);
  return hr == E_NOINTERFACE ? CHostObject::QueryExtraInterface(riid, ppv) : hr;
}

HRESULT CHostCashRegister::GetDefaultRegister(db::Connection* connection, LONG userId, LONG* registerId) {
  if (!connection || !registerId) return E_POINTER;
  *registerId = 0;
  return com::guard([&]() -> HRESULT {
    auto first = [&](const wchar_t* sql, bool bind) -> LONG {
      auto cmd = db::Command::Create();
      cmd->ActiveConnection(connection);
      cmd->CommandText(sql);
      if (bind)
        cmd->Parameters()->Append(
            cmd->CreateParameter(L"user", db::adInteger, db::adParamInput, 4, com::Variant(int32_t{userId})));
      auto rs = cmd->Execute();
      if (!rs || rs->EndOfFile()) return 0;
      const com::Variant v = rs->Fields()->Item(LONG{0})->Value();
      return v.is_empty_or_null() ? 0 : v.to_long();
    };
    LONG id = first(L"SELECT kso_IdKasy FROM dks_KasaOperatora INNER JOIN dks_Kasa ON ks_Id = kso_IdKasy "
                    L"WHERE kso_IdUzytkownika = ?",
                    true);
    if (!id)
      id = first(L"SELECT ks_Id FROM vwp_dks_Kasa WHERE ks_Wielowalutowa = 1 OR ks_Waluta = 'PLN' "
                 L"ORDER BY ks_Symbol, ks_Id",
                 false);
    *registerId = id;
    return id ? S_OK : S_FALSE;
  });
}

CHostDocument::CHostDocument() {
  SetTableDescriptors(kDocumentTables, 1);
  SetObjectType(kDocumentLockType);
  SetObjectTypeValue(kDocumentType);
}

HRESULT CHostDocument::GetClassId(CLSID* clsid) {
  if (!clsid) return E_POINTER;
  *clsid = CLSID_Dokument;
  return S_OK;
}

HRESULT CHostDocument::InitNew(const VARIANT&) {
  HRESULT hr = PutFieldLong(L"dok_Typ", kDocumentKind);
  if (SUCCEEDED(hr)) hr = PutFieldLong(L"dok_Podtyp", kDocumentSubtype);
  return hr;
}

HRESULT CHostDocument::Validate() {
  if (RequireField(L"dok_NrPelny", 0, 0, L"Należy podać numer dokumentu.") == S_OK)
    RequireUnique(L"dok_NrPelny", 0, 0, L"Podany numer dokumentu jest już zajęty.");
  return CComPtxObject::Validate();
}

HRESULT CHostDocumentFactory::SetDataFactory(IUnknown* dataFactory) {
  if (!dataFactory) return E_POINTER;
  factory_ = dataFactory;
  return S_OK;
}

HRESULT CHostDocumentFactory::GetDocument(VARIANT id, IUnknown** document) {
  if (!document) return E_POINTER;
  *document = nullptr;
  return com::guard([&]() -> HRESULT {
    if (!factory_) return com::set_error_info(E_UNEXPECTED, L"Fabryka dokumentów nie ma fabryki danych.");
    com::ComPtr<IPtxItem> item;
    HRESULT hr = make<CHostDocument>(IID_IPtxItem, item.put_void());
    if (FAILED(hr)) return hr;
    hr = item->Load(factory_, id);
    if (FAILED(hr)) return hr;
    *document = item.detach();
    return S_OK;
  });
}

HRESULT CHostDocumentFactory::NewDocument(VARIANT kind, VARIANT subtype, IUnknown** document) {
  if (!document) return E_POINTER;
  *document = nullptr;
  return com::guard([&]() -> HRESULT {
    if (!factory_) return com::set_error_info(E_UNEXPECTED, L"Fabryka dokumentów nie ma fabryki danych.");
    const com::Variant k(kind), s(subtype);
    if (k.vt != VT_I4 || s.vt != VT_I4 || k.lVal != kDocumentKind || s.lVal != kDocumentSubtype)
      return com::set_error_info(E_INVALIDARG, L"Nieobsługiwany rodzaj dokumentu.");
    com::ComPtr<IPtxItem> item;
    HRESULT hr = make<CHostDocument>(IID_IPtxItem, item.put_void());
    if (FAILED(hr)) return hr;
    hr = item->New(factory_, com::Variant());
    if (FAILED(hr)) return hr;
    *document = item.detach();
    return S_OK;
  });
}

std::vector<StockCall>& stock_calls() {
  static std::vector<StockCall> calls;
  return calls;
}

HRESULT CHostStock::UpdateProductStock(LONG productId, IUnknown* recordset) {
  return com::guard([&]() -> HRESULT {
    stock_calls().push_back({productId, recordset != nullptr});
    if (!recordset) return S_OK;
    com::ComPtr<db::Recordset> rs;
    com::throw_if_failed(recordset->QueryInterface(iid_of<db::Recordset>(), rs.put_void()));
    com::ComPtr<IUnknown> any = CRtInstance::GetDataFactory();
    if (!any) return E_UNEXPECTED;
    com::ComPtr<IPtxDataFactory> factory;
    com::throw_if_failed(any->QueryInterface(IID_IPtxDataFactory, factory.put_void()));
    com::ComPtr<IUnknown> unk;
    com::throw_if_failed(factory->GetConnection(unk.put()));
    com::ComPtr<db::Connection> c;
    com::throw_if_failed(unk->QueryInterface(iid_of<db::Connection>(), c.put_void()));
    for (rs->MoveFirst(); !rs->EndOfFile(); rs->MoveNext()) {
      const com::Variant mag = rs->Fields()->Item(L"tso_MagId")->Value();
      const com::Variant stan = rs->Fields()->Item(L"tso_Stan")->Value();
      c->Execute(L"DELETE FROM tw_Stan WHERE st_TowId = ? AND st_MagId = ?", {com::Variant(int32_t{productId}), mag},
                 nullptr, db::adExecuteNoRecords);
      c->Execute(L"INSERT INTO tw_Stan (st_TowId, st_MagId, st_Stan) VALUES (?, ?, ?)",
                 {com::Variant(int32_t{productId}), mag, stan}, nullptr, db::adExecuteNoRecords);
    }
    return S_OK;
  }, iid_of<IHostStock>());
}

bool is_synchronised(LONG type) { return type == kDocumentType || find_kind(type) != nullptr; }

std::vector<DWORD> register_objects() {
  std::vector<DWORD> cookies;
  for (const ObjectKind& k : kinds()) {
    const ObjectKind* kind = &k;
    cookies.push_back(com::register_class(k.clsid, L"", L"", [kind](REFIID riid, void** ppv) {
      if (kind->clsid == CLSID_Kontrahent) return make<CHostContractor>(riid, ppv, *kind);
      if (kind->clsid == CLSID_Kasa) return make<CHostCashRegister>(riid, ppv, *kind);
      return make<CHostObject>(riid, ppv, *kind);
    }));
  }
  cookies.push_back(com::register_class(CLSID_Dokument, L"", L"", [](REFIID riid, void** ppv) {
    return make<CHostDocument>(riid, ppv);
  }));
  cookies.push_back(com::register_class(CLSID_HostStock, L"", L"", [](REFIID riid, void** ppv) {
    return com::create_instance<CHostStock>(nullptr, riid, ppv);
  }));
  cookies.push_back(com::register_class(CLSID_DocumentFactory, L"", L"", [](REFIID riid, void** ppv) {
    return com::create_instance<CHostDocumentFactory>(nullptr, riid, ppv);
  }));
  return cookies;
}

}  // namespace host::sync
