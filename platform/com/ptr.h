// ComPtr: an owning interface pointer.
#pragma once

#include <memory>
#include <utility>

#include "platform/com/unknown.h"

namespace com {

template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  // This overload lets nullptr initialise an empty pointer without AddRef being reached.
  ComPtr(std::nullptr_t) {}
  // Takes a new reference.
  ComPtr(T* p) : p_(p) { if (p_) p_->AddRef(); }
  ComPtr(const ComPtr& o) : p_(o.p_) { if (p_) p_->AddRef(); }
  ComPtr(ComPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  ComPtr(const ComPtr<U>& o) : p_(o.get()) { if (p_) p_->AddRef(); }
  ~ComPtr() { reset(); }

  ComPtr& operator=(const ComPtr& o) {
    // The copy takes its reference before the old one is dropped, which happens when tmp dies. An
    // object kept alive only through the old one therefore survives the assignment.
    if (this != std::addressof(o)) { ComPtr tmp(o); swap(tmp); }
    return *this;
  }
  ComPtr& operator=(ComPtr&& o) noexcept {
    if (this != std::addressof(o)) { reset(); p_ = std::exchange(o.p_, nullptr); }
    return *this;
  }
  // The same order matters here: p may be the pointer already held, and releasing first could
  // destroy it.
  ComPtr& operator=(T* p) { ComPtr tmp(p); swap(tmp); return *this; }
  ComPtr& operator=(std::nullptr_t) { reset(); return *this; }

  // Takes over a reference that the caller already owns.
  static ComPtr attach(T* p) { ComPtr r; r.p_ = p; return r; }
  T* detach() { return std::exchange(p_, nullptr); }
  // The member is emptied before Release runs, so code reached from the object's destructor sees
  // an empty pointer and cannot release it twice.
  void reset() { if (T* p = std::exchange(p_, nullptr)) p->Release(); }
  void swap(ComPtr& o) noexcept { std::swap(p_, o.p_); }

  T* get() const { return p_; }
  T* operator->() const { return p_; }
  T& operator*() const { return *p_; }
  explicit operator bool() const { return p_ != nullptr; }
  // The raw pointer is borrowed: no reference is added, so it must not outlive this ComPtr unless
  // the receiver takes its own.
  operator T*() const { return p_; }

  // For out parameters: releases what is held and gives the slot.
  T** put() { reset(); return &p_; }
  void** put_void() { reset(); return reinterpret_cast<void**>(&p_); }
  T** operator&() = delete;

  // QueryInterface for another interface.
  template <class U>
  HRESULT as(ComPtr<U>* out) const {
    if (!p_) return E_POINTER;
    // put_void releases whatever out held before the query, so a failed query does not keep the
    // earlier pointer.
    return p_->QueryInterface(iid_of<U>(), out->put_void());
  }
  template <class U>
  ComPtr<U> query() const {
    ComPtr<U> r;
    if (p_) p_->QueryInterface(iid_of<U>(), r.put_void());
    return r;
  }
  HRESULT query(REFIID iid, void** out) const {
    if (!p_) return E_POINTER;
    return p_->QueryInterface(iid, out);
  }

  friend bool operator==(const ComPtr& a, const ComPtr& b) { return a.p_ == b.p_; }
  friend bool operator==(const ComPtr& a, std::nullptr_t) { return a.p_ == nullptr; }

 private:
  T* p_ = nullptr;
};

// Two pointers name one object when their IUnknowns are equal.
inline bool same_object(IUnknown* a, IUnknown* b) {
  if (!a || !b) return a == b;
  // One object may hand out different addresses for its interfaces. COM promises a stable pointer
  // only for IUnknown, so both sides are asked for it before comparing.
  ComPtr<IUnknown> ua, ub;
  a->QueryInterface(IID_IUnknown, ua.put_void());
  b->QueryInterface(IID_IUnknown, ub.put_void());
  return ua.get() == ub.get();
}

}  // namespace com
