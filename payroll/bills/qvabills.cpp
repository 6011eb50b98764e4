// The bills collection and manager, and the class table entries of the
// bill's automation.
#include "payroll/bills/qvabill.h"
#include "payroll/bills/register.h"
#include "platform/com/classtable.h"
#include "platform/com/error.h"

namespace payroll::bills {

using com::ComPtr;
using com::Variant;

// An omitted key is an error (E_INVALIDARG, with *out left as it was), while a key that is given
// but not found is S_OK with VARIANT_FALSE. The id that contains finds is dropped here; ResolveId
// hands one out.
HRESULT CQVARachunkiUCPKolekcja::Contains(VARIANT key, VARIANT_BOOL* out) {
  if (!out) return E_POINTER;
  return qva::entry(*this, [&]() -> HRESULT {
    if (is_omitted(key)) return E_INVALIDARG;
    Variant id;
    *out = contains(key, &id) ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  });
}

namespace {

// A class id in braces takes 38 characters, 39 with the terminator, so the buffer of 40 suffices
// and the count StringFromGUID2 returns needs no check.
HRESULT clsid_text(REFCLSID clsid, BSTR* out) {
  wchar_t text[40];
  StringFromGUID2(clsid, text, 40);
  return qva::copy_out(text, out);
}

}  // namespace

// Answers GUID_NULL as text whatever the collection holds, unlike the manager's ObjectClass, which
// gives kObjectClass.
HRESULT CQVARachunkiUCPKolekcja::ObjectClass(BSTR* clsid) {
  if (!clsid) return E_POINTER;
  *clsid = nullptr;
  return qva::entry(*this, [&] { return clsid_text(GUID_NULL, clsid); });
}

// QueryInterface adds the reference that the caller receives and must release.
HRESULT CQVARachunkiUCPKolekcja::IdRecordset(IUnknown** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  return qva::entry(*this, [&] { return qva_recordset()->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(out)); });
}

HRESULT CQVARachunkiUCPKolekcja::BillByKey(VARIANT key, QVA::RachunekUCP** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  return qva::entry(*this, [&] { return by_key(key, iid_of<QVA::RachunekUCP>(), reinterpret_cast<void**>(out)); });
}

// The collection leaves the work to the object manager that its owner implements. Without an
// owner, or with one that lacks IObjectManager, manager stays null and the call ends in
// E_UNEXPECTED.
HRESULT CQVARachunkiUCPKolekcja::ResolveId(VARIANT key, VARIANT* id) {
  if (!id) return E_POINTER;
  return qva::entry(*this, [&]() -> HRESULT {
    if (is_omitted(key)) return E_INVALIDARG;
    ComPtr<QVE::IObjectManager> manager;
    if (IUnknown* owner = this->owner()) owner->QueryInterface(iid_of<QVE::IObjectManager>(), manager.put_void());
    if (!manager) return E_UNEXPECTED;
    // The result goes to a local first, so a failed ResolveKey leaves *id as it was. VariantClear
    // then frees the old content, which is why the caller must pass an initialised VARIANT.
    Variant resolved;
    HRESULT hr = manager->ResolveKey(&key, &resolved);
    if (FAILED(hr)) return hr;
    VariantClear(id);
    *id = resolved.detach();
    return S_OK;
  });
}

HRESULT CQVARachunkiUCPKolekcja::Sql(BSTR* text) {
  if (!text) return E_POINTER;
  *text = nullptr;
  return qva::entry(*this, [&] { return qva::copy_out(BuildSql(), text); });
}

// The table is built once, on the first call, and shared by all instances, so it must hold nothing
// that belongs to one object. Clients may have stored the ids: give a new member a free number
// instead of renumbering.
const qva::Table<CQVARachunkiUCPKolekcja>& CQVARachunkiUCPKolekcja::dispatch_table(
    std::type_identity<QVA::RachunkiUCPKolekcja>) {
  using T = CQVARachunkiUCPKolekcja;
  static const qva::Table<T> table{qva::KolekcjaMembers<T>(),
                                   {qva::member<T>(L"Zawiera", 0x100, qva::method, &T::Contains),
                                    qva::member<T>(L"KlasaObiektu", 0x101, qva::get, &T::ObjectClass),
                                    qva::member<T>(L"Identyfikatory", 0x102, qva::get, &T::IdRecordset),
                                    qva::member<T>(L"Rachunek", 0x103, qva::method, &T::BillByKey),
                                    qva::member<T>(L"UstalId", 0x104, qva::method, &T::ResolveId),
                                    qva::member<T>(L"Zapytanie", 0x105, qva::get, &T::Sql)}};
  return table;
}

// The new bill's settings travel in a separate parameter object, which CreateObject receives as
// the creation value. A timeMode of 0 to 2 is passed on with VARIANT_TRUE, so 1 calls
// UstawRozliczanieECP(VARIANT_TRUE, 1); 3 calls it with (VARIANT_FALSE, 0); another value, such as
// -1 or 4, makes no call and leaves the parameter object as it was created.
HRESULT CQVARachunkiUCPManager::Create(LONG contract, DATE date, VARIANT_BOOL piecework, VARIANT_BOOL commission,
                                       LONG timeMode, QVA::RachunekUCP** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  return qva::entry(*this, [&]() -> HRESULT {
    ComPtr<IUnknown> unknown;
    HRESULT hr = CoCreateInstance(CLSID_CoParamTworzeniaRach, nullptr, CLSCTX_ALL, IID_IUnknown, unknown.put_void());
    if (FAILED(hr)) return hr;
    // OleRun puts the object into the running state before its real interface is asked for.
    if (FAILED(hr = OleRun(unknown.get()))) return hr;
    ComPtr<IParamTworzeniaRach> params;
    hr = unknown->QueryInterface(iid_of<IParamTworzeniaRach>(), params.put_void());
    // A parameter object without this interface is reported as E_POINTER, not E_NOINTERFACE.
    if (hr == E_NOINTERFACE || !params) return E_POINTER;
    if (FAILED(hr)) return hr;
    params->put_Umowa(contract);
    params->put_DataRachunku(date);
    params->put_RozliczanieAkordow(piecework);
    params->put_RozliczanieProwizji(commission);
    // Months before the bill's month whose time records are settled.
    if (timeMode >= 0 && timeMode <= 2) params->UstawRozliczanieECP(VARIANT_TRUE, timeMode);
    else if (timeMode == 3) params->UstawRozliczanieECP(VARIANT_FALSE, 0);
    // detach moves the reference from params into the variant, so no AddRef is needed. params is
    // empty afterwards: set everything on it before this point.
    Variant creation;
    creation.vt = VT_UNKNOWN;
    creation.punkVal = params.detach();
    return CreateObject(iid_of<QVA::RachunekUCP>(), creation, reinterpret_cast<void**>(out));
  });
}

// The VARIANT is ignored, so the answer does not depend on the object asked about.
HRESULT CQVARachunkiUCPManager::ObjectClass(VARIANT, BSTR* clsid) {
  if (!clsid) return E_POINTER;
  *clsid = nullptr;
  return qva::entry(*this, [&] { return clsid_text(kObjectClass, clsid); });
}

HRESULT CQVARachunkiUCPManager::LookupProcedure(BSTR* name) {
  return qva::entry(*this, [&] { return qva::copy_out(kLookupQuery, name); });
}

HRESULT CQVARachunkiUCPManager::KeyColumn(BSTR* name) {
  return qva::entry(*this, [&] { return qva::copy_out(kKeyColumn, name); });
}

HRESULT CQVARachunkiUCPManager::TableName(BSTR* name) {
  return qva::entry(*this, [&] { return qva::copy_out(kTable, name); });
}

// Needs no owner, unlike the collection's ResolveId, since the manager calls its own ResolveKey.
// *resolved is replaced only on success and must be initialised beforehand.
HRESULT CQVARachunkiUCPManager::ResolveId(VARIANT id, VARIANT* resolved) {
  if (!resolved) return E_POINTER;
  return qva::entry(*this, [&]() -> HRESULT {
    if (qva::KolekcjaPart<CQVARachunkiUCPManager, QVA::_Kolekcja>::is_omitted(id)) return E_INVALIDARG;
    Variant v;
    HRESULT hr = ResolveKey(&id, &v);
    if (FAILED(hr)) return hr;
    VariantClear(resolved);
    *resolved = v.detach();
    return S_OK;
  });
}

// An omitted argument becomes NULL before the base sees it. The qualified call reaches the base's
// two-argument Create, not the one above that builds a parameter object.
HRESULT CQVARachunkiUCPManager::CreateWith(VARIANT creation, IDispatch** out) {
  if (qva::KolekcjaPart<CQVARachunkiUCPManager, QVA::_Kolekcja>::is_omitted(creation)) creation = Variant::null();
  return QVAObjectManager::Create(creation, out);
}

// Ids 12 to 15 point at methods of the interface, those from 0x100 up at methods named through the
// class. An id must also differ from those QVAMembers brings in, because an automation call
// carries only the id.
const qva::Table<CQVARachunkiUCPManager>& CQVARachunkiUCPManager::dispatch_table(
    std::type_identity<QVA::RachunkiUCPManager>) {
  using T = CQVARachunkiUCPManager;
  using I = QVA::RachunkiUCPManager;
  static const qva::Table<T> table{qva::QVAMembers<T>(),
                                   {qva::member<T>(L"Utworz", 12, qva::method, &I::Create),
                                    qva::member<T>(L"Istnieje", 13, qva::method, &I::BillExists),
                                    qva::member<T>(L"Otworz", 14, qva::method, &I::Open),
                                    qva::member<T>(L"Kolekcja", 15, qva::method, &I::Kolekcja, 2),
                                    qva::member<T>(L"OtworzRachunek", 0x100, qva::method, &T::OpenBill),
                                    qva::member<T>(L"OtworzObiekt", 0x101, qva::method, &T::OpenAsDispatch),
                                    qva::member<T>(L"KlasaObiektow", 0x102, qva::method, &T::ObjectClass, 1),
                                    qva::member<T>(L"ProceduraWyszukiwania", 0x103, qva::get, &T::LookupProcedure),
                                    qva::member<T>(L"KolumnaKlucza", 0x104, qva::get, &T::KeyColumn),
                                    qva::member<T>(L"Tabela", 0x105, qva::get, &T::TableName),
                                    qva::member<T>(L"UstalId", 0x106, qva::method, &T::ResolveId),
                                    qva::member<T>(L"NowyRachunek", 0x107, qva::method, &T::CreateWith, 1)}};
  return table;
}

HRESULT CreateQVARachunkiUCPKolekcja(IUnknown* outer, REFIID riid, void** ppv) {
  return com::create_instance<CQVARachunkiUCPKolekcja>(outer, riid, ppv);
}

HRESULT CreateQVARachunkiUCPManager(IUnknown* outer, REFIID riid, void** ppv) {
  return com::create_instance<CQVARachunkiUCPManager>(outer, riid, ppv);
}

// The cookies come back in the order of the list. The bill's class id and names are the same as in
// register_bill_class, but here RachunekDoUmowyCPFactory makes the object. The null outer means
// that none of these objects is aggregated.
std::vector<DWORD> register_bill_automation_classes() {
  return {
      com::register_class(CLSID_CoRachunekDoUmowyCPPQV, L"Pavento.RachunekDoUmowyCPPQV.1",
                          L"Pavento.RachunekDoUmowyCPPQV",
                          [](REFIID r, void** p) { return RachunekDoUmowyCPFactory::create(nullptr, r, p); }),
      com::register_class(CLSID_QVARachunekUCP, L"Dazirizedaror.QVARachunekUCP.1", L"Dazirizedaror.QVARachunekUCP",
                          [](REFIID r, void** p) { return QVARachunekUCPFactory::create(nullptr, r, p); }),
      com::register_class(CLSID_QVARachunkiUCPKolekcja, L"Dazirizedaror.QVARachunkiUCPKolekcja.1",
                          L"Dazirizedaror.QVARachunkiUCPKolekcja",
                          [](REFIID r, void** p) { return CreateQVARachunkiUCPKolekcja(nullptr, r, p); }),
      com::register_class(CLSID_QVARachunkiUCPManager, L"Dazirizedaror.QVARachunkiUCPManager.1",
                          L"Dazirizedaror.QVARachunkiUCPManager",
                          [](REFIID r, void** p) { return CreateQVARachunkiUCPManager(nullptr, r, p); }),
  };
}

}  // namespace payroll::bills
