/*
 * Bridges a face's rate properties to the statutory rates service, which keeps state between
 * calls: the current name and connection set what the next list call works on. Get and put
 * therefore set both before touching a list. The commit path sets the connection itself, copies
 * out the lists, then commits the service and runs the caller's save in one transaction.
 */
#include "base/automation/ratefaces.h"

#include <vector>

#include "platform/com/error.h"
#include "platform/db/transaction.h"

namespace qva {

using com::ComPtr;

ComPtr<IStatutoryRates> MakeRatesService() {
  ComPtr<IUnknown> unknown;
  com::throw_if_failed(CoCreateInstance(CLSID_StatutoryRates, nullptr, 0x17, IID_IUnknown, unknown.put_void()));
  com::throw_if_failed(OleRun(unknown.get()));
  ComPtr<IStatutoryRates> rates;
  // E_NOINTERFACE is let through and leaves the result null, which the functions below answer with
  // E_POINTER.
  HRESULT hr = unknown->QueryInterface(IID_IStatutoryRates, rates.put_void());
  if (FAILED(hr) && hr != E_NOINTERFACE) com::throw_error(hr);
  return rates;
}

namespace {

HRESULT name_and_connection(IStatutoryRates* rates, QVE::IObject* face, const wchar_t* name) {
  HRESULT hr = rates->PutName(com::Bstr(name));
  if (FAILED(hr)) return hr;
  return rates->PutConnection(GetQVAConnection(face).get());
}

}  // namespace

HRESULT GetRateList(IStatutoryRates* rates, QVE::IObject* face, const wchar_t* name, IDispatch** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!rates) return E_POINTER;
  HRESULT hr = name_and_connection(rates, face, name);
  if (FAILED(hr)) return hr;
  ComPtr<IUnknown> list;
  hr = rates->GetValueList(list.put());
  if (FAILED(hr)) return hr;
  // A success code can still come with a null list, and the next line calls through it.
  if (!list) return E_POINTER;
  return list->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(out));
}

HRESULT PutRateList(IStatutoryRates* rates, QVE::IObject* face, const wchar_t* name, IDispatch* list) {
  if (!rates) return E_POINTER;
  HRESULT hr = name_and_connection(rates, face, name);
  if (FAILED(hr)) return hr;
  return rates->PutValueList(list);
}

HRESULT CommitRatesWithRecord(IStatutoryRates* rates, IUnknown* object, std::span<const wchar_t* const> names,
                              const std::function<HRESULT()>& save) {
  if (!rates) return E_POINTER;
  ComPtr<db::Connection> c = ObjectConnection(object);
  HRESULT hr = rates->PutConnection(c.get());
  if (FAILED(hr)) return hr;
  // The lists as the service holds them now, replaced ones included.
  std::vector<std::pair<const wchar_t*, ComPtr<IUnknown>>> kept;
  // A name whose list can't be read is skipped without failing the save, so give_back leaves it
  // alone.
  for (const wchar_t* name : names) {
    ComPtr<IUnknown> list;
    if (SUCCEEDED(rates->PutName(com::Bstr(name))) && SUCCEEDED(rates->GetValueList(list.put())) && list)
      kept.emplace_back(name, std::move(list));
  }
  const auto give_back = [&] {
    // PutValueList takes no name, so each name must go in first.
    for (auto& [name, list] : kept)
      if (SUCCEEDED(rates->PutName(com::Bstr(name)))) rates->PutValueList(list.get());
  };
  try {
    db::TransactionScope scope(*c);
    hr = rates->Commit(1);
    if (SUCCEEDED(hr)) hr = save();
    if (FAILED(hr)) {
      scope.Rollback();
      give_back();
      return hr;
    }
    scope.Commit();
    return S_OK;
  } catch (...) {
    // Unwinding has already destroyed scope here, so the lists return after the transaction scope
    // ends.
    give_back();
    throw;
  }
}

}  // namespace qva
