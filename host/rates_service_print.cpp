/*
 * Reads rates through the registered service object and formats their values as text.
 * read_rates_at makes one service, gives it the connection and then, name by name, puts the name
 * and its value type before asking for the value. printed_value picks the form by the VARIANT type
 * and leaves amounts to decimal, which works in whole numbers so that no binary rounding creeps
 * in.
 */
#include "host/rates_service_print.h"

#include "host/itf/rates.h"
#include "platform/com/error.h"

namespace host {

namespace {

// ten-thousandths as a decimal with a point: exactly `decimals` places
// (rounded half away from zero), or when trim, without trailing zeros.
std::wstring decimal(int64_t v, int decimals, bool trim) {
  // For 195200 with two places scale is 100, q is 1952 and unit is 100, which gives 19.52.
  // decimals has to lie from 0 to 4.
  int64_t scale = 1;
  for (int k = decimals; k < 4; ++k) scale *= 10;
  const bool negative = v < 0;
  // Negating as unsigned also holds for the smallest int64_t.
  uint64_t mag = negative ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
  uint64_t q = mag / static_cast<uint64_t>(scale);
  if ((mag % static_cast<uint64_t>(scale)) * 2 >= static_cast<uint64_t>(scale)) ++q;
  uint64_t unit = 1;
  for (int k = 0; k < decimals; ++k) unit *= 10;
  // A value rounded to zero loses its sign: -40 with two places prints 0.00.
  std::wstring s = (negative && q ? L"-" : L"") + std::to_wstring(q / unit);
  if (decimals) {
    std::wstring f = std::to_wstring(q % unit);
    // A remainder of 5 with two places needs its zero back: 05.
    f = std::wstring(decimals - f.size(), L'0') + f;
    if (trim)
      while (!f.empty() && f.back() == L'0') f.pop_back();
    if (!f.empty()) s += L"." + f;
  }
  return s;
}

}  // namespace

std::wstring printed_value(const rates::RateName& rate, const VARIANT& value) {
  switch (value.vt) {
    case VT_CY:
      if (rate.unit == L"zł") return decimal(value.cyVal.int64, 2, false);
      if (rate.unit == L"%") return decimal(value.cyVal.int64, 4, true);
      return decimal(value.cyVal.int64, rate.decimals, false);
    case VT_BOOL: return value.boolVal ? L"tak" : L"nie";
    case VT_I4: return std::to_wstring(value.lVal);
    case VT_BSTR: return com::Variant(value).to_wstring();
    default: return {};
  }
}

std::vector<RateReading> read_rates_at(db::Connection& connection, DATE date, const rates::RateName* rate) {
  com::ComPtr<IUnknown> unknown;
  com::throw_if_failed(CoCreateInstance(CLSID_StatutoryRates, nullptr, CLSCTX_ALL, IID_IUnknown, unknown.put_void()),
                       L"the statutory rates service cannot be made");
  com::throw_if_failed(OleRun(unknown.get()));
  com::ComPtr<IStatutoryRates> service;
  com::throw_if_failed(unknown.query(IID_IStatutoryRates, service.put_void()));
  com::throw_if_failed(service->PutConnection(&connection));

  std::vector<const rates::RateName*> names;
  if (rate) {
    names.push_back(rate);
  } else {
    for (const rates::RateName& r : rates::catalogue()) names.push_back(&r);
  }
  std::vector<RateReading> out;
  for (const rates::RateName* r : names) {
    com::throw_if_failed(service->PutName(com::Bstr(r->name)));
    com::throw_if_failed(service->PutValueType(static_cast<LONG>(r->type)));
    com::Variant value;
    HRESULT hr = service->GetValueAt(date, 0, &value);
    // S_FALSE passes here, as it is a success code, and becomes a reading that is not found.
    com::throw_if_failed(hr);
    const bool found = hr == S_OK && value.vt == rates::variant_type(r->type);
    out.push_back(RateReading{r, found, found ? value : com::Variant()});
  }
  return out;
}

}  // namespace host
