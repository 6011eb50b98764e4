// The bills collection and manager, and the class table entries of the
// bill's automation.
#include "payroll/bills/qvabill.h"
#include "payroll/bills/register.h"
#include "platform/com/classtable.h"
#include "platform/com/error.h"

namespace payroll::bills {

using com::ComPtr;
using com::Variant;

HRESULT CQVARachunkiUCPKolekcja::Contains(VARIANT key, VARIANT_BOOL* out) {
  if (!out) return E_POINTER;
  return qva::entry(*this, [&]() -> HRESULT {
    if (is_omitted(key)) return E_INVALIDARG;
    Variant id;
    *out = contains(key, &id) ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  });
}

const qva::Table<CQVARachunkiUCPKolekcja>& CQVARachunkiUCPKolekcja::dispatch_table(
    std::type_identity<QVA::RachunkiUCPKolekcja>) {
  using T = CQVARachunkiUCPKolekcja;
  static const qva::Table<T> table{qva::KolekcjaMembers<T>(),
                                   {qva::member<T>(L"Zawiera", 0x100, qva::method, &T::Contains)}};
  return table;
}

HRESULT CQVARachunkiUCPManager::Create(LONG contract, DATE date, VARIANT_BOOL piecework, VARIANT_BOOL commission,
                                       LONG timeMode, QVA::RachunekUCP** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  return qva::entry(*this, [&]() -> HRESULT {
    ComPtr<IUnknown> unknown;
    HRESULT hr = CoCreateInstance(CLSID_CoParamTworzeniaRach, nullptr, CLSCTX_ALL, IID_IUnknown, unknown.put_void());
    if (FAILED(hr)) return hr;
    if (FAILED(hr = OleRun(unknown.get()))) return hr;
    ComPtr<IParamTworzeniaRach> params;
    hr = unknown->QueryInterface(iid_of<IParamTworzeniaRach>(), params.put_void());
    if (hr == E_NOINTERFACE || !params) return E_POINTER;
    if (FAILED(hr)) return hr;
    params->put_Umowa(contract);
    params->put_DataRachunku(date);
    params->put_RozliczanieAkordow(piecework);
    params->put_RozliczanieProwizji(commission);
    // Months before the bill's month whose time records are settled.
    if (timeMode >= 0 && timeMode <= 2) params->UstawRozliczanieECP(VARIANT_TRUE, timeMode);
    else if (timeMode == 3) params->UstawRozliczanieECP(VARIANT_FALSE, 0);
    Variant creation;
    creation.vt = VT_UNKNOWN;
    creation.punkVal = params.detach();
    return CreateObject(iid_of<QVA::RachunekUCP>(), creation, reinterpret_cast<void**>(out));
  });
}

const qva::Table<CQVARachunkiUCPManager>& CQVARachunkiUCPManager::dispatch_table(
    std::type_identity<QVA::RachunkiUCPManager>) {
  using T = CQVARachunkiUCPManager;
  using I = QVA::RachunkiUCPManager;
  static const qva::Table<T> table{qva::QVAMembers<T>(),
                                   {qva::member<T>(L"Utworz", 12, qva::method, &I::Create),
                                    qva::member<T>(L"Istnieje", 13, qva::method, &I::BillExists),
                                    qva::member<T>(L"Otworz", 14, qva::method, &I::Open),
                                    qva::member<T>(L"Kolekcja", 15, qva::method, &I::Kolekcja, 2)}};
  return table;
}

HRESULT CreateQVARachunkiUCPKolekcja(IUnknown* outer, REFIID riid, void** ppv) {
  return com::create_instance<CQVARachunkiUCPKolekcja>(outer, riid, ppv);
}

HRESULT CreateQVARachunkiUCPManager(IUnknown* outer, REFIID riid, void** ppv) {
  return com::create_instance<CQVARachunkiUCPManager>(outer, riid, ppv);
}

std::vector<DWORD> register_bill_automation_classes() {
  return {
      com::register_class(CLSID_CoRachunekDoUmowyCPPQV, L"Pavento.RachunekDoUmowyCPPQV.1",
                          L"Pavento.RachunekDoUmowyCPPQV",
                          [](REFIID r, void** p) { return RachunekDoUmowyCPFactory::create(nullptr, r, p); }),
      com::register_class(CLSID_QVARachunekUCP, L"Dazirizedaror.QVARachunekUCP.1", L"Dazirizedaror.QVARachunekUCP",
                          [](REFIID r, void** p) { return QVARachunekUCPFactory::create(nullptr, r, p); }),
      com::register_class(CLSID_QVARachunkiUCPKolekcja, L"Dazirizedaror.QVARachunkiUCPKolekcja.1",
                          L"Dazirizedaror.QVARachunkiUCPKolekcja",
                          [](REFIID r, void** p) { return CreateQVARachunkiUCPKolekcja(nullptr, r, p); }),
      com::register_class(CLSID_QVARachunkiUCPManager, L"Dazirizedaror.QVARachunkiUCPManager.1",
                          L"Dazirizedaror.QVARachunkiUCPManager",
                          [](REFIID r, void** p) { return CreateQVARachunkiUCPManager(nullptr, r, p); }),
  };
}

}  // namespace payroll::bills
