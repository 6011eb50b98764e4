/*
 * Keeps the link from an object to its owner and passes host queries up the chain of owners.
 * SetOwner makes or clears the link, called directly or through the owner's ConnectPeer and
 * DisconnectPeer. The fields owner_ and counted_ change together, since counted_ decides whether a
 * reference must be given back.
 */
#include "base/service/objectimpl.h"

#include <utility>

using com::ComPtr;

// Finds nothing to do when the derived destructor has already called DestroyBase.
IObjectImpl::~IObjectImpl() { DestroyBase(); }

HRESULT IObjectImpl::SetOwner(IUnknown* owner) {
  bool counted = owner && !SharesLifetime(owner);
  // The new owner is referenced before the old one is released, so setting the same owner again
  // cannot end it in between. Both fields are updated before that Release, which may run the old
  // owner's destructor.
  if (counted) owner->AddRef();
  IUnknown* old = std::exchange(owner_, owner);
  bool old_counted = std::exchange(counted_, counted);
  if (old && old_counted) old->Release();
  return S_OK;
}

HRESULT IObjectImpl::ConnectPeer(QVE::IObject* peer) {
  if (!peer) return E_POINTER;
  return peer->SetOwner(static_cast<QVE::IObject*>(this));
}

HRESULT IObjectImpl::DisconnectPeer(QVE::IObject* peer) {
  if (!peer) return E_POINTER;
  return peer->SetOwner(nullptr);
}

HRESULT IObjectImpl::Disconnect() {
  if (owner_) {
    ComPtr<QVE::IObject> owner;
    // The owner lets go of this object inside the call; the local reference
    // keeps the owner alive until the call has returned.
    if (owner_->QueryInterface(iid_of<QVE::IObject>(), owner.put_void()) == S_OK)
      owner->DisconnectPeer(static_cast<QVE::IObject*>(this));
  }
  CoDisconnectObject(static_cast<QVE::IObject*>(this), 0);
  return S_OK;
}

// Each owner repeats this step with its own owner, so a query from a leaf climbs until an object
// without an owner answers through AnswerOwnerQuery.
HRESULT IObjectImpl::ForwardToOwner(int slot, IUnknown** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!owner_) return AnswerOwnerQuery(slot, out);
  ComPtr<QVE::IObject> owner;
  HRESULT hr = owner_->QueryInterface(iid_of<QVE::IObject>(), owner.put_void());
  if (FAILED(hr)) return hr;
  switch (slot) {
    case 7: return owner->GetHostWindow(out);
    case 8: return owner->GetHostInstance(out);
    default: return owner->GetApplication(out);
  }
}

HRESULT IObjectImpl::GetHostWindow(IUnknown** out) { return ForwardToOwner(7, out); }
HRESULT IObjectImpl::GetHostInstance(IUnknown** out) { return ForwardToOwner(8, out); }
HRESULT IObjectImpl::GetApplication(IUnknown** out) { return ForwardToOwner(9, out); }

HRESULT IObjectImpl::GetOwnerObject(QVE::IObject** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!owner_) return E_UNEXPECTED;
  return owner_->QueryInterface(iid_of<QVE::IObject>(), reinterpret_cast<void**>(out));
}

HRESULT IObjectImpl::GetObjectUnknown(IUnknown** out) {
  if (out) *out = nullptr;
  return E_NOTIMPL;
}

HRESULT IObjectImpl::GetObjectId(VARIANT* out) {
  if (!out) return E_POINTER;
  // Frees what the caller's VARIANT held, so it must come in initialised.
  VariantClear(out);
  out->vt = VT_I4;
  out->lVal = -1;
  return S_OK;
}

HRESULT IObjectImpl::Slot13Reserved() { return E_NOTIMPL; }

HRESULT IObjectImpl::AnswerOwnerQuery(int, IUnknown** out) {
  if (out) *out = nullptr;
  return E_POINTER;
}

bool IObjectImpl::SharesLifetime(IUnknown*) const { return false; }

void IObjectImpl::DestroyBase() noexcept {
  // The fields are emptied first: when the owner's DisconnectPeer calls SetOwner(nullptr) back, it
  // finds no owner and releases nothing, which leaves the one Release to the end of this method.
  IUnknown* owner = std::exchange(owner_, nullptr);
  bool counted = std::exchange(counted_, false);
  // An owner of the same lifetime is ending with this object: not told.
  if (!owner || !counted) return;
  ComPtr<QVE::IObject> engine;
  if (owner->QueryInterface(iid_of<QVE::IObject>(), engine.put_void()) == S_OK)
    engine->DisconnectPeer(static_cast<QVE::IObject*>(this));
  engine.reset();
  owner->Release();
}
