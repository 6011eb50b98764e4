// The two-object component: a host-facing business object or list service T
// and its automation object A, each a COM object with its own class factory,
// CLSID and ProgID. Whichever is created first is the outer part and embeds
// the other as its inner part:
//
//   _Ox2PtxComponentOuter<T, A>  is a T, embeds _Ox2QVAComponentInner<T, A> (an A)
//   _Ox2QVAComponentOuter<T, A>  is an A, embeds _Ox2PtxComponentInner<T, A> (a T)
//
// Each half keeps its own identity: QueryInterface answers the half's own
// interfaces only, and IUnknown is the half's own. The pair has one reference
// count: a reference to either half keeps both alive, and the pair is
// destroyed when the last one goes. The halves reach each other through plain
// pointers (ox2::Half), never through references, so nothing inside the pair
// keeps it alive. A is an automation object (it derives from IObjectImpl); its
// QVE::IObject slot 11 gives T's IUnknown, and an owner set on it that is T is
// held without a reference.
//
// A business object or list service becomes a component with
//
//   class CCoFoo : public com::Object<IFoo, ...>, public ox2::Half<CQVAFoo> { ... };
//   class CQVAFoo : public com::Object<com::Dispatch<CQVAFoo, QVA::Foo>, IObjectImpl, ...>,
//                   public ox2::Half<CCoFoo> { ... };
//   // object map entries:
//   {.clsid = CLSID_CoFoo, ..., .create = &_Ox2PtxClassFactory<CCoFoo, CQVAFoo>::create,
//    .factory = &_Ox2PtxClassFactory<CCoFoo, CQVAFoo>::make},
//   {.clsid = CLSID_QVAFoo, ..., .create = &_Ox2QVAClassFactory<CCoFoo, CQVAFoo>::create,
//    .factory = &_Ox2QVAClassFactory<CCoFoo, CQVAFoo>::make},
//
// Both classes are default-constructible; T's and A's destructors may use the
// partner (A is destroyed first, then T, whichever was outer). Aggregation is
// refused with CLASS_E_NOAGGREGATION. Each outer part holds a lock on the
// module while it lives. A T deriving from ox2::AutomationPart (every list
// service does) can hand out A as a COM object without naming its class.
#pragma once

#include <atomic>
#include <new>
#include <type_traits>

#include "base/service/objectimpl.h"
#include "platform/com/error.h"
#include "platform/com/module.h"
#include "platform/com/object.h"

namespace ox2 {

namespace detail {
struct Link;
}

// Base of a half that wants to reach the other half of its component.
template <class Partner>
class Half {
 public:
  // The other half; null when the object was made on its own.
  Partner* partner() const noexcept { return partner_; }

 protected:
  Half() = default;
  ~Half() = default;

 private:
  friend struct detail::Link;
  Partner* partner_ = nullptr;
};

// Base of a host-facing half that hands out its automation half without
// knowing its class (a list service's IPtxService slot 4).
class AutomationPart {
 public:
  // The automation half (a reference for the caller; it keeps the pair
  // alive); null when the object was made on its own.
  com::ComPtr<IUnknown> automation_part() const {
    com::ComPtr<IUnknown> u;
    if (part_) part_->QueryInterface(IID_IUnknown, u.put_void());
    return u;
  }

 protected:
  AutomationPart() = default;
  ~AutomationPart() = default;

 private:
  friend struct detail::Link;
  QVE::IObject* part_ = nullptr;  // not referenced: the same pair
};

namespace detail {

struct Link {
  template <class Self, class Partner>
  static void set(Self& self, Partner* partner) {
    if constexpr (std::is_base_of_v<Half<Partner>, Self>) static_cast<Half<Partner>&>(self).partner_ = partner;
    if constexpr (std::is_base_of_v<AutomationPart, Self> && std::is_base_of_v<IObjectImpl, Partner>)
      static_cast<AutomationPart&>(self).part_ = static_cast<IObjectImpl*>(partner);
  }
};

// The reference count of a pair, kept by its outer part.
class PairCount {
 public:
  PairCount() { ++com::lock_count(); }
  PairCount(const PairCount&) = delete;
  PairCount& operator=(const PairCount&) = delete;

  ULONG add_ref() noexcept { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }
  ULONG release() noexcept {
    ULONG n = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    // References taken and dropped while the pair is being destroyed (an
    // owner told of the end) do not destroy it again.
    if (n == 0 && !destroying_.exchange(true)) destroy_pair();
    return n;
  }

 protected:
  virtual ~PairCount() { --com::lock_count(); }
  virtual void destroy_pair() noexcept = 0;

 private:
  std::atomic<ULONG> refs_{0};
  std::atomic<bool> destroying_{false};
};

// Lets the owner of an automation half go before the pair is destroyed, while
// both halves are whole.
template <class X>
void break_links(X& half) noexcept {
  if constexpr (std::is_base_of_v<IObjectImpl, X>) half.DestroyBase();
}

// Whether candidate is the same COM object as half.
template <class X>
bool same_identity(IUnknown* candidate, X& half) {
  if (!candidate) return false;
  com::ComPtr<IUnknown> a, b;
  candidate->QueryInterface(IID_IUnknown, a.put_void());
  half.QueryInterface(IID_IUnknown, b.put_void());
  return a && a.get() == b.get();
}

template <class T, class A>
void check_halves() {
  static_assert(std::is_base_of_v<IObjectImpl, A>, "the automation half carries IObjectImpl");
  static_assert(std::is_default_constructible_v<T> && std::is_default_constructible_v<A>);
}

}  // namespace detail
}  // namespace ox2

// The automation half as the inner part of a component whose outer part is T.
template <class T, class A>
class _Ox2QVAComponentInner final : public A {
 public:
  explicit _Ox2QVAComponentInner(ox2::detail::PairCount& pair) : pair_(pair) {}

  ULONG AddRef() override { return pair_.add_ref(); }
  ULONG Release() override { return pair_.release(); }

  // Slot 11: the business object of the component.
  HRESULT GetObjectUnknown(IUnknown** out) override {
    if (!out) return E_POINTER;
    return ox2_object_->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(out));
  }

 protected:
  bool SharesLifetime(IUnknown* candidate) const override {
    return ox2::detail::same_identity(candidate, *ox2_object_);
  }

 private:
  template <class, class>
  friend class _Ox2PtxComponentOuter;
  ox2::detail::PairCount& pair_;
  T* ox2_object_ = nullptr;
};

// The business object or list service as the inner part of a component whose
// outer part is its automation half A.
template <class T, class A>
class _Ox2PtxComponentInner final : public T {
 public:
  explicit _Ox2PtxComponentInner(ox2::detail::PairCount& pair) : pair_(pair) {}

  ULONG AddRef() override { return pair_.add_ref(); }
  ULONG Release() override { return pair_.release(); }

 private:
  ox2::detail::PairCount& pair_;
};

// The business object or list service as the outer part: created by
// _Ox2PtxClassFactory, embeds its automation half.
template <class T, class A>
class _Ox2PtxComponentOuter final : private ox2::detail::PairCount, public T {
 public:
  _Ox2PtxComponentOuter() : face_(static_cast<ox2::detail::PairCount&>(*this)) {
    ox2::detail::check_halves<T, A>();
    face_.ox2_object_ = this;
    ox2::detail::Link::set<T, A>(*this, &face_);
    ox2::detail::Link::set<A, T>(face_, this);
  }

  ULONG AddRef() override { return add_ref(); }
  ULONG Release() override { return release(); }

 private:
  void destroy_pair() noexcept override {
    ox2::detail::break_links(face_);
    ox2::detail::break_links<T>(*this);
    delete this;
  }

  // Destroyed before T.
  _Ox2QVAComponentInner<T, A> face_;
};

namespace ox2::detail {
// Holds the business half of a face-outer component; a base placed before A,
// so that A is destroyed first.
template <class T, class A>
struct PtxSlot {
  explicit PtxSlot(PairCount& pair) : ox2_object_(pair) {}
  _Ox2PtxComponentInner<T, A> ox2_object_;
};
}  // namespace ox2::detail

// The automation half as the outer part: created by _Ox2QVAClassFactory,
// embeds the business object or list service.
template <class T, class A>
class _Ox2QVAComponentOuter final : private ox2::detail::PairCount,
                                    private ox2::detail::PtxSlot<T, A>,
                                    public A {
  using Slot = ox2::detail::PtxSlot<T, A>;

 public:
  _Ox2QVAComponentOuter() : Slot(static_cast<ox2::detail::PairCount&>(*this)) {
    ox2::detail::check_halves<T, A>();
    ox2::detail::Link::set<T, A>(this->ox2_object_, this);
    ox2::detail::Link::set<A, T>(*this, &this->ox2_object_);
  }

  ULONG AddRef() override { return add_ref(); }
  ULONG Release() override { return release(); }

  // Slot 11: the business object of the component.
  HRESULT GetObjectUnknown(IUnknown** out) override {
    if (!out) return E_POINTER;
    return this->ox2_object_.QueryInterface(IID_IUnknown, reinterpret_cast<void**>(out));
  }

 protected:
  bool SharesLifetime(IUnknown* candidate) const override {
    return ox2::detail::same_identity(candidate, const_cast<_Ox2PtxComponentInner<T, A>&>(this->ox2_object_));
  }

 private:
  void destroy_pair() noexcept override {
    ox2::detail::break_links<A>(*this);
    ox2::detail::break_links<T>(this->ox2_object_);
    delete this;
  }
};

namespace ox2::detail {

// The class factory of one half: builds the outer part over T and A, asks it
// for the interface and lets it go again when that fails.
template <class Outer>
struct ComponentFactory {
  // The creator of the object map entry.
  static HRESULT create(IUnknown* outer, REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    return com::guard([&]() -> HRESULT {
      auto* obj = new (std::nothrow) Outer();
      if (!obj) return E_OUTOFMEMORY;
      obj->AddRef();
      HRESULT hr = obj->QueryInterface(riid, ppv);
      obj->Release();  // the last reference when the query failed
      if (FAILED(hr)) *ppv = nullptr;
      return hr;
    });
  }

  // The factory maker of the object map entry: the module's plain factory
  // over create (the entry's creator is not used).
  static HRESULT make(com::CreateFn, REFIID riid, void** ppv) { return com::ModuleFactory::make(&create, riid, ppv); }
};

}  // namespace ox2::detail

// The class factory of the host-facing half (creates the T-outer component).
template <class T, class A>
using _Ox2PtxClassFactory = ox2::detail::ComponentFactory<_Ox2PtxComponentOuter<T, A>>;
// The class factory of the automation half (creates the A-outer component).
template <class T, class A>
using _Ox2QVAClassFactory = ox2::detail::ComponentFactory<_Ox2QVAComponentOuter<T, A>>;
