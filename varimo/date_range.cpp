/*
 * Extends the date edit with a stored range, which a window message sets and typed text is checked
 * against once the base class has accepted it.
 */
#include "varimo/date_range.h"

#include <cmath>

namespace varimo {

LRESULT CRangeDateEdit::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg != DEM_SETRANGE) return ui::CDateEdit::WindowProc(msg, wParam, lParam);
  const auto* range = reinterpret_cast<const DateEditRange*>(lParam);
  // A null lParam clears the range, since flags of 0 mean no bound.
  range_ = range ? *range : DateEditRange{};
  range_.from = std::trunc(range_.from);
  range_.to = std::trunc(range_.to);
  return TRUE;
}

bool CRangeDateEdit::InRange(DATE day) const {
  // The bounds are whole days too, so 18:00 on the last day is still in range.
  day = std::trunc(day);
  if ((range_.flags & kRangeFrom) && day < range_.from) return false;
  if ((range_.flags & kRangeTo) && day > range_.to) return false;
  return true;
}

std::wstring CRangeDateEdit::CheckTyped(std::wstring_view text) const {
  std::wstring why = ui::CDateEdit::CheckTyped(text);
  if (!why.empty()) return why;
  const std::optional<DATE> day = Parse(text);
  if (!day || InRange(*day)) return {};
  std::wstring range = (range_.flags & kRangeFrom) ? Format(range_.from) : std::wstring(L"…");
  range += L" .. ";
  range += (range_.flags & kRangeTo) ? Format(range_.to) : std::wstring(L"…");
  return L"\"" + std::wstring(text) + L"\" is outside the range " + range;
}

}  // namespace varimo
