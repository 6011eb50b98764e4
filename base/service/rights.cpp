#include "base/service/rights.h"

#include "platform/com/error.h"

namespace {

// The instance's IPtxInstance, or the failure of the query.
HRESULT instance_of(IUnknown* unknown, com::ComPtr<IPtxInstance>& out) {
  if (!unknown) return E_POINTER;
  return unknown->QueryInterface(IID_IPtxInstance, out.put_void());
}

}  // namespace

HRESULT QueryOperationAllowed(IUnknown* instance, LONG id) {
  com::ComPtr<IPtxInstance> host;
  HRESULT hr = instance_of(instance, host);
  if (FAILED(hr)) com::throw_error(hr, L"QueryOperationAllowed: brak instancji programu");
  return host->QueryFunction(id, nullptr);
}

HRESULT CheckOperationRight(IUnknown* instance, LONG id, HWND owner) {
  com::ComPtr<IPtxInstance> host;
  HRESULT hr = instance_of(instance, host);
  if (FAILED(hr)) return hr;
  hr = host->QueryRight(id, nullptr);
  if (FAILED(hr)) host->ReportRefusedRight(id, owner);
  return hr;
}

HRESULT CheckPrintRight(IUnknown* instance, LONG id, HWND owner) {
  com::ComPtr<IPtxInstance> host;
  HRESULT hr = instance_of(instance, host);
  if (FAILED(hr)) return hr;
  hr = host->QueryFunction(id, nullptr);
  if (FAILED(hr)) host->ReportRefusedFunction(id, owner);
  return hr;
}
