// Small answers every single-class business object gives the same way: an
// extra interface of its own, its class id, and its object type set once for
// locks, custom fields and the audit trail alike.
#pragma once

#include "base/object/object.h"

namespace pavento {

// *ppv = the object as the first of Itfs that riid names (AddRef'd); else
// E_NOINTERFACE.
template <class... Itfs, class T>
HRESULT answer(T* self, REFIID riid, void** ppv) {
  static_assert(sizeof...(Itfs) > 0);
  const bool named = ((riid == iid_of<Itfs>() ? (*ppv = static_cast<Itfs*>(self), true) : false) || ...);
  if (!named) return E_NOINTERFACE;
  self->AddRef();
  return S_OK;
}

inline HRESULT class_id(CLSID* clsid, REFCLSID value) {
  if (!clsid) return E_POINTER;
  *clsid = value;
  return S_OK;
}

inline void set_type(CComPtxObject& o, LONG type) {
  o.SetObjectType(type);
  o.SetObjectTypeValue(type);
}

}  // namespace pavento
