// Test helpers: a message object as the module makes it, and a list service
// as the message sees it (only its class id).
#pragma once

#include "nimbex/sms/messages/sms.h"
#include "platform/com/object.h"

namespace nimbex::testing {

struct Msg {
  Msg() : o(new CPtxComObject<CCoSMS>()) { o->AddRef(); }
  ~Msg() { o->Release(); }
  Msg(const Msg&) = delete;
  Msg& operator=(const Msg&) = delete;
  IPtxItem* item() { return o->GetItem(); }
  ISMS* sms() { return static_cast<ISMS*>(o); }
  CCoSMS* o;
};

class ListServiceStub final : public com::Object<IPersist> {
 public:
  explicit ListServiceStub(const CLSID& clsid) : clsid_(clsid) {}
  HRESULT GetClassID(CLSID* clsid) override {
    *clsid = clsid_;
    return S_OK;
  }

 private:
  CLSID clsid_;
};

}  // namespace nimbex::testing
