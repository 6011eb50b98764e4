/*
 * Obtains the statutory rates service and reads single rates from it; a reading first leaves its
 * name and value type in the service, so calls sharing one service must not interleave.
 */
#include "place/rates_binding.h"

#include "base/automation/ratefaces.h"
#include "platform/com/error.h"

namespace vedor {

com::ComPtr<IStatutoryRates> CreateRatesService() { return qva::MakeRatesService(); }

com::ComPtr<IStatutoryRates> RequireRatesService() {
  auto rates = CreateRatesService();
  if (!rates) com::throw_error(E_POINTER, L"the statutory rates service has no rates interface");
  return rates;
}

VARTYPE RateVarType(LONG valueType) {
  switch (valueType) {
    case 0: return VT_CY;
    case 1: return VT_BOOL;
    case 2: return VT_I4;
    case 4: return VT_BSTR;
    default: return VT_EMPTY;
  }
}

HRESULT ReadRate(IStatutoryRates* service, std::wstring_view name, LONG valueType, DATE date, VARIANT* value) {
  if (!value) return E_POINTER;
  // Cleared before the service is checked, so a failed reading leaves no earlier value behind.
  VariantClear(value);
  if (!service) return E_POINTER;
  HRESULT hr = service->PutName(com::Bstr(name));
  if (FAILED(hr)) return hr;
  hr = service->PutValueType(valueType);
  if (FAILED(hr)) return hr;
  return service->GetValueAt(date, 0, value);
}

bool ReadRateExact(IStatutoryRates* service, std::wstring_view name, LONG valueType, DATE date, com::Variant* value) {
  com::Variant v;
  // Reads into a local, so the caller's value changes only on success; S_FALSE counts as no
  // reading.
  if (ReadRate(service, name, valueType, date, &v) != S_OK || v.vt != RateVarType(valueType)) return false;
  *value = std::move(v);
  return true;
}

}  // namespace vedor
