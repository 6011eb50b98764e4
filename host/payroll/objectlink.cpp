/*
 * Keeps one provider object and its kind, and serves them through two interfaces of the same
 * instance: Link stores the pair, GetLinked gives it back. Before the first Link, GetLinked
 * succeeds with kind 0 and a null object.
 */
#include "host/payroll/objectlink.h"

#include "host/payroll/calls.h"
#include "platform/com/object.h"

namespace host::payroll {

namespace {

class ObjectLink final : public com::Object<IHostObjectLink, IHostLinkedObject> {
 public:
  HRESULT Link(IUnknown* providerObject, LONG kind) override {
    return run_call(CLSID_HostObjectLink, iid_of<IHostObjectLink>(), 3,
                    args({providerObject ? L"object" : L"null", arg(kind)}), [&](std::wstring&) -> HRESULT {
                      object_ = providerObject;
                      kind_ = kind;
                      return S_OK;
                    });
  }
  HRESULT GetLinked(LONG* kind, IUnknown** providerObject) override {
    if (!kind || !providerObject) return E_POINTER;
    *kind = kind_;
    *providerObject = object_.get();
    // The caller gets a reference of its own to release; with nothing linked there is none to add.
    if (*providerObject) (*providerObject)->AddRef();
    return S_OK;
  }

 private:
  com::ComPtr<IUnknown> object_;
  LONG kind_ = 0;
};

}  // namespace

HRESULT create_object_link(REFIID riid, void** ppv) { return com::create_instance<ObjectLink>(nullptr, riid, ppv); }

}  // namespace host::payroll
