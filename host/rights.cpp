#include "host/rights.h"

namespace host {

namespace {

// The row of kind and number: allowed and text; empty when there is none.
com::ComPtr<db::Recordset> row_of(db::Connection& c, RightKind kind, LONG number) {
  return c.Execute(L"SELECT hu_Dozwolone, hu_Komunikat FROM host_Uprawnienie WHERE hu_Rodzaj = ? AND hu_Numer = ?",
                   {com::Variant(static_cast<int32_t>(kind)), com::Variant(number)});
}

}  // namespace

std::wstring default_refusal(RightKind kind, LONG number) {
  const std::wstring n = std::to_wstring(number);
  switch (kind) {
    case RightKind::Operation: return L"Brak uprawnień do wykonania operacji nr " + n + L".";
    case RightKind::Function: return L"Funkcja nr " + n + L" jest niedostępna.";
    case RightKind::Feature: break;
  }
  return L"Funkcja nr " + n + L" nie jest oferowana.";
}

std::optional<std::wstring> refusal(db::Connection& connection, RightKind kind, LONG number) {
  auto rs = row_of(connection, kind, number);
  if (!rs || rs->EndOfFile()) return std::nullopt;
  auto fields = rs->Fields();
  if (fields->Item(L"hu_Dozwolone")->Value().to_bool()) return std::nullopt;
  com::Variant text = fields->Item(L"hu_Komunikat")->Value();
  if (text.is_empty_or_null() || text.to_wstring().empty()) return default_refusal(kind, number);
  return text.to_wstring();
}

bool feature_offered(db::Connection& connection, LONG feature) {
  auto rs = row_of(connection, RightKind::Feature, feature);
  return rs && !rs->EndOfFile() && rs->Fields()->Item(L"hu_Dozwolone")->Value().to_bool();
}

}  // namespace host
