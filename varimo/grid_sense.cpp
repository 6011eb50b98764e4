/*
 * Shows record ids as texts through a selection edit and turns typed text back into an id.
 */
#include "varimo/grid_sense.h"

#include "platform/com/api.h"

std::wstring CBroInteliSenseCtrlImpl::CachedText(CBroSenseSub& edit, const VARIANT& value) {
  const LONG id = CellLeadingNumber(value);
  if (id <= 0) return {};
  auto found = cache_.find(id);
  // An id without a record is cached as an empty text, so it is not asked for again either.
  if (found == cache_.end()) found = cache_.emplace(id, edit.TextOfId(id).value_or(std::wstring())).first;
  return found->second;
}

std::wstring CBroInteliSenseCtrlStatic::DisplayText(const VARIANT& value) { return CachedText(edit_, value); }

std::wstring CBroInteliSenseCtrlStatic::UserValue(std::wstring_view, com::Variant*) {
  return L"Pole jest tylko do odczytu.";
}

std::wstring CBroInteliSenseCtrlEdit::UserValue(std::wstring_view text, com::Variant* value) {
  if (text.empty()) {
    *value = com::Variant::null();
    return {};
  }
  // The search runs in the shared edit, so GetId must follow it. A failed search leaves value
  // untouched.
  GetSenseEdit().UserType(text);
  com::Variant id = GetSenseEdit().GetId();
  if (id.is_empty_or_null()) return L"Nie znaleziono pozycji \"" + std::wstring(text) + L"\".";
  *value = id;
  return {};
}
