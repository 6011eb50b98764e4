// Implementation helpers for objects: IUnknown over a list of interfaces,
// creation without aggregation, ISupportErrorInfo and a class factory.
//
//   class Counter : public com::Object<ICounter, com::SupportErrorInfo<ICounter>> { ... };
//   com::ComPtr<Counter> c = com::make<Counter>(args...);
//
// QueryInterface answers every listed interface and the interfaces each one
// derives from (see interface_parent), IUnknown through the first one.
#pragma once

#include <atomic>
#include <new>
#include <tuple>
#include <type_traits>
#include <utility>

#include "platform/com/error.h"
#include "platform/com/ptr.h"
#include "platform/com/unknown.h"

namespace com {

// The interface an interface derives from, for QueryInterface. Interfaces
// derived from IDispatch are found by themselves; others specialise this.
template <class T>
struct interface_parent {
  using type = std::conditional_t<std::is_base_of_v<IDispatch, T> && !std::is_same_v<T, IDispatch>,
                                  IDispatch, IUnknown>;
};
template <>
struct interface_parent<IStream> {
  using type = ISequentialStream;
};
#define PAVENTO_INTERFACE_PARENT(Itf, Parent) \
  template <>                                 \
  struct com::interface_parent<Itf> {         \
    using type = Parent;                      \
  }

// Live objects and server locks of the shared object this header is compiled
// into (hidden visibility gives each module its own counters).
inline std::atomic<long>& object_count() {
  static std::atomic<long> n{0};
  return n;
}
inline std::atomic<long>& lock_count() {
  static std::atomic<long> n{0};
  return n;
}
inline bool can_unload() { return object_count().load() == 0 && lock_count().load() == 0; }

namespace detail {
template <class Itf, class Self>
bool find_interface(Self* self, REFIID riid, void** ppv) {
  if (riid == iid_of<Itf>()) {
    *ppv = static_cast<Itf*>(self);
    return true;
  }
  using Parent = typename interface_parent<Itf>::type;
  if constexpr (!std::is_same_v<Parent, IUnknown>) {
    if (find_interface<Parent>(static_cast<Itf*>(self), riid, ppv)) return true;
  }
  return false;
}
}  // namespace detail

// The reference-counted base of an object that implements Itfs.
template <class... Itfs>
class Object : public Itfs... {
  static_assert(sizeof...(Itfs) > 0);
  using First = std::tuple_element_t<0, std::tuple<Itfs...>>;

 public:
  Object() { ++object_count(); }
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object() { --object_count(); }

  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (riid == IID_IUnknown) {
      *ppv = static_cast<IUnknown*>(static_cast<First*>(this));
    } else if (!(detail::find_interface<Itfs>(this, riid, ppv) || ...)) {
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }
  ULONG Release() override {
    ULONG n = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (n == 0) delete this;
    return n;
  }

  // This object's IUnknown, for identity comparisons and aggregation checks.
  IUnknown* unknown() { return static_cast<IUnknown*>(static_cast<First*>(this)); }

 private:
  std::atomic<ULONG> refs_{0};
};

// Makes an object and holds the first reference.
template <class T, class... Args>
ComPtr<T> make(Args&&... args) {
  return ComPtr<T>(new T(std::forward<Args>(args)...));
}

// The creator of a class that refuses aggregation: makes a T and asks it for riid.
template <class T, class... Args>
HRESULT create_instance(IUnknown* outer, REFIID riid, void** ppv, Args&&... args) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (outer) return CLASS_E_NOAGGREGATION;
  return guard([&]() -> HRESULT {
    ComPtr<T> obj = make<T>(std::forward<Args>(args)...);
    return obj->QueryInterface(riid, ppv);
  });
}

// ISupportErrorInfo answering S_OK for the listed interfaces, S_FALSE otherwise.
template <class... Itfs>
class SupportErrorInfo : public ISupportErrorInfo {
 public:
  HRESULT InterfaceSupportsErrorInfo(REFIID riid) override {
    return ((riid == iid_of<Itfs>()) || ...) ? S_OK : S_FALSE;
  }

 protected:
  ~SupportErrorInfo() = default;
};

// A class factory that creates T (default-constructed) without aggregation.
template <class T>
class ClassFactory : public Object<IClassFactory> {
 public:
  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    return create_instance<T>(outer, riid, ppv);
  }
  HRESULT LockServer(BOOL lock) override {
    if (lock) ++lock_count();
    else --lock_count();
    return S_OK;
  }
};

}  // namespace com

template <class... Itfs>
struct iid_traits<com::SupportErrorInfo<Itfs...>> : iid_traits<ISupportErrorInfo> {};
