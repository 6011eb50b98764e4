// Kind 2 of the model: a static face, an automation object created by ProgID
// that carries its own business object inside it.
#pragma once

#include <atomic>
#include <new>

#include "base/automation/object.h"
#include "varimo/messages.h"
#include "varimo/rtinstance.h"

// The business object embedded in a face: a whole business object with its
// own COM identity. Once its face is whole, its references count on the face,
// so a reference to the object keeps the face alive. Before that and once the
// face's destruction has begun, it keeps a count of its own that never frees
// it and never goes below zero.
template <class Biz>
class QVAComObjectStatic final : public Biz {
 public:
  ULONG AddRef() override {
    if (IUnknown* face = face_.load()) return face->AddRef();
    return ++count_;
  }
  ULONG Release() override {
    if (IUnknown* face = face_.load()) return face->Release();
    ULONG n = count_.load();
    while (n > 0 && !count_.compare_exchange_weak(n, n - 1)) {
    }
    return n > 0 ? n - 1 : 0;
  }
  // The face whose count the references go to; null for the object's own.
  void CountOn(IUnknown* face) noexcept { face_.store(face); }

 private:
  std::atomic<ULONG> count_{0};
  std::atomic<IUnknown*> face_{nullptr};
};

namespace qva {

// The shared entries of a static face after its class members (+0 to +6):
// the hook, AttachObject and ShowById of ObiektPart, then these.
template <class T, class Itf>
class StaticTailPart : public ObiektPart<T, Itf> {
 public:
  virtual HRESULT get_FlagName(BSTR* out) {
    return flag([&](IQVAObjectSupport* s) { return s->GetFlagName(out); }, false);
  }
  virtual HRESULT put_FlagName(BSTR name) {
    return flag([&](IQVAObjectSupport* s) { return s->SetFlagByName(name); }, true);
  }
  virtual HRESULT get_FlagComment(BSTR* out) {
    return flag([&](IQVAObjectSupport* s) { return s->GetFlagComment(out); }, false);
  }
  virtual HRESULT put_FlagComment(BSTR comment) {
    return flag([&](IQVAObjectSupport* s) { return s->SetFlagComment(comment); }, true);
  }
  // Loads the embedded object's record by its id (a face of the company's
  // one record takes T::kDefaultRecordId when none is given), on the data
  // provider of the face's owner, else of the running program.
  HRESULT LoadRecord(VARIANT id) {
    T& self = static_cast<T&>(*this);
    return entry(self, [&]() -> HRESULT {
      com::Variant key(id);
      if (key.vt == VT_ERROR || key.is_empty_or_null()) {
        if (T::kDefaultRecordId <= 0)
          return com::set_error_info(E_INVALIDARG, L"Należy podać identyfikator obiektu.", T::qva_iid());
        key = com::Variant(int32_t{T::kDefaultRecordId});
      }
      return Load(self, key);
    });
  }
  // A business object of the face's own class: its record is loaded into the
  // embedded object. Anything else goes to the object's own support.
  HRESULT AttachObject(IUnknown* object) override {
    T& self = static_cast<T&>(*this);
    com::ComPtr<IPersist> persist;
    com::ComPtr<IPtxDataSet> sets;
    CLSID given = GUID_NULL, own = GUID_NULL;
    com::ComPtr<IPersist> mine;
    if (object && SUCCEEDED(object->QueryInterface(iid_of<IPersist>(), persist.put_void())) && persist &&
        SUCCEEDED(persist->GetClassID(&given)) &&
        SUCCEEDED(self.qva_object()->QueryInterface(iid_of<IPersist>(), mine.put_void())) && mine &&
        SUCCEEDED(mine->GetClassID(&own)) && given == own &&
        SUCCEEDED(object->QueryInterface(IID_IPtxDataSet, sets.put_void())) && sets) {
      return entry(self, [&]() -> HRESULT {
        com::Variant key;
        HRESULT hr = sets->GetId(&key);
        if (FAILED(hr)) return hr;
        if (key.is_empty_or_null())
          return com::set_error_info(E_INVALIDARG, L"Dołączany obiekt nie jest zapisany.", T::qva_iid());
        return Load(self, key);
      });
    }
    return ObiektPart<T, Itf>::AttachObject(object);
  }

 protected:
  ~StaticTailPart() = default;

 private:
  static HRESULT Load(T& self, const com::Variant& key) {
    com::ComPtr<IUnknown> provider = chain_instance(self.qva_engine());
    if (!provider) {
      com::ComPtr<IPtxInstance> running = CRtInstance::GetInstance();
      if (running) provider = com::ComPtr<IUnknown>(static_cast<IUnknown*>(running.get()));
    }
    if (!provider) return com::set_error_info(E_UNEXPECTED, L"Brak instancji programu.", T::qva_iid());
    ObjectRef obj(self.qva_object());
    if (!obj.item) return E_NOTIMPL;
    com::take_error_description();
    const HRESULT hr = obj.item->Load(provider.get(), key);
    if (FAILED(hr)) {
      std::wstring why = com::take_error_description();
      return com::set_error_info(hr, why.empty() ? varimo::message_text(hr) : why, T::qva_iid());
    }
    return S_OK;
  }

  template <class F>
  HRESULT flag(F&& fn, bool write) {
    T& self = static_cast<T&>(*this);
    return entry(self, [&]() -> HRESULT {
      IUnknown* object = self.qva_object();
      if (write) {
        HRESULT hr = qva::BeginEdit(object, T::qva_iid(), EditCheck::face);
        if (FAILED(hr)) return hr;
      }
      ObjectRef obj(object);
      if (!obj.support) return E_NOTIMPL;
      return ReportOwn(T::qva_iid(), fn(obj.support.get()));
    });
  }
};

template <class T>
Members<T> StaticTailMembers() {
  using P = ObiektPart<T, typename T::qva_interface>;
  using S = StaticTailPart<T, typename T::qva_interface>;
  return {
      member<T>(L"DolaczObiekt", 0x101, method, &P::AttachObject),
      member<T>(L"PokazWgId", 0x102, method, &P::ShowById),
      member<T>(L"NazwaFlagi", 0x103, get, &S::get_FlagName),
      member<T>(L"NazwaFlagi", 0x103, put, &S::put_FlagName),
      member<T>(L"KomentarzFlagi", 0x105, get, &S::get_FlagComment),
      member<T>(L"KomentarzFlagi", 0x105, put, &S::put_FlagComment),
      member<T>(L"Wczytaj", 0x107, method, &S::LoadRecord, 1),
  };
}

// A face on its own: the embedded object counts on it while it is whole.
template <class T>
class StandaloneObject final : public T {
 public:
  StandaloneObject() { this->CountObjectOnFace(true); }
  ~StandaloneObject() override { this->CountObjectOnFace(false); }
};

// A face held inside an aggregate: its IUnknown entries go to the outer object
// (so a face that can be aggregated is not final), and so do its object's.
template <class T>
class ContainedObject final : public T {
 public:
  explicit ContainedObject(IUnknown* outer) : outer_(outer) { this->CountObjectOnFace(true); }
  ~ContainedObject() override { this->CountObjectOnFace(false); }
  HRESULT QueryInterface(REFIID riid, void** ppv) override { return outer_->QueryInterface(riid, ppv); }
  ULONG AddRef() override { return outer_->AddRef(); }
  ULONG Release() override { return outer_->Release(); }
  HRESULT InnerQueryInterface(REFIID riid, void** ppv) { return T::QueryInterface(riid, ppv); }

 private:
  IUnknown* outer_;
};

// The aggregate of a face: the inner IUnknown the outer object holds.
template <class T>
class AggObject final : public IUnknown {
 public:
  explicit AggObject(IUnknown* outer) : contained_(outer) {}
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown) {
      *ppv = static_cast<IUnknown*>(this);
      AddRef();
      return S_OK;
    }
    return contained_.InnerQueryInterface(riid, ppv);
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
  }

 private:
  ~AggObject() = default;
  ContainedObject<T> contained_;
  std::atomic<ULONG> refs_{0};
};

// The creator of a static face: E_POINTER for a null out; with an outer
// object an aggregate when the face can be aggregated, else
// CLASS_E_NOAGGREGATION; the requested interface, the new face destroyed
// when it has not.
template <class T>
HRESULT CreateStaticFace(IUnknown* outer, REFIID riid, void** ppv, bool aggregatable) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (outer && !aggregatable) return CLASS_E_NOAGGREGATION;
  if (outer && riid != IID_IUnknown) return CLASS_E_NOAGGREGATION;
  return com::guard([&]() -> HRESULT {
    IUnknown* made;
    if (outer) made = new (std::nothrow) AggObject<T>(outer);
    else made = static_cast<IUnknown*>(static_cast<IObjectImpl*>(new (std::nothrow) StandaloneObject<T>()));
    if (!made) return E_OUTOFMEMORY;
    made->AddRef();
    HRESULT hr = made->QueryInterface(riid, ppv);
    made->Release();
    if (FAILED(hr)) *ppv = nullptr;
    return hr;
  });
}

}  // namespace qva

template <class T, class Itf>
struct com::interface_parent<qva::StaticTailPart<T, Itf>> {
  using type = typename com::interface_parent<Itf>::type;
};
template <class T, class Itf>
struct iid_traits<qva::StaticTailPart<T, Itf>> : iid_traits<Itf> {};

// Kind 2: a static face over the business class Biz with the main interface
// Itf (derived from QVA::_QVA; a face answers QVA::_Obiekt when T says
// kAnswersObiekt). Its QVA::_Obiekt operations always work on the embedded
// object. QVA::Obiekt2 is carried but not answered.
template <class T, class Itf, class Biz>
class _ObiektImpl : public com::Object<qva::StaticTailPart<T, Itf>, IObjectImpl,
                                       com::SupportErrorInfo<Itf, QVE::IObject>, qva::Obiekt2Part<T>> {
 public:
  using qva_interface = Itf;
  static constexpr bool kStaticFace = true;
  // The record a face loads when a script names none (<= 0: it must name one).
  static constexpr LONG kDefaultRecordId = 1;

  _ObiektImpl() : m_pObject(&object_) {}
  ~_ObiektImpl() override {
    try {
      qva::ObjectRef obj(qva_object());
      if (obj.holds_lock()) obj.item->CancelEdit();
    } catch (const com::com_error&) {
    }
    IObjectImpl::DestroyBase();
  }

  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (riid == iid_of<QVA::Obiekt2>() || (riid == iid_of<QVA::_Obiekt>() && !answers_obiekt())) {
      if (ppv) *ppv = nullptr;
      return E_NOINTERFACE;
    }
    return _ObiektImpl::Object::QueryInterface(riid, ppv);
  }

  IUnknown* qva_object() { return qva::item_of(m_pObject); }
  QVE::IObject* qva_engine() { return this; }
  bool qva_disconnected() const { return disconnected_; }
  static REFIID qva_iid() { return iid_of<Itf>(); }
  HRESULT qva_tabs(QVA::Zakladki**) { return E_NOTIMPL; }
  HRESULT qva_controls(QVA::Kontrolki**) { return E_NOTIMPL; }
  HRESULT Disconnect() override {
    HRESULT hr = IObjectImpl::Disconnect();
    disconnected_ = true;
    return hr;
  }
  // The embedded object's own IUnknown; the reference keeps the face alive.
  HRESULT GetObjectUnknown(IUnknown** out) override {
    if (!out) return E_POINTER;
    return qva_object()->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(out));
  }
  HRESULT GetObjectId(VARIANT* out) override {
    if (!out) return E_POINTER;
    LONG id = 0;
    HRESULT hr = this->get_Id(&id);
    if (FAILED(hr)) return hr;
    VariantClear(out);
    *out = com::Variant(static_cast<int32_t>(id)).detach();
    return S_OK;
  }

  HRESULT BeginEdit() { return qva::BeginEdit(qva_object(), qva_iid(), qva::EditCheck::face); }
  HRESULT GetFieldValue(LONG table, std::wstring_view column, VARIANT* out) {
    return qva::GetFieldValue(qva_object(), table, column, out);
  }
  HRESULT PutFieldValue(LONG table, std::wstring_view column, const VARIANT& value) {
    return qva::PutFieldValue(qva_object(), table, column, value);
  }
  HRESULT GetLong(LONG table, std::wstring_view column, LONG* out) { return typed(table, column, VT_I4, out); }
  HRESULT GetBool(LONG table, std::wstring_view column, VARIANT_BOOL* out) { return typed(table, column, VT_BOOL, out); }
  HRESULT GetCurrency(LONG table, std::wstring_view column, CY* out) { return typed(table, column, VT_CY, out); }
  HRESULT GetString(LONG table, std::wstring_view column, BSTR* out) { return typed(table, column, VT_BSTR, out); }
  HRESULT PutLong(LONG table, std::wstring_view column, LONG value) { return typed_put(table, column, com::Variant(static_cast<int32_t>(value))); }
  HRESULT PutCurrency(LONG table, std::wstring_view column, CY value) { return typed_put(table, column, com::Variant(value)); }
  // A VT_I2 carrying the VARIANT_BOOL as given; the column's type decides what is stored.
  HRESULT PutBool(LONG table, std::wstring_view column, VARIANT_BOOL value) { return typed_put(table, column, com::Variant(static_cast<int16_t>(value))); }
  HRESULT PutString(LONG table, std::wstring_view column, BSTR value) {
    com::Variant v(com::Bstr(value).view());
    if (value && !v.bstrVal) return E_OUTOFMEMORY;
    return typed_put(table, column, v);
  }
  HRESULT ReportError(const CLSID* source, HRESULT hr) { return qva::ReportError(qva_iid(), source, hr); }

 protected:
  Biz* const m_pObject;

  // A face without an owner (one a script made by ProgID) answers the host
  // window, instance and application from its object's data provider, once
  // the object is loaded through it; E_POINTER before.
  HRESULT AnswerOwnerQuery(int slot, IUnknown** out) override {
    return qva::AnswerFromProvider(qva_object(), slot, out);
  }

  // Called by the wrapper a face is made as: on once the face is whole, off
  // as its destruction begins (references taken then must not end it again).
  void CountObjectOnFace(bool on) noexcept {
    object_.CountOn(on ? static_cast<IUnknown*>(static_cast<IObjectImpl*>(this)) : nullptr);
  }

 private:
  static constexpr bool answers_obiekt() {
    if constexpr (requires { T::kAnswersObiekt; }) return T::kAnswersObiekt;
    else return false;
  }
  template <class Out>
  HRESULT typed(LONG table, std::wstring_view column, VARTYPE vt, Out* out) {
    return qva::typed_field(static_cast<T&>(*this), table, column, vt, out);
  }
  // Begin edit, the column-lock check, then the write. A locked column is a
  // refused write: its code comes with error information.
  HRESULT typed_put(LONG table, std::wstring_view column, const com::Variant& value) {
    return qva::entry(static_cast<T&>(*this), [&]() -> HRESULT {
      HRESULT hr = BeginEdit();
      if (FAILED(hr)) return hr;
      qva::ObjectRef obj(qva_object());
      if (obj.support) {
        LONG flags = 0, locked = 0;
        com::throw_if_failed(obj.support->IsFieldLocked(com::Bstr(column), &flags, &locked));
        if (locked) return qva::ReportError(qva_iid(), nullptr, qva::QVA_E_FIELDLOCKED);
      }
      return qva::PutFieldValue(qva_object(), table, column, value);
    });
  }

  QVAComObjectStatic<Biz> object_;
  bool disconnected_ = false;
};
