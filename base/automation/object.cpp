#include "base/automation/object.h"

using com::ComPtr;

namespace qva {

HRESULT KontrolkiComponent::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (riid == IID_IUnknown || riid == IID_IDispatch || riid == iid_of<QVA::Kontrolki>())
    *ppv = static_cast<QVA::Kontrolki*>(this);
  else if (riid == IID_ISupportErrorInfo)
    *ppv = static_cast<ISupportErrorInfo*>(this);
  else
    return E_NOINTERFACE;
  AddRef();
  return S_OK;
}

HRESULT KontrolkiComponent::InterfaceSupportsErrorInfo(REFIID riid) {
  return riid == iid_of<QVA::Kontrolki>() ? S_OK : S_FALSE;
}

const com::DispTable& KontrolkiComponent::dispatch_table(std::type_identity<QVA::Kontrolki>) {
  static const Table<KontrolkiComponent> table{Members<KontrolkiComponent>{}};
  return table;
}

HRESULT ZakladkiComponent::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (riid == IID_IUnknown || riid == IID_IDispatch || riid == iid_of<QVA::_QVA>() ||
      riid == iid_of<QVA::Zakladki>())
    *ppv = static_cast<QVA::Zakladki*>(this);
  else if (riid == iid_of<QVE::IObject>())
    *ppv = static_cast<QVE::IObject*>(this);
  else if (riid == IID_ISupportErrorInfo)
    *ppv = static_cast<ISupportErrorInfo*>(this);
  else
    return E_NOINTERFACE;
  AddRef();
  return S_OK;
}

HRESULT ZakladkiComponent::InterfaceSupportsErrorInfo(REFIID riid) {
  return riid == iid_of<QVA::Zakladki>() ? S_OK : S_FALSE;
}

HRESULT ZakladkiComponent::Get(QVA::Zakladki** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  ComPtr<QVE::IObject> owner;
  if (GetOwnerObject(owner.put()) == E_UNEXPECTED && object_) {
    try {
      ComPtr<IPtxDataFactory> factory = ObjectFactory(object_);
      ComPtr<IUnknown> host;
      if (SUCCEEDED(factory->GetHostObject(host.put())) && host) SetOwner(host);
    } catch (const com::com_error&) {
      com::take_error_description();
    }
  }
  *out = this;
  AddRef();
  return S_OK;
}

template <class F>
HRESULT ZakladkiComponent::forward(F&& fn) {
  return com::guard([&]() -> HRESULT {
    ObjectRef obj(object_);
    ComPtr<IUnknown> unknown;
    if (obj.support) obj.support->GetTabHandler(unknown.put());
    ComPtr<IQVATabHandler> handler = unknown.query<IQVATabHandler>();
    if (!handler) return E_UNEXPECTED;
    return fn(handler.get());
  });
}

HRESULT ZakladkiComponent::Operation1(VARIANT a, VARIANT b, VARIANT c, VARIANT d, VARIANT e, VARIANT f) {
  return forward([&](IQVATabHandler* h) { return h->Operation1(a, b, c, d, e, f); });
}
HRESULT ZakladkiComponent::Operation3(VARIANT a) {
  return forward([&](IQVATabHandler* h) { return h->Operation3(a); });
}
HRESULT ZakladkiComponent::Operation4(VARIANT a) {
  return forward([&](IQVATabHandler* h) { return h->Operation4(a); });
}
HRESULT ZakladkiComponent::Operation5(VARIANT a) {
  return forward([&](IQVATabHandler* h) { return h->Operation5(a); });
}
HRESULT ZakladkiComponent::Operation6(VARIANT a) {
  return forward([&](IQVATabHandler* h) { return h->Operation6(a); });
}
HRESULT ZakladkiComponent::Operation2(VARIANT a, VARIANT b, VARIANT c, VARIANT d, VARIANT e) {
  HRESULT hr = forward([&](IQVATabHandler* h) { return h->Operation2(a, b, c, d, e); });
  if (FAILED(hr)) return ReportError(qva_iid(), nullptr, hr);
  return hr;
}

const com::DispTable& ZakladkiComponent::dispatch_table(std::type_identity<QVA::Zakladki>) {
  using Z = ZakladkiComponent;
  using I = QVA::Zakladki;
  static const Table<Z> table{QVAMembers<Z>(),
                              {member<Z>(L"Operacja1", 12, method, &I::Operation1),
                               member<Z>(L"Operacja3", 13, method, &I::Operation3),
                               member<Z>(L"Operacja4", 14, method, &I::Operation4),
                               member<Z>(L"Operacja5", 15, method, &I::Operation5),
                               member<Z>(L"Operacja6", 16, method, &I::Operation6),
                               member<Z>(L"Operacja2", 17, method, &I::Operation2)}};
  return table;
}

HRESULT HostRoot::AnswerOwnerQuery(int slot, IUnknown** out) {
  IUnknown* answer = slot == 7 ? window_.get() : slot == 8 ? instance_.get() : application_.get();
  if (!answer) return E_POINTER;
  *out = answer;
  answer->AddRef();
  return S_OK;
}

HRESULT AnswerFromProvider(IUnknown* object, int slot, IUnknown** out) {
  return com::guard([&]() -> HRESULT {
    ComPtr<IPtxDataFactory> factory;
    try {
      factory = ObjectFactory(object);
    } catch (const com::com_error&) {
      com::take_error_description();
      return E_POINTER;
    }
    if (slot == 8) return factory->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(out));
    if (slot == 9) return factory->QueryInterface(IID_QVAApplication, reinterpret_cast<void**>(out));
    ComPtr<IUnknown> host;
    HRESULT hr = factory->GetHostObject(host.put());
    if (FAILED(hr)) return hr;
    if (!host) return E_POINTER;
    return host->QueryInterface(iid_of<IHostWindow>(), reinterpret_cast<void**>(out));
  });
}

}  // namespace qva
