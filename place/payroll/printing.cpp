/*
 * Runs a stored object's printout through the host's print component and tells the host's
 * accounting component of a deletion, turning whatever is raised on the way into a return code or
 * an HRESULT.
 */
#include "place/payroll/printing.h"

#include "base/object/importstate.h"
#include "host/itf/accounting.h"
#include "platform/com/error.h"

namespace vedor::payroll {

using com::ComPtr;

LONG PrintWithHost(CComPtxObject& object, LONG kind, const std::function<void(IHostPrintComponent&)>& fill,
                   const wchar_t* notStored, const wchar_t* failed) {
  try {
    // Raised rather than returned, so that a refused object, a missing component and a failing
    // call all end in the one catch below.
    if (!object.IsStored()) com::throw_error(E_UNEXPECTED, notStored);
    ComPtr<IHostPrintComponent> print;
    if (FAILED(CoCreateInstance(::payroll::components::CLSID_HostPrint, nullptr, CLSCTX_ALL,
                                iid_of<IHostPrintComponent>(), print.put_void())) ||
        !print)
      com::throw_error(E_POINTER, L"Nie można utworzyć komponentu wydruków.");
    OleRun(print.get());
    com::throw_if_failed(print->SetDataFactory(object.GetProviderUnknown().get()));
    fill(*print);
    com::throw_if_failed(print->SelectDefinition(kind));
    const HRESULT hr = print->Run();
    if (SUCCEEDED(hr)) return 1;
    // A failing Run is not raised: `failed` is set here directly, while the catch block uses it
    // only for an exception without a description.
    com::set_error_info(hr, failed, IID_IPtxItemView);
  } catch (const com::com_error& e) {
    com::set_error_info(e.hr(), e.description().empty() ? std::wstring(failed) : e.description(), IID_IPtxItemView);
  }
  return 2;
}

HRESULT TellAccountingDeleted(CComPtxObject& object, std::span<const LONG> kinds) {
  return com::guard([&]() -> HRESULT {
    ComPtr<db::Connection> c = object.GetDataConnection();
    if (!c) return E_POINTER;
    return NotifyAccountingDeleted(c.get(), object.GetObjectIdLong(), kinds);
  }, IID_IPtxItem);
}

}  // namespace vedor::payroll
