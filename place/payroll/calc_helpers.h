// Helpers the payout's and the bill's calculations share: amounts in
// ten-thousandths of a złoty, value tests of VARIANTs, days, SQL texts with
// integer and date arguments, and readings of rates that must be given.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "base/object/sqlhelpers.h"
#include "place/rates_binding.h"
#include "platform/com/datetime.h"
#include "platform/com/error.h"
#include "platform/com/variant.h"
#include "varimo/dates.h"
#include "varimo/money.h"
#include "varimo/recordset.h"

namespace vedor::payroll::calc {

using Money = int64_t;  // ten-thousandths of a złoty

inline constexpr Money kZl = 10000;
inline constexpr Money kHundred = 100 * kZl;
inline constexpr Money kTwoHundred = 200 * kZl;

inline CY Cy(Money v) {
  CY c;
  c.int64 = v;
  return c;
}
inline Money Max0(Money v) { return v < 0 ? 0 : v; }

inline DATE Day(int y, int m, int d) {
  DATE out = 0;
  com::date_from_parts(y, m, d, 0, 0, 0, &out);
  return out;
}
inline com::DateParts Parts(DATE d) {
  com::DateParts p;
  if (!com::parts_from_date(d, &p)) p = {-1, -1, -1, 0, 0, 0};
  return p;
}

template <class... Args>
std::wstring Sql(std::wstring_view format, const Args&... args) {
  const std::array<varimo::MessageArg, sizeof...(Args)> list{varimo::MessageArg(args)...};
  return pavento::format_printf(format, list);
}

inline bool YesNo(const VARIANT& v, bool* value) {
  switch (v.vt) {
    case VT_BOOL: *value = v.boolVal != VARIANT_FALSE; return true;
    case VT_I1: case VT_UI1: case VT_I2: case VT_UI2: case VT_I4: case VT_UI4: case VT_I8: case VT_INT:
      *value = com::Variant(v).to_long() != 0;
      return true;
    default: return false;
  }
}
inline bool True(const VARIANT& v) {
  bool b = false;
  return YesNo(v, &b) && b;
}
inline bool Integer(const VARIANT& v, LONG* value) {
  switch (v.vt) {
    case VT_I1: case VT_UI1: case VT_I2: case VT_UI2: case VT_I4: case VT_UI4: case VT_I8: case VT_INT: case VT_UINT:
      *value = com::Variant(v).to_long();
      return true;
    default: return false;
  }
}
// A currency value, or a number converted to one; 0 for anything else.
inline Money MoneyOf(const VARIANT& v) {
  if (v.vt == VT_CY) return v.cyVal.int64;
  if (v.vt == VT_EMPTY || v.vt == VT_NULL || v.vt == VT_BSTR) return 0;
  com::Variant c;
  if (FAILED(VariantChangeType(&c, &v, 0, VT_CY))) return 0;
  return static_cast<const VARIANT&>(c).cyVal.int64;
}

// The text of a missing rate at a date.
inline std::wstring MissingRate(std::wstring_view name, DATE at) {
  return L"brak stawki \"" + std::wstring(name) + L"\" na dzień " + CBroOleDateTime(at).Format(L"%Y-%m-%d");
}
// A rate the service must give at the date, as an amount or a whole number;
// one it does not give raises E_FAIL naming it and the date.
inline Money ReadCurrencyRate(IStatutoryRates* service, const wchar_t* name, DATE at) {
  com::Variant v;
  if (ReadRate(service, name, 0, at, &v) != S_OK || v.vt != VT_CY) com::throw_error(E_FAIL, MissingRate(name, at));
  return static_cast<const VARIANT&>(v).cyVal.int64;
}
inline bool ReadYesNoRate(IStatutoryRates* service, const wchar_t* name, DATE at) {
  com::Variant v;
  if (ReadRate(service, name, 1, at, &v) != S_OK || v.vt != VT_BOOL) com::throw_error(E_FAIL, MissingRate(name, at));
  return static_cast<const VARIANT&>(v).boolVal != VARIANT_FALSE;
}
inline LONG ReadLongRate(IStatutoryRates* service, const wchar_t* name, DATE at) {
  com::Variant v;
  if (ReadRate(service, name, 2, at, &v) != S_OK || v.vt != VT_I4) com::throw_error(E_FAIL, MissingRate(name, at));
  return static_cast<const VARIANT&>(v).lVal;
}

// The rates both calculations read first, in the order they are asked;
// each calculation's own rates follow from kCommonRateCount on.
enum CommonRate : size_t {
  kPension,
  kDisability,
  kDisabilityEmployee,
  kDisabilityEmployer,
  kSickness,
  kAccident,
  kHealth,
  kHealth2,
  kFp,
  kFgsp,
  kPillar2,
  kZusCap,
  kCommonRateCount
};
inline constexpr const wchar_t* kCommonRateNames[kCommonRateCount] = {
    L"Składka na ubezpieczenie emerytalne",
    L"Składka na ubezpieczenie rentowe",
    L"Składka na ubezpieczenie rentowe - pracownik",
    L"Składka na ubezpieczenie rentowe - firma",
    L"Składka na ubezpieczenie chorobowe",
    L"Składka na ubezpieczenie wypadkowe",
    L"Składka na ubezpieczenie zdrowotne",
    L"Składka na ubezpieczenie zdrowotne 2",
    L"Składka na FP od 2019",
    L"Składka na FGŚP",
    L"Składka na II filar",
    L"Limit naliczania składek ZUS",
};

// The amount columns of an object's main data set as a calculation step
// reads and writes them (a value that is not currency reads as 0), its
// shares, roundings and sums of queries on the object's connection.
template <class Object>
class ColumnCalc {
 protected:
  explicit ColumnCalc(Object& o) : o_(o) {}

  Money Get(const wchar_t* column) {
    com::Variant v;
    if (FAILED(o_.GetFieldVariant(column, &v))) return 0;
    return v.vt == VT_CY ? static_cast<const VARIANT&>(v).cyVal.int64 : 0;
  }
  void Put(const wchar_t* column, Money value) { o_.PutFieldCurrency(column, Cy(value)); }
  // value × rate / divisor to the grosz.
  static Money Scale(Money a, Money r, Money d) {
    CY out{};
    com::throw_if_failed(ScaleCurrency(&out, Cy(a), Cy(r), Cy(d), 2), L"division by zero");
    return out.int64;
  }
  static Money Round(Money v, LONG decimals) {
    CY c = Cy(v);
    RoundCurrency(&c, decimals);
    return c.int64;
  }
  // The first column of the query's first row as an amount (0 without one).
  Money SumOf(const std::wstring& sql) {
    com::ComPtr<db::Recordset> rs = db::Recordset::Create();
    com::throw_if_failed(OpenRS(o_.GetDataConnection().get(), rs.get(), sql));
    return rs->EndOfFile() ? 0 : MoneyOf(rs->Fields()->Item(LONG{0})->Value());
  }

  Object& o_;
};

}  // namespace vedor::payroll::calc
