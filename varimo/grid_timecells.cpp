#include "varimo/grid_timecells.h"

#include <cmath>

#include "platform/com/error.h"

namespace varimo {

UINT TimeCellControlId(std::wstring_view className) {
  if (className == L"CBroGXTimeStatic") return kTimeStaticControl;
  if (className == L"CBroGXTimeDGMStatic") return kTimeDGMStaticControl;
  if (className == L"CBroGXTimeGMStatic") return kTimeGMStaticControl;
  return 0;
}

std::unique_ptr<CGridCellControl> MakeTimeCellControl(UINT id) {
  switch (id) {
    case kTimeStaticControl: return std::make_unique<CBroGXTimeStatic>();
    case kTimeDGMStaticControl: return std::make_unique<CBroGXTimeDGMStatic>();
    case kTimeGMStaticControl: return std::make_unique<CBroGXTimeGMStatic>();
    default: return nullptr;
  }
}

}  // namespace varimo

namespace {

// The value as it stands; "" for one that has no text.
std::wstring as_it_stands(const com::Variant& v) {
  try {
    return v.to_wstring();
  } catch (const com::com_error&) {
    return {};
  }
}

std::wstring two(int64_t n) { return (n < 10 ? L"0" : L"") + std::to_wstring(n); }

}  // namespace

std::wstring CBroGXTimeStaticBase::DisplayText(const VARIANT& value) {
  com::Variant v(value);
  if (v.is_empty_or_null()) return {};
  double minutes = 0;
  if (v.vt == VT_DATE) {
    // The time of day; the day part counts for nothing.
    const double d = std::fabs(static_cast<const VARIANT&>(v).date);
    minutes = std::round((d - std::floor(d)) * 1440);
    if (minutes >= 1440) minutes = 0;
  } else {
    com::Variant number;
    if (FAILED(v.change_type(VT_R8, &number))) return as_it_stands(v);
    minutes = static_cast<const VARIANT&>(number).dblVal;
  }
  // Beyond this no whole minute is exact in a double.
  if (!std::isfinite(minutes) || std::fabs(minutes) >= 9.0e15) return as_it_stands(v);
  const int64_t n = std::llround(minutes);
  return n < 0 ? L"-" + Minutes(-n) : Minutes(n);
}

std::wstring CBroGXTimeStaticBase::UserValue(std::wstring_view, com::Variant*) { return L"Pole jest tylko do odczytu."; }

std::wstring CBroGXTimeStatic::Minutes(int64_t m) const { return two(m / 60) + L":" + two(m % 60); }

CBroGXTimeDGMStatic::CBroGXTimeDGMStatic(LONG minutesPerDay) : day_(minutesPerDay >= 1 ? minutesPerDay : 480) {}

std::wstring CBroGXTimeDGMStatic::Minutes(int64_t m) const {
  const int64_t days = m / day_, rest = m % day_;
  return std::to_wstring(days) + L" d " + std::to_wstring(rest / 60) + L" g " + std::to_wstring(rest % 60) + L" m";
}

std::wstring CBroGXTimeGMStatic::Minutes(int64_t m) const {
  return std::to_wstring(m / 60) + L" g " + std::to_wstring(m % 60) + L" m";
}
