// IObjectImpl: the QVE::IObject part of an automation object, for
// com::Object's interface list:
//
//   class CQVAFoo : public com::Object<com::Dispatch<CQVAFoo, QVA::Foo>, IObjectImpl, ...> {
//    public:
//     ~CQVAFoo() { DestroyBase(); }
//   };
//
// The owner is held with a reference, except an owner that shares this
// object's lifetime (the other half of its component, see component.h),
// which is held without one so that no cycle keeps the pair alive.
#pragma once

#include "base/service/qve.h"
#include "platform/com/api.h"
#include "platform/com/ptr.h"

class IObjectImpl : public QVE::IObject {
 public:
  HRESULT SetOwner(IUnknown* owner) override;
  HRESULT ConnectPeer(QVE::IObject* peer) override;
  HRESULT DisconnectPeer(QVE::IObject* peer) override;
  HRESULT Disconnect() override;
  HRESULT GetHostWindow(IUnknown** out) override;
  HRESULT GetHostInstance(IUnknown** out) override;
  HRESULT GetApplication(IUnknown** out) override;
  HRESULT GetOwnerObject(QVE::IObject** out) override;
  HRESULT GetObjectUnknown(IUnknown** out) override;
  HRESULT GetObjectId(VARIANT* out) override;
  HRESULT Slot13Reserved() override;

  // Tells the owner that this object ends (its DisconnectPeer with this) and
  // lets it go. Called by the destructor of every automation class while the
  // object is still whole; the owner may then only compare the pointer or
  // call SetOwner on it. Repeated calls do nothing.
  void DestroyBase() noexcept;

  // The owner, not referenced; null when there is none.
  IUnknown* owner() const noexcept { return owner_; }

 protected:
  IObjectImpl() = default;
  IObjectImpl(const IObjectImpl&) = delete;
  IObjectImpl& operator=(const IObjectImpl&) = delete;
  ~IObjectImpl() override;

  // Slots 7, 8 and 9 without an owner: the answer of the topmost owner
  // (slot is 7, 8 or 9). E_POINTER unless the class answers from the host.
  virtual HRESULT AnswerOwnerQuery(int slot, IUnknown** out);
  // Whether candidate is an object that lives exactly as long as this one.
  virtual bool SharesLifetime(IUnknown* candidate) const;

 private:
  HRESULT ForwardToOwner(int slot, IUnknown** out);

  IUnknown* owner_ = nullptr;
  bool counted_ = false;  // owner_ holds a reference
};

template <>
struct iid_traits<IObjectImpl> : iid_traits<QVE::IObject> {};
