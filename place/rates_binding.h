// Vedor's side of the statutory rates service: making a service as every
// call site makes it, and reading one rate at a date.
#pragma once

#include <string_view>

#include "host/itf/rates.h"
#include "platform/com/ptr.h"
#include "platform/com/variant.h"

namespace vedor {

// CoCreateInstance of the service (context 0x17) for IUnknown, OleRun, then
// the rates interface. A failure is raised as a COM error, except a service
// without the rates interface, which gives null (the first use then raises
// E_POINTER). Each caller makes its own; nothing is cached.
com::ComPtr<IStatutoryRates> CreateRatesService();
// The same, raising E_POINTER when the service lacks the rates interface.
com::ComPtr<IStatutoryRates> RequireRatesService();

// The VARIANT type a value of a value type counts with: VT_CY for 0, VT_BOOL
// for 1, VT_I4 for 2, VT_BSTR for 4; VT_EMPTY for any other.
VARTYPE RateVarType(LONG valueType);

// A reading: the name (slot 6), the value type (14), the value at the date
// (23, with 0). The service takes the name before the value type. Returns
// the first failing slot's HRESULT, else slot 23's; value is cleared first.
HRESULT ReadRate(IStatutoryRates* service, std::wstring_view name, LONG valueType, DATE date, VARIANT* value);

// A reading that counts only with S_OK and a value of the expected type.
bool ReadRateExact(IStatutoryRates* service, std::wstring_view name, LONG valueType, DATE date, com::Variant* value);

}  // namespace vedor
