// The life-cycle answers a host stand-in object gives where it keeps no
// state of its own: no copy, no delete, options taken and ignored, no kept
// text. A stand-in derives from this in place of com::Object and writes only
// what it really does.
#pragma once

#include "host/itf/item.h"
#include "platform/com/object.h"

namespace host {

template <class... Itfs>
class StandInItem : public com::Object<Itfs...> {
 public:
  HRESULT CopyAsNew(IUnknown*, VARIANT) override { return E_NOTIMPL; }
  HRESULT Delete(IUnknown*, VARIANT) override { return E_NOTIMPL; }
  HRESULT CanDelete() override { return S_FALSE; }
  HRESULT SetOwnTransaction(LONG) override { return S_OK; }
  HRESULT SetFollowUpUpdates(LONG) override { return S_OK; }
  HRESULT SetLoadOption(LONG) override { return S_OK; }
  HRESULT GetKeptText(BSTR* text) override {
    if (!text) return E_POINTER;
    *text = nullptr;
    return S_OK;
  }
};

}  // namespace host
