#include "varimo/grid_sense.h"

#include "platform/com/api.h"

std::wstring CBroInteliSenseCtrlStatic::DisplayText(const VARIANT& value) {
  com::Variant v(value);
  if (v.is_empty_or_null()) return {};
  com::Variant id;
  if (FAILED(VariantChangeType(&id, &v, 0, VT_I4))) return {};
  return edit_.TextOfId(id.lVal).value_or(std::wstring());
}

std::wstring CBroInteliSenseCtrlStatic::UserValue(std::wstring_view, com::Variant*) {
  return L"Pole jest tylko do odczytu.";
}

std::wstring CBroInteliSenseCtrlEdit::UserValue(std::wstring_view text, com::Variant* value) {
  if (text.empty()) {
    *value = com::Variant::null();
    return {};
  }
  GetSenseEdit().UserType(text);
  com::Variant id = GetSenseEdit().GetId();
  if (id.is_empty_or_null()) return L"Nie znaleziono pozycji \"" + std::wstring(text) + L"\".";
  *value = id;
  return {};
}
