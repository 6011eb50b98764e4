// Kinds 3 to 5 of the model: datasets with items over one child table of a
// business object, collections of the objects an SQL condition selects, and
// managers that open, create and find the objects of one class; with the
// enumerator and the key resolver they share.
//
// Held objects (a manager's opened objects, a dataset's items) hold their
// holder as owner, with a reference; the holder keeps only their addresses,
// which each forgets when told the object ended (QVE::IObject slot 5). So
// an object handed out twice is the same object while a script keeps it, and
// nothing keeps a holder and its objects alive in a cycle.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "base/automation/object.h"

namespace qva {

// IEnumVARIANT over a collection or dataset: walks a read-only clone of the
// owner's recordset (with the owner's filter) and gives the owner's item at
// each position as VT_DISPATCH. Next gives as many items as asked while
// there are rows, S_FALSE when fewer; Clone is not implemented.
com::ComPtr<IEnumVARIANT> MakeEnumerator(QVA::_Kolekcja* owner, db::Recordset* recordset);

// Turns a key into an id (VT_I4), or leaves it empty when the key names no
// object: a text through the lookup query (E_UNEXPECTED without one), an
// object by its default property or the id of its business object, an
// integer checked against the table when there is one.
class QVAKeyResolver {
 public:
  QVAKeyResolver(std::wstring lookup, db::Connection* connection, std::wstring table, std::wstring key);
  HRESULT ResolveKey(const VARIANT& key, VARIANT* id) const;

 private:
  void resolve(const VARIANT& key, com::Variant& id) const;
  std::wstring lookup_;
  com::ComPtr<db::Connection> connection_;
  std::wstring table_, key_;
};

// Creates the automation class in process as a child of owner; throws.
com::ComPtr<QVE::IObject> CreateChild(QVE::IObject* owner, REFCLSID clsid);

// QVA::_Kolekcja, slots 12-16, over what T gives:
//   HRESULT qva_item_at(LONG position, IDispatch** out)
//   HRESULT qva_count(LONG* out)
//   HRESULT qva_add(const VARIANT& value, IDispatch** out)
//   HRESULT qva_item(const VARIANT& key, IDispatch** out)
//   com::ComPtr<db::Recordset> qva_recordset()
template <class T, class Itf>
class KolekcjaPart : public QVAPart<T, Itf> {
  using QVAPart<T, Itf>::self;

 public:
  HRESULT ItemAt(LONG position, IDispatch** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    return entry(self(), [&] { return self().qva_item_at(position, out); });
  }
  HRESULT get_Count(LONG* out) override {
    if (!out) return E_POINTER;
    return entry(self(), [&] { return self().qva_count(out); });
  }
  HRESULT Add(VARIANT value, IDispatch** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    return entry(self(), [&]() -> HRESULT {
      if (is_omitted(value)) return E_INVALIDARG;
      return self().qva_add(value, out);
    });
  }
  HRESULT Item(VARIANT key, IDispatch** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    return entry(self(), [&] { return self().qva_item(key, out); });
  }
  HRESULT get__NewEnum(IUnknown** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    return entry(self(), [&]() -> HRESULT {
      com::ComPtr<db::Recordset> rs = self().qva_recordset();
      *out = MakeEnumerator(&self(), rs).detach();
      return S_OK;
    });
  }

  static bool is_omitted(const VARIANT& v) { return v.vt == VT_ERROR && v.scode == DISP_E_PARAMNOTFOUND; }

 protected:
  ~KolekcjaPart() = default;
};

template <class T>
Members<T> KolekcjaMembers() {
  using I = QVA::_Kolekcja;
  Members<T> m = QVAMembers<T>();
  Members<T> own{
      member<T>(L"ElementNaPozycji", 12, method, &I::ItemAt),
      member<T>(L"Liczba", 13, get, &I::get_Count),
      member<T>(L"Dodaj", 14, method, &I::Add, 1),
      member<T>(L"Element", DISPID_VALUE, method, &I::Item, 1),
      member<T>(L"Element", DISPID_VALUE, get, &I::Item, 1),
      member<T>(L"_NewEnum", DISPID_NEWENUM, get, &I::get__NewEnum),
      member<T>(L"_NewEnum", DISPID_NEWENUM, method, &I::get__NewEnum),
  };
  m.insert(m.end(), own.begin(), own.end());
  return m;
}

// The addresses of objects held without a reference (see the top).
class HeldObjects {
 public:
  void add(QVE::IObject* object) { list_.push_back(object); }
  bool forget(QVE::IObject* object) {
    auto it = std::find(list_.begin(), list_.end(), object);
    if (it == list_.end()) return false;
    list_.erase(it);
    return true;
  }
  // The most recently added object whose slot 12 value equals id.
  QVE::IObject* find(const com::Variant& id) const {
    for (auto it = list_.rbegin(); it != list_.rend(); ++it) {
      com::Variant v;
      if (SUCCEEDED((*it)->GetObjectId(&v)) && v == id) return *it;
    }
    return nullptr;
  }
  size_t size() const { return list_.size(); }

 private:
  std::vector<QVE::IObject*> list_;
};

}  // namespace qva

template <class T, class Itf>
struct com::interface_parent<qva::KolekcjaPart<T, Itf>> {
  using type = typename com::interface_parent<Itf>::type;
};
template <class T, class Itf>
struct iid_traits<qva::KolekcjaPart<T, Itf>> : iid_traits<Itf> {};

// Kind 4: a collection. T gives the query template with two "%ls" places (the
// WHERE clause, the ORDER BY clause):
//   static constexpr const wchar_t* kQuery = L"SELECT foo_Id AS [#id] FROM foo  %ls %ls";
// Its owner is the manager that opens its objects.
template <class T, class Itf>
class QVAObjectSet : public com::Object<qva::KolekcjaPart<T, Itf>, IObjectImpl, QVE::IObjectContext,
                                        com::SupportErrorInfo<Itf, QVE::IObject>> {
 public:
  ~QVAObjectSet() override { IObjectImpl::DestroyBase(); }

  QVE::IObject* qva_engine() { return this; }
  bool qva_disconnected() const { return disconnected_; }
  static REFIID qva_iid() { return iid_of<Itf>(); }

  HRESULT GetContext(LONG kind, VARIANT* value) override {
    if (!value) return E_INVALIDARG;
    if (kind != 0 && kind != 1) return E_UNEXPECTED;
    VariantClear(value);
    *value = com::Variant(kind == 0 ? filter_ : order_).detach();
    return S_OK;
  }
  HRESULT SetContext(LONG kind, VARIANT value) override {
    if (kind != 0 && kind != 1) return E_UNEXPECTED;
    return com::guard([&]() -> HRESULT {
      com::Variant text;
      HRESULT hr = VariantChangeType(&text, &value, 0, VT_BSTR);
      if (FAILED(hr)) return hr;
      (kind == 0 ? filter_ : order_) = com::Bstr(text.bstrVal).str();
      return S_OK;
    });
  }
  HRESULT Disconnect() override {
    HRESULT hr = IObjectImpl::Disconnect();
    disconnected_ = true;
    return hr;
  }

  // The query of the collection's ids, the caller's condition and order
  // checked first (throws E_INVALIDARG).
  std::wstring BuildSql() const {
    qva::CheckSqlCondition(filter_);
    qva::CheckSqlOrder(order_);
    std::wstring where = filter_.empty() ? std::wstring() : L"WHERE (" + filter_ + L")";
    std::wstring order = order_.empty() ? std::wstring() : L"ORDER BY " + order_;
    std::wstring sql = T::kQuery;
    size_t at = sql.find(L"%ls");
    if (at != std::wstring::npos) {
      sql.replace(at, 3, where);
      at = sql.find(L"%ls", at + where.size());
      if (at != std::wstring::npos) sql.replace(at, 3, order);
    }
    return sql;
  }

  // The kept recordset of ids, opened on first use.
  com::ComPtr<db::Recordset> qva_recordset() {
    if (rs_) return rs_;
    std::wstring sql = BuildSql();
    com::ComPtr<db::Recordset> rs = db::Recordset::Create();
    rs->CursorLocation(db::adUseClient);
    rs->Open(sql, qva::GetQVAConnection(this), db::adOpenStatic, db::adLockReadOnly, db::adCmdText);
    rs_ = rs;
    return rs_;
  }
  HRESULT qva_count(LONG* out) {
    *out = qva_recordset()->RecordCount();
    return S_OK;
  }
  HRESULT qva_item_at(LONG position, IDispatch** out) {
    com::ComPtr<db::Recordset> rs = qva_recordset();
    rs->AbsolutePosition(position);
    com::Variant id = rs->Fields()->Item(L"#Id")->Value();
    return qva_item(id, out);
  }
  HRESULT qva_add(const VARIANT& value, IDispatch** out) {
    com::ComPtr<QVE::IObjectManager> manager = this->manager();
    return manager->CreateObject(IID_IDispatch, value, reinterpret_cast<void**>(out));
  }
  HRESULT qva_item(const VARIANT& key, IDispatch** out) {
    return by_key(key, IID_IDispatch, reinterpret_cast<void**>(out));
  }
  // The object of a key, queried for riid; S_OK and no object when the key
  // names none of the query's objects.
  HRESULT by_key(const VARIANT& key, REFIID riid, void** out) {
    if (key.vt == VT_ERROR && key.scode == DISP_E_PARAMNOTFOUND) return E_INVALIDARG;
    com::Variant id;
    if (!contains(key, &id)) return S_OK;
    return manager()->OpenObject(riid, id, out);
  }
  // Whether the key resolves to an id (kept in id) that the query selects;
  // nothing is opened.
  bool contains(const VARIANT& key, com::Variant* id) {
    com::throw_if_failed(manager()->ResolveKey(&key, id));
    if (id->vt != VT_I4) return false;
    com::ComPtr<db::Recordset> clone = qva_recordset()->Clone(db::adLockReadOnly);
    clone->Filter(com::Variant(L"[#id] = " + std::to_wstring(id->lVal)));
    return !clone->EndOfFile();
  }

 private:
  com::ComPtr<QVE::IObjectManager> manager() {
    com::ComPtr<QVE::IObjectManager> m;
    if (IUnknown* owner = this->owner()) owner->QueryInterface(iid_of<QVE::IObjectManager>(), m.put_void());
    if (!m) com::throw_error(E_UNEXPECTED, L"The collection has no manager.");
    return m;
  }

  std::wstring filter_, order_;
  com::ComPtr<db::Recordset> rs_;
  bool disconnected_ = false;
};

// Kind 5: a manager. T gives its class constants:
//   static constexpr CLSID kObjectClass;        the automation class of its objects
//   static constexpr const wchar_t* kTable, *kKeyColumn, *kLookupQuery;  ("" for none)
// and may give HRESULT CheckObject(IPtxItem*), run on each object before its
// load or new. The class's own slots use Exists, Open, Create and
// MakeCollection below.
template <class T, class Itf>
class QVAObjectManager : public com::Object<qva::QVAPart<T, Itf>, IObjectImpl, QVE::IObjectManager,
                                            com::SupportErrorInfo<Itf, QVE::IObject>> {
 public:
  ~QVAObjectManager() override { IObjectImpl::DestroyBase(); }

  QVE::IObject* qva_engine() { return this; }
  bool qva_disconnected() const { return disconnected_; }
  static REFIID qva_iid() { return iid_of<Itf>(); }
  HRESULT Disconnect() override {
    HRESULT hr = IObjectImpl::Disconnect();
    disconnected_ = true;
    return hr;
  }

  HRESULT OpenObject(REFIID riid, VARIANT key, void** out) override {
    if (!out) com::throw_error(E_POINTER);
    *out = nullptr;
    com::Variant id;
    com::throw_if_failed(ResolveKey(&key, &id));
    if (QVE::IObject* held = held_.find(id)) {
      com::throw_if_failed(held->QueryInterface(riid, out));
      return S_OK;
    }
    com::ComPtr<QVE::IObject> object = make(kObjectClass(), [&](IPtxItem* item, IUnknown* provider) {
      return item->Load(provider, id);
    });
    return adopt(object, riid, out);
  }
  HRESULT CreateObject(REFIID riid, VARIANT creation, void** out) override {
    return CreateObjectOfClass(riid, kObjectClass(), creation, out);
  }
  HRESULT CreateObjectOfClass(REFIID riid, REFCLSID clsid, VARIANT creation, void** out) override {
    if (!out) com::throw_error(E_POINTER);
    *out = nullptr;
    com::ComPtr<QVE::IObject> object = make(clsid, [&](IPtxItem* item, IUnknown* provider) {
      return item->New(provider, creation);
    });
    return adopt(object, riid, out);
  }
  HRESULT ResolveKey(const VARIANT* key, VARIANT* id) override {
    if (!key) return E_INVALIDARG;
    if (!id) return E_POINTER;
    com::ComPtr<db::Connection> connection;
    if (*T::kTable || *T::kLookupQuery) connection = qva::GetQVAConnection(this);
    qva::QVAKeyResolver resolver(T::kLookupQuery, connection, T::kTable, T::kKeyColumn);
    return resolver.ResolveKey(*key, id);
  }
  HRESULT DisconnectPeer(QVE::IObject* peer) override {
    if (held_.forget(peer)) return peer ? peer->SetOwner(nullptr) : E_POINTER;
    return IObjectImpl::DisconnectPeer(peer);
  }

  // The shared manager operations.
  HRESULT Exists(VARIANT key, VARIANT_BOOL* out) {
    if (!out) return E_POINTER;
    return qva::entry(static_cast<T&>(*this), [&]() -> HRESULT {
      if (qva::KolekcjaPart<T, QVA::_Kolekcja>::is_omitted(key)) return E_INVALIDARG;
      com::Variant id;
      HRESULT hr = ResolveKey(&key, &id);
      if (FAILED(hr)) return hr;
      *out = id.is_empty_or_null() ? VARIANT_FALSE : VARIANT_TRUE;
      return S_OK;
    });
  }
  template <class ObjItf>
  HRESULT Open(VARIANT key, ObjItf** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    return qva::entry(static_cast<T&>(*this), [&]() -> HRESULT {
      if (qva::KolekcjaPart<T, QVA::_Kolekcja>::is_omitted(key)) return E_INVALIDARG;
      return OpenObject(iid_of<ObjItf>(), key, reinterpret_cast<void**>(out));
    });
  }
  template <class ObjItf>
  HRESULT Create(VARIANT creation, ObjItf** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    return qva::entry(static_cast<T&>(*this), [&] {
      return CreateObject(iid_of<ObjItf>(), creation, reinterpret_cast<void**>(out));
    });
  }
  // A collection of class clsid with this manager as its owner.
  template <class CollItf>
  HRESULT MakeCollection(REFCLSID clsid, VARIANT filter, VARIANT order, CollItf** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    return qva::entry(static_cast<T&>(*this), [&]() -> HRESULT {
      com::ComPtr<QVE::IObject> child = qva::CreateChild(this, clsid);
      com::ComPtr<QVE::IObjectContext> context = child.query<QVE::IObjectContext>();
      if (!context) return E_NOINTERFACE;
      if (!qva::KolekcjaPart<T, QVA::_Kolekcja>::is_omitted(filter))
        com::throw_if_failed(context->SetContext(0, filter));
      if (!qva::KolekcjaPart<T, QVA::_Kolekcja>::is_omitted(order))
        com::throw_if_failed(context->SetContext(1, order));
      return child->QueryInterface(iid_of<CollItf>(), reinterpret_cast<void**>(out));
    });
  }
  size_t held_count() const { return held_.size(); }

 private:
  static const CLSID& kObjectClass() { return T::kObjectClass; }

  template <class F>
  com::ComPtr<QVE::IObject> make(REFCLSID clsid, F&& start) {
    com::ComPtr<QVE::IObject> object;
    com::throw_if_failed(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid_of<QVE::IObject>(),
                                          object.put_void()));
    if (!object) com::throw_error(E_POINTER);
    com::ComPtr<IUnknown> unknown;
    com::throw_if_failed(object->GetObjectUnknown(unknown.put()));
    com::ComPtr<IPtxItem> item = unknown.query<IPtxItem>();
    if (!item) com::throw_error(E_NOINTERFACE, L"The automation class carries no business object.");
    if constexpr (requires(T& t) { t.CheckObject(item.get()); })
      com::throw_if_failed(static_cast<T&>(*this).CheckObject(item.get()));
    com::ComPtr<IUnknown> provider = qva::OwnerInstance(this);
    com::throw_if_failed(start(item.get(), provider.get()));
    return object;
  }
  HRESULT adopt(const com::ComPtr<QVE::IObject>& object, REFIID riid, void** out) {
    com::throw_if_failed(object->QueryInterface(riid, out));
    com::throw_if_failed(object->SetOwner(static_cast<QVE::IObject*>(this)));
    held_.add(object.get());
    return S_OK;
  }

  qva::HeldObjects held_;
  bool disconnected_ = false;
};

namespace qva {

// Where a face keeps the dataset it hands out: the dataset holds the face
// (its owner) and ends before it, clearing the slot.
struct DataSetSlot {
  QVE::IObject* dataset = nullptr;
};

}  // namespace qva

// Kind 3: a dataset over data set T::kTable of a business object, with items
// of class Item (a QVADataItem). T may give
//   HRESULT WriteNewRow(const VARIANT& id, const std::wstring& text)
// the class's step that writes the text of Add into the new row.
template <class T, class Itf, class Item>
class QVADataSet : public com::Object<qva::KolekcjaPart<T, Itf>, IObjectImpl,
                                      com::SupportErrorInfo<Itf, QVE::IObject>> {
 public:
  ~QVADataSet() override {
    if (slot_) slot_->dataset = nullptr;
    IObjectImpl::DestroyBase();
  }

  // The dataset of a face over its business object: the one the slot keeps,
  // else a new one owned by the face.
  template <class Out>
  static HRESULT Get(qva::DataSetSlot& slot, QVE::IObject* face, IUnknown* object, Out** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    return com::guard([&]() -> HRESULT {
      if (slot.dataset) return slot.dataset->QueryInterface(iid_of<Out>(), reinterpret_cast<void**>(out));
      com::ComPtr<T> set = com::make<T>();
      set->object_ = object;
      set->slot_ = &slot;
      slot.dataset = set.get();
      com::throw_if_failed(set->SetOwner(face));
      return set->QueryInterface(iid_of<Out>(), reinterpret_cast<void**>(out));
    });
  }

  QVE::IObject* qva_engine() { return this; }
  bool qva_disconnected() const { return false; }
  static REFIID qva_iid() { return iid_of<Itf>(); }
  IUnknown* qva_object() const {
    if (!object_) com::throw_error(E_UNEXPECTED);
    return object_;
  }

  com::ComPtr<db::Recordset> qva_recordset() { return qva::ObjectRecordset(qva_object(), T::kTable); }
  HRESULT qva_count(LONG* out) {
    *out = qva_recordset()->RecordCount();
    return S_OK;
  }
  HRESULT qva_item_at(LONG position, IDispatch** out) {
    com::ComPtr<db::Recordset> rs = qva_recordset();
    if (position < 1 || position > rs->RecordCount()) return E_INVALIDARG;
    rs->AbsolutePosition(position);
    return item_for(rs->Bookmark(), IID_IDispatch, reinterpret_cast<void**>(out));
  }
  HRESULT qva_item(const VARIANT& key, IDispatch** out) {
    com::Variant position;
    HRESULT hr = VariantChangeType(&position, &key, 0, VT_I4);
    if (FAILED(hr)) return hr;
    return qva_item_at(position.lVal, out);
  }
  HRESULT qva_add(const VARIANT& value, IDispatch** out) {
    com::Variant text;
    HRESULT hr = VariantChangeType(&text, &value, 0, VT_BSTR);
    if (FAILED(hr)) return hr;
    com::ComPtr<IPtxDataSet> data;
    com::throw_if_failed(qva_object()->QueryInterface(iid_of<IPtxDataSet>(), data.put_void()));
    com::Variant id;
    hr = data->AddChildRowWithId(T::kTable, &id);
    if (FAILED(hr)) return hr;
    if constexpr (requires(T& t) { t.WriteNewRow(id, std::wstring()); }) {
      hr = static_cast<T&>(*this).WriteNewRow(id, com::Bstr(text.bstrVal).str());
      if (FAILED(hr)) return hr;
    }
    return item_for(qva_recordset()->Bookmark(), IID_IDispatch, reinterpret_cast<void**>(out));
  }

  HRESULT DisconnectPeer(QVE::IObject* peer) override {
    if (items_.forget(peer)) return peer ? peer->SetOwner(nullptr) : E_POINTER;
    return IObjectImpl::DisconnectPeer(peer);
  }

 private:
  HRESULT item_for(const com::Variant& bookmark, REFIID riid, void** out) {
    if (QVE::IObject* held = items_.find(bookmark)) return held->QueryInterface(riid, out);
    com::ComPtr<Item> item = com::make<Item>();
    item->bind(qva_object(), bookmark);
    com::throw_if_failed(item->SetOwner(static_cast<QVE::IObject*>(this)));
    items_.add(item.get());
    return item->QueryInterface(riid, out);
  }

  IUnknown* object_ = nullptr;
  qva::DataSetSlot* slot_ = nullptr;
  qva::HeldObjects items_;
};

// An item of a dataset: one row of the table, by its bookmark. T is the item
// class, Itf its interface (derived from QVA::_QVA).
template <class T, class Itf, LONG Table>
class QVADataItem : public com::Object<qva::QVAPart<T, Itf>, IObjectImpl,
                                       com::SupportErrorInfo<Itf, QVE::IObject>> {
 public:
  ~QVADataItem() override { IObjectImpl::DestroyBase(); }

  void bind(IUnknown* object, const com::Variant& bookmark) {
    object_ = object;
    bookmark_ = bookmark;
  }
  QVE::IObject* qva_engine() { return this; }
  bool qva_disconnected() const { return disconnected_; }
  static REFIID qva_iid() { return iid_of<Itf>(); }
  HRESULT Disconnect() override {
    HRESULT hr = IObjectImpl::Disconnect();
    disconnected_ = true;
    return hr;
  }
  HRESULT GetObjectId(VARIANT* out) override {
    if (!out) return E_POINTER;
    VariantClear(out);
    return VariantCopy(out, &bookmark_);
  }

  // Column access through the item's row.
  HRESULT GetValue(std::wstring_view column, VARIANT* out) {
    if (!out) return E_INVALIDARG;
    return qva::entry(static_cast<T&>(*this), [&]() -> HRESULT {
      com::Variant v = row()->Fields()->Item(column)->Value();
      VariantClear(out);
      *out = v.detach();
      return S_OK;
    });
  }
  HRESULT GetLong(std::wstring_view column, LONG* out) { return converted(column, VT_I4, out); }
  HRESULT GetCurrency(std::wstring_view column, CY* out) { return converted(column, VT_CY, out); }
  HRESULT PutValue(std::wstring_view column, const VARIANT& value) {
    return qva::entry(static_cast<T&>(*this), [&]() -> HRESULT {
      HRESULT hr = qva::BeginEdit(object(), qva_iid(), qva::EditCheck::item);
      if (FAILED(hr)) return hr;
      com::Variant v;
      com::throw_if_failed(VariantCopyInd(&v, &value));
      row()->Fields()->Item(column)->Value(std::move(v));
      return S_OK;
    });
  }
  // Deletes the item's row (in memory, written at save) and leaves the dataset.
  HRESULT DeleteRow() {
    return qva::entry(static_cast<T&>(*this), [&]() -> HRESULT {
      IUnknown* owner = this->owner();
      if (!owner) return E_UNEXPECTED;
      com::ComPtr<db::Recordset> rs = row();
      rs->Delete(db::adAffectCurrent);
      rs->MoveNext();
      com::ComPtr<QVE::IObject> set;
      com::throw_if_failed(owner->QueryInterface(iid_of<QVE::IObject>(), set.put_void()));
      return set->DisconnectPeer(this);
    });
  }

 private:
  IUnknown* object() const {
    if (!object_ || !this->owner()) com::throw_error(E_UNEXPECTED, L"The item has left its dataset.");
    return object_;
  }
  com::ComPtr<db::Recordset> row() {
    com::ComPtr<db::Recordset> rs = qva::ObjectRecordset(object(), Table);
    rs->Bookmark(bookmark_);
    return rs;
  }
  template <class Out>
  HRESULT converted(std::wstring_view column, VARTYPE vt, Out* out) {
    if (!out) return E_INVALIDARG;
    return qva::entry(static_cast<T&>(*this), [&]() -> HRESULT {
      com::Variant v = row()->Fields()->Item(column)->Value(), c;
      HRESULT hr = VariantChangeType(&c, &v, 0, vt);
      if (FAILED(hr)) return hr;
      if constexpr (std::is_same_v<Out, LONG>) *out = c.lVal;
      else *out = c.cyVal;
      return S_OK;
    });
  }

  IUnknown* object_ = nullptr;
  com::Variant bookmark_;
  bool disconnected_ = false;
};
