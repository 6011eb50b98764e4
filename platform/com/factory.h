// What the class factories share: IUnknown over IClassFactory, the making of
// a factory, and the edge that keeps exceptions inside a module. A factory is
// not a live object of its module (com::object_count), so that a cached one
// does not keep the module loaded.
#pragma once

#include <atomic>
#include <new>
#include <utility>

#include "platform/com/unknown.h"

namespace com {

// Runs an export's or a factory's body; nothing is thrown out of a module.
template <class F>
HRESULT module_entry(F&& fn) noexcept {
  try {
    return fn();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

// The IUnknown of a class factory: answers IUnknown and IClassFactory and is
// made holding its first reference.
class FactoryBase : public IClassFactory {
 public:
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IClassFactory) {
      *ppv = static_cast<IClassFactory*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
  }

  // Makes a Factory over args and queries it for riid.
  template <class Factory, class... Args>
  static HRESULT make_factory(REFIID riid, void** ppv, Args&&... args) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    auto* f = new (std::nothrow) Factory(std::forward<Args>(args)...);
    if (!f) return E_OUTOFMEMORY;
    HRESULT hr = f->QueryInterface(riid, ppv);
    f->Release();
    return hr;
  }

 protected:
  FactoryBase() = default;
  FactoryBase(const FactoryBase&) = delete;
  FactoryBase& operator=(const FactoryBase&) = delete;
  virtual ~FactoryBase() = default;

 private:
  std::atomic<ULONG> refs_{1};
};

}  // namespace com
